/*
 * Keeps the page a panel builds on and forwards showing or hiding to its window.
 */
#include "plugin_material_panels.h"

#include "core_gui_window.h"

Result CMaterialPanel::InitGui(CGui_Window* lpPage)
{
    lpPageWindow = lpPage;
    return Res_Ok;
}

Result CMaterialPanel::Show() { return lpWindow ? lpWindow->Show() : Res_Ok; }

Result CMaterialPanel::Hide() { return lpWindow ? lpWindow->Hide() : Res_Ok; }
