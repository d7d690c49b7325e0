// Entity graph building: a generated graph of 5,000 entity nodes (a tree,
// each below the root or an earlier entity) and 20,000 component nodes
// (two meshes, a pivot and a point light per entity; no resources), built
// into pooled trees and given back, against a plain pass that reads every
// node's arguments once by name. Then the same at twice the size: the build
// must grow linearly. Best of five rounds taken in turn.
#include "bench_clock.h"
#include "ulmex_entitymanager.h"

#include "core_system_init.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace
{
typedef CEngine_EntityManager EM;

void Arg(EM::Graph::Node* n, const wchar_t* lpName, float f) { n->GetDataByName(lpName, 1)->SetFloat(f); }

std::unique_ptr<EM::Graph> MakeGraph(unsigned long dwEntities)
{
    std::unique_ptr<EM::Graph> g(new EM::Graph);
    *g->Add()->GetName() = L"Scene Root";
    for (unsigned long i = 0; i < dwEntities; ++i)
    {
        const unsigned long dwEntity = g->GetNumItems();
        EM::Graph::Node* e = g->Add();
        *e->GetName() = L"Entity";
        e->AddLink(i < 8 ? 0 : 1 + 5 * (i / 2), 0, 0); // the root, or an earlier entity
        for (const wchar_t* lpName : {L"vs_position_x", L"vs_position_y", L"vs_position_z", L"vs_right_x", L"vs_up_y",
                                      L"vs_front_z"})
            Arg(e, lpName, 1.0f);
        e->GetDataByName(L"nodename", 1)->SetString(L"entity");
        for (int m = 0; m < 2; ++m)
        {
            EM::Graph::Node* c = g->Add();
            *c->GetName() = L"Mesh";
            c->AddLink(dwEntity, 0, 0);
            c->GetDataByName(L"modelfile", 1)->SetString(L"models\\none.model");
            c->GetDataByName(L"streaming_priority", 1)->SetInt(2);
        }
        EM::Graph::Node* p = g->Add();
        *p->GetName() = L"Pivot";
        p->AddLink(dwEntity, 0, 0);
        EM::Graph::Node* l = g->Add();
        *l->GetName() = L"Point Light";
        l->AddLink(dwEntity, 0, 0);
        Arg(l, L"r", 1.0f);
        Arg(l, L"radius", 4.0f);
    }
    return g;
}

// Reads every argument of every node once, by name.
double PlainPass(EM::Graph* g)
{
    double dSum = 0.0;
    for (unsigned long i = 0; i < g->GetNumItems(); ++i)
    {
        EM::Graph::Node* n = g->GetNode(i);
        for (unsigned long a = 0; a < n->GetNumData(); ++a)
        {
            CSys_Argument* lpArg = n->GetDataByName(n->GetDataByIndex(a)->GetName(), 0);
            dSum += lpArg->GetFloat() + lpArg->GetInt();
        }
        for (unsigned long j = 0; j < n->GetNumItems(); ++j)
        {
            unsigned long dwTarget;
            n->GetLink(j, &dwTarget, nullptr);
            dSum += dwTarget;
        }
    }
    return dSum;
}

double TimeBuild(EM& kManager, EM::Graph* g, unsigned long& dwEntities)
{
    const double t0 = Now();
    TNode<EM::CEM_Entity>* lpTree = kManager.CreateEntityFromMemory(g);
    kManager.DestroyEntity(lpTree);
    dwEntities = lpTree ? 1 : 0;
    return Now() - t0;
}
} // namespace

int main()
{
    gbUseHeavyStreaming = 0;
    std::unique_ptr<EM::Graph> g = MakeGraph(5000), g2 = MakeGraph(10000);
    EM kManager;
    kManager.Create(nullptr, nullptr, nullptr, nullptr);
    unsigned long dwBuilt = 0;
    TimeBuild(kManager, g2.get(), dwBuilt); // grows the pools once
    double dOurs = 1e9, dPlain = 1e9, dOurs2 = 1e9, dSink = 0.0;
    for (int r = 0; r < 5; ++r)
    {
        dOurs = std::min(dOurs, TimeBuild(kManager, g.get(), dwBuilt));
        const double t0 = Now();
        dSink += PlainPass(g.get());
        dPlain = std::min(dPlain, Now() - t0);
        dOurs2 = std::min(dOurs2, TimeBuild(kManager, g2.get(), dwBuilt));
    }
    std::printf("entity graph of %lu nodes: build and destroy %.3f ms, plain argument pass %.3f ms\n",
                g->GetNumItems(), dOurs * 1000.0, dPlain * 1000.0);
    std::printf("plain / ours = %.2f (target >= 0.25)\n", dPlain / dOurs);
    std::printf("twice the graph: %.3f ms, %.2f x as long (target <= 2.2)\n", dOurs2 * 1000.0, dOurs2 / dOurs);
    std::printf("(built %lu, checksum %.0f)\n", dwBuilt, dSink);
    return 0;
}
