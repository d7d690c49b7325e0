// The environment editor model under its first name (see
// plugin_world_environment_editor.h).
#pragma once

#include "plugin_world_environment_editor.h"
