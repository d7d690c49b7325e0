// The game client library's attach and detach: nothing to do.
#include <windows.h>

#include "game_kyr_client_api.h"

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
