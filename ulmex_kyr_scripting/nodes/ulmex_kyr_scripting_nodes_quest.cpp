// Quest nodes: quest states.
#include "ulmex_kyr_scripting.h"

Result RegisterScriptSystemObjects_QuestFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int)
{
    return Res_Ok;
}
