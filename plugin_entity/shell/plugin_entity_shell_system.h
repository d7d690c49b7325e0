// CPluginSystem of the entity editor plug-in ("Entity Editor PlugIn"):
// entity graphs, attachments and animated objects with a live 3D preview.
// The editor host creates it through PluginProcess, lends it its systems
// and windows and drives it through the plug-in interface; the panels
// report to it through its node object (SendMessageToParent).
//
// Sections of the code: plugin_entity_shell_system.cpp (construction,
// Initialize, MoveTime, device loss, activation, messages, UpdateEntity,
// ExecuteAction, destruction), plugin_entity_shell_render.cpp (the frame:
// Render, _Render_SetupScene, the grid, markers, layer view, streaming
// indicator and statistics), plugin_entity_shell_desktop.cpp (the tool
// window: controls 0-48, layout, commands, RefreshControls),
// plugin_entity_shell_menus.cpp (the four desktop menus and their rows),
// plugin_entity_shell_input.cpp (the 3D view: MessageLoop_Plugin,
// _GetMouseOverPoint, SnapToGrid, F4, F5, F6), plugin_entity_shell_generate.cpp
// (entity graphs from animated objects, attachment files and the track
// view's animation), plugin_entity_shell_exports.cpp (the six exports).
//
// Files: "config\plugin_entity.txt" (the settings tree, read at
// construction, written at destruction) and "config\plugin_entity_keytable.txt"
// (the key table of the actions "rotatemodelcw" and "rotatemodelccw", read
// in Initialize, written at destruction when Initialize read it); a
// missing file leaves the defaults. F5 writes "screenshots\screenshot_hh_mm_ss__dd_mm_yyyy.tga".
//
// Decisions of this editor: controls 15 to 19 ("Set Grid In Model
// Origin" ... "Set Grid To Entity") stay where the toolkit puts a new
// control (the layout does not place them); edit modes 1, 2 and 4 to 8 and
// "Play Sounds" only keep their state, nothing acts on them; the snap to
// model and snap to gizmo switches reach _GetMouseOverPoint, which does
// not use them; a click in "Add" places the model that is shown: the
// imported model when one is loaded, otherwise the model dropped on the
// entity design workspace.
//
// Time comes through core's timer clock (Sys_GetTimerMilliseconds:
// timeGetTime unless SetTimerClock installed another): click timing and the
// frame's time value.
//
// Everything runs on the editor's main thread. Not copyable.
#pragma once

#include <windows.h>

#include "kyr_editor_plugin_interface.h"

#include "plugin_entity_dialogs_attachments.h"
#include "plugin_entity_dialogs_design.h"
#include "plugin_entity_dialogs_scripts.h"
#include "plugin_entity_dialogs_trackview.h"
#include "plugin_entity_preview_camera.h"

#include "ulmex_kyr_environment.h"
#include "ulmex_kyr_render_flares.h"
#include "ulmex_kyr_render_lightmapper.h"
#include "ulmex_physics_springsystem.h"

#include "core_graphics_camera.h"
#include "core_graphics_linerenderer.h"
#include "core_graphics_material.h"
#include "core_graphics_model.h"
#include "core_graphics_navigator.h"
#include "core_math_vectorspace.h"
#include "core_system_keys.h"
#include "core_system_nodeobject.h"
#include "core_system_string.h"

class CGui_Tab;

// The plug-in's lightmapper: the game's, with a destructor of its own.
class CLightmapper : public CKyr_Lightmapper
{
public:
    ~CLightmapper() override {}
};

class CPluginSystem : public CPluginSystemInterface, public CSys_NodeObject
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureHandle;
    typedef TResourceManager<CGraphics_Model>::THandleR ModelHandle;
    typedef TResourceManager<CGraphics_Material>::THandleR MaterialHandle;

    enum : unsigned long
    {
        // Tool window controls (see plugin_entity_shell_desktop.cpp).
        Control_Menu = 0,
        Control_EditMenu = 2,
        Control_ViewMenu = 4,
        Control_CameraMenu = 6,
        Control_MenuFill = 8,
        Control_Mode = 9,
        Control_Add = 10,
        Control_Move = 11,
        Control_Rot = 12,
        Control_Sel = 13,
        Control_GridTitle = 14,
        Control_GridInModelOrigin = 15,
        Control_SetGridToEntity = 19,
        Control_LowerGrid = 20,
        Control_RaiseGrid = 21,
        Control_GridSizeTitle = 22,
        Control_GridSize025 = 23,
        Control_GridSize6 = 28,
        Control_SnapTitle = 29,
        Control_SnapToGrid = 30,
        Control_SnapToModel = 31,
        Control_SnapToGizmo = 32,
        Control_RotationsTitle = 33,
        Control_Left = 34,
        Control_Right = 35,
        Control_Back = 36,
        Control_Forward = 37,
        Control_CW = 38,
        Control_CCW = 39,
        Control_FlipVertical = 40,
        Control_RenderingTitle = 41,
        Control_WhiteLight = 42,
        Control_ShowAABB = 43,
        Control_PlaySounds = 44,
        Control_ShowRaycast = 45,
        Control_ReloadEffects = 46,
        Control_ResetGrid = 47,
        Control_Tab = 48,
        NumControls = 49,
        // Tabs.
        Tab_EntityEditor = 0,
        Tab_TrackView = 1,
        Tab_Attachment = 2,
        Tab_AnimatedObject = 3,
        Tab_Scripts = 4,
        NumTabs = 5,
        // Key-table actions.
        Action_RotateModelCW = 0,
        Action_RotateModelCCW = 1,
        // Lights that reach the shaders.
        MaxLights = 8,
        ClickTime = 250,
        NumTestOutfitParts = 37,
    };

    // The process-wide press state of the 3D view (one per library).
    struct SPressState
    {
        unsigned long dwTime = 0;
        CMath_Vector3 vPoint = CMath_Vector3(0.0f, 0.0f, 0.0f);
        CMath_VectorSpace vsSpace;
    };
    // One (node, file) pair of F4's test outfit.
    struct SOutfitPart
    {
        const wchar_t* lpNode;
        const wchar_t* lpFile;
    };

    CPluginSystem();
    ~CPluginSystem() override;

    // ---- Plug-in interface (plugin_entity_shell_system.cpp) ---------------
    Result Initialize() override;
    Result InitializeWindows() override;
    Result MoveTime() override;
    Result Render() override;
    Result Invalidate() override;
    Result Restore() override;
    Result Activate() override;
    Result Deactivate() override;
    Result ReceiveMessage(void*, unsigned long) override { return Res_Error; }
    // The panels' reports (sender x type table); always 1.
    Result HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long dwParameter,
                         void* lpData) override;
    // Rebuilds the preview entity for the current tab. 1.
    Result UpdateEntity();
    // 0 and 1 turn the placement axes by +-pi/4 about y (1); others 0.
    Result ExecuteAction(unsigned long dwAction);
    int GetWhiteLight() const { return bWhiteLight; }
    Result SetWhiteLight(int bValue);
    unsigned long GetCurrentTab() const;

    // ---- Frame (plugin_entity_shell_render.cpp) ---------------------------
    Result _Render_SetupScene(CGraphics_Camera* lpCamera, SSceneRenderData& kData, float fTime);
    Result _Render_Grid();
    Result RenderHelpers(SSceneRenderData& kData);
    // 0 (the material released) for a null model.
    Result RenderModel_SimpleAtPosition(CGraphics_Model* lpModel, MaterialHandle hMaterial, SSceneRenderData& kData,
                                        CMath_VectorSpace& vsSpace, unsigned long dwFlag);
    // The frame's time value: (clock mod 10000) / 10000.
    static float GetTimeValue();
    // Core's timer clock (timeGetTime unless SetTimerClock installed another).
    static unsigned long Now();
    // The grid's matrix of a frame (with the camera given).
    CMath_Matrix4x4 GetGridMatrix(CGraphics_Camera* lpCamera) const;

    // ---- Tool window (plugin_entity_shell_desktop.cpp) --------------------
    Result MessageLoop_Desktop(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result RefreshControls(CGui_Window* lpWindow);
    // What clicking control dwID does (the table of the tool window).
    Result OnControl(CGui_Window* lpWindow, unsigned long dwID);

    // ---- 3D view (plugin_entity_shell_input.cpp) --------------------------
    Result MessageLoop_Plugin(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result _GetMouseOverPoint(const CMath_Vector3& vOrigin, const CMath_Vector3& vDirection, int bSnapToGrid,
                              int bSnapToModel, int bSnapToGizmo, float* lpDistance, CMath_Vector3* lpPoint);
    // Each coordinate whose switch is on becomes floor((c + size / 2) / size) * size.
    static CMath_Vector3 SnapToGrid(const CMath_Vector3& v, float fSize, int bSnapXZ, int bSnapY);
    // The screenshot's name at the local time.
    static void ScreenshotName(const SYSTEMTIME& t, wchar_t* lpBuffer, unsigned long dwSize);
    static const SOutfitPart& GetTestOutfitPart(unsigned long dwIndex);
    static SPressState& GetPressState();
    // The local time F5 names its file with (tests fix it).
    typedef void (*LocalTimeFunction)(SYSTEMTIME*);
    static Result SetLocalTime(LocalTimeFunction lpFunction);

    // ---- Graph generation (plugin_entity_shell_generate.cpp) --------------
    Result GenerateEntityGraphFromAnimatedObject(int bWithBody);
    Result GenerateEntityGraphFromAttachmentFile(const wchar_t* lpPath);
    void GenerateEntityPositionsFromCurrentAnimation();

    // ---- Desktop menus (plugin_entity_shell_menus.cpp) ---------------------
    // The popups of the buttons "Menu", "Edit", "View" and "Camera" ("MAIN
    // MENU", "EDIT MENU", "VIEW MENU", "CAMERA MENU"), built per click,
    // opened at the clicked control's lower-left corner and destroyed after
    // the choice; a cancelled menu does nothing. Each answers 0 (a null
    // window at once).
    Result _ExecuteMenu_File(CGui_Window* lpWindow, unsigned long dwControl);
    Result _ExecuteMenu_Edit(CGui_Window* lpWindow, unsigned long dwControl);
    Result _ExecuteMenu_View(CGui_Window* lpWindow, unsigned long dwControl);
    Result _ExecuteMenu_Camera(CGui_Window* lpWindow, unsigned long dwControl);
    // What choosing a menu's item id does (file dialogs owned by the tool
    // window; a cancelled dialog does nothing).
    Result ExecuteFileItem(unsigned long dwItem);
    Result ExecuteEditItem(unsigned long dwItem);
    Result ExecuteViewItem(unsigned long dwItem);
    Result ExecuteCameraItem(unsigned long dwItem);
    // 1 when the View row's switch is on (its icon shows it).
    int GetViewItemState(unsigned long dwItem);
    // "Convert Models And Create Hierarchy" after its dialog: the models of
    // the scene into the destination's folder (with the default material
    // when one is given), the hierarchy, and a "Mesh" under every named
    // "Entity". A destination or material outside the working folder does
    // nothing (a level-2 line). 1.
    Result ConvertModelsAndCreateHierarchy(const wchar_t* lpAse, const wchar_t* lpDestination,
                                           const wchar_t* lpMaterial);

    // ---- For the menus, the tests and the benchmark ------------------------
    // Loads the imported model shown at the mouse in "Add" (empty: none).
    Result SetImportedModel(const wchar_t* lpPath);
    const ModelHandle& GetImportedModel() const { return ImportedModel; }
    CDialog_EntityDesign* GetEntityDesign() { return &DialogEntityDesign; }
    CDialog_Scripts* GetScripts() { return &DialogScripts; }
    CDialog_Attachments* GetAttachments() { return &DialogAttachments; }
    CDialog_AnimatedObject* GetAnimatedObject() { return &DialogAnimatedObject; }
    CDialog_TrackView* GetTrackView() { return &DialogTrackView; }
    CDialog_Common* GetCommon() { return &DialogCommon; }
    CLevel* GetLevel() { return DialogCommon.GetPreviewLevel(); }
    CGui_Tab* GetTab() const { return lpTab; }
    CGraphics_Camera* GetCamera() { return &EditorCamera; }
    CAnimation_Camera* GetAnimationCamera() { return &AnimationCamera; }
    CMath_VectorSpace* GetPlacementSpace() { return &ModelPlacement; }
    CMath_VectorSpace* GetGridSpace() { return &GridSpace; }
    const CMath_Vector3& GetModelPosition() const { return ModelPosition; }
    float GetGridSize() const { return fGridSize; }
    Result SetGridSize(float f);
    int GetSnap(unsigned long i) const { return i < 3 ? bSnap[i] : 0; }
    CGraphics_KeyNavigator* GetKeyNavigator() { return &KeyNavigator; }
    CSys_KeyAliasTable* GetKeyTable() { return &KeyTable; }
    CSys_MouseTracker* GetMouseTracker() { return &MouseTracker; }
    CLightmapper* GetLightmapper() { return &Lightmapper; }
    CPhysics_SpringSystem* GetSpringSystem() { return &SpringSystem; }
    const SSceneRenderData& GetLastScene() const { return LastScene; }
    int bPixelOverdraw;
    int bWireframe;
    int bBodyAttachments;
    unsigned long dwBodyPreset;
    int bRenderWithoutHelpers;
    int bShowRaycast;
    int bRaycastHit;
    CMath_Vector3 vRaycastPoint;
    int bUsePostProcessing;
    int bShowPostProcessingLayers;
    // Each F4 pair as it is handed to the design panel (for the tests).
    typedef void (*OutfitObserver)(const wchar_t* lpNode, const wchar_t* lpFile);
    OutfitObserver lpOutfitObserver = nullptr;

private:
    Result _RenderScene(CGraphics_Camera* lpCamera, int bEditorCamera, unsigned long dwClear);
    Result _RenderLayerView();
    Result _RenderStreamingIndicator();
    Result _RenderStatistics();
    Result _LayoutToolWindow(CGui_Window* lpWindow);
    Result _MouseRay(CMath_Vector3& vOrigin, CMath_Vector3& vDirection);
    Result _OnLeftUp(HWND hWnd);
    Result _OnMouseMove(HWND hWnd, long long lParam);
    Result _OnKeyDown(HWND hWnd, unsigned long dwKey);
    Result _OnKeyUp(unsigned long dwKey);
    Result _Screenshot();
    Result _RotatePlacement(const CMath_Matrix4x4& m);
    // Desktop menus (plugin_entity_shell_menus.cpp).
    Result _RunMenu(CGui_Window* lpWindow, unsigned long dwControl, unsigned long dwMenu);
    int _ChooseFile(bool bSave, const wchar_t* const* lpType, wchar_t* lpPath);
    int _ChooseAseFile(CFileFormat_Ase& kScene, wchar_t* lpPath);
    Result _NewEntity();
    Result _ImportModelFromMenu();
    Result _GenerateResourcesFromMenu();
    Result _ExecuteAnimationItem(unsigned long dwItem);
    Result _ConvertModelsFromMenu();
    Result _AddMeshNodes(const wchar_t* lpModelFolder);
    float _ViewWidth() const;
    float _ViewHeight() const;

    // Members in the order of construction.
    CDialog_EntityDesign DialogEntityDesign;
    CDialog_Scripts DialogScripts;
    CDialog_Attachments DialogAttachments;
    CDialog_AnimatedObject DialogAnimatedObject;
    CDialog_TrackView DialogTrackView;
    CDialog_Common DialogCommon;
    CGui_Tab* lpTab;
    ModelHandle ImportedModel;
    CSys_String ImportedModelPath;
    CGraphics_Camera EditorCamera;
    ModelHandle GroundPlane;
    MaterialHandle WhiteMaterial;
    CSys_MouseTracker MouseTracker;
    TextureHandle SkyTexture;
    TextureHandle ParticleTextures[2];
    TextureHandle LensGlows;
    TextureHandle LensSecondary;
    TextureHandle LensStreaks;
    MaterialHandle PostProcessingMaterial;
    float fLastMouseX;
    float fLastMouseY;
    CMath_VectorSpace ModelPlacement;
    int bSnap[3];
    float fGridSize;
    CMath_VectorSpace GridSpace;
    CMath_Vector3 ModelPosition;
    CGraphics_KeyNavigator KeyNavigator;
    CLightmapper Lightmapper;
    CKyr_FlareRenderer FlareRenderer;
    CGraphics_LineRenderer LineRenderer;
    CSys_KeyAliasTable KeyTable;
    TPArray<CSys_String, 128> ActionNames;
    CKyr_Environment Environment;
    int bWhiteLight;
    CAnimation_Camera AnimationCamera;
    MaterialHandle ParticleMaterials[3];
    CPhysics_SpringSystem SpringSystem;
    SSceneRenderData LastScene;
    SSceneRenderData ParticleScene;
    int bKeyTableLoaded = 0;
};
