// The script resource types: a script names a thing of the running game
// (a level entity, a document text, an animation set, a music track, a
// sound, a list of sounds) by the text of its object node and keeps a live
// handle to it:
//
//   class                 registered    initial text
//   CScript_Entity        Entity        an entity ID of the level; empty: the record's script entity slot
//   CScript_Document      Document      a language key
//   CScript_Animation     Animation     the path of an animation set
//   CScript_Music         Music         the name of a music file
//   CScript_Sound         Sound         the path of a sound
//   CScript_SoundList     Sound_List    the path of a sound-list file (one sound path a line)
//
// Each resolves once, in Init, from its text and the host's record
// (SScriptInitData); a miss leaves the object empty and the nodes that use
// it do nothing. None stores anything: Save and Load read and write no
// line, Write writes nothing, so after a saved game is loaded each object
// holds what Init resolved when the script instance was built. Camera and
// ParticleEffect exist with their operations but are not registered.
//
// Paths and IDs longer than 2,047 characters, and paths with "..", a drive
// or a leading separator, resolve to nothing.
#pragma once

#include "ulmex_kyr_scripting_initdata.h"
#include "ulmex_kyr_scripting_object.h"
#include "ulmex_kyr_scripting_values.h"

#include "core_animation_system.h"
#include "core_audio_sound.h"
#include "core_effects_system.h"
#include "core_graphics_formattedtext.h"
#include "core_math_vector.h"
#include "core_system_string.h"
#include "core_templates.h"

class CKyr_Entity;
class CKyr_Level;

// 1 for a text a resource may be looked up by: not null, shorter than 2,048
// characters, no "..", no drive and no leading separator.
ULMEX_KYR_SCRIPTING_API int IsScriptResourcePath(const wchar_t* lpPath);

class ULMEX_KYR_SCRIPTING_API CScript_Entity final : public CEngine_ScriptObjectType, public CKyrScriptObject
{
public:
    KYR_SCRIPT_OBJECT_TYPE
    static constexpr int bWritesToLog = 0;
    typedef TNode<CEngine_EntityManager::CEM_Entity> EntityNode;

    CScript_Entity() : lpEntity(nullptr), lpKyrEntity(nullptr), lpLevel(nullptr) {}

    // Set (text, record).
    Result Init(CEngine_ScriptSystem::SObjectInit* lpInit) override;
    Result Write() { return Res_Ok; }

    // Without a record nothing. With a world the level becomes the world's;
    // without a level nothing more. A non-empty ID: the entity node of the
    // first level instance of that name (null when none) and its record; an
    // empty ID: the record's script entity slot (field 7), the level record
    // unchanged. Res_Ok.
    Result Set(const wchar_t* lpID, SScriptInitData* lpData);

    EntityNode* GetEntity() const { return lpEntity; }
    CKyr_Entity* GetKyrEntity() const { return lpKyrEntity; }
    CKyr_Level* GetLevel() const { return lpLevel; }

    // The node's Activate / Deactivate; Res_Ok also without an entity.
    Result Activate();
    Result Deactivate();
    // The node's IsActive; 0 without an entity.
    int IsActive();
    // Res_Error without world, entity or level. Else the level activates
    // (manual 1) the node and every node chained after it, the world's
    // logic-frame counter goes to 0 and the level's entity manager refreshes
    // its streamed materials. Res_Ok.
    Result ActivateManual(CKyr_World* lpWorld);
    // The animation nodes' update callback: with entity, instance and level
    // the level puts the entity in the pose of the instance's time. Res_Ok
    // in every case.
    Result UpdateAnimation(CAnimation_Instance* lpInstance);

private:
    EntityNode* lpEntity;     // not owned: the level owns its entities
    CKyr_Entity* lpKyrEntity; // the level instance of the ID
    CKyr_Level* lpLevel;
};

class ULMEX_KYR_SCRIPTING_API CScript_Document final : public CEngine_ScriptObjectType, public CKyrScriptObject
{
public:
    KYR_SCRIPT_OBJECT_TYPE
    static constexpr int bWritesToLog = 0;

    CScript_Document() : lpWorld(nullptr) {}
    // The world's messages that show the text are told to forget it first.
    ~CScript_Document();
    CScript_Document(const CScript_Document&) = delete;
    CScript_Document& operator=(const CScript_Document&) = delete;

    Result Init(CEngine_ScriptSystem::SObjectInit* lpInit) override;
    Result Write() { return Res_Ok; }

    // Stores the record's world. With world, GUI renderer with a language
    // and a non-empty key, the text of the key is laid out in (0, 0) -
    // (400, 300) in the world's document font (which may be empty), the
    // default layout with its flags 64. Otherwise the text stays empty.
    // Res_Ok.
    Result Set(const wchar_t* lpKey, SScriptInitData* lpData);

    // With a world, the text as a message for the seconds at position +
    // (0, 2, 0); Res_Ok always.
    Result Display(float fSeconds, const CMath_Vector3& vPosition);
    // The same as a named message (it stays until RemoveMessageNamed).
    Result DisplayNamed(float fSeconds, const CMath_Vector3& vPosition, const wchar_t* lpName);

    CGraphics_FormattedText* GetFormattedText() { return &kText; }
    int HasText() const { return bHasText; }
    CKyr_World* GetWorld() const { return lpWorld; }

private:
    CGraphics_FormattedText kText;
    CKyr_World* lpWorld;
    int bHasText = 0;
};

class ULMEX_KYR_SCRIPTING_API CScript_Animation final : public CEngine_ScriptObjectType, public CKyrScriptObject
{
public:
    KYR_SCRIPT_OBJECT_TYPE
    static constexpr int bWritesToLog = 0;

    CScript_Animation() : dwUser(0), lpWorld(nullptr) {}
    // A registered instance leaves its animation system first. When the
    // world's cutscene camera runs on this object's set and no other
    // reference keeps the set, the camera lets go of it (no animation,
    // channels unbound). Then the instance goes and the handle is released.
    ~CScript_Animation();
    CScript_Animation(const CScript_Animation&) = delete;
    CScript_Animation& operator=(const CScript_Animation&) = delete;

    Result Init(CEngine_ScriptSystem::SObjectInit* lpInit) override;
    Result Write() { return Res_Ok; }

    // Needs the record with a world and an animation system: the set of the
    // path from the system's animation manager, given to the instance; the
    // world is kept (never saved) for the destructor. Res_Ok.
    Result Set(const wchar_t* lpPath, SScriptInitData* lpData);

    // A copy of the handle (one more reference).
    CEngine_AnimationSetRef GetAnimation() { return hAnimation; }
    CAnimation_Instance* GetAnimationInstance() { return &kInstance; }
    unsigned long GetUserValue() const { return dwUser; }
    Result SetUserValue(unsigned long dwValue)
    {
        dwUser = dwValue;
        return Res_Ok;
    }

private:
    // The cutscene camera off this object's set when the set dies with it.
    void DetachCutsceneCamera();

    CEngine_AnimationSetRef hAnimation;
    CAnimation_Instance kInstance;
    unsigned long dwUser; // carried along by copies
    CKyr_World* lpWorld;  // from Set; not owned, not stored
};

class ULMEX_KYR_SCRIPTING_API CScript_Music final : public CEngine_ScriptObjectType, public CKyrScriptObject
{
public:
    KYR_SCRIPT_OBJECT_TYPE
    static constexpr int bWritesToLog = 0;

    Result Init(CEngine_ScriptSystem::SObjectInit* lpInit) override;
    Result Write() { return Res_Ok; }
    // Copies the name ("%s"). Res_Ok.
    Result Set(const wchar_t* lpName);
    const wchar_t* GetName() const { return strName.Get(); }

private:
    CSys_String strName;
};

class ULMEX_KYR_SCRIPTING_API CScript_Sound final : public CEngine_ScriptObjectType, public CKyrScriptObject
{
public:
    KYR_SCRIPT_OBJECT_TYPE
    static constexpr int bWritesToLog = 0;

    CScript_Sound() {}
    CScript_Sound(const CScript_Sound&) = delete;
    CScript_Sound& operator=(const CScript_Sound&) = delete;

    Result Init(CEngine_ScriptSystem::SObjectInit* lpInit) override;
    Result Write() { return Res_Ok; }
    // Needs the record with an audio system: the shared sound of the path
    // (loaded on first use) duplicated into the object's own, stopped.
    // Res_Ok.
    Result Set(const wchar_t* lpPath, SScriptInitData* lpData);

    // Forward to the own sound; Res_Ok.
    Result Play(int iFlags);
    Result Stop();
    Result SetVolume(float fVolume);
    Result SetPan(float fPan);
    Result SetFrequency(unsigned long dwFrequency);
    Result RestoreFrequency();

    CAudio_Sound* GetSound() { return &kSound; }
    int IsLoaded() const { return kSound.GetSound() ? 1 : 0; }

private:
    CAudio_Sound kSound;
};

class ULMEX_KYR_SCRIPTING_API CScript_SoundList final : public CEngine_ScriptObjectType, public CKyrScriptObject
{
public:
    KYR_SCRIPT_OBJECT_TYPE
    static constexpr int bWritesToLog = 0;
    // Longest line read from a list file (and longest path or ID looked up),
    // with its terminator.
    static constexpr unsigned long LineLength = 2048;

    CScript_SoundList() {}
    // Deletes the list's sounds.
    ~CScript_SoundList();
    CScript_SoundList(const CScript_SoundList&) = delete;
    CScript_SoundList& operator=(const CScript_SoundList&) = delete;

    Result Init(CEngine_ScriptSystem::SObjectInit* lpInit) override;
    Result Write() { return Res_Ok; }
    // Needs the record with an audio system. Every line of the file (at
    // most 2,047 characters) that names a sound the audio system can load
    // appends a duplicate of it; other lines are skipped, a file that does
    // not load leaves the list empty. Res_Ok.
    Result Set(const wchar_t* lpPath, SScriptInitData* lpData);
    // Nothing with an empty list; else the sound at rand() % count.
    Result Play(int iFlags);

    unsigned long GetNumSounds() const { return kSounds.GetNumItems(); }
    CAudio_Sound* GetSound(unsigned long dwIndex) { return kSounds.Get(dwIndex); }

private:
    TPArray<CAudio_Sound> kSounds;
};

// Not registered: no script can make one.
class ULMEX_KYR_SCRIPTING_API CScript_Camera final : public CEngine_ScriptObjectType, public CKyrScriptObject
{
public:
    KYR_SCRIPT_OBJECT_TYPE
    static constexpr int bWritesToLog = 0;

    Result Set(const wchar_t*, SScriptInitData*) { return Res_Ok; }
    Result Init(CEngine_ScriptSystem::SObjectInit*) override { return Res_Ok; }
    Result Write() { return Res_Ok; }
};

// Not registered. A game effect of a library effect, free-standing at the
// origin with unit axes; when the object goes the effect's alive flag is
// cleared so the effects system retires it (the effect belongs to the
// system).
class ULMEX_KYR_SCRIPTING_API CScript_ParticleEffect final : public CEngine_ScriptObjectType, public CKyrScriptObject
{
public:
    KYR_SCRIPT_OBJECT_TYPE
    static constexpr int bWritesToLog = 0;
    typedef CEffects_System::GameEffectNode GameEffectNode;

    CScript_ParticleEffect() : lpLibraryEffect(nullptr), lpGameEffect(nullptr), qwSerial(0) {}
    ~CScript_ParticleEffect();
    CScript_ParticleEffect(const CScript_ParticleEffect&) = delete;
    CScript_ParticleEffect& operator=(const CScript_ParticleEffect&) = delete;

    // Set (text, record).
    Result Init(CEngine_ScriptSystem::SObjectInit* lpInit) override;
    Result Write() { return Res_Ok; }
    // Needs the record with a graphics system that has an effects system:
    // the library effect of the name, a game effect of it on layer 0, free
    // at (0, 0, 0) with the axes (1, 0, 0), (0, 1, 0), (0, 0, 1). Res_Ok.
    Result Set(const wchar_t* lpName, SScriptInitData* lpData);

    CEffects_System::CEffects_LibraryEffect* GetLibraryEffect() const { return lpLibraryEffect; }
    GameEffectNode* GetGameEffect() const { return lpGameEffect; }

private:
    CEffects_System::CEffects_LibraryEffect* lpLibraryEffect;
    GameEffectNode* lpGameEffect;
    // The effect's serial when it was made: a node the system has given to
    // another effect since is left alone.
    unsigned long long qwSerial;
};
