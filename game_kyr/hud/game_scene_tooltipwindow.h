// CScene_TooltipWindow: the tip window left of the tip button (tree
// "tooltip_window.guiscript", identifier 12): a title, a close button "x",
// the tip icon and one tip text from the language file.
//
// - ChooseLoadingTip picks "game\game_ex\loading_tooltip\%d" with
//   n = rand() % 20, drawn again on 15 (tip 15 is never shown), and lays it
//   out; SetTipKey lays out any key. A key the language lacks shows its
//   "~missing~" text.
// - LayoutTip lays the text out justified with ">fonts\minion_13.txt" at
//   kerning -2 in (0, 0, w - 40, h - 70) of the window's size and resizes
//   the window to (laid-out width + 40, laid-out height + 40): the width
//   stays, the height follows the text.
// - The title caption is strTitle ("game\game_ex\tooltipwindow_tipoftheday")
//   when the tree is bound and, at every Activate, strTitle while
//   bTipOfTheDay is 1, else empty. bTipOfTheDay is set by the in-game scene
//   and cleared only by "x", so a world tip after a tip of the day keeps the
//   title.
// - "x" reports (1, 0, no data), fades out and clears bTipOfTheDay. Before
//   the window's children the icon (720, 144, 48 x 48 of the GUI atlas) and
//   the text (alpha 0.8) are drawn at (client x + 12, client y + 20).
//
// Main thread only.
#pragma once

#include "game_scene_gamewindow.h"

#include "core_system_string.h"
#include "core_templates_resourcemanager.h"

#include <memory>

class CGraphics_Font;
class CGraphics_FormattedText;
class CGraphics_Texture;

class CScene_TooltipWindow : public CScene_GameWindow
{
public:
    typedef TResourceManager<CGraphics_Font>::THandleR FontRef;
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    enum
    {
        NumLoadingTips = 20,
        HiddenLoadingTip = 15,
        Kerning = -2,
        WidthInset = 40,
        HeightInset = 70,
        SizeMargin = 40,
        TipX = 12,
        TipY = 20,
        IconX = 720,
        IconY = 144,
        IconSize = 48,
    };

    CScene_TooltipWindow();
    ~CScene_TooltipWindow() override;

    // The GUI texture, the font and strTitle. 1.
    Result Create() override;
    Result Destroy() override;
    // Binds (hidden), finds "x" and "title"; the title's caption is strTitle. 1.
    Result InitGui(CG_Window* lpNewWindow) override;
    // The title caption, LayoutTip, fade in. 1.
    Result Activate(DWORD dwParam, void* lpData) override;
    // Fade out. 1.
    Result Deactivate(DWORD dwParam, void* lpData) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // A random loading tip (never 15), laid out. 1.
    Result ChooseLoadingTip();
    // strTipKey = lpKey (null as empty), then LayoutTip. 1.
    Result SetTipKey(const wchar_t* lpKey);
    // Lays out strTipKey's text and resizes the window. Res_Error without a
    // window or font.
    Result LayoutTip();
    // Draws the icon and the tip at (x, y) when the tip has a size.
    Result RenderTip(float x, float y);

    // The loading tip number of a rand() draw sequence: the first value
    // whose remainder by 20 is not 15.
    static int PickLoadingTip(int (*lpRand)());

    int GetTipOfTheDay() const { return bTipOfTheDay; }
    void SetTipOfTheDay(int b) { bTipOfTheDay = b; }
    CGraphics_FormattedText* GetTipText() const { return txtTip.get(); }

    CG_Window* lpClose; // "x", a direct child
    CG_Window* lpTitle; // "title", a direct child
    FontRef hFont;
    TextureRef hGuiTexture;
    std::unique_ptr<CGraphics_FormattedText> txtTip;
    CSys_String strTipKey;
    int bTipOfTheDay;
    CSys_String strTitle;
};
