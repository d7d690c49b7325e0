// CKyr_World::Render: the frame's passes in their order, each timed into its
// slot, logged and bracketed by its profiling event (see
// ulmex_kyr_render_pipeline.h).
#include "ulmex_kyr_render_local.h"
#include "ulmex_kyr_render_pipeline.h"

// The frame's passes are members of the world, which owns every resource
// they draw with.
#include "ulmex_kyr_world.h"

#include "core_system_console.h"
#include "core_templates_resourcekinds.h"
#include "ulmex_postprocessor.h"
#include "ulmex_sortrenderer.h"

#include <d3d9.h>
#include <mmsystem.h>

using namespace kyr_render;

// Runs one frame in a fixed order: camera cell and render origin, environment, cached level
// layers, scene preprocessing, lights, level and shadows, then the two drawing halves
// _RenderFrameScene and _RenderFrameEffects. The order matters because later steps read what
// earlier ones leave in kData, kLightList and the sort renderer. Results of the single passes are
// not looked at: past the initialisation check the return is Res_Ok.
Result CKyr_World::Render(SSceneRenderData& kData)
{
    if (!bInitialized)
        return Res_Error;
    // Three clocks start together: the frame timer is read once for slot 27, the render timer
    // restarts at each _StoreTiming, and the log timer restarts at each _LogTiming. Moving one of
    // those calls therefore shifts time between neighbouring slots or lines.
    kFrameTimer.Reset();
    kRenderTimer.Reset();
    kLogTimer.Reset();
    CFrameEvent kFrame(L"World::Render()");
    if (!kData.lpCamera)
        kData.lpCamera = &kCamera;
    CGraphics_System* lpGraphics = GetGraphicsSystem();
    CEngine_SortRenderer* lpSorter = kLevel.GetSortRenderer();
    const CMath_Vector3 p = kData.lpCamera->GetPosition();
    const float w = kWorldInitData.GetSectorFloatWidth();
    const float h = kWorldInitData.GetSectorFloatHeight();
    // Cell check: a new camera cell forces the shadow map.
    const CMath_Vector3 kLast = GetLastCellPosition();
    // Cells are compared, not distances: with sectors 64 wide, a step from x 63.9 to 64.1 goes
    // from cell 0 to 1 and forces the shadow map, while a step from 1 to 63 does not. Outside the
    // map the cell is clamped, so moving further out changes nothing.
    const int iAcross = static_cast<int>(kWorldInitData.GetNumSectorsPerMapWidth());
    const int iDown = static_cast<int>(kWorldInitData.GetNumSectorsPerMapHeight());
    if (Kyr_GetRenderCell(kLast.x, w, iAcross) != Kyr_GetRenderCell(p.x, w, iAcross) ||
        Kyr_GetRenderCell(kLast.z, h, iDown) != Kyr_GetRenderCell(p.z, h, iDown))
    {
        SetLastCellPosition(p);
        bForceShadowRender = 1;
    }
    if (bUseSpringSystems == 1)
        kSpringSystem.Update();
    _StoreTiming(12);
    _LogTiming(L"spring system update: %f sec");
    // The render origin: the corner of the camera's sector.
    const CMath_Vector3 kOrigin(Kyr_GetSnappedOrigin(p.x, w, kWorldInitData.GetMapFloatWidth()), 0.0f,
                                Kyr_GetSnappedOrigin(p.z, h, kWorldInitData.GetMapFloatHeight()));
    // Set before any pass that subtracts it: _GatherLights and the terrain drawing both read this
    // origin back through GetRenderOrigin.
    kWorldInitData.SetRenderOrigin(kOrigin);
    lpSorter->SetDynamicOffset(kOrigin);
    // The count starts at zero once per frame here; BeginSorter carries it over each later Begin,
    // so it adds up across the passes.
    lpSorter->SetNumRenderedModels(0);
    _LogTiming(L"render scene flush start: %f sec");
    _StoreTiming(13);
    _LogTiming(L"render scene move animations: %f sec");
    _LogTiming(L"move animations: %f sec");
    CEngine_ModelRenderer::SModelRenderDataEx kSky;
    _Render_Environment(kData, kSky);
    _LogTiming(L"render environment: %f sec");
    const unsigned long dwModels = lpGraphics ? lpGraphics->GetModelManager()->GetNumInitializedObjects() : 0;
    // A changed model count resets the logic counter before the tests below read it, so the cached
    // layers are rebuilt in this same frame instead of waiting for the counter to wrap.
    if (dwModels != dwLastModelCount)
    {
        dwLastModelCount = dwModels;
        dwLogicFrameUpdate = 0;
        bForceShadowRender = 1;
        kLevel.ReCalculateDynamicEntityBoundingBoxes();
    }
    _StoreTiming(14);
    _LogTiming(L"recalc dynamic entity boxes: %f sec");
    _LogTiming(L"pp stats: %f sec");
    // The sorter's origin moves only in a frame with counter 0, the one in which the cached layers
    // may be rebuilt, whereas the dynamic offset above is set in each frame.
    if (dwLogicFrameUpdate == 0)
        lpSorter->SetOrigin(kOrigin);
    lpSorter->ClearAllLayers(CEngine_SortRenderer::Clear_Frame);
    _StoreTiming(0);
    // The scene targets are ended before preprocessing and begun again in _PrepareSceneTargets,
    // once the shadows have been drawn.
    _EndSceneTargets();
    // Must come before _GatherLights, which picks from the lights that this call puts into
    // kLightmapper.
    kLevel.PreprocessScene(kData.lpCamera, &kLightmapper, &kFlareRenderer);
    _StoreTiming(1);
    _LogTiming(L"scene presprocessing: %f sec");
    _GatherLights(kData);
    _LogTiming(L"light preprocessing: %f sec");
    _UpdateVisualisation(kData);
    _LogTiming(L"visualisation update%f sec");
    // Flag 1 is the cached part of the level and is queued again only at counter 0; flag 2,
    // further down, is queued in each frame. With entities switched off the cached layers stay as
    // they are until the counter next reaches 0.
    if (dwLogicFrameUpdate == 0 && bRenderEntities == 1)
    {
        lpSorter->ClearAllLayers(CEngine_SortRenderer::Clear_Cached);
        _RenderLevel(kData, 1);
        // Throws away the log time of the rebuild, so the static level line below does not contain
        // it; slot 2 still does, because the render timer is left running.
        kLogTimer.GetAndReset();
        if (lpConsole && bWriteStatistics == 1)
            lpConsole->Write(0xFFFFFFFF, L"sort renderer updated (%d)", static_cast<int>(timeGetTime()));
    }
    _StoreTiming(2);
    _LogTiming(L"render static level: %f sec");
    _RenderLevel(kData, 2);
    _StoreTiming(3);
    _LogTiming(L"render dynamic level: %f sec");
    _RenderLevelShadows(kData, 1);
    _LogTiming(L"render shadows: %f sec");
    _StoreTiming(4);
    _RenderFrameScene(kData, kSky);
    _RenderFrameEffects(kData);
    // Ends the event by hand; the destructor then finds it closed and does not end it twice.
    kFrame.Close();
    return Res_Ok;
}

// Clears depth and stencil, begins targets 2 to 4 and fills target 2 with white, so that pixels no
// pass writes to hold 1 in each channel.
void CKyr_World::_PrepareSceneTargets()
{
    CGraphics_System* lpGraphics = GetGraphicsSystem();
    if (IDirect3DDevice9* lpDevice = lpGraphics ? lpGraphics->GetDevice() : nullptr)
    {
        // A depth buffer without stencil refuses the combined clear.
        if (FAILED(lpDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0)))
            lpDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    }
    _BeginSceneTargets();
    CGraphics_RenderTarget* lpTarget = lpPostProcessor ? lpPostProcessor->GetRT(2) : nullptr;
    if (lpTarget && lpTarget->GetSurface() && lpGraphics && lpGraphics->GetDevice())
        lpGraphics->GetDevice()->ColorFill(lpTarget->GetSurface(), nullptr, 0xFFFFFFFF);
}

// Draws the world from the sorted layers to the rivers. Each block's scope is its profiling event,
// so a pass moved out of its braces would be counted under the parent event.
void CKyr_World::_RenderFrameScene(SSceneRenderData& kData, CEngine_ModelRenderer::SModelRenderDataEx& kSky)
{
    _PrepareSceneTargets();
    _StoreTiming(15);
    _LogTiming(L"preprocessing: %f sec");
    {
        CFrameEvent kWorld(L"World::RenderWorld()");
        _RenderWorldLayers(kData, kSky);
        _LogTiming(L"render entities: %f sec");
    }
    {
        CFrameEvent kPhysics(L"World::RenderPhysicsShapes()");
        if (bRenderPhysicsNodes == 1)
            RenderPhysicsShapes(&kData);
        _LogTiming(L"render physics shapes: %f sec");
    }
    {
        CFrameEvent kProcedurals(L"World::RenderProcedurals()");
        // Procedurals are drawn in two calls that differ only in the last argument, 1 and then 0,
        // and are timed apart in slots 8 and 9.
        if (bRenderProcedurals == 1)
            kTerrain.RenderProcedurals(&kData, &kTerrainStats, 1);
        _StoreTiming(8);
        if (bRenderProcedurals == 1)
            kTerrain.RenderProcedurals(&kData, &kTerrainStats, 0);
        _StoreTiming(9);
        _LogTiming(L"render procedurals: %f sec");
    }
    {
        CFrameEvent kSorted(L"World::RenderSortedModels()");
        _RenderSortedModels(kData);
        _StoreTiming(20);
        _LogTiming(L"render additionals: %f sec");
    }
    {
        CFrameEvent kGlow(L"World::RenderGlow()");
        RenderGlowForScriptedEntities(kData);
        _StoreTiming(21);
        _LogTiming(L"render glowed entities: %f sec");
    }
    {
        CFrameEvent kWater(L"World::RenderWater()");
        // Target 2 is ended before the water is drawn, so water and all later passes no longer
        // write to it through this binding; targets 3 and 4 are not ended here.
        if (lpPostProcessor)
            lpPostProcessor->End(2);
        _LogTiming(L"pp end: %f sec");
        _Render_Water(kData);
        _LogTiming(L"render water: %f sec");
        _StoreTiming(22);
    }
    {
        CFrameEvent kRivers(L"World::RenderRivers()");
        kRiverSystem.Render(&kData);
        _StoreTiming(23);
        _LogTiming(L"render rivers: %f sec");
    }
}

// Draws the effects on top of the scene and then does the frame's bookkeeping: it advances the
// logic counter, clears the statistics request and stores the total time.
void CKyr_World::_RenderFrameEffects(SSceneRenderData& kData)
{
    CGraphics_System* lpGraphics = GetGraphicsSystem();
    CGraphics_PolygonRenderer* lpPolygons = lpGraphics ? lpGraphics->GetPolygonRenderer() : nullptr;
    {
        CFrameEvent kRays(L"World::RenderRays()");
        _RenderRays(kData);
    }
    {
        CFrameEvent kTrails(L"World::RenderTrailCasters()");
        _RenderTrailCasters(kData, lpBeamObjects[1], hBeamMaterial);
    }
    {
        CFrameEvent kExplosionsEvent(L"World::RenderExplosions()");
        Kyr_RenderExplosions(&kData, kExplosions, lpPolygons, lpRenderingObjects[0], kData.lpCamera->GetRight(),
                             kData.lpCamera->GetUp());
    }
    {
        CFrameEvent kShockwavesEvent(L"World::RenderSFX()");
        Kyr_RenderShockwaves(&kData, kShockwaves, lpPolygons, lpRenderingObjects[1]);
    }
    _LogTiming(L"render rays: %f sec");
    _StoreTiming(24);
    _LogTiming(L"render weather: %f sec");
    {
        CFrameEvent kHelpers(L"World::RenderSceneHelpers()");
        _RenderSceneHelpers(&kData);
        _LogTiming(L"render scene helpers: %f sec");
    }
    if (bUseSortRendererForParticles == 0)
        _RenderEffectsWithMaterials(kData);
    _StoreTiming(25);
    _LogTiming(L"render effects with materials: %f sec");
    // Advanced only after the last test of the counter in the frame, so all passes of one frame
    // see the same value.
    dwLogicFrameUpdate = Kyr_NextLogicFrame(dwLogicFrameUpdate);
    _RenderFrameHelpers(kData);
    // Cleared after the last _LogTiming of the frame, so one request prints the lines of one
    // frame.
    bWriteStatistics = 0;
    // Read straight from the frame timer, not through _StoreTiming, so slot 27 holds the whole
    // frame and not the time since the last slot.
    afTimings[27] = kFrameTimer.GetTime();
}

// Draws the debugging boxes and then the flares. The log lines are written even when a box pass is
// skipped, which keeps the printed list the same from frame to frame.
void CKyr_World::_RenderFrameHelpers(SSceneRenderData& kData)
{
    CGraphics_System* lpGraphics = GetGraphicsSystem();
    CEngine_SortRenderer* lpSorter = kLevel.GetSortRenderer();
    {
        CFrameEvent kClip(L"World::RenderClipBoxes()");
        if (lpGraphics)
            lpSorter->RenderClipBoxes(lpGraphics, &kData, hWhiteTexture);
        _LogTiming(L"render clip boxes 1: %f sec");
    }
    {
        CFrameEvent kBoxes(L"World::RenderObjectBoundingBoxes()");
        if (lpGraphics && bRenderObjectClipBoxes == 1)
            lpSorter->RenderObjectClipBoxes(lpGraphics, &kData, hWhiteTexture);
        _LogTiming(L"render clip boxes 2: %f sec");
        if (lpConsole && bWriteStatistics == 1)
            lpConsole->Write(0xFFFFFFFF, L"");
    }
    {
        CFrameEvent kFlares(L"World::RenderFlares()");
        _Render_Flares(kData);
        _StoreTiming(26);
        _LogTiming(L"render flares: %f sec");
    }
}
