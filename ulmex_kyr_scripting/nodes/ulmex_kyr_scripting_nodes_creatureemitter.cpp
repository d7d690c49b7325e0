// Creature emitter nodes: spawning creatures from named emitters.
#include "ulmex_kyr_scripting.h"

Result RegisterScriptSystemObjects_CreatureEmitterFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int)
{
    return Res_Ok;
}
