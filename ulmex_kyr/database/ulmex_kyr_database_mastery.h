// Mastery templates (the character's special abilities, in trees by mastery
// type) and mastery types, one "addmastery:" or "addmasterytype:" block
// each in gamedata\kyr\game_rules\masteries.txt. The rules read them into
// two tables; nothing here acts on them.
#pragma once

#include "ulmex_kyr_api.h"

#include "core_file_ioobject.h"
#include "core_system_string.h"

// One mastery.
class ULMEX_KYR_API CDataBase_SkillTemplate : public CFile_IOObject
{
public:
    CDataBase_SkillTemplate() { Reset(); }
    ~CDataBase_SkillTemplate() override {}

    // Name empty, icon, position, type, level and requires -1, maximum level
    // and the further value 0. Res_Ok.
    Result Reset();
    // Reset, then the block; "type:" is compared in full with the mastery
    // type names (Kyr_MasteryTypeNames) and the last match wins. Res_Ok.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    // "type:" only for a set type, "requires:" only when set. Res_Error when
    // the block cannot be opened.
    Result Save(CFile_Saver* lpSaver) override;

    CSys_String kName;
    unsigned long dwIcon;
    unsigned long dwColumn; // the place in the mastery tree
    unsigned long dwRow;
    unsigned long dwType; // mastery type number, -1 none
    unsigned long dwLevel;
    unsigned long dwMaxLevel;
    unsigned long dwValue;    // not stored
    unsigned long dwRequires; // the mastery to learn first, -1 none
};

// One mastery type.
class ULMEX_KYR_API CDataBase_SkillGroupTemplate : public CFile_IOObject
{
public:
    CDataBase_SkillGroupTemplate() { Reset(); }
    ~CDataBase_SkillGroupTemplate() override {}

    // Texts empty, no categories, no cooldown group. Res_Ok.
    Result Reset();
    // Reset, then the block; every "requiresinhanditem:" line whose rest
    // equals a category name adds that category; "cooldown:" is compared in
    // full with the cooldown group names. Res_Ok.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    // One "requiresinhanditem:" line per category in category order, and
    // "cooldown:" when set. Res_Error when the block cannot be opened.
    Result Save(CFile_Saver* lpSaver) override;

    // Whether items of the category are required in hand; 0 for categories
    // past the last.
    int RequiresInHand(unsigned long dwCategory) const;

    CSys_String kName;
    CSys_String kAlias;
    CSys_String kBackground;
    // Bit c: items of category c are required in hand. 64 bits, so that
    // every one of the 37 categories has a bit of its own.
    unsigned long long qwRequiresInHandItems;
    unsigned long dwCooldown; // action cooldown kind, -1 none
};
