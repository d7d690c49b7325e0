// The world's creature spawning: from emitters (sector activation, scripts,
// restored saves), custom spawns, the on-damage actions of an emitter's
// creature, the area queries and the item-generation entry points.
#include "ulmex_kyr_world.h"

#include "core_file_saver.h"
#include "core_system_console.h"
#include "core_system_loglevels.h"
#include "core_system_text.h"
#include "ulmex_kyr_database_creature.h"
#include "ulmex_kyr_database_iteminstance.h"

#include <cmath>
#include <cstdlib>

namespace
{
// Decides when an emitter may produce a creature, puts that creature into kLevel and equips it,
// and later runs the emitter's reactions to health changes. Sector activation and spawning by name
// both go through _SpawnCreaturesFromEmitter, which asks _EmitterMaySpawn, adds the entity under a
// new identifier, finds it again by that identifier, then dresses it, scales it and gives it
// effects. The emitter index kept in the AI node ties a creature to its emitter; the count of
// living creatures, the lookup by name and the on-damage records all depend on it. Area queries
// work on the same entity list, and item requests are handed to kRules.
const wchar_t* const GuardianCreature = L"gamedata\\kyr\\creatures\\level_a\\kordelis.creature";
// Added to the height of a local copy of the placement in each spawn path, so the emitter's own
// vector space is not changed and callers of SpawnCustomCreature pass the unraised position.
const float SpawnLift = 0.6f;
// Marker value, tested for exact equality in _EmitterMaySpawn: an emitter whose fLastKillTime
// holds it has no kill to wait for. It is 2 to the power 32, which a float holds exactly, so the
// comparison is reliable.
const float NeverKilled = 4294967296.0f;

// The result is added to fLastKillTime and compared with GetSystemTime, so it must stay in the
// unit of that clock. Settings from 3 upwards share the shortest delay.
float RespawnDelay(unsigned long dwSetting)
{
    switch (dwSetting)
    {
        case 0: return 75000.0f;
        case 1: return 60000.0f;
        case 2: return 45000.0f;
        default: return 30000.0f;
    }
}

// Percent of a value for the settings 0, 2 and 3 (1 and others keep it),
// fractions dropped, at least 1.
int Scaled(int iValue, unsigned long dwSetting, int iLow, int iHigh, int iTop)
{
    // The product is formed in 64 bits because it can pass the int range before the division:
    // 10000000 * 250 is 2500000000. With setting 0 and 50 percent, 75 becomes 3750 / 100 = 37.
    long long q = iValue;
    if (dwSetting == 0)
        q = q * iLow / 100;
    else if (dwSetting == 2)
        q = q * iHigh / 100;
    else if (dwSetting == 3)
        q = q * iTop / 100;
    else
        return iValue;
    // A small value must not vanish: 1 at 50 percent gives 0 and is raised to 1. Zero and negative
    // inputs also come out as 1 here, while the unscaled settings return them as they are.
    return q < 1 ? 1 : static_cast<int>(q);
}

// Callers use this before they dereference GetEmitter with the stored index. Entities without an
// AI node fail, and so do custom spawns, which carry the index -1.
int ValidEmitterIndex(const CKyr_DynamicEntity* lpEntity, unsigned long dwEmitters)
{
    const CKyr_DynamicEntity::AINode* lpAI = lpEntity->GetAI();
    return lpAI && lpAI->iEmitter >= 0 && static_cast<unsigned long>(lpAI->iEmitter) < dwEmitters;
}

// Leaves the root out; the caller compares with the squared radius instead.
float SquaredDistance(const CMath_Vector3& a, const CMath_Vector3& b)
{
    CMath_Vector3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}
} // namespace

// --- the tests ----------------------------------------------------------------

int CKyr_World::_EmitterMaySpawn(unsigned long dwEmitter, CKyr_CreatureEmitter& kEmitter, int bRespawn, int bForced)
{
    // The living creatures are counted afresh from the level on each call, so no counter has to be
    // kept in step when one dies or is removed. Entities that are still listed but inactive do not
    // count.
    unsigned long dwAlive = 0;
    for (unsigned long i = 0; i < kLevel.GetNumDynamicEntities(); ++i)
    {
        CKyr_DynamicEntity* lpEntity = kLevel.GetDynamicEntityByIndex(i);
        if (lpEntity->IsActive() && lpEntity->GetAI() && lpEntity->hCreature.IsValid() &&
            lpEntity->GetAI()->iEmitter == static_cast<int>(dwEmitter))
            ++dwAlive;
    }
    const unsigned long dwFlags = kEmitter.dwFlags;
    // Flag_AttackHidden refuses even a forced spawn, and Flag_Unique does so after the first kill.
    // Flag_ScriptSpawn is the only one of the three that bForced overrides.
    if ((dwFlags & CKyr_CreatureEmitter::Flag_AttackHidden) ||
        ((dwFlags & CKyr_CreatureEmitter::Flag_ScriptSpawn) && !bForced) ||
        ((dwFlags & CKyr_CreatureEmitter::Flag_Unique) && kEmitter.dwKills > 0))
        return 0;
    CDataBase_Creature* lpDefinition = kEmitter.hCreature;
    // The wait applies only when the caller sets bRespawn, as sector activation does; spawning by
    // name skips it. With setting 0 and a last kill at 100000, the emitter is refused until the
    // clock reaches 175000.
    if (lpDefinition && bRespawn && lpDefinition->GetRespawnRate() > 0 && kEmitter.fLastKillTime != NeverKilled &&
        kEmitter.fLastKillTime + RespawnDelay(kPlayerData.GetCreatureRespawnRate()) > kPlayerData.GetSystemTime())
        return 0;
    if (lpDefinition)
    {
        // Day is 6 < hour <= 20 here (the attacks' day test differs).
        const int bDay = fCurrentHour > 6.0f && fCurrentHour <= 20.0f;
        // The two bits are independent: a definition with both passes at any hour, one with
        // neither is refused at any hour. By the limits above, 6.0 still counts as night and 20.0
        // still as day.
        const unsigned long dwTime =
            lpDefinition->GetSpawnFlags() & (CDataBase_Creature::Spawn_Day | CDataBase_Creature::Spawn_Night);
        const int bSuits = bDay ? (dwTime & CDataBase_Creature::Spawn_Day) : (dwTime & CDataBase_Creature::Spawn_Night);
        if (!bSuits)
            return 0;
    }
    // Keeps a sector that is activated again from doubling a creature that is still alive. A
    // forced spawn may add another one to the same emitter.
    if (dwAlive > 0 && !bForced)
        return 0;
    // Once the final dungeon is unlocked, an emitter of this creature file stays empty, forced or
    // not.
    if (kPlayerData.GetFinalDungeonUnlocked() && CompareStrings(kEmitter.kCreatureFile.Get(), GuardianCreature))
        return 0;
    return 1;
}

// --- spawning -------------------------------------------------------------------

void CKyr_World::_DressSpawnedCreature(CKyr_DynamicEntity* lpEntity, CDataBase_Creature* lpDefinition, int iEmitter,
                                       int iGroup, const CSys_String* lpScript, int bRebuild)
{
    if (!(lpDefinition->GetSpawnFlags() & CDataBase_Creature::Spawn_Invisible))
        lpEntity->CreatePhysicsController(&kLevel, 0.5f, 1.0f);
    // The node must exist before _ApplyDifficulty runs, since that method reads the group from it
    // and does nothing without one.
    if (CKyr_DynamicEntity::AINode* lpAI = kLevel.CreateDynamicEntityAIData(lpEntity))
    {
        lpAI->iGroup = iGroup;
        lpAI->iEmitter = iEmitter;
    }
    // With bRebuild 0, or without creature data, the tree made when the entity was added stays in
    // use.
    CDataBase_CreatureData* lpData = bRebuild ? lpEntity->GetCreatureData() : nullptr;
    if (lpData)
    {
        // The rebuild makes a new tree: the placement is carried over.
        const CMath_VectorSpace vs = lpEntity->vsPlacement;
        // Takes the address of the tree pointer, so the tree may be a different one afterwards, or
        // none. Do not keep an older copy of lpEntity->lpEntity across this call; the test below
        // reads it again.
        kLevel.UpdateEntity(lpData, &lpEntity->lpEntity, lpEntity, lpDefinition);
        lpEntity->vsPlacement = vs;
        if (lpEntity->lpEntity)
        {
            *lpEntity->lpEntity->GetVectorSpace() = vs;
            *lpEntity->lpEntity->GetGlobalVectorSpace() = vs;
            CMath_VectorSpace kIdentity;
            kIdentity.Reset();
            lpEntity->lpEntity->MoveTime(0.016f, &kIdentity);
        }
    }
    // A script needs a tree to run on, so an entity without one gets none even if the emitter
    // names a script. Custom spawns pass a null script and skip this block.
    if (lpScript && !lpScript->IsClear() && lpEntity->lpEntity)
    {
        // The order matters: message 6 goes to the tree before the script is created, while 5, 3
        // and 7 go to the script data, which is fetched only after CreateScriptData has been
        // called.
        kLevel.SendMessageToParent(6, 0, lpEntity->lpEntity);
        lpEntity->CreateScript(GetScriptSystem(), lpScript->Get());
        lpEntity->CreateScriptData(GetScriptSystem());
        for (unsigned long dwMessage : {5ul, 3ul, 7ul})
            kLevel.SendMessageToParent(dwMessage, 0, lpEntity->GetScriptData());
    }
}

// Scales the creature's own record, not the shared definition. It must run once per spawn, because
// a second call would scale the scaled values again: 200 health at setting 3 becomes 500, then
// 1250. Creatures in groups 0 and -1 keep their values, and _SpawnCreature does not call it for
// restored ones.
void CKyr_World::_ApplyDifficulty(CKyr_DynamicEntity* lpEntity)
{
    CDataBase_CreatureData* lpData = lpEntity->GetCreatureData();
    if (!lpData || !lpEntity->GetAI() || lpEntity->GetAI()->iGroup == 0 || lpEntity->GetAI()->iGroup == -1)
        return;
    // Current health and mana are refilled from the new maxima, otherwise a creature raised from
    // 200 to 500 would start with its old amount. Health and faith have separate settings and
    // separate percentages.
    lpData->iHealthMax = Scaled(lpData->iHealthMax, kPlayerData.GetTotalMonsterHealth(), 50, 150, 250);
    lpData->SetHealth(lpData->iHealthMax);
    lpData->SetManaMax(Scaled(lpData->GetManaMax(), kPlayerData.GetTotalMonsterFaith(), 75, 125, 150));
    lpData->SetMana(lpData->GetManaMax());
}

// Gives the entity its own node for each effect of the definition. If a node cannot be created,
// that effect is left out and the loop goes on with the next.
void CKyr_World::_AddDefinitionEffects(CKyr_DynamicEntity* lpEntity, CDataBase_Creature* lpDefinition)
{
    if (!lpDefinition->GetHasEffect())
        return;
    for (unsigned long i = 0; i < lpDefinition->GetNumEffects(); ++i)
        if (CKyr_DynamicEntity::EffectNode* lpNode = kLevel.CreateDynamicEntityEffectData(lpEntity))
            lpNode->kEffect = *lpDefinition->GetEffect(i);
}

// A refused spawn, an unknown emitter and a failed add all return Res_Ok; the one error is a
// creature definition that is still missing after the load. The result therefore does not tell
// whether a creature appeared.
Result CKyr_World::_SpawnCreaturesFromEmitter(unsigned long dwEmitter, int bRespawn, int bForced)
{
    CKyr_CreatureEmitter* lpEmitter = kAISystem.GetEmitter(dwEmitter);
    if (!lpEmitter || !_EmitterMaySpawn(dwEmitter, *lpEmitter, bRespawn, bForced))
        return Res_Ok;
    const unsigned long long qwID = kLevel.GetUniqueDynamicEntityID();
    CMath_VectorSpace vs = lpEmitter->kVectorSpace;
    vs.kPosition.y += SpawnLift;
    // The first spawn loads the definition into the emitter's handle, and later spawns reuse it.
    // That is also why _EmitterMaySpawn can meet a null definition and then skips its respawn and
    // hour tests.
    if (!lpEmitter->hCreature.IsValid())
        kCreatureManager.CreateResource(lpEmitter->hCreature, lpEmitter->kCreatureFile.Get(), 0, 3);
    else
        lpEmitter->hCreature->LoadAnimationSounds();
    if (lpConsole)
        lpConsole->Write(0xFFFFFFFFul, L"creature spawned: [%s]", lpEmitter->kCreatureFile.Get());
    CDataBase_Creature* lpDefinition = lpEmitter->hCreature;
    if (!lpDefinition)
        return Res_Error;
    // AI type 1 faces a random direction. Right and front are turned by the same angle about the
    // vertical axis, which keeps them at right angles. For a quarter turn (c = 0, s = 1) right
    // (1,0,0) becomes (0,0,-1) and front (0,0,1) becomes (1,0,0).
    if (lpDefinition->GetAIType() == 1)
    {
        const float a = (static_cast<float>(rand()) / static_cast<float>(RAND_MAX)) * 6.2831855f;
        const float c = std::cos(a), s = std::sin(a);
        const CMath_Vector3 r = vs.kRight, f = vs.kFront;
        vs.kRight = CMath_Vector3(r.x * c + r.z * s, r.y, -r.x * s + r.z * c);
        vs.kFront = CMath_Vector3(f.x * c + f.z * s, f.y, -f.x * s + f.z * c);
    }
    if (kLevel.AddDynamicEntityFromDataBase(lpEmitter->hCreature, qwID, vs) != Res_Ok)
        return Res_Ok;
    CKyr_DynamicEntity* lpEntity = kLevel.GetDynamicEntityByID(qwID);
    if (!lpEntity)
        return Res_Ok;
    // The definition's AI type doubles as the AI group, so type 1 creatures land in group 1, the
    // only group whose health changes CreatureHealthChanged acts on.
    _DressSpawnedCreature(lpEntity, lpDefinition, static_cast<int>(dwEmitter), lpDefinition->GetAIType(),
                          &lpEmitter->kScript);
    lpEntity->SetAnimationState(6, 0);
    if (lpEntity->GetAI())
        lpEntity->GetAI()->dwState = 4;
    lpEntity->UpdateAnimation();
    kLevel.ResetAnimationBlending(lpEntity, 1);
    // Has to follow the dressing, which creates the AI node and sets the group tested there.
    _ApplyDifficulty(lpEntity);
    _AddDefinitionEffects(lpEntity, lpDefinition);
    // The placement is read back from the tree at the end, so that entity and tree agree on where
    // the creature stands.
    if (lpEntity->lpEntity)
        lpEntity->vsPlacement = *lpEntity->lpEntity->GetGlobalVectorSpace();
    return Res_Ok;
}

// Checks every emitter's position against the sector, so the cost grows with the number of
// emitters and not with the size of the sector. Respawn waits are respected and nothing is forced.
Result CKyr_World::_SpawnCreaturesInSector(int iColumn, int iRow)
{
    for (unsigned long i = 0; i < kAISystem.GetNumEmitters(); ++i)
    {
        // Emitters whose position cannot be mapped to a sector are skipped because the result is
        // tested as well as the indices.
        int c = -1, r = -1;
        if (kWorldInitData.GetVectorInfo(kAISystem.GetEmitter(i)->kVectorSpace.kPosition, c, r) == Res_Ok &&
            c == iColumn && r == iRow)
            _SpawnCreaturesFromEmitter(i, 1, 0);
    }
    return Res_Ok;
}

// Several emitters may share a name, and each of them spawns. The spawn is forced, so script-only
// emitters respond and a living creature does not block it. Res_Ok is returned even when no name
// matches.
Result CKyr_World::SpawnCreatureFromNamedEmitter(const wchar_t* lpName)
{
    for (unsigned long i = 0; i < kAISystem.GetNumEmitters(); ++i)
        if (CompareStrings(kAISystem.GetEmitter(i)->GetName(), lpName))
            _SpawnCreaturesFromEmitter(i, 0, 1);
    return Res_Ok;
}

// The name compared is the emitter's, not one held by the creature. The first match in the level's
// order wins, and on failure lppOut is left as it was, so callers must check the result.
Result CKyr_World::GetNamedCreature(const wchar_t* lpName, CKyr_DynamicEntity** lppOut)
{
    for (unsigned long i = 0; i < kLevel.GetNumDynamicEntities(); ++i)
    {
        CKyr_DynamicEntity* lpEntity = kLevel.GetDynamicEntityByIndex(i);
        if (!lpEntity->hCreature.IsValid() || !ValidEmitterIndex(lpEntity, kAISystem.GetNumEmitters()))
            continue;
        if (CompareStrings(kAISystem.GetEmitter(lpEntity->GetAI()->iEmitter)->GetName(), lpName))
        {
            if (lppOut)
                *lppOut = lpEntity;
            return Res_Ok;
        }
    }
    return Res_Error;
}

// Spawns under an identifier chosen by the caller. The tests of _EmitterMaySpawn, the difficulty
// scaling and the definition's effects are all left out. Unlike the other spawn paths it reports
// each failure as Res_Error, with *lppOut already null.
Result CKyr_World::_SpawnCreature(unsigned long dwEmitter, const unsigned long long& qwID, CKyr_DynamicEntity** lppOut)
{
    if (lppOut)
        *lppOut = nullptr;
    CKyr_CreatureEmitter* lpEmitter = kAISystem.GetEmitter(dwEmitter);
    if (!lpEmitter)
        return Res_Error;
    // A taken identifier would add a second entity under it, and the lookup
    // would dress the living one again.
    if (kLevel.GetDynamicEntityByID(qwID))
    {
        if (Log)
            Log->Write(Log_Error, L"Kyr::CKyr_World: creature %u of emitter %u is already in the level",
                       static_cast<unsigned int>(qwID), static_cast<unsigned int>(dwEmitter));
        return Res_Error;
    }
    CMath_VectorSpace vs = lpEmitter->kVectorSpace;
    vs.kPosition.y += SpawnLift;
    if (!lpEmitter->hCreature.IsValid())
        kCreatureManager.CreateResource(lpEmitter->hCreature, lpEmitter->kCreatureFile.Get(), 0, 3);
    CDataBase_Creature* lpDefinition = lpEmitter->hCreature;
    if (!lpDefinition || kLevel.AddDynamicEntityFromDataBase(lpEmitter->kCreatureFile.Get(), qwID, vs) != Res_Ok)
        return Res_Error;
    CKyr_DynamicEntity* lpEntity = kLevel.GetDynamicEntityByID(qwID);
    if (!lpEntity)
        return Res_Error;
    // The tree is not rebuilt here: the saved creature data comes next,
    // and the record's reader dresses the creature once from it.
    _DressSpawnedCreature(lpEntity, lpDefinition, static_cast<int>(dwEmitter), lpDefinition->GetAIType(),
                          &lpEmitter->kScript, 0);
    kLevel.ResetAnimationBlending(lpEntity, 1);
    if (lppOut)
        *lppOut = lpEntity;
    return Res_Ok;
}

// Spawns a creature that belongs to no emitter; the definition is loaded into the caller's handle.
// Failures also return Res_Ok, so the pointer in lppOut is the only sign of success. Difficulty
// scaling is not applied.
Result CKyr_World::SpawnCustomCreature(CDataBase_CreatureHandle& hCreature, const wchar_t* lpFile,
                                       CMath_VectorSpace kPlacement, CKyr_DynamicEntity** lppOut)
{
    if (lppOut)
        *lppOut = nullptr;
    const unsigned long long qwID = kLevel.GetUniqueDynamicEntityID();
    kPlacement.kPosition.y += SpawnLift;
    kCreatureManager.CreateResource(hCreature, lpFile, 0, 3);
    CDataBase_Creature* lpDefinition = hCreature;
    if (!lpDefinition || kLevel.AddDynamicEntityFromDataBase(hCreature, qwID, kPlacement) != Res_Ok)
        return Res_Ok;
    CKyr_DynamicEntity* lpEntity = kLevel.GetDynamicEntityByID(qwID);
    if (!lpEntity)
        return Res_Ok;
    // Emitter -1 fails ValidEmitterIndex, so with that index the creature triggers no on-damage
    // records and GetNamedCreature passes over it. It starts in group 1.
    _DressSpawnedCreature(lpEntity, lpDefinition, -1, 1, nullptr);
    _AddDefinitionEffects(lpEntity, lpDefinition);
    kLevel.ResetAnimationBlending(lpEntity, 1);
    if (lppOut)
        *lppOut = lpEntity;
    return Res_Ok;
}

// --- health changes ----------------------------------------------------------------

CKyr_DynamicEntity* CKyr_World::_ShowOnDamageEffect(CKyr_DynamicEntity* lpEntity,
                                                    const CKyr_CreatureEmitter::SOnDamage& kRecord)
{
    // A record without both names shows nothing; its action still runs.
    if (kRecord.kEntity.IsClear() || kRecord.kAnimation.IsClear())
        return nullptr;
    TGraph<CSys_DataNode> kGraph;
    if (kGraph.LoadFromFile(kRecord.kEntity.Get(), nullptr) != Res_Ok)
    {
        if (Log)
            Log->Write(Log_Error, L"Kyr::CKyr_World: on-damage effect entity not loaded (%s)", kRecord.kEntity.Get());
        return nullptr;
    }
    CEngine_AnimationSetRef hAnimation;
    // The animation may be missing: if it does not load, the effect entity is added with a null
    // animation set.
    if (CEngine_Animation_System* lpAnimations = kLevel.GetAnimationSystem())
        lpAnimations->CreateResource(hAnimation, kRecord.kAnimation.Get(), 0, 3);
    CMath_VectorSpace vs = lpEntity->lpEntity ? *lpEntity->lpEntity->GetVectorSpace() : lpEntity->vsPlacement;
    CKyr_DynamicEntity* lpEffect = kLevel.AddDynamicEntity(kGraph, kLevel.GetUniqueDynamicEntityID(), vs, 0,
                                                           hAnimation.IsValid() ? &hAnimation : nullptr);
    // Released before the null test, so the local reference is dropped whether or not the entity
    // was added.
    hAnimation.Destroy();
    if (!lpEffect)
        return nullptr;
    lpEffect->SetSpeedEx(CMath_Vector3(0.0f, 0.0f, 0.0f));
    lpEffect->SetCreationDelay(0.0f);
    // The flag is added to those already set. The only caller ignores the returned pointer, so
    // nothing here removes the effect later.
    lpEffect->SetFlags(lpEffect->GetFlags() | CKyr_Entity::Flag_DestroyOnAnimEnd);
    lpEffect->SetUpdatedEveryFrame(1);
    return lpEffect;
}

void CKyr_World::_RunOnDamage(CKyr_DynamicEntity* lpEntity, CKyr_CreatureEmitter& kEmitter,
                              const CKyr_CreatureEmitter::SOnDamage& kRecord)
{
    typedef CKyr_CreatureEmitter::SOnDamage SOnDamage;
    const unsigned long dwCount = kEmitter.kLocations.GetNumItems();
    // iParameter is used as an index into the emitter's locations. The sign is tested before the
    // cast, and the actions that name a fixed location do nothing when it is out of range.
    const bool bInRange = kRecord.iParameter >= 0 && static_cast<unsigned long>(kRecord.iParameter) < dwCount;
    // Shown before the action, so that a teleport leaves the effect at the place the creature
    // departs from.
    _ShowOnDamageEffect(lpEntity, kRecord);
    switch (kRecord.dwAction)
    {
        case SOnDamage::Action_RandomTeleport:
        case SOnDamage::Action_LocationTeleport: {
            const bool bRandom = kRecord.dwAction == SOnDamage::Action_RandomTeleport;
            // A random choice needs at least one location, since rand() % 0 is undefined. With 3
            // locations, a rand() of 7 picks index 1.
            if (bRandom ? dwCount == 0 : !bInRange)
                return;
            const CMath_Vector3 p = *kEmitter.kLocations[bRandom ? rand() % dwCount : kRecord.iParameter];
            lpEntity->UpdatePosition(p, 1);
            return;
        }
        case SOnDamage::Action_SpawnCreature:
        case SOnDamage::Action_SpawnCreatureOnAnyDamage: {
            const bool bRandom = kRecord.dwAction == SOnDamage::Action_SpawnCreatureOnAnyDamage;
            if (bRandom ? dwCount == 0 : !bInRange)
                return;
            // The direction comes from the emitter and only the position from the location.
            // SpawnCustomCreature adds the height.
            CMath_VectorSpace vs = kEmitter.kVectorSpace;
            vs.kPosition = *kEmitter.kLocations[bRandom ? rand() % dwCount : kRecord.iParameter];
            CDataBase_CreatureHandle hSpawn;
            CKyr_DynamicEntity* lpSpawn = nullptr;
            SpawnCustomCreature(hSpawn, kRecord.kObject.Get(), vs, &lpSpawn);
            // SpawnCustomCreature returns Res_Ok on failure too, so the pointer is tested instead
            // of the result.
            if (lpSpawn)
                lpSpawn->SetAIGroup(1);
            return;
        }
        default: return;
    }
}

Result CKyr_World::CreatureHealthChanged(CKyr_DynamicEntity* lpEntity, int iOld, int iNew)
{
    // Any missing link ends quietly with Res_Ok. The index check has to pass before the emitter is
    // dereferenced below.
    if (!bInitialized || iOld == iNew || !lpEntity || !lpEntity->GetCreatureData() || !lpEntity->GetAI() ||
        lpEntity->GetAI()->iGroup != 1 || !lpEntity->hCreature.IsValid() ||
        !ValidEmitterIndex(lpEntity, kAISystem.GetNumEmitters()))
        return Res_Ok;
    CKyr_CreatureEmitter& kEmitter = *kAISystem.GetEmitter(lpEntity->GetAI()->iEmitter);
    for (unsigned long i = 0; i < kEmitter.kOnDamage.GetNumItems(); ++i)
    {
        const CKyr_CreatureEmitter::SOnDamage& kRecord = *kEmitter.kOnDamage[i];
        // True when the change crosses the threshold downwards, landing on it included. With
        // iHealth 50, a drop from 60 to 50 passes and the next from 50 to 40 does not. One large
        // hit can pass several records, which then run in list order.
        const bool bPassed = iNew <= kRecord.iHealth && kRecord.iHealth < iOld;
        if (bPassed || kRecord.dwAction == CKyr_CreatureEmitter::SOnDamage::Action_SpawnCreatureOnAnyDamage)
            _RunOnDamage(lpEntity, kEmitter, kRecord);
    }
    return Res_Ok;
}

// --- areas ----------------------------------------------------------------------------

// 1 with the entity's group: its AI group, or 0 for the local player
// without AI; 0 for other entities without AI.
int CKyr_World::_AreaGroupOf(CKyr_DynamicEntity* lpEntity, int& iGroup)
{
    if (lpEntity->GetAI())
    {
        iGroup = lpEntity->GetAI()->iGroup;
        return 1;
    }
    if (lpEntity == kLevel.GetDynamicEntityForLocalPlayer())
    {
        iGroup = 0;
        return 1;
    }
    return 0;
}

// The boundary belongs to the area: with radius 5, an offset of (3,0,4) gives 25 <= 25 and counts.
// A null entity, one without creature data and one without a group all give 0.
int CKyr_World::IsIndexedDynamicEntityCreatureInArea(unsigned long dwIndex, const CMath_Vector3& vCentre, float fRadius,
                                                     unsigned long dwGroup)
{
    CKyr_DynamicEntity* lpEntity = kLevel.GetDynamicEntityByIndex(dwIndex);
    int iGroup = 0;
    if (!lpEntity || !lpEntity->GetCreatureData() || !_AreaGroupOf(lpEntity, iGroup))
        return 0;
    return static_cast<unsigned long>(iGroup) == dwGroup &&
           SquaredDistance(lpEntity->vsPlacement.kPosition, vCentre) <= fRadius * fRadius;
}

// The area test has already established that creature data exists, which the dereference in the
// last step relies on. If no effect node can be created, the immediate part is still executed.
Result CKyr_World::SetEffectToDynamicEntitiesInArea(const CMath_Vector3& vCentre, float fRadius, unsigned long dwGroup,
                                                    CDataBase_Effect& kEffect)
{
    for (unsigned long i = 0; i < kLevel.GetNumDynamicEntities(); ++i)
    {
        if (!IsIndexedDynamicEntityCreatureInArea(i, vCentre, fRadius, dwGroup))
            continue;
        CKyr_DynamicEntity* lpEntity = kLevel.GetDynamicEntityByIndex(i);
        if (CKyr_DynamicEntity::EffectNode* lpNode = kLevel.CreateDynamicEntityEffectData(lpEntity))
            lpNode->kEffect = kEffect;
        // The effect's immediate part (direct damage) on the stored record.
        kRules.ExecuteEffectOnCreature(*lpEntity->GetCreatureData(), nullptr, kEffect, 0, 1);
    }
    return Res_Ok;
}

// --- items ------------------------------------------------------------------------------

Result CKyr_World::_Init_ItemDataBase() { return kRules.Create(L"gamedata\\kyr\\game_rules"); }

Result CKyr_World::GenerateSpecifiedItem(unsigned long dwCategory, unsigned long dwFlags, unsigned long dwMinLevel,
                                         unsigned long dwMaxLevel, unsigned long dwMinCount, unsigned long dwMaxCount,
                                         unsigned long dwRacialMaterial, unsigned long dwVariation,
                                         unsigned long dwSpecial, unsigned long dwSet,
                                         CDataBase_ItemInstance& kInstance)
{
    return kRules.GenerateSpecifiedItem(dwCategory, dwFlags, dwMinLevel, dwMaxLevel, dwMinCount, dwMaxCount,
                                        dwRacialMaterial, dwVariation, dwSpecial, dwSet, kInstance);
}

// b goes in the place of the category and a serves as both level limits, so a = 12 asks for levels
// 12 to 12. The flags are 0.
Result CKyr_World::GenerateRandomItem(unsigned long a, unsigned long b, CDataBase_ItemInstance& kInstance)
{
    return kRules.GenerateRandomItem(b, 0, 0, a, a, 1, 1, kInstance);
}

// The parameters named as unused are still passed on to kRules, in the same order.
Result CKyr_World::GenerateRandomItem(unsigned long dwCategory, unsigned long dwUnused, unsigned long dwFlags,
                                      unsigned long dwMinLevel, unsigned long dwMaxLevel, unsigned long dwUnused2,
                                      unsigned long dwUnused3, CDataBase_ItemInstance& kInstance)
{
    return kRules.GenerateRandomItem(dwCategory, dwUnused, dwFlags, dwMinLevel, dwMaxLevel, dwUnused2, dwUnused3,
                                     kInstance);
}
