// Engine boot and shutdown under Wine: a real main window, a Direct3D 9
// device, DirectSound on the null device and recording scenes. Failures
// that need a broken platform (no sound device, no 3D renderer) run in a
// child process of this program with that platform.
#include "ulmex_test_system.h"

#include "ulmex_postprocessor.h"

#include "core_animation_system.h"
#include "core_ggui_popup.h"
#include "core_system_memory.h"
#include "core_test_process.h"

#include <tlhelp32.h>

#include <thread>

using namespace engine_test;

namespace
{
// Threads of this process.
unsigned long CountThreads()
{
    HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (hSnapshot == INVALID_HANDLE_VALUE)
        return 0;
    unsigned long n = 0;
    THREADENTRY32 kEntry{};
    kEntry.dwSize = sizeof(kEntry);
    for (BOOL b = Thread32First(hSnapshot, &kEntry); b; b = Thread32Next(hSnapshot, &kEntry))
        if (kEntry.th32OwnerProcessID == GetCurrentProcessId())
            ++n;
    CloseHandle(hSnapshot);
    return n;
}

// Waits up to a second for the thread count to come down to dwCount
// (threads that were told to stop need a moment to end).
unsigned long SettledThreadCount(unsigned long dwCount)
{
    unsigned long n = CountThreads();
    for (int i = 0; i < 100 && n > dwCount; ++i)
    {
        Sleep(10);
        n = CountThreads();
    }
    return n;
}

class EngineBoot : public ::testing::Test
{
protected:
    CEngineHost kHost{L"ulmex_system_test_log.htm"};
    CCallLog kCalls;
};
} // namespace

// One whole run: the boot wires everything before the create hook, the
// loop runs frames until a scene posts the quit message, and the teardown
// goes in its fixed order and gives back every allocation.
TEST_F(EngineBoot, BootsRunsAndTearsDownInOrder)
{
    CTestSystem kSystem(&kCalls);
    CTestScene* lpFirst = new CTestScene(&kCalls, "first");
    CTestScene* lpSecond = new CTestScene(&kCalls, "second");
    lpFirst->dQuitAfterTicks = 1;

    struct SAtCreate
    {
        bool bDevice = false, bRendererWired = false, bStreamers = false, bCursor = false, bFont = false,
             bWhite = false, bPopupHidden = false;
        DWORD dwTargets = 0;
        std::vector<std::pair<DWORD, DWORD>> kSizes;
        float fDesktopWidth = 0, fViewWidth = 0, fViewHeight = 0;
    } kAt;
    kSystem.kOnCreate = [&](CTestSystem& s) {
        CEngine_System::CGraphics* lpGraphics = s.GetGraphics();
        kAt.bDevice = lpGraphics && lpGraphics->GetDevice() && lpGraphics->GetEngineSystem() == &s;
        kAt.bStreamers = s.GetTextureManager()->GetStreamer() == s.GetStreamer() &&
                         s.GetMaterialTextureManager()->GetStreamer() == s.GetStreamer() &&
                         s.GetModelManager()->GetStreamer() == s.GetStreamer() &&
                         s.GetFontManager()->GetStreamer() == s.GetStreamer() &&
                         s.GetAnimationSystem()->GetAnimationManager()->GetStreamer() == s.GetStreamer() &&
                         s.GetTextureManager()->GetGraphicsSystem() == lpGraphics;
        kAt.bCursor = lpGraphics->GetCursorTexture() != nullptr;
        kAt.bRendererWired = s.GetGuiRenderer() && s.GetScriptSystem() && s.GetAudio()->GetDevice() &&
                             s.GetAudio()->GetEngineSystem() == &s;
        CG_Popup* lpPopup = s.GetGui()->GetDesktopWindow()->GetPopup(0);
        kAt.bPopupHidden = lpPopup && !lpPopup->IsVisible() && lpPopup->GetWidth() == 320.0f;
        kAt.fDesktopWidth = s.GetGui()->GetDesktopWindow()->GetWidth();
        kAt.fViewWidth = lpGraphics->GetViewWidth();
        kAt.fViewHeight = lpGraphics->GetViewHeight();
        if (CEngine_PostProcessor* lpPost = s.GetPostProcessor())
        {
            kAt.dwTargets = lpPost->GetNumRT();
            for (DWORD i = 0; i < lpPost->GetNumRT(); ++i)
                kAt.kSizes.push_back({lpPost->GetRT(i)->GetWidth(), lpPost->GetRT(i)->GetHeight()});
        }
        s.AddScene(lpFirst);
        s.AddScene(lpSecond);
    };
    // Full screen, as the game boots: the device takes the whole
    // 1680 x 1050 screen.
    SEngineBootInfo kInfo = MakeBootInfo(1680, 1050, 1, 1, 4);

    ASSERT_EQ(kSystem.Run(&kInfo), Res_Ok);

    EXPECT_TRUE(kAt.bDevice);
    EXPECT_TRUE(kAt.bStreamers);
    EXPECT_TRUE(kAt.bCursor);
    EXPECT_TRUE(kAt.bRendererWired);
    EXPECT_TRUE(kSystem.bPopupAtCreate);
    EXPECT_TRUE(kAt.bPopupHidden);
    EXPECT_EQ(kAt.fDesktopWidth, kAt.fViewWidth);
    // The back buffer takes the client area: 1680 x 1050 gives quarter
    // targets of 420 x 262.
    EXPECT_EQ(kAt.fViewWidth, 1680.0f);
    EXPECT_EQ(kAt.fViewHeight, 1050.0f);
    ASSERT_EQ(kAt.dwTargets, 13u);
    const std::pair<DWORD, DWORD> kFull{1680, 1050}, kQuarter{420, 262};
    const std::vector<std::pair<DWORD, DWORD>> kExpected{kFull, kFull, kFull, kFull, kFull, kQuarter, {128, 96},
                                                         {64, 48}, kQuarter, {128, 96}, {64, 48}, kQuarter, kQuarter};
    EXPECT_EQ(kAt.kSizes, kExpected);

    // Order of the whole run.
    EXPECT_TRUE(kCalls.InOrder({"system:streamer started", "system:OnCreate", "first:Create", "second:Create",
                                "system:streamer stopped", "first:Invalidate", "second:Invalidate",
                                "system:OnDestroy", "first:Destroy", "second:Destroy", "first:deleted",
                                "second:deleted"}))
        << kCalls.Text();
    EXPECT_FALSE(kSystem.bPostProcessorAtDestroy);
    EXPECT_FALSE(kSystem.StreamerThreadRuns());
    EXPECT_EQ(kCalls.Count("first:Activate"), 0u); // the first scene became active without a call
    EXPECT_EQ(kSystem.GetGraphics(), nullptr);
    EXPECT_EQ(kSystem.GetAudio(), nullptr);
    EXPECT_EQ(kSystem.GetPostProcessor(), nullptr);
    EXPECT_EQ(kSystem.GetNumScenes(), 0u);

    // The console banner and the log.
    for (unsigned long n = 0; n < 3; ++n)
        EXPECT_EQ(kSystem.GetConsole()->GetLineColor(n), 0xFF8080FFul);
    EXPECT_STREQ(kSystem.GetConsole()->GetLine(0), L"===============");
    EXPECT_STREQ(kSystem.GetConsole()->GetLine(1), L"Selvane Console");
    EXPECT_STREQ(kSystem.GetConsole()->GetLine(2), L"===============");
    std::wstring kLog = kHost.LogText();
    for (const wchar_t* lpText : {L"Boot Info", L"Boot Info:", L"Audio Boot time: ", L"Graphics Boot time: ",
                                  L"NetClient Boot time: ", L"System gdNumMemoryAllocations = ", L"Rendering status"})
        EXPECT_NE(kLog.find(lpText), std::wstring::npos) << "missing in the log: " << std::string(lpText, lpText + wcslen(lpText));
    EXPECT_LT(kLog.find(L"Audio Boot time: "), kLog.find(L"NetClient Boot time: "));
}

// A reset of the device goes through the engine's graphics hooks: the
// post-processor takes the view size, the scenes invalidate and restore in
// list order, the windows follow the view and the cursor is set again.
TEST_F(EngineBoot, DeviceResetReachesScenesAndSetsTheCursor)
{
    CTestSystem kSystem(&kCalls);
    CTestScene* lpFirst = new CTestScene(&kCalls, "first");
    CTestScene* lpSecond = new CTestScene(&kCalls, "second");
    bool bCursorBack = false, bSized = false;
    lpFirst->kOnMoveTime = [&](CTestScene& kScene, float, DWORD) {
        if (kScene.kTicks.size() != 1)
            return;
        CEngine_System::CGraphics* lpGraphics = kSystem.GetGraphics();
        lpGraphics->DestroyCursor();
        kSystem.GetPostProcessor()->SetWidth(0);
        kScene.GetDesktop()->SetPosition(0, 0, 5, 5);
        kCalls.Add("reset");
        lpGraphics->UpdateDevice();
        bCursorBack = lpGraphics->GetCursorTexture() != nullptr;
        bSized = kSystem.GetPostProcessor()->GetWidth() == lpGraphics->GetViewWidth() &&
                 kScene.GetDesktop()->GetWidth() == lpGraphics->GetViewWidth();
        PostQuitMessage(0);
    };
    kSystem.kOnCreate = [&](CTestSystem& s) {
        s.AddScene(lpFirst);
        s.AddScene(lpSecond);
    };
    SEngineBootInfo kInfo = MakeBootInfo(320, 240, 1, 0);
    ASSERT_EQ(kSystem.Run(&kInfo), Res_Ok);
    EXPECT_TRUE(kCalls.InOrder({"reset", "first:Invalidate", "second:Invalidate", "first:Restore", "second:Restore"}))
        << kCalls.Text();
    EXPECT_TRUE(bCursorBack);
    EXPECT_TRUE(bSized);
}

// Without graphics and audio the objects exist but are not started: no
// device, no post-processor, the windows take the unstarted view size, and
// the create hook and the loop still run.
TEST_F(EngineBoot, RunsWithoutGraphicsAndAudio)
{
    CTestSystem kSystem(&kCalls);
    CTestScene* lpScene = new CTestScene(&kCalls, "only");
    lpScene->dQuitAfterTicks = 1;
    bool bUnstarted = false;
    kSystem.kOnCreate = [&](CTestSystem& s) {
        bUnstarted = s.GetGraphics() && !s.GetGraphics()->GetDevice() && s.GetAudio() && !s.GetAudio()->GetDevice() &&
                     !s.GetPostProcessor() && s.GetGraphics()->GetEngineSystem() == nullptr;
        s.AddScene(lpScene);
    };
    SEngineBootInfo kInfo = MakeBootInfo(200, 100, 0, 0);
    ASSERT_EQ(kSystem.Run(&kInfo), Res_Ok);
    EXPECT_TRUE(bUnstarted);
    EXPECT_TRUE(kCalls.InOrder({"system:OnCreate", "only:Create", "system:OnDestroy", "only:Destroy"})) << kCalls.Text();
    EXPECT_EQ(kSystem.GetGraphics(), nullptr);
    EXPECT_EQ(kSystem.GetAudio(), nullptr);
    EXPECT_NE(kHost.LogText().find(L"Boot Info"), std::wstring::npos);
}

// Bad boots that need no broken platform: a null record, and no window
// toolkit to make the main window with. Nothing is created, no hook runs.
TEST_F(EngineBoot, RefusesANullRecordAndAMissingMainWindow)
{
    struct SCase
    {
        const char* lpName;
        bool bWithRecord;
        const wchar_t* lpLogLine;
    } kCases[] = {
        {"null record", false, L"CEngine_System::Run: no boot information"},
        {"no main window", true, L"CEngine_System::failed to create main window"},
    };
    for (const SCase& kCase : kCases)
    {
        SCOPED_TRACE(kCase.lpName);
        CCallLog kRecord;
        CTestSystem kSystem(&kRecord);
        SEngineBootInfo kInfo = MakeBootInfo(100, 100);
        CGui_System* lpGui = Gui;
        if (kCase.bWithRecord)
            Gui = nullptr;
        const int dAllocationsBefore = gdNumMemoryAllocations;
        EXPECT_EQ(kSystem.Run(kCase.bWithRecord ? &kInfo : nullptr), Res_Error);
        Gui = lpGui;
        EXPECT_EQ(gdNumMemoryAllocations, dAllocationsBefore);
        EXPECT_TRUE(kRecord.kCalls.empty()) << kRecord.Text();
        EXPECT_EQ(kSystem.GetGraphics(), nullptr);
        EXPECT_EQ(kSystem.GetAudio(), nullptr);
        EXPECT_EQ(kHost.lpSystem->GetNumWindows(), 0u);
        kHost.kLog.kSaver.Close();
        EXPECT_EQ(CEngineHost::Count(logtest::ReadText(kHost.kLog.kPath.c_str()), kCase.lpLogLine), 1u);
        kHost.kLog.kSaver.Save(kHost.kLog.kPath.c_str(), 0);
    }
}

// Passes: one pass with flags 0 until a program sets its own; the flags
// follow the count; an index past them is ignored.
TEST(EngineSystem, PassFlagsFollowThePassCount)
{
    CTestSystem kSystem(nullptr);
    EXPECT_EQ(kSystem.GetGraphicsRenderingPass(), 1u);
    ASSERT_EQ(kSystem.PassFlags().GetNumItems(), 1u);
    EXPECT_EQ(kSystem.GetGraphicsRenderingPassFlags(0), 0u);

    kSystem.SetGraphicsRenderingPassFlags(0, 1);
    EXPECT_EQ(kSystem.SetGraphicsRenderingPass(3), Res_Ok);
    ASSERT_EQ(kSystem.PassFlags().GetNumItems(), 3u);
    for (unsigned long p = 0; p < 3; ++p)
        EXPECT_EQ(kSystem.GetGraphicsRenderingPassFlags(p), 0u);
    EXPECT_EQ(kSystem.SetGraphicsRenderingPassFlags(1, 2), Res_Ok);
    EXPECT_EQ(kSystem.SetGraphicsRenderingPassFlags(3, 7), Res_Ok);
    EXPECT_EQ(kSystem.PassFlags().GetNumItems(), 3u);
    EXPECT_EQ(kSystem.GetGraphicsRenderingPassFlags(1), 2u);
    EXPECT_EQ(kSystem.GetGraphicsRenderingPassFlags(3), 0u);

    // Defaults of the other switches, and the idle callback's profile rule.
    EXPECT_EQ(kSystem.GetAudioRenderingPass(), 1u);
    EXPECT_EQ(kSystem.GetUsePostProcessing(), 1);
    EXPECT_EQ(kSystem.GetRenderScene(), 1);
    EXPECT_EQ(kSystem.GetShouldPresentScene(), 1);
    EXPECT_EQ(kSystem.GetProfile(), 0);
    kSystem.SetProfile(1);
    EXPECT_EQ(EngineIdleCallback(&kSystem), Res_Ok);
    EXPECT_EQ(kSystem.GetProfile(), 0);
    EXPECT_EQ(EngineIdleCallback(nullptr), Res_Ok);
}

// ---------------------------------------------------------------------------
// Boot failures, each in a child process whose platform makes one system
// fail to start. The child checks everything from inside and passes or
// fails; the parent reads its verdict.

namespace
{
const char* const kChildVariable = "KYR_ENGINE_BOOT_CHILD";

std::string ChildExpectation()
{
    char szValue[256] = {};
    DWORD n = GetEnvironmentVariableA(kChildVariable, szValue, sizeof(szValue));
    return n && n < sizeof(szValue) ? std::string(szValue) : std::string();
}

// Sets (or, for null, removes) an environment variable for the life of the object.
class CScopedVariable
{
public:
    CScopedVariable(const char* lpVariableName, const char* lpValue) : kName(lpVariableName)
    {
        char szOld[4096];
        DWORD n = GetEnvironmentVariableA(lpVariableName, szOld, sizeof(szOld));
        bHad = n > 0 && n < sizeof(szOld);
        if (bHad)
            kOld = szOld;
        SetEnvironmentVariableA(lpVariableName, lpValue);
    }
    ~CScopedVariable() { SetEnvironmentVariableA(kName.c_str(), bHad ? kOld.c_str() : nullptr); }

private:
    std::string kName, kOld;
    bool bHad = false;
};

// A string value of the user's Wine settings for the life of the object.
class CScopedWineSetting
{
public:
    CScopedWineSetting(const wchar_t* lpKeyPath, const wchar_t* lpName, const wchar_t* lpValue) : kName(lpName)
    {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, lpKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr) !=
            ERROR_SUCCESS)
        {
            hKey = nullptr;
            return;
        }
        wchar_t szOld[1024];
        DWORD dwType = 0, dwSize = sizeof(szOld);
        bHad = RegQueryValueExW(hKey, lpName, nullptr, &dwType, reinterpret_cast<BYTE*>(szOld), &dwSize) ==
                   ERROR_SUCCESS &&
               dwType == REG_SZ;
        if (bHad)
            kOld.assign(szOld, dwSize / sizeof(wchar_t));
        RegSetValueExW(hKey, lpName, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpValue),
                       static_cast<DWORD>((wcslen(lpValue) + 1) * sizeof(wchar_t)));
    }
    ~CScopedWineSetting()
    {
        if (!hKey)
            return;
        if (bHad)
            RegSetValueExW(hKey, kName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(kOld.c_str()),
                           static_cast<DWORD>(kOld.size() * sizeof(wchar_t)));
        else
            RegDeleteValueW(hKey, kName.c_str());
        RegCloseKey(hKey);
    }
    CScopedWineSetting(const CScopedWineSetting&) = delete;
    CScopedWineSetting& operator=(const CScopedWineSetting&) = delete;

private:
    HKEY hKey = nullptr;
    std::wstring kName, kOld;
    bool bHad = false;
};
} // namespace

// Runs only as the child (disabled in ordinary runs): KYR_ENGINE_BOOT_CHILD
// holds "audio" or "graphics".
TEST(EngineBootChild, DISABLED_FailsCleanly)
{
    const std::string kWhich = ChildExpectation();
    ASSERT_FALSE(kWhich.empty()) << "runs as a child of EngineBootFailure only";
    CEngineHost kHost(L"ulmex_system_child_log.htm");
    // The first boot also sets up what a process keeps once started (the
    // platform's own driver threads, tables made on first use); the second
    // must give back everything it took.
    for (int iRun = 0; iRun < 2; ++iRun)
    {
        SCOPED_TRACE(iRun == 0 ? "first boot" : "second boot");
        CCallLog kCalls;
        const unsigned long dwThreadsBefore = CountThreads();
        CTestSystem* lpSystem = new CTestSystem(&kCalls);
        // A boot that succeeds after all must not wait in its loop.
        lpSystem->kOnCreate = [](CTestSystem&) { PostQuitMessage(0); };
        SEngineBootInfo kInfo = MakeBootInfo(320, 240);
        const int dAllocationsBefore = gdNumMemoryAllocations;

        EXPECT_EQ(lpSystem->Run(&kInfo), Res_Error);

        if (iRun == 1)
        {
            EXPECT_EQ(gdNumMemoryAllocations, dAllocationsBefore);
        }
        EXPECT_FALSE(lpSystem->StreamerThreadRuns());
        EXPECT_EQ(lpSystem->GetGraphics(), nullptr);
        EXPECT_EQ(lpSystem->GetAudio(), nullptr);
        delete lpSystem;
        if (iRun == 1)
        {
            EXPECT_EQ(SettledThreadCount(dwThreadsBefore), dwThreadsBefore);
        }
        EXPECT_TRUE(kCalls.InOrder({"system:streamer started", "system:OnDestroy", "system:streamer stopped"}))
            << kCalls.Text();
        EXPECT_EQ(kCalls.Count("system:OnCreate"), 0u);
        EXPECT_EQ(kHost.lpSystem->GetNumWindows(), 0u);
    }
    const std::wstring kLine = L"CEngine_System::failed to initialize " +
                               std::wstring(kWhich.begin(), kWhich.end()) + L" system";
    std::wstring kLog = kHost.LogText();
    EXPECT_EQ(CEngineHost::Count(kLog, kLine), 2u);
    EXPECT_EQ(CEngineHost::Count(kLog, L"Boot Info"), 0u);
}

TEST(EngineBootFailure, AudioAndGraphicsFailuresUndoTheBoot)
{
    // Wine's settings that take the sound drivers away (an empty driver
    // list) and the 3D renderer (no3d); both are read when a process loads
    // its drivers, so they reach the child only. The test program runs
    // alone, so no other program starts meanwhile.
    struct SCase
    {
        const char* lpWhich;
        const wchar_t* lpKey;
        const wchar_t* lpValueName;
        const wchar_t* lpValue;
    } kCases[] = {
        {"audio", L"Software\\Wine\\Drivers", L"Audio", L""},
        {"graphics", L"Software\\Wine\\Direct3D", L"renderer", L"no3d"},
    };
    for (const SCase& kCase : kCases)
    {
        SCOPED_TRACE(kCase.lpWhich);
        CScopedVariable kChild(kChildVariable, kCase.lpWhich);
        CScopedWineSetting kPlatform(kCase.lpKey, kCase.lpValueName, kCase.lpValue);
        // The child may send to this process's windows while it starts
        // its window and devices: this thread keeps taking messages.
        SProgramRun kRun;
        volatile bool bDone = false;
        std::thread kWaiter([&] {
            kRun = RunProgram(ProgramBesideTest(L"ulmex_tests.exe"),
                              {L"--gtest_filter=EngineBootChild.*", L"--gtest_also_run_disabled_tests",
                               L"--gtest_color=no"},
                              60000);
            bDone = true;
        });
        while (!bDone)
        {
            DrainMessages();
            Sleep(5);
        }
        kWaiter.join();
        ASSERT_TRUE(kRun.bFinished) << kRun.kOutput;
        EXPECT_EQ(kRun.dwExitCode, 0u) << kRun.kOutput;
        EXPECT_NE(kRun.kOutput.find("[  PASSED  ] 1 test"), std::string::npos) << kRun.kOutput;
    }
}

// A boot that runs a frame and shuts down gives back what it counted. The
// loop's first boot is left out: the platform and the resource managers keep
// what they make on first use.
TEST_F(EngineBoot, RepeatedBootsGiveBackTheirAllocations)
{
    std::vector<int> kDeltas;
    for (int iRun = 0; iRun < 3; ++iRun)
    {
        const int dBefore = gdNumMemoryAllocations;
        {
            CTestSystem kSystem(&kCalls);
            CTestScene* lpScene = new CTestScene(&kCalls, "only");
            lpScene->dQuitAfterTicks = 1;
            kSystem.kOnCreate = [&](CTestSystem& s) { s.AddScene(lpScene); };
            SEngineBootInfo kInfo = MakeBootInfo(320, 200);
            ASSERT_EQ(kSystem.Run(&kInfo), Res_Ok);
        }
        kDeltas.push_back(gdNumMemoryAllocations - dBefore);
    }
    EXPECT_EQ(kDeltas[1], 0) << "first " << kDeltas[0] << ", second " << kDeltas[1] << ", third " << kDeltas[2];
    EXPECT_EQ(kDeltas[2], 0) << "first " << kDeltas[0] << ", second " << kDeltas[1] << ", third " << kDeltas[2];
}

// Run's stages on their own, as a host that keeps one boot for many uses
// drives them: Boot ends after the create hook with the system whole and
// no loop run, frames made by hand tick the scene, and ShutDown tears down
// in Run's order and gives back what the boot took; a null record fails in
// Boot.
TEST_F(EngineBoot, BootFramesByHandAndShutDownAsRunDoes)
{
    EXPECT_EQ(CTestSystem(&kCalls).Boot(nullptr), Res_Error);
    std::vector<int> kDeltas;
    for (int iRun = 0; iRun < 2; ++iRun)
    {
        const int dBefore = gdNumMemoryAllocations;
        {
            CTestSystem kSystem(&kCalls);
            CTestScene* lpScene = new CTestScene(&kCalls, "only");
            kSystem.kOnCreate = [&](CTestSystem& s) { s.AddScene(lpScene); };
            SEngineBootInfo kInfo = MakeBootInfo(320, 200);
            ASSERT_EQ(kSystem.Boot(&kInfo), Res_Ok);
            EXPECT_TRUE(kSystem.StreamerThreadRuns());
            ASSERT_NE(kSystem.GetGraphics(), nullptr);
            EXPECT_EQ(kSystem.GetGui()->GetDesktopWindow()->GetWidth(), 320.0f);
            EXPECT_TRUE(lpScene->kTicks.empty());
            for (int i = 0; i < 1000 && lpScene->kTicks.empty(); ++i)
            {
                Sleep(1);
                kSystem.MoveTime();
            }
            EXPECT_FALSE(lpScene->kTicks.empty());
            EXPECT_FALSE(lpScene->kPasses.empty());
            EXPECT_EQ(kSystem.ShutDown(), Res_Ok);
            EXPECT_FALSE(kSystem.StreamerThreadRuns());
            EXPECT_EQ(kSystem.GetGraphics(), nullptr);
            EXPECT_EQ(kSystem.GetNumScenes(), 0u);
        }
        kDeltas.push_back(gdNumMemoryAllocations - dBefore);
    }
    EXPECT_TRUE(kCalls.InOrder({"system:streamer started", "system:OnCreate", "only:Create", "system:streamer stopped",
                                "only:Invalidate", "system:OnDestroy", "only:Destroy", "only:deleted"}))
        << kCalls.Text();
    EXPECT_EQ(kDeltas[1], 0) << "first " << kDeltas[0] << ", second " << kDeltas[1];
}
