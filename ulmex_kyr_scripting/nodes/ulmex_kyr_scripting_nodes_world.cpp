// World nodes: time of day, titles, fades, map change, world settings and temporary entities.
#include "ulmex_kyr_scripting.h"

Result RegisterScriptSystemObjects_WorldFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int)
{
    return Res_Ok;
}
