// The material editor's materials tree and Tools commands, in one run:
// - UpdateTree (1) and UpdateTree (0) of a model of 3 sets x 64 materials
//   beside the same rebuild of the current material plus the same folders
//   and keys made with direct tree calls (target: bare / ours >= 0.5);
// - "Find Invalid Textures" over 200 materials beside loading the same
//   files through the material manager in a loop (target >= 0.9);
// - the trim and the quarter turns on 200,000 and 400,000 faces. Both walk
//   the faces once, so the larger model takes about twice as long (target:
//   time ratio 2n / n <= 2.5); beside them the trim's moves as a plain loop
//   over the same arrays, which shows the machine's own growth (about 38 MB
//   of arrays at n, 75 MB at 2n, beside the processor's cache).
// Run from build/run: bench_material_tree.exe
#include "bench_clock.h"

#include <cstdio>
#include <memory>
#include <string>

#include "core_graphics_material.h"
#include "core_graphics_mesh.h"
#include "core_graphics_model.h"
#include "core_graphics_system.h"
#include "core_gui_treeex.h"
#include "core_gui_window.h"
#include "core_system_init.h"
#include "kyr_test_pluginhost.h"
#include "plugin_material.h"
#include "plugin_material_modeltools.h"

namespace
{
const int kRounds = 5;

// n faces in rows of separate triangles; every second row lies above the
// trim height.
std::unique_ptr<CGraphics_Model> BuildModel(unsigned long n)
{
    CGraphics_Mesh kMesh;
    TArray<CMath_Vector3>& p = *kMesh.GetVertexList();
    p.SetGrowStep(3 * n);
    kMesh.GetFaceList()->SetGrowStep(n);
    kMesh.GetDiffuseFaceList()->SetGrowStep(n);
    kMesh.GetNormalList()->SetGrowStep(n);
    for (unsigned long i = 0; i < n; ++i)
    {
        const float y = (i / 1000) % 2 ? 2.0f : 0.0f, x = static_cast<float>(i % 1000) * 0.01f;
        const unsigned long b = p.GetNumItems();
        *p.Add() = CMath_Vector3(x, y, 0);
        *p.Add() = CMath_Vector3(x + 0.01f, y, 0);
        *p.Add() = CMath_Vector3(x, y, 0.01f);
        *kMesh.GetFaceList()->Add() = SGraphics_Face{b, b + 1, b + 2, 0};
        *kMesh.GetDiffuseFaceList()->Add() = SGraphics_Face{b, b + 1, b + 2, 0};
        kMesh.GetNormalList()->Add()->kFaceNormal = CMath_Vector3(0, 1, 0);
    }
    std::unique_ptr<CGraphics_Model> m(new CGraphics_Model);
    m->AddMesh(&kMesh);
    return m;
}

double ToolTime(unsigned long n, Result (*lpTool)(CGraphics_Model*))
{
    double dBest = 1e9;
    for (int r = 0; r < kRounds; ++r)
    {
        std::unique_ptr<CGraphics_Model> m = BuildModel(n);
        const double d0 = Now();
        lpTool(m.get());
        const double d = Now() - d0;
        dBest = d < dBest ? d : dBest;
    }
    return dBest;
}

Result Trim(CGraphics_Model* m) { return MaterialModelTools::TrimModel(m); }

// The trim's reads and moves as a plain loop over the mesh's arrays: how the
// machine itself grows from n to 2n faces (the larger model's arrays leave
// the processor's cache where the smaller one's partly fit).
Result PlainTrim(CGraphics_Model* m)
{
    CGraphics_Mesh& kMesh = *m->GetMesh(0);
    const CMath_Vector3* v = kMesh.GetVertexList()->Get(0);
    SGraphics_Face* f = kMesh.GetFaceList()->Get(0);
    SGraphics_Face* uv = kMesh.GetDiffuseFaceList()->Get(0);
    CGraphics_FaceSpace* fs = kMesh.GetNormalList()->Get(0);
    const unsigned long n = kMesh.GetFaceList()->GetNumItems();
    unsigned long w = 0;
    for (unsigned long k = 0; k < n; ++k)
    {
        if (v[f[k].a].y > 1.5f && v[f[k].b].y > 1.5f && v[f[k].c].y > 1.5f)
            continue;
        f[w] = f[k];
        uv[w] = uv[k];
        fs[w++] = fs[k];
    }
    return w ? Res_Ok : Res_Error;
}
Result Turn(CGraphics_Model* m) { return MaterialModelTools::RotateModel(m, 1); }

const wchar_t* const Samples[3] = {L"materials\\kyr\\samples\\crate_wood.material",
                                   L"materials\\kyr\\samples\\crate_metal.material",
                                   L"materials\\kyr\\samples\\crate_label.material"};

// The crate sample grown to 3 sets of 64 materials (the three samples in turn).
void GrowModel(CPluginSystem& s)
{
    s.DialogCommon.LoadModel(L"models\\editor\\crate_materials.model", 0);
    CGraphics_Model* m = s.DialogCommon.GetModel();
    if (!m)
        return;
    while (m->GetNumMaterialSets() < 3)
        m->AddMaterialSet();
    for (unsigned long k = 0; k < 3; ++k)
    {
        TPArray<CGraphics_Model::SMaterial>& l = m->GetMaterialSet(k)->kMaterials;
        while (l.GetNumItems() < 64)
            l.Add();
        for (unsigned long i = 0; i < 64; ++i)
        {
            CGraphics_Model::SMaterial* e = l.Get(i);
            e->kPath = Samples[(i + k) % 3];
            std::wstring kName = std::wstring(L">") + Samples[(i + k) % 3];
            s.lpGS->GetMaterialManager()->CreateResource(e->kMaterial, kName.c_str(), 0, 3);
        }
    }
}

// The folders and keys of one tree made again in another with direct calls.
void CopyFolder(TTree<SGui_TreeData>::CTreeFolder* lpFrom, TTree<SGui_TreeData>::CTreeFolder* lpTo)
{
    for (unsigned long i = 0; i < lpFrom->kKeys.GetNumItems(); ++i)
    {
        TTree<SGui_TreeData>::CTreeKey* k = lpTo->AppendKey(lpFrom->kKeys[i]->kKeyName.Get());
        k->kText = lpFrom->kKeys[i]->kText.Get();
        k->iIcon = lpFrom->kKeys[i]->iIcon;
        k->dwFlags = lpFrom->kKeys[i]->dwFlags;
    }
    for (unsigned long i = 0; i < lpFrom->kSubFolders.GetNumItems(); ++i)
    {
        TTree<SGui_TreeData>::CTreeFolder* f = lpTo->AppendFolder(lpFrom->kSubFolders[i]->kName.Get());
        f->dwUserData = lpFrom->kSubFolders[i]->dwUserData;
        CopyFolder(lpFrom->kSubFolders[i], f);
    }
}

void TreeFigures(CTestPluginHost& kHost)
{
    CPluginSystem s;
    kHost.Boot(&s);
    GrowModel(s);
    CDialog_MaterialTree& p = s.DialogMaterialTree;
    const double dRebuild = BestTime(kRounds, [&] { p.UpdateTree(1); });
    const double dRefresh = BestTime(kRounds, [&] { p.UpdateTree(0); });
    CGui_TreeEx* lpBare = kHost.lpMainWindow->AddTreeEx(99, 0x100F801, 0);
    lpBare->SetPosition(0, 0, 360, 300);
    TTree<SGui_TreeData>::CTreeFolder* lpSource = p.lpTree->GetTree()->GetRootFolder();
    const double dBare = BestTime(kRounds, [&] {
        s.DialogCommon.UpdateCurrentMaterial();
        lpBare->GetTree()->DeleteAll();
        CopyFolder(lpSource, lpBare->GetTree()->GetRootFolder());
        lpBare->Resize();
    });
    std::printf("materials tree of 3 sets x 64 materials: UpdateTree (1) %.2f ms, UpdateTree (0) %.2f ms, "
                "direct tree calls %.2f ms\n",
                dRebuild * 1000.0, dRefresh * 1000.0, dBare * 1000.0);
    std::printf("UpdateTree (1): bare / ours %.2f (target >= 0.5)\n", dRebuild > 0 ? dBare / dRebuild : 0.0);
    std::printf("UpdateTree (0): bare / ours %.2f (target >= 0.5)\n", dRefresh > 0 ? dBare / dRefresh : 0.0);
    kHost.ShutDown(&s);
}

void BatchFigures(CTestPluginHost& kHost)
{
    const std::wstring kFolder = L"materials\\bench_batch";
    CreateDirectoryW(kFolder.c_str(), nullptr);
    std::wstring kPaths[200];
    for (int i = 0; i < 200; ++i)
    {
        kPaths[i] = kFolder + L"\\m" + std::to_wstring(i) + L".material";
        CopyFileW(Samples[i % 3], kPaths[i].c_str(), FALSE);
    }
    CPluginSystem s;
    kHost.Boot(&s);
    s.lpBatchFolder = kFolder.c_str();
    TGraphicsResourceManager<CGraphics_Material>* lpManager = s.lpGS->GetMaterialManager();
    auto Bare = [&] {
        for (const std::wstring& p : kPaths)
        {
            TResourceManager<CGraphics_Material>::THandleR h;
            lpManager->CreateResource(h, (L">" + p).c_str(), 0, 3);
            h.Destroy();
        }
    };
    Bare(); // the files into the system's cache for both
    double dBare = 1e9, dOurs = 1e9;
    for (int r = 0; r < 3; ++r)
    {
        const double b = BestTime(1, Bare), o = BestTime(1, [&] { s.FindInvalidTextures(); });
        dBare = b < dBare ? b : dBare;
        dOurs = o < dOurs ? o : dOurs;
    }
    std::printf("Find Invalid Textures over 200 materials: %.2f ms, manager loop %.2f ms\n", dOurs * 1000.0,
                dBare * 1000.0);
    std::printf("batch load: bare / ours %.2f (target >= 0.9)\n", dOurs > 0 ? dBare / dOurs : 0.0);
    s.lpBatchFolder = L"materials\\kyr";
    kHost.ShutDown(&s);
    for (const std::wstring& p : kPaths)
        DeleteFileW(p.c_str());
    RemoveDirectoryW(kFolder.c_str());
}
} // namespace

int main()
{
    gbEditor = 1;
    InitializeCore(GetModuleHandleW(nullptr));
    {
        CTestPluginHost kHost;
        TreeFigures(kHost);
        BatchFigures(kHost);
    }
    DeInitializeCore(GetModuleHandleW(nullptr));
    const unsigned long n = 200000;
    const struct
    {
        const char* lpName;
        Result (*lpTool)(CGraphics_Model*);
        const char* lpTarget;
    } kTools[] = {{"trim", Trim, "target <= 2.5"},
                  {"plain loop of the trim's moves", PlainTrim, "the machine's own growth"},
                  {"quarter turn", Turn, "target <= 2.5"}};
    for (const auto& t : kTools)
    {
        const double a = ToolTime(n, t.lpTool), b = ToolTime(2 * n, t.lpTool);
        std::printf("%s of %lu faces: %.2f ms, of %lu faces: %.2f ms\n", t.lpName, n, a * 1000.0, 2 * n, b * 1000.0);
        std::printf("%s 2n / n time ratio: %.2f (%s)\n", t.lpName, a > 0 ? b / a : 0.0, t.lpTarget);
    }
    return 0;
}
