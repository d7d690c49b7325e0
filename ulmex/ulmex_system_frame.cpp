// replaced by the frame loop
#include "ulmex_system.h"

#include "ulmex_scene.h"

#include "core_gui_window.h"

Result CEngine_System::MoveTime()
{
    if (lpActiveScene)
        lpActiveScene->MoveTime(0.016f, 0);
    return Res_Ok;
}

Result CEngine_System::HandleMessage(HWND, UINT uMessage, WPARAM, LPARAM)
{
    if (uMessage == WM_DESTROY)
    {
        PostQuitMessage(0);
        return 1;
    }
    return 0;
}

Result CEngine_System::_RenderProfiler() { return Res_Ok; }

Result EngineWindowMessageFunction(HWND hWindow, unsigned int uMessage, unsigned long long qwParam, long long qlParam,
                                   void*)
{
    CGui_Window* lpWindow = CGui_Window::GetWindowFromHwnd(hWindow);
    if (!lpWindow)
        return 0;
    CEngine_System* lpSystem = static_cast<CEngine_System*>(lpWindow->GetUserData());
    if (!lpSystem)
        return 0;
    return lpSystem->HandleMessage(hWindow, uMessage, static_cast<WPARAM>(qwParam), static_cast<LPARAM>(qlParam));
}
