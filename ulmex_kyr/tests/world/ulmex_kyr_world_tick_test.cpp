// The world tick on the sample world: the zones in order, the clock, the
// timers, the springs, the logic frame, the ageing lists and the events,
// entity activity, the regions and exploration, music, respawn, fades and
// titles; a soak of many ticks with creatures.
#include "ulmex_kyr_test_sampleworld.h"

#include "core_system_console.h"
#include "core_system_profiler.h"
#include "core_test_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace kyrtest;

namespace
{
const wchar_t* const kWolf = L"gamedata\\kyr\\creatures\\level_a\\monsters\\forest_wolf\\male_a.creature";

class WorldTick : public ::testing::Test
{
protected:
    // The static tick state is reset before the world is created, so the spring counter and the
    // music accumulator do not carry over from an earlier test.
    void SetUp() override
    {
        CKyr_World::ResetProcessWideTickState();
        ASSERT_EQ(kWorld.Create(nullptr), Res_Ok);
    }
    // A failed assertion here leaves this helper only. The calling test goes on and is marked as
    // failed.
    void Tick(int n = 1, float fStep = 0.016f)
    {
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(kWorld->MoveTime(vFocus, fStep, 1), Res_Ok);
    }
    // A creature of the sample wolf at (x, z), with creature data.
    CKyr_DynamicEntity* Wolf(float x, float z, unsigned long long qwID)
    {
        CMath_VectorSpace vs;
        vs.Reset();
        vs.kPosition = CMath_Vector3(x, 0.0f, z);
        if (kWorld->GetLevel()->AddDynamicEntityFromDataBase(kWolf, qwID, vs) != Res_Ok)
            return nullptr;
        return kWorld->GetLevel()->GetDynamicEntityByID(qwID);
    }
    // Moves the camera (the player's place without a local player).
    void Camera(float x, float z) { kWorld->GetCamera()->SetPosition(CMath_Vector3(x, 10.0f, z)); }

    CSampleWorld kWorld{SharedSampleWorldHost()};
    // The focus lies in sector (0, 0), which keeps columns 0 and 1 and rows 0 and 1 active. Tests
    // move it to force a sector change.
    CMath_Vector3 vFocus{10.0f, 0.0f, 10.0f};
};
} // namespace

TEST_F(WorldTick, TheStepsRunInTheirZonesInOrder)
{
    // Clearing the zones first and updating them after the tick leaves just this one tick in the
    // table that is read.
    Sys_GetProfiler()->ResetZones();
    Tick();
    Sys_GetProfiler()->UpdateZones();
    char szTable[8192];
    Sys_GetProfiler()->GetZoneTable(szTable, sizeof(szTable));
    const std::string kTable = szTable;
    const char* const kZones[] = {
        "WorldMoveTimeA",     "WorldMoveTimeAISystem", "WorldMoveTimePhysics", "WorldMoveTimeProcessSectors",
        "WorldMoveTimeLevel", "WorldMoveTimeG",        "WorldMoveTimeH",       "WorldMoveTimeAI",
        "WorldMoveTimeI",     "WorldMoveTimeJ",        "WorldMoveTimeMusic",   "WorldMoveTimeK",
        "WorldMoveTimeL"};
    size_t dwAt = 0;
    for (const char* lpZone : kZones)
    {
        // Each search starts after the previous hit, so a zone out of order is not found. The
        // space after the name keeps WorldMoveTimeA from matching WorldMoveTimeAISystem.
        const size_t i = kTable.find(std::string(lpZone) + " ", dwAt);
        ASSERT_NE(i, std::string::npos) << lpZone << " in\n" << kTable;
        dwAt = i + 1;
    }
    // A zone left open on some path of the tick would show as a depth above zero.
    EXPECT_EQ(Sys_GetProfiler()->GetOpenDepth(), 0u);
}

TEST_F(WorldTick, TheClockRollsTheDayTheMonthAndTheYear)
{
    // One tick from 23.9999 passes midnight, while one from 23.9 does not. Day 30 rolls to day 1
    // of the next month, and month 12 to month 1 of the next year.
    struct SCase
    {
        const char* lpName;
        float fHour;
        unsigned long d, m, y;
        unsigned long dd, mm, yy;
    } kCases[] = {
        {"day", 23.9999f, 17, 7, 1574, 18, 7, 1574},
        {"month", 23.9999f, 30, 7, 1574, 1, 8, 1574},
        {"year", 23.9999f, 30, 12, 1574, 1, 1, 1575},
        {"not yet", 23.9f, 30, 12, 1574, 30, 12, 1574},
    };
    for (const SCase& k : kCases)
    {
        SCOPED_TRACE(k.lpName);
        kWorld->SetCurrentHour(k.fHour);
        kWorld->SetCurrentDay(k.d);
        kWorld->SetCurrentMonth(k.m);
        kWorld->SetCurrentYear(k.y);
        // The points add up from case to case, so each case compares with its own starting value.
        // Achievement 112 gets one point per day rolled, also when the month and the year roll
        // with it.
        const unsigned long dwPoints = kWorld->GetPlayerData()->GetAchievementPoints(112);
        Tick();
        EXPECT_EQ(kWorld->GetCurrentDay(), k.dd);
        EXPECT_EQ(kWorld->GetCurrentMonth(), k.mm);
        EXPECT_EQ(kWorld->GetCurrentYear(), k.yy);
        const bool bRolled = k.dd != k.d;
        EXPECT_EQ(kWorld->GetPlayerData()->GetAchievementPoints(112), dwPoints + (bRolled ? 1 : 0));
        if (bRolled)
        {
            // The part of the hour past midnight is kept. Setting the clock to 0 instead would
            // lose a little time each day.
            EXPECT_NEAR(kWorld->GetCurrentHour(), 23.9999f + CKyr_World::HourPerTick - 24.0f, 1e-5f);
        }
    }
    // The step does not matter: one call, one increment.
    kWorld->SetCurrentHour(12.0f);
    Tick(1, 5.0f);
    EXPECT_NEAR(kWorld->GetCurrentHour(), 12.0f + CKyr_World::HourPerTick, 1e-6f);
}

TEST_F(WorldTick, TimersRunAsTheirRulesSay)
{
    // The autosave time stops while combat music plays.
    kWorld->SetAutoSaveTimeout(0.0f);
    kWorld->SetCombatMusicTimer(10.0f);
    // Ten ticks are 0.16 s. The timer must stay at zero during the music and reach 0.16 once the
    // music is off.
    Tick(10);
    EXPECT_EQ(kWorld->GetAutoSaveTimeout(), 0.0f);
    kWorld->SetCombatMusicTimer(0.0f);
    Tick(10);
    EXPECT_NEAR(kWorld->GetAutoSaveTimeout(), 0.16f, 1e-4f);
    // A splash that ends clears the cutscene flag; none running leaves it.
    kWorld->SetInCutscene(1);
    Tick(3);
    EXPECT_EQ(kWorld->GetInCutscene(), 1);
    // After two ticks 0.018 s of the 0.05 are left, so the flag still stands. The third goes below
    // zero, which clears the flag and sets the timeout to exactly 0.
    kWorld->ActivateSplashCutscene(0.05f, nullptr);
    Tick(2);
    EXPECT_EQ(kWorld->GetInCutscene(), 1);
    Tick(1);
    EXPECT_EQ(kWorld->GetInCutscene(), 0);
    EXPECT_EQ(kWorld->GetSplashCutsceneTimeout(), 0.0f);
    // Rest and fishing clamp at 0; the achievement timer wraps after 300 s.
    kWorld->SetRestTimeout(0.01f);
    kWorld->SetFishingTimeout(0.01f);
    // 299.99 plus 0.016 passes 300, and the timer starts again at 0 without keeping the 0.006 left
    // over.
    kWorld->SetAchievementTimer(299.99f);
    Tick();
    EXPECT_EQ(kWorld->GetRestTimeout(), 0.0f);
    EXPECT_EQ(kWorld->GetFishingTimeout(), 0.0f);
    EXPECT_EQ(kWorld->GetAchievementTimer(), 0.0f);
    // The play time of the player data.
    const float fBefore = kWorld->GetPlayerData()->GetSystemTime();
    Tick(1, 0.5f);
    EXPECT_FLOAT_EQ(kWorld->GetPlayerData()->GetSystemTime(), fBefore + 0.5f);
}

TEST_F(WorldTick, SpringsMoveEveryFourthCallAndASectorChangeResetsTheLogicFrame)
{
    // SetUp resets the state before it creates the world. Doing it again here makes the count
    // start at the first tick below.
    CKyr_World::ResetProcessWideTickState();
    unsigned long kCounts[8];
    for (unsigned long& dwCount : kCounts)
    {
        Tick();
        dwCount = CKyr_World::GetSpringTickCounter();
    }
    // The counter returns to 0 on every fourth call, so the eight ticks cover two full rounds.
    const unsigned long kExpected[8] = {1, 2, 3, 0, 1, 2, 3, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(kCounts[i], kExpected[i]) << i;
    // The ticks above have settled the active sectors. With the focus unmoved the 7 must survive,
    // since only a change of sectors resets it.
    kWorld->SetLogicFrameUpdate(7);
    Tick();
    EXPECT_EQ(kWorld->GetLogicFrameUpdate(), 7u) << "the same sectors";
    // This lies in column 2, row 1, so new sectors enter the window.
    vFocus = CMath_Vector3(130.0f, 0.0f, 80.0f);
    Tick();
    EXPECT_EQ(kWorld->GetLogicFrameUpdate(), 0u) << "sectors changed";
}

TEST_F(WorldTick, ListsAgeKeepTheirOrderAndKeepNamedMessages)
{
    CGraphics_FormattedText kText;
    kWorld->AddMessage(&kText, 0.016f, CMath_Vector3(0, 0, 0)); // equal to the step: goes
    kWorld->AddMessage(&kText, 0.05f, CMath_Vector3(0, 0, 0));  // stays with 0.034
    // The name keeps this message, even though its life is already zero.
    kWorld->AddMessageNamed(&kText, 0.0f, CMath_Vector3(0, 0, 0), L"kept");
    kWorld->AddSimpleMessage(L"a", 0.016f, CMath_Vector3(0, 0, 0), 0);
    kWorld->AddSimpleMessage(L"b", 1.0f, CMath_Vector3(0, 0, 0), 1);
    // The expiring entry has a different place in each list: second explosion, third shockwave,
    // first decal. This catches a removal that skips the next entry or swaps the last one into the
    // gap.
    for (int i = 0; i < 4; ++i)
    {
        SExplosion kExplosion;
        kExplosion.fLife = i == 1 ? 0.016f : 1.0f + i;
        kExplosion.fSize = static_cast<float>(i);
        ASSERT_EQ(kWorld->AddExplosion(kExplosion), Res_Ok);
        SShockwave kShockwave;
        kShockwave.fLife = i == 2 ? 0.01f : 2.0f;
        ASSERT_EQ(kWorld->AddShockwave(kShockwave), Res_Ok);
        SDecal kDecal{};
        kDecal.dwTexture = static_cast<unsigned long>(i);
        kDecal.fLife = i == 0 ? 0.016f : 3.0f;
        ASSERT_EQ(kWorld->AddDecal(kDecal), Res_Ok);
    }
    Tick();
    ASSERT_EQ(kWorld->GetMessages()->GetNumItems(), 2u);
    EXPECT_NEAR((*kWorld->GetMessages())[0]->fLife, 0.034f, 1e-6f);
    EXPECT_EQ((*kWorld->GetMessages())[1]->bKeep, 1);
    ASSERT_EQ(kWorld->GetSimpleMessages()->GetNumItems(), 1u);
    EXPECT_EQ(std::wstring((*kWorld->GetSimpleMessages())[0]->szText), L"b");
    ASSERT_EQ(kWorld->GetNumExplosions(), 3u);
    const float kSizes[3] = {0.0f, 2.0f, 3.0f};
    // The sizes 0, 2, 3 show that the explosions behind the gap moved up in order.
    for (unsigned long i = 0; i < 3; ++i)
        EXPECT_EQ(kWorld->GetExplosions()->Get(i)->fSize, kSizes[i]) << "order kept";
    EXPECT_EQ(kWorld->GetShockwaves()->GetNumItems(), 3u);
    ASSERT_EQ(kWorld->GetDecals()->GetNumItems(), 3u);
    EXPECT_EQ((*kWorld->GetDecals())[0]->dwTexture, 1u);
    // A named message ages again once removed.
    kWorld->RemoveMessageNamed(0.01f, L"kept");
    Tick();
    EXPECT_EQ(kWorld->GetMessages()->GetNumItems(), 1u);
}

TEST_F(WorldTick, DueEventsRunAndGoAndAKindTwoResultIsFreed)
{
    ASSERT_EQ(kWorld->ScheduleEvent(CKyr_World::Event_MeleeAttack, 0.0f, 1, 0, 2, 0, nullptr), Res_Ok);
    ASSERT_EQ(kWorld->ScheduleEvent(CKyr_World::Event_DirectDamage, 0.016f, 1, 2, 10, 0, nullptr), Res_Ok);
    ASSERT_EQ(kWorld->ScheduleEvent(CKyr_World::Event_MissSound, 0.05f, 1, 0, 0, 0, nullptr), Res_Ok);
    // The world takes over the allocated result and frees it, whether the event runs or is still
    // queued when the world goes. The test must not delete it.
    ASSERT_EQ(kWorld->ScheduleEvent(CKyr_World::Event_AttackResult, 0.1f, 1, 0, 0, 0, new SKyr_AttackResult()), Res_Ok);
    Tick();
    ASSERT_EQ(kWorld->GetEvents()->GetNumItems(), 2u) << "delay 0 and delay equal to the step ran";
    EXPECT_NEAR((*kWorld->GetEvents())[0]->fDelay, 0.034f, 1e-6f);
    // Eight ticks in all make 0.128 s, past the longest delay of 0.1.
    Tick(7);
    EXPECT_EQ(kWorld->GetEvents()->GetNumItems(), 0u);
    // A result whose event is still queued goes with the list (a second
    // free or a leak would show under the heap checks of the soak).
    kWorld->ScheduleEvent(CKyr_World::Event_AttackResult, 100.0f, 1, 0, 0, 0, new SKyr_AttackResult());
    kWorld.lpWorld.reset();
}

TEST_F(WorldTick, ACreatureStaysActiveFiveSecondsAfterItsSectorLeavesThePlayerAlways)
{
    // The near wolf stands in sector (0, 0), inside the window. The far one stands in column 2,
    // outside it.
    CKyr_DynamicEntity* lpNear = Wolf(12.0f, 12.0f, 901);
    CKyr_DynamicEntity* lpFar = Wolf(140.0f, 90.0f, 902);
    ASSERT_NE(lpNear, nullptr);
    ASSERT_NE(lpFar, nullptr);
    lpNear->Activate();
    lpFar->Activate();
    Tick();
    // An active sector sets the time back to the full 5 s on a tick, so the countdown only matters
    // once the sector has gone.
    EXPECT_EQ(lpNear->GetDeactivationTime(), 5.0f);
    ASSERT_EQ(kWorld->IsSectorActive(2, 1), 0);
    EXPECT_EQ(lpFar->GetDeactivationTime(), 0.0f);
    EXPECT_EQ(lpFar->IsActive(), 0) << "no time left: switched off";
    lpFar->Activate();
    // Three ticks leave 0.002 s of the 0.05, so the wolf is still active. The next two take it
    // below zero.
    lpFar->SetDeactivationTime(0.05f);
    Tick(3);
    EXPECT_EQ(lpFar->IsActive(), 1);
    Tick(2);
    EXPECT_EQ(lpFar->IsActive(), 0);
    EXPECT_EQ(lpNear->IsActive(), 1);
    // The local player stays in play wherever the sectors are.
    CKyr_DynamicEntity* lpPlayer = Wolf(140.0f, 90.0f, 903);
    ASSERT_NE(lpPlayer, nullptr);
    lpPlayer->dwFlags |= CKyr_Entity::Flag_LocalPlayer;
    lpPlayer->Activate();
    // 400 ticks are 6.4 s, more than the 5 s an ordinary creature would get. The time still reads
    // 5 because it is renewed and not counted down.
    Tick(400);
    EXPECT_EQ(lpPlayer->IsActive(), 1);
    EXPECT_EQ(lpPlayer->GetDeactivationTime(), 5.0f);
}

TEST_F(WorldTick, RegionChangesWriteTheirLinesAndAnHourOfExplorationCounts)
{
    CSys_Console kConsole;
    // The console is a local, while the world belongs to the fixture and lives longer. The pointer
    // is taken back at the end of the test for that reason.
    kWorld->SetConsole(&kConsole);
    Camera(10.0f, 10.0f); // meadow, sector (0, 0)
    Tick();
    Camera(60.0f, 10.0f); // valley, sector (1, 0)
    Tick();
    Camera(70.0f, 10.0f); // the same region
    Tick();
    Camera(-5.0f, 10.0f); // off the map
    Tick();
    std::vector<std::wstring> kLines;
    // The console is read from the newest line back and each line is put in front, which gives the
    // order of writing. Empty lines are skipped.
    for (unsigned long i = 0; i < CSys_Console::NumLines && kConsole.GetLine(i); ++i)
        if (kConsole.GetLine(i)[0])
            kLines.insert(kLines.begin(), kConsole.GetLine(i)); // line 0 is the newest
    const std::vector<std::wstring> kExpected = {L"region entered 1 (meadow)", L"region left 1 (meadow)",
                                                 L"region entered 2 (valley)", L"region left 1 (valley)"};
    ASSERT_GE(kLines.size(), kExpected.size());
    bool bFound = false;
    // The four lines must follow each other directly, but other lines may stand before or after
    // them. Adding to i instead of subtracting from the size avoids an unsigned wrap when there
    // are few lines.
    for (size_t i = 0; i + kExpected.size() <= kLines.size() && !bFound; ++i)
        bFound = std::equal(kExpected.begin(), kExpected.end(), kLines.begin() + i);
    std::wstring kAll;
    for (const std::wstring& k : kLines)
        kAll += k + L" | ";
    EXPECT_TRUE(bFound) << "console lines in order: " << std::string(kAll.begin(), kAll.end());
    // Off the map the last column is -1, so coming back later counts as a change of sector.
    EXPECT_EQ(kWorld->GetLastPlayerSectorColumn(), -1);
    // An hour that changes in the valley (region 1) adds to achievement 92.
    Camera(60.0f, 10.0f);
    Tick();
    const unsigned long dwPoints = kWorld->GetPlayerData()->GetAchievementPoints(92);
    // One tick takes the clock from 10.9999 past 11. The second tick stays within hour 11 and adds
    // nothing, so the point is for the change of hour and not for the time spent.
    kWorld->SetCurrentHour(10.9999f);
    Tick();
    EXPECT_EQ(kWorld->GetPlayerData()->GetAchievementPoints(92), dwPoints + 1);
    Tick();
    EXPECT_EQ(kWorld->GetPlayerData()->GetAchievementPoints(92), dwPoints + 1);
    kWorld->SetConsole(nullptr);
}

TEST(WorldMusic, CombatSongsAreKnownByTheirEleventhCharacter)
{
    for (unsigned long i = 0; i < CKyr_World::NumCombatSongs; ++i)
        EXPECT_EQ(CKyr_World::IsCombatSongPath(CKyr_World::GetCombatSongPath(i)), 1) << i;
    EXPECT_EQ(CKyr_World::GetCombatSongPath(13), nullptr);
    // The eleventh character here is the r of regions, which does not mark a combat song.
    EXPECT_EQ(CKyr_World::IsCombatSongPath(L"music\\kyr\\regions\\a.ogg"), 0);
    // This path has nine characters, so the test must stop at its end before it reaches the
    // eleventh.
    EXPECT_EQ(CKyr_World::IsCombatSongPath(L"music\\kyr"), 0) << "a short path is read no further";
    EXPECT_EQ(CKyr_World::IsCombatSongPath(nullptr), 0);
}

TEST_F(WorldTick, CombatMusicEndsBelowOnePointOneSeconds)
{
    // The music logic runs once a full second has added up. After 0.64 s the timer is untouched;
    // after 70 ticks, 1.12 s, it has run once and ended the combat music, which is stored as -1.
    // The accumulator is static, so this relies on the reset in SetUp.
    kWorld->SetCombatMusicTimer(1.5f);
    Tick(40); // 0.64 s: the music logic has not run
    EXPECT_EQ(kWorld->GetCombatMusicTimer(), 1.5f);
    Tick(30);
    EXPECT_EQ(kWorld->GetCombatMusicTimer(), -1.0f);
    EXPECT_LT(CKyr_World::GetMusicAccumulator(), 1.0f);
}

TEST_F(WorldTick, RespawnBringsTheDeadPlayerBack)
{
    // Respawn acts on a dead player, or on a living one when forced. Health goes to the maximum,
    // but never below 0, so a maximum of -5 gives 0.
    struct SCase
    {
        const char* lpName;
        int iHealth, iMaximum, bForce;
        bool bMoved;
        int iAfter;
    } kCases[] = {
        {"dead", 0, 40, 0, true, 40},
        {"living", 10, 40, 0, false, 10},
        {"living forced", 10, 40, 1, true, 40},
        {"negative maximum", 0, -5, 0, true, 0},
    };
    EXPECT_EQ(kWorld->RespawnPlayer(1), Res_Ok) << "no player: nothing";
    CKyr_DynamicEntity* lpPlayer = Wolf(20.0f, 20.0f, 903);
    ASSERT_NE(lpPlayer, nullptr);
    lpPlayer->SetFlags(lpPlayer->GetFlags() | CKyr_Entity::Flag_LocalPlayer);
    ASSERT_EQ(kWorld->GetLevel()->GetDynamicEntityForLocalPlayer(), lpPlayer);
    kWorld->SetRespawnPoint(CMath_Vector3(30.0f, 1.0f, 40.0f));
    for (const SCase& k : kCases)
    {
        SCOPED_TRACE(k.lpName);
        // Position, health and animation are set anew for each case, since a respawn in the case
        // before has changed all three.
        lpPlayer->UpdatePosition(CMath_Vector3(20.0f, 0.0f, 20.0f));
        lpPlayer->GetCreatureData()->iHealthMax = k.iMaximum;
        lpPlayer->GetCreatureData()->iHealth = k.iHealth;
        lpPlayer->SetAnimationState(5, 1);
        EXPECT_EQ(kWorld->RespawnPlayer(k.bForce), Res_Ok);
        EXPECT_EQ(lpPlayer->GetCreatureData()->iHealth, k.iAfter);
        const CMath_Vector3 p = lpPlayer->GetVS()->kPosition;
        // The player appears 2 units above the respawn point, at height 3 instead of 1. The
        // animation goes from 5 to 0 only when the respawn takes place.
        EXPECT_EQ(p.x == 30.0f && p.y == 3.0f && p.z == 40.0f, k.bMoved);
        EXPECT_EQ(lpPlayer->GetAnimationState(), k.bMoved ? 0u : 5u);
    }
}

TEST_F(WorldTick, FadesAndTitlesRunPerCall)
{
    kWorld->SetFadeOut(CKyr_World::Fade_Falling, 0.05f, CMath_Color(0, 0, 0, 1)); // 1/3 per call
    EXPECT_EQ(kWorld->GetFadeValue(), 1.0f);
    Tick(2);
    EXPECT_EQ(kWorld->GetFadeMode(), static_cast<unsigned long>(CKyr_World::Fade_Falling));
    // The step of 9 s has no effect on the fade, which ends on its third call as it would with a
    // normal step.
    Tick(1, 9.0f);
    EXPECT_EQ(kWorld->GetFadeMode(), static_cast<unsigned long>(CKyr_World::Fade_None));
    EXPECT_LT(kWorld->GetFadeValue(), 0.0f) << "left as computed";
    kWorld->SetFadeOut(CKyr_World::Fade_Rising, 0.05f, CMath_Color(1, 1, 1, 1));
    EXPECT_EQ(kWorld->GetFadeValue(), 0.0f);
    // The fade needs about three calls, so four are enough for it to end.
    Tick(4);
    EXPECT_EQ(kWorld->GetFadeMode(), static_cast<unsigned long>(CKyr_World::Fade_None));
    kWorld->SetTitle(3, L"A title", 0.1f);
    kWorld->SetSmallTitle(L"small", 0.02f, CMath_Color(1, 0, 0, 1));
    // Two calls take 0.032 off both times. The title keeps 0.068 of its 0.1, while the small
    // title, with only 0.02, stops at 0.
    Tick(2, 5.0f); // a fixed 0.016 per call, whatever the step
    EXPECT_NEAR(kWorld->GetTitleDisplayTime(), 0.068f, 1e-5f);
    EXPECT_EQ(kWorld->GetSmallTitleDisplayTime(), 0.0f);
    EXPECT_EQ(kWorld->GetTitleType(), 3u);
    // During a cutscene the title time counts up by the same 0.016 per call.
    kWorld->SetInCutscene(1);
    kWorld->SetTitleTime(0.0f);
    Tick(2);
    EXPECT_NEAR(kWorld->GetTitleTime(), 0.032f, 1e-6f);
}

TEST_F(WorldTick, TenThousandTicksWithFiftyCreaturesGiveEverythingBack)
{
    logtest::CScratchLog kLog(L"world_soak_log.txt");
    // The count is taken with the world already created and compared after the world is deleted,
    // so whatever the ticks allocate must be gone by then.
    const int iBefore = gdNumMemoryAllocations;
    for (int i = 0; i < 50; ++i)
    {
        // Ten columns and five rows spread the wolves from 5 to 131 in x and from 5 to 77 in z, so
        // the moving focus switches them on and off in turn.
        CKyr_DynamicEntity* lpWolf = Wolf(5.0f + (i % 10) * 14.0f, 5.0f + (i / 10) * 18.0f, 1000 + i);
        ASSERT_NE(lpWolf, nullptr);
        lpWolf->Activate();
    }
    CGraphics_FormattedText kText;
    for (int i = 0; i < 10000; ++i)
    {
        // The focus sweeps 140 units in x every 2,000 ticks and 90 in z every 3,000, then jumps
        // back. Sectors thus change both step by step and all at once.
        vFocus = CMath_Vector3(10.0f + (i % 2000) * 0.07f, 0.0f, 10.0f + (i % 3000) * 0.03f);
        // A new batch comes every 0.8 s, and its longest life is 0.5 s. The lists empty between
        // batches instead of growing over the run.
        if (i % 50 == 0)
        {
            kWorld->AddSimpleMessage(L"12", 0.5f, vFocus, i % 100 == 0);
            kWorld->AddMessage(&kText, 0.3f, vFocus);
            kWorld->ScheduleEvent(CKyr_World::Event_AttackResult, 0.2f, 1000, 0, 0, 0, new SKyr_AttackResult());
        }
        ASSERT_EQ(kWorld->MoveTime(vFocus, 0.016f, 1), Res_Ok);
    }
    // With the level's own tick and the creatures' AI running, wolves die
    // over the 160 s played (the scheduled attack results, the river):
    // what this soak checks is that the world keeps ticking and gives
    // everything back.
    EXPECT_GT(kWorld->GetLevel()->GetNumDynamicEntities(), 0u);
    // Destroy empties the level and the event list while the world object itself still exists,
    // which is why both can still be asked for their counts.
    kWorld->Destroy();
    EXPECT_EQ(kWorld->GetLevel()->GetNumDynamicEntities(), 0u);
    EXPECT_EQ(kWorld->GetEvents()->GetNumItems(), 0u);
    // Error lines while ticking; the sample creatures' trees still log that
    // their entity graphs have no scene root and cannot be dressed (a
    // matter of their content, not of the tick).
    const std::wstring kText2 = kLog.Text();
    for (size_t i = kText2.find(L"class=\"font_error\""); i != std::wstring::npos;
         i = kText2.find(L"class=\"font_error\"", i + 1))
    {
        // The line runs from the marker to its closing tag. If the tag is missing, substr takes
        // the rest of the text.
        const std::wstring kLine = kText2.substr(i, kText2.find(L"</span>", i) - i);
        // Only these two known messages are let through. Any other error line fails the test with
        // its text.
        if (kLine.find(L"failed to find scene root") == std::wstring::npos &&
            kLine.find(L"failed to update entity") == std::wstring::npos)
            ADD_FAILURE() << "an error line while ticking: " << std::string(kLine.begin(), kLine.end());
    }
    // The world has to be deleted before the allocations are compared, because it holds memory of
    // its own even after Destroy.
    kWorld.lpWorld.reset();
    EXPECT_LE(gdNumMemoryAllocations, iBefore);
}
