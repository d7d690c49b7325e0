/*
 * Checks how a glyph is written as a text block, read back and mapped to texture coordinates,
 * alone and as part of a font's two tables. Text reaches the reader either from a temporary file
 * that blocktext::Save has just filled or straight from memory, and Load then takes its lines from
 * the shared parser. Because Load consumes exactly one block, a caller can read a keyword line,
 * hand the parser over and carry on with the next keyword. The float values compared exactly are
 * ones that survive six printed decimals.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_glyph.h"
#include "core_system_text.h"
#include "core_test_blocktext.h"

namespace
{
// The length leaves out the terminating zero, so the parser sees only the characters of the text.
void ParserFromText(CFile_Parser& kParser, const char* lpText)
{
    kParser.AddMemory(lpText, static_cast<unsigned long>(strlen(lpText)));
}

CGraphics_Glyph MakeGlyph(float x, float y, float w, float h, float fLeading)
{
    CGraphics_Glyph kGlyph;
    kGlyph.x = x, kGlyph.y = y, kGlyph.w = w, kGlyph.h = h, kGlyph.fLeading = fLeading;
    return kGlyph;
}

// A font's two glyph tables as SaveGlyphTable writes them: plain glyph n at
// x = n, glow glyph n at x = 1000 + n.
struct SGlyphTables
{
    // Every x differs across both tables, so a glyph saved at the wrong index or in the wrong
    // table shows up in the checks. y, w and h differ only between the tables.
    SGlyphTables()
    {
        for (int n = 0; n < Glyph_TableSize; ++n)
        {
            kGlyphs[n] = MakeGlyph(static_cast<float>(n), 1.0f, 2.0f, 3.0f, 0.0f);
            kGlow[n] = MakeGlyph(1000.0f + n, 4.0f, 5.0f, 6.0f, 0.0f);
        }
    }
    // Has the shape blocktext::Save needs, so the tables can be passed to it just like a single
    // glyph.
    Result Save(CFile_Saver* lpSaver) const { return SaveGlyphTable(lpSaver, kGlyphs, 2.5f, kGlow, -3); }
    CGraphics_Glyph kGlyphs[Glyph_TableSize];
    CGraphics_Glyph kGlow[Glyph_TableSize];
};
} // namespace

TEST(GraphicsGlyph, SavesItsBlockOneLevelDeeperAndLoadsItBack)
{
    CGraphics_Glyph kGlyph = MakeGlyph(1.5f, 2.0f, 3.25f, 4.0f, 0.5f);
    // Set to something other than the 0 expected after loading; otherwise the last check could not
    // tell a dropped code point from a saved one.
    kGlyph.wCodePoint = 77;
    blocktext::TempFile kFile(L"glyph.txt");
    EXPECT_EQ(blocktext::Save(kGlyph, kFile),
              (blocktext::Lines{L"\t{", L"\tx: 1.500000", L"\ty: 2.000000", L"\tw: 3.250000", L"\th: 4.000000",
                                L"\tleading: 0.500000", L"\t}"}));

    CFile_Parser kParser;
    ASSERT_EQ(kParser.Load(kFile.Path(), 0), Res_Ok);
    CGraphics_Glyph kLoaded;
    EXPECT_EQ(kLoaded.Load(&kParser), Res_Ok);
    EXPECT_EQ(kLoaded.x, 1.5f);
    EXPECT_EQ(kLoaded.y, 2.0f);
    EXPECT_EQ(kLoaded.w, 3.25f);
    EXPECT_EQ(kLoaded.h, 4.0f);
    EXPECT_EQ(kLoaded.fLeading, 0.5f);
    EXPECT_EQ(kLoaded.wCodePoint, 0) << "the code point is not part of the saved block";
}

TEST(GraphicsGlyph, LoadReadsKeysByPrefixInAnyOrderLaterLinesWin)
{
    struct Case
    {
        const char* lpText;
        float x, y, w, h, fLeading;
        unsigned short wCodePoint;
    };
    // In the second case the order decides: pos replaces the earlier w of 9 with 3, then the later
    // x replaces the 1 from pos with 5. A value that is no number leaves x at 0, but turns a code
    // point into 0xFFFF even after a good 65. The last case has no blank after the colon, then a
    // tab.
    const Case kCases[] = {
        {"{\r\npos: 1 2 3 4\r\n}\r\n", 1, 2, 3, 4, 0, 0},
        {"{\r\nw: 9\r\npos: 1 2 3 4\r\nx: 5\r\n}\r\n", 5, 2, 3, 4, 0, 0},
        {"{\r\nleading: 2.5\r\nunknown: 7\r\nx: nope\r\n}\r\n", 0, 0, 0, 0, 2.5f, 0},
        {"{\r\ncodepoint: 65\r\n}\r\n", 0, 0, 0, 0, 0, 65},
        {"{\r\ncodepoint: 65601\r\n}\r\n", 0, 0, 0, 0, 0, 65}, // low 16 bits of 0x10041
        {"{\r\ncodepoint: 65\r\ncodepoint: abc\r\n}\r\n", 0, 0, 0, 0, 0, 0xFFFF},
        {"{\r\nx:7\r\ny:\t8\r\n}\r\n", 7, 8, 0, 0, 0, 0},
    };
    for (const Case& c : kCases)
    {
        CFile_Parser kParser;
        ParserFromText(kParser, c.lpText);
        // A new glyph for each case, so fields the text doesn't name are compared with their
        // initial zeros and not with values from the case before.
        CGraphics_Glyph kGlyph;
        kGlyph.Load(&kParser);
        EXPECT_EQ(kGlyph.x, c.x) << c.lpText;
        EXPECT_EQ(kGlyph.y, c.y) << c.lpText;
        EXPECT_EQ(kGlyph.w, c.w) << c.lpText;
        EXPECT_EQ(kGlyph.h, c.h) << c.lpText;
        EXPECT_EQ(kGlyph.fLeading, c.fLeading) << c.lpText;
        EXPECT_EQ(kGlyph.wCodePoint, c.wCodePoint) << c.lpText;
    }

    // The block ends at its "}": the caller's next line is still there.
    CFile_Parser kParser;
    ParserFromText(kParser, "{\r\nx: 1\r\n}\r\nafter: 1\r\n");
    CGraphics_Glyph kGlyph;
    kGlyph.Load(&kParser);
    wchar_t szLine[Parser_LineSize];
    ASSERT_EQ(kParser.GetBlockLine(szLine), Res_Ok);
    EXPECT_STREQ(szLine, L"after: 1");
    EXPECT_EQ(kGlyph.Load(nullptr), Res_NullArgument);
}

TEST(GraphicsGlyph, MapOnTextureGivesTextureCoordinates)
{
    // Positions and sizes are divided by the texture's size on the same axis: left is 16 / 64 =
    // 0.25, right is (16 + 32) / 64 = 0.75, top is 8 / 32 = 0.25 and bottom is (8 + 4) / 32 =
    // 0.375. Leading is horizontal, so it is divided by the width.
    CGraphics_Glyph kGlyph = MakeGlyph(16.0f, 8.0f, 32.0f, 4.0f, 2.0f);
    ASSERT_EQ(kGlyph.MapOnTexture(64.0f, 32.0f), Res_Ok);
    EXPECT_FLOAT_EQ(kGlyph.fLeftU, 0.25f);
    EXPECT_FLOAT_EQ(kGlyph.fTopV, 0.25f);
    EXPECT_FLOAT_EQ(kGlyph.fRightU, 0.75f);
    EXPECT_FLOAT_EQ(kGlyph.fBottomV, 0.375f);
    EXPECT_FLOAT_EQ(kGlyph.fWidthU, 0.5f);
    EXPECT_FLOAT_EQ(kGlyph.fHeightV, 0.125f);
    EXPECT_FLOAT_EQ(kGlyph.fLeadingU, 2.0f / 64.0f);

    // No texture size: refused, the mapping stays.
    EXPECT_EQ(kGlyph.MapOnTexture(0.0f, 32.0f), Res_Error);
    EXPECT_EQ(kGlyph.MapOnTexture(64.0f, -1.0f), Res_Error);
    EXPECT_FLOAT_EQ(kGlyph.fRightU, 0.75f);
}

TEST(GraphicsGlyph, GlyphTableIsWrittenInFontOrderAndReadsBack)
{
    SGlyphTables kTables;
    blocktext::TempFile kFile(L"glyph_table.txt");
    blocktext::Lines kLines = blocktext::Save(kTables, kFile);
    // "{", 256 x (keyword + 7 block lines), radius, 256 x 8, offset, "}".
    ASSERT_EQ(kLines.size(), 4100u);
    EXPECT_EQ(kLines[0], L"\t{");
    EXPECT_EQ(kLines[1], L"\taddglyph: 0");
    EXPECT_EQ(kLines[2], L"\t\t{");
    EXPECT_EQ(kLines[3], L"\t\tx: 0.000000");
    // Each glyph takes eight lines, so plain keyword n is at 1 + 8n and glow keyword n at 2050 +
    // 8n. The x line comes two after its keyword, past the brace.
    EXPECT_EQ(kLines[1 + 8 * 255], L"\taddglyph: 255");
    EXPECT_EQ(kLines[2049], L"\tglowradius: 2.500000");
    EXPECT_EQ(kLines[2050], L"\taddglowglyph: 0");
    EXPECT_EQ(kLines[2050 + 8 * 255 + 2], L"\t\tx: 1255.000000");
    EXPECT_EQ(kLines[4098], L"\tcodepointverticaloffset: -3");
    EXPECT_EQ(kLines[4099], L"\t}");

    CFile_Parser kParser;
    ASSERT_EQ(kParser.Load(kFile.Path(), 0), Res_Ok);
    CGraphics_Glyph kGlyphs[Glyph_TableSize], kGlow[Glyph_TableSize];
    int dwPlain = 0, dwGlow = 0;
    wchar_t szLine[Parser_LineSize];
    // Only the keyword lines are read here; Load takes the block that follows, so its lines never
    // reach these tests. The radius and offset lines match neither word and are passed over. The
    // modulo keeps a surplus glyph inside the array, while the counters run on and fail the count
    // checks below.
    while (kParser.GetBlockLine(szLine) == Res_Ok)
        if (RecognizeWord(L"addglyph:", szLine))
            kGlyphs[dwPlain++ % Glyph_TableSize].Load(&kParser);
        else if (RecognizeWord(L"addglowglyph:", szLine))
            kGlow[dwGlow++ % Glyph_TableSize].Load(&kParser);
    EXPECT_EQ(dwPlain, Glyph_TableSize);
    EXPECT_EQ(dwGlow, Glyph_TableSize);
    for (int n = 0; n < Glyph_TableSize; ++n)
    {
        EXPECT_EQ(kGlyphs[n].x, static_cast<float>(n)) << n;
        EXPECT_EQ(kGlow[n].x, 1000.0f + n) << n;
        EXPECT_EQ(kGlow[n].h, 6.0f) << n;
    }
    EXPECT_EQ(SaveGlyphTable(nullptr, kTables.kGlyphs, 0.0f, kTables.kGlow, 0), Res_NullArgument);
}
