/*
 * Builds small packages in a scratch folder, mounts them with a manager and compares what is read
 * back byte for byte. The tests settle who wins when a path exists more than once, within a
 * package, between packages and against the disk, and how much of a damaged package remains
 * usable. Others cover mounting a whole folder, the size written to the log, and walking a
 * package's tree while files are read through the same manager.
 */
#include "core_file_parser.h"
#include "core_system_packagemanager.h"
#include "core_test_packages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The length is passed along with the pointer, so zero bytes inside the data survive. The casts
// let a const parser reach the two getters.
std::string Bytes(const CFile_Parser& kParser)
{
    return std::string(reinterpret_cast<const char*>(const_cast<CFile_Parser&>(kParser).GetData()),
                       const_cast<CFile_Parser&>(kParser).GetSize());
}

std::string ReadPacked(CSys_PackageManager& kManager, const wchar_t* lpPath, Result* lpResult = nullptr)
{
    CFile_Parser kParser;
    Result eResult = kManager.ReadFile(lpPath, &kParser);
    if (lpResult)
        *lpResult = eResult;
    return eResult == Res_Ok ? Bytes(kParser) : std::string("<none>");
}

// Overwrites four bytes in place, low byte first as Windows stores them; dwAt + 4 must lie within
// the string.
void PatchU32(std::string& kBytes, size_t dwAt, unsigned long dwValue) { memcpy(&kBytes[dwAt], &dwValue, 4); }
} // namespace

TEST(CSys_PackageManagerTest, MountsAndReadsPackedFiles)
{
    ScratchFolder kScratch(L"pkg_scratch");
    // Longer than 65535 bytes, so a size held in 16 bits would come out as 4464. The different
    // last byte shows that the tail arrives as well.
    std::string kIcons(70000, 'i');
    kIcons[69999] = 'z';
    std::vector<STestPackedFile> kFiles = {
        {L"textures\\icons.tga", kIcons},
        {L"data/readme.txt", "hello"},
        {L"Case.txt", "upper"},
        {L"empty.bin", ""},
        {L"data\\twice.txt", "first"},
        {L"data\\twice.txt", "second!"},
    };
    kScratch.MakeFile(L"a.package", BuildTestPackage(kFiles));
    std::wstring kPath = kScratch.Path(L"a.package");

    CSys_PackageManager kManager;
    ASSERT_EQ(kManager.AddPackage(kPath.c_str()), Res_Ok);
    EXPECT_EQ(kManager.AddPackage(kPath.c_str()), Res_Ok); // the same path again changes nothing
    EXPECT_EQ(kManager.GetNumPackages(), 1u);
    EXPECT_NE(kManager.GetPackageTree(0), nullptr);
    EXPECT_EQ(kManager.GetPackageTree(1), nullptr);

    struct Case { const wchar_t* lpPath; Result eResult; std::string kBytes; };
    // Entries are found with either slash, whichever one they were stored with. The whole path is
    // needed: the bare name of a file in a folder finds nothing.
    const Case kCases[] = {
        {L"textures\\icons.tga", Res_Ok, kIcons},
        {L"textures/icons.tga", Res_Ok, kIcons},
        {L"data\\readme.txt", Res_Ok, "hello"},
        {L"Case.txt", Res_Ok, "upper"},
        {L"case.txt", Res_Error, "<none>"},   // paths are case-sensitive
        {L"empty.bin", Res_Ok, ""},
        {L"data\\twice.txt", Res_Ok, "second!"}, // the later entry wins
        {L"textures\\missing.tga", Res_Error, "<none>"},
        {L"icons.tga", Res_Error, "<none>"},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.lpPath);
        Result eResult;
        EXPECT_EQ(ReadPacked(kManager, c.lpPath, &eResult), c.kBytes);
        EXPECT_EQ(eResult, c.eResult);
        EXPECT_EQ(kManager.DoesFileExist(c.lpPath), c.eResult == Res_Ok ? 1 : 0);
    }
    // The file exists, so the error comes from the null parser alone.
    EXPECT_EQ(kManager.ReadFile(L"Case.txt", nullptr), Res_Error);

    EXPECT_EQ(kManager.Destroy(), Res_Ok);
    EXPECT_EQ(kManager.GetNumPackages(), 0u);
    EXPECT_EQ(kManager.DoesFileExist(L"Case.txt"), 0);
}

TEST(CSys_PackageManagerTest, FirstMountedPackageAnswersAndSharedReadingWorks)
{
    ScratchFolder kScratch(L"pkg_scratch");
    kScratch.MakeFile(L"one.package", BuildTestPackage({{L"same.txt", "one"}, {L"only_one.txt", "1"}}));
    kScratch.MakeFile(L"two.package", BuildTestPackage({{L"same.txt", "two"}, {L"only_two.txt", "2"}}));
    std::wstring kOne = kScratch.Path(L"one.package"), kTwo = kScratch.Path(L"two.package");

    CSys_PackageManager kManager, kOther;
    ASSERT_EQ(kManager.AddPackage(kOne.c_str()), Res_Ok);
    ASSERT_EQ(kManager.AddPackage(kTwo.c_str()), Res_Ok);
    // Between packages the one mounted first answers, the reverse of two equal paths inside one
    // package, where the later entry wins.
    EXPECT_EQ(ReadPacked(kManager, L"same.txt"), "one");
    EXPECT_EQ(ReadPacked(kManager, L"only_two.txt"), "2");

    // A second manager (as another program would) mounts the same files in the
    // other order while the first holds them.
    ASSERT_EQ(kOther.AddPackage(kTwo.c_str()), Res_Ok);
    ASSERT_EQ(kOther.AddPackage(kOne.c_str()), Res_Ok);
    EXPECT_EQ(ReadPacked(kOther, L"same.txt"), "two");

    // A read-only file mounts.
    kOther.Destroy();
    SetFileAttributesW(kOne.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(kOther.AddPackage(kOne.c_str()), Res_Ok);
    EXPECT_EQ(ReadPacked(kOther, L"only_one.txt"), "1");
    kOther.Destroy();
    // Windows does not delete a read-only file, so the attribute comes off again to let the
    // scratch file be removed or rewritten.
    SetFileAttributesW(kOne.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(CSys_PackageManagerTest, RefusesBrokenPackagesAndSkipsBrokenEntries)
{
    ScratchFolder kScratch(L"pkg_scratch");
    // Entry 0 takes the damage in the entry cases; entry 1 stays whole and shows whether the rest
    // of the package still mounts.
    const std::string kGood = BuildTestPackage({{L"a.txt", "alpha"}, {L"b.txt", "beta"}});
    // The data comes first: "alpha" and "beta" take 5 + 4 = 9 bytes, so the directory starts at 9.
    // An entry has 536 bytes, with the path of 260 wide characters at 4, the size at 524 and the
    // offset at 528. The last 8 bytes hold the directory's offset and the entry count. The whole
    // file is 9 + 2 * 536 + 8 = 1089 bytes. A change to the package layout must be repeated in
    // these numbers.
    const size_t dwDirectory = 9, dwTrailer = kGood.size() - 8;

    std::string kNoTerminator = kGood;
    // Writes 'x' into all 260 wide characters, bytes 4 to 523 of the entry, and so stops right
    // before the size at 524.
    for (size_t i = 0; i < 260; ++i)
        kNoTerminator[dwDirectory + 4 + i * 2] = 'x', kNoTerminator[dwDirectory + 5 + i * 2] = 0;
    std::string kSizePastEnd = kGood;
    PatchU32(kSizePastEnd, dwDirectory + 524, 0x7FFFFFF0u);
    std::string kOffsetPastEnd = kGood;
    // With the entry's size of 5 the end would be 0xFFFFFFF5, so this sum does not wrap in 32
    // bits.
    PatchU32(kOffsetPastEnd, dwDirectory + 528, 0xFFFFFFF0u);
    std::string kDirectoryPastEnd = kGood;
    // An offset equal to the file size, 1089, points just behind the last byte and is the smallest
    // one past the end.
    PatchU32(kDirectoryPastEnd, dwTrailer, static_cast<unsigned long>(kGood.size()));
    std::string kCountTooLarge = kGood;
    // 15728640 entries of 536 bytes need 8430551040 bytes, more than 32 bits can hold. Even the
    // product cut to 32 bits, 4135583744, is far beyond this file.
    PatchU32(kCountTooLarge, dwTrailer + 4, 0x00F00000u);
    std::string kCountZero = kGood;
    PatchU32(kCountZero, dwTrailer + 4, 0);

    struct Case { const char* lpName; std::string kBytes; Result eResult; int bHasA, bHasB; const wchar_t* lpLog; };
    // A bad trailer or directory refuses the whole package, while a bad entry is skipped and its
    // neighbour still mounts. The truncated case keeps 1077 bytes, so the last 8 are entry 1's
    // size and offset: with "beta" stored behind "alpha" they read as directory offset 4 and count
    // 5, and 5 * 536 = 2680 bytes do not fit. A null log text means that no error may be logged.
    const Case kCases[] = {
        {"intact", kGood, Res_Ok, 1, 1, nullptr},
        {"empty file", "", Res_Error, 0, 0, L"trailer"},
        {"shorter than the trailer", "abc", Res_Error, 0, 0, L"trailer"},
        // Cut behind the second entry's size and offset, which then read as the trailer.
        {"truncated inside the directory", kGood.substr(0, dwDirectory + 536 + 532), Res_Error, 0, 0, L"directory"},
        {"directory offset past the end", kDirectoryPastEnd, Res_Error, 0, 0, L"directory"},
        {"count past the end", kCountTooLarge, Res_Error, 0, 0, L"directory"},
        {"no entries", kCountZero, Res_Ok, 0, 0, nullptr},
        {"entry path without terminator", kNoTerminator, Res_Ok, 0, 1, L"entry 0 skipped"},
        {"entry size past the end", kSizePastEnd, Res_Ok, 0, 1, L"entry 0 skipped"},
        {"entry offset past the end", kOffsetPastEnd, Res_Ok, 0, 1, L"entry 0 skipped"},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.lpName);
        kScratch.MakeFile(L"case.package", c.kBytes);
        std::wstring kPath = kScratch.Path(L"case.package");
        // A new capture and a new manager for each case, so that messages and counters belong to
        // this package alone.
        CLogCapture kLog;
        CSys_PackageManager kManager;
        EXPECT_EQ(kManager.AddPackage(kPath.c_str()), c.eResult);
        if (c.lpLog)
        {
            EXPECT_EQ(kLog.Count(c.lpLog), 1u);
        }
        else
        {
            EXPECT_TRUE(kLog.kErrors.empty());
        }
        EXPECT_EQ(kManager.GetNumPackages(), c.eResult == Res_Ok ? 1u : 0u);
        // Skipped entries are counted only for a package that mounts: a refused one logs an error
        // too, but leaves the counter at 0.
        EXPECT_EQ(kManager.GetNumSkippedEntries(), c.lpLog && c.eResult == Res_Ok ? 1u : 0u);
        EXPECT_EQ(kManager.DoesFileExist(L"a.txt"), c.bHasA);
        EXPECT_EQ(kManager.DoesFileExist(L"b.txt"), c.bHasB);
        if (c.bHasB)
        {
            // Reading the bytes, not just finding the name, shows that skipping entry 0 did not
            // shift entry 1.
            EXPECT_EQ(ReadPacked(kManager, L"b.txt"), "beta");
        }
        // A refused package is not remembered as mounted.
        if (c.eResult != Res_Ok)
        {
            EXPECT_EQ(kManager.AddPackage(kPath.c_str()), Res_Error);
        }
    }
    CLogCapture kLog;
    CSys_PackageManager kManager;
    EXPECT_EQ(kManager.AddPackage(kScratch.Path(L"missing.package").c_str()), Res_Error);
    EXPECT_EQ(kLog.Count(L"invalid file handle"), 1u);
    EXPECT_EQ(kManager.AddPackage(nullptr), Res_Error);
    EXPECT_EQ(kManager.GetNumPackages(), 0u);
}

TEST(CSys_PackageManagerTest, MountsEveryPackageBelowAFolder)
{
    ScratchFolder kScratch(L"pkg_scratch");
    kScratch.MakeFolder(L"sub");
    kScratch.MakeFile(L"sub\\base.package", BuildTestPackage({{L"x.txt", "x"}}));
    // Both endings are taken, .package and .pack, and subfolders are searched, which gives the 2
    // packages expected below; notes.txt does not count.
    kScratch.MakeFile(L"short.pack", BuildTestPackage({{L"y.txt", "y"}}));
    kScratch.MakeFile(L"notes.txt", "not a package");
    kScratch.MakeFolder(L"nothing");
    kScratch.MakeFile(L"nothing\\readme.txt", "x");

    wchar_t szBefore[MAX_PATH];
    // The current directory belongs to the whole process. If the search left it changed, the
    // relative paths used in these tests would lead elsewhere.
    GetCurrentDirectoryW(MAX_PATH, szBefore);
    CSys_PackageManager kManager;
    // A folder in which no package is found is an error, even if it holds other files.
    EXPECT_EQ(kManager.AddPackagesFromFolder(L"pkg_scratch\\nothing"), Res_Error);
    EXPECT_EQ(kManager.AddPackagesFromFolder(L"pkg_scratch"), Res_Ok);
    EXPECT_EQ(kManager.GetNumPackages(), 2u);
    // The entry is found without "sub": where a package lies on the disk does not become part of
    // the paths inside it.
    EXPECT_EQ(kManager.DoesFileExist(L"x.txt"), 1);
    EXPECT_EQ(kManager.DoesFileExist(L"y.txt"), 1);
    wchar_t szAfter[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, szAfter);
    EXPECT_STREQ(szBefore, szAfter);

    // Found files that are no packages still count as found.
    kScratch.MakeFile(L"nothing\\broken.package", "xx");
    CSys_PackageManager kOther;
    EXPECT_EQ(kOther.AddPackagesFromFolder(L"pkg_scratch\\nothing"), Res_Ok);
    // Res_Ok from the folder call therefore does not mean that anything was mounted; the number of
    // packages tells.
    EXPECT_EQ(kOther.GetNumPackages(), 0u);
}

TEST(CSys_PackageManagerTest, ParserLoadTakesPackagesFirstThenTheDisk)
{
    ScratchFolder kScratch(L"pkg_scratch");
    kScratch.MakeFolder(L"loose");
    // The same path holds different text on the disk and in the package, so the bytes read tell
    // which source answered.
    WriteTestFile(L"pkg_scratch\\loose\\both.txt", "from disk");
    WriteTestFile(L"pkg_scratch\\loose\\disk_only.txt", "disk only");
    // A UTF-16 byte order mark and the letter a, low byte first. The lengths are given because a
    // string built from the plain literal would stop at its zero byte.
    const std::string kUnicode = std::string("\xFF\xFE", 2) + std::string("a\0", 2);
    // Packed under the same relative paths that are handed to Load, since the packages are asked
    // for the path as it stands.
    kScratch.MakeFile(L"p.package", BuildTestPackage({{L"pkg_scratch\\loose\\both.txt", "from package"},
                                                      {L"pkg_scratch\\packed_only.txt", kUnicode}}));

    CSys_PackageManager* lpSaved = PackageManager;
    CSys_PackageManager kManager;
    // Load takes its packages from this global, so the local manager has to be put in place before
    // the parser is used.
    PackageManager = &kManager;
    ASSERT_EQ(kManager.AddPackage(kScratch.Path(L"p.package").c_str()), Res_Ok);

    struct Case { const wchar_t* lpPath; int bUsePackages; Result eResult; std::string kBytes; };
    // With 1 the packages are asked first and the disk second, so a file only on the disk is still
    // found; with 0 the packages are left out, and a file only packed fails. After a failed load
    // the parser holds no bytes.
    const Case kCases[] = {
        {L"pkg_scratch\\loose\\both.txt", 1, Res_Ok, "from package"},
        {L"pkg_scratch\\loose\\both.txt", 0, Res_Ok, "from disk"},
        {L"pkg_scratch\\loose\\disk_only.txt", 1, Res_Ok, "disk only"},
        {L"pkg_scratch\\packed_only.txt", 1, Res_Ok, kUnicode},
        {L"pkg_scratch\\packed_only.txt", 0, Res_Error, ""},
        {L"pkg_scratch\\nowhere.txt", 1, Res_Error, ""},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.lpPath);
        CFile_Parser kParser;
        EXPECT_EQ(kParser.Load(c.lpPath, c.bUsePackages), c.eResult);
        EXPECT_EQ(Bytes(kParser), c.kBytes);
        if (c.eResult == Res_Ok)
        {
            EXPECT_STREQ(kParser.GetFilename(), c.lpPath);
        }
    }
    CFile_Parser kParser;
    ASSERT_EQ(kParser.Load(L"pkg_scratch\\packed_only.txt", 1), Res_Ok);
    // The mark is recognised in packed bytes as well, and the line read below no longer contains
    // it.
    EXPECT_EQ(kParser.GetUnicode(), 1);
    wchar_t szLine[16];
    EXPECT_EQ(kParser.GetLine(szLine, 16), Res_Ok);
    EXPECT_STREQ(szLine, L"a");
    // kManager ends with this test, so the global must stop pointing to it first.
    PackageManager = lpSaved;
}

TEST(CSys_PackageManagerTest, LogsTheSizeInBytesKilobytesOrMegabytes)
{
    ScratchFolder kScratch(L"pkg_scratch");
    CLogCapture kLog;
    struct Case { unsigned long dwFileSize; const wchar_t* lpLogged; };
    // 1024 itself is still given in bytes, and 1025 changes to kb. 1049600 is 1025 * 1024, just
    // above 1024 kb, and changes to mb. The results are cut to whole numbers: 1025 / 1024 gives 1.
    const Case kCases[] = {{1024, L"1024 bytes"}, {1025, L"1 kb"}, {1049600, L"1 mb"}};
    CSys_PackageManager kManager;
    for (const Case& c : kCases)
    {
        // One packed file padded so that the package has exactly this size.
        std::string kPackage = BuildTestPackage({{L"f.bin", std::string(c.dwFileSize - 536 - 8, 'p')}});
        ASSERT_EQ(kPackage.size(), c.dwFileSize);
        std::wstring kName = L"size" + std::to_wstring(c.dwFileSize) + L".package";
        kScratch.MakeFile(kName, kPackage);
        ASSERT_EQ(kManager.AddPackage(kScratch.Path(kName).c_str()), Res_Ok);
    }
    std::wstring kText = kLog.CloseAndRead();
    if (kText.empty())
        GTEST_SKIP() << "the log belongs to somebody else";
    for (const Case& c : kCases)
        EXPECT_NE(kText.find(std::wstring(L"<strong>") + c.lpLogged + L"</strong>"), std::wstring::npos) << c.lpLogged;
    EXPECT_NE(kText.find(L"Package loaded: "), std::wstring::npos);
}

// A caller walks a package tree with its cursor and reads each file as it
// goes: lookups once moved every tree's cursor to the root, so the walk's
// next step read a null key.
TEST(CSys_PackageManagerTest, LookupsLeaveTheTreeCursorWhereItWas)
{
    ScratchFolder kScratch(L"pkg_cursor");
    kScratch.MakeFile(L"c.package", BuildTestPackage({{L"deep\\er\\one.txt", "1"}, {L"deep\\er\\two.txt", "22"},
                                                      {L"top.txt", "333"}}));
    CSys_PackageManager kManager;
    ASSERT_EQ(kManager.AddPackage(kScratch.Path(L"c.package").c_str()), Res_Ok);
    TTree<CSys_PackageManager::CPackageEntry>* lpTree = kManager.GetPackageTree(0);
    ASSERT_NE(lpTree, nullptr);
    // Keys are counted and fetched in the folder at the cursor, so the walk first steps down from
    // the root to deep\er.
    lpTree->GoToRootFolder();
    ASSERT_EQ(lpTree->GoToNamedSubFolder(L"deep"), Res_Ok);
    ASSERT_EQ(lpTree->GoToNamedSubFolder(L"er"), Res_Ok);
    std::string kRead;
    for (unsigned long i = 0; i < lpTree->GetNumKeys(); ++i)
    {
        ASSERT_NE(lpTree->GetKey(i), nullptr) << i;
        // This lookup ends in the folder being walked and the next one in the root. The root has
        // one key and this folder two, so a cursor left in the root would make GetKey(1) null.
        kRead += ReadPacked(kManager, (std::wstring(L"deep\\er\\") + lpTree->GetKeyName(i)->Get()).c_str());
        EXPECT_EQ(kManager.DoesFileExist(L"top.txt"), 1);
    }
    // "1" followed by "22": both files were read once, in the order they were packed.
    EXPECT_EQ(kRead, "122");
    EXPECT_EQ(lpTree->GetNumKeys(), 2u);
    EXPECT_STREQ(lpTree->GetKeyName(1)->Get(), L"two.txt");
}
