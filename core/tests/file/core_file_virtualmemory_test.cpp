/*
 * Tests CFile_VirtualMemory, which gives access to ranges of a file through memory views, and
 * CFile_TreeParser, which walks a folder tree and hands its finds to OnFile. The mapping tests
 * write known bytes to a scratch folder, map a range and compare what GetData points at. The walk
 * tests derive a class whose OnFile appends to a vector passed through StartParsing as user data,
 * then compare the collected names and the count.
 */
#include "core_file_virtualmemory.h"
#include "core_test_packages.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Byte i is i * 7 + 3 cut to 8 bits: 3, 10, 17 and so on. As 7 is odd, the values repeat after 256
// bytes and not sooner, so a view that starts a few bytes off does not match.
std::string Pattern(size_t dwSize)
{
    std::string k(dwSize, 0);
    for (size_t i = 0; i < dwSize; ++i)
        k[i] = static_cast<char>(i * 7 + 3);
    return k;
}
} // namespace

// Windows starts views at multiples of its allocation granularity, commonly 65536, so for offset
// 65553 the data pointer has to be moved on from the start of the view. 199992 + 8 is exactly the
// file size and passes. 0xFFFFFFF0 + 64 would wrap to 48 in 32 bits, so a plain sum could look in
// range; it must be refused.
TEST(CFile_VirtualMemoryTest, MapsAnyRangeAndPointsAtTheRequestedByte)
{
    ScratchFolder kScratch(L"vm_scratch");
    std::string kBytes = Pattern(200000);
    kScratch.MakeFile(L"data.bin", kBytes);

    CFile_VirtualMemory kFile;
    // 0xFFFFFFFF means no file is open, which keeps it apart from the size 0 of an empty file.
    EXPECT_EQ(kFile.GetSize(), 0xFFFFFFFFu);
    ASSERT_EQ(kFile.LoadReadOnly(kScratch.Path(L"data.bin").c_str()), Res_Ok);
    EXPECT_EQ(kFile.GetSize(), 200000u);
    EXPECT_NE(kFile.GetData(), nullptr); // the whole file is viewed after loading

    struct Case { unsigned long dwOffset, dwSize; Result eResult; };
    const Case kCases[] = {
        {0, 8, Res_Ok},
        {65536 + 17, 100, Res_Ok}, // not on the granularity: the view starts earlier
        {199992, 8, Res_Ok},
        {199993, 8, Res_Error},   // runs past the end
        {300000, 4, Res_Error},   // starts past the end
        {0xFFFFFFF0u, 64, Res_Error},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.dwOffset);
        EXPECT_EQ(kFile.MapMemory(c.dwOffset, c.dwSize), c.eResult);
        if (c.eResult == Res_Ok)
        {
            ASSERT_NE(kFile.GetData(), nullptr);
            EXPECT_EQ(memcmp(kFile.GetData(), kBytes.data() + c.dwOffset, c.dwSize), 0);
        }
        else
            EXPECT_EQ(kFile.GetData(), nullptr);
    }
    // The last row failed and left no view, so one is made here for UnMapMemory to release.
    EXPECT_EQ(kFile.MapMemory(10, 10), Res_Ok);
    EXPECT_EQ(kFile.UnMapMemory(), Res_Ok);
    EXPECT_EQ(kFile.GetData(), nullptr);
    EXPECT_EQ(kFile.Close(), Res_Ok);
    EXPECT_EQ(kFile.GetSize(), 0xFFFFFFFFu);
}

TEST(CFile_VirtualMemoryTest, ReadOnlySharesReadingWhileReadWriteLocksTheFile)
{
    ScratchFolder kScratch(L"vm_scratch");
    kScratch.MakeFile(L"a.bin", Pattern(100));
    std::wstring kPath = kScratch.Path(L"a.bin");

    CFile_VirtualMemory kFirst, kSecond;
    ASSERT_EQ(kFirst.LoadReadOnly(kPath.c_str()), Res_Ok);
    EXPECT_EQ(kSecond.LoadReadOnly(kPath.c_str()), Res_Ok);
    // Closed first, so that the refusal below comes from kFirst holding the file.
    kSecond.Close();
    EXPECT_EQ(kSecond.Load(kPath.c_str()), Res_Error); // write access is not shared
    kFirst.Close();

    // A file marked read-only still maps for reading.
    SetFileAttributesW(kPath.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(kFirst.LoadReadOnly(kPath.c_str()), Res_Ok);
    EXPECT_EQ(kFirst.MapMemory(96, 4), Res_Ok);
    kFirst.Close();
    // Windows refuses to delete a read-only file, so the attribute must not outlast this test.
    SetFileAttributesW(kPath.c_str(), FILE_ATTRIBUTE_NORMAL);

    EXPECT_EQ(kFirst.LoadReadOnly(kScratch.Path(L"missing.bin").c_str()), Res_Error);
    EXPECT_EQ(kFirst.LoadReadOnly(nullptr), Res_Error);
}

TEST(CFile_VirtualMemoryTest, CreateMakesZeroedFileAndEmptyFileCannotBeViewed)
{
    ScratchFolder kScratch(L"vm_scratch");
    CFile_VirtualMemory kFile;
    ASSERT_EQ(kFile.Create(kScratch.Path(L"new.bin").c_str(), 70000), Res_Ok);
    EXPECT_EQ(kFile.GetSize(), 70000u);
    // 69990 + 10 is the file size, so this views its last ten bytes.
    ASSERT_EQ(kFile.MapMemory(69990, 10), Res_Ok);
    const unsigned char* lpData = static_cast<const unsigned char*>(kFile.GetData());
    EXPECT_TRUE(std::all_of(lpData, lpData + 10, [](unsigned char c) { return c == 0; }));

    // Create is called while new.bin is still open, and the object must switch to the new file.
    // Windows cannot map a file of length 0, so creation succeeds but there is no data to point
    // at.
    EXPECT_EQ(kFile.Create(kScratch.Path(L"empty.bin").c_str(), 0), Res_Ok);
    EXPECT_EQ(kFile.GetSize(), 0u);
    EXPECT_EQ(kFile.GetData(), nullptr);
    EXPECT_EQ(kFile.MapMemory(0, 1), Res_Error);
}

namespace
{
// Holds copies of the strings, so a record does not depend on the walker's buffers after OnFile
// returns.
struct SReported
{
    std::wstring kFolder, kName, kExtension;
};

class CCollectingWalk : public CFile_TreeParser
{
public:
    Result OnFile(const wchar_t* lpFolder, const wchar_t* lpName, const wchar_t* lpExtension, void* lpUserData) override
    {
        // The cast is unchecked: the user data given to StartParsing must be the address of a
        // vector of SReported.
        static_cast<std::vector<SReported>*>(lpUserData)->push_back({lpFolder, lpName, lpExtension});
        return Res_Ok;
    }
};

// Sorted, so the comparison does not depend on the order in which the file system lists entries.
std::vector<std::wstring> Names(const std::vector<SReported>& kList)
{
    std::vector<std::wstring> k;
    for (const SReported& r : kList)
        k.push_back(r.kName);
    std::sort(k.begin(), k.end());
    return k;
}
} // namespace

// By the table, flag 1 reports files, flag 2 folders, and the top bit keeps the walk in the first
// folder, as depth 1 does. "notes" has no extension: it is counted but not passed to OnFile, so
// flag 1 gives a count of 4 with 3 names. The ".svn" folder and its content are neither counted
// nor reported.
TEST(CFile_TreeParserTest, WalksByFlagsAndDepthWithoutMovingTheCurrentFolder)
{
    ScratchFolder kScratch(L"walk_scratch");
    kScratch.MakeFile(L"data.txt", "x");
    kScratch.MakeFile(L"notes", "x");
    kScratch.MakeFolder(L".svn");
    kScratch.MakeFile(L".svn\\entries.txt", "x");
    kScratch.MakeFolder(L"sub");
    kScratch.MakeFile(L"sub\\inner.dds", "x");
    kScratch.MakeFolder(L"sub\\deep");
    kScratch.MakeFile(L"sub\\deep\\leaf.fx", "x");

    wchar_t szBefore[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, szBefore);

    struct Case
    {
        unsigned long dwFlags, dwDepth, dwCount;
        std::vector<std::wstring> kNames;
    };
    const Case kCases[] = {
        {1, 100000, 4, {L"data.txt", L"inner.dds", L"leaf.fx"}},
        {1, 1, 2, {L"data.txt"}},
        {1, 2, 3, {L"data.txt", L"inner.dds"}},
        {3, 100000, 6, {L"data.txt", L"deep", L"inner.dds", L"leaf.fx", L"sub"}},
        {2 | 0x80000000u, 100000, 1, {L"sub"}},
        {1 | 0x80000000u, 100000, 2, {L"data.txt"}},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.dwFlags);
        SCOPED_TRACE(c.dwDepth);
        CCollectingWalk kWalk;
        std::vector<SReported> kFound;
        // 77 is a leftover value that the walk must replace rather than add to.
        unsigned long dwCount = 77, dwDepth = c.dwDepth;
        EXPECT_EQ(kWalk.StartParsing(L"walk_scratch", c.dwFlags, &dwCount, &kFound, dwDepth), Res_Ok);
        EXPECT_EQ(dwDepth, c.dwDepth);
        EXPECT_EQ(dwCount, c.dwCount);
        EXPECT_EQ(Names(kFound), c.kNames);
    }

    // Folders are absolute; a folder is reported before its files.
    CCollectingWalk kWalk;
    std::vector<SReported> kFound;
    unsigned long dwCount = 0;
    kWalk.StartParsing(kScratch.kPath.c_str(), 3, &dwCount, &kFound);
    for (const SReported& r : kFound)
    {
        if (r.kName == L"inner.dds")
        {
            EXPECT_EQ(r.kFolder, kScratch.Path(L"sub"));
            EXPECT_EQ(r.kExtension, L".dds");
        }
        if (r.kName == L"sub")
        {
            EXPECT_EQ(r.kExtension, L"");
        }
    }
    // Gives the position of a name in the order of reporting, or the list's size when it is
    // absent.
    auto Index = [&](const wchar_t* lpName) {
        return std::find_if(kFound.begin(), kFound.end(), [&](const SReported& r) { return r.kName == lpName; }) -
               kFound.begin();
    };
    EXPECT_LT(Index(L"sub"), Index(L"inner.dds"));

    wchar_t szAfter[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, szAfter);
    EXPECT_STREQ(szBefore, szAfter);
}

// Refused arguments leave the count at 5, while a missing folder counts as an empty walk: it
// succeeds and sets the count to 0.
TEST(CFile_TreeParserTest, RefusesBadArgumentsAndMissingFolders)
{
    CCollectingWalk kWalk;
    std::vector<SReported> kFound;
    unsigned long dwCount = 5, dwZero = 0;
    EXPECT_EQ(kWalk.StartParsing(L".", 0, &dwCount, &kFound), Res_Error);
    EXPECT_EQ(kWalk.StartParsing(L".", 1, nullptr, &kFound), Res_Error);
    EXPECT_EQ(kWalk.StartParsing(L".", 1, &dwCount, &kFound, dwZero), Res_Error);
    EXPECT_EQ(dwCount, 5u);
    EXPECT_EQ(kWalk.StartParsing(L"no_such_folder_here", 3, &dwCount, &kFound), Res_Ok);
    EXPECT_EQ(dwCount, 0u);
    EXPECT_TRUE(kFound.empty());
}
