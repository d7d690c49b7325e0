// CScene_Gods: the shrine of gods 0 ... 2 (tree "gods.guiscript"). Opening
// it (Activate with the god number) tops the player's faith up to a fifth,
// recharges worn charged items and lifts known curses, each with a console
// line. Up to four sacrifice slots (as many as the god's sacrifice level +
// 1) take crafting materials (categories 24 ... 29) dropped from the bag;
// "sacrifice" turns them into a timed blessing with one statistic bonus per
// item, takes one of each stack, counts toward the god's achievement and
// sacrifice level and raises the god's ability at each new level.
//
// Slots hold bag references ({index, kind 0}; -1, -1 empty). The in-game
// scene hands the held-item record (the drag record) and the console, keeps
// the slots' references valid when bag items move, and calls
// UpdateMouseOverItem on a drop while IsMouseOverSlots is 1. Without a
// player every operation but Activate's show does nothing. Main thread only.
#pragma once

#include "game_scene_gamewindow.h"
#include "game_item_records.h"

#include "core_templates_resourcemanager.h"

#include "ulmex_kyr_database_creaturedata.h"

#include <vector>

class CAudio_Sound;
class CDataBase_ItemInstance;
class CGraphics_Texture;
class CScene_Console;

class CScene_Gods : public CScene_GameWindow, public CItemRecordUser
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    enum : unsigned long
    {
        NumSlots = 4,
        NumGods = 3,
        NoStatistic = 0xFFFFFFFF,
        IconDrawSize = 50,
        MaxAbility = 30,
    };
    // One slot's controls, searched inside its slot window.
    struct SSlotControls
    {
        CG_Window* lpSlot;
        CG_Window* lpImage;
        CG_Window* lpTitle;
        CG_Window* lpText;
        CG_Progress* lpProgress;
    };
    // A material's bonus (GetSacrificeBonus).
    struct SBonus
    {
        unsigned long dwStatistic; // 2 ... 17, NoStatistic
        unsigned long dwAmount;
        unsigned long dwMaximum;
    };
    // What a god's sacrifice gives (the table by god; an unknown god uses
    // god 0's resources without achievement or ability).
    struct SGod
    {
        const wchar_t* lpTitle;
        const wchar_t* lpBlessing;
        int iIcon;
        unsigned long dwAchievement; // 0xFFFFFFFF none
        const wchar_t* lpCasting;    // under entities\ and animations\kyr\spells\ ... \casting
        const wchar_t* lpSound;
        int iAbility; // 0 strength, 1 dexterity, 2 vitality; -1 none
    };

    CScene_Gods();
    ~CScene_Gods() override;

    SDataBase_Shortcut kSlots[NumSlots];

    // ---- Controls -----------------------------------------------------------------
    CG_Window* lpClose;
    SSlotControls kSlotControls[NumSlots];
    CG_Window* lpTextBox;
    CG_Window* lpSacrifice;
    CG_Progress* lpLevelProgress;
    CG_Window* lpLevelText;
    CG_Window* lpTopTitle;

    unsigned long dwGod;
    TextureRef hItemsTexture;
    // The drag record is the held-item record of CItemRecordUser.
    const wchar_t* lpTitleTexts[NumGods + 1]; // "title", then the gods'
    CAudio_Sound* lpCastingSounds[NumGods];   // owned duplicates; null when not loaded

    Result Create() override;
    Result Destroy() override;
    // Stores the god, empties the slots, faith, recharge, curses, Refresh,
    // then the show animation (also without a player). 1.
    Result Activate(DWORD dwParam, void* lpData) override;
    // Empties the slots, then the hide animation. 1.
    Result Deactivate(DWORD dwParam, void* lpData) override;
    // Controls and their starting values; hides. 1.
    Result InitGui(CG_Window* lpNewWindow) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // 1 while the mouse lies on a shown slot's image (x <= mx < x + w, same
    // for y).
    int IsMouseOverSlots() const;
    // Takes the held bag item into every shown slot under the mouse when it
    // is a readable material not in a slot yet. Res_Ok when taken.
    Result UpdateMouseOverItem();
    Result Sacrifice();
    Result Refresh();
    Result RenderSlotItems();
    // dwKind 0 curse removed, 1 blessed.
    Result WriteItemMessage(CDataBase_ItemInstance& kItem, unsigned long dwKind);
    void SetConsole(CScene_Console* lpNewConsole) { lpConsole = lpNewConsole; }
    CScene_Console* GetConsoleWindow() const { return lpConsole; }

    // ---- Rules ------------------------------------------------------------------------
    // Material value v (the variation), kind k = category - 24 (0 ... 5);
    // NoStatistic, 0 of 1 for any other kind.
    static SBonus GetSacrificeBonus(unsigned long dwValue, unsigned long dwKind);
    static const SGod& GetGod(unsigned long dwGod);
    // The blessing's time in seconds for the level progress P.
    static float GetBlessingTime(unsigned long dwProgress);
    // The language key of a statistic 2 ... 17, or null.
    static const wchar_t* GetStatisticKey(unsigned long dwStatistic);
    // The slot's item when the slot is filled with a bag place whose item
    // data can be read (category and variation), else null.
    CDataBase_ItemInstance* GetSlotItem(unsigned long dwSlot, unsigned long* lpCategory = nullptr,
                                        unsigned short* lpIcon = nullptr) const;
    void EmptySlots();

private:
    CDataBase_CreatureData* Player() const { return GetPlayerData(); }
    void SetSlotBar(CG_Progress* lpBar, unsigned long dwValue, unsigned long dwMaximum);
    void AddCasting(const wchar_t* lpName);
    void ComposeItemName(CDataBase_ItemInstance& kItem, wchar_t* lpOut, unsigned long dwCapacity) const;

    CScene_Console* lpConsole = nullptr; // not owned
};
