// The equipment of creature templates: the design tree's "Item" nodes made
// through the rules' item generator (the template lives with the database,
// the generator here).
#include "ulmex_kyr_database_creature.h"
#include "ulmex_kyr_rules.h"

Result Creature_GenerateItem(CDataBase_Rules* lpRules, unsigned long dwType, unsigned long dwLevel,
                             unsigned long dwRacial, unsigned long dwVariation, unsigned long dwSpecial,
                             unsigned long dwSet, CDataBase_ItemInstance& kItem)
{
    if (!lpRules || dwType >= lpRules->GetBasicItemTemplate().GetNumItems())
        return Res_Error;
    return lpRules->GenerateSpecifiedItem(dwType, 0, dwLevel, dwLevel, 1, 1, dwRacial, dwVariation, dwSpecial, dwSet,
                                          kItem);
}
