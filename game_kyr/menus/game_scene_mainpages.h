// Three pages of the main menu: the main page with the seven buttons that
// lead everywhere, the exit question box and the multiplayer page. A button
// press is reported to the menu with SendMessageToParent (code, 0, 0):
//
//   main:        "newgame" 1, "loadgame" 2, "multiplayer" 3, "options" 4,
//                "news" 5, "credits" 6, "exit" 7
//   exit box:    "no" 2, "x2" 3 ("yes" quits the program itself)
//   multiplayer: "joinserver" 2 (after the client exists), "back" 3
//
// The main page disables "multiplayer" when it is bound (a click on it sends
// nothing), so the multiplayer page is never reached in this program; it is
// built all the same.
#pragma once

#include "game_scene_window.h"

#include "core_ggui_window.h"
#include "core_templates.h"

#include "core_graphics_texture.h"
#include "core_templates_resourcemanager.h"

class CScene_Main : public CScene_Window
{
public:
    enum
    {
        Code_NewGame = 1,
        Code_LoadGame = 2,
        Code_Multiplayer = 3,
        Code_Options = 4,
        Code_News = 5,
        Code_Credits = 6,
        Code_Exit = 7,
    };

    CScene_Main();
    ~CScene_Main() override;

    // Holds ">materials\kyr\sfx\particles_64x64.dds" (flags 1024, priority 3).
    Result Create() override;
    // Binds the window, looks up the seven buttons, disables "multiplayer",
    // enables "credits" and shows the window (the main page is visible from
    // the start).
    Result InitGui(CG_Window* lpNewWindow) override;
    // Message_CopyMessage: a click on one of the seven buttons sends its
    // code; Processed with or without a record. Message_Render Processed;
    // others Unprocessed.
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

private:
    enum
    {
        NumButtons = 7
    };

    CG_Window* lpButtons[NumButtons]; // in the order the clicks are compared
    TResourceManager<CGraphics_Texture>::THandleR hParticles;
};

class CScene_MsgBox_ExitGame : public CScene_Window
{
public:
    enum
    {
        Code_No = 2,
        Code_Close = 3,
    };

    CScene_MsgBox_ExitGame();
    ~CScene_MsgBox_ExitGame() override = default;

    Result InitGui(CG_Window* lpNewWindow) override;
    // "yes": the graphics system's hardware-cursor setting goes into the
    // configuration's use_hardware_mouse_cursor (when both exist), then
    // PostQuitMessage (0). "no" 2, "x2" 3. Message_CopyMessage Processed,
    // others Unprocessed.
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

private:
    CG_Window* lpClose;
    CG_Window* lpYes;
    CG_Window* lpNo;
    CG_Window* lpTitle;
};

class CScene_Multiplayer : public CScene_Window
{
public:
    enum
    {
        Code_Join = 2,
        Code_Back = 3,
    };

    CScene_Multiplayer();
    ~CScene_Multiplayer() override = default;

    Result InitGui(CG_Window* lpNewWindow) override;
    // "createserver" pauses the engine's streamer (nothing here resumes it);
    // "joinserver" creates the client and, when that succeeds, clears its
    // world's master flag and sends 2; "back" sends 3. "controls" is looked
    // up and never handled.
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

private:
    CG_Window* lpCreateServer;
    CG_Window* lpJoinServer;
    CG_Window* lpBack;
    CG_Window* lpControls;
};
