// Tests of the level's dynamic entities: a level on a 2 x 2 sector map with
// an animation system, a creature manager and a recording parent, whose
// pools the tests can count; the committed sample creatures and entities.
#pragma once

#include "ulmex_kyr_level.h"

#include "ulmex_kyr_test_filemanager.h"
#include "ulmex_kyr_test_terrain.h"
#include "ulmex_kyr_test_world.h"

#include "core_animation_system.h"
#include "core_file_parser.h"
#include "core_file_saver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace kyrtest
{
const wchar_t* const StatesCreature = L"gamedata\\kyr\\creatures\\tests\\animation_states.creature";
const wchar_t* const MaleCreature = L"gamedata\\kyr\\creatures\\templates\\male_normal.creature";
const wchar_t* const FemaleCreature = L"gamedata\\kyr\\creatures\\templates\\female_normal.creature";
const wchar_t* const WolfCreature = L"gamedata\\kyr\\creatures\\level_a\\monsters\\forest_wolf\\male_a.creature";
const unsigned long long NoID = CKyr_DynamicEntity::NoID;

inline bool Near(const CMath_Vector3& a, const CMath_Vector3& b, float fTolerance = 1e-4f)
{
    return std::fabs(a.x - b.x) <= fTolerance && std::fabs(a.y - b.y) <= fTolerance &&
           std::fabs(a.z - b.z) <= fTolerance;
}

// The UTF-16 text a saver wrote into a parser, without its mark.
inline std::wstring WrittenText(CFile_Parser& kTarget)
{
    const unsigned char* p = kTarget.GetData();
    std::wstring kText;
    for (unsigned long i = 2; i + 1 < kTarget.GetSize(); i += 2)
        kText += static_cast<wchar_t>(p[i] | (p[i + 1] << 8));
    return kText;
}

// What a record (anything with Save(CFile_Saver*)) saves, as text.
template <class T> std::wstring SavedText(T& k)
{
    CFile_Parser kTarget;
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kTarget, 0);
    k.Save(&kSaver);
    kSaver.Close();
    return WrittenText(kTarget);
}

// The level with its pools in reach.
class CTestLevel : public CKyr_Level
{
public:
    using CKyr_Level::kAIFactory;
    using CKyr_Level::kCreatureFactory;
    using CKyr_Level::kEffectFactory;
    using CKyr_Level::kGravityPointFactory;
    using CKyr_Level::kScheduledSounds;
    using CKyr_Level::MoveTime_AI;

    unsigned long FreeRoots() { return GetEntityManager()->GetIndustry()->kEntities.GetNumFree(); }
    unsigned long FreeMeshes() { return GetEntityManager()->GetIndustry()->kMeshes.GetNumFree(); }
    unsigned long FreeEntityNodes()
    {
        return kCreatureFactory.GetNumFree() + kAIFactory.GetNumFree() + kEffectFactory.GetNumFree() +
               kGravityPointFactory.GetNumFree();
    }
};

class CDynamicLevel
{
public:
    CDynamicLevel()
    {
        kCreatures.SetAnimationSystem(&kAnimations);
        terraintest::MakeMap(kInit, 32, 32, 3.0f, 16);
        lpLevel.reset(new CTestLevel);
        lpLevel->Create(nullptr, nullptr, nullptr, nullptr, nullptr, &kAnimations, nullptr, &kInit, &kCreatures);
        lpLevel->SetParent(&kParent);
    }
    ~CDynamicLevel() { lpLevel.reset(); }

    static CMath_VectorSpace At(float x, float y, float z)
    {
        CMath_VectorSpace vs;
        vs.Reset();
        vs.kPosition = CMath_Vector3(x, y, z);
        return vs;
    }
    // A creature of the database at (x, 0, z); null when it was not made.
    CKyr_DynamicEntity* Creature(const wchar_t* lpPath, unsigned long long qwID, float x = 0.0f, float z = 0.0f)
    {
        CMath_VectorSpace vs = At(x, 0.0f, z);
        if (lpLevel->AddDynamicEntityFromDataBase(lpPath, qwID, vs) != Res_Ok)
            return nullptr;
        return lpLevel->GetDynamicEntityByID(qwID);
    }
    // A plain entity of an entity file.
    CKyr_DynamicEntity* Entity(const wchar_t* lpFile, unsigned long long qwID, int bTimed = 0)
    {
        TGraph<CSys_DataNode> kGraph;
        kGraph.LoadFromFile(lpFile, nullptr);
        CMath_VectorSpace vs = At(0.0f, 0.0f, 0.0f);
        return lpLevel->AddDynamicEntity(kGraph, qwID, vs, bTimed);
    }
    // The record of an entity as text.
    std::wstring Saved(CKyr_DynamicEntity* lpEntity)
    {
        CFile_Parser kTarget;
        CFile_Saver kSaver;
        kSaver.SaveToMemory(&kTarget, 0);
        lpLevel->SaveDynamicEntityToSaver(&kSaver, lpEntity);
        kSaver.Close();
        return WrittenText(kTarget);
    }
    // Loads a record from text (UTF-16 with its mark); the parser is given
    // back so that tests can see what was consumed.
    CKyr_DynamicEntity* Load(const std::wstring& kText, CFile_Parser& kParser)
    {
        const unsigned char kMark[2] = {0xFF, 0xFE};
        kParser.AddMemory(kMark, 2);
        kParser.AddMemory(kText.data(), static_cast<unsigned long>(kText.size() * sizeof(wchar_t)));
        CKyr_DynamicEntity* lpOut = nullptr;
        EXPECT_EQ(lpLevel->LoadDynamicEntityFromParser(&kParser, nullptr, &lpOut), Res_Ok);
        return lpOut;
    }
    CKyr_DynamicEntity* Load(const std::wstring& kText)
    {
        CFile_Parser kParser;
        return Load(kText, kParser);
    }

    CScopedFileManager kFiles;
    CEngine_Animation_System kAnimations;
    CDataBase_CreatureManager kCreatures;
    CKyr_WorldInitData kInit;
    CRecordingParent kParent;
    std::unique_ptr<CTestLevel> lpLevel;
};

class DynamicLevelTest : public ::testing::Test, public CDynamicLevel
{
};
} // namespace kyrtest
