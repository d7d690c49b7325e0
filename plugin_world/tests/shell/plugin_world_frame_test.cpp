// The frame and the 3D view's input: the key navigator tick by tick, the
// terrain lock, the test boxes' lives, the camera messages as a table, the
// tool handler in front, the mouse-over point and ReceiveMessage.
#include "plugin_world_test_support.h"

#include "kyr_editor_plugin_view.h"

#include "core_gui_button.h"
#include "core_test_gui.h"
#include "ulmex_gui.h"

#include <cstring>
#include <random>
#include <vector>

using namespace worldtest;

namespace
{
// The sample level, booted once for the suite's cases (they only read it or
// put back what they change).
class WorldOnSample : public ::testing::Test
{
public:
    // Runs once before the first case. The level copy comes first because the world is opened from
    // its folder.
    static void SetUpTestSuite()
    {
        lpLevel = new CLevelCopy(L"frame");
        lpWorld = new CWorldPlugin(lpLevel->Folder());
    }
    // The world goes before the copy whose folder it was opened from. The pointers are cleared so
    // that nothing keeps a deleted object.
    static void TearDownTestSuite()
    {
        delete lpWorld;
        delete lpLevel;
        lpWorld = nullptr;
        lpLevel = nullptr;
    }
    static CLevelCopy* lpLevel;
    static CWorldPlugin* lpWorld;
};
CLevelCopy* WorldOnSample::lpLevel = nullptr;
CWorldPlugin* WorldOnSample::lpWorld = nullptr;

// Valid only between SetUpTestSuite and TearDownTestSuite; outside them the pointer is null.
CWorldPlugin& SampleWorld() { return *WorldOnSample::lpWorld; }

// The camera moved through the client point of the view in screen terms.
void PointerAt(HWND hView, int x, int y)
{
    // SetCursorPos wants screen coordinates. The test moves the real pointer because the drag
    // cases send no position with their messages.
    const POINT p = guitest::ClientToScreenPoint(hView, x, y);
    SetCursorPos(p.x, p.y);
}
} // namespace

TEST(WorldFrame, HeldKeysAccelerateToTwoAndDecayToZero)
{
    CWorldPlugin kWorld(L"tests\\plugin_world_no_level", false);
    CGraphics_Camera* c = kWorld.Camera();
    c->SetPosition(CMath_Vector3(10.0f, 20.0f, 30.0f));
    c->SetFront(Normalize(CMath_Vector3(1.0f, -0.5f, 1.0f)));
    // The front points downwards, but the keys move the camera along its level direction only.
    // That is why the height must still be 20 at the end.
    const CMath_Vector3 kFlat = PluginFlatFront(*c);
    // Res_Error means that the message was not used up, not that the key was ignored; the speeds
    // below show that it took effect.
    EXPECT_EQ(kWorld.Send(WM_KEYDOWN, VK_UP), Res_Error);
    CMath_Vector3 kExpected = c->GetPosition();
    std::vector<float> kSpeeds;
    // While the key is held each tick adds 0.25 up to the limit of 2.0, reached on the eighth
    // tick. The move uses the speed after the step, times 0.02, so the ten ticks add up to (9 + 4)
    // * 0.02 = 0.26 units.
    for (int i = 0; i < 10; ++i)
    {
        kWorld->_MoveTime(0);
        kSpeeds.push_back(kWorld->GetKeyNavigator()->GetSpeedFront());
        kExpected = kExpected + kFlat * (kSpeeds.back() * 0.02f);
    }
    // The exact comparison works because quarters have no rounding error in a float.
    EXPECT_EQ(kSpeeds, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f, 2.0f, 2.0f}));
    kWorld.Send(WM_KEYUP, VK_UP);
    int iTicks = 0;
    // The limit of 100 makes a speed that never reaches 0 fail the tick count below instead of
    // hanging the test.
    for (; kWorld->GetKeyNavigator()->GetSpeedFront() > 0.0f && iTicks < 100; ++iTicks)
    {
        const float fBefore = kWorld->GetKeyNavigator()->GetSpeedFront();
        kWorld->_MoveTime(0);
        const float fNow = kWorld->GetKeyNavigator()->GetSpeedFront();
        // Each tick takes off 0.06. After 33 ticks 2.0 - 1.98 = 0.02 is left, less than a full
        // step, so the 34th tick stops at 0 rather than going negative.
        EXPECT_TRUE(fNow == 0.0f || std::fabs(fBefore - fNow - 0.06f) < 1e-5f) << fBefore << " " << fNow;
        kExpected = kExpected + kFlat * (fNow * 0.02f);
    }
    EXPECT_EQ(iTicks, 34); // 2.0 / 0.06, the last step to 0
    EXPECT_TRUE(Near(c->GetPosition(), kExpected, 1e-3f));
    EXPECT_FLOAT_EQ(c->GetPosition().y, 20.0f);
}

TEST(WorldFrame, TestBoxesLiveTwelveHundredFortyNineTicks)
{
    CWorldPlugin kWorld(L"tests\\plugin_world_no_level", false);
    kWorld.Send(WM_KEYDOWN, VK_NUMPAD7);
    ASSERT_EQ(kWorld->GetBoxes()->GetNumItems(), 1u);
    EXPECT_EQ((*kWorld->GetBoxes())[0]->kActor.IsValid(), 1);
    // The box is still there after 1249 ticks and goes on the 1250th.
    for (int i = 0; i < 1249; ++i)
        kWorld->_MoveTime(0);
    EXPECT_EQ(kWorld->GetBoxes()->GetNumItems(), 1u);
    kWorld->_MoveTime(0);
    EXPECT_EQ(kWorld->GetBoxes()->GetNumItems(), 0u);
    // Two that expire in one tick both go (the second moves into place 0).
    kWorld.Send(WM_KEYDOWN, VK_NUMPAD7);
    kWorld.Send(WM_KEYDOWN, VK_NUMPAD7);
    // Each key-down message adds a box, with no key-up needed in between. The third one gets a
    // longer life so that it outlasts the other two.
    kWorld.Send(WM_KEYDOWN, VK_NUMPAD7);
    (*kWorld->GetBoxes())[2]->fLife = 25.0f;
    // The two older boxes expire on the last of these ticks. Removing an item moves the later ones
    // down, so a loop that stepped on after a removal would miss the second box.
    for (int i = 0; i < 1250; ++i)
        kWorld->_MoveTime(0);
    ASSERT_EQ(kWorld->GetBoxes()->GetNumItems(), 1u);
    // This is the box that was at index 2. It lost 20 in 1250 ticks, 0.016 a tick, so 25 - 20 = 5
    // is left.
    EXPECT_NEAR((*kWorld->GetBoxes())[0]->fLife, 5.0f, 1e-3f);
}

TEST_F(WorldOnSample, CameraMessagesMoveTheWorldCamera)
{
    CWorldPlugin& kWorld = SampleWorld();
    CGraphics_Camera* c = kWorld.Camera();
    const HWND hView = kWorld.View();
    // The front already has length 1 (0.36 + 0.64), so a wheel step of 1 moves the camera by
    // exactly this vector. Its level direction is +z.
    const CMath_Vector3 kStart(40.0f, 30.0f, 40.0f), kFront = Normalize(CMath_Vector3(0.0f, -0.6f, 0.8f));
    struct SStep
    {
        unsigned int uMessage;
        unsigned long long wParam;
        int x, y; // the pointer before the message, -1 to leave it
    };
    // The right drag goes 40 pixels down the screen and raises the camera by 40 * 0.05 = 2; the 30
    // pixels across do not move it. The middle drag of (20, 10) gives -2 along the right vector
    // and +1 along the level front. With both buttons held the right one decides: 10 * 0.05 = 0.5
    // in height. The wheel delta sits in the upper half of the low 32 bits of wParam, so -120 is
    // cut to 16 bits before the shift to keep its sign out of the higher bits.
    struct
    {
        const char* lpName;
        std::vector<SStep> kSteps;
        CMath_Vector3 kMove; // the camera's move, from the start
    } kCases[] = {
        {"right drag: 0.05 per pixel up", {{WM_RBUTTONDOWN, 0, 100, 100}, {WM_MOUSEMOVE, 0, 130, 140}, {WM_RBUTTONUP, 0, -1, -1}},
         CMath_Vector3(0.0f, 40 * 0.05f, 0.0f)},
        {"middle drag: 0.1 per pixel, right and front",
         {{WM_MBUTTONDOWN, 0, 100, 100}, {WM_MOUSEMOVE, 0, 120, 110}, {WM_MBUTTONUP, 0, -1, -1}},
         CMath_Vector3(-20 * 0.1f, 0.0f, 10 * 0.1f)},
        {"both held: the height only",
         {{WM_RBUTTONDOWN, 0, 100, 100}, {WM_MBUTTONDOWN, 0, 100, 100}, {WM_MOUSEMOVE, 0, 120, 110},
          {WM_MBUTTONUP, 0, -1, -1}, {WM_RBUTTONUP, 0, -1, -1}},
         CMath_Vector3(0.0f, 10 * 0.05f, 0.0f)},
        {"wheel +120", {{WM_MOUSEWHEEL, static_cast<unsigned long long>(120) << 16, -1, -1}}, kFront},
        {"wheel -120", {{WM_MOUSEWHEEL, static_cast<unsigned long long>(static_cast<unsigned short>(-120)) << 16, -1, -1}},
         kFront * -1.0f},
    };
    for (const auto& t : kCases)
    {
        SCOPED_TRACE(t.lpName);
        // Every case starts from the same place and direction, as the moves would otherwise add up
        // from case to case.
        c->SetPosition(kStart);
        c->SetRight(CMath_Vector3(1.0f, 0.0f, 0.0f));
        c->SetFront(kFront);
        for (const SStep& s : t.kSteps)
        {
            if (s.x >= 0)
                PointerAt(hView, s.x, s.y);
            // The camera uses these messages but does not claim them, so each one returns
            // Res_Error.
            EXPECT_EQ(kWorld.Send(s.uMessage, s.wParam), Res_Error);
        }
        EXPECT_TRUE(Near(c->GetPosition(), kStart + t.kMove, 1e-3f))
            << c->GetPosition().x << " " << c->GetPosition().y << " " << c->GetPosition().z;
    }
}

TEST_F(WorldOnSample, DebugKeysPlaceAndTurnTheCamera)
{
    CWorldPlugin& kWorld = SampleWorld();
    CGraphics_Camera* c = kWorld.Camera();
    // F1 and numpad 2 jump to fixed places, whatever the camera did before.
    kWorld.Send(WM_KEYDOWN, VK_F1);
    EXPECT_TRUE(Near(c->GetPosition(), CMath_Vector3(72.87971f, 32.699986f, 423.8346f)));
    EXPECT_TRUE(Near(c->GetFront(), CMath_Vector3(-0.15355f, -0.466547f, 0.871066f)));
    kWorld.Send(WM_KEYDOWN, VK_NUMPAD2);
    EXPECT_TRUE(Near(c->GetPosition(), CMath_Vector3(1287.4f, 17.01f, 85.38f)));
    const CMath_Vector3 kY(0.0f, 1.0f, 0.0f);
    // Numpad 4 and 6 turn about the world's y axis, 8 and 5 about the camera's own right vector.
    struct
    {
        unsigned long dwKey;
        bool bAboutRight;
        float fAngle;
    } kTurns[] = {{VK_NUMPAD4, false, 0.1f}, {VK_NUMPAD6, false, -0.1f}, {VK_NUMPAD8, true, 0.1f},
                  {VK_NUMPAD5, true, -0.1f}};
    for (const auto& t : kTurns)
    {
        SCOPED_TRACE(t.dwKey);
        // Tilted vectors keep the world's y axis apart from the camera's up, so a turn about the
        // wrong axis shows.
        c->SetRight(Normalize(CMath_Vector3(1.0f, 0.0f, -0.2f)));
        c->SetUp(Normalize(CMath_Vector3(0.1f, 1.0f, 0.0f)));
        c->SetFront(Normalize(CMath_Vector3(0.2f, -0.3f, 1.0f)));
        // Worked out before the key is sent, because the key changes the right vector that serves
        // as the axis.
        const CMath_Matrix4x4 m = MatrixAxisRotate(t.bAboutRight ? c->GetRight() : kY, t.fAngle);
        const CMath_Vector3 r = PushInMatrix(c->GetRight(), m), u = PushInMatrix(c->GetUp(), m),
                            f = PushInMatrix(c->GetFront(), m);
        kWorld.Send(WM_KEYDOWN, t.dwKey);
        EXPECT_TRUE(Near(c->GetRight(), r) && Near(c->GetUp(), u) && Near(c->GetFront(), f));
    }
    kWorld.Send(WM_KEYDOWN, VK_SHIFT);
    EXPECT_EQ(kWorld->bShiftHeld, 1);
    kWorld.Send(WM_KEYUP, VK_SHIFT);
    EXPECT_EQ(kWorld->bShiftHeld, 0);
    // F11 starts a capture at frame 0, and MoveTime returns Res_Error while it runs. F5 requests a
    // screenshot and also ends the capture, which puts the frame back to -1.
    kWorld.Send(WM_KEYDOWN, VK_F11);
    EXPECT_EQ(kWorld->iAnimationFrame, 0);
    EXPECT_EQ(kWorld->MoveTime(), Res_Error); // a capture runs
    kWorld.Send(WM_KEYDOWN, VK_F5);
    EXPECT_EQ(kWorld->iScreenshotRequest, 1);
    EXPECT_EQ(kWorld->iAnimationFrame, -1);
    // The world is shared by the suite, so the request must not stay pending for the next case.
    kWorld->iScreenshotRequest = 0;
}

// F9 at the 3D page goes on to the editor's top-level window, whose handler
// ends the editor; at that window itself it stays there (no loop back).
TEST_F(WorldOnSample, TheQuitKeyGoesOnToTheEditorWindow)
{
    CWorldPlugin& kWorld = SampleWorld();
    CGui_Window* lpTop = Host()->lpMainWindow;
    // The forwarding can be seen only if the main window really is the root above the view.
    ASSERT_TRUE(lpTop && GetAncestor(kWorld.View(), GA_ROOT) == lpTop->GetHwnd());
    std::vector<unsigned long long> kKeys;
    // The recorder takes the place of the window's handler, so F9 is noted instead of ending the
    // editor. The lambda captures nothing because a plain function is expected; the key list
    // reaches it through the last argument.
    lpTop->SetMessageFunction(
        [](HWND, unsigned int m, unsigned long long w, long long, void* d) -> Result {
            if (m == WM_KEYDOWN)
                static_cast<std::vector<unsigned long long>*>(d)->push_back(w);
            return Res_Error;
        },
        &kKeys);
    kWorld.Send(WM_KEYDOWN, VK_F9);
    EXPECT_EQ(kKeys, std::vector<unsigned long long>{VK_F9});
    // Here the plug-in's handler is called as if the message had arrived at the top-level window.
    // If it were passed on again, the count below would be 2.
    kWorld->MessageLoop_Plugin(lpTop->GetHwnd(), WM_KEYDOWN, VK_F9, 0);
    kWorld.Send(WM_KEYDOWN, VK_F8);
    EXPECT_EQ(kKeys.size(), 1u);
    // The recorder points at the local kKeys and has to go before that is destroyed.
    lpTop->SetMessageFunction(nullptr, nullptr);
}

TEST_F(WorldOnSample, TheToolInFrontTakesMessagesFirst)
{
    CWorldPlugin& kWorld = SampleWorld();
    CGraphics_Camera* c = kWorld.Camera();
    c->SetPosition(CMath_Vector3(40.0f, 30.0f, 40.0f));
    c->SetFront(CMath_Vector3(0.0f, 0.0f, 1.0f));
    // Kept so that the slot can be put back; the world is shared with the other cases.
    CPluginSystem::ViewHandler fSaved = kWorld->TabHandler(CPluginSystem::Tab_Terrain);
    struct CConsumer : CPluginSystem
    {
        Result Take(HWND, unsigned int, unsigned long long, long long) { return Res_Ok; }
    };
    kWorld->TabHandler(CPluginSystem::Tab_Terrain) = static_cast<CPluginSystem::ViewHandler>(&CConsumer::Take);
    // Res_Ok from the tool ends the handling: the wheel does not reach the camera, which stays
    // where it was.
    EXPECT_EQ(kWorld.Send(WM_MOUSEWHEEL, static_cast<unsigned long long>(120) << 16), Res_Ok);
    EXPECT_TRUE(Near(c->GetPosition(), CMath_Vector3(40.0f, 30.0f, 40.0f)));
    kWorld->TabHandler(CPluginSystem::Tab_Terrain) = fSaved;
    // With the old handler back the same message falls through to the camera and moves it one unit
    // along the front, from z 40 to 41.
    EXPECT_EQ(kWorld.Send(WM_MOUSEWHEEL, static_cast<unsigned long long>(120) << 16), Res_Error);
    EXPECT_TRUE(Near(c->GetPosition(), CMath_Vector3(40.0f, 30.0f, 41.0f)));
}

TEST_F(WorldOnSample, LockToTerrainKeepsTheCameraElevenAbove)
{
    CWorldPlugin& kWorld = SampleWorld();
    ASSERT_EQ(kWorld->GetWorld().IsInitialized(), 1);
    CGui_Button* lpBox = CEngine_Gui::AddButton(Host()->lpToolPage, 900, L"Lock To Terrain", 0xFFFFFFFF, 1);
    ASSERT_NE(lpBox, nullptr);
    lpBox->SetCheckBoxActive(1);
    lpBox->SetPressed(1);
    // _MoveTime looks at this button on each tick. It is set to null again right after the tick,
    // or the camera of the later cases would be tied to the ground as well.
    kWorld->lpLockToTerrain = lpBox;
    // A height of 200 differs from the locked one, so the tick has to change y; x and z must stay.
    kWorld.Camera()->SetPosition(CMath_Vector3(70.0f, 200.0f, 50.0f));
    kWorld->_MoveTime(0);
    kWorld->lpLockToTerrain = nullptr;
    CKyr_TerrainHeights::SRaycastInfo kInfo;
    ASSERT_EQ(kWorld->GetWorld().GetTerrain()->GetHeightAtPosition(CMath_Vector3(70.0f, 0.0f, 50.0f), &kInfo), Res_Ok);
    EXPECT_FLOAT_EQ(kWorld.Camera()->GetPosition().y, kInfo.kPosition.y + 11.0f);
    EXPECT_FLOAT_EQ(kWorld.Camera()->GetPosition().x, 70.0f);
    EXPECT_FLOAT_EQ(kWorld.Camera()->GetPosition().z, 50.0f);
}

// The rounding is floor(v / 6 + 0.5) * 6. So 3 gives 6, while -3 gives 0 and -9 gives -6: halves
// go towards the larger value, not away from zero. The two switches leave y, or x and z, as they
// are.
TEST(WorldFrame, SnapToGridRoundsHalvesUp)
{
    struct
    {
        CMath_Vector3 v;
        int bXZ, bY;
        CMath_Vector3 kExpected;
    } kCases[] = {
        {CMath_Vector3(3.0f, 3.0f, -3.0f), 1, 1, CMath_Vector3(6.0f, 6.0f, 0.0f)},
        {CMath_Vector3(2.9f, -3.1f, -9.0f), 1, 1, CMath_Vector3(0.0f, -6.0f, -6.0f)},
        {CMath_Vector3(-9.1f, 4.0f, 14.0f), 1, 0, CMath_Vector3(-12.0f, 4.0f, 12.0f)},
        {CMath_Vector3(1.0f, 4.0f, 1.0f), 0, 1, CMath_Vector3(1.0f, 6.0f, 1.0f)},
    };
    for (const auto& c : kCases)
        EXPECT_TRUE(Near(CPluginSystem::SnapToGrid(c.v, 6.0f, c.bXZ, c.bY), c.kExpected));
}

TEST_F(WorldOnSample, TheMouseOverPointTakesTheLastHit)
{
    CWorldPlugin& kWorld = SampleWorld();
    CPluginSystem* p = kWorld.Get();
    const CMath_Vector3 kDown(0.0f, -1.0f, 0.0f), kOrigin(70.3f, 150.0f, 50.2f);
    CKyr_TerrainHeights::SRaycastInfo kGround;
    ASSERT_EQ(p->GetWorld().GetTerrain()->GetHeightAtPosition(kOrigin, &kGround), Res_Ok);
    // Values that no hit would give, so the last part can tell an output left alone from one that
    // was written.
    const CMath_Vector3 kUntouched(-1.0f, -2.0f, -3.0f);
    CMath_Vector3 kPoint = kUntouched;
    float fDistance = -5.0f;
    // Terrain only.
    EXPECT_EQ(p->_GetMouseOverPoint(kOrigin, kDown, 0, 0, 0, &fDistance, &kPoint), Res_Ok);
    EXPECT_NEAR(kPoint.y, kGround.kPosition.y, 0.01f);
    EXPECT_NEAR(fDistance, 150.0f - kGround.kPosition.y, 0.01f);
    // The grid plane (at y 100, snapped) replaces it.
    p->GetGridPlane().kPosition = CMath_Vector3(0.0f, 100.0f, 0.0f);
    p->bGridPlacement = 1;
    // Only the point is snapped: 70.3 goes to 72 and 50.2 to 48. The distance stays that of the
    // ray, 150 - 100 = 50; measured to the snapped point it would be about 50.08.
    EXPECT_EQ(p->_GetMouseOverPoint(kOrigin, kDown, 1, 0, 0, &fDistance, &kPoint), Res_Ok);
    EXPECT_TRUE(Near(kPoint, CMath_Vector3(72.0f, 100.0f, 48.0f), 1e-3f));
    EXPECT_NEAR(fDistance, 50.0f, 1e-3f);
    // A plane behind the ray keeps the terrain point.
    p->GetGridPlane().kPosition = CMath_Vector3(0.0f, 170.0f, 0.0f);
    EXPECT_EQ(p->_GetMouseOverPoint(kOrigin, kDown, 1, 0, 0, &fDistance, &kPoint), Res_Ok);
    EXPECT_NEAR(kPoint.y, kGround.kPosition.y, 0.01f);
    // The plane and the switch belong to the shared world and are put back for the other cases.
    p->GetGridPlane().Reset();
    p->bGridPlacement = 0;
    // No hit at all: a ray off the map, pointing away.
    kPoint = kUntouched;
    fDistance = -5.0f;
    // A miss returns Res_Ok too and leaves both outputs alone, so a caller has to set them
    // beforehand to notice it.
    EXPECT_EQ(p->_GetMouseOverPoint(CMath_Vector3(-50.0f, 10.0f, -50.0f), CMath_Vector3(-1.0f, 0.0f, 0.0f), 0, 1, 0,
                                    &fDistance, &kPoint),
              Res_Ok);
    EXPECT_TRUE(Near(kPoint, kUntouched));
    EXPECT_EQ(fDistance, -5.0f);
}

TEST_F(WorldOnSample, AnEntityHitBeatsTerrainAndPlane)
{
    CWorldPlugin& kWorld = SampleWorld();
    CPluginSystem* p = kWorld.Get();
    // This is the loaded level; the name hides the fixture's lpLevel, which is the copy on disk.
    CKyr_Level* lpLevel = p->GetWorld().GetLevel();
    // The first entity of the level that a ray from above hits.
    const CMath_Vector3 kDown(0.0f, -1.0f, 0.0f);
    // Checked in all three loops, so the search ends at the first entity hit.
    bool bFound = false;
    for (unsigned long r = 0; r < 2 && !bFound; ++r)
        for (unsigned long c = 0; c < 3 && !bFound; ++c)
            for (CKyr_Level::EntityNode* n = lpLevel->GetSector(c, r) ? lpLevel->GetSector(c, r)->lpEntities : nullptr;
                 n && !bFound; n = n->lpNext)
            {
                const CMath_Vector3 kAt = n->GetVectorSpace()->kPosition;
                // Starts 40 above the entity's position to look down on it.
                const CMath_Vector3 kOrigin(kAt.x, kAt.y + 40.0f, kAt.z);
                const float t = p->GetWorld().GetLevelEditor()->GetRaycastDistance(kOrigin, kDown);
                // A distance of 0 or less means that the ray hit no entity.
                if (t <= 0.0f)
                    continue;
                bFound = true;
                // The plane lies 100 below the entity, so the ray also crosses it, 140 from its
                // start. The entity's distance has to come out all the same.
                p->GetGridPlane().kPosition = CMath_Vector3(0.0f, kAt.y - 100.0f, 0.0f);
                CMath_Vector3 kPoint;
                float fDistance = 0.0f;
                p->_GetMouseOverPoint(kOrigin, kDown, 1, 1, 0, &fDistance, &kPoint);
                p->GetGridPlane().Reset();
                EXPECT_FLOAT_EQ(fDistance, t);
                EXPECT_TRUE(Near(kPoint, kOrigin + kDown * t, 1e-3f));
            }
    // Without this the test would pass with nothing checked if no entity were hit.
    EXPECT_TRUE(bFound) << "the sample level has an entity a ray from above hits";
}

TEST(WorldFrame, ReceiveMessageSetsHeightsAndMasksWithinTheRecord)
{
    // This test changes heights and layers, so it works on its own copy and not on the suite's
    // shared world.
    CLevelCopy kLevel(L"records");
    CWorldPlugin kWorld(kLevel.Folder());
    CPluginSystem* p = kWorld.Get();
    CWorldData& w = p->GetWorld();
    ASSERT_EQ(w.IsInitialized(), 1);
    EXPECT_EQ(p->ReceiveMessage(nullptr, 100), Res_Error);
    unsigned long dwWord = 3;
    EXPECT_EQ(p->ReceiveMessage(&dwWord, 0), Res_Error);
    // Heights: sector (1, 1), point (x, z) at 17 x + z.
    std::vector<unsigned char> kHeights(CKyr_TerrainEditor::SectorHeightsRecordSize);
    const unsigned long kHead[4] = {3, 0, 1, 1};
    std::memcpy(kHeights.data(), kHead, 16);
    for (int i = 0; i < 17 * 17; ++i)
    {
        // Every point gets its own value, so swapped axes would show: x 2, z 3 is i = 37 and holds
        // 137.
        const float f = 100.0f + static_cast<float>(i);
        std::memcpy(kHeights.data() + 16 + 4 * i, &f, 4);
    }
    // One byte short is refused as a whole; the next line checks that the first point was not
    // written.
    EXPECT_EQ(p->ReceiveMessage(kHeights.data(), static_cast<unsigned long>(kHeights.size() - 1)), Res_Error);
    EXPECT_NE(*w.GetTerrainHeights()->GetHeight().GetData(16, 16), 100.0f);
    EXPECT_EQ(p->ReceiveMessage(kHeights.data(), static_cast<unsigned long>(kHeights.size())), Res_Ok);
    // Sector (1, 1) starts at point 16 on both axes. It has 17 points a side for 16 squares, the
    // last of which it shares with the next sector.
    for (int x = 0; x < 17; ++x)
        for (int z = 0; z < 17; ++z)
            EXPECT_EQ(*w.GetTerrainHeights()->GetHeight().GetData(16 + x, 16 + z), 100.0f + 17 * x + z);
    // A mask: sector (2, 0), layer 7.
    std::vector<unsigned char> kMask(CKyr_TerrainEditor::ChunkDataRecordSize);
    // In a type 5 record the sector is in words 3 and 4 and the layer in word 5, followed by 64 *
    // 64 mask bytes: 24 + 4096 = 4120.
    const unsigned long kMaskHead[6] = {5, 0, 0, 2, 0, 7};
    std::memcpy(kMask.data(), kMaskHead, 24);
    for (int i = 0; i < 64 * 64; ++i)
        kMask[24 + i] = static_cast<unsigned char>(i * 7);
    EXPECT_EQ(p->ReceiveMessage(kMask.data(), static_cast<unsigned long>(kMask.size() - 1)), Res_Error);
    EXPECT_EQ(w.GetTerrain()->GetTextureCache(2, 0)->lpLayers[7], nullptr);
    // A mask record writes only into a layer the sector has.
    EXPECT_EQ(p->ReceiveMessage(kMask.data(), static_cast<unsigned long>(kMask.size())), Res_Ok);
    EXPECT_EQ(w.GetTerrain()->GetTextureCache(2, 0)->lpLayers[7], nullptr);
    // Once the sector has the layer, the same record is written into it.
    ASSERT_NE(w.GetTerrain()->AddLayerToSector(2, 0, 7), nullptr);
    EXPECT_EQ(p->ReceiveMessage(kMask.data(), static_cast<unsigned long>(kMask.size())), Res_Ok);
    ASSERT_NE(w.GetTerrain()->GetTextureCache(2, 0)->lpLayers[7], nullptr);
    EXPECT_EQ(std::memcmp(w.GetTerrain()->GetTextureCache(2, 0)->lpLayers[7]->aMask, kMask.data() + 24, 4096), 0);
    // Any other type: 1, nothing changed; a short type-1 record: 0.
    unsigned long kOther[5] = {9, 0, 1, 1, 1};
    EXPECT_EQ(p->ReceiveMessage(kOther, sizeof(kOther)), Res_Ok);
    // A type 1 record needs all 20 bytes. At 19 it is refused and the layer added above survives.
    unsigned long kOptimize[5] = {1, 0, 1, 2, 0};
    EXPECT_EQ(p->ReceiveMessage(kOptimize, 19), Res_Error);
    EXPECT_NE(w.GetTerrain()->GetTextureCache(2, 0)->lpLayers[7], nullptr);
    // Records that name a sector outside the map change nothing.
    const unsigned long kOutside[4] = {3, 0, 3, 0};
    std::memcpy(kHeights.data(), kOutside, 16);
    EXPECT_EQ(p->ReceiveMessage(kHeights.data(), static_cast<unsigned long>(kHeights.size())), Res_Ok);
    // Random records of random sizes never reach past their size (each
    // lies at the end of its own block).
    std::mt19937 kRandom(116);
    // The seed is fixed, so a failing round comes back on the next run. Three of the four type
    // choices are known ones, as a random word would hardly ever hit them.
    for (int i = 0; i < 300; ++i)
    {
        const unsigned long dwSize = kRandom() % 5000;
        std::vector<unsigned char> k(dwSize);
        for (auto& b : k)
            b = static_cast<unsigned char>(kRandom());
        if (dwSize >= 4)
        {
            const unsigned long kTypes[] = {1, 3, 5, kRandom()};
            std::memcpy(k.data(), &kTypes[kRandom() % 4], 4);
        }
        const Result r = p->ReceiveMessage(dwSize ? k.data() : nullptr, dwSize);
        // Puts the type together from its bytes, lowest first. Records under 4 bytes have no whole
        // type; they count as 0 and fail the minimum of 4.
        const unsigned long t = dwSize >= 4 ? (k[0] | k[1] << 8 | k[2] << 16 | static_cast<unsigned long>(k[3]) << 24) : 0;
        const unsigned long dwNeed = t == 1 ? 20 : t == 3 ? 1172 : t == 5 ? 4120 : 4;
        // The result depends on the type and size alone. Random words mostly name sectors outside
        // the map, and such records still return Res_Ok.
        EXPECT_EQ(r, dwSize >= dwNeed ? Res_Ok : Res_Error) << dwSize << " " << t;
    }
}
