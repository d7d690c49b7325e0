// The script node library's attach and detach.
#include <windows.h>

#include "ulmex_kyr_scripting_api.h"

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
