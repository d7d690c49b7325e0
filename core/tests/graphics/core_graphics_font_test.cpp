// Bitmap fonts: the file form (glyph tables, code points, bad entries), the
// vertices Render appends to the sprite batch for its edge cases, fonts
// through the font manager, and what a font draws read back from the device.
#include <windows.h>
#include <mmsystem.h>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core_graphics_font.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_spriterenderer.h"
#include "core_math_tables.h"
#include "core_system_init.h"
#include "core_templates_resourcekinds.h"
#include "core_test_blocktext.h"
#include "core_test_fonts.h"
#include "core_test_graphics.h"
#include "core_test_log.h"

using namespace graphics_test;

namespace
{
// 256 "addglyph:" entries of 1 x 1 at x = n, then the extra lines.
blocktext::Lines TableWith(const blocktext::Lines& kExtra, int dGlyphs = 256)
{
    blocktext::Lines k{L"{"};
    for (int n = 0; n < dGlyphs; ++n)
    {
        // Each entry carries the same number 999, so a glyph can only get its code point from its
        // place in the table. The entry for n = 65 has x 65, which lets a test recognise it by
        // position.
        k.push_back(L"addglyph: 999");
        k.push_back(L"{");
        k.push_back(L"x: " + std::to_wstring(n));
        k.push_back(L"w: 1");
        k.push_back(L"}");
    }
    // The extra lines go inside the outer braces and after the whole table, so whatever they set
    // is read once the table entries are in place.
    k.insert(k.end(), kExtra.begin(), kExtra.end());
    k.push_back(L"}");
    return k;
}

typedef TResourceManager<CGraphics_Font>::THandleR FontHandleR;

std::unique_ptr<CGraphics_Font> LoadFont(const blocktext::Lines& kLines)
{
    // Reading the lines only fills the glyph entries. The map from code point to glyph is a
    // separate step, made here and after a direct load elsewhere, before GetGlyph is asked for
    // anything.
    std::unique_ptr<CGraphics_Font> f(new CGraphics_Font);
    blocktext::LoadLines(*f, kLines, L"font_file.txt");
    f->BuildCodePointMap();
    return f;
}
} // namespace

TEST(FontFile, GlyphTablesAndCodePoints)
{
    std::unique_ptr<CGraphics_Font> f = LoadFont(TableWith({
        L"addcodepoint: ignored", L"{", L"codepoint: 1000", L"pos: 1 2 3 4", L"}",
        L"addcodepoint:", L"{", L"codepoint: 1000", L"x: 7", L"x: 9", L"}",
        L"addcodepoint:", L"{", L"codepoint: many", L"w: 2", L"}",
        L"glowradius: 2.5", L"codepointverticaloffset: -3",
    }));
    // 256 table entries plus the three "addcodepoint:" entries. The two entries for code point
    // 1000 both count, although a lookup reaches only one of them.
    ASSERT_EQ(f->GetNumGlyphs(), 259u);
    // The counter, not the written number, is the code point.
    ASSERT_NE(f->GetGlyph(200), nullptr);
    EXPECT_EQ(f->GetGlyph(200)->x, 200.0f);
    EXPECT_EQ(f->GetGlyph(200)->wCodePoint, 200);
    // The first entry for 1000 has x 1 from its "pos:" line. The second sets x to 7 and then to 9,
    // so 9 shows that both a later entry and a later line replace what came before.
    EXPECT_EQ(f->GetGlyph(1000)->x, 9.0f) << "the later glyph and the later line win";
    EXPECT_EQ(f->GetGlyph(0xFFFF)->w, 2.0f) << "a code point that does not parse";
    EXPECT_EQ(f->GetGlyph(1001), nullptr);
    EXPECT_EQ(f->GetGlyph(0x10000), nullptr);
    // The text holds no glow entries at all, yet slot 255 exists and 256 does not: the glow table
    // comes in its full size and is bounded by it.
    EXPECT_NE(f->GetGlowGlyph(255), nullptr);
    EXPECT_EQ(f->GetGlowGlyph(256), nullptr);
    EXPECT_EQ(f->GetGlowRadius(), 2.5f);
    EXPECT_EQ(f->GetVerticalOffset(), -3);

    // "pos:" gives x, y, w, h.
    std::unique_ptr<CGraphics_Font> g = LoadFont({L"{", L"addcodepoint:", L"{", L"codepoint: 65", L"pos: 1 2 3 4",
                                                  L"}", L"}"});
    // No table is needed for a glyph to be found. This font consists of a single "addcodepoint:"
    // entry.
    ASSERT_NE(g->GetGlyph(65), nullptr);
    EXPECT_EQ(g->GetGlyph(65)->y, 2.0f);
    EXPECT_EQ(g->GetGlyph(65)->h, 4.0f);

    // Entries before the table are lost when it is made.
    blocktext::Lines kEarly{L"{", L"addcodepoint:", L"{", L"codepoint: 1000", L"}"};
    blocktext::Lines kTable = TableWith({});
    // The table's own opening brace is skipped with begin() + 1 because kEarly has already opened
    // the block. The closing brace still comes from the table.
    kEarly.insert(kEarly.end(), kTable.begin() + 1, kTable.end());
    std::unique_ptr<CGraphics_Font> h = LoadFont(kEarly);
    EXPECT_EQ(h->GetNumGlyphs(), 256u);
    EXPECT_EQ(h->GetGlyph(1000), nullptr);
}

TEST(FontFile, SaveAndLoadKeepTheTables)
{
    // The values differ from those of a new font and from each other, so a field lost or swapped
    // on the way through the file shows up in the second font.
    std::unique_ptr<CGraphics_Font> f = LoadFont(TableWith({L"glowradius: 4", L"codepointverticaloffset: 2",
                                                           L"addglowglyph: 0", L"{", L"pos: 5 6 7 8", L"}"}));
    blocktext::TempFile kFile(L"font_saved.txt");
    blocktext::Lines kLines = blocktext::Save(*f, kFile);
    ASSERT_FALSE(kLines.empty());
    std::unique_ptr<CGraphics_Font> g(new CGraphics_Font);
    ASSERT_TRUE(blocktext::Load(*g, kFile));
    g->BuildCodePointMap();
    EXPECT_EQ(g->GetNumGlyphs(), 256u);
    EXPECT_EQ(g->GetGlyph(77)->x, 77.0f);
    // The glow entry was written as 5 6 7 8, which is x, y, w, h, so its width is 7.
    EXPECT_EQ(g->GetGlowGlyph(0)->w, 7.0f);
    EXPECT_EQ(g->GetGlowRadius(), 4.0f);
    EXPECT_EQ(g->GetVerticalOffset(), 2);
}

TEST(FontFile, EntriesPastTheTablesAreDroppedWithOneLogLine)
{
    blocktext::Lines kExtra;
    for (int n = 0; n < 300; ++n)
        kExtra.insert(kExtra.end(), {L"addglowglyph: 1", L"{", L"w: 3", L"}"});
    // The capture has to exist before the font is loaded, since the line it looks for is written
    // while the entries are read.
    blocktext::LogCapture kLog;
    std::unique_ptr<CGraphics_Font> f = LoadFont(TableWith(kExtra, 300));
    // Both tables get 300 entries, 44 too many each. The first 256 stay as they were, and the 88
    // dropped entries share one log line.
    EXPECT_EQ(f->GetNumGlyphs(), 256u);
    EXPECT_EQ(f->GetGlyph(255)->x, 255.0f);
    // Each glow entry is written with the number 1, so slot 255 can be filled only if the entries
    // are counted, as in the glyph table.
    EXPECT_EQ(f->GetGlowGlyph(255)->w, 3.0f);
    const blocktext::Lines kLogLines = kLog.Finish();
    int dCount = 0;
    for (const std::wstring& k : kLogLines)
        dCount += k.find(L"more than 256 glyph entries") != std::wstring::npos;
    EXPECT_EQ(dCount, 1);
}

TEST(FontFile, ShinePointsRoundTrip)
{
    CGraphics_GlyphShine a, b;
    *a.kPoints.Add() = CMath_Vector3(1.0f, 2.5f, -3.0f);
    *a.kPoints.Add() = CMath_Vector3(0.0f, 0.0f, 7.0f);
    // RoundTrip writes a, reads the result into b and hands back the written lines, so the text
    // form and the values read from it are both checked.
    const blocktext::Lines kLines = blocktext::RoundTrip(a, b, L"glyph_shine.txt");
    // Four lines are the two braces with one line per point between them. Index 1 is therefore the
    // first point, written with six decimals.
    ASSERT_EQ(blocktext::Stripped(kLines).size(), 4u);
    EXPECT_EQ(blocktext::Stripped(kLines)[1], L"addshinepoint: 1.000000 2.500000 -3.000000");
    ASSERT_EQ(b.kPoints.GetNumItems(), 2u);
    EXPECT_EQ(b.kPoints[0]->y, 2.5f);
    EXPECT_EQ(b.kPoints[1]->z, 7.0f);
}

TEST(FontFile, KerningIsSpacingLessOne)
{
    CGraphics_Font* f = new CGraphics_Font;
    EXPECT_EQ(f->GetKerning(), 0);
    // Spacing is kerning plus one: a new font has kerning 0 and spacing 1, and kerning -2 gives
    // spacing -1.
    EXPECT_EQ(f->SetKerning(-2), Res_Ok);
    EXPECT_EQ(f->GetKerning(), -2);
    EXPECT_EQ(f->GetSpacing(), -1.0f);
    delete f;
}

namespace
{
// A screen-space quad read back from the six vertices Render appended.
struct SQuad
{
    float l, t, r, b;
    DWORD dwColor;
};

// Drives Render without a font texture and looks at the vertices it leaves in the sprite batch.
// The sprite renderer belongs to lpSystem, while the font belongs to the fixture and is new for
// each test.
class FontRender : public CGraphicsFixture
{
protected:
    CGraphics_SpriteRenderer* sr = nullptr;
    std::unique_ptr<CGraphics_Font> f;
    void SetUp() override
    {
        // The base set-up comes first because lpSystem and its sprite renderer are used straight
        // after it. The batch is then cleared so that Quads() sees only what the test itself
        // appends.
        CGraphicsFixture::SetUp();
        sr = lpSystem->GetSpriteRenderer();
        ASSERT_NE(sr, nullptr);
        sr->Clear();
        f.reset(new CGraphics_Font);
        fonttest::LoadWithoutDevice(*f);
        f->SetGraphicsSystem(lpSystem);
        f->SetSpriteRenderer(sr);
    }
    // Turns the batch back into pixel rectangles, one for each six vertices. Vertex 0 is taken as
    // the top left corner and vertex 2 as the bottom right; the colour is that of vertex 0 alone.
    std::vector<SQuad> Quads() const
    {
        std::vector<SQuad> k;
        const TArray<SpriteVertex>& v = sr->GetVertices();
        const float w = lpSystem->GetViewWidth(), h = lpSystem->GetViewHeight();
        // Testing i + 5 against the count admits complete groups of six only, and avoids count -
        // 6, which would wrap around for an empty batch because the type is unsigned.
        for (unsigned long i = 0; i + 5 < v.GetNumItems(); i += 6)
        {
            // Positions run from -1 to 1 with y pointing up, so y is flipped, and 0.5 is added to
            // return to whole pixels. With a view 800 wide, x = -0.97625 gives 0.02375 * 0.5 * 800
            // + 0.5 = 10.
            const SpriteVertex& a = *v[i];
            const SpriteVertex& c = *v[i + 2];
            k.push_back(SQuad{(a.x + 1.0f) * 0.5f * w + 0.5f, (1.0f - a.y) * 0.5f * h + 0.5f,
                              (c.x + 1.0f) * 0.5f * w + 0.5f, (1.0f - c.y) * 0.5f * h + 0.5f, a.dwDiffuse});
        }
        return k;
    }
};
} // namespace

TEST_F(FontRender, PenAdvanceAlignmentAndRectangle)
{
    ASSERT_EQ(f->Render(10.0f, 20.0f, nullptr, L"ab"), Res_Ok);
    std::vector<SQuad> q = Quads();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_NEAR(q[0].l, 10.0f, 1e-3);
    EXPECT_NEAR(q[0].t, 20.0f, 1e-3);
    EXPECT_NEAR(q[0].r, 15.0f, 1e-3);
    EXPECT_NEAR(q[0].b, 30.0f, 1e-3);
    // The pen starts at 10 and moves by 5 + 1 + 1 = 7, the last 1 being the default spacing, so
    // "b" starts at 17.
    EXPECT_NEAR(q[1].l, 17.0f, 1e-3) << "width + 1 + spacing";
    EXPECT_EQ(q[0].dwColor, 0xFFFFFFFFu) << "no data: opaque white";

    // Right alignment: the text width is the sum of (w + 1) plus length x spacing.
    TRectangle<float> r(-1.0f, -1.0f, -1.0f, -1.0f);
    // The rectangle starts at -1 in each field, a value that no result here has, so a field Render
    // failed to write would be noticed.
    SFontData d;
    d.dwFlags = FDF_Right;
    d.lpRect = &r;
    d.Color = CMath_Color(1.0f, 0.0f, 0.0f, 1.0f);
    sr->Clear();
    f->Render(100.0f, 20.0f, &d, L"ab\x1234");
    q = Quads();
    ASSERT_EQ(q.size(), 2u);
    // The character 0x1234 has no glyph and draws nothing, but still counts in the length: (5 + 1)
    // * 2 + 3 * 1 = 15, so the text starts at 85.
    EXPECT_NEAR(q[0].l, 100.0f - 15.0f, 1e-3);
    EXPECT_EQ(q[0].dwColor, 0xFFFF0000u);
    // The last character drawn gives the rectangle.
    EXPECT_NEAR(r.x, q[1].l, 1e-3);
    EXPECT_EQ(r.width, 5.0f);
    EXPECT_EQ(r.height, 10.0f);

    // An empty string: the aligned start with size 0.
    d.dwFlags = FDF_CenterX | FDF_Bottom;
    sr->Clear();
    EXPECT_EQ(f->Render(40.0f, 50.0f, &d, L""), Res_Ok);
    EXPECT_TRUE(Quads().empty());
    // With no characters the width is 0 and centring leaves x at 40. The line height of 10 still
    // counts for the bottom alignment, so y is 50 - 10 = 40.
    EXPECT_EQ(r.x, 40.0f);
    EXPECT_EQ(r.y, 40.0f);
    EXPECT_EQ(r.width, 0.0f);
    EXPECT_EQ(r.height, 0.0f);

    // Scale, offsets and an index.
    d = SFontData();
    d.fScale = 2.0f;
    d.fOffsetX = 3.0f;
    d.lpRect = &r;
    d.dwRectIndex = 0;
    sr->Clear();
    f->Render(10.0f, 20.0f, &d, L"ab");
    q = Quads();
    EXPECT_NEAR(q[0].l, 13.0f, 1e-3);
    EXPECT_NEAR(q[0].r - q[0].l, 10.0f, 1e-3);
    // Only the glyph is scaled, from 5 to 10. The 1 + spacing between glyphs stays 2, so "b"
    // starts at 13 + 10 + 2 = 25.
    EXPECT_NEAR(q[1].l, 13.0f + 10.0f + 2.0f, 1e-3);
    // Index 0 asks for the rectangle of "a" at 13. Without an index it would be that of the last
    // character drawn, at 25.
    EXPECT_EQ(r.x, 13.0f);
}

TEST_F(FontRender, LineFeedReturnsToTheXArgument)
{
    SFontData d;
    d.dwFlags = FDF_CenterX;
    d.fOffsetX = 5.0f;
    f->Render(50.0f, 20.0f, &d, L"ab\ncd");
    std::vector<SQuad> q = Quads();
    // "a", "b", the (empty) line feed glyph, "c", "d".
    ASSERT_EQ(q.size(), 5u);
    // Centring moves the first line left by more than the offset of 5 moves it right, so a start
    // below 50 shows that the alignment was applied to it.
    EXPECT_LT(q[0].l, 50.0f);
    // The line feed glyph is 0 wide and advances by 2 like any other.
    EXPECT_NEAR(q[3].l, 52.0f, 1e-3);
    EXPECT_NEAR(q[3].t, 30.0f, 1e-3);
}

TEST_F(FontRender, InvisibleColourSpacesAndGlow)
{
    TRectangle<float> r(-1.0f, -1.0f, -1.0f, -1.0f);
    SFontData d;
    d.Color.a = 0.0f;
    d.lpRect = &r;
    // A colour with alpha 0 is not an error. Render returns Res_Ok, appends nothing and still
    // fills the rectangle with the start of the text.
    EXPECT_EQ(f->Render(10.0f, 20.0f, &d, L"abc"), Res_Ok);
    EXPECT_TRUE(Quads().empty());
    EXPECT_EQ(r.x, 10.0f) << "the rectangle keeps its start";
    EXPECT_EQ(r.width, 0.0f);

    d = SFontData();
    d.lpRect = &r;
    f->Render(10.0f, 20.0f, &d, L"a b");
    std::vector<SQuad> q = Quads();
    ASSERT_EQ(q.size(), 2u) << "a space draws nothing";
    // "a" moves the pen by 7. The space is 3 wide and moves it by 3 + 1 + 1 = 5, so "b" starts at
    // 22.
    EXPECT_NEAR(q[1].l, 10.0f + 7.0f + 5.0f, 1e-3) << "and advances by its own width";

    sr->Clear();
    d.bGlow = 1;
    EXPECT_EQ(f->Render(10.0f, 20.0f, &d, L"ab"), Res_Ok);
    EXPECT_TRUE(Quads().empty());
    d = SFontData();
    d.bRender = 0;
    d.lpRect = &r;
    f->Render(10.0f, 20.0f, &d, L"ab");
    EXPECT_TRUE(Quads().empty()) << "measuring only";
    // With bRender 0 the pen still runs through the text, so the rectangle reports "b" at 10 + 7 =
    // 17 although no vertex was appended.
    EXPECT_EQ(r.x, 17.0f);
}

TEST_F(FontRender, FadeOutOverTwentyCharacters)
{
    SFontData d;
    d.dwFlags = FDF_FadeOut;
    d.fFade = 0.5f;
    f->Render(0.0f, 0.0f, &d, L"aaaaaaaaaaaaaaaaaaaa");
    std::vector<SQuad> q = Quads();
    // Half of 20 characters are fully visible and the next one is partly faded. The nine after
    // that are not appended at all, which gives 11 quads and not 20.
    ASSERT_EQ(q.size(), 11u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(q[i].dwColor >> 24, 255u) << i;
    // Half of 255 is cut to 127. The fade touches alpha only, so the colour bits stay white.
    EXPECT_EQ(q[10].dwColor >> 24, 127u);
    EXPECT_EQ(q[10].dwColor & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(FontRender, KerningAndFixedAdvance)
{
    f->SetKerning(-2);
    f->Render(10.0f, 20.0f, nullptr, L"ab");
    std::vector<SQuad> q = Quads();
    // Spacing is -1 here and cancels the fixed 1, so the pen goes from 10 to 15 and the glyphs
    // touch.
    EXPECT_NEAR(q[1].l, 15.0f, 1e-3) << "kerning -2 advances by exactly the width";
    f->SetKerning(0);

    std::unique_ptr<CGraphics_Font> g(new CGraphics_Font);
    // "m" and "i" get clearly different widths, so the advance shows which glyph it was taken
    // from: 8 + 2 leads to 20, while the own width of "i" would lead to 14.
    fonttest::LoadWithoutDevice(*g, [](int c) { return c == 'm' ? 8 : (c == 'i' ? 2 : fonttest::DefaultWidth(c)); });
    g->SetGraphicsSystem(lpSystem);
    g->SetSpriteRenderer(sr);
    SFontData d;
    d.dwFlags = FDF_FixedAdvance;
    sr->Clear();
    g->Render(10.0f, 20.0f, &d, L"ii");
    q = Quads();
    EXPECT_NEAR(q[1].l, 10.0f + 8.0f + 2.0f, 1e-3);
}

TEST_F(FontRender, FontsThatCannotDraw)
{
    CGraphics_Font* lpEmpty = new CGraphics_Font;
    EXPECT_EQ(lpEmpty->Render(0.0f, 0.0f, nullptr, L"a"), Res_Error) << "no sprite renderer";
    lpEmpty->SetGraphicsSystem(lpSystem);
    lpEmpty->SetSpriteRenderer(sr);
    // A sprite renderer alone is not enough. Render also refuses a font that has no "!" glyph,
    // whichever characters the text holds.
    EXPECT_EQ(lpEmpty->Render(0.0f, 0.0f, nullptr, L"a"), Res_Error) << "no glyph for \"!\"";
    EXPECT_EQ(lpEmpty->RenderAligned(0.0f, 0.0f, 10.0f, 10.0f, nullptr, L"a"), Res_Error);
    // The text pointer is null here. RenderFormattedText answers with Res_Ok and draws nothing,
    // whereas Render returns an error for the same font.
    EXPECT_EQ(lpEmpty->RenderFormattedText(0.0f, 0.0f, nullptr), Res_Ok);
    delete lpEmpty;
    EXPECT_TRUE(Quads().empty());
}

TEST_F(FontRender, FormattedTextRecordsAndUnderscores)
{
    CGraphics_FormattedText t;
    t.Create(f.get(), TRectangle<float>(0.0f, 0.0f, 200.0f, 0.0f), nullptr, L"<color:#FF00FF00>a_b <blink:on>c ");
    // The records are "a", "_", "b" and "c". Blanks leave no record, they only move the positions.
    ASSERT_EQ(t.GetNumGlyphs(), 4u);
    EXPECT_EQ(t.GetGlyphs()[2].x, 12.0f) << "the underscore takes its width";
    // The program's editor switch as other tests left it, back at the end.
    struct SKeepEditor
    {
        // The destructor puts the switch back even when an ASSERT below leaves the test early, so
        // later tests are not affected.
        int b = gbEditor;
        ~SKeepEditor() { gbEditor = b; }
    } kKeep;
    gbEditor = 0;
    f->RenderFormattedTextFaded(10.0f, 5.0f, &t, 1.0f, 0, 0x123456, 1);
    std::vector<SQuad> q = Quads();
    ASSERT_EQ(q.size(), 3u) << "the underscore is hidden in the game";
    EXPECT_EQ(q[0].dwColor, 0xFF123456u) << "the colour argument";
    EXPECT_NEAR(q[0].l, 10.0f, 1e-3);
    // The third record lies at 12 in the text and the text is drawn at 10. Hiding the underscore
    // removes its quad but not its width.
    EXPECT_NEAR(q[1].l, 22.0f, 1e-3);
    // The third quad is "c", the one record with blink on. Its alpha depends on the moment of
    // drawing, so only the range can be checked.
    const DWORD dwBlink = q[2].dwColor >> 24;
    EXPECT_GE(dwBlink, 64u);
    EXPECT_LE(dwBlink, 255u);
    gbEditor = 1;
    sr->Clear();
    f->RenderFormattedText(0.0f, 0.0f, &t);
    q = Quads();
    gbEditor = 0;
    ASSERT_EQ(q.size(), 4u) << "and shown in the editor";
    EXPECT_EQ(q[0].dwColor, 0xFF00FF00u) << "the record's colour";

    // The blink alpha stays within 64 ... 255 over a second (the sine table
    // is filled by the library's start-up, which this program does not run).
    Math_InitLookupTables();
    DWORD dwLow = 255, dwHigh = 0;
    const DWORD dwStart = timeGetTime();
    // Unsigned subtraction keeps the elapsed time right even if the millisecond counter wraps
    // around to 0 during the loop.
    while (timeGetTime() - dwStart < 1000)
    {
        sr->Clear();
        f->RenderFormattedTextFaded(0.0f, 0.0f, &t, 0.5f, 0);
        // "c" is the last record, so the last quad is the blinking one. Its lowest and highest
        // alpha over the second are collected here.
        const DWORD a = Quads().back().dwColor >> 24;
        dwLow = a < dwLow ? a : dwLow;
        dwHigh = a > dwHigh ? a : dwHigh;
        Sleep(7);
    }
    EXPECT_GE(dwLow, 32u) << "64 times the fade 0.5";
    EXPECT_LE(dwHigh, 127u);
    // The range alone would also hold for a constant alpha. The gap of more than 40 between lowest
    // and highest proves that the value moves.
    EXPECT_LT(dwLow + 40, dwHigh) << "it does blink";

    // Mode 1 reveals the first part of the records.
    sr->Clear();
    f->RenderFormattedTextFaded(0.0f, 0.0f, &t, 0.5f, 1);
    q = Quads();
    // Records that are not yet revealed may still have quads with alpha 0, so visible quads are
    // counted and not the size of the list. Half of 4 records is 2, and one of those is the
    // underscore.
    int dVisible = 0;
    for (const SQuad& k : q)
        dVisible += (k.dwColor >> 24) != 0;
    EXPECT_EQ(dVisible, 1) << "a and the hidden underscore of 4 records";
}

// Each glyph takes its own record's colour and the fade's alpha, also where
// the colour changes from glyph to glyph, returns, or only its alpha
// differs, and with a fade that is not a whole step.
TEST_F(FontRender, EveryGlyphTakesItsRecordsColourAndTheFade)
{
    CGraphics_FormattedText t;
    t.Create(f.get(), TRectangle<float>(0.0f, 0.0f, 400.0f, 0.0f), nullptr,
             L"<color:#FF00FF00>ab<color:#80FF0000>c<color:#FF00FF00>d<color:#7F00FF00>e<color:#FF123456>fg");
    const unsigned long n = t.GetNumGlyphs();
    ASSERT_EQ(n, 7u);
    for (const float fFade : {1.0f, 0.5f, 0.3333f, 0.0f})
    {
        sr->Clear();
        f->RenderFormattedTextFaded(0.0f, 0.0f, &t, fFade, 0);
        const std::vector<SQuad> q = Quads();
        // Even at fade 0 each record keeps its quad, with alpha 0. This differs from Render, which
        // appends nothing for a colour with alpha 0.
        ASSERT_EQ(q.size(), n) << fFade;
        for (unsigned long k = 0; k < n; ++k)
        {
            // The alpha written in the record is ignored and replaced by the fade's, cut to a
            // whole number: 255 * 0.3333 = 84.99 gives 84. "d" and "e", which differ in alpha
            // only, therefore look the same.
            const DWORD dwAlpha = static_cast<DWORD>(std::floor(255.0f * fFade));
            const DWORD dwExpected = (dwAlpha << 24) | (Font_PackColor(t.GetGlyphs()[k].Color) & 0xFFFFFF);
            EXPECT_EQ(q[k].dwColor, dwExpected) << "glyph " << k << " at fade " << fFade;
        }
    }
    // This reads the last pass, at fade 0. Both alphas are 0 there, so green "b" and red "c" can
    // differ only in their colour bits.
    EXPECT_NE(Quads()[1].dwColor, Quads()[2].dwColor) << "the colours do differ";
}

TEST_F(FontRender, MissingOrEmptyTexturesAreLogged)
{
    blocktext::TempFile kFile(L"font_notexture.txt");
    ASSERT_EQ(fonttest::WriteFontFiles(kFile.Path()), 1);
    std::wstring kDds = std::wstring(kFile.Path());
    // The texture lies beside the font file under the same name, so only the extension after the
    // last dot is exchanged.
    kDds = kDds.substr(0, kDds.rfind(L'.')) + L".dds";
    struct SCase
    {
        const char* lpName;
        bool bKeepEmpty;
    };
    for (const SCase& c : {SCase{"missing", false}, SCase{"zero-sized", true}})
    {
        // Each case starts without a texture file. The second then creates one and closes it at
        // once, which leaves a file of 0 bytes.
        DeleteFileW(kDds.c_str());
        if (c.bKeepEmpty)
            CloseHandle(CreateFileW(kDds.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        blocktext::LogCapture kLog;
        std::unique_ptr<CGraphics_Font> g(new CGraphics_Font);
        EXPECT_EQ(lpSystem->CreateFontW(g.get(), kFile.Path(), 0), Res_Error) << c.lpName;
        EXPECT_TRUE(kLog.Has(L"Core::CGraphics_Font: failed to create/load texture")) << c.lpName;
        EXPECT_TRUE(kLog.Has(L"...invalid texture")) << c.lpName;
        EXPECT_EQ(g->GetNumGlyphs(), 256u) << "the glyph data stays";
        // The font has its glyphs but no usable texture. Begin and End have to cope with that
        // state and return.
        g->Begin();
        g->End();
    }
    // The TempFile was given the path of the text file only, so the texture beside it is deleted
    // by hand.
    DeleteFileW(kDds.c_str());
    blocktext::LogCapture kLog;
    std::unique_ptr<CGraphics_Font> g(new CGraphics_Font);
    EXPECT_EQ(lpSystem->CreateFontW(g.get(), L"fonts\\no_such_font.txt", 0), Res_Error);
    EXPECT_TRUE(kLog.Has(L"Core::CGraphics_Font: failed to load font 'fonts\\no_such_font.txt'"));
    EXPECT_EQ(lpSystem->CreateFontW(nullptr, L"x", 0), Res_Error);
    // windows.h defines CreateFont as a macro, so the preprocessor renames this call before the
    // compiler sees it.
    EXPECT_EQ(lpSystem->CreateFont(nullptr, L"x", 0), Res_Error) << "the GDI spelling reaches the same member";
    g->SetGraphicsSystem(nullptr);
    EXPECT_EQ(static_cast<CSys_Resource*>(g.get())->Create(0), Res_Error) << "no graphics system";
}

TEST_F(FontRender, FixedAdvanceWithoutAnM)
{
    // A font of "addcodepoint:" glyphs only: "!" and "i", no "m".
    std::unique_ptr<CGraphics_Font> g = LoadFont({L"{", L"addcodepoint:", L"{", L"codepoint: 33", L"w: 2", L"h: 10",
                                                  L"}", L"addcodepoint:", L"{", L"codepoint: 105", L"w: 3", L"h: 10",
                                                  L"}", L"}"});
    g->SetGraphicsSystem(lpSystem);
    g->SetSpriteRenderer(sr);
    SFontData d;
    d.dwFlags = FDF_FixedAdvance;
    // The "!" glyph lets Render accept the font. The blank and the "m" have no glyph, which costs
    // them their quads but does not make the call fail.
    EXPECT_EQ(g->Render(10.0f, 20.0f, &d, L"ii m"), Res_Ok);
    std::vector<SQuad> q = Quads();
    ASSERT_EQ(q.size(), 2u) << "characters without a glyph are skipped";
    // With no "m" to take the fixed advance from, "i" uses its own width: 10 + 3 + 2 = 15.
    EXPECT_NEAR(q[1].l, 15.0f, 1e-3) << "the glyph's own width";
}

TEST_F(FontRender, FontManagerKeepsFontsThroughADeviceReset)
{
    FontHandleR h;
    ASSERT_EQ(lpSystem->GetFontManager()->CreateResource(h, L">fonts\\minion_13.txt", 0, 3), Res_Ok);
    // This local f hides the fixture's font of the same name. From here on f is the font owned by
    // the manager.
    CGraphics_Font* f = h;
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->GetTexture()->GetTexture(), nullptr);
    EXPECT_EQ(f->GetGraphicsSystem(), lpSystem);
    EXPECT_EQ(f->GetSpriteRenderer(), sr);
    FontHandleR kSame;
    lpSystem->GetFontManager()->CreateResource(kSame, L">fonts\\minion_13.txt", 0, 3);
    // A second request for the same path must return the same object and not load the files again.
    EXPECT_EQ(static_cast<CGraphics_Font*>(kSame), f) << "shared by path";
    ASSERT_EQ(lpSystem->UpdateDevice(), Res_Ok);
    // Only the presence of a texture is checked, not its address, since a reset may give the font
    // a new one.
    EXPECT_NE(f->GetTexture()->GetTexture(), nullptr) << "restored after the reset";
    blocktext::LogCapture kLog;
    FontHandleR kBad;
    EXPECT_NE(lpSystem->GetFontManager()->CreateResource(kBad, L">fonts\\no_such_font.txt", 0, 3), Res_Ok);
    EXPECT_TRUE(kLog.Has(L"failed to load resource"));
}

// The shutdown report lists the fonts still referenced, after the models;
// the device is made again by the next test.
TEST_F(FontRender, ShutdownListsUnreleasedFonts)
{
    FontHandleR kKept;
    ASSERT_EQ(lpSystem->GetFontManager()->CreateResource(kKept, L">fonts\\tahoma_8.txt", 0, 3), Res_Ok);
    // The fixture's font is bound to the system and its sprite renderer, so it is released before
    // the system is destroyed. Only kKept still refers to a font then.
    f.reset();
    logtest::CScratchLog kLog(L"font_shutdown_log.htm");
    lpSystem->Destroy();
    std::wstring kText = kLog.Text();
    const size_t a = kText.find(L"Unreleased Models:"), b = kText.find(L"Unreleased Fonts:");
    const size_t c = kText.find(L"Unreleased VDs:");
    ASSERT_NE(b, std::wstring::npos);
    // A missing models heading would make a equal to npos, the largest value, and so fail this
    // comparison.
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    // The search starts at the fonts heading, so an entry further up does not count. The single
    // reference is the one held by kKept.
    EXPECT_NE(kText.find(L"tahoma_8.txt', ref: 1, valid = true", b), std::wstring::npos);
    EXPECT_EQ(kText.find(L"tahoma_8.txt", c), std::wstring::npos) << "listed once";
    // The handle outlives the system that owned the font. It must report itself as invalid, and
    // destroying it afterwards has to be harmless.
    EXPECT_FALSE(kKept.IsValid());
    kKept.Destroy();
}

TEST_F(FontRender, FontsWithoutTheNeededGlyphsAreLoggedOnce)
{
    blocktext::TempFile kFile(L"font_fewglyphs.txt");
    ASSERT_EQ(fonttest::WriteFontFiles(kFile.Path()), 1);
    // WriteFontFiles has already made a complete font with its texture. Replacing only the text
    // keeps the texture loadable, so the missing glyphs are the one thing wrong.
    blocktext::WriteLines(kFile, {L"{", L"addcodepoint:", L"{", L"codepoint: 97", L"pos: 0 0 5 10", L"}", L"}"});
    blocktext::LogCapture kLog;
    std::unique_ptr<CGraphics_Font> g(new CGraphics_Font);
    ASSERT_EQ(lpSystem->CreateFontW(g.get(), kFile.Path(), 0), Res_Ok);
    EXPECT_TRUE(kLog.Has(L"has no glyph for \"!\""));
    EXPECT_TRUE(kLog.Has(L"has no glyph for \" \""));
    EXPECT_TRUE(kLog.Has(L"has no glyph for \"m\""));
    // "a" does have a glyph, but the line height needs "!", so Render refuses even a text it could
    // draw.
    EXPECT_EQ(g->Render(0.0f, 0.0f, nullptr, L"aaa"), Res_Error);
    CGraphics_FormattedText t;
    EXPECT_EQ(t.Create(g.get(), TRectangle<float>(0.0f, 0.0f, 100.0f, 0.0f), nullptr, L"a a "), Res_Ok);
    // The formatted text takes the other way out: Create and RenderFormattedText both return
    // Res_Ok, with no records and no quads.
    EXPECT_EQ(t.GetNumGlyphs(), 0u);
    EXPECT_EQ(g->RenderFormattedText(0.0f, 0.0f, &t), Res_Ok);
    EXPECT_TRUE(Quads().empty());
}
