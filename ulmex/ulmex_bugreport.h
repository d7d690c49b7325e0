// One bug report: a free flag word, the local date and time it was created
// and last changed, the report text and a data node for anything else.
//
// Stored form, inside one block:
//     flags: <flag word>
//     created:  { date: month.day.year  time: hour.minute.second }
//     modified: { the same two lines }
//     report: <text>
//     reportmore: <further text>      (zero or more)
//     adddata:  <the data node's block>
// Milliseconds and the day of the week are not stored. The text is written
// with "\n", "\r" and "\\" for line feed, carriage return and backslash, so
// it stays on its line; a backslash before any other character is read as
// itself, so texts written before the escapes read as they were. Text past
// ChunkLength characters goes on "reportmore:" lines that Load appends.
#pragma once

#include <windows.h>

#include "ulmex_api.h"

#include "core_file_ioobject.h"
#include "core_system_datanode.h"
#include "core_system_string.h"

class ULMEX_API CEngine_BugReport : public CFile_IOObject
{
public:
    enum
    {
        ChunkLength = 1000, // escaped characters of one "report:" or "reportmore:" line
    };

    // Flags 0, created and modified now.
    CEngine_BugReport();
    CEngine_BugReport(const CEngine_BugReport& kOther);
    CEngine_BugReport& operator=(const CEngine_BugReport& kOther);
    ~CEngine_BugReport() override;

    // Reads the lines of the current block up to its "}". Every line is
    // matched by its first word; unknown lines are skipped, and a field no
    // line gives keeps its value. Each number of "date:" and "time:" is read
    // as an unsigned 32-bit value and its low 16 bits are stored; a line
    // with fewer than three numbers sets only those it has. A "created:" or
    // "modified:" not followed by a "{" line reads nothing. A block without
    // its closing "}" is read to the end with a log warning. Res_Ok; a null
    // parser gives Res_Error and a log line.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    // Res_Error when the outer block cannot be opened; a "created:" or
    // "modified:" block that cannot be opened stays without its two lines.
    Result Save(CFile_Saver* lpSaver) override;

    // Created becomes the local time now and modified a copy of it; Res_Ok.
    Result GenerateTime();

    DWORD GetFlags() const { return dwFlags; }
    Result SetFlags(DWORD dwValue)
    {
        dwFlags = dwValue;
        return Res_Ok;
    }
    CSys_String* GetReport() { return &strReport; }
    CSys_DataNode* GetData() { return &kData; }
    SYSTEMTIME* GetCreated() { return &stCreated; }
    SYSTEMTIME* GetModified() { return &stModified; }

private:
    static void SaveTime(CFile_Saver* lpSaver, const wchar_t* lpKeyword, const SYSTEMTIME& kTime);
    static void LoadTime(CFile_Parser* lpParser, SYSTEMTIME& kTime);
    void SaveReport(CFile_Saver* lpSaver) const;
    void AppendReport(const wchar_t* lpEscaped);

    DWORD dwFlags;
    SYSTEMTIME stCreated;
    SYSTEMTIME stModified;
    CSys_String strReport;
    CSys_DataNode kData;
};
