// The game program's start-up and shutdown, step by step, for WinMain and for
// the start-up benchmark (which runs them without the intro movie). In
// order:
//    1 the single-instance mutex (a second game ends here with 0),
//    2 the crash-dump filter, 3 the base library, 4 the packages,
//    5 and 6 the boot record and the streaming switches,
//    7 the configuration, 8 the display-mode question,
//    9 the intro movie, 10 the sockets, 11 Steam (and its statistics),
//   12 and 13 the system object and the engine's run,
//   14 to 16 Steam, the configuration and the base library down again.
// Steps 14 to 16 run whether or not the system object could be made. A player
// who closes the intro movie (Alt+F4) ends the game there: steps 12 and 13
// are left out.
#pragma once

#include <windows.h>

#include "ulmex_system.h"

class CSystem;

// The named mutex that keeps a second game from starting.
#define KYR_GAME_MUTEX_NAME L"TidesOfEmber_5445-6854-3267-194-33"

struct SGameStartOptions
{
    int bPlayIntro = 1; // step 9
    // Makes the system object (null: a CSystem); it is deleted through its
    // virtual destructor.
    CSystem* (*lpMakeSystem)() = nullptr;
};

// Step 1: the mutex, created owned. Null when another game holds it (the
// handle returned then is closed).
HANDLE AcquireGameMutex();
// Steps 2 to 4.
void StartBaseLibrary(HINSTANCE hInstance);
// Steps 5 and 6: 1680 x 1050 at (0, 0), "Game - KyR", window mode 1, the
// three switches 1; heavy streaming and material textures on.
void FillBootInfo(SEngineBootInfo& kBoot, HINSTANCE hInstance);
// Step 7: "Loading config file...", then config\game_kyr.config.txt; a
// missing or unreadable file leaves the defaults.
void LoadGameConfig();
// Step 8: 4 (full screen), or 1 when windowed mode is allowed and the player
// answers anything but Yes to "Run game in fullscreen mode?".
unsigned long AskWindowMode();
// Step 9's file for a language number: the Russian movie for 1, else the
// English one.
const wchar_t* IntroMovieFor(unsigned long dwLanguage);
// Step 9.
void PlayIntroMovie(HINSTANCE hInstance);
// Steps 10 and 11.
void StartServices();
// Steps 12 and 13: the system object and CEngine_System::Run. Res_Error when
// the system object could not be made or the engine could not start (no main
// window, for one), logged.
Result RunGameSystem(SEngineBootInfo& kBoot, const SGameStartOptions& kOptions);
// Steps 14 to 16 (the mutex stays with the process).
void ShutDownGame(HINSTANCE hInstance);
// All steps. 0 when the game ran (or a second game, or the player closed the
// intro movie); 1 when the engine could not start, so a launcher sees the
// failure.
int RunGame(HINSTANCE hInstance, const SGameStartOptions& kOptions);
