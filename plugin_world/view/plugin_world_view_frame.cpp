// The 3D view's frame: camera choice, scene setup, the level through the
// world's renderer, the editing aids, the post-processing pass, the 2D
// layers, captures and present, each step timed for the statistics overlay.
#include "plugin_world.h"
#include "plugin_world_view.h"
#include "plugin_world_vscontroller.h"

#include "core_effects_system.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_gui_button.h"
#include "core_gui_tab.h"
#include "core_gui_window.h"
#include "core_system_console.h"
#include "core_system_log.h"
#include "core_system_loglevels.h"
#include "ulmex_postprocessor.h"
#include "ulmex_shadowrenderer.h"
#include "ulmex_sortrenderer.h"

#include <cmath>
#include <cwchar>

namespace
{
const float Pi = 3.14159265358979f;
// Distance along the camera's front at which the shadows, the terrain's inflection point and the
// light are focused. The animation camera also aims this far ahead.
const float FocusDistance = 20.0f;
// Each captured animation frame stands for 30 ms of scene time, so the scene's phase follows the
// frame number and not the time spent saving files.
const unsigned long CaptureStepMs = 30;
typedef CGraphics_SpriteRenderer SR;

void SystemLocalTime(SYSTEMTIME* lpTime) { GetLocalTime(lpTime); }
// Calls through this pointer need no null check, because the setter puts the system clock back
// when it is given null. The iconic test below keeps the same rule.
PluginWorldLocalTime g_lpLocalTime = SystemLocalTime;
BOOL SystemIsIconic(HWND hWnd) { return IsIconic(hWnd); }
PluginWorldIsIconic g_lpIsIconic = SystemIsIconic;

// Gives a phase in [0, 1) that repeats every 10 seconds: 12345 ms gives 2345 / 10000 = 0.2345. The
// remainder is taken on the integer, so a long uptime costs no float precision.
float PhaseOf(unsigned long dwMilliseconds) { return static_cast<float>(dwMilliseconds % 10000) / 10000.0f; }

// The sprite states the particles are drawn with (state, value).
const unsigned long kParticleStates[8][2] = {{10, 10}, {11, 10}, {12, 10}, {8, 0}, {2, 2}, {3, 1}, {4, 0}, {5, 0}};

// Returns nonzero when the path exists as a file; a directory of that name does not count. It only
// tests existence, so the capture deletes any older file before it saves.
int FileWritten(const wchar_t* lpPath)
{
    const DWORD dw = GetFileAttributesW(lpPath);
    return dw != INVALID_FILE_ATTRIBUTES && !(dw & FILE_ATTRIBUTE_DIRECTORY);
}
} // namespace

void PluginWorldView_SetLocalTime(PluginWorldLocalTime lpSource)
{
    g_lpLocalTime = lpSource ? lpSource : SystemLocalTime;
}

void PluginWorldView_GetLocalTime(SYSTEMTIME* lpTime) { g_lpLocalTime(lpTime); }

void PluginWorldView_SetIconicTest(PluginWorldIsIconic lpTest) { g_lpIsIconic = lpTest ? lpTest : SystemIsIconic; }


// Maps a colour channel to 0..255, rounding to nearest: 0.5 gives 127.5 + 0.5 = 128. Values
// outside 0..1 are clamped.
unsigned long PluginWorldView_ChannelByte(float f)
{
    if (f >= 1.0f)
        return 255;
    // The negated test also catches NaN, which fails every comparison and would otherwise reach an
    // undefined conversion to an integer.
    if (!(f > 0.0f))
        return 0;
    return static_cast<unsigned long>(f * 255.0f + 0.5f);
}

// Packs three floats as ARGB with full alpha: (1, 0.5, 0) gives 0xFFFF8000. A fourth float in the
// array is not read.
unsigned long PluginWorldView_OpaqueColor(const float* c)
{
    return 0xFF000000u | (PluginWorldView_ChannelByte(c[0]) << 16) | (PluginWorldView_ChannelByte(c[1]) << 8) |
           PluginWorldView_ChannelByte(c[2]);
}

// ---------------------------------------------------------------------------
// The view's objects

Result CPluginSystem::CreateView()
{
    // RefreshMemoryStatus later subtracts from this baseline, so the overlay's memory use counts
    // from this call.
    GlobalMemoryStatus(&kBaselineMemory);
    kCurrentMemory = kBaselineMemory;
    // A second call keeps the existing controller and only runs Create on it again.
    if (!lpController)
        lpController = new CVSController;
    lpController->Create(lpGS, &LineRenderer);
    return AttachViewWindow();
}

// The pointer is cleared after the delete because the other methods test it before use, and
// CreateView makes a new controller only when it is null.
Result CPluginSystem::DestroyView()
{
    delete lpController;
    lpController = nullptr;
    return Res_Ok;
}

// Hands the controller the main window's handle, or null when there is no main window. Having no
// controller is not an error.
Result CPluginSystem::AttachViewWindow()
{
    if (lpController)
        lpController->SetWindowHandle(lpMainWindow ? lpMainWindow->GetHwnd() : nullptr);
    return Res_Ok;
}

// Takes the world's camera and not lpRenderCamera. RenderEditingAids draws the controller with the
// same camera, so handling and drawing agree even while the cutscene camera shows the scene.
Result CPluginSystem::UpdateController()
{
    return lpController ? lpController->Update(GetWorld().GetCamera()) : Res_Ok;
}

// ---------------------------------------------------------------------------
// The frame

Result CPluginSystem::Render()
{
    // Read before the early returns below, so the graph measures the time between calls, including
    // calls that draw nothing. 0.02 s adds 50; an elapsed time of 0 adds no point.
    const float fElapsed = FrameRateTimer.GetAndReset();
    if (fElapsed > 0.0f)
        FrameRateGraph.AddData(1.0f / fElapsed);
    // StepTimer is read and restarted at the end of each step, so work placed between two readings
    // is charged to the later one. FrameTimer runs across the whole frame.
    StepTimer.Reset();
    FrameTimer.Reset();
    HWND hView = lpMainWindow ? lpMainWindow->GetHwnd() : nullptr;
    if (!lpGS || !hView || g_lpIsIconic(hView))
        return Res_Ok;
    const UINT dwWidth = static_cast<UINT>(lpMainWindow->GetWidth());
    const UINT dwHeight = static_cast<UINT>(lpMainWindow->GetHeight());
    if (!bInitialized)
    {
        // Initialize stopped early: the objects the frame draws through
        // were never made, so the view only shows the clear colour.
        lpGS->Clear(dwClearColor);
        lpGS->Present(dwWidth, dwHeight, hView);
        return Res_Ok;
    }
    // A capture forces full rendering, since _Render_SetupScene turns on the wireframe flag when
    // bFullRendering is 0. The user's setting comes back after Present.
    const int bKeptFullRendering = bFullRendering;
    if (iScreenshotRequest)
        bFullRendering = 1;
    lpGS->SetViewport(static_cast<DWORD>(lpGS->GetViewWidth()), static_cast<DWORD>(lpGS->GetViewHeight()));
    // Sets lpRenderCamera, which the next two calls and the rest of the frame use, so it has to
    // come first.
    ChooseRenderCamera();
    lpRenderCamera->SetViewport(lpGS->GetViewWidth(), lpGS->GetViewHeight());
    lpRenderCamera->SetupCamera();
    afRenderTimings[Timing_BasicSetup] = StepTimer.GetAndReset();
    lpGS->Clear(dwClearColor);
    if (lpGS->BeginScene() == Res_Ok)
    {
        RenderFrameScene();
        lpGS->EndScene();
    }
    // Runs after EndScene, when the picture is complete, and before Present, after which the back
    // buffer's contents are not guaranteed. It may also advance iAnimationFrame, which the scene
    // setup has read by then.
    _RenderAnimationScreenshot();
    lpGS->Present(dwWidth, dwHeight, hView);
    afRenderTimings[Timing_PresentScene] = StepTimer.GetAndReset();
    bFullRendering = bKeptFullRendering;
    afRenderTimings[Timing_Rendering] = FrameTimer.GetAndReset();
    // Placed after the last timing, so its cost is in none of them. The sector it stores is the
    // one the next frame's terrain usage overlay shows.
    RefreshTerrainLayerDisplays();
    return Res_Ok;
}

Result CPluginSystem::ChooseRenderCamera()
{
    CWorldData& kWorld = GetWorld();
    lpRenderCamera = kWorld.GetCamera();
    // A running animation capture comes first: it turns the world's camera itself and ignores both
    // the recorder and the cutscene switch.
    if (iAnimationFrame != -1)
    {
        _SetAnimationCamera(lpRenderCamera);
        _MoveTime(0);
        _MoveTime(0);
        return Res_Ok;
    }
    // During playback the world's camera is used as it stands, and the cutscene camera is not
    // considered.
    if (CameraRecorder.GetPlaying())
        return Res_Ok;
    if (bShowCutsceneCamera == 1)
        lpRenderCamera = kWorld.GetCutsceneCamera();
    const CMath_Vector3 p = lpRenderCamera->GetPosition();
    // Aims the camera at a point one front vector ahead of its own position, which keeps the
    // direction it already has.
    return lpRenderCamera->LookAt(p, p + lpRenderCamera->GetFront());
}

// Steps 9 to 36: everything between BeginScene and EndScene.
Result CPluginSystem::RenderFrameScene()
{
    CWorldData& kWorld = GetWorld();
    // In a capture the time comes from the frame number: frame 50 is 1500 ms, phase 0.15.
    // Otherwise it is the running timer.
    const unsigned long dwTime = iAnimationFrame != -1 ? static_cast<unsigned long>(iAnimationFrame) * CaptureStepMs
                                                       : Sys_GetTimerMilliseconds();
    _Render_SetupScene(SceneRenderData, PhaseOf(dwTime));
    // Follows the setup, which is given the world's camera, so that the record ends up with the
    // chosen camera.
    SceneRenderData.lpCamera = lpRenderCamera;
    afRenderTimings[Timing_SceneSetup] = StepTimer.GetAndReset();
    const CMath_Vector3 kFocus = lpRenderCamera->GetPosition() + lpRenderCamera->GetFront() * FocusDistance;
    kWorld.SetShadowMapAdaptiveDistance(0.5f);
    kWorld.SetOptimalShadowFocus(kFocus);
    kWorld.GetTerrain()->SetInflectionPoint(kFocus);
    if (SR* sr = lpGS->GetSpriteRenderer())
        sr->Clear();
    // The targets opened here are closed in RenderPostPass. The level and the editing aids are
    // drawn in between and so pass through the post-processing; the grid and the 2D layers come
    // later and do not.
    RenderPostTargets();
    BeginOverdraw();
    WorldTimer.Reset();
    kWorld.SetLightColor(CMath_Vector4(1.0f, 0.5f, 0.0f, 1.0f));
    // With bLightOverMouse set, the light sits 5 units above the focus point ahead of the camera;
    // no mouse position enters here. Otherwise it is put at (-100, -100, -100).
    kWorld.SetLightPosition(bLightOverMouse ? CMath_Vector4(kFocus.x, kFocus.y + 5.0f, kFocus.z, 30.0f)
                                            : CMath_Vector4(-100.0f, -100.0f, -100.0f, 1.0f));
    kWorld.Render(SceneRenderData);
    afRenderTimings[Timing_RenderWorld] = WorldTimer.GetAndReset();
    if (!bPixelOverdraw)
        RenderStencilSphere(SceneRenderData);
    EndOverdraw();
    RenderEditingAids();
    RenderPostPass();
    // This step began after the scene setup, so it already contains the world time measured by
    // WorldTimer. The two must not be added together.
    afRenderTimings[Timing_SceneRender] = StepTimer.GetAndReset();
    _Render_Grid();
    if (bPixelOverdraw)
        RenderOverdraw();
    else if (PluginWorldView_BrushHasSize(kWorld.GetTerrainEditor()))
        RenderSingleOverdraw();
    else if (IDirect3DDevice9* d = lpGS->GetDevice())
    {
        // The ring pass has nothing to draw; the 2D layers get the depth
        // states it leaves.
        d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        d->SetRenderState(D3DRS_ZENABLE, FALSE);
    }
    return Render2DLayers();
}

// Step 13: the post-processor's targets, three of them filled.
Result CPluginSystem::RenderPostTargets()
{
    // Target indices up to 4 are used below. RenderPostPass makes the same test, so targets are
    // closed only when they were opened here.
    if (!lpPostProcessor || lpPostProcessor->GetNumRT() < 5)
        return Res_Ok;
    // The first number is the post-processor's target. Target 1 is not opened, and the list of End
    // calls in RenderPostPass has to name the same four.
    const DWORD kBegins[4][2] = {{0, 0}, {2, 1}, {3, 2}, {4, 3}};
    for (const DWORD* b : kBegins)
        lpPostProcessor->Begin(b[0], b[1]);
    IDirect3DDevice9* d = lpGS->GetDevice();
    if (!d)
        return Res_Ok;
    // Target 0 starts as the fog colour, so _Render_SetupScene must have filled the scene record
    // already. Target 2 is not filled.
    const DWORD kFills[3][2] = {{0, PluginWorldView_OpaqueColor(SceneRenderData.fFogColor)}, {3, 0x00808080}, {4, 0}};
    for (const DWORD* f : kFills)
        if (IDirect3DSurface9* s = lpPostProcessor->GetRT(f[0])->GetSurface())
            d->ColorFill(s, nullptr, f[1]);
    d->SetRenderTarget(1, nullptr);
    return Res_Ok;
}

// Steps 19 to 25: entity texts, the gizmo, the water switch, the selection,
// the tool's drawing, the test boxes and the placement preview.
//
// The aids are drawn over the level: the depth it leaves is no guide to them
// (where the ground is near, its depth hides every aid behind it, and the
// ground's own depth reads nearer than the ground stands), so it is cleared
// first. The aids then hide only one another by their own depth. The stencil
// keeps the brush sphere's count for the ring pass.
Result CPluginSystem::RenderEditingAids()
{
    if (IDirect3DDevice9* d = lpGS->GetDevice())
        d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    CWorldData& kWorld = GetWorld();
    CKyr_LevelEditor* lpLevel = kWorld.GetLevelEditor();
    CGraphics_Font* lpFont = OverlayFont;
    if (bOverlay)
    {
        lpLevel->RenderEntityInfo(&SceneRenderData, lpFont);
        lpLevel->RenderSelectedEntityInfo(&SceneRenderData, lpFont);
    }
    // The gizmo needs exactly one selected entity; with none or several it is not drawn.
    if (lpLevel->GetNumSelectedEntities() == 1 && lpController)
        lpController->Render(kWorld.GetCamera());
    // The world has been drawn by now, so a press or release shows in the next frame. Without the
    // button the world keeps its own setting.
    if (lpRenderWaterPlane)
        kWorld.SetRenderWater(lpRenderWaterPlane->GetPressed() ? 1 : 0);
    lpLevel->RenderSelectedEntities(&SceneRenderData, OverdrawTexture, kWorld.GetShadowRenderer());
    lpLevel->RenderPhysicsShapes(&SceneRenderData);
    const unsigned long dwTab = lpTab ? lpTab->GetCurrentTab() : 0xFFFFFFFF;
    if (dwTab == Tab_Creatures)
        kWorld.GetAISystemEditor()->Render(SceneRenderData, MouseTracker, lpFont);
    else if (dwTab == Tab_Rivers)
        kWorld.GetRiverSystemEditor()->Render(SceneRenderData, MouseTracker);
    if (BeginActorsRendering() == Res_Ok)
    {
        for (unsigned long i = 0; i < Boxes.GetNumItems(); ++i)
            RenderActor(Boxes[i]->kActor, 0.0f);
        EndActorsRendering();
    }
    const unsigned long dwMode = lpLevel->GetCurrentEditMode();
    // StateBlock.Begin is tested last, so the block is opened only when the preview will be drawn
    // and the End below always has its Begin.
    if (dwTab == Tab_Models && (dwMode == 0 || dwMode == 7) && StateBlock.Begin() == Res_Ok)
    {
        const CMath_Vector3 p = kWorld.GetTerrainEditor()->GetMouseOver() + lpLevel->GetVerticalTerrainOffset();
        CGraphics_Texture* lpBlack = BlackTexture;
        lpLevel->RenderOffsetCompositeAtPosition(lpRenderCamera, AmbientCubeMap, kWorld.GetShadowRenderer(),
                                                 lpBlack ? lpBlack->GetTexture() : nullptr, CompositePlacement, p,
                                                 CMath_Color(0.6f, 0.6f, 0.6f, 1.0f));
        StateBlock.End();
    }
    return Res_Ok;
}

// Steps 26 and 27: the standard chain and the final pass.
Result CPluginSystem::RenderPostPass()
{
    if (!lpPostProcessor || lpPostProcessor->GetNumRT() < 5)
        return Res_Ok;
    for (DWORD t : {0u, 2u, 3u, 4u})
        lpPostProcessor->End(t);
    ExecuteStandardPostprocessing(lpPostProcessor, lpGS);
    // The second material needs both an eye below y = 0 and the water button pressed. Under the
    // ground level with the water off, the first one stays.
    const int bUnder = lpRenderCamera->GetPosition().y < 0.0f && lpRenderWaterPlane && lpRenderWaterPlane->GetPressed();
    lpLastPostMaterial = PostProcessingMaterials[bUnder ? 1 : 0];
    const CMath_Vector4 kFactors(2.2f, 2.2f, 2.2f, 2.2f);
    // The scene record carries no post-processing colours of its own: the
    // pass adds black and multiplies by white, so it shows the scene as the
    // chain left it.
    lpPostProcessor->Render(lpLastPostMaterial, PhaseOf(Sys_GetTimerMilliseconds()),
                            CMath_Color(0.0f, 0.0f, 0.0f, 1.0f), CMath_Color(1.0f, 1.0f, 1.0f, 1.0f), &kFactors, 1);
    return Res_Ok;
}

// Steps 30 to 36: messages, statistics, the 2D layer, particles, the
// corner text, pop-ups and the sprite flush.
Result CPluginSystem::Render2DLayers()
{
    CWorldData& kWorld = GetWorld();
    kWorld.RenderMessages(&SceneRenderData);
    kWorld.RenderSimpleMessages(&SceneRenderData);
    if (iStatisticsMode != 0)
        _RenderOverlay_Statistics();
    kWorld.Render2D(nullptr);
    // The statistics overlay uses this same sprite renderer with its own texture and states, so
    // the particles set theirs again after it.
    SR* sr = lpGS->GetSpriteRenderer();
    if (sr)
    {
        sr->SetTexture(ParticleTexture.IsValid() ? ParticleTexture->GetTexture() : nullptr, 0);
        for (const unsigned long* s : kParticleStates)
            sr->SetRenderState(static_cast<SR::RenderDataStates>(s[0]), s[1]);
    }
    CEffects_System* lpEffects = lpGS->GetEffectsSystem();
    if (kWorld.GetUseSRForParticles() == 1 && lpEffects)
    {
        lpEffects->Render(lpRenderCamera, lpEffects->GetLayer(0));
        lpEffects->Render(lpRenderCamera, lpEffects->GetLayer(1));
    }
    // Covers everything since the scene render reading: the grid, the overdraw or ring pass, the
    // messages, the statistics overlay and the particles.
    afRenderTimings[Timing_SpriteEffects] = StepTimer.GetAndReset();
    if (bOverlay)
        _RenderOverlay(SceneRenderData);
    afRenderTimings[Timing_OverlayRender] = StepTimer.GetAndReset();
    Popups.Render();
    afRenderTimings[Timing_PopupsRender] = StepTimer.GetAndReset();
    // Sprites have to be added before this flush, because the next frame clears the sprite
    // renderer before it draws.
    if (sr)
        sr->Render();
    afRenderTimings[Timing_SpriteFlush] = StepTimer.GetAndReset();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Scene setup and captures

Result CPluginSystem::_Render_SetupScene(CEngine_ModelRenderer::SSceneRenderData& kData, float fPhase)
{
    CWorldData& kWorld = GetWorld();
    kWorld.Render_SetupScene(kData, fPhase, fWeatherTime, AmbientCubeMap, kWorld.GetCamera());
    kData.dwWireframe = bFullRendering == 0 ? 1 : 0;
    kData.lpShadowMap = kWorld.GetShadowRenderer()->GetTexture();
    kData.lpShadowCamera = kWorld.GetShadowRenderer()->GetCamera();
    // With fog off, the distances move out to 1000 and 1100, but the fog colour stays as it was,
    // since the clear colour and target 0 are taken from it.
    if (bFog == 0)
    {
        kData.fFogStart = 1000.0f;
        kData.fFogEnd = 1100.0f;
        kData.fFogReserved = 0.0f;
        kData.kFogVerticalData = CMath_Vector4(0.0f, 0.0f, 1.0f, 0.0f);
    }
    // Render has already cleared the screen for this frame, so the new colour is used by the next
    // frame's clear.
    dwClearColor = CMath_Color(kData.fFogColor[0], kData.fFogColor[1], kData.fFogColor[2], 0.0f).GetDword();
    return Res_Ok;
}

Result CPluginSystem::_SetAnimationCamera(CGraphics_Camera* lpCamera)
{
    // Each frame turns the current front by an equal share of a full circle: 120 frames give 3
    // degrees each. The camera stays in place and ends facing where it began. The frame count must
    // not be 0 here.
    const CMath_Vector3 kFront =
        PushInMatrix(lpCamera->GetFront(), MatrixRotateY(2.0f * Pi / static_cast<float>(iAnimationFrameCount)));
    const CMath_Vector3 p = lpCamera->GetPosition();
    return lpCamera->LookAt(p, p + kFront * FocusDistance);
}

// A still picture clears its request after one save. An animation keeps the request and advances
// the frame number until the count is reached.
Result CPluginSystem::_RenderAnimationScreenshot()
{
    if (iScreenshotRequest)
    {
        wchar_t szPath[MAX_PATH];
        if (iAnimationFrame == -1)
        {
            SYSTEMTIME t;
            g_lpLocalTime(&t);
            _snwprintf(szPath, MAX_PATH, L"screenshots\\screenshot_%02u_%02u_%02u__%02u_%02u_%04u.tga", t.wHour,
                       t.wMinute, t.wSecond, t.wDay, t.wMonth, t.wYear);
        }
        else
            _snwprintf(szPath, MAX_PATH, L"screenshots\\movie\\animation_%05u.tga",
                       static_cast<unsigned int>(iAnimationFrame));
        // _snwprintf writes no terminator when the text fills the buffer.
        szPath[MAX_PATH - 1] = 0;
        // An older file of the same name would make FileWritten report success even if the save
        // failed.
        DeleteFileW(szPath);
        lpGS->SaveBackBuffer(szPath);
        // A failed save is only logged: a still is not tried again, and an animation goes on to
        // its next frame.
        if (!FileWritten(szPath) && Log)
            Log->Write(Log_Error, L"World plug-in: could not write the screenshot %s", szPath);
        if (iAnimationFrame == -1)
            iScreenshotRequest = 0;
        else
        {
            if (lpConsole)
                lpConsole->Write(0, L"rendered frame %d", iAnimationFrame);
            RefreshConsole();
            ++iAnimationFrame;
        }
    }
    // With a count of 120, frames 0 to 119 are saved; the increment then gives 120 and the run
    // ends here.
    if (iAnimationFrame == iAnimationFrameCount)
    {
        iAnimationFrame = -1;
        iScreenshotRequest = 0;
        GetWorld().GetLevel()->GetSortRenderer()->SetClipping(1);
    }
    return Res_Ok;
}

// Stores the sector the camera is over. Off the map, the last valid sector stays.
Result CPluginSystem::RefreshTerrainLayerDisplays()
{
    RefreshTerrainPreviewSector();
    CKyr_WorldInitData* lpMap = GetWorld().GetWorldInitData();
    const float w = lpMap->GetSectorFloatWidth(), h = lpMap->GetSectorFloatHeight();
    const CMath_Vector3 p = GetWorld().GetCamera()->GetPosition();
    // The negated tests reject zero and NaN sizes before the division. Negative positions are
    // refused because a negative float cannot be converted to the unsigned indices below.
    if (!(w > 0.0f) || !(h > 0.0f) || p.x < 0.0f || p.z < 0.0f)
        return Res_Ok;
    const float fx = std::floor(p.x / w), fy = std::floor(p.z / h);
    // The upper limit is checked on the floats, before the conversion. With sectors 64 wide, x =
    // 130 gives floor(2.03) = 2.
    if (fx >= static_cast<float>(lpMap->GetNumSectorsPerMapWidth()) ||
        fy >= static_cast<float>(lpMap->GetNumSectorsPerMapHeight()))
        return Res_Ok;
    dwLayerSectorX = static_cast<unsigned long>(fx);
    dwLayerSectorY = static_cast<unsigned long>(fy);
    return Res_Ok;
}
