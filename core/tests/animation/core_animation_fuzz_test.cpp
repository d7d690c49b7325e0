// Mutated animation files, read as channel-set data and in the set's own
// block form: each read gives a set (possibly empty) whose every channel
// evaluates to a value at any time, and never crashes or hangs.
#include "core_animation_set.h"
#include "core_test_fuzz.h"
#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_test_files.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace
{
// Text that Mutate can drop in at a random place: keywords of both text forms, braces without a
// partner, and values such as nan, a negative length or a count far beyond the data that follows.
// They are inserted as C strings, so an entry cannot carry a zero byte.
const char* const kPieces[] = {"{",         "}",         "\r\n",       "addgroup:\r\n", "addline:\r\n",
                               "addchannel:\r\n", "addnode: 1 0 0 0 2\r\n", "addnode: nan inf -1e39\r\n",
                               "addbnodes: 4000000\r\n", "addcontrollertype: float_linear4\r\n", "setlength: -3\r\n",
                               "addtitle: ", "addtype: ", "setname: ", "settype: 99999999999\r\n", "\t", " ",
                               "addfloatcontroller:\r\n", "setnodeparam: param_3\r\n", "\xff\xfe"};

std::string Bytes(const wchar_t* lpPath)
{
    std::vector<unsigned char> k = CTestFiles::Read(lpPath);
    return std::string(k.begin(), k.end());
}

// The set's own writer gives the block-form seed.
std::string BlockFormSeed(CEngine_AnimationSet& kSet)
{
    CTestFiles kFiles;
    std::wstring kPath = kFiles.Path(L"seed.animation");
    kSet.SaveToFile(kPath.c_str());
    return Bytes(kPath.c_str());
}

// Applies one to six edits in place. Each position is drawn against the current length, since the
// edit before may have changed it. An empty string uses position 0, which erase, insert and resize
// all accept.
void Mutate(std::string& s, std::mt19937& rng)
{
    int iCount = 1 + static_cast<int>(rng() % 6);
    for (int m = 0; m < iCount; ++m)
    {
        size_t pos = s.empty() ? 0 : rng() % s.size();
        switch (rng() % 5)
        {
        case 0: s.erase(pos, 1 + rng() % 40); break;
        case 1: s.insert(pos, kPieces[rng() % (sizeof(kPieces) / sizeof(kPieces[0]))]); break;
        case 2:
            if (!s.empty())
                s[pos] = static_cast<char>(rng() % 256);
            break;
        case 3: s.resize(pos); break;
        default:
        {
            // The source may start at the very end, where substr gives an empty string. substr
            // returns a copy, so the string can be inserted into itself.
            size_t b = rng() % (s.size() + 1);
            s.insert(pos, s.substr(b, rng() % 200));
        }
        }
    }
}

void EvaluateAll(CEngine_AnimationSet& kSet)
{
    TPArray<CEngine_AnimationSet::CGroup>* lpGroups = kSet.GetGroups();
    for (unsigned long g = 0; g < lpGroups->GetNumItems(); ++g)
    {
        CEngine_AnimationSet::CGroup* lpGroup = (*lpGroups)[g];
        for (unsigned long c = 0; c < lpGroup->kChannels.GetNumItems(); ++c)
        {
            // The lookup goes by name, so duplicate names can bind to an earlier entry. Both
            // getters run whatever the controller type, and the last time drops from 3.0 to 0.2 so
            // that the cursor also has to go backwards.
            CEngine_AnimationSet::CAnimation_Handle h;
            kSet.GetHandle(lpGroup->kName.Get(), lpGroup->kChannels[c]->kName.Get(), h);
            float f = 0;
            CMath_Vector4 v;
            for (float t : {-1.0f, 0.0f, 0.5f, 1.0f, 1.7f, 3.0f, 0.2f})
            {
                h.GetFloat(f, t);
                h.GetVector(v, t);
            }
        }
    }
}
} // namespace

TEST(AnimationFuzz, MutatedSetFilesNeverCrash)
{
    CEngine_AnimationSet kSample;
    {
        CFile_Parser p;
        ASSERT_EQ(p.Load(L"animations\\sample.animation", 0), Res_Ok);
        ASSERT_EQ(kSample.CreateFromParser(&p, 0), Res_Ok);
    }
    std::vector<std::string> kSeeds = {Bytes(L"animations\\sample.animation"), Bytes(L"animations\\empty.animation"),
                                       BlockFormSeed(kSample)};
    for (const std::string& s : kSeeds)
        ASSERT_FALSE(s.empty());

    std::mt19937 rng(fuzztest::Seeded(20261217));
    int iWithGroups = 0;
    for (int it = 0; it < 1500; ++it)
    {
        std::string s = kSeeds[rng() % kSeeds.size()];
        Mutate(s, rng);
        CFile_Parser p;
        if (!s.empty())
            p.AddMemory(s.data(), static_cast<unsigned long>(s.size()));
        CEngine_AnimationSet kSet;
        kSet.CreateFromParser(&p, 0);
        // Counted after the channel-set read alone, so the closing check proves that this reader
        // still finds groups.
        iWithGroups += kSet.GetGroups()->GetNumItems() ? 1 : 0;
        EvaluateAll(kSet);
        // The first read has moved the parser on, so it is rewound before the same bytes go to the
        // block-form reader. The set is not cleared here, so Load may meet groups from the first
        // read.
        p.SetOffset(0);
        kSet.Load(&p, nullptr);
        EvaluateAll(kSet);
    }
    EXPECT_GT(iWithGroups, 100); // most mutations leave groups to read
}
