// Boolean nodes: tests and changes of Bool objects.
#include "ulmex_kyr_scripting.h"

Result RegisterScriptSystemObjects_BooleanFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int)
{
    return Res_Ok;
}
