// CDialog_Scripts: the entity scripts panel (its page only, so far). Not
// the world editor's panel of that name.
#pragma once

#include "plugin_entity_dialogs_common.h"

class CDialog_Scripts : public CDialog_Panel
{
};
