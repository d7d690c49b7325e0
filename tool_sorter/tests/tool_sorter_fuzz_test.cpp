// tool_sorter on mutated sheets and series images: every run ends in time
// with 0 or 1 and writes no more tiles than the sheet can hold.
#include "core_test_fuzz_tools.h"
#include "core_test_packages.h"

#include <gtest/gtest.h>

namespace
{
// Counts the .tga files lying directly in the folder. A folder that is missing or holds none gives
// 0.
unsigned long CountTiles(const std::wstring& kFolder)
{
    WIN32_FIND_DATAW kFound;
    HANDLE h = FindFirstFileW((kFolder + L"\\*.tga").c_str(), &kFound);
    unsigned long n = 0;
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    // FindFirstFileW has already delivered the first match, so it is counted before the next one
    // is asked for.
    do
        ++n;
    while (FindNextFileW(h, &kFound));
    FindClose(h);
    return n;
}
} // namespace

// Each mutated input replaces the same file. The callbacks never empty the tiles folder, so its
// count covers the names written by all runs so far.
TEST(ToolSorterFuzz, MutatedSheetsAndSeries)
{
    ScratchFolder kScratch(L"sorter_fuzz");
    kScratch.MakeFolder(L"tiles");
    kScratch.MakeFolder(L"series");
    // Unmutated, this 16x8 sheet gives 2 x 2 = 4 tiles of 8x4, half the limit checked below.
    const fuzztest::Bytes kSheet = fuzztest::PatternTga(16, 8);
    fuzztest::FuzzTool(
        10001, kSheet, 4,
        [&](const fuzztest::Bytes& kInput) {
            kScratch.MakeFile(L"sheet.tga", std::string(kInput.begin(), kInput.end()));
            return RunProgram(ProgramBesideTest(L"tool_sorter.exe"),
                              {L"sorter_fuzz", L"-split", L"-width", L"8", L"-height", L"4", L"-in",
                               L"sorter_fuzz\\sheet", L"-out", L"sorter_fuzz\\tiles"},
                              60000);
        },
        [&](const SProgramRun& kRun, size_t i) {
            EXPECT_LE(CountTiles(kScratch.Path(L"tiles")), 8u) << "input " << i << "\n" << kRun.kOutput;
        });
    fuzztest::FuzzTool(10002, fuzztest::PatternTga(8, 4), 3, [&](const fuzztest::Bytes& kInput) {
        // Both numbers get the same bytes. Without -end, the sorter stops at 0000 if that does not
        // load, otherwise it goes on to 0001.
        kScratch.MakeFile(L"series\\0000.tga", std::string(kInput.begin(), kInput.end()));
        kScratch.MakeFile(L"series\\0001.tga", std::string(kInput.begin(), kInput.end()));
        return RunProgram(ProgramBesideTest(L"tool_sorter.exe"),
                          {L"sorter_fuzz", L"-width", L"16", L"-height", L"8", L"-in", L"sorter_fuzz\\series", L"-out",
                           L"sorter_fuzz\\sheet_out"},
                          60000);
    });
}
