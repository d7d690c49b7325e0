/*
 * Keeps the program's instance handle and passes window work on to Gui; while Gui is null,
 * AddWindow, GetWindow and GetHwnd give null.
 */
#include "core_system_application.h"

// Up to the toolkit: the application's windows are toolkit windows.
#include "core_gui.h"

CApplication::CApplication() : hInstance(nullptr) {}

CApplication::~CApplication() { hInstance = nullptr; }

Result CApplication::Create(HINSTANCE hNewInstance, unsigned long dwFlags)
{
    hInstance = hNewInstance;
    AddWindow(0, dwFlags);
    return Res_Ok;
}

CGui_Window* CApplication::AddWindow(unsigned long dwID, unsigned long dwFlags)
{
    CGui_Window* lpWindow = Gui ? Gui->AddWindow(dwID, dwFlags) : nullptr;
    if (lpWindow)
        lpWindow->SetRender(2);
    return lpWindow;
}

CGui_Window* CApplication::GetWindow(unsigned long dwIndex) { return Gui ? Gui->GetWindow(dwIndex) : nullptr; }

// A null handle stands both for no window found and for a window whose own GetHwnd gives null.
HWND CApplication::GetHwnd(unsigned long dwIndex)
{
    CGui_Window* lpWindow = GetWindow(dwIndex);
    return lpWindow ? lpWindow->GetHwnd() : nullptr;
}

Result CApplication::Destroy()
{
    hInstance = nullptr;
    return Res_Ok;
}
