// The spring system's drawing seam served by the graphics system's polygon
// renderer: each mesh's render object is one of the renderer's renderable
// objects, filled with the mesh's 68-byte vertices as they are (the spring
// vertex and the model vertex share the standard model layout). The owner
// gives the objects their material (GetRenderableObject) and draws them with
// the polygon renderer like any other object.
//
// The adapter holds the objects it handed out until the mesh gives them
// back or the adapter goes; the polygon renderer must outlive it (the
// graphics system's Destroy deletes all its objects, so destroy the spring
// system or detach its renderer first).
#pragma once

#include "core_graphics_polygonrenderer.h"
#include "core_templates.h"
#include "ulmex_physics_api.h"
#include "ulmex_physics_springsystem.h"

class ULMEX_PHYSICS_API CPhysics_SpringSystem_PolygonObject : public CSpringSystem_RenderObject
{
public:
    CPhysics_SpringSystem_PolygonObject() : lpObject(nullptr) {}

    // Empties the object's lists (its buffers keep their size).
    Result Clear() override;
    // The vertices and indices appended to the object's lists.
    Result AddIndexedList(unsigned long dwVertices, const SpringModelVertex* lpVertices, unsigned long dwIndices,
                          const unsigned long* lpIndices, unsigned long dwPrimitives) override;
    Result RefreshVertexBuffer() override;

    CGraphics_PolygonRenderer::CRenderableObject* GetPolygonObject() const { return lpObject; }
    void SetObject(CGraphics_PolygonRenderer::CRenderableObject* lpNew) { lpObject = lpNew; }

private:
    CGraphics_PolygonRenderer::CRenderableObject* lpObject;
};

class ULMEX_PHYSICS_API CPhysics_SpringSystem_PolygonRenderer : public CSpringSystem_Renderer
{
public:
    explicit CPhysics_SpringSystem_PolygonRenderer(CGraphics_PolygonRenderer* lpRenderer);
    // Gives every object still handed out back to the polygon renderer.
    ~CPhysics_SpringSystem_PolygonRenderer() override;
    CPhysics_SpringSystem_PolygonRenderer(const CPhysics_SpringSystem_PolygonRenderer&) = delete;
    CPhysics_SpringSystem_PolygonRenderer& operator=(const CPhysics_SpringSystem_PolygonRenderer&) = delete;

    // A new renderable object of the polygon renderer; null without renderer
    // or when the renderer cannot make one.
    CSpringSystem_RenderObject* AddRenderingObject() override;
    // Removes the object from the polygon renderer; an object this adapter
    // did not hand out changes nothing. Res_Ok.
    Result DeleteRenderingObject(CSpringSystem_RenderObject* lpObject) override;

    // The polygon renderer's object behind one this adapter handed out, or
    // null.
    CGraphics_PolygonRenderer::CRenderableObject* GetRenderableObject(const CSpringSystem_RenderObject* lpObject) const;
    unsigned long GetNumObjects() const { return kObjects.GetNumItems(); }
    CGraphics_PolygonRenderer* GetPolygonRenderer() const { return lpRenderer; }

private:
    unsigned long Find(const CSpringSystem_RenderObject* lpObject) const;

    CGraphics_PolygonRenderer* lpRenderer;
    TPArray<CPhysics_SpringSystem_PolygonObject> kObjects;
};
