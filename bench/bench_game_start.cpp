// The game's start: from process start to the first presented frame with the
// main menu active, in a child that runs the game's start-up without the
// intro movie (and without the single-instance mutex, so a running game does
// not stop it). Beside it, a child that boots the engine with one empty
// scene to its first frame. Rounds alternate; the best of each is kept.
//
//   bench_game_start [rounds]          the parent: prints both times and the ratio
//   bench_game_start --child game|empty EVENT   one start, signalling EVENT at its first frame
#include "bench_clock.h"
#include "bench_idle_scene.h"

#include "game_startup.h"
#include "game_system.h"

#include "ulmex_scene.h"
#include "ulmex_system.h"

#include "core_system_init.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace
{
HANDLE ghFirstFrame = nullptr;

// After the create hook: one frame (presented), the signal, then the quit a
// player's Alt+F4 or the menu's exit makes.
void FirstFrameAndQuit(CEngine_System& kSystem)
{
    kSystem.MoveTime();
    if (ghFirstFrame)
        SetEvent(ghFirstFrame);
    QuitGame(kSystem.GetGraphics());
}

class CBenchGameSystem : public CSystem
{
public:
    Result OnCreate() override
    {
        const Result kResult = CSystem::OnCreate();
        FirstFrameAndQuit(*this);
        return kResult;
    }
};

class CEmptySystem : public CEngine_System
{
public:
    Result OnCreate() override
    {
        AddScene(new CBenchIdleScene);
        ActivateScene(0, 0, nullptr);
        FirstFrameAndQuit(*this);
        return Res_Ok;
    }
    Result OnDestroy() override { return Res_Ok; }
    Result OnCustom(unsigned long, unsigned long, void*) override { return Res_Ok; }
};

CSystem* MakeBenchSystem() { return new CBenchGameSystem; }

// The game's start-up, every step but the mutex and the movie; windowed so
// the two children open the same kind of window.
int RunGameChild(HINSTANCE hInstance)
{
    StartBaseLibrary(hInstance);
    SEngineBootInfo kBoot;
    FillBootInfo(kBoot, hInstance);
    LoadGameConfig();
    StartServices();
    SGameStartOptions kOptions;
    kOptions.bPlayIntro = 0;
    kOptions.lpMakeSystem = MakeBenchSystem;
    RunGameSystem(kBoot, kOptions);
    ShutDownGame(hInstance);
    return 0;
}

int RunEmptyChild(HINSTANCE hInstance)
{
    InitializeCore(hInstance);
    SEngineBootInfo kBoot;
    FillBootInfo(kBoot, hInstance);
    CEmptySystem* lpSystem = new CEmptySystem;
    lpSystem->Run(&kBoot);
    delete lpSystem;
    DeInitializeCore(hInstance);
    return 0;
}

// A child quits by itself after its first frame; one that has not ended
// within a minute (or never reached its first frame) is ended, with a note,
// so no child outlives the benchmark.
void EndChild(HANDLE hProcess, const wchar_t* lpKind)
{
    if (WaitForSingleObject(hProcess, 60000) == WAIT_OBJECT_0)
        return;
    TerminateProcess(hProcess, 1);
    WaitForSingleObject(hProcess, 10000);
    std::printf("note: a %ls child did not end within 60 s of its first frame and was ended\n", lpKind);
}

// One child start: seconds from CreateProcess to its first frame, or -1.
double TimeChild(const wchar_t* lpKind, int iRound)
{
    wchar_t szEvent[64];
    _snwprintf(szEvent, 63, L"KyrBenchGameStart_%lu_%d", GetCurrentProcessId(), iRound);
    szEvent[63] = 0;
    HANDLE hEvent = CreateEventW(nullptr, TRUE, FALSE, szEvent);
    wchar_t szProgram[MAX_PATH];
    GetModuleFileNameW(nullptr, szProgram, MAX_PATH);
    std::wstring kLine = L"\"" + std::wstring(szProgram) + L"\" --child " + lpKind + L" " + szEvent;
    STARTUPINFOW kStart = {};
    kStart.cb = sizeof(kStart);
    PROCESS_INFORMATION kProcess = {};
    const double d0 = Now();
    if (!CreateProcessW(szProgram, &kLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &kStart, &kProcess))
    {
        CloseHandle(hEvent);
        return -1.0;
    }
    HANDLE hWait[2] = {hEvent, kProcess.hProcess};
    const DWORD dwWhich = WaitForMultipleObjects(2, hWait, FALSE, 120000);
    const double d = Now() - d0;
    EndChild(kProcess.hProcess, lpKind);
    CloseHandle(kProcess.hThread);
    CloseHandle(kProcess.hProcess);
    CloseHandle(hEvent);
    return dwWhich == WAIT_OBJECT_0 ? d : -1.0;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    HINSTANCE hInstance = GetModuleHandleW(nullptr);
    if (argc >= 4 && wcscmp(argv[1], L"--child") == 0)
    {
        ghFirstFrame = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[3]);
        return wcscmp(argv[2], L"game") == 0 ? RunGameChild(hInstance) : RunEmptyChild(hInstance);
    }
    const int iRounds = argc >= 2 ? _wtoi(argv[1]) : 5;
    double dGame = 1e9, dEmpty = 1e9;
    for (int r = 0; r < (iRounds > 0 ? iRounds : 5); ++r)
    {
        const double g = TimeChild(L"game", 2 * r), e = TimeChild(L"empty", 2 * r + 1);
        if (g > 0.0 && g < dGame)
            dGame = g;
        if (e > 0.0 && e < dEmpty)
            dEmpty = e;
    }
    if (dGame >= 1e9 || dEmpty >= 1e9)
    {
        std::printf("a child did not reach its first frame: game start not measured\n");
        return 1;
    }
    std::printf("game start to the first frame (the real main menu)      %8.3f s\n", dGame);
    std::printf("engine start to the first frame (empty scene)            %8.3f s\n", dEmpty);
    std::printf("ratio game / empty:                                      %8.2f  (target <= 3)\n", dGame / dEmpty);
    return 0;
}
