/*
 * Wraps the GDI fonts, pens and brushes and draws backgrounds, borders and icons for the controls.
 * A control calls BeginScene for its window DC, draws into the one back buffer all of them share,
 * and calls Present, which copies the picture and releases the DC. The wrappers own their handles:
 * Activate returns the object that was selected before, and Deactivate must put it back before the
 * wrapper is destroyed or created again. Icons are square cells cut from a bitmap by number, with
 * 0xFF00FF as the transparent colour.
 */
#include "core_gui_theme.h"

#include <cwchar>

#include "core_gui_internal.h"
#include "core_gui_system.h"

namespace
{
COLORREF ToColorRef(const CMath_Color& kColor)
{
    return RGB(GuiChannel(kColor.r), GuiChannel(kColor.g), GuiChannel(kColor.b));
}

void SetVertex(TRIVERTEX& kVertex, int x, int y, const CMath_Color& kColor)
{
    kVertex.x = x;
    kVertex.y = y;
    // GradientFill takes 16-bit channels, so the 8-bit value goes into the high byte: 255 becomes
    // 0xFF00.
    kVertex.Red = static_cast<COLOR16>(GuiChannel(kColor.r) << 8);
    kVertex.Green = static_cast<COLOR16>(GuiChannel(kColor.g) << 8);
    kVertex.Blue = static_cast<COLOR16>(GuiChannel(kColor.b) << 8);
    kVertex.Alpha = 0;
}

// LineTo leaves out the end point, so a line from 0 to 9 covers pixels 0 to 8; DrawBorder counts
// on this. A missing pen draws nothing.
void DrawLine(HDC hDC, CGui_Pen* lpPen, int x0, int y0, int x1, int y1)
{
    if (!lpPen || !lpPen->GetPen())
        return;
    HPEN hPrevious = lpPen->Activate(hDC);
    MoveToEx(hDC, x0, y0, nullptr);
    LineTo(hDC, x1, y1);
    lpPen->Deactivate(hDC, hPrevious);
}
} // namespace

// ---------------------------------------------------------------------------
// CGui_Font
// ---------------------------------------------------------------------------
CGui_Font::CGui_Font() : hFont(nullptr), dwHeight(13), dwUnused(0), dwRed(0), dwGreen(0), dwBlue(0), kName(L"Tahoma")
{
}

CGui_Font::~CGui_Font() { Destroy(); }

Result CGui_Font::Destroy()
{
    if (hFont)
        DeleteObject(hFont);
    hFont = nullptr;
    return Res_Ok;
}

// The style is a set of bits: 1 bold, 2 italic, 4 underlined, 8 struck out, so 5 is bold and
// underlined. The positive height is that of the character cell. Res_Ok comes back even if no font
// could be made; Draw then works with the DC's font.
Result CGui_Font::Create(const wchar_t* lpFace, unsigned long dwNewHeight, unsigned long dwStyle)
{
    Destroy();
    kName = lpFace ? lpFace : L"";
    dwHeight = dwNewHeight;
    hFont = CreateFontW(static_cast<int>(dwHeight), 0, 0, 0, (dwStyle & 1) ? 700 : 400, (dwStyle & 2) ? TRUE : FALSE,
                        (dwStyle & 4) ? TRUE : FALSE, (dwStyle & 8) ? TRUE : FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, kName.Get());
    return Res_Ok;
}

// Only stores the colour; the next Draw applies it. Users of a shared font therefore set it before
// each text of their own.
Result CGui_Font::SetColor(unsigned long dwNewRed, unsigned long dwNewGreen, unsigned long dwNewBlue)
{
    dwRed = dwNewRed;
    dwGreen = dwNewGreen;
    dwBlue = dwNewBlue;
    return Res_Ok;
}

HFONT CGui_Font::Activate(HDC hDC) { return static_cast<HFONT>(SelectObject(hDC, hFont)); }

Result CGui_Font::Deactivate(HDC hDC, HFONT hPrevious)
{
    SelectObject(hDC, hPrevious);
    return Res_Ok;
}

Result CGui_Font::Write(HDC hDC, const wchar_t* lpText, unsigned long dwFlags, int x, int y, int iWidth, int iHeight)
{
    return Draw(hDC, lpText, dwFlags, x, y, iWidth, iHeight, nullptr);
}

Result CGui_Font::Write(HDC hDC, const wchar_t* lpText, unsigned long dwFlags, int x, int y, int iWidth, int iHeight,
                        TRectangle<int>* lpMeasured)
{
    return Draw(hDC, lpText, dwFlags, x, y, iWidth, iHeight, lpMeasured);
}

// Turns the GRF flags into a DrawTextW format and places the text in the box. With lpMeasured it
// draws nothing and returns the box the text would take. A null DC or text also gives Res_Ok and
// leaves lpMeasured as it was, so callers set it beforehand.
Result CGui_Font::Draw(HDC hDC, const wchar_t* lpText, unsigned long dwFlags, int x, int y, int iWidth, int iHeight,
                       TRectangle<int>* lpMeasured)
{
    if (!hDC || !lpText)
        return Res_Ok;
    HFONT hPrevious = hFont ? Activate(hDC) : nullptr;
    SIZE kExtent{0, 0};
    int iLength = static_cast<int>(wcslen(lpText));
    // Measures the text as a single line; the height is used below to place it vertically, so
    // wrapped text should be aligned to the top.
    GetTextExtentPoint32W(hDC, lpText, iLength, &kExtent);
    int iLineHeight = kExtent.cy;

    RECT kBox{x, y, x + iWidth, y + iHeight};
    UINT uFormat = DT_WORD_ELLIPSIS;
    // For text this bit means no ellipsis. GRF_Ellipsis is tested afterwards and wins when both
    // are set.
    if (dwFlags & GRF_ParentPaints)
        uFormat = 0;
    if (dwFlags & GRF_Ellipsis)
        uFormat = DT_WORD_ELLIPSIS | DT_END_ELLIPSIS | DT_PATH_ELLIPSIS;
    if (dwFlags & GRF_WordWrap)
        uFormat |= DT_EDITCONTROL | DT_WORDBREAK;
    // Left goes before right, and text with neither flag is centred.
    if (dwFlags & GRF_AlignLeft)
        uFormat |= DT_LEFT;
    else if (dwFlags & GRF_AlignRight)
        uFormat |= DT_RIGHT;
    else
        uFormat |= DT_CENTER;

    if (dwFlags & GRF_AlignTop)
        kBox.top = y;
    else if (dwFlags & GRF_AlignBottom)
        kBox.top = Max(y, y + iHeight - iLineHeight);
    else
        kBox.top = y + iHeight / 2 - iLineHeight / 2;

    if (lpMeasured)
    {
        // DT_CALCRECT makes DrawTextW adjust the box instead of drawing. Wrapped text keeps the
        // width and grows downwards; other text gets the width it needs. The height passed in
        // therefore does not limit the result.
        kBox.bottom = kBox.top + 1;
        uFormat |= DT_CALCRECT;
    }
    SetBkMode(hDC, TRANSPARENT);
    SetTextColor(hDC, RGB(dwRed & 0xFF, dwGreen & 0xFF, dwBlue & 0xFF));
    DrawTextW(hDC, lpText, iLength, &kBox, uFormat);
    if (lpMeasured)
    {
        *lpMeasured = TRectangle<int>(kBox.left, kBox.top, kBox.right - kBox.left, kBox.bottom - kBox.top);
    }
    if (hFont)
        Deactivate(hDC, hPrevious);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// CGui_Pen, CGui_Brush
// ---------------------------------------------------------------------------
CGui_Pen::CGui_Pen() : hPen(nullptr) {}
CGui_Pen::~CGui_Pen() { Destroy(); }

// GDI does not delete a pen that is still selected into a DC, so Deactivate has to come first.
Result CGui_Pen::Destroy()
{
    if (hPen)
        DeleteObject(hPen);
    hPen = nullptr;
    return Res_Ok;
}

// Styles 1 to 5 go to GDI as they are, and other values become a solid pen. The old pen is
// destroyed first, so a failure leaves no pen, and DrawLine then skips its lines.
Result CGui_Pen::Create(unsigned long dwStyle, unsigned long dwWidth, unsigned long dwRed, unsigned long dwGreen,
                        unsigned long dwBlue)
{
    Destroy();
    int iStyle = dwStyle >= 1 && dwStyle <= 5 ? static_cast<int>(dwStyle) : PS_SOLID;
    hPen = CreatePen(iStyle, static_cast<int>(dwWidth), RGB(dwRed & 0xFF, dwGreen & 0xFF, dwBlue & 0xFF));
    return Res_Ok;
}

Result CGui_Pen::Create(unsigned long dwStyle, unsigned long dwRed, unsigned long dwGreen, unsigned long dwBlue)
{
    // Width 0 gives GDI's pen of one pixel.
    return Create(dwStyle, 0, dwRed, dwGreen, dwBlue);
}

HPEN CGui_Pen::Activate(HDC hDC) { return static_cast<HPEN>(SelectObject(hDC, hPen)); }

Result CGui_Pen::Deactivate(HDC hDC, HPEN hPrevious)
{
    SelectObject(hDC, hPrevious);
    return Res_Ok;
}

CGui_Brush::CGui_Brush() : hBrush(nullptr) {}
CGui_Brush::~CGui_Brush() { Destroy(); }

Result CGui_Brush::Destroy()
{
    if (hBrush)
        DeleteObject(hBrush);
    hBrush = nullptr;
    return Res_Ok;
}

// A failure is logged and leaves hBrush null; the Result is Res_Ok all the same, as in the two
// variants below.
Result CGui_Brush::Create(unsigned long dwRed, unsigned long dwGreen, unsigned long dwBlue)
{
    Destroy();
    hBrush = CreateSolidBrush(RGB(dwRed & 0xFF, dwGreen & 0xFF, dwBlue & 0xFF));
    if (!hBrush)
        GuiLog(Log_Error, L"failed to create hatched brush");
    return Res_Ok;
}

Result CGui_Brush::CreateHatched(int iHatchStyle, unsigned long dwRed, unsigned long dwGreen, unsigned long dwBlue)
{
    Destroy();
    hBrush = CreateHatchBrush(iHatchStyle, RGB(dwRed & 0xFF, dwGreen & 0xFF, dwBlue & 0xFF));
    if (!hBrush)
        GuiLog(Log_Error, L"failed to create hatched brush");
    return Res_Ok;
}

// The bitmap stays with the caller: deleting a pattern brush does not delete it.
Result CGui_Brush::CreatePattern(HBITMAP hPattern)
{
    Destroy();
    hBrush = CreatePatternBrush(hPattern);
    if (!hBrush)
        GuiLog(Log_Error, L"failed to create pattern brush");
    return Res_Ok;
}

HBRUSH CGui_Brush::Activate(HDC hDC) { return static_cast<HBRUSH>(SelectObject(hDC, hBrush)); }

Result CGui_Brush::Deactivate(HDC hDC, HBRUSH hPrevious)
{
    SelectObject(hDC, hPrevious);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// CGui_Theme
// ---------------------------------------------------------------------------
CGui_Theme::CGui_Theme() : lpBackBuffer(nullptr), hIconDC(nullptr)
{
    for (SKeyedAtlas& kAtlas : kKeyed)
        kAtlas = SKeyedAtlas{};
}

// The memory DCs and the keyed copies go before the lists that own the bitmaps and tools. The back
// buffer is not freed here.
CGui_Theme::~CGui_Theme()
{
    for (SKeyedAtlas& kAtlas : kKeyed)
        ReleaseKeyedAtlas(kAtlas);
    if (hIconDC)
        DeleteDC(hIconDC);
    hIconDC = nullptr;
    kColors.DeleteAll();
    kFonts.DeleteAll();
    kPens.DeleteAll();
    kBrushes.DeleteAll();
    kBitmaps.DeleteAll();
}

Result CGui_Theme::Load(const wchar_t*) { return Res_Ok; }
Result CGui_Theme::Save(const wchar_t*) { return Res_Ok; }

HDC CGui_Theme::GetBackDC() const { return lpBackBuffer ? lpBackBuffer->GetDC() : nullptr; }

// On success the caller holds the window DC and must pass it to Present. With a null lpWindowDC
// the DC is released at once, and the call only tests that drawing is possible.
Result CGui_Theme::BeginScene(HWND hWnd, HDC* lpWindowDC)
{
    if (!lpBackBuffer || !lpBackBuffer->GetDC())
    {
        GuiLog(Log_Error, L"Core::CGui_Theme: failed to retreive backbuffer");
        return Res_Error;
    }
    HDC hDC = GetDC(hWnd);
    if (!hDC)
    {
        GuiLog(Log_Error, L"Core::CGui_Theme: failed to retreive backbuffer dc");
        return Res_Error;
    }
    if (lpWindowDC)
        *lpWindowDC = hDC;
    else
        ReleaseDC(hWnd, hDC);
    return Res_Ok;
}

// Counterpart of PresentHdc: it only checks for the back buffer, takes no DC, and so leaves none
// to release.
Result CGui_Theme::BeginHdcScene(HDC)
{
    if (!lpBackBuffer || !lpBackBuffer->GetDC())
    {
        GuiLog(Log_Error, L"Core::CGui_Theme: failed to retreive backbuffer");
        return Res_Error;
    }
    return Res_Ok;
}

// Copies the upper left part of the back buffer to the window and ends what BeginScene began. The
// DC is released even when the copy fails.
Result CGui_Theme::Present(HWND hWnd, HDC hWindowDC, unsigned long dwWidth, unsigned long dwHeight)
{
    if (!hWindowDC)
        return Res_Error;
    if (!BitBlt(hWindowDC, 0, 0, static_cast<int>(dwWidth), static_cast<int>(dwHeight), GetBackDC(), 0, 0, SRCCOPY))
        GuiLog(Log_Error, L"Core::CGui_Theme: failed to present backbuffer");
    if (!ReleaseDC(hWnd, hWindowDC))
        GuiLog(Log_Normal, L"error: failed to release dc: %s %d (%d)", L"CGui_Theme::Present", 67, GetLastError());
    return Res_Ok;
}

// The target DC belongs to the caller and is not released. The source position allows a part of
// the back buffer to be copied.
Result CGui_Theme::PresentHdc(HDC hTarget, int x, int y, int iWidth, int iHeight, int iSourceX, int iSourceY)
{
    if (!hTarget)
        return Res_Error;
    if (!BitBlt(hTarget, x, y, iWidth, iHeight, GetBackDC(), iSourceX, iSourceY, SRCCOPY))
        GuiLog(Log_Error, L"Core::CGui_Theme: failed to present backbuffer");
    return Res_Ok;
}

// Only one kind of background is drawn, in the order tested: plain colour, then the gradients.
// GRF_BackColor without a colour draws nothing, even if a gradient flag is set too.
Result CGui_Theme::RenderBackground(HDC hDC, unsigned long dwFlags, int x, int y, int iWidth, int iHeight,
                                    CMath_Color* lpColor)
{
    if (!hDC)
        hDC = GetBackDC();
    if (!hDC)
        return Res_Ok;
    int iSaved = SaveDC(hDC);
    if (!iSaved)
        return Res_Ok;
    if (dwFlags & GRF_BackColor)
    {
        if (lpColor)
        {
            SelectObject(hDC, GetStockObject(DC_BRUSH));
            SetDCBrushColor(hDC, ToColorRef(*lpColor));
            CGui_Pen* lpPen = kPens.Get(0);
            SelectObject(hDC, lpPen && lpPen->GetPen() ? static_cast<HGDIOBJ>(lpPen->GetPen()) : GetStockObject(NULL_PEN));
            // Rectangle leaves out the right and bottom edge, and with the null pen it fills one
            // pixel less again. At x = 0 and a width of 100 the right side is 101, which fills
            // columns 0 to 99. With pen 0 the right and bottom frame lines fall just outside the
            // area.
            Rectangle(hDC, x, y, x + iWidth + 1, y + iHeight + 1);
        }
    }
    else if (dwFlags & GRF_GradientH)
        RenderGradient(hDC, 4, x, y, iWidth, iHeight);
    else if (dwFlags & GRF_GradientV)
        RenderGradient(hDC, 2, x, y, iWidth, iHeight);
    else if (dwFlags & GRF_GradientHInv)
        RenderGradient(hDC, 6, x, y, iWidth, iHeight);
    else if (dwFlags & GRF_GradientVInv)
        RenderGradient(hDC, 8, x, y, iWidth, iHeight);
    RestoreDC(hDC, iSaved);
    return Res_Ok;
}

Result CGui_Theme::RenderGradient(HDC hDC, unsigned long dwKind, int x, int y, int iWidth, int iHeight)
{
    return RenderGradient(hDC, dwKind, x, y, iWidth, iHeight, kColors.Get(0), kColors.Get(1));
}

// Kinds 2 and 8 run from top to bottom, 4 and 6 from left to right. Kinds 4 and 8 start with the
// first colour, 2 and 6 with the second; other values draw nothing. Unlike in RenderBackground, a
// null DC does not stand for the back buffer.
Result CGui_Theme::RenderGradient(HDC hDC, unsigned long dwKind, int x, int y, int iWidth, int iHeight,
                                  CMath_Color* lpFirst, CMath_Color* lpSecond)
{
    if (!hDC || !lpFirst || !lpSecond)
        return Res_Ok;
    const CMath_Color* lpNear;
    const CMath_Color* lpFar;
    ULONG uMode;
    switch (dwKind)
    {
    case 2: lpNear = lpSecond; lpFar = lpFirst; uMode = GRADIENT_FILL_RECT_V; break;
    case 4: lpNear = lpFirst; lpFar = lpSecond; uMode = GRADIENT_FILL_RECT_H; break;
    case 6: lpNear = lpSecond; lpFar = lpFirst; uMode = GRADIENT_FILL_RECT_H; break;
    case 8: lpNear = lpFirst; lpFar = lpSecond; uMode = GRADIENT_FILL_RECT_V; break;
    default: return Res_Ok;
    }
    TRIVERTEX kVertices[2];
    // A rectangle gradient is given by its upper left and lower right corners, the latter lying
    // just outside the filled area.
    SetVertex(kVertices[0], x, y, *lpNear);
    SetVertex(kVertices[1], x + iWidth, y + iHeight, *lpFar);
    GRADIENT_RECT kRect{0, 1};
    GradientFill(hDC, kVertices, 2, &kRect, 1, uMode);
    return Res_Ok;
}

// Fills a triangle in the lower right corner. For a box of 40 by 40 at 0, 0 the points are (10,
// 40), (40, 10) and (40, 40); the second colour is at the corner and fades to the first along the
// long side.
Result CGui_Theme::RenderGradientTris(HDC hDC, int x, int y, int iWidth, int iHeight, CMath_Color kFirst,
                                      CMath_Color kSecond)
{
    if (!hDC)
        return Res_Ok;
    TRIVERTEX kVertices[3];
    SetVertex(kVertices[0], x + iWidth / 4, y + iHeight, kFirst);
    SetVertex(kVertices[1], x + iWidth, y + iHeight / 4, kFirst);
    SetVertex(kVertices[2], x + iWidth, y + iHeight, kSecond);
    GRADIENT_TRIANGLE kTriangle{0, 1, 2};
    GradientFill(hDC, kVertices, 3, &kTriangle, 1, GRADIENT_FILL_TRIANGLE);
    return Res_Ok;
}

// Picks one pen for top and left and one for bottom and right, then draws the edges named in the
// flags. Sunken uses pen 2 above and pen 1 below, raised the reverse.
void CGui_Theme::DrawBorder(HDC hDC, unsigned long dwFlags, int x, int y, int iWidth, int iHeight)
{
    int iSaved = SaveDC(hDC);
    if (!iSaved)
        return;
    unsigned long dwTopLeft = 1, dwBottomRight = 1;
    bool bSunken = (dwFlags & GRF_Sunken) != 0;
    if (bSunken)
        dwTopLeft = 2;
    else if (dwFlags & GRF_Raised)
        dwBottomRight = 2;
    else if (!(dwFlags & GRF_NoDarkFrame) && (dwFlags & GRF_BorderDark))
        dwTopLeft = dwBottomRight = 2;
    // Black and white replace the pens of raised and plain borders, but not of sunken ones. White
    // is tested last and wins over black.
    if (!bSunken)
    {
        if (dwFlags & GRF_BorderBlack)
            dwTopLeft = dwBottomRight = 3;
        if (dwFlags & GRF_BorderWhite)
            dwTopLeft = dwBottomRight = 11;
    }
    CGui_Pen* lpTopLeft = kPens.Get(dwTopLeft);
    CGui_Pen* lpBottomRight = kPens.Get(dwBottomRight);
    // The ends are chosen so that no pixel is drawn twice. In a box of 10 by 5 the top covers x 0
    // to 8, the right side y 0 to 3, the bottom x 0 to 9 and the left side y 1 to 3.
    if (dwFlags & GRF_BorderTop)
        DrawLine(hDC, lpTopLeft, x, y, x + iWidth - 1, y);
    if (dwFlags & GRF_BorderBottom)
        DrawLine(hDC, lpBottomRight, x, y + iHeight - 1, x + iWidth, y + iHeight - 1);
    if (dwFlags & GRF_BorderLeft)
        DrawLine(hDC, lpTopLeft, x, y + 1, x, y + iHeight - 1);
    if (dwFlags & GRF_BorderRight)
        DrawLine(hDC, lpBottomRight, x + iWidth - 1, y, x + iWidth - 1, y + iHeight - 1);
    RestoreDC(hDC, iSaved);
}

Result CGui_Theme::RenderBorder(HDC hDC, unsigned long dwFlags, int x, int y, int iWidth, int iHeight)
{
    if (!hDC)
        hDC = GetBackDC();
    if (!hDC)
        return Res_Ok;
    DrawBorder(hDC, dwFlags, x, y, iWidth, iHeight);
    // Both flags together make a double frame. The first pass came out sunken, as that flag is
    // tested first; this one drops it and draws a raised frame one pixel further in, hence 2 less
    // in width and height.
    if ((dwFlags & GRF_Sunken) && (dwFlags & GRF_Raised))
        DrawBorder(hDC, dwFlags & ~static_cast<unsigned long>(GRF_Sunken), x + 1, y + 1, iWidth - 2, iHeight - 2);
    return Res_Ok;
}

// Draws into the back buffer; the DC argument is not used. Alignment bit 0x20 turns the image off
// and 0x10 stretches it over the area, in which case the position bits and bTransparent have no
// effect.
Result CGui_Theme::RenderBackgroundImage(HDC, CGui_Bitmap* lpBitmap, unsigned long dwAlignment, int iWidth,
                                         int iHeight, int bTransparent)
{
    HDC hTarget = GetBackDC();
    if (!lpBitmap || !lpBitmap->GetHandle() || (dwAlignment & 0x20) || !hTarget)
        return Res_Ok;
    HDC hSourceDC = CreateCompatibleDC(hTarget);
    if (!hSourceDC)
        return Res_Ok;
    HBITMAP hPrevious = lpBitmap->Activate(hSourceDC);
    int iBitmapWidth = static_cast<int>(lpBitmap->GetWidth());
    int iBitmapHeight = static_cast<int>(lpBitmap->GetHeight());
    if (dwAlignment & 0x10)
        StretchBlt(hTarget, 0, 0, iWidth, iHeight, hSourceDC, 0, 0, iBitmapWidth, iBitmapHeight, SRCCOPY);
    else
    {
        // Bit 1 is left and 2 right, otherwise centred: a bitmap 40 wide in a width of 100 goes to
        // 0, 60 or 30. Bits 4 and 8 do the same for top and bottom.
        int x = (dwAlignment & 0x1) ? 0 : (dwAlignment & 0x2) ? iWidth - iBitmapWidth : iWidth / 2 - iBitmapWidth / 2;
        int y = (dwAlignment & 0x4) ? 0 : (dwAlignment & 0x8) ? iHeight - iBitmapHeight : iHeight / 2 - iBitmapHeight / 2;
        if (bTransparent == 1)
            TransparentBlt(hTarget, x, y, iBitmapWidth, iBitmapHeight, hSourceDC, 0, 0, iBitmapWidth, iBitmapHeight,
                           0xFF00FF);
        else
            BitBlt(hTarget, x, y, iBitmapWidth, iBitmapHeight, hSourceDC, 0, 0, SRCCOPY);
    }
    // The bitmap must leave this DC before it can be selected into another one, such as hIconDC.
    lpBitmap->Deactivate(hSourceDC, hPrevious);
    DeleteDC(hSourceDC);
    return Res_Ok;
}

// Puts the original bitmaps back first, since a bitmap still selected into a DC cannot be deleted.
// Each handle is tested, so a half-built entry can be released too, and the reset at the end makes
// a second call do nothing.
void CGui_Theme::ReleaseKeyedAtlas(SKeyedAtlas& kAtlas)
{
    if (kAtlas.hMaskDC)
    {
        SelectObject(kAtlas.hMaskDC, kAtlas.hOldMask);
        DeleteDC(kAtlas.hMaskDC);
    }
    if (kAtlas.hPaintDC)
    {
        SelectObject(kAtlas.hPaintDC, kAtlas.hOldPaint);
        DeleteDC(kAtlas.hPaintDC);
    }
    if (kAtlas.hMask)
        DeleteObject(kAtlas.hMask);
    if (kAtlas.hPaint)
        DeleteObject(kAtlas.hPaint);
    kAtlas = SKeyedAtlas{};
}

// Builds a mask and a paint copy of an atlas once and keeps them for later icons. They are rebuilt
// when the atlas has another handle or another size. On false the caller falls back to
// TransparentBlt.
bool CGui_Theme::PrepareKeyedAtlas(unsigned long dwAtlas, HDC hReference)
{
    CGui_Bitmap* lpAtlas = kBitmaps.Get(dwAtlas);
    if (dwAtlas >= 2 || !lpAtlas || !lpAtlas->GetHandle())
        return false;
    SKeyedAtlas& kAtlas = kKeyed[dwAtlas];
    if (kAtlas.hMaskDC && kAtlas.hSource == lpAtlas->GetHandle() && kAtlas.dwWidth == lpAtlas->GetWidth() &&
        kAtlas.dwHeight == lpAtlas->GetHeight())
        return true;
    ReleaseKeyedAtlas(kAtlas);
    int iWidth = static_cast<int>(lpAtlas->GetWidth()), iHeight = static_cast<int>(lpAtlas->GetHeight());
    BITMAPINFO kInfo{};
    kInfo.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    kInfo.bmiHeader.biWidth = iWidth;
    // A negative height stores the top row first. Both copies and GetDIBits use this one header,
    // so index i is the same pixel in the mask and the paint bits; 32-bit rows have no padding, so
    // a single loop can run over them.
    kInfo.bmiHeader.biHeight = -iHeight;
    kInfo.bmiHeader.biPlanes = 1;
    kInfo.bmiHeader.biBitCount = 32;
    kInfo.bmiHeader.biCompression = BI_RGB;
    void* lpMaskBits = nullptr;
    void* lpPaintBits = nullptr;
    kAtlas.hMask = ::CreateDIBSection(hReference, &kInfo, DIB_RGB_COLORS, &lpMaskBits, nullptr, 0);
    kAtlas.hPaint = ::CreateDIBSection(hReference, &kInfo, DIB_RGB_COLORS, &lpPaintBits, nullptr, 0);
    kAtlas.hMaskDC = CreateCompatibleDC(hReference);
    kAtlas.hPaintDC = CreateCompatibleDC(hReference);
    if (!kAtlas.hMask || !kAtlas.hPaint || !kAtlas.hMaskDC || !kAtlas.hPaintDC ||
        !GetDIBits(hReference, lpAtlas->GetHandle(), 0, static_cast<UINT>(iHeight), lpPaintBits, &kInfo,
                   DIB_RGB_COLORS))
    {
        ReleaseKeyedAtlas(kAtlas);
        return false;
    }
    unsigned long* lpPaint = static_cast<unsigned long*>(lpPaintBits);
    unsigned long* lpMask = static_cast<unsigned long*>(lpMaskBits);
    for (long long i = 0, n = static_cast<long long>(iWidth) * iHeight; i < n; ++i)
    {
        // The top byte of a pixel carries no colour here and is masked off. Key pixels become
        // white in the mask and black in the paint copy, the others black in the mask with their
        // colour kept.
        bool bKey = (lpPaint[i] & 0xFFFFFF) == 0xFF00FF;
        lpMask[i] = bKey ? 0xFFFFFF : 0;
        if (bKey)
            lpPaint[i] = 0;
    }
    GdiFlush();
    // The bitmaps selected before are kept for ReleaseKeyedAtlas.
    kAtlas.hOldMask = SelectObject(kAtlas.hMaskDC, kAtlas.hMask);
    kAtlas.hOldPaint = SelectObject(kAtlas.hPaintDC, kAtlas.hPaint);
    kAtlas.hSource = lpAtlas->GetHandle();
    kAtlas.dwWidth = lpAtlas->GetWidth();
    kAtlas.dwHeight = lpAtlas->GetHeight();
    return true;
}

// Draws cell dwIndex of an atlas whose cells are numbered row by row. Mode 1 blends with iAlpha;
// other modes leave out the key colour, by the prepared copies when the size is unchanged and by
// TransparentBlt when the cell is stretched.
Result CGui_Theme::RenderAtlasCell(HDC hDC, unsigned long dwAtlas, unsigned long dwCell, unsigned long dwIndex, int x,
                                   int y, int iWidth, int iHeight, int iMode, int iAlpha)
{
    // This value stands for no icon; CGui_TextDisplay starts with it.
    if (dwIndex == 0xFFFFFFFF)
        return Res_Ok;
    if (!hDC)
        hDC = GetBackDC();
    CGui_Bitmap* lpAtlas = kBitmaps.Get(dwAtlas);
    // An atlas narrower than one cell would give zero columns and a division by zero below.
    if (!hDC || !lpAtlas || !lpAtlas->GetHandle() || lpAtlas->GetWidth() < dwCell)
        return Res_Ok;
    int iSaved = SaveDC(hDC);
    if (!iSaved)
        return Res_Ok;
    // Created on first use and kept until the destructor, as icons are drawn often.
    if (!hIconDC)
        hIconDC = CreateCompatibleDC(hDC);
    if (hIconDC)
    {
        HBITMAP hPrevious = lpAtlas->Activate(hIconDC);
        unsigned long dwColumns = lpAtlas->GetWidth() / dwCell;
        // In an atlas 400 wide with cells of 20 there are 20 columns, so icon 332 is in column 12
        // of row 16, at 240, 320. It is drawn only if the atlas is at least 340 high.
        int iSourceX = static_cast<int>((dwIndex % dwColumns) * dwCell);
        int iSourceY = static_cast<int>((dwIndex / dwColumns) * dwCell);
        // An icon beyond the atlas draws nothing.
        bool bInside = dwIndex / dwColumns < lpAtlas->GetHeight() / dwCell;
        if (bInside && iMode == 1)
        {
            // One alpha value applies to the whole cell; it is clamped because the field is a
            // single byte.
            BLENDFUNCTION kBlend{AC_SRC_OVER, 0, static_cast<BYTE>(Clamp(iAlpha, 0, 255)), 0};
            AlphaBlend(hDC, x, y, iWidth, iHeight, hIconDC, iSourceX, iSourceY, static_cast<int>(dwCell),
                       static_cast<int>(dwCell), kBlend);
        }
        else if (bInside && iWidth == static_cast<int>(dwCell) && iHeight == static_cast<int>(dwCell) &&
                 PrepareKeyedAtlas(dwAtlas, hDC))
        {
            // The same picture as the colour-keyed blit below, in two plain blits.
            BitBlt(hDC, x, y, iWidth, iHeight, kKeyed[dwAtlas].hMaskDC, iSourceX, iSourceY, SRCAND);
            // Must follow the SRCAND blit. That one kept the target under key pixels and blackened
            // the rest; now the black key pixels add nothing and the others put in their colour.
            BitBlt(hDC, x, y, iWidth, iHeight, kKeyed[dwAtlas].hPaintDC, iSourceX, iSourceY, SRCPAINT);
        }
        else if (bInside)
            TransparentBlt(hDC, x, y, iWidth, iHeight, hIconDC, iSourceX, iSourceY, static_cast<int>(dwCell),
                           static_cast<int>(dwCell), 0xFF00FF);
        // Takes the atlas out of the lasting DC after each icon, so it can be selected elsewhere
        // or deleted.
        lpAtlas->Deactivate(hIconDC, hPrevious);
    }
    RestoreDC(hDC, iSaved);
    return Res_Ok;
}

// Small icons are cells of 20 in atlas 0. This form uses mode 0, so the alpha of 255 has no
// effect.
Result CGui_Theme::RenderIcon(HDC hDC, unsigned long dwIndex, int x, int y)
{
    return RenderAtlasCell(hDC, 0, 20, dwIndex, x, y, 20, 20, 0, 255);
}

Result CGui_Theme::RenderIcon(HDC hDC, unsigned long dwIndex, int x, int y, int iAlpha)
{
    return RenderAtlasCell(hDC, 0, 20, dwIndex, x, y, 20, 20, 1, iAlpha);
}

// Big icons are cells of 48 in atlas 1. The fixed alpha of 128, about half, counts only in mode 1.
Result CGui_Theme::RenderBigIcon(HDC hDC, unsigned long dwIndex, int x, int y, int iMode)
{
    return RenderAtlasCell(hDC, 1, 48, dwIndex, x, y, 48, 48, iMode, 128);
}

Result CGui_Theme::RenderBigIcon(HDC hDC, unsigned long dwIndex, int x, int y, int iMode, int iAlpha)
{
    return RenderAtlasCell(hDC, 1, 48, dwIndex, x, y, 48, 48, iMode, iAlpha);
}

// Any size other than 48 by 48 stretches the cell, which rules out the prepared copies.
Result CGui_Theme::RenderBigIcon(HDC hDC, unsigned long dwIndex, int x, int y, int iWidth, int iHeight, int iMode,
                                 int iAlpha)
{
    return RenderAtlasCell(hDC, 1, 48, dwIndex, x, y, iWidth, iHeight, iMode, iAlpha);
}
