// Runs the real tool_sorter on image series the tests write.

#include "core_test_packages.h"
#include "core_test_process.h"

#include "core_graphics_framebuffer.h"

#include <gtest/gtest.h>

namespace
{
SProgramRun Sort(const std::vector<std::wstring>& kArguments)
{
    return RunProgram(ProgramBesideTest(L"tool_sorter.exe"), kArguments);
}

// Gives each pixel a colour that tells its tile and place. Tile 3 at x 3, y 2 has 200, 90 and 105
// in its three lower bytes, which is 0xFFC85A69. For tiles 0 to 3 of 8x4 pixels no part exceeds
// 255, so none spills into its neighbour; a tile 4 would give 260.
unsigned long TilePixel(unsigned long dwTile, unsigned long x, unsigned long y)
{
    return 0xFF000000u | ((dwTile * 60 + 20) << 16) | ((x * 30) << 8) | (y * 50 + 5);
}

// A failed ASSERT leaves only this helper, and the calling test goes on with its next statement.
void WriteTile(const std::wstring& kPath, unsigned long dwTile)
{
    CGraphics_FrameBuffer kImage;
    kImage.Create(8, 4);
    for (unsigned long y = 0; y < 4; ++y)
        for (unsigned long x = 0; x < 8; ++x)
            kImage.SetColor(x, y, TilePixel(dwTile, x, y));
    ASSERT_EQ(kImage.SaveToFile(kPath.c_str(), 0), Res_Ok);
}

// The load and size checks are ASSERTs so that no pixel is read from an image that is missing or
// has another size.
void ExpectTile(const std::wstring& kPath, unsigned long dwTile)
{
    CGraphics_FrameBuffer kImage;
    ASSERT_EQ(kImage.LoadFile(kPath.c_str(), 0), Res_Ok) << "missing " << std::string(kPath.begin(), kPath.end());
    ASSERT_EQ(kImage.GetWidth(), 8u);
    ASSERT_EQ(kImage.GetHeight(), 4u);
    for (unsigned long y = 0; y < 4; ++y)
        for (unsigned long x = 0; x < 8; ++x)
            EXPECT_EQ(kImage.GetColor(x, y), TilePixel(dwTile, x, y)) << dwTile << " " << x << "," << y;
}
} // namespace

// The sheet made by the first run is the input of the second, so the tiles that come back must
// match the ones written at the start, pixel by pixel.
TEST(ToolSorter, SortsASeriesIntoASheetAndSplitsItBack)
{
    ScratchFolder kScratch(L"sorter_scratch");
    kScratch.MakeFolder(L"series");
    kScratch.MakeFolder(L"tiles");
    for (unsigned long i = 0; i < 4; ++i)
    {
        wchar_t szName[32];
        _snwprintf(szName, 32, L"series\\%04lu.tga", i);
        WriteTile(kScratch.Path(szName), i);
    }

    // The first argument fills the place of the input folder. It has no leading dash, so the flag
    // reader passes over it.
    SProgramRun kSort = Sort({L"sorter_scratch", L"-width", L"16", L"-height", L"8", L"-in", L"sorter_scratch\\series",
                              L"-out", L"sorter_scratch\\sheet"});
    ASSERT_TRUE(kSort.bFinished) << kSort.kOutput;
    EXPECT_EQ(0u, kSort.dwExitCode) << kSort.kOutput;
    EXPECT_NE(std::string::npos, kSort.kOutput.find("...flag: output width 16\n")) << kSort.kOutput;

    // Two columns of 8x4 cells: tile k at (8 (k mod 2), 4 (k div 2)).
    CGraphics_FrameBuffer kSheet;
    ASSERT_EQ(kSheet.LoadFile(kScratch.Path(L"sheet.tga").c_str(), 0), Res_Ok);
    ASSERT_EQ(kSheet.GetWidth(), 16u);
    ASSERT_EQ(kSheet.GetHeight(), 8u);
    // Tile 3 starts at (8, 4), so this is its inner pixel (3, 2). The next check reads the first
    // pixel of tile 2, which opens the second row.
    EXPECT_EQ(kSheet.GetColor(8 + 3, 4 + 2), TilePixel(3, 3, 2));
    EXPECT_EQ(kSheet.GetColor(0, 4), TilePixel(2, 0, 0));

    // For splitting, -width and -height are the size of a tile. The offset of 10 names the four
    // tiles 0010 to 0013.
    SProgramRun kSplit = Sort({L"sorter_scratch", L"-split", L"-width", L"8", L"-height", L"4", L"-in",
                               L"sorter_scratch\\sheet", L"-out", L"sorter_scratch\\tiles", L"-offset", L"10"});
    ASSERT_TRUE(kSplit.bFinished) << kSplit.kOutput;
    EXPECT_EQ(0u, kSplit.dwExitCode) << kSplit.kOutput;
    for (unsigned long i = 0; i < 4; ++i)
    {
        wchar_t szName[32];
        _snwprintf(szName, 32, L"tiles\\%04lu.tga", i + 10);
        ExpectTile(kScratch.Path(szName), i);
    }
}

// A run must end by itself with a non-zero exit code and print a line marked ">>> ".
TEST(ToolSorter, BadInputGivesAMessageAndNonZeroExit)
{
    ScratchFolder kScratch(L"sorter_bad");
    struct Case { const char* name; std::vector<std::wstring> args; };
    // The last two cases fail before a file is touched: one for its absent size, the other already
    // while its flags are read.
    const Case cases[] = {
        {"missing series", {L"x", L"-width", L"16", L"-height", L"8", L"-in", L"sorter_bad\\none", L"-out", L"sorter_bad\\s"}},
        {"missing sheet", {L"x", L"-split", L"-width", L"8", L"-height", L"4", L"-in", L"sorter_bad\\none", L"-out", L"sorter_bad"}},
        {"no size", {L"x", L"-in", L"sorter_bad\\none"}},
        {"unknown flag", {L"x", L"-bogus"}},
    };
    for (const Case& c : cases)
    {
        SProgramRun kRun = Sort(c.args);
        ASSERT_TRUE(kRun.bFinished) << c.name;
        EXPECT_NE(0u, kRun.dwExitCode) << c.name << "\n" << kRun.kOutput;
        EXPECT_NE(std::string::npos, kRun.kOutput.find(">>> ")) << c.name << "\n" << kRun.kOutput;
    }
}
