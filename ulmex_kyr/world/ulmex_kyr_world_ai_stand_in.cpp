// Stand-ins for the creature AI pass and the execution of scheduled events
// until the creature AI and combat code defines them (this file then goes).
#include "ulmex_kyr_world.h"

Result CKyr_World::MoveTime_AI(CMath_Vector3, float) { return Res_Ok; }

Result CKyr_World::_ExecuteEvent(SEvent* lpEvent) { return lpEvent ? Res_Ok : Res_Error; }
