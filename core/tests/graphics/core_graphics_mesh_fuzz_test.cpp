// Mesh blocks cut at every line and every 64th byte, and mutated at random:
// each load gives a mesh that either validates (then the normals, tangents
// and ray test run on it) or is refused with a log line; nothing crashes,
// hangs or allocates what a garbled count claims.
#include "core_test_blocktext.h"
#include "core_test_fuzz_blocktext.h"

#include "core_graphics_mesh.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
fuzztest::Bytes SeedMesh(bool bText)
{
    CGraphics_Mesh m;
    const CMath_Vector3 p[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 1}};
    for (const CMath_Vector3& v : p)
    {
        *m.GetVertexList()->Add() = v;
        *m.GetDiffuseList()->Add() = v;
        *m.GetBlendWeights()->Add() = CMath_Vector4(v.x, v.y, v.z, 1.0f);
        *m.GetOcclusion()->Add() = v.y;
    }
    const SGraphics_Face f[2] = {{0, 3, 2, 0}, {0, 2, 1, 1}};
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
    if (!bText)
        return fuzztest::Written(m);
    return fuzztest::Wide(L"{\r\nnumvertices: 3\r\naddvertex: 0 0 0\r\naddvertex: 0 0 1\r\naddvertex: 1 0 0\r\n"
                          L"numfaces: 1\r\naddface: 0 1 2 0\r\nadduv: 0 0 0\r\nadduv: 1 0 0\r\nadduv: 0 1 0\r\n"
                          L"adduvface: 0 1 2\r\naddnormal:\r\n{\r\nfacenormal: 0 1 0\r\n}\r\n}\r\n");
}

void Exercise(CGraphics_Mesh& m)
{
    if (m.Validate(L"fuzz", 0) != Res_Ok)
        return;
    m.CalculateAABB();
    m.CalculateVertexAndPolyNormals();
    m.CalculateTangentsAndBinormals();
    m.Raycast(CMath_Vector3(0.3f, 5.0f, 0.3f), CMath_Vector3(0.0f, -1.0f, 0.0f), nullptr);
    m.GetNumFacesWithMaterial(0);
}
} // namespace

TEST(GraphicsMeshFuzz, CutAndMutatedBlocksNeverCrash)
{
    blocktext::LogCapture kLog;
    const fuzztest::Bytes kSeed = SeedMesh(false);
    fuzztest::CBounds kBounds;
    // Cut after every line end and at every 64th byte.
    for (size_t n = 0; n <= kSeed.size(); ++n)
    {
        bool bLineEnd = n >= 2 && kSeed[n - 2] == 10 && kSeed[n - 1] == 0;
        if (!bLineEnd && n % 64 != 0)
            continue;
        kBounds.Begin();
        CFile_Parser kParser;
        kParser.AddMemory(kSeed.data(), static_cast<unsigned long>(n));
        CGraphics_Mesh m;
        m.Load(&kParser, nullptr);
        Exercise(m);
        ASSERT_TRUE(kBounds.End(n));
    }
    std::vector<fuzztest::Bytes> kSeeds = {kSeed, SeedMesh(true)};
    const std::vector<std::wstring> kKeywords = {
        L"numbvertices: 4000000000\r\n", L"numbfaces: 268435456\r\n", L"numbnormals: 2\r\n", L"numbuv: 1\r\n",
        L"numvertices: 4000000000\r\n",  L"addface: 0 1 99 0\r\n",    L"adduvface: 7 7 7\r\n", L"addnormal:\r\n",
        L"addmappingchannel:\r\n",       L"addvertexcolorchannel:\r\n", L"addvertex: 1e39 nan 0\r\n",
        L"addnormals: 1 2 3\r\n"};
    EXPECT_TRUE(fuzztest::FuzzBlockText(20261217u, kSeeds, kKeywords, 800, [] {
        auto lpMesh = std::make_unique<CGraphics_Mesh>();
        return lpMesh;
    }));
    // The mutants again, this time through the checks and calculations.
    fuzztest::CMutator kMutator(777u, kSeeds, fuzztest::BlockFragments(kKeywords));
    for (size_t i = 0; i < 800; ++i)
    {
        const fuzztest::Bytes kInput = kMutator.Next();
        kBounds.Begin();
        CFile_Parser kParser;
        kParser.AddMemory(kInput.data(), static_cast<unsigned long>(kInput.size()));
        CGraphics_Mesh m;
        m.Load(&kParser, nullptr);
        Exercise(m);
        ASSERT_TRUE(kBounds.End(i));
    }
}
