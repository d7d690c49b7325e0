/*
 * Keeps a list of windows with the rectangle and stretch flags they were added with, and moves
 * them when the host passes new bounds. Sizes without a stretch flag stay as added. A window must
 * outlive its area, since Resize calls into it.
 */
#include "core_gui_layout.h"

#include "core_gui_window.h"

Result CGui_ControlLayout::Create()
{
    kAreas.DeleteAll();
    return Res_Ok;
}

Result CGui_ControlLayout::Destroy()
{
    kAreas.DeleteAll();
    return Res_Ok;
}

Result CGui_ControlLayout::AddWindow(CGui_Window* lpWindow, TRectangle<int> kArea, unsigned long dwFlags)
{
    CArea* lpArea = kAreas.Add();
    if (!lpArea)
        return Res_Error;
    lpArea->dwFlags = dwFlags;
    lpArea->x = kArea.x;
    lpArea->y = kArea.y;
    lpArea->iWidth = kArea.width;
    lpArea->iHeight = kArea.height;
    lpArea->lpWindow = lpWindow;
    return Res_Ok;
}

Result CGui_ControlLayout::Resize(TRectangle<int> kBounds) { return _Resize(kBounds); }

Result CGui_ControlLayout::_Resize(TRectangle<int> kBounds)
{
    for (unsigned long i = 0; i < kAreas.GetNumItems(); ++i)
    {
        CArea* lpArea = kAreas[i];
        if (!lpArea->lpWindow)
            continue;
        int iWidth = lpArea->iWidth, iHeight = lpArea->iHeight;
        // With bounds at x 0 and 300 wide, an area at x 10 becomes 290 wide; 5 wide would give -5,
        // clamped to 0.
        if (lpArea->dwFlags & GLF_StretchWidth)
            iWidth = Clamp(kBounds.width - lpArea->x - kBounds.x, 0, 1000000);
        if (lpArea->dwFlags & GLF_StretchHeight)
            iHeight = Clamp(kBounds.height - lpArea->y - kBounds.y, 0, 1000000);
        lpArea->lpWindow->SetPosition(lpArea->x + kBounds.x, lpArea->y + kBounds.y, iWidth, iHeight);
    }
    return Res_Ok;
}
