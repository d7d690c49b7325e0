// The physics mesh export, read back through the physics library: the
// weld, the winding, the convex variant, the file it replaces and its
// failures with their log lines.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "plugin_material.h"
#include "plugin_material_test_folder.h"
#include "plugin_material_test_support.h"

#include "core_file_saver.h"
#include "core_graphics_mesh.h"
#include "core_graphics_model.h"
#include "core_test_packages.h"
#include "ulmex_physics_stream.h"
#include "ulmex_physics_system.h"

namespace
{
using materialtest::CWorkingFolder;
using materialtest::Exists;
using materialtest::ReadBytes;
using materialtest::WriteBytes;

// The process log swapped for one of its own while it lives; Text() closes
// it and gives what was written.
class CLogText
{
public:
    // The current log is remembered before the body replaces it. The process id in the file name
    // keeps test programs running side by side apart, but two of these objects in one process
    // would share the file.
    CLogText() : lpSaved(Log)
    {
        wchar_t szTemp[MAX_PATH];
        GetTempPathW(MAX_PATH, szTemp);
        kPath = std::wstring(szTemp) + L"pm_physics_log_" + std::to_wstring(GetCurrentProcessId()) + L".html";
        kOwn.Save(kPath.c_str(), 0);
        Log = &kOwn;
    }
    // After Text() the restore and the close simply run again; without it, this is where the
    // process log comes back. The file is deleted here, after it is closed.
    ~CLogText()
    {
        Log = lpSaved;
        kOwn.Close();
        DeleteFileW(kPath.c_str());
    }
    // The process log is put back before the temporary one closes, so later lines do not go to a
    // closed file. The file is read only after closing, and its bytes are taken as two-byte
    // characters, hence half the size.
    std::wstring Text()
    {
        Log = lpSaved;
        kOwn.Close();
        const std::vector<unsigned char> k = ReadBytes(kPath);
        return std::wstring(reinterpret_cast<const wchar_t*>(k.data()), k.size() / 2);
    }

private:
    // The log that was current at construction; it is only borrowed and never closed here.
    CFile_Saver* lpSaved;
    CFile_Saver kOwn;
    std::wstring kPath;
};

// The style class the log gave the line holding kLine ("" when missing).
std::wstring ClassOf(const std::wstring& kLog, const std::wstring& kLine)
{
    // The first place holding the text counts. From there the search runs backwards to the nearest
    // class attribute, and the 7 skips the word class, the equals sign and the opening quote. A
    // line without a class before it gives a question mark, so it differs from a missing line.
    const size_t p = kLog.find(kLine);
    if (p == std::wstring::npos)
        return L"";
    const size_t s = kLog.rfind(L"class=\"", p);
    if (s == std::wstring::npos)
        return L"?";
    return kLog.substr(s + 7, kLog.find(L'"', s + 7) - s - 7);
}

// A cooked file: its kind, vertices and indices ("KCMS" layout).
struct SCooked
{
    // 1 in the triangle mesh tests and 2 in the convex one.
    unsigned int uKind = 0;
    std::vector<float> kPoints;
    std::vector<unsigned int> kIndices;
};

// The header is five 32-bit values, of which the first is the KCMS mark, the third the kind, and
// the last two the vertex and triangle counts. Each vertex and each triangle takes 12 bytes, so
// the size must match exactly: 8 vertices and 12 triangles need 20 + 12 * 20 = 260 bytes. A file
// cut short or with a tail is refused before anything is copied out.
bool ReadCooked(const std::wstring& kPath, SCooked& c)
{
    const std::vector<unsigned char> k = ReadBytes(kPath);
    unsigned int h[5];
    if (k.size() < sizeof(h))
        return false;
    std::memcpy(h, k.data(), sizeof(h));
    if (h[0] != 0x534D434B || k.size() != 20 + 12ull * (h[3] + h[4]))
        return false;
    c.uKind = h[2];
    c.kPoints.resize(h[3] * 3);
    c.kIndices.resize(h[4] * 3);
    std::memcpy(c.kPoints.data(), &k[20], c.kPoints.size() * 4);
    std::memcpy(c.kIndices.data(), &k[20 + c.kPoints.size() * 4], c.kIndices.size() * 4);
    return true;
}

// Indices in kFaces count within this mesh alone. A failed ASSERT returns from this helper only,
// and the calling test goes on with its next line.
void AddMesh(CGraphics_Model& kModel, const std::vector<CMath_Vector3>& kPoints,
             const std::vector<SGraphics_Face>& kFaces)
{
    CGraphics_Mesh kMesh;
    for (const CMath_Vector3& p : kPoints)
        *kMesh.GetVertexList()->Add() = p;
    for (const SGraphics_Face& f : kFaces)
        *kMesh.GetFaceList()->Add() = f;
    ASSERT_EQ(Res_Ok, kModel.AddMesh(&kMesh));
}

// A cube of half size 1 around c as six separate quads: 24 vertices.
void AddCube(CGraphics_Model& kModel, const CMath_Vector3& c)
{
    std::vector<CMath_Vector3> kPoints;
    std::vector<SGraphics_Face> kFaces;
    for (int iAxis = 0; iAxis < 3; ++iAxis)
        for (float fSide : {-1.0f, 1.0f})
        {
            // The first vertex of this quad; each quad adds four of its own, so every corner of
            // the cube is stored three times and the weld has work to do.
            const unsigned long b = static_cast<unsigned long>(kPoints.size());
            for (int iCorner = 0; iCorner < 4; ++iCorner)
            {
                float v[3];
                // The fixed axis takes the side, while bits 0 and 1 of iCorner choose the sign on
                // the two following axes. With axis 0, side 1 and corner 1 this gives (1, 1, -1).
                v[iAxis] = fSide;
                v[(iAxis + 1) % 3] = iCorner & 1 ? 1.0f : -1.0f;
                v[(iAxis + 2) % 3] = iCorner & 2 ? 1.0f : -1.0f;
                kPoints.push_back(CMath_Vector3(c.x + v[0], c.y + v[1], c.z + v[2]));
            }
            // In bit order the corners 0 and 3 are opposite each other, so both triangles share
            // that diagonal and together cover the quad: 12 triangles for the cube.
            kFaces.push_back({b, b + 1, b + 3, 0});
            kFaces.push_back({b, b + 3, b + 2, 0});
        }
    AddMesh(kModel, kPoints, kFaces);
}

// Finds the failure switches in the physics library already loaded in this process;
// GetModuleHandleW does not load it. Where the export is missing, callers get a dummy that they
// can set without effect.
NxFailHooks& LoaderFailHooks()
{
    typedef NxFailHooks& (*PFN)();
    PFN lpGet = reinterpret_cast<PFN>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ulmex_physics.dll"), "NxGetFailHooks")));
    static NxFailHooks kNone;
    return lpGet ? lpGet() : kNone;
}

class MaterialPhysicsExport : public ::testing::Test
{
protected:
    // The settings file is removed before the system is made, so an earlier run's settings are not
    // read. The working folder comes first too, since the tests export to relative names.
    void SetUp() override
    {
        DeleteFileW(materialtest::ConfigPath().c_str());
        lpFolder.reset(new CWorkingFolder(L"physics"));
        lpSystem.reset(new CPluginSystem);
        ASSERT_EQ(Res_Ok, kPhysics.Create(CMath_Vector3(0, -9.81f, 0)));
    }
    // The failure step is cleared first, because a test that ended early could leave it set for
    // the next one. The system goes before the folder it worked in.
    void TearDown() override
    {
        LoaderFailHooks().step = NX_FAIL_NONE;
        kPhysics.Destroy();
        lpSystem.reset();
        lpFolder.reset();
    }
    // Loads the file as the game does; the counts of the mesh, or -1s.
    std::pair<long, long> LoadTriangles(const wchar_t* lpPath)
    {
        UserStream kStream(lpPath, true);
        NxTriangleMesh* m = kPhysics.GetPhysicsSDK()->createTriangleMesh(kStream);
        if (!m)
            return {-1, -1};
        // The counts are copied out before the mesh is released, after which m must not be used.
        std::pair<long, long> k(m->getNbVertices(), m->getNbTriangles());
        kPhysics.GetPhysicsSDK()->releaseTriangleMesh(*m);
        return k;
    }
    std::unique_ptr<CWorkingFolder> lpFolder;
    std::unique_ptr<CPluginSystem> lpSystem;
    CPhysics_System kPhysics;
};

TEST_F(MaterialPhysicsExport, ACubeOfSeparateQuadsWeldsToEightCornersWithItsLogLines)
{
    CGraphics_Model kModel;
    AddCube(kModel, CMath_Vector3(0, 0, 0));
    // Must exist before the export, as only lines logged during its life reach its file.
    CLogText kLog;
    ASSERT_EQ(Res_Ok, lpSystem->ExportPhysicsMesh(&kModel, L"cube.cooked", 0));
    const std::wstring kText = kLog.Text();
    EXPECT_EQ(L"font_header3", ClassOf(kText, L"Cooking Mesh"));
    EXPECT_EQ(L"font_normal", ClassOf(kText, L"...nvidia cooking lib initialized"));
    EXPECT_EQ(L"font_normal", ClassOf(kText, L"...nvidia cooking initialized"));
    // The 24 stored vertices weld to 8, and 12 triangles give 36 indices. The 24 checked below is
    // something else: 8 vertices of three floats.
    EXPECT_EQ(L"font_normal", ClassOf(kText, L"...generated mesh with 8 vertices and 36 indices"));
    SCooked c;
    ASSERT_TRUE(ReadCooked(L"cube.cooked", c));
    EXPECT_EQ(1u, c.uKind);
    EXPECT_EQ(24u, c.kPoints.size());
    EXPECT_EQ(36u, c.kIndices.size());
    EXPECT_EQ(std::make_pair(8l, 12l), LoadTriangles(L"cube.cooked"));
}

TEST_F(MaterialPhysicsExport, TheWeldDistanceAndTheWinding)
{
    // Two corners weld when they differ by less than 0.001 on each axis. The first case is about
    // 0.00156 away in a straight line and still welds, so the axes are compared singly; a full
    // 0.001 on one axis already keeps them apart.
    struct SCase
    {
        const char* lpWhat;
        CMath_Vector3 kOffset; // of the second triangle's first corner
        size_t dwVertices;
    } kCases[] = {
        {"0.0009 on every axis welds", CMath_Vector3(0.0009f, 0.0009f, 0.0009f), 4},
        {"0.001 on one axis stays", CMath_Vector3(0, 0.001f, 0), 5},
        {"0.001 on another axis stays", CMath_Vector3(0, 0, -0.001f), 5},
    };
    for (const SCase& k : kCases)
    {
        CGraphics_Model kModel;
        const CMath_Vector3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), d(1, 1, 0);
        // The second triangle starts at the fifth point, the shifted copy of a, and otherwise
        // reuses d and b by index.
        AddMesh(kModel, {a, b, c, d, CMath_Vector3(a.x + k.kOffset.x, a.y + k.kOffset.y, a.z + k.kOffset.z)},
                {{0, 1, 2, 0}, {4, 3, 1, 0}});
        ASSERT_EQ(Res_Ok, lpSystem->ExportPhysicsMesh(&kModel, L"weld.cooked", 0)) << k.lpWhat;
        SCooked s;
        ASSERT_TRUE(ReadCooked(L"weld.cooked", s)) << k.lpWhat;
        EXPECT_EQ(k.dwVertices * 3, s.kPoints.size()) << k.lpWhat;
        // Face (a, b, c) is stored as (a, c, b): vertices in order of first use.
        ASSERT_EQ(6u, s.kIndices.size());
        EXPECT_EQ((std::vector<unsigned int>{0, 1, 2}),
                  std::vector<unsigned int>(s.kIndices.begin(), s.kIndices.begin() + 3));
        // Three floats per vertex: element 4 is y of the second one, and c is (0, 1, 0). Element 6
        // is x of the third, and b is (1, 0, 0).
        EXPECT_EQ(1.0f, s.kPoints[4]) << "second vertex is c";
        EXPECT_EQ(1.0f, s.kPoints[6]) << "third vertex is b";
        // The second face (e, d, b) becomes (e, b, d); b is welded to the first b.
        const unsigned int uFirst = k.dwVertices == 4 ? 0 : 3;
        // Numbers are handed out on first use after a = 0, c = 1, b = 2. A welded corner reuses 0
        // and d becomes 3, giving (0, 2, 3); an unwelded one takes 3 and d becomes 4, giving (3,
        // 2, 4).
        EXPECT_EQ((std::vector<unsigned int>{uFirst, 2, uFirst == 0 ? 3u : 4u}),
                  std::vector<unsigned int>(s.kIndices.begin() + 3, s.kIndices.end()))
            << k.lpWhat;
    }
}

TEST_F(MaterialPhysicsExport, TouchingMeshesShareTheirCorners)
{
    CGraphics_Model kModel;
    AddCube(kModel, CMath_Vector3(0, 0, 0));
    AddCube(kModel, CMath_Vector3(2, 0, 0)); // shares the face at x = 1
    ASSERT_EQ(Res_Ok, lpSystem->ExportPhysicsMesh(&kModel, L"two.cooked", 0));
    SCooked c;
    ASSERT_TRUE(ReadCooked(L"two.cooked", c));
    // Two cubes have 16 corners, of which four coincide at x = 1, leaving 12. All 24 triangles
    // stay, also those of the touching faces, hence 72 indices.
    EXPECT_EQ(12u * 3, c.kPoints.size());
    EXPECT_EQ(72u, c.kIndices.size());
}

TEST_F(MaterialPhysicsExport, TheConvexVariantLoadsAsAHullHoldingThePoints)
{
    CGraphics_Model kModel;
    AddCube(kModel, CMath_Vector3(0, 0, 0));
    AddMesh(kModel, {CMath_Vector3(0.5f, 0.2f, -0.3f), CMath_Vector3(0, 0, 0), CMath_Vector3(-0.5f, 0.5f, 0.5f)},
            {{0, 1, 2, 0}}); // inside the cube
    // The last argument of 1 asks for the convex form. The second mesh lies wholly inside the
    // cube, so its points must not appear in the hull.
    ASSERT_EQ(Res_Ok, lpSystem->ExportPhysicsMesh(&kModel, L"hull.cooked", 1));
    SCooked c;
    ASSERT_TRUE(ReadCooked(L"hull.cooked", c));
    EXPECT_EQ(2u, c.uKind);
    EXPECT_EQ(24u, c.kPoints.size()) << "the hull's eight corners";
    UserStream kStream(L"hull.cooked", true);
    NxConvexMesh* m = kPhysics.GetPhysicsSDK()->createConvexMesh(kStream);
    ASSERT_TRUE(m);
    // The cube has sides of 2, so its volume is 2 * 2 * 2 = 8.
    EXPECT_NEAR(8.0f, m->getVolume(), 0.01f);
    kPhysics.GetPhysicsSDK()->releaseConvexMesh(*m);
    EXPECT_EQ(std::make_pair(-1l, -1l), LoadTriangles(L"hull.cooked")) << "not a triangle mesh";
}

TEST_F(MaterialPhysicsExport, AnExistingFileIsReplaced)
{
    // Far longer than the new file, so that old bytes left at the end would show in the size
    // below, which must be 260.
    ASSERT_TRUE(WriteBytes(L"old.cooked", std::vector<unsigned char>(5000, 0xEE)));
    CGraphics_Model kModel;
    AddCube(kModel, CMath_Vector3(0, 0, 0));
    ASSERT_EQ(Res_Ok, lpSystem->ExportPhysicsMesh(&kModel, L"old.cooked", 0));
    EXPECT_EQ(20u + 12 * (8 + 12), ReadBytes(L"old.cooked").size());
    EXPECT_EQ(std::make_pair(8l, 12l), LoadTriangles(L"old.cooked"));
}

TEST_F(MaterialPhysicsExport, FailuresGiveTheirLinesZeroAndNoFile)
{
    CGraphics_Model kCube;
    AddCube(kCube, CMath_Vector3(0, 0, 0));
    CGraphics_Model kEmpty, kFlat;
    // The corners differ by at most 0.0005, so they weld to one point and no triangle is left.
    AddMesh(kFlat, {CMath_Vector3(1, 1, 1), CMath_Vector3(1, 1, 1), CMath_Vector3(1, 1, 1.0005f)}, {{0, 1, 2, 0}});
    AddMesh(kEmpty, {CMath_Vector3(1, 1, 1)}, {});
    CGraphics_Model kBadIndex;
    // One vertex, but the face also names 7 and 9.
    AddMesh(kBadIndex, {CMath_Vector3(1, 1, 1)}, {{0, 7, 9, 0}});
    struct SCase
    {
        const char* lpWhat;
        CGraphics_Model* lpModel;
        NxFailStep eStep;
        int bConvex;
        const wchar_t* lpPath;
        const wchar_t* lpError; // null: no error line
    } kCases[] = {
        {"no model", nullptr, NX_FAIL_NONE, 0, L"f.cooked", nullptr},
        {"no cooking library", &kCube, NX_FAIL_COOKING_LIB, 0, L"f.cooked",
         L"...failed to initialize nvidia cooking lib"},
        {"cooking fails to start", &kCube, NX_FAIL_COOKING_INIT, 0, L"f.cooked",
         L"...failed to initialize nvidia cooking"},
        {"no faces", &kEmpty, NX_FAIL_NONE, 0, L"f.cooked", L"...failed to cook mesh"},
        {"every corner in one point", &kFlat, NX_FAIL_NONE, 0, L"f.cooked", L"...failed to cook mesh"},
        {"one point, convex", &kFlat, NX_FAIL_NONE, 1, L"f.cooked", L"...failed to cook mesh"},
        {"faces past the vertices", &kBadIndex, NX_FAIL_NONE, 0, L"f.cooked", L"...failed to cook mesh"},
        {"unwritable path", &kCube, NX_FAIL_NONE, 0, L"no\\such\\folder\\f.cooked", nullptr},
    };
    for (const SCase& c : kCases)
    {
        // The step is set just for this one export and cleared before the checks. Cases without a
        // step fail through their model or path.
        LoaderFailHooks().step = c.eStep;
        CLogCapture kLog;
        EXPECT_EQ(Res_Error, lpSystem->ExportPhysicsMesh(c.lpModel, c.lpPath, c.bConvex)) << c.lpWhat;
        LoaderFailHooks().step = NX_FAIL_NONE;
        // The cases share one file name, so a file left behind by an earlier case would be noticed
        // here as well.
        EXPECT_FALSE(Exists(c.lpPath)) << c.lpWhat;
        // Where no error line is expected, the search uses the beginning common to all of them, so
        // none of the others may appear either. The unwritable path reports its failure through
        // the result alone.
        if (c.lpError)
            EXPECT_EQ(1u, kLog.Count(c.lpError)) << c.lpWhat;
        else
            EXPECT_EQ(0u, kLog.Count(L"...failed")) << c.lpWhat;
    }
    // A failed cook leaves an existing file as it was.
    const std::vector<unsigned char> kOld(64, 0x11);
    ASSERT_TRUE(WriteBytes(L"kept.cooked", kOld));
    EXPECT_EQ(Res_Error, lpSystem->ExportPhysicsMesh(&kFlat, L"kept.cooked", 0));
    // Byte for byte the same, so the export must not open the target for writing until the cooking
    // has succeeded.
    EXPECT_EQ(kOld, ReadBytes(L"kept.cooked"));
}
} // namespace
