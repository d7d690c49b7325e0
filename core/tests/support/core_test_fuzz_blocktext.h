// Fuzzing of block text loaders: seeds written by the objects' own Save,
// each also in 8-bit form, mutated with the format's keywords; every mutant
// is loaded into a fresh object and saved again, within the time and memory
// bounds of core_test_fuzz.h.
#pragma once

#include "core_file_ioobject.h"
#include "core_file_parser.h"
#include "core_file_saver.h"

#include "core_test_fuzz.h"

#include <string>
#include <vector>

namespace fuzztest
{
// What an object writes of itself, UTF-16 with its mark.
inline Bytes Written(CFile_IOObject& kObject)
{
    CFile_Parser kTarget;
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kTarget, 0);
    kObject.Save(&kSaver);
    kSaver.Close();
    return Bytes(kTarget.GetData(), kTarget.GetData() + kTarget.GetSize());
}

// The same text as 8-bit characters without a mark (the low byte of each).
inline Bytes EightBit(const Bytes& kWide)
{
    Bytes k;
    for (size_t i = kWide.size() >= 2 && kWide[0] == 0xFF && kWide[1] == 0xFE ? 2 : 0; i + 1 < kWide.size(); i += 2)
        k.push_back(kWide[i]);
    return k;
}

// Keywords and values that stress the block readers, as UTF-16 without mark.
inline std::vector<Bytes> BlockFragments(const std::vector<std::wstring>& kMore)
{
    std::vector<std::wstring> kTexts = {L"{", L"}", L"\r\n", L"\n", L"\r", L"\t", L" ", L"addkey: ", L"addfolder: ",
                                        L"addnode: 1 2 3 4 5", L"addbnodes: 4000000000", L"addbnodes: 3\r\n", L"1e39",
                                        L"-1", L"4294967297", L"nan", L">", L"\\", L"/", L"//", std::wstring(3000, L'x')};
    kTexts.insert(kTexts.end(), kMore.begin(), kMore.end());
    std::vector<Bytes> k;
    for (const std::wstring& kText : kTexts)
    {
        k.push_back(Wide(kText, false));
        k.push_back(Narrow(std::string(kText.begin(), kText.end())));
    }
    return k;
}

// Loads dwCount mutants into fresh objects made by fnMake and saves them
// again; false when a bound was passed.
template <class Make>
bool FuzzBlockText(unsigned int dwSeed, std::vector<Bytes> kSeeds, const std::vector<std::wstring>& kKeywords,
                   size_t dwCount, Make fnMake)
{
    const size_t dwWritten = kSeeds.size();
    for (size_t i = 0; i < dwWritten; ++i)
        kSeeds.push_back(EightBit(kSeeds[i]));
    CMutator kMutator(dwSeed, kSeeds, BlockFragments(kKeywords));
    CBounds kBounds;
    for (size_t i = 0; i < dwCount; ++i)
    {
        const Bytes kInput = kMutator.Next();
        kBounds.Begin();
        {
            CFile_Parser kParser;
            kParser.AddMemory(kInput.data(), static_cast<unsigned long>(kInput.size()));
            auto lpObject = fnMake();
            lpObject->Load(&kParser, nullptr);
            Written(*lpObject);
        }
        if (!kBounds.End(i))
            return false;
    }
    return true;
}
} // namespace fuzztest
