// A script system that records the flow outputs the world-interaction
// windows resume the waiting scripts at, put in place of every window's
// script system for the scope's life.
#pragma once

#include "game_window_scripts.h"

#include "core_scriptsystem_system.h"

#include <vector>

namespace windowtest
{
class CRecordingScripts : public CEngine_ScriptSystem
{
public:
    std::vector<unsigned long> kOutputs;
    Result ContinueInterruptedContext(unsigned long dwOutput) override
    {
        kOutputs.push_back(dwOutput);
        return Res_Ok;
    }
};
struct SScriptsScope
{
    CRecordingScripts kScripts;
    SScriptsScope() { SetWindowScriptSystemForTests(&kScripts); }
    ~SScriptsScope() { SetWindowScriptSystemForTests(nullptr); }
    SScriptsScope(const SScriptsScope&) = delete;
    SScriptsScope& operator=(const SScriptsScope&) = delete;
};
} // namespace windowtest
