// The system object's six viewport panes inside the 3D page, and what its
// shutdown takes off the host's pages.
#include "plugin_material.h"

#include "core_gui_window.h"
#include "kyr_editor_plugin_pages.h"

// Keeps the page's handle for DeInitialize. A pane that cannot be created is skipped and the
// others are still set up; the page is resized last, when the panes have been added.
Result CPluginSystem::InitializeViewports(CGui_Window* lpPage)
{
    if (!lpPage)
        return Res_Ok;
    hViewPage = lpPage->GetHwnd();
    lpPage->SetRender(1);
    lpPage->SetBackColor(CMath_Color(0xBE / 255.0f, 0xBE / 255.0f, 0xBE / 255.0f, 0.0f));
    for (unsigned long i = 0; i < MaterialViewports; ++i)
    {
        CGui_Window* lpPane = lpPage->AddWindow(i, 0x100000, 2);
        if (!lpPane)
            continue;
        Viewports[i].lpWindow = lpPane;
        lpPane->SetBackColor(CMath_Color(0.75f, 0.25f, 0.25f, 0.0f));
        Viewports[i].InitializeWindows();
    }
    lpPage->Resize();
    return Res_Ok;
}

Result CPluginSystem::DeInitialize()
{
    // Runs first because it needs the window pointers and the handle that are cleared below. The
    // panes' pointers are only forgotten here, not destroyed.
    ReleaseHostPages(lpToolWindow, lpMainWindow, hViewPage);
    for (CViewport& v : Viewports)
        v.lpWindow = v.lpDrawWindow = nullptr;
    hViewPage = nullptr;
    lpMainWindow = nullptr;
    return Res_Ok;
}
