// The library exports of plugin_flare.dll (the plug-in contract of the editor).
#include <windows.h>

#include "kyr_editor_plugin_library.h"
#include "plugin_flare.h"

KYR_EDITOR_PLUGIN_EXPORTS(CPluginSystem, L"resources", L"Flare Editor PlugIn",
                          L"Flare Editor used to edit lens flares.")

// Answers 1 and does nothing: the flare is rebuilt on every load and every
// change of the workspace.
extern "C" __declspec(dllexport) Result _RefreshFlare() { return Res_Ok; }
