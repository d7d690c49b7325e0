// Entity model nodes: the model components of level entities.
#include "ulmex_kyr_scripting.h"

Result RegisterScriptSystemObjects_EntityModelFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int)
{
    return Res_Ok;
}
