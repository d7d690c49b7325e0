#include "ulmex_kyr_database_creature.h"

CDataBase_Creature::CDataBase_Creature() {}

CDataBase_Creature::~CDataBase_Creature() {}
