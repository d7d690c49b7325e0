// The library exports of plugin_effect.dll (the plug-in contract of the editor).
#include <windows.h>

#include "kyr_editor_plugin_library.h"
#include "plugin_effect.h"

KYR_EDITOR_PLUGIN_EXPORTS(CPluginSystem, L"resources", L"Effects PlugIn",
                          L"Effects plugin used to edit particle systems, effects, beams and flares.")
