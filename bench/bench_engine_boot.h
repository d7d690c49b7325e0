// The main of the benchmarks that measure engine frames: the base library
// starts, the benchmark's engine runs windowed with graphics and without
// sound, and everything goes down again. The engine's create hook measures
// and ends the run.
#pragma once

#include "core_system_init.h"
#include "ulmex_physics_system.h"
#include "ulmex_system.h"

#include <cstdio>
#include <cstring>
#include <cwchar>

// lpWhat names what goes unmeasured when the engine does not boot. With
// bPhysics the physics application id is set for the run (a world needs it).
template <class TEngine>
int BenchRunEngine(const wchar_t* lpTitle, unsigned long dwWidth, unsigned long dwHeight, const char* lpWhat,
                   bool bPhysics = true)
{
    InitializeCore(GetModuleHandleW(nullptr));
    if (bPhysics)
        Physics_SetApplicationId("");
    {
        TEngine kEngine;
        SEngineBootInfo kBoot;
        std::memset(&kBoot, 0, sizeof(kBoot));
        kBoot.hInstance = GetModuleHandleW(nullptr);
        kBoot.dwWindowMode = 1;
        kBoot.dwWidth = dwWidth;
        kBoot.dwHeight = dwHeight;
        std::wcsncpy(kBoot.szTitle, lpTitle, sizeof(kBoot.szTitle) / sizeof(kBoot.szTitle[0]) - 1);
        kBoot.dUseGraphics = 1;
        kBoot.dUseAudio = 0;
        if (kEngine.Run(&kBoot) != Res_Ok)
            std::printf("the engine did not boot: %s not measured\n", lpWhat);
    }
    if (bPhysics)
        Physics_SetApplicationId(nullptr);
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
