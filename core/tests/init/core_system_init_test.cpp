// Library start-up and tear-down in a program of its own: started from a
// foreign folder, with COM already initialised on the thread.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cwchar>
#include <string>
#include <thread>

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_gui.h"
#include "core_system_application.h"
#include "core_system_init.h"
#include "core_system_packagemanager.h"
#include "core_templates_resourcekinds.h"

namespace
{
// Reads a UTF-16 file with byte-order mark as text.
std::wstring ReadUnicodeFile(const wchar_t* lpPath)
{
    std::wstring kText;
    // Sharing for writing lets the file be opened even while another handle still has it open for
    // writing.
    HANDLE hFile = CreateFileW(lpPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                               nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return kText;
    DWORD dwSize = GetFileSize(hFile, nullptr), dwRead = 0;
    std::string kBytes(dwSize, '\0');
    ReadFile(hFile, &kBytes[0], dwSize, &dwRead, nullptr);
    CloseHandle(hFile);
    // Without the mark FF FE the result stays empty, just as for a file that cannot be opened. The
    // division drops an odd last byte: 7 bytes read give (7 - 2) / 2 = 2 characters.
    if (dwRead >= 2 && static_cast<unsigned char>(kBytes[0]) == 0xFF && static_cast<unsigned char>(kBytes[1]) == 0xFE)
        kText.assign(reinterpret_cast<const wchar_t*>(kBytes.data() + 2), (dwRead - 2) / 2);
    return kText;
}

size_t CountOf(const std::wstring& kText, const wchar_t* lpPiece)
{
    size_t n = 0;
    // The search goes on one character after each hit, so overlapping occurrences count
    // separately.
    for (size_t i = kText.find(lpPiece); i != std::wstring::npos; i = kText.find(lpPiece, i + 1))
        ++n;
    return n;
}

// Closes any "Error" message box the start-up shows and counts it, so a
// wrong box fails the test instead of blocking it. Boxes of other programs
// (test programs run side by side) are left alone.
class CErrorBoxWatch
{
public:
    CErrorBoxWatch()
        : kThread([this] {
              while (!bStop)
              {
                  // Walks the top-level windows titled "Error"; each call continues after the
                  // window found before, so boxes of other processes are passed over.
                  for (HWND hBox = FindWindowExW(nullptr, nullptr, nullptr, L"Error"); hBox;
                       hBox = FindWindowExW(nullptr, hBox, nullptr, L"Error"))
                  {
                      DWORD dwProcess = 0;
                      GetWindowThreadProcessId(hBox, &dwProcess);
                      if (dwProcess != GetCurrentProcessId())
                          continue;
                      ++iBoxes;
                      // Posting does not wait for the thread that shows the box. The scan then
                      // starts again after the pause, so a box that is slow to close can be
                      // counted twice; the test only compares the count with zero.
                      PostMessageW(hBox, WM_CLOSE, 0, 0);
                      break;
                  }
                  Sleep(20);
              }
          })
    {
    }
    ~CErrorBoxWatch()
    {
        // The flag has to be set before the join, since the loop ends only when it sees it. That
        // can take one pause of 20 milliseconds.
        bStop = true;
        kThread.join();
    }
    std::atomic<int> iBoxes{0};

private:
    std::atomic<bool> bStop{false};
    // Must stay the last member. Members are built in the order they are declared, and the thread
    // uses iBoxes and bStop as soon as it starts.
    std::thread kThread;
};
} // namespace

TEST(GetParentOfModuleFolderTest, Cases)
{
    // The function removes the file name and one folder. A drive root keeps its backslash ("C:\"),
    // a doubled backslash is dropped with the folder after it, and a path with no folder to remove
    // is an error.
    struct SCase
    {
        const wchar_t* lpPath;
        Result r;
        const wchar_t* lpFolder;
    } kCases[] = {
        {L"C:\\game\\bin\\game.exe", Res_Ok, L"C:\\game"},
        {L"C:\\bin\\game.exe", Res_Ok, L"C:\\"},
        {L"Z:\\a\\b\\\\c\\tool.exe", Res_Ok, L"Z:\\a\\b"},
        {L"game.exe", Res_Error, nullptr},
        {L"C:\\game.exe", Res_Error, nullptr},
    };
    for (const SCase& c : kCases)
    {
        wchar_t szFolder[64] = L"";
        EXPECT_EQ(GetParentOfModuleFolder(c.lpPath, szFolder, 64), c.r) << c.lpPath;
        if (c.r == Res_Ok)
        {
            EXPECT_STREQ(szFolder, c.lpFolder);
        }
    }
    wchar_t szSmall[4];
    // "C:\game" needs 8 characters with its terminator; a buffer of 4 gives an error instead of a
    // shortened path.
    EXPECT_EQ(GetParentOfModuleFolder(L"C:\\game\\bin\\game.exe", szSmall, 4), Res_Error);
}

TEST(ComResultTest, AlreadyInitialisedIsSuccess)
{
    EXPECT_EQ(IsComInitialized(S_OK), 1);
    // S_FALSE is COM's answer when the thread is already initialised in the same mode, so it
    // counts as success. RPC_E_CHANGED_MODE means the thread runs in a different mode and does
    // not.
    EXPECT_EQ(IsComInitialized(S_FALSE), 1);
    EXPECT_EQ(IsComInitialized(RPC_E_CHANGED_MODE), 0);
    EXPECT_EQ(IsComInitialized(E_OUTOFMEMORY), 0);
}

TEST(InitializeCoreTest, StartsOnceAndTearsDown)
{
    wchar_t szModule[2048], szExpected[2048], szTemp[2048];
    GetModuleFileNameW(nullptr, szModule, 2048);
    // The folder start-up must switch to, worked out from the program's own path: the parent of
    // the folder it lies in.
    ASSERT_EQ(GetParentOfModuleFolder(szModule, szExpected, 2048), Res_Ok);
    // Start somewhere else: the start-up must not depend on the current folder.
    GetTempPathW(2048, szTemp);
    ASSERT_TRUE(SetCurrentDirectoryW(szTemp));
    // S_OK shows that this is the first initialisation on the thread, so the library's start-up is
    // the one that meets COM already running. CoUninitialize near the end balances this call.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);

    // Must be running before InitializeCore, because a message box would block this thread until
    // somebody closes it.
    CErrorBoxWatch kWatch;
    EXPECT_EQ(Gui, nullptr);
    ASSERT_EQ(InitializeCore(GetModuleHandleW(nullptr)), Res_Ok);
    wchar_t szCurrent[2048];
    GetCurrentDirectoryW(2048, szCurrent);
    // Windows paths ignore case, so the two folders are compared without it.
    EXPECT_EQ(_wcsicmp(szCurrent, szExpected), 0) << "working folder";

    ASSERT_NE(Gui, nullptr);
    ASSERT_NE(Log, nullptr);
    ASSERT_NE(lpParserSynchronizer, nullptr);
    ASSERT_NE(PackageManager, nullptr);
    ASSERT_NE(FileManager, nullptr);
    // Kept to show below that a second InitializeCore returns the same objects and does not build
    // new ones.
    CGui_System* lpGui = Gui;
    CFile_Saver* lpLog = Log;
    CSys_PackageManager* lpPackages = PackageManager;
    TFileResourceManager<CFile_Parser>* lpFiles = FileManager;
    ASSERT_EQ(Gui->GetNumThemes(), 1u);
    CGui_Theme* lpTheme = Gui->GetTheme(0);
    // The game's standard theme, its icon strip read from the data folder.
    EXPECT_EQ(lpTheme->GetBrushList().GetNumItems(), 1u);
    EXPECT_EQ(lpTheme->GetPenList().GetNumItems(), 1u);
    EXPECT_EQ(lpTheme->GetFontList().GetNumItems(), 1u);
    EXPECT_EQ(lpTheme->GetColorList().GetNumItems(), 0u);
    ASSERT_EQ(lpTheme->GetBitmapList().GetNumItems(), 1u);
    EXPECT_NE(lpTheme->GetBitmap(0)->GetHandle(), nullptr);

    WNDCLASSEXW kClass = {};
    kClass.cbSize = sizeof(kClass);
    ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), L"Gui Window Class", &kClass));
    EXPECT_EQ(kClass.cbWndExtra, 8);
    // The mask picks out two style bits. The plain class must lack CS_DBLCLKS and the other must
    // have it, since Windows sends double-click messages only to windows whose class carries that
    // style.
    EXPECT_EQ(kClass.style & (CS_CLASSDC | CS_DBLCLKS), UINT(CS_CLASSDC));
    ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), L"Gui Window Class - DblClick", &kClass));
    EXPECT_EQ(kClass.style & (CS_CLASSDC | CS_DBLCLKS), UINT(CS_CLASSDC | CS_DBLCLKS));

    // A second start-up changes nothing.
    SetCurrentDirectoryW(szTemp);
    EXPECT_EQ(InitializeCore(GetModuleHandleW(nullptr)), Res_Ok);
    EXPECT_EQ(Gui, lpGui);
    EXPECT_EQ(Log, lpLog);
    EXPECT_EQ(PackageManager, lpPackages);
    EXPECT_EQ(FileManager, lpFiles);
    EXPECT_EQ(Gui->GetNumThemes(), 1u);
    // Set by hand so that the relative path of the log at the end is looked up in the right
    // folder, whatever the second start-up did with it.
    SetCurrentDirectoryW(szExpected);

    // The application object's windows live in Gui.
    CApplication kApplication;
    // The first handle is only a marker value. The second Create replaces it as the stored
    // instance and adds another window, so two windows exist afterwards.
    HINSTANCE hFirst = reinterpret_cast<HINSTANCE>(0x1000), hSecond = GetModuleHandleW(nullptr);
    EXPECT_EQ(kApplication.Create(hFirst, GWF_Popup | GWF_Hidden), Res_Ok);
    EXPECT_EQ(kApplication.Create(hSecond, GWF_Popup | GWF_Hidden), Res_Ok);
    EXPECT_EQ(kApplication.GetInstance(), hSecond);
    ASSERT_EQ(Gui->GetNumWindows(), 2u);
    EXPECT_EQ(kApplication.GetWindow(1)->GetRender(), 2u);
    EXPECT_EQ(kApplication.GetWindow(1)->GetTheme(), lpTheme);
    // Two windows have the indexes 0 and 1; an index past the end gives null instead of failing.
    EXPECT_EQ(kApplication.GetWindow(2), nullptr);
    EXPECT_EQ(kApplication.GetHwnd(2), nullptr);
    HWND hWindow = kApplication.GetHwnd(0);
    EXPECT_TRUE(IsWindow(hWindow));
    // Destroy clears the instance but leaves the windows with Gui. The window is still there on
    // the next lines and goes only in DeInitializeCore.
    kApplication.Destroy();
    EXPECT_EQ(kApplication.GetInstance(), nullptr);
    EXPECT_EQ(kApplication.GetWindow(0)->GetHwnd(), hWindow);

    EXPECT_EQ(DeInitializeCore(GetModuleHandleW(nullptr)), Res_Ok);
    EXPECT_EQ(Gui, nullptr);
    EXPECT_EQ(Log, nullptr);
    EXPECT_EQ(PackageManager, nullptr);
    EXPECT_EQ(FileManager, nullptr);
    EXPECT_EQ(lpParserSynchronizer, nullptr);
    EXPECT_FALSE(IsWindow(hWindow));
    // Gui is null by now, and the application object must answer null instead of reaching through
    // it.
    EXPECT_EQ(kApplication.GetWindow(0), nullptr);
    // Read after the tear-down, so it covers start-up, the second start-up and tear-down together.
    EXPECT_EQ(kWatch.iBoxes.load(), 0) << "COM already initialised is not a failure";
    CoUninitialize();

    // The log was written once, in the data folder, framed and closed.
    std::wstring kLog = ReadUnicodeFile(L"logs\\core_init_tests.htm");
    // Searching backwards from position 0 can match only there, so this checks that the text
    // begins with the tag.
    EXPECT_EQ(kLog.rfind(L"<html>", 0), 0u);
    EXPECT_EQ(CountOf(kLog, L"<title>System Log File</title>"), 1u);
    EXPECT_EQ(CountOf(kLog, L"</html>"), 1u);
    size_t dwEnd = kLog.find_last_not_of(L"\r\n");
    // The closing tag has 7 characters. It must be the last thing before the trailing line breaks,
    // which shows that nothing was logged after the file was closed.
    EXPECT_EQ(kLog.compare(dwEnd + 1 - 7, 7, L"</html>"), 0);
    // Exactly one entry, although InitializeCore was called twice.
    EXPECT_EQ(CountOf(kLog, L"Core Systems Initialized"), 1u);
    EXPECT_EQ(CountOf(kLog, L"system booted from: "), 1u);
    EXPECT_NE(kLog.find(szExpected), std::wstring::npos);
    DeleteFileW(L"logs\\core_init_tests.htm");
}
