// Gods nodes: the gods window.
#include "ulmex_kyr_scripting.h"

Result RegisterScriptSystemObjects_GodsFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int)
{
    return Res_Ok;
}
