// Static models: meshes (geometries), material sets, a scene record and
// position and axis markers, stored as one block. Baking (ReCreate) writes
// every mesh into one static vertex buffer of ModelVertex records grouped by
// material index first, then geometry, so that one geometry's faces of one
// material are drawn with one call (RenderMesh).
//
// A model uses at most MaxMaterials material indices: slots of set 0 from
// MaxMaterials on, and faces whose material is past the last slot, are not
// baked and never drawn. Meshes are checked (CGraphics_Mesh::Validate)
// before they are baked; one that fails refuses the whole model.
#pragma once

#include "core_api.h"
#include "core_file_ioobject.h"
#include "core_graphics_indexbuffer.h"
#include "core_graphics_material.h"
#include "core_graphics_mesh.h"
#include "core_graphics_system_object.h"
#include "core_graphics_vertexbuffer.h"
#include "core_math_aabb.h"
#include "core_system_plugin.h"
#include "core_system_string.h"
#include "core_templates.h"
#include "core_templates_resourcemanager.h"

class CORE_API CGraphics_Model : public CGraphics_System_Object, public CSys_Resource, public CFile_IOObject
{
public:
    enum { MaxMaterials = 20 };

    class CORE_API CGM_Scene : public CFile_IOObject
    {
    public:
        CGM_Scene() : fAnimationLength(0.0f) {}
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;
        float fAnimationLength;
    };

    struct SMaterial
    {
        TResourceManager<CGraphics_Material>::THandleR kMaterial;
        CSys_String kPath;
    };

    // One material set: a slot per material index.
    class CORE_API CMaterialList : public CFile_IOObject
    {
    public:
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;
        TPArray<SMaterial> kMaterials;
    };

    // A mesh with, per material index, the first baked vertex and the face
    // count of its faces of that material (-1 for none).
    class CORE_API CGeometry : public CFile_IOObject
    {
    public:
        CGeometry() { Reset(); }
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;
        void Reset();
        int iFirstVertex[MaxMaterials];
        int iNumFaces[MaxMaterials];
        CGraphics_Mesh kMesh;
    };

    // 68 bytes, the layout dwStandardModelLayout declares.
    struct ModelVertex
    {
        ModelVertex() {}
        ModelVertex(const CMath_Vector3& p, const CMath_Vector3& n, float u, float v, const CMath_Vector3& t,
                    const CMath_Vector3& s)
            : kPosition(p), kNormal(n), fU(u), fV(v), kTangent(t), kSecond(s), kSecondUV(0.0f, 0.0f), fWeight(0.0f)
        {
        }
        ModelVertex(const CMath_Vector3& p, const CMath_Vector3& n, float u, float v, const CMath_Vector3& t,
                    const CMath_Vector3& s, const CMath_Vector2& uv2, float w = 0.0f)
            : kPosition(p), kNormal(n), fU(u), fV(v), kTangent(t), kSecond(s), kSecondUV(uv2), fWeight(w)
        {
        }
        CMath_Vector3 kPosition;
        CMath_Vector3 kNormal;
        float fU, fV;
        CMath_Vector3 kTangent;
        CMath_Vector3 kSecond;
        CMath_Vector2 kSecondUV;
        float fWeight;
    };

    CGraphics_Model();
    ~CGraphics_Model() override;
    CGraphics_Model(const CGraphics_Model&) = delete;
    CGraphics_Model& operator=(const CGraphics_Model&) = delete;

    // Reads the file named by the resource's path, then CreateFromParser.
    Result Create(unsigned long dwFlags) override;
    // Load, ReCreate, then with bit 0x1 and without bit 0x80 the materials
    // (CGraphics_System::LoadModelResources). Res_Error when either fails.
    Result CreateFromParser(CFile_Parser* lpParser, unsigned long dwFlags);
    Result Destroy() override;
    Result Invalidate() override;
    Result Restore() override;

    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    Result Save(CFile_Saver* lpSaver) override;
    // Bakes the vertex buffer (see the top of the file). Outside the editor
    // the UV, channel, occlusion and weight data are freed afterwards, so a
    // second bake writes no vertices.
    Result ReCreate();
    // One geometry from vertices and a triangle list, with de-duplicated
    // positions and UVs and one "unknown" slot. An index past the vertices
    // refuses the buffer; a count that is not a multiple of 3 is trimmed;
    // both with a log line. Does not bake.
    Result CreateFromBuffer(const TArray<ModelVertex>& kVertices, const TArray<unsigned long>& kIndices);
    Result AddMesh(const CGraphics_Mesh* lpMesh);

    CGraphics_Mesh* GetMesh(unsigned long dwIndex) { return &kGeometries[dwIndex]->kMesh; }
    CGeometry* GetGeometry(unsigned long dwIndex) { return kGeometries.Get(dwIndex); }
    unsigned long GetNumMeshes() const { return kGeometries.GetNumItems(); }
    CGraphics_VertexBuffer* GetVB() { return &kVertexBuffer; }
    CGraphics_IndexBuffer* GetIB() { return &kIndexBuffer; }
    CMath_AABB GetAABB() const { return kAABB; }
    const CMath_Vector3& GetCentre() const { return kCentre; }
    float GetRadius() const { return fRadius; }
    CGM_Scene* GetScene() { return &kScene; }
    TArray<CMath_Vector3>* GetPosGizmos() { return &kPosGizmos; }
    TArray<CMath_Axis>* GetAxisGizmos() { return &kAxisGizmos; }

    unsigned long GetNumMaterialSets() const { return kMaterialSets.GetNumItems(); }
    unsigned long GetNumMaterials() const;
    CMaterialList* GetMaterialSet(unsigned long dwSet) { return kMaterialSets.Get(dwSet); }
    // A set with as many "unknown" slots as set 0 (the first set gets none).
    Result AddMaterialSet();
    Result ClearMaterialSet(unsigned long dwSet);
    Result RemoveMaterialSet(unsigned long dwSet);
    Result SaveMaterialSets(CFile_Saver* lpSaver);
    Result LoadMaterialSets(CFile_Parser* lpParser, int bAppend);

    int DoesMaterialExist(unsigned long dwMaterial) const;
    int DoesMaterialExistOnMesh(unsigned long dwMaterial, unsigned long dwGeometry) const;
    // The lowest (or with bHighest 1 the highest) material index of any
    // face; 0xFFFFFFFF without faces.
    unsigned long GetMaterialIndex(int bHighest) const;
    Result RemoveMaterial(unsigned long dwMaterial);

    int BeginAnimated();
    Result EndAnimated() { return Res_Ok; }
    // Draws the group of one geometry and material from the current stream;
    // nothing for an empty group or an index out of range.
    Result RenderMesh(unsigned long dwGeometry, unsigned long dwMaterial);
    float Raycast(const CMath_Vector3& kOrigin, const CMath_Vector3& kDirection) const;
    Result WriteInfo(const wchar_t* lpTitle, CFile_Saver* lpSaver, int dTable) const;

private:
    Result CheckBakeable(unsigned long* lpNumFaces);
    unsigned long BakeGroup(CGeometry& kGeometry, unsigned long dwMaterial, ModelVertex* lpOut, unsigned long v);
    void FreeBakingData();
    void ComputeBounds();

    CGM_Scene kScene;
    TPArray<CGeometry> kGeometries;
    TPArray<CMaterialList> kMaterialSets;
    TArray<CMath_Vector3> kPosGizmos;
    TArray<CMath_Axis> kAxisGizmos;
    CGraphics_VertexBuffer kVertexBuffer;
    CGraphics_IndexBuffer kIndexBuffer;
    CMath_AABB kAABB;
    CMath_Vector3 kCentre;
    float fRadius;
};

static_assert(sizeof(CGraphics_Model::ModelVertex) == 68, "baked vertices are 68 bytes");
