// Mutated entity graphs full of lights, sounds, effects and lens flares:
// every load builds or fails without a crash or a hang (bounded time and
// memory per input, fixed seed), the clamped values stay in their ranges,
// and destroying the tree ends every effect instance it took.
#include "ulmex_test_entities.h"
#include "ulmex_test_fuzzgraphs.h"

#include "core_test_particles.h"

using namespace entity_test;

namespace
{
// The starting point for the mutations is a valid graph, so that many changed copies still load.
// Effect and flare name files the effects tests load too, which lets surviving nodes take real
// instances, and the sound sits in a nested entity so that child scans are covered as well.
fuzztest::Bytes ComponentGraph()
{
    CGraphMaker g;
    unsigned long r = g.Node(L"Scene Root");
    unsigned long e = g.Entity(r, L"a");
    unsigned long l = g.Node(L"Light", {{e, 0}});
    g.Float(l, L"radius", 5).Float(l, L"time", 0.5f).Bool(l, L"flag_fadein", 1).Int(l, L"patch", 2);
    // The colour node is linked to the light and not to the entity, so link mutations can also
    // part a light from its colour.
    g.Float(g.Node(L"Color", {{l, 0}}), L"r", 2);
    unsigned long p = g.Node(L"Point Light", {{e, 0}});
    g.Float(p, L"intensity", 2).Float(p, L"attenuation_1", 0.5f).Float(p, L"specular", 1).Float(p, L"r", 1);
    g.Text(g.Node(L"Effect", {{e, 0}}), L"effectfile", L"effects\\fire.effect");
    g.Text(g.Node(L"Lens Flare", {{e, 0}}), L"flarefile", L"effects\\flares\\sample.flare");
    unsigned long s = g.Node(L"Sound", {{g.Entity(e, L"b"), 0}});
    g.Text(s, L"soundfile", L"sounds\\gui\\none.wav").Float(s, L"volume", 0.5f).Float(s, L"minradius", 1);
    return fuzztest::Written(g.kGraph);
}

// One object serves a whole tree: Parse passes it to Visit as lpUser for each node. bOk starts at
// 1 and is only ever combined with &=, so one bad node is enough to fail the tree, and Visit
// returns Res_Ok so that the walk goes on.
struct SRangeCheck
{
    int bOk = 1;
    static Result Visit(DWORD dwCode, EM::CEM_EntityNode* lpNode, void* lpUser)
    {
        SRangeCheck* c = static_cast<SRangeCheck*>(lpUser);
        if (dwCode == EM::Code_Light)
        {
            EM::CEM_Entity_Light* l = static_cast<EM::CEM_Entity_Light*>(lpNode);
            // A NaN fails these checks as well, because each comparison with it is false.
            c->bOk &= l->fRadius >= 0 && l->fRadius <= 100000 && l->fTime >= 0.01f && l->fTime <= 100000;
            for (float f : {l->clColor.r, l->clColor.g, l->clColor.b})
                c->bOk &= f >= 0 && f <= 10000;
            // Lights come out of the loader switched on, whereas effects must come out switched
            // off.
            c->bOk &= l->IsActive() == 1;
        }
        else if (dwCode == EM::Code_Sound)
        {
            const float f = static_cast<EM::CEM_Entity_Sound*>(lpNode)->fVolume;
            c->bOk &= f >= 0 && f <= 1;
        }
        else if (dwCode == EM::Code_Effect)
            c->bOk &= static_cast<EM::CEM_Entity_Effect*>(lpNode)->IsActive() == 0;
        return Res_Ok;
    }
};

// Every instance of every layer has ended.
int AllEnded(CEffects_System* lpEffects)
{
    // Ended instances can stay linked until the next Move_Time, so the test looks at the alive
    // flag of each node in both lists and does not expect the lists to be empty.
    for (unsigned long i = 0; i < lpEffects->GetNumLayers(); ++i)
        for (auto* lpList : {lpEffects->GetLayer(i)->lpActiveEffects, lpEffects->GetLayer(i)->lpInactiveEffects})
            for (auto* p = lpList; p; p = p->lpNext)
                if (p->bAlive)
                    return 0;
    return 1;
}
} // namespace

TEST(ComponentLoaderFuzz, MutatedGraphsOfLightsSoundsAndEffects)
{
    // Locals end in reverse order: the manager goes before the graphics system whose effects it
    // uses, and the file manager outlives both.
    CScopedFileManager kFileManager;
    particles_test::CBareSystem kGraphics;
    CEffects_System* lpEffects = kGraphics.GetEffectsSystem();
    ASSERT_NE(lpEffects, nullptr);
    EM kManager;
    kManager.Create(&kGraphics, nullptr, nullptr, nullptr);
    // The first argument is the fixed seed, so a failing input number can be reproduced. The
    // fragments are lines of the graph's text form; among the values, -1e39 is beyond the range of
    // a float, 1e30 fits a float but exceeds every limit checked above, and nan tests the clamps.
    fuzztest::CMutator kMutator(4511, {ComponentGraph()},
                                fuzztest::BlockFragments({L"addnode:\r\n{\r\n",
                                                          L"addlink: 0 0",
                                                          L"addlink: 1 0",
                                                          L"addlink: 2 0",
                                                          L"addlink: 2 1",
                                                          L"name: Light",
                                                          L"name: Point Light",
                                                          L"name: Sound",
                                                          L"name: Effect",
                                                          L"name: Lens Flare",
                                                          L"name: Color",
                                                          L"name: Entity",
                                                          L"setname: radius",
                                                          L"setname: time",
                                                          L"setname: intensity",
                                                          L"setname: specular",
                                                          L"setname: attenuation_2",
                                                          L"setname: volume",
                                                          L"setname: effectfile",
                                                          L"setname: flarefile",
                                                          L"setname: soundfile",
                                                          L"settype: float",
                                                          L"settype: char",
                                                          L"setdata: -1e39",
                                                          L"setdata: nan",
                                                          L"setdata: 1e30",
                                                          L"setdata: effects\\fire.effect",
                                                          L"setdata: effects\\flares\\sample.flare"}));
    const int iBuilt = FuzzEntityGraphs(
        kManager, kMutator, 600,
        [](TNode<EM::CEM_Entity>* lpTree, size_t i) {
            SRangeCheck kCheck;
            lpTree->Parse(&SRangeCheck::Visit, &kCheck, EM::Kind_All);
            ASSERT_TRUE(kCheck.bOk) << "input " << i;
            // Nothing is compared after the move and the box calculation; they only have to get
            // through whatever tree the mutated graph produced.
            CMath_VectorSpace vs;
            vs.Reset();
            lpTree->MoveTime(0.5f, &vs);
            lpTree->CalculateAABB();
        },
        [&](size_t i) {
            // The check comes before Move_Time, which clears ended instances away and would hide
            // whether destroying the tree had ended them. Running it afterwards frees their nodes
            // for the next input.
            ASSERT_TRUE(AllEnded(lpEffects)) << "input " << i;
            lpEffects->Move_Time(0.016f);
        });
    // If nearly all inputs failed to load, the range checks would have seen almost nothing, so
    // more than 100 of the 600 must build.
    EXPECT_GT(iBuilt, 100);
}
