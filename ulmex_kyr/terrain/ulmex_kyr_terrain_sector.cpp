/*
 * Builds and draws the grid mesh of one map sector. Create sizes a vertex and an index buffer from
 * the map description, FillHeights then resets the box and writes vertices and triangles into
 * them, and only after that is there a mesh to draw. The Render overloads and RenderSquares all
 * end in RenderRange, which points a render record at the two buffers and hands it to the model
 * renderer. Tesselate is a separate path: it appends single quads to its caller's arrays, sharing
 * the vertex writer and the box with the fill.
 */
#include "ulmex_kyr_terrain_sector.h"

#include "core_graphics_model.h"
#include "core_graphics_system.h"
#include "core_graphics_vertexdeclaration.h"
#include "core_math_system.h"
#include "ulmex_scenedata.h"

#include <cmath>
#include <d3d9.h>

CKyr_Sector::CKyr_Sector() : iNumTriangles(0), dwLastRenderTime(0), iX(-1), iY(-1) {}

CKyr_Sector::~CKyr_Sector() { Destroy(); }

Result CKyr_Sector::Create(CGraphics_System* lpSystem, CKyr_WorldInitData* lpData)
{
    SetGraphicsSystem(lpSystem);
    SetWorldInitData(lpData);
    // Both pointers are stored before this test, so they stay set even when Create fails. The
    // sizes must be at least 1 before the casts to unsigned below.
    if (!lpSystem || !lpData || lpData->GetSectorWidth() < 1 || lpData->GetSectorHeight() < 1)
        return Res_Error;
    const unsigned long w = static_cast<unsigned long>(lpData->GetSectorWidth());
    const unsigned long h = static_cast<unsigned long>(lpData->GetSectorHeight());
    kVertexBuffer.SetGraphicsSystem(lpSystem);
    kIndexBuffer.SetGraphicsSystem(lpSystem);
    if (kVertexBuffer.Create(dwStandardModelLayout, CGraphics_VertexBuffer::Kind_Static, (w + 1) * (h + 1)) != Res_Ok)
        return Res_Error;
    // 16 bits per index matches the unsigned short that FillIndices writes. If this call fails,
    // the vertex buffer already made stays until Destroy.
    return kIndexBuffer.Create(16, CGraphics_IndexBuffer::Kind_Static, w * h * 6);
}

Result CKyr_Sector::Destroy()
{
    kVertexBuffer.Destroy();
    kIndexBuffer.Destroy();
    // With the count at 0 a later Render asks for no triangles.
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
    // An empty matrix has to leave here, because its unsigned width minus 1 would wrap round in
    // the clamp below. The result may refer to kNone itself, so a caller that keeps the reference
    // must keep kNone alive.
    if (!m || !m->GetWidth() || !m->GetHeight())
        return kNone;
    // The sign is tested before the cast, since a negative x made unsigned would clamp to the last
    // column instead of the first. With a width of 257, x = -3 gives 0 and x = 300 gives 256.
    const unsigned long cx = x < 0 ? 0 : Min<unsigned long>(static_cast<unsigned long>(x), m->GetWidth() - 1);
    const unsigned long cz = z < 0 ? 0 : Min<unsigned long>(static_cast<unsigned long>(z), m->GetHeight() - 1);
    return *m->GetData(cx, cz);
}
} // namespace

namespace
{
// Writes the vertex at (k, y, j) of a sector of fW x fH squares with normal
// n: its texture coordinates follow from k and j as in the fill.
inline void WriteSectorVertex(CGraphics_Model::ModelVertex& v, float k, float j, float y, const CMath_Vector3& n,
                              float fW, float fH)
{
    v.kPosition = CMath_Vector3(k, y, j);
    v.kNormal = n;
    // In a sector 16 squares wide, k = 2 gives 8 x 2 / 16 = 1, so the material repeats every two
    // squares.
    v.fU = 8.0f * k / fW;
    v.fV = 8.0f * j / fH;
    // The tangents are the fixed x and z axes, the directions in which U and V grow, whatever the
    // slope of the normal.
    v.kTangent = CMath_Vector3(1.0f, 0.0f, 0.0f);
    v.kSecond = CMath_Vector3(0.0f, 0.0f, 1.0f);
    v.kSecondUV = CMath_Vector2(1.0f / 128.0f + k / fW * (126.0f / 128.0f), 1.0f / 128.0f + j / fH * (126.0f / 128.0f));
    v.fWeight = 0.0f;
}
} // namespace

void CKyr_Sector::FillVertices(const TMatrix<float>* lpHeights, const TMatrix<CMath_Vector3>* lpNormals, int x0, int z0,
                               int w, int h)
{
    CGraphics_Model::ModelVertex* v =
        static_cast<CGraphics_Model::ModelVertex*>(kVertexBuffer.Lock(static_cast<unsigned long>((w + 1) * (h + 1))));
    // Without a lock the box keeps the flat extent that FillHeights gave it.
    if (!v)
        return;
    const float fZero = 0.0f;
    const CMath_Vector3 kUp(0.0f, 1.0f, 0.0f);
    const float fW = static_cast<float>(w), fH = static_cast<float>(h);
    // Row by row, so vertex (k, j) lands at index (w + 1) x j + k, the numbering FillIndices
    // relies on.
    for (int j = 0; j <= h; ++j)
        for (int k = 0; k <= w; ++k, ++v)
        {
            WriteSectorVertex(*v, static_cast<float>(k), static_cast<float>(j), At(lpHeights, x0 + k, z0 + j, fZero),
                              At(lpNormals, x0 + k, z0 + j, kUp), fW, fH);
            kBox.IncludeVector(v->kPosition);
        }
    kVertexBuffer.UnLock();
}

void CKyr_Sector::FillIndices(int w, int h)
{
    // Cleared before the lock, so a failed lock leaves a mesh of no triangles rather than an old
    // count.
    iNumTriangles = 0;
    unsigned short* p = static_cast<unsigned short*>(kIndexBuffer.Lock(static_cast<unsigned long>(w * h * 6)));
    if (!p)
        return;
    for (int j = 0; j < h; ++j)
        for (int k = 0; k < w; ++k)
        {
            // For w = 16, square k = 2, j = 1 has g = 19 and r = 17, giving triangles 19, 20, 36
            // and 20, 37, 36. Their shared edge 20-36 is the diagonal. The numbers fit 16 bits
            // while the sector has at most 65536 vertices.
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

void CKyr_Sector::Tesselate(const TMatrix<float>* lpHeights, const TMatrix<CMath_Vector3>* lpNormals, int x0, int z0,
                            int k, int j, int iSize, int bCentre, CGraphics_Model::ModelVertex* lpVertices,
                            unsigned long& dwNumVertices, unsigned short* lpIndices, unsigned long& dwNumIndices,
                            float& fError)
{
    // The sector's sizes are divisors in the texture coordinates, so they must not be 0.
    if (!lpWorldInitData || !lpVertices || !lpIndices || iSize < 1 || lpWorldInitData->GetSectorWidth() < 1 ||
        lpWorldInitData->GetSectorHeight() < 1)
        return;
    const float fW = static_cast<float>(lpWorldInitData->GetSectorWidth());
    const float fH = static_cast<float>(lpWorldInitData->GetSectorHeight());
    // A named object because n in the loop below may refer to it past the call to At.
    const CMath_Vector3 kUp(0.0f, 1.0f, 0.0f);
    // Corners 0 (k, j), 1 (k + s, j), 2 (k, j + s), 3 (k + s, j + s).
    const unsigned long dwFirst = dwNumVertices;
    float fLow = 0.0f, fHigh = 0.0f, fSum = 0.0f;
    CMath_Vector3 kNormalSum(0.0f, 0.0f, 0.0f);
    for (int c = 0; c < 4; ++c)
    {
        const int ck = k + (c & 1) * iSize, cj = j + (c >> 1) * iSize;
        const float y = At(lpHeights, x0 + ck, z0 + cj, 0.0f);
        const CMath_Vector3& n = At(lpNormals, x0 + ck, z0 + cj, kUp);
        // The first corner sets both bounds; starting from 0 would measure high ground from sea
        // level.
        fLow = c ? Min(fLow, y) : y;
        fHigh = c ? Max(fHigh, y) : y;
        fSum += y;
        kNormalSum = kNormalSum + n;
        WriteSectorVertex(lpVertices[dwNumVertices++], static_cast<float>(ck), static_cast<float>(cj), y, n, fW, fH);
    }
    // Corner heights 10, 12, 11 and 15 add 0.1 x 5 = 0.5. The caller sets the starting value, so
    // the error can add up over many quads.
    fError += 0.1f * (fHigh - fLow);
    if (bCentre)
    {
        // On the grid when the quad spans an even number of squares, else
        // between the corners.
        const bool bOnGrid = iSize % 2 == 0;
        // For iSize 4 the centre is grid point (k + 2, j + 2). For iSize 3 it lies at k + 1.5,
        // where there is no grid point, and h is not used.
        const int h = iSize / 2;
        const float fLength = std::sqrt(DotProduct(kNormalSum, kNormalSum));
        const float y = bOnGrid ? At(lpHeights, x0 + k + h, z0 + j + h, 0.0f) : 0.25f * fSum;
        // The summed normal is divided by its own length to give a unit vector; normals that
        // cancel to zero fall back to straight up.
        const CMath_Vector3 n =
            bOnGrid ? At(lpNormals, x0 + k + h, z0 + j + h, kUp) : (fLength > 0.0f ? kNormalSum / fLength : kUp);
        const float fHalf = 0.5f * static_cast<float>(iSize);
        WriteSectorVertex(lpVertices[dwNumVertices++], static_cast<float>(k) + fHalf, static_cast<float>(j) + fHalf, y,
                          n, fW, fH);
    }
    // Two triangles split as the fill splits squares, or four around the
    // centre, all wound alike.
    static const unsigned short s_kTwo[6] = {0, 1, 2, 1, 3, 2};
    static const unsigned short s_kFour[12] = {0, 1, 4, 1, 3, 4, 3, 2, 4, 2, 0, 4};
    const unsigned short* lpOrder = bCentre ? s_kFour : s_kTwo;
    // Offsetting by dwFirst lets many quads share one vertex array: with dwFirst = 10 and a
    // centre, the first triangle is 10, 11, 14. Neighbouring quads do not share corners, each
    // appends its own.
    for (int i = 0; i < (bCentre ? 12 : 6); ++i)
        lpIndices[dwNumIndices++] = static_cast<unsigned short>(dwFirst + lpOrder[i]);
    for (unsigned long v = dwFirst; v < dwNumVertices; ++v)
        kBox.IncludeVector(lpVertices[v].kPosition);
}

Result CKyr_Sector::FillHeights(const TMatrix<float>* lpHeights, const TMatrix<CMath_Vector3>* lpNormals, int x0,
                                int z0, int, float fWidthInMeters, float fHeightInMeters)
{
    if (!lpWorldInitData)
        return Res_Ok;
    // Read afresh from the map description, so its sector size must still be the one Create sized
    // the buffers for.
    const int w = lpWorldInitData->GetSectorWidth(), h = lpWorldInitData->GetSectorHeight();
    if (w < 1 || h < 1)
        return Res_Ok;
    const float y = At(lpHeights, x0, z0, 0.0f);
    // The box is replaced before FillVertices, which can only grow it. Starting at the first
    // point's height keeps it from reaching down to 0 on high ground.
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
    // The cast only drops const to suit the parameter. The record is filled anew on each call,
    // which the overload taking a record avoids.
    FillRenderDataFromScene(d, const_cast<SSceneRenderData*>(lpScene));
    return Render(lpScene, d, kWorld, lpMaterial, lpLookup, iFlag, kOffset);
}

Result CKyr_Sector::Render(const SSceneRenderData* lpScene, CEngine_ModelRenderer::SModelRenderDataEx& d,
                           const CMath_Matrix4x4& kWorld, CGraphics_Material* lpMaterial, IDirect3DTexture9* lpLookup,
                           int iFlag, const CMath_Vector3& kOffset)
{
    return RenderRange(lpScene, d, kWorld, lpMaterial, lpLookup, iFlag, kOffset, 0,
                       static_cast<unsigned long>(iNumTriangles));
}

Result CKyr_Sector::RenderSquares(const SSceneRenderData* lpScene, CEngine_ModelRenderer::SModelRenderDataEx& d,
                                  const CMath_Matrix4x4& kWorld, CGraphics_Material* lpMaterial,
                                  IDirect3DTexture9* lpLookup, int iFlag, const CMath_Vector3& kOffset,
                                  unsigned long dwFirst, unsigned long dwCount)
{
    // Each square takes 6 indices and 2 triangles, in the order FillIndices writes them. With w =
    // 16, square (3, 2) is number 2 x 16 + 3 = 35 and starts at index 210. The range is not
    // checked against the mesh, so the caller must stay within w x h squares.
    return RenderRange(lpScene, d, kWorld, lpMaterial, lpLookup, iFlag, kOffset, 6 * dwFirst, 2 * dwCount);
}

Result CKyr_Sector::RenderRange(const SSceneRenderData* lpScene, CEngine_ModelRenderer::SModelRenderDataEx& d,
                                const CMath_Matrix4x4& kWorld, CGraphics_Material* lpMaterial,
                                IDirect3DTexture9* lpLookup, int iFlag, const CMath_Vector3& kOffset,
                                unsigned long dwStartIndex, unsigned long dwTriangles)
{
    if (!GetGraphicsSystem() || !lpScene || !lpScene->lpCamera || !lpMaterial)
        return Res_Error;
    // The record may come from an earlier draw, so every member that depends on this sector or
    // call is set again, the null vector space and lookup texture included.
    d.kModelMatrix = lpScene->kModelMatrix * kWorld;
    d.lpVectorSpace = nullptr;
    d.lpTexture4 = lpLookup;
    d.kMaterialData.lpOverrideMaterial = lpMaterial;
    d.kVBRenderData.lpVertexBuffer = &kVertexBuffer;
    // Indices count from the start of the sector's own vertex buffer, so a part of the mesh is
    // picked by the start index alone.
    d.kVBRenderData.dwFirstVertex = 0;
    d.kVBRenderData.dwStartIndex = static_cast<DWORD>(dwStartIndex);
    d.kVBRenderData.dwNumTriangles = static_cast<DWORD>(dwTriangles);
    d.kVBRenderData.dwIndexed = 1;
    d.kOptimizationData.dwVertexBufferSet = 1;
    d.kOptimizationData.dwReserved0[0] = static_cast<DWORD>(iFlag);
    d.kOptimizationData.kSectorPosition = kOffset;
    return CEngine_ModelRenderer::RenderModelEx(nullptr, &d, lpScene->fTime);
}
