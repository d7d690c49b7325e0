// The material editor's panels and page data: the "Materials" tree panel,
// the "Nodes" and "Templates" panels of the node editor, the fragment
// editor, the material animator's parameters and the post-processing
// operations.
//
// Today each panel keeps its links (parent, document, graphics system) and
// its window, and its steps answer 1 without building controls; the pages'
// own work fills them in. Main thread only.
#pragma once

#include <windows.h>

#include "core_file_virtualmemory.h"
#include "core_graphics_fragment.h"
#include "core_math_vector.h"
#include "core_system_string.h"
#include "plugin_material_animation.h"
#include "core_system_nodeobject.h"
#include "core_templates.h"
#include "kyr_editor_plugin_pages.h"

class CDialog_Common;
class CEngine_AnimationSet;
class CGraphics_System;
class CGui_TreeEx;
class CGui_Window;

// What every panel shares: links, window and the no-op steps.
class CMaterialPanel : public CSys_NodeObject
{
public:
    CMaterialPanel() = default;
    CMaterialPanel(const CMaterialPanel&) = delete;
    CMaterialPanel& operator=(const CMaterialPanel&) = delete;

    Result Create() { return Res_Ok; }
    Result Destroy() { return Res_Ok; }
    Result SetDocument(CDialog_Common* lp)
    {
        lpDocument = lp;
        return Res_Ok;
    }
    Result SetGS(CGraphics_System* lp)
    {
        lpGS = lp;
        return Res_Ok;
    }
    // Builds the panel's controls on its page.
    virtual Result InitGui(CGui_Window* lpPage);
    Result Analyze() { return Res_Ok; }
    Result MoveTime(float) { return Res_Ok; }
    Result Invalidate() { return Res_Ok; }
    Result Restore() { return Res_Ok; }
    // Show or hide the panel's window; nothing without one.
    Result Show();
    Result Hide();

    CDialog_Common* lpDocument = nullptr;
    CGraphics_System* lpGS = nullptr;
    CGui_Window* lpPageWindow = nullptr; // the page it builds on
    CGui_Window* lpWindow = nullptr;     // its own window, made by InitGui
};

// The first loaded fragment whose file name is exactly lpName (a node's
// name); null when none, for a null name or without a fragment list.
CGraphics_FragmentData* FindFragmentByName(TPArray<CGraphics_FragmentData>* lpList, const wchar_t* lpName);

// The text of the box shown when a drop needs a usable current material.
extern const wchar_t* const NoMaterialWarning;
// 1 when the current slot can take nodes: it has a material that is
// loaded and whose name does not begin with "unknown".
int CurrentSlotUsable(CDialog_Common* lpDocument);

// "Nodes": a tree of every loaded fragment, keys dragged onto a workspace.
// lpDocument is the document (the shell's lpCommon).
class CDialog_MaterialNodes : public CMaterialPanel
{
public:
    // Keeps the page, adds the tree (id 0) and fills it. Res_Ok.
    Result InitGui(CGui_Window* lpPage) override;
    // WM_SIZE: the tree fills the page less 2 pixels (1). WM_USER+112 with
    // wparam 0 (a key dropped; lparam the window under the cursor): on the
    // material workspace the fragment is added at the cursor when the
    // current slot is usable, else the "WARNING!!!" box shows; on the
    // post-processing workspace it is added without that check; each
    // addition sends (1, 0) to the parent. 0.
    Result GuiMessageCallback(HWND hWnd, unsigned int uMessage, unsigned long long qwParam, long long qlParam);
    // Rebuilds the current material, then (reset 1 empties the tree first)
    // the 31 fixed folders in order and one key per fragment under
    // ">" + folder + "\" + display name (icon 12, flags 0x10, user value
    // the fragment index); every folder open. Res_Error without a tree.
    Result UpdateFragmentsTree(int bReset);

    CGui_TreeEx* lpTree = nullptr;
};

// The walk that collects template files below a root folder: every file
// whose extension is ".material" or a leading part of it (".mat"), by its
// path below the root ("metal\brushed.material"), in walk order.
class CTreeTemplate : public CFile_TreeParser
{
public:
    explicit CTreeTemplate(TPArray<CSys_String, 128>* lpTarget) : lpFiles(lpTarget) {}
    ~CTreeTemplate() = default;
    // Walks lpRoot (a full path) and its sub-folders. Res_Ok.
    Result Walk(const wchar_t* lpRoot);
    Result OnFile(const wchar_t* lpFolder, const wchar_t* lpName, const wchar_t* lpExtension, void*) override;

private:
    TPArray<CSys_String, 128>* lpFiles;
    const wchar_t* lpRootFolder = nullptr;
};

// "Templates": the template materials of "materials\templates", one of
// which dragged onto the material workspace replaces the current
// material's content. Owns TemplateFiles: never copied.
class CDialog_MaterialTemplates : public CMaterialPanel
{
public:
    ~CDialog_MaterialTemplates() override { TemplateFiles.DeleteAll(); }
    // Lists the templates, adds the tree (id 0) and fills it. Res_Ok.
    Result InitGui(CGui_Window* lpPage) override;
    // WM_SIZE as the nodes panel. WM_USER+112 with wparam 0 on the material
    // workspace: the template applies when the current slot is usable, else
    // the "WARNING!!!" box shows. 0.
    Result GuiMessageCallback(HWND hWnd, unsigned int uMessage, unsigned long long qwParam, long long qlParam);
    // One key per template (icon 66, flags 0x10, user value its index);
    // reset 1 empties the tree first. Res_Error without a tree.
    Result UpdateTemplateTree(int bReset);
    // Loads the template (a path below the working folder) into the current
    // slot, saves it over the material's own file and loads that again.
    // A template that gives no material leaves the file as it was: the
    // save is skipped with a level-2 log line and the material is loaded
    // back. Res_Error without a current material.
    Result _CreateGraphFromTemplate(const wchar_t* lpPath);

    CGui_TreeEx* lpTree = nullptr;
    TPArray<CSys_String, 128> TemplateFiles; // paths below "materials\templates"
    // The folder walked (a test may point it elsewhere), below the working folder.
    const wchar_t* lpTemplateFolder = L"materials\\templates";
};

// The fragment editor panel. The shell makes and ends it with itself;
// nothing calls its InitGui.
class CDialog_FragmentEditor : public CMaterialPanel
{
public:
    // Takes the window (redrawn on WM_SIZE, 1; other messages 0), shows and
    // sizes it. Res_Ok; Res_Error for a null window.
    Result InitGui(CGui_Window* lpNewWindow);
};

// One post-processing operation: the arguments of the post-processor's
// ExecuteOperator, in memory only. 0xFFFFFFFF is "none" for a target (the
// back buffer) and a source.
struct SPPOpCodeData
{
    unsigned long dwOperator = 0;           // 0 .. 14
    unsigned long dwTarget = 0xFFFFFFFF;    // the texture node's "resource"
    unsigned long dwSourceA = 0xFFFFFFFF;   // first input's "resource"
    unsigned long dwSourceB = 0xFFFFFFFF;   // second input's "resource"
    CMath_Vector3 vParameters;              // the operator's "x", "y", "z"
};

// The post-processor's operators the editor knows, by number: the material
// file each one draws with ("shaders\postprocessing"). 14 is accepted with
// no material; 15 and above are dropped.
enum : unsigned long
{
    PPOperatorMaterials = 14,
    PPOperatorLimit = 15,
};
extern const wchar_t* const PPOperatorFiles[PPOperatorMaterials];

// The "Materials" page.
#include "plugin_material_materialtree.h"
