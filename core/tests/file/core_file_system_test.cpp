/*
 * Tests CFile_System in two halves: string work on paths and dialog filters, then the load and
 * save dialogs run against real files. The string tests feed tables of paths through one call and
 * compare the text that comes back. The dialog tests first build a scratch root folder under the
 * temp folder and make it the program's root path. They then run the dialog call through
 * guitest::AnswerFileDialog, which supplies a chosen path and keeps any message shown. Results,
 * messages and returned names are checked afterwards.
 */
#include "core_file_system.h"
#include "core_system_text.h"
#include "core_test_blocktext.h"
#include "core_test_gui.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <string>

// The name runs up to the last dot after the last separator: "maps/level.1/b.tar.gz" gives
// "b.tar", and the dot in "level.1" plays no part. Separators come back as they were written, so a
// path with forward slashes gives a folder with forward slashes.
TEST(FilePaths, PathFromStringGivesEachPart)
{
    struct Case
    {
        unsigned long dwType;
        const wchar_t* lpPath;
        const wchar_t* lpExpected;
    } kCases[] = {
        {CFile_System::Path_Drive, L"C:\\data\\maps\\a.txt", L"C:"},
        {CFile_System::Path_DriveAndFolder, L"C:\\data\\maps\\a.txt", L"C:\\data\\maps\\"},
        {CFile_System::Path_Folder, L"C:\\data\\maps\\a.txt", L"\\data\\maps\\"},
        {CFile_System::Path_NameAndExtension, L"C:\\data\\maps\\a.txt", L"a.txt"},
        {CFile_System::Path_Extension, L"C:\\data\\maps\\a.txt", L".txt"},
        {CFile_System::Path_Name, L"C:\\data\\maps\\a.txt", L"a"},
        {CFile_System::Path_Name, L"maps/level.1/b.tar.gz", L"b.tar"},
        {CFile_System::Path_Extension, L"maps\\noext", L""},
        {CFile_System::Path_DriveAndFolder, L"a.txt", L""},
        {CFile_System::Path_Folder, L"gamedata/kyr/x.txt", L"gamedata/kyr/"},
    };
    for (const Case& c : kCases)
    {
        // The buffer starts with text so that a row expecting an empty part proves an empty string
        // was written, not that nothing happened.
        wchar_t szOut[CFile_System::BufferSize] = L"untouched";
        EXPECT_EQ(CFile_System::PathFromString(c.dwType, c.lpPath, szOut), Res_Ok);
        EXPECT_STREQ(szOut, c.lpExpected) << c.lpPath << " type " << c.dwType;
    }
}

TEST(FilePaths, PathFromStringBadInput)
{
    wchar_t szOut[CFile_System::BufferSize] = L"untouched";
    // The value 9 names no part, yet the call succeeds; callers cannot learn of a wrong type from
    // the result.
    EXPECT_EQ(CFile_System::PathFromString(9, L"C:\\a.txt", szOut), Res_Ok);
    EXPECT_STREQ(szOut, L"untouched"); // an unknown part writes nothing
    EXPECT_EQ(CFile_System::PathFromString(0, L"C:\\a.txt", nullptr), Res_Error);
    EXPECT_EQ(CFile_System::PathFromString(0, nullptr, szOut), Res_Error);
    // A name longer than the splitter's parts fails without writing past them.
    blocktext::LogCapture kLog;
    // The path is 8 + 1500 + 4 = 1512 characters long, nearly all of it in the name part.
    std::wstring kLong = L"C:\\data\\" + std::wstring(1500, L'n') + L".txt";
    EXPECT_EQ(CFile_System::PathFromString(CFile_System::Path_Name, kLong.c_str(), szOut), Res_Error);
    // After the failed split the buffer reads as an empty string, not as a cut-off name.
    EXPECT_STREQ(szOut, L"");
    EXPECT_TRUE(kLog.Has(L"path cannot be split"));
}

// A prefix match is not enough, because the folder must end at a separator. "C:\data2\x" starts
// with "C:\data", but the next character is "2", so it is outside. A folder given with its own
// trailing separator, such as "C:\", works the same. The folder itself does not count as inside,
// and an empty or null argument gives null.
TEST(FilePaths, PathInFolderChecksTheFolderBoundaryWithoutCase)
{
    struct Case
    {
        const wchar_t* lpPath;
        const wchar_t* lpFolder;
        const wchar_t* lpInside; // the relative part, or null when outside
    } kCases[] = {
        {L"C:\\data\\maps\\a.txt", L"C:\\data", L"maps\\a.txt"},
        {L"C:\\data2\\x", L"C:\\data", nullptr},
        {L"C:\\database.txt", L"C:\\data", nullptr},
        {L"c:\\DATA\\maps\\a.txt", L"C:\\data", L"maps\\a.txt"},
        {L"C:/data/maps/a.txt", L"C:\\data", L"maps/a.txt"},
        {L"C:\\data\\a.txt", L"C:\\data\\", L"a.txt"},
        {L"C:\\a.txt", L"C:\\", L"a.txt"},
        {L"C:\\dat", L"C:\\data", nullptr},
        {L"C:\\data", L"C:\\data", nullptr},
        {L"D:\\data\\a.txt", L"C:\\data", nullptr},
        {L"C:\\data\\a.txt", L"", nullptr},
        {nullptr, L"C:\\data", nullptr},
        {L"C:\\data\\a.txt", nullptr, nullptr},
    };
    for (const Case& c : kCases)
    {
        // The returned part keeps the path's own spelling, so "C:/data/maps/a.txt" gives
        // "maps/a.txt" although the folder was written with backslashes.
        const wchar_t* lpInside = CFile_System::GetPathInFolder(c.lpPath, c.lpFolder);
        SCOPED_TRACE(c.lpPath ? c.lpPath : L"(null)");
        if (c.lpInside)
        {
            ASSERT_NE(lpInside, nullptr);
            EXPECT_STREQ(lpInside, c.lpInside);
        }
        else
            EXPECT_EQ(lpInside, nullptr);
        // The yes-or-no form must agree with the pointer form on the same row, and it returns
        // exactly 1 or 0.
        EXPECT_EQ(CFile_System::IsPathInFolder(c.lpPath, c.lpFolder), c.lpInside ? 1 : 0);
    }
}

namespace
{
// Makes a dialog filter comparable as one string. The filter holds several strings divided by
// nulls, so the length has to come from dwUsed: reading up to the first null would show the first
// description and nothing more. Each null becomes a bar.
std::wstring FilterText(const wchar_t* lpFilter, unsigned long dwUsed)
{
    std::wstring kText(lpFilter, dwUsed);
    for (wchar_t& c : kText)
        if (!c)
            c = L'|';
    return kText;
}
} // namespace

// Each type gives two strings, a description with its pattern and the pattern alone. In the
// expected text the last three bars are the null ending the last pattern and the two nulls of the
// closing empty pair.
TEST(FilePaths, FilterListsEveryTypeAndEndsWithAnEmptyPair)
{
    static CFile_System::STypeData kTypes[3];
    std::wcscpy(kTypes[0].szDescription, L"Text Files");
    std::wcscpy(kTypes[0].szExtension, L"txt");
    std::wcscpy(kTypes[1].szDescription, L"All Files");
    std::wcscpy(kTypes[1].szExtension, L"*");
    wchar_t szFilter[CFile_System::BufferSize];
    unsigned long dwUsed = CFile_System::BuildFilter(kTypes, 2, szFilter, CFile_System::BufferSize);
    EXPECT_EQ(FilterText(szFilter, dwUsed), L"Text Files (*.txt)|*.txt|All Files (*.*)|*.*|||");

    // Entries that do not fit the filter are left out whole.
    std::wmemset(kTypes[2].szDescription, L'd', 2030);
    // wmemset writes no terminator, so it is set by hand behind the 2030 characters.
    kTypes[2].szDescription[2030] = 0;
    std::wcscpy(kTypes[2].szExtension, L"big");
    static CFile_System::STypeData kTwo[2];
    kTwo[0] = kTypes[0];
    kTwo[1] = kTypes[2];
    // The long entry needs 2030 + 8 for " (*.big)", a null, 5 for "*.big" and a null, 2045
    // characters in all. With 25 for the first entry and 2 closing nulls that makes 2072, so it is
    // dropped and the first entry stays complete.
    dwUsed = CFile_System::BuildFilter(kTwo, 2, szFilter, CFile_System::BufferSize);
    EXPECT_EQ(FilterText(szFilter, dwUsed), L"Text Files (*.txt)|*.txt|||");
    // The first entry alone needs 25 characters, so with room for 10 both are dropped and the
    // closing pair remains.
    dwUsed = CFile_System::BuildFilter(kTwo, 2, szFilter, 10);
    EXPECT_EQ(FilterText(szFilter, dwUsed), L"||");
    EXPECT_EQ(CFile_System::BuildFilter(kTwo, 0, szFilter, 10), 2u);
}

// The dialogs themselves, answered by a helper thread the way a user would
// (guitest::SFileDialogAnswerer).
namespace
{

// Owns the scratch folders and the program's root path for one test. The old root is read before
// the new one is set, and the destructor puts it back even when an ASSERT leaves the test early.
struct STestRoot
{
    std::wstring kOldRoot, kRoot, kOutside;
    STestRoot()
    {
        kOldRoot = GetRootPath();
        wchar_t szTemp[MAX_PATH];
        GetTempPathW(MAX_PATH, szTemp);
        std::wstring kBase(szTemp);
        // GetTempPathW ends its result with a backslash; dropping it keeps the joined paths at one
        // separator.
        if (!kBase.empty() && kBase.back() == L'\\')
            kBase.pop_back();
        kRoot = kBase + L"\\dlgroot";
        kOutside = kBase + L"\\dlgroot2"; // shares the root's name as a prefix
        CreateDirectoryW(kRoot.c_str(), nullptr);
        CreateDirectoryW((kRoot + L"\\maps").c_str(), nullptr);
        CreateDirectoryW(kOutside.c_str(), nullptr);
        Touch(kRoot + L"\\maps\\a.txt");
        Touch(kOutside + L"\\x.txt");
        SetRootPath(kRoot.c_str());
    }
    ~STestRoot()
    {
        SetRootPath(kOldRoot.c_str());
        DeleteFileW((kRoot + L"\\maps\\a.txt").c_str());
        // The constructor does not make this file. A save test chooses its name, and deleting a
        // file that does not exist merely fails.
        DeleteFileW((kRoot + L"\\new.txt").c_str());
        DeleteFileW((kOutside + L"\\x.txt").c_str());
        // RemoveDirectoryW takes empty folders, so the files go first and "maps" goes before the
        // root that holds it.
        RemoveDirectoryW((kRoot + L"\\maps").c_str());
        RemoveDirectoryW(kRoot.c_str());
        RemoveDirectoryW(kOutside.c_str());
    }
    static void Touch(const std::wstring& kPath)
    {
        // A share mode of 0 shuts out other opens while the handle lives, so it must be closed
        // before a dialog looks at the file.
        HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
};

} // namespace

TEST(FileDialogs, RootCheckHonoursFolderBoundaryAndCase)
{
    STestRoot kRoot;
    wchar_t szOut[CFile_System::BufferSize];
    struct Case
    {
        bool bSave;
        // Used by the load rows; GetSaveName takes no such switch, and its refusal of outside
        // names is checked without one.
        int bRestrict;
        std::wstring kChoice;
        Result kResult;
        const wchar_t* lpMessage; // the refusal shown, or null
    } kCases[] = {
        {false, 1, kRoot.kRoot + L"\\maps\\a.txt", Res_Ok, nullptr},
        {false, 1, kRoot.kOutside + L"\\x.txt", Res_Error, L"You cannot load files that are not in root folder."},
        {false, 0, kRoot.kOutside + L"\\x.txt", Res_Ok, nullptr},
        {false, 1, kRoot.kRoot.substr(0, kRoot.kRoot.size() - 7) + L"DLGROOT\\maps\\a.txt", Res_Ok, nullptr},
        {true, 1, kRoot.kOutside + L"\\new.txt", Res_Error, L"You cannot save files outside the root folder."},
        {true, 1, kRoot.kRoot + L"\\new.txt", Res_Ok, nullptr},
    };
    // The row with "DLGROOT" cuts the 7 characters of "dlgroot" off the root and adds them back in
    // capitals, so it names the same folder and must be accepted.
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.kChoice);
        guitest::SFileDialogAnswerer kDriver;
        kDriver.lpTitle = c.bSave ? L"Save File" : L"Open File";
        kDriver.kChoice = c.kChoice;
        // Cleared so that a name left by the row before cannot pass for this row's result.
        szOut[0] = 0;
        Result r = guitest::AnswerFileDialog(kDriver, [&] {
            return c.bSave ? CFile_System::GetSaveName(L"Text Files", L"txt", L"maps", nullptr, szOut)
                           : CFile_System::GetLoadName(L"Text Files", L"txt", L"maps", nullptr, szOut, c.bRestrict);
        });
        ASSERT_TRUE(kDriver.bTyped) << "the dialog did not come up";
        EXPECT_EQ(r, c.kResult);
        EXPECT_EQ(kDriver.kMessage, c.lpMessage ? c.lpMessage : L"");
        if (c.kResult == Res_Ok)
        {
            // Compared without case, since the same file may come back spelled differently from
            // the choice.
            EXPECT_EQ(CompareStringOrdinal(szOut, -1, c.kChoice.c_str(), -1, TRUE), CSTR_EQUAL) << szOut;
        }
    }
}

TEST(FileDialogs, RelativeLoadNameIsThePartBelowTheBaseFolder)
{
    STestRoot kRoot;
    wchar_t szOut[CFile_System::BufferSize] = L"";
    guitest::SFileDialogAnswerer kDriver;
    kDriver.lpTitle = L"Open File";
    kDriver.kChoice = kRoot.kRoot + L"\\maps\\a.txt";
    Result r = guitest::AnswerFileDialog(kDriver, [&] {
        return CFile_System::GetRelativeLoadName(kRoot.kRoot.c_str(), L"Text Files", L"txt", nullptr, nullptr, szOut);
    });
    EXPECT_EQ(r, Res_Ok);
    EXPECT_STREQ(szOut, L"maps\\a.txt");

    // A base folder that is only a prefix of the chosen file's folder fails.
    blocktext::LogCapture kLog;
    guitest::SFileDialogAnswerer kOther;
    kOther.lpTitle = L"Open File";
    kOther.kChoice = kRoot.kRoot + L"\\maps\\a.txt";
    // "...\dlgroot\ma" is a text prefix of "...\dlgroot\maps\a.txt", but the match ends in the
    // middle of a folder name, so there is no relative part to return.
    std::wstring kBase = kRoot.kRoot + L"\\ma";
    r = guitest::AnswerFileDialog(kOther, [&] {
        return CFile_System::GetRelativeLoadName(kBase.c_str(), L"Text Files", L"txt", nullptr, nullptr, szOut);
    });
    EXPECT_EQ(r, Res_Error);
    blocktext::Lines kWritten = kLog.Finish();
    // Looks for a line that begins with the text, so other lines in the log do not matter.
    EXPECT_NE(std::find_if(kWritten.begin(), kWritten.end(),
                           [](const std::wstring& kLine) { return kLine.find(L"recognize failed") == 0; }),
              kWritten.end());
}
