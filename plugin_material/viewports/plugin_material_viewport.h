// The material editor's six model viewports.
//
// CGui_Viewport is one pane's look (a 21-pixel button bar over a drawing
// area, control 50003) and, through class-wide state, the arrangement of the
// six panes inside the plug-in's 3D page: the primary view alone (state 1,
// the start) or up to four panes in one of eleven layouts (state 0).
//
// CViewport is one model pane: its camera, model and light navigators, its
// view switches (wireframe, grid, normals, bounding box, dimensions, special
// materials, vegetation, overdraw, statistics, post-processing) and the
// frame that draws the document's model with them. The shared services
// (line renderer, query, post-processor, animator, frame timer) are lent by
// the shell and may each be null: the steps that need a missing one are
// skipped. Main thread only; the class-wide members are unguarded.
#pragma once

#include <windows.h>

#include "core_api.h"
#include "core_graphics_camera.h"
#include "core_graphics_font.h"
#include "core_graphics_model.h"
#include "core_graphics_navigator.h"
#include "core_graphics_texture.h"
#include "core_math_color.h"
#include "core_math_vectorspace.h"
#include "core_system_string.h"
#include "core_templates.h"
#include "core_templates_matrix.h"
#include "core_templates_resourcemanager.h"

class CDialog_Common;
class CEngine_PostProcessor;
class CGraphics_LineRenderer;
class CGraphics_Material;
class CGraphics_PolygonRenderer;
class CGraphics_Query;
class CGraphics_System;
class CGui_PopupMenu;
class CGui_TreeEx;
class CGui_Window;
class CMaterialAnimation;
class CGui_Sequencer;
class CSys_Console;
class CSys_FrameTimer;
struct SPPOpCodeData;

// One caption of a pane's button bar.
struct SViewportButtonInitData
{
    CSys_String Text;
};

class CGui_Viewport
{
public:
    // Control ids inside a pane window (bar buttons are 0 .. n-1).
    enum : unsigned long
    {
        SeparatorBase = 10000, // the separator after button i is 10000 + i
        ViewportButton = 50000,
        ViewportSeparator = 50001,
        Spacer = 50002,
        DrawArea = 50003,
        BarHeight = 21,
        NumLayouts = 11,
    };

    CGui_Viewport();
    CGui_Viewport(const CGui_Viewport&) = default;
    CGui_Viewport& operator=(const CGui_Viewport&) = default;

    // Builds the pane in lpPane: render mode 1 and back colour 0xBEBEBE, the
    // message function, the table's buttons with their separators,
    // "Viewport", its separator, the spacer and the drawing area; then a
    // resize runs the bar layout. The table may be null. Res_Error for a
    // null window.
    Result InitializeViewport(CGui_Window* lpPane, TPArray<SViewportButtonInitData, 128>* lpButtons);
    // WM_SIZE lays the bar out (Res_Ok); a click of "Viewport" opens the
    // "VIEWPORT MENU" (0); every other message answers 0; a handle of no
    // toolkit window Res_Error.
    virtual Result MessageLoop_Window(HWND hWnd, unsigned int uMessage, WPARAM wParam, LPARAM lParam);

    // Places the panes inside the parent: state 1 shows only the parent's
    // control whose id is dwPrimaryView at (0, y, width, parent height - y);
    // state 0 lays w0..w3 out by dwViewportConfiguration and hides w4, w5;
    // other states and layouts above 10 move nothing. The area's x and
    // height are not read. Res_Error for a null parent or array or count 0.
    static Result SortViewportWindows(CGui_Window* lpParent, unsigned long dwCount, CGui_Window** lpWindows,
                                      TRectangle<int>& kArea);
    // The rectangle (x, y, width, height) of pane i of layout dwLayout in an
    // area whose top is y0, width w and height h; 0 when the layout hides it.
    static int LayoutRectangle(unsigned long dwLayout, unsigned long i, int y0, int w, int h, RECT& kOut);
    // State 1 <-> 0, then the parent of the pane re-runs the layout.
    void ToggleFullViewportSize();
    // Sets the layout from a "VIEWPORT MENU" command (state 0), then
    // resizes the pane's parent.
    void ChooseLayout(unsigned long dwCommand);

    CGui_Window* GetWindow() const { return lpWindow; }
    Result SetWindow(CGui_Window* lp);
    CGui_Window* GetDrawWindow() const { return lpDrawWindow; }
    Result SetDrawWindow(CGui_Window* lp);
    unsigned long GetIndex() const { return dwIndex; }
    Result SetIndex(unsigned long dw);
    static unsigned long GetPrimaryViewIndex() { return dwPrimaryView; }
    static unsigned long GetViewportConfiguration() { return dwViewportConfiguration; }
    static Result SetViewportConfiguration(unsigned long dw);
    static unsigned long GetViewportState() { return dwViewportState; }
    static Result SetViewportState(unsigned long dw);

    CGui_Window* lpWindow;     // the pane window (not owned)
    CGui_Window* lpDrawWindow; // control 50003, owned by the pane
    unsigned long dwIndex;     // 0..5; 0xFFFFFFFF until set
    unsigned long dwNumButtons;

    static unsigned long dwPrimaryView;           // the pane clicked last (0)
    static unsigned long dwViewportConfiguration; // layout 0..10 (0 "Quad View")
    static unsigned long dwViewportState;         // 0 layout, 1 primary alone (1)

protected:
    Result LayoutBar(CGui_Window* lpPane);
    Result OpenViewportMenu(CGui_Window* lpPane);
};

// Values a model pass feeds every material, computed from the time (ms)
// and the camera; see CViewport::ComputeFrameValues.
struct SViewportFrameValues
{
    CMath_Vector4 Time;          // T
    CMath_Vector3 FogColor;      // F = 0x6C94A8
    CMath_Matrix4x4 Sway;        // W
    CMath_Matrix4x4 CameraSpace; // S
};

class CViewport : public CGui_Viewport
{
public:
    struct SSelection
    {
        unsigned long dwMesh;
        unsigned long dwVertex;
        CMath_Vector3 vOffset; // vertex position minus the centroid
    };
    // Every constant write of the model pass, for tracing: the material,
    // the constant's name, the vertex (0) or pixel (1) table and the values.
    typedef void (*ConstantTrace)(CGraphics_Material* lpMaterial, const char* lpName, int bPixel, const float* lpValues,
                                  unsigned long dwCount, void* lpData);

    CViewport();
    ~CViewport();
    CViewport(const CViewport&) = default;
    CViewport& operator=(const CViewport&) = default;

    // Stores the system and the index, then asks for the eight resources
    // (white, black and sky textures, the font, the white, mapping and
    // mapping-texture and grid resources). Always Res_Ok.
    Result Create(CGraphics_System* lpSystem, unsigned long dwIndex);
    // The pane with "Rendering", "Grid" and "Camera", the drawing area's
    // message function, a resize. Res_Ok.
    Result InitializeWindows();
    // With bRotateModel, 0.5 degrees about y per call; the step is unused.
    Result MoveTime(float fStep);
    Result LinkAnimations(CGraphics_Model* lpModel);

    // One frame into the drawing area (the model may be null). Always Res_Ok;
    // nothing without a system, pane or visible drawing area.
    Result Render(CGraphics_Model* lpModel, unsigned long dwMaterialSet, CGui_TreeEx* lpTree,
                  CDialog_Common* lpDocument);
    // The model with its materials. Res_Error for a null model, no sets, a
    // set index past them or an empty set; else Res_Ok.
    Result RenderModel(CGraphics_Model* lpModel, unsigned long dwMaterialSet, CGraphics_Camera* lpCamera,
                       CMath_Vector3 kLight, int bTwoSided, CGui_TreeEx* lpTree);
    // The fraction of a 256 x 256 view of a box of scale 250 around the
    // camera that the model leaves visible. Nothing is presented. Res_Ok.
    Result CalculateOcclusion(CGraphics_Model* lpModel, unsigned long dwMaterialSet, CGui_TreeEx* lpTree,
                              CGraphics_Camera* lpCamera, float& fVisibility);
    static SViewportFrameValues ComputeFrameValues(unsigned long dwTime, const CGraphics_Camera& kCamera);

    Result MessageLoop_Window(HWND hWnd, unsigned int uMessage, WPARAM wParam, LPARAM lParam) override;
    // The drawing area's messages: 1 for WM_PAINT, else 0. A key press the
    // view does not use (all but Ctrl) also goes to the editor's top-level
    // window, so the editor's own keys (F9) work while a pane has the focus.
    int MessageLoop_Window_View(HWND hWnd, unsigned int uMessage, WPARAM wParam, LPARAM lParam);
    Result _SelectVertices(CGraphics_Model* lpModel);
    Result _RenderSelectedVertices() { return Res_Ok; }

    // The menus' commands, as a choice applies them.
    void ApplyRenderingCommand(unsigned long dwCommand);
    void ApplyGridCommand(unsigned long dwCommand);
    void ApplyCameraCommand(unsigned long dwCommand);
    // Builds menu 0 (Rendering), 1 (Grid) or 2 (Camera) into lpMenu.
    void BuildMenu(unsigned long dwMenu, CGui_PopupMenu* lpMenu);

    CSys_Console* GetConsole() const { return lpConsole; }
    Result SetConsole(CSys_Console* lp) { return Set(lpConsole, lp); }
    CGraphics_LineRenderer* GetLineRenderer() const { return lpLineRenderer; }
    Result SetLineRenderer(CGraphics_LineRenderer* lp) { return Set(lpLineRenderer, lp); }
    CGraphics_PolygonRenderer* GetPolyRenderer() const { return lpPolygonRenderer; }
    Result SetPolyRenderer(CGraphics_PolygonRenderer* lp) { return Set(lpPolygonRenderer, lp); }
    Result SetFrameTimer(CSys_FrameTimer* lp) { return Set(lpFrameTimer, lp); }
    CEngine_PostProcessor* GetPostProcessor() const { return lpPostProcessor; }
    Result SetPostProcessor(CEngine_PostProcessor* lp) { return Set(lpPostProcessor, lp); }
    TArray<SPPOpCodeData>* GetPPData() const { return lpPPData; }
    Result SetPPData(TArray<SPPOpCodeData>* lp) { return Set(lpPPData, lp); }
    CGraphics_Material* GetPPMaterial() const { return lpPPMaterial; }
    Result SetPPMaterial(CGraphics_Material* lp) { return Set(lpPPMaterial, lp); }
    Result SetMaterialAnimation(CMaterialAnimation* lp) { return Set(lpMaterialAnimation, lp); }
    CGui_Sequencer* GetSequencer() const { return lpSequencer; }
    Result SetSequencer(CGui_Sequencer* lp) { return Set(lpSequencer, lp); }
    Result SetQuery(CGraphics_Query* lp) { return Set(lpQuery, lp); }
    int GetRefresh() const { return bRefresh; }
    Result SetRefresh(int b) { return Set(bRefresh, b); }
    // Frames presented into the drawing area since construction.
    unsigned long GetNumPresented() const { return dwPresented; }

    // Members, in order.
    CGraphics_CameraNavigator CameraNavigator;
    CGraphics_ModelNavigator ModelNavigator;
    CGraphics_ModelNavigator LightNavigator;
    CGraphics_Camera OverdrawCamera;
    CMath_Color BackgroundColor;
    CGraphics_System* lpGraphicsSystem;
    TResourceManager<CGraphics_Texture>::THandleR hTextureSky;
    TResourceManager<CGraphics_Texture>::THandleR hTextureWhite;
    TResourceManager<CGraphics_Texture>::THandleR hTextureBlack;
    TResourceManager<CGraphics_Material>::THandleR hMaterialMapping;
    TResourceManager<CGraphics_Texture>::THandleR hTextureMapping;
    TResourceManager<CGraphics_Material>::THandleR hMaterialWhite;
    TResourceManager<CGraphics_Font>::THandleR hFont;
    CSys_Console* lpConsole;
    int bRefresh;
    int bWireframe;
    int bRenderGrid;
    int bRotateModel;
    float fGridSize;
    int bWhiteLight;
    unsigned long dwNormalsMode;
    unsigned long dwAABBMode;
    unsigned long dwDimensionsMode;
    unsigned long dwSpecialMaterialsMode;
    unsigned long dwVegetationMode;
    int bPixelOverdraw;
    int bStatistics;
    CGraphics_LineRenderer* lpLineRenderer;
    CGraphics_PolygonRenderer* lpPolygonRenderer;
    CSys_FrameTimer* lpFrameTimer;
    CEngine_PostProcessor* lpPostProcessor;
    int bUsePostprocessing;
    int bRenderPostprocessingLayers;
    TArray<SPPOpCodeData>* lpPPData;
    CGraphics_Material* lpPPMaterial;
    CMaterialAnimation* lpMaterialAnimation;
    CGraphics_Query* lpQuery;
    POINT SelectionStart;
    int bSelecting;
    TArray<SSelection> Selection;
    CMath_VectorSpace SelectionCenter;
    CGraphics_Model* lpModel;
    int bRotateAroundOrigin;
    TResourceManager<CGraphics_Material>::THandleR hMaterialGrid;
    CGui_Sequencer* lpSequencer = nullptr; // the material animator's, when the page exists

    static unsigned long dwEditMode; // 0 Camera, 1 Select, 2 Move
    static int bControl;             // Ctrl held in a drawing area
    static int bRefreshAll;          // every pane draws on the next frame
    // The clock of the model pass (ms); null: the system timer.
    static unsigned long (*lpClock)();
    // Called with every constant the model pass writes; null: none.
    static ConstantTrace lpConstantTrace;
    static void* lpConstantTraceData;

    // Overlays (drawn through ModelNavigator's matrix times the camera's).
    Result _Render_Grid(CGraphics_Model* lpModel);
    Result _Render_AABB(CGraphics_Model* lpModel);
    Result _Render_VegetationNodes(CDialog_Common* lpDocument);
    Result _Render_Normals(CGraphics_Model* lpModel);
    Result _RenderSelectionBox();
    Result _ExecutePostProcessing();

private:
    template <class T> static Result Set(T& kField, T kValue)
    {
        kField = kValue;
        return Res_Ok;
    }
    unsigned long Now() const;
    CMath_Matrix4x4 ModelCamera();
    POINT CursorInDrawArea() const;
    IDirect3DTexture9* White() const;
    void DrawDimensions(const CMath_AABB& kBox);
    void DrawDimensionLabels(const CMath_AABB& kBox, const CMath_Matrix4x4& M);
    void DrawNormalSet(CGraphics_Mesh* lpMesh, unsigned long dwKind, float fLength);
    // Frame pieces.
    int PrepareFrame(CGraphics_Model* lpModel);
    void BeginPostProcessingTargets();
    void DrawOverlays(CGraphics_Model* lpModel, CDialog_Common* lpDocument);
    void DrawModelPasses(CGraphics_Model* lpModel, unsigned long dwSet, CGui_TreeEx* lpTree, const CMath_Vector3& L);
    void DrawOverdrawAndLight(const CMath_Vector3& L);
    void EndPostProcessingTargets();
    void DrawHeadUp();
    void DrawLayerThumbnails();
    void DrawMappingPreview();
    void DrawTexts();
    // Model pass pieces.
    CGraphics_Material* ChooseMaterial(CGraphics_Model::CMaterialList* lpSet, unsigned long i);
    void SetPassStates(CGraphics_Material* lpMaterial, int bTwoSided);
    void SetPassTextures(CGraphics_Material* lpMaterial);
    void SetPassConstants(CGraphics_Material* lpMaterial, unsigned long i, int bFirst, CGraphics_Camera* lpCamera,
                          const CMath_Vector3& kLight, const SViewportFrameValues& kValues);
    void DrawMeshes(CGraphics_Model* lpModel, CGraphics_Material* lpMaterial, unsigned long i, int bFirst,
                    CGraphics_Camera* lpCamera);
    // Input pieces.
    void OpenMenu(unsigned long dwMenu);
    void LookAt(const CMath_Vector3& kEye, const CMath_Vector3& kTarget, int bResetModel);
    void ToggleProjection();
    void OnKeyUp(WPARAM wKey);
    static void PassKeyToEditor(HWND hWnd, WPARAM wParam, LPARAM lParam);
    void OnButtonDown(HWND hWnd, unsigned int uMessage);
    void OnButtonUp(unsigned int uMessage);

    unsigned long dwPresented;
};
