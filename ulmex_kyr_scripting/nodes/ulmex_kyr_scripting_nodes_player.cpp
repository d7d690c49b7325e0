// Player nodes: checks, vitals, items, progress and movement of the player.
#include "ulmex_kyr_scripting.h"

Result RegisterScriptSystemObjects_PlayerFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int)
{
    return Res_Ok;
}
