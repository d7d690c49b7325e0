// Models: the block form, baking into the static vertex buffer, building
// from vertex and index lists, material sets and the queries over them.
#include "core_graphics_model.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_log.h"
#include "core_graphics_material.h"
#include "core_graphics_system.h"
#include "core_graphics_vertexdeclaration.h"
#include "core_math_system.h"
#include "core_math_text.h"
#include "core_system_init.h"
#include "core_system_log.h"

#include <cmath>
#include <cwchar>

namespace
{
// The rest of the line after the keyword and the blanks that follow it.
const wchar_t* Rest(const wchar_t* lpLine, size_t dwKeywordLength) { return Math_SkipKeyword(lpLine, dwKeywordLength); }

// A stored weight wins when the list reaches this vertex. Otherwise the weight is half the
// vertex's distance from the y axis, clamped to 0..1: x 0.6 and z 0.8 give distance 1 and weight
// 0.5, and from distance 2 on it is 1. The fallback reads the vertex list without a check, so the
// index must already be valid.
float Weight(const CGraphics_Mesh& kMesh, unsigned long dwVertex)
{
    const TArray<CMath_Vector4>& kWeights = *kMesh.GetBlendWeights();
    if (dwVertex < kWeights.GetNumItems())
        return kWeights[dwVertex]->x;
    const CMath_Vector3& p = *(*kMesh.GetVertexList())[dwVertex];
    return Clamp(0.5f * std::sqrt(p.x * p.x + p.z * p.z), 0.0f, 1.0f);
}

// The corner's value in the first channel of the list, through the
// channel's face entry; zero when the channel has no entry for the face.
CMath_Vector3 ChannelValue(const TPArray<CGraphics_Mesh::CMappingChannel>& kChannels, unsigned long dwFace, int k)
{
    // Only the first channel is baked; further channels in the list have no place in ModelVertex.
    if (!kChannels.GetNumItems())
        return CMath_Vector3(0.0f, 0.0f, 0.0f);
    const CGraphics_Mesh::CMappingChannel& c = *kChannels[0];
    if (dwFace >= c.GetFaceList()->GetNumItems())
        return CMath_Vector3(0.0f, 0.0f, 0.0f);
    const CGraphics_Mesh::CMappingChannel::SFace& f = *(*c.GetFaceList())[dwFace];
    unsigned long i = k == 0 ? f.a : k == 1 ? f.b : f.c;
    return i < c.GetVertexList()->GetNumItems() ? *(*c.GetVertexList())[i] : CMath_Vector3(0.0f, 0.0f, 0.0f);
}

// The index of v in the list, appended when no equal one is there.
unsigned long FindOrAdd(TArray<CMath_Vector3>& kList, const CMath_Vector3& v)
{
    // A linear scan per call, so filling a list with n distinct values takes about n * n / 2
    // comparisons. This is meant for building a mesh once, not for use per frame.
    for (unsigned long i = 0; i < kList.GetNumItems(); ++i)
        if (*kList[i] == v)
            return i;
    if (CMath_Vector3* lpNew = kList.Add())
        *lpNew = v;
    return kList.GetNumItems() - 1;
}
} // namespace

// ---------------------------------------------------------------------------
// Parts
// ---------------------------------------------------------------------------
Result CGraphics_Model::CGM_Scene::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    // Cleared first, so that a block without the line yields 0 and not the length of an earlier
    // load.
    fAnimationLength = 0.0f;
    wchar_t szLine[Parser_LineSize];
    // The 19 passed to Rest is the length of the keyword with its colon. Here and in the other
    // loaders the number has to change together with the literal.
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
        if (Math_StartsWith(szLine, L"setanimationlength:"))
            Math_ScanFloats(Rest(szLine, 19), &fAnimationLength, 1);
    return Res_Ok;
}

Result CGraphics_Model::CGM_Scene::Save(CFile_Saver* lpSaver)
{
    lpSaver->StartBlock();
    lpSaver->Write(0, L"setanimationlength: %f", fAnimationLength);
    lpSaver->EndBlock();
    return Res_Ok;
}

Result CGraphics_Model::CMaterialList::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    // The order of the lines is the slot order, and a face's material number picks the slot at
    // that position. Only paths are read here; the material handles are not filled.
    kMaterials.DeleteAll();
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
        if (Math_StartsWith(szLine, L"addmaterial:"))
            if (SMaterial* lpSlot = kMaterials.Add())
                lpSlot->kPath = Rest(szLine, 12);
    return Res_Ok;
}

Result CGraphics_Model::CMaterialList::Save(CFile_Saver* lpSaver)
{
    lpSaver->StartBlock();
    // A slot without a path still gets its line. Leaving it out would move every later slot down
    // by one and give faces the wrong material after a reload.
    for (unsigned long i = 0; i < kMaterials.GetNumItems(); ++i)
        lpSaver->Write(0, L"addmaterial: %s", kMaterials[i]->kPath.Get() ? kMaterials[i]->kPath.Get() : L"");
    lpSaver->EndBlock();
    return Res_Ok;
}

// Marks every group as not baked. RenderMesh and DoesMaterialExistOnMesh both test for -1, so a
// geometry can be queried before its first bake.
void CGraphics_Model::CGeometry::Reset()
{
    for (int i = 0; i < MaxMaterials; ++i)
        iFirstVertex[i] = iNumFaces[i] = -1;
}

Result CGraphics_Model::CGeometry::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    // The old table entries are vertex numbers from a bake of the previous mesh and mean nothing
    // for the new one.
    Reset();
    kMesh.Destroy();
    wchar_t szLine[Parser_LineSize];
    // Mesh loading starts by emptying the mesh, so with several "addmesh:" lines in one block the
    // last one stays.
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
        if (Math_StartsWith(szLine, L"addmesh:"))
            kMesh.Load(lpParser, lpCallback);
    return Res_Ok;
}

// The group tables are not written; baking rebuilds them after a load.
Result CGraphics_Model::CGeometry::Save(CFile_Saver* lpSaver)
{
    lpSaver->StartBlock();
    lpSaver->Write(0, L"addmesh:");
    kMesh.Save(lpSaver);
    lpSaver->EndBlock();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Life as a resource
// ---------------------------------------------------------------------------
CGraphics_Model::CGraphics_Model()
    : kAABB(CMath_Vector3(0.0f, 0.0f, 0.0f), CMath_Vector3(0.0f, 0.0f, 0.0f)), kCentre(0.0f, 0.0f, 0.0f), fRadius(0.0f)
{
}

CGraphics_Model::~CGraphics_Model() { Destroy(); }

Result CGraphics_Model::Create(unsigned long dwFlags)
{
    // Emptying the model before the file is opened means that a failed read leaves no geometry of
    // the previous file behind.
    Destroy();
    CFile_Parser kParser;
    if (kParser.Load(GetName(), 1) != Res_Ok)
    {
        GraphicsLog(Log_Error, L"Core::CGraphics_Model: failed to load model %s", GetName());
        return Res_Error;
    }
    return CreateFromParser(&kParser, dwFlags);
}

Result CGraphics_Model::CreateFromParser(CFile_Parser* lpParser, unsigned long dwFlags)
{
    Destroy();
    if (!lpParser)
        return Res_Error;
    // The name is set before loading because the log lines of the bake and of mesh validation
    // print it.
    SetName(lpParser->GetFilename() ? lpParser->GetFilename() : L"");
    kVertexBuffer.SetGraphicsSystem(m_lpGraphicsSystem);
    kIndexBuffer.SetGraphicsSystem(m_lpGraphicsSystem);
    // Load returns Res_Ok in all cases, so a failure here comes from the bake, for example without
    // a device or material slot. The loaded lists then stay in memory, but the model is not marked
    // initialized.
    if (Load(lpParser, nullptr) != Res_Ok || ReCreate() != Res_Ok)
        return Res_Error;
    // Flags 0x01 load the materials, while 0x81 and 0x80 leave them out. The paths read by Load
    // must be in place by now.
    if ((dwFlags & 0x1) && !(dwFlags & 0x80) && m_lpGraphicsSystem)
        m_lpGraphicsSystem->LoadModelResources(this, 0, 0);
    SetInitialized(1);
    return Res_Ok;
}

Result CGraphics_Model::Destroy()
{
    // The scene record and the model's box, centre and radius are not touched here.
    kGeometries.DeleteAll();
    kMaterialSets.DeleteAll();
    kVertexBuffer.Destroy();
    kIndexBuffer.Destroy();
    kPosGizmos.DeleteAll();
    kAxisGizmos.DeleteAll();
    return Res_Ok;
}

Result CGraphics_Model::Invalidate()
{
    kVertexBuffer.Invalidate();
    kIndexBuffer.Invalidate();
    return Res_Ok;
}

Result CGraphics_Model::Restore()
{
    kVertexBuffer.Restore();
    kIndexBuffer.Restore();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Block form
// ---------------------------------------------------------------------------
Result CGraphics_Model::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    Destroy();
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        // Each nested Load consumes the lines of its own block up to its end, so this loop next
        // sees a line of the model's block again.
        if (Math_StartsWith(szLine, L"addgeometry:"))
        {
            CGeometry* lpGeometry = kGeometries.Add();
            CGeometry kScratch; // keeps the geometry's block from ending the model's
            (lpGeometry ? lpGeometry : &kScratch)->Load(lpParser, lpCallback);
        }
        else if (Math_StartsWith(szLine, L"addscene:"))
            kScene.Load(lpParser, lpCallback);
        else if (Math_StartsWith(szLine, L"addmateriallist:"))
        {
            CMaterialList* lpSet = kMaterialSets.Add();
            // As with geometries, a failed Add must not leave the nested block unread, or its end
            // would be taken for the end of the model.
            CMaterialList kScratch;
            (lpSet ? lpSet : &kScratch)->Load(lpParser, lpCallback);
        }
        else if (Math_StartsWith(szLine, L"addposgizmo:"))
        {
            // Starting from zero gives a defined value to any coordinate the line does not supply.
            CMath_Vector3 v(0.0f, 0.0f, 0.0f);
            Math_ScanFloats(Rest(szLine, 12), v.f, 3);
            if (CMath_Vector3* lpGizmo = kPosGizmos.Add())
                *lpGizmo = v;
        }
        else if (Math_StartsWith(szLine, L"addaxisgizmo:"))
        {
            // The first three floats form the first vector and the last three the second, the
            // order in which Save writes them.
            float f[6] = {};
            Math_ScanFloats(Rest(szLine, 13), f, 6);
            if (CMath_Axis* lpGizmo = kAxisGizmos.Add())
                *lpGizmo = CMath_Axis(CMath_Vector3(f), CMath_Vector3(f + 3));
        }
    }
    // Done after the loop because the geometries, whose boxes and centres it merges, are complete
    // only then.
    ComputeBounds();
    return Res_Ok;
}

// The centre is the plain average of the mesh centres, not the middle of the box, and the radius
// is just large enough to enclose each mesh's sphere from there. Centres at x = 0 and x = 10 with
// radii 1 and 2 give centre 5 and radius max(5 + 1, 5 + 2) = 7.
void CGraphics_Model::ComputeBounds()
{
    unsigned long n = kGeometries.GetNumItems();
    // Avoids the division by zero below; a model without geometry keeps the bounds it had.
    if (n == 0)
        return;
    // Seeding with the first mesh drops the previous box. The loop includes mesh 0 once more,
    // which changes nothing.
    kAABB = kGeometries[0]->kMesh.GetAABB();
    CMath_Vector3 kSum(0.0f, 0.0f, 0.0f);
    for (unsigned long i = 0; i < n; ++i)
    {
        kAABB.IncludeAABB(kGeometries[i]->kMesh.GetAABB());
        kSum += kGeometries[i]->kMesh.GetCentre();
    }
    kCentre = kSum * (1.0f / static_cast<float>(n));
    fRadius = 0.0f;
    for (unsigned long i = 0; i < n; ++i)
    {
        const CGraphics_Mesh& m = kGeometries[i]->kMesh;
        fRadius = Max(fRadius, Magnitude(m.GetCentre() - kCentre) + m.GetRadius());
    }
}

// The sets and the geometries are written in index order, which Load relies on to give them the
// same indices. Outside the editor a baked model has given up its UVs, channels and weights, so
// saving it then writes meshes without them.
Result CGraphics_Model::Save(CFile_Saver* lpSaver)
{
    lpSaver->StartBlock();
    lpSaver->Write(0, L"addscene:");
    kScene.Save(lpSaver);
    for (unsigned long i = 0; i < kMaterialSets.GetNumItems(); ++i)
    {
        lpSaver->Write(0, L"addmateriallist:");
        kMaterialSets[i]->Save(lpSaver);
    }
    for (unsigned long i = 0; i < kGeometries.GetNumItems(); ++i)
    {
        lpSaver->Write(0, L"addgeometry:");
        kGeometries[i]->Save(lpSaver);
    }
    for (unsigned long i = 0; i < kPosGizmos.GetNumItems(); ++i)
        lpSaver->Write(0, L"addposgizmo: %f %f %f", kPosGizmos[i]->x, kPosGizmos[i]->y, kPosGizmos[i]->z);
    for (unsigned long i = 0; i < kAxisGizmos.GetNumItems(); ++i)
    {
        const CMath_Axis& a = *kAxisGizmos[i];
        lpSaver->Write(0, L"addaxisgizmo: %f %f %f %f %f %f", a.kFirst.x, a.kFirst.y, a.kFirst.z, a.kSecond.x,
                       a.kSecond.y, a.kSecond.z);
    }
    lpSaver->EndBlock();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Baking
// ---------------------------------------------------------------------------
Result CGraphics_Model::CheckBakeable(unsigned long* lpNumFaces)
{
    if (!m_lpGraphicsSystem || !m_lpGraphicsSystem->GetDevice())
        return Res_Error;
    // The second test reads set 0 and is reached only when there is one. The two cases are told
    // apart again below: no set logs "material list", a set without slots logs "material".
    if (!kMaterialSets.GetNumItems() || !kMaterialSets[0]->kMaterials.GetNumItems())
    {
        GraphicsLog(Log_Error, L"Core::CGraphics_Model: failed to load model");
        GraphicsLog(Log_Error, kMaterialSets.GetNumItems() ? L"...invalid material '%s'" : L"...invalid material list '%s'",
                    GetName());
        return Res_Error;
    }
    *lpNumFaces = 0;
    // Every mesh is validated before the vertex buffer is created. BakeGroup depends on this, as
    // it follows face, UV and normal indices without checking them.
    for (unsigned long i = 0; i < kGeometries.GetNumItems(); ++i)
    {
        if (kGeometries[i]->kMesh.Validate(GetName(), i) != Res_Ok)
            return Res_Error;
        *lpNumFaces += kGeometries[i]->kMesh.GetNumFaces();
    }
    if (*lpNumFaces == 0)
        return Res_Error;
    // Too many slots is only a warning. With 23 slots the model still bakes, and slots 20 to 22
    // are left out.
    if (kMaterialSets[0]->kMaterials.GetNumItems() > MaxMaterials)
        GraphicsLog(Log_Warning, L"Core::CGraphics_Model: %s has %d material slots; slots from %d on are not drawn", GetName(),
                    static_cast<int>(kMaterialSets[0]->kMaterials.GetNumItems()), static_cast<int>(MaxMaterials));
    return Res_Ok;
}

// Appends one geometry's triangles of material m at position v and returns the next free position.
// Called with v = 300 for 12 matching faces, it records first vertex 300 and face count 12 and
// returns 336.
unsigned long CGraphics_Model::BakeGroup(CGeometry& g, unsigned long m, ModelVertex* lpOut, unsigned long v)
{
    CGraphics_Mesh& kMesh = g.kMesh;
    // After FreeBakingData the faces are still there but the diffuse faces are not, so going on
    // would index an empty list.
    if (!kMesh.GetNumDiffuseFaces())
        return v; // keeps the previous table entries
    unsigned long dwCount = kMesh.GetNumFacesWithMaterial(m);
    g.iFirstVertex[m] = dwCount ? static_cast<int>(v) : -1;
    g.iNumFaces[m] = dwCount ? static_cast<int>(dwCount) : -1;
    // The count in the condition skips the scan when no face uses this material.
    for (unsigned long i = 0; dwCount && i < kMesh.GetNumFaces(); ++i)
    {
        const SGraphics_Face& f = *(*kMesh.GetFaceList())[i];
        if (f.dwMaterial != m)
            continue;
        // Face, diffuse face and face space belong together by sharing the index i, so the three
        // lists must stay parallel.
        const SGraphics_Face& t = *(*kMesh.GetDiffuseFaceList())[i];
        const CGraphics_FaceSpace& s = *(*kMesh.GetNormalList())[i];
        // Positions and UVs are indexed separately, so one position may need several UVs. Each
        // corner is therefore written out as a full record and no vertex is shared between
        // triangles.
        const unsigned long kCorners[3] = {f.a, f.b, f.c}, kUV[3] = {t.a, t.b, t.c};
        for (int k = 0; k < 3; ++k)
        {
            const CMath_Vector3& uv = *(*kMesh.GetDiffuseList())[kUV[k]];
            // Only x and y of the mapping channel are kept, as the second UV pair. The colour
            // channel's value goes into kSecond in the call below.
            CMath_Vector3 uv2 = ChannelValue(*kMesh.GetMappingChannels(), i, k);
            lpOut[v++] = ModelVertex(*(*kMesh.GetVertexList())[kCorners[k]], s.kNormal[k], uv.x, uv.y, s.kTangent[k],
                                     ChannelValue(*kMesh.GetVertexColorChannels(), i, k), CMath_Vector2(uv2.x, uv2.y),
                                     Weight(kMesh, kCorners[k]));
        }
    }
    return v;
}

// Vertices, faces and face spaces are kept, because ray tests and the material queries still read
// them after the bake.
void CGraphics_Model::FreeBakingData()
{
    for (unsigned long i = 0; i < kGeometries.GetNumItems(); ++i)
    {
        CGraphics_Mesh& m = kGeometries[i]->kMesh;
        m.GetDiffuseList()->DeleteAll();
        m.GetDiffuseFaceList()->DeleteAll();
        m.GetMappingChannels()->DeleteAll();
        m.GetVertexColorChannels()->DeleteAll();
        m.GetOcclusion()->DeleteAll();
        m.GetBlendWeights()->DeleteAll();
    }
}

// Validation comes first, then the buffer, then the groups in draw order. The faces counted by
// CheckBakeable size both the buffer and the lock.
Result CGraphics_Model::ReCreate()
{
    unsigned long dwFaces = 0;
    if (CheckBakeable(&dwFaces) != Res_Ok)
        return Res_Error;
    kVertexBuffer.SetGraphicsSystem(m_lpGraphicsSystem);
    // Three vertices for every face, including faces whose material is past the last slot. This is
    // an upper bound: 100 faces with 10 of them past the slots reserve 300 vertices and fill 270.
    if (kVertexBuffer.Create(dwStandardModelLayout, CGraphics_VertexBuffer::Kind_Static, 3 * dwFaces) != Res_Ok)
        return Res_Error;
    ModelVertex* lpOut = static_cast<ModelVertex*>(kVertexBuffer.Lock(3 * dwFaces));
    if (!lpOut)
    {
        GraphicsLog(Log_Error, L"Core::CGraphics_Model: failed to create model vertices");
        return Res_Error;
    }
    unsigned long v = 0;
    unsigned long dwSlots = Min<unsigned long>(kMaterialSets[0]->kMaterials.GetNumItems(), MaxMaterials);
    // Material outside, geometry inside: two slots and two geometries are written as (0,0), (0,1),
    // (1,0), (1,1). Passing v on from call to call keeps the groups adjacent and without gaps.
    for (unsigned long m = 0; m < dwSlots; ++m)
        for (unsigned long g = 0; g < kGeometries.GetNumItems(); ++g)
            v = BakeGroup(*kGeometries[g], m, lpOut, v);
    // The editor keeps these lists so that a model can be edited, saved and baked again.
    if (!gbEditor)
        FreeBakingData();
    kVertexBuffer.UnLock();
    return Res_Ok;
}

Result CGraphics_Model::CreateFromBuffer(const TArray<ModelVertex>& kVertices, const TArray<unsigned long>& kIndices)
{
    // The old content goes before the input is checked, so a refused buffer leaves an empty model.
    Destroy();
    unsigned long dwIndices = kIndices.GetNumItems();
    if (dwIndices % 3)
        GraphicsLog(Log_Warning, L"Core::CGraphics_Model: %d indices are not whole triangles; the last %d are left out",
                    static_cast<int>(dwIndices), static_cast<int>(dwIndices % 3));
    // Drops an incomplete last triangle: 8 indices become 6. The log line above needs the
    // untrimmed count, so it comes first.
    dwIndices -= dwIndices % 3;
    // All indices are checked before a geometry is added, so a bad one cannot leave a half-built
    // mesh.
    for (unsigned long i = 0; i < dwIndices; ++i)
        if (*kIndices[i] >= kVertices.GetNumItems())
        {
            GraphicsLog(Log_Error, L"Core::CGraphics_Model: index %d (%d) is past the %d vertices; the buffer is refused",
                        static_cast<int>(i), static_cast<int>(*kIndices[i]), static_cast<int>(kVertices.GetNumItems()));
            return Res_Error;
        }
    CGeometry* lpGeometry = kGeometries.Add();
    if (!lpGeometry)
        return Res_Error;
    CGraphics_Mesh& m = lpGeometry->kMesh;
    // The channel is optional: if it cannot be added, the mesh is built without second UVs and the
    // null checks below skip them.
    CGraphics_Mesh::CMappingChannel* lpChannel = m.GetMappingChannels()->Add();
    for (unsigned long i = 0; i < dwIndices; i += 3)
    {
        const ModelVertex* p[3] = {kVertices[*kIndices[i]], kVertices[*kIndices[i + 1]], kVertices[*kIndices[i + 2]]};
        unsigned long a[3], t[3], c[3];
        for (int k = 0; k < 3; ++k)
        {
            // Positions, UVs and second UVs are merged separately, each with its own indices. A
            // cube given as 24 vertices with separate corners per side ends up with 8 positions.
            a[k] = FindOrAdd(*m.GetVertexList(), p[k]->kPosition);
            t[k] = FindOrAdd(*m.GetDiffuseList(), CMath_Vector3(p[k]->fU, p[k]->fV, 0.0f));
            c[k] = lpChannel ? FindOrAdd(*lpChannel->GetVertexList(),
                                         CMath_Vector3(p[k]->kSecondUV.x, p[k]->kSecondUV.y, 0.0f))
                             : 0;
        }
        // Material 0 matches the single slot that is added at the end.
        if (SGraphics_Face* lpFace = m.GetFaceList()->Add())
            *lpFace = {a[0], a[1], a[2], 0};
        if (SGraphics_Face* lpFace = m.GetDiffuseFaceList()->Add())
            *lpFace = {t[0], t[1], t[2], 0};
        if (CGraphics_Mesh::CMappingChannel::SFace* lpFace = lpChannel ? lpChannel->GetFaceList()->Add() : nullptr)
            *lpFace = {c[0], c[1], c[2]};
        if (CGraphics_FaceSpace* s = m.GetNormalList()->Add())
        {
            // The face normal is the average of the corner normals and is not rescaled: equal unit
            // normals give length 1, three perpendicular ones about 0.58. kSecond is taken as the
            // binormal here, while the bake fills that field from the colour channel.
            s->kFaceNormal = (p[0]->kNormal + p[1]->kNormal + p[2]->kNormal) * (1.0f / 3.0f);
            for (int k = 0; k < 3; ++k)
                s->kNormal[k] = p[k]->kNormal, s->kTangent[k] = p[k]->kTangent, s->kBinormal[k] = p[k]->kSecond;
        }
    }
    // The mesh's box has to be computed first, since ComputeBounds only merges what the meshes
    // report.
    m.CalculateAABB();
    ComputeBounds();
    // CheckBakeable refuses a model without a slot, so the new geometry needs this one before
    // ReCreate can succeed.
    CMaterialList* lpSet = kMaterialSets.Add();
    SMaterial* lpSlot = lpSet ? lpSet->kMaterials.Add() : nullptr;
    if (!lpSlot)
        return Res_Error;
    lpSlot->kPath = L"unknown";
    return Res_Ok;
}

Result CGraphics_Model::AddMesh(const CGraphics_Mesh* lpMesh)
{
    CGeometry* lpGeometry = lpMesh ? kGeometries.Add() : nullptr;
    if (!lpGeometry)
        return Res_Error;
    // A deep copy, so the caller keeps its own mesh. Nothing is baked here: the new geometry's
    // group tables stay at -1 and it is not drawn until ReCreate has run.
    lpGeometry->kMesh = *lpMesh;
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Material sets
// ---------------------------------------------------------------------------
unsigned long CGraphics_Model::GetNumMaterials() const
{
    // Set 0 decides the slot count for the whole model; the bake uses the same set.
    return kMaterialSets.GetNumItems() ? kMaterialSets[0]->kMaterials.GetNumItems() : 0;
}

Result CGraphics_Model::AddMaterialSet()
{
    unsigned long dwSlots = GetNumMaterials();
    CMaterialList* lpSet = kMaterialSets.Add();
    for (unsigned long i = 0; lpSet && i < dwSlots; ++i)
        if (SMaterial* lpSlot = lpSet->kMaterials.Add())
            lpSlot->kPath = L"unknown";
    return Res_Ok;
}

Result CGraphics_Model::ClearMaterialSet(unsigned long dwSet)
{
    CMaterialList* lpSet = kMaterialSets.Get(dwSet);
    if (!lpSet)
        return Res_Error;
    // The slots themselves stay, because removing one would shift the material numbers that the
    // faces refer to.
    for (unsigned long i = 0; i < lpSet->kMaterials.GetNumItems(); ++i)
    {
        lpSet->kMaterials[i]->kMaterial.Destroy();
        lpSet->kMaterials[i]->kPath = L"unknown";
    }
    return Res_Ok;
}

// Whichever set is at index 0 afterwards is the one that GetNumMaterials and the next bake use.
Result CGraphics_Model::RemoveMaterialSet(unsigned long dwSet) { return kMaterialSets.Delete(dwSet); }

// Writes the same "addmateriallist:" blocks as Save, wrapped in a block of their own that
// LoadMaterialSets reads back.
Result CGraphics_Model::SaveMaterialSets(CFile_Saver* lpSaver)
{
    lpSaver->StartBlock();
    for (unsigned long i = 0; i < kMaterialSets.GetNumItems(); ++i)
    {
        lpSaver->Write(0, L"addmateriallist:");
        kMaterialSets[i]->Save(lpSaver);
    }
    lpSaver->EndBlock();
    return Res_Ok;
}

Result CGraphics_Model::LoadMaterialSets(CFile_Parser* lpParser, int bAppend)
{
    // When appending, set 0 stays in place and the loaded sets follow it. Only paths are loaded,
    // and the vertex buffer is not baked again.
    if (!bAppend)
        kMaterialSets.DeleteAll();
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
        if (Math_StartsWith(szLine, L"addmateriallist:"))
        {
            CMaterialList* lpSet = kMaterialSets.Add();
            CMaterialList kScratch;
            (lpSet ? lpSet : &kScratch)->Load(lpParser, nullptr);
        }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Queries and drawing
// ---------------------------------------------------------------------------
int CGraphics_Model::DoesMaterialExist(unsigned long dwMaterial) const
{
    // Looks at the faces themselves, so it also finds materials that are not baked.
    // DoesMaterialExistOnMesh reads the group tables instead and reports 0 before a bake.
    for (unsigned long i = 0; i < kGeometries.GetNumItems(); ++i)
        if (kGeometries[i]->kMesh.GetNumFacesWithMaterial(dwMaterial))
            return 1;
    return 0;
}

int CGraphics_Model::DoesMaterialExistOnMesh(unsigned long dwMaterial, unsigned long dwGeometry) const
{
    const CGeometry* g = kGeometries.Get(dwGeometry);
    if (!g || dwMaterial >= MaxMaterials || !GetNumMaterials())
        return 0;
    return g->iFirstVertex[dwMaterial] != -1 && g->iNumFaces[dwMaterial] != -1 ? 1 : 0;
}

unsigned long CGraphics_Model::GetMaterialIndex(int bHighest) const
{
    unsigned long dwResult = 0xFFFFFFFF;
    // Needed for the highest index: the start value 0xFFFFFFFF would otherwise beat every face.
    // Faces with materials 2, 5 and 3 give 5 with bHighest 1, and 2 with any other value.
    bool bStarted = false;
    for (unsigned long g = 0; g < kGeometries.GetNumItems(); ++g)
    {
        const TArray<SGraphics_Face>& kFaces = *kGeometries[g]->kMesh.GetFaceList();
        for (unsigned long i = 0; i < kFaces.GetNumItems(); ++i)
        {
            unsigned long m = kFaces[i]->dwMaterial;
            if (!bStarted || (bHighest == 1 ? m > dwResult : m < dwResult))
                dwResult = m, bStarted = true;
        }
    }
    return dwResult;
}

Result CGraphics_Model::RemoveMaterial(unsigned long dwMaterial)
{
    // Closes the gap a removed slot leaves in the numbering: removing 2 turns 0, 2, 3, 5 into 0,
    // 2, 2, 4. Faces that used the removed number keep it. The slots in the sets and the baked
    // group tables are not changed here.
    for (unsigned long g = 0; g < kGeometries.GetNumItems(); ++g)
    {
        TArray<SGraphics_Face>& kFaces = *kGeometries[g]->kMesh.GetFaceList();
        for (unsigned long i = 0; i < kFaces.GetNumItems(); ++i)
            if (kFaces[i]->dwMaterial > dwMaterial)
                --kFaces[i]->dwMaterial;
    }
    return Res_Ok;
}

int CGraphics_Model::BeginAnimated() { return kVertexBuffer.Begin(1) == Res_Ok ? 1 : 0; }

Result CGraphics_Model::RenderMesh(unsigned long dwGeometry, unsigned long dwMaterial)
{
    const CGeometry* g = kGeometries.Get(dwGeometry);
    IDirect3DDevice9* lpDevice = m_lpGraphicsSystem ? m_lpGraphicsSystem->GetDevice() : nullptr;
    // The range test on dwMaterial must stay ahead of the table reads. An empty group returns
    // Res_Ok, so a caller can loop over all pairs of geometry and material without asking first.
    if (!g || !lpDevice || dwMaterial >= MaxMaterials || g->iFirstVertex[dwMaterial] < 0 ||
        g->iNumFaces[dwMaterial] <= 0)
        return Res_Ok;
    // The start is a vertex number but the count is in triangles: first vertex 300 with 12 faces
    // draws vertices 300 to 335. No stream is set here, so the model's vertex buffer has to be
    // bound beforehand.
    lpDevice->DrawPrimitive(D3DPT_TRIANGLELIST, static_cast<UINT>(g->iFirstVertex[dwMaterial]),
                            static_cast<UINT>(g->iNumFaces[dwMaterial]));
    return Res_Ok;
}

float CGraphics_Model::Raycast(const CMath_Vector3& kOrigin, const CMath_Vector3& kDirection) const
{
    // A ray that misses the model's box is answered without testing a single mesh.
    if (CMath_System::DistanceToAABB(kOrigin, kDirection, kAABB, nullptr) < 0.0f)
        return -1.0f;
    float fBest = -1.0f;
    for (unsigned long i = 0; i < kGeometries.GetNumItems(); ++i)
    {
        float d = kGeometries[i]->kMesh.Raycast(kOrigin, kDirection, nullptr);
        // A negative fBest means no hit so far. Mesh results of -1, 7 and 4 give 4; a distance of
        // exactly 0 does not count as a hit.
        if (d > 0.0f && (fBest < 0.0f || d < fBest))
            fBest = d;
    }
    return fBest;
}

Result CGraphics_Model::WriteInfo(const wchar_t* lpTitle, CFile_Saver* lpSaver, int dTable) const
{
    CFile_Saver* s = lpSaver ? lpSaver : Log;
    // Log itself can be null, and then there is nowhere to write, which is not treated as an
    // error.
    if (!s)
        return Res_Ok;
    if (dTable)
        WriteHtmlTableStart(s, lpTitle, 0xEEEEEE, 95);
    s->Write(Log_Header3, L"Meshes");
    s->Write(Log_Normal, L"Number of meshes: <font color=\"#%06x\"><strong>%d</strong></font>", 0xFF6000,
             static_cast<int>(kGeometries.GetNumItems()));
    if (dTable)
        WriteHtmlTableEnd(s);
    return Res_Ok;
}
