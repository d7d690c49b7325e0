// SFX nodes: short-lived world effects.
#include "ulmex_kyr_scripting.h"

Result RegisterScriptSystemObjects_SFXFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int)
{
    return Res_Ok;
}
