// CViewport's model pass: the model drawn with its materials' shaders fed
// with the viewport's light, time and preview settings; and the occlusion
// measure built on it.
#include "plugin_material_viewport.h"

#include <cmath>

#include "core_graphics_material.h"
#include "core_graphics_materialconstants.h"
#include "core_graphics_primitiverenderer.h"
#include "core_graphics_query.h"
#include "core_graphics_system.h"
#include "core_gui_treeex.h"
// The model pass feeds the animator's ten parameter values to the shaders.
#include "plugin_material_panels.h"

namespace
{
// Indexes of the constant block's name table.
enum
{
    // These values index the table of GetShaderConstantNames, which also tells whether an entry is
    // for the pixel shader. A wrong number would write to another constant without any error, so
    // they have to follow the table's order.
    VS_ModelMatrix = 0,
    VS_CameraMatrix = 1,
    VS_Time = 2,
    VS_ShadowCameraMatrix = 3,
    VS_Fog = 4,
    VS_FogColor = 5,
    VS_FogVertical = 6,
    VS_BlendMatrix = 7,
    VS_CameraSpace = 8,
    PS_DiffuseColor = 15,
    PS_DiffuseDirection = 19,
    PS_CameraPosition = 20,
    PS_Time = 21,
    PS_ModelMatrix = 22,
    // First of a run: ten parameters and the texture slots are reached as base + k.
    PS_Param0 = MCB_Param0,
    PS_Texture0 = MCB_Texture0,
    PS_Environment = 50,
    PS_ShadowMap = 52,
    PS_ShadowCameraOrigin = 53,
    PS_ShadowCameraMatrix = 54,
    PS_RenderMode = 56,
    PS_AmbientColor = 57,
    PS_SpecularColor = 58,
    PS_PointLightPosition = 59,
    PS_PointLightColor = 60,
    PS_PointLightAttenuation = 61,
};

const float Pi = 3.14159265f;

// Writes one material's standard constants by block index, and tells the
// trace of every write that reached a declared constant.
class CPassConstants
{
public:
    explicit CPassConstants(CGraphics_Material* m) : lpMaterial(m), lpBlock(m->GetMaterialConstantBlock()) {}
    // Does nothing when the shader does not declare the constant. Callers can therefore offer the
    // whole standard set to any material without asking first. Matrix, Array8 and Bool work the
    // same way.
    void Vector(unsigned long i, const CMath_Vector4& v) const
    {
        D3DXHANDLE h = lpBlock->Get(i);
        if (!h)
            return;
        if (IsPixel(i))
            lpMaterial->SetPSVector4(h, v, nullptr);
        else
            lpMaterial->SetVSVector(h, v);
        Trace(i, &v.x, 4);
    }
    // The caller picks w: this code passes 1 with positions and colours and 0 with the light's
    // direction.
    void Vector(unsigned long i, const CMath_Vector3& v, float w) const { Vector(i, CMath_Vector4(v.x, v.y, v.z, w)); }
    void Matrix(unsigned long i, const CMath_Matrix4x4& m) const
    {
        D3DXHANDLE h = lpBlock->Get(i);
        if (!h)
            return;
        // Relies on CMath_Matrix4x4 having the memory layout of D3DXMATRIX, 16 floats in the same
        // order. A change to either the order or the size breaks each matrix upload here.
        const D3DXMATRIX& d = *reinterpret_cast<const D3DXMATRIX*>(&m);
        if (IsPixel(i))
            lpMaterial->SetPSMatrix(h, d);
        else
            lpMaterial->SetVSMatrix(h, d);
        Trace(i, m.f, 16);
    }
    void Array8(unsigned long i, const CMath_Vector4& v) const
    {
        D3DXHANDLE h = lpBlock->Get(i);
        if (!h)
            return;
        // The shader expects eight vectors, and all get the same value. The trace reads them as 32
        // floats in a row, which needs CMath_Vector4 to be four packed floats.
        CMath_Vector4 k[8];
        for (CMath_Vector4& e : k)
            e = v;
        lpMaterial->SetPSVectorArray(h, k, 8);
        Trace(i, &k[0].x, 32);
    }
    void Bool(unsigned long i, int b) const
    {
        if (D3DXHANDLE h = lpBlock->Get(i))
        {
            lpMaterial->SetPSBool(h, b, nullptr);
            const float f = static_cast<float>(b);
            Trace(i, &f, 1);
        }
    }
    // The device sampler of a sampler constant, -1 when undeclared.
    int Sampler(unsigned long i) const
    {
        D3DXHANDLE h = lpBlock->Get(i);
        // SetTexture wants the sampler's number, not the constant's handle, and the pixel shader's
        // constant table translates one into the other.
        ID3DXConstantTable* t = lpMaterial->GetPSTable();
        return h && t ? static_cast<int>(t->GetSamplerIndex(h)) : -1;
    }
    // A null texture empties the sampler. The trace can't carry a texture, so it reports 1 for one
    // that was set and 0 for none.
    void Texture(unsigned long i, IDirect3DBaseTexture9* lpTexture) const
    {
        const int s = Sampler(i);
        CGraphics_System* gs = lpMaterial->GetGraphicsSystem();
        if (s < 0 || !gs || !gs->GetDevice())
            return;
        gs->GetDevice()->SetTexture(static_cast<DWORD>(s), lpTexture);
        const float f = lpTexture ? 1.0f : 0.0f;
        Trace(i, &f, 1);
    }

private:
    static int IsPixel(unsigned long i) { return GetShaderConstantNames()[i].dwShader == MCB_Shader_Pixel; }
    void Trace(unsigned long i, const float* v, unsigned long n) const
    {
        // The trace is optional. It runs after the write and receives a pointer to the caller's
        // values, which are often temporaries: a receiver that needs them later must copy them.
        if (CViewport::lpConstantTrace)
            CViewport::lpConstantTrace(lpMaterial, GetShaderConstantNames()[i].szName, IsPixel(i), v, n,
                                       CViewport::lpConstantTraceData);
    }
    CGraphics_Material* lpMaterial;
    CGraphics_MaterialConstantBlock* lpBlock;
};

// Volume and cube textures live behind interfaces of their own; other types are taken as flat
// textures. A null input gives null.
IDirect3DBaseTexture9* TextureObject(CGraphics_Texture* t)
{
    if (!t)
        return nullptr;
    if (t->GetType() == CGraphics_Texture::Type_Volume)
        return t->GetVolume();
    if (t->GetType() == CGraphics_Texture::Type_Cube)
        return t->GetCube();
    return t->GetTexture();
}

const CMath_Vector3 MaterialColours[6] = {{1, 0.5f, 0.5f}, {0.5f, 1, 0.5f}, {0.5f, 0.5f, 1},
                                          {1, 1, 0.5f},    {1, 0.5f, 1},    {0.5f, 1, 1}};
} // namespace

SViewportFrameValues CViewport::ComputeFrameValues(unsigned long t, const CGraphics_Camera& kCamera)
{
    SViewportFrameValues v;
    // Phases that run from 0 upwards and wrap, x every 10 seconds, y every 30, z every 60. At t =
    // 25000 they are 0.5, 0.833 and 0.417. Taking the remainder as an integer first keeps
    // precision however long the program has run.
    v.Time = CMath_Vector4(static_cast<float>(t % 10000) / 10000.0f, static_cast<float>(t % 30000) / 30000.0f,
                           static_cast<float>(t % 60000) / 60000.0f, static_cast<float>(t % 180000) / 1800000.0f);
    v.FogColor = CMath_Vector3(0x6C / 255.0f, 0x94 / 255.0f, 0xA8 / 255.0f);
    // One full circle in ten seconds. When Time.x jumps from 1 back to 0 the sines and cosines
    // match, so the sway has no visible break. Its angle peaks at 0.1 radians, at a quarter of the
    // period.
    const float a = v.Time.x * 2.0f * Pi;
    const CMath_Vector3 kAxis(std::sin(a + 1.5f) * 0.1f, std::cos(a + 1.6f) * 0.1f, std::cos(a + 1.7f) * 0.1f);
    v.Sway = MatrixAxisRotate(kAxis, std::sin(a) * 0.1f);
    const CMath_Vector3 &R = kCamera.GetRight(), &U = kCamera.GetUp(), &F = kCamera.GetFront();
    v.CameraSpace = MatrixIdentity();
    const CMath_Vector3* kColumns[3] = {&R, &U, &F};
    for (int c = 0; c < 3; ++c)
    {
        // The camera's axes fill the first three columns, and the identity supplies the rest. With
        // row vectors, as in the matrix products here, multiplying gives a vector's parts along
        // right, up and front.
        v.CameraSpace.f[0 * 4 + c] = kColumns[c]->x;
        v.CameraSpace.f[1 * 4 + c] = kColumns[c]->y;
        v.CameraSpace.f[2 * 4 + c] = kColumns[c]->z;
    }
    return v;
}

// Picks what material slot i is drawn with. Wireframe comes before the special modes, which lets
// DrawModelPasses force a line pass in mode 2. A null result makes RenderModel skip the slot.
CGraphics_Material* CViewport::ChooseMaterial(CGraphics_Model::CMaterialList* lpSet, unsigned long i)
{
    if (bWireframe == 1)
        return hMaterialWhite;
    switch (dwSpecialMaterialsMode)
    {
        case 0: {
            CGraphics_Model::SMaterial* s = lpSet->kMaterials.Get(i);
            return s ? static_cast<CGraphics_Material*>(s->kMaterial) : nullptr;
        }
        case 1:
        case 2: return hMaterialGrid;
        case 3: return hMaterialMapping;
        default: return nullptr;
    }
}

// Called after the material's Begin, so that these settings have the last word before the meshes
// are drawn.
void CViewport::SetPassStates(CGraphics_Material* lpMaterial, int bTwoSided)
{
    IDirect3DDevice9* d = lpGraphicsSystem->GetDevice();
    if (bWireframe == 1)
    {
        d->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    }
    // After the wireframe block on purpose: a two-sided draw must win over the cull mode set
    // there.
    if (bTwoSided == 1)
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    const DWORD dwBias = dwSpecialMaterialsMode == 2 ? 16 : 0;
    d->SetRenderState(D3DRS_DEPTHBIAS, dwBias);
    d->SetRenderState(D3DRS_SLOPESCALEDEPTHBIAS, dwBias);
    CGraphics_Texture* lpSky = hTextureSky;
    CPassConstants(lpMaterial).Texture(PS_Environment, lpSky ? lpSky->GetCube() : nullptr);
    // With LESS, a surface at exactly the depth already stored is rejected, so coinciding faces
    // are drawn, and counted as overdraw, once.
    d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
}

void CViewport::SetPassTextures(CGraphics_Material* lpMaterial)
{
    const CPassConstants c(lpMaterial);
    for (unsigned long k = 0; k < 4; ++k)
    {
        // Mode 1 replaces the textures with white so that the flat colour from MaterialColours is
        // not tinted. In other modes a slot without a texture is left untouched.
        if (dwSpecialMaterialsMode == 1)
            c.Texture(PS_Texture0 + k, White());
        else if (CGraphics_Texture* t = lpMaterial->GetTexture(k))
            c.Texture(PS_Texture0 + k, TextureObject(t));
    }
    CGraphics_Texture* t5 = lpMaterial->GetTexture(5);
    CGraphics_Texture* lpBlack = hTextureBlack;
    // Unlike the slots above, this one always gets a value: plain black stands in when the
    // material has no texture here.
    c.Texture(PS_Texture0 + 5, t5 ? TextureObject(t5) : (lpBlack ? lpBlack->GetTexture() : nullptr));
}

// Writes the light, time, fog, camera and shadow constants for one material. bFirst marks the
// first material drawn in a RenderModel call, and the block under it runs for that one alone.
// Order matters, because later writes replace earlier ones to the same constant.
void CViewport::SetPassConstants(CGraphics_Material* lpMaterial, unsigned long i, int bFirst,
                                 CGraphics_Camera* lpCamera, const CMath_Vector3& kLight, const SViewportFrameValues& v)
{
    const CPassConstants c(lpMaterial);
    if (bFirst)
    {
        c.Vector(PS_CameraPosition, lpCamera->GetPosition(), 1.0f);
        c.Vector(PS_DiffuseDirection, kLight, 0.0f);
        c.Vector(PS_DiffuseColor, CMath_Vector3(1, 1, 1), 1.0f);
        c.Vector(PS_AmbientColor, bWhiteLight == 1 ? CMath_Vector4(0.9f * 0.4f, 0.85f * 0.4f, 0.85f * 0.4f, 0.4f)
                                                   : CMath_Vector4(0.1f, 0.1f, 0.15f, 1.0f));
        c.Vector(PS_SpecularColor, CMath_Vector4(1, 1, 1, 1));
        c.Vector(PS_PointLightPosition, CMath_Vector4(1000, 1000, 1000, 1));
        c.Vector(PS_PointLightColor, CMath_Vector4(0, 0, 0, 0));
        if (bWireframe == 1)
        {
            // Replaces the white diffuse colour written above and removes the highlight, so lines
            // come out in an even dark grey.
            c.Vector(PS_DiffuseColor, CMath_Vector3(0.25f, 0.25f, 0.25f), 1.0f);
            c.Vector(PS_SpecularColor, CMath_Vector4(0, 0, 0, 0));
        }
    }
    // Must stay after the first block, or material 0 would be set back to white. There are six
    // colours, so slots from 6 on write none here.
    if (dwSpecialMaterialsMode == 1 && i < 6)
        c.Vector(PS_DiffuseColor, MaterialColours[i], 1.0f);
    SetPassTextures(lpMaterial);
    // These fill the whole arrays, so on the first material they also replace the single point
    // light values written above.
    c.Array8(PS_PointLightPosition, CMath_Vector4(-100, -100, -100, 1));
    c.Array8(PS_PointLightColor, CMath_Vector4(1, 1, 1, 1));
    c.Array8(PS_PointLightAttenuation, CMath_Vector4(1, 1, 1, 1));
    c.Vector(VS_Time, v.Time);
    c.Vector(PS_Time, v.Time);
    c.Vector(VS_FogColor, v.FogColor, 1.0f);
    c.Vector(VS_Fog, CMath_Vector4(1000, 1, 0, 0));
    c.Vector(VS_FogVertical, CMath_Vector4(0, 0, 0, 0));
    c.Matrix(VS_CameraMatrix, lpCamera->GetCameraMatrix());
    c.Matrix(VS_BlendMatrix, v.Sway);
    c.Matrix(VS_CameraSpace, v.CameraSpace);
    c.Bool(PS_RenderMode, 0);
    c.Texture(PS_ShadowMap, White());
    c.Vector(PS_ShadowCameraOrigin, lpCamera->GetPosition(), 1.0f);
    c.Matrix(PS_ShadowCameraMatrix, lpCamera->GetCameraMatrix());
    c.Matrix(VS_ShadowCameraMatrix, lpCamera->GetCameraMatrix());
    // Without an animator the parameters are not written at all. Values must hold at least ten
    // entries.
    if (lpMaterialAnimation)
        for (unsigned long k = 0; k < 10; ++k)
            c.Vector(PS_Param0 + k, lpMaterialAnimation->Values[k]);
}

void CViewport::DrawMeshes(CGraphics_Model* lpDrawn, CGraphics_Material* lpMaterial, unsigned long i, int bFirst,
                           CGraphics_Camera* lpCamera)
{
    const CPassConstants c(lpMaterial);
    for (unsigned long m = 0; m < lpDrawn->GetNumMeshes(); ++m)
    {
        // A mesh without faces of this material is skipped, before any constants are uploaded for
        // it.
        if (!lpDrawn->DoesMaterialExistOnMesh(i, m))
            continue;
        const CMath_Matrix4x4 kModel = ModelNavigator.GetVectorSpace()->GetModelMatrix();
        if (bFirst)
            c.Matrix(PS_ModelMatrix, kModel);
        // Constants take effect at the draw call, so the matrices have to be written before
        // RenderMesh.
        c.Matrix(VS_ModelMatrix, kModel);
        c.Matrix(VS_CameraMatrix, lpCamera->GetCameraMatrix());
        lpDrawn->RenderMesh(m, i);
    }
}

// Draws the model once for each slot of the material set: choose, begin, set states and constants,
// draw the meshes, end. A missing or empty set, or no camera, gives Res_Error; a missing device or
// a failed BeginAnimated gives Res_Ok with nothing drawn.
Result CViewport::RenderModel(CGraphics_Model* lpDrawn, unsigned long dwSet, CGraphics_Camera* lpCamera,
                              CMath_Vector3 kLight, int bTwoSided, CGui_TreeEx* lpTree)
{
    CGraphics_Model::CMaterialList* lpSet =
        lpDrawn && dwSet < lpDrawn->GetNumMaterialSets() ? lpDrawn->GetMaterialSet(dwSet) : nullptr;
    if (!lpSet || lpSet->kMaterials.GetNumItems() == 0 || !lpCamera)
        return Res_Error;
    if (!lpGraphicsSystem || !lpGraphicsSystem->GetDevice() || !lpDrawn->BeginAnimated())
        return Res_Ok;
    // Computed once, so all materials of this draw share the same moment and move in step.
    const SViewportFrameValues kValues = ComputeFrameValues(Now(), *lpCamera);
    int bFirst = 1;
    for (unsigned long i = 0; i < lpSet->kMaterials.GetNumItems(); ++i)
    {
        CGraphics_Material* lpMaterial = ChooseMaterial(lpSet, i);
        if (!lpMaterial)
            continue;
        const unsigned long kPath[5] = {0, dwSet, i, 8, 0};
        SGui_TreeData* lpKey = lpTree ? lpTree->GetKey(5, kPath) : nullptr;
        // Flag 4 on the material's tree key means shown. With no tree, or no key at that path, the
        // material is drawn.
        if (lpKey && !(lpKey->dwFlags & 4))
            continue;
        // A material that cannot begin leaves bFirst set, as do the skips above, so the constants
        // for the first material go to the first one really drawn.
        if (lpMaterial->Begin() != Res_Ok)
            continue;
        SetPassStates(lpMaterial, bTwoSided);
        SetPassConstants(lpMaterial, i, bFirst, lpCamera, kLight, kValues);
        DrawMeshes(lpDrawn, lpMaterial, i, bFirst, lpCamera);
        bFirst = 0;
        lpMaterial->End();
    }
    // Pairs with BeginAnimated. The loop has no return, so this is reached whichever materials
    // were skipped.
    lpDrawn->EndAnimated();
    return Res_Ok;
}

// Measures how much of a view is left open by the model: the model is drawn first, then a huge box
// around it, and the box pixels that pass the depth test are counted. fVisibility is written only
// when a query exists and the scene began; callers should give it a starting value.
Result CViewport::CalculateOcclusion(CGraphics_Model* lpDrawn, unsigned long dwSet, CGui_TreeEx* lpTree,
                                     CGraphics_Camera* lpCamera, float& fVisibility)
{
    if (!lpGraphicsSystem || !lpCamera)
        return Res_Ok;
    lpGraphicsSystem->SetViewport(0, 0, 256, 256);
    // The caller's camera is changed and not put back: near distance and viewport stay as set
    // here. The system's viewport stays at 256 by 256 too, until PrepareFrame sets it for the next
    // frame.
    lpCamera->SetNearDistance(0.1f);
    lpCamera->SetViewport(256.0f, 256.0f);
    lpCamera->SetupCamera();
    if (lpGraphicsSystem->Clear(0xBBBBBB) != Res_Ok || lpGraphicsSystem->BeginScene() != Res_Ok)
        return Res_Ok;
    // Drawn two-sided, so back faces block the view as well. It comes before the query begins,
    // which keeps the model's own pixels out of the count.
    RenderModel(lpDrawn, dwSet, lpCamera, CMath_Vector3(0, 0, 1), 1, lpTree);
    IDirect3DDevice9* d = lpGraphicsSystem->GetDevice();
    if (lpQuery)
        lpQuery->Begin();
    CGraphics_PrimitiveRenderer* pr = lpGraphicsSystem->GetPrimitiveRenderer();
    if (pr && pr->Begin() == Res_Ok)
    {
        pr->SetTexture(White());
        // The cull mode is changed for the box alone, which a camera near the model sees from
        // within, and then set to CW.
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        pr->Render(CGraphics_PrimitiveRenderer::Primitive_Box, MatrixScale(250.0f) * lpCamera->GetCameraMatrix(),
                   CMath_Color(1.0f, 0.5f, 0.0f, 1.0f));
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        pr->End();
    }
    if (lpQuery)
    {
        lpQuery->End();
        unsigned long dwPixels = 0;
        lpQuery->WaitResults(&dwPixels);
        // 65536 is 256 * 256, the pixels of the viewport set above, so 16384 visible box pixels
        // give 0.25. The wait comes first because the device finishes the query some time after
        // End.
        fVisibility = static_cast<float>(lpQuery->GetResults()) * (1.0f / 65536.0f);
    }
    lpGraphicsSystem->EndScene();
    return Res_Ok;
}
