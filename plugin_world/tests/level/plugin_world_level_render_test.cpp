// The level editor's drawing read back from the test device: white boxes
// only in the sectors near the camera, the selection's red faces and
// orange edges, labels by distance and side with "[Dynamic]" after a
// dynamic name, the script icon found by its colour, the level's own pass,
// and the composite drawn at a position (every root, or the first only).
#include "plugin_world_level_support.h"

#include "core_graphics_font.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_terrain.h"

using namespace leveltest;

namespace
{
bool IsRed(unsigned long c) { return R(c) > 200 && G(c) < 60 && B(c) < 60; }
// Green between 100 and 150 keeps this apart from IsRed, which wants it below 60, so a face pixel
// cannot be counted as an edge.
bool IsOrange(unsigned long c) { return R(c) > 230 && G(c) > 100 && G(c) < 150 && B(c) < 12; }
// The script icon's colour (40, 90, 200), within the filter's slack.
bool IsIcon(unsigned long c)
{
    return std::abs(R(c) - 40) < 12 && std::abs(G(c) - 90) < 12 && std::abs(B(c) - 200) < 12;
}

class LevelRender : public LevelEditorFixture
{
protected:
    void SetUp() override
    {
        LevelEditorFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The rendering distance is a global that several tests set to 10. It is saved here and
        // written back in TearDown, so that it does not leak into the next test.
        iDistance = sc_dRenderingDistance;
        lpSystem->GetFontManager()->CreateResource(hFont, L">fonts\\minion_13.txt", 0, 3);
        ASSERT_TRUE(hFont.IsValid());
    }
    void TearDown() override
    {
        sc_dRenderingDistance = iDistance;
        // The font came from lpSystem's font manager, so its handle is given up before the base
        // class tears down.
        hFont.Destroy();
        LevelEditorFixture::TearDown();
    }
    std::vector<unsigned long> Labels()
    {
        return Pixels([&] { EXPECT_EQ(kEditor.RenderEntityInfo(&kScene, hFont), Res_Ok); });
    }
    // The leftmost and rightmost lit columns, -1 when none.
    static std::pair<int, int> LitColumns(const std::vector<unsigned long>& k)
    {
        std::pair<int, int> r(-1, -1);
        for (int x = 0; x < Width; ++x)
            if (Count(k, x, 0, x + 1, Height, IsLit))
            {
                // The first column is set once, while it is still -1, and the last is overwritten
                // at each lit column: lit columns 5, 6 and 9 give (5, 9).
                r.first = r.first < 0 ? x : r.first;
                r.second = x;
            }
        return r;
    }

    // The value TearDown writes back if SetUp returned before saving the real one.
    int iDistance = 1;
    TResourceManager<CGraphics_Font>::THandleR hFont;
};
} // namespace

TEST_F(LevelRender, BoxesAroundTheCameraOnlyInTheNearSectors)
{
    // The camera in sector (1, 1): the box in column 1 is near, the one in
    // column 3 two sectors away.
    LoadRow();
    // The camera stands above x = 12 and aims at x = 20, halfway between the boxes at 12 and 28.
    // Both are therefore in view, and the far one is missing because of its sector, not because it
    // is off the screen.
    Look(CMath_Vector3(12, 25, 12), CMath_Vector3(20, 0, 12.01f));
    const std::vector<unsigned long> k = Pixels([&] { EXPECT_EQ(kEditor.RenderAABB(&kScene, nullptr), Res_Ok); });
    EXPECT_GT(Around(k, CMath_Vector3(12, 1, 12), 10, IsWhite), 8) << "edges of the near box";
    EXPECT_EQ(Around(k, CMath_Vector3(28, 1, 12), 10, IsWhite), 0) << "the box two sectors away";
    EXPECT_EQ(Around(k, CMath_Vector3(12, 1, 12), 1, IsWhite), 0) << "the box's top is not filled";
}

TEST_F(LevelRender, TheSelectionIsRedWithOrangeEdges)
{
    LoadRow();
    Look(CMath_Vector3(12, 25, 12), CMath_Vector3(20, 0, 12.01f));
    EXPECT_EQ(kEditor.RenderSelectedEntities(&kScene, nullptr, nullptr), Res_Ok) << "nothing selected";
    ASSERT_EQ(Pick(12, 12, 0), Res_Ok);
    // The last argument of 1 adds to the selection: the loop below expects both boxes, at x = 12
    // and x = 20, in red.
    ASSERT_EQ(Pick(20, 12, 1), Res_Ok);
    const std::vector<unsigned long> k =
        Pixels([&] { EXPECT_EQ(kEditor.RenderSelectedEntities(&kScene, nullptr, nullptr), Res_Ok); });
    for (float x : {12.0f, 20.0f})
    {
        SCOPED_TRACE(x);
        // The primitive material does not blend: the faces drawn at alpha 0.1
        // show in the full colour.
        EXPECT_GT(Around(k, CMath_Vector3(x, 1, 12), 1, IsRed), 0) << "the face";
        EXPECT_GT(Around(k, CMath_Vector3(x, 1, 12), 10, IsOrange), 8) << "the edges";
    }
    EXPECT_EQ(Around(k, CMath_Vector3(28, 1, 12), 8, IsRed), 0) << "not selected";
    EXPECT_EQ(Around(k, CMath_Vector3(28, 1, 12), 8, IsOrange), 0);
    kLevel.Destroy();
    // An empty selection answered Res_Ok above; a level without sectors is an error instead.
    EXPECT_EQ(kEditor.RenderSelectedEntities(&kScene, nullptr, nullptr), Res_Error) << "no sectors";
}

TEST_F(LevelRender, LabelsByDistanceAndSide)
{
    sc_dRenderingDistance = 10;
    // The camera 10 m south of the map looking north: 50 m ahead is z = 40.
    struct SCase
    {
        const char* lpName;
        CMath_Vector3 p;
        bool bLabel;
    } kCases[] = {{"49.9 m ahead", {4, 0, 39.9f}, true},
                  {"50 m ahead", {4, 0, 40}, false},
                  {"beside the camera", {14, 0, -10}, false},
                  {"behind", {4, 0, -12}, false}};
    // The limit itself is outside: 39.9 + 10 = 49.9 m gets a label, 40 + 10 = 50 m does not. The
    // last two cases are only 10 m and 2 m away, so it is their side that rules them out: the
    // offset along the view direction is 0 for the one beside and -2 for the one behind.
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.lpName);
        // A fresh level for each case, so that index 0 is its entity and no label of an earlier
        // case is counted.
        kLevel.Destroy();
        kLevel.Create(lpSystem, nullptr, nullptr, nullptr, &kScriptSystem, nullptr, nullptr, &kMap, nullptr);
        Load({{kBox, c.p.x, c.p.z, L"crate", L"", {}}});
        // Without this, an entity that failed to load would pass the cases that expect no label.
        ASSERT_NE(kLevel.GetIndexedEntity(0)->GetEntity(), nullptr);
        Look(CMath_Vector3(4, 0, -10), CMath_Vector3(4, 0, 0));
        const std::vector<unsigned long> k = Labels();
        const int n = Count(k, 0, 0, Width, Height, IsLit);
        if (c.bLabel)
            EXPECT_GT(n, 40) << "the frame and the text";
        else
            EXPECT_EQ(n, 0);
    }
}

TEST_F(LevelRender, ADynamicNameIsFollowedByItsMark)
{
    sc_dRenderingDistance = 10;
    int iWidth[2] = {0, 0};
    // bDynamic is both the flag for the name list and the index into iWidth, so the plain label is
    // measured first.
    for (int bDynamic = 0; bDynamic < 2; ++bDynamic)
    {
        kLevel.Destroy();
        kLevel.Create(lpSystem, nullptr, nullptr, nullptr, &kScriptSystem, nullptr, nullptr, &kMap, nullptr);
        Load({{kBox, 12.0f, 20.0f, L"crate", L"",
               bDynamic ? std::vector<std::wstring>{L"dynamic"} : std::vector<std::wstring>{}}});
        Look(CMath_Vector3(12, 2, 0), CMath_Vector3(12, 2, 20));
        const std::pair<int, int> x = LitColumns(Labels());
        // An empty picture gives (-1, -1), which would otherwise pass as a width of 0.
        ASSERT_GE(x.first, 0);
        iWidth[bDynamic] = x.second - x.first;
    }
    // "crate " and "crate [Dynamic]" in their frames.
    EXPECT_GT(iWidth[1], iWidth[0] + 20);
}

TEST_F(LevelRender, TheScriptIconAlsoWithoutAName)
{
    sc_dRenderingDistance = 10;
    // The plain box becomes index 0 and the composite added below index 1, which is how the loop
    // tells them apart. Both stand at z = 15, 4 m to either side of the camera's x = 8.
    Load({{kBox, 4.0f, 15.0f, L"", L"", {}}});
    ASSERT_EQ(kEditor.LoadCompositeEntity(kScripted.c_str()), Res_Ok);
    CMath_VectorSpace vs;
    vs.Reset();
    vs.kPosition = CMath_Vector3(12, 0, 15);
    ASSERT_EQ(kEditor.AddCompositeEntity(vs, 0), Res_Ok);
    ASSERT_NE(kLevel.GetIndexedEntity(1)->GetScriptData(), nullptr);
    Look(CMath_Vector3(8, 6, 5), CMath_Vector3(8, 6, 30));
    const std::vector<unsigned long> k = Labels();
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        float x = 0, y = 0;
        ASSERT_TRUE(Pixel(CMath_Vector3(i ? 12.0f : 4.0f, 2, 15), x, y));
        // The window is 32 x 32 pixels, centred on the projected point in x and reaching from 80
        // to 48 pixels above it. Of its 1024 pixels more than 200 must match, which leaves room
        // for parts of the icon in other colours. The same window over the box without a script
        // must hold none.
        const int n = Count(k, int(std::floor(x)) - 16, int(std::floor(y)) - 80, int(std::floor(x)) + 16,
                            int(std::floor(y)) - 48, IsIcon);
        if (i)
            EXPECT_GT(n, 200) << "32 x 32 pixels of the icon";
        else
            EXPECT_EQ(n, 0) << "no script, no icon";
    }
    EXPECT_EQ(Count(k, 0, 0, Width, Height, IsWhite), 0) << "no name, no label";
}

TEST_F(LevelRender, TheSelectedEntitysFileAboveIt)
{
    // Neither entity has a name, and only the second is picked, so the text is looked for above x
    // = 16.
    Load({{kBox, 8.0f, 20.0f, L"", L"", {}}, {kBox, 16.0f, 20.0f, L"", L"", {}}});
    Look(CMath_Vector3(12, 2, 4), CMath_Vector3(12, 2, 20));
    ASSERT_EQ(Pick(16, 20, 0), Res_Ok);
    const std::vector<unsigned long> k =
        Pixels([&] { EXPECT_EQ(kEditor.RenderSelectedEntityInfo(&kScene, hFont), Res_Ok); });
    // (0.75, 0.75, 1): blue at full, red and green at three quarters.
    auto IsFileText = [](unsigned long c) { return B(c) > 150 && R(c) > B(c) / 2 && R(c) < B(c) && G(c) < B(c); };
    float x = 0, y = 0;
    ASSERT_TRUE(Pixel(CMath_Vector3(16, 2.5f, 20), x, y));
    EXPECT_GT(Count(k, int(x) - 60, int(y) - 10, int(x) + 60, int(y) + 12, IsFileText), 10) << "the selected one";
    // Without a selection nothing is drawn.
    kEditor.DeSelectEntities();
    const std::vector<unsigned long> kNone =
        Pixels([&] { EXPECT_EQ(kEditor.RenderSelectedEntityInfo(&kScene, hFont), Res_Ok); });
    EXPECT_EQ(Count(kNone, 0, 0, Width, Height, IsLit), 0);
}

TEST_F(LevelRender, WithoutALevelTheDrawingAnswersZero)
{
    // An editor of its own that is given no level; the fixture's kEditor has one. Three of the
    // calls report an error, but RenderSelectedEntityInfo answers Res_Ok, as it does when nothing
    // is selected.
    CKyr_LevelEditor kAlone;
    Look(CMath_Vector3(12, 25, 12), CMath_Vector3(20, 0, 12.01f));
    EXPECT_EQ(kAlone.RenderEntityInfo(&kScene, hFont), Res_Error);
    EXPECT_EQ(kAlone.Render(&kScene, nullptr, nullptr, nullptr, 0), Res_Error);
    EXPECT_EQ(kAlone.RenderSelectedEntities(&kScene, nullptr, nullptr), Res_Error);
    EXPECT_EQ(kAlone.RenderSelectedEntityInfo(&kScene, hFont), Res_Ok);
}

TEST_F(LevelRender, RenderDrawsTheLevelAndClearsTheTwoWords)
{
    LoadRow();
    Look(CMath_Vector3(12, 25, 12), CMath_Vector3(20, 0, 12.01f));
    PaintBoxes(0x00FF00, {Root(1)});
    // Set to a value other than 0 beforehand, so that the zeros found afterwards show that Render
    // wrote both words.
    kScene.dwReserved3[0] = kScene.dwReserved3[1] = 7;
    // Starts at zero, so a sector count above 0 must come from this call.
    SLevelRenderStats kStats = {0, 0};
    const std::vector<unsigned long> k =
        Pixels([&] { EXPECT_EQ(kEditor.Render(&kScene, nullptr, nullptr, &kStats, 0), Res_Ok); });
    EXPECT_EQ(kScene.dwReserved3[0], 0u);
    EXPECT_EQ(kScene.dwReserved3[1], 0u);
    EXPECT_EQ(kScene.lpShadowMap, nullptr);
    EXPECT_GT(kStats.dwNumSectors, 0u);
    EXPECT_GT(Around(k, CMath_Vector3(12, 1, 12), 2, IsLit), 0) << "the box model";
}

TEST_F(LevelRender, TheCompositeAtAPosition)
{
    // Two roots 6 m apart along x.
    const std::wstring kTwo =
        kFiles.WithBytes(L"two.entity", Utf16FileBytes(BoxGraph(L"models\\editor\\box.model", L"", {0.0f, 6.0f})));
    // The level is loaded without entities and the composite is not added to it, so a lit pixel
    // cannot come from a placed box.
    Load({});
    ASSERT_EQ(kEditor.LoadCompositeEntity(kTwo.c_str()), Res_Ok);
    ASSERT_NE(kEditor.GetLoadedComposite(), nullptr);
    ASSERT_NE(kEditor.GetLoadedComposite()->lpNext, nullptr) << "two roots";
    PaintBoxes(0x00FF00, {kEditor.GetLoadedComposite(), kEditor.GetLoadedComposite()->lpNext});
    Look(CMath_Vector3(12, 25, 12), CMath_Vector3(20, 0, 12.01f));
    CMath_VectorSpace vs;
    vs.Reset();
    const CMath_Color kGrey(0.6f, 0.6f, 0.6f, 1.0f);
    std::vector<unsigned long> k = Pixels([&] {
        // With vs at identity, the position (12, 0, 12) puts the two roots at x = 12 and x = 18,
        // keeping their 6 m distance.
        EXPECT_EQ(kEditor.RenderOffsetCompositeAtPosition(&kCamera, nullptr, nullptr, nullptr, vs,
                                                          CMath_Vector3(12, 0, 12), kGrey),
                  Res_Ok);
    });
    EXPECT_GT(Around(k, CMath_Vector3(12, 1, 12), 2, IsLit), 0) << "the first root at the position";
    EXPECT_GT(Around(k, CMath_Vector3(18, 1, 12), 2, IsLit), 0) << "the second beside it";
    EXPECT_EQ(Around(k, CMath_Vector3(4, 1, 4), 2, IsLit), 0);
    // The short form: the identity world, the first root of the chain only
    // (the manager lists the roots newest first).
    const CMath_Vector3 kFirst = kEditor.GetLoadedComposite()->GetVectorSpace()->kPosition,
                        kSecond = kEditor.GetLoadedComposite()->lpNext->GetVectorSpace()->kPosition;
    // The absolute value is needed because the order of the chain decides which root is at 0 and
    // which at 6.
    ASSERT_NEAR(std::fabs(kFirst.x - kSecond.x), 6.0f, 1e-4f);
    // Above x = 3, midway between the roots, so both places are in view. The 0.01 in z keeps the
    // view direction from being exactly vertical.
    Look(CMath_Vector3(3, 25, 0), CMath_Vector3(3, 0, 0.01f));
    k = Pixels([&] {
        EXPECT_EQ(kEditor.RenderCompositeAtPosition(&kCamera, nullptr, nullptr, nullptr, vs, CMath_Vector3(12, 0, 12)),
                  Res_Ok);
    });
    // The probes use the roots' own stored positions, not the (12, 0, 12) passed in: the short
    // form draws the first root where its own vector space puts it.
    EXPECT_GT(Around(k, kFirst + CMath_Vector3(0, 1, 0), 2, IsLit), 0) << "the first root where it stands";
    EXPECT_EQ(Around(k, kSecond + CMath_Vector3(0, 1, 0), 2, IsLit), 0) << "not the second";
}
