// The creature emitter record and its block in level.ai.
#include "ulmex_kyr_creatureemitter.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_text.h"
#include "ulmex_kyr_database_creature.h"

#include <cstdio>
#include <cwchar>

namespace
{
// The index of a word is its bit number, so the order must match the Flag_ values: "script_spawn"
// is at index 3 and 1 << 3 is 8, Flag_ScriptSpawn. Loading and saving both go through this table.
const wchar_t* const FlagWords[] = {L"hidden_on_minimap", L"unique", L"attack_hidden", L"script_spawn", L"static"};
// The index is stored directly as dwAction, so the order must match the Action_ values. A new word
// also needs the count of 4 raised in SOnDamage::Load and in the bound check of SOnDamage::Save.
const wchar_t* const ActionWords[] = {L"random_teleport", L"location_teleport", L"spawn_creature",
                                      L"spawn_creature_on_any_damage"};

// The text after the keyword and the blanks that follow it, or null when
// the line does not start with the keyword.
const wchar_t* Value(const wchar_t* lpLine, const wchar_t* lpKeyword)
{
    if (!RecognizeWord(lpKeyword, lpLine))
        return nullptr;
    // Skipping by the keyword's length relies on the keyword standing at the very start of the
    // line. The result points into the caller's line buffer and is valid only until the next line
    // is read into it.
    const wchar_t* p = lpLine + wcslen(lpKeyword);
    while (*p == L' ' || *p == L'\t')
        ++p;
    return p;
}

// The index of the word in the table (whole word, case-sensitive), or -1.
int WordIndex(const wchar_t* lpText, const wchar_t* const* lpWords, int iCount)
{
    for (int i = 0; i < iCount; ++i)
    {
        // The character after the match must end the word, because one action word is the start of
        // another. "spawn_creature_on_any_damage" agrees with "spawn_creature" for 14 characters,
        // but the next one is '_', so the search goes on to index 3.
        size_t n = wcslen(lpWords[i]);
        if (wcsncmp(lpText, lpWords[i], n) == 0 && (lpText[n] == 0 || lpText[n] == L' ' || lpText[n] == L'\t'))
            return i;
    }
    return -1;
}

// The target changes only when all three numbers are read, so a caller's default survives a short
// or malformed line.
void ReadVector(const wchar_t* lpText, CMath_Vector3& kTarget)
{
    float x, y, z;
    if (swscanf(lpText, L"%f %f %f", &x, &y, &z) == 3)
        kTarget = CMath_Vector3(x, y, z);
}

double D(float f) { return static_cast<double>(f); }
} // namespace

// --- on-damage records ----------------------------------------------------

CKyr_CreatureEmitter::SOnDamage::SOnDamage() : iHealth(0), dwAction(Action_RandomTeleport), iParameter(0) {}

// Reads into the record as it stands, so keys absent from the block keep the constructor's values
// in a new record. A null parser reads nothing and still gives Res_Ok.
Result CKyr_CreatureEmitter::SOnDamage::Load(CFile_Parser* lpParser)
{
    wchar_t szLine[Parser_LineSize];
    while (lpParser && lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        const wchar_t* v;
        int i;
        // When the number cannot be read the condition fails, the later keywords do not match
        // either, and the line is dropped with the field unchanged.
        if ((v = Value(szLine, L"health:")) && swscanf(v, L"%d", &i) == 1)
            iHealth = i;
        else if ((v = Value(szLine, L"param:")) && swscanf(v, L"%d", &i) == 1)
            iParameter = i;
        else if ((v = Value(szLine, L"action:")))
        {
            int iAction = WordIndex(v, ActionWords, 4);
            if (iAction >= 0)
                dwAction = static_cast<unsigned long>(iAction);
        }
        else if ((v = Value(szLine, L"entity:")))
            kEntity = v;
        else if ((v = Value(szLine, L"animation:")))
            kAnimation = v;
        else if ((v = Value(szLine, L"object:")))
            kObject = v;
    }
    return Res_Ok;
}

Result CKyr_CreatureEmitter::SOnDamage::Save(CFile_Saver* lpSaver) const
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"health: %d", iHealth);
    // The bound keeps the table access valid. A record with an action of 4 or more is written
    // without the line, and loads into a new record as Action_RandomTeleport.
    if (dwAction < 4)
        lpSaver->Write(0, L"action: %s", ActionWords[dwAction]);
    lpSaver->Write(0, L"param: %d", iParameter);
    lpSaver->Write(0, L"entity: %s", kEntity.Get());
    lpSaver->Write(0, L"animation: %s", kAnimation.Get());
    lpSaver->Write(0, L"object: %s", kObject.Get());
    return lpSaver->EndBlock();
}

// --- the emitter ---------------------------------------------------------------

CKyr_CreatureEmitter::CKyr_CreatureEmitter()
    : dwAIGroup(0xFFFFFFFF), dwFlags(0), fLastKillTime(-1000000.0f), iMaximum(-1), dwKills(0), fReserved(10.0f)
{
    kVectorSpace.Reset();
    kPath.SetGrowStep(128);
    kLocations.SetGrowStep(128);
    szName[0] = 0;
}

CKyr_CreatureEmitter::~CKyr_CreatureEmitter() {}

CKyr_CreatureEmitter::CKyr_CreatureEmitter(const CKyr_CreatureEmitter& kOther) : CFile_IOObject(kOther)
{
    CopyFrom(kOther);
}

CKyr_CreatureEmitter& CKyr_CreatureEmitter::operator=(const CKyr_CreatureEmitter& kOther)
{
    // Without this test, assigning an emitter to itself would delete its on-damage records in
    // CopyFrom before they could be copied.
    if (this != &kOther)
        CopyFrom(kOther);
    return *this;
}

// Serves both the copy constructor and the assignment. The copy constructor sets no plain fields
// itself, so a field added to the class must be added here too or it stays uninitialised in
// copies.
void CKyr_CreatureEmitter::CopyFrom(const CKyr_CreatureEmitter& kOther)
{
    hHandle = kOther.hHandle;
    dwAIGroup = kOther.dwAIGroup;
    kVectorSpace = kOther.kVectorSpace;
    hCreature = kOther.hCreature;
    kCreatureFile = kOther.kCreatureFile;
    kScript = kOther.kScript;
    kPath = kOther.kPath;
    dwFlags = kOther.dwFlags;
    fLastKillTime = kOther.fLastKillTime;
    iMaximum = kOther.iMaximum;
    dwKills = kOther.dwKills;
    fReserved = kOther.fReserved;
    SetName(kOther.szName);
    kLocations = kOther.kLocations;
    // The old records go first, since the loop below appends. A record for which Add returns null
    // is left out of the copy.
    kOnDamage.DeleteAll();
    for (unsigned long i = 0; i < kOther.kOnDamage.GetNumItems(); ++i)
        if (SOnDamage* lpRecord = kOnDamage.Add())
            *lpRecord = *kOther.kOnDamage[i];
}

Result CKyr_CreatureEmitter::SetName(const wchar_t* lpName)
{
    wcsncpy(szName, lpName ? lpName : L"", NameLength - 1);
    // wcsncpy writes no terminator when the source fills the whole count, so the last element is
    // set by hand. A name of 200 characters is cut to its first 127.
    szName[NameLength - 1] = 0;
    return Res_Ok;
}

// Reads two levels of blocks: the outer loop looks for nodes, and the inner loop consumes one
// node's block up to its end. Both share one line buffer, which is fine because the outer loop
// reads a fresh line before looking at it again.
void CKyr_CreatureEmitter::LoadPath(CFile_Parser* lpParser)
{
    wchar_t szLine[Parser_LineSize];
    while (lpParser && lpParser->GetBlockLine(szLine) == Res_Ok)
    {
        if (!RecognizeWord(L"addnode:", szLine))
            continue;
        // The point starts at the origin for each node, so a node without a readable position
        // becomes (0, 0, 0) and does not repeat the one before it.
        CMath_Vector3 kPoint(0.0f, 0.0f, 0.0f);
        while (lpParser->GetBlockLine(szLine) == Res_Ok)
            if (const wchar_t* v = Value(szLine, L"addposition:"))
                ReadVector(v, kPoint); // "addflags:" is read and ignored
        if (CMath_Vector3* lpPoint = kPath.Add())
            *lpPoint = kPoint;
    }
}

void CKyr_CreatureEmitter::LoadLine(CFile_Parser* lpParser, const wchar_t* lpLine)
{
    const wchar_t* v;
    unsigned int u;
    // Save writes the group as a signed number, so the default 0xFFFFFFFF appears as -1. Reading
    // with %u accepts the minus sign and wraps it back to 0xFFFFFFFF.
    if ((v = Value(lpLine, L"setaigroup:")) && swscanf(v, L"%u", &u) == 1)
        dwAIGroup = u;
    else if ((v = Value(lpLine, L"addvs:")))
    {
        float f[12];
        // The file order is position, right, up, front, while the constructor takes the position
        // last, hence f + 3, f + 6, f + 9 and then f. With fewer than 12 numbers the old placement
        // stays.
        if (swscanf(v, L"%f %f %f %f %f %f %f %f %f %f %f %f", f, f + 1, f + 2, f + 3, f + 4, f + 5, f + 6, f + 7,
                    f + 8, f + 9, f + 10, f + 11) == 12)
            kVectorSpace =
                CMath_VectorSpace(CMath_Vector3(f + 3), CMath_Vector3(f + 6), CMath_Vector3(f + 9), CMath_Vector3(f));
    }
    else if ((v = Value(lpLine, L"setcreature:")))
        kCreatureFile = v;
    else if ((v = Value(lpLine, L"setscript:")))
        kScript = v;
    else if ((v = Value(lpLine, L"setname:")))
        SetName(v);
    else if (RecognizeWord(L"addpath:", lpLine))
        LoadPath(lpParser);
    else if ((v = Value(lpLine, L"flag:")))
    {
        int iFlag = WordIndex(v, FlagWords, 5);
        // Bits are only added, one per line, so flags set before the load remain set.
        if (iFlag >= 0)
            dwFlags |= 1u << iFlag;
    }
    else if ((v = Value(lpLine, L"max_creatures_spawned:")) && swscanf(v, L"%u", &u) == 1)
        iMaximum = static_cast<int>(u);
    else if ((v = Value(lpLine, L"total_creatures_spawned:")) && swscanf(v, L"%u", &u) == 1)
        dwKills = u;
    else if ((v = Value(lpLine, L"addlocation:")))
    {
        // An unreadable location is still added, as the origin, so the locations after it keep
        // their index in the file's order.
        CMath_Vector3 kPoint(0.0f, 0.0f, 0.0f);
        ReadVector(v, kPoint);
        if (CMath_Vector3* lpPoint = kLocations.Add())
            *lpPoint = kPoint;
    }
    else if (RecognizeWord(L"addondamage:", lpLine))
    {
        if (SOnDamage* lpRecord = kOnDamage.Add())
            lpRecord->Load(lpParser);
    }
}

Result CKyr_CreatureEmitter::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    // The three lists are emptied because their lines append; loading twice would otherwise double
    // them. For single-valued keys a repeated line simply replaces the earlier value.
    kPath.Reset();
    kLocations.Reset();
    kOnDamage.DeleteAll();
    wchar_t szLine[Parser_LineSize];
    while (lpParser && lpParser->GetBlockLine(szLine) == Res_Ok)
        LoadLine(lpParser, szLine);
    return Res_Ok;
}

Result CKyr_CreatureEmitter::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    const CMath_VectorSpace& s = kVectorSpace;
    lpSaver->Write(0, L"setaigroup: %d", static_cast<int>(dwAIGroup));
    lpSaver->Write(0, L"addvs: %f %f %f %f %f %f %f %f %f %f %f %f", D(s.kPosition.x), D(s.kPosition.y),
                   D(s.kPosition.z), D(s.kRight.x), D(s.kRight.y), D(s.kRight.z), D(s.kUp.x), D(s.kUp.y), D(s.kUp.z),
                   D(s.kFront.x), D(s.kFront.y), D(s.kFront.z));
    lpSaver->Write(0, L"setcreature: %s", kCreatureFile.Get());
    lpSaver->Write(0, L"setscript: %s", kScript.Get());
    lpSaver->Write(0, L"setname: %s", szName);
    // One line is written per set bit: flags of 0x12 give "unique" and "static". Bits above the
    // fifth are not written.
    for (int i = 0; i < 5; ++i)
        if (dwFlags & (1u << i))
            lpSaver->Write(0, L"flag: %s", FlagWords[i]);
    if (iMaximum != -1)
        lpSaver->Write(0, L"max_creatures_spawned: %d", iMaximum);
    // An empty path writes no block at all; Load then leaves the path empty, which is the same
    // state.
    if (kPath.GetNumItems())
    {
        lpSaver->Write(0, L"addpath:");
        lpSaver->StartBlock();
        for (unsigned long i = 0; i < kPath.GetNumItems(); ++i)
        {
            const CMath_Vector3& p = *kPath[i];
            lpSaver->Write(0, L"addnode:");
            lpSaver->StartBlock();
            lpSaver->Write(0, L"addposition: %f %f %f", D(p.x), D(p.y), D(p.z));
            lpSaver->Write(0, L"addflags: 0");
            lpSaver->EndBlock();
        }
        lpSaver->EndBlock();
    }
    for (unsigned long i = 0; i < kLocations.GetNumItems(); ++i)
        lpSaver->Write(0, L"addlocation: %f %f %f", D(kLocations[i]->x), D(kLocations[i]->y), D(kLocations[i]->z));
    for (unsigned long i = 0; i < kOnDamage.GetNumItems(); ++i)
    {
        lpSaver->Write(0, L"addondamage:");
        kOnDamage[i]->Save(lpSaver);
    }
    return lpSaver->EndBlock();
}
