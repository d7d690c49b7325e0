// The tool window's layout (its menus, the map display and the bug list
// are in plugin_world/panels/) and the tools' pages and 3D-view handlers as the
// shell knows them: each tool fills its page and answers its 3D-view
// messages once it is built; until then a page stays empty and a handler
// answers 0, so the view's own navigation takes every message.
#include "plugin_world.h"

#include "core_gui_button.h"
#include "core_gui_window.h"

namespace
{
const int RowY = 2, RowHeight = 21, SeparatorWidth = 5;

int OptimalWidth(CGui_Window* lpWindow, unsigned long dwID)
{
    CGui_Button* lpButton = lpWindow->GetButton(dwID);
    return lpButton ? static_cast<int>(lpButton->GetOptimalWidth()) : 0;
}

void Place(CGui_Window* lpWindow, unsigned long dwID, int x, int y, int w, int h)
{
    if (CGui_Window* lpControl = lpWindow->GetControl(dwID))
        lpControl->SetPosition(x, y, w, h);
}
} // namespace

Result CPluginSystem::LayoutToolWindow(CGui_Window* lpWindow)
{
    int x = 2;
    for (unsigned long dwID = 0; dwID < Control_Filler; dwID += 2)
    {
        const int w = OptimalWidth(lpWindow, dwID);
        Place(lpWindow, dwID, x, RowY, w, RowHeight);
        Place(lpWindow, dwID + 1, x + w, RowY, SeparatorWidth, RowHeight);
        x += w + SeparatorWidth;
    }
    const int iWidth = lpWindow->GetWidth(), iHeight = lpWindow->GetHeight();
    Place(lpWindow, Control_Filler, x, RowY, iWidth - 2 - x, RowHeight);
    Place(lpWindow, Control_Tab, 2, 24, iWidth - 4, iHeight - 26);
    lpWindow->Redraw();
    return Res_Ok;
}
