// The world's construction with its defaults, the records' world link and
// the small accessors that do more than store a value.
#include "ulmex_kyr_world.h"

#include "ulmex_kyr_database_worldlink.h"
#include "ulmex_kyr_rules.h"

#include <cstring>

namespace
{
// This and the next four functions give methods of the world the plain function form that the link
// stores. They take the world as first argument, so one set serves every world, and they use the
// pointer without testing it.
Result WorldSendMessageToParent(CKyr_World* lpWorld, unsigned long dwType, unsigned long dwParameter, void* lpData)
{
    return lpWorld->SendMessageToParent(dwType, dwParameter, lpData);
}

Result WorldCreatureHealthChanged(CKyr_World* lpWorld, CKyr_DynamicEntity* lpEntity, int iOld, int iNew)
{
    return lpWorld->CreatureHealthChanged(lpEntity, iOld, iNew);
}

CDataBase_Rules* WorldGetRules(CKyr_World* lpWorld) { return lpWorld->GetRules(); }

Result WorldSpawnCreature(CKyr_World* lpWorld, unsigned long dwEmitter, const unsigned long long& qwID,
                          CKyr_DynamicEntity** lppOut)
{
    // The result and lppOut pass through unchanged, so the caller sees exactly what the world's
    // own method reports.
    return lpWorld->_SpawnCreature(dwEmitter, qwID, lppOut);
}

Result WorldUpdateAttachments(CKyr_World* lpWorld, const unsigned long long& qwID)
{
    return lpWorld->UpdateDynamicEntityAttachments(qwID);
}

// The records reach the world through the link; bound once, before the
// first world exists.
void BindWorldLink()
{
    // Kept across calls, so only the first world constructed fills the link and later ones return
    // at once. The flag has no lock, so the first world should be constructed before other threads
    // create any.
    static bool bBound = false;
    if (bBound)
        return;
    bBound = true;
    // A function added to the link needs its own adapter above and a line here, as this is where
    // the world's side of the link is filled in.
    Kyr_GetWorldLink()->SendMessageToParent = &WorldSendMessageToParent;
    Kyr_GetWorldLink()->CreatureHealthChanged = &WorldCreatureHealthChanged;
    Kyr_GetWorldLink()->GetRules = &WorldGetRules;
    Kyr_GetWorldLink()->SpawnCreature = &WorldSpawnCreature;
    Kyr_GetWorldLink()->UpdateDynamicEntityAttachments = &WorldUpdateAttachments;
}

const CMath_Vector3 kZero(0.0f, 0.0f, 0.0f);
} // namespace

// The null lpData matters to the destructor: deleting null does nothing, so an event given a kind
// but no data can still be destroyed.
CKyr_World::SEvent::SEvent()
    : fDelay(0.0f), dwKind(0), qwEntity(0xFFFFFFFF), dwParameter2(0), dwParameter3(0), dwParameter4(0), lpData(nullptr)
{
}

CKyr_World::SEvent::~SEvent()
{
    // lpData is untyped, so the kind decides whether it is owned and which type to delete. Data of
    // other kinds is left alone and stays with whoever supplied it. Two events must not hold the
    // same attack result, since each would delete it, and dwKind must not change while the data is
    // held.
    if (dwKind == Event_AttackResult)
        delete static_cast<SKyr_AttackResult*>(lpData);
}

CKyr_World::CKyr_World()
{
    // Done first, so the link is filled before the rest of the constructor body calls into other
    // objects.
    BindWorldLink();
    // The level gets a pointer back to this world, so the world must stay at the same address
    // while the level uses it.
    kLevel.SetWorld(this);
    bInitialized = 0;
    bMaster = 0;
    // The world camera looks from (0, 1000, -10) at the origin; the
    // cutscene camera starts where it is.
    kCamera.SetFOV(1.134464f);
    kCamera.SetFarDistance(500.0f);
    kCamera.LookAt(CMath_Vector3(0.0f, 1000.0f, -10.0f), kZero);
    bCameraLockOnPlayer = 1;
    // Distances, field of view and view are read back from kCamera, so these lines have to follow
    // its setup. A changed default above then carries over to both cameras.
    kCutsceneCamera.SetNearDistance(kCamera.GetNearDistance());
    kCutsceneCamera.SetFarDistance(kCamera.GetFarDistance());
    kCutsceneCamera.SetFOV(kCamera.GetFOV());
    // LookAt takes a target point, not a direction, so the front vector is added to the position
    // to get a point straight ahead.
    kCutsceneCamera.LookAt(kCamera.GetPosition(), kCamera.GetPosition() + kCamera.GetFront());
    bAnimatedCameraInCutscene = 0;
    fAnimatedCameraAnimationTime = 0.0f;
    lpGuiRenderer = nullptr;
    lpCurrentItemHolder = nullptr;
    lpCurrentStoreData = nullptr;
    vItemHolderPlayerPosition = vShopHolderPlayerPosition = vGodsPlayerPosition = kZero;
    vUnlockPlayerPosition = vPlayerHousePanelPlayerPosition = kZero;
    vTeleportPanelPlayerPosition = vGamblingPanelPlayerPosition = kZero;
    // Every slot gets NoEvent explicitly, so an unused slot can be told from one that holds an
    // event.
    for (unsigned long& dwEvent : adwScriptEvents)
        dwEvent = NoEvent;
    lpPostProcessor = nullptr;
    lppScriptEntity = nullptr;
    kActiveSectors.SetGrowStep(128);
    iProcessedColumn = iProcessedRow = NoSector;
    dwLogicFrameUpdate = 0;
    fCurrentHour = 10.0f;
    fTimeAdvanceMultiplier = 1.0f;
    dwCurrentDay = 17;
    dwCurrentMonth = 7;
    dwCurrentYear = 1574;
    for (float& fTiming : afTimings)
        fTiming = 0.0f;
    // Clearing by bytes is right only while this structure holds plain data; a member with its own
    // constructor would be overwritten.
    std::memset(&kTerrainStats, 0, sizeof(kTerrainStats));
    bRenderTerrain = bRenderProcedurals = bRenderSelections = 1;
    bRenderObjectClipBoxes = 0;
    fShadowMapRadius = 40.0f;
    fShadowMapAdaptiveDistance = 1.0f;
    dwShadowType = 2;
    vLastShadowMapPosition = kZero;
    bForceShadowRender = 1;
    bInCutscene = 0;
    bConversationInCutscene = 1;
    fTitleTime = 0.0f;
    fCurrentTime = 0.0f;
    bRenderWater = bRenderShadows = bRenderEntities = 1;
    bRenderAIData = 0;
    bRenderRiverSystem = 1;
    lpConsole = nullptr;
    fCameraShakeRadius = 0.0f;
    vCameraShakeOffset = vOptimalShadowFocus = kZero;
    fStats_HourUpdate = fStats_AISystemUpdate = fStats_PhysicsSystemUpdate = fStats_SectorProcessing = 0.0f;
    fStats_LevelMoveTime = fStats_EnvironmentProcessing = fStats_MessagesProcessing = 0.0f;
    fStats_EventsProcessing = fStats_MoveTimeAI = 0.0f;
    lpRenderingObjects[0] = lpRenderingObjects[1] = nullptr;
    bUseSortRendererForParticles = 0;
    iLastPlayerSectorColumn = iLastPlayerSectorRow = -1;
    fTitleDisplayTime = fSmallTitleDisplayTime = 0.0f;
    kSmallTitleColor = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
    bRenderPhysicsNodes = bRenderWireframe = 0;
    dwNumShadowModels = 0;
    dwLastModelCount = 0;
    vRespawnPoint = CMath_Vector3(1416.7f, 14.8f, 43.4f);
    fSecondTick = 0.0f;
    bRenderGlowOfScriptedEntities = 0;
    lpMouseOverEntity = nullptr;
    lpMouseOverDynamicEntity = lpLastClickedDynamicEntity = nullptr;
    dwFadeMode = Fade_Rising;
    fFadeValue = 0.0f;
    // At this rate the fade value needs 180 steps to go from 0 to 1.
    fFadeRate = 1.0f / 180.0f;
    kFadeColor = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
    lpBeamObjects[0] = lpBeamObjects[1] = lpBeamObjects[2] = nullptr;
    bWriteStatistics = 0;
    bUseSpringSystems = bMoveAnimations = bRenderParticles = bRenderClipBoxes = bRenderSceneHelpers = 1;
    bRenderFlares = bRenderWeather = bRenderRays = 1;
    kExplosions.SetGrowStep(128);
    bFirstPersonView = 0;
    fFirstPersonBobPercentage = 0.0f;
    lpStreamer = nullptr;
    vLightPosition = CMath_Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    vLightColor = CMath_Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    lpSceneRenderingObject = nullptr;
    lpLanguage = nullptr;
    fRegionSongTimer = fCombatMusicTimer = 0.0f;
    bUseEntityIgnoreRaycast = 1;
    // The sound pointers start as null so that a slot not yet filled can be recognised.
    for (CAudio_Sound*& lpSound : lpEventSounds)
        lpSound = nullptr;
    for (CAudio_Sound*& lpSound : lpMissSounds)
        lpSound = nullptr;
    bBlockUntilStreamerIsFinished = 0;
    bItemReceivedDuringCutscene = bItemLostDuringCutscene = 0;
    kLightList.SetGrowStep(128);
    lpVoiceOver = nullptr;
    bGameOver = 0;
    fRestTimeout = fNoControllerMoveTime = 0.0f;
    vPlayerInPreviousFrame = kZero;
    dwTitleType = 0xFFFFFFFF;
    fAutosaveTimeout = fAchievementTimer = fSplashCutsceneTimeout = fSplashCutsceneTimeoutTotal = 0.0f;
    fFishingTimeout = 0.0f;
    dwFishingChance = dwFishingItemType = dwFishingItemVariation = dwFishingItemAmount = 0;
    // A method call and not a plain store, so it stays last, when the fields set above already
    // have their values.
    SetObjectLevelOfDetail(0);
}

CKyr_World::~CKyr_World()
{
    // The world's own shutdown runs first, while the level, the AI system and the event list still
    // exist. The level follows while the world it points back to is still there.
    Destroy();
    kLevel.Destroy();
    // The emitters hold creature definitions: they go before the manager.
    kAISystem.Destroy();
    // Events still waiting may own an attack result, which the event's destructor releases.
    kEvents.DeleteAll();
}

Result CKyr_World::SetConsole(CSys_Console* lpNewConsole)
{
    // The terrain and the level keep their own setting, so a change of console has to go through
    // here to reach all three.
    lpConsole = lpNewConsole;
    kTerrain.SetConsole(lpNewConsole);
    kLevel.SetConsole(lpNewConsole);
    return Res_Ok;
}

Result CKyr_World::SetTiming(unsigned long dwIndex, float fValue)
{
    // An index out of range is ignored and still reports Res_Ok. A negative value passed in
    // becomes a large unsigned one and fails the same test.
    if (dwIndex < NumTimings)
        afTimings[dwIndex] = fValue;
    return Res_Ok;
}

Result CKyr_World::SetShadowMapRadius(float fRadius)
{
    fShadowMapRadius = fRadius;
    // Raised on every call, even when the radius is unchanged, in the same state the constructor
    // starts with.
    bForceShadowRender = 1;
    return Res_Ok;
}
