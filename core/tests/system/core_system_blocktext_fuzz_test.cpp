// Mutated block text for the loaders of the system area (data nodes,
// configuration, key tables, channel sets), mutated language files with
// includes, and mutated packages: each either loads (and saves again) or
// fails with a log line, never crashes, never takes more than a bounded time
// or memory per input.
#include "core_system_channelset.h"
#include "core_system_config.h"
#include "core_system_datanode.h"
#include "core_system_keys.h"
#include "core_system_language.h"
#include "core_system_packagemanager.h"

#include "core_test_files.h"
#include "core_test_fuzz_blocktext.h"
#include "core_test_packages.h"

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <memory>

// Feeds altered text and packages to the loaders and checks that each input is dealt with inside
// the bounds. The block text cases build a valid object in code, write it out as the seed and hand
// it to FuzzBlockText with keywords and a factory for empty objects. The language and package
// cases run the loop themselves: take the next mutation, write it to disk, begin the bounds, load,
// end the bounds, and stop at the first input that breaks them. The last case tests the bounds
// that those loops rely on.
TEST(SystemFuzz, DataNodesAndConfiguration)
{
    auto lpNode = std::make_unique<CSys_DataNode>();
    *lpNode->GetName() = L"node";
    CSys_Argument* lpArgument = lpNode->AddData();
    lpArgument->SetName(L"count");
    lpArgument->SetInt(42);
    lpArgument = lpNode->AddData();
    lpArgument->SetName(L"label");
    lpArgument->SetString(L"text with blanks");
    // The third entry is given no name, so the seed holds unnamed data beside the named.
    lpNode->AddData()->SetFloat(2.5f);
    CSys_Config kConfig;
    kConfig.WriteFloat(L"video\\gamma", 1.5f);
    kConfig.WriteInt(L"video\\modes\\width", 1280);
    kConfig.WriteBool(L"sound\\on", 1);
    // Used for both calls below. The count 99999999 stands against a node of three entries, so a
    // loader that reserved room by the stated number would run into the memory bound.
    const std::vector<std::wstring> kKeywords = {L"name: ", L"arguments: 99999999", L"addarg: ", L"setname: ",
                                                 L"settype: int", L"settype: string", L"settype: float",
                                                 L"settype: bool", L"setdata: ", L"adduserdata: ", L"adduserparam: "};
    EXPECT_TRUE(fuzztest::FuzzBlockText(1001, {fuzztest::Written(*lpNode)}, kKeywords, 2000,
                                        [] { return std::make_unique<CSys_DataNode>(); }));
    EXPECT_TRUE(fuzztest::FuzzBlockText(1002, {fuzztest::Written(kConfig)}, kKeywords, 2000,
                                        [] { return std::make_unique<CSys_Config>(); }));
}

// Both halves start from a filled object, so that mutations reach the nested parts of the text and
// not just its first lines.
TEST(SystemFuzz, KeyTablesAndChannelSets)
{
    // Static because the tables are given its address, and filled only while empty, so running the
    // case again in the same process does not add the names twice.
    static TPArray<CSys_String> skActions;
    if (!skActions.GetNumItems())
        for (const wchar_t* lpName : {L"movement_run_forward", L"gui_toggle_map_panel", L"attack"})
            *skActions.Add() = lpName;
    // Serves the seed and the fuzzed tables alike: each gets its action names before it is used.
    auto fnTable = [] {
        auto lpTable = std::make_unique<CSys_KeyAliasTable>();
        lpTable->SetStringTable(&skActions);
        return lpTable;
    };
    auto lpKeys = fnTable();
    lpKeys->BindNamedKeyAction(0, 0, L"w", L"movement_run_forward");
    lpKeys->BindNamedKeyAction(0, 1, L"f10", L"gui_toggle_map_panel");
    lpKeys->BindNamedKeyAction(1, 1, L"clear", L"attack");
    EXPECT_TRUE(fuzztest::FuzzBlockText(2001, {fuzztest::Written(*lpKeys)},
                                        {L"bindkey_normal: ", L"bindkey_shift: ", L"bindkey_ctrl: ",
                                         L"bindkey_ctrlshift: ", L"0xFF ", L"f24 ", L"attack"},
                                        2000, fnTable));

    CSys_ChannelSetData kSet;
    kSet.SetLength(2.5f);
    CSys_ChannelSetData::CGroup* lpGroup = kSet.GetGroups()->Add();
    lpGroup->kTitle = L"walk";
    lpGroup->kDescription = L"legs";
    // One line for each of two controller types, with the same keys, so the seed holds more than
    // one kind of channel.
    for (unsigned long dwType : {CSys_ChannelSetData::Controller_FloatLinear4, CSys_ChannelSetData::Controller_Bool})
    {
        CSys_ChannelSetData::CLine* lpLine = lpGroup->kLines.Add();
        lpLine->kTitle = L"hip";
        lpLine->dwControllerType = dwType;
        for (float t : {0.0f, 0.5f, 1.0f})
        {
            TChannelList<float, 4>::SData* lpKey = lpLine->kChannel.Add();
            lpKey->fTime = t;
            // Only the first and last of the four values are set, to 0, 1 and 2 at the times 0,
            // 0.5 and 1.
            lpKey->fValue[0] = lpKey->fValue[3] = t * 2;
        }
    }
    EXPECT_TRUE(fuzztest::FuzzBlockText(2002, {fuzztest::Written(kSet)},
                                        {L"addgroup: ", L"addline: ", L"addchannel: ", L"addcontrollertype: 4",
                                         L"addtitle: ", L"adddescription: ", L"addtype: ", L"addicon: ",
                                         L"addskin: ", L"addflags: ", L"setlength: "},
                                        2000, [] { return std::make_unique<CSys_ChannelSetData>(); }));
}

// Language files that include each other and themselves, mutated: loads end
// within the bounds whatever the include structure.
TEST(SystemFuzz, LanguageFilesWithIncludes)
{
    CTestFiles kFiles;
    const std::wstring kPaths[3] = {kFiles.Path(L"fuzz_lang_a.txt"), kFiles.Path(L"fuzz_lang_b.txt"),
                                    kFiles.Path(L"fuzz_lang_c.txt")};
    std::vector<fuzztest::Bytes> kSeeds;
    // The files form a ring, a to b, b to c, c to a, and each includes itself again between its
    // two keys. Following includes without a limit would never end even on the unmutated seeds.
    for (int i = 0; i < 3; ++i)
        kSeeds.push_back(fuzztest::Wide(L"#include " + kPaths[(i + 1) % 3] + L"\r\naddkey: menu\\item_" +
                                        std::to_wstring(i) + L"\r\n{\r\n  text " + std::to_wstring(i) +
                                        L"\r\n}\r\n#include " + kPaths[i] + L"\r\naddkey: menu\\item_" +
                                        std::to_wstring(i) + L" more\r\n{\r\nlater\r\n}\r\n"));
    std::vector<fuzztest::Bytes> kFragments = fuzztest::BlockFragments({L"#include ", L"addkey: "});
    // Whole include lines with real paths, since a mutated path would seldom name a file that
    // exists.
    for (const std::wstring& kPath : kPaths)
        kFragments.push_back(fuzztest::Wide(L"\r\n#include " + kPath + L"\r\n", false));
    fuzztest::CMutator kMutator(3003, kSeeds, kFragments);
    fuzztest::CBounds kBounds;
    for (size_t i = 0; i < 250; ++i)
    {
        // All three files are replaced before each load, as the one loaded may pull in the others.
        for (const std::wstring& kPath : kPaths)
        {
            const fuzztest::Bytes kBytes = kMutator.Next();
            HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            DWORD dwWritten = 0;
            WriteFile(h, kBytes.data(), static_cast<DWORD>(kBytes.size()), &dwWritten, nullptr);
            // The handle shares nothing, so the loader could not open the file until it is closed.
            CloseHandle(h);
        }
        // Begun after the writing, so that only the loader's work counts.
        kBounds.Begin();
        {
            // The inner block destroys the object before End, which puts its clean-up inside the
            // measured span too.
            CSys_Language kLanguage;
            // The starting file rotates with i, so each place in the ring gets its turn as the
            // root.
            kLanguage.AppendFromFile(kPaths[i % 3].c_str(), 0);
            kLanguage.GetText(L"menu\\item_0");
        }
        if (!kBounds.End(i))
            break;
    }
}

// Mutated packages mount (and every entry reads) or are refused with a log
// line.
TEST(SystemFuzz, MutatedPackagesMountOrAreRefused)
{
    ScratchFolder kScratch(L"pkg_fuzz");
    std::vector<fuzztest::Bytes> kSeeds;
    for (const std::string& kPackage :
         {BuildTestPackage({{L"a.txt", "alpha"}, {L"deep\\b.txt", "beta"}, {L"empty.dat", ""}}),
          BuildTestPackage({{L"x\\y\\z.bin", std::string(300, '\x7f')}})})
        kSeeds.push_back(fuzztest::Bytes(kPackage.begin(), kPackage.end()));
    fuzztest::CMutator kMutator(4004, kSeeds, {{0xFF, 0xFF, 0xFF, 0xFF}, {0x18, 0x02, 0, 0}, {'\\', 0}, {0, 0}});
    fuzztest::CBounds kBounds;
    const std::wstring kPath = kScratch.Path(L"fuzz.package");
    unsigned long dwMounted = 0;
    CLogCapture kLog;
    for (size_t i = 0; i < 800; ++i)
    {
        const fuzztest::Bytes kBytes = kMutator.Next();
        kScratch.MakeFile(L"fuzz.package", std::string(kBytes.begin(), kBytes.end()));
        // Cleared for each input; otherwise an error from an earlier package would pass for this
        // one's log line.
        kLog.kErrors.clear();
        kBounds.Begin();
        // A new manager each round, so the package at index 0 below is the one just written.
        CSys_PackageManager kManager;
        if (kManager.AddPackage(kPath.c_str()) == Res_Ok)
        {
            ++dwMounted;
            TTree<CSys_PackageManager::CPackageEntry>* lpTree = kManager.GetPackageTree(0);
            lpTree->GoToRootFolder();
            for (unsigned long k = 0; k < lpTree->GetNumKeys(); ++k)
            {
                CFile_Parser kParser;
                // The result is not checked, because a package may mount and still hold a damaged
                // entry; reading it must only end, within the bounds.
                kManager.ReadFile(lpTree->GetKeyName(k)->Get(), &kParser);
            }
            // Looks up a path inside a folder as well. Packages grown from the second seed need
            // not have it, so the answer is ignored.
            kManager.DoesFileExist(L"deep\\b.txt");
        }
        else
        {
            ASSERT_FALSE(kLog.kErrors.empty()) << "input " << i << ": refused without a log line";
        }
        if (!kBounds.End(i))
            break;
    }
    // Guards the test's own worth: if nearly all of the 800 inputs were refused, the reading above
    // would hardly run. At least 51 must mount.
    EXPECT_GT(dwMounted, 50u);
}

// The per-input bound counts the fuzzing thread's work, not the wall clock:
// an input that waits (as on a loaded machine) stays within it, one that
// works past it fails.
TEST(FuzzBounds, CountTheThreadsWorkNotItsWaiting)
{
    fuzztest::CBounds kBounds(50);
    kBounds.Begin();
    // The wait is four times the bound of 50, yet uses next to no processor time, so End must
    // accept it.
    Sleep(200);
    EXPECT_TRUE(kBounds.End(0));

    bool bWithin = true;
    // Passes only if the block reports exactly one non-fatal failure with this text, and keeps
    // that failure from failing the test. The loop spins until the thread itself has worked 120
    // ms, well over the bound; volatile keeps the counting from being optimised away.
    EXPECT_NONFATAL_FAILURE(
        {
            kBounds.Begin();
            const double dStart = fuzztest::ThreadMilliseconds();
            volatile unsigned long dwSpin = 0;
            while (fuzztest::ThreadMilliseconds() - dStart < 120.0)
                ++dwSpin;
            bWithin = kBounds.End(1);
        },
        "input 1 worked too long");
    // End must also return false, not just report: the loops above break on its result.
    EXPECT_FALSE(bWithin);
}
