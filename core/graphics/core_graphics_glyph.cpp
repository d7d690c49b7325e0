// Glyph records and the stored glyph table of a font.
#include "core_graphics_glyph.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_math_text.h"
#include "core_system_text.h"

#include <cwchar>

// Zeroing matters because Load changes just the fields its block mentions, so a new glyph read
// from a short block keeps 0 for the rest.
CGraphics_Glyph::CGraphics_Glyph()
    : x(0.0f), y(0.0f), w(0.0f), h(0.0f), fLeading(0.0f), fLeftU(0.0f), fTopV(0.0f), fRightU(0.0f),
      fBottomV(0.0f), fWidthU(0.0f), fHeightV(0.0f), fLeadingU(0.0f), wCodePoint(0)
{
}

Result CGraphics_Glyph::MapOnTexture(float fTextureWidth, float fTextureHeight)
{
    // Written as a negated "greater than" so that a NaN side is turned away too; "<= 0" would let
    // it through to the divisions.
    if (!(fTextureWidth > 0.0f) || !(fTextureHeight > 0.0f))
        return Res_Error;
    fLeftU = x / fTextureWidth;
    fTopV = y / fTextureHeight;
    // With x = 32, w = 16 and a texture 256 wide, the left edge is 0.125, the right edge 0.1875
    // and the width 0.0625.
    fRightU = (x + w) / fTextureWidth;
    fBottomV = (y + h) / fTextureHeight;
    fWidthU = w / fTextureWidth;
    fHeightV = h / fTextureHeight;
    fLeadingU = fLeading / fTextureWidth;
    return Res_Ok;
}

// Reads texel values only. The texture coordinates keep their old values until MapOnTexture is
// called again.
Result CGraphics_Glyph::Load(CFile_Parser* lpParser)
{
    if (!lpParser)
        return Res_NullArgument;
    struct SField
    {
        const wchar_t* lpKeyword;
        float* lpFirst;
        unsigned long dwCount;
    };
    const SField kFields[] = {
        {L"x:", &x, 1}, {L"y:", &y, 1}, {L"w:", &w, 1}, {L"h:", &h, 1}, {L"leading:", &fLeading, 1},
    };
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        if (RecognizeString(L"pos:", szLine))
        {
            // The scan needs four adjacent floats, so it works on a copy seeded with the current
            // values; a number that does not parse then writes the old value back.
            float fValues[4] = {x, y, w, h};
            Math_ScanFloats(Math_SkipKeyword(szLine, 4), fValues, 4);
            x = fValues[0], y = fValues[1], w = fValues[2], h = fValues[3];
            continue;
        }
        if (RecognizeString(L"codepoint:", szLine))
        {
            // 10 is the length of "codepoint:", as 4 is that of "pos:" above; change the keyword
            // and its length together.
            const wchar_t* lpValue = Math_SkipKeyword(szLine, 10);
            wchar_t* lpEnd = nullptr;
            unsigned long dwValue = wcstoul(lpValue, &lpEnd, 10);
            // wcstoul leaves lpEnd at the start when it finds no number. Otherwise the value wraps
            // at 16 bits: 65601 is stored as 65.
            wCodePoint = lpEnd == lpValue ? 0xFFFF : static_cast<unsigned short>(dwValue & 0xFFFF);
            continue;
        }
        for (const SField& kField : kFields)
            if (RecognizeString(kField.lpKeyword, szLine))
            {
                Math_ScanFloats(Math_SkipKeyword(szLine, wcslen(kField.lpKeyword)), kField.lpFirst, kField.dwCount);
                break;
            }
    }
    return Res_Ok;
}

Result CGraphics_Glyph::Save(CFile_Saver* lpSaver) const
{
    if (!lpSaver)
        return Res_NullArgument;
    lpSaver->StartBlock();
    lpSaver->Write(0, L"x: %f", x);
    lpSaver->Write(0, L"y: %f", y);
    lpSaver->Write(0, L"w: %f", w);
    lpSaver->Write(0, L"h: %f", h);
    lpSaver->Write(0, L"leading: %f", fLeading);
    return lpSaver->EndBlock();
}

// Each glyph's block nests inside the font's block, right after the line giving its index.
Result SaveGlyphTable(CFile_Saver* lpSaver, const CGraphics_Glyph* lpGlyphs, float fGlowRadius,
                      const CGraphics_Glyph* lpGlowGlyphs, int dwVerticalOffset)
{
    if (!lpSaver || !lpGlyphs || !lpGlowGlyphs)
        return Res_NullArgument;
    lpSaver->StartBlock();
    for (int n = 0; n < Glyph_TableSize; ++n)
    {
        lpSaver->Write(0, L"addglyph: %d", n);
        // The result is not checked here, since the saver is asked once at the end.
        lpGlyphs[n].Save(lpSaver);
    }
    lpSaver->Write(0, L"glowradius: %f", fGlowRadius);
    for (int n = 0; n < Glyph_TableSize; ++n)
    {
        lpSaver->Write(0, L"addglowglyph: %d", n);
        lpGlowGlyphs[n].Save(lpSaver);
    }
    lpSaver->Write(0, L"codepointverticaloffset: %d", dwVerticalOffset);
    lpSaver->EndBlock();
    // A write that failed anywhere in the table is reported here.
    return lpSaver->HasWriteFailed() ? Res_Error : Res_Ok;
}
