// The in-game tick on the sample level: the autosave's intervals, blockers
// and player checks with its console line; game over; the camera keys'
// speeds, the distance's limits and lock; the ambient choice; panels left
// behind; the defeated screen once per death; the HUD around a cutscene;
// the streaming throttle's hysteresis; the profiler zones of one tick.
#include "game_test_ingame.h"

#include "game_scene_conversation.h"
#include "game_scene_defeated.h"
#include "game_scene_inventory.h"
#include "game_scene_pickup.h"
#include "game_scene_store.h"

#include "ulmex_system.h"

#include "ulmex_kyr_database_playerdata.h"

#include "core_file_ioobject.h"
#include "core_ggui_window.h"
#include "core_system_profiler.h"
#include "core_system_streamer.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ingametest::CInGame;
using ingametest::RunInGame;
using ingametest::RunInGameAlone;

namespace
{
// The autosaves in save\kyr, removed by the call.
int TakeAutosaves()
{
    int n = 0;
    WIN32_FIND_DATAW k;
    HANDLE h = FindFirstFileW(L"save\\kyr\\savegame-*", &k);
    // Nothing matched, so there is no search handle to close.
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    do
    {
        const std::wstring kName = std::wstring(L"save\\kyr\\") + k.cFileName;
        // ".savegame" has 9 characters, and the size test keeps the substr offset from wrapping
        // below zero. Files with another ending are not counted, yet they are deleted too, so
        // nothing is left over for the next call.
        n += kName.size() > 9 && kName.substr(kName.size() - 9) == L".savegame";
        DeleteFileW(kName.c_str());
    } while (FindNextFileW(h, &k));
    FindClose(h);
    return n;
}

bool IsShown(CScene_Game& g, unsigned long w)
{
    // A scene that has no window bound counts as not shown.
    return g.GetWindowScene(w)->GetWindow() && g.GetWindowScene(w)->GetWindow()->IsVisible();
}

// Shown and not fading out (a window that fades out on closing, as the
// inventory and the map do, stays visible until the GUI's transition ends).
bool IsOpen(CScene_Game& g, unsigned long w)
{
    return IsShown(g, w) && g.GetWindowScene(w)->GetWindow()->GetWindowState() != CG_Window::State_Hiding;
}
} // namespace

// Each step sets the autosave timer by hand, runs one tick and counts the files through
// TakeAutosaves, which also empties the folder for the next step.
TEST(InGameFrame, TheAutosaveKeepsItsIntervalsBlockersAndPlayerChecks)
{
    RunInGame([](CInGame& k) {
        CreateDirectoryW(L"save", nullptr);
        CreateDirectoryW(L"save\\kyr", nullptr);
        TakeAutosaves();
        // The configuration is global, so the interval is put back at the end of the case.
        const unsigned long dwOld = GlobalConfig->dwAutosaveInterval;
        struct SCase
        {
            unsigned long dwInterval;
            float fTimeout;
            int bSaves;
        };
        // The pairs stand one second either side of each limit: 600 s for interval 1, 1200 s for
        // 2, 1800 s for 3. Interval 0 does not save even at 5000 s, and 7, outside the table,
        // behaves like 1.
        const SCase kCases[] = {{0, 5000.0f, 0}, {1, 599.0f, 0},   {1, 601.0f, 1},  {2, 1199.0f, 0}, {2, 1201.0f, 1},
                                {3, 1799.0f, 0}, {3, 1801.0f, 1}, {7, 599.0f, 0}, {7, 601.0f, 1}};
        for (const SCase& c : kCases)
        {
            GlobalConfig->dwAutosaveInterval = c.dwInterval;
            k.World()->SetAutoSaveTimeout(c.fTimeout);
            k.g->GetConsole()->ClearLines();
            k.Tick();
            EXPECT_EQ(TakeAutosaves(), c.bSaves) << c.dwInterval << " " << c.fTimeout;
            if (c.bSaves)
            {
                // A save restarts the timer. It is compared with 1 second, not with 0, so that
                // time added within the tick does no harm.
                EXPECT_LT(k.World()->GetAutoSaveTimeout(), 1.0f);
                ASSERT_EQ(k.ConsoleLines().size(), 1u);
                EXPECT_EQ(k.ConsoleLines()[0], L"<color:#FFFFFF00>Game saved.<reset> ");
            }
        }
        // Each blocker holds the save back; the save follows once it closes.
        GlobalConfig->dwAutosaveInterval = 1;
        for (unsigned long w : {CScene_Game::Win_Options, CScene_Game::Win_Conversation, CScene_Game::Win_Confirm,
                                CScene_Game::Win_ConfirmEx, CScene_Game::Win_LoadGame, CScene_Game::Win_SaveGame,
                                CScene_Game::Win_Defeated})
        {
            // 700 s is past the 600 s limit of interval 1. The timer is not set again after the
            // blocked tick, so the save that follows Hide shows that a blocked save stays due.
            k.World()->SetAutoSaveTimeout(700.0f);
            k.g->GetWindowScene(w)->GetWindow()->Show();
            k.Tick();
            EXPECT_EQ(TakeAutosaves(), 0) << w;
            k.g->GetWindowScene(w)->GetWindow()->Hide();
            k.Tick();
            EXPECT_EQ(TakeAutosaves(), 1) << w;
        }
        // A dead player, or none, never autosaves.
        k.World()->SetAutoSaveTimeout(700.0f);
        k.Data()->SetHealth(0);
        k.Tick();
        EXPECT_EQ(TakeAutosaves(), 0);
        k.Data()->SetHealth(50);
        // Health is back at 50, so only the missing flag can hold this save back.
        k.lpPlayer->dwFlags &= ~CKyr_Entity::Flag_LocalPlayer;
        k.Tick();
        EXPECT_EQ(TakeAutosaves(), 0);
        k.lpPlayer->dwFlags |= CKyr_Entity::Flag_LocalPlayer;
        // A save that fails writes no console line.
        k.g->GetConsole()->ClearLines();
        // The timer is still past its limit from the held-back ticks above, so this tick does try
        // to save. The switch goes off right after it, or the named save below would fail as well.
        CFile_Saver::SetWriteFailureForTests(1);
        k.Tick();
        CFile_Saver::SetWriteFailureForTests(0);
        EXPECT_EQ(TakeAutosaves(), 0);
        EXPECT_TRUE(k.ConsoleLines().empty());
        // The name carries the local time: day, month, year, then the hour.
        SYSTEMTIME kAt = {};
        kAt.wYear = 2015, kAt.wMonth = 11, kAt.wDay = 24, kAt.wHour = 18, kAt.wMinute = 30, kAt.wSecond = 5;
        CScene_Game::SetLocalTimeForTests(&kAt);
        k.World()->SetAutoSaveTimeout(700.0f);
        k.Tick();
        CScene_Game::SetLocalTimeForTests(nullptr);
        // This must come before TakeAutosaves, which deletes the file. 24 November 2015, 18:30:05
        // becomes 24112015_183005.
        EXPECT_NE(GetFileAttributesW(L"save\\kyr\\savegame-24112015_183005.savegame"), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(TakeAutosaves(), 1);
        GlobalConfig->dwAutosaveInterval = dwOld;
    });
}

TEST(InGameFrame, GameOverHidesEveryWindowAndLeavesForTheCredits)
{
    RunInGame([](CInGame& k) {
        // Opened first, so that finding it hidden after the tick means something.
        k.g->GetWindowScene(CScene_Game::Win_Toolbar)->Activate(0, nullptr);
        k.World()->SetGameOver(1);
        k.Tick();
        EXPECT_FALSE(IsShown(*k.g, CScene_Game::Win_Toolbar));
        EXPECT_EQ(k.lpSystem->GetActiveScene(), k.lpSystem->GetScene(CSystem::Scene_Credits));
        // The way to the credits leads through the main menu, which deletes
        // the client: the world is gone with it (nothing of it is touched
        // after the tick).
        EXPECT_EQ(k.d->lpClient, nullptr);
        // The harness's own client pointer would dangle now that the client is gone.
        k.c = nullptr;
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}

// The key slots used here are 0 for zoom in, 1 for zoom out, 2 for rotate left and 5 for one roll
// direction. Each is released before a check that needs the camera free of it.
TEST(InGameFrame, TheCameraKeysDriveSpeedsWithinTheirLimits)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        g.bCameraKeys[0] = 1; // zoom in
        for (int i = 1; i <= 10; ++i)
        {
            k.Tick();
            // The speed reaches its cap of -0.125 on the fifth tick, not sooner, and holds it
            // while the key stays down.
            if (i < 5)
                EXPECT_GT(g.fCameraZoomSpeed, -0.125f) << i;
            else
                EXPECT_NEAR(g.fCameraZoomSpeed, -0.125f, 1e-6) << i;
        }
        g.bCameraKeys[0] = 0;
        // After release the speed needs exactly 50 ticks to die away: it is still measurable after
        // 49 and zero after one more. Building it up took five.
        k.Ticks(49);
        EXPECT_LT(g.fCameraZoomSpeed, -1e-4f);
        k.Tick();
        EXPECT_NEAR(g.fCameraZoomSpeed, 0.0f, 1e-6);
        // The distance stays within 14.5 ... 23.5 and keeps still while
        // input is locked.
        g.bCameraKeys[1] = 1; // zoom out
        // Starting half a unit below the upper limit, twenty ticks of zooming out must end on 23.5
        // and not beyond it.
        k.c->fCameraDistance = 23.0f;
        k.Ticks(20);
        EXPECT_FLOAT_EQ(k.c->fCameraDistance, 23.5f);
        g.bCameraKeys[1] = 0;
        g.bCameraKeys[0] = 1;
        k.c->SetInputLocked(1);
        k.Ticks(20);
        EXPECT_FLOAT_EQ(k.c->fCameraDistance, 23.5f);
        k.c->SetInputLocked(0);
        // The key has been held since before the lock, so the zoom starts without a new press. 200
        // ticks leave time to cross the 9 units down to 14.5 and to stop there.
        k.Ticks(200);
        EXPECT_FLOAT_EQ(k.c->fCameraDistance, 14.5f);
        g.bCameraKeys[0] = 0;
        // Yaw and roll keys: at most 0.005 either way; a held rotate-left
        // turns the camera about the vertical.
        g.bCameraKeys[2] = 1;
        const CMath_Vector3 f0 = k.World()->GetCamera()->GetFront();
        k.Ticks(5);
        EXPECT_FLOAT_EQ(g.fCameraYawSpeed, 0.005f);
        const CMath_Vector3 f1 = k.World()->GetCamera()->GetFront();
        // A turn about the vertical moves the x and z of the front vector but leaves its y alone,
        // which the next check confirms.
        EXPECT_GT(std::fabs(f1.x - f0.x) + std::fabs(f1.z - f0.z), 1e-5f);
        EXPECT_NEAR(f1.y, f0.y, 1e-4);
        g.bCameraKeys[2] = 0;
        g.bCameraKeys[5] = 1;
        k.Ticks(10);
        EXPECT_FLOAT_EQ(g.fCameraRollSpeed, -0.005f);
        g.bCameraKeys[5] = 0;
    });
}

TEST(InGameFrame, TheAmbientSetFollowsTheCameraAndTheHour)
{
    struct SCase
    {
        float x, h;
        unsigned long dwSet;
    };
    // The limits themselves still belong to set 0: x = 1536 at noon gives 0 and 1536.01 gives 2,
    // while the hours 5.0 and 20.0 give 0 and 4.99 and 20.01 give 1.
    const SCase kCases[] = {{1536.0f, 12.0f, 0}, {1536.01f, 12.0f, 2}, {0.0f, 4.99f, 1},
                            {0.0f, 5.0f, 0},     {0.0f, 20.0f, 0},     {0.0f, 20.01f, 1}};
    for (const SCase& c : kCases)
        EXPECT_EQ(CScene_Game::ChooseAmbientSet(c.x, c.h), c.dwSet) << c.x << " " << c.h;
    // Two steps of 600 s, the same limit that the 1199 and 1201 cases of the autosave test
    // enclose.
    EXPECT_EQ(CScene_Game::GetAutosaveThreshold(2), 1200.0f);
    RunInGame([](CInGame& k) {
        k.World()->SetCurrentHour(23.0f);
        // The timers show which set was advanced: at 23 h only set 1 may change during the tick,
        // and the other two must keep their exact values.
        const float t[3] = {k.g->GetAmbient(0)->GetNextSoundTimer(), k.g->GetAmbient(1)->GetNextSoundTimer(),
                            k.g->GetAmbient(2)->GetNextSoundTimer()};
        k.Tick();
        EXPECT_EQ(k.g->GetAmbient(0)->GetNextSoundTimer(), t[0]);
        EXPECT_NE(k.g->GetAmbient(1)->GetNextSoundTimer(), t[1]);
        EXPECT_EQ(k.g->GetAmbient(2)->GetNextSoundTimer(), t[2]);
    });
}

// On a boot of its own: after other suites' cases on one boot its tick
// closed no panel (what it reads of the scene was not found).
TEST(InGameFrame, PanelsCloseBeyondOneUnitAndTheLootHoldIsDropped)
{
    RunInGameAlone([](CInGame& k) {
        CScene_Game& g = *k.g;
        struct SCase
        {
            float fAway;
            bool bClosed;
        };
        // The limit is exclusive: at exactly 1 unit the panels stay open, and just beyond it they
        // close.
        for (const SCase& c : {SCase{1.0f, false}, SCase{1.0001f, true}})
        {
            const CMath_Vector3 p = k.lpPlayer->GetVS()->kPosition;
            k.World()->SetItemHolderPlayerPosition(p + CMath_Vector3(c.fAway, 0.0f, 0.0f));
            // The shop's position stays at the player, so the store must remain open in both
            // cases. This shows that the two holder positions are checked separately.
            k.World()->SetShopHolderPlayerPosition(p);
            g.GetWindowScene(CScene_Game::Win_PickUp)->Activate(0, nullptr);
            g.GetWindowScene(CScene_Game::Win_Inventory)->Activate(0, nullptr);
            g.GetWindowScene(CScene_Game::Win_Store)->Activate(0, nullptr);
            // Kind 3 is a hold from the loot window. It has to be dropped together with the panel,
            // or kept if the panel stays.
            g.dwHeldItemIndex = 4;
            g.dwHeldItemKind = 3;
            const size_t n = k.LogCount(L"closed: the player stands");
            k.Tick();
            // Only the closed panel says why, with the player's distance.
            EXPECT_EQ(k.LogCount(L"closed: the player stands") - n, c.bClosed ? 1u : 0u) << c.fAway;
            // The distance is printed with two decimals, so 1.0001 reads as 1.00. The line is
            // counted over the whole log without a starting value, which works because the first
            // case expects none.
            const std::wstring kLine =
                L"panel " + std::to_wstring(CScene_Game::Win_PickUp) + L" closed: the player stands 1.00 m";
            EXPECT_EQ(k.LogCount(kLine), c.bClosed ? 1u : 0u) << c.fAway;
            EXPECT_EQ(!IsShown(g, CScene_Game::Win_PickUp), c.bClosed) << c.fAway;
            EXPECT_EQ(!IsOpen(g, CScene_Game::Win_Inventory), c.bClosed) << c.fAway;
            EXPECT_TRUE(IsShown(g, CScene_Game::Win_Store));
            EXPECT_EQ(g.dwHeldItemKind == CScene_Game::NoSlot, c.bClosed) << c.fAway;
        }
        // The loot hold is dropped even when the window is already closed;
        // a held bag item stays.
        k.World()->SetItemHolderPlayerPosition(k.lpPlayer->GetVS()->kPosition + CMath_Vector3(5.0f, 0.0f, 0.0f));
        g.GetWindowScene(CScene_Game::Win_PickUp)->Deactivate(0, nullptr);
        g.dwHeldItemIndex = 2;
        g.dwHeldItemKind = 3;
        k.Tick();
        EXPECT_EQ(g.dwHeldItemIndex, CScene_Game::NoSlot);
        g.dwHeldItemIndex = 2;
        // Kind 0 is the held bag item. The player is still 5 units away, so the distance alone
        // does not clear a hold.
        g.dwHeldItemKind = 0;
        k.Tick();
        EXPECT_EQ(g.dwHeldItemKind, 0u);
        // The mouse-over record is reset every tick.
        g.dwMouseOverItemIndex = 7;
        k.Tick();
        EXPECT_EQ(g.dwMouseOverItemIndex, CScene_Game::NoSlot);
    });
}

// The loop runs two deaths, since a single one could not show that being alive again rearms the
// delay and the once-only rule.
TEST(InGameFrame, TheDefeatedScreenComesTwoSecondsAfterEachDeathOnce)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        CDataBase_PlayerData* lpPlayerData = k.World()->GetPlayerData();
        for (int nDeath = 1; nDeath <= 2; ++nDeath)
        {
            k.Data()->SetHealth(50);
            // A tick with a living player sets the delay back to its full 2 seconds; the countdown
            // starts from there once health is 0.
            k.Tick();
            EXPECT_EQ(g.fDefeatedDelay, 2.0f);
            g.GetWindowScene(CScene_Game::Win_Defeated)->Deactivate(0, nullptr);
            // Taken before the death, so the checks below ask for exactly one more point each
            // time, whatever the record held at the start.
            const unsigned long dwPoints = lpPlayerData->GetAchievementPoints(108);
            g.GetWindowScene(CScene_Game::Win_Toolbar)->Activate(0, nullptr);
            k.Data()->SetHealth(0);
            k.Ticks(120); // 1.92 s
            EXPECT_FALSE(IsShown(g, CScene_Game::Win_Defeated)) << nDeath;
            // 130 ticks of 0.016 s make 2.08 s, just past the delay.
            k.Ticks(10);
            EXPECT_TRUE(IsShown(g, CScene_Game::Win_Defeated)) << nDeath;
            EXPECT_FALSE(IsShown(g, CScene_Game::Win_Toolbar));
            EXPECT_EQ(lpPlayerData->GetAchievementPoints(108), dwPoints + 1) << nDeath;
            // Once per death: closed again, it stays closed.
            g.GetWindowScene(CScene_Game::Win_Defeated)->Deactivate(0, nullptr);
            k.Ticks(10);
            EXPECT_FALSE(IsShown(g, CScene_Game::Win_Defeated));
            EXPECT_EQ(lpPlayerData->GetAchievementPoints(108), dwPoints + 1);
        }
    });
}

// The map and the toolbar are both open at the start but end differently: the toolbar is shown
// again after the cutscene, while the map stays closed.
TEST(InGameFrame, ACutsceneHidesTheHudAndBringsItBack)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        g.GetWindowScene(CScene_Game::Win_Map)->Activate(0, nullptr);
        g.GetWindowScene(CScene_Game::Win_Toolbar)->Activate(0, nullptr);
        // The scene's own record of a held key. It stays set for the whole case, so what changes
        // below is only what the scene passes on to the client.
        g.bMovementFlags[2] = 1;
        k.World()->SetInCutscene(1);
        k.World()->SetConversationInCutscene(1);
        k.Tick();
        EXPECT_EQ(g.bHudHiddenForCutscene, 1);
        // The map fades out when it closes and stays visible for a while, so it is tested with
        // IsOpen, the toolbar with IsShown.
        EXPECT_FALSE(IsOpen(g, CScene_Game::Win_Map));
        EXPECT_FALSE(IsShown(g, CScene_Game::Win_Toolbar));
        ASSERT_TRUE(IsShown(g, CScene_Game::Win_Conversation));
        EXPECT_EQ(k.c->bMovementKeys[2], 0);
        k.World()->SetInCutscene(0);
        k.World()->SetConversationInCutscene(0);
        k.Tick();
        EXPECT_EQ(g.bHudHiddenForCutscene, 0);
        for (unsigned long w : {CScene_Game::Win_Toolbar, CScene_Game::Win_MiniMap, CScene_Game::Win_PortraitBar,
                                CScene_Game::Win_Tooltip, CScene_Game::Win_Console})
            EXPECT_TRUE(IsShown(g, w)) << w;
        EXPECT_FALSE(IsShown(g, CScene_Game::Win_Conversation));
        EXPECT_FALSE(IsOpen(g, CScene_Game::Win_Map));
        // Then the held keys reach the client, or zeros while input is locked.
        k.Tick();
        // The key was never pressed again: the scene hands on its held state once the cutscene is
        // over. Under the input lock the client gets 0 although the key is still held.
        EXPECT_EQ(k.c->bMovementKeys[2], 1);
        k.c->SetInputLocked(1);
        k.Tick();
        EXPECT_EQ(k.c->bMovementKeys[2], 0);
        k.c->SetInputLocked(0);
    });
}

TEST(InGameFrame, TheStreamingThrottleHasItsHysteresis)
{
    RunInGame([](CInGame& k) {
        CSys_Streamer* s = k.lpSystem->GetStreamer();
        // While the streamer is paused it works off no requests, so the queue keeps the exact
        // length each case asks for.
        s->SetPause(1);
        int iTag = 0;
        auto Queue = [&](unsigned long n) {
            // The address of iTag marks this test's requests, so the previous batch can be dropped
            // without touching requests from elsewhere.
            s->CancelRequests(&iTag);
            for (unsigned long i = 0; i < n; ++i)
            {
                wchar_t sz[64];
                _snwprintf(sz, 64, L"nothing\\queued_%lu.bin", i);
                s->StreamBuffer(sz, 3, nullptr, &iTag);
            }
        };
        struct SCase
        {
            unsigned long dwQueued;
            unsigned long dwStateBefore;
            unsigned long dwStateAfter;
        };
        // The throttle switches on when the queue is long (off at 1449, on at 1451) and off again
        // only below 300. In between, the state before decides: 300 queued requests leave a
        // running throttle on, 299 end it.
        const SCase kCases[] = {{1449, 0, 0}, {1451, 0, 1}, {300, 1, 1}, {299, 1, 0}, {2000, 0, 1}};
        for (const SCase& c : kCases)
        {
            Queue(c.dwQueued);
            unsigned long dwState = c.dwStateBefore;
            CFile_IOCallback kCallback;
            const unsigned long n = k.g->_ThrottleStreaming(kCallback, dwState);
            // The result is the queue's length, capped at 1500: 2000 requests give 1500, while
            // 1451 are returned as they are.
            EXPECT_EQ(n, std::min(c.dwQueued, 1500ul)) << c.dwQueued;
            EXPECT_EQ(dwState, c.dwStateAfter) << c.dwQueued;
        }
        // The requests must go before the pause ends, or the streamer would start on files that do
        // not exist, with a tag pointing to a local variable.
        Queue(0);
        s->SetPause(0);
    });
}

TEST(InGameFrame, EveryZoneRunsOncePerTick)
{
    RunInGame([](CInGame& k) {
        CSys_ProfilerSystem* p = Sys_GetProfiler();
        // This closes the measurement of everything that ran before, so the figures published by
        // the second update cover just the one tick between them.
        p->UpdateZones();
        k.Tick();
        p->UpdateZones();
        for (const char* lpZone : {"GameSteamUpdate", "GameAutosaveUpdate", "GameRemoteLoad", "GameSystemMoveTime",
                                   "GameSystemdataMoveTime", "GamePlayerMove", "GameWindows", "GameSubwindows"})
        {
            CSys_ProfilerSystem::SZoneStatistics kStats = {};
            // An unknown zone name must fail here; otherwise the zeroed statistics would look like
            // a zone that did not run.
            ASSERT_EQ(p->GetZoneStatistics(lpZone, &kStats), Res_Ok) << lpZone;
            EXPECT_EQ(kStats.dwCalls, 1u) << lpZone;
        }
    });
}
