// The game benchmarks' process body: the game's start-up without the mutex
// and the movie, windowed, with the benchmark's own system in place of the
// game's (its create hook measures and posts the quit).
#pragma once

#include "game_startup.h"
#include "game_system.h"

#include <cstdio>

inline int RunBenchGame(CSystem* (*lpMakeSystem)())
{
    std::setvbuf(stdout, nullptr, _IONBF, 0); // the figures stand even if the shut-down fails
    HINSTANCE hInstance = GetModuleHandleW(nullptr);
    StartBaseLibrary(hInstance);
    SEngineBootInfo kBoot;
    FillBootInfo(kBoot, hInstance);
    kBoot.dwWindowMode = 1;
    LoadGameConfig();
    StartServices();
    SGameStartOptions kOptions;
    kOptions.bPlayIntro = 0;
    kOptions.lpMakeSystem = lpMakeSystem;
    RunGameSystem(kBoot, kOptions);
    ShutDownGame(hInstance);
    return 0;
}
