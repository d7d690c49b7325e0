// Decal nodes: decals placed in the world.
#include "ulmex_kyr_scripting.h"

Result RegisterScriptSystemObjects_DecalsFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int)
{
    return Res_Ok;
}
