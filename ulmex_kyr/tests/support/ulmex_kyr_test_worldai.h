// Tests of the creature AI and combat on a world assembled by hand: a level
// on a 2 x 2 sector map (96 m square) with the world's creature manager, an
// optional physics system, a navigation graph from level.ai text, a
// recording parent for the world's and the level's messages, every sector
// active; creatures read from creature files written into a scratch folder
// (a template with n attacks, whose numbers the tests then set), a local
// player without AI, and the pass run tick by tick. Free of the test
// framework: the AI benchmark builds its scenes with it too.
#pragma once

#include "ulmex_kyr_world.h"

#include "core_animation_system.h"
#include "core_system_console.h"
#include "core_test_files.h"
#include "ulmex_kyr_test_creatures.h"
#include "ulmex_kyr_test_filemanager.h"
#include "ulmex_kyr_test_navigation.h"
#include "ulmex_kyr_test_terrain.h"
#include "ulmex_kyr_test_world.h"
#include "ulmex_physics_system.h"

#include <memory>
#include <string>
#include <vector>

namespace kyrtest
{
// The world with its protected parts in reach.
class CAITestWorld : public CKyr_World
{
public:
    using CKyr_World::_AI_Attack;
    using CKyr_World::_AI_Chase;
    using CKyr_World::_AI_WalkToWaypoint;
    using CKyr_World::_Combat_ApplyOnHitEffects;
    using CKyr_World::_Combat_BloodColour;
    using CKyr_World::_Combat_BloodDecals;
    using CKyr_World::_Missile_Home;
    using CKyr_World::_RunEvents;
    using CKyr_World::bInitialized;
    using CKyr_World::kActiveSectors;
    using CKyr_World::kAIGrid;
};

// The recording parent that also keeps a copy of the attack results of
// messages 19 (an attack was resolved) and 20 (a kill).
class CCombatParent : public CRecordingParent
{
public:
    Result HandleMessage(CSys_NodeObject* lpSender, unsigned long dwType, unsigned long dwParameter,
                         void* lpData) override
    {
        if ((dwType == 19 || dwType == 20) && lpData)
            (dwType == 19 ? kResolved : kKills).push_back(*static_cast<SKyr_AttackResult*>(lpData));
        return CRecordingParent::HandleMessage(lpSender, dwType, dwParameter, lpData);
    }
    std::vector<SKyr_AttackResult> kResolved;
    std::vector<SKyr_AttackResult> kKills;
};

// What a test creature file holds.
struct SCreatureSpec
{
    int iAttacks = 0;         // "Creature Attack" nodes, each with one effect
    float fAwareness = 10.0f; // awareness radius
    int iGroup = 1;           // AI type
    int iType = 2;            // creature type (2: no blood)
    int iExperience = 100;    // experience when killed
    int bNoChase = 0;         // definition flag 0x10
    float fSpeed = 2.0f;      // movement speed
    // With a name: a monster of the body entities\prop.entity with one
    // detachable part of that node name and kind, one part per hit and per
    // death.
    const wchar_t* lpPart = nullptr;
    int iPartKind = 1;
};

inline std::wstring CreatureText(const SCreatureSpec& k)
{
    CCreatureFile kFile;
    const unsigned long dwCreature = kFile.NamedCreature(L"fighter");
    const unsigned long dwData = kFile.kDesign.Node(L"Creature Data");
    kFile.kDesign.Float(dwData, L"awareness_radius", k.fAwareness).Bool(dwData, L"invisible", k.bNoChase);
    kFile.kDesign.Bool(dwData, L"use_items", 0);
    const unsigned long dwAdditional = kFile.kDesign.Node(L"Additional");
    kFile.kDesign.Int(dwAdditional, L"ai_group", k.iGroup).Int(dwAdditional, L"type", k.iType);
    kFile.kDesign.Int(dwAdditional, L"experience", k.iExperience).Int(dwAdditional, L"level", 1);
    kFile.kDesign.Link(dwCreature, 3, dwAdditional);
    const unsigned long dwMovement = kFile.kDesign.Node(L"Movement");
    kFile.kDesign.Float(dwMovement, L"movementspeed", k.fSpeed).Link(dwCreature, 4, dwMovement);
    for (int i = 0; i < k.iAttacks; ++i)
    {
        const unsigned long dwAttack = kFile.kDesign.Node(L"Creature Attack");
        kFile.kDesign.Int(dwAttack, L"min_damage", 5).Int(dwAttack, L"max_damage", 5).Int(dwAttack, L"chance", 10);
        kFile.kDesign.Float(dwAttack, L"radius_min", 0.0f).Float(dwAttack, L"radius_max", 5.0f);
        const unsigned long dwSpecial = kFile.kDesign.Node(L"Special Attack");
        kFile.kDesign.Int(dwSpecial, L"chance", 100).Link(dwAttack, 0, dwSpecial);
        const unsigned long dwEffect = kFile.kDesign.Node(L"Attack Effect");
        kFile.kDesign.Int(dwEffect, L"effect_type", 0).Int(dwEffect, L"param", 1).Link(dwSpecial, 0, dwEffect);
    }
    if (k.lpPart)
    {
        // A monster (no race, no gender): rebuilt from its own body.
        kFile.kDesign.Int(dwAdditional, L"race", 255).Int(dwAdditional, L"gender", 255);
        CCreatureGraph& g = kFile.kDestruction;
        const unsigned long dwBody = g.Node(L"Creature");
        g.Text(dwBody, L"entity", L"entities\\prop.entity");
        const unsigned long dwPart = g.Node(L"Detachable Part");
        g.Text(dwPart, L"entity", k.lpPart).Int(dwPart, L"type", k.iPartKind).Link(dwPart, 0, dwBody);
        const unsigned long dwDeath = g.Node(L"Melee Death Description");
        g.Int(dwDeath, L"num_parts_min", 1).Int(dwDeath, L"num_parts_max", 1);
        g.Float(dwDeath, L"time_to_expire_min", 2.0f).Float(dwDeath, L"time_to_expire_max", 3.0f);
    }
    return kFile.Text();
}

class CAIWorld
{
public:
    explicit CAIWorld(int bPhysics = 0)
    {
        Physics_SetApplicationId("");
        if (bPhysics)
        {
            lpPhysics.reset(new CPhysics_System);
            lpPhysics->Create(CMath_Vector3(0.0f, -9.81f, 0.0f));
        }
        lpWorld.reset(new CAITestWorld);
        lpWorld->GetCreatureManager()->SetAnimationSystem(&kAnimations);
        terraintest::MakeMap(*lpWorld->GetWorldInitData(), 32, 32, 3.0f, 16);
        lpWorld->SetPhysicsSystem(lpPhysics.get());
        Level()->Create(nullptr, nullptr, lpPhysics.get(), nullptr, nullptr, &kAnimations, nullptr,
                        lpWorld->GetWorldInitData(), lpWorld->GetCreatureManager());
        Level()->SetParent(&kParent);
        Level()->SetWorld(lpWorld.get());
        Level()->SetRules(lpWorld->GetRules());
        lpWorld->SetParent(&kParent);
        lpWorld->SetConsole(&kConsole);
        lpWorld->GetAISystem()->Create(lpWorld->GetWorldInitData());
        int bChanged = 0;
        lpWorld->_ProcessSectors(CMath_Vector3(48.0f, 0.0f, 48.0f), 0.016f, bChanged);
    }
    ~CAIWorld()
    {
        lpWorld.reset();
        lpPhysics.reset();
    }
    CKyr_Level* Level() { return lpWorld->GetLevel(); }

    // A creature file in the scratch folder.
    std::wstring CreatureFile(const SCreatureSpec& kSpec, const wchar_t* lpName = L"fighter.creature")
    {
        const std::wstring kPath = kTemp.Path(lpName);
        CCreatureFile::SaveText(kPath, CreatureText(kSpec));
        return kPath;
    }
    // A creature of the file at (x, 0, z) with an AI node of its type.
    CKyr_DynamicEntity* Spawn(const std::wstring& kPath, float x, float z)
    {
        CMath_VectorSpace vs;
        vs.Reset();
        vs.kPosition = CMath_Vector3(x, 0.0f, z);
        const unsigned long long qwID = Level()->GetUniqueDynamicEntityID();
        if (Level()->AddDynamicEntityFromDataBase(kPath.c_str(), qwID, vs) != Res_Ok)
            return nullptr;
        CKyr_DynamicEntity* lpEntity = Level()->GetDynamicEntityByID(qwID);
        Level()->CreateDynamicEntityAIData(lpEntity);
        CDataBase_CreatureData& k = *lpEntity->GetCreatureData();
        k.iHealth = k.iHealthMax = 50;
        k.iMana = k.iManaMax = 50;
        return lpEntity;
    }
    // The local player: a creature without AI node and the player flag.
    CKyr_DynamicEntity* Player(const std::wstring& kPath, float x, float z)
    {
        CKyr_DynamicEntity* lpEntity = Spawn(kPath, x, z);
        Level()->RemoveDynamicEntityAIData(lpEntity);
        lpEntity->SetFlags(lpEntity->GetFlags() | CKyr_Entity::Flag_LocalPlayer);
        return lpEntity;
    }
    static void MoveTo(CKyr_DynamicEntity* lpEntity, float x, float y, float z)
    {
        lpEntity->UpdatePosition(CMath_Vector3(x, y, z), 1);
    }
    void Pass(int n = 1, float fStep = 0.016f)
    {
        for (int i = 0; i < n; ++i)
            lpWorld->MoveTime_AI(CMath_Vector3(0.0f, 0.0f, 0.0f), fStep);
    }

    CScopedFileManager kFiles;
    CTestFiles kTemp;
    CEngine_Animation_System kAnimations;
    CCombatParent kParent;
    CSys_Console kConsole;
    std::unique_ptr<CPhysics_System> lpPhysics;
    std::unique_ptr<CAITestWorld> lpWorld;
};

// Level-file text (UTF-16 with its mark) loaded into a record.
template <class O> Result LoadBlockText(O& kRecord, const std::wstring& kText)
{
    std::wstring kLines;
    for (wchar_t c : kText)
        kLines += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
    std::u16string kBytes = u"\xFEFF";
    for (wchar_t c : kLines)
        kBytes += static_cast<char16_t>(c);
    CFile_Parser kParser;
    kParser.AddMemory(kBytes.data(), static_cast<unsigned long>(kBytes.size() * 2));
    return kRecord.Load(&kParser, nullptr);
}
} // namespace kyrtest
