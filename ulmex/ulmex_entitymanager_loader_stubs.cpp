// Scans of the component kinds whose builders are not written yet: their
// nodes are passed over.
#include "ulmex_entitymanager.h"
#include "ulmex_entitymanager_loader_internal.h"

typedef CEngine_EntityManager EM;

Result EM::_CreateFromMemory_SpringSystem(SLoad&, unsigned long, CEM_Entity*) { return Res_Ok; }
Result EM::_CreateFromMemory_Physics(SLoad&, unsigned long, CEM_Entity*) { return Res_Ok; }
Result EM::_CreateFromMemory_Area(SLoad&, unsigned long, CEM_Entity*) { return Res_Ok; }
Result EM::_CreateFromMemory_Ray(SLoad&, unsigned long, CEM_Entity*) { return Res_Ok; }
Result EM::_CreateFromMemory_Projector(SLoad&, unsigned long, CEM_Entity*) { return Res_Ok; }
Result EM::_CreateFromMemory_TrailCaster(SLoad&, unsigned long, CEM_Entity*) { return Res_Ok; }
