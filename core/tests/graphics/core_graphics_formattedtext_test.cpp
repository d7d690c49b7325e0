// Formatted text: the word pass and the placing of lines (wrapping, newline
// tags, justification, links, colours, marks, offsets) on a font of known
// glyph sizes, bad markup, and the ring of texts.
#include <cmath>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core_graphics_font.h"
#include "core_graphics_formattedtext.h"
#include "core_test_blocktext.h"
#include "core_test_fonts.h"

namespace
{
// Glyphs 5 wide (the space 3, "!" 2), 10 high, spacing 1: a letter advances 6.
class FormattedText : public ::testing::Test
{
protected:
    // One font serves all tests of the suite. It is made once before the first and deleted after
    // the last, so a test must not change it.
    static void SetUpTestSuite()
    {
        lpFont = new CGraphics_Font;
        fonttest::LoadWithoutDevice(*lpFont);
    }
    static void TearDownTestSuite()
    {
        delete lpFont;
        lpFont = nullptr;
    }
    static inline CGraphics_Font* lpFont = nullptr;

    // The records' characters line by line (line = y / 10).
    static std::vector<std::wstring> Lines(const CGraphics_FormattedText& t)
    {
        std::vector<std::wstring> k;
        for (unsigned long i = 0; i < t.GetNumGlyphs(); ++i)
        {
            const CGraphics_FormattedText::SGlyphData& g = t.GetGlyphs()[i];
            // This works for texts that start at y 0 without line spacing or vertical offsets.
            // With other settings y / 10 no longer names the line.
            const size_t dwLine = static_cast<size_t>(g.y / 10.0f);
            // Growing to the line's index leaves an empty string for each line without records.
            // This is how an empty first line appears in the expected lists.
            if (k.size() <= dwLine)
                k.resize(dwLine + 1);
            k[dwLine] += static_cast<wchar_t>(g.dwCodePoint);
        }
        return k;
    }
    static std::vector<float> Xs(const CGraphics_FormattedText& t)
    {
        std::vector<float> k;
        for (unsigned long i = 0; i < t.GetNumGlyphs(); ++i)
            k.push_back(t.GetGlyphs()[i].x);
        return k;
    }
};

TEST_F(FormattedText, WrapsWordsIntoLines)
{
    struct SCase
    {
        const wchar_t* lpText;
        float fWidth;
        std::vector<std::wstring> kLines;
        float fBottom;
    };
    // A letter counts 6 and a blank 3. "aaa bbb" needs 18 + 3 + 18 = 39 and fits into 40, while "
    // ccc" would make 60 and moves down. Blanks never become records, so the expected words are
    // joined.
    const SCase kCases[] = {
        // Spaces around a newline tag end the line; without them the line is
        // placed empty and the two words join.
        {L"one <newline> two ", 200.0f, {L"one", L"two"}, 20.0f},
        {L"one<newline>two ", 200.0f, {L"", L"onetwo"}, 20.0f},
        {L"a    b ", 200.0f, {L"ab"}, 10.0f},
        // A first word wider than the line is preceded by an empty line.
        {L"wwwwwwwwww ", 30.0f, {L"", L"wwwwwwwwww"}, 20.0f},
        {L"aaa bbb ccc ", 40.0f, {L"aaabbb", L"ccc"}, 20.0f},
        // A text ending in a tag keeps its last line.
        {L"one two<reset>", 200.0f, {L"onetwo"}, 10.0f},
        {L"", 200.0f, {}, 0.0f},
        // A "<" that starts no tag is drawn, not measured.
        {L"a<b>c ", 200.0f, {L"a<b>c"}, 10.0f},
    };
    for (const SCase& c : kCases)
    {
        CGraphics_FormattedText t;
        t.Create(lpFont, TRectangle<float>(0.0f, 0.0f, c.fWidth, 0.0f), nullptr, c.lpText);
        EXPECT_EQ(Lines(t), c.kLines) << c.lpText;
        // The rectangle is created with height 0 and Create sets it, at 10 for each line. Empty
        // lines count too, so the word of ten "w", 60 wide in a width of 30, ends at 20.
        EXPECT_EQ(t.GetRect().height, c.fBottom) << c.lpText;
    }
    CGraphics_FormattedText t;
    t.Create(lpFont, TRectangle<float>(0.0f, 0.0f, 200.0f, 0.0f), nullptr, L"a    b ");
    EXPECT_EQ(Xs(t), (std::vector<float>{0.0f, 9.0f})) << "several spaces are one separator";
}

TEST_F(FormattedText, BordersIndentAndAlignment)
{
    SFormattedTextData d;
    d.fBorderLeft = 4.0f;
    d.fBorderTop = 2.0f;
    d.fBorderBottom = 3.0f;
    d.fLineSpacing = 1.0f;
    d.fIndent = 10.0f;
    d.dwIndentLines = 1;
    CGraphics_FormattedText t;
    // Each word is 12 wide and two words with a blank need 27. The indent of 10 leaves at most 21
    // of the width 31, so a narrowed line holds one word.
    t.Create(lpFont, TRectangle<float>(0.0f, 0.0f, 31.0f, 0.0f), &d, L"aa bb cc ");
    // Line 0 starts at the indent; lines 0 and 1 are measured narrower.
    ASSERT_EQ(t.GetNumGlyphs(), 6u);
    // Border 4 plus indent 10 gives 14. The top border alone gives y 2.
    EXPECT_EQ(t.GetGlyphs()[0].x, 14.0f);
    EXPECT_EQ(t.GetGlyphs()[0].y, 2.0f);
    EXPECT_EQ(t.GetGlyphs()[2].x, 4.0f) << "second line not indented";
    // A line takes its height 10 plus the line spacing 1, so the lines lie at 2, 13 and 24.
    EXPECT_EQ(t.GetGlyphs()[2].y, 13.0f);
    EXPECT_EQ(t.GetGlyphs()[4].y, 24.0f) << "the second line was measured narrower too";
    // The line spacing is also counted after the last line: 2 + 33 + 3 = 38.
    EXPECT_EQ(t.GetRect().height, 2.0f + 3 * 11.0f + 3.0f);

    // Reset removes the borders, the indent and the spacing, so the alignments below are measured
    // against the bare width of 100.
    d.Reset();
    d.dwFlags = FDF_Right;
    t.Create(lpFont, TRectangle<float>(0.0f, 0.0f, 100.0f, 0.0f), &d, L"ab cd ");
    EXPECT_EQ(t.GetGlyphs()[0].x, 100.0f - 27.0f);
    d.dwFlags = FDF_CenterX;
    t.Create(lpFont, TRectangle<float>(0.0f, 0.0f, 100.0f, 0.0f), &d, L"ab cd ");
    // The line is 27 wide and half of that is 13.5. The expected start of 37 is a whole pixel, not
    // 36.5.
    EXPECT_EQ(t.GetGlyphs()[0].x, 50.0f - 13.0f);
}

TEST_F(FormattedText, JustifiesInWholePixelsWithTheRemainderLater)
{
    SFormattedTextData d;
    d.dwFlags = FDF_Justify;
    d.dwIndentLines = 0;
    CGraphics_FormattedText t;
    t.Create(lpFont, TRectangle<float>(0.0f, 0.0f, 62.0f, 0.0f), &d, L"aa bb cc dd ee ");
    // Free space 5 over 3 gaps: 1, 2, 2.
    const std::vector<float> x = Xs(t);
    // Four words need 4 * 12 + 3 * 3 = 57 of the 62, and a fifth would need 72. The first line
    // therefore keeps four words and has 5 pixels to give away.
    ASSERT_EQ(x.size(), 10u);
    // A gap is the blank of 3 plus its share: "bb" starts at 12 + 3 + 1 = 16, "cc" at 16 + 12 + 3
    // + 2 = 33 and "dd" at 33 + 17 = 50.
    EXPECT_EQ(x[2], 16.0f);
    EXPECT_EQ(x[4], 33.0f);
    EXPECT_EQ(x[6], 50.0f);
    EXPECT_EQ(x[8], 0.0f) << "the last line is not justified";

    t.Create(lpFont, TRectangle<float>(0.0f, 0.0f, 62.0f, 0.0f), &d, L"aa bb <newline> cc ");
    // The plain start is 12 + 3 = 15. Any share of the free space would move it further right.
    EXPECT_EQ(Xs(t)[2], 15.0f) << "a line ended by a newline tag is not justified";
}

TEST_F(FormattedText, LinksWrapIntoOneHyperlinkPerLine)
{
    CGraphics_FormattedText t;
    t.Create(lpFont, TRectangle<float>(0.0f, 0.0f, 55.0f, 0.0f), nullptr,
             L"<color:#FF00FF00>see <link:the gate>great gate<endlink> now ");
    // "see great" needs 18 + 3 + 30 = 51 of the 55, so "gate" wraps. The link is cut into two
    // entries with the same name, and each rectangle covers its own line only.
    ASSERT_EQ(t.GetNumHyperLinks(), 2u);
    EXPECT_STREQ(t.GetHyperLinkName(0), L"the gate");
    EXPECT_STREQ(t.GetHyperLinkName(1), L"the gate");
    // An index past the end gives a null name. The rectangle of such an index has width 0, and a
    // position outside every link gives 0xFFFFFFFF.
    EXPECT_EQ(t.GetHyperLinkName(2), nullptr);
    const TRectangle<float> a = t.GetHyperLinkRect(0), b = t.GetHyperLinkRect(1);
    // The first rectangle starts after "see" and a blank, 18 + 3 = 21, and spans the five letters
    // of "great", 30. The second holds the four letters of "gate", 24.
    EXPECT_EQ(a.x, 21.0f);
    EXPECT_EQ(a.y, 0.0f);
    EXPECT_EQ(a.width, 30.0f);
    EXPECT_EQ(a.height, 10.0f);
    EXPECT_EQ(b.x, 0.0f);
    EXPECT_EQ(b.y, 10.0f);
    EXPECT_EQ(b.width, 24.0f);
    EXPECT_EQ(t.GetHyperLinkRect(5).width, 0.0f);
    EXPECT_EQ(t.GetHyperLinkFromPosition(25.0f, 5.0f), 0u);
    EXPECT_EQ(t.GetHyperLinkFromPosition(5.0f, 15.0f), 1u);
    // The rectangle runs from 21 to 51, and 51 itself no longer belongs to it.
    EXPECT_EQ(t.GetHyperLinkFromPosition(51.0f, 5.0f), 0xFFFFFFFFu) << "the right edge is outside";
    EXPECT_EQ(t.GetHyperLinkFromPosition(50.0f, 15.0f), 0xFFFFFFFFu);
    // Colours: green, the link red on both lines, green again after it.
    const CGraphics_FormattedText::SGlyphData* g = t.GetGlyphs();
    ASSERT_EQ(t.GetNumGlyphs(), 15u);
    // The 15 records are 3 for "see", 5 for "great", 4 for "gate" and 3 for "now", so the link
    // covers the indices 3 to 11.
    const int kRed[15] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0};
    for (int i = 0; i < 15; ++i)
    {
        EXPECT_EQ(g[i].Color.r, kRed[i] ? 1.0f : 0.0f) << i;
        EXPECT_EQ(g[i].Color.g, kRed[i] ? 0.0f : 1.0f) << i;
    }
}

TEST_F(FormattedText, ColoursMarksOffsetsAndBlink)
{
    CGraphics_FormattedText t;
    t.Create(lpFont, TRectangle<float>(0.0f, 0.0f, 200.0f, 0.0f), nullptr,
             L"<color:#FF40FF40>a<mark:7><offsetx:3><offsety:-2>b <blink:on>c<reset>d <ucase:on>e<lcase:on>f "
             L"<ucase:off>G ");
    ASSERT_EQ(t.GetNumGlyphs(), 7u);
    const CGraphics_FormattedText::SGlyphData* g = t.GetGlyphs();
    EXPECT_FLOAT_EQ(g[0].Color.r, 0x40 / 255.0f);
    EXPECT_FLOAT_EQ(g[0].Color.g, 1.0f);
    EXPECT_FLOAT_EQ(g[0].Color.b, 0x40 / 255.0f);
    EXPECT_FLOAT_EQ(g[0].Color.a, 1.0f);
    // The advance of "a" puts the pen at 6 and the offset adds 3. The vertical offset may lead
    // above the top of the text, here to -2.
    EXPECT_EQ(g[1].x, 9.0f);
    EXPECT_EQ(g[1].y, -2.0f);
    EXPECT_EQ(g[2].bBlink, 1);
    EXPECT_EQ(g[3].bBlink, 0);
    EXPECT_EQ(g[3].Color.b, 1.0f) << "reset gives white";
    EXPECT_EQ(g[3].y, 0.0f) << "reset clears the offsets";
    EXPECT_EQ(g[4].dwCodePoint, static_cast<unsigned long>(L'E'));
    // Both case switches are on for "f". Once upper case is switched off, the lower case one still
    // holds, and "G" becomes "g".
    EXPECT_EQ(g[5].dwCodePoint, static_cast<unsigned long>(L'F')) << "upper case wins";
    EXPECT_EQ(g[6].dwCodePoint, static_cast<unsigned long>(L'g'));
    unsigned long dwId = 0;
    float x = -1.0f, y = -1.0f;
    ASSERT_EQ(t.GetNumMarks(), 1u);
    EXPECT_EQ(t.GetMark(0, dwId, x, y), Res_Ok);
    EXPECT_EQ(dwId, 7u);
    // The mark stores the pen position where its tag stands, after "a". The offset of 3 comes
    // later in the text and does not move it.
    EXPECT_EQ(x, 6.0f);
    EXPECT_EQ(t.GetMark(1, dwId, x, y), Res_Error);
}

TEST_F(FormattedText, BadMarkupEndsAtTheText)
{
    // 40000 characters is more than a CSys_String takes, so the long name and the long word test
    // the cutting of a link name and of a word.
    const std::wstring kLongName(40000, L'n');
    const std::wstring kLongWord(40000, L'w');
    struct SCase
    {
        std::wstring kText;
        unsigned long dwGlyphs;
    };
    // A known tag without its end disappears together with the rest of the text, while a single
    // "<" becomes a record. The long word is cut to MaxLength records, and the "x" after it adds
    // one more.
    const SCase kCases[] = {
        {L"ab <blink:on", 2},
        {L"ab <color:#", 2},
        {L"<color:#>ab ", 2},
        {L"<offsetx:99999999999999>a <offsety:-99999999999999>b ", 2},
        {L"<link:" + kLongName + L">a<endlink> ", 1},
        {L"<link:a b c>x<endlink> ", 1},
        {kLongWord + L" x", CSys_String::MaxLength + 1},
        {L"<", 1},
        {L"a<", 2},
    };
    for (const SCase& c : kCases)
    {
        blocktext::LogCapture kLog;
        CGraphics_FormattedText t;
        t.Create(lpFont, TRectangle<float>(0.0f, 0.0f, 200.0f, 0.0f), nullptr, c.kText.c_str());
        // Only the first 40 characters go into the message, since some of the texts are 40000
        // long.
        EXPECT_EQ(t.GetNumGlyphs(), c.dwGlyphs) << c.kText.substr(0, 40).c_str();
        // Huge offsets may give any position, but it must stay a finite number, or later sums and
        // comparisons of positions would stop working.
        for (unsigned long i = 0; i < t.GetNumGlyphs(); ++i)
            EXPECT_TRUE(std::isfinite(t.GetGlyphs()[i].x));
    }
    CGraphics_FormattedText t;
    t.Create(lpFont, TRectangle<float>(0.0f, 0.0f, 200.0f, 0.0f), nullptr, L"<color:#>ab ");
    EXPECT_EQ(t.GetGlyphs()[0].Color.a, 0.0f) << "no digits give 0";
    t.Create(lpFont, TRectangle<float>(0.0f, 0.0f, 200.0f, 0.0f), nullptr, (L"<link:" + kLongName + L">a ").c_str());
    ASSERT_EQ(t.GetNumHyperLinks(), 1u);
    // The name is cut, not rejected. The link still exists and its name has fewer than 1024
    // characters.
    EXPECT_LT(wcslen(t.GetHyperLinkName(0)), 1024u);
    {
        // A new capture in its own scope sees only the log lines of this one layout, so the
        // message about the cut must come from the long word.
        blocktext::LogCapture kLog;
        t.Create(lpFont, TRectangle<float>(0.0f, 0.0f, 200.0f, 0.0f), nullptr, (kLongWord + L" ").c_str());
        EXPECT_TRUE(kLog.Has(L"cut"));
    }
}

TEST_F(FormattedText, FontWithoutSpaceLaysOutNothing)
{
    blocktext::LogCapture kLog;
    CGraphics_FormattedText t;
    // Every code has a (blank) glyph in a table font; a font of "addcodepoint:"
    // glyphs alone has neither " " nor "!".
    CGraphics_Font* lpCodes = new CGraphics_Font;
    blocktext::LoadLines(*lpCodes, {L"{", L"addcodepoint:", L"{", L"codepoint: 97", L"w: 5", L"h: 10", L"}", L"}"},
                         L"font_codes.txt");
    lpCodes->BuildCodePointMap();
    // A font that cannot measure a blank is logged but is no error to the caller, who gets Res_Ok
    // and a text without records. A null font gives the same result.
    EXPECT_EQ(t.Create(lpCodes, TRectangle<float>(0.0f, 0.0f, 100.0f, 0.0f), nullptr, L"a a "), Res_Ok);
    EXPECT_EQ(t.GetNumGlyphs(), 0u);
    EXPECT_TRUE(kLog.Has(L"no glyph"));
    EXPECT_EQ(t.Create(nullptr, TRectangle<float>(0.0f, 0.0f, 100.0f, 0.0f), nullptr, L"a a "), Res_Ok);
    delete lpCodes;
}

// Seeded texts of words, runs of blanks, codes without a glyph and every
// kind of markup (glued to words and alone, known, unknown and unended), laid
// out with each alignment, indent, borders and widths narrower than a word.
// The records, links, marks and height of each are folded into one number;
// the numbers were taken from the layout as it was first built, so any change
// to a position, colour, code, link or mark shows here.
class FormattedTextSeeded : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        lpFont = new CGraphics_Font;
        // Widths 3 to 9 by code, so that lines break at many places.
        fonttest::LoadWithoutDevice(*lpFont, [](int c) {
            if (c == ' ')
                return 3;
            return c > 32 && c < 127 ? 3 + (c * 7) % 7 : 0;
        });
    }
    static void TearDownTestSuite()
    {
        delete lpFont;
        lpFont = nullptr;
    }
    static inline CGraphics_Font* lpFont = nullptr;

    // Builds the text for one seed, the same on every run. The order of the kNext calls is part of
    // the result: an added, removed or moved call changes the texts, and with them the expected
    // numbers.
    static std::wstring Text(unsigned int dSeed)
    {
        static const wchar_t* const kMarkup[] = {
            L"<color:#FF20A0C0>", L"<reset>",     L"<blink:on>",  L"<blink:off>", L"<ucase:on>",   L"<ucase:off>",
            L"<lcase:on>",        L"<lcase:off>", L"<newline>",   L"<link:a b>",  L"<endlink>",    L"<mark:12>",
            L"<offsetx:4>",       L"<offsety:-3>", L"<b>",        L"<foo bar>",   L"<color:#80FF0000>", L"<"};
        unsigned int r = dSeed * 2654435761u + 1u;
        // Steps a linear congruential generator and returns a value from 0 to n - 1. The unsigned
        // arithmetic wraps by definition. The upper half is used because the low bits of such a
        // generator repeat after few steps.
        auto kNext = [&r](unsigned int n) {
            r = r * 1103515245u + 12345u;
            return (r >> 16) % n;
        };
        std::wstring s;
        // Gives 20 to 139 tokens for a text. A token is optional markup, then letters, then mostly
        // blanks.
        const unsigned int dTokens = 20 + kNext(120);
        for (unsigned int i = 0; i < dTokens; ++i)
        {
            const unsigned int k = kNext(10);
            // Two tokens in ten begin with markup. The last entry, a bare "<", is left out of this
            // draw and can appear only in the final token, just before its letters.
            if (k < 2)
                s += kMarkup[kNext(sizeof(kMarkup) / sizeof(kMarkup[0]) - 1)];
            else if (k == 2 && i + 1 == dTokens)
                s += kMarkup[sizeof(kMarkup) / sizeof(kMarkup[0]) - 1];
            // One token in ten may have up to 30 letters and the others at most 8, so the narrow
            // widths meet words that do not fit on a line.
            const unsigned int dLetters = 1 + kNext(k == 3 ? 30 : 8);
            for (unsigned int c = 0; c < dLetters; ++c)
            {
                // 0 gives a character above 255 that has no glyph, and 1 gives one whose glyph is
                // 0 wide. Other odd values give lower case and even ones upper case: 29 becomes
                // "d" and 28 becomes "C".
                const unsigned int v = kNext(40);
                s += v == 0 ? L'\x416' : (v == 1 ? L'\xC8' : static_cast<wchar_t>((v % 2 ? L'a' : L'A') + v % 26));
            }
            // One token in five gets no blank and is glued to the next, so tags also occur inside
            // words. Otherwise kNext(3) / 2 is 0, 0 or 1, which gives one or two blanks.
            if (kNext(5))
                s.append(1 + kNext(3) / 2, L' ');
        }
        return s;
    }

    // Mixes n bytes into h one by one. Each step multiplies what came before, so the order of the
    // bytes counts as well as their values, and the product wraps at 64 bits.
    static void Fold(unsigned long long& h, const void* lpData, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            h = (h ^ static_cast<const unsigned char*>(lpData)[i]) * 1099511628211ull;
    }
    static unsigned long long Fingerprint(const CGraphics_FormattedText& t)
    {
        unsigned long long h = 14695981039346656037ull;
        for (unsigned long i = 0; i < t.GetNumGlyphs(); ++i)
        {
            // The fields are folded one by one and not as a whole structure, so padding bytes or
            // members added later cannot change the number.
            const CGraphics_FormattedText::SGlyphData& g = t.GetGlyphs()[i];
            // The floats go in bit by bit. There is no tolerance, and even 0 and -0 would count as
            // different positions.
            const float k[6] = {g.x, g.y, g.Color.r, g.Color.g, g.Color.b, g.Color.a};
            Fold(h, k, sizeof(k));
            Fold(h, &g.dwCodePoint, sizeof(g.dwCodePoint));
            Fold(h, &g.bBlink, sizeof(g.bBlink));
        }
        for (unsigned long i = 0; i < t.GetNumHyperLinks(); ++i)
        {
            const TRectangle<float> r = t.GetHyperLinkRect(i);
            const float k[4] = {r.x, r.y, r.width, r.height};
            Fold(h, k, sizeof(k));
            // The length is in characters and has to be turned into bytes. The terminating zero is
            // left out.
            Fold(h, t.GetHyperLinkName(i), wcslen(t.GetHyperLinkName(i)) * sizeof(wchar_t));
        }
        for (unsigned long i = 0; i < t.GetNumMarks(); ++i)
        {
            unsigned long dwId = 0;
            float k[2] = {0.0f, 0.0f};
            t.GetMark(i, dwId, k[0], k[1]);
            Fold(h, &dwId, sizeof(dwId));
            Fold(h, k, sizeof(k));
        }
        // The height goes in last and covers what no record shows, such as empty lines at the end
        // and the bottom border.
        Fold(h, &t.GetRect().height, sizeof(float));
        return h;
    }
    // Every seed's text under every setting, one number per setting.
    static std::vector<unsigned long long> Layouts()
    {
        struct SSetting
        {
            unsigned long dwFlags;
            float fWidth, fIndent, fBorder, fLineSpacing;
            unsigned long dwIndentLines;
        };
        const SSetting kSettings[] = {
            {0, 120.0f, 0.0f, 0.0f, 0.0f, 1},        {FDF_Justify, 120.0f, 0.0f, 0.0f, 0.0f, 1},
            {FDF_CenterX, 97.0f, 6.0f, 2.0f, 1.5f, 2}, {FDF_Right, 150.0f, 9.0f, 3.0f, 0.0f, 3},
            {FDF_Justify, 41.0f, 5.0f, 1.0f, 2.0f, 1}, {0, 20.0f, 0.0f, 0.0f, 0.0f, 1},
        };
        std::vector<unsigned long long> k;
        // One text object is used for all layouts, so records, links or marks left over from the
        // previous Create would also change the numbers.
        CGraphics_FormattedText t;
        for (const SSetting& e : kSettings)
        {
            SFormattedTextData d;
            d.dwFlags = e.dwFlags;
            d.fIndent = e.fIndent;
            d.fBorderLeft = d.fBorderRight = d.fBorderTop = d.fBorderBottom = e.fBorder;
            d.fLineSpacing = e.fLineSpacing;
            d.dwIndentLines = e.dwIndentLines;
            unsigned long long h = 14695981039346656037ull;
            for (unsigned int dSeed = 0; dSeed < 200; ++dSeed)
            {
                // The rectangle starts at 3, 5 and not at the origin, so a layout that mixed up
                // its own positions with those of the rectangle would be noticed.
                t.Create(lpFont, TRectangle<float>(3.0f, 5.0f, e.fWidth, 0.0f), &d, Text(dSeed).c_str());
                const unsigned long long f = Fingerprint(t);
                // Folding the 200 fingerprints in the order of their seeds gives one number for
                // the setting. A mismatch therefore names the setting but not the text that caused
                // it.
                Fold(h, &f, sizeof(f));
            }
            k.push_back(h);
        }
        return k;
    }
};

TEST_F(FormattedTextSeeded, LayoutsKeepTheirRecords)
{
    // One number for each entry of kSettings, in the same order. A setting that is added, removed
    // or moved needs the same change here, and the size check below stops the test when the two
    // lists differ in length.
    const unsigned long long kExpected[] = {0x473ff33654a717e1ull, 0x6f4f59a3998dad44ull, 0x5b930c353868ca1bull,
                                            0x9e0256ba2152c0dcull, 0x35538c5b687fd315ull, 0x25704506c4e17cd0ull};
    const std::vector<unsigned long long> k = Layouts();
    ASSERT_EQ(k.size(), sizeof(kExpected) / sizeof(kExpected[0]));
    for (size_t i = 0; i < k.size(); ++i)
        EXPECT_EQ(k[i], kExpected[i]) << "setting " << i;
}

TEST(FormattedTextList, RingOfTexts)
{
    CGraphics_TextList k;
    EXPECT_EQ(k.AddText(), nullptr) << "no texts yet";
    EXPECT_EQ(k.GetText(0), nullptr);
    k.CreateTextList(4);
    CGraphics_FormattedText* lpLast = nullptr;
    // Four texts are handed out in turn, so the fifth call returns the first one again.
    for (int i = 0; i < 5; ++i)
        lpLast = k.AddText();
    // The counter holds the number of calls and does not wrap with the ring. GetText does wrap its
    // index: 4 modulo 4 is text 0.
    EXPECT_EQ(k.GetCounter(), 5u);
    EXPECT_EQ(lpLast, k.GetText(0));
    EXPECT_EQ(k.GetText(4), lpLast) << "the ring wraps";
    EXPECT_NE(k.GetText(1), lpLast);
    EXPECT_EQ(k.Clear(), Res_Ok);
    EXPECT_EQ(k.GetCounter(), 0u);
    // A ring of size 0 has nothing to hand out and behaves like one that was never created.
    k.CreateTextList(0);
    EXPECT_EQ(k.AddText(), nullptr);
}

TEST(FormattedTextData, Defaults)
{
    SFormattedTextData d;
    d.fIndent = 5.0f;
    d.dwFlags = FDF_Justify;
    // The copy is taken before Reset, so it must carry the changed indent while the original goes
    // back to its defaults.
    SFormattedTextData e(d);
    EXPECT_EQ(e.fIndent, 5.0f);
    EXPECT_EQ(d.Reset(), Res_Ok);
    // Reset does not simply clear to zero: one line is indented by default, though by a width of
    // 0, and the colour has a green part of 0.25.
    EXPECT_EQ(d.dwIndentLines, 1u);
    EXPECT_EQ(d.fIndent, 0.0f);
    EXPECT_EQ(d.dwFlags, 0u);
    EXPECT_FLOAT_EQ(d.Color.g, 0.25f);
}
} // namespace
