// The physics mesh export: the current model welded into one indexed
// triangle list, cooked by the physics library's own cooker (looked up by
// name in ulmex_physics.dll) and written as a ".cooked" file, which the
// game reads back through the same library.
#include "plugin_material.h"

#include <windows.h>

#include <cmath>

#include "physics_sdk.h"
#include "ulmex_physics_stream.h"

#include "core_file_saver.h"
#include "core_graphics_mesh.h"
#include "core_system_log.h"

namespace
{
typedef NxCookingInterface* (*PFN_NxGetCookingLib)(NxU32 dwVersion);

const NxU32 CookingVersion = 0x2080400; // 2.8.4
const float WeldDistance = 0.001f;
const NxReal ConvexEdgeThreshold = 0.001f;

void LogLine(unsigned long dwLevel, const wchar_t* lpFormat, unsigned long dwFirst = 0, unsigned long dwSecond = 0)
{
    if (Log)
        Log->Write(dwLevel, lpFormat, static_cast<int>(dwFirst), static_cast<int>(dwSecond));
}

// The loader's export of the cooking library, or null.
NxCookingInterface* LoaderCookingLib()
{
    HMODULE hPhysics = GetModuleHandleW(L"ulmex_physics.dll");
    PFN_NxGetCookingLib lpGet = hPhysics ? reinterpret_cast<PFN_NxGetCookingLib>(
                                               reinterpret_cast<void*>(GetProcAddress(hPhysics, "NxGetCookingLib")))
                                         : nullptr;
    return lpGet ? lpGet(CookingVersion) : nullptr;
}

bool Near(const CMath_Vector3& a, const CMath_Vector3& b)
{
    return std::fabs(a.x - b.x) < WeldDistance && std::fabs(a.y - b.y) < WeldDistance &&
           std::fabs(a.z - b.z) < WeldDistance;
}

// The first vertex near p, searched from the start; p appended when none is.
Result WeldCorner(const CMath_Vector3& p, TArray<CMath_Vector3>& kVertices, TArray<NxU32>& kIndices)
{
    unsigned long dwFound = 0;
    while (dwFound < kVertices.GetNumItems() && !Near(*kVertices[dwFound], p))
        ++dwFound;
    if (dwFound == kVertices.GetNumItems())
    {
        CMath_Vector3* lpNew = kVertices.Add();
        if (!lpNew)
            return Res_Error;
        *lpNew = p;
    }
    NxU32* lpIndex = kIndices.Add();
    if (!lpIndex)
        return Res_Error;
    *lpIndex = static_cast<NxU32>(dwFound);
    return Res_Ok;
}

// Every face of every mesh, corners in the order a, c, b. Faces that index
// past their mesh's vertices are left out.
Result Weld(CGraphics_Model* lpModel, TArray<CMath_Vector3>& kVertices, TArray<NxU32>& kIndices)
{
    for (unsigned long m = 0; m < lpModel->GetNumMeshes(); ++m)
    {
        const CGraphics_Mesh* lpMesh = lpModel->GetMesh(m);
        const TArray<CMath_Vector3>& kPositions = *lpMesh->GetVertexList();
        const TArray<SGraphics_Face>& kFaces = *lpMesh->GetFaceList();
        const unsigned long dwPositions = kPositions.GetNumItems();
        for (unsigned long f = 0; f < kFaces.GetNumItems(); ++f)
        {
            const SGraphics_Face& kFace = *kFaces[f];
            if (kFace.a >= dwPositions || kFace.b >= dwPositions || kFace.c >= dwPositions)
                continue;
            for (unsigned long dwCorner : {kFace.a, kFace.c, kFace.b})
                if (WeldCorner(*kPositions[dwCorner], kVertices, kIndices) != Res_Ok)
                    return Res_Error;
        }
    }
    return Res_Ok;
}

// The fields both descriptors share: counts, strides of 12 bytes, lists.
template <class D> void FillLists(D& kDesc, const TArray<CMath_Vector3>& kVertices, const TArray<NxU32>& kIndices)
{
    kDesc.numVertices = kVertices.GetNumItems();
    kDesc.numTriangles = kIndices.GetNumItems() / 3;
    kDesc.pointStrideBytes = kDesc.triangleStrideBytes = 12;
    kDesc.points = kVertices.GetData();
    kDesc.triangles = kIndices.GetData();
}

bool Cook(NxCookingInterface* lpCooking, const TArray<CMath_Vector3>& kVertices, const TArray<NxU32>& kIndices,
          int bConvex, UserStream& kStream)
{
    if (bConvex)
    {
        NxConvexMeshDesc kDesc;
        FillLists(kDesc, kVertices, kIndices);
        kDesc.flags = NX_CF_COMPUTE_CONVEX | NX_CF_INFLATE_CONVEX;
        return lpCooking->NxCookConvexMesh(kDesc, kStream);
    }
    NxTriangleMeshDesc kDesc;
    FillLists(kDesc, kVertices, kIndices);
    kDesc.flags = 0;
    kDesc.materialIndexStride = 0;
    kDesc.materialIndices = nullptr;
    kDesc.heightFieldVerticalAxis = NX_NOT_HEIGHTFIELD;
    kDesc.heightFieldVerticalExtent = 0.0f;
    kDesc.pmap = nullptr;
    kDesc.convexEdgeThreshold = ConvexEdgeThreshold;
    return lpCooking->NxCookTriangleMesh(kDesc, kStream);
}

// The stream's bytes, and nothing else, into the file; the old file is
// replaced only after a complete write.
Result WriteCooked(const wchar_t* lpPath, UserStream& kStream)
{
    CFile_Saver kSaver;
    if (!lpPath || kSaver.SaveReplacing(lpPath, 0) != Res_Ok)
        return Res_Error;
    const Result eWrite = kSaver.WriteBinary(kStream.Parser.GetData(), kStream.Parser.GetSize());
    const Result eClose = kSaver.Close();
    return eWrite == Res_Ok && eClose == Res_Ok ? Res_Ok : Res_Error;
}
} // namespace

Result CPluginSystem::ExportPhysicsMesh(CGraphics_Model* lpModel, const wchar_t* lpPath, int bConvex)
{
    if (!lpModel)
        return Res_Error;
    LogLine(Log_Header3, L"Cooking Mesh");
    NxCookingInterface* lpCooking = LoaderCookingLib();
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

    TArray<CMath_Vector3> kVertices;
    TArray<NxU32> kIndices;
    const Result eWeld = Weld(lpModel, kVertices, kIndices);
    LogLine(Log_Normal, L"...generated mesh with %d vertices and %d indices", kVertices.GetNumItems(),
            kIndices.GetNumItems());
    UserStream kStream;
    if (eWeld != Res_Ok || !Cook(lpCooking, kVertices, kIndices, bConvex, kStream) || !kStream.Parser.GetSize())
    {
        LogLine(Log_Error, L"...failed to cook mesh");
        return Res_Error;
    }
    return WriteCooked(lpPath, kStream);
}
