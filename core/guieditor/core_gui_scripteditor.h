// CGui_ScriptEditor: edits the node-graph script of one scripted object and
// keeps the running script up to date. It holds a node workspace (child 0)
// for the graph, a tree of the declared node kinds (child 6), five buttons
// (1 load, 2 save as, 3 save, 4 execute, 5 event choice) and the link to a
// script system; neither the system nor the object is owned.
//
// Node kinds of AddNode: 0 events (extra argument "state", the name joins
// the event list), 1 object types ("value", which may take a file kind),
// 2 functions (nothing extra), 3 system nodes ("nodename"). Declaration
// lines are "keyword:" followed by blanks and a value; a node's link slots
// are its "flowout:" and "input:" pins, its output pins its "flowin:" and
// "output:" pins, in declaration order.
//
// After every change of the graph (WM_USER+106 from the workspace) the
// editor stops the running scripts, compiles the graph into the object's
// script, rebuilds the object's script data and sends WM_USER+106 to its
// parent.
#pragma once

#include "core_api.h"
#include "core_file_parser.h"
#include "core_gui_nodeworkspace.h"
#include "core_gui_window.h"
#include "core_scriptsystem_scriptedobject.h"
#include "core_scriptsystem_system.h"
#include "core_system_string.h"
#include "core_templates.h"

class CGui_Tree;

class CORE_API CGui_ScriptEditor : public CGui_Window
{
public:
    enum : unsigned long
    {
        Kind_Event = 0,
        Kind_ObjectType = 1,
        Kind_Function = 2,
        Kind_System = 3,
        MaxArgumentName = 31,
        None = 0xFFFFFFFF,
        // Posted to itself: lays the tree out after a run of declarations.
        TreeLayoutMessage = WM_APP + 0x105,
    };

    CGui_ScriptEditor();
    ~CGui_ScriptEditor() override;

    // The visible child window (no control id of its own); logs
    // "Core::CGui_ScriptEditor: failed to create window (%d)" on failure.
    Result Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags);
    Result Destroy() { return Res_Ok; }
    // Makes the children and reads the node template file into the workspace.
    Result InitializeChildWindows(const wchar_t* lpTemplateFile);
    Result SetScriptFileData(const wchar_t* lpTitle, const wchar_t* lpExtension, const wchar_t* lpFolder);

    // One declared node kind: a template of the workspace and a tree key.
    // 0 without tree or workspace, for null or empty lines, or without a
    // "name:" line. A "file:" line needs a folder and an extension; one
    // word is skipped with a log line.
    Result AddNode(const wchar_t** lpLines, unsigned long dwKind);
    Result ClearTree();

    // Attaches an object (asking for a script file when it has none) and
    // compiles its graph; see the message boxes in the source. 0 for a null
    // system or object (after saying so) and for a cancelled file dialog.
    Result InitializeScriptedObject(CEngine_ScriptSystem* lpSystem, CEngine_ScriptedObject* lpObject);

    CGui_NodeWorkspace* GetNodeWorkspace() { return lpWorkspace; }
    CGui_Tree* GetNodeTree() { return lpTree; }
    CEngine_ScriptedObject* GetScriptedObject() { return lpObject; }
    CEngine_ScriptSystem* GetScriptSystem() { return lpSystem; }
    unsigned long GetSelectedEvent() const { return dwSelectedEvent; }
    TPArray<CSys_String, 128>& GetEventNames() { return kEventNames; }

    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;

    // A key for the path below the tree's current folder (folders made as
    // needed), flags 16, user data = the first template titled lpName.
    Result _AddEntry(CGui_Tree* lpTargetTree, const wchar_t* lpPath, unsigned long dwIcon, const wchar_t* lpName);
    // A new script file holding an empty block ("{" and "}"); Res_Error
    // when it cannot be written (the editor then says so and attaches nothing).
    static Result WriteEmptyScript(const wchar_t* lpPath);
    // After a graph was loaded: every node laid out again and given the
    // argument user data (list and file-kind numbers) of its template.
    Result _UpdateNodeUserData();

private:
    struct SPending;
    void Layout(int iNewWidth, int iNewHeight);
    void OnButton(unsigned long dwButton);
    void OnDropped(unsigned long dwSender, long long qlParam);
    // Loads a graph file (relative to the working folder) into the workspace,
    // refreshes the argument links and redraws; the compile follows when a
    // system is attached.
    void LoadScriptGraph(const wchar_t* lpRelativePath);
    // Compiles the graph into the object's script and rebuilds its data.
    Result Recompile();
    void AttachPending(CGui_Workspace2::CFragmentItem* lpTemplate, SPending& kPending);
    Result AskForScript(CEngine_ScriptSystem* lpNewSystem, CEngine_ScriptedObject* lpNewObject);
    Result CreateEmptyScript(CEngine_ScriptSystem* lpNewSystem, CEngine_ScriptedObject* lpNewObject);

    CEngine_ScriptSystem* lpSystem;
    CEngine_ScriptedObject* lpObject;
    CGui_Tree* lpTree;
    CGui_NodeWorkspace* lpWorkspace;
    unsigned long dwSelectedEvent;
    TPArray<CSys_String, 128> kEventNames;
    CSys_String kDialogTitle, kDialogExtension, kDialogFolder;
    CFile_Parser kParser;
    int bTreeLayoutPending;
};
