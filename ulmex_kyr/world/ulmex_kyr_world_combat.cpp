// Combat: the attacks a creature can make now and the weighted choice among
// them (special melee, self attacks, missiles, with their cast visuals),
// the AI's attack action with its plain melee fall-back, and the
// resolution of a computed attack: floating text, blood, the defender's
// reaction, detached body parts and the kill with its script event,
// bestiary entry, experience and level-ups.
#include "ulmex_kyr_world.h"

#include "core_effects_system.h"
#include "core_graphics_system.h"
#include "core_math_tables.h"
#include "core_system_console.h"
#include "core_system_language.h"
#include "ulmex_kyr_database_creature.h"
#include "ulmex_physics_actor.h"
#include "ulmex_physics_system.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace
{
// Carries an attack from the AI's choice or a queued event through to its consequences. _AI_Attack
// collects the attacks that are possible now, draws one by weight and runs it as a missile, a self
// effect or a special melee; with none possible it uses the plain melee of the rules. Computed
// hits go through Combat_ResolveAttack, which reads the defender's health, so damage must be
// applied before it is called. The melee paths share kDefenderScratch and kAttackerScratch, and
// fill the defender's first because the attacker's record is computed against it.
const unsigned long MaxPossibleAttacks = 64;
const float CombatMusicTime = 15.0f;
const float FlinchTime = 5.0f;
const float TextSeconds = 2.0f;
const float TwoPi = 6.2831853f;
const int BestiaryPrefix = 5;
const unsigned long AchievementLocalKill = 76;
const unsigned long MaxLevelUps = 1000;
const wchar_t* const MissText = L"game\\game_ex\\ulmex\\world_attack_miss";
const wchar_t* const AbsorbedText = L"game\\game_ex\\ulmex\\world_attack_absorbed";

// Takes 64 bits so that callers can add or subtract int values without overflow and clamp
// afterwards: 3000000000 with an upper limit of 2147483647 gives 2147483647.
int ClampInt(long long v, int iLow, int iHigh) { return static_cast<int>(v < iLow ? iLow : (v > iHigh ? iHigh : v)); }

// A maximum of zero or less gives 0 instead of a division by zero. A creature without mana
// therefore meets the "at most" mana conditions and fails the "at least" ones.
float Ratio(int iValue, int iMaximum) { return iMaximum > 0 ? static_cast<float>(iValue) / iMaximum : 0.0f; }

// minimum + rand() % (maximum - minimum + 1), or the minimum without a draw
// when the maximum lies below it.
int DrawInclusive(int iMin, int iMax)
{
    if (iMax < iMin)
        return iMin;
    // The span is computed in 64 bits because iMax - iMin + 1 can exceed an int. For 3 to 6 the
    // remainder of 4 is 0 to 3, which gives 3 to 6.
    return static_cast<int>(iMin + rand() % (static_cast<long long>(iMax) - iMin + 1));
}
} // namespace

// --- the attacks that can be made -------------------------------------------------

int CKyr_World::_Combat_RequirementHolds(int iWord, const CDataBase_CreatureData& kData) const
{
    // Both groups of limits are inclusive, so at 25 of 100 health the words 1 and 4 hold together.
    const float h = Ratio(kData.iHealth, kData.iHealthMax), m = Ratio(kData.iMana, kData.iManaMax);
    switch (iWord)
    {
        case 1: return h <= 0.25f;
        case 2: return h <= 0.5f;
        case 3: return h <= 0.75f;
        case 4: return h >= 0.25f;
        case 5: return h >= 0.5f;
        case 6: return h >= 0.75f;
        case 7: return m <= 0.25f;
        case 8: return m <= 0.5f;
        case 9: return m <= 0.75f;
        case 10: return m >= 0.25f;
        case 11: return m >= 0.5f;
        case 12: return m >= 0.75f;
        // Day runs from 6 up to but not including 20; the next case is its exact complement, so
        // one of the two holds at any hour.
        case 13: return fCurrentHour >= 6.0f && fCurrentHour < 20.0f;
        case 14: return fCurrentHour < 6.0f || fCurrentHour >= 20.0f;
        // A word without a case sets no condition and so does not block the attack.
        default: return 1;
    }
}

int CKyr_World::_Combat_AttackPossible(CKyr_DynamicEntity* lpEntity, CDataBase_CreatureData& kData,
                                       const CDataBase_Creature::CAttack& kAttack)
{
    // Mana equal to the cost is enough. The slot test must precede the array access, since an
    // attack may name a kind that is no cooldown slot, and a remainder of up to 0.01 counts as run
    // out.
    if (kData.iMana < kAttack.iManaCost ||
        (IsCooldownSlot(kAttack.iCooldownKind) && kData.fCooldowns[kAttack.iCooldownKind] > 0.01f))
        return 0;
    // The creature whose health and mana the conditions are tested on: the attacker itself for
    // target kind 1, its target for kind 0. Other kinds are refused.
    CKyr_DynamicEntity* lpSubject = lpEntity;
    if (kAttack.iTarget == 0)
    {
        // The AI node and its target are used without a test here, because
        // _AI_GetListOfPossibleAttacks has already checked both. Another caller would have to do
        // the same.
        CKyr_DynamicEntity* lpTarget = lpEntity->GetAI()->lpTarget;
        if (!lpEntity->GetVS() || !lpTarget->GetVS())
            return 0;
        const float d = Magnitude(lpEntity->GetVS()->kPosition - lpTarget->GetVS()->kPosition);
        // The negated form also refuses a distance that is NaN. Both ends of the range belong to
        // it.
        if (!(d >= kAttack.fMinRange && d <= kAttack.fMaxRange))
            return 0;
        lpSubject = lpTarget;
    }
    else if (kAttack.iTarget != 1)
        return 0;
    const CDataBase_CreatureData* lpSubjectData = lpSubject->GetCreatureData();
    if (!lpSubjectData)
        return 0;
    // The conditions are joined by "and": the first one that fails rules the attack out.
    for (int iWord : kAttack.iConditions)
        if (!_Combat_RequirementHolds(iWord, *lpSubjectData))
            return 0;
    return 1;
}

// Fills lpList with indices into the definition's attacks, not with the attacks themselves, so
// they hold for this creature's definition alone. The list needs room for MaxPossibleAttacks
// entries. No usable target is an error; a missing definition or record is a success with a count
// of 0.
Result CKyr_World::_AI_GetListOfPossibleAttacks(CKyr_DynamicEntity* lpEntity, unsigned long* lpList,
                                                unsigned long& dwCount)
{
    dwCount = 0;
    CKyr_DynamicEntity::AINode* lpAI = lpEntity ? lpEntity->GetAI() : nullptr;
    if (!lpAI || !lpAI->lpTarget || !lpAI->lpTarget->GetCreatureData())
        return Res_Error;
    CDataBase_Creature* lpDefinition = lpEntity->hCreature;
    CDataBase_CreatureData* lpData = lpEntity->GetCreatureData();
    if (!lpDefinition || !lpData)
        return Res_Ok;
    // Possible attacks beyond the 64th are dropped, which keeps the writes inside the caller's
    // array.
    for (unsigned long i = 0; i < lpDefinition->GetNumAttacks(); ++i)
        if (_Combat_AttackPossible(lpEntity, *lpData, *lpDefinition->GetAttack(i)) && dwCount < MaxPossibleAttacks)
            lpList[dwCount++] = i;
    return Res_Ok;
}

// --- the chosen attack ------------------------------------------------------------

Result CKyr_World::_AI_ExecuteRandomAttack(CKyr_DynamicEntity* lpEntity, unsigned long* lpList, unsigned long& dwCount,
                                           int* lpHit)
{
    CDataBase_Creature* lpDefinition = lpEntity ? static_cast<CDataBase_Creature*>(lpEntity->hCreature) : nullptr;
    if (!lpDefinition || !lpEntity->GetAI() || !lpEntity->GetCreatureData())
        return Res_Error;
    unsigned long dwSum = 0;
    for (unsigned long i = 0; i < dwCount; ++i)
        dwSum += static_cast<unsigned long>(lpDefinition->GetAttack(lpList[i])->iChance);
    // Without any weight there is nothing to draw, and the remainder below would divide by zero.
    if (!dwSum)
        return Res_Error;
    unsigned long r = static_cast<unsigned long>(rand()) % dwSum;
    for (unsigned long i = 0; i < dwCount; ++i)
    {
        CDataBase_Creature::CAttack& kAttack = *lpDefinition->GetAttack(lpList[i]);
        const unsigned long w = static_cast<unsigned long>(kAttack.iChance);
        if (w >= r)
            return _Combat_ExecuteAttack(lpEntity, kAttack, lpHit);
        // Passes over this entry's share, so that r is measured against the next weight alone
        // rather than against a running total.
        r -= w;
    }
    return Res_Error;
}

Result CKyr_World::_Combat_ExecuteAttack(CKyr_DynamicEntity* lpEntity, CDataBase_Creature::CAttack& kAttack, int* lpHit)
{
    CKyr_DynamicEntity::AINode* lpAI = lpEntity->GetAI();
    CDataBase_CreatureData& kData = *lpEntity->GetCreatureData();
    // Think time, cooldown and mana are charged here, before the outcome is known, so a miss costs
    // as much as a hit.
    lpAI->fThinkTimer += kAttack.fTimeout;
    // The remaining time and the full length are set together; _Combat_AttackPossible reads the
    // remaining one to hold the attack back.
    if (IsCooldownSlot(kAttack.iCooldownKind))
        kData.fCooldowns[kAttack.iCooldownKind] = kData.fCooldownLengths[kAttack.iCooldownKind] = kAttack.fCooldownTime;
    CDataBase_Creature::CAttackVisuals* lpVisuals = kAttack.kVisuals.GetNumItems() ? kAttack.kVisuals.Get(0) : nullptr;
    if (lpVisuals)
        _Combat_CastVisuals(lpEntity, *lpVisuals);
    CKyr_DynamicEntity* lpTarget = lpAI->lpTarget;
    // An attack on a local player who is still alive restarts the combat music timer at its full
    // 15, whatever was left of it. It does so before the hit roll, so a miss counts too.
    if (lpTarget && (lpTarget->GetFlags() & CKyr_Entity::Flag_LocalPlayer) && lpTarget->GetCreatureData() &&
        lpTarget->GetCreatureData()->iHealth >= 1)
        fCombatMusicTimer = CombatMusicTime;
    kData.AddMana(-kAttack.iManaCost);
    if (kAttack.bRanged == 1)
        return _Combat_FireMissile(lpEntity, kAttack, lpVisuals);
    if (kAttack.iTarget == 1)
    {
        // Each effect has its own draw, so one use can apply several effects or none. A chance of
        // 25 succeeds on the draws 0 to 24.
        for (unsigned long i = 0; i < kAttack.kSpecialAttacks.GetNumItems(); ++i)
            if (rand() % 100 < _Combat_EffectChance(kAttack, i))
                _Combat_ApplyEffect(lpEntity, lpEntity, *kAttack.kSpecialAttacks.Get(i));
        return Res_Error;
    }
    return _Combat_SpecialMelee(lpEntity, kAttack, lpHit);
}

int CKyr_World::_Combat_EffectChance(const CDataBase_Creature::CAttack& kAttack, unsigned long i)
{
    // The chance table is a fixed array while the effect list has its own length; an effect past
    // the table gets chance 0 and so is not applied.
    return i < CDataBase_Creature::NumSpecialAttacks ? kAttack.iSpecialAttackChances[i] : 0;
}

Result CKyr_World::_Combat_FireMissile(CKyr_DynamicEntity* lpEntity, CDataBase_Creature::CAttack& kAttack,
                                       CDataBase_Creature::CAttackVisuals* lpVisuals)
{
    CKyr_DynamicEntity* lpTarget = lpEntity->GetAI()->lpTarget;
    TGraph<CSys_DataNode> kGraph;
    // An empty string stands for "no missile file", so the test below can read the first character
    // without a null check on the visuals.
    const wchar_t* lpFile = lpVisuals ? lpVisuals->szTexts[CDataBase_Creature::CAttackVisuals::Text_Missile] : L"";
    // The default missile entity is loaded both when the visuals name no file and when the named
    // file cannot be loaded.
    if (!lpFile[0] || kGraph.LoadFromFile(lpFile, nullptr) != Res_Ok)
        kGraph.LoadFromFile(DefaultMissileEntity, nullptr);
    SDestructionData kDestruction = {87, 10, 20, 5.0f, 17.0f, 1};
    if (lpVisuals && lpVisuals->kExplosions.GetNumItems())
    {
        const CDataBase_Creature::CExplosionData& kFirst = *lpVisuals->kExplosions.Get(0);
        // Only the first explosion entry is used. It replaces the default sprite counts and sizes
        // as a whole, including the first field, which becomes 0.
        kDestruction = {0, kFirst.wSpritesMin, kFirst.wSpritesMax, kFirst.fSizeMin, kFirst.fSizeMax, 1};
    }
    if (lpTarget && lpTarget->GetVS())
        lpEntity->OrientateTowardPosition(lpTarget->GetVS()->kPosition, 0);
    // The missile carries the first special attack and no other. Without one nothing is launched,
    // yet the function still reports success and the mana and cooldown stay spent.
    if (lpTarget && kAttack.kSpecialAttacks.GetNumItems() && lpEntity->GetVS())
        AI_CastMissile(lpTarget->GetID(), kGraph, *lpEntity->GetVS(), kAttack.kSpecialAttacks.Get(0), kDestruction, 0,
                       0.0f, lpVisuals);
    return Res_Ok;
}

Result CKyr_World::_Combat_SpecialMelee(CKyr_DynamicEntity* lpEntity, CDataBase_Creature::CAttack& kAttack, int* lpHit)
{
    CKyr_DynamicEntity* lpTarget = lpEntity->GetAI()->lpTarget;
    CDataBase_CreatureData* lpTargetRecord = lpTarget ? lpTarget->GetCreatureData() : nullptr;
    if (!lpTargetRecord)
        return Res_Error;
    if (lpTarget->GetVS())
        lpEntity->OrientateTowardPosition(lpTarget->GetVS()->kPosition, 0);
    // The defender's record has to be finished first, because the next call reads it while
    // computing the attacker's. Both scratch records belong to the world, so the next attack
    // overwrites them.
    kLevel.GetModifiedCreatureData(lpTarget, kDefenderScratch, nullptr, kPlayerData);
    kLevel.GetModifiedCreatureData(lpEntity, kAttackerScratch, &kDefenderScratch, kPlayerData);
    SKyr_AttackResult kResult = SKyr_AttackResult();
    kResult.lpAttacker = lpEntity;
    kResult.lpDefender = lpTarget;
    long long qwAttack = kAttackerScratch.iAttack;
    const int iLore = CDataBase_Rules::GetLoreSkill(kDefenderScratch.iFamily);
    // Families 0 to 7 can have a matching skill, and each point of it adds 2 to the attack: 40
    // with a skill of 10 becomes 60. The index is checked before it reaches cSkills. The skill
    // comes from the attacker's own record, not from the modified copy.
    if (kDefenderScratch.iFamily >= 0 && kDefenderScratch.iFamily <= 7 && iLore >= 0 && iLore < Kyr_NumSkills)
        qwAttack += 2LL * lpEntity->GetCreatureData()->cSkills[iLore];
    kResult.iAttack = ClampInt(qwAttack, -2147483647, 2147483647);
    kResult.iDefense = kDefenderScratch.iDefense;
    // Attack 60 against defense 50 gives 60 - 50 + 20 = 30. The limits leave at least 5 chances in
    // 100 to hit, however strong the defense.
    kResult.iChance = ClampInt(static_cast<long long>(kResult.iAttack) - kResult.iDefense + 20, 5, 100);
    kResult.dwRoll = static_cast<unsigned long>(rand() % 100);
    // The roll is 0 to 99, so a chance of 30 hits on 0 to 29 and a chance of 100 cannot miss.
    if (static_cast<int>(kResult.dwRoll) >= kResult.iChance)
    {
        kResult.dwFlags = SKyr_AttackResult::Flag_Miss;
        // A miss ends here without reaching Combat_ResolveAttack; the caller learns of it through
        // lpHit and the returned error.
        if (lpHit)
            *lpHit = 0;
        return Res_Error;
    }
    const int iDamage =
        DrawInclusive(kAttack.iMinDamage, kAttack.iMaxDamage) - rand() % ClampInt(kDefenderScratch.iArmor, 1, 1000000);
    if (lpHit)
        *lpHit = 1;
    // An absorbed blow has already set lpHit to 1, so it is animated as a hit although the
    // function returns an error.
    if (iDamage < 1)
    {
        kResult.dwFlags = SKyr_AttackResult::Flag_Absorbed;
        Combat_ResolveAttack(lpEntity, lpTarget, kResult);
        return Res_Error;
    }
    // The health is lowered before Combat_ResolveAttack runs, since that method recognises a death
    // by the defender's health.
    lpTargetRecord->AddHealth(-iDamage);
    if (lpTargetRecord->iHealth <= 0)
        kResult.dwFlags |= SKyr_AttackResult::Flag_Killed;
    kResult.iDamage = iDamage;
    // The effects come before the resolution, so health they change is already in the record when
    // the defender's death is tested.
    for (unsigned long i = 0; i < kAttack.kSpecialAttacks.GetNumItems(); ++i)
        if (rand() % 100 < _Combat_EffectChance(kAttack, i))
            _Combat_ApplyEffect(lpEntity, lpTarget, *kAttack.kSpecialAttacks.Get(i));
    Combat_ResolveAttack(lpEntity, lpTarget, kResult);
    if (lpConsole)
        lpConsole->Write(0xFFFFFFFFul, L"special attack hit for %d", iDamage);
    CDataBase_Creature::CAttackVisuals* lpVisuals = kAttack.kVisuals.GetNumItems() ? kAttack.kVisuals.Get(0) : nullptr;
    _CreateDynamicEntityAttackEffects(lpTarget, lpVisuals, 0);
    return Res_Ok;
}

// --- the attack action -----------------------------------------------------------

void CKyr_World::_AI_Attack(CKyr_DynamicEntity* lpEntity)
{
    CKyr_DynamicEntity::AINode* lpAI = lpEntity->GetAI();
    CKyr_DynamicEntity* lpTarget = lpAI ? lpAI->lpTarget : nullptr;
    CDataBase_CreatureData* lpData = lpEntity->GetCreatureData();
    if (!lpTarget || !lpTarget->GetCreatureData() || !lpTarget->GetVS())
        return;
    _AI_RebuildChangedAttachments(lpEntity);
    unsigned long dwList[MaxPossibleAttacks];
    unsigned long dwCount = 0;
    // The result can be ignored: the count is set to 0 before anything can fail, and a count of 0
    // leads to the plain melee below.
    _AI_GetListOfPossibleAttacks(lpEntity, dwList, dwCount);
    if (dwCount)
    {
        // The special melee is the one kind of attack that writes this, so it needs a defined
        // value for the others.
        int bHit = 0;
        _AI_ExecuteRandomAttack(lpEntity, dwList, dwCount, &bHit);
        lpEntity->SetAnimationState(3, bHit ? 0 : 1);
        if (!bHit)
            PlayRandMissSound(lpEntity);
        lpEntity->OrientateTowardPosition(lpTarget->GetVS()->kPosition, 0);
        return;
    }
    CDataBase_Creature* lpDefinition = lpEntity->hCreature;
    // A creature with NoChaseFlag has no plain melee: with no listed attack possible it does
    // nothing this time.
    if (!lpData || (lpDefinition && (lpDefinition->GetSpawnFlags() & NoChaseFlag)))
        return;
    kLevel.GetModifiedCreatureData(lpTarget, kDefenderScratch, nullptr, kPlayerData);
    kLevel.GetModifiedCreatureData(lpEntity, kAttackerScratch, &kDefenderScratch, kPlayerData);
    lpEntity->OrientateTowardPosition(lpTarget->GetVS()->kPosition, 1);
    SKyr_AttackResult kResult = SKyr_AttackResult();
    // The resolution runs only on a computed result. The attack animation and the final turn
    // follow in either case.
    if (kRules.Combat_CalculateAttack(lpEntity, kAttackerScratch, lpTarget, kDefenderScratch, kResult, 0) == Res_Ok)
        Combat_ResolveAttack(lpEntity, lpTarget, kResult);
    lpEntity->SetAnimationState(3, 0);
    lpEntity->OrientateTowardPosition(lpTarget->GetVS()->kPosition, 0);
}

void CKyr_World::_AI_RebuildChangedAttachments(CKyr_DynamicEntity* lpEntity)
{
    CDataBase_CreatureData* lpData = lpEntity->GetCreatureData();
    // A dead creature is not rebuilt, so parts it has lost do not come back with a new tree. The
    // change flag stays set in that case.
    if (!lpData || lpData->iHealth < 1 || !lpData->bAttachmentsChanged)
        return;
    // Cleared so that one change causes one rebuild; Combat_DetachBones sets it again when another
    // part comes off.
    lpData->bAttachmentsChanged = 0;
    // The rebuilt tree starts from its template's place: the creature's own
    // goes back to it.
    const CMath_VectorSpace kSpace = lpEntity->GetVS() ? *lpEntity->GetVS() : lpEntity->vsPlacement;
    UpdateDynamicEntityAttachments(lpEntity->GetID());
    lpEntity->UpdateVS(kSpace);
}

// --- effects ------------------------------------------------------------------------

Result CKyr_World::_Combat_ApplyEffect(CKyr_DynamicEntity* lpSource, CKyr_DynamicEntity* lpDefender,
                                       const CDataBase_Effect& kEffect, int* lpAmount)
{
    CDataBase_CreatureData* lpData = lpDefender ? lpDefender->GetCreatureData() : nullptr;
    if (!lpData)
        return Res_Error;
    CKyr_DynamicEntity::EffectNode* lpNode = kLevel.CreateDynamicEntityEffectData(lpDefender);
    // The node keeps its own copy of the effect on the defender. If no node could be had, the
    // effect is still executed once below.
    if (lpNode)
        lpNode->kEffect = kEffect;
    int iAmount = 0;
    // The effect takes its first action at once, on the defender's own record. The source may be
    // null, and iAmount stays 0 if the rules report nothing.
    kRules.ExecuteEffectOnCreature(*lpData, lpSource ? lpSource->GetCreatureData() : nullptr, kEffect, 0, 1, &iAmount);
    if (lpAmount)
        *lpAmount = iAmount;
    return Res_Ok;
}

Result CKyr_World::_Combat_ApplyOnHitEffects(CKyr_DynamicEntity* lpAttacker, CKyr_DynamicEntity* lpDefender)
{
    if (!lpAttacker || !lpDefender)
        return Res_Error;
    for (CKyr_DynamicEntity::EffectNode* lpNode = lpAttacker->GetEffect(); lpNode;
         lpNode = static_cast<CKyr_DynamicEntity::EffectNode*>(lpNode->lpNext))
    {
        // Among the attacker's own effects, the nodes with dwTransient set are the ones handed on
        // to whoever it hits; the rest of the list is skipped.
        if (!lpNode->dwTransient)
            continue;
        int iAmount = 0;
        const CDataBase_Effect kCopy = lpNode->kEffect; // the defender's node may come from the same pool
        if (_Combat_ApplyEffect(lpAttacker, lpDefender, kCopy, &iAmount) == Res_Ok && iAmount > 0)
            _Combat_ShowNumber(lpDefender, iAmount, 2.5f, 0);
    }
    return Res_Ok;
}

void CKyr_World::_Combat_ShowNumber(CKyr_DynamicEntity* lpEntity, long long qwValue, float fHeight, int bLarge)
{
    if (!lpEntity->GetVS())
        return;
    wchar_t szText[32];
    _snwprintf(szText, 31, L"%d", static_cast<int>(qwValue));
    // _snwprintf writes no terminator when the text fills the given count, so the last element is
    // set by hand.
    szText[31] = 0;
    AddSimpleMessage(szText, TextSeconds, lpEntity->GetVS()->kPosition + CMath_Vector3(0.0f, fHeight, 0.0f),
                     bLarge > 0 ? 1 : 0);
}

// --- resolution --------------------------------------------------------------------

Result CKyr_World::Combat_ResolveAttack(CKyr_DynamicEntity* lpAttacker, CKyr_DynamicEntity* lpDefender,
                                        SKyr_AttackResult& kResult)
{
    if (!lpDefender)
        return Res_Error;
    CDataBase_CreatureData* lpData = lpDefender->GetCreatureData();
    int bDead = 0;
    // Death is read from the record as well as from the result's flag, so a creature whose health
    // ran out without Flag_Killed is treated as killed too.
    if (lpData && lpData->iHealth < 1)
    {
        // Brings overshoot back to 0, so that -12 becomes 0. A negative maximum is kept as the
        // value, so health does not end above its maximum.
        lpData->iHealth = lpData->iHealthMax < 0 ? lpData->iHealthMax : 0;
        if (lpDefender->GetAI())
            lpDefender->GetAI()->dwThinkNow = 1;
        bDead = 1;
    }
    // The reaction replaces states 0 and 4 only. A defender in state 3, which _AI_Attack sets,
    // finishes its own attack animation.
    if (lpDefender->GetAnimationState() == 0 || lpDefender->GetAnimationState() == 4)
        lpDefender->SetAnimationState(7, 0);
    // The message carries the address of the result, which in the melee paths is a local variable
    // of the caller and in the queued path is deleted afterwards. A receiver must not keep it.
    SendMessageToParent(19, 0, &kResult);
    const int bKilled = bDead || (kResult.dwFlags & SKyr_AttackResult::Flag_Killed);
    const int iColour = _Combat_BloodColour(lpDefender);
    // Without an attacker that has a creature record, neither parts nor the kill are handled; the
    // text and hit effects below still appear.
    if (lpAttacker && lpAttacker->GetCreatureData())
    {
        if (!bKilled && kResult.iDamage > 0)
            Combat_DetachBones(lpDefender, 0, 0);
        else if (bKilled)
        {
            // The kill's bookkeeping comes first. The parts that come off after it are drawn with
            // the killed flag, which selects another kind of part than a wound does.
            _ExecuteKilledCreature(lpAttacker, lpDefender, &kResult);
            Combat_DetachBones(lpDefender, 0, 1);
            if (rand() % 3 == 0)
                _Combat_BloodDecals(lpDefender, iColour);
        }
    }
    _Combat_ShowResult(lpDefender, kResult, iColour);
    return Res_Ok;
}

void CKyr_World::_Combat_ShowResult(CKyr_DynamicEntity* lpDefender, SKyr_AttackResult& kResult, int iColour)
{
    // A miss takes precedence if both flags are set. Either one shows a word instead of a number
    // and skips blood, wear and flinching.
    const wchar_t* lpKey = (kResult.dwFlags & SKyr_AttackResult::Flag_Miss)       ? MissText
                           : (kResult.dwFlags & SKyr_AttackResult::Flag_Absorbed) ? AbsorbedText
                                                                                  : nullptr;
    CMath_VectorSpace* lpVS = lpDefender->GetVS();
    if (lpKey)
    {
        CSys_String* lpText = lpLanguage ? lpLanguage->GetText(lpKey) : nullptr;
        // The key itself is shown when the language system or the entry is not there, so the
        // player still sees some text.
        if (lpVS)
            AddSimpleMessage(lpText ? lpText->Get() : lpKey, TextSeconds, lpVS->kPosition + CMath_Vector3(0, 3, 0), 0);
        return;
    }
    // Called before the position test, because item wear and the flinch apply to a defender that
    // has no position as well.
    _Combat_HitEffects(lpDefender, kResult, iColour);
    if (!lpVS)
        return;
    wchar_t szText[32];
    _snwprintf(szText, 31, L"%u", static_cast<unsigned int>(kResult.iDamage));
    szText[31] = 0;
    AddSimpleMessage(szText, TextSeconds, lpVS->kPosition + CMath_Vector3(0.0f, 3.0f, 0.0f),
                     (kResult.dwFlags & SKyr_AttackResult::Flag_Critical) ? 1 : 0);
}

// The result is an index into the rows of blood images: drops start at 217 + 7 times the colour,
// decals at 8 times the colour. -1 means no blood, and callers must test for it before computing
// an image.
int CKyr_World::_Combat_BloodColour(CKyr_DynamicEntity* lpDefender)
{
    const CDataBase_CreatureData* lpData = lpDefender->GetCreatureData();
    switch (lpData ? lpData->iFamily : -1)
    {
        case 0:
        case 1: return 0;
        case 4:
        case 5: return 1;
        case 3:
        case 7: return 2;
        default: return -1;
    }
}

void CKyr_World::_Combat_HitEffects(CKyr_DynamicEntity* lpDefender, SKyr_AttackResult& kResult, int iColour)
{
    const int bBigSplash = rand() % 10 < 3;
    CMath_VectorSpace* lpVS = lpDefender->GetVS();
    if (lpVS)
    {
        // The hit point lies one metre above the defender's position and a quarter of its front
        // vector ahead of it.
        const CMath_Vector3 vHit = lpVS->kPosition + CMath_Vector3(0.0f, 1.0f, 0.0f) + lpVS->kFront * 0.25f;
        if (iColour >= 0)
            for (int i = 0; i < 60; ++i)
                _Combat_BloodParticle(vHit, iColour, bBigSplash);
        _Combat_HitParticle(vHit);
    }
    if (rand() % 10 < 2)
        _Combat_BloodDecals(lpDefender, iColour);
    CDataBase_CreatureData* lpData = lpDefender->GetCreatureData();
    if (lpData && kResult.iDamage > 0)
    {
        // One of the first 20 active item slots is picked at random, so kActiveItems must hold at
        // least 20 entries. A hit without damage wears nothing.
        CDataBase_ItemInstance& kItem = lpData->kActiveItems[rand() % 20];
        const int iLoss = rand() % 4;
        // The durability is unsigned, so it is compared before subtracting: 2 with a loss of 3
        // becomes 0 instead of wrapping to a huge number.
        kItem.dwDurability = kItem.dwDurability > static_cast<unsigned long>(iLoss) ? kItem.dwDurability - iLoss : 0;
    }
    // The draw is 0 to 99, so morale 30 flinches on 31 to 99, which is 69 in 100, and morale 99 or
    // more does not flinch. The time is added, so several hits in a row pile up.
    if (lpDefender->GetAI() && lpData && rand() % 100 > lpData->cMorale)
        lpDefender->GetAI()->fAttackTimer += FlinchTime;
}

void CKyr_World::_Combat_BloodDecals(CKyr_DynamicEntity* lpDefender, int iColour)
{
    if (iColour < 0 || !lpDefender->GetVS())
        return;
    for (unsigned long i = 0; i < 8; ++i)
    {
        SDecal kDecal;
        // Each colour owns eight consecutive textures, and one call lays all eight: colour 2 uses
        // 16 to 23.
        kDecal.dwTexture = i + 8 * static_cast<unsigned long>(iColour);
        kDecal.kPosition =
            lpDefender->GetVS()->kPosition + CMath_Vector3(Math_GetNegRand() * 3.0f, 0.0f, Math_GetNegRand() * 3.0f);
        kDecal.kSize = CMath_Vector3(2.0f, 2.0f, 2.0f);
        kDecal.fLife = 90.0f;
        kDecal.fAngle = Math_GetRand() * TwoPi;
        AddDecal(kDecal);
    }
}

CEffects_System* CKyr_World::_Combat_Effects()
{
    CGraphics_System* lpGraphics = GetGraphicsSystem();
    // Null without a graphics system, so callers have to test the result before asking for a
    // particle.
    return lpGraphics ? lpGraphics->GetEffectsSystem() : nullptr;
}

// Blood drops live 13 ... 23 sixtieths of a second (big splashes 5 ... 8)
// and are square (width and height factors 1, 1; big splashes 2 by 0.5);
// the hit flash lives 0.1 s, grows by 10 m/s from 0.3 ... 0.7 m.
void CKyr_World::_Combat_BloodParticle(const CMath_Vector3& vHit, int iColour, int bBigSplashes)
{
    CEffects_System* lpEffects = _Combat_Effects();
    // Two draws have to agree: the hit must be a big splash, and then about 3 in 10 of its drops
    // are big, some 18 of the 60.
    const int bBig = bBigSplashes && rand() % 10 < 3;
    CEffects_System::ParticleNode* p = lpEffects ? lpEffects->Add_Particle(lpEffects->GetLayer(0)) : nullptr;
    const float a = Math_GetRand() * TwoPi;
    const CMath_Vector3 vStart =
        vHit + CMath_Vector3(Math_GetNegRand() * 0.35f, Math_GetNegRand() * 0.5f, Math_GetNegRand() * 0.35f);
    CMath_Vector3 vVelocity(0.02f * std::sin(a), 0.02f, 0.02f * std::cos(a));
    if (bBig)
    {
        const float s = 6.0f + Math_GetNegRand();
        // A big drop flies about six times as fast along the ground and loses its upward speed.
        vVelocity = CMath_Vector3(vVelocity.x * s, 0.0f, vVelocity.z * s);
    }
    // Seven images belong to each colour, so colour 1 draws from 224 to 230. Big drops share image
    // 67 whatever the colour.
    const unsigned long dwImage = bBig ? 67 : 217 + 7 * iColour + rand() % 7;
    // Tested after the draws above, so those are made whether or not a particle was available.
    if (!p)
        return;
    p->Reset();
    const float fLife = (bBig ? 5.0f + Math_GetRand() * 3.0f : 13.0f + Math_GetRand() * 10.0f) / 60.0f;
    p->kPosition = vStart;
    p->kVelocity = vVelocity;
    p->kGravity = CMath_Vector3(0.0f, -0.001f, 0.0f);
    p->dwAtlasCell = dwImage;
    p->fRemainingLife = fLife;
    // Must stay the reciprocal of the life set above. The shortest life is 5 / 60 s, so the
    // division is defined.
    p->fInverseLife = 1.0f / fLife;
    p->fSize = 0.08f;
    p->fWidthFactor = bBig ? 2.0f : 1.0f;
    p->fHeightFactor = bBig ? 0.5f : 1.0f;
    p->fOpacity = 1.0f;
    p->kColor = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
}

void CKyr_World::_Combat_HitParticle(const CMath_Vector3& vHit)
{
    CEffects_System* lpEffects = _Combat_Effects();
    CEffects_System::ParticleNode* p = lpEffects ? lpEffects->Add_Particle(lpEffects->GetLayer(0)) : nullptr;
    const CMath_Vector3 vStart = vHit + CMath_Vector3(Math_GetNegRand(), Math_GetNegRand(), Math_GetNegRand()) * 0.25f;
    if (!p)
        return;
    p->Reset();
    p->kPosition = vStart;
    p->kVelocity = CMath_Vector3(0.0f, 0.0f, 0.0f);
    p->kGravity = CMath_Vector3(0.0f, 0.0f, 0.0f);
    p->fRemainingLife = 0.1f;
    // The reciprocal of the 0.1 s life; the two have to change together.
    p->fInverseLife = 10.0f;
    p->fSize = (30.0f + Math_GetRand() * 40.0f) / 100.0f;
    p->fSizeAddition = 10.0f;
    p->fWidthFactor = p->fHeightFactor = 1.0f;
    p->fOpacity = 1.0f;
    p->kColor = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
}

// --- the kill ------------------------------------------------------------------------

Result CKyr_World::_ExecuteKilledCreature(CKyr_DynamicEntity* lpKiller, CKyr_DynamicEntity* lpVictim,
                                          SKyr_AttackResult* lpResult)
{
    // A death without a known killer, as reported by _Combat_HandleRulesMessage, is credited to
    // the local player.
    if (!lpKiller)
        lpKiller = kLevel.GetDynamicEntityForLocalPlayer();
    if (!lpKiller || !lpVictim)
        return Res_Error;
    // The script event goes out before the group test, so a scripted victim reports its death even
    // if it has no AI node or belongs to a group that earns nothing.
    if (CEngine_ScriptData* lpScript = lpVictim->GetScriptData())
        kLevel.SendMessageToParent(8, 0, lpScript);
    CKyr_DynamicEntity::AINode* lpAI = lpVictim->GetAI();
    // Victims in group 0 or -1 stop here with a success: no bestiary entry, emitter count,
    // experience or kill message.
    if (!lpAI || lpAI->iGroup == 0 || lpAI->iGroup == -1)
        return Res_Ok;
    _Combat_RecordBestiary(lpVictim);
    _Combat_StopParticleEffects(lpVictim);
    SKyr_AttackResult kResult = SKyr_AttackResult();
    // Works on a copy, or on a minimal result when the caller has none, so that the kill message
    // below can always pass a filled record.
    if (lpResult)
        kResult = *lpResult;
    else
    {
        kResult.dwFlags = SKyr_AttackResult::Flag_Killed;
        kResult.lpAttacker = lpKiller;
        kResult.lpDefender = lpVictim;
    }
    // The sign is tested before the cast, since -1 would turn into a huge index. An emitter number
    // outside the list is ignored.
    if (lpAI->iEmitter >= 0 && static_cast<unsigned long>(lpAI->iEmitter) < kAISystem.GetNumEmitters())
    {
        CKyr_CreatureEmitter* lpEmitter = kAISystem.GetEmitter(lpAI->iEmitter);
        ++lpEmitter->dwKills;
        lpEmitter->fLastKillTime = kPlayerData.GetSystemTime();
    }
    // Stands as the award if the rules leave the value unset.
    unsigned long dwExperience = 1;
    kRules.Combat_GetExperienceForDefeatedCreature(lpKiller, lpVictim, kResult, dwExperience);
    CDataBase_CreatureData* lpKillerData = lpKiller->GetCreatureData();
    if (lpKillerData)
        lpKillerData->iExperience =
            ClampInt(static_cast<long long>(lpKillerData->iExperience) + dwExperience, -2147483647, 2147483647);
    SendMessageToParent(20, 0, &kResult);
    // The local player's levels are not raised here: message 16 reports the gain to the parent.
    // Any other killer with a record levels up at once.
    if (lpKiller->GetFlags() & CKyr_Entity::Flag_LocalPlayer)
        SendMessageToParent(16, dwExperience, nullptr);
    else if (lpKillerData)
        _Combat_LevelUp(lpKiller, *lpKillerData);
    lpKiller->SetReferenceID(CKyr_DynamicEntity::NoID);
    return Res_Ok;
}

void CKyr_World::_Combat_RecordBestiary(CKyr_DynamicEntity* lpVictim)
{
    CDataBase_Creature* lpDefinition = lpVictim->hCreature;
    if (!lpDefinition)
        return;
    CSys_String kPath;
    kCreatureManager.GetObjectPathAndName(lpVictim->hCreature, kPath);
    // The stored path starts with the manager's five-character root; a
    // shorter one is passed as it is.
    const wchar_t* lpPath = kPath.Get() ? kPath.Get() : L"";
    // Skipping the prefix needs at least five characters; a path of exactly five leaves an empty
    // string, which is still a valid pointer.
    if (wcslen(lpPath) >= static_cast<size_t>(BestiaryPrefix))
        lpPath += BestiaryPrefix;
    const CDataBase_CreatureData* lpData = lpVictim->GetCreatureData();
    kPlayerData.AddKilledCreaturesOfType(lpPath, lpData ? lpData->szName : L"",
                                         static_cast<unsigned long>(lpDefinition->GetCreatureData().iFamily), this);
}

namespace
{
Result StopEffect(DWORD dwCode, CEngine_EntityManager::CEM_EntityNode* lpNode, void*)
{
    // The walk below asks for entities as well as effects, so the code has to be checked before
    // the node is cast to an effect.
    if (dwCode == CEngine_EntityManager::Code_Effect)
        static_cast<CEngine_EntityManager::CEM_Entity_Effect*>(lpNode)->Deactivate();
    return Res_Ok;
}
} // namespace

void CKyr_World::_Combat_StopParticleEffects(CKyr_DynamicEntity* lpVictim)
{
    if (CKyr_Level::EntityNode* lpRoot = lpVictim->GetEntity())
        lpRoot->Parse(StopEffect, nullptr, CEngine_EntityManager::Kind_Entity | CEngine_EntityManager::Kind_Effect);
}

void CKyr_World::_Combat_LevelUp(CKyr_DynamicEntity* lpKiller, CDataBase_CreatureData& kData)
{
    unsigned long dwUps = 0;
    // The count bounds the loop when the required experience is 0 and would not use anything up.
    // The sign test keeps the unsigned comparison below valid.
    while (dwUps++ < MaxLevelUps && kData.iExperience >= 0)
    {
        const unsigned long dwNeeded = CDataBase_Rules::GetExpForLevel(
            static_cast<unsigned long>(kData.iLevel < 0 ? 0 : kData.iLevel), kPlayerData);
        // Reaching the requirement exactly is not enough. With 250 experience and steps of 100 and
        // then 200, the first level leaves 150, which stops at the second.
        if (static_cast<unsigned long>(kData.iExperience) <= dwNeeded)
            break;
        ++kData.iLevel;
        ++kData.iAbilityPoints;
        kData.wSkillPoints = static_cast<unsigned short>(kData.wSkillPoints + 9);
        kData.iExperience -= static_cast<int>(dwNeeded);
        // Recomputed after the level has risen, so the health and mana taken from it below belong
        // to the new level.
        kLevel.GetModifiedCreatureData(lpKiller, kAttackerScratch, nullptr, kPlayerData);
        // Treating a negative maximum as 0 keeps the lower limit from lying above the upper one.
        kData.iHealth = ClampInt(kAttackerScratch.iHealth, 0, kData.iHealthMax < 0 ? 0 : kData.iHealthMax);
        kData.iMana = ClampInt(kAttackerScratch.iMana, 0, kData.iManaMax < 0 ? 0 : kData.iManaMax);
    }
}

// --- detached body parts -------------------------------------------------------------

Result CKyr_World::Combat_DetachBones(CKyr_DynamicEntity* lpEntity, int bSpell, int bKilled)
{
    CDataBase_Creature* lpDefinition = lpEntity ? static_cast<CDataBase_Creature*>(lpEntity->hCreature) : nullptr;
    if (!lpDefinition || !lpDefinition->GetNumDetachableParts())
        return Res_Error;
    CDataBase_Creature::SCreatureDestructionData& kData =
        bSpell ? lpDefinition->GetCreatureSpellDestructionData() : lpDefinition->GetCreatureMeleeDestructionData();
    // This is the number of attempts, not of parts: a draw that fails or gives the wrong kind uses
    // up its turn, so fewer pieces may come off.
    const int n = DrawInclusive(kData.iPartsMin, kData.iPartsMax);
    for (int i = 0; i < n; ++i)
    {
        CSys_String kPart;
        int iKind = -1;
        // Kind 0 comes off at a kill and kind 1 from a living creature.
        if (lpDefinition->GetRandomDetachablePart(kPart, iKind) != Res_Ok || iKind != (bKilled == 1 ? 0 : 1))
            continue;
        // The rebuild is requested only when a part really left the tree. It happens later, at the
        // creature's next attack, through _AI_RebuildChangedAttachments.
        if (_Combat_DetachPart(lpEntity, kPart.Get(), kData) && lpEntity->GetCreatureData())
            lpEntity->GetCreatureData()->bAttachmentsChanged = 1;
    }
    return Res_Ok;
}

// Returns whether a part left the creature, not whether the piece got a physics body. The later
// exits therefore return bTaken as well, so the owner is still marked for its rebuild.
int CKyr_World::_Combat_DetachPart(CKyr_DynamicEntity* lpEntity, const wchar_t* lpPart,
                                   const CDataBase_Creature::SCreatureDestructionData& kData)
{
    CKyr_DynamicEntity* lpPiece =
        kLevel.AddDynamicEntityFromDetachedEntity(lpEntity->GetEntity(), lpPart, kLevel.GetUniqueDynamicEntityID(), 1);
    if (!lpPiece)
        return 0;
    // Only a part found in the tree leaves it (an unknown name makes an
    // empty piece).
    const int bTaken = lpPiece->GetEntity() && lpPiece->GetEntity()->lpEntities;
    // Limits that are equal or reversed give the minimum time, so the life never falls below it.
    const float fLife =
        kData.fTimeToExpireMax > kData.fTimeToExpireMin
            ? kData.fTimeToExpireMin + Math_GetRand() * (kData.fTimeToExpireMax - kData.fTimeToExpireMin)
            : kData.fTimeToExpireMin;
    lpPiece->SetTime(fLife);
    CPhysics_System* lpPhysics = GetPhysicsSystem();
    CMath_VectorSpace* lpVS = lpPiece->GetEntity() ? lpPiece->GetEntity()->GetVectorSpace() : nullptr;
    // Without physics or a position the piece remains as it is and still expires, because its time
    // has been set already.
    if (!lpPhysics || !lpVS)
        return bTaken;
    lpPhysics->AddActor(lpPiece->hActor, lpVS->kPosition, lpVS->kRight, lpVS->kUp, lpVS->kFront);
    if (!lpPiece->hActor.IsValid())
        return bTaken;
    kLevel.AddJointSphere(lpPiece->GetEntity()->lpEntities, *lpVS, lpPiece->hActor);
    lpPiece->hActor->Create(0);
    // The upward part starts at the randomness value: 0.4 gives 0.4 to 1.0, so pieces fly up and
    // sideways rather than into the ground.
    const float fUp = kData.fSpeedRandomness + Math_GetRand() * (1.0f - kData.fSpeedRandomness);
    const CMath_Vector3 vDirection(Math_GetNegRand(), fUp, Math_GetNegRand());
    const float fSpeed = kData.fSpeedMin + Math_GetRand() * std::max(0.0f, kData.fSpeedMax - kData.fSpeedMin);
    const float fLength = Magnitude(vDirection);
    // Dividing by the length makes the drawn speed the actual speed in whatever direction was
    // drawn; a zero vector has no direction and is left alone.
    if (fLength > 0.0f)
        lpPiece->hActor->SetLinearVelocity(vDirection * (fSpeed / fLength));
    return bTaken;
}

// --- queued events -------------------------------------------------------------------

Result CKyr_World::_ExecuteEvent(SEvent* lpEvent)
{
    if (!lpEvent)
        return Res_Error;
    switch (lpEvent->dwKind)
    {
        case Event_MeleeAttack: return _Event_Melee(*lpEvent);
        case Event_DirectDamage: return _Event_DirectDamage(*lpEvent);
        case Event_AttackResult: {
            SKyr_AttackResult* lpResult = static_cast<SKyr_AttackResult*>(lpEvent->lpData);
            // The event may have waited in the queue while either creature was removed, so both
            // pointers are checked before they are used.
            if (lpResult && kLevel.IsDynamicEntityValid(lpResult->lpAttacker) &&
                kLevel.IsDynamicEntityValid(lpResult->lpDefender))
            {
                Combat_ResolveAttack(lpResult->lpAttacker, lpResult->lpDefender, *lpResult);
                _Combat_ApplyOnHitEffects(lpResult->lpAttacker, lpResult->lpDefender);
            }
            // The event owns the result, and it is freed here even if a creature is gone. Clearing
            // the pointer afterwards keeps the event from referring to deleted memory.
            delete lpResult;
            lpEvent->lpData = nullptr;
            return Res_Ok;
        }
        case Event_MissSound: PlayRandMissSound(nullptr); return Res_Ok;
        default: return Res_Ok;
    }
}

Result CKyr_World::_Event_Melee(SEvent& kEvent)
{
    CKyr_DynamicEntity* lpDefender = kLevel.GetDynamicEntityByID(kEvent.qwEntity);
    // The queued event stores identifiers, so a creature that has gone in the meantime shows up as
    // null. The attacker is in parameter 3 here but in parameter 2 for direct damage.
    CKyr_DynamicEntity* lpAttacker = kLevel.GetDynamicEntityByID(kEvent.dwParameter3);
    if (!lpDefender || !lpAttacker)
        return Res_Error;
    kLevel.GetModifiedCreatureData(lpDefender, kDefenderScratch, nullptr, kPlayerData);
    kLevel.GetModifiedCreatureData(lpAttacker, kAttackerScratch, &kDefenderScratch, kPlayerData);
    SKyr_AttackResult kResult = SKyr_AttackResult();
    if (kRules.Combat_CalculateAttack(lpAttacker, kAttackerScratch, lpDefender, kDefenderScratch, kResult, 1) == Res_Ok)
    {
        Combat_ResolveAttack(lpAttacker, lpDefender, kResult);
        // Read after the resolution, but from the result's own flag: the point is given when the
        // computed attack itself was marked as the kill.
        if ((lpAttacker->GetFlags() & CKyr_Entity::Flag_LocalPlayer) &&
            (kResult.dwFlags & SKyr_AttackResult::Flag_Killed))
            kPlayerData.IncreaseAchievementPoints(AchievementLocalKill, 1, this);
    }
    _Combat_ApplyOnHitEffects(lpAttacker, lpDefender);
    return Res_Ok;
}

Result CKyr_World::_Event_DirectDamage(SEvent& kEvent)
{
    CKyr_DynamicEntity* lpDefender = kLevel.GetDynamicEntityByID(kEvent.qwEntity);
    CKyr_DynamicEntity* lpAttacker = kLevel.GetDynamicEntityByID(kEvent.dwParameter2);
    if (!lpDefender || !lpAttacker)
        return Res_Error;
    CDataBase_CreatureData* lpData = lpDefender->GetCreatureData();
    if (!lpData)
        return Res_Ok;
    // The unsigned parameter is limited to the int range first, so a huge value cannot turn into
    // negative damage and heal the defender.
    const int iDamage = ClampInt(static_cast<long long>(kEvent.dwParameter3), 0, 2147483647);
    // Damage equal to the remaining health kills: 30 against 30 goes on to the kill, while 29 just
    // lowers the health and shows no number.
    if (iDamage < lpData->iHealth)
    {
        lpData->AddHealth(-iDamage);
        return Res_Ok;
    }
    lpData->iHealth = 0;
    if (lpDefender->GetAI())
        lpDefender->GetAI()->dwThinkNow = 1;
    // This path bypasses Combat_ResolveAttack, so it builds the result for the kill itself; no
    // blood, reaction or detached parts follow from here.
    SKyr_AttackResult kResult = SKyr_AttackResult();
    kResult.dwFlags = SKyr_AttackResult::Flag_Killed;
    kResult.iDamage = iDamage;
    kResult.lpAttacker = lpAttacker;
    kResult.lpDefender = lpDefender;
    _ExecuteKilledCreature(lpAttacker, lpDefender, &kResult);
    _Combat_ShowNumber(lpDefender, iDamage, 3.0f, 0);
    return Res_Ok;
}

// --- the rules' messages -----------------------------------------------------------------

Result CKyr_World::_Combat_HandleRulesMessage(unsigned long dwType, void* lpData)
{
    // Message 0: an effect left the creature of this record dead.
    CDataBase_CreatureData* lpRecord = static_cast<CDataBase_CreatureData*>(lpData);
    // The record's entity pointer is checked against the level before use. Other message types are
    // accepted and ignored.
    if (dwType != 0 || !lpRecord || !kLevel.IsDynamicEntityValid(lpRecord->lpEntity))
        return Res_Ok;
    return _ExecuteKilledCreature(nullptr, lpRecord->lpEntity, nullptr);
}
