// The terrain editor's map bitmaps: the heights in grey or as hues, the
// sectors of the current layer with their layer counts, and the modified
// sectors. Drawn into the map display's 512 x 512 bitmap through a memory
// DC made compatible with the desktop's.
#include "plugin_world_terraineditor.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <vector>

#include "core_gui_bitmap.h"
#include "core_gui_system.h"
#include "core_gui_theme.h"
#include "core_math_color.h"
#include "core_math_tables.h"
#include "ulmex_kyr_terrain.h"
#include "ulmex_kyr_terrain_heights.h"
#include "ulmex_kyr_terrain_worldinitdata.h"

namespace
{
const int ImageSize = 512;
const int CellSize = 16;
const unsigned long WindowSectors = ImageSize / CellSize;

// The bitmap selected into a memory DC compatible with the desktop's; the
// bitmap is deselected, the memory DC deleted and the desktop's released
// at the end of the scope. Ok() is false when a DC could not be had.
class CDesktopBitmapDC
{
public:
    explicit CDesktopBitmapDC(CGui_Bitmap* lpBitmap)
        : lpBitmap(lpBitmap), hDesktop(GetDesktopWindow()), hScreen(nullptr), hDC(nullptr), hOld(nullptr)
    {
        if (!lpBitmap || !lpBitmap->GetHandle() || !(hScreen = GetDC(hDesktop)))
            return;
        if ((hDC = CreateCompatibleDC(hScreen)) != nullptr)
            hOld = lpBitmap->Activate(hDC);
    }
    ~CDesktopBitmapDC()
    {
        if (hDC)
        {
            lpBitmap->Deactivate(hDC, hOld);
            DeleteDC(hDC);
        }
        if (hScreen)
            ReleaseDC(hDesktop, hScreen);
    }
    CDesktopBitmapDC(const CDesktopBitmapDC&) = delete;
    CDesktopBitmapDC& operator=(const CDesktopBitmapDC&) = delete;
    bool Ok() const { return hDC != nullptr; }
    HDC Get() const { return hDC; }

private:
    CGui_Bitmap* lpBitmap;
    HWND hDesktop;
    HDC hScreen;
    HDC hDC;
    HBITMAP hOld;
};

CGui_Theme* Theme() { return Gui ? Gui->GetTheme(0) : nullptr; }

// The theme's brush dwBrush over the rectangle; black without a theme.
void FillWithBrush(HDC hDC, const RECT& k, unsigned long dwBrush)
{
    CGui_Brush* lpBrush = Theme() ? Theme()->GetBrush(dwBrush) : nullptr;
    FillRect(hDC, &k, lpBrush ? lpBrush->GetBrush() : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

void FillBackground(HDC hDC)
{
    const RECT k = {0, 0, 2 * ImageSize, ImageSize};
    FillWithBrush(hDC, k, 2);
}

// 0 ... 255 of a colour component, rounded.
int Component(float f) { return static_cast<int>(std::lround(std::min(1.0f, std::max(0.0f, f)) * 255.0f)); }

// The text colour of a layer count.
COLORREF CountColour(unsigned long n)
{
    if (n == 0)
        return RGB(0, 0, 0);
    if (n <= 3)
        return RGB(128, 128, 0);
    if (n == 4)
        return RGB(255, 128, 0);
    if (n == 5)
        return RGB(255, 0, 0);
    return RGB(255, 255, 255);
}

// The pixel (0x00RRGGBB) of a height in mode 0 (grey) or 1 (hue).
unsigned long HeightPixel(float fHeight, unsigned long dwMode)
{
    const float t = Math_Remap(fHeight, -15.0f, 40.0f, 0.0f, 1.0f);
    if (dwMode == 0)
    {
        const unsigned long g = static_cast<unsigned long>(std::floor(255.0f * (t >= 0.0f ? t : 0.0f)));
        return (g << 16) | (g << 8) | g;
    }
    const CMath_Color c(HLSToRGB(255.0f * t, 128.0f, 255.0f));
    return (c.GetDwordR() << 16) | (c.GetDwordG() << 8) | c.GetDwordB();
}
} // namespace

// Pixels of the view inside the height field: columns 0 ... cw - 1, rows
// 511 ... 512 - ch, copied in one transfer.
void CKyr_TerrainEditor::DrawHeights(void* lpDC, unsigned long dwMode, unsigned long x0, unsigned long y0)
{
    const TMatrix<float>& kField = lpHeights->GetHeight();
    const unsigned long long X0 = 1ull * x0 * unsigned(lpWorldInitData->GetSectorWidth());
    const unsigned long long Z0 = 1ull * y0 * unsigned(lpWorldInitData->GetSectorHeight());
    if (X0 >= kField.GetWidth() || Z0 >= kField.GetHeight())
        return;
    const int cw = int(std::min<unsigned long long>(ImageSize, kField.GetWidth() - X0));
    const int ch = int(std::min<unsigned long long>(ImageSize, kField.GetHeight() - Z0));
    std::vector<unsigned long> kPixels(size_t(cw) * size_t(ch));
    for (int y = 0; y < ch; ++y)
    {
        const float* lpRow =
            kField.GetData(static_cast<unsigned long>(X0), static_cast<unsigned long>(Z0) + (ch - 1 - y));
        for (int c = 0; c < cw; ++c)
            kPixels[size_t(y) * cw + c] = HeightPixel(lpRow[c], dwMode);
    }
    BITMAPINFO kInfo = {};
    kInfo.bmiHeader.biSize = sizeof(kInfo.bmiHeader);
    kInfo.bmiHeader.biWidth = cw;
    kInfo.bmiHeader.biHeight = -ch;
    kInfo.bmiHeader.biPlanes = 1;
    kInfo.bmiHeader.biBitCount = 32;
    kInfo.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(static_cast<HDC>(lpDC), 0, ImageSize - ch, unsigned(cw), unsigned(ch), 0, 0, 0, unsigned(ch),
                      kPixels.data(), &kInfo, DIB_RGB_COLORS);
}

// Per view sector: the rectangle where the current layer shows, then the
// count of active loaded layers in its colour.
void CKyr_TerrainEditor::DrawLayerCounts(void* lpDC, unsigned long x0, unsigned long y0)
{
    HDC hDC = static_cast<HDC>(lpDC);
    HGDIOBJ hOldBrush = SelectObject(hDC, GetStockObject(DC_BRUSH));
    HGDIOBJ hOldPen = SelectObject(hDC, GetStockObject(DC_PEN));
    CGui_Font* lpFont = Theme() ? Theme()->GetFont(6) : nullptr;
    HFONT hOldFont = lpFont ? lpFont->Activate(hDC) : nullptr;
    const unsigned long nsx = unsigned(lpWorldInitData->GetNumSectorsPerMapWidth());
    const unsigned long nsz = unsigned(lpWorldInitData->GetNumSectorsPerMapHeight());
    const unsigned long na = std::min(WindowSectors + 1, nsx), nb = std::min(WindowSectors + 1, nsz);
    SetDCPenColor(hDC, RGB(0, 0, 0));
    SetDCBrushColor(hDC, RGB(Component(0.5f), Component(0.375f), Component(0.375f)));
    for (unsigned long b = 0; b < nb; ++b)
        for (unsigned long a = 0; a < na; ++a)
        {
            const unsigned long i = x0 + a, j = y0 + b;
            CKyr_Terrain::CTextureCache* e = HasSector(i, j) ? lpTerrain->GetTextureCache(i, j) : nullptr;
            const CKyr_Terrain::CLayerCache* lpLayer =
                e && dwMaterial < CKyr_Terrain::NumLayers ? e->lpLayers[dwMaterial] : nullptr;
            const CKyr_Terrain::SMaterialData* lpEntry = lpTerrain->GetMaterialData(dwMaterial);
            if (lpLayer && (lpLayer->dwFlags & 1) && lpEntry && lpEntry->kMaterial.IsValid())
                Rectangle(hDC, int(16 * a), int(495 - 16 * b), int(16 * a + 17), int(512 - 16 * b));
        }
    const unsigned long dwRed = lpFont ? lpFont->GetRed() : 0, dwGreen = lpFont ? lpFont->GetGreen() : 0,
                        dwBlue = lpFont ? lpFont->GetBlue() : 0;
    for (unsigned long b = 0; lpFont && b < nb; ++b)
        for (unsigned long a = 0; a < na; ++a)
        {
            if (!HasSector(x0 + a, y0 + b))
                continue;
            const unsigned long n = GetNumMaterialsInSector(x0 + a, y0 + b);
            const COLORREF c = CountColour(n);
            wchar_t sz[16];
            std::swprintf(sz, 16, L"%u", unsigned(n));
            lpFont->SetColor(GetRValue(c), GetGValue(c), GetBValue(c));
            lpFont->Write(hDC, sz, 0, int(16 * a), int(496 - 16 * b), CellSize, CellSize);
        }
    if (lpFont)
    {
        lpFont->SetColor(dwRed, dwGreen, dwBlue);
        lpFont->Deactivate(hDC, hOldFont);
    }
    SelectObject(hDC, hOldPen);
    SelectObject(hDC, hOldBrush);
}

Result CKyr_TerrainEditor::Terrain_CreateHeightsBitmap(CGui_Bitmap* lpBitmap, unsigned long dwMode, unsigned long x0,
                                                       unsigned long y0)
{
    CDesktopBitmapDC kDC(lpBitmap);
    if (!kDC.Ok())
        return Res_Ok;
    FillBackground(kDC.Get());
    if (!lpWorldInitData)
        return Res_Ok;
    if (dwMode <= 1 && lpHeights)
        DrawHeights(kDC.Get(), dwMode, x0, y0);
    else if (dwMode == 2 && lpTerrain)
        DrawLayerCounts(kDC.Get(), x0, y0);
    return Res_Ok;
}

Result CKyr_TerrainEditor::Terrain_CreateHeightsChangeBitmap(CGui_Bitmap* lpBitmap, unsigned long dwMode)
{
    CDesktopBitmapDC kDC(lpBitmap);
    if (!kDC.Ok())
        return Res_Ok;
    FillBackground(kDC.Get());
    for (unsigned long j = 0; dwMode == 0 && j < kModified.GetHeight(); ++j)
        for (unsigned long i = 0; i < kModified.GetWidth(); ++i)
            if (*kModified.GetData(i, j) == 1)
            {
                const RECT k = {int(1 + 16 * i), int(497 - 16 * j), int(15 + 16 * i), int(511 - 16 * j)};
                FillWithBrush(kDC.Get(), k, 3);
            }
    return Res_Ok;
}
