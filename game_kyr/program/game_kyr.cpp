// The game program's process entry. It reads no command line.
#include "game_startup.h"

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, PWSTR, int)
{
    SGameStartOptions kOptions;
    return RunGame(hInstance, kOptions);
}
