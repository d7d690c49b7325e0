/*
 * Waits out a countdown, then hands over to the main menu. Activate turns frame rendering off and
 * Deactivate turns it on again, so every activation needs its deactivation. MoveTime and Escape
 * both leave through ActivateScene, while Invalidate and Restore are passed on to the game client
 * if there is one.
 */
#include "game_scene_intro.h"

#include "game_system.h"

#include "game_kyr_client_gameclient.h"

#include "core_ggui_window.h"
#include "core_system_timer.h"

int IsEditHoldingKeyFocus()
{
    CG_Window* lpFocus = CG_Window::GetFocusKeyWindow();
    return lpFocus && lpFocus->GetType() == GuiType_Edit ? 1 : 0;
}

CScene_Intro::CScene_Intro() : fCountdown(static_cast<float>(CountdownSeconds)) {}

CScene_Intro::~CScene_Intro() = default;

Result CScene_Intro::Create()
{
    lpWindow = GetDesktop();
    if (lpWindow)
    {
        lpWindow->SetPrivateData(this);
        lpWindow->SetMessageCallback(&CScene_Window::MessageCallback);
    }
    return Res_Ok;
}

GuiResult CScene_Intro::GuiMessageCallback(CG_Window*, CG_Window*, unsigned long dwMessage, unsigned long, void*)
{
    return dwMessage == Message_Clicked || dwMessage == Message_Resize ? Processed : Unprocessed;
}

Result CScene_Intro::Activate(DWORD dwParam, void*)
{
    if (lpWindow)
        lpWindow->Hide();
    if (GetSystem())
        GetSystem()->SetRenderScene(0);
    // With another parameter the countdown goes on from where it stopped.
    if (dwParam == 1)
        fCountdown = static_cast<float>(CountdownSeconds);
    if (GetGameTimer())
        GetGameTimer()->ResetTime();
    return Res_Ok;
}

Result CScene_Intro::Deactivate(DWORD, void*)
{
    if (GetSystem())
        GetSystem()->SetRenderScene(1);
    return Res_Ok;
}

Result CScene_Intro::MoveTime(float fStep, DWORD dwTick)
{
    // Without system data the countdown stands still as well.
    if (!lpSystemData)
        return Res_Ok;
    if (lpSystemData->lpClient)
        lpSystemData->lpClient->MoveTime(fStep, dwTick);
    fCountdown -= fStep;
    // Strictly below 0: 36 steps of exactly one second leave 0, and the next one ends the wait.
    if (fCountdown < 0.0f)
        ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    return Res_Ok;
}

GuiResult CScene_Intro::ProcessKeyboardInput(HWND, DWORD dwKey, int)
{
    if (dwKey != VK_ESCAPE || IsEditHoldingKeyFocus())
        return Unprocessed;
    ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    return Processed;
}

Result CScene_Intro::Invalidate()
{
    return lpSystemData && lpSystemData->lpClient ? lpSystemData->lpClient->Invalidate() : Res_Ok;
}

Result CScene_Intro::Restore()
{
    return lpSystemData && lpSystemData->lpClient ? lpSystemData->lpClient->Restore() : Res_Ok;
}
