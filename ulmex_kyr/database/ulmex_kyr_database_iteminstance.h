// One concrete item: which variation of which category, its level, the
// modifier templates it carries, its rolled values, its stack count and, for
// spell items, its spell data. A plain value that owns nothing, stored as a
// block of its own in save games.
#pragma once

#include "ulmex_kyr_api.h"

class CFile_Parser;
class CFile_Saver;
class CFile_IOCallback;

class ULMEX_KYR_API CDataBase_ItemInstance
{
public:
    enum
    {
        Flag_NotIdentified = 0x1,
        Flag_Recipe = 0x4,
        Flag_ItemCursed = 0x8,
        Flag_CursedNotIdentified = 0x10,
        ChargeFlag_Perun = 0x1,
        ChargeFlag_Veles = 0x2,
        ChargeFlag_Svarog = 0x4,
        Empty = 0xFFFF,
        NumRequirements = 16,
    };

    // The minimum requirements, in stored order.
    enum
    {
        Requires_Level,
        Requires_Strength,
        Requires_Dexterity,
        Requires_Vitality,
        Requires_Intelligence,
        Requires_1HandedSwords,
        Requires_2HandedSwords,
        Requires_1HandedAxes,
        Requires_2HandedAxes,
        Requires_1HandedMaces,
        Requires_2HandedMaces,
        Requires_Knives,
        Requires_Polearms,
        Requires_Spears,
        Requires_Staves,
        Requires_Bows,
    };

    class ULMEX_KYR_API CSpellData
    {
    public:
        enum
        {
            NameLength = 64,
            NumEffectLinks = 6,
            Area_Caster = 0,
            Area_TargetCreature = 1,
            Area_Area = 2,
            Area_None = 0xFFFF,
        };

        // An item category and variation; both -1 when empty.
        struct SItemLink
        {
            SItemLink() : dwCategory(0xFFFFFFFF), dwVariation(0xFFFFFFFF) {}
            unsigned long dwCategory;
            unsigned long dwVariation;
        };

        CSpellData() { Reset(); }
        ~CSpellData() { Reset(); }

        // Name empty, icon and area 0xFFFF, the six effect links empty; the
        // two level links keep their values. Res_Ok.
        Result Reset();
        // Its own block: name, icon, both level links, the area ("caster",
        // "targetcreature", "area"; no line for another value), the effect
        // links. Res_Error when the block cannot be opened.
        Result Save(CFile_Saver* lpSaver);
        // Reset, then the block. Res_Ok.
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback);

        wchar_t szName[NameLength];
        SItemLink kLevelLinks[2];
        SItemLink kEffectLinks[NumEffectLinks]; // category 33 names a rune by its variation
        unsigned short wIcon;
        unsigned short wArea;
    };

    CDataBase_ItemInstance() { Reset(); }
    ~CDataBase_ItemInstance() { kSpellData.Reset(); }

    // Empty: template 0xFFFF, level 0, durability 100, stack 1, requirements
    // and curse -1, spell data reset. Res_Ok.
    Result Reset();
    // With fewer than two items the instance is emptied, else one less.
    Result RemoveOneFromStack();
    // An instance is empty while its template is 0xFFFF.
    bool IsEmpty() const { return wItemTemplate == Empty; }

    // 16-bit members are written as their unsigned values (65535 when
    // empty), -1 members as -1. Res_Error when the block cannot be opened.
    Result Save(CFile_Saver* lpSaver);
    // Reset, then the block. A value that does not scan gives 0 for 16-bit
    // members and most counts, -1 for the -1 members, and leaves the gold;
    // 16-bit values keep their low 16 bits; "damage:" raises the maximum to
    // the minimum. Res_Ok.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback);

    float fSpeed;
    unsigned long dwFlags;
    unsigned long dwGold;
    unsigned short wLevel;
    unsigned short wItemTemplate; // the item category, 0xFFFF none
    unsigned short wVariation;
    unsigned short wRaceMaterialTemplate;
    unsigned short wSpecialModifierTemplate;
    unsigned short wSetModifierTemplate;
    unsigned short wArmor;
    unsigned short wDefense;
    unsigned short wMinDamage;
    unsigned short wMaxDamage;
    unsigned long dwCriticalChance; // percent
    unsigned long dwDurability;
    unsigned long dwCharge;
    unsigned long dwMaxCharge;
    unsigned long dwChargeFlags;
    unsigned long dwRelicIndex;
    unsigned long dwRecipeItemType;
    unsigned long dwRecipeItemVariation;
    unsigned long dwRequirements[NumRequirements]; // -1 none
    unsigned long dwCurseType;                     // -1 none
    unsigned long dwNumTimesUsed;                  // casts of a spell item
    unsigned short wNumItems;                      // the stack count
    CSpellData kSpellData;
};
