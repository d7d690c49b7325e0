// CScene_Console: the message console of the HUD (tree "console.guiscript",
// bottom-left): a scrolling log of formatted lines with the formatted
// text's markup ("<color:#AARRGGBB>" ... "<reset>", "<newline>"), in which
// the in-game scene reports events through Write. It fades in and out.
//
// The log is drawn into its "text" list, whose one line is as tall as all
// laid-out lines together, so the list's scrollbar scrolls the whole log;
// each Write scrolls to the newest line. At most MaxLines lines are kept,
// the oldest dropped. Without the "text" list Write keeps nothing.
//
// Lines are laid out with ">fonts\minion_13.txt" at kerning -2, justified,
// in the list's width less 35 pixels, 5 pixels below each. While the
// console fades, every line shows the fraction of its characters that the
// nearest fading window above it has reached.
//
// Main thread only.
#pragma once

#include "game_scene_gamewindow.h"

#include "core_templates_resourcemanager.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

class CGraphics_Font;
class CGraphics_FormattedText;

class CScene_Console : public CScene_GameWindow
{
public:
    typedef TResourceManager<CGraphics_Font>::THandleR FontRef;
    enum
    {
        MaxLines = 30,
        MaxLineLength = 4096, // the format buffer, terminator included
        ListLineHeight = 54,
        Kerning = -2,
        RightInset = 35,
        BottomMargin = 5,
        InitialBlankLines = 6,
    };

    CScene_Console();
    ~CScene_Console() override;

    // The font and the welcome text ("game\game_ex\consolepanel_welcome"). 1.
    Result Create() override;
    Result Destroy() override;
    // Binds the tree, finds "text" (line height 54, one list line), writes
    // six blank lines and the welcome text, scrolls down and hides. 1.
    Result InitGui(CG_Window* lpNewWindow) override;
    // Fade in (state 2) and out (state 3). 1.
    Result Activate(DWORD dwParam, void* lpData) override;
    Result Deactivate(DWORD dwParam, void* lpData) override;
    // Clicks stop here; the list's pre-child render copy draws the lines.
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // Adds one line (formatted into MaxLineLength characters, cut beyond).
    // Res_Ok, or Res_Error without the "text" list or for a null format.
    Result Write(const wchar_t* lpFormat, ...);
    // Draws the lines into the list's rectangle (reveal mode with the
    // nearest fading ancestor's fraction). Res_Error without list or font.
    Result RenderLines();

    // The formatted source of every line kept, oldest first.
    const std::deque<std::wstring>& GetLines() const { return kLines; }
    // The laid-out lines, oldest first.
    CGraphics_FormattedText* GetLineText(unsigned long dwIndex) const
    {
        return dwIndex < aLines.size() ? aLines[dwIndex].get() : nullptr;
    }
    // Forgets every line (the list keeps its last height).
    void ClearLines();
    CG_List* GetTextList() const { return lpText; }
    const std::wstring& GetWelcome() const { return strWelcome; }

    FontRef hFont;

private:
    void LayOut(CGraphics_FormattedText& kText, const wchar_t* lpLine);
    void Measure();

    std::vector<std::unique_ptr<CGraphics_FormattedText>> aLines;
    CG_List* lpText;
    std::wstring strWelcome;
    std::deque<std::wstring> kLines;
};
