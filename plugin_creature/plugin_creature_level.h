// CLevel: the creature designer's preview level. It derives from the game's
// level so that the game's own code turns the creature under edit into an
// entity (UpdateEntity) exactly as a running level does, and adds the
// creature definition, one preview entity (a chain of roots through their
// next links), one looping animation with the sounds the creature ties to
// it, and a simple render pass.
//
// Life: constructed -> Create (which first resets through Destroy) ->
// UpdateEntity or CreateFromMemory -> SetAnimation -> MoveTime and Render
// every tick and frame -> Destroy. Before Create there is no animation
// system: SetAnimation only stores the handle and no sound is scheduled.
// Every walk copes with a null entity.
//
// Sounds: a scheduled sound waits its delay in seconds, then plays once at
// volume 1 - (d - 15) / 65 clamped to [0, 1], d being its distance to the
// listener given to MoveTime (the preview places every sound at the origin).
//
// Main thread only. Not copyable.
#pragma once

#include "ulmex_kyr_level.h"

#include "ulmex_kyr_database_creature.h"

#include "core_animation_system.h"
#include "core_graphics_font.h"
#include "core_graphics_texture.h"
#include "core_templates_resourcemanager.h"

class CKyr_Environment;
class CKyr_FlareRenderer;
class CKyr_Lightmapper;

class CLevel : public CKyr_Level
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureHandle;
    typedef TResourceManager<CGraphics_Font>::THandleR FontHandle;
    typedef TGraph<CSys_DataNode> Graph;

    CLevel();
    ~CLevel() override;

    // Destroy; the systems bound (no physics, no springs, the entity manager
    // sorting into the level's sort renderer); the environment and the
    // animation system kept; white texture and overlay font requested; the
    // creature given the level's rules and audio system; the two humanoid
    // template graphs loaded. 1.
    virtual Result Create(CGraphics_System* lpGraphics, CAudio_System* lpAudio, CKyr_Environment* lpEnvironment,
                          CEngine_Animation_System* lpAnimation);
    // The preview entity back to the entity manager, the sector grid
    // destroyed. 1.
    virtual Result Destroy();
    virtual Result Invalidate() { return Res_Ok; }
    virtual Result Restore() { return Res_Ok; }
    // Draws the active roots and the "AnimTime: %f" text. 1.
    virtual Result Render(SSceneRenderData* lpData);
    // Lights and flares of the preview entity into the lightmapper and the
    // flare renderer (both cleared first), then the lightmapper rendered at
    // the camera. 1.
    virtual Result Preprocess(CGraphics_Camera* lpCamera, CKyr_Lightmapper* lpLightmapper,
                              CKyr_FlareRenderer* lpFlares);
    // Builds the preview entity from an entity graph: the seven named node
    // kinds ("Entity", "Entity, Angular", "Mesh", "Sound", "Light", "Effect",
    // "Lens Flare") get an empty "nodename" when they have none. On success
    // the new entity replaces the old one (which goes only now); when the
    // build fails the old one goes too, the level is left without entity,
    // "failed to create graphed entity" is logged at level 3 and 0 returned.
    virtual Result CreateFromMemory(Graph* lpGraph);
    // Entity streaming, animation and movement of every root, then the
    // scheduled sounds (see the header comment). 1.
    virtual Result MoveTime(const CMath_Vector3& vListener, float fStep);
    // The preview entity, whatever the identifier.
    virtual EntityNode* GetEntityByID(const wchar_t* lpID);
    // Plays the animation on the preview entity, keeping the instance's
    // time; loop 1 loops. Reschedules the animation's sounds. 1.
    virtual Result SetAnimation(CEngine_AnimationSetRef hAnimation, int bLoop);
    // Rebuilds the preview entity for the creature through the game level's
    // UpdateEntity; its result.
    virtual Result UpdateEntity(CDataBase_Creature* lpCreature);
    // Schedules the current animation's sounds again (the list is kept). 1.
    virtual Result ScheduleSound();

    EntityNode* GetEntity() const { return lpEntity; }
    CAnimation_Instance* GetAnimationInstance() { return &kAnimationInstance; }
    CDataBase_Creature* GetCreature() { return &kCreature; }
    CEngine_AnimationSetRef& GetCurrentAnimation() { return hAnimation; }
    unsigned long GetNumScheduledSounds() const { return kPreviewSounds.GetNumItems(); }
    CScheduledSound* GetScheduledSound(unsigned long i) const { return kPreviewSounds.Get(i); }
    // Appends one entry (for the tests and the benchmark). 1.
    Result AddScheduledSound(CAudio_Sound* lpSound, float fDelay, const CMath_Vector3& vPosition);
    // The volume a sound at distance d plays with: 1 - (d - 15) / 65 in [0, 1].
    static float GetVolume(float d);

protected:
    Result _ScheduleAnimationSounds();
    Result _DestroyEntity(EntityNode* lpNode);

    CDataBase_Creature kCreature;
    EntityNode* lpEntity;
    TextureHandle hWhite;
    CAnimation_Instance kAnimationInstance;
    CEngine_Animation_System* lpAnimationSystem;
    CEngine_AnimationSetRef hAnimation;
    FontHandle hFont;
    TPArray<CScheduledSound, 128> kPreviewSounds;
};
