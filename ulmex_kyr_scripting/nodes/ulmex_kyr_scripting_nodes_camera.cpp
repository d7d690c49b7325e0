// Camera nodes: the world camera and the cutscene camera.
#include "ulmex_kyr_scripting.h"

Result RegisterScriptSystemObjects_CameraFunctions(CEngine_ScriptSystem&, CGui_ScriptEditor*, int)
{
    return Res_Ok;
}
