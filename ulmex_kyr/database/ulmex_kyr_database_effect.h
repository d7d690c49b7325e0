// Timed effects on creatures (a name, an icon, a duration, a reach and up
// to six typed sub-effects) and the 64-bit flag sets of the item templates.
#pragma once

#include "ulmex_kyr_api.h"

#include "ulmex_kyr_database_creaturehandle.h"
#include "ulmex_kyr_database_names.h"

#include "core_file_ioobject.h"

class ULMEX_KYR_API CDataBase_Effect : public CFile_IOObject
{
public:
    enum
    {
        Flag_AffectsRadius = 0x1,
        Flag_AffectsGroup = 0x2,
        NumSubEffects = 6,
        NameLength = 128,
    };
    enum : unsigned long
    {
        NoSubEffect = 0xFFFFFFFF
    };

    struct SSubEffect
    {
        unsigned long dwType; // Kyr_SubEffectNames index; 39 or more (0xFFFFFFFF) is none
        int iParameter;
        int iCurrentParameter; // not stored, loads as 0
        int iParameterEx;
    };

    // Defaults; the creature handle is empty.
    CDataBase_Effect();
    // Copies share the creature handle, its count raised.
    CDataBase_Effect(const CDataBase_Effect& kOther);
    CDataBase_Effect& operator=(const CDataBase_Effect& kOther);
    // Destroy, then the creature handle is released.
    ~CDataBase_Effect() override;

    // Flags, name, icon, sub-effects, time and radius to their defaults and
    // the AI group to 0xFFFFFFFF; the full time and the creature handle stay.
    // Res_Ok.
    Result Destroy();
    // Destroy, then the block: "time:" sets the time left and the full time;
    // up to six "addsubeffect:" blocks fill the sub-effects in order, later
    // ones are read and dropped; an unknown type text leaves its slot unset.
    // Res_Ok.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    // The time left (not the full time), and only sub-effects of a type below
    // 39, so unset slots close up. Res_Error when the block cannot be opened.
    Result Save(CFile_Saver* lpSaver) override;

    unsigned long dwFlags;
    wchar_t szName[NameLength];
    int iIcon;
    SSubEffect kSubEffects[NumSubEffects];
    float fTime;     // left
    float fFullTime; // the duration
    unsigned long dwAIGroup;
    float fRadius;
    CDataBase_CreatureHandle hCreature;

private:
    void CopyValues(const CDataBase_Effect& kOther);
    void LoadSubEffect(CFile_Parser* lpParser, SSubEffect& kSubEffect);
};

// 64 bits in two words: bit n is bit n % 32 of word n / 32.
class ULMEX_KYR_API CDataBase_Flags
{
public:
    CDataBase_Flags() : dwWords{0, 0} {}

    Result Reset();
    // 0 or 1; 0 for a bit of 64 or more.
    int GetBit(unsigned long dwBit) const;
    // Sets the bit for the value 1 and clears it for any other value; a bit
    // of 64 or more changes nothing. Res_Ok.
    Result SetBit(unsigned long dwBit, unsigned long dwValue);

    unsigned long dwWords[2];
};
