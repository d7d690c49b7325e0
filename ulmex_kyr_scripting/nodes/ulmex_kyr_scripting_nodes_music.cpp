// Music nodes: starting and stopping songs.
#include "ulmex_kyr_scripting.h"

Result RegisterScriptSystemObjects_MusicFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int)
{
    return Res_Ok;
}
