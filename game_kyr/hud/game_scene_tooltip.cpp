/*
 * Turns clicks on two buttons into a report to the parent scene or a popup with profiler commands.
 * The popup's answer comes back later as a separate message, which GuiMessageCallback hands to
 * OnPopupChoice. The outcome is kept in static flags of CEngine_Scene, not in this object.
 */
#include "game_scene_tooltip.h"

#include "game_kyr_client_gameclient.h"
#include "game_systemdata_client.h"

#include "core_ggui_popup.h"
#include "core_ggui_window.h"

CScene_Tooltip::CScene_Tooltip() : lpTooltip(nullptr), lpProfiler(nullptr) {}

Result CScene_Tooltip::InitGui(CG_Window* lpNewWindow)
{
    BindWindow(lpNewWindow);
    lpTooltip = FindDirectControl<CG_Window>(L"tooltip");
    lpProfiler = FindDirectControl<CG_Window>(L"profiler");
    if (lpWindow)
        lpWindow->Hide();
    return Res_Ok;
}

Result CScene_Tooltip::Activate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Showing);
    return Res_Ok;
}

Result CScene_Tooltip::Deactivate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Hiding);
    return Res_Ok;
}

CG_Popup* CScene_Tooltip::OpenProfilerPopup()
{
    if (!lpProfiler)
        return nullptr;
    // The popup's right edge meets the button's left edge: a button at x = 1000 puts it at 680,
    // and 680 + 320 = 1000.
    CG_Popup* p = CreatePopup(lpWindow, ProfilerPopupID, lpProfiler->GetScreenX() - ProfilerPopupWidth,
                              lpProfiler->GetScreenY(), 0, static_cast<float>(ProfilerPopupWidth),
                              static_cast<float>(ProfilerItemHeight));
    if (!p)
        return nullptr;
    p->SetRenderCallback(&CKyrClient_Client::PopupRenderCallback, lpSystemData ? lpSystemData->lpClient : nullptr);
    // The ids given here come back as dwID of the chosen item, so they must match the tests in
    // OnPopupChoice.
    p->AddPopupItem(Item_ToggleProfiler, L"Toggle Profiler", 0, CG_Popup::ItemType_Normal);
    p->AddPopupItem(Item_WriteProfilerFile, L"Write Profiler File", 0, CG_Popup::ItemType_Normal);
    return p;
}

void CScene_Tooltip::OnPopupChoice(unsigned long dwPopupID, unsigned long dwItem)
{
    if (dwPopupID != ProfilerPopupID)
        return;
    if (dwItem == Item_ToggleProfiler)
        CEngine_Scene::bRenderProfiler = !CEngine_Scene::bRenderProfiler;
    else if (dwItem == Item_WriteProfilerFile)
        CEngine_Scene::bWriteProfilerToFile = 1;
}

GuiResult CScene_Tooltip::GuiMessageCallback(CG_Window*, CG_Window* lpControl, unsigned long dwMessage,
                                             unsigned long dwParam, void* lpData)
{
    if (dwMessage == Message_Clicked)
    {
        // The button pointers are tested first so that a click without a control does not match a
        // missing button. A click that hits neither is still consumed.
        if (lpTooltip && lpControl == lpTooltip)
            SendMessageToParent(1, 0, nullptr);
        else if (lpProfiler && lpControl == lpProfiler)
            OpenProfilerPopup();
        return Processed;
    }
    if (dwMessage == Message_PopupItemSelected && lpData)
    {
        // Here dwParam holds the popup's id and lpData the chosen item. The message is passed on
        // as Unprocessed even when the choice was acted on.
        OnPopupChoice(dwParam, static_cast<const CG_Popup::SPopupItem*>(lpData)->dwID);
        return Unprocessed;
    }
    return Unprocessed;
}
