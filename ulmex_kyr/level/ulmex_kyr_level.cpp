// The level's life (construction, Create, Destroy), lookups and script
// events. The file is in ..._level_file.cpp, sectors in ..._level_sectors.cpp,
// the scene passes in ..._level_scene.cpp.
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_level_blocks.h"

#include "core_scriptsystem_system.h"
#include "core_system_log.h"
#include "core_system_loglevels.h"
#include "core_system_text.h"

// The hit report and the two scratch records are owned by the level and live as long as it does;
// Destroy leaves them alone, so a level can be created and destroyed repeatedly.
// bAreaEffectCarriersDirty starts at 1 so that the first use builds the carrier list.
CKyr_Level::CKyr_Level()
    : dwModelChangeCounter(0), NumProcessedEntities(0), lpCreatureManager(nullptr), fStats_SectorActivation(0.0f),
      fStats_DynamicEntities(0.0f), fStats_CachedModels(0.0f), fStats_AnimatedEntities(0.0f),
      fStats_ActivationCheck(0.0f), fStats_MoveEffects(0.0f), fStats_CreationDelay(0.0f), fStats_MoveAi(0.0f),
      fStats_MoveSpeed(0.0f), fStats_MoveTimed(0.0f), fStats_MoveGravityPoints(0.0f), fStats_MoveDynamics(0.0f),
      fStats_SetAnimations(0.0f), lpWorld(nullptr), fAnimationAccumulator(0.0f), fSecondAccumulator(0.0f),
      lpConsole(nullptr), lpHitReport(new CKyr_ControllerHitReport), fTrailCasterFade(0.0f), lpLanguage(nullptr),
      dwPlayerPositionIndex(0), kBuildTimes(), dwDrowningStep(0), lpEffectScratch(new CDataBase_CreatureData),
      lpAreaScratch(new CDataBase_CreatureData), bAreaEffectCarriersDirty(1)
{
    kActiveSectors.SetGrowStep(128);
    kCachedAreas.SetGrowStep(128);
    // Room for 2,000 entries made now, so that the frame's refill does not
    // allocate.
    kCachedSpringSystems.CreateMultiple(2000);
    kCachedSpringSystems.Reset();
    kCachedRays.CreateMultiple(2000);
    kCachedRays.Reset();
    kPlayerPositions.CreateMultiple(2);
    *kPlayerPositions[0] = CMath_Vector3(0.0f, 0.0f, 0.0f);
    *kPlayerPositions[1] = CMath_Vector3(0.0f, 0.0f, 0.0f);
}

CKyr_Level::~CKyr_Level()
{
    Destroy();
    delete lpHitReport;
    delete lpEffectScratch;
    delete lpAreaScratch;
}

Result CKyr_Level::HandleMessage(CSys_NodeObject*, unsigned long, unsigned long, void*) { return Res_Ok; }

Result CKyr_Level::Create(CGraphics_System* lpGraphics, CAudio_System* lpAudio, CPhysics_System* lpPhysics,
                          CPhysics_SpringSystem* lpSprings, CEngine_ScriptSystem* lpScripts,
                          CEngine_Animation_System* lpAnimation, CKyr_Environment* lpEnvironment,
                          CKyr_WorldInitData* lpInitData, TDataBaseResourceManager<CDataBase_Creature>* lpCreatures)
{
    // Runs before the new systems are bound, so what an earlier Create and Load left behind is
    // released with the old systems still in place.
    Destroy();
    lpCreatureManager = lpCreatures;
    SetEnvironment(lpEnvironment);
    SetWorldInitData(lpInitData);
    SetGraphicsSystem(lpGraphics);
    SetPhysicsSystem(lpPhysics);
    SetSpringSystem(lpSprings);
    SetScriptSystem(lpScripts);
    SetAudioSystem(lpAudio);
    SetAnimationSystem(lpAnimation);
    lpHitReport->SetLevel(this);
    kEntityManager.SetSortRenderer(&kSortRenderer);
    kEntityManager.Create(lpGraphics, lpAudio, lpPhysics, lpSprings);
    // Missing init data counts as a grid of 0 x 0 and takes the same failure path. A failed Create
    // leaves the systems bound, but no sectors.
    const unsigned long dwAcross = lpInitData ? lpInitData->GetNumSectorsPerMapWidth() : 0;
    const unsigned long dwDown = lpInitData ? lpInitData->GetNumSectorsPerMapHeight() : 0;
    if (!dwAcross || !dwDown)
    {
        kyrlevel::Out()->Write(Log_Error, L"ulmex_kyr::CKyr_Level: failed to create level of size: %d x %d",
                               static_cast<int>(dwAcross), static_cast<int>(dwDown));
        return Res_Error;
    }
    _CreateSectorGrid();
    kCharacterTemplates[0].LoadFromFile(L"entities\\kyr\\characters\\templates\\male_normal.entity", nullptr);
    kCharacterTemplates[1].LoadFromFile(L"entities\\kyr\\characters\\templates\\female_normal.entity", nullptr);
    kSecondTimer.Reset();
    fAnimationAccumulator = 0.0f;
    return Res_Ok;
}

Result CKyr_Level::_CreateSectorGrid()
{
    // The old grid and the active list go before the checks, so a failure leaves both empty and no
    // active entry refers to a grid that is gone.
    kSectors.Destroy();
    kActiveSectors.Reset();
    if (!lpWorldInitData)
        return Res_Error;
    if (kSectors.Create(lpWorldInitData->GetNumSectorsPerMapWidth(), lpWorldInitData->GetNumSectorsPerMapHeight()) !=
        Res_Ok)
        return Res_Error;
    // Each cell is overwritten with an empty sector. This drops a root list without freeing its
    // trees, so they have to be evicted beforehand, as Destroy does.
    for (unsigned long r = 0; r < kSectors.GetHeight(); ++r)
        for (unsigned long c = 0; c < kSectors.GetWidth(); ++c)
            *kSectors.GetData(c, r) = CKyrLevel_Sector();
    return Res_Ok;
}

Result CKyr_Level::Destroy()
{
    // Eviction comes first because the roots hang in the sectors' lists and carry their instance
    // as owner; the grid and the instances are therefore torn down further below.
    _EvictAllSectors();
    kCachedMaterials.DeleteAll();
    kCachedModels.DeleteAll();
    kCompositeFiles.DeleteAll();
    kCompositeLookup.Clear();
    for (unsigned long i = 0; i < kInstances.GetNumItems(); ++i)
        kInstances[i].Destroy();
    // The pool stays for the next load (its records are cleared as they are
    // taken); the level's destruction frees it.
    kInstances.Allocate(kInstances.GetCapacity());
    kScriptFiles.DeleteAll();
    // A waiting sound holds its creature template and that template's sound:
    // it must not outlive the templates' manager (the world's, destroyed
    // after the level's own Destroy but before the level object).
    kScheduledSounds.DeleteAll();
    // The loop ends only because DeleteDynamicEntity takes the entry out of the list; a variant
    // that left it there would keep this running.
    while (kDynamicEntities.GetNumItems())
        DeleteDynamicEntity(0);
    kDynamicEntities.DeleteAll();
    kDynamicEntityIDs.Clear();
    // The carrier list holds plain pointers to the entities just deleted, so it is emptied with
    // them and marked for a rebuild.
    kAreaEffectCarriers.Reset();
    bAreaEffectCarriersDirty = 1;
    kActiveSectors.DeleteAll();
    kSectors.Destroy();
    DestroyScriptData();
    DestroyScript();
    return Res_Ok;
}

CKyr_Entity* CKyr_Level::GetEntityByGuid(CSys_Guid& kGuid)
{
    for (unsigned long i = 0; i < kInstances.GetNumItems(); ++i)
        if (kInstances[i].kGuid == kGuid)
            return &kInstances[i];
    return nullptr;
}

CKyr_Entity* CKyr_Level::GetCompositeEntityByname(const wchar_t* lpName)
{
    if (!lpName)
        return nullptr;
    for (unsigned long i = 0; i < kInstances.GetNumItems(); ++i)
        if (CompareStrings(kInstances[i].szName, lpName))
            return &kInstances[i];
    return nullptr;
}

CKyr_Level::EntityNode* CKyr_Level::GetEntityByID(const wchar_t* lpName, CKyr_Entity** lppInstance)
{
    if (!lpName || !lpName[0])
        return nullptr;
    for (unsigned long i = 0; i < kInstances.GetNumItems(); ++i)
    {
        CKyr_Entity& kInstance = kInstances[i];
        if (!kInstance.szName[0] || !CompareStrings(kInstance.szName, lpName))
            continue;
        // The instance is handed out even if its tree is not built, so a null return with
        // *lppInstance set means the name was found but has no tree. Without a match *lppInstance
        // is not written.
        if (lppInstance)
            *lppInstance = &kInstance;
        return kInstance.lpEntity;
    }
    return nullptr;
}

Result CKyr_Level::ExecuteScriptEvent(unsigned long dwEvent, unsigned long dwParameter)
{
    CEngine_ScriptData* lpData = GetScriptData();
    if (!lpData || !GetScriptSystem())
        return Res_Error;
    kyrlevel::Out()->Write(Log_Normal, L"executing activation from [%s][%d]", L"CKyr_Level::ExecuteScriptEvent",
                           static_cast<int>(ActivationLine));
    GetScriptSystem()->ExecuteFunction(*lpData, dwEvent, dwParameter);
    return Res_Ok;
}

Result CKyr_Level::ExecuteScriptEventOnAllEntities(unsigned long dwEvent)
{
    CEngine_ScriptSystem* lpSystem = GetScriptSystem();
    if (!lpSystem)
        return Res_Error;
    // The count is read again on each pass, so an instance that a script adds during the walk can
    // still be reached.
    for (unsigned long i = 0; i < kInstances.GetNumItems(); ++i)
    {
        CEngine_ScriptData* lpData = kInstances[i].GetScriptData();
        if (lpData)
            lpSystem->ExecuteFunction(*lpData, dwEvent, 0);
    }
    return Res_Ok;
}

Result CKyr_Level::ClearEntityCache() { return kSortRenderer.ClearAllLayers(0xFFFFFFFF); }

Result CKyr_Level::AddCurrentPlayerPosition(const CMath_Vector3& p)
{
    *kPlayerPositions[dwPlayerPositionIndex] = p;
    // The index alternates between 0 and 1, so the older entry is the one overwritten: after x =
    // 10, 12 and 14 the ring holds 14 and 12, and the average is 13.
    dwPlayerPositionIndex = (dwPlayerPositionIndex + 1) % 2;
    return Res_Ok;
}

CMath_Vector3 CKyr_Level::GetSmoothedPlayerPosition() const
{
    return (*kPlayerPositions[0] + *kPlayerPositions[1]) * 0.5f;
}

Result CKyr_Level::_DeleteDynamicEntityRecord(unsigned long dwIndex)
{
    CKyr_DynamicEntity* lpEntity = kDynamicEntities.Get(dwIndex);
    if (!lpEntity)
        return Res_Error;
    // Taken out of the carrier list while the pointer is still valid, since that list would
    // otherwise keep pointing at a deleted record.
    _ForgetAreaEffectCarrier(lpEntity);
    // The hit report finds its entity through the controller's user pointer. It is cleared before
    // the handle is given up, so a controller that outlives this reference cannot lead back to the
    // deleted entity.
    if (lpEntity->hController.IsValid())
        lpEntity->hController->SetUserData(nullptr);
    lpEntity->hController.Destroy();
    lpEntity->hActor.Destroy();
    if (lpEntity->lpCreature)
        kCreatureFactory.AddObject(lpEntity->lpCreature);
    if (lpEntity->lpAI)
        kAIFactory.AddObject(lpEntity->lpAI);
    if (lpEntity->lpGravityPoint)
        kGravityPointFactory.AddObject(lpEntity->lpGravityPoint);
    if (lpEntity->lpEffects)
        kEffectFactory.AddObject(lpEntity->lpEffects);
    // The nodes now belong to the pools and may be handed to another entity, so the record gives
    // up its pointers before it is deleted.
    lpEntity->lpCreature = nullptr;
    lpEntity->lpAI = nullptr;
    lpEntity->lpGravityPoint = nullptr;
    lpEntity->lpEffects = nullptr;
    if (lpEntity->lpEntity)
        kEntityManager.DestroyEntity(lpEntity->lpEntity);
    lpEntity->lpEntity = nullptr;
    // Comes last because lpEntity points at the record this deletes.
    return kDynamicEntities.Delete(dwIndex);
}
