// Shop holder nodes: generating and showing stores.
#include "ulmex_kyr_scripting.h"

Result RegisterScriptSystemObjects_ShopHolderFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int)
{
    return Res_Ok;
}
