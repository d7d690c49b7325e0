// The world editor's river model on the small sample level:
// - Render of a 200-key river (keys a metre apart) with the aids on
//   ("Move Node", so without the marker), the camera near its middle,
//   beside a plain loop that samples the same spline at the same t and
//   writes the same segments into a flat array (plain over ours);
// - AddNode on rivers of 1,000 and 2,000 keys, each running the key pass
//   over every geometry (the time ratio, linear: 2);
// - 1,000 node picks through MessageLoop_Plugin (a press in "Select Node")
//   beside direct SelectNode calls (direct over ours).
// Best of three rounds. The machine is shared: figures are noisy.
#include "bench_clock.h"

#include "kyr_test_pluginhost.h"
#include "plugin_world.h"
#include "plugin_world_rivers_editor.h"

#include "core_graphics_camera.h"
#include "core_graphics_spriterenderer.h"
#include "core_gui_tab.h"
#include "core_system_init.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
typedef CKyr_RiverSystemEditor E;

// One geometry of n keys a metre apart along x at (x0, y, z), current.
CKyr_RiverSystem::CGeometry* River(CWorldData& w, unsigned long n, float x0, float y, float z)
{
    CKyr_RiverSystem* rs = w.GetRiverSystem();
    rs->Destroy();
    E* e = w.GetRiverSystemEditor();
    e->AddGeometry();
    CKyr_RiverSystem::CGeometry* g = rs->GetGeometry(0);
    for (unsigned long i = 0; i < n; ++i)
    {
        E::Key* k = g->GetCourse()->Add();
        *k = E::Key();
        k->fTime = float(i);
        k->fValue[3] = x0 + float(i);
        k->fValue[4] = y;
        k->fValue[5] = z + 0.3f * std::sin(0.1f * float(i));
        k->fValue[6] = 1.0f;
    }
    return g;
}

// The plain loop: the same samples and segments into a flat array.
void Plain(CKyr_RiverSystem::CGeometry& g, const CMath_Vector3& kEye, std::vector<CMath_Vector3>& k)
{
    k.clear();
    TArray<E::Key>& a = *g.GetCourse()->GetData();
    const float T = a[a.GetNumItems() - 1]->fTime, S = float(g.dwSegmentsPerWidth);
    const CMath_Vector3 L(0.0f, 0.2f, 0.0f), Up(0.0f, 1.0f, 0.0f);
    auto Sample = [&](float t, float& w) {
        E::Key s;
        unsigned long c = Channel_NoCursor;
        g.GetCourse()->GetTCBInterpolationAll(t, s, c);
        w = s.fValue[6];
        unsigned long i = 0;
        while (i + 2 < a.GetNumItems() && a[i + 1]->fTime < t)
            ++i;
        return CMath_Vector3(s.fValue[3], a[i]->fValue[4], s.fValue[5]);
    };
    for (float t = 0.0f; t < T + 0.1f; t += 1.0f)
    {
        float w0, w1, w2;
        const CMath_Vector3 P0 = Sample(t, w0), P1 = Sample(t + 1, w1), P2 = Sample(t + 2, w2);
        k.push_back(P0 + L);
        k.push_back(P1 + L);
        if (SquareMagnitude(P1 - P0) == 0.0f)
            continue;
        const CMath_Vector3 s0 = NormalizedCrossProduct(Up, Normalize(P1 - P0));
        const CMath_Vector3 s1 = SquareMagnitude(P2 - P1) == 0.0f ? s0 : NormalizedCrossProduct(Up, Normalize(P2 - P1));
        if (SquareMagnitude(kEye - (P0 - s0 * (S * w0) + L)) >= 10000.0f)
            continue;
        for (float q = -S; q < S + 0.01f; q += 1.0f)
        {
            const CMath_Vector3 A = P0 + s0 * (q * w0) + L, B = P0 + s0 * ((q + 1) * w0) + L;
            const CMath_Vector3 C = P1 + s1 * ((q + 1) * w1) + L, D = P1 + s1 * (q * w1) + L;
            const CMath_Vector3 kQuad[8] = {A, B, B, C, C, D, D, A};
            k.insert(k.end(), kQuad, kQuad + 8);
        }
    }
}

void Draws(CTestPluginHost& kHost, CPluginSystem& kSystem)
{
    CWorldData& w = kSystem.GetWorld();
    E* e = w.GetRiverSystemEditor();
    CKyr_RiverSystem::CGeometry* g = River(w, 200, 0.0f, 5.0f, 50.0f);
    e->SetRenderLines(1);
    e->SetEditMode(E::Mode_MoveNode);
    CGraphics_Camera kCamera;
    kCamera.SetViewport(800.0f, 600.0f);
    kCamera.Set3D(1);
    kCamera.SetNearDistance(0.1f);
    kCamera.SetFarDistance(500.0f);
    kCamera.LookAt(CMath_Vector3(100.0f, 30.0f, 20.0f), CMath_Vector3(100.0f, 5.0f, 50.0f));
    kCamera.SetupCamera();
    CEngine_ModelRenderer::SSceneRenderData kView;
    kView.lpCamera = &kCamera;
    CSys_MouseTracker kMouse;
    CGraphics_System& gs = kHost.kGraphics;
    const int Frames = 50;
    const double dOurs = BestTime(3, [&]() {
        for (int f = 0; f < Frames; ++f)
        {
            if (!gs.TryExclusiveDeviceAccess())
                continue;
            if (gs.BeginScene())
            {
                gs.GetSpriteRenderer()->Clear();
                e->Render(kView, kMouse);
                gs.EndScene();
            }
            gs.ReleaseExclusiveDeviceAccess();
        }
    });
    std::vector<CMath_Vector3> k;
    const double dPlain = BestTime(3, [&]() {
        for (int f = 0; f < Frames; ++f)
            Plain(*g, kCamera.GetPosition(), k);
    });
    std::printf("Render of a 200-key river (%u segments): %.2f ms a frame, plain loop %.2f ms; plain / ours: %.2f "
                "(target >= 0.5)\n",
                static_cast<unsigned>(k.size() / 2), dOurs * 1e3 / Frames, dPlain * 1e3 / Frames, dPlain / dOurs);
}

// 100 appended nodes, the river made afresh (untimed) before each round.
double Adds(CWorldData& w, unsigned long n)
{
    E* e = w.GetRiverSystemEditor();
    double dBest = 1e9;
    for (int r = 0; r < 3; ++r)
    {
        River(w, n, 0.0f, 5.0f, 50.0f);
        const double d0 = Now();
        for (int i = 0; i < 100; ++i)
            e->AddNode(CMath_Vector3(float(n) + float(i), 5.0f, 50.0f));
        dBest = std::min(dBest, Now() - d0);
    }
    return dBest;
}

void Picks(CTestPluginHost& kHost, CPluginSystem& kSystem)
{
    CWorldData& w = kSystem.GetWorld();
    E* e = w.GetRiverSystemEditor();
    River(w, 200, 0.0f, 5.0f, 50.0f);
    CGraphics_Camera* c = w.GetCamera();
    c->SetViewport(800.0f, 600.0f);
    c->LookAt(CMath_Vector3(100.0f, 30.0f, 20.0f), CMath_Vector3(100.0f, 5.0f, 50.0f));
    c->SetupCamera();
    kSystem.GetSceneRenderData().lpCamera = c;
    if (kSystem.GetTabControl())
        kSystem.GetTabControl()->ActivateTab(CPluginSystem::Tab_Rivers);
    e->SetEditMode(E::Mode_SelectNode);
    CSys_MouseTracker* m = kSystem.GetMouseTracker();
    m->SetMousePos(400.0f, 300.0f);
    HWND hView = kHost.lp3DPage ? kHost.lp3DPage->GetHwnd() : nullptr;
    const int Picks = 1000;
    const double dOurs = BestTime(3, [&]() {
        for (int i = 0; i < Picks; ++i)
        {
            kSystem.MessageLoop_Plugin(hView, WM_LBUTTONDOWN, 0, MAKELPARAM(400, 300));
            m->ReleaseLMB();
        }
    });
    const double dDirect = BestTime(3, [&]() {
        for (int i = 0; i < Picks; ++i)
        {
            e->DeselectNode();
            e->SelectNode(kSystem.GetSceneRenderData(), *m);
        }
    });
    std::printf("1,000 node picks through MessageLoop_Plugin: %.2f ms, direct SelectNode %.2f ms; direct / ours: %.2f "
                "(target >= 0.9)\n",
                dOurs * 1e3, dDirect * 1e3, dDirect / dOurs);
}
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    {
        CTestPluginHost kHost(800, 600);
        CPluginSystem* lpSystem = new CPluginSystem;
        lpSystem->GetMapFolder() = L"maps\\kyr\\level_small";
        kHost.Boot(lpSystem);
        CWorldData& w = lpSystem->GetWorld();
        if (!w.IsInitialized())
            std::printf("the sample level did not load\n");
        else
        {
            Draws(kHost, *lpSystem);
            const double d1 = Adds(w, 1000), d2 = Adds(w, 2000);
            std::printf("AddNode x100 on 1,000 keys: %.2f ms, on 2,000 keys: %.2f ms\n", d1 * 1e3, d2 * 1e3);
            std::printf("AddNode time, 2,000 keys over 1,000: %.2f (target 1.8 to 2.2)\n", d2 / d1);
            Picks(kHost, *lpSystem);
        }
        kHost.ShutDown(lpSystem);
        delete lpSystem;
    }
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
