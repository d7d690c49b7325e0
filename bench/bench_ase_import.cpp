// The entity editor's ASE imports on the generated grid scenes
// (bench_ase_scene.h) of about 100,000 and 200,000 faces:
// - ImportModelsFromAse with the cook switched off, beside the model
//   converter's path (CreateModelFromASE with the tool's switches and the
//   save), from the same document in the same run;
// - ExportPhysicsMesh of the imported model (weld, cook, write), beside
//   plain Bullet building its collision mesh from the same triangles
//   (btTriangleIndexVertexArray and btBvhTriangleMeshShape);
// - the weld at 20,000 faces beside Bullet's own welding
//   (btTriangleMesh::addTriangle with vertex removal).
// Best of three each (the two model paths in turns, each into a new file).
// The scenes are written into the working folder and removed afterwards.
#include "bench_ase_scene.h"
#include "bench_clock.h"

#include "plugin_entity_dialogs_design.h"
#include "ulmex_tools_ase.h"
#include "ulmex_tools_model.h"

#include "core_file_saver.h"
#include "core_graphics_model.h"

#include <btBulletCollisionCommon.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace
{
struct SFigures
{
    unsigned long dwFaces = 0;
    double dOurs = 0, dTool = 0, dCook = 0, dBullet = 0;
};

// The model converter's path into a file.
void ToolPath(CFileFormat_Ase& kScene, const wchar_t* lpPath)
{
    CFile_Saver kFile;
    if (kFile.Save(lpPath, 0) != Res_Ok)
        return;
    kFile.Write(0, L"addmodel:");
    CGraphics_Model kModel;
    SAseModelOptions kOptions = {0.01f, 1, 0, L"bench"};
    CreateModelFromASE(kModel, kScene, kOptions);
    kModel.Save(&kFile);
    kFile.Close();
}

// Seconds of one call.
template <class F> double Timed(F kWork)
{
    const double d0 = Now();
    kWork();
    return Now() - d0;
}

double BulletMesh(CGraphics_Model& kModel)
{
    CGraphics_Mesh* m = kModel.GetMesh(0);
    return BestTime(3, [&] {
        btTriangleIndexVertexArray kArray(static_cast<int>(m->GetNumFaces()),
                                          reinterpret_cast<int*>(&(*m->GetFaceList())[0]->a), sizeof(SGraphics_Face),
                                          static_cast<int>(m->GetVertexList()->GetNumItems()),
                                          &(*m->GetVertexList())[0]->x, sizeof(CMath_Vector3));
        btBvhTriangleMeshShape kShape(&kArray, true);
    });
}

SFigures Measure(unsigned n)
{
    SFigures f;
    const std::string kScenePath = "bench_ase_import_" + std::to_string(n) + ".ase";
    if (!benchase::WriteAseGrid(kScenePath.c_str(), n))
        return f;
    CFileFormat_Ase kScene;
    const std::wstring kWide(kScenePath.begin(), kScenePath.end());
    kScene.LoadFromFile(kWide.c_str(), nullptr);
    CreateDirectoryW(L"bench_ase_import", nullptr);
    CDialog_EntityDesign kDesign;
    kDesign.SetCookOnImport(0);
    // Both in turns, each into a new file (the old ones removed untimed), best of three.
    f.dOurs = f.dTool = 1e9;
    for (int r = 0; r < 3; ++r)
    {
        DeleteFileW(L"bench_ase_import\\Grid.model");
        DeleteFileW(L"bench_ase_import\\tool.model");
        f.dOurs = std::min(f.dOurs, Timed([&] { kDesign.ImportModelsFromAse(kScene, L"bench_ase_import", 0, nullptr); }));
        f.dTool = std::min(f.dTool, Timed([&] { ToolPath(kScene, L"bench_ase_import\\tool.model"); }));
    }
    CGraphics_Model kModel;
    kModel.LoadFromFile(L"bench_ase_import\\Grid.model", nullptr);
    f.dwFaces = kModel.GetNumMeshes() ? kModel.GetMesh(0)->GetNumFaces() : 0;
    if (f.dwFaces)
    {
        f.dCook = BestTime(3, [&] { kDesign.ExportPhysicsMesh(&kModel, L"bench_ase_import\\Grid.cooked", 0); });
        f.dBullet = BulletMesh(kModel);
    }
    DeleteFileW(kWide.c_str());
    for (const wchar_t* lpFile : {L"Grid.model", L"Grid.cooked", L"tool.model"})
        DeleteFileW((std::wstring(L"bench_ase_import\\") + lpFile).c_str());
    return f;
}

// The first dwFaces faces of the grid: our weld (through the export) and
// Bullet's own, which searches its vertex list for every corner.
void Welding(unsigned long dwFaces)
{
    const unsigned n = 100; // 20,000 faces
    CGraphics_Model kModel;
    CGraphics_Mesh kMesh;
    for (unsigned i = 0; i < (n + 1) * (n + 1); ++i)
        *kMesh.GetVertexList()->Add() = CMath_Vector3((i % (n + 1)) * 0.0125f, ((i * 7919u) % 1000) * 1e-5f,
                                                      (i / (n + 1)) * 0.0125f);
    unsigned v[3];
    for (unsigned f = 0; f < dwFaces; ++f)
    {
        benchase::GridFace(f, n, v);
        *kMesh.GetFaceList()->Add() = SGraphics_Face{v[0], v[1], v[2], 0};
    }
    kModel.AddMesh(&kMesh);
    CDialog_EntityDesign kDesign;
    const double dOurs = BestTime(3, [&] { kDesign.ExportPhysicsMesh(&kModel, L"bench_ase_import\\weld.cooked", 0); });
    const TArray<CMath_Vector3>& p = *kMesh.GetVertexList();
    const double dBullet = BestTime(1, [&] {
        btTriangleMesh kBullet(true, false);
        for (unsigned f = 0; f < dwFaces; ++f)
        {
            benchase::GridFace(f, n, v);
            kBullet.addTriangle(btVector3(p[v[0]]->x, p[v[0]]->y, p[v[0]]->z),
                                btVector3(p[v[2]]->x, p[v[2]]->y, p[v[2]]->z),
                                btVector3(p[v[1]]->x, p[v[1]]->y, p[v[1]]->z), true);
        }
    });
    std::printf("weld of %lu faces: ours %.3f s, btTriangleMesh::addTriangle(..., true) %.3f s\n", dwFaces, dOurs,
                dBullet);
    std::printf("welding, Bullet / ours: %.2f (target >= 1)\n", dBullet / (dOurs > 0 ? dOurs : 1e-9));
    DeleteFileW(L"bench_ase_import\\weld.cooked");
    RemoveDirectoryW(L"bench_ase_import");
}
} // namespace

int main()
{
    const SFigures a = Measure(224); // 100,352 faces
    const SFigures b = Measure(316); // 199,712 faces
    if (!a.dwFaces || !b.dwFaces)
    {
        std::printf("the grid scenes could not be written or imported\n");
        return 1;
    }
    for (const SFigures* f : {&a, &b})
        std::printf("%lu faces: import %.3f s, tool path %.3f s; physics mesh %.3f s, Bullet mesh %.3f s\n",
                    f->dwFaces, f->dOurs, f->dTool, f->dCook, f->dBullet);
    std::printf("model import, tool / ours: %.2f (target >= 0.8)\n", b.dTool / b.dOurs);
    std::printf("model import, 200k / 100k faces: %.2f (target <= 2.2)\n", b.dOurs / a.dOurs);
    std::printf("physics mesh, Bullet / ours: %.2f (target >= 0.5)\n", b.dBullet / b.dCook);
    std::printf("physics mesh, 200k / 100k faces: %.2f (target <= 2.2)\n", b.dCook / a.dCook);
    Welding(20000);
    return 0;
}
