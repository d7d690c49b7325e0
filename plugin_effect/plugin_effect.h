// CPluginSystem of the effects editor plug-in: particle effects designed as
// node graphs on the "Effects" page of the tool window (the designer,
// plugin_effect_design.h) and previewed live in the 3D view, run by the
// graphics system's own effects system in effect layer 0 and drawn with or
// without the engine's post-processor.
//
// The preview effect is the one game effect the shell started from the
// designer's graph; every graph change, activation and deactivation removes
// it with every particle of layer 0 and (except the deactivation) starts it
// again at the origin.
//
// Files: "config\plugin_effecteditor.txt" (the base's settings tree, read at
// construction and written at destruction), the key table
// "config\plugin_effecteditor_keytable.txt" (read in Initialize, written at
// destruction) with the actions "rotatemodelcw" (0) and "rotatemodelccw"
// (1), and ".effect" graphs under "effects" through the File menu.
//
// Everything runs on the editor's main thread. Not copyable.
#pragma once

#include <windows.h>

#include "kyr_editor_plugin_interface.h"
#include "plugin_effect_design.h"

#include "core_effects_system.h"
#include "core_graphics_camera.h"
#include "core_graphics_linerenderer.h"
#include "core_graphics_material.h"
#include "core_graphics_modelrenderer.h"
#include "core_graphics_navigator.h"
#include "core_math_vectorspace.h"
#include "core_system_keys.h"

class CGui_Window;

class CPluginSystem : public CPluginSystemInterface, public CSys_NodeObject
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureHandle;
    typedef TResourceManager<CGraphics_Material>::THandleR MaterialHandle;
    typedef CEngine_ModelRenderer::SSceneRenderData SceneData;

    // Tool-window control ids.
    enum : unsigned long
    {
        Control_Menu = 0,
        Control_View = 2,
        Control_Filler = 4,
        Control_GridTitle = 5,
        Control_FirstGridSize = 6,
        NumGridSizes = 6,
        Control_Tab = 12,
    };
    // Key actions.
    enum : unsigned long
    {
        Action_RotateCW = 0,
        Action_RotateCCW = 1,
    };
    // Particle materials: alpha, additive, special, post-processing.
    enum : unsigned long
    {
        Material_Alpha = 0,
        Material_Additive = 1,
        Material_Glow = 2,
        Material_PostProcessing = 3,
        NumMaterials = 4,
    };
    static const float GridSizes[NumGridSizes];
    static const float TimeStep;

    CPluginSystem();
    ~CPluginSystem() override;

    Result Initialize() override;
    Result InitializeWindows() override;
    // The host has removed the 3D page before this call and removes the tool
    // page's controls after it: the message functions are taken back and the
    // pointers into both dropped.
    Result DeInitialize() override;
    Result MoveTime() override;
    Result Render() override;
    Result Invalidate() override;
    Result Restore() override;
    Result Activate() override;
    Result Deactivate() override;
    Result ReceiveMessage(void*, unsigned long) override { return Res_Error; }
    // Acts on the designer's messages only: 1 refreshes the tool panel, 2
    // rebuilds the preview. 1 in every case.
    Result HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long dwParameter,
                         void* lpData) override;

    // 1 for the two actions (the model frame turns by +-pi/2 about y), 0 for
    // any other number.
    Result ExecuteAction(unsigned long dwAction);

    // The tool window's and the 3D view's message functions.
    Result MessageLoop_Desktop(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    Result MessageLoop_Plugin(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam);
    // The grid-size buttons: the current size's looks selected. 1.
    Result RefreshControls(CGui_Window* lpWindow);
    // The two menus, opened under their buttons; 0 to the caller.
    Result Menu_Main(CGui_Window* lpWindow, const RECT& kButton);
    Result Menu_View(CGui_Window* lpWindow, const RECT& kButton);
    // The File menu's commands by number (0 New, 1 Load, 2 Save As, 3 Save).
    Result Command_Main(unsigned long dwCommand);
    Result Command_View(unsigned long dwCommand);

    // The preview: rebuilt from the designer's graph, or removed with every
    // particle of layer 0.
    Result _RefreshEffect();
    Result _RemoveParticles();
    // The F5 test ring: 60 particles in layer 0 (those refused skipped).
    Result SpawnTestRing();

    Result _Render_Grid();
    Result _Render_SetupScene(CGraphics_Camera* lpCamera, SceneData* lpData, float fTime);

    // For the tests and the benchmark.
    CDialog_EffectDesign* GetDesigner() { return &DialogEffectDesign; }
    CDialog_Common* GetCommon() { return &DialogCommon; }
    CGraphics_Camera* GetCamera() { return &Camera; }
    CGraphics_KeyNavigator* GetKeyNavigator() { return &KeyNavigator; }
    CSys_KeyAliasTable* GetKeyTable() { return &KeyTable; }
    CSys_MouseTracker* GetMouseTracker() { return &MouseTracker; }
    const CMath_VectorSpace& GetModelFrame() const { return ModelFrame; }
    CEffects_System::CEffects_LibraryEffect* GetEditedEffect() { return &EditedEffect; }
    // Null also once the effect ended by itself and went back to the pool.
    CEffects_System::GameEffectNode* LivePreview() const;
    CEffects_System* GetEffects() const;
    MaterialHandle& GetMaterial(unsigned long dwIndex) { return Materials[dwIndex]; }
    TextureHandle& GetParticleTexture(unsigned long dwIndex) { return ParticleTextures[dwIndex]; }
    float GetGridSize() const { return fGridSize; }
    int GetShowGrid() const { return bShowGrid; }
    int GetUsePostProcessing() const { return bUsePostProcessing; }
    int GetShowPostProcessingLayers() const { return bShowPostProcessingLayers; }
    int GetRenderWithoutHelpers() const { return bRenderWithoutHelpers; }
    Result SetSwitches(int bGrid, int bPostProcessing, int bLayers, int bWithoutHelpers);

private:
    Result InitKeyTable();
    Result BuildToolPanel();
    Result LayoutToolPanel(CGui_Window* lpWindow);
    Result OnClick(CGui_Window* lpWindow, unsigned long dwID);
    Result CommandNew();
    Result CommandLoad();
    Result CommandSaveAs();
    Result RequestTexture(TextureHandle& kHandle, const wchar_t* lpPath);
    Result RequestMaterial(MaterialHandle& kHandle, const wchar_t* lpPath);
    HWND ToolHwnd() const;

    Result OnKey(unsigned long dwKey, int bDown);
    Result OnMouseMove(HWND hWnd);
    Result OnButton(HWND hWnd, unsigned int uMessage);
    Result MoveCamera(const CMath_Vector3& kStep);
    CMath_Vector3 FlatFront() const;

    Result RenderScene(DWORD dwClear);
    Result RenderParticles(SceneData* lpScene);
    Result RenderEmitterLines();
    Result RenderLetterbox();
    Result RenderMarkers();
    Result RenderMarker(const CMath_Vector3& kPoint, const CMath_Color& kColor);
    Result RenderThumbnails();
    Result RenderStatistics();
    // The post-processor takes the frame when it is on, lent and has the
    // standard targets.
    int UsesPostProcessor() const;
    Result BeginPostProcessing(DWORD dwClear);
    Result EndPostProcessing(float fTime);
    float ViewWidth() const;
    float ViewHeight() const;

    CDialog_EffectDesign DialogEffectDesign;
    CDialog_Common DialogCommon;
    CGraphics_Camera Camera;
    TextureHandle ParticleTextures[2];
    TextureHandle WhiteTexture, BlackTexture, SkyTexture;
    CSys_MouseTracker MouseTracker;
    float fLastMouseX, fLastMouseY;
    CMath_VectorSpace ModelFrame;
    float fGridSize;
    CMath_VectorSpace GridFrame;
    int bShowGrid;
    CGraphics_KeyNavigator KeyNavigator;
    CSys_KeyAliasTable KeyTable;
    TPArray<CSys_String> ActionNames;
    CEffects_System::CEffects_LibraryEffect EditedEffect;
    CEffects_System::GameEffectNode* lpPreviewEffect;
    unsigned long long qwPreviewSerial;
    MaterialHandle Materials[NumMaterials];
    int bUsePostProcessing;
    int bShowPostProcessingLayers;
    int bRenderWithoutHelpers;
    CGraphics_LineRenderer LineRenderer;
};
