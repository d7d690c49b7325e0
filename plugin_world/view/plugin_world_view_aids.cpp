// The 3D view's own aids: the terrain brush sphere, the placement grid, the
// physics test boxes, the corner text, the post-processing layer previews
// and the model previews.
#include "plugin_world.h"
#include "plugin_world_view.h"

#include "core_graphics_font.h"
#include "core_graphics_primitiverenderer.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "ulmex_postprocessor.h"

#include <cmath>
#include <cwchar>

namespace
{
typedef CGraphics_SpriteRenderer SR;
typedef CGraphics_PrimitiveRenderer PR;
// The distance in world units between the sphere that raises the stencil and the slightly smaller
// one that lowers it again. It sets how thick each brush shell is.
const float ShellWidth = 0.03f;

// Each row is a state and its value. Rows are applied in list order, so when a state appears twice
// the later value stands.
void SetStates(SR* sr, const unsigned long (*lpStates)[2], unsigned long dwCount)
{
    for (unsigned long i = 0; i < dwCount; ++i)
        sr->SetRenderState(static_cast<SR::RenderDataStates>(lpStates[i][0]), lpStates[i][1]);
}

// Passes a null texture through as a null device texture, so callers can hand over optional
// textures without checking them first.
IDirect3DTexture9* DeviceTexture(CGraphics_Texture* lpTexture) { return lpTexture ? lpTexture->GetTexture() : nullptr; }

struct SCaption
{
    const wchar_t* lpText;
    float x, y;
};
// Positions are in the same pixels as the previews below. A caption starts 15 right of and 6 below
// its tile's corner (10, 10 gives 25, 16), which puts it in the 24 pixel band above the image.
const SCaption kLayerCaptions[6] = {
    {L"Color + Opacity [A8R8G8B8]", 25, 16},   {L"Depth [G16R16F]", 25, 256},
    {L"Blurred Depth Buffer [R32F]", 355, 16}, {L"World Normal + Distortion [A8R8G8B8]", 355, 256},
    {L"Emissive [A8R8G8B8]", 685, 16},         {L"Intermediate Blur Step [A8R8G8B8]", 685, 256},
};
// Each row is a render target index, then the x and y of the tile. Columns step by 330 (a 320 wide
// image and a gap of 10) and rows by 240 (the 24 pixel band, a 200 high image and a gap of 16).
// Changing the preview size means changing these and the captions together.
const float kLayerPreviews[5][3] = {{1, 10, 10}, {2, 10, 250}, {3, 340, 10}, {4, 670, 10}, {6, 670, 250}};
} // namespace

// ---------------------------------------------------------------------------
// The terrain brush sphere

Result CPluginSystem::RenderStencilSphere(CEngine_ModelRenderer::SSceneRenderData& kScene)
{
    IDirect3DDevice9* d = lpGS ? lpGS->GetDevice() : nullptr;
    CGraphics_Model* lpSphere = SphereModel;
    // Having no device or camera counts as nothing to draw, not as a failure.
    if (!d || !kScene.lpCamera)
        return Res_Ok;
    CEngine_ModelRenderer::SModelRenderDataEx r;
    // The identity space stays the same for all shells; their size and place go into kModelMatrix
    // in the loop below. The record keeps a pointer to this local, so it must live as long as r is
    // in use.
    CMath_VectorSpace kIdentity;
    kIdentity.Reset();
    r.lpCamera = kScene.lpCamera;
    r.lpVectorSpace = &kIdentity;
    r.lpEnvironment = AmbientCubeMap;
    r.lpTexture4 = DeviceTexture(OverdrawTexture);
    // The sphere's own first material is used as the override, and only if the model has a
    // material set with at least one entry. Otherwise the field keeps its default.
    if (lpSphere && lpSphere->GetNumMaterialSets() && lpSphere->GetMaterialSet(0)->kMaterials.GetNumItems())
        r.kMaterialData.lpOverrideMaterial = lpSphere->GetMaterialSet(0)->kMaterials[0]->kMaterial;
    r.kShadowRendering.lpShadowMap = DeviceTexture(BlackTexture);
    CEngine_ModelRenderer::SLighting& l = r.kLighting;
    l.fFogColor[0] = l.fFogColor[1] = l.fFogColor[2] = 1.0f;
    l.fFogStart = 18.0f;
    l.fFogEnd = 20.0f;
    l.fReserved = 0.0f;
    l.kFogVerticalData = CMath_Vector4(0.0f, 0.0f, 2.0f, 0.0f);
    // The light follows the camera's view direction, so the sphere's shading does not depend on
    // the world's lights.
    l.kDiffuseDirection = kScene.lpCamera->GetFront();
    l.kDiffuseColor[0] = CMath_Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    l.kAmbientColor = CMath_Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    l.kSpecularColor = CMath_Vector4(1.0f, 1.0f, 1.0f, 1.0f);
    CKyr_TerrainEditor* lpTerrain = GetWorld().GetTerrainEditor();
    const CMath_Vector3 p = GetWorld().GetTerrain()->GetInflectionPoint();
    // r1 is the brush's full radius and r2 the part given by its sharpness: size 10 with sharpness
    // 0.5 gives shells at 10 and 5.
    const float r1 = lpTerrain->GetTerrainBrushSize(), r2 = r1 * lpTerrain->GetTerrainBrushSharpness();
    // Cleared before the size test, so a brush without a size leaves an empty stencil and not the
    // marks of an earlier brush. Colour and depth are left alone.
    d->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
    if (!PluginWorldView_BrushHasSize(lpTerrain))
        return Res_Ok; // no shells: the stencil stays empty
    // Both raising spheres come before both lowering ones. DECRSAT stops at 0, so a decrement
    // drawn first would be lost and the inside of the shell would stay marked. With radii 10 and 5
    // the spheres drawn are 10, 5, 9.97 and 4.97; where an outer sphere and its inner partner both
    // pass, their counts cancel, leaving the rims.
    const struct
    {
        DWORD dwOperation;
        float fRadius[2];
    } kPasses[2] = {{D3DSTENCILOP_INCRSAT, {r1, r2}}, {D3DSTENCILOP_DECRSAT, {r1 - ShellWidth, r2 - ShellWidth}}};
    for (const auto& kPass : kPasses)
    {
        d->SetRenderState(D3DRS_STENCILPASS, kPass.dwOperation);
        for (float fRadius : kPass.fRadius)
        {
            // Scale comes first, so the sphere grows about its own centre and is then moved to the
            // brush point. The other order would scale the position too.
            r.kModelMatrix = MatrixScale(fRadius) * MatrixTranslate(p);
            if (lpSphere)
                CEngine_ModelRenderer::RenderModelEx(lpSphere, &r, kScene.fTime);
        }
    }
    // The loop ends on DECRSAT; later stencil drawing finds INCRSAT again.
    d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCRSAT);
    return Res_Ok;
}

// Only an exact 0 or a null editor means no size; a brush of 0.01 still draws its shells.
int PluginWorldView_BrushHasSize(CKyr_TerrainEditor* lpTerrain)
{
    return lpTerrain && lpTerrain->GetTerrainBrushSize() != 0.0f;
}

// ---------------------------------------------------------------------------
// The placement grid and the test boxes

Result CPluginSystem::_Render_Grid()
{
    PR* pr = lpGS ? lpGS->GetPrimitiveRenderer() : nullptr;
    IDirect3DDevice9* d = lpGS ? lpGS->GetDevice() : nullptr;
    // Begin is tested last, so it runs only when the grid will really be drawn, and each
    // successful Begin reaches the End below.
    if (!bGridPlacement || !pr || !d || pr->Begin() != Res_Ok)
        return Res_Ok;
    // Without the depth test the grid shows through terrain and models in front of it. It is
    // switched back on before End; the earlier value is not saved.
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    pr->SetTexture(DeviceTexture(OverdrawTexture));
    const float s = fGridSize;
    // With a grid size of 2, the grid's own point (5, 5) scales to (10, 10) and the shift of -10
    // brings it to the origin, so the grid is laid around that point. The 0.01 lifts it slightly
    // off the plane. The plane's placement and the camera follow.
    const CMath_Matrix4x4 m = MatrixScale(s, 1.0f, s) * MatrixTranslate(-5.0f * s, 0.01f, -5.0f * s) *
                              GridPlane.GetModelMatrix() * MatrixTranslate(GridPlane.kPosition) *
                              GetWorld().GetCamera()->GetCameraMatrix();
    pr->Render(PR::Primitive_Grid, m, CMath_Color(0.0f, 1.0f, 0.0f, 1.0f));
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    pr->End();
    return Res_Ok;
}

// Opens the primitive renderer for a run of RenderActor calls, which do not open it themselves. On
// Res_Error nothing was opened, so EndActorsRendering should be called only after Res_Ok.
Result CPluginSystem::BeginActorsRendering()
{
    PR* pr = lpGS ? lpGS->GetPrimitiveRenderer() : nullptr;
    if (!pr || pr->Begin() != Res_Ok)
        return Res_Error;
    pr->SetTexture(DeviceTexture(OverdrawTexture));
    return Res_Ok;
}

// Draws an actor's box shapes between BeginActorsRendering and EndActorsRendering. The value t
// blends the fill from red to green: 0 gives (1, 0, 0.2), 0.25 gives (0.75, 0.25, 0.2) and 1 gives
// (0, 1, 0.2), at half opacity.
Result CPluginSystem::RenderActor(PhysicsHandle& kActor, float t)
{
    if (!kActor.IsValid())
        return Res_Error;
    PR* pr = lpGS ? lpGS->GetPrimitiveRenderer() : nullptr;
    if (!pr)
        return Res_Ok;
    CMath_Matrix4x4 a;
    kActor->GetMatrix(a);
    // Maps 0 .. 1 to -1 .. 1: 0 becomes -0.5 and then -1, 1 becomes 0.5 and then 1. Only the line
    // box needs this step to match the solid box, which uses the shared matrix directly.
    const CMath_Matrix4x4 u = MatrixTranslate(-0.5f, -0.5f, -0.5f) * MatrixScale(2.0f, 2.0f, 2.0f);
    const CMath_Matrix4x4& c = GetWorld().GetCamera()->GetCameraMatrix();
    for (unsigned long i = 0; i < kActor->GetNumShapes(); ++i)
    {
        // The dimensions read below are those of a box, so shapes of other types are passed over.
        if (kActor->GetShapeType(i) != 2)
            continue;
        // From the inside out: the shape's size, its offset within the actor, the actor's pose,
        // then the camera.
        const CMath_Matrix4x4 stac =
            MatrixScale(kActor->GetBoxShapeDimensions(i)) * MatrixTranslate(kActor->GetShapePosition(i)) * a * c;
        pr->Render(PR::Primitive_LineBox, u * stac, CMath_Color(1.0f, 0.0f, 0.0f, 1.0f));
        pr->Render(PR::Primitive_Box, stac, CMath_Color(1.0f - t, t, 0.2f, 0.5f));
    }
    return Res_Ok;
}

Result CPluginSystem::EndActorsRendering()
{
    PR* pr = lpGS ? lpGS->GetPrimitiveRenderer() : nullptr;
    return pr ? pr->End() : Res_Error;
}

// ---------------------------------------------------------------------------
// The corner text

Result CPluginSystem::_RenderOverlay(CEngine_ModelRenderer::SSceneRenderData& kScene)
{
    SR* sr = lpGS ? lpGS->GetSpriteRenderer() : nullptr;
    if (!sr)
        return Res_Ok;
    const unsigned long kStates[4][2] = {{3, 0}, {4, 0}, {3, 1}, {2, 1}};
    SetStates(sr, kStates, 4);
    CGraphics_Font* lpFont = OverlayFont;
    // A pending screenshot suppresses the text, so it does not end up in the picture. The test
    // stands before Begin, so no font pass is left open.
    if (iScreenshotRequest || !lpFont || lpFont->Begin() != Res_Ok)
        return Res_Ok;
    SFontData kData;
    kData.dwFlags = FDF_Right;
    const float w = lpGS->GetViewWidth();
    const CMath_Vector3 p = kScene.lpCamera ? kScene.lpCamera->GetPosition() : CMath_Vector3(0.0f, 0.0f, 0.0f);
    IDirect3DDevice9* d = lpGS->GetDevice();
    wchar_t szLines[3][128];
    _snwprintf(szLines[0], 128, L"FPS: %u",
               lpFrameTimer ? static_cast<unsigned int>(lpFrameTimer->GetFrameRate()) : 0u);
    // Rounded down before the cast, so -0.5 shows as -1; a plain cast would give 0 on both sides
    // of the origin.
    _snwprintf(szLines[1], 128, L"Pos: %d %d", static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.z)));
    _snwprintf(szLines[2], 128, L"AGP Memory: %u", d ? static_cast<unsigned int>(d->GetAvailableTextureMem()) : 0u);
    for (int i = 0; i < 3; ++i)
    {
        // _snwprintf writes no terminator when the text fills the buffer, so the last element is
        // set by hand.
        szLines[i][127] = 0;
        const float y = 5.0f + 20.0f * i;
        // The black copy, one pixel right and down, is drawn first as a shadow; the white text
        // then covers it and stays readable on bright scenes. The lines sit at y 5, 25 and 45.
        kData.Color = CMath_Color(0.0f, 0.0f, 0.0f, 1.0f);
        lpFont->Render(w - 9.0f, y + 1.0f, &kData, szLines[i]);
        kData.Color = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
        lpFont->Render(w - 10.0f, y, &kData, szLines[i]);
    }
    lpFont->End();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// The post-processing layer previews

Result CPluginSystem::_RenderPostProcessingLayers()
{
    if (!lpPostProcessor)
        return Res_Error;
    SR* sr = lpGS ? lpGS->GetSpriteRenderer() : nullptr;
    if (!sr)
        return Res_Ok;
    const unsigned long kStates[7][2] = {{10, 10}, {11, 10}, {12, 10}, {8, 0}, {2, 2}, {3, 0}, {4, 0}};
    SetStates(sr, kStates, 7);
    for (const float* k : kLayerPreviews)
    {
        const DWORD dwTarget = static_cast<DWORD>(k[0]);
        // The index is checked against the number of targets before it is used. A missing target
        // still gets its tile, with a null texture for the image.
        CGraphics_RenderTarget* lpTarget =
            dwTarget < lpPostProcessor->GetNumRT() ? lpPostProcessor->GetRT(dwTarget) : nullptr;
        RenderLayerPreviewQuad(sr, OverdrawTexture, lpTarget ? lpTarget->GetTexture() : nullptr, k[1], k[2], 320.0f,
                               200.0f);
    }
    CGraphics_Font* lpFont = OverlayFont;
    if (!lpFont || lpFont->Begin() != Res_Ok)
        return Res_Ok;
    SFontData kData;
    kData.dwFlags = FDF_Left;
    kData.Color = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
    for (const SCaption& c : kLayerCaptions)
        lpFont->Render(c.x, c.y, &kData, c.lpText);
    lpFont->End();
    return Res_Ok;
}

// Queues a black frame and then the image over it. For x 10, y 10, 320 x 200 the frame is 322 x
// 226 at (9, 9) and the image starts at (10, 34): a one pixel border with a 24 pixel caption band
// on top. The frame's texture coordinates are all 0, so it samples a single point of its texture.
Result CPluginSystem::RenderLayerPreviewQuad(CGraphics_SpriteRenderer* sr, CGraphics_Texture* lpFrame,
                                             IDirect3DTexture9* lpTarget, float x, float y, float w, float h)
{
    if (!sr)
        return Res_Error;
    sr->SetTexture(DeviceTexture(lpFrame), 0);
    sr->AddTexturedAlphaQuad(x - 1.0f, y - 1.0f, w + 2.0f, h + 24.0f + 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f,
                             CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
    sr->SetTexture(lpTarget, 0);
    sr->AddTexturedAlphaQuad(x, y + 24.0f, w, h, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Model previews (offered to the tools; the frame does not call them)

Result CPluginSystem::RenderModel(CGraphics_Model* lpModel, CGraphics_Camera* lpCamera, float x, float z)
{
    if (!lpModel || !lpCamera || !lpModel->GetNumMaterialSets() ||
        !lpModel->GetMaterialSet(0)->kMaterials.GetNumItems())
        return Res_Error;
    IDirect3DDevice9* d = lpGS ? lpGS->GetDevice() : nullptr;
    const unsigned long dwNow = Sys_GetTimerMilliseconds();
    // Runs from 0 towards 1 every ten seconds and then starts again: 12345 ms gives 0.2345.
    const float t = static_cast<float>(dwNow % 10000) / 10000.0f;
    // There is no return between here and EndAnimated, so the pair stays balanced; a material that
    // fails is skipped instead.
    lpModel->BeginAnimated();
    const CMath_Matrix4x4 kWorld = MatrixIdentity() * MatrixTranslate(x, 0.0f, z);
    const CMath_Matrix4x4 kWorldCamera = kWorld * lpCamera->GetCameraMatrix();
    auto& kMaterials = lpModel->GetMaterialSet(0)->kMaterials;
    for (unsigned long m = 0; m < kMaterials.GetNumItems(); ++m)
    {
        CGraphics_Material* lpMaterial = kMaterials[m]->kMaterial;
        if (!lpMaterial || lpMaterial->Begin() != Res_Ok)
            continue;
        ID3DXConstantTable* lpPS = lpMaterial->GetPSTable();
        for (unsigned long s = 0; s < 4 && d; ++s)
        {
            CGraphics_Texture* lpTexture = lpMaterial->GetTexture(s);
            char szName[16];
            std::snprintf(szName, sizeof(szName), "Texture%lu", s);
            D3DXHANDLE h = lpPS ? lpMaterial->GetPSConstantByName(szName) : nullptr;
            // The shader decides which sampler "Texture0" to "Texture3" use, so the index comes
            // from its constant table and not from s. If the texture or the constant is missing,
            // the sampler keeps what it had.
            if (lpTexture && h)
                d->SetTexture(lpPS->GetSamplerIndex(h), lpTexture->GetTexture());
        }
        lpMaterial->SetVSVector(lpMaterial->GetVSConstantByName("time"), CMath_Vector4(t, t, t, t));
        lpMaterial->SetVSVector(lpMaterial->GetVSConstantByName("diffuse_color"), CMath_Vector4(1, 1, 1, 1));
        const CMath_Vector3 e = lpCamera->GetPosition();
        lpMaterial->SetVSVector(lpMaterial->GetVSConstantByName("camera_position"), CMath_Vector4(e.x, e.y, e.z, 1));
        lpMaterial->SetVSVector(lpMaterial->GetVSConstantByName("light_color"), CMath_Vector4(0.7f, 0.35f, 0.1f, 1));
        const CMath_Vector3 L = Normalize(CMath_Vector3(1.0f, -1.0f, -1.0f));
        // The w of 0 marks a direction, as opposed to the camera position's 1.
        lpMaterial->SetVSVector(lpMaterial->GetVSConstantByName("light_direction"), CMath_Vector4(L.x, L.y, L.z, 0));
        for (unsigned long g = 0; g < lpModel->GetNumMeshes(); ++g)
        {
            if (!lpModel->DoesMaterialExistOnMesh(m, g))
                continue;
            lpMaterial->SetVSMatrix(lpMaterial->GetVSConstantByName("model_matrix"),
                                    *reinterpret_cast<const D3DXMATRIX*>(&kWorld));
            // This constant receives world times camera, not the camera alone. The cast relies on
            // CMath_Matrix4x4 having the layout of D3DXMATRIX.
            lpMaterial->SetVSMatrix(lpMaterial->GetVSConstantByName("camera_matrix"),
                                    *reinterpret_cast<const D3DXMATRIX*>(&kWorldCamera));
            lpModel->RenderMesh(g, m);
        }
        lpMaterial->End();
    }
    lpModel->EndAnimated();
    return Res_Ok;
}

Result CPluginSystem::RenderModel_Simple(CGraphics_Model* lpModel, CGraphics_Camera* lpCamera, float x, float z)
{
    return RenderModel_SimpleAtPosition(lpModel, lpCamera, CMath_Vector3(x, 0.0f, z));
}

// Draws the model as a white wireframe with the one shared SimpleMaterial; the model's own
// materials only supply the number of passes. A first material set without entries draws nothing
// and still returns Res_Ok.
Result CPluginSystem::RenderModel_SimpleAtPosition(CGraphics_Model* lpModel, CGraphics_Camera* lpCamera,
                                                   const CMath_Vector3& kPosition)
{
    CGraphics_Material* lpMaterial = SimpleMaterial;
    IDirect3DDevice9* d = lpGS ? lpGS->GetDevice() : nullptr;
    if (!lpModel || !lpCamera || !lpMaterial || !d || !lpModel->GetNumMaterialSets())
        return Res_Error;
    lpModel->BeginAnimated();
    // CompositePlacement is applied before the move to kPosition, so its rotation does not swing
    // the model around the world's origin.
    const CMath_Matrix4x4 m =
        CompositePlacement.GetModelMatrix() * MatrixTranslate(kPosition) * lpCamera->GetCameraMatrix();
    const unsigned long dwMaterials = lpModel->GetMaterialSet(0)->kMaterials.GetNumItems();
    for (unsigned long k = 0; k < dwMaterials; ++k)
    {
        if (lpMaterial->Begin() != Res_Ok)
            continue;
        d->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
        ID3DXConstantTable* lpPS = lpMaterial->GetPSTable();
        D3DXHANDLE hTexture = lpMaterial->GetPSConstantByName("Texture0");
        if (lpPS && hTexture)
            d->SetTexture(lpPS->GetSamplerIndex(hTexture), DeviceTexture(WhiteTexture));
        lpMaterial->SetVSVector(lpMaterial->GetVSConstantByName("diffuse_color"), CMath_Vector4(1, 1, 1, 1));
        for (unsigned long g = 0; g < lpModel->GetNumMeshes(); ++g)
        {
            lpMaterial->SetVSMatrix(lpMaterial->GetVSConstantByName("camera_matrix"),
                                    *reinterpret_cast<const D3DXMATRIX*>(&m));
            lpModel->RenderMesh(g, k);
        }
        lpMaterial->End();
    }
    // Outside the loop, so solid filling returns whether or not any pass began; otherwise later
    // drawing would stay in wireframe.
    d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    lpModel->EndAnimated();
    return Res_Ok;
}
