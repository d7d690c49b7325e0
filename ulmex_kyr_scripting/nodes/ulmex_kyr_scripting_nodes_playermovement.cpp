// The player group's nodes on the player's body and surroundings: moving
// the player to an entity, the respawn point, resting, turning toward a
// target, the destination marker and the hair style.
//
// "An entity's position" is the position of the engine entity's vector
// space that an Entity input holds; an Entity object that holds none makes
// its node do nothing (a test then continues at "False"). A missing world,
// player, creature data or input does nothing and continues at "Out".
#include "ulmex_kyr_scripting_nodes_access.h"
#include "ulmex_kyr_scripting_nodes_player.h"

#include "core_file_saver.h"
#include "core_math_vector.h"
#include "core_system_loglevels.h"

#include <cmath>

using namespace kyrnodes;

namespace
{
// Message_ values go to SendMessageToParent, State_ values to the animation state, Cooldown_Global
// indexes the creature's fCooldowns, and Curse_NoRest is what IsCursed is asked about.
enum : unsigned long
{
    Message_DestinationMarker = 14,
    Message_TurnedToTarget = 25,
    State_Attack = 3,
    State_RestOn = 15,
    Cooldown_Global = 0,
    Curse_NoRest = 2,
};

// Player_Rest hands this to the world, and Player_IsRestPossible answers "True" only once the
// value read back is 0.01 or less, so a rest just taken tests "False".
const float RestTimeout = 300.0f;
const float RestCooldown = 5.0f;
const float RestPossibleBelow = 0.01f;
const float SpawnPointTolerance = 0.1f;

// The position of the entity an Entity input holds; false without one.
bool EntityPosition(CEngine_ScriptExecutionData& kData, unsigned long dwParam, CMath_Vector3& vOut)
{
    // On false vOut is left unwritten, so callers must leave before they use it.
    CScript_Entity::EntityNode* lpNode = kyrnodes::EntityNodeOf(kData, dwParam);
    if (!lpNode)
        return false;
    vOut = lpNode->GetVectorSpace()->kPosition;
    return true;
}

// Returns a copy, so a caller can change the frame freely; nothing reaches the player until
// UpdateVS. The placement stands in while the entity has no vector space.
CMath_VectorSpace PlayerSpace(CKyr_DynamicEntity& kPlayer)
{
    const CMath_VectorSpace* lpVS = kPlayer.GetVS();
    return lpVS ? *lpVS : kPlayer.vsPlacement;
}

// ---------------------------------------------------------------------------
// Hair
// ---------------------------------------------------------------------------
// The number of hair styles of a race and gender.
unsigned long HairStyles(unsigned long dwRace, unsigned long dwGender)
{
    static const unsigned long kStyles[3][2] = {{18, 17}, {3, 7}, {12, 12}};
    // Rows are races, columns genders. The fallback is 1 and not 0 because Player_Hair_Next
    // divides by this number; with 1 the style becomes 0.
    return dwRace < 3 && dwGender < 2 ? kStyles[dwRace][dwGender] : 1;
}

int Player_Hair_Next(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = Kyr_ScriptWorld(kData);
    CKyr_DynamicEntity* lpPlayer = Kyr_ScriptPlayer(lpWorld);
    CDataBase_CreatureData* lpCreature = lpPlayer ? lpPlayer->GetCreatureData() : nullptr;
    if (!lpCreature)
        return Out;
    const unsigned long n = HairStyles(lpCreature->cRace, lpCreature->cGender);
    // The addition is unsigned so that it wraps instead of overflowing. With 18 styles, 16 becomes
    // 17 and 17 becomes 0; a stored -1 also becomes 0.
    lpCreature->iHair = static_cast<int>((static_cast<unsigned int>(lpCreature->iHair) + 1u) % n);
    lpWorld->UpdateDynamicEntityAttachments(lpPlayer->GetID());
    return Out;
}

// ---------------------------------------------------------------------------
// Transport and respawn point
// ---------------------------------------------------------------------------
int Player_TransportToEntityLocation(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = Kyr_ScriptWorld(kData);
    CKyr_DynamicEntity* lpPlayer = Kyr_ScriptPlayer(lpWorld);
    CMath_Vector3 p;
    if (!lpPlayer || !EntityPosition(kData, 0, p))
        return Out;
    lpPlayer->SetLastVerticalHeight(-50.0f);
    // The player is put two units above the entity's position: an entity at height 3 gives height
    // 5, with x and z unchanged.
    lpPlayer->UpdatePosition(p + CMath_Vector3(0.0f, 2.0f, 0.0f), 1);
    lpWorld->SetBlockUntilStreamerIsFinished(1);
    return Out;
}

int Player_SetRespawnPoint(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = Kyr_ScriptWorld(kData);
    CMath_Vector3 p;
    // The position is stored without the lift that the transport node adds.
    // Player_IsSpawnPointOnEntity compares it with the bare entity position, so an offset here
    // larger than the tolerance would make that test fail.
    if (lpWorld && EntityPosition(kData, 0, p))
        lpWorld->SetRespawnPoint(p);
    return Out;
}

// Both ends are exclusive, and a NaN on either side fails. With b = 10, 10.05 passes and 10.2 does
// not.
bool Within(float a, float b) { return a > b - SpawnPointTolerance && a < b + SpawnPointTolerance; }

int Player_IsSpawnPointOnEntity(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = Kyr_ScriptWorld(kData);
    // "True" is the first output declared for a test, the place where the other nodes have "Out".
    if (!lpWorld)
        return True;
    CMath_Vector3 p;
    if (!EntityPosition(kData, 0, p))
        return False;
    const CMath_Vector3 r = lpWorld->GetRespawnPoint();
    // Each axis is tested by itself, so this is a box and not a distance: an offset of 0.09 on all
    // three axes passes, although the points are about 0.16 apart.
    return Within(r.x, p.x) && Within(r.y, p.y) && Within(r.z, p.z) ? True : False;
}

// ---------------------------------------------------------------------------
// Rest
// ---------------------------------------------------------------------------
// Heals to the modified maximum unless the player is down or cursed.
void HealByRest(CKyr_World& kWorld, CKyr_DynamicEntity& kPlayer, CDataBase_CreatureData& kCreature)
{
    if (kCreature.iHealth < 1 || kCreature.IsCursed(Curse_NoRest) == 1)
        return;
    CDataBase_CreatureData kModified;
    // The level works out the modified values into a local copy; any result other than 1 leaves
    // health and maximum as they were.
    if (kWorld.GetLevel()->GetModifiedCreatureData(&kPlayer, kModified, nullptr, *kWorld.GetPlayerData()) != 1)
        return;
    // The modified maximum is written into the creature's own data, so it stays there after the
    // rest.
    kCreature.iHealthMax = kModified.iHealthMax;
    kCreature.SetHealth(kCreature.iHealthMax);
}

int Player_Rest(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = Kyr_ScriptWorld(kData);
    CKyr_DynamicEntity* lpPlayer = Kyr_ScriptPlayer(lpWorld);
    CDataBase_CreatureData* lpCreature = lpPlayer ? lpPlayer->GetCreatureData() : nullptr;
    if (!lpCreature)
        return Out;
    // Cooldown, animation and timeout are set before healing is decided, so a cursed player uses
    // up the rest without gaining health. The timeout is not consulted here; a script that wants
    // it respected asks Player_IsRestPossible first.
    lpCreature->fCooldowns[Cooldown_Global] = RestCooldown;
    lpPlayer->SetAnimationState(State_RestOn, 0);
    lpWorld->SetRestTimeout(RestTimeout);
    HealByRest(*lpWorld, *lpPlayer, *lpCreature);
    return Out;
}

int Player_IsRestPossible(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = Kyr_ScriptWorld(kData);
    // Without a world the answer is "False", unlike in the spawn point test.
    return lpWorld && !(lpWorld->GetRestTimeout() > RestPossibleBelow) ? True : False;
}

// ---------------------------------------------------------------------------
// Facing and marker
// ---------------------------------------------------------------------------
// The player faces the target horizontally; a target straight above or
// below leaves the frame as it is.
void FaceTarget(CKyr_DynamicEntity& kPlayer, const CMath_Vector3& vTarget)
{
    CMath_VectorSpace vs = PlayerSpace(kPlayer);
    CMath_Vector3 d = vTarget - vs.kPosition;
    // Dropping the height difference keeps the player upright when the target stands higher or
    // lower.
    d.y = 0.0f;
    const float fLength = Magnitude(d);
    // The negated comparison also catches NaN. Dividing by a zero or non-finite length would put
    // unusable values into the player's frame.
    if (!(fLength > 0.0f) || !std::isfinite(fLength))
        return;
    // For an offset of (3, 0, 4) the length is 5 and the front becomes (0.6, 0, 0.8).
    vs.kFront = d * (1.0f / fLength);
    vs.kUp = CMath_Vector3(0.0f, 1.0f, 0.0f);
    // Needs the new front and up. Both have length 1 and are perpendicular, so the result has
    // length 1 without normalizing.
    vs.kRight = CrossProduct(vs.kUp, vs.kFront);
    kPlayer.UpdateVS(vs);
}

int Player_AnimateTowardTarget(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = Kyr_ScriptWorld(kData);
    CKyr_DynamicEntity* lpPlayer = Kyr_ScriptPlayer(lpWorld);
    if (!lpPlayer)
        return Out;
    // With no Entity object at all the turn is skipped, but the attack animation and the message
    // still follow; an object that holds no entity ends the node here.
    if (CScript_Entity* lpTarget = GetScriptObject<CScript_Entity>(kData, 0))
    {
        if (!lpTarget->GetEntity())
            return Out;
        FaceTarget(*lpPlayer, lpTarget->GetEntity()->GetVectorSpace()->kPosition);
    }
    // A player already in the attack state is not put into it a second time.
    if (lpPlayer->GetAnimationState() != State_Attack)
        lpPlayer->SetAnimationState(State_Attack, 0);
    lpWorld->SendMessageToParent(Message_TurnedToTarget, 1, nullptr);
    return Out;
}

int Player_ActivateDestinationMarker(CEngine_ScriptExecutionData& kData)
{
    CKyr_World* lpWorld = Kyr_ScriptWorld(kData);
    CScript_Bool* lpActive = GetScriptObject<CScript_Bool>(kData, 1);
    CMath_Vector3 p;
    if (!lpWorld || !lpWorld->GetLevel() || !lpActive || !EntityPosition(kData, 0, p))
        return Out;
    // The marker is placed one unit above the entity's position, so height 4 becomes 5.
    p = p + CMath_Vector3(0.0f, 1.0f, 0.0f);
    const int bActive = lpActive->Get();
    if (Log)
        Log->Write(Log_Normal, L"activation marker %f %f %f set to %d", p.x, p.y, p.z, bActive);
    // Position and active flag are both stored before the parent is told, so whoever handles the
    // message finds the new values.
    lpWorld->GetPlayerData()->SetDestinationMarker(p);
    lpWorld->GetPlayerData()->SetDestinationMarkerActive(bActive);
    lpWorld->SendMessageToParent(Message_DestinationMarker, 0, nullptr);
    return Out;
}

// ---------------------------------------------------------------------------
// Declarations
// ---------------------------------------------------------------------------
struct SMovementNode
{
    const wchar_t* lpName;
    PFN_ScriptFunction lpFunction;
    int bTest;   // "True", "False" in place of "Out"
    int bEntity; // the "Entity" input
    int bActive; // the "Active" input
};

// The flags must match what each function reads and returns: "Entity" is input 0, "Active" is
// input 1, and bTest belongs to functions that return True or False.
const SMovementNode kMovementNodes[] = {
    {L"Player_TransportToEntityLocation", Player_TransportToEntityLocation, 0, 1, 0},
    {L"Player_SetRespawnPoint", Player_SetRespawnPoint, 0, 1, 0},
    {L"Player_IsSpawnPointOnEntity", Player_IsSpawnPointOnEntity, 1, 1, 0},
    {L"Player_Rest", Player_Rest, 0, 0, 0},
    {L"Player_IsRestPossible", Player_IsRestPossible, 1, 0, 0},
    {L"Player_AnimateTowardTarget", Player_AnimateTowardTarget, 0, 1, 0},
    {L"Player_ActivateDestinationMarker", Player_ActivateDestinationMarker, 0, 1, 1},
};

CKyr_NodeDeclaration MovementDeclaration(const SMovementNode& kNode)
{
    CKyr_NodeDeclaration k(kNode.lpName, L"Functions/Game/Player");
    // The functions return an output's position, so "True" has to be declared before "False".
    if (kNode.bTest)
        k.FlowOut(L"True").FlowOut(L"False");
    else
        k.FlowOut(L"Out");
    if (kNode.bEntity)
        k.Input(L"Entity", L"Entity");
    if (kNode.bActive)
        k.Input(L"Active", L"Bool");
    return k;
}
} // namespace

void Kyr_AddPlayerMovementNodes(KyrPlayerNodes& kNodes)
{
    // Declared by hand because the table's nodes all share one folder and this one lies in a
    // subfolder.
    CKyr_NodeDeclaration kHair(L"Player_Hair_Next", L"Functions/Game/Player/Hair");
    kNodes.push_back({L"Player_Hair_Next", Player_Hair_Next, kHair.FlowOut(L"Out")});
    for (const SMovementNode& k : kMovementNodes)
        kNodes.push_back({k.lpName, k.lpFunction, MovementDeclaration(k)});
}
