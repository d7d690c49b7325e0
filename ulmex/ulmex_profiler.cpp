/*
 * Records one measured quantity in a ring of 100 floats and turns it into a bar graph of sprite
 * quads. AddData writes at dwCount modulo the ring size and Render starts reading at that same
 * place, so the oldest value comes out first without any sample being moved. Create has to come
 * before Render, which needs the graphics system stored there. The font and the white texture may
 * both be absent, and the bars are still queued.
 */
#include "ulmex_profiler.h"

#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_file_report.h"
#include "core_templates_resourcekinds.h"

#include <cmath>

namespace
{
const wchar_t* const FontPath = L">fonts\\minion_13.txt";
const wchar_t* const WhitePath = L">textures\\white.tga";
} // namespace

CEngine_ProfilerData::CEngine_ProfilerData() : fScale(100.0f), dwCount(0)
{
    for (float& f : afSamples)
        f = 0.0f;
}

CEngine_ProfilerData::~CEngine_ProfilerData()
{
    hFont.Destroy();
    hWhite.Destroy();
}

Result CEngine_ProfilerData::Create(CGraphics_System* lpSystem)
{
    if (!lpSystem)
    {
        FileReport(Log_Error, L"CEngine_ProfilerData::Create: no graphics system given");
        return Res_Error;
    }
    SetGraphicsSystem(lpSystem);
    if (!lpSystem->GetFontManager() || lpSystem->GetFontManager()->CreateResource(hFont, FontPath, 0, 3) != Res_Ok)
        FileReport(Log_Warning, L"CEngine_ProfilerData::Create: no font '%s', the graph has no title", FontPath);
    if (!lpSystem->GetTextureManager() ||
        lpSystem->GetTextureManager()->CreateResource(hWhite, WhitePath, 0, 3) != Res_Ok)
        FileReport(Log_Warning, L"CEngine_ProfilerData::Create: no texture '%s'", WhitePath);
    return Res_Ok;
}

Result CEngine_ProfilerData::AddData(float fValue)
{
    // The comparisons are false for NaN, which is stored as 0.
    float f = 0.0f;
    if (fValue > 100.0f)
        f = 100.0f;
    else if (fValue > 0.0f)
        f = fValue;
    // The count itself is not wrapped here, only the index: the 101st value finds dwCount at 100
    // and overwrites slot 0, the oldest one.
    afSamples[dwCount % NumSamples] = f;
    ++dwCount;
    return Res_Ok;
}

Result CEngine_ProfilerData::ClearData()
{
    for (float& f : afSamples)
        f = 0.0f;
    dwCount = 0;
    fScale = 100.0f;
    return Res_Ok;
}

Result CEngine_ProfilerData::SetScale(float fValue)
{
    // Written as a negated comparison so that NaN is refused along with 0 and negative values.
    // Render divides by the scale, so none of these may be stored.
    if (!(fValue > 0.0f) || !std::isfinite(fValue))
        return Res_Error;
    fScale = fValue;
    return Res_Ok;
}

Result CEngine_ProfilerData::Render(float x, float y, float w, float h)
{
    CGraphics_SpriteRenderer* lpSprites = m_lpGraphicsSystem ? m_lpGraphicsSystem->GetSpriteRenderer() : nullptr;
    if (!lpSprites)
        return Res_Error;
    CGraphics_Texture* lpWhite = hWhite;
    lpSprites->SetTexture(lpWhite ? lpWhite->GetTexture() : nullptr, 0);
    const CMath_Color kGrey(0.25f, 0.25f, 0.25f, 1.0f);
    lpSprites->AddTexturedAlphaQuad(x, y, w, h, 0.0f, 0.0f, 0.0f, 0.0f, 0.45f, kGrey);
    lpSprites->AddTexturedAlphaQuad(x + 10.0f, y + 30.0f, w - 20.0f, h - 40.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.45f, kGrey);

    const CMath_Color kBar(0.25f, 0.5f, 0.25f, 0.5f);
    // Rounded down, so bars never overlap: a w of 270 gives bars 2 pixels wide at an average
    // spacing of 2.5, and below a w of 120 they have no width.
    const float fBarWidth = std::floor((w - 20.0f) * 0.01f);
    for (unsigned long i = 0; i < NumSamples; ++i)
    {
        // After 130 values bar 0 reads slot 30, the oldest. After only 5 it reads slot 5, still 0,
        // so a part-filled graph grows in from the right.
        const float v = afSamples[(dwCount + i) % NumSamples];
        const float fHeight = std::floor((h - 40.0f) * v / fScale);
        const float fLeft = std::floor(static_cast<float>(i) * (w - 20.0f) * 0.01f) + x + 10.0f;
        lpSprites->AddTexturedAlphaQuad(fLeft, y + h - 10.0f - fHeight, fBarWidth, fHeight, 0.0f, 0.0f, 0.0f, 0.0f,
                                        1.0f, kBar);
    }

    CGraphics_Font* lpFont = hFont;
    if (lpFont && lpFont->Begin() == Res_Ok)
    {
        SFontData kText;
        kText.dwFlags = FDF_Left;
        kText.Color = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
        lpFont->Render(x + 10.0f, y + 10.0f, &kText, strTitle.Get());
        lpFont->End();
    }
    return Res_Ok;
}
