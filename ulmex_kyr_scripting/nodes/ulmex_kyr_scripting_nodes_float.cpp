// Float nodes: comparisons and arithmetic of Float objects.
#include "ulmex_kyr_scripting.h"

Result RegisterScriptSystemObjects_FloatFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int)
{
    return Res_Ok;
}
