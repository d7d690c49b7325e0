// The entity editor's panels beside what they wrap, in one run:
// - an argument change in a 500-node entity graph, from the design
//   workspace's change message until the preview is rebuilt, beside the
//   engine's CreateEntityFromMemory and DestroyEntity of the same graph
//   (target bare / panel >= 0.8);
// - a key edit in a track set of 100 groups and 800 lines, from the
//   sequencer's change message through the rebuilt animation set and the
//   relink of the preview's 500 entities, beside the bare
//   CreateFromChannelSetData and LinkAnimations (target >= 0.8).
// The panels report to a quiet parent: the tool window's refresh and the
// extra frame the plug-in runs on their messages are not measured.
#include "bench_clock.h"
#include "bench_entity_host.h"

#include "core_animation_set.h"
#include "core_gui_sequencer.h"
#include "core_gui_window.h"
#include "core_system_channelset.h"
#include "core_system_init.h"

#include <cstdio>

namespace
{
typedef CDialog_WorkspacePanel::Graph Graph;

template <class F> double Seconds(int n, F&& fStep) { return SecondsPerStep(n, fStep, 3, 5); }

// The root and n - 1 entities "e<i>" under it.
void MakeGraph(Graph& g, unsigned long n)
{
    g.Add()->GetName()->Write(L"%s", L"Scene Root");
    for (unsigned long i = 1; i < n; ++i)
    {
        Graph::Node* e = g.Add();
        e->GetName()->Write(L"%s", L"Entity");
        wchar_t sz[32];
        _snwprintf(sz, 32, L"e%lu", i % 100);
        e->GetDataByName(L"nodename", 1)->SetString(sz);
        for (unsigned long k = 0; k < NumEntitySpaceArguments; ++k)
            e->GetDataByName(GetEntitySpaceArgument(k), 1)->SetFloat(0.0f);
        e->AddLink(0, 0, 0);
    }
}

// Every preview entity takes the set and binds its channels again.
void Relink(CLevel::EntityNode* e, const CEngine_AnimationSetRef& hSet)
{
    for (; e; e = e->lpNext)
    {
        e->hAnimationSet = hSet;
        e->LinkAnimations();
    }
}

// The plug-in's answer to the track view's message 3, without its frame.
class CQuietParent : public CSys_NodeObject
{
public:
    Result HandleMessage(CSys_NodeObject*, unsigned long dwType, unsigned long, void*) override
    {
        if (dwType == 3 && lpLevel)
            Relink(lpLevel->GetEntity(), lpLevel->GetAnimation());
        return Res_Ok;
    }
    CLevel* lpLevel = nullptr;
};

// 100 groups "e0" ... "e99" of eight lines with two keys each.
void FillTracks(CGui_Sequencer* q)
{
    q->GetSetData()->Destroy();
    const wchar_t* const kLines[8] = {L"active",     L"visible",    L"position_x", L"position_y",
                                      L"position_z", L"rotation_x", L"rotation_y", L"rotation_z"};
    for (unsigned long i = 0; i < 100; ++i)
    {
        wchar_t sz[32];
        _snwprintf(sz, 32, L"e%lu", i);
        const unsigned long g = q->CreateGroup(sz, L"", 11, 1, 0x454E5454);
        for (const wchar_t* lpLine : kLines)
        {
            const unsigned long l = q->CreateLine(g, lpLine, 0, 1);
            TChannelList<float, 4> kKeys;
            for (int j = 0; j < 2; ++j)
                if (TChannelList<float, 4>::SData* k = kKeys.Add())
                {
                    k->fTime = static_cast<float>(j);
                    k->fValue[0] = k->fValue[1] = k->fValue[2] = 0.0f;
                    k->fValue[3] = static_cast<float>(i + j);
                }
            q->SetLineChannel(g, l, &kKeys);
        }
    }
}
} // namespace

int main()
{
    return RunWithEntityEditor([](CTestPluginHost& kHost, CPluginSystem* s) {
        CLevel* lpLevel = s->GetLevel();
        CQuietParent kParent;
        kParent.lpLevel = lpLevel;

        CDialog_EntityDesign* d = s->GetEntityDesign();
        d->SetParent(&kParent);
        Graph g;
        MakeGraph(g, 500);
        d->GetNodeWorkspace()->CreateFromGraph(&g);
        HWND hDesign = d->GetPage()->GetHwnd();
        CSys_Argument* lpArgument = d->GetGraph()->GetNode(250)->GetDataByName(L"vs_position_x", 0);
        float f = 0.0f;
        const int n = 40;
        const double dPanel = Seconds(n, [&] {
            lpArgument->SetFloat(f += 0.25f);
            d->MessageLoop(hDesign, GWM_Changed, 0, 0);
        });
        CEngine_EntityManager* m = lpLevel->GetEntityManager();
        lpLevel->Destroy();
        const double dBare = Seconds(n, [&] {
            lpArgument->SetFloat(f += 0.25f);
            m->DestroyEntity(m->CreateEntityFromMemory(d->GetGraph()));
        });
        std::printf("argument change in a 500-node graph: panel %.3f ms, CreateEntityFromMemory + DestroyEntity "
                    "%.3f ms; bare / panel %.2f (target >= 0.8)\n",
                    dPanel * 1e3, dBare * 1e3, dBare / dPanel);

        d->CreateLevel();
        CDialog_TrackView* t = s->GetTrackView();
        t->SetParent(&kParent);
        CGui_Sequencer* q = t->GetSequencer();
        FillTracks(q);
        CEngine_AnimationSetRef hSet;
        kHost.kAnimation.GetAnimationManager()->CreateResource(hSet, L"animations\\sequencer_sample.animation", 0, 3);
        if (!hSet.IsValid() || !q)
        {
            std::printf("no animation set: key edit not measured\n");
            return 0;
        }
        lpLevel->GetAnimation() = hSet;
        HWND hTracks = t->GetPage()->GetHwnd();
        TChannelList<float, 4> kKeys;
        q->GetLineChannel(50, 3, &kKeys);
        const int k = 100;
        const double dEdit = Seconds(k, [&] {
            (*kKeys.GetData())[0]->fValue[3] += 1.0f;
            q->SetLineChannel(50, 3, &kKeys);
            t->MessageLoop(hTracks, GWM_Changed, 0, 0);
        });
        CEngine_AnimationSetRef hLevelSet = lpLevel->GetAnimation();
        const double dRebuild = Seconds(k, [&] {
            (*kKeys.GetData())[0]->fValue[3] += 1.0f;
            q->SetLineChannel(50, 3, &kKeys);
            hLevelSet->CreateFromChannelSetData(q->GetSetData());
            Relink(lpLevel->GetEntity(), hLevelSet);
        });
        std::printf("key edit in 100 groups / 800 lines with 500 entities relinked: panel %.3f ms, "
                    "CreateFromChannelSetData + LinkAnimations %.3f ms; bare / panel %.2f (target >= 0.8)\n",
                    dEdit * 1e3, dRebuild * 1e3, dRebuild / dEdit);
        d->SetParent(s);
        t->SetParent(s);
        return 0;
    });
}
