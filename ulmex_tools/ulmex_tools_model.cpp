// Model building from ASE scenes and DirectX text meshes (see the header for
// the conventions).
#include "ulmex_tools_model.h"

#include "ulmex_tools_ase.h"
#include "ulmex_tools_x.h"

#include "core_file_saver.h"
#include "core_graphics_model.h"
#include "core_system_loglevels.h"
#include "core_system_text.h"

#include <algorithm>
#include <cstdio>
#include <vector>

// Turns parsed scene documents into engine meshes, material slots and gizmos. For an ASE scene one
// mesh is appended per geometry object; BuildMesh first lets PlanFaces decide which faces are
// usable, and the fill functions share that plan so that faces, UV faces and normal records stay
// in step. After the last mesh the material ids are renumbered across the whole model, slots are
// added for them, and helpers become gizmos. DirectX meshes take a shorter path through
// BuildXMesh, without plan, materials or gizmos. Both paths fill the mesh that AppendGeometry has
// just put at the end of the model.
typedef CFileFormat_Ase Ase;

namespace
{
// Swapping two axes changes the handedness of the space, while FillFaces keeps the corner order of
// the document. (1, 2, 3) becomes (1, 3, 2), and a second call gives the original back.
CMath_Vector3 Converted(const CMath_Vector3& v) { return CMath_Vector3(v.x, v.z, v.y); }

// Mirrors the second component about 0.5 and leaves the others alone: 0.25 becomes 0.75. Tiled
// coordinates are not clamped, so 1.5 becomes -0.5.
CMath_Vector3 Flipped(const CMath_Vector3& v) { return CMath_Vector3(v.x, 1.0f - v.y, v.z); }

// One key of any of the three kinds is enough; FillVertices uses the answer to decide whether the
// vertices go through the node matrix.
bool HasKeys(const Ase::CASEAnimation& kAnimation)
{
    return kAnimation.aPositions.GetNumItems() || kAnimation.aRotations.GetNumItems() ||
           kAnimation.aScales.GetNumItems();
}

// Which faces of an ASE mesh enter the model: those whose corners lie inside
// the vertex list and whose texture face, when there is one, lies inside the
// UV list.
struct SFacePlan
{
    // Ascending, without duplicates. Position i here is the face number in the built mesh, the
    // value is the face number in the document.
    std::vector<unsigned long> kKept; // document face indices, in order
    unsigned long dwPadded = 0;       // kept faces without a texture face of their own
    bool bTextureFaces = false;       // the mesh gets UV faces
};

// The indices are unsigned, so the upper bound is the whole test; with n = 0 no corner passes.
bool Inside(unsigned long a, unsigned long b, unsigned long c, unsigned long n) { return a < n && b < n && c < n; }

// Example with 4 vertices, faces (0,1,2), (1,2,4), (0,2,3) and two valid texture faces: face 1 is
// dropped because 4 is not below 4, face 2 stays but has no texture face, so kKept is {0, 2} and
// dwPadded is 1.
SFacePlan PlanFaces(const Ase::CASEMesh& kMesh)
{
    SFacePlan kPlan;
    const unsigned long dwVertices = kMesh.aVertices.GetNumItems();
    const unsigned long dwUVs = kMesh.aTVertices.GetNumItems();
    const unsigned long dwTFaces = kMesh.aTFaces.GetNumItems();
    // UV faces need UVs to point at; without any the texture faces are left out.
    kPlan.bTextureFaces = dwTFaces && dwUVs;
    kPlan.kKept.reserve(kMesh.aFaces.GetNumItems());
    for (unsigned long i = 0; i < kMesh.aFaces.GetNumItems(); ++i)
    {
        const Ase::CASEFace& f = *kMesh.aFaces[i];
        // Tested before the texture face, so that a dropped face is never counted as padded.
        if (!Inside(f.dwA, f.dwB, f.dwC, dwVertices))
            continue;
        // Texture faces pair with faces by index. When the mesh gets no UV faces, their corners
        // are not looked at and cannot cause a face to be dropped.
        if (kPlan.bTextureFaces && i < dwTFaces)
        {
            const Ase::CASETFace& t = *kMesh.aTFaces[i];
            if (!Inside(t.dwA, t.dwB, t.dwC, dwUVs))
                continue;
        }
        else if (kPlan.bTextureFaces)
            ++kPlan.dwPadded;
        kPlan.kKept.push_back(i);
    }
    return kPlan;
}

// Copies the vertices in full, including those that no kept face uses, so the corner indices of
// the faces stay valid without remapping.
void FillVertices(CGraphics_Mesh& kMesh, const Ase::CASEGeomObject& kObject, float fScale)
{
    const Ase::CASEMesh& kSource = kObject.Mesh;
    TArray<CMath_Vector3>& kVertices = *kMesh.GetVertexList();
    if (kVertices.CreateMultiple(kSource.aVertices.GetNumItems()) != Res_Ok)
        return;
    // Objects with animation keys get their vertices moved by a matrix built from the node's
    // negated position and rotation; the others keep the coordinates of the document.
    const bool bLocal = HasKeys(kObject.Animation);
    CMath_Matrix4x4 m;
    if (bLocal)
        m = MatrixTranslate(-kObject.Node.vPos) * MatrixAxisRotate(-kObject.Node.vRotAxis, -kObject.Node.fRotAngle);
    for (unsigned long i = 0; i < kSource.aVertices.GetNumItems(); ++i)
    {
        // The matrix is in scene axes, so it has to be applied before the axes are swapped. The
        // scale comes last and therefore covers the node offset as well.
        CMath_Vector3 v = *kSource.aVertices[i];
        if (bLocal)
            v = PushInMatrix(v, m);
        *kVertices[i] = Converted(v) * fScale;
    }
}

// Writes the kept faces without gaps, in plan order. The material id is still the document's here;
// RenumberMaterials replaces it once the meshes are built.
void FillFaces(CGraphics_Mesh& kMesh, const Ase::CASEMesh& kSource, const SFacePlan& kPlan)
{
    const unsigned long n = static_cast<unsigned long>(kPlan.kKept.size());
    if (kMesh.GetFaceList()->CreateMultiple(n) != Res_Ok)
        return;
    for (unsigned long i = 0; i < n; ++i)
    {
        const Ase::CASEFace& f = *kSource.aFaces[kPlan.kKept[i]];
        *(*kMesh.GetFaceList())[i] = SGraphics_Face{f.dwA, f.dwB, f.dwC, f.dwMaterialId};
    }
}

// Serves texture channels, whose coordinates need the flip. Vertex colours have the same list
// layout but are copied in FillTextureSpace, since the flip would change their second component.
void CopyChannel(CGraphics_Mesh::CMappingChannel& kChannel, const Ase::CASEMappingChannel& kSource)
{
    TArray<CMath_Vector3>& kVertices = *kChannel.GetVertexList();
    if (kVertices.CreateMultiple(kSource.aTVertices.GetNumItems()) == Res_Ok)
        for (unsigned long i = 0; i < kSource.aTVertices.GetNumItems(); ++i)
            *kVertices[i] = Flipped(*kSource.aTVertices[i]);
    TArray<CGraphics_Mesh::CMappingChannel::SFace>& kFaces = *kChannel.GetFaceList();
    if (kFaces.CreateMultiple(kSource.aTFaces.GetNumItems()) == Res_Ok)
        for (unsigned long i = 0; i < kSource.aTFaces.GetNumItems(); ++i)
        {
            const Ase::CASEMappingChannel::SFace& f = *kSource.aTFaces[i];
            *kFaces[i] = {f.dwA, f.dwB, f.dwC};
        }
}

// The engine's "diffuse" lists hold the UVs and UV faces. UVs are copied in full so that texture
// corners keep their numbers, while the UV faces follow the plan and match the face list index by
// index.
void FillTextureSpace(CGraphics_Mesh& kMesh, const Ase::CASEMesh& kSource, const SFacePlan& kPlan)
{
    TArray<CMath_Vector3>& kUVs = *kMesh.GetDiffuseList();
    if (kUVs.CreateMultiple(kSource.aTVertices.GetNumItems()) == Res_Ok)
        for (unsigned long i = 0; i < kSource.aTVertices.GetNumItems(); ++i)
            *kUVs[i] = Flipped(*kSource.aTVertices[i]);
    const unsigned long n = static_cast<unsigned long>(kPlan.kKept.size());
    if (kPlan.bTextureFaces && kMesh.GetDiffuseFaceList()->CreateMultiple(n) == Res_Ok)
        for (unsigned long i = 0; i < n; ++i)
        {
            const unsigned long dwFace = kPlan.kKept[i];
            // The default for padded faces: all corners on UV 0. That index exists, because
            // bTextureFaces requires at least one UV.
            SGraphics_Face kFace = {0, 0, 0, 0};
            if (dwFace < kSource.aTFaces.GetNumItems())
            {
                const Ase::CASETFace& t = *kSource.aTFaces[dwFace];
                kFace = SGraphics_Face{t.dwA, t.dwB, t.dwC, 0};
            }
            *(*kMesh.GetDiffuseFaceList())[i] = kFace;
        }
    for (unsigned long i = 0; i < kSource.apMappingChannels.GetNumItems(); ++i)
        if (CGraphics_Mesh::CMappingChannel* lpChannel = kMesh.GetMappingChannels()->Add())
            CopyChannel(*lpChannel, *kSource.apMappingChannels[i]);
    // Tested before the channel is added, so a mesh without colours or without colour faces gets
    // no empty colour channel.
    if (!kSource.aCVertices.GetNumItems() || !kSource.aCFaces.GetNumItems())
        return;
    CGraphics_Mesh::CMappingChannel* lpColours = kMesh.GetVertexColorChannels()->Add();
    if (!lpColours)
        return;
    TArray<CMath_Vector3>& kColours = *lpColours->GetVertexList();
    if (kColours.CreateMultiple(kSource.aCVertices.GetNumItems()) == Res_Ok)
        for (unsigned long i = 0; i < kSource.aCVertices.GetNumItems(); ++i)
            *kColours[i] = *kSource.aCVertices[i];
    TArray<CGraphics_Mesh::CMappingChannel::SFace>& kFaces = *lpColours->GetFaceList();
    if (kFaces.CreateMultiple(kSource.aCFaces.GetNumItems()) == Res_Ok)
        for (unsigned long i = 0; i < kSource.aCFaces.GetNumItems(); ++i)
            *kFaces[i] = {kSource.aCFaces[i]->dwA, kSource.aCFaces[i]->dwB, kSource.aCFaces[i]->dwC};
}

// Keeps normal records aligned with the kept faces. With 3 faces, 4 records and face 1 dropped,
// kRecords is {0, 2, 3}: records 0 and 2 belong to the two kept faces, and record 3, which has no
// face, follows them. As kKept ascends, faces without a record are at its end, so a short record
// list still matches the first faces.
void FillNormals(CGraphics_Mesh& kMesh, const Ase::CASEMesh& kSource, const SFacePlan& kPlan)
{
    std::vector<unsigned long> kRecords;
    kRecords.reserve(kPlan.kKept.size());
    for (unsigned long dwFace : kPlan.kKept)
        if (dwFace < kSource.aFaceNormals.GetNumItems())
            kRecords.push_back(dwFace);
    // Records of faces that do not exist keep their place after the faces.
    for (unsigned long i = static_cast<unsigned long>(kSource.aFaces.GetNumItems());
         i < kSource.aFaceNormals.GetNumItems(); ++i)
        kRecords.push_back(i);
    TArray<CGraphics_FaceSpace>& kSpaces = *kMesh.GetNormalList();
    if (kSpaces.CreateMultiple(static_cast<unsigned long>(kRecords.size())) != Res_Ok)
        return;
    const CMath_Vector3 kZero(0.0f, 0.0f, 0.0f);
    for (unsigned long i = 0; i < kRecords.size(); ++i)
    {
        const Ase::CASEMesh::SFaceNormals& kSourceSpace = *kSource.aFaceNormals[kRecords[i]];
        CGraphics_FaceSpace& kSpace = *kSpaces[i];
        kSpace.kFaceNormal = Converted(kSourceSpace.vNormal);
        for (int k = 0; k < 3; ++k)
        {
            kSpace.kNormal[k] = Converted(kSourceSpace.vVertexNormals[k]);
            // Tangents and binormals start at zero; BuildMesh has them calculated as its last
            // step.
            kSpace.kTangent[k] = kZero;
            kSpace.kBinormal[k] = kZero;
        }
    }
}

// Faces whose three UVs coincide, reported to the log (and the console).
void CheckUVs(CGraphics_Mesh& kMesh, const SAseModelOptions& kOptions)
{
    const TArray<CMath_Vector3>& kUVs = *kMesh.GetDiffuseList();
    const TArray<CMath_Vector3>& kVertices = *kMesh.GetVertexList();
    // The shortest of the three lists limits the check, so a mesh without normal records or
    // without UV faces is not checked.
    const unsigned long n = std::min(std::min(kMesh.GetNumNormals(), kMesh.GetNumDiffuseFaces()), kMesh.GetNumFaces());
    unsigned long dwWarnings = 0;
    for (unsigned long i = 0; i < n; ++i)
    {
        const SGraphics_Face& t = *(*kMesh.GetDiffuseFaceList())[i];
        const SGraphics_Face& f = *(*kMesh.GetFaceList())[i];
        // A list whose CreateMultiple failed may be shorter than the plan assumed, so the corners
        // are tested again before the lookups below.
        if (!Inside(t.a, t.b, t.c, kUVs.GetNumItems()) || !Inside(f.a, f.b, f.c, kVertices.GetNumItems()))
            continue;
        const CMath_Vector3 &a = *kUVs[t.a], &b = *kUVs[t.b], &c = *kUVs[t.c];
        if (!(a == b) || !(a == c))
            continue;
        ++dwWarnings;
        if (Log)
        {
            // The number counts the faces of the built mesh: when document face 1 was dropped,
            // document face 2 is reported as 1.
            Log->Write(Log_Warning, L"Normal Warning: face %d", static_cast<int>(i));
            Log->Write(Log_Normal, L"...a_uv = %f %f %f", a.x, a.y, a.z);
            Log->Write(Log_Normal, L"...b_uv = %f %f %f", b.x, b.y, b.z);
            Log->Write(Log_Normal, L"...c_uv = %f %f %f", c.x, c.y, c.z);
            const CMath_Vector3 &va = *kVertices[f.a], &vb = *kVertices[f.b], &vc = *kVertices[f.c];
            Log->Write(Log_Normal, L"...a_v = %f %f %f", va.x, va.y, va.z);
            Log->Write(Log_Normal, L"...b_v = %f %f %f", vb.x, vb.y, vb.z);
            Log->Write(Log_Normal, L"...c_v = %f %f %f", vc.x, vc.y, vc.z);
        }
        if (kOptions.bConsole)
            wprintf(L"...normal warning on face: %d\n", static_cast<int>(i));
    }
    if (!Log)
        return;
    // The total is written when there was a warning, the blank line after it for each mesh checked
    // while a log exists.
    if (dwWarnings)
        Log->Write(Log_Error, L"Warnings: %d", static_cast<int>(dwWarnings));
    Log->Write(Log_Normal, L"");
}

// Silent when the plan changed nothing. The subtraction for dwDropped cannot wrap, because kKept
// holds at most one entry per document face.
void ReportPlan(const Ase::CASEGeomObject& kObject, unsigned long dwMesh, const SFacePlan& kPlan)
{
    const unsigned long dwFaces = kObject.Mesh.aFaces.GetNumItems();
    const unsigned long dwDropped = dwFaces - static_cast<unsigned long>(kPlan.kKept.size());
    const bool bTFacesLost = kObject.Mesh.aTFaces.GetNumItems() && !kPlan.bTextureFaces;
    if (!dwDropped && !kPlan.dwPadded && !bTFacesLost)
        return;
    if (Log)
        Log->Write(Log_Warning,
                   L"ulmex_tools: mesh %lu (%s): %lu of %lu faces dropped (corners outside their lists), %lu texture "
                   L"faces padded, %lu texture faces without texture vertices left out",
                   dwMesh, kObject.strName.Get(), dwDropped, dwFaces, kPlan.dwPadded,
                   bTFacesLost ? static_cast<unsigned long>(kObject.Mesh.aTFaces.GetNumItems()) : 0ul);
}

// The order matters: the plan precedes the functions that use it, the UV check needs normals, UV
// faces and faces in place, and tangents come after the normals. dwMesh is the index of the object
// in the scene and serves the log line.
void BuildMesh(CGraphics_Mesh& kMesh, const Ase::CASEGeomObject& kObject, unsigned long dwMesh,
               const SAseModelOptions& kOptions)
{
    const SFacePlan kPlan = PlanFaces(kObject.Mesh);
    ReportPlan(kObject, dwMesh, kPlan);
    FillVertices(kMesh, kObject, kOptions.fScale);
    FillFaces(kMesh, kObject.Mesh, kPlan);
    FillTextureSpace(kMesh, kObject.Mesh, kPlan);
    FillNormals(kMesh, kObject.Mesh, kPlan);
    CheckUVs(kMesh, kOptions);
    // CreateMultiple makes the records first, one per face, for the calculation to fill. It comes
    // after CheckUVs, so meshes whose normals are computed here have not been through the UV
    // check.
    if (kOptions.bComputeMissingNormals && !kMesh.GetNumNormals() && kMesh.GetNumFaces() &&
        kMesh.GetNormalList()->CreateMultiple(kMesh.GetNumFaces()) == Res_Ok)
        kMesh.CalculateVertexAndPolyNormals();
    kMesh.CalculateTangentsAndBinormals();
}

// Each id becomes its rank among the ids the model's faces use; gives the
// number of distinct ids.
unsigned long RenumberMaterials(CGraphics_Model& kModel)
{
    // Ids 7, 7, 2, 7 of one mesh are collected as 7, 2, 7, because dwLast skips repeats within a
    // run and keeps the vector short. Sorted and made unique they are {2, 7}, so 2 becomes 0 and 7
    // becomes 1.
    std::vector<unsigned long> kIds;
    for (unsigned long m = 0; m < kModel.GetNumMeshes(); ++m)
    {
        const TArray<SGraphics_Face>& kFaces = *kModel.GetMesh(m)->GetFaceList();
        unsigned long dwLast = 0xFFFFFFFF;
        for (unsigned long i = 0; i < kFaces.GetNumItems(); ++i)
            if (kFaces[i]->dwMaterial != dwLast)
                kIds.push_back(dwLast = kFaces[i]->dwMaterial);
    }
    std::sort(kIds.begin(), kIds.end());
    kIds.erase(std::unique(kIds.begin(), kIds.end()), kIds.end());
    // A second pass is needed because a rank is known only once the ids of the last mesh are in.
    // Meshes that the model already held are renumbered along with the new ones.
    for (unsigned long m = 0; m < kModel.GetNumMeshes(); ++m)
    {
        TArray<SGraphics_Face>& kFaces = *kModel.GetMesh(m)->GetFaceList();
        for (unsigned long i = 0; i < kFaces.GetNumItems(); ++i)
            kFaces[i]->dwMaterial = static_cast<unsigned long>(
                std::lower_bound(kIds.begin(), kIds.end(), kFaces[i]->dwMaterial) - kIds.begin());
    }
    return static_cast<unsigned long>(kIds.size());
}

// The slots follow the ranks given by RenumberMaterials: slot i stands for material i. With no ids
// at all there is still one slot.
void AddMaterialSlots(CGraphics_Model& kModel, unsigned long dwSlots)
{
    const unsigned long dwSets = kModel.GetNumMaterialSets();
    kModel.AddMaterialSet();
    // The result of AddMaterialSet is not used; an unchanged count tells that no set was added,
    // and then no slots are made.
    if (kModel.GetNumMaterialSets() == dwSets)
        return;
    CGraphics_Model::CMaterialList* lpFirst = kModel.GetMaterialSet(0);
    for (unsigned long i = 0; i < std::max(dwSlots, 1ul); ++i)
        if (CGraphics_Model::SMaterial* lpSlot = lpFirst->kMaterials.Add())
            lpSlot->kPath = L"unknown";
}

// The class names are compared with their quotes, so strClass must still carry them. Helpers of
// other classes are passed over.
void AddGizmos(CGraphics_Model& kModel, CFileFormat_Ase& kScene, float fScale)
{
    for (unsigned long i = 0; i < kScene.aHelpers.GetNumItems(); ++i)
    {
        const Ase::CASEHelper& kHelper = *kScene.aHelpers[i];
        if (RecognizeString(L"\"PointHelper\"", kHelper.strClass.Get()))
        {
            if (CMath_Vector3* lpGizmo = kModel.GetPosGizmos()->Add())
                *lpGizmo = Converted(kHelper.Node.vPos) * fScale;
        }
        else if (RecognizeString(L"\"Tape\"", kHelper.strClass.Get()))
        {
            // Element 8 starts the third row of the four-column matrix. Its first three values are
            // the axis direction in scene space; swapped and negated, (0, 0, 1) becomes (0, -1,
            // 0). It is not scaled, unlike the position.
            const float* lpRow = kHelper.Node.mTransform.f + 8;
            if (CMath_Axis* lpGizmo = kModel.GetAxisGizmos()->Add())
                *lpGizmo = CMath_Axis(Converted(kHelper.Node.vPos) * fScale,
                                      -Converted(CMath_Vector3(lpRow[0], lpRow[1], lpRow[2])));
        }
    }
}

// Adds the mesh empty; the caller then fills the model's last mesh in place. On false that mesh
// would be an older one, so callers must not touch it.
bool AppendGeometry(CGraphics_Model& kModel)
{
    CGraphics_Mesh kEmpty;
    return kModel.AddMesh(&kEmpty) == Res_Ok;
}
} // namespace

Result CreateModelFromASE(CGraphics_Model& kModel, CFileFormat_Ase& kScene, const SAseModelOptions& kOptions)
{
    // An object whose mesh cannot be added is skipped, but still gets its progress dot.
    for (unsigned long i = 0; i < kScene.aGeomObjects.GetNumItems(); ++i)
    {
        if (AppendGeometry(kModel))
            BuildMesh(*kModel.GetMesh(kModel.GetNumMeshes() - 1), *kScene.aGeomObjects[i], i, kOptions);
        if (kOptions.bConsole)
            wprintf(L".");
    }
    if (kOptions.bConsole)
        wprintf(L"]\n");
    // Has to wait until the last mesh is built: the ranks depend on the ids of all meshes, and the
    // argument gives the slot count.
    AddMaterialSlots(kModel, RenumberMaterials(kModel));
    if (kOptions.bConsole)
    {
        const wchar_t* lpName = kOptions.lpFileName ? kOptions.lpFileName : L"";
        if (Log)
            Log->Write(Log_Header3, L"Converting %s", lpName);
        wprintf(L"Converting %ls\n", lpName);
    }
    AddGizmos(kModel, kScene, kOptions.fScale);
    return Res_Ok;
}

Result CreateModelFromASE(CGraphics_Model& kModel, CFileFormat_Ase& kScene, float fScale)
{
    // The plain variant: no computed normals, no console output and no file name.
    SAseModelOptions kOptions = {fScale, 0, 0, nullptr};
    return CreateModelFromASE(kModel, kScene, kOptions);
}

namespace
{
// A polygon (5, 6, 7, 8) gives the triangles (5, 6, 7) and (5, 7, 8). Polygons with fewer than
// three corners give none, as k starts at 2.
void BuildXMesh(CGraphics_Mesh& kMesh, const CFileFormat_X::CXMesh& kSource)
{
    const unsigned long dwVertices = kSource.aVertices.GetNumItems();
    *kMesh.GetVertexList() = kSource.aVertices;
    std::vector<SGraphics_Face> kTriangles;
    for (unsigned long i = 0; i < kSource.aFaces.GetNumItems(); ++i)
    {
        const TArray<unsigned long>& kCorners = kSource.aFaces[i]->aIndices;
        for (unsigned long k = 2; k < kCorners.GetNumItems(); ++k)
            kTriangles.push_back(SGraphics_Face{*kCorners[0], *kCorners[k - 1], *kCorners[k], 0});
    }
    const unsigned long n = static_cast<unsigned long>(kTriangles.size());
    if (kMesh.GetFaceList()->CreateMultiple(n) == Res_Ok && kMesh.GetDiffuseFaceList()->CreateMultiple(n) == Res_Ok)
        for (unsigned long i = 0; i < n; ++i)
        {
            *(*kMesh.GetFaceList())[i] = kTriangles[i];
            *(*kMesh.GetDiffuseFaceList())[i] = SGraphics_Face{kTriangles[i].a, kTriangles[i].b, kTriangles[i].c, 0};
        }
    // The UV faces reuse the vertex indices: the coordinates are padded to
    // one per vertex.
    TArray<CMath_Vector3>& kUVs = *kMesh.GetDiffuseList();
    const unsigned long dwGiven = kSource.aTexCoords.GetNumItems();
    // With 8 vertices and 6 coordinates, UVs 6 and 7 become zero, so every vertex index is also a
    // valid UV index. Coordinates beyond the vertex count are kept.
    if (kUVs.CreateMultiple(std::max(dwVertices, dwGiven)) == Res_Ok)
        for (unsigned long i = 0; i < kUVs.GetNumItems(); ++i)
            *kUVs[i] = i < dwGiven ? *kSource.aTexCoords[i] : CMath_Vector3(0.0f, 0.0f, 0.0f);
    kMesh.CalculateTangentsAndBinormals();
}
} // namespace

Result CreateModelFromX(CGraphics_Model& kModel, CFileFormat_X& kMeshes, int bConsole)
{
    // No plan is needed here, because the reader has already dropped polygons with corners outside
    // the vertex list.
    for (unsigned long i = 0; i < kMeshes.aMeshes.GetNumItems(); ++i)
    {
        if (AppendGeometry(kModel))
            BuildXMesh(*kModel.GetMesh(kModel.GetNumMeshes() - 1), *kMeshes.aMeshes[i]);
        if (bConsole)
            wprintf(L".");
    }
    return Res_Ok;
}
