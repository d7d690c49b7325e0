// Document nodes: showing language documents in the world.
#include "ulmex_kyr_scripting.h"

Result RegisterScriptSystemObjects_DocumentFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int)
{
    return Res_Ok;
}
