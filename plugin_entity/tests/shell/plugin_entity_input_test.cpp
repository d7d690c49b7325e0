// The 3D view worked with the real mouse and keyboard: clicks that place,
// the held button that turns the placement, the wheel, snapping, the key
// table, Home and End, F4's outfit and F5's screenshot.
#include "plugin_entity_test_support.h"

#include "core_graphics_framebuffer.h"
#include "core_graphics_system.h"
#include "core_gui_window.h"
#include "core_system_init.h"

#include <cmath>
#include <utility>

using namespace entitytest;
using guitest::PumpUntil;

namespace
{
const wchar_t* const BoxModel = L"models\\editor\\box.model";

// Compares by the length of the difference, so e bounds the distance between the points and not
// each component.
bool Near(const CMath_Vector3& a, const CMath_Vector3& b, float e = 1e-4f) { return Magnitude(a - b) < e; }

HWND View() { return Host()->lp3DPage->GetHwnd(); }

// The view in front, the default camera, the plug-in's clock fixed.
struct SViewInput
{
    // Real keystrokes go to the window with the focus, so the view has to be shown before it can
    // take it. Tests declare this object before CBooted, so the tool page returns only after the
    // plug-in is gone.
    SViewInput()
    {
        UseFixedClock();
        ShowView();
        SetFocus(View());
    }
    ~SViewInput() { ShowTool(); }
};

// A left press at the view point at time t0 and its release at t1.
void PressAndRelease(CPluginSystem* s, POINT p, unsigned long t0, unsigned long t1)
{
    // The clock is set before each event and moved on only once the tracker has seen the press.
    // Otherwise a press still in the queue would be handled at t1 and the hold would look like 0
    // ms.
    gNow = t0;
    guitest::Press(p);
    PumpUntil([&] { return s->GetMouseTracker()->IsLMBDown() == 1; });
    gNow = t1;
    guitest::Release(p);
    PumpUntil([&] { return s->GetMouseTracker()->IsLMBDown() == 0; });
    // The button state can change before the rest of the release is handled, so the queue is
    // emptied before the caller looks at the graph.
    guitest::PumpIdle();
}

// Global because the observer is a plain function pointer and cannot carry a capture.
std::vector<std::pair<std::wstring, std::wstring>> gOutfit;
void RecordOutfit(const wchar_t* lpNode, const wchar_t* lpFile) { gOutfit.emplace_back(lpNode, lpFile); }

void FixedLocalTime(SYSTEMTIME* t)
{
    *t = SYSTEMTIME{};
    // Day, month, hour, minute and second have one digit each, so the expected file name also
    // checks the padding: hour 9 becomes "09".
    t->wYear = 2026;
    t->wMonth = 3;
    t->wDay = 7;
    t->wHour = 9;
    t->wMinute = 5;
    t->wSecond = 2;
}
} // namespace

TEST(EntityInput, ClicksPlaceOnlyWithinTheClickTime)
{
    SViewInput kInput;
    // The first row is the only one that places. Each other row changes one condition: 251 ms
    // instead of 249, no plane under the mouse, or no imported model.
    const struct
    {
        unsigned long dwHeld;
        int bLookUp;   // the camera looks at the sky: no plane under the mouse
        int bImported; // a model is imported (else: none dropped either)
        unsigned long dwEntities;
    } kCases[] = {{249, 0, 1, 1}, {251, 0, 1, 0}, {249, 1, 1, 0}, {249, 0, 0, 0}};
    for (const auto& c : kCases)
    {
        // A new plug-in for each row, so neither a placed entity nor the turned camera carries
        // over.
        CBooted s;
        ShowRootOnly(s->GetEntityDesign()->GetNodeWorkspace());
        if (c.bImported)
            s->SetImportedModel(BoxModel);
        if (c.bLookUp)
            s->GetCamera()->LookAt(CMath_Vector3(0, 10, -10), CMath_Vector3(0, 30, 0));
        s->Render();
        PressAndRelease(s.Get(), ViewPoint(400, 300), 50000, 50000 + c.dwHeld);
        Graph* g = s->GetEntityDesign()->GetGraph();
        EXPECT_EQ(CountNodes(g, L"Entity"), c.dwEntities) << "held " << c.dwHeld << " ms";
        EXPECT_EQ(CountNodes(g, L"Mesh"), c.dwEntities);
        if (c.dwEntities == 1)
        {
            const unsigned long e = g->GetFirstNamedNode(L"Entity"), m = g->GetFirstNamedNode(L"Mesh");
            unsigned long dwTarget = 0, dwSub = 0;
            // Link 0 of a node leads to its parent, so the chain checked here runs from the mesh
            // to the entity and on to the root.
            g->GetNode(e)->GetLink(0, &dwTarget, &dwSub);
            EXPECT_EQ(dwTarget, g->GetFirstNamedNode(L"Scene Root")) << "the entity hangs under the root";
            g->GetNode(m)->GetLink(0, &dwTarget, &dwSub);
            EXPECT_EQ(dwTarget, e);
            EXPECT_EQ(std::wstring(GetText(g, m, L"modelfile")), BoxModel);
            EXPECT_NEAR(GetFloat(g, e, L"vs_position_y"), 0.0f, 1e-4f) << "placed on the ground";
            EXPECT_NE(s->GetLevel()->GetEntity(), nullptr) << "the preview was rebuilt";
        }
    }
}

TEST(EntityInput, HoldingTurnsThePlacementFromThePress)
{
    SViewInput kInput;
    CBooted s;
    s->ExecuteAction(0); // the press space is not the identity
    // A copy, because the turn changes the plug-in's own space and the expectation starts from the
    // state at the press.
    const CMath_VectorSpace kPress = *s->GetPlacementSpace();
    gNow = 70000;
    guitest::Press(ViewPoint(300, 300));
    PumpUntil([&] { return s->GetMouseTracker()->IsLMBDown() == 1; });
    gNow = 70400;
    guitest::MoveTo(ViewPoint(400, 300));
    // The move arrives through the message queue. The model's position leaving x 0 is the sign
    // that it has been handled.
    PumpUntil([&] { return std::fabs(s->GetModelPosition().x) > 0.01f; });
    guitest::PumpIdle();
    // The mouse went from x 300 to 400, at 0.01 rad per pixel. The turn applies to the space at
    // the press, so the number of move messages in between does not matter.
    const CMath_Vector3 vExpected = PushInMatrix(kPress.kFront, MatrixRotateY(1.0f));
    EXPECT_TRUE(Near(s->GetPlacementSpace()->kFront, vExpected, 1e-3f)) << "100 px turn 1 rad";
    EXPECT_GT(s->GetModelPosition().x, 0.1f) << "the model follows the mouse while turning";
    guitest::Release(ViewPoint(400, 300));
    PumpUntil([&] { return s->GetMouseTracker()->IsLMBDown() == 0; });
    EXPECT_EQ(CountNodes(s->GetEntityDesign()->GetGraph(), L"Entity"), 0u) << "a held press is no click";
}

TEST(EntityInput, WheelZoomStaysInRange)
{
    SViewInput kInput;
    CBooted s;
    CGraphics_Camera* c = s->GetCamera();
    const CMath_Vector3 vStart = c->GetPosition();
    guitest::Wheel(ViewPoint(400, 300), 120);
    PumpUntil([&] { return !Near(c->GetPosition(), vStart); });
    EXPECT_TRUE(Near(c->GetPosition(), vStart + c->GetFront())) << "one notch forward in perspective";
    // Without perspective the wheel changes the zoom instead of moving the camera.
    c->Set3D(0);
    const struct
    {
        float fStart;
        int iDelta;
        float fExpected;
    } kCases[] = {{99.5f, 120, 100.0f}, {0.5f, -120, 0.01f}, {2.0f, 240, 4.0f}, {100.0f, 120, 100.0f}};
    // A notch of 120 is one unit of zoom, and the result is kept within 0.01 and 100: 2 plus two
    // notches is 4, 99.5 plus one stops at 100, and 0.5 minus one stops at 0.01.
    for (const auto& k : kCases)
    {
        c->SetZoom(k.fStart);
        // The notch count sits in the high word; the cast keeps the bit pattern of -120, which is
        // read back as a signed number.
        s->MessageLoop_Plugin(View(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(k.iDelta)), 0);
        EXPECT_NEAR(c->GetZoom(), k.fExpected, 1e-5f) << "from " << k.fStart;
    }
    c->Set3D(1);
}

TEST(EntityInput, SnappingTable)
{
    const struct
    {
        CMath_Vector3 v;
        float fSize;
        CMath_Vector3 vExpected;
    } kCases[] = {
        {CMath_Vector3(1.6f, 0.0f, -0.5f), 1.0f, CMath_Vector3(2.0f, 0.0f, 0.0f)},
        {CMath_Vector3(0.1f, 0.0f, 0.0f), 0.25f, CMath_Vector3(0.0f, 0.0f, 0.0f)},
        {CMath_Vector3(0.13f, 0.0f, 0.0f), 0.25f, CMath_Vector3(0.25f, 0.0f, 0.0f)},
        {CMath_Vector3(-1.6f, 2.6f, 7.9f), 3.0f, CMath_Vector3(-3.0f, 3.0f, 9.0f)},
    };
    // Each component goes to the nearest multiple of the size: 0.13 / 0.25 is 0.52 and rounds to
    // one step, 0.1 / 0.25 is 0.4 and rounds to none; -1.6 / 3 is -0.53 and gives -3.
    for (const auto& k : kCases)
        EXPECT_TRUE(Near(CPluginSystem::SnapToGrid(k.v, k.fSize, 1, 1), k.vExpected)) << k.v.x;
    // With the third argument 0 and the fourth 1, x and z stay as they are and only y snaps, from
    // 0.4 to 0.
    EXPECT_TRUE(Near(CPluginSystem::SnapToGrid(CMath_Vector3(1.6f, 0.4f, 1.6f), 1.0f, 0, 1),
                     CMath_Vector3(1.6f, 0.0f, 1.6f)));

    UseFixedClock();
    CBooted s;
    s->SetGridSize(1.0f);
    // A negative distance stands for "no hit yet", so the variable is set back to -1 before the
    // calls that start afresh.
    float d = -1.0f;
    CMath_Vector3 p;
    const CMath_Vector3 o(1.6f, 5.0f, -0.5f), down(0.0f, -1.0f, 0.0f);
    s->_GetMouseOverPoint(o, down, 0, 0, 0, &d, &p);
    EXPECT_NEAR(d, 5.0f, 1e-4f);
    EXPECT_TRUE(Near(p, CMath_Vector3(1.6f, 0.0f, -0.5f))) << "the ground plane, unsnapped";
    d = -1.0f;
    s->_GetMouseOverPoint(o, down, 1, 0, 0, &d, &p);
    EXPECT_TRUE(Near(p, CMath_Vector3(2.0f, 0.0f, 0.0f))) << "the grid plane's hit, snapped in grid coordinates";
    // The grid rises to y 1, so the ray from y 5 travels 4. The hit snaps relative to the grid's
    // origin, to (2, 0, 0), and the origin is added again, which gives (2, 1, 0).
    s->GetGridSpace()->kPosition = CMath_Vector3(0.0f, 1.0f, 0.0f);
    s->_GetMouseOverPoint(o, down, 1, 0, 0, &d, &p);
    EXPECT_NEAR(d, 4.0f, 1e-4f) << "the raised grid replaces the ground";
    EXPECT_TRUE(Near(p, CMath_Vector3(2.0f, 1.0f, 0.0f)));
    d = -1.0f;
    s->_GetMouseOverPoint(o, CMath_Vector3(0.0f, 1.0f, 0.0f), 1, 0, 0, &d, &p);
    EXPECT_EQ(d, -1.0f) << "nothing in front of a ray that points up";
}

TEST(EntityInput, KeyTableFirstThenNavigator)
{
    SViewInput kInput;
    SConfigKept kKept; // the binding below is written at exit
    CBooted s;
    // The left arrow normally belongs to the navigator, so binding it shows which of the two is
    // asked first.
    s->GetKeyTable()->BindKey(0, 0, VK_LEFT, CPluginSystem::Action_RotateModelCW);
    const CMath_Vector3 vFront = s->GetPlacementSpace()->kFront;
    EXPECT_EQ(s->MessageLoop_Plugin(View(), WM_KEYDOWN, VK_LEFT, 0), Res_Ok) << "an action ran";
    EXPECT_EQ(s->GetKeyNavigator()->GetLeft(), 0) << "a bound key does not reach the navigator";
    EXPECT_FALSE(Near(s->GetPlacementSpace()->kFront, vFront));
    // Res_Error here only says that no action was bound to the key; the navigator has still taken
    // it.
    EXPECT_EQ(s->MessageLoop_Plugin(View(), WM_KEYDOWN, VK_RIGHT, 0), Res_Error);
    EXPECT_EQ(s->GetKeyNavigator()->GetRight(), 1);
    s->MessageLoop_Plugin(View(), WM_KEYUP, VK_RIGHT, 0);
    EXPECT_EQ(s->GetKeyNavigator()->GetRight(), 0);

    // Home and End on the real keyboard: they act when the key goes up.
    CGraphics_Camera* c = s->GetCamera();
    const CMath_Vector3 vCamera = c->GetFront();
    // The second argument is the key's direction: false presses and true releases.
    guitest::Key(VK_HOME, false);
    guitest::PumpIdle();
    EXPECT_TRUE(Near(c->GetFront(), vCamera)) << "nothing on key down";
    guitest::Key(VK_HOME, true);
    PumpUntil([&] { return !Near(c->GetFront(), vCamera); });
    // One release tilts the view by 0.1 rad about the camera's right axis; End applies the
    // opposite turn, so the two cancel out.
    EXPECT_TRUE(Near(c->GetFront(), PushInMatrix(vCamera, MatrixAxisRotate(c->GetRight(), 0.1f)), 1e-4f));
    guitest::Tap(VK_END);
    PumpUntil([&] { return Near(c->GetFront(), vCamera, 1e-4f); });
    EXPECT_TRUE(Near(c->GetFront(), vCamera, 1e-4f)) << "End turns back";
}

TEST(EntityInput, F4AddsTheTestOutfitInOrder)
{
    SViewInput kInput;
    CBooted s;
    gOutfit.clear();
    s->lpOutfitObserver = &RecordOutfit;
    guitest::Tap(VK_F4);
    PumpUntil([] { return gOutfit.size() >= CPluginSystem::NumTestOutfitParts; });
    s->lpOutfitObserver = nullptr;
    // The count ends the test on a mismatch, since the spot checks below index up to 36.
    ASSERT_EQ(gOutfit.size(), 37u);
    const std::wstring kBody = L"entities\\kyr\\characters\\human\\female\\body\\normal\\";
    const std::wstring kArmour = L"entities\\kyr\\characters\\armors\\human\\female\\ranger_thief_a\\normal\\material_a\\";
    // The spots sit in different source folders, so a missing or extra part shifts the later ones
    // and is noticed. "head" appears at 16, 35 and 36 with a different file each time, so the node
    // name alone would not prove the order.
    const struct
    {
        size_t i;
        const wchar_t* lpNode;
        std::wstring kFile;
    } kSpots[] = {{0, L"pelvis", kBody + L"pelvis.entity"},
                  {13, L"leg_l_foot", kBody + L"leg_l_foot.entity"},
                  {14, L"eye_l", L"entities\\female_body\\eye_l.entity"},
                  {16, L"head", kArmour + L"head_a.entity"},
                  {34, L"torso", kArmour + L"torso.entity"},
                  {35, L"head", L"entities\\kyr\\characters\\human\\female\\hair\\hair_a.entity"},
                  {36, L"head", L"entities\\kyr\\characters\\human\\female\\head\\normal\\head_a.entity"}};
    for (const auto& k : kSpots)
    {
        EXPECT_EQ(gOutfit[k.i].first, k.lpNode) << k.i;
        EXPECT_EQ(gOutfit[k.i].second, k.kFile) << k.i;
    }
}

TEST(EntityInput, F5WritesTheViewAsATga)
{
    SViewInput kInput;
    const int iEditor = gbEditor;
    gbEditor = 1;
    CPluginSystem::SetLocalTime(&FixedLocalTime);
    const wchar_t* const kName = L"screenshots\\screenshot_09_05_02__07_03_2026.tga";
    // A file from an earlier run would let the load below succeed even if no screenshot was
    // written.
    DeleteFileW(kName);
    {
        CBooted s;
        s->bUsePostProcessing = 0;
        s->Render();
        // The key only schedules the shot, so the message must be handled and a further frame
        // rendered before the file exists.
        guitest::Tap(VK_F5);
        guitest::PumpIdle();
        s->Render(); // the scheduled shot is taken at the present
    }
    // Clock and editor flag are global and go back before the first ASSERT, which would leave the
    // function and skip them.
    CPluginSystem::SetLocalTime(nullptr);
    gbEditor = iEditor;
    CGraphics_FrameBuffer kImage;
    ASSERT_EQ(kImage.LoadFile(kName, 0), Res_Ok) << "the screenshot is a TGA";
    ASSERT_EQ(kImage.GetWidth(), 800u);
    // The mask drops the top byte, so only the colour is compared.
    EXPECT_EQ(kImage.GetColor(5, 590) & 0xFFFFFF, 0xBBBBBBu) << "the view's background";
    DeleteFileW(kName);
}

TEST(EntityInput, CameraDragsWithTheRightAndMiddleButtons)
{
    SViewInput kInput;
    CBooted s;
    CGraphics_Camera* c = s->GetCamera();
    const struct
    {
        DWORD dwDown, dwUp;
        int dx, dy;
    } kDrags[] = {{MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, 0, 40}, {MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP, 20, 0}};
    for (const auto& d : kDrags)
    {
        // Taken anew for each drag, because the one before has already moved the camera.
        const CMath_Vector3 vStart = c->GetPosition(), vRight = c->GetRight();
        guitest::MoveTo(ViewPoint(400, 300));
        guitest::PumpIdle();
        guitest::SendMouse(d.dwDown);
        // The tracker must know the button is down before the mouse moves, or the move would not
        // count as a drag.
        PumpUntil([&] { return s->GetMouseTracker()->IsRMBDown() || s->GetMouseTracker()->IsMMBDown(); });
        guitest::MoveTo(ViewPoint(400 + d.dx, 300 + d.dy));
        PumpUntil([&] { return !Near(c->GetPosition(), vStart); });
        guitest::SendMouse(d.dwUp);
        PumpUntil([&] { return !s->GetMouseTracker()->IsRMBDown() && !s->GetMouseTracker()->IsMMBDown(); });
        // One formula serves both rows because each moves along one axis only: 40 pixels down with
        // the right button raise the camera by 2, and 20 pixels to the right with the middle one
        // shift it by 2 to the left.
        const CMath_Vector3 vExpected =
            vStart + CMath_Vector3(0.0f, d.dy * 0.05f, 0.0f) + vRight * (-d.dx * 0.1f);
        EXPECT_TRUE(Near(c->GetPosition(), vExpected, 1e-3f))
            << c->GetPosition().x << " " << c->GetPosition().y << " " << c->GetPosition().z;
    }
}

TEST(EntityInput, RaycastHitsThePreviewAndSelectsItsNode)
{
    SViewInput kInput;
    CBooted s;
    Graph g;
    const unsigned long r = AddNode(g, L"Scene Root");
    const unsigned long e = AddNode(g, L"Entity", r);
    SetText(g, e, L"nodename", L"crate");
    SetFloat(g, e, L"vs_right_x", 1.0f); // an identity space at the origin
    SetFloat(g, e, L"vs_up_y", 1.0f);
    SetFloat(g, e, L"vs_front_z", 1.0f);
    const unsigned long m = AddNode(g, L"Mesh", e);
    SetText(g, m, L"nodename", L"");
    SetText(g, m, L"modelfile", BoxModel);
    CGui_NodeWorkspace* w = s->GetEntityDesign()->GetNodeWorkspace();
    ShowGraph(w, g);
    ASSERT_EQ(s->GetEntityDesign()->CreateLevel(), Res_Ok);
    s->MoveTime();
    CLevel::RaycastInfo kInfo;
    ASSERT_EQ(s->GetLevel()->Raycast(CMath_Vector3(0.2f, 10.0f, 0.1f), CMath_Vector3(0.0f, -1.0f, 0.0f), &kInfo), Res_Ok);
    EXPECT_NEAR(kInfo.fDistance, 9.0f, 0.05f) << "the box's top at y 1";
    CLevel::RaycastInfo kMiss;
    // A miss is no error: the call still returns Res_Ok, and only the negative distance tells it
    // from a hit.
    EXPECT_EQ(s->GetLevel()->Raycast(CMath_Vector3(5.0f, 10.0f, 5.0f), CMath_Vector3(0.0f, -1.0f, 0.0f), &kMiss),
              Res_Ok);
    EXPECT_LT(kMiss.fDistance, 0.0f) << "a miss leaves the record without hit";

    // "Show Raycast" with the mouse over the box: the marker's point on it.
    s->bShowRaycast = 1;
    // The small offset in z keeps the view direction from being exactly vertical, where it would
    // be parallel to the up axis and leave the camera's right axis undefined.
    s->GetCamera()->LookAt(CMath_Vector3(0.0f, 10.0f, -0.01f), CMath_Vector3(0.0f, 0.0f, 0.0f));
    s->Render();
    guitest::MoveTo(ViewPoint(400, 300));
    // The tick casts its ray from the tracked mouse position, so that position has to arrive
    // first.
    PumpUntil([&] { return std::fabs(s->GetMouseTracker()->GetMouseX() - 400.0f) < 1.0f; });
    s->MoveTime();
    EXPECT_EQ(s->bRaycastHit, 1);
    EXPECT_NEAR(s->vRaycastPoint.y, 1.0f, 0.05f);
    s->bShowRaycast = 0;

    // "Sel": a click on the box activates the workspace's entity node.
    s->GetLevel()->SetCurrentEditMode(CLevel::EditMode_Select);
    // The root is selected first, so finding e selected afterwards can only be the work of the
    // click.
    w->ActivateNode(r); // the panel reports it: the preview is built again
    s->MoveTime();      // and placed by the next tick
    PressAndRelease(s.Get(), ViewPoint(400, 300), 90000, 90100);
    EXPECT_EQ(s->GetEntityDesign()->GetSelectedNodeIndex(), e);
    w->ActivateNode(r);
    s->MoveTime();
    // The corner at (30, 30) lies beside the box. The hold is again 100 ms, so this is a real
    // click that hits nothing and not an ignored long press.
    PressAndRelease(s.Get(), ViewPoint(30, 30), 91000, 91100);
    EXPECT_EQ(s->GetEntityDesign()->GetSelectedNodeIndex(), r) << "a miss keeps the selection";
}
