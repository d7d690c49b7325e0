// Editing in the node workspace with real mouse and key input: selecting
// and changing arguments, links and link picking (pixels read back), node
// drags with the grid snap, the zoom wheel, the template menu, the toolbar
// with its dialogs and the tools menu's node screenshots.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core_gui.h"
#include "core_gui_nodeworkspace.h"
#include "core_system_text.h"
#include "core_test_files.h"
#include "core_test_gui.h"

using namespace guitest;

namespace
{
typedef CGui_NodeWorkspace NW;

// The tests refer to these entries by position, so their order matters: Mix is template 0, Pair 1
// and the one with the path-like title 2. Within Mix the arguments f, i, b and t are sub-indexes 0
// to 3, and A and B are inputs 0 and 1. The user data 0 of i goes with the enumeration e0, e1, e2
// that its popup offers.
const char* const kTemplates = R"({
addfragment:
{
title: Mix
type: 0
addout:
{
text: Out
icon: 5
}
addout:
{
text: Alpha
icon: 6
}
addin:
{
text: A
icon: 45
}
addin:
{
text: B
icon: 46
}
addarg:
{
setname: f
settype: float
setdata: 0.5
}
addarg:
{
setname: i
settype: int
setdata: 1
adduserdata: 0
}
addarg:
{
setname: b
settype: bool
setdata: 0
}
addarg:
{
setname: t
settype: char
setdata: x
}
}
addfragment:
{
title: Pair
type: 0
addout:
{
text: Out
icon: 5
}
addin:
{
text: In
icon: 45
}
}
addfragment:
{
title: up/../Hidden
type: 0
addout:
{
text: Out
icon: 5
}
addin:
{
text: In
icon: 45
}
}
addenumlist:
{
addenum: e0
addenum: e1
addenum: e2
}
}
)";

// One window for the whole suite: destroying a visible window is slow here.
struct SShared
{
    // Builds what the whole suite shares; a root path that is already set is kept, and RootFile
    // reads it back later.
    SShared() : kHost(0, 0, 700, 500)
    {
        // The dialogs keep to the root folder: the working folder here.
        if (!GetRootPath()[0])
        {
            wchar_t szFolder[MAX_PATH];
            GetCurrentDirectoryW(MAX_PATH, szFolder);
            SetRootPath(szFolder);
        }
        // The workspace loads templates from a path, so the text is written to a file first. The
        // path is kept because SetUp loads it again before each test.
        std::string s(kTemplates);
        kTemplatePath = kFiles.WithBytes(L"nodeedit.nwscript", std::vector<unsigned char>(s.begin(), s.end()));
        lpWs = kHost.lpWindow->AddNodeWorkspace(5, 0, 0);
        lpWs->SetPosition(0, 0, 700, 500);
        // Attached to the parent window, as the workspace reports changes and argument menus
        // there; the tests count those notices.
        kNotes.Attach(kHost.lpWindow);
    }
    // Members are destroyed in reverse order, so the notifications go before the window they are
    // attached to, and the window goes before the test files.
    CTestFiles kFiles;
    CHost kHost;
    NW* lpWs;
    SNotifications kNotes;
    std::wstring kTemplatePath;
};

// The tests share one window and one workspace, so nothing is isolated by construction: SetUp has
// to undo whatever an earlier test left behind. A test that changes a further workspace setting
// needs a matching reset there.
class NodeEditing : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s = new SShared; }
    static void TearDownTestSuite()
    {
        delete s;
        s = nullptr;
    }
    void SetUp() override
    {
        lpWs = s->lpWs;
        // Reloading comes first because the next line edits the loaded list; the flag cleared
        // there keeps template 2 off the right-click menu.
        lpWs->LoadInitDataFromFile(s->kTemplatePath.c_str());
        lpWs->GetFragmentList()[2]->bMenu = 0;
        lpWs->Clear();
        // Earlier tests end with another style, a locked workspace, flags set or a changed zoom.
        // With one unit per pixel and origin 0, logical points and window pixels are the same
        // numbers, which the coordinates in the tests rely on.
        lpWs->SetType(0);
        lpWs->SetLocked(0);
        lpWs->SetFlags(0);
        lpWs->SetUnitsPerPixel(1.0f, 1.0f);
        lpWs->SetWorkspaceOrigin(0.0f, 0.0f);
        // Key input goes to the foreground window, so the host must be in front. The cursor is
        // then parked in the bottom right corner, away from where the tests put their nodes.
        SetForegroundWindow(s->kHost.Hwnd());
        MoveTo(CHost::At(lpWs, 690, 490));
        PumpIdle();
        // Cleared last, so notices caused by the reset itself are not counted by the test.
        s->kNotes.Clear();
    }
    // A node of a template with its corner at a logical point (zoom 1, origin 0).
    unsigned long Add(unsigned long dwTemplate, int x, int y, int bExtruded = 0)
    {
        lpWs->AddFragmentToNodeWorkspace(dwTemplate, x, y, bExtruded);
        // The new node is taken to be the last in the graph, so the first Add after Clear returns
        // 0 and the second returns 1.
        return lpWs->GetGraph()->GetNumItems() - 1;
    }
    const NW::CNodeRenderCache* Cache(unsigned long i) { return lpWs->GetNodeRenderCache(i); }
    // A point of node i with the hit code and sub-index, in window pixels.
    POINT Find(unsigned long i, unsigned long dwCode, unsigned long dwSub)
    {
        // The hit test takes a non-const pointer while Cache returns a const one.
        NW::CNodeRenderCache* c = const_cast<NW::CNodeRenderCache*>(Cache(i));
        // Scans downwards in five columns; for a width of 200 these are 20, 95, 105, 160 and 190.
        // Each row is probed two pixels lower to stay off the upper edge of a hit area, except
        // where that would leave the node: with height 60, py 57 probes 59 but py 58 probes 58.
        // The point returned is the very point that was probed.
        for (int py = 0; py < c->iHeight; ++py)
            for (int px : {20, c->iWidth / 2 - 5, c->iWidth / 2 + 5, c->iWidth - 40, c->iWidth - 10})
            {
                unsigned long dwGot = 0, dwGotSub = 0;
                lpWs->GetLook(c)->GetPointData(c, px, py + 2 < c->iHeight ? py + 2 : py, &dwGot, &dwGotSub);
                if (dwGot == dwCode && (dwSub == NW::None || dwGotSub == dwSub))
                    return POINT{c->x + px, c->y + (py + 2 < c->iHeight ? py + 2 : py)};
            }
        // This failure does not stop the test: the caller goes on with the point (0, 0) and may
        // click there, so later failures can follow from this one.
        ADD_FAILURE() << "no point with code " << dwCode;
        return POINT{0, 0};
    }
    void ClickAt(POINT k)
    {
        // The click only reaches the queue; the messages have to be pumped on this thread before a
        // test can read the result.
        Click(CHost::At(lpWs, k.x, k.y));
        PumpIdle();
    }
    void KeyTap(WORD wKey)
    {
        Tap(wKey);
        PumpIdle();
    }
    CSys_Argument* Argument(unsigned long i, const wchar_t* lpName)
    {
        // The node and the name must exist, since callers use the result without a check.
        return lpWs->GetGraph()->GetNode(i)->GetDataByName(lpName, 0);
    }
    unsigned long Link(unsigned long i, unsigned long j, unsigned long* lpPin = nullptr)
    {
        // Both start as None, so a slot for which GetLink writes nothing reads as not linked.
        unsigned long t = NW::None, p = NW::None;
        lpWs->GetGraph()->GetNode(i)->GetLink(j, &t, &p);
        if (lpPin)
            *lpPin = p;
        return t;
    }
    // Opens a menu with a right click or a toolbar click while a driver
    // presses Down n times and Enter (n < 0: Escape); the menu's item ids.
    std::vector<unsigned long> DriveMenu(std::function<void()> kOpen, int iDowns)
    {
        // The driver thread fills the ids and the answer flag; this thread reads them only after
        // Join, so they need no lock.
        std::vector<unsigned long> kIds;
        bool bAnswered = false;
        // Tells the pumping thread that the driver has finished, so it is accessed with
        // interlocked calls while both threads run.
        volatile LONG bDriverDone = 0;
        CDriverThread kDriver([&]() {
            if (HWND hMenu = WaitForMenuWindow())
            {
                // The ids must be collected before the menu is answered, because the answer closes
                // it. The message is handled by the thread that runs the menu's modal loop.
                HMENU h = reinterpret_cast<HMENU>(SendMessageW(hMenu, 0x01E1 /* MN_GETHMENU */, 0, 0));
                for (int k = 0; h && k < GetMenuItemCount(h); ++k)
                    kIds.push_back(GetMenuItemID(h, k));
                bAnswered = AnswerMenu(iDowns < 0 ? 0 : iDowns, iDowns < 0 ? VK_ESCAPE : VK_RETURN);
            }
            // Set even when no menu appeared, so the pump below ends without waiting for its
            // limit.
            InterlockedExchange(&bDriverDone, 1);
        });
        // The menu belongs to this thread: it opens while kOpen or the pump dispatches the click,
        // and its modal loop then holds this thread until the driver answers. That is why the keys
        // come from a second thread.
        kOpen();
        PumpUntil([&]() { return InterlockedCompareExchange(&bDriverDone, 0, 0) == 1; }, 20000);
        EXPECT_TRUE(kDriver.Join());
        EXPECT_TRUE(bAnswered);
        // Lets the chosen command take effect before the caller looks at the graph.
        PumpIdle();
        return kIds;
    }
    void RightClick(int x, int y)
    {
        MoveTo(CHost::At(lpWs, x, y));
        SendMouse(MOUSEEVENTF_RIGHTDOWN);
        SendMouse(MOUSEEVENTF_RIGHTUP);
    }
    bool MenuOpens(int x, int y)
    {
        bool bOpened = false;
        // Used mainly to show that no menu comes up, so the driver waits a limited time. If one
        // does open, Escape closes it; otherwise its modal loop would hold the pump below.
        CDriverThread kDriver([&]() {
            HWND hMenu = WaitForMenuWindow(1500);
            bOpened = hMenu != nullptr;
            if (hMenu)
                Tap(VK_ESCAPE);
        });
        RightClick(x, y);
        PumpIdle(100, 2500);
        // The result is written by the driver and may be read only after this join.
        kDriver.Join();
        return bOpened;
    }
    static std::wstring RootFile(const wchar_t* lpName) { return std::wstring(GetRootPath()) + L"\\" + lpName; }

    static SShared* s;
    NW* lpWs = nullptr;
};
SShared* NodeEditing::s = nullptr;

// Pixels of a 32-bit TGA as 0xRRGGBB, top row first; empty when unreadable.
std::vector<unsigned long> ReadTga(const std::wstring& kPath, int& w, int& h)
{
    std::vector<unsigned char> b = CTestFiles::Read(kPath);
    std::vector<unsigned long> kPixels;
    // The header takes 18 bytes and only 32 bits per pixel are accepted. Leaving here does not
    // touch w and h, whereas the size check below leaves them set even though the result is empty.
    if (b.size() < 18 || b[16] != 32)
        return kPixels;
    w = b[12] | (b[13] << 8);
    h = b[14] | (b[15] << 8);
    // Byte 0 is the length of the id field between header and pixels; the file must hold all three
    // parts before any pixel is read.
    if (b.size() < 18u + b[0] + 4u * w * h)
        return kPixels;
    bool bTopDown = (b[17] & 0x20) != 0;
    kPixels.resize(static_cast<size_t>(w) * h);
    const unsigned char* p = b.data() + 18 + b[0];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const unsigned char* q = p + 4 * (static_cast<size_t>(y) * w + x);
            // Rows stored bottom up are turned over: with h = 3, file row 0 lands in row 2. Bytes
            // come as blue, green, red, alpha; alpha is dropped so that values compare directly
            // with WindowPixel.
            kPixels[static_cast<size_t>(bTopDown ? y : h - 1 - y) * w + x] = (q[2] << 16) | (q[1] << 8) | q[0];
        }
    return kPixels;
}
} // namespace

// The Delete key belongs to the edit line while an argument is selected and to the node otherwise;
// the test goes through both states.
TEST_F(NodeEditing, DeleteWaitsForNoSelectedArgumentAndInsertCopies)
{
    unsigned long a = Add(0, 100, 100, 1);
    ClickAt(Find(a, NW::Hit_Argument, 3)); // the text argument
    ASSERT_EQ(lpWs->GetSelectedSubNode(), 3u);
    KeyTap(VK_DELETE);
    EXPECT_EQ(lpWs->GetGraph()->GetNumItems(), 1u);
    EXPECT_STREQ(Argument(a, L"t")->GetString(), L"x"); // Delete at the end of the line removed nothing
    // A click on the title ends the argument selection but keeps the node selected, which Insert
    // needs in order to copy it.
    ClickAt(Find(a, NW::Hit_Title, NW::None));
    EXPECT_EQ(lpWs->GetSelectedSubNode(), NW::None);
    KeyTap(VK_INSERT);
    ASSERT_EQ(lpWs->GetGraph()->GetNumItems(), 2u);
    EXPECT_EQ(Cache(1)->x, Cache(0)->x + 40);
    s->kNotes.Clear();
    // Key down and key up are sent apart to show that the node goes on release, not on press.
    Key(VK_DELETE, false);
    PumpIdle();
    EXPECT_EQ(lpWs->GetGraph()->GetNumItems(), 2u) << "deleted on key down";
    Key(VK_DELETE, true);
    PumpIdle();
    EXPECT_EQ(lpWs->GetGraph()->GetNumItems(), 1u);
    EXPECT_EQ(lpWs->GetSelectedNode(), NW::None);
    EXPECT_GE(s->kNotes.Count(GWM_Changed), 1);
    // Locked: the keys delete nothing.
    lpWs->ActivateNode(0);
    lpWs->SetLocked(1);
    KeyTap(VK_DELETE);
    EXPECT_EQ(lpWs->GetGraph()->GetNumItems(), 1u);
}

TEST_F(NodeEditing, ArgumentsChangeByClickWheelAndTab)
{
    unsigned long a = Add(0, 100, 100, 1);
    POINT kBool = Find(a, NW::Hit_Argument, 2);
    // The flag starts at 0 and each step flips it once: click 1, wheel 0, Tab 1. Tab also moves
    // the selection on to the next argument.
    ClickAt(kBool);
    EXPECT_EQ(Argument(a, L"b")->GetBool(), 1) << "the row click flips";
    Wheel(CHost::At(lpWs, kBool.x, kBool.y), 120);
    PumpIdle();
    EXPECT_EQ(Argument(a, L"b")->GetBool(), 0) << "the wheel flips";
    KeyTap(VK_TAB);
    EXPECT_EQ(Argument(a, L"b")->GetBool(), 1) << "Tab commits by flipping";
    EXPECT_EQ(lpWs->GetSelectedSubNode(), 3u);
    KeyTap(VK_TAB); // text "x" committed, wraps to the float
    EXPECT_EQ(lpWs->GetSelectedSubNode(), 0u);
    EXPECT_STREQ(lpWs->GetArgumentEditLine()->Get(), L"0.500000");

    // The wheel steps numbers by 0.1 and 1 and writes the edit line.
    Wheel(CHost::At(lpWs, kBool.x, kBool.y), 120);
    PumpIdle();
    // The cursor is still over the row of b, yet f changes: the wheel acts on the selected
    // argument, not on the one under the cursor. 0.5 + 0.1 gives 0.6 only approximately in float,
    // hence the tolerance.
    EXPECT_NEAR(Argument(a, L"f")->GetFloat(), 0.6f, 1e-5f);
    EXPECT_STREQ(lpWs->GetArgumentEditLine()->Get(), L"0.600000");
    // Typed text: a number is taken by Enter, a non-number keeps the value.
    for (int k = 0; k < 10; ++k)
        Tap(VK_BACK);
    // The old text 0.600000 has eight characters, so ten Backspaces empty the line with two to
    // spare.
    Type(L"25");
    PumpIdle();
    KeyTap(VK_RETURN);
    EXPECT_FLOAT_EQ(Argument(a, L"f")->GetFloat(), 25.0f);
    EXPECT_EQ(lpWs->GetSelectedSubNode(), 0u) << "Enter stays";
    for (int k = 0; k < 10; ++k)
        Tap(VK_BACK);
    Type(L"abc");
    PumpIdle();
    // Tab moves on even though abc is not a number; f keeps 25 and i becomes selected. The wheel
    // notch down then takes i from 1 to 0.
    KeyTap(VK_TAB);
    EXPECT_FLOAT_EQ(Argument(a, L"f")->GetFloat(), 25.0f);
    EXPECT_EQ(lpWs->GetSelectedSubNode(), 1u);
    Wheel(CHost::At(lpWs, kBool.x, kBool.y), -120);
    PumpIdle();
    EXPECT_EQ(Argument(a, L"i")->GetInt(), 0);
    EXPECT_STREQ(lpWs->GetArgumentEditLine()->Get(), L"0");
}

TEST_F(NodeEditing, WheelWithoutArgumentZooms)
{
    // The workspace is empty, so no argument can take the wheel. One notch down goes from 1.0 to
    // 1.5 units per pixel; two notches up go back through 1.0 to 0.5.
    Wheel(CHost::At(lpWs, 300, 300), -120);
    PumpIdle();
    EXPECT_FLOAT_EQ(lpWs->GetUnitsPerPixel().x, 1.5f);
    Wheel(CHost::At(lpWs, 300, 300), 120);
    Wheel(CHost::At(lpWs, 300, 300), 120);
    PumpIdle();
    EXPECT_FLOAT_EQ(lpWs->GetUnitsPerPixel().x, 0.5f);
}

TEST_F(NodeEditing, LinkGestures)
{
    unsigned long p = Add(1, 50, 300), q = Add(1, 400, 300);
    // An output click leaves a pending pin and the input click completes the link. The link is
    // stored at the input's node, so it is read from p and names q and its output pin 0.
    ClickAt(Find(q, NW::Hit_Output, 0));
    ClickAt(Find(p, NW::Hit_Input, 0));
    unsigned long dwPin = 9;
    EXPECT_EQ(Link(p, 0, &dwPin), q);
    EXPECT_EQ(dwPin, 0u);
    // Input first, then output: the same link again, from the other end.
    ClickAt(Find(p, NW::Hit_Input, 0));
    // The same click that unlinks also leaves the input pending, so the output click that follows
    // is enough to link it again.
    EXPECT_EQ(Link(p, 0), NW::None) << "a click on a linked input unlinks at once";
    ClickAt(Find(q, NW::Hit_Output, 0));
    EXPECT_EQ(Link(p, 0), q);
    // Output to an input of the same node links nothing.
    ClickAt(Find(q, NW::Hit_Output, 0));
    ClickAt(Find(q, NW::Hit_Input, 0));
    EXPECT_EQ(Link(q, 0), NW::None);
    // A click on empty space drops a pending pin.
    ClickAt(Find(q, NW::Hit_Output, 0));
    // Had the pending output survived this click, the next one on the input of p would link it to
    // q and the final check would fail.
    ClickAt(POINT{300, 150});
    ClickAt(Find(p, NW::Hit_Input, 0)); // now pending itself, unlinking
    ClickAt(POINT{300, 150});
    EXPECT_EQ(Link(p, 0), NW::None);
}

// A node read from a graph file without the links of its later inputs:
// a click on such an input still links it, the earlier slots stay empty.
TEST_F(NodeEditing, AnInputPastTheLinksANodeWasReadWithIsLinkedByClicks)
{
    unsigned long a = Add(0, 50, 100), b = Add(1, 400, 300);
    NW::Graph g;
    ASSERT_EQ(lpWs->CreateGraphFromNodeWorkspace(&g), Res_Ok);
    // Emptying the node in a separate graph and loading that graph back gives a node with two
    // inputs in its template but no link slots of its own.
    g.GetNode(a)->Destroy();
    ASSERT_EQ(lpWs->CreateFromGraph(&g), Res_Ok);
    ASSERT_EQ(lpWs->GetGraph()->GetNode(a)->GetNumItems(), 0u);
    ClickAt(Find(b, NW::Hit_Output, 0));
    // Input 1 is clicked rather than 0, so the slot list has to grow past an empty slot 0.
    ClickAt(Find(a, NW::Hit_Input, 1));
    EXPECT_EQ(Link(a, 1), b);
    EXPECT_EQ(Link(a, 0), NW::None);
}

TEST_F(NodeEditing, LinkPickTurnsTheLineYellowInStyleZeroOnly)
{
    unsigned long b = Add(1, 50, 100), a = Add(1, 400, 100);
    // Set directly in the graph, as only the picking of the line matters here, not the linking
    // gesture.
    lpWs->GetGraph()->GetNode(b)->SetLink(0, a, 0);
    POINT s0 = lpWs->GetPinPoint(b, 0, 1), e0 = lpWs->GetPinPoint(a, 0, 0);
    // With both ends at the same height the middle of the link lies on that height too, so the
    // pixel read at (x, s0.y) is part of the line.
    ASSERT_EQ(s0.y, e0.y);
    int x = (s0.x + e0.x) / 2;
    // At zoom 1 a pixel is one unit: a click 3 units off the line still picks it, and the click 6
    // units off clears the pick.
    ClickAt(POINT{x, s0.y + 3});
    EXPECT_EQ(WindowPixel(lpWs->GetHwnd(), x, s0.y), Rgb(255, 255, 0));
    ClickAt(POINT{x, s0.y + 6}); // 6 units away: nothing picked
    EXPECT_EQ(WindowPixel(lpWs->GetHwnd(), x, s0.y), Rgb(0, 0, 0));
    lpWs->SetType(1);
    ClickAt(POINT{x, s0.y + 1});
    EXPECT_EQ(WindowPixel(lpWs->GetHwnd(), x, s0.y), Rgb(0, 0, 0));
}

TEST_F(NodeEditing, DraggedMarkedNodesSnapToTwenty)
{
    unsigned long a = Add(1, 100, 100), b = Add(1, 400, 100);
    lpWs->GetGraph()->GetNode(a)->SetLink(0, b, 0); // b feeds a: Ctrl marks the chain
    POINT t = Find(a, NW::Hit_Title, NW::None);
    POINT k = CHost::At(lpWs, t.x, t.y);
    // Ctrl is needed only for the press that marks the chain; it is released before the drag
    // begins, and the marks hold until the mouse button is released.
    Key(VK_CONTROL, false);
    Press(k);
    PumpIdle();
    Key(VK_CONTROL, true);
    EXPECT_EQ(lpWs->IsMarked(b), 1);
    // Moves in steps of 10, 19, 28 and 37 pixels, so the workspace sees a gradual drag instead of
    // one jump.
    for (int d = 10; d <= 37; d += 9)
    {
        MoveTo(POINT{k.x + (d > 37 ? 37 : d), k.y + (d > 37 ? 37 : d)});
        PumpIdle(30);
    }
    MoveTo(POINT{k.x + 37, k.y + 37});
    PumpIdle();
    // During the drag the node follows the mouse exactly, 100 + 37 = 137. Releasing the button
    // snaps it to a multiple of 20, here 140, and the marked node goes from 437 to 440 in the same
    // way.
    EXPECT_EQ(Cache(a)->x, 137);
    Release(POINT{k.x + 37, k.y + 37});
    PumpIdle();
    EXPECT_EQ(Cache(a)->x, 140);
    EXPECT_EQ(Cache(a)->y, 140);
    EXPECT_EQ(Cache(b)->x, 440);
    EXPECT_EQ(Cache(b)->y, 140);
    EXPECT_EQ(lpWs->IsMarked(b), 0);
}

TEST_F(NodeEditing, TemplateMenuListsMenuTemplatesAndAddsAtTheClick)
{
    // Two Downs choose the second entry, Pair, which is placed with its corner at the clicked
    // point.
    std::vector<unsigned long> kIds = DriveMenu([&]() { RightClick(300, 250); }, 2);
    std::set<unsigned long> kTemplates;
    for (unsigned long dwId : kIds) // menu commands are the item ids + 1
        if (dwId >= 1 && dwId <= 3)
            kTemplates.insert(dwId - 1);
    // The range above covers all three templates, so the hidden template 2 would show up here if
    // the menu listed it.
    EXPECT_EQ(kTemplates, (std::set<unsigned long>{0, 1}));
    ASSERT_EQ(lpWs->GetGraph()->GetNumItems(), 1u);
    EXPECT_STREQ(lpWs->GetGraph()->GetNode(0)->GetName()->Get(), L"Pair");
    EXPECT_EQ(Cache(0)->x, 300);
    EXPECT_EQ(Cache(0)->y, 250);
    EXPECT_GE(s->kNotes.Count(GWM_Changed), 1);

    lpWs->SetLocked(1);
    EXPECT_FALSE(MenuOpens(300, 400));
    lpWs->SetLocked(0);
    lpWs->SetFlags(0x10);
    EXPECT_FALSE(MenuOpens(300, 400));
    EXPECT_EQ(lpWs->GetGraph()->GetNumItems(), 1u);
}

TEST_F(NodeEditing, NodeScreenshotsEqualTheWindowAndStayInTheFolder)
{
    const wchar_t* const kNames[3] = {L"fragment_Mix_0000.tga", L"fragment_Pair_0001.tga",
                                      L"fragment_up____Hidden_0002.tga"};
    // Files left by an earlier run would make the existence checks below pass without a screenshot
    // being written.
    for (const wchar_t* lpName : kNames)
        DeleteFileW(RootFile(lpName).c_str());
    // The button 15 pixels from the right edge at height 115 opens the tools menu. The command
    // works through all the templates, including the one kept off the right-click menu, and leaves
    // the last one as the only node.
    DriveMenu([&]() { ClickAt(POINT{lpWs->GetWidth() - 15, 115}); }, 8);
    ASSERT_EQ(lpWs->GetGraph()->GetNumItems(), 1u);
    EXPECT_STREQ(lpWs->GetGraph()->GetNode(0)->GetName()->Get(), L"up/../Hidden");
    for (const wchar_t* lpName : kNames)
        EXPECT_NE(GetFileAttributesW(RootFile(lpName).c_str()), INVALID_FILE_ATTRIBUTES) << lpName;
    int w = 0, h = 0;
    std::vector<unsigned long> kPixels = ReadTga(RootFile(kNames[2]), w, h);
    // The picture is 20 pixels wider and higher than the node and shows the window from its top
    // left corner, so the same x and y address both below.
    ASSERT_EQ(w, Cache(0)->iWidth + 20);
    ASSERT_EQ(h, Cache(0)->iHeight + 20);
    // The cursor is moved off the node and the window redrawn, so that no hover state or old
    // content differs from the picture.
    MoveTo(CHost::At(lpWs, 690, 490));
    PumpIdle();
    lpWs->ForceRedraw();
    int iDiffer = 0;
    // Every third pixel in both directions is compared, about a ninth of the picture.
    for (int y = 0; y < h; y += 3)
        for (int x = 0; x < w; x += 3)
            iDiffer += kPixels[static_cast<size_t>(y) * w + x] != WindowPixel(lpWs->GetHwnd(), x, y) ? 1 : 0;
    EXPECT_EQ(iDiffer, 0);
    for (const wchar_t* lpName : kNames)
        DeleteFileW(RootFile(lpName).c_str());
}

TEST(NodeScreenshotName, UnsafeCharactersBecomeUnderscores)
{
    // In the second title, two dots and a backslash twice give six underscores, and the one after
    // the prefix makes seven. A single dot, as in v1.2, is kept. The number is padded to four
    // digits.
    struct SCase
    {
        const wchar_t* lpTitle;
        const wchar_t* lpName;
    } kCases[] = {
        {L"Mix", L"fragment_Mix_0007.tga"},
        {L"..\\..\\evil", L"fragment_______evil_0007.tga"},
        {L"a:b*c?d\"e<f>g|h/i", L"fragment_a_b_c_d_e_f_g_h_i_0007.tga"},
        {L"v1.2", L"fragment_v1.2_0007.tga"},
    };
    for (const SCase& c : kCases)
    {
        CSys_String kName;
        NW::ScreenshotName(c.lpTitle, 7, kName);
        EXPECT_STREQ(kName.Get(), c.lpName) << c.lpTitle;
    }
}

TEST_F(NodeEditing, GraphBuiltByHandSavesAndLoadsThroughTheToolbar)
{
    std::wstring kFile = RootFile(L"nodeedit_user.graph");
    DeleteFileW(kFile.c_str());
    // One Down picks Mix as node 0 and two pick Pair as node 1; the indexes below depend on this
    // order.
    DriveMenu([&]() { RightClick(100, 100); }, 1);
    DriveMenu([&]() { RightClick(400, 300); }, 2);
    ASSERT_EQ(lpWs->GetGraph()->GetNumItems(), 2u);
    ClickAt(Find(1, NW::Hit_Output, 0));
    ClickAt(Find(0, NW::Hit_Input, 1));
    ASSERT_EQ(Link(0, 1), 1u);
    // The argument rows can be clicked only once the node is extruded, and a node added from the
    // menu starts closed.
    ClickAt(Find(0, NW::Hit_Extrude, 0));
    ASSERT_EQ(Cache(0)->bExtruded, 1);
    ClickAt(Find(0, NW::Hit_Argument, 0));
    for (int k = 0; k < 10; ++k)
        Tap(VK_BACK);
    Type(L"42");
    PumpIdle();
    // Tab commits the typed text to the argument; without it the saved graph could still hold the
    // old value.
    KeyTap(VK_TAB);
    ASSERT_FLOAT_EQ(Argument(0, L"f")->GetFloat(), 42.0f);

    SFileDialogAnswerer kSave;
    kSave.lpTitle = L"Save File";
    kSave.kChoice = kFile;
    // The dialog is modal, so the click that opens it is passed in as a callback and the dialog is
    // answered while that click is being handled.
    AnswerFileDialog(kSave, [&]() {
        ClickAt(POINT{lpWs->GetWidth() - 15, 85});
        return Res_Ok;
    });
    EXPECT_TRUE(kSave.bTyped);
    EXPECT_EQ(kSave.kMessage, L"");
    ASSERT_NE(GetFileAttributesW(kFile.c_str()), INVALID_FILE_ATTRIBUTES) << kFile;
    // The workspace is emptied between saving and loading, so everything checked at the end must
    // come from the file.
    DriveMenu([&]() { ClickAt(POINT{lpWs->GetWidth() - 15, 115}); }, 1); // "Clear Workspace"
    ASSERT_EQ(lpWs->GetGraph()->GetNumItems(), 0u);

    SFileDialogAnswerer kLoad;
    kLoad.lpTitle = L"Open File";
    kLoad.kChoice = kFile;
    AnswerFileDialog(kLoad, [&]() {
        ClickAt(POINT{lpWs->GetWidth() - 15, 55});
        return Res_Ok;
    });
    ASSERT_EQ(lpWs->GetGraph()->GetNumItems(), 2u);
    EXPECT_STREQ(lpWs->GetGraph()->GetNode(0)->GetName()->Get(), L"Mix");
    EXPECT_FLOAT_EQ(Argument(0, L"f")->GetFloat(), 42.0f);
    EXPECT_EQ(Link(0, 1), 1u);
    EXPECT_EQ(Cache(0)->x, 100);
    EXPECT_EQ(Cache(1)->y, 300);
    EXPECT_EQ(Cache(0)->bExtruded, 1);
    DeleteFileW(kFile.c_str());
}

// The action column and the argument panel: the enumeration popup, the
// parent's notice for an argument with a user parameter, and the file
// button of a text argument, whose choice is stored relative to the root.
TEST_F(NodeEditing, ArgumentActionsAndThePanelsFileButton)
{
    unsigned long a = Add(0, 100, 100, 1);
    // Three Downs choose the third entry, e2, which is stored as its index 2. Using the action
    // column also selects the argument.
    DriveMenu([&]() { ClickAt(Find(a, NW::Hit_ArgumentAction, 1)); }, 3);
    EXPECT_EQ(Argument(a, L"i")->GetInt(), 2) << "entry e2 chosen";
    EXPECT_EQ(lpWs->GetSelectedSubNode(), 1u);

    // With a user parameter set, the action click sends the parent one notice. The earlier notices
    // are cleared first so that the count is exact.
    Argument(a, L"f")->SetUserParam(12);
    s->kNotes.Clear();
    ClickAt(Find(a, NW::Hit_ArgumentAction, 0));
    EXPECT_EQ(s->kNotes.Count(GWM_NodeMenu), 1);
    EXPECT_EQ(lpWs->GetSelectedSubNode(), 0u);

    std::wstring kFile = RootFile(L"nodeedit_pick.txt");
    // An empty file is enough for the dialog to pick; the handle is closed at once so that it does
    // not stay locked.
    CloseHandle(CreateFileW(kFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ClickAt(Find(a, NW::Hit_Argument, 3));
    ASSERT_EQ(lpWs->GetSelectedSubNode(), 3u);
    SFileDialogAnswerer kOpen;
    kOpen.lpTitle = L"Open File";
    kOpen.kChoice = kFile;
    AnswerFileDialog(kOpen, [&]() {
        // This button sits at the bottom right of the workspace, in the panel for the selected
        // text argument, so t has to be selected first.
        ClickAt(POINT{lpWs->GetWidth() - 12, lpWs->GetHeight() - 30});
        return Res_Ok;
    });
    EXPECT_TRUE(kOpen.bTyped);
    EXPECT_STREQ(Argument(a, L"t")->GetString(), L"nodeedit_pick.txt");
    // A click elsewhere in the panel is taken and changes nothing.
    unsigned long dwNodes = lpWs->GetGraph()->GetNumItems();
    ClickAt(POINT{300, lpWs->GetHeight() - 50});
    EXPECT_EQ(lpWs->GetGraph()->GetNumItems(), dwNodes);
    EXPECT_EQ(lpWs->GetSelectedSubNode(), 3u);
    DeleteFileW(kFile.c_str());
}

TEST_F(NodeEditing, ToolsMenuCommands)
{
    // Node a is a Pair without arguments and b is a Mix with four, so b is the one that shows
    // expanding and collapsing.
    unsigned long a = Add(1, 100, 100), b = Add(0, 400, 100);
    lpWs->GetGraph()->GetNode(a)->SetLink(0, b, 0);
    // Origin and zoom are moved off their defaults here so that commands 5 and 6 further down have
    // something to reset.
    lpWs->SetWorkspaceOrigin(300.0f, -200.0f);
    lpWs->SetUnitsPerPixel(2.5f, 2.5f);
    ASSERT_EQ(lpWs->_ExecuteTool(2), Res_Ok); // expand all: only nodes with arguments grow
    EXPECT_EQ(Cache(b)->bExtruded, 1);
    int iTall = Cache(b)->iHeight;
    ASSERT_EQ(lpWs->_ExecuteTool(3), Res_Ok);
    EXPECT_EQ(Cache(b)->bExtruded, 0);
    EXPECT_LT(Cache(b)->iHeight, iTall);
    ASSERT_EQ(lpWs->_ExecuteTool(1), Res_Ok);
    EXPECT_EQ(Link(a, 0), NW::None);
    ASSERT_EQ(lpWs->_ExecuteTool(5), Res_Ok);
    EXPECT_EQ(lpWs->GetOrigin().x, 0.0f);
    EXPECT_EQ(lpWs->GetOrigin().y, 0.0f);
    ASSERT_EQ(lpWs->_ExecuteTool(6), Res_Ok);
    EXPECT_EQ(lpWs->GetUnitsPerPixel().x, 1.0f);
    ASSERT_EQ(lpWs->_ExecuteTool(4), Res_Ok); // the template file again: nodes stay bound
    EXPECT_NE(Cache(b)->lpTemplate, nullptr);
    EXPECT_EQ(lpWs->_ExecuteTool(0xFFFFFFFF), Res_Error) << "a dismissed menu does nothing";
    // Clearing comes last because the commands before it need the two nodes.
    ASSERT_EQ(lpWs->_ExecuteTool(0), Res_Ok);
    EXPECT_EQ(lpWs->GetGraph()->GetNumItems(), 0u);
}
