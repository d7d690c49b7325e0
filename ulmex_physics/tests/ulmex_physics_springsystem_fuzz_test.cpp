// Random sizes, kinds, steps, forces and node positions: every call answers
// Res_Ok or Res_Error (with a log line where a mesh is refused), springs
// never leave their grid, finite input stays finite, and nothing crashes or
// hangs. The spring system reads no files; its outside data are the sizes,
// kinds and steps its callers pass.
#include "core_system_timer.h"
#include "core_test_fuzz.h"
#include "core_test_log.h"
#include "ulmex_physics_springsystem.h"
#include "ulmex_physics_test_world.h"

#include <cmath>
#include <limits>
#include <random>

namespace
{
// Draws nothing, but checks on each hand-over that the indices stay below the vertex count.
class CNullObject : public CSpringSystem_RenderObject
{
public:
    Result Clear() override { return Res_Ok; }
    Result AddIndexedList(unsigned long dwVertices, const SpringModelVertex* lpVertices, unsigned long dwIndices,
                          const unsigned long* lpIndices, unsigned long) override
    {
        for (unsigned long i = 0; i < dwIndices; ++i)
            EXPECT_LT(lpIndices[i], dwVertices);
        // Reads the last vertex, so an array shorter than its stated count would be touched past
        // its end. With no vertices the index would wrap, hence the test first.
        dwSeen += dwVertices ? static_cast<unsigned long>(lpVertices[dwVertices - 1].fU >= -1.0f) : 0;
        return Res_Ok;
    }
    Result RefreshVertexBuffer() override { return Res_Ok; }
    unsigned long dwSeen = 0;
};

class CNullRenderer : public CSpringSystem_Renderer
{
public:
    CSpringSystem_RenderObject* AddRenderingObject() override
    {
        ++iAlive;
        return new CNullObject;
    }
    Result DeleteRenderingObject(CSpringSystem_RenderObject* lpObject) override
    {
        --iAlive;
        delete lpObject;
        return Res_Ok;
    }
    // Objects handed out and not yet given back. Meshes own theirs until they return it, so the
    // count must be back at zero once all meshes are gone.
    int iAlive = 0;
};

unsigned long gFuzzClock = 0;
unsigned long FuzzClock() { return gFuzzClock; }

unsigned long PickSize(std::mt19937& rng)
{
    // Three draws in four use only the first nine sizes, up to 32, which keeps most meshes cheap
    // to step. The two huge sizes come up in one draw out of 24.
    const unsigned long kSizes[] = {0, 1, 2, 3, 4, 5, 8, 16, 32, 64, 4097, 0xFFFFFFFF};
    return rng() % 4 ? kSizes[rng() % 9] : kSizes[rng() % 12];
}

float PickStep(std::mt19937& rng)
{
    const float kSteps[] = {0.016f,
                            0.05f,
                            0.001f,
                            0.0f,
                            -0.5f,
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            1e-30f};
    return kSteps[rng() % 8];
}

// Nodes lie in one array, so a spring's target is checked by address against the first and last
// node. A spring back to its own node also counts as wrong.
int SpringsInside(CPhysics_SpringSystem_Mesh& m)
{
    unsigned long n = m.GetNodeCount();
    for (unsigned long i = 0; i < n; ++i)
        for (unsigned long s = 0; s < m.GetNode(i)->aSprings.GetNumItems(); ++s)
        {
            const CSpringNode* q = m.GetNode(i)->aSprings[s]->lpNode;
            if (q < m.GetNode(0) || q > m.GetNode(n - 1) || q == m.GetNode(i))
                return 0;
        }
    return 1;
}

int Finite(CPhysics_SpringSystem_Mesh& m)
{
    for (unsigned long i = 0; i < m.GetNodeCount(); ++i)
        for (int c = 0; c < 3; ++c)
            if (!std::isfinite(m.GetNode(i)->lpPosition->f[c]) || !std::isfinite(m.GetNode(i)->lpNormal->f[c]))
                return 0;
    return 1;
}
} // namespace

TEST(SpringFuzz, RandomMeshesAndStepsNeverCrash)
{
    logtest::CScratchLog kLog(physicstest::ScratchPath(L"springs_fuzz_test.htm").c_str());
    std::mt19937 rng(fuzztest::Seeded(4711));
    // Declared outside the loop so that it outlives each mesh, which gives its object back when
    // the iteration ends, also on continue.
    CNullRenderer kRenderer;
    unsigned long dwBuilt = 0, dwRefused = 0;
    for (int it = 0; it < 400; ++it)
    {
        CPhysics_SpringSystem_Mesh m;
        if (rng() % 2)
            m.SetRenderer(&kRenderer);
        // Kinds 15 to 17 have no entry in the table of 15, so unknown kinds are drawn as well.
        unsigned long dwKind = rng() % 18, w = PickSize(rng), h = PickSize(rng);
        Result eBuilt = m.InitializeMesh(dwKind, w, h);
        ASSERT_TRUE(eBuilt == Res_Ok || eBuilt == Res_Error);
        unsigned long n = m.GetNodeCount();
        // A mesh ends up empty in two ways: a refused size answers Res_Error, an unknown kind
        // answers Res_Ok with no nodes. Only the first counts as refused.
        if (eBuilt != Res_Ok || n == 0)
        {
            dwRefused += eBuilt != Res_Ok;
            EXPECT_EQ(n, 0u);
            EXPECT_EQ(m.Update(), Res_Error);
            continue;
        }
        ++dwBuilt;
        ASSERT_EQ(n, w * h);
        ASSERT_TRUE(SpringsInside(m)) << dwKind << " " << w << "x" << h;
        // Knock nodes about: some onto a neighbour (ends that meet), some far.
        for (int k = 0, c = static_cast<int>(rng() % 6); k < c; ++k)
        {
            // A node put on its neighbour gives a spring of length zero, where dividing by the
            // length would yield NaN. Otherwise the node goes to x between -100 and 99.
            unsigned long a = rng() % n, b = rng() % n;
            *m.GetNode(a)->lpPosition =
                rng() % 2 ? *m.GetNode(b)->lpPosition : CMath_Vector3(static_cast<float>(rng() % 200) - 100.0f, 0, 0);
        }
        // One run in four gets a NaN and a huge force. There the calls must still answer, but
        // finite results are not asked for.
        int bFinite = rng() % 4 != 0;
        CMath_Vector3 f = bFinite ? CMath_Vector3(static_cast<float>(rng() % 40) - 20.0f, -9.8f, 3.0f)
                                  : CMath_Vector3(std::numeric_limits<float>::quiet_NaN(), 1e38f, 0);
        m.SetForce(f);
        for (int t = 0, c = static_cast<int>(rng() % 50); t < c; ++t)
        {
            ASSERT_EQ(m.MoveTime(PickStep(rng)), Res_Ok);
        }
        // Finite reads normals as well as positions, so they are recomputed from the moved nodes
        // first.
        EXPECT_EQ(m.CalculateNormals(), Res_Ok);
        Result eUpdate = m.Update();
        // Half of the meshes have no renderer, and Update answers Res_Error for those.
        EXPECT_TRUE(eUpdate == Res_Ok || eUpdate == Res_Error);
        if (bFinite)
        {
            EXPECT_TRUE(Finite(m)) << dwKind << " " << w << "x" << h;
        }
    }
    EXPECT_EQ(kRenderer.iAlive, 0);
    // Without these floors a change in the drawn sizes could leave one of the two paths unvisited
    // and the test would still pass.
    EXPECT_GT(dwBuilt, 100u);
    EXPECT_GT(dwRefused, 10u);
    EXPECT_NE(kLog.Text().find(L"Spring system: "), std::wstring::npos);
}

// The whole system under random steps, clocks and flags.
TEST(SpringFuzz, SystemStepsAndHandles)
{
    std::mt19937 rng(fuzztest::Seeded(99));
    SetTimerClock(FuzzClock);
    CPhysics_SpringSystem kSystem;
    kSystem.Create(nullptr);
    for (int it = 0; it < 300; ++it)
    {
        // The clock jumps anywhere in the 32-bit range, backwards too, so the wind is worked out
        // from unrelated times.
        gFuzzClock = rng();
        if (rng() % 3 == 0)
            kSystem.ClearAllMeshUpdateFlags();
        CSpringHandle kHandle;
        // Indices 15 to 19 name no mesh: the handle is still made, and its update calls are
        // expected to answer 0.
        kSystem.CreateResource(kHandle, rng() % 20, 0);
        Result e = kHandle.UpdateOnNextFrame();
        EXPECT_EQ(e, kHandle.dwIndex < 15 ? Res_Ok : 0);
        EXPECT_EQ(kSystem.MoveTime(PickStep(rng)), Res_Ok);
        EXPECT_EQ(kSystem.Update(kHandle), kHandle.dwIndex < 15 ? Res_Ok : 0);
        // A handle without a mesh answers with a small fixed box, so the finite check holds for it
        // too.
        CMath_AABB b = kHandle.GetAABB();
        EXPECT_TRUE(std::isfinite(b.kMinimum.x) && std::isfinite(b.kMaximum.z));
    }
    // The clock is global to the process, so it is put back before later tests run.
    SetTimerClock(nullptr);
    for (unsigned long k = 0; k < 15; ++k)
    {
        CPhysics_SpringSystem_Mesh* m = kSystem.GetPhysicsMesh(k);
        for (unsigned long i = 0; i < m->GetNodeCount(); ++i)
            ASSERT_TRUE(std::isfinite(m->GetNode(i)->lpPosition->y)) << k;
    }
}
