// The library exports of plugin_gui.dll (the plug-in contract of the editor).
#include <windows.h>

#include "kyr_editor_plugin_library.h"
#include "plugin_gui_system.h"

KYR_EDITOR_PLUGIN_EXPORTS(CPluginSystem, L"resources", L"Gui Editor PlugIn",
                          L"Gui editor plugin used to edit gui components for game interface.")
