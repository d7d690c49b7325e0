// Drawing resources of the window toolkit: fonts, pens, brushes and the
// theme that holds them in numbered lists and paints into the back buffer.
#pragma once

#include <windows.h>

#include "core_api.h"
#include "core_gui_bitmap.h"
#include "core_math_color.h"
#include "core_system_string.h"
#include "core_templates.h"

class CGui_Surface;

// Render-flag bits read by the theme and by CGui_Font::Write.
enum
{
    GRF_BackColor = 0x00000001,
    GRF_GradientH = 0x00000002,
    GRF_GradientV = 0x00000004,
    GRF_GradientHInv = 0x00000008,
    GRF_GradientVInv = 0x00000010,
    GRF_Sunken = 0x00000100,
    GRF_Raised = 0x00000200,
    GRF_NoDarkFrame = 0x00000400,
    GRF_BorderTop = 0x00000800,
    GRF_BorderBottom = 0x00001000,
    GRF_BorderLeft = 0x00002000,
    GRF_BorderRight = 0x00004000,
    GRF_BorderBlack = 0x00008000,
    GRF_BorderWhite = 0x00010000,
    GRF_BorderDark = 0x00020000,
    // A window with this bit does not paint itself: on WM_PAINT the tooltip sends its parent
    // GWM_PaintRequest with its own ID and leaves the drawing to it.
    GRF_ParentPaints = 0x00100000,
    // ReadBlockLine in the tooltip code sets this bit and the next two by number (0x400000,
    // 0x800000 and 0x1000000), so a change to these values has to be made there as well.
    GRF_WordWrap = 0x00400000,
    GRF_Ellipsis = 0x00800000,
    GRF_AlignLeft = 0x01000000,
    GRF_AlignRight = 0x02000000,
    GRF_AlignTop = 0x04000000,
    GRF_AlignBottom = 0x08000000,
};

// Pairs one GDI font with a text colour. The colour stays on the object between calls, and windows
// that fetch the same font from the theme share it, so set it right before each Write, as the
// tooltip's painting code does.
class CORE_API CGui_Font
{
public:
    CGui_Font();
    ~CGui_Font();
    // A copy would share the GDI font and delete it twice.
    CGui_Font(const CGui_Font&) = delete;
    CGui_Font& operator=(const CGui_Font&) = delete;

    // Style bits: 1 bold, 2 italic, 4 underlined, 8 struck out.
    Result Create(const wchar_t* lpFace, unsigned long dwHeight, unsigned long dwStyle);
    Result SetColor(unsigned long dwRed, unsigned long dwGreen, unsigned long dwBlue);
    Result Write(HDC hDC, const wchar_t* lpText, unsigned long dwFlags, int x, int y, int iWidth, int iHeight);
    // Measures instead of drawing: lpMeasured receives the box the text needs.
    Result Write(HDC hDC, const wchar_t* lpText, unsigned long dwFlags, int x, int y, int iWidth, int iHeight,
                 TRectangle<int>* lpMeasured);
    // Pairs with Deactivate, which takes the handle returned here as hPrevious. GDI wants a font
    // selected out of the device context before it is deleted, so close each pair before Destroy.
    HFONT Activate(HDC hDC);
    Result Deactivate(HDC hDC, HFONT hPrevious);
    // Lends the handle; it stays the property of this object, so callers must not delete it.
    HFONT GetFont() const { return hFont; }
    Result Destroy();

    unsigned long GetHeight() const { return dwHeight; }
    const wchar_t* GetName() const { return kName.Get(); }
    unsigned long GetRed() const { return dwRed; }
    unsigned long GetGreen() const { return dwGreen; }
    unsigned long GetBlue() const { return dwBlue; }

private:
    Result Draw(HDC hDC, const wchar_t* lpText, unsigned long dwFlags, int x, int y, int iWidth, int iHeight,
                TRectangle<int>* lpMeasured);

    HFONT hFont;
    unsigned long dwHeight;
    unsigned long dwUnused;
    // Channels run from 0 to 255; the tooltip passes 255, 255, 255 for its white title.
    unsigned long dwRed, dwGreen, dwBlue;
    CSys_String kName;
};

// Owns one GDI pen under the same rules as CGui_Font: no copies, and each Activate is matched by a
// Deactivate on the same device context.
class CORE_API CGui_Pen
{
public:
    CGui_Pen();
    ~CGui_Pen();
    CGui_Pen(const CGui_Pen&) = delete;
    CGui_Pen& operator=(const CGui_Pen&) = delete;

    // Styles: 1 dashed, 2 dotted, 3 dash-dot, 4 dash-dot-dot, 5 invisible,
    // anything else solid. Width 0 is one pixel.
    Result Create(unsigned long dwStyle, unsigned long dwWidth, unsigned long dwRed, unsigned long dwGreen,
                  unsigned long dwBlue);
    Result Create(unsigned long dwStyle, unsigned long dwRed, unsigned long dwGreen, unsigned long dwBlue);
    HPEN Activate(HDC hDC);
    Result Deactivate(HDC hDC, HPEN hPrevious);
    HPEN GetPen() const { return hPen; }
    Result Destroy();

private:
    HPEN hPen;
};

// Owns one GDI brush. The solid, hatched and pattern variants share the single hBrush handle, so
// an object stands for one of them at a time.
class CORE_API CGui_Brush
{
public:
    CGui_Brush();
    ~CGui_Brush();
    CGui_Brush(const CGui_Brush&) = delete;
    CGui_Brush& operator=(const CGui_Brush&) = delete;

    Result Create(unsigned long dwRed, unsigned long dwGreen, unsigned long dwBlue);
    Result CreateHatched(int iHatchStyle, unsigned long dwRed, unsigned long dwGreen, unsigned long dwBlue);
    Result CreatePattern(HBITMAP hPattern);
    HBRUSH Activate(HDC hDC);
    Result Deactivate(HDC hDC, HBRUSH hPrevious);
    HBRUSH GetBrush() const { return hBrush; }
    Result Destroy();

private:
    HBRUSH hBrush;
};

// Windows refer to the resources by their number in these lists, so the order in which a theme is
// filled is part of its contract: the tooltip expects its title and bottom fonts at 7 and 8. A
// paint pass runs from BeginScene through the Render calls to Present.
class CORE_API CGui_Theme
{
public:
    CGui_Theme();
    ~CGui_Theme();
    CGui_Theme(const CGui_Theme&) = delete;
    CGui_Theme& operator=(const CGui_Theme&) = delete;

    // Themes are built in code; these exist for symmetry and store nothing.
    Result Load(const wchar_t* lpPath);
    Result Save(const wchar_t* lpPath);

    // Hands out the list itself, not a copy, so changes made through it show up in the numbered
    // lookups below.
    TPArray<CGui_Bitmap, 128>& GetBitmapList() { return kBitmaps; }
    TPArray<CGui_Brush, 128>& GetBrushList() { return kBrushes; }
    TPArray<CGui_Pen, 128>& GetPenList() { return kPens; }
    TPArray<CGui_Font, 128>& GetFontList() { return kFonts; }
    TPArray<CMath_Color, 128>& GetColorList() { return kColors; }
    CGui_Bitmap* AddBitmap() { return kBitmaps.Add(); }
    CGui_Brush* AddBrush() { return kBrushes.Add(); }
    CGui_Pen* AddPen() { return kPens.Add(); }
    CGui_Font* AddFont() { return kFonts.Add(); }
    CMath_Color* AddColor() { return kColors.Add(); }
    CGui_Bitmap* GetBitmap(unsigned long dwIndex) const { return kBitmaps.Get(dwIndex); }
    CGui_Brush* GetBrush(unsigned long dwIndex) const { return kBrushes.Get(dwIndex); }
    CGui_Pen* GetPen(unsigned long dwIndex) const { return kPens.Get(dwIndex); }
    // Callers have to allow for a null result: the tooltip skips text whose font number the theme
    // does not have.
    CGui_Font* GetFont(unsigned long dwIndex) const { return kFonts.Get(dwIndex); }
    CMath_Color* GetColor(unsigned long dwIndex) const { return kColors.Get(dwIndex); }

    // Opens a paint pass. The window's device context comes back through lpWindowDC and has to be
    // handed to Present once drawing is done; on any result but Res_Ok the tooltip neither draws
    // nor presents.
    Result BeginScene(HWND hWnd, HDC* lpWindowDC);
    Result BeginHdcScene(HDC hDC);
    Result Present(HWND hWnd, HDC hWindowDC, unsigned long dwWidth, unsigned long dwHeight);
    Result PresentHdc(HDC hTarget, int x, int y, int iWidth, int iHeight, int iSourceX, int iSourceY);

    Result RenderBackground(HDC hDC, unsigned long dwFlags, int x, int y, int iWidth, int iHeight, CMath_Color* lpColor);
    Result RenderBorder(HDC hDC, unsigned long dwFlags, int x, int y, int iWidth, int iHeight);
    Result RenderGradient(HDC hDC, unsigned long dwKind, int x, int y, int iWidth, int iHeight, CMath_Color* lpFirst,
                          CMath_Color* lpSecond);
    Result RenderGradient(HDC hDC, unsigned long dwKind, int x, int y, int iWidth, int iHeight);
    Result RenderGradientTris(HDC hDC, int x, int y, int iWidth, int iHeight, CMath_Color kFirst, CMath_Color kSecond);
    Result RenderBackgroundImage(HDC hDC, CGui_Bitmap* lpBitmap, unsigned long dwAlignment, int iWidth, int iHeight,
                                 int bTransparent);

    Result RenderIcon(HDC hDC, unsigned long dwIndex, int x, int y);
    Result RenderIcon(HDC hDC, unsigned long dwIndex, int x, int y, int iAlpha);
    Result RenderBigIcon(HDC hDC, unsigned long dwIndex, int x, int y, int iMode);
    Result RenderBigIcon(HDC hDC, unsigned long dwIndex, int x, int y, int iMode, int iAlpha);
    Result RenderBigIcon(HDC hDC, unsigned long dwIndex, int x, int y, int iWidth, int iHeight, int iMode, int iAlpha);

    // Besides painting, the tooltip uses this context to measure text when it works out its
    // height, which happens outside a paint pass.
    HDC GetBackDC() const;
    CGui_Surface* GetBackBuffer() const { return lpBackBuffer; }
    // Stores the pointer only. The surface set before is neither freed nor cleared, so its
    // lifetime stays with whoever created it.
    Result SetBackBuffer(CGui_Surface* lpSurface)
    {
        lpBackBuffer = lpSurface;
        return Res_Ok;
    }
    // Returns a reference, so the caller can replace the stored handle as well as read it.
    HDC& GetIconDC() { return hIconDC; }

private:
    // A colour-keyed atlas split for two plain blits: a mask (white where
    // the key colour is, black elsewhere) and the picture with the key turned
    // black. Built on first use, rebuilt when the atlas bitmap changes.
    struct SKeyedAtlas
    {
        // The bitmap the split was made from; once the atlas holds a different handle, the split
        // is stale.
        HBITMAP hSource;
        unsigned long dwWidth, dwHeight;
        // The pair suits an AND blit followed by an OR blit. Under the key colour, white AND
        // target keeps the target and OR black changes nothing; elsewhere, black AND target gives
        // black and OR puts the picture there.
        HDC hMaskDC, hPaintDC;
        HBITMAP hMask, hPaint;
        // What the two contexts held before the bitmaps were selected. These go back in first on
        // release, because GDI does not delete a bitmap that is still selected.
        HGDIOBJ hOldMask, hOldPaint;
    };
    bool PrepareKeyedAtlas(unsigned long dwAtlas, HDC hReference);
    void ReleaseKeyedAtlas(SKeyedAtlas& kAtlas);
    Result RenderAtlasCell(HDC hDC, unsigned long dwAtlas, unsigned long dwCell, unsigned long dwIndex, int x, int y,
                           int iWidth, int iHeight, int iMode, int iAlpha);
    void DrawBorder(HDC hDC, unsigned long dwFlags, int x, int y, int iWidth, int iHeight);

    TPArray<CGui_Bitmap, 128> kBitmaps;
    TPArray<CGui_Brush, 128> kBrushes;
    TPArray<CGui_Pen, 128> kPens;
    TPArray<CGui_Font, 128> kFonts;
    TPArray<CMath_Color, 128> kColors;
    CGui_Surface* lpBackBuffer;
    HDC hIconDC;
    // Two slots, so an index into this array must be 0 or 1.
    SKeyedAtlas kKeyed[2];
};
