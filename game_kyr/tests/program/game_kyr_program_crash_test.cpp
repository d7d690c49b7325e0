// The crash report: a helper with the game's filter writes to address 0.
// The dump exists (and is a minidump of that exception on the crashing
// thread) while the box is still open; when it cannot be written the box
// says so.
#include "game_crashdump.h"

#include "game_kyr_test_boxes.h"

#include "core_test_files.h"
#include "core_test_process.h"

#include "core_system_init.h"
#include "core_system_text.h"

#include <dbghelp.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct SCrash
{
    PROCESS_INFORMATION kProcess = {};
    bool bStarted = false;
};

SCrash StartHelper(const wchar_t* lpArgument)
{
    SCrash kCrash;
    std::wstring kProgram = ProgramBesideTest(L"game_kyr_crashhelper.exe");
    std::wstring kLine = QuoteArgument(kProgram) + L" " + lpArgument;
    STARTUPINFOW kStart = {};
    kStart.cb = sizeof(kStart);
    kCrash.bStarted = CreateProcessW(kProgram.c_str(), &kLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &kStart,
                                     &kCrash.kProcess) != 0;
    return kCrash;
}

void Finish(SCrash& kCrash)
{
    EXPECT_EQ(WaitForSingleObject(kCrash.kProcess.hProcess, 30000), WAIT_OBJECT_0);
    CloseHandle(kCrash.kProcess.hThread);
    CloseHandle(kCrash.kProcess.hProcess);
}

// The root folder the programs of the run folder get from the base library:
// the parent of their own folder. Set here without starting the library
// (which the engine runs of the other tests start themselves).
std::wstring RootFolder()
{
    wchar_t szModule[MAX_PATH], szRoot[MAX_PATH];
    GetModuleFileNameW(nullptr, szModule, MAX_PATH);
    GetParentOfModuleFolder(szModule, szRoot, MAX_PATH);
    SetRootPath(szRoot);
    return szRoot;
}

// The dump path the helper uses: the same root folder, its own name; what an
// earlier run left there (a dump, the folder of the unwritable case) is gone.
std::wstring HelperDumpPath()
{
    const std::wstring kPath = RootFolder() + L"\\logs\\game_kyr_crashhelper.dmp";
    DeleteFileW(kPath.c_str());
    RemoveDirectoryW(kPath.c_str());
    return kPath;
}

template <class T> const T* At(const std::vector<unsigned char>& kBytes, size_t dwOffset)
{
    return dwOffset + sizeof(T) <= kBytes.size() ? reinterpret_cast<const T*>(kBytes.data() + dwOffset) : nullptr;
}

const MINIDUMP_EXCEPTION_STREAM* FindExceptionStream(const std::vector<unsigned char>& kBytes)
{
    const MINIDUMP_HEADER* lpHeader = At<MINIDUMP_HEADER>(kBytes, 0);
    if (!lpHeader)
        return nullptr;
    for (ULONG32 i = 0; i < lpHeader->NumberOfStreams; ++i)
    {
        const MINIDUMP_DIRECTORY* lpEntry =
            At<MINIDUMP_DIRECTORY>(kBytes, lpHeader->StreamDirectoryRva + i * sizeof(MINIDUMP_DIRECTORY));
        if (lpEntry && lpEntry->StreamType == ExceptionStream)
            return At<MINIDUMP_EXCEPTION_STREAM>(kBytes, lpEntry->Location.Rva);
    }
    return nullptr;
}

// What one crash of the helper showed: the box's text and the dump's bytes
// as they were while the box was open.
struct SCrashSeen
{
    bool bBox = false;
    std::wstring kText;
    std::vector<unsigned char> kDump;
    DWORD dwThreadId = 0;
};

SCrashSeen CrashHelper(const wchar_t* lpArgument, const std::wstring& kDump)
{
    SCrashSeen kSeen;
    SCrash kCrash = StartHelper(lpArgument);
    EXPECT_TRUE(kCrash.bStarted);
    if (!kCrash.bStarted)
        return kSeen;
    kSeen.dwThreadId = kCrash.kProcess.dwThreadId;
    if (HWND hBox = gametest::WaitForBox(L"Critical Error", 60000))
    {
        kSeen.bBox = true;
        kSeen.kDump = CTestFiles::Read(kDump);
        kSeen.kText = gametest::BoxText(hBox);
        gametest::AnswerBox(hBox, IDOK);
    }
    Finish(kCrash);
    return kSeen;
}
} // namespace

TEST(CrashReport, DumpIsWrittenBeforeTheBoxOpens)
{
    const std::wstring kDump = HelperDumpPath();
    const SCrashSeen kSeen = CrashHelper(L"crash", kDump);
    ASSERT_TRUE(kSeen.bBox);
    EXPECT_EQ(kSeen.kText, L"Critical error occured. Crash report file has been written to:\n" + kDump);
    ASSERT_GE(kSeen.kDump.size(), 4u);
    EXPECT_EQ(std::string(kSeen.kDump.begin(), kSeen.kDump.begin() + 4), "MDMP");
    const MINIDUMP_EXCEPTION_STREAM* lpException = FindExceptionStream(kSeen.kDump);
    ASSERT_NE(lpException, nullptr);
    EXPECT_EQ(lpException->ExceptionRecord.ExceptionCode, 0xC0000005u);
    EXPECT_EQ(lpException->ThreadId, kSeen.dwThreadId);
    DeleteFileW(kDump.c_str());
}

TEST(CrashReport, AnUncreatableDumpIsReportedAsNotWritten)
{
    const std::wstring kDump = HelperDumpPath();
    const SCrashSeen kSeen = CrashHelper(L"unwritable", kDump);
    ASSERT_TRUE(kSeen.bBox);
    EXPECT_EQ(kSeen.kText, L"Critical error occured. The crash report file could not be written to:\n" + kDump);
    RemoveDirectoryW(kDump.c_str());
}

TEST(CrashReport, PathAndTexts)
{
    wchar_t szText[2048];
    CrashReportText(1, L"C:\\game\\logs\\x.dmp", szText, 2048);
    EXPECT_STREQ(szText, L"Critical error occured. Crash report file has been written to:\nC:\\game\\logs\\x.dmp");
    CrashReportText(0, L"C:\\game\\logs\\x.dmp", szText, 2048);
    EXPECT_STREQ(szText,
                 L"Critical error occured. The crash report file could not be written to:\nC:\\game\\logs\\x.dmp");
    const std::wstring kRoot = RootFolder();
    wchar_t szPath[261];
    CrashDumpPath(szPath, 261);
    EXPECT_EQ(std::wstring(szPath), kRoot + L"\\logs\\game_kyr_program_tests.dmp");
}
