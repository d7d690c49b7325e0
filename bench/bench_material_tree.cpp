// The material editor's model tools at two sizes, in one run: the trim and
// the quarter turns on 200,000 and 400,000 faces. Both walk the faces once,
// so the larger model takes about twice as long (target: time ratio
// 2n / n <= 2.5).
// Run from build/run: bench_material_tree.exe
#include "bench_clock.h"

#include <cstdio>
#include <memory>

#include "core_graphics_mesh.h"
#include "core_graphics_model.h"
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
Result Turn(CGraphics_Model* m) { return MaterialModelTools::RotateModel(m, 1); }
} // namespace

int main()
{
    const unsigned long n = 200000;
    const struct
    {
        const char* lpName;
        Result (*lpTool)(CGraphics_Model*);
    } kTools[] = {{"trim", Trim}, {"quarter turn", Turn}};
    for (const auto& t : kTools)
    {
        const double a = ToolTime(n, t.lpTool), b = ToolTime(2 * n, t.lpTool);
        std::printf("%s of %lu faces: %.2f ms, of %lu faces: %.2f ms\n", t.lpName, n, a * 1000.0, 2 * n, b * 1000.0);
        std::printf("%s 2n / n time ratio: %.2f (target <= 2.5)\n", t.lpName, a > 0 ? b / a : 0.0);
    }
    return 0;
}
