// The world map and the bestiary in the in-game scene on the play-size
// level (maps\kyr\level_a) under the game's own system object:
//  - RenderMap of a 64 x 64-sector region, every sector unvisited (the fog
//    walks the level's own grid), with 500 locations and 50 bookmarks, the
//    batch filled per frame, beside the same quads (picture, fog patches,
//    icon and shadow per location and bookmark, the bookmarks' title
//    layouts) added in a plain loop (target: plain / ours >= 0.6);
//  - the same with 1,000 locations against 500 (target: linear, printed as
//    the ratio of the two times against the ratio of the quads);
//  - the bestiary's BuildContents with 1,000 killed types: printed.
// Best of five rounds, alternating which goes first.
#include "bench_clock.h"
#include "bench_engine_boot.h"
#include "bench_save_entities.h"

#include "game_scene_bestiary.h"
#include "bench_ingame_start.h"
#include "game_scene_game.h"
#include "game_scene_map.h"
#include "game_system.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_mapdata.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_world.h"

#include "core_ggui_renderer.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace
{
const wchar_t* const kLevel = L"maps\\kyr\\level_a";
// A figure is the smallest of five averages over 100 frames, so one disturbed round cannot raise
// the result.
const int kRounds = 5;
const int kFrames = 100;

// Returns elapsed seconds; the printing code multiplies by 1000. The indirect call through
// std::function happens once per timed batch of frames, so it hardly weighs on the figure.
double Timed(const std::function<void()>& f)
{
    const double t = Now();
    f();
    return Now() - t;
}

class CBenchWorldMap : public CSystem
{
public:
    // The base OnCreate runs while the arguments are being evaluated, so the engine is already up
    // (or has failed) when MeasureInPlay receives its result. The first callback populates the
    // level and the second takes the measurements.
    Result OnCreate() override
    {
        return MeasureInPlay(
            *this, CSystem::OnCreate(), kLevel, [](CKyrClient_Client& c) { FillWithMarauders(c, 1); },
            [this](CScene_Game& g, CKyrClient_Client& c) { Measure(g, c); });
    }

private:
    // Replaces the contents of both lists, so the run with 1,000 locations does not stack on top
    // of the 500 from the run before.
    static void Fill(CKyrClient_Client& c, unsigned long dwLocations, const CMath_Vector3& p)
    {
        TPArray<CDataBase_MapLocation>* l = c.GetWorld()->GetLocationList();
        TPArray<CDataBase_MapLocation>* b = c.GetWorld()->GetPlayerData()->GetLocationList();
        l->DeleteAll();
        b->DeleteAll();
        for (unsigned long i = 0; i < dwLocations; ++i)
            if (CDataBase_MapLocation* k = l->Add())
            {
                // Locations form a grid 40 wide with steps of 2 units around the player. For i =
                // 41 the column is 1 and the row is 1, giving (p.x - 38, p.z - 38). 500 locations
                // fill 13 rows, the last one half, and 1,000 fill 25.
                k->kPosition = CMath_Vector3(p.x - 40.0f + (i % 40) * 2.0f, 0.0f, p.z - 40.0f + (i / 40 % 40) * 2.0f);
                k->iType = static_cast<int>(i % 10);
            }
        for (unsigned long i = 0; i < 50; ++i)
            if (CDataBase_MapLocation* k = b->Add())
            {
                // The bookmarks stand in one row a unit apart, from p.x - 25 to p.x + 24. Their
                // type 10 lies just past the 0 to 9 that the locations cycle through, and the
                // title is the same string that Plain draws.
                k->kPosition = CMath_Vector3(p.x - 25.0f + i, 0.0f, p.z + 10.0f);
                k->iType = 10;
                k->SetName(L"bookmark");
            }
    }
    // The same quads in a plain loop.
    void Plain(CScene_Map& m, unsigned long dwFog, unsigned long dwIcons, unsigned long dwTitles)
    {
        CGraphics_SpriteRenderer* lpSR = GetGraphics()->GetSpriteRenderer();
        CGraphics_Texture* t = m.hRegionPicture;
        CGraphics_Texture* f = m.hFogTexture;
        CGraphics_Texture* i = m.hIconsTexture;
        // Picture, icons and titles share this clip section and the fog gets its own below. The
        // quads are grouped by texture, so the loop pays for few state changes and is a demanding
        // peer.
        lpSR->BeginClipRect(TRectangle<float>(50.0f, 70.0f, 690.0f, 430.0f));
        if (t && t->GetTexture())
        {
            lpSR->SetTexture(t->GetTexture(), 0);
            lpSR->AddTexturedAlphaQuad(50.0f, 70.0f, 2000.0f, 2000.0f, 0, 0, 1, 1, 1.0f, CMath_Color(1, 1, 1, 1));
        }
        lpSR->SetTexture(i->GetTexture(), 0);
        // Position wraps every 300 units across and 200 down, which keeps any number of icons in
        // the map area. For k = 13 the quad is at (113, 113), starts at u = 0.3 and is white; even
        // k gives black, standing in for the shadows.
        for (unsigned long k = 0; k < dwIcons; ++k)
            lpSR->AddTexturedAlphaQuad(100.0f + k % 300, 100.0f + k % 200, 48, 48, 0.1f * (k % 10), 0, 0.1f, 0.5f,
                                       0.6f, k % 2 ? CMath_Color(1, 1, 1, 1) : CMath_Color(0, 0, 0, 1));
        TRectangle<float> kTitle(100.0f, 100.0f, 256.0f, 24.0f);
        for (unsigned long k = 0; k < dwTitles; ++k)
            GetGuiRenderer()->RenderLayout(m.hButtonLayout, kTitle, 1.0f, 0, L"bookmark", &m.oLayoutButton);
        lpSR->EndClipRect();
        lpSR->BeginClipRect(TRectangle<float>(49.0f, 69.0f, 691.0f, 431.0f));
        lpSR->SetTexture(f->GetTexture(), 0);
        // Fog patches lie 64 to a row at steps of 10 units but are 30 units wide, so neighbours
        // overlap. k = 65 is column 1 of row 1, at (60, 80).
        for (unsigned long k = 0; k < dwFog; ++k)
            lpSR->AddTexturedAlphaQuad(50.0f + (k % 64) * 10.0f, 70.0f + (k / 64) * 10.0f, 30, 30, 0, 0, 1, 1, 1.0f,
                                       CMath_Color(1, 1, 1, 1));
        lpSR->EndClipRect();
    }
    // Counts the quads queued for one texture by replaying the command list and remembering which
    // texture is bound to stage 0. Measure uses it to learn how much RenderMap queued, so that
    // Plain can be given the same amount.
    static size_t QuadsOf(CGraphics_SpriteRenderer& kSR, IDirect3DTexture9* t)
    {
        size_t n = 0;
        IDirect3DTexture9* c = nullptr;
        for (unsigned long i = 0; i < kSR.GetCommands().GetNumItems(); ++i)
        {
            // The bound texture is updated before the primitives are added, so a record that both
            // sets a texture and carries vertices counts towards the new texture. Two triangles
            // make a quad: 12 primitives add 6.
            const CGraphics_SRData& d = *kSR.GetCommands().Get(i);
            // Vertices count on the last record of any kind.
            if (d.dwKind == CGraphics_SpriteRenderer::RDS_Texture && d.dwValue == 0)
                c = d.lpTexture;
            if (c == t)
                n += d.dwPrimitives / 2;
        }
        return n;
    }
    // Gives the lowest per-frame time in seconds. The sprite batch is emptied before each call,
    // since otherwise the commands of 100 frames would pile up and later frames would pay for
    // growing buffers.
    double BestOf(const std::function<void()>& f)
    {
        CGraphics_SpriteRenderer* lpSR = GetGraphics()->GetSpriteRenderer();
        double d = 1e9;
        for (int r = 0; r < kRounds; ++r)
            d = std::min(d, Timed([&] {
                    for (int i = 0; i < kFrames; ++i)
                    {
                        lpSR->Clear();
                        f();
                    }
                }) / kFrames);
        // Leaves the batch empty, so the quads of the last measured frame do not leak into
        // whatever is drawn next.
        lpSR->Clear();
        return d;
    }
    void Measure(CScene_Game& g, CKyrClient_Client& c)
    {
        CScene_Map& m = *g.GetMap();
        CKyr_DynamicEntity* p = c.GetWorld()->GetLevel()->GetDynamicEntityByID(c.GetControlledEntityID());
        // Region and locations are placed relative to the player, so without its entity there is
        // nothing to measure against.
        if (!p || !p->GetVS())
        {
            std::printf("no player: nothing measured\n");
            return;
        }
        const CMath_Vector3 v = p->GetVS()->kPosition;
        CDataBase_MapData* r = c.GetWorld()->GetMapList()->Add();
        // Sectors are 48 units wide, and subtracting 32 centres the 64-sector region on the
        // player. At v.x = 2400 this gives 50 - 32 = 18. Near the map's edge the value is clamped
        // at 0 before the cast, because converting a negative float to unsigned is undefined.
        r->dwSectorX = static_cast<unsigned long>(std::max(0.0f, v.x / 48.0f - 32.0f));
        r->dwSectorY = static_cast<unsigned long>(std::max(0.0f, v.z / 48.0f - 32.0f));
        r->dwSectorSizeX = r->dwSectorSizeY = 64;
        r->dwPriority = 1000;
        r->kImage.Write(L"%s", L"textures\\kyr\\reputation\\reputation_a.tga");
        r->SetWorldRectangle(48.0f, 48.0f);
        m.Activate(0, nullptr);
        CGraphics_SpriteRenderer* lpSR = GetGraphics()->GetSpriteRenderer();
        // Steps the game and draws the map until the three textures report a width, for at most
        // 600 steps of 0.016 s, or 9.6 s of game time. Timing before that point would measure a
        // map with pictures missing. The sprite batch is cleared around each draw.
        for (int i = 0; i < 600 && !(m.hFogTexture.IsValid() && m.hFogTexture->GetWidth() &&
                                     m.hIconsTexture.IsValid() && m.hIconsTexture->GetWidth() &&
                                     m.hRegionPicture.IsValid() && m.hRegionPicture->GetWidth());
             ++i)
        {
            g.MoveTime(0.016f, 0);
            lpSR->Clear();
            m.RenderMap(m.GetMapRect());
            lpSR->Clear();
        }
        // The region picture may still be absent here, as Plain skips its quad in that case; the
        // fog and icon textures are needed for counting.
        if (!m.hFogTexture.IsValid() || !m.hIconsTexture.IsValid())
        {
            std::printf("no fog or icon texture: nothing measured\n");
            return;
        }
        const TRectangle<float> R = m.GetMapRect();
        double dOurs[2] = {0, 0};
        size_t dwQuads[2] = {0, 0};
        for (int n = 0; n < 2; ++n)
        {
            Fill(c, n ? 1000 : 500, v);
            // One untimed frame is drawn to count the fog and icon quads. Those counts drive
            // Plain, so both sides fill the batch with equal numbers of them.
            lpSR->Clear();
            m.RenderMap(R);
            const size_t dwFog = QuadsOf(*lpSR, m.hFogTexture->GetTexture());
            const size_t dwIcons = QuadsOf(*lpSR, m.hIconsTexture->GetTexture());
            dwQuads[n] = dwFog + dwIcons;
            lpSR->Clear();
            double dMine = 1e9, dPlain = 1e9;
            for (int k = 0; k < 2; ++k)
            {
                // With 500 locations our map goes first, with 1,000 the plain loop does, so
                // neither side always gets the warmer caches.
                if (k == n % 2)
                    dMine = BestOf([&] { m.RenderMap(R); });
                else
                    dPlain = BestOf([&] { Plain(m, static_cast<unsigned long>(dwFog), static_cast<unsigned long>(dwIcons), 50); });
            }
            dOurs[n] = dMine;
            std::printf("%lu locations, 50 bookmarks: %zu fog quads, %zu icon quads; ours %.4f ms, plain %.4f ms\n",
                        n ? 1000ul : 500ul, dwFog, dwIcons, dMine * 1000.0, dPlain * 1000.0);
            if (n == 0)
                std::printf("map frame, batch filled: plain / ours     %8.2f  (target >= 0.6)\n", dPlain / dMine);
        }
        // Time is compared with quads and not with locations because the fog is part of the work
        // too. With 4,096 fog quads and 1,100 against 2,100 icon quads, the quads grow by 6196 /
        // 5196 = 1.19, and time should grow about as much.
        std::printf("1,000 against 500 locations: time x %.2f for quads x %.2f (target: linear)\n",
                    dOurs[1] / dOurs[0], double(dwQuads[1]) / double(dwQuads[0]));
        // The bestiary's table with 1,000 killed types.
        CDataBase_PlayerData* pd = c.GetWorld()->GetPlayerData();
        // Each name carries its own number, so 1,000 different types are recorded, with kill
        // counts running from 1 to 11.
        for (unsigned long i = 0; i < 1000; ++i)
        {
            wchar_t sz[64];
            swprintf(sz, 64, L"gamedata\\kyr\\creatures\\bench_%lu.creature", i);
            pd->AddKilledCreaturesOfType(sz, L"bench", 1 + i % 11, nullptr);
        }
        CScene_Bestiary& b = *g.GetBestiary();
        // BuildContents runs 500 times here; the line count printed below is what the last run
        // left in the table.
        const double dBuild = BestOf([&] { b.BuildContents(); });
        std::printf("bestiary BuildContents with 1,000 killed types: %.4f ms (%lu lines)\n", dBuild * 1000.0,
                    b.kContents.GetNumItems());
    }
};
} // namespace

int main() { return BenchRunEngine<CBenchWorldMap>(L"bench_world_map", 800, 600, "the world map"); }
