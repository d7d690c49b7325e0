// The character preview behind the account and character-creation pages: a
// small level that holds the character being created (its creature data),
// turns it on request, lets its head follow the mouse, plays dripping and
// windy ambient sounds, and writes the finished character as a new account
// file. The main menu creates it on the first new game, moves it every tick
// while the preview is on and releases it when a game is loaded.
//
// Conventions: the mouse position given to MoveTime is normalised (-1 .. 1,
// x to the right, y up). Ambient timers count seconds down. Random numbers
// come from the C runtime's rand(), so a seeded srand replays a run.
#pragma once

#include "ulmex_kyr_level.h"

#include "ulmex_kyr_database_creature.h"
#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_terrain_worldinitdata.h"
#include "ulmex_physics_springrenderer.h"
#include "ulmex_physics_springsystem.h"

#include "core_animation_system.h"
#include "core_graphics_camera.h"
#include "core_graphics_polygonrenderer.h"
#include "core_graphics_texture.h"
#include "core_math_vectorspace.h"
#include "core_system_string.h"
#include "core_templates_resourcemanager.h"

#include <ctime>

class CAudio_Sound;
class CEngine_ShadowRenderer;
class CKyr_FlareRenderer;
class CKyr_Lightmapper;

class CLevel : public CKyr_Level
{
public:
    enum
    {
        NumSounds = 23,
        NumTimers = 4,
        // The spring system moves on every SpringPeriod-th MoveTime of all
        // preview levels together.
        SpringPeriod = 4,
        // Seconds tried past a taken profile name before giving up.
        MaxNameTries = 3600,
    };
    // The clock WriteNewProfile reads; tests replace it.
    typedef time_t (*ClockFunction)();

    CLevel();
    ~CLevel() override;

    // Destroy, then: the systems and the environment are kept (a level of
    // one sector), the character templates and the template creature
    // "character_generation.creature" are loaded, the preview creature
    // data is copied from it, the character is built and plays "idle", the
    // scene entity "entities\kyr\scenes\character_generation.entity" is
    // built and activated, and the 23 ambient sounds are made. Missing files
    // leave their part empty (a log line). Res_Ok.
    Result Create(CGraphics_System* lpGraphics, CAudio_System* lpAudio, CKyr_Environment* lpEnvironment,
                  CEngine_Animation_System* lpAnimation);
    // The animation instance leaves the animation system, the character and
    // scene entities go back to the entity manager, the sounds are let go.
    // Res_Ok.
    Result Destroy();

    // Queues the character's nodes (draw flags 2) and the scene's nodes
    // (flags 1) in the level's sort renderer (the scene data must sort);
    // the character only while it is shown; with bSprings 1 draws the
    // spring meshes (RenderSprings). Res_Ok.
    Result Render(SSceneRenderData* lpData, int bCharacter, int bScene, int bSprings);
    // Every spring component of the scene entity (child entities too) with
    // a valid mesh kind: flagged to move on the next step, its mesh refilled
    // and drawn in its material at scale x placement x position. The update
    // flags of the kinds not drawn are cleared. The data's model matrix is
    // given back. Res_Ok.
    Result RenderSprings(SSceneRenderData* lpData);
    // The spring meshes the last RenderSprings drew.
    unsigned long GetNumDrawnSprings() const { return dwDrawnSprings; }
    // The shadow map: near 0.1, far 500, the light along
    // normalise(-0.25, -1, -1) seen from 150 m away at the origin, two
    // cascades (8.3325 and 33.33 m) in the two halves of the map, each the
    // sort renderer's layers 0 and 1. The data's camera and shadow map are
    // given back. Res_Ok (also when the renderer cannot begin).
    Result RenderShadows(SSceneRenderData* lpData, CEngine_ShadowRenderer* lpShadows);
    // One quad in the beam material for every ray component of the scene
    // entity (child entities too): at the ray's position plus (0, height),
    // (0, height - width), (0, 0, length - width) and (0, 0, length), with
    // the normal (0, 1, 0), tangent (0, 0, 1) and binormal (-1, 0, 0).
    // Nothing without a scene entity, a graphics system or rays. Res_Ok.
    Result RenderRays(SSceneRenderData* lpData);
    // The number of quads the last RenderRays drew, and its material (null
    // until it is loaded).
    unsigned long GetNumRayQuads() const { return dwRayQuads; }
    CGraphics_Material* GetBeamMaterial() { return hBeam; }
    // Device reset: the ray object's buffers.
    Result Invalidate();
    Result Restore();
    // Clears both; the lights and flares of the character (when shown) and
    // of the scene entity. Res_Ok.
    Result PreprocessLights(CGraphics_Camera* lpCamera, CKyr_Lightmapper* lpLightmapper, CKyr_FlareRenderer* lpFlares);
    EntityNode* GetCharacterEntity() const { return lpCharacter; }
    EntityNode* GetSceneEntity() const { return lpSceneEntity; }
    // Plays the set on the character, keeping the playing phase. Res_Ok.
    Result SetAnimation(CEngine_AnimationSetRef hSet, int bLoop);
    // Every child entity's placement times a uniform scale, every mesh's
    // scale (s, s, s). Res_Ok.
    Result SetScale(float s);
    CDataBase_Creature& GetTemplate() { return kTemplate; }
    CGraphics_Camera& GetCamera() { return kCamera; }
    CAnimation_Instance& GetAnimationInstance() { return kAnimationInstance; }

    // One tick of fStep seconds with the normalised mouse (mx, my): the four
    // ambient timers (timer 1 plays one of sounds 0..11, timer 4 one of
    // 18..22), the requested rotation (0.03 radians a tick), the character's
    // placement (the male 0.1 lower), the head look and, on every fourth call
    // of any preview level, the spring step. Res_Ok.
    Result MoveTime(float fStep, float mx, float my);
    // The character's axes back to the unit axes; the position stays. Res_Ok.
    Result ResetOrientation();
    // Rebuilds the character from the preview creature data at the
    // character scale and resets its animation blending. Res_Ok.
    Result RebuildCharacter();
    // "-skin" meshes take the skin colour in all five slots, "-hair" meshes
    // the hair colour (the meshes RebuildCharacter listed); 0 without a
    // character entity.
    Result ApplyColors();
    unsigned long GetNumRebuilds() const { return dwRebuilds; }

    // Writes the character as a new account file
    // "save\kyr\profile_DDMMYYYY_hhmmss.netuser" (local time) in the plain
    // block format: the account, the password's stored form, one character
    // with the creature data (named after the account, no gold), a new player
    // data with the difficulty, the seven custom values and the race's
    // starting reputations, and the fixed start placement. A name that is
    // already taken moves the time on by one second until it is free, so no
    // account overwrites another. The file is replaced only when every write
    // succeeded. The profile folder and the folders above it are made when
    // missing. 1 when it was written, else 0 (no file is left behind).
    Result WriteNewProfile(const wchar_t* lpAccount, const wchar_t* lpPassword, unsigned long dwDifficulty,
                           const unsigned long* lpCustomValues);
    // The path of the last profile written (empty before).
    const wchar_t* GetLastProfilePath() const { return kLastProfile.Get(); }
    // Folder of the profiles, "save\kyr" unless a test changes it.
    Result SetProfileFolder(const wchar_t* lpFolder);
    static Result SetClock(ClockFunction lpFunction);

    CDataBase_CreatureData* GetCreatureData() { return &kCreatureData; }
    CMath_VectorSpace& GetPlacement() { return vsPlacement; }
    // The placement the character's nodes get this tick (the male lower).
    CMath_VectorSpace GetCharacterPlacement() const;
    // The head's axes after the last MoveTime (unit axes before).
    const CMath_VectorSpace& GetHeadLook() const { return vsHeadLook; }
    float GetTimer(unsigned long dwIndex) const { return dwIndex < NumTimers ? fTimers[dwIndex] : 0.0f; }
    Result SetTimer(unsigned long dwIndex, float f);
    // The sound numbers MoveTime played, oldest first (at most 64 kept).
    const unsigned long* GetPlayedSounds(unsigned long& dwCount) const;
    // Spring steps done by this level, and the counter shared by all.
    unsigned long GetNumSpringSteps() const { return dwSpringSteps; }
    static unsigned long GetSharedSpringCounter() { return sdwSpringCounter; }

    int GetRotateLeft() const { return bRotateLeft; }
    int GetRotateRight() const { return bRotateRight; }
    int GetZoom() const { return bZoom; }
    Result SetRotateLeft(int b) { return Store(bRotateLeft, b); }
    Result SetRotateRight(int b) { return Store(bRotateRight, b); }
    Result SetZoom(int b) { return Store(bZoom, b); }
    int GetCharacterShown() const { return bCharacterShown; }
    Result SetCharacterShown(int b) { return Store(bCharacterShown, b); }
    float GetCharacterScale() const { return fCharacterScale; }
    CSys_String& GetCaption() { return kCaption; }

private:
    static Result Store(int& iField, int iValue)
    {
        iField = iValue;
        return Res_Ok;
    }
    static float Random() { return static_cast<float>(rand()) / static_cast<float>(RAND_MAX); }
    Result MoveAmbients(float fStep);
    Result PlayAmbient(unsigned long dwSound, float fVolume);
    Result MoveHead(float mx, float my);
    Result MoveSprings(float fStep);
    Result SaveProfile(CFile_Saver& kSaver, const wchar_t* lpAccount, const wchar_t* lpPassword,
                       unsigned long dwDifficulty, const unsigned long* lpCustomValues);
    Result SavePlayerData(CFile_Saver& kSaver, unsigned long dwDifficulty, const unsigned long* lpCustomValues);
    int FreeProfileName(time_t kTime, CSys_String& kPath) const;
    void MakeProfileFolder() const;

    CDataBase_CreatureData kCreatureData;  // the character being created
    CEngine_Animation_System* lpAnimation; // not owned
    int bRotateLeft;
    int bRotateRight;
    CMath_VectorSpace vsPlacement;
    int bZoom;
    CAudio_Sound* lpSounds[NumSounds]; // owned by the audio system's sound tree
    float fTimers[NumTimers];
    CMath_VectorSpace vsHeadLook;
    int bCharacterShown;
    float fCharacterScale;
    CSys_String kCaption;
    CSys_String kProfileFolder;
    CSys_String kLastProfile;
    unsigned long dwPlayed[64];
    unsigned long dwNumPlayed;
    unsigned long dwSpringSteps;
    unsigned long dwRebuilds;
    Result LoadTemplate();
    Result CreateSceneEntity();
    Result MoveCharacter(float fStep);
    Result RenderShadowCascade(SSceneRenderData* lpData, CEngine_ShadowRenderer* lpShadows, unsigned long dwCascade);

    Result ListColorMeshes();

    EntityNode* lpCharacter; // the character entity; null until it is built
    // The character's "-skin" (kind 0) and "-hair" (kind 1) meshes, listed
    // when it is built, so that recolouring does not walk the tree; a
    // character with more walks it (dwNumColorMeshes NoColorList).
    enum
    {
        MaxColorMeshes = 64,
        NoColorList = 0xFFFFFFFF,
    };
    CEngine_EntityManager::CEM_Entity_Mesh* lpColorMeshes[MaxColorMeshes];
    unsigned char cColorKinds[MaxColorMeshes];
    unsigned long dwNumColorMeshes;
    CDataBase_Creature kTemplate;
    TResourceManager<CGraphics_Texture>::THandleR hWhite;
    CAnimation_Instance kAnimationInstance;
    CEngine_AnimationSetRef hAnimationSet;
    EntityNode* lpSceneEntity; // the dungeon set; null without its file
    CEngine_EntityManager::CEM_Entity* lpHead;
    CGraphics_Camera kCamera;
    CKyr_WorldInitData kMapInfo;
    // The spring meshes' objects come from their own polygon renderer
    // (declared before the system, which gives its objects back first).
    CGraphics_PolygonRenderer kSpringRenderer;
    CPhysics_SpringSystem_PolygonRenderer kSpringObjects;
    CPhysics_SpringSystem kSprings;
    CGraphics_PolygonRenderer kRayRenderer;
    CGraphics_PolygonRenderer::CRenderableObject* lpRayObject; // made on the first RenderRays
    TResourceManager<CGraphics_Material>::THandleR hBeam;
    unsigned long dwRayQuads;
    unsigned long dwDrawnSprings;

    static unsigned long sdwSpringCounter;
    static ClockFunction slpClock;
};
