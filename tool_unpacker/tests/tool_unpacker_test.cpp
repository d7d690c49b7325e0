// Runs the real tool_unpacker on packages the tests build in the run folder.

#include "core_test_files.h"
#include "core_test_packages.h"
#include "core_test_process.h"

#include <gtest/gtest.h>

namespace
{

// Starts the tool found beside the test program and returns its output, its exit code and whether
// it finished. Arguments are relative paths, so they resolve against the folder the tests run in.
SProgramRun Unpack(const std::vector<std::wstring>& kArguments)
{
    return RunProgram(ProgramBesideTest(L"tool_unpacker.exe"), kArguments);
}

// Builds the string from the whole byte range, so zero bytes inside a file survive and the
// comparison is byte for byte.
std::string Contents(const std::wstring& kPath)
{
    std::vector<unsigned char> kBytes = CTestFiles::Read(kPath);
    return std::string(kBytes.begin(), kBytes.end());
}

} // namespace

TEST(ToolUnpacker, UnpacksEveryFileBelowTheStartingFolder)
{
    ScratchFolder kScratch(L"unpacker_scratch");
    // The length 7 is given because the third byte is zero: without it the string would end after
    // FF FE. The CR LF pair and the high bytes would show any text translation on the way out.
    std::string kBinary("\xFF\xFE\x00\x01\r\n\x7F", 7);
    // The tool skips textures\icons.tga by name and counts that as success, so this package still
    // ends with exit code 0.
    std::vector<STestPackedFile> kFiles = {
        {L"fonts\\a.txt", "first file"},
        {L"fonts\\big\\b.txt", kBinary},
        {L"empty.dat", ""},
        {L"textures\\icons.tga", "never unpacked"},
    };
    kScratch.MakeFile(L"t.package", BuildTestPackage(kFiles));

    SProgramRun kRun = Unpack({L"unpacker_scratch\\t.package", L"-r", L"unpacker_scratch\\out"});
    ASSERT_TRUE(kRun.bFinished) << kRun.kOutput;
    EXPECT_EQ(0u, kRun.dwExitCode) << kRun.kOutput;

    EXPECT_EQ("first file", Contents(kScratch.Path(L"out\\fonts\\a.txt")));
    EXPECT_EQ(kBinary, Contents(kScratch.Path(L"out\\fonts\\big\\b.txt")));
    // An entry of size 0 skips the write but must still create its file, so existence is checked
    // apart from the contents.
    EXPECT_TRUE(FileExists(kScratch.Path(L"out\\empty.dat")));
    EXPECT_EQ("", Contents(kScratch.Path(L"out\\empty.dat")));
    EXPECT_FALSE(FileExists(kScratch.Path(L"out\\textures\\icons.tga")));

    // Files of sub-folders come before the folder's own files.
    size_t dwDeep = kRun.kOutput.find("\\fonts\\big\\b.txt\n");
    // The leading backslash and the final newline tie the match to the end of a printed path. The
    // first hit is the line that names the entry, printed before its output line.
    size_t dwFlat = kRun.kOutput.find("\\fonts\\a.txt\n");
    ASSERT_NE(std::string::npos, dwDeep) << kRun.kOutput;
    ASSERT_NE(std::string::npos, dwFlat);
    EXPECT_LT(dwDeep, dwFlat);
    EXPECT_NE(std::string::npos, kRun.kOutput.find("|: unpacker_scratch\\out\\fonts\\a.txt\n"));
}

TEST(ToolUnpacker, WithoutStartingFolderKeepsLooseFiles)
{
    // Without "-r" an entry's own path is its place below the run folder. The entries therefore
    // start with the scratch folder's name, which makes keep.txt meet the loose copy.
    ScratchFolder kScratch(L"unpacker_loose");
    kScratch.MakeFile(L"keep.txt", "loose copy");
    kScratch.MakeFile(L"t.package", BuildTestPackage({{L"unpacker_loose\\keep.txt", "packed copy"},
                                                      {L"unpacker_loose\\new\\n.txt", "new file"}}));

    SProgramRun kRun = Unpack({L"unpacker_loose\\t.package"});
    ASSERT_TRUE(kRun.bFinished);
    EXPECT_EQ(0u, kRun.dwExitCode) << kRun.kOutput;
    // A file already on disk at the entry's path is kept and counts as done, so the exit code
    // stays 0.
    EXPECT_EQ("loose copy", Contents(kScratch.Path(L"keep.txt")));
    EXPECT_EQ("new file", Contents(kScratch.Path(L"new\\n.txt")));
}

TEST(ToolUnpacker, RefusesEntriesThatLeaveTheStartingFolder)
{
    ScratchFolder kScratch(L"unpacker_escape");
    kScratch.MakeFolder(L"inner");
    // Six entries break a rule of the tool's path check and the seventh is plain. The last one
    // shows that a refusal does not stop the entries after it.
    kScratch.MakeFile(L"t.package", BuildTestPackage({
                                        {L"..\\up.txt", "x"},
                                        {L"a\\..\\..\\up2.txt", "x"},
                                        {L"sub/../../up3.txt", "x"},
                                        {L"\\rooted.txt", "x"},
                                        {L"C:\\drive.txt", "x"},
                                        {L"name.txt:stream", "x"},
                                        {L"unpacker_escape\\inner\\good.txt", "kept"},
                                    }));

    for (const wchar_t* lpStart : {L"unpacker_escape\\inner", L""})
    {
        std::vector<std::wstring> kArguments = {L"unpacker_escape\\t.package"};
        if (*lpStart)
            kArguments.insert(kArguments.end(), {L"-r", lpStart});
        SProgramRun kRun = Unpack(kArguments);
        ASSERT_TRUE(kRun.bFinished);
        EXPECT_EQ(1u, kRun.dwExitCode) << kRun.kOutput;
        size_t dwRefused = 0;
        for (size_t p = 0; (p = kRun.kOutput.find(">>> refused", p)) != std::string::npos; ++p)
            ++dwRefused;
        // Three entries hold a ".." name, one begins with a separator and two hold a colon, which
        // gives six.
        EXPECT_EQ(6u, dwRefused) << kRun.kOutput;
    }
    EXPECT_EQ("kept", Contents(kScratch.Path(L"inner\\good.txt")));
    EXPECT_EQ("kept", Contents(kScratch.Path(L"inner\\unpacker_escape\\inner\\good.txt")));
    for (const wchar_t* lpName : {L"up.txt", L"up2.txt", L"up3.txt", L"rooted.txt", L"drive.txt"})
    {
        EXPECT_FALSE(FileExists(kScratch.Path(lpName))) << lpName;
        EXPECT_FALSE(FileExists(std::wstring(L"..\\") + lpName)) << lpName;
        EXPECT_FALSE(FileExists(std::wstring(L"\\") + lpName)) << lpName;
        EXPECT_FALSE(FileExists(std::wstring(L"C:\\") + lpName)) << lpName;
    }
}

TEST(ToolUnpacker, BadInputGivesAMessageAndAFailureCode)
{
    ScratchFolder kScratch(L"unpacker_bad");
    kScratch.MakeFile(L"garbage.package", "not a package at all");
    // A trailer that claims more entries than the file holds.
    std::string kOverlong = BuildTestPackage({{L"a.txt", "abc"}});
    kOverlong[kOverlong.size() - 3] = 0x10;
    kScratch.MakeFile(L"overlong.package", kOverlong);
    // The entry's path leads back into this scratch folder, so a run without a starting folder
    // would leave out\a.txt where the checks below look for it.
    kScratch.MakeFile(L"good.package", BuildTestPackage({{L"unpacker_bad\\out\\a.txt", "abc"}}));

    // The first three cases fail while the package is mounted, the last two before that, at the
    // argument check. With "-r out extra" four arguments are known, program name included, so the
    // fifth, 'extra', is reported.
    struct SCase
    {
        std::vector<std::wstring> kArguments;
        const char* lpMessage;
    } kCases[] = {
        {{L"unpacker_bad\\missing.package"}, "...failed to load package"},
        {{L"unpacker_bad\\garbage.package"}, "...failed to load package"},
        {{L"unpacker_bad\\overlong.package"}, "...failed to load package"},
        {{L"unpacker_bad\\good.package", L"-x", L"out"}, ">>> unknown argument: '-x'"},
        {{L"unpacker_bad\\good.package", L"-r", L"out", L"extra"}, ">>> unknown argument: 'extra'"},
    };
    for (const SCase& c : kCases)
    {
        SProgramRun kRun = Unpack(c.kArguments);
        ASSERT_TRUE(kRun.bFinished) << c.lpMessage;
        EXPECT_EQ(1u, kRun.dwExitCode) << kRun.kOutput;
        EXPECT_NE(std::string::npos, kRun.kOutput.find(c.lpMessage)) << kRun.kOutput;
    }
    // Wrong arguments must stop the tool before it writes. This also proves that the file read at
    // the end of the test comes from the last run.
    EXPECT_FALSE(FileExists(kScratch.Path(L"out\\a.txt")));

    // No package: the usage alone; "-r" without a folder is ignored.
    SProgramRun kUsage = Unpack({});
    EXPECT_EQ(0u, kUsage.dwExitCode);
    EXPECT_NE(std::string::npos, kUsage.kOutput.find("  tool_unpacker packagename -r startingfolder\n"));
    // That line is printed once the arguments are accepted, so its absence shows that the tool
    // stopped after the usage.
    EXPECT_EQ(std::string::npos, kUsage.kOutput.find("...unpacking"));
    SProgramRun kIgnored = Unpack({L"unpacker_bad\\good.package", L"-r"});
    EXPECT_EQ(0u, kIgnored.dwExitCode) << kIgnored.kOutput;
    EXPECT_EQ("abc", Contents(kScratch.Path(L"out\\a.txt")));
}

// A broken entry dropped at mount means not everything was unpacked: the
// tool says so and exits 1, after unpacking the rest.
TEST(ToolUnpacker, BrokenEntriesSkippedAtMountFailTheRun)
{
    ScratchFolder kScratch(L"unpacker_skipped");
    std::string kPackage = BuildTestPackage({{L"broken.txt", "lost"}, {L"kept.txt", "kept"}});
    const unsigned long dwPastEnd = 0x7FFFFFF0u;
    memcpy(&kPackage[8 + 524], &dwPastEnd, 4); // the first entry's size runs past the end of the file
    kScratch.MakeFile(L"s.package", kPackage);
    SProgramRun kRun = Unpack({L"unpacker_skipped\\s.package", L"-r", L"unpacker_skipped\\out"});
    ASSERT_TRUE(kRun.bFinished) << kRun.kOutput;
    // The skipped entry starts the failure count at 1, so the run fails although kept.txt is
    // unpacked without error.
    EXPECT_EQ(1u, kRun.dwExitCode) << kRun.kOutput;
    EXPECT_NE(std::string::npos, kRun.kOutput.find(">>> 1 broken entries of the package were skipped")) << kRun.kOutput;
    EXPECT_EQ("kept", Contents(kScratch.Path(L"out\\kept.txt")));
    EXPECT_FALSE(FileExists(kScratch.Path(L"out\\broken.txt")));
}
