/*
 * Saves a string object to a file by name and loads it back, then drives the progress callback by
 * hand through Begin, Write and End. Failed loads and saves must leave the object and the target
 * file unchanged.
 */
#include "core_file_ioobject.h"
#include "core_file_saver.h"
#include "core_system_string.h"

#include "core_test_files.h"

#include <gtest/gtest.h>

TEST(CFileIOObjectTest, SaveToFileAndLoadFromFileRoundTrip)
{
    CTestFiles kFiles;
    std::wstring kPath = kFiles.Path(L"object.txt");
    CSys_String kString(L"round trip");
    ASSERT_EQ(kString.SaveToFile(kPath.c_str()), Res_Ok);
    // The saved form is a block of its own: byte-order mark, then brace, text line and brace, with
    // one tab before each.
    EXPECT_EQ(CTestFiles::Read(kPath), CTestFiles::Units(L"\xFEFF\t{\r\n\tstr: round trip\r\n\t}\r\n"));
    CSys_String kLoaded;
    EXPECT_EQ(kLoaded.LoadFromFile(kPath.c_str(), nullptr), Res_Ok);
    EXPECT_STREQ(kLoaded.Get(), L"round trip");
}

TEST(CFileIOObjectTest, UnreadableAndUncreatableFilesFail)
{
    CTestFiles kFiles;
    CSys_String kString(L"kept");
    EXPECT_EQ(kString.LoadFromFile(L"no_such_file.txt", nullptr), Res_Error);
    EXPECT_STREQ(kString.Get(), L"kept");
    EXPECT_EQ(kString.SaveToFile(L"no_such_folder\\file.txt"), Res_Error);

    std::wstring kReadOnly = kFiles.WithBytes(L"readonly.txt", {'x'});
    // The attribute makes opening for writing fail, so the single byte must survive the refused
    // save.
    SetFileAttributesW(kReadOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(kString.SaveToFile(kReadOnly.c_str()), Res_Error);
    EXPECT_EQ(CTestFiles::Read(kReadOnly), std::vector<unsigned char>{'x'});
}

namespace
{
int iReports = 0;
std::wstring kLastStatus;
void Report(CFile_IOCallback* lpCallback)
{
    // Counts the call even when no step is open, which the first Write below relies on.
    ++iReports;
    CFile_IOCallback::SIONode* lpStep = lpCallback->kSteps.GetLast();
    kLastStatus = lpStep ? lpStep->szStatus : L"<none>";
}
} // namespace

TEST(CFileIOObjectTest, CallbackStepsAndReports)
{
    CFile_IOCallback kCallback;
    EXPECT_EQ(kCallback.End(), Res_Ok);
    kCallback.lpReportFunction = Report;
    iReports = 0;
    EXPECT_EQ(kCallback.Write(L"no step"), Res_Ok);
    EXPECT_EQ(iReports, 1);
    EXPECT_EQ(kLastStatus, L"<none>");
    ASSERT_EQ(kCallback.Begin(), Res_Ok);
    kCallback.Write(L"Resource Streaming %d/%d", 3, 10);
    EXPECT_EQ(kLastStatus, L"Resource Streaming 3/10");
    // The status text is cut to 2047 characters, so 3000 come back shortened and Write does not
    // overrun the step.
    kCallback.Write(L"%s", std::wstring(3000, L's').c_str());
    EXPECT_EQ(kLastStatus.size(), 2047u);
    EXPECT_EQ(kCallback.End(), Res_Ok);
    EXPECT_EQ(kCallback.kSteps.GetNumItems(), 0u);
}
