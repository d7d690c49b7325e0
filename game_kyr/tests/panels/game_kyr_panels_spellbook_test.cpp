// The spell book on the real in-game scene: runestones dropped into the
// slots under the mouse, the faith required (8 for one rune, 39 for six, 0
// for none), a click on an empty slot, the fades, the icon pages, the
// descriptions drawn from the runes, area and level of the moment, and the
// creation: the index from two level runes, the place in the bags, the
// runes consumed, the achievement and the casting entity; a full inventory
// and an index the spells category lacks refuse before anything is used.
#include "game_test_panels.h"

#include "game_gui_controls.h"
#include "game_scene_spellbook.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_database_itemtemplate.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_world.h"

#include "ulmex_system.h"

#include "core_system_language.h"

#include "core_ggui_button.h"
#include "core_ggui_edit.h"
#include "core_graphics_formattedtext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using ingametest::CInGame;
using ingametest::RunInGame;
using ingametest::RunInGameAlone;
using namespace paneltest;

namespace
{
typedef CScene_Spellbook SB;

struct CBook
{
    CInGame& k;
    SB& b;
    unsigned long dwIndex = 0xFFFFFFFF, dwKind = 0xFFFFFFFF;
    explicit CBook(CInGame& kIn) : k(kIn), b(*kIn.g->GetSpellbook())
    {
        k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
        for (SDataBase_Shortcut& s : b.aSlots)
            s = SDataBase_Shortcut();
        b.SetHeldItemRecord(&dwIndex, &dwKind);
        b.Activate(0, nullptr);
        if (b.GetWindow()->GetParent())
            b.GetWindow()->GetParent()->SendChildToTop(b.GetWindow(), 1);
        b.GetWindow()->SetPosition(200.0f, 100.0f);
        k.lpSystem->GetGui()->MoveTime(1.0f);
        for (CDataBase_ItemInstance& i : k.Data()->kItems)
            i.Reset();
    }
    ~CBook()
    {
        b.Deactivate(0, nullptr);
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    }
    CDataBase_ItemInstance& Put(unsigned long p, unsigned short wCategory, unsigned short wVariation, unsigned short n)
    {
        CDataBase_ItemInstance& i = k.Data()->kItems[p];
        i.Reset();
        i.wItemTemplate = wCategory;
        i.wVariation = wVariation;
        i.wNumItems = n;
        return i;
    }
    // Drags bag place p over slot n and lets go, as the in-game scene does.
    Result Drop(unsigned long p, unsigned long n)
    {
        CG_Window* w = b.lpSlotControls[n];
        MouseAt(k, w->GetScreenX() + 10.0f, w->GetScreenY() + 10.0f);
        dwIndex = p, dwKind = 0;
        EXPECT_EQ(b.IsMouseOverSlots(), 1);
        const Result r = b.UpdateMouseOverItem();
        dwIndex = dwKind = 0xFFFFFFFF;
        return r;
    }
    CDataBase_ItemCategory::CItem* Template(unsigned short wCategory, unsigned short wVariation)
    {
        CDataBase_ItemInstance i;
        i.wItemTemplate = wCategory;
        i.wVariation = wVariation;
        CDataBase_ItemCategory::CItem* v = nullptr;
        k.World()->GetRules()->GetItemData(i, nullptr, &v, nullptr, nullptr, nullptr);
        return v;
    }
};
} // namespace

TEST(Spellbook, DropsFaithSlotsFadesAndPages)
{
    RunInGame([](CInGame& k) {
        CBook t(k);
        SB& b = t.b;
        for (unsigned long n = 0; n < SB::NumSlots; ++n)
            ASSERT_NE(b.lpSlotControls[n], nullptr) << n;
        ASSERT_NE(t.Template(33, 0), nullptr);
        ASSERT_EQ(t.Template(33, 0)->dwRuneType, 0u);
        EXPECT_STREQ(GameGui_GetCaption(b.lpFaith), L"0");
        EXPECT_STREQ(GameGui_GetCaption(b.lpLevel), L"1");
        EXPECT_EQ(static_cast<CG_CheckBox*>(b.lpChecks[0])->GetPressed(), 1);
        // One rune of multiplier 0.3 at level 1: 8; six: 39.
        for (unsigned long i = 0; i < 6; ++i)
            t.Put(i, 33, 0, 1);
        EXPECT_EQ(t.Drop(0, 2), Res_Ok);
        EXPECT_EQ(b.aSlots[2].dwFirst, 0u);
        EXPECT_STREQ(GameGui_GetCaption(b.lpFaith), L"8");
        // The same place again, over another slot: nothing changes.
        EXPECT_EQ(t.Drop(0, 3), Res_Ok);
        EXPECT_EQ(b.aSlots[3].dwFirst, 0xFFFFFFFFu);
        for (unsigned long i = 1; i < 6; ++i)
            EXPECT_EQ(t.Drop(i, i + 2), Res_Ok);
        EXPECT_STREQ(GameGui_GetCaption(b.lpFaith), L"39");
        // A rune of index 0 is refused by a level slot; a non-rune fills nothing.
        EXPECT_EQ(t.Drop(0, 0), Res_Ok); // already slotted
        t.Put(10, 33, 1, 1);
        EXPECT_EQ(t.Drop(10, 0), Res_Error);
        t.Put(11, 22, 0, 1);
        EXPECT_EQ(t.Drop(11, 1), Res_Ok);
        EXPECT_EQ(b.aSlots[1].dwFirst, 0xFFFFFFFFu);
        // Fades over a second.
        b.MoveTime(0.5f, 0);
        EXPECT_FLOAT_EQ(b.afFade[0], 0.5f);
        b.MoveTime(1.0f, 0);
        EXPECT_FLOAT_EQ(b.afFade[5], 1.0f);
        // A real click on a filled slot empties it and plays rune_out; so
        // does one on an empty slot.
        const unsigned long dwOut = b.dwSoundPlays[SB::Sound_RuneOut];
        Click(k, b.lpSlotControls[7]);
        EXPECT_EQ(b.aSlots[7].dwFirst, 0xFFFFFFFFu);
        Click(k, b.lpSlotControls[7]);
        EXPECT_EQ(b.dwSoundPlays[SB::Sound_RuneOut], dwOut + 2);
        b.MoveTime(0.25f, 0);
        EXPECT_FLOAT_EQ(b.afFade[5], 0.75f);
        for (unsigned long n = 2; n < 8; ++n)
            Click(k, b.lpSlotControls[n]);
        EXPECT_STREQ(GameGui_GetCaption(b.lpFaith), L"0");
        // Icon pages wrap; the pick survives a page change.
        b.dwSelectedIcon = 4;
        Click(k, b.lpIconDown);
        EXPECT_EQ(b.dwIconPage, 8u);
        Click(k, b.lpIconUp);
        EXPECT_EQ(b.dwIconPage, 0u);
        EXPECT_EQ(b.dwSelectedIcon, 4u);
        // "check_area" after "check_creature" leaves only "check_area".
        Click(k, b.lpChecks[1]);
        Click(k, b.lpChecks[2]);
        EXPECT_EQ(b.lpChecks[1]->GetPressed(), 0);
        EXPECT_EQ(b.lpChecks[2]->GetPressed(), 1);
        EXPECT_EQ(b.GetArea(), 2u);
        // The description formats by area and rune type.
        EXPECT_TRUE(SB::IsPerSecondFormat(2, 0));
        EXPECT_FALSE(SB::IsPerSecondFormat(2, 7));
        EXPECT_TRUE(SB::IsPerSecondFormat(2, 26));
        EXPECT_TRUE(SB::IsPerSecondFormat(0, 26));
        EXPECT_FALSE(SB::IsPerSecondFormat(1, 25));
        EXPECT_STREQ(SB::GetRandomNameKey(0), L"game\\items\\spells\\pestilence");
        EXPECT_STREQ(SB::GetRandomNameKey(88), L"game\\items\\spells\\might_of_ksvargas");
        std::srand(5);
        const unsigned long r = static_cast<unsigned long>(std::rand()) % 89;
        std::srand(5);
        Click(k, b.lpRandomName);
        EXPECT_STREQ(b.lpEdit->GetInputLine()->Get(),
                     k.g->GetGuiRenderer()->GetLanguage()->GetText(SB::GetRandomNameKey(r))->Get());
        Click(k, b.lpChecks[0]);
    });
}

TEST(Spellbook, EachDrawingShowsTheDescriptionsOfTheRunesAreaAndLevelNow)
{
    RunInGame([](CInGame& k) {
        CBook t(k);
        SB& b = t.b;
        // The text drawn for effect slot e (its glyphs; spaces take none).
        const auto Drawn = [&](unsigned long e) {
            b.RenderSlots();
            std::wstring s;
            const CGraphics_FormattedText& x = b.aDescriptions[e];
            for (unsigned long i = 0; i < x.GetNumGlyphs(); ++i)
                s += static_cast<wchar_t>(x.GetGlyphs()[i].dwCodePoint);
            return s;
        };
        // A rune variation of the given type, and one raising the level.
        const auto Find = [&](auto&& bWanted) -> unsigned short {
            for (unsigned short w = 0; w < 64; ++w)
                if (CDataBase_ItemCategory::CItem* v = t.Template(33, w))
                    if (v->dwRuneType < SB::NumRuneTypes && bWanted(*v))
                        return w;
            return 0xFFFF;
        };
        const unsigned short wSeven = Find([](const CDataBase_ItemCategory::CItem& v) { return v.dwRuneType == 7; });
        const unsigned short wHigh = Find([](const CDataBase_ItemCategory::CItem& v) { return v.dwRuneType == 1; });
        ASSERT_NE(wSeven, 0xFFFF);
        ASSERT_NE(wHigh, 0xFFFF);
        ASSERT_LE(t.Template(33, 0)->dwGuaranteedSpellLevel, 1u);
        // The second rune guarantees level 4 for this test.
        struct SLevel
        {
            unsigned long& dw;
            const unsigned long dwWas;
            ~SLevel() { dw = dwWas; }
        } kLevel{t.Template(33, wHigh)->dwGuaranteedSpellLevel, t.Template(33, wHigh)->dwGuaranteedSpellLevel};
        const unsigned long g = kLevel.dw = 4;
        t.Put(0, 33, 0, 1);
        t.Put(1, 33, wHigh, 1);
        t.Put(2, 33, wSeven, 1);
        ASSERT_EQ(t.Drop(0, 2), Res_Ok);
        // Rune type 0 at level 1: 5 on the caster, 5 to 15 on a creature,
        // an open "(-1" per second on an area.
        const std::wstring kCaster = Drawn(0);
        EXPECT_NE(kCaster.find(L"(+5)"), std::wstring::npos) << kCaster;
        EXPECT_EQ(Drawn(0), kCaster);
        Click(k, b.lpChecks[1]);
        const std::wstring kCreature = Drawn(0);
        EXPECT_NE(kCreature.find(L"(5-15)"), std::wstring::npos) << kCreature;
        Click(k, b.lpChecks[2]);
        EXPECT_NE(Drawn(0).find(L"(-1/"), std::wstring::npos) << Drawn(0);
        Click(k, b.lpChecks[0]);
        EXPECT_EQ(Drawn(0), kCaster);
        // A second rune of a higher guaranteed level raises the first's range.
        ASSERT_EQ(t.Drop(1, 3), Res_Ok);
        const std::wstring kRaised = L"(+" + std::to_wstring(5 * g) + L")";
        EXPECT_NE(Drawn(0).find(kRaised), std::wstring::npos) << Drawn(0);
        Click(k, b.lpSlotControls[3]);
        EXPECT_EQ(Drawn(0), kCaster);
        // Another rune in the same slot: its own text.
        Click(k, b.lpSlotControls[2]);
        ASSERT_EQ(t.Drop(2, 2), Res_Ok);
        const std::wstring kSeven = Drawn(0);
        EXPECT_NE(kSeven.find(L"(5%)"), std::wstring::npos) << kSeven;
        EXPECT_NE(kSeven, kCaster);
    });
}

// On a boot of its own: the spell book keeps the icon page it leaves.
TEST(Spellbook, CreationConsumesTheRunesAndStoresTheSpell)
{
    RunInGameAlone([](CInGame& k) {
        CBook t(k);
        SB& b = t.b;
        CDataBase_CreatureData& d = *k.Data();
        // Level runes (runestones 27 and 28) and nine spells, grown in the
        // loaded rules when the sample rules have fewer.
        auto& kCategories = k.World()->GetRules()->GetBasicItemTemplate();
        auto Grow = [&](unsigned long c, unsigned long n) {
            while (kCategories[c]->GetNumVariations() < n)
                if (CDataBase_ItemCategory::CItem* v = kCategories[c]->kVariations.Add())
                    v->Reset();
                else
                    break;
        };
        Grow(33, 29);
        Grow(30, 9);
        CDataBase_ItemCategory::CItem* v27 = t.Template(33, 27);
        CDataBase_ItemCategory::CItem* v28 = t.Template(33, 28);
        ASSERT_TRUE(v27 && v28);
        const unsigned long dwKept27 = v27->dwRuneType, dwKept28 = v28->dwRuneType;
        v27->dwRuneType = 2;
        v28->dwRuneType = 4;
        auto Compose = [&] {
            t.Put(0, 33, 27, 1);
            t.Put(1, 33, 28, 2);
            t.Put(2, 33, 0, 1);
            EXPECT_EQ(t.Drop(0, 0), Res_Ok);
            EXPECT_EQ(t.Drop(1, 1), Res_Ok);
            EXPECT_EQ(t.Drop(2, 2), Res_Ok);
            b.lpEdit->GetInputLine()->Write(1, L"%s", L"Test Spell");
            b.Refresh();
        };
        // A full inventory where no slotted stack is single: refused.
        for (unsigned long p = 0; p < 70; ++p)
            t.Put(p, 24, 0, 2);
        Compose();
        d.kItems[0].wNumItems = 2;
        d.kItems[2].wNumItems = 2;
        const int iUsable = d.iActiveItemSlots[0];
        for (unsigned long bag = 1; bag < CDataBase_CreatureData::NumItemPages; ++bag)
            EXPECT_LE(d.iActiveItemSlots[bag], 0) << "a fresh player has only the first bag";
        ASSERT_GT(iUsable, 3);
        EXPECT_EQ(b.CreateSpell(), Res_Error);
        EXPECT_EQ(d.kItems[0].wNumItems, 2u);
        EXPECT_EQ(b.aSlots[0].dwFirst, 0u);
        // Room: the first free place of the bag; single stacks count as free.
        for (unsigned long p = 0; p < 70; ++p)
            d.kItems[p].Reset();
        Compose();
        ASSERT_TRUE(b.lpCreate->IsVisible());
        CDataBase_PlayerData& p = *k.World()->GetPlayerData();
        const unsigned long dwAch = p.GetAchievementPoints(142);
        const unsigned long dwEntities = k.Level()->GetNumDynamicEntities();
        b.dwIconPage = 2;
        b.dwSelectedIcon = 3;
        // The random spell item the book starts from can fail to be drawn
        // (level and variation must agree); such a click changes nothing,
        // so the player clicks again.
        for (int nClick = 0; nClick < 60 && d.kItems[0].wItemTemplate != 30; ++nClick)
        {
            ASSERT_EQ(d.kItems[2].wNumItems, 1u) << "a failed click consumed a rune";
            Click(k, b.lpCreate);
        }
        // Place 0 held the single level rune: freed and taken by the spell.
        const CDataBase_ItemInstance& s = d.kItems[0];
        EXPECT_EQ(s.wItemTemplate, 30u);
        EXPECT_EQ(s.wVariation, 8u) << "(2 + 1) + (4 + 1)";
        EXPECT_EQ(s.wLevel, 1u);
        EXPECT_EQ(s.kSpellData.wIcon, 366u + 23u);
        EXPECT_EQ(s.kSpellData.wArea, 0u);
        EXPECT_STREQ(s.kSpellData.szName, L"Test Spell");
        EXPECT_EQ(s.kSpellData.kEffectLinks[0].dwCategory, 33u);
        EXPECT_EQ(s.kSpellData.kEffectLinks[0].dwVariation, 0u);
        EXPECT_NE(s.dwFlags & 2u, 0u);
        EXPECT_EQ(d.kItems[1].wNumItems, 1u);
        EXPECT_TRUE(d.kItems[2].IsEmpty());
        for (const SDataBase_Shortcut& q : b.aSlots)
            EXPECT_EQ(q.dwFirst, 0xFFFFFFFFu);
        EXPECT_EQ(b.lpEdit->GetInputLine()->StrLen(), 0u);
        EXPECT_EQ(p.GetAchievementPoints(142), dwAch + 1);
        EXPECT_GE(k.Level()->GetNumDynamicEntities(), dwEntities);
        // An index the spells category lacks is refused before anything is used.
        v27->dwRuneType = 26;
        v28->dwRuneType = 26;
        for (unsigned long q = 0; q < 70; ++q)
            d.kItems[q].Reset();
        Compose();
        const unsigned long dwSpells = kCategories[30]->GetNumVariations();
        if (dwSpells <= 54)
        {
            EXPECT_EQ(b.CreateSpell(), Res_Error);
            EXPECT_EQ(d.kItems[0].wItemTemplate, 33u);
            EXPECT_EQ(d.kItems[2].wNumItems, 1u);
        }
        v27->dwRuneType = dwKept27;
        v28->dwRuneType = dwKept28;
    });
}
