// Paths that promise Res_Error when memory runs out or a write fails, driven
// by the test-only failure switches of the memory accounting and the saver.
#include "core_file_ioobject.h"
#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_memory.h"
#include "core_system_string.h"
#include "core_templates_tree.h"

#include "core_test_files.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace
{
// Switches both failure switches off again however a test ends.
struct SSwitchesOff
{
    ~SSwitchesOff()
    {
        SetAllocationFailureForTests(0);
        CFile_Saver::SetWriteFailureForTests(0);
    }
};

// A tree of a few hundred keys: its text form takes many saver writes.
void FillTree(TTree<CSys_String>& kTree, const wchar_t* lpText)
{
    for (int i = 0; i < 300; ++i)
    {
        kTree.GoToRootFolder();
        *kTree.CreateKey((L"folder_" + std::to_wstring(i % 7) + L"\\key_" + std::to_wstring(i)).c_str(), 1, nullptr) =
            lpText;
    }
    kTree.GoToRootFolder();
}

bool NoTemporaryBeside(const std::wstring& kPath)
{
    WIN32_FIND_DATAW kFound;
    HANDLE h = FindFirstFileW((kPath + L".*.saving").c_str(), &kFound);
    if (h == INVALID_HANDLE_VALUE)
        return true;
    FindClose(h);
    return false;
}
} // namespace

TEST(AnomalyTest, BlockReaderRefusesWhenMemoryRunsOut)
{
    SSwitchesOff kOff;
    CTestFiles kFiles;
    std::wstring kPath = kFiles.WithBytes(L"anomaly.txt", CTestFiles::Units(L"\xFEFF" L"addkey: a\r\n{\r\n}\r\n"));
    CFile_Parser kParser;
    SetAllocationFailureForTests(1);
    EXPECT_EQ(kParser.Load(kPath.c_str(), 0), Res_Error);
    EXPECT_EQ(kParser.GetSize(), 0u);
    const unsigned char cBytes[4] = {1, 2, 3, 4};
    SetAllocationFailureForTests(1);
    EXPECT_EQ(kParser.AddMemory(cBytes, 4), Res_Error);
    // Switched off, the same calls work again.
    EXPECT_EQ(kParser.Load(kPath.c_str(), 0), Res_Ok);
    EXPECT_GT(kParser.GetSize(), 0u);
}

TEST(AnomalyTest, ArrayGrowthThatFailsKeepsTheElements)
{
    SSwitchesOff kOff;
    TArray<int> kValues;
    kValues.SetGrowStep(4);
    for (int i = 0; i < 3; ++i)
        *kValues.Add() = i;
    SetAllocationFailureForTests(1);
    EXPECT_EQ(kValues.Add(), nullptr); // the fourth element needs a larger block
    ASSERT_EQ(kValues.GetNumItems(), 3u);
    EXPECT_EQ(*kValues.Get(2), 2);
    TPArray<CSys_String> kStrings;
    SetAllocationFailureForTests(1);
    EXPECT_EQ(kStrings.Add(), nullptr);
    EXPECT_EQ(kStrings.GetNumItems(), 0u);
    EXPECT_NE(kStrings.Add(), nullptr);
}

// A save that fails halfway through reports the failure, leaves the old
// file's bytes as they were and no temporary beside it; the saver on its own
// reports a write failed midway at Close.
TEST(AnomalyTest, FailedSaveKeepsTheOldFile)
{
    SSwitchesOff kOff;
    CTestFiles kFiles;
    std::wstring kPath = kFiles.Path(L"anomaly_tree.txt");
    TTree<CSys_String> kOld, kNew;
    FillTree(kOld, L"old text");
    FillTree(kNew, L"new text that is longer");
    ASSERT_EQ(kOld.SaveToFile(kPath.c_str()), Res_Ok);
    const std::vector<unsigned char> kOldBytes = CTestFiles::Read(kPath);
    ASSERT_GT(kOldBytes.size(), 1000u);

    // Count the writes of a whole save into memory, then fail the middle one.
    unsigned long dwWrites = 0;
    for (unsigned long n = 1; n < 100000; n *= 2)
    {
        CFile_Parser kTarget;
        CFile_Saver kSaver;
        kSaver.SaveToMemory(&kTarget, 0);
        CFile_Saver::SetWriteFailureForTests(n);
        kNew.Save(&kSaver);
        if (kSaver.Close() == Res_Ok)
        {
            dwWrites = n / 2;
            break;
        }
    }
    CFile_Saver::SetWriteFailureForTests(0);
    ASSERT_GT(dwWrites, 100u);
    CFile_Saver::SetWriteFailureForTests(dwWrites / 2);
    EXPECT_EQ(kNew.SaveToFile(kPath.c_str()), Res_Error);
    EXPECT_EQ(CTestFiles::Read(kPath), kOldBytes);
    EXPECT_TRUE(NoTemporaryBeside(kPath));

    // Without the failure the new text replaces the old.
    EXPECT_EQ(kNew.SaveToFile(kPath.c_str()), Res_Ok);
    EXPECT_NE(CTestFiles::Read(kPath), kOldBytes);
    EXPECT_TRUE(NoTemporaryBeside(kPath));

    // A read-only target is refused as before and stays.
    const std::vector<unsigned char> kNewBytes = CTestFiles::Read(kPath);
    SetFileAttributesW(kPath.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(kOld.SaveToFile(kPath.c_str()), Res_Error);
    EXPECT_EQ(CTestFiles::Read(kPath), kNewBytes);
    SetFileAttributesW(kPath.c_str(), FILE_ATTRIBUTE_NORMAL);

    // The plain saver: a write that fails midway shows at Close.
    CFile_Saver kSaver;
    ASSERT_EQ(kSaver.Save(kFiles.Path(L"anomaly_plain.txt").c_str(), 0), Res_Ok);
    CFile_Saver::SetWriteFailureForTests(3);
    for (int i = 0; i < 10; ++i)
        kSaver.Write(0, L"line %d", i);
    EXPECT_EQ(kSaver.HasWriteFailed(), 1);
    EXPECT_EQ(kSaver.Close(), Res_Error);
}
