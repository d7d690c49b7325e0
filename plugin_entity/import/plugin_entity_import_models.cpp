// The ASE model import of the entity design panel: every textured geometry
// object of a scene export becomes one ".model" (in its own pivot's frame,
// or its parent's) and one cooked physics mesh, with the axis and unit
// conventions that the hierarchy import shares.
#include "plugin_entity_import_frames.h"

#include "core_graphics_mesh.h"
#include "core_system_log.h"

#include <algorithm>
#include <string>
#include <vector>

// Converts the objects of an ASE scene one at a time and saves each to a file of its own. An
// object passes through a fixed chain: its name is checked, its placement worked out, unusable
// faces dropped, the mesh filled, material ids packed and normals and tangents settled, before the
// cooked mesh and the model are written. An object that fails an early check is passed over and
// the loop goes on. The axis swap, unit scale and projection at the top also serve the shared
// frame helpers, so a change there moves nodes and meshes alike.
typedef CFileFormat_Ase Ase;

// [SECTION] Conventions

CMath_Vector3 CDialog_EntityDesign::MaxToVector(const CMath_Vector3& v) { return CMath_Vector3(v.x, v.z, v.y); }

CMath_Vector3 CDialog_EntityDesign::MaxUnitsToVector(const CMath_Vector3& v)
{
    // The y and z axes change places and 100 units become 1: (100, 200, 50) gives (1, 0.5, 2).
    // This is for positions; directions take MaxToVector, which swaps without scaling.
    return CMath_Vector3(v.x * 0.01f, v.z * 0.01f, v.y * 0.01f);
}

CMath_Vector3 CDialog_EntityDesign::GlobalToLocal(const CMath_Vector3& v, const CMath_VectorSpace& kFrame)
{
    // Dot products undo the frame's rotation only while its axes are unit length and at right
    // angles. No origin is subtracted, so a point must be made relative to the pivot first. With
    // right = (0, 0, 1), the vector (0, 0, 5) gets x = 5.
    return CMath_Vector3(DotProduct(v, kFrame.kRight), DotProduct(v, kFrame.kUp), DotProduct(v, kFrame.kFront));
}

unsigned long CDialog_EntityDesign::GetNamedGeometryNodeIndex(CFileFormat_Ase& kScene, const wchar_t* lpName)
{
    // 0xFFFFFFFF fails the bounds tests that callers make before they use the index.
    return lpName ? kScene.GetNamedGeomObjectIndex(lpName) : 0xFFFFFFFF;
}

namespace
{
const wchar_t* Text(const CSys_String& s) { return s.Get() ? s.Get() : L""; }

// The name with every double quote removed.
std::wstring Unquoted(const CSys_String& kName)
{
    std::wstring s(Text(kName));
    s.erase(std::remove(s.begin(), s.end(), L'"'), s.end());
    return s;
}

// One file-name component: not empty, no separator, drive or wildcard, not
// "." or "..", no control characters.
bool IsFileComponent(const std::wstring& s)
{
    if (s.empty() || s == L"." || s == L"..")
        return false;
    // The double quote is not in this list because Unquoted has already removed it, so the name
    // has to go through there first.
    for (wchar_t c : s)
        if (c < 32 || wcschr(L"\\/:*?<>|", c))
            return false;
    return true;
}

// With a count of 0 this is false for any corners.
bool Inside(unsigned long a, unsigned long b, unsigned long c, unsigned long n) { return a < n && b < n && c < n; }
} // namespace

// [SECTION] Mesh building

namespace aseimport
{
std::vector<unsigned long> KeptFaces(const Ase::CASEMesh& m)
{
    // Holds source face numbers in rising order rather than copies, so that a face's texture face
    // and normal record can still be found by the same number.
    std::vector<unsigned long> k;
    k.reserve(m.aFaces.GetNumItems());
    const unsigned long dwUVs = m.aTVertices.GetNumItems();
    for (unsigned long i = 0; i < m.aFaces.GetNumItems(); ++i)
    {
        const Ase::CASEFace& f = *m.aFaces[i];
        if (!Inside(f.dwA, f.dwB, f.dwC, m.aVertices.GetNumItems()))
            continue;
        // A face without a texture face passes. FillMesh gives it corners 0, 0, 0, which needs at
        // least one texture vertex to exist.
        if (i < m.aTFaces.GetNumItems() && !Inside(m.aTFaces[i]->dwA, m.aTFaces[i]->dwB, m.aTFaces[i]->dwC, dwUVs))
            continue;
        k.push_back(i);
    }
    return k;
}

void FillMesh(CGraphics_Mesh& kMesh, const Ase::CASEMesh& m, const std::vector<unsigned long>& kKept,
              const SPlacement& kAt)
{
    const unsigned long n = static_cast<unsigned long>(kKept.size());
    TArray<CMath_Vector3>& kVertices = *kMesh.GetVertexList();
    TArray<CMath_Vector3>& kUVs = *kMesh.GetDiffuseList();
    // Vertices and texture vertices keep their full counts, used or not, because the faces' corner
    // numbers are copied unchanged. Only the per-face lists shrink to the kept faces. Filling
    // starts only when all five lists were made.
    if (kVertices.CreateMultiple(m.aVertices.GetNumItems()) != Res_Ok ||
        kUVs.CreateMultiple(m.aTVertices.GetNumItems()) != Res_Ok ||
        kMesh.GetFaceList()->CreateMultiple(n) != Res_Ok || kMesh.GetDiffuseFaceList()->CreateMultiple(n) != Res_Ok ||
        kMesh.GetNormalList()->CreateMultiple(n) != Res_Ok)
        return;
    // Scale and swap come first because kAt.p is in engine units. With unturned axes and a pivot
    // of (1, 0, 0), the ASE vertex (150, 0, 0) becomes (0.5, 0, 0).
    for (unsigned long i = 0; i < m.aVertices.GetNumItems(); ++i)
        *kVertices[i] = CDialog_EntityDesign::GlobalToLocal(
            CDialog_EntityDesign::MaxUnitsToVector(*m.aVertices[i]) - kAt.p, kAt.F);
    for (unsigned long i = 0; i < m.aTVertices.GetNumItems(); ++i)
    {
        // A v of 0.25 becomes 0.75; u and the third coordinate are kept.
        const CMath_Vector3& t = *m.aTVertices[i];
        *kUVs[i] = CMath_Vector3(t.x, 1.0f - t.y, t.z);
    }
    bool bRecords = true;
    for (unsigned long i = 0; i < n; ++i)
    {
        // i counts kept faces, dwFace is the number in the source. With faces 0 and 2 kept, i = 1
        // reads face, texture face and normals at 2.
        const unsigned long dwFace = kKept[i];
        const Ase::CASEFace& f = *m.aFaces[dwFace];
        *(*kMesh.GetFaceList())[i] = SGraphics_Face{f.dwA, f.dwB, f.dwC, f.dwMaterialId};
        SGraphics_Face t{0, 0, 0, 0};
        if (dwFace < m.aTFaces.GetNumItems())
            t = SGraphics_Face{m.aTFaces[dwFace]->dwA, m.aTFaces[dwFace]->dwB, m.aTFaces[dwFace]->dwC, 0};
        *(*kMesh.GetDiffuseFaceList())[i] = t;
        CGraphics_FaceSpace& s = *(*kMesh.GetNormalList())[i];
        // Cleared for each face, since tangents and binormals are not set here and normals stay
        // unset when a record is missing.
        const CMath_Vector3 kZero(0.0f, 0.0f, 0.0f);
        s.kFaceNormal = kZero;
        for (int k = 0; k < 3; ++k)
            s.kNormal[k] = s.kTangent[k] = s.kBinormal[k] = kZero;
        // One missing record decides for the whole mesh: later faces are not copied, and the
        // normals are computed after the loop, so recorded and computed ones are not mixed.
        bRecords = bRecords && dwFace < m.aFaceNormals.GetNumItems();
        if (!bRecords)
            continue;
        const Ase::CASEMesh::SFaceNormals& r = *m.aFaceNormals[dwFace];
        // Normals are directions, so they are swapped and turned into the frame but neither scaled
        // nor moved by the pivot.
        s.kFaceNormal = CDialog_EntityDesign::GlobalToLocal(CDialog_EntityDesign::MaxToVector(r.vNormal), kAt.F);
        for (int k = 0; k < 3; ++k)
            s.kNormal[k] =
                CDialog_EntityDesign::GlobalToLocal(CDialog_EntityDesign::MaxToVector(r.vVertexNormals[k]), kAt.F);
    }
    if (!bRecords)
        kMesh.CalculateVertexAndPolyNormals();
}
} // namespace aseimport

using aseimport::KeptFaces;
using aseimport::SPlacement;
using aseimport::FillMesh;

namespace
{

// Each material id becomes its rank among the ids the faces use (the
// order kept, every value from 0 to the largest used); one material list
// of that many "unknown" slots.
void NormaliseMaterials(CGraphics_Model& kModel)
{
    // Ids are gathered from all meshes before any face is changed, so an id gets the same rank in
    // every mesh.
    std::vector<unsigned long> kIds;
    for (unsigned long g = 0; g < kModel.GetNumMeshes(); ++g)
    {
        const TArray<SGraphics_Face>& kFaces = *kModel.GetMesh(g)->GetFaceList();
        for (unsigned long i = 0; i < kFaces.GetNumItems(); ++i)
            if (kIds.empty() || kIds.back() != kFaces[i]->dwMaterial) // runs of one id count once
                kIds.push_back(kFaces[i]->dwMaterial);
    }
    // Sorting comes first, as unique drops only neighbouring duplicates and lower_bound needs the
    // order. Ids 7, 2, 7, 5 leave the list 2, 5, 7, so 2 becomes 0, 5 becomes 1 and 7 becomes 2,
    // with three slots. Every id is in the list, so the rank is exact.
    std::sort(kIds.begin(), kIds.end());
    kIds.erase(std::unique(kIds.begin(), kIds.end()), kIds.end());
    for (unsigned long g = 0; g < kModel.GetNumMeshes(); ++g)
    {
        TArray<SGraphics_Face>& kFaces = *kModel.GetMesh(g)->GetFaceList();
        for (unsigned long i = 0; i < kFaces.GetNumItems(); ++i)
            kFaces[i]->dwMaterial = static_cast<unsigned long>(
                std::lower_bound(kIds.begin(), kIds.end(), kFaces[i]->dwMaterial) - kIds.begin());
    }
    // The old count is the index of the new set; if the count does not grow, no set was added and
    // there is nothing to fill.
    const unsigned long dwSets = kModel.GetNumMaterialSets();
    kModel.AddMaterialSet();
    if (kModel.GetNumMaterialSets() == dwSets)
        return;
    CGraphics_Model::CMaterialList* lpList = kModel.GetMaterialSet(dwSets);
    // At least one slot is made, even for a model without faces.
    for (size_t i = 0; i < std::max<size_t>(kIds.size(), 1); ++i)
        if (CGraphics_Model::SMaterial* lpSlot = lpList->kMaterials.Add())
            lpSlot->kPath = L"unknown";
}

void NameMaterials(CGraphics_Model& kModel, const wchar_t* lpPath)
{
    // All slots of all sets get the same path, whatever their rank.
    for (unsigned long s = 0; s < kModel.GetNumMaterialSets(); ++s)
    {
        CGraphics_Model::CMaterialList* lpList = kModel.GetMaterialSet(s);
        for (unsigned long i = 0; i < lpList->kMaterials.GetNumItems(); ++i)
            lpList->kMaterials[i]->kPath = lpPath;
    }
}
} // namespace

// [SECTION] ImportModelsFromAse

Result CDialog_EntityDesign::ImportModelsFromAse(CFileFormat_Ase& kScene, const wchar_t* lpFolder, int bSmooth,
                                                 TPArray<CSys_String>* lpWritten)
{
    if (Log)
        Log->Write(Log_Header3, L"Converting ASE Hierarchy models");
    // A parent counts only if its index lies inside the graph, the test ImportHierarchyFromAse
    // makes too. With no graph or an empty one, each object stays in its own pivot's frame.
    const unsigned long dwGraphNodes = GetGraph() ? GetGraph()->GetNumItems() : 0;
    for (unsigned long i = 0; i < kScene.aGeomObjects.GetNumItems(); ++i)
    {
        const Ase::CASEGeomObject& o = *kScene.aGeomObjects[i];
        // Objects without texture data are passed over with no log line. The test also guarantees
        // the texture vertex 0 that FillMesh may fall back on.
        if (!o.Mesh.aTVertices.GetNumItems() || !o.Mesh.aTFaces.GetNumItems())
            continue;
        const std::wstring kName = Unquoted(o.strName);
        if (!IsFileComponent(kName))
        {
            if (Log)
                Log->Write(Log_Error, L"...object %lu skipped: its name is no file name: [%.200s]", i, Text(o.strName));
            continue;
        }
        SPlacement kAt{MaxUnitsToVector(o.Node.vPos), AseNodeFrame(o.Node)};
        const unsigned long q = o.strParent.IsClear() ? 0xFFFFFFFF : GetNamedGeometryNodeIndex(kScene, o.strParent.Get());
        if (q < dwGraphNodes && q < kScene.aGeomObjects.GetNumItems())
        {
            AseToParentFrame(kAt.p, kAt.F, kScene.aGeomObjects[q]->Node);
        }
        const std::vector<unsigned long> kKept = KeptFaces(o.Mesh);
        if (kKept.size() != o.Mesh.aFaces.GetNumItems() && Log)
            Log->Write(Log_Warning, L"...object %lu: %lu of %lu faces dropped (corners outside their lists)", i,
                       static_cast<unsigned long>(o.Mesh.aFaces.GetNumItems() - kKept.size()),
                       static_cast<unsigned long>(o.Mesh.aFaces.GetNumItems()));
        // Stops before any file is written, so the object leaves neither a model nor a cooked
        // mesh.
        if (kKept.empty())
        {
            if (Log)
                Log->Write(Log_Error, L"...object %lu skipped: no face is left to write", i);
            continue;
        }
        CGraphics_Model kModel;
        CGraphics_Mesh kEmpty;
        if (kModel.AddMesh(&kEmpty) != Res_Ok)
            continue;
        // Filled through the model's own mesh list, since the later steps and the save work on
        // kModel.
        FillMesh(*kModel.GetMesh(0), o.Mesh, kKept, kAt);
        NormaliseMaterials(kModel);
        for (unsigned long g = 0; g < kModel.GetNumMeshes(); ++g)
        {
            // Replaces the normals FillMesh took from the file. Tangents and binormals come after
            // it, once the normals are final.
            if (bSmooth == 1)
                kModel.GetMesh(g)->CalculateVertexAndPolyNormals();
            kModel.GetMesh(g)->CalculateTangentsAndBinormals();
        }
        // Both files share this stem: folder "models" and object "crate" give models\crate.cooked
        // and models\crate.model.
        const std::wstring kBase = std::wstring(lpFolder ? lpFolder : L"") + L"\\" + kName;
        // Cooking runs while the material slots still read "unknown"; the path is put in before
        // the save. Its outcome does not affect whether the model is saved.
        if (bCookOnImport)
            ExportPhysicsMesh(&kModel, (kBase + L".cooked").c_str(), 0);
        NameMaterials(kModel, L"materials\\kyr\\nature\\rock_tiles_a\\rock_a.material");
        const std::wstring kPath = kBase + L".model";
        if (Log)
            Log->Write(Log_Normal, L"saving model: [%s]", kPath.c_str());
        // A failed save is logged and the loop goes on. Only paths that were saved are added to
        // lpWritten.
        if (kModel.SaveToFile(kPath.c_str()) != Res_Ok)
        {
            if (Log)
                Log->Write(Log_Error, L"...could not save the model: [%s]", kPath.c_str());
        }
        else if (lpWritten)
            if (CSys_String* lpEntry = lpWritten->Add())
                *lpEntry = kPath.c_str();
    }
    // Res_Ok comes back even when objects were skipped or not saved, so a caller that needs to
    // know compares lpWritten with what it expected.
    return Res_Ok;
}
