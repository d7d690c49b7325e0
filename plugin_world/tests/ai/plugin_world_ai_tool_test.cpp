// The AI tool in the 3D view of the booted plug-in (synthetic messages under
// a fake clock): clicks that add, presses that delete and pick, drags that
// move and turn, Backspace and bound keys, agents, the zone table and zone
// emitters; and the round trip by real input on the page through File ->
// Save and the game's reader of level.ai.
#include "plugin_world_ai_tab_support.h"

#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity_dynamic.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace aitab;

namespace
{
std::vector<int> g_kRandom;
size_t g_nRandom = 0;
// Stands in for rand through the plug-in's fRandom pointer. Values come out in script order and
// the last one then repeats for good: {5, 8} gives 5, 8, 8, 8. An empty script gives 0.
int Scripted() { return g_kRandom.empty() ? 0 : g_kRandom[std::min(g_nRandom++, g_kRandom.size() - 1)]; }
// Rewinds the index as well, so each new script starts at its first value however far the previous
// one had been read.
void Script(std::vector<int> k)
{
    g_kRandom = std::move(k);
    g_nRandom = 0;
}

// Heading about y: 0 along +z, a quarter turn (pi / 2) along +x. It jumps from pi to -pi, so
// differences of two headings have to be wrapped before they are compared.
float Yaw(const CMath_VectorSpace& vs) { return std::atan2(vs.kFront.x, vs.kFront.z); }
} // namespace

TEST_F(SAITab, QuickClicksAddNodesAndDeletePressesTakeTheNearest)
{
    const CMath_Vector3 g = Ground(400, 300);
    // The third argument is how long the button stays down on the fake clock. 300 ms adds no node
    // and 100 ms adds one, so the limit for a click lies between the two.
    Press(400, 300, 300);
    EXPECT_EQ(ai->GetNumVertices(), 0u) << "held 300 ms";
    Press(400, 300, 100);
    ASSERT_EQ(ai->GetNumVertices(), 1u);
    // A node added by a click floats 0.1 m above the ground point under the mouse.
    EXPECT_TRUE(Near(NodeAt(0), g + CMath_Vector3(0.0f, 0.1f, 0.0f), 1e-3f));
    // Over the sky: nothing.
    Aim(CMath_Vector3(70.0f, 0.0f, 71.0f), -30.0f);
    // Replaces the view that Aim has just set: the line of sight now rises 40 m over 49 m forward,
    // so the centre pixel's ray moves away from the ground.
    s->GetWorld().GetCamera()->LookAt(CMath_Vector3(70, 40, 71), CMath_Vector3(70, 80, 120));
    s->GetWorld().GetCamera()->SetupCamera();
    Press(400, 300, 50);
    EXPECT_EQ(ai->GetNumVertices(), 1u);
    Aim(CMath_Vector3(70.0f, 0.0f, 71.0f));
    // "Delete Node": the nearest within the snap distance goes.
    e->AddNode(g + CMath_Vector3(3.0f, 0.1f, 0.0f));
    // Both nodes are within the snap distance of the coming press, one 0.1 m and the other about 3
    // m away, so the deletion has to choose between them.
    ASSERT_EQ(ai->GetNumVertices(), 2u);
    // Hands the page's message handler a control number directly, which changes the mode without
    // moving the real mouse.
    Page(WM_USER + 100, 3);
    Press(400, 300);
    ASSERT_EQ(ai->GetNumVertices(), 1u);
    EXPECT_TRUE(Near(NodeAt(0), g + CMath_Vector3(3.0f, 0.1f, 0.0f), 1e-3f)) << "the farther one stays";
    // The node left over is 3 m to the other side, which makes it 18 m from this press.
    const POINT kFar = Screen(g + CMath_Vector3(-15.0f, 0.0f, 0.0f));
    Press(kFar.x, kFar.y);
    EXPECT_EQ(ai->GetNumVertices(), 1u) << "nothing within 5 m";
}

TEST_F(SAITab, BackspaceDeletesByModeAndBoundKeysRunTheirAction)
{
    const CMath_Vector3 g = Ground(400, 300);
    ASSERT_EQ(e->AddCreatureEmitter(g, s->GetCreatureFile(), 0), Res_Ok);
    // This node is here to survive: Backspace has to remove the selected emitter and leave the
    // node count at 1.
    e->AddNode(g + CMath_Vector3(4.0f, 0.1f, 0.0f));
    const POINT p = Screen(g);
    Page(WM_USER + 100, 18); // "Move Creature Emitter": a press selects
    Press(p.x, p.y);
    ASSERT_EQ(e->GetSelectedCreatureEmitter(), 0u);
    // The emitter is deleted although the answer is Res_Error. The result only says whether a
    // bound action consumed the key, so it can't be read as "nothing happened".
    EXPECT_EQ(Key(VK_BACK), Res_Error) << "Backspace is bound to nothing here";
    EXPECT_EQ(ai->GetNumEmitters(), 0u);
    // "Add Edge": Backspace deletes nothing.
    Page(WM_USER + 100, 9);
    Key(VK_BACK);
    EXPECT_EQ(ai->GetNumVertices(), 1u);
    // A bound key runs its action and is consumed; others are not; codes
    // above 255 run nothing.
    s->GetKeyTable()->BindKey(0, 0, 'K', 23);
    // K gets an action of this tool, which deletes the selected node; J gets number 3, which this
    // tool refuses, so its key press is passed on.
    s->GetKeyTable()->BindKey(0, 0, 'J', 3);
    Page(WM_USER + 100, 2); // "Move Node"
    const POINT q = Screen(NodeAt(0));
    Press(q.x, q.y);
    ASSERT_EQ(e->GetSelectedNode(), 0u);
    // The low byte of this code is still 'K'. A lookup that cut the code to 8 bits would find the
    // binding and delete the selected node.
    EXPECT_EQ(Key('K' + 0x100), Res_Error);
    EXPECT_EQ(ai->GetNumVertices(), 1u);
    EXPECT_EQ(Key('J'), Res_Error) << "another tool's action";
    EXPECT_EQ(Key('K'), Res_Ok);
    EXPECT_EQ(ai->GetNumVertices(), 0u);
    EXPECT_EQ(Key('K'), Res_Ok) << "nothing selected: still consumed";
    // With no node or emitter left, the three actions still answer Res_Ok. Number 22, just below
    // them, is not accepted.
    for (unsigned long a : {23ul, 24ul, 25ul})
        EXPECT_EQ(s->ExecuteAction_Creatures(a), Res_Ok);
    EXPECT_EQ(s->ExecuteAction_Creatures(22), Res_Error);
}

TEST_F(SAITab, DragsMoveNodesEmittersAndPathsAndTurnTheEmitter)
{
    const CMath_Vector3 g = Ground(400, 300);
    ASSERT_EQ(e->AddCreatureEmitter(g, s->GetCreatureFile(), 0), Res_Ok);
    const POINT p = Screen(g);
    // "Rotate Creature Emitter": one pixel right turns by -0.01 about y.
    Page(WM_USER + 100, 19);
    Send(WM_MOUSEMOVE, p.x, p.y);
    Send(WM_LBUTTONDOWN, p.x, p.y);
    ASSERT_EQ(e->GetSelectedCreatureEmitter(), 0u);
    // A copy, because the drag changes the emitter's placement in place; kAfter below is a
    // reference to the live one.
    const CMath_VectorSpace kBefore = Emitter(0)->kVectorSpace;
    Send(WM_MOUSEMOVE, p.x + 1, p.y);
    Send(WM_LBUTTONUP, p.x + 1, p.y);
    const CMath_VectorSpace& kAfter = Emitter(0)->kVectorSpace;
    // The remainder brings the difference into -pi to pi. A turn from -3.14 by -0.01 reads as
    // 3.1332, a raw difference of 6.2732, which wraps to the expected -0.01.
    EXPECT_NEAR(std::remainder(Yaw(kAfter) - Yaw(kBefore), 6.2831853f), -0.01f, 1e-4f);
    EXPECT_NEAR(kAfter.kUp.y, 1.0f, 1e-5f) << "about y only";
    EXPECT_TRUE(Near(kAfter.kPosition, kBefore.kPosition));
    // A move without the button turns nothing.
    Send(WM_MOUSEMOVE, p.x + 20, p.y);
    EXPECT_NEAR(std::remainder(Yaw(Emitter(0)->kVectorSpace) - Yaw(kBefore), 6.2831853f), -0.01f, 1e-4f);
    // The three move modes follow the point under the mouse.
    auto Drag = [&](unsigned long dwButton, const CMath_Vector3& kFrom) {
        // The start pixel is worked out from the object's present position, so the press lands on
        // it. The clock step at the end keeps one drag well apart from the next press.
        Page(WM_USER + 100, dwButton);
        const POINT a = Screen(kFrom);
        Send(WM_MOUSEMOVE, a.x, a.y);
        Send(WM_LBUTTONDOWN, a.x, a.y);
        Send(WM_MOUSEMOVE, 440, 330);
        Send(WM_LBUTTONUP, 440, 330);
        Now() += 1000;
    };
    const CMath_Vector3 kTo = Ground(440, 330);
    Drag(18, g);
    EXPECT_TRUE(Near(Emitter(0)->kVectorSpace.kPosition, kTo, 1e-3f));
    e->AddNode(g + CMath_Vector3(0.0f, 0.1f, 0.0f));
    Drag(2, NodeAt(0));
    // A dragged node takes the ground point itself, without the 0.1 m lift that a click in "Add
    // Node" gives.
    EXPECT_TRUE(Near(NodeAt(0), kTo, 1e-3f));
    // A path point of the emitter (selected in "Select Creature Emitter").
    Page(WM_USER + 100, 20);
    // The first drag left the emitter at kTo, so the press that selects it has to go there and not
    // to its first place.
    const POINT k = Screen(kTo);
    Press(k.x, k.y);
    ASSERT_EQ(e->GetSelectedCreatureEmitter(), 0u);
    Page(WM_USER + 100, 29); // "Add Path" keeps it
    Press(400, 300);
    ASSERT_EQ(Emitter(0)->kPath.GetNumItems(), 1u);
    Drag(30, *Emitter(0)->kPath[0]);
    EXPECT_TRUE(Near(*Emitter(0)->kPath[0], kTo, 1e-3f));
}

TEST_F(SAITab, AgentsGetAControllerAndGroupOneAndAFreshId)
{
    LevelChanged(); // two agents
    s->fRandom = &Scripted;
    CKyr_Level* l = s->GetWorld().GetLevel();
    // The level may bring entities of its own, so the counts below are relative to this one.
    const unsigned long n = l->GetNumDynamicEntities();
    Page(WM_USER + 100, 12);
    // The first press uses up one 31000. The second draws 31000 again, finds it taken and goes on
    // to 31001.
    Script({31000, 31000, 31001});
    Press(400, 300);
    ASSERT_EQ(l->GetNumDynamicEntities(), n + 1);
    CKyr_DynamicEntity* a = l->GetDynamicEntityByID(31000);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetAIGroup(), 1);
    EXPECT_TRUE(a->hController.IsValid());
    EXPECT_TRUE(Near(a->vsPlacement.kPosition, Ground(400, 300) + CMath_Vector3(0, 0.6f, 0), 1e-3f));
    // rand repeats: the second draw is taken, the older agent keeps its one
    // controller.
    Press(400, 300);
    ASSERT_EQ(l->GetNumDynamicEntities(), n + 2);
    CKyr_DynamicEntity* b = l->GetDynamicEntityByID(31001);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_TRUE(b->hController.IsValid());
    EXPECT_EQ(b->GetAIGroup(), 1);
    // Every draw taken: no agent.
    Script({31000});
    Press(400, 300);
    EXPECT_EQ(l->GetNumDynamicEntities(), n + 2);
    s->fRandom = ::rand;
}

TEST_F(SAITab, ZonePoolsOverEveryResidue)
{
    struct SCase
    {
        // dwPool is the number of different remainders a draw can leave, and dwHits how many of
        // them give the file. For zone 37 the two rows add up to the whole pool: 9 + 25 = 34.
        unsigned long dwZone, dwPool;
        const wchar_t* lpPart;
        unsigned long dwHits;
    } kCases[] = {{20, 21, L"zombie\\danian_dead", 16},
                  {37, 34, L"elementals\\domach", 9},
                  {37, 34, L"spiders\\venomous_spider", 25},
                  {50, 55, L"skeleton\\burned_skeleton", 25},
                  {43, 34, L"kolpia\\red_kolpia", 25}};
    for (const SCase& c : kCases)
    {
        ASSERT_EQ(P::GetZonePoolSize(c.dwZone), c.dwPool) << c.dwZone;
        const std::wstring kWanted =
            std::wstring(L"gamedata\\kyr\\creatures\\level_a\\monsters\\") + c.lpPart + L".creature";
        unsigned long dwHits = 0;
        s->fRandom = &Scripted;
        for (unsigned long r = 0; r < c.dwPool; ++r)
        {
            // Adding seven whole pools leaves the remainder as it is but puts the draw beyond the
            // pool: with a pool of 21 and r = 5 the draw is 152, and 152 % 21 is 5.
            Script({static_cast<int>(r + 7 * c.dwPool)});
            wchar_t sz[2048];
            ASSERT_EQ(s->GetZoneCreatureFile(c.dwZone, sz), Res_Ok);
            dwHits += kWanted == sz ? 1 : 0;
        }
        EXPECT_EQ(dwHits, c.dwHits) << c.dwZone;
    }
    for (unsigned long z : {0ul, 19ul, 44ul, 45ul, 49ul, 51ul, 1000ul})
    {
        // The buffer is filled beforehand to show that a zone without a pool fails without writing
        // to it.
        wchar_t sz[2048] = L"kept";
        EXPECT_EQ(P::GetZonePoolSize(z), 0u) << z;
        EXPECT_EQ(s->GetZoneCreatureFile(z, sz), Res_Error) << z;
        EXPECT_STREQ(sz, L"kept");
    }
    s->fRandom = ::rand;
}

TEST_F(SAITab, TheZoneMarkerPicksTheCreatureOfTheSectorsZone)
{
    LevelChanged(); // two sectors' zones
    CKyr_EnvironmentEditor* env = s->GetWorld().GetEnvironmentEditor();
    // Column first, then row. Both aims below have z 71, which is row 1 of the 48 m sectors; x 70
    // falls into column 1 and x 30 into column 0.
    env->SetSectorZone(1, 1, 45);
    env->SetSectorZone(0, 1, 37);
    // This file name is the marker that makes a press look up the creature by the sector's zone.
    s->SetCreatureFile(L"gamedata\\kyr\\creatures\\-.creature");
    Page(WM_USER + 100, 17);
    // The view's centre at x 70 (column 1 of the 48-m sectors): zone 45.
    Aim(CMath_Vector3(70.0f, 0.0f, 71.0f));
    ASSERT_EQ(static_cast<int>(std::floor(Ground(400, 300).x / 48.0f)), 1);
    Press(400, 300);
    EXPECT_EQ(ai->GetNumEmitters(), 0u) << "zone 45 has no list";
    // x 30 (column 0): zone 37.
    Aim(CMath_Vector3(30.0f, 0.0f, 71.0f));
    Press(400, 300);
    ASSERT_EQ(ai->GetNumEmitters(), 1u);
    const std::wstring f = Emitter(0)->kCreatureFile.Get();
    // The draw comes from the real rand here, so either file of zone 37 may turn up; between them
    // they cover its whole pool.
    EXPECT_TRUE(f == L"gamedata\\kyr\\creatures\\level_a\\monsters\\elementals\\domach.creature" ||
                f == L"gamedata\\kyr\\creatures\\level_a\\monsters\\spiders\\venomous_spider.creature")
        << std::string(f.begin(), f.end());
    // Any other file is placed as it is.
    s->SetCreatureFile(L"gamedata\\kyr\\creatures\\moesmin_a.creature");
    Press(400, 250);
    ASSERT_EQ(ai->GetNumEmitters(), 2u);
    EXPECT_STREQ(Emitter(1)->kCreatureFile.Get(), L"gamedata\\kyr\\creatures\\moesmin_a.creature");
}

// ---------------------------------------------------------------------------
// The round trip

TEST_F(SAITab, RoundTripByRealInputThroughTheGamesReader)
{
    LevelChanged(); // the saved level
    const POINT kPixels[3] = {{400, 300}, {430, 300}, {400, 330}};
    CMath_Vector3 kTriangle[3];
    ClickControl(1); // "Add Node"
    for (int i = 0; i < 3; ++i)
    {
        kTriangle[i] = Ground(kPixels[i].x, kPixels[i].y);
        Press(kPixels[i].x, kPixels[i].y);
    }
    ASSERT_EQ(ai->GetNumVertices(), 3u);
    // Checks the pairs 0-1, 1-2 and 2-0. If nodes 0 and 1 were too far apart to be linked on
    // adding, the later check for the removed link would prove nothing.
    for (int i = 0; i < 3; ++i)
        ASSERT_LT(Magnitude(kTriangle[i] - kTriangle[(i + 1) % 3]), 5.0f) << "within the snap distance";
    ClickControl(10); // "Remove Edge": node 0, then node 1
    for (int i = 0; i < 2; ++i)
    {
        const POINT p = Screen(NodeAt(i));
        Press(p.x, p.y);
    }
    // Expected positions are taken from the view while the camera stands still, and are compared
    // at the end with what the reader finds in the file.
    const CMath_Vector3 kSpot = Ground(330, 240);
    ClickControl(17); // "Add Creature Emitter"
    Press(330, 240);
    ASSERT_EQ(ai->GetNumEmitters(), 1u);
    ClickControl(20);
    const POINT kEmitter = Screen(Emitter(0)->kVectorSpace.kPosition);
    Press(kEmitter.x, kEmitter.y);
    ClickControl(22); // "Unique"
    ClickControl(27);
    TypeName(L"guard", L"1");
    guitest::Tap(VK_RETURN);
    guitest::PumpIdle(30);
    ClickControl(29); // "Add Path"
    Press(300, 200);
    Press(280, 200);
    const CMath_Vector3 kPath[2] = {Ground(300, 200), Ground(280, 200)};
    // "Node Placement" over the camera's sector.
    const unsigned long dwBefore = ai->GetNumVertices();
    // The click brings up a menu that needs an answer, so the answer is handed over together with
    // the click.
    WithAnswer([] { guitest::AnswerMenu(1); }, [&] { ClickControl(7); });
    // How many nodes are placed is not fixed here; later counts build on this difference.
    const unsigned long dwPlaced = ai->GetNumVertices() - dwBefore;
    EXPECT_GT(dwPlaced, 20u);
    // "Move Node", a click on node 2 of the triangle, Backspace.
    ClickControl(2);
    const POINT k2 = Screen(NodeAt(2));
    Press(k2.x, k2.y);
    ASSERT_EQ(e->GetSelectedNode(), 2u);
    // Node 2 has the placed nodes behind it, so deleting it moves their indices down by one and
    // the neighbour lists must follow. With 30 placed, 33 nodes become 32 and an old link to 32
    // would point past the end.
    Key(VK_BACK);
    const unsigned long dwNodes = ai->GetNumVertices();
    ASSERT_EQ(dwNodes, 3 + dwPlaced - 1);
    ASSERT_EQ(s->ExecuteMenuCommand(P::Menu_File, 3), Res_Ok) << "File -> Save";
    // The game's reader.
    CKyr_AISystem kGame;
    kGame.Create(s->GetWorld().GetWorldInitData());
    ASSERT_EQ(kGame.LoadFromFile(lpWorld->Level().Path(L"level.ai").c_str(), nullptr), Res_Ok);
    ASSERT_EQ(kGame.GetNumVertices(), dwNodes);
    // The edge count is the number of neighbour lists, one for each node, and not the number of
    // links.
    ASSERT_EQ(kGame.GetNumEdges(), dwNodes);
    auto Linked = [&](unsigned long a, unsigned long b) {
        // Looks one way only, from a to b, and only at the first dwCount entries, which are the
        // ones in use.
        const CKyr_AISystem::CNavigationEdge* l = kGame.GetNeighbourLists()[a];
        return std::find(l->dwNeighbours, l->dwNeighbours + l->dwCount, b) != l->dwNeighbours + l->dwCount;
    };
    EXPECT_TRUE(Near(kGame.GetVertexPosition(0), kTriangle[0] + CMath_Vector3(0, 0.1f, 0), 1e-3f));
    EXPECT_TRUE(Near(kGame.GetVertexPosition(1), kTriangle[1] + CMath_Vector3(0, 0.1f, 0), 1e-3f));
    EXPECT_FALSE(Linked(0, 1) || Linked(1, 0)) << "the removed link";
    for (unsigned long i = 0; i < dwNodes; ++i)
    {
        const CKyr_AISystem::CNavigationEdge* l = kGame.GetNeighbourLists()[i];
        for (unsigned long k = 0; k < l->dwCount; ++k)
        {
            // Has to stop the test on failure, because the next line uses the neighbour as an
            // index into the lists.
            ASSERT_LT(l->dwNeighbours[k], dwNodes) << "renumbered";
            EXPECT_TRUE(Linked(l->dwNeighbours[k], i)) << i << " both ways";
        }
        EXPECT_FALSE(Near(kGame.GetVertexPosition(i), kTriangle[2] + CMath_Vector3(0, 0.1f, 0), 1e-3f)) << "deleted";
    }
    ASSERT_EQ(kGame.GetNumEmitters(), 1u);
    CKyr_CreatureEmitter* m = kGame.GetEmitter(0);
    EXPECT_TRUE(Near(m->kVectorSpace.kPosition, kSpot, 1e-3f));
    EXPECT_EQ(m->dwFlags & 0x2u, 0x2u);
    EXPECT_STREQ(m->GetName(), L"guard_1");
    // This case never chooses a creature file, so the emitter carries the one the boot had set and
    // SetUp put back.
    EXPECT_STREQ(m->kCreatureFile.Get(), L"gamedata\\kyr\\creatures\\moesmin_a.creature");
    ASSERT_EQ(m->kPath.GetNumItems(), 2u);
    EXPECT_TRUE(Near(*m->kPath[0], kPath[0], 1e-3f));
    EXPECT_TRUE(Near(*m->kPath[1], kPath[1], 1e-3f));
}

TEST(AITool, NothingRunsBeforeTheWorldIsReady)
{
    CConfigFiles kKeep;
    CLevelCopy kLevel(L"ai_tool_early", L"mapinfo.txt"); // a level that does not load
    CWorldPlugin w(kLevel.Folder(), false);
    ASSERT_FALSE(w->GetWorld().IsInitialized());
    // Bound so that the refused K below comes from the world not being ready and not from a
    // missing binding; in a loaded world action 24 answers Res_Ok.
    w->GetKeyTable()->BindKey(0, 0, 'K', 24);
    for (unsigned int m : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP})
        EXPECT_EQ(w->MessageLoop_Creatures_Plugin(nullptr, m, 0, MAKELPARAM(400, 300)), Res_Error) << m;
    EXPECT_EQ(w->MessageLoop_Creatures_Plugin(nullptr, WM_KEYDOWN, 'K', 0), Res_Error);
    EXPECT_EQ(w->MessageLoop_Creatures_Plugin(nullptr, WM_KEYDOWN, VK_BACK, 0), Res_Error);
    EXPECT_EQ(w->GetWorld().GetAISystemEditor()->GetNumCreatureEmitters(), 0u);
}
