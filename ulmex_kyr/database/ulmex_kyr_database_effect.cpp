/*
 * Reads, writes and copies the timed effects on creatures, and reads and changes single bits of a
 * 64-bit flag set. Loading puts the record back to its defaults first and then lets the key lines
 * of the block overwrite members. Sub-effect blocks are read from the same parser in the middle of
 * that loop, so each has to be used up to its end before the outer block goes on. The creature
 * handle takes no part in the text form: it is only copied, assigned and released with the record.
 */
#include "ulmex_kyr_database_effect.h"
// The creature handle releases templates: the class is complete here.
#include "ulmex_kyr_database_creature.h"

#include "ulmex_kyr_database_lines.h"

#include "core_file_saver.h"

#include <cwchar>

// ---------------------------------------------------------------------------
// CDataBase_Effect
// ---------------------------------------------------------------------------
CDataBase_Effect::CDataBase_Effect() : fFullTime(0.0f) { Destroy(); }

CDataBase_Effect::CDataBase_Effect(const CDataBase_Effect& kOther) : CFile_IOObject(kOther), hCreature(kOther.hCreature)
{
    CopyValues(kOther);
}

CDataBase_Effect& CDataBase_Effect::operator=(const CDataBase_Effect& kOther)
{
    // Has to come before CopyValues, whose wmemcpy must not be given overlapping buffers.
    if (this == &kOther)
        return *this;
    CopyValues(kOther);
    hCreature = kOther.hCreature;
    return *this;
}

CDataBase_Effect::~CDataBase_Effect()
{
    Destroy();
    // Destroy leaves the handle alone, so the reference is given up here.
    hCreature.Destroy();
}

// Copies the plain members only; the two callers construct or assign the creature handle
// themselves.
void CDataBase_Effect::CopyValues(const CDataBase_Effect& kOther)
{
    dwFlags = kOther.dwFlags;
    std::wmemcpy(szName, kOther.szName, NameLength);
    iIcon = kOther.iIcon;
    for (int i = 0; i < NumSubEffects; ++i)
        kSubEffects[i] = kOther.kSubEffects[i];
    fTime = kOther.fTime;
    fFullTime = kOther.fFullTime;
    dwAIGroup = kOther.dwAIGroup;
    fRadius = kOther.fRadius;
}

Result CDataBase_Effect::Destroy()
{
    dwFlags = 0;
    std::wmemset(szName, 0, NameLength);
    iIcon = -1;
    // Type 0 is a valid name index, so an unset slot is marked by 0xFFFFFFFF instead.
    for (SSubEffect& k : kSubEffects)
        k = {NoSubEffect, 0, 0, 0};
    fTime = 0.0f;
    dwAIGroup = 0xFFFFFFFF;
    fRadius = 0.0f;
    return Res_Ok;
}

void CDataBase_Effect::LoadSubEffect(CFile_Parser* lpParser, SSubEffect& kSubEffect)
{
    kyrdb::ForEachBlockLine(lpParser, [&](const wchar_t* szLine) {
        const wchar_t* lpRest = nullptr;
        if (kyrdb::Key(szLine, L"type:", lpRest))
        {
            const int iType = Kyr_FindName(Kyr_SubEffectNames, Kyr_NumSubEffectTypes, lpRest);
            // A negative index means no such name; the slot then keeps NoSubEffect and Save passes
            // over it.
            if (iType >= 0)
                kSubEffect.dwType = static_cast<unsigned long>(iType);
        }
        else if (kyrdb::Key(szLine, L"param:", lpRest))
            kyrdb::ScanInt(lpRest, kSubEffect.iParameter);
        else if (kyrdb::Key(szLine, L"param_ex:", lpRest))
            kyrdb::ScanInt(lpRest, kSubEffect.iParameterEx);
    });
}

Result CDataBase_Effect::Load(CFile_Parser* lpParser, CFile_IOCallback*)
{
    Destroy();
    int iSubEffects = 0;
    kyrdb::ForEachBlockLine(lpParser, [&](const wchar_t* szLine) {
        const wchar_t* lpRest = nullptr;
        unsigned long dwValue = 0;
        if (kyrdb::Key(szLine, L"name:", lpRest))
            kyrdb::CopyText(szName, NameLength, lpRest);
        else if (kyrdb::Key(szLine, L"icon:", lpRest))
        {
            if (kyrdb::ScanUnsigned(lpRest, dwValue))
                iIcon = static_cast<int>(dwValue);
        }
        else if (kyrdb::Key(szLine, L"time:", lpRest))
        {
            // The full time follows only a number that scanned, so the two times are equal right
            // after such a line.
            if (kyrdb::ScanFloat(lpRest, fTime))
                fFullTime = fTime;
        }
        else if (kyrdb::Key(szLine, L"flag:", lpRest))
        {
            // Each line adds one bit; an effect with both flags has two "flag:" lines, as Save
            // writes them.
            if (RecognizeWord(L"affects_radius", lpRest))
                dwFlags |= Flag_AffectsRadius;
            else if (RecognizeWord(L"affects_group", lpRest))
                dwFlags |= Flag_AffectsGroup;
        }
        else if (kyrdb::Key(szLine, L"aigroup:", lpRest))
            kyrdb::ScanUnsigned(lpRest, dwAIGroup);
        else if (kyrdb::Key(szLine, L"radius:", lpRest))
            kyrdb::ScanFloat(lpRest, fRadius);
        else if (RecognizeWord(L"addsubeffect:", szLine))
        {
            // A seventh block finds the counter at 6 and is skipped whole, so that its end is not
            // taken for the end of the effect.
            if (iSubEffects < NumSubEffects)
                LoadSubEffect(lpParser, kSubEffects[iSubEffects]);
            else
                kyrdb::SkipBlock(lpParser);
            // Counts blocks, not recognised types. With a known, an unknown and a known type,
            // slots 0 and 2 are set and slot 1 stays unset; Save then writes two blocks, which
            // load into slots 0 and 1.
            ++iSubEffects;
        }
    });
    return Res_Ok;
}

Result CDataBase_Effect::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver || lpSaver->StartBlock() != Res_Ok)
        return Res_Error;
    lpSaver->Write(0, L"name: %s", szName);
    lpSaver->Write(0, L"icon: %d", iIcon);
    lpSaver->Write(0, L"time: %f", static_cast<double>(fTime));
    if (dwFlags & Flag_AffectsRadius)
        lpSaver->Write(0, L"flag: affects_radius");
    if (dwFlags & Flag_AffectsGroup)
        lpSaver->Write(0, L"flag: affects_group");
    for (const SSubEffect& k : kSubEffects)
    {
        // Also keeps the index into the name table below in range.
        if (k.dwType >= Kyr_NumSubEffectTypes)
            continue;
        lpSaver->Write(0, L"addsubeffect:");
        if (lpSaver->StartBlock() != Res_Ok)
            continue;
        lpSaver->Write(0, L"type: %s", Kyr_SubEffectNames[k.dwType]);
        lpSaver->Write(0, L"param: %d", k.iParameter);
        lpSaver->Write(0, L"param_ex: %d", k.iParameterEx);
        lpSaver->EndBlock();
    }
    // 0xFFFFFFFF is written as -1.
    lpSaver->Write(0, L"aigroup: %d", static_cast<int>(dwAIGroup));
    lpSaver->Write(0, L"radius: %f", static_cast<double>(fRadius));
    lpSaver->EndBlock();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// CDataBase_Flags
// ---------------------------------------------------------------------------
Result CDataBase_Flags::Reset()
{
    dwWords[0] = dwWords[1] = 0;
    return Res_Ok;
}

int CDataBase_Flags::GetBit(unsigned long dwBit) const
{
    if (dwBit >= 64)
        return 0;
    // Bit 37, for example, is bit 5 of word 1.
    return (dwWords[dwBit / 32] >> (dwBit % 32)) & 1;
}

Result CDataBase_Flags::SetBit(unsigned long dwBit, unsigned long dwValue)
{
    // From 64 on, the word index would be 2 or more, past the array.
    if (dwBit >= 64)
        return Res_Ok;
    const unsigned long dwMask = 1ul << (dwBit % 32);
    if (dwValue == 1)
        dwWords[dwBit / 32] |= dwMask;
    else
        dwWords[dwBit / 32] &= ~dwMask;
    return Res_Ok;
}
