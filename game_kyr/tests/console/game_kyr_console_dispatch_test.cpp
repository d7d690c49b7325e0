// The console's dispatch, arguments, switches and tuning: the table against
// the list of words and a recording table over the same words, the word
// rules (whole word, case, the characters that end a word), the quit
// message, commands without a scene; then on the in-game host the argument
// rules per command and each switch and tuning value against the getter of
// the object it sets.
#include "game_test_console.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_terrain.h"
#include "ulmex_kyr_visualisation_system.h"
#include "ulmex_kyr_world.h"

#include "core_effects_system.h"
#include "core_graphics_camera.h"
#include "core_graphics_system.h"
#include "core_system_streamer.h"

#include <windows.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using consoletest::CInGame;
using consoletest::RunInGame;

namespace
{
// Shared by RecordLine and the tests, because a handler is a plain function without state of its
// own. A test has to clear it before each dispatch, or its size check also counts earlier lines.
std::vector<std::wstring> gkRecorded;
Result RecordLine(SConsoleCall& k)
{
    // Stored as a copied string, so the tests can compare it after the dispatch without depending
    // on the memory behind lpLine.
    gkRecorded.emplace_back(k.lpLine);
    return Res_Ok;
}

// A table of the same words whose every handler records its work line.
std::vector<SConsoleCommand> RecordingTable()
{
    std::vector<SConsoleCommand> kTable;
    // The words keep the order of the real table, so an index matched here is also the index in
    // GetCommands(). The word pointers are shared with that table.
    for (unsigned long i = 0; i < CGameConsole::NumCommands; ++i)
        kTable.push_back({CGameConsole::GetCommands()[i].lpWord, &RecordLine});
    return kTable;
}

// Dispatches the line without a game and returns the index that Dispatch writes to its last
// argument. Res_Ok is expected even when no word matches, so a miss shows only in the returned
// index.
unsigned long Matched(const std::vector<SConsoleCommand>& kTable, const wchar_t* lpLine)
{
    unsigned long dw = 0;
    EXPECT_EQ(CGameConsole::Dispatch(nullptr, kTable.data(), static_cast<unsigned long>(kTable.size()), lpLine, &dw),
              Res_Ok);
    return dw;
}

// Takes one quit message off this thread's queue and returns 1 if there was one. The message is
// removed, so a second call answers for a later command; tests also call it just to empty the
// queue.
int QuitPosted()
{
    MSG m;
    return PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) ? 1 : 0;
}
} // namespace

TEST(ConsoleDispatch, TheTableIsTheListAndEachWordReachesItsOwnHandler)
{
    // The first loop compares words by position, so a word added to the table needs its place in
    // ExpectedWords() as well. The second loop replaces the handlers, which lets every word be
    // dispatched without its effect.
    const SConsoleCommand* t = CGameConsole::GetCommands();
    for (unsigned long i = 0; i < CGameConsole::NumCommands; ++i)
    {
        EXPECT_STREQ(t[i].lpWord, consoletest::ExpectedWords()[i]) << i;
        EXPECT_NE(t[i].lpHandler, nullptr) << i;
    }
    const std::vector<SConsoleCommand> kTable = RecordingTable();
    for (unsigned long i = 0; i < CGameConsole::NumCommands; ++i)
    {
        gkRecorded.clear();
        // The line is the bare word, and its own index must come back. A word listed twice would
        // fail here for one of its two places, and so would a shorter word that caught a longer
        // one.
        EXPECT_EQ(Matched(kTable, t[i].lpWord), i) << t[i].lpWord;
        // Has to stop the test on failure, since the next line reads element 0.
        ASSERT_EQ(gkRecorded.size(), 1u);
        EXPECT_EQ(gkRecorded[0], t[i].lpWord); // the handler sees the whole line
    }
}

TEST(ConsoleDispatch, WordsMatchWholeAndCaseSensitiveAndOnlyBlanksTabsAndLineFeedsEndThem)
{
    const std::vector<SConsoleCommand> kTable = RecordingTable();
    using consoletest::IndexOf;
    struct SCase
    {
        const wchar_t* lpLine;
        unsigned long dwWord; // NoMatch: nothing runs
    };
    const unsigned long No = CGameConsole::NoMatch;
    // The pairs /x1 and /x10, /particle and /particlecullsize, /activate and /activate_c1 each
    // share a beginning and must still reach different entries. A carriage return does not end a
    // word, so "/quit\rnow" is one unknown word, and a leading blank is not skipped.
    const SCase kCases[] = {
        {L"/quit.", No},
        {L"/Quit", No},
        {L"/quit now", IndexOf(L"/quit")},
        {L"/quit\tnow", IndexOf(L"/quit")},
        {L"/quit\nnow", IndexOf(L"/quit")},
        {L"/quit\rnow", No},
        {L"/x10", IndexOf(L"/x10")},
        {L"/x1", IndexOf(L"/x1")},
        {L"/particlecullsize 3", IndexOf(L"/particlecullsize")},
        {L"/particle 3", IndexOf(L"/particle")},
        {L"/puzzle_a_save name", IndexOf(L"/puzzle_a_save")},
        {L"/activate_c1", IndexOf(L"/activate_c1")},
        {L"/activate x", IndexOf(L"/activate")},
        {L" /quit", No},
        {L"quit", No},
        {L"/", No},
        {L"", No},
        {L"/exitnow", No},
    };
    for (const SCase& c : kCases)
    {
        gkRecorded.clear();
        EXPECT_EQ(Matched(kTable, c.lpLine), c.dwWord) << c.lpLine;
        // A miss must run no handler at all, and a match exactly one.
        EXPECT_EQ(gkRecorded.size(), c.dwWord == No ? 0u : 1u) << c.lpLine;
    }
    // A null line and a line beyond the work buffer.
    EXPECT_EQ(Matched(kTable, nullptr), No);
    gkRecorded.clear();
    // The line has 5006 characters, 6 for "/mark " and 5000 for the text. The word stands at the
    // front, so it is still found after the line is cut.
    const std::wstring kLong = L"/mark " + std::wstring(5000, L'a');
    EXPECT_EQ(Matched(kTable, kLong.c_str()), IndexOf(L"/mark"));
    ASSERT_EQ(gkRecorded.size(), 1u);
    // The handler gets the first LineCapacity - 1 characters, which leaves one place for the
    // terminating zero.
    EXPECT_EQ(gkRecorded[0].size(), CGameConsole::LineCapacity - 1u);
}

TEST(ConsoleDispatch, QuitPostsTheQuitMessageAndCommandsWithoutAGameDoNothing)
{
    // Empties the queue first, so that a quit message left from earlier is not counted for
    // "/quit.".
    QuitPosted();
    EXPECT_EQ(CGameConsole::Execute(nullptr, L"/quit."), Res_Ok);
    EXPECT_EQ(QuitPosted(), 0);
    EXPECT_EQ(CGameConsole::Execute(nullptr, L"/quit now"), Res_Ok);
    // This also takes the message away; otherwise the check after "/exit" would pass on the one
    // from "/quit now".
    EXPECT_EQ(QuitPosted(), 1);
    EXPECT_EQ(CGameConsole::Execute(nullptr, L"/exit"), Res_Ok);
    EXPECT_EQ(QuitPosted(), 1);
    // Without a scene the commands that need the game report it.
    for (const wchar_t* lpLine : {L"/health", L"/fov 30", L"/shadows", L"/bug text", L"/emstats", L"/activate_c1",
                                  L"/activateall", L"/mapa", L"/change2", L"/x0", L"/reload", L"/logscripts"})
        EXPECT_EQ(CGameConsole::Execute(nullptr, lpLine), Res_Error) << lpLine;
    // Records the sleeps requested by the sweep below, which also runs "/sleep 1 2".
    consoletest::CSleepRecorder kSleep;
    // Runs the words with two numbers and no game. The results are ignored: the test only asks
    // that each call returns.
    for (unsigned long i = 0; i < CGameConsole::NumCommands; ++i)
    {
        const std::wstring w = consoletest::ExpectedWords()[i];
        if (w != L"/new" && w != L"/logmm")
            CGameConsole::Execute(nullptr, (w + L" 1 2").c_str());
    }
    // The sweep ran "/quit 1 2" and "/exit 1 2" as well. Their quit message must not stay in the
    // queue for a later test that pumps messages on this thread.
    QuitPosted();
    SUCCEED();
}

TEST(ConsoleArguments, EachCommandReadsItsArgumentsOrKeepsItsValue)
{
    RunInGame([](CInGame& k) {
        CKyr_World* w = k.World();
        const float kPi = 3.14159265358979f;
        // The field of view takes degrees; bare: 1.5707964 taken as degrees.
        EXPECT_EQ(consoletest::Run(k, L"/fov"), Res_Ok);
        // The bare command uses 1.5707964 as degrees: 1.5707964 * pi / 180 is about 0.0274156, the
        // radians the camera holds.
        EXPECT_NEAR(w->GetCamera()->GetFOV(), 1.5707964f * kPi / 180.0f, 1e-6f);
        // The console line gives the radians first and the degrees in brackets.
        EXPECT_EQ(consoletest::NewestLine(k), L"fov = 0.027416 (1.570796)");
        consoletest::Run(k, L"/fov 90");
        EXPECT_NEAR(w->GetCamera()->GetFOV(), kPi / 2.0f, 1e-5f);
        // An unreadable number gives the default, not the previous angle. The "/fov 90" at the end
        // of each round sets another value, so the next bad line has to write the default again.
        for (const wchar_t* lpBad : {L"/fov nan", L"/fov inf", L"/fov -inf", L"/fov x"})
        {
            consoletest::Run(k, lpBad);
            EXPECT_NEAR(w->GetCamera()->GetFOV(), 1.5707964f * kPi / 180.0f, 1e-6f) << lpBad;
            consoletest::Run(k, L"/fov 90");
        }
        // The rendering distance is clamped to 1 ... 10, also when unreadable.
        const int iKept = sc_dRenderingDistance;
        struct SDistance
        {
            int iBefore;
            const wchar_t* lpLine;
            int iAfter;
        };
        // With no readable number the current value is used and then clamped as well: -4 becomes
        // 1, 40 becomes 10, and 5 stays 5.
        for (const SDistance& c : {SDistance{3, L"/renderdistance 0", 1}, SDistance{3, L"/renderdistance 25", 10},
                                   SDistance{3, L"/renderdistance 7", 7}, SDistance{5, L"/renderdistance x", 5},
                                   SDistance{-4, L"/renderdistance", 1}, SDistance{40, L"/renderdistance nan", 10}})
        {
            sc_dRenderingDistance = c.iBefore;
            consoletest::Run(k, c.lpLine);
            EXPECT_EQ(sc_dRenderingDistance, c.iAfter) << c.lpLine;
        }
        sc_dRenderingDistance = iKept;
        // Sub-words: whole words for the level of detail and the shadows.
        consoletest::Run(k, L"/setlod 2");
        const float fLod2 = w->GetObjectLevelOfDetailDistance(0);
        consoletest::Run(k, L"/setlod 0");
        const float fLod0 = w->GetObjectLevelOfDetailDistance(0);
        // The two levels must give different distances; otherwise the lines below could set level
        // 2 and still pass.
        EXPECT_NE(fLod0, fLod2);
        // The level 0 distance is in force here. Reading "2x" as 2 would change it to fLod2 and
        // fail the check.
        for (const wchar_t* lpNothing : {L"/setlod 3", L"/setlod 2x", L"/setlod"})
        {
            consoletest::Run(k, lpNothing);
            EXPECT_EQ(w->GetObjectLevelOfDetailDistance(0), fLod0) << lpNothing;
        }
        struct SShadow
        {
            const wchar_t* lpLine;
            float fRadius;
        };
        // The order of the rows matters. The rows for 5 and for the bare command expect the radius
        // left by the row before them, 20 and 50.
        for (const SShadow& c :
             {SShadow{L"/setshadows 0", 200.0f}, SShadow{L"/setshadows 3", 20.0f}, SShadow{L"/setshadows 5", 20.0f},
              SShadow{L"/setshadows 1", 100.0f}, SShadow{L"/setshadows 4", 10.0f}, SShadow{L"/setshadows 2", 50.0f},
              SShadow{L"/setshadows", 50.0f}})
        {
            consoletest::Run(k, c.lpLine);
            EXPECT_EQ(w->GetShadowMapRadius(), c.fRadius) << c.lpLine;
        }
        // Quests: the number, then the action word as a prefix.
        CDataBase_PlayerData* p = w->GetPlayerData();
        // "solved" is accepted because it starts with "solve".
        consoletest::Run(k, L"/quest 5 solved");
        EXPECT_TRUE(p->IsQuestSolved(5));
        // The action word is case-sensitive, so "Solve" leaves quest 6 without a state.
        consoletest::Run(k, L"/quest 6 Solve");
        EXPECT_EQ(p->GetQuestState(6), CDataBase_PlayerData::QuestNone);
        // Without a number the quest index is 0 and the action word is still found.
        consoletest::Run(k, L"/quest solve");
        EXPECT_TRUE(p->IsQuestSolved(0));
        consoletest::Run(k, L"/quest 7 activate");
        EXPECT_TRUE(p->IsQuestActivated(7));
        consoletest::Run(k, L"/quest 7 fail");
        EXPECT_TRUE(p->IsQuestFailed(7));
        consoletest::Run(k, L"/quest 7 reset");
        EXPECT_EQ(p->GetQuestState(7), CDataBase_PlayerData::QuestNone);
        // Sleep: at most 30 s, nothing for 0 or no number.
        {
            consoletest::CSleepRecorder kSleep;
            for (const wchar_t* lpLine : {L"/sleep 60000", L"/sleep 0", L"/sleep", L"/sleep x", L"/sleep 250"})
                EXPECT_EQ(consoletest::Run(k, lpLine), Res_Ok) << lpLine;
            // Five lines make only two calls: 60000 is cut to 30000 and 250 passes unchanged. The
            // zero, the missing and the unreadable number never reach the sleep.
            EXPECT_EQ(consoletest::CSleepRecorder::Calls(), (std::vector<unsigned long>{30000, 250}));
        }
        // Teleport: x and z as read, y 60 raised by 2.
        CKyr_DynamicEntity* e = k.Player();
        // The start position, needed for the unchanged z below and for the way back at the end.
        const CMath_Vector3 p0 = e->GetVS()->kPosition;
        consoletest::Run(k, L"/teleport 5");
        EXPECT_FLOAT_EQ(e->GetVS()->kPosition.x, 5.0f);
        EXPECT_FLOAT_EQ(e->GetVS()->kPosition.z, p0.z);
        EXPECT_FLOAT_EQ(e->GetVS()->kPosition.y, 62.0f);
        // Each coordinate falls back on its own: nan keeps x at 5 while z takes the 7.
        consoletest::Run(k, L"/teleport nan 7");
        EXPECT_FLOAT_EQ(e->GetVS()->kPosition.x, 5.0f);
        EXPECT_FLOAT_EQ(e->GetVS()->kPosition.z, 7.0f);
        // 1e30 is huge but finite, so it is taken as read; inf is not, and z stays 7.
        consoletest::Run(k, L"/teleport 1e30 inf");
        EXPECT_FLOAT_EQ(e->GetVS()->kPosition.x, 1e30f);
        EXPECT_FLOAT_EQ(e->GetVS()->kPosition.z, 7.0f);
        // Brings the player back from x = 1e30 before the remaining commands run. The text form
        // has six decimals, so x and z return only to about that precision.
        consoletest::Run(k, (L"/teleport " + std::to_wstring(p0.x) + L" " + std::to_wstring(p0.z)).c_str());
        // The hour and the gold keep their value when unreadable.
        consoletest::Run(k, L"/time 13.5");
        EXPECT_FLOAT_EQ(w->GetCurrentHour(), 13.5f);
        // Unlike "/fov", a bad hour has no default: the 13.5 set before must survive all four
        // lines.
        for (const wchar_t* lpBad : {L"/time nan", L"/time inf", L"/time", L"/time x"})
        {
            consoletest::Run(k, lpBad);
            EXPECT_FLOAT_EQ(w->GetCurrentHour(), 13.5f) << lpBad;
        }
        consoletest::Run(k, L"/money 1234");
        EXPECT_EQ(k.Data()->iGold, 1234);
        consoletest::Run(k, L"/money lots");
        EXPECT_EQ(k.Data()->iGold, 1234);
        // 4294967295 does not fit the signed gold value and ends at the largest int, 2147483647,
        // instead of wrapping to -1.
        consoletest::Run(k, L"/money 4294967295");
        EXPECT_EQ(k.Data()->iGold, 0x7FFFFFFF);
        consoletest::Run(k, L"/ambient 4 9");
        EXPECT_EQ(p->GetAmbientDay(4), 9u);
        // A missing second number counts as 0, so this overwrites the 9 set just before.
        consoletest::Run(k, L"/ambient 4");
        EXPECT_EQ(p->GetAmbientDay(4), 0u);
    });
}

TEST(ConsoleSwitches, EachSwitchAndTuningValueReachesItsObject)
{
    RunInGame([](CInGame& k) {
        CKyr_World* w = k.World();
        CKyrClient_Client* c = k.c;
        CGraphics_System* s = k.g->GetGraphics();
        struct SSwitch
        {
            const wchar_t* lpOn;
            const wchar_t* lpOff;
            // Reads the value at the time of the call. Returning float lets flags and the combat
            // timer share one table.
            std::function<float()> kGet;
            float fOn, fOff;
        };
        // Most rows read 1 after the first word and 0 after the second. "/streamer" is reversed
        // because its getter reports the pause, and "/combaton" sets a timer to 10. "/lock" and
        // "/unlock" appear twice, once for the client's free camera and once for the world's
        // camera lock.
        const std::vector<SSwitch> kSwitches = {
            {L"/flush", L"/noflush", [&] { return float(s->GetDriverFlushStatus()); }, 1, 0},
            {L"/shadows", L"/noshadows", [&] { return float(w->GetRenderShadows()); }, 1, 0},
            {L"/entities", L"/noentities", [&] { return float(w->GetRenderEntities()); }, 1, 0},
            {L"/ai", L"/noai", [&] { return float(w->GetRenderAIData()); }, 1, 0},
            {L"/water", L"/nowater", [&] { return float(w->GetRenderWater()); }, 1, 0},
            {L"/terrain", L"/noterrain", [&] { return float(w->GetRenderTerrain()); }, 1, 0},
            {L"/paths", L"/nopaths", [&] { return float(c->GetRenderPaths()); }, 1, 0},
            {L"/ambx", L"/noambx", [&] { return float(w->GetVisualisationSystem()->GetRenderSimulator()); }, 1, 0},
            {L"/grass", L"/nograss", [&] { return float(w->GetRenderProcedurals()); }, 1, 0},
            {L"/animatedgrass", L"/noanimatedgrass", [&] { return float(w->GetTerrain()->GetAnimatedProcedurals()); },
             1, 0},
            {L"/blockgrass", L"/unblockgrass", [&] { return float(w->GetTerrain()->GetBlockGrassRefresh()); }, 1, 0},
            {L"/river", L"/noriver", [&] { return float(w->GetRenderRiverSystem()); }, 1, 0},
            {L"/stats", L"/nostats", [&] { return float(k.g->bStatistics); }, 1, 0},
            {L"/streamer", L"/nostreamer", [&] { return float(k.g->GetStreamer()->GetPause()); }, 0, 1},
            {L"/physics", L"/nophysics", [&] { return float(w->GetRenderPhysicsNodes()); }, 1, 0},
            {L"/fpson", L"/fpsoff", [&] { return float(w->GetFirstPersonView()); }, 1, 0},
            {L"/combaton", L"/combatoff", [&] { return w->GetCombatMusicTimer(); }, 10, 0},
            {L"/unlock", L"/lock", [&] { return float(c->GetUnlockCameraFreeMovement()); }, 1, 0},
            {L"/lock", L"/unlock", [&] { return float(w->GetCameraLockOnPlayer()); }, 1, 0},
        };
        // Running both words of a pair makes the value change at least once, whatever it was at
        // the start. Each pair is left in the state of its second word.
        for (const SSwitch& t : kSwitches)
        {
            EXPECT_EQ(consoletest::Run(k, t.lpOn), Res_Ok) << t.lpOn;
            EXPECT_EQ(t.kGet(), t.fOn) << t.lpOn;
            EXPECT_EQ(consoletest::Run(k, t.lpOff), Res_Ok) << t.lpOff;
            EXPECT_EQ(t.kGet(), t.fOff) << t.lpOff;
        }
        // The table left the streamer paused and the physics display off; both are switched on
        // again for the rest of the scene.
        consoletest::Run(k, L"/streamer");
        consoletest::Run(k, L"/physics");
        for (const wchar_t* lpLine : {L"/updateshadows", L"/timestats"})
        {
            // Cleared before each word, so the second cannot pass on the flag set by the first.
            w->SetWriteStatistics(0);
            consoletest::Run(k, lpLine);
            EXPECT_EQ(w->GetWriteStatistics(), 1) << lpLine;
        }
        w->SetWriteStatistics(0);
        // Tuning: the value, or the default when unreadable.
        CEffects_System* fx = s->GetEffectsSystem();
        struct STuning
        {
            const wchar_t* lpLine;
            std::function<float()> kGet;
            float fValue;
        };
        // A row with a value is followed by one that falls back, so the default has to replace
        // something: 12.5 becomes 25. "/particle" and "/particlecullsize" set the same minimum
        // size but have different defaults, 25 and 200.
        const std::vector<STuning> kTuning = {
            {L"/ambxsize 12.5", [&] { return w->GetVisualisationSystem()->GetSceneSize(); }, 12.5f},
            {L"/ambxsize", [&] { return w->GetVisualisationSystem()->GetSceneSize(); }, 25.0f},
            {L"/particle 3", [&] { return fx->GetMinCullSize(); }, 3.0f},
            {L"/particle", [&] { return fx->GetMinCullSize(); }, 25.0f},
            {L"/particlecullsize 7", [&] { return fx->GetMinCullSize(); }, 7.0f},
            {L"/particlecullsize nan", [&] { return fx->GetMinCullSize(); }, 200.0f},
            {L"/sl 0.5", [&] { return c->GetShadowLowOffset(); }, 0.5f},
            {L"/sl", [&] { return c->GetShadowLowOffset(); }, 0.0f},
            {L"/sh 12", [&] { return c->GetShadowDivider(); }, 12.0f},
            {L"/sh x", [&] { return c->GetShadowDivider(); }, 30.0f},
        };
        for (const STuning& t : kTuning)
        {
            EXPECT_EQ(consoletest::Run(k, t.lpLine), Res_Ok) << t.lpLine;
            EXPECT_FLOAT_EQ(t.kGet(), t.fValue) << t.lpLine;
        }
        // "/log" names the thread first.
        consoletest::NewLog(k);
        consoletest::Run(k, L"/log");
        consoletest::Run(k, L"/nolog");
        // The commands run on the test's own thread, so its id is the one expected in the log.
        EXPECT_NE(consoletest::NewLog(k).find(L">>> main thread " + std::to_wstring(GetCurrentThreadId())),
                  std::wstring::npos);
    });
}
