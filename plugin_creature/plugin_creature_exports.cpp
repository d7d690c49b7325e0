// The library exports of plugin_creature.dll (the plug-in contract of the editor).
#include <windows.h>

#include "kyr_editor_plugin_library.h"
#include "plugin_creature_system.h"

KYR_EDITOR_PLUGIN_EXPORTS(CPluginSystem, L"resources", L"Creature Designer PlugIn",
                          L"Creature Designer plugin used to create/edit creatures. A creature is edited as four "
                          L"node graphs (design, logic, animation tree, destruction tree) and shown playing its "
                          L"idle animation with its sounds.")
