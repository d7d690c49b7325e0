// The item tooltips' placement with a measuring callback of given heights
// (anchor, widths, comparisons, the moves left of the mouse and up from the
// bottom, the store's box) and the streaming indicator read back from the
// sprite renderer's recorded batch.
#include "game_test_ingame.h"
#include "game_scene_game_items.h"

#include "ulmex_kyr_database_creaturedata.h"

#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_system_streamer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using gameitems::STooltipBox;
using ingametest::CInGame;
using ingametest::RunInGame;

namespace
{
// The template number is cut to 16 bits and the variation is 0. The placement test gives every
// item number 0 and tells them apart by address, while the equipment test uses numbers that match
// the categories it asks for.
CDataBase_ItemInstance Item(unsigned long c)
{
    CDataBase_ItemInstance i;
    i.wItemTemplate = static_cast<unsigned short>(c);
    i.wVariation = 0;
    return i;
}

// Heights by item: the hovered item h0, every other h1.
gameitems::TooltipMeasure Heights(CDataBase_ItemInstance* lpHovered, float h0, float h1)
{
    // The pointer is captured by value and compared by address, so two items with equal contents
    // still get different heights. The three float arguments are ignored.
    return [=](CDataBase_ItemInstance* i, float, float, float) { return i == lpHovered ? h0 : h1; };
}
} // namespace

TEST(InGameTooltips, PlacementTable)
{
    CDataBase_ItemInstance kHovered = Item(0);
    struct SCase
    {
        const char* lpName;
        float mx, my, vw, vh;
        unsigned long dwCategory, dwCompared;
        float h0, h1;
        std::vector<std::pair<float, float>> kBoxes; // (x, y) of each box
        float w;
    };
    CDataBase_ItemInstance kOther = Item(0);
    // The single box starts at mouse x + 50, so 100 gives 150. It is held at view width minus box
    // width (1600 - 400 = 1200) and at view height minus 200 (900 - 200 = 700). A pair at mouse
    // 1300 goes left to 1300 - 10 - 800 = 490. At mouse 780 it stands at 1600 - 800 = 800 instead,
    // which is still right of the mouse. From the bottom each box moves by its own height: 900 -
    // 20 - 300 = 580 and 900 - 20 - 500 = 380.
    const SCase kCases[] = {
        {"anchor right of the mouse", 100, 100, 1600, 900, 0, 0, 50, 0, {{150, 100}}, 400},
        {"anchor held in the view", 1500, 850, 1600, 900, 0, 0, 50, 0, {{1200, 700}}, 400},
        {"anchor not below 0", -80, -30, 1600, 900, 0, 0, 50, 0, {{0, 0}}, 400},
        {"spells are 500 wide", 100, 100, 1600, 900, 30, 0, 50, 0, {{150, 100}}, 500},
        {"a spell kept in the view", 1300, 100, 1600, 900, 30, 0, 50, 0, {{1100, 100}}, 500},
        {"two comparisons side by side", 100, 100, 1600, 900, 5, 2, 50, 50, {{150, 100}, {550, 100}, {950, 100}},
         400},
        {"one comparison left of the mouse", 1300, 100, 1600, 900, 0, 1, 50, 50, {{490, 100}, {890, 100}}, 400},
        {"left of the mouse not below 0", 600, 100, 800, 600, 0, 1, 50, 50, {{0, 100}, {400, 100}}, 400},
        {"a pair kept in the view", 780, 100, 1600, 900, 0, 1, 50, 50, {{800, 100}, {1200, 100}}, 400},
        {"pulled up from the bottom", 100, 600, 1600, 900, 0, 1, 300, 500, {{150, 580}, {550, 380}}, 400},
    };
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.lpName);
        // Every comparison points at the same kOther, so with two of them only the position tells
        // the boxes apart.
        std::vector<CDataBase_ItemInstance*> kCompared(c.dwCompared, &kOther);
        const std::vector<STooltipBox> k = gameitems::PlaceItemTooltips(c.mx, c.my, c.vw, c.vh, c.dwCategory, &kHovered,
                                                                        kCompared, Heights(&kHovered, c.h0, c.h1));
        // The count must match before the loop below indexes the expected boxes with the same i.
        ASSERT_EQ(k.size(), c.kBoxes.size());
        for (size_t i = 0; i < k.size(); ++i)
        {
            EXPECT_FLOAT_EQ(k[i].x, c.kBoxes[i].first) << i;
            EXPECT_FLOAT_EQ(k[i].y, c.kBoxes[i].second) << i;
            EXPECT_FLOAT_EQ(k[i].w, c.w);
            // Box 0 belongs to the hovered item and the comparisons follow it, from left to right
            // in the expected positions.
            EXPECT_EQ(k[i].lpItem, i ? &kOther : &kHovered);
        }
    }
    // The store's single box of 400 at the anchor, pulled up the same way.
    const STooltipBox s = gameitems::PlaceStoreTooltip(100, 800, 1600, 900, &kHovered, Heights(&kHovered, 300, 0));
    EXPECT_FLOAT_EQ(s.x, 150);
    EXPECT_FLOAT_EQ(s.y, 580);
    EXPECT_FLOAT_EQ(s.w, 400);
}

TEST(InGameTooltips, ComparedEquipment)
{
    std::unique_ptr<CDataBase_CreatureData> lpData(new CDataBase_CreatureData());
    CDataBase_CreatureData& d = *lpData;
    // The lambda reads d anew at each call, so equipment put on between two checks counts at once.
    // The results are pointers into d.kActiveItems, which is why the checks compare addresses.
    auto Compared = [&](unsigned long c, unsigned long dwKind) { return gameitems::GetComparedItems(d, c, dwKind); };
    EXPECT_TRUE(Compared(5, 0).empty()) << "a ring with slot 3 empty: only the hovered ring";
    d.kActiveItems[3] = Item(5);
    ASSERT_EQ(Compared(5, 0).size(), 2u) << "slot 4 even when empty";
    EXPECT_EQ(Compared(5, 0)[0], &d.kActiveItems[3]);
    EXPECT_EQ(Compared(5, 0)[1], &d.kActiveItems[4]);
    // Kinds 0 and 3 give the same pair here, and kind 1 gives nothing.
    EXPECT_EQ(Compared(5, 3).size(), 2u);
    EXPECT_TRUE(Compared(5, 1).empty()) << "an equipped item shows no comparisons";
    EXPECT_TRUE(Compared(0, 0).empty()) << "an empty compared slot is left out";
    // An item with template 0 and variation 0 counts as equipped, so an empty slot has to be told
    // by something other than these zeros.
    d.kActiveItems[1] = Item(0);
    EXPECT_EQ(Compared(0, 2).size(), 1u);
    struct SCase
    {
        unsigned long c, dwSlot;
    };
    // Categories 7, 14 and 17 share slot 7, so each of these rounds replaces the item the last one
    // left there. One result per round also shows that items left in the other slots do not leak
    // in.
    for (const SCase& c : {SCase{1, 9}, SCase{2, 6}, SCase{3, 5}, SCase{4, 11}, SCase{6, 2}, SCase{7, 7},
                           SCase{14, 7}, SCase{17, 7}, SCase{18, 8}})
    {
        d.kActiveItems[c.dwSlot] = Item(c.c);
        ASSERT_EQ(Compared(c.c, 0).size(), 1u) << c.c;
        EXPECT_EQ(Compared(c.c, 0)[0], &d.kActiveItems[c.dwSlot]);
    }
    EXPECT_TRUE(Compared(22, 0).empty());
    // Category 36 gives nothing here because no relic slot is filled yet; the same call gives a
    // result once slots 16 and 18 are.
    EXPECT_TRUE(Compared(36, 0).empty());
    d.kActiveItems[16] = Item(36);
    d.kActiveItems[18] = Item(36);
    ASSERT_EQ(Compared(36, 0).size(), 1u);
    EXPECT_EQ(Compared(36, 0)[0], &d.kActiveItems[18]) << "the last relic slot that holds one";
}

TEST(InGameTooltips, StreamingOverlayCells)
{
    // The cell falls as the count grows: 1 waiting gives 63, 10 give 62, and from 499 up it stays
    // at 0 instead of running below it. A count of zero gives NoSlot, not a cell.
    const unsigned long kCases[][2] = {{499, 0}, {500, 0}, {100000, 0}, {10, 62}, {1, 63}, {0, gameitems::NoSlot}};
    for (const auto& c : kCases)
        EXPECT_EQ(gameitems::StreamingOverlayCell(c[0]), c[1]) << c[0];
}

TEST(InGameTooltips, StreamingIndicatorFromTheSpriteBatch)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        CGraphics_SpriteRenderer* sr = k.lpSystem->GetGraphics()->GetSpriteRenderer();
        CSys_Streamer* s = k.lpSystem->GetStreamer();
        ASSERT_TRUE(sr && s);
        // Both textures loaded before the streamer is held.
        for (int i = 0; i < 2000 && !(g.hItemsTexture.IsValid() && static_cast<CGraphics_Texture*>(g.hItemsTexture) &&
                                       static_cast<CGraphics_Texture*>(g.hItemsTexture)->GetTexture() &&
                                       static_cast<CGraphics_Texture*>(g.hCooldownTexture) &&
                                       static_cast<CGraphics_Texture*>(g.hCooldownTexture)->GetTexture());
             ++i)
        {
            // Loaded buffers are taken over by this call, so the wait has to pump it and not just
            // sleep. 2000 turns of 5 ms bound the sleeping at ten seconds, and the assertion after
            // the loop reports a timeout.
            s->ProcessLoadedList();
            Sleep(5);
        }
        CGraphics_Texture* lpItems = g.hItemsTexture;
        CGraphics_Texture* lpCooldown = g.hCooldownTexture;
        ASSERT_TRUE(lpItems && lpItems->GetTexture() && lpCooldown && lpCooldown->GetTexture());
        // Other loads may still be running after the two textures. They must drain first, or the
        // check for no quads below would count them.
        for (int i = 0; i < 2000 && (s->IsBusy() || s->GetNumBuffersInLoadedList()); ++i)
        {
            s->ProcessLoadedList();
            Sleep(5);
        }
        // Nothing waiting and nothing loaded: no quads.
        sr->Clear();
        // The return value is 1 with and without anything drawn, so only the vertex count tells
        // the two apart.
        EXPECT_EQ(g._RenderStreamingIndicator(), 1);
        EXPECT_EQ(sr->GetVertices().GetNumItems(), 0u);
        // Ten waiting: the icon's cell and overlay cell 62.
        s->SetPause(1);
        // While the streamer is paused the requests stay in the queue, which keeps the count at
        // ten for the drawing. The files need not exist, since only their number matters here.
        for (int i = 0; i < 10; ++i)
            s->StreamBuffer((L"textures\\kyr\\no_such_file_" + std::to_wstring(i) + L".dds").c_str(), 0);
        ASSERT_EQ(s->GetNumBuffersInStreamedList(), 10u);
        sr->Clear();
        EXPECT_EQ(g._RenderStreamingIndicator(), 1);
        const TArray<SpriteVertex>& v = sr->GetVertices();
        // The parameter w is compared with the vertex field v, as the name v is taken by the
        // array. The tolerance of 1e-5 is far below one pixel: in a texture 2048 wide a pixel is
        // about 4.9e-4.
        auto HasCorner = [&](float u, float w) {
            for (unsigned long i = 0; i < v.GetNumItems(); ++i)
                if (std::abs(v.Get(i)->u - u) < 1e-5f && std::abs(v.Get(i)->v - w) < 1e-5f)
                    return true;
            return false;
        };
        const float iw = static_cast<float>(lpItems->GetWidth()), ih = static_cast<float>(lpItems->GetHeight());
        const float cw = static_cast<float>(lpCooldown->GetWidth()), ch = static_cast<float>(lpCooldown->GetHeight());
        EXPECT_TRUE(HasCorner(1344.0f / iw, 704.0f / ih));
        // With eight cells of 64 pixels in a row, cell 62 is 7 * 8 + 6, so column 6 and row 7.
        EXPECT_TRUE(HasCorner(6 * 64.0f / cw, 7 * 64.0f / ch)) << "cell 62";
        const unsigned long dwWithOverlay = v.GetNumItems();
        EXPECT_GT(dwWithOverlay, 0u);
        // The ten requests are let through and waited for, so that none of them is still queued
        // when the lambda ends.
        s->SetPause(0);
        for (int i = 0; i < 2000 && (s->IsBusy() || s->GetNumBuffersInStreamedList()); ++i)
            Sleep(5);
        s->ProcessLoadedList();
    });
}
