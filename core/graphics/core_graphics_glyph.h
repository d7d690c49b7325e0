// One glyph of a bitmap font: its rectangle on the glyph texture in texels
// and the same rectangle in texture coordinates; and the font's stored form,
// the table of 256 plain and 256 glow glyphs.
#pragma once

#include "core_api.h"

class CFile_Parser;
class CFile_Saver;

enum
{
    Glyph_TableSize = 256, // plain and glow glyphs of a font, codes 0 to 255
};

class CORE_API CGraphics_Glyph
{
public:
    CGraphics_Glyph();

    // Sets the texture coordinates from x, y, w, h and the leading for a
    // texture of the given size; Res_Error (nothing changed) for a side <= 0.
    Result MapOnTexture(float fTextureWidth, float fTextureHeight);

    // The glyph block: lines "x:", "y:", "w:", "h:", "leading:" (one float),
    // "codepoint:" (unsigned; the low 16 bits are kept, 0xFFFF when it does
    // not parse) and "pos:" (x, y, w, h), recognised by prefix, in any order;
    // later lines win, a value that does not parse leaves its field.
    Result Load(CFile_Parser* lpParser);
    // "{", x, y, w, h and leading, "}" (no code point).
    Result Save(CFile_Saver* lpSaver) const;

    float x, y;             // top-left corner on the texture, texels
    float w, h;             // size in texels, also the size on screen at scale 1
    float fLeading;         // stored and mapped, not used for drawing
    float fLeftU, fTopV;    // x / texture width, y / texture height
    float fRightU;          // (x + w) / texture width
    float fBottomV;         // (y + h) / texture height
    float fWidthU;          // w / texture width
    float fHeightV;         // h / texture height
    float fLeadingU;        // leading / texture width
    unsigned short wCodePoint;
};

// Writes a font's block: "{", for n = 0 to 255 "addglyph: n" with the plain
// glyph's block, "glowradius:", for n = 0 to 255 "addglowglyph: n" with the
// glow glyph's block, "codepointverticaloffset:", "}". lpGlyphs and
// lpGlowGlyphs hold Glyph_TableSize glyphs each.
CORE_API Result SaveGlyphTable(CFile_Saver* lpSaver, const CGraphics_Glyph* lpGlyphs, float fGlowRadius,
                               const CGraphics_Glyph* lpGlowGlyphs, int dwVerticalOffset);
