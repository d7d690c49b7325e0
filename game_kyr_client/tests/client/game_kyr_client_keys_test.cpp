// Key actions: the 51 names and the defaults, clearing every table, the key
// file round trip (action 50 as "global"), the committed default key file,
// the movement flags against real path searches, and fuzzed key files.
#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_test_navigation.h"

#include "core_file_parser.h"
#include "core_test_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace
{
const unsigned long None = CSys_KeyAliasTable::Unbound;

std::unique_ptr<CKyrClient_Client> CreatedClient()
{
    std::unique_ptr<CKyrClient_Client> lpClient(new CKyrClient_Client);
    // An EXPECT, since the ASSERT macros return without a value and cannot stand in a function
    // that returns one.
    EXPECT_EQ(lpClient->Create(), Res_Ok);
    return lpClient;
}

unsigned long CountBound(CSys_KeyAliasTable& kTable)
{
    unsigned long n = 0;
    // Walks both Shift states, both Ctrl states and all keys, 2 * 2 * 256 = 1,024 entries; each
    // comparison adds 0 or 1.
    for (int s = 0; s < 2; ++s)
        for (int c = 0; c < 2; ++c)
            for (unsigned long k = 0; k < CSys_KeyAliasTable::NumKeys; ++k)
                n += kTable.GetKeyAlias(s, c, k) != None;
    return n;
}

std::wstring Text(const std::vector<unsigned char>& kBytes)
{
    std::wstring k;
    // Starts at 2 to skip the byte order mark, then joins two bytes per character, low byte first.
    // The test on i + 1 drops an odd byte at the end.
    for (size_t i = 2; i + 1 < kBytes.size(); i += 2)
        k += static_cast<wchar_t>(kBytes[i] | (kBytes[i + 1] << 8));
    return k;
}
} // namespace

TEST(ClientKeys, TheActionTableHoldsTheNamesAndDefaults)
{
    struct SCase
    {
        unsigned long dwAction;
        const wchar_t* lpName;
        unsigned long dwKey;
    };
    // A sample from the start, the middle and the end of the table. The keys are virtual key
    // codes, such as 87 for W, and action 50 has a name but no default key.
    const SCase kCases[] = {
        {0, L"movement_run_forward", 87},
        {3, L"movement_run_right", 68},
        {7, L"combat_target_nearest", 9},
        {12, L"action_camera_rotate_right", 34},
        {21, L"gui_toggle_console_panel", 192},
        {29, L"gui_toggle_legendary_panel", 76},
        {30, L"gui_toolbar_set_next_set", 187},
        {31, L"gui_toolbar_set_previous_set", 189},
        {36, L"gui_toolbar_set_5", 116},
        {45, L"gui_toolbar_use_item_9", 57},
        {46, L"gui_toolbar_use_item_0", 48},
        {47, L"miscellaneous_take_screenshot", 123},
        {50, L"global", None},
    };
    for (const SCase& k : kCases)
    {
        EXPECT_STREQ(CKyrClient_Client::GetKeyActionName(k.dwAction), k.lpName) << k.dwAction;
        EXPECT_EQ(CKyrClient_Client::GetDefaultKey(k.dwAction), k.dwKey) << k.dwAction;
    }
    // 51 is the first number past the end and has to answer null rather than read beyond the
    // table.
    EXPECT_EQ(CKyrClient_Client::GetKeyActionName(51), nullptr);
    // Ten actions come without a key, which leaves the 51 - 10 = 41 counted below.
    const unsigned long kUnbound[] = {4, 5, 13, 14, 15, 20, 28, 48, 49, 50};
    unsigned long dwWithKey = 0;
    for (unsigned long a = 0; a < CKyrClient_Client::NumKeyActions; ++a)
        dwWithKey += CKyrClient_Client::GetDefaultKey(a) != None;
    EXPECT_EQ(dwWithKey, 41u);
    for (unsigned long a : kUnbound)
        EXPECT_EQ(CKyrClient_Client::GetDefaultKey(a), None) << a;
}

TEST(ClientKeys, CreateNamesTheActionsAndBindsExactlyTheDefaults)
{
    auto lpClient = CreatedClient();
    ASSERT_EQ(lpClient->kActionNames.GetNumItems(), 51u);
    for (unsigned long a = 0; a < 51; ++a)
        EXPECT_STREQ(lpClient->kActionNames[a]->Get(), CKyrClient_Client::GetKeyActionName(a)) << a;
    CSys_KeyAliasTable& kTable = *lpClient->GetKeyTable();
    // The count and the loop below belong together: the loop shows that each default is in place,
    // the count that nothing else is bound and that no two defaults share a key.
    EXPECT_EQ(CountBound(kTable), 41u);
    for (unsigned long a = 0; a < 51; ++a)
    {
        if (CKyrClient_Client::GetDefaultKey(a) != None)
        {
            EXPECT_EQ(kTable.GetKeyAlias(0, 0, CKyrClient_Client::GetDefaultKey(a)), a) << a;
        }
    }
}

TEST(ClientKeys, UnbindClearsEveryTableAndDefaultsOnlyAdd)
{
    auto lpClient = CreatedClient();
    CSys_KeyAliasTable& kTable = *lpClient->GetKeyTable();
    // One binding in each of the three tables that the defaults leave empty, so clearing only the
    // plain table would be noticed.
    kTable.BindKey(1, 1, 200, 5);
    kTable.BindKey(0, 1, 201, 6);
    kTable.BindKey(1, 0, 202, 7);
    EXPECT_EQ(lpClient->UnBindAllKeys(), Res_Ok);
    EXPECT_EQ(CountBound(kTable), 0u) << "all 1,024 entries unbound";
    kTable.BindKey(1, 0, 202, 7);
    EXPECT_EQ(lpClient->BindDefaultKeys(), Res_Ok);
    // The 41 defaults plus the one Shift binding made just before: BindDefaultKeys adds and does
    // not clear first.
    EXPECT_EQ(CountBound(kTable), 42u);
    EXPECT_EQ(kTable.GetKeyAlias(1, 0, 202), 7u) << "a binding of its own stays";
}

TEST(ClientKeys, ActionFiftyIsSavedAsGlobalAndLoadsBack)
{
    CTestFiles kFiles;
    const std::wstring kPath = kFiles.Path(L"keys.txt");
    {
        auto lpClient = CreatedClient();
        // Action 50 has no default key, so it needs a binding of its own to appear in the file at
        // all. The client then goes out of scope, and what is loaded later can come only from the
        // file.
        lpClient->GetKeyTable()->BindKey(0, 1, 0x4C, 50);
        ASSERT_EQ(lpClient->GetKeyTable()->SaveToFile(kPath.c_str()), Res_Ok);
    }
    const std::wstring kText = Text(CTestFiles::Read(kPath));
    EXPECT_NE(kText.find(L"global"), std::wstring::npos) << std::string(kText.begin(), kText.end());
    auto lpClient = CreatedClient();
    // Create has already bound the defaults; without clearing them the checks below would pass for
    // those keys even if the file held nothing.
    lpClient->UnBindAllKeys();
    ASSERT_EQ(lpClient->GetKeyTable()->LoadFromFile(kPath.c_str(), nullptr), Res_Ok);
    EXPECT_EQ(lpClient->GetKeyTable()->GetKeyAlias(0, 1, 0x4C), 50u);
    // Action 0 is a real action, so a stored 0 must survive the round trip and not be taken for an
    // empty entry.
    EXPECT_EQ(lpClient->GetKeyTable()->GetKeyAlias(0, 0, 87), 0u);
    // 41 defaults and the one extra binding, with nothing doubled or dropped on the way.
    EXPECT_EQ(CountBound(*lpClient->GetKeyTable()), 42u);
}

// The committed key file of a fresh installation is what the key table
// saves of the defaults; KYR_WRITE_SAMPLES=1 writes it again into data/.
TEST(ClientKeys, TheCommittedKeyFileHoldsTheDefaults)
{
    CTestFiles kFiles;
    // The fresh copy goes to the test's own folder; the committed file is written only on request.
    const std::wstring kFresh = kFiles.Path(L"kyr_keys.txt");
    auto lpClient = CreatedClient();
    lpClient->UnBindAllKeys();
    lpClient->BindDefaultKeys();
    ASSERT_EQ(lpClient->GetKeyTable()->SaveToFile(kFresh.c_str()), Res_Ok);
    const std::wstring kSample = std::wstring(KYR_DATA_SOURCE_DIR) + L"/config/kyr_keys.txt";
    const char* lpWrite = std::getenv("KYR_WRITE_SAMPLES");
    // Only the exact value 1 rewrites the sample. It is written before the comparison, so such a
    // run compares the new file with the fresh copy.
    if (lpWrite && std::strcmp(lpWrite, "1") == 0)
    {
        ASSERT_EQ(lpClient->GetKeyTable()->SaveToFile(kSample.c_str()), Res_Ok);
    }
    // Compared byte for byte, so a change in the layout of the saved file fails as well as a
    // change in the defaults. Either one calls for writing the sample again.
    EXPECT_EQ(CTestFiles::Read(kSample), CTestFiles::Read(kFresh));
    // And it loads into a cleared table as exactly the defaults.
    auto lpOther = CreatedClient();
    lpOther->UnBindAllKeys();
    ASSERT_EQ(lpOther->GetKeyTable()->LoadFromFile(kSample.c_str(), nullptr), Res_Ok);
    EXPECT_EQ(CountBound(*lpOther->GetKeyTable()), 41u);
}

namespace
{
// A client whose world's AI system holds a line of nodes 10 m apart.
std::unique_ptr<CKyrClient_Client> ClientWithGraph()
{
    auto lpClient = CreatedClient();
    std::vector<CMath_Vector3> kNodes;
    std::vector<std::vector<unsigned long>> kLists;
    // Forty nodes from x = 0 to 390, each linked to its neighbours in both directions; the two
    // ends have one neighbour each.
    for (unsigned long i = 0; i < 40; ++i)
    {
        kNodes.push_back(CMath_Vector3(10.0f * static_cast<float>(i), 0.0f, 0.0f));
        std::vector<unsigned long> kList;
        if (i > 0)
            kList.push_back(i - 1);
        if (i + 1 < 40)
            kList.push_back(i + 1);
        kLists.push_back(kList);
    }
    EXPECT_EQ(navtest::MakeGraph(*lpClient->GetWorld()->GetAISystem(), kNodes, kLists), Res_Ok);
    return lpClient;
}
} // namespace

TEST(ClientKeys, HorizontalMovementEndsAPendingPathSearch)
{
    auto lpClient = ClientWithGraph();
    CKyr_AISystem* lpAI = lpClient->GetWorld()->GetAISystem();
    // The search runs the whole length of the line, and the last argument of 1 leaves it pending;
    // the next test passes 0 and has its path at once.
    ASSERT_EQ(lpAI->FindPath(lpClient->kPathHandle, 0, 39, 1), Res_Ok);
    // If the search had already finished, the cancelling checked below would prove nothing.
    ASSERT_TRUE(lpClient->kPathHandle.IsPending());
    // A point put in by hand, so that its removal can be seen although the search has delivered
    // none yet.
    lpClient->kPathPoints.Add();
    lpClient->bPathActive = 1;

    // Up or down alone keeps the path.
    const unsigned long dwCancelled = lpAI->GetNumCanceledOperations();
    lpClient->UpdateMovementKeys(0, 0, 0, 0, 1, 1);
    EXPECT_TRUE(lpClient->kPathHandle.IsPending());
    EXPECT_EQ(lpClient->bPathActive, 1);
    EXPECT_EQ(lpAI->GetNumCanceledOperations(), dwCancelled);
    const int kFlags[6] = {0, 0, 0, 0, 1, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(lpClient->bMovementKeys[i], kFlags[i]);

    // Backward (the fourth argument) ends it.
    lpClient->UpdateMovementKeys(0, 0, 0, 1, 0, 0);
    // Exactly one more: the pending search is cancelled once, not once for each thing that is
    // cleared.
    EXPECT_EQ(lpAI->GetNumCanceledOperations(), dwCancelled + 1);
    EXPECT_FALSE(lpClient->kPathHandle.IsPending());
    EXPECT_EQ(lpClient->kPathPoints.GetNumItems(), 0u);
    EXPECT_EQ(lpClient->bPathActive, 0);
    EXPECT_EQ(lpClient->bMovementKeys[3], 1);
    // The search's job ends without touching the emptied handle.
    for (int i = 0; i < 100 && lpAI->MoveTime(0.016f) != Res_Ok; ++i)
    {
    }
    EXPECT_EQ(lpClient->kPathHandle.kNodes.GetNumItems(), 0u);
}

TEST(ClientKeys, EachHorizontalFlagDestroysAFinishedPath)
{
    for (int iFlag = 0; iFlag < 4; ++iFlag)
    {
        auto lpClient = ClientWithGraph();
        CKyr_AISystem* lpAI = lpClient->GetWorld()->GetAISystem();
        // A search that completes inside the call, so the nodes are there and nothing is left to
        // cancel.
        ASSERT_EQ(lpAI->FindPath(lpClient->kPathHandle, 0, 5, 0), Res_Ok);
        // Guards against an empty path, with which the zero checked below would be true from the
        // start.
        ASSERT_GT(lpClient->kPathHandle.kNodes.GetNumItems(), 0u);
        lpClient->bPathActive = 1;
        int k[4] = {0, 0, 0, 0};
        // One flag at a time with a new client each round, so each of the four has to end the path
        // by itself.
        k[iFlag] = 1;
        const unsigned long dwCancelled = lpAI->GetNumCanceledOperations();
        lpClient->UpdateMovementKeys(k[0], k[1], k[2], k[3], 0, 0);
        EXPECT_EQ(lpClient->kPathHandle.kNodes.GetNumItems(), 0u) << iFlag;
        EXPECT_EQ(lpClient->bPathActive, 0) << iFlag;
        // A finished path is only emptied; the counter moves for searches that are still pending.
        EXPECT_EQ(lpAI->GetNumCanceledOperations(), dwCancelled) << "nothing was pending";
    }
}

// Property: any key file, made of the 51 action names, key names and
// syntax fragments, loads or fails without a crash, and afterwards every
// entry is the no-action value or one of the 51 actions.
TEST(ClientKeys, FuzzedKeyFilesNeverBreakTheTable)
{
    auto lpClient = CreatedClient();
    // Valid words stand beside values at the edge, such as 0xFF and 0x100 around the 256 keys, and
    // open quotes, comments and braces that break the syntax in the middle.
    std::vector<std::wstring> kFragments = {L"{",
                                            L"}",
                                            L"\r\n",
                                            L" ",
                                            L"bindkey_normal:",
                                            L"bindkey_ctrl:",
                                            L"bindkey_shift:",
                                            L"bindkey_ctrlshift:",
                                            L"w",
                                            L"f12",
                                            L"numpad0",
                                            L"escape",
                                            L"0x41",
                                            L"0xFF",
                                            L"0x100",
                                            L"-1",
                                            L"\"",
                                            L"//",
                                            L"\t",
                                            L"\x00FF",
                                            L"4294967295"};
    for (unsigned long a = 0; a < 51; ++a)
        kFragments.push_back(CKyrClient_Client::GetKeyActionName(a));
    // A fixed seed makes each run produce the same files, so a round number in a failure can be
    // repeated.
    std::mt19937 kRandom(81);
    for (int iRound = 0; iRound < 400; ++iRound)
    {
        std::wstring kText;
        // Between 0 and 59 fragments; 0 leaves a file that holds only the byte order mark.
        const int n = static_cast<int>(kRandom() % 60);
        for (int i = 0; i < n; ++i)
            kText += kFragments[kRandom() % kFragments.size()];
        // Declared ahead of the parser, so the memory handed to it is still there when the parser
        // is destroyed.
        std::vector<unsigned char> kBytes = CTestFiles::Units(L"\xFEFF" + kText);
        CFile_Parser kParser;
        kParser.AddMemory(kBytes.data(), static_cast<unsigned long>(kBytes.size()));
        // The answer is ignored, because both success and failure are allowed. The table is not
        // cleared between rounds, so leftovers of earlier files are checked too.
        lpClient->GetKeyTable()->Load(&kParser, nullptr);
        for (int s = 0; s < 2; ++s)
            for (int c = 0; c < 2; ++c)
                for (unsigned long key = 0; key < 256; ++key)
                {
                    const unsigned long a = lpClient->GetKeyTable()->GetKeyAlias(s, c, key);
                    // An ASSERT, so the first bad entry ends the test rather than reporting the
                    // same damage up to 1,024 times a round.
                    ASSERT_TRUE(a == None || a < 51) << iRound;
                }
    }
}
