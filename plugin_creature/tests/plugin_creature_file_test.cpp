// The creature file: what the designer saves is what the game's creature
// manager loads; save, load, save gives the same bytes; partial files, the
// save commands and failing writes.
#include "plugin_creature_test_support.h"

#include "core_file_parser.h"
#include "core_gui_colordialog.h"
#include "core_gui_tab.h"
#include "core_gui_window.h"
#include "core_file_saver.h"
#include "core_test_log.h"
#include "ulmex_kyr_database_creaturemanager.h"

#include <cmath>
#include <cstdlib>

using namespace creaturetest;

namespace
{
// The values a template derives from its graphs without random draws.
void ExpectSameCreature(CDataBase_Creature& a, CDataBase_Creature& b)
{
    const CDataBase_CreatureData& x = static_cast<const CDataBase_Creature&>(a).GetCreatureData();
    const CDataBase_CreatureData& y = static_cast<const CDataBase_Creature&>(b).GetCreatureData();
    EXPECT_STREQ(x.szName, y.szName);
    EXPECT_EQ(x.kHeadColor.GetDword(), y.kHeadColor.GetDword());
    EXPECT_EQ(x.kHairColor.GetDword(), y.kHairColor.GetDword());
    EXPECT_EQ(a.GetNumAnimations(), b.GetNumAnimations());
    EXPECT_EQ(a.GetNumAnimationSounds(), b.GetNumAnimationSounds());
    EXPECT_EQ(a.GetNumDetachableParts(), b.GetNumDetachableParts());
    EXPECT_EQ(a.GetNumAttacks(), b.GetNumAttacks());
    EXPECT_EQ(a.GetNumEffects(), b.GetNumEffects());
    EXPECT_EQ(a.GetSpawnFlags(), b.GetSpawnFlags());
    EXPECT_FLOAT_EQ(a.GetAwarenessRadius(), b.GetAwarenessRadius());
    EXPECT_EQ(a.GetRespawnRate(), b.GetRespawnRate());
    for (unsigned long i = 0; i < a.GetNumEffects() && i < b.GetNumEffects(); ++i)
        EXPECT_EQ(a.GetEffect(i)->iIcon, b.GetEffect(i)->iIcon);
    for (unsigned long i = 0; i < a.GetNumDetachableParts() && i < b.GetNumDetachableParts(); ++i)
        EXPECT_STREQ(a.GetDetachablePart(i)->kEntityFile.Get(), b.GetDetachablePart(i)->kEntityFile.Get());
}

std::wstring GraphText(CGui_NodeWorkspace* w)
{
    CFile_Parser kMemory;
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kMemory, 0);
    w->Save(&kSaver);
    kSaver.Close();
    return std::wstring(reinterpret_cast<const wchar_t*>(kMemory.GetData()), kMemory.GetSize() / sizeof(wchar_t));
}
} // namespace

TEST(CreatureFile, SavedFileLoadsInTheGameManagerWithTheSameValues)
{
    CBooted s;
    ASSERT_EQ(s->LoadCreatureFile(SampleCreature, 0), Res_Ok);
    EXPECT_STREQ(s->GetCreaturePath(), SampleCreature);
    EXPECT_GT(s->GetCreature()->GetNumAnimations(), 0u);
    EXPECT_GT(s->GetCreature()->GetNumEffects(), 0u);
    const std::wstring kSaved = Scratch(L"saved.creature");
    ASSERT_EQ(s->SaveCreatureFile(kSaved.c_str()), Res_Ok);

    TDataBaseResourceManager<CDataBase_Creature> kManager;
    kManager.SetRules(s->GetRules());
    kManager.SetAudioSystem(&Host()->kAudio);
    kManager.SetAnimationSystem(&Host()->kAnimation);
    CDataBase_CreatureHandle h;
    ASSERT_EQ(kManager.CreateResource(h, kSaved.c_str(), 0, 3), Res_Ok);
    ASSERT_TRUE(h.IsValid());
    ExpectSameCreature(*s->GetCreature(), *h);
    h.Destroy();
}

TEST(CreatureFile, SaveLoadSaveIsByteIdenticalWithLogicAndPositions)
{
    const std::wstring kFirst = Scratch(L"first.creature"), kSecond = Scratch(L"second.creature");
    {
        CBooted s;
        ASSERT_EQ(s->LoadCreatureFile(SampleCreature, 0), Res_Ok);
        ASSERT_EQ(s->GetWorkspace(CPluginSystem::Page_Logic)->GetGraph()->GetNumItems(), 3u);
        ASSERT_EQ(s->SaveCreatureFile(kFirst.c_str()), Res_Ok);
    }
    CBooted s;
    ASSERT_EQ(s->LoadCreatureFile(kFirst.c_str(), 0), Res_Ok);
    EXPECT_EQ(s->GetWorkspace(CPluginSystem::Page_Logic)->GetGraph()->GetNumItems(), 3u);
    ASSERT_EQ(s->SaveCreatureFile(kSecond.c_str()), Res_Ok);
    const std::vector<unsigned char> a = ReadBytes(kFirst), b = ReadBytes(kSecond);
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << "the second save differs from the first";
}

TEST(CreatureFile, OnlyTheDesignBlockLeavesTheOtherWorkspacesAlone)
{
    CBooted s;
    ASSERT_EQ(s->LoadCreatureFile(SampleCreature, 0), Res_Ok);
    std::wstring kBefore[CPluginSystem::NumGraphPages];
    for (unsigned long p = 0; p < CPluginSystem::NumGraphPages; ++p)
        kBefore[p] = GraphText(s->GetWorkspace(p));
    const std::wstring kPath = Scratch(L"design_only.creature");
    plugintest::WriteWideFile(kPath, L"{\r\n\tadddesign:\r\n\t{\r\n\t\taddgraph:\r\n\t\t{\r\n\t\t\taddnode:\r\n"
                                     L"\t\t\t{\r\n\t\t\t\taddnodedata:\r\n\t\t\t\t{\r\n\t\t\t\t\tname: Name\r\n"
                                     L"\t\t\t\t\targuments: 0\r\n\t\t\t\t}\r\n\t\t\t}\r\n\t\t}\r\n\t}\r\n}\r\n");
    ASSERT_EQ(s->LoadCreatureFile(kPath.c_str(), 0), Res_Ok);
    EXPECT_EQ(s->GetWorkspace(CPluginSystem::Page_Design)->GetGraph()->GetNumItems(), 1u);
    for (unsigned long p = CPluginSystem::Page_Logic; p < CPluginSystem::NumGraphPages; ++p)
        EXPECT_EQ(GraphText(s->GetWorkspace(p)), kBefore[p]) << "page " << p;
    EXPECT_STREQ(s->GetCreaturePath(), kPath.c_str());
}

TEST(CreatureFile, AnUnreadableFileKeepsGraphsAndPath)
{
    CBooted s;
    ASSERT_EQ(s->LoadCreatureFile(SampleCreature, 0), Res_Ok);
    const unsigned long n = s->GetWorkspace(CPluginSystem::Page_Design)->GetGraph()->GetNumItems();
    EXPECT_EQ(s->LoadCreatureFile(L"gamedata\\kyr\\creatures\\no_such.creature", 0), Res_Error);
    EXPECT_STREQ(s->GetCreaturePath(), SampleCreature);
    EXPECT_EQ(s->GetWorkspace(CPluginSystem::Page_Design)->GetGraph()->GetNumItems(), n);
}

TEST(CreatureFile, SaveWithoutPathDoesNothingAndAFailedWriteKeepsTheOldFile)
{
    {
        CBooted s;
        EXPECT_STREQ(s->GetCreaturePath(), L"");
        EXPECT_EQ(s->CommandSave(), Res_Ok);
        EXPECT_STREQ(s->GetCreaturePath(), L"");
    }
    const std::wstring kPath = Scratch(L"kept.creature");
    CBooted s;
    ASSERT_EQ(s->LoadCreatureFile(SampleCreature, 0), Res_Ok);
    ASSERT_EQ(s->SaveCreatureFile(kPath.c_str()), Res_Ok);
    ASSERT_EQ(s->LoadCreatureFile(kPath.c_str(), 0), Res_Ok);
    const std::vector<unsigned char> kOld = ReadBytes(kPath);
    // "Save..." with a write failing midway: the old bytes and the path stay.
    s->GetWorkspace(CPluginSystem::Page_Design)->GetGraph()->GetNode(0)->GetDataByName(L"extra", 1)->SetInt(5);
    logtest::CScratchLog kLog(L"tests\\creature_editor\\save_log.txt");
    CFile_Saver::SetWriteFailureForTests(1);
    EXPECT_EQ(s->CommandSave(), Res_Ok);
    CFile_Saver::SetWriteFailureForTests(0);
    EXPECT_TRUE(ReadBytes(kPath) == kOld);
    EXPECT_STREQ(s->GetCreaturePath(), kPath.c_str());
    EXPECT_NE(kLog.Text().find(L"failed to save creature"), std::wstring::npos);
    // "Save As..." to a failing write does not adopt the new path.
    const std::wstring kOther = Scratch(L"other.creature");
    DeleteFileW(kOther.c_str());
    CFile_Saver::SetWriteFailureForTests(1);
    AnswerFileDialog(RunFolder() + L"\\" + kOther, [&]() { s->CommandSaveAs(); });
    CFile_Saver::SetWriteFailureForTests(0);
    EXPECT_STREQ(s->GetCreaturePath(), kPath.c_str());
    EXPECT_FALSE(FileExists(kOther));
    // And a good one does.
    AnswerFileDialog(RunFolder() + L"\\" + kOther, [&]() { s->CommandSaveAs(); });
    EXPECT_STREQ(s->GetCreaturePath(), kOther.c_str());
    EXPECT_TRUE(FileExists(kOther));
}

TEST(CreatureFile, OldAnimationNodesAreUpgraded)
{
    CBooted s;
    ASSERT_EQ(s->LoadCreatureFile(SampleCreature, 0), Res_Ok);
    Graph* g = s->GetWorkspace(CPluginSystem::Page_AnimTree)->GetGraph();
    unsigned long n = 0;
    for (unsigned long i = 0; i < g->GetNumItems(); ++i)
    {
        CPluginSystem::GraphNode* lpNode = g->GetNode(i);
        if (std::wcscmp(lpNode->GetName()->Get(), L"Animation") != 0)
            continue;
        ++n;
        EXPECT_GE(lpNode->GetNumItems(), 2u) << "node " << i;
        EXPECT_EQ(lpNode->GetDataByName(L"sound", 0), nullptr) << "node " << i;
        EXPECT_EQ(lpNode->GetDataByName(L"percentage", 0), nullptr) << "node " << i;
    }
    EXPECT_GE(n, 3u);
}

TEST(CreatureFile, AGarbledSettingsFileIsWrittenBackAsRead)
{
    const std::wstring kSettings = L"config\\plugin_creature.txt";
    const std::vector<unsigned char> kKept = ReadBytes(kSettings);
    {
        CBooted s;
        s.Frame();
    }
    EXPECT_TRUE(ReadBytes(kSettings) == kKept) << "the settings file changed after a run";
    const std::vector<unsigned char> kGarbled = {0xFF, 0xFE, '{', 0, '\r', 0, '\n', 0, '\t', 0, 'k', 0, ':', 0, ' ', 0,
                                                 'v', 0,    '\r', 0,    '\n', 0, '}', 0,  '\r', 0, '\n', 0};
    WriteBytes(kSettings, kGarbled);
    {
        CBooted s;
    }
    const std::vector<unsigned char> kAfter = ReadBytes(kSettings);
    WriteBytes(kSettings, kKept);
    EXPECT_TRUE(kAfter == kGarbled);
}

namespace
{
const wchar_t* const kPickerTitle = L"Color Picker Dialog Window";

// Bound of every wait of the picker's driver (a loaded machine may take
// many seconds for a window or a key).
const DWORD PickerWait = 60000;

// The picker window once it is ready for input: it shows before its
// controls are made, and a control is made before it is moved into its
// place (a click at its screen centre before that reaches the picker, not
// the control, and the edit never gets the focus), so each must lie inside
// the picker.
HWND ReadyPicker()
{
    HWND hPicker = FindWindowW(gszGuiWindowClass, kPickerTitle);
    if (!hPicker || !IsWindowVisible(hPicker))
        return nullptr;
    RECT kPicker{};
    GetWindowRect(hPicker, &kPicker);
    for (int iID : {int(GCP_FirstEdit), GCP_FirstEdit + 1, GCP_FirstEdit + 2, int(GCP_Ok), int(GCP_Cancel)})
    {
        const HWND hControl = GetDlgItem(hPicker, iID);
        RECT kControl{}, kBoth{};
        if (!hControl || !IsWindowVisible(hControl) || !GetWindowRect(hControl, &kControl) ||
            IsRectEmpty(&kControl) || !UnionRect(&kBoth, &kPicker, &kControl) || !EqualRect(&kBoth, &kPicker))
            return nullptr;
    }
    return CGui_Window::GetWindowFromHwnd(hPicker) ? hPicker : nullptr;
}

// Types the byte into RGB edit n of the picker and presses Enter, until the
// picker's edited colour shows it (Enter hands an edit's number over);
// empty, or what went wrong.
std::wstring EnterChannel(HWND hPicker, int n, const wchar_t* lpText)
{
    const CMath_Color* lpEdited =
        static_cast<const CMath_Color*>(CGui_Window::GetWindowFromHwnd(hPicker)->GetUserData());
    const HWND hEdit = GetDlgItem(hPicker, GCP_FirstEdit + n);
    const long iByte = std::wcstol(lpText, nullptr, 10);
    const auto Taken = [&] { return std::lround(lpEdited->f[n] * 255.0f) == iByte; };
    std::wstring kSeen;
    for (const DWORD dwStart = GetTickCount(); IsWindow(hPicker) && GetTickCount() - dwStart < PickerWait;)
    {
        if (!guitest::TypeIntoEdit(hEdit, lpText, &kSeen, PickerWait))
            break;
        guitest::Tap(VK_RETURN);
        if (guitest::WaitUntil(Taken, 10000))
            return L"";
    }
    return L"channel " + std::to_wstring(n) + L": the edit showed \"" + kSeen + L"\", the picker took " +
           std::to_wstring(std::lround(lpEdited->f[n] * 255.0f)) + L" instead of " + lpText;
}

// Runs "Pick Style Color" while a second thread works the picker: the three
// RGB edits typed and OK, or Cancel. A command that returns without a
// picker is fine (it did not open one); what went wrong with an open one is
// given back.
std::wstring PickStyleColor(CPluginSystem* s, const wchar_t* lpRed, const wchar_t* lpGreen, const wchar_t* lpBlue,
                            int bOk)
{
    using namespace guitest;
    volatile LONG bReturned = 0;
    std::wstring kTrouble;
    guitest::CDriverThread kDriver([&]() {
        HWND hPicker = nullptr;
        WaitUntil([&]() { return (hPicker = ReadyPicker()) != nullptr || InterlockedCompareExchange(&bReturned, 0, 0); },
                  PickerWait);
        if (!hPicker)
        {
            if (!InterlockedCompareExchange(&bReturned, 0, 0))
                kTrouble = L"no picker came up and the command did not return";
            return;
        }
        const wchar_t* const kTexts[] = {lpRed, lpGreen, lpBlue};
        for (int n = 0; n < 3 && kTrouble.empty(); ++n)
            kTrouble = EnterChannel(hPicker, n, kTexts[n]);
        // The button clicked again while the picker stays (a click a loaded
        // machine lost); one still open at the end is closed as cancelled.
        const HWND hButton = GetDlgItem(hPicker, bOk ? GCP_Ok : GCP_Cancel);
        for (const DWORD dwStart = GetTickCount(); IsWindow(hPicker) && GetTickCount() - dwStart < PickerWait;)
        {
            Click(ClientToScreenPoint(hButton, 30, 12));
            WaitUntil([&]() { return !IsWindow(hPicker); }, 10000);
        }
        if (IsWindow(hPicker))
        {
            PostMessageW(hPicker, GWM_ColorPickerClosed, 0, 0);
            kTrouble += L" (the button did not close the picker)";
        }
    });
    s->CommandPickStyleColor();
    InterlockedExchange(&bReturned, 1);
    EXPECT_TRUE(kDriver.Join(PickerWait));
    return kTrouble;
}

int Byte(CPluginSystem::GraphNode* n, const wchar_t* lpName) { return n->GetDataByName(lpName, 0)->GetInt(); }
} // namespace

TEST(CreatureFile, PickStyleColorWritesWholeBytesOnlyForHairAndSkinOnTheDesignPage)
{
    CBooted s;
    ASSERT_EQ(s->LoadCreatureFile(SampleCreature, 0), Res_Ok);
    CGui_NodeWorkspace* w = s->GetWorkspace(CPluginSystem::Page_Design);
    Graph* g = w->GetGraph();
    const unsigned long dwSkin = g->GetFirstNamedNode(L"Render Skin"), dwName = g->GetFirstNamedNode(L"Name");
    ASSERT_NE(dwSkin, 0xFFFFFFFFu);
    CPluginSystem::GraphNode* lpSkin = g->GetNode(dwSkin);
    // Another node: nothing opens, nothing changes.
    w->ActivateNode(dwName);
    EXPECT_EQ(PickStyleColor(s.Get(), L"1", L"2", L"3", 1), L"");
    EXPECT_EQ(Byte(lpSkin, L"r"), 120);
    // Another page: the same.
    w->ActivateNode(dwSkin);
    s->GetTab()->ActivateTab(CPluginSystem::Page_AnimTree);
    EXPECT_EQ(PickStyleColor(s.Get(), L"1", L"2", L"3", 1), L"");
    EXPECT_EQ(Byte(lpSkin, L"r"), 120);
    s->GetTab()->ActivateTab(CPluginSystem::Page_Design);
    // Cancel keeps the colour.
    EXPECT_EQ(PickStyleColor(s.Get(), L"1", L"2", L"3", 0), L"");
    EXPECT_EQ(Byte(lpSkin, L"r"), 120);
    EXPECT_EQ(Byte(lpSkin, L"g"), 100);
    EXPECT_EQ(Byte(lpSkin, L"b"), 80);
    // Typed and OK: whole bytes, the design tree rebuilt.
    EXPECT_EQ(PickStyleColor(s.Get(), L"10", L"200", L"255", 1), L"");
    EXPECT_EQ(Byte(lpSkin, L"r"), 10);
    EXPECT_EQ(Byte(lpSkin, L"g"), 200);
    EXPECT_EQ(Byte(lpSkin, L"b"), 255);
    const CDataBase_Creature& c = *s->GetCreature();
    EXPECT_EQ(c.GetCreatureData().kHeadColor.GetDwordG(), 200u);
}
