/*
 * Drives the zone profiler through its public calls and checks the figures it gives back. Begin
 * and end calls build up the current frame, UpdateZones closes that frame, and only then do the
 * statistics and tables show it, so the tests update before they read. The fixture puts a
 * hand-moved counter under the profiler, which lets a test state each time in whole milliseconds.
 * The same zones are read in two ways: by name, summed over the places where they ran, and by
 * path, one place in the call tree. The last tests cover scope objects, the process-wide profiler
 * and recording switched off.
 */
#include "core_system_profiler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
long long gqwCounter = 0; // one count is one millisecond
// Reports 1000 counts per second, so a difference of 5 counts comes out as 0.005 seconds. The
// statistics are in seconds, which is why the tests multiply by 1000 before they compare with
// milliseconds.
int Frequency(long long* lp)
{
    *lp = 1000;
    return 1;
}
int Counter(long long* lp)
{
    *lp = gqwCounter;
    return 1;
}

// Zones on a counter the test moves by hand, so every time is exact.
class ProfilerZonesTest : public ::testing::Test
{
protected:
    // The test counter is installed before the profiler is built, so no time can be taken from
    // another clock. The counter is a global shared by the tests, so it has to go back to 0 here.
    void SetUp() override
    {
        gqwCounter = 0;
        SetTimerCounter(Frequency, Counter);
        lpProfiler = new CSys_ProfilerSystem;
    }
    // The profiler is deleted while the test counter is still installed. After that the counter
    // functions are taken out, so later tests don't run on a clock that stands still.
    void TearDown() override
    {
        delete lpProfiler;
        SetTimerCounter(nullptr, nullptr);
    }
    void Wait(long long qwMilliseconds) { gqwCounter += qwMilliseconds; }
    // The statistics start zeroed, so a failed lookup reports the name as a test failure and hands
    // back zeros instead of stray memory.
    CSys_ProfilerSystem::SZoneStatistics Zone(const char* lpName)
    {
        CSys_ProfilerSystem::SZoneStatistics kStats = {};
        EXPECT_EQ(lpProfiler->GetZoneStatistics(lpName, &kStats), Res_Ok) << lpName;
        return kStats;
    }
    // Looks up one place in the call tree. The path joins the zone names with slashes from the
    // outermost zone down, so "Frame/B/A" and "Frame/A" are different nodes.
    CSys_ProfilerSystem::SZoneStatistics Node(const char* lpPath)
    {
        CSys_ProfilerSystem::SZoneStatistics kStats = {};
        EXPECT_EQ(lpProfiler->GetNodeStatistics(lpPath, &kStats), Res_Ok) << lpPath;
        return kStats;
    }
    // Asks twice: a call without a buffer gives the length, a second one fills a buffer of that
    // size. The length leaves out the terminator, hence the extra character both times.
    std::string NodeTable()
    {
        unsigned long dwLength = lpProfiler->GetNodeTable(nullptr, 0);
        std::vector<char> aText(dwLength + 1);
        EXPECT_EQ(lpProfiler->GetNodeTable(aText.data(), dwLength + 1), dwLength);
        return aText.data();
    }
    CSys_ProfilerSystem* lpProfiler = nullptr;
};

// Frame (10 ms) holds A (2 ms), then B (4 ms) which holds C (1 ms) and A (1 ms).
void RunFrame(CSys_ProfilerSystem* lpProfiler, long long* lpCounter)
{
    // The waits add up to 1 + 2 + 1 + 1 + 1 + 1 + 3 = 10. B is open for four of them, and two of
    // those four belong to C and the inner A.
    lpProfiler->BeginZone("Frame");
    *lpCounter += 1;
    lpProfiler->BeginZone("A");
    *lpCounter += 2;
    lpProfiler->EndZone("A");
    lpProfiler->BeginZone("B");
    *lpCounter += 1;
    lpProfiler->BeginZone("C");
    *lpCounter += 1;
    // Without a name the innermost open zone is closed, here C. The other ends in this frame give
    // their name, so both forms are used.
    lpProfiler->EndZone();
    lpProfiler->BeginZone("A");
    *lpCounter += 1;
    lpProfiler->EndZone("A");
    *lpCounter += 1;
    lpProfiler->EndZone("B");
    *lpCounter += 3;
    lpProfiler->EndZone("Frame");
}
} // namespace

TEST_F(ProfilerZonesTest, NestedZonesGiveSelfAndTotalTimesPerZoneAndPerNode)
{
    RunFrame(lpProfiler, &gqwCounter);
    EXPECT_EQ(lpProfiler->HasZoneData(), 0) << "nothing to show before the first update";
    ASSERT_EQ(lpProfiler->UpdateZones(), Res_Ok);
    EXPECT_EQ(lpProfiler->HasZoneData(), 1);
    EXPECT_EQ(lpProfiler->GetNumZones(), 4u);
    // Five nodes for four zones, because A ran under two different parents.
    EXPECT_EQ(lpProfiler->GetNumNodes(), 5u); // Frame, Frame/A, Frame/B, Frame/B/C, Frame/B/A

    // Self time is the total less the direct children: Frame has 10 - 2 - 4 = 4 and B has 4 - 1 -
    // 1 = 2. Zones without children have the same self and total time.
    struct
    {
        const char* lpPath;
        unsigned long dwCalls;
        float fSelfMs, fTotalMs;
    } aNodes[] = {
        {"Frame", 1, 4, 10}, {"Frame/A", 1, 2, 2}, {"Frame/B", 1, 2, 4}, {"Frame/B/C", 1, 1, 1}, {"Frame/B/A", 1, 1, 1},
    };
    for (const auto& kCase : aNodes)
    {
        CSys_ProfilerSystem::SZoneStatistics kStats = Node(kCase.lpPath);
        EXPECT_EQ(kStats.dwCalls, kCase.dwCalls) << kCase.lpPath;
        EXPECT_NEAR(kStats.fSelf * 1000, kCase.fSelfMs, 1e-3) << kCase.lpPath;
        EXPECT_NEAR(kStats.fTotal * 1000, kCase.fTotalMs, 1e-3) << kCase.lpPath;
    }
    // The zone A sums its two places in the tree.
    CSys_ProfilerSystem::SZoneStatistics kA = Zone("A");
    // 2 ms directly under Frame and 1 ms under B make 3 ms. Nothing runs inside A, so its self
    // time is 3 ms as well.
    EXPECT_EQ(kA.dwCalls, 2u);
    EXPECT_NEAR(kA.fTotal * 1000, 3, 1e-3);
    EXPECT_NEAR(kA.fSelf * 1000, 3, 1e-3);
    EXPECT_NEAR(Zone("Frame").fSelf * 1000, 4, 1e-3);

    // Refused lookups: a path has to begin at the top of the tree, so "A" alone fails as a node
    // although it is a known zone.
    CSys_ProfilerSystem::SZoneStatistics kNone;
    EXPECT_NE(lpProfiler->GetNodeStatistics("A", &kNone), Res_Ok) << "A never ran at the top";
    EXPECT_NE(lpProfiler->GetNodeStatistics("Frame/D", &kNone), Res_Ok);
    EXPECT_NE(lpProfiler->GetZoneStatistics("D", &kNone), Res_Ok);
    EXPECT_NE(lpProfiler->GetNodeStatistics("", &kNone), Res_Ok);
}

TEST_F(ProfilerZonesTest, EachUpdateClosesOneFrameAndAveragesTheTotals)
{
    RunFrame(lpProfiler, &gqwCounter);
    lpProfiler->UpdateZones();
    lpProfiler->BeginZone("Frame");
    Wait(20);
    lpProfiler->EndZone("Frame");
    lpProfiler->UpdateZones();
    CSys_ProfilerSystem::SZoneStatistics kFrame = Zone("Frame");
    EXPECT_NEAR(kFrame.fTotal * 1000, 20, 1e-3);
    // The first frame sets the average to its own 10 ms instead of pulling it up from zero. The
    // second then gives 10 + (20 - 10) / 10 = 11.
    EXPECT_NEAR(kFrame.fAverage * 1000, 11, 1e-3); // 10 moved a tenth of the way to 20
    // The lookup still succeeds: a zone stays known after a frame in which it did not run, with
    // its call count back at 0.
    EXPECT_EQ(Zone("A").dwCalls, 0u) << "A did not run in the last frame";
    EXPECT_EQ(lpProfiler->HasZoneData(), 1);

    // A frame in which no zone ran has nothing to show.
    lpProfiler->UpdateZones();
    EXPECT_EQ(lpProfiler->HasZoneData(), 0);
    // The empty frame counts as an update too.
    EXPECT_EQ(lpProfiler->GetNumUpdates(), 3u);

    // A zone open across an update is counted in the frame in which it ends.
    lpProfiler->BeginZone("Long");
    Wait(5);
    lpProfiler->UpdateZones();
    // Long is already known by name here, but its call is not counted before it ends.
    EXPECT_EQ(Zone("Long").dwCalls, 0u);
    Wait(5);
    lpProfiler->EndZone("Long");
    lpProfiler->UpdateZones();
    // The call is not split at the update: all 5 + 5 = 10 ms go to the second frame.
    EXPECT_NEAR(Zone("Long").fTotal * 1000, 10, 1e-3);

    lpProfiler->ResetZones();
    EXPECT_EQ(lpProfiler->GetNumZones(), 0u);
    EXPECT_EQ(lpProfiler->HasZoneData(), 0);
}

// The outer R lasts 1 + 2 + 1 = 4 ms and the inner one 2 ms. Adding both totals would give 6 ms
// for a frame of 4, so the zone total takes the outer call only. Self times can be added without
// counting anything twice: 2 ms outside and 2 ms inside.
TEST_F(ProfilerZonesTest, AZoneInsideItselfCountsItsOuterCallInTheTotal)
{
    lpProfiler->BeginZone("R");
    Wait(1);
    lpProfiler->BeginZone("R");
    Wait(2);
    lpProfiler->EndZone();
    Wait(1);
    lpProfiler->EndZone();
    lpProfiler->UpdateZones();
    CSys_ProfilerSystem::SZoneStatistics kR = Zone("R");
    EXPECT_EQ(kR.dwCalls, 2u);
    EXPECT_NEAR(kR.fTotal * 1000, 4, 1e-3);
    EXPECT_NEAR(kR.fSelf * 1000, 4, 1e-3);
    // Per node the inner call keeps its own total, since R/R is a separate place in the tree.
    EXPECT_NEAR(Node("R/R").fTotal * 1000, 2, 1e-3);
}

TEST_F(ProfilerZonesTest, UnbalancedAndWrongCallsAreRefusedOrRepaired)
{
    EXPECT_NE(lpProfiler->EndZone(), Res_Ok) << "nothing open";
    EXPECT_NE(lpProfiler->BeginZone(nullptr), Res_Ok);
    EXPECT_NE(lpProfiler->BeginZone(""), Res_Ok);
    EXPECT_EQ(lpProfiler->GetOpenDepth(), 0u);

    // Ending an outer zone closes the inner ones that were left open.
    lpProfiler->BeginZone("Outer");
    lpProfiler->BeginZone("Forgotten");
    lpProfiler->BeginZone("AlsoForgotten");
    // The name is searched for among the open zones before anything is closed, so an unknown one
    // leaves all three open.
    EXPECT_NE(lpProfiler->EndZone("Unknown"), Res_Ok);
    EXPECT_EQ(lpProfiler->GetOpenDepth(), 3u) << "a wrong name closes nothing";
    EXPECT_EQ(lpProfiler->EndZone("Outer"), Res_Ok);
    EXPECT_EQ(lpProfiler->GetOpenDepth(), 0u);
    lpProfiler->UpdateZones();
    // Zones closed along with Outer count as finished calls and keep their place in the tree.
    EXPECT_EQ(Node("Outer/Forgotten/AlsoForgotten").dwCalls, 1u);

    // Past 256 open zones a begin is refused, and its end is taken back.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(lpProfiler->BeginZone("Deep"), Res_Ok);
    // The profiler has to remember this refused begin. Its matching end returns Res_Ok but uses up
    // the refusal, so the 256 real zones stay open and the caller's pairs still match.
    EXPECT_NE(lpProfiler->BeginZone("Deep"), Res_Ok);
    EXPECT_EQ(lpProfiler->EndZone("Deep"), Res_Ok);
    EXPECT_EQ(lpProfiler->GetOpenDepth(), 256u) << "the end of the refused begin closes nothing";
    // With the refusal used up, the next end closes a real zone: 256 becomes 255.
    EXPECT_EQ(lpProfiler->EndZone(), Res_Ok);
    EXPECT_EQ(lpProfiler->GetOpenDepth(), 255u);
    // A reset also drops the zones that are still open, so no ends are owed for them afterwards.
    lpProfiler->ResetZones();
    EXPECT_EQ(lpProfiler->GetOpenDepth(), 0u);
}

// A name is its text, not its address: one buffer that holds one name and
// then another opens and closes two zones, also past the names the
// profiler keeps by address.
TEST_F(ProfilerZonesTest, AReusedNameBufferNamesTheZoneOfItsText)
{
    char szName[32] = "First";
    lpProfiler->BeginZone(szName);
    Wait(2);
    // The buffer is overwritten while First is still open. The profiler must therefore not read
    // the open zone's name through the caller's pointer.
    std::strcpy(szName, "Second");
    lpProfiler->BeginZone(szName);
    Wait(3);
    EXPECT_EQ(lpProfiler->EndZone(szName), Res_Ok);
    EXPECT_EQ(lpProfiler->GetOpenDepth(), 1u) << "only Second closed";
    std::strcpy(szName, "First");
    EXPECT_EQ(lpProfiler->EndZone(szName), Res_Ok);
    EXPECT_EQ(lpProfiler->GetOpenDepth(), 0u);
    // Ever new buffers, one name each time.
    for (int i = 0; i < 5000; ++i)
    {
        // Begin and end get the same text from two different strings, and both are gone after the
        // statement or the pass. Matching by address alone would fail here or add further zones.
        std::string kName = "Third";
        ASSERT_EQ(lpProfiler->BeginZone(kName.c_str()), Res_Ok);
        ASSERT_EQ(lpProfiler->EndZone(std::string("Third").c_str()), Res_Ok);
    }
    lpProfiler->UpdateZones();
    EXPECT_EQ(Zone("First").dwCalls, 1u);
    // First was open during both waits, 2 + 3 = 5 ms, and Second only during the last 3 ms. The
    // loop never moves the counter, so it adds calls but no time.
    EXPECT_FLOAT_EQ(Zone("First").fTotal, 0.005f);
    EXPECT_EQ(Zone("Second").dwCalls, 1u);
    EXPECT_FLOAT_EQ(Zone("Second").fTotal, 0.003f);
    EXPECT_EQ(Zone("Third").dwCalls, 5000u);
    EXPECT_EQ(lpProfiler->GetNumZones(), 3u);
}

TEST_F(ProfilerZonesTest, TablesListZonesAndTheIndentedCallTreeAndReportTheirLength)
{
    RunFrame(lpProfiler, &gqwCounter);
    lpProfiler->UpdateZones();

    std::string kNodes = NodeTable();
    std::vector<std::string> aLines;
    for (size_t uStart = 0; uStart < kNodes.size();)
    {
        size_t uEnd = kNodes.find('\n', uStart);
        ASSERT_NE(uEnd, std::string::npos) << "every line ends with a line break";
        aLines.push_back(kNodes.substr(uStart, uEnd - uStart));
        uStart = uEnd + 1;
    }
    // One heading line and five nodes. Each level of the tree indents by two blanks, and children
    // stand in the order in which they first ran.
    ASSERT_EQ(aLines.size(), 6u);
    EXPECT_EQ(aLines[0].rfind("call tree", 0), 0u);
    const char* aStarts[] = {"Frame ", "  A ", "  B ", "    C ", "    A "};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(aLines[i + 1].rfind(aStarts[i], 0), 0u) << aLines[i + 1];
    EXPECT_NE(aLines[1].find("10.000"), std::string::npos) << aLines[1];

    unsigned long dwZoneLength = lpProfiler->GetZoneTable(nullptr, 0);
    std::vector<char> aZones(dwZoneLength + 1);
    lpProfiler->GetZoneTable(aZones.data(), dwZoneLength + 1);
    std::string kZones = aZones.data();
    EXPECT_EQ(kZones.size(), dwZoneLength);
    EXPECT_EQ(kZones.rfind("zone", 0), 0u);
    // The line break before each name ties the match to the start of a line, so a letter inside
    // the heading or another row is not taken for a zone.
    size_t uFrame = kZones.find("\nFrame "), uA = kZones.find("\nA "), uB = kZones.find("\nB "),
           uC = kZones.find("\nC ");
    EXPECT_TRUE(uFrame < uA && uA < uB && uB < uC) << "zones in order of first use:\n" << kZones;

    // A short buffer gets the start of the text, terminated.
    char szShort[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    // The return value is the full length even when the text is cut. Six characters of room hold
    // five of text and the terminator.
    EXPECT_EQ(lpProfiler->GetNodeTable(szShort, sizeof(szShort)), kNodes.size());
    EXPECT_STREQ(szShort, "call ");

    // A fresh profiler still gives the headings.
    CSys_ProfilerSystem kFresh;
    EXPECT_GT(kFresh.GetNodeTable(nullptr, 0), 0u);
    EXPECT_EQ(kFresh.HasZoneData(), 0);
}

TEST_F(ProfilerZonesTest, RandomBeginsAndEndsKeepTheProfilerConsistent)
{
    // The seed is fixed, so each run makes the same calls and a failure can be repeated.
    std::mt19937 kRandom(20261217);
    const char* aNames[] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5000; ++i)
    {
        // Of ten picks, five begin a zone, two end the innermost, two end a named one that may not
        // be open, and one updates. Results are ignored, since refusals are expected; what counts
        // is that the state stays consistent.
        unsigned int uPick = kRandom() % 10;
        if (uPick < 5)
            lpProfiler->BeginZone(aNames[kRandom() % 5]);
        else if (uPick < 7)
            lpProfiler->EndZone();
        else if (uPick < 9)
            lpProfiler->EndZone(aNames[kRandom() % 5]);
        else
            lpProfiler->UpdateZones();
        Wait(kRandom() % 3);
        ASSERT_LE(lpProfiler->GetOpenDepth(), 256u);
    }
    // Leftover zones have to be closed before the last update, because a call is counted only in
    // the frame in which it ends.
    while (lpProfiler->GetOpenDepth())
        lpProfiler->EndZone();
    lpProfiler->UpdateZones();
    EXPECT_EQ(lpProfiler->GetNumZones(), 5u);
    for (const char* lpName : aNames)
    {
        CSys_ProfilerSystem::SZoneStatistics kStats = Zone(lpName);
        EXPECT_GE(kStats.fSelf, 0.0f);
        // Self time can't exceed the total, even for names nested in themselves. The small margin
        // allows for float rounding.
        EXPECT_LE(kStats.fSelf, kStats.fTotal + 1e-6f);
    }
    EXPECT_GT(NodeTable().size(), 0u);
}

TEST(ProfilerZoneScopeTest, TheProcessWideProfilerTimesAScope)
{
    CSys_ProfilerSystem* lpProfiler = Sys_GetProfiler();
    ASSERT_NE(lpProfiler, nullptr);
    EXPECT_EQ(Sys_GetProfiler(), lpProfiler);
    // This profiler is shared by the whole process, so depths are compared with the one found here
    // and not with 0.
    unsigned long dwDepth = lpProfiler->GetOpenDepth();
    {
        CSys_ProfileZone kZone("ScopeZoneTest");
        EXPECT_EQ(lpProfiler->GetOpenDepth(), dwDepth + 1);
    }
    EXPECT_EQ(lpProfiler->GetOpenDepth(), dwDepth);
    lpProfiler->UpdateZones();
    CSys_ProfilerSystem::SZoneStatistics kStats;
    ASSERT_EQ(lpProfiler->GetZoneStatistics("ScopeZoneTest", &kStats), Res_Ok);
    // Only the call count is checked. The fixture's counter is not installed here, so the time is
    // not known in advance.
    EXPECT_EQ(kStats.dwCalls, 1u);
}

// Not recording, a scoped zone is neither timed nor listed, only counted for
// the frame the next update closes; zones begun by hand are timed either way.
// Recording again, the same frame gives the same figures as before, and a
// scope opened while recording closes although the recording stops inside it.
TEST_F(ProfilerZonesTest, ScopedZonesAreLeftOutAndCountedWhileNotRecording)
{
    // kInner is destroyed before kOuter, so each pass nests properly: Scoped lasts 3 ms and Inner
    // the last 1 ms of it. Frame is begun by hand and lasts 3 * 3 = 9 ms.
    auto ScopedFrame = [&] {
        lpProfiler->BeginZone("Frame");
        for (int i = 0; i < 3; ++i)
        {
            CSys_ProfileZone kOuter("Scoped", lpProfiler);
            Wait(2);
            CSys_ProfileZone kInner("Inner", lpProfiler);
            Wait(1);
        }
        lpProfiler->EndZone("Frame");
        lpProfiler->UpdateZones();
    };
    EXPECT_EQ(lpProfiler->IsRecording(), 1);
    lpProfiler->SetRecording(0);
    ScopedFrame();
    // Two scopes in each of three passes make 6. The figure belongs to the frame just closed, and
    // so it is 0 again after the recorded frame below.
    EXPECT_EQ(lpProfiler->GetNumSkippedZones(), 6u);
    EXPECT_FLOAT_EQ(Zone("Frame").fTotal, 0.009f);
    CSys_ProfilerSystem::SZoneStatistics kStats = {};
    EXPECT_EQ(lpProfiler->GetZoneStatistics("Scoped", &kStats), Res_Error);
    EXPECT_EQ(lpProfiler->GetNumNodes(), 1u);
    EXPECT_EQ(lpProfiler->GetOpenDepth(), 0u);

    lpProfiler->SetRecording(1);
    ScopedFrame();
    EXPECT_EQ(lpProfiler->GetNumSkippedZones(), 0u);
    EXPECT_EQ(Zone("Scoped").dwCalls, 3u);
    EXPECT_FLOAT_EQ(Zone("Scoped").fTotal, 0.009f);
    // 9 ms in total less the 3 ms of Inner leaves 6 ms.
    EXPECT_FLOAT_EQ(Zone("Scoped").fSelf, 0.006f);
    EXPECT_FLOAT_EQ(Node("Frame/Scoped/Inner").fTotal, 0.003f);

    {
        CSys_ProfileZone kZone("Scoped", lpProfiler);
        lpProfiler->SetRecording(0);
        CSys_ProfileZone kLeftOut("Inner", lpProfiler);
        // Only Scoped is open. It was begun while recording and must be ended by its scope, while
        // Inner, left out at its start, must not end anything when it goes.
        EXPECT_EQ(lpProfiler->GetOpenDepth(), 1u);
    }
    EXPECT_EQ(lpProfiler->GetOpenDepth(), 0u);
    lpProfiler->UpdateZones();
    EXPECT_EQ(Zone("Scoped").dwCalls, 1u);
    EXPECT_EQ(lpProfiler->GetNumSkippedZones(), 1u);
}
