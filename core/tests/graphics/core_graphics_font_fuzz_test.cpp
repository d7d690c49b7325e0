// Font files, document files and text markup cut and mutated at random (fixed
// seeds): every input gives a font, a document or a layout (with its glyph
// records, hyperlinks and marks within the text) or a log line, never a
// crash, a hang or an allocation that a garbled file claims.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core_graphics_documentloader.h"
#include "core_graphics_font.h"
#include "core_graphics_formattedtext.h"
#include "core_test_blocktext.h"
#include "core_test_fonts.h"
#include "core_test_fuzz_blocktext.h"

namespace
{
// Gives the bytes of a well-formed font file as Save writes it, the seed that the font test cuts
// and mutates. Everything stays in memory.
fuzztest::Bytes SavedFont()
{
    std::unique_ptr<CGraphics_Font> f(new CGraphics_Font);
    fonttest::LoadWithoutDevice(*f);
    CFile_Parser kTarget;
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kTarget, 0);
    // The keyword line is written by hand ahead of Save, so the seed holds the header as well as
    // the font's own data.
    kSaver.Write(0, L"addfont:");
    f->Save(&kSaver);
    // The saver is closed before the bytes are read, so that the target is complete. They are then
    // copied out, since the parser ends with this function.
    kSaver.Close();
    return fuzztest::Bytes(kTarget.GetData(), kTarget.GetData() + kTarget.GetSize());
}

// Loads the bytes as a font and lays a text out with it.
void Exercise(const fuzztest::Bytes& kInput)
{
    CFile_Parser kParser;
    kParser.AddMemory(kInput.data(), static_cast<unsigned long>(kInput.size()));
    std::unique_ptr<CGraphics_Font> f(new CGraphics_Font);
    // The result is ignored on purpose: a font that was refused or read only in part must still
    // survive the map, the layout and the save below.
    f->Load(&kParser, nullptr);
    f->BuildCodePointMap();
    CGraphics_FormattedText t;
    t.Create(f.get(), TRectangle<float>(0.0f, 0.0f, 100.0f, 0.0f), nullptr, L"the <link:a>quick<endlink> fox ");
    // Saving the font again runs whatever odd values were loaded through the writer too.
    CFile_Parser kOut;
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kOut, 0);
    f->Save(&kSaver);
}
} // namespace

TEST(GraphicsFontFuzz, CutAndMutatedFontFilesNeverCrash)
{
    blocktext::LogCapture kLog;
    const fuzztest::Bytes kSeed = SavedFont();
    fuzztest::CBounds kBounds;
    // Tries beginnings of the file, from no bytes at all up to the full length.
    for (size_t n = 0; n <= kSeed.size(); ++n)
    {
        // The bytes 10 and 0 are a line feed in little-endian UTF-16, so this cuts after each full
        // line. Lengths that are multiples of 512 are tried as well, which includes 0 and can fall
        // inside a line. The test for n >= 2 guards the two reads.
        const bool bLineEnd = n >= 2 && kSeed[n - 2] == 10 && kSeed[n - 1] == 0;
        if (!bLineEnd && n % 512 != 0)
            continue;
        kBounds.Begin();
        Exercise(fuzztest::Bytes(kSeed.begin(), kSeed.begin() + static_cast<long>(n)));
        ASSERT_TRUE(kBounds.End(n));
    }
    // Several pieces open a block and never close it. The numbers are not numeric, negative, nan
    // or too large: 1e39 is beyond a float, and 4294967295 is the largest unsigned 32-bit value.
    const std::vector<std::wstring> kKeywords = {
        L"addglyph: 1\r\n{\r\n", L"addglowglyph: 1\r\n{\r\n", L"addcodepoint:\r\n{\r\ncodepoint: 65\r\n",
        L"codepoint: 4294967295\r\n", L"codepoint: x\r\n", L"pos: 1e39 -1e39 nan 5\r\n", L"w: -5\r\n",
        L"glowradius: nan\r\n", L"codepointverticaloffset: 99999999999\r\n"};
    // The same font in two encodings, so that mutations reach both ways of reading text.
    const std::vector<fuzztest::Bytes> kSeeds = {kSeed, fuzztest::EightBit(kSeed)};
    // A fixed seed gives the same inputs on every run, so the index in a failure message leads
    // back to its input.
    fuzztest::CMutator kMutator(20261217u, kSeeds, fuzztest::BlockFragments(kKeywords));
    for (size_t i = 0; i < 300; ++i)
    {
        const fuzztest::Bytes kInput = kMutator.Next();
        kBounds.Begin();
        Exercise(kInput);
        ASSERT_TRUE(kBounds.End(i));
    }
}

TEST(GraphicsFontFuzz, MutatedDocumentFilesNeverCrash)
{
    blocktext::LogCapture kLog;
    CGraphics_DocumentLoader kSample;
    kSample.CreateEmptyTexts();
    *kSample.GetDescription().Add() = L"sample";
    for (unsigned long i = 0; i < 6; ++i)
        *kSample.GetLanguages()[i]->kLines.Add() = L"a line <newline> of text";
    // An unknown language, headers without a block, a very long line and a link tag that never
    // ends.
    const std::vector<std::wstring> kKeywords = {L"adddocument: Klingon\r\n{\r\n", L"adddocument: Polish\r\n",
                                                 L"adddescription:\r\n", L"addline: " + std::wstring(3000, L'w'),
                                                 L"addline: <link:" + std::wstring(2000, L'n')};
    std::unique_ptr<CGraphics_Font> f(new CGraphics_Font);
    fonttest::LoadWithoutDevice(*f);
    // This pass works on the loader alone, with a new one for each input.
    EXPECT_TRUE(fuzztest::FuzzBlockText(4242u, {fuzztest::Written(kSample)}, kKeywords, 400, [&] {
        auto lpLoader = std::make_unique<CGraphics_DocumentLoader>();
        return lpLoader;
    }));
    // The second pass mutates the same document but goes on to lay out whatever was loaded.
    fuzztest::CMutator kMutator(99u, {fuzztest::Written(kSample)}, fuzztest::BlockFragments(kKeywords));
    fuzztest::CBounds kBounds;
    for (size_t i = 0; i < 200; ++i)
    {
        const fuzztest::Bytes kInput = kMutator.Next();
        kBounds.Begin();
        CFile_Parser kParser;
        kParser.AddMemory(kInput.data(), static_cast<unsigned long>(kInput.size()));
        CGraphics_DocumentLoader k;
        k.Load(&kParser, nullptr);
        // One document takes all seven layouts in turn. The loop runs to 6, one past the last
        // language, and l & 1 turns the indent on for every other one.
        CGraphics_Document d;
        for (unsigned long l = 0; l < 7; ++l)
            k.CreateDocument(l, d, f.get(), 120.0f, 100.0f, static_cast<int>(l & 1));
        ASSERT_TRUE(kBounds.End(i));
    }
}

TEST(GraphicsFontFuzz, RandomMarkupStaysInsideTheText)
{
    std::unique_ptr<CGraphics_Font> f(new CGraphics_Font);
    fonttest::LoadWithoutDevice(*f);
    // Mostly halves of tags, so that joining them at random gives nested, cut and empty ones.
    // -2147483649 is one below the smallest 32-bit integer, and the run of 500 letters has no
    // blank to wrap at.
    const std::vector<std::wstring> kPieces = {
        L"<blink:", L"on", L"off", L"<ucase:", L"<lcase:", L"<color:#", L"FF40FF40", L"<reset", L"<newline", L"<link:",
        L"<endlink", L"<mark:", L"<offsetx:", L"<offsety:", L"-2147483649", L"99999999999", L">", L"<", L" ", L"  ",
        L"word", L"_", L"W", L"\x00E9", L"\xFFFF", std::wstring(500, L'x')};
    // The standard fixes the output of this generator for a given seed, so index i stands for the
    // same text on each run.
    std::mt19937 kRandom(31337u);
    fuzztest::CBounds kBounds;
    blocktext::LogCapture kLog;
    for (size_t i = 0; i < 1500; ++i)
    {
        std::wstring kText;
        // Between 0 and 39 pieces; 0 tests the empty text.
        const size_t n = kRandom() % 40;
        for (size_t k = 0; k < n; ++k)
            kText += kPieces[kRandom() % kPieces.size()];
        kBounds.Begin();
        SFormattedTextData d;
        // The two flags are drawn independently, so justified and centred can also be set
        // together.
        d.dwFlags = (kRandom() & 1 ? FDF_Justify : 0) | (kRandom() & 1 ? FDF_CenterX : 0);
        d.fIndent = static_cast<float>(kRandom() % 50);
        d.dwIndentLines = kRandom() % 4;
        CGraphics_FormattedText t;
        // The width runs from 0 to 199 and can be smaller than the indent of up to 49, which
        // leaves no room on an indented line.
        t.Create(f.get(), TRectangle<float>(0.0f, 0.0f, static_cast<float>(kRandom() % 200), 0.0f), &d,
                 kText.c_str());
        // A character gives at most one glyph record, and tags and blanks give none, so the text
        // length is the upper limit.
        ASSERT_LE(t.GetNumGlyphs(), kText.size()) << i;
        // Even a link whose tag was cut short must have a name that can be read.
        for (unsigned long h = 0; h < t.GetNumHyperLinks(); ++h)
            ASSERT_NE(t.GetHyperLinkName(h), nullptr);
        ASSERT_TRUE(kBounds.End(i));
    }
}
