// The page layout the editor and its plug-ins share: a tool page whose one
// control fills it. Inline, so that the editor, which includes the plug-in
// base's headers without linking the library, uses the same code. Main
// thread only.
#pragma once

#include "core_gui_window.h"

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
