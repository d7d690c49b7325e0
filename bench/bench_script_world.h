// The sample level's world for the script-node benchmarks: a window, a
// graphics device, the physics layer and an animation system, the world
// made on maps\kyr\level_small with the script record filled in; the body
// runs on it and everything is torn down again in order.
#pragma once

#include "bench_device.h"
#include "ulmex_kyr_scripting.h"
#include "ulmex_kyr_world.h"

#include "core_animation_system.h"
#include "ulmex_physics_system.h"

#include <memory>

// fnBody(CKyr_World&, CEngine_Animation_System&) gives whether it measured;
// false also when the device or the world cannot be made here.
template <class F>
bool BenchOnSampleWorld(const wchar_t* lpWindowName, CEngine_ScriptSystem& kSystem, SScriptInitData& kRecord, F fnBody)
{
    HWND hWindow = MakeWindow(lpWindowName, 320, 240);
    CBenchSystem kGraphics;
    if (kGraphics.Create(1, hWindow) != Res_Ok)
        return false;
    Physics_SetApplicationId("");
    CPhysics_System kPhysics;
    const bool bPhysics = kPhysics.Create(CMath_Vector3(0.0f, -9.81f, 0.0f)) == Res_Ok;
    CEngine_Animation_System kAnimations;
    bool bDone = false;
    {
        std::unique_ptr<CKyr_World> lpWorld(new CKyr_World);
        lpWorld->SetPhysicsSystem(bPhysics ? &kPhysics : nullptr);
        kRecord.lpGraphicsSystem = &kGraphics;
        kRecord.lpAnimationSystem = &kAnimations;
        kRecord.lpWorld = lpWorld.get();
        kRecord.lpEnvironment = lpWorld->GetEnvironment();
        lpWorld->SetScriptEntityPointer(&kRecord.lpScriptEntity);
        if (lpWorld->Create(&kGraphics, nullptr, &kSystem, &kAnimations, nullptr, L"maps\\kyr\\level_small", nullptr) ==
            Res_Ok)
            bDone = fnBody(*lpWorld, kAnimations);
        kRecord = SScriptInitData{};
    }
    if (bPhysics)
        kPhysics.Destroy();
    Physics_SetApplicationId(nullptr);
    DestroyWindow(hWindow);
    return bDone;
}
