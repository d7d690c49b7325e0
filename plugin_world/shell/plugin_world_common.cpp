/*
 * Ties the language database, GUI system and renderer together and forwards the plug-in's
 * lifecycle calls to them. The constructor hands the renderer the address of the language member,
 * and Create later fills that same object. Window handling is separate: InitGui attaches a window,
 * and Activate and Deactivate do nothing without one.
 */
#include "plugin_world_common.h"

#include "core_gui_window.h"

namespace
{
const wchar_t* const ReferenceTexts = L"languages\\kyr\\english\\language_reference.txt";

Result RepaintOnSize(HWND hWnd, unsigned int uMessage, unsigned long long, long long, void*)
{
    CGui_Window* lpWindow = CGui_Window::GetWindowFromHwnd(hWnd);
    // A handle with no CGui_Window behind it is answered like a message that is not handled here.
    if (!lpWindow || uMessage != WM_SIZE)
        return Res_Error;
    lpWindow->Redraw();
    return Res_Ok;
}
} // namespace

CDialog_Common::CDialog_Common() : lpWindow(nullptr), lpConfig(nullptr) { kGuiRenderer.SetLanguage(&kLanguage); }

Result CDialog_Common::SetConfig(TTree<CSys_String>* lpTree)
{
    // Only the pointer is kept, so the tree must outlive its use through GetConfig.
    lpConfig = lpTree;
    return Res_Ok;
}

Result CDialog_Common::Create()
{
    kLanguage.LoadFromFile(ReferenceTexts, 1);
    kGuiRenderer.Create(GetGraphicsSystem(), GetAudioSystem(), &kGuiSystem);
    return Res_Ok;
}

Result CDialog_Common::Destroy()
{
    kGuiRenderer.Destroy();
    return Res_Ok;
}

Result CDialog_Common::Invalidate()
{
    kGuiRenderer.Invalidate();
    return Res_Ok;
}

Result CDialog_Common::Restore()
{
    kGuiRenderer.Restore();
    return Res_Ok;
}

Result CDialog_Common::MoveTime(float fStep)
{
    kGuiSystem.MoveTime(fStep);
    kGuiRenderer.MoveTime(fStep);
    return Res_Ok;
}

Result CDialog_Common::Activate(unsigned long, void*)
{
    if (lpWindow)
        lpWindow->Show();
    return Res_Ok;
}

Result CDialog_Common::Deactivate(unsigned long, void*)
{
    if (lpWindow)
        lpWindow->Hide();
    return Res_Ok;
}

Result CDialog_Common::InitGui(CGui_Window* lpNewWindow)
{
    lpWindow = lpNewWindow;
    if (!lpWindow)
        return Res_Ok;
    // Installed before Show and Resize, so a WM_SIZE raised by either already finds the handler.
    lpWindow->SetMessageFunction(RepaintOnSize, this);
    lpWindow->Show();
    lpWindow->Resize();
    return Res_Ok;
}

Result CDialog_Common::GuiMessageCallback3D(void*, HWND hWnd, unsigned int uMessage, unsigned long long wParam)
{
    BYTE kState[256];
    if ((uMessage == WM_KEYDOWN || uMessage == WM_KEYUP) && GetKeyboardState(kState))
        ProcessKeyboardInput(CGui_Window::GetWindowFromHwnd(hWnd), static_cast<unsigned long>(wParam),
                             uMessage == WM_KEYDOWN ? 1 : 0);
    else if (uMessage == WM_LBUTTONDOWN)
        SetFocus(hWnd);
    // The answer of ProcessKeyboardInput is dropped; F9 takes effect through the posted quit
    // message, not through this result.
    return Res_Error;
}

Result CDialog_Common::ProcessKeyboardInput(CGui_Window*, unsigned long dwKey, int)
{
    if (dwKey != VK_F9)
        return Res_Ok;
    PostQuitMessage(0);
    return Res_Error;
}
