// CScene_PickUp: the loot container the world opened (tree
// "pick_up.guiscript"), the world's current item holder as a grid of 5 x 5
// slots; slot i is the item place {i, 3}. Three reference points, all with
// 50-pixel cells (c = i mod 5, r = i div 5):
//   icons, glow, stack counts: (X + 32 + 50 c, Y + 67 + 50 r) of the client
//     rectangle the window's render message carries;
//   frames: (x + 1 + 50 c, y + 1 + 50 r) of "items_background";
//   the mouse: c = (mx - x - 2) div 50, r = (my - y - 1) div 50, each
//     truncated and clamped to 0 ... 4.
// The tree puts "items_background" at (31, 66) of the window, where the
// three meet.
//
// Activate (kind) stores the container kind, shows the window at once and
// plays the kind's opening sound; Deactivate, only while visible, hides it
// and plays the closing sound. Kinds: 0 wooden box, 1 basket, 2 barrel (one
// set each for both ways), 3 chest (an opening and a closing set), 4
// creature loot (one sound); any other kind plays nothing. A set's member is
// rand() % its size, in letter order. A sound that did not load is not
// played.
//
// Reports to the parent (the in-game scene moves every item):
//   1 {slot, 3}  a left press or a click on the grid;
//   2 (no data)  "take_all" clicked (also for an empty container);
//   3 (no data)  a left release on the grid;
//   4 (no data)  "x" clicked, after the window closed itself.
// Without the player or a current item holder nothing is drawn; without a
// bound window or its background the grid reports nothing. Main thread only.
#pragma once

#include "game_item_records.h"
#include "game_scene_gamewindow.h"

#include "core_templates_resourcemanager.h"

template <class T> class TRectangle;
class CAudio_Sound;
class CDataBase_ItemHolder;
class CGraphics_Font;
class CGraphics_Texture;
struct SG_CommandNotify;

class CScene_PickUp : public CScene_GameWindow, public CItemRecordUser
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    typedef TResourceManager<CGraphics_Font>::THandleR FontRef;
    enum : unsigned long
    {
        NumSlots = 25,
        Columns = 5,
        Cell = 50,
        NumSounds = 39,
        NumKinds = 5,
        Kind_Loot = 3,
        DragDelay = 100,
        NoSound = 0xFFFFFFFF,
    };
    // A kind's sounds: the first index into the stored list and the count,
    // for opening and for closing.
    struct SSoundSets
    {
        unsigned long dwOpenFirst, dwOpenCount, dwCloseFirst, dwCloseCount;
    };

    CScene_PickUp();
    ~CScene_PickUp() override;

    // ---- Fields (after the frame's) ---------------------------------------------
    TextureRef hGuiTexture;
    TextureRef hItemsTexture;
    FontRef hCountFont; // minion_12
    CG_Window* lpClose;
    CG_Window* lpTakeAll;
    // The drag record and the mouse-over record are CItemRecordUser's.
    CG_Window* lpBackground;           // "items_background"
    CAudio_Sound* lpSounds[NumSounds]; // the sound tree's; null when not loaded
    unsigned long dwKind;              // of the current opening
    unsigned long dwPressTime;         // Sys_GetTimerMilliseconds of the last left press on the grid

    // ---- Scene slots ------------------------------------------------------------
    Result Create() override;
    Result Destroy() override;
    Result Activate(DWORD dwParam, void* lpData) override;
    Result Deactivate(DWORD dwParam, void* lpData) override;
    Result InitGui(CG_Window* lpNewWindow) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // ---- Called by the in-game scene -------------------------------------------
    // 1 with (column + 5 row, 3) while the GUI's mouse-over window is the
    // background (also over an empty slot), else 0 (outputs untouched).
    unsigned long GetItemUnderMouse(unsigned long* lpIndex, unsigned long* lpKind);
    // A dragged container item at the mouse, whether a button is down or not.
    Result RenderItems();
    // The five drawing steps in the client rectangle. Res_Ok.
    Result RenderContents(const TRectangle<float>& kClient);

    // ---- Rules ------------------------------------------------------------------
    // The stored path of sound i (0 ... 38), or null.
    static const wchar_t* GetSoundPath(unsigned long dwSound);
    static SSoundSets GetSoundSets(unsigned long dwKind); // counts 0 for kinds above 4
    // The member of a set for a rand() value: dwFirst + value % count, or
    // NoSound for an empty set.
    static unsigned long PickSound(unsigned long dwFirst, unsigned long dwCount, int iRandom);
    // The slot under the mouse offset (dx, dy) from the background.
    static unsigned long SlotAt(float dx, float dy);
    // The sound the last Activate or Deactivate played, NoSound for none.
    unsigned long GetLastSound() const { return dwLastSound; }

private:
    void Report(unsigned long dwType, unsigned long dwSlot);
    void Play(unsigned long dwFirst, unsigned long dwCount);
    unsigned long MouseSlot() const;
    CDataBase_ItemHolder* Holder() const;
    GuiResult OnBackground(const SG_CommandNotify& n);

    unsigned long dwLastSound = NoSound;
};
