// The river editor's drawing: the sample's spline and held height, the
// segments the passes hand the line renderer (counted through the log), and
// the frame read back from the host's back buffer: orange lines, the node
// squares' colours, the marker by mode, nothing with "Render Lines" off.
#include "plugin_world_rivers_test_support.h"

#include <array>
#include <cmath>

using namespace rivertest;

namespace
{
typedef CKyr_RiverSystemEditor E;

// Writes keys straight into geometry g: (time, x, y, z), width 1, t c b 0.
void SetKeys(CEditor& e, unsigned long g, std::initializer_list<std::array<float, 4>> k)
{
    TArray<E::Key>& a = e.Keys(g);
    a.DeleteAll();
    for (const auto& v : k)
    {
        E::Key* p = a.Add();
        *p = E::Key();
        p->fTime = v[0];
        p->fValue[3] = v[1];
        p->fValue[4] = v[2];
        p->fValue[5] = v[3];
        p->fValue[6] = 1.0f;
    }
}

// Any pixel of the colour in the column x between rows y0 and y1.
bool InColumn(const std::vector<unsigned long>& k, int x, int y0, int y1, unsigned long c, int iSlack = 4)
{
    for (int y = y0; y <= y1; ++y)
        if (Close(At(k, x, y), c, iSlack))
            return true;
    return false;
}

// Anything drawn within 4 pixels of (x, y).
bool AnyLit(const std::vector<unsigned long>& k, int x, int y)
{
    for (int j = y - 4; j <= y + 4; ++j)
        for (int i = x - 4; i <= x + 4; ++i)
            if (At(k, i, j) != 0)
                return true;
    return false;
}
} // namespace

TEST(RiverSample, SplineForXzAndWidthHeldHeight)
{
    CEditor e(false);
    SetKeys(e, 0, {{0, 0, 1, 0}, {5, 5, 2, 0}, {10, 20, 3, 0}, {15, 20, 4, 0}});
    struct SCase
    {
        float t, x, y;
        const char* lpWhy;
    } kCases[] = {
        {-1.0f, 0.0f, 1.0f, "before the first: the first key"},
        {0.0f, 0.0f, 1.0f, "at the first"},
        {5.0f, 5.0f, 1.0f, "at a node's time: the previous key's height"},
        {7.5f, 12.8125f, 2.0f, "Catmull-Rom at equal spacing (hand evaluation)"},
        {15.0f, 20.0f, 4.0f, "at the last"},
        {40.0f, 20.0f, 4.0f, "past the last: the last key"},
    };
    for (const SCase& c : kCases)
    {
        float w = 0.0f;
        const CMath_Vector3 p = E::Sample(*e.Geometry(0), c.t, &w);
        EXPECT_NEAR(p.x, c.x, 1e-4f) << c.lpWhy;
        EXPECT_EQ(p.y, c.y) << c.lpWhy;
        EXPECT_NEAR(w, 1.0f, 1e-5f) << c.lpWhy;
    }
    // Tension 1 at both ends of the interval: no tangents, the Hermite ease.
    e.Keys(0)[1]->fValue[0] = 1.0f;
    e.Keys(0)[2]->fValue[0] = 1.0f;
    EXPECT_NEAR(E::Sample(*e.Geometry(0), 7.5f, nullptr).x, 12.5f, 1e-4f);
    SetKeys(e, 0, {});
    EXPECT_TRUE(Near(E::Sample(*e.Geometry(0), 1.0f, nullptr), CMath_Vector3(0, 0, 0)));
}

TEST(RiverRender, PassesCentreLinesAndGridsNearTheCamera)
{
    CEditor e;
    E::SegmentLog kLog;
    e->SetSegmentLog(&kLog);
    e->SetRenderLines(1);
    e->SetGeometryNumberOfSegments(0, 2);
    SetKeys(e, 0, {{0, 0, 0, 20}, {5, 5, 0, 20}});
    const CMath_Vector3 L(0, 0.2f, 0);
    // Near: passes t = 0 ... 5, the steps 0 ... 4 with a grid of 2S + 1 = 5
    // quads; the last step's far end takes the near end's side vector, the
    // pass at 5 (both ends the last node) no grid.
    e.kCamera.SetPosition(CMath_Vector3(2, 0, 20));
    Result r = Res_Error;
    Draw(e, &r);
    EXPECT_EQ(r, Res_Ok);
    ASSERT_EQ(kLog.size(), 6u + 5u * 5u * 4u);
    for (const auto& s : kLog)
        ASSERT_TRUE(Finite(s.first) && Finite(s.second));
    EXPECT_TRUE(Near(kLog[0].first, CMath_Vector3(0, 0, 20) + L));
    EXPECT_EQ(kLog[0].second.y, 0.2f);
    EXPECT_EQ(kLog[0].second.z, 20.0f);
    EXPECT_GT(kLog[0].second.x, 0.0f);
    // The grid of step 0: side vector (0, 0, -1), from -2 to +3 along it.
    EXPECT_TRUE(Near(kLog[1].first, CMath_Vector3(0, 0, 22) + L));
    EXPECT_TRUE(Near(kLog[1 + 4 * 4].second, CMath_Vector3(0, 0, 17) + L));
    const auto& kLast = kLog.back();
    EXPECT_TRUE(Near(kLast.first, CMath_Vector3(5, 0, 20) + L)) << "the pass at 5: the last node to itself";
    EXPECT_TRUE(Near(kLast.second, kLast.first));
    EXPECT_EQ(e->GetLineRenderer().GetNumQueuedVertices(), 0u) << "drawn and emptied";
    // Far (more than 100 from every step's left edge): the centre line only.
    kLog.clear();
    e.kCamera.SetPosition(CMath_Vector3(2, 0, 200));
    Draw(e);
    EXPECT_EQ(kLog.size(), 6u);
    // Off: nothing collected.
    kLog.clear();
    e->SetRenderLines(0);
    Draw(e);
    EXPECT_TRUE(kLog.empty());
}

// The passes sample a sorted course through a faster interval search and
// reuse each sample; the centre lines must be the samples a look-up from no
// cached interval gives, also on keys and on keys sharing a time (the held
// height tells the intervals apart). Unsorted keys take the plain search.
TEST(RiverRender, CentreLinesAreTheSamplesOnKeysAndSharedTimes)
{
    CEditor e;
    E::SegmentLog kLog;
    e->SetSegmentLog(&kLog);
    e->SetRenderLines(1);
    e.kCamera.SetPosition(CMath_Vector3(0, 0, 500)); // far: centre lines only
    const CMath_Vector3 L(0, 0.2f, 0);
    for (bool bSorted : {true, false})
    {
        if (bSorted)
            SetKeys(e, 0, {{0, 0, 1, 0}, {1, 2, 2, 1}, {2, 4, 3, 0}, {2, 5, 4, 1}, {3.5f, 7, 5, 0}, {5, 9, 6, 1}});
        else
            SetKeys(e, 0, {{0, 0, 1, 0}, {2, 2, 2, 1}, {1, 4, 3, 0}, {3, 5, 4, 1}, {5, 9, 6, 1}});
        kLog.clear();
        Draw(e);
        ASSERT_EQ(kLog.size(), 6u) << bSorted;
        for (unsigned long t = 0; t < kLog.size(); ++t)
        {
            const CMath_Vector3 a = E::Sample(*e.Geometry(0), float(t), nullptr) + L;
            const CMath_Vector3 b = E::Sample(*e.Geometry(0), float(t + 1), nullptr) + L;
            EXPECT_TRUE(kLog[t].first.x == a.x && kLog[t].first.y == a.y && kLog[t].first.z == a.z) << t;
            EXPECT_TRUE(kLog[t].second.x == b.x && kLog[t].second.y == b.y && kLog[t].second.z == b.z) << t;
        }
    }
}

TEST(RiverRender, TheFrameShowsLinesSquaresAndTheMarkerByMode)
{
    CEditor e;
    e.kCamera.SetPosition(CMath_Vector3(0, 0, 0));
    e->SetRenderLines(1);
    // Geometry 0 across the view at screen row 300 (depth 0.2), geometry 1
    // at row 375 (3 pixels a metre upright); node 1 of each lies at x 400.
    SetKeys(e, 0, {{0, -50, 0, 20}, {50, 0, 0, 20}, {100, 50, 0, 20}});
    e->AddGeometry();
    SetKeys(e, 1, {{0, -50, -25, 20}, {50, 0, -25, 20}});
    e->ActivateGeometry(0);
    e.MouseAt(400, 300);
    e->SelectNode(e.kView, e.kMouse);
    ASSERT_EQ(e->GetSelectedNode(), 1u);
    e->SetEditMode(E::Mode_MoveNode);
    e->SelectNode(e.kView, e.kMouse);
    e->SetLastMouseOverPosition(CMath_Vector3(-40, 50, 20)); // screen (240, 150) in "Add Node"
    const std::vector<unsigned long> k = Draw(e);
    ASSERT_FALSE(k.empty());
    EXPECT_TRUE(InColumn(k, 300, 297, 301, 0xFF8000)) << "the centre line, orange";
    EXPECT_TRUE(InColumn(k, 300, 372, 376, 0xFF8000));
    // Squares: two alpha 0.3 layers over black give 0.51 of the colour
    // inside, the outer ring alone 0.3 (away from the line: 5 pixels below).
    EXPECT_TRUE(Close(At(k, 400, 305), 0x828200, 4)) << std::hex << At(k, 400, 305) << " selected: yellow";
    EXPECT_TRUE(Close(At(k, 200, 305), 0x008200, 4)) << std::hex << At(k, 200, 305) << " current: green";
    EXPECT_TRUE(Close(At(k, 400, 380), 0x676782, 4)) << std::hex << At(k, 400, 380) << " other: white in blue";
    EXPECT_TRUE(Close(At(k, 400, 384), 0x26264C, 4)) << std::hex << At(k, 400, 384) << " the blue ring";
    EXPECT_EQ(At(k, 400, 386), 0u);
    EXPECT_FALSE(AnyLit(k, 240, 149)) << "no marker in move mode";
    e->SetEditMode(E::Mode_SelectNode);
    EXPECT_FALSE(AnyLit(Draw(e), 240, 149)) << "nor in select mode";
    e->SetEditMode(E::Mode_AddNode);
    const std::vector<unsigned long> k2 = Draw(e);
    EXPECT_TRUE(AnyLit(k2, 240, 149)) << "the marker in add mode";
    EXPECT_TRUE(Close(At(k2, 400, 305), 0x008200, 4)) << "the mode deselected";
    // "Render Lines" off: nothing at all.
    e->SetRenderLines(0);
    const std::vector<unsigned long> k3 = Draw(e);
    ASSERT_FALSE(k3.empty());
    for (unsigned long c : k3)
        ASSERT_EQ(c & 0xFFFFFF, 0u);
}

TEST(RiverRender, LongRiversStopAtTheLineRenderersCap)
{
    CEditor e;
    E::SegmentLog kLog;
    e->SetSegmentLog(&kLog);
    e->SetRenderLines(1);
    e.kCamera.SetPosition(CMath_Vector3(0, 0, 20));
    TArray<E::Key>& a = e.Keys(0);
    for (int i = 0; i < 20000; ++i)
    {
        E::Key* p = a.Add();
        *p = E::Key();
        p->fTime = float(i);
        p->fValue[3] = float(i % 100) * 0.01f;
        p->fValue[5] = 20.0f;
        p->fValue[6] = 1.0f;
    }
    Result r = Res_Error;
    EXPECT_FALSE(Draw(e, &r).empty());
    EXPECT_EQ(r, Res_Ok);
    EXPECT_EQ(kLog.size(), 19999u) << "the renderer full, the rest dropped";
    EXPECT_EQ(e->GetLineRenderer().GetNumQueuedVertices(), 0u);
    e.kView.lpCamera = nullptr;
    kLog.clear();
    EXPECT_EQ(e->Render(e.kView, e.kMouse), Res_Ok) << "no camera: nothing";
    EXPECT_TRUE(kLog.empty());
}
