// CGraphics_ParamDisplay: a developer panel of named rows with bar gauges,
// drawn by the in-game scene's statistics display. The scene owns two
// ("Resources" and "Process Memory Usage"): the white texture, the font,
// the title and the rows. The scene's debug display fills the values and
// calls Render.
//
// Main thread only.
#pragma once

#include "core_graphics_font.h"
#include "core_graphics_system_object.h"
#include "core_graphics_texture.h"
#include "core_templates.h"
#include "core_templates_resourcemanager.h"

#include <cwchar>

class CGraphics_ParamDisplay : public CGraphics_System_Object
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    typedef TResourceManager<CGraphics_Font>::THandleR FontRef;

    enum
    {
        Row_Integer = 0,
        Row_Float = 1,
        MaxName = 256,
        MaxUnit = 64,
    };

    // One row.
    struct SData
    {
        wchar_t szName[MaxName];
        wchar_t szUnit[MaxUnit];
        int dType;
        int iMaximum;
        int iValue;
        float fMaximum;
        float fValue;
    };

    CGraphics_ParamDisplay() { szTitle[0] = 0; }
    ~CGraphics_ParamDisplay() override = default;
    CGraphics_ParamDisplay(const CGraphics_ParamDisplay&) = delete;
    CGraphics_ParamDisplay& operator=(const CGraphics_ParamDisplay&) = delete;

    // The title (cut to 255 characters; null as empty). Res_Ok.
    Result SetTitle(const wchar_t* lpTitle)
    {
        Copy(szTitle, MaxName, lpTitle);
        return Res_Ok;
    }
    const wchar_t* GetTitle() const { return szTitle; }
    // An integer row with value 0. Res_Error when it cannot be added.
    Result AddRow(const wchar_t* lpName, const wchar_t* lpUnit, int iMaximum)
    {
        SData* d = kRows.Add();
        if (!d)
            return Res_Error;
        Copy(d->szName, MaxName, lpName);
        Copy(d->szUnit, MaxUnit, lpUnit);
        d->dType = Row_Integer;
        d->iMaximum = iMaximum;
        d->iValue = 0;
        d->fMaximum = 0.0f;
        d->fValue = 0.0f;
        return Res_Ok;
    }
    // Draws the panel with its top-left corner at (x, y): a black panel of
    // 600 x (20 n + 50) with a grey inner quad, one gauge per row (green
    // below half, yellow below three quarters, red blinking on the system
    // time's milliseconds mod 500 < 250), the title and the rows' texts;
    // then y grows by the panel's height. Res_Ok (nothing drawn without the
    // graphics system's sprite renderer).
    Result Render(float x, float& y);
    // The height of the panel for its rows.
    float GetHeight() const { return 20.0f * static_cast<float>(kRows.GetNumItems()) + 50.0f; }
    // A row's gauge fraction: value / maximum by its type, clamped to
    // 0 ... 1; not a number (0 / 0) gives 0.
    static float GetFraction(const SData& kRow);
    // Row dwIndex's text, "%s: %d %s" or "%s: %.2f %s" by its type, cut to
    // dwSize - 1 characters (empty for no such row).
    void FormatRow(unsigned long dwIndex, wchar_t* lpText, unsigned long dwSize) const;
    unsigned long GetNumRows() const { return kRows.GetNumItems(); }
    SData* GetRow(unsigned long dwIndex) { return kRows.Get(dwIndex); }
    const SData* GetRow(unsigned long dwIndex) const { return kRows.Get(dwIndex); }

    TextureRef hWhiteTexture;
    FontRef hFont;

private:
    static void Copy(wchar_t* lpTo, unsigned long dwSize, const wchar_t* lpFrom)
    {
        std::wcsncpy(lpTo, lpFrom ? lpFrom : L"", dwSize - 1);
        lpTo[dwSize - 1] = 0;
    }

    TArray<SData> kRows;
    wchar_t szTitle[MaxName];
};
