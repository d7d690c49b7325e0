// The entity plug-in booted in the test host for a benchmark: core started,
// an 800 x 600 host with the shader fragments, the plug-in booted and made
// active. fBody(kHost, lpSystem) measures and answers the exit code; then
// the plug-in is deactivated, shut down and deleted, the host's pages let go
// of it and core is stopped.
#pragma once

#include "kyr_test_pluginhost.h"
#include "plugin_entity_shell_system.h"

#include "core_system_init.h"

#include <cstdio>

template <class F> int RunWithEntityEditor(F&& fBody)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    InitializeCore(GetModuleHandleW(nullptr));
    int iExit = 0;
    {
        CTestPluginHost kHost(800, 600);
        kHost.kGraphics.InitShaderFragments(L"shaders\\fragments");
        CPluginSystem* lpSystem = new CPluginSystem;
        kHost.Boot(lpSystem);
        kHost.Activate(lpSystem);
        iExit = fBody(kHost, lpSystem);
        lpSystem->Deactivate();
        kHost.ShutDown(lpSystem);
        kHost.lp3DPage->SetMessageFunction(nullptr, nullptr);
        kHost.lpToolPage->SetMessageFunction(nullptr, nullptr);
        kHost.lpToolPage->RemoveAllControls();
        delete lpSystem;
    }
    DeInitializeCore(GetModuleHandleW(nullptr));
    return iExit;
}
