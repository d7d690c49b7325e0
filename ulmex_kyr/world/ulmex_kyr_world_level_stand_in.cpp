// Stand-in for the level tick until the level's own tick source defines it
// (this file then goes): the world's MoveTime calls it every tick.
#include "ulmex_kyr_level.h"

Result CKyr_Level::MoveTime(int, float, CGraphics_Camera&, CDataBase_PlayerData&, int) { return Res_Ok; }
