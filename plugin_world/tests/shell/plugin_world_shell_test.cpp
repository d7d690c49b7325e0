// The world plug-in's shell: the library exports, the settings and the key
// table, the tool window (captions, icons, the tab line on screen), a
// physics system that will not start, and the common panel.
#include "plugin_world_test_support.h"

#include "core_gui_button.h"
#include "core_gui_tab.h"
#include "core_gui_window.h"
#include "core_test_gui.h"
#include "core_test_packages.h"
#include "ulmex_physics_system.h"

using namespace worldtest;

namespace
{
// These signatures are written by hand, since GetProcAddress returns an address without a type.
// The compiler can't compare them with the exports, so a change to an export's parameters has to
// be repeated here.
typedef unsigned long (*VersionFunction)();
typedef Result (*TextFunction)(wchar_t*);
typedef Result (*ProcessFunction)(unsigned long, unsigned long, void*, void*);
typedef Result (*WinMsgFunction)(HWND, unsigned long, uintptr_t, intptr_t, int);

// Puts the outer pair of braces around the folder entries, so that a case spells out just its own
// "addfolder:" blocks.
std::wstring SettingsTree(const std::wstring& kFolders)
{
    return L"\t{\r\n" + kFolders + L"\t}\r\n";
}

// The text of a file read back as lines (UTF-16 with its mark dropped).
std::wstring FileText(const wchar_t* lpPath)
{
    const std::vector<unsigned char> k = ReadBytes(lpPath);
    std::wstring kText;
    // Starts behind the two bytes of the mark and joins each pair low byte first: 62 00 becomes
    // L'b'. An odd last byte is dropped, and fewer than four bytes give an empty text.
    for (size_t i = 2; i + 1 < k.size(); i += 2)
        kText += static_cast<wchar_t>(k[i] | (k[i + 1] << 8));
    return kText;
}
} // namespace

TEST(WorldShell, ExportsNameThePluginAndCreateOneObject)
{
    HMODULE h = LoadLibraryW(L"system\\plugin_world.dll");
    ASSERT_NE(h, nullptr);
    auto fVersion = reinterpret_cast<VersionFunction>(reinterpret_cast<void*>(GetProcAddress(h, "PluginGetVersion")));
    auto fType = reinterpret_cast<TextFunction>(reinterpret_cast<void*>(GetProcAddress(h, "PluginGetType")));
    auto fName = reinterpret_cast<TextFunction>(reinterpret_cast<void*>(GetProcAddress(h, "PluginGetName")));
    auto fDescription = reinterpret_cast<TextFunction>(reinterpret_cast<void*>(GetProcAddress(h, "PluginGetDescription")));
    auto fProcess = reinterpret_cast<ProcessFunction>(reinterpret_cast<void*>(GetProcAddress(h, "PluginProcess")));
    auto fWinMsg = reinterpret_cast<WinMsgFunction>(reinterpret_cast<void*>(GetProcAddress(h, "PluginProcessWinMsg")));
    // GetProcAddress gives null for a name it can't find, so the test stops here before a call
    // through a null pointer.
    ASSERT_TRUE(fVersion && fType && fName && fDescription && fProcess && fWinMsg);
    EXPECT_EQ(fVersion(), 1u);
    wchar_t sz[2048] = L"";
    EXPECT_EQ(fType(sz), Res_Ok);
    EXPECT_STREQ(sz, L"resources");
    EXPECT_EQ(fName(sz), Res_Ok);
    EXPECT_STREQ(sz, L"World Editor PlugIn");
    EXPECT_EQ(fDescription(sz), Res_Ok);
    EXPECT_STREQ(sz, L"World editor plugin used to create/edit world data: levels.");
    EXPECT_EQ(fName(nullptr), Res_Ok);

    // Made before the first plug-in object, so that whatever the objects write to the config files
    // is undone when the test ends.
    CConfigFiles kKeep;
    EXPECT_EQ(fProcess(1, 0, nullptr, nullptr), Res_Ok); // no object yet
    CPluginSystemInterface* lpFirst = nullptr;
    // A marker that is compared but never dereferenced. The second create call returns Res_Ok
    // while the first object lives, and the unchanged marker shows that no second object was
    // handed out.
    CPluginSystemInterface* lpSecond = reinterpret_cast<CPluginSystemInterface*>(0x1234);
    EXPECT_EQ(fProcess(0, 0, &lpFirst, nullptr), Res_Ok);
    ASSERT_NE(lpFirst, nullptr);
    EXPECT_EQ(fProcess(0, 0, &lpSecond, nullptr), Res_Ok);
    EXPECT_EQ(lpSecond, reinterpret_cast<CPluginSystemInterface*>(0x1234));
    // The DLL's object has this program's layout: its F5 request shows.
    CPluginSystem* lpSystem = static_cast<CPluginSystem*>(lpFirst);
    // The same key message goes in twice and differs in the last argument alone: with 1 the
    // request stays 0, with 0 it becomes 1. The call that must change nothing comes first, while
    // the request is still 0.
    EXPECT_EQ(fWinMsg(nullptr, WM_KEYDOWN, VK_F5, 0, 1), Res_Ok);
    EXPECT_EQ(lpSystem->iScreenshotRequest, 0);
    EXPECT_EQ(fWinMsg(nullptr, WM_KEYDOWN, VK_F5, 0, 0), Res_Ok);
    EXPECT_EQ(lpSystem->iScreenshotRequest, 1);
    // Has to come before FreeLibrary, because the object's code lives in the DLL. The pointers to
    // it are not used after this.
    EXPECT_EQ(fProcess(1, 0, nullptr, nullptr), Res_Ok);
    EXPECT_EQ(fProcess(7, 0, nullptr, nullptr), Res_Ok);
    FreeLibrary(h);
}

TEST(WorldShell, TheMapFolderComesFromTheSettings)
{
    CConfigFiles kKeep;
    // Each row gives the settings text, the folder the plug-in must report and the key found in
    // the file afterwards. A "files" folder without "map" differs from no "files" folder at all:
    // the first gives an empty folder name and an empty key, the second the built-in folder and no
    // key.
    struct
    {
        const char* lpName;
        bool bFile;
        std::wstring kTree;
        const wchar_t* lpFolder;
        const wchar_t* lpSavedKey; // text of "files\map" in the saved tree, null when none
    } kCases[] = {
        {"no file", false, L"", L"maps\\kyr\\level_a", nullptr},
        {"files without map", true, L"\taddfolder: files\r\n\t\t{\r\n\t\t}\r\n", L"", L""},
        {"a map key", true,
         L"\taddfolder: files\r\n\t\t{\r\n\t\taddkey: map\r\n\t\t\t{\r\n\t\t\tstr: maps\\kyr\\mine\r\n\t\t\t}\r\n\t\t}\r\n",
         L"maps\\kyr\\mine", L"maps\\kyr\\mine"},
        {"a map key in another folder", true,
         L"\taddfolder: other\r\n\t\t{\r\n\t\taddkey: map\r\n\t\t\t{\r\n\t\t\tstr: x\r\n\t\t\t}\r\n\t\t}\r\n",
         L"maps\\kyr\\level_a", nullptr},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.lpName);
        // Clears what the row before left on disk; otherwise the "no file" row would read an older
        // tree.
        DeleteFileW(SettingsFile());
        if (c.bFile)
            WriteWideFile(SettingsFile(), SettingsTree(c.kTree));
        {
            // The inner block ends the object's life before the file is read back, so whatever it
            // saves on its way out is included.
            CPluginSystem kSystem;
            // Get() may give null for an empty string, and EXPECT_STREQ treats null and L"" as
            // different, hence the replacement.
            EXPECT_STREQ(kSystem.GetMapFolder().Get() ? kSystem.GetMapFolder().Get() : L"", c.lpFolder);
        }
        TTree<CSys_String> kSaved;
        kSaved.LoadFromFile(SettingsFile(), nullptr);
        CSys_String* lpKey = kSaved.GetNamedKeyFromRoot(L">files\\map");
        ASSERT_EQ(lpKey != nullptr, c.lpSavedKey != nullptr);
        if (lpKey)
        {
            EXPECT_STREQ(lpKey->Get() ? lpKey->Get() : L"", c.lpSavedKey);
        }
    }
}

TEST(WorldShell, KeyBindingsComeOnlyFromTheKeyTableFile)
{
    CConfigFiles kKeep;
    // Four lines are valid and two are not: one names an unknown key, the other an unknown action.
    // The bad lines stand between good ones, so the last binding also shows that reading goes on
    // after them.
    WriteWideFile(KeyTableFile(), L"{\r\n\tbindkey_normal: r brush_raise\r\n"
                                  L"\tbindkey_ctrlshift: e brush_erase_all_layers\r\n"
                                  L"\tbindkey_ctrl: z undo\r\n"
                                  L"\tbindkey_normal: nosuchkey redo\r\n"
                                  L"\tbindkey_normal: k nosuchaction\r\n"
                                  L"\tbindkey_shift: end deleteselectedrivergeometry\r\n}\r\n");
    {
        CWorldPlugin kWorld(L"tests\\plugin_world_no_level", false);
        // GetKeyAlias takes shift, ctrl and the key code, and returns the action's number, or
        // 0xFFFFFFFF for no binding. Zero is a real action: ctrl+Z gives 0 for undo.
        CSys_KeyAliasTable* k = kWorld->GetKeyTable();
        EXPECT_EQ(k->GetKeyAlias(0, 0, 'R'), 6u);
        EXPECT_EQ(k->GetKeyAlias(1, 1, 'E'), 16u);
        EXPECT_EQ(k->GetKeyAlias(0, 0, 'E'), 0xFFFFFFFFu);
        EXPECT_EQ(k->GetKeyAlias(0, 1, 'Z'), 0u);
        EXPECT_EQ(k->GetKeyAlias(1, 0, VK_END), 27u);
        EXPECT_EQ(k->GetKeyAlias(0, 0, 'K'), 0xFFFFFFFFu);
        // Going through all the other plain keys shows that the unknown key name was not bound to
        // some other key and that no default bindings are added.
        for (unsigned long dwKey = 0; dwKey < 256; ++dwKey)
            if (dwKey != 'R')
            {
                EXPECT_EQ(k->GetKeyAlias(0, 0, dwKey), 0xFFFFFFFFu) << dwKey;
            }
    }
    // Without the file the plug-in must start with no bindings and write a new file that holds
    // none either.
    DeleteFileW(KeyTableFile());
    {
        CWorldPlugin kWorld(L"tests\\plugin_world_no_level", false);
        EXPECT_EQ(kWorld->GetKeyTable()->GetKeyAlias(0, 0, 'R'), 0xFFFFFFFFu);
    }
    // Checked before the search, because a missing file could read as an empty text, in which
    // "bindkey" isn't found either.
    ASSERT_TRUE(FileExists(KeyTableFile()));
    EXPECT_EQ(FileText(KeyTableFile()).find(L"bindkey"), std::wstring::npos);
}

TEST(WorldShell, TheShippedKeyTableBindsEveryAction)
{
    CPluginSystem kSystem; // the action names come with Initialize
    kSystem.Initialize();
    std::vector<int> kSeen(CPluginSystem::NumActions, 0);
    for (int t = 0; t < 4; ++t)
        for (unsigned long dwKey = 0; dwKey < 256; ++dwKey)
        {
            // Bit 0 of t is shift and bit 1 is ctrl, so t = 2 asks for (0, 1), ctrl alone, and t =
            // 3 for both.
            const unsigned long a = kSystem.GetKeyTable()->GetKeyAlias(t & 1, t >> 1, dwKey);
            // The value for "no binding" is far above NumActions, so this one test skips unbound
            // keys and keeps the index in range.
            if (a < CPluginSystem::NumActions)
                ++kSeen[a];
        }
    // A count of 0 means an action without a key, 2 an action on two combinations; both fail.
    for (unsigned long a = 0; a < CPluginSystem::NumActions; ++a)
        EXPECT_EQ(kSeen[a], 1) << a;
}

TEST(WorldShell, TheToolWindowHoldsTheMenuRowAndTenTabs)
{
    // The tool window does not depend on the level: a folder without one
    // boots quickly.
    CWorldPlugin kWorld(L"tests\\plugin_world_no_level");
    CGui_Window* lpTool = Host()->lpToolPage;
    const struct
    {
        unsigned long dwID;
        const wchar_t* lpText;
        unsigned long dwIcon;
    } kButtons[] = {{0, L"File", 167},       {1, L"", 217}, {2, L"Edit", 167},     {3, L"", 217},
                    {4, L"View", 167},       {5, L"", 217}, {6, L"Shadows", 167},  {7, L"", 217},
                    {8, L"Statistics", 167}, {9, L"", 217}, {10, L"", 0xFFFFFFFF}};
    for (const auto& b : kButtons)
    {
        CGui_Button* lpButton = lpTool->GetButton(b.dwID);
        ASSERT_NE(lpButton, nullptr) << b.dwID;
        EXPECT_STREQ(lpButton->GetText().Get() ? lpButton->GetText().Get() : L"", b.lpText);
        EXPECT_EQ(lpButton->GetIcon(), b.dwIcon);
    }
    // Creation order: 0, 2, 4, 6, 8, then the separators, then the filler.
    std::vector<unsigned long> kOrder;
    for (unsigned long i = 0; i < lpTool->GetChildList().GetNumItems(); ++i)
        kOrder.push_back(lpTool->GetChildList()[i]->GetID());
    // The child list keeps the order of creation, not of IDs, so a button created at another point
    // fails here even if its ID is right.
    EXPECT_EQ(kOrder, (std::vector<unsigned long>{0, 2, 4, 6, 8, 1, 3, 5, 7, 9, 10, 11}));
    CGui_Tab* lpTab = kWorld->GetTabControl();
    ASSERT_NE(lpTab, nullptr);
    EXPECT_EQ(lpTab->GetID(), 11u);
    const wchar_t* kCaptions[] = {L"Terrain Editing", L"Entity Management", L"Ambient Editor", L"Map Display",
                                  L"Entity Set Manager", L"Scripts and Languages", L"Debugging", L"Region",
                                  L"AI System", L"Rivers"};
    const unsigned long kIcons[] = {196, 252, 47, 367, 199, 74, 38, 74, 11, 120};
    // Stops the test on a wrong count, before the loop below asks for tabs that may not exist.
    ASSERT_EQ(lpTab->GetTabLine()->GetNumTabs(), 10u);
    for (unsigned long k = 0; k < 10; ++k)
    {
        EXPECT_STREQ(lpTab->GetTabLine()->GetTabData(k)->kText.Get(), kCaptions[k]);
        EXPECT_EQ(lpTab->GetTabLine()->GetTabData(k)->dwIcon, kIcons[k]);
    }
    EXPECT_EQ(lpTab->GetCurrentTab(), 0u);
    EXPECT_TRUE(IsWindowVisible(lpTool->GetControl(11)->GetHwnd()));
    // On screen: the tab line below the menu row, the first tab's icon first.
    EXPECT_EQ(lpTab->GetX(), 2);
    EXPECT_EQ(lpTab->GetY(), 24);
    // Two pixels stay free on each side: x is 2 and the width is 4 less than the window's.
    EXPECT_EQ(lpTab->GetWidth(), lpTool->GetWidth() - 4);
    HWND hLine = lpTab->GetTabLine()->GetHwnd();
    // RDW_UPDATENOW paints before the call returns, so the pixels searched below are current.
    RedrawWindow(hLine, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC hDC = GetDC(hLine);
    const guitest::SFoundIcon kIcon = guitest::FindIcon(hDC, 0, 0, lpTab->GetWidth(), CGui_Tab::LineHeight);
    ReleaseDC(hLine, hDC);
    EXPECT_EQ(kIcon.iIndex, 196);
}

TEST(WorldShell, APhysicsSystemThatWillNotStartStopsInitialize)
{
    CConfigFiles kKeep;
    // The hook is process-wide, so it is set back right after Initialize, before any check, and
    // the result is kept in r until then.
    Physics_GetFailHooks().step = NX_FAIL_SDK;
    CLogCapture kLog;
    CPluginSystem* lpSystem = new CPluginSystem;
    lpSystem->GetMapFolder() = SampleFolder();
    Host()->Lend(lpSystem);
    const Result r = lpSystem->Initialize();
    Physics_GetFailHooks().step = NX_FAIL_NONE;
    EXPECT_EQ(r, Res_Error);
    EXPECT_EQ(kLog.Count(L"...failed to initialize physics system"), 1u);
    EXPECT_EQ(lpSystem->IsInitialized(), 0);
    EXPECT_EQ(lpSystem->GetWorld().IsInitialized(), 0);
    lpSystem->InitializeWindows();
    // Nothing runs on the half-made object.
    EXPECT_EQ(lpSystem->MoveTime(), Res_Ok);
    EXPECT_EQ(lpSystem->Render(), Res_Ok);
    // Five unsigned longs, passed with their size in bytes, which is 20 on Windows.
    unsigned long kRecord[5] = {1, 0, 1, 0, 0};
    EXPECT_EQ(lpSystem->ReceiveMessage(kRecord, sizeof(kRecord)), Res_Error);
    EXPECT_EQ(lpSystem->GetWorld().SaveToFolder(nullptr), Res_Error);
    lpSystem->DeInitialize();
    delete lpSystem;
    ReleasePage();
}

TEST(WorldShell, TheCommonPanelSharesItsLanguageAndQuitsOnF9)
{
    CDialog_Common kCommon;
    EXPECT_EQ(kCommon.GetGuiRenderer().GetLanguage() != nullptr, true);
    // Kept to show that Create goes on with the same language object instead of replacing it.
    CSys_Language* lpLanguage = kCommon.GetGuiRenderer().GetLanguage();
    EXPECT_EQ(kCommon.Create(), Res_Ok);
    EXPECT_EQ(kCommon.GetGuiRenderer().GetLanguage(), lpLanguage);
    EXPECT_NE(lpLanguage->GetText(L"game\\game_ex\\ulmex\\terrain_addlayer"), nullptr);
    EXPECT_EQ(kCommon.Activate(0, nullptr), Res_Ok);
    EXPECT_EQ(kCommon.Deactivate(0, nullptr), Res_Ok);
    EXPECT_EQ(kCommon.GetWindow(), nullptr);
    EXPECT_EQ(kCommon.ProcessKeyboardInput(nullptr, 'A', 1), Res_Ok);
    EXPECT_EQ(kCommon.ProcessKeyboardInput(nullptr, VK_F9, 1), Res_Error);
    MSG kMessage;
    // F9 posts WM_QUIT to this thread. PM_REMOVE takes it out again, or a later test's message
    // loop could end at once.
    EXPECT_TRUE(PeekMessageW(&kMessage, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(kCommon.Destroy(), Res_Ok);
}
