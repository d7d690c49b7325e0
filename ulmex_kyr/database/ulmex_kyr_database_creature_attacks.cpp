// Creature attacks from the design tree: the attack's numbers, its special
// attacks with their effects, and the visuals and sounds of each.
#include "ulmex_kyr_database_creature.h"
#include "ulmex_kyr_database_creaturegraph.h"
#include "ulmex_kyr_database_recordstorage.h"

#include "core_audio_system.h"
#include "core_math_tables.h"

#include <cmath>
#include <cwchar>

using namespace CreatureGraph;

namespace
{
// Turns the nodes of one attack into a CAttack record and gives the record types their copying,
// allocation and sound loading. ReadAttack adds the attack and clamps its numbers,
// ReadSpecialAttack adds an effect with its chance, and ReadAttackVisuals fills texts, decals,
// missile, explosions, shock waves and two sounds. A sound needs its audio system and file name
// set before LoadSound, and LoadAnimationSounds later tries again for those still not loaded.
// Copies are deep: lists are rebuilt element by element through CopyList, and a sound is
// duplicated rather than shared.
template <class T> void CopyList(TPArray<T>& kTarget, const TPArray<T>& kSource)
{
    kTarget.DeleteAll();
    for (unsigned long i = 0; i < kSource.GetNumItems(); ++i)
        if (T* lpCopy = kTarget.Add())
            *lpCopy = *kSource[i];
}

// Makes kTarget a playable duplicate of kSource (nothing for an empty one).
void DuplicateSound(CAudio_Sound& kTarget, const CAudio_Sound& kSource)
{
    // Destroying first means that an empty source leaves the target empty instead of keeping its
    // previous sound.
    kTarget.Destroy();
    if (kSource.GetSound())
        kTarget.CreateDuplicate(const_cast<CAudio_Sound&>(kSource));
}

// NaN compares false with everything, so it needs its own test to end at the minimum; without it a
// NaN from the tree would pass straight through.
float AtLeast(float f, float fMinimum) { return std::isnan(f) || f < fMinimum ? fMinimum : f; }
int AtLeast(int i, int iMinimum) { return i < iMinimum ? iMinimum : i; }
// Keeps the low 16 bits of the integer, so 65537 becomes 1.
unsigned short Word(Node* lpNode, const wchar_t* lpName) { return static_cast<unsigned short>(Int(lpNode, lpName)); }

void ReadDecals(Node* lpNode, CDataBase_Creature::CDecalsData& k)
{
    k.iMinDecals = Int(lpNode, L"min_decals");
    k.iMaxDecals = Int(lpNode, L"max_decals");
    k.fMinRadius = Float(lpNode, L"min_radius");
    k.fMaxRadius = Float(lpNode, L"max_radius");
}

void ReadMissile(Node* lpNode, CDataBase_Creature::CMissileData& k)
{
    k.kOffset = CMath_Vector3(Float(lpNode, L"offset_x"), Float(lpNode, L"offset_y"), Float(lpNode, L"offset_z"));
    k.fCreationDelay = Float(lpNode, L"creation_delay");
    k.fLife = Float(lpNode, L"life");
    // The tree's value is stored as a sixtieth: 30 in the node gives 0.5 here.
    k.fManeuverability = Float(lpNode, L"maneuverability") / 60.0f;
    k.fSpeed = Float(lpNode, L"speed");
    k.fCameraShake = Float(lpNode, L"camera_shake");
}

void ReadExplosion(Node* lpNode, CDataBase_Creature::CExplosionData& k)
{
    k.wType = Word(lpNode, L"type");
    k.wSpritesMin = Word(lpNode, L"num_sprites_min");
    k.wSpritesMax = Word(lpNode, L"num_sprites_max");
    k.fSizeMin = Float(lpNode, L"size_min");
    k.fSizeMax = Float(lpNode, L"size_max");
    k.fLifeMin = Float(lpNode, L"life_min");
    // Stored as a span above the minimum, not as a maximum. A life_min of 2 and life_max of 5 give
    // 3, and a maximum below the minimum gives 0 rather than a negative span.
    k.fLifeRange = AtLeast(Float(lpNode, L"life_max") - k.fLifeMin, 0.0f);
    k.fReserved = 0.0f;
    k.fVertOffsetMin = Float(lpNode, L"vert_offset_min");
    k.fVertOffsetMax = Float(lpNode, L"vert_offset_max");
}

void ReadShockWave(Node* lpNode, CDataBase_Creature::CShockWaveData& k)
{
    k.wType = Word(lpNode, L"type");
    k.wWavesMin = Word(lpNode, L"num_waves_min");
    k.wWavesMax = Word(lpNode, L"num_waves_max");
    // Keeps the maximum above the minimum, so 3 and 3 become 3 and 4.
    if (k.wWavesMax < k.wWavesMin + 1)
        k.wWavesMax = static_cast<unsigned short>(k.wWavesMin + 1);
    k.fRadiusMin = Float(lpNode, L"min_radius");
    k.fRadiusMax = Float(lpNode, L"max_radius");
    k.fTimeMin = Float(lpNode, L"time_min");
    // A span above fTimeMin, floored at 0 like the life range of an explosion.
    k.fTimeRange = AtLeast(Float(lpNode, L"time_max") - k.fTimeMin, 0.0f);
    k.fReserved = 0.0f;
    k.fVertOffsetMin = Float(lpNode, L"vert_offset_min");
    k.fVertOffsetMax = Float(lpNode, L"vert_offset_max");
}

// Appends one element per node of the chain that starts at link dwLink.
template <class T, class F>
void ReadChain(Graph& kGraph, Node* lpNode, unsigned long dwLink, const wchar_t* lpName, TPArray<T>& kList, F fnRead)
{
    ForEachInChain(kGraph, LinkedIndex(kGraph, lpNode, dwLink, lpName), lpName, nullptr, [&](Node* lpLink) {
        if (T* lpItem = kList.Add())
            fnRead(lpLink, *lpItem);
    });
}

// Name, icon, time, flags, group and radius of an effect node (the special
// attacks' and the carried effects' share them but for the names).
void ReadSpecialAttackEffect(Node* lpNode, CDataBase_Effect& kEffect)
{
    CopyText(kEffect.szName, CDataBase_Effect::NameLength, lpNode, L"attack_name");
    kEffect.iIcon = Int(lpNode, L"attack_icon");
    // Both times start at the full duration.
    kEffect.fTime = kEffect.fFullTime = Float(lpNode, L"duration");
    kEffect.dwFlags = (Flag(lpNode, L"flag_affectsgroup") ? CDataBase_Effect::Flag_AffectsGroup : 0) |
                      (Flag(lpNode, L"flag_affectsradius") ? CDataBase_Effect::Flag_AffectsRadius : 0);
    kEffect.dwAIGroup = static_cast<unsigned long>(Int(lpNode, L"affects_group"));
    kEffect.fRadius = ClampValue(Float(lpNode, L"affects_radius"), 0.0f, 100.0f);
}
} // namespace

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------
void CDataBase_Creature::ReadAttack(Graph& kGraph, Node* lpNode)
{
    // The record is added to the list first and filled in place, so a failed Add leaves the attack
    // out altogether.
    CAttack* lpAttack = kAttacks.Add();
    if (!lpAttack)
        return;
    CAttack& k = *lpAttack;
    k.iMinDamage = AtLeast(Int(lpNode, L"min_damage"), 0);
    // The inner call floors the value at 0, the outer one at the minimum damage, so the range is
    // never inverted: a minimum of 10 with a maximum of 4 gives 10 to 10.
    k.iMaxDamage = AtLeast(AtLeast(Int(lpNode, L"max_damage"), 0), k.iMinDamage);
    k.fMinRange = AtLeast(Float(lpNode, L"radius_min"), 0.0f);
    // The reach is at least 3 and at least the minimum range: radius_min 5 with radius_max 1 goes
    // to 3 and then to 5.
    k.fMaxRange = AtLeast(AtLeast(Float(lpNode, L"radius_max"), 3.0f), k.fMinRange);
    // A chance of 0 or below is raised to 1, so an attack in the tree cannot be switched off
    // through this value.
    k.iChance = ClampValue(Int(lpNode, L"chance"), 1, 100);
    k.fTimeout = AtLeast(Float(lpNode, L"timeout"), 0.0f);
    k.iManaCost = AtLeast(Int(lpNode, L"require_faith"), 0);
    k.bRanged = Flag(lpNode, L"ranged");
    k.iTarget = Int(lpNode, L"target");
    k.iConditions[0] = Int(lpNode, L"condition_1");
    k.iConditions[1] = Int(lpNode, L"condition_2");
    k.iConditions[2] = Int(lpNode, L"condition_3");
    int iCooldown = Int(lpNode, L"cooldown");
    // Values 1 to 10 map to kinds 17 to 26, so 3 gives 19. Anything else gives -1, the same value
    // the constructor sets.
    k.iCooldownKind = iCooldown >= 1 && iCooldown <= 10 ? 16 + iCooldown : -1;
    k.fCooldownTime =
        Has(lpNode, L"cooldown_time") ? ClampValue(Float(lpNode, L"cooldown_time"), 0.0f, 60000.0f) : 0.0f;
    // Links without a special attack are skipped, so the entries in the list are packed and their
    // index need not equal the link number.
    for (unsigned long dwLink = 0; dwLink < NumSpecialAttacks; ++dwLink)
        if (Node* lpSpecial = Linked(kGraph, lpNode, dwLink, L"Special Attack"))
            ReadSpecialAttack(kGraph, k, lpSpecial);
}

void CDataBase_Creature::ReadSpecialAttack(Graph& kGraph, CAttack& kAttack, Node* lpNode)
{
    // The count before the Add is the index of the new effect, and the same index addresses
    // iSpecialAttackChances. The two must stay in step, and the limit check keeps the write inside
    // that array.
    unsigned long dwIndex = kAttack.kSpecialAttacks.GetNumItems();
    CDataBase_Effect* lpEffect = dwIndex < NumSpecialAttacks ? kAttack.kSpecialAttacks.Add() : nullptr;
    if (!lpEffect)
        return;
    ReadSpecialAttackEffect(lpNode, *lpEffect);
    kAttack.iSpecialAttackChances[dwIndex] = ClampValue(Int(lpNode, L"chance"), 1, 100);
    // Sub-effects are packed to the front: with nodes on links 0 and 2 alone, slots 0 and 1 are
    // filled. Since dwNext never runs ahead of dwLink, it stays within NumSubEffects.
    unsigned long dwNext = 0;
    for (unsigned long dwLink = 0; dwLink < CDataBase_Effect::NumSubEffects; ++dwLink)
    {
        Node* lpSub = Linked(kGraph, lpNode, dwLink, L"Attack Effect");
        if (!lpSub)
            continue;
        CDataBase_Effect::SSubEffect& kSub = lpEffect->kSubEffects[dwNext++];
        kSub.dwType = static_cast<unsigned long>(Int(lpSub, L"effect_type"));
        kSub.iParameter = kSub.iCurrentParameter = Int(lpSub, L"param");
        kSub.iParameterEx = Int(lpSub, L"damage_type");
    }
    // Visuals hang on link 5 and go into the attack's own list, not into the effect. A special
    // attack without such a node adds no entry there.
    if (Node* lpVisuals = Linked(kGraph, lpNode, 5, L"Attack Visuals"))
        if (CAttackVisuals* lpNew = kAttack.kVisuals.Add())
            ReadAttackVisuals(kGraph, *lpNew, lpVisuals);
}

void CDataBase_Creature::ReadAttackVisuals(Graph& kGraph, CAttackVisuals& k, Node* lpNode)
{
    // The position in this table is the index into szTexts, so its order has to match the Text_
    // constants of CAttackVisuals.
    static const wchar_t* const s_kTexts[CAttackVisuals::NumTexts] = {
        L"hands",  L"casting", L"casting_animation", L"missile",       L"decals", L"ward", L"target_animation",
        L"target", L"spawn",   L"spawn_animation",   L"spawn_creature"};
    k.SetAudioSystem(GetAudioSystem());
    for (unsigned long i = 0; i < CAttackVisuals::NumTexts; ++i)
    {
        // Texts from Text_Spawn onward are read when the node has them; emptying the text first
        // gives the absent ones a defined value.
        k.szTexts[i][0] = 0;
        if (i < CAttackVisuals::Text_Spawn || Has(lpNode, s_kTexts[i]))
            CopyText(k.szTexts[i], TextLength, lpNode, s_kTexts[i]);
    }
    k.iSpawnMin = Has(lpNode, L"spawn_min") ? Int(lpNode, L"spawn_min") : 0;
    k.iSpawnMax = Has(lpNode, L"spawn_max") ? Int(lpNode, L"spawn_max") : 0;
    // The link number decides what a node means. Links 3 and 4 both carry nodes named Shockwave,
    // and the number alone tells the target's waves from the caster's.
    ReadChain(kGraph, lpNode, 0, L"Decals", k.kDecals, ReadDecals);
    if (Node* lpMissile = Linked(kGraph, lpNode, 1, L"Missile"))
        ReadMissile(lpMissile, k.kMissile);
    ReadChain(kGraph, lpNode, 2, L"Explosion", k.kExplosions, ReadExplosion);
    ReadChain(kGraph, lpNode, 3, L"Shockwave", k.kShockWavesTarget, ReadShockWave);
    ReadChain(kGraph, lpNode, 4, L"Shockwave", k.kShockWavesCaster, ReadShockWave);
    if (Node* lpSound = Linked(kGraph, lpNode, 5, L"Sound"))
        ReadVisualsSound(k.kSound1, lpSound);
    if (Node* lpSound = Linked(kGraph, lpNode, 6, L"Sound"))
        ReadVisualsSound(k.kSound2, lpSound);
}

void CDataBase_Creature::ReadVisualsSound(CSoundData& k, Node* lpNode)
{
    // Reset clears the old name and sound, and the audio system must be set before LoadSound,
    // which fails without one. A failed load is not reported here, but the file name stays, so
    // LoadAnimationSounds can try again.
    k.Reset();
    k.SetAudioSystem(GetAudioSystem());
    CopyText(k.szFileName, SoundFileLength, lpNode, L"filename");
    k.dwFrequencyMin = static_cast<unsigned long>(Int(lpNode, L"frequency_min"));
    k.dwFrequencyMax = static_cast<unsigned long>(Int(lpNode, L"frequency_max"));
    k.fVolumeMin = Float(lpNode, L"volume_min");
    k.fVolumeMax = Float(lpNode, L"volume_max");
    k.LoadSound();
}

// Goes through both sounds of every visuals record and loads those that have a file name but no
// sound yet, which makes repeated calls cheap. It returns Res_Ok even when single sounds fail to
// load.
Result CDataBase_Creature::LoadAnimationSounds()
{
    for (unsigned long i = 0; i < kAttacks.GetNumItems(); ++i)
        for (unsigned long j = 0; j < kAttacks[i]->kVisuals.GetNumItems(); ++j)
        {
            CAttackVisuals* lpVisuals = kAttacks[i]->kVisuals[j];
            for (CSoundData* lpSound : {&lpVisuals->kSound1, &lpVisuals->kSound2})
            {
                if (!lpSound->szFileName[0] || lpSound->IsLoaded())
                    continue;
                // An audio system already set on the sound is kept; the creature's own is just the
                // fallback.
                if (!lpSound->GetAudioSystem())
                    lpSound->SetAudioSystem(GetAudioSystem());
                lpSound->LoadSound();
            }
        }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// CSoundData
// ---------------------------------------------------------------------------
CDataBase_Creature::CSoundData::CSoundData() { Reset(); }

CDataBase_Creature::CSoundData::CSoundData(const CSoundData& kOther) : CAudio_System_Object(kOther)
{
    CopyFrom(kOther);
}

CDataBase_Creature::CSoundData& CDataBase_Creature::CSoundData::operator=(const CSoundData& kOther)
{
    if (this != &kOther)
    {
        // CopyFrom leaves the audio system alone, so assignment has to take it over here, while
        // the copy constructor gets it through the base class.
        lpAudioSystem = kOther.lpAudioSystem;
        CopyFrom(kOther);
    }
    return *this;
}

CDataBase_Creature::CSoundData::~CSoundData() { kSound.Destroy(); }

void CDataBase_Creature::CSoundData::CopyFrom(const CSoundData& kOther)
{
    // Copies the whole fixed buffer, including what follows the terminator, so both buffers must
    // hold SoundFileLength characters.
    std::wmemcpy(szFileName, kOther.szFileName, SoundFileLength);
    DuplicateSound(kSound, kOther.kSound);
    dwFrequencyMin = kOther.dwFrequencyMin;
    dwFrequencyMax = kOther.dwFrequencyMax;
    fVolumeMin = kOther.fVolumeMin;
    fVolumeMax = kOther.fVolumeMax;
}

// Equal minimum and maximum make the random getters return a constant 44100 and 1.0 until a node
// sets a range. The audio system is left as it is.
Result CDataBase_Creature::CSoundData::Reset()
{
    szFileName[0] = 0;
    kSound.Destroy();
    dwFrequencyMin = dwFrequencyMax = 44100;
    fVolumeMin = fVolumeMax = 1.0f;
    return Res_Ok;
}

Result CDataBase_Creature::CSoundData::LoadSound()
{
    // The old sound goes first, so after a failure the object holds none rather than one from an
    // earlier file name.
    kSound.Destroy();
    CAudio_System* lpSystem = GetAudioSystem();
    if (!lpSystem || !szFileName[0])
        return Res_Error;
    // The sound manager supplies the resource for this file name, and the object then plays its
    // own duplicate of it, which it can destroy without touching the resource.
    CAudio_Sound* lpShared = lpSystem->GetSoundManager()->CreateResource(szFileName, 0);
    if (!lpShared || !lpShared->GetSound())
        return Res_Error;
    return kSound.CreateDuplicate(*lpShared);
}

unsigned long CDataBase_Creature::CSoundData::GetRandomFrequency() const
{
    // Computed in double because an unsigned difference would wrap if the maximum were below the
    // minimum. With 22050 to 44100 and a draw of 0.5 the result is 22050 + 11025 = 33075.
    double dSpan = static_cast<double>(dwFrequencyMax) - static_cast<double>(dwFrequencyMin);
    return static_cast<unsigned long>(static_cast<double>(dwFrequencyMin) + std::floor(Math_GetRand() * dSpan));
}

float CDataBase_Creature::CSoundData::GetRandomVolume() const
{
    // Linear between the two ends: 0.5 to 1.0 with a draw of 0.5 gives 0.75.
    return fVolumeMin + Math_GetRand() * (fVolumeMax - fVolumeMin);
}

// ---------------------------------------------------------------------------
// CAttackVisuals and CAttack
// ---------------------------------------------------------------------------
namespace
{
// The operators below all go through this one accessor, so a block is given back to the storage it
// was taken from.
CDataBase_RecordStorage& VisualsStorage() { return DataBase_RecordStorage<CDataBase_Creature::CAttackVisuals>(512); }
} // namespace

void* CDataBase_Creature::CAttackVisuals::operator new(std::size_t dwSize)
{
    if (void* lpMemory = VisualsStorage().Take(dwSize))
        return lpMemory;
    // The plain form of new must not return null, so an empty result from Take becomes an
    // exception; the nothrow form passes the null on to its caller.
    throw std::bad_alloc();
}

void* CDataBase_Creature::CAttackVisuals::operator new(std::size_t dwSize, const std::nothrow_t&) noexcept
{
    return VisualsStorage().Take(dwSize);
}

// The size handed to Give is the one Take received for the same object, which holds as long as
// objects are deleted under their real type.
void CDataBase_Creature::CAttackVisuals::operator delete(void* lpMemory, std::size_t dwSize) noexcept
{
    VisualsStorage().Give(lpMemory, dwSize);
}

CDataBase_Creature::CAttackVisuals::CAttackVisuals() : iSpawnMin(0), iSpawnMax(0)
{
    for (auto& szText : szTexts)
        szText[0] = 0;
}

CDataBase_Creature::CAttackVisuals::CAttackVisuals(const CAttackVisuals& kOther) : CAudio_System_Object(kOther)
{
    CopyFrom(kOther);
}

CDataBase_Creature::CAttackVisuals& CDataBase_Creature::CAttackVisuals::operator=(const CAttackVisuals& kOther)
{
    if (this != &kOther)
    {
        lpAudioSystem = kOther.lpAudioSystem;
        CopyFrom(kOther);
    }
    return *this;
}

CDataBase_Creature::CAttackVisuals::~CAttackVisuals() {}

void CDataBase_Creature::CAttackVisuals::CopyFrom(const CAttackVisuals& kOther)
{
    // Copies the texts as one contiguous block of NumTexts rows with TextLength characters each.
    std::wmemcpy(&szTexts[0][0], &kOther.szTexts[0][0], NumTexts * TextLength);
    iSpawnMin = kOther.iSpawnMin;
    iSpawnMax = kOther.iSpawnMax;
    // Goes through CSoundData's assignment, which brings the audio system along and duplicates the
    // sound.
    kSound1 = kOther.kSound1;
    kSound2 = kOther.kSound2;
    CopyList(kDecals, kOther.kDecals);
    kMissile = kOther.kMissile;
    CopyList(kExplosions, kOther.kExplosions);
    CopyList(kShockWavesCaster, kOther.kShockWavesCaster);
    CopyList(kShockWavesTarget, kOther.kShockWavesTarget);
}

CDataBase_Creature::CAttack::CAttack()
    : iMinDamage(0), iMaxDamage(0), fMinRange(0), fMaxRange(3.0f), iChance(100), fTimeout(0), iManaCost(0), bRanged(0),
      iTarget(0), iConditions{0, 0, 0}, iCooldownKind(-1), fCooldownTime(0), iSpecialAttackChances{0, 0, 0, 0, 0}
{
}

// No member initialisers here: the plain numbers get their values from CopyFrom alone, so a new
// field has to be added there as well.
CDataBase_Creature::CAttack::CAttack(const CAttack& kOther) { CopyFrom(kOther); }

CDataBase_Creature::CAttack& CDataBase_Creature::CAttack::operator=(const CAttack& kOther)
{
    if (this != &kOther)
        CopyFrom(kOther);
    return *this;
}

CDataBase_Creature::CAttack::~CAttack() {}

void CDataBase_Creature::CAttack::CopyFrom(const CAttack& kOther)
{
    iMinDamage = kOther.iMinDamage;
    iMaxDamage = kOther.iMaxDamage;
    fMinRange = kOther.fMinRange;
    fMaxRange = kOther.fMaxRange;
    iChance = kOther.iChance;
    fTimeout = kOther.fTimeout;
    iManaCost = kOther.iManaCost;
    bRanged = kOther.bRanged;
    iTarget = kOther.iTarget;
    for (int i = 0; i < 3; ++i)
        iConditions[i] = kOther.iConditions[i];
    iCooldownKind = kOther.iCooldownKind;
    fCooldownTime = kOther.fCooldownTime;
    // The effects and their chances are parallel by index, so both must be copied together.
    // Copying kVisuals also duplicates the sounds inside it.
    CopyList(kSpecialAttacks, kOther.kSpecialAttacks);
    CopyList(kVisuals, kOther.kVisuals);
    for (unsigned long i = 0; i < NumSpecialAttacks; ++i)
        iSpecialAttackChances[i] = kOther.iSpecialAttackChances[i];
}
