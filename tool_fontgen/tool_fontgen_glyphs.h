// Image work of tool_fontgen: the one-pixel outline of a linear font image,
// cutting it into one glyph image per character, the glow images, and the
// rectangle packer that places all glyph images on one texture.
// "Ink" is a pixel whose alpha is above 0.
#pragma once

#include "core_graphics_framebuffer.h"
#include "core_templates.h"

enum : unsigned long
{
    FontGen_ExponentialGlow = 2,
    FontGen_Outline = 4,
    FontGen_SaveOutline = 8, // always with FontGen_Outline
    FontGen_Simplified = 16,

    FontGen_NumCodes = 256,
    FontGen_FirstCode = 33,           // "!": the first character of the strip
    FontGen_GlyphImageWidth = 256,    // width of a plain glyph image
    FontGen_MaxStripWidth = 255,      // widest strip that fits with its spare column
    FontGen_MinSide = 64,             // texture sides, powers of two
    FontGen_MaxSide = 2048,
    FontGen_Unset = 0xFFFFFFFFul,
};

struct SFontGenOptions
{
    unsigned long dwFlags = 0;
    unsigned long dwGlowRadius = 5; // 1 to 50
};

// One glyph image with its character and the extent of its content.
class CGlyphData : public CGraphics_FrameBuffer
{
public:
    CGlyphData() { Remove(); }
    // Back to the pool: the image is freed, the fields take their initial values.
    Result Remove();

    unsigned long dwCode;
    unsigned long dwGlow; // 0 plain image, 1 glow image
    unsigned long dwLeft, dwRight;
    unsigned long dwTop, dwBottom;
};
typedef TNode<CGlyphData> GlyphNode;

// One rectangle to place and the position the packer found for it.
struct CSort_Rect
{
    CSort_Rect() { Remove(); }
    Result Remove();

    unsigned long dwWidth, dwHeight;
    unsigned long x, y;
    GlyphNode* lpGlyph;
};
typedef TNode<CSort_Rect> RectNode;

// One area of the packer's texture.
struct CSort_Data
{
    CSort_Data() { Remove(); }
    Result Remove();

    unsigned long x, y, dwWidth, dwHeight;
    unsigned long bUsed;
    RectNode* lpRect;
};
typedef TNode<CSort_Data> AreaNode;

inline bool IsInk(unsigned long dwColor) { return (dwColor >> 24) != 0; }

// With the outline flag: every inked pixel becomes opaque and the ink gets a
// ring one pixel wide of alpha 0x64; colours stay. With the save flag the
// outline image goes to "font_outline.tga" in the working folder; Res_Error
// (with a console line) when that file cannot be written, the image being
// outlined all the same.
Result ApplyOutline(CGraphics_FrameBuffer& kImage, const SFontGenOptions& kOptions);

// Cuts the image into one plain glyph image per run of inked columns,
// codes from 33 on, and gives them in ascending code order in lpList (and
// under their codes in lpTable, null where none). Res_Error with a console
// line for a strip wider than 255 pixels, more strips than codes 33 to 255
// or an image that cannot be made; the list is then empty.
Result CutGlyphStrips(const CGraphics_FrameBuffer& kImage, TFactory<CGlyphData>& kPool, GlyphNode*& lpList,
                      GlyphNode* lpTable[FontGen_NumCodes]);

// Puts one glow image per plain glyph image at the front of the list: the
// list then holds the glow images from the highest code down, then the plain
// images from the lowest up. Res_Error with a console line when an image
// cannot be made (the list keeps what was made).
Result CreateGlowImages(TFactory<CGlyphData>& kPool, GlyphNode*& lpList, const SFontGenOptions& kOptions);

// The glow of one glyph image into an image of (w + 2r) x (h + 2r).
Result MakeGlowImage(const CGlyphData& kGlyph, unsigned long dwRadius, int bExponential, CGlyphData& kGlow);

// One rectangle per glyph image with content (its width plus one spare
// column, its height), in list order; prints a line for each.
RectNode* BuildSortList(GlyphNode* lpGlyphs, TFactory<CSort_Rect>& kPool);

// Places every rectangle in a W x H texture: 1 with the positions written,
// 0 (positions untouched) when one does not fit.
int Pack(unsigned long dwWidth, unsigned long dwHeight, RectNode* lpRects);

// Packs into the smallest texture from 64 x 64 on, doubling the smaller
// side (the height of a square) after each failure, up to 2048 x 2048.
// Res_Error with a console line when the rectangles do not fit.
Result PackIntoTexture(RectNode* lpRects, unsigned long& dwWidth, unsigned long& dwHeight);

// Gives a chain of nodes back to its pool (nothing for null).
template <class T> void ReleaseChain(TFactory<T>& kPool, TNode<T>*& lpChain)
{
    if (lpChain)
        kPool.AddObject(lpChain);
    lpChain = nullptr;
}
