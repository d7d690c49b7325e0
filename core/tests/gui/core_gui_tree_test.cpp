// Tree view and extended tree on real windows: icons, highlights and text
// colours read back from the window, clicks, drags, double clicks and right
// releases with real input, the scroll range after collapsing, and deep and
// large trees that stay safe.
#include <windows.h>

#include <gtest/gtest.h>

#include <type_traits>

#include "core_gui.h"
#include "core_test_gui.h"
#include "core_test_guiink.h"

using namespace guitest;

static_assert(!std::is_copy_constructible<CGui_Tree>::value && !std::is_copy_constructible<CGui_TreeEx>::value &&
                  !std::is_copy_constructible<CGui_Tab>::value && !std::is_copy_constructible<CGui_TabLine>::value &&
                  !std::is_copy_constructible<CGui_List>::value &&
                  !std::is_copy_constructible<CGui_ListContainer>::value &&
                  !std::is_copy_constructible<CGui_DataList>::value && std::is_copy_constructible<SGui_TreeData>::value,
              "the controls own their trees, lists and windows; the key payload is a value");

namespace
{
const unsigned long kGround = Rgb(223, 220, 181);
const unsigned long kHover = Rgb(234, 229, 174);
const unsigned long kSelection = Rgb(245, 245, 217);

SGui_TreeData* AddKey(TTree<SGui_TreeData>* lpTree, const wchar_t* lpPath, unsigned long dwFlags = 0, int iIcon = -1)
{
    lpTree->GoToRootFolder();
    SGui_TreeData* lpKey = lpTree->CreateKey(lpPath, 1, nullptr);
    lpKey->dwFlags = dwFlags;
    lpKey->iIcon = iIcon;
    return lpKey;
}

// Lines (height 20): 0 Alpha, 1 Inner, 2 deep, 3 check, 4 grey, 5 blue, 6 Beta, 7 b1, 8 rootkey.
void FillSample(TTree<SGui_TreeData>* lpTree)
{
    AddKey(lpTree, L"Alpha\\Inner\\deep", 0, 5);
    AddKey(lpTree, L"Alpha\\check", GTF_CheckBox);
    AddKey(lpTree, L"Alpha\\grey", GTF_Disabled);
    AddKey(lpTree, L"Alpha\\blue", GTF_Emphasised);
    AddKey(lpTree, L"Beta\\b1");
    AddKey(lpTree, L"rootkey");
    lpTree->GoToRootFolder();
}

CGui_Tree* MakeTree(CHost& kHost, int iHeight = 200)
{
    CGui_Tree* lpTree = kHost.lpWindow->AddTree(4, GRF_AlignLeft | GRF_BackColor, 0);
    FillSample(lpTree->GetTree());
    lpTree->SetPosition(10, 10, 300, iHeight);
    lpTree->Resize();
    MoveTo(POINT{0, 0});
    PumpIdle();
    return lpTree;
}

CGui_Scrollbar* Bar(CGui_Window* lpTree) { return lpTree->GetScrollbar(0); }

void ClickAt(CGui_Window* lpControl, int x, int y)
{
    Click(CHost::At(lpControl, x, y));
    PumpIdle();
}
} // namespace

TEST(GuiTree, DrawsIconsHighlightsAndTextColours)
{
    CHost kHost;
    CGui_Tree* lpTree = MakeTree(kHost);
    HWND h = lpTree->GetHwnd();
    struct SIcon
    {
        int x, y, iIcon;
    } kIcons[] = {{7, 0, 241}, {32, 20, 241}, {57, 40, 5}, {32, 60, 117}, {7, 120, 241}};
    for (const SIcon& c : kIcons)
    {
        SFoundIcon kIcon = IconIn(h, c.x - 2, c.y, 24, 20);
        EXPECT_EQ(kIcon.iIndex, c.iIcon) << c.y;
        EXPECT_EQ(kIcon.x, c.x) << c.y;
        EXPECT_EQ(kIcon.y, c.y) << c.y;
    }
    // A new tree highlights the first folder on every level: Alpha and Inner.
    EXPECT_EQ(WindowPixel(h, 250, 10), kSelection);
    EXPECT_EQ(WindowPixel(h, 250, 30), kSelection);
    EXPECT_EQ(WindowPixel(h, 250, 50), kGround);  // a key
    EXPECT_EQ(WindowPixel(h, 150, 130), kGround); // Beta
    // The decorative block in the lower right corner: darker than the ground towards its corner.
    unsigned long dwCorner = WindowPixel(h, 300 - 22, 200 - 3);
    EXPECT_NE(dwCorner, kGround);
    EXPECT_LT(dwCorner >> 16, 223ul);
    EXPECT_EQ(WindowPixel(h, 300 - 170, 200 - 3), kGround);
    EXPECT_GT(InkIn(h, Rgb(100, 100, 100), 57, 81, 250, 100).iCount, 0);
    EXPECT_EQ(InkIn(h, Rgb(0, 0, 0), 57, 81, 250, 100).iCount, 0);
    EXPECT_GT(InkIn(h, Rgb(0, 0, 64), 57, 101, 250, 120).iCount, 0);
    EXPECT_EQ(InkIn(h, Rgb(0, 0, 0), 57, 101, 250, 120).iCount, 0);

    // Hover under the real cursor; none for the disabled key.
    MoveTo(CHost::At(lpTree, 200, 130));
    ASSERT_TRUE(PumpUntil([&]() { return WindowPixel(h, 150, 130) == kHover; }));
    MoveTo(CHost::At(lpTree, 200, 90));
    PumpIdle();
    EXPECT_EQ(WindowPixel(h, 250, 90), kGround);
    EXPECT_EQ(WindowPixel(h, 150, 130), kGround);

    // A collapsed folder shows 240 and hides its content; another path is highlighted.
    unsigned long dwPath[2] = {1, 0};
    lpTree->SetSelectedItems(0, 1, dwPath);
    lpTree->GetTree()->GoToNamedSubFolder(L"Beta");
    lpTree->GetTree()->SetCurrentFolderUserData(GTF_Collapsed | GTF_Greyed);
    lpTree->Resize();
    PumpIdle();
    EXPECT_EQ(IconIn(h, 5, 120, 24, 20).iIndex, 240);
    EXPECT_EQ(WindowPixel(h, 250, 10), kGround);
    EXPECT_EQ(WindowPixel(h, 250, 130), kSelection);
    EXPECT_GT(InkIn(h, Rgb(120, 120, 120), 32, 121, 250, 140).iCount, 0);
    EXPECT_EQ(IconIn(h, 0, 140, 60, 20).iIndex, -1); // the root key has no icon, b1 is hidden
}

TEST(GuiTree, FolderClicksCollapseAndShrinkTheRange)
{
    CHost kHost;
    CGui_Tree* lpTree = MakeTree(kHost, 100);
    TRecordedNotifications<SGui_TreeClickInfo> kParent;
    kParent.Attach(kHost.lpWindow);
    EXPECT_EQ(Bar(lpTree)->GetNumItems(), 180u);
    EXPECT_EQ(Bar(lpTree)->GetPageSize(), 100u);

    // The first pixel row of a line hits nothing.
    SGui_TreeClickInfo kInfo;
    EXPECT_NE(lpTree->GetClickedItem(50, 20, &kInfo), Res_Ok);
    EXPECT_EQ(kInfo.dwDepth, 0u);
    ClickAt(lpTree, 150, 20);
    EXPECT_EQ(kParent.Count(GWM_Click), 0);
    EXPECT_EQ(Bar(lpTree)->GetNumItems(), 180u);

    ClickAt(lpTree, 150, 10); // Alpha
    ASSERT_EQ(kParent.Count(GWM_Click), 1);
    const SGui_TreeClickInfo& r = kParent.Last(GWM_Click)->kRecord;
    EXPECT_EQ(kParent.Last(GWM_Click)->qwParam, 4u);
    EXPECT_EQ(r.dwDepth, 1u);
    EXPECT_EQ(r.dwPath[0], 0u);
    EXPECT_EQ(r.bIsKey, 0);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.iWidth, 0);
    // Inner, deep, check, grey and blue are gone: 5 lines of 20.
    EXPECT_EQ(Bar(lpTree)->GetNumItems(), 80u);
    EXPECT_EQ(IconIn(lpTree->GetHwnd(), 5, 0, 24, 20).iIndex, 240);
    EXPECT_EQ(IconIn(lpTree->GetHwnd(), 5, 20, 24, 20).iIndex, 241); // Beta moved up

    ClickAt(lpTree, 170, 12); // away from the first click: not a double click
    EXPECT_EQ(Bar(lpTree)->GetNumItems(), 180u);

    // The wheel pages the pixel offset by 10.
    SetFocus(lpTree->GetHwnd());
    Wheel(CHost::At(lpTree, 150, 50), -WHEEL_DELTA);
    ASSERT_TRUE(PumpUntil([&]() { return lpTree->GetScrollbarPosition() == 10; }));
    ASSERT_EQ(lpTree->GetClickedItem(50, 15, &kInfo), Res_Ok); // line 1 now spans 10 .. 30
    EXPECT_EQ(kInfo.dwDepth, 2u);
    EXPECT_EQ(kInfo.y, 10);
    Wheel(CHost::At(lpTree, 150, 50), WHEEL_DELTA);
    ASSERT_TRUE(PumpUntil([&]() { return lpTree->GetScrollbarPosition() == 0; }));
}

TEST(GuiTree, CheckBoxesNotifyOnlyWithTheFlag)
{
    CHost kHost;
    CGui_Tree* lpTree = MakeTree(kHost);
    TRecordedNotifications<SGui_TreeClickInfo> kParent;
    kParent.Attach(kHost.lpWindow);
    unsigned long dwPath[2] = {0, 0};
    SGui_TreeData* lpCheck = lpTree->GetKey(2, dwPath);
    ASSERT_NE(lpCheck, nullptr);
    ASSERT_EQ(lpCheck->dwFlags, static_cast<unsigned long>(GTF_CheckBox));

    ClickAt(lpTree, 150, 70);
    EXPECT_EQ(lpCheck->dwFlags & GTF_Checked, static_cast<unsigned long>(GTF_Checked));
    EXPECT_EQ(IconIn(lpTree->GetHwnd(), 30, 60, 24, 20).iIndex, 118);
    EXPECT_EQ(kParent.Count(GWM_Click), 0);

    lpCheck->dwFlags |= GTF_Notifies;
    ClickAt(lpTree, 170, 72);
    EXPECT_EQ(lpCheck->dwFlags & GTF_Checked, 0ul);
    ASSERT_EQ(kParent.Count(GWM_Click), 1);
    const SGui_TreeClickInfo& r = kParent.Last(GWM_Click)->kRecord;
    EXPECT_EQ(r.bIsKey, 1);
    EXPECT_EQ(r.dwDepth, 2u);
    EXPECT_EQ(r.dwPath[0], 0u);
    EXPECT_EQ(r.dwPath[1], 0u);
    EXPECT_EQ(r.y, 60);
}

TEST(GuiTree, DragsDoubleClicksAndRightReleases)
{
    CHost kHost;
    CGui_Tree* lpTree = MakeTree(kHost);
    CGui_Window* lpTarget = kHost.lpWindow->AddWindow(7, GRF_BackColor, GWF_Child);
    lpTarget->SetPosition(320, 10, 60, 60);
    PumpIdle();
    TRecordedNotifications<SGui_TreeClickInfo> kParent;
    kParent.Attach(kHost.lpWindow);
    unsigned long dwPath[2] = {0, 1};
    SGui_TreeData* lpGrey = lpTree->GetKey(2, dwPath);
    lpGrey->dwFlags |= GTF_Draggable;

    Press(CHost::At(lpTree, 150, 90));
    PumpIdle();
    EXPECT_EQ(lpTree->GetSelectedKey(), lpGrey);
    MoveTo(CHost::At(lpTarget, 30, 30));
    PumpIdle();
    Release(CHost::At(lpTarget, 30, 30));
    ASSERT_TRUE(PumpUntil([&]() { return kParent.Count(GWM_Dropped) == 1; }));
    EXPECT_EQ(reinterpret_cast<HWND>(kParent.Last(GWM_Dropped)->qlParam), lpTarget->GetHwnd());
    EXPECT_EQ(lpTree->GetSelectedKey(), nullptr);

    POINT kOrigin = CHost::At(lpTree, 0, 0);
    Click(CHost::At(lpTree, 150, 130));
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    SendMouse(MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(PumpUntil([&]() { return kParent.Count(GWM_DoubleClick) == 1; }));
    const SGui_TreeClickInfo& d = kParent.Last(GWM_DoubleClick)->kRecord;
    EXPECT_EQ(d.x, kOrigin.x);
    EXPECT_EQ(d.y, kOrigin.y + 120);
    EXPECT_EQ(d.iWidth, 300);
    EXPECT_EQ(d.iHeight, 20);
    EXPECT_EQ(d.dwDepth, 1u);
    EXPECT_EQ(d.dwPath[0], 1u);

    // The first click of the double click closed Beta: the root key is line 7.
    MoveTo(CHost::At(lpTree, 150, 150));
    SendMouse(MOUSEEVENTF_RIGHTDOWN);
    SendMouse(MOUSEEVENTF_RIGHTUP);
    ASSERT_TRUE(PumpUntil([&]() { return kParent.Count(GWM_RightClick) == 1; }));
    const SGui_TreeClickInfo& c = kParent.Last(GWM_RightClick)->kRecord;
    EXPECT_EQ(c.y, kOrigin.y + 140);
    EXPECT_EQ(c.bIsKey, 1);
    EXPECT_EQ(c.dwDepth, 1u);
}

TEST(GuiTree, FlagsKeysAndDeepOrLargeTrees)
{
    CHost kHost;
    CGui_Tree* lpTree = MakeTree(kHost);
    lpTree->ModifyTreeFlags(GTF_Collapsed, 1, 1, 0);
    EXPECT_EQ(lpTree->GetTree()->GetRootFolder()->dwUserData, 0ul);
    EXPECT_EQ(lpTree->GetVisibleHeight(), 60ul); // Alpha, Beta, rootkey
    lpTree->ModifyTreeFlags(GTF_Collapsed, 0, 1, 0);
    EXPECT_EQ(lpTree->GetVisibleHeight(), 180ul);

    unsigned long dwPath[3] = {0, 9, 0};
    EXPECT_NE(lpTree->GetKey(0, dwPath), nullptr); // the root's key 0
    EXPECT_EQ(lpTree->GetKey(1, dwPath), lpTree->GetKey(0, dwPath));
    EXPECT_EQ(lpTree->GetKey(2, dwPath), nullptr); // Alpha has no key 9
    EXPECT_EQ(lpTree->GetKey(2, nullptr), nullptr);
    unsigned long dwLong[80] = {};
    EXPECT_EQ(lpTree->SetSelectedItems(0, 80, dwLong), Res_Ok);

    // 60 levels: the lines below level 50 are drawn but never hit.
    TTree<SGui_TreeData>* lpData = lpTree->GetTree();
    lpData->DeleteAll();
    lpData->GoToRootFolder();
    for (int i = 0; i < 60; ++i)
    {
        lpData->CreateFolder(L"f", 0);
        lpData->GoToNamedSubFolder(L"f");
    }
    lpData->GoToRootFolder();
    lpTree->SetLineHeight(2);
    lpTree->Resize();
    PumpIdle();
    SGui_TreeClickInfo kInfo;
    ASSERT_EQ(lpTree->GetClickedItem(5, 2 * 49 + 1, &kInfo), Res_Ok);
    EXPECT_EQ(kInfo.dwDepth, 50u);
    EXPECT_NE(lpTree->GetClickedItem(5, 2 * 55 + 1, &kInfo), Res_Ok);
    EXPECT_EQ(kInfo.dwDepth, 0u);
    ClickAt(lpTree, 100, 2 * 55 + 1);

    // A chain of 10,000 folders and a folder of 100,000 keys.
    lpData->DeleteAll();
    TTree<SGui_TreeData>::CTreeFolder* lpFolder = lpData->GetRootFolder();
    for (int i = 0; i < 10000; ++i)
        lpFolder = lpFolder->AppendFolder(L"d");
    TTree<SGui_TreeData>::CTreeFolder* lpWide = lpData->GetRootFolder()->AppendFolder(L"wide");
    for (int i = 0; i < 100000; ++i)
        lpWide->AppendKey(L"k")->iHeight = 0;
    lpTree->SetLineHeight(20);
    lpTree->Resize();
    EXPECT_EQ(Bar(lpTree)->GetNumItems(), 20ul * (10000 + 1 + 100000));
    lpTree->SetScrollbarPosition(20ul * 10000);
    DWORD dwStart = GetTickCount();
    lpTree->ForceRedraw();
    EXPECT_LT(GetTickCount() - dwStart, 20000ul);
    EXPECT_EQ(IconIn(lpTree->GetHwnd(), 0, 0, 40, 20).iIndex, 241); // "wide" at the top
    lpTree->ModifyTreeFlags(GTF_Collapsed, 1, 1, 0);
    lpTree->Resize();
    EXPECT_EQ(Bar(lpTree)->GetNumItems(), 40ul);
}

namespace
{
// Lines: 0 Full, 1 Sub, 2 s, 3 a, 4 Empty, 5 tall (40 pixels), 6 drag.
CGui_TreeEx* MakeTreeEx(CHost& kHost)
{
    CGui_TreeEx* lpTree = kHost.lpWindow->AddTreeEx(5, GRF_AlignLeft | GRF_BackColor, 0);
    lpTree->SetBackColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    TTree<SGui_TreeData>* lpData = lpTree->GetTree();
    AddKey(lpData, L"Full\\Sub\\s");
    AddKey(lpData, L"Full\\a", 0, 5);
    lpData->GoToRootFolder();
    lpData->CreateFolder(L"Empty", 0);
    AddKey(lpData, L"tall")->iHeight = 40;
    AddKey(lpData, L"drag", GTF_Draggable)->iHeight = 0;
    lpData->GoToRootFolder();
    lpTree->SetPosition(10, 10, 300, 220);
    lpTree->Resize();
    MoveTo(POINT{0, 0});
    PumpIdle();
    return lpTree;
}
} // namespace

TEST(GuiTreeEx, OutlineBoxesRangesAndReports)
{
    CHost kHost;
    CGui_TreeEx* lpTree = MakeTreeEx(kHost);
    HWND h = lpTree->GetHwnd();
    TRecordedNotifications<SGui_TreeClickInfoEx> kParent;
    kParent.Attach(kHost.lpWindow);
    EXPECT_EQ(Bar(lpTree)->GetNumItems(), 160ul); // six lines of 20 and one of 40
    EXPECT_EQ(Bar(lpTree)->GetStep(), 40ul);
    const unsigned long dwFull[1] = {0}, dwEmpty[1] = {1};

    struct SIcons
    {
        const char* lpCase;
        int y, iBox, iFolder;
    } kOpen[] = {{"open folder", 0, 413, 201}, {"open sub-folder", 20, -1, 201}, {"empty folder", 80, 418, 171}};
    for (const SIcons& c : kOpen)
    {
        if (c.iBox >= 0)
        {
            EXPECT_EQ(IconIn(h, 5, c.y, 24, 20).iIndex, c.iBox) << c.lpCase;
        }
        int x = c.y == 20 ? 47 : 27;
        EXPECT_EQ(IconIn(h, x - 2, c.y, 24, 20).iIndex, c.iFolder) << c.lpCase;
    }
    EXPECT_EQ(IconIn(h, 45, 60, 24, 20).iIndex, 5);  // key "a" at depth 1
    EXPECT_EQ(IconIn(h, 5, 60, 24, 20).iIndex, 411); // its connector on level 0
    EXPECT_EQ(IconIn(h, 25, 60, 24, 20).iIndex, 409); // the folder's last key

    // Collapsing hides the content and shortens the range by it.
    lpTree->SetFolderUserData(1, dwFull, GTF_Collapsed);
    EXPECT_EQ(lpTree->GetFolderUserData(1, dwFull), static_cast<unsigned long>(GTF_Collapsed));
    lpTree->Resize();
    PumpIdle();
    EXPECT_EQ(Bar(lpTree)->GetNumItems(), 100ul);
    EXPECT_EQ(IconIn(h, 5, 0, 24, 20).iIndex, 412);
    EXPECT_EQ(IconIn(h, 25, 0, 24, 20).iIndex, 171);

    // The empty folder (now line 1) still reports a click on its box.
    ClickAt(lpTree, 17, 30);
    ASSERT_EQ(kParent.Count(GWM_Click), 1);
    const SGui_TreeClickInfoEx& r = kParent.Last(GWM_Click)->kRecord;
    EXPECT_EQ(r.dwKind, 1ul);
    EXPECT_EQ(r.dwDepth, 1ul);
    EXPECT_EQ(r.dwPath[0], 1ul);
    EXPECT_EQ(r.y, 20);
    EXPECT_EQ(lpTree->GetFolderUserData(1, dwEmpty), static_cast<unsigned long>(GTF_Collapsed));

    // A folder's line selects it; the box is filled (238, 238, 238).
    ClickAt(lpTree, 150, 12);
    ASSERT_EQ(kParent.Count(GWM_Click), 2);
    EXPECT_EQ(kParent.Last(GWM_Click)->kRecord.dwKind, 2ul);
    MoveTo(POINT{0, 0});
    PumpIdle();
    lpTree->ForceRedraw();
    EXPECT_GT(InkIn(h, Rgb(238, 238, 238), 40, 0, 120, 20).iCount, 0);

    // A right release over no line: depth and kind 0.
    MoveTo(CHost::At(lpTree, 150, 200));
    SendMouse(MOUSEEVENTF_RIGHTDOWN);
    SendMouse(MOUSEEVENTF_RIGHTUP);
    ASSERT_TRUE(PumpUntil([&]() { return kParent.Count(GWM_RightClick) == 1; }));
    EXPECT_EQ(kParent.Last(GWM_RightClick)->kRecord.dwDepth, 0ul);
    EXPECT_EQ(kParent.Last(GWM_RightClick)->kRecord.dwKind, 0ul);
    EXPECT_EQ(kParent.Last(GWM_RightClick)->kRecord.iWidth, 300);

    // Releasing a dragged key over the control reports the control itself (drag is line 4: 80 .. 100).
    Press(CHost::At(lpTree, 150, 90));
    PumpIdle();
    EXPECT_NE(lpTree->GetSelectedKey(), nullptr);
    Release(CHost::At(lpTree, 150, 50));
    ASSERT_TRUE(PumpUntil([&]() { return kParent.Count(GWM_Dropped) == 1; }));
    EXPECT_EQ(reinterpret_cast<HWND>(kParent.Last(GWM_Dropped)->qlParam), h);
    EXPECT_EQ(lpTree->GetSelectedKey(), nullptr);
}

TEST(GuiTreeEx, KeysFoldersAndFlags)
{
    CHost kHost;
    CGui_TreeEx* lpTree = MakeTreeEx(kHost);
    struct SCase
    {
        unsigned long dwCount;
        unsigned long dwPath[3];
        bool bFound;
    } kCases[] = {
        {0, {0, 0, 0}, false}, // no entries: nothing to read
        {1, {0, 0, 0}, true},  // the root's first key
        {2, {0, 0, 0}, true},  // Full's key a
        {2, {7, 0, 0}, false}, // no folder 7
        {3, {0, 0, 0}, true},  // Full\Sub\s
        {3, {0, 0, 1}, false}, // Sub has one key
        {1, {9, 0, 0}, false},
    };
    for (const SCase& c : kCases)
        EXPECT_EQ(lpTree->GetKey(c.dwCount, c.dwPath) != nullptr, c.bFound) << c.dwCount << " " << c.dwPath[0];
    EXPECT_EQ(lpTree->GetKey(1, nullptr), nullptr);
    const unsigned long dwMissing[2] = {0, 5};
    lpTree->SetFolderUserData(2, dwMissing, 7);
    EXPECT_EQ(lpTree->GetFolderUserData(2, dwMissing), 0ul);

    lpTree->ModifyTreeFlags(GTF_Collapsed, 1, 1, 0);
    EXPECT_EQ(lpTree->GetFolderUserData(0, nullptr), 0ul);
    lpTree->Resize();
    EXPECT_EQ(Bar(lpTree)->GetNumItems(), 100ul); // Full, Empty, tall (40), drag
    lpTree->ModifyTreeFlags(GTF_Greyed | GTF_Collapsed, 0, 1, 1);
    EXPECT_EQ(lpTree->GetFolderUserData(1, dwMissing), 0ul);
}
