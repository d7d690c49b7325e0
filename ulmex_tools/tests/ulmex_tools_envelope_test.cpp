// Bone envelopes: the keyword table, decimal commas, the weight sort, the
// exclusion pass, the removal of unused bones and the console lines.
#include "ulmex_tools_ase_test_util.h"

#include "ulmex_tools_envelope.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_test_log.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

using namespace asetest;

namespace
{
typedef CFileFormat_Envelope Env;

void LoadEnvelope(Env& kEnvelope, const std::string& kText)
{
    CFile_Parser kParser;
    kParser.AddMemory(kText.data(), static_cast<unsigned long>(kText.size()));
    kEnvelope.Load(&kParser, nullptr);
}

// What the function printed to standard output.
template <class F> std::string Printed(F fnRun)
{
    wchar_t szTemp[MAX_PATH], szPath[MAX_PATH];
    GetTempPathW(MAX_PATH, szTemp);
    GetTempFileNameW(szTemp, L"env", 0, szPath);
    fflush(stdout);
    int iSaved = _dup(_fileno(stdout));
    int iFile = _wopen(szPath, _O_WRONLY | _O_TRUNC | _O_TEXT);
    _dup2(iFile, _fileno(stdout));
    fnRun();
    fflush(stdout);
    _dup2(iSaved, _fileno(stdout));
    _close(iFile);
    _close(iSaved);
    std::string kText;
    FILE* lpFile = _wfopen(szPath, L"rb");
    char szBuffer[4096];
    for (size_t n; lpFile && (n = fread(szBuffer, 1, sizeof(szBuffer), lpFile)) > 0;)
        kText.append(szBuffer, n);
    if (lpFile)
        fclose(lpFile);
    DeleteFileW(szPath);
    std::string kLines;
    for (char c : kText)
        if (c != '\r')
            kLines += c;
    return kLines;
}

// One vertex with the given weight line and count (bones 0 to 2 declared).
std::string OneVertex(const char* lpWeights, int iCount)
{
    return "[boneName] A\n[boneID] 0\n[boneName] B\n[boneID] 1\n[boneName] C\n[boneID] 2\n[vertex0]\n"
           "vertexWeightCount " +
           std::to_string(iCount) + "\nvertexWeight " + lpWeights + "\n";
}
} // namespace

TEST(Envelope, WeightItemsAndTheirSort)
{
    struct SCase
    {
        const char* lpName;
        const char* lpWeights;
        int iCount;
        std::vector<std::pair<unsigned long, float>> kPairs; // after reading (ids before renumbering known)
    };
    const SCase kCases[] = {
        {"decimal commas", "2,0,7 0,0,3", 2, {{1, 0.7f}, {0, 0.3f}}},
        {"points, sorted", "0,0.3 2,0.7", 2, {{1, 0.7f}, {0, 0.3f}}},
        {"equal weights keep their order", "2,0.5 0,0.5", 2, {{1, 0.5f}, {0, 0.5f}}},
        {"count below the items", "0,0.5 2,0.5", 1, {{0, 0.5f}}},
    };
    for (const SCase& c : kCases)
    {
        Env kEnvelope;
        LoadEnvelope(kEnvelope, OneVertex(c.lpWeights, c.iCount));
        ASSERT_EQ(1u, kEnvelope.aVertices.GetNumItems()) << c.lpName;
        const Env::CEnvelopeVertexData& v = *kEnvelope.aVertices[0];
        ASSERT_EQ(c.kPairs.size(), v.dwWeightCount) << c.lpName;
        for (size_t j = 0; j < c.kPairs.size(); ++j)
        {
            EXPECT_EQ(c.kPairs[j].first, v.aWeights[j].dwBone) << c.lpName << " " << j;
            EXPECT_FLOAT_EQ(c.kPairs[j].second, v.aWeights[j].fWeight) << c.lpName << " " << j;
        }
    }

    // A bone number of three digits: the decimal comma lies past the first
    // five characters, so only the weight's integer part is read.
    Env kWide;
    LoadEnvelope(kWide, "[vertex0]\nvertexWeightCount 3\nvertexWeight 123,0,5 7,1,0 5,0\n");
    const Env::CEnvelopeVertexData& w = *kWide.aVertices[0];
    // Without bones the bone number 0 is unused: it is removed and every
    // weight's number drops by one.
    EXPECT_EQ(6u, w.aWeights[0].dwBone); // 7,1,0 read as 7, 1.0
    EXPECT_FLOAT_EQ(1.0f, w.aWeights[0].fWeight);
    EXPECT_EQ(122u, w.aWeights[1].dwBone); // 123,0,5 read as 123, 0, before the equal 5, 0
    EXPECT_FLOAT_EQ(0.0f, w.aWeights[1].fWeight);
    EXPECT_EQ(4u, w.aWeights[2].dwBone);
    EXPECT_EQ(20u, [] {
        Env k;
        LoadEnvelope(k, "[vertex0]\nvertexWeightCount 99\n");
        return k.aVertices[0]->dwWeightCount;
    }());
    // A new vertex weighs fully on bone 0.
    EXPECT_FLOAT_EQ(1.0f, Env::CEnvelopeVertexData().aWeights[0].fWeight);
    EXPECT_FLOAT_EQ(0.0f, Env::CEnvelopeVertexData().aWeights[19].fWeight);
}

TEST(Envelope, KeywordTableAndMarkers)
{
    Env kEnvelope;
    LoadEnvelope(kEnvelope,
                 "ver 3\nnumberBones 1\n  [boneName] Bip01 Pelvis\n[boneID] 0\nboneFlagLock 1\n"
                 "boneFlagAbsolute 2\nboneFlagSpline 3\nboneFlagSplineClosed 4\nboneFlagDrawEnveloe 5\n"
                 "boneFlagIsOldBone 6\nboneFlagDead 7\nboneFalloff 8\nboneStartPoint 1,5 2,5 3,5\n"
                 "boneEndPoint 4 5 6\nboneCrossSectionInner0 0.5\nboneCrossSectionU1 0.25\n"
                 "switchbones:\n[Vertex Data]\nnodeCount 2\n[baseNodeName] Body mesh\nvertexCount 9\n"
                 "[vertex12]\nvertexWeightCount 1\nvertexIsRigid 1\nvertexLocalPosition 0,5 -1,25 2\n[vertex]\n"
                 "boneFlagDrawEnvelope 9\n");
    EXPECT_EQ(3u, kEnvelope.dwVersion);
    EXPECT_EQ(2u, kEnvelope.dwNodeCount);
    EXPECT_EQ(std::wstring(L"Body mesh"), Text(kEnvelope.strBaseNodeName));
    ASSERT_EQ(1u, kEnvelope.aBones.GetNumItems());
    const Env::CEnvelopeBone& b = *kEnvelope.aBones[0];
    EXPECT_EQ(std::wstring(L"Bip01 Pelvis"), Text(b.strName));
    const long kFlags[] = {b.dwFlagLock,         b.dwFlagAbsolute,  b.dwFlagSpline, b.dwFlagSplineClosed,
                           b.dwFlagDrawEnvelope, b.dwFlagIsOldBone, b.dwFlagDead,   b.dwFalloff};
    for (long i = 0; i < 8; ++i)
        EXPECT_EQ(i + 1, kFlags[i]); // "boneFlagDrawEnvelope" is not the files' spelling: 5 stays
    EXPECT_TRUE(Near(b.vStart, 1.5f, 2.5f, 3.5f));
    EXPECT_TRUE(Near(b.vEnd, 4, 5, 6));
    EXPECT_FLOAT_EQ(0.5f, b.CrossSection.fInner0);
    EXPECT_FLOAT_EQ(0.25f, b.CrossSection.fU1);
    ASSERT_EQ(2u, kEnvelope.aVertices.GetNumItems()); // "[vertex12]" and "[vertex]"; not "[Vertex Data]"
    EXPECT_EQ(1, kEnvelope.aVertices[0]->dwIsRigid);
    EXPECT_TRUE(Near(kEnvelope.aVertices[0]->vLocalPosition, 0.5f, -1.25f, 2.0f));

    // Empty block only.
    CFile_Parser kData;
    CFile_Saver kSaver;
    ASSERT_EQ(Res_Ok, kSaver.SaveToMemory(&kData, 0));
    EXPECT_EQ(Res_Ok, kEnvelope.Save(&kSaver));
    kSaver.Close();
    EXPECT_EQ(2u + 2 * 8u, kData.GetSize()); // the mark, then tab, brace, CR, LF twice
    EXPECT_EQ(Res_Ok, kEnvelope.Destroy());
    EXPECT_EQ(0u, kEnvelope.dwVersion);
    EXPECT_EQ(0u, kEnvelope.aBones.GetNumItems());
}

TEST(Envelope, ExclusionsAndUnusedBonesWithTheirConsoleLines)
{
    // Bones 0, 1, 2, 3; no weight names bone 1. Vertex 1 names bone 3,
    // which exclusion list 3 turns to 0.0001: still a use.
    std::string kText = "[boneName] A\n[boneID] 0\n[boneName] B\n[boneID] 1\n[boneName] C\n[boneID] 2\n"
                        "[boneName] D\n[boneID] 3\n"
                        "[vertex0]\nvertexWeightCount 2\nvertexWeight 0,0,6 2,0,4\n"
                        "[vertex1]\nvertexWeightCount 2\nvertexWeight 2,0,7 3,0,3\n";
    for (int i = 0; i < 4; ++i)
        kText += "[exclusionListForBone " + std::to_string(i) + "]\nexclusionVertexCount " +
                 std::string(i == 3 ? "2" : "0") + "\nexcludedVerts " + (i == 3 ? "1 10" : "") + "\n";
    Env kEnvelope;
    std::vector<std::wstring> kLog;
    std::string kConsole = Printed([&] {
        logtest::CScratchLog kScratch(L"ulmex_envelope_log.htm");
        LoadEnvelope(kEnvelope, kText);
        std::wstring kAll = kScratch.Text();
        for (const wchar_t* lpLine : {L"exclude list: 3 (2)", L"error!!!"})
            if (kAll.find(lpLine) != std::wstring::npos)
                kLog.push_back(lpLine);
    });
    const std::string kGolden = "exclusion list added\nexcluded vertices = 0\n"
                                "exclusion list added\nexcluded vertices = 0\n"
                                "exclusion list added\nexcluded vertices = 0\n"
                                "exclusion list added\nexcluded vertices = 2\n"
                                "num excluded vertices: 0 = 0\nnum excluded vertices: 1 = 0\n"
                                "num excluded vertices: 2 = 0\nnum excluded vertices: 3 = 2\n"
                                "excluding vertex 3 -> 1: 1\n";
    EXPECT_EQ(kGolden, kConsole);
    EXPECT_EQ(std::vector<std::wstring>({L"exclude list: 3 (2)"}), kLog);

    ASSERT_EQ(3u, kEnvelope.aBones.GetNumItems());
    EXPECT_EQ(std::wstring(L"A C D"), Text(kEnvelope.aBones[0]->strName) + L" " + Text(kEnvelope.aBones[1]->strName) +
                                          L" " + Text(kEnvelope.aBones[2]->strName));
    EXPECT_EQ(1u, kEnvelope.aBones[1]->dwID);
    EXPECT_EQ(2u, kEnvelope.aBones[2]->dwID);
    const Env::CEnvelopeVertexData &v0 = *kEnvelope.aVertices[0], &v1 = *kEnvelope.aVertices[1];
    EXPECT_EQ(1u, v0.aWeights[1].dwBone); // was bone 2
    EXPECT_EQ(1u, v1.aWeights[0].dwBone);
    EXPECT_EQ(2u, v1.aWeights[1].dwBone); // was bone 3
    EXPECT_FLOAT_EQ(0.0001f, v1.aWeights[1].fWeight);
}

TEST(Envelope, BadCountsAndIdsAreBounded)
{
    // A count far beyond the items: one error, not one per missing item.
    Env kList;
    std::vector<std::wstring> kLines;
    Printed([&] {
        logtest::CScratchLog kScratch(L"ulmex_envelope_bad_log.htm");
        LoadEnvelope(kList, "[exclusionListForBone 0]\nexclusionVertexCount 2000000000\nexcludedVerts 4 5 x\n");
        kLines = kScratch.Lines();
    });
    size_t dwErrors = 0;
    for (const std::wstring& k : kLines)
        dwErrors += k.find(L"error!!!") != std::wstring::npos;
    EXPECT_EQ(1u, dwErrors);
    ASSERT_EQ(1u, kList.aExclusionLists.GetNumItems());
    EXPECT_EQ(2u, kList.aExclusionLists[0]->aVertices.GetNumItems());

    // A bone id near the top of the range keeps every bone (no mark list of 4G entries).
    Env kHuge;
    Printed([&] { LoadEnvelope(kHuge, "[boneName] A\n[boneID] 4294967290\n[boneName] B\n[boneID] 1\n"); });
    EXPECT_EQ(2u, kHuge.aBones.GetNumItems());
    EXPECT_EQ(4294967290u, kHuge.aBones[0]->dwID);
}
