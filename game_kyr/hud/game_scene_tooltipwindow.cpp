/*
 * Picks a tip by its language key, lays its text out and fits the window around it. Choosing a key
 * and showing the window are separate steps: the key stays in strTipKey, and Activate lays it out
 * again before the fade starts. RenderTip then draws from the stored layout in txtTip. Create
 * should come before InitGui and LayoutTip, which use the title text and the font it loads.
 */
#include "game_scene_tooltipwindow.h"

#include "game_gui_controls.h"
#include "game_hud_text.h"

#include "core_ggui_window.h"
#include "core_graphics_font.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"

#include <cstdlib>

namespace
{
int CRand() { return std::rand(); }
// Lets a string without a buffer pass as empty text to calls that take a plain pointer.
const wchar_t* OrEmpty(const CSys_String& s) { return s.Get() ? s.Get() : L""; }
} // namespace

CScene_TooltipWindow::CScene_TooltipWindow()
    : lpClose(nullptr), lpTitle(nullptr), txtTip(new CGraphics_FormattedText), bTipOfTheDay(0)
{
}

CScene_TooltipWindow::~CScene_TooltipWindow() = default;

Result CScene_TooltipWindow::Create()
{
    if (GetGraphics() && GetGraphics()->GetTextureManager())
        GetGraphics()->GetTextureManager()->CreateResource(hGuiTexture, L">textures\\kyr\\gui.dds", 0, 3);
    if (GetGraphics() && GetGraphics()->GetFontManager())
        GetGraphics()->GetFontManager()->CreateResource(hFont, L">fonts\\minion_13.txt", 0, 3);
    strTitle = hudtext::LanguageText(GetGuiRenderer(), L"game\\game_ex\\tooltipwindow_tipoftheday");
    return Res_Ok;
}

Result CScene_TooltipWindow::Destroy()
{
    lpClose = lpTitle = nullptr;
    return CScene_Window::Destroy();
}

Result CScene_TooltipWindow::InitGui(CG_Window* lpNewWindow)
{
    CScene_Window::InitGui(lpNewWindow);
    lpClose = FindDirectControl<CG_Window>(L"x");
    lpTitle = FindDirectControl<CG_Window>(L"title");
    if (lpTitle)
        GameGui_SetCaption(lpTitle, OrEmpty(strTitle));
    return Res_Ok;
}

Result CScene_TooltipWindow::Activate(DWORD, void*)
{
    // The flag has to be set before this call, and exactly 1 counts; other values leave the title
    // empty.
    if (lpTitle)
        GameGui_SetCaption(lpTitle, bTipOfTheDay == 1 ? OrEmpty(strTitle) : L"");
    // Runs before the window is shown, so it appears at its fitted size. A failed layout does not
    // stop it from showing.
    LayoutTip();
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Showing);
    return Res_Ok;
}

Result CScene_TooltipWindow::Deactivate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->SetWindowState(CG_Window::State_Hiding);
    return Res_Ok;
}

// Returns 0 to 19 without 15. A draw of 35 leaves 15 and is repeated; a following 41 gives 1.
// lpRand must not return negative values, whose remainder would be negative, and must at some
// point leave a remainder other than 15, or the loop does not end.
int CScene_TooltipWindow::PickLoadingTip(int (*lpRand)())
{
    int n;
    do
        n = lpRand() % NumLoadingTips;
    while (n == HiddenLoadingTip);
    return n;
}

Result CScene_TooltipWindow::ChooseLoadingTip()
{
    strTipKey.Write(L"game\\game_ex\\loading_tooltip\\%d", PickLoadingTip(&CRand));
    return LayoutTip();
}

Result CScene_TooltipWindow::SetTipKey(const wchar_t* lpKey)
{
    // The key goes through "%s", so a percent sign in it is copied and not read as a format.
    strTipKey.Write(L"%s", lpKey ? lpKey : L"");
    return LayoutTip();
}

Result CScene_TooltipWindow::LayoutTip()
{
    CGraphics_Font* lpFont = hFont;
    // The key is already stored when this fails, so a later Activate can still lay it out.
    if (!lpWindow || !lpFont)
        return Res_Error;
    const float w = lpWindow->GetWidth(), h = lpWindow->GetHeight();
    hudtext::LayOutJustified(*txtTip, lpFont, Kerning, w - WidthInset, h - HeightInset,
                             hudtext::LanguageText(GetGuiRenderer(), OrEmpty(strTipKey)));
    const TRectangle<float>& r = txtTip->GetRect();
    // A 340 x 300 window gives a text box of 300 x 230; a text laid out at 300 x 60 then makes the
    // window 340 x 100. The 40 taken from the width is added back, so repeated calls do not narrow
    // it.
    lpWindow->SetSize(r.width + SizeMargin, r.height + SizeMargin);
    return Res_Ok;
}

Result CScene_TooltipWindow::RenderTip(float x, float y)
{
    const TRectangle<float>& r = txtTip->GetRect();
    CGraphics_Font* lpFont = hFont;
    CGraphics_Texture* lpGui = hGuiTexture;
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    // An empty layout draws nothing at all, not even the icon. Past this point icon and text are
    // independent, and either is drawn if the other's resource is missing.
    if (!(r.width > 0.0f) || !(r.height > 0.0f) || !lpSR)
        return Res_Error;
    if (lpGui && lpGui->GetTexture() && lpGui->GetWidth() && lpGui->GetHeight())
    {
        const float tw = static_cast<float>(lpGui->GetWidth()), th = static_cast<float>(lpGui->GetHeight());
        SetWindowDrawStates(*lpSR);
        lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
        lpSR->SetTexture(lpGui->GetTexture(), 0);
        // The atlas cell is divided by the real texture size: at 2048 x 2048 the icon starts at
        // 720 / 2048 = 0.35 and 144 / 2048 = 0.07. Text is drawn afterwards from the same corner
        // and so lies over the icon.
        lpSR->AddTexturedAlphaQuad(r.x + x, r.y + y, IconSize, IconSize, IconX / tw, IconY / th, IconSize / tw,
                                   IconSize / th, 1.0f);
    }
    if (lpFont && lpFont->Begin() == Res_Ok)
    {
        hudtext::CKerningScope kKerning(lpFont, Kerning);
        lpFont->RenderFormattedTextFaded(r.x + x, r.y + y, txtTip.get(), 0.8f, 0);
        lpFont->End();
    }
    return Res_Ok;
}

GuiResult CScene_TooltipWindow::GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                                   unsigned long dwParam, void*)
{
    // Clicks on anything but "x" fall through and are answered Unprocessed.
    if (dwMessage == Message_Clicked && lpClose && lpControl == lpClose)
    {
        SendMessageToParent(1, 0, nullptr);
        if (lpWindow)
            lpWindow->SetWindowState(CG_Window::State_Hiding);
        // The caption keeps its text during the fade; the cleared flag takes effect at the next
        // Activate.
        bTipOfTheDay = 0;
        return Processed;
    }
    // Draws in the pass before the children, so "x" and the title lie over the tip. The later pass
    // falls through as Unprocessed.
    if (dwMessage == Message_Render && lpWindow && lpReceiver == lpWindow && !(dwParam & GUIState_PostChildRender))
    {
        RenderTip(lpWindow->GetScreenX() + lpWindow->GetClientX() + TipX,
                  lpWindow->GetScreenY() + lpWindow->GetClientY() + TipY);
        return Processed;
    }
    return Unprocessed;
}
