// The ASE hierarchy import into the design graph: node order and places,
// links, names and vector spaces, and the graph built by the engine.
#include "plugin_entity_import_scenes.h"

#include "plugin_entity_preview_level.h"

using namespace entitytest;
using namespace importtest;

namespace
{
// Imports ASE scenes built in memory through ImportHierarchyFromAse and checks the design graph
// that results; the last test also sends that graph through a file and the engine's entity
// manager. Nodes are read by index, and the expected order is one node per object in scene order
// with the scene root behind them. The graph belongs to the booted design panel and is emptied
// before each import, directly or by Places(), so that the indices start at 0.
typedef CEngine_EntityManager EM;

CGui_NodeWorkspace* Workspace(CPluginSystem* s) { return s->GetEntityDesign()->GetNodeWorkspace(); }

void EmptyGraph(CPluginSystem* s)
{
    Graph g;
    ShowGraph(Workspace(s), g);
}

// Where the workspace puts fragments added at these window points.
std::vector<POINT> Places(CPluginSystem* s, std::initializer_list<POINT> kAt)
{
    // The first emptying makes node i belong to point i, the second leaves no probe nodes in front
    // of the nodes of the import that follows.
    EmptyGraph(s);
    for (const POINT& p : kAt)
        Workspace(s)->AddFragmentToNodeWorkspace(1, p.x, p.y);
    std::vector<POINT> k;
    for (unsigned long i = 0; i < kAt.size(); ++i)
        k.push_back(Workspace(s)->GetNodePosition(i));
    EmptyGraph(s);
    return k;
}

unsigned long LinkOf(Graph* g, unsigned long i)
{
    // The preset doubles as the answer for no link: if GetLink writes nothing, 0xFFFFFFFF comes
    // back.
    unsigned long t = 0xFFFFFFFF;
    g->GetNode(i)->GetLink(0, &t, nullptr);
    return t;
}

bool SamePlace(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }
} // namespace

TEST(EntityImportHierarchy, ThreeObjectsAndTheRoot)
{
    CBooted s;
    // Each place is 40 right of and 60 below the one before; the fourth is for the root, which
    // comes after the three objects.
    const std::vector<POINT> kPlaces = Places(s.Get(), {{100, 100}, {140, 160}, {180, 220}, {220, 280}});
    Ase kScene;
    AddQuad(kScene, L"\"A\"", CMath_Vector3(100, 200, 300));
    AddQuad(kScene, L"\"B\"", CMath_Vector3(150, 200, 300), L"\"A\"");
    // No object has this parent name, so C is expected to have no link at all, not even one to the
    // root.
    AddQuad(kScene, L"\"C\"", CMath_Vector3(0, 0, 50), L"\"Missing\"");
    logtest::CScratchLog kLog(Scratch(L"hierarchy.log").c_str());
    EXPECT_EQ(s->GetEntityDesign()->ImportHierarchyFromAse(kScene), Res_Ok);
    Graph* g = s->GetEntityDesign()->GetGraph();
    ASSERT_EQ(g->GetNumItems(), 4u);
    const wchar_t* const kNames[3] = {L"A", L"B", L"C"};
    for (unsigned long i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(g->GetNode(i)->GetName()->Get(), i < 3 ? L"Entity" : L"Scene Root") << i;
        EXPECT_TRUE(SamePlace(Workspace(s.Get())->GetNodePosition(i), kPlaces[i])) << i;
        if (i < 3)
        {
            EXPECT_STREQ(GetText(g, i, L"nodename"), kNames[i]);
        }
    }
    // A has no parent and hangs on the root at index 3, B hangs on A at index 0.
    EXPECT_EQ(LinkOf(g, 0), 3u);
    EXPECT_EQ(LinkOf(g, 1), 0u);
    EXPECT_EQ(LinkOf(g, 2), 0xFFFFFFFFu);
    // A in the world (y and z traded, metres), B half a metre along x of A, C at its own world place.
    const float kPositions[3][3] = {{1, 3, 2}, {0.5f, 0, 0}, {0, 0.5f, 0}};
    // A's (100, 200, 300) cm becomes (1, 3, 2); B is 150 - 100 = 50 cm from A in x, hence 0.5; C's
    // height of 50 cm ends up in y.
    for (unsigned long i = 0; i < 3; ++i)
        for (unsigned long k = 0; k < 3; ++k)
            EXPECT_NEAR(GetFloat(g, i, GetEntitySpaceArgument(k)), kPositions[i][k], 1e-5f) << i << " " << k;
    EXPECT_NEAR(GetFloat(g, 1, L"vs_right_x"), 1.0f, 1e-6f);
    EXPECT_NEAR(GetFloat(g, 1, L"vs_up_y"), 1.0f, 1e-6f);
    EXPECT_NEAR(GetFloat(g, 1, L"vs_front_z"), 1.0f, 1e-6f);
    const std::wstring kText = kLog.Text();
    // The log keeps the quotes of the ASE names, while the nodename texts above are without them.
    EXPECT_TRUE(Contains(kText, L"'\"B\"' parent is '\"A\"'"));
    EXPECT_FALSE(Contains(kText, L"'\"C\"' parent is"));
    // These are B's numbers: position 0.5 0 0, right 1 0 0, then the first two of up, 0 1.
    EXPECT_TRUE(Contains(kText, L"vs: 0.500000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 1.000000"));
}

TEST(EntityImportHierarchy, EmptySceneNamesAndHeights)
{
    CBooted s;
    const std::vector<POINT> kPlaces = Places(s.Get(), {{100, 100}});
    Ase kEmpty;
    EXPECT_EQ(s->GetEntityDesign()->ImportHierarchyFromAse(kEmpty), Res_Ok);
    Graph* g = s->GetEntityDesign()->GetGraph();
    ASSERT_EQ(g->GetNumItems(), 1u);
    EXPECT_STREQ(g->GetNode(0)->GetName()->Get(), L"Scene Root");
    EXPECT_TRUE(SamePlace(Workspace(s.Get())->GetNodePosition(0), kPlaces[0]));

    // g is still read after this, so the test counts on the panel keeping the same graph object.
    EmptyGraph(s.Get());
    Ase kScene;
    AddQuad(kScene, L"\"Base\"", CMath_Vector3(0, 0, 0));
    // Just the outer pair of quotes may go from this name; the next one has a closing quote
    // without an opening one, which must go too.
    AddQuad(kScene, L"\"Top \"of\" it\"", CMath_Vector3(0, 0, 100), L"\"Base\"");
    AddQuad(kScene, L"Bare\"", CMath_Vector3(0, 0, 0));
    s->GetEntityDesign()->ImportHierarchyFromAse(kScene);
    // 100 cm up in ASE z is 1 in engine y, and nothing may be left in z.
    EXPECT_NEAR(GetFloat(g, 1, L"vs_position_y"), 1.0f, 1e-6f);
    EXPECT_NEAR(GetFloat(g, 1, L"vs_position_z"), 0.0f, 1e-6f);
    EXPECT_STREQ(GetText(g, 1, L"nodename"), L"Top \"of\" it");
    EXPECT_STREQ(GetText(g, 2, L"nodename"), L"Bare");
}

// The graph saved and built by the engine: the entities sit where the
// objects were in the scene.
TEST(EntityImportHierarchy, GraphBuiltByTheEngine)
{
    CBooted s;
    EmptyGraph(s.Get());
    Ase kScene;
    // The quarter turn about ASE z makes the children's local offsets differ from their world
    // offsets. Side shows it, being 200 cm off the axis; Top lies on the axis and shows the
    // height.
    AddQuad(kScene, L"\"Base\"", CMath_Vector3(100, 200, 300))->Node.fRotAngle = 1.5707964f;
    AddQuad(kScene, L"\"Top\"", CMath_Vector3(100, 200, 400), L"\"Base\"");
    AddQuad(kScene, L"\"Side\"", CMath_Vector3(300, 200, 300), L"\"Base\"");
    s->GetEntityDesign()->ImportHierarchyFromAse(kScene);
    const std::wstring kPath = Scratch(L"imported.entity");
    ASSERT_EQ(s->GetEntityDesign()->GetGraph()->SaveToFile(kPath.c_str()), Res_Ok);
    Graph kLoaded;
    ASSERT_EQ(kLoaded.LoadFromFile(kPath.c_str(), nullptr), Res_Ok);
    CEngine_EntityManager* lpManager = s->GetEntityDesign()->GetLevel()->GetEntityManager();
    TNode<EM::CEM_Entity>* lpTop = lpManager->CreateEntityFromMemory(&kLoaded);
    ASSERT_NE(lpTop, nullptr);
    EM::CEM_Entity* lpBase = lpTop->GetEntityComponentByName(L"Base");
    ASSERT_NE(lpBase, nullptr);
    EXPECT_TRUE(Near(lpBase->vsLocal.kPosition, 1, 3, 2));
    const struct
    {
        const wchar_t* lpName;
        float x, y, z;
    } kWorld[] = {{L"Top", 1, 4, 2}, {L"Side", 3, 3, 2}};
    for (const auto& w : kWorld)
    {
        EM::CEM_Entity* e = lpTop->GetEntityComponentByName(w.lpName);
        ASSERT_NE(e, nullptr);
        // The stored position is relative to Base, so it is taken back through Base's space: Side
        // at (300, 200, 300) cm must come out at (3, 3, 2).
        EXPECT_TRUE(Near(lpBase->vsLocal.GetGlobalPosition(e->vsLocal.kPosition), w.x, w.y, w.z, 1e-5f));
    }
    lpManager->DestroyEntity(lpTop);
}
