// The effect designer: the node workspace on the "Effects" page that holds
// an effect as a graph (the stored form of a ".effect" file), the picture of
// the particle patch drawn on every "Patch" node, and the messages that tell
// the shell to refresh its panel (1) or rebuild the preview (2).
//
// Also here: the small CDialog_Common panel the shell hands the designer
// (nothing builds its window), and CEffectsSystem, an effects system whose
// graph reader reads a file and keeps nothing (nothing creates one).
//
// The patch atlas "materials\kyr\sfx\particles_64x64.tga" is a grid of 32
// columns of 64 x 64 cells: patch p (0 .. 1023) is the cell in column
// p mod 32, row p div 32.
//
// Everything runs on the editor's main thread. Not copyable.
#pragma once

#include <windows.h>

#include "core_effects_system.h"
#include "core_graphics_system_object.h"
#include "core_gui_bitmap.h"
#include "core_gui_nodeworkspace.h"
#include "core_system_nodeobject.h"
#include "core_system_string.h"

class CGui_Theme;
class CGui_Window;

// The panel the shell links to the designer. Its window exists only when
// something calls InitGui, which nothing in the plug-in does.
class CDialog_Common : public CSys_NodeObject
{
public:
    CDialog_Common() : lpWindow(nullptr) {}
    CDialog_Common(const CDialog_Common&) = delete;
    CDialog_Common& operator=(const CDialog_Common&) = delete;

    // Show / hide the window when it exists; 1.
    Result Activate(unsigned long dwParameter, void* lpData);
    Result Deactivate(unsigned long dwParameter, void* lpData);
    // Keeps the window; its message function redraws it on WM_SIZE.
    Result InitGui(CGui_Window* lpNewWindow);
    CGui_Window* GetWindow() const { return lpWindow; }

    Result Create() { return Res_Ok; }
    Result Destroy() { return Res_Ok; }
    Result Analyze() { return Res_Ok; }
    Result MoveTime(float) { return Res_Ok; }
    Result RenderGraphics(unsigned long, unsigned long, void*) { return Res_Ok; }
    Result RenderAudio(unsigned long, unsigned long, void*) { return Res_Ok; }
    Result Invalidate() { return Res_Ok; }
    Result Restore() { return Res_Ok; }
    Result HandleMessage(CSys_NodeObject*, unsigned long, unsigned long, void*) override { return Res_Ok; }
    // F9 posts the quit message and answers 0 (taken); other keys 1.
    Result ProcessKeyboardInput(CGui_Window* lpWindow, unsigned long dwKey, int bDown);
    Result GuiMessageCallback3D(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);

private:
    CGui_Window* lpWindow;
};

class CDialog_EffectDesign : public CSys_NodeObject, public CGraphics_System_Object
{
public:
    typedef TGraph<CSys_DataNode> Graph;
    typedef TKNode<CSys_DataNode> GraphNode;

    enum : unsigned long
    {
        Message_Refresh = 1,
        Message_Rebuild = 2,
        AtlasColumns = 32,
        CellSize = 64,
        NumPatches = 1024,
    };

    // Loads the patch atlas and makes the memory context.
    CDialog_EffectDesign();
    ~CDialog_EffectDesign() override;
    CDialog_EffectDesign(const CDialog_EffectDesign&) = delete;
    CDialog_EffectDesign& operator=(const CDialog_EffectDesign&) = delete;

    Result HandleMessage(CSys_NodeObject*, unsigned long, unsigned long, void*) override { return Res_Ok; }

    Result SetCommon(CDialog_Common* lpPanel)
    {
        lpCommon = lpPanel;
        return Res_Ok;
    }
    CDialog_Common* GetCommon() const { return lpCommon; }
    CGui_Window* GetWindow() const { return lpWindow; }
    CGui_NodeWorkspace* GetNodeWorkspace() const { return lpWorkspace; }
    // Null before InitGui.
    Graph* GetNodeWorkspaceGraph() const { return lpWorkspace ? lpWorkspace->GetGraph() : nullptr; }
    CGui_Bitmap* GetAtlas() { return &kAtlas; }

    Result Activate(unsigned long dwParameter, void* lpData);
    Result Deactivate(unsigned long dwParameter, void* lpData);
    // Builds the workspace as control 0 of the page; runs once.
    Result InitGui(CGui_Window* lpNewWindow);
    // Before the host tears the page down: its message function taken back
    // and the pointers into it dropped.
    Result ForgetWindow();

    // 0 (graph kept) without the workspace or the common panel.
    Result CreateNew();
    // The workspace's stored form or a plain graph file; the file becomes
    // the workspace's current name and the parent gets message 2. Res_Error
    // (logged at level 3 with the path) when nothing could be read; the
    // workspace then keeps what it held.
    Result LoadFromFile(const wchar_t* lpPath);
    // The three savers answer the write's result; a failure is logged at
    // level 3 with the path. SaveEffect writes nothing (Res_Error) while the
    // workspace has no current name.
    Result SaveToFile(const wchar_t* lpPath);
    Result SaveEffectAs(const wchar_t* lpPath);
    Result SaveEffect();

    Result GuiMessageCallback(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result NodeWorkspaceRenderCallback(CGui_Theme* lpTheme, int x, int y, int iWidth, int iHeight);
    // The atlas cell of a node's patch picture: 1 with the cell's top-left
    // corner for a "Patch" node with an int "patch" of 0 .. 1023, else 0.
    static int GetPatchCell(GraphNode* lpNode, int* lpX, int* lpY);

    Result Create() { return Res_Ok; }
    Result Destroy() { return Res_Ok; }
    Result Analyze() { return Res_Ok; }
    Result MoveTime(float) { return Res_Ok; }
    Result RenderGraphics(unsigned long, unsigned long, void*) { return Res_Ok; }
    Result RenderAudio(unsigned long, unsigned long, void*) { return Res_Ok; }
    Result Invalidate() { return Res_Ok; }
    Result Restore() { return Res_Ok; }
    // F9 posts the quit message and answers 0 (taken); other keys 1. No
    // window installs GuiMessageCallback3D.
    Result ProcessKeyboardInput(CGui_Window* lpWindow, unsigned long dwKey, int bDown);
    Result GuiMessageCallback3D(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);

private:
    Result LoadDropped(long long lParam);
    Result ReadIntoWorkspace(const wchar_t* lpPath);
    Result Failed(Result r, const wchar_t* lpWhat, const wchar_t* lpPath);

    CDialog_Common* lpCommon;
    CGui_Window* lpWindow;
    CGui_NodeWorkspace* lpWorkspace;
    CGui_Bitmap kAtlas;
    HDC hMemoryDC;
    // The file the workspace was last loaded from or saved as: "Save
    // Effect" writes there.
    CSys_String kCurrentName;
};

// An effects system whose file reader builds nothing: CreateFromMemory
// keeps no definition.
class CEffectsSystem : public CEffects_System
{
public:
    CEffectsSystem() {}
    Result CreateFromMemory(TGraph<CSys_DataNode>*) { return Res_Ok; }
    // Reads the file as a node graph, hands it to CreateFromMemory and
    // drops it; Res_Error with a log line when the file cannot be read.
    Result CreateFromFile(const wchar_t* lpPath, CFile_IOCallback* lpCallback);
};
