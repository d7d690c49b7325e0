// The frame pacer on given times, its wait on the real clock and the limit's
// setting text.
#include "ulmex_framepacer.h"

#include "core_test_log.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <random>
#include <string>
#include <vector>

namespace
{
// A row drives one fresh pacer through its times in order. aTimes and aWaits are read with the
// same index, so both lists must have the same length.
struct SPaceCase
{
    const char* lpName;
    unsigned long dwLimit;
    std::vector<double> aTimes;
    std::vector<unsigned long> aWaits; // per time: 0 a frame, else the milliseconds to wait
};

int HasLine(const std::vector<std::wstring>& aLines, const wchar_t* lpPart)
{
    for (const std::wstring& kLine : aLines)
        if (kLine.find(lpPart) != std::wstring::npos)
            return 1;
    return 0;
}
} // namespace

TEST(FramePacer, FramesComeAtTheLimitAndALateOneSetsThePaceAfresh)
{
    // In the last row 5000 is held to 1000, a period of 1 ms: 1.0005 still waits 1, where a period
    // of 0.2 ms would already give a frame.
    const SPaceCase aCases[] = {
        {"no limit: a frame every pass", 0, {0.0, 0.0001, 0.0002}, {0, 0, 0}},
        {"the first frame at once", 30, {5.0}, {0}},
        {"before its time: the milliseconds left, rounded up", 30, {1.0, 1.001, 1.02, 1.0333}, {0, 33, 14, 1}},
        {"on time the pace holds", 25, {2.0, 2.0401, 2.081, 2.1201}, {0, 0, 0, 0}},
        {"a little late the pace holds", 25, {2.0, 2.05, 2.07, 2.0801}, {0, 0, 10, 0}},
        {"a long frame: the next one a period after it", 25, {2.0, 3.0, 3.02, 3.0401}, {0, 0, 20, 0}},
        {"a limit over the most is the most", 5000, {1.0, 1.0005, 1.0011}, {0, 1, 0}},
    };
    for (const SPaceCase& kCase : aCases)
    {
        SCOPED_TRACE(kCase.lpName);
        CEngine_FramePacer kPacer;
        kPacer.SetLimit(kCase.dwLimit);
        unsigned long dwFrames = 0;
        for (size_t i = 0; i < kCase.aTimes.size(); ++i)
        {
            EXPECT_EQ(kPacer.TimeToNextFrame(kCase.aTimes[i]), kCase.aWaits[i]) << "at " << kCase.aTimes[i];
            // A wait of 0 means a frame was given and the comparison adds 1 for it; passes told to
            // wait must not raise the pacer's own count.
            dwFrames += kCase.aWaits[i] == 0;
        }
        EXPECT_EQ(kPacer.GetNumFrames(), dwFrames);
    }
}

TEST(FramePacer, TheLoopWaitsAwayTheRestOfEachFrame)
{
    // The game's loop takes every message before its idle pass.
    MSG kMessage{};
    while (PeekMessageW(&kMessage, nullptr, 0, 0, PM_REMOVE))
        ;
    CEngine_FramePacer kPacer;
    kPacer.SetLimit(50);
    const ULONGLONG qwStart = GetTickCount64();
    unsigned long dwPasses = 0;
    // The ten-second bound ends the loop even if the eleventh frame never comes.
    while (kPacer.GetNumFrames() < 11 && GetTickCount64() - qwStart < 10000)
    {
        kPacer.WaitForFrame();
        ++dwPasses;
    }
    // The tick count moves in steps of roughly 10 to 16 ms, so the bound below is 190 and not the
    // full 200.
    const ULONGLONG qwTaken = GetTickCount64() - qwStart;
    // Ten periods of 20 ms lie between the first frame and the eleventh; a
    // loop that spun would pass thousands of times.
    EXPECT_GE(qwTaken, 190u);
    EXPECT_LT(dwPasses, 200u) << "the idle passes wait, they do not spin";

    kPacer.SetLimit(0);
    EXPECT_EQ(kPacer.WaitForFrame(), 1) << "without a limit every pass draws";
}

TEST(FramePacer, TheSettingTextGivesALimitOrNoneWithALine)
{
    struct SText
    {
        const wchar_t* lpText;
        unsigned long dwLimit;
        // Null and empty text mean that no limit was asked for and log nothing; the other refused
        // texts, "0" among them, give 0 and a line.
        int bLogged;
    } aTexts[] = {
        {nullptr, 0, 0}, {L"", 0, 0},      {L"30", 30, 0}, {L"1", 1, 0},          {L"1000", 1000, 0},
        {L"0", 0, 1},    {L"1001", 0, 1},  {L"-5", 0, 1},      {L"30fps", 0, 1},      {L" 30", 0, 1},
        {L"abc", 0, 1},  {L"+30", 0, 1},   {L"99999999999999999999", 0, 1},
    };
    for (const SText& kText : aTexts)
    {
        SCOPED_TRACE(kText.lpText ? std::string(kText.lpText, kText.lpText + wcslen(kText.lpText)) : "null");
        logtest::CScratchLog kLog(L"frame_limit_log.htm");
        EXPECT_EQ(FrameLimitFromText(kText.lpText), kText.dwLimit);
        EXPECT_EQ(HasLine(kLog.Lines(), L"Frame limit"), kText.bLogged);
    }
}

// Seeded texts of digits, signs, blanks and letters: a limit only from a
// text of digits alone, and then its value, never above the most.
TEST(FramePacer, SeededSettingTextsGiveALimitOnlyFromDigits)
{
    std::mt19937 kRandom(20261221u);
    // 31 of the 40 characters are digits, so short texts are often digits alone while long ones
    // nearly always hold a stray. The index below leaves out the terminating null.
    const wchar_t kAlphabet[] = L"0123456789012345678901234567890 +-.xf\t\x00e9\xFFFF";
    logtest::CScratchLog kLog(L"frame_limit_fuzz_log.htm");
    const unsigned long dwMost = CEngine_FramePacer::MaxLimit;
    for (int i = 0; i < 3000; ++i)
    {
        std::wstring kText;
        for (int n = static_cast<int>(kRandom() % 25); n > 0; --n)
            kText += kAlphabet[kRandom() % (sizeof(kAlphabet) / sizeof(kAlphabet[0]) - 1)];
        const unsigned long dwLimit = FrameLimitFromText(kText.c_str());
        SCOPED_TRACE(std::string(kText.begin(), kText.end()));
        ASSERT_LE(dwLimit, dwMost);
        // A result of 0 is not looked into further, since it may stand for a refused text.
        if (dwLimit)
        {
            ASSERT_EQ(kText.find_first_not_of(L"0123456789"), std::wstring::npos);
            ASSERT_EQ(std::wcstoul(kText.c_str(), nullptr, 10), dwLimit);
        }
    }
}

TEST(FramePacer, TheEnvironmentNamesTheLimit)
{
    SetEnvironmentVariableW(L"KYR_FRAME_LIMIT", L"40");
    EXPECT_EQ(FrameLimitFromEnvironment(), 40u);
    SetEnvironmentVariableW(L"KYR_FRAME_LIMIT", L"012345678901234567890123456789012345");
    EXPECT_EQ(FrameLimitFromEnvironment(), 0u) << "a text too long for the buffer";
    // Null removes the variable, so later tests in this process do not inherit a limit.
    SetEnvironmentVariableW(L"KYR_FRAME_LIMIT", nullptr);
    EXPECT_EQ(FrameLimitFromEnvironment(), 0u);
}
