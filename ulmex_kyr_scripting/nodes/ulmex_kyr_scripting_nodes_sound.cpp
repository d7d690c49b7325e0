// Sound nodes: sounds and sound lists.
#include "ulmex_kyr_scripting.h"

Result RegisterScriptSystemObjects_SoundFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int)
{
    return Res_Ok;
}
