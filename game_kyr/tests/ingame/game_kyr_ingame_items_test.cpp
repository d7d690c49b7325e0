// Items in play through the in-game scene on the player's real creature data
// and the sample rules: pick-up, stacking and exchange with the references
// that follow their items, the equipment slot rules, the drop over the
// world, take-all, crafting from recipes, item use and the item functions.
// Variations the sample rules do not give a use are given one in memory.
#include "game_test_ingame.h"
#include "game_scene_game_items.h"

#include "game_scene_gods.h"
#include "game_scene_spellbook.h"
#include "game_scene_unlock.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_itemholder.h"
#include "ulmex_kyr_database_itemtemplate.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_rules.h"

#include "core_ggui_system.h"
#include "core_ggui_window.h"

#include "game_kyr_client_savegame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using ingametest::CInGame;
using ingametest::RunInGame;

namespace
{
// Short name for one variation of an item category. The tests edit these records directly in the
// loaded rules, so an edit applies to every item of that category and variation.
typedef CDataBase_ItemCategory::CItem CVariation;
// Stands for no held index and no held kind, and as a requirement value for no requirement. Zero
// could not serve, since slot 0 and kind 0 are real.
const unsigned long None = 0xFFFFFFFF;
// Category indices into the rules' basic item templates, the number an item record keeps in
// wItemTemplate. They follow the order of the sample rules, so reordering the categories there
// breaks these tests. Categories without a name here are written as plain numbers below.
enum : unsigned long
{
    Helms = 0,
    Armors = 3,
    Rings = 5,
    Swords = 7,
    TwoHandedSwords = 8,
    Bows = 14,
    Shields = 18,
    Food = 19,
    Potions = 22,
    Leather = 27,
    Herbs = 28,
    Bones = 29,
    Unique = 31,
    Books = 34,
    Bags = 35,
    Relics = 36,
};

// Builds an item record from category, variation, count and level. Each value is cut to 16 bits:
// 65535 is the largest count that arrives unchanged, while 65536 would become 0. Flags,
// requirements, durability and special modifier keep what the record's constructor gives them.
CDataBase_ItemInstance Item(unsigned long c, unsigned long v, unsigned long n = 1, unsigned long dwLevel = 1)
{
    CDataBase_ItemInstance i;
    i.wItemTemplate = static_cast<unsigned short>(c);
    i.wVariation = static_cast<unsigned short>(v);
    i.wNumItems = static_cast<unsigned short>(n);
    i.wLevel = static_cast<unsigned short>(dwLevel);
    return i;
}

// Returns the live record of the rules, not a copy, so a write through it changes what the scene
// reads next. The category must exist, as it is not checked. The variation can be missing, which
// is why the random walk tests the result for null.
CVariation* V(CInGame& k, unsigned long c, unsigned long v)
{
    return k.World()->GetRules()->GetBasicItemTemplate().Get(c)->GetVariation(v);
}

// Empty bags (bag 0 of 70 slots, the others none), empty equipment and
// toolbar, a human man of level 20 with abilities 50 and no skills, nothing
// held, full mana, no cooldowns.
CDataBase_CreatureData& Prepare(CInGame& k)
{
    // This is the player's own data, so the scene works on the same record the tests write. Rules,
    // player data and the current loot container are left alone: changes made there survive a
    // second call within a test.
    CDataBase_CreatureData& d = *k.Data();
    for (CDataBase_ItemInstance& i : d.kItems)
        i.Reset();
    for (CDataBase_ItemInstance& i : d.kActiveItems)
        i.Reset();
    for (int& n : d.iActiveItemSlots)
        n = 0;
    // Each bag owns a fixed range of 70 indices whatever its size, so bag b starts at b * 70 and
    // bag 3 at slot 210. The 15 bags together give the slots 0 to 1049.
    d.iActiveItemSlots[0] = 70;
    for (SDataBase_Shortcut& s : d.kShortcuts)
        s = SDataBase_Shortcut();
    d.cRace = Kyr_Race_Human;
    d.cGender = Kyr_Gender_Male;
    d.iLevel = 20;
    d.iStrength = d.iDexterity = d.iVitality = d.iIntelligence = 50;
    for (unsigned char& s : d.cSkills)
        s = 0;
    // The remaining time and the length are cleared together, since the use of an item writes both
    // for its group.
    for (int i = 0; i < Kyr_NumCooldowns; ++i)
        d.fCooldowns[i] = d.fCooldownLengths[i] = 0.0f;
    d.SetManaMax(100);
    d.iMana = 100;
    // Index and kind name a held slot together, so both are cleared. A hold left from an earlier
    // step would turn the next pick into a placement.
    k.g->dwHeldItemIndex = k.g->dwHeldItemKind = None;
    return d;
}

// Reads the index alone. Bag slot 7 and equipment slot 7 give the same answer, so a test that
// cares about the kind has to look at dwHeldItemKind too.
unsigned long Held(CInGame& k) { return k.g->dwHeldItemIndex; }

// The variation made usable, used up, with the function (kind, param, value).
CVariation* GiveFunction(CInGame& k, unsigned long c, unsigned long v, unsigned long dwKind, unsigned long dwParam,
                         unsigned long dwValue)
{
    // The flags are added to those the variation already has, so its other rules, such as who may
    // use it, still apply. The change reaches every item of this category and variation.
    CVariation* p = V(k, c, v);
    p->dwFlags |= CVariation::Flag_Usable | CVariation::Flag_DestroyedWhenUsed;
    p->dwFunction = dwKind;
    p->dwFunctionArguments[0] = dwParam;
    p->dwFunctionArguments[1] = dwValue;
    return p;
}

// The items in bags, equipment and loot: the stack counts of the records
// that hold a template.
unsigned long long CountItems(CDataBase_CreatureData& d, CDataBase_ItemHolder* h)
{
    // Empty records are skipped by their template, whatever count they still carry. Unknown
    // templates do count, which lets the random walk notice when one of them is lost. A null
    // holder leaves the loot out.
    unsigned long long n = 0;
    auto Add = [&n](const CDataBase_ItemInstance& i) {
        if (i.wItemTemplate != CDataBase_ItemInstance::Empty)
            n += i.wNumItems;
    };
    for (const CDataBase_ItemInstance& i : d.kItems)
        Add(i);
    for (const CDataBase_ItemInstance& i : d.kActiveItems)
        Add(i);
    for (unsigned long e = 0; h && e < CDataBase_ItemHolder::NumSlots; ++e)
        Add(h->kItems[e]);
    return n;
}
} // namespace

// ---- Held items ------------------------------------------------------------------------

TEST(InGameItems, PickUpStackAndExchange)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        CDataBase_CreatureData& d = Prepare(k);
        // The numbers below depend on a stack limit of 20, so a change in the sample rules stops
        // the test here instead of failing later with puzzling counts.
        ASSERT_EQ(V(k, Potions, 0)->dwMaxInStack, 20u);
        // An empty slot holds nothing.
        EXPECT_EQ(g._PickOrPlaceItem(5, 0), Res_Ok);
        // The pick reports Res_Ok although nothing was taken, so only the hold tells whether an
        // item is on the mouse.
        EXPECT_EQ(Held(k), None);
        // Out of range and a cursed equipped item hold nothing either.
        d.kActiveItems[1] = Item(Helms, 0);
        d.kActiveItems[1].dwFlags |= CDataBase_ItemInstance::Flag_ItemCursed;
        // Index 1050 is one past the last bag slot and 20 one past the last equipment slot. Slot 1
        // of kind 1 is the cursed helm, and kinds 3 and 7 are not places an item can be picked
        // from.
        for (const auto& s : {std::make_pair(1050ul, 0ul), std::make_pair(20ul, 1ul), std::make_pair(1ul, 1ul),
                              std::make_pair(0ul, 3ul), std::make_pair(0ul, 7ul)})
        {
            g._PickOrPlaceItem(s.first, s.second);
            EXPECT_EQ(Held(k), None) << s.first << " " << s.second;
        }
        // 5 onto a stack with room for 2: 2 move, 3 stay held.
        d.kItems[0] = Item(Potions, 0, 5);
        // Limit 20 less 18 leaves room for 2, so the held 5 splits into 2 moved and 3 left in slot
        // 0. The hold must stay on slot 0, because it names the slot the rest still lies in.
        d.kItems[1] = Item(Potions, 0, 18);
        ASSERT_EQ(g._PickOrPlaceItem(0, 0), Res_Ok);
        EXPECT_EQ(Held(k), 0u);
        ASSERT_EQ(g._PickOrPlaceItem(1, 0), Res_Ok);
        EXPECT_EQ(d.kItems[1].wNumItems, 20);
        EXPECT_EQ(d.kItems[0].wNumItems, 3);
        EXPECT_EQ(Held(k), 0u) << "the rest stays on the mouse";
        // Another level does not stack: the two exchange, the hold ends.
        d.kItems[2] = Item(Potions, 0, 1, 2);
        // The hold still names slot 0 with its 3 potions of level 1. Slot 2 holds one of level 2,
        // so the two records change places and slot 0 ends with the level 2 potion.
        ASSERT_EQ(g._PickOrPlaceItem(2, 0), Res_Ok);
        EXPECT_EQ(d.kItems[2].wNumItems, 3);
        EXPECT_EQ(d.kItems[2].wLevel, 1);
        EXPECT_EQ(d.kItems[0].wLevel, 2);
        EXPECT_EQ(Held(k), None);
        // A whole stack that fits leaves nothing to hold.
        d.kItems[1].wNumItems = 10;
        // The first call picks up slot 2 and the second places it on slot 1: 10 + 3 = 13 stays
        // under 20, so slot 2 is emptied and the hold ends.
        g._PickOrPlaceItem(2, 0);
        g._PickOrPlaceItem(1, 0);
        EXPECT_EQ(d.kItems[1].wNumItems, 13);
        EXPECT_TRUE(d.kItems[2].IsEmpty());
        EXPECT_EQ(Held(k), None);
        // A refused placement keeps the hold and changes nothing.
        d.kItems[3] = Item(Potions, 1, 1);
        g._PickOrPlaceItem(3, 0);
        // Slot 7 of the equipment is the main hand, which takes no potion. The call still returns
        // Res_Ok, so the refusal shows only in the unchanged slots and the kept hold.
        EXPECT_EQ(g._PickOrPlaceItem(7, 1), Res_Ok);
        EXPECT_EQ(Held(k), 3u);
        EXPECT_EQ(d.kItems[3].wVariation, 1);
        EXPECT_TRUE(d.kActiveItems[7].IsEmpty());
    });
}

// Asks _CanPlaceItem directly, whose last argument is the kind of place: 1 for equipment, 0 for
// bags. Nothing is moved, so the cases do not disturb each other unless a slot is filled on
// purpose.
TEST(InGameItems, EquipmentSlotRules)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        CDataBase_CreatureData& d = Prepare(k);
        // One question to the slot rules: the category, the equipment slot and the expected
        // answer, 1 for allowed and 0 for refused.
        struct SCase
        {
            unsigned long c, dwSlot;
            int iExpected;
        };
        // Rings go in slots 3 and 4, the main hand is 7 and the off hand 8, and relics are tried
        // at both ends of 16 to 19. Swords fit either hand, while the shield is refused in the
        // main hand. Slot 20 lies past the equipment and must be refused, not read.
        const SCase kTable[] = {
            {Rings, 3, 1},  {Rings, 4, 1},   {Rings, 1, 0},     {Rings, 7, 0},     {Helms, 1, 1},  {Helms, 0, 0},
            {Armors, 5, 1}, {Swords, 7, 1},  {Swords, 8, 1},    {Shields, 8, 1},   {Shields, 7, 0}, {Bows, 7, 1},
            {Relics, 16, 1}, {Relics, 19, 1}, {Relics, 15, 0},  {Helms, 10, 0},    {Helms, 20, 0}, {Potions, 7, 0},
            {TwoHandedSwords, 7, 1}, {Food, 12, 0},
        };
        // Relics are opened to everyone so that only the slot decides the answer. Without this, a
        // limit on who may use them could hide a wrong slot rule.
        for (unsigned long r = 0; r < 6; ++r)
            V(k, Relics, r)->dwFlags |= CVariation::Flag_UsableByAll;
        for (const SCase& c : kTable)
        {
            CDataBase_ItemInstance i = Item(c.c, 0);
            EXPECT_EQ(g._CanPlaceItem(&i, c.dwSlot, 1), c.iExpected) << c.c << " in " << c.dwSlot;
        }
        CDataBase_ItemInstance kTwo = Item(TwoHandedSwords, 0), kShield = Item(Shields, 0), kBow = Item(Bows, 0);
        // The table accepted the same two-handed sword in slot 7 while the off hand was empty, so
        // the shield alone causes the refusal.
        d.kActiveItems[8] = kShield;
        EXPECT_EQ(g._CanPlaceItem(&kTwo, 7, 1), 0) << "two hands while the off hand holds a shield";
        // The shield has to leave first, so that the bow in the main hand is the only thing that
        // can refuse the shield in the next check.
        d.kActiveItems[8].Reset();
        d.kActiveItems[7] = kBow;
        EXPECT_EQ(g._CanPlaceItem(&kShield, 8, 1), 0) << "a shield while the main hand holds a bow";
        // Recipes never equip; every kind but equipment takes any known item.
        CDataBase_ItemInstance kRecipe = Item(Helms, 0);
        // The same helm is refused in the helm slot and accepted in a bag, so the recipe flag
        // blocks wearing and not carrying.
        kRecipe.dwFlags |= CDataBase_ItemInstance::Flag_Recipe;
        EXPECT_EQ(g._CanPlaceItem(&kRecipe, 1, 1), 0);
        EXPECT_EQ(g._CanPlaceItem(&kRecipe, 4, 0), 1);
        // The rules have no category 200. Even a bag, which asks no slot rules, must refuse an
        // item whose template cannot be found.
        CDataBase_ItemInstance kUnknown = Item(200, 0);
        EXPECT_EQ(g._CanPlaceItem(&kUnknown, 4, 0), 0);
        // Requirements: set ones against the player, none at 0xFFFFFFFF.
        CDataBase_ItemInstance kHelm = Item(Helms, 0);
        struct SRequirement
        {
            unsigned long dwWhich, dwValue;
            int iExpected;
        };
        // Skill 3 is the one Requires_2HandedSwords is compared with. At 4 a requirement of 4
        // passes and one of 5 fails, so the limit itself is enough.
        d.cSkills[3] = 4; // 2handedswords
        for (const SRequirement& r : {SRequirement{CDataBase_ItemInstance::Requires_Level, 21, 0},
                                      SRequirement{CDataBase_ItemInstance::Requires_Level, 20, 1},
                                      SRequirement{CDataBase_ItemInstance::Requires_Intelligence, 51, 0},
                                      SRequirement{CDataBase_ItemInstance::Requires_Strength, 50, 1},
                                      SRequirement{CDataBase_ItemInstance::Requires_2HandedSwords, 5, 0},
                                      SRequirement{CDataBase_ItemInstance::Requires_2HandedSwords, 4, 1},
                                      SRequirement{CDataBase_ItemInstance::Requires_Bows, None, 1}})
        {
            // A fresh copy for each case keeps one requirement from carrying over into the next,
            // so every answer comes from a single value.
            CDataBase_ItemInstance i = kHelm;
            i.dwRequirements[r.dwWhich] = r.dwValue;
            EXPECT_EQ(g._CanPlaceItem(&i, 1, 1), r.iExpected) << r.dwWhich << " " << r.dwValue;
        }
        // The level is compared unsigned.
        d.iLevel = -1;
        kHelm.dwRequirements[CDataBase_ItemInstance::Requires_Level] = 90;
        EXPECT_EQ(g._CanPlaceItem(&kHelm, 1, 1), 1);
        // Gender and race; the undead are not checked.
        CVariation* v = V(k, Helms, 0);
        // Both flags are cleared at once and then told apart: the man fails, the woman still fails
        // because she is human, and only the change to undead lets the helm on.
        v->dwFlags &= ~static_cast<unsigned long>(CVariation::Flag_UsableByMale | CVariation::Flag_UsableByHuman);
        // A new helm is needed here because kHelm now carries the level requirement of 90.
        CDataBase_ItemInstance kPlain = Item(Helms, 0);
        EXPECT_EQ(g._CanPlaceItem(&kPlain, 1, 1), 0);
        d.cGender = Kyr_Gender_Female;
        EXPECT_EQ(g._CanPlaceItem(&kPlain, 1, 1), 0) << "human";
        d.cRace = Kyr_Race_Undead;
        EXPECT_EQ(g._CanPlaceItem(&kPlain, 1, 1), 1);
    });
}

// Toolbar entries and the slots of three windows name an item by its place, index and kind, and
// not by the item itself. Each move therefore has to rewrite them, and an exchange has to do so in
// both directions at once.
TEST(InGameItems, ReferencesFollowTheirItemsBothWays)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        CDataBase_CreatureData& d = Prepare(k);
        // The scenes are handed these local arrays and rewrite them in place, which is how the
        // test can read the results. The arrays must outlive every move below.
        SDataBase_Shortcut kGods[4], kBook[8], kLock[25];
        g.GetGods()->SetSlotReferences(kGods, 4);
        g.GetSpellbook()->SetSlotReferences(kBook, 8);
        g.GetUnlock()->SetSlotReferences(kLock, 25);
        d.kItems[0] = Item(Swords, 0);
        d.kItems[5] = Item(Herbs, 0);
        // The two arguments are the index and the kind of the slot referred to, here bag slot 0
        // with the sword.
        d.kShortcuts[7] = SDataBase_Shortcut(0, 0);
        d.kShortcuts[8] = SDataBase_Shortcut(5, 0);
        kGods[1] = SDataBase_Shortcut(5, 0);
        kBook[7] = SDataBase_Shortcut(0, 0);
        kLock[24] = SDataBase_Shortcut(0, 0);
        // Slot 9 takes no part in the moves. This entry shows that only references to the two
        // exchanged slots are rewritten.
        kLock[3] = SDataBase_Shortcut(9, 0);
        g._PickOrPlaceItem(0, 0);
        // The sword goes from 0 to 5 and the herb from 5 to 0. The references must be swapped in
        // one pass: turning every 0 into 5 and then every 5 into 0 would leave them all at 0.
        ASSERT_EQ(g._PickOrPlaceItem(5, 0), Res_Ok);
        ASSERT_EQ(d.kItems[5].wItemTemplate, Swords);
        EXPECT_EQ(d.kShortcuts[7].dwFirst, 5u);
        EXPECT_EQ(d.kShortcuts[8].dwFirst, 0u);
        EXPECT_EQ(kGods[1].dwFirst, 0u);
        EXPECT_EQ(kBook[7].dwFirst, 5u);
        EXPECT_EQ(kLock[24].dwFirst, 5u);
        EXPECT_EQ(kLock[3].dwFirst, 9u) << "another slot's reference stays";
        // Into the main hand: the references follow to the equipment.
        g._PickOrPlaceItem(5, 0);
        // Now the kind changes along with the index: bag slot 5 becomes equipment slot 7, kind 1.
        // Rewriting the index alone would leave the toolbar pointing at bag slot 7.
        ASSERT_EQ(g._PickOrPlaceItem(7, 1), Res_Ok);
        EXPECT_EQ(d.kActiveItems[7].wItemTemplate, Swords);
        EXPECT_EQ(d.kShortcuts[7].dwFirst, 7u);
        EXPECT_EQ(d.kShortcuts[7].dwSecond, 1u);
        EXPECT_EQ(kBook[7].dwSecond, 1u);
        // Equipping touches no references.
        d.kItems[6] = Item(Swords, 1);
        // _EquipItem exchanges the swords like a placement would, but the toolbar entry stays at
        // equipment slot 7. It then names the newly worn sword, not the one it followed before.
        ASSERT_EQ(g._EquipItem(6, 0, 7), Res_Ok);
        EXPECT_EQ(d.kActiveItems[7].wVariation, 1);
        EXPECT_EQ(d.kItems[6].wVariation, 0);
        EXPECT_EQ(d.kShortcuts[7].dwFirst, 7u);
        // A cursed equipped item neither goes nor is replaced.
        d.kActiveItems[7].dwFlags |= CDataBase_ItemInstance::Flag_ItemCursed;
        EXPECT_EQ(g._EquipItem(6, 0, 7), Res_Error);
        EXPECT_EQ(d.kActiveItems[7].wVariation, 1);
        // The arrays end with this function, so the scenes must let go of them first. Otherwise a
        // later move would write through dead pointers.
        g.GetGods()->SetSlotReferences(nullptr, 0);
        g.GetSpellbook()->SetSlotReferences(nullptr, 0);
        g.GetUnlock()->SetSlotReferences(nullptr, 0);
    });
}

// The drop is decided by the window under the mouse, so most of the set-up serves to put the bare
// desktop there. After that, _UpdateMouseOverItem acts on whatever is held.
TEST(InGameItems, ReleasedOverTheWorldABagItemIsDestroyedButAUniqueOneKept)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        CDataBase_CreatureData& d = Prepare(k);
        // Any window left open at the mouse position would be found instead of the desktop, and
        // the release would not count as one over the world.
        for (unsigned long w = 0; w < CScene_Game::NumWindows; ++w)
            if (CScene_Window* s = g.GetWindowScene(w))
                if (CG_Window* t = s->GetWindow())
                {
                    t->SetWindowState(CG_Window::State_Hidden);
                    t->Hide();
                }
        CG_Window* lpDesktop = g.GetDesktop();
        ASSERT_NE(lpDesktop, nullptr);
        lpDesktop->Show();
        k.lpSystem->GetGui()->GetDesktopWindow()->SendChildToTop(lpDesktop, 1);
        k.lpSystem->GetGui()->SetMousePos(400.0f, 300.0f);
        // The window under the mouse is asked for only after the interface has moved on by one
        // step, so that the new mouse position has been taken in.
        k.lpSystem->GetGui()->MoveTime(0.016f);
        ASSERT_EQ(CG_Window::GetMouseOverWindow(), lpDesktop);
        d.kItems[4] = Item(Swords, 0);
        d.kItems[9] = Item(Unique, 0);
        g._PickOrPlaceItem(4, 0);
        EXPECT_EQ(g._UpdateMouseOverItem(), Res_Ok);
        EXPECT_EQ(d.kItems[4].wItemTemplate, CDataBase_ItemInstance::Empty);
        // The template alone marks a slot as empty, but the variation is cleared to the same
        // value, so no half-empty record stays behind.
        EXPECT_EQ(d.kItems[4].wVariation, CDataBase_ItemInstance::Empty);
        EXPECT_EQ(Held(k), 4u) << "the hold stays";
        // The hold still names the emptied slot 4. Unless it is cleared by hand, the next call
        // would place from slot 4 instead of picking up slot 9.
        g.dwHeldItemIndex = g.dwHeldItemKind = None;
        g._PickOrPlaceItem(9, 0);
        g._UpdateMouseOverItem();
        EXPECT_EQ(d.kItems[9].wItemTemplate, Unique);
        // An equipped hold is never thrown away.
        d.kActiveItems[7] = Item(Swords, 0);
        // The hold is set directly, as index 7 of kind 1. The sword is of the same kind as the one
        // just destroyed in the bag, so only its place protects it.
        g.dwHeldItemIndex = 7;
        g.dwHeldItemKind = 1;
        g._UpdateMouseOverItem();
        EXPECT_EQ(d.kActiveItems[7].wItemTemplate, Swords);
    });
}

// Entries move in the order of the container: first onto matching stacks, then into free slots. A
// full bag ends the run with an error, but what was already moved stays moved and nothing is lost
// on the way.
TEST(InGameItems, TakeAllStacksByLevelStopsWhenTheBagsAreFull)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        CDataBase_CreatureData& d = Prepare(k);
        CDataBase_ItemHolder h;
        EXPECT_EQ(g._TakeAllLoot(), Res_Error) << "no container";
        k.World()->SetCurrentItemHolder(&h);
        // Bag 0 gets four slots, of which two are filled below. The free slots 2 and 3 are then
        // just enough for the rest of the potions and the sword.
        d.iActiveItemSlots[0] = 4;
        d.kItems[0] = Item(Potions, 0, 18);
        d.kItems[1] = Item(Potions, 0, 1, 2); // another level: never merged nor swapped out
        // Of these 5 potions, 2 fill slot 0 from 18 to 20 and the other 3 open slot 2. The potion
        // of level 2 in slot 1 must not take any.
        h.kItems[0] = Item(Potions, 0, 5);
        h.kItems[1] = Item(Swords, 0);
        h.kItems[2] = Item(Food, 0, 3);
        // The total is 18 + 1 in the bags and 5 + 1 + 3 in the loot, 28 in all. It must be the
        // same after the partial and after the full run.
        const unsigned long long n = CountItems(d, &h);
        // The hold is put on slot 3, which is empty now and receives the sword. Take-all has to
        // end the hold, or the sword would appear on the mouse without having been picked up.
        g.dwHeldItemIndex = 3;
        g.dwHeldItemKind = 0;
        EXPECT_EQ(g._TakeAllLoot(), Res_Error) << "full after two entries";
        EXPECT_EQ(CountItems(d, &h), n);
        EXPECT_EQ(d.kItems[0].wNumItems, 20);
        EXPECT_EQ(d.kItems[1].wLevel, 2);
        EXPECT_EQ(d.kItems[1].wNumItems, 1);
        EXPECT_EQ(d.kItems[2].wItemTemplate, Potions);
        EXPECT_EQ(d.kItems[2].wNumItems, 3);
        EXPECT_EQ(d.kItems[3].wItemTemplate, Swords);
        EXPECT_TRUE(h.kItems[0].IsEmpty());
        EXPECT_TRUE(h.kItems[1].IsEmpty());
        EXPECT_EQ(h.kItems[2].wNumItems, 3) << "what did not reach the bags";
        EXPECT_EQ(Held(k), None);
        // Room for the rest: everything moves.
        d.iActiveItemSlots[0] = 5;
        EXPECT_EQ(g._TakeAllLoot(), Res_Ok);
        EXPECT_EQ(d.kItems[4].wNumItems, 3);
        EXPECT_TRUE(h.kItems[2].IsEmpty());
        EXPECT_EQ(CountItems(d, &h), n);
        // The container is a local object, so the world must drop its pointer before this function
        // ends.
        k.World()->SetCurrentItemHolder(nullptr);
    });
}

// ---- Crafting -----------------------------------------------------------------------------

TEST(InGameItems, CraftingFromRecipes)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        CDataBase_CreatureData& d = Prepare(k);
        CDataBase_PlayerData& p = *k.World()->GetPlayerData();
        // The sample armour recipe: three wolf hides, armorsmithing 2.
        CVariation* v = V(k, Armors, 0);
        // The counts below are built on this recipe, so changed sample rules stop the test here
        // rather than in the middle of a craft.
        ASSERT_EQ(v->kCreationRequirements.GetNumItems(), 1u);
        ASSERT_EQ(v->kCreationRequirements.Get(0)->wItemType, Leather);
        ASSERT_EQ(v->kCreationRequirements.Get(0)->wNumItems, 3);
        // Each case starts from the same state: six slots in bag 0, skill 19 at 5 and the armour
        // recipe in slot 0. Prepare has to come first, as it clears the bag sizes and skills set
        // after it.
        auto Reset = [&]() {
            Prepare(k);
            d.iActiveItemSlots[0] = 6;
            d.cSkills[19] = 5;
            d.kItems[0] = Item(Armors, 0);
            d.kItems[0].dwFlags |= CDataBase_ItemInstance::Flag_Recipe;
        };
        // Bags 0 and 3 with free slots: bag 3's first; a stack of 5 keeps 2.
        Reset();
        // Bag 3 covers slots 210 and 211. Food takes 210, so the armour must go to 211 although
        // slots 2 to 5 of bag 0 are free too.
        d.iActiveItemSlots[3] = 2;
        d.kItems[1] = Item(Leather, 1, 5);
        d.kItems[210] = Item(Food, 0);
        // Read before the craft, because the counter is expected to grow by one and not to reach a
        // fixed value.
        const unsigned long dwPoints = p.GetAchievementPoints(129);
        ASSERT_EQ(g._UseItem(0, 0), Res_Ok);
        EXPECT_EQ(d.kItems[211].wItemTemplate, Armors);
        EXPECT_FALSE(d.kItems[211].dwFlags & CDataBase_ItemInstance::Flag_Recipe);
        EXPECT_TRUE(d.kItems[0].dwFlags & CDataBase_ItemInstance::Flag_Recipe) << "the recipe stays";
        EXPECT_EQ(d.kItems[1].wNumItems, 2);
        // The slot behind the ingredients stays empty, which shows that the armour was made once
        // and was not placed in bag 0 as well.
        EXPECT_TRUE(d.kItems[2].IsEmpty());
        EXPECT_EQ(p.GetAchievementPoints(129), dwPoints + 1);
        // 2 + 2 with 3 needed: the first emptied, the second keeps 1.
        Reset();
        d.kItems[1] = Item(Leather, 1, 2);
        d.kItems[2] = Item(Leather, 1, 2);
        // _CraftItem answers 1 for a finished craft and 0 for a refused one. Here 2 come from slot
        // 1 and 1 from slot 2, in slot order.
        EXPECT_EQ(g._CraftItem(&d.kItems[0], 0), 1);
        EXPECT_TRUE(d.kItems[1].IsEmpty());
        EXPECT_EQ(d.kItems[2].wNumItems, 1);
        // Exactly enough leaves none.
        Reset();
        d.kItems[3] = Item(Leather, 1, 3);
        EXPECT_EQ(g._CraftItem(&d.kItems[0], 0), 1);
        EXPECT_TRUE(d.kItems[3].IsEmpty());
        // A special-modifier stack and a recipe of the ingredient are neither
        // counted nor taken; a shortfall changes nothing.
        Reset();
        d.kItems[1] = Item(Leather, 1, 9);
        // Modifier 0 is a real modifier, not the sign for none. A check that takes zero as none
        // would use up this special stack.
        d.kItems[1].wSpecialModifierTemplate = 0;
        d.kItems[2] = Item(Leather, 1, 9);
        d.kItems[2].dwFlags |= CDataBase_ItemInstance::Flag_Recipe;
        d.kItems[3] = Item(Leather, 1, 2);
        // Of the 20 pieces in the bags, only the plain stack of 2 counts. The craft then fails one
        // short of 3 and must leave that stack whole.
        EXPECT_EQ(gameitems::CountCraftItems(&d, Leather, 1), 2);
        EXPECT_EQ(g._CraftItem(&d.kItems[0], 0), 0);
        EXPECT_EQ(d.kItems[3].wNumItems, 2);
        // One more plain piece makes 2 + 1 = 3, exactly enough. Both plain stacks are emptied,
        // while the two stacks of 9 in front of them are passed over.
        d.kItems[4] = Item(Leather, 1, 1);
        EXPECT_EQ(g._CraftItem(&d.kItems[0], 0), 1);
        EXPECT_EQ(d.kItems[1].wNumItems, 9);
        EXPECT_EQ(d.kItems[2].wNumItems, 9);
        EXPECT_TRUE(d.kItems[3].IsEmpty());
        EXPECT_TRUE(d.kItems[4].IsEmpty());
        // Too little skill, or no free slot: nothing changes.
        Reset();
        d.kItems[1] = Item(Leather, 1, 3);
        // The recipe needs a skill of 2. The ingredients are complete and slots are free, so only
        // the skill can cause the refusal.
        d.cSkills[19] = 1;
        EXPECT_EQ(g._CraftItem(&d.kItems[0], 0), 0);
        d.cSkills[19] = 5;
        // Together with the recipe and the leather, this fills all six slots. The craft is refused
        // even though using up the 3 pieces would free slot 1: a free slot has to exist before
        // anything is consumed.
        for (unsigned long s = 2; s < 6; ++s)
            d.kItems[s] = Item(Food, 0);
        EXPECT_EQ(g._CraftItem(&d.kItems[0], 0), 0);
        EXPECT_EQ(d.kItems[1].wNumItems, 3);
        // Brewing crafts without an achievement.
        Reset();
        d.kItems[0] = Item(Potions, 0);
        d.kItems[0].dwFlags |= CDataBase_ItemInstance::Flag_Recipe;
        // The potion takes two of one herb and one of another, so this case also covers a recipe
        // with more than one ingredient.
        d.kItems[1] = Item(Herbs, 0, 2);
        d.kItems[2] = Item(Herbs, 1, 1);
        d.cSkills[20] = 2;
        // All seven achievement counters from 129 to 135 are kept, so that brewing cannot raise
        // the counter of another craft unnoticed.
        unsigned long kBefore[7];
        for (unsigned long c = 0; c < 7; ++c)
            kBefore[c] = p.GetAchievementPoints(129 + c);
        EXPECT_EQ(g._CraftItem(&d.kItems[0], 0), 1);
        // Slots 1 and 2 are emptied by this same craft, yet the potion lies in slot 3. The target
        // is chosen while the ingredients still occupy their slots.
        EXPECT_EQ(d.kItems[3].wItemTemplate, Potions);
        EXPECT_TRUE(d.kItems[1].IsEmpty());
        EXPECT_TRUE(d.kItems[2].IsEmpty());
        for (unsigned long c = 0; c < 7; ++c)
            EXPECT_EQ(p.GetAchievementPoints(129 + c), kBefore[c]);
    });
}

// Covers the limits of the two helper functions first and then one full craft. The stacks of herbs
// from the first part stay in the bags and must not disturb it.
TEST(InGameItems, CraftCountsAreHeldAndTheWeaponsmithCounterGrows)
{
    RunInGame([](CInGame& k) {
        CDataBase_CreatureData& d = Prepare(k);
        // Three full stacks make 196605, which does not fit in 16 bits. Cut off it would read
        // 65533, so the expected 65535 shows that the sum stops at the limit.
        for (unsigned long s = 0; s < 3; ++s)
            d.kItems[s] = Item(Herbs, 0, 65535);
        EXPECT_EQ(gameitems::CountCraftItems(&d, Herbs, 0), 65535) << "held, not wrapped";
        // Without rules nothing can be looked up and the answer is 0. For an unknown category
        // there is no ingredient to take, which counts as done and gives 1.
        EXPECT_EQ(gameitems::ConsumeCraftIngredients(nullptr, &d, Swords, 0), 0);
        EXPECT_EQ(gameitems::ConsumeCraftIngredients(k.World()->GetRules(), &d, 200, 0), 1);
        // The sword recipe: two iron ores and a pine log, weaponsmithing 2.
        d.kItems[3] = Item(Swords, 0);
        d.kItems[3].dwFlags |= CDataBase_ItemInstance::Flag_Recipe;
        d.kItems[4] = Item(24, 1, 2);
        d.kItems[5] = Item(26, 0, 1);
        // The skill is exactly the required 2, so this also checks that the limit itself is
        // enough.
        d.cSkills[26] = 2;
        CDataBase_PlayerData& p = *k.World()->GetPlayerData();
        // The counters start at 129, and the weaponsmith's is the seventh, 129 + 6 = 135.
        const unsigned long n = p.GetAchievementPoints(135);
        EXPECT_EQ(k.g->_CraftItem(&d.kItems[3], 0), 1);
        EXPECT_EQ(p.GetAchievementPoints(135), n + 1);
    });
}

// ---- Item use -------------------------------------------------------------------------------

TEST(InGameItems, UseEquipsWhatCannotBeUsed)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        CDataBase_CreatureData& d = Prepare(k);
        d.kItems[0] = Item(Swords, 0);
        // A sword has no use of its own, so the call passes it on to the equipment. It goes to the
        // main hand and leaves slot 0 empty.
        EXPECT_EQ(g._UseItem(0, 0), Res_Ok);
        EXPECT_EQ(d.kActiveItems[7].wItemTemplate, Swords);
        EXPECT_TRUE(d.kItems[0].IsEmpty());
        EXPECT_EQ(g._UseItem(0, 1), Res_Error) << "only bag slots";
        EXPECT_EQ(g._UseItem(1050, 0), Res_Error);
        EXPECT_EQ(g._UseItem(0, 0), Res_Error) << "empty";
        // A potion whose group cooldown still runs: equipped (which fails).
        CVariation* v = V(k, Potions, 0);
        // The group is used as an index into the cooldown arrays below, so it has to be checked
        // before the first access.
        ASSERT_LT(v->dwCooldownGroup, static_cast<unsigned long>(Kyr_NumCooldowns));
        d.kItems[1] = Item(Potions, 0, 4);
        d.fCooldowns[v->dwCooldownGroup] = 5.0f;
        // A use that is not possible falls through to equipping, and that fails for a potion. The
        // call still returns Res_Ok, so the unchanged stack and the global cooldown at 0 are what
        // show that nothing was used.
        EXPECT_EQ(g._UseItem(1, 0), Res_Ok);
        EXPECT_EQ(d.kItems[1].wNumItems, 4);
        EXPECT_FLOAT_EQ(d.fCooldowns[0], 0.0f);
        // Not enough faith: the same.
        d.fCooldowns[v->dwCooldownGroup] = 0.0f;
        // One more than the 100 the player has. Faith is kept in iMana.
        v->dwRequiredFaith = 101;
        g._UseItem(1, 0);
        EXPECT_EQ(d.kItems[1].wNumItems, 4);
        // Usable: faith, group and global cooldowns, one fewer.
        v->dwRequiredFaith = 30;
        EXPECT_EQ(g._UseItem(1, 0), Res_Ok);
        EXPECT_EQ(d.kItems[1].wNumItems, 3);
        // The use takes the required 30 from the full 100.
        EXPECT_EQ(d.iMana, 70);
        EXPECT_FLOAT_EQ(d.fCooldowns[v->dwCooldownGroup], v->fCooldownTime);
        // Entry 0 of the cooldowns is the global one. It starts at its own fixed length, whatever
        // the item's cooldown is.
        EXPECT_FLOAT_EQ(d.fCooldowns[0], 2.68f);
        // The global cooldown starts only when it had run out.
        d.fCooldowns[v->dwCooldownGroup] = 0.0f;
        d.fCooldowns[0] = 1.0f;
        g._UseItem(1, 0);
        EXPECT_FLOAT_EQ(d.fCooldowns[0], 1.0f);
        EXPECT_EQ(d.kItems[1].wNumItems, 2);
    });
}

// Drinking has two parts. The effects apply in any state, while the animation, the stop, the
// sheathing and the achievement belong to a drink that is really shown.
TEST(InGameItems, DrinkingWalkingAndDuringAnAttack)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        CDataBase_CreatureData& d = Prepare(k);
        CDataBase_PlayerData& p = *k.World()->GetPlayerData();
        d.kItems[0] = Item(Potions, 0, 5);
        CVariation* v = V(k, Potions, 0);
        // With no cooldown the same potion can be used again at once, so the second drink is not
        // turned into an attempt to equip it.
        v->fCooldownTime = 0.0f;
        // With no effects in the sample potion, the counts below would match even if none were
        // applied.
        ASSERT_GT(v->kEffects.GetNumItems(), 0u);
        // Walks the player's linked list of effects. Comparing against the count before the drink
        // keeps effects the player already had from mattering.
        auto Effects = [&]() {
            unsigned long n = 0;
            for (auto* e = k.Player()->GetEffect(); e; e = e->lpNext)
                ++n;
            return n;
        };
        k.Player()->SetAnimationState(1, 0);
        // A pressed movement key would carry the player on through the animation, so the drink has
        // to release it.
        k.c->bMovementKeys[2] = 1;
        d.bWeaponsSheathed = 0;
        const unsigned long dwDrinks = p.GetAchievementPoints(109), dwEffects = Effects();
        ASSERT_EQ(g._UseItem(0, 0), Res_Ok);
        EXPECT_EQ(k.Player()->GetAnimationState(), 13u);
        EXPECT_EQ(k.c->bMovementKeys[2], 0);
        EXPECT_EQ(p.GetAchievementPoints(109), dwDrinks + 1);
        EXPECT_EQ(d.bWeaponsSheathed, 1) << "the weapon put away";
        EXPECT_EQ(Effects(), dwEffects + v->kEffects.GetNumItems());
        // During an attack: no animation, the effects still.
        k.Player()->SetAnimationState(3, 0);
        d.fCooldowns[0] = 0.0f;
        ASSERT_EQ(g._UseItem(0, 0), Res_Ok);
        EXPECT_EQ(k.Player()->GetAnimationState(), 3u);
        EXPECT_EQ(p.GetAchievementPoints(109), dwDrinks + 1);
        EXPECT_EQ(Effects(), dwEffects + 2 * v->kEffects.GetNumItems());
        // Both drinks cost one potion, 5 - 2 = 3, with and without the animation.
        EXPECT_EQ(d.kItems[0].wNumItems, 3);
    });
}

// A use takes its price first and then runs the function. When the function fails, faith, cooldown
// and item must be back exactly as they were before.
TEST(InGameItems, SkillBooksAndAFailedFunctionCostsNothing)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        CDataBase_CreatureData& d = Prepare(k);
        // Function 1 raises a group of skills. Group 0 covers skills 0 and 3, and the last
        // argument is the amount.
        CVariation* v = GiveFunction(k, Books, 0, 1, 0, 2); // both swords by 2
        v->dwRequiredFaith = 10;
        v->dwCooldownGroup = 4;
        v->fCooldownTime = 8.0f;
        k.World()->GetPlayerData()->SetMaxPlayerLevel(0); // cap 10
        d.kItems[0] = Item(Books, 0, 1);
        // 9 + 2 = 11 passes the cap of 10, while skill 3 would only reach 3. The whole group is
        // refused, so skill 3 must not rise on its own.
        d.cSkills[0] = 9;
        d.cSkills[3] = 1;
        // So short a remainder no longer blocks the use. It is not zero on purpose: giving back
        // the old value can then be told apart from simply clearing it.
        d.fCooldowns[4] = 0.005f;
        d.fCooldownLengths[4] = 3.0f;
        EXPECT_EQ(g._UseItem(0, 0), Res_Error);
        EXPECT_EQ(d.kItems[0].wItemTemplate, Books) << "not consumed";
        EXPECT_EQ(d.cSkills[0], 9);
        EXPECT_EQ(d.cSkills[3], 1);
        EXPECT_EQ(d.iMana, 100) << "the faith given back";
        EXPECT_FLOAT_EQ(d.fCooldowns[4], 0.005f) << "the group cooldown given back";
        EXPECT_FLOAT_EQ(d.fCooldownLengths[4], 3.0f);
        // 8 + 2 reaches the cap of 10 exactly, which is allowed. This time the single book is used
        // up and the 10 faith stay spent.
        d.cSkills[0] = 8;
        EXPECT_EQ(g._UseItem(0, 0), Res_Ok);
        EXPECT_EQ(d.cSkills[0], 10);
        EXPECT_EQ(d.cSkills[3], 3);
        EXPECT_TRUE(d.kItems[0].IsEmpty());
        EXPECT_EQ(d.iMana, 90);
        // The groups and caps, through the function itself.
        struct SCase
        {
            unsigned long dwGroup, dwSkill, dwMaxLevel, dwStart, dwValue;
            int bRaised;
        };
        // At level 1, 10 + 2 = 12 passes and 11 + 2 = 13 fails. Level 3 still allows 17, but level
        // 9 refuses 16, so levels above the known ones fall back to a lower cap. Group 31 does not
        // exist.
        const SCase kCases[] = {{5, 9, 1, 10, 2, 1},   {5, 7, 1, 11, 2, 0},  {14, 19, 2, 13, 2, 1},
                                {15, 21, 3, 16, 1, 1}, {20, 26, 9, 15, 1, 0}, {23, 29, 2, 0, 15, 1},
                                {30, 36, 0, 0, 11, 0}, {13, 18, 0, 0, 1, 1},  {31, 20, 0, 0, 1, 0}};
        // A second book is needed because the first was used up. Both share the variation v, so
        // changing its arguments steers this one.
        d.kItems[1] = Item(Books, 0);
        for (const SCase& c : kCases)
        {
            SCOPED_TRACE(c.dwGroup);
            for (unsigned char& s : d.cSkills)
                s = static_cast<unsigned char>(c.dwStart);
            v->dwFunctionArguments[0] = c.dwGroup;
            v->dwFunctionArguments[1] = c.dwValue;
            k.World()->GetPlayerData()->SetMaxPlayerLevel(c.dwMaxLevel);
            // A group above 30 raises nothing and still returns Res_Ok. Only a known group stopped
            // by the cap is an error.
            EXPECT_EQ(g._ExecuteItemFunction(&d.kItems[1]), c.bRaised || c.dwGroup > 30 ? Res_Ok : Res_Error);
            EXPECT_EQ(d.cSkills[c.dwSkill], c.dwStart + (c.bRaised ? c.dwValue : 0));
            // Group 14 raises skill 19 and group 15 skill 21, so the groups step over skill 20.
            EXPECT_EQ(d.cSkills[20], c.dwStart) << "brewing is never raised";
        }
    });
}

// Runs the remaining function kinds on one bag item by rewriting its variation. After the bags,
// the calls go straight to _ExecuteItemFunction, which does not use the item up, so a single one
// is enough.
TEST(InGameItems, BagsRepairLegendaryTravelAndOtherFunctions)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        CDataBase_CreatureData& d = Prepare(k);
        CVariation* v = GiveFunction(k, Bags, 0, 5, 2, 30);
        d.kItems[0] = Item(Bags, 0, 3);
        const unsigned long n = k.Level()->GetNumDynamicEntities();
        ASSERT_EQ(g._UseItem(0, 0), Res_Ok);
        // Argument 0 names bag 2 and argument 1 adds 30 slots. The three uses give 0 to 14, then
        // 14 + 30 = 44, then 44 + 30 = 74 held at 70, the width of a bag's slot range.
        EXPECT_EQ(d.iActiveItemSlots[2], 14) << "a new bag: 14 whatever the value";
        EXPECT_EQ(k.Level()->GetNumDynamicEntities(), n + 1) << "the flash";
        d.fCooldowns[0] = 0.0f;
        g._UseItem(0, 0);
        EXPECT_EQ(d.iActiveItemSlots[2], 44);
        d.fCooldowns[0] = 0.0f;
        g._UseItem(0, 0);
        EXPECT_EQ(d.iActiveItemSlots[2], 70);
        EXPECT_TRUE(d.kItems[0].IsEmpty());
        // Past the last bag nothing changes.
        d.kItems[0] = Item(Bags, 0);
        // Bags are numbered 0 to 14, so 15 is the first one that must not be written. The call is
        // still not an error.
        v->dwFunctionArguments[0] = 15;
        EXPECT_EQ(g._ExecuteItemFunction(&d.kItems[0]), Res_Ok);
        // Repair, capped at 100.
        v->dwFunction = 6;
        // Repair adds 25 to worn and carried items alike: 90 would become 115 and stops at 100,
        // while 10 becomes 35. Slot 1049 is the very last one and lies in a bag without slots, so
        // the bag sizes do not limit the repair.
        v->dwFunctionArguments[0] = 25;
        d.kActiveItems[3].dwDurability = 90;
        d.kItems[1049].dwDurability = 10;
        EXPECT_EQ(g._ExecuteItemFunction(&d.kItems[0]), Res_Ok);
        EXPECT_EQ(d.kActiveItems[3].dwDurability, 100u);
        EXPECT_EQ(d.kItems[1049].dwDurability, 35u);
        // Legendary items below 24.
        v->dwFunction = 0;
        // 23 is the last valid number and 24 the first refused, so the pair marks the limit from
        // both sides.
        v->dwFunctionArguments[0] = 23;
        EXPECT_EQ(g._ExecuteItemFunction(&d.kItems[0]), Res_Ok);
        EXPECT_EQ(k.World()->GetPlayerData()->DoesLegendaryItemExist(23), 1);
        v->dwFunctionArguments[0] = 24;
        EXPECT_EQ(g._ExecuteItemFunction(&d.kItems[0]), Res_Error);
        // Other kinds do nothing.
        v->dwFunction = 7;
        EXPECT_EQ(g._ExecuteItemFunction(&d.kItems[0]), Res_Ok);
        // Travel: place 1 raised by 20.
        v->dwFunction = 3;
        v->dwFunctionArguments[0] = 1;
        EXPECT_EQ(g._ExecuteItemFunction(&d.kItems[0]), Res_Ok);
        EXPECT_NEAR(k.Player()->GetVS()->kPosition.x, 307.54f, 0.01f);
        EXPECT_NEAR(k.Player()->GetVS()->kPosition.z, 1080.35f, 0.01f);
        EXPECT_FLOAT_EQ(k.Player()->GetLastVerticalHeight(), -50.0f);
        EXPECT_EQ(k.World()->GetBlockUntilStreamerIsFinished(), 1);
        // Travel leaves the world waiting for the new surroundings to load. The test takes the
        // wait back so that it does not hold up what follows.
        k.World()->SetBlockUntilStreamerIsFinished(0);
    });
}

// A catch depends on rand(), so the test searches for seeds with a known first roll and sets them
// right before each call. Another rand() call placed ahead of the roll in the function would upset
// this.
TEST(InGameItems, FishingUnderASeededRoll)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        CDataBase_CreatureData& d = Prepare(k);
        CVariation* v = V(k, 23, 3);
        v->dwFunction = 4;
        v->dwFunctionArguments[0] = 10;
        CKyr_World& w = *k.World();
        // The world's chance of 30 and the item's own 10 add up to the 40 the roll is compared
        // with.
        w.SetFishingChance(30);
        w.SetFishingItemType(Food);
        w.SetFishingItemVariation(2);
        w.SetFishingItemAmount(2);
        d.kItems[0] = Item(23, 3);
        // This food is of another variation than the catch, so it only fills slot 1 and cannot
        // take the fish. The catch is expected in slot 2.
        d.kItems[1] = Item(Food, 0);
        w.SetFishingTimeout(0.05f);
        EXPECT_EQ(g._ExecuteItemFunction(&d.kItems[0]), Res_Ok);
        EXPECT_TRUE(d.kItems[2].IsEmpty()) << "no timeout, no catch";
        w.SetFishingTimeout(1.0f);
        // Seeds whose roll passes 40 and one whose roll does not.
        unsigned int uCatch = 0, uMiss = 0;
        // Zero means that no seed has been found yet, which is why the search starts at 1. It ends
        // as soon as there is one seed of each kind.
        for (unsigned int s = 1; s < 200 && (!uCatch || !uMiss); ++s)
        {
            srand(s);
            (rand() % 100 > 40 ? uCatch : uMiss) = s;
        }
        ASSERT_TRUE(uCatch && uMiss);
        // The seed was consumed by the search, so it is set again. The function's first rand()
        // then repeats the roll found above.
        srand(uMiss);
        g._ExecuteItemFunction(&d.kItems[0]);
        EXPECT_TRUE(d.kItems[2].IsEmpty());
        // Counted before the catch, so that exactly one new console line can be expected from it.
        const size_t nLines = k.ConsoleLines().size();
        srand(uCatch);
        EXPECT_EQ(g._ExecuteItemFunction(&d.kItems[0]), Res_Ok);
        EXPECT_EQ(d.kItems[2].wItemTemplate, Food);
        EXPECT_EQ(d.kItems[2].wVariation, 2);
        EXPECT_EQ(d.kItems[2].wNumItems, 2);
        EXPECT_EQ(w.GetItemReceivedDuringCutscene(), 1);
        ASSERT_EQ(k.ConsoleLines().size(), nLines + 1) << "item_received";
    });
}

// One scroll is given each way of acting on the world in turn. What an earlier part switched on is
// switched off again before the next, since the variation keeps it and the entity counts would no
// longer fit.
TEST(InGameItems, SummoningCreatedEntitiesInstantEffectsAndChanges)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        CDataBase_CreatureData& d = Prepare(k);
        CKyr_Level& l = *k.Level();
        CVariation* v = V(k, 32, 1);
        v->fCooldownTime = 0.0f;
        // Summoning: a creature of AI group 0 and the flash.
        v->kSummons = L"gamedata\\kyr\\creatures\\level_a\\monsters\\zombie\\crumbling_zombie.creature";
        d.kItems[0] = Item(32, 1, 9);
        unsigned long n = l.GetNumDynamicEntities();
        ASSERT_EQ(g._UseItem(0, 0), Res_Ok);
        // Two entities are new, and the creature comes first, at the old count n, which is the
        // index read next.
        ASSERT_EQ(l.GetNumDynamicEntities(), n + 2);
        EXPECT_EQ(l.GetDynamicEntityByIndex(n)->GetAIGroup(), 0);
        // The summons has to go, or the next use would add a creature to the one entity expected
        // there.
        v->kSummons = L"";
        // A created entity: a new identifier, life 120, its effects.
        v->dwFlags |= CVariation::Flag_CreatesEntity;
        v->kEntity = L"entities\\kyr\\spells\\path_of_aegis\\pa-runs_charge\\casting.entity";
        ASSERT_GT(V(k, Potions, 0)->kEffects.GetNumItems(), 0u);
        // The list gets its own copy of the potion's effect, so that two variations do not share
        // one object.
        v->kEntityEffects.Add(new CDataBase_Effect(*V(k, Potions, 0)->kEffects.Get(0)));
        n = l.GetNumDynamicEntities();
        d.fCooldowns[0] = 0.0f;
        ASSERT_EQ(g._UseItem(0, 0), Res_Ok);
        ASSERT_EQ(l.GetNumDynamicEntities(), n + 1);
        CKyr_DynamicEntity* e = l.GetDynamicEntityByIndex(n);
        EXPECT_NE(e->GetID(), CKyr_DynamicEntity::NoID);
        EXPECT_FLOAT_EQ(e->GetTotalTime(), 120.0f);
        EXPECT_NE(e->GetEffect(), nullptr);
        v->dwFlags &= ~static_cast<unsigned long>(CVariation::Flag_CreatesEntity);
        // Instant: every other creature, or only the target.
        CKyr_DynamicEntity* a = ingametest::AddCreature(k, 2);
        CKyr_DynamicEntity* b = ingametest::AddCreature(k, 2);
        ASSERT_TRUE(a && b);
        v->dwFlags |= CVariation::Flag_Instant;
        v->kEffects.Add(new CDataBase_Effect(*V(k, Potions, 0)->kEffects.Get(0)));
        // Bit 0 is set in the rules' copy so that the test can see it cleared on the creatures
        // that receive the effect.
        v->kEffects.Get(v->kEffects.GetNumItems() - 1)->dwFlags |= 1;
        // Counts an effect with bit 0 set as 100 and any other as 1. One new effect then reads as
        // +1 if the bit was cleared and as +100 if it was kept.
        auto Count = [](CKyr_DynamicEntity* x) {
            unsigned long c = 0;
            for (auto* f = x->GetEffect(); f; f = f->lpNext)
                c += (f->kEffect.dwFlags & 1) ? 100 : 1;
            return c;
        };
        const unsigned long na = Count(a), nb = Count(b);
        d.fCooldowns[0] = 0.0f;
        ASSERT_EQ(g._UseItem(0, 0), Res_Ok);
        EXPECT_EQ(Count(a), na + 1) << "bit 0 cleared";
        EXPECT_EQ(Count(b), nb + 1);
        v->dwFlags |= CVariation::Flag_RequiresTarget;
        // The player's reference is the target. With b selected, only b gains a second effect and
        // a stays at one.
        k.Player()->SetReferenceID(b->GetID());
        d.fCooldowns[0] = 0.0f;
        g._UseItem(0, 0);
        EXPECT_EQ(Count(a), na + 1);
        EXPECT_EQ(Count(b), nb + 2);
        // Needing a target without one: equipped instead (a scroll: nothing).
        k.Player()->SetReferenceID(CKyr_DynamicEntity::NoID);
        // Without a target the scroll must not be spent. The stack is compared with its count just
        // before the call, so the earlier uses do not matter.
        const unsigned short wLeft = d.kItems[0].wNumItems;
        d.fCooldowns[0] = 0.0f;
        g._UseItem(0, 0);
        EXPECT_EQ(d.kItems[0].wNumItems, wLeft);
        // A casting entity is destroyed at its animation's end.
        v->dwFlags &= ~static_cast<unsigned long>(CVariation::Flag_Instant | CVariation::Flag_RequiresTarget);
        v->kCastingEffectEntity = L"entities\\kyr\\spells\\path_of_aegis\\pa-runs_charge\\casting.entity";
        n = l.GetNumDynamicEntities();
        g._UseItem(0, 0);
        ASSERT_EQ(l.GetNumDynamicEntities(), n + 1);
        EXPECT_TRUE(l.GetDynamicEntityByIndex(n)->GetFlags() & CKyr_Entity::Flag_DestroyOnAnimEnd);
        // Changes into another item in the same slot.
        CVariation* f = V(k, Food, 3);
        // The variation's own flags stay, and the change is added to them. The slot then ends with
        // the new item instead of becoming empty after the use.
        f->dwFlags |= CVariation::Flag_ChangeWhenUsed;
        f->wChangesIntoCategory = Bones;
        f->wChangesIntoVariation = 1;
        d.kItems[5] = Item(Food, 3);
        ASSERT_EQ(g._UseItem(5, 0), Res_Ok);
        EXPECT_EQ(d.kItems[5].wItemTemplate, Bones);
        EXPECT_EQ(d.kItems[5].wVariation, 1);
    });
}

// ---- The sample save ---------------------------------------------------------------------------

namespace
{
// A character carrying the items in play: recipes of every crafting skill
// and of brewing with their ingredients (and a special-modifier stack),
// stacks of potions, food and scrolls, books, skill books, the function
// items, a summoning, entity-creating and instant scroll, a two-handed
// sword, a shield, a bow, two rings, two relics, a unique item, an item
// with every requirement; a cursed helm and a ring worn. Then a spell item,
// the rune stones of a path through the sample door's Perun lock (door_01
// at (38, 0, 30): start slot 6, end 23; slots 7, 8, 13 and 18 need runes 4,
// 0, 7 and 2), the door's key (key number 0), the activation key and a
// spell rune: the store lists none of these (templates 30, 31 and 33).
void FillSample(CDataBase_CreatureData& d)
{
    // Each row is category, variation and count, and its position is the bag slot. The steps below
    // address slots 0 to 7, 17 and 41 by number, so new rows belong at the end. The 50 rows fit
    // into the 70 slots of bag 0.
    const unsigned long kItems[][3] = {
        {Armors, 0, 1}, {Swords, 0, 1}, {Potions, 0, 1}, {Food, 1, 1}, {Herbs, 3, 1}, {Rings, 1, 1}, {2, 1, 1},
        {24, 3, 1},     {Leather, 1, 5}, {24, 1, 4},     {26, 0, 2},    {Herbs, 0, 6}, {Herbs, 1, 3}, {Food, 0, 4},
        {25, 0, 2},     {24, 2, 4},      {Leather, 0, 2}, {Leather, 1, 3}, {Potions, 0, 12}, {Potions, 2, 5},
        {Food, 3, 3},   {32, 0, 2},      {32, 1, 2},      {32, 2, 2},    {32, 3, 2},    {Books, 0, 1}, {Books, 1, 1},
        {Books, 2, 1},  {Unique, 0, 1},  {23, 3, 1},      {Bags, 0, 1},  {Bags, 1, 1},  {23, 2, 1},
        {TwoHandedSwords, 0, 1}, {Shields, 0, 1}, {Bows, 0, 1}, {Rings, 0, 1}, {Rings, 2, 1}, {Relics, 0, 1},
        {Relics, 1, 1}, {Unique, 1, 1},  {Helms, 1, 1},
        {30, 1, 1},     {33, 4, 1},      {33, 0, 1},     {33, 7, 1},     {33, 2, 1},    {21, 0, 1},    {33, 37, 1},
        {33, 38, 1},
    };
    const unsigned long dwWithRequirements = 41;
    unsigned long s = 0;
    for (const auto& i : kItems)
        d.kItems[s++] = Item(i[0], i[1], i[2]);
    // The first eight rows are the recipes. The flag turns the plain item into its recipe, while
    // its template stays that of the product.
    for (unsigned long r = 0; r < 8; ++r)
        d.kItems[r].dwFlags |= CDataBase_ItemInstance::Flag_Recipe;
    // Slot 17 is the second stack of the same leather as slot 8. Modifier 0 is a real one and
    // keeps it out of crafting.
    d.kItems[17].wSpecialModifierTemplate = 0;
    // Every requirement gets a different value, 1, 2, 3 and so on, so two that change places in
    // the save would be noticed.
    for (unsigned long q = 0; q < CDataBase_ItemInstance::NumRequirements; ++q)
        d.kItems[dwWithRequirements].dwRequirements[q] = 1 + q;
    d.kActiveItems[1] = Item(Helms, 0);
    d.kActiveItems[1].dwFlags |= CDataBase_ItemInstance::Flag_ItemCursed;
    d.kActiveItems[3] = Item(Rings, 3);
    d.iActiveItemSlots[1] = 14;
    d.cSkills[19] = d.cSkills[20] = d.cSkills[21] = d.cSkills[22] = 5;
    d.cSkills[23] = d.cSkills[24] = d.cSkills[25] = d.cSkills[26] = 5;
}

// Compares what makes up an item: template, variation, count, level, flags, modifier and
// requirements. Durability is not compared, so a difference there goes unnoticed.
bool SameItem(const CDataBase_ItemInstance& a, const CDataBase_ItemInstance& b)
{
    for (unsigned long q = 0; q < CDataBase_ItemInstance::NumRequirements; ++q)
        if (a.dwRequirements[q] != b.dwRequirements[q])
            return false;
    return a.wItemTemplate == b.wItemTemplate && a.wVariation == b.wVariation && a.wNumItems == b.wNumItems &&
           a.wLevel == b.wLevel && a.dwFlags == b.dwFlags && a.wSpecialModifierTemplate == b.wSpecialModifierTemplate;
}
} // namespace

// The item windows' stages load tests/playthrough/saves/items_in_play.savegame
// (a character on level_a); KYR_WRITE_SAMPLES=1 writes it again. The
// committed file loads on this test's copy of the level and gives back every
// item of the character.
TEST(InGameItems, TheSampleSaveCarriesTheItemsInPlay)
{
    RunInGame([](CInGame& k) {
        CDataBase_CreatureData& d = Prepare(k);
        FillSample(d);
        // A copy is kept because the player's data is emptied before the load and then no longer
        // holds what the file is compared with.
        std::unique_ptr<CDataBase_CreatureData> lpExpected(new CDataBase_CreatureData());
        *lpExpected = d;
        const std::wstring kSample = std::wstring(KYR_SOURCE_ROOT) + L"/tests/playthrough/saves/items_in_play.savegame";
        const std::wstring kTemp = L"save\\kyr\\items_in_play_test.savegame";
        // The test plays on its own copy of the level, level_d, while the sample names level_a.
        // The line is exchanged in both directions, on writing the sample and on loading it.
        const std::wstring kHere = L"mapfolder: maps\\kyr\\level_d", kThere = L"mapfolder: maps\\kyr\\level_a";
        CreateDirectoryW(L"save", nullptr);
        CreateDirectoryW(L"save\\kyr", nullptr);
        const char* lpWrite = std::getenv("KYR_WRITE_SAMPLES");
        // Only the exact value 1 rewrites the sample. Otherwise the file in the source tree is
        // just read.
        if (lpWrite && std::string(lpWrite) == "1")
        {
            // The game saves to a temporary file first, since the text still names level_d and has
            // to be changed before it becomes the sample.
            ASSERT_EQ(k.g->_SaveGame(L"Items in play", kTemp.c_str()), 1);
            std::wstring t = clienttest::PlainText(clienttest::ReadBytes(kTemp));
            ASSERT_NE(t.find(kHere), std::wstring::npos);
            t.replace(t.find(kHere), kHere.size(), kThere);
            CreateDirectoryW((std::wstring(KYR_SOURCE_ROOT) + L"/tests/playthrough/saves").c_str(), nullptr);
            // The text is scrambled again after the change, as the game expects a save in that
            // form.
            clienttest::WriteBytes(kSample, clienttest::Scrambled(t));
            CopyFileW(CKyrClient_SaveGameFile::ThumbnailPath(kTemp.c_str()).c_str(),
                      CKyrClient_SaveGameFile::ThumbnailPath(kSample.c_str()).c_str(), FALSE);
        }
        std::wstring t = clienttest::PlainText(clienttest::ReadBytes(kSample));
        ASSERT_NE(t.find(kThere), std::wstring::npos) << "the sample is a game on level_a";
        EXPECT_TRUE(clienttest::Exists(CKyrClient_SaveGameFile::ThumbnailPath(kSample.c_str())));
        t.replace(t.find(kThere), kThere.size(), kHere);
        clienttest::WriteBytes(kTemp, clienttest::Scrambled(t));
        // Empties the player before loading, so items found afterwards come from the file and not
        // from the earlier fill.
        Prepare(k);
        ASSERT_EQ(k.g->_LoadGame(kTemp.c_str()), 1);
        // The sample's player was made in another run: it is the entity
        // flagged as the local player, whatever its identifier.
        CKyr_DynamicEntity* lpLoaded = nullptr;
        // The load may have replaced the player's entity, so the reference d is not used any more
        // and the data is looked up again through the flag.
        for (unsigned long i = 0; i < k.Level()->GetNumDynamicEntities() && !lpLoaded; ++i)
            if (CKyr_DynamicEntity* x = k.Level()->GetDynamicEntityByIndex(i))
                if (x->GetFlags() & CKyr_Entity::Flag_LocalPlayer)
                    lpLoaded = x;
        ASSERT_NE(lpLoaded, nullptr);
        ASSERT_NE(lpLoaded->GetCreatureData(), nullptr);
        CDataBase_CreatureData& e = *lpLoaded->GetCreatureData();
        // All slots are compared, the empty ones too, so an item that appears in the wrong place
        // fails as well as one that is missing.
        for (unsigned long s = 0; s < CDataBase_CreatureData::NumItems; ++s)
            EXPECT_TRUE(SameItem(e.kItems[s], lpExpected->kItems[s])) << "bag slot " << s;
        for (unsigned long s = 0; s < CDataBase_CreatureData::NumActiveItems; ++s)
            EXPECT_TRUE(SameItem(e.kActiveItems[s], lpExpected->kActiveItems[s])) << "equipment slot " << s;
        EXPECT_EQ(e.iActiveItemSlots[1], 14);
        // The temporary save and its picture are removed, so a later run cannot load a stale one.
        DeleteFileW(kTemp.c_str());
        DeleteFileW(CKyrClient_SaveGameFile::ThumbnailPath(kTemp.c_str()).c_str());
    });
}

// ---- Bad input -------------------------------------------------------------------------------

// Mutated creature data (bag sizes 0-255, stacks 0 and 65535, unknown
// templates and variations, "maxinstack" 0 and 1, toolbar references of any
// index and kind, recipes naming unknown ingredients, function kinds and
// params out of range), then a seeded walk of picks, places, equips, uses
// and take-alls: no crash, the item count constant but for uses, and every
// reference that named a valid slot still does.
TEST(InGameItems, MutatedCreatureDataAndARandomWalk)
{
    RunInGame([](CInGame& k) {
        CScene_Game& g = *k.g;
        // The container lives through all rounds, and the world points to it until the end of the
        // test.
        CDataBase_ItemHolder h;
        k.World()->SetCurrentItemHolder(&h);
        // The fixed seed makes each run of a build walk the same steps, so the round, step and
        // operation in a failure message are enough to find it again.
        unsigned int uSeed = 9301;
        // A linear congruential generator gives a number below n, or 0 when n is 0. The lowest 8
        // bits are dropped because they repeat after very few steps in this kind of generator.
        auto R = [&uSeed](unsigned long n) {
            uSeed = uSeed * 1103515245u + 12345u;
            return n ? (uSeed >> 8) % n : 0ul;
        };
        // A reference is valid when its index fits its kind: 1050 bag slots for kind 0, 20
        // equipment slots for kind 1 and 25 slots for kind 3. It may point to an empty slot.
        auto Valid = [](const SDataBase_Shortcut& s) {
            return (s.dwSecond == 0 && s.dwFirst < 1050) || (s.dwSecond == 1 && s.dwFirst < 20) ||
                   (s.dwSecond == 3 && s.dwFirst < 25);
        };
        CDataBase_Rules* lpRules = k.World()->GetRules();
        for (int iRound = 0; iRound < 4; ++iRound)
        {
            SCOPED_TRACE(iRound);
            CDataBase_CreatureData& d = Prepare(k);
            auto RandomItem = [&](CDataBase_ItemInstance& i) {
                // One item in ten gets a category from 40 to 60039, which the rules do not know.
                // The others use the real categories 0 to 36.
                const unsigned long c = R(10) == 0 ? 40 + R(60000) : R(37);
                // One in eight has variation 0xFFFF, and one in six a count of 0 or 65535 instead
                // of 1 to 25. Levels 0 to 2 make both merging and exchanging common.
                i = Item(c, R(8) == 0 ? 0xFFFF : R(6), R(6) == 0 ? (R(2) ? 0 : 65535) : 1 + R(25), R(3));
                if (R(10) == 0)
                    i.dwFlags |= CDataBase_ItemInstance::Flag_ItemCursed;
                if (R(10) == 0)
                    i.dwFlags |= CDataBase_ItemInstance::Flag_Recipe;
            };
            for (int& n : d.iActiveItemSlots)
                n = static_cast<int>(R(256));
            // Every slot is a candidate, including those beyond the size of their bag, so the
            // scene also meets items in places it would not fill itself.
            for (unsigned long s = 0; s < 1050; ++s)
                if (R(3) == 0)
                    RandomItem(d.kItems[s]);
            for (CDataBase_ItemInstance& i : d.kActiveItems)
                if (R(2))
                    RandomItem(i);
            for (CDataBase_ItemInstance& i : h.kItems)
                if (R(2))
                    RandomItem(i);
                else
                    i.Reset();
            for (SDataBase_Shortcut& s : d.kShortcuts)
                s = SDataBase_Shortcut(R(4) ? R(1100) : 0xFFFFFFF0 + R(16), R(5));
            for (unsigned long c = 0; c < 37; ++c)
                if (CVariation* v = V(k, c, R(3)))
                {
                    // Limits of 0 and 1 leave no room to stack, while limits up to 70000 go past
                    // what a 16-bit count can hold. Merging must neither lose items nor wrap in
                    // either case.
                    v->dwMaxInStack = R(4) == 0 ? R(2) : 1 + R(70000);
                    v->dwFunction = R(3) == 0 ? R(10) : 0xFFFFFFFF;
                    v->dwFunctionArguments[0] = R(2) ? R(40) : 0xFFFFFFFF - R(3);
                    v->dwFunctionArguments[1] = R(2) ? R(300) : 0xFFFFFFFF;
                    // Without this flag most uses would end as attempts to equip, and the random
                    // functions would hardly run.
                    v->dwFlags |= CVariation::Flag_Usable;
                    v->fCooldownTime = 0.0f;
                    if (R(2))
                    {
                        auto* q = new CDataBase_ItemCategory::CRequiresForCreation();
                        // Half of the ingredients name a category from 300 to 399, which no rule
                        // set here contains. A count of 0 is possible as well.
                        q->wItemType = static_cast<unsigned short>(R(2) ? 300 + R(100) : R(37));
                        q->wItemVariation = static_cast<unsigned short>(R(40));
                        q->wNumItems = static_cast<unsigned short>(R(4));
                        v->kCreationRequirements.Add(q);
                        v->dwCreationSkill = R(40);
                    }
                }
            k.World()->GetPlayerData()->SetMaxPlayerLevel(R(6));
            bool bWasValid[CDataBase_CreatureData::NumShortcuts];
            // References that were already out of range are noted, so the check at the end only
            // asks that a good one never turns bad.
            for (unsigned long s = 0; s < CDataBase_CreatureData::NumShortcuts; ++s)
                bWasValid[s] = Valid(d.kShortcuts[s]);
            unsigned long long n = CountItems(d, &h);
            for (int iStep = 0; iStep < 2000; ++iStep)
            {
                // Three of the four choices are kinds used in play, and the last is drawn from 0
                // to 8, so unknown kinds come up regularly without crowding out real moves.
                const unsigned long dwKinds[4] = {0, 1, 3, R(9)};
                const unsigned long dwKind = dwKinds[R(4)];
                // One index in eight is drawn up to 1999, past every range. The rest fit the
                // chosen kind, so most steps reach the real code behind the range checks.
                const unsigned long dwIndex = R(8) == 0 ? R(2000) : R(dwKind == 0 ? 1050 : (dwKind == 1 ? 20 : 25));
                // Values 0 to 5 pick or place, 6 equips, 7 takes all and 8 or 9 use an item. Picks
                // are frequent because a move takes two of them.
                const unsigned long dwOp = R(10);
                if (dwOp < 6)
                    g._PickOrPlaceItem(dwIndex, dwKind);
                else if (dwOp == 6)
                    g._EquipItem(dwIndex, dwKind, R(22));
                else if (dwOp == 7)
                    g._TakeAllLoot();
                else
                {
                    // Uses made by earlier steps would otherwise leave cooldowns running and turn
                    // most later uses away.
                    for (float& f : d.fCooldowns)
                        f = 0.0f;
                    g._UseItem(dwIndex, R(4) ? 0 : dwKind);
                    // A random function may have been travel, which leaves the world waiting. The
                    // walk does not let it wait.
                    k.World()->SetBlockUntilStreamerIsFinished(0);
                    // Using can consume, craft or exchange items, so the total is taken anew. For
                    // the other operations it must not change, since bags, equipment and container
                    // are all counted and items only move between them.
                    n = CountItems(d, &h);
                }
                ASSERT_EQ(CountItems(d, &h), n) << "step " << iStep << " op " << dwOp;
                // The starting sizes go up to 255 rather than 70, so this checks that no operation
                // pushes a size below zero or beyond that range.
                for (int b = 0; b < 15; ++b)
                    ASSERT_TRUE(d.iActiveItemSlots[b] >= 0 && d.iActiveItemSlots[b] <= 255);
            }
            for (unsigned long s = 0; s < CDataBase_CreatureData::NumShortcuts; ++s)
                if (bWasValid[s])
                    EXPECT_TRUE(Valid(d.kShortcuts[s])) << s;
            // The hold and the random items are cleared before the rules they refer to are taken
            // down.
            Prepare(k);
            // The limits, functions and ingredients written above live in the rules, so these are
            // built anew for the next round. Any variation pointer from before is dead after this.
            lpRules->Destroy();
            lpRules->Create(L"");
        }
        k.World()->SetCurrentItemHolder(nullptr);
    });
}
