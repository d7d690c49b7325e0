// Flow control, random choice, switches, debugging and particle nodes.
#include "ulmex_kyr_scripting.h"

Result RegisterScriptSystemObjects_MiscFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int)
{
    return Res_Ok;
}
