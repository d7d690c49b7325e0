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
// Runs the helper program as a separate process, so that the crash happens outside the test
// runner. Each helper test starts it with an argument naming the scenario, waits for its box,
// reads the text, answers with OK and only then waits for the process to end. The box text and the
// bytes of the dump are checked after that, so a failed check leaves no open box behind. The
// helper tests share one dump path, which is why each clears it at the start and at the end.
struct SCrash
{
    PROCESS_INFORMATION kProcess = {};
    bool bStarted = false;
};

SCrash StartHelper(const wchar_t* lpArgument)
{
    SCrash kCrash;
    std::wstring kProgram = ProgramBesideTest(L"game_kyr_crashhelper.exe");
    // The quotes keep a program path with spaces together as one argument. CreateProcessW may
    // write into its command line, so it gets this string's own buffer and not a constant.
    std::wstring kLine = QuoteArgument(kProgram) + L" " + lpArgument;
    STARTUPINFOW kStart = {};
    kStart.cb = sizeof(kStart);
    kCrash.bStarted = CreateProcessW(kProgram.c_str(), &kLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &kStart,
                                     &kCrash.kProcess) != 0;
    return kCrash;
}

void Finish(SCrash& kCrash)
{
    // A timeout is only an EXPECT, so both handles are still closed.
    EXPECT_EQ(WaitForSingleObject(kCrash.kProcess.hProcess, 30000), WAIT_OBJECT_0);
    CloseHandle(kCrash.kProcess.hThread);
    CloseHandle(kCrash.kProcess.hProcess);
}

// The dump path the helper uses: the same root folder, its own name.
std::wstring HelperDumpPath()
{
    InitializeCore(GetModuleHandleW(nullptr));
    return std::wstring(GetRootPath()) + L"\\logs\\game_kyr_crashhelper.dmp";
}

// Gives nullptr when T would run past the end: in 10 bytes a 4-byte T fits at offset 6 (6 + 4 =
// 10) but not at 7. The pointer aims into kBytes and lives no longer than its data.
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
        // Offsets in a minidump count from the start of the file. Entries are 12 bytes each, so
        // entry 2 lies 24 bytes after StreamDirectoryRva.
        const MINIDUMP_DIRECTORY* lpEntry =
            At<MINIDUMP_DIRECTORY>(kBytes, lpHeader->StreamDirectoryRva + i * sizeof(MINIDUMP_DIRECTORY));
        if (lpEntry && lpEntry->StreamType == ExceptionStream)
            return At<MINIDUMP_EXCEPTION_STREAM>(kBytes, lpEntry->Location.Rva);
    }
    return nullptr;
}
} // namespace

TEST(CrashReport, DumpIsWrittenBeforeTheBoxOpens)
{
    const std::wstring kDump = HelperDumpPath();
    // A dump left by an earlier run would otherwise pass for this one.
    DeleteFileW(kDump.c_str());
    SCrash kCrash = StartHelper(L"crash");
    ASSERT_TRUE(kCrash.bStarted);
    HWND hBox = gametest::WaitForBox(L"Critical Error", 60000);
    ASSERT_NE(hBox, nullptr);
    // The box is open: the dump is already complete.
    const std::vector<unsigned char> kBytes = CTestFiles::Read(kDump);
    // The text has to be read before the answer, which closes the box.
    const std::wstring kText = gametest::BoxText(hBox);
    gametest::AnswerBox(hBox, IDOK);
    Finish(kCrash);
    EXPECT_EQ(kText, L"Critical error occured. Crash report file has been written to:\n" + kDump);
    // Guards the four-byte read below against a missing or cut dump.
    ASSERT_GE(kBytes.size(), 4u);
    EXPECT_EQ(std::string(kBytes.begin(), kBytes.begin() + 4), "MDMP");
    const MINIDUMP_EXCEPTION_STREAM* lpException = FindExceptionStream(kBytes);
    ASSERT_NE(lpException, nullptr);
    EXPECT_EQ(lpException->ExceptionRecord.ExceptionCode, 0xC0000005u);
    // The id is a plain number and stays usable after Finish has closed the handles. It names the
    // helper's first thread, so the crash is expected there.
    EXPECT_EQ(lpException->ThreadId, kCrash.kProcess.dwThreadId);
    DeleteFileW(kDump.c_str());
}

TEST(CrashReport, AnUncreatableDumpIsReportedAsNotWritten)
{
    const std::wstring kDump = HelperDumpPath();
    DeleteFileW(kDump.c_str());
    SCrash kCrash = StartHelper(L"unwritable");
    ASSERT_TRUE(kCrash.bStarted);
    HWND hBox = gametest::WaitForBox(L"Critical Error", 60000);
    ASSERT_NE(hBox, nullptr);
    const std::wstring kText = gametest::BoxText(hBox);
    gametest::AnswerBox(hBox, IDOK);
    Finish(kCrash);
    EXPECT_EQ(kText, L"Critical error occured. The crash report file could not be written to:\n" + kDump);
    // DeleteFileW does not remove a directory, so a folder standing at the dump's path needs this
    // call, which works only when it is empty.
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
    InitializeCore(GetModuleHandleW(nullptr));
    wchar_t szPath[261];
    CrashDumpPath(szPath, 261);
    // The file name follows the running program: here the test's own name, in the same logs folder
    // as the helper's dump.
    EXPECT_EQ(std::wstring(szPath), std::wstring(GetRootPath()) + L"\\logs\\game_kyr_program_tests.dmp");
}
