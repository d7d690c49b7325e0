// Seeded, bounded fuzz of river files as the Rivers page's "Load..." reads
// them (the game's river reader into the edited river system), seeded with
// what the river system writes: after each load every editor operation
// checks its indices, the drawing hands on finite segments only, and all
// stays within the time and memory bounds.
#include "plugin_world_rivers_test_support.h"

#include "core_file_parser.h"
#include "core_test_fuzz.h"
#include "core_test_fuzz_blocktext.h"

#include <cmath>
#include <random>

using namespace rivertest;

namespace
{
// A river file of two geometries with mixed spline shapes.
fuzztest::Bytes Seed(CEditor& e)
{
    e->AddNode(CMath_Vector3(0, 1, 0));
    e->AddNode(CMath_Vector3(4, 1, 3));
    e->AddNode(CMath_Vector3(9, 2, 3));
    e.Keys(0)[1]->fValue[0] = 0.5f;
    e.Keys(0)[1]->fValue[1] = -0.3f;
    e.Keys(0)[2]->fValue[2] = 0.8f;
    e->AddGeometry();
    e->AddNode(CMath_Vector3(50, 0, 50));
    e->AddNode(CMath_Vector3(50, 0, 52));
    e->SetGeometryNumberOfSegments(1, 3);
    return fuzztest::Written(e.kRivers);
}
} // namespace

TEST(RiverFuzz, LoadedFilesLeaveEveryOperationChecked)
{
    CEditor e(true, 20.0f);
    std::vector<fuzztest::Bytes> kSeeds = {Seed(e)};
    kSeeds.push_back(fuzztest::EightBit(kSeeds[0]));
    const std::vector<std::wstring> kWords = {
        L"addgeometry:", L"segments_per_width: ", L"wave_amplitude: ", L"addmaterial: ", L"adddata:",
        L"addnode: 0 0 0 0 1e30 0 1e30 1", L"addnode: 5 0 0 0 nan 0 0 -1", L"segments_per_width: 4294967295"};
    fuzztest::CMutator kMutator(129, kSeeds, fuzztest::BlockFragments(kWords));
    fuzztest::CBounds kBounds;
    std::mt19937 r(129);
    CKyr_RiverSystemEditor::SegmentLog kLog;
    e->SetSegmentLog(&kLog);
    e->SetRenderLines(1);
    e->SetEditMode(CKyr_RiverSystemEditor::Mode_MoveNode); // no marker: the frame needs no scene
    for (size_t i = 0; i < 400; ++i)
    {
        const fuzztest::Bytes kInput = kMutator.Next();
        kBounds.Begin();
        {
            CFile_Parser kParser;
            kParser.AddMemory(kInput.data(), static_cast<unsigned long>(kInput.size()));
            e.kRivers.Load(&kParser, nullptr);
            const unsigned long dwCount = e->GetNumGeometry();
            e->ActivateGeometry(r() % (dwCount + 2));
            for (int k = 0; k < 6; ++k)
            {
                e.MouseAt(float(r() % 800), float(r() % 600));
                e->SelectNode(e.kView, e.kMouse);
                e->MoveNode(e.kView, CMath_Vector3(float(r() % 40), 0.0f, float(r() % 40)));
                e->AddNode(CMath_Vector3(float(r() % 40), 1.0f, float(r() % 40)));
                e->SetSelectedNodeWidth(0.5f);
                if (r() % 3 == 0)
                    e->DeleteSelectedNode();
            }
            e->SetGeometryWaveAmplitude(dwCount, 1.0f);
            e->GetGeometryWaveFrequency(dwCount + 1);
            kLog.clear();
            Draw(e);
            for (const auto& kSegment : kLog)
                ASSERT_TRUE(Finite(kSegment.first) && Finite(kSegment.second)) << "mutant " << i;
            EXPECT_EQ(e->GetLineRenderer().GetNumQueuedVertices(), 0u);
            if (r() % 4 == 0)
                e->DeleteGeometry(r() % (dwCount + 1));
        }
        if (!kBounds.End(i))
            FAIL() << "bounds passed at mutant " << i;
    }
}
