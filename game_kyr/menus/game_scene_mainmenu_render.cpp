// The main menu's 2D overlay (splash screen, streaming line, version line,
// notice) and its button tooltips.
#include "game_scene_mainmenu.h"

#include "game_log.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_picture.h"

#include "core_ggui_renderer.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_system_streamer.h"

#include <cmath>

namespace
{
typedef CGraphics_SpriteRenderer SR;

#define TOOLTIPS L"languages\\kyr\\english\\formatted\\tooltips\\mainmenu\\"
// Pairs the tooltip id a control carries with the document shown for it.
struct STooltip
{
    unsigned long dwID;
    const wchar_t* lpPath;
};
// TooltipDocument searches this by id, so gaps such as the one between 4 and 10 are harmless.
const STooltip kTooltips[] = {
    {0, TOOLTIPS L"main_newgame.txt"},
    {1, TOOLTIPS L"main_multiplayer.txt"},
    {2, TOOLTIPS L"main_options.txt"},
    {3, TOOLTIPS L"main_credits.txt"},
    {4, TOOLTIPS L"main_x.txt"},
    {10, TOOLTIPS L"main_multiplayer_joinserver.txt"},
    {11, TOOLTIPS L"main_multiplayer_startserver.txt"},
};
#undef TOOLTIPS

const float kMinTooltipHeight = 48.0f;

// Returns 1 only when the texture was really bound, so callers draw from it only in that case.
int UseTexture(SR* lpSR, CGraphics_Texture* lpTexture)
{
    if (!lpTexture || !lpTexture->GetTexture())
        return 0;
    lpSR->SetTexture(lpTexture->GetTexture(), 0);
    return 1;
}

// The build date as wide text ("Dec 18 2026").
const wchar_t* BuildDate()
{
    // Filled on the first call and kept, so the returned pointer stays valid. At most 31
    // characters are written into the zeroed 32, which leaves a terminator at the end.
    static wchar_t szDate[32] = {};
    if (!szDate[0])
        _snwprintf(szDate, 31, L"%S", __DATE__);
    return szDate;
}

// A missing text becomes an empty string, so the %s arguments below do not receive a null pointer
// for it.
const wchar_t* TextOf(const CSys_String* lpText) { return lpText ? lpText->Get() : L""; }
} // namespace

const wchar_t* CScene_MainMenu::TooltipDocument(unsigned long dwID)
{
    for (const STooltip& k : kTooltips)
        if (k.dwID == dwID)
            return k.lpPath;
    // Reached for unlisted ids, including the 0xFFFFFFFF that LoadTooltip passes when there is no
    // control.
    return L"languages\\tooltip_c.txt";
}

TRectangle<float> CScene_MainMenu::TooltipFrame(const TRectangle<float>& kDocument, float fW, float fH)
{
    // Pads the document by 20 on each side and anchors it bottom right. In a 1920 x 1080 view, a
    // 400 x 30 document at 0, 0 is raised to height 48, which gives a frame at 1460, 982 of 440 x
    // 88, ending 10 above the bottom edge. The left edge does not depend on the document's width.
    const float h = kDocument.height < kMinTooltipHeight ? kMinTooltipHeight : kDocument.height;
    const float fLeft = kDocument.x + fW - 460.0f;
    const float fTop = kDocument.y + fH - 10.0f - h - 40.0f;
    return TRectangle<float>(fLeft, fTop, kDocument.width + 40.0f, h + 40.0f);
}

Result CScene_MainMenu::FormatVersion(wchar_t* lpBuffer, unsigned long dwSize) const
{
    // A size of 0 must be refused here, because dwSize - 1 below would wrap to a huge count.
    if (!lpBuffer || !dwSize)
        return Res_Error;
    const unsigned long dwMajor =
        lpSystemData ? lpSystemData->dwVersionMajor : static_cast<unsigned long>(CSystemData::VersionMajor);
    const unsigned long dwMinor =
        lpSystemData ? lpSystemData->dwVersionMinor : static_cast<unsigned long>(CSystemData::VersionMinor);
    // The minor number is padded to two digits: 1 and 5 give "1.05s". _snwprintf writes no
    // terminator when the text is cut off, hence the explicit one afterwards.
    _snwprintf(lpBuffer, dwSize - 1, L"%s %u.%02us %s (x64 build %s)", TextOf(lpTexts[Text_Version]),
               static_cast<unsigned>(dwMajor), static_cast<unsigned>(dwMinor), TextOf(lpTexts[Text_Release]),
               BuildDate());
    lpBuffer[dwSize - 1] = 0;
    return Res_Ok;
}

Result CScene_MainMenu::RenderGraphics(DWORD dwPass, DWORD, void*)
{
    // The background takes part in whichever pass is running, while the overlay is drawn in pass 2
    // alone.
    if (bPreview == 1)
        RenderBackground(dwPass);
    return dwPass == 2 ? RenderOverlay() : Res_Ok;
}

Result CScene_MainMenu::RenderOverlay()
{
    CGraphics_System* lpGraphics = GetGraphics();
    SR* lpSR = lpGraphics ? lpGraphics->GetSpriteRenderer() : nullptr;
    if (!lpSR)
        return Res_Ok;
    const float fW = lpGraphics->GetViewWidth(), fH = lpGraphics->GetViewHeight();
    lpSR->SetRenderState(SR::RDS_MagFilter, 10);
    lpSR->SetRenderState(SR::RDS_MinFilter, 10);
    lpSR->SetRenderState(SR::RDS_MipFilter, 10);
    lpSR->SetRenderState(SR::RDS_ZWrite, 0);
    // The splash fills the whole view and belongs to state 0; state 1 has the background from
    // RenderGraphics instead.
    if (bPreview == 0)
    {
        lpSR->SetRenderState(SR::RDS_BlendMode, 1);
        KyrClient_AddPicture(lpSR, hSplash, fW, fH, 1.0f);
    }
    return RenderTextLines(fW, fH);
}

Result CScene_MainMenu::RenderTextLines(float fW, float fH)
{
    CGraphics_Font* lpFont = hSmallFont;
    // Leaving here is fine without End, since Begin did not succeed and the kerning is still
    // untouched.
    if (!lpFont || lpFont->Begin() != Res_Ok)
        return Res_Ok;
    // The font is also used for the tooltips, so its kerning is saved here and put back before
    // End.
    const int iKerning = lpFont->GetKerning();
    lpFont->SetKerning(-3);
    SFontData kData;
    kData.dwFlags = FDF_Left | FDF_Top;
    kData.Color = CMath_Color(1.0f, 0.75f, 0.0f, 1.0f);
    wchar_t szLine[512];
    CSys_Streamer* lpStreamer = GetStreamer();
    // The streaming line shows only while at least one of the two lists holds buffers, at half
    // opacity.
    if (lpStreamer && (lpStreamer->GetNumBuffersInStreamedList() || lpStreamer->GetNumBuffersInLoadedList()))
    {
        kData.Color.a = 0.5f;
        _snwprintf(szLine, 511, L"%s %u:%u", TextOf(lpTexts[Text_Loading]),
                   static_cast<unsigned>(lpStreamer->GetNumBuffersInStreamedList()),
                   static_cast<unsigned>(lpStreamer->GetNumBuffersInLoadedList()));
        szLine[511] = 0;
        lpFont->Render(10.0f, fH - 50.0f, &kData, szLine);
    }
    // Undoes the half opacity the streaming line may have left in the shared font data.
    kData.Color.a = 1.0f;
    FormatVersion(szLine, 512);
    lpFont->Render(10.0f, fH - 30.0f, &kData, szLine);
    if (bPreview != 1)
    {
        CSys_Language* lpLanguage = GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr;
        CSys_String* lpNotice = lpLanguage ? lpLanguage->GetText(L"game\\game_ex\\mainmenu_notice") : nullptr;
        kData.dwFlags = FDF_Top | FDF_CenterX;
        // Shares the version line's height but is centred. Rounding down keeps the centre on a
        // whole pixel: a width of 1365 gives 682.
        lpFont->Render(std::floor(fW / 2.0f), fH - 30.0f, &kData, TextOf(lpNotice));
    }
    lpFont->SetKerning(iKerning);
    lpFont->End();
    return Res_Ok;
}

// Replaces the current tooltip document. The control is remembered even when loading fails, so a
// missing file is logged once per change of control and not on every frame.
Result CScene_MainMenu::LoadTooltip(CG_Window* lpControl)
{
    lpTooltipControl = lpControl;
    kTooltipDocument.Destroy();
    const wchar_t* lpPath = TooltipDocument(lpControl ? lpControl->GetToolTipID() : 0xFFFFFFFF);
    if (kTooltipLoader.CreateDocumentFromFile(lpPath, 0, kTooltipDocument, hSmallFont, 400.0f, 300.0f) != Res_Ok)
        GameLog()->Write(Log_Warning, L"Game::CScene_MainMenu: no tooltip document %s", lpPath);
    return Res_Ok;
}

Result CScene_MainMenu::RenderTooltip(CG_Window* lpControl, float fAlpha)
{
    CGraphics_System* lpGraphics = GetGraphics();
    SR* lpSR = lpGraphics ? lpGraphics->GetSpriteRenderer() : nullptr;
    if (!lpSR)
        return Res_Ok;
    if (lpControl != lpTooltipControl)
        LoadTooltip(lpControl);
    TRectangle<float> kRect;
    kTooltipDocument.GetRectangle(kRect);
    const TRectangle<float> kFrame = TooltipFrame(kRect, lpGraphics->GetViewWidth(), lpGraphics->GetViewHeight());
    CGraphics_Texture* lpGui = hGui;
    if (UseTexture(lpSR, lpGui))
    {
        lpSR->RenderBitmap2x2(lpGui, kFrame.x, kFrame.y, kFrame.width, kFrame.height, 256.0f, 24.0f, fAlpha, 30.0f,
                              30.0f, 12.0f, 12.0f);
        const float tw = static_cast<float>(lpGui->GetWidth()), th = static_cast<float>(lpGui->GetHeight());
        // Converts a 48 x 48 pixel cell at 720, 144 into fractions of the texture; at a width of
        // 1024 the left edge is 0.703125. The test prevents a division by zero.
        if (tw > 0.0f && th > 0.0f)
            lpSR->AddTexturedAlphaQuad(kFrame.x + 25.0f, kFrame.y + 25.0f, 48.0f, 48.0f, 720.0f / tw, 144.0f / th,
                                       48.0f / tw, 48.0f / th, fAlpha, CMath_Color(1.0f, 1.0f, 1.0f));
    }
    CGraphics_Font* lpFont = hSmallFont;
    // An empty document still gets its frame and picture, but no text. The offset of 20 is half of
    // the 40 that TooltipFrame adds.
    if (kRect.width > 0.0f && kRect.height > 0.0f && lpFont && lpFont->Begin() == Res_Ok)
    {
        kTooltipDocument.RenderFaded(kFrame.x + 20.0f, kFrame.y + 20.0f, lpFont, fAlpha);
        lpFont->End();
    }
    return Res_Ok;
}
