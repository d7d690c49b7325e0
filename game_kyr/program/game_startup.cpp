/*
 * Takes the process from a named-mutex check through core start-up, configuration, intro movie and
 * services into the engine's run, then takes it all down again. RunGame fixes the order, because
 * each step leaves globals such as Log, GlobalConfig and MM, or fields of the boot record, for
 * later steps to use. The boot record starts with window mode 1, which the answer to the display
 * question replaces before the engine reads it.
 */
#include "game_startup.h"

#include "game_crashdump.h"
#include "game_intro_movie.h"
#include "game_system.h"

#include "ulmex_framepacer.h"
#include "ulmex_kyr_database_config.h"
#include "ulmex_kyr_database_steam.h"

#include "core_file_saver.h"
#include "core_gui_system.h"
#include "core_net_socket.h"
#include "core_system_init.h"
#include "core_system_loglevels.h"
#include "core_system_memory.h"
#include "core_system_packagemanager.h"

#include <cwchar>
#include <new>

namespace
{
// The text goes through "%s", so a percent sign in it is not taken for a format.
void LogStep(const wchar_t* lpText)
{
    if (Log)
        Log->Write(Log_Normal, L"%s", lpText);
}

CSystem* MakeDefaultSystem() { return new (std::nothrow) CSystem; }

// The test driver's frame limit (KYR_FRAME_LIMIT); without it the game draws
// as fast as it can.
void ApplyFrameLimit()
{
    // The limit is set first and then read back; a limit of 0 logs nothing.
    EngineFramePacer().SetLimit(FrameLimitFromEnvironment());
    if (EngineFramePacer().GetLimit() && Log)
        Log->Write(Log_Normal, L"Frame limit: %lu a second", EngineFramePacer().GetLimit());
}
} // namespace

HANDLE AcquireGameMutex()
{
    // The call also succeeds when the name already exists, so the last error tells the two cases
    // apart. It must be read before another call can change it.
    HANDLE hMutex = CreateMutexW(nullptr, TRUE, KYR_GAME_MUTEX_NAME);
    if (GetLastError() != ERROR_ALREADY_EXISTS)
        return hMutex;
    if (hMutex)
        CloseHandle(hMutex);
    return nullptr;
}

void StartBaseLibrary(HINSTANCE)
{
    // The filter goes in before the core, so a crash during the core's own start-up reaches it
    // too.
    SetUnhandledExceptionFilter(TopLevelExceptionFilter);
    InitializeCore(GetModuleHandleW(nullptr));
    if (PackageManager)
        PackageManager->AddPackagesFromFolder(L"packages");
}

void FillBootInfo(SEngineBootInfo& kBoot, HINSTANCE hInstance)
{
    kBoot = SEngineBootInfo{};
    kBoot.hInstance = hInstance;
    kBoot.dwWindowMode = 1;
    kBoot.dwWidth = 1680;
    kBoot.dwHeight = 1050;
    // _snwprintf writes no terminator when the text fills the count, hence the zero set by hand.
    _snwprintf(kBoot.szTitle, 2047, L"%s", L"Game - KyR");
    kBoot.szTitle[2047] = 0;
    kBoot.dUseGraphics = 1;
    kBoot.dUseAudio = 1;
    kBoot.dReserved = 1;
    gbUseHeavyStreaming = 1;
    gbUseMaterialTextures = 1;
}

void LoadGameConfig()
{
    if (!GlobalConfig)
        return;
    LogStep(L"Loading config file...");
    GlobalConfig->LoadFromFile(KYR_CONFIG_FILE, nullptr);
}

unsigned long AskWindowMode()
{
    // Without a configuration, windowed mode counts as not allowed and no question is shown.
    if (!GlobalConfig || GlobalConfig->bAllowWindowedMode != 1)
        return 4;
    const int dAnswer =
        MessageBoxW(nullptr, L"Run game in fullscreen mode?", L"Tides of Ember", MB_ICONQUESTION | MB_YESNO);
    return dAnswer == IDYES ? 4 : 1;
}

const wchar_t* IntroMovieFor(unsigned long dwLanguage)
{
    return dwLanguage == 1 ? L"movies\\kyr\\intro_russian.wmv" : L"movies\\kyr\\intro_english.wmv";
}

void PlayIntroMovie(HINSTANCE hInstance)
{
    if (GlobalConfig)
        PlayIntro(hInstance, IntroMovieFor(GlobalConfig->dwLanguage));
}

void StartServices()
{
    LogStep(L"Initializing sockets...");
    InitializeSockets();
    LogStep(L"Initializing steam...");
    // The statistics build on Steam, so they are skipped when it did not start.
    if (InitializeSteam() == Res_Ok)
        InitializeSteamStats();
}

Result RunGameSystem(SEngineBootInfo& kBoot, const SGameStartOptions& kOptions)
{
    LogStep(L"Creating system...");
    CSystem* lpSystem = (kOptions.lpMakeSystem ? kOptions.lpMakeSystem : MakeDefaultSystem)();
    if (!lpSystem)
    {
        FileReport(Log_Error, L"RunGameSystem: the system object could not be made");
        return Res_Error;
    }
    if (MM)
        MM->AddAllocation(lpSystem, L"game_kyr", static_cast<unsigned long>(sizeof(CSystem)), __LINE__, 1, L"");
    IncreaseMemoryCount();
    if (Gui)
        Gui->DestroyBackBuffer();
    SetCursor(nullptr);
    ApplyFrameLimit();
    const Result r = lpSystem->Run(&kBoot);
    if (r != Res_Ok)
        FileReport(Log_Error, L"RunGameSystem: the engine could not start");
    // This part runs after a failed start as well; the tracker's entry goes while the pointer is
    // still valid.
    if (MM)
        MM->RemoveAllocation(lpSystem);
    delete lpSystem;
    DecreaseMemoryCount();
    return r;
}

void ShutDownGame(HINSTANCE hInstance)
{
    SteamStoreStats();
    DeInitializeSteam();
    DeInitializeSteamStats();
    // Saved after the run, so the file takes in the cursor switch from QuitGame and the view size
    // from CSystem::OnDestroy.
    if (GlobalConfig)
    {
        LogStep(L"Saving config file...");
        GlobalConfig->SaveToFile(KYR_CONFIG_FILE);
    }
    DeInitializeSockets();
    DeInitializeCore(hInstance);
}

int RunGame(HINSTANCE hInstance, const SGameStartOptions& kOptions)
{
    // The handle is not kept; Windows closes it when the process ends, so the name stays taken
    // until then.
    if (!AcquireGameMutex())
        return 0;
    StartBaseLibrary(hInstance);
    SEngineBootInfo kBoot;
    FillBootInfo(kBoot, hInstance);
    LoadGameConfig();
    kBoot.dwWindowMode = AskWindowMode();
    if (kOptions.bPlayIntro)
        PlayIntroMovie(hInstance);
    StartServices();
    int iExit = 0;
    // When the movie was closed, the run is skipped and the exit code stays 0.
    if (!kOptions.bPlayIntro || !IntroQuitRequested())
        iExit = RunGameSystem(kBoot, kOptions) == Res_Ok ? 0 : 1;
    ShutDownGame(hInstance);
    return iExit;
}
