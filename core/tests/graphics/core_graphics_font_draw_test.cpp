// What fonts draw, read back from the device: a font of solid blocks at known
// places, the game's named fonts made by tool_fontgen (each loads through the
// font manager and draws a line; the lines are saved as PNG images in the
// run folder's "screenshots" folder), coloured markup, and documents.
#include <windows.h>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core_graphics_documentloader.h"
#include "core_graphics_font.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_spriterenderer.h"
#include "core_templates_resourcekinds.h"
#include "core_test_blocktext.h"
#include "core_test_fonts.h"
#include "core_test_graphics.h"

using namespace graphics_test;

namespace
{
// The handle converts to a plain CGraphics_Font pointer, which is how the tests below use it.
typedef TResourceManager<CGraphics_Font>::THandleR FontHandle;

// The names of data/fonts/fonts.txt as the run folder has it.
std::vector<std::wstring> NamedFonts()
{
    std::vector<std::wstring> k;
    // The path is relative to the run folder. If the file is missing the loop never runs and the
    // list is empty, which the test that uses it catches by its count.
    std::ifstream kList("fonts\\fonts.txt");
    std::string kLine;
    while (std::getline(kList, kLine))
    {
        // Cuts a comment off at '#'. Without one, find gives npos and substr keeps the whole line.
        // Blank lines and pure comment lines yield no word and are skipped; of the others only the
        // first word counts.
        std::istringstream s(kLine.substr(0, kLine.find('#')));
        std::string kName;
        if (s >> kName)
            k.push_back(std::wstring(kName.begin(), kName.end()));
    }
    return k;
}

// Draws with a real device and checks the pixels. A test records text inside Draw, copies the back
// buffer with ReadAll and either compares pixels directly or passes them to InkInside with the
// rectangles from Measure.
class FontDraw : public CGraphicsFixture
{
protected:
    // Borrowed from lpSystem in SetUp and never released here.
    CGraphics_SpriteRenderer* sr = nullptr;
    // Must match the back buffer, because ReadAll and InkInside compute their pixel indexes from
    // it. Enlarge changes both together.
    UINT dwWidth = Width, dwHeight = Height;
    void SetUp() override
    {
        // The base set-up has to run first, as lpSystem is used on the next line.
        CGraphicsFixture::SetUp();
        sr = lpSystem->GetSpriteRenderer();
        ASSERT_NE(sr, nullptr);
    }
    // A larger back buffer for this test; the next test's set-up restores it.
    void Enlarge(UINT w, UINT h)
    {
        // UpdateDevice takes the size from these parameters, so they are set before it. If it
        // fails, the assertion leaves this helper and dwWidth and dwHeight keep their old values.
        lpSystem->GetPP().BackBufferWidth = w;
        lpSystem->GetPP().BackBufferHeight = h;
        ASSERT_EQ(lpSystem->UpdateDevice(), Res_Ok);
        dwWidth = w;
        dwHeight = h;
    }
    // One frame on black drawing what kDraw records with point sampling.
    template <class F> void Draw(F kDraw)
    {
        // Gets a first black frame through before the one that counts, so that the frame below is
        // drawn on a device that is ready.
        FrameUntilDrawn(0xFF000000, 2000);
        Frame(0xFF000000, [&] {
            // The renderer collects quads and submits them in Render. Clearing first keeps quads
            // of earlier drawing out of this frame.
            sr->Clear();
            kDraw();
            sr->Render();
        });
    }
    // The whole back buffer, colours without alpha.
    std::vector<DWORD> ReadAll()
    {
        // The fill value marks pixels that were never read. Copied pixels have their top byte
        // masked off, so none of them can equal it, and a failed copy shows up as wrong colours
        // instead of passing as black.
        std::vector<DWORD> k(static_cast<size_t>(dwWidth) * dwHeight, 0xDEADBEEF);
        IDirect3DSurface9 *lpBack = nullptr, *lpCopy = nullptr;
        if (FAILED(lpDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &lpBack)))
            return k;
        // GetRenderTargetData needs a system memory surface of the same size and format as its
        // source, so both are taken from the back buffer itself.
        D3DSURFACE_DESC kDesc;
        lpBack->GetDesc(&kDesc);
        D3DLOCKED_RECT r;
        // The steps depend on each other and stop at the first failure. The pixels are only
        // touched once the lock has succeeded.
        if (SUCCEEDED(lpDevice->CreateOffscreenPlainSurface(kDesc.Width, kDesc.Height, kDesc.Format,
                                                            D3DPOOL_SYSTEMMEM, &lpCopy, nullptr)) &&
            SUCCEEDED(lpDevice->GetRenderTargetData(lpBack, lpCopy)) &&
            SUCCEEDED(lpCopy->LockRect(&r, nullptr, D3DLOCK_READONLY)))
        {
            // Pitch is the row length in bytes and can be more than the width times 4, so rows are
            // stepped by Pitch / 4 in the source and by dwWidth in the result.
            for (UINT y = 0; y < dwHeight; ++y)
                for (UINT x = 0; x < dwWidth; ++x)
                    k[y * dwWidth + x] = static_cast<const DWORD*>(r.pBits)[y * (r.Pitch / 4) + x] & 0xFFFFFF;
            lpCopy->UnlockRect();
        }
        // Still null when the surface could not be created. It is released here whether or not the
        // later steps worked.
        if (lpCopy)
            lpCopy->Release();
        lpBack->Release();
        return k;
    }
    void SavePicture(const wchar_t* lpName)
    {
        // Fails without harm when the folder already exists; the check for the file below is what
        // counts.
        CreateDirectoryW(L"screenshots", nullptr);
        std::wstring kPath = std::wstring(L"screenshots\\") + lpName;
        lpSystem->SaveBackBuffer(kPath.c_str());
        EXPECT_NE(GetFileAttributesW(kPath.c_str()), INVALID_FILE_ATTRIBUTES) << "saved " << kPath.size();
    }
    // Glyph quads of every character of the text as Render places them.
    std::vector<TRectangle<float>> Measure(CGraphics_Font* f, float x, float y, const wchar_t* lpText)
    {
        // Calls Render once per character with the whole text, each time asking for the rectangle
        // of another index. The result has one entry per character, in text order.
        std::vector<TRectangle<float>> k;
        for (unsigned long i = 0; lpText[i]; ++i)
        {
            TRectangle<float> r(0, 0, 0, 0);
            SFontData d;
            // With bRender at 0 the call only measures and adds no quads, so it may run while a
            // frame is being recorded.
            d.bRender = 0;
            d.lpRect = &r;
            d.dwRectIndex = i;
            f->Render(x, y, &d, lpText);
            // A blank gets an empty rectangle, which keeps the indexes in step with the text.
            // InkInside finds no pixel in it and does not ask it for ink.
            k.push_back(lpText[i] == L' ' ? TRectangle<float>(0, 0, 0, 0) : r);
        }
        return k;
    }
    // 1 when every inked pixel lies in one of the rectangles and every
    // rectangle of some size holds ink.
    ::testing::AssertionResult InkInside(const std::vector<DWORD>& kPixels,
                                         const std::vector<TRectangle<float>>& kRects)
    {
        // One flag per rectangle, set once a lit pixel falls into it.
        std::vector<int> kInked(kRects.size(), 0);
        for (UINT y = 0; y < dwHeight; ++y)
            for (UINT x = 0; x < dwWidth; ++x)
            {
                // The frames are cleared to black, so any other colour counts as ink.
                if (!kPixels[y * dwWidth + x])
                    continue;
                bool bInside = false;
                // The loop does not stop at the first hit: where rectangles overlap, a pixel marks
                // all of them as inked.
                for (size_t i = 0; i < kRects.size(); ++i)
                {
                    const TRectangle<float>& r = kRects[i];
                    // The right and bottom edges are exclusive: a rectangle at x 10 with width 6
                    // covers pixels 10 to 15.
                    if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height)
                        bInside = true, kInked[i] = 1;
                }
                if (!bInside)
                    return ::testing::AssertionFailure() << "ink outside the glyphs at " << x << ", " << y;
            }
        // Rectangles up to 2 wide, the empty ones of blanks among them, and those that reach past
        // the right edge may hold no ink without failing.
        for (size_t i = 0; i < kRects.size(); ++i)
            if (kRects[i].width > 2.0f && kRects[i].x + kRects[i].width <= dwWidth && !kInked[i])
                return ::testing::AssertionFailure() << "glyph " << i << " drew nothing";
        return ::testing::AssertionSuccess();
    }
};
} // namespace

TEST_F(FontDraw, BlockGlyphsLandOnTheirPixels)
{
    blocktext::TempFile kFile(L"font_blocks.txt");
    // Only "A" differs from the default widths, so a glyph drawn with another's width would shift
    // the ones after it.
    ASSERT_EQ(fonttest::WriteFontFiles(kFile.Path(), [](int c) { return c == 'A' ? 6 : fonttest::DefaultWidth(c); }),
              1);
    std::unique_ptr<CGraphics_Font> f(new CGraphics_Font);
    ASSERT_EQ(lpSystem->CreateFontW(f.get(), kFile.Path(), 0), Res_Ok);
    ASSERT_NE(f->GetTexture()->GetTexture(), nullptr);
    SFontData d;
    d.Color = CMath_Color(1.0f, 0.5f, 0.0f, 1.0f);
    Draw([&] {
        f->Begin();
        f->Render(10.0f, 20.0f, &d, L"A!b");
        // Null data draws in plain white, which the last two boxes expect.
        f->Render(40.0f, 60.0f, nullptr, L"!!");
        f->End();
    });
    const std::vector<DWORD> k = ReadAll();
    auto At = [&](int x, int y) { return k[static_cast<size_t>(y) * dwWidth + x]; };
    struct SBox
    {
        // x1 and y1 are exclusive. The boxes follow from the advance: "A" starts at 10, "!" at 10
        // + 6 + 2 = 18 and "b" at 18 + 2 + 2 = 22.
        int x0, y0, x1, y1;
        DWORD c;
    };
    // "A" 6 wide, "!" 2 wide, "b" 5 wide, each advancing by its width + 2.
    const SBox kBoxes[] = {{10, 20, 16, 30, 0xFF7F00}, {18, 20, 20, 30, 0xFF7F00}, {22, 20, 27, 30, 0xFF7F00},
                           {40, 60, 42, 70, 0xFFFFFF}, {44, 60, 46, 70, 0xFFFFFF}};
    int dWrong = 0;
    for (int y = 0; y < static_cast<int>(dwHeight); ++y)
        for (int x = 0; x < static_cast<int>(dwWidth); ++x)
        {
            // Pixels outside the boxes must be black, so stray ink fails just as missing ink does.
            DWORD dwWant = 0;
            for (const SBox& b : kBoxes)
                if (x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1)
                    dwWant = b.c;
            // The count goes up for each wrong pixel, but only the first five are reported, so a
            // shifted glyph does not flood the log.
            if (At(x, y) != dwWant && dWrong++ < 5)
                ADD_FAILURE() << "pixel " << x << ", " << y << " is " << std::hex << At(x, y) << ", expected "
                              << dwWant;
        }
    EXPECT_EQ(dWrong, 0);
}

TEST_F(FontDraw, NamedFontsLoadThroughTheManagerAndDrawALine)
{
    const std::vector<std::wstring> kNames = NamedFonts();
    // Also stops the test when the list is missing, as the loops below would otherwise have
    // nothing to check and pass.
    ASSERT_EQ(kNames.size(), 10u) << "fonts\\fonts.txt in the run folder";
    // The buffer has to hold ten lines of text one below the other.
    Enlarge(1000, 420);
    // The handles live to the end of the test, since the fonts are loaded in one loop and drawn in
    // another.
    std::vector<FontHandle> kFonts(kNames.size());
    for (size_t i = 0; i < kNames.size(); ++i)
    {
        const std::wstring kPath = L">fonts\\" + kNames[i] + L".txt";
        ASSERT_EQ(lpSystem->GetFontManager()->CreateResource(kFonts[i], kPath.c_str(), 0, 3), Res_Ok)
            << kPath.size();
        CGraphics_Font* f = kFonts[i];
        ASSERT_NE(f, nullptr);
        ASSERT_NE(f->GetTexture()->GetTexture(), nullptr) << i;
        // The blank needs a glyph with a width as well, or words would run together.
        for (wchar_t c : std::wstring(L"! m"))
        {
            ASSERT_NE(f->GetGlyph(c), nullptr) << i;
            EXPECT_GT(f->GetGlyph(c)->w, 0.0f) << i << " " << static_cast<int>(c);
        }
    }
    // The umlauts and the sharp s are written as escapes, so they do not depend on the encoding of
    // the source file.
    const wchar_t* lpLine = L"The quick brown fox jumps: 0123 \x00C4\x00F6\x00FC\x00DF";
    std::vector<TRectangle<float>> kRects;
    Draw([&] {
        float y = 4.0f;
        for (FontHandle& h : kFonts)
        {
            CGraphics_Font* f = h;
            f->Begin();
            f->Render(4.0f, y, nullptr, lpLine);
            f->End();
            // Measured at the same position as the Render call above, so the rectangles describe
            // exactly what was drawn. Those of all fonts go into one list, as the frame is checked
            // as a whole.
            const std::vector<TRectangle<float>> r = Measure(f, 4.0f, y, lpLine);
            kRects.insert(kRects.end(), r.begin(), r.end());
            // The next line starts below this font's own glyph height plus a gap of 2, which keeps
            // fonts of different sizes apart.
            y += f->GetGlyph(L'!')->h + 2.0f;
        }
    });
    SavePicture(L"named_fonts.png");
    EXPECT_TRUE(InkInside(ReadAll(), kRects));
    EXPECT_NE(lpSystem->GetFontCache(), nullptr);
}

TEST_F(FontDraw, QuickBrownFoxInMinion13StaysInItsGlyphs)
{
    Enlarge(320, 60);
    FontHandle h;
    ASSERT_EQ(lpSystem->GetFontManager()->CreateResource(h, L">fonts\\minion_13.txt", 0, 3), Res_Ok);
    CGraphics_Font* f = h;
    ASSERT_NE(f, nullptr);
    const wchar_t* lpText = L"The quick brown fox";
    Draw([&] {
        f->Begin();
        f->Render(6.0f, 10.0f, nullptr, lpText);
        f->End();
    });
    SavePicture(L"minion_13_quick_brown_fox.png");
    // Checks both directions: no ink outside the glyph rectangles, and ink in each one wide enough
    // to need it.
    EXPECT_TRUE(InkInside(ReadAll(), Measure(f, 6.0f, 10.0f, lpText)));
}

TEST_F(FontDraw, ColouredMarkupReadsBack)
{
    blocktext::TempFile kFile(L"font_markup.txt");
    ASSERT_EQ(fonttest::WriteFontFiles(kFile.Path()), 1);
    std::unique_ptr<CGraphics_Font> f(new CGraphics_Font);
    ASSERT_EQ(lpSystem->CreateFontW(f.get(), kFile.Path(), 0), Res_Ok);
    CGraphics_FormattedText t;
    t.Create(f.get(), TRectangle<float>(0.0f, 0.0f, 100.0f, 0.0f), nullptr,
             L"<color:#FFFF0000>a <color:#FF0000FF>b <newline> <link:x>c<endlink> ");
    // The layout starts at 0, 0, so the position given to RenderFormattedText is simply added to
    // it.
    Draw([&] {
        f->Begin();
        f->RenderFormattedText(20.0f, 30.0f, &t);
        f->End();
    });
    // The samples lie 2 right and 5 below the corner of a glyph, well inside its solid block. "b"
    // starts 9 to the right of "a".
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, 22, 35), 0xFF0000u);
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, 20 + 9 + 2, 35), 0x0000FFu);
    // One line of 10 further down: 30 + 10 + 5 = 45. Blue was the colour last set in the markup,
    // so red here shows that a link brings its own.
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, 22, 45), 0xFF0000u) << "the link is red";
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, 26, 35), 0u) << "between the glyphs";
}

TEST_F(FontDraw, DocumentRevealsItsFirstHalf)
{
    blocktext::TempFile kFile(L"font_document.txt");
    ASSERT_EQ(fonttest::WriteFontFiles(kFile.Path()), 1);
    std::unique_ptr<CGraphics_Font> f(new CGraphics_Font);
    ASSERT_EQ(lpSystem->CreateFontW(f.get(), kFile.Path(), 0), Res_Ok);
    CGraphics_DocumentLoader kLoader;
    kLoader.CreateEmptyTexts();
    // 100 glyph records in lines of ten words of one letter.
    for (int n = 0; n < 10; ++n)
        *kLoader.GetLanguages()[2]->kLines.Add() = L"a a a a a a a a a a";
    // The blanks get no records, so ten lines of ten letters make exactly 100.
    CGraphics_Document kDocument;
    ASSERT_EQ(kLoader.CreateDocument(2, kDocument, f.get(), 150.0f, 100.0f), Res_Ok);
    ASSERT_EQ(kDocument.GetNumObjects(), 1u);
    auto* lpBlock = static_cast<CGraphics_Document::CTextBlock*>(kDocument.GetDocumentObject(0));
    ASSERT_EQ(lpBlock->kText.GetNumGlyphs(), 100u);
    // The vertices are inspected in memory and never sent to the device. Clearing first makes sure
    // that they all come from this document.
    sr->Clear();
    kDocument.RenderFaded(0.0f, 0.0f, f.get(), 0.5f);
    const TArray<SpriteVertex>& v = sr->GetVertices();
    // A quad takes 6 vertices, so 100 records make 600. Hidden glyphs are recorded too, with alpha
    // 0.
    ASSERT_EQ(v.GetNumItems(), 600u) << "every record is drawn";
    int dVisible = 0;
    // The top byte of the colour is alpha. One vertex per quad is enough to tell whether its glyph
    // shows.
    for (unsigned long i = 0; i < v.GetNumItems(); i += 6)
        dVisible += (v[i]->dwDiffuse >> 24) != 0;
    EXPECT_EQ(dVisible, 50);
    // The count alone would also fit 50 scattered glyphs; this pins them to the first 50 quads.
    for (unsigned long i = 0; i < 50 * 6; i += 6)
        EXPECT_NE(v[i]->dwDiffuse >> 24, 0u) << "the first half" << i;
    TRectangle<float> r(0, 0, 0, 0);
    kDocument.GetRectangle(r);
    // The width is the one asked for in CreateDocument, not that of the longest line.
    EXPECT_EQ(r.width, 150.0f);
    EXPECT_GT(r.height, 0.0f);
    // Leaves no recorded quads behind in the renderer.
    sr->Clear();
}
