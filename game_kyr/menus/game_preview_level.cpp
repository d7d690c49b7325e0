/*
 * Runs a small one-sector level that shows a character being made, with its scene, ambient sounds,
 * springs, light rays and shadows, and writes the finished character to a new profile file. Create
 * loads the creature template, copies its data into kCreatureData and builds the character and the
 * scene from files. MoveTime then advances everything by one step, and the render methods draw the
 * same two entity chains. kCreatureData is the shared working copy: RebuildCharacter and
 * ApplyColors bring it into the visible entity, and SaveProfile stores it. Pointers into the
 * character tree are cached, so they must be looked up again after a rebuild and dropped in
 * Destroy.
 */
#include "game_preview_level.h"

#include "game_kyr_server_password.h"

#include "ulmex_kyr_database_playerdata.h"

#include "ulmex_kyr_render_flares.h"
#include "ulmex_kyr_render_lightmapper.h"
#include "ulmex_scenedata.h"
#include "ulmex_shadowrenderer.h"
#include "ulmex_sortrenderer.h"

#include "core_audio_sound.h"
#include "core_audio_system.h"
#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_system.h"
#include "core_system_init.h"
#include "game_log.h"

#include <d3d9.h>

#include <cstring>
#include <cwchar>
#include <string>

// Shared by all CLevel objects, so the calls of several levels would count towards one period in
// MoveSprings.
unsigned long CLevel::sdwSpringCounter = 0;
// Null selects SystemClock. A function set through SetClock applies to every CLevel, and
// WriteNewProfile takes the time of the file name from it.
CLevel::ClockFunction CLevel::slpClock = nullptr;

namespace
{
// MoveAmbients picks by position: indices 0 to 11 (the dungeon sounds) for timer 0 and 18 to 22
// (the windy sounds) for timer 3. Reordering or inserting names changes what those timers play.
const wchar_t* const kSoundNames[CLevel::NumSounds] = {
    L"dungeon_a.wav",    L"dungeon_ac.wav",   L"dungeon_ad.wav",      L"dungeon_ag.wav",   L"dungeon_b.wav",
    L"dungeon_c.wav",    L"dungeon_d.wav",    L"dungeon_e.wav",       L"dungeon_g.wav",    L"dungeon_h.wav",
    L"dungeon_j.wav",    L"dungeon_m.wav",    L"ruins_gust_a.wav",    L"ruins_gust_b.wav", L"ruins_gust_c.wav",
    L"ruins_gust_d.wav", L"ruins_gust_g.wav", L"water_drop_loop.wav", L"windy_a.wav",      L"windy_b.wav",
    L"windy_c.wav",      L"windy_d.wav",      L"windy_e.wav"};

// Starting reputations of factions 0..5 by race (human, danian, elf).
const int kReputations[3][6] = {
    {50, 100, -50, -100, -100, -100},
    {-150, -150, -150, 100, 100, 100},
    {-50, -100, 100, -50, -50, -50},
};

// Written as it stands into the addvs block of each new profile. The last nine numbers are three
// perpendicular unit vectors, a pure turn about the y axis without scale.
const wchar_t* const kStartPlacement = L"data: 1378.886963 7.171901 52.489513 -0.139543 0.000000 0.990216 0.000000 "
                                       L"1.000000 0.000000 -0.990216 0.000000 -0.139543";

time_t SystemClock() { return time(nullptr); }

typedef CEngine_EntityManager EM;

const wchar_t* const kCreatureFile = L"gamedata\\kyr\\creatures\\templates\\character_generation.creature";
const wchar_t* const kBeamMaterial = L">materials\\kyr\\sfx\\beams\\beams_a.material";
const wchar_t* const kSceneFile = L"entities\\kyr\\scenes\\character_generation.entity";
// The preview is a level of one sector of 16 x 16 squares of 3 m.
const wchar_t kMapInfoText[] =
    L"\xFEFF{\r\n\taddlookuptexelspersquare: 4\r\n\taddmapwidth: 16\r\n\taddmapheight: 16\r\n"
    L"\taddsectorwidth: 16\r\n\taddsectorheight: 16\r\n\taddsquaresize: 3.000000\r\n"
    L"\twatermaterial: \r\n}\r\n";

// Parse callback behind the slow way of ApplyColors; lpUser is the creature data. Meshes are
// recognised by the names -skin and -hair alone, and others keep their colours.
Result ColorMesh(DWORD dwCode, EM::CEM_EntityNode* lpNode, void* lpUser)
{
    // The walk also asks for Kind_Entity, so entity nodes arrive here too and must not be cast to
    // a mesh.
    if (dwCode != EM::Code_Mesh)
        return Res_Ok;
    const CDataBase_CreatureData& k = *static_cast<const CDataBase_CreatureData*>(lpUser);
    const CMath_Color* lpColor = nullptr;
    if (std::wcscmp(lpNode->GetName(), L"-skin") == 0)
        lpColor = &k.kHeadColor;
    else if (std::wcscmp(lpNode->GetName(), L"-hair") == 0)
        lpColor = &k.kHairColor;
    // lpColor stays null for a mesh of another name, which ends the loop before its first pass.
    // ApplyColors writes the same five colour slots through its list.
    for (int i = 0; lpColor && i < 5; ++i)
        static_cast<EM::CEM_Entity_Mesh*>(lpNode)->clMaterialColor[i] = *lpColor;
    return Res_Ok;
}

// Parse callback of SetScale, with lpUser pointing to the factor. A mesh has its scale replaced,
// while an entity has its axes multiplied on top of what they hold.
Result ScaleNode(DWORD dwCode, EM::CEM_EntityNode* lpNode, void* lpUser)
{
    const float s = *static_cast<float*>(lpUser);
    if (dwCode == EM::Code_Mesh)
        static_cast<EM::CEM_Entity_Mesh*>(lpNode)->vScale = CMath_Vector3(s, s, s);
    else if (dwCode == EM::Code_Entity)
    {
        // Only the three axes are scaled; kPosition is left alone, so a child keeps its offset
        // from its parent.
        CMath_VectorSpace& vs = static_cast<EM::CEM_Entity*>(lpNode)->vsLocal;
        const CMath_Matrix4x4 m = MatrixScale(s, s, s);
        vs.kRight = PushInMatrix(vs.kRight, m);
        vs.kUp = PushInMatrix(vs.kUp, m);
        vs.kFront = PushInMatrix(vs.kFront, m);
    }
    return Res_Ok;
}

// The light and flare components of a tree into the lightmapper and the
// flare renderer.
void GatherLights(EM::CEM_Entity* lpNode, CKyr_Lightmapper* lpLightmapper, CKyr_FlareRenderer* lpFlares)
{
    // Siblings are followed by the loop and children by recursion, so the depth of the calls is
    // that of the tree and not the length of the chain.
    for (; lpNode; lpNode = static_cast<CKyr_Level::EntityNode*>(lpNode)->lpNext)
    {
        // Either target may be null, so one walk can serve the lightmapper, the flare renderer or
        // both. Only a light that is active at this moment is handed over.
        if (EM::CEM_Entity_Light* lpLight = lpNode->lpLights)
            if (lpLightmapper && lpLight->IsActive() == 1)
                lpLightmapper->AddLight(lpNode->vsGlobal.kPosition, lpLight->clColor, lpLight->fRadius, lpLight->fPhase,
                                        lpLight->dwFlags, lpLight->wPatch, lpLight->vsGlobal.kRight.x,
                                        lpLight->vsGlobal.kRight.y, lpLight->vAttenuation);
        if (EM::CEM_Entity_Flare* lpFlare = lpNode->lpFlares)
            if (lpFlares)
                lpFlares->AddFlare(lpNode->vsGlobal.kPosition, lpFlare->lpFlare, lpFlare->fOpacity, 1);
        GatherLights(lpNode->lpEntities, lpLightmapper, lpFlares);
    }
}

// Draws the active nodes of a sibling chain with an identity world matrix. dwFlags tells the two
// callers apart: Render passes 2 for the character and 1 for the scene.
void RenderChain(CKyr_Level::EntityNode* lpNode, SSceneRenderData* lpData, DWORD dwFlags)
{
    const CMath_Matrix4x4 kWorld = MatrixIdentity();
    CMath_Vector3 vReference(0.0f, 0.0f, 0.0f);
    for (; lpNode; lpNode = lpNode->lpNext)
        if (lpNode->IsActive())
            lpNode->Render(&kWorld, lpData, dwFlags, nullptr, 0xFFFFFFFF, nullptr, 0, vReference);
}
} // namespace

CLevel::CLevel()
    : lpAnimation(nullptr), bRotateLeft(0), bRotateRight(0), bZoom(0), lpSounds{}, bCharacterShown(0),
      fCharacterScale(1.0f), dwPlayed{}, dwNumPlayed(0), dwSpringSteps(0), dwRebuilds(0), lpCharacter(nullptr),
      lpColorMeshes{}, cColorKinds{}, dwNumColorMeshes(NoColorList), lpSceneEntity(nullptr), lpHead(nullptr),
      kSpringObjects(&kSpringRenderer), lpRayObject(nullptr), dwRayQuads(0), dwDrawnSprings(0)
{
    kCamera.SetViewport(1600.0f, 1200.0f);
    kCamera.LookAt(CMath_Vector3(0.0f, 2.0f, 3.0f), CMath_Vector3(0.0f, 1.2f, 0.0f));
    CFile_Parser kParser;
    // The length leaves out the terminating zero, so the parser sees just the text. The map info
    // is loaded here because Create passes it to the base class.
    kParser.AddMemory(kMapInfoText, static_cast<unsigned long>(sizeof(kMapInfoText) - sizeof(wchar_t)));
    kMapInfo.Load(&kParser, nullptr);
    vsPlacement.Reset();
    vsHeadLook.Reset();
    // Random start values keep the timers from all running out in the first step, as they would if
    // they began at zero.
    for (float& f : fTimers)
        f = Random() * 5.0f;
    kProfileFolder.Write(L"%s", L"save\\kyr");
}

CLevel::~CLevel() = default;

// Graphics and audio may each be null; the parts that need them are then left out. A failed
// template or scene load is logged by its own method and does not stop Create, which still returns
// Res_Ok.
Result CLevel::Create(CGraphics_System* lpGraphics, CAudio_System* lpAudio, CKyr_Environment* lpEnvironment,
                      CEngine_Animation_System* lpAnimationSystem)
{
    // Makes a repeated Create start from an empty level instead of piling new entities and
    // resources on old ones.
    Destroy();
    lpAnimation = lpAnimationSystem;
    if (lpGraphics)
    {
        kSpringRenderer.Create(lpGraphics);
        kSprings.Create(lpGraphics);
        kSprings.SetRenderer(&kSpringObjects);
        kRayRenderer.Create(lpGraphics);
        if (lpGraphics->GetMaterialManager())
            lpGraphics->GetMaterialManager()->CreateResource(hBeam, kBeamMaterial, 0, 3);
    }
    // The spring system is set up with its renderer before the base class receives it.
    // LoadTemplate and CreateSceneEntity follow, because they use the rules, audio system and
    // entity manager of this level.
    CKyr_Level::Create(lpGraphics, lpAudio, nullptr, lpGraphics ? &kSprings : nullptr, nullptr, lpAnimationSystem,
                       lpEnvironment, &kMapInfo, nullptr);
    if (lpGraphics && lpGraphics->GetTextureManager())
        lpGraphics->GetTextureManager()->CreateResource(hWhite, L">textures\\white.tga", 0, 3);
    LoadTemplate();
    // A copy, so later edits to the character leave the template as loaded. It must precede
    // RebuildCharacter, which builds the entity from kCreatureData.
    kCreatureData = kTemplate.GetCreatureData();
    RebuildCharacter();
    CEngine_AnimationSetRef hIdle;
    kTemplate.GetAnimation(hIdle, L"idle");
    // Comes after RebuildCharacter because SetAnimation also hands the set to lpCharacter, which
    // has to exist by then.
    SetAnimation(hIdle, 1);
    CreateSceneEntity();
    // Without an audio system the loop does not run and the pointers stay null; PlayAmbient then
    // records numbers without playing them.
    for (unsigned long i = 0; lpAudio && i < NumSounds; ++i)
    {
        CSys_String kPath;
        kPath.Write(L">sounds\\kyr\\scenes\\character_generator\\%s", kSoundNames[i]);
        lpSounds[i] = lpAudio->GetSoundManager()->CreateResource(kPath.Get(), 256);
    }
    return Res_Ok;
}

// Rules and audio system are given to the template before it parses the creature file. If the file
// cannot be loaded, a warning is logged and Res_Error returned.
Result CLevel::LoadTemplate()
{
    kTemplate.SetRules(GetRules());
    kTemplate.SetAudioSystem(GetAudioSystem());
    CFile_Parser kParser;
    if (kParser.Load(kCreatureFile, 1) != Res_Ok)
    {
        GameLog()->Write(Log_Warning, L"Game::CLevel: no creature %s", kCreatureFile);
        return Res_Error;
    }
    return kTemplate.CreateFromParser(&kParser, 0, lpAnimation);
}

Result CLevel::CreateSceneEntity()
{
    TGraph<CSys_DataNode> kGraph;
    if (kGraph.LoadFromFile(kSceneFile, nullptr) != Res_Ok)
    {
        GameLog()->Write(Log_Warning, L"Game::CLevel: no scene entity %s", kSceneFile);
        return Res_Error;
    }
    lpSceneEntity = GetEntityManager()->CreateEntityFromMemory(&kGraph);
    for (EntityNode* lpNode = lpSceneEntity; lpNode; lpNode = lpNode->lpNext)
    {
        // RenderChain skips nodes that are not active, so each entity of the chain is activated
        // here, not just the first.
        lpNode->Activate();
        ActivateEntity(lpNode, 0, nullptr);
    }
    return Res_Ok;
}

// Takes things down from the outside in: the animation instance is unregistered first, the
// entities go while their manager still exists, and the springs go after the base class, which was
// given a pointer to them. Null checks let it run on a level that was never created, as the first
// Create does.
Result CLevel::Destroy()
{
    if (lpAnimation)
        lpAnimation->UnregisterAnimationInstance(&kAnimationInstance);
    hAnimationSet.Destroy();
    if (lpCharacter)
        GetEntityManager()->DestroyEntity(lpCharacter);
    if (lpSceneEntity)
        GetEntityManager()->DestroyEntity(lpSceneEntity);
    lpCharacter = lpSceneEntity = nullptr;
    // The listed meshes and lpHead belong to the character just destroyed, so both are forgotten
    // along with it.
    dwNumColorMeshes = NoColorList;
    lpHead = nullptr;
    hWhite.Destroy();
    // The ray object belongs to kRayRenderer and is handed back before that renderer is destroyed.
    if (lpRayObject)
        kRayRenderer.RemoveRenderingObject(lpRayObject);
    lpRayObject = nullptr;
    kRayRenderer.Destroy();
    hBeam.Destroy();
    dwRayQuads = 0;
    // PlayAmbient treats a null entry as silent, so nothing is played through these pointers until
    // the next Create fills them.
    for (CAudio_Sound*& lpSound : lpSounds)
        lpSound = nullptr;
    CKyr_Level::Destroy();
    kSprings.SetRenderer(nullptr);
    kSpringRenderer.Destroy();
    return kSprings.Destroy();
}

// A negative value makes the timer due at the next MoveAmbients, whatever its step.
Result CLevel::SetTimer(unsigned long dwIndex, float f)
{
    if (dwIndex >= NumTimers)
        return Res_Error;
    fTimers[dwIndex] = f;
    return Res_Ok;
}

// Points into the level's own history, oldest first. The next PlayAmbient may shift the entries,
// so a caller that keeps them must copy them.
const unsigned long* CLevel::GetPlayedSounds(unsigned long& dwCount) const
{
    dwCount = dwNumPlayed;
    return dwPlayed;
}

// The number is recorded before the sound is looked up, so the history also grows without audio or
// for an index past the table.
Result CLevel::PlayAmbient(unsigned long dwSound, float fVolume)
{
    if (dwNumPlayed == sizeof(dwPlayed) / sizeof(dwPlayed[0]))
    {
        // A full history drops its oldest entry by moving the rest down one place, which keeps the
        // order of play.
        std::memmove(dwPlayed, dwPlayed + 1, sizeof(dwPlayed) - sizeof(dwPlayed[0]));
        --dwNumPlayed;
    }
    dwPlayed[dwNumPlayed++] = dwSound;
    CAudio_Sound* lpSound = dwSound < NumSounds ? lpSounds[dwSound] : nullptr;
    if (!lpSound)
        return Res_Ok;
    lpSound->SetVolume(fVolume);
    return lpSound->Play(0);
}

Result CLevel::MoveAmbients(float fStep)
{
    for (float& f : fTimers)
        f -= fStep;
    // Both volumes are drawn on every call, even when no timer runs out. Moving them into the
    // branches would change the sequence of random numbers that the timers draw from.
    const float fFirst = Random() * 0.25f + 0.3f;
    const float fSecond = Random() * 0.25f + 0.3f;
    if (fTimers[0] < 0.0f)
    {
        // Adding instead of assigning keeps the overshoot: a timer at -0.2 that draws 22.5
        // continues at 22.3, so long steps do not stretch the average interval.
        fTimers[0] += (Random() + 1.0f) * 15.0f;
        PlayAmbient(static_cast<unsigned long>(rand() % 12), fFirst);
    }
    // Timers 2 and 3 are re-armed and play nothing.
    if (fTimers[1] < 0.0f)
        fTimers[1] += Random() * 15.0f;
    if (fTimers[2] < 0.0f)
        fTimers[2] += Random() * 5.0f;
    if (fTimers[3] < 0.0f)
    {
        fTimers[3] += Random() * 5.0f;
        // 18 plus 0 to 4 stays within the windy sounds, the last five names of the table.
        PlayAmbient(18 + static_cast<unsigned long>(rand() % 5), fSecond);
    }
    return Res_Ok;
}

// Lowers characters of gender 0 by 0.1. The offset goes into the returned copy, never into
// vsPlacement, so it does not add up from step to step.
CMath_VectorSpace CLevel::GetCharacterPlacement() const
{
    CMath_VectorSpace vs = vsPlacement;
    if (kCreatureData.cGender == 0)
        vs.kPosition.y -= 0.1f;
    return vs;
}

// mx turns the head about x and my about y. The look is rebuilt from a reset orientation each
// time, so it follows the current values and does not accumulate.
Result CLevel::MoveHead(float mx, float my)
{
    const CMath_Matrix4x4 kLook = MatrixRotateY(my * 0.35f) * MatrixRotateX(mx * -0.75f);
    vsHeadLook.ResetOrientation();
    vsHeadLook.kRight = PushInMatrix(vsHeadLook.kRight, kLook);
    vsHeadLook.kUp = PushInMatrix(vsHeadLook.kUp, kLook);
    vsHeadLook.kFront = PushInMatrix(vsHeadLook.kFront, kLook);
    // Only the axes are copied, so the head keeps its own position on the body. lpHead is null
    // while there is no character or it has no component named head.
    if (lpHead)
    {
        lpHead->vsLocal.kRight = vsHeadLook.kRight;
        lpHead->vsLocal.kUp = vsHeadLook.kUp;
        lpHead->vsLocal.kFront = vsHeadLook.kFront;
    }
    return Res_Ok;
}

// Lets the spring system move on every SpringPeriod-th call and skips the calls between. The step
// passed on is that of the current call.
Result CLevel::MoveSprings(float fStep)
{
    if (++sdwSpringCounter < SpringPeriod)
        return Res_Ok;
    sdwSpringCounter = 0;
    ++dwSpringSteps;
    if (GetSpringSystem())
        GetSpringSystem()->MoveTime(fStep);
    return Res_Ok;
}

Result CLevel::MoveCharacter(float fStep)
{
    // A hidden character is not animated or moved; it takes up the current placement and animation
    // time at the first step after it is shown.
    if (bCharacterShown != 1)
        return Res_Ok;
    CMath_VectorSpace vs = GetCharacterPlacement();
    for (EntityNode* lpNode = lpCharacter; lpNode; lpNode = lpNode->lpNext)
    {
        lpNode->vsLocal = vs;
        // The pose for the current animation time is set before MoveTime carries the node forward
        // with its new placement.
        UpdateEntityAnimation(lpNode, kAnimationInstance.GetAnimationTime(), vs.kPosition);
        lpNode->MoveTime(fStep, &vs);
    }
    return Res_Ok;
}

Result CLevel::MoveTime(float fStep, float mx, float my)
{
    MoveAmbients(fStep);
    GetEntityManager()->UpdateStreamedMaterials();
    // The turn is a fixed amount per call and does not depend on fStep, so its speed follows the
    // call rate. With both flags set the two turns cancel out.
    if (bRotateLeft)
        vsPlacement *= MatrixRotateY(0.03f);
    if (bRotateRight)
        vsPlacement *= MatrixRotateY(-0.03f);
    // Runs after the rotation so that a turn is visible in the same step.
    MoveCharacter(fStep);
    CMath_VectorSpace vsIdentity;
    vsIdentity.Reset();
    for (EntityNode* lpNode = lpSceneEntity; lpNode; lpNode = lpNode->lpNext)
        lpNode->MoveTime(fStep, &vsIdentity);
    // Comes after MoveCharacter so that the look is written to the head once the animation update
    // is done.
    MoveHead(mx, my);
    return MoveSprings(fStep);
}

Result CLevel::ResetOrientation() { return vsPlacement.ResetOrientation(); }

// Switches the set without restarting it: the animation time is read before the instance is
// unregistered and put back after it is registered again. Without an animation system the set is
// merely remembered.
Result CLevel::SetAnimation(CEngine_AnimationSetRef hSet, int bLoop)
{
    hAnimationSet = hSet;
    if (!lpAnimation)
        return Res_Ok;
    const float fTime = kAnimationInstance.GetAnimationTime();
    lpAnimation->UnregisterAnimationInstance(&kAnimationInstance);
    if (lpCharacter)
        SetEntityAnimation(lpCharacter, hSet);
    kAnimationInstance.SetAnimation(hSet);
    // Any bLoop other than 1 registers the instance without the loop flag.
    lpAnimation->RegisterAnimationInstance(&kAnimationInstance, bLoop == 1 ? Anim_Loop : 0);
    kAnimationInstance.SetAnimationTime(fTime);
    return Res_Ok;
}

// UpdateEntity works through the address of lpCharacter and may change the tree, so everything
// derived from the tree is renewed afterwards: the head, the list of coloured meshes and the
// scale.
Result CLevel::RebuildCharacter()
{
    ++dwRebuilds;
    const Result r = UpdateEntity(&kCreatureData, &lpCharacter, nullptr, &kTemplate);
    if (r != Res_Ok)
        return r;
    lpHead = lpCharacter ? lpCharacter->GetEntityComponentByName(L"head") : nullptr;
    ListColorMeshes();
    SetScale(fCharacterScale);
    return ResetAnimationBlending(lpCharacter, 1);
}

namespace
{
// Where ListColorMesh collects its finds. The two arrays belong to the level and run in parallel;
// dwCount goes on counting past dwMax, which is how ListColorMeshes notices that they were too
// small.
struct SColorList
{
    CEngine_EntityManager::CEM_Entity_Mesh** lpMeshes;
    unsigned char* lpKinds;
    unsigned long dwCount;
    unsigned long dwMax;
};

Result ListColorMesh(DWORD dwCode, EM::CEM_EntityNode* lpNode, void* lpUser)
{
    if (dwCode != EM::Code_Mesh)
        return Res_Ok;
    const int bSkin = std::wcscmp(lpNode->GetName(), L"-skin") == 0;
    if (!bSkin && std::wcscmp(lpNode->GetName(), L"-hair") != 0)
        return Res_Ok;
    SColorList& k = *static_cast<SColorList*>(lpUser);
    if (k.dwCount < k.dwMax)
    {
        k.lpMeshes[k.dwCount] = static_cast<EM::CEM_Entity_Mesh*>(lpNode);
        // Kind 0 is skin and 1 is hair; ApplyColors chooses between head and hair colour by it.
        k.lpKinds[k.dwCount] = bSkin ? 0 : 1;
    }
    ++k.dwCount;
    return Res_Ok;
}
} // namespace

// Remembers the meshes that carry skin or hair colour, so that ApplyColors need not search the
// tree on each change of colour.
Result CLevel::ListColorMeshes()
{
    SColorList k{lpColorMeshes, cColorKinds, 0, MaxColorMeshes};
    for (EntityNode* lpNode = lpCharacter; lpNode; lpNode = lpNode->lpNext)
        lpNode->Parse(&ListColorMesh, &k, EM::Kind_Entity | EM::Kind_Mesh);
    // One mesh too many gives up the whole list, since a partial one would leave some meshes
    // uncoloured. ApplyColors then walks the tree instead.
    dwNumColorMeshes = k.dwCount <= MaxColorMeshes ? k.dwCount : static_cast<unsigned long>(NoColorList);
    return Res_Ok;
}

Result CLevel::ApplyColors()
{
    // Without a character the bare value 0 is returned, as WriteNewProfile does when it fails.
    if (!lpCharacter)
        return static_cast<Result>(0);
    // An empty list is valid too: a count of 0 means there is nothing to colour and needs no walk.
    if (dwNumColorMeshes != NoColorList)
    {
        for (unsigned long i = 0; i < dwNumColorMeshes; ++i)
        {
            const CMath_Color& c = cColorKinds[i] ? kCreatureData.kHairColor : kCreatureData.kHeadColor;
            for (int s = 0; s < 5; ++s)
                lpColorMeshes[i]->clMaterialColor[s] = c;
        }
        return Res_Ok;
    }
    Result r = Res_Ok;
    for (EntityNode* lpNode = lpCharacter; lpNode; lpNode = lpNode->lpNext)
        r = lpNode->Parse(&ColorMesh, &kCreatureData, EM::Kind_Entity | EM::Kind_Mesh);
    return r;
}

Result CLevel::SetScale(float s)
{
    // Starts at the children, so the root entity itself is not scaled; MoveCharacter overwrites
    // the root's local space in each step anyway. The factor is not stored here, and a rebuild
    // applies fCharacterScale.
    for (EntityNode* lpNode = lpCharacter ? lpCharacter->lpEntities : nullptr; lpNode; lpNode = lpNode->lpNext)
        lpNode->Parse(&ScaleNode, &s, EM::Kind_All);
    return Res_Ok;
}

// [SECTION] Drawing

Result CLevel::PreprocessLights(CGraphics_Camera*, CKyr_Lightmapper* lpLightmapper, CKyr_FlareRenderer* lpFlares)
{
    // The lists are filled anew on each call, so without clearing them the lights and flares of
    // earlier frames would pile up.
    if (lpLightmapper)
        lpLightmapper->Clear();
    if (lpFlares)
        lpFlares->Clear();
    // A hidden character must not light the scene; the scene's own lights are gathered in either
    // case.
    if (bCharacterShown == 1)
        GatherLights(lpCharacter, lpLightmapper, lpFlares);
    GatherLights(lpSceneEntity, lpLightmapper, lpFlares);
    return Res_Ok;
}

// Each part is drawn only when its argument is exactly 1, and the character only if it is shown as
// well.
Result CLevel::Render(SSceneRenderData* lpData, int bCharacter, int bScene, int bSprings)
{
    if (!lpData)
        return Res_Error;
    if (bCharacter == 1 && bCharacterShown == 1)
        RenderChain(lpCharacter, lpData, 2);
    if (bScene == 1)
        RenderChain(lpSceneEntity, lpData, 1);
    if (bSprings == 1)
        RenderSprings(lpData);
    return Res_Ok;
}

namespace
{
// Draws the spring meshes of a chain of entities and their children.
void DrawSpringChain(EM::CEM_Entity* lpNode, SSceneRenderData* lpData, CGraphics_PolygonRenderer* lpRenderer,
                     unsigned long& dwDrawn)
{
    for (; lpNode; lpNode = static_cast<CKyr_Level::EntityNode*>(lpNode)->lpNext)
    {
        for (auto* s = lpNode->lpSpringSystems; s; s = s->lpNext)
        {
            // A component without a spring, or below without a polygon object or material, is
            // passed over and the walk goes on to the next.
            if (!s->hSpring.IsValid())
                continue;
            s->hSpring.UpdateOnNextFrame();
            s->hSpring.GetSpringSystem()->Update(s->hSpring);
            // The cast yields null for a renderable object of another kind, since only the polygon
            // object has a mesh this renderer can draw.
            auto* lpSpring = dynamic_cast<CPhysics_SpringSystem_PolygonObject*>(s->hSpring.GetRenderableObject());
            CGraphics_PolygonRenderer::CRenderableObject* lpObject = lpSpring ? lpSpring->GetPolygonObject() : nullptr;
            if (!lpObject || !s->hMaterial.IsValid())
                continue;
            lpObject->SetMaterial(s->hMaterial);
            const CMath_VectorSpace& vs = *s->GetGlobalVectorSpace();
            // Scale comes first and translation last, so the mesh is scaled in its own axes and
            // its position is neither scaled nor turned. This overwrites the caller's model
            // matrix, which RenderSprings puts back.
            lpData->kModelMatrix = MatrixScale(s->vScale) * vs.GetModelMatrix() * MatrixTranslate(vs.kPosition);
            if (lpRenderer->RenderObject(lpData, lpObject) == Res_Ok)
                ++dwDrawn;
        }
        // Children are visited after the entity's own springs and add to the same counter.
        DrawSpringChain(lpNode->lpEntities, lpData, lpRenderer, dwDrawn);
    }
}
} // namespace

Result CLevel::RenderSprings(SSceneRenderData* lpData)
{
    // Reset ahead of the early return, so the count belongs to the latest call alone. The shadow
    // cascades call this method too and restart the count.
    dwDrawnSprings = 0;
    CGraphics_System* lpGraphics = GetGraphicsSystem();
    if (!lpData || !lpGraphics)
        return Res_Ok;
    kSprings.ClearAllMeshUpdateFlags();
    const CMath_Matrix4x4 kSaved = lpData->kModelMatrix;
    // Only the scene's springs are drawn; the character chain is not searched for any.
    DrawSpringChain(lpSceneEntity, lpData, &kSpringRenderer, dwDrawnSprings);
    lpData->kModelMatrix = kSaved;
    return Res_Ok;
}

// Draws one half of the shadow map. The pointers are used unchecked, since RenderShadows has
// tested them and has put the shadow camera into lpData.
Result CLevel::RenderShadowCascade(SSceneRenderData* lpData, CEngine_ShadowRenderer* lpShadows, unsigned long dwCascade)
{
    CGraphics_System* lpGraphics = GetGraphicsSystem();
    CGraphics_Camera* lpShadow = lpShadows->GetCamera();
    const DWORD w = lpShadows->GetWidth() / 2;
    // The cascades lie side by side: with a map 2048 wide, cascade 0 fills columns 0 to 1023 and
    // cascade 1 starts at 1024.
    D3DVIEWPORT9 kViewport = {dwCascade * w, 0, w, lpShadows->GetHeight(), 0.0f, 1.0f};
    lpGraphics->GetDevice()->SetViewport(&kViewport);
    // Cascade 1 spans four times the width of cascade 0 on the same number of texels, so the area
    // around the origin gets the finer shadow.
    const float fSize = dwCascade == 0 ? 8.3325f : 33.33f;
    const CMath_Vector3 d = Normalize(CMath_Vector3(-0.25f, -1.0f, -1.0f));
    lpShadow->SetViewport(fSize, fSize);
    // The camera stands 150 units from the origin against the light direction, about (26, 104,
    // 104), well inside the far distance of 500. The direction is repeated in RenderShadows and
    // has to stay the same in both.
    lpShadow->LookAt(d * -150.0f, CMath_Vector3(0.0f, 0.0f, 0.0f));
    lpShadow->SetupCamera();
    CEngine_SortRenderer* lpSorter = GetSortRenderer();
    if (lpSorter->Begin() != Res_Ok)
        return Res_Ok;
    // Follows the camera setup, because the visible set is made for this cascade's view.
    lpSorter->CreatePVS(lpData);
    if (lpGraphics->BeginStandardVBRendering())
    {
        for (DWORD j = 0; j < 2; ++j)
        {
            lpSorter->Render(lpGraphics, lpData, j, 0, 2, 0);
            lpSorter->Render(lpGraphics, lpData, j, 1, 2, 0);
        }
        lpGraphics->EndStandardVBRendering();
    }
    // The springs have their own renderer and are drawn after the standard vertex buffer pass has
    // ended.
    RenderSprings(lpData);
    return lpSorter->End();
}

Result CLevel::RenderShadows(SSceneRenderData* lpData, CEngine_ShadowRenderer* lpShadows)
{
    CGraphics_System* lpGraphics = GetGraphicsSystem();
    if (!lpData || !lpShadows || !lpGraphics || !lpGraphics->GetDevice())
        return Res_Ok;
    CGraphics_Camera* lpShadow = lpShadows->GetCamera();
    lpShadow->Set3D(0);
    lpShadow->SetNearDistance(0.1f);
    lpShadow->SetFarDistance(500.0f);
    const CMath_Vector3 d = Normalize(CMath_Vector3(-0.25f, -1.0f, -1.0f));
    lpShadow->SetViewport(12.5f, 12.5f);
    lpShadow->LookAt(d * -150.0f, CMath_Vector3(0.0f, 0.0f, 0.0f));
    lpShadow->SetupCamera();
    // Camera, shadow map and mode are borrowed for the shadow pass. They are put back at the end
    // even if Begin fails, so the main pass finds its own values.
    CGraphics_Camera* lpSavedCamera = lpData->lpCamera;
    IDirect3DTexture9* lpSavedMap = lpData->lpShadowMap;
    const DWORD dwSavedMode = lpData->dwShadowMode;
    lpData->lpCamera = lpShadow;
    // The plain white texture takes the place of the shadow map while that map is being drawn;
    // null is used if the texture is not valid.
    lpData->lpShadowMap = hWhite.IsValid() ? hWhite->GetTexture() : nullptr;
    lpData->dwShadowMode = 1;
    if (lpShadows->Begin() == Res_Ok)
    {
        RenderShadowCascade(lpData, lpShadows, 0);
        RenderShadowCascade(lpData, lpShadows, 1);
        // The camera is left at the size of the wide cascade before End is called.
        lpShadow->SetViewport(33.33f, 33.33f);
        lpShadow->SetupCamera();
        lpShadows->End();
    }
    lpData->lpCamera = lpSavedCamera;
    lpData->lpShadowMap = lpSavedMap;
    lpData->dwShadowMode = dwSavedMode;
    return Res_Ok;
}

namespace
{
// The quads of the ray components of a tree, with their positions set.
void AddRayQuads(EM::CEM_Entity* lpNode, CGraphics_PolygonRenderer::CRenderableObject* lpObject,
                 unsigned long& dwQuads)
{
    static const unsigned long kIndices[6] = {0, 1, 2, 0, 2, 3};
    const CMath_Vector3 kNormal(0.0f, 1.0f, 0.0f), kTangent(0.0f, 0.0f, 1.0f), kBinormal(-1.0f, 0.0f, 0.0f);
    const float kUV[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (; lpNode; lpNode = static_cast<CKyr_Level::EntityNode*>(lpNode)->lpNext)
    {
        for (auto* r = lpNode->lpRays; r; r = r->lpNext)
        {
            const CMath_Vector3 p = r->GetGlobalVectorSpace()->kPosition;
            // A slanted band in the plane x = p.x. With height 4, length 6 and width 1 the corners
            // are offset by y 4, y 3, z 5 and z 6, running from the upper edge down to the floor.
            // Just the position of the ray's space is used, not its axes.
            const CMath_Vector3 kCorners[4] = {
                p + CMath_Vector3(0.0f, r->fHeight, 0.0f), p + CMath_Vector3(0.0f, r->fHeight - r->fWidth, 0.0f),
                p + CMath_Vector3(0.0f, 0.0f, r->fLength - r->fWidth), p + CMath_Vector3(0.0f, 0.0f, r->fLength)};
            CGraphics_Model::ModelVertex v[4];
            for (int i = 0; i < 4; ++i)
                v[i] = CGraphics_Model::ModelVertex(kCorners[i], kNormal, kUV[i][0], kUV[i][1], kTangent, kBinormal);
            // Four vertices and six indices make the two triangles 0 1 2 and 0 2 3. Only quads
            // that were accepted are counted.
            if (lpObject->AddIndexedList(4, v, 6, kIndices, 2) == Res_Ok)
                ++dwQuads;
        }
        AddRayQuads(lpNode->lpEntities, lpObject, dwQuads);
    }
}
} // namespace

Result CLevel::RenderRays(SSceneRenderData* lpData)
{
    dwRayQuads = 0;
    if (!lpData || !lpSceneEntity || !GetGraphicsSystem())
        return Res_Ok;
    // The object is created at the first use and kept for later frames; Destroy removes it.
    if (!lpRayObject)
        lpRayObject = kRayRenderer.AddRenderingObject();
    if (!lpRayObject)
        return Res_Ok;
    // The quads are collected again in each call, so those of the last frame have to go first.
    lpRayObject->Clear();
    AddRayQuads(lpSceneEntity, lpRayObject, dwRayQuads);
    lpRayObject->SetMaterial(hBeam);
    // Hands the new quads to the vertex buffer, which must happen before the draw below. With no
    // quads or no beam material nothing is drawn.
    lpRayObject->RefreshVertexBuffer();
    if (dwRayQuads && hBeam.IsValid())
        kRayRenderer.RenderObject(lpData, lpRayObject);
    return Res_Ok;
}

// Direct3D 9 needs resources of the default pool released before a lost device is reset. Call this
// before the reset and Restore after it.
Result CLevel::Invalidate()
{
    kSpringRenderer.Invalidate();
    return kRayRenderer.Invalidate();
}

Result CLevel::Restore()
{
    kSpringRenderer.Restore();
    return kRayRenderer.Restore();
}

Result CLevel::SetProfileFolder(const wchar_t* lpFolder)
{
    // Null is stored as an empty folder, for which MakeProfileFolder creates nothing. The %s keeps
    // percent signs in a folder name from being read as format codes.
    return kProfileFolder.Write(L"%s", lpFolder ? lpFolder : L"");
}

Result CLevel::SetClock(ClockFunction lpFunction)
{
    slpClock = lpFunction;
    return Res_Ok;
}

// Makes the folder and every missing folder above it (the first account of
// a new installation finds no save folder); folders that cannot be made are
// left to the write, which then fails.
void CLevel::MakeProfileFolder() const
{
    std::wstring kPath(kProfileFolder.Get());
    // For save\kyr this tries save and then save\kyr, since CreateDirectoryW makes one level at a
    // time. Starting at 1 avoids an empty first part when the path begins with a separator.
    for (size_t i = 1; i <= kPath.size(); ++i)
        if (i == kPath.size() || kPath[i] == L'\\' || kPath[i] == L'/')
        {
            const std::wstring kPart = kPath.substr(0, i);
            if (GetFileAttributesW(kPart.c_str()) == INVALID_FILE_ATTRIBUTES)
                CreateDirectoryW(kPart.c_str(), nullptr);
        }
}

// 1 and the path when no file has the name of that second yet.
int CLevel::FreeProfileName(time_t kTime, CSys_String& kPath) const
{
    struct tm kLocal = {};
    if (localtime_s(&kLocal, &kTime) != 0)
        return 0;
    // Local time, day first; tm_mon counts from 0 and tm_year from 1900, hence the additions.
    // kPath is filled even if the name is taken, but stays unchanged when the time cannot be
    // converted.
    kPath.Write(L"%s\\profile_%02u%02u%02u_%02u%02u%02u.netuser", kProfileFolder.Get(),
                static_cast<unsigned>(kLocal.tm_mday), static_cast<unsigned>(kLocal.tm_mon + 1),
                static_cast<unsigned>(kLocal.tm_year + 1900), static_cast<unsigned>(kLocal.tm_hour),
                static_cast<unsigned>(kLocal.tm_min), static_cast<unsigned>(kLocal.tm_sec));
    return GetFileAttributesW(kPath.Get()) == INVALID_FILE_ATTRIBUTES ? 1 : 0;
}

Result CLevel::WriteNewProfile(const wchar_t* lpAccount, const wchar_t* lpPassword, unsigned long dwDifficulty,
                               const unsigned long* lpCustomValues)
{
    time_t kTime = (slpClock ? slpClock : SystemClock)();
    CSys_String kPath;
    int bFree = 0;
    MakeProfileFolder();
    // Names resolve to one second, so a second account made within the same second takes the name
    // of the next free one. MaxNameTries limits the search.
    for (unsigned long i = 0; !bFree && i < MaxNameTries; ++i, ++kTime)
        bFree = FreeProfileName(kTime, kPath);
    CFile_Saver kSaver;
    // The saver is opened only for a free name, so no existing profile is chosen for replacement.
    if (!bFree || kSaver.SaveReplacing(kPath.Get(), 0) != Res_Ok)
    {
        GameLog()->Write(Log_Warning, L"Game::CLevel: cannot write the profile %s", kPath.Get());
        return static_cast<Result>(0);
    }
    SaveProfile(kSaver, lpAccount ? lpAccount : L"", lpPassword ? lpPassword : L"", dwDifficulty, lpCustomValues);
    // Close is checked as well, and kLastProfile changes only after it succeeds, so a failed write
    // leaves the previous name in place.
    if (kSaver.Close() != Res_Ok)
    {
        GameLog()->Write(Log_Warning, L"Game::CLevel: writing the profile %s failed", kPath.Get());
        return static_cast<Result>(0);
    }
    kLastProfile.Write(L"%s", kPath.Get());
    return Res_Ok;
}

// Writes nested blocks, each StartBlock paired with its own EndBlock; the last two close
// addcharacter and adduser. The creature's name and gold are changed in kCreatureData itself, so
// the preview keeps them afterwards.
Result CLevel::SaveProfile(CFile_Saver& kSaver, const wchar_t* lpAccount, const wchar_t* lpPassword,
                           unsigned long dwDifficulty, const unsigned long* lpCustomValues)
{
    wchar_t szStored[256] = {};
    // The file receives the hashed text, not the password as typed. An empty password skips the
    // hash, and the zeroed buffer leaves the field empty.
    if (*lpPassword)
        KyrServer_HashPassword(lpPassword, szStored, sizeof(szStored) / sizeof(szStored[0]));
    kSaver.Write(0, L"adduser:");
    kSaver.StartBlock();
    kSaver.Write(0, L"account: %s", lpAccount);
    kSaver.Write(0, L"password: %s", szStored);
    kSaver.Write(0, L"addcharacter:");
    kSaver.StartBlock();
    kSaver.Write(0, L"addcharacterconfig:");
    kSaver.StartBlock();
    kSaver.EndBlock();
    kSaver.Write(0, L"addcreaturedata:");
    _snwprintf(kCreatureData.szName, CDataBase_CreatureData::NameLength - 1, L"%s", lpAccount);
    // _snwprintf adds no terminator when it cuts a long account name, so the last place is set by
    // hand. The account line above keeps the full name.
    kCreatureData.szName[CDataBase_CreatureData::NameLength - 1] = 0;
    kCreatureData.iGold = 0;
    kCreatureData.Save(&kSaver);
    kSaver.Write(0, L"addplayerdata:");
    SavePlayerData(kSaver, dwDifficulty, lpCustomValues);
    kSaver.Write(0, L"addvs:");
    kSaver.StartBlock();
    kSaver.Write(0, L"%s", kStartPlacement);
    kSaver.EndBlock();
    kSaver.EndBlock();
    return kSaver.EndBlock();
}

// lpCustomValues may be null, which counts as seven zeros; otherwise it must hold seven values in
// the order of the setters below.
Result CLevel::SavePlayerData(CFile_Saver& kSaver, unsigned long dwDifficulty, const unsigned long* lpCustomValues)
{
    CDataBase_PlayerData* lpPlayer = new CDataBase_PlayerData;
    lpPlayer->SetDifficulty(dwDifficulty);
    const unsigned long kZero[7] = {};
    const unsigned long* v = lpCustomValues ? lpCustomValues : kZero;
    lpPlayer->SetTotalMonsterHealth(v[0]);
    lpPlayer->SetTotalMonsterFaith(v[1]);
    lpPlayer->SetCreatureRespawnRate(v[2]);
    lpPlayer->SetMaxPlayerLevel(v[3]);
    lpPlayer->SetExperienceForLevelUp(v[4]);
    lpPlayer->SetHealthFaithRegenerationSpeed(v[5]);
    lpPlayer->SetItemCostWhenBuying(v[6]);
    // The race indexes kReputations, so a value of 3 or more adds no reputations instead of
    // reading past the table. Race 1 starts at -150 with factions 0 to 2 and at 100 with 3 to 5.
    if (kCreatureData.cRace < 3)
        for (unsigned long i = 0; i < 6; ++i)
            lpPlayer->AddReputation(i, kReputations[kCreatureData.cRace][i]);
    const Result r = lpPlayer->Save(&kSaver);
    delete lpPlayer;
    return r;
}
