// The statistics overlay: the lists of modes 1, 3 and 6 against the
// tables, the bar colours and blinking, the drawn panels and bars, and the
// timings set back to 0 once the text is drawn.
#include "plugin_world_view_test_support.h"

#include "core_graphics_spriterenderer.h"
#include "core_system_timer.h"

#include <algorithm>

using namespace worldtest;
using namespace viewtest;
using worldstats::SItem;

namespace
{
const SItem* FindText(const std::vector<SItem>& k, const std::wstring& kText)
{
    for (const SItem& i : k)
        if (i.eKind == worldstats::Item_Text && i.kText == kText)
            return &i;
    return nullptr;
}

// The bar that sits on the line of a text (line y, bar at x + 290 of it).
const SItem* BarOf(const std::vector<SItem>& k, const SItem* lpText)
{
    if (!lpText)
        return nullptr;
    for (const SItem& i : k)
        if (i.eKind == worldstats::Item_Bar && i.y == lpText->y && i.x == lpText->x + 290.0f)
            return &i;
    return nullptr;
}

size_t CountKind(const std::vector<SItem>& k, worldstats::ItemKind e)
{
    return static_cast<size_t>(std::count_if(k.begin(), k.end(), [e](const SItem& i) { return i.eKind == e; }));
}

bool SameColour(const CMath_Color& a, const CMath_Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
const CMath_Color BarGreen(0.25f, 1.0f, 0.25f), BarYellow(1.0f, 1.0f, 0.25f), BarRed(1.0f, 0.0f, 0.0f);

unsigned long g_dwClock = 0;
unsigned long TestClock() { return g_dwClock; }
} // namespace

TEST(WorldStatistics, BarColourWidthAndBlink)
{
    const struct
    {
        float r;
        CMath_Color kColour;
        float fWidth;
    } kCases[] = {{0.0f, BarGreen, 0},  {0.49f, BarGreen, 142}, {0.5f, BarYellow, 145}, {0.6f, BarYellow, 174},
                  {0.75f, BarRed, 217}, {1.0f, BarRed, 290},    {3.0f, BarRed, 290},    {-0.5f, BarGreen, 0}};
    for (const auto& c : kCases)
    {
        EXPECT_TRUE(SameColour(worldstats::BarColor(c.r), c.kColour)) << c.r;
        EXPECT_EQ(worldstats::BarWidth(c.r), c.fWidth) << c.r;
    }
    EXPECT_TRUE(worldstats::BarVisible(0.74f, 300));
    EXPECT_TRUE(worldstats::BarVisible(0.8f, 100));
    EXPECT_FALSE(worldstats::BarVisible(0.8f, 300));
    EXPECT_TRUE(worldstats::BarVisible(0.8f, 1249));
    EXPECT_FALSE(worldstats::BarVisible(0.8f, 1250));
}

TEST(WorldStatistics, SummaryListFollowsTheTable)
{
    worldstats::SValues v;
    v.dwRenderedModels = 100;
    v.dwFrameRate = 30;
    v.dwFreeVideo = 256;
    v.dwMemoryLoad = 80;
    v.dwPhysicalUsed = 512;
    v.dwPhysicalTotal = 4096;
    v.afLevelUpdates[3] = 10.0f;  // "Animated Entities": a count, budget 20
    v.afLevelUpdates[4] = 0.008f; // "Act Check": printed as a share of 16 ms
    std::vector<SItem> k = worldstats::BuildMode(1, v);
    EXPECT_EQ(CountKind(k, worldstats::Item_Panel), 10u);
    // Panel heights and the column flow: 10 x lines + 50, 10 apart.
    const SItem* lpMemory = FindText(k, L"MEMORY LOAD:");
    const SItem* lpVideo = FindText(k, L"VIDEO MEMORY LOAD:");
    const SItem* lpPolygons = FindText(k, L"POLYGON STATS:");
    ASSERT_TRUE(lpMemory && lpVideo && lpPolygons);
    EXPECT_EQ(lpMemory->x, 60.0f);
    EXPECT_EQ(lpMemory->y, 25.0f);
    EXPECT_EQ(lpVideo->y, 10.0f + 90.0f + 10.0f + 15.0f);
    EXPECT_EQ(lpPolygons->x, 670.0f);
    const struct
    {
        const wchar_t* lpText;
        float fRatio;
        CMath_Color kColour;
    } kLines[] = {
        {L"Rendered Models: 100/200", 0.5f, BarYellow}, {L"FPS: 30/100", 0.7f, BarYellow},
        {L"Free Video Memory: 256", 0.0f, BarGreen},    {L"Memory Load: 80", 0.8f, BarRed},
        {L"Physical: 512/4096", 0.5f, BarYellow},       {L"Animated Entities: 10.000000", 0.5f, BarYellow},
        {L"Act Check: 0.500000", 0.5f, BarYellow},      {L"Tris Count: 0/200000", 0.0f, BarGreen},
    };
    for (const auto& l : kLines)
    {
        const SItem* lpBar = BarOf(k, FindText(k, l.lpText));
        ASSERT_NE(lpBar, nullptr) << std::string(l.lpText, l.lpText + wcslen(l.lpText));
        EXPECT_NEAR(lpBar->fRatio, l.fRatio, 1e-5f);
        EXPECT_TRUE(SameColour(lpBar->kColor, l.kColour));
    }
    // The streamer's file line has no bar.
    const SItem* lpFile = FindText(k, L"");
    ASSERT_NE(lpFile, nullptr);
    EXPECT_EQ(BarOf(k, lpFile), nullptr);
    v.dwRenderedModels = 99;
    v.dwFrameRate = 25;
    v.dwFreeVideo = 0;
    k = worldstats::BuildMode(1, v);
    EXPECT_TRUE(SameColour(BarOf(k, FindText(k, L"Rendered Models: 99/200"))->kColor, BarGreen));
    EXPECT_TRUE(SameColour(BarOf(k, FindText(k, L"FPS: 25/100"))->kColor, BarRed));
    EXPECT_EQ(BarOf(k, FindText(k, L"Free Video Memory: 0"))->fRatio, 1.0f);
}

TEST(WorldStatistics, RenderingListFollowsTheTable)
{
    worldstats::SValues v;
    v.afRenderTimings[1] = 0.004f; // "Basic Setup:"
    v.afSceneTimings[6] = 0.008f;  // "Terrain:" reads index 6, after "Transparent Objects:"
    v.adwTerrain[5] = 5000;
    std::vector<SItem> k = worldstats::BuildMode(3, v);
    EXPECT_EQ(CountKind(k, worldstats::Item_Panel), 7u);
    const SItem* lpBasic = FindText(k, L"Basic Setup:");
    ASSERT_NE(lpBasic, nullptr);
    const SItem* lpValue = nullptr;
    for (const SItem& i : k)
        if (i.eKind == worldstats::Item_Text && i.y == lpBasic->y && i.x == lpBasic->x + 200.0f)
            lpValue = &i;
    ASSERT_NE(lpValue, nullptr);
    EXPECT_EQ(lpValue->kText, L"0.004000");
    EXPECT_NEAR(BarOf(k, lpBasic)->fRatio, 0.25f, 1e-5f);
    EXPECT_NEAR(BarOf(k, FindText(k, L"Terrain:"))->fRatio, 0.5f, 1e-5f);
    EXPECT_EQ(FindText(k, L"Terrain:")->y, FindText(k, L"Transparent Objects:")->y + 10.0f);
    // The terrain panel: sized for five lines, holding six, "%d" values.
    const SItem* lpTitle = FindText(k, L"TERRAIN RENDERING TIMINGS:");
    const SItem* lpCached = FindText(k, L"Textures Cached:");
    const SItem* lpClip = FindText(k, L"WORLD TREE RENDERING STATS:");
    ASSERT_TRUE(lpTitle && lpCached && lpClip);
    EXPECT_EQ(lpCached->y, lpTitle->y - 15.0f + 35.0f + 50.0f);
    EXPECT_EQ(lpClip->y - 15.0f, lpTitle->y - 15.0f + 100.0f + 10.0f);
    EXPECT_NE(FindText(k, L"5000"), nullptr);
    EXPECT_NEAR(BarOf(k, lpCached)->fRatio, 0.5f, 1e-5f);
    EXPECT_NE(FindText(k, L"Rendered Triangles: 0/300"), nullptr);
    EXPECT_NE(FindText(k, L"Grass Procedural Quads: 0/10000"), nullptr);
}

TEST(WorldStatistics, TerrainUsageTilesAtTheMapCorner)
{
    auto Nearby = [](const std::vector<SItem>& k) {
        return std::count_if(k.begin(), k.end(), [](const SItem& i) {
            return i.eKind == worldstats::Item_Quad && i.dwSlot >= 100 && i.fAlpha > 0.6f;
        });
    };
    const std::vector<SItem> k = worldstats::BuildTerrainUsage(0, 0, 8, 8);
    EXPECT_EQ(Nearby(k), 9);
    for (const SItem& i : k)
        if (i.eKind == worldstats::Item_Quad && i.dwSlot >= 100 && i.fAlpha > 0.6f)
        {
            const unsigned long s = i.dwSlot - 100;
            EXPECT_GE(s % 5, 2u);
            EXPECT_GE(s / 5, 2u);
        }
    // Tile 0 at (10, 40), tile 6 at the top of the second column, the
    // nearby grid's first row at y 428 and its last 4 x 97 higher.
    EXPECT_EQ(k[1].x, 10.0f);
    EXPECT_EQ(k[1].y, 40.0f);
    EXPECT_EQ(k[13].x, 107.0f);
    EXPECT_EQ(k[13].y, 40.0f);
    EXPECT_EQ(Nearby(worldstats::BuildTerrainUsage(0xFFFFFFFF, 0xFFFFFFFF, 8, 8)), 0);
    EXPECT_EQ(Nearby(worldstats::BuildTerrainUsage(4, 4, 8, 8)), 25);
    EXPECT_NE(FindText(k, L"NEARBY SECTORS USAGE BY SELECTED MATERIAL:"), nullptr);
}

TEST_F(ViewOnSample, PanelsAndBlinkingBarsOverAKnownBackground)
{
    View()->iStatisticsMode = 3;
    View()->fStats_MoveTime = 0.02f; // past its 16 ms budget: a full red bar
    CGraphics_SpriteRenderer* sr = Host()->kGraphics.GetSpriteRenderer();
    auto DrawAt = [&](unsigned long dwClock) {
        g_dwClock = dwClock;
        SetTimerClock(TestClock);
        ASSERT_EQ(Host()->kGraphics.BeginScene(), Res_Ok);
        Host()->kGraphics.Clear(0);
        sr->Clear();
        View()->_RenderOverlay_Statistics();
        sr->Render();
        Host()->kGraphics.EndScene();
        SetTimerClock(nullptr);
    };
    DrawAt(100);
    const CPicture kOn;
    DrawAt(300);
    const CPicture kOff;
    // The first panel: grey 0.25 at alpha 0.45 over black; outside it the
    // background.
    EXPECT_LE(ColourDistance(kOn.At(15, 15), 0x1D1D1D), 3) << std::hex << kOn.At(15, 15);
    EXPECT_EQ(kOn.At(5, 5), 0u);
    // "Move Time:" of the host, line 9 of the first panel: its bar from
    // x 310, y 135, drawn at 100 ms and blinked off at 300 ms, its white
    // background left.
    const DWORD dwOn = kOn.At(580, 139), dwOff = kOff.At(580, 139);
    EXPECT_GT(Red(dwOn), 150) << std::hex << dwOn;
    EXPECT_LT(Green(dwOn), 80) << std::hex << dwOn;
    EXPECT_LT(Red(dwOff), 100) << std::hex << dwOff;
    EXPECT_GT(Red(dwOff), 20) << std::hex << dwOff; // the bar's background
    View()->fStats_MoveTime = 0.0f;
    View()->iStatisticsMode = 0;
}

TEST_F(ViewOnSample, TimingsAreClearedOnceDrawn)
{
    for (int iMode : {1, 7})
    {
        World().SetfStats_HourUpdate(0.5f);
        World().GetLevel()->SetStats_MoveDynamics(0.25f);
        World().GetLevel()->SetNumProcessedEntities(12);
        View()->iStatisticsMode = iMode;
        View()->Render();
        EXPECT_EQ(World().GetfStats_HourUpdate(), 0.0f) << iMode;
        EXPECT_EQ(World().GetLevel()->GetStats_MoveDynamics(), 0.0f) << iMode;
        EXPECT_EQ(World().GetLevel()->GetNumProcessedEntities(), 0u) << iMode;
    }
    // Mode 0 leaves them.
    World().SetfStats_HourUpdate(0.5f);
    View()->iStatisticsMode = 0;
    View()->Render();
    EXPECT_EQ(World().GetfStats_HourUpdate(), 0.5f);
    World().SetfStats_HourUpdate(0.0f);
}

TEST_F(ViewOnSample, ConsumedMemoryNeverWraps)
{
    View()->iStatisticsMode = 1;
    View()->Render();
    const MEMORYSTATUS& m = View()->GetCurrentMemoryStatus();
    // Consumed amounts lie below the totals (an unsigned wrap would not).
    EXPECT_LE(m.dwAvailPhys, m.dwTotalPhys);
    EXPECT_LE(m.dwAvailVirtual, m.dwTotalVirtual);
    View()->iStatisticsMode = 0;
}
