// Sections: the skill table and the rules; resources and binding; recipes;
// resources and crafting; messages; drawing.
#include "game_scene_crafting.h"

#include "game_gui_controls.h"
#include "game_scene_inventory.h"
#include "game_scene_itemtooltip.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_world.h"

#include "core_ggui_list.h"
#include "core_ggui_popup.h"
#include "core_ggui_renderer.h"
#include "core_ggui_window.h"
#include "core_graphics_font.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_system_keys.h"
#include "core_system_language.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

// ---- The skill table and the rules -----------------------------------------------------------

namespace
{
typedef CScene_Crafting C;
// Stands for "none" in several roles: no skill or level in the item data, no achievement, no free
// place, no tooltip index and no selected line.
const unsigned long kNone = 0xFFFFFFFF;

#define KYR_CRAFT_SKILL(name, menu, ach)                                                                               \
    {                                                                                                                  \
        L"game\\game_ex\\craftingpanel_" name, L"game\\game_ex\\craftingpanel_title_" name, menu, ach                  \
    }
// The position in the table is the skill's number minus FirstSkill, so rows must not be reordered
// or left out. The number after the name decides whether OpenSkillMenu offers the skill; the last
// is the achievement that FinishCraft raises, with kNone for none.
const C::SSkill kSkills[C::NumSkills] = {
    KYR_CRAFT_SKILL(L"armorsmithing", 1, 129), KYR_CRAFT_SKILL(L"brewing", 0, kNone),
    KYR_CRAFT_SKILL(L"cooking", 1, 130),       KYR_CRAFT_SKILL(L"herbalism", 1, 131),
    KYR_CRAFT_SKILL(L"jewelcrafting", 1, 132), KYR_CRAFT_SKILL(L"leatherworking", 1, 133),
    KYR_CRAFT_SKILL(L"metalworking", 1, 134),  KYR_CRAFT_SKILL(L"weaponsmithing", 1, 135),
    KYR_CRAFT_SKILL(L"mining", 0, kNone),      KYR_CRAFT_SKILL(L"lumbering", 0, kNone),
};
#undef KYR_CRAFT_SKILL

// Taken in Create; only the level label is shown.
const wchar_t* const kOtherKeys[] = {L"game\\game_ex\\craftingpanel_gridtitle_item",
                                     L"game\\game_ex\\craftingpanel_gridtitle_resources",
                                     L"game\\game_ex\\craftingpanel_static_requiresskill",
                                     L"game\\game_ex\\craftingpanel_static_chanceofsuccess",
                                     L"game\\game_ex\\craftingpanel_static_gold",
                                     L"game\\game_ex\\craftingpanel_static_silver",
                                     L"game\\game_ex\\craftingpanel_static_copper",
                                     L"game\\character\\label_level",
                                     L"game\\crafting\\level"};

const CMath_Color kGold(1.0f, 0.87f, 0.47f, 1.0f);

// Never returns null: a missing renderer, language or text gives an empty string, so callers can
// hand the result straight to captions and format calls.
const wchar_t* LanguageText(CG_Renderer* r, const wchar_t* lpKey)
{
    CSys_Language* l = r ? r->GetLanguage() : nullptr;
    CSys_String* s = l ? l->GetText(lpKey) : nullptr;
    return s && s->Get() ? s->Get() : L"";
}

// C's toupper for the characters it is defined for; the others kept.
wchar_t Upper(wchar_t c) { return c <= 255 ? static_cast<wchar_t>(std::toupper(static_cast<unsigned char>(c))) : c; }
} // namespace

const C::SSkill* CScene_Crafting::GetSkill(unsigned long s)
{
    // The range test comes before the subtraction, since s is unsigned and a number below
    // FirstSkill would wrap to a huge index. Numbers outside the table give null.
    return s >= FirstSkill && s < FirstSkill + NumSkills ? &kSkills[s - FirstSkill] : nullptr;
}

// The argument is what GetMaxPlayerLevel returns, not a skill number. 0 gives 10, 1 gives 12 and 3
// gives 17; 2 and anything above 3 give 15. BuildRecipes leaves out recipes above this limit.
unsigned long CScene_Crafting::GetMaxRecipeLevel(unsigned long s)
{
    return s == 0 ? 10 : s == 1 ? 12 : s == 3 ? 17 : 15;
}

unsigned long CScene_Crafting::GetItemLevel(const CVariation& v)
{
    // The recipe's skill level counts as the item level only when both first creation levels are
    // nonzero; any other item is made at level 1. MakeItem and the modifier chance in FinishCraft
    // use the same value.
    return v.dwLevelOfCreation[0] && v.dwLevelOfCreation[1] ? v.dwCreationSkillLevel : 1;
}

unsigned long CScene_Crafting::GetModifierChance(unsigned long dwLevel, unsigned long L, unsigned long dwUsage)
{
    // In percent. Every full 10 uses add 4, up to 40; the skill level adds itself plus 10, and
    // each level above the item's adds 2 more. Level 12, item level 10 and 57 uses give 20 + 22 +
    // 4 = 46. The comparison before the subtraction keeps the unsigned difference from wrapping
    // when the skill is below the item level.
    return 4 * std::min(dwUsage / 10, 10ul) + (dwLevel + 10) + 2 * (dwLevel > L ? dwLevel - L : 0);
}

// An item with a race material or a special modifier is not plain, so CountResource does not count
// it and ConsumeResources never uses it up, even when its category and variation fit the recipe.
int CScene_Crafting::IsPlainItem(const CDataBase_ItemInstance& i, unsigned long c, unsigned long v)
{
    return i.wItemTemplate == c && i.wVariation == v && i.wRaceMaterialTemplate == CDataBase_ItemInstance::Empty &&
           i.wSpecialModifierTemplate == CDataBase_ItemInstance::Empty;
}

// Searches the bags in ascending order and returns the first free place as an index into kItems,
// or kNone when all bags are full.
unsigned long CScene_Crafting::FindFreePlace(const CDataBase_CreatureData& d)
{
    for (unsigned long b = 0; b < CScene_Inventory::NumBags; ++b)
    {
        const unsigned long s = CScene_Inventory::FindFreeSlot(d, b);
        if (s != kNone)
            return s;
    }
    return kNone;
}

// ---- Resources and binding -----------------------------------------------------------------

CScene_Crafting::CScene_Crafting()
    : lpClose(nullptr), lpCraft(nullptr), lpSkillButton(nullptr), lpTitle(nullptr), lpDecor(nullptr),
      lpResources(nullptr), lpResourceSlots{}, lpGridSlots{}, lpRecipeList(nullptr), lpTooltipList(nullptr),
      lpNext(nullptr), lpPrev(nullptr), iSelected(-1), dwPage(0), dwSkill(FirstSkill), bCrafting(0),
      wCraftCategory(CDataBase_ItemInstance::Empty), wCraftVariation(CDataBase_ItemInstance::Empty), fCraftTimer(0.0f),
      lpTooltipIndex(nullptr), lpTooltipKind(nullptr), iTooltipState(-1), iSelectedCategory(-1), iSelectedVariation(-1),
      iHoverCategory(-1), iHoverVariation(-1), lpItemTooltip(nullptr), lpLevelLabel(L"")
{
}

CScene_Crafting::~CScene_Crafting() { kRecipes.DeleteAll(); }

// Keeps the pointers, so their targets must outlive their use here. Without lpIndex the recipe
// list ignores the mouse, clicks included; without lpTooltip RenderRecipeTooltip draws nothing.
void CScene_Crafting::SetTooltip(unsigned long* lpIndex, unsigned long* lpKind, CScene_ItemTooltip* lpTooltip)
{
    lpTooltipIndex = lpIndex;
    lpTooltipKind = lpKind;
    lpItemTooltip = lpTooltip;
}

Result CScene_Crafting::Create()
{
    if (auto* t = GetGraphics() ? GetGraphics()->GetTextureManager() : nullptr)
    {
        t->CreateResource(hWhiteTexture, L">textures\\white.tga", 0, 3);
        t->CreateResource(hGuiTexture, L">textures\\kyr\\gui.dds", 0, 3);
        t->CreateResource(hItemsTexture, L">textures\\kyr\\items.dds", 0, 3);
        t->CreateResource(hTimeoutTexture, L">textures\\kyr\\timeout.tga", 1024, 3);
        t->CreateResource(hGlowTexture, L">textures\\kyr\\glow_selected_item_a.tga", 0, 3);
    }
    if (auto* f = GetGraphics() ? GetGraphics()->GetFontManager() : nullptr)
    {
        f->CreateResource(hFont, L">fonts\\minion_12.txt", 0, 3);
        // Sets the kerning the font has outside this scene's drawing; the render methods switch to
        // -3 and put back what they found.
        if (CGraphics_Font* lpFont = hFont)
            lpFont->SetKerning(-2);
    }
    if (GetGuiRenderer())
        GetGuiRenderer()->CreateResource(hProgressLayout,
                                         L"gamedata\\kyr\\guielements\\progress\\friendly_progress.guielement", 0);
    for (const wchar_t* k : kOtherKeys)
        LanguageText(GetGuiRenderer(), k);
    // Keeps the pointer from the language system, not a copy of the text. LanguageText never gives
    // null, so RenderRecipeList can format the label without a test.
    lpLevelLabel = LanguageText(GetGuiRenderer(), L"game\\character\\label_level");
    return Res_Ok;
}

Result CScene_Crafting::Destroy()
{
    // Assigning empty handles gives up this scene's references; the loop goes by address so that
    // the members themselves are changed.
    for (TextureRef* h : {&hWhiteTexture, &hGuiTexture, &hItemsTexture, &hTimeoutTexture, &hGlowTexture})
        *h = TextureRef();
    hFont = FontRef();
    hProgressLayout = CG_RendererLayoutHandle();
    kRecipes.DeleteAll();
    return CScene_GameWindow::Destroy();
}

Result CScene_Crafting::InitGui(CG_Window* lpNewWindow)
{
    CScene_GameWindow::InitGui(lpNewWindow);
    lpClose = FindControl<CG_Window>(L"x");
    lpCraft = FindControl<CG_Window>(L"craft");
    lpSkillButton = FindControl<CG_Window>(L"skill");
    lpTitle = FindControl<CG_Window>(L"title");
    lpDecor = FindControl<CG_Window>(L"decor");
    lpResources = FindControl<CG_Window>(L"resources");
    lpRecipeList = FindControl<CG_List>(L"recipes");
    lpTooltipList = FindControl<CG_List>(L"tooltip");
    lpNext = FindControl<CG_Window>(L"next");
    lpPrev = FindControl<CG_Window>(L"prev");
    wchar_t sz[32];
    // The controls are found by number, "resource_0", "resource_1" and so on. Slot k shows
    // requirement k of the chosen recipe, so the numbering carries meaning.
    for (unsigned long k = 0; k < NumResources; ++k)
    {
        swprintf(sz, 32, L"resource_%u", static_cast<unsigned>(k));
        lpResourceSlots[k] = FindControl<CG_Window>(sz);
    }
    for (unsigned long k = 0; k < NumGridSlots; ++k)
    {
        swprintf(sz, 32, L"recipe_%u", static_cast<unsigned>(k));
        lpGridSlots[k] = FindControl<CG_Window>(sz);
    }
    // A tree that gives the recipe list no line height gets rows of 32.
    if (lpRecipeList && !(lpRecipeList->GetLineHeight() > 0.0f))
        lpRecipeList->SetLineHeight(32.0f);
    // Binding starts again with the first skill, no choice and the first page. The recipes
    // themselves are built in Activate, once player data can be read.
    dwSkill = FirstSkill;
    iSelected = -1;
    dwPage = 0;
    return Res_Ok;
}

Result CScene_Crafting::Activate(DWORD, void*)
{
    // Built on every opening, so that the recipe lines and the level limit match the player's
    // present data. The window is shown even when this fails for lack of a client or player data.
    BuildRecipes();
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Showing);
    return Res_Ok;
}

Result CScene_Crafting::Deactivate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Hiding);
    return Res_Ok;
}

Result CScene_Crafting::MoveTime(float fStep, DWORD)
{
    if (!bCrafting)
        return Res_Ok;
    // A step no longer than the rest only shortens the timer. From 0.1, steps of 0.04 leave 0.06
    // and 0.02, and the third one finishes the craft. A step equal to the rest leaves 0, so the
    // finish waits for the next step above 0.
    if (fStep <= fCraftTimer)
        fCraftTimer = std::min(std::max(fCraftTimer - fStep, 0.0f), 3.0f);
    else
    {
        // Cleared before FinishCraft, so the parent's reaction to the message sent there already
        // finds the scene idle.
        bCrafting = 0;
        FinishCraft();
    }
    return Res_Ok;
}

// ---- Recipes -------------------------------------------------------------------------------

CScene_Crafting::CVariation* CScene_Crafting::FindVariation(unsigned long c, unsigned long v) const
{
    CKyrClient_Client* k = GetClient();
    // Checked against the fixed NumCategories here and against the table's real size below, so a
    // category number from item data may be too large without harm. Null means that no such item
    // can be made.
    if (!k || c >= NumCategories)
        return nullptr;
    auto& t = k->GetWorld()->GetRules()->GetBasicItemTemplate();
    CDataBase_ItemCategory* lpCategory = c < t.GetNumItems() ? t.Get(c) : nullptr;
    return lpCategory ? lpCategory->GetVariation(v) : nullptr;
}

C::CCraftingData* CScene_Crafting::GetRecipe(long i) const
{
    // The sign is tested before the cast because -1, the value for no selection, would turn into a
    // huge unsigned index.
    return i >= 0 ? kRecipes.Get(static_cast<unsigned long>(i)) : nullptr;
}

unsigned long CScene_Crafting::GetSkillLevel() const
{
    CDataBase_CreatureData* d = GetPlayerData();
    // Gives 0 without player data or for a skill number outside the creature's array, which keeps
    // recipes that need a level above 0 locked.
    return d && dwSkill < Kyr_NumSkills ? d->cSkills[dwSkill] : 0;
}

Result CScene_Crafting::BuildRecipes()
{
    CKyrClient_Client* k = GetClient();
    if (!k || !GetPlayerData())
        return Res_Error;
    if (lpTitle)
        GameGui_SetCaption(lpTitle,
                           GetSkill(dwSkill) ? LanguageText(GetGuiRenderer(), GetSkill(dwSkill)->lpTitle) : L"");
    // From here on, pointers got from GetRecipe and indices into the old list no longer hold. The
    // preview caches go by category and variation instead, so they survive a rebuild.
    kRecipes.DeleteAll();
    const unsigned long M = GetMaxRecipeLevel(k->GetWorld()->GetPlayerData()->GetMaxPlayerLevel());
    auto& t = k->GetWorld()->GetRules()->GetBasicItemTemplate();
    for (unsigned long c = 0; c < t.GetNumItems(); ++c)
    {
        CDataBase_ItemCategory* lpCategory = t.Get(c);
        for (unsigned long v = 0; lpCategory && v < lpCategory->GetNumVariations(); ++v)
        {
            CVariation* i = lpCategory->GetVariation(v);
            // Drops items that no skill makes, items without a level or requirements, recipes
            // above the limit M, and recipes of other skills. What remains always has at least one
            // requirement.
            if (!i || i->dwCreationSkill == kNone || i->dwCreationSkillLevel == kNone ||
                !i->kCreationRequirements.GetNumItems() || i->dwCreationSkillLevel > M || i->dwCreationSkill != dwSkill)
                continue;
            CCraftingData* r = kRecipes.Add();
            if (!r)
                break;
            const wchar_t* lpName = LanguageText(GetGuiRenderer(), i->kName.Get() ? i->kName.Get() : L"");
            // The text is copied into the recipe's own string because the loop below changes it to
            // upper case in place; doing that to the language text would alter it everywhere.
            // Passing it as an argument to "%s" keeps a percent sign in a name literal.
            r->kName.Write(L"%s", lpName);
            for (wchar_t* p = const_cast<wchar_t*>(r->kName.Get()); p && *p; ++p)
                *p = Upper(*p);
            // Points into the rules' item table and is not owned; the recipe only borrows it.
            r->lpVariation = i;
            r->wCategory = static_cast<unsigned short>(c);
            r->wVariation = static_cast<unsigned short>(v);
        }
    }
    // Bubble sort by required skill level, repeated until a pass swaps nothing. Only a strictly
    // smaller level moves forward, so equal levels keep their table order and the loop ends.
    // Levels 5, 3, 3 become 3, 3, 5 in the first pass, and the second confirms it.
    for (int bSwapped = 1; bSwapped;)
    {
        bSwapped = 0;
        for (unsigned long i = 1; i < kRecipes.GetNumItems(); ++i)
            if (kRecipes.Get(i)->lpVariation->dwCreationSkillLevel <
                kRecipes.Get(i - 1)->lpVariation->dwCreationSkillLevel)
            {
                kRecipes.Switch(i - 1, i);
                bSwapped = 1;
            }
    }
    // One list line per recipe: the list scrolls over them.
    if (lpRecipeList)
    {
        // Filled after the sort, so that line i stands for recipe i. OnListHover and
        // RenderRecipeList use the line number directly as the recipe index.
        lpRecipeList->ClearList(1);
        for (unsigned long i = 0; i < kRecipes.GetNumItems(); ++i)
            if (CSys_String* s = lpRecipeList->AddLine())
                s->Write(L"%s", kRecipes.Get(i)->kName.Get());
    }
    return Res_Ok;
}

Result CScene_Crafting::MakeItem(unsigned long c, unsigned long v, CDataBase_ItemInstance& kTarget)
{
    CVariation* i = FindVariation(c, v);
    // When the variation is missing, kTarget is left as it was. Past this test the client is known
    // to exist, because FindVariation gives null without one.
    if (!i)
        return Res_Error;
    const unsigned long L = GetItemLevel(*i);
    return GetClient()->GetWorld()->GenerateSpecifiedItem(c, 0, L, L, 1, 1, kNone, v, kNone, kNone, kTarget);
}

void CScene_Crafting::SetRecord(unsigned long dwIndex, int iState)
{
    // Writes into the tooltip record handed over by SetTooltip; either pointer may be null. OnCopy
    // passes state 0 for a recipe, 2 for a resource and -1 for an empty grid cell, with kNone as
    // the index when there is nothing to point at.
    if (lpTooltipIndex)
        *lpTooltipIndex = dwIndex;
    if (lpTooltipKind)
        *lpTooltipKind = TooltipKind;
    iTooltipState = iState;
}

void CScene_Crafting::SelectRecipe(long iIndex)
{
    // Stored before the early return, so -1 clears the choice and a recipe whose preview is
    // already there can still become the chosen one.
    iSelected = iIndex;
    CCraftingData* r = GetRecipe(iIndex);
    if (!r || (iSelectedCategory == r->wCategory && iSelectedVariation == r->wVariation))
        return;
    // Reached only when the recipe differs from the cached category and variation, so repeated
    // clicks do not generate the item again.
    MakeItem(r->wCategory, r->wVariation, kSelectedPreview);
    iSelectedCategory = r->wCategory;
    iSelectedVariation = r->wVariation;
    PrepareResources(r->wCategory, r->wVariation);
    SetRecord(kNone, iTooltipState);
}

void CScene_Crafting::PreviewRecipe(long iIndex)
{
    CCraftingData* r = GetRecipe(iIndex);
    // Has its own cache apart from the selected preview, so moving over the grid changes neither
    // the choice nor the resources shown for it. Without the cache each mouse move would generate
    // an item.
    if (!r || (iHoverCategory == r->wCategory && iHoverVariation == r->wVariation))
        return;
    MakeItem(r->wCategory, r->wVariation, kHoverPreview);
    iHoverCategory = r->wCategory;
    iHoverVariation = r->wVariation;
}

void CScene_Crafting::PrepareResources(unsigned long c, unsigned long v)
{
    // All previews are emptied first, because a recipe with fewer requirements than the last one
    // would otherwise keep showing its leftover resources.
    for (CDataBase_ItemInstance& i : kResourcePreviews)
        i.Reset();
    CVariation* lpRecipe = FindVariation(c, v);
    for (unsigned long k = 0; lpRecipe && k < NumResources && k < lpRecipe->kCreationRequirements.GetNumItems(); ++k)
    {
        const CDataBase_ItemCategory::CRequiresForCreation* q = lpRecipe->kCreationRequirements.Get(k);
        MakeItem(q->wItemType, q->wItemVariation, kResourcePreviews[k]);
    }
}

// ---- Resources and crafting ------------------------------------------------------------------

unsigned short CScene_Crafting::CountResource(const CDataBase_CreatureData& d, unsigned long c, unsigned long v) const
{
    // Adds up all stacks and stops at 65535, the largest value the return type holds. Stacks of
    // 40000 and 30000 give 65535; without the limit the cast would turn 70000 into 4464.
    unsigned long n = 0;
    for (const CDataBase_ItemInstance& i : d.kItems)
        if (IsPlainItem(i, c, v))
            n = std::min(n + i.wNumItems, 65535ul);
    return static_cast<unsigned short>(n);
}

int CScene_Crafting::HasResources(const CDataBase_CreatureData& d, unsigned long c, unsigned long v) const
{
    CVariation* r = FindVariation(c, v);
    if (!r)
        return 0;
    // Compares each requirement with the total over all stacks, so a need of 5 is met by stacks of
    // 3 and 2.
    for (unsigned long k = 0; k < r->kCreationRequirements.GetNumItems(); ++k)
    {
        const CDataBase_ItemCategory::CRequiresForCreation* q = r->kCreationRequirements.Get(k);
        if (CountResource(d, q->wItemType, q->wItemVariation) < q->wNumItems)
            return 0;
    }
    return 1;
}

// Takes the resources out of the inventory and remembers how to undo it. It does not check the
// amounts itself, so HasResources has to succeed first, as in OnCraftClicked.
int CScene_Crafting::ConsumeResources(CDataBase_CreatureData& d, unsigned long c, unsigned long v)
{
    CVariation* r = FindVariation(c, v);
    if (!r)
        return 0;
    // The record covers one craft only. Entry i of kConsumed belongs to entry i of
    // kConsumedPlaces, so both are cleared and filled together.
    kConsumed.clear();
    kConsumedPlaces.clear();
    for (unsigned long k = 0; k < r->kCreationRequirements.GetNumItems(); ++k)
    {
        const CDataBase_ItemCategory::CRequiresForCreation* q = r->kCreationRequirements.Get(k);
        unsigned long n = q->wNumItems;
        // Goes through the places in ascending order until the need is met. For a need of 5 with
        // stacks of 3 and 4, the first is emptied, n falls to 2, and the second keeps 2.
        for (unsigned long p = 0; p < CDataBase_CreatureData::NumItems && n; ++p)
        {
            CDataBase_ItemInstance& i = d.kItems[p];
            if (!IsPlainItem(i, q->wItemType, q->wItemVariation))
                continue;
            // The copy must be taken before the stack is changed, since FinishCraft writes it back
            // as it is when the craft fails.
            kConsumed.push_back(i);
            kConsumedPlaces.push_back(p);
            // A stack that equals the need takes the other branch and is emptied, so no item with
            // a count of 0 stays behind.
            if (i.wNumItems > n)
            {
                i.wNumItems = static_cast<unsigned short>(i.wNumItems - n);
                n = 0;
            }
            else
            {
                n -= i.wNumItems;
                i.Reset();
            }
        }
    }
    return 1;
}

void CScene_Crafting::OnCraftClicked()
{
    CCraftingData* r = GetRecipe(iSelected);
    CDataBase_CreatureData* d = GetPlayerData();
    // bCrafting refuses a second click while the timer runs; ConsumeResources would otherwise
    // overwrite the record that the running craft may need for its undo.
    if (bCrafting || !r || !d || GetSkillLevel() < r->lpVariation->dwCreationSkillLevel)
        return;
    // The new item needs a place the player can reach and a recipe that resolves.
    if (FindFreePlace(*d) == kNone || !FindVariation(r->wCategory, r->wVariation))
        return;
    // The full check runs before anything is taken, so a recipe short of its second resource does
    // not lose its first.
    if (HasResources(*d, r->wCategory, r->wVariation) && ConsumeResources(*d, r->wCategory, r->wVariation))
    {
        bCrafting = 1;
        fCraftTimer = 0.1f;
        // Kept apart from iSelected because the choice can change before the timer ends;
        // FinishCraft makes what was paid for.
        wCraftCategory = r->wCategory;
        wCraftVariation = r->wVariation;
    }
}

Result CScene_Crafting::FinishCraft()
{
    CDataBase_CreatureData* d = GetPlayerData();
    if (!d)
        return Res_Error;
    // Searched again because the inventory may have changed since the click, and the resources
    // used up may have freed an earlier place.
    const unsigned long dwPlace = FindFreePlace(*d);
    CVariation* v = FindVariation(wCraftCategory, wCraftVariation);
    // Made in a local item first, so the inventory place stays untouched until the result is known
    // to be good.
    CDataBase_ItemInstance kMade;
    // On failure the copies are written back from last to first. If two requirements drew on one
    // place, the older copy then wins: a stack of 10 that lost 3 and then 2 was saved as 10 and 7,
    // so 7 is written first and 10 last.
    if (dwPlace == kNone || !v || MakeItem(wCraftCategory, wCraftVariation, kMade) != Res_Ok ||
        kMade.wItemTemplate == CDataBase_ItemInstance::Empty)
    {
        // Nothing made: what the click used up goes back where it was.
        for (size_t i = kConsumed.size(); i-- > 0;)
            d->kItems[kConsumedPlaces[i]] = kConsumed[i];
        kConsumed.clear();
        kConsumedPlaces.clear();
        return Res_Error;
    }
    // The craft has succeeded, so the undo record is dropped; nothing may put the resources back
    // after this.
    kConsumed.clear();
    kConsumedPlaces.clear();
    CDataBase_ItemInstance& kTarget = d->kItems[dwPlace];
    kTarget = kMade;
    // The parent gets a pointer to the inventory place itself, not to the local item, so a
    // modifier added below shows through it as well.
    SendMessageToParent(1, 0, &kTarget);
    CKyr_World* w = GetClient()->GetWorld();
    const unsigned long C =
        GetModifierChance(GetSkillLevel(), GetItemLevel(*v), w->GetPlayerData()->GetSkillUsage(dwSkill));
    // The remainder runs from 0 to 99, so a chance of 46 succeeds for 46 of the 100 values, and
    // 100 or more succeeds every time.
    if (static_cast<unsigned long>(std::rand() % 100) < C)
        w->GetRules()->AddSpecialModifier(kTarget);
    const SSkill* s = GetSkill(dwSkill);
    // Skills with kNone in the table, such as brewing, raise no achievement.
    if (s && s->dwAchievement != kNone)
        w->GetPlayerData()->IncreaseAchievementPoints(s->dwAchievement, 1, w);
    return Res_Ok;
}

void CScene_Crafting::OpenSkillMenu()
{
    if (!lpSkillButton)
        return;
    // Opens 3 below the button's lower edge.
    CG_Popup* p = CreatePopup(lpWindow, 0, lpSkillButton->GetScreenX(),
                              lpSkillButton->GetScreenY() + lpSkillButton->GetHeight() + 3.0f, 1, 320.0f, 32.0f);
    if (!p)
        return;
    // The popup's choice comes back through GuiMessageCallback, which uses this identifier to tell
    // it from other popups.
    p->SetPopupID(PopupID);
    p->SetLineHeight(24.0f);
    p->SetRenderCallback(&CKyrClient_Client::PopupRenderCallback, GetClient());
    // The skill's number is the item's identifier, so the callback can store it in dwSkill without
    // a lookup.
    for (unsigned long s = FirstSkill; s < FirstSkill + NumSkills; ++s)
        if (GetSkill(s)->bInMenu)
            p->AddPopupItem(s, LanguageText(GetGuiRenderer(), GetSkill(s)->lpName), 0, CG_Popup::ItemType_Normal);
}

// ---- Messages ------------------------------------------------------------------------------

void CScene_Crafting::OnListHover(int bDataChanged)
{
    if (!lpTooltipIndex || !GetClient() || !lpRecipeList || !GetMouse())
        return;
    const float h = lpRecipeList->GetLineHeight();
    // Written as a negated comparison so that NaN is refused along with 0 and negative heights,
    // before the division below.
    if (!(h > 0.0f))
        return;
    const float fScroll = static_cast<float>(lpRecipeList->GetTopItemIndex());
    // The scroll offset is in pixels. Scrolled by 80 with rows of 32, the first visible row is
    // floor(2.5) = 2, and it begins 80 - 64 = 16 above the client top, which is what y works out
    // to.
    const unsigned long dwFirst = static_cast<unsigned long>(std::floor(fScroll / h));
    const float my = GetMouse()->GetMouseY();
    float y = lpRecipeList->GetScreenY() + lpRecipeList->GetClientTopBorder() - fScroll + h * dwFirst;
    for (unsigned long i = dwFirst; i < lpRecipeList->GetNumLines(); ++i, y += h)
    {
        // Both comparisons are strict, so a mouse exactly on the line between two rows hits
        // neither.
        if (!(my > y && my < y + h))
            continue;
        CCraftingData* r = GetRecipe(static_cast<long>(i));
        if (!r)
            break;
        // Moving over a row already changes the selected preview and its resources, while
        // iSelected changes only on a click. The cache test keeps moves within one row from
        // generating the items again.
        if (!(iSelectedCategory == r->wCategory && iSelectedVariation == r->wVariation))
        {
            MakeItem(r->wCategory, r->wVariation, kSelectedPreview);
            iSelectedCategory = r->wCategory;
            iSelectedVariation = r->wVariation;
            PrepareResources(r->wCategory, r->wVariation);
        }
        SetRecord(kNone, 0);
        if (bDataChanged)
        {
            // A click on the row chooses its recipe.
            iSelected = static_cast<long>(i);
            if (lpTooltipList)
            {
                lpTooltipList->SetLineHeight(500.0f);
                lpTooltipList->ClearList(1);
                lpTooltipList->AddLine();
            }
        }
        break;
    }
}

GuiResult CScene_Crafting::OnCopy(const SG_CommandNotify& n)
{
    CG_Window* c = n.control;
    const unsigned long m = n.dwMessage;
    // True only for the render copy sent before the children are drawn, so each list is drawn once
    // and stays beneath its children.
    const int bPre = m == Message_Render && !(n.dwParam & GUIState_PostChildRender);
    // A mouse move can arrive as the copied message itself or inside a notified mouse message;
    // both forms count.
    const int bMove = m == Message_MouseMove || GameGui_NotifiedMouseMessage(&n) == Message_MouseMove;
    // The caller has made sure that the control is not null, so a member left null by a tree
    // without that control never matches. The page buttons further down keep dwPage between 0 and
    // NumPages - 1 by adding or taking 0 at the ends.
    if (c == lpClose && m == Message_Clicked)
        Deactivate(0, nullptr);
    else if (c == lpCraft && m == Message_Clicked)
        OnCraftClicked();
    else if (c == lpSkillButton && m == Message_Clicked && !bCrafting)
        OpenSkillMenu();
    else if (c == lpRecipeList && (m == Message_MouseMove || m == Message_DataChanged))
        OnListHover(m == Message_DataChanged);
    else if (c == lpRecipeList && bPre)
        RenderRecipeList();
    else if (c == lpTooltipList && bPre)
        RenderRecipeTooltip();
    else if (c == lpDecor && m == Message_Render)
        return Processed;
    else if (c == lpResources && bPre)
        RenderResources();
    else if (c == lpPrev && m == Message_Clicked)
        dwPage -= dwPage > 0 ? 1 : 0;
    else if (c == lpNext && m == Message_Clicked)
        dwPage += dwPage + 1 < NumPages ? 1 : 0;
    else
    {
        for (unsigned long k = 0; k < NumResources; ++k)
            if (c == lpResourceSlots[k] && bMove)
            {
                SetRecord(k, 2);
                return Processed;
            }
        for (unsigned long s = 0; s < NumGridSlots; ++s)
            if (c == lpGridSlots[s])
            {
                // The same formula as in RenderRecipeGrid, so the cell under the mouse and the
                // icon drawn in it belong to one recipe.
                const long i = static_cast<long>(dwPage * NumGridSlots + s);
                if (m == Message_Clicked)
                    SelectRecipe(i);
                else if (bMove && GetRecipe(i))
                {
                    // The hover preview is made before the record is set, so it is ready when the
                    // record points to it.
                    PreviewRecipe(i);
                    SetRecord(0, 0);
                }
                else if (bMove)
                    SetRecord(kNone, -1);
                return Processed;
            }
        return Unprocessed;
    }
    // Only a render copy is reported as processed here; clicks and moves handled above are still
    // passed on as unprocessed.
    return m == Message_Render ? Processed : Unprocessed;
}

GuiResult CScene_Crafting::GuiMessageCallback(CG_Window*, CG_Window* lpControl, unsigned long dwMessage,
                                              unsigned long dwParam, void* lpData)
{
    if (dwMessage == Message_Clicked)
    {
        if (lpControl && lpControl == lpClose && lpWindow)
            lpWindow->Hide();
        return Processed;
    }
    if (dwMessage == Message_PopupItemSelected)
    {
        // lpData has this type only for the popup message, so the cast has to stay inside this
        // branch.
        const CG_Popup::SPopupItem* i = static_cast<const CG_Popup::SPopupItem*>(lpData);
        if (dwParam == PopupID && i && i->dwID != kNone)
        {
            // Changing the skill empties the preview together with its cache keys. If the keys
            // stayed, choosing the same recipe again would skip MakeItem and leave the preview
            // empty.
            kSelectedPreview.Reset();
            iSelectedCategory = iSelectedVariation = -1;
            if (lpRecipeList)
                lpRecipeList->SetSelectedLine(kNone);
            dwSkill = i->dwID;
            dwPage = 0;
            // The choice is dropped before BuildRecipes, because the old index would point to some
            // other recipe in the new list.
            SelectRecipe(-1);
            BuildRecipes();
        }
        return Unprocessed;
    }
    if (dwMessage == Message_Render && lpControl == lpWindow)
    {
        // Drawn after the children, so the icons lie on top of the slot windows.
        if (dwParam & GUIState_PostChildRender)
            RenderRecipeGrid();
        return Processed;
    }
    const SG_CommandNotify* n = GameGui_CopiedRecord(dwMessage, lpData);
    return n && n->control ? OnCopy(*n) : Unprocessed;
}

// ---- Drawing -------------------------------------------------------------------------------

namespace
{
// The 64 x 64 cell of an icon in the item sheet; 0 when there is none.
int Cell(CGraphics_Texture* t, unsigned long dwIcon, CScene_GameWindow::SIconCell& k)
{
    // The icon's cell is worked out last because it needs the size of a loaded texture. k may be
    // read only when the result is not 0.
    return t && t->GetTexture() && dwIcon != CScene_GameWindow::NoIcon &&
           CScene_GameWindow::GetIconCell(dwIcon, static_cast<float>(t->GetWidth()), static_cast<float>(t->GetHeight()),
                                          k);
}
} // namespace

Result CScene_Crafting::RenderRecipeGrid()
{
    CGraphics_SpriteRenderer* sr = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    CGraphics_Texture* t = hItemsTexture;
    if (!sr || !GetPlayerData() || !GetClient())
        return Res_Error;
    const float F = GetFade();
    const unsigned long dwLevel = GetSkillLevel();
    SetWindowDrawStates(*sr);
    sr->SetColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    SIconCell k;
    for (unsigned long s = 0; s < NumGridSlots; ++s)
    {
        CCraftingData* r = GetRecipe(static_cast<long>(dwPage * NumGridSlots + s));
        CG_Window* g = lpGridSlots[s];
        // A slot past the last recipe, a missing control or an item without an icon is simply left
        // blank.
        if (!r || !g || !Cell(t, r->lpVariation->wIcon, k))
            continue;
        const int bDim = dwLevel < r->lpVariation->dwCreationSkillLevel;
        sr->SetTexture(t->GetTexture(), 0);
        // Set for each icon because dimmed and normal ones can follow one another; a recipe above
        // the player's level uses the other blend mode and a tenth of the alpha.
        sr->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, bDim ? 4 : 1);
        sr->AddTexturedAlphaQuad(g->GetScreenX() + 4.0f, g->GetScreenY() + 2.0f, g->GetWidth() - 6.0f,
                                 g->GetHeight() - 6.0f, k.u0, k.v0, k.u1 - k.u0, k.v1 - k.v0, bDim ? 0.1f * F : F);
    }
    // The last icon may have been a dimmed one, so the normal blend mode is set again before the
    // glow is drawn.
    sr->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
    CGraphics_Texture* lpGlow = hGlowTexture;
    const long iFirst = static_cast<long>(dwPage * NumGridSlots);
    // The glow is drawn only when the choice lies on the page shown. The range test also keeps
    // iSelected - iFirst within the slot array.
    if (GetRecipe(iSelected) && iSelected >= iFirst && iSelected < iFirst + static_cast<long>(NumGridSlots) && lpGlow &&
        lpGlow->GetTexture() && lpGlow->GetWidth() && lpGridSlots[iSelected - iFirst])
    {
        CG_Window* g = lpGridSlots[iSelected - iFirst];
        sr->SetTexture(lpGlow->GetTexture(), 0);
        sr->AddTexturedAlphaQuad(g->GetScreenX() - 1.0f, g->GetScreenY() - 3.0f, g->GetWidth() + 6.0f,
                                 g->GetHeight() + 4.0f, 0.0f, 0.0f, 64.0f / lpGlow->GetWidth(),
                                 64.0f / lpGlow->GetHeight(), F);
    }
    return Res_Ok;
}

Result CScene_Crafting::RenderRecipeList()
{
    CGraphics_SpriteRenderer* sr = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    CGraphics_Font* f = hFont;
    CG_List* l = lpRecipeList;
    if (!sr || !l || !f || !GetPlayerData() || !GetClient())
        return Res_Error;
    l->SetClientLeftBorder(6.0f);
    l->SetClientRightBorder(10.0f);
    l->SetClientTopBorder(7.0f);
    l->SetClientBottomBorder(11.0f);
    const float F = GetFade(), h = l->GetLineHeight(), fScroll = static_cast<float>(l->GetTopItemIndex());
    if (!(h > 0.0f))
        return Res_Error;
    const float ax = l->GetScreenX(), ay = l->GetScreenY() + 5.0f, aw = l->GetWidth();
    const float x = ax + 6.0f, iw = aw - 16.0f;
    const unsigned long dwFirst = static_cast<unsigned long>(std::floor(fScroll / h));
    // The end of the visible rows, not itself drawn. 18 is the sum of the top and bottom borders,
    // 7 + 11. A list 218 high, scrolled by 80 with rows of 32, gives ceil(280 / 32) = 9, so rows 2
    // to 8 are drawn if there are that many lines.
    const unsigned long dwEnd =
        std::min(static_cast<unsigned long>(std::ceil((l->GetHeight() - 18.0f + fScroll) / h)), l->GetNumLines());
    const float y0 = ay + 7.0f - fScroll + h * dwFirst;
    const float mx = GetMouse() ? GetMouse()->GetMouseX() : -1.0e9f,
                my = GetMouse() ? GetMouse()->GetMouseY() : -1.0e9f;
    const unsigned long dwSel = l->GetSelectedLine(), dwLevel = GetSkillLevel();
    SetWindowDrawStates(*sr);
    sr->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
    sr->SetColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    const auto Hover = [&](float y) { return mx > ax && mx < ax + aw && my > y && my < y + h; };
    // Drawn in three passes, first all row boxes, then all icons, then all texts, so that no box
    // covers the content of a row.
    CGraphics_Texture* lpGui = hGuiTexture;
    for (unsigned long i = dwFirst; i < dwEnd && lpGui && lpGui->GetTexture(); ++i)
    {
        const float y = y0 + h * (i - dwFirst);
        // The order of the tests matters: a running craft dims every row, and hovering comes
        // before selection, so the selected row falls from full alpha to 0.4 under the mouse.
        const float a = bCrafting ? 0.2f * F : Hover(y) ? 0.4f * F : i == dwSel ? F : 0.2f * F;
        sr->RenderBitmap2x2(lpGui, x, y, iw - 21.0f, h, 516.0f, 549.0f, a, 26.0f, 26.0f, 11.0f, 11.0f);
    }
    CGraphics_Texture* t = hItemsTexture;
    SIconCell k;
    for (unsigned long i = dwFirst; i < dwEnd; ++i)
        if (CCraftingData* r = GetRecipe(static_cast<long>(i)))
            if (Cell(t, r->lpVariation->wIcon, k))
            {
                sr->SetTexture(t->GetTexture(), 0);
                sr->AddTexturedAlphaQuad(x + 10.0f, y0 + h * (i - dwFirst) + 2.0f, 22.0f, 22.0f, k.u0, k.v0,
                                         k.u1 - k.u0, k.v1 - k.v0, bCrafting ? 0.3f * F : F);
            }
    // The font is shared with other drawing, so its kerning is kept here and put back after the
    // texts, also when Begin fails.
    const int k0 = f->GetKerning();
    f->SetKerning(-3);
    if (f->Begin() == Res_Ok)
    {
        wchar_t sz[256];
        for (unsigned long i = dwFirst; i < dwEnd; ++i)
        {
            CCraftingData* r = GetRecipe(static_cast<long>(i));
            if (!r)
                continue;
            const float y = y0 + h * (i - dwFirst);
            const unsigned long L = r->lpVariation->dwCreationSkillLevel;
            // For the text colour the selection comes before hovering, unlike for the row box. The
            // level test comes after both, so a recipe beyond the player's skill turns grey only
            // while it is neither selected nor under the mouse.
            SFontData d;
            d.bRender = 1;
            d.dwFlags = FDF_Top | FDF_Left;
            if (bCrafting)
                d.Color = CMath_Color(0.25f, 0.25f, 0.25f, 0.25f * F);
            else if (i == dwSel)
                d.Color = CMath_Color(0.5f, 0.5f, 1.0f, F);
            else if (Hover(y))
                d.Color = CMath_Color(1.0f, 0.935f, 0.235f, F);
            else if (dwLevel < L)
                d.Color = CMath_Color(0.25f, 0.25f, 0.25f, 0.25f * F);
            else
                d.Color = CMath_Color(kGold.r, kGold.g, kGold.b, F);
            f->RenderAligned(x + 40.0f, y + 8.0f, iw - 60.0f, h, &d, r->kName.Get() ? r->kName.Get() : L"");
            swprintf(sz, 256, L"%ls %u", lpLevelLabel, static_cast<unsigned>(L));
            f->RenderAligned(x + iw - 120.0f, y + 8.0f, 100.0f, h, &d, sz);
        }
        f->End();
    }
    f->SetKerning(k0);
    return Res_Ok;
}

Result CScene_Crafting::RenderResources()
{
    CGraphics_SpriteRenderer* sr = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    CCraftingData* r = GetRecipe(iSelected);
    CDataBase_CreatureData* d = GetPlayerData();
    CGraphics_Font* f = hFont;
    CGraphics_Texture* t = hItemsTexture;
    if (!sr || !lpResources || !r || !d)
        return Res_Error;
    const float F = GetFade();
    const unsigned long dwLevel = GetSkillLevel();
    // Requirement i belongs to slot i, the same pairing that PrepareResources uses for the
    // previews.
    const auto& q = r->lpVariation->kCreationRequirements;
    SetWindowDrawStates(*sr);
    sr->SetColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    SIconCell k;
    for (unsigned long i = 0; i < NumResources && i < q.GetNumItems(); ++i)
    {
        CVariation* v = FindVariation(q.Get(i)->wItemType, q.Get(i)->wItemVariation);
        CG_Window* s = lpResourceSlots[i];
        if (!v || !s || !Cell(t, v->wIcon, k))
            continue;
        // Dimmed when the skill is too low or this one resource is short, so the player sees which
        // resource holds the craft back.
        const int bDim = dwLevel < r->lpVariation->dwCreationSkillLevel ||
                         CountResource(*d, q.Get(i)->wItemType, q.Get(i)->wItemVariation) < q.Get(i)->wNumItems;
        sr->SetTexture(t->GetTexture(), 0);
        sr->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, bDim ? 4 : 1);
        sr->AddTexturedAlphaQuad(s->GetScreenX() + 4.0f, s->GetScreenY() + 2.0f, s->GetWidth() - 5.0f,
                                 s->GetHeight() - 6.0f, k.u0, k.v0, k.u1 - k.u0, k.v1 - k.v0, bDim ? 0.1f * F : F);
    }
    sr->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
    // Without the font the icons are already drawn, and only the amounts are left out.
    if (!f)
        return Res_Ok;
    const int k0 = f->GetKerning();
    f->SetKerning(-3);
    if (f->Begin() == Res_Ok)
    {
        wchar_t sz[32];
        for (unsigned long i = 0; i < NumResources && i < q.GetNumItems(); ++i)
        {
            CG_Window* s = lpResourceSlots[i];
            if (!s)
                continue;
            const unsigned long need = q.Get(i)->wNumItems;
            const unsigned long have = CountResource(*d, q.Get(i)->wItemType, q.Get(i)->wItemVariation);
            // The amount held is capped at the need: 12 held for a need of 5 reads "5/5", and 2
            // held reads "2/5".
            swprintf(sz, 32, L"%u/%u", static_cast<unsigned>(std::min(have, need)), static_cast<unsigned>(need));
            SFontData fd;
            fd.bRender = 1;
            fd.dwFlags = FDF_Top | FDF_Right;
            fd.Color = CMath_Color(kGold.r, kGold.g, kGold.b, F);
            // The text box is 100 wide and ends 5 left of the slot's right edge; right alignment
            // makes longer amounts grow to the left.
            f->RenderAligned(s->GetScreenX() + s->GetWidth() - 105.0f, s->GetScreenY() + s->GetHeight() - 20.0f, 100.0f,
                             20.0f, &fd, sz);
        }
        f->End();
    }
    f->SetKerning(k0);
    return Res_Ok;
}

Result CScene_Crafting::RenderRecipeTooltip()
{
    CG_List* l = lpTooltipList;
    CDataBase_CreatureData* d = GetPlayerData();
    // With no line selected, GetSelectedLine gives a number not below the recipe count, so this
    // test also covers an empty selection.
    if (!lpRecipeList || lpRecipeList->GetSelectedLine() >= kRecipes.GetNumItems() || !l || !d || !GetClient())
        return Res_Error;
    l->SetClientLeftBorder(6.0f);
    l->SetClientRightBorder(10.0f);
    l->SetClientTopBorder(7.0f);
    l->SetClientBottomBorder(11.0f);
    if (!lpItemTooltip)
        return Res_Ok;
    // The top moves up with the tooltip list's scroll offset, which is in pixels: at offset 0 it
    // lies 17 below the list's top, at 40 it lies 23 above. The width leaves out the two borders
    // and 25 more.
    TRectangle<float> kRect(l->GetScreenX() + 6.0f, l->GetScreenY() + 5.0f + 7.0f - l->GetTopItemIndex() + 5.0f,
                            l->GetWidth() - 16.0f - 25.0f, 1.0f);
    // Shows kSelectedPreview, which OnListHover also changes on a mere move, so the tooltip
    // follows the mouse over the rows once a line is selected.
    lpItemTooltip->LayoutTooltip(kRect, &kSelectedPreview, GetClient()->GetWorld(), 1, d);
    return Res_Ok;
}
