// The editor program: a desktop program without arguments.
#include <windows.h>

#include "kyr_editor_system.h"

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, PWSTR, int) { return EditorRun(hInstance); }
