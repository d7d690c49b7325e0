// What the frame and message tests share: an engine booted on a real window
// and device whose create hook runs the test body, a scene that records what
// the frame and the message handler hand it, fake clocks and pixel reads.
#pragma once

#include <windows.h>
#include <d3d9.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ulmex_postprocessor.h"
#include "ulmex_scene.h"
#include "ulmex_system.h"
#include "ulmex_test_system.h"

#include "core_test_graphics.h"

#include "core_animation_system.h"
#include "core_ggui_window.h"
#include "core_system_profiler.h"
#include "core_system_timer.h"

namespace frame_test
{
// Every call of interest, in order, shared by all recording scenes.
inline std::vector<std::string>& CallLog()
{
    static std::vector<std::string> kLog;
    return kLog;
}

// The counter the tick-wall timer reads while CFakeClocks is alive.
inline long long& FakeCounter()
{
    static long long qwCounter = 0;
    return qwCounter;
}
inline long long RealFrequency()
{
    LARGE_INTEGER k;
    QueryPerformanceFrequency(&k);
    return k.QuadPart;
}
inline void AdvanceFakeCounter(float fSeconds)
{
    FakeCounter() += static_cast<long long>(static_cast<double>(fSeconds) * static_cast<double>(RealFrequency()));
}

class CRecordingScene : public CEngine_Scene
{
public:
    std::string kName;
    // Set by the test.
    float fTickWall = 0.0f;         // counter seconds each MoveTime takes
    DWORD dwGuiFlagInPass0 = 1;     // written through the GUI flag in pass 0
    int bWhitePass0 = 0;            // pass 0 clears the current target to white
    std::function<void(DWORD)> kOnPass; // draws in a pass
    GuiResult eKeyAnswer = Unprocessed;
    const char* lpTickZone = nullptr; // a scoped profiler zone each tick opens
    // Recorded.
    std::vector<DWORD> aTicks;
    std::vector<int> aPassIntoTargets;
    std::vector<std::string> aKeys;
    int dGuiRenders = 0;
    int dAudioPasses = 0;
    int dTooltips = 0;
    CEngine_AnimationSetRef kSet;
    CAnimation_Instance kInstance;

    explicit CRecordingScene(const char* lpName = "scene") : kName(lpName) {}
    void Reset()
    {
        aTicks.clear();
        aPassIntoTargets.clear();
        aKeys.clear();
        dGuiRenders = dAudioPasses = dTooltips = 0;
    }
    float AnimationTime() const { return kInstance.GetAnimationTime(); }

    static Result CountGuiRender(CG_Window*, unsigned long, unsigned long dwPhase, void*, void* lpData)
    {
        if (dwPhase == 0)
            ++static_cast<CRecordingScene*>(lpData)->dGuiRenders;
        return Res_Ok;
    }

    Result Create() override
    {
        if (GetDesktop())
            GetDesktop()->SetRenderCallback(CountGuiRender, this);
        // A long looping animation shows each step of the animation system.
        if (GetAnimationSystem())
        {
            GetAnimationSystem()->CreateResource(kSet, L"animations\\sample.animation", 0, 0);
            if (kSet.IsValid())
            {
                kSet->SetLength(100000.0f);
                kInstance.SetAnimation(kSet);
                GetAnimationSystem()->RegisterAnimationInstance(&kInstance, Anim_Loop);
            }
        }
        return Res_Ok;
    }
    Result Destroy() override
    {
        if (GetAnimationSystem())
            GetAnimationSystem()->UnregisterAnimationInstance(&kInstance);
        kInstance.SetAnimation(CEngine_AnimationSetRef());
        kSet = CEngine_AnimationSetRef();
        return Res_Ok;
    }
    Result MoveTime(float, DWORD dwTick) override
    {
        aTicks.push_back(dwTick);
        if (lpTickZone)
        {
            CSys_ProfileZone kZone(lpTickZone);
            AdvanceFakeCounter(fTickWall);
        }
        else
            AdvanceFakeCounter(fTickWall);
        return Res_Ok;
    }
    Result Analyze() override { return Res_Ok; }
    Result RenderGraphics(DWORD dwPass, DWORD, void* lpData) override
    {
        IDirect3DDevice9* lpDevice = GetGraphics()->GetDevice();
        IDirect3DSurface9* lpTarget = nullptr;
        lpDevice->GetRenderTarget(0, &lpTarget);
        CEngine_PostProcessor* lpPost = GetPostProcessor();
        aPassIntoTargets.push_back(lpPost && lpPost->GetNumRT() > 0 && lpTarget == lpPost->GetRT(0)->GetSurface());
        if (lpTarget)
            lpTarget->Release();
        if (dwPass == 0)
        {
            *static_cast<DWORD*>(lpData) = dwGuiFlagInPass0;
            if (bWhitePass0)
                lpDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
        }
        if (kOnPass)
            kOnPass(dwPass);
        return Res_Ok;
    }
    Result RenderAudio(DWORD, DWORD, void*) override
    {
        ++dAudioPasses;
        return Res_Ok;
    }
    Result Invalidate() override
    {
        CallLog().push_back(kName + ".Invalidate");
        return Res_Ok;
    }
    Result Restore() override
    {
        CallLog().push_back(kName + ".Restore");
        return Res_Ok;
    }
    Result Activate(DWORD, void*) override { return Res_Ok; }
    Result Deactivate(DWORD, void*) override { return Res_Ok; }
    GuiResult ProcessKeyboardInput(HWND, DWORD dwKey, int bDown) override
    {
        aKeys.push_back(std::to_string(dwKey) + (bDown ? " down" : " up"));
        return eKeyAnswer;
    }
    Result HandleSystemMessage(DWORD, DWORD, void*) override { return Res_Ok; }
    Result RenderTooltip(CG_Window*, float) override
    {
        ++dTooltips;
        return Res_Ok;
    }
};

class CFrameSystem;
typedef std::function<void(CFrameSystem&, CRecordingScene&)> FrameBody;

class CFrameSystem : public CEngine_System
{
public:
    FrameBody kBody;
    CRecordingScene* lpScene = nullptr;
    Result OnCreate() override
    {
        lpScene = new CRecordingScene("scene0");
        AddScene(lpScene);
        ActivateScene(0, 0, nullptr);
        // Presenting by copy keeps the back buffer as the frame left it, so
        // tests read what a whole frame drew after its Present.
        if (GetGraphics() && GetGraphics()->GetDevice())
        {
            GetGraphics()->GetPP().SwapEffect = D3DSWAPEFFECT_COPY;
            GetGraphics()->UpdateDevice();
        }
        CallLog().clear();
        if (kBody)
            kBody(*this, *lpScene);
        PostQuitMessage(0);
        return Res_Ok;
    }
    Result OnDestroy() override { return Res_Ok; }
    Result OnCustom(unsigned long, unsigned long, void*) override { return Res_Ok; }
};

// Boots an engine with a windowed main window of a w x h client area and
// graphics, audio off, on the engine tests' toolkit and log; runs the body in
// its create hook and shuts it down again.
inline void RunEngine(unsigned long w, unsigned long h, FrameBody kBody)
{
    engine_test::CEngineHost kHost(L"frame_test.html");
    CallLog().clear();
    CFrameSystem kSystem;
    kSystem.kBody = kBody;
    SEngineBootInfo kBoot = engine_test::MakeBootInfo(w, h, 1, 0);
    EXPECT_EQ(kSystem.Run(&kBoot), Res_Ok);
}

// The game timer's clock and the tick-wall counter, both moved only by the
// test, for the lifetime of the object.
class CFakeClocks
{
public:
    CFakeClocks()
    {
        dwMilliseconds() = Sys_GetSystemMilliseconds();
        LARGE_INTEGER k;
        QueryPerformanceCounter(&k);
        FakeCounter() = k.QuadPart;
        SetTimerClock([]() -> unsigned long { return dwMilliseconds(); });
        SetTimerCounter(
            [](long long* lp) -> int {
                *lp = RealFrequency();
                return 1;
            },
            [](long long* lp) -> int {
                *lp = FakeCounter();
                return 1;
            });
    }
    ~CFakeClocks()
    {
        SetTimerClock(nullptr);
        SetTimerCounter(nullptr, nullptr);
    }
    CFakeClocks(const CFakeClocks&) = delete;
    CFakeClocks& operator=(const CFakeClocks&) = delete;

    static unsigned long& dwMilliseconds()
    {
        static unsigned long dw = 0;
        return dw;
    }
    // The next frame finds exactly n ticks due.
    void MakeTicksDue(CEngine_System& kSystem, unsigned long n)
    {
        kSystem.GetGameTimer()->ResetTime();
        dwMilliseconds() += 1 + 16 * n;
    }
};

inline void Pump()
{
    MSG kMessage;
    while (PeekMessageW(&kMessage, nullptr, 0, 0, PM_REMOVE))
    {
        if (kMessage.message == WM_QUIT)
        {
            PostQuitMessage(0);
            break;
        }
        TranslateMessage(&kMessage);
        DispatchMessageW(&kMessage);
    }
}

// One pixel (0x00RRGGBB) of a surface of the engine's device.
inline DWORD ReadSurfacePixel(IDirect3DDevice9* lpDevice, IDirect3DSurface9* lpSurface, UINT x, UINT y)
{
    return lpSurface ? graphics_test::ReadPixel(lpDevice, lpSurface, x, y) : 0xDEADBEEF;
}

// The back buffer as the last frame left it.
inline DWORD ReadBackBufferPixel(CEngine_System& kSystem, UINT x, UINT y)
{
    return graphics_test::ReadBackBufferPixel(kSystem.GetGraphics()->GetDevice(), x, y);
}
} // namespace frame_test
