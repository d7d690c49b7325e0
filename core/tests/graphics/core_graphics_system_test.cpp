// The graphics system on a real device: creation, frame, device lock,
// device loss and reset, display modes, cursor, texture pool, descriptions.
#include <windows.h>
#include <atomic>
#include <cstring>
#include <thread>

#include "core_test_graphics.h"
#include "core_test_log.h"
#include "core_graphics_framebuffer.h"
#include "core_graphics_indexbuffer.h"
#include "core_graphics_rendertarget.h"
#include "core_graphics_stateblock.h"
#include "core_system_init.h"

using namespace graphics_test;

namespace
{
class GraphicsSystem : public CGraphicsFixture
{
};

// X8R8G8B8 modes are listed with 32 bits per pixel.
D3DDISPLAYMODE Mode(UINT dwWidth, UINT dwHeight, UINT dwRate)
{
    return D3DDISPLAYMODE{dwWidth, dwHeight, dwRate, D3DFMT_X8R8G8B8};
}
} // namespace

TEST_F(GraphicsSystem, CreateWindowedFollowsTheClientArea)
{
    // A reference to the system's own parameters, not a copy.
    const D3DPRESENT_PARAMETERS& kPP = lpSystem->GetPP();
    EXPECT_EQ(kPP.BackBufferWidth, UINT(Width));
    EXPECT_EQ(kPP.BackBufferHeight, UINT(Height));
    EXPECT_EQ(kPP.BackBufferCount, 1u);
    // Direct3D 9 accepts only a refresh rate of 0 for a windowed device.
    EXPECT_EQ(kPP.FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(kPP.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(kPP.AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(kPP.PresentationInterval, UINT(D3DPRESENT_INTERVAL_ONE));
    EXPECT_EQ(lpSystem->IsDeviceLost(), 0);
    EXPECT_NE(lpSystem->GetSwapChain(), nullptr);
    EXPECT_EQ(lpSystem->GetViewWidth(), float(Width));
    EXPECT_EQ(lpSystem->GetViewHeight(), float(Height));
    D3DDEVICE_CREATION_PARAMETERS kCreation;
    ASSERT_EQ(lpDevice->GetCreationParameters(&kCreation), D3D_OK);
    // Other threads may use the device beside the one that draws, which Direct3D 9 allows only
    // with this flag.
    EXPECT_TRUE(kCreation.BehaviorFlags & D3DCREATE_MULTITHREADED);
    EXPECT_NE(lpSystem->GetVertexShaderProfile()[0], 0);
    EXPECT_NE(lpSystem->GetPixelShaderProfile()[0], 0);
    EXPECT_EQ(lpSystem->GetQuery()->GetQueryType(), D3DQUERYTYPE_EVENT);
    EXPECT_NE(lpSystem->GetQuery()->GetD3DQuery(), nullptr);
    EXPECT_GT(lpSystem->GetMaxTextureWidth(), 0u);
    EXPECT_EQ(lpSystem->IsMultiSampleSupported(0, 1), 1);
}

TEST_F(GraphicsSystem, FrameClearsAndDrawsIntoTheBackBuffer)
{
    // Taken inside the draw callback because the rendering state is over again once Frame returns.
    int dRendering = 0;
    ASSERT_EQ(Frame(0x2080C0, [&] {
                  dRendering = lpSystem->IsRendering();
                  DrawQuad(lpDevice, 40, 30, 80, 60, 0.5f, 0xFFFF0000);
              }),
              1);
    EXPECT_EQ(dRendering, 1);
    EXPECT_EQ(lpSystem->IsRendering(), 0);
    // The pixels are read before Present, since the back buffer need not keep its contents after
    // it. The values compared carry no alpha.
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, 10, 10), 0x2080C0u);
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, 60, 45), 0xFF0000u);
    // The quad fills x 40 to 79; its right edge at 80 is exclusive, so this pixel keeps the clear
    // colour.
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, 80, 45), 0x2080C0u);
    EXPECT_EQ(lpSystem->Present(), Res_Ok);
}

TEST_F(GraphicsSystem, DefaultStatesAreSetAtCreationAndAfterEveryReset)
{
    struct SState
    {
        D3DRENDERSTATETYPE eState;
        DWORD dwValue;
    };
    const float fFogEnd = 1000.0f;
    DWORD dwFogEnd;
    // Direct3D takes the fog distance as the bits of a float in a DWORD, so 1000.0f is compared as
    // 0x447A0000 and not as the number 1000.
    std::memcpy(&dwFogEnd, &fFogEnd, sizeof(DWORD));
    const SState kStates[] = {
        {D3DRS_LIGHTING, FALSE}, {D3DRS_AMBIENT, 0xFFFFFF}, {D3DRS_SPECULARENABLE, FALSE},
        {D3DRS_FILLMODE, D3DFILL_SOLID}, {D3DRS_SHADEMODE, D3DSHADE_GOURAUD}, {D3DRS_CULLMODE, D3DCULL_CW},
        {D3DRS_SRCBLEND, D3DBLEND_ONE}, {D3DRS_DESTBLEND, D3DBLEND_ONE}, {D3DRS_ALPHAFUNC, D3DCMP_LESSEQUAL},
        {D3DRS_ALPHABLENDENABLE, FALSE}, {D3DRS_STENCILENABLE, FALSE}, {D3DRS_ZENABLE, D3DZB_TRUE},
        {D3DRS_ZWRITEENABLE, TRUE}, {D3DRS_ZFUNC, D3DCMP_LESSEQUAL}, {D3DRS_FOGCOLOR, 0x4A5573},
        {D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR}, {D3DRS_FOGSTART, 0}, {D3DRS_FOGEND, dwFogEnd},
        {D3DRS_FOGENABLE, FALSE},
    };
    // Pass 0 sees the states left by creation, pass 1 those left by the reset at the end of pass
    // 0.
    for (int dPass = 0; dPass < 2; ++dPass)
    {
        for (const SState& kState : kStates)
        {
            // A start value that no entry in the table expects, so a read that fails cannot pass
            // by accident.
            DWORD dwValue = 0xDEADBEEF;
            lpDevice->GetRenderState(kState.eState, &dwValue);
            EXPECT_EQ(dwValue, kState.dwValue) << "state " << kState.eState << " pass " << dPass;
            // Flipping the lowest bit puts a wrong value in place of each default, for example
            // TRUE becomes 0, so the next pass finds the default only if the reset path set it
            // again.
            lpDevice->SetRenderState(kState.eState, kState.dwValue ^ 1);
        }
        DWORD dwValue = 0;
        // Sampler and stage 1 are looked at to show that the defaults go beyond stage 0.
        lpDevice->GetSamplerState(1, D3DSAMP_MIPFILTER, &dwValue);
        EXPECT_EQ(dwValue, DWORD(D3DTEXF_LINEAR));
        lpDevice->GetTextureStageState(1, D3DTSS_COLOROP, &dwValue);
        EXPECT_EQ(dwValue, DWORD(D3DTOP_DISABLE));
        lpDevice->GetTextureStageState(1, D3DTSS_TEXCOORDINDEX, &dwValue);
        EXPECT_EQ(dwValue, 1u);
        ASSERT_EQ(lpSystem->UpdateDevice(), Res_Ok);
    }
}

TEST_F(GraphicsSystem, FrameOnlyTriesTheLockWhichIsReentrant)
{
    // Both events are manual-reset and start unset, so a signal given before the other side waits
    // is not lost.
    HANDLE hTaken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE hDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread kLoader([&] {
        lpSystem->GetExclusiveDeviceAccess();
        SetEvent(hTaken);
        // The loader keeps the lock until the main thread is finished with its checks; the limit
        // keeps it from waiting for ever.
        WaitForSingleObject(hDone, 5000);
        lpSystem->ReleaseExclusiveDeviceAccess();
    });
    ASSERT_EQ(WaitForSingleObject(hTaken, 5000), WAIT_OBJECT_0);
    // Frame must come back at once with 0. If it waited for the lock it would block here, as hDone
    // is only set two statements later.
    EXPECT_EQ(Frame(0xFF, [] {}), 0);
    EXPECT_EQ(lpSystem->ReleaseExclusiveDeviceAccess(), Res_Error) << "a lock held by another thread is not left";
    SetEvent(hDone);
    kLoader.join();

    // Two levels are taken by this thread, and the frame adds and gives back one of its own. Two
    // releases therefore succeed, and the third finds no level left.
    ASSERT_EQ(lpSystem->TryExclusiveDeviceAccess(), 1);
    ASSERT_EQ(lpSystem->TryExclusiveDeviceAccess(), 1);
    EXPECT_EQ(Frame(0xFF, [] {}), 1);
    EXPECT_EQ(lpSystem->ReleaseExclusiveDeviceAccess(), Res_Ok);
    EXPECT_EQ(lpSystem->ReleaseExclusiveDeviceAccess(), Res_Ok);
    EXPECT_EQ(lpSystem->ReleaseExclusiveDeviceAccess(), Res_Error);
    CloseHandle(hTaken);
    CloseHandle(hDone);
}

// Every kind of device object an owner keeps, invalidated and restored
// through the system's hooks as a program does it.
struct SOwnedObjects
{
    CGraphics_RenderTarget kTarget;
    CGraphics_RenderTargetCube kCube;
    CGraphics_StateBlock kStates;
    CGraphics_Query kQuery;
    // One 16-bit and one 32-bit buffer; the first has to be made anew after a reset, while the
    // second keeps its D3D object.
    CGraphics_IndexBuffer kDynamic, kStatic;

    // Makes each object and then sets the hooks. The hooks keep the this pointer, so the struct
    // must not be moved or copied away while the system may still call them.
    void Create(CTestSystem* lpSystem)
    {
        // The render target gets its system through a setter, which has to come before its Create;
        // the cube, states and query take it as an argument.
        kTarget.SetGraphicsSystem(lpSystem);
        ASSERT_EQ(kTarget.Create(64, 32, 1), Res_Ok);
        ASSERT_EQ(kCube.Create(lpSystem, 16, D3DFMT_A8R8G8B8), Res_Ok);
        ASSERT_EQ(kStates.Create(lpSystem), Res_Ok);
        ASSERT_EQ(kQuery.Create(lpSystem), Res_Ok);
        lpSystem->CreateIndexBuffer(&kDynamic, 16, 1, 60);
        lpSystem->CreateIndexBuffer(&kStatic, 32, 0, 30);
        lpSystem->kOnInvalidate = [this] {
            kTarget.Invalidate();
            kCube.Invalidate();
            kStates.Invalidate();
            kQuery.Invalidate();
            kDynamic.Invalidate();
            kStatic.Invalidate();
        };
        lpSystem->kOnRestore = [this] {
            kTarget.Restore();
            kCube.Restore();
            kStates.Restore();
            kQuery.Restore();
            kDynamic.Restore();
            kStatic.Restore();
        };
    }
    // Valid after creation and after each successful restore; between invalidate and restore the
    // default-pool pointers are null.
    void ExpectAlive() const
    {
        EXPECT_NE(kTarget.GetTexture(), nullptr);
        EXPECT_NE(kTarget.GetDepthSurface(), nullptr);
        EXPECT_NE(kCube.GetTexture(), nullptr);
        EXPECT_NE(kStates.GetD3DStateBlock(), nullptr);
        EXPECT_NE(kQuery.GetD3DQuery(), nullptr);
        EXPECT_NE(kDynamic.GetD3DIndexBuffer(), nullptr);
        // The size asked for in Create must survive, since Restore gets no size and has to rebuild
        // the buffer from what the object kept.
        EXPECT_EQ(kDynamic.GetNumAllocatedIndices(), 60u);
        EXPECT_NE(kStatic.GetD3DIndexBuffer(), nullptr);
    }
};

TEST_F(GraphicsSystem, DisplayModeChangeResetsTheDeviceAndRestoresEveryObject)
{
    SOwnedObjects kObjects;
    kObjects.Create(lpSystem);
    // Kept to compare the pointer itself later: a buffer made anew would also be non-null.
    IDirect3DIndexBuffer9* lpStaticBefore = kObjects.kStatic.GetD3DIndexBuffer();
    lpSystem->ClearModes();
    // 200 x 150 lies below the system's usual minimum and would not enter the list otherwise.
    lpSystem->SetDisplayModeMin(CGraphics_DisplayMode{0, 0, 0, 0});
    // The current size goes in first and takes index 0, so the change below must end on index 1.
    lpSystem->AddEnumeratedMode(Mode(Width, Height, 60));
    lpSystem->AddEnumeratedMode(Mode(200, 150, 60));

    // The reset only succeeds when every default-pool object was released.
    ASSERT_EQ(lpSystem->ChangeDisplayMode(200, 150), Res_Ok);
    EXPECT_EQ(lpSystem->dInvalidates, 1);
    EXPECT_EQ(lpSystem->dRestores, 1);
    EXPECT_EQ(lpSystem->dModeChanges, 1);
    EXPECT_EQ(lpSystem->IsDeviceLost(), 0);
    EXPECT_EQ(lpSystem->IsDeviceRestored(), 1);
    EXPECT_EQ(lpSystem->GetCurrentDisplayModeIndex(), 1);
    EXPECT_EQ(lpSystem->GetViewWidth(), 200.0f);
    kObjects.ExpectAlive();
    EXPECT_EQ(kObjects.kStatic.GetD3DIndexBuffer(), lpStaticBefore) << "managed buffers survive a reset";
    EXPECT_NE(lpSystem->GetQuery()->GetD3DQuery(), nullptr);

    IDirect3DSurface9* lpBack = nullptr;
    // Asks the device for the real surface, as the stored parameters alone would not prove that
    // the reset took place. GetBackBuffer adds a reference, and one left unreleased would make the
    // next reset fail.
    ASSERT_EQ(lpDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &lpBack), D3D_OK);
    D3DSURFACE_DESC kDesc;
    lpBack->GetDesc(&kDesc);
    lpBack->Release();
    EXPECT_EQ(kDesc.Width, 200u);
    EXPECT_EQ(kDesc.Height, 150u);

    // The restored render target draws again.
    ASSERT_EQ(Frame(0x000000, [&] {
                  // Between Begin and End the clear and the first quad go to the 64 x 32 target;
                  // after End drawing is back on the back buffer, which must not show the green
                  // clear.
                  kObjects.kTarget.Begin();
                  lpDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00FF00, 1.0f, 0);
                  DrawQuad(lpDevice, 8, 8, 24, 24, 0.5f, 0xFF0000FF);
                  kObjects.kTarget.End();
                  DrawQuad(lpDevice, 150, 100, 200, 150, 0.5f, 0xFFFFFF00);
              }),
              1);
    // The point (16, 16) lies inside the quad from 8 to 24, and (40, 16) outside it, where the
    // green clear stays.
    EXPECT_EQ(ReadPixel(lpDevice, kObjects.kTarget.GetSurface(), 16, 16), 0x0000FFu);
    EXPECT_EQ(ReadPixel(lpDevice, kObjects.kTarget.GetSurface(), 40, 16), 0x00FF00u);
    // The point (190, 140) exists only in the new 200 x 150 back buffer; the old one ended at 160
    // x 120.
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, 190, 140), 0xFFFF00u);

    // A size no mode has changes nothing.
    ASSERT_EQ(lpSystem->ChangeDisplayMode(123, 45), Res_Ok);
    EXPECT_EQ(lpSystem->dModeChanges, 1);
    // The list holds indices 0 and 1, so 2 is the first one past its end.
    EXPECT_EQ(lpSystem->ChangeDisplayModeIndex(2), Res_Error);
}

TEST_F(GraphicsSystem, RefusedResetLeavesTheDeviceLostUntilAFrameResetsIt)
{
    SOwnedObjects kObjects;
    kObjects.Create(lpSystem);
    LoseDevice();
    // The objects are released before the reset is tried, so a refused reset leaves them released:
    // one invalidate, no restore and no mode change.
    EXPECT_EQ(lpSystem->dInvalidates, 1);
    EXPECT_EQ(lpSystem->dRestores, 0);
    EXPECT_EQ(lpSystem->dModeChanges, 0);
    EXPECT_EQ(kObjects.kTarget.GetTexture(), nullptr);
    EXPECT_EQ(lpSystem->GetQuery()->GetD3DQuery(), nullptr);

    // Frame answers 0 while the device is lost, so it is repeated within a time limit until one is
    // drawn.
    ASSERT_EQ(FrameUntilDrawn(0x123456, 2000), 1);
    EXPECT_EQ(lpSystem->IsDeviceRestored(), 1);
    // The count stays at 1: the later reset finds the objects released already and only restores
    // them.
    EXPECT_EQ(lpSystem->dInvalidates, 1);
    EXPECT_EQ(lpSystem->dRestores, 1);
    // Coming back from a loss keeps the mode, so it does not count as a mode change.
    EXPECT_EQ(lpSystem->dModeChanges, 0);
    kObjects.ExpectAlive();
    EXPECT_NE(lpSystem->GetQuery()->GetD3DQuery(), nullptr);
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, 5, 5), 0x123456u);
}

// While the device cannot be reset, Clear gives 0 and clears nothing, on
// every frame; once the reset succeeds the frame draws again.
TEST_F(GraphicsSystem, ClearAfterARefusedResetGivesAnError)
{
    // A copy is needed, because GetPP gives a reference and the next line changes what it refers
    // to.
    D3DPRESENT_PARAMETERS kKept = lpSystem->GetPP();
    // The values of D3DSWAPEFFECT start at 1, so Direct3D refuses a reset with 0 each time, until
    // the kept parameters are put back.
    lpSystem->GetPP().SwapEffect = static_cast<D3DSWAPEFFECT>(0);
    EXPECT_EQ(lpSystem->UpdateDevice(), Res_Error);
    // The second round shows that the first failure changed nothing: the device still counts as
    // lost and the restore hook has not run.
    for (int i = 0; i < 2; ++i)
    {
        // The lock is held around Clear and left in each round, so that the frame below can take
        // it.
        ASSERT_TRUE(lpSystem->TryExclusiveDeviceAccess());
        EXPECT_EQ(lpSystem->Clear(0x00FF00), Res_Error);
        lpSystem->ReleaseExclusiveDeviceAccess();
        EXPECT_EQ(lpSystem->IsDeviceLost(), 1);
        EXPECT_EQ(lpSystem->IsDeviceRestored(), 0);
        EXPECT_EQ(lpSystem->dRestores, 0);
    }
    // Without the valid parameters the frames below would fail until their time ran out.
    lpSystem->GetPP() = kKept;
    ASSERT_EQ(FrameUntilDrawn(0x123456, 2000), 1);
    EXPECT_EQ(lpSystem->dRestores, 1);
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, 5, 5), 0x123456u);
}

TEST_F(GraphicsSystem, WaitForLostDeviceLeavesTheLockSoTheFrameCanReset)
{
    LoseDevice();
    // Starts at -1 so that a wait that has not finished cannot be taken for a result.
    std::atomic<int> dWaitResult{-1};
    std::atomic<int> dWaiting{0};
    std::thread kStreamer([&] {
        lpSystem->GetExclusiveDeviceAccess();
        // Set only after the lock is taken, so once the main thread sees it the streamer has had
        // the lock.
        dWaiting = 1;
        // The wait gives up the lock while it runs and takes it again before it returns, so the
        // release below still matches the lock taken above.
        dWaitResult = lpSystem->WaitForDeviceReset(60000);
        lpSystem->ReleaseExclusiveDeviceAccess();
    });
    while (!dWaiting)
        Sleep(1);
    // The streamer holds the lock while it waits; the frame still gets it
    // (a frame kept out would leave the streamer's wait to run out).
    const DWORD dwStart = GetTickCount();
    // The limit of 30000 lies well below the streamer's 60000, so a drawn frame cannot be due to
    // the streamer's wait running out.
    EXPECT_EQ(FrameUntilDrawn(0x0000FF, 30000), 1);
    // The result is read only after the join, when the streamer has surely stored it.
    kStreamer.join();
    EXPECT_EQ(dWaitResult.load(), Res_Ok);
    EXPECT_LT(GetTickCount() - dwStart, 30000u);
    EXPECT_EQ(lpSystem->dRestores, 1);
}

TEST_F(GraphicsSystem, WaitForLostDeviceIsBoundedAndKeepsTheLockDepth)
{
    LoseDevice();
    std::atomic<int> dOtherGotLock{-1};
    // Taken twice, because the wait has to give up every level and then put back just as many.
    ASSERT_EQ(lpSystem->GetExclusiveDeviceAccess(), Res_Ok);
    ASSERT_EQ(lpSystem->GetExclusiveDeviceAccess(), Res_Ok);
    const DWORD dwStart = GetTickCount();
    // No frame runs here to reset the device, so the wait must end by its limit of 100 ms.
    EXPECT_EQ(lpSystem->WaitForDeviceReset(100), Res_Error);
    const DWORD dwElapsed = GetTickCount() - dwStart;
    // GetTickCount advances in steps of about 10 to 16 ms, so a full wait can measure slightly
    // short of 100.
    EXPECT_GE(dwElapsed, 90u);
    EXPECT_LT(dwElapsed, 10000u);
    // A second thread has to ask, since the lock is reentrant and this thread would get it in any
    // case. The answer 0 shows that the lock is held again after the failed wait.
    std::thread([&] { dOtherGotLock = lpSystem->TryExclusiveDeviceAccess(); }).join();
    EXPECT_EQ(dOtherGotLock.load(), 0);
    EXPECT_EQ(lpSystem->ReleaseExclusiveDeviceAccess(), Res_Ok);
    EXPECT_EQ(lpSystem->ReleaseExclusiveDeviceAccess(), Res_Ok);
    // Two releases were enough and the third fails, so the depth after the wait is exactly the one
    // before it.
    EXPECT_EQ(lpSystem->ReleaseExclusiveDeviceAccess(), Res_Error);
}

TEST_F(GraphicsSystem, ShutdownWithALostDeviceDoesNotHang)
{
    LoseDevice();
    std::atomic<int> dWaitResult{-1};
    std::atomic<int> dWaiting{0};
    std::thread kStreamer([&] {
        lpSystem->GetExclusiveDeviceAccess();
        dWaiting = 1;
        // The limit is twice the time allowed below, so the test passes only if Destroy ends the
        // wait early.
        dWaitResult = lpSystem->WaitForDeviceReset(20000);
        lpSystem->ReleaseExclusiveDeviceAccess();
    });
    while (!dWaiting)
        Sleep(1);
    // dWaiting is set just before the wait begins; the pause gives the streamer time to get into
    // it.
    Sleep(20);
    const DWORD dwStart = GetTickCount();
    EXPECT_EQ(lpSystem->Destroy(), Res_Ok);
    // The join must come before the checks, as the streamer still uses the system when it leaves
    // the lock.
    kStreamer.join();
    EXPECT_LT(GetTickCount() - dwStart, 10000u);
    // The wait ended because the system went away and not because of a reset, so it must report an
    // error.
    EXPECT_EQ(dWaitResult.load(), Res_Error);
    EXPECT_EQ(lpSystem->GetDevice(), nullptr);
    // With no device the count is 0xFFFFFFFF rather than 0.
    EXPECT_EQ(lpSystem->GetDeviceReferenceCount(), 0xFFFFFFFFu);
    EXPECT_EQ(lpSystem->Clear(0), Res_Error);
}

TEST_F(GraphicsSystem, ModeListKeepsOneEntryPerResolutionWithItsHighestRate)
{
    // The minimum is left as it is here, so the 800 x 600 entry is turned away while 1024 x 768 is
    // still accepted.
    lpSystem->ClearModes();
    const D3DDISPLAYMODE kAdapter[] = {Mode(1280, 1024, 60), Mode(800, 600, 60),   Mode(1024, 768, 60),
                                       Mode(1280, 1024, 85), Mode(1280, 1024, 75), Mode(1680, 1050, 60),
                                       Mode(1920, 1200, 20000)};
    for (const D3DDISPLAYMODE& kMode : kAdapter)
        lpSystem->AddEnumeratedMode(kMode);
    // The order is that of first arrival. 1280 x 1024 comes with 60, 85 and 75 Hz: 85 replaces 60
    // in place, and 75 changes nothing. The entry with 20000 Hz is not kept.
    const DWORD kExpected[][3] = {{1280, 1024, 85}, {1024, 768, 60}, {1680, 1050, 60}};
    ASSERT_EQ(lpSystem->GetNumEnumeratedModes(), 3u);
    for (DWORD i = 0; i < 3; ++i)
    {
        const CGraphics_DisplayMode* lpMode = lpSystem->GetEnumeratedMode(i);
        EXPECT_EQ(lpMode->GetWidth(), kExpected[i][0]);
        EXPECT_EQ(lpMode->GetHeight(), kExpected[i][1]);
        EXPECT_EQ(lpMode->GetRefreshRate(), kExpected[i][2]);
        EXPECT_EQ(lpMode->GetBpp(), 32u);
    }
    // An index equal to the count is already out of range and gives null.
    EXPECT_EQ(lpSystem->GetEnumeratedMode(3), nullptr);

    // The answer has to fit the request in both directions. 1300 x 1030 is too narrow for 1680 and
    // gets 1280 x 1024; 1100 x 900 gets 1024 x 768; 1000 x 700 is smaller than every mode and gets
    // 0xFFFFFFFF.
    const DWORD kClosest[][3] = {{1680, 1050, 2}, {1100, 900, 1}, {1280, 1024, 0}, {2000, 2000, 2},
                                 {1000, 700, 0xFFFFFFFF}, {1300, 1030, 0}};
    for (const auto& kCase : kClosest)
        EXPECT_EQ(lpSystem->GetClosestDisplayMode(kCase[0], kCase[1]), kCase[2]) << kCase[0] << "x" << kCase[1];
    // Full screen always finds a mode: below every mode, the smallest one.
    const DWORD kFullScreen[][3] = {{1680, 1050, 2}, {1100, 900, 1}, {1000, 700, 1}, {1388, 700, 1}, {0, 0, 1}};
    for (const auto& kCase : kFullScreen)
        EXPECT_EQ(lpSystem->GetFullScreenDisplayMode(kCase[0], kCase[1]), kCase[2]) << kCase[0] << "x" << kCase[1];

    // The adapter's own list obeys the same bounds.
    ASSERT_EQ(lpSystem->EnumerateDisplayModes(), Res_Ok);
    ASSERT_GT(lpSystem->GetNumEnumeratedModes(), 0u);
    // Which modes the adapter offers depends on the machine, so only the minimum size and the
    // absence of duplicates are checked.
    for (DWORD i = 0; i < lpSystem->GetNumEnumeratedModes(); ++i)
    {
        const CGraphics_DisplayMode* lpMode = lpSystem->GetEnumeratedMode(i);
        EXPECT_GE(lpMode->GetWidth(), 1024u);
        EXPECT_GE(lpMode->GetHeight(), 768u);
        // Comparing with the earlier entries alone is enough to cover each pair once.
        for (DWORD j = 0; j < i; ++j)
            EXPECT_FALSE(lpSystem->GetEnumeratedMode(j)->GetWidth() == lpMode->GetWidth() &&
                         lpSystem->GetEnumeratedMode(j)->GetHeight() == lpMode->GetHeight());
    }
}

TEST_F(GraphicsSystem, NextAndPreviousModeWrapAround)
{
    lpSystem->ClearModes();
    // With an empty list there is no mode to step to, and even the full-screen search has nothing
    // to fall back on.
    EXPECT_EQ(lpSystem->SetNextDisplayMode(), Res_Error);
    EXPECT_EQ(lpSystem->SetPreviousDisplayMode(), Res_Error);
    EXPECT_EQ(lpSystem->GetFullScreenDisplayMode(800, 600), 0xFFFFFFFFu);
    lpSystem->SetDisplayModeMin(CGraphics_DisplayMode{0, 0, 0, 0});
    lpSystem->AddEnumeratedMode(Mode(96, 64, 60));
    lpSystem->AddEnumeratedMode(Mode(128, 96, 60));
    lpSystem->AddEnumeratedMode(Mode(Width, Height, 60));
    // Starting at index 0 of three modes, the step back must wrap to 2 and the step forward from
    // there must wrap to 0.
    lpSystem->SetCurrentMode(0);
    ASSERT_EQ(lpSystem->SetPreviousDisplayMode(), Res_Ok);
    EXPECT_EQ(lpSystem->GetCurrentDisplayModeIndex(), 2);
    EXPECT_EQ(lpSystem->GetPP().BackBufferWidth, UINT(Width));
    ASSERT_EQ(lpSystem->SetNextDisplayMode(), Res_Ok);
    EXPECT_EQ(lpSystem->GetCurrentDisplayModeIndex(), 0);
    EXPECT_EQ(lpSystem->GetPP().BackBufferWidth, 96u);
    EXPECT_EQ(lpSystem->GetPP().FullScreen_RefreshRateInHz, 0u) << "windowed keeps refresh rate 0";
    // Only the two steps that succeeded count; the two refused on the empty list do not.
    EXPECT_EQ(lpSystem->dModeChanges, 2);
    EXPECT_EQ(lpSystem->IsDeviceLost(), 0);
}

TEST_F(GraphicsSystem, WindowSizeMultisamplingAndBackBufferSettingsReset)
{
    // The 300 x 260 are the outer size with border and title bar, so the size to expect is read
    // back from the client area. SWP_NOMOVE makes the two zeros before it count for nothing.
    SetWindowPos(hWindow, nullptr, 0, 0, 300, 260, SWP_NOZORDER | SWP_NOMOVE);
    RECT kClient;
    GetClientRect(hWindow, &kClient);
    ASSERT_EQ(lpSystem->ChangeWindowedModeSize(), Res_Ok);
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
    EXPECT_EQ(lpSystem->GetPP().BackBufferWidth, UINT(kClient.right));
    EXPECT_EQ(lpSystem->GetPP().BackBufferHeight, UINT(kClient.bottom));

    ASSERT_EQ(lpSystem->SetMultiSampling(0, 0), Res_Ok);
    EXPECT_EQ(lpSystem->GetPP().MultiSampleQuality, 0u);
    EXPECT_TRUE(lpSystem->GetPP().Flags & D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL);

    // Another format and three buffers are asked for, but in a window the system stays with
    // X8R8G8B8 and a single back buffer.
    ASSERT_EQ(lpSystem->SetBackBufferFormat(D3DFMT_A8R8G8B8, 3), Res_Ok);
    EXPECT_EQ(lpSystem->GetPP().BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(lpSystem->GetPP().BackBufferCount, 1u);
    // Each of the three calls above reset the device once, even where the resulting settings are
    // the same as before.
    EXPECT_EQ(lpSystem->dModeChanges, 3);
    EXPECT_EQ(FrameUntilDrawn(0x00FF00, 1000), 1);
    // The last pixel of the client area is readable only if the back buffer really has the new
    // size.
    EXPECT_EQ(ReadBackBufferPixel(lpDevice, UINT(kClient.right) - 1, UINT(kClient.bottom) - 1), 0x00FF00u);
}

TEST_F(GraphicsSystem, ScreenAndHomogeneousCoordinatesConvertBothWays)
{
    struct SCase
    {
        float sx, sy, hx, hy, hyUp;
    };
    // The back buffer is 160 x 120, so the half sizes are 80 and 60. For the point (40, 90), x
    // gives 40 / 80 - 1 = -0.5 and y gives 1 - 90 / 60 = -0.5; the Up variants turn the sign of y
    // and give 0.5.
    const SCase kCases[] = {{80, 60, 0, 0, 0}, {0, 0, -1, 1, -1}, {160, 120, 1, -1, 1}, {40, 90, -0.5f, -0.5f, 0.5f}};
    for (const SCase& k : kCases)
    {
        D3DXVECTOR3 kOut;
        lpSystem->ScreenToHomo(kOut, k.sx, k.sy, 0.25f);
        EXPECT_FLOAT_EQ(kOut.x, k.hx);
        EXPECT_FLOAT_EQ(kOut.y, k.hy);
        EXPECT_FLOAT_EQ(kOut.z, 0.25f);
        lpSystem->ScreenUpToHomo(kOut, D3DXVECTOR3(k.sx, k.sy, 0.0f));
        EXPECT_FLOAT_EQ(kOut.y, k.hyUp);
        // The same table is read the other way round, so each conversion has to undo its
        // counterpart.
        lpSystem->HomoToScreen(kOut, k.hx, k.hy, 0.0f);
        EXPECT_FLOAT_EQ(kOut.x, k.sx);
        EXPECT_FLOAT_EQ(kOut.y, k.sy);
        lpSystem->HomoToScreenUp(kOut, D3DXVECTOR3(k.hx, k.hyUp, 0.0f));
        EXPECT_FLOAT_EQ(kOut.y, k.sy);
    }
}

TEST_F(GraphicsSystem, CursorTextureIsSetOnceUnlessForcedAndDroppedOnInvalidate)
{
    IDirect3DTexture9* lpTexture = nullptr;
    ASSERT_EQ(lpDevice->CreateTexture(32, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &lpTexture, nullptr), D3D_OK);
    // COM has no call that reads the count, so a reference is added and the value returned by its
    // release is used, which is the count before the pair.
    auto RefCount = [](IUnknown* lpObject) {
        lpObject->AddRef();
        return lpObject->Release();
    };
    // All later counts are compared with this one, taken while only the test holds the texture.
    const ULONG dwAlone = RefCount(lpTexture);
    EXPECT_EQ(lpSystem->SetCursorTexture(nullptr, 0), Res_Error);
    ASSERT_EQ(lpSystem->SetCursorTexture(lpTexture, 0), Res_Ok);
    EXPECT_EQ(lpSystem->GetCursorTexture(), lpTexture);
    // The system takes one reference of its own, so the caller may drop its texture without
    // harming the cursor.
    EXPECT_EQ(RefCount(lpTexture), dwAlone + 1);
    EXPECT_EQ(lpSystem->SetCursorTexture(lpTexture, 0), Res_Ok);
    EXPECT_EQ(lpSystem->SetCursorTexture(lpTexture, 1), Res_Ok);
    EXPECT_EQ(RefCount(lpTexture), dwAlone + 1) << "setting the same cursor again holds one reference";
    EXPECT_EQ(lpSystem->HideCursor(), Res_Ok);
    EXPECT_EQ(lpSystem->ShowCursor(), Res_Ok);
    // The reset goes through the invalidate path, which gives the reference back; a cursor must
    // therefore be set again after each reset, as is done below.
    ASSERT_EQ(lpSystem->UpdateDevice(), Res_Ok);
    EXPECT_EQ(lpSystem->GetCursorTexture(), nullptr);
    EXPECT_EQ(RefCount(lpTexture), dwAlone);
    ASSERT_EQ(lpSystem->SetCursorTexture(lpTexture, 0), Res_Ok);
    EXPECT_EQ(lpSystem->DestroyCursor(), Res_Ok);
    EXPECT_EQ(RefCount(lpTexture), dwAlone);
    lpTexture->Release();
}

TEST_F(GraphicsSystem, TexturePoolHandsOutPrecachedTexturesThenNewOnes)
{
    // The pool may hold textures already, so the counts are measured from this start value.
    const DWORD dwPooled = lpSystem->GetNumCachedTextures();
    ASSERT_EQ(lpSystem->PreCacheTexture(256, 256, D3DFMT_A8R8G8B8), Res_Ok);
    ASSERT_EQ(lpSystem->PreCacheTexture(256, 256, D3DFMT_A8R8G8B8), Res_Ok);
    ASSERT_EQ(lpSystem->PreCacheTexture(64, 64, D3DFMT_A8R8G8B8), Res_Ok);
    IDirect3DTexture9* kGot[3];
    // Two 256 x 256 textures were put into the pool and three are asked for, so the third has to
    // be created on the spot.
    for (IDirect3DTexture9*& lpTexture : kGot)
    {
        lpTexture = lpSystem->GetCachedTexture(256, 256, D3DFMT_A8R8G8B8);
        ASSERT_NE(lpTexture, nullptr);
        D3DSURFACE_DESC kDesc;
        lpTexture->GetLevelDesc(0, &kDesc);
        EXPECT_EQ(kDesc.Width, 256u);
        // A full mip chain from 256 down to 1 has 9 levels: 256, 128, 64, 32, 16, 8, 4, 2 and 1.
        EXPECT_EQ(lpTexture->GetLevelCount(), 9u);
    }
    EXPECT_NE(kGot[0], kGot[1]);
    EXPECT_EQ(lpSystem->GetNumCachedTextures(), dwPooled + 1) << "only the 64 x 64 texture is left in the pool";
    for (IDirect3DTexture9* lpTexture : kGot)
        EXPECT_EQ(lpSystem->ReleaseCachedTexture(lpTexture, 256, 256), Res_Ok);
    EXPECT_EQ(lpSystem->ReleaseCachedTexture(nullptr, 0, 0), Res_Ok);
    // The number has not grown, so released textures do not go back into the pool.
    EXPECT_EQ(lpSystem->GetNumCachedTextures(), dwPooled + 1);
}

TEST_F(GraphicsSystem, ScheduledScreenshotIsSavedByTheNextPresentOnly)
{
    wchar_t szPath[MAX_PATH];
    GetTempPathW(MAX_PATH, szPath);
    wcscat(szPath, L"graphics_screenshot_test.png");
    // A file left from an earlier run would make the check for existence pass without a
    // screenshot.
    DeleteFileW(szPath);
    ASSERT_EQ(Frame(0x808080, [] {}), 1);
    // This call only notes the path; the file is written by the Present that follows.
    EXPECT_EQ(lpSystem->SaveScheduledBackBuffer(szPath), Res_Ok);
    EXPECT_EQ(lpSystem->Present(), Res_Ok);
    EXPECT_NE(GetFileAttributesW(szPath), INVALID_FILE_ATTRIBUTES);
    DeleteFileW(szPath);
    // With the file deleted, its absence after this second Present shows that the request was used
    // up by the first.
    EXPECT_EQ(lpSystem->Present(), Res_Ok);
    EXPECT_EQ(GetFileAttributesW(szPath), INVALID_FILE_ATTRIBUTES);
}

// In the editor the screenshot is a TGA file that reads back with the
// frame's colour; a file that cannot be written is logged.
TEST_F(GraphicsSystem, EditorScreenshotIsATgaFileOfTheFrame)
{
    // gbEditor is a global that other tests see as well, so its value is kept and put back at the
    // end.
    const int iEditor = gbEditor;
    gbEditor = 1;
    wchar_t szPath[MAX_PATH];
    GetTempPathW(MAX_PATH, szPath);
    wcscat(szPath, L"graphics_screenshot_test.tga");
    DeleteFileW(szPath);
    ASSERT_EQ(Frame(0x4080C0, [] {}), 1);
    EXPECT_EQ(lpSystem->SaveScheduledBackBuffer(szPath), Res_Ok);
    EXPECT_EQ(lpSystem->Present(), Res_Ok);
    CGraphics_FrameBuffer kImage;
    // The load names the TGA format, so a file in another format under the same name would not
    // pass.
    ASSERT_EQ(kImage.LoadFile(szPath, FrameBuffer_FormatTGA), Res_Ok);
    EXPECT_EQ(kImage.GetWidth(), lpSystem->GetPP().BackBufferWidth);
    EXPECT_EQ(kImage.GetHeight(), lpSystem->GetPP().BackBufferHeight);
    // The three colour bytes all differ, so swapped channels would show; the alpha byte reads back
    // as opaque.
    EXPECT_EQ(kImage.GetColor(3, 3), 0xFF4080C0u);
    EXPECT_EQ(kImage.GetColor(kImage.GetWidth() - 1, kImage.GetHeight() - 1), 0xFF4080C0u);
    DeleteFileW(szPath);

    logtest::CScratchLog kLog(L"graphics_screenshot_log.htm");
    // The call answers Res_Ok even though the folder does not exist, so the log line is the only
    // sign of the failure.
    EXPECT_EQ(lpSystem->SaveBackBuffer(L"no_such_folder\\shot.tga"), Res_Ok);
    EXPECT_NE(kLog.Text().find(L"Core::CGraphics_System: could not save the back buffer to no_such_folder\\shot.tga"),
              std::wstring::npos);
    gbEditor = iEditor;
}

TEST_F(GraphicsSystem, ReferenceCountAndDriverFlush)
{
    EXPECT_GE(lpSystem->GetDeviceReferenceCount(), 1u);
    // The error value 0xFFFFFFFF would also satisfy the check above, so it is ruled out
    // separately.
    EXPECT_NE(lpSystem->GetDeviceReferenceCount(), 0xFFFFFFFFu);
    // The flush is switched on first, so that the call below is timed with it active.
    lpSystem->SetDriverFlushStatus(1);
    const DWORD dwStart = GetTickCount();
    EXPECT_EQ(lpSystem->FlushDriverCommandBuffer(), Res_Ok);
    EXPECT_LT(GetTickCount() - dwStart, 10000u);
}

TEST(GraphicsSystemErrors, DescriptionsCoverTheResultCodes)
{
    const HRESULT kCodes[] = {D3D_OK,
                              D3DOK_NOAUTOGEN,
                              E_NOTIMPL,
                              E_NOINTERFACE,
                              E_FAIL,
                              E_OUTOFMEMORY,
                              E_INVALIDARG,
                              D3DERR_OUTOFVIDEOMEMORY,
                              D3DERR_WASSTILLDRAWING,
                              D3DERR_WRONGTEXTUREFORMAT,
                              D3DERR_UNSUPPORTEDCOLOROPERATION,
                              D3DERR_UNSUPPORTEDCOLORARG,
                              D3DERR_UNSUPPORTEDALPHAOPERATION,
                              D3DERR_UNSUPPORTEDALPHAARG,
                              D3DERR_TOOMANYOPERATIONS,
                              D3DERR_CONFLICTINGTEXTUREFILTER,
                              D3DERR_UNSUPPORTEDFACTORVALUE,
                              D3DERR_CONFLICTINGRENDERSTATE,
                              D3DERR_UNSUPPORTEDTEXTUREFILTER,
                              D3DERR_CONFLICTINGTEXTUREPALETTE,
                              D3DERR_DRIVERINTERNALERROR,
                              D3DERR_NOTFOUND,
                              D3DERR_MOREDATA,
                              D3DERR_DEVICELOST,
                              D3DERR_DEVICENOTRESET,
                              D3DERR_NOTAVAILABLE,
                              D3DERR_INVALIDDEVICE,
                              D3DERR_INVALIDCALL,
                              D3DERR_DRIVERINVALIDCALL};
    // Ties the size of the table to the loop limits below, so a code added to or removed from the
    // list is noticed here.
    ASSERT_EQ(sizeof(kCodes) / sizeof(kCodes[0]), 29u);
    for (size_t i = 0; i < 29; ++i)
    {
        const char* lpText = CGraphics_System::GetErrorDescription(kCodes[i]);
        EXPECT_STRNE(lpText, "-Unknown-") << i;
        // Each text must end in a full stop, which the fallback text "-Unknown-" does not.
        EXPECT_EQ(lpText[std::strlen(lpText) - 1], '.') << i;
        // Each text is compared with all earlier ones, so two codes cannot share a description.
        for (size_t j = 0; j < i; ++j)
            EXPECT_STRNE(lpText, CGraphics_System::GetErrorDescription(kCodes[j])) << i << " " << j;
    }
    EXPECT_STREQ(CGraphics_System::GetErrorDescription(0), "No error occurred.");
    EXPECT_STREQ(CGraphics_System::GetErrorDescription(E_NOTIMPL), "Not implemented.");
    EXPECT_STREQ(CGraphics_System::GetErrorDescription(D3DERR_DRIVERINVALIDCALL), "Not used.");
    EXPECT_STREQ(CGraphics_System::GetErrorDescription(0x12345678), "-Unknown-");
}
