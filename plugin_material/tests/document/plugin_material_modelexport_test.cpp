// The model exports read back: OBJ lines as a table of golden cases (also
// under a decimal-comma locale), the binary dump byte for byte, the refusals
// and the dialogs.
#include "plugin_material_document_fixture.h"

#include <clocale>
#include <cstdio>

using namespace doctest;

namespace
{
// Checks what a document writes for its model by reading the files back: text lines for the OBJ
// export, raw bytes for the binary one. A test fills meshes, passes them to UseModel and then
// exports through kDocument. ObjLines exports and splits in one step, so a test can alter the
// model and call it again. The expected indices and offsets are worked out by hand from the mesh
// sizes, so changing the two shared geometries shifts many expected values.
class ModelExport : public CDocumentFixture
{
protected:
    // Geometry 0: 8 vertices (the first (1, 2, 3)), 10 UVs (the first
    // (0.25, 0.5, 0)), faces of materials 0, 1 and 5; geometry 1: one face
    // (0, 1, 2) of material 1 with UV face (0, 1, 2).
    void UseTwoGeometries()
    {
        std::vector<CMath_Vector3> kVertices = {CMath_Vector3(1, 2, 3)}, kUVs = {CMath_Vector3(0.25f, 0.5f, 0)};
        for (int i = 1; i < 8; ++i)
            kVertices.push_back(CMath_Vector3(static_cast<float>(i), 0, 0));
        for (int i = 1; i < 10; ++i)
            kUVs.push_back(CMath_Vector3(0.1f * i, 0, 0));
        // The first three numbers of a face are indices from 0 and the fourth is its material. The
        // last UV face runs backwards (9, 8, 7), so pairing a corner with the wrong UV changes the
        // line.
        FillMesh(kFirst, kVertices, {{0, 1, 2, 1}, {3, 4, 5, 0}, {5, 6, 7, 5}, {1, 2, 3, 1}}, kUVs,
                 {{0, 1, 2, 0}, {3, 4, 5, 0}, {6, 7, 8, 0}, {9, 8, 7, 0}});
        FillMesh(kSecond, {CMath_Vector3(0, 0, 0), CMath_Vector3(1, 0, 0), CMath_Vector3(0, 1, 0)}, {{0, 1, 2, 1}},
                 {CMath_Vector3(0, 0, 0), CMath_Vector3(1, 0, 0), CMath_Vector3(0, 1, 0)}, {{0, 1, 2, 0}});
        UseModel({&kFirst, &kSecond}, 2);
    }
    // Writes out.obj afresh and returns its lines without their endings. Since it returns a value
    // it can use EXPECT but not ASSERT, so a failed export is reported and the reading still goes
    // on.
    std::vector<std::string> ObjLines()
    {
        const std::wstring kPath = In(L"out.obj");
        EXPECT_EQ(kDocument.ExportModel(kPath.c_str()), Res_Ok);
        const std::vector<unsigned char> k = materialtest::ReadBytes(kPath);
        std::vector<std::string> kLines;
        std::string kLine;
        for (size_t i = 0; i < k.size(); ++i)
        {
            // Only the pair CR LF ends a line. A lone CR or LF stays in the text, so a wrong line
            // ending makes the exact comparisons fail.
            if (k[i] == '\r' && i + 1 < k.size() && k[i + 1] == '\n')
            {
                kLines.push_back(kLine);
                kLine.clear();
                ++i;
            }
            else
                kLine += static_cast<char>(k[i]);
        }
        EXPECT_TRUE(kLine.empty()) << "the file ends with CR LF";
        return kLines;
    }
    // Members rather than locals of UseTwoGeometries, so the meshes outlive the call that passes
    // their addresses to UseModel.
    CGraphics_Mesh kFirst, kSecond;
};

bool Has(const std::vector<std::string>& k, const std::string& kLine)
{
    return std::find(k.begin(), k.end(), kLine) != k.end();
}

// The prefix must include its blanks: "v  " keeps the "vt" lines out of the vertex count.
int CountPrefix(const std::vector<std::string>& k, const char* lpPrefix)
{
    int n = 0;
    for (const std::string& s : k)
        n += s.compare(0, std::strlen(lpPrefix), lpPrefix) == 0 ? 1 : 0;
    return n;
}
} // namespace

TEST_F(ModelExport, ObjGolden)
{
    UseTwoGeometries();
    const std::vector<std::string> k = ObjLines();
    // Stops here on a short file, because the next check takes the first six lines without a range
    // check.
    ASSERT_GT(k.size(), 20u);
    EXPECT_EQ(std::vector<std::string>(k.begin(), k.begin() + 6),
              (std::vector<std::string>{"# Max2Obj Version 4.0 Mar 10th, 2001", "#", "# object to come ...", "#",
                                        "o object_0", ""}));
    // Positions come out times 100 with y and z swapped: (1, 2, 3) gives 100 300 200. The second
    // UV coordinate changes sign. Indices count from 1 and run on across geometries: face (0, 1,
    // 2) of geometry 1 follows 8 vertices and 10 UVs, so its first corner is 0 + 8 + 1 = 9 and 0 +
    // 10 + 1 = 11, written 9/11.
    const struct
    {
        const char* lpLine;
    } kCases[] = {{"v  100.000000 300.000000 200.000000"},
                  {"vt  0.250000 -0.500000 0.000000"},
                  {"# 8 vertices"},
                  {"# 10 texture vertices"},
                  {"g group_0"},
                  {"usemtl material_0"},
                  {"usemtl material_1"},
                  {"f 4/4 5/5 6/6"},
                  {"f 1/1 2/2 3/3"},
                  {"f 2/10 3/9 4/8"},
                  {"# 4 faces"},
                  {"o object_1"},
                  {"g group_1"},
                  {"f 9/11 10/12 11/13"},
                  {"# 1 faces"}};
    for (const auto& c : kCases)
        EXPECT_TRUE(Has(k, c.lpLine)) << c.lpLine;
    // Material 5 is past the first set's two materials: counted, not written.
    EXPECT_EQ(CountPrefix(k, "f "), 4);
    EXPECT_FALSE(Has(k, "usemtl material_5"));
    // Faces of material 1 in face order, after material 0's.
    const size_t u1 = std::find(k.begin(), k.end(), "usemtl material_1") - k.begin();
    // The search stops at the first "usemtl material_1", which belongs to geometry 0. Its two
    // faces of that material are the first and the last in the list, so they must be brought
    // together here.
    EXPECT_EQ(k[u1 + 1], "f 1/1 2/2 3/3");
    EXPECT_EQ(k[u1 + 2], "f 2/10 3/9 4/8");
    const size_t c = std::find(k.begin(), k.end(), "# 4 faces") - k.begin();
    EXPECT_EQ(k[c + 1], "");
}

TEST_F(ModelExport, ObjWithoutMaterialsUVFacesOrFaces)
{
    UseTwoGeometries();
    CGraphics_Model* m = kDocument.GetModel();
    // A face without its UV face is written without texture indices.
    m->GetMesh(1)->GetDiffuseFaceList()->DeleteLast();
    std::vector<std::string> k = ObjLines();
    EXPECT_TRUE(Has(k, "f 9 10 11"));
    // No materials in the first set: no "usemtl" and no "f".
    m->GetMaterialSet(0)->kMaterials.DeleteAll();
    k = ObjLines();
    EXPECT_EQ(CountPrefix(k, "usemtl"), 0);
    EXPECT_EQ(CountPrefix(k, "f "), 0);
    // The vertices of both geometries are still written, 8 + 3 = 11, and the face count line still
    // tells 4 although no face line follows.
    EXPECT_EQ(CountPrefix(k, "v  "), 11);
    EXPECT_TRUE(Has(k, "# 4 faces"));
    // A geometry without faces keeps its "o", "g" and count lines.
    m->GetMesh(1)->GetFaceList()->DeleteAll();
    k = ObjLines();
    EXPECT_TRUE(Has(k, "o object_1"));
    EXPECT_TRUE(Has(k, "g group_1"));
    EXPECT_TRUE(Has(k, "# 0 faces"));
    EXPECT_TRUE(Has(k, "# 3 texture vertices"));
}

TEST_F(ModelExport, ObjUnderADecimalCommaLocale)
{
    UseTwoGeometries();
    // The reference is exported before the locale changes, so the later comparison is between the
    // same model under two locales.
    const std::vector<unsigned char> kPlain = [&] {
        kDocument.ExportModel(In(L"plain.obj").c_str());
        return materialtest::ReadBytes(In(L"plain.obj"));
    }();
    const char* lpSet = nullptr;
    // Locale names differ between systems, and setlocale returns null for an unknown one, so the
    // first name accepted ends the search.
    for (const char* lpName : {"German_Germany.1252", "German", "de-DE", "deu", "de_DE.UTF-8"})
        if ((lpSet = std::setlocale(LC_NUMERIC, lpName)) != nullptr)
            break;
    char szProbe[32];
    // Accepting a name does not prove that it uses a comma, so a printed 0.5 is examined for one.
    std::snprintf(szProbe, sizeof(szProbe), "%f", 0.5);
    const bool bComma = lpSet && std::strchr(szProbe, ',') != nullptr;
    ASSERT_EQ(kDocument.ExportModel(In(L"comma.obj").c_str()), Res_Ok);
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(materialtest::ReadBytes(In(L"comma.obj")), kPlain);
    // The skip comes last, so the two files are compared even where no comma locale was found.
    if (!bComma)
        GTEST_SKIP() << "no locale with a decimal comma here (" << szProbe << ")";
}

TEST_F(ModelExport, BinaryModelByteForByte)
{
    CGraphics_Mesh a;
    FillMesh(a, {CMath_Vector3(1, 2, 3), CMath_Vector3(4, 5, 6), CMath_Vector3(7, 8, 9)}, {{0, 1, 2, 0}},
             {CMath_Vector3(0.5f, 0.25f, 0), CMath_Vector3(1, 0, 0), CMath_Vector3(0, 1, 0)}, {{0, 1, 2, 9}});
    UseModel({&a});
    const std::wstring kPath = In(L"one.binmodel");
    ASSERT_EQ(kDocument.ExportBinaryModel(kPath.c_str()), Res_Ok);
    const std::vector<unsigned char> k = materialtest::ReadBytes(kPath);
    ASSERT_EQ(k.size(), 366u);
    // Normals, centre and radius are taken from the document's own mesh, so the test pins how they
    // are stored and not how they are computed.
    const CGraphics_Mesh& m = *kDocument.GetModel()->GetMesh(0);
    // The head is UTF-16 text, low byte first: the byte order mark, "binary" and CR LF, 2 + 12 + 4
    // = 18 bytes.
    std::vector<unsigned char> e = {0xFF, 0xFE, 'b', 0, 'i', 0, 'n', 0, 'a', 0, 'r', 0, 'y', 0, 0x0D, 0, 0x0A, 0};
    auto U32 = [&](unsigned int u) {
        for (int s = 0; s < 32; s += 8)
            e.push_back(static_cast<unsigned char>(u >> s));
    };
    auto Raw = [&](const void* p, size_t n) {
        e.insert(e.end(), static_cast<const unsigned char*>(p), static_cast<const unsigned char*>(p) + n);
    };
    // After four leading numbers, the lists follow as tag, count and raw elements. Tags 14 to 16
    // carry no count. The sizes add up to the 366 above: 18 + 16 + 44 + 24 + 44 + 24 + 128 + 16 +
    // 28 + 16 + 8.
    U32(1), U32(1), U32(2), U32(1);
    U32(3), U32(3), Raw(m.GetVertexList()->GetData(), 36);
    U32(4), U32(1), Raw(m.GetFaceList()->GetData(), 16);
    U32(5), U32(3), Raw(m.GetDiffuseList()->GetData(), 36);
    U32(6), U32(1), Raw(m.GetDiffuseFaceList()->GetData(), 16);
    U32(7), U32(1), Raw(m.GetNormalList()->GetData(), 120);
    U32(8), U32(0), U32(11), U32(0);
    const float fBox[6] = {1, 2, 3, 7, 8, 9};
    U32(14), Raw(fBox, 24);
    const float fCentre[3] = {m.GetCentre().x, m.GetCentre().y, m.GetCentre().z}, fRadius = m.GetRadius();
    U32(15), Raw(fCentre, 12);
    U32(16), Raw(&fRadius, 4);
    EXPECT_EQ(k, e);
    EXPECT_FLOAT_EQ(fCentre[1], 5.0f);
    // The UV face's fourth value as the mesh holds it.
    EXPECT_EQ(k[18 + 16 + 44 + 24 + 44 + 8 + 12], 9);
}

TEST_F(ModelExport, BinaryModelWithChannels)
{
    CGraphics_Mesh a;
    FillMesh(a, {CMath_Vector3(0, 0, 0), CMath_Vector3(1, 0, 0), CMath_Vector3(0, 1, 0)}, {{0, 1, 2, 0}}, {}, {});
    for (int c = 0; c < 3; ++c)
    {
        CGraphics_Mesh::CMappingChannel* lpChannel =
            c < 2 ? a.GetMappingChannels()->Add() : a.GetVertexColorChannels()->Add();
        // Channel c gets 3 + c vertices, so the counts 3, 4 and 5 tell the channels apart in the
        // file.
        for (int v = 0; v < 3 + c; ++v)
            *lpChannel->GetVertexList()->Add() = CMath_Vector3(static_cast<float>(c), static_cast<float>(v), 0.5f);
        *lpChannel->GetFaceList()->Add() = CGraphics_Mesh::CMappingChannel::SFace{0, 1, 2};
    }
    UseModel({&a});
    ASSERT_EQ(kDocument.GetModel()->GetMesh(0)->GetMappingChannels()->GetNumItems(), 2u);
    const std::wstring kPath = In(L"channels.binmodel");
    ASSERT_EQ(kDocument.ExportBinaryModel(kPath.c_str()), Res_Ok);
    const std::vector<unsigned char> k = materialtest::ReadBytes(kPath);
    auto At = [&](size_t p) {
        return static_cast<unsigned long>(k[p] | k[p + 1] << 8 | k[p + 2] << 16 | k[p + 3] << 24);
    };
    // After the head (34) and tags 3 .. 7 (44 + 24 + 8 + 8 + 128): tag 8.
    size_t p = 34 + 44 + 24 + 8 + 8 + 128;
    ASSERT_GT(k.size(), p + 8);
    EXPECT_EQ(At(p), 8u);
    EXPECT_EQ(At(p + 4), 2u);
    p += 8;
    for (unsigned long c = 0; c < 3; ++c)
    {
        // The third channel holds vertex colours, so its own list header, tag 11 with count 1,
        // comes before it and must be stepped over.
        if (c == 2)
        {
            EXPECT_EQ(At(p), 11u);
            EXPECT_EQ(At(p + 4), 1u);
            p += 8;
        }
        const unsigned long dwTag = c < 2 ? 9 : 12;
        EXPECT_EQ(At(p), dwTag);
        EXPECT_EQ(At(p + 4), 3u + c);
        float fSecond;
        // Skips tag and count (8), the first vertex (12) and one float (4), landing on the second
        // coordinate of vertex 1, which was set to 1.
        std::memcpy(&fSecond, &k[p + 8 + 12 + 4], 4);
        EXPECT_FLOAT_EQ(fSecond, 1.0f);
        p += 8 + 12 * (3 + c);
        EXPECT_EQ(At(p), dwTag + 1);
        EXPECT_EQ(At(p + 4), 1u);
        // A channel face is three indices, 12 bytes, without the material that a mesh face
        // carries. This reads the third one.
        EXPECT_EQ(At(p + 8 + 8), 2u);
        p += 8 + 12;
    }
    EXPECT_EQ(At(p), 14u);
    // What remains is tag 14 with 24 bytes, tag 15 with 12 and tag 16 with 4, so nothing may
    // follow them.
    EXPECT_EQ(k.size(), p + 4 + 24 + 4 + 12 + 4 + 4);
}

TEST_F(ModelExport, RefusalsLeaveNoFile)
{
    // No model has been set yet. The next pair has a model but no geometry, and both must be
    // refused.
    EXPECT_EQ(kDocument.ExportModel(In(L"none.obj").c_str()), Res_Error);
    EXPECT_EQ(kDocument.ExportBinaryModel(In(L"none.binmodel").c_str()), Res_Error);
    UseModel({});
    EXPECT_EQ(kDocument.ExportModel(In(L"empty.obj").c_str()), Res_Error);
    EXPECT_EQ(kDocument.ExportBinaryModel(In(L"empty.binmodel").c_str()), Res_Error);
    EXPECT_FALSE(materialtest::Exists(In(L"none.obj")));
    EXPECT_FALSE(materialtest::Exists(In(L"empty.obj")));
    EXPECT_FALSE(materialtest::Exists(In(L"empty.binmodel")));
    // A folder of that name cannot be replaced: an existing file stays.
    CGraphics_Mesh a;
    FillMesh(a, {CMath_Vector3(0, 0, 0), CMath_Vector3(1, 0, 0), CMath_Vector3(0, 1, 0)}, {{0, 1, 2, 0}}, {}, {});
    UseModel({&a});
    CreateDirectoryW(In(L"folder.obj").c_str(), nullptr);
    EXPECT_EQ(kDocument.ExportModel(In(L"folder.obj").c_str()), Res_Error);
    const std::wstring kKept = In(L"kept.binmodel");
    ASSERT_TRUE(materialtest::WriteBytes(kKept, {1, 2, 3}));
    CFile_Saver::SetWriteFailureForTests(1);
    EXPECT_EQ(kDocument.ExportBinaryModel(kKept.c_str()), Res_Error);
    // The failure setting is static and would carry over into later exports. The check before it
    // is an EXPECT, so this reset is reached even when that check fails.
    CFile_Saver::SetWriteFailureForTests(0);
    EXPECT_EQ(materialtest::ReadBytes(kKept), (std::vector<unsigned char>{1, 2, 3}));
}

TEST_F(ModelExport, ExportCommandsWithTheirDialogs)
{
    guitest::CHost kHost;
    // A handle without a model: refused before the dialog.
    ASSERT_EQ(lpSystem->GetModelManager()->CreateResourceHandle(kDocument.Model, In(L"unloaded.model").c_str()),
              Res_Ok);
    ASSERT_EQ(kDocument.GetModel(), nullptr);
    // Nothing is running that would answer a dialog here, so one that opened would wait for a
    // user.
    EXPECT_EQ(kDocument.WinExportModel(kHost.lpWindow), Res_Error);
    EXPECT_EQ(kDocument.WinExportBinaryModel(kHost.lpWindow), Res_Error);
    UseTwoGeometries();
    wchar_t szFolder[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, szFolder);
    const struct
    {
        bool bBinary;
        const wchar_t* lpName;
    } kCases[] = {{false, L"chosen.obj"}, {true, L"chosen.binmodel"}};
    for (const auto& c : kCases)
    {
        guitest::SFileDialogAnswerer kDriver;
        kDriver.lpTitle = L"Save File";
        // The dialog is given a full path, while the check below looks for the same file relative
        // to the current folder.
        kDriver.kChoice = std::wstring(szFolder) + L"\\" + In(c.lpName);
        const Result r = guitest::AnswerFileDialog(kDriver, [&] {
            return c.bBinary ? kDocument.WinExportBinaryModel(kHost.lpWindow)
                             : kDocument.WinExportModel(kHost.lpWindow);
        });
        EXPECT_TRUE(kDriver.bTyped);
        EXPECT_EQ(r, Res_Ok);
        EXPECT_TRUE(materialtest::Exists(In(c.lpName))) << Narrow(In(c.lpName));
    }
    // The export call does not return while its dialog is open, so a second thread has to find the
    // window by class and title and cancel it.
    HANDLE hCancel = CreateThread(
        nullptr, 0,
        [](void*) -> DWORD {
            HWND hDialog = nullptr;
            guitest::WaitUntil([&] { return (hDialog = FindWindowW(L"#32770", L"Save File")) != nullptr; }, 15000);
            if (hDialog)
                PostMessageW(hDialog, WM_COMMAND, IDCANCEL, 0);
            return 0;
        },
        nullptr, 0, nullptr);
    // Cancelling counts as success, not as an error.
    EXPECT_EQ(kDocument.WinExportModel(kHost.lpWindow), Res_Ok);
    WaitForSingleObject(hCancel, 20000);
    CloseHandle(hCancel);
}
