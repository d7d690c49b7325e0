// CScene_Crafting: making items with a craft skill. The window lists the
// recipes of the chosen skill (every item variation whose creation needs
// that skill, up to the level the maximum-player-level setting allows) in a
// list and in a grid of 48 slots per page (pages 0 ... 2), shows the chosen
// recipe's resources against what the player carries and its tooltip, and
// on "craft" uses the resources up and, at the first tick after 0.1 s, puts
// the new item into the player's bags (report 1 with the item), sometimes
// with a special modifier.
//
// Nothing in the game creates this window; whoever does binds it with
// InitGui to a tree holding "x", "craft", "skill", "title", "decor" (its
// render is swallowed), "resources", "resource_0" ... "resource_9",
// "recipe_0" ... "recipe_47", the lists "recipes" and "tooltip", "next" and
// "prev", and hands it the tooltip record and the item tooltip window
// (SetTooltip). Initial skill 19, no selection, page 0.
//
// Resources are plain items only: the requirement's category and
// variation, no racial material, no special modifier. Their count
// saturates at 65535. Each requirement is tested alone against the full
// count of its kind.
//
// A craft needs a free usable bag place (the inventory's first free slot,
// bag by bag) and a recipe whose category and variation resolve; the
// consumed items are kept and put back when the item still cannot be made.
// A craft does not count as a use of the skill.
//
// Tooltip record written: {-1, 4} state 0 for the recipe list, {k, 4}
// state 2 for resource slot k, {0, 4} state 0 for a grid slot holding a
// recipe (the hover preview), {-1, 4} state -1 for one holding none.
// Main thread only.
#pragma once

#include "game_scene_gamewindow.h"

#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_database_itemtemplate.h"

#include "core_ggui_renderer_layout.h"
#include "core_system_string.h"
#include "core_templates.h"
#include "core_templates_resourcemanager.h"

#include <vector>

class CG_List;
class CGraphics_Font;
class CGraphics_Texture;
class CScene_ItemTooltip;
struct SG_CommandNotify;

class CScene_Crafting : public CScene_GameWindow
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    typedef TResourceManager<CGraphics_Font>::THandleR FontRef;
    typedef CDataBase_ItemCategory::CItem CVariation;
    enum : unsigned long
    {
        NumResources = 10,
        NumGridSlots = 48,
        NumPages = 3,
        PopupID = 1777,
        FirstSkill = 19,
        NumSkills = 10,
        NoRecipe = 0xFFFFFFFF,
        TooltipKind = 4,
        NumCategories = 37,
        NumMenuSkills = 7,
    };
    // One recipe.
    class CCraftingData
    {
    public:
        CSys_String kName;       // the variation's name text, upper case
        CVariation* lpVariation; // not owned
        unsigned short wCategory, wVariation;
    };
    // A craft skill's texts and achievement (NoRecipe for none).
    struct SSkill
    {
        const wchar_t* lpName;
        const wchar_t* lpTitle;
        int bInMenu;
        unsigned long dwAchievement;
    };

    CScene_Crafting();
    ~CScene_Crafting() override;

    // ---- Fields (after the frame's) ---------------------------------------------
    CG_Window* lpClose;
    CG_Window* lpCraft;
    CG_Window* lpSkillButton;
    CG_Window* lpTitle;
    CG_Window* lpDecor;
    CG_Window* lpResources;
    CG_Window* lpResourceSlots[NumResources];
    CG_Window* lpGridSlots[NumGridSlots];
    CG_List* lpRecipeList;
    CG_List* lpTooltipList;
    CG_Window* lpNext;
    CG_Window* lpPrev;
    TextureRef hWhiteTexture, hGuiTexture, hItemsTexture, hTimeoutTexture, hGlowTexture;
    FontRef hFont;
    long iSelected;
    unsigned long dwPage;
    TPArray<CCraftingData> kRecipes;
    unsigned long dwSkill;
    int bCrafting;
    unsigned short wCraftCategory, wCraftVariation;
    float fCraftTimer;
    unsigned long* lpTooltipIndex; // the holder's record; null until SetTooltip
    unsigned long* lpTooltipKind;
    int iTooltipState;
    CDataBase_ItemInstance kSelectedPreview;
    long iSelectedCategory, iSelectedVariation;
    CDataBase_ItemInstance kHoverPreview;
    long iHoverCategory, iHoverVariation;
    CDataBase_ItemInstance kResourcePreviews[NumResources];
    CG_RendererLayoutHandle hProgressLayout; // loaded, not drawn
    CScene_ItemTooltip* lpItemTooltip;
    const wchar_t* lpLevelLabel;

    // ---- Binding and scene slots ------------------------------------------------
    void SetTooltip(unsigned long* lpIndex, unsigned long* lpKind, CScene_ItemTooltip* lpTooltip);
    Result Create() override;
    Result Destroy() override;
    Result InitGui(CG_Window* lpNewWindow) override;
    Result Activate(DWORD dwParam, void* lpData) override;
    Result Deactivate(DWORD dwParam, void* lpData) override;
    Result MoveTime(float fStep, DWORD dwParam) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // ---- Recipes ----------------------------------------------------------------
    Result BuildRecipes();
    static unsigned long GetMaxRecipeLevel(unsigned long dwSetting);
    void SelectRecipe(long iIndex);
    void PreviewRecipe(long iIndex);
    void PrepareResources(unsigned long dwCategory, unsigned long dwVariation);
    // The recipe at the index, or null (also for an empty grid slot).
    CCraftingData* GetRecipe(long iIndex) const;
    // The crafted item's level L of a variation.
    static unsigned long GetItemLevel(const CVariation& v);
    // Makes the item of a variation at its level L into the instance.
    Result MakeItem(unsigned long dwCategory, unsigned long dwVariation, CDataBase_ItemInstance& kTarget);
    // The variation of a category and variation number, or null.
    CVariation* FindVariation(unsigned long dwCategory, unsigned long dwVariation) const;
    // The player's level in the current skill.
    unsigned long GetSkillLevel() const;
    static const SSkill* GetSkill(unsigned long dwSkill); // null outside 19 ... 28

    // ---- Resources and crafting ---------------------------------------------------
    static int IsPlainItem(const CDataBase_ItemInstance& i, unsigned long dwCategory, unsigned long dwVariation);
    unsigned short CountResource(const CDataBase_CreatureData& d, unsigned long dwCategory,
                                 unsigned long dwVariation) const;
    int HasResources(const CDataBase_CreatureData& d, unsigned long dwCategory, unsigned long dwVariation) const;
    int ConsumeResources(CDataBase_CreatureData& d, unsigned long dwCategory, unsigned long dwVariation);
    // The bag place a new item goes to, or NoRecipe.
    static unsigned long FindFreePlace(const CDataBase_CreatureData& d);
    // The chance of a special modifier in percent.
    static unsigned long GetModifierChance(unsigned long dwSkillLevel, unsigned long dwItemLevel,
                                           unsigned long dwUsage);
    Result FinishCraft();
    void OnCraftClicked();
    void OpenSkillMenu();

    // ---- Drawing ----------------------------------------------------------------
    Result RenderRecipeGrid();
    Result RenderRecipeList();
    Result RenderResources();
    Result RenderRecipeTooltip();
    float GetFade() const { return GetInheritedFade(lpWindow); }

private:
    void SetRecord(unsigned long dwIndex, int iState);
    void OnListHover(int bDataChanged);
    GuiResult OnCopy(const SG_CommandNotify& n);
    std::vector<CDataBase_ItemInstance> kConsumed; // the items the last click used up, by place
    std::vector<unsigned long> kConsumedPlaces;
};
