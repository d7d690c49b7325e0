// The log side of the writer: the log's lock, the markup around log lines,
// the HTML frame and tables, and opening and closing the process log.
#include "core_system_log.h"
#include "core_system_thread.h"

#include <windows.h>
#include <cstdio>
#include <cwchar>

// Wraps text in HTML markup written through a CFile_Saver, and opens and closes the process log
// made from it. OpenLogFile finds a usable file and writes a header that leaves nested tables
// open; what is logged lands inside them until CloseLogFile writes the footer that closes them.
// Start functions therefore need their matching End functions, with the same inner-table flag. Log
// is the saver the table helpers fall back to when given null, and the only one whose grouped
// writes take the shared lock; while it is null, those fallbacks write nothing.
CFile_Saver* Log = nullptr;

namespace
{
// Shared by CLogScope, EnterLogLock and GetLogSynchronizer. Functions here hold it while calling
// others that take it again, as WriteLogStartEntries does with WriteHtmlTableStart, so one thread
// must be able to enter it repeatedly, with one End for each Begin.
CSys_Synchronizer gkLogSynchronizer;

// Holds the log's lock across several writes when the saver is the log, so
// that a table or a whole message of one thread is never split by another.
class CLogScope
{
public:
    // The comparison with Log is made once and kept in bLocked, so the destructor releases exactly
    // what was taken even if Log changes in between. A null saver, or one that is not the log,
    // takes no lock.
    explicit CLogScope(CFile_Saver* lpSaver) : bLocked(lpSaver && lpSaver == Log)
    {
        if (bLocked)
            gkLogSynchronizer.Begin();
    }
    ~CLogScope()
    {
        if (bLocked)
            gkLogSynchronizer.End();
    }
    // A copy would call End a second time for a single Begin.
    CLogScope(const CLogScope&) = delete;
    CLogScope& operator=(const CLogScope&) = delete;

private:
    bool bLocked;
};

// Can still return null, when both the argument and Log are null, so callers test the result
// before they write.
CFile_Saver* Target(CFile_Saver* lpSaver) { return lpSaver ? lpSaver : Log; }

// Writes pieces as lines of their own.
void WriteLines(CFile_Saver* lpSaver, const wchar_t* const* lpLines, size_t dwCount)
{
    // Each piece is itself the format string, so a literal percent sign has to be doubled: "100%%"
    // arrives in the file as "100%".
    for (size_t i = 0; i < dwCount; ++i)
        lpSaver->Write(0, lpLines[i]);
}

// Lets callers pass a braced list; N is deduced from it, so no count has to be kept in step with
// the lines.
template <size_t N> void WriteLines(CFile_Saver* lpSaver, const wchar_t* const (&kLines)[N])
{
    WriteLines(lpSaver, kLines, N);
}

// Writes a piece straight behind what stands on the current line, followed
// by a line end.
void WriteLineTail(CFile_Saver* lpSaver, const wchar_t* lpPiece)
{
    // The length is passed and no formatting takes place, so the piece goes out as it stands. This
    // keeps a closing tag on the same line as the text it closes.
    lpSaver->WriteUnits(lpPiece, static_cast<unsigned long>(std::wcslen(lpPiece)));
    lpSaver->WriteLineEnd();
}

const wchar_t* const kMetaLine = L"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-16\">";

// The style sheet, one rule after the other: selector, then its properties.
// A null entry ends a rule.
const wchar_t* const kStyleSheet[] = {
    L"TD",
    L"font-family : Verdana, Arial, Helvetica, sans-serif;",
    L"font-size : 11px;",
    L"text-align: left;",
    nullptr,
    L"TEXTAREA",
    L"BACKGROUND-COLOR: #ffffff;",
    L"BORDER-TOP-COLOR: black;",
    L"BORDER-LEFT-COLOR: black;",
    L"BORDER-RIGHT-COLOR: black;",
    L"BORDER-BOTTOM-COLOR: black;",
    L"BORDER-TOP-WIDTH: 1px;",
    L"BORDER-LEFT-WIDTH: 1px;",
    L"BORDER-RIGHT-WIDTH: 1px;",
    L"BORDER-BOTTOM-WIDTH: 1px;",
    L"FONT-SIZE: 10px;",
    L"FONT-FAMILY: Verdana,Helvetica;",
    L"text-indent: 3px;",
    nullptr,
    L"body",
    L"scrollbar-face-color: #dddddd;",
    L"scrollbar-shadow-color: #aaaaaa;",
    L"scrollbar-highlight-color: #dddddd;",
    L"scrollbar-3dlight-color: #aaaaaa;",
    L"scrollbar-darkshadow-color: #aaaaaa;",
    L"scrollbar-track-color: #ffffff;",
    L"scrollbar-arrow-color: #000000;",
    L"font-family : Verdana, Arial, Helvetica, sans-serif;",
    L"font-size : 11px;",
    L"font-weight : normal;",
    L"padding-top : 0;",
    L"padding-right : 0;",
    L"padding-bottom : 0;",
    L"padding-left : 0;",
    L"margin-top : 0;",
    L"margin-right : 0;",
    L"margin-bottom : 0;",
    L"margin-left : 0;",
    nullptr,
    L".font_normal",
    L"font-family: Verdana, Arial, Helvetica, sans-serif;",
    L"font-size: 11px;",
    L"font-weight: normal;",
    L"color: #000000;",
    nullptr,
    L".font_warning",
    L"font-family: Verdana, Arial, Helvetica, sans-serif;",
    L"font-size: 11px;",
    L"font-weight: normal;",
    L"color: #ff6600;",
    nullptr,
    L".font_error",
    L"font-family: Verdana, Arial, Helvetica, sans-serif;",
    L"font-size: 11px;",
    L"font-weight: normal;",
    L"color: #ff0000;",
    nullptr,
    L".font_header1",
    L"font-family: Verdana;",
    L"font-size: 18px;",
    L"font-weight: bold;",
    L"line-height: 200%;",
    L"color: #a00000;",
    L"margin-left: 10;",
    nullptr,
    L".font_header2",
    L"font-family: Verdana;",
    L"font-size: 14px;",
    L"font-weight: bold;",
    L"line-height: 200%;",
    L"color: #600000;",
    L"margin-left: 10;",
    nullptr,
    L".font_header3",
    L"font-family: Verdana;",
    L"font-size: 11px;",
    L"font-weight: bold;",
    L"line-height: 200%;",
    L"color: #006000;",
    L"margin-left: 5;",
    nullptr,
    L".font_const",
    L"font-family: \"Courier New\", Courier, mono;",
    L"font-size: 13px;",
    L"font-weight: normal;",
    L"color: #0000ff;",
    nullptr,
};

// Walks the table with one state: the entry after a null, or the very first, is a selector, and
// the rest are properties. "TD" gives the lines "TD" and "{", its properties follow, and the null
// writes "}". The table must end with a null or the last rule stays unclosed. Selectors are used
// as format strings and must not contain a percent sign; properties may, as in "line-height:
// 200%;".
void WriteStyleSheet(CFile_Saver* lpSaver)
{
    bool bSelector = true;
    for (const wchar_t* lpEntry : kStyleSheet)
    {
        if (!lpEntry)
        {
            lpSaver->Write(0, L"\t}");
            bSelector = true;
        }
        else if (bSelector)
        {
            lpSaver->Write(0, lpEntry);
            lpSaver->Write(0, L"\t{");
            bSelector = false;
        }
        else
            lpSaver->Write(0, L"\t%s", lpEntry); // as an argument: taken literally
    }
}

// The head of an HTML document up to and including "</style>".
void WriteHead(CFile_Saver* lpSaver, const wchar_t* lpTitle, bool bBlankBeforeStyle)
{
    // The body is left to the caller, since BeginHtml and WriteHtmlHeader continue with different
    // ones. A null title becomes an empty one.
    lpSaver->Write(0, L"<html>");
    lpSaver->Write(0, L"<head>");
    lpSaver->Write(0, L"<title>%s</title>", lpTitle ? lpTitle : L"");
    lpSaver->Write(0, kMetaLine);
    if (bBlankBeforeStyle)
        lpSaver->Write(0, L"");
    lpSaver->Write(0, L"<style type=\"text/css\">");
    WriteStyleSheet(lpSaver);
    lpSaver->Write(0, L"</style>");
    lpSaver->Write(0, L"</head>");
}

// Opening pieces of the icon table of levels 2, 3 and 8.
void WriteIconTableStart(CFile_Saver* lpSaver, const wchar_t* lpImage, const wchar_t* lpClass)
{
    // Table, row, cell and span all stay open so that the message text falls inside the span. The
    // closing branch of WriteHtmlTag ends them in reverse order.
    lpSaver->Write(0, L"<table width=\"100%%\" border=\"0\" align=\"left\" cellpadding=\"5\" cellspacing=\"0\" "
                      L"class=\"table\">");
    lpSaver->Write(0, L" <tr>");
    lpSaver->Write(0, L"  <td width=\"40\"><img src=\"%s\"></td>", lpImage);
    lpSaver->Write(0, L"  <td width=\"100%%\"><span class=\"%s\">", lpClass);
}

// Null means that the level has no span; WriteHtmlTag then writes nothing for it, neither opening
// nor closing.
const wchar_t* SpanClass(unsigned long dwLevel)
{
    switch (dwLevel)
    {
    case Log_Normal: return L"font_normal";
    case Log_Header1: return L"font_header1";
    case Log_Header2: return L"font_header2";
    case Log_Header3: return L"font_header3";
    case Log_Const: return L"font_const";
    default: return nullptr;
    }
}
} // namespace

// A caller that needs a sequence of calls kept together, such as a row's start, content and end,
// can hold this lock around them; the locks taken inside simply nest.
CSys_Synchronizer* GetLogSynchronizer() { return &gkLogSynchronizer; }

// Returns 1 only when the lock was taken. LeaveLogLock releases without checking, so it may be
// called only after a 1, once for each.
int CFile_Saver::EnterLogLock()
{
    if (this != Log)
        return 0;
    gkLogSynchronizer.Begin();
    return 1;
}

void CFile_Saver::LeaveLogLock() { gkLogSynchronizer.End(); }

Result CFile_Saver::WriteLevelMarkup(unsigned long dwType, int bOpening) { return WriteHtmlTag(this, dwType, bOpening); }

Result CFile_Saver::BeginHtml(const wchar_t* lpTitle)
{
    CLogScope kScope(this);
    WriteHead(this, lpTitle, false);
    // The row is left open without a cell, so the caller supplies the cells before EndHtml closes
    // the row and the table.
    WriteLines(this, {
                         L"<body bgcolor=#FFFFFF leftmargin=0 topmargin=0 marginwidth=0 marginheight=0>",
                         L"<table bgcolor=#FFFFFF width=\"100%%\" border=\"0\" cellpadding=\"10\" cellspacing=\"0\">",
                         L"\t<tr> ",
                     });
    return Res_Ok;
}

Result CFile_Saver::EndHtml()
{
    CLogScope kScope(this);
    WriteLines(this, {L"\t</tr>", L"</table>", L"</body>", L"</html>"});
    return Res_Ok;
}

Result WriteHtmlTag(CFile_Saver* lpSaver, unsigned long dwType, int bOpen)
{
    // Unlike the table helpers, a null saver is not replaced by Log here; nothing is written and
    // the result is still Res_Ok.
    if (!lpSaver)
        return Res_Ok;
    CLogScope kScope(lpSaver);
    // The low 16 bits select the level, while Log_NoBreak is tested on the whole value, so a level
    // can be combined with the flag.
    unsigned long dwLevel = dwType & 0xFFFF;
    bool bBreak = (dwType & Log_NoBreak) == 0;
    switch (dwLevel)
    {
    case Log_Warning:
    case Log_Error:
    case Log_NormalIcon:
        // Only the value 1 opens; any other value closes. Opening and closing must get the same
        // level, because it decides whether a table or a span is ended.
        if (bOpen == 1)
        {
            if (dwLevel == Log_Warning)
                WriteIconTableStart(lpSaver, L"images/log_warning.jpg", L"font_warning");
            else if (dwLevel == Log_Error)
                WriteIconTableStart(lpSaver, L"images/log_error.gif", L"font_error");
            else
                WriteIconTableStart(lpSaver, L"images/log_normal.jpg", L"font_normal");
        }
        else
        {
            WriteLineTail(lpSaver, L"  </span></td>");
            lpSaver->Write(0, L" </tr>");
            lpSaver->Write(0, L"</table>");
            // Log_NoBreak is honoured only for Log_NormalIcon; warnings and errors are followed by
            // a break in either case.
            if (bBreak || dwLevel != Log_NormalIcon)
                lpSaver->Write(0, L"<br>");
        }
        break;
    default:
        if (const wchar_t* lpClass = SpanClass(dwLevel))
        {
            if (bOpen == 1)
                lpSaver->Write(0, L"<span class=\"%s\">", lpClass);
            else
            {
                WriteLineTail(lpSaver, L"</span>");
                if (bBreak)
                    lpSaver->Write(0, L"<br>");
            }
        }
        break;
    }
    return Res_Ok;
}

Result WriteHtmlHeader(CFile_Saver* lpSaver, const wchar_t* lpTitle)
{
    if (!lpSaver)
        return Res_Ok;
    CLogScope kScope(lpSaver);
    WriteHead(lpSaver, lpTitle, true);
    lpSaver->Write(0, L"");
    WriteLines(lpSaver, {
                            L"<body background=\"images/background.jpg\" text=\"#000000\">",
                            L"<table width=\"100%%\" border=\"0\" align=\"center\" cellpadding=\"3\" cellspacing=\"0\">",
                            L"\t<tr>",
                            L"\t\t<td width=\"50\">&nbsp;</td>",
                            L"\t\t<td>",
                            L"<br>",
                        });
    // Opens the frame table with its inner table, whose cell receives the log's content. The
    // footer's WriteHtmlTableEnd(lpSaver, 1) relies on the inner-table flag being 1 here.
    WriteHtmlTableStart(lpSaver, L" ", 0xFFFFFF, 95, 3, 1, 3);
    return Res_Ok;
}

Result WriteHtmlFooter(CFile_Saver* lpSaver)
{
    if (!lpSaver)
        return Res_Ok;
    CLogScope kScope(lpSaver);
    // The frame table goes first because it lies inside the outer cell that the following lines
    // close.
    WriteHtmlTableEnd(lpSaver, 1);
    WriteLines(lpSaver, {
                            L"<br>",
                            L"\t\t</td>",
                            L"\t\t<td width=\"50\">&nbsp;</td>",
                            L"\t</tr>",
                            L"</table>",
                            L"</body>",
                            L"</html>",
                        });
    return Res_Ok;
}

Result WriteHtmlTableStart(CFile_Saver* lpSaver, const wchar_t* lpTitle, unsigned long dwColor)
{
    return WriteHtmlTableStart(lpSaver, lpTitle, dwColor, 95, 3, 1, 3);
}

Result WriteHtmlTableStart(CFile_Saver* lpSaver, const wchar_t* lpTitle, unsigned long dwColor, unsigned long dwWidth)
{
    return WriteHtmlTableStart(lpSaver, lpTitle, dwColor, dwWidth, 3, 1, 3);
}

Result WriteHtmlTableStart(CFile_Saver* lpSaver, const wchar_t* lpTitle, unsigned long dwColor, unsigned long dwWidth,
                           unsigned long dwPadding, int bInnerTable, unsigned long dwColumns)
{
    if (!(lpSaver = Target(lpSaver)))
        return Res_Ok;
    CLogScope kScope(lpSaver);
    wchar_t szColor[16];
    // Six digits with leading zeros, so 0x006000 becomes "006000" and not "6000". _snwprintf does
    // not terminate a text that fills the buffer, hence the explicit zero after it.
    _snwprintf(szColor, 16, L"%06x", static_cast<unsigned>(dwColor));
    szColor[15] = 0;
    lpSaver->Write(0,
                   L"<table width=\"%d%%\" border=\"0\" align=\"center\" cellpadding=\"%d\" cellspacing=\"0\" "
                   L"bgcolor=\"#%s\"",
                   static_cast<int>(dwWidth), static_cast<int>(dwPadding), szColor);
    // The table tag begun by the previous write is still unfinished: its style attribute runs over
    // this write and the next, which ends with the closing bracket. The three must stay together
    // and in this order.
    lpSaver->Write(0, L"\tstyle=\"border-width: 0; border-top: solid 1px; border-right: solid 1px; border-left: "
                      L"solid 1px;");
    lpSaver->Write(0, L"\tborder-bottom: solid 1px; border-color: #000000;\">");
    lpSaver->Write(0, L"\t<tr width=\"%d%%\" bgcolor=\"#006000\">", static_cast<int>(dwWidth));
    lpSaver->Write(0, L"\t\t<td height=\"18\" colspan=\"%d\"> ", static_cast<int>(dwColumns));
    lpSaver->Write(0, L"\t\t\t<div align=\"center\"><strong><font color=\"#FFFFFF\">%s</font></strong></div>",
                   lpTitle ? lpTitle : L"");
    WriteLines(lpSaver, {L"\t\t</td>", L"\t</tr>", L"\t<tr>"});
    // With 1, a cell and a nested table with its own open cell follow, so text can be written at
    // once. With any other value only the row is open, and the caller writes the cells.
    // WriteHtmlTableEnd must get the same value.
    if (bInnerTable == 1)
        WriteLines(lpSaver, {
                                L"\t\t<td width=\"50%%\" height=\"20\"><div align=\"left\">",
                                L"<table width=\"95%%\" border=\"0\" align=\"center\" cellpadding=\"3\" "
                                L"cellspacing=\"0\">",
                                L"<tr><td>",
                            });
    return Res_Ok;
}

// Fits tables begun with the shorter WriteHtmlTableStart forms, which also use an inner table.
Result WriteHtmlTableEnd(CFile_Saver* lpSaver) { return WriteHtmlTableEnd(lpSaver, 1); }

Result WriteHtmlTableEnd(CFile_Saver* lpSaver, int bInnerTable)
{
    if (!(lpSaver = Target(lpSaver)))
        return Res_Ok;
    CLogScope kScope(lpSaver);
    // The nested table and its cell end before the row that contains them.
    if (bInnerTable == 1)
        WriteLines(lpSaver, {L"</td></tr></table>", L"\t\t</div></td>"});
    WriteLines(lpSaver, {L"\t</tr>", L"</table>"});
    return Res_Ok;
}

Result WriteHtmlTableRowStart(CFile_Saver* lpSaver, unsigned long)
{
    // A single write, so unlike the multi-line helpers it needs no CLogScope to stay in one piece.
    if ((lpSaver = Target(lpSaver)))
        lpSaver->Write(0, L"<tr>");
    return Res_Ok;
}

Result WriteHtmlTableRowEnd(CFile_Saver* lpSaver)
{
    if ((lpSaver = Target(lpSaver)))
        lpSaver->Write(0, L"</tr>");
    return Res_Ok;
}

Result WriteHtmlTableColumnStart(CFile_Saver* lpSaver, unsigned long dwColor, unsigned long dwWidth, int bAbsolute)
{
    if (!(lpSaver = Target(lpSaver)))
        return Res_Ok;
    wchar_t szWidth[32];
    wchar_t szColor[16];
    // A width of 5 gives "5" when bAbsolute is 1 and "5%" otherwise. The percent sign then reaches
    // Write inside an argument and is not taken as formatting.
    _snwprintf(szWidth, 32, bAbsolute == 1 ? L"%u" : L"%u%%", static_cast<unsigned>(dwWidth));
    _snwprintf(szColor, 16, L"%06x", static_cast<unsigned>(dwColor));
    szWidth[31] = szColor[15] = 0;
    lpSaver->Write(0, L"<td width=\"%s\" bgcolor=\"#%s\">", szWidth, szColor);
    return Res_Ok;
}

Result WriteHtmlTableColumnEnd(CFile_Saver* lpSaver)
{
    if ((lpSaver = Target(lpSaver)))
        lpSaver->Write(0, L"</td>");
    return Res_Ok;
}

Result WriteHtmlRowStandardStart(CFile_Saver* lpSaver, unsigned long dwColor)
{
    if (!(lpSaver = Target(lpSaver)))
        return Res_Ok;
    CLogScope kScope(lpSaver);
    WriteHtmlTableRowStart(lpSaver, dwColor);
    // Builds a narrow left margin cell of 5% holding an empty line, then leaves the 95% cell open
    // for the content. WriteHtmlRowStandardEnd closes that cell and the row. The lock is released
    // on return, so it does not cover the content unless the caller holds it too.
    WriteHtmlTableColumnStart(lpSaver, dwColor, 5, 0);
    lpSaver->Write(Log_Normal, L"");
    WriteHtmlTableColumnEnd(lpSaver);
    WriteHtmlTableColumnStart(lpSaver, dwColor, 95, 0);
    return Res_Ok;
}

Result WriteHtmlRowStandardEnd(CFile_Saver* lpSaver)
{
    if (!(lpSaver = Target(lpSaver)))
        return Res_Ok;
    CLogScope kScope(lpSaver);
    WriteHtmlTableColumnEnd(lpSaver);
    WriteHtmlTableRowEnd(lpSaver);
    return Res_Ok;
}

// --- opening and closing the process log ------------------------------------

void ReportNoLogFile(const wchar_t* lpReason)
{
    wchar_t szText[400];
    // A reason too long for the buffer is cut to 399 characters in all, which also drops the final
    // line end.
    _snwprintf(szText, 400, L"Core: running without a log file: %s\n", lpReason ? lpReason : L"");
    szText[399] = 0;
    OutputDebugStringW(szText);
    // The text is passed as an argument so that a percent sign in the reason is printed as it is.
    fwprintf(stderr, L"%ls", szText);
}

namespace
{
void ProgramName(wchar_t* lpName, size_t dwCapacity)
{
    wchar_t szPath[257] = {};
    // On failure the zeroed buffer stays empty and so does the resulting name.
    GetModuleFileNameW(nullptr, szPath, 256);
    szPath[256] = 0;
    const wchar_t* lpStart = szPath;
    // After the loop lpStart stands behind the last separator of either kind, or at the beginning
    // when there is none.
    for (const wchar_t* lp = szPath; *lp; ++lp)
        if (*lp == L'\\' || *lp == L'/')
            lpStart = lp + 1;
    size_t i = 0;
    // Stops one short of the capacity to leave room for the terminator, which is written in any
    // case, so dwCapacity must be at least 1.
    for (; lpStart[i] && i + 1 < dwCapacity; ++i)
        lpName[i] = lpStart[i];
    lpName[i] = 0;
    // Only the last extension is removed: "app.exe" becomes "app", "app.v2.exe" becomes "app.v2".
    // A name passed to OpenLogFile by its caller does not go through this and keeps its dots.
    if (wchar_t* lpDot = std::wcsrchr(lpName, L'.'))
        *lpDot = 0;
}
} // namespace

Result OpenLogFile(CFile_Saver* lpSaver, const wchar_t* lpProgramName, unsigned long dwMaxNumbers)
{
    // A null saver is an error here, whereas CloseLogFile accepts it as nothing to do.
    if (!lpSaver)
        return Res_Error;
    wchar_t szProgram[257];
    if (lpProgramName)
    {
        std::wcsncpy(szProgram, lpProgramName, 256);
        szProgram[256] = 0;
    }
    else
        ProgramName(szProgram, 257);

    // The path is relative, so the folder is looked up in the process's current directory. It is
    // not created here, and a plain file called "logs" counts as missing.
    DWORD dwFolder = GetFileAttributesW(L"logs");
    if (dwFolder == INVALID_FILE_ATTRIBUTES || !(dwFolder & FILE_ATTRIBUTE_DIRECTORY))
    {
        ReportNoLogFile(L"the folder \"logs\" does not exist");
        return Res_Error;
    }
    wchar_t szFile[300];
    _snwprintf(szFile, 300, L"logs\\%s.htm", szProgram);
    szFile[299] = 0;
    bool bOpen = lpSaver->Save(szFile, 0) == Res_Ok;
    // Numbered names are tried only after the plain one fails. With the name "app" and
    // dwMaxNumbers 2 the order is app.htm, app_0.htm, app_1.htm; with 0 only app.htm is tried. The
    // first success ends the loop.
    for (unsigned long i = 0; !bOpen && i < dwMaxNumbers; ++i)
    {
        _snwprintf(szFile, 300, L"logs\\%s_%d.htm", szProgram, static_cast<int>(i));
        szFile[299] = 0;
        bOpen = lpSaver->Save(szFile, 0) == Res_Ok;
    }
    if (!bOpen)
    {
        ReportNoLogFile(L"no file in the folder \"logs\" can be created");
        return Res_Error;
    }
    // Written under the lock only if Log already points to this saver.
    WriteHtmlHeader(lpSaver, L"System Log File");
    return Res_Ok;
}

Result CloseLogFile(CFile_Saver* lpSaver)
{
    if (!lpSaver)
        return Res_Ok;
    // Held over both the footer and Close, so no other thread's locked write can land behind the
    // closing tags.
    CLogScope kScope(lpSaver);
    WriteHtmlFooter(lpSaver);
    lpSaver->Close();
    return Res_Ok;
}

Result WriteLogStartEntries(CFile_Saver* lpSaver, const wchar_t* lpRootFolder)
{
    if (!(lpSaver = Target(lpSaver)))
        return Res_Ok;
    // Covers the whole block, including the content between the row's start and end, which the
    // helpers' own scopes leave open to other threads.
    CLogScope kScope(lpSaver);
    SYSTEMTIME kTime;
    GetLocalTime(&kTime);
    lpSaver->Write(Log_Header1, L"Core Systems Initialized");
    // No inner table, since WriteHtmlRowStandardStart brings its own cells; the matching end call
    // below therefore passes 0 as well.
    WriteHtmlTableStart(lpSaver, L"Time", 0xEEEEEE, 95, 0, 0, 3);
    WriteHtmlRowStandardStart(lpSaver, 0xEEEEEE);
    lpSaver->Write(Log_Header3, L"Local Time");
    lpSaver->Write(Log_Normal, L"Date: %d.%d.%d", kTime.wMonth, kTime.wDay, kTime.wYear);
    // The numbers are not padded: five minutes and three seconds past nine reads "9:5:3".
    lpSaver->Write(Log_Normal, L"Time: %d:%d:%d", kTime.wHour, kTime.wMinute, kTime.wSecond);
    WriteHtmlRowStandardEnd(lpSaver);
    WriteHtmlTableEnd(lpSaver, 0);
    lpSaver->Write(Log_Normal, L"");
    lpSaver->Write(Log_Normal, L"system booted from: %s", lpRootFolder ? lpRootFolder : L"");
    return Res_Ok;
}
