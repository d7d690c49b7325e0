// The entity editor's panels: their shared base, the workspace panel that
// the entity design, attachment and animated-object panels are, the common
// panel that owns the preview level every panel reaches, and the body parts
// the editor hangs into a preview (presets 0 to 5: female normal, fat,
// slim, male normal, fat, slim; the slim ones have no body files).
//
// Panels report to the plug-in with SendMessageToParent (type, 0, null):
// the workspace panels 1 (refresh the tool window) and 2 (rebuild the
// preview); the track view 1 (rebuild the level), 2 (one more tick and
// frame) and 3 (the camera takes the level's animation set).
//
// The least the plug-in's shell needs of each panel: page, workspace and
// messages; the panels' own editing is theirs. Main thread only.
#pragma once

#include <windows.h>

#include "plugin_entity_preview_level.h"

#include "core_graphics_system_object.h"
#include "core_gui_nodeworkspace.h"
#include "core_system_nodeobject.h"

class CGui_Window;
class CDialog_Common;

// One body part: its node name and file inside the preset's folder (the
// eyes in the head folder).
struct SEntityBodyPart
{
    const wchar_t* lpNode;
    const wchar_t* lpFile;
    int bHead;
};
enum : unsigned long
{
    NumEntityBodyParts = 16,
    NumEntityBodyPresets = 6,
    NumEntitySpaceArguments = 12,
};
// The twelve vector-space arguments of an "Entity" node, in their order:
// "vs_position_x" ... "vs_position_z", then right, up and front.
const wchar_t* GetEntitySpaceArgument(unsigned long dwIndex);
const SEntityBodyPart& GetEntityBodyPart(unsigned long dwIndex);
// The preset's body and head folders; null for the slim presets and past 5.
const wchar_t* GetEntityBodyFolder(unsigned long dwPreset);
const wchar_t* GetEntityHeadFolder(unsigned long dwPreset);

class CDialog_Panel : public CSys_NodeObject, public CGraphics_System_Object
{
public:
    CDialog_Panel() : lpCommon(nullptr), lpPage(nullptr) {}
    ~CDialog_Panel() override {}
    CDialog_Panel(const CDialog_Panel&) = delete;
    CDialog_Panel& operator=(const CDialog_Panel&) = delete;

    Result HandleMessage(CSys_NodeObject*, unsigned long, unsigned long, void*) override { return Res_Ok; }
    virtual Result Create() { return Res_Ok; }
    virtual Result Destroy() { return Res_Ok; }
    virtual Result Invalidate() { return Res_Ok; }
    virtual Result Restore() { return Res_Ok; }
    virtual Result Activate() { return Res_Ok; }
    virtual Result Deactivate() { return Res_Ok; }
    virtual Result MoveTime(float) { return Res_Ok; }
    // Builds the panel's controls on its tab page. 1.
    virtual Result InitGui(CGui_Window* lpNewPage);
    // The page's messages: WM_SIZE lays out control 0 at (2, 2),
    // (w - 4) x (h - 4), redraws and answers 1; others answer 0.
    virtual Result MessageLoop(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);

    Result SetCommon(CDialog_Common* lpNew)
    {
        lpCommon = lpNew;
        return Res_Ok;
    }
    CDialog_Common* GetCommon() const { return lpCommon; }
    CLevel* GetLevel() const;
    CGui_Window* GetPage() const { return lpPage; }

protected:
    CDialog_Common* lpCommon;
    CGui_Window* lpPage;
};

// A panel whose page is one node workspace (control 0, render flags
// 0x100FB01, black on 0xCBCDD2, link icons 407 and 408) with its template.
class CDialog_WorkspacePanel : public CDialog_Panel
{
public:
    typedef CGui_NodeWorkspace::Graph Graph;

    explicit CDialog_WorkspacePanel(const wchar_t* lpTemplateFile) : lpTemplate(lpTemplateFile), lpWorkspace(nullptr) {}

    Result InitGui(CGui_Window* lpNewPage) override;
    // Besides the layout: a node activated or changed in the workspace
    // (+110, +106 from control 0) reports 1 and then 2 to the plug-in.
    Result MessageLoop(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam) override;

    CGui_NodeWorkspace* GetNodeWorkspace() const { return lpWorkspace; }
    // The workspace's graph; null before InitGui.
    Graph* GetGraph() const { return lpWorkspace ? lpWorkspace->GetGraph() : nullptr; }
    // 0xFFFFFFFF without a workspace or a selected node that exists.
    unsigned long GetSelectedNodeIndex() const;

protected:
    const wchar_t* lpTemplate;
    CGui_NodeWorkspace* lpWorkspace;
};

// The shared panel: it owns the preview level that all panels reach (through
// SetCommon and GetLevel) and attaches the built-in body parts. Kinds 0 to 5
// (female normal, fat, slim, male normal, fat, slim) attach the 14 parts
// "entities\kyr\characters\human\<sex>\body\<build>\<part>.entity"
// under the node of the part's name, then "entities\female_body\eye_l.entity"
// under "eye_l" and "entities\female_body\eye_r.entity" under "eye_r".
class CDialog_Common : public CDialog_Panel
{
public:
    enum : unsigned long
    {
        NumBodyKinds = 6,
        NumBodyParts = 14,
        NumBodyAttachments = NumBodyParts + 2,
    };

    CLevel* GetPreviewLevel() { return &kLevel; }
    CLevel* GetLevel() { return &kLevel; }
    CGui_Window* GetWindow() const { return lpPage; }

    // Keeps the window, sets its message function (a size message redraws
    // it and answers 1, others 0), shows and lays it out. 1.
    Result InitGui(CGui_Window* lpWindow) override;
    Result MessageLoop(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam) override;
    // Show / hide the window when there is one. 1.
    Result Activate() override;
    Result Deactivate() override;

    // The 16 attachments of the kind on the preview entity, in table order,
    // their results not tested; kind 6 or more attaches nothing. 1.
    Result AddBodyAttachments(unsigned long dwKind);
    // The file and node name of attachment i (0 ... 15) of a kind; false
    // past the table. The path is cut to dwSize characters.
    static bool GetBodyAttachment(unsigned long dwKind, unsigned long dwIndex, wchar_t* lpPath, unsigned long dwSize,
                                  const wchar_t** lppNode);

private:
    CLevel kLevel;
};
