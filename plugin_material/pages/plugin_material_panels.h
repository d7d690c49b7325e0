// The material editor's panels and page data: the "Materials" tree panel,
// the "Nodes" and "Templates" panels of the node editor, the fragment
// editor, the material animator's parameters and the post-processing
// operations.
//
// Today each panel keeps its links (parent, document, graphics system) and
// its window, and its steps answer 1 without building controls; the pages'
// own work fills them in. Main thread only.
#pragma once

#include "core_math_vector.h"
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

class CDialog_MaterialNodes : public CMaterialPanel
{
};

class CDialog_MaterialTemplates : public CMaterialPanel
{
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

// One post-processing operation.
struct SPPOpCodeData
{
    unsigned long dwOperator = 0;
    unsigned long dwTarget = 0;
    unsigned long dwSource0 = 0, dwSource1 = 0;
    float fParameters[3] = {0, 0, 0};
};

// The "Materials" page.
#include "plugin_material_materialtree.h"
