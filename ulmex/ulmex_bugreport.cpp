/*
 * Keeps a bug report in memory and moves it to and from a text block of keyword lines. Save writes
 * the fields in a fixed order; Load matches each line by its keyword and hands the parser to
 * LoadTime or the data node where a nested block follows. SaveReport and AppendReport are a pair:
 * one escapes and cuts the text, the other turns it back and joins it, so the escapes must change
 * in both.
 */
#include "ulmex_bugreport.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_file_report.h"
#include "core_system_text.h"

#include <cwchar>

namespace
{
// The rest of a line after its keyword and one blank.
const wchar_t* AfterKeyword(const wchar_t* lpLine, const wchar_t* lpKeyword)
{
    // The length is added unchecked, so the line must already have matched this keyword; callers
    // test it with RecognizeWord first.
    const wchar_t* p = lpLine + wcslen(lpKeyword);
    // One blank is the separator that saving writes; further blanks belong to the text.
    if (*p == L' ' || *p == L'\t')
        ++p;
    return p;
}

// Scans up to three "%u" numbers separated by dots and stores the low 16
// bits of each one read; the others keep their values.
void ScanTriple(const wchar_t* lpText, WORD& wFirst, WORD& wSecond, WORD& wThird)
{
    unsigned int a = 0, b = 0, c = 0;
    // "5.12" gives 2 and leaves wThird alone; text without a number gives 0 or EOF, which fails
    // all three tests.
    const int n = swscanf(lpText, L"%u.%u.%u", &a, &b, &c);
    if (n >= 1)
        wFirst = static_cast<WORD>(a & 0xFFFF);
    if (n >= 2)
        wSecond = static_cast<WORD>(b & 0xFFFF);
    if (n >= 3)
        wThird = static_cast<WORD>(c & 0xFFFF);
}
} // namespace

CEngine_BugReport::CEngine_BugReport() : dwFlags(0), stCreated{}, stModified{}
{
    GenerateTime();
}

CEngine_BugReport::CEngine_BugReport(const CEngine_BugReport& kOther)
    : CFile_IOObject(kOther), dwFlags(kOther.dwFlags), stCreated(kOther.stCreated), stModified(kOther.stModified),
      strReport(kOther.strReport), kData(kOther.kData)
{
}

CEngine_BugReport& CEngine_BugReport::operator=(const CEngine_BugReport& kOther)
{
    if (this == &kOther)
        return *this;
    dwFlags = kOther.dwFlags;
    stCreated = kOther.stCreated;
    stModified = kOther.stModified;
    strReport = kOther.strReport;
    kData = kOther.kData;
    return *this;
}

CEngine_BugReport::~CEngine_BugReport() {}

Result CEngine_BugReport::GenerateTime()
{
    GetLocalTime(&stCreated);
    stModified = stCreated;
    return Res_Ok;
}

void CEngine_BugReport::SaveTime(CFile_Saver* lpSaver, const wchar_t* lpKeyword, const SYSTEMTIME& kTime)
{
    lpSaver->Write(0, L"%s", lpKeyword);
    if (lpSaver->StartBlock() != Res_Ok)
        return;
    lpSaver->Write(0, L"date: %d.%d.%d", kTime.wMonth, kTime.wDay, kTime.wYear);
    lpSaver->Write(0, L"time: %d.%d.%d", kTime.wHour, kTime.wMinute, kTime.wSecond);
    lpSaver->EndBlock();
}

void CEngine_BugReport::SaveReport(CFile_Saver* lpSaver) const
{
    // Escapes are never split between two lines.
    wchar_t szChunk[ChunkLength + 4];
    const wchar_t* p = strReport.Get();
    // The loop runs at least once, so an empty text still writes "report:" and loading clears
    // older text. 2500 plain characters give lines of 1000, 1000 and 500.
    const wchar_t* lpKeyword = L"report";
    do
    {
        unsigned long n = 0;
        // An escape takes two places, so one that starts at index 999 makes a line of 1001
        // characters; the spare room in szChunk holds that and the terminator.
        for (; p && *p && n < ChunkLength; ++p)
        {
            const wchar_t c = *p;
            if (c == L'\n' || c == L'\r' || c == L'\\')
            {
                szChunk[n++] = L'\\';
                szChunk[n++] = c == L'\n' ? L'n' : (c == L'\r' ? L'r' : L'\\');
            }
            else
                szChunk[n++] = c;
        }
        szChunk[n] = 0;
        lpSaver->Write(0, L"%s: %s", lpKeyword, szChunk);
        lpKeyword = L"reportmore";
    } while (p && *p);
}

Result CEngine_BugReport::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    // Written signed but read with %u, which accepts a minus sign: 0xFFFFFFFF goes out as -1 and
    // comes back unchanged.
    lpSaver->Write(0, L"flags: %d", static_cast<int>(dwFlags));
    SaveTime(lpSaver, L"created:", stCreated);
    SaveTime(lpSaver, L"modified:", stModified);
    SaveReport(lpSaver);
    lpSaver->Write(0, L"adddata:");
    kData.Save(lpSaver);
    lpSaver->EndBlock();
    return Res_Ok;
}

void CEngine_BugReport::AppendReport(const wchar_t* lpEscaped)
{
    wchar_t szText[Parser_LineSize];
    unsigned long n = 0;
    for (const wchar_t* p = lpEscaped; *p && n < Parser_LineSize - 1; ++p)
    {
        wchar_t c = *p;
        // A pair is consumed whole, so an escaped backslash followed by n stays a backslash and an
        // n. A lone backslash at the end is kept.
        if (c == L'\\' && (p[1] == L'n' || p[1] == L'r' || p[1] == L'\\'))
        {
            ++p;
            c = *p == L'n' ? L'\n' : (*p == L'r' ? L'\r' : L'\\');
        }
        szText[n++] = c;
    }
    szText[n] = 0;
    strReport += szText;
}

void CEngine_BugReport::LoadTime(CFile_Parser* lpParser, SYSTEMTIME& kTime)
{
    wchar_t szLine[Parser_LineSize];
    // The block must come next, after any empty lines.
    const unsigned long dwStart = lpParser->GetOffset();
    Result kRead;
    do
        kRead = lpParser->GetBlockLine(szLine);
    while (kRead == Res_Ok && !szLine[0]);
    if (kRead != Res_Ok || szLine[0] != L'{')
    {
        // Steps back so that Load reads this line itself; otherwise a "modified:" right after a
        // bare "created:" would be lost.
        lpParser->SetOffset(dwStart);
        return;
    }
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        if (RecognizeWord(L"date:", szLine))
            ScanTriple(AfterKeyword(szLine, L"date:"), kTime.wMonth, kTime.wDay, kTime.wYear);
        else if (RecognizeWord(L"time:", szLine))
            ScanTriple(AfterKeyword(szLine, L"time:"), kTime.wHour, kTime.wMinute, kTime.wSecond);
    }
}

Result CEngine_BugReport::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    if (!lpParser)
    {
        FileReport(Log_Error, L"CEngine_BugReport::Load: no parser given");
        return Res_Error;
    }
    wchar_t szLine[Parser_LineSize];
    szLine[0] = 0;
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        if (RecognizeWord(L"flags:", szLine))
        {
            unsigned int dwValue = 0;
            if (swscanf(AfterKeyword(szLine, L"flags:"), L"%u", &dwValue) == 1)
                dwFlags = dwValue;
        }
        else if (RecognizeWord(L"created:", szLine))
            LoadTime(lpParser, stCreated);
        else if (RecognizeWord(L"modified:", szLine))
            LoadTime(lpParser, stModified);
        else if (RecognizeWord(L"report:", szLine))
        {
            // Starts the text over, so "report:" must come before its "reportmore:" lines.
            strReport.Clear();
            AppendReport(AfterKeyword(szLine, L"report:"));
        }
        else if (RecognizeWord(L"reportmore:", szLine))
            AppendReport(AfterKeyword(szLine, L"reportmore:"));
        else if (RecognizeWord(L"adddata:", szLine))
            kData.Load(lpParser, lpCallback);
        // Emptied before each read, so the test after the loop sees what the last call left, not
        // an older line.
        szLine[0] = 0;
    }
    if (szLine[0] != L'}')
        FileReport(Log_Warning, L"CEngine_BugReport::Load: the report in '%s' ends without its closing '}'",
                   lpParser->GetFilename());
    return Res_Ok;
}
