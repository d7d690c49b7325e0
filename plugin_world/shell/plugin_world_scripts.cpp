#include "plugin_world_scripts.h"

#include "core_gui_panelholder.h"
#include "core_gui_tab.h"
#include "core_gui_window.h"
#include "plugin_world_common.h"

CDialog_Scripts::CDialog_Scripts()
    : lpCommon(nullptr), lpWindow(nullptr), lpPanelHolder(nullptr), lpScriptObjects(nullptr), lpScriptEditor(nullptr),
      lpLanguageTree(nullptr), lpRichEdit(nullptr)
{
}

// A tab page shows only while its tab is in front: the plug-in's
// activation must not lay it over the current tab's page.
Result CDialog_Scripts::Activate(unsigned long, void*)
{
    if (!lpWindow)
        return Res_Ok;
    const CGui_Tab* lpTabs = dynamic_cast<const CGui_Tab*>(lpWindow->GetParent());
    if (!lpTabs || lpTabs->GetCurrentTab() == lpWindow->GetID())
        lpWindow->Show();
    return Res_Ok;
}

Result CDialog_Scripts::Deactivate(unsigned long, void*)
{
    if (lpWindow)
        lpWindow->Hide();
    return Res_Ok;
}

Result CDialog_Scripts::Destroy()
{
    if (lpPanelHolder && lpCommon && lpCommon->GetConfig())
        lpPanelHolder->SaveToConfig(lpCommon->GetConfig(), L">script_panelholder");
    lpCommon = nullptr;
    return Res_Ok;
}

Result CDialog_Scripts::SetCommon(CDialog_Common* lpNewCommon)
{
    lpCommon = lpNewCommon;
    return Res_Ok;
}
