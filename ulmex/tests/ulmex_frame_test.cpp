// The engine frame (MoveTime) on a booted engine with a real window and
// device, on fake clocks: the game timer's millisecond clock and the counter
// of the tick-wall timer, which the test scene advances to fake slow ticks.
#include "ulmex_frame_test_system.h"

#include "core_test_log.h"

#include <atomic>
#include <thread>

using namespace frame_test;

namespace
{
// One frame, prepared and checked. Ticks are made due by moving the game
// clock; the scene's MoveTime moves the counter by fTickWall per tick.
struct SFrameCase
{
    const char* lpName;
    unsigned long dwDueTicks;
    float fTickWall;
    unsigned long dwPasses; // 0: the pass set-up is left as booted (one pass, flags 0)
    unsigned long aFlags[3];
    int bPostProcess;
    DWORD dwSceneGuiFlag; // what pass 0 sets the GUI flag to
    int bRenderProfiler;
    float fSkipFrameTime;
    int bMinimised;
    int bLockHeld;
    // Expected.
    std::vector<DWORD> aTicks;
    float fAnimationStep;
    std::vector<int> aPassIntoTargets; // per pass drawn: 1 into the post-processing targets
    int bGuiDrawn;
    int bProfilerDrawn;
    int dAudioPasses;
    float fSkipAfter;
};
} // namespace

TEST(EngineFrame, FramesOnAFakeClockFollowTheTickPassAndRenderRules)
{
    const SFrameCase aCases[] = {
        {"no tick due", 0, 0.0f, 0, {}, 0, 1, 0, 0.0f, 0, 0, {}, 0.0f, {0}, 1, 0, 1, 0.0f},
        {"three fast ticks", 3, 0.001f, 0, {}, 0, 1, 0, 0.0f, 0, 0, {0, 1, 2}, 0.048f, {0}, 1, 0, 1, 0.0f},
        {"the cap after the second tick", 5, 0.03f, 0, {}, 0, 1, 0, 0.0f, 0, 0, {0, 1}, 0.08f, {0}, 1, 0, 1, 0.0f},
        {"minimised", 2, 0.0f, 0, {}, 0, 1, 0, 0.0f, 1, 0, {}, 0.0f, {}, 0, 0, 0, 0.0f},
        {"pass flags 1, 2, 0", 0, 0.0f, 3, {1, 2, 0}, 1, 1, 0, 0.0f, 0, 0, {}, 0.0f, {1, 0, 0}, 1, 0, 1, 0.0f},
        {"pass flags 0, 0, 0", 0, 0.0f, 3, {0, 0, 0}, 1, 1, 0, 0.0f, 0, 0, {}, 0.0f, {1, 1, 1}, 1, 0, 1, 0.0f},
        {"after unflagged passes", 0, 0.0f, 1, {0}, 0, 1, 0, 0.0f, 0, 0, {}, 0.0f, {0}, 1, 0, 1, 0.0f},
        {"GUI flag 0", 1, 0.0f, 1, {0}, 0, 0, 1, 0.0f, 0, 0, {0}, 0.016f, {0}, 0, 1, 1, 0.0f},
        {"skip time, no tick", 0, 0.0f, 0, {}, 0, 1, 0, 0.5f, 0, 0, {}, 0.0f, {}, 0, 0, 1, 0.5f},
        {"skip time, a slow tick", 1, 0.3f, 0, {}, 0, 1, 0, 0.5f, 0, 0, {0}, 0.016f, {}, 0, 0, 1, 0.2f},
        {"skip time used up", 1, 0.3f, 0, {}, 0, 1, 0, 0.2f, 0, 0, {0}, 0.016f, {0}, 1, 0, 1, -0.1f},
        {"device lock held", 2, 0.0f, 0, {}, 0, 1, 0, 0.0f, 0, 1, {0, 1}, 0.032f, {}, 0, 0, 1, 0.0f},
    };

    RunEngine(1024, 600, [&](CFrameSystem& kSystem, CRecordingScene& kScene) {
        CFakeClocks kClocks;
        for (const SFrameCase& c : aCases)
        {
            SCOPED_TRACE(c.lpName);
            kSystem.SetGraphicsRenderingPass(c.dwPasses ? c.dwPasses : 1);
            for (unsigned long p = 0; p < c.dwPasses; ++p)
                kSystem.SetGraphicsRenderingPassFlags(p, c.aFlags[p]);
            kSystem.SetUsePostProcessing(c.bPostProcess);
            kScene.dwGuiFlagInPass0 = c.dwSceneGuiFlag;
            kScene.fTickWall = c.fTickWall;
            kScene.bWhitePass0 = c.bRenderProfiler;
            CEngine_Scene::bRenderProfiler = c.bRenderProfiler;
            CEngine_Scene::fSkipFrameTime = c.fSkipFrameTime;
            kClocks.MakeTicksDue(kSystem, c.dwDueTicks);
            kScene.Reset();
            const float fAnimationBefore = kScene.AnimationTime();
            float* lpStats = kSystem.GetStats();
            for (int i = 0; i < 6; ++i)
                lpStats[i] = -1.0f;

            if (c.bMinimised)
                ShowWindow(kSystem.GetHwnd(0), SW_MINIMIZE);
            std::atomic<int> dHeld{0}, dRelease{0};
            std::thread kHolder;
            if (c.bLockHeld)
            {
                kHolder = std::thread([&] {
                    kSystem.GetGraphics()->GetExclusiveDeviceAccess();
                    dHeld = 1;
                    while (!dRelease)
                        Sleep(1);
                    kSystem.GetGraphics()->ReleaseExclusiveDeviceAccess();
                });
                while (!dHeld)
                    Sleep(1);
            }
            ASSERT_EQ(kSystem.MoveTime(), Res_Ok);
            if (c.bLockHeld)
            {
                dRelease = 1;
                kHolder.join();
            }
            // The overlay darkens the left 900 pixels of what the scene drew white.
            const int bProfilerDark = c.bRenderProfiler ? ReadBackBufferPixel(kSystem, 450, 500) < 0x606060u : 0;
            if (c.bRenderProfiler)
            {
                EXPECT_EQ(ReadBackBufferPixel(kSystem, 950, 500), 0xFFFFFFu);
            }
            if (c.bMinimised)
            {
                ShowWindow(kSystem.GetHwnd(0), SW_RESTORE);
                Pump();
            }

            EXPECT_EQ(kScene.aTicks, c.aTicks);
            EXPECT_NEAR(kScene.AnimationTime() - fAnimationBefore, c.fAnimationStep, 1e-4f);
            EXPECT_EQ(kScene.aPassIntoTargets, c.aPassIntoTargets);
            EXPECT_EQ(kScene.dGuiRenders > 0, c.bGuiDrawn != 0);
            EXPECT_EQ(bProfilerDark, c.bProfilerDrawn);
            EXPECT_EQ(kScene.dAudioPasses, c.dAudioPasses);
            EXPECT_NEAR(CEngine_Scene::fSkipFrameTime, c.fSkipAfter, 1e-4f);
            EXPECT_EQ(kSystem.GetGraphics()->TryExclusiveDeviceAccess(), 1) << "the frame left the lock";
            kSystem.GetGraphics()->ReleaseExclusiveDeviceAccess();
            // A minimised frame records only the time since the last frame.
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(lpStats[i] == -1.0f, c.bMinimised != 0) << "statistic " << i;
            EXPECT_NE(lpStats[5], -1.0f);
        }
        CEngine_Scene::bRenderProfiler = 0;
        CEngine_Scene::fSkipFrameTime = 0.0f;
    });
}

TEST(EngineFrame, TheProfilerDumpWritesItsTablesBetweenTheFixedLinesOnce)
{
    RunEngine(640, 480, [&](CFrameSystem& kSystem, CRecordingScene&) {
        kSystem.MoveTime(); // the zones have run once
        std::vector<std::wstring> aLines;
        {
            logtest::CScratchLog kLog(L"frame_profiler_dump.html");
            CEngine_Scene::bWriteProfilerToFile = 1;
            kSystem.MoveTime();
            EXPECT_EQ(CEngine_Scene::bWriteProfilerToFile, 0);
            kSystem.MoveTime(); // no second dump
            aLines = kLog.Lines();
        }
        ASSERT_EQ(aLines.size(), 13u);
        const wchar_t* aHead[] = {L"<br>", L"<h3></hr>", L"<h3>Profile Data:</hr>", L"<hr>", L"<pre>"};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(aLines[i], aHead[i]);
        // The zone table in order of first use, each zone once.
        const std::wstring& kZones = aLines[5];
        EXPECT_EQ(kZones.substr(kZones.size() - 4), L"<br>");
        const wchar_t* aZones[] = {L"\nFrame ", L"\nSystemPreprocess ", L"\nSystemCounter ", L"\nSystemMainLoop ",
                                   L"\nSystemAnimationUpdate ", L"\nGraphicsRendering "};
        size_t uLast = 0;
        for (const wchar_t* lpZone : aZones)
        {
            size_t uAt = kZones.find(lpZone);
            EXPECT_NE(uAt, std::wstring::npos) << lpZone;
            EXPECT_GT(uAt, uLast) << lpZone;
            uLast = uAt;
        }
        EXPECT_EQ(aLines[6], L"<br>");
        EXPECT_EQ(aLines[7], L"<br>");
        // "len = n" gives the bytes of the call-tree text that follows as wide
        // characters with its terminating NUL, then the line's "<br>".
        int iLength = -1;
        ASSERT_EQ(swscanf(aLines[8].c_str(), L"len = %d<br>", &iLength), 1) << aLines[8];
        const std::wstring& kNodes = aLines[9];
        ASSERT_EQ(kNodes.size(), static_cast<size_t>(iLength) + 1 + 4);
        EXPECT_EQ(kNodes[iLength], L'\0');
        EXPECT_EQ(kNodes.substr(iLength + 1), L"<br>");
        EXPECT_NE(kNodes.find(L"\nFrame "), std::wstring::npos);
        EXPECT_NE(kNodes.find(L"\n  SystemMainLoop "), std::wstring::npos) << "nested under Frame";
        EXPECT_EQ(aLines[10], L"</pre>");
        EXPECT_EQ(aLines[11], L"<hr>");
        EXPECT_EQ(aLines[12], L"<br>");
    });
}

// The scene's scoped zones are timed only in frames whose tables the overlay
// shows or the dump writes; outside frames the profiler records as before. A
// dump asked after a frame that left them out waits for a frame that timed
// them and writes that one.
TEST(EngineFrame, ScopedZonesAreTimedOnlyForTheOverlayAndTheDump)
{
    RunEngine(640, 480, [&](CFrameSystem& kSystem, CRecordingScene& kScene) {
        CFakeClocks kClocks;
        CSys_ProfilerSystem* lpProfiler = Sys_GetProfiler();
        kScene.lpTickZone = "RecordingSceneTick";
        auto Frame = [&] {
            kClocks.MakeTicksDue(kSystem, 1);
            kSystem.MoveTime();
        };
        auto Calls = [&](const std::wstring& kZones) {
            unsigned long dwCalls = 0;
            const size_t uAt = kZones.find(L"\nRecordingSceneTick ");
            if (uAt != std::wstring::npos)
                swscanf(kZones.c_str() + uAt + 1, L"RecordingSceneTick %lu", &dwCalls);
            return dwCalls;
        };
        Frame();
        EXPECT_EQ(lpProfiler->GetNumSkippedZones(), 1u) << "one tick, its zone left out";
        EXPECT_EQ(lpProfiler->IsRecording(), 1) << "outside the frame";
        CEngine_Scene::bRenderProfiler = 1;
        Frame();
        CEngine_Scene::bRenderProfiler = 0;
        EXPECT_EQ(lpProfiler->GetNumSkippedZones(), 0u);
        CSys_ProfilerSystem::SZoneStatistics kStats = {};
        ASSERT_EQ(lpProfiler->GetZoneStatistics("RecordingSceneTick", &kStats), Res_Ok);
        EXPECT_EQ(kStats.dwCalls, 1u);
        Frame();
        std::vector<std::wstring> aLines;
        std::vector<int> aFlagAfter;
        {
            logtest::CScratchLog kLog(L"frame_profiler_dump_waits.html");
            CEngine_Scene::bWriteProfilerToFile = 1;
            for (int i = 0; i < 3; ++i)
            {
                Frame();
                aFlagAfter.push_back(CEngine_Scene::bWriteProfilerToFile);
            }
            aLines = kLog.Lines();
        }
        CEngine_Scene::bWriteProfilerToFile = 0;
        kScene.lpTickZone = nullptr;
        EXPECT_EQ(aFlagAfter, (std::vector<int>{1, 0, 0})) << "written by the second frame, once";
        ASSERT_EQ(aLines.size(), 13u);
        EXPECT_EQ(Calls(aLines[5]), 1u) << "the recorded frame's zone";
    });
}
