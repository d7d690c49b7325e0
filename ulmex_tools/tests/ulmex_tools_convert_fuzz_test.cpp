// Mutated scene texts, DirectX meshes and envelope files run through reading
// and model building: every input gives a result (never a crash or a hang,
// within the time and memory bounds), and every mesh built keeps its face
// corners inside its vertex list and its UV-face corners inside its UVs.
#include "ulmex_tools_ase_test_util.h"

#include "ulmex_tools_envelope.h"
#include "ulmex_tools_model.h"
#include "ulmex_tools_x.h"

#include "core_graphics_model.h"
#include "core_test_fuzz.h"
#include "core_test_log.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace asetest;

namespace
{
// Appends the file in chunks of up to 4096 bytes. A file that cannot be opened gives an empty
// vector, the same as an empty file, so the caller has to check for emptiness.
fuzztest::Bytes ReadFileBytes(const std::wstring& kPath)
{
    fuzztest::Bytes kBytes;
    FILE* lpFile = _wfopen(kPath.c_str(), L"rb");
    unsigned char szBuffer[4096];
    // The test of lpFile comes first, so fread is never called on a null file; a read of 0 bytes
    // ends the loop.
    for (size_t n; lpFile && (n = fread(szBuffer, 1, sizeof(szBuffer), lpFile)) > 0;)
        kBytes.insert(kBytes.end(), szBuffer, szBuffer + n);
    if (lpFile)
        fclose(lpFile);
    return kBytes;
}

// Checks each mesh of the model and stops at the first corner out of range. A model without meshes
// passes.
bool CornersInside(CGraphics_Model& kModel)
{
    for (unsigned long m = 0; m < kModel.GetNumMeshes(); ++m)
    {
        CGraphics_Mesh& kMesh = *kModel.GetMesh(m);
        // Both limits are exclusive and unsigned: with v = 4 the corners 0 to 3 pass and 4 fails.
        // With t = 0 a single UV face is enough to fail.
        const unsigned long v = kMesh.GetVertexList()->GetNumItems(), t = kMesh.GetNumDiffuseCoordinates();
        for (unsigned long i = 0; i < kMesh.GetNumFaces(); ++i)
        {
            const SGraphics_Face& f = *(*kMesh.GetFaceList())[i];
            if (f.a >= v || f.b >= v || f.c >= v)
                return false;
        }
        for (unsigned long i = 0; i < kMesh.GetNumDiffuseFaces(); ++i)
        {
            const SGraphics_Face& f = *(*kMesh.GetDiffuseFaceList())[i];
            if (f.a >= t || f.b >= t || f.c >= t)
                return false;
        }
    }
    return true;
}

// Reads one input as kind 0 (scene text), 1 (DirectX mesh) or, for any other number, envelope. A
// failed ASSERT leaves only this function, so the caller's loop goes on with the next input;
// dwInput is there to name the input in the message.
void RunOne(const fuzztest::Bytes& kInput, int iKind, size_t dwInput)
{
    CFile_Parser kParser;
    kParser.AddMemory(kInput.data(), static_cast<unsigned long>(kInput.size()));
    CGraphics_Model kModel;
    if (iKind == 0)
    {
        Ase kScene;
        ASSERT_EQ(Res_Ok, kScene.Load(&kParser, nullptr)) << dwInput;
        SAseModelOptions kOptions = {0.01f, 1, 0, nullptr};
        ASSERT_EQ(Res_Ok, CreateModelFromASE(kModel, kScene, kOptions)) << dwInput;
    }
    else if (iKind == 1)
    {
        CFileFormat_X kMeshes;
        ASSERT_EQ(Res_Ok, kMeshes.Load(&kParser, nullptr)) << dwInput;
        ASSERT_EQ(Res_Ok, CreateModelFromX(kModel, kMeshes, 0)) << dwInput;
    }
    else
    {
        CFileFormat_Envelope kEnvelope;
        ASSERT_EQ(Res_Ok, kEnvelope.Load(&kParser, nullptr)) << dwInput;
        // No model is built from an envelope, so the check here is the weight count, which must
        // stay within 20 even when a fragment asks for 500.
        for (unsigned long v = 0; v < kEnvelope.aVertices.GetNumItems(); ++v)
            ASSERT_LE(kEnvelope.aVertices[v]->dwWeightCount, 20u) << dwInput;
    }
    EXPECT_TRUE(CornersInside(kModel)) << dwInput;
}
} // namespace

TEST(ConvertFuzz, MutatedInputsAreReadAndBuiltSafely)
{
    const std::wstring kSamples = ULMEX_TOOLS_SAMPLE_DATA;
    // The outer index is iKind, here and in kFragments, so the rows of both must keep the order
    // that RunOne expects.
    const std::vector<std::vector<std::wstring>> kSeedFiles = {
        {Fixture(L"complete_scene.ase"), Fixture(L"text_form.ase"), kSamples + L"props\\crate.ase",
         kSamples + L"hero.ase"},
        {kSamples + L"box.x"},
        {kSamples + L"hero.envASCII"},
    };
    // clang-format off
    const std::vector<std::vector<std::string>> kFragments = {
        {"*MESH_FACE 0: A: 4000000000 B: 2 C: 3\n", "*MESH_TFACE 0 9 9 99999\n", "*MESH_MTLID 4294967295",
         "*MESH_TVERT 0 1 1 1\n", "*MESH_FACENORMAL 0 1 2 3\n", "*HELPER_CLASS \"Tape\"\n", "}", "{\n",
         "*CONTROL_POS_SAMPLE 0 1 2 3\n", "*MESH_CFACE 0 7 8 9\n", "1e999"},
        {"Mesh {\n", "4000000000;\n", "4;0,1,2,99999;,\n", "MeshNormals {\n", "MeshTextureCoords {\n",
         "2000000000;0,0,0;;\n", ";", ",", "}\n", "-1;\n"},
        {"[boneID] 4294967295\n", "vertexWeightCount 500\n", "vertexWeight 1,0,5 99999,0,1\n", "[vertex\n",
         "exclusionVertexCount 2000000000\n", "excludedVerts 1 2 3 x\n", "[exclusionListForBone 7]\n", ",", "\n"},
    };
    // clang-format on
    logtest::CScratchLog kLog(L"ulmex_tools_convert_fuzz_log.txt");
    fuzztest::CBounds kBounds;
    // Runs on across the kinds: 0 to 1499 are scenes, 1500 to 2999 meshes, 3000 to 4499 envelopes.
    // A failure at 3200 is thus the envelope input with i = 200.
    size_t dwInput = 0;
    for (int iKind = 0; iKind < 3; ++iKind)
    {
        std::vector<fuzztest::Bytes> kSeeds, kPieces;
        for (const std::wstring& kPath : kSeedFiles[iKind])
        {
            kSeeds.push_back(ReadFileBytes(kPath));
            // Stops the test if a seed file is missing or empty, as the mutations would otherwise
            // start from nothing.
            ASSERT_FALSE(kSeeds.back().empty());
        }
        for (const std::string& k : kFragments[iKind])
            kPieces.push_back(fuzztest::Narrow(k));
        // Each kind has its own fixed seed, 4711 to 4713, independent of the clock.
        fuzztest::CMutator kMutator(4711 + iKind, kSeeds, kPieces);
        for (int i = 0; i < 1500; ++i, ++dwInput)
        {
            // The input is made before Begin, so the mutation itself lies outside the measured
            // span.
            fuzztest::Bytes kInput = kMutator.Next();
            kBounds.Begin();
            RunOne(kInput, iKind, dwInput);
            // A broken bound ends the whole test, with the kinds still to come, unlike a failed
            // check in RunOne.
            if (!kBounds.End(dwInput))
                return;
        }
    }
}
