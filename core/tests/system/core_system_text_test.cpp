/*
 * Checks the text helpers: keyword matching, splitting lines in place, folder and root paths,
 * natural ordering, listing files, packing arguments to bytes and reading typed node data. Most
 * tests walk a table of inputs and expected results and stream the input into the failure message.
 * Two parts touch state outside their own variables: the root path, saved and put back, and a
 * small folder tree in the current directory, removed at the end.
 */
#include "core_system_datanode.h"
#include "core_system_string.h"
#include "core_templates_graph.h"
#include "core_system_text.h"

#include "core_test_files.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

// Two kinds of match are told apart. RecognizeWord wants the keyword followed by a blank, tab,
// line feed or the end of the line; a carriage return does not count. RecognizeString is content
// with the beginning, so "addkey" is found in "addkeys". An empty keyword matches only an empty
// line, and only as a string.
TEST(CoreTextTest, RecognizeWordAndString)
{
    struct
    {
        const wchar_t* lpKeyword;
        const wchar_t* lpLine;
        int bWord;
        int bString;
    } kCases[] = {
        {L"addkey:", L"addkey: name", 1, 1}, {L"addkey:", L"addkey:", 1, 1},     {L"addkey:", L"addkey:\tx", 1, 1},
        {L"addkey:", L"addkey:\nx", 1, 1},   {L"addkey:", L"addkey:\r", 0, 1},    {L"addkey", L"addkeys", 0, 1},
        {L"addkey:", L"addke", 0, 0},        {L"", L"addkey:", 0, 0},             {L"addkey:", L"", 0, 0},
        {L"", L"", 0, 1},                    {L"Addkey:", L"addkey:", 0, 0},
    };
    for (const auto& kCase : kCases)
    {
        EXPECT_EQ(RecognizeWord(kCase.lpKeyword, kCase.lpLine), kCase.bWord) << kCase.lpKeyword << "|" << kCase.lpLine;
        EXPECT_EQ(RecognizeString(kCase.lpKeyword, kCase.lpLine), kCase.bString)
            << kCase.lpKeyword << "|" << kCase.lpLine;
    }
    EXPECT_EQ(RecognizeWord(nullptr, L"x"), 0);
    EXPECT_EQ(RecognizeString(L"x", nullptr), 0);
    EXPECT_EQ(CompareStrings(L"abc", L"abc"), 1);
    // The result is 1 for equal texts and 0 otherwise, not a three-way order as from wcscmp; a
    // common beginning is not enough.
    EXPECT_EQ(CompareStrings(L"abc", L"abcd"), 0);
}

// The word goes to the output and the rest stays in the line. Without a mark the result is
// Res_Error, yet the word is still filled and the line left as it was. In "a,,b c" the first cut
// leaves ",b c"; since that starts with a mark, a second cut is made at the blank and leaves "c".
TEST(CoreTextTest, MoveStringCutsTheFirstWord)
{
    struct
    {
        const wchar_t* lpLine;
        wchar_t cMark1, cMark2;
        Result kResult;
        const wchar_t* lpWord;
        const wchar_t* lpRest;
    } kCases[] = {
        {L"a   b", L' ', L'\t', Res_Ok, L"a", L"b"},
        {L"addkey: key with spaces", L' ', L'\t', Res_Ok, L"addkey:", L"key with spaces"},
        {L"addkey:\t \tvalue", L' ', L'\t', Res_Ok, L"addkey:", L"value"},
        {L"single", L' ', L'\t', Res_Error, L"single", L"single"},
        {L"trailing ", L' ', L'\t', Res_Ok, L"trailing", L""},
        {L"a,,b c", L',', L';', Res_Ok, L"a", L"c"},
        {L"a,,bc", L',', L';', Res_Ok, L"a", L",bc"}, // no blank left for the repeat: it stops
    };
    for (const auto& kCase : kCases)
    {
        // The line is edited in place, so each literal is first copied to a writable buffer.
        wchar_t szLine[64], szWord[64];
        wcscpy(szLine, kCase.lpLine);
        EXPECT_EQ(MoveStringToMark(szLine, kCase.cMark1, kCase.cMark2, szWord), kCase.kResult) << kCase.lpLine;
        EXPECT_STREQ(szWord, kCase.lpWord) << kCase.lpLine;
        EXPECT_STREQ(szLine, kCase.lpRest) << kCase.lpLine;
    }
    // A null word buffer is allowed: the first word is then simply dropped.
    wchar_t szLine[] = L"addfolder: name";
    EXPECT_EQ(MoveString(szLine, nullptr), Res_Ok);
    EXPECT_STREQ(szLine, L"name");
}

TEST(CoreTextTest, FoldersAndTextForms)
{
    wchar_t szFolder[64];
    unsigned long dwIndex = 0;
    EXPECT_EQ(GetFolderFromString(L"textures/stone.dds", szFolder, &dwIndex), Res_Ok);
    EXPECT_STREQ(szFolder, L"textures");
    // "textures" has 8 characters, so the index is that of the separator itself. For "a\b\c" it is
    // 1: the first separator counts, not the last.
    EXPECT_EQ(dwIndex, 8u);
    EXPECT_EQ(GetFolderFromString(L"a\\b\\c", szFolder, &dwIndex), Res_Ok);
    EXPECT_EQ(dwIndex, 1u);
    // Without a separator the call fails but still copies the whole text; the index pointer may be
    // null.
    EXPECT_EQ(GetFolderFromString(L"file.txt", szFolder, nullptr), Res_Error);
    EXPECT_STREQ(szFolder, L"file.txt");
    EXPECT_EQ(GetFolderFromString(L"a\\b", nullptr, nullptr), Res_NullDestination);

    EXPECT_STREQ(StringFromResult(Res_Ok), L"Res_Ok");
    EXPECT_STREQ(StringFromResult(4), L"Res_Error");
    EXPECT_EQ(ResultFromString(L"Res_Ok"), Res_Ok);
    EXPECT_EQ(ResultFromString(L"Res_Okay"), Res_Error);
    EXPECT_STREQ(StringFromBool(1), L"true");
    // Only 1 reads as true; other non-zero numbers such as 2 do not.
    EXPECT_STREQ(StringFromBool(2), L"false");
    // Text after the word is accepted, but upper case is not.
    EXPECT_EQ(BoolFromString(L"true value"), 1);
    EXPECT_EQ(BoolFromString(L"TRUE"), 0);
}

// Runs of digits compare as numbers, so x2 comes before x10, and blanks are skipped. A run with a
// leading zero compares digit by digit from the left: in 1.010 against 1.02 the second digit
// decides, 1 before 2, although 10 is greater than 2.
TEST(CoreTextTest, NaturalOrder)
{
    struct
    {
        const wchar_t* a;
        const wchar_t* b;
        int iCase, iNoCase;
    } kCases[] = {
        {L"x2", L"x10", -1, -1}, {L"x10", L"x2", 1, 1},    {L"x01", L"x1", -1, -1}, {L"a 1", L"a1", 0, 0},
        {L"ABC", L"abc", -1, 0}, {L"abc", L"abc", 0, 0},   {L"a", L"ab", -1, -1},   {L"file9b", L"file9a", 1, 1},
        {L"1.010", L"1.02", -1, -1}, {L"007", L"7", -1, -1}, {L"", L"", 0, 0},
    };
    for (const auto& kCase : kCases)
    {
        EXPECT_EQ(strnatcmp(kCase.a, kCase.b), kCase.iCase) << kCase.a << " / " << kCase.b;
        EXPECT_EQ(strnatcasecmp(kCase.a, kCase.b), kCase.iNoCase) << kCase.a << " / " << kCase.b;
    }
}

TEST(CoreTextTest, RootPaths)
{
    // The root path is shared by the whole process. It is copied here so the old text survives the
    // next SetRootPath and can be restored at the end.
    std::wstring kSaved = GetRootPath();
    ASSERT_EQ(SetRootPath(L"C:\\Game"), Res_Ok);
    EXPECT_EQ(GetRootPathLength(), 7u);
    // "C:\Game" has 7 characters; the offset is one more, past the separator, where the short path
    // begins.
    EXPECT_EQ(GetRootPathOffset(), 8u);
    EXPECT_STREQ(GetShortPath(L"C:\\Game\\data\\a.txt"), L"data\\a.txt");
    EXPECT_EQ(IsPathInRoot(L"C:\\Game\\data"), 1);
    // The comparison is case-sensitive, unlike Windows file names.
    EXPECT_EQ(IsPathInRoot(L"c:\\game\\data"), 0);
    EXPECT_EQ(IsPathInRoot(nullptr), 0);
    EXPECT_EQ(SetRootPath(std::wstring(3000, L'a').c_str()), Res_Error);
    SetRootPath(kSaved.c_str());
}

TEST(CoreTextTest, FileListHoldsFilesWithExtension)
{
    CreateDirectoryW(L"filelist_test", nullptr);
    CreateDirectoryW(L"filelist_test\\sub", nullptr);
    const wchar_t* kFiles[] = {L"filelist_test\\a.txt", L"filelist_test\\sub\\b.dds", L"filelist_test\\noext"};
    // Each handle is closed at once: the files are opened without sharing, and an open handle
    // would make the later deletion fail.
    for (const wchar_t* lpFile : kFiles)
        CloseHandle(CreateFileW(lpFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    TPArray<CSys_String, 128> kList;
    EXPECT_EQ(GetFileList(L"filelist_test", &kList), Res_Ok);
    std::vector<std::wstring> kNames;
    for (unsigned long i = 0; i < kList.GetNumItems(); ++i)
        kNames.push_back(kList.Get(i)->Get());
    // Sorted first, so the test does not depend on the order in which the folders are walked.
    std::sort(kNames.begin(), kNames.end());
    EXPECT_EQ(kNames, (std::vector<std::wstring>{L"filelist_test\\a.txt", L"filelist_test\\sub\\b.dds"}));
    for (const wchar_t* lpFile : kFiles)
        DeleteFileW(lpFile);
    // RemoveDirectoryW takes only empty folders, hence files first, then the subfolder, then its
    // parent.
    RemoveDirectoryW(L"filelist_test\\sub");
    RemoveDirectoryW(L"filelist_test");
}

namespace
{
unsigned long Pack(unsigned char* lpOut, const wchar_t* lpFormat, ...)
{
    va_list kArgs;
    va_start(kArgs, lpFormat);
    unsigned long dwLength = 0;
    FormatBinary(lpFormat, &kArgs, lpOut, dwLength);
    va_end(kArgs);
    return dwLength;
}
} // namespace

TEST(CoreTextTest, FormatBinaryTakesFourBytesPerArgument)
{
    unsigned char kOut[16] = {};
    // Only two arguments are passed for three format marks: %s takes none and adds no bytes, so 2
    // * 4 = 8. The low byte comes first, which puts 0x44 at offset 0, 0x11 at 3 and 0x88, the
    // start of the second number, at 4.
    EXPECT_EQ(Pack(kOut, L"a %d b %s %d", 0x11223344, 0x55667788), 8u);
    EXPECT_EQ(kOut[0], 0x44);
    EXPECT_EQ(kOut[3], 0x11);
    EXPECT_EQ(kOut[4], 0x88);
    unsigned long dwLength = 0;
    EXPECT_EQ(FormatBinary(L"%d", nullptr, nullptr, dwLength), Res_NullArgument);
}

TEST(CoreTextTest, NodeArgumentsByNameAndType)
{
    TKNode<CSys_DataNode> kNode;
    EXPECT_EQ(IsNodeOfType(&kNode, L""), 1); // no name counts as the empty text
    *kNode.GetName() = L"light";
    EXPECT_EQ(IsNodeOfType(&kNode, L"light"), 1);
    EXPECT_EQ(IsNodeOfType(&kNode, L"lights"), 0);
    // The flag 1 creates the missing entry, so the returned pointer can be used directly.
    kNode.GetDataByName(L"count", 1)->SetInt(7);
    kNode.GetDataByName(L"on", 1)->SetBool(1);
    kNode.GetDataByName(L"range", 1)->SetFloat(2.5f);
    kNode.GetDataByName(L"label", 1)->SetString(L"lamp");
    // Asking for another type than the stored one gives that type's empty value, with no
    // conversion: "count" holds 7 but reads as 0 for a bool and as empty text for a string.
    struct
    {
        const wchar_t* lpName;
        int iInt, bBool;
        float fFloat;
        const wchar_t* lpText;
    } kCases[] = {
        {L"count", 7, 0, 0.0f, L""}, {L"on", 0, 1, 0.0f, L""},       {L"range", 0, 0, 2.5f, L""},
        {L"label", 0, 0, 0.0f, L"lamp"}, {L"missing", 0, 0, 0.0f, L""},
    };
    for (const auto& kCase : kCases)
    {
        EXPECT_EQ(ScanNodeArgument_Int(&kNode, kCase.lpName, 0), kCase.iInt) << kCase.lpName;
        EXPECT_EQ(ScanNodeArgument_Bool(&kNode, kCase.lpName, 0), kCase.bBool) << kCase.lpName;
        EXPECT_EQ(ScanNodeArgument_Float(&kNode, kCase.lpName, 0), kCase.fFloat) << kCase.lpName;
        EXPECT_STREQ(ScanNodeArgument_String(&kNode, kCase.lpName, 0), kCase.lpText) << kCase.lpName;
    }
    EXPECT_EQ(kNode.GetNumData(), 4u); // lookups without the flag add nothing
    EXPECT_EQ(ScanNodeArgument_Int(nullptr, L"count", 0), 0);
    EXPECT_STREQ(ScanNodeArgument_String(nullptr, L"label", 0), L"");
}
