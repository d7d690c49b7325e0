// Int nodes: comparisons and arithmetic of Int objects.
#include "ulmex_kyr_scripting.h"

Result RegisterScriptSystemObjects_IntFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int)
{
    return Res_Ok;
}
