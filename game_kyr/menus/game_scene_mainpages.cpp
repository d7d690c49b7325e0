/*
 * Turns clicks on three menu pages into codes for the parent scene, or into a direct action such
 * as quitting or creating the client. InitGui has to run before clicks can be recognised, because
 * it looks up the controls by name and stores the pointers that GuiMessageCallback compares with
 * the clicked one. Clicks arrive as Message_CopyMessage, and GameGui_ClickedControl extracts the
 * control from the message data. A message of that kind counts as processed even when it matches
 * no button.
 */
#include "game_scene_mainpages.h"

#include "game_gui_controls.h"
#include "game_system.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_config.h"

#include "core_graphics_system.h"
#include "core_system_streamer.h"

namespace
{
// Runs parallel to kMainCodes, so both must keep the same order and NumButtons entries. The
// position is not the code: "news" sits at index 1 but sends 5. InitGui also relies on the
// positions 3 and 5.
const wchar_t* const kMainButtons[] = {L"newgame", L"news",    L"loadgame", L"multiplayer",
                                       L"options", L"credits", L"exit"};
const unsigned long kMainCodes[] = {
    CScene_Main::Code_NewGame, CScene_Main::Code_News,    CScene_Main::Code_LoadGame, CScene_Main::Code_Multiplayer,
    CScene_Main::Code_Options, CScene_Main::Code_Credits, CScene_Main::Code_Exit};
} // namespace

CScene_Main::CScene_Main() : lpButtons{} {}

CScene_Main::~CScene_Main() = default;

Result CScene_Main::Create()
{
    // Without a texture manager the handle is left as it was and the page still reports success.
    if (GetGraphics() && GetGraphics()->GetTextureManager())
        GetGraphics()->GetTextureManager()->CreateResource(hParticles, L">materials\\kyr\\sfx\\particles_64x64.dds",
                                                           1024, 3);
    return Res_Ok;
}

Result CScene_Main::InitGui(CG_Window* lpNewWindow)
{
    CScene_Window::InitGui(lpNewWindow);
    for (int i = 0; i < NumButtons; ++i)
        lpButtons[i] = GameGui_BindControl(lpWindow, kMainButtons[i]);
    // Index 3 is "multiplayer" and index 5 is "credits" in kMainButtons; reordering that table
    // would switch the wrong buttons.
    if (lpButtons[3])
        lpButtons[3]->Disable();
    if (lpButtons[5])
        lpButtons[5]->Enable();
    if (lpWindow)
        lpWindow->Show();
    return Res_Ok;
}

GuiResult CScene_Main::GuiMessageCallback(CG_Window*, CG_Window*, unsigned long dwMessage, unsigned long, void* lpData)
{
    if (dwMessage == Message_Render)
        return Processed;
    if (dwMessage != Message_CopyMessage)
        return Unprocessed;
    CG_Window* lpClicked = GameGui_ClickedControl(dwMessage, lpData);
    // With no clicked control the loop does not run at all. It stops at the first match, so one
    // click sends at most one code.
    for (int i = 0; lpClicked && i < NumButtons; ++i)
    {
        if (lpButtons[i] && lpButtons[i] == lpClicked)
        {
            SendMessageToParent(kMainCodes[i], 0, nullptr);
            break;
        }
    }
    return Processed;
}

CScene_MsgBox_ExitGame::CScene_MsgBox_ExitGame() : lpClose(nullptr), lpYes(nullptr), lpNo(nullptr), lpTitle(nullptr) {}

Result CScene_MsgBox_ExitGame::InitGui(CG_Window* lpNewWindow)
{
    CScene_Window::InitGui(lpNewWindow);
    lpClose = GameGui_BindControl(lpWindow, L"x2");
    lpYes = GameGui_BindControl(lpWindow, L"yes");
    lpNo = GameGui_BindControl(lpWindow, L"no");
    lpTitle = GameGui_BindControl(lpWindow, L"title");
    return Res_Ok;
}

GuiResult CScene_MsgBox_ExitGame::GuiMessageCallback(CG_Window*, CG_Window*, unsigned long dwMessage, unsigned long,
                                                     void* lpData)
{
    if (dwMessage != Message_CopyMessage)
        return Unprocessed;
    CG_Window* lpClicked = GameGui_ClickedControl(dwMessage, lpData);
    if (!lpClicked)
        return Processed;
    // This answer goes straight to QuitGame and sends the parent no code; the other two leave the
    // decision to the parent.
    if (lpClicked == lpYes)
        QuitGame(GetGraphics());
    else if (lpClicked == lpNo)
        SendMessageToParent(Code_No, 0, nullptr);
    else if (lpClicked == lpClose)
        SendMessageToParent(Code_Close, 0, nullptr);
    return Processed;
}

CScene_Multiplayer::CScene_Multiplayer()
    : lpCreateServer(nullptr), lpJoinServer(nullptr), lpBack(nullptr), lpControls(nullptr)
{
}

Result CScene_Multiplayer::InitGui(CG_Window* lpNewWindow)
{
    CScene_Window::InitGui(lpNewWindow);
    lpCreateServer = GameGui_BindControl(lpWindow, L"createserver");
    lpJoinServer = GameGui_BindControl(lpWindow, L"joinserver");
    lpBack = GameGui_BindControl(lpWindow, L"back");
    lpControls = GameGui_BindControl(lpWindow, L"controls");
    return Res_Ok;
}

GuiResult CScene_Multiplayer::GuiMessageCallback(CG_Window*, CG_Window*, unsigned long dwMessage, unsigned long,
                                                 void* lpData)
{
    if (dwMessage != Message_CopyMessage)
        return Unprocessed;
    CG_Window* lpClicked = GameGui_ClickedControl(dwMessage, lpData);
    if (!lpClicked)
        return Processed;
    if (lpClicked == lpCreateServer)
    {
        if (GetStreamer())
            GetStreamer()->SetPause(1);
    }
    else if (lpClicked == lpJoinServer)
    {
        // The client pointer is used only after creation has succeeded. The master flag is cleared
        // before the code goes out, so the parent already finds the world in that state when it
        // handles Code_Join. If creation fails, the parent is told nothing.
        if (lpSystemData && lpSystemData->CreateClient() == Res_Ok && lpSystemData->lpClient)
        {
            lpSystemData->lpClient->GetWorld()->SetMaster(0);
            SendMessageToParent(Code_Join, 0, nullptr);
        }
    }
    else if (lpClicked == lpBack)
        SendMessageToParent(Code_Back, 0, nullptr);
    return Processed;
}
