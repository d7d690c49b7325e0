// Dynamic entities of the level: adding (from a graph, from the creature
// database, detached from another tree, linked to a parent), deleting,
// lookups and identifiers, pushes, the debug damage and the per-entity
// data nodes.
#include "ulmex_kyr_level.h"

#include "core_file_saver.h"
#include "core_system_language.h"
#include "core_system_loglevels.h"

#include <cstdlib>

namespace
{
typedef CEngine_EntityManager::CEM_Entity CEM_Entity;
typedef TNode<CEM_Entity> EntityNode;

// The value that stands for no identifier: the index does not store it, lookups with it return
// null, and AddDynamicEntity takes it as a request to draw a free one.
const unsigned long long kNoID = CKyr_DynamicEntity::NoID;
// Random draws before the smallest free identifier is taken instead.
const unsigned long kMaxIDDraws = 64;

// Hands the chain to its pool through its head node. The second parameter is a reference to the
// owner's own field, so the owner loses the chain in the same call.
template <class T> void FreeChain(TFactory<T>& kFactory, TNode<T>*& lpChain)
{
    if (lpChain)
        kFactory.AddObject(lpChain);
    // Without this the entity would keep pointing at nodes that the pool can hand to another
    // entity.
    lpChain = nullptr;
}

// A pooled creature node put at the head of the entity's creature chain,
// its statistics as the last entity left them; null without an entity.
CKyr_DynamicEntity::CreatureNode* TakeCreatureNode(TFactory<CKyr_Entity_Creature>& kFactory,
                                                   CKyr_DynamicEntity* lpEntity)
{
    // A null entity is turned away before the pool is asked, so no node is taken that nobody would
    // give back.
    CKyr_DynamicEntity::CreatureNode* lpNode = lpEntity ? kFactory.GetObjectW() : nullptr;
    if (!lpNode)
        return nullptr;
    // The old head is saved in the new node before the field is overwritten; the other way round
    // the rest of the chain would be lost.
    lpNode->lpNext = lpEntity->lpCreature;
    lpEntity->lpCreature = lpNode;
    return lpNode;
}
} // namespace

// ---------------------------------------------------------------------------
// The identifier index
// ---------------------------------------------------------------------------
CKyr_DynamicEntityIDs::CKyr_DynamicEntityIDs() { Clear(); }

// The map, the bits and the counter describe the same set of identifiers and have to be emptied
// together; GetSmallestFreeID trusts the counter and the bits without looking into the map.
Result CKyr_DynamicEntityIDs::Clear()
{
    kIDs.clear();
    for (unsigned long long& qw : qwDrawnBits)
        qw = 0;
    dwNumDrawnTaken = 0;
    return Res_Ok;
}

// Keeps one bit per identifier below NumDrawnIDs, 64 to a word. Identifier 130 is word 2 (130 >>
// 6), bit 2 (130 & 63). Larger identifiers are known to the map alone.
void CKyr_DynamicEntityIDs::_SetDrawnBit(unsigned long long qwID, int bTaken)
{
    if (qwID >= NumDrawnIDs)
        return;
    const unsigned long long qwBit = 1ull << (qwID & 63);
    unsigned long long& qwWord = qwDrawnBits[qwID >> 6];
    // Returns when the bit already has the wanted state. After this check the XOR is sure to flip
    // it the right way and the counter moves by exactly one per real change.
    if (((qwWord & qwBit) != 0) == (bTaken != 0))
        return;
    qwWord ^= qwBit;
    dwNumDrawnTaken += bTaken ? 1 : -1;
}

// Several entities may share an identifier. The entry remembers the first one added, which is what
// Find returns, and counts the holders; the bit is set only with the first. The entity must have
// its final identifier by now, because Remove looks the entry up by the identifier it has then.
Result CKyr_DynamicEntityIDs::Add(CKyr_DynamicEntity* lpEntity)
{
    if (!lpEntity || lpEntity->GetID() == NoID)
        return Res_Ok;
    auto kFound = kIDs.find(lpEntity->GetID());
    if (kFound != kIDs.end())
    {
        ++kFound->second.dwCount;
        return Res_Ok;
    }
    kIDs[lpEntity->GetID()] = SEntry{lpEntity, 1};
    _SetDrawnBit(lpEntity->GetID(), 1);
    return Res_Ok;
}

// Must run while the entity is still in kList at dwIndex, with the identifier it was added under.
// Example: identifier 5 is held at positions 2 and 6. Removing position 2 lowers the count to 1
// and makes the entity at 6 the one Find returns; removing position 6 instead leaves the entry
// with the entity at 2.
Result CKyr_DynamicEntityIDs::Remove(CKyr_DynamicEntity* lpEntity, TPArray<CKyr_DynamicEntity>& kList,
                                     unsigned long dwIndex)
{
    if (!lpEntity)
        return Res_Ok;
    // An entity without an identifier was not stored by Add, so it ends here as not found.
    auto kFound = kIDs.find(lpEntity->GetID());
    if (kFound == kIDs.end())
        return Res_Ok;
    SEntry& k = kFound->second;
    if (--k.dwCount == 0)
    {
        // Done before the erase, since kFound->first is read from the entry that the erase
        // destroys.
        _SetDrawnBit(kFound->first, 0);
        kIDs.erase(kFound);
        return Res_Ok;
    }
    // A holder that is not the one lookups return can go without any change but the count.
    if (k.lpFirst != lpEntity)
        return Res_Ok;
    // Looks for the next holder behind the leaving entity, so the leaving entity itself cannot be
    // chosen again.
    for (unsigned long i = dwIndex + 1; i < kList.GetNumItems(); ++i)
        if (kList[i]->GetID() == kFound->first)
        {
            k.lpFirst = kList[i];
            break;
        }
    return Res_Ok;
}

CKyr_DynamicEntity* CKyr_DynamicEntityIDs::Find(unsigned long long qwID) const
{
    if (qwID == NoID)
        return nullptr;
    auto kFound = kIDs.find(qwID);
    return kFound == kIDs.end() ? nullptr : kFound->second.lpFirst;
}

// Scans the bits word by word and skips full words. With word 0 full and only bit 0 of word 1 set,
// the result is 1 * 64 + 1 = 65. The counter saves the whole scan when no bit is free. NoID comes
// back only if the search above the drawn range finds nothing either.
unsigned long long CKyr_DynamicEntityIDs::GetSmallestFreeID() const
{
    if (dwNumDrawnTaken < NumDrawnIDs)
        for (unsigned long w = 0; w < NumDrawnIDs / 64; ++w)
            if (~qwDrawnBits[w])
                for (unsigned long b = 0; b < 64; ++b)
                    if (!(qwDrawnBits[w] & (1ull << b)))
                        return w * 64ull + b;
    // Every drawn identifier is taken: at most one more try per entity above.
    for (unsigned long long qw = NumDrawnIDs; qw < NoID; ++qw)
        if (!Find(qw))
            return qw;
    return NoID;
}

// ---------------------------------------------------------------------------
// Adding
// ---------------------------------------------------------------------------

CKyr_Level::EntityNode* CKyr_Level::_TakeDynamicRoot()
{
    CEngine_EntityManager::CEM_Industry* lpIndustry = kEntityManager.GetIndustry();
    EntityNode* lpRoot = lpIndustry ? lpIndustry->kEntities.GetObjectW() : nullptr;
    if (!lpRoot)
        return nullptr;
    // A node from the pool may still carry the links, name and placement of its last use, so they
    // are reset here. vsLocal is not among them; AddDynamicEntity sets it itself.
    lpRoot->lpIndustry = lpIndustry;
    lpRoot->lpNext = nullptr;
    lpRoot->lpEntities = nullptr;
    lpRoot->SetName(nullptr);
    lpRoot->vsGlobal.Reset();
    return lpRoot;
}

// The last common step of both ways to add an entity. It needs the root in lpEntity->lpEntity and
// the identifier already set, because the root is used without a test and the index files the
// entity under its identifier.
void CKyr_Level::_ListDynamicEntity(CKyr_DynamicEntity* lpEntity, unsigned long dwFlags)
{
    EntityNode* lpRoot = lpEntity->lpEntity;
    SetRootOwner(lpRoot, lpEntity);
    lpRoot->Activate();
    lpRoot->CalculateAABB();
    // The flags are added to those already there; dwFlags brings in Flag_Timed when the caller
    // asked for it.
    lpEntity->dwFlags |= CKyr_Entity::Flag_Dynamic | CKyr_Entity::Flag_Temporary | dwFlags;
    lpEntity->SetTime(10.0f);
    lpEntity->SetAttackVisuals(nullptr);
    kDynamicEntityIDs.Add(lpEntity);
}

CKyr_DynamicEntity* CKyr_Level::AddDynamicEntity(TGraph<CSys_DataNode>& kGraph, const unsigned long long& qwID,
                                                 CMath_VectorSpace& kSpace, int bTimed,
                                                 TResourceManager<CEngine_AnimationSet>::THandleR* lpAnimation)
{
    CKyr_DynamicEntity* lpEntity = kDynamicEntities.Add();
    if (!lpEntity)
        return nullptr;
    // No update callback is set at first; the entity starts without one whatever the caller adds
    // later.
    lpEntity->SetUpdateCallback(nullptr, nullptr);
    lpEntity->SetPhysicsSystem(GetPhysicsSystem());
    EntityNode* lpRoot = _TakeDynamicRoot();
    if (!lpRoot)
        return nullptr; // inactive and without a root: the tick deletes it
    // The loaded model hangs below the root. The root alone carries the placement, so moving the
    // entity does not touch the placement inside the model.
    lpRoot->lpEntities = kEntityManager.CreateEntityFromMemory(&kGraph);
    lpEntity->lpEntity = lpRoot;
    // Kept beside the root's own placement; _NewAINode falls back on it when an entity has no
    // root.
    lpEntity->vsPlacement = kSpace;
    lpRoot->vsLocal = kSpace;
    lpEntity->Activate();
    // The identifier has to be settled before _ListDynamicEntity enters it in the index. A caller
    // that passed kNoID learns the drawn one from the returned entity's GetID.
    lpEntity->SetID(qwID == kNoID ? GetUniqueDynamicEntityID() : qwID);
    // Exactly 1 makes the entity timed; any other value, even another nonzero one, does not.
    _ListDynamicEntity(lpEntity, bTimed == 1 ? static_cast<unsigned long>(CKyr_Entity::Flag_Timed) : 0ul);
    ActivateEntity(lpRoot, 0, nullptr);
    lpEntity->dwAnimationStateParam = 0;
    if (lpAnimation)
        _SetDynamicEntityAnimation(lpEntity, lpAnimation, 1, 1.0f, &CKyr_Level::DynamicEntityAnimationCallback, this);
    lpEntity->SetUpdatedEveryFrame(0);
    lpEntity->dwSpellOrSkillLevel = 0;
    lpEntity->AnimationInstance.SetUserData(lpEntity);
    return lpEntity;
}

Result CKyr_Level::AddDynamicEntityFromDataBase(const wchar_t* lpCreaturePath, const unsigned long long& qwID,
                                                CMath_VectorSpace& kSpace)
{
    // The filled entity is of no interest to this caller, but _AddCreatureFromPath needs a place
    // to put it.
    CKyr_DynamicEntity* lpFilled = nullptr;
    return _AddCreatureFromPath(lpCreaturePath, qwID, kSpace, 1, lpFilled);
}

Result CKyr_Level::AddDynamicEntityFromDataBaseUnfilled(const wchar_t* lpCreaturePath, const unsigned long long& qwID,
                                                        CMath_VectorSpace& kSpace, CKyr_DynamicEntity*& lpUnfilled)
{
    // Leaves the statistics to the caller. lpUnfilled can be null even with Res_Ok, when no
    // creature node was to be had, so the pointer has to be tested and not just the result.
    return _AddCreatureFromPath(lpCreaturePath, qwID, kSpace, 0, lpUnfilled);
}

Result CKyr_Level::_AddCreatureFromPath(const wchar_t* lpCreaturePath, const unsigned long long& qwID,
                                        CMath_VectorSpace& kSpace, int bFill, CKyr_DynamicEntity*& lpSpawned)
{
    lpSpawned = nullptr;
    if (!lpCreatureManager)
        return Res_Error;
    CDataBase_CreatureHandle hCreature;
    // The result of the load is not looked at here; a failed load shows up in _AddCreature as a
    // handle without a creature.
    lpCreatureManager->CreateResource(hCreature, lpCreaturePath, 0, 3);
    const Result r = _AddCreature(hCreature, qwID, kSpace, bFill, lpSpawned);
    // Releases the local handle on success and failure alike; a spawned entity has been given its
    // own in hCreature.
    hCreature.Destroy();
    return r;
}

Result CKyr_Level::AddDynamicEntityFromDataBase(CDataBase_CreatureHandle& hCreature, const unsigned long long& qwID,
                                                CMath_VectorSpace& kSpace)
{
    CKyr_DynamicEntity* lpFilled = nullptr;
    return _AddCreature(hCreature, qwID, kSpace, 1, lpFilled);
}

Result CKyr_Level::FillCreatureDataFromTemplate(CKyr_DynamicEntity* lpEntity)
{
    // Needs both the template, from the entity's handle, and a creature node to write to; without
    // either nothing is changed.
    CDataBase_Creature* lpCreature = lpEntity ? static_cast<CDataBase_Creature*>(lpEntity->hCreature) : nullptr;
    if (!lpCreature || !lpEntity->lpCreature)
        return Res_Error;
    CDataBase_CreatureData& k = lpEntity->lpCreature->kCreatureData;
    // Copies the whole record, including the template's own entity and world pointers. The lines
    // below must therefore come after it, or the record would not point back at this entity.
    // Experience starts at 0 whatever the template holds.
    k = lpCreature->GetCreatureData();
    k.iExperience = 0;
    k.lpEntity = lpEntity;
    k.lpWorld = lpWorld;
    return Res_Ok;
}

Result CKyr_Level::_AddCreature(CDataBase_CreatureHandle& hCreature, const unsigned long long& qwID,
                                CMath_VectorSpace& kSpace, int bFill, CKyr_DynamicEntity*& lpSpawned)
{
    lpSpawned = nullptr;
    if (!lpCreatureManager)
        return Res_Error;
    CDataBase_Creature* lpCreature = hCreature;
    if (!lpCreature)
    {
        if (Log)
            Log->Write(Log_Error, L"failed to load creature: [%s, %d]", L"CKyr_Level::AddDynamicEntityFromDataBase",
                       294);
        return Res_Error;
    }
    // Remembered so that a failure below can remove exactly what AddDynamicEntity appended, even
    // an entity left without a root.
    const unsigned long dwBefore = kDynamicEntities.GetNumItems();
    AddDynamicEntity(lpCreature->GetEntityGraph(), qwID, kSpace, 0);
    CKyr_DynamicEntity* lpEntity = GetDynamicEntityByID(qwID);
    if (!lpEntity)
    {
        // Asked for "none": the new entity cannot be found by it and would
        // stay active without creature data. It goes again.
        while (kDynamicEntities.GetNumItems() > dwBefore)
            DeleteDynamicEntity(kDynamicEntities.GetNumItems() - 1);
        return Res_Error;
    }
    // The handle goes into the entity before the fill, because FillCreatureDataFromTemplate reads
    // the template from it.
    lpEntity->hCreature = hCreature;
    lpEntity->fTime = 1.0f;
    lpEntity->SetSpeedEx(CMath_Vector3(0.0f, 0.0f, 0.0f));
    lpEntity->AnimationInstance.SetUserData(lpEntity);
    lpEntity->SetAnimationState(0, lpEntity->dwAnimationStateParam);
    CKyr_DynamicEntity::CreatureNode* lpNode = TakeCreatureNode(kCreatureFactory, lpEntity);
    // The entity stays in the level without creature data or name; the result is Res_Ok but
    // lpSpawned is still null.
    if (!lpNode)
        return Res_Ok;
    if (bFill)
        FillCreatureDataFromTemplate(lpEntity); // the template's statistics over the whole record
    else
    {
        // The pooled node still has the statistics of its last entity. Only the two back pointers
        // are set, and the caller has to write the rest.
        lpNode->kCreatureData.lpEntity = lpEntity;
        lpNode->kCreatureData.lpWorld = lpWorld;
    }
    lpSpawned = lpEntity;
    // The template's name serves as the key into the language texts; without a language or an
    // entry the key itself becomes the visible name.
    const wchar_t* lpName = lpCreature->GetCreatureData().szName;
    CSys_String* lpText = lpLanguage ? lpLanguage->GetText(lpName) : nullptr;
    lpEntity->SetNameEx(lpText ? lpText->Get() : lpName);
    return Res_Ok;
}

CKyr_DynamicEntity* CKyr_Level::AddDynamicEntityFromDetachedEntity(EntityNode* lpTree, const wchar_t* lpNodeName,
                                                                   const unsigned long long& qwID, int bTimed)
{
    CKyr_DynamicEntity* lpEntity = kDynamicEntities.Add();
    if (!lpEntity)
        return nullptr;
    lpEntity->SetPhysicsSystem(GetPhysicsSystem());
    EntityNode* lpRoot = _TakeDynamicRoot();
    if (!lpRoot)
        return nullptr;
    lpEntity->lpEntity = lpRoot;
    CEM_Entity* lpParent = nullptr;
    // Takes the named node out of lpTree, so the part moves to the new entity and is not copied.
    // lpParent receives the node it hung on.
    EntityNode* lpDetached = lpTree && lpNodeName ? lpTree->DetachNode(lpNodeName, &lpParent) : nullptr;
    // When no node was found the entity is still added, active and with an empty root.
    if (lpDetached)
    {
        lpRoot->lpEntities = lpDetached;
        // The part's offset from its parent is dropped and the root takes the parent's global
        // placement, so the part appears where the parent is. Its own orientation in vsLocal is
        // left as it was.
        lpDetached->vsLocal.kPosition = CMath_Vector3(0.0f, 0.0f, 0.0f);
        if (lpParent)
            lpRoot->vsLocal = lpParent->vsGlobal;
    }
    lpEntity->Activate();
    lpEntity->SetID(qwID); // detached parts keep the identifier given, "none" included
    _ListDynamicEntity(lpEntity, bTimed == 1 ? static_cast<unsigned long>(CKyr_Entity::Flag_Timed) : 0ul);
    ActivateEntity(lpRoot, 0, nullptr);
    return lpEntity;
}

// Walks the siblings in a loop and the children by recursion; a null child list ends a branch. For
// each node one small flat box is added to the actor, at the node's global position converted into
// kSpace. With an invalid actor the tree is walked and nothing is added.
Result CKyr_Level::AddJointSphere(EntityNode* lpNode, CMath_VectorSpace& kSpace, PhysicsHandle& hActor)
{
    for (EntityNode* n = lpNode; n; n = n->lpNext)
    {
        if (hActor.IsValid())
            hActor->AddBox(kSpace.GetLocalPosition(n->vsGlobal.kPosition), 0.11f, 0.01f, 0.11f);
        AddJointSphere(n->lpEntities, kSpace, hActor);
    }
    return Res_Ok;
}

Result CKyr_Level::AddLinkedDynamicEntity(const unsigned long long& qwParent, const unsigned long long& qwChild,
                                          const wchar_t* lpEntityFile, const wchar_t* lpAnimationFile)
{
    CKyr_DynamicEntity* lpParent = GetDynamicEntityByID(qwParent);
    if (!lpParent)
        return Res_Error;
    // A parent has one link, its marker, so an earlier child is let go first. That happens before
    // the file is loaded: if the load fails, the old child is gone all the same.
    RemoveLinkedDynamicEntity(qwParent);
    if (!lpParent->lpEntity)
        return Res_Error;
    TGraph<CSys_DataNode> kGraph;
    if (!lpEntityFile || kGraph.LoadFromFile(lpEntityFile, nullptr) != Res_Ok)
        return Res_Error;
    CEngine_AnimationSetRef hAnimation;
    CEngine_Animation_System* lpAnimations = GetAnimationSystem();
    if (lpAnimationFile && lpAnimationFile[0] && lpAnimations)
        lpAnimations->CreateResource(hAnimation, lpAnimationFile, 0, 3);
    // The child starts at the parent's current placement. An invalid animation handle is passed as
    // null, because AddDynamicEntity tests the pointer and not the handle.
    CKyr_DynamicEntity* lpChild =
        AddDynamicEntity(kGraph, qwChild, lpParent->lpEntity->vsLocal, 0, hAnimation.IsValid() ? &hAnimation : nullptr);
    if (lpChild)
    {
        lpChild->SetSpeedEx(CMath_Vector3(0.0f, 0.0f, 0.0f));
        lpChild->SetCreationDelay(1.5f);
        // Takes the identifier from the child and not from qwChild, which may be kNoID;
        // AddDynamicEntity has then drawn one. Marker and mirror tie the pair together in both
        // directions: RemoveLinkedDynamicEntity follows the marker, Forget clears the mirror.
        lpParent->SetMarker(lpChild->GetID());
        lpChild->SetMirrorDynamicEntity(lpParent);
    }
    hAnimation.Destroy();
    return Res_Ok;
}

Result CKyr_Level::RemoveLinkedDynamicEntity(const unsigned long long& qwParent)
{
    CKyr_DynamicEntity* lpParent = GetDynamicEntityByID(qwParent);
    if (!lpParent)
        return Res_Error;
    if (lpParent->GetMarker() != kNoID)
    {
        // The result is ignored on purpose of the marker: a child that has already gone gives
        // Res_Error, and the link is cleared either way.
        RemoveDynamicEntity(lpParent->GetMarker());
        lpParent->SetMarker(kNoID);
    }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Deleting
// ---------------------------------------------------------------------------
Result CKyr_Level::RemoveDynamicEntity(const unsigned long long& qwID)
{
    CKyr_DynamicEntity* lpEntity = GetDynamicEntityByID(qwID);
    if (!lpEntity)
        return Res_Error;
    // Only deactivates. The entity stays in the list and the index, and lookups by identifier
    // still find it, until DeleteDynamicEntity takes it out.
    lpEntity->Deactivate();
    return Res_Ok;
}

namespace
{
// The order matters: the parent is told while the data still exists, then the script system drops
// the scripts that use the data, and the data is destroyed last.
void ReleaseScript(CKyr_Level& kLevel, CKyr_DynamicEntity* lpEntity)
{
    CEngine_ScriptData* lpData = lpEntity->GetScriptData();
    if (!lpData)
        return;
    kLevel.SendMessageToParent(4, 0, lpData);
    if (CEngine_ScriptSystem* lpScripts = lpEntity->GetScriptSystem())
        lpScripts->RemoveScriptsForScriptData(lpData);
    lpEntity->DestroyScriptData();
}
} // namespace

// Each chain goes back to the factory it was taken from, and the entity's four fields end up null.
void CKyr_Level::_ReleaseDynamicEntityNodes(CKyr_DynamicEntity* lpEntity)
{
    FreeChain(kCreatureFactory, lpEntity->lpCreature);
    FreeChain(kAIFactory, lpEntity->lpAI);
    FreeChain(kGravityPointFactory, lpEntity->lpGravityPoint);
    FreeChain(kEffectFactory, lpEntity->lpEffects);
}

namespace
{
// No mirror and no AI target points at the entity any more.
void Forget(CKyr_Level& kLevel, CKyr_DynamicEntity* lpEntity)
{
    // Clears the entity's own mirror as well as those pointing at it. The loop covers the whole
    // list, since nothing records who refers to an entity.
    lpEntity->SetMirrorDynamicEntity(nullptr);
    for (unsigned long i = 0; i < kLevel.GetNumDynamicEntities(); ++i)
    {
        CKyr_DynamicEntity* lpOther = kLevel.GetDynamicEntityByIndex(i);
        if (lpOther->GetMirrorDynamicEntity() == lpEntity)
            lpOther->SetMirrorDynamicEntity(nullptr);
        // Only the head AI node of each entity is checked. Losing its target also sets dwThinkNow,
        // the state a new AI node starts in.
        if (lpOther != lpEntity && lpOther->lpAI && lpOther->lpAI->lpTarget == lpEntity)
        {
            lpOther->lpAI->lpTarget = nullptr;
            lpOther->lpAI->dwThinkNow = 1;
        }
    }
}
} // namespace

// Takes an entity apart from the outside in: callbacks and scripts first, while it is still whole,
// then physics, data nodes, animation and the node tree, then the references others hold, and at
// the end its places in the index and the list. An index past the end does nothing and gives
// Res_Ok.
Result CKyr_Level::DeleteDynamicEntity(unsigned long dwIndex)
{
    if (dwIndex >= kDynamicEntities.GetNumItems())
        return Res_Ok;
    CKyr_DynamicEntity* lpEntity = kDynamicEntities[dwIndex];
    lpEntity->ExecuteMessageCallback(0, 0, nullptr);
    ReleaseScript(*this, lpEntity);
    // Has to happen before the handle is destroyed, as the controller cannot be reached through
    // the entity afterwards.
    if (lpEntity->hController.IsValid())
        lpEntity->hController->SetUserData(nullptr);
    lpEntity->hController.Destroy();
    lpEntity->hActor.Destroy();
    lpEntity->hCreature.Destroy();
    _ReleaseDynamicEntityNodes(lpEntity);
    // The animation system was given the address of a member of this entity, which must not stay
    // registered once the entity goes.
    if (CEngine_Animation_System* lpAnimations = GetAnimationSystem())
        lpAnimations->UnregisterAnimationInstance(&lpEntity->AnimationInstance);
    // An entity whose root could not be taken from the pool arrives here without one.
    if (EntityNode* lpRoot = lpEntity->lpEntity)
    {
        lpRoot->Deactivate();
        DeactivateEntity(lpRoot);
        kEntityManager.DestroyEntity(lpRoot);
        lpEntity->lpEntity = nullptr;
    }
    Forget(*this, lpEntity);
    _ForgetAreaEffectCarrier(lpEntity);
    // Must come before the deletion from the list: the index reads the entity's identifier and
    // searches the list behind dwIndex for another holder.
    kDynamicEntityIDs.Remove(lpEntity, kDynamicEntities, dwIndex);
    kDynamicEntities.Delete(dwIndex);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Lookups and identifiers
// ---------------------------------------------------------------------------
unsigned long long CKyr_Level::GetIndexedDynamicEntityID(unsigned long dwIndex)
{
    return dwIndex < kDynamicEntities.GetNumItems() ? kDynamicEntities[dwIndex]->GetID() : kNoID;
}

unsigned long CKyr_Level::GetDynamicEntityIndex(const unsigned long long& qwID)
{
    // The index answers first, so an unknown identifier costs no walk through the list. Of several
    // entities with the same identifier, the position is that of the one Find returns. 0xFFFFFFFF
    // means none.
    CKyr_DynamicEntity* lpEntity = kDynamicEntityIDs.Find(qwID);
    if (lpEntity)
        for (unsigned long i = 0; i < kDynamicEntities.GetNumItems(); ++i)
            if (kDynamicEntities[i] == lpEntity)
                return i;
    return 0xFFFFFFFF;
}

CKyr_DynamicEntity* CKyr_Level::GetDynamicEntityByID(const unsigned long long& qwID)
{
    // Null for kNoID and for unknown identifiers. Deactivated entities are found too while they
    // are still listed, so a caller that needs a live one has to ask IsActive.
    return kDynamicEntityIDs.Find(qwID);
}

CKyr_DynamicEntity* CKyr_Level::GetDynamicEntityFromEntity(EntityNode* lpRoot)
{
    if (!lpRoot)
        return nullptr;
    // Compares roots only; a node from deeper in an entity's tree is not recognised.
    for (unsigned long i = 0; i < kDynamicEntities.GetNumItems(); ++i)
        if (kDynamicEntities[i]->lpEntity == lpRoot)
            return kDynamicEntities[i];
    return nullptr;
}

CKyr_DynamicEntity* CKyr_Level::GetDynamicEntityForLocalPlayer()
{
    for (unsigned long i = 0; i < kDynamicEntities.GetNumItems(); ++i)
    {
        CKyr_DynamicEntity* lpEntity = kDynamicEntities[i];
        // A deactivated player that is still waiting to be deleted does not count.
        if (lpEntity->IsActive() && (lpEntity->dwFlags & CKyr_Entity::Flag_LocalPlayer))
            return lpEntity;
    }
    return nullptr;
}

int CKyr_Level::IsDynamicEntityValid(CKyr_DynamicEntity* lpEntity)
{
    if (!lpEntity)
        return 0;
    // Compares the pointer with the list before it is used. A pointer kept from an entity since
    // deleted thus gives 0 without being read.
    for (unsigned long i = 0; i < kDynamicEntities.GetNumItems(); ++i)
        if (kDynamicEntities[i] == lpEntity)
            return lpEntity->IsActive();
    return 0;
}

// Draws at random while that is cheap and falls back on the ordered search after kMaxIDDraws
// misses, so a crowded range cannot hold the loop up. The identifier is not reserved: it counts as
// taken only when an entity with it is added.
unsigned long long CKyr_Level::GetUniqueDynamicEntityID()
{
    for (unsigned long i = 0; i < kMaxIDDraws; ++i)
    {
        const unsigned long long qwID = static_cast<unsigned long long>(std::rand());
        if (!kDynamicEntityIDs.IsTaken(qwID))
            return qwID;
    }
    return kDynamicEntityIDs.GetSmallestFreeID();
}

Result CKyr_Level::ReCalculateDynamicEntityBoundingBoxes()
{
    for (unsigned long i = 0; i < kDynamicEntities.GetNumItems(); ++i)
        if (EntityNode* lpRoot = kDynamicEntities[i]->lpEntity)
            lpRoot->CalculateAABB();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Pushes and damage
// ---------------------------------------------------------------------------
Result CKyr_Level::DynamicEntityPush(CKyr_DynamicEntity* lpEntity, const CMath_Vector3& vVelocity, float fDecay)
{
    CDataBase_CreatureData* lpData = lpEntity ? lpEntity->GetCreatureData() : nullptr;
    // The push is stored in the AI node, so an entity with statistics but no AI cannot be pushed.
    if (!lpData || !lpEntity->lpAI)
        return Res_Error;
    // 7 is still pushed, 8 is not.
    if (lpData->iFamily > 7)
        return Res_Error; // too heavy to be pushed
    // Replaces a push still in progress; the two velocities are not added.
    lpEntity->lpAI->vExtraVelocity = vVelocity;
    lpEntity->lpAI->fPushDecay = fDecay;
    return Res_Ok;
}

Result CKyr_Level::DynamicEntityPushRadial(CKyr_DynamicEntity* lpEntity, const CMath_Vector3& vCentre, float fStrength,
                                           float fDecay)
{
    if (!lpEntity || !lpEntity->lpEntity)
        return Res_Error;
    // The direction is brought to length 1, so fStrength alone sets the speed and distance plays
    // no part. From a centre at the origin, an entity at (3, 0, 4) gets the direction (0.6, 0,
    // 0.8); strength 10 makes the velocity (6, 0, 8).
    CMath_Vector3 vAway = lpEntity->lpEntity->vsLocal.kPosition - vCentre;
    // At the centre itself there is no direction: no push rather than NaN.
    vAway = SquareMagnitude(vAway) > 0.0f ? Normalize(vAway) : CMath_Vector3(0.0f, 0.0f, 0.0f);
    return DynamicEntityPush(lpEntity, vAway * fStrength, fDecay);
}

Result CKyr_Level::Debug_CauseRadialDamage(CKyr_DynamicEntity* lpAttacker, int iMinimum, int iMaximum)
{
    if (!lpAttacker || !lpAttacker->lpEntity)
        return Res_Ok;
    // Drawn once, so everyone in range is hit equally. The maximum is not reached: 10 and 15 give
    // 10 to 14. Equal or reversed limits give the minimum, which also keeps the modulo from
    // dividing by zero.
    const int iDamage = iMinimum < iMaximum ? iMinimum + std::rand() % (iMaximum - iMinimum) : iMinimum;
    const CMath_Vector3 vCentre = lpAttacker->lpEntity->vsLocal.kPosition;
    CDataBase_CreatureData* lpAttackerData = lpAttacker->GetCreatureData();
    for (unsigned long i = 0; i < kDynamicEntities.GetNumItems(); ++i)
    {
        CKyr_DynamicEntity* lpEntity = kDynamicEntities[i];
        CDataBase_CreatureData* lpData = lpEntity->GetCreatureData();
        if (!lpData || !lpEntity->lpAI || !lpEntity->lpEntity)
            continue;
        // Compares squared distances: 25 stands for a radius of 5, and the rim itself is still
        // inside.
        if (SquareMagnitude(lpEntity->lpEntity->vsLocal.kPosition - vCentre) > 25.0f)
            continue;
        // Health stops at 0 and does not go negative. With 30 damage, 30 health becomes 0 and
        // brings the attacker 100 experience, if it has creature data; 31 health becomes 1 and
        // brings none.
        if (iDamage >= lpData->iHealth)
        {
            lpData->iHealth = 0;
            if (lpAttackerData)
                lpAttackerData->iExperience += 100;
        }
        else
            lpData->iHealth -= iDamage;
    }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Data nodes
// ---------------------------------------------------------------------------
CKyr_DynamicEntity::CreatureNode* CKyr_Level::CreateDynamicEntityCreatureData(const unsigned long long& qwID)
{
    CKyr_DynamicEntity::CreatureNode* lpNode = TakeCreatureNode(kCreatureFactory, GetDynamicEntityByID(qwID));
    if (lpNode)
        lpNode->kCreatureData.Reset(); // a pooled node keeps the statistics of its last entity
    return lpNode;
}

CKyr_DynamicEntity::AINode* CKyr_Level::CreateDynamicEntityAIData(const unsigned long long& qwID)
{
    CKyr_DynamicEntity* lpEntity = GetDynamicEntityByID(qwID);
    return lpEntity ? CreateDynamicEntityAIData(lpEntity) : nullptr;
}

// Only takes and prepares the node; CreateDynamicEntityAIData hangs it on the entity.
CKyr_DynamicEntity::AINode* CKyr_Level::_NewAINode(CKyr_DynamicEntity* lpEntity)
{
    CKyr_DynamicEntity::AINode* lpNode = kAIFactory.GetObjectW();
    if (!lpNode)
        return nullptr;
    CDataBase_Creature* lpCreature = lpEntity->hCreature;
    // The present position becomes both home and first wander destination, so a new AI has nowhere
    // to go yet. Without a root the placement given at creation is used.
    const CMath_Vector3 vPosition =
        lpEntity->lpEntity ? lpEntity->lpEntity->vsLocal.kPosition : lpEntity->vsPlacement.kPosition;
    // -1 when the entity has no creature template to take the type from.
    lpNode->iGroup = lpCreature ? lpCreature->GetAIType() : -1;
    lpNode->dwState = 0;
    lpNode->dwThinkNow = 1;
    lpNode->fThinkTimer = 0.0f;
    lpNode->lpTarget = nullptr;
    lpNode->fPushDecay = 0.0f;
    lpNode->dwReserved = 0;
    lpNode->vWanderDestination = vPosition;
    lpNode->vHome = vPosition;
    lpNode->fIdleTime = 0.0f;
    lpNode->iEmitter = -1;
    lpNode->lpNext = nullptr;
    return lpNode;
}

CKyr_DynamicEntity::AINode* CKyr_Level::CreateDynamicEntityAIData(CKyr_DynamicEntity* lpEntity)
{
    CKyr_DynamicEntity::AINode* lpNode = lpEntity ? _NewAINode(lpEntity) : nullptr;
    if (!lpNode)
        return nullptr;
    // The newest node goes to the head. Pushes and target clearing look at the head only, so a
    // second node takes over from the first, which stays in the chain until it is freed.
    lpNode->lpNext = lpEntity->lpAI;
    lpEntity->lpAI = lpNode;
    return lpNode;
}

CKyr_DynamicEntity::GravityPointNode* CKyr_Level::CreateDynamicEntityGravityPointData(const unsigned long long& qwID)
{
    CKyr_DynamicEntity* lpEntity = GetDynamicEntityByID(qwID);
    CKyr_DynamicEntity::GravityPointNode* lpNode = lpEntity ? kGravityPointFactory.GetObjectW() : nullptr;
    if (!lpNode)
        return nullptr;
    // Defaults that replace what the pooled node held: strength 1, the target at the origin and no
    // user data.
    lpNode->fStrength = 1.0f;
    lpNode->vTarget = CMath_Vector3(0.0f, 0.0f, 0.0f);
    lpNode->lpUserData = nullptr;
    lpNode->lpNext = lpEntity->lpGravityPoint;
    lpEntity->lpGravityPoint = lpNode;
    return lpNode;
}

CKyr_DynamicEntity::EffectNode* CKyr_Level::CreateDynamicEntityEffectData(const unsigned long long& qwID)
{
    CKyr_DynamicEntity* lpEntity = GetDynamicEntityByID(qwID);
    return lpEntity ? CreateDynamicEntityEffectData(lpEntity) : nullptr;
}

CKyr_DynamicEntity::EffectNode* CKyr_Level::CreateDynamicEntityEffectData(CKyr_DynamicEntity* lpEntity)
{
    CKyr_DynamicEntity::EffectNode* lpNode = lpEntity ? kEffectFactory.GetObjectW() : nullptr;
    if (!lpNode)
        return nullptr;
    // The only field of the effect given a value here; the others may still hold those of the
    // node's last use until the caller sets them.
    lpNode->dwExecutedUponDestruction = 0;
    lpNode->lpNext = lpEntity->lpEffects;
    lpEntity->lpEffects = lpNode;
    // The caller fills the effect (and its area flag) after this.
    InvalidateAreaEffectCarriers();
    return lpNode;
}

Result CKyr_Level::RemoveDynamicEntityAIData(CKyr_DynamicEntity* lpEntity)
{
    // Having nothing to remove is reported as Res_Error. Otherwise the whole chain goes, not just
    // the newest node.
    if (!lpEntity || !lpEntity->lpAI)
        return Res_Error;
    FreeChain(kAIFactory, lpEntity->lpAI);
    return Res_Ok;
}

Result CKyr_Level::RemoveDynamicEntityEffectData(CKyr_DynamicEntity* lpEntity)
{
    // An entity without effects gives Res_Error, as with the AI data, so that result need not mean
    // a failure.
    if (!lpEntity || !lpEntity->lpEffects)
        return Res_Error;
    FreeChain(kEffectFactory, lpEntity->lpEffects);
    return Res_Ok;
}

Result CKyr_Level::RemoveDynamicEntityGravityPointData(CKyr_DynamicEntity* lpEntity)
{
    if (!lpEntity || !lpEntity->lpGravityPoint)
        return Res_Error;
    // Returns every gravity point of the entity to the pool and leaves the field null, so a second
    // call gives Res_Error.
    FreeChain(kGravityPointFactory, lpEntity->lpGravityPoint);
    return Res_Ok;
}
