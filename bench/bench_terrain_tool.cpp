// The terrain tool of the world editor on the play-size sample level
// (maps\kyr\level_a), the "Terrain Editing" tab in front:
// - 1,000 pointer moves with the left button down and "Brush Drag" on,
//   through the 3D view's MessageLoop_Plugin, beside the same 1,000 pointer
//   reads, rays and Edit_Modify calls made directly (a speed ratio, bare
//   over ours; the shell's own handling of each move, which reads the
//   pointer once more, is part of ours);
// - a paint of all 96 layer previews beside 96 bare clears, sphere draws and
//   presents on the same windows (a speed ratio, bare over ours).
// Best of three rounds, each from the same heights. The machine is shared:
// figures are noisy.
#include "bench_clock.h"

#include "kyr_test_pluginhost.h"
#include "plugin_world.h"
#include "plugin_world_terraineditor.h"

#include "core_graphics_modelrenderer.h"
#include "core_graphics_system.h"
#include "core_gui_button.h"
#include "core_gui_tab.h"
#include "core_system_init.h"
#include "ulmex_kyr_terrain.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
const int Moves = 1000;

// The pointer of move i: a slow line across the view's middle.
POINT PointerOf(HWND hView, int i)
{
    POINT p = {300 + (i % 200), 280 + (i % 40)};
    ClientToScreen(hView, &p);
    return p;
}

void PlaceCamera(CPluginSystem& s)
{
    CGraphics_Camera* c = s.GetWorld().GetCamera();
    c->LookAt(CMath_Vector3(576.0f, 60.0f, 192.0f), CMath_Vector3(576.0f, 0.0f, 192.5f));
    c->SetViewport(800.0f, 600.0f);
    c->SetupCamera();
}

void Strokes(CPluginSystem& s, HWND hView, bool bThroughTheView)
{
    CKyr_TerrainEditor* e = s.GetWorld().GetTerrainEditor();
    CGraphics_Camera* c = s.GetWorld().GetCamera();
    std::vector<float> kStart;
    TMatrix<float>& h = s.GetWorld().GetTerrainHeights()->GetHeight();
    kStart.assign(h.GetData(0, 0), h.GetData(0, 0) + h.GetWidth() * h.GetHeight());
    const double t = BestTime(3, [&]() {
        std::copy(kStart.begin(), kStart.end(), h.GetData(0, 0));
        for (int i = 0; i < Moves; ++i)
        {
            const POINT p = PointerOf(hView, i);
            SetCursorPos(p.x, p.y);
            if (bThroughTheView)
            {
                s.MessageLoop_Plugin(hView, WM_MOUSEMOVE, MK_LBUTTON, 0);
                continue;
            }
            POINT q; // the pointer read back, as any handler must
            GetCursorPos(&q);
            ScreenToClient(hView, &q);
            const CMath_Vector3 d =
                Normalize(c->GetRaycastDirection(static_cast<float>(q.x), static_cast<float>(q.y), 0));
            CKyr_TerrainHeights::SRaycastInfo k;
            k.fDistance = -1.0f;
            if (s.GetWorld().GetTerrain()->Raycast(c->GetPosition(), d, &k) == Res_Ok)
                e->Edit_Modify(k.kPosition);
        }
    });
    std::copy(kStart.begin(), kStart.end(), h.GetData(0, 0));
    std::printf("%d %s: %.1f ms\n", Moves, bThroughTheView ? "moves through the view" : "bare rays and strokes",
                t * 1e3);
    static double dOurs = 0.0;
    if (bThroughTheView)
        dOurs = t;
    else
        std::printf("brush drag through the view beside bare strokes: %.2f (target >= 0.9)\n", t / dOurs);
}

void Previews(CPluginSystem& s, CTestPluginHost& kHost)
{
    CGui_Window* lpPage = s.GetTerrainPreviewPage();
    CGraphics_System* g = &kHost.kGraphics;
    TResourceManager<CGraphics_Model>::THandleR kSphere;
    g->GetModelManager()->CreateResource(kSphere, L">models\\editor\\sphere_2.model", 0, 3);
    if (kSphere.IsValid())
        g->LoadModelResources(kSphere, 0);
    CGraphics_Model* lpSphere = kSphere;
    CKyr_TerrainEditor* e = s.GetWorld().GetTerrainEditor();
    const double dOurs = BestTime(3, [&]() {
        for (unsigned long k = 0; k < 96; ++k)
            s.MessageLoop_Terrain_Preview(lpPage->GetControl(k)->GetHwnd(), WM_PAINT, 0, 0);
    });
    const double dBare = BestTime(3, [&]() {
        for (unsigned long k = 0; k < 96; ++k)
        {
            CGui_Window* w = lpPage->GetControl(k);
            CGraphics_Camera c;
            c.SetViewport(static_cast<float>(w->GetWidth()), static_cast<float>(w->GetHeight()));
            c.LookAt(Normalize(CMath_Vector3(1.0f, 1.0f, 1.0f)) * 2.3f, CMath_Vector3(0.0f, 0.0f, 0.0f));
            c.SetupCamera();
            g->Clear(0);
            if (g->BeginScene() == Res_Ok)
            {
                CGraphics_Material* m = e->GetIndexedMaterial(k);
                if (m && lpSphere)
                {
                    CEngine_ModelRenderer::SModelRenderDataEx r;
                    CMath_VectorSpace v;
                    v.Reset();
                    r.lpCamera = &c;
                    r.lpVectorSpace = &v;
                    r.kMaterialData.lpOverrideMaterial = m;
                    r.kModelMatrix = MatrixScale(1.0f);
                    CEngine_ModelRenderer::RenderModelEx(lpSphere, &r, 0.5f);
                }
                g->EndScene();
            }
            g->Present(static_cast<UINT>(w->GetWidth()), static_cast<UINT>(w->GetHeight()), w->GetHwnd());
        }
    });
    std::printf("96 previews: %.1f ms, bare clears, spheres and presents %.1f ms\n", dOurs * 1e3, dBare * 1e3);
    std::printf("layer previews beside the bare draws: %.2f (target >= 0.8)\n", dBare / dOurs);
    kSphere.Destroy();
}
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    {
        CTestPluginHost kHost(800, 600);
        CreateStandardPostprocessorRenderTargets(&kHost.kPostProcessor, 800, 600);
        CPluginSystem* lpSystem = new CPluginSystem;
        lpSystem->GetMapFolder() = L"maps\\kyr\\level_a";
        kHost.Boot(lpSystem);
        if (!lpSystem->GetWorld().IsInitialized() || !lpSystem->lpBrushDrag || !lpSystem->GetTerrainPreviewPage())
            std::printf("the play-size level did not load\n");
        else
        {
            SetWindowPos(kHost.lpToolPage->GetHwnd(), HWND_TOP, 0, 0, 1400, 580, SWP_SHOWWINDOW);
            kHost.lpToolPage->RefreshSize();
            kHost.lpToolPage->Resize();
            lpSystem->GetTabControl()->ActivateTab(CPluginSystem::Tab_Terrain);
            const HWND hView = kHost.lp3DPage->GetHwnd();
            PlaceCamera(*lpSystem);
            lpSystem->lpBrushDrag->SetPressed(1);
            lpSystem->GetMouseTracker()->PressLMB();
            Strokes(*lpSystem, hView, true);
            Strokes(*lpSystem, hView, false);
            lpSystem->GetMouseTracker()->ReleaseLMB();
            Previews(*lpSystem, kHost);
        }
        kHost.ShutDown(lpSystem);
        delete lpSystem;
    }
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
