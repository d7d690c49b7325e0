// The entity editor's costs beside what they wrap, in one run on one device
// (the test host's 800 x 600 view):
// - the plug-in's Render of entities\all_components.entity with helpers on
//   (grid, markers, overlay; post-processing off), beside the engine's bare
//   frame of the same tree: Clear, BeginScene, CEM_Entity::Render into the
//   level's sort renderer, the four sort passes, EndScene, Present
//   (target bare / plug-in >= 0.7);
// - the plug-in's MoveTime with 1,000 entities in the preview beside the
//   preview level's MoveTime alone (target level / plug-in >= 0.9), after a
//   frame that drew no cloth (the spring system steps only the kinds drawn),
//   and the spring system's tick with no kind and with all fifteen;
// - GenerateEntityPositionsFromCurrentAnimation with 500 "Entity" nodes and
//   500 tracks, and with 1,000 and 1,000 (target 2n / n about 2: linear),
//   then 2,000 and 4,000 (the smallest pass may still fit the cache).
#include "bench_clock.h"
#include "bench_entity_host.h"

#include "ulmex_sortrenderer.h"

#include "core_gui_sequencer.h"
#include "core_gui_window.h"
#include "core_system_channelset.h"
#include "core_system_init.h"

#include <cstdio>

namespace
{
typedef CDialog_WorkspacePanel::Graph Graph;

template <class F> double Seconds(int n, F&& fStep) { return SecondsPerStep(n, fStep, 3, 5); }

// The root and n entities named "e<i>" (with their vector spaces).
void ShowEntities(CPluginSystem* s, unsigned long n)
{
    Graph g;
    g.Add()->GetName()->Write(L"%s", L"Scene Root");
    for (unsigned long i = 0; i < n; ++i)
    {
        Graph::Node* e = g.Add();
        e->GetName()->Write(L"%s", L"Entity");
        wchar_t sz[32];
        _snwprintf(sz, 32, L"e%lu", i);
        e->GetDataByName(L"nodename", 1)->SetString(sz);
        for (unsigned long k = 0; k < NumEntitySpaceArguments; ++k)
            e->GetDataByName(GetEntitySpaceArgument(k), 1)->SetFloat(0.0f);
        e->AddLink(0, 0, 0);
    }
    s->GetEntityDesign()->GetNodeWorkspace()->CreateFromGraph(&g);
}

// n tracks "e<i>", each with the twelve lines of two keys.
void FillTracks(CPluginSystem* s, unsigned long n)
{
    CGui_Sequencer* q = s->GetTrackView()->GetSequencer();
    CSys_ChannelSetData* d = q->GetSetData();
    d->Destroy();
    for (unsigned long i = 0; i < n; ++i)
    {
        wchar_t sz[32];
        _snwprintf(sz, 32, L"e%lu", i);
        const unsigned long g = q->CreateGroup(sz, L"", 0, 0, 0);
        for (unsigned long k = 0; k < NumEntitySpaceArguments; ++k)
        {
            const unsigned long l = q->CreateLine(g, GetEntitySpaceArgument(k), 1, 0);
            for (int j = 0; j < 2; ++j)
            {
                TChannelList<float, 4>::SData* key = d->GetLine(g, l)->kChannel.Add();
                key->fTime = static_cast<float>(j);
                key->fValue[0] = key->fValue[1] = key->fValue[2] = 0.0f;
                key->fValue[3] = static_cast<float>(i + j);
            }
        }
    }
}
} // namespace

int main()
{
    return RunWithEntityEditor([](CTestPluginHost& kHost, CPluginSystem* s) {
        if (!kHost.kGraphics.GetDevice())
        {
            std::printf("no device: entity editor frame not measured\n");
            return 0;
        }
        s->bUsePostProcessing = 0;
        Graph kTree;
        kTree.LoadFromFile(L"entities\\all_components.entity", nullptr);
        s->GetEntityDesign()->GetNodeWorkspace()->CreateFromGraph(&kTree);
        s->GetEntityDesign()->CreateLevel();
        CLevel* lpLevel = s->GetLevel();
        const int n = 200;
        const double dOurs = Seconds(n, [&] {
            s->Render();
            Pump();
        });
        s->bRenderWithoutHelpers = 1;
        const double dNoHelpers = Seconds(n, [&] {
            s->Render();
            Pump();
        });
        s->bRenderWithoutHelpers = 0;

        CGraphics_System* gs = &kHost.kGraphics;
        HWND hView = kHost.lp3DPage->GetHwnd();
        SSceneRenderData kScene = s->GetLastScene();
        const double dBare = Seconds(n, [&] {
            gs->SetViewport(0, 0, 800, 600);
            s->GetCamera()->SetupCamera();
            gs->Clear(0xBBBBBB);
            if (gs->BeginScene() == Res_Ok)
            {
                CMath_Vector3 vOffset(0.0f, 0.0f, 0.0f);
                for (CLevel::EntityNode* e = lpLevel->GetEntity(); e; e = e->lpNext)
                    e->Render(&kScene.kModelMatrix, &kScene, 2, nullptr, 0xFFFFFFFF, nullptr, 1, vOffset);
                CEngine_SortRenderer* r = lpLevel->GetSortRenderer();
                if (r->Begin() == Res_Ok)
                {
                    r->CreatePVS(&kScene);
                    if (gs->BeginStandardVBRendering())
                    {
                        static const DWORD kPasses[4][2] = {{0, 1}, {1, 1}, {0, 2}, {1, 2}};
                        for (DWORD l = 0; l < r->GetNumLayers(); ++l)
                            for (const auto& p : kPasses)
                                r->Render(gs, &kScene, l, static_cast<int>(p[0]), p[1], 0);
                        gs->EndStandardVBRendering();
                    }
                    r->End();
                }
                gs->EndScene();
            }
            gs->Present(800, 600, hView);
            Pump();
        });
        std::printf("Render of all_components.entity %.3f ms, bare engine frame %.3f ms; bare / plug-in %.2f "
                    "(target >= 0.7)\n",
                    dOurs * 1e3, dBare * 1e3, dBare / dOurs);
        std::printf("  the same without helpers (no grid, markers, hierarchy or overlay) %.3f ms; bare / that %.2f\n",
                    dNoHelpers * 1e3, dBare / dNoHelpers);

        ShowEntities(s, 1000);
        s->GetEntityDesign()->CreateLevel();
        s->Render(); // the frame tells the spring system which cloth kinds it drew: none here
        Pump();
        const int m = 400;
        const double dMove = Seconds(m, [&] { s->MoveTime(); });
        const CMath_Vector3 vListener = s->GetCamera()->GetPosition();
        const double dLevel = Seconds(m, [&] { lpLevel->MoveTime(vListener, 0.016f); });
        // The spring system's own tick (its wind reads the clock twice) is one of the plug-in's steps;
        // with every kind flagged, as before a frame has drawn, it would step all fifteen meshes.
        CPhysics_SpringSystem kSprings;
        kSprings.Create(gs);
        const double dAllKinds = Seconds(m, [&] { kSprings.MoveTime(0.016f); });
        kSprings.ClearAllMeshUpdateFlags();
        const double dNoKind = Seconds(m, [&] { kSprings.MoveTime(0.016f); });
        std::printf("MoveTime with 1000 entities %.4f ms, CLevel::MoveTime alone %.4f ms; level / plug-in %.2f "
                    "(target >= 0.9)\n",
                    dMove * 1e3, dLevel * 1e3, dLevel / dMove);
        std::printf("  the spring system's MoveTime with no kind drawn %.4f ms, with all fifteen %.4f ms\n",
                    dNoKind * 1e3, dAllKinds * 1e3);

        double dGenerate[4] = {0.0, 0.0, 0.0, 0.0};
        for (int k = 0; k < 4; ++k) // 500, 1000, 2000, 4000
        {
            const unsigned long c = 500ul << k;
            ShowEntities(s, c);
            FillTracks(s, c);
            lpLevel->SetTickCount(0.5f);
            dGenerate[k] = Seconds(40, [&] { s->GenerateEntityPositionsFromCurrentAnimation(); });

        }
        std::printf("positions from the animation, 500 nodes and tracks %.3f ms, 1000 %.3f ms; 2n / n %.2f "
                    "(target about 2: linear)\n",
                    dGenerate[0] * 1e3, dGenerate[1] * 1e3, dGenerate[1] / dGenerate[0]);
        std::printf("  2000 %.3f ms, 4000 %.3f ms\n", dGenerate[2] * 1e3, dGenerate[3] * 1e3);
        return 0;
    });
}
