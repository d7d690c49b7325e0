// The system object's six viewport panes inside the 3D page.
#include "plugin_material.h"

#include "core_gui_window.h"

Result CPluginSystem::InitializeViewports(CGui_Window* lpPage)
{
    if (!lpPage)
        return Res_Ok;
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
