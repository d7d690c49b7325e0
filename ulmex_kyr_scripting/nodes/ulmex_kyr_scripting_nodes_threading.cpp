// Threading and state nodes.
#include "ulmex_kyr_scripting.h"

Result RegisterScriptSystemObjects_ThreadingFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int)
{
    return Res_Ok;
}
