// CScene_Toolbar: the bar of ten slot windows "w0" ... "w9" (tree
// "toolbar.guiscript") showing one of five sets of the player's 50
// shortcuts (shortcut = set x 10 + position; {index, kind}: kind 0 a bag
// place 0 ... 1049, 1 an active place 0 ... 19, 2 a store place, 5 a skill
// whose cooldown only is drawn). A shortcut whose index is out of its
// kind's range counts as empty: it draws nothing, cannot be used and the
// next Refresh empties it; so does one whose item is gone. A click on a
// bag shortcut sends (1, 0, {index, 0}) to the parent, a right click
// empties the slot (also while dragging), a click while an item is dragged
// drops it there (a loot item, kind 3, is refused and the drag goes on).
// Drawn after the slot windows: icons (dimmed while stunned, cursed with
// type 5, short of faith for a spell, or with an area-1 spell and no target
// within 20 units), the item glow, slot numbers, stack counts from 2, the
// cooldown overlays, and the two masks at the ends, which turn "active"
// within 80 units of a legendary item's hiding place the player lacks and
// add a pulsing lens within 50. The set on show is never saved. It gets the
// spell book and both item records. Main thread only.
#pragma once

#include "game_scene_gamewindow.h"
#include "game_item_records.h"

#include "core_ggui_button.h"
#include "core_ggui_renderer_layout.h"
#include "core_templates_resourcemanager.h"

#include <cmath>
#include <memory>

class CG_Progress;
class CGraphics_Font;
class CGraphics_Texture;
class CDataBase_CreatureData;
class CDataBase_ItemInstance;
class CKyr_DynamicEntity;
class CScene_Spellbook;
struct SDataBase_Shortcut;

class CScene_Toolbar : public CScene_GameWindow, public CItemRecordUser
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    typedef TResourceManager<CGraphics_Font>::THandleR FontRef;
    enum : unsigned long
    {
        NumSets = 5,
        NumSlots = 10,
        NumShortcuts = NumSets * NumSlots,
        NumHidingPlaces = 23,
        Kind_Bag = 0,
        Kind_Active = 1,
        Kind_Store = 2,
        Kind_Loot = 3,
        Kind_Skill = 5,
        Report_Use = 1,
    };

    CScene_Toolbar();
    ~CScene_Toolbar();

    // Textures, fonts and the four mask layouts. Res_Ok.
    Result Create() override;
    Result Destroy() override;
    // Binds the tree, finds the controls, writes "1"; hidden, without
    // CGWS_CanChangeZ. Res_Ok.
    Result InitGui(CG_Window* lpNewWindow) override;
    // Refresh while visible. Res_Ok.
    Result MoveTime(float fStep, DWORD dwTicks) override;
    // Refresh, then shown. Res_Ok.
    Result Activate(DWORD dwParam, void* lpData) override;
    Result Deactivate(DWORD dwParam, void* lpData) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // ---- Sets and shortcuts ----------------------------------------------------------
    // Each writes the set + 1 into "set". SelectSet refuses a set above 4.
    virtual Result NextSet();
    virtual Result PreviousSet();
    virtual Result SelectSet(unsigned long dwSet);
    unsigned long GetCurrentSet() const { return dwSet; }
    // The slot position 0 ... 9 whose window holds the mouse, else NoSlot.
    unsigned long GetSlotUnderMouse() const;
    // Uses the shortcut at position 0 ... 9 of the set on show: a bag item
    // is sent to the parent. Res_Error past 9 or without the player.
    Result UseSlot(unsigned long dwPosition);
    // Assigns {dwIndex, dwKind} to shortcut 0 ... 49 after emptying every
    // shortcut holding the same pair. Res_Error (nothing changed) past 49,
    // without the player, and for kind 3.
    Result GetSlotItem(unsigned long dwShortcut, unsigned long dwIndex, unsigned long dwKind);
    // Empties the shortcuts whose item is gone or whose index is out of
    // range. 0 without the player or its modified data.
    Result Refresh();
    // 1 when both exist and their squared distance is at most 400.
    static int IsDynamicEntityInReach(CKyr_DynamicEntity* a, CKyr_DynamicEntity* b);

    // ---- Rules ------------------------------------------------------------------------------
    // The item a shortcut names in the creature data (kinds 0 and 1 with an
    // index in range), else null.
    static CDataBase_ItemInstance* GetShortcutItem(CDataBase_CreatureData& d, const SDataBase_Shortcut& s);
    // The smallest distance (at most 1000) from (x, z) to the hiding places
    // of the legendary items 1 ... 23 for which bOwned (item) is 0.
    template <class F> static float LegendaryDistance(float x, float z, F&& bOwned);
    static void GetHidingPlace(unsigned long dwItem, float& x, float& z); // items 1 ... 23
    // The action cooldown of a spell by its area: 10 target, 11 area, else 9.
    static unsigned long GetSpellCooldown(unsigned long dwArea);

    // What the last drawing chose, for the tests.
    struct SLastDraw
    {
        unsigned long dwDimmed = 0;  // bit p: slot p's icon dimmed
        unsigned long dwIcons = 0;   // bit p: slot p drew an icon
        unsigned long dwFrames[NumSlots] = {};
        int bActiveMasks = 0;
        int bLens = 0;
        float fDistance = 0.0f;
    };
    const SLastDraw& GetLastDraw() const { return kLast; }
    // What the window draws after its slot windows: icons, glow, numbers,
    // stack counts and masks; then the cooldown overlays.
    void RenderSlots();
    void RenderCooldowns();

    void SetSpellbook(CScene_Spellbook* lpBook) { lpSpellbook = lpBook; }
    CScene_Spellbook* GetSpellbook() const { return lpSpellbook; }

    TextureRef hItems, hCooldown, hLens;
    FontRef hNumberFont, hStackFont;
    CG_RendererLayoutHandle hMasks[4]; // left, right, left active, right active
    CG_Window* lpUp;
    CG_Window* lpDown;
    CG_Button* lpSetButton;
    CG_Progress* lpExp;
    CG_Window* lpSlots[NumSlots];

private:
    unsigned long dwSet;
    CG_Button oMask;
    SLastDraw kLast;
    CScene_Spellbook* lpSpellbook = nullptr; // not owned
    // The record Refresh has the level fill with the player's modified
    // values, kept from one refresh to the next: a record holds the 1,050
    // bag places, and a fresh one each tick emptied them all. The level
    // writes only values copied from the player's record and what follows
    // from them (the maxima its clamp reads), never the places.
    std::unique_ptr<CDataBase_CreatureData> lpModified;

    void WriteSet();
    void SendUse(unsigned long dwShortcut);
    void UseOrDrop(unsigned long dwPosition);
    void MouseOver(unsigned long dwPosition);
    unsigned long SlotOf(const CG_Window* lpControl) const;
    int IsDimmed(CDataBase_CreatureData& d, CDataBase_ItemInstance& kItem, CKyr_DynamicEntity* e, int bBlocked);
    void RenderMasks(CKyr_DynamicEntity* e);
};

template <class F> float CScene_Toolbar::LegendaryDistance(float x, float z, F&& bOwned)
{
    float d2 = 1000000.0f;
    for (unsigned long i = 1; i <= NumHidingPlaces; ++i)
    {
        if (bOwned(i))
            continue;
        float hx = 0.0f, hz = 0.0f;
        GetHidingPlace(i, hx, hz);
        const float s = (hx - x) * (hx - x) + (hz - z) * (hz - z);
        d2 = s < d2 ? s : d2;
    }
    return std::sqrt(d2);
}
