// CDialog_Scripts: the "Scripts and Languages" panel of the world plug-in.
// Its script system runs the level's scripts (the plug-in registers the
// game's script nodes with it and makes its script user data the plug-in's
// record). Four docked pages: "Scriptable Objects" (a tree of what in the
// level can carry a script, with a menu to load, edit or remove it, and a
// drag onto the script editor), "Script Editor", "Language Entries" (the
// language database as a tree, with menus to add, rename, delete and copy
// folders and keys, and to load and save the database) and "Language
// DataBase" (the text of one key, "Update Key" writes it back). The shell
// part (the script system, the page, showing and hiding) lives in
// shell/; the pages' code in panels/plugin_world_scriptspanel.cpp and
// panels/plugin_world_languagepanel.cpp.
//
// Main thread only. Not copyable.
#pragma once

#include "core_graphics_system_object.h"
#include "core_scriptsystem_system.h"
#include "core_system_nodeobject.h"
#include "core_system_string.h"
#include "core_templates.h"

#include <windows.h>

#include <string>
#include <vector>

class CDialog_Common;
class CEngine_ScriptedObject;
class CSys_Language;
struct SGui_TreeClickInfoEx;
class CGui_PanelHolder;
class CGui_RichEdit;
class CGui_ScriptEditor;
class CGui_TreeEx;
class CGui_Window;

class CDialog_Scripts : public CSys_NodeObject, public CGraphics_System_Object
{
public:
    // Control ids of the pages.
    enum : unsigned long
    {
        Control_PanelHolder = 0,
        Control_ScriptObjects = 1,
        Control_LanguageTree = 2,
        Control_ScriptEditor = 3,
        Control_RichEdit = 4,
        Control_KeyFile = 5,
        Control_UpdateKey = 7,
        Control_EntriesFile = 10,
    };

    CDialog_Scripts();
    ~CDialog_Scripts() override = default;
    CDialog_Scripts(const CDialog_Scripts&) = delete;
    CDialog_Scripts& operator=(const CDialog_Scripts&) = delete;

    Result HandleMessage(CSys_NodeObject*, unsigned long, unsigned long, void*) override { return Res_Ok; }

    // Builds the four pages on the tab page (the separators at 300 pixels
    // unless the settings hold ">script_panelholder") and fills both trees.
    // 1.
    Result InitGui(CGui_Window* lpPage);
    // The scriptable objects: "Level Scripts", "Region Scripts" ("-" without
    // regions), the empty "Sector Scripts", "Material Scripts" (32
    // placeholders), "Entity Scripts" (named entities), "Creature Emitter
    // Scripts" ("-" without emitters); every folder collapsed. 0 without a
    // common object or tree.
    Result UpdateTree_Scripts();
    // The database as a tree (keys with empty texts left out), collapsed.
    // 0 without a common object.
    Result UpdateTree_Language();
    // The key's text into the editor (a missing key is made with an empty
    // text; a missing folder changes nothing). 0 without a database.
    Result GetRichTextFromKey(const wchar_t* lpPath);
    // The editor's text into the edited key (cut at the database's 32,767
    // characters, with a log line). 0 without a database or edited key.
    Result GetKeyFromRichText();
    Result ClearEditedKey();
    Result Language_AddFolder(const SGui_TreeClickInfoEx* lpClick, CGui_TreeEx* lpTree, int bInto,
                              const wchar_t* lpName);
    Result Language_AddKey(const SGui_TreeClickInfoEx* lpClick, CGui_TreeEx* lpTree, const wchar_t* lpName);
    Result Language_DeleteFolder(const SGui_TreeClickInfoEx* lpClick, CGui_TreeEx* lpTree);
    // Renames the clicked folder or key (a name dialog, or the given name
    // when not null); refuses a name its parent already holds. 1 when done.
    Result Language_Rename(const SGui_TreeClickInfoEx* lpClick, CGui_TreeEx* lpTree, const wchar_t* lpName);
    Result Language_DeleteKey(const SGui_TreeClickInfoEx* lpClick, CGui_TreeEx* lpTree);
    // The key's path on the clipboard as Unicode text, whole. 1 when done.
    Result Language_CopyKeyPath(const SGui_TreeClickInfoEx* lpClick);
    // "Load Language DataBase From File...": merges the file (relative to the
    // working folder) into the database. "Save Language DataBase To
    // File...": text, raw or spreadsheet by the path's extension. 1 when the
    // file was read or written.
    Result LoadLanguageDataBase(const wchar_t* lpPath);
    Result SaveLanguageDataBase(const wchar_t* lpPath);
    // A name dialog ("Add New Folder", "Add New Key", "Rename Folder",
    // "Rename Key"): 1 with the name, 0 when cancelled.
    static int AskName(HWND hOwner, unsigned long dwDialog, CSys_String& kName);
    enum : unsigned long { Dialog_AddFolder = 0, Dialog_AddKey = 1, Dialog_RenameFolder = 2, Dialog_RenameKey = 3 };

    // The windows' message functions (1 for WM_SIZE, else 0).
    Result GuiMessageCallback(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result GuiMessageCallback_ScriptObjects(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                            long long lParam);
    Result GuiMessageCallback_ScriptEditor(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                           long long lParam);
    Result GuiMessageCallback_LanguageEntries(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                              long long lParam);
    Result GuiMessageCallback_LanguageDataBase(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                               long long lParam);
    // The script menus' actions on the object of an item (ids 1 load with
    // the given relative path or a dialog when null, 2 edit, 3 remove).
    Result ExecuteScriptCommand(unsigned long dwCommand, CEngine_ScriptedObject* lpObject, const wchar_t* lpPath);
    // The object of a scriptable-objects item (its user value), or null.
    CEngine_ScriptedObject* GetItemObject(unsigned long dwUserValue) const;
    // Drops: the dragged item of the tree onto the script editor's
    // workspace window (WM_USER+112's window). 1 when something was shown.
    Result DropScriptObject(HWND hTarget);
    Result DropLanguageKey(HWND hTarget, POINT kScreen);

    CGui_PanelHolder* GetPanelHolder() const { return lpPanelHolder; }
    CGui_TreeEx* GetScriptObjectsTree() const { return lpScriptObjects; }
    CGui_ScriptEditor* GetScriptEditor() const { return lpScriptEditor; }
    CGui_TreeEx* GetLanguageTree() const { return lpLanguageTree; }
    CGui_RichEdit* GetRichEdit() const { return lpRichEdit; }
    const CSys_String& GetEditedKey() const { return strEditedKey; }
    CSys_Language* GetLanguage() const;
    // Show / hide the tab page when it exists (shown only while its tab is
    // the current one). 1.
    Result Activate(unsigned long dwParameter, void* lpData);
    Result Deactivate(unsigned long dwParameter, void* lpData);
    // Stores the separators in the settings (">script_panelholder") and
    // forgets the common object; a second call does nothing. 1.
    Result Destroy();

    Result SetCommon(CDialog_Common* lpNewCommon);
    CDialog_Common* GetCommon() const { return lpCommon; }
    CEngine_ScriptSystem* GetScriptSystem() { return &kScriptSystem; }
    // Copies a script system into the own one: its registries and user data
    // (CEngine_ScriptSystem::CopyRegistriesFrom); the own system keeps its
    // script manager. Null or the own system: nothing changes, 1. 0 when
    // the copy was refused.
    Result SetScriptSystem(const CEngine_ScriptSystem* lpSystem)
    {
        return lpSystem ? kScriptSystem.CopyRegistriesFrom(*lpSystem) : Res_Ok;
    }
    CGui_Window* GetWindow() const { return lpWindow; }

    Result Create() { return Res_Ok; }
    Result Analyze() { return Res_Ok; }
    Result Invalidate() { return Res_Ok; }
    Result Restore() { return Res_Ok; }
    Result MoveTime(float) { return Res_Ok; }
    Result RenderGraphics() { return Res_Ok; }
    Result RenderAudio() { return Res_Ok; }

private:
    Result LayoutPage(CGui_Window* lpPage);
    // Every page's start: its window (null: Res_Error), laid out on WM_SIZE.
    Result PageMessage(HWND hWnd, unsigned int uMessage, CGui_Window*& lpPage);
    Result OpenScriptMenu(const SGui_TreeClickInfoEx* lpClick);
    Result OpenLanguageMenu(const SGui_TreeClickInfoEx* lpClick);
    Result OpenKeyOptions(CGui_Window* lpButton);
    Result OpenFileOptions(CGui_Window* lpButton);
    Result OnLanguageKeyClick(const SGui_TreeClickInfoEx* lpClick);
    std::wstring ClickedKeyPath(const SGui_TreeClickInfoEx* lpClick);

    CDialog_Common* lpCommon;
    CGui_Window* lpWindow;
    CGui_PanelHolder* lpPanelHolder;
    CGui_TreeEx* lpScriptObjects;
    CGui_ScriptEditor* lpScriptEditor;
    CGui_TreeEx* lpLanguageTree;
    CGui_RichEdit* lpRichEdit;
    CEngine_ScriptSystem kScriptSystem;
    CSys_String strEditedKey;
    std::vector<CEngine_ScriptedObject*> kItemObjects; // user value i + 1 of a scriptable-objects item
};
