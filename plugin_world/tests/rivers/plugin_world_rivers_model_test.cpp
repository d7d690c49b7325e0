// The river editor's model: the refused distance, the key pass after add
// and move, deletion of nodes and geometries with the current index, the
// screen pick, the setter and getter edges, and a save read back by the
// game's river reader.
#include "plugin_world_rivers_test_support.h"

#include "core_file_parser.h"

#include <cmath>
#include <cstdio>

using namespace rivertest;

namespace
{
// Calls the river editor's operations and checks both the returned results and the keys, times and
// values left behind. Each test builds its own CEditor, adds nodes to the current geometry and,
// where it needs a selection, gets one by putting the mouse on a node's projected pixel. Node
// calls act on the current geometry, so the order of AddGeometry, ActivateGeometry, AddNodes and
// Select decides which river a step changes. In a key, fValue[3] to fValue[5] hold the position,
// fValue[6] the width and fTime the distance along the nodes; adding and moving rewrite these
// times, while a typed position and a deletion leave them as they were.
typedef CKyr_RiverSystemEditor E;

// A failed ASSERT leaves only this helper, not the calling test: the remaining points are then not
// added and the test runs on with fewer nodes.
void AddNodes(CEditor& e, std::initializer_list<CMath_Vector3> k)
{
    for (const CMath_Vector3& p : k)
        ASSERT_EQ(e->AddNode(p), Res_Ok) << p.x << " " << p.y << " " << p.z;
}

// Selects node n of the current geometry through the pick.
void Select(CEditor& e, unsigned long n)
{
    // A reference to the live array of the current geometry, so n must be below its node count.
    const TArray<E::Key>& k = e.Keys(e->GetCurrentGeometry());
    const CMath_Vector3 p(k[n]->fValue[3], k[n]->fValue[4], k[n]->fValue[5]);
    const float w = static_cast<float>(Host()->kGraphics.GetViewWidth());
    const float h = static_cast<float>(Host()->kGraphics.GetViewHeight());
    // Maps x and y from -Scale..Scale to the view, with y turned over because screen rows grow
    // downwards. With Scale 20 and a view of 800 by 600, (3, 4, 0) lands on pixel (460, 240). z
    // plays no part, so a later node that differs only in z would be picked instead.
    e.MouseAt((p.x / e.Scale + 1.0f) * 0.5f * w, (1.0f - p.y / e.Scale) * 0.5f * h);
    // A pick that hits nothing keeps the old selection, so without this a miss could pass the
    // check below on a stale index.
    e->DeselectNode();
    ASSERT_EQ(e->SelectNode(e.kView, e.kMouse), Res_Ok);
    ASSERT_EQ(e->GetSelectedNode(), n);
}
} // namespace

TEST(RiverModel, CreateAddsOneDefaultGeometryAsTheCurrentOne)
{
    CEditor e;
    ASSERT_EQ(e->GetNumGeometry(), 1u);
    EXPECT_EQ(e->GetCurrentGeometry(), 0u);
    EXPECT_EQ(e->GetNumNodes(0), 0u);
    EXPECT_EQ(e->GetGeometryNumberOfSegments(0), 5u);
    EXPECT_FLOAT_EQ(e->GetGeometryWaveAmplitude(0), 0.05f);
    EXPECT_FLOAT_EQ(e->GetGeometryWaveFrequency(0), 6.0f);
    EXPECT_FLOAT_EQ(e->GetGeometryWaveSpecularPower(0), 100.0f);
    EXPECT_FLOAT_EQ(e->GetGeometryWaveColorG(0), 0.28f);
    EXPECT_FLOAT_EQ(e->GetGeometryWaveDistortion(0), 0.2f);
    EXPECT_EQ(e->GetEditMode(), E::Mode_AddNode);
    EXPECT_EQ(e->GetSelectedNode(), E::None);
    EXPECT_EQ(e->GetRenderLines(), 0);
    CKyr_RiverSystemEditor kLone; // no river system: nothing added, every call refused
    kLone.Create(nullptr, nullptr);
    EXPECT_EQ(kLone.GetNumGeometry(), 0u);
    EXPECT_EQ(kLone.AddNode(CMath_Vector3(0, 0, 0)), Res_Error);
    EXPECT_EQ(kLone.AddGeometry(), Res_Error);
    // Without a river system the pick still answers Res_Ok, unlike the two adds above; with a
    // system but no current geometry it answers Res_Error, as the pick test shows.
    EXPECT_EQ(kLone.SelectNode(e.kView, e.kMouse), Res_Ok);
}

TEST(RiverModel, AddNodeRefusesCloserThanThreeQuartersToAnyKey)
{
    CEditor e;
    AddNodes(e, {CMath_Vector3(0, 0, 0), CMath_Vector3(10, 0, 0), CMath_Vector3(20, 0, 0)});
    // The last node is 19.26 away, so only a search over all the keys can refuse this point.
    EXPECT_EQ(e->AddNode(CMath_Vector3(0.74f, 0, 0)), Res_Error) << "near the first, not the last";
    EXPECT_EQ(e->AddNode(CMath_Vector3(10, 0.74f, 0)), Res_Error);
    EXPECT_EQ(e->GetNumNodes(0), 3u);
    // Exactly 0.75 from the first node is accepted: the refusal is for strictly smaller distances.
    EXPECT_EQ(e->AddNode(CMath_Vector3(0, 0, 0.75f)), Res_Ok);
    ASSERT_EQ(e->GetNumNodes(0), 4u);
    EXPECT_FLOAT_EQ(e.Keys(0)[3]->fValue[5], 0.75f) << "appended at the end";
    EXPECT_FLOAT_EQ(e.Keys(0)[3]->fValue[6], 1.0f);
    EXPECT_FLOAT_EQ(e.Keys(0)[3]->fValue[0], 0.0f);
    EXPECT_EQ(e->GetSelectedNode(), E::None);
}

TEST(RiverModel, TimesAreCumulativeDistancesAfterAddAndMove)
{
    CEditor e(true, 20.0f);
    AddNodes(e, {CMath_Vector3(0, 0, 0), CMath_Vector3(3, 4, 0), CMath_Vector3(3, 10, 0)});
    // 3-4-5 triangle: 5 to the second node, then 6 more straight up gives 11.
    EXPECT_EQ(e.Times(0), (std::vector<float>{0.0f, 5.0f, 11.0f}));
    Select(e, 1);
    ASSERT_EQ(e->MoveNode(e.kView, CMath_Vector3(0, 5, 0)), Res_Ok);
    const std::vector<float> t = e.Times(0);
    ASSERT_EQ(t.size(), 3u);
    EXPECT_FLOAT_EQ(t[1], 5.0f);
    // Node 1 now stands at (0, 5, 0), so the last leg to (3, 10, 0) is the root of 9 + 25.
    EXPECT_FLOAT_EQ(t[2], 5.0f + std::sqrt(34.0f));
    // The pass covers every geometry: a typed position waits for it.
    ASSERT_EQ(e->SetSelectedNodePosition(CMath_Vector3(0, 0, 1)), Res_Ok);
    EXPECT_FLOAT_EQ(e.Times(0)[1], 5.0f) << "a typed position leaves the times";
    ASSERT_EQ(e->AddGeometry(), Res_Ok);
    ASSERT_EQ(e->AddNode(CMath_Vector3(50, 0, 0)), Res_Ok);
    // Node 1 was typed to (0, 0, 1), one unit from node 0; its time stayed 5 until this add in
    // geometry 1.
    EXPECT_FLOAT_EQ(e.Times(0)[1], 1.0f) << "another geometry's add ran the pass over geometry 0";
    // A move with the selection equal to the count writes nothing but runs the pass.
    ASSERT_EQ(e->ActivateGeometry(0), Res_Ok);
    EXPECT_EQ(e->MoveNode(e.kView, CMath_Vector3(9, 9, 9)), Res_Error) << "no selection (above the count)";
    // A selection equal to the count (the keys changed from outside): the
    // move writes nothing but the pass still runs.
    Select(e, 2);
    // Two keys remain while the selection is still 2, which makes it equal to the count.
    e.Keys(0).DeleteLast();
    // A wrong time on purpose: only a run of the pass can bring it back to 1.
    e.Keys(0)[1]->fTime = 99.0f;
    EXPECT_EQ(e->MoveNode(e.kView, CMath_Vector3(9, 9, 9)), Res_Ok);
    EXPECT_EQ(e.Times(0), (std::vector<float>{0.0f, 1.0f}));
    EXPECT_FLOAT_EQ(e.Keys(0)[1]->fValue[5], 1.0f);
}

TEST(RiverModel, DeletingTheMiddleKeepsTheTimesInNodeOrder)
{
    CEditor e(true, 20.0f);
    AddNodes(e, {CMath_Vector3(0, 0, 0), CMath_Vector3(3, 4, 0), CMath_Vector3(3, 10, 0)});
    EXPECT_EQ(e->DeleteSelectedNode(), Res_Error) << "nothing selected";
    Select(e, 1);
    ASSERT_EQ(e->DeleteSelectedNode(), Res_Ok);
    // Deleting runs no pass: the last node keeps 11, although it is now only about 10.44 from the
    // first. The next add or move would change it.
    EXPECT_EQ(e.Times(0), (std::vector<float>{0.0f, 11.0f}));
    EXPECT_FLOAT_EQ(e.Keys(0)[1]->fValue[4], 10.0f);
    EXPECT_EQ(e->GetSelectedNode(), E::None);
    EXPECT_EQ(e->SetSelectedNodeWidth(3.0f), Res_Error);
    EXPECT_EQ(e->GetSelectedNodePosition().x, 0.0f);
}

TEST(RiverModel, TheCurrentGeometryFollowsDeletions)
{
    struct SCase
    {
        unsigned long dwCurrent, dwDeleted, dwAfter;
        const char* lpWhy;
    } kCases[] = {
        {2, 2, 1, "the one before the deleted current"},
        {0, 0, 0, "index 0 stays"},
        {2, 0, 1, "a deletion before the current keeps the same geometry"},
        {1, 2, 1, "a later one leaves it"},
        {1, 7, 1, "out of range: nothing"},
    };
    for (const SCase& c : kCases)
    {
        CEditor e(true, 20.0f);
        e->AddGeometry();
        e->AddGeometry();
        // The specular power serves as a label, so a geometry can be recognised after its index
        // has shifted.
        for (unsigned long i = 0; i < 3; ++i)
            e->SetGeometryWaveSpecularPower(i, float(i));
        ASSERT_EQ(e->ActivateGeometry(c.dwCurrent), Res_Ok);
        // An index out of range, such as 7, is also answered with Res_Ok, so the result does not
        // tell whether anything was deleted.
        ASSERT_EQ(e->DeleteGeometry(c.dwDeleted), Res_Ok);
        EXPECT_EQ(e->GetCurrentGeometry(), c.dwAfter) << c.lpWhy;
        // The label can be followed only when a geometry other than the current one was really
        // deleted. With current 2 and deleted 0 the index becomes 1, but the power read there must
        // still be 2.
        if (c.dwCurrent != c.dwDeleted && c.dwDeleted < 3)
            EXPECT_EQ(e->GetGeometryWaveSpecularPower(e->GetCurrentGeometry()), float(c.dwCurrent)) << c.lpWhy;
    }
    CEditor e;
    ASSERT_EQ(e->ActivateGeometry(0), Res_Ok);
    AddNodes(e, {CMath_Vector3(0, 0, 0)});
    Select(e, 0);
    EXPECT_EQ(e->ActivateGeometry(5), Res_Ok);
    EXPECT_EQ(e->GetCurrentGeometry(), 0u) << "out of range keeps the current";
    EXPECT_EQ(e->GetSelectedNode(), E::None) << "and deselects";
    e->DeleteGeometry(0);
    EXPECT_EQ(e->GetNumGeometry(), 0u);
    // With the last geometry gone there is no current one to take a node.
    EXPECT_EQ(e->AddNode(CMath_Vector3(0, 0, 0)), Res_Error);
}

TEST(RiverModel, ThePickTakesTheLastKeyWithinTenPixels)
{
    CEditor e;
    // At this editor's default scale 4 pixels across are one unit, so 5 pixels are 1.25 units,
    // enough to pass the 0.75 limit for adding.
    AddNodes(e, {e.AtScreen(400, 300, 0.2f), e.AtScreen(405, 300, 0.2f), e.AtScreen(600, 300, 0.2f)});
    // 2 pixels from node 0 and 3 from node 1: the nearer one loses, as the order of the keys
    // decides and not the distance.
    e.MouseAt(402, 300);
    ASSERT_EQ(e->SelectNode(e.kView, e.kMouse), Res_Ok);
    EXPECT_EQ(e->GetSelectedNode(), 1u) << "both within reach: the higher index";
    e.MouseAt(100, 100);
    ASSERT_EQ(e->SelectNode(e.kView, e.kMouse), Res_Ok);
    EXPECT_EQ(e->GetSelectedNode(), 1u) << "no hit keeps the selection";
    e.MouseAt(611, 300);
    e->SelectNode(e.kView, e.kMouse);
    EXPECT_EQ(e->GetSelectedNode(), 1u) << "11 pixels: out of reach";
    e->SetEditMode(E::Mode_AddNode);
    EXPECT_EQ(e->GetSelectedNode(), E::None) << "the same mode still deselects";
    // A key in the camera's plane (dot product 0) is skipped.
    e.kCamera.SetPosition(CMath_Vector3(0.0f, 0.0f, 20.0f));
    e.MouseAt(400, 300);
    e->SelectNode(e.kView, e.kMouse);
    EXPECT_EQ(e->GetSelectedNode(), E::None);
    e->DeselectGeometry();
    EXPECT_EQ(e->SelectNode(e.kView, e.kMouse), Res_Error);
    // The geometry is still deselected, so Res_Ok here also shows that the camera is checked
    // before the current geometry.
    e.kView.lpCamera = nullptr;
    EXPECT_EQ(e->SelectNode(e.kView, e.kMouse), Res_Ok) << "no camera: nothing, 1";
}

TEST(RiverModel, SettersAndGettersRefuseTheCountAndStoreUnchanged)
{
    typedef Result (E::*Set)(unsigned long, float);
    typedef float (E::*Get)(unsigned long);
    // Each setter stands beside the getter of the same value, so one loop can check the index
    // limits and the storage of all pairs.
    const std::pair<Set, Get> kPairs[] = {
        {&E::SetGeometryWaveAmplitude, &E::GetGeometryWaveAmplitude},
        {&E::SetGeometryWaveFrequency, &E::GetGeometryWaveFrequency},
        {&E::SetGeometryWaveReflectionMultiplier1, &E::GetGeometryWaveReflectionMultiplier1},
        {&E::SetGeometryWaveReflectionMultiplier2, &E::GetGeometryWaveReflectionMultiplier2},
        {&E::SetGeometryWaveReflectionBrightness, &E::GetGeometryWaveReflectionBrightness},
        {&E::SetGeometryWaveSpecularBrightness, &E::GetGeometryWaveSpecularBrightness},
        {&E::SetGeometryWaveSpecularPower, &E::GetGeometryWaveSpecularPower},
        {&E::SetGeometryWaveColorR, &E::GetGeometryWaveColorR},
        {&E::SetGeometryWaveColorG, &E::GetGeometryWaveColorG},
        {&E::SetGeometryWaveColorB, &E::GetGeometryWaveColorB},
        {&E::SetGeometryWaveDistortion, &E::GetGeometryWaveDistortion},
    };
    CEditor e;
    e->AddGeometry();
    int i = 0;
    for (const auto& p : kPairs)
    {
        const float fBefore = (e.kEditor.*p.second)(1);
        // Two geometries exist, so index 2 is the first invalid one; the refused write must leave
        // geometry 1 as it was.
        EXPECT_EQ((e.kEditor.*p.first)(2, 7.0f), Res_Error) << i;
        EXPECT_EQ((e.kEditor.*p.second)(2), 0.0f) << i;
        EXPECT_EQ((e.kEditor.*p.second)(1), fBefore) << i;
        // A different value for each pair, from -123.5 to -113.5, far outside the ranges the
        // page's edits allow: clamping belongs to the page, not to the model.
        EXPECT_EQ((e.kEditor.*p.first)(1, -123.5f + float(i)), Res_Ok) << i;
        EXPECT_EQ((e.kEditor.*p.second)(1), -123.5f + float(i)) << "no clamp here " << i;
        EXPECT_NE((e.kEditor.*p.second)(0), -123.5f + float(i)) << "geometry 0 untouched " << i;
        ++i;
    }
    EXPECT_EQ(e->SetGeometryNumberOfSegments(2, 3), Res_Error);
    EXPECT_EQ(e->GetGeometryNumberOfSegments(2), 0u);
    EXPECT_EQ(e->SetGeometryNumberOfSegments(1, 300), Res_Ok);
    EXPECT_EQ(e->GetGeometryNumberOfSegments(1), 300u);
    EXPECT_EQ(e->LoadGeometryMaterial(2, L">materials\\none.material"), Res_Error);
    // Only the index decides the result; a material path that leads nowhere is still answered with
    // Res_Ok.
    EXPECT_EQ(e->LoadGeometryMaterial(1, L">materials\\missing\\none.material"), Res_Ok) << "whatever resolves";
}

TEST(RiverModel, ASavedRiverIsReadBackByTheGamesReader)
{
    CEditor e(true, 20.0f);
    AddNodes(e, {CMath_Vector3(0, 1, 0), CMath_Vector3(3, 5, 0), CMath_Vector3(3, 11, 0)});
    Select(e, 1);
    e->SetSelectedNodeWidth(2.5f);
    // The new geometry becomes the current one, so the nodes added next go to it and not to the
    // first river.
    e->AddGeometry();
    AddNodes(e, {CMath_Vector3(100, 0, 0), CMath_Vector3(100, 0, 7)});
    e->SetGeometryWaveAmplitude(1, 0.2f);
    e->SetGeometryWaveDistortion(1, 0.5f);
    e->SetGeometryNumberOfSegments(1, 7);
    e->SetGeometryWaveColorB(1, 0.75f);
    CreateDirectoryW(L"tests", nullptr);
    const wchar_t* lpPath = L"tests\\plugin_world_rivers_model.rivers";
    ASSERT_EQ(e.kRivers.SaveToFile(lpPath), Res_Ok);
    CKyr_RiverSystem kGame;
    ASSERT_EQ(kGame.LoadFromFile(lpPath, nullptr), Res_Ok);
    // Deleted before the checks, so a failing ASSERT below leaves no file behind.
    DeleteFileW(lpPath);
    ASSERT_EQ(kGame.GetNumGeometries(), 2u);
    for (unsigned long g = 0; g < 2; ++g)
    {
        TArray<E::Key>& a = *kGame.GetGeometry(g)->GetCourse()->GetData();
        ASSERT_EQ(a.GetNumItems(), e.Keys(g).GetNumItems());
        for (unsigned long n = 0; n < a.GetNumItems(); ++n)
        {
            EXPECT_FLOAT_EQ(a[n]->fTime, e.Keys(g)[n]->fTime);
            for (int v = 0; v < 7; ++v)
                EXPECT_FLOAT_EQ(a[n]->fValue[v], e.Keys(g)[n]->fValue[v]) << g << " " << n << " " << v;
        }
    }
    // The loop above compares only the two systems with each other and would pass if a setter had
    // done nothing. These fixed numbers close that gap: 5 + 6 = 11 for the last time, then the
    // values set before saving.
    EXPECT_FLOAT_EQ(kGame.GetGeometry(0)->GetCourse()->GetData()->Get(2)->fTime, 11.0f);
    EXPECT_FLOAT_EQ(kGame.GetGeometry(0)->GetCourse()->GetData()->Get(1)->fValue[6], 2.5f);
    EXPECT_FLOAT_EQ(kGame.GetGeometry(1)->fWaveAmplitude, 0.2f);
    EXPECT_FLOAT_EQ(kGame.GetGeometry(1)->fWaveDistortion, 0.5f);
    EXPECT_EQ(kGame.GetGeometry(1)->dwSegmentsPerWidth, 7u);
    EXPECT_FLOAT_EQ(kGame.GetGeometry(1)->kWaveColor.b, 0.75f);
    // Still the default: the values set on geometry 1 did not reach geometry 0 in the file.
    EXPECT_FLOAT_EQ(kGame.GetGeometry(0)->fWaveAmplitude, 0.05f);
}
