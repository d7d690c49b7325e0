/*
 * Pins down the exact text the log writes and how it behaves under failure and load. Message
 * types, table helpers and whole documents are written to scratch files and compared with literal
 * markup; a small tag checker confirms that complete pages nest correctly. Further tests write
 * from several threads at once and open numbered log files inside a temporary working folder. Many
 * of them share the global Log pointer, which helpers fall back to when given a null saver, so a
 * test that changes it must put it back.
 */
#include "core_test_log.h"
#include "core_system_info.h"
#include "core_system_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>

using logtest::CScratchLog;
using logtest::CScratchSaver;

namespace
{
// Keeps the arguments of the latest callback and the number of calls, so that a missing call and a
// repeated one both show up.
struct SCallbackRecord
{
    int iCalls = 0;
    unsigned long dwType = 0;
    std::wstring kText;
};

// lpUser is the record passed to SetWriteCallback. The text is copied into a string so that it
// stays readable after the callback returns.
Result RecordCallback(unsigned long dwType, const wchar_t* lpText, void* lpUser)
{
    auto* lpRecord = static_cast<SCallbackRecord*>(lpUser);
    ++lpRecord->iCalls;
    lpRecord->dwType = dwType;
    lpRecord->kText = lpText;
    return Res_Ok;
}

// Opening shared by the message types that show an icon: 2, 3 and 8. The icon cell and the text
// cell follow it.
const wchar_t* const kWarningOpen =
    L"<table width=\"100%\" border=\"0\" align=\"left\" cellpadding=\"5\" cellspacing=\"0\" class=\"table\">\r\n"
    L" <tr>\r\n";
const wchar_t* const kIconClose = L"  </span></td>\r\n </tr>\r\n</table>\r\n";
} // namespace

TEST(SysLog, MessageMarkupPerLevel)
{
    // Held as strings because two wide-character pointers cannot be joined with the plus operator
    // in the table below.
    const std::wstring kWarn = kWarningOpen;
    const std::wstring kClose = kIconClose;
    // The low part of dwType picks the style and the high bits modify it. 0x10000 drops the br
    // line for types 1 and 8 but leaves type 2 unchanged, and 0x20000 makes a type 1 message reach
    // the callback. Types 0 and 9 write the bare text with a line end.
    struct
    {
        unsigned long dwType;
        std::wstring kExpected;
        bool bCallback;
    } kCases[] = {
        {0, L"msg 7\r\n", false},
        {1, L"<span class=\"font_normal\">\r\nmsg 7</span>\r\n<br>\r\n\r\n", false},
        {0x10001, L"<span class=\"font_normal\">\r\nmsg 7</span>\r\n\r\n", false},
        {0x20001, L"<span class=\"font_normal\">\r\nmsg 7</span>\r\n<br>\r\n\r\n", true},
        {2,
         kWarn + L"  <td width=\"40\"><img src=\"images/log_warning.jpg\"></td>\r\n"
                 L"  <td width=\"100%\"><span class=\"font_warning\">\r\nmsg 7" +
             kClose + L"<br>\r\n\r\n",
         true},
        {0x10002,
         kWarn + L"  <td width=\"40\"><img src=\"images/log_warning.jpg\"></td>\r\n"
                 L"  <td width=\"100%\"><span class=\"font_warning\">\r\nmsg 7" +
             kClose + L"<br>\r\n\r\n",
         true},
        {3,
         kWarn + L"  <td width=\"40\"><img src=\"images/log_error.gif\"></td>\r\n"
                 L"  <td width=\"100%\"><span class=\"font_error\">\r\nmsg 7" +
             kClose + L"<br>\r\n\r\n",
         true},
        {4, L"<span class=\"font_header1\">\r\nmsg 7</span>\r\n<br>\r\n\r\n", false},
        {5, L"<span class=\"font_header2\">\r\nmsg 7</span>\r\n<br>\r\n\r\n", false},
        {6, L"<span class=\"font_header3\">\r\nmsg 7</span>\r\n<br>\r\n\r\n", false},
        {7, L"<span class=\"font_const\">\r\nmsg 7</span>\r\n<br>\r\n\r\n", false},
        {8,
         kWarn + L"  <td width=\"40\"><img src=\"images/log_normal.jpg\"></td>\r\n"
                 L"  <td width=\"100%\"><span class=\"font_normal\">\r\nmsg 7" +
             kClose + L"<br>\r\n\r\n",
         false},
        {0x10008,
         kWarn + L"  <td width=\"40\"><img src=\"images/log_normal.jpg\"></td>\r\n"
                 L"  <td width=\"100%\"><span class=\"font_normal\">\r\nmsg 7" +
             kClose + L"\r\n",
         false},
        {9, L"msg 7\r\n", false},
    };
    for (auto& kCase : kCases)
    {
        // Each row starts with an empty file and a fresh record, so the text can be compared as a
        // whole.
        CScratchSaver kFile(L"log_level_test.htm");
        SCallbackRecord kRecord;
        kFile.kSaver.SetWriteCallback(RecordCallback, &kRecord);
        ASSERT_EQ(kFile.kSaver.Write(kCase.dwType, L"msg %d", 7), Res_Ok);
        EXPECT_EQ(kFile.Text(), kCase.kExpected) << "type 0x" << std::hex << kCase.dwType;
        EXPECT_EQ(kRecord.iCalls, kCase.bCallback ? 1 : 0) << "type 0x" << std::hex << kCase.dwType;
        if (kCase.bCallback)
        {
            // The callback receives the type with its flag bits still set, and the formatted text
            // without any markup.
            EXPECT_EQ(kRecord.dwType, kCase.dwType);
            EXPECT_EQ(kRecord.kText, L"msg 7");
        }
    }
}

TEST(SysLog, TableMarkup)
{
    CScratchSaver kFile(L"log_table_test.htm");
    CFile_Saver* lpSaver = &kFile.kSaver;
    // The title is copied literally, so its %d survives into the output. The colour is printed as
    // six hex digits; the values 80, 7 and 4 become width, padding and column span, and the 1
    // opens an inner table.
    WriteHtmlTableStart(lpSaver, L"Title %d", 0xABCDEF, 80, 7, 1, 4);
    // The last argument chooses the unit: 1 writes the width 40 as it is, 0 writes 40%. The colour
    // 0x12 is padded to 000012.
    WriteHtmlTableColumnStart(lpSaver, 0x12, 40, 1);
    WriteHtmlTableColumnStart(lpSaver, 0x12, 40, 0);
    // This flag has to match the one given at the start: 1 also closes the inner table, while the
    // second table below was opened and is closed with 0.
    WriteHtmlTableEnd(lpSaver, 1);
    WriteHtmlTableStart(lpSaver, L"T", 0xEEEEEE, 95, 0, 0, 3);
    // Writes a narrow 5% cell containing an empty message, then opens the 95% cell that the row
    // end closes.
    WriteHtmlRowStandardStart(lpSaver, 0xDEDEDE);
    WriteHtmlRowStandardEnd(lpSaver);
    WriteHtmlTableEnd(lpSaver, 0);
    const std::wstring kExpected =
        L"<table width=\"80%\" border=\"0\" align=\"center\" cellpadding=\"7\" cellspacing=\"0\" bgcolor=\"#abcdef\"\r\n"
        L"\tstyle=\"border-width: 0; border-top: solid 1px; border-right: solid 1px; border-left: solid 1px;\r\n"
        L"\tborder-bottom: solid 1px; border-color: #000000;\">\r\n"
        L"\t<tr width=\"80%\" bgcolor=\"#006000\">\r\n"
        L"\t\t<td height=\"18\" colspan=\"4\"> \r\n"
        L"\t\t\t<div align=\"center\"><strong><font color=\"#FFFFFF\">Title %d</font></strong></div>\r\n"
        L"\t\t</td>\r\n\t</tr>\r\n\t<tr>\r\n"
        L"\t\t<td width=\"50%\" height=\"20\"><div align=\"left\">\r\n"
        L"<table width=\"95%\" border=\"0\" align=\"center\" cellpadding=\"3\" cellspacing=\"0\">\r\n"
        L"<tr><td>\r\n"
        L"<td width=\"40\" bgcolor=\"#000012\">\r\n"
        L"<td width=\"40%\" bgcolor=\"#000012\">\r\n"
        L"</td></tr></table>\r\n\t\t</div></td>\r\n\t</tr>\r\n</table>\r\n"
        L"<table width=\"95%\" border=\"0\" align=\"center\" cellpadding=\"0\" cellspacing=\"0\" bgcolor=\"#eeeeee\"\r\n"
        L"\tstyle=\"border-width: 0; border-top: solid 1px; border-right: solid 1px; border-left: solid 1px;\r\n"
        L"\tborder-bottom: solid 1px; border-color: #000000;\">\r\n"
        L"\t<tr width=\"95%\" bgcolor=\"#006000\">\r\n"
        L"\t\t<td height=\"18\" colspan=\"3\"> \r\n"
        L"\t\t\t<div align=\"center\"><strong><font color=\"#FFFFFF\">T</font></strong></div>\r\n"
        L"\t\t</td>\r\n\t</tr>\r\n\t<tr>\r\n"
        L"<tr>\r\n<td width=\"5%\" bgcolor=\"#dedede\">\r\n"
        L"<span class=\"font_normal\">\r\n</span>\r\n<br>\r\n\r\n"
        L"</td>\r\n<td width=\"95%\" bgcolor=\"#dedede\">\r\n"
        L"</td>\r\n</tr>\r\n"
        L"\t</tr>\r\n</table>\r\n";
    EXPECT_EQ(kFile.Text(), kExpected);
}

TEST(SysLog, NullSaverMeansTheLogAndNoLogIsHarmless)
{
    {
        // The inner block ends the scratch log before Log is set to null by hand further down.
        CScratchLog kLog(L"log_null_test.htm");
        WriteHtmlTableRowStart(nullptr, 0);
        WriteHtmlTableColumnEnd(nullptr);
        WriteHtmlTableRowEnd(nullptr);
        EXPECT_EQ(kLog.Text(), L"<tr>\r\n</td>\r\n</tr>\r\n");
    }
    // Log is shared with other tests, so it is saved here and restored at the end. The checks
    // between use EXPECT, which continues after a failure and so cannot skip the restore.
    CFile_Saver* lpPrevious = Log;
    Log = nullptr;
    // With neither a saver nor a log the helpers still report success.
    EXPECT_EQ(WriteHtmlTableStart(nullptr, L"x", 0), Res_Ok);
    EXPECT_EQ(WriteHtmlRowStandardStart(nullptr, 0), Res_Ok);
    EXPECT_EQ(WriteHtmlTag(nullptr, 1, 1), Res_Ok);
    Log = lpPrevious;
}

namespace
{
// Checks that every element that needs a closing tag is closed in order.
std::wstring TagBalanceError(const std::wstring& kText)
{
    // These elements have no closing tag; pushing them would leave them open on the stack for
    // good.
    static const wchar_t* const kVoid[] = {L"br", L"img", L"meta"};
    // Names of the open elements, innermost last. A closing tag must match the last entry, so
    // crossed tags are caught as well as missing ones.
    std::vector<std::wstring> kStack;
    for (size_t dwPos = 0; (dwPos = kText.find(L'<', dwPos)) != std::wstring::npos; ++dwPos)
    {
        size_t dwEnd = kText.find(L'>', dwPos);
        if (dwEnd == std::wstring::npos)
            return L"unterminated tag";
        bool bClose = kText[dwPos + 1] == L'/';
        // The name starts one character after the bracket, or two for a closing tag, and ends at
        // white space or the closing bracket, which cuts off any attributes.
        size_t dwName = dwPos + (bClose ? 2 : 1);
        size_t dwNameEnd = kText.find_first_of(L" \t\r\n>", dwName);
        std::wstring kName = kText.substr(dwName, dwNameEnd - dwName);
        // Lower case makes tags that differ in spelling alone count as the same element.
        std::transform(kName.begin(), kName.end(), kName.begin(), ::towlower);
        if (std::find(std::begin(kVoid), std::end(kVoid), kName) != std::end(kVoid))
            continue;
        if (!bClose)
            kStack.push_back(kName);
        else if (kStack.empty() || kStack.back() != kName)
            return L"unexpected </" + kName + L"> with " + (kStack.empty() ? L"nothing" : L"<" + kStack.back() + L">") +
                   L" open";
        else
            kStack.pop_back();
    }
    // An empty result means balanced; otherwise the text names the innermost element still open.
    return kStack.empty() ? L"" : L"<" + kStack.back() + L"> left open";
}
} // namespace

TEST(SysLog, WholeLogIsBalancedHtmlWithHeadAndFrame)
{
    CScratchLog kLog(L"log_frame_test.htm");
    // The header opens the page frame and the footer closes it, so the entries must come between
    // them for the balance check to hold.
    WriteHtmlHeader(Log, L"System Log File");
    WriteLogStartEntries(Log, L"C:\\data");
    // The list mixes plain, icon and flagged types, because their markup opens and closes
    // different elements.
    for (unsigned long dwType : {1ul, 2ul, 3ul, 4ul, 5ul, 6ul, 7ul, 8ul, 0x10001ul, 0x10008ul, 9ul})
        Log->Write(dwType, L"message");
    CSys_Info kInfo;
    kInfo.LogAll(Log);
    WriteHtmlFooter(Log);

    std::wstring kText = kLog.Text();
    EXPECT_EQ(TagBalanceError(kText), L"");
    auto kLines = kLog.Lines();
    // Stops the test early if the log is short. The 13 head lines and 11 tail lines compared below
    // are indexed directly, and the tail index subtracts from the size.
    ASSERT_GT(kLines.size(), 20u);
    const wchar_t* const kHead[] = {
        L"<html>", L"<head>", L"<title>System Log File</title>",
        L"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-16\">", L"",
        L"<style type=\"text/css\">", L"TD", L"\t{", L"\tfont-family : Verdana, Arial, Helvetica, sans-serif;",
        L"\tfont-size : 11px;", L"\ttext-align: left;", L"\t}", L"TEXTAREA"};
    for (size_t i = 0; i < sizeof(kHead) / sizeof(kHead[0]); ++i)
        EXPECT_EQ(kLines[i], kHead[i]) << "line " << i;
    EXPECT_NE(kText.find(L".font_header1\r\n\t{\r\n\tfont-family: Verdana;\r\n\tfont-size: 18px;\r\n\tfont-weight: "
                         L"bold;\r\n\tline-height: 200%;\r\n\tcolor: #a00000;\r\n\tmargin-left: 10;\r\n\t}\r\n"),
              std::wstring::npos);
    EXPECT_NE(kText.find(L"\tfont-family: \"Courier New\", Courier, mono;\r\n"), std::wstring::npos);
    EXPECT_NE(kText.find(L"</style>\r\n</head>\r\n\r\n<body background=\"images/background.jpg\" "
                         L"text=\"#000000\">\r\n<table width=\"100%\" border=\"0\" align=\"center\" cellpadding=\"3\" "
                         L"cellspacing=\"0\">\r\n\t<tr>\r\n\t\t<td width=\"50\">&nbsp;</td>\r\n\t\t<td>\r\n<br>\r\n"
                         L"<table width=\"95%\" border=\"0\" align=\"center\" cellpadding=\"3\" cellspacing=\"0\" "
                         L"bgcolor=\"#ffffff\"\r\n"),
              std::wstring::npos);
    const wchar_t* const kTail[] = {L"</td></tr></table>", L"\t\t</div></td>", L"\t</tr>", L"</table>", L"<br>",
                                    L"\t\t</td>", L"\t\t<td width=\"50\">&nbsp;</td>", L"\t</tr>", L"</table>",
                                    L"</body>", L"</html>"};
    size_t dwTail = sizeof(kTail) / sizeof(kTail[0]);
    // Counts back from the end, so the length of the system report in the middle does not matter.
    for (size_t i = 0; i < dwTail; ++i)
        EXPECT_EQ(kLines[kLines.size() - dwTail + i], kTail[i]);
    EXPECT_NE(kText.find(L"<span class=\"font_header1\">\r\nCore Systems Initialized</span>"), std::wstring::npos);
    EXPECT_NE(kText.find(L"system booted from: C:\\data</span>"), std::wstring::npos);
}

TEST(SysLog, FourWriterThreadsNeverInterleave)
{
    CScratchLog kLog(L"log_threads_test.htm");
    // Small enough to finish quickly, yet it gives 1200 messages competing for one log.
    const int iThreads = 4, iMessages = 300;
    std::vector<std::thread> kWriters;
    for (int t = 0; t < iThreads; ++t)
        kWriters.emplace_back([t] {
            // Every third message is a warning, so blocks of two different lengths are mixed in
            // the file.
            for (int i = 0; i < iMessages; ++i)
                Log->Write((i % 3 == 0) ? 2 : 1, L"writer %d message %d", t, i);
        });
    for (auto& kWriter : kWriters)
        kWriter.join();

    auto kLines = kLog.Lines();
    std::map<int, int> kNext; // next expected message per writer
    size_t dwMessages = 0;
    for (size_t i = 0; i < kLines.size();)
    {
        // A warning block spans nine lines with its text at offset 4; a normal one spans four with
        // its text at offset 1. The first line alone tells them apart.
        bool bWarning = kLines[i].rfind(L"<table", 0) == 0;
        size_t dwText = i + (bWarning ? 4 : 1);
        ASSERT_LT(dwText + (bWarning ? 4 : 2), kLines.size() + 1) << "truncated message at line " << i;
        int t = -1, m = -1;
        // Both numbers must parse; the scan stops after the second, so the closing tags behind it
        // do no harm.
        ASSERT_EQ(swscanf(kLines[dwText].c_str(), L"writer %d message %d", &t, &m), 2) << "line " << dwText;
        // A new map entry starts at 0, so each writer's messages must appear in the order sent.
        // Blocks of different writers may alternate freely.
        EXPECT_EQ(m, kNext[t]++) << "writer " << t;
        std::wstring kTail = bWarning ? L"  </span></td>" : L"</span>";
        EXPECT_EQ(kLines[dwText].substr(kLines[dwText].size() - kTail.size()), kTail);
        if (bWarning)
        {
            EXPECT_EQ(kLines[dwText + 1], L" </tr>");
            EXPECT_EQ(kLines[dwText + 2], L"</table>");
            EXPECT_EQ(kLines[dwText + 3], L"<br>");
            EXPECT_EQ(kLines[dwText + 4], L"");
            // Moves to the first line of the next block: text offset 4 plus 5 gives the nine lines
            // of a warning.
            i = dwText + 5;
        }
        else
        {
            EXPECT_EQ(kLines[dwText + 1], L"<br>");
            EXPECT_EQ(kLines[dwText + 2], L"");
            i = dwText + 3;
        }
        ++dwMessages;
    }
    EXPECT_EQ(dwMessages, static_cast<size_t>(iThreads * iMessages));
    // The total alone could hide one writer's loss behind another's surplus, so the counts are
    // checked per writer too.
    for (int t = 0; t < iThreads; ++t)
        EXPECT_EQ(kNext[t], iMessages);
}

namespace
{
// Runs a test in a scratch working folder and returns to the previous one.
class CScratchFolder
{
public:
    // Remembers the current folder before entering the new one. If the folder is already there,
    // creating it fails without effect and it is entered anyway.
    explicit CScratchFolder(const wchar_t* lpName) : kName(lpName)
    {
        GetCurrentDirectoryW(MAX_PATH, szPrevious);
        CreateDirectoryW(lpName, nullptr);
        SetCurrentDirectoryW(lpName);
    }
    // Removes contents before containers, because RemoveDirectoryW fails on a folder that is not
    // empty. The listing includes the dot entries, for which DeleteFileW simply fails.
    ~CScratchFolder()
    {
        WIN32_FIND_DATAW kFind;
        HANDLE h = FindFirstFileW(L"logs\\*", &kFind);
        if (h != INVALID_HANDLE_VALUE)
        {
            do
                DeleteFileW((std::wstring(L"logs\\") + kFind.cFileName).c_str());
            while (FindNextFileW(h, &kFind));
            FindClose(h);
        }
        RemoveDirectoryW(L"logs");
        // One test creates logs as a file instead of a folder; whichever of the two calls does not
        // fit fails without effect.
        DeleteFileW(L"logs");
        // The working folder has to be left first: Windows does not remove a process's current
        // folder, and kName is relative to the previous one.
        SetCurrentDirectoryW(szPrevious);
        RemoveDirectoryW(kName.c_str());
    }

private:
    wchar_t szPrevious[MAX_PATH];
    std::wstring kName;
};
} // namespace

TEST(SysLog, OpenLogFileTakesNextFreeNumberedName)
{
    // Declared ahead of the savers so that it is destroyed after them, when their files can be
    // deleted.
    CScratchFolder kFolder(L"log_open_test");
    CreateDirectoryW(L"logs", nullptr);
    CFile_Saver kFirst, kSecond, kThird;
    for (CFile_Saver* lpSaver : {&kFirst, &kSecond, &kThird}) // each holds its file open
        ASSERT_EQ(OpenLogFile(lpSaver, L"prog"), Res_Ok);
    // Closing writes the end of the page, which the last check on each file relies on.
    CloseLogFile(&kFirst);
    CloseLogFile(&kSecond);
    CloseLogFile(&kThird);
    // The first log carries no number and the numbering then starts at 0, so three open logs reach
    // prog_1.
    for (const wchar_t* lpName : {L"logs\\prog.htm", L"logs\\prog_0.htm", L"logs\\prog_1.htm"})
    {
        auto kLines = logtest::SplitLines(logtest::ReadText(lpName));
        ASSERT_GT(kLines.size(), 3u) << lpName;
        // The file is read raw here, so the UTF-16 byte-order mark stays in front of the first
        // tag.
        EXPECT_EQ(kLines[0], L"\xFEFF<html>");
        EXPECT_EQ(kLines[2], L"<title>System Log File</title>");
        EXPECT_EQ(kLines.back(), L"</html>");
    }
}

TEST(SysLog, OpenLogFileWithoutUsableFolderRunsWithoutLog)
{
    CScratchFolder kFolder(L"log_nofolder_test");
    CFile_Saver kSaver;
    EXPECT_EQ(OpenLogFile(&kSaver, L"prog"), Res_Error); // no folder
    DWORD dwStart = GetTickCount();
    // With a file of that name in place, no path below logs can be created whatever number is
    // tried. The time limit below shows that the search gives up by itself.
    HANDLE h = CreateFileW(L"logs", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr); // a file, not a folder
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_EQ(OpenLogFile(&kSaver, L"prog"), Res_Error);
    // A saver whose open failed rejects the message with its own result code.
    EXPECT_EQ(kSaver.Write(1, L"lost"), Res_NoFileOpen);
    EXPECT_LT(GetTickCount() - dwStart, 30000u);
    // The name must be free again before a folder can be created under it.
    DeleteFileW(L"logs");

    // Every allowed name taken: the search ends.
    CreateDirectoryW(L"logs", nullptr);
    // The handles are opened with share mode 0, so another open of the same file fails while they
    // are held.
    std::vector<HANDLE> kHeld;
    for (const wchar_t* lpName : {L"logs\\prog.htm", L"logs\\prog_0.htm", L"logs\\prog_1.htm"})
        kHeld.push_back(CreateFileW(lpName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    // A limit of 2 permits the plain name, prog_0 and prog_1; all three are held, so nothing is
    // left to try.
    EXPECT_EQ(OpenLogFile(&kSaver, L"prog", 2), Res_Error);
    for (HANDLE hHeld : kHeld)
        CloseHandle(hHeld);
    // The files still exist but are no longer held, and the same call now succeeds: an existing
    // file does not by itself make a name unavailable.
    EXPECT_EQ(OpenLogFile(&kSaver, L"prog", 2), Res_Ok);
    kSaver.Close();
}

TEST(SysLog, SynchronizerReportsRecursion)
{
    CScratchLog kLog(L"log_sync_test.htm");
    CSys_Synchronizer kSync;
    // The second Begin on the same thread must return instead of waiting for the first. The count
    // is written before either End, which is why it reads 2.
    kSync.Begin();
    kSync.Begin();
    kSync.WriteDebug();
    kSync.End();
    kSync.End();
    EXPECT_NE(kLog.Text().find(L"Synchronizer Ref Count: 2</span>"), std::wstring::npos);
}

TEST(SysLog, PlainHtmlDocument)
{
    CScratchSaver kFile(L"log_document_test.htm");
    // BeginHtml and EndHtml enclose the message and must come in this order to produce a complete
    // page.
    kFile.kSaver.BeginHtml(L"Doc");
    kFile.kSaver.Write(1, L"body text");
    kFile.kSaver.EndHtml();
    std::wstring kText = kFile.Text();
    EXPECT_EQ(TagBalanceError(kText), L"");
    EXPECT_EQ(kText.find(L"<html>\r\n<head>\r\n<title>Doc</title>\r\n<meta http-equiv=\"Content-Type\" "
                         L"content=\"text/html; charset=utf-16\">\r\n<style type=\"text/css\">\r\nTD\r\n"),
              0u);
    EXPECT_NE(kText.find(L"</style>\r\n</head>\r\n<body bgcolor=#FFFFFF leftmargin=0 topmargin=0 marginwidth=0 "
                         L"marginheight=0>\r\n<table bgcolor=#FFFFFF width=\"100%\" border=\"0\" cellpadding=\"10\" "
                         L"cellspacing=\"0\">\r\n\t<tr> \r\n<span class=\"font_normal\">\r\nbody text</span>"),
              std::wstring::npos);
    // The four closing lines have 8, 10, 9 and 9 characters with their line ends, 36 in total, so
    // nothing may follow them.
    EXPECT_EQ(kText.substr(kText.size() - 36), L"\t</tr>\r\n</table>\r\n</body>\r\n</html>\r\n");
}
