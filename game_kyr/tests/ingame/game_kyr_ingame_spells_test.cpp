// Spell casting through the in-game host: the visual table, the cast's
// refusals and payment, the deliveries, the missiles' flight with impact and
// knock-back, and wards.
#include "game_test_ingame.h"

#include "game_scene_gamewindow.h"
#include "game_spell_visuals.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_effect.h"
#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_nodes.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_world.h"

#include "ulmex_physics_actor.h"
#include "ulmex_physics_system.h"

#include "core_animation_system.h"
#include "core_graphics_material.h"
#include "core_graphics_system.h"
#include "core_templates_graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using ingametest::CInGame;
using ingametest::RunInGame;
typedef CSpellVisuals V;
typedef CDataBase_ItemInstance::CSpellData CSpellData;

// Checks fixed samples of the table first, then sweeps the whole icon range, so that both single
// values and the reach of the table are held. The calls are made on the class itself, so this test
// needs no running game.
TEST(InGameSpells, TheVisualTableMapsIconsToRowsSoundsAndWards)
{
    // One icon with what the table must give for it. Ward letter and explosion sound are asked by
    // row, not by icon, so two icons that share a row, such as 366 and 374 on row 14, share both
    // while their casting sounds differ.
    struct SCase
    {
        unsigned long dwIcon, dwRow, dwCasting;
        wchar_t cWard;
        unsigned long dwExplosion;
    };
    // icon, row, casting sound (group + h % 5), ward letter, explosion sound.
    const SCase kCases[] = {
        {366, 14, 25, L'd', 25}, {373, 21, 27, L'd', 27}, {374, 14, 28, L'd', 25}, {375, 15, 29, L'd', 26},
        {376, 33, 5, L'a', 5},   {378, 35, 7, L'a', 7},   {379, 33, 8, L'a', 5},   {386, 11, 10, L'c', 10},
        {396, 0, 15, L'a', 15},  {402, 6, 16, L'a', 16},  {405, 1, 19, L'a', 16},  {406, 8, 20, L'b', 20},
        {416, 36, 0, L'b', 0},   {426, 39, 15, L'd', 15}, {436, 22, 30, L'e', 30}, {443, 29, 32, L'e', 32},
        {446, 30, 20, L'f', 20}, {455, 30, 24, L'f', 20}, {456, 0, 0, L'a', 15},   {365, 0, 0, L'a', 15},
        {0, 0, 0, L'a', 15},     {65535, 0, 4, L'a', 15}};
    for (const SCase& c : kCases)
    {
        EXPECT_EQ(V::Choose(c.dwIcon).dwRow, c.dwRow) << c.dwIcon;
        EXPECT_EQ(V::GetCastingSound(c.dwIcon), c.dwCasting) << c.dwIcon;
        EXPECT_EQ(V::GetWardLetter(c.dwRow), c.cWard) << c.dwIcon;
        EXPECT_EQ(V::GetExplosionSound(c.dwRow), c.dwExplosion) << c.dwIcon;
    }
    // The 90 icons reach every row, each within its own path.
    std::set<unsigned long> kRows;
    // Ten icons make up one path, so 366 to 455 cover the paths 0 to 8. Icon 402, for instance,
    // must give (402 - 366) / 10 = 3, and the row chosen for it must name the same path when asked
    // on its own.
    for (unsigned long dwIcon = 366; dwIcon <= 455; ++dwIcon)
    {
        const V::SChoice k = V::Choose(dwIcon);
        ASSERT_EQ(k.dwPath, (dwIcon - 366) / 10);
        EXPECT_EQ(V::GetPathOfRow(k.dwRow), k.dwPath) << dwIcon;
        // The highest group is 30 and h % 5 adds at most 4, so 34 is the last casting sound.
        EXPECT_LT(V::GetCastingSound(dwIcon), 35u);
        kRows.insert(k.dwRow);
    }
    // The rows are numbered 0 to 41, so a set of 42 means that no row is out of an icon's reach.
    EXPECT_EQ(kRows.size(), 42u);
    // Row 42 is the first one past the table. Each lookup has its own answer for that: letter 0
    // here, NoPath for the sound and an empty string for an asset path.
    EXPECT_EQ(V::GetWardLetter(42), 0);
    EXPECT_EQ(V::GetExplosionSound(42), static_cast<unsigned long>(V::NoPath));

    struct SPath
    {
        unsigned long dwRow;
        V::EAsset eAsset;
        const wchar_t* lpPath;
    };
    // These samples hold the places where a path can't be built from the row's own folder. Row 0
    // takes its ward from another folder than its hands, row 34 its missile from another than its
    // decals, and the hands of row 24 lie outside the path folder that its casting entity uses. A
    // rule that joins path, spell and file name would break them.
    const SPath kPaths[] = {
        {0, V::Asset_Hands, L"entities\\kyr\\spells\\path_of_pain\\pestilence\\hands.entity"},
        {0, V::Asset_Casting, L"entities\\kyr\\spells\\path_of_pain\\pestilence\\casting.entity"},
        {0, V::Asset_CastingAnimation, L"animations\\kyr\\spells\\path_of_pain\\pestilence\\casting.animation"},
        {0, V::Asset_Aura, L"materials\\kyr\\auras\\spells\\path_of_pain\\pestilence.material"},
        {0, V::Asset_Ward, L"entities\\kyr\\spells\\path_of_pain\\ward_of_pain\\ward.entity"},
        {0, V::Asset_MissileH, L"entities\\kyr\\spells\\path_of_pain\\pestilence\\missile_h.entity"},
        {0, V::Asset_Decals, L"entities\\kyr\\spells\\path_of_pain\\pestilence\\decals.entity"},
        {3, V::Asset_Aura, L"materials\\kyr\\auras\\spells\\path_of_pain\\varunajs_embrace.material"},
        {3, V::Asset_Missile, L"entities\\kyr\\spells\\path_of_pain\\strands_of_shadow\\missile.entity"},
        {11, V::Asset_Ward, L"entities\\kyr\\spells\\path_of_harmony\\velunas_breath\\ward.entity"},
        {11, V::Asset_MissileM, L"entities\\kyr\\spells\\path_of_harmony\\crippling_grasp\\missile_m.entity"},
        {24, V::Asset_Hands, L"entities\\kyr\\spells\\froeras_chosen\\hands.entity"},
        {24, V::Asset_Casting, L"entities\\kyr\\spells\\path_of_tempest\\froeras_chosen\\casting.entity"},
        {34, V::Asset_Decals, L"entities\\kyr\\spells\\path_of_discipline\\word_of_slumber\\decals.entity"},
        {34, V::Asset_Missile, L"entities\\kyr\\spells\\path_of_discipline\\breath_of_smorog\\missile.entity"},
        {41, V::Asset_Aura, L"materials\\kyr\\auras\\spells\\path_of_harbinger\\zvarrons_bliss.material"},
        {41, V::Asset_Decals, L"entities\\kyr\\spells\\path_of_harbinger\\ksvargas_glance\\decals.entity"},
    };
    for (const SPath& p : kPaths)
        EXPECT_EQ(V::GetAssetPath(p.dwRow, p.eAsset), p.lpPath) << p.dwRow << " " << p.eAsset;
    // A set keeps each path once, however many rows name it. A changed count therefore means that
    // a shared visual got a file of its own, or that two rows fell together.
    std::set<std::wstring> kFiles;
    for (unsigned long r = 0; r < V::NumRows; ++r)
        for (unsigned long a = 0; a < V::NumAssets; ++a)
            kFiles.insert(V::GetAssetPath(r, static_cast<V::EAsset>(a)));
    EXPECT_EQ(kFiles.size(), 282u) << "shared missiles, auras and wards count once";
    EXPECT_TRUE(V::GetAssetPath(42, V::Asset_Hands).empty());
    // The four checks pin both edges of the tiers: levels up to 5 use the plain missile, 6 to 11
    // the M one, and 12 starts the H one.
    EXPECT_EQ(V::GetMissileAsset(5), V::Asset_Missile);
    EXPECT_EQ(V::GetMissileAsset(6), V::Asset_MissileM);
    EXPECT_EQ(V::GetMissileAsset(11), V::Asset_MissileM);
    EXPECT_EQ(V::GetMissileAsset(12), V::Asset_MissileH);
    // Level and row travel in one number, since a missile has a single field for them. Both must
    // come back unchanged; 41 is the highest row and so the widest value that the row part has to
    // hold.
    const unsigned long n = V::MakeMissileNumber(12, 41);
    EXPECT_EQ(V::MissileLevel(n), 12u);
    EXPECT_EQ(V::MissileRow(n), 41u);
}

// Every visual the table names is in the run folder and loads: the entities
// as graphs, the casting animations through the level's animation system and
// the auras through the material manager. The visuals the table generator
// made carry the colour of their row (red row / 41), so a read-back names it.
TEST(InGameSpells, EveryVisualOfTheTableLoads)
{
    // The ASSERT macros return from the function they stand in, which is this lambda. A failed one
    // ends the body, and control goes back to RunInGame.
    RunInGame([](CInGame& k) {
        CEngine_Animation_System* lpAnimations = k.Level()->GetAnimationSystem();
        auto* lpMaterials = k.lpSystem->GetGraphics()->GetMaterialManager();
        ASSERT_TRUE(lpAnimations && lpMaterials);
        std::set<std::wstring> kSeen;
        // The handles are collected because the materials are judged only after the loop, once
        // they have had time to compile.
        std::vector<TResourceManager<CGraphics_Material>::THandleR> kAuras;
        for (unsigned long r = 0; r < V::NumRows; ++r)
            for (unsigned long a = 0; a < V::NumAssets; ++a)
            {
                const std::wstring kPath = V::GetAssetPath(r, static_cast<V::EAsset>(a));
                // The second member is false when the path was seen before, so a visual shared by
                // several rows is loaded and checked once.
                if (!kSeen.insert(kPath).second)
                    continue;
                if (a == V::Asset_CastingAnimation)
                {
                    CEngine_AnimationSetRef h;
                    lpAnimations->CreateResource(h, kPath.c_str(), 0, 3);
                    EXPECT_TRUE(h.IsValid()) << r;
                    continue;
                }
                if (a == V::Asset_Aura)
                {
                    kAuras.emplace_back();
                    // Nothing is expected of the material at this point, as its shader may not be
                    // there yet. Compiled below looks at it later.
                    lpMaterials->CreateResource(kAuras.back(), (L">" + kPath).c_str(), 0, 3);
                    continue;
                }
                TGraph<CSys_DataNode> kGraph;
                ASSERT_EQ(kGraph.LoadFromFile(kPath.c_str(), nullptr), Res_Ok) << r << " " << a;
                // A graph that parses could still hold nothing to draw, so a node named Mesh is
                // asked for as well.
                EXPECT_NE(kGraph.GetFirstNamedNode(L"Mesh"), CoreGraph::EmptyLink) << r << " " << a;
            }
        EXPECT_EQ(kSeen.size(), 282u);
        // There are 42 rows but 37 different auras, as five rows name a material that another row
        // has already named.
        EXPECT_EQ(kAuras.size(), 37u);
        // True once each handle leads to a material with a pixel shader. A null material counts as
        // not ready rather than as a failure, so the loop below can go on polling.
        auto Compiled = [&] {
            for (auto& h : kAuras)
            {
                CGraphics_Material* m = h;
                if (!m || !m->GetPS())
                    return false;
            }
            return true;
        };
        // Each round moves time, pumps a frame and sleeps 20 ms, which gives pending work a chance
        // to finish. The 200 rounds bound the wait at about 4 s of sleep, so a material that never
        // compiles fails the check below instead of hanging the test.
        for (int i = 0; i < 200 && !Compiled(); ++i)
        {
            k.lpClocks->MakeTicksDue(*k.lpSystem, 1);
            k.lpSystem->MoveTime();
            frame_test::Pump();
            Sleep(20);
        }
        EXPECT_TRUE(Compiled()) << "every aura compiles";
        // Row 41's hands (a row of its own) are tinted by it.
        TGraph<CSys_DataNode> kHands;
        ASSERT_EQ(kHands.LoadFromFile(V::GetAssetPath(41, V::Asset_Hands).c_str(), nullptr), Res_Ok);
        const unsigned long dwColour = kHands.GetFirstNamedNode(L"Color");
        ASSERT_NE(dwColour, CoreGraph::EmptyLink);
        // The red part is row / 41, so row 41 must read 41 / 41 = 1.
        EXPECT_NEAR(kHands.GetNode(dwColour)->GetDataByName(L"r", 0)->GetFloat(), 1.0f, 1e-5f);
    });
}

namespace
{
// Row 6 (icon 402) has the sample missile "strands_of_shadow".
const unsigned short kMissileIcon = 402;

// Builds a castable spell item in kItem and makes sure that the rules hold the templates it points
// to. The area chooses the kind of delivery; dwUses sets the spell's level, since the level is
// worked out from the use count and not from wLevel.
void MakeSpell(CInGame& k, CDataBase_ItemInstance& kItem, unsigned short wArea, unsigned long dwUses)
{
    CDataBase_Rules* r = k.World()->GetRules();
    // The loop stops at 34 entries, so that the indices 30 (the item's template) and 33 (the
    // category of its effect link) both exist. Later calls find the list long enough and add
    // nothing.
    while (r->GetBasicItemTemplate().GetNumItems() <= 33)
        r->GetBasicItemTemplate().Add()->dwType = r->GetBasicItemTemplate().GetNumItems() - 1;
    // The item names variation 0 of template 30, so at least one must exist. The test for zero
    // keeps repeated calls from piling up variations in the rules, which outlive the item.
    if (r->GetBasicItemTemplate()[30]->kVariations.GetNumItems() == 0)
    {
        CDataBase_ItemCategory::CItem* v = r->GetBasicItemTemplate()[30]->kVariations.Add();
        v->dwMinLevel = 0;
        v->dwMaxLevel = 40;
    }
    // Starts from a default item, so that nothing of an earlier cast, such as its use count or
    // mutated links, stays in an item that a test uses again.
    kItem = CDataBase_ItemInstance();
    kItem.wItemTemplate = 30;
    kItem.wVariation = 0;
    kItem.wLevel = 1;
    kItem.dwNumTimesUsed = dwUses;
    kItem.kSpellData.Reset();
    std::wcscpy(kItem.kSpellData.szName, L"Test Spell");
    kItem.kSpellData.wIcon = kMissileIcon;
    kItem.kSpellData.wArea = wArea;
    // Only the first link is filled here. It points at category 33, which the loop above has made
    // sure of.
    kItem.kSpellData.kEffectLinks[0].dwCategory = 33;
    kItem.kSpellData.kEffectLinks[0].dwVariation = 1;
}

// Refills the mana and clears the cooldowns, so that one cast can't refuse the next and its cost
// reads as the difference from 1000. It leaves the target and the active items alone; a test that
// changes those must restore them itself.
void ReadyPlayer(CInGame& k)
{
    CDataBase_CreatureData* d = k.Data();
    d->SetManaMax(1000);
    d->SetMana(1000);
    for (float& f : d->fCooldowns)
        f = 0.0f;
}

// Tests compare this count before and after a cast, as earlier shockwaves may still be in the
// list.
unsigned long Shockwaves(CInGame& k) { return k.World()->GetShockwaves()->GetNumItems(); }

// The living missiles of the level (entities with a reference to a target
// and the missile's destruction data).
std::vector<CKyr_DynamicEntity*> Missiles(CInGame& k)
{
    std::vector<CKyr_DynamicEntity*> v;
    for (unsigned long i = 0; i < k.Level()->GetNumDynamicEntities(); ++i)
    {
        CKyr_DynamicEntity* e = k.Level()->GetDynamicEntityByIndex(i);
        // The debris limit of 10 is the mark of a missile here, and the launch data in these tests
        // carries the same 10. IsActive isn't asked, so a missile that has hit can still be
        // counted while it is in the level. Callers therefore take the count before a launch and
        // skip that many entries, which relies on new entities coming last.
        if (e && e->GetDestructionData().dwMaxDebris == 10 && e->GetReferenceID() != CKyr_DynamicEntity::NoID)
            v.push_back(e);
    }
    return v;
}
} // namespace

// Each refusal pays nothing and changes nothing; a cast pays 3 s of global
// cooldown, cost x 0.25 + 3 s on the area's slot, the mana, and counts the
// use.
TEST(InGameSpells, RefusedCastsPayNothingAndACastPaysItsCost)
{
    RunInGame([](CInGame& k) {
        CDataBase_ItemInstance kItem;
        CKyr_DynamicEntity* t = ingametest::AddCreature(k, 1);
        ASSERT_NE(t, nullptr);
        // The item must be complete before its cost is asked, because GetSpellFaithCost reads both
        // the item and the rules that MakeSpell fills.
        MakeSpell(k, kItem, CSpellData::Area_Caster, 0);
        unsigned long dwProgress = 0, dwSpan = 0;
        const unsigned long L = CDataBase_Rules::GetSpellLevel(0, dwProgress, dwSpan);
        // The cost is asked from the game instead of being written down, so the test holds the
        // payment and not one particular price.
        const int iCost = static_cast<int>(CScene_Game::GetSpellFaithCost(*k.World()->GetRules(), kItem, L));
        ASSERT_GT(iCost, 0);
        struct SCase
        {
            const char* lpName;
            unsigned short wArea;
            std::function<void(CDataBase_CreatureData&)> kSetup;
        };
        // Each setup runs on a freshly readied player and item. The values sit just past their
        // limits: mana one below the cost, and cooldowns with only 0.02 s left. Slot 10 belongs to
        // area 1, as slot 9 does to area 0. The areas 3 and 255 are refused because only 0 to 2
        // exist.
        const SCase kCases[] = {
            {"mana", 0, [&](CDataBase_CreatureData& d) { d.SetMana(iCost - 1); }},
            {"curse 5", 0,
             [](CDataBase_CreatureData& d) {
                 d.kActiveItems[0].dwFlags |= CDataBase_ItemInstance::Flag_ItemCursed;
                 d.kActiveItems[0].dwCurseType = 5;
             }},
            {"global", 0, [](CDataBase_CreatureData& d) { d.fCooldowns[0] = 0.02f; }},
            {"area slot", 1, [](CDataBase_CreatureData& d) { d.fCooldowns[10] = 0.02f; }},
            {"no target", 1, [&](CDataBase_CreatureData&) { k.Player()->SetReferenceID(CKyr_DynamicEntity::NoID); }},
            {"target at 20.01", 1,
             [&](CDataBase_CreatureData&) {
                 // The case before took the target away, so it is set again. Otherwise this cast
                 // would be refused for want of a target and not for the distance.
                 k.Player()->SetReferenceID(t->GetID());
                 CMath_VectorSpace vs = *t->GetVS();
                 vs.kPosition = k.Player()->GetVS()->kPosition + CMath_Vector3(20.01f, 0.0f, 0.0f);
                 t->UpdateVS(vs);
             }},
            {"area 3", 3, [](CDataBase_CreatureData&) {}},
            {"area 255", 255, [](CDataBase_CreatureData&) {}},
        };
        for (const SCase& c : kCases)
        {
            ReadyPlayer(k);
            MakeSpell(k, kItem, c.wArea, 0);
            c.kSetup(*k.Data());
            // The snapshot is taken after the setup, because the setup itself changes mana and
            // cooldowns. What counts is that the refused cast changes nothing further.
            const int iMana = k.Data()->GetMana();
            float fCooldowns[12];
            std::memcpy(fCooldowns, k.Data()->fCooldowns, sizeof(fCooldowns));
            const unsigned long n = Shockwaves(k);
            EXPECT_EQ(k.g->_CastSpell(&kItem), Res_Error) << c.lpName;
            EXPECT_EQ(k.Data()->GetMana(), iMana) << c.lpName;
            EXPECT_EQ(std::memcmp(fCooldowns, k.Data()->fCooldowns, sizeof(fCooldowns)), 0) << c.lpName;
            EXPECT_EQ(kItem.dwNumTimesUsed, 0u) << c.lpName;
            EXPECT_EQ(Shockwaves(k), n) << c.lpName;
            // ReadyPlayer doesn't touch the active items, so the curse has to be lifted here or it
            // would carry over into the cases that follow and the paid cast at the end.
            k.Data()->kActiveItems[0].dwFlags = 0;
        }
        // The caster's cast: paid, counted, the effect on the player.
        ReadyPlayer(k);
        MakeSpell(k, kItem, CSpellData::Area_Caster, 0);
        const unsigned long n = Shockwaves(k);
        ASSERT_EQ(k.g->_CastSpell(&kItem), Res_Ok);
        EXPECT_EQ(k.Data()->GetMana(), 1000 - iCost);
        EXPECT_FLOAT_EQ(k.Data()->fCooldowns[0], 3.0f);
        // Slot 9 is the one for area 0. A cost of 40, for example, would give 40 x 0.25 + 3 = 13
        // s, so a dearer spell blocks its area for longer, while the global cooldown stays at 3 s.
        EXPECT_FLOAT_EQ(k.Data()->fCooldowns[9], iCost * 0.25f + 3.0f);
        // The lengths too, so the toolbar's sweep starts at its first frame
        // (with a stale length of 0 it showed the last frame throughout).
        EXPECT_FLOAT_EQ(k.Data()->fCooldownLengths[0], 3.0f);
        EXPECT_FLOAT_EQ(k.Data()->fCooldownLengths[9], iCost * 0.25f + 3.0f);
        EXPECT_EQ(CScene_GameWindow::GetCooldownFrame(k.Data()->fCooldownLengths[9], k.Data()->fCooldowns[9]), 0u);
        EXPECT_EQ(kItem.dwNumTimesUsed, 1u);
        // The division is between whole numbers: levels 0 to 4 make one shockwave, 5 to 9 two and
        // 10 to 14 three.
        EXPECT_EQ(Shockwaves(k), n + L / 5 + 1);
        ASSERT_NE(k.Player()->GetEffect(), nullptr) << "the aura's effect on the caster";
        EXPECT_STREQ(k.Player()->GetEffect()->kEffect.szName, L"Test Spell");
        EXPECT_EQ(k.Player()->GetAnimationTag(), std::wstring(L"fwd_a")) << "row 6's tag";
    });
}

// Level 5 makes two shockwaves and six missiles of "missile.entity", only
// the first with the effect; level 12 three shockwaves and six missiles
// still, though the sample has no heavy missile to show.
TEST(InGameSpells, ATargetedCastLaunchesSixMissilesOneWithTheEffect)
{
    RunInGame([](CInGame& k) {
        CKyr_DynamicEntity* t = ingametest::AddCreature(k, 1);
        ASSERT_NE(t, nullptr);
        k.Player()->SetReferenceID(t->GetID());
        CDataBase_ItemInstance kItem;
        // Both casts run in the same level, so at level 12 the missiles of the level 5 cast may
        // still be there. The counts n and m are taken anew in each pass for that reason.
        for (unsigned long L : {5ul, 12ul})
        {
            ReadyPlayer(k);
            // The level can't be set directly. The use count at which it is reached is put into
            // the item, and the check below makes sure that this count reads back as the wanted
            // level.
            MakeSpell(k, kItem, CSpellData::Area_TargetCreature, CDataBase_Rules::GetSpellLevelUsageTimes(L));
            unsigned long p = 0, s = 0;
            ASSERT_EQ(CDataBase_Rules::GetSpellLevel(kItem.dwNumTimesUsed, p, s), L);
            const unsigned long n = Shockwaves(k);
            const size_t m = Missiles(k).size();
            ASSERT_EQ(k.g->_CastSpell(&kItem), Res_Ok) << L;
            EXPECT_EQ(Shockwaves(k), n + L / 5 + 1) << L;
            const std::vector<CKyr_DynamicEntity*> kNew = Missiles(k);
            // This must be an ASSERT, as the lines below index kNew at m and m + 1.
            ASSERT_EQ(kNew.size(), m + 6) << L;
            {
                int iWithEffect = 0;
                for (size_t i = m; i < kNew.size(); ++i)
                {
                    // The comparison adds 1 for a missile with an effect and 0 for one without.
                    // The sum must be 1, or a single cast would apply its effect up to six times.
                    iWithEffect += kNew[i]->GetEffect() != nullptr;
                    EXPECT_EQ(V::MissileLevel(kNew[i]->GetSpellOrSkillLevel()), L);
                    EXPECT_EQ(V::MissileRow(kNew[i]->GetSpellOrSkillLevel()), 6u);
                    EXPECT_FLOAT_EQ(kNew[i]->GetCreationDelay(), 0.3f);
                    EXPECT_FLOAT_EQ(kNew[i]->GetTime(), 10.0f);
                    EXPECT_NEAR(Magnitude(kNew[i]->GetVS()->kFront), 1.0f, 1e-4f);
                }
                EXPECT_EQ(iWithEffect, 1);
                // The first missile leaves towards -Z whatever the target's place. The next one
                // has a dot product of 0.5 with it, which is 60 degrees, the sixth part of a full
                // turn.
                EXPECT_NEAR(DotProduct(kNew[m]->GetVS()->kFront, CMath_Vector3(0, 0, -1)), 1.0f, 1e-4f);
                EXPECT_NEAR(DotProduct(kNew[m + 1]->GetVS()->kFront, kNew[m]->GetVS()->kFront), 0.5f, 1e-4f);
            }
        }
    });
}

// In flight at 16 ms ticks each missile hits once within its step: the
// target is pushed by the tier of the level, made aware, the effect applied
// by missile 0 only; the missiles are deactivated.
TEST(InGameSpells, MissilesFlyHitOncePushByTierAndApplyTheEffect)
{
    RunInGame([](CInGame& k) {
        struct STier
        {
            unsigned long dwLevel;
            float fPush;
        };
        // The levels stand at the edges of the tiers: 4 still pushes with 5, 8 with 12, and 9 is
        // already past the last push.
        for (const STier& c : {STier{4, 5.0f}, STier{8, 12.0f}, STier{9, 0.0f}})
        {
            CKyr_DynamicEntity* t = ingametest::AddCreature(k, 1);
            ASSERT_NE(t, nullptr);
            t->GetCreatureData()->iFamily = 1;
            // The push is read as the length of this velocity, so it has to start at zero.
            t->GetAI()->vExtraVelocity = CMath_Vector3(0, 0, 0);
            // Counts the effects that the creature has on arrival, so that the check after the hit
            // compares against this number and not against zero.
            const unsigned long dwEffects = [&] {
                unsigned long n = 0;
                for (auto* e = t->GetEffect(); e; e = e->lpNext)
                    ++n;
                return n;
            }();
            TGraph<CSys_DataNode> kGraph;
            ASSERT_EQ(kGraph.LoadFromFile(V::GetAssetPath(6, V::Asset_Missile).c_str(), nullptr), Res_Ok);
            CDataBase_Effect kEffect;
            std::wcscpy(kEffect.szName, L"Flight");
            kEffect.fTime = kEffect.fFullTime = 30.0f;
            const SDestructionData kData = {0, 1, 10, 2.5f, 5.5f, 0};
            const size_t m = Missiles(k).size();
            // Launching directly goes round _CastSpell, so mana, cooldowns and use count play no
            // part. Level and row reach the missiles only through the packed number, which is how
            // one graph can serve all three tiers.
            ASSERT_EQ(k.g->_LaunchSpellMissiles(t->GetID(), kGraph, k.World(), *k.Player()->GetVS(), &kEffect, kData,
                                                V::MakeMissileNumber(c.dwLevel, 6)),
                      1);
            std::vector<CKyr_DynamicEntity*> kFlying = Missiles(k);
            ASSERT_EQ(kFlying.size(), m + 6);
            // Drops the missiles that were there before the launch, such as those of an earlier
            // tier, so that only the six new ones are watched.
            kFlying.erase(kFlying.begin(), kFlying.begin() + static_cast<long>(m));
            // At 16 ms a tick, 200 ticks are 3.2 s. That is well within a missile's life of 10 s,
            // so an inactive missile has hit and not merely run out of time.
            for (int i = 0; i < 200; ++i)
            {
                k.Tick();
                int bAll = 1;
                for (CKyr_DynamicEntity* e : kFlying)
                    bAll &= !e->IsActive();
                if (bAll)
                    break;
            }
            for (CKyr_DynamicEntity* e : kFlying)
                EXPECT_FALSE(e->IsActive()) << "level " << c.dwLevel;
            // The length after all six missiles are done equals one push: 5 at level 4, not 30.
            // The hits of one volley must not add up.
            EXPECT_NEAR(Magnitude(t->GetAI()->vExtraVelocity), c.fPush, 0.01f) << "level " << c.dwLevel;
            EXPECT_GT(t->GetCreatureData()->fAdditionalAwareness, 9.0f);
            unsigned long n = 0, nFlight = 0;
            for (auto* e = t->GetEffect(); e; e = e->lpNext)
            {
                ++n;
                nFlight += std::wstring(e->kEffect.szName) == L"Flight";
            }
            EXPECT_EQ(nFlight, 1u) << "only missile 0 carries the effect";
            // At least one more and not exactly one, as the exact number is fixed only for the
            // effect named Flight, which is counted by name above.
            EXPECT_GE(n, dwEffects + 1);
            // The next tier gets a creature of its own, without the push and the effects of this
            // one.
            k.Level()->RemoveDynamicEntity(t->GetID());
        }
    });
}

// A spell of damage alone has no time (its effect ends at once on a
// creature): the copy the first missile carries still lasts until the hit,
// which takes the damage off the target.
TEST(InGameSpells, AMissileCarriesADamageOnlyEffectUntilItsHit)
{
    RunInGame([](CInGame& k) {
        CKyr_DynamicEntity* t = ingametest::AddCreature(k, 1);
        ASSERT_NE(t, nullptr);
        // The health is set to a known level and then read back, so the later comparison rests on
        // what the creature really has.
        ASSERT_EQ(t->GetCreatureData()->SetHealth(60), Res_Ok);
        const int iBefore = t->GetCreatureData()->GetHealth();
        TGraph<CSys_DataNode> kGraph;
        ASSERT_EQ(kGraph.LoadFromFile(V::GetAssetPath(6, V::Asset_Missile).c_str(), nullptr), Res_Ok);
        CDataBase_Effect kEffect;
        std::wcscpy(kEffect.szName, L"Damage");
        // Zero time is the case under test. The launch must not let such an effect run out on the
        // missile before it arrives.
        kEffect.fTime = kEffect.fFullTime = 0.0f;
        kEffect.kSubEffects[0] = {Sub_EffectDamage, 25, 25, 2};
        const SDestructionData kData = {0, 1, 10, 2.5f, 5.5f, 0};
        const size_t m = Missiles(k).size();
        ASSERT_EQ(k.g->_LaunchSpellMissiles(t->GetID(), kGraph, k.World(), *k.Player()->GetVS(), &kEffect, kData,
                                            V::MakeMissileNumber(1, 6)),
                  1);
        std::vector<CKyr_DynamicEntity*> kFlying = Missiles(k);
        ASSERT_EQ(kFlying.size(), m + 6);
        kFlying.erase(kFlying.begin(), kFlying.begin() + static_cast<long>(m));
        // Only the first missile is waited for, because it alone carries the effect. The others
        // may still be flying when the health is read.
        for (int i = 0; i < 200 && kFlying[0]->IsActive(); ++i)
            k.Tick();
        ASSERT_FALSE(kFlying[0]->IsActive()) << "the first missile hit";
        // Only a loss is asked for, not its size, so rules that change the amount of damage don't
        // break the test.
        EXPECT_LT(t->GetCreatureData()->GetHealth(), iBefore) << "the hit took the carried damage off";
        k.Level()->RemoveDynamicEntity(t->GetID());
    });
}

// The aim keeps its axes where the direction is undefined (the point itself,
// straight above); elsewhere the axes are orthonormal towards the point.
TEST(InGameSpells, TheAimKeepsItsAxesWhereNoDirectionExists)
{
    // The scene is only constructed and never started; the aim works on the axes and the point it
    // is given.
    CScene_Game g;
    CMath_VectorSpace vs(CMath_Vector3(1, 0, 0), CMath_Vector3(0, 1, 0), CMath_Vector3(0, 0, 1),
                         CMath_Vector3(2, 3, 4));
    const CMath_VectorSpace kBefore = vs;
    // The three points are the missile's own position, one 7 above it and one 8 below it. None
    // differs from it in x or z, so no sideways direction exists and a normalised one would divide
    // by zero, which the NaN check would show.
    for (const CMath_Vector3& p : {CMath_Vector3(2, 3, 4), CMath_Vector3(2, 10, 4), CMath_Vector3(2, -5, 4)})
    {
        EXPECT_EQ(g._AimSpellMissile(vs, p), Res_Error);
        EXPECT_EQ(vs.kFront.z, kBefore.kFront.z);
        EXPECT_FALSE(std::isnan(vs.kRight.x));
    }
    // The same axes are used again after the three refusals, which shows that they are still fit
    // for use. The point lies 10 along +X, so the front must turn from +Z to (1, 0, 0).
    ASSERT_EQ(g._AimSpellMissile(vs, CMath_Vector3(12, 3, 4)), Res_Ok);
    EXPECT_NEAR(vs.kFront.x, 1.0f, 1e-5f);
    EXPECT_NEAR(DotProduct(vs.kRight, vs.kFront), 0.0f, 1e-5f);
    EXPECT_NEAR(DotProduct(vs.kUp, vs.kFront), 0.0f, 1e-5f);
    EXPECT_NEAR(Magnitude(vs.kRight), 1.0f, 1e-5f);
}

// A ward: delay 1.5, its life, the row as its number and a copy of the
// effect; deleting it runs its message callback (the ward-end sound).
TEST(InGameSpells, AWardLivesItsTimeAndKnowsItsRow)
{
    RunInGame([](CInGame& k) {
        // The missile's graph serves as the ward's entity here, since the test looks only at
        // timing, number and effect.
        TGraph<CSys_DataNode> kGraph;
        ASSERT_EQ(kGraph.LoadFromFile(V::GetAssetPath(6, V::Asset_Missile).c_str(), nullptr), Res_Ok);
        CDataBase_Effect kEffect;
        kEffect.dwFlags = 3;
        // New entities are added at the end, so the old count is the index of the ward.
        const unsigned long n = k.Level()->GetNumDynamicEntities();
        ASSERT_EQ(k.g->_CreateSpellWard(kGraph, k.World(), *k.Player()->GetVS(), &kEffect, 25.0f, 30), Res_Ok);
        ASSERT_EQ(k.Level()->GetNumDynamicEntities(), n + 1);
        CKyr_DynamicEntity* w = k.Level()->GetDynamicEntityByIndex(n);
        EXPECT_FLOAT_EQ(w->GetCreationDelay(), 1.5f);
        EXPECT_FLOAT_EQ(w->GetTime(), 25.0f);
        // A ward stores the bare row, unlike a missile, whose number packs level and row together.
        // Reading it with MissileRow would mix the two forms.
        EXPECT_EQ(w->GetSpellOrSkillLevel(), 30u);
        ASSERT_NE(w->GetEffect(), nullptr);
        EXPECT_EQ(w->GetEffect()->kEffect.dwFlags, 3u);
        EXPECT_EQ(k.g->_PlayWardEndSound(w), Res_Ok) << "row 30: f";
        // The sound is chosen from the number at the moment of the call, so changing it on the
        // same ward is enough to try a row past the table.
        w->SetSpellOrSkillLevel(42);
        EXPECT_EQ(k.g->_PlayWardEndSound(w), Res_Error) << "past the table: none";
    });
}

// Spell items as a mutated save may hold them (seeded, bounded): any icon,
// area, use count and rune pairs. No crash, nothing past the table, and a
// refused cast pays nothing.
TEST(InGameSpells, MutatedSpellItemsCastOrRefuseSafely)
{
    RunInGame([](CInGame& k) {
        CKyr_DynamicEntity* t = ingametest::AddCreature(k, 1);
        ASSERT_NE(t, nullptr);
        // A fixed seed keeps the mutations alike from run to run as far as the draws are the
        // test's own.
        srand(9801);
        CDataBase_ItemInstance kItem;
        int iCast = 0, iRefused = 0;
        for (int i = 0; i < 150; ++i)
        {
            ReadyPlayer(k);
            if (rand() % 4 == 0)
                k.Data()->SetMana(rand() % 50);
            k.Player()->SetReferenceID(rand() % 3 ? t->GetID() : CKyr_DynamicEntity::NoID);
            // Mostly the three areas, sometimes any value (the game's own
            // ticks draw from the same rand, so the mix must not hang on
            // the sequence).
            MakeSpell(k, kItem, static_cast<unsigned short>(rand() % 4 ? rand() % 3 : rand() % 256), 0);
            kItem.kSpellData.wIcon = static_cast<unsigned short>(rand() % 65536);
            // The product may wrap, which is well defined for unsigned numbers and spreads the use
            // counts far beyond what rand alone gives.
            kItem.dwNumTimesUsed = static_cast<unsigned long>(rand()) * 131071u + static_cast<unsigned long>(rand());
            // About one item in eight gets the highest 32-bit count. It tries the level
            // calculation at its end and the counting of one more use.
            if (rand() % 8 == 0)
                kItem.dwNumTimesUsed = 0xFFFFFFFFu;
            for (CSpellData::SItemLink& l : kItem.kSpellData.kEffectLinks)
            {
                // Half of the links keep the category that exists and most variations stay below
                // 40, so that some links can lead somewhere; the rest point anywhere.
                l.dwCategory = rand() % 2 ? 33u : static_cast<unsigned long>(rand());
                l.dwVariation = rand() % 5 ? static_cast<unsigned long>(rand() % 40) : 0xFFFFFFFFu;
            }
            const int iMana = k.Data()->GetMana();
            const unsigned long dwUses = kItem.dwNumTimesUsed;
            if (k.g->_CastSpell(&kItem) == Res_Ok)
            {
                ++iCast;
                // A cast that succeeds must have had one of the areas 0 to 2. Any other value has
                // no delivery and has to end in the branch below.
                EXPECT_LE(kItem.kSpellData.wArea, 2u);
                // Both sides are unsigned, so with 32-bit counts 0xFFFFFFFF + 1 is expected to
                // wrap to 0 and not to stick at the top.
                EXPECT_EQ(kItem.dwNumTimesUsed, dwUses + 1);
            }
            else
            {
                ++iRefused;
                EXPECT_EQ(k.Data()->GetMana(), iMana);
                EXPECT_EQ(kItem.dwNumTimesUsed, dwUses);
                // ReadyPlayer set the global cooldown to 0 in this round, so any other value would
                // have been charged by the refused cast.
                EXPECT_EQ(k.Data()->fCooldowns[0], 0.0f);
            }
            // One tick per round lets the missiles, wards and effects of the mutated item be
            // worked on too, not only created.
            k.Tick();
        }
        // Both outcomes must occur, or the loop would have tested only one of its two branches.
        EXPECT_GT(iCast, 0);
        EXPECT_GT(iRefused, 0);
    });
}

// A missile whose target vanished stays where it is until its life ends;
// the burst sends 24 entities out flat at 20/60 a tick, 15 degrees apart.
TEST(InGameSpells, AMissileWithoutTargetWaitsAndTheBurstSpreadsFlat)
{
    RunInGame([](CInGame& k) {
        CKyr_DynamicEntity* t = ingametest::AddCreature(k, 1);
        ASSERT_NE(t, nullptr);
        TGraph<CSys_DataNode> kGraph;
        ASSERT_EQ(kGraph.LoadFromFile(V::GetAssetPath(6, V::Asset_Missile).c_str(), nullptr), Res_Ok);
        const SDestructionData kData = {0, 1, 10, 2.5f, 5.5f, 0};
        const size_t m = Missiles(k).size();
        ASSERT_EQ(k.g->_LaunchSpellMissiles(t->GetID(), kGraph, k.World(), *k.Player()->GetVS(), nullptr, kData,
                                            V::MakeMissileNumber(3, 6)),
                  1);
        std::vector<CKyr_DynamicEntity*> v = Missiles(k);
        ASSERT_EQ(v.size(), m + 6);
        CKyr_DynamicEntity* e = v[m];
        const CMath_Vector3 p = e->GetVS()->kPosition;
        // The target goes before the first tick, so the missiles keep a reference to a creature
        // that the level no longer holds.
        k.Level()->RemoveDynamicEntity(t->GetID());
        // 60 ticks are about 0.96 s, longer than the creation delay of 0.3 s and far short of the
        // 10 s life. The missile would have moved by now if it were going to.
        k.Ticks(60);
        EXPECT_TRUE(e->IsActive()) << "within its life of 10 s";
        EXPECT_LT(Magnitude(e->GetVS()->kPosition - p), 1e-4f) << "no target: the missile waits";
        // Counted after the removal and the ticks, so that n is the index of the first burst
        // entity.
        const unsigned long n = k.Level()->GetNumDynamicEntities();
        const CMath_Vector3 vAt = k.Player()->GetVS()->kPosition + CMath_Vector3(0, 1, 0);
        ASSERT_EQ(k.g->_SpawnSpellBurst(k.World(), vAt, 6), Res_Ok);
        ASSERT_EQ(k.Level()->GetNumDynamicEntities(), n + 24);
        for (unsigned long i = 0; i < 24; ++i)
        {
            CKyr_DynamicEntity* b = k.Level()->GetDynamicEntityByIndex(n + i);
            // The angle of entity i is i x 15 degrees. For i = 6 it is 90 degrees, so the speed
            // must be (1/3, 0, 0); 1/3 is the 20/60 a tick.
            const float a = static_cast<float>(i) * 6.2831855f / 24.0f;
            const CMath_Vector3 s = b->GetSpeedEx();
            EXPECT_NEAR(s.x, std::sin(a) / 3.0f, 1e-5f) << i;
            EXPECT_EQ(s.y, 0.0f);
            EXPECT_NEAR(s.z, std::cos(a) / 3.0f, 1e-5f) << i;
            EXPECT_FLOAT_EQ(b->GetTime(), 2.0f);
            EXPECT_NE(b->GetFlags() & 0x1000u, 0u);
        }
        // Row 42 must be refused before anything is spawned, which the unchanged count on the next
        // line confirms.
        EXPECT_EQ(k.g->_SpawnSpellBurst(k.World(), vAt, 42), Res_Error) << "past the table: nothing";
        EXPECT_EQ(k.Level()->GetNumDynamicEntities(), n + 24);
    });
}

// A static box between the caster and the target: each missile hits the
// wall within its step, short of the target, which is neither pushed nor
// given the effect.
TEST(InGameSpells, AWallStopsTheMissilesShortOfTheTarget)
{
    RunInGame([](CInGame& k) {
        CKyr_DynamicEntity* t = ingametest::AddCreature(k, 1);
        ASSERT_NE(t, nullptr);
        t->GetCreatureData()->iFamily = 1;
        const CMath_Vector3 p0 = k.Player()->GetVS()->kPosition;
        CMath_VectorSpace vs = *t->GetVS();
        // The target stands 10 along +X and the wall is centred at 5, so the straight way between
        // caster and target leads through the box.
        vs.kPosition = p0 + CMath_Vector3(10.0f, 0.0f, 0.0f);
        t->UpdateVS(vs);
        // The entity keeps a vector space of its own, which is set along with the creature's so
        // that the two agree before the launch.
        if (t->GetEntity())
            *t->GetEntity()->GetGlobalVectorSpace() = vs;
        CPhysics_System* p = k.World()->GetPhysicsSystem();
        ASSERT_NE(p, nullptr);
        PhysicsHandle hWall;
        ASSERT_EQ(p->AddActor(hWall, p0 + CMath_Vector3(5.0f, 1.5f, 0.0f)), Res_Ok);
        ASSERT_TRUE(hWall.IsValid());
        // The shape is added before Create, which makes the actor from what it has been given.
        hWall->AddBox(CMath_Vector3(0.0f, 0.0f, 0.0f), 0.5f, 20.0f, 20.0f);
        ASSERT_EQ(hWall->Create(1), Res_Ok);
        TGraph<CSys_DataNode> kGraph;
        ASSERT_EQ(kGraph.LoadFromFile(V::GetAssetPath(6, V::Asset_Missile).c_str(), nullptr), Res_Ok);
        CDataBase_Effect kEffect;
        std::wcscpy(kEffect.szName, L"Walled");
        kEffect.fTime = kEffect.fFullTime = 30.0f;
        const SDestructionData kData = {0, 1, 10, 2.5f, 5.5f, 0};
        const size_t m = Missiles(k).size();
        // Level 4 is used because it pushes with 5 in the flight test above. A missing push here
        // is then the work of the wall and not of the tier.
        ASSERT_EQ(k.g->_LaunchSpellMissiles(t->GetID(), kGraph, k.World(), *k.Player()->GetVS(), &kEffect, kData,
                                            V::MakeMissileNumber(4, 6)),
                  1);
        std::vector<CKyr_DynamicEntity*> v = Missiles(k);
        v.erase(v.begin(), v.begin() + static_cast<long>(m));
        ASSERT_EQ(v.size(), 6u);
        // 300 ticks are 4.8 s, still less than the 10 s life, so a missile that is inactive by
        // then was stopped and didn't expire.
        for (int i = 0; i < 300; ++i)
        {
            k.Tick();
            int bAll = 1;
            for (CKyr_DynamicEntity* e : v)
                bAll &= !e->IsActive();
            if (bAll)
                break;
        }
        for (CKyr_DynamicEntity* e : v)
        {
            EXPECT_FALSE(e->IsActive());
            // 5 is the centre of the wall. A missile that passed through and hit the target would
            // end near 10.
            EXPECT_LT(e->GetVS()->kPosition.x - p0.x, 5.0f) << "stopped at the wall";
        }
        EXPECT_LT(Magnitude(t->GetAI()->vExtraVelocity), 0.01f) << "no push through the wall";
        // The effect is looked for by its name, as the creature may have others that have nothing
        // to do with the missiles.
        for (auto* e = t->GetEffect(); e; e = e->lpNext)
            EXPECT_NE(std::wstring(e->kEffect.szName), L"Walled");
        hWall.Destroy();
        p->RemoveActor();
    });
}
