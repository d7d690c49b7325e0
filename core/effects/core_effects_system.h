// The particle-effect system: effect definitions (library effects with their
// emitters) and their two stored forms, the layers with their running game
// effects and particles, the pools that recycle them, and the tick that
// spawns and moves particles.
//
// Conventions: the simulation advances in fixed ticks (0.016 s in the
// engine); times are seconds, while gravity, start speed, velocities and
// rotation speeds are per-tick quantities applied without the step. Angles
// are steps of the math tables, 1000 to a full turn. A game effect's frame
// is four vectors: position, right, up and front; offsets "in the effect's
// frame" are x along right, y along up and z along front.
//
// Callers write the settings, a game effect's alive flag and opacity, and
// the particle fields directly: the order and types of those members are
// part of the interface. Main thread only.
#pragma once

#include "core_api.h"
#include "core_file_ioobject.h"
#include "core_graphics_polygonrenderer.h"
#include "core_graphics_system_object.h"
#include "core_math_color.h"
#include "core_math_vector.h"
#include "core_system_plugin.h"
#include "core_system_datanode.h"
#include "core_templates.h"
#include "core_templates_graph.h"
#include "core_templates_graphicstree.h"

class CFile_Parser;
class CFile_Saver;
class CFile_IOCallback;
class CGraphics_Camera;
class CGraphics_Model;
class CGraphics_SpriteRenderer;
class CMath_VectorSpace;
struct SpriteVertex;

// Physics flags of an emitter and a particle.
enum : unsigned long
{
    EPF_Gravity = 0x1,
    EPF_ShadowParticles = 0x2,
    EPF_LockToParent = 0x4,
    EPF_Bounce = 0x8,
    EPF_PointGravity = 0x10,
    EPF_Turbulence = 0x20,
};

// Render flags of an emitter and a particle.
enum : unsigned long
{
    ERF_FadeIn = 0x1,
    ERF_FadeOut = 0x2,
    ERF_FadeLockRed = 0x4,
    ERF_FadeLockGreen = 0x8,
    ERF_FadeLockBlue = 0x10,
    ERF_SizeIn = 0x20,
    ERF_SizeOut = 0x40,
    ERF_DoubleWidth = 0x80,
    ERF_DoubleHeight = 0x100,
    ERF_Rotateable = 0x200,
    ERF_StretchToEnd = 0x400,
    ERF_ShrinkToGround = 0x800,
    ERF_ColorFadeRed = 0x1000,
    ERF_ColorFadeGreen = 0x2000,
    ERF_ColorFadeBlue = 0x4000,
    ERF_AdditiveBlend = 0x8000,
    ERF_RandomPatchOrder = 0x10000,
    ERF_AlignToSpeed = 0x20000,
    ERF_DepthZero = 0x40000,
    ERF_PhysicsControlled = 0x80000,
    ERF_PatchLoop = 0x80000000,
};

class CORE_API CEffects_System : public CGraphics_System_Object, public CFile_IOObject, public CGraphics_SpriteObject
{
public:
    class CEffects_Layer;
    class CEffects_GameEffect;
    class CEffects_GameEmitter;
    class CEffects_Particle;

    enum
    {
        NameLength = 64,
        NumMotionSlots = 3,
        NumFlareEntries = 12,
        NumPointGravities = 3,
        MaxDensity = 1000,
        // Add_Particle refuses while more than this many are active.
        MaxActiveParticles = 5000,
        PoolGrowth = 100,
        NoPatch = 0xFFFFFFFF,
    };

    // A pull towards a point of the effect's frame.
    class CORE_API CEffects_PointGravity : public CFile_IOObject
    {
    public:
        CEffects_PointGravity();
        Result Reset();
        // The block: "gravityvector: %f %f %f" (the position); the strength
        // has no text form.
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;

        float fStrength;
        CMath_Vector3 kPosition;
    };

    // Everything that decides how one emitter's particles are born, move
    // and look. Plain data: the simulation reads it and never changes it.
    class CORE_API CEffects_LibraryEmitter : public CFile_IOObject
    {
    public:
        // One frame of a patch animation: the atlas cell shown and the
        // particle age (seconds) at which the frame ends.
        struct SPatch
        {
            int dPatch;
            float fLife;
        };
        class SPatchList : public TPArray<SPatch, 128>
        {
        };
        struct SFlareEntry
        {
            int dTexture;
            int dFlags;
            float fDistance;
            float fSize;
            float fAspect;
            float fOpacity;
        };
        enum
        {
            Critical_NumberSpawned = 0,
            Critical_Time = 1,
            Critical_None = 0,
            Critical_Stop = 1,
            Critical_Burst = 2,
        };

        // Named "emitter", then Reset.
        CEffects_LibraryEmitter();
        // Deep copies: the patch lists are duplicated, never shared.
        CEffects_LibraryEmitter(const CEffects_LibraryEmitter& kOther);
        CEffects_LibraryEmitter& operator=(const CEffects_LibraryEmitter& kOther);
        ~CEffects_LibraryEmitter() override;

        // Every default but the name and the turbulence values; deletes the
        // patch lists.
        Result Reset();
        // Copies at most 63 characters; gives 0 when the name had to be cut.
        int SetName(const wchar_t* lpName);
        const wchar_t* GetName() const { return szName; }

        // The text form of one emitter block. The reader accepts the lines
        // in any order and resets nothing itself; unknown keywords and words
        // are ignored.
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;
        Result Load_EmitterMotion(CFile_Parser* lpParser, unsigned long dwSlot);
        Result Load_ParticleMotion(CFile_Parser* lpParser, unsigned long dwSlot);
        Result Load_CriticalData(CFile_Parser* lpParser);
        Result Load_Flare(CFile_Parser* lpParser);
        Result Save_EmitterMotion(CFile_Saver* lpSaver, unsigned long dwSlot);
        Result Save_ParticleMotion(CFile_Saver* lpSaver, unsigned long dwSlot);
        Result Save_CriticalData(CFile_Saver* lpSaver);
        Result Save_Flare(CFile_Saver* lpSaver, unsigned long dwIndex);

        wchar_t szName[NameLength];
        unsigned long dwPhysicsFlags;
        unsigned long dwRenderFlags;
        unsigned long dwLayer;
        int dEmitterMotion[NumMotionSlots];
        float fEmitterMotionTime[NumMotionSlots];
        float fEmitterMotionRadius[NumMotionSlots];
        int dParticleMotion[NumMotionSlots];
        float fParticleMotionTime[NumMotionSlots];
        float fParticleMotionRadius[NumMotionSlots];
        unsigned long dwParticleType;
        float fLife;
        float fLifeAdditional;
        float fSize;
        float fSizeAdditional;
        float fRotation;
        float fRotationAdditional;
        float fParticleWidth;
        float fParticleHeight;
        float fParticleWeight;
        float fParticleOpacity;
        float fSpawnTime;
        int dCriticalType;
        int dCriticalFunction;
        int dCriticalSpawnNumber;
        float fCriticalTime;
        int dCriticalBurstNum;
        int dNumFlares;
        SFlareEntry kFlares[NumFlareEntries];
        CMath_Vector3 kGravity;
        CEffects_PointGravity kPointGravity[NumPointGravities];
        unsigned long dwNumPointGravities;
        CMath_Vector3 kSpeed;
        float fTurbulenceStrength;
        CMath_Vector3 kTurbulenceScale;
        TPArray<SPatchList, 128> kPatchLists;
        unsigned long dwDensity;

    private:
        void CopyFrom(const CEffects_LibraryEmitter& kOther);
        int ReadFloatLine(const wchar_t* lpLine, const wchar_t* lpValue);
        unsigned long FreeSlot(const int* lpKinds, const wchar_t* lpWhat);
        // The file the reader reads (for its log lines).
        const wchar_t* lpSourceName;
    };

    // A named definition: a life, two flags and an ordered list of emitters.
    class CORE_API CEffects_LibraryEffect : public CGraphics_System_Object, public CFile_IOObject, public CSys_Resource
    {
    public:
        enum : unsigned long
        {
            Flag_Timed = 0x1,
            Flag_ObscuredFlare = 0x2,
        };

        CEffects_LibraryEffect();
        // Deep copies: the emitters are duplicated, never shared.
        CEffects_LibraryEffect(const CEffects_LibraryEffect& kOther);
        CEffects_LibraryEffect& operator=(const CEffects_LibraryEffect& kOther);
        ~CEffects_LibraryEffect() override;

        // Reads the file named by the resource name as a node graph and
        // builds the definition from it; 1 also when the file is missing or
        // holds no "Effect" node (the definition is then empty).
        Result Create(unsigned long dwFlags) override;
        Result Destroy() override { return Res_Ok; }
        Result Invalidate() override { return Res_Ok; }
        Result Restore() override { return Res_Ok; }

        // The graph form: 0, with the definition unchanged, when the graph
        // has no node named "Effect"; else 1.
        Result CreateFromMemory(TGraph<CSys_DataNode>* lpGraph);
        // The text form: one block ("{", "effectlife:", flag lines,
        // "addemitter:" entries with their blocks, "}"). Reading deletes the
        // emitters first.
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;

        // Flags and life 0; the emitters stay.
        Result Reset();
        const wchar_t* GetEffectName() const { return szName; }
        unsigned long GetNumEmitters() const { return kEmitters.GetNumItems(); }
        // Null for an index at or past the count.
        CEffects_LibraryEmitter* GetEmitter(unsigned long dwIndex) const { return kEmitters.Get(dwIndex); }
        // 1 when a new emitter (named "emitter", reset) was appended.
        Result AddEmitter();
        // 0 when the index is not below the count.
        Result RemoveEmitter(unsigned long dwIndex);
        Result RemoveAllEmitters();

        unsigned long dwFlags;
        wchar_t szName[NameLength];
        TPArray<CEffects_LibraryEmitter, 128> kEmitters;
        float fLife;

    private:
        void CopyFrom(const CEffects_LibraryEffect& kOther);
        Result ReadEmitterNode(TGraph<CSys_DataNode>* lpGraph, unsigned long dwNode, CEffects_LibraryEmitter* lpEmitter);
        void ReadPatches(TGraph<CSys_DataNode>* lpGraph, unsigned long dwNode, CEffects_LibraryEmitter* lpEmitter);
    };

    // A lens flare: glows on the light, components strung along the line
    // from the light through the screen centre, and streaks from the light.
    // Drawn additively into the sprite renderer; the caller binds the glow,
    // streak or component texture before each kind. Homogeneous screen
    // coordinates run -1 .. 1 (y up).
    class CORE_API CEffects_Flare : public CGraphics_System_Object, public CFile_IOObject, public CSys_Resource
    {
    public:
        enum
        {
            MaxImage = 1000,
            // Streak rays drawn at most per streak component.
            MaxRays = 1000,
        };
        struct SCommon
        {
            float fWidth;
            float fHeight;
            float fOpacity;
            unsigned long dwImage;
            float fUnused[3];
            int b2D;
        };
        struct SGlowComponent : SCommon
        {
            float fGlowUnused[3];
        };
        struct SFlareComponent : SCommon
        {
            unsigned long dwAngle;
            float fRotateable;
            float fPosition;
        };
        struct SStreakComponent : SCommon
        {
            float fRandomness;
            int dNumber;
            int bCentered;
        };

        // Copies take the path and duplicate the arrays.
        CEffects_Flare();
        // Flares have no text form: both give 1 and do nothing.
        Result Load(CFile_Parser*, CFile_IOCallback*) override { return Res_Ok; }
        Result Save(CFile_Saver*) override { return Res_Ok; }
        // Reads the file at the resource path as a node graph; a missing or
        // unreadable file, or one without a "Lens Flare" node, leaves the
        // flare empty (with a log line). Always 1.
        Result Create(unsigned long dwFlags) override;
        // Empties the arrays.
        Result Destroy() override;
        Result Invalidate() override { return Res_Ok; }
        Result Restore() override { return Res_Ok; }
        // The graph form: "Lens Flare" with a "Glow" at link 0, a "Streak" at
        // link 1 and a "Component" at every further link. 0 (flare empty)
        // without a "Lens Flare" node. "image" outside 0 .. 1000 gives 1000,
        // "angle" (degrees) becomes a table step limited to 0 .. 999, and
        // missing arguments or other types read 0.
        Result CreateFromMemory(TGraph<CSys_DataNode>* lpGraph);

        // The world form: fade 1 within 50 units of the camera, 0 from 60;
        // nothing behind the camera or behind the near plane.
        Result RenderGlow(CGraphics_SpriteRenderer* lpSR, CGraphics_Camera* lpCamera, const CMath_Vector3& kPosition,
                          float fOpacity);
        Result RenderFlare(CGraphics_SpriteRenderer* lpSR, CGraphics_Camera* lpCamera, const CMath_Vector3& kPosition,
                           float fOpacity);
        Result RenderStreak(CGraphics_SpriteRenderer* lpSR, CGraphics_Camera* lpCamera, const CMath_Vector3& kPosition,
                            float fOpacity);
        // The screen form: a position in pixels (through ScreenToHomo; no
        // graphics system draws nothing), the scale on widths and heights.
        Result RenderGlow(CGraphics_SpriteRenderer* lpSR, const CMath_Vector3& kScreen, float fIntensity,
                          const CMath_Vector2& kScale);
        Result RenderFlare(CGraphics_SpriteRenderer* lpSR, const CMath_Vector3& kScreen, float fIntensity,
                           const CMath_Vector2& kScale);
        Result RenderStreak(CGraphics_SpriteRenderer* lpSR, const CMath_Vector3& kScreen, float fIntensity,
                            const CMath_Vector2& kScale);
        // The drawing at a homogeneous point; nothing when x or y lies
        // outside -1.1 .. 1.1. Sizes scale with (1 - z) x 100; a streak draws
        // at most MaxRays rays.
        Result _RenderGlow(CGraphics_SpriteRenderer* lpSR, const CMath_Vector3& kPoint, float fIntensity,
                           const CMath_Vector2& kScale);
        Result _RenderFlare(CGraphics_SpriteRenderer* lpSR, const CMath_Vector3& kPoint, float fIntensity,
                            const CMath_Vector2& kScale);
        Result _RenderStreak(CGraphics_SpriteRenderer* lpSR, const CMath_Vector3& kPoint, float fIntensity,
                             const CMath_Vector2& kScale);
        // 1 when the quad around the centre reaches into -1 .. 1.
        static int _IsComponentVisible(const CMath_Vector3& kCentre, const CMath_Vector3& kRight,
                                       const CMath_Vector3& kUp);
        // The axes at the table step (taken modulo 1000), times the width and
        // the height of the component.
        static Result _GetComponentOrientation(unsigned long dwAngle, CMath_Vector3& kRight, CMath_Vector3& kUp,
                                               const SCommon& kCommon);
        // The table step of streak j of n with the randomness.
        static unsigned long GetStreakStep(unsigned long j, int dNumber, float fRandomness);

        TArray<SGlowComponent> kGlows;
        TArray<SFlareComponent> kComponents;
        TArray<SStreakComponent> kStreaks;
    };

    // Shared base of the pooled particle record.
    class CORE_API CEffects_Object
    {
    };

    // One textured quad living for a limited time in a layer. Game code
    // fills these fields itself after Add_Particle and Reset.
    class CORE_API CEffects_Particle : public CEffects_Object
    {
    public:
        // The spare floats 0 and 1, then Reset.
        CEffects_Particle();
        // Clears everything but the inverse life, the local offset, the
        // turbulence values and the library emitter; changes the serial.
        Result Reset();
        Result Remove() { return Res_Ok; }

        float fRemainingLife;
        float fAge;
        float fInverseLife;
        float fSize;
        float fSizeAddition;
        float fWidthFactor;
        float fHeightFactor;
        float fRotationSpeed;
        float fRotationAngle;
        float fOpacity;
        unsigned long dwRenderFlags;
        unsigned long dwAtlasCell;
        CMath_Vector3 kProjected;
        CMath_Vector3 kVelocity;
        CMath_Vector3 kPosition;
        float fSpare0;
        float fSpare1;
        CMath_Color kColor;
        CGraphics_Camera* lpCamera;
        CMath_Vector3 kLocalOffset;
        unsigned long dwPhysicsFlags;
        float fDamping;
        CMath_Vector3 kGravity;
        float fTurbulenceStrength;
        CMath_Vector3 kTurbulenceScale;
        CEffects_GameEffect* lpOwner;
        CEffects_GameEmitter* lpGameEmitter;
        CEffects_LibraryEmitter* lpLibraryEmitter;
        unsigned long long qwOwnerSerial;
        unsigned long long qwGameEmitterSerial;
        unsigned long dwPatchList;
        unsigned long dwPatchFrame;
        unsigned long long qwSerial;
    };

    // The running state of one library emitter inside a game effect.
    class CORE_API CEffects_GameEmitter
    {
    public:
        CEffects_GameEmitter();
        // Timers and counter 0, serial changed.
        Result Reset();
        Result Remove() { return Res_Ok; }

        float fSpawnTimer;
        unsigned long dwSpawnCounter;
        float fCriticalTimer;
        CMath_Vector3 kWorldPosition;
        CMath_Vector3 kLocalOffset;
        CMath_Vector3 kScreenPosition;
        unsigned long long qwSerial;
    };

    // One running instance of a library effect.
    class CORE_API CEffects_GameEffect
    {
    public:
        CEffects_GameEffect();
        // Tick count and age 0, serial changed, alive 1, opacity 1.
        Result Reset();
        // Serial changed (the pool calls it for every effect given back).
        Result Remove();
        // Serial changed, alive 0, active 0, frame pointers null.
        Result Kill();
        // The frame pointers point at the effect's own frame.
        Result SetFree();
        // The frame pointers point at the caller's vectors, which must stay
        // valid while the effect runs.
        Result SetPosition(CMath_Vector3* lpPositionIn, CMath_Vector3* lpRightIn, CMath_Vector3* lpUpIn,
                           CMath_Vector3* lpFrontIn);

        unsigned long dwFlags;
        int bAlive;
        int bActive;
        CEffects_Layer* lpLayer;
        CMath_Vector3* lpPosition;
        CMath_Vector3* lpRight;
        CMath_Vector3* lpUp;
        CMath_Vector3* lpFront;
        CMath_Vector3 kPosition;
        CMath_Vector3 kRight;
        CMath_Vector3 kUp;
        CMath_Vector3 kFront;
        unsigned long dwTickCount;
        float fAge;
        float fRemainingLife;
        CEffects_LibraryEffect* lpLibraryEffect;
        TNode<CEffects_GameEmitter>* lpEmitters;
        unsigned long long qwSerial;
        float fOpacity;
    };

    // A list of game effects and a list of particles; singly linked through
    // the nodes' own links, new entries at the front.
    class CORE_API CEffects_Layer
    {
    public:
        CEffects_Layer();
        // When activation is pending: every inactive effect whose active
        // flag is 1 moves to the front of the active list.
        Result ActivateEffects();
        // Pushes an effect (already out of the active list) onto the
        // inactive list.
        Result DeActivateEffect(TNode<CEffects_GameEffect>* lpNode);
        unsigned long GetNumParticles() const { return dwNumParticles; }

        TNode<CEffects_GameEffect>* lpActiveEffects;
        TNode<CEffects_GameEffect>* lpInactiveEffects;
        TNode<CEffects_Particle>* lpParticles;
        unsigned long dwNumParticles;
        unsigned long dwNumActiveEffects;
        unsigned long dwNumInactiveEffects;
        int bActivationPending;
    };

    typedef TNode<CEffects_GameEffect> GameEffectNode;
    typedef TNode<CEffects_GameEmitter> GameEmitterNode;
    typedef TNode<CEffects_Particle> ParticleNode;

    CEffects_System();
    ~CEffects_System() override;
    // The pools, lists and managers are owned: a copy would own them twice.
    CEffects_System(const CEffects_System&) = delete;
    CEffects_System& operator=(const CEffects_System&) = delete;

    // Life cycle. Create takes three rendering objects from the graphics
    // system's polygon renderer (none without one: the material path then
    // draws nothing); Destroy deletes the resource list and forgets the
    // rendering objects (the polygon renderer deletes them); Invalidate and
    // Restore forward to the resource list.
    Result Create();
    Result Destroy();
    Result Invalidate();
    Result Restore();
    // The system keeps no stored state: an empty block.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    Result Save(CFile_Saver* lpSaver) override;
    // Rebuilds the given definition from a graph; always 1.
    Result CreateFromMemory(TGraph<CSys_DataNode>* lpGraph, CEffects_LibraryEffect* lpEffect);
    // Reads the file as a node graph and discards it; always 1.
    Result CreateFromFile(const wchar_t* lpPath, CFile_IOCallback* lpCallback);
    // The "Globals" section of the graphics report; a nonzero table flag
    // frames it in a table titled lpTitle.
    Result WriteInfo(const wchar_t* lpTitle, CFile_Saver* lpSaver, int dTable);

    // Managers and settings.
    TTreeGraphics<CEffects_LibraryEffect>* GetEffectManager() { return &kEffectManager; }
    TTreeGraphics<CEffects_Flare>* GetFlareManager() { return &kFlareManager; }
    float GetGlobalScale() const { return fGlobalScale; }
    Result SetGlobalScale(float fValue);
    float GetMinFadeRange() const { return fMinFadeRange; }
    Result SetMinFadeRange(float fValue);
    float GetMaxFadeRange() const { return fMaxFadeRange; }
    Result SetMaxFadeRange(float fValue);
    const CMath_Vector3& GetFadeOrigin() const { return kFadeOrigin; }
    Result SetFadeOrigin(const CMath_Vector3& kValue);
    const CMath_Color& GetAmbientColor() const { return kAmbientColor; }
    Result SetAmbientColor(const CMath_Color& kValue);
    float GetMinCullSize() const { return fMinCullSize; }
    Result SetMinCullSize(float fValue);
    unsigned long GetNumUsedEffects() const { return dwNumUsedEffects; }
    unsigned long GetNumRenderedParticlesInThisFrame() const { return dwNumRenderedParticles; }

    // Cameras kept for callers; the system itself does not use them.
    CGraphics_Camera* AddCamera();
    Result RemoveCamera(unsigned long dwIndex);
    unsigned long GetNumCameras() const { return kCameras.GetNumItems(); }
    CGraphics_Camera* GetCamera(unsigned long dwIndex) const { return kCameras.Get(dwIndex); }

    // Layers and counts.
    CEffects_Layer* AddLayer();
    CEffects_Layer* GetLayer(unsigned long dwIndex) const { return kLayers.Get(dwIndex); }
    unsigned long GetNumLayers() const { return kLayers.GetNumItems(); }
    unsigned long GetNumActiveEffects() const;
    unsigned long GetNumInactiveEffects() const;
    unsigned long GetNumActiveParticles() const;

    // Game effects. Add: 0 (out node null) without a definition, 0 (out
    // node unchanged) when the pools are exhausted; flag 0 puts the effect
    // in the layer's active list, any other flag leaves it in none (for
    // PrecacheEffect and RemoveEffect). The frame pointers are left as they
    // were: call SetPosition or SetFree next.
    Result Effect_Game_Add(GameEffectNode** lpOut, CEffects_LibraryEffect* lpEffect, CEffects_Layer* lpLayer,
                           unsigned long dwFlag);
    Result Effect_Game_AddPrecached(GameEffectNode** lpOut, CEffects_LibraryEffect* lpEffect,
                                    CEffects_Layer* lpLayer, unsigned long dwFlag, float fDuration, float fStep);
    // Runs the effect forced (a spawn on every repetition) for the duration
    // in steps of at least 0.001 s; 0 for a null node.
    Result PrecacheEffect(GameEffectNode* lpNode, float fDuration, float fStep);
    // Both act at the layer's next tick; 0 for a null node.
    Result Effect_Game_Activate(GameEffectNode* lpNode);
    Result Effect_Game_DeActivate(GameEffectNode* lpNode);
    Result Effect_Game_SetFree(GameEffectNode* lpNode);
    // Returns an effect that is in no layer list to the pool at once; 0 with
    // a log line (and nothing done) for a null node or a listed one, which
    // ends through its alive flag instead.
    Result RemoveEffect(GameEffectNode* lpNode);
    // One tick of one game effect; a null layer means layer 0.
    Result MoveGameEffect(GameEffectNode* lpNode, float fStep, CEffects_Layer* lpLayer, int bForced);

    // Drawing. Update projects the layer's particles (each by its own
    // camera when it has one) and the game emitters of the layer's active
    // effects; 0 without a graphics system.
    Result Update(CGraphics_Camera* lpCamera, CEffects_Layer* lpLayer);
    Result Emitter_Game_GetPositions(CGraphics_Camera* lpCamera, CEffects_Layer* lpLayer);
    // The sprite path: additive particles first (blend 2, alpha test off),
    // then the rest (blend 1, alpha test on), in list order. 0 without a
    // sprite renderer or graphics system.
    Result Render(CGraphics_Camera* lpCamera, CEffects_Layer* lpLayer);
    Result RenderParticles(CGraphics_Camera* lpCamera, CEffects_Layer* lpLayer);
    Result RenderParticle(CGraphics_Camera* lpCamera, unsigned long dwUnused, CEffects_Particle* lpParticle);
    // The material path: world-space quads facing the render data's camera
    // into the three rendering objects, drawn with the materials (normal,
    // additive, third) inside the caller's scene; the data's eight extra
    // material inputs are cleared around the draws and put back. 0 without
    // a graphics system, data or camera; 1 with nothing drawn before Create.
    Result RenderWithMaterials(CGraphics_PolygonRenderer::SSceneRenderData* lpData, CEffects_Layer* lpLayer,
                               CGraphics_PolygonRenderer::MaterialRef kNormal,
                               CGraphics_PolygonRenderer::MaterialRef kAdditive,
                               CGraphics_PolygonRenderer::MaterialRef kThird);
    Result RenderParticleList(const CGraphics_PolygonRenderer::SSceneRenderData* lpData, unsigned long dwUnused,
                              CEffects_Particle* lpParticle, CGraphics_PolygonRenderer::CRenderableObject* lpObject);
    // Null past 2, before Create, after Destroy and after the polygon
    // renderer deleted all its objects (until the next material pass takes
    // new ones).
    CGraphics_PolygonRenderer::CRenderableObject* GetRenderObject(unsigned long dwIndex) const;

    // Particles. Add: the particle goes to the front of the layer's list; it
    // is not reset. Null while more than 5000 are active in all layers, when
    // the pool cannot grow, or for a null layer.
    ParticleNode* Add_Particle(CEffects_Layer* lpLayer);
    Result Remove_Particles(CEffects_Layer* lpLayer);
    // A particle on a random face (rand() modulo the face count) of the
    // model's first mesh: the face's centroid plus 0.1 x its normal, through
    // the space. Nothing else of it is set. Null, with no particle taken,
    // for a null model or space, no mesh, a mesh without faces, or a face
    // that indexes past the vertices.
    ParticleNode* AddModelParticle(CEffects_Layer* lpLayer, CGraphics_Model* lpModel, const CMath_VectorSpace* lpSpace);

    // The tick: for each layer in order, its effects move and spawn, then
    // its particles move.
    Result Move_Time(float fStep);
    Result Move_Effects(float fStep, CEffects_Layer* lpLayer);
    Result Move_Effects_Spawn(GameEffectNode* lpEffect, CEffects_LibraryEmitter* lpEmitter,
                              CEffects_GameEmitter* lpGameEmitter, CEffects_Layer* lpLayer);
    Result Move_Particles(float fStep, CEffects_Layer* lpLayer);

    // Emitter shape: adds the offsets of the emitter's motions at the age to
    // the vector (unchanged when all three kinds are none).
    Result Move_ModifyVector(const CEffects_LibraryEmitter* lpEmitter, CMath_Vector3& kVector, float fAge);
    // Start velocity: the sum of the emitter's particle motions at the age,
    // times their radii and the global scale.
    Result Move_ModifySpeedVector(const CEffects_LibraryEmitter* lpEmitter, CMath_Vector3& kVector, float fAge);
    // The table step of a motion slot with the given period at the age: for
    // emitter motions limited to 0..999, for particle motions 0 when out of
    // range. A period of 0 or one that is not finite gives 0.
    static unsigned long GetEmitterMotionStep(float fAge, float fPeriod);
    static unsigned long GetParticleMotionStep(float fAge, float fPeriod);
    // The fraction of the period that has passed at the age, in [0, 1); 0 for
    // a period of 0 or one that is not finite.
    static float GetMotionFraction(float fAge, float fPeriod);

    // Settings and members, in interface order.
    TTreeGraphics<CEffects_LibraryEffect> kEffectManager;
    TTreeGraphics<CEffects_Flare> kFlareManager;
    TPArray<CEffects_Layer, 128> kLayers;
    TFactory<CEffects_GameEffect> kGameEffectPool;
    TFactory<CEffects_GameEmitter> kGameEmitterPool;
    TFactory<CEffects_Particle> kParticlePool;
    float fGlobalScale;
    TPArray<CSys_Resource, 128> kResources;
    TPArray<CGraphics_Camera, 128> kCameras;
    unsigned long dwNumUsedEffects;
    float fMinFadeRange;
    float fMaxFadeRange;
    CMath_Vector3 kFadeOrigin;
    CMath_Color kAmbientColor;
    // The normal, additive and spare rendering objects of the polygon
    // renderer; null until Create takes them and after Destroy.
    CGraphics_PolygonRenderer::CRenderableObject* lpRenderObjects[3];
    // The polygon renderer's generation when they were taken.
    unsigned long dwRenderObjectsGeneration;
    unsigned long dwNumRenderedParticles;
    float fMinCullSize;

private:
    // Lets go of a definition's emitters before it is built again and gives
    // its running effects game emitters matching the new emitter list after.
    class CReloadGuard : public TTreeGraphics<CEffects_LibraryEffect>::CReloadObserver
    {
    public:
        explicit CReloadGuard(CEffects_System* lpOwner) : lpSystem(lpOwner) {}
        void BeforeReload(CEffects_LibraryEffect* lpEffect) override { lpSystem->DetachDefinition(lpEffect); }
        void AfterReload(CEffects_LibraryEffect* lpEffect) override { lpSystem->ReattachDefinition(lpEffect); }

    private:
        CEffects_System* lpSystem;
    };

    void DetachDefinition(CEffects_LibraryEffect* lpEffect);
    // Whether the rendering objects taken by Create still exist.
    int RenderObjectsAreCurrent() const;
    void ReattachDefinition(CEffects_LibraryEffect* lpEffect);
    // Takes one game emitter per library emitter; null (nothing taken) when
    // the pool runs dry. Sets *lpOk to 0 then.
    GameEmitterNode* TakeGameEmitters(CEffects_LibraryEffect* lpEffect, int* lpOk);
    void ReturnGameEmitters(CEffects_GameEffect* lpEffect);
    // Gives an ended effect back: its emitters, then itself, used count - 1.
    void ReturnEffect(GameEffectNode* lpNode);
    void ReturnParticles(CEffects_Layer* lpLayer);
    int IsListed(GameEffectNode* lpNode) const;
    void MoveEffectList(float fStep, CEffects_Layer* lpLayer);
    void ReturnEndedInactive(CEffects_Layer* lpLayer);
    void SpawnBurst(GameEffectNode* lpEffect, CEffects_LibraryEmitter* lpEmitter, CEffects_GameEmitter* lpGameEmitter,
                    CEffects_Layer* lpLayer, int dCount);
    // One repetition's critical-data step: 1 to go on (and spawn), 0 to
    // stop repeating for this emitter in this tick.
    int StepCriticalData(GameEffectNode* lpEffect, CEffects_LibraryEmitter* lpEmitter,
                         CEffects_GameEmitter* lpGameEmitter, CEffects_Layer* lpLayer, float fStep);
    // The quantities both drawing paths share.
    struct SLook
    {
        float a;
        unsigned long k;
        CMath_Vector3 u, v;
        float s, f, g;
        float u0, v0, u1, v1;
    };
    void ComputeLook(CGraphics_Camera* lpCamera, const CEffects_Particle* lpParticle, SLook& kLook) const;
    void ComputeChannels(const CEffects_Particle* lpParticle, const SLook& kLook, float fAlpha, float* lpRGB) const;
    void MoveParticle(CEffects_Particle* lpParticle, float fStep);
    static void StepPatch(CEffects_Particle* lpParticle, const CEffects_LibraryEmitter* lpEmitter, float fStep);
    static void StepRotation(CEffects_Particle* lpParticle);

    CReloadGuard kReloadGuard;
};
