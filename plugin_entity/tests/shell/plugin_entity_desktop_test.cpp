// The tool window: its controls as made, their layout at two sizes, the
// commands clicked with the mouse, and the highlight of grid size and mode.
#include "plugin_entity_test_support.h"

#include "core_gui_button.h"
#include "core_gui_tab.h"
#include "core_gui_window.h"

#include <cmath>

using namespace entitytest;

namespace
{
// Returns null both when the page has no control with this number and when the control is not a
// button.
CGui_Button* ButtonOf(unsigned long dwID) { return dynamic_cast<CGui_Button*>(Host()->lpToolPage->GetControl(dwID)); }

// The control's place in the tool page.
RECT PlaceOf(unsigned long dwID)
{
    RECT r{};
    CGui_Window* c = Host()->lpToolPage->GetControl(dwID);
    if (!c)
        return r;
    GetWindowRect(c->GetHwnd(), &r);
    // A null source window means screen coordinates, which is what GetWindowRect returns. The
    // rectangle is passed as two points, so both corners are converted.
    MapWindowPoints(nullptr, Host()->lpToolPage->GetHwnd(), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// A real click on the control's centre.
void ClickControl(unsigned long dwID)
{
    const RECT r = PlaceOf(dwID);
    guitest::Click(guitest::ClientToScreenPoint(Host()->lpToolPage->GetHwnd(), (r.left + r.right) / 2,
                                                (r.top + r.bottom) / 2));
    // The messages of the click are worked off before returning, so the caller can check the
    // effect of the command on the next line.
    guitest::PumpIdle();
}

// The top byte is masked off, leaving 0xRRGGBB. A missing button gives 0xFFFFFFFF, which no masked
// colour can equal, so it can never pass for a highlighted one.
unsigned long BackOf(unsigned long dwID)
{
    CGui_Button* b = ButtonOf(dwID);
    return b ? b->GetBackColor().GetDword() & 0xFFFFFF : 0xFFFFFFFF;
}

bool Near(const CMath_Vector3& a, const CMath_Vector3& b) { return Magnitude(a - b) < 1e-5f; }

} // namespace

TEST(EntityDesktop, ControlTable)
{
    SToolWindow kShown;
    CBooted s;
    const struct
    {
        unsigned long dwID;
        const wchar_t* lpCaption;
        unsigned long dwIcon;
        int bCheck;
    } kControls[] = {
        {0, L"Menu", 167, 0},          {1, L"", 217, 0},           {6, L"Camera", 167, 0},
        {8, L"", 0xFFFFFFFF, 0},       {9, L"Mode", 0xFFFFFFFF, 0}, {10, L"Add", 193, 0},
        {13, L"Sel", 58, 0},           {15, L"Set Grid In Model Origin", 314, 0},
        {19, L"Set Grid To Entity", 194, 0},
        {20, L"Lower Grid", 2, 0},     {47, L"Reset Grid", 0xFFFFFFFF, 0}, {23, L"0.25", 267, 0},
        {28, L"6.0", 267, 0},          {29, L"Snaping", 0xFFFFFFFF, 0},    {30, L"Snap To Grid", 0xFFFFFFFF, 0},
        {34, L"Left", 35, 0},          {35, L"Right", 34, 0},               {38, L"45' CW", 0xFFFFFFFF, 0},
        {40, L"Flip Vertical", 3, 0},  {42, L"White Light", 0xFFFFFFFF, 1}, {45, L"Show Raycast", 0xFFFFFFFF, 0},
        {46, L"Reload Effects", 3, 0},
    };
    for (const auto& c : kControls)
    {
        CGui_Button* b = ButtonOf(c.dwID);
        ASSERT_NE(b, nullptr) << "control " << c.dwID;
        // Get may return null for a control without a caption. A wstring must not be built from
        // null, so an empty string takes its place.
        const CSys_String k = b->GetText();
        EXPECT_EQ(std::wstring(k.Get() ? k.Get() : L""), c.lpCaption) << "control " << c.dwID;
        EXPECT_EQ(b->GetIcon(), c.dwIcon) << "control " << c.dwID;
        // "White Light" is the only button in the table that starts pressed; a first click on it
        // therefore turns it off.
        EXPECT_EQ(b->GetPressed() != 0, c.bCheck != 0) << "control " << c.dwID;
    }
    ASSERT_NE(s->GetTab(), nullptr);
    const wchar_t* const kTabs[] = {L"Entity Editor", L"Track View", L"Entity Attachment Editor",
                                    L"Entity Animated Object Editor", L"Entity Scripts Design"};
    CGui_TabLine* lpLine = s->GetTab()->GetTabLine();
    ASSERT_NE(lpLine, nullptr);
    ASSERT_EQ(lpLine->GetNumTabs(), 5u);
    for (unsigned long i = 0; i < 5; ++i)
    {
        EXPECT_EQ(std::wstring(lpLine->GetTabData(i)->kText.Get()), kTabs[i]);
        EXPECT_EQ(lpLine->GetTabData(i)->dwIcon, 11u);
    }
    EXPECT_NE(s->GetEntityDesign()->GetNodeWorkspace(), nullptr);
    EXPECT_NE(s->GetTrackView()->GetSequencer(), nullptr);
}

TEST(EntityDesktop, LayoutAtTwoSizes)
{
    SToolWindow kShown;
    CBooted s;
    // The second width is narrower, so the controls must also follow when the page shrinks. The
    // button column stays the same at both widths; only the filler and the tab depend on iWidth.
    for (int iWidth : {700, 520})
    {
        Host()->lpToolPage->SetPosition(0, 0, iWidth, 560);
        guitest::PumpIdle();
        const RECT kMenu = PlaceOf(0), kSep = PlaceOf(1), kFill = PlaceOf(8);
        EXPECT_EQ(kMenu.left, 0);
        EXPECT_EQ(kMenu.bottom - kMenu.top, 21);
        EXPECT_EQ(kSep.left, kMenu.right);
        EXPECT_EQ(kSep.right - kSep.left, 5);
        EXPECT_EQ(kFill.right, iWidth) << "the filler reaches the right edge";
        const struct
        {
            // Rows are 26 pixels apart and buttons 24 high, which leaves a gap of 2. A full button
            // is 130 wide. Two half buttons of 64 with 2 between them fill the same width, so the
            // second starts at 2 + 64 + 2 = 68.
            unsigned long dwID;
            int x, y, w;
        } kRows[] = {{9, 2, 26, 130},   {10, 2, 52, 64},   {11, 68, 52, 64},  {20, 2, 130, 130},
                     {23, 2, 208, 64},  {28, 68, 260, 64}, {30, 2, 312, 130}, {34, 2, 416, 64},
                     {39, 68, 468, 64}, {45, 2, 624, 130}, {47, 2, 650, 130}, {46, 2, 676, 130}};
        for (const auto& r : kRows)
        {
            const RECT k = PlaceOf(r.dwID);
            EXPECT_EQ(k.left, r.x) << "control " << r.dwID;
            EXPECT_EQ(k.top, r.y) << "control " << r.dwID;
            EXPECT_EQ(k.right - k.left, r.w) << "control " << r.dwID;
            EXPECT_EQ(k.bottom - k.top, 24) << "control " << r.dwID;
        }
        const RECT kTab = PlaceOf(CPluginSystem::Control_Tab);
        // The tab starts 2 pixels right of the button column, 2 + 130 + 2 = 134, and ends 2 before
        // the page's edge: at width 700 it is 564 wide and ends at 698. Vertically it runs from 23
        // to 558.
        EXPECT_EQ(kTab.left, 134);
        EXPECT_EQ(kTab.top, 23);
        EXPECT_EQ(kTab.right - kTab.left, iWidth - 136);
        EXPECT_EQ(kTab.bottom - kTab.top, 560 - 25);
    }
}

TEST(EntityDesktop, ClickedCommands)
{
    SToolWindow kShown;
    CBooted s;
    // This pointer shows the live placement space, which the clicks below change. The commands run
    // in one sequence and each check builds on the state left by the clicks before it.
    CMath_VectorSpace* vs = s->GetPlacementSpace();
    ClickControl(23); // grid size 0.25
    EXPECT_EQ(s->GetGridSize(), 0.25f);
    ClickControl(20); // "Lower Grid"
    EXPECT_NEAR(s->GetGridSpace()->kPosition.y, -0.25f, 1e-6f);
    ClickControl(21);
    // Control 21 raises the grid by one step of 0.25. Two clicks take it from -0.25 through 0 to
    // 0.25.
    ClickControl(21);
    EXPECT_NEAR(s->GetGridSpace()->kPosition.y, 0.25f, 1e-6f);
    ClickControl(47);
    EXPECT_EQ(s->GetGridSpace()->kPosition.y, 0.0f) << "Reset Grid";
    ClickControl(34); // "Left"
    // A copy, because vs itself changes with the next click. "Left" sets a fixed direction instead
    // of turning further, so a second click must give the same axes.
    const CMath_VectorSpace kOnce = *vs;
    EXPECT_TRUE(Near(kOnce.kFront, CMath_Vector3(-1, 0, 0)));
    ClickControl(34);
    EXPECT_TRUE(Near(vs->kRight, kOnce.kRight) && Near(vs->kFront, kOnce.kFront)) << "twice equals once";
    ClickControl(40); // "Flip Vertical"
    EXPECT_TRUE(Near(vs->kUp, CMath_Vector3(0, -1, 0)));
    ClickControl(40);
    EXPECT_TRUE(Near(vs->kRight, kOnce.kRight) && Near(vs->kUp, kOnce.kUp) && Near(vs->kFront, kOnce.kFront));
    ClickControl(38); // "45' CW"
    EXPECT_FALSE(Near(vs->kFront, kOnce.kFront));
    // Control 39 turns the other way by the same angle and has to bring the front back to where it
    // was.
    ClickControl(39);
    EXPECT_TRUE(Near(vs->kFront, kOnce.kFront));
    ClickControl(13); // "Sel"
    EXPECT_EQ(s->GetLevel()->GetCurrentEditMode(), 3u);
    ClickControl(42); // "White Light" off
    EXPECT_EQ(s->GetWhiteLight(), 0);
    ClickControl(30);
    EXPECT_EQ(s->GetSnap(0), 1);
    ClickControl(45);
    EXPECT_EQ(s->bShowRaycast, 1);
    ClickControl(43);
    EXPECT_EQ(s->GetLevel()->GetShowAABB(), 1);
    ClickControl(44); // "Play Sounds" keeps its own state only
    EXPECT_EQ(ButtonOf(44)->GetPressed(), 1);
}

TEST(EntityDesktop, HighlightNeedsASelectedNode)
{
    SToolWindow kShown;
    CBooted s;
    CGui_NodeWorkspace* w = s->GetEntityDesign()->GetNodeWorkspace();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(s->GetEntityDesign()->GetSelectedNodeIndex(), 0xFFFFFFFFu) << "an empty workspace selects nothing";
    // The colour before any click is the reference, so the check does not depend on what the plain
    // colour is.
    const unsigned long dwPlain = BackOf(24);
    ClickControl(24); // grid size 0.5
    EXPECT_EQ(s->GetGridSize(), 0.5f);
    EXPECT_EQ(BackOf(24), dwPlain) << "no highlight without a selected node";
    ShowRootOnly(w);
    w->ActivateNode(0);
    ASSERT_EQ(s->GetEntityDesign()->GetSelectedNodeIndex(), 0u);
    ClickControl(25); // grid size 1.0
    ClickControl(11); // "Move"
    // Comparing both sides as truth values requires the highlight on button 25 and its absence on
    // the other five. The mode was clicked after the grid size, so this also shows that the two
    // groups do not clear each other.
    for (unsigned long id = 23; id <= 28; ++id)
        EXPECT_EQ(BackOf(id) == 0xD7D7D7, id == 25) << "grid button " << id;
    for (unsigned long id : {10ul, 11ul, 12ul, 13ul, 15ul, 16ul, 17ul, 18ul, 19ul})
        EXPECT_EQ(BackOf(id) == 0xD7D7D7, id == 11) << "mode button " << id;
}
