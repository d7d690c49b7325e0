// Creature templates: one kind of creature, read from its .creature file and
// shared through a resource manager. The class is still empty here; the
// effect records hold counted handles of it (whose last release deletes a
// template), so its type is complete and its destructor virtual already.
#pragma once

#include "ulmex_kyr_api.h"

#include "core_templates_resourcemanager.h"

class ULMEX_KYR_API CDataBase_Creature
{
public:
    CDataBase_Creature();
    virtual ~CDataBase_Creature();
};

typedef TResourceManager<CDataBase_Creature>::THandleR CDataBase_CreatureHandle;
