// Cooked meshes: the byte stream, cooking and loading, the triangle-mesh
// cache, convex hulls in the simulation, and refused or garbled files.
#include "ulmex_physics_test_world.h"

#include "core_file_saver.h"
#include "core_test_files.h"
#include "core_test_log.h"

#include <cstdint>
#include <cstring>
#include <random>

using namespace physicstest;

namespace
{
// Copies GetSize() bytes from the start of the buffer, so the result stays valid after the stream
// is gone.
std::vector<unsigned char> Bytes(UserStream& kStream)
{
    const unsigned char* p = kStream.Parser.GetData();
    return std::vector<unsigned char>(p, p + kStream.Parser.GetSize());
}

// The cooked bytes of the convex hull of a box of half sizes h plus points
// inside it (which the hull leaves out).
std::vector<unsigned char> CookHull(NxCookingInterface* lpCooking, const CMath_Vector3& h)
{
    std::vector<float> kPoints;
    for (int i = 0; i < 8; ++i)
    {
        // Bits 0, 1 and 2 of i choose the signs of x, y and z: i = 5 gives the corner (+h.x, -h.y,
        // +h.z).
        kPoints.push_back(i & 1 ? h.x : -h.x);
        kPoints.push_back(i & 2 ? h.y : -h.y);
        kPoints.push_back(i & 4 ? h.z : -h.z);
    }
    // Three points at small fractions of h, strictly inside the box: f = 0.1 gives (0.1 h.x, 0.1
    // h.y, -0.1 h.z).
    for (float f : {0.0f, 0.1f, -0.2f})
        kPoints.insert(kPoints.end(), {f * h.x, f * h.y, -f * h.z});
    NxConvexMeshDesc kDesc;
    // Three floats make one point: 24 for the corners and 9 for the inner points give 11. The
    // description only points into kPoints, which must therefore outlive the cooking call.
    kDesc.numVertices = static_cast<NxU32>(kPoints.size() / 3);
    kDesc.points = kPoints.data();
    UserStream kStream;
    // A failed cook gives an empty vector, so a caller that needs the hull has to test for that.
    if (!lpCooking->NxCookConvexMesh(kDesc, kStream))
        return std::vector<unsigned char>();
    return Bytes(kStream);
}

// Overwrites four bytes in place and never grows the vector, so dwOffset + 4 must not exceed its
// size.
void PutDword(std::vector<unsigned char>& kBytes, size_t dwOffset, uint32_t dwValue)
{
    std::memcpy(&kBytes[dwOffset], &dwValue, 4);
}
} // namespace

TEST(PhysicsStream, StoresAndReadsTheFiveTypes)
{
    UserStream kOut;
    kOut.storeByte(0xAB).storeWord(0xBEEF).storeDword(0x01020304).storeFloat(1.5f).storeDouble(-2.25);
    // The values are packed without padding or type marks: 1 + 2 + 4 + 4 + 8 = 19 bytes. A reader
    // must therefore ask for the same types in the same order.
    ASSERT_EQ(kOut.Parser.GetSize(), 19u);
    EXPECT_EQ(kOut.Parser.GetData()[1], 0xEF); // little-endian
    UserStream kIn;
    // Storing raw bytes does not move the read position: the reads below start at the first byte.
    kIn.storeBuffer(kOut.Parser.GetData(), 19);
    EXPECT_EQ(kIn.readByte(), 0xAB);
    EXPECT_EQ(kIn.readWord(), 0xBEEF);
    EXPECT_EQ(kIn.readDword(), 0x01020304u);
    EXPECT_EQ(kIn.readFloat(), 1.5f);
    EXPECT_EQ(kIn.readDouble(), -2.25);
    // Past the end: 0, nothing copied, nothing advanced.
    EXPECT_EQ(kIn.readDword(), 0u);
    // Filled with 7 so that a refused read, which leaves the bytes alone, can be told from one
    // that clears them.
    unsigned char kBuffer[4] = {7, 7, 7, 7};
    kIn.readBuffer(kBuffer, 4);
    EXPECT_EQ(kBuffer[0], 7);
    EXPECT_EQ(kIn.readAvailable(), 0u);
    EXPECT_EQ(kIn.Load(nullptr, nullptr), Res_Ok);
    EXPECT_EQ(kIn.Save(nullptr), Res_Ok);

    CTestFiles kFiles;
    std::wstring kPath = kFiles.WithBytes(L"stream.bin", Bytes(kOut));
    // The second argument decides whether the file is loaded: with false the stream stays empty
    // although the file exists.
    EXPECT_EQ(UserStream(kPath.c_str(), false).Parser.GetSize(), 0u);
    UserStream kLoaded(kPath.c_str(), true);
    EXPECT_EQ(kLoaded.readAvailable(), 19u);
    EXPECT_EQ(kLoaded.readByte(), 0xAB);
}

TEST(PhysicsCooking, RampRoundTripThroughFileAndCache)
{
    CWorld kWorld;
    ASSERT_TRUE(kWorld.bCreated);
    std::vector<unsigned char> kCooked = CookRamp(kWorld.kSystem.GetCooking(), 0.0f, 0.5f, 4.0f);
    // A header of 20 bytes, four vertices of three floats and two triangles of three 32-bit
    // indices: 92 bytes. The offsets patched in the bad-file test rest on this layout.
    ASSERT_EQ(kCooked.size(), 20u + 4u * 12u + 2u * 12u);
    // Written as the editors do: the stream's bytes and nothing else.
    CTestFiles kFiles;
    std::wstring kPath = kFiles.Path(L"ramp.cooked");
    {
        CFile_Saver kSaver;
        ASSERT_EQ(kSaver.Save(kPath.c_str(), 0), Res_Ok);
        kSaver.WriteBinary(kCooked.data(), static_cast<unsigned long>(kCooked.size()));
        // Closed before the file is read back and loaded below, so that all of its bytes are on
        // disk.
        kSaver.Close();
    }
    EXPECT_EQ(CTestFiles::Read(kPath), kCooked);
    // The counter is global to the program, so only its growth from here on says anything about
    // this test.
    int iLoads = gdNumLoadedParserFiles;
    STriangleMesh* a = kWorld.kSystem.CreateTriangleMesh(kPath.c_str());
    STriangleMesh* b = kWorld.kSystem.CreateTriangleMesh(kPath.c_str());
    EXPECT_EQ(gdNumLoadedParserFiles, iLoads + 1);
    // The second call answers the same record without opening the file again, hence the single
    // extra load above.
    ASSERT_EQ(a, b);
    ASSERT_TRUE(a->lpMesh);
    EXPECT_EQ(a->lpMesh->getNbTriangles(), 2u);
    // Another spelling of the path is another record.
    std::wstring kUpper = kPath;
    // Puts a different first character in front, z if it is already Z and Z otherwise. Only the
    // records are compared, so it does not matter whether the changed path can be loaded.
    kUpper[0] = static_cast<wchar_t>(kUpper[0] == L'Z' ? L'z' : L'Z');
    EXPECT_NE(kWorld.kSystem.CreateTriangleMesh(kUpper.c_str()), a);

    PhysicsHandle kRamp;
    kWorld.kSystem.AddActor(kRamp, CMath_Vector3(0.0f, 0.0f, 0.0f));
    kRamp->AddMesh(CMath_Vector3(0.0f, 0.0f, 0.0f), a);
    ASSERT_EQ(kRamp->Create(1), Res_Ok);
    // The surface rises from x = 0 by tan(0.5) = 0.546 per unit, so the ray at x = 1 travels 10 -
    // 0.546 = 9.454.
    for (float x : {0.5f, 1.0f, 3.0f})
        EXPECT_NEAR(kWorld.kSystem.Raycast(CMath_Vector3(x, 10.0f, 1.0f), CMath_Vector3(0, -1, 0), 20.0f),
                    10.0f - x * std::tan(0.5f), 1e-3f)
            << x;
    // Two mesh shapes in one actor each keep their own mesh and place.
    STriangleMesh* lpSteep = kWorld.kSystem.CreateTriangleMesh(
        kFiles.WithBytes(L"steep.cooked", CookRamp(kWorld.kSystem.GetCooking(), 0.0f, 1.0f, 2.0f)).c_str());
    // The actor stands at z = 40 and its shapes at local z = 0 and 30, so they lie at world z = 40
    // and 70, well apart from each other and from the first ramp.
    PhysicsHandle kPair;
    kWorld.kSystem.AddActor(kPair, CMath_Vector3(0.0f, 0.0f, 40.0f));
    kPair->AddMesh(CMath_Vector3(0.0f, 0.0f, 0.0f), a);
    kPair->AddMesh(CMath_Vector3(0.0f, 0.0f, 30.0f), lpSteep);
    ASSERT_EQ(kPair->Create(1), Res_Ok);
    EXPECT_NEAR(kWorld.kSystem.Raycast(CMath_Vector3(1.0f, 10.0f, 40.0f), CMath_Vector3(0, -1, 0), 20.0f),
                10.0f - std::tan(0.5f), 1e-3f);
    // The steep mesh gives 10 - 1.557 = 8.443 at x = 1 against 9.454 for the gentle one, so
    // swapped or shared meshes would show in these two rays.
    EXPECT_NEAR(kWorld.kSystem.Raycast(CMath_Vector3(1.0f, 10.0f, 70.0f), CMath_Vector3(0, -1, 0), 20.0f),
                10.0f - std::tan(1.0f), 1e-3f);
    // A missing file is cached as a null mesh.
    STriangleMesh* lpMissing = kWorld.kSystem.CreateTriangleMesh(L"models\\no\\such.cooked");
    // A failed load still answers a record, so callers have to test lpMesh and not just the
    // returned pointer.
    ASSERT_TRUE(lpMissing);
    EXPECT_EQ(lpMissing->lpMesh, nullptr);
}

TEST(PhysicsCooking, ConvexHullFallsAndRestsOnItsLowestPoint)
{
    CWorld kWorld;
    ASSERT_TRUE(kWorld.bCreated);
    kWorld.Floor();
    CTestFiles kFiles;
    std::vector<unsigned char> kCooked = CookHull(kWorld.kSystem.GetCooking(), CMath_Vector3(0.5f, 0.25f, 0.4f));
    ASSERT_FALSE(kCooked.empty());
    uint32_t dwVertices;
    // The vertex count is the 32-bit value at offset 12 of the cooked bytes; 11 points went in.
    std::memcpy(&dwVertices, &kCooked[12], 4);
    EXPECT_EQ(dwVertices, 8u); // the inner points are not kept
    std::wstring kPath = kFiles.WithBytes(L"hull.cooked", kCooked);
    PhysicsHandle kHull;
    kWorld.kSystem.AddActor(kHull, CMath_Vector3(0.0f, 3.0f, 0.0f));
    ASSERT_EQ(kHull->AddConvexMesh(CMath_Vector3(0.0f, 0.0f, 0.0f), const_cast<wchar_t*>(kPath.c_str())), Res_Ok);
    ASSERT_EQ(kHull->Create(0), Res_Ok);
    // The full box measures 1.0 x 0.5 x 0.8, a volume of 0.4, and the expected mass is the same
    // number, that is, a density of 1.
    EXPECT_NEAR(kHull->GetNxActor()->getMass(), 8.0f * 0.5f * 0.25f * 0.4f, 1e-4f);
    kWorld.Step(200);
    CMath_Matrix4x4 m;
    ASSERT_EQ(kHull->GetMatrix(m), Res_Ok);
    // The lowest of the eight corners touches the floor (within the margin).
    float fLowest = 1e9f;
    for (int i = 0; i < 8; ++i)
    {
        CMath_Vector3 c(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.25f : -0.25f, i & 4 ? 0.4f : -0.4f);
        // The world height of a corner: elements 1, 5 and 9 carry the rotation's share of y and
        // element 13 the translation. Unrotated at height 0.25, a lower corner gives -0.25 + 0.25
        // = 0.
        float y = c.x * m.f[1] + c.y * m.f[5] + c.z * m.f[9] + m.f[13];
        fLowest = y < fLowest ? y : fLowest;
    }
    EXPECT_NEAR(fLowest, 0.0f, 0.03f);
    // A tilted hull could also touch the floor with its lowest corner; a centre at 0.25 shows that
    // it lies flat on its large face.
    EXPECT_NEAR(kHull->GetActorGlobalPosition().y, 0.25f, 0.03f);
    EXPECT_TRUE(kHull->GetNxActor()->isSleeping());
    // A refused file must leave the actor as it was, with its one shape.
    EXPECT_NE(kHull->AddConvexMesh(CMath_Vector3(0, 0, 0), const_cast<wchar_t*>(L"no\\such\\hull.cooked")), Res_Ok);
    EXPECT_EQ(kHull->GetNumShapes(), 1u);
}

// Each case spoils one thing in a good ramp file, and the expected reason names the check that has
// to catch it.
TEST(PhysicsCooking, BadCookedFilesGiveNullMeshAndOneReport)
{
    CWorld kWorld;
    ASSERT_TRUE(kWorld.bCreated);
    std::vector<unsigned char> kGood = CookRamp(kWorld.kSystem.GetCooking(), 0.0f, 0.5f, 4.0f);
    ASSERT_FALSE(kGood.empty());
    struct SCase
    {
        const char* lpName;
        std::vector<unsigned char> kBytes;
        const wchar_t* lpReason;
    };
    std::vector<SCase> kCases;
    kCases.push_back({"empty", {}, L"truncated header"});
    // 17 bytes end inside the 20-byte header.
    kCases.push_back({"header cut", std::vector<unsigned char>(kGood.begin(), kGood.begin() + 17), L"truncated"});
    // The counts still describe 92 bytes but only 91 are there.
    kCases.push_back({"data cut", std::vector<unsigned char>(kGood.begin(), kGood.end() - 1), L"past the end"});
    std::vector<unsigned char> b = kGood;
    b[0] = 'X';
    kCases.push_back({"magic", b, L"not a cooked mesh"});
    b = kGood;
    // The value at offset 8 tells the kind of mesh.
    PutDword(b, 8, 2);
    kCases.push_back({"kind", b, L"not a triangle mesh"});
    b = kGood;
    // So large a vertex count has to fail the range check before any size is worked out from it;
    // the expected reason differs from that of the triangle count below.
    PutDword(b, 12, 0x10000000);
    kCases.push_back({"vertex count", b, L"out of range"});
    b = kGood;
    // 1000 triangles would need 12000 bytes of indices where 24 are present.
    PutDword(b, 16, 1000);
    kCases.push_back({"triangle count", b, L"past the end"});
    b = kGood;
    // The first index follows the header and 48 bytes of vertices. Four vertices allow 0 to 3, so
    // 4 is the smallest bad index.
    PutDword(b, 20 + 48, 4);
    kCases.push_back({"index", b, L"index past the vertices"});
    b = kGood;
    // Offset 20 + 4 is the y of the first vertex, and the bits are those of a float NaN; the next
    // case puts infinity into its z.
    PutDword(b, 20 + 4, 0x7FC00000);
    kCases.push_back({"NaN", b, L"not finite"});
    b = kGood;
    PutDword(b, 20 + 8, 0x7F800000);
    kCases.push_back({"infinity", b, L"not finite"});
    for (const SCase& k : kCases)
    {
        SCOPED_TRACE(k.lpName);
        // Opened anew in each round, so the reports counted below belong to this case alone.
        logtest::CScratchLog kLog(ScratchPath(L"physics_badmesh_test.htm").c_str());
        UserStream kStream;
        if (!k.kBytes.empty())
            kStream.storeBuffer(k.kBytes.data(), static_cast<NxU32>(k.kBytes.size()));
        EXPECT_EQ(kWorld.kSystem.GetPhysicsSDK()->createTriangleMesh(kStream), nullptr);
        std::wstring kText = kLog.Text();
        size_t dwFirst = kText.find(L"Physics: invalid parameter");
        EXPECT_NE(dwFirst, std::wstring::npos);
        // Searching on from behind the first match proves there is just one report. Had the first
        // search failed, npos + 1 wraps to 0 and this check passes, leaving the failure to the one
        // above.
        EXPECT_EQ(kText.find(L"Physics: invalid parameter", dwFirst + 1), std::wstring::npos);
        EXPECT_NE(kText.find(k.lpReason), std::wstring::npos);
    }
    // A triangle mesh is not a convex mesh.
    UserStream kStream;
    // The bytes are a good triangle mesh, so only the kind can be the cause of the refusal.
    kStream.storeBuffer(kGood.data(), static_cast<NxU32>(kGood.size()));
    EXPECT_EQ(kWorld.kSystem.GetPhysicsSDK()->createConvexMesh(kStream), nullptr);
}

// Property: mutated cooked files (bytes flipped, cut or grown, counts
// replaced) give a mesh or a null mesh with a report, never a crash or hang.
TEST(PhysicsCooking, FuzzedCookedFilesNeverCrash)
{
    CWorld kWorld;
    ASSERT_TRUE(kWorld.bCreated);
    NxPhysicsSDK* lpSdk = kWorld.kSystem.GetPhysicsSDK();
    // The last seed is only 8 bytes long. At most four edits add one byte each, so it never
    // reaches the 20 bytes of a header and always tests the short-file path.
    std::vector<std::vector<unsigned char>> kSeeds = {
        CookRamp(kWorld.kSystem.GetCooking(), 0.0f, 0.5f, 4.0f),
        CookHull(kWorld.kSystem.GetCooking(), CMath_Vector3(1.0f, 0.5f, 0.25f)),
        {'K', 'C', 'M', 'S', 1, 0, 0, 0},
    };
    // A fixed seed makes a failing round come back on the next run of the same build.
    std::mt19937 kRandom(20261217);
    int iMeshes = 0;
    for (int iRound = 0; iRound < 1500; ++iRound)
    {
        std::vector<unsigned char> b = kSeeds[kRandom() % kSeeds.size()];
        // One to four edits pile up on the same copy; the seeds themselves stay unchanged.
        int iEdits = 1 + static_cast<int>(kRandom() % 4);
        for (int e = 0; e < iEdits; ++e)
        {
            switch (kRandom() % 4)
            {
                case 0:
                    // Flips a single bit. The test for empty also keeps the modulo from dividing
                    // by zero.
                    if (!b.empty())
                        b[kRandom() % b.size()] ^= static_cast<unsigned char>(1u << (kRandom() % 8));
                    break;
                // The new length is 0 to size - 1, so a file that is not empty always gets
                // shorter.
                case 1: b.resize(b.empty() ? 0 : kRandom() % b.size()); break;
                case 2: b.push_back(static_cast<unsigned char>(kRandom())); break;
                default:
                    // Replaces the count at offset 12 or 16, which needs the whole header. Two
                    // times in three the value is below 64, small enough to get past a coarse
                    // range check; otherwise it is any 32-bit number.
                    if (b.size() >= 20)
                        PutDword(b, 12 + 4 * (kRandom() % 2), kRandom() % 3 ? kRandom() % 64 : kRandom());
                    break;
            }
        }
        UserStream kStream;
        if (!b.empty())
            kStream.storeBuffer(b.data(), static_cast<NxU32>(b.size()));
        if (NxTriangleMesh* lpMesh = lpSdk->createTriangleMesh(kStream))
        {
            ++iMeshes;
            lpSdk->releaseTriangleMesh(*lpMesh);
        }
        // The triangle-mesh attempt has moved the read position, so the convex attempt must start
        // again at the first byte.
        kStream.Parser.SetOffset(0);
        if (NxConvexMesh* lpConvex = lpSdk->createConvexMesh(kStream))
            lpSdk->releaseConvexMesh(*lpConvex);
    }
    // Guards against an empty success: if every file were refused, the path that builds a mesh
    // from altered bytes would never have run.
    EXPECT_GT(iMeshes, 0);
}
