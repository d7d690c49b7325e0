// The material editor's viewport frame beside the least the same picture
// can cost, in one run:
// - one frame of one pane with a 20,000-face, three-material model beside a
//   raw loop over the same meshes and materials (RenderModel's draws: the
//   material's Begin, its two matrices, RenderMesh) plus one clear and one
//   present (target >= 0.8);
// - six panes at once, all asking for a redraw, beside six such raw loops
//   (target >= 0.8);
// - the same frame with overdraw on beside it off: the cost of the six
//   stencil passes, printed.
// Run from build/run: bench_material_viewports.exe
#include "bench_clock.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "kyr_test_pluginhost.h"
#include "plugin_material_viewport.h"

#include "core_graphics_linerenderer.h"
#include "core_graphics_material.h"
#include "core_graphics_model.h"
#include "core_graphics_query.h"
#include "core_graphics_system.h"
#include "core_gui_window.h"
#include "core_system_init.h"

namespace
{
// A timed call draws kFrames frames per pane, and the printouts divide by the same constant, so
// the two must change together.
const int kRounds = 7, kFrames = 20;
const wchar_t* const Flat = L">materials\\editor\\grid_a.material";

// A grid of quads: 10,000 quads (20,000 faces) in three material bands.
std::unique_ptr<CGraphics_Model> BuildModel(CGraphics_System* gs)
{
    std::unique_ptr<CGraphics_Model> m(new CGraphics_Model);
    m->SetGraphicsSystem(gs);
    CGraphics_Mesh kMesh;
    // One diffuse vertex serves the whole grid: each diffuse face added below is 0, 0, 0 and so
    // indexes this single entry.
    TArray<CMath_Vector3>& p = *kMesh.GetVertexList();
    *kMesh.GetDiffuseList()->Add() = CMath_Vector3(0, 0, 0);
    for (int z = 0; z < 100; ++z)
        for (int x = 0; x < 100; ++x)
        {
            // b has to be read before the four Adds, as it is the index this quad's first corner
            // is about to get. The integer division gives the band: x = 33 gives 99 / 100 = 0, x =
            // 34 gives 1, x = 67 gives 2, so the bands are 34, 33 and 33 columns wide.
            const unsigned long b = p.GetNumItems(), dwMaterial = static_cast<unsigned long>(x * 3 / 100);
            const float x0 = -2.0f + 0.04f * x, z0 = -2.0f + 0.04f * z;
            *p.Add() = CMath_Vector3(x0, 0, z0);
            *p.Add() = CMath_Vector3(x0 + 0.035f, 0, z0);
            *p.Add() = CMath_Vector3(x0 + 0.035f, 0, z0 + 0.035f);
            *p.Add() = CMath_Vector3(x0, 0, z0 + 0.035f);
            // Both triangles share the diagonal from b to b + 2 and run round the quad in the same
            // direction, so they face the same way.
            const unsigned long kFaces[2][3] = {{b, b + 2, b + 3}, {b, b + 1, b + 2}};
            // The face, diffuse face and normal lists grow together, one entry each per triangle,
            // which keeps their indices matched.
            for (const auto& f : kFaces)
            {
                *kMesh.GetFaceList()->Add() = SGraphics_Face{f[0], f[1], f[2], dwMaterial};
                *kMesh.GetDiffuseFaceList()->Add() = SGraphics_Face{0, 0, 0, 0};
                CGraphics_FaceSpace* s = kMesh.GetNormalList()->Add();
                s->kFaceNormal = CMath_Vector3(0, 1, 0);
                for (int k = 0; k < 3; ++k)
                {
                    s->kNormal[k] = CMath_Vector3(0, 1, 0);
                    s->kTangent[k] = CMath_Vector3(1, 0, 0);
                    s->kBinormal[k] = CMath_Vector3(0, 0, 1);
                }
            }
        }
    // The box is taken once the last vertex is in.
    kMesh.CalculateAABB();
    m->AddMesh(&kMesh);
    m->AddMaterialSet();
    // One entry per band, in the order of the faces' material numbers 0 to 2. All three name the
    // same material, yet each is begun and drawn for itself, so a frame still pays for three
    // material changes.
    for (int i = 0; i < 3; ++i)
    {
        CGraphics_Model::SMaterial* e = m->GetMaterialSet(0)->kMaterials.Add();
        e->kPath = Flat;
        gs->GetMaterialManager()->CreateResource(e->kMaterial, Flat, 0, 3);
    }
    m->ReCreate();
    return m;
}

// The least a pane's frame costs: clear, the model's draws, present.
void RawFrame(CGraphics_System* gs, CGraphics_Model* m, CGraphics_Camera* c, HWND hWindow, UINT w, UINT h)
{
    gs->SetViewport(0, 0, w, h);
    gs->Clear(0xBBBBBB);
    gs->BeginScene();
    CGraphics_Model::CMaterialList* s = m->GetMaterialSet(0);
    if (m->BeginAnimated())
        for (unsigned long i = 0; i < s->kMaterials.GetNumItems(); ++i)
        {
            CGraphics_Material* lpMaterial = s->kMaterials.Get(i)->kMaterial;
            // A material that is absent or whose Begin fails is passed over before anything is set
            // or drawn, and End is reached only after a Begin that succeeded.
            if (!lpMaterial || lpMaterial->Begin() != Res_Ok)
                continue;
            CGraphics_MaterialConstantBlock* b = lpMaterial->GetMaterialConstantBlock();
            const CMath_Matrix4x4 kIdentity = MatrixIdentity();
            // Handle 0 takes the model matrix and handle 1 the camera's; a null handle means there
            // is nothing to set. The grid is drawn untransformed, hence the identity.
            if (D3DXHANDLE hModel = b->Get(0))
                lpMaterial->SetVSMatrix(hModel, D3DXMATRIX(kIdentity.f));
            if (D3DXHANDLE hCamera = b->Get(1))
                lpMaterial->SetVSMatrix(hCamera, D3DXMATRIX(c->GetCameraMatrix().f));
            for (unsigned long g = 0; g < m->GetNumMeshes(); ++g)
                m->RenderMesh(g, i);
            lpMaterial->End();
        }
    gs->EndScene();
    gs->Present(w, h, hWindow);
}

struct SPane
{
    std::unique_ptr<CViewport> lpView;
};

// Takes seconds for kFrames frames and prints milliseconds for one: 0.040 s over 20 frames is
// 2.000 ms. The ratio is raw over ours, so 0.036 s beside it gives 0.900, and a higher figure is
// better for the viewport. With six panes, one frame means all six drawn once.
void Report(const char* lpWhat, double dOurs, double dPeer, const char* lpTarget)
{
    std::printf("%s: ours %.3f ms, raw %.3f ms, raw / ours: %.3f%s\n", lpWhat, dOurs * 1e3 / kFrames,
                dPeer * 1e3 / kFrames, dPeer / dOurs, lpTarget);
}
} // namespace

int main()
{
    gbEditor = 1;
    InitializeCore(GetModuleHandleW(nullptr));
    {
        // The inner block ends the host's life, and that of all that was made on its device,
        // before DeInitializeCore runs.
        CTestPluginHost kHost(960, 642);
        CGraphics_System* gs = &kHost.kGraphics;
        if (!gs->GetDevice())
        {
            std::printf("no device\n");
            return 0;
        }
        // All six panes hold pointers to this line renderer and to the query below, so both must
        // outlive the panes.
        CGraphics_LineRenderer kLines;
        kLines.Create(gs);
        CGraphics_Query kQuery;
        kQuery.Create(gs);
        std::unique_ptr<CGraphics_Model> lpModel = BuildModel(gs);
        std::vector<SPane> kPanes(6);
        for (unsigned long i = 0; i < 6; ++i)
        {
            SPane& p = kPanes[i];
            p.lpView.reset(new CViewport);
            CGui_Window* lpPane = kHost.lp3DPage->AddWindow(i, 0x100000, 2);
            // Three columns and two rows fill the host's 960 x 642 exactly: pane 4 lands at 320,
            // 321.
            lpPane->SetPosition(static_cast<int>(i % 3) * 320, static_cast<int>(i / 3) * 321, 320, 321);
            p.lpView->lpWindow = lpPane;
            p.lpView->Create(gs, i);
            p.lpView->InitializeWindows();
            p.lpView->SetLineRenderer(&kLines);
            p.lpView->SetQuery(&kQuery);
            p.lpView->SetFrameTimer(&kHost.kFrameTimer);
        }
        CViewport& v0 = *kPanes[0].lpView;
        // The first pane's size stands for all six in the raw loop, which holds as long as the
        // panes are laid out equally large.
        const UINT w = static_cast<UINT>(v0.lpDrawWindow->GetWidth()),
                   h = static_cast<UINT>(v0.lpDrawWindow->GetHeight());
        auto Ours = [&](int iPanes) {
            for (int f = 0; f < kFrames; ++f)
                for (int i = 0; i < iPanes; ++i)
                    kPanes[i].lpView->Render(lpModel.get(), 0, nullptr, nullptr);
            Pump();
        };
        // Each raw frame borrows its pane's own camera and draw window, so both sides show the
        // same view on the same target. Pump is called once per timed call on either side and
        // weighs on both alike.
        auto Raw = [&](int iPanes) {
            for (int f = 0; f < kFrames; ++f)
                for (int i = 0; i < iPanes; ++i)
                    RawFrame(gs, lpModel.get(), kPanes[i].lpView->CameraNavigator.GetCamera(),
                             kPanes[i].lpView->lpDrawWindow->GetHwnd(), w, h);
            Pump();
        };
        // One untimed pass per side over all panes keeps the costs of a first draw out of the
        // figures.
        Ours(6);
        Raw(6);
        Report("one pane, 20,000 faces, 3 materials", BestTime(kRounds, [&] { Ours(1); }),
               BestTime(kRounds, [&] { Raw(1); }), " (target >= 0.8)");
        Report("six panes, all refreshing", BestTime(kRounds, [&] { Ours(6); }), BestTime(kRounds, [&] { Raw(6); }),
               " (target >= 0.8)");
        // The frame without overdraw is timed anew, right before the one with it, as the
        // difference of the two is what gets printed. Setting the flag on the first pane is enough
        // because Ours(1) draws no other.
        const double dOff = BestTime(kRounds, [&] { Ours(1); });
        v0.bPixelOverdraw = 1;
        const double dOn = BestTime(kRounds, [&] { Ours(1); });
        v0.bPixelOverdraw = 0;
        std::printf("overdraw: off %.3f ms, on %.3f ms, the six stencil passes cost %.3f ms a frame\n",
                    dOff * 1e3 / kFrames, dOn * 1e3 / kFrames, (dOn - dOff) * 1e3 / kFrames);
        // The panes go first, since they point to the query and the line renderer destroyed below.
        kPanes.clear();
        lpModel.reset();
        kQuery.Destroy();
        kLines.Destroy();
    }
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
