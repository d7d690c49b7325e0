// Stand-in for the trail samples of the world renderer until the render
// pipeline defines them (this file then goes).
#include "ulmex_kyr_world.h"

Result CKyr_World::_UpdateTrailCasters(float) { return Res_Ok; }
