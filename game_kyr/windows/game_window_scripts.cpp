/*
 * Keeps one file-wide override pointer; the getter returns it when set and otherwise asks the
 * scene.
 */
#include "game_window_scripts.h"

#include "ulmex_scene.h"

namespace
{
CEngine_ScriptSystem* lpTestScripts = nullptr;
}

CEngine_ScriptSystem* GetWindowScriptSystem(const CEngine_Scene& kScene)
{
    return lpTestScripts ? lpTestScripts : kScene.GetScriptSystem();
}

void SetWindowScriptSystemForTests(CEngine_ScriptSystem* lpStandIn) { lpTestScripts = lpStandIn; }
