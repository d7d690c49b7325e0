// Mutated entity graphs of physics, spring-system, area, ray, projector and
// trail-caster nodes, built with a real physics system and spring system:
// every tree is moved, its physics components build their actors, its areas
// fade, and after DestroyEntity and one physics step no actor is left and
// every pool holds all it made. Bounded time and memory per input, fixed seed.
#include "ulmex_test_entities.h"
#include "ulmex_test_fuzzgraphs.h"

#include "ulmex_physics_system.h"

using namespace entity_test;

namespace
{
// The one seed holds each component kind the test is about, so that mutations start from a graph
// that reaches all of them. The shapes have plausible sizes, and the two areas cover types 0 and
// 1.
fuzztest::Bytes ComponentGraph()
{
    CGraphMaker g;
    unsigned long r = g.Node(L"Scene Root");
    unsigned long e = g.Entity(r, L"e", 1, 2, 3);
    unsigned long c = g.Entity(e, L"child");
    unsigned long b = g.Node(L"Physics Box", {{e, 0}});
    g.Float(b, L"width", 2).Float(b, L"height", 1).Float(b, L"length", 3).Float(b, L"offset_x", -1);
    g.Float(g.Node(L"Physics Sphere", {{c, 0}}), L"radius", 0.5f);
    // One capsule node linked from both entities, so the seed also covers a node shared between
    // two owners.
    unsigned long k = g.Node(L"Physics Capsule", {{e, 0}, {c, 0}});
    g.Float(k, L"radius", 0.3f).Float(k, L"height", 1.8f);
    // An empty path gives the component no triangle mesh, so its CreateActor refuses to build.
    g.Text(g.Node(L"Physics Mesh", {{e, 0}}), L"mesh", L"");
    unsigned long s = g.Node(L"Spring System", {{e, 0}});
    g.Int(s, L"type", 11).Float(s, L"scale_x", 2).Float(s, L"scale_y", 1).Float(s, L"scale_z", 1);
    unsigned long a = g.Node(L"Area", {{e, 0}});
    g.Float(a, L"width", 4).Float(a, L"height", 4).Float(a, L"length", 4).Int(a, L"type", 0);
    g.Int(g.Node(L"Area", {{c, 0}}), L"type", 1);
    g.Float(g.Node(L"Ray", {{e, 0}}), L"height", 5);
    g.Float(g.Node(L"Projector", {{c, 0}}), L"radius", 3);
    g.Float(g.Node(L"Trail Caster", {{e, 0}}), L"end_y", 2);
    return fuzztest::Written(g.kGraph);
}

// The visitor Parse calls for each component, with itself passed along as the user pointer. The
// code decides which type the node is cast to, so each code must stay paired with its own class.
struct SVisit
{
    CMath_Vector3 vCamera;
    static Result Visit(DWORD dwCode, EM::CEM_EntityNode* lpNode, void* lpUser)
    {
        // The result is dropped on purpose: mutated sizes and offsets are often ones CreateActor
        // refuses, and a refusal is a valid outcome here.
        if (dwCode == EM::Code_Physics)
            static_cast<EM::CEM_Entity_Physics*>(lpNode)->CreateActor();
        else if (dwCode == EM::Code_Area)
            static_cast<EM::CEM_Entity_Area*>(lpNode)->StepFade(*lpNode->GetGlobalVectorSpace(),
                                                                static_cast<SVisit*>(lpUser)->vCamera);
        return Res_Ok;
    }
};
} // namespace

TEST(PhysicsComponentFuzz, MutatedGraphsBuildActorsFadeAndGiveEverythingBack)
{
    Physics_SetApplicationId("");
    // The physics and spring systems are declared before the manager that keeps pointers to them,
    // so they are destroyed after it.
    CPhysics_System kPhysics;
    ASSERT_EQ(kPhysics.Create(CMath_Vector3(0.0f, -9.81f, 0.0f)), Res_Ok);
    CPhysics_SpringSystem kSprings;
    kSprings.Create(nullptr);
    EM kManager;
    kManager.Create(nullptr, nullptr, &kPhysics, &kSprings);
    std::vector<fuzztest::Bytes> kSeeds = {ComponentGraph()};
    // The fixed seed number repeats the same inputs on every run. The fragments are lines of the
    // graph's text form: links, node and argument names, types, and awkward values such as nan,
    // 1e39, which is too large for a float, and -2147483648, the smallest 32-bit int.
    fuzztest::CMutator kMutator(4517, kSeeds,
                                fuzztest::BlockFragments({L"addnode:\r\n{\r\n",
                                                          L"addlink: 0 0",
                                                          L"addlink: 1 0",
                                                          L"addlink: 2 0",
                                                          L"name: Physics Box",
                                                          L"name: Physics Sphere",
                                                          L"name: Physics Capsule",
                                                          L"name: Physics Mesh",
                                                          L"name: Spring System",
                                                          L"name: Area",
                                                          L"name: Ray",
                                                          L"name: Projector",
                                                          L"name: Trail Caster",
                                                          L"setname: width",
                                                          L"setname: radius",
                                                          L"setname: offset_y",
                                                          L"setname: type",
                                                          L"setname: mesh",
                                                          L"settype: float",
                                                          L"settype: int",
                                                          L"settype: char",
                                                          L"setdata: nan",
                                                          L"setdata: -inf",
                                                          L"setdata: 1e39",
                                                          L"setdata: -2147483648",
                                                          L"setdata: 65535",
                                                          L"setdata: entities\\no_such.cooked"}));
    // For each of the 600 inputs the first callback works on the tree if one was built; the second
    // runs once the tree has been destroyed.
    const int iBuilt = FuzzEntityGraphs(
        kManager, kMutator, 600,
        [](TNode<EM::CEM_Entity>* lpTree, size_t) {
            // The camera stands half a unit from the seed entity's place (1, 2, 3) on each axis.
            SVisit kVisit{CMath_Vector3(1.5f, 2.5f, 3.5f)};
            for (TNode<EM::CEM_Entity>* e = lpTree; e; e = e->lpNext)
            {
                // The move comes before Parse because it works out the world placements that
                // CreateActor and StepFade use.
                e->MoveTime(0.016f, nullptr);
                e->Parse(&SVisit::Visit, &kVisit, EM::Kind_All);
            }
        },
        [&](size_t i) {
            // Giving a component back only releases its actor; the physics system deletes it in
            // its next step, so counting before this call would still find it.
            kPhysics.MoveTime(0.016f, 1, 1);
            ASSERT_EQ(kPhysics.GetNumActors(), 0u) << "input " << i;
        });
    // Guards against a test that passes without testing: if mutation spoiled nearly every graph,
    // the callbacks would have had no trees to work on.
    EXPECT_GT(iBuilt, 100);
    Physics_SetApplicationId(nullptr);
}
