// The loading screen, painted from the loader's progress reports: the
// rotating splash picture, the tip box, the step icons, the status panel
// with its progress bar and the "loading" title.
#include "game_kyr_client_gameclient.h"
#include "game_kyr_client_picture.h"

#include "core_graphics_font.h"
#include "core_graphics_glyph.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_system_timer.h"

#include <windows.h>

#include <cmath>

namespace
{
typedef CGraphics_SpriteRenderer SR;

const wchar_t* const kSplashPictures[CKyrClient_Client::NumSplashPictures] = {
    L">textures\\kyr\\splashscreens\\main_load.tga",   L">textures\\kyr\\splashscreens\\main_load_a.tga",
    L">textures\\kyr\\splashscreens\\main_load_b.tga", L">textures\\kyr\\splashscreens\\main_load_c.tga",
    L">textures\\kyr\\splashscreens\\main_load_d.tga",
};
const CMath_Color kTextColor(0.86f, 0.83f, 0.74f);

// The height of the '!' glyph, 0 without a font or glyph.
float LineHeight(CGraphics_Font* lpFont)
{
    CGraphics_Glyph* lpGlyph = lpFont ? lpFont->GetGlyph(33) : nullptr;
    return lpGlyph ? lpGlyph->h : 0.0f;
}

// A cut of the texture as one quad of the cut's size.
void AddCut(SR* lpSR, CGraphics_Texture* lpTexture, float x, float y, float cx, float cy, float s, float a)
{
    const float tw = static_cast<float>(lpTexture->GetWidth()), th = static_cast<float>(lpTexture->GetHeight());
    if (tw > 0.0f && th > 0.0f)
        lpSR->AddTexturedAlphaQuad(x, y, s, s, cx / tw, cy / th, s / tw, s / th, a, CMath_Color(1.0f, 1.0f, 1.0f));
}

} // namespace

Result CKyrClient_Client::LoadingScreenRenderCallback(CFile_IOCallback* lpCallback)
{
    if (!lpCallback)
        return Res_Ok;
    CKyrClient_Client* lpClient = static_cast<SLoadingCallback*>(lpCallback)->lpClient;
    return lpClient ? lpClient->RenderLoadingScreen(lpCallback) : Res_Ok;
}

void CKyrClient_Client::ReportLoadingProgress(CFile_IOCallback* lpCallback) { LoadingScreenRenderCallback(lpCallback); }

Result CKyrClient_Client::RenderLoadingScreen(CFile_IOCallback* lpCallback)
{
    CGraphics_System* lpGraphics = GetGraphics();
    if (!lpGraphics || !lpGraphics->GetDevice())
        return Res_Ok;
    // The window's queue is only looked at: a message taken here would be
    // lost to the program (input, WM_QUIT).
    MSG kMessage;
    PeekMessageW(&kMessage, nullptr, 0, 0, PM_NOREMOVE);
    const D3DPRESENT_PARAMETERS& kPP = lpGraphics->GetPP();
    if (kPP.BackBufferWidth && kPP.BackBufferHeight)
        lpGraphics->SetViewport(0, 0, kPP.BackBufferWidth, kPP.BackBufferHeight);
    // Clear brings a lost device back; without it there is no frame.
    if (lpGraphics->IsDeviceLost() && lpGraphics->Clear(0) != Res_Ok)
        return Res_Ok;
    // The picture is copied from where it is kept drawn, over every pixel
    // of the back buffer, so that only depth and stencil are cleared then
    // (a full clear before it was a good part of the frame). Only when the
    // copy cannot be done is the view cleared and the picture drawn here
    // with the rest.
    if (lpCallback)
        _TurnLoadingPicture();
    const int bCopied = lpCallback && kLoadingBackdrop.Copy(lpGraphics, hLoadingSplash);
    if (bCopied)
        lpGraphics->GetDevice()->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
    else if (lpGraphics->Clear(0) != Res_Ok)
        return Res_Ok;
    if (lpGraphics->BeginScene() == Res_Ok)
    {
        if (SR* lpSR = lpGraphics->GetSpriteRenderer())
        {
            lpSR->Clear();
            _RenderLoadingLayers(lpCallback, !bCopied);
            lpSR->Render();
        }
        lpGraphics->EndScene();
    }
    lpGraphics->Present();
    return Res_Ok;
}

Result CKyrClient_Client::RenderLoadingScreenInterior(CFile_IOCallback* lpCallback)
{
    CGraphics_System* lpGraphics = GetGraphics();
    if (!lpGraphics || !lpGraphics->GetSpriteRenderer() || !lpCallback)
        return Res_Ok;
    _TurnLoadingPicture();
    return _RenderLoadingLayers(lpCallback, 1);
}

void CKyrClient_Client::_TurnLoadingPicture()
{
    // The pictures change every 10 s of loading (the clock may wrap).
    const unsigned long dwNow = Sys_GetTimerMilliseconds();
    if (dwNow - dwLastSplashSwitch > SplashSwitchMilliseconds || !hLoadingSplash.IsValid())
    {
        dwLastSplashSwitch = dwNow;
        dwSplashIndex = (dwSplashIndex + 1) % NumSplashPictures;
        CGraphics_System* lpGraphics = GetGraphics();
        if (lpGraphics && lpGraphics->GetTextureManager())
            lpGraphics->GetTextureManager()->CreateResource(hLoadingSplash, kSplashPictures[dwSplashIndex], 0, 3);
    }
}

Result CKyrClient_Client::_RenderLoadingLayers(CFile_IOCallback* lpCallback, int bPicture)
{
    CGraphics_System* lpGraphics = GetGraphics();
    SR* lpSR = lpGraphics ? lpGraphics->GetSpriteRenderer() : nullptr;
    if (!lpSR || !lpCallback)
        return Res_Ok;
    const float fW = lpGraphics->GetViewWidth(), fH = lpGraphics->GetViewHeight();
    lpSR->SetRenderState(SR::RDS_ZWrite, 0);
    lpSR->SetRenderState(SR::RDS_AlphaBlend, 1);
    lpSR->SetRenderState(SR::RDS_BlendMode, 1);
    lpSR->SetRenderState(SR::RDS_MagFilter, 10);
    lpSR->SetRenderState(SR::RDS_MinFilter, 10);
    lpSR->SetRenderState(SR::RDS_MipFilter, 10);
    if (bPicture)
    {
        // The picture is opaque over a cleared view: blending it would
        // change nothing but its cost.
        lpSR->SetRenderState(SR::RDS_AlphaBlend, 0);
        KyrClient_AddPicture(lpSR, hLoadingSplash, fW, fH, 1.0f);
        lpSR->SetRenderState(SR::RDS_AlphaBlend, 1);
    }
    const unsigned long dwLines = lpCallback->kSteps.GetNumItems() + 1;
    const float g = LineHeight(hFonts[0]);
    const float fPanelH = static_cast<float>(dwLines < 3 ? 3 : dwLines) * g;
    const float fPanelY = fH - fPanelH - 10.0f;
    _RenderLoadingTooltip(lpCallback, 20.0f, 20.0f);
    CGraphics_Texture* lpGui = hGuiTexture;
    const unsigned long dwSteps = static_cast<unsigned long>(lpCallback->iValue2);
    const unsigned long dwCurrent = static_cast<unsigned long>(lpCallback->iValue1);
    if (KyrClient_UseTexture(lpSR, lpGui))
    {
        // The begun steps, then (in blend mode 4) the others; icons do not
        // overlap, so one state change serves each group.
        for (int bBegun = 1; bBegun >= 0; --bBegun)
        {
            lpSR->SetRenderState(SR::RDS_BlendMode, bBegun ? 1 : 4);
            for (unsigned long i = 0; i < dwSteps; ++i)
                if ((i < dwCurrent) == (bBegun == 1))
                    AddCut(lpSR, lpGui, 5.0f + 50.0f * static_cast<float>(i), fPanelY - 50.0f, 624.0f, 240.0f, 48.0f,
                           bBegun ? 1.0f : 0.3f);
        }
        lpSR->SetRenderState(SR::RDS_BlendMode, 1);
        lpSR->RenderBitmap2x2(lpGui, 0.0f, fPanelY, fW, fPanelH, 945.0f, 417.0f, 0.85f, 14.0f, 14.0f, 16.0f, 16.0f);
    }
    lpSR->SetRenderState(SR::RDS_BlendMode, 1);
    if (lpCallback->fProgress > 0.01f && KyrClient_UseTexture(lpSR, hWhiteTexture))
        lpSR->AddTexturedAlphaQuad(3.0f, fPanelY + 2.0f, std::floor((fW - 4.0f) * lpCallback->fProgress),
                                   fH - fPanelY - 16.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f,
                                   CMath_Color(128.0f / 255.0f, 80.0f / 255.0f, 40.0f / 255.0f));
    CGraphics_Font* lpFont = hFonts[3];
    if (!lpFont || lpFont->Begin() != Res_Ok)
        return Res_Ok;
    lpFont->SetKerning(-2);
    SFontData kData;
    kData.dwFlags = FDF_Left;
    kData.Color = CMath_Color(kTextColor.r, kTextColor.g, kTextColor.b, 0.5f);
    if (lpLoadingTitle)
        lpFont->Render(50.0f * static_cast<float>(dwSteps) + 7.0f, fH - fPanelH - 50.0f + 24.0f - g, &kData,
                       lpLoadingTitle->Get());
    kData.dwFlags = FDF_Top | FDF_CenterX;
    kData.Color = kTextColor;
    const float g2 = LineHeight(lpFont);
    const unsigned long n = lpCallback->kSteps.GetNumItems();
    float y = fH - fPanelH + std::floor(g * 0.5f) - 10.0f + (n == 1 ? std::floor(g2 * 0.5f) : 0.0f);
    for (unsigned long i = 0; i < n; ++i, y += g2)
        lpFont->Render(fW * 0.5f, y, &kData, lpCallback->kSteps[i]->szStatus);
    lpFont->End();
    return Res_Ok;
}

Result CKyrClient_Client::_RenderLoadingTooltip(CFile_IOCallback*, float x, float y)
{
    CGraphics_System* lpGraphics = GetGraphics();
    SR* lpSR = lpGraphics ? lpGraphics->GetSpriteRenderer() : nullptr;
    if (!lpSR)
        return Res_Ok;
    CGraphics_Texture* lpGui = hGuiTexture;
    const int bGui = KyrClient_UseTexture(lpSR, lpGui);
    const TRectangle<float> r = kLoadingTooltip.GetRect();
    const float h = r.height < 48.0f ? 48.0f : r.height;
    if (bGui && r.width > 0.0f && h > 0.0f)
    {
        lpSR->RenderBitmap2x2(lpGui, r.x + x, r.y + y, r.width + 40.0f, h + 40.0f, 30.0f, 2024.0f, 1.0f, 27.0f, 27.0f,
                              12.0f, 12.0f);
        AddCut(lpSR, lpGui, r.x + x + 25.0f, r.y + y + 25.0f, 720.0f, 144.0f, 48.0f, 1.0f);
    }
    CGraphics_Font* lpFont = hFonts[0];
    if (!lpFont || lpFont->Begin() != Res_Ok)
        return Res_Ok;
    // A short tip is centred on the icon.
    const float fTextY = r.height < 48.0f ? std::floor(r.y + y + 49.0f - r.height * 0.5f) : r.y + y + 20.0f;
    if (r.width > 0.0f && r.height > 0.0f)
        lpFont->RenderFormattedTextFaded(r.x + x + 20.0f, fTextY, &kLoadingTooltip, 0.8f, 0);
    lpFont->End();
    return Res_Ok;
}
