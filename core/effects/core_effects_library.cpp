// Effect definitions: library effects, library emitters and point
// gravities, their defaults, deep copies and the block text form.
#include "core_effects_system.h"
#include "core_effects_text.h"

#include "core_file_parser.h"
#include "core_file_report.h"
#include "core_file_saver.h"
#include "core_system_log.h"

#include <cstring>
#include <cwchar>

// Loading and saving walk the same tree: an effect holds a list of emitters, and an emitter holds
// its motion slots, flare entries, point gravities and patch lists. The effect's Load reads lines
// from one parser and passes that parser to an emitter at an addemitter line; the emitter passes
// it on to its sub-block loaders, and they read until their block ends. Since the reader is
// shared, a block that has no place to go must still be read through. The effect resets an emitter
// before loading it, because the emitter's Load builds on the values it finds. Save mirrors the
// nesting and leaves out unused sub-blocks.
typedef CEffects_System::CEffects_LibraryEffect LibraryEffect;
typedef CEffects_System::CEffects_LibraryEmitter LibraryEmitter;
typedef CEffects_System::CEffects_PointGravity PointGravity;

namespace
{
// A null parser, a null name and an empty name all give the same fallback text, so callers can
// print the result with %s unchecked. The parser's name is handed on as a pointer, without a copy.
const wchar_t* FileNameOf(CFile_Parser* lpParser)
{
    const wchar_t* lpName = lpParser ? lpParser->GetFilename() : nullptr;
    return lpName && *lpName ? lpName : L"(memory)";
}

// Reads the rest of a block whose contents are dropped, so the reader stays
// in step with the nesting.
void SkipBlock(CFile_Parser* lpParser)
{
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
    }
}
} // namespace

// ---------------------------------------------------------------------------
// Point gravity
// ---------------------------------------------------------------------------
PointGravity::CEffects_PointGravity() : fStrength(0.0f), kPosition(0.0f, 0.0f, 0.0f) {}

Result PointGravity::Reset()
{
    fStrength = 0.0f;
    kPosition = CMath_Vector3(0.0f, 0.0f, 0.0f);
    return Res_Ok;
}

// Lines with other keywords are passed over. A block without a gravityvector line leaves the
// position as it was, so a slot of an emitter keeps the position that LibraryEmitter::Reset gave
// it.
Result PointGravity::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
        if (EffectsText::StartsWith(szLine, L"gravityvector:"))
            EffectsText::ReadFloats(EffectsText::Value(szLine), kPosition.f, 3);
    return Res_Ok;
}

// The addpointgravity keyword in front of the block is written by the caller,
// LibraryEmitter::Save; this method adds the block itself.
Result PointGravity::Save(CFile_Saver* lpSaver)
{
    lpSaver->StartBlock();
    lpSaver->Write(0, L"gravityvector: %f %f %f", kPosition.x, kPosition.y, kPosition.z);
    lpSaver->EndBlock();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Library emitter
// ---------------------------------------------------------------------------
LibraryEmitter::CEffects_LibraryEmitter()
    : dwPhysicsFlags(0), dwRenderFlags(0), dwLayer(0), dwParticleType(0), fLife(1.0f), fLifeAdditional(0.0f),
      fSize(1.0f), fSizeAdditional(0.0f), fRotation(0.0f), fRotationAdditional(0.0f), fParticleWidth(1.0f),
      fParticleHeight(1.0f), fParticleWeight(0.0f), fParticleOpacity(1.0f), fSpawnTime(0.016f), dCriticalType(0),
      dCriticalFunction(0), dCriticalSpawnNumber(1000), fCriticalTime(0.1f), dCriticalBurstNum(1), dNumFlares(0),
      dwNumPointGravities(0), fTurbulenceStrength(0.0f), kTurbulenceScale(0.0f, 0.0f, 0.0f), dwDensity(1),
      lpSourceName(nullptr)
{
    // Reset leaves szName alone, so the name is set separately here. Reset then fills what the
    // initializer list leaves out: the motion slots, the flare entries and the starting positions
    // of the point gravities.
    SetName(L"emitter");
    Reset();
}

// Construction and assignment both go through CopyFrom, so a new field has to be added there to be
// carried over by either.
LibraryEmitter::CEffects_LibraryEmitter(const CEffects_LibraryEmitter& kOther) : CFile_IOObject(kOther)
{
    CopyFrom(kOther);
}

// The self check is needed because CopyFrom empties kPatchLists before it reads the lists of
// kOther; an emitter assigned to itself would lose its patches.
LibraryEmitter& LibraryEmitter::operator=(const CEffects_LibraryEmitter& kOther)
{
    if (this != &kOther)
        CopyFrom(kOther);
    return *this;
}

LibraryEmitter::~CEffects_LibraryEmitter() { kPatchLists.DeleteAll(); }

// Plain fields are assigned one by one, while the patch lists are rebuilt patch by patch, so the
// copy does not share list storage with its source and either one can be destroyed first.
void LibraryEmitter::CopyFrom(const CEffects_LibraryEmitter& kOther)
{
    std::memcpy(szName, kOther.szName, sizeof(szName));
    dwPhysicsFlags = kOther.dwPhysicsFlags;
    dwRenderFlags = kOther.dwRenderFlags;
    dwLayer = kOther.dwLayer;
    for (unsigned long i = 0; i < NumMotionSlots; ++i)
    {
        dEmitterMotion[i] = kOther.dEmitterMotion[i];
        fEmitterMotionTime[i] = kOther.fEmitterMotionTime[i];
        fEmitterMotionRadius[i] = kOther.fEmitterMotionRadius[i];
        dParticleMotion[i] = kOther.dParticleMotion[i];
        fParticleMotionTime[i] = kOther.fParticleMotionTime[i];
        fParticleMotionRadius[i] = kOther.fParticleMotionRadius[i];
    }
    dwParticleType = kOther.dwParticleType;
    fLife = kOther.fLife;
    fLifeAdditional = kOther.fLifeAdditional;
    fSize = kOther.fSize;
    fSizeAdditional = kOther.fSizeAdditional;
    fRotation = kOther.fRotation;
    fRotationAdditional = kOther.fRotationAdditional;
    fParticleWidth = kOther.fParticleWidth;
    fParticleHeight = kOther.fParticleHeight;
    fParticleWeight = kOther.fParticleWeight;
    fParticleOpacity = kOther.fParticleOpacity;
    fSpawnTime = kOther.fSpawnTime;
    dCriticalType = kOther.dCriticalType;
    dCriticalFunction = kOther.dCriticalFunction;
    dCriticalSpawnNumber = kOther.dCriticalSpawnNumber;
    fCriticalTime = kOther.fCriticalTime;
    dCriticalBurstNum = kOther.dCriticalBurstNum;
    dNumFlares = kOther.dNumFlares;
    // Flare entries are plain numbers, so one block copy is enough. It also takes the entries
    // beyond dNumFlares, which hold the defaults that a flare added later starts from.
    std::memcpy(kFlares, kOther.kFlares, sizeof(kFlares));
    kGravity = kOther.kGravity;
    for (unsigned long i = 0; i < NumPointGravities; ++i)
        kPointGravity[i] = kOther.kPointGravity[i];
    dwNumPointGravities = kOther.dwNumPointGravities;
    kSpeed = kOther.kSpeed;
    fTurbulenceStrength = kOther.fTurbulenceStrength;
    kTurbulenceScale = kOther.kTurbulenceScale;
    // The old lists go first; otherwise the lists of the source would be appended behind them.
    kPatchLists.DeleteAll();
    for (unsigned long i = 0; i < kOther.kPatchLists.GetNumItems(); ++i)
    {
        SPatchList* lpList = kPatchLists.Add();
        // When a list cannot be added, copying stops and the lists made so far stay. A single
        // patch that cannot be added is left out, and its list goes on with the next one.
        if (!lpList)
            break;
        const SPatchList* lpSource = kOther.kPatchLists[i];
        for (unsigned long j = 0; j < lpSource->GetNumItems(); ++j)
        {
            SPatch* lpPatch = lpList->Add();
            if (lpPatch)
                *lpPatch = *(*lpSource)[j];
        }
    }
    dwDensity = kOther.dwDensity;
    // The source name belongs to a running Load, so a copy starts without one and its log lines
    // fall back to "(memory)".
    lpSourceName = nullptr;
}

// Restores the defaults but leaves szName as it is. LibraryEffect::Load relies on that, since it
// names an emitter first and resets it afterwards.
Result LibraryEmitter::Reset()
{
    dwPhysicsFlags = 0;
    dwRenderFlags = 0;
    dwLayer = 0;
    // Kind 0 marks a slot as free for FreeSlot. The time and radius set here are what a motion
    // block ends up with when it leaves those lines out.
    for (unsigned long i = 0; i < NumMotionSlots; ++i)
    {
        dEmitterMotion[i] = 0;
        fEmitterMotionTime[i] = 2.0f;
        fEmitterMotionRadius[i] = 0.5f;
        dParticleMotion[i] = 0;
        fParticleMotionTime[i] = 2.0f;
        fParticleMotionRadius[i] = 0.02f;
    }
    dwParticleType = 0;
    fLife = 1.0f;
    fLifeAdditional = 0.0f;
    fSize = 1.0f;
    fSizeAdditional = 0.0f;
    fRotation = 0.0f;
    fRotationAdditional = 0.0f;
    fParticleWidth = 1.0f;
    fParticleHeight = 1.0f;
    fParticleWeight = 0.0f;
    fParticleOpacity = 1.0f;
    fSpawnTime = 0.016f;
    dCriticalType = Critical_NumberSpawned;
    dCriticalFunction = Critical_None;
    dCriticalSpawnNumber = 1000;
    fCriticalTime = 0.1f;
    dCriticalBurstNum = 1;
    dNumFlares = 0;
    // The third value spreads the entries by index: entry 0 gets 0, entry 1 gets 0.2 and entry 5
    // gets 1.0. The other values are the same for all entries and match the surplus entry in
    // Load_Flare.
    for (unsigned long i = 0; i < NumFlareEntries; ++i)
        kFlares[i] = SFlareEntry{0, 0, static_cast<float>(i) * 0.2f, 0.25f, 1.0f, 1.0f};
    kGravity = CMath_Vector3(0.0f, 0.0f, 0.0f);
    // These are starting values for slots not yet in use. With the count at 0, the first
    // addpointgravity block takes slot 0 and stays at (1, 0, 0) if it gives no vector.
    kPointGravity[0].kPosition = CMath_Vector3(1.0f, 0.0f, 0.0f);
    kPointGravity[1].kPosition = CMath_Vector3(-1.0f, 0.0f, 0.0f);
    kPointGravity[2].kPosition = CMath_Vector3(0.0f, 0.0f, 1.0f);
    dwNumPointGravities = 0;
    kSpeed = CMath_Vector3(0.0f, 0.0f, 0.0f);
    kPatchLists.DeleteAll();
    dwDensity = 1;
    return Res_Ok;
}

// Null is taken as an empty name. Returns 1 when the name fits together with its terminator and 0
// when it was cut; a name of exactly NameLength characters loses its last one.
int LibraryEmitter::SetName(const wchar_t* lpName)
{
    if (!lpName)
        lpName = L"";
    size_t n = std::wcslen(lpName);
    int bFits = n < NameLength ? 1 : 0;
    if (!bFits)
        n = NameLength - 1;
    std::wmemcpy(szName, lpName, n);
    szName[n] = 0;
    return bFits;
}

// ---------------------------------------------------------------------------
// Library emitter: text form
// ---------------------------------------------------------------------------
Result LibraryEmitter::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    using namespace EffectsText;
    // Set before the first line is read, because FreeSlot and Load_Flare name the source in their
    // log lines while this loop runs.
    lpSourceName = FileNameOf(lpParser);
    wchar_t szLine[Parser_LineSize];
    // Flag words are added to the flags already set, and motions, point gravities and flares go
    // behind the existing ones. A caller that wants just the contents of the block has to call
    // Reset first. Lines with an unknown keyword are ignored.
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        const wchar_t* v = Value(szLine);
        if (StartsWith(szLine, L"physics:"))
            dwPhysicsFlags |= FindWord(kPhysicsWords, v);
        else if (StartsWith(szLine, L"render:"))
            dwRenderFlags |= FindWord(kRenderWords, v);
        else if (StartsWith(szLine, L"particletype:"))
            ReadUnsigned(v, dwParticleType);
        else if (ReadFloatLine(szLine, v))
        {
        }
        else if (StartsWith(szLine, L"gravity:"))
        {
            // The text holds gravity a thousand times larger than the field: "gravity: 0 -9.8 0"
            // is stored as -0.0098 in y. The array starts from the current value in text units.
            float f[3] = {kGravity.x * 1000.0f, kGravity.y * 1000.0f, kGravity.z * 1000.0f};
            int n = ReadFloats(v, f, 3);
            // The loop stops at the number of values read, so a line with one number changes x and
            // leaves y and z untouched.
            for (int i = 0; i < n; ++i)
                kGravity.f[i] = f[i] * 0.001f;
        }
        else if (StartsWith(szLine, L"addpointgravity:"))
        {
            // The count goes up even when the block turns out to hold no vector. Once the slots
            // are used up the block is skipped as a whole; left unread, its lines would be taken
            // for lines of the emitter.
            if (dwNumPointGravities < NumPointGravities)
                kPointGravity[dwNumPointGravities++].Load(lpParser, nullptr);
            else
                SkipBlock(lpParser);
        }
        else if (StartsWith(szLine, L"addmotion:"))
            Load_EmitterMotion(lpParser, FreeSlot(dEmitterMotion, L"emitter motion"));
        else if (StartsWith(szLine, L"addparticlemotion:"))
            Load_ParticleMotion(lpParser, FreeSlot(dParticleMotion, L"particle motion"));
        else if (StartsWith(szLine, L"addemittercriticaldata:"))
            Load_CriticalData(lpParser);
        else if (StartsWith(szLine, L"addflare:"))
            Load_Flare(lpParser);
    }
    return Res_Ok;
}

// The float lines of the emitter block; 1 when the line was one of them.
int LibraryEmitter::ReadFloatLine(const wchar_t* lpLine, const wchar_t* lpValue)
{
    struct SField
    {
        const wchar_t* lpKeyword;
        float* lpField;
    };
    // The table points into this object, so it is built anew on every call and cannot be static.
    // The keywords include their colon, which keeps "rotation:" from also matching a
    // "rotationadditional:" line.
    const SField kFields[] = {
        {L"particlelife:", &fLife},
        {L"particleadditionallife:", &fLifeAdditional},
        {L"particlesize:", &fSize},
        {L"particleadditionalsize:", &fSizeAdditional},
        {L"rotation:", &fRotation},
        {L"rotationadditional:", &fRotationAdditional},
        {L"particlewidth:", &fParticleWidth},
        {L"particleheight:", &fParticleHeight},
        {L"particleweight:", &fParticleWeight},
        {L"particleopacity:", &fParticleOpacity},
        {L"particlespawntime:", &fSpawnTime},
    };
    for (const SField& kField : kFields)
        if (EffectsText::StartsWith(lpLine, kField.lpKeyword))
        {
            // The answer is 1 once the keyword matches, whatever the value looks like, so the
            // caller does not test the line against further keywords.
            EffectsText::ReadFloats(lpValue, kField.lpField, 1);
            return 1;
        }
    return 0;
}

// The first slot whose kind is none; NumMotionSlots (and a log line) when
// all three are taken.
unsigned long LibraryEmitter::FreeSlot(const int* lpKinds, const wchar_t* lpWhat)
{
    // A slot is judged by its kind alone. A block without a motion line leaves the kind at 0, so
    // the next block is given the same slot and starts from the time and radius stored there.
    for (unsigned long i = 0; i < NumMotionSlots; ++i)
        if (lpKinds[i] == 0)
            return i;
    FileReport(Log_Error, L"Core::CEffects_LibraryEmitter: a fourth %s in '%s' is ignored", lpWhat,
               lpSourceName ? lpSourceName : L"(memory)");
    return NumMotionSlots;
}

Result LibraryEmitter::Load_EmitterMotion(CFile_Parser* lpParser, unsigned long dwSlot)
{
    using namespace EffectsText;
    // The values are gathered in locals and stored after the loop, so one loop serves both a valid
    // slot and a surplus block. For a valid slot the locals start from its current values, which
    // lines missing from the block leave in place.
    int dKind = 0;
    float fTime = 2.0f, fRadius = 0.5f;
    if (dwSlot < NumMotionSlots)
    {
        dKind = dEmitterMotion[dwSlot];
        fTime = fEmitterMotionTime[dwSlot];
        fRadius = fEmitterMotionRadius[dwSlot];
    }
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        const wchar_t* v = Value(szLine);
        if (StartsWith(szLine, L"motion:"))
            FindKind(kEmitterMotionWords, v, dKind);
        else if (StartsWith(szLine, L"motiontime:"))
            ReadFloats(v, &fTime, 1);
        else if (StartsWith(szLine, L"motionradius:"))
            ReadFloats(v, &fRadius, 1);
    }
    // The test comes after the loop because a surplus block has to be consumed first.
    // LibraryEmitter::Load does not look at the error and carries on with its next line.
    if (dwSlot >= NumMotionSlots)
        return Res_Error;
    dEmitterMotion[dwSlot] = dKind;
    fEmitterMotionTime[dwSlot] = fTime;
    fEmitterMotionRadius[dwSlot] = fRadius;
    return Res_Ok;
}

// Works like Load_EmitterMotion but with its own keywords, word table and slot arrays, so an
// emitter can hold a full set of both sorts of motion at once.
Result LibraryEmitter::Load_ParticleMotion(CFile_Parser* lpParser, unsigned long dwSlot)
{
    using namespace EffectsText;
    int dKind = 0;
    float fTime = 2.0f, fRadius = 0.02f;
    if (dwSlot < NumMotionSlots)
    {
        dKind = dParticleMotion[dwSlot];
        fTime = fParticleMotionTime[dwSlot];
        fRadius = fParticleMotionRadius[dwSlot];
    }
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        const wchar_t* v = Value(szLine);
        if (StartsWith(szLine, L"particlemotion:"))
            FindKind(kParticleMotionWords, v, dKind);
        else if (StartsWith(szLine, L"particlemotiontime:"))
            ReadFloats(v, &fTime, 1);
        else if (StartsWith(szLine, L"particlemotionradius:"))
            ReadFloats(v, &fRadius, 1);
    }
    if (dwSlot >= NumMotionSlots)
        return Res_Error;
    dParticleMotion[dwSlot] = dKind;
    fParticleMotionTime[dwSlot] = fTime;
    fParticleMotionRadius[dwSlot] = fRadius;
    return Res_Ok;
}

// An emitter has a single set of critical data. A second block therefore overwrites the values it
// names and keeps the rest, where a second motion block would take another slot.
Result LibraryEmitter::Load_CriticalData(CFile_Parser* lpParser)
{
    using namespace EffectsText;
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        const wchar_t* v = Value(szLine);
        unsigned long dwValue;
        if (StartsWith(szLine, L"criticaltype:"))
            FindKind(kCriticalTypeWords, v, dCriticalType);
        else if (StartsWith(szLine, L"criticalfunction:"))
            FindKind(kCriticalFunctionWords, v, dCriticalFunction);
        else if (StartsWith(szLine, L"criticalspawnnumber:"))
        {
            // The value passes through an unsigned temporary because the field is signed. When no
            // number can be read, the field keeps its old value.
            if (ReadUnsigned(v, dwValue))
                dCriticalSpawnNumber = static_cast<int>(dwValue);
        }
        else if (StartsWith(szLine, L"criticaltime:"))
            ReadFloats(v, &fCriticalTime, 1);
        else if (StartsWith(szLine, L"criticalburst:"))
        {
            if (ReadUnsigned(v, dwValue))
                dCriticalBurstNum = static_cast<int>(dwValue);
        }
    }
    return Res_Ok;
}

Result LibraryEmitter::Load_Flare(CFile_Parser* lpParser)
{
    using namespace EffectsText;
    // A flare beyond the array is read into this local entry, which is dropped on return. The loop
    // below can then write through lpEntry without testing whether the flare is kept.
    SFlareEntry kSurplus = {0, 0, 0.0f, 0.25f, 1.0f, 1.0f};
    SFlareEntry* lpEntry = &kSurplus;
    // The old count is the index of the new entry: with 2 flares present the block fills
    // kFlares[2] and the count becomes 3. The lower bound is tested as well because dNumFlares is
    // signed.
    if (dNumFlares >= 0 && dNumFlares < static_cast<int>(NumFlareEntries))
        lpEntry = &kFlares[dNumFlares++];
    else
        FileReport(Log_Error, L"Core::CEffects_LibraryEmitter: flare entries past the twelfth in '%s' are dropped",
                   lpSourceName ? lpSourceName : L"(memory)");
    wchar_t szLine[Parser_LineSize];
    // A particletype line inside this block sets the type of the whole emitter, not of the flare,
    // and does so for a surplus flare too. Flag words add up over several flareflag lines.
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        const wchar_t* v = Value(szLine);
        unsigned long dwValue;
        if (StartsWith(szLine, L"flaretexture:"))
        {
            if (ReadUnsigned(v, dwValue))
                lpEntry->dTexture = static_cast<int>(dwValue);
        }
        else if (StartsWith(szLine, L"flaredistance:"))
            ReadFloats(v, &lpEntry->fDistance, 1);
        else if (StartsWith(szLine, L"flaresize:"))
            ReadFloats(v, &lpEntry->fSize, 1);
        else if (StartsWith(szLine, L"flareaspect:"))
            ReadFloats(v, &lpEntry->fAspect, 1);
        else if (StartsWith(szLine, L"flareopacity:"))
            ReadFloats(v, &lpEntry->fOpacity, 1);
        else if (StartsWith(szLine, L"flareflag:"))
            lpEntry->dFlags |= static_cast<int>(FindWord(kFlareFlagWords, v));
        else if (StartsWith(szLine, L"particletype:"))
            ReadUnsigned(v, dwParticleType);
    }
    return Res_Ok;
}

// Writes the block alone; the addemitter line with the name in front of it comes from
// LibraryEffect::Save. The keywords have to match those in Load and ReadFloatLine, or the value is
// passed over when the text is read back.
Result LibraryEmitter::Save(CFile_Saver* lpSaver)
{
    using namespace EffectsText;
    lpSaver->StartBlock();
    WriteFlagLines(lpSaver, L"physics", kPhysicsWords, dwPhysicsFlags);
    WriteFlagLines(lpSaver, L"render", kRenderWords, dwRenderFlags);
    // The field is an unsigned long, and the cast gives the variable argument the int that %d
    // takes.
    lpSaver->Write(0, L"particletype: %d", static_cast<int>(dwParticleType));
    lpSaver->Write(0, L"particlelife: %f", fLife);
    lpSaver->Write(0, L"particleadditionallife: %f", fLifeAdditional);
    lpSaver->Write(0, L"particlesize: %f", fSize);
    lpSaver->Write(0, L"particleadditionalsize: %f", fSizeAdditional);
    lpSaver->Write(0, L"rotation: %f", fRotation);
    lpSaver->Write(0, L"rotationadditional: %f", fRotationAdditional);
    lpSaver->Write(0, L"particlewidth: %f", fParticleWidth);
    lpSaver->Write(0, L"particleheight: %f", fParticleHeight);
    lpSaver->Write(0, L"particleweight: %f", fParticleWeight);
    lpSaver->Write(0, L"particleopacity: %f", fParticleOpacity);
    // Undoes the scaling done in Load: a stored y of -0.0098 is written as -9.8.
    lpSaver->Write(0, L"gravity: %f %f %f", kGravity.x * 1000.0f, kGravity.y * 1000.0f, kGravity.z * 1000.0f);
    // The loop is held by the count and by the array size, so a count set too high elsewhere
    // cannot lead past the array. The flare loop below is bounded in the same way.
    for (unsigned long i = 0; i < dwNumPointGravities && i < NumPointGravities; ++i)
    {
        lpSaver->Write(0, L"addpointgravity:");
        kPointGravity[i].Save(lpSaver);
    }
    // Free slots write nothing, so gaps close over a save and a load: motions in slots 0 and 2
    // come back in slots 0 and 1.
    for (unsigned long i = 0; i < NumMotionSlots; ++i)
        Save_EmitterMotion(lpSaver, i);
    for (unsigned long i = 0; i < NumMotionSlots; ++i)
        Save_ParticleMotion(lpSaver, i);
    lpSaver->Write(0, L"particlespawntime: %f", fSpawnTime);
    Save_CriticalData(lpSaver);
    for (int i = 0; i < dNumFlares && i < static_cast<int>(NumFlareEntries); ++i)
        Save_Flare(lpSaver, static_cast<unsigned long>(i));
    lpSaver->EndBlock();
    return Res_Ok;
}

Result LibraryEmitter::Save_EmitterMotion(CFile_Saver* lpSaver, unsigned long dwSlot)
{
    if (dwSlot >= NumMotionSlots || dEmitterMotion[dwSlot] == 0)
        return Res_Ok;
    // A kind that has no word is left out as a whole and still counts as success, because a block
    // without its motion word would give the reader no kind to store.
    const wchar_t* lpWord = EffectsText::EmitterMotionWord(dEmitterMotion[dwSlot]);
    if (!lpWord)
        return Res_Ok;
    lpSaver->Write(0, L"addmotion:");
    lpSaver->StartBlock();
    lpSaver->Write(0, L"motion: %s", lpWord);
    lpSaver->Write(0, L"motiontime: %f", fEmitterMotionTime[dwSlot]);
    lpSaver->Write(0, L"motionradius: %f", fEmitterMotionRadius[dwSlot]);
    lpSaver->EndBlock();
    return Res_Ok;
}

// The counterpart of Load_ParticleMotion, with the same rule as for emitter motions: a free slot
// or a kind without a word writes nothing and returns Res_Ok.
Result LibraryEmitter::Save_ParticleMotion(CFile_Saver* lpSaver, unsigned long dwSlot)
{
    if (dwSlot >= NumMotionSlots || dParticleMotion[dwSlot] == 0)
        return Res_Ok;
    const wchar_t* lpWord = EffectsText::KindWord(EffectsText::kParticleMotionWords, dParticleMotion[dwSlot]);
    if (!lpWord)
        return Res_Ok;
    lpSaver->Write(0, L"addparticlemotion:");
    lpSaver->StartBlock();
    lpSaver->Write(0, L"particlemotion: %s", lpWord);
    lpSaver->Write(0, L"particlemotiontime: %f", fParticleMotionTime[dwSlot]);
    lpSaver->Write(0, L"particlemotionradius: %f", fParticleMotionRadius[dwSlot]);
    lpSaver->EndBlock();
    return Res_Ok;
}

Result LibraryEmitter::Save_CriticalData(CFile_Saver* lpSaver)
{
    // Without a critical function the block is omitted. An emitter that is reset and then loaded
    // from such text has Critical_None again, since that is the default.
    if (dCriticalFunction == Critical_None)
        return Res_Ok;
    const wchar_t* lpFunction = EffectsText::KindWord(EffectsText::kCriticalFunctionWords, dCriticalFunction);
    lpSaver->Write(0, L"addemittercriticaldata:");
    lpSaver->StartBlock();
    // Any type other than Critical_Time is written as numberspawned, so the line holds a word in
    // every case.
    lpSaver->Write(0, L"criticaltype: %s", dCriticalType == Critical_Time ? L"time" : L"numberspawned");
    // A function without a word drops just this line; the numbers after it are still written.
    if (lpFunction)
        lpSaver->Write(0, L"criticalfunction: %s", lpFunction);
    lpSaver->Write(0, L"criticalspawnnumber: %d", dCriticalSpawnNumber);
    lpSaver->Write(0, L"criticaltime: %f", fCriticalTime);
    lpSaver->Write(0, L"criticalburst: %d", dCriticalBurstNum);
    lpSaver->EndBlock();
    return Res_Ok;
}

Result LibraryEmitter::Save_Flare(CFile_Saver* lpSaver, unsigned long dwIndex)
{
    // LibraryEmitter::Save stays below this limit by itself; the test guards the array access for
    // other callers. Unlike the motion writers, this one reports the bad index as an error.
    if (dwIndex >= NumFlareEntries)
        return Res_Error;
    const SFlareEntry& kEntry = kFlares[dwIndex];
    lpSaver->Write(0, L"addflare:");
    lpSaver->StartBlock();
    lpSaver->Write(0, L"flaretexture: %d", kEntry.dTexture);
    lpSaver->Write(0, L"flaredistance: %f", kEntry.fDistance);
    lpSaver->Write(0, L"flaresize: %f", kEntry.fSize);
    lpSaver->Write(0, L"flareaspect: %f", kEntry.fAspect);
    lpSaver->Write(0, L"flareopacity: %f", kEntry.fOpacity);
    EffectsText::WriteFlagLines(lpSaver, L"flareflag", EffectsText::kFlareFlagWords,
                                static_cast<unsigned long>(kEntry.dFlags));
    lpSaver->EndBlock();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Library effect
// ---------------------------------------------------------------------------
LibraryEffect::CEffects_LibraryEffect() : dwFlags(0), fLife(0.0f) { std::wcscpy(szName, L"effect"); }

// The base classes are copied by their own copy constructors, so CopyFrom has to deal with the
// fields of this class alone.
LibraryEffect::CEffects_LibraryEffect(const CEffects_LibraryEffect& kOther)
    : CGraphics_System_Object(kOther), CFile_IOObject(kOther), CSys_Resource(kOther)
{
    CopyFrom(kOther);
}

LibraryEffect& LibraryEffect::operator=(const CEffects_LibraryEffect& kOther)
{
    // Needed because CopyFrom deletes the emitters before it walks the list of kOther; with both
    // the same object there would be nothing left to copy.
    if (this == &kOther)
        return *this;
    // Assignment does not run the base copy constructors, so the graphics system, the resource
    // name and the initialized state are carried over through their setters.
    SetGraphicsSystem(kOther.GetGraphicsSystem());
    SetName(kOther.GetName());
    SetInitialized(kOther.GetInitialized());
    CopyFrom(kOther);
    return *this;
}

LibraryEffect::~CEffects_LibraryEffect() { kEmitters.DeleteAll(); }

void LibraryEffect::CopyFrom(const CEffects_LibraryEffect& kOther)
{
    dwFlags = kOther.dwFlags;
    std::memcpy(szName, kOther.szName, sizeof(szName));
    fLife = kOther.fLife;
    // The list is emptied and refilled, and the emitter assignment copies deeply, patches
    // included. An emitter that cannot be added is left out while the loop goes on, so the copy
    // may hold fewer than the source.
    kEmitters.DeleteAll();
    for (unsigned long i = 0; i < kOther.kEmitters.GetNumItems(); ++i)
    {
        CEffects_LibraryEmitter* lpEmitter = kEmitters.Add();
        if (lpEmitter)
            *lpEmitter = *kOther.kEmitters[i];
    }
}

// Leaves the emitters and both names in place; Create removes the emitters by a call of its own
// when the definition has to become empty.
Result LibraryEffect::Reset()
{
    dwFlags = 0;
    fLife = 0.0f;
    return Res_Ok;
}

Result LibraryEffect::AddEmitter() { return kEmitters.Add() ? Res_Ok : Res_Error; }

Result LibraryEffect::RemoveEmitter(unsigned long dwIndex) { return kEmitters.Delete(dwIndex); }

Result LibraryEffect::RemoveAllEmitters() { return kEmitters.DeleteAll(); }

Result LibraryEffect::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    using namespace EffectsText;
    // Dropping the present emitters first keeps a second load from appending its emitters behind
    // those of the first.
    kEmitters.DeleteAll();
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        const wchar_t* v = Value(szLine);
        if (StartsWith(szLine, L"effectlife:"))
            ReadFloats(v, &fLife, 1);
        else if (StartsWith(szLine, L"effectflag:"))
        {
            // The word is matched as a prefix, so text after it does no harm. Any other word
            // changes nothing, and two lines can set both flags.
            if (StartsWith(v, L"timed"))
                dwFlags |= Flag_Timed;
            else if (StartsWith(v, L"obscuredflare"))
                dwFlags |= Flag_ObscuredFlare;
        }
        else if (StartsWith(szLine, L"addemitter:"))
        {
            CEffects_LibraryEmitter kScratch;
            CEffects_LibraryEmitter* lpEmitter = kEmitters.Add();
            if (!lpEmitter)
                lpEmitter = &kScratch; // out of memory: read the block all the same
            // A name that is too long is reported, yet the emitter is kept under the shortened
            // name and its block is read as usual.
            if (!lpEmitter->SetName(v))
                FileReport(Log_Error, L"Core::CEffects_LibraryEffect: emitter name cut to %d characters in '%s'",
                           NameLength - 1, FileNameOf(lpParser));
            lpEmitter->Reset();
            lpEmitter->Load(lpParser, lpCallback);
        }
    }
    return Res_Ok;
}

Result LibraryEffect::Save(CFile_Saver* lpSaver)
{
    lpSaver->StartBlock();
    lpSaver->Write(0, L"effectlife: %f", fLife);
    if (dwFlags & Flag_Timed)
        lpSaver->Write(0, L"effectflag: timed");
    if (dwFlags & Flag_ObscuredFlare)
        lpSaver->Write(0, L"effectflag: obscuredflare");
    // Emitters are written in list order and Load adds them in reading order, so an emitter keeps
    // its index over a save and a load.
    for (unsigned long i = 0; i < kEmitters.GetNumItems(); ++i)
    {
        lpSaver->Write(0, L"addemitter: %s", kEmitters[i]->szName);
        kEmitters[i]->Save(lpSaver);
    }
    lpSaver->EndBlock();
    return Res_Ok;
}

// Returns Res_Ok on every path, including an unreadable file or a missing node. Those show up in
// the log and not in the result, so a caller cannot tell from it whether the definition was
// filled.
Result LibraryEffect::Create(unsigned long)
{
    Destroy();
    // The parsed graph is a local and is gone when this method returns, so CreateFromMemory must
    // take what it needs during the call.
    TGraph<CSys_DataNode> kGraph;
    if (kGraph.LoadFromFile(GetName(), nullptr) != Res_Ok)
    {
        // A file that is gone leaves an empty definition, also on a reload.
        RemoveAllEmitters();
        Reset();
        FileReport(Log_Error, L"Core::CEffects_LibraryEffect: cannot read effect file '%s'", GetName());
        return Res_Ok;
    }
    if (CreateFromMemory(&kGraph) != Res_Ok)
        FileReport(Log_Error, L"Core::CEffects_LibraryEffect: no \"Effect\" node in '%s'", GetName());
    return Res_Ok;
}
