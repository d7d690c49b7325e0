// The physics mesh export of the entity design panel: the model's faces
// welded into one indexed list, cooked by the physics library's cooker and
// written as the ".cooked" file the physics library reads back.
#include "plugin_entity_import_cooking.h"

#include "plugin_entity_dialogs_design.h"

#include "ulmex_physics_stream.h"
#include "ulmex_physics_system.h"

#include "core_file_saver.h"
#include "core_graphics_mesh.h"
#include "core_system_log.h"

#include <cmath>

// [SECTION] Welding

namespace
{
// Welds a model's triangle corners into one vertex and index list, has the physics library cook it
// into a memory stream and writes the stream's bytes to disk. ExportPhysicsMesh drives the steps
// and gets the cooker first, so no welding is done when it is not available. CPhysicsWeld finds
// earlier vertices through a hash table of grid cells, each slot heading a chain that runs through
// kNext. WeldDistance, Reach and CellSize depend on each other and must be changed together. The
// output file is opened only once cooking has given bytes.
const float WeldDistance = 0.001f;
// Cells a little over twice the weld distance: the corners that can join q,
// closer than it on each axis, lie in at most two cells per axis, the ones
// that the interval q +- Reach meets (Reach covers the distance whatever
// the rounding).
const double CellSize = 0.0021;
// The interval is 2 x 0.0010001 = 0.0020002 wide, less than one cell of 0.0021, so it crosses at
// most one border per axis and Add visits at most eight cells.
const double Reach = 0.0010001;
const double MaxCell = 1125899906842624.0; // 2^50: cells past it share the border cell
const NxU32 NoVertex = 0xFFFFFFFF;

// Rounds down, not towards zero: -0.001 falls in cell -1 and 0.001 in cell 0, where truncation
// would make cell 0 twice as wide. The limit keeps the cast within 64 bits for huge coordinates.
// The value must not be NaN, which Add makes sure of.
int64_t CellOf(double d)
{
    d = std::floor(d / CellSize);
    d = d < -MaxCell ? -MaxCell : (d > MaxCell ? MaxCell : d);
    return static_cast<int64_t>(d);
}

// Different cells may give the same key. That only lengthens a chain, since Near still tests each
// vertex. The last steps carry the high bits down, because Find uses just the low ones.
uint64_t CellKey(int64_t x, int64_t y, int64_t z)
{
    uint64_t k = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull;
    k ^= static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full + (k << 6) + (k >> 2);
    k ^= static_cast<uint64_t>(z) * 0x165667B19E3779F9ull + (k << 6) + (k >> 2);
    k ^= k >> 33;
    k *= 0xFF51AFD7ED558CCDull;
    return k ^ (k >> 33);
}

bool Finite(const CMath_Vector3& q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z); }
} // namespace

// The slot count stays a power of two because Find masks with size - 1. An expected 1000 vertices
// give 2048 slots.
CPhysicsWeld::CPhysicsWeld(size_t dwExpected) : dwUsed(0)
{
    size_t n = 64;
    while (n < dwExpected * 2)
        n *= 2;
    kSlots.assign(n, SSlot{0, NoVertex});
    kVertices.reserve(dwExpected);
    kNext.reserve(dwExpected);
}

// Compares each axis by itself, so points 0.0009 apart on all three axes still join. Joining does
// not carry on: after x = 0, x = 0.0009 reuses that vertex, but x = 0.0018 becomes a new one.
bool CPhysicsWeld::Near(const CMath_Vector3& a, const CMath_Vector3& b)
{
    return std::fabs(a.x - b.x) < WeldDistance && std::fabs(a.y - b.y) < WeldDistance &&
           std::fabs(a.z - b.z) < WeldDistance;
}

// Gives the key's slot or the free slot where it belongs. The search ends because Add keeps at
// least half the slots free. The pointer is void after Grow.
CPhysicsWeld::SSlot* CPhysicsWeld::Find(uint64_t qwKey)
{
    const size_t dwMask = kSlots.size() - 1;
    for (size_t i = static_cast<size_t>(qwKey) & dwMask;; i = (i + 1) & dwMask)
        if (kSlots[i].dwHead == NoVertex || kSlots[i].qwKey == qwKey)
            return &kSlots[i];
}

void CPhysicsWeld::Grow()
{
    std::vector<SSlot> kOld;
    kOld.swap(kSlots);
    kSlots.assign(kOld.size() * 2, SSlot{0, NoVertex});
    // Slots must be placed anew since the mask has changed. The chains in kNext hold vertex
    // indices and stay valid.
    for (const SSlot& s : kOld)
        if (s.dwHead != NoVertex)
            *Find(s.qwKey) = s;
}

NxU32 CPhysicsWeld::Add(const CMath_Vector3& q)
{
    const NxU32 dwNew = static_cast<NxU32>(kVertices.size());
    // A corner with NaN or infinity gets a vertex of its own and never enters the grid. kNext
    // still grows, to stay parallel to kVertices.
    if (!Finite(q))
    {
        kVertices.push_back(q);
        kNext.push_back(NoVertex);
        return dwNew;
    }
    int64_t lo[3], hi[3];
    const float* f = &q.x;
    for (int k = 0; k < 3; ++k)
    {
        lo[k] = CellOf(static_cast<double>(f[k]) - Reach);
        hi[k] = CellOf(static_cast<double>(f[k]) + Reach);
    }
    // The lowest matching index wins, so the result does not depend on the order of cells or
    // chains; chains run from newest to oldest and are therefore read to the end.
    NxU32 dwBest = NoVertex;
    for (int64_t x = lo[0]; x <= hi[0]; ++x)
        for (int64_t y = lo[1]; y <= hi[1]; ++y)
            for (int64_t z = lo[2]; z <= hi[2]; ++z)
            {
                const SSlot* s = Find(CellKey(x, y, z));
                for (NxU32 v = s->dwHead; v != NoVertex; v = kNext[v])
                    if (v < dwBest && Near(kVertices[v], q))
                        dwBest = v;
            }
    if (dwBest != NoVertex)
        return dwBest;
    const uint64_t qwOwn = CellKey(CellOf(q.x), CellOf(q.y), CellOf(q.z));
    SSlot* s = Find(qwOwn);
    if (s->dwHead == NoVertex)
    {
        s->qwKey = qwOwn;
        ++dwUsed;
    }
    kVertices.push_back(q);
    kNext.push_back(s->dwHead);
    s->dwHead = dwNew;
    // Comes last because Grow replaces the slots that s points into.
    if (dwUsed * 2 > kSlots.size())
        Grow();
    return dwNew;
}

// [SECTION] The cooking library

namespace
{
PFN_EntityCookingLib gpGetCookingLib = nullptr;

void LogLine(unsigned long dwLevel, const wchar_t* lpFormat)
{
    if (Log)
        Log->Write(dwLevel, lpFormat);
}

void LogPath(unsigned long dwLevel, const wchar_t* lpFormat, const wchar_t* lpPath)
{
    if (Log)
        Log->Write(dwLevel, lpFormat, lpPath ? lpPath : L"");
}

// Every face of every geometry whose corners lie inside its vertex list,
// corners in the order A, C, B, into one welded list.
void Weld(CGraphics_Model& kModel, CPhysicsWeld& kWeld, std::vector<NxU32>& kIndices)
{
    for (unsigned long m = 0; m < kModel.GetNumMeshes(); ++m)
    {
        const CGraphics_Mesh* lpMesh = kModel.GetMesh(m);
        const TArray<CMath_Vector3>& kPositions = *lpMesh->GetVertexList();
        const TArray<SGraphics_Face>& kFaces = *lpMesh->GetFaceList();
        const unsigned long n = kPositions.GetNumItems();
        for (unsigned long f = 0; f < kFaces.GetNumItems(); ++f)
        {
            const SGraphics_Face& k = *kFaces[f];
            // The whole face is dropped, never a single corner, so the index count stays a
            // multiple of three as Cook needs.
            if (k.a >= n || k.b >= n || k.c >= n)
                continue;
            for (unsigned long dwCorner : {k.a, k.c, k.b})
                kIndices.push_back(kWeld.Add(*kPositions[dwCorner]));
        }
    }
}

size_t CountCorners(CGraphics_Model& kModel)
{
    size_t n = 0;
    for (unsigned long m = 0; m < kModel.GetNumMeshes(); ++m)
        n += static_cast<size_t>(kModel.GetMesh(m)->GetNumFaces()) * 3;
    return n;
}

// The description only points into kVertices, which must stay unchanged until cooking is done. It
// also clears the flags, so a caller sets its own afterwards.
template <class D> void FillPoints(D& kDesc, const std::vector<CMath_Vector3>& kVertices)
{
    kDesc.numVertices = static_cast<NxU32>(kVertices.size());
    kDesc.pointStrideBytes = 12;
    kDesc.points = kVertices.data();
    kDesc.flags = 0;
}

bool Cook(NxCookingInterface* lpCooking, const std::vector<CMath_Vector3>& kVertices,
          const std::vector<NxU32>& kIndices, int bConvex, UserStream& kStream)
{
    if (bConvex)
    {
        NxConvexMeshDesc kDesc;
        FillPoints(kDesc, kVertices);
        kDesc.numTriangles = 0;
        kDesc.triangleStrideBytes = 0;
        kDesc.triangles = nullptr;
        // Only the points are passed; the cooker computes the hull itself, so the welded indices
        // play no part here.
        kDesc.flags = NX_CF_COMPUTE_CONVEX | NX_CF_INFLATE_CONVEX;
        return lpCooking->NxCookConvexMesh(kDesc, kStream);
    }
    NxTriangleMeshDesc kDesc;
    FillPoints(kDesc, kVertices);
    kDesc.numTriangles = static_cast<NxU32>(kIndices.size() / 3);
    kDesc.triangleStrideBytes = 12;
    kDesc.triangles = kIndices.data();
    kDesc.materialIndexStride = 0;
    kDesc.materialIndices = nullptr;
    kDesc.heightFieldVerticalAxis = NX_NOT_HEIGHTFIELD;
    kDesc.heightFieldVerticalExtent = 0.0f;
    kDesc.pmap = nullptr;
    kDesc.convexEdgeThreshold = 0.001f;
    return lpCooking->NxCookTriangleMesh(kDesc, kStream);
}

// The stream's bytes and nothing else; an old file is replaced only by a
// complete one.
Result WriteCooked(const wchar_t* lpPath, UserStream& kStream)
{
    CFile_Saver kSaver;
    if (!lpPath || kSaver.SaveReplacing(lpPath, 0) != Res_Ok)
        return Res_Error;
    const Result eWrite = kSaver.WriteBinary(kStream.Parser.GetData(), kStream.Parser.GetSize());
    // Closed even after a failed write, and both results must be good.
    const Result eClose = kSaver.Close();
    return eWrite == Res_Ok && eClose == Res_Ok ? Res_Ok : Res_Error;
}
} // namespace

// Null brings back the default, Physics_GetCookingLib.
void SetEntityCookingLib(PFN_EntityCookingLib lpGet) { gpGetCookingLib = lpGet; }

// [SECTION] ExportPhysicsMesh

Result CDialog_EntityDesign::ExportPhysicsMesh(CGraphics_Model* lpModel, const wchar_t* lpPath, int bConvex)
{
    if (!lpModel)
        return Res_Error;
    LogLine(Log_Header3, L"Cooking Mesh");
    NxCookingInterface* lpCooking = (gpGetCookingLib ? gpGetCookingLib : &Physics_GetCookingLib)(0x02080400);
    if (!lpCooking)
    {
        LogLine(Log_Error, L"...failed to initialize nvidia cooking lib");
        return Res_Error;
    }
    LogLine(Log_Normal, L"...nvidia cooking lib initialized");
    if (!lpCooking->NxInitCooking(nullptr, nullptr))
    {
        LogLine(Log_Error, L"...failed to initialize nvidia cooking");
        return Res_Error;
    }
    LogLine(Log_Normal, L"...nvidia cooking initialized");

    const size_t dwCorners = CountCorners(*lpModel);
    // Half the corner count is just a starting size; the table grows when fewer corners are
    // shared.
    CPhysicsWeld kWeld(dwCorners / 2);
    std::vector<NxU32> kIndices;
    kIndices.reserve(dwCorners);
    Weld(*lpModel, kWeld, kIndices);
    if (Log)
        Log->Write(Log_Normal, L"...generated mesh with %d vertices and %d indices",
                   static_cast<int>(kWeld.GetVertices().size()), static_cast<int>(kIndices.size()));
    UserStream kStream;
    const bool bCooked = Cook(lpCooking, kWeld.GetVertices(), kIndices, bConvex, kStream);
    LogPath(Log_Normal, bConvex ? L"...exporting convex mesh: %s" : L"...exporting triangle mesh: %s", lpPath);
    // An empty stream counts as a failure even if the cooker reported success, and any earlier
    // file at the path stays untouched.
    if (!bCooked || !kStream.Parser.GetSize())
    {
        LogPath(Log_Error, L"...cooking failed, no physics mesh written: %s", lpPath);
        return Res_Error;
    }
    return WriteCooked(lpPath, kStream);
}
