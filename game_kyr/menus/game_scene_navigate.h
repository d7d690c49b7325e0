// The two small pages shown with the account page: CScene_Navigate, the
// buttons that steer the preview level's camera and character ("zoomin",
// "zoomout", "rotateleft", "rotateright", "reset"), and CScene_Logo, a window
// that only shows the game's logo. Neither sends messages to the menu; the
// navigation page writes its requests straight into the preview level it was
// given (none until the first new game: then every button does nothing).
#pragma once

#include "game_scene_window.h"

#include "core_ggui_window.h"
#include "core_templates.h"

class CLevel;

class CScene_Navigate : public CScene_Window
{
public:
    CScene_Navigate();
    ~CScene_Navigate() override = default;

    // Binds the window and the five buttons, hidden, raisable.
    Result InitGui(CG_Window* lpNewWindow) override;
    // Message_Clicked to the window: Processed. Message_CopyMessage
    // (Processed) with a preview level: "zoomin"/"zoomout" clicked set the
    // zoom request 1/0; a left press on "rotateleft"/"rotateright" sets the
    // flag 1 and the release 0; "reset" clicked resets the orientation.
    // Other messages Unprocessed.
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    CLevel* GetLevel() const { return lpLevel; }
    Result SetLevel(CLevel* lpNewLevel)
    {
        lpLevel = lpNewLevel;
        return Res_Ok;
    }

private:
    Result HandleNotify(const SG_CommandNotify& kRecord);

    CLevel* lpLevel; // not owned: the menu's preview level
    CG_Window* lpZoomIn;
    CG_Window* lpZoomOut;
    CG_Window* lpRotateLeft;
    CG_Window* lpRotateRight;
    CG_Window* lpReset;
};

class CScene_Logo : public CScene_Window
{
public:
    CScene_Logo() = default;
    ~CScene_Logo() override = default;

    // The menu binds the logo window itself: callback, this page as private
    // data, hidden.
    Result BindWindow(CG_Window* lpNewWindow);
    // The logo window's callback: Message_Clicked Processed when the
    // window's private data is set; everything else Unprocessed.
    static GuiResult LogoCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                  unsigned long dwParam, void* lpData);
};
