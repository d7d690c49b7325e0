// Mutated spline blocks: a spline loads what it can, evaluates and saves
// again, never crashes, never takes more than a bounded time or memory.
#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_math_spline.h"

#include "core_test_fuzz_blocktext.h"

#include <gtest/gtest.h>

TEST(MathFuzz, MutatedSplines)
{
    CMath_TCBSpline kSpline;
    for (float t : {0.0f, 0.5f, 2.0f, 3.0f})
    {
        // Add returns the new node in the list, which is filled in place.
        CMath_TCBSpline::SNode* lpNode = kSpline.GetData()->Add();
        *lpNode = {t, t * t, 0.1f, -0.2f, 0.3f};
    }
    CFile_Parser kWritten;
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kWritten, 0);
    kSpline.Save(&kSaver);
    kSaver.Close();
    const fuzztest::Bytes kSeed(kWritten.GetData(), kWritten.GetData() + kWritten.GetSize());
    // Mutation starts from text the saver itself wrote, so many inputs stay close to valid blocks.
    // The 1e38 fragment brings values near the float limit into the curve arithmetic.
    fuzztest::CMutator kMutator(7001, {kSeed, fuzztest::EightBit(kSeed)},
                                fuzztest::BlockFragments({L"addnode: ", L"addnode: 1e38 1e38 1e38 1e38 1e38"}));
    fuzztest::CBounds kBounds;
    for (size_t i = 0; i < 2000; ++i)
    {
        const fuzztest::Bytes kInput = kMutator.Next();
        // Loading, evaluating and saving all run between Begin and End, so each of them counts
        // against the limits.
        kBounds.Begin();
        CFile_Parser kParser;
        kParser.AddMemory(kInput.data(), static_cast<unsigned long>(kInput.size()));
        CMath_TCBSpline kLoaded;
        kLoaded.Load(&kParser);
        for (float t : {-1.0f, 0.0f, 0.7f, 2.5f, 100.0f})
            kLoaded.GetValue(t);
        // The index lies past the last segment on purpose and has to be clamped.
        if (kLoaded.GetData()->GetNumItems())
            kLoaded.GetRelativeValue(kLoaded.GetData()->GetNumItems() + 3, 0.5f);
        CFile_Parser kOut;
        CFile_Saver kWriter;
        kWriter.SaveToMemory(&kOut, 0);
        kLoaded.Save(&kWriter);
        // The first input that breaks a limit ends the run.
        if (!kBounds.End(i))
            break;
    }
}
