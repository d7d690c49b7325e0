// The parameter display's drawing.
#include "game_paramdisplay.h"

#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_system_timer.h"

#include <cmath>
#include <cwchar>

namespace
{
typedef CGraphics_SpriteRenderer SR;

const float kWidth = 600.0f;
const float kGaugeWidth = 290.0f;

// Spans the whole texture, 0 to 1 on both axes, so with the white texture bound the quad shows
// plain kColour.
void Quad(SR* lpSR, float x, float y, float w, float h, float a, const CMath_Color& kColour)
{
    lpSR->AddTexturedAlphaQuad(x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f, a, kColour);
}

// The bar's colour for a fraction; 0 when the bar is not drawn now (red
// blinks).
int BarColour(float f, CMath_Color& kColour)
{
    if (f < 0.5f)
        kColour = CMath_Color(0.25f, 1.0f, 0.25f, 1.0f);
    else if (f < 0.75f)
        kColour = CMath_Color(1.0f, 1.0f, 0.25f, 1.0f);
    else
    {
        kColour = CMath_Color(1.0f, 0.0f, 0.0f, 1.0f);
        // At 1200 ms the remainder is 200 and the bar shows; at 1300 ms it is 300 and the bar is
        // left out.
        return Sys_GetTimerMilliseconds() % 500 < 250;
    }
    return 1;
}
} // namespace

float CGraphics_ParamDisplay::GetFraction(const SData& kRow)
{
    // Both operands are floats, so 30 of 100 gives 0.3 and a zero maximum does not trap: 5 / 0 is
    // infinity and ends as 1, while 0 / 0 is caught by the isnan test.
    const float f = kRow.dType == Row_Float
                        ? kRow.fValue / kRow.fMaximum
                        : static_cast<float>(kRow.iValue) / static_cast<float>(kRow.iMaximum);
    if (std::isnan(f) || f <= 0.0f)
        return 0.0f;
    return f >= 1.0f ? 1.0f : f;
}

void CGraphics_ParamDisplay::FormatRow(unsigned long dwIndex, wchar_t* lpText, unsigned long dwSize) const
{
    if (!lpText || dwSize == 0)
        return;
    // Emptied first, so an unknown row leaves a valid empty string.
    lpText[0] = 0;
    const SData* r = kRows.Get(dwIndex);
    if (!r)
        return;
    if (r->dType == Row_Float)
        _snwprintf(lpText, dwSize - 1, L"%s: %.2f %s", r->szName, static_cast<double>(r->fValue), r->szUnit);
    else
        _snwprintf(lpText, dwSize - 1, L"%s: %d %s", r->szName, r->iValue, r->szUnit);
    // _snwprintf writes no terminator when the text fills the count it was given, so it is set
    // here.
    lpText[dwSize - 1] = 0;
}

Result CGraphics_ParamDisplay::Render(float x, float& y)
{
    CGraphics_System* lpGraphics = GetGraphicsSystem();
    SR* lpSR = lpGraphics ? lpGraphics->GetSpriteRenderer() : nullptr;
    const float H = GetHeight();
    if (!lpSR)
    {
        // y still advances, so a panel placed below keeps its position.
        y += H;
        return Res_Ok;
    }
    // Pairs with kValues by index; a change to one array needs the same change in the other.
    const SR::RenderDataStates kKinds[8] = {SR::RDS_MagFilter, SR::RDS_MinFilter, SR::RDS_MipFilter,
                                            SR::RDS_ZWrite,    SR::RDS_BlendMode, SR::RDS_AlphaTest,
                                            SR::RDS_AlphaBlend, SR::RDS_BlendMode};
    const DWORD kValues[8] = {10, 10, 10, 0, 2, 0, 1, 1};
    for (int i = 0; i < 8; ++i)
        lpSR->SetRenderState(kKinds[i], kValues[i]);
    CGraphics_Texture* lpWhite = hWhiteTexture;
    if (lpWhite && lpWhite->GetTexture())
    {
        lpSR->SetTexture(lpWhite->GetTexture(), 0);
        Quad(lpSR, x, y, kWidth, H, 1.0f, CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
        // Leaves 21 units at the top for the title and 11 at the bottom. With one row H is 70 and
        // the grey runs from 21 to 59.
        Quad(lpSR, x + 1.0f, y + 21.0f, kWidth - 2.0f, H - 32.0f, 1.0f, CMath_Color(0.25f, 0.25f, 0.25f, 1.0f));
        for (unsigned long i = 0; i < kRows.GetNumItems(); ++i)
        {
            // The same offset as the row's text below; keep both in step with the 20 per row in
            // GetHeight.
            const float gy = y + 35.0f + 20.0f * static_cast<float>(i);
            Quad(lpSR, x + 300.0f, gy, kGaugeWidth, 10.0f, 0.15f, CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
            const float f = GetFraction(*kRows.Get(i));
            CMath_Color kBar;
            // Rounded down to whole units: a fraction of 0.25 gives 72.5, drawn as 72.
            const float w = std::floor(kGaugeWidth * f);
            if (BarColour(f, kBar) && w > 0.0f)
                Quad(lpSR, x + 300.0f, gy, w, 10.0f, 0.75f, kBar);
        }
    }
    CGraphics_Font* lpFont = hFont;
    // End is called only after a Begin that succeeded. The texts do not depend on the white
    // texture.
    if (lpFont && lpFont->Begin() == Res_Ok)
    {
        SFontData kData;
        kData.dwFlags = FDF_Left;
        kData.Color = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
        lpFont->Render(x + 10.0f, y + 4.0f, &kData, szTitle);
        // Holds the longest name (255) and unit (63) that AddRow stores, with room for the
        // separators and the number.
        wchar_t szLine[MaxName + MaxUnit + 64];
        for (unsigned long i = 0; i < kRows.GetNumItems(); ++i)
        {
            FormatRow(i, szLine, sizeof(szLine) / sizeof(szLine[0]));
            lpFont->Render(x + 10.0f, y + 35.0f + 20.0f * static_cast<float>(i), &kData, szLine);
        }
        lpFont->End();
    }
    y += H;
    return Res_Ok;
}
