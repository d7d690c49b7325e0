// The credits: top-level scene 3. Over the splash picture it plays the
// credits music and shows four parts one after the other, then returns to
// the main menu (scene 1); Escape returns at once.
//   phase 0  the logo (a cut of gui.dds), 8 s after 3 s of waiting;
//   phase 1  the name blocks of gamedata\kyr\credits\credits_a_blocks.txt,
//            8 s each (the first after 3 s of waiting);
//   phase 2  the scrolling lines of credits_a_scrollable.txt, 0.5 px a tick;
//   phase 3  the six sequel pictures with their text box, 8 s each;
//   phase 4  back to the main menu.
// The logo, the blocks and the pictures fade in and out over one second
// (CreditsFade). The two files are read once, in Create; the pictures are
// requested when the scrolling ends and released after the sixth.
//
// The credits files, block text:
//   addblock:              addcreditsline:
//   {                      {
//   title: <text>          text: <text>
//   text: <line>           flag: centered | right   (anything else: left of the centre)
//   }                      newlines: <rows to move down after this line>
//                          texture: <picture path>
//                          }
// A line with newlines 0 shares its row with the next one: a right-aligned
// line followed by a "right" line makes two columns, 10 px left and right of
// the centre. A negative count reads as 0.
#pragma once

#include "game_scene_window.h"

#include "core_graphics_font.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_texture.h"
#include "core_system_string.h"
#include "core_templates.h"
#include "core_templates_resourcemanager.h"

class CGraphics_System;
class CSys_Language;

typedef TResourceManager<CGraphics_Texture>::THandleR CreditsTexture;
typedef TResourceManager<CGraphics_Font>::THandleR CreditsFont;

// The opacity of a part at time t of its duration d: 0 before 0, t over the
// first second, 1 up to d - 1, then d - t.
float CreditsFade(float t, float d);

// Phase 0: the logo.
class CScene_CreditsLogo
{
public:
    enum
    {
        Duration = 8
    };

    void Setup(CGraphics_System* lpNewGraphics);
    // Adds the step; 1 when the logo is over (the timer is then 0).
    int Move(float fStep);
    void Render();

    CGraphics_System* lpGraphics = nullptr;
    CreditsTexture hGui;
    float fTimer = 0.0f;
};

// Phase 1: the name blocks.
class CScene_CreditsMainNames
{
public:
    struct SData
    {
        CSys_String kTitle;
        TPArray<CSys_String, 128> kLines;
    };
    enum
    {
        Duration = 8
    };

    void Setup(CGraphics_System* lpNewGraphics);
    // The blocks of a credits file; an unreadable file gives none and a log
    // line. Res_Ok when the file was read.
    Result ReadFile(const wchar_t* lpPath);
    // Adds the step; 1 when the last block is over.
    int Move(float fStep);
    void Render();

    CGraphics_System* lpGraphics = nullptr;
    CreditsFont hTextFont;
    CreditsFont hTitleFont;
    TPArray<SData, 128> kBlocks;
    float fTimer = 0.0f;
    unsigned long dwBlock = 0;
};

// Phase 2: the scrolling lines.
class CScene_CreditsScrollableNames
{
public:
    enum
    {
        Align_Left = 4,  // right-aligned to 10 px left of the centre
        Align_Right = 2, // left-aligned from 10 px right of the centre
        Align_Centered = 16,
    };
    struct SData
    {
        CSys_String kText;
        unsigned long dwFlag = Align_Left;
        unsigned long dwNewLines = 0;
        CreditsTexture hTexture;
    };

    void Setup(CGraphics_System* lpNewGraphics);
    // The lines of a credits file (pictures requested from lpGraphics'
    // texture manager when there is one); an unreadable file gives none and
    // a log line. Res_Ok when the file was read.
    Result ReadFile(const wchar_t* lpPath);
    // 0.5 px; 1 when the first shown line lies more than 2 past the end.
    int Move();
    // Lets the first shown line go once it has left the top of a view of
    // that height (one line a call).
    void DropLineAbove(float fViewHeight);
    void Render();

    static unsigned long ParseFlag(const wchar_t* lpText);
    static unsigned long ParseNewLines(const wchar_t* lpText);
    // Opacity of a line at y in a view of that height (bands of 200 and 300 px).
    static float LineOpacity(float y, float fViewHeight);

    CGraphics_System* lpGraphics = nullptr;
    CreditsFont hFont;
    float fOffset = 0.0f;
    unsigned long dwFirstLine = 0;
    TPArray<SData, 128> kLines;

private:
    void RenderTexts(float fViewWidth, float fViewHeight, float fLineHeight);
    void RenderPictures(float fViewWidth, float fViewHeight, float fLineHeight);
};

// Phase 3: the sequel pictures.
class CScene_CreditsSequel
{
public:
    enum
    {
        Duration = 8,
        NumPictures = 6,
    };

    // Fetches the four texts from the language.
    void Setup(CGraphics_System* lpNewGraphics, CSys_Language* lpLanguage);
    void RequestPictures();
    void ReleasePictures();
    // Adds the step; 1 after the sixth picture (the pictures are released).
    int Move(float fStep);
    void Render();
    // The text box's text: the four lines with an empty line between each.
    const CSys_String& GetText() const { return kText; }

    CGraphics_System* lpGraphics = nullptr;
    CreditsFont hFont;
    CreditsTexture hGui;
    CreditsTexture hPictures[NumPictures];
    float fTimer = 0.0f;
    unsigned long dwPicture = 0;
    CSys_String kText;
    CGraphics_FormattedText kFormatted;
    int bLaidOut = 0;
};

class CScene_Credits : public CScene_Window
{
public:
    enum
    {
        Phase_Logo = 0,
        Phase_Blocks = 1,
        Phase_Scrolling = 2,
        Phase_Pictures = 3,
        Phase_Done = 4,
    };

    CScene_Credits();
    ~CScene_Credits() override;

    // Fonts, textures, the parts (both files read here), the window's
    // callback (Processed for messages 50 and 64).
    Result Create() override;
    Result Destroy() override;
    // Phase 0 and the parts' start values; the music, looping.
    Result Activate(DWORD dwParam, void* lpData) override;
    // Removes the music.
    Result Deactivate(DWORD dwParam, void* lpData) override;
    Result MoveTime(float fStep, DWORD dwTick) override;
    // Draws in pass 2 only.
    Result RenderGraphics(DWORD dwPass, DWORD dwFlags, void* lpData) override;
    GuiResult ProcessKeyboardInput(HWND hWindow, DWORD dwKey, int dDown) override;
    Result Invalidate() override;
    Result Restore() override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    unsigned long GetPhase() const { return dwPhase; }

    CScene_CreditsLogo kLogo;
    CScene_CreditsMainNames kBlocks;
    CScene_CreditsScrollableNames kScrolling;
    CScene_CreditsSequel kSequel;

private:
    void RenderSplash();

    unsigned long dwPhase;
    CreditsFont hFont14;
    CreditsFont hFont48;
    CreditsTexture hGui;
    CreditsTexture hSplash;
};
