// CScene_TextDisplay: the centred text panel (tree "text_display.guiscript",
// identifier 16) with a title, a scrolling text drawn into its "list" and a
// picture drawn into "image", closed with "x" or "ok". It shows the first
// map's introduction when a game starts (its voice-over 3 s later, once per
// player) and any title, text and picture the world sends.
//
// - SetText (title key, text key, picture path): the title's caption is the
//   title key's text, empty when that begins with "~" (a missing key); the
//   text is laid out justified 480 x 400 (">fonts\minion_13.txt", kerning
//   -2); the list's line height becomes the text's height, at least 20, and
//   it scrolls to the top; the picture is loaded (a null path or one that
//   does not load: no picture, one log line).
// - Activate without "title" answers 0 and does nothing. Param 0: the shown
//   time restarts at 0 and, with the player's intro text enabled on map
//   index 0 or 1, the introduction is set and fades in. Param 1 fades in;
//   other params do nothing.
// - MoveTime counts the shown time (visible or not) except while the world
//   waits for the streamer; past 3 s with the intro still enabled the
//   voice-over "game\game_ex\map_intro\map_a_intro" plays and the intro is
//   disabled.
// - "x" (a direct click or a copy) fades out and stops the voice-over; "ok"
//   fades out and lets it play on.
// - After the window's children: the text clipped to the list's client area
//   at alpha 0.8 x the nearest fading ancestor's fade, and the top-left
//   543 x 118 texels of the picture into "image" at that fade.
//
// Main thread only.
#pragma once

#include "game_scene_gamewindow.h"

#include "core_templates_resourcemanager.h"

#include <memory>

class CG_List;
class CGraphics_Font;
class CGraphics_FormattedText;
class CGraphics_Texture;

class CScene_TextDisplay : public CScene_GameWindow
{
public:
    typedef TResourceManager<CGraphics_Font>::THandleR FontRef;
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    enum
    {
        Kerning = -2,
        ListLineHeight = 54,
        MinLineHeight = 20,
        TextWidth = 480,
        TextHeight = 400,
        PictureWidth = 543,
        PictureHeight = 118,
    };
    static const wchar_t* const IntroTitleKey;
    static const wchar_t* const IntroTextKey;
    static const wchar_t* const IntroPicture;
    static const float VoiceOverDelay; // seconds

    CScene_TextDisplay();
    ~CScene_TextDisplay() override;

    // The font (kerning -2). 1.
    Result Create() override;
    Result Destroy() override;
    // Binds, finds the five controls, the list's line height 54 and one
    // line, CGWS_CanChangeZ, hides. 1.
    Result InitGui(CG_Window* lpNewWindow) override;
    Result Activate(DWORD dwParam, void* lpData) override;
    Result Deactivate(DWORD dwParam, void* lpData) override;
    Result MoveTime(float fStep, DWORD dwFlags) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // Title, text and picture as above. 1.
    Result SetText(const wchar_t* lpTitleKey, const wchar_t* lpTextKey, const wchar_t* lpPicture);
    // Draws the text and the picture. Res_Error without "list".
    Result RenderText();

    float GetShownTime() const { return fShownTime; }
    CGraphics_FormattedText* GetText() const { return txtText.get(); }

    TextureRef hPicture;
    CG_Window* lpClose;
    CG_Window* lpOk;
    CG_List* lpList;
    CG_Window* lpTitle;
    CG_Window* lpImage;
    std::unique_ptr<CGraphics_FormattedText> txtText;
    FontRef hFont;
    float fShownTime;

private:
    void StopVoiceOver();
};
