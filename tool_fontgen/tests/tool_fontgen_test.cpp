// Runs the real tool_fontgen on linear font images the tests draw, and tests
// the packer, the strip cutting and the glow directly.

#include "core_test_files.h"
#include "core_test_packages.h"
#include "core_test_process.h"

#include "tool_fontgen_glyphs.h"

#include "core_file_parser.h"
#include "core_graphics_font.h"
#include "core_graphics_framebuffer.h"
#include "core_graphics_glyph.h"
#include "core_system_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// The programs' working folder is the parent of their folder; the tests
// work there too, wherever they were started from.
class RunFolderEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The path for an empty name ends with a separator. pop_back drops it; otherwise the
        // search for the last separator would stop there and give the program folder itself
        // instead of its parent, as in "out\bin\" to "out\bin" to "out".
        std::wstring kBin = ProgramBesideTest(L"");
        kBin.pop_back();
        SetCurrentDirectoryW(kBin.substr(0, kBin.find_last_of(L"\\/")).c_str());
    }
};
::testing::Environment* const lpRunFolder = ::testing::AddGlobalTestEnvironment(new RunFolderEnvironment);

// Cuts a wide character down to one byte, which suits the ASCII switches it is used for.
std::string Narrow(const std::wstring& k) { return std::string(k.begin(), k.end()); }

bool Has(const SProgramRun& kRun, const std::string& kText) { return kRun.kOutput.find(kText) != std::string::npos; }

// A file the program writes into the working folder, removed before and after.
class RunFolderFile
{
public:
    // The name is relative, so both deletions depend on the working folder RunFolderEnvironment
    // has set. Deleting first ensures that a file found after the run comes from that run.
    explicit RunFolderFile(const wchar_t* lpName) : kName(lpName) { DeleteFileW(lpName); }
    ~RunFolderFile() { DeleteFileW(kName.c_str()); }
    std::wstring kName;
};

// A linear font image: strips of the given widths, inked in rows 2 to 6,
// separated by the given numbers of fully transparent columns.
struct SLinearFont
{
    enum { Height = 8, InkTop = 2, FontHeight = 5 };
    // kGaps needs one entry more than kWidths. Nothing checks this, and StripX and Write index by
    // it.
    std::vector<unsigned long> kWidths;
    std::vector<unsigned long> kGaps; // before each strip; the last entry also after the last strip

    // Row 2 of a strip is opaque throughout, so that every column is inked;
    // elsewhere a mix of transparent, half-transparent and opaque pixels.
    static unsigned long Pixel(unsigned long s, unsigned long i, unsigned long j)
    {
        // The three low bytes encode strip, column and row, so a pixel copied to the wrong place
        // differs in colour. They stay apart while s is at most 5 and i at most 12: (5 + 1) * 40 =
        // 240 and 12 * 20 + 5 = 245 still fit a byte.
        const unsigned long dwColor = ((s + 1) * 40) << 16 | (i * 20 + 5) << 8 | (j * 40 + 7);
        if (j == 2)
            return 0xFF000000u | dwColor;
        // Colour as well as alpha is zero here, which is what a cleared image holds. On the
        // diagonals where i + j + s is a multiple of 3 this puts holes inside the ink.
        if ((i + j + s) % 3 == 0)
            return 0;
        return ((i + j) % 2 ? 0x80000000u : 0xFF000000u) | dwColor;
    }
    unsigned long StripX(size_t s) const
    {
        // Adds the gaps up to and including the one before strip s, and the widths of the strips
        // before it. For widths 3, 1, 5, 2 and gaps 2, 1, 2, 1, 3 the strips start at columns 2,
        // 6, 9 and 15.
        unsigned long x = 0;
        for (size_t k = 0; k <= s; ++k)
            x += kGaps[k] + (k < s ? kWidths[k] : 0);
        return x;
    }
    void Write(const std::wstring& kPath) const
    {
        CGraphics_FrameBuffer kImage;
        // Start of the last strip, plus its width, plus the closing gap: 15 + 2 + 3 = 20 columns
        // for kFour, the width the program reports.
        const unsigned long dwWidth = StripX(kWidths.size() - 1) + kWidths.back() + kGaps.back();
        kImage.Create(dwWidth, Height);
        kImage.Clear(FrameBuffer_ClearColor, 0, 0.0f, 0);
        for (size_t s = 0; s < kWidths.size(); ++s)
            for (unsigned long i = 0; i < kWidths[s]; ++i)
                for (unsigned long j = 0; j < FontHeight; ++j)
                    kImage.SetColor(StripX(s) + i, InkTop + j, Pixel(static_cast<unsigned long>(s), i, j));
        // A failing ASSERT leaves just this function. The caller goes on and runs the program on
        // whatever image is there.
        ASSERT_EQ(kImage.SaveToFile(kPath.c_str(), FrameBuffer_FormatTGA), Res_Ok);
    }
};

// A font file read back: what follows "addfont:".
struct SFontFile
{
    bool bAddFont = false;
    int dwPlain = 0, dwGlow = 0; // entries met, each in its number's order
    CGraphics_Glyph kGlyphs[Glyph_TableSize];
    CGraphics_Glyph kGlow[Glyph_TableSize];
    // The -1 values stay when the file lacks the line. A vertical offset read back as 0 thus
    // proves that the line was written.
    float fGlowRadius = -1.0f;
    int dwVerticalOffset = -1;

    explicit SFontFile(const std::wstring& kPath)
    {
        CFile_Parser kParser;
        if (kParser.Load(kPath.c_str(), 0) != Res_Ok)
            return;
        wchar_t szLine[Parser_LineSize];
        // Without exactly this first line bAddFont stays false and the tables stay as constructed,
        // so tests look at bAddFont or the counts before trusting the glyphs.
        if (kParser.GetBlockLine(szLine) != Res_Ok || wcscmp(szLine, L"addfont:"))
            return;
        bAddFont = true;
        int n = 0;
        // An entry is taken when its number equals the count so far, and its Load then reads the
        // block that follows from the same parser. A skipped or repeated number stops the count
        // there, so a final count of 256 shows that codes 0 to 255 came in order.
        while (kParser.GetBlockLine(szLine) == Res_Ok)
            if (swscanf(szLine, L"addglyph: %d", &n) == 1 && n == dwPlain && n < Glyph_TableSize)
                kGlyphs[dwPlain++].Load(&kParser);
            else if (swscanf(szLine, L"addglowglyph: %d", &n) == 1 && n == dwGlow && n < Glyph_TableSize)
                kGlow[dwGlow++].Load(&kParser);
            else
            {
                // swscanf leaves its target alone when the line does not match, so trying both
                // patterns on an unrelated line changes nothing.
                swscanf(szLine, L"glowradius: %f", &fGlowRadius);
                swscanf(szLine, L"codepointverticaloffset: %d", &dwVerticalOffset);
            }
    }
};

void ExpectGlyph(const CGraphics_Glyph& kGlyph, float x, float y, float w, float h, const char* lpWhat)
{
    // Exact comparison of floats is fine here, as the expected positions and sizes are small whole
    // numbers.
    EXPECT_EQ(kGlyph.x, x) << lpWhat;
    EXPECT_EQ(kGlyph.y, y) << lpWhat;
    EXPECT_EQ(kGlyph.w, w) << lpWhat;
    EXPECT_EQ(kGlyph.h, h) << lpWhat;
}

bool Overlap(const CGraphics_Glyph& a, const CGraphics_Glyph& b)
{
    // Strict comparisons let rectangles touch: one from x = 0 with width 4 and one starting at x =
    // 4 do not overlap.
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// The names in a folder, without "." and ".." and the library's own log folder.
std::vector<std::wstring> FilesIn(const std::wstring& kFolder)
{
    std::vector<std::wstring> kNames;
    WIN32_FIND_DATAW kFind;
    HANDLE h = FindFirstFileW((kFolder + L"\\*").c_str(), &kFind);
    // A folder that cannot be listed gives the same empty answer as an empty one.
    if (h == INVALID_HANDLE_VALUE)
        return kNames;
    do
    {
        const std::wstring kName = kFind.cFileName;
        if (kName != L"." && kName != L".." && kName != L"logs")
            kNames.push_back(kName);
    } while (FindNextFileW(h, &kFind));
    FindClose(h);
    // Sorted because FindNextFileW promises no order of its own.
    std::sort(kNames.begin(), kNames.end());
    return kNames;
}

class ToolFontGen : public ::testing::Test
{
protected:
    // The folder name is repeated in the arguments passed to the program
    // ("fontgen_scratch\strip.tga"), so the two have to change together.
    ToolFontGen() : kScratch(L"fontgen_scratch") {}

    static SProgramRun FontGen(const std::vector<std::wstring>& kArguments)
    {
        // Does not check that the program finished. Tests that call this directly instead of
        // Compile assert bFinished themselves.
        return RunProgram(ProgramBesideTest(L"tool_fontgen.exe"), kArguments);
    }
    // Draws the font, runs the program on it and checks that it finished.
    SProgramRun Compile(const SLinearFont& kFont, std::vector<std::wstring> kSwitches)
    {
        // Overwrites the image of an earlier call, so one test can compile several fonts in turn,
        // as the switch cases do.
        kFont.Write(kScratch.Path(L"strip.tga"));
        kSwitches.insert(kSwitches.begin(), L"fontgen_scratch\\strip.tga");
        SProgramRun kRun = FontGen(kSwitches);
        EXPECT_TRUE(kRun.bFinished) << kRun.kOutput;
        return kRun;
    }

    ScratchFolder kScratch;
    // Four strips, read as codes 33 to 36. They start at columns 2, 6, 9 and 15 of a 20 x 8 image
    // and include a single-column strip and gaps of a single column.
    const SLinearFont kFour{{3, 1, 5, 2}, {2, 1, 2, 1, 3}};
};
} // namespace

TEST_F(ToolFontGen, PacksEveryStripAndItsGlowIntoTheSortedTexture)
{
    RunFolderFile kTable(L"strip_tarsen.txt");
    // "-rr" and "-o2" begin like real flags but must be reported as unknown, so a flag has to
    // match as a whole. No radius is given, which leaves the default of 5 used below.
    SProgramRun kRun = Compile(kFour, {L"-l", L"-rr", L"-z", L"-o2"});
    EXPECT_EQ(0u, kRun.dwExitCode) << kRun.kOutput;
    for (const char* lpLine :
         {"font to compile: fontgen_scratch\\strip.tga\n\n", "\n...texture dimensions: 20 x 8\n\n",
          "...active font heights: 2 6\n", "...determined font height: 5\n", "...character buffers created\n",
          "\n....\n", "...sorted successfully on: 64 x 64\n", "...writing font file: fontgen_scratch\\strip.txt\n",
          "...saving simplified file: [strip_tarsen.txt]\n", "...unknown flag ignored: -rr\n",
          "...unknown flag ignored: -o2\n"})
        EXPECT_TRUE(Has(kRun, lpLine)) << lpLine << "\n" << kRun.kOutput;
    // Guards against "-o2" being taken for "-o". The next check does the same for "-l": had it
    // been reported as unknown, the output would hold "-l" at the end of a line.
    EXPECT_FALSE(Has(kRun, "...flag: creates outline")) << kRun.kOutput;
    EXPECT_FALSE(Has(kRun, "-l\n")) << kRun.kOutput;
    // Plain images from the highest code down, then glow images from 33 up,
    // each line overwritten by the next on a console.
    std::string kFound;
    // The glow radius when no -r is given.
    const unsigned long r = 5;
    // The decrement sits in the condition because s is unsigned: the body sees 3, 2, 1, 0 and the
    // loop ends without a negative index. The first line expected is code 36 with 2 + 1 = 3
    // columns, "3-5".
    for (size_t s = kFour.kWidths.size(); s-- > 0;)
        kFound += "...found glyph to sort " + std::to_string(33 + s) + ": " + std::to_string(kFour.kWidths[s] + 1) +
                  "-5\r\r\r\r\r\r";
    // Glow sizes add the radius on both sides. Code 33 is 3 columns wide, so its glow is 3 + 10 +
    // 1 = 14 wide and 5 + 10 - 1 = 14 high.
    for (size_t s = 0; s < kFour.kWidths.size(); ++s)
        kFound += "...found glyph to sort " + std::to_string(33 + s) + ": " +
                  std::to_string(kFour.kWidths[s] + 2 * r + 1) + "-" + std::to_string(5 + 2 * r - 1) + "\r\r\r\r\r\r";
    EXPECT_TRUE(Has(kRun, kFound)) << kRun.kOutput;

    SFontFile kFile(kScratch.Path(L"strip.txt"));
    ASSERT_TRUE(kFile.bAddFont);
    // The tables cover the whole code range 0 to 255, although the image supplies just four
    // characters.
    EXPECT_EQ(kFile.dwPlain, 256);
    EXPECT_EQ(kFile.dwGlow, 256);
    EXPECT_EQ(kFile.fGlowRadius, 5.0f);
    EXPECT_EQ(kFile.dwVerticalOffset, 0);

    CGraphics_FrameBuffer kTexture;
    ASSERT_EQ(kTexture.LoadFile(kScratch.Path(L"strip_sorted.tga").c_str(), FrameBuffer_FormatTGA), Res_Ok);
    ASSERT_EQ(kTexture.GetWidth(), 64u);
    ASSERT_EQ(kTexture.GetHeight(), 64u);

    std::vector<const CGraphics_Glyph*> kPlaced;
    for (size_t s = 0; s < kFour.kWidths.size(); ++s)
    {
        const unsigned long w = kFour.kWidths[s];
        const CGraphics_Glyph& kPlain = kFile.kGlyphs[33 + s];
        const CGraphics_Glyph& kGlow = kFile.kGlow[33 + s];
        // The plain rectangle is one column wider than the ink; the loop further down checks that
        // this column is transparent.
        EXPECT_EQ(kPlain.w, w + 1.0f) << s;
        EXPECT_EQ(kPlain.h, 5.0f) << s;
        EXPECT_EQ(kGlow.w, w + 2.0f * r + 1) << s;
        EXPECT_EQ(kGlow.h, 5.0f + 2 * r - 1) << s;
        kPlaced.push_back(&kPlain);
        kPlaced.push_back(&kGlow);

        // The strip's pixels exactly, then the spare transparent column.
        const unsigned long gx = static_cast<unsigned long>(kPlain.x), gy = static_cast<unsigned long>(kPlain.y);
        // Rows start at the ink, not at the top of the source image: row j of the glyph is source
        // row 2 + j.
        for (unsigned long j = 0; j < 5; ++j)
        {
            for (unsigned long i = 0; i < w; ++i)
                EXPECT_EQ(kTexture.GetColor(gx + i, gy + j), SLinearFont::Pixel(s, i, j)) << s << ": " << i << "," << j;
            EXPECT_EQ(kTexture.GetColor(gx + w, gy + j), 0u) << s << ": row " << j;
        }
        // The glow image holds the strip at (r, r); one pixel left of an
        // opaque pixel the linear glow has 1 - 1/5 of its alpha.
        const unsigned long ox = static_cast<unsigned long>(kGlow.x), oy = static_cast<unsigned long>(kGlow.y);
        // Row 2 of the strip is opaque throughout, which makes it the row where the distance to
        // the nearest opaque pixel is known. One pixel to the left that distance is 1, and 255 x
        // 0.8 = 204 = 0xCC.
        EXPECT_EQ(kTexture.GetColor(ox + r, oy + r + 2), SLinearFont::Pixel(s, 0, 2)) << s;
        EXPECT_EQ(kTexture.GetColor(ox + r - 1, oy + r + 2), 0xCCFFFFFFu) << s;
        // The corner lies at least 5 columns and 5 rows from the ink, about 7.07 pixels, beyond
        // the radius of 5. Its alpha is 0, but its colour is still white.
        EXPECT_EQ(kTexture.GetColor(ox, oy), 0x00FFFFFFu) << s;
    }
    for (size_t a = 0; a < kPlaced.size(); ++a)
    {
        // Equality is allowed because x + w is the column after the last one used.
        EXPECT_LE(kPlaced[a]->x + kPlaced[a]->w, 64.0f) << a;
        EXPECT_LE(kPlaced[a]->y + kPlaced[a]->h, 64.0f) << a;
        for (size_t b = a + 1; b < kPlaced.size(); ++b)
            EXPECT_FALSE(Overlap(*kPlaced[a], *kPlaced[b])) << a << " " << b;
    }

    // Code 0 and the space take the size of "!" (code 0 no width), plain and glow alike.
    for (const CGraphics_Glyph* lpTable : {kFile.kGlyphs, kFile.kGlow})
    {
        // Code 33 is 3 + 1 = 4 wide and 5 high. The glow table repeats these plain sizes for codes
        // 0 and 32 instead of the 14 x 14 of its own "!".
        ExpectGlyph(lpTable[0], 0, 0, 0, 5, "glyph 0");
        ExpectGlyph(lpTable[32], 0, 0, 4, 5, "glyph 32");
        // Code 37 is the first one after the four strips.
        ExpectGlyph(lpTable[37], 0, 0, 0, 0, "glyph 37");
        ExpectGlyph(lpTable[255], 0, 0, 0, 0, "glyph 255");
    }

    // The simplified table: the plain glyphs' texture coordinates, in the
    // working folder (the image's folder left out).
    const std::vector<unsigned char> kBytes = CTestFiles::Read(L"strip_tarsen.txt");
    ASSERT_GE(kBytes.size(), 2u);
    // FF FE marks UTF-16 with the low byte first, which is how the pairs are joined below.
    EXPECT_EQ(kBytes[0], 0xFF);
    EXPECT_EQ(kBytes[1], 0xFE);
    std::wstring kText;
    for (size_t i = 2; i + 1 < kBytes.size(); i += 2)
        kText += static_cast<wchar_t>(kBytes[i] | kBytes[i + 1] << 8);
    std::vector<std::wstring> kLines;
    // Collects just the texts that a CR LF closes. Text after the last CR LF would be missed here,
    // so the next check asks for the text to end with one.
    for (size_t dwStart = 0, dwEnd; (dwEnd = kText.find(L"\r\n", dwStart)) != std::wstring::npos; dwStart = dwEnd + 2)
        kLines.push_back(kText.substr(dwStart, dwEnd - dwStart));
    EXPECT_EQ(kText.size() - kText.rfind(L"\r\n"), 2u) << "every line ends with CR LF";
    ASSERT_EQ(kLines.size(), 256u);
    EXPECT_EQ(kLines[0], L"0:\t0.0000\t0.0000\t0.0000\t0.0000");
    // Here the space has no area, although the font file gives it the size of "!".
    EXPECT_EQ(kLines[32], L"32:\t0.0000\t0.0000\t0.0000\t0.0000");
    const CGraphics_Glyph& k34 = kFile.kGlyphs[34];
    wchar_t szExpected[128];
    // Left, top, right and bottom as fractions of the 64 x 64 texture. The stored width is used,
    // so the spare column lies inside the rectangle.
    _snwprintf(szExpected, 128, L"34:\t%.4f\t%.4f\t%.4f\t%.4f", k34.x / 64, k34.y / 64, (k34.x + k34.w) / 64,
               (k34.y + k34.h) / 64);
    EXPECT_EQ(kLines[34], szExpected);
    EXPECT_FALSE(FileExists(kScratch.Path(L"strip_tarsen.txt")));
}

TEST_F(ToolFontGen, RadiusAndGlowSwitches)
{
    struct Case
    {
        std::vector<std::wstring> kSwitches;
        unsigned long dwRadius;
        const char* lpMessage;
        unsigned long dwBesidePixel; // the glow one pixel left of an opaque pixel
    };
    // The radius is held between 1 and 50: 0 becomes 1, while both 80 and -3 end at 50, and -r
    // without a number keeps 5. Alphas are cut to whole numbers: radius 50 gives 255 x 49/50 =
    // 249.9, so 0xF9; radius 1 gives 0. Exponential glow squares the factor: 255 x 0.8 x 0.8 =
    // 163.2, so 0xA3.
    const Case kCases[] = {
        {{L"-r", L"0"}, 1, "...flag: radius 1\n", 0x00FFFFFFu},
        {{L"-r", L"80"}, 50, "...flag: radius 50\n", 0xF9FFFFFFu},
        {{L"-r", L"-3"}, 50, "...flag: radius 50\n", 0xF9FFFFFFu},
        {{L"-r"}, 5, "...flag: radius 5\n", 0xCCFFFFFFu},
        {{L"-e"}, 5, "...flag: exponential glow\n", 0xA3FFFFFFu},
    };
    const SLinearFont kOne{{2}, {1, 1}};
    for (const Case& c : kCases)
    {
        const std::string kName = Narrow(c.kSwitches[0]) + (c.kSwitches.size() > 1 ? " " + Narrow(c.kSwitches[1]) : "");
        SProgramRun kRun = Compile(kOne, c.kSwitches);
        EXPECT_EQ(0u, kRun.dwExitCode) << kName << "\n" << kRun.kOutput;
        EXPECT_TRUE(Has(kRun, c.lpMessage)) << kName << "\n" << kRun.kOutput;
        // The number after -r belongs to the flag and must not be read as a flag of its own.
        EXPECT_FALSE(Has(kRun, "unknown flag")) << kName << "\n" << kRun.kOutput;

        SFontFile kFile(kScratch.Path(L"strip.txt"));
        EXPECT_EQ(kFile.fGlowRadius, static_cast<float>(c.dwRadius)) << kName;
        const CGraphics_Glyph& kGlow = kFile.kGlow[33];
        // For radius 50 this is 2 + 100 + 1 = 103 wide and, below, 5 + 100 - 1 = 104 high.
        EXPECT_EQ(kGlow.w, 2.0f + 2 * c.dwRadius + 1) << kName;
        EXPECT_EQ(kGlow.h, 5.0f + 2 * c.dwRadius - 1) << kName;
        CGraphics_FrameBuffer kTexture;
        ASSERT_EQ(kTexture.LoadFile(kScratch.Path(L"strip_sorted.tga").c_str(), FrameBuffer_FormatTGA), Res_Ok);
        // The strip begins at (radius, radius) inside its glow image, so this is the pixel left of
        // its opaque row 2.
        EXPECT_EQ(kTexture.GetColor(static_cast<unsigned long>(kGlow.x) + c.dwRadius - 1,
                                    static_cast<unsigned long>(kGlow.y) + c.dwRadius + 2),
                  c.dwBesidePixel)
            << kName;
    }
}

TEST_F(ToolFontGen, OutlineIsSavedInTheWorkingFolderAndMakesInkOpaque)
{
    RunFolderFile kOutlineFile(L"font_outline.tga");
    // Three columns between the strips: the outline ring must not join them.
    const SLinearFont kSpaced{{2, 3}, {3, 3, 3}};
    SProgramRun kRun = Compile(kSpaced, {L"-so"});
    EXPECT_EQ(0u, kRun.dwExitCode) << kRun.kOutput;
    EXPECT_TRUE(Has(kRun, "...flag: creates outline\n")) << kRun.kOutput;
    // Ink in rows 2 to 6 grows by one row on either side.
    EXPECT_TRUE(Has(kRun, "...active font heights: 1 7\n")) << kRun.kOutput;
    EXPECT_FALSE(FileExists(kScratch.Path(L"font_outline.tga")));

    CGraphics_FrameBuffer kOutline;
    ASSERT_EQ(kOutline.LoadFile(L"font_outline.tga", FrameBuffer_FormatTGA), Res_Ok);
    const unsigned long sx = kSpaced.StripX(0), sy = SLinearFont::InkTop;
    // Pixel(0, 1, 0) has alpha 0x80, yet the outline image shows it as solid white: partly
    // transparent ink counts as ink.
    EXPECT_EQ(kOutline.GetColor(sx + 1, sy), 0xFFFFFFFFu);    // half-transparent ink
    EXPECT_EQ(kOutline.GetColor(sx, sy), 0x64646464u);        // transparent beside ink
    EXPECT_EQ(kOutline.GetColor(sx - 1, sy + 2), 0x64646464u); // the ring left of the strip
    EXPECT_EQ(kOutline.GetColor(0, 0), 0u);

    // The strip with its ring: one column more on each side, one row more
    // above and below.
    SFontFile kFile(kScratch.Path(L"strip.txt"));
    // Two columns of ink, two of ring and the spare one make 5; five rows of ink and two of ring
    // make 7.
    const CGraphics_Glyph& k33 = kFile.kGlyphs[33];
    EXPECT_EQ(k33.w, 2.0f + 2 + 1);
    EXPECT_EQ(k33.h, 5.0f + 2);
    CGraphics_FrameBuffer kTexture;
    ASSERT_EQ(kTexture.LoadFile(kScratch.Path(L"strip_sorted.tga").c_str(), FrameBuffer_FormatTGA), Res_Ok);
    // The added 1 steps over the ring, so (gx, gy) is the strip's own first pixel.
    const unsigned long gx = static_cast<unsigned long>(k33.x) + 1, gy = static_cast<unsigned long>(k33.y) + 1;
    // Ink keeps its colour and just its alpha is raised to 0xFF. The ring pixels below are black
    // with alpha 0x64, whereas the saved outline image holds 0x64 in all four bytes.
    EXPECT_EQ(kTexture.GetColor(gx + 1, gy), SLinearFont::Pixel(0, 1, 0) | 0xFF000000u);
    EXPECT_EQ(kTexture.GetColor(gx, gy), 0x64000000u);
    EXPECT_EQ(kTexture.GetColor(gx - 1, gy + 2), 0x64000000u);
}

TEST_F(ToolFontGen, NoArgumentPrintsTheUsageAndWritesNothing)
{
    // Taken before the run, so that files already lying in the shared folder are not blamed on
    // this call.
    const std::vector<std::wstring> kBefore = FilesIn(L".");
    SProgramRun kRun = FontGen({});
    ASSERT_TRUE(kRun.bFinished);
    // Printing the usage counts as success, unlike the failed inputs in the tests below, which end
    // with 1.
    EXPECT_EQ(0u, kRun.dwExitCode);
    const std::string kRule(68, '=');
    const std::string kUsage = kRule + "\n\n executing fontgen\n\n" + kRule + "\n\n" +
                               "usage:\n  tool_fontgen input.tga [flags]\n\n    input.tga - linear font image\n\n"
                               "    flags [optional]\n\n"
                               "      -r n - glow radius [n between 1 and 50]\n"
                               "      -l - linear glow [default]\n"
                               "      -e - exponential glow\n"
                               "      -o - adds single pixel outline\n"
                               "      -so - adds single pixel outline and saves outline to outline.tga file\n"
                               "      -f - writes font.txt file containing all characters\n"
                               "      -z - outputs simplified format (tarsen's)\n"
                               "\n" +
                               kRule + "\n\n";
    // Whatever is printed before the first rule is ignored; from there to the end the output has
    // to match exactly.
    const size_t dwStart = kRun.kOutput.find(kRule);
    ASSERT_NE(dwStart, std::string::npos) << kRun.kOutput;
    EXPECT_EQ(kRun.kOutput.substr(dwStart), kUsage);
    // Other test programs share the working folder and may add or remove
    // entries meanwhile: what matters is that none of the tool's outputs appeared.
    for (const std::wstring& kName : FilesIn(L"."))
    {
        if (std::find(kBefore.begin(), kBefore.end(), kName) != kBefore.end())
            continue;
        // "_tarsen.txt" has 11 characters, and the size check asks for at least one more in front
        // of it. It also keeps the subtraction from wrapping below zero.
        const bool bToolOutput = kName == L"font.txt" || kName == L"font_outline.tga" ||
                                 (kName.size() > 11 && kName.compare(kName.size() - 11, 11, L"_tarsen.txt") == 0);
        EXPECT_FALSE(bToolOutput) << std::string(kName.begin(), kName.end());
    }
}

TEST_F(ToolFontGen, CharacterListIsWrittenEvenWhenTheImageIsMissing)
{
    RunFolderFile kList(L"font.txt");
    // The flag is honoured before the image is opened: the list is there although the run ends
    // with 1.
    SProgramRun kRun = FontGen({L"fontgen_scratch\\missing.tga", L"-f"});
    ASSERT_TRUE(kRun.bFinished);
    EXPECT_EQ(1u, kRun.dwExitCode) << kRun.kOutput;
    EXPECT_TRUE(Has(kRun, ">>> failed to load filename: fontgen_scratch\\missing.tga\n")) << kRun.kOutput;
    std::string kExpected;
    // Codes 33 to 126, 94 characters at one byte each, without a byte order mark or a line end.
    for (char c = '!'; c <= '~'; ++c)
        kExpected += c;
    std::vector<unsigned char> kBytes = CTestFiles::Read(L"font.txt");
    EXPECT_EQ(std::string(kBytes.begin(), kBytes.end()), kExpected);
    EXPECT_TRUE(FilesIn(kScratch.kPath).empty());
}

TEST_F(ToolFontGen, BadInputGivesAMessageANonZeroExitAndNoFontFile)
{
    struct Case
    {
        const char* lpName;
        std::string kBytes; // the image file; empty: the image is drawn by lpDraw
        void (*lpDraw)(CGraphics_FrameBuffer&);
        std::vector<std::wstring> kSwitches;
        const char* lpMessage;
    };
    // Both start from the 18-byte TGA header: byte 2 is the type (2, uncompressed true colour),
    // bytes 12 and 14 the low bytes of width and height, byte 16 the bits per pixel. The first is
    // a complete 4 x 4 image at 24 bits. The second claims 16 x 16 at 32 bits, 18 + 16 * 16 * 4 =
    // 1042 bytes, but holds 18 + 40 = 58.
    std::string kHeader24(18, '\0'), kTruncated(18, '\0');
    kHeader24[2] = 2, kHeader24[12] = 4, kHeader24[14] = 4, kHeader24[16] = 24;
    kHeader24 += std::string(4 * 4 * 3, '\x7F');
    kTruncated[2] = 2, kTruncated[12] = 16, kTruncated[14] = 16, kTruncated[16] = 32;
    kTruncated += std::string(40, '\xFF');
    // The drawn images sit just past a rule. White with alpha 0 is no ink, since alpha decides. A
    // solid 300-column image is one strip, over the limit of 255. Inking each second of 448
    // columns makes 224 strips, one more than codes 33 to 255 can number. A height of 2100 exceeds
    // 2048 even without glow.
    const Case kCases[] = {
        {"missing image", "", nullptr, {}, ">>> failed to load filename: fontgen_scratch\\strip.tga\n"},
        {"garbled image", "hello", nullptr, {}, ">>> not a TGA image"},
        {"24-bit image", kHeader24, nullptr, {}, ">>> not an uncompressed 32-bit TGA image"},
        {"truncated image", kTruncated, nullptr, {}, ">>> the file is truncated (58 bytes, 1042 needed)"},
        {"no ink", "",
         [](CGraphics_FrameBuffer& k) {
             k.Create(16, 8);
             k.Clear(FrameBuffer_ClearColor, 0x00FFFFFF, 0.0f, 0);
         },
         {}, ">>> no glyph found in the image"},
        {"no transparent column", "",
         [](CGraphics_FrameBuffer& k) {
             k.Create(300, 4);
             k.Clear(FrameBuffer_ClearColor, 0xFF000000, 0.0f, 0);
         },
         {}, ">>> the strip of character 33 is wider than 255 pixels"},
        {"224 strips", "",
         [](CGraphics_FrameBuffer& k) {
             k.Create(448, 2);
             k.Clear(FrameBuffer_ClearColor, 0, 0.0f, 0);
             for (unsigned long x = 0; x < 448; x += 2)
                 k.SetColor(x, 0, 0xFF000000);
         },
         {}, ">>> more than 223 glyph strips in the image"},
        {"taller than the largest texture", "",
         [](CGraphics_FrameBuffer& k) {
             k.Create(1, 2100);
             k.Clear(FrameBuffer_ClearColor, 0xFF000000, 0.0f, 0);
         },
         {L"-r", L"1"}, ">>> the glyphs do not fit into a texture of 2048 x 2048"},
    };
    for (const Case& c : kCases)
    {
        const std::wstring kImage = kScratch.Path(L"strip.tga");
        // The first case writes no image at all, and the others must not see the one before them.
        DeleteFileW(kImage.c_str());
        if (!c.kBytes.empty())
            kScratch.MakeFile(L"strip.tga", c.kBytes);
        if (c.lpDraw)
        {
            CGraphics_FrameBuffer kDrawn;
            c.lpDraw(kDrawn);
            ASSERT_EQ(kDrawn.SaveToFile(kImage.c_str(), FrameBuffer_FormatTGA), Res_Ok) << c.lpName;
        }
        std::vector<std::wstring> kArguments = c.kSwitches;
        kArguments.insert(kArguments.begin(), L"fontgen_scratch\\strip.tga");
        SProgramRun kRun = FontGen(kArguments);
        ASSERT_TRUE(kRun.bFinished) << c.lpName;
        EXPECT_EQ(1u, kRun.dwExitCode) << c.lpName << "\n" << kRun.kOutput;
        EXPECT_TRUE(Has(kRun, c.lpMessage)) << c.lpName << "\n" << kRun.kOutput;
        // No output of either kind may remain. As the cases share the folder, a file left by one
        // would fail the following ones too.
        EXPECT_FALSE(FileExists(kScratch.Path(L"strip.txt"))) << c.lpName;
        EXPECT_FALSE(FileExists(kScratch.Path(L"strip_sorted.tga"))) << c.lpName;
    }
}

TEST_F(ToolFontGen, FontFileThatCannotBeCreatedLeavesTheTextureUnwritten)
{
    // A folder of that name makes creating the file fail while the image is still loaded and
    // packed normally.
    kScratch.MakeFolder(L"strip.txt"); // a folder in the font file's place
    SProgramRun kRun = Compile(kFour, {});
    EXPECT_EQ(1u, kRun.dwExitCode) << kRun.kOutput;
    EXPECT_TRUE(Has(kRun, ">>> failed to create font data file (fontgen_scratch\\strip.txt)\n")) << kRun.kOutput;
    // The font file comes first and its failure ends the run, so no texture appears without the
    // table that describes it.
    EXPECT_FALSE(FileExists(kScratch.Path(L"strip_sorted.tga")));
}

// ---------------------------------------------------------------------------
// The image work, called directly.

namespace
{
// An image of one row per character of the mask: '#' inked, '.' transparent.
void MaskImage(CGraphics_FrameBuffer& kImage, const std::string& kMask)
{
    // The mask runs along the columns and the image is 3 rows high. Ink goes into the middle row
    // alone, so a cut strip is one row high. A pixel's colour is its column number, which tells
    // where it came from.
    kImage.Create(static_cast<unsigned long>(kMask.size()), 3);
    kImage.Clear(FrameBuffer_ClearColor, 0, 0.0f, 0);
    for (size_t x = 0; x < kMask.size(); ++x)
        if (kMask[x] == '#')
            kImage.SetColor(static_cast<unsigned long>(x), 1, 0xFF000000u | static_cast<unsigned long>(x));
}

std::string Repeat(const std::string& k, size_t n)
{
    std::string kOut;
    while (n--)
        kOut += k;
    return kOut;
}
} // namespace

TEST(FontGenGlyphs, StripsAreRunsOfInkedColumnsWithinTheLimits)
{
    struct Case
    {
        const char* lpName;
        std::string kMask;
        Result kResult;
        std::vector<unsigned long> kWidths; // of codes 33 on, in list order
    };
    // Widths are those of the ink without the spare column. Both limits are met and then passed by
    // one: 255 and 256 columns, 223 and 224 strips. After an error the list is expected to be
    // empty, even when earlier strips were valid.
    const Case kCases[] = {
        {"touching characters join, a gap splits", "..##.###..#..", Res_Ok, {2, 3, 1}},
        {"strip across the whole image", "###", Res_Ok, {3}},
        {"no ink", "....", Res_Ok, {}},
        {"255 columns", Repeat("#", 255) + ".", Res_Ok, {255}},
        {"256 columns", Repeat("#", 256), Res_Error, {}},
        {"223 strips", Repeat("#.", 223), Res_Ok, std::vector<unsigned long>(223, 1)},
        {"224 strips", Repeat("#.", 224), Res_Error, {}},
    };
    for (const Case& c : kCases)
    {
        CGraphics_FrameBuffer kImage;
        MaskImage(kImage, c.kMask);
        TFactory<CGlyphData> kPool;
        GlyphNode* lpList = nullptr;
        // Not initialised here: CutGlyphStrips has to fill it, including null for codes without a
        // strip, which is checked after the last one.
        GlyphNode* lpTable[FontGen_NumCodes];
        EXPECT_EQ(CutGlyphStrips(kImage, kPool, lpList, lpTable), c.kResult) << c.lpName;
        std::vector<unsigned long> kWidths;
        unsigned long dwCode = FontGen_FirstCode;
        for (GlyphNode* p = lpList; p; p = p->lpNext, ++dwCode)
        {
            kWidths.push_back(p->dwRight);
            EXPECT_EQ(p->dwCode, dwCode) << c.lpName;
            EXPECT_EQ(lpTable[dwCode], p) << c.lpName;
            EXPECT_EQ(p->dwBottom, 1u) << c.lpName << ": the font height";
        }
        EXPECT_EQ(kWidths, c.kWidths) << c.lpName;
        // With 223 strips the last code is 33 + 222 = 255, so there is no following entry to look
        // at.
        if (c.kWidths.size() < 223)
        {
            EXPECT_EQ(lpTable[FontGen_FirstCode + c.kWidths.size()], nullptr) << c.lpName;
        }
        if (c.kMask == "..##.###..#..")
        {
            // Ink rows only, each column in its place.
            EXPECT_EQ(lpTable[34]->GetColor(0, 0), 0xFF000005u);
            EXPECT_EQ(lpTable[34]->GetColor(2, 0), 0xFF000007u);
            EXPECT_EQ(lpTable[34]->GetColor(3, 0), 0u);
        }
        ReleaseChain(kPool, lpList);
    }
}

TEST(FontGenGlyphs, GlowOfOnePixelFallsOffWithTheRadius)
{
    struct Case
    {
        unsigned long dwRadius;
        int bExponential;
        unsigned long dwNeighbour, dwDiagonal; // beside and diagonal to the pixel
    };
    // Results are cut, not rounded: 127.5 gives 0x7F and 74.7 gives 0x4A. Squared, the factors 0.5
    // and 0.293 become 0.25 and 0.086, so 63.75 gives 0x3F and 21.9 gives 0x15.
    const Case kCases[] = {
        {1, 0, 0x00FFFFFFu, 0x00FFFFFFu}, // reaches only the pixel itself
        {2, 0, 0x7FFFFFFFu, 0x4AFFFFFFu}, // 255 x 0.5, 255 x (1 - sqrt 2 / 2)
        {2, 1, 0x3FFFFFFFu, 0x15FFFFFFu}, // the same squared
    };
    for (const Case& c : kCases)
    {
        CGlyphData kGlyph, kGlow;
        kGlyph.Create(1, 1);
        kGlyph.SetColor(0, 0, 0xFF102030u);
        kGlyph.dwCode = 40;
        kGlyph.dwLeft = kGlyph.dwTop = 0;
        // Right and bottom are one past the last pixel, so this covers the single pixel.
        kGlyph.dwRight = kGlyph.dwBottom = 1;
        ASSERT_EQ(MakeGlowImage(kGlyph, c.dwRadius, c.bExponential, kGlow), Res_Ok);
        // One pixel with the radius added on both sides: radius 2 makes a 5 x 5 image.
        const unsigned long r = c.dwRadius, dwSide = 2 * r + 1;
        ASSERT_EQ(kGlow.GetWidth(), dwSide);
        ASSERT_EQ(kGlow.GetHeight(), dwSide);
        EXPECT_EQ(kGlow.dwCode, 40u);
        EXPECT_EQ(kGlow.dwGlow, 1u);
        EXPECT_EQ(kGlow.dwRight, dwSide);
        // One row less than the image has, while dwRight spans the full width. The same difference
        // shows in the font file, where a glow is 5 + 2r - 1 high.
        EXPECT_EQ(kGlow.dwBottom, dwSide - 1);
        // The source pixel keeps its own colour and alpha; the white glow just surrounds it.
        EXPECT_EQ(kGlow.GetColor(r, r), 0xFF102030u) << r;
        EXPECT_EQ(kGlow.GetColor(r - 1, r), c.dwNeighbour) << r << " " << c.bExponential;
        EXPECT_EQ(kGlow.GetColor(r, r + 1), c.dwNeighbour) << r << " " << c.bExponential;
        EXPECT_EQ(kGlow.GetColor(r + 1, r + 1), c.dwDiagonal) << r << " " << c.bExponential;
        // The corner is r times the square root of 2 away, outside the radius for both values of
        // r.
        EXPECT_EQ(kGlow.GetColor(0, 0), 0x00FFFFFFu) << r << " " << c.bExponential;
    }
}

namespace
{
// A chain of rectangles in the order of the given sizes, for the packing functions, which take the
// first node. The nodes belong to kPool.
struct SRectList
{
    explicit SRectList(const std::vector<std::pair<unsigned long, unsigned long>>& kSizes)
    {
        // Points at the link to be filled next, at first lpRects itself, so the first node needs
        // no special case. The chain's end relies on new nodes coming from the pool with lpNext
        // null.
        RectNode** lpTail = &lpRects;
        for (const auto& kSize : kSizes)
        {
            RectNode* lpRect = kPool.GetObjectW();
            lpRect->dwWidth = kSize.first;
            lpRect->dwHeight = kSize.second;
            *lpTail = lpRect;
            lpTail = &lpRect->lpNext;
        }
    }
    // Runs before the members are destroyed, so the pool still exists when the nodes go back to
    // it.
    ~SRectList() { ReleaseChain(kPool, lpRects); }
    std::vector<std::pair<unsigned long, unsigned long>> Positions() const
    {
        std::vector<std::pair<unsigned long, unsigned long>> k;
        for (RectNode* p = lpRects; p; p = p->lpNext)
            k.push_back({p->x, p->y});
        return k;
    }
    TFactory<CSort_Rect> kPool;
    RectNode* lpRects = nullptr;
};
} // namespace

TEST(FontGenGlyphs, PackerTakesAnExactAreaFirstElseTheLastThatFits)
{
    typedef std::vector<std::pair<unsigned long, unsigned long>> Pairs;
    struct Case
    {
        const char* lpName;
        Pairs kSizes, kPositions;
    };
    // After 10 x 10 in the square 64 x 64 the areas are, in scan order:
    // below (0, 10) 10 x 54 and right (10, 0) 54 x 64 over the full height.
    const Case kCases[] = {
        {"exact area first although a later one fits", {{10, 10}, {10, 54}}, {{0, 0}, {0, 10}}},
        {"no exact area: the last that fits", {{10, 10}, {5, 5}}, {{0, 0}, {10, 0}}},
        {"the full-height area on the right", {{10, 10}, {54, 64}}, {{0, 0}, {10, 0}}},
        // 5 x 5 in the tall 54 x 64 leaves the area below it over the full width.
        {"a tall area keeps its width below", {{10, 10}, {5, 5}, {54, 59}}, {{0, 0}, {10, 0}, {10, 5}}},
    };
    for (const Case& c : kCases)
    {
        SRectList kList(c.kSizes);
        ASSERT_EQ(Pack(64, 64, kList.lpRects), 1) << c.lpName;
        EXPECT_EQ(kList.Positions(), c.kPositions) << c.lpName;
    }

    // After the first 40 x 40 the areas left are 24 wide or 24 high, too small for the second.
    // Even the first, which had a place, must keep its unset position, so a caller can retry with
    // a larger texture.
    SRectList kTooMany({{40, 40}, {40, 40}});
    EXPECT_EQ(Pack(64, 64, kTooMany.lpRects), 0);
    EXPECT_EQ(kTooMany.Positions(), (Pairs{{FontGen_Unset, FontGen_Unset}, {FontGen_Unset, FontGen_Unset}}))
        << "a failed packing leaves the positions";
}

TEST(FontGenGlyphs, TextureGrowsFromTheSmallerSideUpTo2048)
{
    struct Case
    {
        const char* lpName;
        std::vector<std::pair<unsigned long, unsigned long>> kSizes;
        Result kResult;
        unsigned long dwWidth, dwHeight;
    };
    // Two heights of 40 need 80 rows, so 64 x 64 grows to 64 x 128. Three of 50 need 150, more
    // than 128, so the width follows and two columns share the rectangles. A width of 2049 exceeds
    // the largest side.
    const Case kCases[] = {
        {"nothing to place", {}, Res_Ok, 64, 64},
        {"fits at once", {{64, 64}}, Res_Ok, 64, 64},
        {"height doubles first", {{64, 40}, {64, 40}}, Res_Ok, 64, 128},
        {"then the width", {{64, 50}, {64, 50}, {64, 50}}, Res_Ok, 128, 128},
        {"too wide", {{2049, 1}}, Res_Error, 0, 0},
    };
    for (const Case& c : kCases)
    {
        SRectList kList(c.kSizes);
        unsigned long dwWidth = 0, dwHeight = 0;
        EXPECT_EQ(PackIntoTexture(kList.lpRects, dwWidth, dwHeight), c.kResult) << c.lpName;
        // After an error neither the size nor the positions are looked at.
        if (c.kResult != Res_Ok)
            continue;
        EXPECT_EQ(dwWidth, c.dwWidth) << c.lpName;
        EXPECT_EQ(dwHeight, c.dwHeight) << c.lpName;
        for (RectNode* p = kList.lpRects; p; p = p->lpNext)
        {
            EXPECT_LE(p->x + p->dwWidth, dwWidth) << c.lpName;
            EXPECT_LE(p->y + p->dwHeight, dwHeight) << c.lpName;
        }
    }
}

// The file the tool writes is a font of the engine: "addfont:" first, then a
// block that CGraphics_Font reads into glyphs whose rectangles on the packed
// texture hold exactly the strips of the source image.
TEST_F(ToolFontGen, WrittenFontLoadsAsAnEngineFont)
{
    Compile(kFour, {});
    CFile_Parser kParser;
    ASSERT_EQ(kParser.Load(kScratch.Path(L"strip.txt").c_str(), 0), Res_Ok);
    std::unique_ptr<CGraphics_Font> f(new CGraphics_Font);
    // The parser stands at the start of the file, so Load meets the "addfont:" line itself;
    // SFontFile, in contrast, reads that line before the glyphs.
    ASSERT_EQ(f->Load(&kParser, nullptr), Res_Ok);
    f->BuildCodePointMap();
    ASSERT_EQ(f->GetNumGlyphs(), 256u);
    EXPECT_EQ(f->GetGlowRadius(), 5.0f);
    CGraphics_FrameBuffer kTexture;
    ASSERT_EQ(kTexture.LoadFile(kScratch.Path(L"strip_sorted.tga").c_str(), FrameBuffer_FormatTGA), Res_Ok);
    for (size_t s = 0; s < kFour.kWidths.size(); ++s)
    {
        const CGraphics_Glyph* g = f->GetGlyph(static_cast<unsigned long>(33 + s));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->wCodePoint, 33 + s);
        // Size is asserted before the pixels are compared, so the loops below stay inside the
        // glyph's rectangle.
        ASSERT_EQ(g->w, kFour.kWidths[s] + 1.0f);
        ASSERT_EQ(g->h, 5.0f);
        for (unsigned long j = 0; j < 5; ++j)
            for (unsigned long i = 0; i < kFour.kWidths[s]; ++i)
                EXPECT_EQ(kTexture.GetColor(static_cast<unsigned long>(g->x) + i, static_cast<unsigned long>(g->y) + j),
                          SLinearFont::Pixel(static_cast<unsigned long>(s), i, j));
    }
    // The space takes the size of "!"; codes the image lacks are empty.
    EXPECT_EQ(f->GetGlyph(32)->w, f->GetGlyph(33)->w);
    // Code 200 still has an entry, as the table holds 256, but its width is 0.
    EXPECT_EQ(f->GetGlyph(200)->w, 0.0f);
}
