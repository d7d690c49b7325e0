// A build step of the node tests: cooks the convex hulls of the debris
// pillar's 50 fragments (boxes of 0.4 m, as tools/make_pillar_fragments.py
// makes their models) with our physics layer into
// models\kyr\destruction\pillar\Box02_Part_<k>.cooked below the working
// folder (the run folder). Exit status 0 when all 50 were written.
#include "ulmex_kyr_scripting_nodes_temporary.h"

#include "core_file_saver.h"
#include "ulmex_physics_stream.h"
#include "ulmex_physics_system.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace
{
const float HalfSize = 0.2f;

bool Cook(NxCookingInterface* lpCooking, UserStream& kStream)
{
    std::vector<float> kPoints;
    for (int i = 0; i < 8; ++i)
        kPoints.insert(kPoints.end(), {i & 1 ? HalfSize : -HalfSize, i & 2 ? HalfSize : -HalfSize,
                                       i & 4 ? HalfSize : -HalfSize});
    NxConvexMeshDesc kDesc;
    kDesc.numVertices = 8;
    kDesc.points = kPoints.data();
    return lpCooking->NxCookConvexMesh(kDesc, kStream);
}

bool Write(const wchar_t* lpPath, UserStream& kStream)
{
    CFile_Saver kSaver;
    if (kSaver.SaveReplacing(lpPath, 0) != Res_Ok)
        return false;
    const Result eWrite = kSaver.WriteBinary(kStream.Parser.GetData(), kStream.Parser.GetSize());
    return kSaver.Close() == Res_Ok && eWrite == Res_Ok;
}
} // namespace

int main()
{
    Physics_SetApplicationId("");
    CPhysics_System kPhysics;
    if (kPhysics.Create(CMath_Vector3(0.0f, -9.81f, 0.0f)) != Res_Ok || !kPhysics.GetCooking())
    {
        std::printf("pillar cooker: no physics layer\n");
        return 1;
    }
    UserStream kStream;
    int iWritten = 0;
    if (Cook(kPhysics.GetCooking(), kStream))
    {
        for (const wchar_t* lpFolder : {L"models\\kyr", L"models\\kyr\\destruction", L"models\\kyr\\destruction\\pillar"})
            CreateDirectoryW(lpFolder, nullptr);
        wchar_t szPart[64], szPath[256];
        for (unsigned long k = 1; k <= Pillar_NumFragments; ++k)
        {
            Pillar_GetPartName(k, szPart, 64);
            _snwprintf(szPath, 256, L"models\\kyr\\destruction\\pillar\\%s.cooked", szPart);
            iWritten += Write(szPath, kStream) ? 1 : 0;
        }
    }
    kPhysics.Destroy();
    Physics_SetApplicationId(nullptr);
    std::printf("pillar cooker: %d of %d hulls written\n", iWritten, static_cast<int>(Pillar_NumFragments));
    return iWritten == Pillar_NumFragments ? 0 : 1;
}
