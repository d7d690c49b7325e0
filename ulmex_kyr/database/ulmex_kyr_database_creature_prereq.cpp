// Stand-ins until the rules and the player data land.
#include "ulmex_kyr_database_creature.h"

unsigned long Creature_GetDifficulty(const CDataBase_PlayerData*) { return 0; }

Result Creature_GenerateItem(CDataBase_Rules*, unsigned long, unsigned long, unsigned long, unsigned long,
                             unsigned long, unsigned long, CDataBase_ItemInstance&)
{
    return Res_Error;
}
