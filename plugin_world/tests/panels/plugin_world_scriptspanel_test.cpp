// The "Scripts and Languages" tab on a booted plug-in: the pages and their
// separators (kept across two plug-in lifetimes), the scriptable objects and
// their commands, the language tree and the edited key, the tree edits with
// their refusals, the name dialogs typed into, the clipboard, and seeded
// fuzz of language and script files through the panel's loads.
#include "plugin_world_panels_support.h"

#include <random>
#include <set>

#include "core_gui_panelholder.h"
#include "core_gui_richedit.h"
#include "core_gui_scripteditor.h"
#include "core_gui_nodeworkspace.h"
#include "core_gui_treeex.h"
#include "core_system_language.h"
#include "core_test_log.h"
#include "plugin_world_language.h"
#include "plugin_world_scripts.h"
#include "ulmex_kyr_aisystem.h"
#include "ulmex_kyr_level.h"
#include "plugin_world_environmenteditor.h"

using namespace panelstest;

namespace
{
typedef TTree<SGui_TreeData>::CTreeFolder ViewFolder;

std::vector<std::wstring> FolderNames(ViewFolder* f)
{
    std::vector<std::wstring> k;
    for (unsigned long i = 0; i < f->kSubFolders.GetNumItems(); ++i)
        k.push_back(f->kSubFolders[i]->kName.Get());
    return k;
}

ViewFolder* Sub(ViewFolder* f, const wchar_t* lpName) { return f ? f->FindFolder(lpName) : nullptr; }

// A click record on a line of the language tree, from an index path.
SGui_TreeClickInfoEx TreeClick(std::initializer_list<unsigned long> kPath, unsigned long dwKind)
{
    SGui_TreeClickInfoEx c{};
    for (unsigned long i : kPath)
        c.dwPath[c.dwDepth++] = i;
    c.dwKind = dwKind;
    return c;
}

// The index of a folder below the root of both trees (they mirror each other).
unsigned long IndexOf(ViewFolder* f, const wchar_t* lpName)
{
    for (unsigned long i = 0; i < f->kSubFolders.GetNumItems(); ++i)
        if (std::wcscmp(f->kSubFolders[i]->kName.Get(), lpName) == 0)
            return i;
    return 0xFFFFFFFF;
}

std::wstring Clipboard()
{
    std::wstring k;
    if (!OpenClipboard(nullptr))
        return k;
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT))
        if (const wchar_t* p = static_cast<const wchar_t*>(GlobalLock(h)))
        {
            k = p;
            GlobalUnlock(h);
        }
    CloseClipboard();
    return k;
}

std::wstring EditorText(CGui_RichEdit* e)
{
    std::wstring k;
    const unsigned long n = e->GetNumLines();
    for (unsigned long i = 0; i < n && n != 0xFFFFFFFF; ++i)
    {
        wchar_t sz[4096] = L"";
        e->GetLine(i, sz, 4096);
        k += sz;
    }
    return k;
}

// The rich-text component, as the editor program loads it (the test host
// starts the library outside editor mode): the program folder's library.
void LoadRichTextComponent()
{
    static HMODULE hLibrary = nullptr;
    if (hLibrary)
        return;
    wchar_t szPath[MAX_PATH];
    GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    wcscpy(wcsrchr(szPath, L'\\') + 1, L"SciLexer.dll");
    hLibrary = LoadLibraryW(szPath);
}

// A database with the test's folder: zz_panel\menu\title, zz_panel\greeting.
void AddTestKeys(CSys_Language* l)
{
    TTree<CSys_String>* t = l->GetTextTree();
    t->GoToRootFolder();
    *t->CreateKey(L"zz_panel\\menu\\title", 1, nullptr) = L"Start Game";
    *t->CreateKey(L"zz_panel\\greeting", 1, nullptr) = L"gr\u00fc\u00dfe \u65e5\u672c";
    *t->CreateKey(L"zz_panel\\empty", 1, nullptr) = L"";
}
} // namespace

namespace
{
// The sample level's entities left without names.
void ClearEntityNames(CPanelsWorld& kWorld)
{
    CKyr_Level* lpLevel = kWorld.World().GetLevel();
    for (unsigned long i = 0; i < lpLevel->GetNumEntities(); ++i)
        lpLevel->GetIndexedEntity(i)->SetName(L"");
}
} // namespace

TEST(ScriptsPanel, BuildsThePagesAndListsTheScriptableObjects)
{
    CPanelsWorld kWorld(L"scripts_pages", CPluginSystem::Tab_Scripts);
    CDialog_Scripts* s = kWorld->GetScripts();
    ASSERT_NE(s->GetPanelHolder(), nullptr);
    ASSERT_NE(s->GetScriptObjectsTree(), nullptr);
    ASSERT_NE(s->GetLanguageTree(), nullptr);
    ASSERT_NE(s->GetScriptEditor(), nullptr);
    ASSERT_NE(s->GetRichEdit(), nullptr);
    CGui_PanelHolder::Node* r = s->GetPanelHolder()->GetRootNode();
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->lpFirst && r->lpSecond);
    for (CGui_PanelHolder::Node* n : {r, r->lpFirst, r->lpSecond})
        EXPECT_EQ(n->iDistance, 300);
    EXPECT_EQ(r->dwDirection, 1u);
    EXPECT_STREQ(r->lpFirst->lpFirst->szName, L"Scriptable Objects");
    EXPECT_STREQ(r->lpSecond->lpSecond->szName, L"Language DataBase");

    ClearEntityNames(kWorld);
    ASSERT_EQ(s->UpdateTree_Scripts(), Res_Ok);
    ViewFolder* v = s->GetScriptObjectsTree()->GetTree()->GetRootFolder();
    CWorldData& w = kWorld.World();
    const unsigned long dwRegions = w.GetEnvironmentEditor()->GetNumRegions();
    const unsigned long dwEmitters = w.GetAISystem()->GetEmitters().GetNumItems();
    EXPECT_EQ(FolderNames(v), (std::vector<std::wstring>{L"Level Scripts", L"Region Scripts", L"Sector Scripts",
                                                         L"Material Scripts", L"Creature Emitter Scripts"}))
        << "no named entity: the emitters take position 4";
    ViewFolder* lpMaterials = Sub(v, L"Material Scripts");
    ASSERT_EQ(lpMaterials->kKeys.GetNumItems(), 32u);
    EXPECT_STREQ(lpMaterials->kKeys[31]->kKeyName.Get(), L"Material 31");
    EXPECT_EQ(lpMaterials->kKeys[0]->iIcon, 215);
    EXPECT_EQ(lpMaterials->kKeys[0]->dwUserValue, 0u);
    EXPECT_EQ(Sub(v, L"Sector Scripts")->kKeys.GetNumItems() + Sub(v, L"Sector Scripts")->kSubFolders.GetNumItems(),
              0u);
    ViewFolder* lpRegions = Sub(v, L"Region Scripts");
    EXPECT_EQ(lpRegions->kKeys.GetNumItems(), dwRegions ? dwRegions : 1);
    if (!dwRegions)
        EXPECT_STREQ(lpRegions->kKeys[0]->kKeyName.Get(), L"-");
    ViewFolder* lpEmitters = Sub(v, L"Creature Emitter Scripts");
    std::set<std::wstring> kNames; // items of one name are one item; a nameless one makes none
    for (unsigned long i = 0; i < dwEmitters; ++i)
        if (*w.GetAISystem()->GetEmitters()[i]->GetName())
            kNames.insert(w.GetAISystem()->GetEmitters()[i]->GetName());
    EXPECT_EQ(lpEmitters->kKeys.GetNumItems(), dwEmitters ? kNames.size() : 1);
    EXPECT_EQ(lpEmitters->kKeys[0]->dwUserValue, 0u) << "emitter items open no menu";
    for (unsigned long i = 0; i < v->kSubFolders.GetNumItems(); ++i)
        EXPECT_TRUE(v->kSubFolders[i]->dwUserData & GTF_Collapsed) << i;

    // A right click on a folder or a placeholder opens no menu (the handler
    // would wait in an open menu); on the level's item the menu opens and
    // is dismissed with Escape.
    HWND hPage = s->GetScriptObjectsTree()->GetParent()->GetHwnd();
    auto RightClick = [&](std::initializer_list<unsigned long> kPath, unsigned long dwKind) {
        SGui_TreeClickInfoEx c = TreeClick(kPath, dwKind);
        return s->GuiMessageCallback_ScriptObjects(hPage, WM_USER + 102, 1, reinterpret_cast<long long>(&c));
    };
    EXPECT_EQ(RightClick({0}, SGui_TreeClickInfoEx::KindFolder), Res_Error);
    EXPECT_EQ(RightClick({3, 5}, SGui_TreeClickInfoEx::KindKey), Res_Error) << "a material placeholder";
    EXPECT_EQ(RightClick({4, 0}, SGui_TreeClickInfoEx::KindKey), Res_Error) << "an emitter item";
    bool bMenu = false;
    WithAnswer([&] { bMenu = guitest::AnswerMenu(0, VK_ESCAPE, AnswerWait); },
               [&] { RightClick({0, 0}, SGui_TreeClickInfoEx::KindKey); });
    EXPECT_TRUE(bMenu) << "LEVEL SCRIPT OPTIONS";

    // "Load Script..." and "Remove Script" on the level's object.
    SGui_TreeData* lpLevel = Sub(v, L"Level Scripts")->kKeys[0];
    ASSERT_NE(lpLevel, nullptr);
    CEngine_ScriptedObject* lpObject = s->GetItemObject(lpLevel->dwUserValue);
    ASSERT_EQ(lpObject, w.GetLevel()->GetScriptedObject());
    EXPECT_EQ(s->ExecuteScriptCommand(1, lpObject, L"scripts\\tests\\counter.script"), Res_Ok);
    lpLevel = Sub(v, L"Level Scripts")->kKeys[0];
    EXPECT_EQ(lpLevel->iIcon, 118);
    EXPECT_STREQ(lpLevel->kText.Get(), L" [scripts\\tests\\counter.script]");
    EXPECT_EQ(s->ExecuteScriptCommand(3, lpObject, nullptr), Res_Ok);
    EXPECT_EQ(Sub(v, L"Level Scripts")->kKeys[0]->iIcon, 117);

    // "Edit This Script" shows the object's graph in the editor.
    s->ExecuteScriptCommand(1, lpObject, L"scripts\\tests\\counter.script");
    s->ExecuteScriptCommand(2, lpObject, nullptr);
    EXPECT_EQ(s->GetScriptEditor()->GetScriptedObject(), lpObject);
}

TEST(ScriptsPanel, NamedEntitiesAreListedUnderEntityScripts)
{
    CPanelsWorld kWorld(L"scripts_entities", CPluginSystem::Tab_Scripts);
    CDialog_Scripts* s = kWorld->GetScripts();
    CKyr_LevelEditor* lpEditor = kWorld.World().GetLevelEditor();
    ASSERT_GE(lpEditor->GetNumEntities(), 2u);
    ClearEntityNames(kWorld);
    ASSERT_EQ(kWorld.World().GetLevel()->GetIndexedEntity(1)->SetName(L"gate"), Res_Ok);
    ASSERT_EQ(s->UpdateTree_Scripts(), Res_Ok);
    ViewFolder* v = s->GetScriptObjectsTree()->GetTree()->GetRootFolder();
    EXPECT_EQ(FolderNames(v), (std::vector<std::wstring>{L"Level Scripts", L"Region Scripts", L"Sector Scripts",
                                                         L"Material Scripts", L"Entity Scripts",
                                                         L"Creature Emitter Scripts"}));
    ViewFolder* lpEntities = Sub(v, L"Entity Scripts");
    ASSERT_NE(lpEntities, nullptr);
    ASSERT_EQ(lpEntities->kKeys.GetNumItems(), 1u) << "only the named entity";
    EXPECT_STREQ(lpEntities->kKeys[0]->kKeyName.Get(), L"gate");
    EXPECT_EQ(lpEntities->kKeys[0]->iIcon, 117);
    CEngine_ScriptedObject* lpObject = s->GetItemObject(lpEntities->kKeys[0]->dwUserValue);
    ASSERT_NE(lpObject, nullptr);
    EXPECT_EQ(lpObject, lpEditor->GetEntityScriptObject(1));

    // Its menu opens from folder position 4; a loaded script shows, and
    // "Remove Script" takes it away again.
    HWND hPage = s->GetScriptObjectsTree()->GetParent()->GetHwnd();
    bool bMenu = false;
    WithAnswer([&] { bMenu = guitest::AnswerMenu(0, VK_ESCAPE, AnswerWait); },
               [&] {
                   SGui_TreeClickInfoEx c = TreeClick({4, 0}, SGui_TreeClickInfoEx::KindKey);
                   s->GuiMessageCallback_ScriptObjects(hPage, WM_USER + 102, 1, reinterpret_cast<long long>(&c));
               });
    EXPECT_TRUE(bMenu) << "ENTITY SCRIPT OPTIONS";
    EXPECT_EQ(s->ExecuteScriptCommand(1, lpObject, L"scripts\\tests\\counter.script"), Res_Ok);
    lpEntities = Sub(s->GetScriptObjectsTree()->GetTree()->GetRootFolder(), L"Entity Scripts");
    EXPECT_EQ(lpEntities->kKeys[0]->iIcon, 118);
    EXPECT_STREQ(lpEntities->kKeys[0]->kText.Get(), L" [scripts\\tests\\counter.script]");
    EXPECT_EQ(s->ExecuteScriptCommand(3, lpObject, nullptr), Res_Ok);
    lpEntities = Sub(s->GetScriptObjectsTree()->GetTree()->GetRootFolder(), L"Entity Scripts");
    EXPECT_EQ(lpEntities->kKeys[0]->iIcon, 117);
    EXPECT_EQ(lpEditor->DoesEntityHaveScript(1), 0);
}

// SetScriptSystem copies another system's registries into the panel's own
// system; the source may go first. Null and the own system change nothing.
TEST(ScriptsPanel, SetScriptSystemCopiesTheRegistries)
{
    CDialog_Scripts kPanel;
    {
        CEngine_ScriptSystem kSource;
        kSource.RegisterEvent(L"OnOpened");
        kSource.RegisterFunction(L"Ring", [](CEngine_ScriptExecutionData&) { return 0; }, 1, 1, 0, 0);
        EXPECT_EQ(kPanel.SetScriptSystem(&kSource), Res_Ok);
    }
    CEngine_ScriptSystem* lpOwn = kPanel.GetScriptSystem();
    EXPECT_EQ(lpOwn->GetRegisteredEventIndex(L"OnOpened"), 0u);
    EXPECT_EQ(lpOwn->GetRegisteredFunctionIndex(L"Ring"), 0u);
    EXPECT_EQ(kPanel.SetScriptSystem(nullptr), Res_Ok);
    EXPECT_EQ(kPanel.SetScriptSystem(lpOwn), Res_Ok);
    EXPECT_STREQ(lpOwn->GetRegisteredFunctionNameByIndex(0), L"Ring");
    EXPECT_EQ(lpOwn->GetRegisteredFunctionNameByIndex(1), nullptr);
}

TEST(ScriptsPanel, SeparatorsSurviveTwoLifetimes)
{
    CConfigFiles kKeep;
    {
        CPanelsWorld kWorld(L"scripts_layout_a", CPluginSystem::Tab_Scripts);
        CGui_PanelHolder::Node* r = kWorld->GetScripts()->GetPanelHolder()->GetRootNode();
        r->iDistance = 420;
        r->lpFirst->iDistance = 180;
    }
    CPanelsWorld kWorld(L"scripts_layout_b", CPluginSystem::Tab_Scripts);
    CGui_PanelHolder::Node* r = kWorld->GetScripts()->GetPanelHolder()->GetRootNode();
    EXPECT_EQ(r->iDistance, 420);
    EXPECT_EQ(r->lpFirst->iDistance, 180);
    EXPECT_EQ(r->lpSecond->iDistance, 300);
}

TEST(ScriptsPanel, LanguageTreeEditedKeyAndTreeEdits)
{
    LoadRichTextComponent();
    CPanelsWorld kWorld(L"scripts_language", CPluginSystem::Tab_Scripts);
    CDialog_Scripts* s = kWorld->GetScripts();
    CSys_Language* l = s->GetLanguage();
    ASSERT_NE(l, nullptr);
    AddTestKeys(l);
    ASSERT_EQ(s->UpdateTree_Language(), Res_Ok);
    CGui_TreeEx* lpTree = s->GetLanguageTree();
    ViewFolder* v = lpTree->GetTree()->GetRootFolder();
    ViewFolder* z = Sub(v, L"zz_panel");
    ASSERT_NE(z, nullptr);
    ASSERT_EQ(z->kKeys.GetNumItems(), 1u) << "keys without text are not shown";
    EXPECT_EQ(z->kKeys[0]->iIcon, 429);
    EXPECT_EQ(Sub(z, L"menu")->kKeys[0]->iIcon, 430);
    EXPECT_EQ(Sub(z, L"menu")->kKeys[0]->dwFlags, 0x30u);
    EXPECT_TRUE(z->dwUserData & GTF_Collapsed);

    // The key's text in the editor, non-ASCII as it stands; updated back.
    EXPECT_EQ(s->GetRichTextFromKey(L"zz_panel\\greeting"), Res_Ok);
    EXPECT_EQ(EditorText(s->GetRichEdit()), L"gr\u00fc\u00dfe \u65e5\u672c");
    EXPECT_STREQ(s->GetEditedKey().Get(), L"zz_panel\\greeting");
    s->GetRichEdit()->AddLine(L" und mehr");
    EXPECT_EQ(s->GetKeyFromRichText(), Res_Ok);
    EXPECT_STREQ(l->GetTextTree()->GetNamedKeyFromRoot(L"zz_panel\\greeting")->Get(),
                 L"gr\u00fc\u00dfe \u65e5\u672c und mehr");
    EXPECT_EQ(z->kKeys[0]->iIcon, 431);
    EXPECT_EQ(s->GetRichTextFromKey(L"zz_nofolder\\key"), Res_Ok);
    EXPECT_STREQ(s->GetEditedKey().Get(), L"zz_panel\\greeting") << "a missing folder changes nothing";
    EXPECT_EQ(s->GetRichTextFromKey(L"zz_panel\\fresh"), Res_Ok);
    EXPECT_NE(l->GetTextTree()->GetNamedKeyFromRoot(L"zz_panel\\fresh"), nullptr) << "a missing key is made";

    // The longest text a key holds goes through the editor whole; a longer
    // one typed there is cut, with a log line.
    std::wstring kLongest;
    for (int i = 0; kLongest.size() < CSys_String::MaxLength; ++i)
        kLongest += (i ? L" w" : L"w") + std::to_wstring(i);
    kLongest.resize(CSys_String::MaxLength);
    kLongest.back() = L'x';
    l->GetTextTree()->GoToRootFolder();
    *l->GetTextTree()->CreateKey(L"zz_panel\\longest", 1, nullptr) = kLongest.c_str();
    EXPECT_EQ(s->GetRichTextFromKey(L"zz_panel\\longest"), Res_Ok);
    EXPECT_EQ(s->GetKeyFromRichText(), Res_Ok);
    EXPECT_TRUE(std::wstring(l->GetTextTree()->GetNamedKeyFromRoot(L"zz_panel\\longest")->Get()) == kLongest);
    {
        guitest::CLogCapture kLog(L"tests\\plugin_world_scriptspanel_cut.html");
        for (int i = 0; i < 4; ++i)
            s->GetRichEdit()->AddLine((std::wstring(1999, L'y') + L" ").c_str());
        EXPECT_EQ(s->GetKeyFromRichText(), Res_Ok);
        EXPECT_EQ(l->GetTextTree()->GetNamedKeyFromRoot(L"zz_panel\\longest")->StrLen(),
                  static_cast<unsigned long>(CSys_String::MaxLength));
        EXPECT_NE(kLog.Text().find(L"is cut at 32767 characters"), std::wstring::npos);
    }

    // Adds, renames and deletes, with the refusals.
    const unsigned long dwZ = IndexOf(v, L"zz_panel");
    const SGui_TreeClickInfoEx kFolder = TreeClick({dwZ}, SGui_TreeClickInfoEx::KindFolder);
    EXPECT_EQ(s->Language_AddFolder(&kFolder, lpTree, 1, L"added"), Res_Ok);
    EXPECT_NE(Sub(z, L"added"), nullptr);
    std::wstring kText;
    WithAnswer([&] { guitest::AnswerMessageBox(L"Error!", IDOK, &kText, AnswerWait); },
               [&] { EXPECT_EQ(s->Language_AddFolder(&kFolder, lpTree, 1, L"added"), Res_Error); });
    EXPECT_EQ(kText, L"Unable to create folder. Folder with specified name already exists.");
    EXPECT_EQ(s->Language_AddKey(&kFolder, lpTree, L"newkey"), Res_Ok);
    EXPECT_STREQ(l->GetTextTree()->GetNamedKeyFromRoot(L"zz_panel\\newkey")->Get(), L"- empty key -");
    WithAnswer([&] { guitest::AnswerMessageBox(L"Error!", IDOK, &kText, AnswerWait); },
               [&] { EXPECT_EQ(s->Language_AddKey(&kFolder, lpTree, L"newkey"), Res_Error); });
    EXPECT_EQ(kText, L"Unable to create key. Key with specified name already exists.");
    const unsigned long dwAdded = IndexOf(z, L"added"), dwMenu = IndexOf(z, L"menu");
    const SGui_TreeClickInfoEx kAdded = TreeClick({dwZ, dwAdded}, SGui_TreeClickInfoEx::KindFolder);
    WithAnswer([&] { guitest::AnswerMessageBox(L"Error!", IDOK, &kText, AnswerWait); },
               [&] { EXPECT_EQ(s->Language_Rename(&kAdded, lpTree, L"menu"), Res_Error); });
    EXPECT_EQ(kText, L"Unable to rename folder. Folder with specified name already exists.");
    EXPECT_EQ(s->Language_Rename(&kAdded, lpTree, L"renamed"), Res_Ok);
    EXPECT_NE(Sub(z, L"renamed"), nullptr);
    EXPECT_EQ(s->GetEditedKey().StrLen(), 0u) << "a rename closes the edited key";
    // The key items of zz_panel: greeting, fresh is empty (not shown), newkey.
    const SGui_TreeClickInfoEx kGreeting = TreeClick({dwZ, 0}, SGui_TreeClickInfoEx::KindKey);
    WithAnswer([&] { guitest::AnswerMessageBox(L"Error!", IDOK, &kText, AnswerWait); },
               [&] { EXPECT_EQ(s->Language_Rename(&kGreeting, lpTree, L"newkey"), Res_Error); });
    EXPECT_EQ(kText, L"Unable to rename key. Key with specified name already exists.");

    // The clipboard holds the whole path.
    EXPECT_EQ(s->Language_CopyKeyPath(&kGreeting), Res_Ok);
    EXPECT_EQ(Clipboard(), L"zz_panel\\greeting");
    const std::wstring kLong(300, L'q');
    l->GetTextTree()->GoToRootFolder();
    *l->GetTextTree()->CreateKey((L"zz_panel\\" + kLong).c_str(), 1, nullptr) = L"x";
    *l->GetTextTree()->CreateKey(L"zz_top", 1, nullptr) = L"top";
    s->UpdateTree_Language();
    z = Sub(v, L"zz_panel");
    const SGui_TreeClickInfoEx kLongKey = TreeClick({IndexOf(v, L"zz_panel"), z->kKeys.GetNumItems() - 1},
                                                SGui_TreeClickInfoEx::KindKey);
    EXPECT_EQ(s->Language_CopyKeyPath(&kLongKey), Res_Ok);
    EXPECT_EQ(Clipboard(), L"zz_panel\\" + kLong);
    const SGui_TreeClickInfoEx kTop = TreeClick({v->kKeys.GetNumItems() - 1}, SGui_TreeClickInfoEx::KindKey);
    EXPECT_EQ(s->Language_CopyKeyPath(&kTop), Res_Ok);
    EXPECT_EQ(Clipboard(), L"zz_top") << "a key in the root is its name";

    // A delete closes the key edited elsewhere.
    s->GetRichTextFromKey(L"zz_top");
    const SGui_TreeClickInfoEx kMenuFolder = TreeClick({IndexOf(v, L"zz_panel"), dwMenu}, SGui_TreeClickInfoEx::KindFolder);
    EXPECT_EQ(s->Language_DeleteFolder(&kMenuFolder, lpTree), Res_Ok);
    EXPECT_EQ(l->GetTextTree()->GetNamedKeyFromRoot(L"zz_panel\\menu\\title"), nullptr);
    EXPECT_EQ(Sub(Sub(v, L"zz_panel"), L"menu"), nullptr);
    EXPECT_EQ(s->GetEditedKey().StrLen(), 0u);

    // Saved through the panel by the extension, read back by the game.
    const std::wstring kPath = L"tests\\plugin_world_scriptspanel_language.txt";
    EXPECT_EQ(s->SaveLanguageDataBase(kPath.c_str()), Res_Ok);
    CSys_Language kRead;
    kRead.AppendFromFile(kPath.c_str(), 0);
    ASSERT_NE(kRead.GetTextTree()->GetNamedKeyFromRoot(L"zz_panel\\greeting"), nullptr);
    EXPECT_STREQ(kRead.GetTextTree()->GetNamedKeyFromRoot(L"zz_panel\\greeting")->Get(),
                 L"gr\u00fc\u00dfe \u65e5\u672c und mehr");
    DeleteFileW(kPath.c_str());
}

// A database deeper than a click path: folders below depth 50 take no
// edits, and nothing is written past the path.
TEST(ScriptsPanel, DeepDatabasesStopAtTheClickPath)
{
    CPanelsWorld kWorld(L"scripts_deep", CPluginSystem::Tab_Scripts);
    CDialog_Scripts* s = kWorld->GetScripts();
    CSys_Language* l = s->GetLanguage();
    std::wstring kPath = L"zz_deep";
    for (int i = 0; i < 60; ++i)
        kPath += L"\\d" + std::to_wstring(i);
    l->GetTextTree()->GoToRootFolder();
    *l->GetTextTree()->CreateKey((kPath + L"\\key").c_str(), 1, nullptr) = L"deep";
    ASSERT_EQ(s->UpdateTree_Language(), Res_Ok);
    SGui_TreeClickInfoEx c = TreeClick({}, SGui_TreeClickInfoEx::KindFolder);
    c.dwDepth = 51;
    EXPECT_EQ(s->Language_AddFolder(&c, s->GetLanguageTree(), 1, L"x"), Res_Error);
    EXPECT_EQ(s->Language_DeleteFolder(&c, s->GetLanguageTree()), Res_Error);
    EXPECT_EQ(s->Language_Rename(&c, s->GetLanguageTree(), L"x"), Res_Error);
    EXPECT_EQ(s->Language_CopyKeyPath(&c), Res_Error);
}

// The name dialogs typed into: a name and Enter confirms; Escape cancels.
TEST(ScriptsPanel, NameDialogsTakeRealKeys)
{
    CPanelsWorld kWorld(L"scripts_dialogs", CPluginSystem::Tab_Scripts);
    HWND hOwner = kWorld->GetScripts()->GetWindow()->GetHwnd();
    // Waits for the name dialog (the active dialog window with its name
    // field made and holding the focus), types into the field until it shows
    // the text, then presses the key until the dialog has gone (a dialog
    // still open at the end is closed, so that its modal loop cannot hold the
    // test; the case then fails on its values).
    auto Drive = [](const wchar_t* lpText, WORD wKey) {
        return [=] {
            HWND hDialog = nullptr, hName = nullptr;
            const auto Ready = [&] {
                hDialog = FindWindowW(L"#32770", nullptr);
                hName = hDialog ? GetDlgItem(hDialog, 2) : nullptr;
                if (!hName || !IsWindowVisible(hDialog) || !IsWindowVisible(hName))
                    return false;
                if (GetForegroundWindow() != hDialog)
                    SetForegroundWindow(hDialog);
                return GetForegroundWindow() == hDialog && guitest::HasFocus(hName);
            };
            if (!guitest::WaitUntil(Ready, AnswerWait))
            {
                ADD_FAILURE() << "no name dialog with its field in front";
                if (hDialog)
                    PostMessageW(hDialog, WM_CLOSE, 0, 0);
                return;
            }
            std::wstring kSeen;
            if (*lpText && !guitest::TypeIntoEdit(hName, lpText, &kSeen, AnswerWait))
                ADD_FAILURE() << "the name field showed \"" << std::string(kSeen.begin(), kSeen.end()) << "\"";
            const auto Gone = [&] { return !IsWindow(hDialog) || !IsWindowVisible(hDialog); };
            for (const DWORD dwStart = GetTickCount(); !Gone() && GetTickCount() - dwStart < AnswerWait;)
            {
                guitest::Tap(wKey);
                guitest::WaitUntil(Gone, 10000);
            }
            if (!Gone())
            {
                ADD_FAILURE() << "the key did not close the name dialog";
                PostMessageW(hDialog, WM_CLOSE, 0, 0);
            }
        };
    };
    CSys_String kName;
    int bOk = 0;
    guitest::CLogCapture kLog(L"tests\\plugin_world_scriptspanel_dialogs.html");
    WithAnswer(Drive(L"typed name", VK_RETURN),
               [&] { bOk = CDialog_Scripts::AskName(hOwner, CDialog_Scripts::Dialog_AddFolder, kName); });
    const std::wstring kLogText = kLog.Text();
    EXPECT_EQ(bOk, 1) << std::string(kLogText.begin(), kLogText.end());
    EXPECT_STREQ(kName.Get(), L"typed name");
    kName = L"old";
    WithAnswer(Drive(L"", VK_ESCAPE),
               [&] { bOk = CDialog_Scripts::AskName(hOwner, CDialog_Scripts::Dialog_RenameKey, kName); });
    EXPECT_EQ(bOk, 0);
    EXPECT_STREQ(kName.Get(), L"old");
}

// Seeded, bounded fuzz of files through the panel's loads: damaged
// language files merge what they hold, damaged scripts are refused; no crash.
TEST(ScriptsPanel, DamagedLanguageAndScriptFilesAreSurvived)
{
    CPanelsWorld kWorld(L"scripts_fuzz", CPluginSystem::Tab_Scripts);
    CDialog_Scripts* s = kWorld->GetScripts();
    std::mt19937 kRandom(119);
    const std::vector<unsigned char> kLanguageSeed = ReadBytes(L"languages\\kyr\\english\\language_reference.txt");
    const std::vector<unsigned char> kScriptSeed = ReadBytes(L"scripts\\tests\\counter.script");
    ASSERT_FALSE(kScriptSeed.empty());
    CEngine_ScriptedObject* lpLevel = kWorld.World().GetLevel()->GetScriptedObject();
    guitest::CLogCapture kLog(L"tests\\plugin_world_scriptspanel_fuzz.html");
    for (int i = 0; i < 60; ++i)
    {
        const bool bScript = i % 2 == 1;
        std::vector<unsigned char> k = bScript ? kScriptSeed : kLanguageSeed;
        if (k.size() > 6000)
            k.resize(6000);
        const int iEdits = 1 + static_cast<int>(kRandom() % 24);
        for (int e = 0; e < iEdits && !k.empty(); ++e)
        {
            const size_t at = kRandom() % k.size();
            switch (kRandom() % 4)
            {
                case 0: k[at] = static_cast<unsigned char>(kRandom()); break;
                case 1: k.erase(k.begin() + static_cast<long>(at), k.begin() + static_cast<long>(std::min(k.size(), at + kRandom() % 64))); break;
                case 2: k.insert(k.begin() + static_cast<long>(at), kRandom() % 32, static_cast<unsigned char>(kRandom())); break;
                default: k.resize(at); break;
            }
        }
        const std::wstring kPath = bScript ? L"scripts\\tests\\fuzz_panel.script" : L"tests\\fuzz_panel_language.txt";
        WriteBytes(kPath, k);
        if (bScript)
            s->ExecuteScriptCommand(1, lpLevel, kPath.c_str());
        else
            EXPECT_EQ(s->LoadLanguageDataBase(kPath.c_str()), Res_Ok);
        DeleteFileW(kPath.c_str());
    }
    s->ExecuteScriptCommand(3, lpLevel, nullptr);
    EXPECT_NE(s->GetLanguage(), nullptr);
}

// Real mouse drags from the two trees onto the script editor's workspace:
// the level's object shows its graph's owner in the editor; a language key
// becomes a "String" node holding the key's path.
TEST(ScriptsPanel, DragsOntoTheScriptEditor)
{
    CPanelsWorld kWorld(L"scripts_drags", CPluginSystem::Tab_Scripts);
    CDialog_Scripts* s = kWorld->GetScripts();
    CGui_ScriptEditor* e = s->GetScriptEditor();
    ASSERT_NE(e, nullptr);
    CGui_NodeWorkspace* w = e->GetNodeWorkspace();
    ASSERT_NE(w, nullptr);
    guitest::PumpIdle(30);
    // Near the workspace's left edge: the test screen may be narrower than
    // the tool page.
    const POINT kDrop = guitest::ClientToScreenPoint(w->GetHwnd(), 80, 80);
    // The drop is awaited: the condition it makes true, pumped for.
    auto Drag = [&](HWND hTree, int x, int y, const std::function<bool()>& fDropped) {
        guitest::Press(guitest::ClientToScreenPoint(hTree, x, y));
        guitest::PumpIdle(20);
        for (int i = 1; i <= 8; ++i)
        {
            const POINT a = guitest::ClientToScreenPoint(hTree, x, y);
            guitest::MoveTo(POINT{a.x + (kDrop.x - a.x) * i / 8, a.y + (kDrop.y - a.y) * i / 8});
            guitest::PumpIdle(10);
        }
        guitest::Release(kDrop);
        guitest::PumpUntil(fDropped, AnswerWait);
    };

    // Open "Level Scripts" (its expand box), then drag "Level Script".
    CEngine_ScriptedObject* lpLevel = kWorld.World().GetLevel()->GetScriptedObject();
    s->ExecuteScriptCommand(1, lpLevel, L"scripts\\tests\\counter.script");
    HWND hObjects = s->GetScriptObjectsTree()->GetHwnd();
    guitest::Click(guitest::ClientToScreenPoint(hObjects, 7, 10));
    guitest::PumpIdle(30);
    Drag(hObjects, 75, 30, [&] { return e->GetScriptedObject() == lpLevel; });
    EXPECT_EQ(e->GetScriptedObject(), lpLevel);
    EXPECT_EQ(e->GetScriptSystem(), s->GetScriptSystem()) << "dropped objects use the panel's own script system";

    // A one-key database: the key is the tree's first line.
    CSys_Language* l = s->GetLanguage();
    l->Destroy();
    l->GetTextTree()->GoToRootFolder();
    *l->GetTextTree()->CreateKey(L"zz_drop", 1, nullptr) = L"dropped";
    s->UpdateTree_Language();
    guitest::PumpIdle(30);
    const unsigned long dwNodes = w->GetGraph()->GetNumItems();
    Drag(s->GetLanguageTree()->GetHwnd(), 60, 10, [&] { return w->GetGraph()->GetNumItems() > dwNodes; });
    ASSERT_EQ(w->GetGraph()->GetNumItems(), dwNodes + 1);
    CSys_Argument* lpValue = w->GetGraph()->GetLast()->GetDataByName(L"value", 0);
    ASSERT_NE(lpValue, nullptr);
    EXPECT_STREQ(lpValue->GetString(), L"zz_drop");
    s->ExecuteScriptCommand(3, lpLevel, nullptr);
}
