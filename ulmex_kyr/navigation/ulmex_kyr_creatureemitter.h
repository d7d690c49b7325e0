// A creature emitter: a placed spawner of a level, stored inside level.ai.
// It names the creature file and script its creature gets, the patrol path,
// the teleport and spawn locations, and the actions taken when its creature
// is hurt. The world does the spawning (ulmex_kyr_world_emitters.cpp); the
// emitter only holds the record and its file form.
#pragma once

#include "ulmex_kyr_api.h"

#include "core_file_ioobject.h"
#include "core_math_vectorspace.h"
#include "core_system_string.h"
#include "core_templates.h"
#include "ulmex_kyr_database_creaturehandle.h"

class ULMEX_KYR_API CKyr_CreatureEmitter : public CFile_IOObject
{
public:
    enum
    {
        Flag_HiddenOnMinimap = 1,
        Flag_Unique = 2,
        Flag_AttackHidden = 4,
        Flag_ScriptSpawn = 8,
        Flag_Static = 0x10
    };
    enum
    {
        NameLength = 128
    };

    // What happens when the emitter's creature is hurt past a threshold.
    struct ULMEX_KYR_API SOnDamage
    {
        enum
        {
            Action_RandomTeleport = 0,
            Action_LocationTeleport = 1,
            Action_SpawnCreature = 2,
            Action_SpawnCreatureOnAnyDamage = 3
        };

        SOnDamage();
        // Keys in any order up to the block's "}"; an unknown action word
        // leaves the action as it was.
        Result Load(CFile_Parser* lpParser);
        Result Save(CFile_Saver* lpSaver) const;

        int iHealth; // "health:": fires when the health drops past it
        unsigned long dwAction;
        int iParameter;         // "param:": a location index
        CSys_String kEntity;    // "entity:": effect entity shown at the creature
        CSys_String kAnimation; // "animation:": the effect entity's animation
        CSys_String kObject;    // "object:": the creature file spawned
    };

    CKyr_CreatureEmitter();
    ~CKyr_CreatureEmitter() override;
    // Copies every field, the on-damage records as new records.
    CKyr_CreatureEmitter(const CKyr_CreatureEmitter& kOther);
    CKyr_CreatureEmitter& operator=(const CKyr_CreatureEmitter& kOther);

    // Empties the path, the locations and the on-damage records, then reads
    // the keys in any order. Missing numbers keep the field's value; unknown
    // flag words are ignored; the name keeps 127 characters.
    Result Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback) override;
    // Writes the block; Res_Error when it cannot be opened.
    Result Save(CFile_Saver* lpSaver) override;
    Result Create() { return Res_Ok; }
    Result MoveTime(float) { return Res_Ok; }

    const wchar_t* GetName() const { return szName; }
    Result SetName(const wchar_t* lpName);

    CDataBase_CreatureHandle hHandle;   // kept and copied; not used by spawning
    unsigned long dwAIGroup;            // "setaigroup:", 0xFFFFFFFF by default
    CMath_VectorSpace kVectorSpace;     // "addvs:": the spawn placement
    CDataBase_CreatureHandle hCreature; // the definition, loaded on first spawn
    CSys_String kCreatureFile;          // "setcreature:"
    CSys_String kScript;                // "setscript:", empty = none
    TArray<CMath_Vector3> kPath;        // "addpath:": the patrol route
    unsigned long dwFlags;              // Flag_...
    float fLastKillTime;                // world clock of the last death
    int iMaximum;                       // "max_creatures_spawned:", -1 = not set
    unsigned long dwKills;              // "total_creatures_spawned:", read only
    float fReserved;                    // 10.0; copied, not read
    wchar_t szName[NameLength];         // "setname:"
    TArray<CMath_Vector3> kLocations;   // "addlocation:": teleport and spawn points
    TPArray<SOnDamage> kOnDamage;       // "addondamage:"

private:
    void LoadLine(CFile_Parser* lpParser, const wchar_t* lpLine);
    void LoadPath(CFile_Parser* lpParser);
    void CopyFrom(const CKyr_CreatureEmitter& kOther);
};
