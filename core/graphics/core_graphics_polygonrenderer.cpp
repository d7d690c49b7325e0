// The polygon renderer's objects: geometry lists, buffers and materials.
// The draws are in core_graphics_polygonrenderer_draw.cpp.
#include "core_graphics_polygonrenderer.h"

#include "core_graphics_log.h"
#include "core_graphics_system.h"
#include "core_graphics_vertexdeclaration.h"
#include "core_system_log.h"

#include <cstring>

// Collects triangles in lists in main memory and copies them to dynamic vertex and index buffers
// for drawing. The renderer owns the objects and hands out plain pointers; each object holds its
// lists, its two buffers and a material. Geometry added to an object reaches the buffers only
// through RefreshVertexBuffer, so a refresh has to follow the last change. Because the lists stay
// in memory, Restore can fill the buffers again after Invalidate. The renderer needs its graphics
// system from Create before objects are added, since each new object's buffers take it over.
typedef CGraphics_Model::ModelVertex ModelVertex;

CGraphics_PolygonRenderer::CRenderableObject::CRenderableObject() : dwPrimitives(0), dwFirstVertex(0)
{
    kVertices.SetGrowStep(128);
    kIndices.SetGrowStep(128);
}

CGraphics_PolygonRenderer::CRenderableObject::~CRenderableObject()
{
    Destroy();
    // Destroy releases the buffers but not the material, so the reference is dropped separately.
    kMaterial.Destroy();
}

// The common path for triangles, quads and inserted models; AddIndexedList copies whole vertices
// and does not pass through here. The last coordinate pair is fixed at (0, 0).
void CGraphics_PolygonRenderer::CRenderableObject::AddVertex(const CMath_Vector3& p, const CMath_Vector3& n,
                                                             const CMath_Vector2& t, const CMath_Vector3& kTangent,
                                                             const CMath_Vector3& kSecond, float fWeight)
{
    ModelVertex* v = kVertices.Add();
    if (v)
        *v = ModelVertex(p, n, t.x, t.y, kTangent, kSecond, CMath_Vector2(0.0f, 0.0f), fWeight);
}

Result CGraphics_PolygonRenderer::CRenderableObject::AddTriangle(const CMath_Vector3& p0, const CMath_Vector3& p1,
                                                                 const CMath_Vector3& p2, const CMath_Vector3& n,
                                                                 const CMath_Vector2& t0, const CMath_Vector2& t1,
                                                                 const CMath_Vector2& t2)
{
    // Read before the vertices are added, so that it is the index of the first new one.
    const unsigned long b = kVertices.GetNumItems();
    const CMath_Vector3 kTangent(0.0f, 0.0f, 1.0f), kSecond(1.0f, 0.0f, 0.0f);
    AddVertex(p0, n, t0, kTangent, kSecond, 0.0f);
    AddVertex(p1, n, t1, kTangent, kSecond, 0.0f);
    AddVertex(p2, n, t2, kTangent, kSecond, 0.0f);
    // The second and third corners are swapped, which reverses the winding relative to the order
    // of the arguments. With 4 vertices already present the indices are 4, 6, 5.
    const unsigned long k[3] = {b, b + 2, b + 1};
    for (unsigned long i : k)
        if (unsigned long* lpIndex = kIndices.Add())
            *lpIndex = i;
    ++dwPrimitives;
    dwFirstVertex = 0;
    return Res_Ok;
}

Result CGraphics_PolygonRenderer::CRenderableObject::AddTriangle(const CMath_Vector3& p0, const CMath_Vector3& p1,
                                                                 const CMath_Vector3& p2)
{
    // The defaults are a normal along +Y and three corners of the unit texture square, which suits
    // a triangle lying flat.
    return AddTriangle(p0, p1, p2, CMath_Vector3(0.0f, 1.0f, 0.0f), CMath_Vector2(0.0f, 0.0f),
                       CMath_Vector2(1.0f, 0.0f), CMath_Vector2(1.0f, 1.0f));
}

Result CGraphics_PolygonRenderer::CRenderableObject::AddQuad(const CMath_Vector3& p0, const CMath_Vector3& p1,
                                                             const CMath_Vector3& p2, const CMath_Vector3& p3,
                                                             const CMath_Vector3& n, const CMath_Vector3& kTangent,
                                                             const CMath_Vector3& kSecond, const CMath_Vector2& t0,
                                                             const CMath_Vector2& t1, const CMath_Vector2& t2,
                                                             const CMath_Vector2& t3, float fWeight)
{
    const unsigned long b = kVertices.GetNumItems();
    AddVertex(p0, n, t0, kTangent, kSecond, fWeight);
    AddVertex(p1, n, t1, kTangent, kSecond, fWeight);
    AddVertex(p2, n, t2, kTangent, kSecond, fWeight);
    AddVertex(p3, n, t3, kTangent, kSecond, fWeight);
    // Two triangles share the diagonal from p0 to p2: for b = 0 they are 0, 3, 2 and 0, 2, 1. The
    // corners must therefore be given in order around the outline. The winding is reversed in the
    // same way as in AddTriangle.
    const unsigned long k[6] = {b, b + 3, b + 2, b, b + 2, b + 1};
    for (unsigned long i : k)
        if (unsigned long* lpIndex = kIndices.Add())
            *lpIndex = i;
    dwPrimitives += 2;
    dwFirstVertex = 0;
    return Res_Ok;
}

Result CGraphics_PolygonRenderer::CRenderableObject::AddQuad(const CMath_Vector3& p0, const CMath_Vector3& p1,
                                                             const CMath_Vector3& p2, const CMath_Vector3& p3,
                                                             const CMath_Vector3& n, const CMath_Vector2& t0,
                                                             const CMath_Vector2& t1, const CMath_Vector2& t2,
                                                             const CMath_Vector2& t3)
{
    // The tangent follows the edge from p0 to p1, so those two points must differ. For an edge of
    // (2, 0, 0) and a normal of (0, 1, 0) the tangent is (1, 0, 0) and the second vector is (0, 0,
    // -1).
    const CMath_Vector3 kTangent = Normalize(p1 - p0);
    return AddQuad(p0, p1, p2, p3, n, kTangent, CrossProduct(n, kTangent), t0, t1, t2, t3, 0.0f);
}

Result CGraphics_PolygonRenderer::CRenderableObject::AddQuad(const CMath_Vector3& p0, const CMath_Vector3& p1,
                                                             const CMath_Vector3& p2, const CMath_Vector3& p3)
{
    // The texture corners run around the square in the same order as the points, so p0 gets (0, 0)
    // and p2 gets (1, 1).
    return AddQuad(p0, p1, p2, p3, CMath_Vector3(0.0f, 1.0f, 0.0f), CMath_Vector2(0.0f, 0.0f),
                   CMath_Vector2(1.0f, 0.0f), CMath_Vector2(1.0f, 1.0f), CMath_Vector2(0.0f, 1.0f));
}

Result CGraphics_PolygonRenderer::CRenderableObject::AddIndexedList(unsigned long dwNumVertices,
                                                                    const ModelVertex* lpVertices,
                                                                    unsigned long dwNumIndices,
                                                                    const unsigned long* lpIndices,
                                                                    unsigned long dwNewPrimitives)
{
    // The count is taken from the caller and not derived from the indices, so it must match them:
    // 6 indices of a triangle list are 2 primitives.
    dwPrimitives += dwNewPrimitives;
    dwFirstVertex = 0;
    // Must be read before the list grows. With 10 vertices present, an incoming index of 2 is
    // stored as 12. Incoming indices count from the start of the caller's own array and are not
    // checked against its length.
    const unsigned long dwBase = kVertices.GetNumItems();
    // Indices are offset by the vertices already there, also onto an index
    // list that is still empty (which a plain copy would point at the wrong
    // vertices); onto empty lists this is the unchanged copy.
    if (lpVertices && dwNumVertices && kVertices.AddMultiple(dwNumVertices) == Res_Ok)
        std::memcpy(kVertices.GetData() + dwBase, lpVertices, sizeof(ModelVertex) * dwNumVertices);
    if (lpIndices && dwNumIndices)
    {
        const unsigned long dwFirst = kIndices.GetNumItems();
        if (kIndices.AddMultiple(dwNumIndices) == Res_Ok)
        {
            // Taken after AddMultiple so that it points into the list as grown; the new entries
            // start at dwFirst.
            unsigned long* lpOut = kIndices.GetData() + dwFirst;
            for (unsigned long i = 0; i < dwNumIndices; ++i)
                lpOut[i] = lpIndices[i] + dwBase;
        }
    }
    return Res_Ok;
}

namespace
{
// 1 when every corner of the mesh's faces names one of its vertices.
int FacesInRange(const CGraphics_Mesh& m)
{
    // The indices are compared with the number of positions, as those are what InsertModel turns
    // into vertices. A mesh without faces passes.
    const unsigned long n = m.GetVertexList()->GetNumItems();
    const TArray<SGraphics_Face>& f = *m.GetFaceList();
    for (unsigned long i = 0; i < f.GetNumItems(); ++i)
        if (f[i]->a >= n || f[i]->b >= n || f[i]->c >= n)
            return 0;
    return 1;
}
} // namespace

// Appends mesh 0 of the model, moved by the offset; other meshes are not used. Several models can
// be inserted one after another, but the object has one material, so the last insertion decides it
// for all the geometry.
Result CGraphics_PolygonRenderer::CRenderableObject::InsertModel(CGraphics_Model* lpModel, CMath_Vector3 kOffset)
{
    if (!lpModel || !lpModel->GetNumMeshes())
        return Res_Error;
    const CGraphics_Mesh& m = *lpModel->GetMesh(0);
    // Checked before anything is added, so a refused mesh leaves the object as it was.
    if (!FacesInRange(m))
    {
        GraphicsLog(Log_Error,
                    L"Core::CGraphics_PolygonRenderer: a face of the inserted mesh indexes past its vertices");
        return Res_Error;
    }
    const unsigned long dwBase = kVertices.GetNumItems();
    const TArray<CMath_Vector3>& kPositions = *m.GetVertexList();
    const TArray<CMath_Vector3>& kUV = *m.GetDiffuseList();
    const TArray<CGraphics_FaceSpace>& kSpaces = *m.GetNormalList();
    for (unsigned long i = 0; i < kPositions.GetNumItems(); ++i)
    {
        // The texture and normal lists may be shorter than the position list. A vertex without an
        // entry gets (0, 0) as its texture coordinate, or a +Y normal with fixed tangents.
        const CMath_Vector3* uv = kUV.Get(i);
        const CGraphics_FaceSpace* fs = kSpaces.Get(i);
        AddVertex(*kPositions[i] + kOffset, fs ? fs->kNormal[0] : CMath_Vector3(0.0f, 1.0f, 0.0f),
                  uv ? CMath_Vector2(uv->x, uv->y) : CMath_Vector2(0.0f, 0.0f),
                  fs ? fs->kTangent[0] : CMath_Vector3(0.0f, 0.0f, 1.0f),
                  fs ? fs->kBinormal[0] : CMath_Vector3(1.0f, 0.0f, 0.0f), 0.0f);
    }
    const TArray<SGraphics_Face>& kFaces = *m.GetFaceList();
    for (unsigned long i = 0; i < kFaces.GetNumItems(); ++i)
    {
        // The corners keep the mesh's own order, without the swap that AddTriangle makes, and are
        // only moved up by the vertices already present.
        const unsigned long k[3] = {kFaces[i]->a, kFaces[i]->b, kFaces[i]->c};
        for (unsigned long c : k)
            if (unsigned long* lpIndex = kIndices.Add())
                *lpIndex = c + dwBase;
    }
    dwPrimitives += kFaces.GetNumItems();
    dwFirstVertex = 0;
    CGraphics_Model::CMaterialList* lpSet = lpModel->GetMaterialSet(0);
    CGraphics_Model::SMaterial* lpSlot = lpSet ? lpSet->kMaterials.Get(0) : nullptr;
    // Without a material in slot 0 of set 0 the object's earlier material is dropped, not kept.
    if (lpSlot)
        kMaterial = lpSlot->kMaterial;
    else
        kMaterial.Destroy();
    return Res_Ok;
}

Result CGraphics_PolygonRenderer::CRenderableObject::PregenerateVertices(unsigned long dwCount)
{
    // The items are added only to make the list grow, and the Reset below empties it again.
    // Existing vertices are lost too, so this belongs before the first geometry is added.
    if (kVertices.GetNumItems() < dwCount)
        kVertices.AddMultiple(dwCount - kVertices.GetNumItems());
    kVertices.Reset();
    return Res_Ok;
}

Result CGraphics_PolygonRenderer::CRenderableObject::PregenerateIndices(unsigned long dwCount)
{
    // Works like PregenerateVertices and also discards what the list held. The primitive count is
    // not touched.
    if (kIndices.GetNumItems() < dwCount)
        kIndices.AddMultiple(dwCount - kIndices.GetNumItems());
    kIndices.Reset();
    return Res_Ok;
}

Result CGraphics_PolygonRenderer::CRenderableObject::SetMaterial(MaterialRef kNew)
{
    kMaterial = kNew;
    return Res_Ok;
}

// Empties the lists for the next batch but keeps the material and the buffers. The buffers hold
// the old data until the next refresh.
Result CGraphics_PolygonRenderer::CRenderableObject::Clear()
{
    kVertices.Reset();
    kIndices.Reset();
    dwPrimitives = 0;
    dwFirstVertex = 0;
    return Res_Ok;
}

// Copies both lists in full, vertices first. A lock that fails skips its copy, and the result is
// Res_Ok in that case too.
Result CGraphics_PolygonRenderer::CRenderableObject::RefreshVertexBuffer()
{
    const unsigned long dwVertices = kVertices.GetNumItems();
    // With no vertices the buffers are not touched and keep their earlier contents; the primitive
    // count is what tells that the object is empty.
    if (!dwVertices)
        return Res_Ok;
    if (void* p = kVertexBuffer.Lock(dwVertices))
    {
        // A plain memory copy, so ModelVertex must match the layout that AddRenderingObject gives
        // the buffer, byte for byte.
        std::memcpy(p, kVertices.GetData(), sizeof(ModelVertex) * dwVertices);
        kVertexBuffer.UnLock();
    }
    const unsigned long dwIndices = kIndices.GetNumItems();
    if (!dwIndices)
        return Res_Ok;
    if (void* p = kIndexBuffer.Lock(dwIndices))
    {
        // The indices are copied without conversion, so the buffer's elements must be as wide as
        // unsigned long, which is 4 bytes on Windows.
        std::memcpy(p, kIndices.GetData(), sizeof(unsigned long) * dwIndices);
        kIndexBuffer.UnLock();
    }
    return Res_Ok;
}

Result CGraphics_PolygonRenderer::CRenderableObject::Invalidate()
{
    kVertexBuffer.Invalidate();
    kIndexBuffer.Invalidate();
    return Res_Ok;
}

// The counterpart of Invalidate: the buffers come first, because the refresh needs them to copy
// the lists back.
Result CGraphics_PolygonRenderer::CRenderableObject::Restore()
{
    kVertexBuffer.Restore();
    kIndexBuffer.Restore();
    return RefreshVertexBuffer();
}

Result CGraphics_PolygonRenderer::CRenderableObject::Destroy()
{
    kVertexBuffer.Destroy();
    kIndexBuffer.Destroy();
    return Res_Ok;
}

CGraphics_PolygonRenderer::CGraphics_PolygonRenderer() { kIdentitySpace.Reset(); }

CGraphics_PolygonRenderer::~CGraphics_PolygonRenderer() { DeleteAllRenderingObjects(); }

Result CGraphics_PolygonRenderer::Create(CGraphics_System* lpSystem)
{
    SetGraphicsSystem(lpSystem);
    return Res_Ok;
}

// Pointers from AddRenderingObject are invalid after this. The generation counter rises on each
// call, even when there was nothing to delete; RemoveRenderingObject does not change it.
Result CGraphics_PolygonRenderer::DeleteAllRenderingObjects()
{
    kObjects.DeleteAll();
    ++dwGeneration;
    return Res_Ok;
}

Result CGraphics_PolygonRenderer::Invalidate()
{
    for (unsigned long i = 0; i < kObjects.GetNumItems(); ++i)
        kObjects[i]->Invalidate();
    return Res_Ok;
}

Result CGraphics_PolygonRenderer::Restore()
{
    for (unsigned long i = 0; i < kObjects.GetNumItems(); ++i)
        kObjects[i]->Restore();
    return Res_Ok;
}

// Refreshes the objects one by one, including those that have not changed, so the cost grows with
// all the geometry held.
Result CGraphics_PolygonRenderer::RefreshAllVertexBuffers()
{
    for (unsigned long i = 0; i < kObjects.GetNumItems(); ++i)
        kObjects[i]->RefreshVertexBuffer();
    return Res_Ok;
}

// The returned object belongs to the renderer and must not be deleted by the caller. It starts
// with empty lists and no material.
CGraphics_PolygonRenderer::CRenderableObject* CGraphics_PolygonRenderer::AddRenderingObject()
{
    CRenderableObject* lpObject = kObjects.Add();
    if (!lpObject)
        return nullptr;
    // The system has to be set before Create, which makes the buffer for it.
    lpObject->kVertexBuffer.SetGraphicsSystem(m_lpGraphicsSystem);
    if (lpObject->kVertexBuffer.Create(dwStandardModelLayout, CGraphics_VertexBuffer::Kind_Dynamic, 4) != Res_Ok)
    {
        GraphicsLog(Log_Error, L"Core::CGraphics_PolygonRenderer: error creating polygon renderer vertex buffer!");
        // The object is already in the list at this point, so it is taken out again and a failed
        // call leaves no half-built entry behind.
        kObjects.DeleteByAddress(lpObject);
        return nullptr;
    }
    lpObject->kIndexBuffer.SetGraphicsSystem(m_lpGraphicsSystem);
    lpObject->kIndexBuffer.Create(32, CGraphics_IndexBuffer::Kind_Dynamic, 4);
    return lpObject;
}

// Deletes the object, so the pointer must not be used afterwards. Null is accepted and changes
// nothing.
Result CGraphics_PolygonRenderer::RemoveRenderingObject(CRenderableObject* lpObject)
{
    if (lpObject)
        kObjects.DeleteByAddress(lpObject);
    return Res_Ok;
}

// A linear search by address that does not read the object, so even a pointer to a removed object
// can be asked about. 0xFFFFFFFF means not found and must be tested before the result is used as
// an index.
unsigned long CGraphics_PolygonRenderer::GetRenderingObjectIndex(const CRenderableObject* lpObject) const
{
    for (unsigned long i = 0; i < kObjects.GetNumItems(); ++i)
        if (kObjects[i] == lpObject)
            return i;
    return 0xFFFFFFFF;
}
