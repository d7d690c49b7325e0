// The script system through which the world-interaction windows let a
// waiting level script go on: the scene's own, unless a test has put a
// recording one in its place. Main thread only.
#pragma once

class CEngine_Scene;
class CEngine_ScriptSystem;

// The stand-in when one is set, else the scene's script system (or null).
CEngine_ScriptSystem* GetWindowScriptSystem(const CEngine_Scene& kScene);
// Replaces every window's script system until called with null. Not for use
// outside tests.
void SetWindowScriptSystemForTests(CEngine_ScriptSystem* lpStandIn);
