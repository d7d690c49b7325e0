// Geometry built at run time (particle meshes, terrain and water pieces,
// spring meshes, editor helpers): renderable objects of model vertices and
// 32-bit indices, copied on demand into their own dynamic buffers and drawn
// through the model renderer with one material or a draw list of material
// ranges. Vertices are in world coordinates: every draw uses the identity
// frame as its vector space.
//
// The geometry operations never touch the buffers: call RefreshVertexBuffer
// after changing an object and before drawing it. Objects survive a device
// reset (Invalidate releases their buffers, Restore makes them again at
// their sizes and refills them from the lists).
//
// Every draw fills the renderer's one SModelRenderDataEx from the scene
// record: the single-material draw in the full form (also the point lights,
// the per-draw callback, texture slots 8 to 11, and fresh caches), the
// draw-list and sub-object draws in the short form (members the short form
// does not take keep what an earlier draw left). One to ten shader values
// become "param_0" onward; any other count leaves the parameters as they
// were.
#pragma once

#include "core_api.h"
#include "core_graphics_indexbuffer.h"
#include "core_graphics_material.h"
#include "core_graphics_model.h"
#include "core_graphics_modelrenderer.h"
#include "core_graphics_system_object.h"
#include "core_graphics_vertexbuffer.h"
#include "core_math_vector.h"
#include "core_templates.h"
#include "core_templates_resourcemanager.h"

class CORE_API CGraphics_PolygonRenderer : public CGraphics_System_Object
{
public:
    typedef TResourceManager<CGraphics_Material>::THandleR MaterialRef;
    typedef CEngine_ModelRenderer::SSceneRenderData SSceneRenderData;

    class CORE_API CRenderableObject
    {
    public:
        CRenderableObject();
        ~CRenderableObject();
        CRenderableObject(const CRenderableObject&) = delete;
        CRenderableObject& operator=(const CRenderableObject&) = delete;

        // Three vertices (tangent (0, 0, 1), second vector (1, 0, 0)) and the
        // indices n, n + 2, n + 1: stored as p0, p2, p1. One primitive.
        Result AddTriangle(const CMath_Vector3& p0, const CMath_Vector3& p1, const CMath_Vector3& p2,
                           const CMath_Vector3& kNormal, const CMath_Vector2& t0, const CMath_Vector2& t1,
                           const CMath_Vector2& t2);
        // Normal (0, 1, 0), texture coordinates (0, 0), (1, 0), (1, 1).
        Result AddTriangle(const CMath_Vector3& p0, const CMath_Vector3& p1, const CMath_Vector3& p2);
        // Four vertices and the indices n, n + 3, n + 2, n, n + 2, n + 1: the
        // triangles (p0, p3, p2) and (p0, p2, p1). Two primitives.
        Result AddQuad(const CMath_Vector3& p0, const CMath_Vector3& p1, const CMath_Vector3& p2,
                       const CMath_Vector3& p3, const CMath_Vector3& kNormal, const CMath_Vector3& kTangent,
                       const CMath_Vector3& kSecond, const CMath_Vector2& t0, const CMath_Vector2& t1,
                       const CMath_Vector2& t2, const CMath_Vector2& t3, float fWeight);
        // Tangent Normalize(p1 - p0), second vector normal x tangent, weight 0.
        Result AddQuad(const CMath_Vector3& p0, const CMath_Vector3& p1, const CMath_Vector3& p2,
                       const CMath_Vector3& p3, const CMath_Vector3& kNormal, const CMath_Vector2& t0,
                       const CMath_Vector2& t1, const CMath_Vector2& t2, const CMath_Vector2& t3);
        // Normal (0, 1, 0), texture coordinates (0, 0), (1, 0), (1, 1), (0, 1).
        Result AddQuad(const CMath_Vector3& p0, const CMath_Vector3& p1, const CMath_Vector3& p2,
                       const CMath_Vector3& p3);
        // Onto existing vertices the indices are offset by the vertex count
        // before the call; onto an empty list they are copied unchanged.
        // Null lists with a non-zero count add nothing of that list.
        Result AddIndexedList(unsigned long dwNumVertices, const CGraphics_Model::ModelVertex* lpVertices,
                              unsigned long dwNumIndices, const unsigned long* lpIndices, unsigned long dwPrimitives);
        // Appends the model's first mesh at the offset, its faces in their
        // order, and takes the first material of the first set. Texture
        // coordinates and face-space vectors are taken where the mesh has
        // them, else (0, 0) and normal (0, 1, 0), tangent (0, 0, 1), second
        // vector (1, 0, 0); without a material set the material is left
        // empty. Res_Error for a null model or one without meshes, and for
        // faces that index past the mesh's vertices (nothing appended).
        Result InsertModel(CGraphics_Model* lpModel, CMath_Vector3 kOffset);
        Result PregenerateVertices(unsigned long dwCount);
        Result PregenerateIndices(unsigned long dwCount);
        Result SetMaterial(MaterialRef kMaterial);
        // Counts and the first vertex to 0; memory and buffers kept.
        Result Clear();
        // The lists into the buffers (each grows to fit); nothing without
        // vertices; a failed lock skips that copy.
        Result RefreshVertexBuffer();
        Result Invalidate();
        Result Restore();
        Result Destroy();

        CGraphics_VertexBuffer* GetVB() { return &kVertexBuffer; }
        CGraphics_IndexBuffer* GetIB() { return &kIndexBuffer; }
        unsigned long GetNumVertices() const { return kVertices.GetNumItems(); }
        unsigned long GetNumIndices() const { return kIndices.GetNumItems(); }
        unsigned long GetNumPrimitives() const { return dwPrimitives; }
        const CGraphics_Model::ModelVertex* GetVertex(unsigned long i) const { return kVertices.Get(i); }
        const unsigned long* GetIndex(unsigned long i) const { return kIndices.Get(i); }
        MaterialRef& GetMaterial() { return kMaterial; }
        TArray<CGraphics_Model::ModelVertex>* GetVertexList() { return &kVertices; }
        TArray<unsigned long>* GetIndexList() { return &kIndices; }
        Result SetNumPrimitives(unsigned long dwCount)
        {
            dwPrimitives = dwCount;
            return Res_Ok;
        }

    private:
        friend class CGraphics_PolygonRenderer;
        void AddVertex(const CMath_Vector3& p, const CMath_Vector3& n, const CMath_Vector2& t,
                       const CMath_Vector3& kTangent, const CMath_Vector3& kSecond, float fWeight);

        MaterialRef kMaterial;
        CGraphics_VertexBuffer kVertexBuffer;
        CGraphics_IndexBuffer kIndexBuffer;
        TArray<CGraphics_Model::ModelVertex> kVertices;
        TArray<unsigned long> kIndices;
        unsigned long dwPrimitives;
        unsigned long dwFirstVertex;
    };

    // One range of a draw list; the entry holds a reference to its material.
    struct CORE_API SDrawListData
    {
        SDrawListData() : dwStartIndex(0), dwPrimitives(0), dwThird(0) {}
        MaterialRef kMaterial;
        unsigned long dwStartIndex;
        // 0 skips the entry.
        unsigned long dwPrimitives;
        // Carried with the entry, not read here.
        unsigned long dwThird;
    };

    struct CORE_API SSubObjectRenderData
    {
        SSubObjectRenderData() : lpObject(nullptr), dNoMultiSampling(0), lpShaderValues(nullptr), dwNumShaderValues(0)
        {
        }
        CRenderableObject* lpObject;
        int dNoMultiSampling;
        const CMath_Vector4* lpShaderValues;
        unsigned long dwNumShaderValues;
    };

    CGraphics_PolygonRenderer();
    ~CGraphics_PolygonRenderer() override;
    CGraphics_PolygonRenderer(const CGraphics_PolygonRenderer&) = delete;
    CGraphics_PolygonRenderer& operator=(const CGraphics_PolygonRenderer&) = delete;

    // Stores the system; always Res_Ok.
    Result Create(CGraphics_System* lpSystem);
    Result Destroy() { return DeleteAllRenderingObjects(); }
    Result DeleteAllRenderingObjects();
    Result Invalidate();
    Result Restore();
    Result RefreshAllVertexBuffers();

    // A new object with buffers for 4 vertices and 4 indices; null (with a
    // log line) when its vertex buffer cannot be made.
    CRenderableObject* AddRenderingObject();
    // Deletes the object when it is one of this renderer's; Res_Ok always.
    Result RemoveRenderingObject(CRenderableObject* lpObject);
    // Its list position, or 0xFFFFFFFF.
    unsigned long GetRenderingObjectIndex(const CRenderableObject* lpObject) const;
    unsigned long GetNumRenderingObjects() const { return kObjects.GetNumItems(); }
    // Counts the calls that deleted every object (DeleteAllRenderingObjects,
    // Destroy): a holder of objects whose count changed holds none any more.
    unsigned long GetGeneration() const { return dwGeneration; }
    CRenderableObject* GetRenderingObject(unsigned long dwIndex) const { return kObjects.Get(dwIndex); }

    // Single-material draws: Res_Error without object, system, primitives or
    // material. A failed index-buffer bind skips the draw with Res_Ok.
    Result RenderObject(const SSceneRenderData* lpScene, CRenderableObject* lpObject, int dNoMultiSampling,
                        const CMath_Vector4* lpShaderValues, unsigned long dwNumShaderValues);
    Result RenderObject(const SSceneRenderData* lpScene, CRenderableObject* lpObject, int dNoMultiSampling)
    {
        return RenderObject(lpScene, lpObject, dNoMultiSampling, nullptr, 0);
    }
    Result RenderObject(const SSceneRenderData* lpScene, CRenderableObject* lpObject)
    {
        return RenderObject(lpScene, lpObject, 0, nullptr, 0);
    }
    // By list position; Res_Error past the end.
    Result RenderObject(const SSceneRenderData* lpScene, unsigned long dwIndex);
    // Draw-list draws: each entry with primitives in its material, from its
    // start index. Res_Error without scene, system, object or list.
    Result RenderObject(const SSceneRenderData* lpScene, CRenderableObject* lpObject, const SDrawListData* lpList,
                        unsigned long dwEntries, const CMath_Vector4* lpShaderValues, unsigned long dwNumShaderValues);
    Result RenderObject(const SSceneRenderData* lpScene, CRenderableObject* lpObject, const SDrawListData* lpList,
                        unsigned long dwEntries)
    {
        return RenderObject(lpScene, lpObject, lpList, dwEntries, nullptr, 0);
    }
    Result RenderAllObjects(const SSceneRenderData* lpScene);

    // BeginSubObjectRendering once, RenderSubObject per index range,
    // EndSubObjectRendering at the end.
    Result BeginSubObjectRendering(const SSceneRenderData* lpScene, SSubObjectRenderData& kSub);
    Result RenderSubObject(const SSceneRenderData* lpScene, SSubObjectRenderData& kSub, MaterialRef kMaterial,
                           unsigned long dwStartIndex, unsigned long dwPrimitives, const CMath_Vector4* lpShaderValues,
                           unsigned long dwNumShaderValues);
    Result EndSubObjectRendering() { return Res_Ok; }

    // The record the draws fill, for inspection.
    const CEngine_ModelRenderer::SModelRenderDataEx& GetRenderData() const { return kRenderData; }

private:
    void FillRecord(const SSceneRenderData* lpScene, CRenderableObject* lpObject, int bFull);
    void SetShaderValues(const CMath_Vector4* lpValues, unsigned long dwCount);
    void ResetCaches();
    Result DrawBound(CRenderableObject* lpObject, float fTime);

    CEngine_ModelRenderer::SModelRenderDataEx kRenderData;
    CMath_VectorSpace kIdentitySpace;
    TPArray<CRenderableObject> kObjects;
    unsigned long dwGeneration = 0;
};
