// The entity editor's frame: the preview level, the imported model, the
// ground plane, grid and markers, hierarchy, flares and particles, optional
// post-processing with its layer view, the overdraw view, the streaming
// indicator and the statistics overlay. Nothing here allocates on the heap.
#include "plugin_entity_shell_system.h"

#include "kyr_editor_plugin_preview.h"

#include "ulmex_postprocessor.h"
#include "ulmex_scenedata.h"
#include "ulmex_sortrenderer.h"

#include "core_effects_system.h"
#include "core_graphics_font.h"
#include "core_graphics_modelrenderer.h"
#include "core_graphics_primitiverenderer.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_gui_window.h"
#include "core_system_streamer.h"
#include "core_system_timer.h"

#include <cwchar>

namespace
{
typedef CGraphics_SpriteRenderer SR;
// Render picks grey for the editor camera while helpers are shown, and black for the animation
// camera or when helpers are off.
const DWORD ClearGrey = 0xBBBBBB;
const DWORD ClearBlack = 0x000000;
const unsigned long TextSize = 512;

// Lets callers pass on a texture that was never loaded; the result is null, which Direct3D takes
// as "no texture".
IDirect3DTexture9* DeviceTexture(CGraphics_Texture* t) { return t ? t->GetTexture() : nullptr; }

IDirect3DTexture9* TargetTexture(CEngine_PostProcessor* p, DWORD i)
{
    // The condition covers both a missing post-processor and an index past its last target, so
    // GetRT is only asked for targets that exist.
    CGraphics_RenderTarget* t = p && i < p->GetNumRT() ? p->GetRT(i) : nullptr;
    return t ? t->GetTexture() : nullptr;
}

void FillTarget(IDirect3DDevice9* d, CEngine_PostProcessor* p, DWORD i, D3DCOLOR c)
{
    CGraphics_RenderTarget* t = p && i < p->GetNumRT() ? p->GetRT(i) : nullptr;
    // The null rectangle fills the whole surface. ColorFill reaches one surface by itself, where a
    // clear applies to all bound targets at once.
    if (d && t && t->GetSurface())
        d->ColorFill(t->GetSurface(), nullptr, c);
}

// Direct3D 9 keeps a texture bound, and holds a reference to it, until the stage is set again.
// Emptying stages 0 to 7 stops a texture from the previous step from still being bound when it is
// next drawn into.
void UnbindTextures(CGraphics_System* gs)
{
    if (IDirect3DDevice9* d = gs->GetDevice())
        for (DWORD s = 0; s < 8; ++s)
            d->SetTexture(s, nullptr);
}

// Each row is a pair of state and value. The array arrives as a pointer without its length, so n
// has to match the number of rows at the call.
void States(SR* sr, const DWORD (*k)[2], unsigned long n)
{
    for (unsigned long i = 0; i < n; ++i)
        sr->SetRenderState(static_cast<SR::RenderDataStates>(k[i][0]), k[i][1]);
}

// Black one pixel right and down, then white; flags 4: the text ends at x.
void ShadowedLine(CGraphics_Font* f, float x, float y, const wchar_t* lpText)
{
    SFontData d;
    d.dwFlags = FDF_Right;
    d.Color = CMath_Color(0.0f, 0.0f, 0.0f, 1.0f);
    // The black copy is drawn first so that the white one covers it where the two overlap. The
    // same record serves both; only the colour changes.
    f->Render(x + 1.0f, y + 1.0f, &d, lpText);
    d.Color = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
    f->Render(x, y, &d, lpText);
}

void WhiteLine(CGraphics_Font* f, float x, float y, unsigned long dwFlags, const wchar_t* lpText)
{
    SFontData d;
    d.dwFlags = dwFlags;
    d.Color = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
    f->Render(x, y, &d, lpText);
}

// One preview in the layer view: the index of the post-processor target to show and the preview's
// top left corner in pixels.
struct SLayer
{
    DWORD dwTarget;
    float x, y;
    const wchar_t* lpCaption;
};
// _RenderLayerView draws each preview 320 by 200, so the columns at 10, 340 and 670 leave 10
// pixels between them, and the rows at 10 and 250 leave 40.
const SLayer kLayers[] = {
    {0, 10.0f, 10.0f, L"Color + Opacity [A8R8G8B8]"},   {2, 10.0f, 250.0f, L"Depth [G16R16F]"},
    {3, 340.0f, 10.0f, L"Blurred Depth Buffer [R32F]"}, {5, 670.0f, 10.0f, L"World Normal + Distortion [A8R8G8B8]"},
    {6, 670.0f, 250.0f, L"Emissive [A8R8G8B8]"},
};
struct SCaption
{
    float x, y;
    const wchar_t* lpText;
};
const SCaption kCaptions[] = {
    {25.0f, 16.0f, L"Color + Opacity [A8R8G8B8]"},
    {25.0f, 256.0f, L"Depth [G16R16F]"},
    {355.0f, 16.0f, L"Blurred Depth Buffer [R32F]"},
    {355.0f, 256.0f, L"World Normal + Distortion [A8R8G8B8]"},
    {685.0f, 16.0f, L"Emissive [A8R8G8B8]"},
    {685.0f, 256.0f, L"Intermediate Blur Step [A8R8G8B8]"},
};
} // namespace

// ---------------------------------------------------------------------------
// Time

unsigned long CPluginSystem::Now() { return Sys_GetTimerMilliseconds(); }

// Runs from 0 up to just below 1 every ten seconds and then jumps back: 12345 ms gives 2345 and so
// 0.2345. The remainder is taken on the integer, because a large timer value would lose its
// milliseconds as a float.
float CPluginSystem::GetTimeValue() { return static_cast<float>(Now() % 10000) / 10000.0f; }

float CPluginSystem::_ViewWidth() const { return lpMainWindow ? static_cast<float>(lpMainWindow->GetWidth()) : 0.0f; }
float CPluginSystem::_ViewHeight() const
{
    return lpMainWindow ? static_cast<float>(lpMainWindow->GetHeight()) : 0.0f;
}

// ---------------------------------------------------------------------------
// The scene record

Result CPluginSystem::_Render_SetupScene(CGraphics_Camera* lpCamera, SSceneRenderData& kData, float fTime)
{
    // The record is reused from frame to frame, so it is reset first. Any field not set below then
    // has its default instead of the last frame's value, and callers must make their own changes
    // after this call.
    kData = SSceneRenderData();
    kData.kModelMatrix = MatrixIdentity();
    kData.lpCamera = lpCamera;
    kData.lpEnvironment = SkyTexture;
    kData.lpTexture4 = Lightmapper.GetTexture();
    kData.dwWireframe = static_cast<DWORD>(bWireframe);
    kData.fTime = fTime;
    kData.lpShadowMap = DeviceTexture(OverdrawTexture);
    kData.lpShadowCamera = lpCamera;
    kData.dwReserved2 = 1;
    SceneSetSorting(&kData, 1);
    kData.fFogColor[0] = kData.fFogColor[1] = kData.fFogColor[2] = 0.0f;
    // The fog starts only 1000 units away, so a scene of ordinary size near the camera stays free
    // of it.
    kData.fFogStart = 1000.0f;
    kData.fFogEnd = 1100.0f;
    kData.fFogReserved = 0.0f;
    kData.kFogVerticalData = CMath_Vector4(0.0f, 0.0f, 1.0f, 0.0f);
    // The light comes almost straight from above: y is about -0.97 of the unit length.
    kData.kDiffuseDirection = Normalize(CMath_Vector3(0.150531f, -0.967145f, -0.204869f));
    // With white light off, the diffuse and ambient colours are both black, and the scene is left
    // to the point lights that _RenderScene copies in.
    const float c = bWhiteLight ? 0.5f : 0.0f;
    for (int i = 0; i < 4; ++i)
        kData.kDiffuseColor[i] = CMath_Vector3(c, c, c);
    const float a = bWhiteLight ? 0.3f : 0.0f;
    kData.kAmbientColor = CMath_Vector4(a, a, a, 1.0f);
    kData.kSpecularColor = CMath_Vector4(1.0f, 1.0f, 1.0f, 2.0f);
    // Fills all slots with a white light far off at (1000, 1000, 1000). _RenderScene overwrites
    // only as many as there are lights, so the rest must already hold defined values.
    for (unsigned long i = 0; i < CEngine_ModelRenderer::NumPointLights; ++i)
    {
        kData.kPointLightPosition[i] = CMath_Vector4(1000.0f, 1000.0f, 1000.0f, 1.0f);
        kData.kPointLightColor[i] = CMath_Vector4(1.0f, 1.0f, 1.0f, 1.0f);
        kData.kPointLightAttenuation[i] = CMath_Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    }
    kData.dwUseLightArray = 1;
    // Changes the lightmapper as well as kData. When _RenderScene builds its second record for the
    // particles, this runs again with the same values.
    Lightmapper.SetAmbient(bWhiteLight ? CMath_Color(0.5f, 0.5f, 0.5f, 1.0f) : CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Grid, markers, models

CMath_Matrix4x4 CPluginSystem::GetGridMatrix(CGraphics_Camera* lpCamera) const
{
    const float g = fGridSize;
    // The factors apply from left to right: scale, shift, the grid's own orientation, its
    // position, then the camera. The shift follows the scale and so has to include g itself: a
    // grid size of 2 moves it by -10 in x and z. The 0.01 lifts it slightly off its own zero
    // plane.
    return MatrixScale(g, 1.0f, g) * MatrixTranslate(-5.0f * g, 0.01f, -5.0f * g) * GridSpace.GetModelMatrix() *
           MatrixTranslate(GridSpace.kPosition) * lpCamera->GetCameraMatrix();
}

Result CPluginSystem::_Render_Grid()
{
    CGraphics_PrimitiveRenderer* pr = lpGS ? lpGS->GetPrimitiveRenderer() : nullptr;
    // Begin is tested last, so an early return never leaves a started batch without its End.
    if (!pr || pr->Begin() != Res_Ok)
        return Res_Ok;
    pr->SetTexture(DeviceTexture(OverdrawTexture));
    pr->Render(CGraphics_PrimitiveRenderer::Primitive_Grid, GetGridMatrix(&EditorCamera),
               CMath_Color(0.6f, 0.6f, 0.6f, 1.0f));
    return pr->End();
}

Result CPluginSystem::RenderHelpers(SSceneRenderData& kData)
{
    CGraphics_PrimitiveRenderer* pr = lpGS ? lpGS->GetPrimitiveRenderer() : nullptr;
    if (!pr || !kData.lpCamera || pr->Begin() != Res_Ok)
        return Res_Ok;
    pr->SetTexture(DeviceTexture(OverdrawTexture));
    const CMath_Matrix4x4 kCamera = kData.lpCamera->GetCameraMatrix();
    // A small white box marks the point the animation camera is looking at.
    pr->Render(CGraphics_PrimitiveRenderer::Primitive_Box,
               MatrixScale(0.025f, 0.025f, 0.025f) * MatrixTranslate(AnimationCamera.GetTarget()) * kCamera,
               CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    // The raycast marker is twice as large, green for a hit and red for a miss.
    if (bShowRaycast)
        pr->Render(CGraphics_PrimitiveRenderer::Primitive_Box,
                   MatrixScale(0.05f, 0.05f, 0.05f) * MatrixTranslate(vRaycastPoint) * kCamera,
                   bRaycastHit ? CMath_Color(0.0f, 1.0f, 0.0f, 1.0f) : CMath_Color(1.0f, 0.0f, 0.0f, 1.0f));
    return pr->End();
}

// Draws one model outside the level's sorting, with one material for the whole model. The handle
// is taken by value, and this copy is destroyed on both ways out; a new early return has to do the
// same.
Result CPluginSystem::RenderModel_SimpleAtPosition(CGraphics_Model* lpModel, MaterialHandle hMaterial,
                                                   SSceneRenderData& kData, CMath_VectorSpace& vsSpace,
                                                   unsigned long dwFlag)
{
    if (!lpModel)
    {
        hMaterial.Destroy();
        return Res_Error;
    }
    CEngine_ModelRenderer::SModelRenderDataEx d;
    // Copies the scene's values first; the lines below then replace single fields, so this call
    // has to stay in front of them.
    FillRenderDataFromScene(d, &kData);
    d.lpCamera = kData.lpCamera;
    // The matrix carries only the position. The rest of the placement goes along through the
    // vector space pointer, which has to stay valid until RenderModelEx returns.
    d.kModelMatrix = MatrixTranslate(vsSpace.kPosition);
    d.lpVectorSpace = &vsSpace;
    d.dwRenderMode = dwFlag;
    d.lpEnvironment = SkyTexture;
    d.lpTexture4 = DeviceTexture(OverdrawTexture);
    d.kLighting.lpLightingTexture = Lightmapper.GetTexture();
    d.kMaterialData.lpOverrideMaterial = hMaterial;
    // The model is drawn between other renderers, so registers remembered from an earlier draw
    // must not be taken as still set.
    d.kOptimizationData.InvalidateCachedRegisters();
    CEngine_ModelRenderer::RenderModelEx(lpModel, &d, static_cast<float>(Now() % 10000) / 10000.0f, 6);
    hMaterial.Destroy();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Overlays

Result CPluginSystem::_RenderLayerView()
{
    // lpGS is used without a test here and in the two methods below. They rely on Render having
    // returned early when it is null.
    SR* sr = lpGS->GetSpriteRenderer();
    if (!sr || !lpPostProcessor || !bUsePostProcessing || !bShowPostProcessingLayers)
        return Res_Ok;
    for (const SLayer& l : kLayers)
        RenderLayerPreviewQuad(sr, DeviceTexture(OverdrawTexture), TargetTexture(lpPostProcessor, l.dwTarget), l.x,
                               l.y, 320.0f, 200.0f);
    return Res_Ok;
}

Result CPluginSystem::_RenderStreamingIndicator()
{
    SR* sr = lpGS->GetSpriteRenderer();
    if (!sr || !lpStreamer)
        return Res_Ok;
    // The row has one square for each buffer in the streamed list and vanishes when the list is
    // empty.
    const unsigned long n = lpStreamer->GetNumBuffersInStreamedList();
    if (n == 0)
        return Res_Ok;
    sr->SetTexture(DeviceTexture(OverdrawTexture), 0);
    // Squares are 20 pixels high and start 25 above the lower edge, which leaves a margin of 5.
    // With a step of 21 the third one starts at x = 47.
    const float y = _ViewHeight() - 25.0f;
    for (unsigned long i = 0; i < n; ++i)
        sr->AddTexturedAlphaQuad(5.0f + 21.0f * static_cast<float>(i), y, 20.0f, 20.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.85f,
                                 CMath_Color(0.0f, 0.25f, 0.0f, 1.0f));
    return Res_Ok;
}

Result CPluginSystem::_RenderStatistics()
{
    CGraphics_Font* f = OverlayFont;
    // Begin comes last in the test, so the font batch is opened only when the method goes on to
    // its End.
    if (bRenderWithoutHelpers || !f || f->Begin() != Res_Ok)
        return Res_Ok;
    const float w = _ViewWidth(), h = _ViewHeight();
    CEffects_System* fx = lpGS->GetEffectsSystem();
    CEngine_SortRenderer* sorter = GetLevel()->GetSortRenderer();
    // Collects the values up front as one integer type. The effects system and the frame timer may
    // be missing and then count as 0.
    const unsigned long dwValues[11] = {
        static_cast<unsigned long>(w),
        static_cast<unsigned long>(h),
        lpFrameTimer ? static_cast<unsigned long>(lpFrameTimer->GetFrameRate()) : 0ul,
        fx ? fx->GetNumActiveParticles() : 0ul,
        GetLevel()->GetNumCachedEntities(),
        0,
        static_cast<unsigned long>(sorter->GetNumRenderedModels()),
        static_cast<unsigned long>(sorter->GetNumCachedEntities()),
        static_cast<unsigned long>(sorter->GetNumProcessedModels()),
        fx ? fx->GetNumActiveEffects() : 0ul,
        fx ? fx->GetNumInactiveEffects() : 0ul,
    };
    wchar_t sz[TextSize];
    // _snwprintf writes no terminating zero when the text fills the buffer, so the last character
    // is always set to zero by hand. The values are cast at the call because a variadic format
    // does not convert them: %u needs an unsigned, %f a double.
    auto Line = [&](float y, const wchar_t* lpFormat, auto... v) {
        _snwprintf(sz, TextSize, lpFormat, v...);
        sz[TextSize - 1] = 0;
        ShadowedLine(f, w - 10.0f, y, sz);
    };
    Line(5.0f, L"Viewport: %ux%u", static_cast<unsigned>(dwValues[0]), static_cast<unsigned>(dwValues[1]));
    Line(25.0f, L"FPS: %u", static_cast<unsigned>(dwValues[2]));
    Line(45.0f, L"Particles: %u", static_cast<unsigned>(dwValues[3]));
    Line(65.0f, L"Cached Models: %u", static_cast<unsigned>(dwValues[4]));
    Line(85.0f, L"Animation Time: %f", static_cast<double>(GetLevel()->GetTickCount()));
    Line(105.0f, L"Rendered: %u", static_cast<unsigned>(dwValues[6]));
    Line(125.0f, L"Cached: %u", static_cast<unsigned>(dwValues[7]));
    Line(145.0f, L"Processed: %u", static_cast<unsigned>(dwValues[8]));
    Line(165.0f, L"RPrim: %u", static_cast<unsigned>(CEngine_ModelRenderer::GlobalRenderData.dwNumTriangles));
    Line(185.0f, L"Active Effects: %u", static_cast<unsigned>(dwValues[9]));
    Line(205.0f, L"Inactive Effects: %u", static_cast<unsigned>(dwValues[10]));
    float y = 225.0f;
    // Unlike Line, this one keeps its own y and moves down 20 pixels per call, so optional lines
    // leave no gap: "Streaming" stands at 225 without the raycast line and at 245 with it.
    auto White = [&](const wchar_t* lpFormat, auto... v) {
        _snwprintf(sz, TextSize, lpFormat, v...);
        sz[TextSize - 1] = 0;
        WhiteLine(f, w - 10.0f, y, FDF_Right, sz);
        y += 20.0f;
    };
    if (bShowRaycast)
        White(L"Raycast: %f %f %f", static_cast<double>(vRaycastPoint.x), static_cast<double>(vRaycastPoint.y),
              static_cast<double>(vRaycastPoint.z));
    White(L"Streaming: %u", static_cast<unsigned>(lpStreamer ? lpStreamer->GetNumBuffersInStreamedList() : 0));
    White(L"Loaded: %u", static_cast<unsigned>(lpStreamer ? lpStreamer->GetNumBuffersInLoadedList() : 0));
    IDirect3DDevice9* d = lpGS->GetDevice();
    // The device reports bytes, and two divisions by 1024 give megabytes: 536870912 becomes 512.
    White(L"Video Memory: %d MB", d ? static_cast<int>(d->GetAvailableTextureMem() / 1024 / 1024) : 0);
    // Uses the same conditions as _RenderLayerView, so captions appear only together with the
    // previews.
    if (lpPostProcessor && bUsePostProcessing && bShowPostProcessingLayers)
        for (const SCaption& c : kCaptions)
            WhiteLine(f, c.x, c.y, FDF_Left, c.lpText);
    // The file name is passed as an argument and not as the format, so a percent sign in a path is
    // printed as it is.
    _snwprintf(sz, TextSize, L"%s", lpStreamer && lpStreamer->GetCurrentFile() ? lpStreamer->GetCurrentFile() : L"");
    sz[TextSize - 1] = 0;
    WhiteLine(f, 10.0f, h - 50.0f, FDF_Left, sz);
    return f->End();
}

// ---------------------------------------------------------------------------
// The frame

Result CPluginSystem::_RenderScene(CGraphics_Camera* lpCamera, int bEditorCamera, unsigned long dwClear)
{
    CLevel* lpLevel = GetLevel();
    SR* sr = lpGS->GetSpriteRenderer();
    // Drops quads left in the sprite queue. The overlays add theirs near the end, and sr->Render
    // draws them as the last step.
    if (sr)
        sr->Clear();
    // Read once, so the scene, the particles and the final post-processing pass all use the same
    // moment.
    const float fTime = GetTimeValue();
    _Render_SetupScene(lpCamera, LastScene, fTime);
    // Must be matched by EndOverdraw near the end, which tests the same flag.
    if (bPixelOverdraw)
        BeginOverdraw();
    // 5, 6: the frame's lights and flares; the first eight lights reach the record.
    lpLevel->ClearEntityCache();
    // Lights and flares are collected anew each frame. Both lists have to be emptied before
    // PreprocessScene fills them, or they would grow from frame to frame.
    Lightmapper.Clear();
    FlareRenderer.Clear();
    CMath_VectorSpace vsReset;
    vsReset.Reset();
    lpLevel->PreprocessScene(&vsReset, lpCamera, &Lightmapper, &FlareRenderer);
    for (unsigned long i = 0; i < Lightmapper.GetNumLights() && i < MaxLights; ++i)
    {
        const CMath_Vector3 p = Lightmapper.GetLightPosition(i);
        const CMath_Color c = Lightmapper.GetLightColor(i);
        const float r = Lightmapper.GetLightRadius(i);
        // The fourth component of both position and colour carries the light's radius.
        LastScene.kPointLightPosition[i] = CMath_Vector4(p.x, p.y, p.z, r);
        LastScene.kPointLightColor[i] = CMath_Vector4(c.r, c.g, c.b, r);
        LastScene.kPointLightAttenuation[i] = Lightmapper.GetLightAttenuation(i);
    }
    // 7: post-processing targets.
    const int bPost = bUsePostProcessing && lpPostProcessor;
    if (bPost)
    {
        // Opens targets 0, 2, 3 and 4 together, with 0 to 3 as second arguments. Each needs its
        // End in the tail before the post-processing can use the results.
        lpPostProcessor->Begin(0, 0);
        lpPostProcessor->Begin(2, 1);
        lpPostProcessor->Begin(3, 2);
        lpPostProcessor->Begin(4, 3);
        lpGS->Clear(dwClear);
        // Has to follow the clear, which would otherwise overwrite these two fills with the
        // background colour.
        FillTarget(lpGS->GetDevice(), lpPostProcessor, 3, 0x808080);
        FillTarget(lpGS->GetDevice(), lpPostProcessor, 4, 0);
    }
    // 8, 9: the preview's entities through the level's sort renderer.
    DialogEntityDesign.Render(&LastScene);
    lpLevel->RenderSpringSystems(&LastScene);
    lpLevel->RenderRays(&LastScene);
    UnbindTextures(lpGS);
    CEngine_SortRenderer* sorter = lpLevel->GetSortRenderer();
    if (sorter->Begin() == Res_Ok)
    {
        // Prepares what the sorter draws for this record, so it comes before the layer count is
        // read and before any Render call.
        sorter->CreatePVS(&LastScene);
        if (lpGS->BeginStandardVBRendering())
        {
            // Each row gives the fourth and fifth argument of one Render call. All four passes run
            // for a layer before the next layer starts, so two layers make eight calls in a fixed
            // order.
            static const DWORD kPasses[4][2] = {{0, 1}, {1, 1}, {0, 2}, {1, 2}};
            for (DWORD l = 0; l < sorter->GetNumLayers(); ++l)
                for (const auto& p : kPasses)
                    sorter->Render(lpGS, &LastScene, l, static_cast<int>(p[0]), p[1], 0);
            lpGS->EndStandardVBRendering();
        }
        sorter->End();
    }
    // 10, 11: the imported model in "Add", the ground plane without white light.
    CMath_VectorSpace vsModel = ModelPlacement;
    // Works on a copy: the position is kept apart from the rest of the placement, and
    // ModelPlacement itself stays unchanged.
    vsModel.kPosition = ModelPosition;
    if (lpLevel->GetCurrentEditMode() == CLevel::EditMode_Add && ImportedModel.IsValid())
        RenderModel_SimpleAtPosition(ImportedModel, WhiteMaterial, LastScene, vsModel, 0);
    CGraphics_Model* lpPlane = GroundPlane;
    if (!bWhiteLight && lpPlane && lpPlane->GetNumMeshes() > 0)
    {
        // The plane is drawn with the first material of its first set. If the set, the entry or a
        // valid material is missing, it is left out of the frame.
        CGraphics_Model::CMaterialList* lpSet = lpPlane->GetMaterialSet(0);
        CGraphics_Model::SMaterial* lpFirst = lpSet ? lpSet->kMaterials.Get(0) : nullptr;
        if (lpFirst && lpFirst->kMaterial.IsValid())
            RenderModel_SimpleAtPosition(lpPlane, lpFirst->kMaterial, LastScene, vsReset, 0);
    }
    // 12: projectors outside target 2.
    if (lpPostProcessor)
    {
        lpPostProcessor->End(2);
        lpLevel->RenderProjectors(&LastScene);
        // Uses the same second argument as at the start of the frame, so target 2 returns to its
        // old place for the steps that follow.
        lpPostProcessor->Begin(2, 1);
    }
    UnbindTextures(lpGS);
    // 13, 14: helpers, grid, hierarchy and physics; areas always.
    if (!bRenderWithoutHelpers)
    {
        // The boxes and the grid are aids for the editor camera only; hierarchy and physics are
        // also drawn for the animation camera.
        if (bEditorCamera)
        {
            RenderHelpers(LastScene);
            _Render_Grid();
        }
        lpLevel->RenderHierarchy(&LastScene, &LineRenderer);
        // Only a 1 means that rendering was opened, and only then may the matching End be called.
        // The areas below follow the same rule.
        if (lpLevel->BeginPhysicsRendering() == 1)
        {
            lpLevel->RenderPhysicsHierarchy(&LastScene, &LineRenderer);
            lpLevel->EndPhysicsRendering();
        }
    }
    if (lpLevel->BeginAreaRendering() == 1)
    {
        lpLevel->RenderAreaHierarchy(&LastScene, &LineRenderer);
        lpLevel->EndAreaRendering();
    }
    // 15, 16: flares and particles.
    FlareRenderer.Render(lpCamera, LensSecondary, LensStreaks, LensGlows);
    CEffects_System* fx = lpGS->GetEffectsSystem();
    if (fx && sr && !bPost)
    {
        static const DWORD kParticleStates[4][2] = {{8, 0}, {2, 2}, {3, 1}, {4, 0}};
        // Without post-processing, both particle layers are drawn as sprites, each with its own
        // texture. The states are set again for each layer, so nothing the previous layer changed
        // carries over.
        for (unsigned long l = 0; l < 2; ++l)
            if (fx->GetLayer(l))
            {
                sr->SetTexture(DeviceTexture(ParticleTextures[l]), 0);
                States(sr, kParticleStates, 4);
                fx->Render(&EditorCamera, fx->GetLayer(l));
            }
    }
    else if (fx && bPost && fx->GetLayer(0))
    {
        // Uses a second record, so LastScene keeps the values the frame was drawn with. Mode and
        // ambient are set after the call because it resets the record; the ambient is 0.5 here
        // whether or not white light is on.
        _Render_SetupScene(&EditorCamera, ParticleScene, fTime);
        ParticleScene.dwRenderMode = 14;
        ParticleScene.kAmbientColor = CMath_Vector4(0.5f, 0.5f, 0.5f, ParticleScene.kAmbientColor.w);
        fx->RenderWithMaterials(&ParticleScene, fx->GetLayer(0), ParticleMaterials[0], ParticleMaterials[1],
                                ParticleMaterials[2]);
    }
    // 17: the post-processing tail.
    if (bPost)
    {
        // All four targets are closed before their contents are read; Direct3D 9 does not allow
        // drawing into a surface while sampling from it.
        lpPostProcessor->End(0);
        lpPostProcessor->End(2);
        lpPostProcessor->End(3);
        lpPostProcessor->End(4);
        ExecuteStandardPostprocessing(lpPostProcessor, lpGS);
        const CMath_Vector4 kGamma(2.2f, 2.2f, 2.2f, 2.2f);
        // Runs after the standard chain, as the last post-processing step, with a gamma of 2.2 in
        // all four components.
        lpPostProcessor->Render(PostProcessingMaterial, fTime, CMath_Color(0.0f, 0.0f, 0.0f, 1.0f),
                                CMath_Color(1.0f, 1.0f, 1.0f, 1.0f), &kGamma, 1);
    }
    // 18: overdraw.
    if (bPixelOverdraw)
    {
        // The count has to be finished before it can be shown. This comes after the
        // post-processing so that its picture does not cover the overdraw view.
        EndOverdraw();
        RenderOverdraw();
    }
    // 19: the 2D overlays.
    if (sr)
    {
        static const DWORD kOverlayStates[7][2] = {{10, 10}, {11, 10}, {12, 10}, {8, 0}, {2, 2}, {3, 0}, {4, 0}};
        // Changes back the two states that differ between previews and later overlays: state 3
        // goes from 0 to 1 and state 2 from 2 to 1.
        static const DWORD kAfterLayers[2][2] = {{3, 1}, {2, 1}};
        States(sr, kOverlayStates, 7);
        _RenderLayerView();
        States(sr, kAfterLayers, 2);
        _RenderStreamingIndicator();
        _RenderStatistics();
        // Draws the quads queued by the overlays, so it has to come after all of them.
        sr->Render();
    }
    return Res_Ok;
}

Result CPluginSystem::Render()
{
    // The methods called from here use lpGS without testing it, so this check has to stay first.
    if (!lpGS || !lpMainWindow)
        return Res_Ok;
    HWND hView = lpMainWindow->GetHwnd();
    // Skips the frame if either the view or its top-level window is minimised, since nothing would
    // be visible.
    if (IsIconic(hView) || IsIconic(GetAncestor(hView, GA_ROOT)))
        return Res_Ok;
    const float w = _ViewWidth(), h = _ViewHeight();
    lpGS->SetViewport(0, 0, static_cast<DWORD>(w), static_cast<DWORD>(h));
    const int bAnimation = DialogTrackView.GetCameraSwitch() == 1;
    CGraphics_Camera* lpCamera = bAnimation ? AnimationCamera.GetCamera() : &EditorCamera;
    if (bAnimation)
        lpCamera->SetViewport(w, h);
    else
    {
        // Aims the camera again from its own position and front vector, so whatever moved it only
        // has to keep these two correct.
        EditorCamera.LookAt(EditorCamera.GetPosition(), EditorCamera.GetPosition() + EditorCamera.GetFront());
        if (EditorCamera.Get3D())
            EditorCamera.SetViewport(w, h);
        else
        {
            // Orthographic size comes from the zoom, and the height follows the window's shape:
            // zoom 0.003 in a window of 800 by 600 gives 0.03 by 0.0225. A width of 0 falls back
            // to a square instead of dividing by zero.
            const float z = EditorCamera.GetZoom() * 10.0f;
            EditorCamera.SetViewport(z, w > 0.0f ? h * z / w : z);
        }
    }
    // Comes after the viewport and direction are set, since it works from both.
    lpCamera->SetupCamera();
    const unsigned long dwClear = (!bAnimation && !bRenderWithoutHelpers) ? ClearGrey : ClearBlack;
    // If clearing fails, the frame is given up before BeginScene, and nothing is presented.
    if (lpGS->Clear(dwClear) != Res_Ok)
        return Res_Ok;
    // Direct3D allows EndScene only after a successful BeginScene, so both stay inside this
    // branch. Present follows outside the pair.
    if (lpGS->BeginScene() == Res_Ok)
    {
        _RenderScene(lpCamera, !bAnimation, dwClear);
        lpGS->EndScene();
    }
    lpGS->Present(static_cast<UINT>(w), static_cast<UINT>(h), hView);
    return Res_Ok;
}
