// The world map on the real in-game scene: geometry round trips, the clamp,
// the region rules, zoom about the middle, scroll limits, the small size, a
// real drag, the fog (one patch per unvisited sector, the level's grid as
// the limit), the route's dot merging, the info box, bookmarks by real
// right clicks and typed names, the filters and their popup, and the map
// drawn under Xvfb (picture, fog, arrow); seeded mutated location files.
#include "game_test_panels.h"

#include "game_gui_controls.h"
#include "game_scene_confirm.h"
#include "game_scene_map.h"

#include "ulmex_kyr_aisystem.h"
#include "ulmex_kyr_database_mapdata.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_world.h"

#include "ulmex_system.h"
#include "ulmex_kyr_test_records.h"

#include "core_file_parser.h"
#include "core_ggui_popup.h"
#include "core_ggui_slider.h"
#include "core_system_console.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

using ingametest::CInGame;
using ingametest::RunInGame;
using ingametest::RunInGameAlone;
using namespace paneltest;

namespace
{
typedef CScene_Map M;
const wchar_t* const kPicture = L"textures\\kyr\\reputation\\reputation_a.tga"; // flat 0x8040A0

// The test's own region (the sample level's pages and locations are
// dropped): here over the whole small level (3 x 2 sectors of 48 units).
CDataBase_MapData* AddRegion(CInGame& k, unsigned long x, unsigned long y, unsigned long w, unsigned long h,
                             unsigned long dwPriority, const wchar_t* lpImage = kPicture)
{
    // Both lists are emptied first so that page and location indexes in the tests start at 0. The
    // returned pointer is the list's own element, so don't use it after the list is cleared again.
    k.World()->GetMapList()->DeleteAll();
    k.World()->GetLocationList()->DeleteAll();
    CDataBase_MapData* r = k.World()->GetMapList()->Add();
    r->dwSectorX = x;
    r->dwSectorY = y;
    r->dwSectorSizeX = w;
    r->dwSectorSizeY = h;
    r->dwPriority = dwPriority;
    r->kImage.Write(L"%s", lpImage);
    // This has to follow the sector fields, since it turns them into world units: sector 1 with
    // size 4 spans 48 to 240. Changing a sector field later leaves the rectangle as it was until
    // this is called again.
    r->SetWorldRectangle(48.0f, 48.0f);
    return r;
}

// The y coordinate is set to 0 because the map works in x and z. The type goes in unchecked, so
// callers can pass -1 or -7 to stand for an unknown type.
CDataBase_MapLocation* AddLocation(TPArray<CDataBase_MapLocation>* l, float x, float z, int iType,
                                   const wchar_t* lpName = L"game\\map\\addbookmark")
{
    CDataBase_MapLocation* p = l->Add();
    p->kPosition = CMath_Vector3(x, 0.0f, z);
    p->iType = iType;
    p->SetName(lpName);
    return p;
}

// Opens the map inside the running game scene. The window is raised among its siblings because the
// tests send real mouse input, which another panel on top could take, and one second of GUI time
// lets the fade-in finish before anything is measured or drawn.
M& OpenMap(CInGame& k)
{
    k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
    M& w = *k.g->GetMap();
    w.Activate(0, nullptr);
    if (CG_Window* p = w.GetWindow()->GetParent())
        p->SendChildToTop(w.GetWindow(), 1);
    k.lpSystem->GetGui()->MoveTime(1.0f);
    return w;
}

// The result depends on the current zoom, scroll and map rectangle, so take it after the last
// change to any of them.
CMath_Vector2 PlayerOnScreen(CInGame& k, M& w, const CDataBase_MapData& r)
{
    const CMath_Vector3 p = k.Player()->GetVS()->kPosition;
    return w.WorldToScreen(r, w.GetMapRect(), p.x, p.z);
}

// Quads of the sprite batch drawing with the texture (4 vertices each).
size_t QuadsOf(CGraphics_SpriteRenderer& kSR, IDirect3DTexture9* t)
{
    size_t n = 0;
    IDirect3DTexture9* lpCurrent = nullptr;
    const TArray<CGraphics_SRData>& c = kSR.GetCommands();
    for (unsigned long i = 0; i < c.GetNumItems(); ++i)
    {
        const CGraphics_SRData& d = *c.Get(i);
        // Vertices count on the last record of any kind.
        if (d.dwKind == CGraphics_SpriteRenderer::RDS_Texture && d.dwValue == 0)
            lpCurrent = d.lpTexture;
        if (lpCurrent == t)
            n += d.dwPrimitives / 2;
    }
    return n;
}
// A pixel, or 0xFFFFFFFF outside the picture.
unsigned long PixelAt(const std::vector<unsigned long>& px, int w, float x, float y)
{
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    // The sign is tested on the floats, since -0.5 would truncate to column 0 and look valid. The
    // column is checked against the width on its own because an x past the right edge would
    // otherwise read a pixel from the next row.
    if (!(x >= 0.0f) || !(y >= 0.0f) || ix >= w || static_cast<size_t>(iy) * w + ix >= px.size())
        return 0xFFFFFFFF;
    return At(px, w, ix, iy);
}

// The icon sheet's colour of cell i (as the content script makes it).
unsigned long CellColour(int i)
{
    // Each step of i moves the hue by the golden ratio's fraction, so neighbouring cells get
    // clearly different colours. The three channels are cosines a third of a turn apart, each
    // between 40 and 240; cell 0 gives 240 in the top byte and about 90 in the other two.
    const double h = std::fmod(i * 0.61803398875, 1.0);
    unsigned long c = 0;
    for (int k = 0; k < 3; ++k)
        c = (c << 8) | static_cast<unsigned long>(40 + 200 * (0.5 + 0.5 * std::cos(2 * 3.14159265358979 * (h - k / 3.0))));
    return c;
}
} // namespace

TEST(WorldMapGeometry, RoundTripsClampAndRegions)
{
    CDataBase_MapData r;
    r.dwSectorX = 1;
    r.dwSectorY = 2;
    r.dwSectorSizeX = 4;
    r.dwSectorSizeY = 2;
    // Sectors 1 to 4 across and 2 to 3 deep, at 48 units each, give x from 48 to 240 and z from 96
    // to 192. The limits expected further down come from these numbers.
    r.SetWorldRectangle(48.0f, 48.0f);
    const TRectangle<float> R(54.0f, 78.0f, 694.0f, 438.0f);
    // The picture is a square whose side is the zoom times the longer side of R, here 2 * 694 =
    // 1388. A region 192 wide and 96 deep is therefore stretched by a different factor on each
    // axis.
    const float S = 2.0f * 694.0f;
    const CMath_Vector2 s(-100.0f, -50.0f);
    for (float x : {48.0f, 100.0f, 240.0f})
        for (float z : {96.0f, 150.0f, 192.0f})
        {
            // World -> screen with the map's own formula, then back.
            const float u = R.x + s.x + (x - 48.0f) * S / 192.0f, v = R.y + s.y + S - (z - 96.0f) * S / 96.0f;
            // The 7 is a marker value: the conversion fills in x and z and has to leave the
            // caller's y alone.
            CMath_Vector3 p(0.0f, 7.0f, 0.0f);
            ASSERT_EQ(M::ScreenToMapPosition(r, R, 2.0f, s, u, v, p), Res_Ok);
            EXPECT_NEAR(p.x, x, 1e-2f);
            EXPECT_NEAR(p.z, z, 1e-2f);
            EXPECT_EQ(p.y, 7.0f);
        }
    // Far outside: clamped to the region's rectangle.
    CMath_Vector3 p;
    // Far left and far down gives the smallest x and also the smallest z, because of the flipped
    // axis. The opposite corner below gives the largest of both.
    M::ScreenToMapPosition(r, R, 2.0f, s, -5000.0f, 5000.0f, p);
    EXPECT_EQ(p.x, 48.0f);
    EXPECT_EQ(p.z, 96.0f);
    M::ScreenToMapPosition(r, R, 2.0f, s, 5000.0f, -5000.0f, p);
    EXPECT_EQ(p.x, 240.0f);
    EXPECT_EQ(p.z, 192.0f);
    // The border counts as on the map here, so the corner (48, 192) passes. FindRegion is stricter
    // and rejects points lying on an edge.
    EXPECT_TRUE(M::IsOnMap(r, 48.0f, 192.0f));
    EXPECT_FALSE(M::IsOnMap(r, 47.9f, 100.0f));

    // Regions: strict containment, the higher priority, the earlier on a tie.
    TPArray<CDataBase_MapData> kMaps;
    // The pages are added in index order, and that order matters: the index is what FindRegion
    // returns, and the lower one wins when priorities are equal.
    auto add = [&](unsigned long x, unsigned long y, unsigned long w, unsigned long h, unsigned long pr) {
        CDataBase_MapData* m = kMaps.Add();
        m->dwSectorX = x, m->dwSectorY = y, m->dwSectorSizeX = w, m->dwSectorSizeY = h, m->dwPriority = pr;
        m->SetWorldRectangle(48.0f, 48.0f);
    };
    add(0, 0, 2, 2, 0);  // 0: (0, 0) - (96, 96)
    add(0, 0, 2, 2, 0);  // 1: the same, same priority
    add(1, 1, 2, 2, 5);  // 2: (48, 48) - (144, 144), higher
    add(1, 1, 2, 2, 5);  // 3: a tie with 2
    struct SCase
    {
        float x, z;
        long iExpected;
    };
    // (60, 60) lies in all four pages and priority 5 beats 0, so page 2 wins over its twin 3. (48,
    // 60) is on the left edge of pages 2 and 3, which excludes them and leaves page 0. (96, 20),
    // (0, 10) and (144, 100) touch edges without being inside a page, hence -1.
    for (const SCase& c : {SCase{20.0f, 20.0f, 0}, SCase{60.0f, 60.0f, 2}, SCase{96.0f, 20.0f, -1},
                           SCase{48.0f, 60.0f, 0}, SCase{120.0f, 120.0f, 2}, SCase{0.0f, 10.0f, -1},
                           SCase{144.0f, 100.0f, -1}})
        EXPECT_EQ(M::FindRegion(&kMaps, CMath_Vector3(c.x, 0.0f, c.z)), c.iExpected) << c.x << ", " << c.z;
    EXPECT_EQ(M::FindRegion(nullptr, CMath_Vector3(1.0f, 0.0f, 1.0f)), -1);
}

TEST(WorldMap, ZoomScrollSizeAndARealDrag)
{
    RunInGame([](CInGame& k) {
        CDataBase_MapData& r = *AddRegion(k, 0, 0, 3, 2, 0);
        M& w = OpenMap(k);
        ASSERT_NE(w.lpMap, nullptr);
        ASSERT_NE(w.lpZoomSlider, nullptr);
        // The slider's range maps linearly to a zoom from 1 to 3: position 0 gives 1, 50000 gives
        // 2 and 100000 gives 3, the value the map opens with.
        EXPECT_EQ(w.lpZoomSlider->GetNumItems(), 100000ul);
        EXPECT_EQ(w.GetZoom(), 3.0f);
        EXPECT_EQ(w.GetCurrentRegion(), &r);
        EXPECT_EQ(w.GetWindow()->GetX(), 25.0f);
        EXPECT_EQ(w.GetWindow()->GetWidth(), 750.0f);
        const TRectangle<float> R = w.GetMapRect();
        const float M0 = std::max(R.width, R.height);
        EXPECT_EQ(w.GetPictureSize(R), 3.0f * M0);
        // Centred on the player (the player lies far enough inside).
        const CMath_Vector2 p = PlayerOnScreen(k, w, r);
        const CMath_Vector2 mid(R.x + R.width / 2, R.y + R.height / 2);
        EXPECT_LE(w.kScroll.x, 0.0f);
        EXPECT_LE(w.kScroll.y, 0.0f);
        // Centring can be cut short by the clamp, so either end of the scroll range is accepted
        // too: 0 at the left, and the view width minus the picture size at the right.
        EXPECT_TRUE(std::fabs(p.x - mid.x) < 1.0f || w.kScroll.x == 0.0f || w.kScroll.x == R.width - 3 * M0);

        // Zoom 3 -> 2 keeps the world point in the middle (no clamp here).
        w.kScroll = CMath_Vector2(-M0, -M0);
        CMath_Vector3 a, b;
        M::ScreenToMapPosition(r, R, w.GetZoom(), w.kScroll, mid.x, mid.y, a);
        // Setting the slider from code is not enough for this test: ChangeZoom is what reads the
        // position and rescales the scroll about the middle.
        w.lpZoomSlider->SetCurrent(50000);
        w.ChangeZoom();
        EXPECT_EQ(w.GetZoom(), 2.0f);
        M::ScreenToMapPosition(r, R, w.GetZoom(), w.kScroll, mid.x, mid.y, b);
        EXPECT_NEAR(a.x, b.x, 0.05f);
        EXPECT_NEAR(a.z, b.z, 0.05f);
        // Slider at 0: the picture is max(R) and cannot be scrolled at all
        // along its longer side.
        w.lpZoomSlider->SetCurrent(0);
        w.ChangeZoom();
        EXPECT_EQ(w.GetPictureSize(R), M0);
        // Every edge clamps.
        for (const CMath_Vector2& s : {CMath_Vector2(50.0f, 50.0f), CMath_Vector2(-1e6f, -1e6f)})
        {
            // The scroll is a plain field, so a direct write can leave it out of range until
            // ClampScroll runs. One start is too far right and down, the other far beyond the
            // opposite end; in both cases the picture's far edges must still reach the edges of
            // the view.
            w.kScroll = s;
            ASSERT_EQ(w.ClampScroll(), Res_Ok);
            EXPECT_LE(w.kScroll.x, 0.0f);
            EXPECT_GE(w.GetPictureSize(R) + w.kScroll.x, w.lpMap->GetWidth() - 10.0f - 1e-3f);
            EXPECT_GE(w.GetPictureSize(R) + w.kScroll.y, w.lpMap->GetHeight() - 12.0f - 1e-3f);
        }
        // A slider without items counts as none: no division by zero.
        w.lpZoomSlider->SetNumItems(0);
        w.ChangeZoom();
        EXPECT_TRUE(std::isfinite(w.GetZoom()));
        EXPECT_EQ(w.GetIconHalfSize(), 24.0f);
        w.lpZoomSlider->SetNumItems(100000);
        w.lpZoomSlider->SetCurrent(100000);
        w.ChangeZoom();
        EXPECT_EQ(w.GetZoom(), 3.0f);

        // A real drag: press on the map, move 40 left and 30 up, tick.
        w.kScroll = CMath_Vector2(-M0, -M0);
        CG_System* lpGui = k.lpSystem->GetGui();
        MouseAt(k, mid.x, mid.y);
        lpGui->MoveTime(0.016f);
        lpGui->PressLMB();
        lpGui->MoveTime(0.016f);
        // The drag means something only if the map itself took the press, so the focus is checked
        // before the mouse moves.
        ASSERT_EQ(CG_Window::GetFocusMouseWindow(), w.lpMap);
        MouseAt(k, mid.x - 40.0f, mid.y - 30.0f);
        w.MoveTime(0.016f, 0);
        lpGui->ReleaseLMB();
        lpGui->MoveTime(0.016f);
        EXPECT_EQ(w.kScroll.x, -M0 - 40.0f);
        EXPECT_EQ(w.kScroll.y, -M0 - 30.0f);
        // One more tick after the release, with no further movement: the scroll has to stay, which
        // shows the drag ended with the button and its distance is not applied twice.
        w.MoveTime(0.016f, 0);
        EXPECT_EQ(w.kScroll.x, -M0 - 40.0f);

        // The size button: a third of (800 - 50), floored, still centred.
        Click(k, w.lpSize);
        EXPECT_FALSE(w.IsLarge());
        EXPECT_EQ(w.GetWindow()->GetWidth(), 250.0f);
        EXPECT_EQ(std::wstring(GameGui_GetCaption(w.lpSize)), L">");
        // The button is a toggle, so the second click has to bring back the full 750.
        Click(k, w.lpSize);
        EXPECT_EQ(w.GetWindow()->GetWidth(), 750.0f);
    });
}

TEST(WorldMap, FogRouteAndDrawingUnderXvfb)
{
    RunInGame([](CInGame& k) {
        CDataBase_MapData& r = *AddRegion(k, 0, 0, 3, 2, 0);
        CDataBase_PlayerData& pd = *k.World()->GetPlayerData();
        // The visit is recorded before the map opens, so that sector (0, 0) is surely clear of fog
        // for the pixel checks at the end.
        pd.VisitSector(0, 0);
        M& w = OpenMap(k);
        ASSERT_TRUE(WaitFor(k, w.hFogTexture));
        ASSERT_TRUE(WaitFor(k, w.hGuiTexture));
        // The region's picture is requested by drawing and loads over several frames, so the map
        // is drawn until the picture reports a width, for 500 frames at most. The batch is cleared
        // each time so that these trial draws don't pile up in it.
        for (int i = 0; i < 500 && !(w.hRegionPicture.IsValid() && w.hRegionPicture->GetWidth()); ++i)
        {
            w.RenderMap(w.GetMapRect());
            k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
            Frames(k, 1);
        }
        ASSERT_TRUE(w.hRegionPicture.IsValid() && w.hRegionPicture->GetWidth());
        CGraphics_SpriteRenderer& kSR = *k.lpSystem->GetGraphics()->GetSpriteRenderer();
        IDirect3DTexture9* lpFog = w.hFogTexture->GetTexture();
        // One fog patch per unvisited sector of the six (the player's own
        // sectors are visited).
        size_t dwUnvisited = 0;
        // The expected count is taken from the player data rather than written down, because the
        // player's starting sector may add to the visited ones. The two asserts after it rule out
        // all or none, where the comparison would prove little.
        for (unsigned long row = 0; row < 2; ++row)
            for (unsigned long col = 0; col < 3; ++col)
                dwUnvisited += pd.GetNumTimesSectorVisited(col, row) == 0;
        ASSERT_GT(dwUnvisited, 0u);
        ASSERT_LT(dwUnvisited, 6u);
        // QuadsOf counts everything still in the batch, so the batch is cleared before each
        // measured draw.
        kSR.Clear();
        ASSERT_EQ(w.RenderMap(w.GetMapRect()), Res_Ok);
        EXPECT_EQ(QuadsOf(kSR, lpFog), dwUnvisited);
        kSR.Clear();
        // A region claiming a huge sector block: only the level's 3 x 2.
        r.dwSectorSizeX = r.dwSectorSizeY = 4000000000ul;
        ASSERT_EQ(w.RenderMap(w.GetMapRect()), Res_Ok);
        EXPECT_EQ(QuadsOf(kSR, lpFog), dwUnvisited);
        kSR.Clear();
        r.dwSectorSizeX = 3;
        r.dwSectorSizeY = 2;

        // The route: without nodes none; the marker alone.
        CKyr_AISystem& ai = *k.World()->GetAISystem();
        // An empty graph is loaded first, so that activating the map again has no nodes to build a
        // route from. The marker is drawn from the player data and needs no route.
        ASSERT_EQ(kyrtest::LoadText(ai, L"{\n}\n"), Res_Ok);
        w.Activate(0, nullptr);
        pd.SetDestinationMarker(CMath_Vector3(100.0f, 0.0f, 50.0f));
        pd.SetDestinationMarkerActive(1);
        EXPECT_EQ(w.kRoute.GetNumNodes(), 0u);
        ASSERT_TRUE(WaitFor(k, w.hDotTexture));
        ASSERT_TRUE(WaitFor(k, w.hMarkerTexture));
        kSR.Clear();
        w.RenderMap(w.GetMapRect());
        EXPECT_EQ(QuadsOf(kSR, w.hMarkerTexture->GetTexture()), 1u);
        EXPECT_EQ(QuadsOf(kSR, w.hDotTexture->GetTexture()), 0u);
        kSR.Clear();
        // Nodes near the two fixed points with an edge: Activate finds the
        // route; then twenty nodes one unit apart: 14.5 px apart at zoom 3
        // (every one a dot), 4.8 px at zoom 1 (merged to every other).
        std::wstring t = L"{\naddnode:\n{\naddposition: 630 3.7 614\n}\naddnode:\n{\naddposition: 765 2.4 613\n}\n";
        for (int i = 0; i < 20; ++i)
            t += L"addnode:\n{\naddposition: " + std::to_wstring(40 + i) + L" 0 30\n}\n";
        // The single edge joins the first two nodes, which gives the route its two nodes. The
        // twenty others stay unconnected and get the indexes 2 to 21.
        t += L"addedge:\n{\naddedge: 1\n}\n}\n";
        ASSERT_EQ(kyrtest::LoadText(ai, t), Res_Ok);
        ASSERT_EQ(ai.GetNumVertices(), 22ul);
        w.Activate(0, nullptr);
        EXPECT_EQ(w.kRoute.GetNumNodes(), 2u);
        // The route found by Activate is replaced by hand with the evenly spaced nodes, so that
        // the dot distances are known. Its entries are node indexes in the AI system, so the graph
        // must stay loaded while the route is drawn.
        w.kRoute.Destroy();
        for (unsigned long i = 0; i < 20; ++i)
            *w.kRoute.kNodes.Add() = 2 + i;
        pd.SetDestinationMarker(CMath_Vector3(50.0f, 0.0f, 30.0f));
        for (const unsigned long dwSlider : {100000ul, 0ul})
        {
            w.lpZoomSlider->SetCurrent(dwSlider);
            w.ChangeZoom();
            // At zoom 1 the second node is 4.8 px from the last dot and is dropped, while the
            // third is 9.6 px away and is drawn, which gives 10 of 20. The count is of quads in
            // the batch, not visible dots: z = 30 lies about 69 per cent down the picture, below
            // the view at zoom 3 with no scroll.
            w.kScroll = CMath_Vector2(0.0f, 0.0f);
            w.ClampScroll();
            kSR.Clear();
            w.RenderMap(w.GetMapRect());
            EXPECT_EQ(QuadsOf(kSR, w.hDotTexture->GetTexture()), dwSlider ? 20u : 10u) << dwSlider;
        }
        kSR.Clear();
        w.lpZoomSlider->SetCurrent(100000);
        w.ChangeZoom();
        pd.SetDestinationMarkerActive(0);
        // Zoom and layout are settled before R, the player's position and the sector centres are
        // taken, since all of those depend on them.
        w.UpdateLayout(800.0f, 600.0f, 1);
        k.lpSystem->GetGui()->MoveTime(1.0f); // the fade-in done

        // Pixels: the picture where visited, fog where not, the arrow.
        int iw = 0, ih = 0;
        const TRectangle<float> R = w.GetMapRect();
        const CMath_Vector2 p = PlayerOnScreen(k, w, r);
        std::vector<unsigned long> px = Draw(k, [&] { w.RenderMap(R); }, &iw, &ih);
        ASSERT_EQ(iw, 800);
        // The centre of sector (1, 1) is at 48 + 24 = 72 on both axes and that of sector (0, 0) at
        // 24. At zoom 3 either may be scrolled out of view, so the pixel checks below run only
        // when the point falls inside R.
        const CMath_Vector2 c11 = w.WorldToScreen(r, R, 48.0f * 1 + 24.0f, 48.0f * 1 + 24.0f);
        const CMath_Vector2 c00 = w.WorldToScreen(r, R, 24.0f, 24.0f);
        EXPECT_LE(Near(PixelAt(px, iw, p.x, p.y), 0xFFE040), 40) << std::hex << PixelAt(px, iw, p.x, p.y);
        if (c00.x > R.x + 2 && c00.y < R.y + R.height - 2 && c00.x < R.x + R.width && c00.y > R.y)
            EXPECT_LE(Near(PixelAt(px, iw, c00.x + 15, c00.y + 15), 0x8040A0), 40);
        if (c11.x > R.x && c11.x < R.x + R.width && c11.y > R.y && c11.y < R.y + R.height)
            EXPECT_LE(Near(PixelAt(px, iw, c11.x, c11.y), 0x202020), 24)
                << std::hex << PixelAt(px, iw, c11.x, c11.y);
        // Outside R nothing is drawn.
        EXPECT_EQ(PixelAt(px, iw, R.x - 10, R.y + 10), 0x404040ul);
        // The dim switch darkens the picture, not the fog.
        M::BackgroundDim() = 1;
        px = Draw(k, [&] { w.RenderMap(R); }, &iw, &ih);
        M::BackgroundDim() = 0;
        if (c00.x > R.x + 2 && c00.y < R.y + R.height - 2)
            EXPECT_LE(Near(PixelAt(px, iw, c00.x + 15, c00.y + 15), 0x331A40), 24)
                << std::hex << PixelAt(px, iw, c00.x + 15, c00.y + 15);
    });
}

TEST(WorldMap, InfoBoxPicksTheLastVisitedLocationAndSticksToTheEdge)
{
    RunInGame([](CInGame& k) {
        CDataBase_MapData& r = *AddRegion(k, 0, 0, 3, 2, 0);
        k.World()->GetPlayerData()->VisitSector(0, 0);
        TPArray<CDataBase_MapLocation>* l = k.World()->GetLocationList();
        l->DeleteAll();
        AddLocation(l, 20.0f, 20.0f, 5);
        AddLocation(l, 20.5f, 20.0f, 6);       // 7.2 px right: the last one under the mouse wins
        AddLocation(l, 20.5f, 20.0f, -1);      // unknown type: never
        AddLocation(l, 120.0f, 70.0f, 1);      // under the fog
        M& w = OpenMap(k);
        const TRectangle<float> R = w.GetMapRect();
        const CMath_Vector2 a = w.WorldToScreen(r, R, 20.0f, 20.0f);
        // The mouse is 4 px right of the first location and about 3 px left of the second, so both
        // are hit and the later index 1 wins. With filter 6 off, the type of the second, the hit
        // falls back to index 0.
        MouseAt(k, a.x + 4.0f, a.y);
        EXPECT_EQ(w.GetHoveredLocation(r, R), 1);
        w.bFilters[6] = 0;
        EXPECT_EQ(w.GetHoveredLocation(r, R), 0);
        w.bFilters[6] = 1;
        // (120, 70) is in sector (2, 1), which has not been visited yet, so its location cannot be
        // hovered even with the mouse exactly on it.
        const CMath_Vector2 f = w.WorldToScreen(r, R, 120.0f, 70.0f);
        MouseAt(k, f.x, f.y);
        EXPECT_EQ(w.GetHoveredLocation(r, R), -1);
        // 10 px away is no longer within.
        MouseAt(k, a.x - 10.0f, a.y);
        EXPECT_EQ(w.GetHoveredLocation(r, R), -1);
        // The box sticks to the view width - 350 (its black field at x).
        w.kScroll.x = -(w.GetPictureSize(R) - (R.width)); // the far right edge
        w.ClampScroll();
        const CMath_Vector2 b = w.WorldToScreen(r, R, 20.0f, 20.0f);
        (void)b;
        ASSERT_TRUE(WaitFor(k, w.hWhiteTexture));
        // The view is moved to the top right corner of the picture, where the relocated point
        // (143, 95) sits just inside the level's 144 x 96. Its sector (2, 1) must be visited
        // first, or the fog rule would suppress the box.
        w.kScroll = CMath_Vector2(R.width - w.GetPictureSize(R), 0.0f);
        l->Get(1)->kPosition = CMath_Vector3(143.0f, 0.0f, 95.0f);
        k.World()->GetPlayerData()->VisitSector(2, 1);
        const CMath_Vector2 e = w.WorldToScreen(r, R, 143.0f, 95.0f);
        ASSERT_GT(e.x + 350.0f, 800.0f);
        MouseAt(k, e.x, e.y);
        int iw = 0, ih = 0;
        const std::vector<unsigned long> px = Draw(k, [&] { w.RenderLocationInfo(R); }, &iw, &ih);
        // The box starts 32 px above the mouse but no lower than 600 - 260 = 340, and the sample
        // is taken 100 px further down. Across, 800 - 350 + 5 = 455 lies in the black field, while
        // 410 is left of the box and must still show the background.
        const int y = int(std::min(e.y - 32.0f, 600.0f - 260.0f)) + 100;
        EXPECT_LE(Near(PixelAt(px, iw, 800 - 350 + 5, float(y)), 0x000000), 32) << std::hex << PixelAt(px, iw, 800 - 350 + 5, float(y));
        EXPECT_EQ(PixelAt(px, iw, 800 - 350 - 40, float(y)), 0x404040ul);
    });
}

TEST(WorldMap, BookmarksByRealClicksAndTypedNames)
{
    RunInGame([](CInGame& k) {
        CDataBase_MapData& r = *AddRegion(k, 0, 0, 3, 2, 0);
        M& w = OpenMap(k);
        ASSERT_NE(w.GetConfirmEx(), nullptr);
        TPArray<CDataBase_MapLocation>* b = k.World()->GetPlayerData()->GetLocationList();
        b->DeleteAll();
        // This position is shared by the class, so a right click in an earlier test could have
        // left another value in it.
        M::NextBookmarkPosition() = CMath_Vector3(0.0f, 0.0f, 0.0f);
        // "bookmark" before any right-click: the next position (0, 0, 0).
        Click(k, w.lpBookmark);
        CG_Window* lpBox = w.GetConfirmEx()->GetWindow();
        ASSERT_TRUE(lpBox->IsVisible());
        CG_Window* lpYes = lpBox->GetNamedControlInHierarchy(L"yes");
        CG_Window* lpNo = lpBox->GetNamedControlInHierarchy(L"no");
        CG_Window* lpEdit = lpBox->GetNamedControlInHierarchy(L"edit");
        ASSERT_TRUE(lpYes && lpNo && lpEdit);
        // Confirming with nothing typed is allowed: the bookmark is stored with an empty name and
        // type 10, the type that bookmarks use in the filters.
        Click(k, lpYes);
        ASSERT_EQ(b->GetNumItems(), 1ul);
        EXPECT_EQ(b->Get(0)->kPosition.x, 0.0f);
        EXPECT_EQ(b->Get(0)->kPosition.z, 0.0f);
        EXPECT_STREQ(b->Get(0)->GetName(), L"");
        EXPECT_EQ(b->Get(0)->iType, 10);
        EXPECT_STREQ(w.GetConsole()->GetLine(0), L"Add bookmark");
        b->DeleteAll();

        // Right click -> "add" -> a typed name (30 keys, 24 kept) -> yes.
        const TRectangle<float> R = w.GetMapRect();
        const CMath_Vector2 q(R.x + 200.0f, R.y + 150.0f);
        CG_System* lpGui = k.lpSystem->GetGui();
        // The ticks between the steps let the GUI see the position, the press and the release one
        // after another. The longer last one gives the popup time to open before it is inspected.
        auto rightClick = [&](float x, float y) {
            MouseAt(k, x, y);
            lpGui->MoveTime(0.016f);
            lpGui->PressRMB();
            lpGui->MoveTime(0.016f);
            lpGui->ReleaseRMB();
            lpGui->MoveTime(0.5f);
        };
        rightClick(q.x, q.y);
        CG_Popup* p = static_cast<CG_Popup*>(CG_Window::GetFocusMouseWindow());
        ASSERT_NE(p, nullptr);
        // The focused window was cast to a popup without a check, so its type is confirmed before
        // any popup member is used.
        ASSERT_EQ(p->GetType(), GuiType_Popup);
        ASSERT_EQ(p->GetNumItems(), 1ul);
        // On empty ground the menu holds the single item 1, which adds a bookmark. Over an
        // existing bookmark it holds item 2 instead, which deletes it.
        EXPECT_EQ(p->GetItem(0)->dwID, 1ul);
        ClickAt(k, p->GetScreenX() + 20.0f, p->GetScreenY() + 12.0f);
        lpGui->MoveTime(1.0f); // the popup's hiding done
        ASSERT_TRUE(lpBox->IsVisible());
        lpEdit->SetFocusKeyWindow();
        // The keys run from a to z and then a to d. The first 24 are kept, so the name ends at x,
        // and the extra keys neither replace earlier ones nor close the box.
        for (int i = 0; i < 30; ++i)
            lpGui->ProcessKeyboardCharacter(nullptr, L'a' + i % 26);
        EXPECT_STREQ(w.GetConfirmEx()->GetInput(), L"abcdefghijklmnopqrstuvwx");
        ASSERT_TRUE(lpBox->IsVisible());
        Click(k, lpYes);
        ASSERT_EQ(b->GetNumItems(), 1ul) << (w.GetConsole()->GetLine(0) ? w.GetConsole()->GetLine(0) : L"")
                                         << " visible " << lpBox->IsVisible() << " focus "
                                         << (CG_Window::GetFocusMouseWindow() == lpYes);
        EXPECT_STREQ(b->Get(0)->GetName(), L"abcdefghijklmnopqrstuvwx");
        // The input is emptied once it is accepted, so the next bookmark does not inherit this
        // name.
        EXPECT_STREQ(w.GetConfirmEx()->GetInput(), L"");
        // The bookmark has to land where the right click was, not where the menu item was clicked
        // later. Converting its position back to the screen shows that, to within 0.05 px.
        const CMath_Vector2 s = w.WorldToScreen(r, R, b->Get(0)->kPosition.x, b->Get(0)->kPosition.z);
        EXPECT_NEAR(s.x, q.x, 0.05f);
        EXPECT_NEAR(s.y, q.y, 0.05f);
        EXPECT_EQ(b->Get(0)->kPosition.y, 0.0f);

        // The hover square: 12 px right is off, 12 px left is on.
        EXPECT_EQ(w.FindBookmarkAt(s.x + 12.0f, s.y), -1);
        EXPECT_EQ(w.FindBookmarkAt(s.x - 12.0f, s.y), 0);
        EXPECT_EQ(w.FindBookmarkAt(s.x, s.y + 12.0f), -1);
        // Of two overlapping bookmarks the earlier is deleted.
        AddLocation(b, b->Get(0)->kPosition.x + 0.5f, b->Get(0)->kPosition.z, 10, L"second");
        rightClick(s.x, s.y);
        p = static_cast<CG_Popup*>(CG_Window::GetFocusMouseWindow());
        ASSERT_TRUE(p && p->GetType() == GuiType_Popup && p->GetNumItems() == 1);
        EXPECT_EQ(p->GetItem(0)->dwID, 2ul);
        ClickAt(k, p->GetScreenX() + 20.0f, p->GetScreenY() + 12.0f);
        lpGui->MoveTime(1.0f);
        ASSERT_EQ(b->GetNumItems(), 1ul);
        EXPECT_STREQ(b->Get(0)->GetName(), L"second");
        EXPECT_EQ(M::HoveredBookmark(), -1);
        // A stale index deletes nothing.
        M::HoveredBookmark() = 5;
        w.OnBookmarkChoice(M::Item_Delete);
        EXPECT_EQ(b->GetNumItems(), 1ul);
        // "no" writes "Cancel" and adds nothing.
        Click(k, w.lpBookmark);
        Click(k, lpNo);
        EXPECT_STREQ(w.GetConsole()->GetLine(0), L"Cancel");
        EXPECT_EQ(b->GetNumItems(), 1ul);
    });
}

// On a boot of its own: the map keeps the filters it leaves.
TEST(WorldMap, FiltersPruneUnknownTypesAndHideIconsAndTitles)
{
    RunInGameAlone([](CInGame& k) {
        CDataBase_MapData& r = *AddRegion(k, 0, 0, 3, 2, 0);
        TPArray<CDataBase_MapLocation>* l = k.World()->GetLocationList();
        l->DeleteAll();
        AddLocation(l, 70.0f, 30.0f, 3);
        AddLocation(l, 75.0f, 30.0f, -1);
        AddLocation(l, 80.0f, 30.0f, -7);
        TPArray<CDataBase_MapLocation>* b = k.World()->GetPlayerData()->GetLocationList();
        b->DeleteAll();
        AddLocation(b, 100.0f, 60.0f, 10, L"mine");
        M& w = OpenMap(k);
        // Choosing 10 switches the bookmark filter and leaves the location list alone. The second
        // call switches it back on, so the bookmark can be drawn later.
        w.OnFilterChoice(10);
        EXPECT_EQ(l->GetNumItems(), 3ul);
        EXPECT_FALSE(w.bFilters[10]);
        w.OnFilterChoice(10);
        // This is the popup closing without a choice: it is reported as processed but changes
        // neither a filter nor the list.
        EXPECT_EQ(w.OnFilterChoice(0xFFFFFFFF), Processed);
        EXPECT_EQ(l->GetNumItems(), 3ul);
        // Choosing a location type also removes the locations of unknown type, so of 3, -1 and -7
        // just the first remains. The filter itself is switched off by the same call.
        w.OnFilterChoice(4);
        EXPECT_EQ(l->GetNumItems(), 1ul);
        EXPECT_FALSE(w.bFilters[4]);
        w.OnFilterChoice(M::Item_SelectAll);
        for (int f : w.bFilters)
            EXPECT_TRUE(f);

        // The filter popup from a real click, drawn: an off filter's icon
        // dimmed.
        ASSERT_TRUE(WaitFor(k, w.hIconsTexture));
        ASSERT_TRUE(WaitFor(k, w.hGuiTexture));
        Click(k, w.lpFilter);
        CG_Popup* p = static_cast<CG_Popup*>(CG_Window::GetFocusMouseWindow());
        ASSERT_TRUE(p && p->GetType() == GuiType_Popup);
        // Rows 0 to 10 are the eleven types, row 11 is a separator, and the remaining rows end
        // with the command 1002.
        ASSERT_EQ(p->GetNumItems(), 16ul);
        EXPECT_EQ(p->GetItem(11)->dwType, static_cast<unsigned long>(CG_Popup::ItemType_Separator));
        EXPECT_EQ(p->GetItem(15)->dwID, 1002ul);
        w.bFilters[2] = 0;
        int iw = 0, ih = 0;
        std::vector<unsigned long> px = Draw(k, [&] { w.RenderFilterPopup(p); }, &iw, &ih);
        // Rows are 32 px high, so the middles of rows 1 and 2 are 48 and 80 px below the popup's
        // top. The icon of type i is cell 64 + i of the sheet; row 1 must show its plain colour,
        // while row 2, switched off just above, must differ from it.
        const int x = int(p->GetScreenX()) + 13 + 15, y1 = int(p->GetScreenY()) + 32 * 1 + 16,
                  y2 = int(p->GetScreenY()) + 32 * 2 + 16;
        const unsigned long on = At(px, iw, x, y1), off = At(px, iw, x, y2);
        EXPECT_LE(Near(on, CellColour(64 + 1)), 24) << std::hex << on;
        EXPECT_GT(Near(off, CellColour(64 + 2)), 24) << std::hex << off;
        w.bFilters[2] = 1;
        k.lpSystem->GetGui()->ReleaseLMB();
        k.lpSystem->GetGui()->MoveTime(0.5f);

        // Deselect all: no icons, bookmarks or titles; picture, fog and
        // arrow remain.
        CGraphics_SpriteRenderer& kSR = *k.lpSystem->GetGraphics()->GetSpriteRenderer();
        ASSERT_TRUE(WaitFor(k, w.hFogTexture));
        for (int i = 0; i < 500 && !(w.hRegionPicture.IsValid() && w.hRegionPicture->GetWidth()); ++i)
        {
            w.RenderMap(w.GetMapRect());
            kSR.Clear();
            Frames(k, 1);
        }
        ASSERT_TRUE(WaitFor(k, w.hButtonLayout.IsEmpty() ? w.hIconsTexture : w.hIconsTexture));
        kSR.Clear();
        ASSERT_EQ(w.RenderMap(w.GetMapRect()), Res_Ok);
        // The counts with everything shown are kept as the reference, so the second draw can prove
        // that fog and picture are unchanged while icons and title are gone.
        const size_t dwIcons = QuadsOf(kSR, w.hIconsTexture->GetTexture());
        const size_t dwFog = QuadsOf(kSR, w.hFogTexture->GetTexture());
        const size_t dwPicture = QuadsOf(kSR, w.hRegionPicture->GetTexture());
        // The GUI sheet: the arrow and the bookmark title's layout.
        const size_t dwSheet = QuadsOf(kSR, w.hGuiTexture->GetTexture());
        EXPECT_EQ(dwIcons, 4u); // one location and one bookmark, each with its shadow
        EXPECT_EQ(dwPicture, 1u);
        EXPECT_GE(dwSheet, 2u);
        const size_t dwAll = kSR.GetVertices().GetNumItems();
        kSR.Clear();
        w.OnFilterChoice(M::Item_DeselectAll);
        ASSERT_EQ(w.RenderMap(w.GetMapRect()), Res_Ok);
        EXPECT_EQ(QuadsOf(kSR, w.hIconsTexture->GetTexture()), 0u);
        EXPECT_EQ(QuadsOf(kSR, w.hFogTexture->GetTexture()), dwFog);
        EXPECT_EQ(QuadsOf(kSR, w.hRegionPicture->GetTexture()), 1u);
        // The arrow alone is left of the sheet's quads: the title went.
        EXPECT_EQ(QuadsOf(kSR, w.hGuiTexture->GetTexture()), 1u);
        EXPECT_LT(kSR.GetVertices().GetNumItems(), dwAll);
        kSR.Clear();
        (void)r;
    });
}

TEST(WorldMap, MutatedLocationFilesDrawOrDrawNothing)
{
    RunInGame([](CInGame& k) {
        M& w = OpenMap(k);
        CGraphics_SpriteRenderer& kSR = *k.lpSystem->GetGraphics()->GetSpriteRenderer();
        // The seed is constant, so a failing round, whose number is printed with the fog check,
        // can be run again with the same data.
        std::mt19937 kRandom(1021);
        // The sizes cover an empty block, a block empty on one axis, a huge one and negative ones
        // next to the valid 3 2. Together with the extreme sectors below they test whether adding
        // a size to a sector gets out of hand.
        const char* const kSizes[] = {"0 0", "4000000000 4000000000", "3 2", "1 0", "-1 -1"};
        const char* const kSectors[] = {"0 0", "-5 -5", "4294967295 4294967295", "1 1"};
        const char* const kTypes[] = {"inn", "bookmark", "dragon", "", "entrance"};
        for (int round = 0; round < 12; ++round)
        {
            std::wstring t;
            for (int m = 0; m < 3; ++m)
            {
                const std::string kSec = kSectors[kRandom() % 4], kSize = kSizes[kRandom() % 5];
                t += L"addmap:\n{\nname: page\nimage: " + std::wstring(kRandom() % 2 ? L"missing\\none.dds" : kPicture) +
                     L"\nsector: " + std::wstring(kSec.begin(), kSec.end()) + L"\nsector_size: " +
                     std::wstring(kSize.begin(), kSize.end()) + L"\npriority: " + std::to_wstring(kRandom() % 3) +
                     L"\n}\n";
            }
            // One round out of twelve uses 10000 locations to load the list heavily; the others
            // stay small to keep the test quick.
            const int n = round == 5 ? 10000 : 40;
            for (int i = 0; i < n; ++i)
            {
                const std::string kType = kTypes[kRandom() % 5];
                // One name in four, on average, is 200 characters long. Positions run from -100 to
                // 299 and from -100 to 199, so many fall outside the 144 x 96 level.
                t += L"addlocation:\n{\nname: " + std::wstring(kRandom() % 4 ? 8 : 200, L'n') + L"\nposition: " +
                     std::to_wstring(static_cast<int>(kRandom() % 400) - 100) + L" 0 " +
                     std::to_wstring(static_cast<int>(kRandom() % 300) - 100) + L"\nimage: " +
                     (kRandom() % 2 ? L"" : L"missing.dds") + L"\ntype: " + std::wstring(kType.begin(), kType.end()) +
                     L"\n}\n";
            }
            k.World()->GetMapList()->DeleteAll();
            k.World()->GetLocationList()->DeleteAll();
            // The text is turned into the bytes of a UTF-16 file: the little-endian mark FF FE,
            // then the low byte of each character before the high one, with every line feed
            // preceded by a carriage return. The buffer is declared before the parser and so
            // outlives it.
            std::vector<unsigned char> kBytes = {0xFF, 0xFE};
            for (wchar_t c : t)
            {
                if (c == L'\n')
                    kBytes.push_back('\r'), kBytes.push_back(0);
                kBytes.push_back(static_cast<unsigned char>(c & 0xFF));
                kBytes.push_back(static_cast<unsigned char>(c >> 8));
            }
            CFile_Parser kParser;
            kParser.AddMemory(kBytes.data(), static_cast<unsigned long>(kBytes.size()));
            Kyr_ReadLevelLocations(&kParser, k.World()->GetLocationList(), k.World()->GetMapList(), 48.0f, 48.0f);
            // Both lists were just rebuilt, so the layout is brought up to date before the map is
            // drawn from the new pages.
            w.UpdateLayout(800.0f, 600.0f, 1);
            MouseAt(k, 300.0f + round * 20.0f, 300.0f);
            const TRectangle<float> R = w.GetMapRect();
            // The results are not checked, because a damaged page may be drawn or refused. What
            // counts is that both calls return and that the fog stays within the level.
            w.RenderMap(R);
            w.RenderLocationInfo(R);
            // The fog never draws more patches than the level's 3 x 2 grid.
            if (w.hFogTexture.IsValid() && w.hFogTexture->GetTexture())
                EXPECT_LE(QuadsOf(kSR, w.hFogTexture->GetTexture()), 6u) << round;
            kSR.Clear();
            // Choosing a type filter prunes the unknown types. The cast below makes a negative
            // type a huge number, so one comparison covers both ends of 0 to 10. Filter 3 flips
            // each round and, after an even twelve, is back where it started.
            w.OnFilterChoice(3);
            for (unsigned long i = 0; i < k.World()->GetLocationList()->GetNumItems(); ++i)
                EXPECT_LE(static_cast<unsigned long>(k.World()->GetLocationList()->Get(i)->iType), 10ul);
        }
        // The mutated pages and locations are removed so that they are not left behind in the
        // world when this test ends.
        k.World()->GetMapList()->DeleteAll();
        k.World()->GetLocationList()->DeleteAll();
    });
}
