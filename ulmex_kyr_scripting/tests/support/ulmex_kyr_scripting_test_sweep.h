// The input sweep of a node group: every node runs many times with each
// input unconnected, of a wrong type, or an object of its declared type
// holding an awkward text (0, -1, INT_MIN, INT_MAX, NaN, +-inf, 1e9, a text
// of 3,000 characters). The combinations come from a fixed seed; each run is
// bounded in time and must end at one of the node's flow outputs or end its
// thread. The property: no crash, no hang, no output that does not exist.
#pragma once

#include "ulmex_kyr_scripting_test_run.h"

#include "core_test_fuzz.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kyrscripttest
{
inline const Lines& SweepTexts()
{
    static const Lines kTexts = {L"0",   L"-1",   L"-2147483648", L"2147483647", L"nan", L"inf",
                                 L"-inf", L"1e9", std::wstring(3000, L'7')};
    return kTexts;
}

// The registered type an input's type word names ("SoundList" labels the
// type registered as "Sound_List").
inline std::wstring RegisteredTypeOfInput(const std::wstring& kInput)
{
    std::wstring kType = InputType(kInput);
    return kType == L"SoundList" ? L"Sound_List" : kType;
}

// The sweep's text for an input: a count of decals, sprites or waves is a
// request for that much work, so its large values become 10,000.
inline std::wstring SweepTextFor(const std::wstring& kInput, const std::wstring& kText)
{
    static const Lines kCounts = {L"Num Decals - Int", L"Num Sprites - Int", L"Num Waves - Int"};
    bool bCount = false;
    for (const std::wstring& k : kCounts)
        bCount = bCount || kInput == k;
    const bool bLarge = kText == L"2147483647" || kText == L"1e9" || kText.size() > 10;
    return bCount && bLarge ? L"10000" : kText;
}

// Runs every node named with dwRuns seeded combinations (the first run of
// each node leaves every input unconnected) on the run's system and record.
inline void SweepNodes(CNodeRun& kRun, const Lines& kNodes, unsigned int dwSeed, unsigned long dwRuns = 40,
                       unsigned long dwMilliseconds = 2000)
{
    std::mt19937 kRandom(dwSeed);
    const Lines& kTexts = SweepTexts();
    fuzztest::CBounds kBounds(dwMilliseconds);
    for (const std::wstring& kNode : kNodes)
    {
        const SRecord* lpRecord = kRun.kSystem.Find(kNode);
        ASSERT_NE(lpRecord, nullptr) << "no declaration named " << std::string(kNode.begin(), kNode.end());
        Lines kDeclared = lpRecord->Inputs();
        const int iOutputs = static_cast<int>(lpRecord->Counts().dwFlowOut);
        for (unsigned long r = 0; r < dwRuns; ++r)
        {
            std::vector<SInput> kInputs;
            for (const std::wstring& kInput : kDeclared)
            {
                unsigned int dwChoice = r == 0 ? 0 : kRandom() % (kTexts.size() + 2);
                if (dwChoice == 0)
                    kInputs.push_back(SInput::None());
                else if (dwChoice == 1)
                    kInputs.push_back(SInput::Wrong());
                else
                    kInputs.push_back(
                        SInput::Of(RegisteredTypeOfInput(kInput), SweepTextFor(kInput, kTexts[dwChoice - 2])));
            }
            kBounds.Begin();
            int iOutput = kRun.Run(kNode, kInputs);
            kBounds.End(r);
            EXPECT_TRUE(iOutput == Ended || (iOutput >= 0 && iOutput < iOutputs))
                << std::string(kNode.begin(), kNode.end()) << " run " << r << " took output " << iOutput;
        }
    }
}

// The names of every function a group registers.
inline Lines GroupNodes(PFN_Group lpGroup)
{
    CRecordingScriptSystem kSystem;
    lpGroup(kSystem, nullptr, 1);
    Lines kNames;
    for (const SRecord* k : kSystem.OfKind(Kind_Function))
        kNames.push_back(k->Name());
    return kNames;
}
} // namespace kyrscripttest
