// The counted handle of a creature template, for records that refer to one
// without needing the whole class (effects name the creature that cast
// them). The last release of a handle deletes its template, so code that
// copies, assigns or releases handles itself includes
// ulmex_kyr_database_creature.h (the effect record does, in its source).
#pragma once

#include "core_templates_resourcemanager.h"

class CDataBase_Creature;

typedef TResourceManager<CDataBase_Creature>::THandleR CDataBase_CreatureHandle;
