// Entity light nodes: the light components of level entities.
#include "ulmex_kyr_scripting.h"

Result RegisterScriptSystemObjects_EntityLightFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int)
{
    return Res_Ok;
}
