// Documents: the six languages through Save and Load, blocks of unknown
// languages, the laid-out page (justified, indented, joined lines longer
// than one string holds) and files that cannot be read.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core_graphics_documentloader.h"
#include "core_graphics_font.h"
#include "core_test_blocktext.h"
#include "core_test_fonts.h"

namespace
{
void Fill(CGraphics_DocumentLoader& k)
{
    // This has to come first, since the loop dereferences the language entries that it creates.
    k.CreateEmptyTexts();
    *k.GetDescription().Add() = L"a letter found in the mill";
    for (unsigned long i = 0; i < CGraphics_DocumentLoader::NumLanguages; ++i)
        for (int n = 0; n < 2; ++n)
            *k.GetLanguages()[i]->kLines.Add() =
                (std::wstring(CGraphics_DocumentLoader::GetLanguageName(i)) + L" line " + std::to_wstring(n)).c_str();
}

// Reads one line of one language. A null entry or a null string comes back as an empty string, so
// a lost line fails the comparison instead of crashing the test. The language index itself is not
// checked.
std::wstring LineOf(CGraphics_DocumentLoader& k, unsigned long dwLanguage, unsigned long dwLine)
{
    CSys_String* s = k.GetLanguages()[dwLanguage]->kLines[dwLine];
    return s && s->Get() ? s->Get() : L"";
}
} // namespace

// Fills one loader, saves it, loads the file into a second one and compares both the text of the
// file and what the second loader holds.
TEST(Document, SaveAndLoadKeepAllSixLanguages)
{
    CGraphics_DocumentLoader a, b;
    Fill(a);
    const blocktext::Lines kLines = blocktext::RoundTrip(a, b, L"document_roundtrip.txt");
    const blocktext::Lines kStripped = blocktext::Stripped(kLines);
    // Indexes 1 and 3 are read next, so a shorter file has to stop the test here.
    ASSERT_GE(kStripped.size(), 4u);
    EXPECT_EQ(kStripped[1], L"adddescription:");
    EXPECT_EQ(kStripped[3], L"addline: a letter found in the mill");
    ASSERT_EQ(b.GetLanguages().GetNumItems(), 6u);
    ASSERT_EQ(b.GetDescription().GetNumItems(), 1u);
    for (unsigned long i = 0; i < 6; ++i)
    {
        ASSERT_EQ(b.GetLanguages()[i]->kLines.GetNumItems(), 2u) << i;
        EXPECT_EQ(LineOf(b, i, 1), std::wstring(CGraphics_DocumentLoader::GetLanguageName(i)) + L" line 1");
    }
    // Index 6 is one past the last language and gives a null name.
    EXPECT_EQ(CGraphics_DocumentLoader::GetLanguageName(6), nullptr);
}

TEST(Document, BlocksOfUnknownLanguagesAreDropped)
{
    CGraphics_DocumentLoader k;
    // Of the four blocks only the German one has a known name. "Englishman" starts with a known
    // name and the last block has none at all, so a comparison by prefix or by length zero would
    // let a wrong line in.
    blocktext::LoadLines(k,
                         {L"{", L"adddocument: Klingon", L"{", L"addline: nuqneH", L"}", L"adddocument: German", L"{",
                          L"addline:    Guten Tag", L"}", L"adddocument: Englishman", L"{", L"addline: x", L"}",
                          L"adddocument:", L"{", L"addline: y", L"}", L"}"},
                         L"document_unknown.txt");
    // All six entries are there although this test never calls CreateEmptyTexts.
    ASSERT_EQ(k.GetLanguages().GetNumItems(), 6u);
    ASSERT_EQ(k.GetLanguages()[2]->kLines.GetNumItems(), 1u);
    // The blanks after "addline:" are dropped, while the blank inside the text stays.
    EXPECT_EQ(LineOf(k, 2, 0), L"Guten Tag");
    // Index 0 is English, so a line there would mean that "Englishman" had been taken for it.
    for (unsigned long i : {0ul, 1ul, 3ul, 4ul, 5ul})
        EXPECT_EQ(k.GetLanguages()[i]->kLines.GetNumItems(), 0u) << i;
}

TEST(Document, CreateDocumentLaysOutOneJustifiedBlock)
{
    std::unique_ptr<CGraphics_Font> f(new CGraphics_Font);
    fonttest::LoadWithoutDevice(*f);
    CGraphics_DocumentLoader k;
    Fill(k);
    CGraphics_Document d;
    // The valid indexes are 0 to 5. The document starts empty, so any object found after this call
    // would come from the refused language.
    EXPECT_EQ(k.CreateDocument(6, d, f.get(), 100.0f, 100.0f), Res_Error);
    EXPECT_EQ(d.GetNumObjects(), 0u) << "language 6 changes nothing";
    ASSERT_EQ(k.CreateDocument(0, d, f.get(), 200.0f, 100.0f), Res_Ok);
    ASSERT_EQ(d.GetNumObjects(), 1u);
    CGraphics_Document::CTextBlock* lpBlock = static_cast<CGraphics_Document::CTextBlock*>(d.GetDocumentObject(0));
    // Blanks get no glyph record: "English", "line" and a digit make 7 + 4 + 1 = 12 glyphs, and
    // the two lines together 24.
    EXPECT_EQ(lpBlock->dKind, 0);
    // "English line 0 English line 1": the lines joined by one blank.
    EXPECT_EQ(lpBlock->kText.GetNumGlyphs(), 24u);
    EXPECT_EQ(lpBlock->kText.GetData().dwFlags, static_cast<unsigned long>(FDF_Justify));
    EXPECT_EQ(lpBlock->kText.GetData().dwIndentLines, 0u);
    SFormattedTextData kData;
    EXPECT_EQ(k.CreateFormattedText(5, kData), Res_Ok);
    EXPECT_EQ(k.CreateFormattedText(6, kData), Res_Error);

    // The last argument switches the indent on; the call above left it out and got neither an
    // indent nor indented lines. The block pointer is fetched again after this second layout
    // instead of being carried over.
    ASSERT_EQ(k.CreateDocument(0, d, f.get(), 200.0f, 100.0f, 1), Res_Ok);
    lpBlock = static_cast<CGraphics_Document::CTextBlock*>(d.GetDocumentObject(0));
    EXPECT_EQ(lpBlock->kText.GetData().fIndent, 68.0f);
    EXPECT_EQ(lpBlock->kText.GetData().dwIndentLines, 4u);
    EXPECT_EQ(lpBlock->kText.GetGlyphs()[0].x, 68.0f);
    // The indent takes 68 of the 200 units, which leaves 132 for the first line. The text then
    // needs two lines of 10.
    TRectangle<float> r(0, 0, 0, 0);
    d.GetRectangle(r);
    EXPECT_EQ(r.height, 20.0f) << "the indented first line wraps";
    EXPECT_EQ(d.Destroy(), Res_Ok);
    EXPECT_EQ(d.GetNumObjects(), 0u);
}

TEST(Document, TextsLongerThanOneStringAndMissingFiles)
{
    std::unique_ptr<CGraphics_Font> f(new CGraphics_Font);
    fonttest::LoadWithoutDevice(*f);
    CGraphics_DocumentLoader k;
    k.CreateEmptyTexts();
    // 40 lines of 1000 characters: 40,039 characters joined.
    std::wstring kLine;
    // Each pass adds five characters, so the line is 1000 long and ends in a blank.
    for (int n = 0; n < 200; ++n)
        kLine += L"abcd ";
    for (int n = 0; n < 40; ++n)
        *k.GetLanguages()[4]->kLines.Add() = kLine.c_str();
    CGraphics_Document d;
    // A height of 0 does not limit the layout; the whole text still becomes one block.
    ASSERT_EQ(k.CreateDocument(4, d, f.get(), 300.0f, 0.0f), Res_Ok);
    CGraphics_Document::CTextBlock* lpBlock = static_cast<CGraphics_Document::CTextBlock*>(d.GetDocumentObject(0));
    // Only the four letters of each "abcd " count: 40 lines of 200 words give 32,000 records.
    EXPECT_EQ(lpBlock->kText.GetNumGlyphs(), 40u * 200u * 4u) << "nothing cut at the string limit";

    blocktext::LogCapture kLog;
    // Neither a missing file nor a null path may touch the document, which still holds the block
    // laid out above.
    EXPECT_EQ(k.CreateDocumentFromFile(L"documents\\no_such_document.txt", 0, d, f.get(), 100.0f, 100.0f), Res_Error);
    EXPECT_EQ(k.CreateDocumentFromFile(nullptr, 0, d, f.get(), 100.0f, 100.0f), Res_Error);
    EXPECT_EQ(d.GetNumObjects(), 1u) << "the document is kept";
}

TEST(Document, SampleDocumentHasEveryLanguage)
{
    std::unique_ptr<CGraphics_Font> f(new CGraphics_Font);
    fonttest::LoadWithoutDevice(*f);
    CGraphics_DocumentLoader k;
    CGraphics_Document d;
    // Reads the file once. The loop below lays out every language from the texts that the loader
    // kept, reusing the same document.
    ASSERT_EQ(k.CreateDocumentFromFile(L"documents\\sample_letter.txt", 0, d, f.get(), 300.0f, 200.0f, 1), Res_Ok);
    EXPECT_GE(k.GetDescription().GetNumItems(), 1u);
    for (unsigned long i = 0; i < 6; ++i)
    {
        EXPECT_GE(k.GetLanguages()[i]->kLines.GetNumItems(), 2u) << i;
        ASSERT_EQ(k.CreateDocument(i, d, f.get(), 300.0f, 200.0f, 1), Res_Ok);
        // More than 50 glyphs shows that each language has real text and not just a line or two of
        // a few letters.
        EXPECT_GT(static_cast<CGraphics_Document::CTextBlock*>(d.GetDocumentObject(0))->kText.GetNumGlyphs(), 50u);
    }
}
