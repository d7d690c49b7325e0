// The settings tree of "config\kyr_editor.txt": reads that create no folders,
// defaults, the written form, the login texts, and a fuzz of the file.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "kyr_editor_test_support.h"

#include "core_test_fuzz.h"

using namespace editortest;

namespace
{
// The paths follow the folders that PositionsConfig writes: "windows", inside it "positioning",
// then the key. A change to one needs the same change in the other.
const wchar_t* const kMainWindowKey = L">windows\\positioning\\main_window";
const wchar_t* const kToolWindowKey = L">windows\\positioning\\tool_window";

// Joins the four results into one text so that a failed comparison shows them all. iOut starts
// unset, so the read must fill every place, whether from the key or from the defaults.
std::wstring Position(CSystem* s, const wchar_t* lpKey, int a, int b, int c, int d)
{
    int iDefault[4] = {a, b, c, d}, iOut[4];
    EditorReadPosition(s, lpKey, iDefault, iOut);
    return std::to_wstring(iOut[0]) + L" " + std::to_wstring(iOut[1]) + L" " + std::to_wstring(iOut[2]) + L" " +
           std::to_wstring(iOut[3]);
}
} // namespace

TEST(EditorSettings, MissingFileGivesDefaultsAndCreatesNothing)
{
    CScratchRun kRun;
    CEditor e(kRun);
    // The result is not checked, because the file is absent on purpose.
    e->Config.LoadFromFile(kRun.Config().c_str(), nullptr);
    EXPECT_EQ(Position(e.Get(), kMainWindowKey, 100, 100, 900, 600), L"100 100 900 600");
    EXPECT_EQ(Position(e.Get(), kToolWindowKey, 0, 0, 500, 500), L"0 0 500 500");
    // Looked at after both reads: asking for a key below a missing folder must not build that
    // folder in the tree.
    EXPECT_EQ(e->Config.GetRootFolder()->kSubFolders.GetNumItems(), 0ul);
    EXPECT_EQ(GetFileAttributesW(kRun.Config().c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(EditorSettings, AnExistingFolderGainsAnEmptyKeyThatIsSaved)
{
    CScratchRun kRun;
    // The null leaves out main_window but still writes both folders, which is what separates this
    // case from the missing file.
    kRun.WriteConfig(PositionsConfig(nullptr, L"5 6 700 400"));
    CEditor e(kRun);
    ASSERT_EQ(e->Config.LoadFromFile(kRun.Config().c_str(), nullptr), Res_Ok);
    EXPECT_EQ(Position(e.Get(), kMainWindowKey, 100, 100, 900, 600), L"100 100 900 600");
    EXPECT_EQ(Position(e.Get(), kToolWindowKey, 0, 0, 500, 500), L"5 6 700 400");
    ASSERT_EQ(EditorSaveConfig(e.Get()), Res_Ok);

    // A second system reads the file from disk, so the checks below see what was saved and not
    // what the first one holds in memory.
    CEditor kAgain(kRun);
    kAgain->Config.LoadFromFile(kRun.Config().c_str(), nullptr);
    // Needed beside the text check, since KeyText returns an empty text both for a missing key and
    // for an empty one.
    ASSERT_NE(kAgain->Config.GetNamedKeyFromRoot(kMainWindowKey), nullptr);
    EXPECT_EQ(KeyText(kAgain.Get(), kMainWindowKey), L"");
    EXPECT_EQ(KeyText(kAgain.Get(), kToolWindowKey), L"5 6 700 400");
}

TEST(EditorSettings, PositionsAreWrittenSignedAndReadUnsigned)
{
    CScratchRun kRun;
    CEditor e(kRun);
    // Right and bottom are stored as width and height: 800 - (-100) = 900 and 620 - 20 = 600.
    EditorWritePosition(e.Get(), kMainWindowKey, RECT{-100, 20, 800, 620});
    EXPECT_EQ(KeyText(e.Get(), kMainWindowKey), L"-100 20 900 600");
    // The defaults 1 2 3 4 differ from the stored numbers, so falling back to them would show.
    EXPECT_EQ(Position(e.Get(), kMainWindowKey, 1, 2, 3, 4), L"-100 20 900 600");
    EditorWritePosition(e.Get(), kMainWindowKey, RECT{10, 20, 30, 40});
    EXPECT_EQ(Position(e.Get(), kMainWindowKey, 1, 2, 3, 4), L"10 20 20 20");
}

TEST(EditorSettings, LoginTexts)
{
    CScratchRun kRun;
    CEditor e(kRun);
    EXPECT_EQ(std::wstring(EditorReadLoginText(e.Get(), L">login\\server", L"127.0.0.1").Get()), L"127.0.0.1");
    // The default was returned without creating the "login" folder; the next step creates it and
    // so changes how a missing key is treated.
    EXPECT_EQ(e->Config.GetRootFolder()->kSubFolders.GetNumItems(), 0ul);

    e->Config.CreateKey(L">login\\login", 1, nullptr)->Write(L"someone");
    EXPECT_EQ(std::wstring(EditorReadLoginText(e.Get(), L">login\\login", L"").Get()), L"someone");
    // The folder exists: the missing server key is made empty, no default.
    const CSys_String kServer = EditorReadLoginText(e.Get(), L">login\\server", L"127.0.0.1");
    EXPECT_EQ(std::wstring(kServer.Get() ? kServer.Get() : L""), L"");
    EXPECT_NE(e->Config.GetNamedKeyFromRoot(L">login\\server"), nullptr);
}

// Every mutated settings file reads as four numbers or the defaults, and the
// file saved afterwards loads again with what was written.
TEST(EditorSettings, FuzzedFilesGiveDefaultsOrValuesAndSaveWellFormed)
{
    CScratchRun kRun;
    const std::wstring kSeed = PositionsConfig(L"100 100 900 600", L"1010 100 500 600");
    // Beside the seed file the mutator gets pieces that hurt this format: folder words, stray
    // braces, a number followed by junk, and 4294967296, which is one more than 32 unsigned bits
    // can hold.
    fuzztest::CMutator kMutator(106, {fuzztest::Wide(kSeed)},
                            {fuzztest::Wide(L"addfolder: ", false), fuzztest::Wide(L"}\r\n", false), fuzztest::Wide(L"{", false),
                             fuzztest::Wide(L"str: -7 x", false), fuzztest::Wide(L"4294967296", false)});
    fuzztest::CBounds kBounds;
    for (size_t i = 0; i < 300; ++i)
    {
        const fuzztest::Bytes kInput = kMutator.Next();
        // Binary mode keeps the mutated bytes exact; text mode would turn each newline byte into
        // two. An empty input still leaves an empty file.
        FILE* f = _wfopen(kRun.Config().c_str(), L"wb");
        ASSERT_NE(f, nullptr);
        if (!kInput.empty())
            fwrite(kInput.data(), 1, kInput.size(), f);
        fclose(f);

        kBounds.Begin();
        CEditor e(kRun);
        // A damaged file may be refused, so the result is ignored; the read below must cope with
        // whatever the tree holds.
        e->Config.LoadFromFile(kRun.Config().c_str(), nullptr);
        int iDefault[4] = {100, 100, 900, 600}, iOut[4];
        EditorReadPosition(e.Get(), kMainWindowKey, iDefault, iOut);
        // The width and height are added back to make a rectangle, and the write subtracts them
        // again: 100 + 900 = 1000 is stored as 900.
        EditorWritePosition(e.Get(), kMainWindowKey, RECT{iOut[0], iOut[1], iOut[0] + iOut[2], iOut[1] + iOut[3]});
        const std::wstring kWritten = KeyText(e.Get(), kMainWindowKey);
        ASSERT_EQ(EditorSaveConfig(e.Get()), Res_Ok) << i;
        ASSERT_TRUE(kBounds.End(i));

        CEditor kAgain(kRun);
        // Here the result does count: whatever the input was, the saved file has to load.
        ASSERT_EQ(kAgain->Config.LoadFromFile(kRun.Config().c_str(), nullptr), Res_Ok) << i;
        EXPECT_EQ(KeyText(kAgain.Get(), kMainWindowKey), kWritten) << i;
    }
}
