// The "Ambient Editor" and "Region" tabs on a booted plug-in: the trees'
// texts, the menus opened by real right clicks, every menu entry's effect
// and refusal, the weather group names, the sequencer's change reports,
// the environment file's save order and folder rule, the switches, the
// region edit (Enter, long names), and a seeded fuzz of the environment and
// day files through "Load Evironment".
#include "plugin_world_environment_support.h"
#include "plugin_world_panels_support.h"

#include "core_gui_edit.h"

#include <cstdio>
#include <cstring>
#include "core_gui_sequencer.h"
#include "core_gui_treeex.h"
#include "core_test_fuzz.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_environment_region.h"

using namespace panelstest;

namespace
{
typedef TTree<SGui_TreeData>::CTreeFolder Folder;

std::wstring WorkingFolder()
{
    wchar_t sz[MAX_PATH] = L"";
    GetCurrentDirectoryW(MAX_PATH, sz);
    return sz;
}
std::wstring Full(const std::wstring& kRelative) { return WorkingFolder() + L"\\" + kRelative; }

// A plug-in on its own level copy with the tab in front, and the days'
// files moved into the copy (so saves never touch the shared sample).
class CEnvWorld
{
public:
    explicit CEnvWorld(const std::wstring& kName, unsigned long dwTab = CPluginSystem::Tab_Ambient)
        : kWorld(kName, dwTab)
    {
        CreateDirectoryW(kWorld.Level().Path(L"days").c_str(), nullptr);
        MoveDaysIntoCopy();
    }
    // Each day's file copied into the level copy, and the day pointed at it.
    void MoveDaysIntoCopy()
    {
        for (unsigned long a = 0; a < Editor()->GetNumAmbients(); ++a)
            for (unsigned long d = 0; d < Editor()->GetAmbient(a)->GetNumDays(); ++d)
            {
                CKyr_Environment::CDay* lpDay = Editor()->GetDay(a, d);
                const std::wstring kCopy =
                    kWorld.Level().Path(L"days\\edited_" + std::to_wstring(a) + L"_" + std::to_wstring(d) + L".day");
                CopyFileW(lpDay->GetFileName(), kCopy.c_str(), FALSE);
                lpDay->SetFileName(kCopy.c_str());
            }
    }
    CPluginSystem* operator->() const { return kWorld.Get(); }
    CPluginSystem* Get() const { return kWorld.Get(); }
    CKyr_EnvironmentEditor* Editor() const { return kWorld.World().GetEnvironmentEditor(); }
    CDataBase_PlayerData* Player() const { return kWorld.World().GetPlayerData(); }
    CGui_Sequencer* Sequencer() const { return kWorld->lpWeatherSequencer; }
    const CLevelCopy& Level() const { return kWorld.Level(); }
    Folder* Root(CGui_TreeEx* t) const { return t->GetTree()->GetRootFolder(); }

    envedit::CNewDayFiles kNewFiles;
    CPanelsWorld kWorld;
};

std::vector<std::wstring> RegionItems(CPluginSystem* s)
{
    std::vector<std::wstring> k;
    Folder* r = s->GetRegionTree()->GetTree()->GetRootFolder();
    for (unsigned long i = 0; i < r->kKeys.GetNumItems(); ++i)
        k.push_back(r->kKeys[i]->kKeyName.Get());
    return k;
}

// The client y of the tree line with that path and kind (-1 when none),
// found through the tree's own hit test.
int FindLine(CGui_TreeEx* t, std::initializer_list<unsigned long> kPath, unsigned long dwKind, int x = 120)
{
    for (int y = 1; y < t->GetHeight(); ++y)
    {
        SGui_TreeClickInfoEx c;
        if (t->GetClickedItem(x, y, &c) != Res_Ok || c.dwKind != dwKind || c.dwDepth != kPath.size())
            continue;
        if (std::equal(kPath.begin(), kPath.end(), c.dwPath))
            return y;
    }
    return -1;
}

// A real right click (the cursor on the line, the button's release) while
// the driver answers the menu with Down iDowns times and Enter; whether the
// menu came up.
bool RightClickAndChoose(CGui_TreeEx* t, int y, int iDowns, int x = 120)
{
    POINT p = {x, y};
    ClientToScreen(t->GetHwnd(), &p);
    SetCursorPos(p.x, p.y);
    bool bMenu = false;
    WithAnswer([&] { bMenu = guitest::AnswerMenu(iDowns); },
               [&] { SendMessageW(t->GetHwnd(), WM_RBUTTONUP, 0, MAKELPARAM(x, y)); });
    return bMenu;
}

void LeftClick(CGui_TreeEx* t, int x, int y)
{
    POINT p = {x, y};
    ClientToScreen(t->GetHwnd(), &p);
    SetCursorPos(p.x, p.y);
    SendMessageW(t->GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(t->GetHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

std::vector<std::wstring> GroupNames(CGui_Sequencer* s)
{
    std::vector<std::wstring> k;
    for (unsigned long g = 0; g < s->GetNumGroups(); ++g)
        k.push_back(s->GetGroupName(g) ? s->GetGroupName(g) : L"");
    return k;
}

// The sequencer emptied to its two groups, then the named weather groups.
void GroupsOf(CPluginSystem* s, std::initializer_list<const wchar_t*> kWeather)
{
    s->lpWeatherSequencer->Clear();
    s->_Tracks_Create_AmbientParams();
    s->_Tracks_Create_FogParams();
    for (const wchar_t* n : kWeather)
        s->lpWeatherSequencer->CreateGroup(n, L"Generic param track", 11, 1, 0x57454154);
}

// What a case of the "Ambient Editor" tab may change and a boot sets: the
// environment (ambients, days and their files, scripts and weather effects,
// regions, the sectors' ambients, regions and zones), the player's day of
// each ambient, the trees' lines, the sequencer's groups, the weather
// counter and the two switches.
struct SEnvState
{
    std::vector<std::wstring> kLines;
    std::vector<unsigned long> kNumbers;
    bool operator==(const SEnvState& o) const { return kLines == o.kLines && kNumbers == o.kNumbers; }

    static SEnvState Of(const CEnvWorld& w)
    {
        SEnvState k;
        CKyr_EnvironmentEditor* e = w.Editor();
        k.kNumbers = {e->GetNumAmbients(), e->GetCurrentAmbient(), e->GetNumRegions(), e->GetNumColumns(),
                      e->GetNumRows(), w->dwWeatherCounter, static_cast<unsigned long>(w->bFog),
                      static_cast<unsigned long>(w->GetWorld().GetRenderShadows())};
        for (unsigned long a = 0; a < e->GetNumAmbients(); ++a)
        {
            k.kNumbers.push_back(e->GetAmbient(a)->GetNumDays());
            for (unsigned long d = 0; d < e->GetAmbient(a)->GetNumDays(); ++d)
            {
                CKyr_Environment::CDay* lpDay = e->GetDay(a, d);
                k.kLines.push_back(lpDay->GetFileName());
                k.kLines.push_back(lpDay->GetScriptName() ? lpDay->GetScriptName() : L"");
                k.kNumbers.push_back(lpDay->GetNumWeatherEffects());
                k.kNumbers.push_back(lpDay == w->GetEditedDay() ? 1 : 0);
            }
        }
        for (unsigned long r = 0; r < e->GetNumRows(); ++r)
            for (unsigned long c = 0; c < e->GetNumColumns(); ++c)
                k.kNumbers.insert(k.kNumbers.end(),
                                  {e->GetSectorAmbient(c, r), e->GetSectorRegion(c, r), e->GetSectorZone(c, r)});
        for (unsigned long a = 0; a < CDataBase_PlayerData::NumAmbients; ++a)
            k.kNumbers.push_back(w.Player()->GetAmbientDay(a));
        Folder* lpRoot = w.Root(w->GetAmbientTree());
        for (unsigned long i = 0; i < lpRoot->kSubFolders.GetNumItems(); ++i)
        {
            k.kLines.push_back(lpRoot->kSubFolders[i]->kName.Get());
            k.kNumbers.push_back(lpRoot->kSubFolders[i]->dwUserData);
            for (unsigned long j = 0; j < lpRoot->kSubFolders[i]->kKeys.GetNumItems(); ++j)
                k.kLines.push_back(lpRoot->kSubFolders[i]->kKeys[j]->kKeyName.Get());
        }
        for (const std::wstring& kItem : RegionItems(w.Get()))
            k.kLines.push_back(kItem);
        for (const std::wstring& kGroup : GroupNames(w.Sequencer()))
            k.kLines.push_back(kGroup);
        return k;
    }
};

// One booted plug-in serves the suite's cases. Each case starts as a boot
// leaves the tab: the level copy's environment read again through "Load
// Evironment" (its regions and zones with it) and its days copied into the
// level copy anew, the player's days, the weather counter and the switches
// as the boot set them; the state a case may change (SEnvState) is then
// compared with the boot's, and a case that finds it different gets a boot
// of its own. The shared run folder's day files come back after every case.
// A case that needs a plug-in of its own calls OwnBoot() first.
class AmbientEditor : public worldtest::TSharedBootSuite<AmbientEditor, CEnvWorld>
{
public:
    static const char* Name() { return "AmbientEditor"; }
    static CEnvWorld* Boot() { return new CEnvWorld(L"env_shared"); }
    static void Booted(CEnvWorld& w)
    {
        kBooted = SEnvState::Of(w);
        for (unsigned long a = 0; a < CDataBase_PlayerData::NumAmbients; ++a)
            dwDays[a] = w.Player()->GetAmbientDay(a);
        bFog = w.Get()->bFog;
        bShadows = w.Get()->GetWorld().GetRenderShadows();
    }
    static bool PutBack(CEnvWorld& w)
    {
        for (unsigned long a = 0; a < CDataBase_PlayerData::NumAmbients; ++a)
            if (w.Player()->GetAmbientDay(a) != dwDays[a])
                w.Player()->SetAmbientDay(a, dwDays[a]);
        if (w->LoadEnvironmentFrom(Full(w.Level().Path(L"environment.txt")).c_str()) != Res_Ok)
            return false;
        w->UpdateTree_Region(1);
        w.MoveDaysIntoCopy();
        const unsigned long n = w.Sequencer() ? w.Sequencer()->GetNumGroups() : 0;
        w->dwWeatherCounter = n > 2 ? n - 2 : 0;
        w->bFog = bFog;
        w->GetWorld().SetRenderShadows(bShadows);
        if (w->GetTabControl())
            w->GetTabControl()->ActivateTab(CPluginSystem::Tab_Ambient);
        return SEnvState::Of(w) == kBooted;
    }

private:
    envedit::CNewDayFiles kNewFiles; // the shared run folder's days, after each case
    static inline SEnvState kBooted;
    static inline unsigned long dwDays[CDataBase_PlayerData::NumAmbients] = {};
    static inline int bFog = 0, bShadows = 0;
};
} // namespace

TEST_F(AmbientEditor, TheTreeListsAmbientsAndDaysAndTheSequencerShowsTheFirstDay)
{
    CEnvWorld& w = W();
    CGui_TreeEx* t = w->GetAmbientTree();
    ASSERT_NE(t, nullptr);
    Folder* r = w.Root(t);
    ASSERT_EQ(r->kSubFolders.GetNumItems(), 2u);
    EXPECT_STREQ(r->kSubFolders[0]->kName.Get(), L"Ambient 0: ");
    EXPECT_EQ(r->kSubFolders[0]->dwUserData, 64u);
    ASSERT_EQ(r->kSubFolders[0]->kKeys.GetNumItems(), 2u);
    EXPECT_STREQ(r->kSubFolders[0]->kKeys[0]->kKeyName.Get(), L"Day 0: clear");
    EXPECT_STREQ(r->kSubFolders[0]->kKeys[1]->kKeyName.Get(), L"Day 1: rain");
    EXPECT_STREQ(r->kSubFolders[1]->kKeys[0]->kKeyName.Get(), L"Day 0: cave");

    // The sequencer holds day 0 of ambient 0, the model its channels.
    const std::vector<std::wstring> kGroups = GroupNames(w.Sequencer());
    ASSERT_GE(kGroups.size(), 2u);
    EXPECT_EQ(kGroups[0], L"Ambient");
    EXPECT_EQ(kGroups[1], L"Fog");
    EXPECT_EQ(w->dwWeatherCounter, kGroups.size() - 2);
    EXPECT_FLOAT_EQ(w.Sequencer()->GetMaxRange(), 24.0f);
    for (unsigned long i = 0; i < CEnvironmentAnimation::NumChannels; ++i)
        EXPECT_TRUE(w.Editor()->GetEnvironmentAnimation()->GetHandle(i).IsValid()) << i;
    EXPECT_NE(w->GetAmbientPage()->GetControl(9), nullptr);
    EXPECT_STREQ(w->GetAmbientPage()->GetButton(9)->GetText().Get(), L"Load Evironment");
}

TEST_F(AmbientEditor, RealRightClicksOpenTheAmbientAndDayMenus)
{
    CEnvWorld& w = W();
    CGui_TreeEx* t = w->GetAmbientTree();
    const int y0 = FindLine(t, {0}, SGui_TreeClickInfoEx::KindFolder);
    ASSERT_GE(y0, 0);
    ASSERT_TRUE(RightClickAndChoose(t, y0, 1)); // "Add Ambient"
    ASSERT_EQ(w.Editor()->GetNumAmbients(), 3u);
    ASSERT_EQ(w.Root(t)->kSubFolders.GetNumItems(), 3u);
    EXPECT_STREQ(w.Root(t)->kSubFolders[2]->kName.Get(), L"Ambient 2: ");

    const int y2 = FindLine(t, {2}, SGui_TreeClickInfoEx::KindFolder);
    ASSERT_GE(y2, 0);
    ASSERT_TRUE(RightClickAndChoose(t, y2, 3)); // "Add Day"
    ASSERT_EQ(w.Editor()->GetAmbient(2)->GetNumDays(), 2u);

    // Open ambient 2 with its expand box, then "Activate Day" on its day 1.
    int xBox = -1;
    for (int x = 0; x < 40 && xBox < 0; ++x)
    {
        SGui_TreeClickInfoEx c;
        if (t->GetClickedItem(x, y2 + 2, &c) == Res_Ok && c.dwKind == SGui_TreeClickInfoEx::KindExpandBox)
            xBox = x;
    }
    ASSERT_GE(xBox, 0);
    LeftClick(t, xBox, y2 + 2);
    const int yDay = FindLine(t, {2, 1}, SGui_TreeClickInfoEx::KindKey);
    ASSERT_GE(yDay, 0);
    ASSERT_TRUE(RightClickAndChoose(t, yDay, 2)); // "Activate Day"
    EXPECT_EQ(w.Editor()->GetCurrentAmbient(), 2u);
    EXPECT_EQ(w.Player()->GetAmbientDay(2), 1u);
    EXPECT_EQ(w->GetEditedDay(), w.Editor()->GetDay(2, 1));
}

TEST_F(AmbientEditor, DeleteAmbientKeepsTheLastAndPutsEverySectorOnAmbientZero)
{
    CEnvWorld& w = W();
    CKyr_EnvironmentEditor* e = w.Editor();
    w->AmbientMenuCommand(1, 0, 0, 2); // a third ambient
    ASSERT_EQ(e->GetNumAmbients(), 3u);
    e->SetSectorAmbient(0, 0, 2);
    e->SetSectorAmbient(1, 1, 1);
    e->SetCurrentAmbient(2);
    w->AmbientMenuCommand(1, 1, 0, 3);
    ASSERT_EQ(e->GetNumAmbients(), 2u);
    EXPECT_EQ(e->GetCurrentAmbient(), 0u);
    for (unsigned long r = 0; r < e->GetNumRows(); ++r)
        for (unsigned long c = 0; c < e->GetNumColumns(); ++c)
            ASSERT_EQ(e->GetSectorAmbient(c, r), 0u) << c << " " << r;
    EXPECT_EQ(w.Root(w->GetAmbientTree())->kSubFolders.GetNumItems(), 2u);
    w->AmbientMenuCommand(1, 1, 0, 3);
    w->AmbientMenuCommand(1, 0, 0, 3); // the last one stays
    EXPECT_EQ(e->GetNumAmbients(), 1u);
    w->AmbientMenuCommand(1, 7, 0, 3); // out of range
    EXPECT_EQ(e->GetNumAmbients(), 1u);
}

TEST_F(AmbientEditor, DayEntriesKeepTheLastDayAndActivatingTheEditedDayKeepsItsFile)
{
    CEnvWorld& w = W();
    CKyr_EnvironmentEditor* e = w.Editor();
    w->AmbientMenuCommand(2, 1, 0, 0); // ambient 1's only day
    EXPECT_EQ(e->GetAmbient(1)->GetNumDays(), 1u);
    // Activating the day being edited saves it and reads it back unchanged.
    w->AmbientMenuCommand(2, 0, 0, 1);
    const std::wstring kFile = e->GetDay(0, 0)->GetFileName();
    const std::vector<unsigned char> kFirst = ReadBytes(kFile);
    const std::vector<std::wstring> kGroups = GroupNames(w.Sequencer());
    w->AmbientMenuCommand(2, 0, 0, 1);
    EXPECT_EQ(ReadBytes(kFile), kFirst);
    EXPECT_EQ(GroupNames(w.Sequencer()), kGroups);
    ASSERT_GT(kFirst.size(), 2u);
    // The saved file is the game's day file: the 19 channels bind.
    CKyr_Environment::CAmbient kAmbient;
    CKyr_Environment::CDay* lpDay = envtest::AddDayFromFile(kAmbient, kFile);
    for (unsigned long i = 0; i < CKyr_Environment::CDay::NumChannels; ++i)
        EXPECT_TRUE(lpDay->GetHandle(i).IsValid()) << i;

    // "Delete Day" with another day left: ambient and day back to 0.
    w->AmbientMenuCommand(2, 0, 1, 1);
    EXPECT_EQ(w.Player()->GetAmbientDay(0), 1u);
    w->AmbientMenuCommand(2, 0, 0, 0);
    EXPECT_EQ(e->GetAmbient(0)->GetNumDays(), 1u);
    EXPECT_EQ(w.Player()->GetAmbientDay(0), 0u);
    EXPECT_EQ(w.Root(w->GetAmbientTree())->kSubFolders[0]->kKeys.GetNumItems(), 1u);
}

TEST_F(AmbientEditor, EveryEntryUntilOneAmbientAndOneDayRemainStaysInsideTheArrays)
{
    CEnvWorld& w = W();
    CKyr_EnvironmentEditor* e = w.Editor();
    for (int iRound = 0; iRound < 6; ++iRound)
        for (unsigned long a = 0; a < 4; ++a)
            for (unsigned long d = 0; d < 4; ++d)
            {
                for (unsigned long id : {0ul, 1ul})
                    w->AmbientMenuCommand(2, a, d, id);
                w->AmbientMenuCommand(1, a, d, 3);
            }
    EXPECT_EQ(e->GetNumAmbients(), 1u);
    EXPECT_EQ(e->GetAmbient(0)->GetNumDays(), 1u);
    EXPECT_NE(w->GetEditedDay(), nullptr);
    // Unknown ids and levels change nothing.
    w->AmbientMenuCommand(3, 0, 0, 2);
    w->AmbientMenuCommand(1, 0, 0, 9);
    EXPECT_EQ(e->GetNumAmbients(), 1u);
}

TEST_F(AmbientEditor, LoadScriptTakesAPathInsideTheWorkingFolderOnly)
{
    CEnvWorld& w = W();
    CKyr_Environment::CDay* lpDay = w.Editor()->GetDay(0, 0);
    ASSERT_EQ(w->LoadDayScript(0, 0, Full(L"gamedata\\weather.txt").c_str()), Res_Ok);
    EXPECT_STREQ(lpDay->GetScriptName(), L"gamedata\\weather.txt");
    EXPECT_EQ(w->LoadDayScript(0, 0, L"Z:\\elsewhere\\weather.txt"), Res_Error);
    EXPECT_STREQ(lpDay->GetScriptName(), L"gamedata\\weather.txt");
    EXPECT_EQ(w->LoadDayScript(0, 9, Full(L"gamedata\\weather.txt").c_str()), Res_Error);
}

TEST_F(AmbientEditor, WeatherGroupsTakeTheFirstFreeNumberFromTheCounter)
{
    CEnvWorld& w = W();
    const struct
    {
        std::initializer_list<const wchar_t*> kGroups;
        unsigned long dwCounter;
        const wchar_t* lpWant;
    } kCases[] = {
        {{L"Weather 0", L"Weather 1"}, 0, L"Weather 2"},
        {{L"Weather 5", L"Weather 4"}, 4, L"Weather 6"},
        {{L"Weather 3"}, 1, L"Weather 1"},
    };
    for (const auto& c : kCases)
    {
        GroupsOf(w.Get(), c.kGroups);
        w->dwWeatherCounter = c.dwCounter;
        CKyr_Environment::CDay* lpDay = w->GetEditedDay();
        const unsigned long n = lpDay->GetNumWeatherEffects();
        ASSERT_EQ(w->_Tracks_Create_WeatherParams(), Res_Ok);
        const std::vector<std::wstring> g = GroupNames(w.Sequencer());
        EXPECT_EQ(g.back(), c.lpWant);
        EXPECT_EQ(w.Sequencer()->GetNumLines(unsigned(g.size() - 1)), 13u);
        ASSERT_EQ(lpDay->GetNumWeatherEffects(), n + 1);
        EXPECT_STREQ(lpDay->GetWeatherEffect(n)->GetName(), c.lpWant);
    }
    // Without an edited day nothing is made.
    w.Player()->SetAmbientDay(0, 5);
    EXPECT_EQ(w->_Tracks_Create_WeatherParams(), Res_Error);
}

TEST_F(AmbientEditor, AChangeReportOfOneKeepsTheWeatherEffectsAndAnotherRebuildsThem)
{
    CEnvWorld& w = W();
    GroupsOf(w.Get(), {L"Weather 0", L"Rain"});
    HWND hPage = w->GetAmbientPage()->GetHwnd();
    SendMessageW(hPage, WM_USER + 106, 12, 0);
    CKyr_Environment::CDay* lpDay = w->GetEditedDay();
    ASSERT_EQ(lpDay->GetNumWeatherEffects(), 2u);
    EXPECT_STREQ(lpDay->GetWeatherEffect(1)->GetName(), L"Rain");
    CKyr_WeatherEffects* lpFirst = lpDay->GetWeatherEffect(0);
    lpFirst->SetName(L"kept");
    SendMessageW(hPage, WM_USER + 106, 12, 1);
    ASSERT_EQ(lpDay->GetNumWeatherEffects(), 2u);
    EXPECT_EQ(lpDay->GetWeatherEffect(0), lpFirst);
    EXPECT_STREQ(lpFirst->GetName(), L"kept");
    SendMessageW(hPage, WM_USER + 106, 12, 0);
    ASSERT_EQ(lpDay->GetNumWeatherEffects(), 2u);
    EXPECT_STREQ(lpDay->GetWeatherEffect(0)->GetName(), L"Weather 0");
    // A group name of 200 characters is cut to 128 for its effect.
    GroupsOf(w.Get(), {std::wstring(200, L'w').c_str()});
    SendMessageW(hPage, WM_USER + 106, 12, 0);
    ASSERT_EQ(lpDay->GetNumWeatherEffects(), 1u);
    EXPECT_LE(std::wcslen(lpDay->GetWeatherEffect(0)->GetName()), 128u);
}

TEST_F(AmbientEditor, SaveEnvironmentWritesTheDayFirstThenTheEnvironmentInsideTheWorkingFolder)
{
    CEnvWorld& w = W();
    CKyr_EnvironmentEditor* e = w.Editor();
    GroupsOf(w.Get(), {L"Weather 0"});
    const std::wstring kDay = e->GetDay(0, 0)->GetFileName();
    const std::wstring kSaved = w.Level().Path(L"saved_environment.txt");
    ASSERT_EQ(w->SaveEnvironmentTo(Full(kSaved).c_str()), Res_Ok);
    // The day file: the game's reader finds the weather group.
    CKyr_Environment::CAmbient kAmbient;
    CKyr_Environment::CDay* lpDay = envtest::AddDayFromFile(kAmbient, kDay);
    EXPECT_EQ(lpDay->GetNumWeatherEffects(), 1u);
    // The environment file: the game's reader sees the same ambients and regions.
    CKyr_Environment kRead;
    kRead.Create(w.Get()->GetWorld().GetWorldInitData(), nullptr, nullptr);
    ASSERT_EQ(kRead.LoadFromFile(kSaved.c_str(), nullptr), Res_Ok);
    EXPECT_EQ(kRead.GetNumAmbients(), e->GetNumAmbients());
    EXPECT_EQ(kRead.GetNumRegions(), e->GetNumRegions());
    EXPECT_EQ(kRead.GetZoneForSector(1, 1), e->GetSectorZone(1, 1));
    // Saved to the day's own file, the environment is what stays there:
    // the day was written first.
    ASSERT_EQ(w->SaveEnvironmentTo(Full(kDay).c_str()), Res_Ok);
    CKyr_Environment kOver;
    kOver.Create(w.Get()->GetWorld().GetWorldInitData(), nullptr, nullptr);
    kOver.LoadFromFile(kDay.c_str(), nullptr);
    EXPECT_EQ(kOver.GetNumAmbients(), e->GetNumAmbients());
    // Outside the working folder nothing is written.
    EXPECT_EQ(w->SaveEnvironmentTo(L"Z:\\elsewhere\\environment.txt"), Res_Error);
}

// A file beside the working folder whose path begins with the folder's own
// (cutting the folder's length off would leave "_beside\..."), and one in
// another folder, are refused with a level-2 line: the environment stays.
TEST_F(AmbientEditor, LoadEvironmentReadsOnlyInsideTheWorkingFolder)
{
    CEnvWorld& w = W();
    CKyr_EnvironmentEditor* e = w.Editor();
    w->AmbientMenuCommand(1, 0, 0, 2); // a third ambient, saved, then deleted
    const std::wstring kInside = w.Level().Path(L"three_ambients.txt");
    ASSERT_EQ(w->SaveEnvironmentTo(Full(kInside).c_str()), Res_Ok);
    w->AmbientMenuCommand(1, 2, 0, 3);
    ASSERT_EQ(e->GetNumAmbients(), 2u);

    wchar_t szTemp[MAX_PATH] = L"";
    GetTempPathW(MAX_PATH, szTemp);
    const std::wstring kBeside = WorkingFolder() + L"_beside";
    CreateDirectoryW(kBeside.c_str(), nullptr);
    const std::wstring kOutside[] = {kBeside + L"\\three_ambients.txt", std::wstring(szTemp) + L"three_ambients.txt"};
    for (const std::wstring& k : kOutside)
    {
        ASSERT_TRUE(CopyFileW(Full(kInside).c_str(), k.c_str(), FALSE)) << k.size();
        guitest::CLogCapture kLog(w.Level().Path(L"load_outside_log.html").c_str());
        EXPECT_EQ(w->LoadEnvironmentFrom(k.c_str()), Res_Ok);
        EXPECT_TRUE(kLog.Contains(L"Load Evironment: ")) << kLog.Text().size();
        EXPECT_TRUE(kLog.Contains(L"is outside the working folder"));
        EXPECT_EQ(e->GetNumAmbients(), 2u);
        EXPECT_EQ(e->GetNumRegions(), 3u);
        EXPECT_EQ(w.Root(w->GetAmbientTree())->kSubFolders.GetNumItems(), 2u);
        DeleteFileW(k.c_str());
    }
    RemoveDirectoryW(kBeside.c_str());
    // The same file inside is read.
    ASSERT_EQ(w->LoadEnvironmentFrom(Full(kInside).c_str()), Res_Ok);
    EXPECT_EQ(e->GetNumAmbients(), 3u);
    EXPECT_EQ(w.Root(w->GetAmbientTree())->kSubFolders.GetNumItems(), 3u);
}

TEST_F(AmbientEditor, FogAndShadowsFlipTheirSwitches)
{
    CEnvWorld& w = W();
    HWND hPage = w->GetAmbientPage()->GetHwnd();
    const int bFog = w->bFog, bShadows = w->GetWorld().GetRenderShadows();
    SendMessageW(hPage, WM_USER + 100, 7, 0);
    SendMessageW(hPage, WM_USER + 100, 8, 0);
    EXPECT_EQ(w->bFog, bFog ? 0 : 1);
    EXPECT_EQ(w->GetWorld().GetRenderShadows(), bShadows ? 0 : 1);
    SendMessageW(hPage, WM_USER + 100, 7, 0);
    SendMessageW(hPage, WM_USER + 100, 8, 0);
    EXPECT_EQ(w->bFog, bFog);
    EXPECT_EQ(w->GetWorld().GetRenderShadows(), bShadows);
}

TEST_F(AmbientEditor, FuzzedEnvironmentAndDayFilesLoadWithoutHarm)
{
    OwnBoot();
    CEnvWorld w(L"env_fuzz");
    const std::wstring kEnv = w.Level().Path(L"fuzzed_environment.txt");
    const std::wstring kDay = w.Level().Path(L"days\\fuzzed.day");
    // The level's environment with its first day's file pointing at the fuzzed day.
    w->SaveEnvironmentTo(Full(kEnv).c_str());
    std::vector<unsigned char> kEnvBytes = ReadBytes(kEnv);
    const std::wstring kText = envtest::Text(kEnvBytes);
    const std::wstring kFirst = w.Editor()->GetDay(0, 0)->GetFileName();
    std::wstring kPointed = kText;
    const size_t at = kPointed.find(kFirst);
    ASSERT_NE(at, std::wstring::npos);
    kPointed.replace(at, kFirst.size(), kDay);
    const fuzztest::Bytes kEnvSeed = fuzztest::Wide(kPointed);
    const fuzztest::Bytes kDaySeed = ReadBytes(kFirst);
    fuzztest::CMutator kEnvs(128, {kEnvSeed}, {fuzztest::Wide(L"sector: 99999 -4\r\n{\r\n", false),
                                               fuzztest::Wide(L"addambient:\r\n{\r\naddday:\r\n", false),
                                               fuzztest::Wide(L"addregion:\r\n", false)});
    fuzztest::CMutator kDays(129, {kDaySeed}, {fuzztest::Wide(L"addgroup:\r\n{\r\naddtitle: Weather 9\r\n", false),
                                               fuzztest::Wide(L"addnode: 1e38 nan -1 5\r\n", false)});
    // The seeds once before the bounds: the first change report of a boot
    // draws its first frame, whose one-time allocations (about 270 MB, the
    // most one input may commit being 256 MB) are no input's; run alone, the
    // case charged them to input 0 and failed.
    WriteBytes(kEnv, kEnvSeed);
    WriteBytes(kDay, kDaySeed);
    ASSERT_EQ(w->LoadEnvironmentFrom(Full(kEnv).c_str()), Res_Ok);
    SendMessageW(w->GetAmbientPage()->GetHwnd(), WM_USER + 106, 12, 0);
    w->UpdateTree_Ambient(1);
    w->UpdateTree_Region(1);
    fuzztest::CBounds kBounds(4000);
    for (size_t i = 0; i < 60; ++i)
    {
        WriteBytes(kEnv, i % 2 ? kEnvs.Next() : kEnvSeed);
        WriteBytes(kDay, kDays.Next());
        kBounds.Begin();
        w->LoadEnvironmentFrom(Full(kEnv).c_str());
        SendMessageW(w->GetAmbientPage()->GetHwnd(), WM_USER + 106, 12, 0);
        w->UpdateTree_Ambient(1);
        w->UpdateTree_Region(1);
        ASSERT_TRUE(kBounds.End(i));
        ASSERT_EQ(w.Root(w->GetAmbientTree())->kSubFolders.GetNumItems(), w.Editor()->GetNumAmbients()) << i;
    }
    // The seed loads back to the level's own count; a cancelled dialog shows
    // day 0 of ambient 0 again.
    WriteBytes(kEnv, kEnvSeed);
    WriteBytes(kDay, kDaySeed);
    ASSERT_EQ(w->LoadEnvironmentFrom(Full(kEnv).c_str()), Res_Ok);
    EXPECT_EQ(w.Editor()->GetNumAmbients(), 2u);
    EXPECT_EQ(w.Editor()->GetNumRegions(), 3u);
    EXPECT_EQ(w->LoadEnvironmentFrom(nullptr), Res_Ok);
    EXPECT_EQ(GroupNames(w.Sequencer())[0], L"Ambient");
}

TEST(RegionPage, EnterOnATypedNameAddsTheRegionAndEmptiesTheEdit)
{
    CEnvWorld w(L"env_regions", CPluginSystem::Tab_Region);
    CKyr_EnvironmentEditor* e = w.Editor();
    w->RegionMenuCommand(2, 0); // two regions left
    ASSERT_EQ(e->GetNumRegions(), 2u);
    CGui_Edit* lpEdit = dynamic_cast<CGui_Edit*>(w->GetRegionPage()->GetControl(2));
    ASSERT_NE(lpEdit, nullptr);
    EXPECT_STREQ(lpEdit->GetEmptyString().Get(), L"Enter New Region Name...");
    SetFocus(lpEdit->GetHwnd());
    for (wchar_t c : std::wstring(L"HARBOUR"))
        guitest::Tap(static_cast<WORD>(c));
    guitest::PumpIdle(10);
    const std::wstring kTyped = lpEdit->GetText();
    ASSERT_EQ(_wcsicmp(kTyped.c_str(), L"harbour"), 0) << "typed into the edit";
    guitest::Tap(VK_RETURN);
    guitest::PumpIdle(10);
    ASSERT_EQ(e->GetNumRegions(), 3u);
    EXPECT_EQ(RegionItems(w.Get()).back(), L"Region 2 - " + kTyped);
    EXPECT_STREQ(lpEdit->GetText(), L"");
    EXPECT_NE(GetFocus(), lpEdit->GetHwnd());
    EXPECT_EQ(w.Get()->GetRegionTree()->GetTree()->GetRootFolder()->kKeys[0]->iIcon, 88);

    // An empty edit adds nothing.
    SendMessageW(w->GetRegionPage()->GetHwnd(), WM_USER + 106, 2, 0);
    EXPECT_EQ(e->GetNumRegions(), 3u);
    // Names of 2,047 and of 3,000 characters (this one set past the edit's
    // limit) keep within the limit.
    for (size_t n : {size_t(2047), size_t(3000)})
    {
        lpEdit->SetText(std::wstring(n, L'n').c_str());
        SendMessageW(w->GetRegionPage()->GetHwnd(), WM_USER + 106, 2, 0);
        EXPECT_EQ(std::wcslen(e->GetRegion(e->GetNumRegions() - 1)->GetName()), 2047u) << n;
    }
    // 3,000 characters pasted with Ctrl+V, then Enter.
    const unsigned long dwBefore = e->GetNumRegions();
    ASSERT_TRUE(OpenClipboard(lpEdit->GetHwnd()));
    EmptyClipboard();
    const std::wstring kLong(3000, L'p');
    HGLOBAL hData = GlobalAlloc(GMEM_MOVEABLE, (kLong.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(hData), kLong.c_str(), (kLong.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(hData);
    SetClipboardData(CF_UNICODETEXT, hData);
    CloseClipboard();
    SetFocus(lpEdit->GetHwnd());
    guitest::Tap('V', true);
    guitest::PumpIdle(10);
    ASSERT_GT(std::wcslen(lpEdit->GetText()), 2047u) << "the paste arrived (the edit keeps all of it)";
    guitest::Tap(VK_RETURN);
    guitest::PumpIdle(10);
    ASSERT_EQ(e->GetNumRegions(), dwBefore + 1);
    const size_t n = std::wcslen(e->GetRegion(dwBefore)->GetName());
    EXPECT_EQ(n, 2047u);
}

TEST(RegionPage, DeletingRegionZeroRenumbersTheItemsAndTheSectors)
{
    CEnvWorld w(L"env_region_delete", CPluginSystem::Tab_Region);
    CKyr_EnvironmentEditor* e = w.Editor();
    ASSERT_EQ(e->GetNumRegions(), 3u);
    e->SetSectorRegion(0, 0, 0);
    e->SetSectorRegion(1, 0, 1);
    e->SetSectorRegion(2, 0, 2);
    CGui_TreeEx* t = w->GetRegionTree();
    const int y = FindLine(t, {0}, SGui_TreeClickInfoEx::KindKey);
    ASSERT_GE(y, 0);
    ASSERT_TRUE(RightClickAndChoose(t, y, 1)); // "Delete Region"
    EXPECT_EQ(RegionItems(w.Get()), (std::vector<std::wstring>{L"Region 0 - valley", L"Region 1 - caves"}));
    EXPECT_EQ(e->GetSectorRegion(0, 0), 0u);
    EXPECT_EQ(e->GetSectorRegion(1, 0), 0u);
    EXPECT_EQ(e->GetSectorRegion(2, 0), 1u);
}

namespace
{
// A mouse message to the map display's image with the cursor at its pixel.
void MapMouse(CPluginSystem* s, unsigned int uMessage, int x, int y)
{
    HWND hImage = s->GetMapPage()->GetControl(0)->GetHwnd();
    POINT p = {x, y};
    ClientToScreen(hImage, &p);
    SetCursorPos(p.x, p.y);
    SendMessageW(hImage, uMessage, 0, MAKELPARAM(x, y));
}
} // namespace

// The edits of the two tabs and the map display by real input, saved, then
// read back by the game's environment reader.
TEST(EnvironmentRoundTrip, AmbientsDaysWeatherRegionsAndZonesComeBackThroughTheGamesReader)
{
    CEnvWorld w(L"env_roundtrip");
    CKyr_EnvironmentEditor* e = w.Editor();
    CGui_TreeEx* t = w->GetAmbientTree();
    // "Ambient Editor": Add Ambient, Add Day on it, Activate Day on its new day.
    ASSERT_TRUE(RightClickAndChoose(t, FindLine(t, {0}, SGui_TreeClickInfoEx::KindFolder), 1));
    const int y2 = FindLine(t, {2}, SGui_TreeClickInfoEx::KindFolder);
    ASSERT_TRUE(RightClickAndChoose(t, y2, 3));
    for (int x = 0; x < 40; ++x)
    {
        SGui_TreeClickInfoEx c;
        if (t->GetClickedItem(x, y2 + 2, &c) == Res_Ok && c.dwKind == SGui_TreeClickInfoEx::KindExpandBox)
        {
            LeftClick(t, x, y2 + 2);
            break;
        }
    }
    ASSERT_TRUE(RightClickAndChoose(t, FindLine(t, {2, 1}, SGui_TreeClickInfoEx::KindKey), 2));
    ASSERT_EQ(w->GetEditedDay(), e->GetDay(2, 1));
    // The sequencer's track menu: "Add Weather Param".
    RECT kButton;
    GetWindowRect(w.Sequencer()->GetHwnd(), &kButton);
    bool bMenu = false;
    WithAnswer([&] { bMenu = guitest::AnswerMenu(3); },
               [&] { SendMessageW(w->GetAmbientPage()->GetHwnd(), WM_USER + 100, 12, reinterpret_cast<LPARAM>(&kButton)); });
    ASSERT_TRUE(bMenu);
    ASSERT_EQ(GroupNames(w.Sequencer()).size(), 3u);

    // "Region": a typed name with Enter, then "Delete Region" on region 0.
    w->GetTabControl()->ActivateTab(CPluginSystem::Tab_Region);
    guitest::PumpIdle(20);
    CGui_Edit* lpEdit = dynamic_cast<CGui_Edit*>(w->GetRegionPage()->GetControl(2));
    SetFocus(lpEdit->GetHwnd());
    for (wchar_t c : std::wstring(L"HARBOUR"))
        guitest::Tap(static_cast<WORD>(c));
    guitest::Tap(VK_RETURN);
    guitest::PumpIdle(10);
    ASSERT_EQ(e->GetNumRegions(), 4u);
    const std::wstring kHarbour = e->GetRegion(3)->GetName();
    ASSERT_EQ(_wcsicmp(kHarbour.c_str(), L"harbour"), 0);
    e->SetSectorRegion(2, 0, 2);
    CGui_TreeEx* r = w->GetRegionTree();
    ASSERT_TRUE(RightClickAndChoose(r, FindLine(r, {0}, SGui_TreeClickInfoEx::KindKey), 1));
    ASSERT_EQ(e->GetNumRegions(), 3u);

    // "Map Display": a drag over sectors (0, 0) and (1, 0), then "ZONES" -> "Zone 37".
    w->GetTabControl()->ActivateTab(CPluginSystem::Tab_Map);
    guitest::PumpIdle(20);
    MapMouse(w.Get(), WM_LBUTTONDOWN, 8, 504);
    MapMouse(w.Get(), WM_MOUSEMOVE, 24, 504);
    MapMouse(w.Get(), WM_LBUTTONUP, 24, 504);
    ASSERT_EQ(CountSelected(w.Get()), 2u);
    WithAnswer([] { guitest::AnswerMenu(38); },
               [&] { SendMessageW(w->GetMapPage()->GetHwnd(), WM_USER + 100, 11, 0); });

    // "Save Environment" under a typed name, then File -> Save.
    w->GetTabControl()->ActivateTab(CPluginSystem::Tab_Ambient);
    guitest::PumpIdle(20);
    const std::wstring kTyped = w.Level().Path(L"typed_environment.txt");
    guitest::SFileDialogAnswerer kAnswer;
    kAnswer.lpTitle = L"Save File";
    kAnswer.kChoice = Full(kTyped);
    guitest::AnswerFileDialog(kAnswer, [&] {
        SendMessageW(w->GetAmbientPage()->GetHwnd(), WM_USER + 100, 10, 0);
        return Res_Ok;
    });
    ASSERT_EQ(w->SaveMap(nullptr), Res_Ok);

    const std::wstring kSaved = w.Level().Path(L"environment.txt");
    EXPECT_EQ(ReadBytes(kTyped), ReadBytes(kSaved));
    CKyr_Environment kRead;
    kRead.Create(w->GetWorld().GetWorldInitData(), nullptr, nullptr);
    ASSERT_EQ(kRead.LoadFromFile(kSaved.c_str(), nullptr), Res_Ok);
    ASSERT_EQ(kRead.GetNumAmbients(), 3u);
    ASSERT_EQ(kRead.GetAmbient(2)->GetNumDays(), 2u);
    CKyr_Environment::CDay* lpDay = kRead.GetDay(2, 1);
    for (unsigned long i = 0; i < CKyr_Environment::CDay::NumChannels; ++i)
        EXPECT_TRUE(lpDay->GetHandle(i).IsValid()) << i;
    ASSERT_EQ(lpDay->GetNumWeatherEffects(), 1u);
    EXPECT_EQ(std::wstring(lpDay->GetWeatherEffect(0)->GetName()).rfind(L"Weather ", 0), 0u);
    std::vector<std::wstring> kNames;
    for (unsigned long i = 0; i < kRead.GetNumRegions(); ++i)
        kNames.push_back(kRead.GetRegion(i)->GetName());
    EXPECT_EQ(kNames, (std::vector<std::wstring>{L"valley", L"caves", kHarbour}));
    EXPECT_EQ(kRead.GetRegionIndexForSector(2, 0), 1u);
    EXPECT_EQ(kRead.GetZoneForSector(0, 0), 37u);
    EXPECT_EQ(kRead.GetZoneForSector(1, 0), 37u);
}

namespace
{
// A control's rectangle in its parent's client coordinates.
RECT InParent(CGui_Window* lpControl)
{
    RECT k;
    GetWindowRect(lpControl->GetHwnd(), &k);
    MapWindowPoints(nullptr, GetParent(lpControl->GetHwnd()), reinterpret_cast<POINT*>(&k), 2);
    return k;
}
} // namespace

TEST_F(AmbientEditor, ThePageIsLaidOutAsItsTableSaysAndTheTreeDrawsWhite)
{
    OwnBoot();
    CEnvWorld w(L"env_layout");
    CGui_Window* p = w->GetAmbientPage();
    ASSERT_NE(p, nullptr);
    guitest::PumpIdle(30);
    p->RefreshSize();
    const int pw = p->GetWidth(), ph = p->GetHeight();
    ASSERT_GT(pw, 400);
    const struct
    {
        unsigned long dwID;
        RECT k;
    } kWant[] = {
        {6, {5, 2, 365, 26}},       {7, {5, 28, 184, 52}},    {8, {186, 28, 365, 52}},
        {9, {5, 54, 184, 78}},      {10, {186, 54, 365, 78}}, {11, {5, 80, 365, ph - 2}},
        {12, {367, 2, pw - 13, ph - 2}},
    };
    for (const auto& c : kWant)
    {
        const RECT k = InParent(p->GetControl(c.dwID));
        EXPECT_EQ(k.left, c.k.left) << c.dwID;
        EXPECT_EQ(k.top, c.k.top) << c.dwID;
        EXPECT_EQ(k.right, c.k.right) << c.dwID;
        EXPECT_EQ(k.bottom, c.k.bottom) << c.dwID;
    }
    // Below the ambients' lines the tree shows its white background.
    CGui_TreeEx* t = w->GetAmbientTree();
    t->Redraw();
    guitest::PumpIdle(10);
    EXPECT_EQ(guitest::WindowPixel(t->GetHwnd(), 200, t->GetHeight() - 20), 0xFFFFFFu);
}
