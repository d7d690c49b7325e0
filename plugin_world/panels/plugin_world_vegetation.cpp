/*
 * Builds a plant from crossed, randomly turned quads on the CPU and draws it from a vertex buffer
 * with a shader material on Direct3D 9. Create makes the buffer and fills it; Restore fills it
 * again after Invalidate. The triangle count is the state shared between the steps: a fill sets
 * it, Destroy clears it, and Render draws that many triangles.
 */
#include "plugin_world_vegetation.h"

#include <windows.h>

#include <d3d9.h>
#include <d3dx9.h>

#include <cmath>

#include "core_graphics_camera.h"
#include "core_graphics_material.h"
#include "core_graphics_model.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_graphics_vertexdeclaration.h"
#include "core_math_tables.h"

namespace
{
const float Pi = 3.14159265358979f;

// Reinterprets without copying, so both matrix types must have the same memory layout, and the
// result lives no longer than m.
const D3DXMATRIX& AsD3D(const CMath_Matrix4x4& m) { return *reinterpret_cast<const D3DXMATRIX*>(&m); }

// A shader compiler drops constants the shader does not use, so a null handle is a normal case and
// is passed over.
void SetPSVector(CGraphics_Material* m, const char* lpName, const CMath_Vector4& v)
{
    if (D3DXHANDLE h = m->GetPSConstantByName(lpName))
        m->SetPSVectorArray(h, &v, 1);
}
} // namespace

CVegetationRenderer::CVegetationRenderer() : dwFirstSetting(0), dwSecondSetting(0), dwTriangles(0) {}

CVegetationRenderer::~CVegetationRenderer() { kVertexBuffer.Destroy(); }

Result CVegetationRenderer::Create(CGraphics_System* lpSystem, unsigned long dwFirst, unsigned long dwSecond)
{
    kVertexBuffer.Destroy();
    SetGraphicsSystem(lpSystem);
    dwFirstSetting = dwFirst;
    dwSecondSetting = dwSecond;
    kVertexBuffer.SetGraphicsSystem(lpSystem);
    // The plant needs 6 x 20 x 6 = 720 vertices, which fits into the 800 reserved. A seventh ring
    // would need 840, so BufferVertices must grow with the rings.
    kVertexBuffer.Create(dwStandardModelLayout, CGraphics_VertexBuffer::Kind_Dynamic, BufferVertices);
    return FillVB();
}

// Appends at dwVertex and adds to both counters without resetting them; the caller sets their
// start and provides room for 720 vertices.
void CVegetationRenderer::_AddVegetationToVB(void* lpVertices, unsigned long& dwVertex, unsigned long& dwTriangles)
{
    CGraphics_Model::ModelVertex* v = static_cast<CGraphics_Model::ModelVertex*>(lpVertices);
    const CMath_Vector3 A(-1, 0, 2), B(-1, 0, 0), C(1, 0, 0), D(1, 0, 2);
    const CMath_Vector3 kNormal(0, 1, 0), kTangent(1, 0, 0), kBinormal(0, 0, 1);
    float fAngle = 0.0f, fScale = 1.0f, fHeight = 1.0f;
    for (unsigned long r = 0; r < Rings; ++r)
    {
        fAngle += Math_GetRand();
        for (unsigned long b = 0; b < BladesPerRing; ++b)
        {
            // The base step is 60 degrees, so without the random parts the seventh blade of a ring
            // would coincide with the first.
            fAngle += Math_GetRand() * 0.1f + Pi / 3.0f;
            // The translation comes last so that the lift is neither scaled nor rotated. Ring 0
            // has scale 1 and lift 2, ring 1 scale 0.8 and lift 2.1.
            const CMath_Matrix4x4 M = MatrixScale(fScale) * MatrixRotateX(0.05f) *
                                      MatrixRotateY(fAngle + Math_GetRand() * 0.05f) *
                                      MatrixTranslate(0.0f, fHeight + 1.0f, 0.0f);
            const CMath_Vector3 a = PushInMatrix(A, M), bb = PushInMatrix(B, M), c = PushInMatrix(C, M),
                                d = PushInMatrix(D, M);
            // No index buffer is used, so the corners a and c on the shared diagonal are written
            // twice.
            const struct
            {
                const CMath_Vector3& p;
                float u, w;
            } kCorners[6] = {{a, 0, 0}, {bb, 0, 1}, {c, 1, 1}, {a, 0, 0}, {c, 1, 1}, {d, 1, 0}};
            for (const auto& k : kCorners)
                v[dwVertex++] = CGraphics_Model::ModelVertex(k.p, kNormal, k.u, k.w, kTangent, kBinormal,
                                                             CMath_Vector2(k.u, k.w));
            dwTriangles += 2;
        }
        fScale -= 0.2f;
        fHeight += 0.1f;
    }
}

Result CVegetationRenderer::FillVB()
{
    void* lpVertices = kVertexBuffer.Lock(BufferVertices);
    if (!lpVertices)
        return Res_Ok;
    // Reset after the lock has succeeded, so a failed lock leaves the earlier count in place.
    dwTriangles = 0;
    unsigned long dwVertex = 0;
    _AddVegetationToVB(lpVertices, dwVertex, dwTriangles);
    kVertexBuffer.UnLock();
    return Res_Ok;
}

Result CVegetationRenderer::Invalidate()
{
    kVertexBuffer.Invalidate();
    return Res_Ok;
}

// The restored buffer is filled anew, so the blades stand at other angles than before.
Result CVegetationRenderer::Restore()
{
    kVertexBuffer.Restore();
    return FillVB();
}

Result CVegetationRenderer::Destroy()
{
    kVertexBuffer.Destroy();
    dwTriangles = 0;
    return Res_Ok;
}

Result CVegetationRenderer::Render(const CMath_Matrix4x4& kWorld, CGraphics_Camera* lpCamera,
                                   CGraphics_Material* lpMaterial, unsigned long dwFlag)
{
    IDirect3DDevice9* d = m_lpGraphicsSystem ? m_lpGraphicsSystem->GetDevice() : nullptr;
    // Begin stands last in the condition: when the device or camera is missing the buffer has not
    // been begun, and no End is owed.
    if (!d || !lpCamera || kVertexBuffer.Begin(1) != Res_Ok)
        return Res_Error;
    // Runs from 0 to 0.9999 in ten seconds and starts over. The remainder is taken on the integer,
    // as a float would lose the milliseconds of a large tick count: 123456789 gives 6789, then
    // 0.6789.
    const float t = static_cast<float>(timeGetTime() % 10000) / 10000.0f;
    if (lpMaterial && lpMaterial->Begin() == Res_Ok)
    {
        ID3DXConstantTable* lpPS = lpMaterial->GetPSTable();
        static const char* const kSamplers[4] = {"Texture0", "Texture1", "Texture2", "Texture3"};
        for (unsigned long i = 0; i < 4; ++i)
        {
            CGraphics_Texture* lpTexture = lpMaterial->GetTexture(i);
            D3DXHANDLE h = lpMaterial->GetPSConstantByName(kSamplers[i]);
            // The sampler register is looked up by name because the shader decides it; texture i
            // need not sit at stage i.
            if (lpTexture && lpTexture->GetTexture() && lpPS && h)
                d->SetTexture(lpPS->GetSamplerIndex(h), lpTexture->GetTexture());
        }
        const CMath_Vector3 p = lpCamera->GetPosition();
        // Makes (n, -n, -n) a unit vector, since 3 x 1/3 = 1.
        const float n = 1.0f / std::sqrt(3.0f);
        SetPSVector(lpMaterial, "fTime", CMath_Vector4(t, t, t, t));
        SetPSVector(lpMaterial, "diffuse_color", CMath_Vector4(1, 1, 1, 1));
        SetPSVector(lpMaterial, "camera_position", CMath_Vector4(p.x, p.y, p.z, 1));
        SetPSVector(lpMaterial, "diffuse_direction", CMath_Vector4(n, -n, -n, 0));
        if (D3DXHANDLE h = lpMaterial->GetPSConstantByName("model_matrix"))
            lpMaterial->SetPSMatrix(h, AsD3D(kWorld));
        if (D3DXHANDLE h = lpMaterial->GetVSConstantByName("fog_color"))
            lpMaterial->SetVSVector(h, CMath_Vector4(0.7f, 0.35f, 0.1f, 0.0f));
        if (D3DXHANDLE h = lpMaterial->GetVSConstantByName("model_matrix"))
            lpMaterial->SetVSMatrix(h, AsD3D(kWorld));
        // World first, then camera. The product is a temporary that lives until the call returns,
        // which is long enough for the reference from AsD3D.
        if (D3DXHANDLE h = lpMaterial->GetVSConstantByName("camera_matrix"))
            lpMaterial->SetVSMatrix(h, AsD3D(kWorld * lpCamera->GetCameraMatrix()));
        if (dwFlag == 0)
            d->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
        // The last argument counts triangles, not vertices: 240 reads 720 vertices.
        if (dwTriangles > 0)
            d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, dwTriangles);
        lpMaterial->End();
    }
    return kVertexBuffer.End();
}
