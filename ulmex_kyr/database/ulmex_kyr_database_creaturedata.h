// The statistics of one creature or character: name, appearance, race and
// gender, level, abilities, health and mana, the values the rules compute,
// resistances, skills, action cooldowns, gold, equipped and carried items,
// item pages and skill-bar shortcuts. Creature templates, dynamic entities
// and the player's character each carry one; save games and user accounts
// store it as one block.
//
// The record keeps pointers to the dynamic entity that carries it and to
// that entity's world; it never dereferences them, and reaches the world
// only through the world link (ulmex_kyr_database_worldlink.h).
//
// A record holds 1,070 item instances (about 430 KB): make it on the heap.
#pragma once

#include "ulmex_kyr_api.h"

#include "ulmex_kyr_database_iteminstance.h"
#include "ulmex_kyr_database_names.h"
#include "ulmex_kyr_database_worldlink.h"

#include "core_math_color.h"

class CFile_Parser;
class CFile_Saver;
class CFile_IOCallback;
class CDataBase_Rules;

// A skill-bar entry: what it uses (for items the slot) and its kind (0 a
// carried slot, 1 an equipped slot, further kinds the skill bar's own).
// Both -1 is empty.
struct SDataBase_Shortcut
{
    SDataBase_Shortcut() : dwFirst(0xFFFFFFFF), dwSecond(0xFFFFFFFF) {}
    SDataBase_Shortcut(unsigned long dwFirstValue, unsigned long dwSecondValue)
        : dwFirst(dwFirstValue), dwSecond(dwSecondValue)
    {
    }
    unsigned long dwFirst;
    unsigned long dwSecond;
};

class ULMEX_KYR_API CDataBase_CreatureData
{
public:
    enum
    {
        NameLength = 128,
        NumResistances = 7, // cold, fire, electricity, acid, poison, disease, magic
        NumActiveItems = 20,
        NumItemPages = 15,
        NumPageSlots = 70,
        NumItems = NumItemPages * NumPageSlots, // 1050
        NumShortcuts = 50,
        // Page 0's usable slots of a fresh record, and of a loaded one whose
        // block has no page counts.
        FreshPageSlots = 14,
        LoadedPageSlots = 42,
    };

    // Defaults (Reset); entity and world null.
    CDataBase_CreatureData();
    ~CDataBase_CreatureData();

    // Every stored and computed field to its default; the entity and world
    // pointers stay. Res_Ok.
    Result Reset();
    // The stored block (fixed key order). Res_Error when it cannot be opened.
    Result Save(CFile_Saver* lpSaver);
    // Reset, then the block. Unknown lines and values that do not scan are
    // ignored, as are slot, page and shortcut indexes out of range; an item
    // block after an ignored slot is read and dropped. Res_Ok.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback);

    int GetHealth() const { return iHealth; }
    int GetMana() const { return iMana; }
    int GetManaMax() const { return iManaMax; }
    // Clamped to 0 ... maximum health. Res_Ok.
    Result SetHealth(int iValue);
    // Clamped to 0 ... maximum mana. Res_Ok.
    Result SetMana(int iValue);
    // 1 for a value of 0 or less; the current mana stays. Res_Ok.
    Result SetManaMax(int iValue);
    // Health + delta clamped to 0 ... maximum; with both world and entity
    // set the world hears (entity, old, new). Res_Ok.
    Result AddHealth(int iDelta);
    // Mana + delta clamped to 0 ... maximum; no report. Res_Ok.
    Result AddMana(int iDelta);
    // Remaining time and length of one cooldown kind; Res_Error and no
    // change for a kind above 26.
    Result SetActionCooldown(unsigned long dwKind, float fSeconds);
    // 1 when an equipped item is cursed with this curse type, else 0.
    int IsCursed(unsigned long dwCurseType) const;
    // Copies the rules' working set (name, appearance, level, abilities,
    // health, mana, computed values, gold, intervals, pointers, race, gender,
    // morale ...); resistances, cooldowns, items, page counts, shortcuts and
    // skills stay the target's. Res_Ok.
    Result CreateCopyFrom(const CDataBase_CreatureData& kSource);
    // Loads ahead of time the files the character's appearance will need:
    // the attachment files of the equipped items (and the entities their
    // attachment graphs name) and the head and hair files of the record's
    // race and gender, each kept in FileManager with a count of 2. Nothing
    // without rules; a missing file is skipped. Res_Ok. (Built with the
    // rules, whose item templates it reads.)
    Result PrecacheAttachments(CDataBase_Rules* lpRules);

    // An item slot is occupied while its instance has a template.
    static bool IsOccupied(const CDataBase_ItemInstance& kItem) { return !kItem.IsEmpty(); }

    wchar_t szName[NameLength];
    int iHead; // -1 none
    int iHair; // -1 none
    CMath_Color kHeadColor;
    CMath_Color kHairColor;
    int iLevel;
    int iExperience;
    int iExperienceWhenKilled;
    int iStrength;
    int iDexterity;
    int iVitality;
    int iIntelligence;
    int iCharisma;
    int iAbilityPoints;
    int iFamily; // "settype:", -1 none
    int iSize;   // -1 none
    float fScale;
    float fMovementSpeed;
    float fAttackSpeed;
    int iHealth;
    int iHealthMax;
    int iMana; // the rules' faith
    int iManaMax;
    int iAttack; // computed by the rules from here on
    int iArmor;
    int iDefense;
    int iMinDamage;
    int iMaxDamage;
    int iResistances[NumResistances];
    float fCooldowns[Kyr_NumCooldowns];       // remaining
    float fCooldownLengths[Kyr_NumCooldowns]; // length
    int iGold;
    CDataBase_ItemInstance kActiveItems[NumActiveItems]; // by equipment slot
    CDataBase_ItemInstance kItems[NumItems];             // page p: slots 70 p ... 70 p + 69
    int iActiveItemSlots[NumItemPages];                  // usable slots per page
    SDataBase_Shortcut kShortcuts[NumShortcuts];
    float fHealthUpdateTime;
    float fManaUpdateTime;
    int bWeaponsSheathed;
    float fAdditionalAwareness;
    // Seconds the creature keeps to the player after a taunt; not stored.
    float fTauntTime;
    // Set when the creature's tree lost parts (detached bones): its next
    // attack rebuilds the equipment models. Not stored; 0 after Reset.
    int bAttachmentsChanged;
    unsigned short wSkillPoints;
    CKyr_DynamicEntity* lpEntity; // set by the world
    CKyr_World* lpWorld;          // set by the world
    unsigned char cRace;          // Kyr_Race_..., 0xFF none
    unsigned char cGender;        // Kyr_Gender_..., 0xFF none
    unsigned char cMorale;        // percent
    unsigned char cSkills[Kyr_NumSkills];

private:
    // Every field of Reset but the item instances.
    void ResetValues();
    void SaveItems(CFile_Saver* lpSaver);
    void LoadItem(CFile_Parser* lpParser, CFile_IOCallback* lpCallback, const wchar_t* lpRest,
                  CDataBase_ItemInstance* lpSlots, unsigned long dwSlots);
};
