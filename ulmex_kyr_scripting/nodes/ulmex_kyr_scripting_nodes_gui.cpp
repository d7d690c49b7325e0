// GUI nodes: the game's windows and panels.
#include "ulmex_kyr_scripting.h"

Result RegisterScriptSystemObjects_GuiFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int)
{
    return Res_Ok;
}
