// Recent-file lists: order, duplicates, the maximum, and the stored form in
// a settings tree (also through a file).
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "plugin_material_recentlist.h"

// Checked while compiling, for construction and assignment alike, so lists have to be passed by
// reference as Newest takes its own.
static_assert(!std::is_copy_constructible<CSys_RecentList>::value, "a copy would share the entries");
static_assert(!std::is_copy_assignable<CSys_RecentList>::value, "a copy would share the entries");

namespace
{
// Index 0 is the newest entry. The texts are copied into strings, so the result no longer depends
// on the list.
std::vector<std::wstring> Newest(const CSys_RecentList& k)
{
    std::vector<std::wstring> v;
    for (unsigned long i = 0; i < k.GetNumEntries(); ++i)
        v.push_back(k.GetEntry(i));
    return v;
}

typedef std::vector<std::wstring> Names;

TEST(RecentList, AddingKeepsNewestFirstWithoutDuplicatesWithinTheMaximum)
{
    // Adding a name already present moves it to the front instead of storing it twice, and names
    // differing in case count as different. Eleven new names push out n1. When n1 is instead added
    // again to a full list, it moves from last to first and n2 stays.
    struct SCase
    {
        const char* lpWhat;
        Names kAdded;
        Names kNewestFirst;
    } kCases[] = {
        {"a b a", {L"a", L"b", L"a"}, {L"a", L"b"}},
        {"case differs", {L"Box.model", L"box.model"}, {L"box.model", L"Box.model"}},
        {"percent kept", {L"100%s.model", L"%d"}, {L"%d", L"100%s.model"}},
        {"eleven names",
         {L"n1", L"n2", L"n3", L"n4", L"n5", L"n6", L"n7", L"n8", L"n9", L"n10", L"n11"},
         {L"n11", L"n10", L"n9", L"n8", L"n7", L"n6", L"n5", L"n4", L"n3", L"n2"}},
        {"re-add at the limit",
         {L"n1", L"n2", L"n3", L"n4", L"n5", L"n6", L"n7", L"n8", L"n9", L"n10", L"n1"},
         {L"n1", L"n10", L"n9", L"n8", L"n7", L"n6", L"n5", L"n4", L"n3", L"n2"}},
    };
    for (const SCase& c : kCases)
    {
        // A fresh list per case, so no entries carry over.
        CSys_RecentList k;
        for (const std::wstring& s : c.kAdded)
            EXPECT_EQ(Res_Ok, k.AddToList(s.c_str()));
        EXPECT_EQ(c.kNewestFirst, Newest(k)) << c.lpWhat;
    }
}

TEST(RecentList, EntriesByAgeAndTheMaximum)
{
    CSys_RecentList k;
    EXPECT_EQ(10u, k.GetMaxEntries());
    // An index past the end gives an empty text, not null; the same holds at index 10 of the full
    // list below.
    EXPECT_STREQ(L"", k.GetEntry(0));
    for (int i = 1; i <= 11; ++i)
        k.AddToList((L"m" + std::to_wstring(i)).c_str());
    // Eleven adds into ten places: m1 is gone and m2 is the oldest.
    EXPECT_STREQ(L"m11", k.GetEntry(0));
    EXPECT_STREQ(L"m2", k.GetEntry(9));
    EXPECT_STREQ(L"", k.GetEntry(10));

    // A smaller maximum trims at the next add, one entry per add.
    k.SetMaxEntries(3);
    // Lowering the maximum removes nothing by itself.
    EXPECT_EQ(10u, k.GetNumEntries());
    k.AddToList(L"m12");
    // One entry came in and one went out, so the count stays at 10, still above the new maximum of
    // 3.
    EXPECT_EQ(10u, k.GetNumEntries());
    EXPECT_STREQ(L"m12", k.GetEntry(0));

    EXPECT_EQ(Res_Ok, k.Destroy());
    EXPECT_EQ(0u, k.GetNumEntries());
    // Emptying the list leaves the maximum that was set.
    EXPECT_EQ(3u, k.GetMaxEntries());
}

TEST(RecentList, SavesUnderMruWithKeyZeroTheNewest)
{
    CSys_RecentList k;
    k.AddToList(L"models\\a.model");
    k.AddToList(L"models\\b.model");
    TTree<CSys_String> kTree;
    ASSERT_EQ(Res_Ok, k.SaveToConfig(&kTree, L"recent_models"));
    // Checked first because the next line reads through the returned pointer.
    ASSERT_TRUE(kTree.GetNamedKeyFromRoot(L"mru\\recent_models\\0"));
    EXPECT_STREQ(L"models\\b.model", kTree.GetNamedKeyFromRoot(L"mru\\recent_models\\0")->Get());
    EXPECT_STREQ(L"models\\a.model", kTree.GetNamedKeyFromRoot(L"mru\\recent_models\\1")->Get());
    EXPECT_FALSE(kTree.GetNamedKeyFromRoot(L"mru\\recent_models\\2"));
    // The count is for the current folder. At the root it would be 1, for mru.
    EXPECT_EQ(0u, kTree.GetNumSubFolders()) << "the cursor stays in the list's folder";

    CSys_RecentList kBack;
    ASSERT_EQ(Res_Ok, kBack.LoadFromConfig(&kTree, L"recent_models"));
    EXPECT_EQ(Newest(k), Newest(kBack));
}

TEST(RecentList, ShorterListLeavesOldKeysWhichComeBackOnLoad)
{
    TTree<CSys_String> kTree;
    // Adding e first and a last stores a to e under the keys 0 to 4.
    CSys_RecentList kFive;
    for (const wchar_t* s : {L"e", L"d", L"c", L"b", L"a"})
        kFive.AddToList(s);
    kFive.SaveToConfig(&kTree, L"recent_materials");

    CSys_RecentList kThree;
    for (const wchar_t* s : {L"z", L"y", L"x"})
        kThree.AddToList(s);
    // Only the keys 0 to 2 are overwritten, with x, y and z; the keys 3 and 4 keep d and e.
    // Loading reads on as long as keys follow, so it returns five entries.
    kThree.SaveToConfig(&kTree, L"recent_materials");
    EXPECT_STREQ(L"x", kTree.GetNamedKeyFromRoot(L"mru\\recent_materials\\0")->Get());
    ASSERT_TRUE(kTree.GetNamedKeyFromRoot(L"mru\\recent_materials\\3"));
    EXPECT_STREQ(L"d", kTree.GetNamedKeyFromRoot(L"mru\\recent_materials\\3")->Get());
    EXPECT_STREQ(L"e", kTree.GetNamedKeyFromRoot(L"mru\\recent_materials\\4")->Get());

    CSys_RecentList kBack;
    kBack.LoadFromConfig(&kTree, L"recent_materials");
    EXPECT_EQ((Names{L"x", L"y", L"z", L"d", L"e"}), Newest(kBack));
}

TEST(RecentList, MoreStoredKeysThanTheMaximumLoadTheNewest)
{
    TTree<CSys_String> kTree;
    // Stores t0 to t13 directly under their numbers, more than a list would save itself. Loading
    // must keep key 0 as the newest and drop t10 to t13.
    for (int i = 0; i < 14; ++i)
        *kTree.CreateKey((L"mru\\recent_textures\\" + std::to_wstring(i)).c_str(), 1, nullptr) =
            (L"t" + std::to_wstring(i)).c_str();
    CSys_RecentList k;
    k.LoadFromConfig(&kTree, L"recent_textures");
    ASSERT_EQ(10u, k.GetNumEntries());
    EXPECT_STREQ(L"t0", k.GetEntry(0));
    EXPECT_STREQ(L"t9", k.GetEntry(9));
}

TEST(RecentList, NullArgumentsAndMissingFolders)
{
    CSys_RecentList k;
    k.AddToList(L"kept");
    TTree<CSys_String> kTree;
    EXPECT_EQ(Res_Error, k.SaveToConfig(nullptr, L"x"));
    EXPECT_EQ(Res_Error, k.SaveToConfig(&kTree, nullptr));
    EXPECT_EQ(Res_Error, k.LoadFromConfig(nullptr, L"x"));
    EXPECT_EQ(Res_Error, k.LoadFromConfig(&kTree, nullptr));
    // The cursor is still at the root, so 0 shows that the refused saves did not even create mru.
    EXPECT_EQ(0u, kTree.GetNumSubFolders()) << "nothing written";

    // No "mru", then "mru" without the list: the list stays as it is.
    EXPECT_EQ(Res_Ok, k.LoadFromConfig(&kTree, L"recent_models"));
    kTree.CreateFolder(L"mru\\other", 1);
    EXPECT_EQ(Res_Ok, k.LoadFromConfig(&kTree, L"recent_models"));
    EXPECT_EQ((Names{L"kept"}), Newest(k));
    // An existing empty folder empties it.
    kTree.GoToRootFolder();
    kTree.CreateFolder(L"mru\\recent_models", 1);
    EXPECT_EQ(Res_Ok, k.LoadFromConfig(&kTree, L"recent_models"));
    // A missing folder leaves the list alone, but a folder without keys counts as a stored empty
    // list.
    EXPECT_EQ(0u, k.GetNumEntries());
}

TEST(RecentList, SurvivesTheSettingsFile)
{
    wchar_t szTemp[MAX_PATH];
    GetTempPathW(MAX_PATH, szTemp);
    const std::wstring kFile = std::wstring(szTemp) + L"plugin_material_recent.txt";
    CSys_RecentList k;
    // These names hold a space, a percent sequence and markup characters, each of which must come
    // back from the file unchanged.
    for (const wchar_t* s : {L"models\\x y.model", L"materials\\%s.material", L"<b>&amp;"})
        k.AddToList(s);
    {
        TTree<CSys_String> kTree;
        k.SaveToConfig(&kTree, L"recent_models");
        // Saving the list left the cursor in the list's folder, so it is moved back before the
        // tree is written.
        kTree.GoToRootFolder();
        ASSERT_EQ(Res_Ok, kTree.SaveToFile(kFile.c_str()));
    }
    // The first tree is gone by now, so what is loaded can only come from the file.
    TTree<CSys_String> kLoaded;
    ASSERT_EQ(Res_Ok, kLoaded.LoadFromFile(kFile.c_str(), nullptr));
    CSys_RecentList kBack;
    kBack.LoadFromConfig(&kLoaded, L"recent_models");
    EXPECT_EQ(Newest(k), Newest(kBack));
    DeleteFileW(kFile.c_str());
}
} // namespace
