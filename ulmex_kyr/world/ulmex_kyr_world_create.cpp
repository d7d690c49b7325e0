// The world's creation from a level folder, its destruction and the
// physics height field.
//
// Create's order: systems, shadow renderer, first resources, rules, the
// other resources and sounds, then the level folder: mapinfo.txt, player
// data, creatures, environment.txt, springs, level.terrain_height, the
// terrain layers, level.ai, level.rivers, level.level_data, the emitters'
// definitions and scripts, the height field, level.locations.
#include "ulmex_kyr_world.h"
#include "ulmex_kyr_world_local.h"

#include "core_audio_system.h"
#include "core_effects_system.h"
#include "core_ggui_renderer.h"
#include "core_graphics_system.h"
#include "core_scriptsystem_system.h"
#include "core_system_init.h"
#include "core_system_language.h"
#include "core_system_memory.h"
#include "ulmex_physics_system.h"

#include <cmath>

using kyrworld::Out;

namespace
{
// Decal i takes its shape from i % 8 and its tint from i / 8, so the eight letters and three tints
// cover indices 0 to 23. NumBloodDecals must not go beyond 24 unless a tint is added here.
const wchar_t* const kBloodShapes = L"abcdefgh";
const wchar_t* const kBloodTints[] = {L"", L"_yellow", L"_green"};

// One profiler serves every step of the creation. It is built on the first call, so it does not
// depend on the construction order of global objects.
CSys_MemoryProfiler& Profiler()
{
    static CSys_MemoryProfiler s_kProfiler;
    return s_kProfiler;
}

// The new reference is taken before the handle lets its old one go: a world
// created again keeps what it already holds instead of freeing and reading
// it once more.
template <class H, class M> void Load(M* lpManager, H& hHandle, const wchar_t* lpPath, unsigned long dwFlags = 0)
{
    // Without a manager the handle keeps what it held before.
    if (!lpManager)
        return;
    H hNew;
    lpManager->CreateResource(hNew, lpPath, dwFlags, 3);
    hHandle = hNew;
}

// A sound of the tree, or null when it did not load.
CAudio_Sound* LoadSound(CAudio_System* lpAudio, const wchar_t* lpPath)
{
    // Callers pass the audio system and the looked-up path on unchecked; a null in either gives a
    // null sound.
    if (!lpAudio || !lpPath)
        return nullptr;
    CAudio_Sound* lpSound = lpAudio->GetSoundManager()->CreateResource(lpPath, 0);
    return lpSound && lpSound->GetSound() ? lpSound : nullptr;
}
} // namespace

// Returns the caller's buffer, so the path lasts only as long as that buffer and is overwritten by
// the next call that uses it. dwSize must be at least 1, because the last element is always
// written.
const wchar_t* CKyr_World::_LevelFile(const wchar_t* lpFile, wchar_t* lpBuffer, unsigned long dwSize) const
{
    _snwprintf(lpBuffer, dwSize, L"%s\\%s", strFolder.Get(), lpFile);
    // _snwprintf writes no terminator when the text fills the buffer; a path that is too long is
    // cut here.
    lpBuffer[dwSize - 1] = 0;
    return lpBuffer;
}

// Reading the timer also resets it, so each logged time covers only the work since the previous
// reset. A step added without its own call has its time counted in the next title. The allocation
// figure is the counter's current value, not a difference.
void CKyr_World::_LogStep(const wchar_t* lpTitle)
{
    Profiler().WriteCurrentToLog(lpTitle);
    Out()->Write(Log_Normal, L"%s: %f", lpTitle, static_cast<double>(kCreateTimer.GetAndReset()));
    Out()->Write(Log_Normal, L"alloc: %d", gdNumMemoryAllocations);
}

// Stores the systems and the folder that the later stages read back through the getters and
// _LevelFile. The level and the rules are attached to this world here, before anything is loaded
// into them.
Result CKyr_World::_CreateSetup(CGraphics_System* lpGraphics, CAudio_System* lpAudio, CEngine_ScriptSystem* lpScripts,
                                CEngine_Animation_System* lpAnimation, CG_Renderer* lpGui, const wchar_t* lpFolder)
{
    lpGuiRenderer = lpGui;
    kLevel.SetParent(this);
    kLevel.SetID(0);
    kRules.SetParent(this);
    kLevel.SetWorld(this);
    // The folder is copied to a local buffer before strFolder is assigned, so lpFolder may even
    // point into strFolder's own text. A null folder becomes an empty string.
    wchar_t szFolder[MAX_PATH * 4];
    _snwprintf(szFolder, MAX_PATH * 4, L"%s", lpFolder ? lpFolder : L"");
    szFolder[MAX_PATH * 4 - 1] = 0;
    strFolder = szFolder;
    // The tests stop at the first failure, so the systems after it are not set by this call and
    // Create gives up before loading any resource.
    if (SetGraphicsSystem(lpGraphics) != Res_Ok || SetAudioSystem(lpAudio) != Res_Ok ||
        CEngine_Script_System_Object::SetScriptSystem(lpScripts) != Res_Ok || SetAnimationSystem(lpAnimation) != Res_Ok)
        return Res_Error;
    kShadowRenderer.Create(lpGraphics);
    return Res_Ok;
}

// Runs before Create resets the timer and starts the profiler, so its cost is in none of the
// logged steps. Without a graphics system the resource loads are skipped, but the visualisation
// and flare renderers are still created with the null pointer.
void CKyr_World::_LoadFirstResources()
{
    CGraphics_System* lpGraphics = GetGraphicsSystem();
    if (lpGraphics)
    {
        Load(lpGraphics->GetTextureManager(), hWhiteTexture, L">textures\\white.tga");
        for (unsigned long i = 0; i < NumBloodDecals; ++i)
        {
            // Decal 17, for example, has shape 17 % 8 = 1 and tint 17 / 8 = 2, which gives
            // blood_b_green.dds.
            wchar_t szPath[128];
            _snwprintf(szPath, 128, L"materials\\kyr\\decals\\blood\\blood_%c%s.dds", kBloodShapes[i % 8],
                       kBloodTints[i / 8]);
            Load(lpGraphics->GetTextureManager(), hBloodDecals[i], szPath, 1024);
        }
        if (lpGuiRenderer)
            lpGuiRenderer->CreateResource(hStoreBox, L"gamedata\\kyr\\guielements\\2x2_store_box_c.guielement", 0);
        // Destroy sets this pointer to null, so a new Create adds a fresh object; the test keeps a
        // repeated call from adding a second one.
        if (!lpSceneRenderingObject)
            lpSceneRenderingObject = lpGraphics->GetPolygonRenderer()->AddRenderingObject();
        Load(lpGraphics->GetMaterialManager(), hBeamMaterial, L"materials\\kyr\\sfx\\beams\\beams_d.material");
    }
    kVisualisationSystem.Create(lpGraphics);
    kVisualisationSystem.SetSceneSize(10.0f);
    kVisualisationSystem.SetLightsFadeoutTime(1.0f);
    kFlareRenderer.Clear();
    kFlareRenderer.Create(lpGraphics);
}

// Loads what does not depend on the level folder. A resource that fails to load does not stop the
// creation; its handle is only tested here where it is used at once.
void CKyr_World::_LoadResources()
{
    CGraphics_System* lpGraphics = GetGraphicsSystem();
    if (!lpGraphics)
        return;
    auto* lpTextures = lpGraphics->GetTextureManager();
    auto* lpModels = lpGraphics->GetModelManager();
    auto* lpMaterials = lpGraphics->GetMaterialManager();
    auto* lpFonts = lpGraphics->GetFontManager();
    static const wchar_t* const kFlares[] = {L">textures\\lens_flares\\lens_glows.tga",
                                             L">textures\\lens_flares\\lens_mansec.tga",
                                             L">textures\\lens_flares\\lens_streaks.tga"};
    for (int i = 0; i < 3; ++i)
        Load(lpTextures, hLensFlareTextures[i], kFlares[i], 1024);
    // The two arrays run in parallel: a model and its path must stand at the same index, and both
    // loops below count to three.
    ModelRef* const kModels[] = {&hSkydome, &hWaterPlane, &hAuraBox};
    const wchar_t* const kModelPaths[] = {L">models\\kyr\\skydomes\\skydome_a.model",
                                          L">models\\kyr\\nature\\water\\waterplane_7x7.model",
                                          L">models\\kyr\\auras\\box.model"};
    for (int i = 0; i < 3; ++i)
    {
        Load(lpModels, *kModels[i], kModelPaths[i]);
        // The model's own resources are requested through the handle, so this waits for a model
        // that did load.
        if (kModels[i]->IsValid())
            lpGraphics->LoadModelResources(*kModels[i], 0);
    }
    Load(lpFonts, hDocumentFont, L">fonts\\minion_13.txt");
    Load(lpFonts, hMessageFont, L">fonts\\minion_14.txt");
    if (hMessageFont.IsValid())
        hMessageFont->SetKerning(-3);
    Load(lpFonts, hTextFont, L">fonts\\minion_13.txt");
    Load(lpFonts, hTitleFont, L">fonts\\minion_48.txt");
    Load(lpTextures, hSkyReflection, L">textures\\sky_reflection.dds");
    Load(lpTextures, hGuiTexture, L">textures\\kyr\\gui.dds");
    for (RenderableObject*& lpObject : lpRenderingObjects)
        if (!lpObject)
            lpObject = lpGraphics->GetPolygonRenderer()->AddRenderingObject();
    Load(lpMaterials, hParticleMaterials[0], L"materials\\kyr\\sfx\\particles_alpha.material");
    Load(lpMaterials, hParticleMaterials[1], L"materials\\kyr\\sfx\\particles_additive.material");
    Load(lpMaterials, hGlowMaterial, L"materials\\kyr\\sfx\\glow_a.material");
    Load(lpMaterials, hHighlightMaterial, L"materials\\kyr\\sfx\\highlight_a.material");
    // Deleting the renderer's objects leaves the pointers in lpBeamObjects stale. The loop below
    // replaces each of them, so nothing may use them in between.
    kBeamRenderer.DeleteAllRenderingObjects();
    kBeamRenderer.Create(lpGraphics);
    for (RenderableObject*& lpObject : lpBeamObjects)
        lpObject = kBeamRenderer.AddRenderingObject();
    Load(lpMaterials, hRayMaterial, L">materials\\kyr\\sfx\\beams\\beams_a.material");
    for (unsigned long i = 0; i < NumExplosionMaterials; ++i)
    {
        wchar_t szPath[128];
        // The index becomes a letter: material 0 is explosion_a and material 2 is explosion_c. The
        // scheme reaches at most 26 materials; the shockwaves below are named in the same way.
        _snwprintf(szPath, 128, L">materials\\kyr\\sfx\\explosions\\explosion_%c.material", L'a' + i);
        Load(lpMaterials, hExplosionMaterials[i], szPath);
    }
    for (unsigned long i = 0; i < NumShockwaveMaterials; ++i)
    {
        wchar_t szPath[128];
        _snwprintf(szPath, 128, L">materials\\kyr\\sfx\\shockwaves\\shockwave_%c.material", L'a' + i);
        Load(lpMaterials, hShockwaveMaterials[i], szPath);
    }
}

// Each slot is overwritten on every creation, and a sound that did not load leaves null in its
// slot, so users of these arrays must expect null.
void CKyr_World::_LoadSounds()
{
    for (unsigned long i = 0; i < NumEventSounds; ++i)
        lpEventSounds[i] = LoadSound(GetAudioSystem(), GetEventSoundPath(i));
    for (unsigned long i = 0; i < NumMissSounds; ++i)
        lpMissSounds[i] = LoadSound(GetAudioSystem(), GetMissSoundPath(i));
}

// Steps 10 to 19: the map description up to the rivers.
Result CKyr_World::_LoadMapFiles(CFile_IOCallback* lpCallback)
{
    // The one buffer serves all the level files in turn; a path in it is valid only until the next
    // _LevelFile call.
    wchar_t szPath[MAX_PATH * 4];
    // The map description comes first because the player data, environment, terrain heights,
    // terrain and AI system below all take a pointer to it. The comma in the return writes the
    // message and then yields Res_Error; the other failures here use the same form.
    if (kWorldInitData.LoadFromFile(_LevelFile(L"mapinfo.txt", szPath, MAX_PATH * 4), nullptr) != Res_Ok)
        return Out()->Write(Log_Error, L"%s", L"...failed to load world init data"), Res_Error;
    _LogStep(L"World -> Initializing World Init Data");
    CGraphics_System* lpGraphics = GetGraphicsSystem();
    // A map may name its own water material; a null or empty name selects the global lake
    // material.
    const wchar_t* lpWater = kWorldInitData.strWaterMaterial.Get();
    if (lpGraphics)
        Load(lpGraphics->GetMaterialManager(), hWaterMaterial,
             lpWater && lpWater[0] ? lpWater : L">materials\\kyr\\water\\river\\water_lake_global.material");
    kPlayerData.Create(&kWorldInitData);
    _LogStep(L"World -> Initializing Player Data");
    // The creature manager gets its rules, player data and systems before the level and the
    // emitters ask it for creatures.
    kCreatureManager.SetRules(&kRules);
    kCreatureManager.SetPlayerData(&kPlayerData);
    kCreatureManager.SetAudioSystem(GetAudioSystem());
    if (kCreatureManager.SetAnimationSystem(GetAnimationSystem()) != Res_Ok)
        return Out()->Write(Log_Error, L"%s", L"...failed to initialize creature manager"), Res_Error;
    _LogStep(L"World -> Initializing Creatures");
    // The environment and the heights are loaded before the terrain, which is given pointers to
    // both.
    kEnvironment.Create(&kWorldInitData, lpGraphics, GetScriptSystem());
    if (kEnvironment.LoadFromFile(_LevelFile(L"environment.txt", szPath, MAX_PATH * 4), lpCallback) != Res_Ok)
        return Out()->Write(Log_Error, L"%s", L"...failed to load environment"), Res_Error;
    _LogStep(L"World -> Initializing Environment");
    if (kSpringSystem.Create(lpGraphics) != Res_Ok)
        return Out()->Write(Log_Error, L"%s", L"...failed to initialize spring system"), Res_Error;
    _LogStep(L"World -> Initializing Spring System");
    // The heights need the map data from Create before they read their file; if Create fails, the
    // file is not opened.
    if (kTerrainHeights.Create(&kWorldInitData) != Res_Ok ||
        kTerrainHeights.LoadFromFile(_LevelFile(L"level.terrain_height", szPath, MAX_PATH * 4), lpCallback) != Res_Ok)
        return Out()->Write(Log_Error, L"%s", L"...failed to load terrain heights"), Res_Error;
    _LogStep(L"World -> Initializing Terrain Heights");
    kTerrain.Create(lpGraphics, &kWorldInitData, &kEnvironment, &kTerrainHeights);
    kTerrain.LoadFromFolder(strFolder.Get(), lpCallback);
    _LogStep(L"World -> Initializing Terrain");
    kAISystem.Create(&kWorldInitData);
    // The emitters read here are the ones _PrecacheEmitters goes through later.
    if (kAISystem.LoadFromFile(_LevelFile(L"level.ai", szPath, MAX_PATH * 4), lpCallback) != Res_Ok)
        return Out()->Write(Log_Error, L"%s", L"...failed to load ai data"), Res_Error;
    _LogStep(L"World -> Initializing AI System");
    kRiverSystem.SetGraphicsSystem(lpGraphics);
    if (kRiverSystem.LoadFromFile(_LevelFile(L"level.rivers", szPath, MAX_PATH * 4), lpCallback) != Res_Ok)
        return Out()->Write(Log_Error, L"%s", L"...failed to load river data"), Res_Error;
    _LogStep(L"World -> Initializing River System");
    return Res_Ok;
}

// Must follow _LoadMapFiles: the level is handed the spring system, environment, map data and
// creature manager prepared there.
Result CKyr_World::_LoadLevel(CFile_IOCallback* lpCallback)
{
    kLevel.SetRules(&kRules);
    kLevel.Create(GetGraphicsSystem(), GetAudioSystem(), GetPhysicsSystem(), &kSpringSystem, GetScriptSystem(),
                  GetAnimationSystem(), &kEnvironment, &kWorldInitData, &kCreatureManager);
    kLevel.SetConsole(lpConsole);
    kLevel.SetLanguage(_GetTextLanguage());
    // Logged without _LogStep, so the timer is not reset and the time shown for loading the level
    // includes creating it.
    Profiler().WriteCurrentToLog(L"World -> Creating Level");
    Out()->Write(Log_Normal, L"alloc: %d", gdNumMemoryAllocations);
    wchar_t szPath[MAX_PATH * 4];
    if (kLevel.LoadFromFile(_LevelFile(L"level.level_data", szPath, MAX_PATH * 4), lpCallback) != Res_Ok)
        return Out()->Write(Log_Error, L"%s", L"...failed to load level"), Res_Error;
    _LogStep(L"World -> Loading Level");
    return Res_Ok;
}

// Works in three passes over the emitters: creature definitions, then their attachments, then
// their scripts. The emitters' handles and kPrecachedScripts hold the references, which keeps the
// data loaded until Destroy. An emitter whose creature did not load is skipped, and the result is
// Res_Ok all the same.
Result CKyr_World::_PrecacheEmitters(CFile_IOCallback* lpCallback)
{
    CSys_Language* lpTexts = _GetTextLanguage();
    CSys_String* lpText =
        lpTexts ? lpTexts->GetText(L"game\\game_ex\\ulmex\\world_init_precaching_creature_emitters") : nullptr;
    const wchar_t* lpLabel = lpText ? lpText->Get() : L"";
    if (lpCallback)
    {
        lpCallback->iValue1++;
        if (lpText)
            lpCallback->Write(L"%s", lpLabel);
        lpCallback->Begin();
    }
    const unsigned long n = kAISystem.GetNumEmitters();
    unsigned long dwUnique = 0;
    float fSum = 0.0f;
    CSys_Timer kCheck;
    for (unsigned long i = 0; i < n; ++i)
    {
        CKyr_CreatureEmitter* lpEmitter = kAISystem.GetEmitter(i);
        kCreatureManager.CreateResource(lpEmitter->hCreature, lpEmitter->kCreatureFile.Get(), 0, 3);
        // A count of 1 means this emitter's handle is the only reference so far. A definition
        // shared by five emitters is therefore counted once, at the first; one already held
        // elsewhere is not counted.
        if (lpEmitter->hCreature.GetHandle() && lpEmitter->hCreature.GetHandle()->GetRefCount() == 1)
            ++dwUnique;
        if (!lpEmitter->hCreature.IsValid())
            continue;
        // Limits how often progress is reported. With creatures taking 0.1 each, the sum reaches
        // 0.3 at the third, which passes 0.25, so one report is written and the sum starts again.
        // An emitter skipped above does not reset the timer, so its time goes into the next valid
        // one.
        fSum += kCheck.GetAndReset();
        if (fSum > 0.25f && lpCallback)
        {
            lpCallback->Write(L"%s %d/%d", lpLabel, static_cast<int>(i), static_cast<int>(n));
            // Runs from 0 to just under 1: emitter 30 of 120 gives 0.25. The division cannot meet
            // n = 0, since the loop body would not run.
            lpCallback->fProgress = static_cast<float>(i) / static_cast<float>(n);
            fSum = 0.0f;
        }
    }
    Profiler().WriteTotalToLog(L"Creature 1");
    // The editor flag is part of the loop condition, so in the editor the whole attachment pass is
    // skipped.
    for (unsigned long i = 0; i < n && !gbEditor; ++i)
        if (kAISystem.GetEmitter(i)->hCreature.IsValid())
            kAISystem.GetEmitter(i)->hCreature->GetCreatureData().PrecacheAttachments(&kRules);
    Profiler().WriteTotalToLog(L"Creature 2");
    CEngine_ScriptSystem* lpScripts = GetScriptSystem();
    for (unsigned long i = 0; i < n && lpScripts; ++i)
    {
        CKyr_CreatureEmitter* lpEmitter = kAISystem.GetEmitter(i);
        if (!lpEmitter->hCreature.IsValid() || lpEmitter->kScript.IsClear())
            continue;
        // The list owns one handle for each emitter with a script, even when several name the same
        // file. If no entry can be added, that script is just not loaded ahead.
        CEngine_ScriptedObject::ScriptHandle* lpScript = kPrecachedScripts.Add();
        if (lpScript)
            lpScripts->GetScriptManager()->CreateResource(*lpScript, lpEmitter->kScript.Get(), 0, 3);
    }
    if (lpCallback)
        lpCallback->End();
    Out()->Write(Log_Normal, L"World -> Initializing Creature Emitters: %f (%d emitters, %d unique creatures)",
                 static_cast<double>(kCreateTimer.GetAndReset()), static_cast<int>(n), static_cast<int>(dwUnique));
    return Res_Ok;
}

// Needs the map data for the sector sizes, so it cannot run before _LoadMapFiles. Destroy has
// emptied both lists by then, so no locations of an earlier level remain in them.
Result CKyr_World::_LoadLocations()
{
    wchar_t szPath[MAX_PATH * 4];
    Kyr_LoadLevelLocations(_LevelFile(L"level.locations", szPath, MAX_PATH * 4), &kLocationList, &kMapList,
                           kWorldInitData.GetSectorFloatWidth(), kWorldInitData.GetSectorFloatHeight());
    _LogStep(L"World -> Initializing Locations");
    return Res_Ok;
}

// Puts the running state back to its starting values, so that a world created again carries over
// no timers, mouse targets or fishing state from the previous level.
void CKyr_World::_FinishCreate()
{
    // No real column or row is -1, so the player's first sector cannot be mistaken for the last
    // one.
    iLastPlayerSectorColumn = iLastPlayerSectorRow = -1;
    fTitleDisplayTime = fSmallTitleDisplayTime = 0.0f;
    fCurrentHour = 10.0f;
    fTimeAdvanceMultiplier = 1.0f;
    if (GetAnimationSystem())
        GetAnimationSystem()->CreateResource(hEmptyAnimation, L">animations\\empty.animation", 0, 3);
    kCutsceneCamera.SetAnimation(hEmptyAnimation);
    CGraphics_System* lpGraphics = GetGraphicsSystem();
    if (lpGraphics && lpGraphics->GetEffectsSystem())
    {
        lpGraphics->GetEffectsSystem()->SetMinFadeRange(100.0f);
        lpGraphics->GetEffectsSystem()->SetMaxFadeRange(150.0f);
    }
    kCamera.LookAt(CMath_Vector3(0.0f, 1000.0f, -10.0f), CMath_Vector3(0.0f, 990.0f, 0.0f));
    fSecondTick = fCombatMusicTimer = 0.0f;
    lpMouseOverEntity = nullptr;
    lpMouseOverDynamicEntity = nullptr;
    SetBlockUntilStreamerIsFinished(0);
    bItemReceivedDuringCutscene = bItemLostDuringCutscene = 0;
    fRestTimeout = fNoControllerMoveTime = fAutosaveTimeout = fAchievementTimer = fSplashCutsceneTimeout = 0.0f;
    hSplashCutsceneTexture.Destroy();
    fFishingTimeout = 0.0f;
    dwFishingChance = dwFishingItemType = dwFishingItemVariation = dwFishingItemAmount = 0;
    // Set only here, after all stages have run. Destroy clears it, so a Create that fails on the
    // way leaves it at 0.
    bInitialized = 1;
    bGameOver = 0;
}

// Destroy comes first, which lets Create be called on a world that is already loaded. The order of
// the stages is fixed by what they hand on: the level needs the map files' systems, the emitters
// need the AI data and the physics needs the heights. After a failure, what was loaded so far
// stays until the next Destroy or Create.
Result CKyr_World::Create(CGraphics_System* lpGraphics, CAudio_System* lpAudio, CEngine_ScriptSystem* lpScripts,
                          CEngine_Animation_System* lpAnimation, CG_Renderer* lpGui, const wchar_t* lpFolder,
                          CFile_IOCallback* lpCallback)
{
    Destroy();
    if (_CreateSetup(lpGraphics, lpAudio, lpScripts, lpAnimation, lpGui, lpFolder) != Res_Ok)
        return Res_Error;
    _LoadFirstResources();
    kCreateTimer.Reset();
    Profiler().Begin();
    Out()->Write(Log_Normal, L"alloc: %d", gdNumMemoryAllocations);
    kRules.Create(L"gamedata\\kyr\\game_rules");
    _LogStep(L"World -> Loading Items");
    _LoadResources();
    _LogStep(L"World -> Initializing Resources");
    _LoadSounds();
    if (_LoadMapFiles(lpCallback) != Res_Ok || _LoadLevel(lpCallback) != Res_Ok)
        return Res_Error;
    _PrecacheEmitters(lpCallback);
    // The result is not used: a world without a physics system is still created, only without the
    // height field.
    CreateTerrainPhysics();
    _LogStep(L"World -> Initializing Terrain Physics");
    _LoadLocations();
    _FinishCreate();
    return Res_Ok;
}

// Also runs at the start of the first Create, when no system has been set yet, hence the null
// tests. The system pointers themselves are kept.
Result CKyr_World::Destroy()
{
    StopVoiceOver();
    CGraphics_System* lpGraphics = GetGraphicsSystem();
    // Addresses of the pointers are collected, not the pointers, so that the loop can also set the
    // members to null. _LoadResources and _LoadFirstResources add objects only where they find
    // null.
    RenderableObject** const kObjects[] = {&lpRenderingObjects[0], &lpRenderingObjects[1], &lpSceneRenderingObject};
    for (RenderableObject** lppObject : kObjects)
    {
        if (*lppObject && lpGraphics && lpGraphics->GetPolygonRenderer())
            lpGraphics->GetPolygonRenderer()->RemoveRenderingObject(*lppObject);
        *lppObject = nullptr;
    }
    // Cleared before the parts are taken down, so the world no longer counts as initialized while
    // it is half destroyed.
    bInitialized = 0;
    iProcessedColumn = iProcessedRow = NoSector;
    kAISystem.Destroy();
    kTerrain.Destroy();
    kEnvironment.Destroy();
    kLightmapper.Clear();
    kFlareRenderer.Clear();
    kShadowRenderer.Destroy();
    kLevel.Destroy();
    kTerrainHeights.Destroy();
    // Drops the script references taken by _PrecacheEmitters.
    kPrecachedScripts.DeleteAll();
    // The creature definitions went with their last references (the
    // emitters' and the dynamic entities'); the manager keeps its empty
    // handle records, so that a reference still held elsewhere never points
    // at freed memory, and a new Create reuses them.
    kLocationList.DeleteAll();
    kMapList.DeleteAll();
    kActiveSectors.DeleteAll();
    if (GetScriptSystem())
        GetScriptSystem()->RemoveAllActiveScripts();
    return Res_Ok;
}

// Counterpart of Restore, which handles the same three renderers in the same order; a renderer
// added to one belongs in the other.
Result CKyr_World::Invalidate()
{
    kTerrain.Invalidate();
    kShadowRenderer.Invalidate();
    kBeamRenderer.Invalidate();
    return Res_Ok;
}

Result CKyr_World::Restore()
{
    kTerrain.Restore();
    kShadowRenderer.Restore();
    kBeamRenderer.Restore();
    // Runs one shadow pass with nothing drawn in it. End is called only when Begin succeeded.
    if (GetGraphicsSystem() && kShadowRenderer.Begin() == Res_Ok)
        kShadowRenderer.End();
    return Res_Ok;
}

// Maps heights from -15 to 40 onto samples 0 to 32767, in steps of about 0.0017. Height 0 gives 15
// / 55 * 32768 = 8936.7, stored as 8936. Heights outside the range are clamped to its ends.
unsigned short CKyr_World::GetTerrainPhysicsSample(float fHeight)
{
    float s = (fHeight + 15.0f) / 55.0f;
    // Every comparison with NaN is false, so the negated test catches it; converting NaN to an
    // integer would be undefined.
    if (!(s > 0.0f)) // NaN too
        s = 0.0f;
    if (s > 1.0f)
        s = 1.0f;
    const float fSample = std::floor(s * 32768.0f);
    // Height 40 gives s = 1 and a sample of 32768, one more than the largest value of a signed
    // 16-bit number, so the top is held at 32767.
    return static_cast<unsigned short>(fSample > 32767.0f ? 32767.0f : fSample);
}

// Builds the grid of samples from the loaded heights and hands it to the physics system. Fails
// before allocating anything when there are no heights or no physics system.
Result CKyr_World::CreateTerrainPhysics()
{
    const TMatrix<float>& kHeights = kTerrainHeights.GetHeight();
    CPhysics_System* lpPhysics = GetPhysicsSystem();
    if (!kHeights.GetWidth() || !kHeights.GetHeight() || !lpPhysics)
        return Res_Error;
    const unsigned long W = static_cast<unsigned long>(kWorldInitData.GetMapWidth());
    const unsigned long H = static_cast<unsigned long>(kWorldInitData.GetMapHeight());
    TMatrix<unsigned short> kGrid;
    // Columns along z, rows along x: the sample of (x, z) at z + x (H + 1).
    if (kGrid.Create(H + 1, W + 1) != Res_Ok)
        return Res_Error;
    // W squares have W + 1 edges, so both loops include their upper bound. With W = 4 and H = 3
    // the grid has 5 * 4 = 20 samples, and (x, z) = (2, 1) lies at 1 + 2 * 4 = 9.
    for (unsigned long x = 0; x <= W; ++x)
        for (unsigned long z = 0; z <= H; ++z)
        {
            // The heights are addressed as (x, z) but the grid as (z, x), so the copy swaps the
            // axes. A point without height data counts as height 0.
            const float* lpHeight = kHeights.GetData(x, z);
            *kGrid.GetData(z, x) = GetTerrainPhysicsSample(lpHeight ? *lpHeight : 0.0f);
        }
    const float fSquare = kWorldInitData.GetSquareSize();
    // The base of -15 and the extent of 55 are the same numbers GetTerrainPhysicsSample scales
    // with; change them together, or the physical ground no longer matches the terrain. The sides
    // are the map's squares times their size: 128 squares of size 2 give 256.
    Result r = lpPhysics->CreateTerrain(CMath_Vector3(0.0f, -15.0f, 0.0f),
                                        CMath_Vector3(W * fSquare, 55.0f, H * fSquare), &kGrid);
    return r == Res_Ok ? Res_Ok : Res_Error;
}
