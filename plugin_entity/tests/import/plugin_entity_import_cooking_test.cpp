// Physics meshes of imported models: the weld, the two descriptions handed
// to the cooker, the failure paths, and the cooked files read back by the
// physics library.
#include "plugin_entity_import_cooking.h"
#include "plugin_entity_import_scenes.h"

#include "ulmex_physics_system.h"

#include <random>

using namespace entitytest;
using namespace importtest;

namespace
{
// A cooking interface that keeps what it was handed and writes a few bytes
// (or refuses the cook).
struct SRecorder : NxCookingInterface
{
    bool NxInitCooking(NxUserAllocatorDefault* a, NxUserOutputStream* o) override
    {
        // Each init overwrites the flag, so a check reads the latest export. It is true only when
        // both the allocator and the output stream were null.
        bInitWithNulls = !a && !o;
        return true;
    }
    void NxCloseCooking() override {}
    bool NxCookTriangleMesh(const NxTriangleMeshDesc& d, NxStream& s) override
    {
        // This copies the description but not the arrays it points to. Those belong to the caller
        // and may be gone after the export, so tests should read kPoints and kIndices instead of
        // following the pointers kept here.
        kTriangle = d;
        // The points are read as a packed array and pointStrideBytes is ignored, which holds only
        // while the stride is 12. TheTwoDescriptions checks that.
        kPoints.assign(static_cast<const CMath_Vector3*>(d.points), static_cast<const CMath_Vector3*>(d.points) + d.numVertices);
        // Three indices per triangle, taken as 32-bit values. assign replaces the previous cook's
        // list, so one recorder can serve several exports in turn.
        kIndices.assign(static_cast<const NxU32*>(d.triangles), static_cast<const NxU32*>(d.triangles) + d.numTriangles * 3);
        ++iTriangleCooks;
        return Answer(s);
    }
    bool NxCookConvexMesh(const NxConvexMeshDesc& d, NxStream& s) override
    {
        // Only the description is kept for a convex cook, so kPoints and kIndices still hold
        // whatever the last triangle cook left.
        kConvex = d;
        ++iConvexCooks;
        return Answer(s);
    }
    bool Answer(NxStream& s)
    {
        // The refusal comes before the first byte, so the stream handed in stays unwritten.
        if (bRefuse)
            return false;
        // The dword goes out low byte first, so the file should hold 78 56 34 12 and then 09, the
        // five bytes WeldOrderAndThreshold compares.
        s.storeDword(0x12345678).storeByte(9);
        return true;
    }
    NxTriangleMeshDesc kTriangle;
    NxConvexMeshDesc kConvex;
    std::vector<CMath_Vector3> kPoints;
    std::vector<NxU32> kIndices;
    int iTriangleCooks = 0, iConvexCooks = 0;
    bool bInitWithNulls = false, bRefuse = false;
};
// The hook is a plain function pointer and can carry no state, so the recorder is reached through
// this global. Only one SRecording may be alive at a time.
SRecorder* gpRecorder = nullptr;
// A request with another version gets null instead of an interface, so a recorded cook also shows
// that the exporter asked with this one.
NxCookingInterface* Recording(NxU32 dwVersion) { return dwVersion == 0x02080400 ? gpRecorder : nullptr; }

struct SRecording
{
    SRecording()
    {
        // The pointer is set before the hook goes in, so the hook cannot run and find no recorder.
        gpRecorder = &kRecorder;
        SetEntityCookingLib(&Recording);
    }
    ~SRecording()
    {
        // Undone in reverse order. The destructor body runs before kRecorder is destroyed, so
        // neither the hook nor the global outlives the recorder.
        SetEntityCookingLib(nullptr);
        gpRecorder = nullptr;
    }
    SRecorder kRecorder;
};

// A model of one geometry per list of triangles (three corners each).
void AddGeometry(CGraphics_Model& kModel, const std::vector<CMath_Vector3>& kCorners)
{
    // Every corner becomes a vertex of its own, even when positions repeat, so any sharing seen in
    // a cooked mesh comes from the weld.
    CGraphics_Mesh kMesh;
    for (size_t i = 0; i < kCorners.size(); ++i)
        *kMesh.GetVertexList()->Add() = kCorners[i];
    // Written as i + 2 < size so that an empty list does not wrap below zero. One or two corners
    // left over stay as vertices without a face.
    for (unsigned long i = 0; i + 2 < kCorners.size(); i += 3)
        *kMesh.GetFaceList()->Add() = SGraphics_Face{i, i + 1, i + 2, 0};
    kModel.AddMesh(&kMesh);
}

std::vector<unsigned char> FileBytes(const std::wstring& kPath)
{
    return plugintest::ReadBytes(kPath.c_str());
}

// The reference: the first vertex near the corner, searched from the start.
std::vector<NxU32> LinearWeld(const std::vector<CMath_Vector3>& kCorners, size_t& dwVertices)
{
    // The list keeps the position met first and never averages. Joining is therefore not
    // transitive: of x = 0, 0.0009 and 0.0018, the second joins the first, but the third is
    // measured against 0 and becomes a new vertex.
    std::vector<CMath_Vector3> kList;
    std::vector<NxU32> kOut;
    for (const CMath_Vector3& q : kCorners)
    {
        size_t i = 0;
        // Each axis is tested by itself and strictly, so the reach is a cube around the stored
        // vertex, and a gap of 0.001 or more on one axis is enough to keep corners apart.
        while (i < kList.size() && !(std::fabs(kList[i].x - q.x) < 0.001f && std::fabs(kList[i].y - q.y) < 0.001f &&
                                     std::fabs(kList[i].z - q.z) < 0.001f))
            ++i;
        // The search ran off the end, so nothing was near, and i is already the index the new
        // vertex is about to take.
        if (i == kList.size())
            kList.push_back(q);
        kOut.push_back(static_cast<NxU32>(i));
    }
    dwVertices = kList.size();
    return kOut;
}
} // namespace

TEST(EntityImportCooking, WeldOrderAndThreshold)
{
    CBooted s;
    SRecording r;
    const std::wstring kFolder = Folder(L"weld");
    // Just under the 0.001 threshold, so corners moved by e on one or more axes must still join.
    const float e = 0.0009f;
    // The expected indices follow the visiting order A, C, B. In the shared edge case the first
    // face gives A=0, C=1, B=2. The second face's A lies near the old B (2), its C near the old C
    // (1), and its B is new (3), hence 0 1 2 2 1 3 and 4 vertices. The last case does the same
    // across two geometries, so one weld must span the whole model.
    struct
    {
        const char* lpCase;
        std::vector<std::vector<CMath_Vector3>> kGeometries;
        std::vector<NxU32> kIndices;
        size_t dwVertices;
    } kCases[] = {
        // Corners A, C, B: the winding is reversed.
        {"one face", {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}}, {0, 1, 2}, 3},
        {"shared edge within 0.001",
         {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1 + e, 0, -e}, {1, 0, 1}, {e, e, 1 - e}}},
         {0, 1, 2, 2, 1, 3},
         4},
        {"exactly 0.001 apart", {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0.001f, 0, 0}, {5, 0, 0}, {5, 0, 5}}},
         {0, 1, 2, 3, 4, 5}, 6},
        {"two touching geometries", {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{1, 0, 0}, {2, 0, 0}, {1, 0, 1}}},
         {0, 1, 2, 2, 3, 4}, 5},
    };
    for (const auto& c : kCases)
    {
        CGraphics_Model kModel;
        for (const auto& g : c.kGeometries)
            AddGeometry(kModel, g);
        // Every case writes the same path. The byte comparison after the loop therefore also shows
        // that an export replaces the old file and does not append to it.
        ASSERT_EQ(s->GetEntityDesign()->ExportPhysicsMesh(&kModel, (kFolder + L"\\w.cooked").c_str(), 0), Res_Ok);
        EXPECT_EQ(r.kRecorder.kPoints.size(), c.dwVertices) << c.lpCase;
        EXPECT_EQ(r.kRecorder.kIndices, c.kIndices) << c.lpCase;
        // The second vertex met is corner C of the first face.
        EXPECT_TRUE(Near(r.kRecorder.kPoints[1], 0, 0, 1)) << c.lpCase;
    }
    // The bytes of the stream, and nothing else.
    EXPECT_EQ(FileBytes(kFolder + L"\\w.cooked"), (std::vector<unsigned char>{0x78, 0x56, 0x34, 0x12, 9}));
    EXPECT_TRUE(r.kRecorder.bInitWithNulls);
}

TEST(EntityImportCooking, GridMatchesTheLinearSearch)
{
    for (unsigned int uSeed : {1u, 7u, 42u, 1234u, 99991u})
    {
        std::mt19937 kRandom(uSeed);
        // The centres fill a cube 0.04 wide, 40 thresholds a side, and lie on both sides of zero,
        // so negative coordinates are covered too.
        std::uniform_real_distribution<float> kCell(-0.02f, 0.02f);
        // The jitter is wider than the threshold. Two corners of one centre can differ by up to
        // 0.0024 on an axis, so some join and some do not.
        std::uniform_real_distribution<float> kJitter(-0.0012f, 0.0012f);
        std::vector<CMath_Vector3> kCentres(300);
        for (CMath_Vector3& c : kCentres)
            c = CMath_Vector3(kCell(kRandom), kCell(kRandom), kCell(kRandom));
        std::vector<CMath_Vector3> kCorners;
        for (int i = 0; i < 10000; ++i)
        {
            const CMath_Vector3& c = kCentres[kRandom() % kCentres.size()];
            kCorners.push_back(CMath_Vector3(c.x + kJitter(kRandom), c.y + kJitter(kRandom), c.z + kJitter(kRandom)));
            if (i % 97 == 0) // exact distances on the cell borders
                kCorners.push_back(CMath_Vector3(c.x + 0.001f, c.y, c.z - 0.001f));
        }
        size_t dwExpected = 0;
        // Both welds receive the same list, so the test needs no fixed figures and does not depend
        // on which numbers the library's distributions draw.
        const std::vector<NxU32> kReference = LinearWeld(kCorners, dwExpected);
        CPhysicsWeld kWeld(16);
        std::vector<NxU32> kOut;
        for (const CMath_Vector3& q : kCorners)
            kOut.push_back(kWeld.Add(q));
        // Equal indices mean the same groups in the same first-met order. A grid that picked a
        // different near vertex when several qualify would fail here.
        EXPECT_EQ(kOut, kReference) << uSeed;
        EXPECT_EQ(kWeld.GetVertices().size(), dwExpected) << uSeed;
    }
}

TEST(EntityImportCooking, TheTwoDescriptions)
{
    CBooted s;
    SRecording r;
    const std::wstring kFolder = Folder(L"descriptions");
    CGraphics_Model kModel;
    // Six corners, two of them repeated: (1,0,0) and (0,0,1) occur in both faces. That leaves the
    // 4 vertices and 2 triangles expected below.
    AddGeometry(kModel, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 1, 0}, {0, 0, 1}});
    ASSERT_EQ(s->GetEntityDesign()->ExportPhysicsMesh(&kModel, (kFolder + L"\\t.cooked").c_str(), 0), Res_Ok);
    const NxTriangleMeshDesc& t = r.kRecorder.kTriangle;
    EXPECT_EQ(t.numVertices, 4u);
    EXPECT_EQ(t.numTriangles, 2u);
    // Three 4-byte floats per point, and below it three 4-byte indices per triangle. The
    // recorder's own copying relies on both.
    EXPECT_EQ(t.pointStrideBytes, 12u);
    EXPECT_EQ(t.triangleStrideBytes, 12u);
    EXPECT_EQ(t.flags, 0u);
    EXPECT_EQ(t.materialIndexStride, 0u);
    EXPECT_EQ(t.materialIndices, nullptr);
    EXPECT_EQ(t.heightFieldVerticalAxis, 255u);
    EXPECT_EQ(t.heightFieldVerticalExtent, 0.0f);
    EXPECT_EQ(t.pmap, nullptr);
    EXPECT_EQ(t.convexEdgeThreshold, 0.001f);

    // The last argument selects the cook: 0 for a triangle mesh, 1 for a convex one. The convex
    // export leaves kTriangle untouched, so t stays valid.
    ASSERT_EQ(s->GetEntityDesign()->ExportPhysicsMesh(&kModel, (kFolder + L"\\c.cooked").c_str(), 1), Res_Ok);
    const NxConvexMeshDesc& c = r.kRecorder.kConvex;
    EXPECT_EQ(c.numVertices, 4u);
    // No triangles are handed over, so the hull has to come from the welded points alone.
    EXPECT_EQ(c.numTriangles, 0u);
    EXPECT_EQ(c.pointStrideBytes, 12u);
    EXPECT_EQ(c.triangleStrideBytes, 0u);
    EXPECT_EQ(c.triangles, nullptr);
    EXPECT_EQ(c.flags, 12u);
    // One cook of each kind after two exports: the argument picks one cooker and does not run
    // both.
    EXPECT_EQ(r.kRecorder.iTriangleCooks, 1);
    EXPECT_EQ(r.kRecorder.iConvexCooks, 1);
}

// The failure paths: each with its log line, 0 and no file.
TEST(EntityImportCooking, FailuresWriteNoFile)
{
    CBooted s;
    const std::wstring kFolder = Folder(L"failures");
    // The steps below share this path, so a file left behind by one failure would also show up in
    // the next check.
    const std::wstring kPath = kFolder + L"\\f.cooked";
    CGraphics_Model kModel;
    AddGeometry(kModel, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    EXPECT_EQ(s->GetEntityDesign()->ExportPhysicsMesh(nullptr, kPath.c_str(), 0), Res_Error);
    struct
    {
        NxFailStep eStep;
        const wchar_t* lpLine;
    } kSteps[] = {{NX_FAIL_COOKING_LIB, L"...failed to initialize nvidia cooking lib"},
                  {NX_FAIL_COOKING_INIT, L"...failed to initialize nvidia cooking"}};
    for (const auto& k : kSteps)
    {
        logtest::CScratchLog kLog(Scratch(L"fail.log").c_str());
        // The hook state outlasts the call, so it is put back right after the export. Otherwise
        // the later exports would fail at this step too.
        Physics_GetFailHooks().step = k.eStep;
        EXPECT_EQ(s->GetEntityDesign()->ExportPhysicsMesh(&kModel, kPath.c_str(), 0), Res_Error);
        Physics_GetFailHooks().step = NX_FAIL_NONE;
        EXPECT_FALSE(Exists(kPath));
        const std::wstring kText = kLog.Text();
        EXPECT_TRUE(Contains(kText, L"Cooking Mesh"));
        EXPECT_TRUE(Contains(kText, k.lpLine)) << k.eStep;
        EXPECT_EQ(Contains(kText, L"...nvidia cooking lib initialized"), k.eStep == NX_FAIL_COOKING_INIT);
        // The init failure line is the beginning of the lib failure line, so the search above
        // would accept either for NX_FAIL_COOKING_INIT. This check tells them apart.
        EXPECT_EQ(Contains(kText, L"...failed to initialize nvidia cooking lib"), k.eStep == NX_FAIL_COOKING_LIB);
        EXPECT_FALSE(Contains(kText, L"generated mesh"));
    }
    {
        // Refused cooks: by the recorder, and by our cooker for an empty model.
        logtest::CScratchLog kLog(Scratch(L"refused.log").c_str());
        // Scoped to this block, so the recorder is gone before the empty model is exported below.
        SRecording r;
        r.kRecorder.bRefuse = true;
        EXPECT_EQ(s->GetEntityDesign()->ExportPhysicsMesh(&kModel, kPath.c_str(), 0), Res_Error);
        EXPECT_FALSE(Exists(kPath));
        const std::wstring kText = kLog.Text();
        // The refusal comes last, so the lines of all earlier steps must be in the log. One face
        // with three distinct corners gives 3 vertices and 3 indices.
        for (const wchar_t* lpLine : {L"...nvidia cooking lib initialized", L"...nvidia cooking initialized",
                                      L"...generated mesh with 3 vertices and 3 indices",
                                      L"...exporting triangle mesh: ", L"...cooking failed"})
            EXPECT_TRUE(Contains(kText, lpLine)) << std::string(lpLine, lpLine + wcslen(lpLine));
    }
    CGraphics_Model kEmpty;
    EXPECT_EQ(s->GetEntityDesign()->ExportPhysicsMesh(&kEmpty, kPath.c_str(), 0), Res_Error);
    EXPECT_FALSE(Exists(kPath));
    // A file that cannot be made.
    EXPECT_EQ(s->GetEntityDesign()->ExportPhysicsMesh(&kModel, (kFolder + L"\\no\\such\\f.cooked").c_str(), 0),
              Res_Error);
}

// The cooked files, read by the physics library: a ray meets the triangle
// mesh at the expected distance; the convex mesh becomes a shape.
TEST(EntityImportCooking, FilesReadByThePhysicsLibrary)
{
    CBooted s;
    const std::wstring kFolder = Folder(L"readback");
    CGraphics_Model kModel;
    // A 2 x 2 floor at height 0.5, two faces whose corners the weld joins,
    // wound so that the reversed order faces up.
    AddGeometry(kModel, {{-1, 0.5f, -1}, {1, 0.5f, -1}, {1, 0.5f, 1}, {1, 0.5f, 1}, {-1, 0.5f, 1}, {-1, 0.5f, -1}});
    CGraphics_Model kBox;
    std::vector<CMath_Vector3> kCorners;
    // The bits of i choose the signs of x, y and z: i = 5 gives (0.5, -0.5, 0.5).
    for (int i = 0; i < 8; ++i)
        kCorners.push_back(CMath_Vector3(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f));
    // Three faces are just enough to bring in all eight corners, with corner 0 repeated to fill
    // the last. They do not form the surface of a box, which is fine for a convex cook.
    AddGeometry(kBox, {kCorners[0], kCorners[1], kCorners[2], kCorners[3], kCorners[4], kCorners[5], kCorners[6],
                       kCorners[7], kCorners[0]});
    const std::wstring kFloor = kFolder + L"\\floor.cooked", kHull = kFolder + L"\\hull.cooked";
    ASSERT_EQ(s->GetEntityDesign()->ExportPhysicsMesh(&kModel, kFloor.c_str(), 0), Res_Ok);
    ASSERT_EQ(s->GetEntityDesign()->ExportPhysicsMesh(&kBox, kHull.c_str(), 1), Res_Ok);

    CPhysics_System kSystem;
    Physics_SetApplicationId("");
    ASSERT_EQ(kSystem.Create(CMath_Vector3(0.0f, -9.81f, 0.0f)), Res_Ok);
    STriangleMesh* lpMesh = kSystem.CreateTriangleMesh(kFloor.c_str());
    ASSERT_TRUE(lpMesh && lpMesh->lpMesh);
    // Six corners went in. The two on the floor's diagonal occur twice, so four vertices remain.
    EXPECT_EQ(lpMesh->lpMesh->getNbTriangles(), 2u);
    EXPECT_EQ(lpMesh->lpMesh->getNbVertices(), 4u);
    PhysicsHandle kFloorActor;
    kSystem.AddActor(kFloorActor, CMath_Vector3(0.0f, 0.0f, 0.0f));
    kFloorActor->AddMesh(CMath_Vector3(0.0f, 0.0f, 0.0f), lpMesh);
    ASSERT_EQ(kFloorActor->Create(1), Res_Ok);
    // From height 10 down to 0.5 is 9.5. The faces meet along x = z, so (0.3, 0.2) strikes the
    // inside of one face and not the shared edge.
    EXPECT_NEAR(kSystem.Raycast(CMath_Vector3(0.3f, 10.0f, 0.2f), CMath_Vector3(0, -1, 0), 20.0f), 9.5f, 1e-3f);

    PhysicsHandle kHullActor;
    // The floor ends at x = 1, so at x = 10 the second ray can meet only the hull. Its top is at
    // 0.5, or 0.51 with the margin, hence 9.49.
    kSystem.AddActor(kHullActor, CMath_Vector3(10.0f, 0.0f, 0.0f));
    // AddConvexMesh is given a writable pointer, so it gets a copy of the constant path.
    std::wstring kHullPath = kHull;
    EXPECT_EQ(kHullActor->AddConvexMesh(CMath_Vector3(0.0f, 0.0f, 0.0f), &kHullPath[0]), Res_Ok);
    EXPECT_EQ(kHullActor->Create(1), Res_Ok);
    // The hull keeps the shapes' collision margin (0.01) around it.
    EXPECT_NEAR(kSystem.Raycast(CMath_Vector3(10.0f, 10.0f, 0.0f), CMath_Vector3(0, -1, 0), 20.0f), 9.49f, 2e-3f);
    kSystem.Destroy();
    Physics_SetApplicationId(nullptr);
}
