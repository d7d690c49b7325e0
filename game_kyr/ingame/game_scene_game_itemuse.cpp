// Using an item from the bags: recipes craft; an item that cannot be used
// (or needs a target the player lacks) is equipped instead; a usable one
// pays its faith and cooldowns, runs its function, summons, plays the drink,
// eat or read animation, applies its effects, creates entities and hand
// effects, and is consumed or changed into another item.
//
// A function that fails gives back the faith and the group cooldown it was
// charged, and stops the use before the item is consumed.
//
// Sections:
//   tables (equipment slots, skill groups, travel places)
//   item functions
//   the use and its steps
#include "game_scene_game.h"
#include "game_scene_game_items.h"

#include "game_scene_character.h"
#include "game_scene_store.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_creaturehandle.h"
#include "ulmex_kyr_database_itemtemplate.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_rules.h"

#include "core_animation_system.h"

#include <cstdlib>
#include <cwchar>

using namespace gameitems;

namespace
{
typedef CDataBase_ItemCategory::CItem CVariation;

// These are values of wItemTemplate. All five lie at or past 19, the length of the table in
// EquipSlotOf, so a potion, food, spell, scroll or book that cannot be used right now is not
// equipped instead; _UseItem then leaves it where it is.
const unsigned long kSpells = 30, kPotions = 22, kFood = 19, kScrolls = 32, kBooks = 34;
const float kGlobalCooldown = 2.68f;
const unsigned long kLifeOfCreated = 120;

// ---- Tables ------------------------------------------------------------------------

// The equipment slot an unusable item of a category goes to, or NoSlot.
unsigned long EquipSlotOf(unsigned long c)
{
    // Indexed by item category: category 4 goes to slot 11, categories 7 to 17 share slot 7 and
    // category 18 goes to slot 8. A new equippable category needs both an entry here and a higher
    // bound in the next line.
    static const unsigned long kSlots[19] = {1, 9, 6, 5, 11, 3, 2, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8};
    return c < 19 ? kSlots[c] : NoSlot;
}

// The skills a skill book of group g raises (up to three; NoSlot ends).
void SkillsOfGroup(unsigned long g, unsigned long kOut[3])
{
    // Groups 0 to 5 raise one, two or three skills each and need the table; later groups raise one
    // skill found by an offset. The offset changes from 5 to 6 after group 14, because skill 20
    // has no book: group 14 gives skill 19 and group 15 gives skill 21.
    static const unsigned long kFirst[6][3] = {{0, 3, NoSlot}, {2, 5, NoSlot}, {1, 4, NoSlot},
                                               {6, NoSlot, NoSlot}, {10, NoSlot, NoSlot}, {7, 8, 9}};
    kOut[0] = kOut[1] = kOut[2] = NoSlot;
    if (g < 6)
        for (int i = 0; i < 3; ++i)
            kOut[i] = kFirst[g][i];
    else if (g <= 14)
        kOut[0] = g + 5; // the lores 11 ... 18, armorsmithing 19
    else if (g <= 30)
        kOut[0] = g + 6; // cooking 21 ... devotion 36, past brewing 20
}

unsigned long SkillCap(unsigned long dwMaxPlayerLevel)
{
    // Indexed by the highest player level reached, so 0 gives 10 and 2 gives 15. A level past the
    // table takes the fixed value of the return line and does not read beyond the four entries.
    static const unsigned long kCaps[4] = {10, 12, 15, 17};
    return dwMaxPlayerLevel < 4 ? kCaps[dwMaxPlayerLevel] : 15;
}

// Destinations of item function 3, chosen by its first argument. _ExecuteItemFunction adds 20 to
// the height, so the player arrives above these points and not on them.
const CMath_Vector3 kTravelPlaces[3] = {CMath_Vector3(1048.26f, 0.023f, 158.29f),
                                        CMath_Vector3(307.54f, 15.72f, 1080.35f),
                                        CMath_Vector3(104.06f, 22.42f, 110.22f)};

// Adds a copy of the effect as a new effect record of the entity.
CKyr_DynamicEntity::EffectNode* AddEffect(CKyr_Level* l, CKyr_DynamicEntity* e, const CDataBase_Effect& kEffect)
{
    // The node gets its own copy of the effect, so a caller may change the copy, as
    // ApplyInstantEffects does with the flags, without touching the item's entry in the database.
    // The result is null when the level gave no node.
    CKyr_DynamicEntity::EffectNode* n = l->CreateDynamicEntityEffectData(e);
    if (n)
        n->kEffect = kEffect;
    return n;
}

void AddEffects(CKyr_Level* l, CKyr_DynamicEntity* e, const TPArray<CDataBase_Effect>& kList)
{
    for (unsigned long i = 0; i < kList.GetNumItems(); ++i)
        if (kList.Get(i))
            AddEffect(l, e, *kList.Get(i));
}

// A dynamic entity of an entity file at the space (with its animation when
// named), speed zero, no creation delay; null when it was not created.
CKyr_DynamicEntity* AddEntity(CKyr_Level* l, const CSys_String& kFile, const CSys_String& kAnimation,
                              unsigned long long qwID, CMath_VectorSpace vs)
{
    TGraph<CSys_DataNode> kGraph;
    // An empty file name or a file that does not load ends here, before anything is created. Items
    // without such an entity rely on this: AddUseVisuals passes its name on unchecked.
    if (!kFile.Get() || !kFile.Get()[0] || kGraph.LoadFromFile(kFile.Get(), nullptr) != Res_Ok)
        return nullptr;
    CEngine_AnimationSetRef hAnimation;
    // The animation is optional. When its name is empty or the level has no animation system, the
    // reference stays invalid and the entity is created with a null animation set.
    if (kAnimation.Get() && kAnimation.Get()[0] && l->GetAnimationSystem())
        l->GetAnimationSystem()->CreateResource(hAnimation, kAnimation.Get(), 0, 3);
    CKyr_DynamicEntity* e = l->AddDynamicEntity(kGraph, qwID, vs, 1, hAnimation.IsValid() ? &hAnimation : nullptr);
    hAnimation.Destroy();
    if (e)
    {
        e->SetSpeedEx(CMath_Vector3(0.0f, 0.0f, 0.0f));
        e->SetCreationDelay(0.0f);
    }
    return e;
}
} // namespace

// ---- Item functions ----------------------------------------------------------------------

namespace
{
// Declared ahead because _ExecuteItemFunction calls it, while its body stands after the switch.
void Fish(CScene_Game& g, const SItemContext& k, unsigned long dwParam);

Result RaiseSkills(CDataBase_CreatureData& d, CDataBase_PlayerData& p, unsigned long g, unsigned long dwValue)
{
    // A group past the last book raises nothing and still counts as success, so the use goes on
    // and the cost is kept.
    if (g > 30)
        return Res_Ok;
    unsigned long kSkills[3];
    SkillsOfGroup(g, kSkills);
    const unsigned long dwCap = SkillCap(p.GetMaxPlayerLevel());
    // All skills of the group are tested before one is changed, so a book raises all of them or
    // none. With a cap of 12, skills at 11 and 12 and a value of 1, the second would reach 13: the
    // result is an error and the first stays at 11. Testing dwValue alone first keeps a huge value
    // from wrapping the sum round to a small one. The error makes PayForUse give back the cost,
    // and the book is kept.
    for (unsigned long s : kSkills)
        if (s != NoSlot && (dwValue > dwCap || d.cSkills[s] + dwValue > dwCap))
            return Res_Error;
    for (unsigned long s : kSkills)
        if (s != NoSlot)
            d.cSkills[s] = static_cast<unsigned char>(d.cSkills[s] + dwValue);
    return Res_Ok;
}

void Repair(CDataBase_CreatureData& d, unsigned long dwAmount)
{
    auto Fix = [dwAmount](CDataBase_ItemInstance& i) {
        // The sum is taken in 64 bits so that a large amount cannot wrap: a durability of 90 plus
        // 0xFFFFFFFF would come to 89 in 32 bits, while here it is held at 100.
        const unsigned long long n = static_cast<unsigned long long>(i.dwDurability) + dwAmount;
        i.dwDurability = n > 100 ? 100 : static_cast<unsigned long>(n);
    };
    // Both the worn items and all bag records are repaired. Empty records are not skipped, as
    // emptiness depends on template and variation and not on durability.
    for (CDataBase_ItemInstance& i : d.kActiveItems)
        Fix(i);
    for (CDataBase_ItemInstance& i : d.kItems)
        Fix(i);
}
} // namespace

// Runs the function named by the item's variation, with its first two arguments as parameter and
// value. PayForUse calls it after charging the cost, so the result decides whether that cost
// stands: an error refunds it and ends the use, while success lets ApplyUse go on to consume the
// item. A function number without a case counts as success.
Result CScene_Game::_ExecuteItemFunction(CDataBase_ItemInstance* lpItem)
{
    SItemContext k;
    CDataBase_ItemCategory::CItem* v = nullptr;
    if (!lpItem || !ReachPlayer(*this, k) ||
        k.r->GetItemData(*lpItem, nullptr, &v, nullptr, nullptr, nullptr) != Res_Ok || !v)
        return Res_Error;
    const unsigned long dwParam = v->dwFunctionArguments[0], dwValue = v->dwFunctionArguments[1];
    switch (v->dwFunction)
    {
    case 0:
        if (dwParam >= 24)
            return Res_Error;
        k.w->GetPlayerData()->AddLegendaryItem(dwParam);
        return Res_Ok;
    case 1:
        return RaiseSkills(*k.d, *k.w->GetPlayerData(), dwParam, dwValue);
    case 2:
        return _CastSpell(lpItem);
    case 3:
        // The remembered height is cleared before the move, so the height of the old place is not
        // carried over to the new one. A parameter of 3 or more skips the move, but the sound and
        // the wait for the streamer still follow.
        k.e->SetLastVerticalHeight(CKyr_DynamicEntity::NoVerticalHeight);
        if (dwParam < 3)
            k.e->UpdatePosition(kTravelPlaces[dwParam] + CMath_Vector3(0.0f, 20.0f, 0.0f), 1);
        k.w->PlayGlobalSound(1);
        k.w->SetBlockUntilStreamerIsFinished(1);
        return Res_Ok;
    case 4:
        Fish(*this, k, dwParam);
        return Res_Ok;
    case 5:
        if (dwParam < NumBags)
        {
            // BagSize holds the saved size within 0 to 70, so the sum starts from a valid count. A
            // bag without slots opens with 14 whatever the value says; otherwise the value is
            // added and the result held at 70: 60 slots and a value of 14 give 70, not 74. The
            // flash is left out when the bag was already full.
            const unsigned long n = BagSize(*k.d, dwParam);
            if (n < BagSlots)
                _SpawnCastingFlash(k.w, *k.e->GetVS());
            const unsigned long long m = n == 0 ? 14ull : static_cast<unsigned long long>(n) + dwValue;
            k.d->iActiveItemSlots[dwParam] = static_cast<int>(m > BagSlots ? static_cast<unsigned long long>(BagSlots) : m);
        }
        return Res_Ok;
    case 6:
        Repair(*k.d, dwParam);
        return Res_Ok;
    default:
        return Res_Ok;
    }
}

namespace
{
void Fish(CScene_Game& g, const SItemContext& k, unsigned long dwParam)
{
    if (k.w->GetFishingTimeout() < 0.1f)
        return;
    const unsigned long dwRoll = static_cast<unsigned long>(rand() % 100);
    if (dwRoll <= k.w->GetFishingChance() + dwParam)
        return;
    const unsigned long dwAmount = k.w->GetFishingItemAmount();
    // The catch is generated straight into the first empty slot that takes it. If generating
    // fails, the scan moves on to the next empty slot; if none is left, nothing is caught. The
    // return after the first success limits a use to one catch.
    for (unsigned long b = 0; b < NumBags; ++b)
        for (unsigned long s = 0, n = BagSize(*k.d, b); s < n; ++s)
        {
            CDataBase_ItemInstance& i = k.d->kItems[b * BagSlots + s];
            if (!i.IsEmpty() || k.w->GenerateSpecifiedItem(k.w->GetFishingItemType(), 0, 1, 1, dwAmount, dwAmount,
                                                           NoSlot, k.w->GetFishingItemVariation(), NoSlot, NoSlot,
                                                           i) != Res_Ok)
                continue;
            k.w->SendMessageToParent(22, 0, &i);
            k.w->SetItemReceivedDuringCutscene(1);
            g._SpawnCastingFlash(k.w, *k.e->GetVS());
            return;
        }
}
} // namespace

// ---- The use and its steps -------------------------------------------------------------------

namespace
{
// Steps 5 to 7: the faith, the group cooldown and the function; a failed
// function gives both back.
Result PayForUse(CScene_Game& kScene, const SItemContext& k, CVariation& v, CDataBase_ItemInstance& i)
{
    const unsigned long g = v.dwCooldownGroup;
    // Taken before anything is charged. The cooldown needs both its time left and its length,
    // since the charge below may replace the two. A group outside the cooldown table has no
    // cooldown, so its zeros are not written back.
    const int iMana = k.d->iMana;
    const float fLeft = g < Kyr_NumCooldowns ? k.d->fCooldowns[g] : 0.0f;
    const float fLength = g < Kyr_NumCooldowns ? k.d->fCooldownLengths[g] : 0.0f;
    // The cost is unsigned but AddMana takes a signed change, so it is held at 0x7FFFFFFF before
    // the sign is turned; a larger cost would not fit an int. _UseItem has already checked that
    // the player can pay.
    if (v.dwRequiredFaith)
        k.d->AddMana(-static_cast<int>(v.dwRequiredFaith > 0x7FFFFFFF ? 0x7FFFFFFF : v.dwRequiredFaith));
    if (g < Kyr_NumCooldowns && v.fCooldownTime > 0.0f)
        k.d->SetActionCooldown(g, v.fCooldownTime);
    if (v.dwFunction == NoSlot || kScene._ExecuteItemFunction(&i) == Res_Ok)
        return Res_Ok;
    // The saved values are written back directly instead of adding the cost again, so the state is
    // exactly that from before the charge, including any change to the mana made by the failed
    // function itself.
    k.d->iMana = iMana;
    if (g < Kyr_NumCooldowns)
    {
        k.d->fCooldowns[g] = fLeft;
        k.d->fCooldownLengths[g] = fLength;
    }
    return Res_Error;
}

void Summon(CScene_Game& g, const SItemContext& k, CVariation& v)
{
    CMath_VectorSpace vs;
    vs.Reset();
    // Only the position is taken from the player; the rest stays as Reset left it. Without a space
    // for the player the creature appears at the origin.
    vs.kPosition = k.e->GetVS() ? k.e->GetVS()->kPosition : CMath_Vector3(0.0f, 0.0f, 0.0f);
    CDataBase_CreatureHandle hCreature;
    CKyr_DynamicEntity* s = nullptr;
    k.w->SpawnCustomCreature(hCreature, v.kSummons.Get(), vs, &s);
    if (!s)
        return;
    s->SetAIGroup(0);
    g._SpawnCastingFlash(k.w, vs);
}

// Drink, eat or read, only from standing or walking; the movement keys stop.
void PlayUseAnimation(const SItemContext& k, unsigned long c)
{
    // Leaving here skips the sound, the stopped keys and the achievement point together with the
    // animation. ApplyUse still carries on, so the item takes effect and is consumed even when the
    // player is in another state.
    if (k.e->GetAnimationState() > 1)
        return;
    unsigned long dwState = 0, dwSound = 0, dwAchievement = 0;
    if (c == kPotions)
        dwState = 13, dwSound = 6, dwAchievement = 109;
    else if (c == kFood)
        dwState = 14, dwSound = 5, dwAchievement = 110;
    else if (c == kScrolls || c == kBooks)
        dwState = 17, dwSound = 7, dwAchievement = 111;
    else
        return;
    k.e->SetAnimationState(dwState, 0);
    k.c->UpdateMovementKeys(0, 0, 0, 0, 0, 0);
    k.w->GetLevel()->UpdateDynamicEntityAnimation(k.e, nullptr);
    k.w->PlayGlobalSound(dwSound);
    k.w->GetPlayerData()->IncreaseAchievementPoints(dwAchievement, 1, k.w);
}

// Every other dynamic entity (only the target when one is required) gets the
// effects without their bit 0, then the instant effects marked with it.
void ApplyInstantEffects(const SItemContext& k, CVariation& v)
{
    CKyr_Level* l = k.w->GetLevel();
    // Without the target flag the loop reaches each entity of the level except the player, with no
    // test of distance. With it, entities are compared by identifier, so nothing happens if the
    // target has left the level.
    const int bTargetOnly = (v.dwFlags & CVariation::Flag_RequiresTarget) ? 1 : 0;
    const unsigned long long qwTarget = k.e->GetReferenceID();
    for (unsigned long n = 0; n < l->GetNumDynamicEntities(); ++n)
    {
        CKyr_DynamicEntity* e = l->GetDynamicEntityByIndex(n);
        if (!e || e == k.e || (bTargetOnly && e->GetID() != qwTarget))
            continue;
        for (unsigned long j = 0; j < v.kEffects.GetNumItems(); ++j)
            if (v.kEffects.Get(j))
                if (CKyr_DynamicEntity::EffectNode* r = AddEffect(l, e, *v.kEffects.Get(j)))
                    r->kEffect.dwFlags &= ~1ul;
        // These effects are run at once and leave no record on the entity. Entries without bit 0
        // are passed over here.
        for (unsigned long j = 0; j < v.kInstantEffects.GetNumItems(); ++j)
            if (v.kInstantEffects.Get(j) && (v.kInstantEffects.Get(j)->dwFlags & 1))
                l->ExecuteInstantCreatureEffects(e, v.kInstantEffects.Get(j));
    }
}

// The hand effects on both hands and the casting entity at the player.
void AddUseVisuals(const SItemContext& k, CVariation& v)
{
    CKyr_Level* l = k.w->GetLevel();
    const wchar_t* lpHands = v.kHandsEffectEntity.Get();
    if (lpHands && lpHands[0] && k.e->GetEntity())
    {
        static const wchar_t* const kBones[2][2] = {{L"arm_r_hand", L"spell_r_hand"}, {L"arm_l_hand", L"spell_l_hand"}};
        for (const auto& kBone : kBones)
        {
            // Each attachment's first node is renamed to a spell name of its hand, which tells the
            // two apart from the bones they hang on. The entity is activated once, after both
            // hands have been tried, so that new attachments are included.
            CKyr_Level::EntityNode* lpFirst = nullptr;
            if (l->GetEntityManager()->AddAttachment(k.e->GetEntity(), lpHands, kBone[0], &lpFirst) == Res_Ok &&
                lpFirst)
                lpFirst->SetName(kBone[1]);
        }
        l->ActivateEntity(k.e->GetEntity(), 1, nullptr);
    }
    // The casting entity gets no identifier of its own and is flagged to go when its animation
    // ends, so no code here has to keep track of it or remove it.
    if (k.e->GetVS())
        if (CKyr_DynamicEntity* e = AddEntity(l, v.kCastingEffectEntity, v.kCastingEffectAnimation,
                                              CKyr_DynamicEntity::NoID, *k.e->GetVS()))
            e->SetFlags(e->GetFlags() | CKyr_Entity::Flag_DestroyOnAnimEnd);
}
// Carries out a use that has been paid for; it has no way to fail or refund, so every check
// belongs before it, in _UseItem or PayForUse.
void ApplyUse(CScene_Game& g, const SItemContext& k, CVariation& v, CDataBase_ItemInstance& i)
{
    CKyr_Level* l = k.w->GetLevel();
    // The category is copied first because the item may be reset further down, while the cooldown
    // step still has to know whether it was a spell.
    const unsigned long c = i.wItemTemplate;
    if (v.kSummons.Get() && v.kSummons.Get()[0])
        Summon(g, k, v);
    PlayUseAnimation(k, c);
    if (k.d->bWeaponsSheathed != 1)
    {
        k.d->bWeaponsSheathed = 1;
        k.w->UpdateDynamicEntityAttachments(k.c->GetControlledEntityID());
    }
    if (v.dwFlags & CVariation::Flag_DestroyedWhenUsed)
    {
        // A stack loses one item; the last one clears the record, which leaves the bag slot empty.
        if (i.wNumItems > 1)
            --i.wNumItems;
        else
            i.Reset();
    }
    // Cooldown 0 is shared by uses of all groups. It is started only when it has run out, so a
    // longer one charged by PayForUse for an item of group 0 is not cut down to 2.68.
    if (k.d->fCooldowns[0] < 0.001f)
    {
        if (c == kSpells)
            k.e->SetAnimationState(5, 0);
        k.d->SetActionCooldown(0, kGlobalCooldown);
    }
    AddEffects(l, k.e, v.kEffects);
    if ((v.dwFlags & CVariation::Flag_CreatesEntity) && k.e->GetVS())
        if (CKyr_DynamicEntity* e = AddEntity(l, v.kEntity, v.kAnimation, l->GetUniqueDynamicEntityID(), *k.e->GetVS()))
        {
            // The created entity gets a time of 120 and its own list of effects, apart from those
            // the player has just received.
            e->SetTime(static_cast<float>(kLifeOfCreated));
            AddEffects(l, e, v.kEntityEffects);
        }
    if (v.dwFlags & CVariation::Flag_Instant)
        ApplyInstantEffects(k, v);
    AddUseVisuals(k, v);
    if (v.dwFlags & CVariation::Flag_ChangeWhenUsed)
    {
        // The new item goes into the same bag slot, as a single piece. If the category or the
        // variation is Empty, the slot is just left cleared.
        const unsigned long t = v.wChangesIntoCategory, w = v.wChangesIntoVariation;
        i.Reset();
        if (t != CDataBase_ItemInstance::Empty && w != CDataBase_ItemInstance::Empty)
            k.r->GenerateSpecifiedItem(t, 0, 1, 20, 1, 1, NoSlot, w, NoSlot, NoSlot, i);
    }
}
} // namespace

// Entry point for the inventory and the toolbar. The checks run from cheap refusals to the charge,
// and the record is not changed by this path before the recipe, equip or pay branch is chosen.
// ReachPlayer has to come before the stun test, which needs the context it fills; the index test
// guards the access to the bag records.
Result CScene_Game::_UseItem(unsigned long dwIndex, unsigned long dwKind)
{
    SItemContext k;
    if (dwKind != Kind_Bag || !ReachPlayer(*this, k) || k.c->IsDynamicEntityStunned(k.e) || dwIndex >= NumBagSlots)
        return Res_Error;
    CDataBase_ItemInstance& i = k.d->kItems[dwIndex];
    CDataBase_ItemCategory::CItem* v = nullptr;
    if (k.r->GetItemData(i, nullptr, &v, nullptr, nullptr, nullptr) != Res_Ok || !v)
        return Res_Error;
    CScene_Store* lpStore = GetStore();
    if (i.dwFlags & CDataBase_ItemInstance::Flag_Recipe)
    {
        // A recipe only crafts, whatever the craft gave.
        if (_CraftItem(&i, i.wVariation) == 1 && lpStore)
            lpStore->Refresh(0);
        return Res_Ok;
    }
    const unsigned long g = v->dwCooldownGroup;
    const int bGroup = g < Kyr_NumCooldowns;
    // An item without a cooldown group is not held back by one. The mana is widened to a signed
    // 64-bit value before it is compared with the unsigned cost: a mana of -5 would otherwise turn
    // into 4294967291 and pay for anything.
    const int bUsable = (v->dwFlags & CVariation::Flag_Usable) && (!bGroup || k.d->fCooldowns[g] <= 0.01f) &&
                        (!v->dwRequiredFaith || static_cast<long long>(k.d->iMana) >= v->dwRequiredFaith);
    const int bNoTarget = (v->dwFlags & CVariation::Flag_RequiresTarget) && k.e->GetReferenceID() == NoSlot;
    if (!bUsable || bNoTarget)
    {
        const unsigned long s = EquipSlotOf(i.wItemTemplate);
        // Categories without an equipment slot do nothing here. Either way the result is success,
        // since the request has been dealt with.
        if (s != NoSlot)
        {
            _EquipItem(dwIndex, Kind_Bag, s);
            if (GetCharacter())
                GetCharacter()->Refresh();
        }
        if (lpStore)
            lpStore->Refresh(0);
        return Res_Ok;
    }
    // On failure the cost has been given back and the item is untouched, so there is nothing to
    // refresh.
    if (PayForUse(*this, k, *v, i) != Res_Ok)
        return Res_Error;
    ApplyUse(*this, k, *v, i);
    if (lpStore)
        lpStore->Refresh(0);
    return Res_Ok;
}
