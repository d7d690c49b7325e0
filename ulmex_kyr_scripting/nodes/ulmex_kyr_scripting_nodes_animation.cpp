// Animation nodes: playing animations and binding them to entities.
#include "ulmex_kyr_scripting.h"

Result RegisterScriptSystemObjects_AnimationFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int)
{
    return Res_Ok;
}
