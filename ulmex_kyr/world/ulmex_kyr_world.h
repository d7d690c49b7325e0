// CKyr_World: the game world. It owns everything a loaded map needs (map
// description, terrain, environment, rivers, navigation with the creature
// emitters, the level, the rules, the creature definitions, the player's
// progress and the world's shared render resources), builds it from a level
// folder (Create), advances it once per game tick (MoveTime), reports to its
// parent by node messages and serves the script nodes and the panels.
//
// Conventions of this header:
// - every setter returns 1; "clamp at 0" means a value that became negative
//   is set to 0;
// - the world is not copyable: the level's pools and lists, the lists of
//   messages and events and the handles are owned once;
// - two values of the tick are process-wide, shared by every world of a
//   process: the spring tick counter (0..3) and the music accumulator
//   (ResetProcessWideTickState puts both back to 0, for tests);
// - the lists age by the step s: an item with s < life keeps life - s, any
//   other goes (events run first), the rest keep their order; named messages
//   (keep 1) do not age. The lists are emptied only by expiry and by the
//   destructor;
// - Destroy keeps the rules, the player data, the resource handles, the
//   messages, titles and answers; Create loads the handles again.
//
// The sector window: with d = sc_dRenderingDistance, the sectors from
// max(0, min(c - d, across - 1)) up to, not including, max(1, min(c + d + 1,
// across)) (rows likewise) are kept active around the focus sector (c, r).
// A newly activated sector gets 10 s of grace, kept only until the window
// holds it again; a sector outside the window whose grace has run out is
// deactivated.
#pragma once

#include "ulmex_kyr_api.h"

#include "core_animation_object.h"
#include "core_animation_set.h"
#include "core_audio_object.h"
#include "core_ggui_renderer_layout.h"
#include "core_graphics_camera.h"
#include "core_graphics_font.h"
#include "core_graphics_formattedtext.h"
#include "core_graphics_polygonrenderer.h"
#include "core_graphics_system_object.h"
#include "core_math_color.h"
#include "core_math_vector.h"
#include "core_scriptsystem_object.h"
#include "core_system_nodeobject.h"
#include "core_system_string.h"
#include "core_system_timer.h"
#include "core_templates.h"
#include "core_templates_resourcemanager.h"
#include "ulmex_kyr_aisystem.h"
#include "ulmex_kyr_database_ai.h"
#include "ulmex_kyr_database_creature.h"
#include "ulmex_kyr_database_creaturemanager.h"
#include "ulmex_kyr_database_itemholder.h"
#include "ulmex_kyr_database_mapdata.h"
#include "ulmex_kyr_database_playerdata.h"
#include "ulmex_kyr_environment.h"
#include "ulmex_kyr_environment_camera.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_render_effects.h"
#include "ulmex_kyr_render_flares.h"
#include "ulmex_kyr_render_lightmapper.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_terrain.h"
#include "ulmex_kyr_terrain_heights.h"
#include "ulmex_kyr_terrain_rivers.h"
#include "ulmex_kyr_terrain_worldinitdata.h"
#include "ulmex_kyr_visualisation_system.h"
#include "ulmex_kyr_world_aigrid.h"
#include "ulmex_physics_api.h"
#include "ulmex_physics_springsystem.h"
#include "ulmex_shadowrenderer.h"

#include <vector>

class CAudio_Sound;
class CAudio_System;
class CEngine_Animation_System;
class CEngine_PostProcessor;
class CEngine_ScriptSystem;
class CFile_IOCallback;
class CG_Renderer;
class CKyr_Region;
class CEngine_ScriptData;
class CGraphics_PrimitiveRenderer;
class CGraphics_System;
class CSys_Console;
class CSys_Language;
class CSys_Streamer;
class CDataBase_ItemInstance;
struct SKyr_AttackResult;

// A plain value member with its Get/Set pair (the setter returns 1).
#define KYR_WORLD_VALUE(type, name, member)                                                                            \
    type Get##name() const { return member; }                                                                          \
    Result Set##name(type kValue)                                                                                      \
    {                                                                                                                  \
        member = kValue;                                                                                               \
        return Res_Ok;                                                                                                 \
    }

class ULMEX_KYR_API CKyr_World : public CGraphics_System_Object,
                                 public CAudio_System_Object,
                                 public CEngine_Script_System_Object,
                                 public CEngine_Animation_System_Object,
                                 public CPhysics_System_Object,
                                 public CSys_NodeObject
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    typedef TResourceManager<CGraphics_Font>::THandleR FontRef;
    typedef TResourceManager<CGraphics_Model>::THandleR ModelRef;
    typedef TResourceManager<CGraphics_Material>::THandleR MaterialRef;
    typedef TResourceManager<CEngine_AnimationSet>::THandleR AnimationSetRef;
    typedef CGraphics_PolygonRenderer::CRenderableObject RenderableObject;
    typedef CKyr_Level::EntityNode EntityNode;

    enum
    {
        NoSector = -10000
    };
    enum
    {
        NumTimings = 28,
        NumBloodDecals = 24,
        NumExplosionMaterials = 10,
        NumShockwaveMaterials = 7,
        NumEventSounds = 13,
        NumMissSounds = 30,
        NumScriptEvents = 16,
        NumCombatSongs = 13,
        NoEvent = 0xFFFFFFFF,
        MessageNameLength = 64,
        SimpleMessageLength = 128,
        VoiceOverPathLength = 2048,
        ItemNameLength = 2048
    };
    // The script events by their index (InitializeScriptEvents, GetScriptEvent).
    enum
    {
        ScriptEvent_None,
        ScriptEvent_EntityActivated,
        ScriptEvent_EntityDeactivated,
        ScriptEvent_EntityClicked,
        ScriptEvent_EntitySecondTicked,
        ScriptEvent_EntityNotify,
        ScriptEvent_RegionEntered,
        ScriptEvent_RegionLeft,
        ScriptEvent_RegionSongStart,
        ScriptEvent_AreaEntered,
        ScriptEvent_AreaLeft,
        ScriptEvent_AreaSecondTicked,
        ScriptEvent_LevelLoaded,
        ScriptEvent_CreatureCreated,
        ScriptEvent_CreatureKilled,
        ScriptEvent_SavedGameLoaded
    };
    // The kinds of a scheduled event.
    enum
    {
        Event_MeleeAttack,
        Event_DirectDamage,
        Event_AttackResult,
        Event_MissSound
    };
    // Fade modes.
    enum
    {
        Fade_None,
        Fade_Rising,
        Fade_Falling
    };
    static constexpr float SectorGraceTime = 10.0f;
    // Added to the hour by every MoveTime (times the advance multiplier):
    // about 4,500 ticks of 16 ms, 72 s, make one game hour.
    static constexpr float HourPerTick = 0.00022223334f;

    // One entry of the world's active-sector list.
    struct SActiveSector
    {
        unsigned long dwColumn;
        unsigned long dwRow;
        float fGraceTime;
    };
    typedef SActiveSector SActiveSectorList;

    // A text shown in the scene. The formatted text belongs to the caller (a
    // script's document object) and must outlive the message.
    struct SMessage
    {
        CGraphics_FormattedText* lpText;
        float fLife;             // seconds left
        CMath_Vector3 vPosition; // where it is shown
        int bKeep;               // 1: does not age (named messages until RemoveMessageNamed)
        wchar_t szName[MessageNameLength];
    };
    // A plain floating text (combat texts), cut at 127 characters.
    struct SSimpleMessage
    {
        wchar_t szText[SimpleMessageLength];
        float fLife;      // seconds left
        float fTotalTime; // the lifetime it started with
        CMath_Vector3 vPosition;
        int bLarge; // 1: the large red style with the title font, else the message font in white
    };
    // One answer of a cutscene conversation.
    struct ULMEX_KYR_API SAnswer
    {
        SAnswer() : dwID(0) {}
        SAnswer(const SAnswer&) = delete;
        SAnswer& operator=(const SAnswer&) = delete;
        CSys_String strText;
        CGraphics_FormattedText kFormattedText;
        unsigned long dwID;
    };
    // One queued event. A kind-2 event owns its heap SKyr_AttackResult
    // (data) and frees it when it is deleted, run or not.
    struct ULMEX_KYR_API SEvent
    {
        SEvent();
        ~SEvent();
        SEvent(const SEvent&) = delete;
        SEvent& operator=(const SEvent&) = delete;
        float fDelay;                // seconds until it runs
        unsigned long dwKind;        // Event_...
        unsigned long long qwEntity; // the defender (kinds 0, 1); 0xFFFFFFFF none
        unsigned long dwParameter2;  // kind 1: the attacker
        unsigned long dwParameter3;  // kind 0: the attacker; kind 1: the damage
        unsigned long dwParameter4;  // not read
        void* lpData;                // kind 2: an owned SKyr_AttackResult
    };

    // Binds the records' world link (once per process), gives the level its
    // world and sets every member to its default; reads no file.
    CKyr_World();
    // Destroy, then the members in reverse order.
    ~CKyr_World() override;
    CKyr_World(const CKyr_World&) = delete;
    CKyr_World& operator=(const CKyr_World&) = delete;

    // ---- Creation (ulmex_kyr_world_create.cpp) ----------------------------
    // Builds the world from the level folder (a wide path). Destroys first;
    // the systems must take (0 without a message otherwise); each loading
    // step logs the memory profiler, "World -> <title>: %f" and "alloc: %d"
    // at level 1. A failing step logs its "...failed to ..." text at level 3
    // and gives 0 with the initialized flag 0. The callback may be null.
    Result Create(CGraphics_System* lpGraphics, CAudio_System* lpAudio, CEngine_ScriptSystem* lpScripts,
                  CEngine_Animation_System* lpAnimation, CG_Renderer* lpGui, const wchar_t* lpFolder,
                  CFile_IOCallback* lpCallback);
    // Releases what Create built (see the top); the world can be created
    // again. 1.
    Result Destroy();
    // Around a lost device: the terrain, the shadow renderer and the beam
    // renderer; Restore then begins and at once ends one shadow pass. 1.
    Result Invalidate();
    Result Restore();
    // The physics height field: sample floor(clamp((h + 15) / 55, 0, 1) *
    // 32768), at most 32767, NaN as 0, for point (x, z) at index z + x *
    // (map height + 1) (rows along x), origin (0, -15, 0), extent (map width
    // * square, 55, map height * square). 0 without heights or physics.
    Result CreateTerrainPhysics();
    // One height-field sample of CreateTerrainPhysics.
    static unsigned short GetTerrainPhysicsSample(float fHeight);

    // ---- State and members -------------------------------------------------
    int IsInitialized() const { return bInitialized; }
    KYR_WORLD_VALUE(int, Master, bMaster)
    CSys_String& GetFolder() { return strFolder; }
    CKyr_WorldInitData* GetWorldInitData() { return &kWorldInitData; }
    CKyr_Terrain* GetTerrain() { return &kTerrain; }
    CKyr_Environment* GetEnvironment() { return &kEnvironment; }
    CKyr_Lightmapper* GetLightmapper() { return &kLightmapper; }
    CKyr_FlareRenderer* GetFlareRenderer() { return &kFlareRenderer; }
    CKyr_AISystem* GetAISystem() { return &kAISystem; }
    CKyr_RiverSystem* GetRiverSystem() { return &kRiverSystem; }
    CGraphics_Camera* GetCamera() { return &kCamera; }
    CGraphics_Camera* GetLastCamera() { return &kLastCamera; }
    CKyr_Camera* GetCutsceneCamera() { return &kCutsceneCamera; }
    CVisualisationSystem* GetVisualisationSystem() { return &kVisualisationSystem; }
    CG_Renderer* GetGuiRenderer() const { return lpGuiRenderer; }
    CKyr_TerrainHeights* GetTerrainHeights() { return &kTerrainHeights; }
    CKyr_Level* GetLevel() { return &kLevel; }
    CPhysics_SpringSystem* GetSpringSystem() { return &kSpringSystem; }
    CDataBase_CreatureManager* GetCreatureManager() { return &kCreatureManager; }
    CDataBase_Rules* GetRules() { return &kRules; }
    TPArray<CDataBase_MapLocation>* GetLocationList() { return &kLocationList; }
    TPArray<CDataBase_MapData>* GetMapList() { return &kMapList; }
    CDataBase_PlayerData* GetPlayerData() { return &kPlayerData; }
    CEngine_ShadowRenderer* GetShadowRenderer() { return &kShadowRenderer; }
    KYR_WORLD_VALUE(CEngine_PostProcessor*, PostProcessor, lpPostProcessor)
    KYR_WORLD_VALUE(EntityNode**, ScriptEntityPointer, lppScriptEntity)
    FontRef& GetDocumentFont() { return hDocumentFont; }
    FontRef& GetMessageFont() { return hMessageFont; }
    FontRef& GetTextFont() { return hTextFont; }
    FontRef& GetTitleFont() { return hTitleFont; }
    TextureRef& GetWhiteTexture() { return hWhiteTexture; }
    TextureRef& GetLensFlareTexture(unsigned long i) { return hLensFlareTextures[i % 3]; }
    TextureRef& GetGuiTexture() { return hGuiTexture; }
    TextureRef& GetSkyReflectionTexture() { return hSkyReflection; }
    TextureRef& GetBloodDecalTexture(unsigned long i) { return hBloodDecals[i % NumBloodDecals]; }
    ModelRef& GetSkydomeModel() { return hSkydome; }
    ModelRef& GetWaterPlaneModel() { return hWaterPlane; }
    MaterialRef& GetWaterMaterial() { return hWaterMaterial; }
    ModelRef& GetAuraBoxModel() { return hAuraBox; }
    MaterialRef& GetParticleMaterial(unsigned long i) { return hParticleMaterials[i & 1]; }
    MaterialRef& GetGlowMaterial() { return hGlowMaterial; }
    MaterialRef& GetHighlightMaterial() { return hHighlightMaterial; }
    MaterialRef& GetBeamMaterial() { return hBeamMaterial; }
    MaterialRef& GetRayMaterial() { return hRayMaterial; }
    CGraphics_PolygonRenderer* GetBeamRenderer() { return &kBeamRenderer; }
    RenderableObject* GetBeamRenderingObject(unsigned long i) const { return lpBeamObjects[i % 3]; }
    RenderableObject* GetPolygonRenderingObject(unsigned long i) const { return lpRenderingObjects[i & 1]; }
    RenderableObject* GetSceneRenderingObject() const { return lpSceneRenderingObject; }
    CG_RendererLayoutHandle& GetStoreBoxLayout() { return hStoreBox; }
    AnimationSetRef& GetAnimation() { return hEmptyAnimation; }
    TArray<SLight>* GetLightList() { return &kLightList; }
    CAudio_Sound* GetEventSound(unsigned long i) const { return i < NumEventSounds ? lpEventSounds[i] : nullptr; }
    CAudio_Sound* GetMissSound(unsigned long i) const { return i < NumMissSounds ? lpMissSounds[i] : nullptr; }
    CAudio_Sound* GetVoiceOverSound() const { return lpVoiceOver; }
    KYR_WORLD_VALUE(CSys_Streamer*, Streamer, lpStreamer)
    KYR_WORLD_VALUE(CSys_Language*, Language, lpLanguage)
    CSys_Console* GetConsole() const { return lpConsole; }
    // The world's, the terrain's and the level's console.
    Result SetConsole(CSys_Console* lpNewConsole);

    // Camera.
    KYR_WORLD_VALUE(int, CameraLockOnPlayer, bCameraLockOnPlayer)
    KYR_WORLD_VALUE(int, AnimatedCameraInCutscene, bAnimatedCameraInCutscene)
    KYR_WORLD_VALUE(float, AnimatedCameraAnimationTime, fAnimatedCameraAnimationTime)
    KYR_WORLD_VALUE(float, CameraShakeRadius, fCameraShakeRadius)
    KYR_WORLD_VALUE(CMath_Vector3, CameraShakeOffset, vCameraShakeOffset)
    KYR_WORLD_VALUE(int, FirstPersonView, bFirstPersonView)
    KYR_WORLD_VALUE(float, FirstPersonBobPercentage, fFirstPersonBobPercentage)

    // Time.
    KYR_WORLD_VALUE(unsigned long, LogicFrameUpdate, dwLogicFrameUpdate)
    KYR_WORLD_VALUE(float, CurrentHour, fCurrentHour)
    KYR_WORLD_VALUE(float, TimeAdvanceMultiplier, fTimeAdvanceMultiplier)
    KYR_WORLD_VALUE(unsigned long, CurrentDay, dwCurrentDay)
    KYR_WORLD_VALUE(unsigned long, CurrentMonth, dwCurrentMonth)
    KYR_WORLD_VALUE(unsigned long, CurrentYear, dwCurrentYear)
    float GetTickCount() const { return fCurrentTime; }
    Result SetCurrentTime(float fTime)
    {
        fCurrentTime = fTime;
        return Res_Ok;
    }

    // Render statistics and switches.
    CSys_Timer* GetRenderTimer() { return &kRenderTimer; }
    // The render timing of the index (0..27), 0 past the end.
    float GetTiming(unsigned long dwIndex) const { return dwIndex < NumTimings ? afTimings[dwIndex] : 0.0f; }
    Result SetTiming(unsigned long dwIndex, float fValue);
    CKyr_Terrain::STerrainRenderStats* GetTerrainStats() { return &kTerrainStats; }
    KYR_WORLD_VALUE(int, RenderTerrain, bRenderTerrain)
    KYR_WORLD_VALUE(int, RenderProcedurals, bRenderProcedurals)
    KYR_WORLD_VALUE(int, RenderSelections, bRenderSelections)
    KYR_WORLD_VALUE(int, RenderObjectClipBoxes, bRenderObjectClipBoxes)
    KYR_WORLD_VALUE(int, RenderWater, bRenderWater)
    KYR_WORLD_VALUE(int, RenderShadows, bRenderShadows)
    KYR_WORLD_VALUE(int, RenderEntities, bRenderEntities)
    KYR_WORLD_VALUE(int, RenderAIData, bRenderAIData)
    KYR_WORLD_VALUE(int, RenderRiverSystem, bRenderRiverSystem)
    KYR_WORLD_VALUE(int, UseSRForParticles, bUseSortRendererForParticles)
    KYR_WORLD_VALUE(int, RenderPhysicsNodes, bRenderPhysicsNodes)
    KYR_WORLD_VALUE(int, RenderWireframe, bRenderWireframe)
    KYR_WORLD_VALUE(int, RenderGlowOfScriptedEntities, bRenderGlowOfScriptedEntities)
    KYR_WORLD_VALUE(int, WriteStatistics, bWriteStatistics)
    KYR_WORLD_VALUE(int, UseSpringSystems, bUseSpringSystems)
    KYR_WORLD_VALUE(int, MoveAnimations, bMoveAnimations)
    KYR_WORLD_VALUE(int, RenderParticles, bRenderParticles)
    KYR_WORLD_VALUE(int, RenderClipBoxes, bRenderClipBoxes)
    KYR_WORLD_VALUE(int, RenderSceneHelpers, bRenderSceneHelpers)
    KYR_WORLD_VALUE(int, RenderFlares, bRenderFlares)
    KYR_WORLD_VALUE(int, RenderWeather, bRenderWeather)
    KYR_WORLD_VALUE(int, RenderRays, bRenderRays)
    KYR_WORLD_VALUE(int, UseEntityIgnoreRaycast, bUseEntityIgnoreRaycast)

    // Shadows (read by the world renderer's shadow pass).
    float GetShadowMapRadius() const { return fShadowMapRadius; }
    // Also forces the shadow map to be drawn again.
    Result SetShadowMapRadius(float fRadius);
    KYR_WORLD_VALUE(float, ShadowMapAdaptiveDistance, fShadowMapAdaptiveDistance)
    KYR_WORLD_VALUE(unsigned long, ShadowType, dwShadowType)
    KYR_WORLD_VALUE(CMath_Vector3, LastShadowMapPosition, vLastShadowMapPosition)
    KYR_WORLD_VALUE(int, ForceShadowRender, bForceShadowRender)
    KYR_WORLD_VALUE(CMath_Vector3, OptimalShadowFocus, vOptimalShadowFocus)
    KYR_WORLD_VALUE(unsigned long, NumShadowModels, dwNumShadowModels)

    // Per-step costs of the tick, summed until a reader sets them to 0.
    KYR_WORLD_VALUE(float, fStats_HourUpdate, fStats_HourUpdate)
    KYR_WORLD_VALUE(float, fStats_AISystemUpdate, fStats_AISystemUpdate)
    KYR_WORLD_VALUE(float, fStats_PhysicsSystemUpdate, fStats_PhysicsSystemUpdate)
    KYR_WORLD_VALUE(float, fStats_SectorProcessing, fStats_SectorProcessing)
    KYR_WORLD_VALUE(float, fStats_LevelMoveTime, fStats_LevelMoveTime)
    KYR_WORLD_VALUE(float, fStats_EnvironmentProcessing, fStats_EnvironmentProcessing)
    KYR_WORLD_VALUE(float, fStats_MessagesProcessing, fStats_MessagesProcessing)
    KYR_WORLD_VALUE(float, fStats_EventsProcessing, fStats_EventsProcessing)
    KYR_WORLD_VALUE(float, fStats_MoveTimeAI, fStats_MoveTimeAI)

    // Cutscenes, titles, fade.
    KYR_WORLD_VALUE(int, InCutscene, bInCutscene)
    KYR_WORLD_VALUE(int, ConversationInCutscene, bConversationInCutscene)
    KYR_WORLD_VALUE(int, ItemReceivedDuringCutscene, bItemReceivedDuringCutscene)
    KYR_WORLD_VALUE(int, ItemLostDuringCutscene, bItemLostDuringCutscene)
    KYR_WORLD_VALUE(float, TitleTime, fTitleTime)
    KYR_WORLD_VALUE(unsigned long, TitleType, dwTitleType)
    KYR_WORLD_VALUE(float, TitleDisplayTime, fTitleDisplayTime)
    KYR_WORLD_VALUE(float, SmallTitleDisplayTime, fSmallTitleDisplayTime)
    CSys_String& GetTitle() { return strTitle; }
    CSys_String& GetSmallTitle() { return strSmallTitle; }
    CMath_Color GetSmallTitleColor() const { return kSmallTitleColor; }
    CGraphics_FormattedText* GetCutsceneTitleFormattedText() { return &kCutsceneTitleText; }
    CSys_String& GetCutsceneTitleText() { return strCutsceneTitle; }
    CSys_String& GetLastConversationNpcName() { return strLastConversationNpcName; }
    unsigned long GetFadeMode() const { return dwFadeMode; }
    float GetFadeValue() const { return fFadeValue; }
    float GetFadeRate() const { return fFadeRate; }
    CMath_Color GetFadeColor() const { return kFadeColor; }
    float GetSplashCutsceneTimeout() const { return fSplashCutsceneTimeout; }
    float GetSplashCutsceneTimeoutTotal() const { return fSplashCutsceneTimeoutTotal; }
    TextureRef& GetSplashCutsceneTexture() { return hSplashCutsceneTexture; }

    // Timers and play state.
    KYR_WORLD_VALUE(float, RestTimeout, fRestTimeout)
    KYR_WORLD_VALUE(float, NoControllerMoveTime, fNoControllerMoveTime)
    KYR_WORLD_VALUE(CMath_Vector3, PlayerInPreviousFrame, vPlayerInPreviousFrame)
    KYR_WORLD_VALUE(float, AutoSaveTimeout, fAutosaveTimeout)
    KYR_WORLD_VALUE(float, AchievementTimer, fAchievementTimer)
    KYR_WORLD_VALUE(float, RegionSongTimer, fRegionSongTimer)
    KYR_WORLD_VALUE(float, CombatMusicTimer, fCombatMusicTimer)
    KYR_WORLD_VALUE(float, SecondTickAccumulator, fSecondTick)
    KYR_WORLD_VALUE(int, GameOver, bGameOver)
    KYR_WORLD_VALUE(CMath_Vector3, RespawnPoint, vRespawnPoint)
    KYR_WORLD_VALUE(CMath_Vector4, LightPosition, vLightPosition)
    KYR_WORLD_VALUE(CMath_Vector4, LightColor, vLightColor)
    KYR_WORLD_VALUE(float, FishingTimeout, fFishingTimeout)
    KYR_WORLD_VALUE(unsigned long, FishingChance, dwFishingChance)
    KYR_WORLD_VALUE(unsigned long, FishingItemType, dwFishingItemType)
    KYR_WORLD_VALUE(unsigned long, FishingItemVariation, dwFishingItemVariation)
    KYR_WORLD_VALUE(unsigned long, FishingItemAmount, dwFishingItemAmount)
    int GetLastPlayerSectorColumn() const { return iLastPlayerSectorColumn; }
    int GetLastPlayerSectorRow() const { return iLastPlayerSectorRow; }

    // The lists (read by the world renderer).
    TPArray<SMessage>* GetMessages() { return &kMessages; }
    TPArray<SSimpleMessage>* GetSimpleMessages() { return &kSimpleMessages; }
    TPArray<SEvent>* GetEvents() { return &kEvents; }
    TPArray<SDecal>* GetDecals() { return &kDecals; }
    TPArray<SShockwave>* GetShockwaves() { return &kShockwaves; }
    TArray<SExplosion>* GetExplosions() { return &kExplosions; }
    unsigned long GetNumExplosions() const { return kExplosions.GetNumItems(); }

    // ---- Tick (ulmex_kyr_world_tick.cpp) ------------------------------------
    // Advances the world by the step around the focus (see the .cpp for the
    // order of the 32 steps). 0 (nothing happens) before Create succeeded,
    // else 1. The animate flag goes to the level's MoveTime.
    Result MoveTime(CMath_Vector3 vFocus, float fStep, int bAnimate);
    // A dead local player (health below 1), or any with bForce 1, goes to
    // the respawn point + (0, 2, 0) with full health (0 for a negative
    // maximum), idle. 1.
    Result RespawnPlayer(int bForce);
    // Append a copy of the record; 0 when the list cannot grow.
    Result AddDecal(const SDecal& kDecal);
    Result AddExplosion(const SExplosion& kExplosion);
    Result AddShockwave(const SShockwave& kShockwave);
    // Once a second: the region song event without songs, the combat
    // music. 1.
    Result _UpdateMusic(float fStep, CMath_Vector3 vPosition);
    // The "Entity Second Ticked" event of the scripted nodes of the active
    // sectors. 1.
    Result _MoveTime_EntitySecondTick();
    // The "Area Second Ticked" event of every script area that holds the
    // local player's foot point (min < p <= max on all axes). 1.
    Result _MoveTime_DynamicEntityAreas();
    // Step 23: an entity whose sector is active stays active 5 s more.
    Result _MoveTime_DynamicEntityActivity(float fStep);
    // Steps 24-25: the player's sector (-1, -1 off the map) and, when the
    // hour changed, its region's exploration point.
    Result _MoveTime_PlayerSector(int bHourChanged, int& iColumn, int& iRow);
    // Step 26: a new player sector clears the mouse-over entities and runs
    // the region left and entered events with their console lines.
    Result _MoveTime_RegionChange(int iColumn, int iRow);
    // The trail samples of the local player (the world renderer's).
    Result _UpdateTrailCasters(float fStep);
    // The creature AI pass (the creature AI's; the stand-in does nothing). 1.
    Result MoveTime_AI(CMath_Vector3 vFocus, float fStep);
    // Runs one due event (the combat code's; the stand-in does nothing). 0
    // for a null event.
    Result _ExecuteEvent(SEvent* lpEvent);
    // Appends an event; 0 when the list cannot grow (a kind-2 result is
    // then freed, as the event would have).
    Result ScheduleEvent(unsigned long dwKind, float fDelay, unsigned long long qwEntity, unsigned long dwParameter2,
                         unsigned long dwParameter3, unsigned long dwParameter4, void* lpData);
    // The process-wide spring counter and music accumulator back to 0.
    static void ResetProcessWideTickState();
    static unsigned long GetSpringTickCounter();
    static float GetMusicAccumulator();
    // The 13 combat songs, index 0..12 (null past the end).
    static const wchar_t* GetCombatSongPath(unsigned long dwIndex);
    // 1 when the path's eleventh character is 'c' (every path under
    // "music\kyr\combat\"); a shorter path is not a combat song.
    static int IsCombatSongPath(const wchar_t* lpPath);
    // The exploration achievement of a region: 1..12 -> 92..103, 15 -> 104,
    // 16 -> 105, 22 -> 106, else 0xFFFFFFFF.
    static unsigned long GetExplorationAchievement(unsigned long dwRegion);

    // ---- Messages, titles, cutscenes, sounds (ulmex_kyr_world_messages.cpp)
    // The text must outlive the message. 1.
    Result AddMessage(CGraphics_FormattedText* lpText, float fSeconds, CMath_Vector3 vPosition);
    // Keep 1 and the name (cut at 63 characters). 1.
    Result AddMessageNamed(CGraphics_FormattedText* lpText, float fSeconds, CMath_Vector3 vPosition,
                           const wchar_t* lpName);
    // Every message of that name ages again with the lifetime. 1.
    Result RemoveMessageNamed(float fSeconds, const wchar_t* lpName);
    // The text cut at 127 characters; lifetime and total time the seconds.
    // 1, or 0 when nothing was added (the list cannot grow).
    Result AddSimpleMessage(const wchar_t* lpText, float fSeconds, CMath_Vector3 vPosition, int bLarge);
    // Title text, type and display time; "set title (%s)" to the console. 1.
    Result SetTitle(unsigned long dwType, const wchar_t* lpText, float fSeconds);
    Result SetSmallTitle(const wchar_t* lpText, float fSeconds, CMath_Color kColor);
    // Lays the text out as the cutscene title (text font, kerning -2 for
    // the layout, rectangle 350 x 200), title time 0, message 6 to the
    // parent. 1.
    Result FormatTitle(const wchar_t* lpText);
    // Appends an answer laid out like the title; message 6 even when
    // nothing was added. 1.
    Result AddCutsceneAnswer(const wchar_t* lpText, unsigned long dwID);
    unsigned long GetNumCutsceneAnswers() const { return kCutsceneAnswers.GetNumItems(); }
    // Null for an index not below the count.
    CSys_String* GetCutsceneAnswer(unsigned long dwIndex);
    CGraphics_FormattedText* GetCutsceneAnswerFormattedText(unsigned long dwIndex);
    // 0xFFFFFFFF for an index not below the count.
    unsigned long GetCutsceneAnswerID(unsigned long dwIndex);
    Result DeleteCutsceneAnswers();
    // Mode, value (1 for mode 2, else 0), rate 1 / (seconds * 60), colour. 1.
    Result SetFadeOut(unsigned long dwMode, float fSeconds, CMath_Color kColor);
    Result ActivateSplashCutscene(float fSeconds, const wchar_t* lpTexture);
    // "languages\kyr\<voice language>\voiceover\<name>.wav", once, pan 0,
    // volume 1. 0 when the sound does not load, and for a name with "..",
    // a drive, a leading separator or a path past 2,047 characters.
    Result PlayVoiceOver(const wchar_t* lpName);
    Result StopVoiceOver();
    // 0 above 12 or for a sound that did not load; else the sound's Play.
    Result PlayGlobalSound(unsigned long dwIndex);
    // Families 1..7: one of their three sounds by rand() % 3; else one of
    // the nine humanoid sounds by rand() % 9. 0 for a sound that did not load.
    Result PlayRandMissSound(CKyr_DynamicEntity* lpEntity);
    // The miss-sound index chosen for a family with a draw of rand().
    static unsigned long GetMissSoundIndex(unsigned long dwFamily, int iRandom);
    // The event sound paths (0..12) and the miss sound paths (0..29).
    static const wchar_t* GetEventSoundPath(unsigned long dwIndex);
    static const wchar_t* GetMissSoundPath(unsigned long dwIndex);
    // The level's messages 3..10 (script events, the entity slot, 9 -> 26
    // and 10 -> 27 to the parent). 1.
    Result HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long dwParameter,
                         void* lpData) override;

    // ---- Services (ulmex_kyr_world_services.cpp) -------------------------
    // Index 0 is 0xFFFFFFFF; 1..15 by name from the script system. 1.
    Result InitializeScriptEvents();
    unsigned long GetScriptEvent(unsigned long dwIndex) const;
    static const wchar_t* GetScriptEventName(unsigned long dwIndex);
    // Only 12 ("Level Loaded") acts. 1.
    Result CallScriptEvent(unsigned long dwIndex);
    // The panel positions: (0, 0, 0), then the local player's position. 1.
    Result MarkGamblingPanelPlayerPosition();
    Result MarkTeleportPanelPlayerPosition();
    Result MarkPlayerHousePanelPlayerPosition();
    Result MarkUnlockPlayerPosition();
    Result SetGodsPlayerPosition();
    Result SetCurrentStoreData(CDataBase_StoreData* lpStore);
    Result SetCurrentItemHolder(CDataBase_ItemHolder* lpHolder);
    CDataBase_StoreData* GetCurrentStoreData() const { return lpCurrentStoreData; }
    CDataBase_ItemHolder* GetCurrentItemHolder() const { return lpCurrentItemHolder; }
    KYR_WORLD_VALUE(CMath_Vector3, ItemHolderPlayerPosition, vItemHolderPlayerPosition)
    KYR_WORLD_VALUE(CMath_Vector3, ShopHolderPlayerPosition, vShopHolderPlayerPosition)
    CMath_Vector3 GetGodsPlayerPosition() const { return vGodsPlayerPosition; }
    KYR_WORLD_VALUE(CMath_Vector3, UnlockPlayerPosition, vUnlockPlayerPosition)
    KYR_WORLD_VALUE(CMath_Vector3, PlayerHousePanelPlayerPosition, vPlayerHousePanelPlayerPosition)
    KYR_WORLD_VALUE(CMath_Vector3, TeleportPanelPlayerPosition, vTeleportPanelPlayerPosition)
    KYR_WORLD_VALUE(CMath_Vector3, GamblingPanelPlayerPosition, vGamblingPanelPlayerPosition)
    // The display name of the item into the destination (at most size - 1
    // characters and the zero). 0 for no destination or size 0, an item the
    // rules cannot resolve, or no language (the GUI renderer's, else the
    // world's own): then an empty text when there is room.
    Result GetFullItemName(CDataBase_ItemInstance& kItem, wchar_t* lpDestination, unsigned long dwSize);
    // The play time since hour 10 of 17.7.1574, 72 s per game hour. 1.
    static Result GetGameplayTime(unsigned long dwDay, unsigned long dwMonth, unsigned long dwYear, float fHour,
                                  unsigned long& dwHours, unsigned long& dwMinutes, unsigned long& dwSeconds);
    Result GetGameplayTime(unsigned long& dwHours, unsigned long& dwMinutes, unsigned long& dwSeconds);
    // Levels 0..2 set the six distances; any other changes nothing. 1.
    Result SetObjectLevelOfDetail(unsigned long dwLevel);
    float GetObjectLevelOfDetailDistance(unsigned long dwIndex) const { return afObjectLevelOfDetail[dwIndex % 6]; }
    Result SetMouseOverEntity(CKyr_Entity* lpEntity, CKyr_DynamicEntity* lpDynamic);
    CKyr_Entity* GetMouseOverEntity() const { return lpMouseOverEntity; }
    CKyr_DynamicEntity* GetMouseOverDynamicEntity() const { return lpMouseOverDynamicEntity; }
    KYR_WORLD_VALUE(CKyr_DynamicEntity*, LastClickedDynamicEntity, lpLastClickedDynamicEntity)
    // Stores the flag; with 1 and a local player, the camera goes to the
    // player and one MoveTime (0.016, animate 1) runs there. 1.
    Result SetBlockUntilStreamerIsFinished(int bValue);
    int GetBlockUntilStreamerIsFinished() const { return bBlockUntilStreamerIsFinished; }
    // Active creatures with AI data of that definition (0 for an empty handle).
    unsigned long GetNumActiveCreatures(CDataBase_CreatureHandle& hCreature);
    unsigned long GetNumActiveCreaturesByName(const wchar_t* lpPath);
    // The first emitter of that name, else (0, 0, 0).
    CMath_Vector3 GetCreatureEmitterPositionByName(const wchar_t* lpName);
    // Empty handles from index 7 (shockwaves) and 10 (explosions).
    MaterialRef GetShockwaveMaterial(unsigned long dwIndex);
    MaterialRef GetExplosionMaterial(unsigned long dwIndex);
    // The logic frame update counter to 0. 1.
    Result ForceRefresh();
    // Frees the active sector list. 1.
    int ResetActiveSectors();

    // ---- Sectors (ulmex_kyr_world_sectors.cpp) ------------------------------
    // The window around the position; bChanged 1 when a sector was activated
    // or deactivated. 0 (with the sectors processed so far) when the list
    // cannot grow, else 1.
    Result _ProcessSectors(const CMath_Vector3& vPosition, float fStep, int& bChanged);
    // The player data counts a visit, then the level activates the sector.
    Result _ActivateSector(unsigned long dwColumn, unsigned long dwRow);
    Result _DeactivateSector(unsigned long dwColumn, unsigned long dwRow);
    Result _DeactivateAllSectors();
    int IsSectorActive(unsigned long dwColumn, unsigned long dwRow) const;
    unsigned long GetNumActiveSectors() const { return kActiveSectors.GetNumItems(); }
    const SActiveSector* GetActiveSector(unsigned long dwIndex) const { return kActiveSectors.Get(dwIndex); }
    int GetProcessedSectorColumn() const { return iProcessedColumn; }
    int GetProcessedSectorRow() const { return iProcessedRow; }

    // The window's first and one-past-last index along one axis of n
    // sectors around c, for a distance d; never empty, never past n (for n
    // at least 1).
    static void GetSectorWindow(long long c, long long d, unsigned long n, unsigned long& dwFirst,
                                unsigned long& dwEnd);

    // ---- Services (ulmex_kyr_world_attachments.cpp) ------------------------
    // Rebuilds the entity's tree from its creature data and resets its
    // animation blending, whose result it gives; 0 without the entity, a
    // loaded template, creature data or a tree.
    Result UpdateDynamicEntityAttachments(const unsigned long long& qwID);

    // ---- Creature AI (ulmex_kyr_world_ai.cpp) -----------------------------
    // Bit of a creature definition's flags: it does not chase, makes no
    // plain melee attack and is never the player's automatic target.
    enum : unsigned long
    {
        NoChaseFlag = 0x10
    };
    // Cooldown slots of special attacks.
    static int IsCooldownSlot(int iSlot) { return iSlot >= 17 && iSlot <= 26; }

    // (MoveTime_AI, the pass over the level's dynamic entities in list
    // order, is declared with the tick above.)
    // 1 when the row's condition holds for the creature, else 0.
    int CheckCondition(CKyr_DynamicEntity* lpEntity, CAI_ConditionTable& kTable, CAI_Condition& kCondition);
    // Runs the actions in order: 1 to go on with the next row, 0 when an
    // action ended the scan (state change, AI removed, stop).
    Result ExecuteActionList(CKyr_DynamicEntity* lpEntity, CAI_ConditionTable& kTable, TArray<CAI_Action>& kList);
    // Target acquisition after a think: 1 for a living creature, else 0.
    Result _MoveTime_AI_StateUpdate(CKyr_DynamicEntity* lpEntity, CMath_Vector3 vPosition, float fStep);
    // The nearest hostile living entity within the range: 1 and its
    // identifier, or 0. Without AI node the entity accepts every group.
    Result GetNearestTarget(CKyr_DynamicEntity* lpEntity, float fRange, unsigned long long& qwID);
    // The nearest living entity of another group within 20 m, not of a
    // no-chase definition, as the entity's reference identifier (none first);
    // 1 when one was found.
    Result GetOptimalTarget(const unsigned long long& qwID);
    // Adds the separation push of the creature's own group at the position
    // to the direction (it fades out at sqrt(15) m). 1.
    Result _AI_GetOptimalTarget(CKyr_DynamicEntity* lpEntity, const CMath_Vector3& vPosition,
                                CMath_Vector3& vDirection);

protected:
    Result _MoveTime_AI_Entity(CKyr_DynamicEntity* lpEntity, const CMath_Vector3& vPosition, float fStep);
    void _AI_Think(CKyr_DynamicEntity* lpEntity, CAI_ConditionTable& kTable);
    void _AI_PlaceOnController(CKyr_DynamicEntity* lpEntity);
    // The level reports a stunning effect on the creature (its own, or an
    // area effect the level counts).
    int _AI_IsStunned(CKyr_DynamicEntity* lpEntity);
    // The creature's patrol route: its emitter when the index names one with
    // points, else null.
    CKyr_CreatureEmitter* _AI_GetRoute(CKyr_DynamicEntity* lpEntity);
    int _AI_CanUseAttack(CKyr_DynamicEntity* lpEntity, CDataBase_CreatureData& kData,
                         const CDataBase_Creature::CAttack& kAttack, float fDistance);
    int _AI_TargetAttackable(CKyr_DynamicEntity* lpEntity);
    int _AI_AtWaypoint(CKyr_DynamicEntity* lpEntity);
    Result _AI_ExecuteAction(CKyr_DynamicEntity* lpEntity, const CAI_Action& kAction);
    // A prepared attack result on the entity waits in the event queue.
    int _AI_IsHitQueuedOn(CKyr_DynamicEntity* lpEntity);
    float _AI_PlayingAnimationLength(CKyr_DynamicEntity* lpEntity);
    void _AI_NewWanderDestination(CKyr_DynamicEntity* lpEntity);
    void _AI_SetVelocity(CKyr_DynamicEntity* lpEntity, const CMath_Vector3& vDirection);
    void _AI_WalkToWaypoint(CKyr_DynamicEntity* lpEntity);
    CMath_Vector3 _AI_ControllerPosition(CKyr_DynamicEntity* lpEntity);
    void _AI_CheckStuck(CKyr_DynamicEntity* lpEntity, const CMath_Vector3& vPosition);
    int _AI_RequestPath(CKyr_DynamicEntity* lpEntity, const CMath_Vector3& vTarget);
    void _AI_Chase(CKyr_DynamicEntity* lpEntity);
    void _AI_Attack(CKyr_DynamicEntity* lpEntity);
    // A living creature whose tree lost parts gets its equipment models
    // again; its vector space stays.
    void _AI_RebuildChangedAttachments(CKyr_DynamicEntity* lpEntity);
    CKyr_DynamicEntity* _AI_NearestOfOtherGroup(CKyr_DynamicEntity* lpEntity, int iGroup, float fRadius,
                                                int bAcceptAll);
    int _AI_BlockedByStreamer();
    void _AI_PutOnGround(CMath_Vector3& p);

    // The pass's grid of positions and the scratch list of its queries.
    CKyr_AIGrid kAIGrid;
    std::vector<unsigned long> kAICandidates;

public:
    // ---- Attacks, missiles and combat (ulmex_kyr_world_combat.cpp,
    // ulmex_kyr_world_missiles.cpp) -----------------------------------------
    static constexpr const wchar_t* DefaultMissileEntity =
        L"entities\\kyr\\spells\\path_of_pain\\strands_of_shadow\\missile.entity";

    // The indices of the attacks usable now (mana, cooldown slots 17 ... 26,
    // range to the target for enemy attacks, the three requirement words on
    // the target or the creature itself), at most 64. 0 without AI node,
    // target or target data.
    Result _AI_GetListOfPossibleAttacks(CKyr_DynamicEntity* lpEntity, unsigned long* lpList, unsigned long& dwCount);
    // One listed attack by weight: r = rand() % sum, the first whose weight
    // is not below r (r lowered by each weight passed). *lpHit 1 when a
    // special melee hit or was absorbed, 0 on its miss, unchanged otherwise.
    // 1 for a missile or a melee hit; 0 for a sum of 0, a self attack, a
    // miss or an absorbed hit.
    Result _AI_ExecuteRandomAttack(CKyr_DynamicEntity* lpEntity, unsigned long* lpList, unsigned long& dwCount,
                                   int* lpHit);
    // A missile of the graph toward the target from the origin (0 for no
    // target); it carries a copy of the effect for its burst.
    Result AI_CastMissile(unsigned long long qwTarget, TGraph<CSys_DataNode>& kGraph, CMath_VectorSpace kOrigin,
                          CDataBase_Effect* lpEffect, SDestructionData& kDestruction, int bAreaDestruction,
                          float fAreaRadius, CDataBase_Creature::CAttackVisuals* lpVisuals);
    // A missile's flight step and its burst (debris). 1.
    Result DynamicEntityMoveTime(SDynamicEntityMoveTimeData& kData);
    Result DynamicEntityDestructionTime(SDynamicEntityMoveTimeData& kData);
    // The impact visuals at the entity: impact entity (following it unless
    // the world was hit), explosions, impact shockwaves. 1.
    Result _CreateDynamicEntityAttackEffects(CKyr_DynamicEntity* lpAt, CDataBase_Creature::CAttackVisuals* lpVisuals,
                                             int bHitWorld);
    // Applies a computed attack: the defender's reaction, message 19, body
    // parts, the kill, the floating text and the hit effects. 0 for a null
    // defender.
    Result Combat_ResolveAttack(CKyr_DynamicEntity* lpAttacker, CKyr_DynamicEntity* lpDefender,
                                SKyr_AttackResult& kResult);
    // The kill: script message, bestiary, emitter counts, experience and
    // level-ups, messages 20 and 16. A null killer is the local player; 0
    // without either.
    Result _ExecuteKilledCreature(CKyr_DynamicEntity* lpKiller, CKyr_DynamicEntity* lpVictim,
                                  SKyr_AttackResult* lpResult);
    // Body parts of the death kind (bKilled 1) or the hit kind fly off. 0
    // without definition or detachable parts.
    Result Combat_DetachBones(CKyr_DynamicEntity* lpEntity, int bSpell, int bKilled);
    // The rules' message 0 (an effect left the record's creature dead): the
    // kill without an attacker. Other messages and unknown entities: 1.
    Result _Combat_HandleRulesMessage(unsigned long dwType, void* lpData);

protected:
    int _Combat_RequirementHolds(int iWord, const CDataBase_CreatureData& kData) const;
    int _Combat_AttackPossible(CKyr_DynamicEntity* lpEntity, CDataBase_CreatureData& kData,
                               const CDataBase_Creature::CAttack& kAttack);
    Result _Combat_ExecuteAttack(CKyr_DynamicEntity* lpEntity, CDataBase_Creature::CAttack& kAttack, int* lpHit);
    static int _Combat_EffectChance(const CDataBase_Creature::CAttack& kAttack, unsigned long i);
    Result _Combat_FireMissile(CKyr_DynamicEntity* lpEntity, CDataBase_Creature::CAttack& kAttack,
                               CDataBase_Creature::CAttackVisuals* lpVisuals);
    Result _Combat_SpecialMelee(CKyr_DynamicEntity* lpEntity, CDataBase_Creature::CAttack& kAttack, int* lpHit);
    // A copy of the effect as an effect node on the defender, executed on
    // its data by the rules; the amount they report through lpAmount.
    Result _Combat_ApplyEffect(CKyr_DynamicEntity* lpSource, CKyr_DynamicEntity* lpDefender,
                               const CDataBase_Effect& kEffect, int* lpAmount = nullptr);
    Result _Combat_ApplyOnHitEffects(CKyr_DynamicEntity* lpAttacker, CKyr_DynamicEntity* lpDefender);
    void _Combat_ShowNumber(CKyr_DynamicEntity* lpEntity, long long qwValue, float fHeight, int bLarge);
    void _Combat_ShowResult(CKyr_DynamicEntity* lpDefender, SKyr_AttackResult& kResult, int iColour);
    // 0 red, 1 yellow, 2 green, -1 no blood, by the defender's type.
    static int _Combat_BloodColour(CKyr_DynamicEntity* lpDefender);
    void _Combat_HitEffects(CKyr_DynamicEntity* lpDefender, SKyr_AttackResult& kResult, int iColour);
    void _Combat_BloodDecals(CKyr_DynamicEntity* lpDefender, int iColour);
    CEffects_System* _Combat_Effects();
    void _Combat_BloodParticle(const CMath_Vector3& vHit, int iColour, int bBigSplashes);
    void _Combat_HitParticle(const CMath_Vector3& vHit);
    void _Combat_RecordBestiary(CKyr_DynamicEntity* lpVictim);
    void _Combat_StopParticleEffects(CKyr_DynamicEntity* lpVictim);
    void _Combat_LevelUp(CKyr_DynamicEntity* lpKiller, CDataBase_CreatureData& kData);
    // 1 when the part left the creature's tree as a piece of its own.
    int _Combat_DetachPart(CKyr_DynamicEntity* lpEntity, const wchar_t* lpPart,
                           const CDataBase_Creature::SCreatureDestructionData& kData);
    void _Combat_CastVisuals(CKyr_DynamicEntity* lpAttacker, CDataBase_Creature::CAttackVisuals& kVisuals);
    Result _Event_Melee(SEvent& kEvent);
    Result _Event_DirectDamage(SEvent& kEvent);
    void _Missile_Place(CKyr_DynamicEntity* lpEntity, const CMath_VectorSpace& kSpace);
    static void _Missile_Home(CMath_VectorSpace& kSpace, const CMath_Vector3& vAim, float fTurn);
    void _Missile_Burst(CKyr_DynamicEntity* lpMissile, CKyr_DynamicEntity* lpTarget, const CMath_Vector3& vAim,
                        int bHitWorld, SDynamicEntityMoveTimeData& kData);
    void _Missile_Debris(TGraph<CSys_DataNode>& kGraph, const CMath_Vector3& p, const SDestructionData& kData);
    CKyr_DynamicEntity* _Visual_AddEntity(const wchar_t* lpFile, const wchar_t* lpAnimation,
                                          const CMath_VectorSpace& kSpace, int bTimed);
    void _Visual_Shockwaves(TPArray<CDataBase_Creature::CShockWaveData>& kList, const CMath_Vector3& p);
    void _Visual_Explosions(CDataBase_Creature::CAttackVisuals& kVisuals, const CMath_Vector3& p);
    void _Visual_Summon(CKyr_DynamicEntity* lpAttacker, CDataBase_Creature::CAttackVisuals& kVisuals,
                        const CMath_VectorSpace& kAt);

    // Scratch records of the modified data of an attack (a record is large).
    CDataBase_CreatureData kAttackerScratch;
    CDataBase_CreatureData kDefenderScratch;

public:
    // ---- Creature emitters and spawning (ulmex_kyr_world_emitters.cpp) ---
    // Spawns the emitter's creature when its tests allow (a unique emitter
    // after a kill, a script-spawn one unless forced, the respawn delay,
    // the time of day, a living creature unless forced, the final
    // dungeon's guardian). Res_Error only when the definition cannot be
    // loaded; an index out of range spawns nothing.
    Result _SpawnCreaturesFromEmitter(unsigned long dwEmitter, int bRespawn, int bForced);
    // Every emitter placed in the sector, with respawn 1, not forced. 1.
    Result _SpawnCreaturesInSector(int iColumn, int iRow);
    // Every emitter of that name, respawn 0, forced. 1.
    Result SpawnCreatureFromNamedEmitter(const wchar_t* lpName);
    // The first creature of the level whose emitter has that name.
    Result GetNamedCreature(const wchar_t* lpName, CKyr_DynamicEntity** lppOut);
    // Recreates a saved creature of an emitter with its identifier, without
    // the tests, and leaves its tree as the template made it: the caller
    // (the level's record reader) dresses it once the saved creature data
    // is read. Res_Error for an index out of range or a creature that
    // cannot be added (*lppOut null).
    Result _SpawnCreature(unsigned long dwEmitter, const unsigned long long& qwID, CKyr_DynamicEntity** lppOut);
    // A creature of a file at the placement (raised 0.6 m), AI group 1,
    // no emitter. 1; *lppOut is the entity or null.
    Result SpawnCustomCreature(CDataBase_CreatureHandle& hCreature, const wchar_t* lpFile, CMath_VectorSpace kPlacement,
                               CKyr_DynamicEntity** lppOut);
    // The emitter's on-damage actions for a creature of group 1 whose
    // health went from iOld to iNew (only once the world is created). 1.
    Result CreatureHealthChanged(CKyr_DynamicEntity* lpEntity, int iOld, int iNew);
    // The entity's group (its AI group; 0 for the local player without AI)
    // equals dwGroup and it lies within the radius (inclusive).
    int IsIndexedDynamicEntityCreatureInArea(unsigned long dwIndex, const CMath_Vector3& vCentre, float fRadius,
                                             unsigned long dwGroup);
    // A copy of the effect as an effect node on every such entity. 1.
    Result SetEffectToDynamicEntitiesInArea(const CMath_Vector3& vCentre, float fRadius, unsigned long dwGroup,
                                            CDataBase_Effect& kEffect);

    // Item generation, forwarded to the rules.
    Result _Init_ItemDataBase();
    Result Init_ItemDataBase() { return _Init_ItemDataBase(); }
    Result GenerateSpecifiedItem(unsigned long dwCategory, unsigned long dwFlags, unsigned long dwMinLevel,
                                 unsigned long dwMaxLevel, unsigned long dwMinCount, unsigned long dwMaxCount,
                                 unsigned long dwRacialMaterial, unsigned long dwVariation, unsigned long dwSpecial,
                                 unsigned long dwSet, CDataBase_ItemInstance& kInstance);
    // The rules' GenerateRandomItem(b, 0, 0, a, a, 1, 1).
    Result GenerateRandomItem(unsigned long a, unsigned long b, CDataBase_ItemInstance& kInstance);
    Result GenerateRandomItem(unsigned long dwCategory, unsigned long dwUnused, unsigned long dwFlags,
                              unsigned long dwMinLevel, unsigned long dwMaxLevel, unsigned long dwUnused2,
                              unsigned long dwUnused3, CDataBase_ItemInstance& kInstance);

    // ---- The world raycast (ulmex_kyr_world_raycast.cpp) -------------------
    // What a ray from the origin along the direction meets first: a static
    // entity of the level (kind 6), a dynamic entity (kind 7) or the terrain
    // (its kinds 0 ... 5). Distances are in units of the direction.
    enum RaycastFlag : unsigned long
    {
        Raycast_NoStatic = 0x01,      // no static entities
        Raycast_NoDynamic = 0x02,     // no dynamic entities
        Raycast_NoTerrain = 0x04,     // no terrain
        Raycast_NoLocalPlayer = 0x08, // not the local player's entity
        Raycast_OnlyScripted = 0x10,  // static entities with a script only
        Raycast_OnlyColliders = 0x20, // static entities flagged "colider" only
        Raycast_NoDead = 0x40,        // not dynamic entities whose health is 0
        // The callers' sets: the client's mouse ray and right click, its left
        // click, its camera placement.
        Raycast_MouseRay = 0x18,
        Raycast_LeftClick = 0x48,
        Raycast_CameraRay = 0x2a,
    };
    enum
    {
        Kind_StaticEntity = 6,
        Kind_DynamicEntity = 7
    };
    // The result; the caller owns it and sets the maximum length, which only
    // limits the terrain walk (negative: unlimited).
    struct ULMEX_KYR_API SRaycastInfo
    {
        // Distance -1, maximum length -1, kind 0, normal up, cells -1, no
        // entities.
        SRaycastInfo();
        float fDistance;       // -1 when nothing was hit
        float fMaxLength;      // set by the caller (the client uses 50)
        int iKind;             // 6 static, 7 dynamic, else the terrain's kind
        CMath_Vector3 vNormal; // (0, 1, 0) for entities, the ground's normal
        CMath_Vector3 vPoint;  // origin + direction x distance; the terrain's own point
        int iCellX;            // the terrain square of a terrain hit, -1 for entities
        int iCellZ;
        CKyr_DynamicEntity* lpDynamicEntity; // the dynamic entity hit, or null
        CKyr_Entity* lpEntity;               // the static entity hit, or null
    };
    // Resets distance and both entity pointers (the maximum length stays),
    // then tests, unless the flags leave them out, the static entities
    // (through the level), the dynamic entities in list order and the
    // terrain. A candidate is taken when its distance d > 0 and d is below
    // the held one (or none is held): equal distances keep the earlier one.
    // Dynamic entities are skipped without creature data, as the local
    // player with 0x08, dead with 0x40, with a loaded template flagged
    // invisible, and without an entity node. A living one is tested against
    // the box node - (0.5, 0, 0.5) ... node + (0.5, 2, 0.5) first, its meshes
    // only when the box gives nothing (a ray starting inside the box); a
    // dead one by its meshes alone. A terrain hit writes distance, maximum
    // length, kind, normal, point and cells and leaves the entity pointers
    // of earlier hits: read the pointer that matches the kind. Static
    // entities flagged "noraycast", and "donotraycastunlessscripted" ones
    // without a script, are left out while SetUseEntityIgnoreRaycast is 1.
    // Always Res_Ok: a miss leaves distance -1.
    Result Raycast(const CMath_Vector3& vOrigin, const CMath_Vector3& vDirection, SRaycastInfo& kInfo,
                   unsigned long dwFlags);

    // ---- Debug overlays (ulmex_kyr_world_overlays.cpp) ---------------------
    // The physics pass (with SetRenderPhysicsNodes 1): the physics shapes of
    // the entities in the sectors within one of the camera's, static actors
    // orange and others green, each once opaque and once at alpha 0.3
    // (spheres and capsules first as wireframes without depth writes); for
    // every dynamic entity markers at its position (orange) and one metre
    // along its right (red), up (green) and front (blue) axes, and its
    // physics controller as two orange boxes with its own four markers.
    // A marker is a 7 x 7 white square holding a 5 x 5 coloured one, its
    // corner 3 pixels (the controller's: 6) up and left of the point; points
    // behind the camera get none. Res_Ok, also when switched off.
    Result RenderPhysicsShapes(SSceneRenderData* lpData);
    // The node's shapes whose actor exists, its children's first. Res_Ok.
    Result _RenderPhysicsNode(SSceneRenderData* lpData, EntityNode* lpNode);
    // The AI pass (with SetRenderAIData 1), in the document font, centred:
    // over every creature with health 1 or more whose node lies within 20 m
    // and not behind the camera, its two lines (FormatSceneHelperTexts) at
    // the point 3 m above it and 20 pixels lower, in (1 - h, h, 0) for h =
    // health / maximum, and an "X" 20 pixels below its AI's destination;
    // for the local player a red "*" below where a capsule (height 2,
    // radius 0.5) swept from 1 m above it 5 m along +z stops, and a red "O"
    // below where a ray from 2 m to its right (+x) and 1 m up meets a
    // static shape within 1000 m. Res_Error when the font cannot begin.
    Result _RenderSceneHelpers(SSceneRenderData* lpData);
    enum
    {
        TextLength = 512
    };
    struct SSceneHelperTexts
    {
        wchar_t szFirst[TextLength];
        wchar_t szSecond[TextLength];
    };
    // The overlay's two lines of a creature. With AI "%s (%u %u %f)" (name,
    // AI group, AI state, think timer) and "H: [%d/%d][%f][anim: %u][ai:
    // %u][anim time: %f/%d][add: %x][instance: %x]" (health, maximum, attack
    // timer, animation state, AI state, animation time, 1 when the current
    // animation is loaded, the animation's and the instance's identities:
    // GetAnimationIdentity and the instance's serial number); without AI
    // "%s" and "H: [%d/%d][anim: %u][anim time: %f/%d][add: %x][instance:
    // %x]". Res_Error (both empty) without creature data.
    static Result FormatSceneHelperTexts(CKyr_DynamicEntity* lpEntity, SSceneHelperTexts& kTexts);
    // The 32 bits that stand for the entity's current animation set.
    static unsigned long GetAnimationIdentity(CKyr_DynamicEntity& kEntity);
    // The pixel of a world point, rounded down: 0 (x, y untouched) behind
    // the camera (w not positive), for values that give no pixel, or
    // without a system.
    static int ProjectToScreen(CGraphics_System* lpSystem, const CMath_Matrix4x4& kCamera, const CMath_Vector3& p,
                               float& x, float& y);
    // One physics shape as the physics pass draws it (the world editor's
    // too), between the renderer's Begin and End: outline and solid (0.3)
    // in orange for a static actor, green for a dynamic one; boxes, spheres
    // and capsules, other kinds nothing. The device is left with solid fill
    // and depth writes. The shape's actor must be valid and created.
    static void RenderPhysicsShape(CGraphics_PrimitiveRenderer* lpRenderer, IDirect3DDevice9* lpDevice,
                                   CEngine_EntityManager::CEM_Entity_Physics& kShape, const CMath_Matrix4x4& kCamera);

    // ---- Messages and titles drawn (ulmex_kyr_world_messagedraw.cpp) -------
    // A speech box on screen: the frame (x0 + text x, y0 + text y, W, H)
    // with W = text width + 40, H = max(text height, 48) + 40, x0 =
    // floor(S.x - W / 2), y0 = floor(S.y - H) for the message's pixel S; the
    // text's corner (x0 + 20, y0 + 20); the anchor, the pixel of the point
    // 2 m below; whether the pointer line goes (the anchor lies more than 2
    // pixels below the frame); alpha min(life, 1).
    struct SMessageBox
    {
        TRectangle<float> kBox;
        float fTextX, fTextY;
        float fAnchorX, fAnchorY;
        int bPointer;
        float fAlpha;
    };
    // 1 with the box of a message that shows: it has a text, lies in front
    // of the camera and within 50 m.
    int GetMessageBox(const SMessage& kMessage, CGraphics_Camera* lpCamera, SMessageBox& kOut);
    // Blend mode 1, then every message with a text: one whose sector is not
    // active loses its text and gets life 0 (an ageing one goes at the next
    // tick, a named one stays without text until RemoveMessageNamed);
    // others that show get their frame (the GUI texture's nine parts from
    // (256, 24) without a GUI renderer; the store box layout with one,
    // and then the yellow pointer line) and their text in the document
    // font, faded by the alpha. Res_Error without a camera.
    Result RenderMessages(SSceneRenderData* lpData);
    // Every message showing the text loses it and gets life 0, as one of an
    // inactive sector does; the owner of a formatted text calls it before
    // the text goes. Res_Ok.
    Result ForgetMessageText(const CGraphics_FormattedText* lpText);
    // A floating text's fade: sin(pi x life / duration) held to 0 ... 1; 0
    // for a duration that is not positive.
    static float GetSimpleMessageAlpha(float fLife, float fDuration);
    // 1 with the text's place (floor(S.x), floor(S.y + 40 x life)) and alpha
    // when it shows (in front and within 50 m).
    int GetSimpleMessagePlacement(const SSimpleMessage& kMessage, CGraphics_Camera* lpCamera, float& x, float& y,
                                  float& fAlpha);
    // Blend mode 1, centred texts: the normal ones in the message font in
    // white, then the large ones in the title font in (1, 0.1, 0.1), the
    // title font only touched when a large one exists. Res_Ok.
    Result RenderSimpleMessages(SSceneRenderData* lpData);
    // The title at (floor(view width / 2), 50) in (1, 1, 0.75, t) with the
    // title font while t = min(title time, 1) > 0; the small title in the
    // message font on the next line (GetSmallTitleTop) in its colour with
    // alpha min(small title time, 1). Res_Error without a graphics system or
    // sprite renderer.
    Result Render2D(CGraphics_Camera* lpCamera);
    // 50 + the title font's height of "!" + 1 while a title shows, else 50.
    float GetSmallTitleTop();

    // ---- The world render pipeline (ulmex_kyr/render/) ---------------------
    // The frame: Render_SetupScene fills the scene record from the viewer's
    // camera, then Render draws the passes in their fixed order (see
    // ulmex_kyr_render_pipeline.h). The scene record is the caller's.
    // Imposes an hour of 0 or more, places the world camera (plus the shake
    // offset), fills the record (environment, fade, light slots). Res_Ok.
    Result Render_SetupScene(SSceneRenderData& kData, float fTime, float fHour, CGraphics_Texture* lpTexture,
                             CGraphics_Camera* lpCamera);
    // Every pass of the frame; Res_Error (nothing drawn, no event opened)
    // before the world is initialised, else Res_Ok.
    Result Render(SSceneRenderData& kData);
    // The mouse-over highlight into post-processor target 11. Res_Ok.
    Result RenderGlowForScriptedEntities(SSceneRenderData& kData);
    // The model manager's initialised-model count at the last Render.
    unsigned long GetLastModelCount() const { return dwLastModelCount; }
    // The camera position at the last camera cell change: one for every
    // world of the process (zero at start).
    static CMath_Vector3 GetLastCellPosition();
    static void SetLastCellPosition(const CMath_Vector3& v);
    // The second form of the trail update: one node list and its children
    // (the step is not used). Res_Ok.
    Result _UpdateTrailCasters(float fStep, EntityNode* lpNode);

protected:
    // Passes of the render pipeline (ulmex_kyr/render/).
    Result _RenderLevel(SSceneRenderData& kData, unsigned long dwFlags);
    Result _GatherLights(SSceneRenderData& kData);
    Result _UpdateVisualisation(SSceneRenderData& kData);
    Result _RenderWorldLayers(SSceneRenderData& kData, CEngine_ModelRenderer::SModelRenderDataEx& kSky);
    // Render's later steps: targets, world layers to rivers; rays to the
    // end; clip boxes and flares.
    void _PrepareSceneTargets();
    void _RenderFrameScene(SSceneRenderData& kData, CEngine_ModelRenderer::SModelRenderDataEx& kSky);
    void _RenderFrameEffects(SSceneRenderData& kData);
    void _RenderFrameHelpers(SSceneRenderData& kData);
    Result _RenderSortedModels(SSceneRenderData& kData);
    Result _RenderEffectsWithMaterials(SSceneRenderData& kData);
    // The sort renderer's entity draws with the camera moved by minus the
    // offset; (layer, order, mask) triples.
    void _DrawSorted(SSceneRenderData& kData, const CMath_Vector3& kOffset, const unsigned long (*lpDraws)[3],
                     unsigned long dwCount);
    // The slot's time since the last slot (after the driver flush).
    void _StoreTiming(unsigned long dwSlot);
    // One statistics line with the seconds since the previous line.
    void _LogTiming(const wchar_t* lpFormat);
    Result _RenderLevelShadows(SSceneRenderData& kData, unsigned long dwFlags);
    void _DrawShadowCasters(SSceneRenderData& kData);
    Result _Render_Environment(SSceneRenderData& kData, CEngine_ModelRenderer::SModelRenderDataEx& kModel);
    Result _Render_Sky(SSceneRenderData& kData, CEngine_ModelRenderer::SModelRenderDataEx& kModel);
    Result _Render_Water(SSceneRenderData& kData);
    Result _RenderSpringSystems(SSceneRenderData& kData);
    Result _RenderOffsetCompositeAtPosition(SSceneRenderData& kData, EntityNode* lpNodes, MaterialRef hMaterial,
                                            CMath_VectorSpace& kSpace, const CMath_Vector3& kPosition, float fScale);
    Result _Render_Weather(SSceneRenderData& kData);
    Result _Render_Flares(SSceneRenderData& kData);
    Result _RenderPostDeferredModel(SSceneRenderData& kData, CEngine_ModelRenderer::SModelRenderDataEx& kModel);
    Result _BeginMaskRendering();
    Result _EndMaskRendering();
    Result _BeginRenderingWithMask();
    Result _EndRenderingWithMask();
    // The model record the aura box, projectors and decals share.
    void _FillAuraRenderData(SSceneRenderData& kData, CEngine_ModelRenderer::SModelRenderDataEx& kModel);
    Result _Render_Auras(SSceneRenderData& kData);
    Result _Render_Projectors(SSceneRenderData& kData);
    Result _RenderRays(SSceneRenderData& kData);
    Result _RenderTrailCasters(SSceneRenderData& kData, RenderableObject* lpObject, MaterialRef hMaterial);
    Result _RenderTrailCasters(EntityNode* lpNode, SSceneRenderData& kData, RenderableObject* lpObject,
                               MaterialRef hMaterial);
    // Post-processor targets 2, 3 and 4 ended or begun (with 1, 2, 3);
    // nothing without a post-processor.
    void _EndSceneTargets();
    void _BeginSceneTargets();

    // Raycast, overlay and message-drawing steps.
    void _RaycastStatic(const CMath_Vector3& vOrigin, const CMath_Vector3& vDirection, SRaycastInfo& kInfo,
                        unsigned long dwFlags);
    void _RaycastDynamic(const CMath_Vector3& vOrigin, const CMath_Vector3& vDirection, SRaycastInfo& kInfo,
                         unsigned long dwFlags);
    void _RaycastTerrain(const CMath_Vector3& vOrigin, const CMath_Vector3& vDirection, SRaycastInfo& kInfo);
    int _DrawMarker(CGraphics_Camera* lpCamera, const CMath_Vector3& p, const CMath_Color& kInside, float fOffset);
    void _DrawFrameMarkers(CGraphics_Camera* lpCamera, const CMath_VectorSpace& vs, float fOffset);
    void _RenderSectorShapes(SSceneRenderData* lpData);
    void _RenderControllerShapes(SSceneRenderData* lpData, CKyr_DynamicEntity* lpEntity);
    int _ShowsSceneHelper(CGraphics_Camera* lpCamera, CKyr_DynamicEntity* lpEntity);
    void _DrawHelperText(CGraphics_Font* lpFont, CGraphics_Camera* lpCamera, const CMath_Vector3& p, float fBelow,
                         const wchar_t* lpText, const CMath_Color& kColor);
    void _DrawCreatureHelper(CGraphics_Font* lpFont, CGraphics_Camera* lpCamera, CKyr_DynamicEntity* lpEntity);
    void _DrawPlayerProbes(CGraphics_Font* lpFont, CGraphics_Camera* lpCamera);
    void _DrawMessageBox(const SMessage& kMessage, const SMessageBox& kBox);
    int _IsMessageSectorActive(const SMessage& kMessage) const;
    int _RenderSimpleMessagesOfKind(CGraphics_Font* lpFont, CGraphics_Camera* lpCamera, int bLarge,
                                    const CMath_Color& kColor);
    // The spawn tests, in their order; alive counts the emitter's creatures.
    int _EmitterMaySpawn(unsigned long dwEmitter, CKyr_CreatureEmitter& kEmitter, int bRespawn, int bForced);
    // Controller, AI node, group and emitter, the tree rebuilt from the
    // creature data (keeping the placement; only with bRebuild), the
    // emitter's script; shared by the spawn forms.
    void _DressSpawnedCreature(CKyr_DynamicEntity* lpEntity, CDataBase_Creature* lpDefinition, int iEmitter, int iGroup,
                               const CSys_String* lpScript, int bRebuild = 1);
    void _ApplyDifficulty(CKyr_DynamicEntity* lpEntity);
    void _AddDefinitionEffects(CKyr_DynamicEntity* lpEntity, CDataBase_Creature* lpDefinition);
    // The record's effect entity at the creature (when it names an entity
    // and an animation); null when none was made.
    CKyr_DynamicEntity* _ShowOnDamageEffect(CKyr_DynamicEntity* lpEntity,
                                            const CKyr_CreatureEmitter::SOnDamage& kRecord);
    void _RunOnDamage(CKyr_DynamicEntity* lpEntity, CKyr_CreatureEmitter& kEmitter,
                      const CKyr_CreatureEmitter::SOnDamage& kRecord);
    int _AreaGroupOf(CKyr_DynamicEntity* lpEntity, int& iGroup);

    // The steps of _ProcessSectors: entries outside the window lose grace or
    // go; a window sector is listed (and activated) or seen again.
    Result _LeaveSectorsOutside(unsigned long c0, unsigned long c1, unsigned long r0, unsigned long r1, float fStep,
                                int& bChanged);
    Result _EnterSector(unsigned long dwColumn, unsigned long dwRow, int& bChanged);

    // Create's pieces (ulmex_kyr_world_create.cpp).
    Result _CreateSetup(CGraphics_System* lpGraphics, CAudio_System* lpAudio, CEngine_ScriptSystem* lpScripts,
                        CEngine_Animation_System* lpAnimation, CG_Renderer* lpGui, const wchar_t* lpFolder);
    void _LoadFirstResources();
    void _LoadResources();
    void _LoadSounds();
    Result _LoadMapFiles(CFile_IOCallback* lpCallback);
    Result _LoadLevel(CFile_IOCallback* lpCallback);
    Result _PrecacheEmitters(CFile_IOCallback* lpCallback);
    Result _LoadLocations();
    void _FinishCreate();
    // The title's memory figures, "World -> <title>: %f" and "alloc: %d".
    void _LogStep(const wchar_t* lpTitle);
    // "<folder>\<file>" into the buffer.
    const wchar_t* _LevelFile(const wchar_t* lpFile, wchar_t* lpBuffer, unsigned long dwSize) const;

    // The tick's pieces (ulmex_kyr_world_tick.cpp).
    int _MoveTime_Timers(float fStep);
    int _MoveTime_Clock();
    void _MoveTime_Scene(CMath_Vector3 vFocus, float fStep, int bAnimate);
    void _MoveTime_Finish(float fStep);
    Result _AgeMessages(float fStep);
    Result _RunEvents(float fStep);
    void _UpdateCombatMusic(CAudio_System* lpAudio, unsigned long dwSongs);
    // The region's event (with its script data and a script system) between
    // its two console lines.
    Result _RegionEvent(CKyr_Region* lpRegion, unsigned long dwEvent, const wchar_t* lpScriptLine,
                        const wchar_t* lpLine);
    // The local player's position, else the camera's.
    CMath_Vector3 _GetPlayerPosition();
    // The step timer's seconds since its reset into the statistic.
    void _AddStat(float& fStat);

    // Services' pieces (ulmex_kyr_world_services.cpp).
    // The texts of item names and progress: the GUI renderer's language,
    // else the world's own.
    CSys_Language* _GetTextLanguage() const;
    Result _MarkPlayerPosition(CMath_Vector3& vPosition);
    // Runs the world's script event of that index on the script data
    // (nothing for null data or without a script system).
    Result _ExecuteScriptEvent(CEngine_ScriptData* lpData, unsigned long dwEvent, unsigned long dwParameter);

    // ---- Members, in their order -------------------------------------------
    // state
    int bInitialized;
    int bMaster;
    CSys_String strFolder;
    // map
    CKyr_WorldInitData kWorldInitData;
    CKyr_Terrain kTerrain;
    CKyr_Environment kEnvironment;
    CKyr_Lightmapper kLightmapper;
    CKyr_FlareRenderer kFlareRenderer;
    CKyr_AISystem kAISystem;
    CKyr_RiverSystem kRiverSystem;
    // camera
    CGraphics_Camera kCamera;
    int bCameraLockOnPlayer;
    CGraphics_Camera kLastCamera;
    CKyr_Camera kCutsceneCamera;
    int bAnimatedCameraInCutscene;
    float fAnimatedCameraAnimationTime;
    // render
    CVisualisationSystem kVisualisationSystem;
    CG_Renderer* lpGuiRenderer;
    // map
    CKyr_TerrainHeights kTerrainHeights;
    // level
    CKyr_Level kLevel;
    CPhysics_SpringSystem kSpringSystem;
    // database
    CDataBase_CreatureManager kCreatureManager;
    CDataBase_Rules kRules;
    TPArray<CDataBase_MapLocation> kLocationList;
    TPArray<CDataBase_MapData> kMapList;
    CDataBase_PlayerData kPlayerData;
    // panels
    CDataBase_ItemHolder* lpCurrentItemHolder;
    CMath_Vector3 vItemHolderPlayerPosition;
    CDataBase_StoreData* lpCurrentStoreData;
    CMath_Vector3 vShopHolderPlayerPosition;
    CMath_Vector3 vGodsPlayerPosition;
    CMath_Vector3 vUnlockPlayerPosition;
    CMath_Vector3 vPlayerHousePanelPlayerPosition;
    CMath_Vector3 vTeleportPanelPlayerPosition;
    CMath_Vector3 vGamblingPanelPlayerPosition;
    // scripts
    unsigned long adwScriptEvents[NumScriptEvents];
    // render
    CEngine_ShadowRenderer kShadowRenderer;
    TextureRef hWhiteTexture;
    CEngine_PostProcessor* lpPostProcessor;
    EntityNode** lppScriptEntity;
    // resources
    FontRef hDocumentFont;
    FontRef hMessageFont;
    FontRef hTextFont;
    TextureRef hLensFlareTextures[3];
    TextureRef hGuiTexture;
    ModelRef hSkydome;
    ModelRef hWaterPlane;
    MaterialRef hWaterMaterial;
    ModelRef hAuraBox;
    // sectors
    TArray<SActiveSector> kActiveSectors;
    int iProcessedColumn;
    int iProcessedRow;
    // time
    unsigned long dwLogicFrameUpdate;
    float fCurrentHour;
    float fTimeAdvanceMultiplier;
    unsigned long dwCurrentDay;
    unsigned long dwCurrentMonth;
    unsigned long dwCurrentYear;
    // stats
    CSys_Timer kRenderTimer;
    float afTimings[NumTimings];
    CKyr_Terrain::STerrainRenderStats kTerrainStats;
    // render switches
    int bRenderTerrain;
    int bRenderProcedurals;
    int bRenderSelections;
    int bRenderObjectClipBoxes;
    // shadows
    float fShadowMapRadius;
    float fShadowMapAdaptiveDistance;
    unsigned long dwShadowType;
    CMath_Vector3 vLastShadowMapPosition;
    int bForceShadowRender;
    // lists
    TPArray<SMessage> kMessages;
    TPArray<SSimpleMessage> kSimpleMessages;
    TPArray<SEvent> kEvents;
    TPArray<SDecal> kDecals;
    // cutscene
    int bInCutscene;
    int bConversationInCutscene;
    TPArray<SAnswer> kCutsceneAnswers;
    CGraphics_FormattedText kCutsceneTitleText;
    CSys_String strCutsceneTitle;
    float fTitleTime;
    CSys_String strLastConversationNpcName;
    // resources
    AnimationSetRef hEmptyAnimation;
    // time
    float fCurrentTime;
    // render switches
    int bRenderWater;
    int bRenderShadows;
    int bRenderEntities;
    int bRenderAIData;
    int bRenderRiverSystem;
    // system
    CSys_Console* lpConsole;
    // camera
    float fCameraShakeRadius;
    CMath_Vector3 vCameraShakeOffset;
    // resources
    TextureRef hSkyReflection;
    // shadows
    CMath_Vector3 vOptimalShadowFocus;
    // stats: the step timer, then the nine per-step costs
    CSys_Timer kStepTimer;
    float fStats_HourUpdate;
    float fStats_AISystemUpdate;
    float fStats_PhysicsSystemUpdate;
    float fStats_SectorProcessing;
    float fStats_LevelMoveTime;
    float fStats_EnvironmentProcessing;
    float fStats_MessagesProcessing;
    float fStats_EventsProcessing;
    float fStats_MoveTimeAI;
    // render: taken from the graphics system's polygon renderer
    RenderableObject* lpRenderingObjects[2];
    // resources
    MaterialRef hParticleMaterials[2];
    // render switches
    int bUseSortRendererForParticles;
    // sectors
    int iLastPlayerSectorColumn;
    int iLastPlayerSectorRow;
    // titles
    float fTitleDisplayTime;
    FontRef hTitleFont;
    CSys_String strTitle;
    float fSmallTitleDisplayTime;
    CSys_String strSmallTitle;
    CMath_Color kSmallTitleColor;
    // render switches
    int bRenderPhysicsNodes;
    int bRenderWireframe;
    // stats
    unsigned long dwNumShadowModels;
    // player
    CMath_Vector3 vRespawnPoint;
    // time
    float fSecondTick;
    // render switches
    int bRenderGlowOfScriptedEntities;
    // resources
    MaterialRef hGlowMaterial;
    MaterialRef hHighlightMaterial;
    // input
    CKyr_Entity* lpMouseOverEntity;
    CKyr_DynamicEntity* lpMouseOverDynamicEntity;
    CKyr_DynamicEntity* lpLastClickedDynamicEntity;
    // fade
    unsigned long dwFadeMode;
    float fFadeValue;
    float fFadeRate;
    CMath_Color kFadeColor;
    // render: the world's own beam renderer with its three objects and the
    // ray material
    CGraphics_PolygonRenderer kBeamRenderer;
    RenderableObject* lpBeamObjects[3];
    MaterialRef hRayMaterial;
    // render switches
    int bWriteStatistics;
    int bUseSpringSystems;
    int bMoveAnimations;
    int bRenderParticles;
    int bRenderClipBoxes;
    int bRenderSceneHelpers;
    int bRenderFlares;
    int bRenderWeather;
    int bRenderRays;
    // lists
    TPArray<SShockwave> kShockwaves;
    TArray<SExplosion> kExplosions;
    // camera
    int bFirstPersonView;
    float fFirstPersonBobPercentage;
    // resources
    TextureRef hBloodDecals[NumBloodDecals];
    // system
    CSys_Streamer* lpStreamer;
    // light
    CMath_Vector4 vLightPosition;
    CMath_Vector4 vLightColor;
    // render
    RenderableObject* lpSceneRenderingObject;
    // resources: the trail material
    MaterialRef hBeamMaterial;
    // system
    CSys_Language* lpLanguage;
    // music
    float fRegionSongTimer;
    float fCombatMusicTimer;
    // input
    int bUseEntityIgnoreRaycast;
    // resources
    MaterialRef hExplosionMaterials[NumExplosionMaterials];
    MaterialRef hShockwaveMaterials[NumShockwaveMaterials];
    // sounds
    CAudio_Sound* lpEventSounds[NumEventSounds];
    CAudio_Sound* lpMissSounds[NumMissSounds];
    // streaming
    int bBlockUntilStreamerIsFinished;
    // cutscene
    int bItemReceivedDuringCutscene;
    int bItemLostDuringCutscene;
    // light
    TArray<SLight> kLightList;
    // sounds
    CAudio_Sound* lpVoiceOver;
    // state
    int bGameOver;
    // timers
    float fRestTimeout;
    float fNoControllerMoveTime;
    CMath_Vector3 vPlayerInPreviousFrame;
    unsigned long dwTitleType;
    float fAutosaveTimeout;
    float fAchievementTimer;
    float fSplashCutsceneTimeout;
    float fSplashCutsceneTimeoutTotal;
    TextureRef hSplashCutsceneTexture;
    // fishing
    float fFishingTimeout;
    unsigned long dwFishingChance;
    unsigned long dwFishingItemType;
    unsigned long dwFishingItemVariation;
    unsigned long dwFishingItemAmount;
    // resources
    CG_RendererLayoutHandle hStoreBox;

    // Beyond the table: the object level of detail (six distances; the
    // level's sort renderer holds no settable table), the creation step
    // timer and the emitters' scripts that Create loaded ahead.
    float afObjectLevelOfDetail[6];
    CSys_Timer kCreateTimer;
    TPArray<CEngine_ScriptedObject::ScriptHandle> kPrecachedScripts;

    // The render pipeline's own state: the model count of the last frame,
    // the frame's timers (slots, log lines, the whole frame).
    unsigned long dwLastModelCount;
    CSys_Timer kLogTimer;
    CSys_Timer kFrameTimer;
};

#undef KYR_WORLD_VALUE
