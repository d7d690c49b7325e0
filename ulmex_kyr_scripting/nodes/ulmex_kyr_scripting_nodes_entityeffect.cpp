// Entity effect nodes: the effect components of level entities.
#include "ulmex_kyr_scripting.h"

Result RegisterScriptSystemObjects_EntityEffectFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int)
{
    return Res_Ok;
}
