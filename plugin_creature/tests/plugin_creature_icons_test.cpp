// The item icons with a fixture atlas: the icon menus chosen by real keys
// and the icons drawn on design nodes, found by their cells' colours.
#include "plugin_creature_test_support.h"

#include "core_gui_bitmap.h"
#include "core_gui_theme.h"
#include "core_gui_window.h"

using namespace creaturetest;

namespace
{
const int kColumns = AtlasColumns, kRows = AtlasRows;
unsigned long CellColour(int iColumn, int iRow) { return AtlasCellColour(iColumn, iRow); }

HWND OtherMenuWindow(HWND hFirst)
{
    HWND hSub = nullptr;
    for (HWND w = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); w; w = FindWindowExW(nullptr, w, L"#32768", nullptr))
        if (w != hFirst && IsWindowVisible(w))
            hSub = w;
    return hSub;
}

// Opens the effect icon menu on the node's argument the way the workspace
// reports a click (WM_USER + 111) while a driver thread answers it: Down
// iSubDowns times, Right, Down iItemDowns times, Return (or Escape).
void ChooseIcon(CPluginSystem* s, unsigned long dwNode, int iSubDowns, int iItemDowns, bool bEscape, int* lpItems)
{
    CGui_NodeWorkspace* w = s->GetWorkspace(CPluginSystem::Page_Design);
    CPluginSystem::GraphNode* n = w->GetGraph()->GetNode(dwNode);
    CGui_NodeWorkspace::SNodeWorkspacePanelClickInfo kInfo{nullptr, w->GetGraph(), n,
                                                          n->GetDataByName(L"effect_icon", 0), dwNode, 0};
    guitest::CDriverThread kDriver([&]() {
        HWND h = guitest::WaitForMenuWindow();
        if (!h)
            return;
        HMENU hMenu = reinterpret_cast<HMENU>(SendMessageW(h, 0x01E1 /* MN_GETHMENU */, 0, 0));
        *lpItems = GetMenuItemCount(hMenu);
        if (bEscape)
        {
            guitest::PressMenuKey(h, VK_ESCAPE);
            return;
        }
        for (int k = 0; k < iSubDowns; ++k)
            guitest::PressMenuKey(h, VK_DOWN);
        guitest::PressMenuKey(h, VK_RIGHT);
        HWND hSub = OtherMenuWindow(h);
        if (!hSub)
            return;
        for (int k = 0; k < iItemDowns; ++k)
            guitest::PressMenuKey(hSub, VK_DOWN);
        guitest::PressMenuKey(hSub, VK_RETURN);
    });
    SendMessageW(w->GetParent()->GetHwnd(), GWM_NodeMenu, CPluginSystem::Control_Workspace,
                 reinterpret_cast<LPARAM>(&kInfo));
    kDriver.Join(20000);
}
} // namespace

TEST(CreatureIcons, TheIconMenuByRealKeys)
{
    CBooted s(MadeWithAtlas());
    ASSERT_EQ(s->GetMenuIcons()->GetWidth(), 512u);
    ASSERT_EQ(s->LoadCreatureFile(SampleCreature, 0), Res_Ok);
    Graph* g = s->GetWorkspace(CPluginSystem::Page_Design)->GetGraph();
    const unsigned long dwEffect = g->GetFirstNamedNode(L"Creature Effects");
    ASSERT_NE(dwEffect, 0xFFFFFFFFu);
    CSys_Argument* a = g->GetNode(dwEffect)->GetDataByName(L"effect_icon", 0);
    EXPECT_EQ(a->GetUserParam(), static_cast<unsigned long>(CPluginSystem::IconUserParam)) << "marked on load";
    a->SetInt(5);
    int iItems = 0;
    ChooseIcon(s.Get(), dwEffect, 0, 0, true, &iItems);
    EXPECT_EQ(a->GetInt(), 5) << "Escape keeps the value";
    EXPECT_GE(iItems, 16) << "the 16 sub-menus (and the title)";
    // The second sub-menu ("Icons 64-127"), its seventh icon: 70.
    ChooseIcon(s.Get(), dwEffect, 2, 6, false, &iItems);
    EXPECT_EQ(a->GetInt(), 70);
}

namespace
{
// One effect node alone near the corner of the design page, so nothing
// covers its icon.
CGui_NodeWorkspace* LoneEffectNode(CPluginSystem* s)
{
    CGui_NodeWorkspace* w = s->GetWorkspace(CPluginSystem::Page_Design);
    Graph kOne;
    CPluginSystem::GraphNode* lpNode = kOne.Add();
    lpNode->GetName()->Write(L"%s", L"Creature Effects");
    lpNode->GetDataByName(L"effect_icon", 1)->SetInt(0);
    lpNode->GetDataByName(L"panel_posx", 1)->SetInt(20);
    lpNode->GetDataByName(L"panel_posy", 1)->SetInt(20);
    w->CreateFromGraph(&kOne);
    return w;
}

// The node drawn with that icon, then the pixel (dx, dy) of its icon's
// place (x + w - 74, y + h - 78), 0xRRGGBB; 0xFFFFFFFF without the node.
unsigned long IconPixel(CGui_NodeWorkspace* w, int iIcon, int dx, int dy)
{
    w->GetGraph()->GetNode(0)->GetDataByName(L"effect_icon", 0)->SetInt(iIcon);
    w->Paint();
    const CGui_NodeWorkspace::CNodeRenderCache* r = w->GetNodeRenderCache(0);
    if (!r)
        return 0xFFFFFFFF;
    const CMath_Vector2 p = w->LogicalToWindow(static_cast<float>(r->x + r->iWidth - 74 + dx),
                                               static_cast<float>(r->y + r->iHeight - 78 + dy), 0.0f);
    const COLORREF k = GetPixel(w->GetTheme()->GetBackDC(), static_cast<int>(p.x), static_cast<int>(p.y));
    return (GetRValue(k) << 16) | (GetGValue(k) << 8) | GetBValue(k);
}
} // namespace

TEST(CreatureIcons, DesignNodesShowTheirCells)
{
    CBooted s(MadeWithAtlas());
    ASSERT_EQ(s->LoadCreatureFile(SampleCreature, 0), Res_Ok);
    CGui_NodeWorkspace* w = LoneEffectNode(s.Get());
    ASSERT_EQ(w->GetGraph()->GetNumItems(), 1u);
    const struct
    {
        int iIcon;
        int bDrawn;
    } kCases[] = {{70, 1}, {5, 1}, {-1, 0}, {1024, 0}};
    for (const auto& c : kCases)
    {
        const unsigned long dwSeen = IconPixel(w, c.iIcon, 32, 32);
        ASSERT_NE(dwSeen, 0xFFFFFFFFu);
        // Drawn on nodes, icon i is the cell (i mod 32, i div 32) of the atlas.
        const int iCell = c.iIcon % 32, iRow = c.iIcon / 32;
        const unsigned long dwCell = iCell < kColumns && iRow < kRows ? CellColour(iCell, iRow) : 0;
        if (c.bDrawn && iCell < kColumns)
            EXPECT_EQ(dwSeen, dwCell) << "icon " << c.iIcon;
        else if (!c.bDrawn)
            for (int col = 0; col < kColumns; ++col)
                for (int row = 0; row < kRows; ++row)
                    EXPECT_NE(dwSeen, CellColour(col, row)) << "icon " << c.iIcon;
    }
}

// The atlas the build writes beside items.dds, read in the run folder: each
// drawn icon carries its cell's index patch at (60, 60) (red 0xC3, green the
// high and blue the low byte of the index), and the menus open.
TEST(CreatureIcons, TheBuiltAtlasShowsEachIconsIndexPatch)
{
    CBooted s;
    ASSERT_EQ(s->GetMenuIcons()->GetWidth(), 2048u) << "textures\\kyr\\items.tga in the run folder";
    CGui_NodeWorkspace* w = LoneEffectNode(s.Get());
    for (int iIcon : {70, 5, 300, 1023})
        EXPECT_EQ(IconPixel(w, iIcon, 61, 61), 0xC30000u | static_cast<unsigned long>(iIcon)) << "icon " << iIcon;
    EXPECT_NE(IconPixel(w, -1, 61, 61) >> 16, 0xC3u) << "no icon -1";
    Graph* g = s->GetWorkspace(CPluginSystem::Page_Design)->GetGraph();
    ASSERT_EQ(s->LoadCreatureFile(SampleCreature, 0), Res_Ok);
    const unsigned long dwEffect = g->GetFirstNamedNode(L"Creature Effects");
    ASSERT_NE(dwEffect, 0xFFFFFFFFu);
    int iItems = 0;
    ChooseIcon(s.Get(), dwEffect, 0, 0, true, &iItems);
    EXPECT_GE(iItems, 16) << "the menu opened with its 16 sub-menus";
}
