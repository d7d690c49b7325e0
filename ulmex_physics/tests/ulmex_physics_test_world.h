// Test helpers: a created physics system with static boxes, ramps cooked in
// memory and controllers stepped at the world's tick.
#pragma once

#include "core_test_files.h"
#include "ulmex_physics_stream.h"
#include "ulmex_physics_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace physicstest
{
const float Tick = 0.016f;
const float Pi = 3.14159265f;

// A scratch file name under %TEMP%, apart from the working folder (which
// other test programs list while these run).
inline std::wstring ScratchPath(const wchar_t* lpName)
{
    wchar_t szFolder[MAX_PATH];
    GetTempPathW(MAX_PATH, szFolder);
    return std::wstring(szFolder) + L"ulmex_physics_" + std::to_wstring(GetCurrentProcessId()) + L"_" + lpName;
}

// Counts the side contacts and forwards them to the library's report.
class CCountingReport : public CControllerHitReport
{
public:
    NxControllerAction onShapeHit(const NxControllerShapeHit& kHit) override
    {
        kHits.push_back(kHit);
        return CControllerHitReport::onShapeHit(kHit);
    }
    std::vector<NxControllerShapeHit> kHits;
};

std::vector<unsigned char> CookRamp(NxCookingInterface* lpCooking, float x0, float fAngle, float fLength);

class CWorld
{
public:
    CWorld()
    {
        Physics_SetApplicationId("");
        bCreated = kSystem.Create(CMath_Vector3(0.0f, -9.81f, 0.0f)) == Res_Ok;
    }
    ~CWorld() { Physics_SetApplicationId(nullptr); }

    // A box of half sizes h at the centre c.
    CPhysics_Actor* Box(const CMath_Vector3& c, const CMath_Vector3& h, int bStatic, PhysicsHandle& kHandle)
    {
        kSystem.AddActor(kHandle, c);
        kHandle->AddBox(CMath_Vector3(0.0f, 0.0f, 0.0f), h.x, h.y, h.z);
        EXPECT_EQ(kHandle->Create(bStatic), Res_Ok);
        return kHandle;
    }
    CPhysics_Actor* StaticBox(const CMath_Vector3& c, const CMath_Vector3& h)
    {
        kStatics.emplace_back();
        return Box(c, h, 1, kStatics.back());
    }
    // Floor: top face at y = 0 over x, z in [-20, 20].
    void Floor() { StaticBox(CMath_Vector3(0.0f, -0.5f, 0.0f), CMath_Vector3(20.0f, 0.5f, 20.0f)); }

    // A static ramp (see CookRamp) loaded through the mesh cache.
    CPhysics_Actor* Ramp(float x0, float fAngle, float fLength)
    {
        std::wstring kPath = kFiles.WithBytes(L"ramp.cooked", CookRamp(kSystem.GetCooking(), x0, fAngle, fLength));
        STriangleMesh* lpMesh = kSystem.CreateTriangleMesh(kPath.c_str());
        EXPECT_TRUE(lpMesh && lpMesh->lpMesh);
        kStatics.emplace_back();
        kSystem.AddActor(kStatics.back(), CMath_Vector3(0.0f, 0.0f, 0.0f));
        kStatics.back()->AddMesh(CMath_Vector3(0.0f, 0.0f, 0.0f), lpMesh);
        EXPECT_EQ(kStatics.back()->Create(1), Res_Ok);
        return kStatics.back();
    }

    void Step(int iTicks)
    {
        for (int i = 0; i < iTicks; ++i)
            kSystem.MoveTime(Tick, 1, 1);
    }

    CTestFiles kFiles;
    CPhysics_System kSystem;
    bool bCreated;
    std::vector<PhysicsHandle> kStatics;
};

// The cooked bytes of a ramp rising along +x at the angle from (x0, 0) to
// (x0 + fLength, fLength tan angle), z in [-10, 10], facing up.
inline std::vector<unsigned char> CookRamp(NxCookingInterface* lpCooking, float x0, float fAngle, float fLength)
{
    float fTop = fLength * std::tan(fAngle);
    float kPoints[] = {x0, 0, -10, x0, 0, 10, x0 + fLength, fTop, 10, x0 + fLength, fTop, -10};
    NxU32 kTriangles[] = {0, 1, 2, 0, 2, 3};
    NxTriangleMeshDesc kDesc;
    kDesc.numVertices = 4;
    kDesc.numTriangles = 2;
    kDesc.points = kPoints;
    kDesc.triangles = kTriangles;
    UserStream kStream;
    if (!lpCooking || !lpCooking->NxCookTriangleMesh(kDesc, kStream))
        return std::vector<unsigned char>();
    const unsigned char* p = kStream.Parser.GetData();
    return std::vector<unsigned char>(p, p + kStream.Parser.GetSize());
}

} // namespace physicstest
