// The library exports of plugin_world.dll (the plug-in contract of the editor).
#include <windows.h>

#include "kyr_editor_plugin_library.h"
#include "plugin_world.h"

KYR_EDITOR_PLUGIN_EXPORTS(CPluginSystem, L"resources", L"World Editor PlugIn",
                          L"World editor plugin used to create/edit world data: levels.")

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
