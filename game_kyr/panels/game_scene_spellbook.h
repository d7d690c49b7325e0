// CScene_Spellbook: the spell book (tree "spellbook\spellbook.guiscript")
// that composes a spell item from runestones (category 33) of the player's
// bags: two level slots ("icon_0", "icon_1" of "level_box"; runestones of
// index 27 ... 36) choose the spell's index in the spells category (the sum
// of the rune types + 1), six effect slots ("icon_0" of "effect0_box" ...
// "effect5_box"; runestones with a rune type) give its effects; an icon
// from the strip of 90 (366 + page x 10 + pick), an area (caster, target
// creature, area) and a name (typed or random). The slots name bag places,
// not items; the in-game scene rewrites them when items move. Each effect
// shows its description with the value range at the spell's level, fading
// in and out over a second; "faith" the faith required (red while the
// player has less). "createspell" consumes one of each slotted stack (only
// places still holding a runestone with item data), stores the spell in the
// highest bag with room and plays a casting effect; it is refused before
// anything is consumed when the spells category lacks the index or no place
// is free. Main thread only.
#pragma once

#include "game_scene_gamewindow.h"
#include "game_item_records.h"

#include "core_graphics_formattedtext.h"
#include "core_templates_resourcemanager.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_database_itemtemplate.h"

class CAudio_Sound;
class CG_CheckBox;
class CG_Edit;
class CG_Progress;
class CGraphics_Font;
class CGraphics_Texture;
class CScene_Toolbar;

class CScene_Spellbook : public CScene_GameWindow, public CItemRecordUser
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    typedef TResourceManager<CGraphics_Font>::THandleR FontRef;
    enum : unsigned long
    {
        NumSlots = 8,
        NumEffects = 6,
        NumRuneTypes = 27,
        NumPages = 9,
        NumIcons = 10,
        FirstIcon = 366,
        NumRandomNames = 89,
        RuneCategory = 33,
        SpellCategory = 30,
        Sound_Craft = 0,
        Sound_IconSelect = 1,
        Sound_RuneIn = 2,
        Sound_RuneOut = 3,
        NumSounds = 4,
    };

    CScene_Spellbook();
    ~CScene_Spellbook() override;

    // Texture, font, sounds and texts. Res_Ok.
    Result Create() override;
    Result Destroy() override;
    // Binds the tree and prepares its controls; hidden. Res_Ok.
    Result InitGui(CG_Window* lpNewWindow) override;
    // The six fades by the step, visible or not. Res_Error without player.
    Result MoveTime(float fStep, DWORD dwTicks) override;
    // Fades to 0, Refresh, timed show. Res_Ok.
    Result Activate(DWORD dwParam, void* lpData) override;
    Result Deactivate(DWORD dwParam, void* lpData) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // Level, faith and the create buttons. Res_Error without the player.
    Result Refresh();
    // Res_Ok when a spell item was stored.
    Result CreateSpell();
    // 1 while the mouse lies on one of the eight slot controls.
    int IsMouseOverSlots() const;
    // Takes the dragged bag item into the slot under the mouse: Res_Ok when
    // it ran to the end or the place is already slotted, Res_Error refused.
    Result UpdateMouseOverItem();
    Result RenderSlots();
    Result RenderIcons(CG_Window* lpBox);
    Result LayoutDescription(CGraphics_FormattedText& kText, CG_Window* lpControl, const wchar_t* lpString);
    // Writes the r-th random name (r = rand() % 89) into "edit".
    void WriteRandomName();

    // ---- Rules ------------------------------------------------------------------------------
    // The spell level L (the largest guaranteed level of the effect runes,
    // at least 1) and the area A (0, 1 with "check_creature", 2 with
    // "check_area").
    unsigned long GetSpellLevel();
    unsigned long GetArea() const;
    // The required faith of the effect runes at level L and area A.
    int GetRequiredFaith(unsigned long L, unsigned long A);
    // The description format of an area and rune type ("%s %s" or the
    // per-second "%s %s/%s)").
    static int IsPerSecondFormat(unsigned long dwArea, unsigned long dwRune);
    static const wchar_t* GetRandomNameKey(unsigned long r); // null past 88
    // The item of slot n when it has item data (its template in lppItem).
    CDataBase_ItemInstance* GetSlotItem(unsigned long n, CDataBase_ItemCategory::CItem** lppItem = nullptr);

    SDataBase_Shortcut aSlots[NumSlots];
    unsigned long dwIconPage;
    unsigned long dwSelectedIcon;
    unsigned long dwSpellLevel;
    CGraphics_FormattedText aDescriptions[NumEffects];
    float afFade[NumEffects];
    CAudio_Sound* lpSounds[NumSounds]; // owned duplicates; null when not loaded
    unsigned long dwSoundPlays[NumSounds];
    TextureRef hItemsTexture;
    FontRef hFont;
    CG_Window* lpTitle;
    CG_Window* lpClose;
    CG_Window* lpBox;
    CG_Window* lpCreate;
    CG_Window* lpCreateOff;
    CG_Window* lpEffectBoxes[NumEffects];
    CG_Window* lpDescriptionControls[NumEffects];
    CG_Window* lpLevelBox;
    CG_Window* lpSlotControls[NumSlots];
    CG_Window* lpAreaBox;
    CG_Progress* lpProgress;
    CG_Edit* lpEdit;
    CG_CheckBox* lpChecks[3]; // caster, creature, area
    CG_Window* lpIconsBox;
    CG_Window* lpFaith;
    CG_Window* lpIconUp;
    CG_Window* lpIconDown;
    CG_Window* lpLevel;
    CG_Window* lpLevelUp;
    CG_Window* lpLevelDown;
    CG_Window* lpRandomName;
    const wchar_t* lpSecondText;
    const wchar_t* aRuneTexts[NumRuneTypes][2];

    void SetToolbar(CScene_Toolbar* lpBar) { lpToolbar = lpBar; }
    CScene_Toolbar* GetToolbar() const { return lpToolbar; }

private:
    CScene_Toolbar* lpToolbar = nullptr; // not owned
    int iFaithLook = -1;                 // the faith caption's look: 0 plain, 1 red
    // What each description was last laid out from: RenderSlots lays one out
    // again only when any of it changed (the text follows from these alone).
    struct SDescribed
    {
        unsigned long t, A, L;
        const wchar_t* lpRune;
        const wchar_t* lpSecond;
        const CGraphics_Font* lpFont;
        const CG_Window* lpControl;
        float fWidth;
        bool operator==(const SDescribed& o) const
        {
            return t == o.t && A == o.A && L == o.L && lpRune == o.lpRune && lpSecond == o.lpSecond &&
                   lpFont == o.lpFont && lpControl == o.lpControl && fWidth == o.fWidth;
        }
    };
    SDescribed aDescribed[NumEffects] = {};
    // Description k of rune type t at area A and level L, laid out when its
    // source changed.
    void Describe(unsigned long k, unsigned long A, unsigned long L, unsigned long t);
    CG_Window* lpFaithLooked = nullptr;  // the control it was set on

    void Play(unsigned long dwSound);
    unsigned long SlotOf(const CG_Window* lpControl) const;
    void PickIcon();
    void PressArea(unsigned long a);
};
