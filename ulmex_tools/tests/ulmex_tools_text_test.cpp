// The ASE document's engine text form against a golden file, and the order
// and kinds of the name walk.
#include "ulmex_tools_ase_test_util.h"

#include "core_file_parser.h"
#include "core_file_saver.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using namespace asetest;

namespace
{
// The lines an object's Save writes (UTF-16 with mark, CR LF) as UTF-8 text
// with LF.
std::string SavedText(CFile_IOObject& kObject)
{
    CFile_Parser kData;
    CFile_Saver kSaver;
    if (kSaver.SaveToMemory(&kData, 0) != Res_Ok)
        return "";
    kObject.Save(&kSaver);
    kSaver.Close();
    std::string kText;
    const unsigned char* p = kData.GetData();
    for (unsigned long i = 2; p && i + 1 < kData.GetSize(); i += 2)
    {
        unsigned c = p[i] | (p[i + 1] << 8);
        if (c != L'\r')
            kText += static_cast<char>(c < 128 ? c : '?');
    }
    return kText;
}

std::string ReadFixtureText(const wchar_t* lpName)
{
    std::string kText;
    FILE* lpFile = _wfopen(Fixture(lpName).c_str(), L"rb");
    if (!lpFile)
        return kText;
    char szBuffer[4096];
    for (size_t n; (n = fread(szBuffer, 1, sizeof(szBuffer), lpFile)) > 0;)
        kText.append(szBuffer, n);
    fclose(lpFile);
    return kText;
}
} // namespace

// Every line that depends on the object is present once and absent once:
// a mesh with vertices and keys and an object without, a light of type 0
// with a circular spot and one of neither, the three camera words and a
// type without one, a shape with keys and one without.
TEST(AseTextForm, SceneOfEveryKindMatchesTheGoldenText)
{
    Ase d;
    ASSERT_TRUE(LoadFixture(d, L"text_form.ase"));
    ASSERT_EQ(2u, d.aLights.GetNumItems());
    ASSERT_EQ(4u, d.aCameras.GetNumItems());
    d.aLights[1]->dwType = 1;
    d.aLights[1]->dwSpotShape = 1;
    d.aCameras[3]->dwType = 5;
    std::string kActual = SavedText(d);
    std::string kGolden = ReadFixtureText(L"text_form.golden");
    EXPECT_EQ(kGolden, kActual);
    if (kGolden != kActual)
    {
        // For review: the text as written, beside the test program's run folder.
        FILE* lpFile = _wfopen(L"ulmex_text_form.actual", L"wb");
        if (lpFile)
        {
            fwrite(kActual.data(), 1, kActual.size(), lpFile);
            fclose(lpFile);
        }
    }
}

TEST(AseTextForm, KeysAndEmptyBlocksAsSingleLines)
{
    Ase::CASEAnimationNode kKey;
    kKey.dwTime = 160;
    kKey.vValue = CMath_Vector3(1, 2, 3);
    EXPECT_EQ("addnode: 160 1.000000 2.000000 3.000000\n", SavedText(kKey));
    Ase::CASEMaterialMap kMap;
    kMap.strName = L"\"Not written\"";
    EXPECT_EQ("\t{\n\t}\n", SavedText(kMap)); // a block one level below its keyword
    Ase::CASEMeshAnimation kFrames;
    kFrames.apMeshes.Add();
    EXPECT_EQ("\t{\n\t}\n", SavedText(kFrames));
    Ase::CASEFace kFace;
    kFace.dwA = 1, kFace.dwB = 2, kFace.dwC = 3, kFace.dwMaterialId = 4;
    EXPECT_EQ("addface: 1 2 3 4\n", SavedText(kFace));
}

TEST(AseTextForm, NameWalkOrderAndKinds)
{
    Ase d;
    ASSERT_TRUE(LoadFixture(d, L"text_form.ase"));
    std::vector<std::pair<std::wstring, unsigned long>> kSeen;
    auto fnRecord = [](CSys_String& kName, unsigned long dwKind, void*, void* lpUser) -> Result {
        static_cast<std::vector<std::pair<std::wstring, unsigned long>>*>(lpUser)->push_back({Text(kName), dwKind});
        return Res_Ok;
    };
    ASSERT_EQ(Res_Ok, d.ParseNodeNames(fnRecord, &kSeen));
    const unsigned long C = 0xFFFFFFFF;
    const std::vector<std::pair<std::wstring, unsigned long>> kExpected = {
        {L"\"Stone\"", 0},
        {L"\"Standard\"", C},
        {L"\"Keyed\"", 0},
        {L"\"Root\"", 0},
        {L"\"Keyed\"", 0},
        {L"\"Keyed\"", 0},
        {L"\"Bare\"", 0},
        {L"", 0},
        {L"\"Bare\"", 0},
        {L"", 0},
        {L"\"Lamp\"", 0},
        {L"\"Lamp\"", 0},
        {L"\"Lamp\"", 0},
        {L"\"Spot\"", 0},
        {L"\"Spot\"", 0},
        {L"", 0},
        {L"\"Marker\"", 0},
        {L"\"PointHelper\"", C},
        {L"\"Marker\"", 0},
        {L"\"Cam\"", 0},
        {L"\"Cam\"", 0},
        {L"\"Cam.Target\"", 0},
        {L"\"Cam keys\"", 0},
        {L"\"Loose\"", 0},
        {L"\"Odd\"", 0},
        {L"\"Beyond\"", 0},
        {L"\"Path\"", 0},
        {L"\"Keyed\"", 0},
        {L"", 0},
        {L"\"Path\"", 0},
        {L"\"Still\"", 0},
        {L"", 0},
        {L"", 0},
        {L"", 0},
    };
    ASSERT_EQ(kExpected.size(), kSeen.size());
    for (size_t i = 0; i < kExpected.size(); ++i)
    {
        EXPECT_EQ(kExpected[i].first, kSeen[i].first) << i;
        EXPECT_EQ(kExpected[i].second, kSeen[i].second) << i;
    }

    // A walk that strips the quotes lets the lookups take bare names; of two
    // equal names the first is found.
    auto fnStrip = [](CSys_String& kName, unsigned long, void*, void*) -> Result {
        std::wstring kText = Text(kName);
        if (kText.size() >= 2 && kText.front() == L'"' && kText.back() == L'"')
            kName = kText.substr(1, kText.size() - 2).c_str();
        return Res_Ok;
    };
    d.aGeomObjects[1]->strName = L"\"Keyed\"";
    EXPECT_EQ(0u, d.GetNamedGeomObjectIndex(L"\"Keyed\""));
    d.ParseNodeNames(fnStrip, nullptr);
    EXPECT_EQ(d.aGeomObjects[0], d.GetNamedGeomObject(L"Keyed"));
    EXPECT_EQ(0xFFFFFFFFu, d.GetNamedGeomObjectIndex(L"\"Keyed\""));
    EXPECT_EQ(nullptr, Ase().GetNamedGeomObject(L"Keyed"));
}
