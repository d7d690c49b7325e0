// Timing nodes: waiting.
#include "ulmex_kyr_scripting.h"

// Declares no nodes: the arguments go unused and Res_Ok is returned.
Result RegisterScriptSystemObjects_TimingFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int)
{
    return Res_Ok;
}
