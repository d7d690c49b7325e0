// Entity physics nodes: the physics components of level entities.
#include "ulmex_kyr_scripting.h"

Result RegisterScriptSystemObjects_EntityPhysicsFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int)
{
    return Res_Ok;
}
