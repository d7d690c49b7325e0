// The "Scripts and Languages" tab: the four docked pages, their layout, the
// scriptable-objects tree with its menus, and the drops on the script
// editor. The language pages' behaviour is in plugin_world_languagepanel.cpp.
#include "plugin_world_scripts.h"

#include <cwchar>

#include "core_file_saver.h"
#include "core_file_system.h"
#include "core_gui_button.h"
#include "core_gui_panelholder.h"
#include "core_gui_popupmenu.h"
#include "core_gui_richedit.h"
#include "core_gui_treeex.h"
#include "core_gui_window.h"
#include "core_gui_scripteditor.h"
#include "core_system_loglevels.h"
#include "core_system_text.h"
#include "plugin_world_common.h"
#include "plugin_world_data.h"
#include "plugin_world_environmenteditor.h"
#include "ulmex_gui.h"
#include "ulmex_kyr_aisystem.h"
#include "ulmex_kyr_environment_region.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_scripting.h"

namespace
{
// Message numbers, icon numbers and layout sizes share this enum. The three Gui values must equal
// the messages the tree sends; Separator is the starting split position given to each AddPanel
// call and has to fit inside the nominal size.
enum : unsigned long
{
    GuiRightClick = WM_USER + 102,
    GuiChange = WM_USER + 106,
    GuiDropped = WM_USER + 112,
    Icon_NoScript = 117,
    Icon_Script = 118,
    Icon_Placeholder = 215,
    NoIcon = 0xFFFFFFFF,
    Separator = 300,
    NumMaterialScripts = 32,
    NominalWidth = 1600,
    NominalHeight = 1200,
};
// The key under which the panel layout is looked up in the configuration. With another key, a
// layout stored under this one would no longer be found.
const wchar_t* const LayoutKey = L">script_panelholder";
const wchar_t* const ScriptTemplates = L"plugins\\plugin_world\\entityscriptinitdata.nwscript";

// Makes a plain callback out of a member function: F is fixed at compile time, so each handler
// gets its own function, and lpData brings the object. InitGui passes this as lpData, so the
// dialog must live as long as its pages can receive messages.
template <Result (CDialog_Scripts::*F)(HWND, unsigned int, unsigned long long, long long)>
Result Forward(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    return lpData ? (static_cast<CDialog_Scripts*>(lpData)->*F)(hWnd, uMessage, wParam, lParam) : Res_Error;
}

struct SButton
{
    unsigned long dwID;
    const wchar_t* lpText;
    unsigned long dwIcon;
    unsigned long dwRender;
};
// LayoutPage uses these ids as literal numbers: 11 is the five-pixel divider and 12 fills the rest
// of the row. Renumbering a button here means changing the layout too.
const SButton kEntriesButtons[] = {
    {10, L"File", 167, 0x1221001}, {11, L"", 217, 0x1021001}, {12, L"", NoIcon, 0x1221001}};
// Same pattern with two text buttons: 6 and 8 are the dividers behind them and 9 is the filler.
// LayoutPage repeats these ids as well.
const SButton kDataBaseButtons[] = {{5, L"File", 167, 0x1221001},
                                    {6, L"", 217, 0x1021001},
                                    {7, L"Update Key", 161, 0x1221001},
                                    {8, L"", 217, 0x1021001},
                                    {9, L"", NoIcon, 0x1221001}};

// The row's length is deduced from the array, so a button added to a table needs no count. A
// button that could not be created is skipped and the rest still appear.
template <size_t N> void AddButtons(CGui_Window* lpPage, const SButton (&kButtons)[N])
{
    for (const SButton& b : kButtons)
        if (CGui_Button* lpButton = CEngine_Gui::AddFlaggedButton(lpPage, b.dwID, b.lpText, b.dwIcon, b.dwRender))
            lpButton->SetBackColor(CMath_Color(0xD7D7D7ul));
}

// A control that does not exist is passed over, so a layout can run while a page is still being
// built.
void Place(CGui_Window* lpPage, unsigned long dwID, int x, int y, int w, int h)
{
    if (CGui_Window* lpControl = lpPage->GetControl(dwID))
        lpControl->SetPosition(x, y, w, h);
}

// GetControl returns the base window, hence the cast. Zero stands for a missing control and for
// one that is not a button; the controls after it then move left.
int OptimalWidth(CGui_Window* lpPage, unsigned long dwID)
{
    CGui_Button* lpButton = dynamic_cast<CGui_Button*>(lpPage->GetControl(dwID));
    return lpButton ? static_cast<int>(lpButton->GetOptimalWidth()) : 0;
}

CGui_TreeEx* AddTree(CGui_Window* lpPage, unsigned long dwID, unsigned long dwRender)
{
    CGui_TreeEx* lpTree = lpPage->AddTreeEx(dwID, dwRender, 0);
    if (lpTree)
    {
        lpTree->SetTextColor(CMath_Color(0x2F504Bul));
        lpTree->SetBackColor(CMath_Color(0xFFFFFFul));
    }
    return lpTree;
}

// Lets InitGui treat a panel that was not created like a panel without a window: in both cases the
// block that fills the page is skipped.
CGui_Window* PanelWindow(CGui_PanelHolder::Node* lpNode) { return lpNode ? lpNode->lpWindow : nullptr; }

// The script's resource path without the resource tree's root name and its
// separator (the first five characters); empty without a script.
std::wstring ScriptPath(CEngine_ScriptSystem* lpSystem, CEngine_ScriptedObject* lpObject)
{
    // The tests run from left to right, so the manager is asked for a path just when the handle is
    // valid and both the system and its manager exist.
    CEngine_ScriptedObject::ScriptHandle hScript = lpObject->GetScript();
    CSys_String kPath;
    if (!hScript.IsValid() || !lpSystem || !lpSystem->GetScriptManager() ||
        lpSystem->GetScriptManager()->GetObjectPathAndName(hScript, kPath) != Res_Ok)
        return L"";
    // The length test keeps the pointer inside the string: a path of five characters gives an
    // empty result, one of six gives its last character.
    return kPath.StrLen() > 5 ? kPath.Get() + 5 : L"";
}
} // namespace

// ---------------------------------------------------------------------------
// Building and layout

Result CDialog_Scripts::InitGui(CGui_Window* lpPage)
{
    // Stored before the test, so a null page also clears the member. That case counts as success,
    // and the other methods check the windows they use.
    lpWindow = lpPage;
    if (!lpPage)
        return Res_Ok;
    // Set before the children are added, so that size messages arriving during the build already
    // reach LayoutPage, which recognises this page by the lpWindow assigned above.
    lpPage->SetMessageFunction(Forward<&CDialog_Scripts::GuiMessageCallback>, this);
    lpPanelHolder = lpPage->AddPanelHolder(Control_PanelHolder, 0x27801, 0);
    if (lpPanelHolder)
    {
        // Room for the separators until the page gets its size.
        lpPanelHolder->SetPosition(0, 2, NominalWidth, NominalHeight);
        lpPanelHolder->SetTextColor(CMath_Color(0xFFFFFFul));
        lpPanelHolder->SetBackColor(CMath_Color(0xD9D9D9ul));
        lpPanelHolder->SetBorderBetweenPanels(7);
        lpPanelHolder->SetChildWindowBorderInset(0);
        lpPanelHolder->SetPanelRenderFlags(0x27801);
        CGui_PanelHolder::Node *lpLeft = nullptr, *lpRight = nullptr;
        // The first split makes a left and a right half, and each half is split once more below,
        // which gives the four pages. The node pointers stay null if a split fails, and the pages
        // that depend on it are then left out.
        lpPanelHolder->AddPanel(nullptr, Separator, 1, L"Script Editor", L"Language DataBase", &lpLeft, &lpRight);
        CGui_PanelHolder::Node *lpObjects = nullptr, *lpEntries = nullptr, *lpEditor = nullptr, *lpText = nullptr;
        if (lpLeft)
            lpPanelHolder->AddPanel(lpLeft, Separator, 0, L"Scriptable Objects", L"Language Entries", &lpObjects,
                                    &lpEntries);
        if (CGui_Window* w = PanelWindow(lpObjects))
        {
            w->SetMessageFunction(Forward<&CDialog_Scripts::GuiMessageCallback_ScriptObjects>, this);
            lpScriptObjects = AddTree(w, Control_ScriptObjects, 0x1807901);
            // Has to follow the assignment of lpScriptObjects: without that pointer the update
            // returns Res_Error and the tree would stay empty.
            UpdateTree_Scripts();
        }
        if (CGui_Window* w = PanelWindow(lpEntries))
        {
            w->SetMessageFunction(Forward<&CDialog_Scripts::GuiMessageCallback_LanguageEntries>, this);
            AddButtons(w, kEntriesButtons);
            lpLanguageTree = AddTree(w, Control_LanguageTree, 0x1007901);
            UpdateTree_Language();
        }
        if (lpRight)
            lpPanelHolder->AddPanel(lpRight, Separator, 0, L"Script Editor", L"Language DataBase", &lpEditor, &lpText);
        if (CGui_Window* w = PanelWindow(lpEditor))
        {
            w->SetMessageFunction(Forward<&CDialog_Scripts::GuiMessageCallback_ScriptEditor>, this);
            lpScriptEditor = w->AddScriptEditor(Control_ScriptEditor, 0x100F901, 0);
            if (lpScriptEditor)
            {
                lpScriptEditor->SetTextColor(CMath_Color(0xFF000000ul));
                lpScriptEditor->SetBackColor(CMath_Color(0xCBCDD2ul));
                lpScriptEditor->InitializeChildWindows(ScriptTemplates);
                // The editor is registered with kScriptSystem, the same system DropScriptObject
                // passes along when an object is dropped on it.
                RegisterScriptSystemObjects(kScriptSystem, lpScriptEditor, 0);
            }
        }
        if (CGui_Window* w = PanelWindow(lpText))
        {
            w->SetMessageFunction(Forward<&CDialog_Scripts::GuiMessageCallback_LanguageDataBase>, this);
            lpRichEdit = w->AddRichEdit(Control_RichEdit, 0x1007901, 0);
            if (lpRichEdit)
            {
                lpRichEdit->SetTextColor(CMath_Color(0xFF000000ul));
                lpRichEdit->SetBackColor(CMath_Color(0xCBCDD2ul));
                lpRichEdit->SetLexer(2);
                lpRichEdit->LoadKeywordsFromFile(0, L"plugins\\plugin_scribe\\code_keywords.txt");
                lpRichEdit->LoadStylesFromFile(L"plugins\\plugin_scribe\\code_styling.txt");
            }
            AddButtons(w, kDataBaseButtons);
        }
        // The flags apply to the panels that exist at this point, so this comes after the last
        // AddPanel. The stored layout follows for the same reason and replaces the default
        // separator positions.
        lpPanelHolder->SetFlagsToAllPanels(CGui_PanelHolder::Panel_TitleBar);
        if (lpCommon && lpCommon->GetConfig())
            lpPanelHolder->LoadFromConfig(lpCommon->GetConfig(), LayoutKey);
    }
    lpPage->Show();
    // Comes last because LayoutPage can place just the controls that exist by then.
    lpPage->Resize();
    return Res_Ok;
}

// Every page lays itself out on WM_SIZE; the layouts by control id.
Result CDialog_Scripts::LayoutPage(CGui_Window* lpPage)
{
    // The stored size is brought up to date first; the positions below are computed from it.
    lpPage->RefreshSize();
    const int w = lpPage->GetWidth(), h = lpPage->GetHeight();
    // A hidden page has no size yet: the holder would clamp its
    // separators to nothing.
    if (lpPage == lpWindow && w > 4 && h > 2)
        Place(lpPage, Control_PanelHolder, 0, 2, w - 4, h - 2);
    // One layout method serves the holder's page and the four docked pages. A page is recognised
    // by the control it contains, and the null tests cover messages that arrive before that
    // control is created.
    if (lpScriptObjects && lpScriptObjects->GetParent() == lpPage)
        Place(lpPage, Control_ScriptObjects, 0, 0, w - 1, h - 1);
    if (lpScriptEditor && lpScriptEditor->GetParent() == lpPage)
        Place(lpPage, Control_ScriptEditor, 0, 0, w, h);
    if (lpPage->GetControl(Control_EntriesFile))
    {
        // With a page width of 300 and a button 60 wide, the button covers 2 to 62, the divider 62
        // to 67, and the filler starts at 67 with width 232, ending at 299, one pixel short of the
        // edge. The tree starts at 22, under the row.
        const int b = OptimalWidth(lpPage, 10);
        Place(lpPage, 10, 2, 2, b, 21);
        Place(lpPage, 11, b + 2, 2, 5, 21);
        Place(lpPage, 12, b + 7, 2, w - b - 8, 21);
        Place(lpPage, Control_LanguageTree, 0, 22, w - 1, h - 23);
    }
    if (lpPage->GetControl(Control_KeyFile))
    {
        // x is where the filler begins, after two buttons and two dividers. For widths 60 and 90
        // the second button starts at 67, its divider at 157, and x is 162.
        const int b5 = OptimalWidth(lpPage, 5), b7 = OptimalWidth(lpPage, 7), x = b5 + b7 + 12;
        Place(lpPage, 5, 2, 2, b5, 21);
        Place(lpPage, 6, b5 + 2, 2, 5, 21);
        Place(lpPage, 7, b5 + 7, 2, b7, 21);
        Place(lpPage, 8, b5 + 7 + b7, 2, 5, 21);
        Place(lpPage, 9, x, 2, w - x - 1, 21);
        Place(lpPage, Control_RichEdit, 0, 22, w - 1, h - 1);
    }
    // One redraw after the last move, so the page is not painted for each control in turn.
    lpPage->Redraw();
    return Res_Ok;
}

// Handles what the pages have in common and hands the window back through lpPage. An unknown
// window and a message the page must handle itself both give Res_Error, so a caller with more to
// do has to look at lpPage to tell them apart.
Result CDialog_Scripts::PageMessage(HWND hWnd, unsigned int uMessage, CGui_Window*& lpPage)
{
    lpPage = CGui_Window::GetWindowFromHwnd(hWnd);
    return lpPage && uMessage == WM_SIZE ? LayoutPage(lpPage) : Res_Error;
}

Result CDialog_Scripts::GuiMessageCallback(HWND hWnd, unsigned int uMessage, unsigned long long, long long)
{
    CGui_Window* lpPage = nullptr;
    return PageMessage(hWnd, uMessage, lpPage);
}

Result CDialog_Scripts::GuiMessageCallback_ScriptEditor(HWND hWnd, unsigned int uMessage, unsigned long long,
                                                        long long)
{
    CGui_Window* lpPage = nullptr;
    return PageMessage(hWnd, uMessage, lpPage);
}

// ---------------------------------------------------------------------------
// The scriptable objects

CEngine_ScriptedObject* CDialog_Scripts::GetItemObject(unsigned long dwUserValue) const
{
    // User values count from 1 so that 0 can mean "no object": value 3 is the element at index 2.
    // A value beyond the list also gives null rather than a read past its end.
    return dwUserValue && dwUserValue <= kItemObjects.size() ? kItemObjects[dwUserValue - 1] : nullptr;
}

Result CDialog_Scripts::UpdateTree_Scripts()
{
    if (!lpCommon || !lpScriptObjects)
        return Res_Error;
    TTree<SGui_TreeData>* t = lpScriptObjects->GetTree();
    // The keys and kItemObjects must be emptied together, because the keys' user values are
    // positions in that list. The list holds plain pointers to objects owned elsewhere, so it
    // needs a rebuild once such an object is gone.
    t->DeleteAll();
    kItemObjects.clear();
    CWorldData& kWorld = lpCommon->GetWorld();
    CEngine_ScriptSystem* lpSystem = kWorld.GetScriptSystem();
    // Adds one entry; the slashes in its path name the folders above it. The order of the calls
    // matters: OpenScriptMenu identifies a folder by its index, with level scripts at 0, regions
    // at 1, sectors at 2, materials at 3 and entities at 4.
    auto Add = [&](const std::wstring& kPath, unsigned long dwIcon, CEngine_ScriptedObject* lpObject,
                   const std::wstring& kScript) {
        SGui_TreeData* k = t->CreateKey(kPath.c_str(), 1, nullptr);
        if (!k)
            return;
        k->iIcon = static_cast<int>(dwIcon);
        k->dwFlags = GTF_Draggable;
        k->iHeight = 20;
        k->kText.Write(L" [%s]", kScript.c_str());
        if (lpObject)
        {
            // Pushed first and numbered by the new size, which yields the one-based value
            // GetItemObject expects. Entries without an object get no number and so offer no menu.
            kItemObjects.push_back(lpObject);
            k->dwUserValue = static_cast<unsigned long>(kItemObjects.size());
        }
    };
    // The icon depends on the script data and the bracketed text on the script handle. They are
    // read separately, so an entry can show a path together with the icon for "no script".
    auto AddScripted = [&](const std::wstring& kPath, CEngine_ScriptedObject* lpObject) {
        Add(kPath, lpObject->GetScriptData() ? Icon_Script : Icon_NoScript, lpObject, ScriptPath(lpSystem, lpObject));
    };
    AddScripted(L"Level Scripts/Level Script", kWorld.GetLevel()->GetScriptedObject());
    CKyr_EnvironmentEditor* lpEnvironment = kWorld.GetEnvironmentEditor();
    const unsigned long dwRegions = lpEnvironment ? lpEnvironment->GetNumRegions() : 0;
    for (unsigned long i = 0; i < dwRegions; ++i)
        if (CKyr_Region* lpRegion = lpEnvironment->GetRegion(i))
            AddScripted(std::wstring(L"Region Scripts/") + lpRegion->GetName(), lpRegion);
    // The placeholder keeps the region folder in the tree when there are no regions; otherwise the
    // folders after it would move up by one index.
    if (!dwRegions)
        Add(L"Region Scripts/-", Icon_Placeholder, nullptr, L"");
    // Created without any entries so that it holds index 2 and the entity folder can come out at
    // index 4.
    t->CreateFolder(L"Sector Scripts", 1);
    for (unsigned long i = 0; i < NumMaterialScripts; ++i)
        Add(L"Material Scripts/Material " + std::to_wstring(i), Icon_Placeholder, nullptr, L"");
    // Named entities under "Entity Scripts"; without any the folder is
    // absent and the emitters take its place.
    CKyr_LevelEditor* lpLevelEditor = kWorld.GetLevelEditor();
    const unsigned long dwEntities = lpLevelEditor ? lpLevelEditor->GetNumEntities() : 0;
    for (unsigned long i = 0; i < dwEntities; ++i)
    {
        const wchar_t* lpName = lpLevelEditor->GetEntityName(i);
        // Entities without a name are left out, as the name is the last part of the key's path.
        if (!lpName || !*lpName)
            continue;
        CSys_String kScript;
        lpLevelEditor->GetEntityScriptName(i, kScript);
        const unsigned long dwIcon = lpLevelEditor->DoesEntityHaveScript(i) ? Icon_Script : Icon_NoScript;
        Add(std::wstring(L"Entity Scripts/") + lpName, dwIcon, lpLevelEditor->GetEntityScriptObject(i),
            kScript.Get() ? kScript.Get() : L"");
    }
    TPArray<CKyr_CreatureEmitter>& kEmitters = kWorld.GetAISystem()->GetEmitters();
    // When no entity is named, this folder takes index 4, the one OpenScriptMenu reads as
    // entities. The emitters are added without an object, so a click on one is turned away before
    // the index is looked at.
    for (unsigned long i = 0; i < kEmitters.GetNumItems(); ++i)
        Add(std::wstring(L"Creature Emitter Scripts/") + kEmitters[i]->GetName(), Icon_NoScript, nullptr, L"");
    if (!kEmitters.GetNumItems())
        Add(L"Creature Emitter Scripts/-", Icon_Placeholder, nullptr, L"");
    // Done after the last key is created, since it changes the keys already in the tree.
    lpScriptObjects->ModifyTreeFlags(GTF_Collapsed, 1, 1, 0);
    ::SendMessageW(lpScriptObjects->GetHwnd(), GuiChange, 0, 0);
    return Res_Ok;
}

// The menu of a key item with an object, chosen by the click's index path.
Result CDialog_Scripts::OpenScriptMenu(const SGui_TreeClickInfoEx* lpClick)
{
    // A depth of 2 means a folder and an item in it, so clicks on a folder itself or beside the
    // keys open no menu.
    if (!lpCommon || !lpClick || lpClick->dwKind != SGui_TreeClickInfoEx::KindKey || lpClick->dwDepth < 2)
        return Res_Error;
    SGui_TreeData* lpItem = lpScriptObjects->GetKey(lpClick->dwDepth, lpClick->dwPath);
    CEngine_ScriptedObject* lpObject = lpItem ? GetItemObject(lpItem->dwUserValue) : nullptr;
    if (!lpObject)
        return Res_Error;
    // Compared with the order in which UpdateTree_Scripts creates the folders; both places must
    // change together. Level and region items must lie exactly two deep, while an entity item may
    // lie deeper.
    const unsigned long dwFolder = lpClick->dwPath[0];
    const wchar_t* lpTitle = nullptr;
    if (dwFolder == 0 && lpClick->dwDepth == 2)
        lpTitle = L"LEVEL SCRIPT OPTIONS";
    else if (dwFolder == 1 && lpClick->dwDepth == 2)
        lpTitle = L"REGION SCRIPT OPTIONS";
    else if (dwFolder == 4)
        lpTitle = L"ENTITY SCRIPT OPTIONS";
    CGui_PopupMenu kMenu;
    if (!lpTitle || kMenu.Create(lpScriptObjects, lpTitle) != Res_Ok)
        return Res_Error;
    kMenu.AddItem(L"Load Script...", nullptr, 1, 61, 0);
    kMenu.AddSeparator();
    kMenu.AddItem(L"Edit This Script", nullptr, 2, 119, 0);
    kMenu.AddSeparator();
    kMenu.AddItem(L"Remove Script", nullptr, 3, 60, 0);
    POINT p;
    GetCursorPos(&p);
    // The command gets lpObject and not lpItem, because loading and removing rebuild the tree and
    // thereby delete the clicked key.
    const unsigned long dwChoice = kMenu.Open(p.x, p.y, 2);
    kMenu.Destroy();
    if (dwChoice == CGui_PopupMenu::Dismissed)
        return Res_Ok;
    return ExecuteScriptCommand(dwChoice, lpObject, nullptr);
}

// Runs a command of the script menu: 1 loads, 2 edits, 3 removes. With lpPath given, loading uses
// that script directly; with null, as from the menu, the user is asked for a file.
Result CDialog_Scripts::ExecuteScriptCommand(unsigned long dwCommand, CEngine_ScriptedObject* lpObject,
                                             const wchar_t* lpPath)
{
    if (!lpCommon || !lpObject)
        return Res_Error;
    CEngine_ScriptSystem* lpSystem = lpCommon->GetWorld().GetScriptSystem();
    if (dwCommand == 1)
    {
        // Declared outside the inner block because lpPath may point into it until CreateScript has
        // been called.
        wchar_t szPath[CFile_System::BufferSize] = L"";
        if (!lpPath)
        {
            // The dialog keeps the choice inside the working folder; the
            // script is named by its path below it.
            if (CFile_System::GetRelativeLoadName(GetRootPath(), L"Script File", L"script", L"",
                                                  lpWindow ? lpWindow->GetHwnd() : nullptr, szPath) != Res_Ok)
                return Res_Ok;
            lpPath = szPath;
        }
        // The script is set first, as the data is then created for it. The tree is rebuilt
        // whatever the two calls return, and its icon shows whether the object now has data.
        lpObject->CreateScript(lpSystem, lpPath);
        lpObject->CreateScriptData(lpSystem);
        return UpdateTree_Scripts();
    }
    if (dwCommand == 2)
    {
        if (lpScriptEditor)
            lpScriptEditor->InitializeScriptedObject(lpSystem, lpObject);
        if (lpWindow)
            lpWindow->Redraw();
        return Res_Ok;
    }
    if (dwCommand == 3)
    {
        // Removes the object's script data and leaves the object itself in place, so it stays in
        // the tree and its icon is read again by the rebuild.
        lpObject->DestroyScriptData();
        return UpdateTree_Scripts();
    }
    return Res_Error;
}

// Accepts a drop just on the editor's node workspace; any other target window, including the rest
// of the editor, gives Res_Error.
Result CDialog_Scripts::DropScriptObject(HWND hTarget)
{
    if (!lpScriptEditor || !lpScriptEditor->GetNodeWorkspace() ||
        hTarget != lpScriptEditor->GetNodeWorkspace()->GetHwnd())
        return Res_Error;
    // The message names the target but not the dragged item, so the selected key is taken for it.
    // A placeholder has no object, and null is then handed to the editor.
    SGui_TreeData* lpItem = lpScriptObjects ? lpScriptObjects->GetSelectedKey() : nullptr;
    lpScriptEditor->InitializeScriptedObject(&kScriptSystem, lpItem ? GetItemObject(lpItem->dwUserValue) : nullptr);
    if (lpWindow)
        lpWindow->Redraw();
    return Res_Ok;
}

Result CDialog_Scripts::GuiMessageCallback_ScriptObjects(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                                         long long lParam)
{
    CGui_Window* lpPage = nullptr;
    // Leaves here for an unknown window or a size message, which PageMessage has dealt with. Other
    // messages go on although r is Res_Error.
    if (const Result r = PageMessage(hWnd, uMessage, lpPage); !lpPage || uMessage == WM_SIZE)
        return r;
    // What lParam holds depends on the message: a pointer to the click's data for a right click,
    // tested for null first, and the target's window handle for a drop.
    if (uMessage == GuiRightClick && wParam == Control_ScriptObjects && lParam)
        OpenScriptMenu(reinterpret_cast<const SGui_TreeClickInfoEx*>(lParam));
    else if (uMessage == GuiDropped && wParam == Control_ScriptObjects)
        DropScriptObject(reinterpret_cast<HWND>(lParam));
    return Res_Error;
}
