// The bug reports of the open map as the "Debugging" tab reads them: one
// record per ".bug" file found below the map folder (the game's bug-report
// command writes them), with the reported position, text, date and time.
//
// A report is a block text file; only lines that begin, after blanks and
// tabs, with "position:" (three numbers), "addtext:" (the rest of the line),
// "date:" (day.month.year) or "time:" (hour:minute:second) are read, the last
// of a kind winning. The tests run in that order on the line as earlier
// matches shortened it, so a text that begins with "date:" also gives the
// date. A file that cannot be read keeps an all-zero record. The path is
// kept whole, however long.
//
// Main thread only.
#pragma once

#include <windows.h>

#include <string>

#include "core_file_virtualmemory.h"
#include "core_math_vector.h"
#include "core_templates.h"

struct _SBugData
{
    enum : unsigned long
    {
        TextSize = 2048
    };
    std::wstring kFile;
    CMath_Vector3 vPosition = CMath_Vector3(0.0f, 0.0f, 0.0f);
    wchar_t szText[TextSize] = L"";
    SYSTEMTIME kTime = {};
};
typedef TPArray<_SBugData, 128> BugList;

// Reads one report into the record (left as it was when the file cannot be
// loaded). 1 when it loaded.
Result ReadBugReport(const wchar_t* lpPath, _SBugData& kData);

// The folder walk of the bug list: every file whose extension is ".bug" or a
// leading part of it (".b", ".bu"; case-sensitive) becomes a record of the
// list given as user data.
class _CTree : public CFile_TreeParser
{
public:
    Result OnFile(const wchar_t* lpFolder, const wchar_t* lpName, const wchar_t* lpExtension, void* lpUserData) override
    {
        return ProcessFile(lpFolder, lpName, lpExtension, lpUserData);
    }
    // 1 always.
    Result ProcessFile(const wchar_t* lpFolder, const wchar_t* lpName, const wchar_t* lpExtension, void* lpUserData);
};
