// The mesh of one map sector: one vertex per grid point of the sector and
// two triangles per square, filled from the height field, drawn through the
// model renderer with one material and one lookup texture at a time.
//
// Vertex (column k, row j) of a w x h sector sits at (k, height, j): x and z
// in squares, y in metres; the sector's world matrix scales x and z by the
// square size. Its first texture coordinates are (8 k / w, 8 j / h), so a
// material repeats eight times across a sector; the second ones address the
// 64-texel lookup texture from half a texel inside each edge:
// 1/128 + (k / w) x 126/128. Squares are split along the diagonal from
// (k + 1, j) to (k, j + 1), as the height query splits them.
#pragma once

#include "ulmex_kyr_api.h"

#include "core_graphics_indexbuffer.h"
#include "core_graphics_material.h"
#include "core_graphics_model.h"
#include "core_graphics_modelrenderer.h"
#include "core_graphics_system_object.h"
#include "core_graphics_vertexbuffer.h"
#include "core_math_aabb.h"
#include "core_math_vector.h"
#include "core_templates_matrix.h"
#include "ulmex_kyr_terrain_worldinitdata.h"

struct IDirect3DTexture9;

class ULMEX_KYR_API CKyr_Sector : public CGraphics_System_Object, public CKyr_WorldInitObject
{
public:
    typedef CEngine_ModelRenderer::SSceneRenderData SSceneRenderData;

    CKyr_Sector();
    ~CKyr_Sector() override;
    // Slots hold device buffers: the terrain owns each once.
    CKyr_Sector(const CKyr_Sector&) = delete;
    CKyr_Sector& operator=(const CKyr_Sector&) = delete;

    // Stores both and makes the buffers: (w + 1) x (h + 1) standard model
    // vertices and w x h x 6 16-bit indices (w, h: the sector's squares).
    // Res_Error without a system or map description, or when a buffer
    // cannot be made.
    Result Create(CGraphics_System* lpSystem, CKyr_WorldInitData* lpData);
    // Both buffers; triangle count 0. Res_Ok.
    Result Destroy();
    Result Invalidate();
    Result Restore();

    // Fills both buffers from the grid rectangle starting at (column x0,
    // row z0); grid points past the matrices repeat the last one. The fill
    // parameter is not read. The box spans (0, h(x0, z0), 0) - (metres
    // wide, h(x0, z0), metres high), grown by every vertex. A buffer that
    // does not lock is left as it was. Res_Ok.
    Result FillHeights(const TMatrix<float>* lpHeights, const TMatrix<CMath_Vector3>* lpNormals, int x0, int z0,
                       int iFillParameter, float fWidthInMeters, float fHeightInMeters);
    // Draws the mesh once with the material: the scene's camera, lights and
    // fog, the scene matrix times the world matrix, the lookup texture as
    // "Texture4" (none for null). The caller has begun both buffers.
    // Res_Error without a system, scene, camera or material.
    Result Render(const SSceneRenderData* lpScene, const CMath_Matrix4x4& kWorld, CGraphics_Material* lpMaterial,
                  IDirect3DTexture9* lpLookup, int iFlag, const CMath_Vector3& kOffset);
    // The same with a record the caller filled from the scene once for many
    // draws (FillRenderDataFromScene, cached registers invalidated): only
    // the draw's own members change, so constants that stay the same from
    // draw to draw are not sent again.
    Result Render(const SSceneRenderData* lpScene, CEngine_ModelRenderer::SModelRenderDataEx& kRecord,
                  const CMath_Matrix4x4& kWorld, CGraphics_Material* lpMaterial, IDirect3DTexture9* lpLookup, int iFlag,
                  const CMath_Vector3& kOffset);
    // The same for the squares dwFirst ... dwFirst + dwCount - 1 of the grid
    // mesh (row by row, two triangles each).
    Result RenderSquares(const SSceneRenderData* lpScene, CEngine_ModelRenderer::SModelRenderDataEx& kRecord,
                         const CMath_Matrix4x4& kWorld, CGraphics_Material* lpMaterial, IDirect3DTexture9* lpLookup,
                         int iFlag, const CMath_Vector3& kOffset, unsigned long dwFirst, unsigned long dwCount);

    CGraphics_VertexBuffer* GetVB() { return &kVertexBuffer; }
    CGraphics_IndexBuffer* GetIB() { return &kIndexBuffer; }
    int GetNumTriangles() const { return iNumTriangles; }
    const CMath_AABB& GetAABB() const { return kBox; }
    Result SetAABB(const CMath_AABB& kValue)
    {
        kBox = kValue;
        return Res_Ok;
    }
    unsigned long GetLastRenderTime() const { return dwLastRenderTime; }
    Result SetLastRenderTime(unsigned long dwValue)
    {
        dwLastRenderTime = dwValue;
        return Res_Ok;
    }
    int GetX() const { return iX; }
    Result SetX(int iValue)
    {
        iX = iValue;
        return Res_Ok;
    }
    int GetY() const { return iY; }
    Result SetY(int iValue)
    {
        iY = iValue;
        return Res_Ok;
    }

protected:
    // One quad of a tessellation finer or coarser than the fill: the square
    // of iSize squares whose first corner is point (k, j) of the sector that
    // starts at grid point (x0, z0). Appends its four corners (k, j),
    // (k + s, j), (k, j + s), (k + s, j + s), and with bCentre 1 its centre,
    // to lpVertices at dwNumVertices, then two triangles (split as the fill
    // splits squares), or four around the centre, to lpIndices at
    // dwNumIndices, numbered from the first vertex appended; both counts
    // grow. Vertices are those of the fill; a centre between grid points
    // (odd iSize) takes the corners' mean height and normal. The box grows by
    // every vertex, and a tenth of the largest height difference of the
    // corners is added to fError. The arrays must hold 5 vertices and 12
    // indices past the counts. Nothing happens without a map description or
    // with iSize below 1.
    void Tesselate(const TMatrix<float>* lpHeights, const TMatrix<CMath_Vector3>* lpNormals, int x0, int z0, int k,
                   int j, int iSize, int bCentre, CGraphics_Model::ModelVertex* lpVertices,
                   unsigned long& dwNumVertices, unsigned short* lpIndices, unsigned long& dwNumIndices, float& fError);

private:
    Result RenderRange(const SSceneRenderData* lpScene, CEngine_ModelRenderer::SModelRenderDataEx& kRecord,
                       const CMath_Matrix4x4& kWorld, CGraphics_Material* lpMaterial, IDirect3DTexture9* lpLookup,
                       int iFlag, const CMath_Vector3& kOffset, unsigned long dwStartIndex, unsigned long dwTriangles);
    void FillVertices(const TMatrix<float>* lpHeights, const TMatrix<CMath_Vector3>* lpNormals, int x0, int z0, int w,
                      int h);
    void FillIndices(int w, int h);

    CGraphics_VertexBuffer kVertexBuffer;
    CGraphics_IndexBuffer kIndexBuffer;
    int iNumTriangles;
    CMath_AABB kBox;
    unsigned long dwLastRenderTime;
    int iX; // map sector column held, -1 for none
    int iY; // map sector row held
};
