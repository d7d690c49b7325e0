// Item holder nodes: filling and showing item holders.
#include "ulmex_kyr_scripting.h"

Result RegisterScriptSystemObjects_ItemHolderFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int)
{
    return Res_Ok;
}
