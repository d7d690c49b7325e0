// The eleven component kinds of an entity. Every class has, after the node
// base's operations, Destroy, MoveTime and Parse, then the operations of its
// own kind, and CalculateObjectAABB last. Parse reports the component with
// its code (0 and no call for a null callback); MoveTime places it under the
// owner's global space; the default object box is the cube +-0.01.
//
// Included by ulmex_entitymanager.h; include that header.
#pragma once

#include "ulmex_entitymanager.h"

#include "core_audio_sound.h"
#include "core_effects_system.h"
#include "core_math_color.h"
#include "ulmex_physics_actor.h"

// What every component shares: its code and the default operations.
class ULMEX_API CEngine_EntityManager::CEM_Component : public CEngine_EntityManager::CEM_EntityNode
{
public:
    explicit CEM_Component(DWORD dwKindCode) : dwCode(dwKindCode) {}

    Result LinkAnimations() override { return Res_Ok; }
    Result UpdateAnimations(float) override { return Res_Ok; }
    // Gives up what the component holds outside itself; 1.
    virtual Result Destroy() { return Res_Ok; }
    // The step is not used; 1.
    virtual Result MoveTime(float fStep, CMath_VectorSpace* lpOwnerGlobal);
    virtual Result Parse(ParseCallback lpCallback, void* lpUser);

    DWORD GetCode() const { return dwCode; }

protected:
    // aabbBox becomes the cube from -0.01 to 0.01; 1.
    Result DefaultObjectAABB();

private:
    DWORD dwCode;
};

// A model on an entity: which model and material set, per-slot colour,
// layer and visibility, scale, opacity and streaming priority. The owning
// entity draws it.
class ULMEX_API CEngine_EntityManager::CEM_Entity_Mesh : public CEngine_EntityManager::CEM_Component
{
public:
    enum { NumMaterialSlots = 6 };

    CEM_Entity_Mesh();

    // Binds "scale", "scale_x", "scale_y", "scale_z" and "opacity" of the
    // animation set under the mesh's name.
    Result LinkAnimations() override;
    // "scale" (clamped 0..10000) sets all three axes; else the per-axis
    // channels scale (1, 1, 1); "opacity" is clamped to 0..1. Nothing
    // without a loaded set.
    Result UpdateAnimations(float fTime) override;
    // Base Remove, out of the industry's streamed list, channels dropped,
    // scale 1, opacity 1, model released, priority 3.
    Result Remove() override;
    // The model's box when it is loaded, else (0, 0, 0)..(0.01, 0.01, 0.01);
    // the scale is not applied.
    virtual Result CalculateObjectAABB();

    // The ParseCallback that finds a skin: lpUser points to an SSkinSearch.
    // A skinned "MESH" sets found and takes a reference to its model; the
    // last one reported wins. Always 1.
    struct SSkinSearch
    {
        int bFound;
        ModelRef hModel;
    };
    static Result FindSkinnedMeshCallback(DWORD dwCode, CEM_EntityNode* lpNode, void* lpUser);

    // 1 when the model is loaded.
    int IsModelLoaded() const { return hModel.IsValid(); }
    // With a loaded model an index at or past its number of sets becomes
    // its last set (0 for a model without sets); without one it is kept as
    // given, and the draw checks it again. 1.
    Result SetMaterialSet(DWORD dwSet);
    // The set an immediate draw uses: dwMaterialSet when the model has it,
    // else its last set (0 without sets or model).
    DWORD GetDrawnMaterialSet() const;

    ModelRef hModel;
    DWORD dwMaterialSet;
    CMath_Vector3 vScale;
    float fOpacity;
    CMath_Color clMaterialColor[NumMaterialSlots];
    WORD wMaterialLayer[NumMaterialSlots];
    int bMaterialVisible[NumMaterialSlots];
    WORD wStreamingPriority;
    int bSkinned;
    CEngine_AnimationSet::CAnimation_Handle anScaleX;
    CEngine_AnimationSet::CAnimation_Handle anScaleY;
    CEngine_AnimationSet::CAnimation_Handle anScaleZ;
    CEngine_AnimationSet::CAnimation_Handle anScale;
    CEngine_AnimationSet::CAnimation_Handle anOpacity;

private:
    Result _DropChannels();
    Result _LeaveStreamedList();
};

// A positional sound: the component's own duplicate of a library sound, the
// distance of full volume, the distance of silence and a base volume. The
// level turns the listener's place into a volume and a pan each frame
// (GetListenerMix, PlayForListener).
class ULMEX_API CEngine_EntityManager::CEM_Entity_Sound : public CEngine_EntityManager::CEM_Component
{
public:
    CEM_Entity_Sound();
    ~CEM_Entity_Sound() override;

    // Binds "volume" under the sound's name.
    Result LinkAnimations() override;
    // "volume", clamped to 0..1, goes to the buffer with SetVolume; fVolume
    // stays. Nothing without a loaded set.
    Result UpdateAnimations(float fTime) override;
    // Base Remove, Destroy, the channel dropped.
    Result Remove() override;
    // Stops and rewinds the sound, then frees its buffer; 1.
    Result Destroy() override;
    // The sound leaves its box as it is.
    virtual Result CalculateObjectAABB() { return Res_Ok; }

    // The volume (0..1) and pan (-1..1) of a sound at vSource heard at
    // vListener by a camera whose right axis is vCameraRight: full base
    // volume up to the near distance, falling to silence at the far one.
    // A listener on the source hears it centred; with both distances equal
    // the volume is the base volume up to them and silence beyond. 1.
    static Result GetListenerMix(const CMath_Vector3& vSource, const CMath_Vector3& vListener,
                                 const CMath_Vector3& vCameraRight, float fNear, float fFar, float fBaseVolume,
                                 float* lpVolume, float* lpPan);
    // The same with this sound's distances and base volume, applied to its
    // buffer (SetVolume, SetPan) and kept looping (Play with 1). 0 without a
    // buffer.
    Result PlayForListener(const CMath_Vector3& vSource, const CMath_Vector3& vListener,
                           const CMath_Vector3& vCameraRight);

    CAudio_Sound sound;
    float fMinRadius;
    float fMaxRadius;
    float fVolume;
    CEngine_AnimationSet::CAnimation_Handle anVolume;
};

// A light carried by an entity: colour, reach, behaviour flags, a type
// number, reciprocal attenuations and a phase cycling every fTime seconds.
// The level hands the first active light of an entity to its lightmapper.
class ULMEX_API CEngine_EntityManager::CEM_Entity_Light : public CEngine_EntityManager::CEM_Component
{
public:
    enum Flag : DWORD
    {
        Flag_FadeIn = 0x1,
        Flag_FadeOut = 0x2,
        Flag_FadeLockRed = 0x4,
        Flag_FadeLockGreen = 0x8,
        Flag_FadeLockBlue = 0x10,
        Flag_SizeIn = 0x20,
        Flag_SizeOut = 0x40,
        Flag_ColorFadeRed = 0x80,
        Flag_ColorFadeGreen = 0x100,
        Flag_ColorFadeBlue = 0x200,
        Flag_Fake = 0x400, // built from a "Light" node, not a "Point Light"
    };
    enum
    {
        MaxAnimatedRadius = 10000
    };

    CEM_Entity_Light();

    // Binds "color" and "radius" under the light's name.
    Result LinkAnimations() override;
    // "color" as four values; "radius" clamped to 0..10000. Nothing without
    // a loaded set.
    Result UpdateAnimations(float fTime) override;
    // Base Remove; both channels dropped, the light's values kept.
    Result Remove() override;
    // Placement, then the phase moves on by fStep / fTime and wraps into
    // 0..1 once above 1 (exactly 1 stays); 1.
    Result MoveTime(float fStep, CMath_VectorSpace* lpOwnerGlobal) override;
    virtual Result Activate();
    virtual Result Deactivate();
    virtual int IsActive();
    // The cube of the radius about the origin.
    virtual Result CalculateObjectAABB();

    DWORD dwFlags;
    CMath_Color clColor;
    float fRadius;
    float fTime;
    float fPhase;
    WORD wPatch;
    CMath_Vector4 vAttenuation;
    int bActive;
    CEngine_AnimationSet::CAnimation_Handle anColor;
    CEngine_AnimationSet::CAnimation_Handle anRadius;

private:
    Result _DropChannels();
};

// One running instance of a library effect, bound to the owning entity's
// world vectors so that it follows the entity by itself. Created switched
// off.
class ULMEX_API CEngine_EntityManager::CEM_Entity_Effect : public CEngine_EntityManager::CEM_Component
{
public:
    typedef CEffects_System::GameEffectNode GameEffectNode;

    CEM_Entity_Effect();
    ~CEM_Entity_Effect() override;

    // Drops "opacity", sets fOpacity back to 1, binds "opacity" again.
    Result LinkAnimations() override;
    // "opacity", not clamped, into fOpacity and the instance's opacity.
    Result UpdateAnimations(float fTime) override;
    // Base Remove; the instance's running flag cleared, switched off, the
    // channel dropped.
    Result Remove() override;
    // With an effects system, clears the running flag of the instance and of
    // every instance linked after it in its layer's list; 1.
    Result Destroy() override;
    // Both switch the flag, and the instance when there is an effects
    // system; 1.
    virtual Result Activate();
    virtual Result Deactivate();
    virtual int IsActive();
    virtual Result CalculateObjectAABB() { return DefaultObjectAABB(); }

    // Clears the running flag of the instance alone, when there is one; the
    // entity does it before the effect goes back to its pool; 1.
    Result StopInstance();

    // Binds the component to an instance just taken from the effects system
    // (null for none).
    Result SetInstance(GameEffectNode* lpInstance);
    // The instance while it is still the one the component was given: an
    // instance that ended and went back to the effects system's pool (and
    // may serve another owner now) is null.
    GameEffectNode* GetInstance() const;

    CEffects_System* lpEffectsSystem;
    GameEffectNode* lpGameEffect;
    float fOpacity;
    int bActive;
    CEngine_AnimationSet::CAnimation_Handle anOpacity;
    // The instance's serial when it was given; the pool changes it.
    unsigned long long qwInstanceSerial;
};

// A cloth mesh of the spring system drawn with a material and a scale. The
// mesh is shared by every component of its kind (hSpring names the kind).
class ULMEX_API CEngine_EntityManager::CEM_Entity_SpringSystem : public CEngine_EntityManager::CEM_Component
{
public:
    CEM_Entity_SpringSystem();
    // Base Remove; material released, mesh handle emptied, scale (1, 1, 1).
    Result Remove() override;
    virtual Result CalculateObjectAABB() { return DefaultObjectAABB(); }

    TResourceManager<CGraphics_Material>::THandleR hMaterial;
    CSpringHandle hSpring;
    CMath_Vector3 vScale;
};

// A lens flare of the flare library with an animatable opacity; the level
// draws the first flare of an entity at the entity's world position.
class ULMEX_API CEngine_EntityManager::CEM_Entity_Flare : public CEngine_EntityManager::CEM_Component
{
public:
    CEM_Entity_Flare();
    ~CEM_Entity_Flare() override;

    // Drops "opacity", sets fOpacity back to 1, binds "opacity" again.
    Result LinkAnimations() override;
    // "opacity", not clamped, into fOpacity.
    Result UpdateAnimations(float fTime) override;
    // Base Remove; the channel dropped.
    Result Remove() override;
    // Forgets the flare (the library owns it); 1.
    Result Destroy() override;
    virtual Result CalculateObjectAABB() { return DefaultObjectAABB(); }

    CEffects_System* lpEffectsSystem;
    CEffects_System::CEffects_Flare* lpFlare;
    float fOpacity;
    CEngine_AnimationSet::CAnimation_Handle anOpacity;
};

// A box in the entity's space with a fade value. The entity hands the first
// area's fFade to the sort renderer as the opacity of its meshes. The level
// calls the two camera operations for the first area of each entity once a
// frame.
class ULMEX_API CEngine_EntityManager::CEM_Entity_Area : public CEngine_EntityManager::CEM_Component
{
public:
    enum
    {
        Type_Fade = 0,
        Type_Cached = 1,
    };
    // Each call moves the fade by this much (per call, not per second).
    static constexpr float FadeStep = 0.07f;

    // What the level keeps of a type 1 area: the entity's world placement,
    // the top entity it hangs under and the box in the entity's space.
    struct SCachedArea
    {
        CMath_VectorSpace vsGlobal;
        CEM_Entity* lpRoot;
        CMath_AABB aabbArea;
    };

    CEM_Entity_Area();
    virtual Result CalculateObjectAABB() { return DefaultObjectAABB(); }

    // 1 when the point (in the entity's space) is above the minimum and at
    // most the maximum on every axis: the minimum corner is outside, the
    // maximum corner inside.
    int Contains(const CMath_Vector3& vLocal) const;
    // Type 0: the camera (world position) is taken into the entity's space
    // (vsEntity, the entity's global placement); inside the box the fade
    // drops by FadeStep, outside it rises by it, kept to 0..1. Other types
    // change nothing. 1.
    Result StepFade(const CMath_VectorSpace& vsEntity, const CMath_Vector3& vCamera);
    // Type 1: fills kOut with the entity's placement, the root and the box;
    // 1. Other types leave kOut alone; 0.
    Result GetCachedArea(const CMath_VectorSpace& vsEntity, CEM_Entity* lpRoot, SCachedArea& kOut) const;

    CMath_AABB aabbArea;
    float fFade;
    WORD wType; // 0 fade box, 1 cached area
};

// One collision shape relative to the entity, built into a static actor of
// the physics system on request. vOffset is the shape's minimum corner in
// the entity's space (for the capsule, the bottom of its axis).
class ULMEX_API CEngine_EntityManager::CEM_Entity_Physics : public CEngine_EntityManager::CEM_Component
{
public:
    enum
    {
        Shape_None = 0,
        Shape_Box = 2,
        Shape_Sphere = 3,
        Shape_Capsule = 4,
        Shape_Mesh = 5,
    };

    CEM_Entity_Physics();
    ~CEM_Entity_Physics() override;
    // Base Remove, the actor given up (the system deletes it at its next
    // step), no triangle mesh; shape, offset and sizes stay.
    Result Remove() override;
    // Gives up the actor; 1.
    Result Destroy() override;
    // Replaces any earlier actor by a new static one placed at vsGlobal
    // (so MoveTime must have run): box (d0, d1, d2) centred at vOffset +
    // half the sizes; sphere of radius d0 handed over at vOffset + (d0, d1,
    // d2) / 2; capsule of radius d0 and height d1 centred at vOffset + (0,
    // d1 / 2, 0); mesh at vOffset. 1 when the actor was built; 0 with an
    // empty hActor without a physics system, for an unknown shape, a mesh
    // shape without a loaded triangle mesh (one log line) or when the
    // physics system refuses the shape (sizes or placement not finite).
    virtual Result CreateActor();
    virtual Result CalculateObjectAABB() { return DefaultObjectAABB(); }

    CPhysics_System* lpPhysicsSystem;
    PhysicsHandle hActor;
    WORD wShape;
    CMath_Vector3 vOffset;
    CMath_Vector4 vDimensions;
    STriangleMesh* lpTriangleMesh; // not owned
};

class ULMEX_API CEngine_EntityManager::CEM_Entity_Ray : public CEngine_EntityManager::CEM_Component
{
public:
    CEM_Entity_Ray() : CEM_Component(Code_Ray), fHeight(10.0f), fLength(10.0f), fWidth(3.0f) {}
    // Base Remove; sizes (10, 10, 3).
    Result Remove() override;
    virtual Result CalculateObjectAABB() { return DefaultObjectAABB(); }

    float fHeight;
    float fLength;
    float fWidth;
};

class ULMEX_API CEngine_EntityManager::CEM_Entity_Projector : public CEngine_EntityManager::CEM_Component
{
public:
    CEM_Entity_Projector();
    // Base Remove; material released, extent (1, 1, 1), rotation 0.
    Result Remove() override;
    virtual Result CalculateObjectAABB() { return DefaultObjectAABB(); }
    // The level's projector fade f: the colour becomes (f, f, f, f). 1.
    Result SetFade(float fFade);

    TResourceManager<CGraphics_Material>::THandleR hMaterial;
    CMath_Vector3 vExtent;
    float fRotation;
    CMath_Vector4 vColor;
};

class ULMEX_API CEngine_EntityManager::CEM_Entity_TrailCaster : public CEngine_EntityManager::CEM_Component
{
public:
    enum { NumSegments = 50 };
    struct SSegment
    {
        CMath_Vector3 vFirst;
        CMath_Vector3 vSecond;
    };

    CEM_Entity_TrailCaster();
    // Base Remove; the segment count becomes 0.
    Result Remove() override;
    virtual Result CalculateObjectAABB() { return DefaultObjectAABB(); }

    SSegment aSegments[NumSegments];
    DWORD dwHead;
    DWORD dwNumSegments;
    CMath_Vector3 vEnd;
};
