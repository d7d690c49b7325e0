// CPluginSystem: the material editor plug-in's system object. The editor
// host creates it through PluginProcess, lends it its objects and drives it
// through the slots of CPluginSystemInterface; its panels report to it as
// their CSys_NodeObject parent.
//
// Life: construction starts the image library with one image bound for
// life, reads "config\plugin_material.txt" (the shader-preview switch and
// the three recent-file lists) and makes the thumbnails; Initialize loads
// the resources and wires the six viewports and the panels; InitializeWindows
// builds the tool panel (File, Edit, Tools), the editor pages (tab 7) and
// the panel tabs (tab 8) and loads the fragment templates; the destructor
// saves the settings. The two off-screen surfaces exist only after the first
// Restore. Everything runs on the editor's main thread.
#pragma once

#include <windows.h>

#include <d3d9.h>
#include <shellapi.h>

#include <vector>

#include "kyr_editor_plugin_interface.h"
#include "plugin_material_document.h"
#include "plugin_material_panels.h"
#include "plugin_material_viewport.h"
#include "plugin_material_watcher.h"

#include "core_animation_set.h"
#include "core_graphics_camera.h"
#include "core_graphics_fragment.h"
#include "core_graphics_linerenderer.h"
#include "core_graphics_material.h"
#include "core_graphics_model.h"
#include "core_graphics_polygonrenderer.h"
#include "core_graphics_query.h"
#include "core_graphics_stateblock.h"
#include "core_graphics_texture.h"
#include "core_gui_bitmap.h"
#include "core_system_nodeobject.h"
#include "core_templates.h"

class CFile_Parser;
class CGui_NodeWorkspace;
class CGui_PopupMenu;
class CGui_Sequencer;
class CGui_Tab;
class CGui_Theme;
class CPluginSystem;

enum
{
    MaterialViewports = 6,
    MaterialThumbnails = 8,
    MaterialThumbnailSize = 80,
    MaterialPreviewSize = 128,
    MaterialResources = 7,
    MaterialToolTab = 7,  // the editor pages
    MaterialPanelTab = 8, // "Materials", "Nodes", "Templates"
    MaxPPOperations = 4096, // the post-processing list's cap
};

// The one system object, null when none exists.
extern CPluginSystem* glpPluginSystem;
// The six viewports of the system object, filled by Initialize.
extern CViewport* glpViewports[MaterialViewports];

// The settings file the next system object reads and its destructor writes
// ("config\plugin_material.txt" unless changed; for tests).
void PluginMaterialSetConfigPath(const wchar_t* lpPath);
const wchar_t* PluginMaterialGetConfigPath();

struct SThumbnail
{
    CGui_Bitmap Bitmap; // 80 x 80, 32 bits
    wchar_t Name[2048]; // the texture shown; empty when none
};

class CPluginSystem : public CPluginSystemInterface, public CSys_NodeObject
{
public:
    CPluginSystem();
    ~CPluginSystem() override;
    // Members own textures, surfaces, bitmaps and a thread: never copied.
    CPluginSystem(const CPluginSystem&) = delete;
    CPluginSystem& operator=(const CPluginSystem&) = delete;

    Result Initialize() override;
    Result InitializeWindows() override;
    // Shutdown: the tool page's controls go, and the viewport panes with
    // the 3D page's other controls while that page still stands (the
    // editor destroys it first); both pages lose the message functions.
    Result DeInitialize() override;
    Result MoveTime() override;
    Result Render() override;
    Result Invalidate() override;
    Result Restore() override;
    Result Activate() override;
    Result Deactivate() override;
    // Refuses every message: 0.
    Result ReceiveMessage(void* lpData, unsigned long dwSize) override;

    // From the panels: DialogCommon 1 (rebuild the tree, parameter 1) or
    // 2 / 3 (shader texts in data), DialogMaterialNodes 1. 1 always.
    Result HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long dwParameter,
                         void* lpData) override;

    // The tool window's message function: WM_SIZE lays out the tool panel
    // (1); a click on "File" (id 0), "Edit" (4) or "Tools" (2) opens its menu
    // under the button and carries out the choice (0); else 0.
    Result MessageLoop_Desktop(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);

    // The three menus of the tool panel.
    enum : unsigned long
    {
        DesktopMenu_File = 0,
        DesktopMenu_Edit = 1,
        DesktopMenu_Tools = 2,
    };
    // Fills a created popup menu with the items of one of the three menus:
    // the File menu lists the recent models (10 + i) and materials
    // (10 + models + j), newest first; the Edit menu checks the current
    // edit mode. Res_Error for a null menu or another number.
    Result BuildDesktopMenu(unsigned long dwMenu, CGui_PopupMenu* lpMenu);
    // Opens the menu of tool-panel button 0, 4 or 2 at the button's
    // left-bottom corner and runs the chosen command; a dismissed menu
    // changes nothing. Res_Error for another button.
    Result OpenDesktopMenu(unsigned long dwButton);
    // One command of a menu, as if chosen. The geometry tools do nothing
    // without a current model; the grey entries, the "SpeedTree" commands
    // and numbers no entry carries do nothing.
    Result RunDesktopCommand(unsigned long dwMenu, unsigned long dwCommand);
    // Tools 100: the modal "Scale Model" dialog on the current model (it
    // opens without one too); "Ok" scales by the edit's percentage (at
    // least 1 %), a text that is no number and "Cancel" change nothing.
    Result OpenScaleDialog();
    // Tools 105: the first geometry's mesh becomes the copy taken at the
    // load again; boxes and device buffers renewed. Nothing without a model.
    Result ResetMesh();
    // Tools 900: every ".material" below "materials\kyr" loaded into the
    // current address and saved again (fresh shader code), one console line
    // each; the current material is saved first and its own file put back
    // at its address afterwards. Tools 901: each loaded through the
    // material manager and released (the managers log what fails).
    Result RecompileMaterials();
    Result FindInvalidTextures();
    // The 3D view's: WM_SIZE arranges the viewport panes (1); else 0.
    Result MessageLoop_Plugin(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);

    // Reloads the fragment library from lpFragmentFolder and gives each
    // existing workspace one template per fragment; the templates of the
    // previous load are removed first. 1.
    Result InitFragments();
    // The six viewport panes in the 3D page (ids 0..5, each with its bar
    // and drawing area), then a resize lays them out. Res_Ok.
    Result InitializeViewports(CGui_Window* lpPage);
    // The 80 x 80 thumbnail of a texture in slot 0..7: 0 for a null texture,
    // a bad slot or before the first Restore; 1 when made or already current
    // (same name). The name is kept even when a later step fails.
    Result CreateBitmapFromTexture(CGraphics_Texture* lpTexture, unsigned long dwSlot);
    Result PrintDocument(HWND hWnd, const wchar_t* lpText);

    // Step one of MoveTime: takes every queued name out (each under the
    // queue's lock) and acts on it on this thread. "x.tga" reloads the
    // texture "materials\x.tga" (with a device); "x.psd", with the panel's
    // "Auto-Convert PSD to TGA" on and no "~" in the path, is converted into
    // "materials\x.tga" beside it, which then replaces the old one only
    // when the save is complete, and is reloaded (with a device). The
    // extension test is case-sensitive; other names are dropped. A failed
    // conversion save logs the path; an unreadable image changes nothing. 1.
    Result DrainNotifyQueue();

    // Welds the model's meshes into one indexed triangle list (corners a, c,
    // b; positions within 0.001 on every axis become one vertex), cooks it
    // as a triangle mesh or, with bConvex 1, as a convex hull, and writes
    // the cooked bytes to lpPath (replacing a file only after a complete
    // write). 1 when the file was written; 0 for a null model, a missing or
    // failing cooker, an empty or failed cook (the old file stays) or a path
    // that cannot be written. Each step logs its line.
    Result ExportPhysicsMesh(CGraphics_Model* lpModel, const wchar_t* lpPath, int bConvex);

    // The save dialog "Cooked Physics File" ("cooked", in "models"), then
    // ExportPhysicsMesh with the chosen path; a cancelled dialog writes
    // nothing. Res_Ok.
    Result ExportPhysicsMeshByDialog(CGraphics_Model* lpModel, int bConvex);

    // The tool panel's rectangles (x, y, width, height) for a tool window of
    // the given size, by control id 0..8; ids without a control get zeros.
    void ToolPanelLayout(int iWidth, int iHeight, RECT kRects[9]);

    // The editor pages of the shader views, the material animator and the
    // vegetation workspace (pages/); each page's message function forwards
    // to its MessageLoop_ with the system object as data.
    //
    // "Vertex Shader" / "Pixel Shader": a panel holder of the HLSL pane, the
    // assembler pane and the "Debug" grid of compiler messages. Res_Ok.
    Result InitWindow_VertexShader(CGui_Window* lpPage);
    Result InitWindow_PixelShader(CGui_Window* lpPage);
    // WM_SIZE of the page (control 0 inset by 2) and of its three panes
    // (controls 1, 2, 3 at (0, 0, width - 1, height - 1)): 1; else 0.
    Result MessageLoop_PixelShader(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result MessageLoop_PixelShader_HLSL(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result MessageLoop_PixelShader_ASM(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result MessageLoop_PixelShader_Debug(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    // The three texts of a rebuild, each may be null: a null text keeps its
    // pane; the grid is cleared and gets one row per message line
    // (SplitShaderMessages). The pixel shader's messages are read from
    // their third byte. Res_Ok.
    Result UpdateVertexShaderData(CFile_Parser* lpHlsl, CFile_Parser* lpAsm, CFile_Parser* lpMessages);
    Result UpdatePixelShaderData(CFile_Parser* lpHlsl, CFile_Parser* lpAsm, CFile_Parser* lpMessages);

    // "Material Animator": the sequencer (lpSequencer, given to the six
    // viewports). Its menu button opens "TRACK VIEW MENU" ("Add Param");
    // a change (WM_USER+106) with lparam 1 sets the set's length to the
    // range, any other rebuilds AnimationSet, relinks MaterialAnimation and
    // every viewport; both then run MoveTime and Render once. 0 but WM_SIZE.
    Result InitWindow_MaterialAnimator(CGui_Window* lpPage);
    Result MessageLoop_MaterialAnimator(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    // For the code 0x4D504152 a "params" group of the lines "param_0" ...
    // "param_9"; any other code adds nothing. Res_Ok.
    Result _Tracks_Create_Material(unsigned long dwCode);
    Result OpenTrackViewMenu(CGui_Window* lpPage, const RECT* lpButton);
    Result MaterialTracksChanged(long long lParam);

    // The three node-workspace pages' common parts. InitWorkspacePage gives
    // the page the message function fMessages and, as control 0, a workspace
    // in the editor's style, black on 0xCBCDD2, kept in rKept and handed to
    // the document by fHandOver, drawing through fRender when given, with
    // the templates of lpTemplates; the page is then laid out. Res_Error
    // without a page. SizeWorkspacePage is their message loops' prologue: 1
    // when the message is answered (rAnswer: 0 for a window that is no page,
    // the workspace fitted for WM_SIZE), 0 to go on.
    Result InitWorkspacePage(CGui_Window* lpPage, GuiMessageFunction fMessages, CGui_NodeWorkspace*& rKept,
                             Result (CDialog_Common::*fHandOver)(CGui_NodeWorkspace*), const wchar_t* lpTemplates,
                             CGui_RenderCallback::RenderFunction fRender);
    static int SizeWorkspacePage(HWND hWnd, unsigned int uMessage, Result& rAnswer);

    // "Node Material Editor": the material's node workspace (lpNodeWorkspace,
    // also the document's), its templates from
    // "plugins\plugin_material\nwinitdata.nwscript" and the previews drawn
    // over its nodes. Res_Ok.
    Result InitWindow_NodeWorkspace(CGui_Window* lpPage);
    // WM_SIZE: the workspace fills the page less 2 pixels (1). A graph change
    // (WM_USER+106, wparam 0) rebuilds the current material and refreshes
    // the materials tree; files dropped (WM_USER+112, wparam 0, lparam the
    // HDROP) go to DropFile. Else 0.
    Result MessageLoop_NodeWorkspace(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    // The first dropped file only, by its path inside the working folder (a
    // file outside it is ignored with a level-2 log line) and its exact
    // extension: ".model" loads the model, ".materialsets" imports the sets,
    // ".material" loads into the current address (saving first) and
    // becomes the newest recent material. Res_Error when nothing was taken.
    Result DropFile(HDROP hDrop);
    // Draws over the workspace's nodes: while the workspace holds the mouse
    // capture only the constant swatches; otherwise, with a current model
    // whose current set has materials, the thumbnails of the material's
    // textures on "sampler_texture_<0..7>" nodes, the material on the sphere
    // on pixel-shader nodes (rendered again at most once a second, with
    // bRenderShaderPreview and the surface) and the swatches. 1 when drawn,
    // 0 when there was nothing to draw on.
    Result NodeWorkspaceRenderCallback(CGui_Theme* lpTheme, int x, int y, int iWidth, int iHeight);
    // The current material on the sphere's first mesh, 128 x 128, copied
    // from the back buffer into the surface; the device state is kept by the
    // state block. 0 without surface, device or loaded current material.
    Result Gui_RenderPixelShaderPreview(IDirect3DSurface9* lpSurface);
    // The current slot's material, null when none is loaded.
    CGraphics_Material* CurrentMaterial() const;

    // "PostProcessing Editor": the second node workspace (lpPPNodeWorkspace,
    // also the document's), with the same templates and no previews. Res_Ok.
    Result InitWindow_PostProcessing(CGui_Window* lpPage);
    // WM_SIZE as above (1). A graph change (WM_USER+106, wparam 0) translates
    // the graph into PostProcessingData and compiles it into
    // PostProcessingMaterial. Else 0.
    Result MessageLoop_PostProcessing(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    // Empties PostProcessingData and fills it with the operations that
    // produce the texture of the first node named exactly "Output", in
    // post-order (source A's, source B's, then the node's own). A node met
    // again on its own path stops that branch with a level-2 log line; the
    // list holds at most MaxPPOperations (a level-2 line when more were due).
    // Res_Ok also without "Output" (the list stays empty).
    Result _CreatePPDataFromMemory(TGraph<CSys_DataNode>* lpGraph);
    // The operations producing node n's texture, appended. Res_Error for a
    // node that does not exist.
    Result _CreatePPDataNodeFromMemory(TGraph<CSys_DataNode>* lpGraph, unsigned long dwNode);

    // "Vegetation": the third node workspace (lpNodeWorkspaceVegetation,
    // also the document's). A graph change regrows the billboards; drops
    // are ignored. 0 but WM_SIZE.
    Result InitWindow_Vegetation(CGui_Window* lpPage);
    Result MessageLoop_Vegetation(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    // With a model and the workspace: logs "reloading: [name]", restores the
    // loaded meshes, then adds the graph's billboards to every geometry.
    Result RegrowVegetation();

    // "Fragment Data": the header form of a shader fragment. No window of
    // the plug-in builds it. The type button (5) opens "MODIFIER TYPES".
    Result InitWindow_FragmentEditor(CGui_Window* lpPage);
    Result MessageLoop_FragmentEditor(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    // Button 5 shows the title of dwFragmentType; a type above 6 leaves it.
    Result UpdateEditFragmentControls();

    // Members, in order.
    CNotifyQueue NotifyQueue;
    CGui_NodeWorkspace* lpNodeWorkspace;
    CGui_NodeWorkspace* lpPPNodeWorkspace;
    CGui_NodeWorkspace* lpNodeWorkspaceVegetation;
    CDialog_Common DialogCommon;
    CDialog_MaterialTemplates DialogMaterialTemplates;
    CDialog_MaterialNodes DialogMaterialNodes;
    CDialog_MaterialTree DialogMaterialTree;
    CDialog_FragmentEditor DialogFragmentEditor;
    TResourceManager<CGraphics_Texture>::THandleR SkyTexture;
    TResourceManager<CGraphics_Texture>::THandleR NoiseTexture;
    IDirect3DSurface9* lpShaderPreviewSurface;
    IDirect3DSurface9* lpThumbnailSurface;
    unsigned long dwShaderPreviewTime;
    unsigned long dwShaderPreviewRenders = 0; // material previews rendered (for tests)
    TResourceManager<CGraphics_Texture>::THandleR LightTexture;
    CThreadNotify ThreadNotify;
    unsigned int dwImage;
    CGraphics_StateBlock StateBlock;
    CGraphics_Camera PreviewCamera;
    TResourceManager<CGraphics_Model>::THandleR SphereModel;
    SThumbnail Thumbnails[MaterialThumbnails];
    CGui_Bitmap PreviewBitmap; // the last material preview, 128 x 128
    HDC hMemoryDC;
    int bRenderShaderPreview;
    CGui_Window* lpShaderControls[6]; // of the "Vertex Shader" and "Pixel Shader" pages
    CGui_Tab* lpEditorTabs;
    CGui_Sequencer* lpSequencer;
    CGui_Window* lpFragmentDataPage;
    CGraphics_FragmentData FragmentData;
    CGui_Window* lpFragmentCodeEdit;
    unsigned long dwFragmentType = 0; // the fragment data page's type, 0 ... 6
    CViewport Viewports[MaterialViewports];
    HWND hViewPage = nullptr; // the 3D page's window as InitializeViewports found it
    TArray<SPPOpCodeData> PostProcessingData;
    TResourceManager<CGraphics_Material>::THandleR PostProcessingMaterial;
    CGraphics_LineRenderer LineRenderer;
    CEngine_AnimationSet AnimationSet;
    CMaterialAnimation MaterialAnimation;
    CGraphics_Query Query;
    CGraphics_PolygonRenderer PolygonRenderer;

    // The resources Initialize loads, in order (a test may point one
    // elsewhere before Initialize), and the fragment folder.
    const wchar_t* lpResourcePaths[MaterialResources];
    const wchar_t* lpFragmentFolder;
    // The folder the batch commands (900, 901) walk (a test may point it
    // elsewhere).
    const wchar_t* lpBatchFolder = L"materials\\kyr";

private:
    Result LoadResources();
    Result WireViewports();
    Result LinkPanels();
    Result BuildEditorPages();
    Result BuildPanelTabs();
    Result LoadPostProcessingGraph();
    void RemoveLoadedTemplates();
    void AddTemplates(CGui_NodeWorkspace* lpWorkspace);
    void ReleaseSurfaces();
    void RenderThumbnails(CGui_Theme* lpTheme, HDC hDC);
    void RenderShaderPreviews(HDC hDC);
    void RenderSwatches(CGui_Theme* lpTheme, HDC hDC);
    void SetUpPreviewCamera();
    Result CopyPreview(IDirect3DDevice9* lpDevice, IDirect3DSurface9* lpBack, IDirect3DSurface9* lpSurface);
    void DrawPreviewSphere(CGraphics_Material* lpMaterial);
    // The post-processing translation's walk from one node; whether the
    // cap was logged in this walk.
    Result TranslatePPNode(TGraph<CSys_DataNode>* lpGraph, unsigned long dwNode);
    int bPPCapLogged = 0;
    // One texture node being translated: the operator feeding it and the
    // operation taking shape.
    struct SPPFrame
    {
        unsigned long dwNode;
        int iStage; // 0 entered, 1 source A next, 2 source B next, 3 done
        TKNode<CSys_DataNode>* lpOperator;
        SPPOpCodeData kOperation;
    };
    // The walk's stack and its marks of the nodes on the current path, kept
    // from one translation to the next (a graph is translated on every edit).
    std::vector<SPPFrame> kPPStack;
    std::vector<unsigned char> kPPOnPath;
    Result InitShaderPage(CGui_Window* lpPage, int bPixel);
    Result UpdateShaderViews(unsigned long dwHlsl, unsigned long dwAsm, unsigned long dwDebug, CFile_Parser* lpHlsl,
                             CFile_Parser* lpAsm, CFile_Parser* lpMessages, unsigned long dwSkip);
    void HandleChangedFile(const wchar_t* lpName);
    void ReloadTexture(const wchar_t* lpPath, unsigned long dwFlags);
    void ConvertImage(const wchar_t* lpName);
    bool LoadedIntoWorkspace();
    void RefreshBatchConsole(unsigned long& dwShown, bool bLast);
    void BuildFileMenu(CGui_PopupMenu* lpMenu);
    void BuildEditMenu(CGui_PopupMenu* lpMenu);
    void BuildToolsMenu(CGui_PopupMenu* lpMenu);
    Result RunFileCommand(unsigned long dwCommand);
    Result RunToolsCommand(unsigned long dwCommand);

    // The templates the last InitFragments appended to each workspace.
    TArray<void*> kAppendedTemplates;
};

// A page's message function: the message goes to the system object's
// MessageLoop_ F (the object is the function's data; none: 0).
template <Result (CPluginSystem::*F)(HWND, unsigned int, unsigned long long, long long)>
Result ForwardPageMessage(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    return lpData ? (static_cast<CPluginSystem*>(lpData)->*F)(hWnd, uMessage, wParam, lParam) : Res_Error;
}
