// The spring system's render objects as polygon-renderer objects.
#include "ulmex_physics_springrenderer.h"

#include <cstddef>

// Lets the asserts and the cast below name the nested vertex type directly.
typedef CGraphics_Model::ModelVertex ModelVertex;

// AddIndexedList passes spring vertices on by casting their pointer, so both structs must agree in
// size and in where each field group starts. These checks stop the build if one struct changes
// without the other, where the cast would otherwise read shifted fields at run time.
static_assert(sizeof(SpringModelVertex) == sizeof(ModelVertex), "spring and model vertices share one layout");
static_assert(offsetof(SpringModelVertex, vNormal) == offsetof(ModelVertex, kNormal), "normal");
static_assert(offsetof(SpringModelVertex, fU) == offsetof(ModelVertex, fU), "texture coordinates");
static_assert(offsetof(SpringModelVertex, vTangent) == offsetof(ModelVertex, kTangent), "tangent");
static_assert(offsetof(SpringModelVertex, vSecond) == offsetof(ModelVertex, kSecond), "second vector");
static_assert(offsetof(SpringModelVertex, fU2) == offsetof(ModelVertex, kSecondUV), "second coordinates");
static_assert(offsetof(SpringModelVertex, fWeight) == offsetof(ModelVertex, fWeight), "weight");

// A wrapper starts with no object and gets one through SetObject; until then this and the other
// forwarding calls answer Res_Error.
Result CPhysics_SpringSystem_PolygonObject::Clear() { return lpObject ? lpObject->Clear() : Res_Error; }

Result CPhysics_SpringSystem_PolygonObject::AddIndexedList(unsigned long dwVertices,
                                                           const SpringModelVertex* lpVertices, unsigned long dwIndices,
                                                           const unsigned long* lpIndices, unsigned long dwPrimitives)
{
    if (!lpObject)
        return Res_Error;
    // No vertex is converted here: the array goes on under the other type, which holds only while
    // the asserts above do.
    return lpObject->AddIndexedList(dwVertices, reinterpret_cast<const ModelVertex*>(lpVertices), dwIndices, lpIndices,
                                    dwPrimitives);
}

Result CPhysics_SpringSystem_PolygonObject::RefreshVertexBuffer()
{
    return lpObject ? lpObject->RefreshVertexBuffer() : Res_Error;
}

CPhysics_SpringSystem_PolygonRenderer::CPhysics_SpringSystem_PolygonRenderer(CGraphics_PolygonRenderer* lpRendererIn)
    : lpRenderer(lpRendererIn)
{
}

CPhysics_SpringSystem_PolygonRenderer::~CPhysics_SpringSystem_PolygonRenderer()
{
    // The wrappers are the only record here of which renderer objects to give back, so this loop
    // has to run before DeleteAll destroys them.
    for (unsigned long i = 0; i < kObjects.GetNumItems(); ++i)
        if (lpRenderer)
            lpRenderer->RemoveRenderingObject(kObjects[i]->GetPolygonObject());
    kObjects.DeleteAll();
}

CSpringSystem_RenderObject* CPhysics_SpringSystem_PolygonRenderer::AddRenderingObject()
{
    CGraphics_PolygonRenderer::CRenderableObject* lpObject = lpRenderer ? lpRenderer->AddRenderingObject() : nullptr;
    if (!lpObject)
        return nullptr;
    CPhysics_SpringSystem_PolygonObject* lpWrapper = kObjects.Add();
    if (!lpWrapper)
    {
        // With no wrapper to remember it, the new renderer object could not be found again, so it
        // goes back at once.
        lpRenderer->RemoveRenderingObject(lpObject);
        return nullptr;
    }
    lpWrapper->SetObject(lpObject);
    return lpWrapper;
}

// Compares addresses only and never reads through lpObject, so a pointer to an object already
// deleted is harmless to look up. 0xFFFFFFFF means not found.
unsigned long CPhysics_SpringSystem_PolygonRenderer::Find(const CSpringSystem_RenderObject* lpObject) const
{
    for (unsigned long i = 0; i < kObjects.GetNumItems(); ++i)
        if (kObjects[i] == lpObject)
            return i;
    return 0xFFFFFFFF;
}

Result CPhysics_SpringSystem_PolygonRenderer::DeleteRenderingObject(CSpringSystem_RenderObject* lpObject)
{
    const unsigned long i = Find(lpObject);
    if (i == 0xFFFFFFFF)
        return Res_Ok;
    // The wrapper is still needed to name the renderer's object, so it is deleted last; after that
    // the caller's pointer is dead.
    if (lpRenderer)
        lpRenderer->RemoveRenderingObject(kObjects[i]->GetPolygonObject());
    kObjects.Delete(i);
    return Res_Ok;
}

CGraphics_PolygonRenderer::CRenderableObject* CPhysics_SpringSystem_PolygonRenderer::GetRenderableObject(
    const CSpringSystem_RenderObject* lpObject) const
{
    const unsigned long i = Find(lpObject);
    return i == 0xFFFFFFFF ? nullptr : kObjects[i]->GetPolygonObject();
}
