// The spring system: the kind table, the springs of the grid and of the
// tube, the clock's wind, the integrator, long runs, the update flags and
// what a mesh hands its render object.
#include "core_system_timer.h"
#include "core_test_log.h"
#include "ulmex_physics_springsystem.h"
#include "ulmex_physics_test_world.h"

#include <cmath>
#include <set>
#include <utility>
#include <vector>

using physicstest::ScratchPath;

namespace
{
// Spacing of the sheet grids in metres: 15 steps make the 2.8125 metre side of a 16-node row.
const float S = 0.1875f;
const float TwoPi = 6.28318530718f;

unsigned long gClock = 0;
unsigned long TestClock() { return gClock; }

// Puts a fixed clock in place for the life of the object.
class CFixedClock
{
public:
    // The destructor puts the default clock back, so a test left early by a failed ASSERT does not
    // leave the fixed time behind. Two of these must not overlap, since they share gClock.
    explicit CFixedClock(unsigned long dwMs)
    {
        gClock = dwMs;
        SetTimerClock(TestClock);
    }
    ~CFixedClock() { SetTimerClock(nullptr); }
};

struct SDrawCall
{
    unsigned long dwVertices = 0, dwIndices = 0, dwPrimitives = 0;
    std::vector<SpringModelVertex> kVertices;
    std::vector<unsigned long> kIndices;
};

// Records what the meshes hand it, in call order.
class CRecordingObject : public CSpringSystem_RenderObject
{
public:
    Result Clear() override
    {
        kCalls.push_back('C');
        return Res_Ok;
    }
    Result AddIndexedList(unsigned long dwVertices, const SpringModelVertex* lpVertices, unsigned long dwIndices,
                          const unsigned long* lpIndices, unsigned long dwPrimitives) override
    {
        kCalls.push_back('A');
        kLast.dwVertices = dwVertices;
        kLast.dwIndices = dwIndices;
        kLast.dwPrimitives = dwPrimitives;
        // Copies, because the mesh goes on changing its own arrays after the call.
        kLast.kVertices.assign(lpVertices, lpVertices + dwVertices);
        kLast.kIndices.assign(lpIndices, lpIndices + dwIndices);
        return Res_Ok;
    }
    Result RefreshVertexBuffer() override
    {
        kCalls.push_back('R');
        return Res_Ok;
    }
    // One letter per call (C, A, R), so a single string comparison checks both the order and the
    // number of calls.
    std::string kCalls;
    SDrawCall kLast;
};

class CRecordingRenderer : public CSpringSystem_Renderer
{
public:
    ~CRecordingRenderer() override
    {
        // Frees only what the meshes did not give back; returned objects have already left the
        // set.
        for (CRecordingObject* p : kAlive)
            delete p;
    }
    CSpringSystem_RenderObject* AddRenderingObject() override
    {
        CRecordingObject* p = new CRecordingObject;
        kAlive.insert(p);
        return p;
    }
    Result DeleteRenderingObject(CSpringSystem_RenderObject* lpObject) override
    {
        CRecordingObject* p = static_cast<CRecordingObject*>(lpObject);
        // A pointer that is unknown or was already given back is refused before the delete, so a
        // double return shows up as Res_Error and not as a double free.
        if (!kAlive.erase(p))
            return Res_Error;
        delete p;
        ++dwDeleted;
        return Res_Ok;
    }
    std::set<CRecordingObject*> kAlive;
    unsigned long dwDeleted = 0;
};

// A tolerance of 0 asks for equal values, and a NaN on either side fails because no comparison
// with it holds.
void ExpectNear(const CMath_Vector3& a, const CMath_Vector3& b, float fTolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}

std::vector<CMath_Vector3> Positions(CPhysics_SpringSystem_Mesh* m)
{
    std::vector<CMath_Vector3> k;
    for (unsigned long i = 0; i < m->GetNodeCount(); ++i)
        k.push_back(*m->GetNode(i)->lpPosition);
    return k;
}

// Looks at positions and velocities only; tests that care about normals check those separately.
int AllFinite(CPhysics_SpringSystem_Mesh* m)
{
    for (unsigned long i = 0; i < m->GetNodeCount(); ++i)
    {
        const CSpringNode* n = m->GetNode(i);
        for (int c = 0; c < 3; ++c)
            if (!std::isfinite(n->lpPosition->f[c]) || !std::isfinite(n->vVelocity.f[c]))
                return 0;
    }
    return 1;
}

// Kinetic, gravity (potential of the force) and spring energy; the spring
// force 0.95 k (L - r) along each one-sided spring has potential
// 0.475 k (L - r)^2 per spring list entry, counted once per pair.
double Energy(CPhysics_SpringSystem_Mesh* m, const CMath_Vector3& f)
{
    double e = 0.0;
    for (unsigned long i = 0; i < m->GetNodeCount(); ++i)
    {
        const CSpringNode* n = m->GetNode(i);
        // Each node has mass 1, since the step adds the force straight to the velocity. The force
        // passed in must already carry the mesh's vForceScale. At height 3 a pull of -9.8
        // contributes 29.4.
        e += 0.5 * SquareMagnitude(n->vVelocity) - DotProduct(f, *n->lpPosition);
        for (unsigned long s = 0; s < n->aSprings.GetNumItems(); ++s)
        {
            const CSpring* sp = n->aSprings[s];
            double d = Magnitude(*sp->lpNode->lpPosition - *n->lpPosition) - sp->fRestLength;
            // Both ends of a pair list the spring, so each entry adds half of 0.475 k d^2 and the
            // pair adds it once.
            e += 0.5 * 0.475 * m->fStiffness * d * d;
        }
    }
    return e;
}
} // namespace

TEST(SpringKinds, TableRowPerKind)
{
    CPhysics_SpringSystem kSystem;
    ASSERT_EQ(kSystem.Create(nullptr), Res_Ok);
    ASSERT_EQ(kSystem.GetNumMeshes(), 15u);
    // Rows of the skirt are 0.075 apart. Its 16 columns cover 15 steps of 24 degrees, so column 15
    // comes back to the place of column 0.
    float t = 1.2f / 16, fPhi = TwoPi / 15;
    const CMath_Vector3 kWall(S, 3 - S, 0), kSide(0, 3 - S, S);
    // Expected values for one kind. Node (1, 1) is used because it is off both edges, so swapped
    // axes or a wrong sign show. Texture coordinates run in steps of 1 / (count - 1); in kinds 0
    // and 1 u runs backwards along the 8 rows, giving 1 - 1/7, and v along the 16 columns, giving
    // 1/15.
    struct SRow
    {
        unsigned long w, h, pinned;
        float fStiffness;
        CMath_Vector3 vScale, vNode11; // node of row 1, column 1
        float fU11, fV11;
    } rows[15] = {
        {16, 8, 8, 800, {1, 1, 1}, kWall, 1 - 1 / 7.f, 1 / 15.f},
        {16, 8, 8, 200, {1, 1, 1}, kWall, 1 - 1 / 7.f, 1 / 15.f},
        {8, 16, 8, 800, {1, 1, 1}, kWall, 1 / 7.f, 1 / 15.f},
        {8, 16, 8, 200, {1, 1, 1}, kWall, 1 / 7.f, 1 / 15.f},
        {8, 16, 8, 800, {1, 1, 1}, kSide, 1 / 7.f, 1 / 15.f},
        {8, 16, 8, 200, {1, 1, 1}, kSide, 1 / 7.f, 1 / 15.f},
        {8, 16, 8, 800, {0.1f, 1, 0.1f}, kWall, 1 / 7.f, 1 / 15.f},
        {8, 16, 8, 200, {0.1f, 1, 0.1f}, kWall, 1 / 7.f, 1 / 15.f},
        {8, 16, 8, 800, {0.1f, 1, 0.1f}, kSide, 1 / 7.f, 1 / 15.f},
        {8, 16, 8, 200, {0.1f, 1, 0.1f}, kSide, 1 / 7.f, 1 / 15.f},
        {16, 16, 4, 1200, {1, 1, 1}, {S, 0, 3 - S}, 1 / 15.f, 1 / 15.f},
        {16, 16, 4, 1200, {1, 1, 1}, kWall, 1 / 15.f, 1 / 15.f},
        {32, 4, 8, 800, {0.1f, 0.1f, 0.1f}, {S, 0.05f, 0}, 1 / 31.f, 1 / 3.f},
        {16,
         16,
         48,
         800,
         {0.1f, 0.1f, 0.1f},
         {0.155f * std::sin(fPhi) * 0.7f, -t, 0.155f * std::cos(fPhi) * 1.1f},
         1 / 15.f + 0.25f,
         1 / 15.f},
        {16,
         16,
         48,
         800,
         {0.1f, 0.1f, 0.1f},
         {0.155f * std::sin(fPhi) * 0.7f, -t, 0.155f * std::cos(fPhi) * 1.1f},
         1 / 15.f + 0.25f,
         1 / 15.f},
    };
    for (unsigned long k = 0; k < 15; ++k)
    {
        SCOPED_TRACE(k);
        CPhysics_SpringSystem_Mesh* m = kSystem.GetPhysicsMesh(k);
        const SRow& r = rows[k];
        EXPECT_EQ(m->dwWidth, r.w);
        EXPECT_EQ(m->dwHeight, r.h);
        ASSERT_EQ(m->GetNodeCount(), r.w * r.h);
        // Two triangles of three indices for each cell between nodes: an 8 x 16 sheet has 7 * 15 =
        // 105 cells and 630 indices.
        EXPECT_EQ(m->aIndices.GetNumItems(), (r.w - 1) * (r.h - 1) * 6);
        // The flags are summed, so this also relies on bPinned being exactly 0 or 1.
        unsigned long dwPinned = 0;
        for (unsigned long i = 0; i < m->GetNodeCount(); ++i)
            dwPinned += m->GetNode(i)->bPinned;
        EXPECT_EQ(dwPinned, r.pinned);
        EXPECT_EQ(m->fStiffness, r.fStiffness);
        ExpectNear(m->vForceScale, r.vScale);
        ExpectNear(*m->GetNode(r.w + 1)->lpPosition, r.vNode11);
        EXPECT_NEAR(m->aVertices[r.w + 1]->fU, r.fU11, 1e-6f);
        EXPECT_NEAR(m->aVertices[r.w + 1]->fV, r.fV11, 1e-6f);
        // A new mesh starts flagged, which is why a system can be stepped right after Create
        // without any handle asking for it.
        EXPECT_EQ(m->bUpdate, 1);
    }
}

TEST(SpringKinds, PinnedNodesAndTriangleOrder)
{
    CPhysics_SpringSystem kSystem;
    kSystem.Create(nullptr);
    // Takes kind, row and column; nodes are stored row by row, so the index is row * width +
    // column.
    auto Pinned = [&](unsigned long k, unsigned long i, unsigned long j) {
        CPhysics_SpringSystem_Mesh* m = kSystem.GetPhysicsMesh(k);
        return m->GetNode(i * m->dwWidth + j)->bPinned;
    };
    // Kind 0 is held by column 0 over its 8 rows, while kind 5 is held by row 0 over its 8
    // columns.
    EXPECT_TRUE(Pinned(0, 7, 0) && !Pinned(0, 0, 1));
    EXPECT_TRUE(Pinned(5, 0, 7) && !Pinned(5, 1, 0));
    // The kind 10 sheet hangs from its four corners only, which gives the 4 pinned nodes of its
    // table row.
    EXPECT_TRUE(Pinned(10, 0, 0) && Pinned(10, 0, 15) && Pinned(10, 15, 0) && Pinned(10, 15, 15));
    EXPECT_FALSE(Pinned(10, 0, 1) || Pinned(11, 1, 0));
    // Kind 12 is held at both end columns, 2 * 4 = 8 nodes, and kind 13 by its top three rows, 3 *
    // 16 = 48.
    EXPECT_TRUE(Pinned(12, 3, 0) && Pinned(12, 2, 31) && !Pinned(12, 0, 1));
    EXPECT_TRUE(Pinned(13, 2, 9) && !Pinned(13, 3, 0) && Pinned(14, 0, 0));

    const unsigned long* a = kSystem.GetPhysicsMesh(2)->aIndices.GetData();
    // The two orders wind in opposite ways: the sheet goes node, right, down, whereas the tube
    // goes node, down, right.
    const unsigned long kGrid[6] = {0, 1, 8, 1, 9, 8};
    const unsigned long* b = kSystem.GetPhysicsMesh(12)->aIndices.GetData();
    const unsigned long kTube[6] = {33, 65, 34, 34, 65, 66}; // row 1, column 1 of 32
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(a[i], kGrid[i]);
        EXPECT_EQ(b[6 * 32 + i], kTube[i]); // 31 cells per row, so cell 32 is (1, 1)
    }
}

// The ring of the skirt, rows 0 to 3, on the narrow (+x) and the wide (-x) side.
TEST(SpringKinds, SkirtRows)
{
    CPhysics_SpringSystem_Mesh m;
    ASSERT_EQ(m.InitializeMesh(13, 16, 16), Res_Ok);
    const float kRadius[4] = {0.115f, 0.155f, 0.195f, 0.2f};
    for (unsigned long i = 0; i < 4; ++i)
        for (unsigned long j : {0ul, 3ul, 11ul, 15ul})
        {
            // Column 3 is at 72 degrees with a positive sine and takes the factor 0.7; column 11
            // is at 264 degrees and takes 1.2. At columns 0 and 15 the sine is practically zero,
            // so the factor does not matter.
            float fPhi = j * TwoPi / 15, fSin = std::sin(fPhi);
            float x = kRadius[i] * fSin * (fSin < 0 ? 1.2f : 0.7f);
            SCOPED_TRACE(i * 100 + j);
            ExpectNear(*m.GetNode(i * 16 + j)->lpPosition,
                       CMath_Vector3(x, -0.075f * i, kRadius[i] * std::cos(fPhi) * 1.1f));
        }
    // Written out once without the choice of factor: about 0.115 * -0.9945 * 1.2 = -0.137.
    EXPECT_NEAR(m.GetNode(11)->lpPosition->x, 0.115f * std::sin(11 * TwoPi / 15) * 1.2f, 1e-6f);
    EXPECT_LT(m.GetNode(16 * 5 + 11)->lpPosition->x, -0.2f * 0.7f * 0.9f); // wider than the +x side
}

// Every spring of a field reaches a grid neighbour one or two steps away in
// one of the eight directions, every such neighbour is reached once, and the
// rest length is the starting distance.
TEST(SpringFields, NeighbourTable)
{
    CPhysics_SpringSystem kSystem;
    kSystem.Create(nullptr);
    // Kind 2 is 8 x 16 and kind 10 is square, so a mix-up of width and height shows in the first.
    for (unsigned long k : {2ul, 10ul})
    {
        CPhysics_SpringSystem_Mesh* m = kSystem.GetPhysicsMesh(k);
        // Signed, because stepping left or up from an edge gives negative columns and rows, which
        // the range test below has to reject.
        long w = m->dwWidth, h = m->dwHeight;
        for (long i = 0; i < h; ++i)
            for (long j = 0; j < w; ++j)
            {
                const CSpringNode* n = m->GetNode(i * w + j);
                // Multisets keep duplicates, so a neighbour linked twice makes the comparison fail
                // where a set would hide it.
                std::multiset<const CSpringNode*> kExpected, kOneStep;
                for (int d = 0; d < 8; ++d)
                    for (long steps = 1; steps <= 2; ++steps)
                    {
                        // The directions start at the next column and go round through the next
                        // row; the order matters for the index checks at the end of the test.
                        const int dc[8] = {1, 1, 0, -1, -1, -1, 0, 1}, dr[8] = {0, 1, 1, 1, 0, -1, -1, -1};
                        long c = j + dc[d] * steps, r = i + dr[d] * steps;
                        if (c >= 0 && c < w && r >= 0 && r < h)
                            (steps == 1 ? kOneStep : kExpected).insert(m->GetNode(r * w + c));
                    }
                std::multiset<const CSpringNode*> kGot, kGotFirst;
                for (unsigned long s = 0; s < n->aSprings.GetNumItems(); ++s)
                {
                    // The first dwNeighbours entries must be the one-step links and the rest the
                    // two-step ones, so the split is by position in the list.
                    const CSpring* sp = n->aSprings[s];
                    (s < n->dwNeighbours ? kGotFirst : kGot).insert(sp->lpNode);
                    // No step has run yet, so current distances are still starting distances:
                    // 0.1875 along the grid and about 0.265 for one diagonal step.
                    EXPECT_NEAR(sp->fRestLength, Magnitude(*sp->lpNode->lpPosition - *n->lpPosition), 1e-6f);
                }
                EXPECT_EQ(n->dwNeighbours, kOneStep.size());
                EXPECT_TRUE(kGotFirst == kOneStep) << k << " node " << i << "," << j;
                EXPECT_TRUE(kGot == kExpected) << k << " node " << i << "," << j;
            }
    }
    CPhysics_SpringSystem_Mesh* m = kSystem.GetPhysicsMesh(10);
    // Away from the edges all eight directions have two links, 16 in all; a corner keeps three
    // directions and so 6.
    EXPECT_EQ(m->GetNode(5 * 16 + 5)->aSprings.GetNumItems(), 16u);
    EXPECT_EQ(m->GetNode(0)->aSprings.GetNumItems(), 6u);
    EXPECT_EQ(m->GetNode(255)->aSprings.GetNumItems(), 6u);
    EXPECT_EQ(m->GetNode(5 * 16 + 5)->aSprings[0]->lpNode, m->GetNode(5 * 16 + 6)); // direction 0 first
    // Entry 8 is the first after the eight one-step links: direction 0 again, two columns away.
    EXPECT_EQ(m->GetNode(5 * 16 + 5)->aSprings[8]->lpNode, m->GetNode(5 * 16 + 7));
}

TEST(SpringFields, TubeLinksNodesWithinTwoSteps)
{
    CPhysics_SpringSystem_Mesh m;
    ASSERT_EQ(m.InitializeMesh(12, 32, 4), Res_Ok);
    for (unsigned long a = 0; a < m.GetNodeCount(); ++a)
    {
        const CSpringNode* n = m.GetNode(a);
        std::set<const CSpringNode*> kGot;
        for (unsigned long s = 0; s < n->aSprings.GetNumItems(); ++s)
            kGot.insert(n->aSprings[s]->lpNode);
        // A set drops repeats, so equal sizes mean no node is linked twice.
        EXPECT_EQ(kGot.size(), n->aSprings.GetNumItems());
        EXPECT_EQ(n->dwNeighbours, n->aSprings.GetNumItems());
        for (unsigned long k = 0; k < m.GetNodeCount(); ++k)
        {
            // The tube is checked by distance, not by grid steps. The node two columns away in
            // line is 0.375 off, and the limit of 0.376875 lets it in despite rounding.
            float d = Magnitude(*m.GetNode(k)->lpPosition - *n->lpPosition);
            EXPECT_EQ(kGot.count(m.GetNode(k)) == 1, k != a && d < 2.01f * S) << a << " to " << k;
        }
    }
    // A middle node reaches its own ring (3 others), both rings one column
    // away (8) and, two columns away, only the node in line: 13.
    EXPECT_EQ(m.GetNode(32 + 5)->aSprings.GetNumItems(), 13u);
}

TEST(SpringWind, ClockPhasesAndStepCap)
{
    CPhysics_SpringSystem kSystem;
    kSystem.Create(nullptr);
    // One turn of the wind takes 10 seconds, so 2500 ms is a quarter turn: with sine 1 and cosine
    // 0 the force is 3 * (1 + 3) = 12 in x and 3 * (0 + 3) = 9 in z.
    struct
    {
        unsigned long dwMs;
        CMath_Vector3 vForce;
    } cases[] = {
        {2500, {12, -9.8f, 9}},
        {500, {3 * (std::cos(0.05f * TwoPi) + 3), -9.8f, 3 * (std::sin(0.05f * TwoPi) + std::cos(0.05f * TwoPi) + 3)}},
        {1500, {3 * (std::sin(0.15f * TwoPi) + 3), -9.8f, 3 * (std::cos(0.15f * TwoPi) + 3)}},
    };
    for (const auto& c : cases)
    {
        CFixedClock kClock(c.dwMs);
        // The system works out the force during MoveTime, so it has to step before GetForce is
        // read.
        kSystem.MoveTime(0.01f);
        ExpectNear(kSystem.GetForce(), c.vForce, 1e-4f);
        // The mesh holds the force unscaled, although kind 14 has a scale of 0.1; the scale comes
        // in only when its nodes are stepped.
        ExpectNear(kSystem.GetPhysicsMesh(14)->GetForce(), c.vForce, 1e-4f);
    }

    // One fixed time for all three systems, so the wind is the same and only the step length can
    // make their positions differ.
    CFixedClock kClock(2500);
    CPhysics_SpringSystem a, b, c;
    a.Create(nullptr), b.Create(nullptr), c.Create(nullptr);
    // A step of 0.05 is cut to 0.016 and must land on exactly the same positions, while 0.01 is
    // below the cap and must not.
    a.MoveTime(0.05f);
    b.MoveTime(0.016f);
    c.MoveTime(0.01f);
    EXPECT_TRUE(Positions(a.GetPhysicsMesh(3)) == Positions(b.GetPhysicsMesh(3)));
    EXPECT_FALSE(Positions(c.GetPhysicsMesh(3)) == Positions(b.GetPhysicsMesh(3)));
    // Taken after a real step, when the nodes already have speed, so a bad step that ran anyway
    // would move them.
    std::vector<CMath_Vector3> kBefore = Positions(c.GetPhysicsMesh(3));
    for (float fBad : {-0.01f, std::nanf("")})
    {
        c.MoveTime(fBad);
        EXPECT_TRUE(Positions(c.GetPhysicsMesh(3)) == kBefore) << fBad;
    }
}

// A stretched pair: node 0 pinned, node 1 at x = 0.3 moving at 1 m/s, rest
// length 0.1875, stiffness 800, gravity only, one step of 0.016 s.
TEST(SpringStep, TwoNodePairByHand)
{
    CPhysics_SpringSystem_Mesh m;
    ASSERT_EQ(m.InitializeMesh(0, 2, 1), Res_Ok);
    ASSERT_EQ(m.GetNodeCount(), 2u);
    // In a grid of two nodes no second step along the row fits, which leaves a single spring and a
    // sum that can be done by hand.
    ASSERT_EQ(m.GetNode(1)->aSprings.GetNumItems(), 1u);
    EXPECT_EQ(m.GetNode(0)->bPinned, 1);
    m.GetNode(1)->lpPosition->x = 0.3f;
    m.GetNode(1)->vVelocity = CMath_Vector3(1, 0, 0);
    m.SetForce(CMath_Vector3(0, -9.8f, 0));
    m.MoveTime(0.016f);
    // The old speed is damped to 0.5^0.016 = 0.988971. The spring is 0.1125 too long and takes
    // away 0.95 * 0.1125 * 800 * 0.016 = 1.368, leaving -0.379029; gravity gives y -9.8 * 0.016 =
    // -0.1568.
    ExpectNear(m.GetNode(1)->vVelocity, CMath_Vector3(-0.3790291f, -0.1568f, 0));
    // The new velocity moves the node, not the old one: 0.3 - 0.379029 * 0.016 = 0.2939355.
    ExpectNear(*m.GetNode(1)->lpPosition, CMath_Vector3(0.2939355f, 2.9974912f, 0));
    ExpectNear(*m.GetNode(0)->lpPosition, CMath_Vector3(0, 3, 0), 0);
    ExpectNear(m.GetNode(0)->vVelocity, CMath_Vector3(0, 0, 0), 0);

    // Ends that meet: the spring is skipped for the step, nothing turns NaN.
    *m.GetNode(1)->lpPosition = *m.GetNode(0)->lpPosition;
    m.MoveTime(0.016f);
    EXPECT_TRUE(AllFinite(&m));
}

// The step against a flat-array version: velocities from the positions at
// the start of the step, positions in a second pass.
TEST(SpringStep, MatchesFlatArrayStep)
{
    CFixedClock kClock(7300);
    // These kinds differ in stiffness, force scale and pinning, and take in a sheet of each
    // softness as well as the tube and the skirt.
    for (unsigned long k : {1ul, 11ul, 12ul, 13ul})
    {
        CPhysics_SpringSystem kSystem;
        kSystem.Create(nullptr);
        CPhysics_SpringSystem_Mesh* m = kSystem.GetPhysicsMesh(k);
        unsigned long n = m->GetNodeCount();
        std::vector<CMath_Vector3> p = Positions(m), v(n, CMath_Vector3(0, 0, 0));
        // Links are kept as node index and rest length; the index comes from the pointer
        // difference within the mesh's single node array.
        std::vector<std::vector<std::pair<unsigned long, float>>> links(n);
        for (unsigned long i = 0; i < n; ++i)
            for (unsigned long s = 0; s < m->GetNode(i)->aSprings.GetNumItems(); ++s)
                links[i].push_back({static_cast<unsigned long>(m->GetNode(i)->aSprings[s]->lpNode - m->GetNode(0)),
                                    m->GetNode(i)->aSprings[s]->fRestLength});
        for (int tick = 0; tick < 60; ++tick)
        {
            kSystem.MoveTime(0.016f);
            // Read after MoveTime, since that call sets the force the meshes were just stepped
            // with. The flat version then scales it for each axis as the mesh does.
            CMath_Vector3 f = kSystem.GetForce();
            f = CMath_Vector3(f.x * m->vForceScale.x, f.y * m->vForceScale.y, f.z * m->vForceScale.z);
            for (unsigned long i = 0; i < n; ++i)
            {
                if (m->GetNode(i)->bPinned)
                    continue;
                // Damping comes first and touches only the speed carried over, not what this step
                // adds; without other forces speed halves each second.
                v[i] = v[i] * std::pow(0.5f, 0.016f);
                for (auto& l : links[i])
                {
                    // p still holds the positions from the start of the step, so the result does
                    // not depend on the order of the nodes. Moving nodes inside this loop would
                    // break that.
                    CMath_Vector3 d = p[l.first] - p[i];
                    float L = Magnitude(d);
                    v[i] += d * (0.95f * (L - l.second) / L * (0.016f * m->fStiffness));
                }
                v[i] += f * 0.016f;
            }
            for (unsigned long i = 0; i < n; ++i)
                if (!m->GetNode(i)->bPinned)
                    p[i] += v[i] * 0.016f;
        }
        SCOPED_TRACE(k);
        // Every seventh node is a sample, and the tolerance leaves room for rounding that builds
        // up over 60 steps.
        for (unsigned long i = 0; i < n; i += 7)
            ExpectNear(*m->GetNode(i)->lpPosition, p[i], 1e-3f);
    }
}

// Long runs of every kind: pinned nodes never move, everything stays finite,
// the hanging sheets settle below their pinned row and lose energy.
TEST(SpringStep, LongRunsSettle)
{
    for (int bWind : {0, 1})
    {
        CFixedClock kClock(2500);
        CPhysics_SpringSystem kSystem;
        kSystem.Create(nullptr);
        std::vector<std::vector<CMath_Vector3>> kStart;
        for (unsigned long k = 0; k < 15; ++k)
            kStart.push_back(Positions(kSystem.GetPhysicsMesh(k)));
        CMath_Vector3 f = bWind ? CMath_Vector3(12, -9.8f, 9) : CMath_Vector3(0, -9.8f, 0);
        for (unsigned long k = 0; k < 15; ++k)
        {
            SCOPED_TRACE(k * 10 + bWind);
            CPhysics_SpringSystem_Mesh* m = kSystem.GetPhysicsMesh(k);
            // The meshes are stepped directly and not through the system, so this force stays in
            // place for the whole run. The windy one equals the system's wind at 2500 ms.
            m->SetForce(f);
            // Energy needs the force the nodes really feel, so the scale is applied here by hand.
            CMath_Vector3 fs(f.x * m->vForceScale.x, f.y * m->vForceScale.y, f.z * m->vForceScale.z);
            double dStart = Energy(m, fs), dPeak = dStart;
            // 2000 steps are 32 simulated seconds. The energy peak is taken from the second half
            // only, so swings in the first 16 seconds do not count.
            for (int tick = 0; tick < 2000; ++tick)
            {
                m->MoveTime(0.016f);
                if (tick >= 1000)
                    dPeak = std::max(dPeak, Energy(m, fs));
            }
            ASSERT_TRUE(AllFinite(m));
            // The absolute part of the slack matters when the starting energy is close to zero.
            EXPECT_LE(dPeak, dStart + 1e-3 * std::fabs(dStart) + 1e-3);
            float fTopY = -1e9f, fTopFree = -1e9f, fFastest = 0;
            for (unsigned long i = 0; i < m->GetNodeCount(); ++i)
            {
                const CSpringNode* n = m->GetNode(i);
                if (n->bPinned)
                {
                    // Compared exactly: a pinned node is skipped by the step, so not even rounding
                    // may change it.
                    EXPECT_TRUE(*n->lpPosition == kStart[k][i]);
                    EXPECT_EQ(SquareMagnitude(n->vVelocity), 0.0f);
                    fTopY = std::max(fTopY, n->lpPosition->y);
                }
                else
                    fTopFree = std::max(fTopFree, n->lpPosition->y);
                fFastest = std::max(fFastest, Magnitude(n->vVelocity));
            }
            EXPECT_LT(fFastest, 0.05f);
            // Nothing free may end up above the highest pinned node, even with the wind blowing.
            EXPECT_LT(fTopFree, fTopY + 1e-4f);
        }
    }
}

// A crowded skirt or tube thrown far apart is stiffer than a frame's step:
// the explicit step overshoots and grows without bound. A node whose next
// place would not be a number stays where it is and stops, so the cloth
// never hands the renderer infinite or NaN positions.
TEST(SpringStep, OvershootingStepsKeepEveryNodeFinite)
{
    for (unsigned long dwKind : {12ul, 13ul, 14ul})
    {
        SCOPED_TRACE(dwKind);
        CPhysics_SpringSystem_Mesh m;
        ASSERT_EQ(Res_Ok, m.InitializeMesh(dwKind, 8, 8));
        // Every third node is thrown out. Three is odd, so the index alternates between even and
        // odd and the nodes go by turns to -100 and 100, which stretches the springs far past
        // their rest length.
        for (unsigned long i = 0; i < m.GetNodeCount(); i += 3)
            *m.GetNode(i)->lpPosition = CMath_Vector3(i % 2 ? 100.0f : -100.0f, 0, 0);
        m.SetForce(CMath_Vector3(5, -9.8f, 3));
        bool bBlewUp = false;
        for (int tick = 0; tick < 400; ++tick)
        {
            ASSERT_EQ(Res_Ok, m.MoveTime(tick % 2 ? 0.05f : 0.016f));
            // Starting places are at most about 100 from the origin, so a distance above a million
            // can only come from steps that grow.
            for (unsigned long i = 0; i < m.GetNodeCount(); ++i)
                bBlewUp |= Magnitude(*m.GetNode(i)->lpPosition) > 1e6f;
        }
        EXPECT_EQ(Res_Ok, m.CalculateNormals());
        EXPECT_TRUE(AllFinite(&m));
        // A run that stays calm would pass the finite checks without testing anything, so growth
        // is required too. Kind 14 is exempt and is only asked to stay finite.
        EXPECT_TRUE(bBlewUp || dwKind == 14) << "the case no longer overshoots; it shows nothing";
    }
}

TEST(SpringFlags, OnlyFlaggedMeshesMove)
{
    CFixedClock kClock(1200);
    CPhysics_SpringSystem kSystem;
    kSystem.Create(nullptr);
    std::vector<CMath_Vector3> k2 = Positions(kSystem.GetPhysicsMesh(2)), k3 = Positions(kSystem.GetPhysicsMesh(3));
    // Create leaves every mesh flagged, so the flags must be cleared before a step can show that
    // unflagged meshes stand still.
    kSystem.ClearAllMeshUpdateFlags();
    kSystem.MoveTime(0.016f);
    EXPECT_TRUE(Positions(kSystem.GetPhysicsMesh(2)) == k2);
    CSpringHandle h, kBad, kEmpty;
    kSystem.CreateResource(h, 3, 0);
    // A handle can be made for index 15 although no mesh has it. It counts as valid, unlike one
    // never made, but its update request answers 0.
    kSystem.CreateResource(kBad, 15, 0);
    EXPECT_EQ(h.UpdateOnNextFrame(), Res_Ok);
    EXPECT_EQ(kBad.UpdateOnNextFrame(), 0);
    EXPECT_EQ(kEmpty.UpdateOnNextFrame(), 0);
    EXPECT_EQ(kSystem.UpdateOnNextFrame(15), 0);
    kSystem.MoveTime(0.016f);
    EXPECT_TRUE(Positions(kSystem.GetPhysicsMesh(2)) == k2);
    EXPECT_FALSE(Positions(kSystem.GetPhysicsMesh(3)) == k3);
    EXPECT_EQ(kSystem.GetPhysicsMesh(3)->bUpdate, 1); // the step leaves the flags alone

    EXPECT_TRUE(h.IsValid() && kBad.IsValid() && !kEmpty.IsValid());
    // Both handles lack a mesh, for different reasons, and must answer alike: a box one centimetre
    // wide at the origin and no render object.
    for (CSpringHandle* p : {&kEmpty, &kBad})
    {
        CMath_AABB b = p->GetAABB();
        ExpectNear(b.kMinimum, CMath_Vector3(0, 0, 0), 0);
        ExpectNear(b.kMaximum, CMath_Vector3(0.01f, 0.01f, 0.01f), 0);
        EXPECT_EQ(p->GetRenderableObject(), nullptr);
    }
    EXPECT_EQ(kSystem.Update(kBad), 0);
    EXPECT_EQ(h.Destroy(), Res_Ok);
    EXPECT_FALSE(h.IsValid());
    // Destroy cuts the handle's link to the system, which is what makes it invalid again.
    EXPECT_EQ(h.GetSpringSystem(), nullptr);
}

TEST(SpringDrawing, UpdateFillsTheRenderObject)
{
    // Declared before the system so that it is destroyed after it; the meshes return their objects
    // to it when they go.
    CRecordingRenderer kRenderer;
    CPhysics_SpringSystem kSystem;
    // Set before Create, so each of the 15 meshes gets its render object while it is built.
    kSystem.SetRenderer(&kRenderer);
    kSystem.Create(nullptr);
    EXPECT_EQ(kRenderer.kAlive.size(), 15u);
    CSpringHandle h;
    kSystem.CreateResource(h, 10, 0);
    {
        CFixedClock kClock(4000);
        for (int i = 0; i < 30; ++i)
            kSystem.MoveTime(0.016f);
    }
    EXPECT_EQ(kSystem.Update(h), Res_Ok);
    CRecordingObject* o = static_cast<CRecordingObject*>(h.GetRenderableObject());
    ASSERT_NE(o, nullptr);
    // The old list must be cleared before the new one is added, and the vertex buffer refreshed
    // last, when the data are complete.
    EXPECT_EQ(o->kCalls, "CAR");
    CPhysics_SpringSystem_Mesh* m = kSystem.GetPhysicsMesh(10);
    EXPECT_EQ(o->kLast.dwVertices, 256u);
    EXPECT_EQ(o->kLast.dwIndices, 15u * 15u * 6u);
    EXPECT_EQ(o->kLast.dwPrimitives, 15u * 15u * 2u);
    // Starts from node 0 and not from an empty box at the origin, which would wrongly pull the
    // origin in.
    CMath_AABB kBox(*m->GetNode(0)->lpPosition, *m->GetNode(0)->lpPosition);
    for (unsigned long i = 0; i < 256; ++i)
    {
        const SpringModelVertex& v = o->kLast.kVertices[i];
        ExpectNear(v.vPosition, *m->GetNode(i)->lpPosition, 0);
        // The sheet has sagged by now, yet the flat sheet's directions are expected: stepping and
        // drawing do not turn them, and CalculateNormals has not been called.
        ExpectNear(v.vNormal, CMath_Vector3(0, 1, 0), 0);
        ExpectNear(v.vTangent, CMath_Vector3(1, 0, 0), 0);
        ExpectNear(v.vSecond, CMath_Vector3(0, 0, 1), 0);
        EXPECT_EQ(v.fU, m->aVertices[i]->fU);
        EXPECT_EQ(v.fV, m->aVertices[i]->fV);
        kBox.IncludeVector(v.vPosition);
    }
    ExpectNear(h.GetAABB().kMinimum, kBox.kMinimum, 0);
    ExpectNear(h.GetAABB().kMaximum, kBox.kMaximum, 0);
    EXPECT_LT(kBox.kMinimum.y, -0.01f); // the sheet sags between its corners
    EXPECT_EQ(sizeof(SpringModelVertex), 68u);

    // Without a handle the system updates its meshes itself, so mesh 10 goes through the same
    // three calls once more.
    EXPECT_EQ(kSystem.Update(), Res_Ok);
    EXPECT_EQ(o->kCalls, "CARCAR");
    EXPECT_EQ(kSystem.GetPhysicsMesh(12)->InitializeMesh(12, 32, 4), Res_Ok); // rebuilt: a fresh object
    EXPECT_EQ(kRenderer.dwDeleted, 1u);
    // The rebuild must return the old objects before or while taking new ones, or the count would
    // end above 15.
    kSystem.Create(nullptr); // rebuilds: still 15 meshes, one object each
    EXPECT_EQ(kSystem.GetNumMeshes(), 15u);
    EXPECT_EQ(kRenderer.kAlive.size(), 15u);
    kSystem.Destroy();
    EXPECT_EQ(kRenderer.kAlive.size(), 0u);

    CPhysics_SpringSystem_Mesh kBare;
    kBare.InitializeMesh(2, 8, 16);
    EXPECT_EQ(kBare.Update(), Res_Error); // no renderer: simulated, not drawn
    // A renderer given to a mesh that is already built is enough for it to be drawn; it need not
    // be initialised again.
    kBare.SetRenderer(&kRenderer);
    EXPECT_EQ(kBare.Update(), Res_Ok);
    // Taking the renderer away gives the object back at once, without waiting for the mesh to be
    // destroyed.
    kBare.SetRenderer(nullptr);
    EXPECT_EQ(kRenderer.kAlive.size(), 0u);
}

TEST(SpringNormals, SheetsFaceAlongTheirAxis)
{
    CPhysics_SpringSystem kSystem;
    kSystem.Create(nullptr);
    struct
    {
        unsigned long k;
        // The axis each sheet faces: kind 2 lies in the x-y plane and faces z, kind 4 faces x, and
        // kind 10 lies flat and faces y. Only the size is checked below, so either side may be the
        // front.
        int iAxis;
    } cases[] = {{2, 2}, {4, 0}, {10, 1}};
    for (const auto& c : cases)
    {
        CPhysics_SpringSystem_Mesh* m = kSystem.GetPhysicsMesh(c.k);
        m->CalculateNormals();
        for (unsigned long i = 0; i < m->GetNodeCount(); ++i)
        {
            const CMath_Vector3& n = *m->GetNode(i)->lpNormal;
            EXPECT_NEAR(std::fabs(n.f[c.iAxis]), 1.0f, 1e-5f) << c.k << " node " << i;
        }
    }
    CPhysics_SpringSystem_Mesh kTube;
    kTube.InitializeMesh(12, 32, 4);
    kTube.CalculateNormals();
    // A tube has no single facing direction, so its normals need only be finite.
    EXPECT_TRUE(AllFinite(&kTube));
    for (unsigned long i = 0; i < kTube.GetNodeCount(); ++i)
        EXPECT_TRUE(std::isfinite(kTube.GetNode(i)->lpNormal->x));
}

TEST(SpringBadInput, SizesKindsAndVertices)
{
    logtest::CScratchLog kLog(ScratchPath(L"springs_badinput_test.htm").c_str());
    CPhysics_SpringSystem_Mesh m;
    EXPECT_EQ(m.InitializeMesh(3, 0, 16), Res_Error);
    EXPECT_EQ(m.GetNodeCount(), 0u);
    // An unknown kind is not an error: the mesh is left empty with a stiffness of 800, and it is
    // the later calls that answer Res_Error.
    EXPECT_EQ(m.InitializeMesh(20, 8, 8), Res_Ok);
    EXPECT_EQ(m.GetNodeCount(), 0u);
    EXPECT_EQ(m.fStiffness, 800.0f);
    EXPECT_EQ(m.Update(), Res_Error);
    // These run on the empty mesh left by kind 20, so there are no nodes to link or to make
    // triangles from.
    EXPECT_EQ(m.BuildField(8, 8, nullptr), Res_Error);
    EXPECT_EQ(m._BuildMesh(), Res_Error);
    // In 32 bits 100000 * 100000 wraps to 1410065408, and the next size wraps to 0xFFFFFFFE, so a
    // wrapped product does not show how large the grid really is.
    EXPECT_EQ(m.InitializeMesh(2, 100000, 100000), Res_Error);
    EXPECT_EQ(m.InitializeMesh(2, 0xFFFFFFFF, 2), Res_Error);
    EXPECT_EQ(m.GetNodeCount(), 0u);
    std::wstring kText = kLog.Text();
    EXPECT_NE(kText.find(L"too large"), std::wstring::npos);

    // Narrow grids: every spring stays inside the grid, one column or row too.
    for (auto wh : {std::make_pair(1ul, 1ul), std::make_pair(1ul, 9ul), std::make_pair(3ul, 3ul),
                    std::make_pair(9ul, 1ul), std::make_pair(2ul, 5ul)})
        for (unsigned long k : {0ul, 10ul, 12ul, 13ul})
        {
            // The same mesh is rebuilt for each shape and kind, so leftovers from the previous
            // grid would show as a wrong node count or a spring outside the new one.
            ASSERT_EQ(m.InitializeMesh(k, wh.first, wh.second), Res_Ok);
            ASSERT_EQ(m.GetNodeCount(), wh.first * wh.second);
            for (unsigned long i = 0; i < m.GetNodeCount(); ++i)
                for (unsigned long s = 0; s < m.GetNode(i)->aSprings.GetNumItems(); ++s)
                {
                    const CSpringNode* lpOther = m.GetNode(i)->aSprings[s]->lpNode;
                    EXPECT_TRUE(lpOther >= m.GetNode(0) && lpOther <= m.GetNode(m.GetNodeCount() - 1));
                    EXPECT_NE(lpOther, m.GetNode(i));
                }
            m.SetForce(CMath_Vector3(5, -9.8f, 5));
            // A single node has no spring at all and just falls or stays pinned; the steps must
            // cope with that as well as with one row or column.
            for (int t = 0; t < 100; ++t)
                m.MoveTime(0.016f);
            m.CalculateNormals();
            EXPECT_TRUE(AllFinite(&m)) << k << " " << wh.first << "x" << wh.second;
        }
}
