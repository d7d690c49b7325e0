// The credits: the two file readers (with their keyword tables and a fuzz
// run), the fade rule, and the parts' clocks.
#include "game_scene_credits.h"

#include "core_test_files.h"
#include "core_test_fuzz.h"
#include "core_test_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Checks the credits in two ways: text files written through CTestFiles go through the readers,
// and the moving parts are stepped by hand without activating the scene. The reader tests compare
// the parsed blocks and lines, then feed mutated files to both readers. The timing tests set a
// part's start value themselves and call Move until it reports its end, so the number of calls
// gives the running time.
std::wstring WriteText(CTestFiles& kFiles, const wchar_t* lpName, const std::wstring& kText)
{
    return kFiles.WithBytes(lpName, fuzztest::Wide(kText));
}
} // namespace

TEST(CreditsReaders, FlagAndNewLinesTables)
{
    struct SFlag
    {
        const wchar_t* lpText;
        unsigned long dwFlag;
    };
    // The match is exact: a capital letter or a trailing space already falls back to 4, the same
    // value as for empty text.
    for (const SFlag& c : {SFlag{L"centered", 16}, SFlag{L"right", 2}, SFlag{L"Centered", 4}, SFlag{L"", 4},
                           SFlag{L"centered ", 4}, SFlag{L"left", 4}})
        EXPECT_EQ(CScene_CreditsScrollableNames::ParseFlag(c.lpText), c.dwFlag)
            << "\"" << std::wstring(c.lpText).size();
    struct SCount
    {
        const wchar_t* lpText;
        unsigned long dwCount;
    };
    // Leading digits count and the rest is ignored, so "12 rows" gives 12. A negative number gives
    // 0 and does not wrap to a huge unsigned count.
    for (const SCount& c : {SCount{L"3", 3}, SCount{L"x", 0}, SCount{L"-2", 0}, SCount{L"", 0}, SCount{L"12 rows", 12}})
        EXPECT_EQ(CScene_CreditsScrollableNames::ParseNewLines(c.lpText), c.dwCount);
}

TEST(CreditsReaders, BlocksAndLinesFromFiles)
{
    CTestFiles kFiles;
    // The unknown "noise" line between the blocks must not end the reading, and the second block
    // has no title, which must leave kTitle clear and not carry over "Design".
    const std::wstring kBlocks =
        WriteText(kFiles, L"blocks.txt",
                  L"addblock:\r\n{\r\n\ttitle: Design\r\n\ttext: World building\r\n"
                  L"\ttext: Rules\r\n}\r\nnoise: 1\r\naddblock:\r\n{\r\n\ttext: Alone\r\n}\r\n");
    CScene_CreditsMainNames kNames;
    ASSERT_EQ(kNames.ReadFile(kBlocks.c_str()), Res_Ok);
    ASSERT_EQ(kNames.kBlocks.GetNumItems(), 2u);
    EXPECT_STREQ(kNames.kBlocks[0]->kTitle.Get(), L"Design");
    ASSERT_EQ(kNames.kBlocks[0]->kLines.GetNumItems(), 2u);
    EXPECT_STREQ(kNames.kBlocks[0]->kLines[1]->Get(), L"Rules");
    EXPECT_TRUE(kNames.kBlocks[1]->kTitle.IsClear());

    // The first entry has no flag and must get 4; the third has no text but still counts as a
    // line, with its -5 new lines turned into 0.
    const std::wstring kLines =
        WriteText(kFiles, L"lines.txt",
                  L"addcreditsline:\r\n{\r\n\ttext: Left\r\n\tnewlines: 0\r\n}\r\n"
                  L"addcreditsline:\r\n{\r\n\ttext: Right\r\n\tflag: right\r\n\tnewlines: 1\r\n}\r\n"
                  L"addcreditsline:\r\n{\r\n\tflag: centered\r\n\tnewlines: -5\r\n}\r\n");
    CScene_CreditsScrollableNames kScroll;
    ASSERT_EQ(kScroll.ReadFile(kLines.c_str()), Res_Ok);
    ASSERT_EQ(kScroll.kLines.GetNumItems(), 3u);
    EXPECT_STREQ(kScroll.kLines[0]->kText.Get(), L"Left");
    EXPECT_EQ(kScroll.kLines[0]->dwFlag, 4u);
    EXPECT_EQ(kScroll.kLines[0]->dwNewLines, 0u);
    EXPECT_EQ(kScroll.kLines[1]->dwFlag, 2u);
    EXPECT_EQ(kScroll.kLines[1]->dwNewLines, 1u);
    EXPECT_EQ(kScroll.kLines[2]->dwFlag, 16u);
    EXPECT_EQ(kScroll.kLines[2]->dwNewLines, 0u);
}

TEST(CreditsReaders, UnreadableFilesGiveEmptyListsAndALogLine)
{
    // Created before the reads so that both failures land in this log.
    logtest::CScratchLog kLog(L"game_kyr_credits_readers.html");
    CScene_CreditsMainNames kNames;
    CScene_CreditsScrollableNames kScroll;
    EXPECT_EQ(kNames.ReadFile(L"no\\such\\credits_blocks.txt"), Res_Error);
    EXPECT_EQ(kScroll.ReadFile(L"no\\such\\credits_lines.txt"), Res_Error);
    EXPECT_EQ(kNames.kBlocks.GetNumItems(), 0u);
    EXPECT_EQ(kScroll.kLines.GetNumItems(), 0u);
    const std::wstring kText = kLog.Text();
    EXPECT_NE(kText.find(L"no\\such\\credits_blocks.txt"), std::wstring::npos);
    EXPECT_NE(kText.find(L"no\\such\\credits_lines.txt"), std::wstring::npos);
}

// Property: any bytes read as either credits file give lists (maybe empty)
// within the bounds, never a crash or a hang.
TEST(CreditsReaders, FuzzBothReaders)
{
    using namespace fuzztest;
    const std::vector<Bytes> kSeeds = {
        Wide(L"addblock:\r\n{\r\n\ttitle: A\r\n\ttext: B\r\n}\r\n"),
        Wide(L"addcreditsline:\r\n{\r\n\ttext: A\r\n\tflag: right\r\n\tnewlines: 2\r\n}\r\n"),
        Narrow("addcreditsline:\n{\ntext: x\nnewlines: 9\n}\n"),
    };
    std::vector<Bytes> kPieces;
    // The two numbers lie just outside the 32-bit ranges: one below the smallest signed value and
    // one above the largest unsigned value.
    for (const wchar_t* lpText : {L"{", L"}", L"\r\n", L"\t", L"addblock:", L"addcreditsline:", L"title:", L"text:",
                                  L"flag:", L"newlines:", L"-2147483649", L"4294967296", L"texture:"})
        kPieces.push_back(Wide(lpText, false));
    kPieces.push_back(Wide(std::wstring(3000, L'x'), false));
    CMutator kMutator(0x82C4ED17u, kSeeds, kPieces);
    CBounds kBounds;
    CTestFiles kFiles;
    const std::wstring kPath = kFiles.Path(L"fuzz.txt");
    for (size_t i = 0; i < 300; ++i)
    {
        const Bytes kInput = kMutator.Next();
        // CREATE_ALWAYS empties the file first, so a short input is not followed by the tail of a
        // longer one from an earlier round.
        HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD dwWritten = 0;
        // An empty input still leaves a file of zero bytes, which both readers then get.
        if (!kInput.empty())
            WriteFile(h, kInput.data(), static_cast<DWORD>(kInput.size()), &dwWritten, nullptr);
        CloseHandle(h);
        kBounds.Begin();
        // New objects each round, so lists cannot grow from one input to the next.
        CScene_CreditsMainNames kNames;
        CScene_CreditsScrollableNames kScroll;
        // The results are ignored because a broken file may be refused or partly read; only the
        // bounds matter.
        kNames.ReadFile(kPath.c_str());
        kScroll.ReadFile(kPath.c_str());
        if (!kBounds.End(i))
            break;
    }
}

TEST(CreditsFade, Table)
{
    struct SCase
    {
        float t;
        float a;
    };
    // The opacity follows the smaller of t and 8 - t, held between 0 and 1: at 7.5 s that is 0.5,
    // at -1 s it is 0.
    for (const SCase& c : {SCase{-1.0f, 0.0f}, SCase{0.0f, 0.0f}, SCase{0.5f, 0.5f}, SCase{1.0f, 1.0f},
                           SCase{7.0f, 1.0f}, SCase{7.5f, 0.5f}, SCase{8.0f, 0.0f}})
        EXPECT_FLOAT_EQ(CreditsFade(c.t, 8.0f), c.a) << "t = " << c.t;
}

TEST(CreditsParts, ClocksOfTheLogoBlocksAndPictures)
{
    // Ticks of 16 ms from the start values of Activate.
    const float fStep = 0.016f;
    // Gives the seconds up to and including the call that reports the end, hence n + 1. The cap of
    // 100000 turns a part that never ends into a failed comparison instead of a hang.
    auto TicksUntil = [&](auto&& kMove) {
        int n = 0;
        while (!kMove() && n < 100000)
            ++n;
        return (n + 1) * fStep;
    };
    CScene_CreditsLogo kLogo;
    kLogo.fTimer = -3.0f;
    // From -3 to 8 is 11 s: 688 ticks of 0.016 s make 11.008 s, inside the tolerance.
    EXPECT_NEAR(TicksUntil([&] { return kLogo.Move(fStep); }), 11.0f, 0.05f);
    EXPECT_FLOAT_EQ(kLogo.fTimer, 0.0f);

    CScene_CreditsMainNames kNames;
    kNames.kBlocks.Add();
    kNames.kBlocks.Add();
    kNames.fTimer = -3.0f;
    // Stops at the change to block 1 as well as at the end. The first block carries the 3 s lead,
    // so it takes 11 s; the second takes 8 s.
    EXPECT_NEAR(TicksUntil([&] { return kNames.Move(fStep) || kNames.dwBlock == 1; }), 11.0f, 0.05f);
    EXPECT_NEAR(TicksUntil([&] { return kNames.Move(fStep); }), 8.0f, 0.05f);
    CScene_CreditsMainNames kNone;
    // With no blocks the very first call reports the end.
    EXPECT_EQ(kNone.Move(fStep), 1);

    CScene_CreditsSequel kSequel;
    kSequel.fTimer = -3.0f;
    // 51 s is the 3 s lead plus 48 s, which fits six pictures of 8 s.
    EXPECT_NEAR(TicksUntil([&] { return kSequel.Move(fStep); }), 51.0f, 0.2f);
    EXPECT_EQ(kSequel.dwPicture, 6u);
}

TEST(CreditsParts, ScrollingWithoutLinesEndsAfterIndexTwo)
{
    CScene_CreditsScrollableNames kScroll;
    // From -20 to the view height of 100 is 120 px, which at 0.5 px a tick takes 240 ticks.
    kScroll.fOffset = -20.0f;
    const float fViewHeight = 100.0f;
    int dTicks = 0;
    // The call to Move that reports the end is not counted, and DropLineAbove does not run after
    // it. The cap keeps a scroll that never ends from hanging the test.
    while (!kScroll.Move() && dTicks < 10000)
    {
        kScroll.DropLineAbove(fViewHeight);
        ++dTicks;
    }
    // 0.5 px a tick to pass the view's height, then three more frames.
    EXPECT_EQ(kScroll.dwFirstLine, 3u);
    EXPECT_EQ(dTicks, 2 * 120 + 3);
}

TEST(CreditsParts, LineOpacityBands)
{
    struct SCase
    {
        float y;
        float a;
    };
    // The two edges differ: 100 px below the top gives 0.5, while 250 px above the bottom gives
    // 0.75. On straight ramps that means 200 px at the top and about 333 px at the bottom.
    for (const SCase& c : {SCase{-10.0f, 0.0f}, SCase{0.0f, 0.0f}, SCase{100.0f, 0.5f}, SCase{200.0f, 1.0f},
                           SCase{500.0f, 1.0f}, SCase{750.0f, 0.75f}, SCase{1000.0f, 0.0f}})
        EXPECT_FLOAT_EQ(CScene_CreditsScrollableNames::LineOpacity(c.y, 1000.0f), c.a) << "y = " << c.y;
}
