// Outline, glyph strips, glow images and the rectangle packer of tool_fontgen.

#include "tool_fontgen_glyphs.h"

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <vector>

// Unset extents mark an image as having nothing to pack: BuildSortList skips a glyph with one of
// them, and CreateGlowImages makes no glow when the right or bottom is unset.
Result CGlyphData::Remove()
{
    Destroy();
    dwCode = FontGen_Unset;
    dwGlow = 0;
    dwLeft = dwRight = dwTop = dwBottom = FontGen_Unset;
    return Res_Ok;
}

Result CSort_Rect::Remove()
{
    dwWidth = dwHeight = x = y = FontGen_Unset;
    lpGlyph = nullptr;
    return Res_Ok;
}

// Pack sets bUsed only to 1 and never clears it on a new area, so it depends on the 0 written
// here.
Result CSort_Data::Remove()
{
    x = y = dwWidth = dwHeight = 0;
    bUsed = 0;
    lpRect = nullptr;
    return Res_Ok;
}

namespace
{
unsigned long* Pixels(CGraphics_FrameBuffer& kImage) { return static_cast<unsigned long*>(kImage.GetColorAddress()); }

const unsigned long* Pixels(const CGraphics_FrameBuffer& kImage)
{
    // The cast is only there to reach GetColorAddress; the pointer goes back as const, so callers
    // with a const image still cannot write to it.
    return static_cast<const unsigned long*>(const_cast<CGraphics_FrameBuffer&>(kImage).GetColorAddress());
}

// A plain glyph image of 256 x font height, cleared, with an empty extent.
GlyphNode* NewGlyphImage(TFactory<CGlyphData>& kPool, unsigned long dwCode, unsigned long dwFontHeight)
{
    GlyphNode* lpGlyph = kPool.GetObjectW();
    if (!lpGlyph)
        return nullptr;
    if (lpGlyph->Create(FontGen_GlyphImageWidth, dwFontHeight) != Res_Ok)
    {
        // Without this the node would belong to no list, since the caller gets only a null
        // pointer.
        kPool.AddObject(lpGlyph);
        return nullptr;
    }
    lpGlyph->Clear(FrameBuffer_ClearColor, 0, 0.0f, 0);
    lpGlyph->dwCode = dwCode;
    lpGlyph->dwGlow = 0;
    // dwRight doubles as the number of columns copied so far and as the column the next one goes
    // to, so it has to start at 0.
    lpGlyph->dwLeft = lpGlyph->dwTop = lpGlyph->dwRight = 0;
    // The bottom is exclusive and covers the full font height for every character, however low the
    // character itself is.
    lpGlyph->dwBottom = dwFontHeight;
    return lpGlyph;
}
} // namespace

// ---------------------------------------------------------------------------
// Outline

Result ApplyOutline(CGraphics_FrameBuffer& kImage, const SFontGenOptions& kOptions)
{
    if (!(kOptions.dwFlags & FontGen_Outline))
        return Res_Ok;
    const unsigned long W = kImage.GetWidth(), H = kImage.GetHeight();
    CGraphics_FrameBuffer kOutline;
    if (W && H && kOutline.Create(W, H) != Res_Ok)
    {
        wprintf(L">>> cannot create the outline image of %lu x %lu\n", W, H);
        // Compile carries on after this error with the image as it was loaded, so the font is
        // still built without an outline and only the exit code reports the failure.
        return Res_Error;
    }
    // The result goes into a separate buffer because the neighbour test must see only the original
    // ink. Written in place, ring pixels would count as ink for the pixels visited after them and
    // the outline would spread. The ring takes one column on each side of a glyph, so with the
    // outline on, two characters need at least three transparent columns between them to remain
    // separate strips.
    for (unsigned long y = 0; y < H; ++y)
        for (unsigned long x = 0; x < W; ++x)
        {
            unsigned long dwOutline = 0;
            if (IsInk(kImage.GetColor(x, y)))
                dwOutline = 0xFFFFFFFFul;
            else
                for (int dy = -1; dy <= 1 && !dwOutline; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (IsInk(kImage.GetColor(x + dx, y + dy))) // outside (also below 0, unsigned) gives 0
                        {
                            dwOutline = 0x64646464ul;
                            break;
                        }
            kOutline.SetColor(x, y, dwOutline);
        }

    Result kResult = Res_Ok;
    // A failed save is remembered but does not stop the outline from being merged below.
    if ((kOptions.dwFlags & FontGen_SaveOutline) && kOutline.SaveToFile(L"font_outline.tga", FrameBuffer_FormatTGA) != Res_Ok)
    {
        wprintf(L">>> failed to save the outline image: font_outline.tga\n");
        kResult = Res_Error;
    }

    unsigned long* lpImage = Pixels(kImage);
    const unsigned long* lpOutline = Pixels(kOutline);
    // Only the alpha comes from the outline; the colour stays that of the image. A transparent
    // 0x00123456 beside ink becomes 0x64123456, and an ink pixel 0x80FFCC00 becomes 0xFFFFCC00, so
    // soft edges turn fully opaque.
    for (unsigned long i = 0, n = W * H; i < n; ++i)
        lpImage[i] = (lpOutline[i] & 0xFF000000ul) | (lpImage[i] & 0x00FFFFFFul);
    return kResult;
}

// ---------------------------------------------------------------------------
// Glyph strips

Result CutGlyphStrips(const CGraphics_FrameBuffer& kImage, TFactory<CGlyphData>& kPool, GlyphNode*& lpList,
                      GlyphNode* lpTable[FontGen_NumCodes])
{
    // Both outputs are valid from the start, because Compile releases the list whatever this
    // function returns.
    lpList = nullptr;
    for (unsigned long c = 0; c < FontGen_NumCodes; ++c)
        lpTable[c] = nullptr;

    const unsigned long W = kImage.GetWidth(), H = kImage.GetHeight();
    const unsigned long* lpPixels = Pixels(kImage);
    // -1 stands for "no inked row". It has to be a signed type for the tests below to work.
    long dwTopRow = -1, dwBottomRow = -1;
    for (unsigned long y = 0; y < H; ++y)
        for (unsigned long x = 0; x < W; ++x)
            if (IsInk(lpPixels[x + y * W]))
            {
                if (dwTopRow < 0)
                    dwTopRow = static_cast<long>(y);
                // Overwritten by each inked row, so the last one remains. Leaving the row at its
                // first inked pixel is enough for both limits.
                dwBottomRow = static_cast<long>(y);
                break;
            }
    // Both limits are inclusive: rows 3 to 20 give a height of 18. Without ink the result is 1,
    // but no image is made then.
    const unsigned long dwFontHeight = static_cast<unsigned long>(dwBottomRow - dwTopRow + 1);
    wprintf(L"...active font heights: %ld %ld\n", dwTopRow, dwBottomRow);
    wprintf(L"...determined font height: %lu\n", dwFontHeight);
    // The images are made as their first column is met; a code without
    // columns would be dropped again anyway.
    wprintf(L"...character buffers created\n");

    Result kResult = Res_Ok;
    // Codes are given purely by the order of the strips. A character missing from the image, or
    // one drawn with an empty column inside it, which counts as two strips, shifts the codes of
    // all that follow.
    unsigned long dwCode = FontGen_FirstCode;
    bool bInStrip = false;
    for (unsigned long x = 0; x < W && kResult == Res_Ok; ++x)
    {
        bool bInked = false;
        // The test for y >= 0 covers an image without ink, where both limits are -1: no column
        // counts as inked, the list stays empty and the result is still Res_Ok. Compile reports
        // that case.
        for (long y = dwTopRow; y >= 0 && y <= dwBottomRow && !bInked; ++y)
            bInked = IsInk(lpPixels[x + static_cast<unsigned long>(y) * W]);
        if (!bInked)
        {
            // Only the first empty column after a strip advances the code, so the width of a gap
            // does not matter, nor do empty columns before the first strip.
            if (bInStrip)
                ++dwCode;
            bInStrip = false;
            continue;
        }
        bInStrip = true;
        // Tested only on an inked column, so empty columns after the last permitted strip do no
        // harm even though they have moved the code past the end of the table.
        if (dwCode >= FontGen_NumCodes)
        {
            wprintf(L">>> more than %lu glyph strips in the image (characters %lu to %lu), strip %lu starts at column %lu\n",
                    FontGen_NumCodes - FontGen_FirstCode, FontGen_FirstCode, FontGen_NumCodes - 1,
                    dwCode - FontGen_FirstCode + 1, x);
            kResult = Res_Error;
            break;
        }
        // A reference into the table, so that the image created below is stored there and found
        // again by the strip's next column.
        GlyphNode*& lpGlyph = lpTable[dwCode];
        if (!lpGlyph && !(lpGlyph = NewGlyphImage(kPool, dwCode, dwFontHeight)))
        {
            wprintf(L">>> cannot create a glyph image of %lu x %lu\n", FontGen_GlyphImageWidth, dwFontHeight);
            kResult = Res_Error;
            break;
        }
        // Checked before the copy, so that the target column stays below the limit. The strip's
        // columns are consecutive, which is why x minus the columns already copied gives its
        // start: at x = 105 with 5 copied it began at 100.
        if (lpGlyph->dwRight >= FontGen_MaxStripWidth)
        {
            wprintf(L">>> the strip of character %lu is wider than %lu pixels (columns from %lu on): characters "
                    L"must be separated by fully transparent columns\n",
                    dwCode, FontGen_MaxStripWidth, x - lpGlyph->dwRight);
            kResult = Res_Error;
            break;
        }
        // One column at a time, from the common top row and over the common height, so all
        // characters keep their vertical position relative to each other.
        lpGlyph->Copy(kImage, x, static_cast<unsigned long>(dwTopRow), 1, dwFontHeight, lpGlyph->dwRight, 0);
        ++lpGlyph->dwRight;
    }

    // The list in ascending code order: built from the highest code down.
    for (unsigned long c = FontGen_NumCodes; c-- > 0;)
    {
        GlyphNode* lpGlyph = lpTable[c];
        if (!lpGlyph)
            continue;
        // After an error every image goes back to the pool and the table is emptied; the list is
        // still null, so the caller is left with nothing to release.
        if (kResult != Res_Ok)
        {
            lpTable[c] = nullptr;
            kPool.AddObject(lpGlyph);
            continue;
        }
        lpGlyph->lpNext = lpList;
        lpList = lpGlyph;
    }
    return kResult;
}

// ---------------------------------------------------------------------------
// Glow

Result MakeGlowImage(const CGlyphData& kGlyph, unsigned long dwRadius, int bExponential, CGlyphData& kGlow)
{
    // The radius must be at least 1, as the falloff divides by it; ClampRadius ensures this for
    // "-r". A glyph of 10 x 20 with radius 3 gives an image of 16 x 26.
    const unsigned long w = kGlyph.dwRight - kGlyph.dwLeft, h = kGlyph.dwBottom - kGlyph.dwTop, r = dwRadius;
    const unsigned long W = w + 2 * r, H = h + 2 * r;
    if (kGlow.Create(W, H) != Res_Ok)
        return Res_Error;
    // White with alpha 0, the same colour the stamps write, so glow and untouched background
    // differ in alpha only.
    kGlow.Clear(FrameBuffer_ClearColor, 0x00FFFFFFul, 0.0f, 0);
    kGlow.Copy(kGlyph, 0, 0, w, h, r, r);

    CGraphics_FrameBuffer kSnapshot;
    if (kSnapshot.Create(W, H) != Res_Ok)
        return Res_Error;
    // The snapshot decides which pixels are stamp centres. Asking the glow image itself would turn
    // freshly written glow into new centres and let it creep outwards.
    kSnapshot.Copy(kGlow, 0, 0, W, H, 0, 0);

    // The falloff t of every offset of the stamp, row by row.
    const long R = static_cast<long>(r), dwSide = 2 * R + 1;
    std::vector<float> kFalloff(static_cast<size_t>(dwSide * dwSide));
    for (long dy = -R; dy <= R; ++dy)
        for (long dx = -R; dx <= R; ++dx)
        {
            // 1 at the centre, falling to 0 at distance r. With radius 3 the direct neighbour gets
            // 1 - 1/3 = 0.667, while the corner at distance 4.24 comes out negative and is cut to
            // 0. As the rim itself is 0, the visible glow ends short of r pixels.
            float t = 1.0f - std::sqrt(static_cast<float>(dx * dx + dy * dy)) / static_cast<float>(r);
            t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
            // The "exponential" glow is the square of the linear one: 0.667 becomes 0.444, so it
            // fades faster near the glyph.
            if (bExponential)
                t *= t;
            kFalloff[static_cast<size_t>((dy + R) * dwSide + dx + R)] = t;
        }

    unsigned long* lpGlow = Pixels(kGlow);
    const unsigned long* lpSnapshot = Pixels(kSnapshot);
    for (long cy = 0; cy < static_cast<long>(H); ++cy)
        for (long cx = 0; cx < static_cast<long>(W); ++cx)
        {
            if (!IsInk(lpSnapshot[cx + cy * W]))
                continue;
            // The centre's alpha as earlier stamps left it.
            const float fCentre = static_cast<float>(lpGlow[cx + cy * W] >> 24) / 255.0f;
            // The glyph sits r pixels in from each side, so a stamp just fits; the limits keep the
            // indices inside the image should that margin ever change.
            const long y0 = cy - R < 0 ? 0 : cy - R, y1 = cy + R < static_cast<long>(H) ? cy + R : static_cast<long>(H) - 1;
            const long x0 = cx - R < 0 ? 0 : cx - R, x1 = cx + R < static_cast<long>(W) ? cx + R : static_cast<long>(W) - 1;
            for (long y = y0; y <= y1; ++y)
                for (long x = x0; x <= x1; ++x)
                {
                    float fAlpha = fCentre * kFalloff[static_cast<size_t>((y - cy + R) * dwSide + x - cx + R)];
                    fAlpha = fAlpha < 0.0f ? 0.0f : (fAlpha > 1.0f ? 1.0f : fAlpha);
                    // A centre of alpha 128 gives its direct neighbour, at radius 3 and linear,
                    // 0.502 * 0.667 * 255, rounded down to 85.
                    const unsigned long a = static_cast<unsigned long>(std::floor(fAlpha * 255.0f));
                    unsigned long& dwPixel = lpGlow[x + y * W];
                    // The strongest stamp wins instead of the sum, so overlapping stamps do not
                    // build up. Where a stamp wins the pixel also turns white, even if it belongs
                    // to the glyph; elsewhere the glyph's own colour survives.
                    if (a > (dwPixel >> 24))
                        dwPixel = 0x00FFFFFFul | (a << 24);
                }
        }

    kGlow.dwCode = kGlyph.dwCode;
    kGlow.dwGlow = 1;
    kGlow.dwLeft = 0;
    kGlow.dwRight = W;
    kGlow.dwTop = 0;
    // One row less than the image has. The last row lies exactly r below the glyph's last row,
    // where the falloff is 0, so nothing visible is lost.
    kGlow.dwBottom = H - 1;
    return Res_Ok;
}

// Puts one glow image per usable plain image in front of the list. Plain A, B become glow B, glow
// A, A, B, and as this is also the packing order, the glows are placed before the plain images.
// After an error the glows made so far stay in the list, and Compile releases them with the rest.
Result CreateGlowImages(TFactory<CGlyphData>& kPool, GlyphNode*& lpList, const SFontGenOptions& kOptions)
{
    Result kResult = Res_Ok;
    for (GlyphNode* lpGlyph = lpList; lpGlyph && kResult == Res_Ok; lpGlyph = lpGlyph->lpNext)
    {
        if (lpGlyph->dwRight == FontGen_Unset || lpGlyph->dwBottom == FontGen_Unset ||
            lpGlyph->dwRight <= lpGlyph->dwLeft || lpGlyph->dwBottom <= lpGlyph->dwTop)
            continue;
        GlyphNode* lpGlow = kPool.GetObjectW();
        if (!lpGlow || MakeGlowImage(*lpGlyph, kOptions.dwGlowRadius, (kOptions.dwFlags & FontGen_ExponentialGlow) != 0,
                                     *lpGlow) != Res_Ok)
        {
            wprintf(L"\n>>> cannot create the glow image of character %lu\n", lpGlyph->dwCode);
            if (lpGlow)
                kPool.AddObject(lpGlow);
            kResult = Res_Error;
            break;
        }
        wprintf(L".");
        // At the front: the walk goes on with the plain images.
        lpGlow->lpNext = lpList;
        lpList = lpGlow;
    }
    if (kResult == Res_Ok)
        wprintf(L"\n");
    return kResult;
}

// ---------------------------------------------------------------------------
// Packing

RectNode* BuildSortList(GlyphNode* lpGlyphs, TFactory<CSort_Rect>& kPool)
{
    // Walked from the end of the glyph list, each rectangle put at the front,
    // so that the rectangles come in the glyph list's order.
    std::vector<GlyphNode*> kGlyphs;
    for (GlyphNode* lpGlyph = lpGlyphs; lpGlyph; lpGlyph = lpGlyph->lpNext)
        kGlyphs.push_back(lpGlyph);
    RectNode* lpRects = nullptr;
    for (size_t i = kGlyphs.size(); i-- > 0;)
    {
        GlyphNode* lpGlyph = kGlyphs[i];
        if (lpGlyph->dwLeft == FontGen_Unset || lpGlyph->dwRight == FontGen_Unset || lpGlyph->dwTop == FontGen_Unset ||
            lpGlyph->dwBottom == FontGen_Unset || lpGlyph->dwRight == lpGlyph->dwLeft ||
            lpGlyph->dwTop == lpGlyph->dwBottom)
            continue;
        RectNode* lpRect = kPool.GetObjectW();
        if (!lpRect)
            continue;
        // One column more than was cut: a plain strip of 10 columns has dwRight 10 and gets width
        // 11. The extra column is still cleared and keeps the ink away from whatever is packed to
        // its right.
        lpRect->dwWidth = lpGlyph->dwRight - lpGlyph->dwLeft + 1;
        lpRect->dwHeight = lpGlyph->dwBottom - lpGlyph->dwTop;
        lpRect->lpGlyph = lpGlyph;
        lpRect->lpNext = lpRects;
        lpRects = lpRect;
        wprintf(L"...found glyph to sort %lu: %lu-%lu\r\r\r\r\r\r", lpGlyph->dwCode, lpGlyph->dwRight + 1,
                lpGlyph->dwBottom);
    }
    return lpRects;
}

// Places the rectangles in list order, each in a free area that is then split into what remains
// beside and below it. The rectangles are written only when all of them have a place, so a failed
// attempt leaves them untouched for the next, larger size.
int Pack(unsigned long dwWidth, unsigned long dwHeight, RectNode* lpRects)
{
    TFactory<CSort_Data> kPool;
    AreaNode* lpAreas = kPool.GetObjectW();
    if (!lpAreas)
        return 0;
    lpAreas->x = lpAreas->y = 0;
    lpAreas->dwWidth = dwWidth;
    lpAreas->dwHeight = dwHeight;

    int bPlaced = 1;
    for (RectNode* lpRect = lpRects; lpRect && bPlaced; lpRect = lpRect->lpNext)
    {
        const unsigned long w = lpRect->dwWidth, h = lpRect->dwHeight;
        AreaNode* lpChosen = nullptr;
        // An exact fit ends the search; otherwise the last area that fits is taken. New areas go
        // to the front of the list, so that is the oldest one.
        for (AreaNode* lpArea = lpAreas; lpArea; lpArea = lpArea->lpNext)
        {
            if (lpArea->bUsed || lpArea->dwWidth < w || lpArea->dwHeight < h)
                continue;
            lpChosen = lpArea;
            if (lpArea->dwWidth == w && lpArea->dwHeight == h)
                break;
        }
        if (!lpChosen)
        {
            bPlaced = 0;
            break;
        }
        AreaNode* lpRight = nullptr;
        AreaNode* lpBelow = nullptr;
        // Kept as copies because the chosen area is cut down to the rectangle's size further on.
        const unsigned long ax = lpChosen->x, ay = lpChosen->y, aw = lpChosen->dwWidth, ah = lpChosen->dwHeight;
        // A tall area keeps its full width below the rectangle, a wide one its
        // full height beside it.
        const bool bTall = aw < ah;
        // Rectangle, right part and lower part together cover the area without overlapping. For 20
        // x 30, a tall area of 100 x 200 leaves 80 x 30 beside and 100 x 170 below; a square of
        // 256 counts as wide and leaves 236 x 256 beside and 20 x 226 below. An equal width or
        // height leaves no part on that side.
        if (aw > w && (lpRight = kPool.GetObjectW()))
        {
            lpRight->x = ax + w, lpRight->y = ay;
            lpRight->dwWidth = aw - w, lpRight->dwHeight = bTall ? h : ah;
            lpRight->lpNext = lpAreas;
            lpAreas = lpRight;
        }
        if (ah > h && (lpBelow = kPool.GetObjectW()))
        {
            lpBelow->x = ax, lpBelow->y = ay + h;
            lpBelow->dwWidth = bTall ? aw : w, lpBelow->dwHeight = ah - h;
            lpBelow->lpNext = lpAreas;
            lpAreas = lpBelow;
        }
        if ((aw > w && !lpRight) || (ah > h && !lpBelow))
        {
            bPlaced = 0; // out of memory
            break;
        }
        // The used area stays in the list as the record of where its rectangle lies, which the
        // final pass reads back.
        lpChosen->bUsed = 1;
        lpChosen->lpRect = lpRect;
        lpChosen->dwWidth = w;
        lpChosen->dwHeight = h;
    }

    if (bPlaced)
        for (AreaNode* lpArea = lpAreas; lpArea; lpArea = lpArea->lpNext)
            if (lpArea->bUsed)
            {
                lpArea->lpRect->x = lpArea->x;
                lpArea->lpRect->y = lpArea->y;
                lpArea->lpRect->dwWidth = lpArea->dwWidth;
                lpArea->lpRect->dwHeight = lpArea->dwHeight;
            }
    kPool.AddObject(lpAreas);
    return bPlaced;
}

// Starts from the smallest square and doubles one side per failed attempt, the height first: S x
// S, S x 2S, 2S x 2S and so on. The width is therefore never larger than the height.
Result PackIntoTexture(RectNode* lpRects, unsigned long& dwWidth, unsigned long& dwHeight)
{
    dwWidth = dwHeight = FontGen_MinSide;
    while (!Pack(dwWidth, dwHeight, lpRects))
    {
        if (dwWidth < dwHeight)
            dwWidth *= 2;
        else
            dwHeight *= 2;
        // Tested after the doubling and before the next attempt, so no size beyond the limit is
        // tried. The sizes left in the outputs are then of no use, and Compile does not read them.
        if (dwWidth > FontGen_MaxSide || dwHeight > FontGen_MaxSide)
        {
            wprintf(L"\n>>> the glyphs do not fit into a texture of %lu x %lu\n", FontGen_MaxSide, FontGen_MaxSide);
            return Res_Error;
        }
        wprintf(L"...switching to texture dimensions: %lu x %lu\n", dwWidth, dwHeight);
    }
    wprintf(L"...sorted successfully on: %lu x %lu\n", dwWidth, dwHeight);
    return Res_Ok;
}
