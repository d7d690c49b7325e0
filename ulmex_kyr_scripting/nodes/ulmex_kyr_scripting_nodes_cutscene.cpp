// Cutscene nodes: titles, conversations and answers.
#include "ulmex_kyr_scripting.h"

Result RegisterScriptSystemObjects_CutsceneFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int)
{
    return Res_Ok;
}
