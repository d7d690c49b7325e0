// The world editor's AI model on the play-size sample level (maps\kyr\level_a):
// - the graph's rebuild: AddNode at 288 candidate points of each sector
//   (16 x 18, half a metre above the ground), every new node linked by line
//   of sight to the nodes within the snap distance, beside a plain pass that
//   puts the same points into flat arrays with the same refusal, neighbour
//   and ray tests (a speed ratio, plain time over ours), for half the
//   sectors and all of them (the time ratio, linear: 2);
// - DeleteSelectedNode of 200 nodes of a 50,000-node graph beside the same
//   removals over flat link arrays (plain over ours);
// - Render over 2,000 nodes in view ("Move Node", so without the cursor
//   box) beside a plain loop that projects them and fills the same sprite
//   and line batches (plain over ours); the "Add Node" frame for reference.
// Best of three rounds. The machine is shared: figures are noisy.
#include "bench_clock.h"

#include "kyr_test_pluginhost.h"
#include "plugin_world.h"

#include "core_graphics_camera.h"
#include "core_graphics_linerenderer.h"
#include "core_graphics_spriterenderer.h"
#include "core_system_init.h"
#include "ulmex_kyr_aisystem.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <unordered_map>
#include <vector>

namespace
{
// The plain pass: flat arrays and the same 8 m cells.
struct SPlain
{
    std::vector<CMath_Vector3> kNodes;
    std::vector<std::vector<unsigned long>> kLists;
    std::unordered_map<long long, std::vector<unsigned long>> kCells;
    float fSnap = 5.0f;

    static long long Key(float x, float z)
    {
        return (static_cast<long long>(std::floor(x / 8.0f)) << 32) ^
               static_cast<unsigned long>(static_cast<long>(std::floor(z / 8.0f)));
    }
    void Add(CKyr_World& w, const CMath_Vector3& p, std::vector<unsigned long>& kNear)
    {
        kNear.clear();
        for (float dx = -8.0f; dx <= 8.0f; dx += 8.0f)
            for (float dz = -8.0f; dz <= 8.0f; dz += 8.0f)
            {
                auto it = kCells.find(Key(p.x + dx, p.z + dz));
                if (it != kCells.end())
                    kNear.insert(kNear.end(), it->second.begin(), it->second.end());
            }
        std::sort(kNear.begin(), kNear.end());
        for (unsigned long i : kNear)
            if (SquareMagnitude(kNodes[i] - p) < 0.5625f)
                return;
        const unsigned long n = kNodes.size();
        kNodes.push_back(p);
        kLists.emplace_back();
        kCells[Key(p.x, p.z)].push_back(n);
        for (unsigned long i : kNear)
        {
            const float d = Magnitude(kNodes[i] - p);
            if (d >= fSnap || d <= 0.0f)
                continue;
            CKyr_World::SRaycastInfo r;
            w.Raycast(p + CMath_Vector3(0.0f, 0.1f, 0.0f), (kNodes[i] - p) * (1.0f / d), r, CKyr_World::Raycast_NoDynamic);
            if (r.fDistance >= 0.0f && r.fDistance < d - 0.05f)
                continue;
            if (kLists[n].size() < 20)
                kLists[n].push_back(i);
            if (kLists[i].size() < 20)
                kLists[i].push_back(n);
        }
    }
    void Delete(unsigned long s)
    {
        const unsigned long l = kNodes.size() - 1;
        kNodes[s] = kNodes[l];
        kNodes.pop_back();
        kLists[s] = kLists[l];
        kLists.pop_back();
        for (auto& r : kLists)
        {
            for (size_t k = 0; k < r.size();)
                if (r[k] == s)
                    r[k] = r.back(), r.pop_back();
                else
                    ++k;
            for (auto& v : r)
                if (v == l)
                    v = s;
        }
    }
};

// The candidate points of the first dwSectors sectors, row by row, on the
// ground.
std::vector<CMath_Vector3> Candidates(CKyr_World& w, unsigned long dwSectors)
{
    CKyr_WorldInitData* m = w.GetWorldInitData();
    const unsigned long c = m->GetNumSectorsPerMapWidth();
    const float sx = m->GetSectorFloatWidth(), sz = m->GetSectorFloatHeight();
    std::vector<CMath_Vector3> k;
    for (unsigned long s = 0; s < dwSectors; ++s)
        for (int j = 0; j < 18; ++j)
            for (int i = 0; i < 16; ++i)
            {
                const float x = (s % c) * sx + (i + 0.5f) * sx / 16.0f, z = (s / c) * sz + (j + 0.5f) * sz / 18.0f;
                CKyr_World::SRaycastInfo r;
                w.Raycast(CMath_Vector3(x, 1000.0f, z), CMath_Vector3(0.0f, -1.0f, 0.0f), r,
                          CKyr_World::Raycast_NoDynamic | CKyr_World::Raycast_NoStatic);
                k.push_back(CMath_Vector3(x, (r.fDistance >= 0.0f ? r.vPoint.y : 0.0f) + 0.5f, z));
            }
    return k;
}

double Rebuild(CPluginSystem& kSystem, const std::vector<CMath_Vector3>& kPoints, double& dPlain)
{
    CWorldData& w = kSystem.GetWorld();
    CKyr_AISystemEditor* e = w.GetAISystemEditor();
    const double dOurs = BestTime(3, [&]() {
        w.GetAISystem()->Destroy();
        w.GetAISystem()->Create(w.GetWorldInitData());
        for (const CMath_Vector3& p : kPoints)
            e->AddNode(p);
    });
    std::vector<unsigned long> kNear;
    dPlain = BestTime(3, [&]() {
        SPlain k;
        for (const CMath_Vector3& p : kPoints)
            k.Add(w, p, kNear);
    });
    return dOurs;
}

void Deletes(CPluginSystem& kSystem, const std::vector<CMath_Vector3>& kPoints)
{
    CWorldData& w = kSystem.GetWorld();
    CKyr_AISystemEditor* e = w.GetAISystemEditor();
    std::vector<CMath_Vector3> kSome(kPoints.begin(), kPoints.begin() + std::min<size_t>(50000, kPoints.size()));
    SPlain kBase;
    std::vector<unsigned long> kNear;
    for (const CMath_Vector3& p : kSome)
        kBase.Add(w, p, kNear);
    std::mt19937 kRandom(0xDE1);
    std::vector<unsigned long> kOrder;
    for (int i = 0; i < 200; ++i)
        kOrder.push_back(kRandom() % (kBase.kNodes.size() - 200));
    double dOurs = 1e9, dPlain = 1e9;
    for (int r = 0; r < 3; ++r)
    {
        w.GetAISystem()->Destroy();
        w.GetAISystem()->Create(w.GetWorldInitData());
        for (const CMath_Vector3& p : kSome)
            e->AddNode(p);
        SPlain k = kBase;
        double dRound = 0.0;
        for (unsigned long s : kOrder)
        {
            e->SelectClosestNode(w.GetAISystem()->GetVertexPosition(s), 0.0f); // not timed: a scan of its own
            const double t = Now();
            e->DeleteSelectedNode();
            dRound += Now() - t;
        }
        dOurs = std::min(dOurs, dRound);
        const double t0 = Now();
        for (unsigned long s : kOrder)
            k.Delete(s);
        dPlain = std::min(dPlain, Now() - t0);
    }
    std::printf("DeleteSelectedNode x200 on %u nodes: %.1f ms, plain %.1f ms; plain / ours: %.2f (target >= 0.7)\n",
                static_cast<unsigned>(kSome.size()), dOurs * 1e3, dPlain * 1e3, dPlain / dOurs);
}

void Draws(CTestPluginHost& kHost, CPluginSystem& kSystem)
{
    CWorldData& w = kSystem.GetWorld();
    CKyr_AISystemEditor* e = w.GetAISystemEditor();
    w.GetAISystem()->Destroy();
    w.GetAISystem()->Create(w.GetWorldInitData());
    // 2,000 nodes on a 40 x 50 grid one metre apart, 20 m in front of the camera.
    for (int j = 0; j < 50; ++j)
        for (int i = 0; i < 40; ++i)
            e->AddNode(CMath_Vector3(500.0f + i - 20.0f, 40.0f + (j - 25) * 0.8f, 300.0f + j * 0.2f));
    CGraphics_Camera kCamera;
    kCamera.SetViewport(800.0f, 600.0f);
    kCamera.Set3D(1);
    kCamera.SetNearDistance(0.1f);
    kCamera.SetFarDistance(500.0f);
    kCamera.LookAt(CMath_Vector3(500.0f, 40.0f, 280.0f), CMath_Vector3(500.0f, 40.0f, 310.0f));
    kCamera.SetupCamera();
    CEngine_ModelRenderer::SSceneRenderData kView;
    kView.lpCamera = &kCamera;
    CSys_MouseTracker kMouse;
    CGraphics_System& gs = kHost.kGraphics;
    CGraphics_SpriteRenderer* sr = gs.GetSpriteRenderer();
    CGraphics_LineRenderer kLines;
    kLines.Create(&gs);
    const int Frames = 50;
    auto Frame = [&](auto&& fDraw) {
        return BestTime(3, [&]() {
            for (int f = 0; f < Frames; ++f)
            {
                if (!gs.TryExclusiveDeviceAccess())
                    continue;
                if (gs.BeginScene())
                {
                    sr->Clear();
                    fDraw();
                    gs.EndScene();
                }
                gs.ReleaseExclusiveDeviceAccess();
            }
        });
    };
    // "Move Node": the nodes and links alone. In "Add Node" the cursor box
    // adds two primitive draws, which the device's draw cost dominates.
    const double dAdding = Frame([&] { e->Render(kView, kMouse, nullptr); });
    e->SetAIEditMode(CKyr_AISystemEditor::Mode_MoveNode, 1);
    const double dOurs = Frame([&] { e->Render(kView, kMouse, nullptr); });

    CKyr_AISystem* ai = w.GetAISystem();
    const double dPlain = Frame([&] {
        const CMath_Matrix4x4& m = kCamera.GetCameraMatrix();
        for (unsigned long i = 0; i < ai->GetNumVertices(); ++i)
        {
            const CMath_Vector3 p = ai->GetVertexPosition(i);
            const CMath_Vector3 h = PushInMatrix(p, m);
            D3DXVECTOR3 s;
            gs.HomoToScreen(s, h.x, h.y, h.z);
            sr->AddTexturedAlphaQuad(s.x - 16.0f, s.y - 16.0f, 32.0f, 32.0f, 0.5f, 0.5f, 0.5f, 0.5f, 1.0f,
                                     CMath_Color(0.0f, 1.0f, 0.0f, 1.0f));
            const CKyr_AISystem::CNavigationEdge& l = *ai->GetNeighbourLists()[i];
            for (unsigned long k = 0; k < l.dwCount; ++k)
                kLines.AddLine(p, ai->GetVertexPosition(l.dwNeighbours[k]));
        }
        kLines.Render(m, CMath_Color(1.0f, 0.5f, 0.0f, 1.0f));
    });
    std::printf("Render over %u nodes: %.2f ms a frame, plain loop %.2f ms; plain / ours: %.2f (target >= 0.8)\n",
                static_cast<unsigned>(ai->GetNumVertices()), dOurs * 1e3 / Frames, dPlain * 1e3 / Frames,
                dPlain / dOurs);
    std::printf("Render in \"Add Node\" (with the cursor box): %.2f ms a frame\n", dAdding * 1e3 / Frames);
}
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    {
        CTestPluginHost kHost(800, 600);
        CPluginSystem* lpSystem = new CPluginSystem;
        lpSystem->GetMapFolder() = L"maps\\kyr\\level_a";
        kHost.Boot(lpSystem);
        CWorldData& w = lpSystem->GetWorld();
        if (!w.IsInitialized())
            std::printf("the play-size level did not load\n");
        else
        {
            const unsigned long n = w.GetWorldInitData()->GetNumSectorsPerMapWidth() *
                                    w.GetWorldInitData()->GetNumSectorsPerMapHeight();
            const std::vector<CMath_Vector3> kAll = Candidates(w, n);
            const std::vector<CMath_Vector3> kHalf(kAll.begin(), kAll.begin() + kAll.size() / 2);
            double dPlainHalf = 0.0, dPlainAll = 0.0;
            const double dHalf = Rebuild(*lpSystem, kHalf, dPlainHalf);
            const double dAll = Rebuild(*lpSystem, kAll, dPlainAll);
            std::printf("graph rebuild, %lu sectors (%u nodes): %.0f ms, plain %.0f ms; plain / ours: %.2f (target >= 0.7)\n",
                        n, static_cast<unsigned>(w.GetAISystem()->GetNumVertices()), dAll * 1e3, dPlainAll * 1e3,
                        dPlainAll / dAll);
            std::printf("graph rebuild, %lu sectors: %.0f ms, plain %.0f ms; plain / ours: %.2f (target >= 0.7)\n", n / 2,
                        dHalf * 1e3, dPlainHalf * 1e3, dPlainHalf / dHalf);
            std::printf("graph rebuild time, all sectors over half: %.2f (target 1.8 to 2.2)\n", dAll / dHalf);
            Deletes(*lpSystem, kAll);
            Draws(kHost, *lpSystem);
        }
        kHost.ShutDown(lpSystem);
        delete lpSystem;
    }
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
