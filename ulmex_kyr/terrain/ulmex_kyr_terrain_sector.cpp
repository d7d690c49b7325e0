#include "ulmex_kyr_terrain_sector.h"

#include "core_graphics_model.h"
#include "core_graphics_system.h"
#include "core_graphics_vertexdeclaration.h"
#include "core_math_system.h"
#include "ulmex_scenedata.h"

#include <d3d9.h>

CKyr_Sector::CKyr_Sector() : iNumTriangles(0), dwLastRenderTime(0), iX(-1), iY(-1) {}

CKyr_Sector::~CKyr_Sector() { Destroy(); }

Result CKyr_Sector::Create(CGraphics_System* lpSystem, CKyr_WorldInitData* lpData)
{
    SetGraphicsSystem(lpSystem);
    SetWorldInitData(lpData);
    if (!lpSystem || !lpData || lpData->GetSectorWidth() < 1 || lpData->GetSectorHeight() < 1)
        return Res_Error;
    const unsigned long w = static_cast<unsigned long>(lpData->GetSectorWidth());
    const unsigned long h = static_cast<unsigned long>(lpData->GetSectorHeight());
    kVertexBuffer.SetGraphicsSystem(lpSystem);
    kIndexBuffer.SetGraphicsSystem(lpSystem);
    if (kVertexBuffer.Create(dwStandardModelLayout, CGraphics_VertexBuffer::Kind_Static, (w + 1) * (h + 1)) != Res_Ok)
        return Res_Error;
    return kIndexBuffer.Create(16, CGraphics_IndexBuffer::Kind_Static, w * h * 6);
}

Result CKyr_Sector::Destroy()
{
    kVertexBuffer.Destroy();
    kIndexBuffer.Destroy();
    iNumTriangles = 0;
    return Res_Ok;
}

Result CKyr_Sector::Invalidate()
{
    kVertexBuffer.Invalidate();
    kIndexBuffer.Invalidate();
    return Res_Ok;
}

Result CKyr_Sector::Restore()
{
    kVertexBuffer.Restore();
    kIndexBuffer.Restore();
    return Res_Ok;
}

namespace
{
// The grid value at (x, z), the last row or column repeated past the edge.
template <class T> const T& At(const TMatrix<T>* m, int x, int z, const T& kNone)
{
    if (!m || !m->GetWidth() || !m->GetHeight())
        return kNone;
    const unsigned long cx = x < 0 ? 0 : Min<unsigned long>(static_cast<unsigned long>(x), m->GetWidth() - 1);
    const unsigned long cz = z < 0 ? 0 : Min<unsigned long>(static_cast<unsigned long>(z), m->GetHeight() - 1);
    return *m->GetData(cx, cz);
}
} // namespace

void CKyr_Sector::FillVertices(const TMatrix<float>* lpHeights, const TMatrix<CMath_Vector3>* lpNormals, int x0, int z0,
                               int w, int h)
{
    CGraphics_Model::ModelVertex* v =
        static_cast<CGraphics_Model::ModelVertex*>(kVertexBuffer.Lock(static_cast<unsigned long>((w + 1) * (h + 1))));
    if (!v)
        return;
    const float fZero = 0.0f;
    const CMath_Vector3 kUp(0.0f, 1.0f, 0.0f), kX(1.0f, 0.0f, 0.0f), kZ(0.0f, 0.0f, 1.0f);
    const float fW = static_cast<float>(w), fH = static_cast<float>(h);
    for (int j = 0; j <= h; ++j)
        for (int k = 0; k <= w; ++k, ++v)
        {
            v->kPosition =
                CMath_Vector3(static_cast<float>(k), At(lpHeights, x0 + k, z0 + j, fZero), static_cast<float>(j));
            v->kNormal = At(lpNormals, x0 + k, z0 + j, kUp);
            v->fU = 8.0f * static_cast<float>(k) / fW;
            v->fV = 8.0f * static_cast<float>(j) / fH;
            v->kTangent = kX;
            v->kSecond = kZ;
            v->kSecondUV = CMath_Vector2(1.0f / 128.0f + static_cast<float>(k) / fW * (126.0f / 128.0f),
                                         1.0f / 128.0f + static_cast<float>(j) / fH * (126.0f / 128.0f));
            v->fWeight = 0.0f;
            kBox.IncludeVector(v->kPosition);
        }
    kVertexBuffer.UnLock();
}

void CKyr_Sector::FillIndices(int w, int h)
{
    iNumTriangles = 0;
    unsigned short* p = static_cast<unsigned short*>(kIndexBuffer.Lock(static_cast<unsigned long>(w * h * 6)));
    if (!p)
        return;
    for (int j = 0; j < h; ++j)
        for (int k = 0; k < w; ++k)
        {
            const unsigned short g = static_cast<unsigned short>((w + 1) * j + k);
            const unsigned short r = static_cast<unsigned short>(w + 1);
            *p++ = g;
            *p++ = static_cast<unsigned short>(g + 1);
            *p++ = static_cast<unsigned short>(g + r);
            *p++ = static_cast<unsigned short>(g + 1);
            *p++ = static_cast<unsigned short>(g + r + 1);
            *p++ = static_cast<unsigned short>(g + r);
            iNumTriangles += 2;
        }
    kIndexBuffer.UnLock();
}

Result CKyr_Sector::FillHeights(const TMatrix<float>* lpHeights, const TMatrix<CMath_Vector3>* lpNormals, int x0,
                                int z0, int, float fWidthInMeters, float fHeightInMeters)
{
    if (!lpWorldInitData)
        return Res_Ok;
    const int w = lpWorldInitData->GetSectorWidth(), h = lpWorldInitData->GetSectorHeight();
    if (w < 1 || h < 1)
        return Res_Ok;
    const float y = At(lpHeights, x0, z0, 0.0f);
    kBox = CMath_AABB(CMath_Vector3(0.0f, y, 0.0f), CMath_Vector3(fWidthInMeters, y, fHeightInMeters));
    FillVertices(lpHeights, lpNormals, x0, z0, w, h);
    FillIndices(w, h);
    return Res_Ok;
}

Result CKyr_Sector::Render(const SSceneRenderData* lpScene, const CMath_Matrix4x4& kWorld,
                           CGraphics_Material* lpMaterial, IDirect3DTexture9* lpLookup, int iFlag,
                           const CMath_Vector3& kOffset)
{
    if (!lpScene)
        return Res_Error;
    CEngine_ModelRenderer::SModelRenderDataEx d;
    FillRenderDataFromScene(d, const_cast<SSceneRenderData*>(lpScene));
    return Render(lpScene, d, kWorld, lpMaterial, lpLookup, iFlag, kOffset);
}

Result CKyr_Sector::Render(const SSceneRenderData* lpScene, CEngine_ModelRenderer::SModelRenderDataEx& d,
                           const CMath_Matrix4x4& kWorld, CGraphics_Material* lpMaterial, IDirect3DTexture9* lpLookup,
                           int iFlag, const CMath_Vector3& kOffset)
{
    if (!GetGraphicsSystem() || !lpScene || !lpScene->lpCamera || !lpMaterial)
        return Res_Error;
    d.kModelMatrix = lpScene->kModelMatrix * kWorld;
    d.lpVectorSpace = nullptr;
    d.lpTexture4 = lpLookup;
    d.kMaterialData.lpOverrideMaterial = lpMaterial;
    d.kVBRenderData.lpVertexBuffer = &kVertexBuffer;
    d.kVBRenderData.dwFirstVertex = 0;
    d.kVBRenderData.dwStartIndex = 0;
    d.kVBRenderData.dwNumTriangles = static_cast<DWORD>(iNumTriangles);
    d.kVBRenderData.dwIndexed = 1;
    d.kOptimizationData.dwVertexBufferSet = 1;
    d.kOptimizationData.dwReserved0[0] = static_cast<DWORD>(iFlag);
    d.kOptimizationData.kSectorPosition = kOffset;
    return CEngine_ModelRenderer::RenderModelEx(nullptr, &d, lpScene->fTime);
}
