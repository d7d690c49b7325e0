// Gizmo step: the gizmo system's pool filled (100 gizmos of one 50-node
// chain, loaded from a gizmo file written here), 1,000 ticks of 0.016 s
// through CG_GizmoSystem::MoveTime, then the same Verlet step and 10
// constraint passes over flat arrays written here. Both start from a rope
// laid out sideways and must end in the same state.
#include "bench_clock.h"
#include "core_ggui_gizmo.h"
#include "core_system_datanode.h"
#include "core_templates_graph.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
const int Ticks = 1000;
const int Gizmos = 100;
const int Nodes = 50;
const float Step = 0.016f;
const wchar_t* const kPath = L"bench_ggui_gizmo.guigizmo";

// Saves a two-node graph, the root and one chain whose arguments describe the rope; main loads it
// back once per gizmo.
bool WriteGizmoFile()
{
    TGraph<CSys_DataNode> kGraph;
    TKNode<CSys_DataNode>* lpRoot = kGraph.Add();
    lpRoot->GetName()->Write(L"Gizmo System");
    lpRoot->AddLink(1, 0, 0);
    TKNode<CSys_DataNode>* lpChain = kGraph.Add();
    lpChain->GetName()->Write(L"Gizmo Chain");
    const wchar_t* const kNames[] = {L"nodes", L"node_mass", L"segment_distance"};
    // Runs parallel to kNames, so the two lists must keep the same order and length.
    const int kValues[] = {Nodes, 400, 10};
    for (int i = 0; i < 3; ++i)
    {
        CSys_Argument* lpArgument = lpChain->AddData();
        lpArgument->SetName(kNames[i]);
        lpArgument->SetInt(kValues[i]);
    }
    return kGraph.SaveToFile(kPath) == Res_Ok;
}

// One rope as parallel arrays: the first six share a node index, while a, b and rest share a
// constraint index. a and b hold node indices.
struct SFlatRope
{
    std::vector<float> x, y, px, py, mass;
    std::vector<int> bStatic;
    std::vector<unsigned> a, b;
    std::vector<float> rest;
};

// One Verlet tick: velocity is not stored but implied by position minus previous position. The
// nodes move first, then the constraints pull them back towards their rest lengths.
void StepFlat(SFlatRope& r, float t)
{
    const size_t n = r.x.size(), c = r.a.size();
    const float t2 = t * t;
    for (size_t i = 0; i < n; ++i)
    {
        // A static node returns to its previous position, which nothing here changes, so it stays
        // pinned.
        if (r.bStatic[i])
        {
            r.x[i] = r.px[i];
            r.y[i] = r.py[i];
            continue;
        }
        const float x = r.x[i], y = r.y[i];
        r.x[i] = x + (x - r.px[i]) + 0.0f * t2;
        // The mass serves directly as downward acceleration: from rest, 400 * 0.016 * 0.016 moves
        // a node 0.1024 in the first tick.
        r.y[i] = y + (y - r.py[i]) + r.mass[i] * t2;
        r.px[i] = x;
        r.py[i] = y;
    }
    // Corrections are applied in place, so a constraint sees those made before it. Changing the
    // order of constraints changes the result.
    for (int pass = 0; pass < 10; ++pass)
        for (size_t k = 0; k < c; ++k)
        {
            const unsigned i = r.a[k], j = r.b[k];
            const float dx = r.x[j] - r.x[i], dy = r.y[j] - r.y[i];
            const float L = std::sqrt(dx * dx + dy * dy);
            // Avoids dividing by a length near zero; written as a negation, the test skips NaN as
            // well.
            if (!(L > 0.0001f))
                continue;
            // Each end takes half the error: at length 12 and rest 10, s is 1/12 and both ends
            // move 1. Beside a static node the free end still moves half, and later passes close
            // the rest.
            const float s = (L - r.rest[k]) / L * 0.5f;
            if (!r.bStatic[i])
                r.x[i] += dx * s, r.y[i] += dy * s;
            if (!r.bStatic[j])
                r.x[j] -= dx * s, r.y[j] -= dy * s;
        }
}

// Copies the gizmo's present state, keeping the order of nodes and constraints that StepFlat's
// result depends on.
SFlatRope Flatten(CG_Gizmo* g)
{
    SFlatRope r;
    for (unsigned long i = 0; i < g->GetNumNodes(); ++i)
    {
        const CG_Gizmo::SNode* n = g->GetNode(i);
        r.x.push_back(n->kPosition.x);
        r.y.push_back(n->kPosition.y);
        r.px.push_back(n->kPrevious.x);
        r.py.push_back(n->kPrevious.y);
        r.mass.push_back(n->fMass);
        r.bStatic.push_back((n->dwFlags & CG_Gizmo::Flag_Static) ? 1 : 0);
    }
    for (unsigned long k = 0; k < g->GetNumConstraints(); ++k)
    {
        const CG_Gizmo::SConstraint* c = g->GetConstraint(k);
        r.a.push_back(c->dwFirst);
        r.b.push_back(c->dwSecond);
        r.rest.push_back(c->fRestDistance);
    }
    return r;
}
} // namespace

int main()
{
    if (!WriteGizmoFile())
    {
        printf("cannot write %ls\n", kPath);
        return 1;
    }
    CG_GizmoSystem kSystem;
    std::vector<CG_GizmoHandle> kHandles(Gizmos);
    std::vector<SFlatRope> kFlat;
    for (CG_GizmoHandle& kHandle : kHandles)
    {
        if (kSystem.CreateResource(kHandle, kPath, 0) != Res_Ok || kHandle->GetNumNodes() != Nodes)
        {
            printf("cannot load %ls\n", kPath);
            return 1;
        }
        // Held out sideways, so that every rope falls and swings.
        for (unsigned long i = 1; i < kHandle->GetNumNodes(); ++i)
            kHandle->GetNode(i)->kPosition = kHandle->GetNode(i)->kPrevious = CMath_Vector2(10.0f * i, 0);
        // Copied after the sideways placement so both sides start alike. Position equals previous
        // position, hence no starting velocity, and the spacing of 10 matches the segment
        // distance.
        kFlat.push_back(Flatten(kHandle.GetObjectW()));
    }
    // All the gizmos are loaded by now, and the file is not written again.
    DeleteFileW(kPath);

    double t0 = Now();
    for (int t = 0; t < Ticks; ++t)
        kSystem.MoveTime(Step, 1680, 1050);
    const double dOurs = Now() - t0;
    t0 = Now();
    // Ticks are the outer loop, so all ropes advance one tick before any takes the next, as one
    // MoveTime call does for the pool.
    for (int t = 0; t < Ticks; ++t)
        for (SFlatRope& r : kFlat)
            StepFlat(r, Step);
    const double dPlain = Now() - t0;

    // The largest difference along one axis, not a distance. It alone decides the exit code after
    // the runs; the speed ratio is just printed.
    double dWorst = 0;
    for (int g = 0; g < Gizmos; ++g)
        for (unsigned long i = 0; i < Nodes; ++i)
        {
            const CG_Gizmo::SNode* n = kHandles[g]->GetNode(i);
            dWorst = std::fmax(dWorst, std::fabs(n->kPosition.x - kFlat[g].x[i]));
            dWorst = std::fmax(dWorst, std::fabs(n->kPosition.y - kFlat[g].y[i]));
        }
    printf("gizmos: %d of %d nodes, %d ticks\n", Gizmos, Nodes, Ticks);
    printf("  CG_GizmoSystem::MoveTime  %8.1f ticks/s\n", Ticks / dOurs);
    printf("  flat arrays               %8.1f ticks/s\n", Ticks / dPlain);
    // Times divided the other way round give the ratio of speeds: 2 s for ours against 1 s for
    // flat prints 0.50.
    printf("  ratio (ours / flat)       %8.2f x (target >= 0.5)\n", dPlain / dOurs);
    printf("  largest position difference %g\n", dWorst);
    return dWorst < 1e-3 ? 0 : 1;
}
