// The "Entity Set Manager" tab: its page (the workspace, "Load..." and
// "Save..." through the answered file dialogs, a workspace change rebuilding
// the set) and its tool in the 3D view, by synthetic messages under a fake
// clock: clicks place random set members on the ground, a long press with a
// drag turns the pending placement, the right and middle drags move the
// camera only.
#include "plugin_world_panels_support.h"

#include "kyr_test_pluginfiles.h"

#include "core_graphics_camera.h"
#include "core_gui_button.h"
#include "core_gui_nodeworkspace.h"
#include "core_system_datanode.h"
#include "core_templates_graph.h"
#include "core_math_tables.h"
#include "core_system_timer.h"
#include "plugin_world_leveleditor.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity.h"

#include <cmath>
#include <cstdlib>

using namespace panelstest;

namespace
{
// Milliseconds, moved on only by Press. It is not reset between tests, so time never runs
// backwards from one test to the next.
unsigned long g_dwNow = 100000;
unsigned long FakeClock() { return g_dwNow; }

// Drives the set tool without a real mouse: SetUp builds a world with the three-member sample set
// and a camera above the ground, Press and Send feed messages straight to the tool's handler, and
// the tests read the result from the level and the pending placement.
class WorldSets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installed before the world is made and taken out after it is gone, so that no hold time
        // mixes fake and real readings.
        SetTimerClock(&FakeClock);
        lpWorld.reset(new CPanelsWorld(L"sets_tool", CPluginSystem::Tab_Sets));
        s = lpWorld->Get();
        // Both modes are off because the tests compare an entity's position and axes with values
        // worked out from the ground point and the yaw alone.
        s->bGridPlacement = 0;
        s->bEntityPlacement = 0;
        lpEditor = s->GetWorld().GetLevelEditor();
        lpLevel = lpEditor->GetLevel();
        ASSERT_NE(lpLevel, nullptr);
        ASSERT_EQ(lpEditor->CreateEntitySetFromMemory(L"entities\\sets\\sample.entityset"), Res_Ok);
        // The seeded test draws its member modulo 3, so a sample with another number of members
        // has to stop here.
        ASSERT_EQ(lpEditor->GetEntitySet().GetNumItems(), 3u);
        Aim(CMath_Vector3(70.0f, 0.0f, 71.0f));
    }
    void TearDown() override
    {
        // A null empties the set. This comes first because lpEditor is borrowed from the world
        // that the next line destroys.
        lpEditor->CreateEntitySetFromMemory(static_cast<void*>(nullptr));
        lpWorld.reset();
        SetTimerClock(nullptr);
    }
    // The camera 40 m above the target, looking at it.
    void Aim(const CMath_Vector3& kTarget)
    {
        // The eye is also 8 units back in z: a view straight down would be parallel to the
        // vertical and leave the camera's up direction undefined. For the target (70, 0, 71) the
        // eye is at (70, 40, 63).
        CGraphics_Camera* c = s->GetWorld().GetCamera();
        c->SetViewport(800.0f, 600.0f);
        c->LookAt(kTarget + CMath_Vector3(0.0f, 40.0f, -8.0f), kTarget);
        c->SetupCamera();
    }
    // Calls the handler directly with no window. The coordinates are packed as Windows packs them
    // for mouse messages; a key message carries its key in wParam.
    Result Send(unsigned int uMessage, int x, int y, unsigned long long wParam = 0)
    {
        return s->MessageLoop_Sets_Plugin(nullptr, uMessage, wParam, MAKELPARAM(x, y));
    }
    // A press at (x, y), the left button held for dwHeld ms while the mouse
    // goes to (x + dx, y), and the release there.
    void Press(int x, int y, unsigned long dwHeld, int dx = 0)
    {
        // Res_Error is the normal answer here: the tool acts on the message and still lets it go
        // on to the view.
        EXPECT_EQ(Send(WM_LBUTTONDOWN, x, y), Res_Error);
        // The clock moves before the drag and the release, so both see the button as held for the
        // full dwHeld.
        g_dwNow += dwHeld;
        // Without a drag no move is sent at all, which lets a test tell the effect of the hold
        // time from that of the movement.
        if (dx)
            EXPECT_EQ(Send(WM_MOUSEMOVE, x + dx, y), Res_Error);
        EXPECT_EQ(Send(WM_LBUTTONUP, x + dx, y), Res_Error);
    }
    // With the 800 by 600 viewport set in Aim the centre is (400, 300).
    int CenterX() const { return int(s->GetWorld().GetCamera()->GetViewportWidth() / 2); }
    int CenterY() const { return int(s->GetWorld().GetCamera()->GetViewportHeight() / 2); }

    // Owns everything the raw pointers below refer to; they are invalid once TearDown resets it.
    std::unique_ptr<CPanelsWorld> lpWorld;
    CPluginSystem* s = nullptr;
    CKyr_LevelEditor* lpEditor = nullptr;
    CKyr_Level* lpLevel = nullptr;
};

} // namespace

// Predicts the random choice by drawing the same numbers as the tool: seed, draw yaw and member,
// seed again, click. 249 ms is the longest hold that still counts as a click.
TEST_F(WorldSets, ClicksUnder250MsPlaceASeededMemberTurnedAboutTheVertical)
{
    const int x = CenterX(), y = CenterY();
    CMath_Vector3 kPoint;
    // Picked once for all seeds, as a click does not move the camera.
    ASSERT_EQ(s->_SetsMouseOverPoint(float(x), float(y), kPoint), Res_Ok) << "the ground under the view's centre";
    for (unsigned int dwSeed : {3u, 11u, 2024u})
    {
        srand(dwSeed);
        // The yaw is drawn before the member, and the order matters: swapped, both predictions
        // would use the wrong number of the sequence. 6.2831855 is a full turn in radians.
        const float fYaw = Math_GetRand(static_cast<unsigned long>(rand())) * 6.2831855f;
        const unsigned long dwMember = static_cast<unsigned long>(rand()) % 3;
        // Rewinds the sequence for the click. Nothing between here and Press may call rand().
        srand(dwSeed);
        // The count before the click is also the index of the entity it adds.
        const unsigned long n = lpLevel->GetNumEntities();
        s->GetCompositePlacement().Reset();
        Press(x, y, 249);
        ASSERT_EQ(lpLevel->GetNumEntities(), n + 1) << dwSeed;
        CKyr_Entity* e = lpLevel->GetIndexedEntity(n);
        // An entity holds only an index into the level's composite files, so the name is looked
        // up; the wstrings compare the text and not the pointers.
        EXPECT_EQ(std::wstring(lpLevel->GetCompositeFile(unsigned(e->GetCompositeIndex()))),
                  std::wstring(lpEditor->GetEntitySet()[dwMember]->strFile.Get()));
        const CMath_VectorSpace& vs = e->vsPlacement;
        EXPECT_TRUE(Near(vs.kPosition, kPoint + lpEditor->GetVerticalTerrainOffset()));
        const CMath_Matrix4x4 m = MatrixRotateY(fYaw);
        EXPECT_TRUE(Near(vs.kUp, CMath_Vector3(0, 1, 0)));
        EXPECT_TRUE(Near(vs.kRight, PushInMatrix(CMath_Vector3(1, 0, 0), m)));
        EXPECT_TRUE(Near(vs.kFront, PushInMatrix(CMath_Vector3(0, 0, 1), m)));
        // The random yaw and the ground point go into the entity only; the pending placement stays
        // at the origin for the next click.
        EXPECT_TRUE(Near(s->GetCompositePlacement().kPosition, CMath_Vector3(0, 0, 0)));
    }
}

// Covers the other side of the limit: a hold of exactly 250 ms is already a long press.
TEST_F(WorldSets, LongPressesPlaceNothingAndADragTurnsThePendingAxes)
{
    // The map's middle, the drag across the view's centre.
    CKyr_WorldInitData* lpMap = s->GetWorld().GetWorldInitData();
    Aim(CMath_Vector3(lpMap->GetNumSectorsPerMapWidth() * lpMap->GetSectorFloatWidth() * 0.5f, 0.0f,
                      lpMap->GetNumSectorsPerMapHeight() * lpMap->GetSectorFloatHeight() * 0.5f));
    // The drag runs from x = 322 to x = 479, so it passes the centre at 400 with about the same
    // distance on both sides.
    const int x = CenterX() - 78, y = CenterY();
    const unsigned long n = lpLevel->GetNumEntities();
    s->GetCompositePlacement().Reset();
    Press(x, y, 250);
    EXPECT_EQ(lpLevel->GetNumEntities(), n);
    EXPECT_TRUE(Near(s->GetCompositePlacement().kRight, CMath_Vector3(1, 0, 0))) << "no turn without a drag";
    // One pixel turns the axes by 0.01 radians: 157 pixels give 1.57, nearly a quarter turn.
    Press(x, y, 251, 157);
    EXPECT_EQ(lpLevel->GetNumEntities(), n);
    const CMath_Matrix4x4 m = MatrixRotateY(1.57f);
    EXPECT_TRUE(Near(s->GetCompositePlacement().kRight, PushInMatrix(CMath_Vector3(1, 0, 0), m)));
    EXPECT_TRUE(Near(s->GetCompositePlacement().kFront, PushInMatrix(CMath_Vector3(0, 0, 1), m)));
    // The mouse-over point follows the ground.
    CMath_Vector3 kPoint;
    // Picked again at the drag's end, since that is where the last move left the mouse.
    ASSERT_EQ(s->_SetsMouseOverPoint(float(x + 157), float(y), kPoint), Res_Ok);
    EXPECT_TRUE(Near(s->GetWorld().GetTerrainEditor()->GetMouseOver(), kPoint));
}

TEST_F(WorldSets, NothingUnderTheMouseOrCameraDragsPlaceNothing)
{
    const unsigned long n = lpLevel->GetNumEntities();
    CGraphics_Camera* c = s->GetWorld().GetCamera();
    const CMath_Vector3 kEye = c->GetPosition();
    // The eye stays where it is and looks steeply up; the 1 in z keeps the view from being exactly
    // vertical.
    c->LookAt(kEye, kEye + CMath_Vector3(0.0f, 10.0f, 1.0f)); // the sky
    c->SetupCamera();
    CMath_Vector3 kPoint;
    ASSERT_EQ(s->_SetsMouseOverPoint(float(CenterX()), float(CenterY()), kPoint), Res_Error);
    // A 10 ms press is short enough to place a member, so only the missing ground can prevent it.
    Press(CenterX(), CenterY(), 10);
    EXPECT_EQ(lpLevel->GetNumEntities(), n);
    // Right drag: 20 pixels down raise the camera by 1; middle drag pans.
    s->GetMouseTracker()->PressRMB();
    // Gives the tracker a known starting point. The position is read after it, so only the next
    // move's 20 pixels count, at 0.05 units each.
    Send(WM_MOUSEMOVE, 100, 100);
    const CMath_Vector3 p0 = c->GetPosition();
    Send(WM_MOUSEMOVE, 100, 120);
    EXPECT_TRUE(Near(c->GetPosition(), p0 + CMath_Vector3(0.0f, 1.0f, 0.0f)));
    s->GetMouseTracker()->ReleaseRMB();
    s->GetMouseTracker()->PressMMB();
    const CMath_Vector3 p1 = c->GetPosition();
    // Ten pixels to the right move the camera one unit against its right axis, 0.1 per pixel; y
    // stays at 120 so that no vertical part mixes in.
    Send(WM_MOUSEMOVE, 110, 120);
    EXPECT_TRUE(Near(c->GetPosition(), p1 - c->GetRight() * 1.0f));
    s->GetMouseTracker()->ReleaseMMB();
    EXPECT_EQ(lpLevel->GetNumEntities(), n);
    // A key without a binding goes on to the view.
    EXPECT_EQ(Send(WM_KEYDOWN, 0, 0, 'Q'), Res_Error);
}

// ---------------------------------------------------------------------------
// The page

namespace
{
// Makes the absolute path that is typed into the file dialogs; the file need not exist yet, as for
// a save.
std::wstring WorkingPath(const wchar_t* lpRelative)
{
    wchar_t szFolder[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, szFolder);
    return std::wstring(szFolder) + L"\\" + lpRelative;
}

// Returns copies of the names in set order, so a list taken before a rebuild can be compared with
// the set after it.
std::vector<std::wstring> MemberFiles(CKyr_LevelEditor* lpEditor)
{
    std::vector<std::wstring> k;
    for (unsigned long i = 0; i < lpEditor->GetEntitySet().GetNumItems(); ++i)
        k.push_back(lpEditor->GetEntitySet()[i]->strFile.Get());
    return k;
}
} // namespace

// Adds the page to the tool's fixture. The control IDs used throughout are 1 for the workspace, 2
// for "Load..." and 3 for "Save...".
struct WorldSetsPage : WorldSets
{
    void SetUp() override
    {
        WorldSets::SetUp();
        lpPage = s->GetSetsPage();
        ASSERT_NE(lpPage, nullptr);
        w = s->GetSetsWorkspace();
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(lpPage->GetControl(1), static_cast<CGui_Window*>(w));
    }
    // Sends the page the button's message instead of a mouse click. For 2 and 3 the handler opens
    // a file dialog, so Load and Save run it inside AnswerFileDialog.
    Result Click(unsigned long dwID) { return s->MessageLoop_Sets(lpPage->GetHwnd(), WM_USER + 100, dwID, 0); }
    // Load... answered with the file (empty: cancelled).
    void Load(const std::wstring& kPath) { plugintest::AnswerFileDialog(kPath, [&] { Click(2); }); }
    void Save(const std::wstring& kPath) { plugintest::AnswerFileDialog(kPath, [&] { Click(3); }); }

    CGui_Window* lpPage = nullptr;
    CGui_NodeWorkspace* w = nullptr;
};

TEST_F(WorldSetsPage, ControlsTemplatesAndLayout)
{
    // The mask drops the top byte, so only the colour itself is compared.
    EXPECT_EQ(w->GetTextColor().GetDword() & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(w->GetBackColor().GetDword() & 0xFFFFFF, 0xCBCDD2u);
    EXPECT_EQ(w->GetLeftIcon(), 407u);
    EXPECT_EQ(w->GetRightIcon(), 408u);
    std::vector<std::wstring> kTitles;
    for (unsigned long i = 0; i < w->GetFragment()->GetNumItems(); ++i)
        kTitles.push_back((*w->GetFragment())[i]->kTitle.Get());
    // The order counts too: ANodeAddedInTheWorkspaceRebuildsTheSet adds the "Entity" template by
    // its index 1.
    EXPECT_EQ(kTitles, (std::vector<std::wstring>{L"Entity Set", L"Entity"}));
    const struct
    {
        unsigned long dwID;
        const wchar_t* lpText;
        unsigned long dwIcon;
    } kButtons[] = {{2, L"Load...", 8}, {3, L"Save...", 9}};
    for (const auto& b : kButtons)
    {
        CGui_Button* lpButton = lpPage->GetButton(b.dwID);
        ASSERT_NE(lpButton, nullptr) << b.dwID;
        EXPECT_EQ(std::wstring(lpButton->GetText().Get()), b.lpText);
        EXPECT_EQ(lpButton->GetIcon(), b.dwIcon);
    }
    SetWindowPos(lpPage->GetHwnd(), nullptr, 0, 0, 900, 400, SWP_NOMOVE | SWP_NOZORDER);
    lpPage->RefreshSize();
    EXPECT_EQ(s->MessageLoop_Sets(lpPage->GetHwnd(), WM_SIZE, 0, 0), Res_Ok);
    // Each row is ID, x, y, width, height for a 900 by 400 page with gaps of 2. The buttons are
    // 100 wide, so the workspace starts at 2 + 100 + 2 = 104 and its width of 794 ends at 898; the
    // second button starts at 2 + 24 + 2 = 28.
    const int kExpected[][5] = {{1, 104, 2, 900 - 106, 400 - 4}, {2, 2, 2, 100, 24}, {3, 2, 28, 100, 24}};
    for (const auto& e : kExpected)
    {
        CGui_Window* c = lpPage->GetControl(static_cast<unsigned long>(e[0]));
        ASSERT_NE(c, nullptr);
        c->RefreshSize();
        EXPECT_EQ(c->GetX(), e[1]) << e[0];
        EXPECT_EQ(c->GetY(), e[2]) << e[0];
        EXPECT_EQ(c->GetWidth(), e[3]) << e[0];
        EXPECT_EQ(c->GetHeight(), e[4]) << e[0];
    }
    EXPECT_EQ(s->MessageLoop_Sets(lpPage->GetHwnd(), WM_KEYDOWN, 'A', 0), Res_Error) << "other messages: 0";
}

TEST_F(WorldSetsPage, LoadSaveAndCancelledDialogs)
{
    // Drops the set made in SetUp, so that the members found below can only come from the page's
    // load.
    lpEditor->CreateEntitySetFromMemory(static_cast<void*>(nullptr));
    ASSERT_EQ(lpEditor->GetEntitySet().GetNumItems(), 0u);
    Load(WorkingPath(L"entities\\sets\\sample.entityset"));
    ASSERT_EQ(w->GetGraph()->GetNumItems(), 4u) << "the set node and three members";
    EXPECT_EQ(w->GetNodePosition(0).x, 360) << "the places the file gives";
    EXPECT_EQ(w->GetNodePosition(3).y, 320);
    const std::vector<std::wstring> kFiles = MemberFiles(lpEditor);
    ASSERT_EQ(kFiles.size(), 3u);
    for (const std::wstring& f : kFiles)
        EXPECT_TRUE(FileExists(f)) << f;
    // Kept to recognise a rebuild: as long as the first member has this same entity, the set was
    // left alone.
    const auto* lpFirst = lpEditor->GetEntitySet()[0]->lpEntity;
    EXPECT_NE(lpFirst, nullptr);

    // Save... writes the graph with the nodes' places; the set stays built.
    CreateDirectoryW(L"tests", nullptr);
    const std::wstring kSaved = WorkingPath(L"tests\\sets_page_saved.entityset");
    // Removes what an earlier run may have left, so that the file's existence proves this save.
    DeleteFileW(kSaved.c_str());
    std::vector<POINT> kPlaces;
    for (unsigned long i = 0; i < w->GetGraph()->GetNumItems(); ++i)
        kPlaces.push_back(w->GetNodePosition(i));
    Save(kSaved);
    ASSERT_TRUE(FileExists(kSaved));
    EXPECT_EQ(lpEditor->GetEntitySet()[0]->lpEntity, lpFirst) << "a save does not rebuild the set";
    const std::vector<unsigned char> kBytes = ReadBytes(kSaved);

    // Cancelled dialogs change nothing: not the set, not the file.
    Load(L"");
    EXPECT_EQ(lpEditor->GetEntitySet()[0]->lpEntity, lpFirst);
    EXPECT_EQ(w->GetGraph()->GetNumItems(), 4u);
    Save(L"");
    EXPECT_EQ(ReadBytes(kSaved), kBytes);

    // The saved file: the same set by the level editor's own reader, and
    // the same nodes at their places through Load....
    lpEditor->CreateEntitySetFromMemory(kSaved.c_str());
    EXPECT_EQ(MemberFiles(lpEditor), kFiles);
    // Emptied first, so that the nodes compared below come from the saved file and not from the
    // earlier load.
    w->Clear();
    Load(kSaved);
    EXPECT_EQ(MemberFiles(lpEditor), kFiles);
    ASSERT_EQ(w->GetGraph()->GetNumItems(), kPlaces.size());
    for (unsigned long i = 0; i < kPlaces.size(); ++i)
    {
        EXPECT_EQ(w->GetNodePosition(i).x, kPlaces[i].x) << i;
        EXPECT_EQ(w->GetNodePosition(i).y, kPlaces[i].y) << i;
    }
    DeleteFileW(kSaved.c_str());
}

TEST_F(WorldSetsPage, ANodeAddedInTheWorkspaceRebuildsTheSet)
{
    Load(WorkingPath(L"entities\\sets\\sample.entityset"));
    ASSERT_EQ(lpEditor->GetEntitySet().GetNumItems(), 3u);
    // The new node is appended, so the old count is its index.
    const unsigned long n = w->GetGraph()->GetNumItems();
    ASSERT_EQ(w->AddFragmentToNodeWorkspace(1, 40, 300), Res_Ok) << "the \"Entity\" template";
    ASSERT_EQ(w->GetGraph()->GetNumItems(), n + 1);
    TGraph<CSys_DataNode>::Node* lpNode = w->GetGraph()->GetNode(n);
    CSys_Argument* lpFile = lpNode->GetDataByName(L"entity_file", 0);
    ASSERT_NE(lpFile, nullptr);
    // Writes the node's data directly; the page hears of it through the Update call that follows.
    lpFile->SetString(L"entities\\box.entity");
    w->Update(); // the workspace's change report to the page
    EXPECT_EQ(lpEditor->GetEntitySet().GetNumItems(), 3u) << "not linked to the set node: ignored";
    // Only this link differs from the Update before it, so it is what turns the node into the
    // set's fourth member.
    lpNode->AddLink(0, 3, 0);
    w->Update();
    const std::vector<std::wstring> kFiles = MemberFiles(lpEditor);
    ASSERT_EQ(kFiles.size(), 4u);
    EXPECT_EQ(kFiles.back(), L"entities\\box.entity");
    // The rebuild has made the new member's entity from its file, not just listed the name.
    EXPECT_NE(lpEditor->GetEntitySet()[3]->lpEntity, nullptr);
}
