// The library exports of plugin_entity.dll (the plug-in contract of the editor).
#include <windows.h>

#include "kyr_editor_plugin_library.h"
#include "plugin_entity_shell_system.h"

KYR_EDITOR_PLUGIN_EXPORTS(CPluginSystem, L"resources", L"Entity Editor PlugIn",
                          L"Entity editor plugin used to create/edit entities. Entity graphs, attachments and "
                          L"animated objects are edited as node graphs and shown in a live preview.")

// The library's entry point: nothing to set up or tear down.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
