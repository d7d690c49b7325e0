// Helpers of the tests of the game's node groups on the world harness: the
// objects of a script instance by index, the counters of a sample script
// made with counted_chain (tools/make_sample_scripts.py), a level entity by
// its ID, one node compiled first and then run from a chosen point of the
// C runtime's random sequence, and the loudness of each channel of captured
// sound.
#pragma once

#include "ulmex_kyr_scripting_test_world.h"

#include "core_test_sounddevice.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace kyrscripttest
{
typedef CScript_Entity::EntityNode EntityNode;

template <class T> T* ObjectAt(CEngine_ScriptData* lpData, unsigned long i)
{
    void* lpSlot = lpData ? lpData->GetObjectW(i, nullptr) : nullptr;
    if (!lpSlot || static_cast<CEngine_ScriptObjectType*>(lpSlot)->GetTypeID() != T::dwTypeID)
        return nullptr;
    return ScriptObjectFromSlot<T>(lpSlot);
}

// The values of the Ints from object dwFirst on (-1000 for a missing one).
inline std::vector<int> Counters(CEngine_ScriptData* lpData, unsigned long dwFirst, unsigned long dwCount)
{
    std::vector<int> k;
    for (unsigned long i = 0; i < dwCount; ++i)
    {
        CScript_Int* lpInt = ObjectAt<CScript_Int>(lpData, dwFirst + i);
        k.push_back(lpInt ? lpInt->GetInt() : -1000);
    }
    return k;
}

// A level entity's node and its instance record.
struct SLevelEntity
{
    EntityNode* lpNode = nullptr;
    CKyr_Entity* lpInstance = nullptr;
};
inline SLevelEntity LevelEntity(const wchar_t* lpID)
{
    SLevelEntity k;
    k.lpNode = CScriptTestWorld::Get().Level()->GetEntityByID(lpID, &k.lpInstance);
    return k;
}

// Compiles the node, seeds the runtime's rand() and runs it: the node sees
// the sequence that srand(dwSeed) starts. The flow output reached, or Ended.
inline int RunSeeded(CNodeRun& kRun, const std::wstring& kNode, const std::vector<SInput>& kInputs, unsigned int dwSeed)
{
    RecordedOutput() = Ended;
    if (kRun.Compile(kNode, kInputs) != Res_Ok)
        return Ended;
    srand(dwSeed);
    kRun.kSystem.ExecuteFunction(kRun.Data(), kRun.kSystem.GetRegisteredEventIndex(L"Level Loaded"), 0);
    for (int i = 0; i < 200 && RecordedOutput() == Ended && kRun.kSystem.GetNumExecutableContexts(); ++i)
        kRun.kSystem.MoveTime(0.05f);
    return RecordedOutput();
}

// A sample script's "Level Loaded" run by the world's script system alone
// (the world does not tick) until the condition on its data holds, at most
// 10 s of script time.
template <class F> std::unique_ptr<CSampleScript> RunSample(const wchar_t* lpPath, F kDone)
{
    CScriptTestWorld& w = CScriptTestWorld::Get();
    std::unique_ptr<CSampleScript> lpScript = w.RunScript(lpPath, L"Level Loaded");
    for (int i = 0; i < 200 && lpScript->Data() && !kDone(lpScript->Data()); ++i)
        w.Scripts().MoveTime(0.05f);
    return lpScript;
}

// The sum of the counters of a sample's last step.
inline int Sum(const std::vector<int>& k)
{
    int i = 0;
    for (int v : k)
        i += v;
    return i;
}

// The mean absolute sample of each channel of captured 32-bit float stereo
// frames.
struct SLoudness
{
    double dLeft = 0.0, dRight = 0.0;
};
inline SLoudness Loudness(const std::string& kBytes)
{
    SLoudness k;
    const size_t dwFrames = kBytes.size() / 8;
    for (size_t i = 0; i < dwFrames; ++i)
    {
        float f[2];
        std::memcpy(f, kBytes.data() + i * 8, 8);
        k.dLeft += std::fabs(f[0]);
        k.dRight += std::fabs(f[1]);
    }
    if (dwFrames)
    {
        k.dLeft /= static_cast<double>(dwFrames);
        k.dRight /= static_cast<double>(dwFrames);
    }
    return k;
}
} // namespace kyrscripttest
