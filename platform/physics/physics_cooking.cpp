// Cooking and reading of mesh streams.
//
// A cooked mesh is, all little-endian:
//   u32 magic "KCMS", u32 version 1, u32 kind (1 triangle mesh, 2 convex),
//   u32 vertex count, u32 triangle count,
//   vertex count x 3 floats, triangle count x 3 u32 indices.
// A convex mesh stores the hull computed at cooking time (its vertices and
// its faces split into triangles), not the points it was cooked from.
#include "physics_internal.h"

#include <LinearMath/btConvexHullComputer.h>

#include <cmath>
#include <new>

namespace nxdetail
{
// The header is five u32 values, hence 20 bytes. The count limit of 1 << 24 keeps three times a
// count, and each index, well within the range of int.
enum : NxU32
{
    CookedMagic = 0x534D434B, // "KCMS"
    CookedVersion = 1,
    CookedHeaderBytes = 20,
    CookedMaxCount = 1u << 24,
};
// Coordinates beyond this are refused: the mesh trees quantise positions.
static const float CookedMaxCoordinate = 1e7f;

// Writes the layout that ReadCookedMesh reads back, so a change in order or size here needs the
// same change there and a new CookedVersion. Both cooking methods call it after their last check,
// which leaves the stream untouched when they refuse.
static void StoreMesh(NxStream& kStream, NxU32 dwKind, const std::vector<float>& kPoints,
                      const std::vector<int>& kIndices)
{
    kStream.storeDword(CookedMagic).storeDword(CookedVersion).storeDword(dwKind);
    kStream.storeDword(static_cast<NxU32>(kPoints.size() / 3)).storeDword(static_cast<NxU32>(kIndices.size() / 3));
    for (float f : kPoints)
        kStream.storeFloat(f);
    for (int i : kIndices)
        kStream.storeDword(static_cast<NxU32>(i));
}

// Answers false so that a caller can report and give up in one return statement. Its reports share
// this file and line; the text is what tells them apart.
static bool Refuse(NxUserOutputStream* lpOutput, const char* lpWhy)
{
    Report(lpOutput, NXE_INVALID_PARAMETER, lpWhy, __FILE__, __LINE__);
    return false;
}

// Checks a stream step by step and trusts no count before it has been compared with the bytes
// present. On failure the vectors may be partly filled and the stream partly read, so the caller
// has to discard both.
bool ReadCookedMesh(const NxStream& kStream, NxU32 dwKind, std::vector<float>& kPoints, std::vector<int>& kIndices,
                    NxUserOutputStream* lpOutput)
{
    // Must come before the first read, as the five header reads that follow do not test for the
    // end.
    if (kStream.readAvailable() < CookedHeaderBytes)
        return Refuse(lpOutput, "cooked mesh: truncated header");
    if (kStream.readDword() != CookedMagic)
        return Refuse(lpOutput, "cooked mesh: not a cooked mesh");
    if (kStream.readDword() != CookedVersion)
        return Refuse(lpOutput, "cooked mesh: unknown version");
    if (kStream.readDword() != dwKind)
        return Refuse(lpOutput, dwKind == CookedMeshConvex ? "cooked mesh: not a convex mesh"
                                                           : "cooked mesh: not a triangle mesh");
    NxU32 dwVertices = kStream.readDword();
    NxU32 dwTriangles = kStream.readDword();
    // Four points are the least that can enclose a volume; a single triangle needs three.
    NxU32 dwMinVertices = dwKind == CookedMeshConvex ? 4 : 3;
    if (dwVertices < dwMinVertices || dwTriangles < 1 || dwVertices > CookedMaxCount || dwTriangles > CookedMaxCount)
        return Refuse(lpOutput, "cooked mesh: vertex or triangle count out of range");
    // A vertex (three floats) and a triangle (three indices) take 12 bytes each: 8 vertices and 12
    // triangles need (8 + 12) * 12 = 240 bytes after the header. Testing this before the resize
    // keeps a short stream with large counts from causing large allocations.
    uint64_t qwNeeded = (static_cast<uint64_t>(dwVertices) + dwTriangles) * 12;
    if (qwNeeded > kStream.readAvailable())
        return Refuse(lpOutput, "cooked mesh: counts run past the end");
    kPoints.resize(static_cast<size_t>(dwVertices) * 3);
    for (float& f : kPoints)
    {
        f = kStream.readFloat();
        if (!std::isfinite(f))
            return Refuse(lpOutput, "cooked mesh: vertex is not finite");
        if (std::fabs(f) > CookedMaxCoordinate)
            return Refuse(lpOutput, "cooked mesh: vertex out of range");
    }
    kIndices.resize(static_cast<size_t>(dwTriangles) * 3);
    for (int& i : kIndices)
    {
        NxU32 dwIndex = kStream.readDword();
        // Later code uses the indices without a test, HullVolume among it, so one that is too
        // large has to be stopped here.
        if (dwIndex >= dwVertices)
            return Refuse(lpOutput, "cooked mesh: index past the vertices");
        i = static_cast<int>(dwIndex);
    }
    return true;
}

// Adds up the signed tetrahedra between the origin and each triangle; a * (b x c) is six times the
// volume of one. Parts outside the hull cancel, so the origin may lie anywhere. For the corners
// (0,0,0), (1,0,0), (0,1,0) and (0,0,1) only the slanted face counts and gives 1 / 6. The
// triangles must all wind the same way; which way does not matter, because the sign is dropped.
float HullVolume(const std::vector<float>& kPoints, const std::vector<int>& kIndices)
{
    double dVolume = 0;
    for (size_t t = 0; t + 2 < kIndices.size(); t += 3)
    {
        const float* a = &kPoints[static_cast<size_t>(kIndices[t]) * 3];
        const float* b = &kPoints[static_cast<size_t>(kIndices[t + 1]) * 3];
        const float* c = &kPoints[static_cast<size_t>(kIndices[t + 2]) * 3];
        dVolume += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                   a[2] * (b[0] * c[1] - b[1] * c[0]);
    }
    return static_cast<float>(std::fabs(dVolume) / 6.0);
}

// Copies points out of a caller's array into tightly packed floats. The stride is in bytes and may
// be larger than 12, so positions can sit among other vertex data; a smaller one would make points
// overlap. When it answers false, kOut may be half filled.
static bool GatherPoints(const void* lpPoints, NxU32 dwCount, NxU32 dwStride, std::vector<float>& kOut)
{
    if (!lpPoints || dwStride < 12)
        return false;
    kOut.resize(static_cast<size_t>(dwCount) * 3);
    const unsigned char* lpBytes = static_cast<const unsigned char*>(lpPoints);
    for (NxU32 i = 0; i < dwCount; ++i)
    {
        const float* lpPoint = reinterpret_cast<const float*>(lpBytes + static_cast<size_t>(i) * dwStride);
        for (int k = 0; k < 3; ++k)
        {
            // What ReadCookedMesh would refuse is not cooked either.
            if (!std::isfinite(lpPoint[k]) || std::fabs(lpPoint[k]) > CookedMaxCoordinate)
                return false;
            kOut[i * 3 + k] = lpPoint[k];
        }
    }
    return true;
}

// Turns descriptions into cooked streams. Until NxInitCooking has set lpOutput it is null, and
// reports then go to the last SDK's stream.
class CNxCooking : public NxCookingInterface
{
public:
    bool NxInitCooking(NxUserAllocatorDefault*, NxUserOutputStream* output) override
    {
        if (NxGetFailHooks().step == NX_FAIL_COOKING_INIT)
            return false;
        lpOutput = output;
        bInitialised = true;
        return true;
    }
    void NxCloseCooking() override { bInitialised = false; }
    bool NxCookTriangleMesh(const NxTriangleMeshDesc& desc, NxStream& stream) override;
    bool NxCookConvexMesh(const NxConvexMeshDesc& desc, NxStream& stream) override;

    NxUserOutputStream* lpOutput = nullptr;
    bool bInitialised = false;
};

bool CNxCooking::NxCookTriangleMesh(const NxTriangleMeshDesc& desc, NxStream& stream)
{
    std::vector<float> kPoints;
    // The order matters: the counts are limited before GatherPoints sizes its vector by them.
    if (desc.numVertices < 3 || desc.numTriangles < 1 || desc.numVertices > CookedMaxCount ||
        desc.numTriangles > CookedMaxCount || !desc.triangles || desc.triangleStrideBytes < 12 ||
        !GatherPoints(desc.points, desc.numVertices, desc.pointStrideBytes, kPoints))
        return Refuse(lpOutput, "cooking: triangle mesh description is invalid");
    std::vector<int> kIndices(static_cast<size_t>(desc.numTriangles) * 3);
    const unsigned char* lpBytes = static_cast<const unsigned char*>(desc.triangles);
    for (NxU32 t = 0; t < desc.numTriangles; ++t)
    {
        // The triangle stride is in bytes as well, so each index triple may be followed by other
        // data.
        const NxU32* lpTriangle =
            reinterpret_cast<const NxU32*>(lpBytes + static_cast<size_t>(t) * desc.triangleStrideBytes);
        for (int k = 0; k < 3; ++k)
        {
            // One bad index refuses the whole mesh, in keeping with what ReadCookedMesh accepts.
            if (lpTriangle[k] >= desc.numVertices)
                return Refuse(lpOutput, "cooking: triangle index past the vertices");
            kIndices[t * 3 + k] = static_cast<int>(lpTriangle[k]);
        }
    }
    StoreMesh(stream, CookedMeshTriangles, kPoints, kIndices);
    return true;
}

bool CNxCooking::NxCookConvexMesh(const NxConvexMeshDesc& desc, NxStream& stream)
{
    std::vector<float> kPoints;
    if (desc.numVertices < 4 || desc.numVertices > CookedMaxCount ||
        !GatherPoints(desc.points, desc.numVertices, desc.pointStrideBytes, kPoints))
        return Refuse(lpOutput, "cooking: convex mesh description is invalid");
    btConvexHullComputer kHull;
    // The two zeros ask for no shrinking, so the hull passes through the outermost points. Points
    // inside it drop out, so the stored vertex count can be smaller than the one given.
    kHull.compute(kPoints.data(), 3 * sizeof(float), static_cast<int>(desc.numVertices), 0.0f, 0.0f);
    std::vector<float> kHullPoints;
    for (int i = 0; i < kHull.vertices.size(); ++i)
        for (int k = 0; k < 3; ++k)
            kHullPoints.push_back(kHull.vertices[i][k]);
    std::vector<int> kIndices;
    for (int f = 0; f < kHull.faces.size(); ++f)
    {
        // Splits each face into a fan around the source of its first edge. A face r, a, b, c
        // starts at edge a-b and yields (r, a, b) and (r, b, c); the edge c-r leads back to the
        // root and ends the loop. A face with n corners gives n - 2 triangles.
        const btConvexHullComputer::Edge* lpFirst = &kHull.edges[kHull.faces[f]];
        const btConvexHullComputer::Edge* lpEdge = lpFirst->getNextEdgeOfFace();
        int iRoot = lpFirst->getSourceVertex();
        while (lpEdge->getTargetVertex() != iRoot)
        {
            kIndices.push_back(iRoot);
            kIndices.push_back(lpEdge->getSourceVertex());
            kIndices.push_back(lpEdge->getTargetVertex());
            lpEdge = lpEdge->getNextEdgeOfFace();
        }
    }
    // The smallest solid is a tetrahedron: 4 points are 12 floats and 4 triangles are 12 indices.
    // Points that lie in one plane or on one line are caught here or by the volume.
    if (kHullPoints.size() < 12 || kIndices.size() < 12 || HullVolume(kHullPoints, kIndices) <= 0.0f)
        return Refuse(lpOutput, "cooking: the points span no volume");
    StoreMesh(stream, CookedMeshConvex, kHullPoints, kIndices);
    return true;
}
} // namespace nxdetail

NxCookingInterface* NxGetCookingLib(NxU32 version)
{
    // One object serves all callers, so the stream given to the latest NxInitCooking receives the
    // reports of everyone who cooks.
    static nxdetail::CNxCooking kCooking;
    // Callers built against another SDK version get null, so the result has to be tested.
    if (version != NX_PHYSICS_SDK_VERSION || NxGetFailHooks().step == NX_FAIL_COOKING_LIB)
        return nullptr;
    return &kCooking;
}
