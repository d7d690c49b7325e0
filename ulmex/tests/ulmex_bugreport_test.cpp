// Bug reports: the stored form, save and load through a file, the order of
// the blocks, report texts with line breaks and of any length, and bad lines
// that must leave the other fields alone.
#include "ulmex_bugreport.h"

#include "core_test_blocktext.h"
#include "core_test_fuzz_blocktext.h"

#include "core_system_argumentdata.h"

#include <string>

using namespace blocktext;

namespace
{
// The weekday and the milliseconds are fixed marks, not values worked out from the date. The
// stored form has no place for them, so a test can tell whether loading left them alone.
SYSTEMTIME MakeTime(WORD wYear, WORD wMonth, WORD wDay, WORD wHour, WORD wMinute, WORD wSecond)
{
    SYSTEMTIME k{};
    k.wYear = wYear;
    k.wMonth = wMonth;
    k.wDay = wDay;
    k.wHour = wHour;
    k.wMinute = wMinute;
    k.wSecond = wSecond;
    k.wDayOfWeek = 3;
    k.wMilliseconds = 999;
    return k;
}

// Every field that the stored form keeps.
::testing::AssertionResult SameTime(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    // Weekday and milliseconds are left out: after a reload they are whatever the target report
    // held before, so comparing them would fail on a correct round trip.
    if (a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
        a.wMinute == b.wMinute && a.wSecond == b.wSecond)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.wMonth << "." << a.wDay << "." << a.wYear << " " << a.wHour << ":"
                                         << a.wMinute << ":" << a.wSecond << " against " << b.wMonth << "." << b.wDay
                                         << "." << b.wYear << " " << b.wHour << ":" << b.wMinute << ":" << b.wSecond;
}

// A report with known times, flags, text and two data values.
void Fill(CEngine_BugReport& k, const wchar_t* lpText)
{
    // The top bit is set on purpose. The flags are stored as a signed number, so 0x80000005 is
    // written as -2147483643 and has to come back as the same bits.
    k.SetFlags(0x80000005);
    *k.GetCreated() = MakeTime(2026, 3, 14, 9, 26, 53);
    *k.GetModified() = MakeTime(2027, 12, 31, 23, 59, 58);
    *k.GetReport() = lpText;
    k.GetData()->GetName()->Write(L"%s", L"context");
    // The backslash checks that data values, like the report text, survive storing. The negative
    // number below does the same for the sign.
    k.GetData()->GetDataByName(L"level", 1)->SetString(L"caves\\north");
    k.GetData()->GetDataByName(L"x", 1)->SetInt(-17);
}

// Returns a copy as std::wstring, so that comparisons look at the characters and not at two
// pointers.
std::wstring Text(CEngine_BugReport& k) { return k.GetReport()->Get(); }
} // namespace

TEST(BugReport, ConstructionTakesTheLocalTimeIntoBothDates)
{
    SYSTEMTIME kBefore;
    GetLocalTime(&kBefore);
    CEngine_BugReport k;
    EXPECT_EQ(k.GetFlags(), 0u);
    EXPECT_TRUE(k.GetReport()->IsClear());
    // Just the year is compared with the earlier clock reading, since finer fields can move on
    // between the two calls.
    EXPECT_EQ(k.GetCreated()->wYear, kBefore.wYear);
    EXPECT_TRUE(SameTime(*k.GetCreated(), *k.GetModified()));
    // Equal milliseconds show that both dates start out as the same moment.
    EXPECT_EQ(k.GetCreated()->wMilliseconds, k.GetModified()->wMilliseconds);
}

TEST(BugReport, SavesTheStoredFormInOneBlock)
{
    CEngine_BugReport k;
    Fill(k, L"door does not open");
    TempFile kFile(L"bugreport_form.txt");
    const Lines kLines = Save(k, kFile);
    // The object's block stands one level deeper than the saver's.
    const Lines kWant = {L"\t{",
                         L"\tflags: -2147483643",
                         L"\tcreated:",
                         L"\t\t{",
                         L"\t\tdate: 3.14.2026",
                         L"\t\ttime: 9.26.53",
                         L"\t\t}",
                         L"\tmodified:",
                         L"\t\t{",
                         L"\t\tdate: 12.31.2027",
                         L"\t\ttime: 23.59.58",
                         L"\t\t}",
                         L"\treport: door does not open",
                         L"\tadddata:"};
    // The data block and the closing brace follow the wanted lines, so the file must be longer.
    // Stopping here on a short file also keeps the loop below from reading past the end of kLines.
    ASSERT_GT(kLines.size(), kWant.size());
    // The comparison ends at "adddata:". The form of the data block is not fixed by this test,
    // apart from the brace that closes the report.
    for (size_t i = 0; i < kWant.size(); ++i)
        EXPECT_EQ(kLines[i], kWant[i]) << "line " << i;
    EXPECT_EQ(kLines.back(), L"\t}");
}

TEST(BugReport, SaveAndLoadGiveEqualFields)
{
    // These texts could be mistaken for file structure. The fifth would close the block early or
    // set the flags to 7 if its line breaks were stored raw. In the sixth, a backslash followed by
    // "n" must not come back as a line break. The last would be damaged if it were used as a
    // format string.
    const wchar_t* const kTexts[] = {
        L"", L"one line", L"  leading and trailing blanks  ", L"two\r\nlines and a\nbare feed\rand a return",
        L"} closes nothing\n}\nadddata:\nflags: 7", L"C:\\path\\new\\raw \\n written as text", L"\t%s %d 100%"};
    for (const wchar_t* lpText : kTexts)
    {
        CEngine_BugReport kFrom, kTo;
        // Only kFrom is filled, so equal fields in kTo must have come through the file.
        Fill(kFrom, lpText);
        RoundTrip(kFrom, kTo, L"bugreport_roundtrip.txt");
        EXPECT_EQ(kTo.GetFlags(), kFrom.GetFlags());
        EXPECT_TRUE(SameTime(*kTo.GetCreated(), *kFrom.GetCreated()));
        EXPECT_TRUE(SameTime(*kTo.GetModified(), *kFrom.GetModified()));
        EXPECT_EQ(Text(kTo), Text(kFrom));
        EXPECT_EQ(fuzztest::Written(*kTo.GetData()), fuzztest::Written(*kFrom.GetData()));
        // Comparing written bytes would not show a value that writing itself drops, so one value
        // is also read directly.
        EXPECT_EQ(kTo.GetData()->GetDataByName(L"x", 0)->GetInt(), -17);
    }
}

TEST(BugReport, LongTextsGoOnFurtherLinesAndComeBackWhole)
{
    std::wstring kLong;
    // 129 pieces of 7 characters and 771 of 6 make 5529 characters. Backslashes, line breaks and
    // closing braces fall at many offsets, so a split between lines may come close to any of them.
    for (int i = 0; i < 900; ++i)
        kLong += (i % 7 == 0) ? L"\\line\r\n" : L"word} ";
    ASSERT_GT(kLong.size(), 5000u);
    // The text has to fit a CSys_String whole, or it would already differ before saving.
    ASSERT_LT(kLong.size(), static_cast<size_t>(CSys_String::MaxLength));
    CEngine_BugReport kFrom, kTo;
    Fill(kFrom, kLong.c_str());
    const Lines kLines = Stripped(RoundTrip(kFrom, kTo, L"bugreport_long.txt"));
    EXPECT_EQ(Text(kTo), kLong);
    size_t dwMore = 0;
    for (const std::wstring& kLine : kLines)
    {
        EXPECT_LE(kLine.size(), 1020u);
        // Searching backwards from position 0 can match at the start of the line alone, and the
        // result adds 1 or 0 to the count.
        dwMore += kLine.rfind(L"reportmore: ", 0) == 0;
    }
    // Five lines of 1020 characters hold 5100, fewer than 5529, so at least six are needed: one
    // "report: " line and five that continue it.
    EXPECT_GE(dwMore, 5u);
    // The data block comes after the long text, so this value shows that reading went on at the
    // right line.
    EXPECT_EQ(kTo.GetData()->GetDataByName(L"x", 0)->GetInt(), -17);
}

TEST(BugReport, ModifiedBeforeCreatedFillsEachFieldFromItsBlock)
{
    CEngine_BugReport k;
    // Both the blocks and the lines inside "modified:" are in the opposite order to the one Save
    // writes. The numbers differ throughout, so a value put into the wrong date or field would
    // show.
    LoadLines(k,
              {L"{", L"\tmodified:", L"\t{", L"\t\ttime: 4.5.6", L"\t\tdate: 1.2.2003", L"\t}", L"\tcreated:", L"\t{",
               L"\t\tdate: 7.8.2009", L"\t\ttime: 10.11.12", L"\t}", L"}"},
              L"bugreport_order.txt");
    EXPECT_TRUE(SameTime(*k.GetCreated(), MakeTime(2009, 7, 8, 10, 11, 12)));
    EXPECT_TRUE(SameTime(*k.GetModified(), MakeTime(2003, 1, 2, 4, 5, 6)));
}

// Each line lands in a report filled by Fill; the fields it does not give,
// and the neighbours of those it gives, keep their values.
TEST(BugReport, BadLinesSetOnlyWhatTheyGive)
{
    struct SCase
    {
        const wchar_t* lpBlock; // "created:" or "modified:"
        const wchar_t* lpLine;
        SYSTEMTIME kWant;
    };
    // The same creation time that Fill sets. A case that expects c says that its line changes
    // nothing.
    const SYSTEMTIME c = MakeTime(2026, 3, 14, 9, 26, 53);
    // Numbers are taken from left to right until one cannot be read, and the fields after that
    // keep their values: "5.x.2001" sets the month alone, and "1e5.2.3" gives month 1 and stops at
    // the "e". There is no range check, and a WORD keeps the low 16 bits: 70001 becomes 4465,
    // 65537 becomes 1 and 65536 becomes 0. "timezone:" and "dates:" show that a keyword must match
    // as a whole.
    const SCase kCases[] = {
        {L"created:", L"date: 7.14.2030", MakeTime(2030, 7, 14, 9, 26, 53)},
        {L"created:", L"date: 7", MakeTime(2026, 7, 14, 9, 26, 53)},
        {L"created:", L"date: 7.20", MakeTime(2026, 7, 20, 9, 26, 53)},
        {L"created:", L"date:", c},
        {L"created:", L"date: x.y.z", c},
        {L"created:", L"date: 5.x.2001", MakeTime(2026, 5, 14, 9, 26, 53)},
        {L"created:", L"date: 70001.65537.4294967295", MakeTime(0xFFFF, 4465, 1, 9, 26, 53)},
        {L"created:", L"time: 1.2", MakeTime(2026, 3, 14, 1, 2, 53)},
        {L"created:", L"time: 65535.65536.7", MakeTime(2026, 3, 14, 65535, 0, 7)},
        {L"created:", L"timezone: 1.2.3", c},
        {L"created:", L"dates: 1.2.3", c},
        {L"created:", L"date: 1e5.2.3", MakeTime(2026, 1, 14, 9, 26, 53)},
    };
    for (const SCase& kCase : kCases)
    {
        CEngine_BugReport k;
        Fill(k, L"kept");
        // The "report:" line after the inner block shows that a bad line neither ends the report
        // early nor swallows what follows.
        LoadLines(k, {L"{", kCase.lpBlock, L"{", kCase.lpLine, L"}", L"report: new", L"}"}, L"bugreport_bad.txt");
        EXPECT_TRUE(SameTime(*k.GetCreated(), kCase.kWant)) << kCase.lpLine;
        // The weekday is not worked out again from a new date.
        EXPECT_EQ(k.GetCreated()->wDayOfWeek, 3) << kCase.lpLine;
        EXPECT_EQ(k.GetCreated()->wMilliseconds, 999) << kCase.lpLine;
        EXPECT_TRUE(SameTime(*k.GetModified(), MakeTime(2027, 12, 31, 23, 59, 58))) << kCase.lpLine;
        EXPECT_EQ(Text(k), L"new") << kCase.lpLine;
        EXPECT_EQ(k.GetFlags(), 0x80000005u) << kCase.lpLine;
    }
}

TEST(BugReport, BrokenFilesKeepWhatTheyDoNotGiveAndSayWhenTheyEndEarly)
{
    {
        // "created:" without its block reads nothing and the next lines count.
        CEngine_BugReport k;
        Fill(k, L"kept");
        LoadLines(k, {L"{", L"created:", L"flags: 12", L"unknown: 1 2 3", L"flags: x", L"}"}, L"bugreport_broken.txt");
        // The line after "created:" must not be lost in the search for a brace. The later "flags:
        // x" holds no number and leaves the 12 in place.
        EXPECT_EQ(k.GetFlags(), 12u);
        EXPECT_TRUE(SameTime(*k.GetCreated(), MakeTime(2026, 3, 14, 9, 26, 53)));
        EXPECT_EQ(Text(k), L"kept");
    }
    {
        // Cut in the middle of the created block: what was read stays.
        LogCapture kLog;
        CEngine_BugReport k;
        Fill(k, L"kept");
        LoadLines(k, {L"{", L"flags: 1", L"created:", L"{", L"date: 1.2.1999"}, L"bugreport_cut.txt");
        EXPECT_EQ(k.GetFlags(), 1u);
        // The date was read before the file ended and is kept, while the time still comes from
        // Fill.
        EXPECT_TRUE(SameTime(*k.GetCreated(), MakeTime(1999, 1, 2, 9, 26, 53)));
        EXPECT_TRUE(kLog.Has(L"ends without its closing"));
    }
    {
        LogCapture kLog;
        CEngine_BugReport k;
        Fill(k, L"kept");
        EXPECT_EQ(k.LoadFromFile(L"no_such_folder\\missing.bug", nullptr), Res_Error);
        EXPECT_EQ(k.Load(nullptr, nullptr), Res_Error);
        EXPECT_TRUE(kLog.Has(L"CEngine_BugReport::Load: no parser given"));
        // Neither failed load may clear the report before it finds out that there is nothing to
        // read.
        EXPECT_EQ(Text(k), L"kept");
    }
}

TEST(BugReport, CopiesTakeEveryField)
{
    CEngine_BugReport kFrom;
    Fill(kFrom, L"copied\nreport");
    // Copy construction and assignment are separate paths, so each gets its own target. Both
    // targets start without the values of Fill, and a field left out of either would differ.
    CEngine_BugReport kCopy(kFrom), kAssigned;
    kAssigned = kFrom;
    for (CEngine_BugReport* k : {&kCopy, &kAssigned})
    {
        EXPECT_EQ(k->GetFlags(), kFrom.GetFlags());
        EXPECT_TRUE(SameTime(*k->GetCreated(), *kFrom.GetCreated()));
        EXPECT_TRUE(SameTime(*k->GetModified(), *kFrom.GetModified()));
        EXPECT_EQ(Text(*k), Text(kFrom));
        EXPECT_EQ(fuzztest::Written(*k->GetData()), fuzztest::Written(*kFrom.GetData()));
    }
}

TEST(BugReport, SavingWithoutAnOpenFileFails)
{
    CEngine_BugReport k;
    Fill(k, L"lost");
    // This saver was never opened, so the failure has to reach the caller as Res_Error instead of
    // a save that seems to work.
    CFile_Saver kClosed;
    EXPECT_EQ(k.Save(&kClosed), Res_Error);
    EXPECT_EQ(k.Save(nullptr), Res_Error);
    EXPECT_EQ(k.SaveToFile(L"no_such_folder\\report.bug"), Res_Error);
}
