// A level on a fixture map for the level's tests: a map of 48 m sectors
// (3 x 2 unless a test asks otherwise), the level created on it without
// devices, a recording parent, and level files written from a short table
// of instances. Later tests extend it with their own systems.
#pragma once

#include "ulmex_kyr_level.h"
#include "ulmex_kyr_test_records.h"
#include "ulmex_kyr_test_terrain.h"
#include "ulmex_kyr_test_world.h"

#include "core_test_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kyrtest
{
// One instance of a level file.
struct SInstance
{
    std::wstring kComposite;
    float x, z;
    std::wstring kName;
    std::wstring kScript;
    std::vector<std::wstring> kFlags;
};

inline std::wstring Float(float f)
{
    wchar_t szText[64];
    _snwprintf(szText, 64, L"%f", static_cast<double>(f));
    return szText;
}

// The block of one instance as the level's Save writes it (at depth 1).
inline std::wstring InstanceBlock(const SInstance& k)
{
    std::wstring t = L"\taddcompositeinstance:\n\t\t{\n\t\taddvs:\n\t\t\t{\n\t\t\tdata: " + Float(k.x) + L" " +
                     Float(0.0f) + L" " + Float(k.z) + L" " + Float(1) + L" " + Float(0) + L" " + Float(0) + L" " +
                     Float(0) + L" " + Float(1) + L" " + Float(0) + L" " + Float(0) + L" " + Float(0) + L" " +
                     Float(1) + L"\n\t\t\t}\n\t\taddcompositefile: " + k.kComposite + L"\n\t\taddname: " + k.kName +
                     L"\n\t\taddguid: 00000000-0000-0000-0000-000000000000\n";
    if (!k.kScript.empty())
        t += L"\t\taddscript: " + k.kScript + L"\n";
    for (const std::wstring& kFlag : k.kFlags)
        t += L"\t\taddflag: " + kFlag + L"\n";
    return t + L"\t\t}\n";
}

// A level file: the optional level script, then the instances.
inline std::wstring LevelText(const std::vector<SInstance>& kInstances, const std::wstring& kScript = L"")
{
    std::wstring t = L"\t{\n";
    if (!kScript.empty())
        t += L"\taddscript: " + kScript + L"\n";
    for (const SInstance& k : kInstances)
        t += InstanceBlock(k);
    return t + L"\t}\n";
}

// The root (in its sector's list) that holds the instance's tree; the
// instance itself keeps the tree's first node.
inline CKyr_Level::EntityNode* RootOf(CKyr_Level& kLevel, const CKyr_Entity* lpInstance)
{
    for (unsigned long r = 0; r < 64; ++r)
        for (unsigned long c = 0; c < 64; ++c)
        {
            auto* lpSector = kLevel.GetSector(c, r);
            for (CKyr_Level::EntityNode* lpRoot = lpSector ? lpSector->lpEntities : nullptr; lpRoot;
                 lpRoot = lpRoot->lpNext)
                if (CKyr_Level::GetRootOwner(lpRoot) == lpInstance)
                    return lpRoot;
        }
    return nullptr;
}

// The level of the tests on its map, its parent recording the messages.
class LevelFixture : public ::testing::Test
{
protected:
    void SetUp() override { MakeLevel(3, 2); }
    void MakeLevel(int iColumns, int iRows)
    {
        terraintest::MakeMap(kMap, 16 * iColumns, 16 * iRows, 3.0f, 16);
        kLevel.SetParent(&kParent);
        ASSERT_EQ(kLevel.Create(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &kMap, nullptr), Res_Ok);
    }
    Result Load(const std::wstring& kText) { return LoadText(kLevel, kText); }
    CKyr_Entity* Instance(unsigned long i) { return kLevel.GetIndexedEntity(i); }

    CKyr_WorldInitData kMap;
    CKyr_Level kLevel;
    CRecordingParent kParent;
};

// The sample composite files of the run folder.
inline const wchar_t* Prop() { return L"entities\\prop.entity"; }
inline const wchar_t* Gem() { return L"entities\\gem.entity"; }
inline const wchar_t* AllComponents() { return L"entities\\all_components.entity"; }
} // namespace kyrtest
