// Mutated and truncated scene texts: the reader always finishes with Res_Ok
// and a document whose every list can be walked, copied and destroyed (the
// allocation counters come back), a refused material count writes a log
// line, and nothing crashes or hangs.
#include "ulmex_tools_ase_test_util.h"
#include "core_test_fuzz.h"

#include "core_test_log.h"

#include <windows.h>

#include <random>
#include <vector>

using namespace asetest;

namespace
{
// Returns the raw bytes without any text conversion, or an empty string when the file can't be
// opened; the test asserts that no seed is empty.
std::string ReadBytes(const std::wstring& kPath)
{
    std::string kBytes;
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return kBytes;
    DWORD dwSize = GetFileSize(h, nullptr), dwRead = 0;
    kBytes.resize(dwSize);
    if (dwSize)
        ReadFile(h, &kBytes[0], dwSize, &dwRead, nullptr);
    CloseHandle(h);
    // dwRead starts at 0, so a failed read ends as an empty string and not as a block of zero
    // bytes; a short read is cut to what arrived.
    kBytes.resize(dwRead);
    return kBytes;
}

// The same text as UTF-16 with its byte-order mark.
std::string Wide(const std::string& kText)
{
    std::string kWide = "\xFF\xFE";
    // Each byte is followed by a zero byte, low byte first as the mark FF FE announces: \"*\"
    // becomes 2A 00.
    for (char c : kText)
        kWide += std::string{c, 0};
    return kWide;
}

// clang-format off
const char* const kPieces[] = {"{", "}", "\n", "\r\n", "\t", " ", "*MESH", "*MESH_FACE 0: A: 1 B: 2 C: 3\n",
                               "*MATERIAL_COUNT 99999999\n", "*MATERIAL_COUNT 3\n", "*MATERIAL 1 {\n",
                               "*SUBMATERIAL 0 {\n", "*MAP_GENERIC {\n", "*MESH_VERTEXNORMAL 0 1 2 3\n",
                               "*MESH_FACENORMAL 0 1 2 3\n", "*IK_JOINTINFO 7 1 2 3\n", "*GEOMOBJECT {\n",
                               "*CAMERAOBJECT {\n", "*NODE_TM {\n", "*TM_ANIMATION {\n", "*SHAPE_LINE 0 {\n",
                               "1e999", "-", "A:", "*MESH_MTLID", "\"", "%s%n%d", "0x7fffffff", ".", "9e-999",
                               "\xFF\xFE", "*MESH_MAPPINGCHANNEL 1 {\n"};
// clang-format on

// Every list of the document, walked to its last element.
unsigned long Walk(Ase& d)
{
    // Only the total is returned. The test compares it between a document and its copy, so a list
    // that was copied short changes it.
    unsigned long n = d.aMaterials.GetNumItems();
    for (unsigned long i = 0; i < d.aGeomObjects.GetNumItems(); ++i)
    {
        Ase::CASEMesh& m = d.aGeomObjects[i]->Mesh;
        n += m.aVertices.GetNumItems() + m.aFaces.GetNumItems() + m.aFaceNormals.GetNumItems();
        for (unsigned long k = 0; k < m.apMappingChannels.GetNumItems(); ++k)
            n += m.apMappingChannels[k]->aTFaces.GetNumItems();
        n += d.aGeomObjects[i]->MeshAnimation.apMeshes.GetNumItems();
    }
    for (unsigned long i = 0; i < d.aCameras.GetNumItems(); ++i)
        n += d.aCameras[i]->apNodes.GetNumItems() + d.aCameras[i]->apAnimations.GetNumItems();
    for (unsigned long i = 0; i < d.aShapeObjects.GetNumItems(); ++i)
        n += d.aShapeObjects[i]->aLines.GetNumItems();
    return n + d.aLights.GetNumItems() + d.aHelpers.GetNumItems();
}

// Takes the text by value, so the seed stays intact for later rounds. Between 1 and 6 changes are
// applied, each to the result of the one before.
std::string Mutate(std::string s, std::mt19937& kRandom)
{
    int iMutations = 1 + static_cast<int>(kRandom() % 6);
    for (int m = 0; m < iMutations; ++m)
    {
        // Drawn again for each change because the length shifts. An empty text gives 0, which
        // avoids a modulo by zero and is still a valid position for erase and insert.
        size_t dwAt = s.empty() ? 0 : kRandom() % s.size();
        switch (kRandom() % 5)
        {
            case 0: s.erase(dwAt, 1 + kRandom() % 40); break;
            case 1: s.insert(dwAt, kPieces[kRandom() % (sizeof(kPieces) / sizeof(kPieces[0]))]); break;
            case 2:
                if (!s.empty())
                    s[dwAt] = static_cast<char>(kRandom() % 256);
                break;
            // The + 1 allows a start at the very end and keeps the modulo valid for an empty text;
            // substr clips the length of up to 199.
            case 3: s.insert(dwAt, s.substr(kRandom() % (s.size() + 1), kRandom() % 200)); break;
            default: s.resize(dwAt); break; // truncated
        }
    }
    return s;
}
} // namespace

TEST(AseFuzz, MutatedAndTruncatedScenesAreReadSafely)
{
    std::vector<std::string> kSeeds;
    for (const wchar_t* lpName :
         {L"complete_scene.ase", L"geo_lists.ase", L"geo_tracks.ase", L"mat_nested.ase", L"obj_cameras.ase",
          L"obj_helper.ase", L"mat_huge_count.ase", L"bad_damaged.ase", L"crlf_crate.ase"})
    {
        kSeeds.push_back(ReadBytes(Fixture(lpName)));
        // A missing fixture stops the test here; otherwise its rounds would quietly run on empty
        // text.
        ASSERT_FALSE(kSeeds.back().empty());
    }
    // The tenth seed is the complete scene again as UTF-16, so a mutation can also split a
    // character or damage the mark.
    kSeeds.push_back(Wide(kSeeds[0]));
    logtest::CScratchLog kLog(L"ulmex_tools_ase_fuzz_log.txt");
    std::mt19937 kRandom(fuzztest::Seeded(4242));
    int iBefore = gdNumMemoryAllocations;
    unsigned long dwElements = 0;
    for (int it = 0; it < 4000; ++it)
    {
        // Every random choice comes from the one generator, so adding a seed or a piece changes
        // the texts of all later rounds.
        std::string kText = Mutate(kSeeds[kRandom() % kSeeds.size()], kRandom);
        // Declared after kText and so destroyed before it; the bytes handed to AddMemory stay
        // valid as long as the parser exists.
        CFile_Parser kParser;
        kParser.AddMemory(kText.data(), static_cast<unsigned long>(kText.size()));
        Ase kDocument;
        ASSERT_EQ(kDocument.Load(&kParser, nullptr), Res_Ok) << it;
        Ase kCopy(kDocument);
        unsigned long n = Walk(kDocument);
        ASSERT_EQ(Walk(kCopy), n) << it;
        dwElements += n;
    }
    // Guards against a run that proves nothing: if almost every load came back empty, the
    // comparisons above would still pass.
    EXPECT_GT(dwElements, 5000u); // most mutations leave much of the scene readable
    EXPECT_EQ(gdNumMemoryAllocations, iBefore);
    EXPECT_NE(kLog.Text().find(L"material count"), std::wstring::npos); // the refused counts were reported
}
