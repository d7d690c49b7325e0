// Model files cut at every line and every 64th byte, and mutated at random,
// created on a real device: each gives a baked model or an error with a log
// line, never a crash, a hang or an allocation that a garbled count asks for.
#include <windows.h>

#include "core_test_blocktext.h"
#include "core_test_fuzz_blocktext.h"
#include "core_test_graphics.h"

#include "core_graphics_model.h"

using namespace graphics_test;

namespace
{
// Builds one small valid model, writes it to bytes and feeds shortened and mutated copies to a
// fresh model each time. SeedModel gives the bytes, Create reads the first dwBytes of its input on
// the fixture's device, and the test puts each Create between Begin and End of one bounds object,
// whose answer must be true for the run to go on.
class GraphicsModelFuzz : public CGraphicsFixture
{
};

fuzztest::Bytes SeedModel()
{
    CGraphics_Model kModel;
    CGraphics_Mesh m;
    const CMath_Vector3 p[4] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    for (const CMath_Vector3& v : p)
    {
        *m.GetVertexList()->Add() = v;
        *m.GetDiffuseList()->Add() = v;
        *m.GetBlendWeights()->Add() = CMath_Vector4(v.x, 0, 0, 0);
    }
    const SGraphics_Face f[2] = {{0, 1, 2, 0}, {0, 2, 3, 1}};
    for (const SGraphics_Face& k : f)
    {
        *m.GetFaceList()->Add() = k;
        *m.GetDiffuseFaceList()->Add() = k;
        m.GetNormalList()->Add();
    }
    CGraphics_Mesh::CMappingChannel* lpChannel = m.GetMappingChannels()->Add();
    *lpChannel->GetVertexList()->Add() = CMath_Vector3(0.5f, 0.5f, 0.0f);
    *lpChannel->GetFaceList()->Add() = {0, 0, 0};
    m.CalculateAABB();
    m.CalculateVertexAndPolyNormals();
    m.CalculateTangentsAndBinormals();
    kModel.AddMesh(&m);
    kModel.AddMesh(&m);
    kModel.AddMaterialSet();
    for (int i = 0; i < 2; ++i)
        kModel.GetMaterialSet(0)->kMaterials.Add()->kPath = L"unknown";
    // Added after the slots: a new set comes with as many slots as the model already has, so this
    // one is not empty.
    kModel.AddMaterialSet();
    *kModel.GetPosGizmos()->Add() = CMath_Vector3(1, 2, 3);
    *kModel.GetAxisGizmos()->Add() = CMath_Axis(CMath_Vector3(1, 0, 0), CMath_Vector3(0, 1, 0));
    return fuzztest::Written(kModel);
}

void Create(CGraphics_System* lpSystem, const fuzztest::Bytes& kInput, size_t dwBytes)
{
    CFile_Parser kParser;
    kParser.AddMemory(kInput.data(), static_cast<unsigned long>(dwBytes));
    kParser.SetFilename(L"fuzz.model");
    CGraphics_Model kModel;
    kModel.SetGraphicsSystem(lpSystem);
    // Only an accepted model is queried. The ray falls from y = 5 at x = z = 0.3, which is over
    // the seed's unit square.
    if (kModel.CreateFromParser(&kParser, 0) == Res_Ok)
    {
        kModel.Raycast(CMath_Vector3(0.3f, 5, 0.3f), CMath_Vector3(0, -1, 0));
        kModel.GetMaterialIndex(1);
    }
}
} // namespace

TEST_F(GraphicsModelFuzz, CutAndMutatedModelsNeverCrash)
{
    blocktext::LogCapture kLog;
    const fuzztest::Bytes kSeed = SeedModel();
    fuzztest::CBounds kBounds;
    size_t dwCreated = 0;
    for (size_t n = 0; n <= kSeed.size(); ++n)
    {
        // Cuts fall just behind a line feed, stored as the bytes 10 and 0, or at a multiple of 64.
        // The check n >= 2 keeps the index from going below zero, and n = 0 counts as a multiple,
        // so empty input is tried too.
        if (!(n >= 2 && kSeed[n - 2] == 10 && kSeed[n - 1] == 0) && n % 64 != 0)
            continue;
        kBounds.Begin();
        Create(lpSystem, kSeed, n);
        ASSERT_TRUE(kBounds.End(n));
        ++dwCreated;
    }
    EXPECT_GT(dwCreated, 50u);
    // Among these, 1e39 is beyond the range of a float and face index 99 is past the seed's four
    // vertices.
    const std::vector<std::wstring> kKeywords = {
        L"addgeometry:\r\n", L"addmesh:\r\n", L"addmateriallist:\r\n", L"addmaterial: unknown\r\n",
        L"addscene:\r\n", L"setanimationlength: nan\r\n", L"addposgizmo: 1 2\r\n", L"addaxisgizmo: 1e39\r\n",
        L"numbfaces: 268435456\r\n", L"numbvertices: 4000000000\r\n", L"addface: 0 1 99 25\r\n",
        L"numbnormals: 1\r\n"};
    std::vector<fuzztest::Bytes> kSeeds = {kSeed, fuzztest::EightBit(kSeed)};
    fuzztest::CMutator kMutator(4242u, kSeeds, fuzztest::BlockFragments(kKeywords));
    for (size_t i = 0; i < 600; ++i)
    {
        const fuzztest::Bytes kInput = kMutator.Next();
        kBounds.Begin();
        Create(lpSystem, kInput, kInput.size());
        ASSERT_TRUE(kBounds.End(i));
    }
}
