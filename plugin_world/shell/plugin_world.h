// CPluginSystem: the world editor plug-in's system object. The editor host
// creates it through PluginProcess, lends it its objects and drives it
// through the slots of CPluginSystemInterface. It owns the level being
// edited (the world data inside the common panel), the scripts panel with
// the script system the level's scripts run in, a physics system, the key
// table of the tools, the plug-in settings, the 3D view's camera navigation
// and the tool window with its menu row and ten tool tabs.
//
// Files: "config\plugin_world.txt" (the settings tree, read at construction
// and written at destruction; ">files\map" names the level folder,
// "maps\kyr\level_a" when there is no key; a "files" folder without "map"
// gets an empty key, so the folder is then empty) and
// "config\plugin_world_keytable.txt" (the tools' 28 key actions, read in
// Initialize and written at destruction; no key is bound otherwise).
//
// Until Initialize has completed (it stops when physics cannot start),
// MoveTime, Render and ReceiveMessage do nothing. A level that failed to
// load leaves the world uninitialised: the plug-in runs and draws nothing of
// it, and the level is not saved.
//
// The frame and the 3D view's input are in plugin_world_frame.cpp; the
// terrain tool's pages and 3D-view handler in plugin_world/terrain/, the
// entity tool's in plugin_world/level/, the AI tool's in plugin_world/ai/;
// those of the other tools in
// plugin_world_tools.cpp, each a stand-in until its
// tool is built (an empty page, a handler answering 0);
// the tool window's menus, the map display and the bug list in
// plugin_world/panels/.
//
// Everything runs on the editor's main thread. Not copyable.
#pragma once

#include <windows.h>

#include <d3d9.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kyr_editor_plugin_interface.h"
#include "plugin_world_camerarecorder.h"
#include "plugin_world_common.h"
#include "plugin_world_editinfo.h"
#include "plugin_world_scripts.h"
#include "ulmex_kyr_environment.h"

#include "core_graphics_camera.h"
#include "core_gui_bitmap.h"
#include "core_graphics_linerenderer.h"
#include "core_graphics_material.h"
#include "core_graphics_model.h"
#include "core_graphics_modelrenderer.h"
#include "core_graphics_navigator.h"
#include "core_graphics_stateblock.h"
#include "core_graphics_texture.h"
#include "core_math_vectorspace.h"
#include "core_system_keys.h"
#include "core_system_language.h"
#include "core_system_timer.h"
#include "core_templates.h"
#include "core_templates_matrix.h"
#include "ulmex_kyr_render_popups.h"
#include "ulmex_kyr_scripting_initdata.h"
#include "ulmex_physics_actor.h"
#include "ulmex_physics_system.h"
#include "ulmex_profiler.h"

class CGraphics_SpriteRenderer;
class CGui_Button;
class CGui_Edit;
class CGui_Grid;
class CGui_ImageHolder;
class CGui_NodeWorkspace;
class CGui_Tree;
class CGui_TreeEx;
struct SGui_TreeClickInfoEx;
class CGui_Sequencer;
class CGui_Tab;
class CGui_Window;
class CVSController;
namespace worldstats
{
struct SItem;
struct SValues;
} // namespace worldstats

// The folder the view's own resources are requested from (fonts, white,
// black and particle textures, the simple and post-processing materials,
// the brush sphere, the cube map, the gizmo's texture and font): the
// working folder by default. A test names a folder without them to draw
// frames that have none. Null or "" puts the default back; a folder is
// given with its final backslash.
void PluginWorld_SetResourceFolder(const wchar_t* lpFolder);
// ">" + that folder + lpPath (a path below the working folder, no ">").
std::wstring PluginWorld_ResourcePath(const wchar_t* lpPath);

class CPluginSystem : public CPluginSystemInterface, public CSys_NodeObject
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureHandle;
    typedef TResourceManager<CGraphics_Material>::THandleR MaterialHandle;
    typedef TResourceManager<CGraphics_Model>::THandleR ModelHandle;
    typedef TResourceManager<CGraphics_Font>::THandleR FontHandle;

    // One physics test box: its actor and its remaining life in seconds.
    struct SBox
    {
        PhysicsHandle kActor;
        float fLife = 0.0f;
    };

    // The tool tabs by index, and the tool window's control ids.
    enum : unsigned long
    {
        Tab_Terrain = 0,
        Tab_Models = 1,
        Tab_Ambient = 2,
        Tab_Map = 3,
        Tab_Sets = 4,
        Tab_Scripts = 5,
        Tab_Bugs = 6,
        Tab_Region = 7,
        Tab_Creatures = 8,
        Tab_Rivers = 9,
        NumTabs = 10,
        Control_Filler = 10,
        Control_Tab = 11,
        NumActions = 28,
    };
    static const float TimeStep;     // 0.016 s per tick
    static const float BoxLife;      // 20 s
    static const float LockedHeight; // 11 m above the terrain

    CPluginSystem();
    ~CPluginSystem() override;

    Result Initialize() override;
    Result InitializeWindows() override;
    Result DeInitialize() override;
    Result MoveTime() override;
    // One frame of the 3D view (plugin_world/view/): the level, the editing
    // aids, the post-processing pass, the 2D layers, captures and present;
    // the step times go to the statistics overlay. When Initialize stopped
    // early, only the clear colour is presented. 1.
    Result Render() override;
    Result Invalidate() override;
    Result Restore() override;
    Result Activate() override;
    Result Deactivate() override;
    // Records, each starting with its 32-bit type: 1 (at least 20 bytes:
    // type, unused, sub-type, column, row) optimises the sector's layers
    // when the sub-type is 1; 3 (1,172 bytes) sets a sector's heights; 5
    // (4,120 bytes) a layer mask (the terrain editor's records). Null, size
    // 0, a record shorter than its type needs, or a call before Initialize
    // has completed: 0 and nothing changes. Any other type: 1, nothing.
    Result ReceiveMessage(void* lpData, unsigned long dwSize) override;
    // The world's messages are ignored. 0.
    Result HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long dwParameter,
                         void* lpData) override;

    // The simulation step of a tick (the argument has no effect). 1.
    Result _MoveTime(int iUnused);
    // The 3D view's messages: first the handler of the tool in front (1
    // consumes the message and is answered), then the camera navigation and
    // the debug keys (0).
    Result MessageLoop_Plugin(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    // The tool window: the layout of the menu row and the tabs on WM_SIZE
    // (1); 0 otherwise.
    Result MessageLoop_Desktop(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    // The point under a ray: the terrain, then the grid plane (when asked,
    // t > 0, snapped in the plane's own coordinates), then the entities
    // (when asked, t > 0); each later hit replaces the earlier one. Without
    // a hit the outputs keep what they held. 1.
    Result _GetMouseOverPoint(const CMath_Vector3& kOrigin, const CMath_Vector3& kDirection, int bUsePlane,
                              int bUseEntities, int iUnused, float* lpDistance, CMath_Vector3* lpPoint);
    // The unit ray from the eye through the mouse tracker's last position;
    // Res_Error when that ray has no length.
    Result MouseRay(CMath_Vector3* lpDirection);
    // The point under the mouse by _GetMouseOverPoint with the grid and entity
    // placement settings; Res_Error without a hit.
    Result MousePointOnLevel(CMath_Vector3* lpPoint);
    // The keyboard focus to the view hWnd, as a press or a move in the view
    // gives it. The system is asked only while the view is not known to hold
    // it: the view's WM_SETFOCUS and WM_KILLFOCUS (seen by MessageLoop_Plugin
    // before any tool) keep that knowledge, since asking costs a round trip
    // to the window server on every message.
    void TakeViewFocus(HWND hWnd);
    // Each chosen coordinate becomes floor((v + grid / 2) / grid) * grid.
    static CMath_Vector3 SnapToGrid(const CMath_Vector3& kVector, float fGrid, int bSnapXZ, int bSnapY);

    // The tools' pages and 3D-view handlers (stand-ins until each tool is
    // built: the page stays empty, the handler answers 0).
    Result InitWindow_Terrain(CGui_Window* lpPage);
    Result InitWindow_Models(CGui_Window* lpPage);
    Result InitWindow_Ambient(CGui_Window* lpPage);
    Result InitWindow_Map(CGui_Window* lpPage);
    Result InitWindow_Sets(CGui_Window* lpPage);
    Result InitWindow_Bugs(CGui_Window* lpPage);
    Result InitWindow_Region(CGui_Window* lpPage);
    Result InitWindow_Creatures(CGui_Window* lpPage);
    Result InitWindow_Rivers(CGui_Window* lpPage);
    Result MessageLoop_Models_Plugin(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result MessageLoop_Terrain_Plugin(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    // The entity set tool (plugin_world/panels/plugin_world_setspage.cpp):
    // a click under 250 ms places a random set member on the point under
    // the mouse, turned at random about the vertical; a longer press with
    // the left button turns the pending placement by the drag; the right
    // and middle drags move the camera. Answers 0 but for a bound key.
    Result MessageLoop_Sets_Plugin(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    // The set tool's key actions: none. 0.
    Result ExecuteAction_Sets(unsigned long dwAction);
    // The point under the mouse with the snap switches; 0 when none.
    Result _SetsMouseOverPoint(float x, float y, CMath_Vector3& kPoint);
    // The "Entity Set Manager" page: the set's node workspace (id 1),
    // "Load..." (2) and "Save..." (3). A click on Load... reads the chosen
    // ".entityset" graph into the workspace and rebuilds the set from it;
    // Save... writes the workspace's graph (with the panel places); a change
    // in the workspace rebuilds the set. Cancelled dialogs change nothing.
    // 1 for the clicks, changes and the resize; 0 for other messages.
    Result MessageLoop_Sets(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    // The set file into the workspace (a bare graph file, or the
    // workspace's own file when the graph file holds no node), then the set
    // rebuilt. 0 (a level-3 line) without the page or for an unreadable file.
    Result LoadEntitySet(const wchar_t* lpPath);
    // The workspace's graph with its panel places into the file, replacing
    // it only when written whole. 0 (a level-3 line) when not written.
    Result SaveEntitySet(const wchar_t* lpPath);
    // The set rebuilt from the workspace's graph: CreateEntitySetFromMemory's
    // answer.
    Result RebuildEntitySetFromPage();
    CGui_Window* GetSetsPage() const { return lpSetsPage; }
    CGui_NodeWorkspace* GetSetsWorkspace() const { return lpSetsWorkspace; }
    Result MessageLoop_EntityScript_Plugin(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                           long long lParam);
    // The "Entity Management" tab (plugin_world/level/plugin_world_level_*):
    // the left pages "Manipulation" (edit modes, grid, snapping, resets,
    // rotations, vertical offset, the model preview) and "Flags" (name and
    // flag bits of the one selected entity); the right pages "Entity Tree",
    // "Search Entities" and "Entity Statistics"; the key actions 0 to 22
    // (1 consumed, 0 passed on) and the placement tool of the 3D view.
    Result MessageLoop_Models(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result InitWindow_Models_Manipulation(CGui_Window* lpPage);
    Result MessageLoop_Models_Manipulation(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                           long long lParam);
    // Highlights the current edit mode's button and shows the grid size,
    // the rotation step and the vertical offset in their edits. 1.
    Result RefreshModelControls(CGui_Window* lpPage);
    Result MessageLoop_Models_Preview(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    // The loaded composite and its file name in the preview; nothing
    // unless the device is free at once. 1 when drawn.
    Result RenderModelPreview();
    Result InitWindow_Models_Properties(CGui_Window* lpPage);
    Result MessageLoop_Models_Properties(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                         long long lParam);
    Result UpdateEntityNameEdit();
    Result UpdateEntityParameters();
    Result ExecuteAction_Models(unsigned long dwAction);
    // Right pages (plugin_world_level_browse.cpp). UpdateTree_Models fills
    // the tree with every ".entity" file under "entities" (".svn" not
    // entered); UpdateGrid_Entity lists the tree's paths holding the text
    // (case-sensitive); 0 without page, text, grid or tree.
    Result InitWindow_Models_EntityTree(CGui_Window* lpPage);
    Result MessageLoop_Models_EntityTree(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                         long long lParam);
    Result UpdateTree_Models(CGui_Window* lpTree);
    Result InitWindow_Models_SearchEntities(CGui_Window* lpPage);
    Result MessageLoop_Models_SearchEntities(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                             long long lParam);
    Result UpdateGrid_Entity(CGui_Window* lpPage, const wchar_t* lpText);
    Result InitWindow_Models_EntityStatistics(CGui_Window* lpPage);
    Result MessageLoop_Models_EntityStatistics(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                               long long lParam);
    // The statistics grid's selected row when it is a row of the grid,
    // else 0xFFFFFFFF.
    unsigned long GetEntityGridRow() const;
    CGui_Window* GetModelsManipulationPage() const { return lpModelsManipulation; }
    CGui_Window* GetModelsPropertiesPage() const { return lpModelsProperties; }
    CGui_Window* GetModelTree() const { return lpModelTree; }
    CGui_Window* GetModelsSearchPage() const { return lpModelsSearch; }
    CGui_Window* GetModelsStatisticsPage() const { return lpModelsStatistics; }
    CGui_Grid* GetEntityGrid() const { return lpEntityGrid; }
    CGui_Window* GetModelPreview() const { return lpModelPreview; }
    CGraphics_CameraNavigator* GetPreviewCameraNavigator() { return &CameraNavigator; }
    CGraphics_ModelNavigator* GetPreviewModelNavigator() { return &ModelNavigator; }
    unsigned long GetModelPreviewPaints() const { return dwModelPreviewPaints; }
    float fRotationStep = 1.5707964f; // the rotate actions' angle, radians
    unsigned long dwGizmoType = 1;    // the gizmo's type for the edit mode (0 move, 1 rotate, -1 none)
    int bEntityInfo = 1;              // the entity labels

    // The "Rivers" tab (plugin_world/rivers/): the page with the geometry
    // grid, and the 3D-view tool (nodes added by a short click, picked,
    // dragged; Backspace deletes the selected node). The tool's mouse
    // messages answer 0; keys answer their action's result.
    Result MessageLoop_Rivers_Plugin(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result MessageLoop_Rivers(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    // 26 deletes the selected node, 27 the selected geometry (no work): 1;
    // 0 for every other action.
    Result ExecuteAction_Rivers(unsigned long dwAction);
    // The grid: one row per geometry, the current one selected. 1.
    Result RefreshGrid_Rivers();
    // The mode buttons and the current geometry's and node's values (zeros
    // without them). 1, also without the page.
    Result RefreshRiversControls(CGui_Window* lpPage);
    CGui_Window* GetRiversPage() const { return lpRiversPage; }
    CGui_Grid* GetRiversGrid() const { return lpRiversGrid; }
    int bMoveTime = 1; // "Move Time" of the Rivers page

    // The "AI System" tab (plugin_world/ai/): the page with the mode
    // buttons, the snap slider, the node placement menu, the creature file,
    // the selected emitter's flags and name and the creature table (also
    // written to "creatures.xls" in the working folder), and the 3D-view
    // tool that turns clicks, drags and keys into AI editor operations by
    // the current mode. The page answers 1 for its size and clicks, 0 for
    // value changes; the tool answers 0 for mouse messages and the action's
    // answer for a bound key.
    Result MessageLoop_Creatures(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result MessageLoop_Creatures_Plugin(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    // 23 deletes the selected node, 24 the selected emitter, 25 the
    // selected path point: 1 whatever the model answers; 0 otherwise.
    Result ExecuteAction_Creatures(unsigned long dwAction);
    // The button of the model's mode pressed, the twelve others released. 1.
    Result RefreshCreaturesControls(CGui_Window* lpPage);
    // The selected emitter's name ("" without one) into the edit. 1.
    Result UpdateCreatureEmitterNameEdit();
    // The four flag toggles from the selected emitter's flags. 1.
    Result UpdateCreatureEmitterParameters();
    // The creature table: every ".creature" below "gamedata" in walk order,
    // and "creatures.xls" with the titles and each creature's values (a
    // file that does not load gets its path only). 1; a failed save is
    // logged by the spreadsheet layer.
    Result RefreshGrid_AI();
    // "Add Nodes To Current Sectors": the 288 grid points of the camera's
    // sector that stand on open, flat terrain above -0.3 get a node 0.05
    // above the ground. Nothing with the camera off the map. 1.
    Result AddNodesToCurrentSectors();
    // The zone table: pool size (0 for a zone without a list) and entry of
    // a zone; the creature file chosen with fRandom into the buffer of
    // 2,048 characters (1), or 0 and nothing written for a zone without one.
    static unsigned long GetZonePoolSize(unsigned long dwZone);
    static const wchar_t* GetZonePoolEntry(unsigned long dwZone, unsigned long dwIndex);
    Result GetZoneCreatureFile(unsigned long dwZone, wchar_t* lpBuffer);
    CGui_Window* GetCreaturesPage() const { return lpCreaturesPage; }
    CGui_Grid* GetCreaturesGrid() const { return lpCreaturesGrid; }
    const std::vector<std::wstring>& GetCreatureList() const { return kCreatureList; }
    const wchar_t* GetCreatureFile() const { return strCreatureFile.Get(); }
    void SetCreatureFile(const wchar_t* lpPath) { strCreatureFile = lpPath ? lpPath : L""; }
    // The C library's random numbers for agents and zone creatures (tests
    // put their own).
    int (*fRandom)() = ::rand;

    // The "Terrain Editing" tab (plugin_world/terrain/): its pages, the
    // actions 0 to 17 shared by buttons and keys (1; 0 above 17) and the
    // 3D-view tool. RefreshControls shows the brush shape and highlights the
    // current brush type on a page with those controls, else nothing.
    Result MessageLoop_Terrain(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result InitWindow_Terrain_Modify(CGui_Window* lpPage);
    Result MessageLoop_Terrain_Modify(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result InitWindow_Terrain_Modify_Layers(CGui_Window* lpPage);
    Result MessageLoop_Terrain_Modify_Layers(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                             long long lParam);
    Result InitWindow_Terrain_Modify_Camera(CGui_Window* lpPage);
    Result MessageLoop_Terrain_Modify_Camera(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                             long long lParam);
    Result InitWindow_Terrain_Layers(CGui_Window* lpPage);
    Result MessageLoop_Terrain_Layers(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    // A preview's paint: drawn only when the device is free at once; 1.
    Result MessageLoop_Terrain_Preview(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    CGui_Window* GetTerrainPreviewPage() const { return lpTerrainPreviewPage; }
    CGui_NodeWorkspace* GetTerrainWorkspace() const { return lpTerrainWorkspace; }
    unsigned long GetTerrainPreviewPaints() const { return dwPreviewPaints; }
    // "Layer 95" ... "Layer 0", each with "Material: " (the layer's material
    // file) and "Visible: "; and a window that only redraws when resized.
    Result UpdateTree_Layers(CGui_Tree* lpTree);
    Result InitWindow_Terrain_LayerInspector(CGui_Window* lpWindow);
    Result MessageLoop_Terrain_LayerInspector(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                              long long lParam);
    Result RefreshControls(CGui_Window* lpPage);
    Result ExecuteAction_Terrain(unsigned long dwAction);
    CGui_Window* GetTerrainModifyPage() const { return lpTerrainModifyPage; }
    CGui_Button* lpBrushDrag = nullptr;    // "Brush Drag" (read by the 3D-view tool)
    CGui_Button* lpSingleSector = nullptr; // "Render Single Sector"
    // The keyboard state the tool reads with a key (tests put their own).
    BOOL(WINAPI* fKeyboardState)(PBYTE) = ::GetKeyboardState;

    // Inspection and set-up for tools and tests.
    typedef Result (CPluginSystem::*ViewHandler)(HWND, unsigned int, unsigned long long, long long);
    // The 3D-view handler of a tab (null for a tab without one); a test may
    // put its own in place.
    ViewHandler& TabHandler(unsigned long dwTab);
    int IsInitialized() const { return bInitialized; }
    CDialog_Common* GetCommon() { return &DialogCommon; }
    CDialog_Scripts* GetScripts() { return &DialogScripts; }
    CWorldData& GetWorld() { return DialogCommon.GetWorld(); }
    CGui_Tab* GetTabControl() const { return lpTab; }
    CSys_KeyAliasTable* GetKeyTable() { return &KeyTable; }
    CGraphics_KeyNavigator* GetKeyNavigator() { return &KeyNavigator; }
    CSys_MouseTracker* GetMouseTracker() { return &MouseTracker; }
    CKyr_WorldEditInfo* GetWorldEditInfo() { return &WorldEditInfo; }
    CPhysics_System* GetPhysicsSystem() { return &PhysicsSystem; }
    TPArray<SBox>* GetBoxes() { return &Boxes; }
    CSys_String& GetMapFolder() { return strMapFolder; }
    const SScriptInitData& GetScriptInitData() const { return ScriptInitData; }
    TMatrix<int>* GetSectorSelection() { return &SectorSelection; }
    CMath_VectorSpace& GetGridPlane() { return GridPlane; }
    CMath_VectorSpace& GetCompositePlacement() { return CompositePlacement; }
    float GetGridSize() const { return fGridSize; }
    int bGridPlacement;   // mouse points on the grid plane, snapped
    int bEntityPlacement; // mouse points may land on entities
    int bThirdPlacement;  // entity manipulation option of the entity tool
    int bShiftHeld;
    int iScreenshotRequest;
    int iAnimationFrame;          // -1 unless an animation capture runs
    CGui_Button* lpLockToTerrain; // "Lock To Terrain" (the terrain tool's)
    CGui_Edit* lpCameraEdits[3];  // "Camera X", "Camera Y", "Camera Z"
    CGui_Sequencer* lpWeatherSequencer;

    // The 3D view (plugin_world/view/).
    enum : unsigned long
    {
        Timing_BasicSetup = 0,
        Timing_SceneSetup,
        Timing_SceneRender,
        Timing_SpriteEffects,
        Timing_OverlayRender,
        Timing_PopupsRender,
        Timing_SpriteFlush,
        Timing_PresentScene,
        Timing_RenderWorld,
        Timing_Rendering,
        NumTimings,
    };
    Result _Render_SetupScene(CEngine_ModelRenderer::SSceneRenderData& kData, float fPhase);
    Result _SetAnimationCamera(CGraphics_Camera* lpCamera);
    Result _RenderAnimationScreenshot();
    Result _RenderOverlay_Statistics();
    Result RenderStencilSphere(CEngine_ModelRenderer::SSceneRenderData& kData);
    Result _Render_Grid();
    Result BeginActorsRendering();
    Result RenderActor(PhysicsHandle& kActor, float t);
    Result EndActorsRendering();
    Result _RenderOverlay(CEngine_ModelRenderer::SSceneRenderData& kData);
    Result _RenderPostProcessingLayers();
    Result RenderLayerPreviewQuad(CGraphics_SpriteRenderer* lpSR, CGraphics_Texture* lpFrame,
                                  IDirect3DTexture9* lpTarget, float x, float y, float w, float h);
    Result RenderModel(CGraphics_Model* lpModel, CGraphics_Camera* lpCamera, float x, float z);
    Result RenderModel_Simple(CGraphics_Model* lpModel, CGraphics_Camera* lpCamera, float x, float z);
    Result RenderModel_SimpleAtPosition(CGraphics_Model* lpModel, CGraphics_Camera* lpCamera,
                                        const CMath_Vector3& kPosition);
    // Notes the map sector of the world camera for the terrain usage view;
    // the terrain tab's layer previews are drawn again in another sector.
    Result RefreshTerrainLayerDisplays();
    CVSController* GetController() const { return lpController; }
    float GetRenderTiming(unsigned long dwIndex) const { return afRenderTimings[dwIndex % NumTimings]; }
    unsigned long GetClearColor() const { return dwClearColor; }
    CGraphics_Camera* GetRenderCamera() const { return lpRenderCamera; }
    CEngine_ModelRenderer::SSceneRenderData& GetSceneRenderData() { return SceneRenderData; }
    CGraphics_Material* GetLastPostMaterial() const { return lpLastPostMaterial; }
    const MEMORYSTATUS& GetCurrentMemoryStatus() const { return kCurrentMemory; }
    unsigned long dwLayerSectorX, dwLayerSectorY; // the terrain usage view's sector
    int bFullRendering;                           // 0 draws the scene in wireframe
    int bPixelOverdraw;                           // 1 shows the overdraw of every pixel
    int bOverlay;                                 // 1 draws the entity texts and the corner text
    int bLightOverMouse;                          // 1 puts the editor light over the focus point
    int bShowCutsceneCamera;         // "Show Animation Camera": the view draws through the cutscene camera
    int iStatisticsMode;             // 0 to 7
    int bFog;                        // 0 replaces the scene's fog
    CGui_Button* lpRenderWaterPlane; // "Render Water Plane" (the terrain tool's)

    // The "Ambient Editor" and "Region" tabs (plugin_world/environment/).
    // The handlers answer 1 for what they handled (the region page: its
    // size and the edit's report), else 0. The menu entries and the file
    // actions can be run as when chosen; the file actions take the dialog's
    // full path and refuse (level-2 line, nothing read or written) one
    // outside the working folder; LoadEnvironmentFrom(null) is the
    // cancelled dialog (day 0 of ambient 0 is shown again all the same).
    Result InitWindow_AmbientWeather(CGui_Window* lpPage);
    Result MessageLoop_Ambient(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result MessageLoop_AmbientWeather(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result UpdateTree_Ambient(int bClear);
    Result RefreshWeatherParams(unsigned long dwAmbient, unsigned long dwDay);
    Result _Tracks_Create_AmbientParams();
    Result _Tracks_Create_FogParams();
    Result _Tracks_Create_WeatherParams();
    // Level 1 (an ambient: ids 2, 3, 5) or 2 (a day: ids 0, 1, 4).
    Result AmbientMenuCommand(unsigned long dwLevel, unsigned long dwAmbient, unsigned long dwDay, unsigned long dwID);
    Result LoadEnvironmentFrom(const wchar_t* lpPath);
    Result SaveEnvironmentTo(const wchar_t* lpPath);
    Result LoadDayScript(unsigned long dwAmbient, unsigned long dwDay, const wchar_t* lpPath);
    Result ToggleShadows();
    // The day of the current ambient that the player data names; null when
    // there is none.
    CKyr_Environment::CDay* GetEditedDay();
    Result MessageLoop_Region(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result UpdateTree_Region(int bClear);
    Result RegionMenuCommand(unsigned long dwRegion, unsigned long dwID);
    CGui_Window* GetAmbientPage() const { return lpAmbientPage; }
    CGui_TreeEx* GetAmbientTree() const { return lpAmbientTree; }
    CGui_Window* GetRegionPage() const { return lpRegionPage; }
    CGui_TreeEx* GetRegionTree() const { return lpRegionTree; }
    unsigned long dwWeatherCounter = 0; // the number of the next "Weather %u" group
    unsigned long dwCurrentRegion = 0;  // the region the region tree selects

    // The tool window's menus, the map display and the bug list
    // (plugin_world/panels/).
    enum : unsigned long
    {
        Menu_File = 0,
        Menu_Edit = 2,
        Menu_View = 4,
        Menu_Shadows = 6,
        Menu_Statistics = 8,
        MenuSeparator = 0xFFFFFFFF, // the id of a separator row
    };
    // One row of a menu as it is built for the current state.
    struct SMenuItem
    {
        unsigned long dwID;
        const wchar_t* lpCaption;
        const wchar_t* lpShortcut;
        int iIcon;
    };
    // The rows of a menu button's menu, marks read now; none for another id.
    std::vector<SMenuItem> BuildMenu(unsigned long dwButton);
    // Carries out a menu's command, as when it is chosen (also ids that no
    // row offers). 1; 0 for a button without a menu.
    Result ExecuteMenuCommand(unsigned long dwButton, unsigned long dwID);
    // "Save": the current layer's graph, the level folder (the given one or
    // the one it came from) and editinfo.txt; each failure is a level-3
    // line and makes the answer 0.
    Result SaveMap(const wchar_t* lpFolder);
    Result RefreshCurrentTab();
    Result MessageLoop_Map(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result MessageLoop_MapImage(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result OnMapClick(unsigned long dwID);
    // Switches to the layer (-1 keeps it) and redraws MapImage. 1.
    Result RefreshMap(CGui_Window* lpPage, long iLayer);
    Result RenderGrid(CGui_Bitmap* lpBitmap);
    Result RenderSelection(CGui_Bitmap* lpBitmap);
    Result ExecuteAction_Map(unsigned long dwAction) { return dwAction == 0 ? Res_Ok : Res_Error; }
    // The cutscene panel (plugin_world/panels/plugin_world_cutscene.cpp):
    // a sequencer in the given window whose "Camera" group drives the
    // world's cutscene camera; nothing in the window set builds it.
    Result InitWindow_Cutscene(CGui_Window* lpWindow);
    Result MessageLoop_Cutscene(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    // Type 0x4743414D ("GCAM") adds the camera group with its nine lines;
    // the scroll bar is re-synced for every type. 1.
    Result _Tracks_Create(unsigned long dwType);
    // Adds a key at the sequencer's current time to the lines of every
    // "Camera" group whose names are given, then compiles. 1.
    Result AddCameraKeys(const wchar_t* const* lpLines, const float* lpValues, unsigned long dwCount);
    Result CompileCutscene();
    CGui_Sequencer* GetCutsceneSequencer() const { return lpCutsceneSequencer; }
    CCameraRecorder* GetCameraRecorder() { return &CameraRecorder; }
    // The statistics panel (plugin_world/panels/plugin_world_statistics.cpp):
    // the map's work against its targets; nothing in the window set builds it.
    Result InitWindow_Statistics(CGui_Window* lpWindow);
    Result MessageLoop_Statistics(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result MessageLoop_Statistics_Plugin(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                         long long lParam);
    // Recomputes every line; nothing without the panel's window. 1.
    Result RefreshStatistics();
    CGui_Window* GetStatisticsWindow() const { return lpStatisticsWindow; }
    Result MessageLoop_Bugs(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result MessageLoop_Bugs_Plugin(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    // Reads the map folder's bug reports into the grid; 0 without a grid.
    Result RefreshBugList();
    Result UpdateMapImageFile(const wchar_t* lpPath, int bSkip, long iColumn, long iRow);
    Result _RenderMapShot();
    Result _ExecutePostProcessing();
    CGui_Window* GetMapPage() const { return lpMapPage; }
    CGui_Window* GetBugsPage() const { return lpBugsPage; }
    CGui_Grid* GetBugsGrid() const { return lpBugsGrid; }
    unsigned long dwNumSectorsX = 0, dwNumSectorsY = 0; // the map in sectors
    unsigned long dwSelectionPaintValue = 0;            // what a left drag writes
    unsigned long dwMapScrollX = 0, dwMapScrollY = 0;   // the map window's first sector
    unsigned long dwMapLayer = 0;                       // 0 to 8
    CGui_Bitmap MapImage, MapGrid, MapSelection;        // 512 x 512, 32 bits

private:
    // The 3D view's own objects: the gizmo and the memory baseline
    // (Initialize), and the frame's pieces (plugin_world/view/).
    Result CreateView();
    Result DestroyView();
    Result AttachViewWindow();
    Result UpdateController();
    Result RenderFrameScene();
    Result RenderPostTargets();
    Result RenderPostPass();
    Result Render2DLayers();
    Result RenderEditingAids();
    Result ChooseRenderCamera();
    Result RefreshMemoryStatus();
    Result GatherStatistics(worldstats::SValues& v);
    Result GatherTimings(worldstats::SValues& v);
    Result DrawStatisticsItems(const std::vector<worldstats::SItem>& kItems);
    Result DrawTerrainTile(const worldstats::SItem& kTile, IDirect3DTexture9* lpWhite);
    Result ClearAccumulatedTimings();
    Result InitKeyTable();
    Result InitScripts();
    Result InitLanguage();
    Result InitResources();
    Result BuildToolWindow();
    Result BuildTabs();
    Result LayoutToolWindow(CGui_Window* lpWindow);
    Result RequestTexture(TextureHandle& kHandle, const wchar_t* lpPath, unsigned long dwFlags = 0);
    Result RequestMaterial(MaterialHandle& kHandle, const wchar_t* lpPath);
    Result ReadMapFolder();

    // The river tab's helpers (plugin_world/rivers/).
    Result LayoutRiversPage(CGui_Window* lpPage);
    Result OnRiversClick(unsigned long dwID);
    Result OnRiversChange(unsigned long dwID);
    Result RiversMenu(unsigned long dwID);
    CGui_Window* lpRiversPage = nullptr;
    CGui_Grid* lpRiversGrid = nullptr;
    CGui_Window* lpSetsPage = nullptr;           // the "Entity Set Manager" page
    CGui_NodeWorkspace* lpSetsWorkspace = nullptr; // its workspace (id 1)

    // The AI tab's helpers (plugin_world/ai/).
    Result LayoutCreaturesPage(CGui_Window* lpPage);
    Result OnCreaturesClick(unsigned long dwID);
    Result OnCreaturesChange(unsigned long dwID);
    Result OpenNodePlacementMenu();
    Result ChooseCreatureFile();
    Result CreaturesPress(HWND hWnd, int bHit, const CMath_Vector3& kPoint);
    Result CreaturesRelease(int bHit, const CMath_Vector3& kPoint);
    Result AddAgent(const CMath_Vector3& kPoint);
    Result AddZoneCreatureEmitter(const CMath_Vector3& kPoint);
    CGui_Window* lpCreaturesPage = nullptr;
    CGui_Grid* lpCreaturesGrid = nullptr;
    std::vector<std::wstring> kCreatureList;
    float fCreaturesMouseX = 0.0f, fCreaturesMouseY = 0.0f; // the rotate drag's last mouse point

    // The terrain tab's helpers (plugin_world/terrain/).
    Result ChooseBrushShape(CGui_Window* lpPage);
    Result OnModifySlider(CGui_Window* lpPage, unsigned long dwID);
    Result MoveTerrainLayer(int bUp);
    Result SetCameraCoordinate(unsigned long dwIndex, const wchar_t* lpText);
    Result RaycastTerrainUnderMouse(CMath_Vector3* lpPoint);
    Result OnTerrainMouseMove(HWND hWnd);
    Result OnTerrainKey(unsigned long long wParam);
    CGui_Window* lpTerrainModifyPage = nullptr;
    CGui_Window* lpTerrainPreviewPage = nullptr;
    CGui_NodeWorkspace* lpTerrainWorkspace = nullptr;
    Result OnTerrainGraphChanged();
    Result RedrawTerrainPreviews();
    unsigned long GetPreviewClearColor(unsigned long dwLayer);
    Result DrawTerrainPreview(CGui_Window* lpPreview, unsigned long dwLayer);
    Result DrawTerrainPreviewSphere(int iWidth, int iHeight, unsigned long dwLayer);
    Result RefreshTerrainPreviewSector();
    unsigned long dwPreviewBase = 0;   // the id of layer 0's preview
    unsigned long dwPreviewPaints = 0; // previews drawn
    int iPreviewSectorX = -1, iPreviewSectorZ = -1; // the camera's sector at the last redraw

    // The "Entity Management" tab's helpers (plugin_world/level/).
    Result OpenModelsMenu(CGui_Window* lpPage, unsigned long dwID);
    Result ReadModelsEdit(CGui_Window* lpPage, unsigned long dwID);
    Result OnModelsClick(CGui_Window* lpPage, unsigned long dwID);
    Result OpenEntityViewMenu(CGui_Window* lpPage);
    Result LoadTreeKey(const void* lpClick);
    Result DrawModelPreview(CGui_Window* lpPreview);
    int ModelsMouseOverPoint(float x, float y, CMath_Vector3& kPoint);
    Result ModelsPress(HWND hWnd, float x, float y);
    Result ModelsMove(float x, float y);
    Result ModelsRelease(float x, float y);
    CGui_Window* lpModelsManipulation = nullptr;
    CGui_Window* lpModelsProperties = nullptr;
    CGui_Window* lpModelsSearch = nullptr;
    CGui_Window* lpModelsStatistics = nullptr;
    CGui_Grid* lpEntityGrid = nullptr;
    unsigned long dwModelPreviewPaints = 0;

    // The frame (plugin_world_frame.cpp).
    Result MoveCameraByKeys();
    Result LockCameraToTerrain();
    Result MoveCutscene(); // the cutscene sequencer and camera (panels/)
    Result AgeBoxes();
    Result RefreshCameraEdits();
    Result OnKeyDown(HWND hWnd, unsigned long dwKey);
    Result OnKeyUp(unsigned long dwKey);
    Result TurnCamera(const CMath_Vector3& kAxis, float fAngle);
    Result ShootBox();
    Result OpenNavigator(HWND hWnd);

    // The environment tabs (plugin_world/environment/).
    const wchar_t* PathInWorkingFolder(const wchar_t* lpPath, const wchar_t* lpAction);
    Result ShowFirstDay();
    Result LayoutAmbientPage(CGui_Window* lpPage);
    Result OnAmbientButton(unsigned long dwID, long long lParam);
    Result OpenTrackMenu(const RECT* lpButton);
    Result OpenAmbientTreeMenu(const SGui_TreeClickInfoEx* lpClick);
    Result OnSequencerChange(long long iValue);
    Result AddRegionFromEdit();
    CGui_Window* lpAmbientWindow = nullptr;
    CGui_Window* lpAmbientPage = nullptr;
    CGui_TreeEx* lpAmbientTree = nullptr;
    CGui_Window* lpRegionPage = nullptr;
    CGui_TreeEx* lpRegionTree = nullptr;

    // The panels (plugin_world/panels/).
    unsigned long OpenMenu(unsigned long dwButton);
    Result ExecuteFileCommand(unsigned long dwID);
    Result ExecuteEditCommand(unsigned long dwID);
    Result ExecuteViewCommand(unsigned long dwID);
    Result ExecuteShadowsCommand(unsigned long dwID);
    Result ExecuteStatisticsCommand(unsigned long dwID);
    Result CreateDiffuseMapLayerFiles();
    Result OpenMapFolder();
    Result SaveMapAs();
    Result ApplyListChoice(unsigned long dwButton);
    Result MapImagePress(unsigned int uMessage);
    Result DrawMapOverlays();
    CGui_Window* lpMapPage = nullptr;
    CGui_ImageHolder* lpMapHolder = nullptr;
    CGui_Window* lpBugsPage = nullptr;
    CGui_Grid* lpBugsGrid = nullptr;
    CGui_Window* lpCutsceneWindow = nullptr;
    CGui_Sequencer* lpCutsceneSequencer = nullptr;
    CGui_Window* lpStatisticsWindow = nullptr;
    CCameraRecorder CameraRecorder;

    CDialog_Scripts DialogScripts;
    CDialog_Common DialogCommon;
    CGui_Tab* lpTab;
    CGui_Window* lpModelTree;
    TextureHandle WhiteTexture;
    MaterialHandle SimpleMaterial;
    unsigned long dwCameraMatrixConstant, dwDiffuseColorConstant, dwTextureConstant;
    TextureHandle ParticleTexture;
    MaterialHandle PostProcessingMaterials[2];
    CSys_MouseTracker MouseTracker;
    float fLastMouseX, fLastMouseY;
    int bMoveTracked = 0; // the tab's tool has read the pointer for this move
    HWND hFocusedView = nullptr; // the view known to hold the keyboard focus
    CGraphics_StateBlock StateBlock;
    CGui_Window* lpModelPreview;
    CGraphics_CameraNavigator CameraNavigator;
    CGraphics_ModelNavigator ModelNavigator;
    TextureHandle AmbientCubeMap;
    ModelHandle SphereModel;
    CMath_VectorSpace CompositePlacement;
    float fGridSize;
    CSys_KeyAliasTable KeyTable;
    TPArray<CSys_String> ActionNames;
    CMath_VectorSpace GridPlane;
    CGraphics_KeyNavigator KeyNavigator;
    float fWeatherTime;
    TMatrix<int> SectorSelection;
    CSys_Timer StepTimer;
    float fMoveTimeDuration;
    SScriptInitData ScriptInitData;
    CEngine_ModelRenderer::SSceneRenderData SceneRenderData;
    CKyr_Popups Popups;
    int iAnimationFrameCount;
    TPArray<SBox> Boxes;
    TextureHandle BlackTexture;
    CSys_String strMapFolder;
    CSys_String strCreatureFile;
    CEngine_ProfilerData FrameRateGraph;
    CKyr_WorldEditInfo WorldEditInfo;
    CPhysics_System PhysicsSystem;
    FontHandle SmallFont;
    CSys_Language Language;
    CGraphics_LineRenderer LineRenderer;
    int bInitialized;
    ViewHandler TabHandlers[NumTabs];
    CVSController* lpController;
    unsigned long dwClearColor;
    CGraphics_Camera* lpRenderCamera;
    CSys_Timer FrameTimer, WorldTimer, FrameRateTimer;
    float afRenderTimings[NumTimings];
    CGraphics_Material* lpLastPostMaterial;
    unsigned long dwMemoryRefreshTime;
    MEMORYSTATUS kBaselineMemory, kCurrentMemory;
};
