// CPluginSystem of the GUI editor plug-in: the control trees (".guiscript"),
// control layouts (".guielement"), desktop layouts (".guilayout") and gizmos
// (".guigizmo") of the in-game GUI, each edited as a node graph on one page
// of the tool window, beside a live preview in the 3D view built by the
// game's own GUI runtime through CEngine_GuiRenderer.
//
// Pages, in tab order: "Controls", "Elements/Styles", "Desktop Layout
// Editor", "Gizmo Editor". The current page decides what _GenerateGui builds
// and what MoveTime and Render do on top of the preview. A track page
// (InitWindow_ElementsTracks) exists only when something builds it; the
// plug-in's own windows never do.
//
// Window links: a graph node's user data is the preview window built from
// it. Links are valid only while the preview stands; every emptying of the
// preview desktop clears the links of the Controls and Desktop Layout graphs,
// and only the graph the preview was built from is read.
//
// Everything runs on the editor's main thread. Not copyable.
#pragma once

#include <windows.h>

#include "kyr_editor_plugin_interface.h"
#include "plugin_gui_renderer.h"

#include "core_ggui_gizmo.h"
#include "core_ggui_system.h"
#include "core_gui_nodeworkspace.h"
#include "core_gui_sequencer.h"
#include "core_gui_tab.h"
#include "core_math_color.h"
#include "core_math_vector.h"
#include "core_system_keys.h"

class CG_GizmoHandle2;

// The settings file read at construction and written at destruction
// ("config\\plugin_gui.txt" in the run folder); null puts that back. Tests
// point it elsewhere so they never rewrite the file other tests read.
void PluginGuiSetSettingsPath(const wchar_t* lpPath);

class CPluginSystem : public CPluginSystemInterface
{
public:
    typedef TGraph<CSys_DataNode> Graph;
    typedef TKNode<CSys_DataNode> GraphNode;
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureHandle;
    typedef TResourceManager<CGraphics_Font>::THandleR FontHandle;

    enum : unsigned long
    {
        Page_Controls = 0,
        Page_Elements = 1,
        Page_DesktopLayout = 2,
        Page_Gizmo = 3,
        Page_Tracks = 4,
        NumPages = 5,
    };
    // Tool-window control ids.
    enum : unsigned long
    {
        Control_Load = 0,
        Control_Save,
        Control_LoadDefTexture,
        Control_ReloadTexture,
        Control_LoadLanguage,
        Control_ReloadLanguage,
        Control_BackColor,
        Control_ToggleBackground,
        Control_LoadBackground,
        Control_ToggleHelpers,
        Control_PickStyleColor,
        Control_ToggleNames,
        Control_Tab,
        NumControls,
    };
    // Groups of the track page (their four-character codes).
    enum : unsigned long
    {
        Track_Icon = 0x49434F4E,
        Track_Bitmap2x2 = 0x424D3232,
        Track_Bitmap2x1 = 0x424D3231,
        Track_Bitmap1x2 = 0x424D3132,
        Track_Font = 0x464F4E54,
    };
    // One page's file kind and workspace template.
    struct SPageKind
    {
        const wchar_t* lpTitle;
        const wchar_t* lpTemplate;
        const wchar_t* lpTypeName;
        const wchar_t* lpExtension;
        int bClearLinks;
        int bLinkIcons;
    };
    static const SPageKind kPageKinds[4];
    static const float TimeStep;

    CPluginSystem();
    ~CPluginSystem() override;

    Result Initialize() override;
    Result InitializeWindows() override;
    // The host has removed the 3D page before this call: the message
    // functions installed on the pages are taken back first, so that no
    // message of their teardown reaches a page, a workspace or the view that
    // is gone; then the tool page's controls go and the pointers into both
    // pages are dropped.
    Result DeInitialize() override;
    Result MoveTime() override;
    Result Render() override;
    Result Invalidate() override { return Res_Ok; }
    Result Restore() override { return Res_Ok; }
    Result Activate() override { return Res_Ok; }
    Result Deactivate() override { return Res_Ok; }
    Result ReceiveMessage(void*, unsigned long) override { return Res_Error; }

    // Index of the current tab page; 0 without a tab control.
    unsigned long GetCurrentTab() const;
    Result RenderControl(CG_Window* lpWindow, unsigned long dwFlags, unsigned long dwPhase, void* lpData);
    static Result NodeWorkspaceCallback(CGui_NodeWorkspace* lpWorkspace, GraphNode* lpNode, unsigned long a,
                                        unsigned long b, void* lpData, void* lpUserData);

    // Message handling of the 3D view, the tool window and the pages.
    Result MessageLoop_Plugin(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result MessageLoop_Desktop(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result MessageLoop_Controls(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result MessageLoop_Elements(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result MessageLoop_DesktopLayout(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result MessageLoop_Gizmo(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result MessageLoop_ElementsTracks(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);

    // Builds the track page on the given window (not reached by the
    // plug-in's own windows).
    Result InitWindow_ElementsTracks(CGui_Window* lpPage);
    // One track group of a group code with its lines; any other code adds
    // nothing. The sequencer's scroll bar is synchronised in every case.
    Result _Tracks_Create(unsigned long dwType);
    Result _InitGuiElementAnimation();
    // Writes the dialog source skeleton of a control-tree graph; Res_Error
    // when the file cannot be created.
    Result _SaveCodeForGuiScriptGraph(const wchar_t* lpPath, Graph* lpGraph);
    Result _GenerateGui();
    // A page's graph file into its workspace, then the preview rebuilt. Both
    // forms load: the workspace's stored form and the plain graph files the
    // content tools write (which the workspace's own loader refuses).
    Result LoadGraph(unsigned long dwPage, const wchar_t* lpPath);
    // The page's workspace in its stored form (the game's graph reader takes
    // it too: the graph block inside).
    Result SaveGraph(unsigned long dwPage, const wchar_t* lpPath);

    // For the tests and the benchmark.
    CGui_NodeWorkspace* GetWorkspace(unsigned long dwPage) const;
    CGui_Sequencer* GetSequencer() const { return lpTrackSequencer; }
    CG_System* GetPreview() { return &kPreview; }
    CEngine_GuiRenderer* GetRenderer() { return &kRenderer; }
    CGui_Tab* GetTabControl() const { return lpTab; }
    CG_Gizmo* GetEditedGizmo() { return &kEditedGizmo; }
    CSys_MouseTracker* GetMouseTracker() { return &kMouse; }
    const CMath_Vector2& GetMouseStep() const { return kMouseStep; }
    const CMath_Color& GetBackColor() const { return kBackColor; }
    Result SetBackColor(const CMath_Color& kColor)
    {
        kBackColor = kColor;
        return Res_Ok;
    }
    TextureHandle& GetGuiTexture() { return kGuiTexture; }
    TextureHandle& GetBackgroundTexture() { return kBackgroundTexture; }
    int GetDragState() const { return dDragState; }
    unsigned long GetDragNode() const { return dwDragNode; }
    int GetShowHelpers() const { return bShowHelpers; }
    int GetShowNames() const { return bShowNames; }
    int GetShowBackground() const { return bShowBackground; }
    Result SetToggles(int bBackground, int bHelpers, int bNames);

    // The draggable control kinds of the Controls graph.
    static int IsDraggable(GraphNode* lpNode);

private:
    Result InitWindow_Page(unsigned long dwPage, CGui_Window* lpPage);
    Result PageMessage(unsigned long dwPage, HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                       long long lParam);
    Result LayoutToolWindow();
    Result Command(unsigned long dwID);
    Result CommandLoad();
    Result CommandSave();
    Result CommandLoadDefTexture();
    Result CommandLoadLanguage();
    Result CommandBackColor();
    Result CommandLoadBackground();
    Result CommandPickStyleColor();
    Result CommandToggle(unsigned long dwID);
    Result ClearLinks(CGui_NodeWorkspace* lpWorkspace);
    Result DropFile(unsigned long dwPage, long long lParam);
    Result RequestTexture(TextureHandle& kHandle, const wchar_t* lpPath, unsigned long dwFlags);
    Result TracksChanged(long long lParam);
    Result TrackMenu(CGui_Window* lpPage, const RECT* lpButton);

    Result PointerFromMessage(HWND hWnd, long long lParam);
    Result DragStart();
    Result DragStep();
    Result RenderStatistics();
    Result RenderBackground();
    Result RenderPageExtras();
    Result _RenderHelpers(CG_Window* lpWindow);
    Result RenderHighlight();
    Result _RenderControlNames();
    Result RenderTooltip(CG_Window* lpWindow, float fTime);
    Result RenderGizmos();
    Result RenderSolidQuad(float x, float y, float w, float h, const CMath_Color& kColor, float fAlpha);
    CG_Window* LinkedWindow(CGui_NodeWorkspace* lpWorkspace, unsigned long dwNode) const;
    float ViewWidth() const;
    float ViewHeight() const;

    CGui_NodeWorkspace* lpControlsWorkspace;
    CGui_NodeWorkspace* lpElementsWorkspace;
    CGui_NodeWorkspace* lpDesktopLayoutWorkspace;
    CGui_NodeWorkspace* lpGizmoWorkspace;
    CGui_Sequencer* lpTrackSequencer;
    CSys_MouseTracker kMouse;
    CG_System kPreview;
    TextureHandle kGuiTexture;
    TextureHandle kParticleTexture;
    FontHandle kNamesFont;
    FontHandle kLabelFont;
    CEngine_GuiRenderer kRenderer;
    CGui_Tab* lpTab;
    CMath_Color kBackColor;
    int dDragState;
    unsigned long dwDragNode;
    int iDragStartX, iDragStartY;
    int iDragStartMouseX, iDragStartMouseY;
    int bShiftDown;
    TextureHandle kBackgroundTexture;
    int bShowBackground;
    int bShowHelpers;
    int bShowNames;
    float fLastMouseX, fLastMouseY;
    CMath_Vector2 kMouseStep;
    CG_Gizmo kEditedGizmo;
    CG_GizmoSystem kGizmoSystem;
};

// A handle to a gizmo node declared by the plug-in beside the runtime's
// CG_GizmoHandle; nothing of the plug-in creates one.
class CG_GizmoHandle2
{
public:
    CG_GizmoHandle2() : lpNode(nullptr), lpOther(nullptr) {}
    CG_GizmoHandle2(TNode<CG_Gizmo>* lpFirst, void* lpSecond) : lpNode(lpFirst), lpOther(lpSecond) {}
    CG_GizmoHandle2(const CG_GizmoHandle2& k) = default;
    CG_GizmoHandle2& operator=(const CG_GizmoHandle2& k) = default;

    virtual int IsValid() { return 0; }
    virtual Result Destroy() { return Res_Ok; }
    operator TNode<CG_Gizmo>*() const { return lpNode; }
    void* GetSecond() const { return lpOther; }

private:
    TNode<CG_Gizmo>* lpNode;
    void* lpOther;
};
