// GUI gizmos: what the graph reader builds (counts, clamps, defaults, ropes of
// several chains, loops), how the simulation moves them (a hanging rope, the
// screen edges, alignment) and how the system pools them and keeps handles
// safe.
#include "core_ggui_gizmo.h"

#include "core_test_ggui.h"
#include "core_test_gizmos.h"
#include "core_test_log.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
typedef CG_Gizmo::SNode SNode;

CMath_Vector2 V(float x, float y) { return CMath_Vector2(x, y); }

// Steps a gizmo with no parent: origin (0, 0), an 800 x 600 screen.
void StepGizmo(CG_Gizmo& kGizmo, int dTicks, float fWidth = 800, float fHeight = 600)
{
    for (int i = 0; i < dTicks; ++i)
        kGizmo.MoveTime(0.016f, V(0, 0), V(0, 0), V(fWidth, fHeight));
}

const wchar_t* const kSample = L"gizmos\\bead_rope.guigizmo";
} // namespace

TEST(GizmoReaderTest, ChainNodeCountsAreClamped)
{
    // The bounds are 1 and 50, both included: 0 and -5 rise to 1, 80 falls to 50, while 1, 7 and
    // 50 pass unchanged.
    struct
    {
        int dNodes;
        unsigned long dwExpected;
    } kCases[] = {{0, 1}, {-5, 1}, {1, 1}, {7, 7}, {50, 50}, {80, 50}};
    for (const auto& kCase : kCases)
    {
        SCOPED_TRACE(kCase.dNodes);
        CTestGizmoGraph kGraph;
        kGraph.Chain(kCase.dNodes, 10, 10);
        CG_Gizmo kGizmo;
        ASSERT_EQ(kGizmo.CreateFromMemory(&kGraph.kGraph), Res_Ok);
        // The count is asserted, not merely expected, because the loop below dereferences every
        // node up to dwExpected.
        ASSERT_EQ(kGizmo.GetNumNodes(), kCase.dwExpected);
        // A rope of n nodes is held by n - 1 constraints, so the smallest gizmo, a single node,
        // has none.
        EXPECT_EQ(kGizmo.GetNumConstraints(), kCase.dwExpected - 1);
        EXPECT_TRUE(kGizmo.GetNode(0)->dwFlags & CG_Gizmo::Flag_Static);
        for (unsigned long i = 1; i < kCase.dwExpected; ++i)
            EXPECT_FALSE(kGizmo.GetNode(i)->dwFlags & CG_Gizmo::Flag_Static) << i;
    }
}

TEST(GizmoReaderTest, MissingWrongTypedAndExtremeValuesReadZeroAndAreClamped)
{
    CTestGizmoGraph kGraph;
    // The graph is put together by hand because Chain would write values into the chain node, and
    // here it has to stay bare.
    kGraph.dwRoot = kGraph.Add(L"Gizmo System");
    const unsigned long dwBare = kGraph.Add(L"Gizmo Chain");
    kGraph.Link(kGraph.dwRoot, 0, dwBare);
    CG_Gizmo kGizmo;
    ASSERT_EQ(kGizmo.CreateFromMemory(&kGraph.kGraph), Res_Ok);
    // A missing "nodes" reads 0, and the lower bound of the count turns that into 1.
    ASSERT_EQ(kGizmo.GetNumNodes(), 1u);
    const SNode* lpNode = kGizmo.GetNode(0);
    EXPECT_EQ(lpNode->fMass, 0.0f);
    // The whole flag word is compared, so a stray icon, flip or alignment bit would fail as well.
    // With no alignment linked, the node counts as relative to its parent.
    EXPECT_EQ(lpNode->dwFlags, CG_Gizmo::Flag_Static | CG_Gizmo::Flag_RelativeToParent);
    // With no icon linked the node still gets a default texture rectangle and size, but the flag
    // check above shows that Flag_NodeIcon stays clear.
    EXPECT_EQ(lpNode->fIcon[0], 374.0f);
    EXPECT_EQ(lpNode->fIcon[1], 391.0f);
    EXPECT_EQ(lpNode->fIcon[2], 18.0f);
    EXPECT_EQ(lpNode->fIcon[3], 18.0f);
    EXPECT_EQ(lpNode->fIconSize[0], 12.0f);
    EXPECT_EQ(lpNode->fIconSize[1], 12.0f);
    // Alpha does not follow the rule that a missing value reads 0: a node without a colour link
    // starts opaque.
    EXPECT_EQ(lpNode->kColor.a, 1.0f);

    // Floats and texts where integers belong read 0; the rest is clamped.
    CTestGizmoGraph kOdd;
    kOdd.dwRoot = kOdd.Add(L"Gizmo System");
    const unsigned long dwOdd = kOdd.Add(L"Gizmo Chain");
    kOdd.Link(kOdd.dwRoot, 0, dwOdd);
    // A value of the wrong type is not converted: the float 9.0 gives one node (0, raised to 1),
    // not nine, and the text "40" gives a mass of 0, not 40.
    kOdd.Float(dwOdd, L"nodes", 9.0f).Text(dwOdd, L"node_mass", L"40").Int(dwOdd, L"flag_fixed", 1);
    CG_Gizmo kOddGizmo;
    ASSERT_EQ(kOddGizmo.CreateFromMemory(&kOdd.kGraph), Res_Ok);
    EXPECT_EQ(kOddGizmo.GetNumNodes(), 1u);
    EXPECT_EQ(kOddGizmo.GetNode(0)->fMass, 0.0f);

    CTestGizmoGraph kClamped;
    const unsigned long dwBig = kClamped.Chain(3, 99999, 1000);
    // The entry is removed first, so that the text added next is the one start_width the chain
    // node holds.
    kClamped.kGraph.GetNode(dwBig)->DeleteDataByName(L"start_width");
    kClamped.Text(dwBig, L"start_width", L"40");
    CG_Gizmo kBig;
    ASSERT_EQ(kBig.CreateFromMemory(&kClamped.kGraph), Res_Ok);
    // The mass is limited to -30000..30000 and the rest distance to 2..100. Here 99999 becomes
    // 30000 and 1000 becomes 100; kLow below tests the other ends, where -99999 becomes -30000 and
    // -3 becomes 2.
    EXPECT_EQ(kBig.GetNode(1)->fMass, 30000.0f);
    EXPECT_EQ(kBig.GetConstraint(0)->fRestDistance, 100.0f);
    EXPECT_EQ(kBig.GetConstraint(0)->fStartWidth, 1.0f) << "a text reads 0, clamped to 1";

    CTestGizmoGraph kLow;
    kLow.Chain(2, -99999, -3);
    CG_Gizmo kLowGizmo;
    ASSERT_EQ(kLowGizmo.CreateFromMemory(&kLow.kGraph), Res_Ok);
    EXPECT_EQ(kLowGizmo.GetNode(1)->fMass, -30000.0f);
    EXPECT_EQ(kLowGizmo.GetConstraint(0)->fRestDistance, 2.0f);
}

TEST(GizmoReaderTest, IconsAlignmentAndColoursFollowOnlyMatchingLinks)
{
    CTestGizmoGraph kGraph;
    // The arguments of Chain are the number of nodes, the node mass and the rest distance, in that
    // order.
    const unsigned long dwChain = kGraph.Chain(3, 50, 10);
    const unsigned long dwIcon = kGraph.Add(L"Node Icon");
    kGraph.Int(dwIcon, L"texture_x", 1).Int(dwIcon, L"texture_y", 2).Int(dwIcon, L"texture_width", 3);
    kGraph.Int(dwIcon, L"texture_height", 4).Int(dwIcon, L"width", 20).Int(dwIcon, L"height", 8);
    kGraph.Bool(dwIcon, L"flip_hor", 1);
    const unsigned long dwBeam = kGraph.Add(L"Constraint Icon");
    kGraph.Int(dwBeam, L"texture_x", 5).Int(dwBeam, L"start_width", 900).Int(dwBeam, L"end_width", 7);
    kGraph.Bool(dwBeam, L"flip_vert", 1);
    const unsigned long dwAlign = kGraph.Add(L"Alignment");
    kGraph.Int(dwAlign, L"origin", 1).Int(dwAlign, L"align_x", 2).Int(dwAlign, L"align_y", 1);
    kGraph.Int(dwAlign, L"offset_x", -4).Int(dwAlign, L"offset_y", 6);
    const unsigned long dwColour = kGraph.Add(L"Rendering");
    // Colour channels are scaled from 0..255 to 0..1 and limited to that range: 255 gives 1, 510
    // would give 2 and is cut to 1, -3 ends at 0. Alpha is already a fraction, so 2.0 is cut to 1.
    kGraph.Int(dwColour, L"r", 255).Int(dwColour, L"g", 510).Int(dwColour, L"b", -3).Float(dwColour, L"alpha", 2.0f);
    const unsigned long dwHalf = kGraph.Add(L"Rendering");
    kGraph.Int(dwHalf, L"r", 51).Float(dwHalf, L"alpha", 0.5f);
    // The slot number decides what a link may mean. On a chain, slot 0 leads to the next chain, 1
    // to the node icon, 2 to the constraint icon and 3 to the alignment; on either icon, slot 1
    // leads to its colour.
    kGraph.Link(dwChain, 1, dwIcon).Link(dwChain, 2, dwBeam).Link(dwChain, 3, dwAlign);
    kGraph.Link(dwIcon, 1, dwColour).Link(dwBeam, 1, dwHalf);

    CG_Gizmo kGizmo;
    ASSERT_EQ(kGizmo.CreateFromMemory(&kGraph.kGraph), Res_Ok);
    // Node 1 is examined because node 0 would carry Flag_Static on top of the flags under test.
    const SNode* lpNode = kGizmo.GetNode(1);
    // Origin 1 means the screen, so Flag_RelativeToParent has to be absent; align_x 2 is right and
    // align_y 1 is centred.
    EXPECT_EQ(lpNode->dwFlags, CG_Gizmo::Flag_NodeIcon | CG_Gizmo::Flag_FlipHorizontal | CG_Gizmo::Flag_AlignRight |
                                   CG_Gizmo::Flag_AlignCenterY);
    EXPECT_EQ(lpNode->fIcon[3], 4.0f);
    EXPECT_EQ(lpNode->fIconSize[0], 20.0f);
    // The offset (-4, 6) of the alignment is written to both kPosition and kPrevious; one
    // component of each is checked.
    EXPECT_EQ(lpNode->kPosition.x, -4.0f);
    EXPECT_EQ(lpNode->kPrevious.y, 6.0f);
    EXPECT_EQ(lpNode->kColor.r, 1.0f);
    EXPECT_EQ(lpNode->kColor.g, 1.0f);
    EXPECT_EQ(lpNode->kColor.b, 0.0f);
    EXPECT_EQ(lpNode->kColor.a, 1.0f);
    const CG_Gizmo::SConstraint* lpBeam = kGizmo.GetConstraint(1);
    // Constraints receive the alignment flags of their chain too, next to the flags of their own
    // icon.
    EXPECT_EQ(lpBeam->dwFlags, CG_Gizmo::Flag_ConstraintIcon | CG_Gizmo::Flag_FlipVertical |
                                   CG_Gizmo::Flag_AlignRight | CG_Gizmo::Flag_AlignCenterY);
    EXPECT_EQ(lpBeam->fIcon[0], 5.0f);
    // Widths have an upper limit of 500, which cuts the 900; the end width of 7 lies inside the
    // range and is kept.
    EXPECT_EQ(lpBeam->fStartWidth, 500.0f);
    EXPECT_EQ(lpBeam->fEndWidth, 7.0f);
    // 51 / 255 is 0.2, which a float cannot hold exactly, hence the tolerance; the alpha of 0.5 is
    // exact and can be compared directly.
    EXPECT_NEAR(lpBeam->kColor.r, 0.2f, 1e-6f);
    EXPECT_EQ(lpBeam->kColor.a, 0.5f);

    // A link to a node of another name is not followed.
    CTestGizmoGraph kWrong;
    const unsigned long dwWrongChain = kWrong.Chain(2, 50, 10);
    const unsigned long dwNotIcon = kWrong.Add(L"Rendering");
    // The same Rendering node sits in the slots of the node icon and of the alignment. The reader
    // compares the name of the linked node with the one the slot expects, so neither link changes
    // the flags.
    kWrong.Link(dwWrongChain, 1, dwNotIcon).Link(dwWrongChain, 3, dwNotIcon);
    CG_Gizmo kPlain;
    ASSERT_EQ(kPlain.CreateFromMemory(&kWrong.kGraph), Res_Ok);
    EXPECT_EQ(kPlain.GetNode(1)->dwFlags, CG_Gizmo::Flag_RelativeToParent);
}

TEST(GizmoReaderTest, LinkedChainsFormOneRopeAndLoopsAreReadOnce)
{
    CTestGizmoGraph kGraph;
    kGraph.Chain(3, 50, 10);
    // The second call extends the rope: 3 + 2 nodes, with two constraints in the first chain, one
    // in the second and one joining them, 4 in total.
    kGraph.Chain(2, 60, 25);
    CG_Gizmo kGizmo;
    ASSERT_EQ(kGizmo.CreateFromMemory(&kGraph.kGraph), Res_Ok);
    ASSERT_EQ(kGizmo.GetNumNodes(), 5u);
    ASSERT_EQ(kGizmo.GetNumConstraints(), 4u);
    // The numbering runs on across the joint, so constraint 2 ties node 2, the last of the first
    // chain, to node 3, the first of the second.
    for (unsigned long i = 0; i < 4; ++i)
    {
        EXPECT_EQ(kGizmo.GetConstraint(i)->dwFirst, i);
        EXPECT_EQ(kGizmo.GetConstraint(i)->dwSecond, i + 1);
    }
    EXPECT_EQ(kGizmo.GetConstraint(2)->fRestDistance, 25.0f) << "the joint takes the second chain's distance";
    EXPECT_EQ(kGizmo.GetNode(3)->fMass, 60.0f);
    EXPECT_FALSE(kGizmo.GetNode(3)->dwFlags & CG_Gizmo::Flag_Static) << "only the gizmo's first node is static";

    struct
    {
        const char* lpName;
        unsigned long dwLoopTo; // 0: the first chain, 1: the second
        unsigned long dwNodes;
    } kLoops[] = {{"second links back to the first", 0, 5}, {"second links to itself", 1, 5}};
    for (const auto& kLoop : kLoops)
    {
        SCOPED_TRACE(kLoop.lpName);
        CTestGizmoGraph kLooped;
        const unsigned long dwFirst = kLooped.Chain(3, 50, 10);
        const unsigned long dwSecond = kLooped.Chain(2, 50, 10);
        // Slot 0 is the link to the next chain, so this closes the loop, either over both chains
        // or on the second chain alone.
        kLooped.Link(dwSecond, 0, kLoop.dwLoopTo ? dwSecond : dwFirst);
        // The scratch log has to be in place before the graph is read, since the warning is
        // written during the read.
        logtest::CScratchLog kLog(L"ggui_gizmo_loop_log.htm");
        CG_Gizmo kRope;
        ASSERT_EQ(kRope.CreateFromMemory(&kLooped.kGraph), Res_Ok);
        // Both loops give 3 + 2 nodes: a chain met again adds nothing and the walk ends there,
        // instead of adding nodes without end.
        EXPECT_EQ(kRope.GetNumNodes(), kLoop.dwNodes);
        EXPECT_NE(kLog.Text().find(L"reached a second time"), std::wstring::npos);
    }
}

TEST(GizmoReaderTest, AGraphWithoutItsRootGivesAnEmptyGizmo)
{
    // This graph has a chain but no "Gizmo System" node, so the reader finds no place to start
    // from.
    CTestGizmoGraph kGraph;
    kGraph.Add(L"Gizmo Chain");
    CG_Gizmo kGizmo;
    CTestGizmoGraph kFull;
    kFull.Chain(4, 10, 10);
    // The gizmo is filled with four nodes first; otherwise the zero count below would prove
    // nothing about the failed read clearing it.
    ASSERT_EQ(kGizmo.CreateFromMemory(&kFull.kGraph), Res_Ok);
    EXPECT_EQ(kGizmo.CreateFromMemory(&kGraph.kGraph), Res_Error);
    EXPECT_EQ(kGizmo.GetNumNodes(), 0u) << "the earlier gizmo is gone";
    EXPECT_EQ(kGizmo.CreateFromMemory(nullptr), Res_Error);
    // A gizmo left empty by a failed read can still be moved, which a caller may do without
    // checking for nodes.
    EXPECT_EQ(kGizmo.MoveTime(0.016f, V(0, 0), V(0, 0), V(800, 600)), Res_Ok);
}

TEST(GizmoReaderTest, TheSampleIsARopeOfTwoChains)
{
    CG_GizmoSystem kSystem;
    CG_GizmoHandle kHandle;
    ASSERT_EQ(kSystem.CreateResource(kHandle, kSample, 0), Res_Ok);
    ASSERT_TRUE(kHandle.IsValid());
    CG_Gizmo* lpGizmo = kHandle.GetObjectW();
    ASSERT_EQ(lpGizmo->GetNumNodes(), 10u);
    ASSERT_EQ(lpGizmo->GetNumConstraints(), 9u);
    // Nodes 2 and 7 lie in different chains, so the two sizes show that each chain brought its own
    // icon.
    EXPECT_EQ(lpGizmo->GetNode(2)->fIconSize[0], 10.0f);
    EXPECT_EQ(lpGizmo->GetNode(7)->fIconSize[0], 16.0f) << "the second chain's beads";
    EXPECT_EQ(lpGizmo->GetConstraint(6)->fRestDistance, 14.0f);
    const unsigned long dwExpected = CG_Gizmo::Flag_NodeIcon | CG_Gizmo::Flag_CollideScreen |
                                     CG_Gizmo::Flag_RelativeToParent | CG_Gizmo::Flag_AlignCenterX |
                                     CG_Gizmo::Flag_AlignBottom;
    // An exact comparison also proves that a node in the middle of the rope is not static.
    EXPECT_EQ(lpGizmo->GetNode(5)->dwFlags, dwExpected);
    EXPECT_NEAR(lpGizmo->GetConstraint(0)->kColor.a, 0.8f, 1e-6f);
}

TEST(GizmoMoveTest, AHangingRopeSettlesAtTheLengthOfItsSegments)
{
    CTestGizmoGraph kGraph;
    // Six nodes 10 apart make five segments, so the rope is 50 long at rest.
    kGraph.Chain(6, 100, 10);
    CG_Gizmo kGizmo;
    ASSERT_EQ(kGizmo.CreateFromMemory(&kGraph.kGraph), Res_Ok);
    kGizmo.AddOffsetToStaticNodes(300, 100);
    CTestGui kGui;
    // The alignment is left at its default, so the parent's size of 400 x 200 adds nothing to the
    // anchor; the expected place is just offset plus origin.
    CG_Window* lpParent = CTestGui::Place(kGui.lpDesktop->AddWindow(1), L"P", 0, 0, 400, 200);
    kGizmo.SetParentWindow(lpParent);
    // Let go squeezed to half its length below the anchor, the rope springs
    // open and bounces around its rest length: average the end's position
    // over the last ticks.
    for (unsigned long i = 1; i < kGizmo.GetNumNodes(); ++i)
        kGizmo.GetNode(i)->kPosition = kGizmo.GetNode(i)->kPrevious = V(350, 120 + 5.0f * i);
    // The sums are doubles, and they start after the nodes were set with kPosition equal to
    // kPrevious, that is, at rest. Node 5 begins at y 145, 25 below the anchor instead of 50.
    double dSumX = 0, dSumY = 0;
    const int dTicks = 3000, dAveraged = 1000;
    for (int i = 0; i < dTicks; ++i)
    {
        kGizmo.MoveTime(0.016f, V(0, 0), V(50, 20), V(800, 600));
        // The first 2000 ticks let the bouncing die down; the 1000 ticks from i = 2000 on are
        // summed.
        if (i >= dTicks - dAveraged)
        {
            dSumX += kGizmo.GetNode(5)->kPosition.x;
            dSumY += kGizmo.GetNode(5)->kPosition.y;
        }
    }
    // The anchor is static and must not be pulled by the rope, so it is compared exactly: 300 + 50
    // and 100 + 20.
    EXPECT_EQ(kGizmo.GetNode(0)->kPosition.x, 350.0f) << "base + origin";
    EXPECT_EQ(kGizmo.GetNode(0)->kPosition.y, 120.0f);
    EXPECT_NEAR(dSumX / dAveraged, 350.0, 2.0);
    EXPECT_NEAR(dSumY / dAveraged, 120.0 + 5 * 10, 1.0);
    for (unsigned long i = 1; i < 6; ++i)
    {
        const SNode* a = kGizmo.GetNode(i - 1);
        const SNode* b = kGizmo.GetNode(i);
        // The average of the end node could hide one long and one short segment, so each segment
        // is also measured by itself after the last tick.
        const float fLength = std::hypot(b->kPosition.x - a->kPosition.x, b->kPosition.y - a->kPosition.y);
        EXPECT_NEAR(fLength, 10.0f, 0.5f) << i;
    }
}

TEST(GizmoMoveTest, ScreenCollisionKeepsNodesInside)
{
    // The run without the flag is the control: it proves that this rope would leave the screen if
    // nothing held it back.
    for (int bCollide = 0; bCollide < 2; ++bCollide)
    {
        SCOPED_TRACE(bCollide);
        CTestGizmoGraph kGraph;
        // Nineteen segments of 50 make a rope of 950, far longer than the 100 left between the
        // anchor at y 500 and the bottom edge at 600.
        kGraph.Chain(20, 3000, 50, bCollide);
        CG_Gizmo kGizmo;
        ASSERT_EQ(kGizmo.CreateFromMemory(&kGraph.kGraph), Res_Ok);
        kGizmo.AddOffsetToStaticNodes(790, 500);
        float fMaxY = 0, fMaxX = 0;
        for (int i = 0; i < 400; ++i)
        {
            StepGizmo(kGizmo, 1);
            // Node 0 is skipped because it is the fixed anchor and does not swing.
            for (unsigned long n = 1; n < kGizmo.GetNumNodes(); ++n)
            {
                // The largest values over all ticks are kept, so a node that leaves the screen for
                // a single tick is noticed too. They start at 0, which is why just the right and
                // bottom edges are judged.
                fMaxY = Max(fMaxY, kGizmo.GetNode(n)->kPosition.y);
                fMaxX = Max(fMaxX, kGizmo.GetNode(n)->kPosition.x);
            }
        }
        if (bCollide)
        {
            EXPECT_LE(fMaxY, 600.0f);
            EXPECT_LE(fMaxX, 800.0f);
        }
        else
            EXPECT_GT(fMaxY, 600.0f) << "without the flag the rope hangs past the screen";
    }
}

TEST(GizmoMoveTest, StaticNodesAlignToTheParentOrTheScreen)
{
    // Base (5, 7), origin (60, 50), parent 101 x 41, screen 800 x 600.
    struct
    {
        // Origin 0 is the parent and 1 the screen. The alignments are 0 for none, 1 for the centre
        // and 2 for the right or bottom edge.
        int iOrigin, iAlignX, iAlignY;
        int bParent;
        // The expected position, written as a sum of its parts. The first case is 5 + 60 = 65; the
        // second adds half the parent's width, 115. Cases aligned to the screen leave the origin
        // (60, 50) out: 5 + 800 = 805.
        float x, y;
    } kCases[] = {
        {0, 0, 0, 1, 5 + 60, 7 + 50},
        {0, 1, 2, 1, 5 + 60 + 50, 7 + 50 + 41}, // floor(101 / 2), the parent's height
        {0, 2, 1, 0, 5 + 60, 7 + 50},           // no parent: the origin only
        {1, 2, 2, 1, 5 + 800, 7 + 600},         // the screen, whatever the parent
        {1, 1, 1, 0, 5 + 400, 7 + 300},
    };
    CTestGui kGui;
    // The width is odd on purpose: half of 101 has to be rounded down to 50, which an even width
    // would not show.
    CG_Window* lpParent = CTestGui::Place(kGui.lpDesktop->AddWindow(1), L"P", 0, 0, 101, 41);
    for (const auto& kCase : kCases)
    {
        SCOPED_TRACE(testing::Message() << kCase.iOrigin << kCase.iAlignX << kCase.iAlignY << kCase.bParent);
        CTestGizmoGraph kGraph;
        const unsigned long dwChain = kGraph.Chain(2, 10, 10);
        const unsigned long dwAlign = kGraph.Add(L"Alignment");
        kGraph.Int(dwAlign, L"origin", kCase.iOrigin).Int(dwAlign, L"align_x", kCase.iAlignX);
        kGraph.Int(dwAlign, L"align_y", kCase.iAlignY).Int(dwAlign, L"offset_x", 5).Int(dwAlign, L"offset_y", 7);
        kGraph.Link(dwChain, 3, dwAlign);
        CG_Gizmo kGizmo;
        ASSERT_EQ(kGizmo.CreateFromMemory(&kGraph.kGraph), Res_Ok);
        kGizmo.SetParentWindow(kCase.bParent ? lpParent : nullptr);
        // One tick is enough, because a static node is set to its place directly instead of
        // swinging towards it.
        kGizmo.MoveTime(0.016f, V(0, 0), V(60, 50), V(800, 600));
        EXPECT_EQ(kGizmo.GetNode(0)->kPosition.x, kCase.x);
        EXPECT_EQ(kGizmo.GetNode(0)->kPosition.y, kCase.y);
        // In a static node kPrevious holds the base offset, from which each move works out
        // kPosition anew. If a move changed it, the anchor would drift from tick to tick.
        EXPECT_EQ(kGizmo.GetNode(0)->kPrevious.x, 5.0f) << "the base stays";
    }
}

TEST(GizmoSystemTest, HandlesShareAGizmoAndTheNextMoveRecyclesIt)
{
    CG_GizmoSystem kSystem;
    EXPECT_EQ(kSystem.GetNumFree(), 0u);
    {
        CG_GizmoHandle kHandle;
        ASSERT_EQ(kSystem.CreateResource(kHandle, kSample, 0), Res_Ok);
        EXPECT_EQ(kSystem.GetNumActive(), 1u);
        EXPECT_EQ(kSystem.GetNumFree(), 99u) << "the pool grows by 100";
        // The plain pointer does not count as a reference, so it can watch the count while handles
        // come and go.
        CG_GizmoHandle::Node* lpNode = kHandle.GetObjectW();
        EXPECT_EQ(lpNode->dwReferenceCount, 1u);
        CG_GizmoHandle kCopy(kHandle), kAssigned;
        kAssigned = kCopy;
        // Assigning a handle to itself must neither add nor drop a reference, so the count stays
        // at three: kHandle, kCopy and kAssigned.
        kAssigned = kAssigned;
        EXPECT_EQ(lpNode->dwReferenceCount, 3u);
        kCopy.Destroy();
        // The second Destroy meets a handle that is already empty and must not take another
        // reference away: the count is 2, not 1.
        kCopy.Destroy();
        EXPECT_EQ(lpNode->dwReferenceCount, 2u);
        EXPECT_EQ(kCopy.IsValid(), 0);
    }
    // The end of the scope released the last two references, but a count of 0 does not move the
    // gizmo to the free list by itself. That is done in MoveTime, which brings the free nodes from
    // 99 back to 100.
    EXPECT_EQ(kSystem.GetNumActive(), 1u) << "kept until the next move";
    EXPECT_EQ(kSystem.MoveTime(0.016f, 800, 600), Res_Ok);
    EXPECT_EQ(kSystem.GetNumActive(), 0u);
    EXPECT_EQ(kSystem.GetNumFree(), 100u);

    // A missing file leaves the handle as it was.
    CG_GizmoHandle kHandle;
    ASSERT_EQ(kSystem.CreateResource(kHandle, kSample, 0), Res_Ok);
    CG_GizmoHandle::Node* lpFirst = kHandle.GetObjectW();
    {
        logtest::CScratchLog kLog(L"ggui_gizmo_missing_log.htm");
        EXPECT_EQ(kSystem.CreateResource(kHandle, L"gizmos\\no_such.guigizmo", 0), Res_Error);
        // A null path fails in the same way as a missing file, and the handle is again left
        // untouched.
        EXPECT_EQ(kSystem.CreateResource(kHandle, nullptr, 0), Res_Error);
        EXPECT_NE(kLog.Text().find(L"no_such.guigizmo"), std::wstring::npos);
    }
    EXPECT_EQ(kHandle.GetObjectW(), lpFirst);
    EXPECT_EQ(lpFirst->dwReferenceCount, 1u);
    // Loading into a handle that holds a gizmo releases that one first.
    ASSERT_EQ(kSystem.CreateResource(kHandle, kSample, 0), Res_Ok);
    // The released gizmo stays in the active list until the next move, so the pool cannot hand out
    // the same node here.
    EXPECT_NE(kHandle.GetObjectW(), lpFirst);
    EXPECT_EQ(lpFirst->dwReferenceCount, 0u);
    // This move recycles lpFirst, whose count is 0, and keeps the gizmo that kHandle still refers
    // to.
    kSystem.MoveTime(0.016f, 800, 600);
    EXPECT_EQ(kSystem.GetNumActive(), 1u);
}

TEST(GizmoSystemTest, AFileWithoutRootGivesAnEmptyGizmo)
{
    CTestGizmoGraph kGraph;
    kGraph.Add(L"Gizmo Chain");
    ASSERT_EQ(kGraph.kGraph.SaveToFile(L"ggui_gizmo_rootless.guigizmo"), Res_Ok);
    CG_GizmoSystem kSystem;
    CG_GizmoHandle kHandle;
    // Loading through the system succeeds although CreateFromMemory reports an error for such a
    // graph: the file could be read, so the caller gets a valid handle to a gizmo with no nodes.
    EXPECT_EQ(kSystem.CreateResource(kHandle, L"ggui_gizmo_rootless.guigizmo", 0), Res_Ok);
    ASSERT_TRUE(kHandle.IsValid());
    EXPECT_EQ(kHandle->GetNumNodes(), 0u);
    EXPECT_EQ(kSystem.MoveTime(0.016f, 800, 600), Res_Ok);
    DeleteFileW(L"ggui_gizmo_rootless.guigizmo");
}

TEST(GizmoSystemTest, AHiddenParentFreezesTheGizmo)
{
    CTestGui kGui;
    CG_Window* lpOuter = CTestGui::Place(kGui.lpDesktop->AddWindow(1), L"O", 100, 100, 300, 200);
    CG_Window* lpParent = CTestGui::Place(lpOuter->AddWindow(1), L"P", 10, 10, 100, 50);
    kGui.Frame();
    CG_GizmoSystem kSystem;
    CG_GizmoHandle kHandle;
    ASSERT_EQ(kSystem.CreateResource(kHandle, kSample, 0), Res_Ok);
    kHandle->SetParentWindow(lpParent);
    for (int i = 0; i < 10; ++i)
        kSystem.MoveTime(0.016f, 800, 600);
    // The parent lies at 100 + 10 on both axes. The sample is centred across and aligned to the
    // bottom, so half the width of 100 is added to x and the full height of 50 to y.
    EXPECT_EQ(kHandle->GetNode(0)->kPosition.x, 110 + 50.0f) << "the parent's screen position, centred";
    EXPECT_EQ(kHandle->GetNode(0)->kPosition.y, 110 + 50.0f);
    const CMath_Vector2 kEnd = kHandle->GetNode(9)->kPosition;
    struct
    {
        const char* lpName;
        // Each function gets the outer window and the parent; the last case touches just the outer
        // one, so the parent's own state remains visible and enabled.
        void (*lpHide)(CG_Window*, CG_Window*);
        void (*lpShow)(CG_Window*, CG_Window*);
    } kCases[] = {
        {"hidden", [](CG_Window*, CG_Window* p) { p->Hide(); }, [](CG_Window*, CG_Window* p) { p->Show(); }},
        {"disabled", [](CG_Window*, CG_Window* p) { p->Disable(); }, [](CG_Window*, CG_Window* p) { p->Enable(); }},
        {"hidden ancestor", [](CG_Window* o, CG_Window*) { o->Hide(); }, [](CG_Window* o, CG_Window*) { o->Show(); }},
    };
    for (const auto& kCase : kCases)
    {
        SCOPED_TRACE(kCase.lpName);
        // The position is taken anew for each case, since the rope has moved on since the last
        // one.
        const CMath_Vector2 kBefore = kHandle->GetNode(9)->kPosition;
        kCase.lpHide(lpOuter, lpParent);
        for (int i = 0; i < 5; ++i)
            kSystem.MoveTime(0.016f, 800, 600);
        // The comparison is exact: even one simulated tick among the five would shift the last
        // node.
        EXPECT_EQ(kHandle->GetNode(9)->kPosition.x, kBefore.x);
        EXPECT_EQ(kHandle->GetNode(9)->kPosition.y, kBefore.y);
        kCase.lpShow(lpOuter, lpParent);
        kSystem.MoveTime(0.016f, 800, 600);
        EXPECT_NE(kHandle->GetNode(9)->kPosition.y, kBefore.y) << "moves again";
    }
    EXPECT_NE(kEnd.y, kHandle->GetNode(9)->kPosition.y);
}

TEST(GizmoSystemTest, DestroyMakesHandlesStaleAndHandlesMayOutliveTheSystem)
{
    // The counter is read before the first handle and system exist, so that the last check can
    // tell whether everything allocated since has been freed.
    const int iBefore = gdNumMemoryAllocations;
    CG_GizmoHandle kLate;
    {
        CG_GizmoSystem kSystem;
        CG_GizmoHandle kOld, kCopy;
        ASSERT_EQ(kSystem.CreateResource(kOld, kSample, 0), Res_Ok);
        kCopy = kOld;
        CG_GizmoHandle::Node* lpNode = kOld.GetObjectW();
        EXPECT_EQ(kSystem.Destroy(), Res_Ok);
        EXPECT_EQ(kSystem.GetNumActive(), 0u);
        EXPECT_EQ(kSystem.GetNumFree(), 100u);
        EXPECT_EQ(kOld.IsValid(), 0);
        EXPECT_EQ(kOld.GetObjectW(), nullptr);
        EXPECT_EQ(lpNode->dwReferenceCount, 0u);

        // The pool hands the same node out again; the stale handles must not
        // touch the new owner's count, and neither must their copies.
        CG_GizmoHandle kNew;
        // Each turn drops the gizmo loaded before, but without a MoveTime it is not recycled, so
        // the pool has to give a different node every time. After at most 100 turns lpNode must
        // have come up.
        for (int i = 0; i < 100 && kNew.GetObjectW() != lpNode; ++i)
            ASSERT_EQ(kSystem.CreateResource(kNew, kSample, 0), Res_Ok);
        ASSERT_EQ(kNew.GetObjectW(), lpNode);
        // Copying a stale handle gives another stale handle and must not add a reference to the
        // node's new owner.
        CG_GizmoHandle kStaleCopy(kCopy);
        EXPECT_EQ(kStaleCopy.IsValid(), 0);
        kOld.Destroy();
        kCopy.Destroy();
        kStaleCopy.Destroy();
        EXPECT_EQ(lpNode->dwReferenceCount, 1u);
        // This move would recycle the node if one of the three stale handles had lowered its count
        // to 0; it collects just the gizmos kNew has let go.
        kSystem.MoveTime(0.016f, 800, 600);
        EXPECT_TRUE(kNew.IsValid());

        // A window's render data that outlives the system.
        kLate = kNew;
        CG_GizmoHandle kStale(kNew);
        // With kNew, kLate and kStale still referring to the node, this turns all three stale at
        // once.
        kSystem.Destroy();
        // Assigning one stale handle to another has to leave kLate invalid and must not bring the
        // gizmo back.
        kLate = kStale;
    }
    EXPECT_EQ(kLate.IsValid(), 0);
    // kLate lives until the end of the test, so it has to be released by hand before the
    // allocations are compared.
    kLate.Destroy();
    EXPECT_EQ(gdNumMemoryAllocations, iBefore) << "the orphan went with its last handle";
}

TEST(GizmoSystemTest, ADeletedWindowIsNoLongerTheParent)
{
    CG_GizmoSystem kSystem;
    CG_GizmoHandle kKeep;
    {
        CTestGui kGui;
        CG_Window* lpParent = CTestGui::Place(kGui.lpDesktop->AddWindow(1), L"P", 0, 0, 100, 50);
        SG_RenderData kData;
        ASSERT_EQ(kSystem.CreateResource(kData.kGizmos[0], kSample, 0), Res_Ok);
        kData.kGizmos[0]->SetParentWindow(lpParent);
        lpParent->SetRenderData(kData);
        // This extra reference keeps the gizmo alive after the window and kData are gone;
        // otherwise the next move would recycle it.
        kKeep = kData.kGizmos[0];
        // Deleting the window has to clear the gizmo's pointer to it, or the next MoveTime would
        // ask a deleted window for its position.
        kGui.lpDesktop->RemoveControlByAddress(lpParent);
        EXPECT_EQ(kKeep->GetParentWindow(), nullptr);
    }
    EXPECT_EQ(kSystem.MoveTime(0.016f, 800, 600), Res_Ok);
    EXPECT_EQ(kSystem.GetNumActive(), 1u);
}
