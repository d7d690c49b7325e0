// Bug reports saved to and loaded from their own files: CEngine_BugReport's
// SaveToFile and LoadFromFile beside a plain fprintf / fscanf loop that
// writes and reads the same fields (flags, two dates and times, the text and
// two data values) without blocks, escapes or a data node. Best of five
// rounds taken in turn, as the machine is shared.
#include "bench_clock.h"
#include "ulmex_bugreport.h"

#include "core_system_argumentdata.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Shared by saving, loading, cleaning up and the conversion to time per report, so that they cover
// the same files.
const int kReports = 500;

// GetTempPathW returns the folder with its trailing backslash, so the name is appended directly.
// Both sides build their paths through this inside the timed loops and carry the same cost.
std::wstring TempPath(const wchar_t* lpName, int n)
{
    wchar_t szFolder[MAX_PATH];
    GetTempPathW(MAX_PATH, szFolder);
    return std::wstring(szFolder) + lpName + std::to_wstring(n) + L".txt";
}

// Contains one line break, which the report has to carry through its file and which main replaces
// for the plain side. It is plain ASCII, so narrowing it to char loses nothing.
const wchar_t* const kText = L"The door in the north cave does not open after the second lever; the quest log "
                             L"still shows the old step.\nSeen twice, after loading a save made at the camp fire. "
                             L"Steps: pull lever A, walk to the door, use it.";

// File i belongs to report i. Later rounds save under the same names.
double OursSave(std::vector<CEngine_BugReport>& kReports)
{
    const double t = Now();
    for (size_t i = 0; i < kReports.size(); ++i)
        kReports[i].SaveToFile(TempPath(L"bench_bug_ours_", static_cast<int>(i)).c_str());
    return Now() - t;
}

// Reads the files of a preceding OursSave. Each file goes into a fresh report, so nothing carries
// over from the one before.
double OursLoad(int& dCheck)
{
    const double t = Now();
    for (int i = 0; i < kReports; ++i)
    {
        CEngine_BugReport k;
        k.LoadFromFile(TempPath(L"bench_bug_ours_", i).c_str(), nullptr);
        // Adding flags and text length makes the result depend on what was loaded. The sum runs on
        // over all rounds.
        dCheck += static_cast<int>(k.GetFlags() + k.GetReport()->StrLen());
    }
    return Now() - t;
}

// The array sizes are tied to PlainLoad: its scan widths 1023 and 63 leave one place each for the
// terminating zero.
struct SPlain
{
    unsigned int dwFlags;
    SYSTEMTIME kCreated, kModified;
    char szText[1024];
    int iValue;
    char szLevel[64];
};

// Writes the same record into every file. The field order and labels here must match the scan
// formats of PlainLoad.
double PlainSave(const SPlain& k)
{
    const double t = Now();
    for (int i = 0; i < kReports; ++i)
    {
        FILE* f = _wfopen(TempPath(L"bench_bug_plain_", i).c_str(), L"w");
        if (!f)
            continue;
        fprintf(f, "flags: %u\n", k.dwFlags);
        // Dates are written as month, day, year, then hour, minute and second, for example
        // 3.14.2024 9.5.0, without leading zeros.
        fprintf(f, "created: %d.%d.%d %d.%d.%d\n", k.kCreated.wMonth, k.kCreated.wDay, k.kCreated.wYear,
                k.kCreated.wHour, k.kCreated.wMinute, k.kCreated.wSecond);
        fprintf(f, "modified: %d.%d.%d %d.%d.%d\n", k.kModified.wMonth, k.kModified.wDay, k.kModified.wYear,
                k.kModified.wHour, k.kModified.wMinute, k.kModified.wSecond);
        fprintf(f, "report: %s\n", k.szText);
        fprintf(f, "level: %s\nx: %d\n", k.szLevel, k.iValue);
        fclose(f);
    }
    return Now() - t;
}

double PlainLoad(int& dCheck)
{
    const double t = Now();
    for (int i = 0; i < kReports; ++i)
    {
        FILE* f = _wfopen(TempPath(L"bench_bug_plain_", i).c_str(), L"r");
        if (!f)
            continue;
        // Zeroed, so a scan that fails leaves an empty text and strlen still finds an end.
        SPlain k{};
        // Receives the date parts so that they are parsed like the rest. They are not copied into
        // the record.
        unsigned int a[6], b[6];
        fscanf(f, "flags: %u\n", &k.dwFlags);
        fscanf(f, "created: %u.%u.%u %u.%u.%u\n", &a[0], &a[1], &a[2], &a[3], &a[4], &a[5]);
        fscanf(f, "modified: %u.%u.%u %u.%u.%u\n", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
        // [^\n] takes the text with its blanks up to the line end, where %s would stop at the
        // first blank. This is why the plain text must not contain a line break.
        fscanf(f, "report: %1023[^\n]\n", k.szText);
        fscanf(f, "level: %63[^\n]\nx: %d\n", k.szLevel, &k.iValue);
        fclose(f);
        // The same sum as in OursLoad: flags plus text length.
        dCheck += static_cast<int>(k.dwFlags + strlen(k.szText));
    }
    return Now() - t;
}

double Best(double a, double b) { return a < b ? a : b; }
} // namespace

int main()
{
    std::vector<CEngine_BugReport> kOurs(kReports);
    SPlain kPlain{};
    for (CEngine_BugReport& k : kOurs)
    {
        k.SetFlags(5);
        *k.GetReport() = kText;
        k.GetData()->GetDataByName(L"level", 1)->SetString(L"caves\\north");
        k.GetData()->GetDataByName(L"x", 1)->SetInt(-17);
    }
    kPlain.dwFlags = 5;
    // The dates come from the first report, so the plain side writes real values of the same kind.
    kPlain.kCreated = *kOurs[0].GetCreated();
    kPlain.kModified = *kOurs[0].GetModified();
    // The plain line cannot hold the line break; it stands as a blank.
    std::string kNarrow(kText, kText + wcslen(kText));
    // Exchanges one character for one, so the text keeps its length and the two check sums remain
    // comparable.
    for (char& c : kNarrow)
        c = c == '\n' ? ' ' : c;
    snprintf(kPlain.szText, sizeof(kPlain.szText), "%s", kNarrow.c_str());
    snprintf(kPlain.szLevel, sizeof(kPlain.szLevel), "%s", "caves\\north");
    kPlain.iValue = -17;

    double dOursSave = 1e9, dOursLoad = 1e9, dPlainSave = 1e9, dPlainLoad = 1e9;
    int dCheckOurs = 0, dCheckPlain = 0;
    // Saving comes before loading in each round, as the loads read the files just written. Taking
    // the two sides in turn spreads a slow spell of the machine over both.
    for (int r = 0; r < 5; ++r)
    {
        dOursSave = Best(dOursSave, OursSave(kOurs));
        dPlainSave = Best(dPlainSave, PlainSave(kPlain));
        dOursLoad = Best(dOursLoad, OursLoad(dCheckOurs));
        dPlainLoad = Best(dPlainLoad, PlainLoad(dCheckPlain));
    }
    // Runs after the last round, as all rounds use the same file names, and lies outside the
    // timings.
    for (int i = 0; i < kReports; ++i)
    {
        DeleteFileW(TempPath(L"bench_bug_ours_", i).c_str());
        DeleteFileW(TempPath(L"bench_bug_plain_", i).c_str());
    }
    // Turns seconds for a whole pass into microseconds per report: 1e6 / 500 = 2,000, so 0.05 s
    // becomes 100 us.
    const double us = 1e6 / kReports;
    printf("bug reports: %d files of %d characters of text, best of 5 rounds\n", kReports,
           static_cast<int>(wcslen(kText)));
    // The ratio is plain time over ours: above 1 the report class is faster, and 0.5 means it
    // takes twice as long.
    printf("save: ours %.1f us per report, plain fprintf %.1f us, ratio plain / ours %.2f\n", dOursSave * us,
           dPlainSave * us, dPlainSave / dOursSave);
    printf("load: ours %.1f us per report, plain fscanf %.1f us, ratio plain / ours %.2f\n", dOursLoad * us,
           dPlainLoad * us, dPlainLoad / dOursLoad);
    // Printing the sums keeps the loaded values in use and shows whether both sides read the same
    // amount.
    printf("(checks %d %d)\n", dCheckOurs, dCheckPlain);
    return 0;
}
