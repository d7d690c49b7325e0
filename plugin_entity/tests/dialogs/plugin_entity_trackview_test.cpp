// The track view on a test window: the track kinds, the track menu chosen
// with real keys, the changes passed to the preview and the parent, the
// tick and the keys; then the scripts page's layouts and tree.
#include "plugin_entity_panels_test_support.h"

#include "plugin_entity_dialogs_scripts.h"
#include "plugin_entity_dialogs_trackview.h"

#include "ulmex_entitymanager_components.h"
#include "ulmex_entitymanager_entity.h"

#include "core_animation_set.h"
#include "core_gui_button.h"
#include "core_gui_sequencer.h"
#include "core_gui_tree.h"
#include "core_system_channelset.h"

#include <cwchar>

using namespace entitytest;

namespace
{
// One of these per case boots its own plug-in and opens its own window, so no tracks, cursor
// position or noted message carries over from the case before.
typedef TPanelOnWindow<CDialog_TrackView> CTrackPanel;
typedef TPanelOnWindow<CDialog_Scripts> CScriptsPanel;

// Opens the track menu as the sequencer's button does; a driver thread
// notes the menu's item ids and then presses Down iDowns times and Return
// (Escape for 0), the pointer kept off the menu.
std::vector<int> ChooseFromMenu(CTrackPanel& t, int iDowns)
{
    // Filled by the driver thread and read here only after Join, so it needs no lock.
    std::vector<int> kIds;
    RECT kButton{10, 10, 60, 30};
    // An earlier case may have left the real pointer where the menu opens.
    guitest::MovePointerToCorner();
    // The driver has to run before Send: a popup menu keeps its caller in a loop of its own until
    // it closes, so the thread that opens it cannot press the keys.
    guitest::CDriverThread kDriver([&] {
        HWND hMenu = guitest::WaitForMenuWindow();
        HMENU h = hMenu ? reinterpret_cast<HMENU>(SendMessageW(hMenu, 0x01E1 /* MN_GETHMENU */, 0, 0)) : nullptr;
        for (int i = 0; h && i < GetMenuItemCount(h); ++i)
        {
            // GetMenuItemID gives 0 for a separator and 0xFFFFFFFF for an item that opens a
            // submenu; both are left out. The menu carries each command one higher, so command 0
            // is item 1 and is not lost among the separators.
            const UINT id = GetMenuItemID(h, i);
            if (id != 0 && id != 0xFFFFFFFF)
                kIds.push_back(static_cast<int>(id) - 1);
        }
        // The first Down lands on the first item, so iDowns is a position counted from 1 in the
        // returned list.
        if (iDowns == 0)
            guitest::PressMenuKey(hMenu, VK_ESCAPE);
        else
            guitest::AnswerMenu(iDowns);
    });
    // Returns once the menu is closed; kButton is passed by address and lives until then.
    t.Send(GWM_Click, 0, reinterpret_cast<LPARAM>(&kButton));
    kDriver.Join();
    return kIds;
}

// Hands out the sequencer's own group, so a write through the pointer, such as a new title,
// changes the track itself.
CSys_ChannelSetData::CGroup* GroupOf(CGui_Sequencer* q, unsigned long g) { return q->GetSetData()->GetGroup(g); }
} // namespace

// All kinds are made on one panel, so the groups pile up in table order and each new one is found
// at the count taken just before it was made.
TEST(EntityTrackView, TrackKindsMakeTheirGroups)
{
    CTrackPanel t;
    CGui_Sequencer* q = t.kPanel.GetSequencer();
    ASSERT_NE(q, nullptr);
    EXPECT_FLOAT_EQ(q->GetMaxRange(), 5.0f);
    EXPECT_FLOAT_EQ(q->GetCurrentRange(), 0.1f);
    // dwLines and lpLast together pin the number of lines and the name at their end; dwSkin is
    // expected on the group and on each of its lines.
    const struct
    {
        const char* lpCode;
        const wchar_t* lpTitle;
        unsigned long dwSkin, dwLines;
        const wchar_t* lpLast;
    } kKinds[] = {{"ENTT", L"Entity Track", 1, 8, L"rotation_z"},  {"MESH", L"Mesh Track", 2, 9, L"opacity"},
                  {"LGHT", L"Light Track", 3, 4, L"radius"},       {"EFCT", L"Effect Track", 5, 3, L"opacity"},
                  {"FLAR", L"Lens Flare Track", 3, 3, L"opacity"}, {"GCAM", L"Camera track", 6, 9, L"roll"},
                  {"EVNT", L"Event Track", 3, 1, L"time"},         {"SOUN", L"Sound Track", 3, 2, L"volume"}};
    for (const auto& k : kKinds)
    {
        // The first letter goes into the highest byte: "MESH" becomes 0x4D455348, the literal the
        // later cases pass.
        const unsigned long dwCode = (static_cast<unsigned long>(k.lpCode[0]) << 24) | (k.lpCode[1] << 16) |
                                     (k.lpCode[2] << 8) | static_cast<unsigned long>(k.lpCode[3]);
        const unsigned long g = q->GetNumGroups();
        EXPECT_EQ(t.kPanel._Tracks_Create(dwCode), Res_Ok);
        // Stops the case here, since the lines below dereference the group at index g.
        ASSERT_EQ(q->GetNumGroups(), g + 1) << k.lpCode;
        CSys_ChannelSetData::CGroup* lpGroup = GroupOf(q, g);
        EXPECT_STREQ(lpGroup->kTitle.Get(), k.lpTitle);
        EXPECT_EQ(lpGroup->dwType, dwCode);
        EXPECT_EQ(lpGroup->dwSkin, k.dwSkin);
        ASSERT_EQ(q->GetNumLines(g), k.dwLines) << k.lpCode;
        EXPECT_STREQ(q->GetLineName(g, k.dwLines - 1), k.lpLast);
        for (unsigned long l = 0; l < k.dwLines; ++l)
        {
            CSys_ChannelSetData::CLine* lpLine = q->GetSetData()->GetLine(g, l);
            EXPECT_EQ(lpLine->dwSkin, k.dwSkin);
            // The line titled "color" has controller type 1, the others 0.
            EXPECT_EQ(lpLine->dwControllerType, std::wcscmp(lpLine->kTitle.Get(), L"color") == 0 ? 1u : 0u)
                << lpLine->kTitle.Get();
        }
    }
    // Group 2 is "LGHT", the third row. This makes sure the loop above met a "color" line at all.
    EXPECT_STREQ(q->GetLineName(2, 2), L"color");
    const unsigned long n = q->GetNumGroups();
    // The code reads "ABCD", which no row has. The call still answers Res_Ok, so only the group
    // count shows that nothing was made.
    EXPECT_EQ(t.kPanel._Tracks_Create(0x41424344), Res_Ok);
    EXPECT_EQ(q->GetNumGroups(), n) << "an unknown code adds nothing";
}

// Each choice works on the menu the choices before it left, so the steps cannot be reordered. The
// numbers passed are positions in the id list last expected.
TEST(EntityTrackView, TheMenuByRealKeys)
{
    CTrackPanel t;
    CGui_Sequencer* q = t.kPanel.GetSequencer();
    // Escape lists the items without choosing one, which the unchanged group count confirms.
    EXPECT_EQ(ChooseFromMenu(t, 0), (std::vector<int>{100, 0, 1, 2, 3, 4, 30}));
    EXPECT_EQ(q->GetNumGroups(), 0u);
    // The seventh and last item is id 30, the camera switch.
    ChooseFromMenu(t, 7);
    EXPECT_EQ(t.kPanel.GetAnimateCamera(), 1);
    // The first item, id 100, switches the additional groups on and lengthens the menu from 7 to
    // 18 items, which moves id 30 from position 7 to 18.
    ChooseFromMenu(t, 1);
    ASSERT_EQ(t.kPanel.GetShowAdditionalTrackGroups(), 1);
    EXPECT_EQ(ChooseFromMenu(t, 0),
              (std::vector<int>{100, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 65534, 30}));
    // Position 8 of the long list is id 6; choosing it adds no group.
    ChooseFromMenu(t, 8); // "Add Optics Group"
    EXPECT_EQ(q->GetNumGroups(), 0u);
    // Position 17 is id 65534, just before the camera switch; it adds no group either.
    ChooseFromMenu(t, 17); // "Add Animation Controller Group"
    EXPECT_EQ(q->GetNumGroups(), 0u);
    // Position 3 is id 1, the mesh track. Choosing it twice gives two groups of the same title;
    // they are not merged.
    ChooseFromMenu(t, 3);
    ChooseFromMenu(t, 3);
    ASSERT_EQ(q->GetNumGroups(), 2u);
    EXPECT_STREQ(q->GetGroupName(0), L"Mesh Track");
    EXPECT_STREQ(q->GetGroupName(1), L"Mesh Track");
    // The camera switch again, now at position 18; a second choice turns it back off.
    ChooseFromMenu(t, 18);
    EXPECT_EQ(t.kPanel.GetAnimateCamera(), 0);
}

// In GWM_Changed the first number is the control, 0 for the sequencer, and the second tells a
// moved cursor (1) from an edit (0). The case sends both kinds, without and with an animation set
// on the preview.
TEST(EntityTrackView, ChangesReachThePreviewAndTheParent)
{
    CTrackPanel t;
    CGui_Sequencer* q = t.kPanel.GetSequencer();
    CLevel* lpLevel = t.s->GetLevel();
    t.kPanel._Tracks_Create(0x4D455348); // MESH
    q->SetCurrentRange(0.75f);
    t.Send(GWM_Changed, 0, 1);
    EXPECT_EQ(t.kParent.kTypes, std::vector<unsigned long>{2}) << "without a set only the frame";

    CEngine_AnimationSetRef hSet;
    Host()->kAnimation.GetAnimationManager()->CreateResource(hSet, L"animations\\sequencer_sample.animation", 0, 3);
    ASSERT_TRUE(hSet.IsValid());
    // Counted before the preview gets the set, to tell later whether the set was left alone or
    // rebuilt.
    const unsigned long dwSampleGroups = hSet->GetGroups()->GetNumItems();
    // GetAnimation gives a reference, so this assignment puts the set on the preview.
    lpLevel->GetAnimation() = hSet;
    t.kParent.kTypes.clear();
    // With a set, the same message also carries the cursor's 0.75 to the preview's clock and gives
    // the set a length of 5, the sequencer's range in a fresh panel.
    t.Send(GWM_Changed, 0, 1);
    EXPECT_EQ(t.kParent.kTypes, std::vector<unsigned long>{2});
    EXPECT_FLOAT_EQ(lpLevel->GetTickCount(), 0.75f);
    EXPECT_FLOAT_EQ(lpLevel->GetAnimation()->GetLength(), 5.0f);
    EXPECT_EQ(lpLevel->GetAnimation()->GetGroups()->GetNumItems(), dwSampleGroups) << "a moved cursor rebuilds nothing";

    t.kParent.kTypes.clear();
    // An edit sends 3, 1 and 2 in that order, and the sample's groups give way to the single mesh
    // track of the sequencer.
    t.Send(GWM_Changed, 0, 0);
    EXPECT_EQ(t.kParent.kTypes, (std::vector<unsigned long>{3, 1, 2}));
    EXPECT_EQ(lpLevel->GetAnimation()->GetGroups()->GetNumItems(), 1u) << "an edit rebuilds the set";
    t.kParent.kTypes.clear();
    t.Send(GWM_Changed, 4, 0);
    EXPECT_TRUE(t.kParent.kTypes.empty()) << "another control";
}

// A key edit rebuilds the preview's set from the tracks; the preview, built
// again as the plug-in does on the panel's message 1, scales its mesh by the
// "scale" line of the group named after it.
TEST(EntityTrackView, APreviewMeshFollowsItsGroupsScaleLine)
{
    CTrackPanel t;
    CGui_Sequencer* q = t.kPanel.GetSequencer();
    CLevel* lpLevel = t.s->GetLevel();
    CEngine_AnimationSetRef hSet;
    Host()->kAnimation.GetAnimationManager()->CreateResource(hSet, L"animations\\sequencer_sample.animation", 0, 3);
    ASSERT_TRUE(hSet.IsValid());
    // The preview needs a set before the edit below: without one, a change sends the parent only
    // the frame message.
    lpLevel->GetAnimation() = hSet;
    t.kPanel._Tracks_Create(0x4D455348); // MESH
    ASSERT_EQ(q->GetNumGroups(), 1u);
    // The title ties the track to the mesh, whose "nodename" below is "box" as well. It has to be
    // set before the GWM_Changed that rebuilds the set from the tracks.
    GroupOf(q, 0)->kTitle = L"box";
    // Stays 0xFFFFFFFF when no line is called "scale", which the assertion after the loop catches.
    unsigned long dwScale = 0xFFFFFFFF;
    for (unsigned long l = 0; l < q->GetNumLines(0); ++l)
        if (std::wcscmp(q->GetLineName(0, l), L"scale") == 0)
            dwScale = l;
    ASSERT_NE(dwScale, 0xFFFFFFFFu);
    struct SKey
    {
        float t, v;
    };
    // A scalar line keeps its value in the fourth float; the first three stay 0. The scale runs
    // from 1 at 0 s to 3 at 1 s.
    TChannelList<float, 4> kKeys;
    for (const SKey& k : {SKey{0.0f, 1.0f}, SKey{1.0f, 3.0f}})
    {
        TChannelList<float, 4>::SData* d = kKeys.Add();
        d->fTime = k.t;
        d->fValue[0] = d->fValue[1] = d->fValue[2] = 0.0f;
        d->fValue[3] = k.v;
    }
    ASSERT_EQ(q->SetLineChannel(0, dwScale, &kKeys), Res_Ok);
    t.kParent.kTypes.clear();
    t.Send(GWM_Changed, 0, 0);
    ASSERT_EQ(t.kParent.kTypes, (std::vector<unsigned long>{3, 1, 2}));

    Graph g;
    const unsigned long r = AddNode(g, L"Scene Root");
    const unsigned long e = AddNode(g, L"Entity", r);
    SetText(g, e, L"nodename", L"top");
    SetFloat(g, e, L"vs_right_x", 1.0f);
    SetFloat(g, e, L"vs_up_y", 1.0f);
    SetFloat(g, e, L"vs_front_z", 1.0f);
    const unsigned long m = AddNode(g, L"Mesh", e);
    SetText(g, m, L"modelfile", L"models\\editor\\box.model");
    SetText(g, m, L"nodename", L"box");
    ASSERT_EQ(lpLevel->CreateFromMemory(&g), Res_Ok);
    CLevel::EntityNode* lpTop = lpLevel->GetEntity();
    ASSERT_NE(lpTop, nullptr);
    auto* lpMesh = lpTop->GetMeshComponentByName(L"box");
    ASSERT_NE(lpMesh, nullptr);
    // Halfway between the keys the scale is 1 + 0.5 * (3 - 1) = 2; at 1 s it is the last key's 3.
    for (const SKey& k : {SKey{0.5f, 2.0f}, SKey{1.0f, 3.0f}})
    {
        // The time is set first, then a step of 0 applies the animation at just that time.
        lpLevel->SetCurrentTime(k.t);
        lpLevel->MoveTime(CMath_Vector3(0.0f, 0.0f, 0.0f), 0.0f);
        EXPECT_NEAR(lpMesh->vScale.x, k.v, 1e-3f) << "at " << k.t << " s";
        EXPECT_NEAR(lpMesh->vScale.z, k.v, 1e-3f) << "at " << k.t << " s";
    }
}

TEST(EntityTrackView, TickAndKeys)
{
    CTrackPanel t;
    CGui_Sequencer* q = t.kPanel.GetSequencer();
    const float fBefore = q->GetCurrentRange();
    // A step of 5 s moves a cursor at 0.1 to 0.116, not to 5.1, and the preview's clock lands on
    // the same value.
    t.kPanel.MoveTime(5.0f);
    EXPECT_NEAR(q->GetCurrentRange(), fBefore + 0.016f, 1e-6f) << "one tick whatever the step";
    EXPECT_FLOAT_EQ(t.s->GetLevel()->GetTickCount(), q->GetCurrentRange());

    MSG m;
    // Takes out a quit message left from before, which would make the check after 'A' fail.
    while (PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
    {
    }
    EXPECT_EQ(t.kPanel.ProcessKeyboardInput(t.Page(), 'A', 1), Res_Ok);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    // 0x78 is VK_F9. It is sent by both routes, the 3D view's callback and the keyboard handler,
    // and both answer Res_Error.
    EXPECT_EQ(t.kPanel.GuiMessageCallback3D(t.Page(), WM_KEYDOWN, 0x78, 0), Res_Error);
    EXPECT_EQ(t.kPanel.ProcessKeyboardInput(t.Page(), 0x78, 1), Res_Error);
    EXPECT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "F9 posts the quit message";
    // A quit message left in the queue could end a message loop of a later case on this thread.
    while (PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
    {
    }
    // Clears the focus, so that the page can only have it afterwards because of the click.
    SetFocus(nullptr);
    EXPECT_EQ(t.kPanel.GuiMessageCallback3D(t.Page(), WM_LBUTTONDOWN, 0, 0), Res_Error);
    EXPECT_EQ(GetFocus(), t.Page());
}

// Checks the layout with the tree hidden, opens the tree with a real click, checks the new layout,
// then fills the tree and walks it.
TEST(EntityScripts, LayoutsAndTheTree)
{
    CScriptsPanel p(900, 500);
    CGui_Window* w = p.lpWindow;
    CGui_Button* lpToggle = dynamic_cast<CGui_Button*>(w->GetControl(1));
    ASSERT_NE(lpToggle, nullptr);
    CGui_Window* lpEditor = w->GetControl(3);
    CGui_Tree* lpTree = p.kPanel.GetTree();
    ASSERT_NE(lpEditor, nullptr);
    ASSERT_NE(lpTree, nullptr);
    // A control's place as {x, y, width, height} in the page's client area. GetWindowRect answers
    // in screen coordinates, so the corner is converted; the size needs no conversion.
    auto At = [&](CGui_Window* c) {
        RECT r;
        GetWindowRect(c->GetHwnd(), &r);
        POINT q = {r.left, r.top};
        ScreenToClient(p.Page(), &q);
        return std::vector<long>{q.x, q.y, r.right - r.left, r.bottom - r.top};
    };
    const long W = w->GetWidth(), H = w->GetHeight();
    EXPECT_EQ(lpToggle->GetPressed(), 0);
    EXPECT_FALSE(IsWindowVisible(lpTree->GetHwnd()));
    // With the tree hidden, the editor starts at 34, where the button ends: 2 + 32.
    EXPECT_EQ(At(lpEditor), (std::vector<long>{34, 0, W - 34, H}));
    EXPECT_EQ(At(lpToggle), (std::vector<long>{2, 2, 32, 24}));

    SetForegroundWindow(p.Page());
    // The button's middle: 2 + 32 / 2 = 18 and 2 + 24 / 2 = 14. The click needs the page in front
    // and takes effect only once messages are pumped.
    guitest::Click(guitest::ClientToScreenPoint(p.Page(), 18, 14));
    ASSERT_TRUE(guitest::PumpUntil([&] { return IsWindowVisible(lpTree->GetHwnd()) != 0; })) << "a click checks the toggle";
    EXPECT_EQ(lpToggle->GetPressed(), 1);
    EXPECT_TRUE(IsWindowVisible(lpTree->GetHwnd()));
    // The open tree starts at 28, below the button's end at 26, and is 450 wide; the editor moves
    // right to make room.
    EXPECT_EQ(At(lpTree), (std::vector<long>{0, 28, 450, H - 28}));
    EXPECT_EQ(At(lpEditor), (std::vector<long>{450, 0, W - 450, H}));

    // Filled twice on purpose: the counts of one folder and one key below show that a second call
    // replaces the entries and does not add to them.
    EXPECT_EQ(p.kPanel.UpdateTree_Scripts(), Res_Ok);
    EXPECT_EQ(p.kPanel.UpdateTree_Scripts(), Res_Ok);
    TTree<SGui_TreeData>* t = lpTree->GetTree();
    // The tree has a current folder, and counts, names and keys are those of that folder, hence
    // the walk from the root down.
    t->GoToRootFolder();
    ASSERT_EQ(t->GetNumSubFolders(), 1u);
    EXPECT_STREQ(t->GetSubFolderName(0)->Get(), L"Level Scripts");
    ASSERT_EQ(t->GoToSubFolder(0), Res_Ok);
    ASSERT_EQ(t->GetNumKeys(), 1u);
    EXPECT_STREQ(t->GetKeyName(0)->Get(), L"Level Script");
    EXPECT_STREQ(t->GetKey(0)->kText.Get(), L" []");
    EXPECT_EQ(t->GetKey(0)->iIcon, 215);
    EXPECT_NE(t->GetCurrentFolderUserData() & 64, 0u);
    t->GoToRootFolder();
    // A panel never given a parent, common panel or window has no tree to fill and must refuse.
    CDialog_Scripts kBare;
    EXPECT_EQ(kBare.UpdateTree_Scripts(), Res_Error);
}
