/*
 * Exercises TTree, a tree of named folders and keys that is navigated through a cursor and
 * addressed by paths. The path tests cover how a path is split, matched and created relative to
 * the cursor. The text tests save a tree through the blocktext helpers, load it into a second tree
 * and compare the two, or feed in hand-written lines. The last tests vary the element type and
 * check that memory is returned. The cursor is state shared by every call on a tree, so the order
 * of the moves matters.
 */
#include "core_templates.h"
#include "core_system_argumentdata.h"
#include "core_system_string.h"
#include "core_test_blocktext.h"
#include "core_templates_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

typedef TTree<CSys_String> StringTree;

namespace
{
// Starts from an empty string because GetKeyPathAndName appends to what is there. A failure, such
// as a null key, becomes a text that matches no expected path, so the caller's expectation fails
// and reports it.
std::wstring PathOf(StringTree& kTree, CSys_String* lpKey)
{
    CSys_String kPath;
    if (kTree.GetKeyPathAndName(lpKey, kPath) != Res_Ok)
        return L"<error>";
    return kPath.Get();
}

// Every folder and key below the cursor as "name/" and "name" lines, with
// two blanks per level, for comparing whole trees.
void Dump(StringTree& kTree, std::wstring& kOut, int iDepth = 0)
{
    std::wstring kIndent(iDepth * 2, L' ');
    // Key lines also carry the value after "=", so a value lost in a round trip shows up as well
    // as a lost name.
    for (unsigned long i = 0; i < kTree.GetNumKeys(); ++i)
        kOut += kIndent + kTree.GetKeyName(i)->Get() + L"=" + kTree.GetKey(i)->Get() + L"\n";
    for (unsigned long i = 0; i < kTree.GetNumSubFolders(); ++i)
    {
        kOut += kIndent + kTree.GetSubFolderName(i)->Get() + L"/\n";
        // The walk moves the tree's own cursor. It must return to the parent before the next index
        // is used, because indices count from the folder under the cursor; afterwards the cursor
        // is back where the caller left it.
        kTree.GoToSubFolder(i);
        Dump(kTree, kOut, iDepth + 1);
        kTree.GoToParentFolder();
    }
}
} // namespace

TEST(TreePaths, CreateKeyWalksThePathGrammar)
{
    // A path component may have up to 1023 characters. The limit holds for each component and not
    // for the whole path, and a leading ">" is not counted, as the last case shows.
    const std::wstring kLong1023(1023, L'x'), kLong1024(1024, L'x');
    struct Case
    {
        std::wstring kPath;
        std::wstring kExpected; // full path of the key; empty: no key
        // Folders directly under the root afterwards, which also reveals folders left behind by a
        // call that gave no key. "a\\" leaves its folder, while an overlong component is noticed
        // before p is created.
        unsigned long dwRootFolders;
    } kCases[] = {
        {L"a\\b\\c", L"root\\a\\b\\c", 1},
        {L"a/b\\c", L"root\\a\\b\\c", 1},
        {L">x", L"root\\x", 0},
        {L">>x", L"root\\x", 0},
        {L"a\\>x", L"root\\x", 1},
        {L"\\k", L"root\\\\k", 1},            // leading separator: a folder with an empty name
        {L"a\\\\k", L"root\\a\\\\k", 1},      // two separators: an empty folder inside a
        {L"door open", L"root\\door open", 0}, // blanks belong to the key's name
        {L"a\\", L"", 1},                 // empty last component: the folder stays, no key
        {L"", L"", 0},
        {L"p\\" + kLong1023, L"root\\p\\" + kLong1023, 1},
        {L"p\\" + kLong1024, L"", 0}, // too long for the walk: nothing is created
        {kLong1024 + L"\\k", L"", 0},
        {L">" + kLong1023, L"root\\" + kLong1023, 0},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.kPath.substr(0, 40));
        StringTree kTree;
        // A value that CreateKey does not report, so an untouched flag can be told from "found"
        // (0) and "created" (1).
        int bCreated = -1;
        CSys_String* lpKey = kTree.CreateKey(c.kPath.c_str(), 1, &bCreated);
        if (!c.kExpected.empty())
        {
            ASSERT_NE(lpKey, nullptr);
            EXPECT_EQ(PathOf(kTree, lpKey), c.kExpected);
            EXPECT_EQ(bCreated, 1);
        }
        else
        {
            EXPECT_EQ(lpKey, nullptr);
            EXPECT_EQ(bCreated, -1);
        }
        EXPECT_EQ(kTree.GetNumSubFolders(), c.dwRootFolders);
    }
}

TEST(TreePaths, FindsExistingKeysAndFolders)
{
    StringTree kTree;
    int bCreated = -1;
    CSys_String* lpKey = kTree.CreateKey(L"a\\b\\c", 1, &bCreated);
    ASSERT_NE(lpKey, nullptr);
    // Creating a key that exists returns the same element and sets the flag to 0, so its value is
    // kept.
    EXPECT_EQ(kTree.CreateKey(L"a\\b\\c", 1, &bCreated), lpKey);
    EXPECT_EQ(bCreated, 0);
    // The second argument governs missing folders alone; with 0, a path whose folders exist still
    // resolves.
    EXPECT_EQ(kTree.CreateKey(L"a/b/c", 0, nullptr), lpKey);
    EXPECT_EQ(kTree.GetNamedKey(L"a\\b\\c"), lpKey);
    EXPECT_EQ(kTree.GetNumSubFolders(), 1u);

    // Without create-folders a missing folder fails and creates nothing.
    bCreated = -1;
    EXPECT_EQ(kTree.CreateKey(L"x\\y\\z", 0, &bCreated), nullptr);
    EXPECT_EQ(bCreated, -1);
    EXPECT_EQ(kTree.GetNumSubFolders(), 1u);
    EXPECT_EQ(kTree.GetNamedKey(L"a\\b\\missing"), nullptr);
    EXPECT_EQ(kTree.GetNamedKey(nullptr), nullptr);
}

TEST(TreePaths, KeyNamesMatchAsLeadingWordsFolderNamesExactly)
{
    StringTree kTree;
    CSys_String* lpDoor = kTree.CreateKey(L"door", 1, nullptr);
    ASSERT_NE(lpDoor, nullptr);
    EXPECT_EQ(kTree.GetNamedKey(L"door"), lpDoor);
    // The stored name has to equal the leading words of the requested text: "door" followed by a
    // blank matches "door open", but "doorway" continues the word and does not.
    EXPECT_EQ(kTree.GetNamedKey(L"door open"), lpDoor);
    EXPECT_EQ(kTree.GetNamedKey(L"doorway"), nullptr);

    // A separate tree is needed, because the key "door" in the first one would answer the request.
    StringTree kOther;
    kOther.CreateKey(L"door open", 1, nullptr);
    EXPECT_EQ(kOther.GetNamedKey(L"door"), nullptr);

    // Folders are case-sensitive: two folders.
    kTree.CreateKey(L"Maps\\k", 1, nullptr);
    kTree.CreateKey(L"maps\\k", 1, nullptr);
    EXPECT_EQ(kTree.GetNumSubFolders(), 2u);
    EXPECT_EQ(kTree.GoToNamedSubFolder(L"MAPS"), Res_Error);
}

TEST(TreePaths, CreateFolderAndCursorMoves)
{
    StringTree kTree;
    EXPECT_EQ(kTree.GetNumSubFolders(), 0u);
    EXPECT_EQ(kTree.GetNumKeys(), 0u);
    EXPECT_EQ(kTree.GetKey(0), nullptr);
    EXPECT_EQ(kTree.GetKeyName(0), nullptr);
    EXPECT_EQ(kTree.GoToParentFolder(), Res_Error);

    EXPECT_EQ(kTree.CreateFolder(L"a", 0), Res_Ok);
    EXPECT_EQ(kTree.CreateFolder(L"a", 0), Res_Ok);
    // Res_Ok does not mean that a folder was made. The second "a" reuses the first, and x\y with
    // flag 0 creates nothing because x is missing, so one folder remains.
    EXPECT_EQ(kTree.CreateFolder(L"x\\y", 0), Res_Ok);
    EXPECT_EQ(kTree.GetNumSubFolders(), 1u);

    ASSERT_EQ(kTree.GoToNamedSubFolder(L"a"), Res_Ok);
    // Relative paths start at the cursor; ">" goes back to the root.
    CSys_String* lpInA = kTree.CreateKey(L"k", 1, nullptr);
    CSys_String* lpInRoot = kTree.CreateKey(L">x", 0, nullptr);
    EXPECT_EQ(PathOf(kTree, lpInA), L"root\\a\\k");
    EXPECT_EQ(PathOf(kTree, lpInRoot), L"root\\x");
    // The path creates b inside a, then ">" returns to the root for y. The tree's cursor stays in
    // a throughout, which is why the next line counts b.
    EXPECT_EQ(PathOf(kTree, kTree.CreateKey(L"b\\>y", 1, nullptr)), L"root\\y");
    EXPECT_EQ(kTree.GetNumSubFolders(), 1u); // b inside a
    // The number is stored per folder, so 77 serves as a mark for recognising a after the moves
    // below.
    kTree.SetCurrentFolderUserData(77);
    // A failed move leaves the cursor in place, so the next call still starts from a.
    EXPECT_EQ(kTree.GoToSubFolder(1), Res_Error);
    EXPECT_EQ(kTree.GoToSubFolder(0), Res_Ok);
    EXPECT_EQ(kTree.GetCurrentFolderUserData(), 0u);
    EXPECT_EQ(kTree.GoToParentFolder(), Res_Ok);
    EXPECT_EQ(kTree.GetCurrentFolderUserData(), 77u);

    const unsigned long kList[] = {5, 0};
    kTree.GoToIndexedListFolder(kList, 2, 0);
    EXPECT_EQ(kTree.GetCurrentFolderUserData(), 77u); // 5 skipped, 0 is a
    // The third argument counts the entries that name an existing folder. The list has one such
    // entry, so position 1 is not found and the cursor ends at the root.
    kTree.GoToIndexedListFolder(kList, 2, 1);
    EXPECT_EQ(kTree.GetNumSubFolders(), 1u);
    EXPECT_EQ(kTree.GetNumKeys(), 2u); // still the root: x and y

    // The cursor is placed inside a folder on purpose: DeleteAll destroys that folder and must
    // bring the cursor back to the root.
    kTree.GoToNamedSubFolder(L"a");
    kTree.DeleteAll();
    EXPECT_EQ(kTree.GetNumSubFolders(), 0u);
    EXPECT_EQ(kTree.GetNumKeys(), 0u);
    EXPECT_EQ(kTree.GoToParentFolder(), Res_Error); // back at the root
}

TEST(TreePaths, KeyPathAppendsToTheText)
{
    StringTree kTree;
    CSys_String kText(L"prefix");
    kTree.GetKeyPathAndName(kTree.CreateKey(L"ui\\cursor", 1, nullptr), kText);
    // A separator goes between existing text and the path, while PathOf, starting from empty text,
    // gets none in front of "root".
    EXPECT_STREQ(kText.Get(), L"prefix\\root\\ui\\cursor");
    EXPECT_EQ(kTree.GetKeyPathAndName(nullptr, kText), Res_Error);
}

TEST(TreeText, WritesNestedFoldersAndKeys)
{
    StringTree kTree;
    *kTree.CreateKey(L"maps\\level1", 1, nullptr) = L"a.txt";
    blocktext::TempFile kFile(L"tree_form.txt");
    // The tree's lines are indented by one tab inside its braces, and each level adds another. The
    // key's value follows its name as a block that the string element writes itself.
    const blocktext::Lines kExpected = {L"\t{",           L"\taddfolder: maps", L"\t\t{",  L"\t\taddkey: level1",
                                        L"\t\t\t{",       L"\t\t\tstr: a.txt",  L"\t\t\t}", L"\t\t}",
                                        L"\t}"};
    EXPECT_EQ(blocktext::Save(kTree, kFile), kExpected);
}

TEST(TreeText, RoundTripKeepsNamesOrderAndValues)
{
    // The names and values are awkward on purpose: blanks, an empty folder name, an empty value, a
    // folder without keys, and percent signs that would be damaged if text were used as a format.
    StringTree kTree;
    *kTree.CreateKey(L"maps\\level1", 1, nullptr) = L"a.txt";
    *kTree.CreateKey(L"maps\\level 2", 1, nullptr) = L"100% b";
    *kTree.CreateKey(L"\\empty folder key", 1, nullptr) = L"";
    *kTree.CreateKey(L"z%d%s", 1, nullptr) = L"%s";
    kTree.CreateKey(L"maps\\deep\\er\\k", 1, nullptr);
    kTree.CreateFolder(L"only folder", 0);

    StringTree kLoaded;
    blocktext::Lines kLines = blocktext::RoundTrip(kTree, kLoaded, L"tree_round.txt");
    // The folder with the empty name must be written as a keyword followed by nothing but its
    // blank.
    EXPECT_NE(std::find(kLines.begin(), kLines.end(), L"\taddfolder: "), kLines.end());

    std::wstring kBefore, kAfter;
    Dump(kTree, kBefore);
    Dump(kLoaded, kAfter);
    EXPECT_EQ(kAfter, kBefore);
    EXPECT_NE(kLoaded.GetNamedKey(L"maps\\level 2"), nullptr);
}

TEST(TreeText, LoadAppendsAndSkipsForeignLines)
{
    StringTree kTree;
    kTree.CreateKey(L"x\\old", 1, nullptr);
    // String keys are followed by their blocks, as the writer leaves them.
    blocktext::LoadLines(kTree,
                         {L"{", L"unknown: line", L"", L"addfolder: x", L"{", L"addkey: a", L"{", L"}", L"}",
                          L"addfolder: x", L"{", L"addkey: b", L"{", L"}", L"}", L"addkey:", L"{", L"}",
                          L"addkey:  \tspaced name ", L"{", L"str: v", L"}", L"addkeys: not a key", L"}",
                          L"addkey: after the block"},
                         L"tree_append.txt");
    EXPECT_EQ(kTree.GetNumSubFolders(), 3u); // the old x and two loaded ones
    // The two keys are "addkey:" without a name and the spaced one. "addkeys:" is not the keyword,
    // and the last line lies behind the closing brace, where loading has stopped.
    EXPECT_EQ(kTree.GetNumKeys(), 2u);
    EXPECT_STREQ(kTree.GetKeyName(0)->Get(), L"");
    // Blanks and tabs before a name are skipped, but the trailing blank belongs to it.
    EXPECT_STREQ(kTree.GetKeyName(1)->Get(), L"spaced name ");
    // Paths use the first folder of a name.
    EXPECT_NE(kTree.CreateKey(L"x\\old", 0, nullptr), nullptr);
    // Key a was loaded into the second folder named x, which a path does not reach.
    EXPECT_EQ(kTree.GetNamedKey(L"x\\a"), nullptr);
}

TEST(TreeText, TruncatedAndDeepFilesLoadWithoutCrashing)
{
    // A block cut off in the middle ends at the end of the data.
    StringTree kTree;
    // Three blocks are open when the lines run out, and the value read last must still arrive.
    blocktext::LoadLines(kTree, {L"{", L"addfolder: a", L"{", L"addkey: k", L"{", L"str: v"}, L"tree_cut.txt");
    ASSERT_NE(kTree.GetNamedKey(L"a\\k"), nullptr);
    EXPECT_STREQ(kTree.GetNamedKey(L"a\\k")->Get(), L"v");

    // Nesting far deeper than any real file, written and read again.
    const int iDepth = 2000; // a loader that recursed per level would run out of stack
    blocktext::Lines kLines = {L"{"};
    for (int i = 0; i < iDepth; ++i)
    {
        kLines.push_back(L"addfolder: f");
        kLines.push_back(L"{");
    }
    kLines.push_back(L"addkey: bottom");
    StringTree kDeep;
    blocktext::LoadLines(kDeep, kLines, L"tree_deep.txt");
    std::wstring kPath;
    for (int i = 0; i < iDepth; ++i)
        kPath += L"f\\";
    // This path has over 4000 characters, which works because each component is short.
    EXPECT_NE(kDeep.GetNamedKey((kPath + L"bottom").c_str()), nullptr);
    blocktext::TempFile kFile(L"tree_deep_saved.txt");
    // Each folder takes 3 lines, the key takes 4 with its string block, and the outer braces take
    // 2: 6000 + 4 + 2 = 6006.
    EXPECT_EQ(blocktext::Save(kDeep, kFile).size(), 3u * iDepth + 6u); // the key writes its string block
}

TEST(TreeElements, ArgumentKeysStoreTheirBlocks)
{
    TTree<CSys_Argument> kTree;
    CSys_Argument* lpRange = kTree.CreateKey(L"light\\range", 1, nullptr);
    ASSERT_NE(lpRange, nullptr);
    // The argument's own name is set apart from the key's name, and both must survive the round
    // trip.
    lpRange->SetName(L"range");
    lpRange->SetFloat(12.5f);
    kTree.CreateKey(L"light\\label", 1, nullptr)->SetString(L"lamp post");

    TTree<CSys_Argument> kLoaded;
    blocktext::RoundTrip(kTree, kLoaded, L"tree_args.txt");
    CSys_Argument* lpBack = kLoaded.GetNamedKey(L"light\\range");
    ASSERT_NE(lpBack, nullptr);
    EXPECT_STREQ(lpBack->GetName(), L"range");
    // The number went through text, so it is compared with a small tolerance.
    EXPECT_FLOAT_EQ(lpBack->GetFloat(), 12.5f);
    ASSERT_NE(kLoaded.GetNamedKey(L"light\\label"), nullptr);
    EXPECT_STREQ(kLoaded.GetNamedKey(L"light\\label")->GetString(), L"lamp post");
}

namespace
{
// Has no load or save method, so the tree can store the key's name but not the value.
struct SPlainRecord
{
    int iValue = 7;
};
} // namespace

TEST(TreeElements, PlainRecordsWriteBareKeys)
{
    TTree<SPlainRecord> kTree;
    kTree.CreateKey(L"a\\k", 1, nullptr)->iValue = 99;
    kTree.CreateKey(L"j", 1, nullptr);
    TTree<SPlainRecord> kLoaded;
    blocktext::Lines kLines = blocktext::RoundTrip(kTree, kLoaded, L"tree_plain.txt");
    // No block follows the keys, so the 99 set above is not written and the loaded element keeps
    // its initial 7. Folders come before the keys of the same level.
    const blocktext::Lines kExpected = {L"{", L"addfolder: a", L"{", L"addkey: k", L"}", L"addkey: j", L"}"};
    EXPECT_EQ(blocktext::Stripped(kLines), kExpected);
    ASSERT_NE(kLoaded.GetNamedKey(L"a\\k"), nullptr);
    EXPECT_EQ(kLoaded.GetNamedKey(L"a\\k")->iValue, 7); // a default element
}

TEST(TreeMemory, DestructionReleasesEverything)
{
    int iBefore = gdNumMemoryAllocations;
    {
        StringTree kTree;
        for (int i = 0; i < 200; ++i)
        {
            wchar_t szPath[64];
            // The remainders by 7 and 3 spread the 200 keys over 7 folders with 3 subfolders each.
            // The longest path, such as f6\g2\k199, has 10 characters and leaves room for the
            // terminator that _snwprintf omits when the buffer is full.
            _snwprintf(szPath, 64, L"f%d\\g%d\\k%d", i % 7, i % 3, i);
            *kTree.CreateKey(szPath, 1, nullptr) = L"value";
        }
        kTree.DeleteAll();
        // Refilling the tree after DeleteAll gives the destructor something to free, so both ways
        // of releasing memory are covered by the count below.
        kTree.CreateKey(L"again\\k", 1, nullptr);
    }
    EXPECT_EQ(gdNumMemoryAllocations, iBefore);
}
