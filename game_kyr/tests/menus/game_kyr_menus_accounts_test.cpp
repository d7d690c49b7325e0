// The account page and the world list on their layouts, without an engine:
// accounts scanned from a scratch folder (order, subfolders, the extension
// prefix, names without a time, damaged files), deleting after a yes, the
// leave delay, the ".info" reader and the world scan, with seeded fuzz of
// the account file names and contents and of ".info" texts.
#include "game_kyr_test_accounts.h"
#include "game_kyr_test_gui.h"

#include "core_test_blocktext.h"

#include "game_preview_level.h"
#include "game_scene_chooseaccount.h"
#include "game_scene_chooseserver.h"
#include "game_scene_confirm.h"

#include "game_kyr_server_user.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_ggui_list.h"
#include "core_system_language.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

using gui_test::CGuiHost;
using gui_test::Click;
using gui_test::Named;

namespace
{
// These paths are relative, so the tests have to run from the folder that holds gamedata.
const wchar_t* const kAccountPage = L"gamedata\\kyr\\guiscripts\\mainmenu\\mainmenu_account.guiscript";
const wchar_t* const kWorldPage = L"gamedata\\kyr\\guiscripts\\mainmenu\\mainmenu_serverlist.guiscript";
const wchar_t* const kConfirmBox = L"gamedata\\kyr\\guiscripts\\game\\confirm_panel.guiscript";

using accounttest::CCodes;
using accounttest::CScratch;
using accounttest::Exists;
using accounttest::WriteBytes;

// A failed ASSERT returns only from this helper, and the calling test goes on with the failure
// recorded. A test that must react to a refused write calls accounttest::WriteAccount itself and
// looks at its result.
void WriteAccount(const std::wstring& kPath, const wchar_t* lpName, unsigned long dwDifficulty = 1)
{
    ASSERT_TRUE(accounttest::WriteAccount(kPath, lpName, accounttest::Difficulty(dwDifficulty))) << lpName;
}

// A null list gives no lines, the same as an empty one, so a check for an empty result does not
// prove that the list exists.
std::vector<std::wstring> Lines(CG_List* lpList)
{
    std::vector<std::wstring> k;
    for (unsigned long i = 0; lpList && i < lpList->GetNumLines(); ++i)
        k.push_back(lpList->GetLine(i));
    return k;
}

// The account page bound to its layout over a scratch folder, with a bare
// preview level and the confirmation box.
struct SAccountPage
{
    // The links, the level and the folder are all set before Open(), because activating the page
    // scans the folder and shows the first account on the level. The second link is null, which
    // the test of "next" depends on.
    explicit SAccountPage(const wchar_t* lpFolder) : kFolder(lpFolder)
    {
        kPage.SetParent(&kParent);
        kPage.InitGui(h.Load(kAccountPage));
        kConfirm.InitGui(h.Load(kConfirmBox));
        kPage.SetLinks(&kConfirm, nullptr);
        kPage.SetLevel(&kLevel);
        kPage.SetAccountFolder(kFolder.kPath.c_str());
    }
    ~SAccountPage()
    {
        // The page lets go of the level first, then both windows are destroyed by hand while the
        // host and the level still exist.
        kPage.SetLevel(nullptr);
        kPage.Destroy();
        kConfirm.Destroy();
    }
    CG_List* List() { return kPage.GetAccountList(); }
    void Open() { kPage.Activate(0, nullptr); }
    // Members are destroyed in reverse order, so the host that loaded both layouts goes last,
    // after the page, the confirmation box, the level and the parent. Keep it first.
    CGuiHost h;
    CScratch kFolder;
    CCodes kParent;
    CLevel kLevel;
    CScene_Confirm kConfirm;
    CScene_ChooseAccount kPage;
};
} // namespace

TEST(AccountPage, TheLayoutGivesEveryControlAndTheListLineHeight)
{
    // Each account test names a scratch folder of its own, so files of one test do not turn up in
    // the scan of another.
    SAccountPage p(L"menus_accounts_layout");
    ASSERT_NE(p.List(), nullptr);
    EXPECT_EQ(p.List()->GetLineHeight(), 48.0f);
    for (const wchar_t* lpName : {L"x", L"panel_title", L"previous", L"next", L"createaccount", L"deleteaccount"})
        EXPECT_NE(Named(p.kPage.GetWindow(), lpName), nullptr) << lpName;
    // Loading the layout alone does not show the page; this is the state before Open().
    EXPECT_FALSE(p.kPage.GetWindow()->IsVisible());
    EXPECT_EQ(p.kPage.GetMusicDelay(), 5.0f);
    EXPECT_EQ(p.kPage.GetLeaveDelay().bArmed, 0);
}

TEST(AccountPage, ScanningListsTheFolderNewestFirst)
{
    struct SFile
    {
        const wchar_t* lpPath;
        const wchar_t* lpName; // null: damaged bytes
    };
    struct SCase
    {
        const char* lpWhat;
        std::vector<SFile> kFiles;
        std::vector<std::wstring> kLines;
        int bSelected; // line 0 selected after opening
    };
    // The order follows the date and not the digits: 15.3.2026 comes before 1.2.2026 and
    // 31.1.2026, although "31012026" is the largest as text. An extension that goes on after
    // ".netuser" is accepted, one cut short to ".netuse" is not, and subfolders are scanned too.
    const SCase kCases[] = {
        {"none", {}, {}, 0},
        {"one", {{L"profile_01022026_101010.netuser", L"Solo"}}, {L"Solo"}, 1},
        {"three days",
         {{L"profile_01022026_101010.netuser", L"Feb"},
          {L"profile_15032026_000000.netuser", L"Mar"},
          {L"profile_31012026_235959.netuser", L"Jan"}},
         {L"Mar", L"Feb", L"Jan"},
         1},
        {"subfolder and prefix rule",
         {{L"deeper\\profile_01012027_000001.netuser", L"Deep"},
          {L"profile_01012025_000001.netuserx", L"Prefix"},
          {L"profile_01012026_000001.netuse", L"NotAnAccount"}},
         {L"Deep", L"Prefix"},
         1},
        {"no time in the name goes last",
         {{L"a.netuser", L"Short"},
          {L"profile_1x022026_101010.netuser", L"Letters"},
          {L"profile_31022026_101010.netuser", L"NoSuchDay"},
          {L"profile_01022026_101010.netuser", L"Dated"}},
         {L"Dated"},
         1},
        {"damaged file", {{L"profile_01022026_101010.netuser", nullptr}}, {L"profile_01022026_101010"}, 1},
    };
    for (const SCase& c : kCases)
    {
        // The page is built anew for each case, so the list, the selection and the level start
        // fresh. The cases share one folder name, so the files of the last case must be gone by
        // now.
        SAccountPage p(L"menus_accounts_scan");
        for (const SFile& f : c.kFiles)
        {
            const std::wstring kPath = p.kFolder.Make(f.lpPath);
            if (f.lpName)
                WriteAccount(kPath, f.lpName);
            else
                WriteBytes(kPath, {0x00, 0xFF, 0x13, '{', '{', 0x80});
        }
        // The capture starts after the files are written, so it holds the lines of the scan. It is
        // finished before it is searched.
        blocktext::LogCapture kLog;
        p.Open();
        kLog.Finish();
        std::vector<std::wstring> kLines = Lines(p.List());
        if (std::string(c.lpWhat) == "no time in the name goes last")
        {
            // The three names without a time share time 0 after the dated one.
            ASSERT_EQ(kLines.size(), 4u);
            EXPECT_EQ(kLines[0], L"Dated");
            // Only the dated account has a fixed place. The other three tie at time 0, so their
            // order is left unchecked and the list is cut to one line for the comparison below.
            kLines.resize(1);
            EXPECT_TRUE(kLog.Has(L"no creation time in the name a.netuser")) << "a log line says so";
        }
        EXPECT_EQ(kLines, c.kLines) << c.lpWhat;
        // With an empty folder the selected line must be something other than 0, so 0 cannot stand
        // for "none".
        EXPECT_EQ(p.List()->GetSelectedLine() == 0, c.bSelected != 0) << c.lpWhat;
        const int bShown = c.bSelected && std::string(c.lpWhat) != "damaged file";
        EXPECT_EQ(p.kLevel.GetCharacterShown(), bShown) << c.lpWhat << ": a file without a character shows none";
        if (!c.kLines.empty())
        {
            EXPECT_EQ(std::wstring(p.kLevel.GetCaption().Get()), c.kLines[0]) << c.lpWhat;
        }
        for (const SFile& f : c.kFiles)
            EXPECT_TRUE(Exists(p.kFolder.Make(f.lpPath))) << "scanning deletes nothing";
    }
}

TEST(AccountPage, TheLogNamesEveryAccountAndItsTime)
{
    SAccountPage p(L"menus_accounts_log");
    WriteAccount(p.kFolder.Make(L"profile_07082026_091011.netuser"), L"Logged", 3);
    blocktext::LogCapture kLog;
    p.Open();
    const blocktext::Lines kLines = kLog.Finish();
    auto Has = [&](const wchar_t* lpText) { return accounttest::HasLine(kLines, lpText); };
    EXPECT_TRUE(Has(L"found user: "));
    EXPECT_TRUE(Has(L"profile_07082026_091011.netuser"));
    // The time is taken from the name 07082026_091011 and logged without leading zeros.
    EXPECT_TRUE(Has(L"7.8.2026 9:10:11"));
    EXPECT_TRUE(Has(L"adding user: Logged"));
    EXPECT_EQ(p.List()->GetLineDwordData(0), 3u) << "the line's number is the difficulty";
}

TEST(AccountPage, SortingIsStableNewestFirst)
{
    SAccountPage p(L"menus_accounts_sort");
    // The two nines come first in the order they were added (b, e), then the two fives (a, c),
    // then the one (d), which gives "beacd". A sort that is not stable could swap the letters
    // within a pair.
    const unsigned long long kTimes[] = {5, 9, 5, 1, 9};
    const wchar_t* const kNames[] = {L"a", L"b", L"c", L"d", L"e"};
    for (int i = 0; i < 5; ++i)
    {
        CKyrServer_User* lpUser = p.kPage.GetAccounts().Add();
        lpUser->SetFileName(kNames[i]);
        // Only the low half of the FILETIME is set; with the high half at 0 the small numbers
        // compare as they stand.
        FILETIME k = {static_cast<DWORD>(kTimes[i]), 0};
        lpUser->SetFileTime(k);
    }
    p.kPage.SortAccountsByDate();
    std::wstring kOrder;
    for (unsigned long i = 0; i < 5; ++i)
        kOrder += p.kPage.GetAccounts().Get(i)->GetFileName();
    EXPECT_EQ(kOrder, L"beacd");
}

TEST(AccountPage, YesDeletesTheSelectedAccountAndRefills)
{
    SAccountPage p(L"menus_accounts_delete");
    const std::wstring kOld = p.kFolder.Make(L"profile_01012026_000000.netuser");
    const std::wstring kNew = p.kFolder.Make(L"profile_01012027_000000.netuser");
    WriteAccount(kOld, L"Old");
    WriteAccount(kNew, L"New");
    p.Open();
    ASSERT_EQ(Lines(p.List()), (std::vector<std::wstring>{L"New", L"Old"}));
    p.kPage.SelectAccount(1);

    // A yes from another window and a no change nothing.
    CG_Window* lpStranger = p.h.AddRecorder();
    // This is the same message with the value 1 that the confirmation box sends for a yes, but
    // from another sender. It must be ignored, or any window could set off a deletion.
    p.kPage.GuiMessageCallback(p.kPage.GetWindow(), lpStranger, Message_Clicked, 1, nullptr);
    Click(Named(p.kPage.GetWindow(), L"deleteaccount"));
    EXPECT_TRUE(p.kConfirm.GetWindow()->IsVisible());
    // The owner ties the answer to this page; the box is reached through the link set in the
    // fixture.
    EXPECT_EQ(p.kConfirm.GetOwner(), p.kPage.GetWindow());
    Click(Named(p.kConfirm.GetWindow(), L"no"));
    EXPECT_TRUE(Exists(kOld));
    EXPECT_EQ(Lines(p.List()).size(), 2u);

    // Yes on the selected "Old": its file goes, the list is rebuilt with
    // line 0 selected.
    Click(Named(p.kPage.GetWindow(), L"deleteaccount"));
    Click(Named(p.kConfirm.GetWindow(), L"yes"));
    EXPECT_FALSE(Exists(kOld));
    EXPECT_TRUE(Exists(kNew));
    EXPECT_EQ(Lines(p.List()), std::vector<std::wstring>{L"New"});
    EXPECT_EQ(p.List()->GetSelectedLine(), 0u);

    // A file already gone still leaves the list; the only account leaves an
    // empty list.
    DeleteFileW(kNew.c_str());
    Click(Named(p.kPage.GetWindow(), L"deleteaccount"));
    Click(Named(p.kConfirm.GetWindow(), L"yes"));
    EXPECT_TRUE(Lines(p.List()).empty());
    EXPECT_EQ(p.kPage.GetAccounts().GetNumItems(), 0u);
    EXPECT_EQ(p.kLevel.GetCharacterShown(), 0);
    // Yes with nothing selected does nothing.
    p.kPage.GuiMessageCallback(p.kPage.GetWindow(), p.kConfirm.GetWindow(), Message_Clicked, 1, nullptr);
    EXPECT_TRUE(Lines(p.List()).empty());
}

TEST(AccountPage, LeavingTwiceWithinTheDelaySendsOneBack)
{
    SAccountPage p(L"menus_accounts_leave");
    WriteAccount(p.kFolder.Make(L"profile_01012026_000000.netuser"), L"Stay");
    p.Open();
    Click(Named(p.kPage.GetWindow(), L"x"));
    EXPECT_TRUE(Lines(p.List()).empty()) << "the list is cleared at once";
    // The click only arms the delay. The parent hears of it later, through MoveTime.
    EXPECT_EQ(p.kPage.GetLeaveDelay().bArmed, 1);
    p.kPage.MoveTime(0.2f, 0);
    Click(Named(p.kPage.GetWindow(), L"previous"));
    p.kPage.MoveTime(0.2f, 0);
    Click(Named(p.kPage.GetWindow(), L"x"));
    // 0.4 seconds have passed since the first click and nothing is sent yet. The ten steps below
    // add 1.0 second, after which the three clicks together have sent a single code 1.
    EXPECT_TRUE(p.kParent.kCodes.empty());
    for (int i = 0; i < 10; ++i)
        p.kPage.MoveTime(0.1f, 0);
    EXPECT_EQ(p.kParent.kCodes, std::vector<unsigned long>{1});
    // "createaccount" sends 3, shows the preview's character and empties its name.
    p.kLevel.GetCaption().Write(L"%s", L"Stay");
    Click(Named(p.kPage.GetWindow(), L"createaccount"));
    // Code 3 arrives with no MoveTime in between, so creating an account does not wait for the
    // leave delay.
    EXPECT_EQ(p.kParent.kCodes, (std::vector<unsigned long>{1, 3}));
    EXPECT_EQ(p.kLevel.GetCharacterShown(), 1);
    EXPECT_STREQ(p.kLevel.GetCaption().Get(), L"");
    // "next" without system data or client does nothing.
    Click(Named(p.kPage.GetWindow(), L"next"));
    EXPECT_EQ(p.kParent.kCodes.size(), 2u);
}

TEST(AccountPage, CreationTimesFromNames)
{
    struct SCase
    {
        const wchar_t* lpName;
        int bFits;
        int kValues[6];
    };
    // The parse goes by position: eight characters of any kind, day, month and year as 2 + 2 + 4
    // digits, one separator of any kind, then hour, minute and second. That makes 23 characters,
    // so "profile_18122026_03040" with 22 is too short. Day 0 and month 13 are refused as well.
    const SCase kCases[] = {
        {L"profile_18122026_030405.netuser", 1, {18, 12, 2026, 3, 4, 5}},
        {L"abcdefgh01012000x235959", 1, {1, 1, 2000, 23, 59, 59}},
        {L"profile_18122026_03040", 0, {}},
        {L"a.netuser", 0, {}},
        {L"", 0, {}},
        {L"profile_18-22026_030405.netuser", 0, {}},
        {L"profile_00122026_030405.netuser", 0, {}},
        {L"profile_18132026_030405.netuser", 0, {}},
    };
    for (const SCase& c : kCases)
    {
        // The time starts at 77, so a failed parse passes only if it writes 0 itself. Zero is the
        // mark for "no time" that the sorting relies on.
        unsigned long long q = 77;
        int v[6] = {};
        EXPECT_EQ(CScene_ChooseAccount::ParseCreationTime(c.lpName, q, v), c.bFits) << c.lpName;
        EXPECT_EQ(q != 0, c.bFits != 0) << c.lpName;
        if (c.bFits)
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(v[i], c.kValues[i]) << c.lpName << " " << i;
    }
}

// The scan reads every file with one parser; each record must come out as
// a record loaded from its file alone, whatever was read before it (a larger
// account, a damaged file, a file cut short, plain 8-bit text).
TEST(AccountPage, ScannedRecordsEqualRecordsLoadedFromTheirFileAlone)
{
    SAccountPage p(L"menus_accounts_same");
    const std::wstring kBig = p.kFolder.Make(L"profile_01022026_101010.netuser");
    {
        CKyrServer_User kUser;
        kUser.SetLogin(L"Large");
        // The characters are "Large 0" to "Large 2" with the difficulties 2, 3 and 4. The list
        // later shows the name of the first one.
        for (int i = 0; i < 3; ++i)
            if (CKyrCommon_Character* c = kUser.Add())
            {
                wcsncpy(c->GetData().szName, (L"Large " + std::to_wstring(i)).c_str(), 127);
                c->GetPlayerData().SetDifficulty(static_cast<unsigned long>(i + 2));
            }
        CFile_Saver kSaver;
        ASSERT_EQ(kSaver.Save(kBig.c_str(), 0), Res_Ok);
        // An account file is this keyword line followed by the block that the record saves, the
        // same shape as the plain text further down.
        kSaver.Write(0, L"adduser:");
        kUser.Save(&kSaver);
        ASSERT_EQ(kSaver.Close(), Res_Ok);
    }
    const std::vector<unsigned char> kBigBytes = CTestFiles::Read(kBig);
    // The large file must really be larger than those read after it, and its half must still hold
    // part of an account; otherwise the test would pass without showing anything.
    ASSERT_GT(kBigBytes.size(), 1000u);
    // Names chosen so that the walk meets files of every size in turn.
    WriteAccount(p.kFolder.Make(L"profile_02022026_101010.netuser"), L"Small", 4);
    WriteBytes(p.kFolder.Make(L"profile_03022026_101010.netuser"),
               std::vector<unsigned char>(kBigBytes.begin(), kBigBytes.begin() + kBigBytes.size() / 2));
    WriteBytes(p.kFolder.Make(L"profile_04022026_101010.netuser"), {0x00, 0xFF, 0x13, '{', '{', 0x80});
    const std::string kPlain = "adduser:\r\n{\r\naccount: Plain\r\n}\r\n";
    WriteBytes(p.kFolder.Make(L"profile_05022026_101010.netuser"),
               std::vector<unsigned char>(kPlain.begin(), kPlain.end()));
    WriteAccount(p.kFolder.Make(L"deeper\\profile_06022026_101010.netuser"), L"Deep", 0);
    p.Open();
    TPArray<CKyrServer_User, 128>& kScanned = p.kPage.GetAccounts();
    ASSERT_EQ(kScanned.GetNumItems(), 6u);
    for (unsigned long i = 0; i < kScanned.GetNumItems(); ++i)
    {
        CKyrServer_User& kUser = *kScanned.Get(i);
        CKyrServer_User kAlone;
        // The same path is read into a new record that has seen no other file. Any difference from
        // the scanned one is something an earlier file left behind.
        kAlone.LoadFromFile(kUser.GetFileName(), nullptr);
        blocktext::TempFile kA(L"menus_accounts_scanned.txt"), kB(L"menus_accounts_alone.txt");
        const blocktext::Lines kScannedLines = blocktext::Save(kUser, kA);
        // Two empty saves would compare equal, so the text must have content first.
        EXPECT_FALSE(kScannedLines.empty());
        EXPECT_EQ(kScannedLines, blocktext::Save(kAlone, kB)) << kUser.GetFileName();
        EXPECT_EQ(std::wstring(kUser.GetLogin()), std::wstring(kAlone.GetLogin())) << kUser.GetFileName();
        EXPECT_EQ(std::wstring(kUser.GetPassword()), std::wstring(kAlone.GetPassword())) << kUser.GetFileName();
    }
    std::vector<std::wstring> kLines = Lines(p.List());
    ASSERT_EQ(kLines.size(), 6u);
    kLines[3].clear(); // the half file: whatever its first character left
    EXPECT_EQ(kLines, (std::vector<std::wstring>{L"Deep", L"profile_05022026_101010", L"profile_04022026_101010", L"",
                                                 L"Small", L"Large 0"}));
}

// Seeded, bounded: random names for the time parse, and random files in the
// folder that the scan reads.
TEST(AccountPageFuzz, NamesAndFilesNeverCrashTheScan)
{
    // The seed is fixed and the numbers are reduced with %, so each run gets the same names and
    // files and a failure can be repeated.
    std::mt19937 kRandom(86);
    const wchar_t kAlphabet[] = L"0123456789_.abcxyz-\u00e9\u4e00 ";
    for (int n = 0; n < 3000; ++n)
    {
        std::wstring kName;
        const int dLength = static_cast<int>(kRandom() % 40);
        // The - 1 leaves out the terminating null, which would otherwise end a name early.
        for (int i = 0; i < dLength; ++i)
            kName += kAlphabet[kRandom() % (sizeof(kAlphabet) / sizeof(wchar_t) - 1)];
        unsigned long long q = 0;
        int v[6] = {};
        const int bFits = CScene_ChooseAccount::ParseCreationTime(kName.c_str(), q, v);
        EXPECT_EQ(bFits != 0, q != 0) << "a time only with a fit";
    }
    SAccountPage p(L"menus_accounts_fuzz");
    WriteAccount(p.kFolder.Make(L"profile_01012026_000000.netuser"), L"Kept");
    for (int f = 0; f < 12; ++f)
    {
        std::vector<unsigned char> kBytes;
        const size_t dSize = kRandom() % 3000;
        const int dKind = f % 3;
        if (dKind == 0)
            kBytes = {0xFF, 0xFE};
        // Three kinds of files take turns: random bytes after a UTF-16 byte order mark, random
        // bytes alone, and characters drawn from the format's own keywords. The 34 is the length
        // of that string without its null.
        for (size_t i = 0; i < dSize; ++i)
            kBytes.push_back(dKind == 2
                                 ? static_cast<unsigned char>("adduser:{}\r\naccount: addcharacter:"[kRandom() % 34])
                                 : static_cast<unsigned char>(kRandom()));
        WriteBytes(p.kFolder.Make(L"fuzz_" + std::to_wstring(f) + L".netuser"), kBytes);
    }
    p.Open();
    const std::vector<std::wstring> kLines = Lines(p.List());
    // Twelve random files and the dated account: even unreadable contents get a line, and no file
    // is dropped.
    ASSERT_EQ(kLines.size(), 13u);
    EXPECT_EQ(kLines[0], L"Kept") << "the dated account stands first";
    for (unsigned long i = 0; i < kLines.size(); ++i)
        EXPECT_LE(p.List()->GetLineDwordData(i), 4u);
}

// [SECTION] The world list

TEST(WorldList, InfoLinesSetTheEntry)
{
    struct SCase
    {
        const char* lpWhat;
        const wchar_t* lpText;
        const wchar_t* lpName;
        const wchar_t* lpFolder;
        const wchar_t* lpLanguage;
        float x, y, z;
    };
    // A keyword counts only at the very start of a line, while blanks after it are skipped, as in
    // "mapname:  Isle". The folder is filled in together with the name, so without a mapname it
    // stays empty. A position with nan, inf or only two numbers leaves the earlier 7 8 9 in place.
    const SCase kCases[] = {
        {"all three", L"mapname:  Isle\nstarting_position: 10 2 -5\nlanguage: lang.txt\n", L"Isle", L"maps\\isle",
         L"lang.txt", 10, 2, -5},
        {"blanks before a keyword", L"  mapname: Hidden\n\tlanguage: x\n", L"", L"", L"", 0, 0, 0},
        {"no mapname", L"starting_position: 1 2 3\n", L"", L"", L"", 1, 2, 3},
        {"the last one wins", L"mapname: A\nmapname: B\nstarting_position: 1 1 1\nstarting_position: 4 5 6\n", L"B",
         L"maps\\isle", L"", 4, 5, 6},
        {"non-finite positions are ignored",
         L"starting_position: 7 8 9\nstarting_position: nan 1 1\nstarting_position: 1 inf 1\nstarting_position: 1 2\n",
         L"", L"", L"", 7, 8, 9},
    };
    for (const SCase& c : kCases)
    {
        std::wstring kText = c.lpText;
        CFile_Parser kParser;
        // The text is built as the bytes of a UTF-16 file: the byte order mark, then each
        // character with its low byte first. The table writes "\n", and a "\r" is put before it to
        // make a Windows line end.
        std::vector<unsigned char> kBytes = {0xFF, 0xFE};
        for (wchar_t w : kText)
        {
            if (w == L'\n')
                kBytes.insert(kBytes.end(), {'\r', 0});
            kBytes.push_back(static_cast<unsigned char>(w & 0xFF));
            kBytes.push_back(static_cast<unsigned char>(w >> 8));
        }
        kParser.AddMemory(kBytes.data(), static_cast<unsigned long>(kBytes.size()));
        CScene_ChooseServer::CWorldItem kItem;
        CScene_ChooseServer::ReadInfo(kParser, L"maps\\isle", kItem);
        EXPECT_STREQ(kItem.szName, c.lpName) << c.lpWhat;
        EXPECT_STREQ(kItem.szFolder, c.lpFolder) << c.lpWhat;
        EXPECT_STREQ(kItem.szLanguage, c.lpLanguage) << c.lpWhat;
        // Exact comparison is fine here, since these small whole numbers have exact float values.
        EXPECT_EQ(kItem.vStart.x, c.x) << c.lpWhat;
        EXPECT_EQ(kItem.vStart.y, c.y) << c.lpWhat;
        EXPECT_EQ(kItem.vStart.z, c.z) << c.lpWhat;
    }
}

TEST(WorldList, TheScanPutsTheBuiltInWorldFirstAndAddsTheLanguage)
{
    CScratch kMaps(L"menus_worlds_maps");
    CFile_Saver kSaver;
    const std::wstring kInfo = kMaps.Make(L"isle\\isle.info");
    const std::wstring kLanguageFile = kMaps.Make(L"isle\\isle_texts.txt");
    ASSERT_EQ(kSaver.Save(kInfo.c_str(), 0), Res_Ok);
    kSaver.Write(0, L"mapname: Isle of Tests");
    kSaver.Write(0, L"starting_position: 10 2 -5");
    // The path of the language file goes into the info file, so finding the greeting later depends
    // on the scan following this line.
    kSaver.Write(0, L"language: %s", kLanguageFile.c_str());
    kSaver.Close();
    WriteBytes(kLanguageFile,
               Utf16FileBytes(L"addkey: worlds\\isle\\greeting\r\n{\r\nWelcome to the isle\r\n}\r\n"));

    CGuiHost h;
    CSys_Language kLanguage;
    CScene_ChooseServer kPage;
    // The language and the folder are set before InitGui, because the worlds are scanned there
    // once the list exists. Set later, they would miss that scan, and so would the log capture.
    kPage.SetLanguage(&kLanguage);
    kPage.SetWorldFolder(kMaps.kPath.c_str());
    blocktext::LogCapture kLog;
    kPage.InitGui(h.Load(kWorldPage));
    const blocktext::Lines kLogLines = kLog.Finish();
    ASSERT_NE(kPage.GetList(), nullptr);
    EXPECT_EQ(kPage.GetList()->GetLineHeight(), 53.0f);
    EXPECT_EQ(Lines(kPage.GetList()), (std::vector<std::wstring>{L"Tides of Ember", L"Isle of Tests"}));
    EXPECT_EQ(kPage.GetList()->GetSelectedLine(), 0u);
    const CScene_ChooseServer::CWorldItem* lpFirst = kPage.GetSelectedWorld();
    ASSERT_NE(lpFirst, nullptr);
    EXPECT_STREQ(lpFirst->szFolder, L"maps\\kyr\\level_a");
    EXPECT_FLOAT_EQ(lpFirst->vStart.x, 1094.22f);
    kPage.GetList()->SetSelectedLine(1);
    const CScene_ChooseServer::CWorldItem* lpIsle = kPage.GetSelectedWorld();
    ASSERT_NE(lpIsle, nullptr);
    EXPECT_STREQ(lpIsle->szFolder, L"menus_worlds_maps\\isle") << "relative to the working folder";
    EXPECT_EQ(lpIsle->vStart.x, 10.0f);
    EXPECT_EQ(lpIsle->vStart.y, 2.0f);
    EXPECT_EQ(lpIsle->vStart.z, -5.0f);
    // The key exists only in the scratch file, so finding it shows that the scan added the world's
    // texts to the language system.
    CSys_String* lpGreeting = kLanguage.GetText(L"worlds\\isle\\greeting");
    ASSERT_NE(lpGreeting, nullptr);
    EXPECT_STREQ(lpGreeting->Get(), L"Welcome to the isle");
    EXPECT_TRUE(accounttest::HasLine(kLogLines, L"mod found: menus_worlds_maps\\isle"));
    kPage.GetList()->ClearSelection();
    EXPECT_EQ(kPage.GetSelectedWorld(), nullptr);
    kPage.Destroy();
    // Without the list nothing is scanned.
    CScene_ChooseServer kBare;
    // This page has had no InitGui, so it has no list to fill. The scan must return 0 and leave no
    // world selected.
    EXPECT_EQ(kBare.ScanWorlds(), static_cast<Result>(0));
    EXPECT_EQ(kBare.GetSelectedWorld(), nullptr);
}

// A ".info" file that cannot be opened (held by another program) still
// counts as a world, with no name, folder or position, and the scan reads
// the files after it.
TEST(WorldList, AnUnreadableInfoFileIsListedEmptyAndTheScanGoesOn)
{
    CScratch kMaps(L"menus_worlds_held");
    const std::wstring kHeld = kMaps.Make(L"a\\held.info");
    const std::wstring kNext = kMaps.Make(L"b\\next.info");
    WriteBytes(kHeld, Utf16FileBytes(L"mapname: Held\r\nstarting_position: 1 2 3\r\n"));
    WriteBytes(kNext, Utf16FileBytes(L"mapname: Next\r\nstarting_position: 4 5 6\r\n"));
    // A share mode of 0 makes every other attempt to open the file fail until the handle is
    // closed. It must therefore stay open across InitGui, where the scan runs.
    HANDLE hHold = CreateFileW(kHeld.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hHold, INVALID_HANDLE_VALUE);
    CGuiHost h;
    CScene_ChooseServer kPage;
    kPage.SetWorldFolder(kMaps.kPath.c_str());
    kPage.InitGui(h.Load(kWorldPage));
    CloseHandle(hHold);
    ASSERT_NE(kPage.GetList(), nullptr);
    EXPECT_EQ(Lines(kPage.GetList()), (std::vector<std::wstring>{L"Tides of Ember", L"", L"Next"}));
    ASSERT_EQ(kPage.GetWorlds().GetNumItems(), 3u);
    const CScene_ChooseServer::CWorldItem* lpHeld = kPage.GetWorlds().Get(1);
    EXPECT_STREQ(lpHeld->szName, L"");
    EXPECT_STREQ(lpHeld->szFolder, L"");
    EXPECT_EQ(lpHeld->vStart.x, 0.0f);
    EXPECT_STREQ(kPage.GetWorlds().Get(2)->szFolder, L"menus_worlds_held\\b");
    EXPECT_EQ(kPage.GetWorlds().Get(2)->vStart.z, 6.0f);
    kPage.Destroy();
}

// Seeded, bounded: random ".info" texts (bytes, long lines, keywords with
// garbage) never crash the reader, and a position is always finite.
TEST(WorldListFuzz, InfoTextsNeverCrashTheReader)
{
    std::mt19937 kRandom(8611);
    // "1e39" and "0x1p200" are finite as text but beyond the largest float of about 3.4e38, so
    // they can turn into infinity when read. "%s%n" would do harm if the text were ever used as a
    // format.
    const wchar_t* const kPieces[] = {L"mapname:",  L"starting_position:",
                                      L"language:", L" ",
                                      L"1e39",      L"nan",
                                      L"-inf",      L"3.5",
                                      L"\r\n",      L"\n",
                                      L"%s%n",      L"\t",
                                      L"0x1p200"};
    for (int n = 0; n < 400; ++n)
    {
        std::vector<unsigned char> kBytes;
        if (n % 4 == 0)
        {
            const size_t dSize = kRandom() % 6000;
            for (size_t i = 0; i < dSize; ++i)
                kBytes.push_back(static_cast<unsigned char>(kRandom()));
        }
        else
        {
            kBytes = {0xFF, 0xFE};
            std::wstring kText;
            const int dPieces = static_cast<int>(kRandom() % 60);
            for (int i = 0; i < dPieces; ++i)
                kText += kPieces[kRandom() % (sizeof(kPieces) / sizeof(kPieces[0]))];
            // Such a round number is odd, so it always falls in this branch: 40 of the 400 rounds
            // get a name of 10000 characters. It counts as a mapname only if the text before it is
            // empty or ends with a line break.
            if (n % 10 == 1)
                kText += L"mapname: " + std::wstring(10000, L'w');
            for (wchar_t w : kText)
            {
                kBytes.push_back(static_cast<unsigned char>(w & 0xFF));
                kBytes.push_back(static_cast<unsigned char>(w >> 8));
            }
        }
        CFile_Parser kParser;
        // An empty vector may return a null pointer from data(), so nothing is handed to the
        // parser then, and ReadInfo has to cope with a parser that holds no text.
        if (!kBytes.empty())
            kParser.AddMemory(kBytes.data(), static_cast<unsigned long>(kBytes.size()));
        CScene_ChooseServer::CWorldItem kItem;
        CScene_ChooseServer::ReadInfo(kParser, L"maps\\fuzz", kItem);
        EXPECT_TRUE(std::isfinite(kItem.vStart.x) && std::isfinite(kItem.vStart.y) && std::isfinite(kItem.vStart.z));
        // The length must stay below TextLength, which leaves room for the terminating null after
        // a name that was cut.
        EXPECT_LT(wcslen(kItem.szName), static_cast<size_t>(CScene_ChooseServer::TextLength));
    }
}

// A path of 260 characters or more is skipped with a log line: cut to 259
// it could name another file, which a delete would remove.
TEST(AccountPage, AnOverlongPathIsSkipped)
{
    SAccountPage p(L"menus_accounts_long");
    // Four folders of 60 characters with their separators make 244, and the file name adds 31.
    // That is 275, over the limit before the scratch folder is even counted.
    const std::wstring kDeep = std::wstring(60, L'd') + L"\\" + std::wstring(60, L'e') + L"\\" +
                               std::wstring(60, L'f') + L"\\" + std::wstring(60, L'g') + L"\\";
    WriteAccount(p.kFolder.Make(L"profile_01012026_000000.netuser"), L"Short");
    // The helper from accounttest returns false where such a path cannot be written, which skips
    // the test; the local WriteAccount would report a failure instead.
    if (!accounttest::WriteAccount(p.kFolder.Make(kDeep + L"profile_01012027_000000.netuser"), L"Deep"))
        GTEST_SKIP() << "the file system refuses such paths: nothing to skip";
    blocktext::LogCapture kLog;
    p.Open();
    kLog.Finish();
    // "Deep" is dated 2027 and would stand first if it were listed, so its absence shows the skip.
    // The short account after it is still found.
    EXPECT_EQ(Lines(p.List()), std::vector<std::wstring>{L"Short"});
    EXPECT_TRUE(kLog.Has(L"account path too long, skipped"));
}
