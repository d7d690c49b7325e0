// Material saving read back: the hex writer, the file line by line, the
// precompiled blocks against fresh compiles, the creation data, the game's
// reader drawing the saved file like the editor's live material, "save as",
// a failed write, and the material-set files with a seeded fuzz.
#include "plugin_material_document_fixture.h"

#include <d3dx9.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "core_test_materialquad.h"

using namespace doctest;

namespace
{
// LoadCrate leaves material (0, 0) current with its graph in the workspace, Current follows the
// document's address, and FreshCompile links the same graph outside the document, giving bytes to
// compare a saved block with.
class MaterialSave : public CDocumentFixture
{
protected:
    // The crate loaded, its workspace filled with material (0, 0) (wood).
    void LoadCrate()
    {
        // The workspace must be given to the document first, since the load fills its graph. The
        // function returns void because the ASSERT macros leave it with a plain return.
        Workspace();
        ASSERT_EQ(kDocument.LoadModel(CrateModel().c_str(), 0), Res_Ok);
        ASSERT_NE(Current(), nullptr);
    }
    CGraphics_Material* Current()
    {
        // Looked up at the time of the call, so it follows the address when a command moves it.
        CGraphics_Model::SMaterial* e =
            kDocument.GetMaterialWithIndices(kDocument.dwCurrentMaterialSet, kDocument.dwCurrentMaterial);
        return e ? static_cast<CGraphics_Material*>(e->kMaterial) : nullptr;
    }
    // The pixel shader bytes of a fresh link of the workspace graph.
    std::vector<unsigned char> FreshCompile(int dShadows)
    {
        // The creation data is shared through the graphics system, so the old values are put back
        // before returning. Just dShadowType is changed for the link, so the result stands for the
        // caller's other settings.
        SMaterialCreationData k = lpSystem->GetMaterialCreationData();
        const SMaterialCreationData kKept = k;
        k.dShadowType = dShadows;
        lpSystem->SetMaterialCreationData(k, 0);
        CGraphics_Material m;
        m.SetGraphicsSystem(lpSystem);
        CFile_Parser kCode;
        SGraphics_ShaderInformation kInfo;
        // The record points to this parser, so CreateFromMemory leaves the linked pixel shader in
        // it. The bytes are copied out because kCode ends with the function.
        kInfo.lpPixelCode = &kCode;
        m.CreateFromMemory(lpWorkspace->GetGraph(), &kInfo);
        lpSystem->SetMaterialCreationData(kKept, 0);
        return std::vector<unsigned char>(kCode.GetData(), kCode.GetData() + kCode.GetSize());
    }
};

// Upper-case digits give -1 like other characters, so DecodeBlock also enforces lower case.
// Examples: '7' gives 7, 'c' gives 12.
int Hex(wchar_t c) { return c >= L'0' && c <= L'9' ? c - L'0' : c >= L'a' && c <= L'f' ? c - L'a' + 10 : -1; }

// The bytes of the block under a key of the saved lines; false when the key
// is missing or a line is malformed.
bool DecodeBlock(const std::vector<std::wstring>& kLines, const std::wstring& kKey, std::vector<unsigned char>& kOut)
{
    kOut.clear();
    size_t i = 0;
    while (i < kLines.size() && kLines[i] != kKey)
        ++i;
    if (i + 1 >= kLines.size() || kLines[i + 1] != L"\t{")
        return false;
    for (i += 2; i < kLines.size() && kLines[i] != L"\t}"; ++i)
    {
        if (kLines[i].compare(0, 10, L"\taddcode: ") != 0)
            return false;
        const std::wstring d = kLines[i].substr(10);
        // Two digits make a byte and a line holds at most 64 bytes, hence an even count up to 128.
        if (d.empty() || d.size() % 2 || d.size() > 128)
            return false;
        for (size_t k = 0; k < d.size(); k += 2)
        {
            if (Hex(d[k]) < 0 || Hex(d[k + 1]) < 0)
                return false;
            kOut.push_back(static_cast<unsigned char>(Hex(d[k]) << 4 | Hex(d[k + 1])));
        }
    }
    // False when the lines ran out before the closing brace, so a truncated block does not count
    // as decoded.
    return i < kLines.size();
}

std::vector<std::wstring> SavedBlock(unsigned long dwBytes)
{
    std::vector<unsigned char> kBytes(dwBytes);
    // The values run 11, 48, 85 and on, cut to a byte: i = 7 gives 270 - 256 = 14. As 37 is odd,
    // the pattern repeats after 256 bytes and not sooner.
    for (unsigned long i = 0; i < dwBytes; ++i)
        kBytes[i] = static_cast<unsigned char>(i * 37 + 11);
    logtest::CScratchSaver kFile(L"pm_doc_hex.txt");
    EXPECT_EQ(WriteShaderCodeBlock(&kFile.kSaver, L"key:", kBytes.data(), dwBytes), Res_Ok);
    return kFile.Lines();
}
} // namespace

TEST(MaterialSaveHex, LinesOf64Bytes)
{
    EXPECT_TRUE(SavedBlock(0).empty()) << "no bytes, no key line";
    // Digits expected per line. 200 bytes are 3 * 64 + 8, so three lines of 128 digits and one of
    // 16; 65 leaves one byte, 2 digits; 64 must not add an empty line.
    const struct
    {
        unsigned long dwBytes;
        std::vector<size_t> kDigits;
    } kCases[] = {{64, {128}}, {65, {128, 2}}, {200, {128, 128, 128, 16}}};
    for (const auto& c : kCases)
    {
        const std::vector<std::wstring> k = SavedBlock(c.dwBytes);
        ASSERT_EQ(k.size(), c.kDigits.size() + 3) << c.dwBytes;
        EXPECT_EQ(k[0], L"key:");
        EXPECT_EQ(k[1], L"\t{");
        EXPECT_EQ(k.back(), L"\t}");
        for (size_t i = 0; i < c.kDigits.size(); ++i)
        {
            ASSERT_EQ(k[i + 2].compare(0, 10, L"\taddcode: "), 0);
            EXPECT_EQ(k[i + 2].size() - 10, c.kDigits[i]);
        }
        // Lower case, in order: byte 1 is 48 = "30", byte 0 is 11 = "0b".
        EXPECT_EQ(k[2].substr(10, 4), L"0b30");
    }
}

TEST_F(MaterialSave, FileLineByLine)
{
    LoadCrate();
    const std::wstring kWood = In(L"crate_wood.material");
    logtest::CScratchLog kLog(L"pm_doc_save_log.htm");
    ASSERT_EQ(kDocument.SaveCurrentMaterial(), Res_Ok);
    const std::vector<unsigned char> kBytes = materialtest::ReadBytes(kWood);
    ASSERT_GE(kBytes.size(), 2u);
    EXPECT_EQ(kBytes[0], 0xFF);
    EXPECT_EQ(kBytes[1], 0xFE);
    const std::wstring kText = FileText(kWood);
    for (size_t p = kText.find(L'\n'); p != std::wstring::npos; p = kText.find(L'\n', p + 1))
        ASSERT_EQ(kText[p - 1], L'\r') << "every line ends with CR LF";
    const std::vector<std::wstring> k = FileLines(kWood);
    ASSERT_GT(k.size(), 30u);
    EXPECT_EQ(k[0], L"addfragmented:");
    EXPECT_EQ(k[1], L"\t{");
    EXPECT_EQ(k[2], L"\taddgraph:");
    // The top-level keys in order, each followed by its block one tab deeper.
    std::vector<std::wstring> kTop;
    // A line that does not begin with a tab is a key. Closing braces are indented, so the list
    // compared below holds keys alone, and an extra or misplaced one fails the comparison.
    for (size_t i = 0; i < k.size(); ++i)
        if (!k[i].empty() && k[i][0] != L'\t')
        {
            kTop.push_back(k[i]);
            ASSERT_LT(i + 1, k.size());
            EXPECT_EQ(k[i + 1], L"\t{") << Narrow(k[i]);
        }
    const std::vector<std::wstring> kKeys = {L"addfragmented:", L"addtexturelist:",
                                             L"addprecompiledshader_pixelshader_noshadows:",
                                             L"addprecompiledshader_pixelshader_shadows:"};
    EXPECT_EQ(kTop, kKeys);
    size_t t = std::find(k.begin(), k.end(), L"addtexturelist:") - k.begin();
    // From the key the block takes ten more lines: opening brace at t + 1, eight texture slots at
    // t + 2 to t + 9, closing brace at t + 10. If the key is missing, t equals the size and this
    // stops the test.
    ASSERT_LT(t + 10, k.size());
    EXPECT_EQ(k[t + 2], L"\taddtexture: 0 materials\\kyr\\samples\\crate_wood.tga");
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(k[t + 2 + i], L"\taddtexture: " + std::to_wstring(i) + L" unknown");
    EXPECT_EQ(k[t + 10], L"\t}");
    const std::wstring kLogText = kLog.Text();
    size_t p = 0;
    for (int i = 0; i < 8; ++i)
    {
        const std::wstring kLine =
            L"texture " + std::to_wstring(i) + L": " + (i ? L"unknown" : L"materials\\kyr\\samples\\crate_wood.tga");
        p = kLogText.find(kLine, p);
        ASSERT_NE(p, std::wstring::npos) << "log line " << i;
    }
}

TEST_F(MaterialSave, PrecompiledBlocksAreFreshCompilesAndTheSettingsStay)
{
    LoadCrate();
    // Three values differ from the zeros the fixture set, so a save that left zeros behind would
    // show. The two blocks need different shadow settings, so the save has to restore the caller's
    // afterwards.
    const SMaterialCreationData kSet{1, 0, 1, 0, 1};
    lpSystem->SetMaterialCreationData(kSet, 0);
    ASSERT_EQ(kDocument.SaveCurrentMaterial(), Res_Ok);
    const SMaterialCreationData kAfter = lpSystem->GetMaterialCreationData();
    EXPECT_EQ(std::memcmp(&kSet, &kAfter, sizeof(kSet)), 0) << "all five values as before";
    const std::vector<std::wstring> k = FileLines(In(L"crate_wood.material"));
    std::vector<unsigned char> kNo, kWith;
    ASSERT_TRUE(DecodeBlock(k, L"addprecompiledshader_pixelshader_noshadows:", kNo));
    ASSERT_TRUE(DecodeBlock(k, L"addprecompiledshader_pixelshader_shadows:", kWith));
    EXPECT_EQ(kNo, FreshCompile(0));
    EXPECT_EQ(kWith, FreshCompile(1));
    // Guards the two checks above: if the shadow setting made no difference, swapped or doubled
    // blocks would pass.
    EXPECT_NE(kNo, kWith);
    EXPECT_NE(Current()->GetPS(), nullptr) << "rebuilt once more";
}

TEST_F(MaterialSave, GraphWithoutPixelShaderWritesNoPrecompiledKeys)
{
    LoadCrate();
    // No links at all, then a node the library does not know.
    for (int iCase = 0; iCase < 2; ++iCase)
    {
        lpWorkspace->Clear();
        if (iCase)
            *lpWorkspace->GetGraph()->Add()->GetName() = L"ps_no_such_fragment.fx";
        logtest::CScratchLog kLog(L"pm_doc_nolink_log.htm");
        // Neither graph links to a pixel shader, yet the save succeeds and still writes graph and
        // texture list; the two missing variants are reported in the log instead.
        ASSERT_EQ(kDocument.SaveCurrentMaterial(), Res_Ok);
        const std::vector<std::wstring> k = FileLines(In(L"crate_wood.material"));
        ASSERT_FALSE(k.empty());
        EXPECT_EQ(k[0], L"addfragmented:");
        EXPECT_NE(std::find(k.begin(), k.end(), L"addtexturelist:"), k.end());
        for (const std::wstring& kLine : k)
            EXPECT_EQ(kLine.find(L"addprecompiledshader"), std::wstring::npos);
        const std::wstring kText = kLog.Text();
        EXPECT_NE(kText.find(L"gives no pixel shader with shadows 0"), std::wstring::npos) << Narrow(kText);
        EXPECT_NE(kText.find(L"gives no pixel shader with shadows 1"), std::wstring::npos);
    }
}

// Two failures at different points: a read-only target, then a write that fails after some output.
// Either way the save reports Res_Error and the old bytes remain.
TEST_F(MaterialSave, FailedWriteKeepsTheFile)
{
    LoadCrate();
    const std::wstring kWood = In(L"crate_wood.material");
    const std::vector<unsigned char> kBefore = materialtest::ReadBytes(kWood);
    {
        logtest::CScratchLog kLog(L"pm_doc_fail_log.htm");
        SetFileAttributesW(kWood.c_str(), FILE_ATTRIBUTE_READONLY);
        // EXPECT rather than ASSERT, so the attribute is taken off again even if this fails;
        // Windows refuses to delete a read-only file, and TearDown has to remove the folder.
        EXPECT_EQ(kDocument.SaveCurrentMaterial(), Res_Error);
        SetFileAttributesW(kWood.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_NE(kLog.Text().find(kWood), std::wstring::npos);
    }
    EXPECT_EQ(materialtest::ReadBytes(kWood), kBefore);
    // The switch is static and outlives the call, so 0 is put back directly after the save;
    // otherwise later writes, in other tests too, could fail.
    CFile_Saver::SetWriteFailureForTests(3);
    EXPECT_EQ(kDocument.SaveCurrentMaterial(), Res_Error);
    CFile_Saver::SetWriteFailureForTests(0);
    EXPECT_EQ(materialtest::ReadBytes(kWood), kBefore) << "a write that fails midway replaces nothing";
}

TEST_F(MaterialSave, TheGameReadsTheSavedFileAndDrawsTheSame)
{
    LoadCrate();
    ASSERT_EQ(kDocument.SaveCurrentMaterial(), Res_Ok);
    const std::wstring kWood = In(L"crate_wood.material");
    CFile_Parser kFile;
    ASSERT_EQ(kFile.Load(kWood.c_str(), 1), Res_Ok);
    std::vector<unsigned char> kNo;
    ASSERT_TRUE(DecodeBlock(FileLines(kWood), L"addprecompiledshader_pixelshader_noshadows:", kNo));

    // gbEditor is global and SetUp sets it to 1; it is 0 around the read so that it runs as in the
    // game. Should the assertion leave the test early, the next SetUp sets it to 1 again.
    gbEditor = 0;
    CGraphics_Material kGame;
    kGame.SetGraphicsSystem(lpSystem);
    ASSERT_EQ(kGame.CreateFromParser(&kFile, 0), Res_Ok);
    gbEditor = 1;
    ASSERT_NE(kGame.GetPS(), nullptr);
    UINT uSize = 0;
    // Direct3D's two-step read: with a null buffer GetFunction gives the size in bytes, and the
    // second call copies the code.
    ASSERT_EQ(kGame.GetPS()->GetFunction(nullptr, &uSize), D3D_OK);
    std::vector<unsigned char> kFunction(uSize);
    kGame.GetPS()->GetFunction(kFunction.data(), &uSize);
    EXPECT_EQ(kFunction, kNo) << "the game uses the precompiled shader";

    // Draws one material on the same opaque black background and returns the back buffer. The
    // inner lambda returns nothing because ASSERT needs that, while Draw itself returns pixels.
    auto Draw = [&](CGraphics_Material& m) {
        FrameUntilDrawn(0xFF000000, 2000);
        Frame(0xFF000000, [&] {
            ASSERT_EQ(graphics_test::DrawMaterialQuad(lpDevice, m), Res_Ok);
        });
        int w = 0, h = 0;
        return graphics_test::ReadBackBuffer(lpDevice, &w, &h);
    };
    const std::vector<unsigned long> kLive = Draw(*Current());
    const std::vector<unsigned long> kRead = Draw(kGame);
    // Two failed read-backs would both be empty and compare equal.
    ASSERT_FALSE(kLive.empty());
    EXPECT_EQ(kLive, kRead);
    // The checker shows: two different texels at least.
    EXPECT_NE(std::count(kLive.begin(), kLive.end(), kLive[kLive.size() / 2 + 20]), static_cast<long>(kLive.size()));
    EXPECT_NE(kLive[kLive.size() / 2], 0u) << "something was drawn";
}

// The address arguments pick what is copied, not the current material: (0, 0) is current, yet set
// 1, material 2 is copied. Afterwards that address is current, and its entry and loaded material
// carry the new path.
TEST_F(MaterialSave, SaveAsCopiesAndMakesTheCopyCurrent)
{
    LoadCrate();
    const std::wstring kCopy = In(L"copy.material");
    {
        logtest::CScratchLog kLog(L"pm_doc_saveas_log.htm");
        ASSERT_EQ(kDocument.SaveCurrentMaterialAs(kCopy.c_str(), 1, 2), Res_Ok);
        EXPECT_TRUE(LoggedAt(kLog.Text(), L"font_const", L"??? Material: CDialog_Common::SaveCurrentMaterialAs"));
    }
    // Set 1, material 2 is the metal crate: the copy holds its file.
    EXPECT_EQ(materialtest::ReadBytes(kCopy), materialtest::ReadBytes(In(L"crate_metal.material")));
    EXPECT_EQ(kDocument.dwCurrentMaterialSet, 1u);
    EXPECT_EQ(kDocument.dwCurrentMaterial, 2u);
    EXPECT_STREQ(kDocument.GetMaterialWithIndices(1, 2)->kPath.Get(), kCopy.c_str());
    EXPECT_STREQ(Current()->GetName(), kCopy.c_str());

    const std::wstring kSecond = In(L"second.material");
    EXPECT_EQ(kDocument.SaveCurrentMaterialAs(kSecond.c_str(), 0xFFFFFFFF, 0), Res_Error);
    EXPECT_FALSE(materialtest::Exists(kSecond)) << "no entry at that address, nothing to copy";
    EXPECT_EQ(kDocument.SaveCurrentMaterialAs(kSecond.c_str(), 5, 5), Res_Error);
    // An address with an entry but an index of none cannot exist, so the
    // 0xFFFFFFFF test comes after the copy only for addresses that resolve.
}

// ---------------------------------------------------------------------------
// Material-set files
// ---------------------------------------------------------------------------
TEST_F(MaterialSave, MaterialSetGoldenExport)
{
    CGraphics_Mesh a;
    FillMesh(a, {CMath_Vector3(0, 0, 0), CMath_Vector3(1, 0, 0), CMath_Vector3(0, 1, 0)}, {{0, 1, 2, 0}}, {}, {});
    UseModel({&a}, 2);
    CGraphics_Model* m = kDocument.GetModel();
    m->GetMaterialSet(0)->kMaterials[0]->kPath = L"materials\\a.material";
    m->GetMaterialSet(0)->kMaterials[1]->kPath = L"materials\\b.material";
    m->AddMaterialSet();
    // Emptied first, so the set holds exactly one entry whatever AddMaterialSet puts into it. The
    // entry's path is blank and must still be written, as the key with a trailing space.
    m->GetMaterialSet(1)->kMaterials.DeleteAll();
    m->GetMaterialSet(1)->kMaterials.Add()->kPath.Clear();
    const std::wstring kPath = In(L"two.materialsets");
    ASSERT_EQ(kDocument.ExportMaterialLists(kPath.c_str()), Res_Ok);
    const std::vector<std::wstring> kExpected = {L"addmaterialsetlist:",
                                                 L"\t{",
                                                 L"\taddmateriallist:",
                                                 L"\t\t{",
                                                 L"\t\taddmaterial: materials\\a.material",
                                                 L"\t\taddmaterial: materials\\b.material",
                                                 L"\t\t}",
                                                 L"\taddmateriallist:",
                                                 L"\t\t{",
                                                 L"\t\taddmaterial: ",
                                                 L"\t\t}",
                                                 L"\t}"};
    EXPECT_EQ(FileLines(kPath), kExpected);
    // FileText drops the byte-order mark, so the line comparison cannot see it; its first byte is
    // looked for in the raw file.
    EXPECT_EQ(materialtest::ReadBytes(kPath)[0], 0xFF);
}

TEST_F(MaterialSave, MaterialSetRoundTripAndImportRules)
{
    LoadCrate();
    CGraphics_Model* m = kDocument.GetModel();
    // Flattens the sets into one list, with a bar before each set so that a name moving between
    // sets changes the result. The crate gives two bars and six names, 8 items.
    auto Names = [&] {
        std::vector<std::wstring> k;
        for (unsigned long s = 0; s < m->GetNumMaterialSets(); ++s)
        {
            k.push_back(L"|");
            for (unsigned long i = 0; i < m->GetMaterialSet(s)->kMaterials.GetNumItems(); ++i)
                k.push_back(m->GetMaterialSet(s)->kMaterials[i]->kPath.Get());
        }
        return k;
    };
    const std::vector<std::wstring> kBefore = Names();
    ASSERT_EQ(kBefore.size(), 8u);
    const std::wstring kPath = In(L"crate.materialsets");
    ASSERT_EQ(kDocument.ExportMaterialLists(kPath.c_str()), Res_Ok);
    m->RemoveMaterialSet(1);
    kDocument.dwCurrentMaterialSet = 1;
    kParent.kMessages.clear();
    {
        logtest::CScratchLog kLog(L"pm_doc_import_log.htm");
        ASSERT_EQ(kDocument.ImportMaterialLists(kPath.c_str()), Res_Ok);
        EXPECT_TRUE(LoggedAt(kLog.Text(), L"font_const", L"Load Material: CDialog_Common::ImportMaterialLists"));
    }
    EXPECT_EQ(Names(), kBefore);
    EXPECT_NE(static_cast<CGraphics_Material*>(m->GetMaterialSet(1)->kMaterials[0]->kMaterial), nullptr)
        << "the listed materials are loaded";
    EXPECT_EQ(kDocument.dwCurrentMaterialSet, 0u);
    ASSERT_EQ(kParent.kMessages.size(), 1u);
    EXPECT_EQ(kParent.kMessages[0].dwType, 1u);
    EXPECT_EQ(kParent.kMessages[0].dwParameter, 1u);

    // No key: the sets stay, the address resets and (1, 1) is sent.
    const std::wstring kNone = In(L"none.materialsets");
    // addx: is not the key the reader looks for. The import still returns Res_Ok and sends its
    // message, in contrast to the missing file at the end of the test, which gives Res_Error.
    ASSERT_TRUE(materialtest::WriteBytes(kNone, {'a', 'd', 'd', 'x', ':', '\r', '\n'}));
    kDocument.dwCurrentMaterial = 2;
    kParent.kMessages.clear();
    ASSERT_EQ(kDocument.ImportMaterialLists(kNone.c_str()), Res_Ok);
    EXPECT_EQ(Names(), kBefore);
    EXPECT_EQ(kDocument.dwCurrentMaterial, 0u);
    EXPECT_EQ(kParent.kMessages.size(), 1u);

    // Two keys: the later block replaces the earlier one's sets.
    const std::string kTwo = "addmaterialsetlist:\r\n{\r\n\taddmateriallist:\r\n\t{\r\n\taddmaterial: x\r\n\t}\r\n}\r\n"
                             "addmaterialsetlist:\r\n{\r\n\taddmateriallist:\r\n\t{\r\n\taddmaterial: y\r\n\t"
                             "addmaterial: z\r\n\t}\r\n}\r\n";
    ASSERT_TRUE(
        materialtest::WriteBytes(In(L"two.materialsets"), std::vector<unsigned char>(kTwo.begin(), kTwo.end())));
    ASSERT_EQ(kDocument.ImportMaterialLists(In(L"two.materialsets").c_str()), Res_Ok);
    // One bar, so one set: x from the first block is gone, not merged with y and z. The braces
    // here are not indented as the export writes them, so the reader cannot rely on tabs.
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"|", L"y", L"z"}));
    EXPECT_EQ(kDocument.ImportMaterialLists(In(L"missing.materialsets").c_str()), Res_Error);
}

// Four kinds of damaged or extreme file take turns, 15 rounds each, on the same model. What a
// round imports is the next one's starting state, so names and set count are recorded anew before
// the import.
TEST_F(MaterialSave, MaterialSetFuzz)
{
    CGraphics_Mesh a;
    FillMesh(a, {CMath_Vector3(0, 0, 0), CMath_Vector3(1, 0, 0), CMath_Vector3(0, 1, 0)}, {{0, 1, 2, 0}}, {}, {});
    UseModel({&a}, 1);
    CGraphics_Model* m = kDocument.GetModel();
    const std::wstring kGood = In(L"good.materialsets");
    ASSERT_EQ(kDocument.ExportMaterialLists(kGood.c_str()), Res_Ok);
    const std::vector<unsigned char> kSeed = materialtest::ReadBytes(kGood);
    // A cut before the first entry's key ends leaves nothing usable.
    const std::vector<unsigned char> kEntry = CTestFiles::Units(L"addmaterial:");
    // Offset just past the first "addmaterial:"; the colon keeps addmateriallist: and
    // addmaterialsetlist: from matching. If nothing matched, the sum would exceed the file size
    // and the assertion below would fail.
    const size_t dwUsable =
        std::search(kSeed.begin(), kSeed.end(), kEntry.begin(), kEntry.end()) - kSeed.begin() + kEntry.size();
    ASSERT_LT(dwUsable, kSeed.size());
    // A fixed seed makes the rounds repeat exactly, so a failing round can be produced again.
    std::mt19937 kRandom(110);
    const std::wstring kPath = In(L"fuzz.materialsets");
    for (int iRound = 0; iRound < 60; ++iRound)
    {
        std::vector<unsigned char> k = kSeed;
        switch (iRound % 4)
        {
            case 0: k.resize(kRandom() % k.size()); break;
            case 1:
                for (int n = 0; n < 8; ++n)
                    k[kRandom() % k.size()] = static_cast<unsigned char>(kRandom());
                break;
            case 2: {
                std::string s = "addmaterialsetlist:\r\n{\r\naddmateriallist:\r\n{\r\n";
                for (int n = 0; n < 5000; ++n)
                    s += "addmaterial: m" + std::to_string(n) + "\r\n";
                s += "}\r\n}\r\n";
                k.assign(s.begin(), s.end());
                break;
            }
            default: {
                // Overlong text in three places: an unknown line between key and brace, a material
                // name, and a row of 2100 opening braces that are not closed.
                std::string s =
                    "addmaterialsetlist:\r\n" + std::string(2100, 'q') + "\r\n{\r\naddmateriallist:\r\n{\r\n";
                s += "addmaterial: " + std::string(2100, 'n') + "\r\n}\r\n" + std::string(2100, '{') + "\r\n";
                k.assign(s.begin(), s.end());
                break;
            }
        }
        ASSERT_TRUE(materialtest::WriteBytes(kPath, k));
        std::vector<std::wstring> kBefore;
        for (unsigned long i = 0; i < m->GetMaterialSet(0)->kMaterials.GetNumItems(); ++i)
            kBefore.push_back(m->GetMaterialSet(0)->kMaterials[i]->kPath.Get());
        const unsigned long dwSets = m->GetNumMaterialSets();
        logtest::CScratchLog kLog(L"pm_doc_fuzz_log.htm");
        // The result is not checked, since a damaged file may or may not import. The checks that
        // follow look at the state: model present, at least one set, and the sets still
        // exportable.
        kDocument.ImportMaterialLists(kPath.c_str());
        const std::wstring kText = kLog.Text();
        ASSERT_NE(kDocument.GetModel(), nullptr);
        ASSERT_GT(m->GetNumMaterialSets(), 0u) << "round " << iRound << ": the sets were lost";
        // The cut removed part of the first entry's key, so the import has to log it and leave
        // count and names alone.
        if (iRound % 4 == 0 && k.size() < dwUsable)
        {
            EXPECT_NE(kText.find(L"no material sets read"), std::wstring::npos) << "round " << iRound;
            EXPECT_EQ(m->GetNumMaterialSets(), dwSets);
            std::vector<std::wstring> kAfter;
            for (unsigned long i = 0; i < m->GetMaterialSet(0)->kMaterials.GetNumItems(); ++i)
                kAfter.push_back(m->GetMaterialSet(0)->kMaterials[i]->kPath.Get());
            EXPECT_EQ(kAfter, kBefore) << "round " << iRound;
        }
        if (iRound % 4 == 2)
        {
            EXPECT_EQ(m->GetMaterialSet(0)->kMaterials.GetNumItems(), 5000u);
        }
        // This overwrites the good file, but the rounds start from kSeed in memory, which stays as
        // first read.
        ASSERT_EQ(kDocument.ExportMaterialLists(kGood.c_str()), Res_Ok) << "the model still writes its sets";
    }
}

TEST_F(MaterialSave, MaterialSetCommandsWithTheirDialogs)
{
    LoadCrate();
    wchar_t szFolder[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, szFolder);
    const std::wstring kFull = std::wstring(szFolder) + L"\\" + In(L"chosen.materialsets");
    guitest::SFileDialogAnswerer kSave;
    kSave.lpTitle = L"Save File";
    kSave.kChoice = kFull;
    EXPECT_EQ(guitest::AnswerFileDialog(kSave, [&] { return kDocument.WinExportMaterialSets(lpHost->lpWindow); }),
              Res_Ok);
    ASSERT_TRUE(materialtest::Exists(In(L"chosen.materialsets")));
    CGraphics_Model* m = kDocument.GetModel();
    // With one set left, a count of 2 at the end can come only from the chosen file.
    m->RemoveMaterialSet(1);
    ASSERT_EQ(m->GetNumMaterialSets(), 1u);
    guitest::SFileDialogAnswerer kLoad;
    kLoad.lpTitle = L"Open File";
    kLoad.kChoice = kFull;
    EXPECT_EQ(guitest::AnswerFileDialog(kLoad, [&] { return kDocument.WinImportMaterialSets(lpHost->lpWindow); }),
              Res_Ok);
    EXPECT_TRUE(kLoad.bTyped);
    EXPECT_EQ(m->GetNumMaterialSets(), 2u) << "imported from the chosen file";
}
