// The page layouts the editor and its plug-ins share: a tool page whose one
// control fills it, and a tool tab of two panes with its tab control; and
// what a plug-in's shutdown takes off the pages the host lent it. Inline, so that the editor, which includes the plug-in
// base's headers without linking the library, uses the same code. Main
// thread only.
#pragma once

#include "core_gui_tab.h"
#include "core_gui_window.h"
#include "ulmex_gui.h"

// A page's size change: its control dwControl fills the page but for a
// 2-pixel margin (nothing is moved without that control), and the page is
// drawn again. Res_Ok.
inline Result FitPageToControl(CGui_Window* lpPage, unsigned long dwControl)
{
    if (CGui_Window* lpControl = lpPage->GetControl(dwControl))
        lpControl->SetPosition(2, 2, lpPage->GetWidth() - 4, lpPage->GetHeight() - 4);
    lpPage->Redraw();
    return Res_Ok;
}

// The same for control 0, the page's first.
inline Result FitPageToFirstControl(CGui_Window* lpPage) { return FitPageToControl(lpPage, 0); }

// A tab control dwID on the window, drawn as the tool pages draw theirs
// (render 0x1000001 on the pages' grey, 0xBEBEBE); null when none is made.
inline CGui_Tab* AddPageTab(CGui_Window* lpWindow, unsigned long dwID)
{
    CGui_Tab* lpTab = CEngine_Gui::AddTab(lpWindow, dwID);
    if (!lpTab)
        return nullptr;
    lpTab->SetRender(0x1000001);
    lpTab->SetBackColor(CMath_Color(0xBEBEBE));
    return lpTab;
}

// The two panes on WM_SIZE: control 0 is 360 wide at the left, control 1
// starts at iRightX and ends iRightMargin short of the right edge, both 2
// from the top and the bottom; the window is drawn again. Res_Ok.
inline Result LayOutTwoPanes(CGui_Window* lpWindow, int iRightX, int iRightMargin)
{
    const int w = lpWindow->GetWidth(), h = lpWindow->GetHeight();
    if (CGui_Window* lpLeft = lpWindow->GetControl(0))
        lpLeft->SetPosition(2, 2, 360, h - 4);
    if (CGui_Window* lpRight = lpWindow->GetControl(1))
        lpRight->SetPosition(iRightX, 2, w - iRightX - iRightMargin, h - 4);
    lpWindow->Redraw();
    return Res_Ok;
}

// Whether a page the host lent still stands: hPage, its window as the boot
// saw it, is still a window and still belongs to lpPage. The editor
// destroys its 3D pages before DeInitialize, so a plug-in asks this before
// it touches its 3D page at shutdown.
inline bool HostPageStands(const CGui_Window* lpPage, HWND hPage)
{
    return lpPage && hPage && IsWindow(hPage) && CGui_Window::GetWindowFromHwnd(hPage) == lpPage;
}

// A plug-in's shutdown leaves the host's pages as it found them: the tool
// page loses every control and its message function, and so does the 3D
// page when it still stands (see HostPageStands; hViewPage null: the 3D
// page is not touched). The pages themselves stay the host's. Res_Ok.
inline Result ReleaseHostPages(CGui_Window* lpToolPage, CGui_Window* lpViewPage, HWND hViewPage)
{
    if (lpToolPage)
    {
        lpToolPage->SetMessageFunction(nullptr, nullptr);
        lpToolPage->RemoveAllControls();
    }
    if (HostPageStands(lpViewPage, hViewPage))
    {
        lpViewPage->SetMessageFunction(nullptr, nullptr);
        lpViewPage->RemoveAllControls();
    }
    return Res_Ok;
}
