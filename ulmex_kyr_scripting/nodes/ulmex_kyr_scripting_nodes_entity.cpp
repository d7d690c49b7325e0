// Entity nodes: activation, flags, notification and components of level entities.
#include "ulmex_kyr_scripting.h"

Result RegisterScriptSystemObjects_EntityFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int)
{
    return Res_Ok;
}
