// The item database's templates: one basic item template per item category
// (Kyr_ItemCategoryNames) with the category's variations, the concrete
// items; the resource requirements of a category; and the three kinds of
// modifier templates that generated items carry on top of their variation
// (racial materials, special modifiers, set modifiers), which share one
// record of 51 values.
//
// Every class loads one block: Load resets the object, then tests each line
// of the block against its keywords (whole first word, case-sensitive);
// unknown keywords and unknown category, skill, cooldown or flag words are
// ignored, a value that does not scan leaves the field at its reset value.
// Save writes a fixed order and gives Res_Error only when the block cannot be
// opened. Templates and variations own their elements and are not copyable;
// the small records (skill, creation and resource requirements, modifier
// templates) copy every member.
#pragma once

#include "ulmex_kyr_api.h"

#include "ulmex_kyr_database_effect.h"

#include "core_file_ioobject.h"
#include "core_system_string.h"
#include "core_templates.h"

// An amount of resources of one category that making items of a category
// needs. All three values -1 after Reset.
class ULMEX_KYR_API CDataBase_ResourceRequirement : public CFile_IOObject
{
public:
    CDataBase_ResourceRequirement() { Reset(); }
    ~CDataBase_ResourceRequirement() override {}

    Result Reset();
    // "amount:" "%u"; "resourcetype:" a category name (the last that the rest
    // begins with wins); "resourceid:" "%u". Res_Ok.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    // "amount:", "resourcetype:" only for a category, "resourceid:".
    Result Save(CFile_Saver* lpSaver) override;

    unsigned long dwAmount;
    unsigned long dwResourceType; // category number
    unsigned long dwResourceID;
};

// The basic item template of one category.
class ULMEX_KYR_API CDataBase_ItemCategory : public CFile_IOObject
{
public:
    enum
    {
        NumModifiers = 51,
        NumNamedModifiers = 7,
        NumRequirements = 2,
    };
    // The named modifiers.
    enum
    {
        Modifier_Armor,
        Modifier_Defense,
        Modifier_Attack,
        Modifier_Damage,
        Modifier_Speed,
        Modifier_Weight,
        Modifier_Cost,
    };
    // Modifier operators; -1 is none.
    enum
    {
        Operator_None = -1,
        Operator_Add = 0,
        Operator_Subtract = 1,
        Operator_Multiply = 2,
        Operator_Divide = 3,
    };

    struct SModifier
    {
        unsigned long dwConstant; // -1 unset
        int iOperator;
        float fMinimum;
        float fMaximum;
    };

    // A skill a variation requires. The requirement's block (written empty)
    // is read and dropped.
    class ULMEX_KYR_API CSkill : public CFile_IOObject
    {
    public:
        CSkill() : dwSkill(0xFFFFFFFF), dwValue(0) {}
        ~CSkill() override {}
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        Result Save(CFile_Saver* lpSaver) override;

        unsigned long dwSkill; // Kyr_SkillNames index, -1 unset
        unsigned long dwValue;
    };

    // Items of one kind that making a variation uses up.
    class ULMEX_KYR_API CRequiresForCreation : public CFile_IOObject
    {
    public:
        CRequiresForCreation() { Reset(); }
        ~CRequiresForCreation() override {}
        // 0xFFFF, 0xFFFF, 0.
        Result Reset();
        // "itemtype:" a category name (the first that the rest begins with),
        // "itemvariation:" and "numitems:" "%u", kept in 16 bits. Res_Ok.
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        // Its three lines only when the item type is a category.
        Result Save(CFile_Saver* lpSaver) override;

        unsigned short wItemType;
        unsigned short wItemVariation;
        unsigned short wNumItems;
    };

    // One variation: a concrete item of the category.
    class ULMEX_KYR_API CItem : public CFile_IOObject
    {
    public:
        enum
        {
            Flag_Usable = 0x1,
            Flag_DestroyedWhenUsed = 0x2,
            Flag_UsableByMale = 0x4,
            Flag_UsableByFemale = 0x8,
            Flag_UsableByHuman = 0x10,
            Flag_UsableByElf = 0x20,
            Flag_UsableByDanian = 0x40,
            Flag_UsableByAll = 0x7C,
            Flag_RequiresTarget = 0x80,
            Flag_CreatesEntity = 0x100,
            Flag_Instant = 0x200,
            Flag_NotRandomGenerated = 0x400,
            Flag_NotGeneratedInShops = 0x800,
            Flag_ChangeWhenUsed = 0x1000,
            Flag_ForceSameLevel = 0x2000,
            NumResistances = 7,
        };

        CItem() { Reset(); }
        ~CItem() override;
        CItem(const CItem&) = delete;
        CItem& operator=(const CItem&) = delete;

        // The defaults: gold 1, icon 0xFFFF, level 0 to 20, stack 1, cooldown
        // group, creation skill, function and rune type -1, changes into
        // 0xFFFF; every list emptied. Res_Ok.
        Result Reset();
        // Reset, then the block. "flag:" words are compared in full and add
        // up; "requires:" appends a skill requirement from its line alone
        // (skill -1 when the name is unknown); "cooldown:" takes the group
        // whose name is the whole first word of the rest; "zone:" sets a bit
        // 0-31 and ignores other values. Res_Ok.
        Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
        // The fixed order of the files; "requires:" lines carry no block (a
        // block there would end the variation when it is read back), and
        // requirements of an unknown skill are not written.
        Result Save(CFile_Saver* lpSaver) override;

        unsigned long dwFlags;
        CSys_String kName;
        unsigned short wIcon;
        CSys_String kAttachmentMale;
        CSys_String kAttachmentFemale;
        CSys_String kDescription;
        unsigned long dwArmor;
        unsigned long dwDefense;
        unsigned long dwDamage;
        unsigned long dwResistances[NumResistances]; // cold, fire, electricity, acid, poison, disease, magic
        unsigned long dwGold;                        // the base value
        TPArray<CDataBase_Effect> kEffects;
        TPArray<CDataBase_Effect> kEntityEffects;
        TPArray<CDataBase_Effect> kAreaEffects;
        TPArray<CDataBase_Effect> kInstantEffects;
        TArray<CSkill> kSkillRequirements;
        unsigned long dwCooldownGroup; // Kyr_CooldownNames index, -1 none
        float fCooldownTime;
        unsigned long dwRequiredFaith;
        unsigned long dwMinLevel;
        unsigned long dwMaxLevel;
        unsigned long dwZones; // bit set
        float fWeight;
        CSys_String kEntity;
        CSys_String kAnimation;
        CSys_String kHandsEffectEntity;
        CSys_String kHandsEffectAnimation;
        CSys_String kCastingEffectEntity;
        CSys_String kCastingEffectAnimation;
        TPArray<CRequiresForCreation> kCreationRequirements;
        unsigned long dwCreationSkill; // -1 none
        unsigned long dwCreationSkillLevel;
        unsigned long dwLevelOfCreation[2];
        unsigned long dwFunction; // -1 none
        unsigned long dwFunctionArguments[2];
        unsigned long dwMaxInStack;
        unsigned short wChangesIntoCategory;
        unsigned short wChangesIntoVariation;
        CSys_String kSummons;
        unsigned long dwGuaranteedSpellLevel;
        unsigned long dwRuneType; // -1 none

    private:
        int LoadLine(CFile_Parser* lpParser, const wchar_t* lpLine);
        void SaveFlags(CFile_Saver* lpSaver) const;
        void SaveLists(CFile_Saver* lpSaver);
    };

    CDataBase_ItemCategory() { Reset(); }
    ~CDataBase_ItemCategory() override;
    CDataBase_ItemCategory(const CDataBase_ItemCategory&) = delete;
    CDataBase_ItemCategory& operator=(const CDataBase_ItemCategory&) = delete;

    // No variations, type and type id -1, modifiers {-1, -1, 0, 0}, both
    // requirements reset. Res_Ok.
    Result Reset();
    // Reset, then the block after "addbasicitem:". "type:" takes the last
    // category name that the rest begins with; "addmodifier:" names the
    // first of cost, weight, speed, damage, attack, defense, armor that the
    // rest begins with and reads its block (an unknown name's block is read
    // and dropped); the first two "requires:" blocks fill the requirements,
    // a further one is read and dropped. Res_Ok.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    Result Save(CFile_Saver* lpSaver) override;

    // The variation, or null past the end.
    CItem* GetVariation(unsigned long dwVariation) const { return kVariations.Get(dwVariation); }
    unsigned long GetNumVariations() const { return kVariations.GetNumItems(); }

    TPArray<CItem> kVariations;
    unsigned long dwType;   // category number, -1 unset
    unsigned long dwTypeID; // -1 unset
    SModifier kModifiers[NumModifiers];
    CDataBase_ResourceRequirement kRequirements[NumRequirements];

private:
    void LoadModifier(CFile_Parser* lpParser, const wchar_t* lpName);
};

// The record that racial materials, special and set modifiers share: a name,
// the categories it may be given to, 51 values and the item levels it may be
// given at.
class ULMEX_KYR_API CDataBase_ItemTemplate_Modifier : public CFile_IOObject
{
public:
    enum
    {
        NumValues = 51,
        NumFamilies = 8,
        // Value indexes, in stored order.
        Value_Armor = 0,
        Value_Defense,
        Value_Attack,
        Value_Damage,
        Value_Speed,
        Value_Weight,
        Value_Cost,
        Value_Strength,
        Value_Dexterity,
        Value_Vitality,
        Value_Intelligence,
        Value_Charisma,
        Value_ColdResistance, // then fire, electricity, acid, poison, disease, magic
        Value_AttackVs = 19,  // eight each, humanoids ... undead
        Value_ArmorVs = 27,
        Value_DefenseVs = 35,
        Value_DamageVs = 43,
        // The values a racial material reads and writes (armor ... cost).
        NumRacialValues = 7,
    };

    CDataBase_ItemTemplate_Modifier() { Reset(); }
    ~CDataBase_ItemTemplate_Modifier() override {}

    // Name empty, no categories, values 0, levels 0 to 20. Res_Ok.
    virtual Result Reset();
    // Reset, then the block: "name:", "applies_to:" (every category name
    // that the rest begins with adds its bit; lines add up), the first
    // GetNumLoadedValues() value keys "%d", "level:" "%u %u". Res_Ok.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    // "name:", "applies_to:" per category in category order, the values it
    // reads, "level:". Res_Error when the block cannot be opened.
    Result Save(CFile_Saver* lpSaver) override;

    // The key of value i ("armor:" ... "damage_vs_undead:"), null past 50.
    static const wchar_t* GetValueKey(unsigned long dwIndex);
    // Whether the template may be given to an item of the category at the level.
    int Fits(unsigned long dwCategory, unsigned long dwLevel) const;

    CSys_String kName;
    CDataBase_Flags kAppliesTo; // bit c: items of category c
    int iValues[NumValues];
    unsigned long dwMinLevel;
    unsigned long dwMaxLevel;

protected:
    // How many values the kind reads and writes (all, or the first seven).
    virtual unsigned long GetNumStoredValues() const { return NumValues; }
    // A line that only the kind knows; 1 when it took it.
    virtual int LoadExtraLine(const wchar_t*) { return 0; }
    virtual void SaveExtraLines(CFile_Saver*) const {}
};

class ULMEX_KYR_API CDataBase_ItemTemplate_Special : public CDataBase_ItemTemplate_Modifier
{
};

// Racial materials read and write only armor ... cost and "level:"; their
// other values stay 0.
class ULMEX_KYR_API CDataBase_ItemTemplate_RacialMaterial : public CDataBase_ItemTemplate_Modifier
{
protected:
    unsigned long GetNumStoredValues() const override { return NumRacialValues; }
};

// Set modifiers also list the items of their set ("set_component:" "%u",
// written last).
class ULMEX_KYR_API CDataBase_ItemTemplate_Set : public CDataBase_ItemTemplate_Modifier
{
public:
    Result Reset() override;

    TArray<unsigned long> kSetComponents;

protected:
    int LoadExtraLine(const wchar_t* lpLine) override;
    void SaveExtraLines(CFile_Saver* lpSaver) const override;
};
