/*
 * Ties a scene to one GUI window and brings that window's messages back to the scene. InitGui
 * stores the scene as the window's private data, and MessageCallback reads it there and calls the
 * virtual handler. The window and the system data are borrowed and may be null, so the window is
 * tested before use.
 */
#include "game_scene_window.h"

#include "core_ggui_window.h"

CScene_Window::CScene_Window() : lpWindow(nullptr), lpSystemData(nullptr) {}

CScene_Window::~CScene_Window() = default;

Result CScene_Window::InitGui(CG_Window* lpNewWindow)
{
    lpWindow = lpNewWindow;
    if (!lpWindow)
        return Res_Ok;
    // Set before the callback, so that a message finds its scene.
    lpWindow->SetPrivateData(this);
    lpWindow->SetMessageCallback(&CScene_Window::MessageCallback);
    lpWindow->SetStyle(lpWindow->GetStyle() | CGWS_CanChangeZ);
    lpWindow->Hide();
    return Res_Ok;
}

GuiResult CScene_Window::MessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                         unsigned long dwParam, void* lpData)
{
    CScene_Window* lpScene = lpReceiver ? static_cast<CScene_Window*>(lpReceiver->GetPrivateData()) : nullptr;
    if (!lpScene)
        return Unprocessed;
    return lpScene->GuiMessageCallback(lpReceiver, lpControl, dwMessage, dwParam, lpData);
}

GuiResult CScene_Window::GuiMessageCallback(CG_Window*, CG_Window*, unsigned long, unsigned long, void*)
{
    return Unprocessed;
}

Result CScene_Window::HandleSystemMessage(DWORD dwType, DWORD, void* lpData)
{
    // Other types leave the stored pointer as it was.
    if (dwType != 0)
        return Res_Error;
    lpSystemData = static_cast<CSystemData*>(lpData);
    return Res_Ok;
}

Result CScene_Window::Activate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->Show();
    return Res_Ok;
}

Result CScene_Window::Deactivate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->Hide();
    return Res_Ok;
}

CG_Window* CScene_Window::FindControl(const wchar_t* lpName) const
{
    return lpWindow && lpName ? lpWindow->GetNamedControlInHierarchy(lpName) : nullptr;
}
