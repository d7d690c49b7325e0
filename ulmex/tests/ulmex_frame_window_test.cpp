// The main window's messages as the engine routes them, a lost device in the
// middle of a run, and what a frame draws, read back from the device.
#include "ulmex_frame_test_system.h"

#include "core_ggui_messages.h"
#include "core_ggui_popup.h"
#include "core_gui_window.h"
#include "core_system_keys.h"

using namespace frame_test;

namespace
{
std::vector<unsigned long>& GuiMessages()
{
    static std::vector<unsigned long> k;
    return k;
}

GuiResult RecordGuiMessage(CG_Window*, CG_Window*, unsigned long dwMessage, unsigned long dwParam, void*)
{
    if (dwMessage != Message_MouseMove && dwMessage != Message_MouseEnter && dwMessage != Message_MouseLeave)
        GuiMessages().push_back(dwMessage * 1000 + (dwParam < 1000 ? dwParam : 999));
    return Processed;
}

unsigned long GuiCode(unsigned long dwMessage, unsigned long dwParam = 0) { return dwMessage * 1000 + dwParam; }

// Sends one message to the engine's main window.
LRESULT Send(CEngine_System& kSystem, UINT uMessage, WPARAM wParam, LPARAM lParam)
{
    return SendMessageW(kSystem.GetHwnd(0), uMessage, wParam, lParam);
}

// The scene's window takes the keys and the mouse of the in-game GUI.
void FocusSceneWindow(CRecordingScene& kScene)
{
    CG_Window* lpWindow = kScene.GetDesktop();
    ASSERT_NE(lpWindow, nullptr);
    lpWindow->SetWindowState(0);
    lpWindow->SetMessageCallback(RecordGuiMessage);
    lpWindow->SetFocusKeyWindow();
    lpWindow->SetFocusMouseWindow();
    GuiMessages().clear();
}

} // namespace

TEST(EngineWindowMessages, KeysCharactersButtonsWheelAndXButtonsReachTheirReceivers)
{
    RunEngine(640, 480, [&](CFrameSystem& kSystem, CRecordingScene& kScene) {
        FocusSceneWindow(kScene);

        // Characters: return and backspace never reach the GUI.
        Send(kSystem, WM_CHAR, 'a', 0);
        Send(kSystem, WM_CHAR, 13, 0);
        Send(kSystem, WM_CHAR, 8, 0);
        Send(kSystem, WM_CHAR, 'b', 0);
        EXPECT_EQ(GuiMessages(), (std::vector<unsigned long>{GuiCode(Message_Char, 'a'), GuiCode(Message_Char, 'b')}));

        // Keys go to the scene first; the GUI gets only those it leaves.
        GuiMessages().clear();
        kScene.eKeyAnswer = Unprocessed;
        Send(kSystem, WM_KEYDOWN, 'W', 0);
        Send(kSystem, WM_KEYUP, 'W', 0);
        kScene.eKeyAnswer = Processed;
        Send(kSystem, WM_KEYDOWN, 'Q', 0);
        EXPECT_EQ(kScene.aKeys, (std::vector<std::string>{"87 down", "87 up", "81 down"}));
        EXPECT_EQ(GuiMessages(), (std::vector<unsigned long>{GuiCode(Message_KeyDown, 'W'), GuiCode(Message_KeyUp, 'W')}));

        // Buttons reach the GUI and the mouse tracker; the wheel only the GUI.
        struct
        {
            UINT uMessage;
            WPARAM wParam;
            unsigned long dwGui;
            int dLeft, dMiddle, dRight; // tracker after the message, -1 unchanged
        } aButtons[] = {
            {WM_LBUTTONDOWN, 0, GuiCode(Message_LButtonDown), 1, -1, -1},
            {WM_LBUTTONUP, 0, GuiCode(Message_LButtonUp), 0, -1, -1},
            {WM_RBUTTONDOWN, 0, GuiCode(Message_RButtonDown), -1, -1, 1},
            {WM_RBUTTONUP, 0, GuiCode(Message_RButtonUp), -1, -1, 0},
            {WM_MBUTTONDOWN, 0, GuiCode(Message_MButtonDown), -1, 1, -1},
            {WM_MBUTTONUP, 0, GuiCode(Message_MButtonUp), -1, 0, -1},
            {WM_MOUSEWHEEL, MAKEWPARAM(0, 120), GuiCode(Message_MouseWheelUp), -1, -1, -1},
            {WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), GuiCode(Message_MouseWheelDown), -1, -1, -1},
            {WM_XBUTTONDOWN, MAKEWPARAM(0, 1), GuiCode(Message_Button4Down), -1, -1, -1},
            {WM_XBUTTONUP, MAKEWPARAM(0, 1), GuiCode(Message_Button4Up), -1, -1, -1},
            {WM_XBUTTONDOWN, MAKEWPARAM(0, 2), GuiCode(Message_Button5Down), -1, -1, -1},
            {WM_XBUTTONUP, MAKEWPARAM(0, 2), GuiCode(Message_Button5Up), -1, -1, -1},
        };
        CSys_MouseTracker* lpMouse = kSystem.GetMouse();
        for (const auto& b : aButtons)
        {
            SCOPED_TRACE(b.uMessage);
            GuiMessages().clear();
            const int aBefore[3] = {lpMouse->IsLMBDown(), lpMouse->IsMMBDown(), lpMouse->IsRMBDown()};
            Send(kSystem, b.uMessage, b.wParam, 0);
            EXPECT_EQ(GuiMessages(), std::vector<unsigned long>{b.dwGui});
            const int aAfter[3] = {lpMouse->IsLMBDown(), lpMouse->IsMMBDown(), lpMouse->IsRMBDown()};
            const int aWanted[3] = {b.dLeft, b.dMiddle, b.dRight};
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(aAfter[i], aWanted[i] < 0 ? aBefore[i] : aWanted[i]) << "tracker button " << i;
        }
        // A wheel message of no whole step, and an X button of another
        // number, send nothing.
        GuiMessages().clear();
        Send(kSystem, WM_MOUSEWHEEL, MAKEWPARAM(0, 0), 0);
        Send(kSystem, WM_XBUTTONDOWN, MAKEWPARAM(0, 3), 0);
        EXPECT_TRUE(GuiMessages().empty());

        // The handler's own answers, as the toolkit gets them.
        EXPECT_EQ(kSystem.HandleMessage(kSystem.GetHwnd(0), WM_PAINT, 0, 0), 1);
        EXPECT_EQ(kSystem.HandleMessage(kSystem.GetHwnd(0), WM_LBUTTONDOWN, 0, 0), 0);
        EXPECT_EQ(kSystem.HandleMessage(kSystem.GetHwnd(0), WM_SYSKEYDOWN, 'X', 1 << 29), 0);
        EXPECT_EQ(kSystem.HandleMessage(kSystem.GetHwnd(0), WM_NULL, 0, 0), 0);
        EXPECT_EQ(EngineWindowMessageFunction(nullptr, WM_KEYDOWN, 'A', 0, nullptr), 0);
    });
}

// A button that comes after the pointer moved on, before the next tick took
// its place, goes where it happened (the message's place): to the window
// there, and the mouse tracker holds that place for the scenes' own tests.
TEST(EngineWindowMessages, AButtonGoesToTheWindowUnderItsPlaceBeforeTheNextTick)
{
    RunEngine(640, 480, [&](CFrameSystem& kSystem, CRecordingScene& kScene) {
        CG_Window* lpScene = kScene.GetDesktop();
        ASSERT_NE(lpScene, nullptr);
        lpScene->SetWindowState(0);
        CG_Window* a = lpScene->AddWindow(901);
        CG_Window* b = lpScene->AddWindow(902);
        a->SetPosition(10, 10, 100, 100);
        b->SetPosition(200, 10, 100, 100);
        static std::vector<std::pair<CG_Window*, unsigned long>> kSeen;
        const auto Record = [](CG_Window* lpReceiver, CG_Window*, unsigned long dwMessage, unsigned long,
                               void*) -> GuiResult {
            if (dwMessage == Message_LButtonDown || dwMessage == Message_LButtonUp)
                kSeen.emplace_back(lpReceiver, dwMessage);
            return Processed;
        };
        a->SetMessageCallback(Record);
        b->SetMessageCallback(Record);
        if (CG_Window* lpHeld = CG_Window::GetFocusMouseWindow())
            lpHeld->RemoveFocusMouseWindow();
        CG_System& kGui = *kSystem.GetGui();
        kGui.SetMousePos(50, 50);
        kGui.MoveTime(0.016f);
        ASSERT_EQ(CG_Window::GetMouseOverWindow(), a);
        kSeen.clear();
        Send(kSystem, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(250, 50));
        Send(kSystem, WM_LBUTTONUP, 0, MAKELPARAM(250, 50));
        const std::vector<std::pair<CG_Window*, unsigned long>> kWanted = {{b, Message_LButtonDown},
                                                                           {b, Message_LButtonUp}};
        EXPECT_EQ(kSeen, kWanted);
        EXPECT_EQ(kSystem.GetMouse()->GetMouseX(), 250.0f);
        EXPECT_EQ(kSystem.GetMouse()->GetMouseY(), 50.0f);
        a->SetMessageCallback(nullptr);
        b->SetMessageCallback(nullptr);
    });
}

TEST(EngineWindowMessages, AltEnterTogglesTheWindowedModeAndEnterAloneDoesNot)
{
    RunEngine(640, 480, [&](CFrameSystem& kSystem, CRecordingScene&) {
        CGraphics_System* lpGraphics = kSystem.GetGraphics();
        ASSERT_EQ(lpGraphics->GetPP().Windowed, TRUE);
        Send(kSystem, WM_SYSKEYDOWN, VK_RETURN, 0);
        EXPECT_EQ(lpGraphics->GetPP().Windowed, TRUE) << "no Alt bit";
        EXPECT_TRUE(CallLog().empty());

        // The switch asks for full screen and updates the device, which
        // invalidates the scenes (a virtual display may refuse the mode).
        Send(kSystem, WM_SYSKEYDOWN, VK_RETURN, 1 << 29);
        EXPECT_EQ(lpGraphics->GetPP().Windowed, FALSE);
        ASSERT_FALSE(CallLog().empty());
        EXPECT_EQ(CallLog()[0], "scene0.Invalidate");
        Send(kSystem, WM_SYSKEYDOWN, VK_RETURN, 1 << 29);
        EXPECT_EQ(lpGraphics->GetPP().Windowed, TRUE);
        Pump();
        for (int i = 0; i < 100 && lpGraphics->IsDeviceLost(); ++i)
            kSystem.MoveTime();
        EXPECT_EQ(lpGraphics->IsDeviceLost(), 0);
    });
}

namespace
{
// A whole frame on the device: cleared (a lost device is reset there),
// drawn and presented; tried a bounded number of times while the device
// settles after a mode change.
bool FrameSucceeds(CGraphics_System* lpGraphics)
{
    for (int i = 0; i < 100; ++i)
    {
        Pump();
        if (lpGraphics->Clear(0x203040) != Res_Ok)
            continue;
        const bool bDrawn = lpGraphics->BeginScene() == Res_Ok && lpGraphics->EndScene() == Res_Ok;
        if (lpGraphics->Present() == Res_Ok && bDrawn)
            return true;
    }
    return false;
}

bool IsEnumeratedSize(CGraphics_System* lpGraphics, UINT dwWidth, UINT dwHeight)
{
    for (DWORD i = 0; i < lpGraphics->GetNumEnumeratedModes(); ++i)
        if (lpGraphics->GetEnumeratedMode(i)->GetWidth() == dwWidth &&
            lpGraphics->GetEnumeratedMode(i)->GetHeight() == dwHeight)
            return true;
    return false;
}

// Full screen for real: the device reset to an enumerated mode and usable,
// the window a visible popup without a frame.
void ExpectFullScreen(CGraphics_System* lpGraphics, HWND hWindow, const char* lpWhen)
{
    const D3DPRESENT_PARAMETERS& kPP = lpGraphics->GetPP();
    EXPECT_EQ(kPP.Windowed, FALSE) << lpWhen;
    EXPECT_TRUE(IsEnumeratedSize(lpGraphics, kPP.BackBufferWidth, kPP.BackBufferHeight))
        << lpWhen << ": " << kPP.BackBufferWidth << " x " << kPP.BackBufferHeight;
    EXPECT_TRUE(FrameSucceeds(lpGraphics)) << lpWhen;
    EXPECT_EQ(lpGraphics->GetDevice()->TestCooperativeLevel(), D3D_OK) << lpWhen;
    EXPECT_EQ(lpGraphics->IsDeviceLost(), 0) << lpWhen;
    const LONG dwStyle = GetWindowLongW(hWindow, GWL_STYLE);
    EXPECT_TRUE(dwStyle & WS_POPUP) << lpWhen;
    EXPECT_FALSE(dwStyle & (WS_CAPTION | WS_THICKFRAME)) << lpWhen;
    EXPECT_EQ(GetWindowLongW(hWindow, GWL_EXSTYLE) & (WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE), 0) << lpWhen;
    EXPECT_TRUE(IsWindowVisible(hWindow)) << lpWhen;
}

// Windowed again at the size the window had before full screen (which
// sized the window to the mode), back buffer and client alike.
void ExpectWindowed(CGraphics_System* lpGraphics, HWND hWindow, const char* lpWhen, UINT dwWidth, UINT dwHeight)
{
    EXPECT_EQ(lpGraphics->GetPP().Windowed, TRUE) << lpWhen;
    EXPECT_TRUE(FrameSucceeds(lpGraphics)) << lpWhen;
    EXPECT_TRUE(GetWindowLongW(hWindow, GWL_STYLE) & WS_CAPTION) << lpWhen;
    EXPECT_TRUE(IsWindowVisible(hWindow)) << lpWhen;
    RECT kClient{};
    GetClientRect(hWindow, &kClient);
    EXPECT_EQ(UINT(kClient.right), dwWidth) << lpWhen;
    EXPECT_EQ(UINT(kClient.bottom), dwHeight) << lpWhen;
    EXPECT_EQ(lpGraphics->GetPP().BackBufferWidth, dwWidth) << lpWhen;
    EXPECT_EQ(lpGraphics->GetPP().BackBufferHeight, dwHeight) << lpWhen;
}

// The frame dragged to a new client size: the window manager's move-size
// loop ends with the window at its new size, each step through the
// window's own procedure.
void DragFrameToClientSize(HWND hWindow, int dWidth, int dHeight)
{
    SendMessageW(hWindow, WM_ENTERSIZEMOVE, 0, 0);
    RECT kOuter{0, 0, dWidth, dHeight};
    AdjustWindowRectEx(&kOuter, static_cast<DWORD>(GetWindowLongW(hWindow, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(hWindow, GWL_EXSTYLE)));
    SetWindowPos(hWindow, nullptr, 0, 0, kOuter.right - kOuter.left, kOuter.bottom - kOuter.top,
                 SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    SendMessageW(hWindow, WM_EXITSIZEMOVE, 0, 0);
    Pump();
}

// Alt+Enter as a player gives it: the window's messages taken before the
// next key, as the game's loop does between two presses. Under Wine,
// switches sent back to back with nothing taken between them met an X
// error now and then on a loaded machine (BadWindow in a ConfigureWindow),
// which ends the program.
void AltEnter(CEngine_System& kSystem)
{
    Send(kSystem, WM_SYSKEYDOWN, VK_RETURN, 1 << 29);
    Pump();
}
} // namespace

// The walk's case: full screen, Alt+Enter into a window, the frame dragged
// to a size no display mode has, Alt+Enter again: full screen at a real
// mode, and the switch keeps working both ways, each way back at the size
// the window had.
TEST(EngineWindowMessages, AltEnterAfterTheFrameWasDraggedGoesFullScreenAtADisplayMode)
{
    RunEngine(640, 480, [&](CFrameSystem& kSystem, CRecordingScene&) {
        CGraphics_System* lpGraphics = kSystem.GetGraphics();
        HWND hWindow = kSystem.GetHwnd(0);
        ASSERT_GT(lpGraphics->GetNumEnumeratedModes(), 0u);
        AltEnter(kSystem);
        ExpectFullScreen(lpGraphics, hWindow, "from the 640 x 480 window");
        AltEnter(kSystem);
        ExpectWindowed(lpGraphics, hWindow, "back in a window", 640, 480);

        DragFrameToClientSize(hWindow, 1388, 862);
        ASSERT_EQ(lpGraphics->GetPP().BackBufferWidth, 1388u);
        ASSERT_EQ(lpGraphics->GetPP().BackBufferHeight, 862u);
        ASSERT_FALSE(IsEnumeratedSize(lpGraphics, 1388, 862));
        AltEnter(kSystem);
        ExpectFullScreen(lpGraphics, hWindow, "after the drag");
        for (int i = 0; i < 2; ++i)
        {
            AltEnter(kSystem);
            ExpectWindowed(lpGraphics, hWindow, "windowed again", 1388, 862);
            AltEnter(kSystem);
            ExpectFullScreen(lpGraphics, hWindow, "full screen again");
        }
        AltEnter(kSystem);
        ExpectWindowed(lpGraphics, hWindow, "at the end", 1388, 862);
    });
}

TEST(EngineWindowMessages, WithoutAnActiveSceneKeysAndSceneCallsAreDropped)
{
    RunEngine(640, 480, [&](CFrameSystem& kSystem, CRecordingScene& kScene) {
        FocusSceneWindow(kScene);
        kSystem.ActivateScene(5, 0, nullptr); // none active now
        ASSERT_EQ(kSystem.GetActiveScene(), nullptr);
        EXPECT_EQ(Send(kSystem, WM_KEYDOWN, 'A', 0), 0) << "handled, default procedure answers 0";
        EXPECT_TRUE(kScene.aKeys.empty());
        EXPECT_TRUE(GuiMessages().empty()) << "key-down and key-up are dropped without an active scene";
        kScene.Reset();
        CFakeClocks kClocks;
        kClocks.MakeTicksDue(kSystem, 2);
        EXPECT_EQ(kSystem.MoveTime(), Res_Ok);
        EXPECT_TRUE(kScene.aTicks.empty());
        EXPECT_EQ(kScene.dAudioPasses, 0);
    });
}

namespace
{
// A flat quad of the fixed pipeline into whatever targets are bound.
void DrawFlatQuad(IDirect3DDevice9* lpDevice, float x0, float y0, float x1, float y1, DWORD dwColor)
{
    lpDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    lpDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    lpDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    graphics_test::DrawQuad(lpDevice, x0, y0, x1, y1, 0.5f, dwColor);
}

int Near(DWORD a, DWORD b, int iTolerance)
{
    for (int s = 0; s < 24; s += 8)
    {
        const int d = static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF);
        if (d > iTolerance || d < -iTolerance)
            return 0;
    }
    return 1;
}

struct STargetSize
{
    unsigned long w, h;
    bool operator==(const STargetSize& o) const { return w == o.w && h == o.h; }
};

std::vector<STargetSize> TargetSizes(CEngine_System& kSystem)
{
    std::vector<STargetSize> a;
    CEngine_PostProcessor* lpPost = kSystem.GetPostProcessor();
    for (DWORD i = 0; lpPost && i < lpPost->GetNumRT(); ++i)
        a.push_back({lpPost->GetRT(i)->GetWidth(), lpPost->GetRT(i)->GetHeight()});
    return a;
}
} // namespace

// The scene draws a quad into target 0 in pass 0 (flag 1: the standard chain
// follows), then in pass 1 copies target 1 (the chain's first result) to the
// back buffer.
TEST(EngineFrameDrawing, AQuadInPassZeroReachesTheTargetAndThroughTheChainTheBackBuffer)
{
    RunEngine(640, 480, [&](CFrameSystem& kSystem, CRecordingScene& kScene) {
        CEngine_PostProcessor* lpPost = kSystem.GetPostProcessor();
        ASSERT_NE(lpPost, nullptr);
        ASSERT_GE(lpPost->GetNumRT(), 5u);
        IDirect3DDevice9* lpDevice = kSystem.GetGraphics()->GetDevice();
        kSystem.SetGraphicsRenderingPass(2);
        kSystem.SetGraphicsRenderingPassFlags(0, 1);
        kSystem.SetUsePostProcessing(1);
        kScene.kOnPass = [&](DWORD dwPass) {
            if (dwPass == 0)
                DrawFlatQuad(lpDevice, 100, 80, 300, 240, 0xFF20C040);
            else
            {
                IDirect3DSurface9* lpBack = nullptr;
                lpDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &lpBack);
                lpDevice->StretchRect(lpPost->GetRT(1)->GetSurface(), nullptr, lpBack, nullptr, D3DTEXF_NONE);
                lpBack->Release();
            }
        };
        kScene.dwGuiFlagInPass0 = 0;
        ASSERT_EQ(kSystem.MoveTime(), Res_Ok);
        EXPECT_EQ(kScene.aPassIntoTargets, (std::vector<int>{1, 0}));

        IDirect3DSurface9* lpTarget0 = lpPost->GetRT(0)->GetSurface();
        EXPECT_EQ(ReadSurfacePixel(lpDevice, lpTarget0, 200, 160), 0x20C040u);
        EXPECT_EQ(ReadSurfacePixel(lpDevice, lpTarget0, 50, 50), 0x000000u) << "cleared to black";
        EXPECT_EQ(ReadSurfacePixel(lpDevice, lpPost->GetRT(3)->GetSurface(), 50, 50), 0x808080u);
        EXPECT_EQ(ReadSurfacePixel(lpDevice, lpPost->GetRT(4)->GetSurface(), 50, 50), 0x000000u);
        const DWORD dwInside = ReadBackBufferPixel(kSystem, 200, 160);
        const DWORD dwOutside = ReadBackBufferPixel(kSystem, 50, 50);
        EXPECT_TRUE(Near(dwInside, 0x20C040, 8)) << std::hex << dwInside;
        EXPECT_TRUE(Near(dwOutside, 0x000000, 8)) << std::hex << dwOutside;
    });
}

TEST(EngineFrameDrawing, ALostDeviceSkipsDrawingThenRestoresScenesTargetsAndCursor)
{
    RunEngine(640, 480, [&](CFrameSystem& kSystem, CRecordingScene& kScene) {
        CRecordingScene* lpSecond = new CRecordingScene("scene1");
        ASSERT_EQ(kSystem.AddScene(lpSecond), Res_Ok);
        CGraphics_System* lpGraphics = kSystem.GetGraphics();
        const std::vector<STargetSize> aSizes = TargetSizes(kSystem);
        ASSERT_FALSE(aSizes.empty());
        kSystem.SetUsePostProcessing(0);
        kScene.bWhitePass0 = 1;
        kScene.dwGuiFlagInPass0 = 0;

        // A reset the device refuses, as long as the parameters stay wrong.
        CallLog().clear();
        const D3DPRESENT_PARAMETERS kKept = lpGraphics->GetPP();
        lpGraphics->GetPP().SwapEffect = static_cast<D3DSWAPEFFECT>(0);
        EXPECT_NE(lpGraphics->UpdateDevice(), Res_Ok);
        ASSERT_EQ(lpGraphics->IsDeviceLost(), 1);
        lpGraphics->DestroyCursor();
        for (int i = 0; i < 3; ++i)
        {
            kScene.Reset();
            EXPECT_EQ(kSystem.MoveTime(), Res_Ok);
            EXPECT_TRUE(kScene.aPassIntoTargets.empty()) << "frame " << i << " drew on a lost device";
            EXPECT_EQ(kScene.dAudioPasses, 1);
            ASSERT_EQ(lpGraphics->TryExclusiveDeviceAccess(), 1) << "the lock was left taken";
            lpGraphics->ReleaseExclusiveDeviceAccess();
        }
        lpGraphics->GetPP() = kKept;
        int bDrawn = 0;
        for (int i = 0; i < 50 && !bDrawn; ++i)
        {
            kScene.Reset();
            kSystem.MoveTime();
            bDrawn = !kScene.aPassIntoTargets.empty();
        }
        ASSERT_TRUE(bDrawn);
        EXPECT_EQ(lpGraphics->IsDeviceLost(), 0);

        // Invalidate in list order (once or more while resets fail), then one
        // Restore in list order.
        const std::vector<std::string>& aLog = CallLog();
        ASSERT_GE(aLog.size(), 4u);
        EXPECT_EQ(aLog[0], "scene0.Invalidate");
        EXPECT_EQ(aLog[1], "scene1.Invalidate");
        EXPECT_EQ(aLog[aLog.size() - 2], "scene0.Restore");
        EXPECT_EQ(aLog[aLog.size() - 1], "scene1.Restore");
        for (size_t i = 0; i + 2 < aLog.size(); ++i)
            EXPECT_EQ(aLog[i].find("Restore"), std::string::npos) << aLog[i];

        EXPECT_EQ(TargetSizes(kSystem), aSizes) << "targets come back at their class sizes";
        EXPECT_NE(lpGraphics->GetCursorTexture(), nullptr) << "the cursor is set again";
        EXPECT_EQ(ReadBackBufferPixel(kSystem, 320, 240), 0xFFFFFFu);
    });
}

// The frame fades the shared popup's item under the mouse in by 0.16 a tick
// and the others out by 0.048, within 0..1.
TEST(EngineFrame, ThePopupItemUnderTheMouseFadesInAndTheOthersOut)
{
    RunEngine(640, 480, [&](CFrameSystem& kSystem, CRecordingScene& kScene) {
        CG_Popup* lpPopup = kScene.CreatePopup(kScene.GetDesktop(), 7, 100, 100, 0, 200, 20);
        ASSERT_NE(lpPopup, nullptr);
        for (int i = 0; i < 3; ++i)
            lpPopup->AddPopupItem(i, L"item", 0, CG_Popup::ItemType_Normal);
        CFakeClocks kClocks;
        kClocks.MakeTicksDue(kSystem, 1);
        kSystem.MoveTime(); // lays the popup out
        ASSERT_TRUE(lpPopup->IsVisible());
        for (unsigned long i = 0; i < 3; ++i)
            lpPopup->GetItem(i)->fHighlight = 0.5f;

        // The pointer over the middle of item 1, in the window's client area.
        POINT kPoint = {static_cast<LONG>(lpPopup->GetX() + 10),
                        static_cast<LONG>(lpPopup->GetY() + lpPopup->GetLineHeight() * 1.5f)};
        ClientToScreen(kSystem.GetHwnd(0), &kPoint);
        SetCursorPos(kPoint.x, kPoint.y);
        kClocks.MakeTicksDue(kSystem, 2);
        kSystem.MoveTime();
        ASSERT_NEAR(kSystem.GetMouse()->GetMouseY(), lpPopup->GetY() + lpPopup->GetLineHeight() * 1.5f, 1.0f)
            << "the pointer did not move";
        EXPECT_NEAR(lpPopup->GetItem(0)->fHighlight, 0.5f - 2 * 0.048f, 1e-5f);
        EXPECT_NEAR(lpPopup->GetItem(1)->fHighlight, 0.5f + 2 * 0.16f, 1e-5f);
        EXPECT_NEAR(lpPopup->GetItem(2)->fHighlight, 0.5f - 2 * 0.048f, 1e-5f);
        kClocks.MakeTicksDue(kSystem, 2);
        kSystem.MoveTime();
        EXPECT_EQ(lpPopup->GetItem(1)->fHighlight, 1.0f) << "clamped at 1";

        // Off the popup every item fades, down to 0.
        kPoint = {5, 5};
        ClientToScreen(kSystem.GetHwnd(0), &kPoint);
        SetCursorPos(kPoint.x, kPoint.y);
        kClocks.MakeTicksDue(kSystem, 1);
        kSystem.MoveTime();
        EXPECT_NEAR(lpPopup->GetItem(1)->fHighlight, 1.0f - 0.048f, 1e-5f);
        kClocks.MakeTicksDue(kSystem, 25);
        kSystem.MoveTime();
        for (unsigned long i = 0; i < 3; ++i)
            EXPECT_EQ(lpPopup->GetItem(i)->fHighlight, 0.0f) << i;
    });
}
