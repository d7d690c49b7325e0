// The game's engine system: the object WinMain hands to CEngine_System::Run.
// Its create hook builds the system data, sets the display mode, loads the
// shader fragments and adds the four top-level scenes, in this order and
// with these indices:
//   0 the intro scene (CScene_Intro), added and activated first,
//   1 the main menu (CScene_MainMenu), active once the hook returns,
//   2 the in-game scene (CScene_Game),
//   3 the credits (CScene_Credits);
// then hands every scene the system data (system message type 0, parameter
// 0), sets up the passes (three graphics passes with the flags 1, 2, 0; one
// audio pass), the GUI texture, the menu sound, the cursor and the volumes.
//
// Its destroy hook writes the view size into the configuration's display
// resolution and deletes the system data. The engine runs it before it
// destroys the scenes: no scene may use the system data in its Destroy.
//
// HandleMessage acts on one message only: type 1 from the system data's own
// client (the player has been dead long enough) makes the main menu active.
//
// From the create hook to the destroy hook, closing the main window (Alt+F4,
// the system's close command, WM_CLOSE) is the player's quit (QuitGame): the
// window stays until the engine's teardown removes it.
#pragma once

#include "ulmex_system.h"

#include "game_systemdata_client.h"

// The player's quit, as the main menu's exit does it: the graphics system's
// hardware-cursor switch goes into the configuration's
// use_hardware_mouse_cursor (when both exist), then PostQuitMessage (0) ends
// the engine's message loop; the teardown and the shutdown steps follow.
void QuitGame(CGraphics_System* lpGraphics);

class CSystem : public CEngine_System
{
public:
    enum
    {
        Scene_Intro = 0,
        Scene_MainMenu = 1,
        Scene_Game = 2,
        Scene_Credits = 3,
    };

    // The GUI texture handle empty, no system data.
    CSystem();
    // Releases the GUI texture handle.
    ~CSystem() override;

    // Always Res_Ok; see above.
    Result HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long dwParameter,
                         void* lpData) override;
    using CEngine_System::HandleMessage;

    // The create hook: Res_Ok, or Res_Error when the system data cannot be
    // allocated (then nothing else happens).
    Result OnCreate() override;
    // The destroy hook: the display resolution, then the system data. Res_Ok.
    Result OnDestroy() override;
    // No effect; Res_Ok.
    Result OnCustom(unsigned long dwType, unsigned long dwParameter, void* lpData) override;

    CSystemData* GetSystemData() const { return lpSystemData; }

protected:
    // Create-hook steps, in their order; the benchmark and tests reach them.
    void AddScenes();
    void SetUpCursorAndVolumes();
    void LoadSharedResources();
    // Closing the main window quits the game (above); Release puts the
    // window's own procedure back.
    void HookMainWindowClose();
    void ReleaseMainWindowClose();

    TResourceManager<CGraphics_Texture>::THandleR hGuiTexture;
    CSystemData* lpSystemData; // owned; null outside the create and destroy hooks
};
