// Creature templates: one kind of creature, read from its .creature file
// and shared through the creature-template manager. A template holds the
// base statistics, appearance, bestiary texts and spawning of its kind, the
// effects it carries, its attacks with their visuals and sounds, its
// animations with their sounds, its model and how its body breaks apart,
// and the built-in AI table.
//
// The .creature file is one block of four keyword blocks, each holding an
// "addgraph:" line and a node graph: "adddesign:" (statistics, appearance,
// effects, attacks), "addlogic:" (read and dropped: the AI is built in),
// "addanimtree:" (animations and their sounds) and "adddestructiontree:"
// (the entity and its detachable parts). Nodes are used by name; link k of
// a node is its k-th link, and a linked node of an unexpected name is
// passed over. Missing nodes and arguments leave the defaults.
//
// Chains (a node's link 0 to a further node of its own name, read the same
// way) visit each node once, so a graph that loops back ends there.
//
// A template is filled once by CreateFromParser and read-only afterwards,
// except that LoadAnimationSounds completes the attack sounds when the
// world spawns creatures. Random values come from the runtime's rand(), so
// two loads of one file draw different statistics.
#pragma once

#include "ulmex_kyr_api.h"

#include "ulmex_kyr_database_ai.h"
#include "ulmex_kyr_database_creaturedata.h"
#include "ulmex_kyr_database_creaturehandle.h"
#include "ulmex_kyr_database_effect.h"

#include "core_animation_object.h"
#include "core_animation_system.h"
#include "core_audio_object.h"
#include "core_audio_sound.h"
#include "core_math_vector.h"
#include "core_system_datanode.h"
#include "core_system_string.h"
#include "core_templates_graph.h"
#include <cstddef>
#include <new>

// Up to the rules area: templates hold the rules (their item generator) as a
// base, whose mix-in class lives with the rules.
#include "ulmex_kyr_rules.h"

class CDataBase_PlayerData;
class CEngine_Animation_System;

class ULMEX_KYR_API CDataBase_Creature : public CEngine_Animation_System_Object,
                                         public CAudio_System_Object,
                                         public CDataBase_Rules_Object
{
public:
    typedef TGraph<CSys_DataNode> Graph;
    typedef TKNode<CSys_DataNode> Node;

    enum : unsigned long
    {
        TextLength = 260,
        SoundFileLength = 2048,
        TagLength = 256,
        MaxAnimationSounds = 10,
        NumSpecialAttacks = 5,
        NoVariant = 0xFFFFFFFF,
        AnyKind = 0xFFFFFFFF,
        NoKind = 0xFFFFFFFF,
        // Spawn flags.
        Spawn_Day = 0x1,
        Spawn_Night = 0x2,
        Spawn_NotOnMiniMap = 0x4,
        Spawn_Indestructible = 0x8,
        Spawn_Invisible = 0x10,
    };

    // Animation kinds; GetAnimation's state names map to them.
    enum : unsigned long
    {
        Anim_LandMovementNormal = 0,
        Anim_Falling = 2,
        Anim_Activation = 3,
        Anim_Attack = 5,
        Anim_AttackVariantFirst = 6,
        Anim_AttackVariantLast = 17,
        Anim_CombatIdle = 18,
        Anim_CombatIdleVariantFirst = 19,
        Anim_CombatIdleVariantLast = 25,
        Anim_OnHit = 26,
        Anim_SecondInteraction = 27, // no state name; "knockdown" falls back to it
        Anim_Knockdown = 28,
        Anim_Casting = 29,
        Anim_Taunt = 31,
        Anim_Wave = 32,
        Anim_Drink = 33,
        Anim_Eat = 34,
        Anim_RestOn = 35,
        Anim_RestOff = 36,
        Anim_ReadScroll = 37,
        Anim_Idle = 38,
        Anim_IdleTalk = 39,
        Anim_Dying = 40,
    };

    // One sound of an attack's visuals: a file, a playable duplicate of the
    // audio system's shared sound, and the ranges a play draws from.
    class ULMEX_KYR_API CSoundData : public CAudio_System_Object
    {
    public:
        CSoundData();
        // A copy plays the same sound through a duplicate of its own.
        CSoundData(const CSoundData& kOther);
        CSoundData& operator=(const CSoundData& kOther);
        ~CSoundData() override;

        // Empty name, sound released, 44100 Hz both, volume 1.0 both. Res_Ok.
        Result Reset();
        // Loads the named file through the audio system's sound tree and keeps
        // a duplicate; Res_Error (sound empty) without an audio system, a name
        // or a loadable file.
        Result LoadSound();
        int IsLoaded() const { return kSound.GetSound() != nullptr; }
        // minimum + floor(r x (maximum - minimum)) for a random r of 0 ... 1;
        // a maximum below the minimum gives a value between the two.
        unsigned long GetRandomFrequency() const;
        // minimum + r x (maximum - minimum).
        float GetRandomVolume() const;

        wchar_t szFileName[SoundFileLength];
        CAudio_Sound kSound;
        unsigned long dwFrequencyMin;
        unsigned long dwFrequencyMax;
        float fVolumeMin;
        float fVolumeMax;

    private:
        void CopyFrom(const CSoundData& kOther);
    };

    struct ULMEX_KYR_API CDecalsData
    {
        CDecalsData() : iMinDecals(0), iMaxDecals(0), fMinRadius(0), fMaxRadius(0) {}
        Result Reset() { return Res_Ok; } // changes nothing
        int iMinDecals;
        int iMaxDecals;
        float fMinRadius;
        float fMaxRadius;
    };

    struct ULMEX_KYR_API CMissileData
    {
        CMissileData() : kOffset(0, 0, 0), fCreationDelay(0), fLife(0), fManeuverability(0), fSpeed(0), fCameraShake(0)
        {
        }
        Result Reset() { return Res_Ok; } // changes nothing
        CMath_Vector3 kOffset;
        float fCreationDelay;
        float fLife;
        float fManeuverability; // per frame of 60: "maneuverability" / 60
        float fSpeed;
        float fCameraShake;
    };

    struct ULMEX_KYR_API CExplosionData
    {
        CExplosionData()
            : fSizeMin(0), fSizeMax(0), fLifeMin(0), fReserved(0), fLifeRange(0), fVertOffsetMin(0), fVertOffsetMax(0),
              wType(0), wSpritesMin(0), wSpritesMax(0)
        {
        }
        Result Reset() { return Res_Ok; } // changes nothing
        float fSizeMin;
        float fSizeMax;
        float fLifeMin;
        float fReserved;  // kept 0
        float fLifeRange; // maximum - minimum, at least 0
        float fVertOffsetMin;
        float fVertOffsetMax;
        unsigned short wType;
        unsigned short wSpritesMin;
        unsigned short wSpritesMax;
    };

    struct ULMEX_KYR_API CShockWaveData
    {
        CShockWaveData()
            : fRadiusMin(0), fRadiusMax(0), fTimeMin(0), fReserved(0), fTimeRange(0), fVertOffsetMin(0),
              fVertOffsetMax(0), wType(0), wWavesMin(0), wWavesMax(0)
        {
        }
        Result Reset() { return Res_Ok; } // changes nothing
        float fRadiusMin;
        float fRadiusMax;
        float fTimeMin;
        float fReserved;  // kept 0
        float fTimeRange; // maximum - minimum, at least 0
        float fVertOffsetMin;
        float fVertOffsetMax;
        unsigned short wType;
        unsigned short wWavesMin;
        unsigned short wWavesMax; // at least the minimum + 1
    };

    // What a special attack shows and plays: entity files, animation names
    // and a creature file for the attack's effects, and its decals, missile,
    // explosions, shockwaves and two sounds.
    class ULMEX_KYR_API CAttackVisuals : public CAudio_System_Object
    {
    public:
        enum
        {
            Text_Hands,
            Text_Casting,
            Text_CastingAnimation,
            Text_Missile,
            Text_Decals,
            Text_Ward,
            Text_TargetAnimation,
            Text_Target,
            Text_Spawn,
            Text_SpawnAnimation,
            Text_SpawnCreature,
            NumTexts
        };

        CAttackVisuals();
        CAttackVisuals(const CAttackVisuals& kOther);
        CAttackVisuals& operator=(const CAttackVisuals& kOther);
        ~CAttackVisuals() override;
        Result Reset() { return Res_Ok; } // changes nothing

        // The records are large (their texts take most of 15 KB): storage of
        // deleted ones is kept for the next (up to a few hundred records),
        // so a re-read or the next template reuses memory already in use
        // instead of asking the system for fresh pages.
        static void* operator new(std::size_t dwSize);
        static void* operator new(std::size_t dwSize, const std::nothrow_t&) noexcept;
        static void operator delete(void* lpMemory, std::size_t dwSize) noexcept;

        wchar_t szTexts[NumTexts][TextLength];
        int iSpawnMin;
        int iSpawnMax;
        CSoundData kSound1;
        CSoundData kSound2;
        TPArray<CDecalsData> kDecals;
        CMissileData kMissile;
        TPArray<CExplosionData> kExplosions;
        TPArray<CShockWaveData> kShockWavesCaster; // used when the attack is made
        TPArray<CShockWaveData> kShockWavesTarget; // used for the attack's effect entities

    private:
        void CopyFrom(const CAttackVisuals& kOther);
    };

    // One attack of a template ("Creature Attack" node).
    class ULMEX_KYR_API CAttack
    {
    public:
        CAttack();
        CAttack(const CAttack& kOther);
        CAttack& operator=(const CAttack& kOther);
        ~CAttack();

        int iMinDamage;
        int iMaxDamage;
        float fMinRange;
        float fMaxRange; // at least 3 and at least the minimum
        int iChance;     // percent, 1 ... 100
        float fTimeout;
        int iManaCost;
        int bRanged;
        int iTarget;
        int iConditions[3];
        int iCooldownKind; // 17 ... 26 (attack_special_1 ... 10), -1 none
        float fCooldownTime;
        TPArray<CDataBase_Effect> kSpecialAttacks;
        TPArray<CAttackVisuals> kVisuals;
        int iSpecialAttackChances[NumSpecialAttacks];

    private:
        void CopyFrom(const CAttack& kOther);
    };

    // One animation of a kind, with the indices of its sounds in the
    // template's animation sounds.
    class ULMEX_KYR_API CAnimation
    {
    public:
        CAnimation();
        CAnimation(const CAnimation& kOther) = default; // the handle keeps its count
        CAnimation& operator=(const CAnimation& kOther) = default;

        CSys_String kFileName;
        unsigned long dwKind;
        CEngine_AnimationSetRef hAnimation;
        float fSpeed;
        unsigned long dwSounds[MaxAnimationSounds];
        unsigned long dwNumSounds;
        wchar_t szTag[TagLength];
    };

    // A sound an animation plays at a point of its time, and an optional
    // second one.
    class ULMEX_KYR_API CSound
    {
    public:
        CSound();
        CSound(const CSound& kOther);
        CSound& operator=(const CSound& kOther);

        CAudio_Sound kSound;
        CAudio_Sound kSound2;
        float fPercentage;
        float fOffset;
        float fPercentage2;
        float fOffset2;

    private:
        void CopyFrom(const CSound& kOther);
    };

    struct ULMEX_KYR_API CDetachablePart
    {
        CDetachablePart() : iType(0) {}
        CSys_String kEntityFile;
        int iType;
    };

    // How a dead creature's parts scatter.
    struct ULMEX_KYR_API SCreatureDestructionData
    {
        SCreatureDestructionData()
            : iPartsMin(1), iPartsMax(1), fTimeToExpireMin(10.0f), fTimeToExpireMax(10.0f), fSpeedRandomness(0.8f),
              fSpeedMin(5.0f), fSpeedMax(10.0f)
        {
        }
        int iPartsMin;
        int iPartsMax;
        float fTimeToExpireMin;
        float fTimeToExpireMax;
        float fSpeedRandomness;
        float fSpeedMin;
        float fSpeedMax;
    };

    struct ULMEX_KYR_API CDeathVisuals
    {
        CDeathVisuals() { Reset(); }
        // Both texts empty, the numbers 0. Res_Ok.
        Result Reset();
        wchar_t szEntityFile[TextLength];
        wchar_t szEntityAnimation[TextLength];
        float fCreationDelay;
        float fLife;
        float fCameraShake;
    };

    // Every member empty; base statistics and destruction data at their
    // defaults; no player data.
    CDataBase_Creature();
    // Copies share the animation handles and duplicate the sounds.
    CDataBase_Creature(const CDataBase_Creature& kOther);
    CDataBase_Creature& operator=(const CDataBase_Creature& kOther);
    // Destroy, then every list is freed.
    virtual ~CDataBase_Creature();
    // A template is large (its creature data holds a whole inventory): the
    // storage of deleted ones is kept for the next (up to a few hundred), so
    // that a world loading its templates again reuses memory in use.
    static void* operator new(std::size_t dwSize);
    static void* operator new(std::size_t dwSize, const std::nothrow_t&) noexcept;
    static void operator delete(void* lpMemory, std::size_t dwSize) noexcept;

    // Empties the detachable parts and the effects and clears the has-effect
    // flag. Res_Ok.
    Result Destroy();
    // Reads a .creature file from the parser's position: the design tree
    // (a design graph without a "Creature" node leaves the template as
    // Destroy left it), the animation tree with lpAnimationSystem, the
    // destruction tree, then the built-in AI table. Res_Ok whatever the
    // trees gave.
    Result CreateFromParser(CFile_Parser* lpParser, unsigned long dwFlags, CEngine_Animation_System* lpAnimationSystem);

    // The design tree alone (a built graph, for the manager's reader and
    // the tests): Res_Error without a "Creature" node.
    Result CreateDesignTree(Graph& kGraph);
    // The animation tree alone: Res_Error without a graph or without a
    // "Creature Animations" node (the animations are emptied either way).
    Result CreateAnimationTree(Graph* lpGraph);
    // The destruction tree alone: Res_Error without a "Creature" node, or
    // when its entity file cannot be had (then no parts are read).
    Result CreateDestructionTree(Graph& kGraph);

    // Animations. The handle is pointed at a random animation of the kind
    // the state name gives (an unknown name finds nothing): "attack" with a
    // variant of 6 ... 17 and "combatidle" with 19 ... 25 ask for that kind;
    // a non-empty tag keeps only animations of that tag; an attack variant
    // without animations of its own falls back to kind 5, and "knockdown"
    // (kind 28, which no tree creates) to kind 27. One rand() % found.
    // Res_Ok and the speed, or Res_Error and the handle unchanged.
    Result GetAnimation(CEngine_AnimationSetRef& hAnimation, const wchar_t* lpName, float* lpSpeed,
                        unsigned long dwVariant, const wchar_t* lpTag);
    Result GetAnimation(CEngine_AnimationSetRef& hAnimation, const wchar_t* lpName, float* lpSpeed,
                        unsigned long dwVariant)
    {
        return GetAnimation(hAnimation, lpName, lpSpeed, dwVariant, nullptr);
    }
    Result GetAnimation(CEngine_AnimationSetRef& hAnimation, const wchar_t* lpName)
    {
        return GetAnimation(hAnimation, lpName, nullptr, NoVariant, nullptr);
    }
    // The kind of a state name, NoKind for an unknown one.
    static unsigned long GetAnimationKind(const wchar_t* lpName);
    // A random sound of the first animation (list order) that has sounds,
    // plays the same loaded set as hAnimation and is of dwKind (AnyKind for
    // every kind); null when there is none.
    CSound* GetAnimationSound(const CEngine_AnimationSetRef& hAnimation, unsigned long dwKind);
    unsigned long GetNumAnimations() const { return kAnimations.GetNumItems(); }
    CAnimation* GetAnimationByIndex(unsigned long i) const { return kAnimations.Get(i); }
    unsigned long GetNumAnimationSounds() const { return kAnimationSounds.GetNumItems(); }
    CSound* GetAnimationSoundByIndex(unsigned long i) const { return kAnimationSounds.Get(i); }
    // Loads the attack sounds that have a file name and no sound yet. Res_Ok.
    Result LoadAnimationSounds();

    unsigned long GetNumDetachableParts() const { return kDetachableParts.GetNumItems(); }
    CDetachablePart* GetDetachablePart(unsigned long i) const { return kDetachableParts.Get(i); }
    // A random part's entity file and type (one rand() % count); Res_Error
    // and nothing written without parts.
    Result GetRandomDetachablePart(CSys_String& kEntityFile, int& iType);

    unsigned long GetNumAttacks() const { return kAttacks.GetNumItems(); }
    CAttack* GetAttack(unsigned long i) const { return kAttacks.Get(i); }
    unsigned long GetNumEffects() const { return kEffects.GetNumItems(); }
    CDataBase_Effect* GetEffect(unsigned long i) const { return kEffects.Get(i); }
    int GetHasEffect() const { return bHasEffect; }

    unsigned long GetSpawnFlags() const { return dwSpawnFlags; }
    Graph& GetEntityGraph() { return kEntityGraph; }
    const CSys_String& GetDescriptionFile() const { return kDescriptionFile; }
    const CSys_String& GetImageFile() const { return kImageFile; }
    const CSys_String& GetScriptWhenDeadFile() const { return kScriptWhenDead; }
    // The writable data: from here on the template no longer knows it to be
    // as constructed.
    CDataBase_CreatureData& GetCreatureData()
    {
        bCreatureDataAsConstructed = 0;
        return kCreatureData;
    }
    const CDataBase_CreatureData& GetCreatureData() const { return kCreatureData; }
    CAI_ConditionTable& GetConditionTable() { return kConditionTable; }
    int GetTreasureTable() const { return iTreasureTable; }
    int GetAIType() const { return iAIGroup; }
    float GetAwarenessRadius() const { return fAwarenessRadius; }
    float GetActivationRadius() const { return fActivationRadius; }
    unsigned long GetRespawnRate() const { return dwRespawnRate; }
    CDeathVisuals& GetDeathVisuals() { return kDeathVisuals; }
    SCreatureDestructionData& GetCreatureMeleeDestructionData() { return kMeleeDestruction; }
    SCreatureDestructionData& GetCreatureSpellDestructionData() { return kSpellDestruction; }
    int DoesUseItemModifiers() const { return bUseItems; }
    int DoesBleed() const { return bBleeds; }
    CDataBase_PlayerData* GetPlayerData() const { return lpPlayerData; }
    Result SetPlayerData(CDataBase_PlayerData* lpData)
    {
        lpPlayerData = lpData;
        return Res_Ok;
    }

    // Equipment slot of an item type of the design tree's "Item" node:
    // 0 -> 1, 1 -> 9, 2 -> 6, 3 -> 5, 4 -> 11, 7 ... 17 -> 7, 18 -> 8;
    // 0xFFFFFFFF for every other type (no item is made).
    static unsigned long GetSlotForItemType(unsigned long dwType);

private:
    void CopyFrom(const CDataBase_Creature& kOther);
    void FreeLists();
    // The design tree's steps.
    void ReadCreatureLinks(Graph& kGraph, Node* lpCreature);
    void ReadAdditional(Node* lpNode);
    void ReadItemChain(Graph& kGraph, unsigned long dwFirst);
    void ReadAppearance(Graph& kGraph);
    void ReadCreatureData(Graph& kGraph);
    void ReadEffects(Graph& kGraph);
    void ReadAttacks(Graph& kGraph);
    void ComputeDerivedValues();
    // Attacks.
    void ReadAttack(Graph& kGraph, Node* lpNode);
    void ReadSpecialAttack(Graph& kGraph, CAttack& kAttack, Node* lpNode);
    void ReadAttackVisuals(Graph& kGraph, CAttackVisuals& kVisuals, Node* lpNode);
    void ReadVisualsSound(CSoundData& kSound, Node* lpNode);
    // Animations.
    void ReadAnimationGroup(Graph& kGraph, Node* lpGroup, const unsigned long* lpKinds, unsigned long dwNumKinds);
    void ReadAnimationChain(Graph& kGraph, unsigned long dwFirst, unsigned long dwKind);
    void ReadAnimationSounds(Graph& kGraph, CAnimation& kAnimation, unsigned long dwFirst);
    void LoadAnimationHandle(CAnimation& kAnimation);
    unsigned long CollectAnimations(unsigned long dwKind, const wchar_t* lpTag, CAnimation** lpFound) const;

    unsigned long dwSpawnFlags;
    Graph kEntityGraph;
    TPArray<CAnimation> kAnimations;
    TPArray<CSound> kAnimationSounds;
    CSys_String kDescriptionFile;
    CSys_String kImageFile;
    CSys_String kScriptWhenDead;
    CDataBase_CreatureData kCreatureData;
    CAI_ConditionTable kConditionTable;
    int iTreasureTable;
    int iAIGroup;
    float fAwarenessRadius;
    float fActivationRadius;
    unsigned long dwRespawnRate;
    TPArray<CDetachablePart> kDetachableParts;
    TPArray<CAttack> kAttacks;
    CDeathVisuals kDeathVisuals;
    TPArray<CDataBase_Effect> kEffects;
    int bHasEffect;
    SCreatureDestructionData kMeleeDestruction;
    SCreatureDestructionData kSpellDestruction;
    int bUseItems;
    CDataBase_PlayerData* lpPlayerData;
    int bBleeds;
    // 1 while the creature data is still as the constructor made it (a
    // fresh template's design tree need not reset it again); bookkeeping
    // only, never copied.
    int bCreatureDataAsConstructed;
};

// The level bonus of "levels_per_diff": the game's difficulty number of
// the player data (0 without player data).
ULMEX_KYR_API unsigned long Creature_GetDifficulty(const CDataBase_PlayerData* lpPlayerData);

// Makes the equipped item of a design tree's "Item" node through the rules'
// item generator: GenerateSpecifiedItem with (type, 0, level, level, 1, 1,
// racial material, variation, special, set). Res_Error, the item left as it
// is, without rules or for a type outside the rules' categories.
ULMEX_KYR_API Result Creature_GenerateItem(CDataBase_Rules* lpRules, unsigned long dwType, unsigned long dwLevel,
                                           unsigned long dwRacial, unsigned long dwVariation, unsigned long dwSpecial,
                                           unsigned long dwSet, CDataBase_ItemInstance& kItem);
