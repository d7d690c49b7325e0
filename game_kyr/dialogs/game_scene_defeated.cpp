/*
 * Offers the choices after a defeat and passes the chosen one to the parent as a code, without
 * acting on it. InitGui binds the controls, Activate fits the window to the current view and
 * starts its show state, and GuiMessageCallback translates clicks. Since the size is taken at
 * activation, a view that changes while the window is open is not followed until the next
 * Activate.
 */
#include "game_scene_defeated.h"

#include "game_gui_controls.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "core_graphics_system.h"

#include <cmath>

CScene_Defeated::CScene_Defeated()
    : lpBack(nullptr), lpMsgBox(nullptr), lpRegenerate(nullptr), lpLoadGame(nullptr), lpMainMenu(nullptr)
{
}

Result CScene_Defeated::InitGui(CG_Window* lpNewWindow)
{
    CScene_Window::InitGui(lpNewWindow);
    lpBack = GameGui_BindControl(lpWindow, L"back");
    lpMsgBox = GameGui_BindControl(lpWindow, L"msgbox");
    lpRegenerate = GameGui_BindControl(lpWindow, L"regenerate");
    lpLoadGame = GameGui_BindControl(lpWindow, L"loadgame");
    lpMainMenu = GameGui_BindControl(lpWindow, L"mainmenu");
    if (lpWindow)
        lpWindow->SetStyle(CGWS_CanChangeZ);
    return Res_Ok;
}

Result CScene_Defeated::Activate(DWORD, void*)
{
    if (!lpWindow)
        return Res_Ok;
    float fW = 0.0f, fH = 0.0f;
    if (GetGraphics())
        fW = static_cast<float>(GetGraphics()->GetViewWidth()), fH = static_cast<float>(GetGraphics()->GetViewHeight());
    else if (lpWindow->GetParent())
        fW = lpWindow->GetParent()->GetWidth(), fH = lpWindow->GetParent()->GetHeight();
    lpWindow->SetPosition(0.0f, 0.0f, fW, fH);
    // The box lands on whole pixels: in a view of 1920 x 1080 a box of 500 x 301 goes to x 710 and
    // y 389 (389.5 rounded down).
    if (lpMsgBox)
        lpMsgBox->SetPosition(std::floor(fW / 2.0f - lpMsgBox->GetWidth() / 2.0f),
                              std::floor(fH / 2.0f - lpMsgBox->GetHeight() / 2.0f));
    if (lpWindow->GetParent())
        lpWindow->GetParent()->SendChildToTop(lpWindow, 0);
    if (lpSystemData && lpSystemData->lpClient)
    {
        CKyr_World* w = lpSystemData->lpClient->GetWorld();
        // The timer can only be shortened here: 12 becomes 1, while 0.5 stays as it is, so
        // activating twice does no harm.
        if (w->GetCombatMusicTimer() > 1.0f)
            w->SetCombatMusicTimer(1.0f);
    }
    // The window is shown through its state, not by a plain Show as in the confirm box.
    return lpWindow->SetWindowState(CG_Window::State_Showing);
}

Result CScene_Defeated::Deactivate(DWORD, void*)
{
    if (!lpWindow)
        return Res_Ok;
    // The owner counts on a hidden window once it asked: the hide state is
    // set for the window's looks, and the window is hidden at once.
    lpWindow->SetWindowState(CG_Window::State_Hiding);
    return lpWindow->Hide();
}

GuiResult CScene_Defeated::GuiMessageCallback(CG_Window*, CG_Window*, unsigned long dwMessage, unsigned long,
                                              void* lpData)
{
    CG_Window* lpClicked = GameGui_ClickedControl(dwMessage, lpData);
    if (!lpClicked)
        return Unprocessed;
    // No branch hides the window, so a second click before the owner reacts sends its code again.
    if (lpClicked == lpRegenerate)
        SendMessageToParent(Code_Regenerate, 0, nullptr);
    else if (lpClicked == lpLoadGame)
        SendMessageToParent(Code_LoadGame, 0, nullptr);
    else if (lpClicked == lpMainMenu)
        SendMessageToParent(Code_MainMenu, 0, nullptr);
    // Clicks on "back" or on the box itself are consumed too, but send nothing.
    return Processed;
}
