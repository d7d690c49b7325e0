// The in-game scene's graphics passes in play on the sample level: the final
// post-processing pass puts the world on the back buffer (the default and
// the underwater material), a resize of the window in play, the streamer
// wait, the hit overlay, the debug display's lines, the effect icons after
// the portrait bar, the parameter displays and the tip box.
#include "game_test_ingame.h"

#include "game_scene_portraitbar.h"

#include "game_kyr_client_test_host.h"

#include "ulmex_kyr_database_effect.h"
#include "ulmex_kyr_level.h"
#include "ulmex_kyr_world.h"

#include "ulmex_postprocessor.h"
#include "ulmex_system.h"

#include "core_file_ioobject.h"
#include "core_ggui_system.h"
#include "core_ggui_window.h"
#include "core_system_console.h"
#include "core_graphics_material.h"
#include "core_graphics_materialstate.h"
#include "core_graphics_rendertarget.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_system_streamer.h"
#include "core_test_graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <cstdlib>
#include <string>
#include <vector>

using ingametest::CInGame;
using ingametest::RunInGame;
using ingametest::RunInGameAlone;

namespace
{
// Frames of the engine with the game scene active, each with dwTicks ticks
// of game time.
void Frames(CInGame& k, int n, unsigned long dwTicks = 1)
{
    for (int i = 0; i < n; ++i)
    {
        k.lpClocks->MakeTicksDue(*k.lpSystem, dwTicks);
        k.lpSystem->MoveTime();
        frame_test::Pump();
    }
}

// Frames until both post-processing materials have their shaders (at most
// 10 s of frames); 1 when they do.
int WaitForMaterials(CInGame& k)
{
    auto Ready = [&] {
        for (auto& h : k.g->hPostProcessMaterials)
        {
            CGraphics_Material* m = h;
            if (!m || !m->GetPS())
                return false;
        }
        return true;
    };
    for (int i = 0; i < 200 && !Ready(); ++i)
    {
        Frames(k, 1);
        Sleep(50);
    }
    return Ready();
}

int Channel(DWORD c, int s) { return static_cast<int>((c >> s) & 0xFF); }

int Near(DWORD a, DWORD b, int iTolerance)
{
    for (int s = 0; s < 24; s += 8)
        if (std::abs(Channel(a, s) - Channel(b, s)) > iTolerance)
            return 0;
    return 1;
}

int Brightness(DWORD c) { return Channel(c, 0) + Channel(c, 8) + Channel(c, 16); }

// The points of the view the HUD leaves to the world.
const UINT kWorldPoints[][2] = {{50, 450}, {750, 430}, {400, 460}, {40, 300}};
} // namespace

// In play the engine's passes end in the scene's final pass: the world that
// the chain left in its target 1 is on the back buffer, where it was black.
TEST(InGameRender, InPlayTheFinalPassPutsTheWorldOnTheScreen)
{
    RunInGame([](CInGame& k) {
        k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
        ASSERT_TRUE(WaitForMaterials(k));
        Frames(k, 2);
        CEngine_PostProcessor* lpPost = k.lpSystem->GetPostProcessor();
        ASSERT_NE(lpPost, nullptr);
        IDirect3DDevice9* d = k.lpSystem->GetGraphics()->GetDevice();
        int iLit = 0;
        for (const UINT* p : kWorldPoints)
        {
            const DWORD dwChain = frame_test::ReadSurfacePixel(d, lpPost->GetRT(1)->GetSurface(), p[0], p[1]);
            const DWORD dwScreen = frame_test::ReadBackBufferPixel(*k.lpSystem, p[0], p[1]);
            EXPECT_TRUE(Near(dwScreen, dwChain, 10)) << p[0] << "," << p[1] << std::hex << " " << dwScreen << " "
                                                      << dwChain;
            iLit += Brightness(dwScreen) > 30;
        }
        EXPECT_GE(iLit, 3) << "the world is drawn, not a black view";
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}

namespace
{
// The engine window's client area set to w x h as a window manager's resize
// ends: the window procedure gets WM_SIZE at once.
void ResizeClient(HWND hWindow, int iWidth, int iHeight)
{
    RECT r{0, 0, iWidth, iHeight};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongW(hWindow, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(hWindow, GWL_EXSTYLE)));
    SetWindowPos(hWindow, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

struct SShot
{
    std::vector<unsigned long> kPixels;
    int w = 0, h = 0;
    DWORD At(int x, int y) const { return kPixels[static_cast<size_t>(y) * w + x]; }
};

SShot Shot(CInGame& k)
{
    SShot s;
    s.kPixels = graphics_test::ReadBackBuffer(k.lpSystem->GetGraphics()->GetDevice(), &s.w, &s.h);
    return s;
}

// The mean channel difference of a w x h block at (ax, ay) in a and at
// (bx, by) in b.
double BlockDifference(const SShot& a, int ax, int ay, const SShot& b, int bx, int by, int w, int h)
{
    double fSum = 0.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 24; c += 8)
                fSum += std::abs(Channel(a.At(ax + x, ay + y), c) - Channel(b.At(bx + x, by + y), c));
    return fSum / (3.0 * w * h);
}
} // namespace

namespace
{
// One frame with no tick due and the clock where it stands, drawn after
// targets 0 to 4 were filled with magenta: whatever of them the frame does
// not draw over shows through the chain.
SShot StillFrame(CInGame& k, int bSkipCoveredClear)
{
    CEngine_PostProcessor* lpPost = k.lpSystem->GetPostProcessor();
    IDirect3DDevice9* d = k.lpSystem->GetGraphics()->GetDevice();
    for (DWORD i = 0; i <= 4; ++i)
        d->ColorFill(lpPost->GetRT(i)->GetSurface(), nullptr, 0xFFFF00FF);
    k.lpSystem->SetSkipCoveredClear(bSkipCoveredClear);
    k.lpSystem->GetGameTimer()->ResetTime();
    k.lpSystem->MoveTime();
    frame_test::Pump();
    k.lpSystem->SetSkipCoveredClear(1);
    return Shot(k);
}

// Play entered with the materials in and the pointer off the view (so no
// entity glows under it), then n frames; false when the materials never came.
bool InPlayWithThePointerAway(CInGame& k, int n)
{
    k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
    if (!WaitForMaterials(k))
        return false;
    k.lpSystem->GetGui()->SetMousePos(-50.0f, -50.0f);
    k.lpSystem->GetMouse()->SetMousePos(-50.0f, -50.0f);
    Frames(k, n);
    return true;
}

size_t DifferentPixels(const SShot& a, const SShot& b)
{
    size_t n = a.kPixels.size() == b.kPixels.size() ? 0 : a.kPixels.size() + b.kPixels.size();
    for (size_t i = 0; i < std::min(a.kPixels.size(), b.kPixels.size()); ++i)
        n += (a.kPixels[i] & 0xFFFFFF) != (b.kPixels[i] & 0xFFFFFF);
    return n;
}
} // namespace

// In play the world view fills every scene target itself, so the engine
// binds them without its clear and fills: the frame is the same to the
// pixel, with targets that held something else before. Without a player the
// view is the waiting picture and the engine clears again.
TEST(InGameRender, InPlayTheEngineLeavesTheSceneTargetsToTheWorldViewWithTheSamePixels)
{
    RunInGame([](CInGame& k) {
        ASSERT_TRUE(InPlayWithThePointerAway(k, 3));
        EXPECT_EQ(k.g->FillsSceneTargets(), 1);
        const SShot kCleared = StillFrame(k, 0);
        const SShot kLeft = StillFrame(k, 1);
        const SShot kAgain = StillFrame(k, 0);
        ASSERT_EQ(DifferentPixels(kCleared, kAgain), 0u) << "the still frame repeats itself";
        EXPECT_EQ(DifferentPixels(kCleared, kLeft), 0u);
        int iLit = 0;
        for (const UINT* p : kWorldPoints)
            iLit += Brightness(kLeft.At(static_cast<int>(p[0]), static_cast<int>(p[1]))) > 30;
        EXPECT_GE(iLit, 3) << "the world is drawn, not a black view";

        const unsigned long long qwPlayer = k.c->GetControlledEntityID();
        k.c->SetControlledEntityID(CKyrClient_Client::NoEntity);
        EXPECT_EQ(k.g->FillsSceneTargets(), 0);
        EXPECT_EQ(DifferentPixels(StillFrame(k, 0), StillFrame(k, 1)), 0u) << "the engine clears for the picture";
        k.c->SetControlledEntityID(qwPlayer);
        EXPECT_EQ(k.g->FillsSceneTargets(), 1);
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}

namespace
{
// A still frame (as StillFrame) drawn over a back buffer filled with magenta
// as well, with the engine's colour clear of the back buffer left out when
// the scene covers it (bSkip 1) or done in any case (0).
SShot CoveredFrame(CInGame& k, int bSkip)
{
    IDirect3DDevice9* d = k.lpSystem->GetGraphics()->GetDevice();
    IDirect3DSurface9* lpBack = nullptr;
    if (SUCCEEDED(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &lpBack)) && lpBack)
    {
        d->ColorFill(lpBack, nullptr, 0xFFFF00FF);
        lpBack->Release();
    }
    k.lpSystem->SetSkipCoveredBackBufferClear(bSkip);
    const SShot s = StillFrame(k, 1);
    k.lpSystem->SetSkipCoveredBackBufferClear(1);
    return s;
}

size_t MagentaPixels(const SShot& s)
{
    return static_cast<size_t>(
        std::count_if(s.kPixels.begin(), s.kPixels.end(), [](unsigned long c) { return (c & 0xFFFFFF) == 0xFF00FF; }));
}
} // namespace

// In play the final pass draws the chain's picture over every pixel of the
// back buffer, so the engine clears only its depth and stencil there: the
// frame is the same to the pixel over a back buffer that held magenta, and so
// it is again after a device reset. Without a player the scene does not
// cover the view (the waiting picture) and the engine clears.
TEST(InGameRender, InPlayTheEngineLeavesTheBackBuffersColourToTheFinalPassWithTheSamePixels)
{
    RunInGame([](CInGame& k) {
        ASSERT_TRUE(InPlayWithThePointerAway(k, 3));
        CGraphics_System* lpGS = k.lpSystem->GetGraphics();
        for (const char* lpWhen : {"in play", "after a device reset"})
        {
            if (lpWhen[0] == 'a')
            {
                ASSERT_EQ(lpGS->UpdateDevice(), Res_Ok);
                Frames(k, 3);
            }
            EXPECT_EQ(k.g->CoversBackBuffer(), 1) << lpWhen;
            const SShot kCleared = CoveredFrame(k, 0);
            const SShot kLeft = CoveredFrame(k, 1);
            const SShot kAgain = CoveredFrame(k, 0);
            ASSERT_GT(kLeft.kPixels.size(), 0u);
            ASSERT_EQ(DifferentPixels(kCleared, kAgain), 0u) << lpWhen << ": the still frame repeats itself";
            EXPECT_EQ(DifferentPixels(kCleared, kLeft), 0u) << lpWhen;
            EXPECT_EQ(MagentaPixels(kLeft), 0u) << lpWhen;
            EXPECT_EQ(k.lpSystem->GetBackBufferColourLeft(), 0) << "the note ends with the frame";
        }

        const unsigned long long qwPlayer = k.c->GetControlledEntityID();
        k.c->SetControlledEntityID(CKyrClient_Client::NoEntity);
        EXPECT_EQ(k.g->CoversBackBuffer(), 0);
        const SShot kPicture = CoveredFrame(k, 1);
        EXPECT_EQ(DifferentPixels(CoveredFrame(k, 0), kPicture), 0u) << "the engine clears for the picture";
        EXPECT_EQ(MagentaPixels(kPicture), 0u);
        k.c->SetControlledEntityID(qwPlayer);
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}

namespace
{
// Target 1 (the chain's picture) filled with a pattern whose neighbouring
// texels differ in every channel; the pattern as a shot.
SShot FillTargetOne(CInGame& k)
{
    IDirect3DDevice9* d = k.lpSystem->GetGraphics()->GetDevice();
    IDirect3DSurface9* lpTarget = k.lpSystem->GetPostProcessor()->GetRT(1)->GetSurface();
    D3DSURFACE_DESC kDesc;
    lpTarget->GetDesc(&kDesc);
    SShot s;
    s.w = static_cast<int>(kDesc.Width);
    s.h = static_cast<int>(kDesc.Height);
    s.kPixels.resize(static_cast<size_t>(s.w) * s.h);
    IDirect3DSurface9* lpSource = nullptr;
    if (FAILED(d->CreateOffscreenPlainSurface(kDesc.Width, kDesc.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                              &lpSource, nullptr)))
        return SShot();
    D3DLOCKED_RECT r;
    if (SUCCEEDED(lpSource->LockRect(&r, nullptr, 0)))
    {
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
            {
                const DWORD c = (static_cast<DWORD>(x * 97 + y * 57) & 0xFF) << 16 |
                                (static_cast<DWORD>(x * 31 + y * 131) & 0xFF) << 8 |
                                (static_cast<DWORD>(((x ^ y) & 1) ? 0xF0 - (x & 0x3F) : 0x10 + (y & 0x3F)));
                static_cast<DWORD*>(r.pBits)[y * (r.Pitch / 4) + x] = 0xFF000000 | c;
                s.kPixels[static_cast<size_t>(y) * s.w + x] = c;
            }
        lpSource->UnlockRect();
        d->UpdateSurface(lpSource, nullptr, lpTarget, nullptr);
    }
    lpSource->Release();
    return s;
}

// The final pass with the material (white and black as the pass gives
// them) alone over the back buffer.
SShot FinalPass(CInGame& k, CGraphics_Material* m)
{
    CGraphics_System* g = k.lpSystem->GetGraphics();
    g->Clear(0xFFFF00FF);
    if (g->BeginScene() != Res_Ok)
        return SShot();
    k.lpSystem->GetPostProcessor()->Render(m, 0.0f, CMath_Color(0.0f, 0.0f, 0.0f, 1.0f),
                                           CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
    g->EndScene();
    return Shot(k);
}
} // namespace

// The final pass reads the chain's picture at the centre of each of its
// texels, so both of its materials take the texel as it is (point): each
// pixel of the view shows its own texel (the default material unchanged), the
// same as a linear filter gives, on a pattern where a shift of a fraction of
// a texel would mix neighbours. So again after a device reset.
TEST(InGameRender, TheFinalPassTakesEachTexelOfTheChainsPictureAsItIs)
{
    RunInGame([](CInGame& k) {
        k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
        ASSERT_TRUE(WaitForMaterials(k));
        Frames(k, 2);
        for (const char* lpWhen : {"in play", "after a device reset"})
        {
            if (lpWhen[0] == 'a')
            {
                ASSERT_EQ(k.lpSystem->GetGraphics()->UpdateDevice(), Res_Ok);
                Frames(k, 2);
            }
            const SShot kPattern = FillTargetOne(k);
            ASSERT_GT(kPattern.kPixels.size(), 0u);
            for (int i = 0; i < 2; ++i)
            {
                CGraphics_Material* m = k.g->hPostProcessMaterials[i];
                ASSERT_NE(m, nullptr);
                CGraphics_MaterialState* lpState = m->GetMaterialState();
                EXPECT_EQ(lpState->dwMagFilter[0], 1u) << i;
                EXPECT_EQ(lpState->dwMinFilter[0], 1u) << i;
                const SShot kPoint = FinalPass(k, m);
                ASSERT_EQ(kPoint.w, kPattern.w);
                ASSERT_EQ(kPoint.h, kPattern.h);
                lpState->dwMagFilter[0] = lpState->dwMinFilter[0] = lpState->dwMipFilter[0] = 2;
                const SShot kLinear = FinalPass(k, m);
                lpState->dwMagFilter[0] = lpState->dwMinFilter[0] = 1;
                lpState->dwMipFilter[0] = 0;
                EXPECT_EQ(DifferentPixels(kPoint, kLinear), 0u) << lpWhen << ", material " << i;
                if (i == 0)
                    EXPECT_EQ(DifferentPixels(kPoint, kPattern), 0u) << lpWhen;
                EXPECT_EQ(MagentaPixels(kPoint), 0u) << lpWhen << ", material " << i;
            }
        }
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}

// A resize of the game's window in play: the device is reset to the new
// client size, the HUD is laid out for it (the toolbar's picture moves to its
// new place, the world fills the whole view) and nothing of the play is lost
// (an open panel in its place, the console's lines, the client, the player
// and its place). Back at the first size the toolbar shows as before.
// On a boot of its own: after the back buffer's colour case on one boot the
// toolbar's picture compared 13 pixels off its new place (at most 12 may).
TEST(InGameRender, AResizedWindowResetsTheDeviceAndLaysTheHudOutWithNothingLost)
{
    RunInGameAlone([](CInGame& k) {
        CGraphics_System* lpGS = k.lpSystem->GetGraphics();
        ASSERT_TRUE(lpGS->GetPP().Windowed);
        ASSERT_TRUE(InPlayWithThePointerAway(k, 4));
        CG_Window* lpDesktop = k.g->GetDesktop();
        CG_Window* lpToolbar = lpDesktop->GetControl(0);
        ASSERT_NE(lpToolbar, nullptr);
        ASSERT_TRUE(lpToolbar->IsVisible());
        const int iBarW = static_cast<int>(lpToolbar->GetWidth()), iBarH = static_cast<int>(lpToolbar->GetHeight());
        ASSERT_GT(iBarW * iBarH, 0);
        // The toolbar's picture before, without a panel over it.
        const SShot kBefore = Shot(k);
        ASSERT_EQ(kBefore.w, 800);
        ASSERT_EQ(kBefore.h, 600);
        ASSERT_EQ(k.g->ExecuteKeyAction(16, nullptr), 1);
        CG_Window* lpCharacter = k.g->GetWindowScene(CScene_Game::Win_Character)->GetWindow();
        ASSERT_TRUE(lpCharacter->IsVisible());
        k.g->GetConsole()->Write(L"a line from before the resize");
        Frames(k, 2);
        const std::deque<std::wstring> kLines = k.ConsoleLines();
        const CMath_Vector3 kPlace = k.Player()->GetVS()->kPosition;
        CKyrClient_Client* lpClient = k.c;
        const float fCharacterX = lpCharacter->GetX(), fCharacterY = lpCharacter->GetY();

        HWND hMain = k.lpSystem->GetHwnd(0);
        ASSERT_NE(hMain, nullptr);
        ResizeClient(hMain, 1024, 768);
        Frames(k, 2);
        EXPECT_EQ(lpGS->GetDevice()->TestCooperativeLevel(), D3D_OK);
        EXPECT_EQ(lpGS->GetPP().BackBufferWidth, 1024u);
        EXPECT_EQ(lpGS->GetPP().BackBufferHeight, 768u);
        EXPECT_FLOAT_EQ(lpDesktop->GetWidth(), 1024.0f);
        EXPECT_FLOAT_EQ(lpDesktop->GetHeight(), 768.0f);
        EXPECT_FLOAT_EQ(lpToolbar->GetX(), 207.0f);
        EXPECT_FLOAT_EQ(lpToolbar->GetY(), 693.0f);
        EXPECT_FLOAT_EQ(lpDesktop->GetControl(4)->GetX(), 112.0f);
        // Nothing of the play is lost.
        EXPECT_EQ(k.c, lpClient);
        EXPECT_EQ(k.d->lpClient, lpClient);
        ASSERT_NE(k.Player(), nullptr);
        EXPECT_FLOAT_EQ(k.Player()->GetVS()->kPosition.x, kPlace.x);
        EXPECT_FLOAT_EQ(k.Player()->GetVS()->kPosition.z, kPlace.z);
        EXPECT_TRUE(lpCharacter->IsVisible());
        EXPECT_FLOAT_EQ(lpCharacter->GetX(), fCharacterX);
        EXPECT_FLOAT_EQ(lpCharacter->GetY(), fCharacterY);
        EXPECT_EQ(k.ConsoleLines(), kLines);
        // The panel closed, the picture at the new size.
        // Its closing runs on ticks, eight to a frame: a frame at this size
        // takes most of a second under the software device.
        ASSERT_EQ(k.g->ExecuteKeyAction(16, nullptr), 1);
        for (int i = 0; i < 200 && lpCharacter->IsVisible(); ++i)
            Frames(k, 1, 8);
        ASSERT_FALSE(lpCharacter->IsVisible());
        Frames(k, 2);
        const SShot kWide = Shot(k);
        ASSERT_EQ(kWide.w, 1024);
        ASSERT_EQ(kWide.h, 768);
        const double fMoved = BlockDifference(kWide, 207, 693, kBefore, 95, 525, iBarW, iBarH);
        const double fLeft = BlockDifference(kWide, 95, 525, kBefore, 95, 525, iBarW, iBarH);
        EXPECT_LT(fMoved, 12.0) << "the toolbar's picture is at its new place";
        EXPECT_GT(fLeft, fMoved + 8.0) << "and no longer at the old one (" << fLeft << ")";
        // The world reaches the view's new right and bottom parts.
        D3DSURFACE_DESC kChain{};
        k.lpSystem->GetPostProcessor()->GetRT(1)->GetSurface()->GetDesc(&kChain);
        EXPECT_EQ(kChain.Width, 1024u);
        EXPECT_EQ(kChain.Height, 768u);
        int iLit = 0;
        const int kGrown[][2] = {{900, 450}, {600, 640}, {880, 300}};
        for (const int* p : kGrown)
            iLit += Brightness(kWide.At(p[0], p[1])) > 30;
        EXPECT_GE(iLit, 2) << "the world is drawn in the grown part of the view";

        ResizeClient(hMain, 800, 600);
        Frames(k, 2);
        const SShot kBack = Shot(k);
        ASSERT_EQ(kBack.w, 800);
        ASSERT_EQ(kBack.h, 600);
        EXPECT_FLOAT_EQ(lpToolbar->GetX(), 95.0f);
        EXPECT_LT(BlockDifference(kBack, 95, 525, kBefore, 95, 525, iBarW, iBarH), 12.0);
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}

// The player's height decides the material: at 0 the underwater one, which
// darkens and tints the scene blue-green; above it the default one.
TEST(InGameRender, AtHeightZeroThePassIsTheUnderwaterTint)
{
    RunInGame([](CInGame& k) {
        k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
        ASSERT_TRUE(WaitForMaterials(k));
        Frames(k, 2);
        CGraphics_System* g = k.lpSystem->GetGraphics();
        CEngine_PostProcessor* lpPost = k.lpSystem->GetPostProcessor();
        IDirect3DDevice9* d = g->GetDevice();
        const UINT x = 50, y = 450;
        const DWORD dwChain = frame_test::ReadSurfacePixel(d, lpPost->GetRT(1)->GetSurface(), x, y);
        auto Pass1At = [&](float fHeight) {
            k.c->GetControlledEntityVS().kPosition.y = fHeight;
            g->Clear(0xFFFF00FF);
            EXPECT_EQ(g->BeginScene(), Res_Ok);
            DWORD dwGui = 1;
            EXPECT_EQ(k.g->RenderGraphics(1, 0, &dwGui), Res_Ok);
            g->EndScene();
            EXPECT_EQ(dwGui, 1u);
            return frame_test::ReadBackBufferPixel(*k.lpSystem, x, y);
        };
        const DWORD dwDefault = Pass1At(0.01f);
        EXPECT_TRUE(Near(dwDefault, dwChain, 10)) << std::hex << dwDefault << " " << dwChain;
        const DWORD dwUnder = Pass1At(0.0f);
        const int e[3] = {static_cast<int>(Channel(dwChain, 16) * 0.35), static_cast<int>(Channel(dwChain, 8) * 0.55 + 31),
                          static_cast<int>(Channel(dwChain, 0) * 0.6 + 77)};
        EXPECT_NEAR(Channel(dwUnder, 16), e[0], 8) << std::hex << dwUnder << " " << dwChain;
        EXPECT_NEAR(Channel(dwUnder, 8), e[1], 8);
        EXPECT_NEAR(Channel(dwUnder, 0), e[2], 8);
        EXPECT_NE(Pass1At(-3.0f), dwDefault);
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}

namespace
{
typedef CScene_Game::SDrawnText Text;

// Pass 2 drawn directly into the cleared sprite batch, its texts recorded.
std::vector<Text> RecordPass2(CInGame& k)
{
    std::vector<Text> kTexts;
    k.g->lpTextRecord = &kTexts;
    k.lpSystem->GetGraphics()->GetSpriteRenderer()->Clear();
    DWORD dwGui = 1;
    k.g->RenderGraphics(2, 0, &dwGui);
    k.g->lpTextRecord = nullptr;
    return kTexts;
}

const Text* Find(const std::vector<Text>& k, const std::wstring& kText, unsigned long dwColour = 0xFFFFFF00)
{
    for (const Text& t : k)
        if (t.kText == kText && t.dwColour == dwColour)
            return &t;
    return nullptr;
}

const Text* FindPrefix(const std::vector<Text>& k, const std::wstring& kPrefix)
{
    for (const Text& t : k)
        if (t.kText.compare(0, kPrefix.size(), kPrefix) == 0 && t.dwColour == 0xFFFFFF00)
            return &t;
    return nullptr;
}
} // namespace

// The loading progress reads the outstanding work against 500; while the
// world waits for a busy streamer every pass hides the GUI, pass 1 leaves the
// post-processing out and pass 2 draws the loading screen only.
// On a boot of its own: the 120 requests it cancels leave the engine's
// streamer with work a later case on the same boot waits for.
TEST(InGameRender, TheStreamerWaitShowsItsProgressAndHidesTheScene)
{
    struct SCase
    {
        unsigned long dwOutstanding;
        const wchar_t* lpText;
        float fProgress;
    };
    for (const SCase& c : {SCase{150, L"350/500", 0.7f}, SCase{600, L"0/500", 0.0f}, SCase{500, L"0/500", 0.0f},
                           SCase{1, L"499/500", 0.998f}})
    {
        CFile_IOCallback kCallback;
        CScene_Game::FillStreamerWait(kCallback, c.dwOutstanding);
        ASSERT_EQ(kCallback.kSteps.GetNumItems(), 1u);
        EXPECT_STREQ(kCallback.kSteps.Get(0)->szStatus, c.lpText);
        EXPECT_NEAR(kCallback.fProgress, c.fProgress, 1e-5f);
        EXPECT_EQ(kCallback.iValue1, 5);
        EXPECT_EQ(kCallback.iValue2, 0) << "no step icons";
    }
    RunInGameAlone([](CInGame& k) {
        k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
        ASSERT_TRUE(WaitForMaterials(k));
        CSys_Streamer* s = k.c->GetStreamer();
        s->SetPause(1);
        k.World()->SetBlockUntilStreamerIsFinished(1);
        int iTag = 0;
        for (int i = 0; i < 120; ++i)
            s->StreamBuffer((L"gate\\missing_" + std::to_wstring(i) + L".dds").c_str(), 0, nullptr, &iTag);
        CGraphics_System* g = k.lpSystem->GetGraphics();
        for (DWORD dwPass : {0u, 1u, 2u})
        {
            g->Clear(0xFF00FF00);
            ASSERT_EQ(g->BeginScene(), Res_Ok);
            DWORD dwGui = 1;
            g->GetSpriteRenderer()->Clear();
            EXPECT_EQ(k.g->RenderGraphics(dwPass, 0, &dwGui), Res_Ok);
            g->EndScene();
            EXPECT_EQ(dwGui, 0u) << "pass " << dwPass;
            if (dwPass == 1)
                EXPECT_EQ(frame_test::ReadBackBufferPixel(*k.lpSystem, 50, 450) & 0xFFFFFF, 0x00FF00u)
                    << "no post-processing";
        }
        s->CancelRequests(&iTag);
        s->SetPause(0);
        k.World()->SetBlockUntilStreamerIsFinished(0);
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}

// The hit overlay: none at 0.01, alpha 0.5 at 1.0 over the whole view; in a
// frame of play the screen turns red, and as the time runs out it fades.
TEST(InGameRender, TheHitOverlayTurnsTheScreenRedAndFades)
{
    RunInGame([](CInGame& k) {
        CGraphics_SpriteRenderer* lpSR = k.lpSystem->GetGraphics()->GetSpriteRenderer();
        auto Overlays = [&](float fTime) {
            k.g->fBloodOverlayTime = fTime;
            RecordPass2(k);
            std::vector<clienttest::SQuad> kFull;
            for (const clienttest::SQuad& q : clienttest::Quads(*lpSR))
                if (q.x == 0.0f && q.y == 0.0f && q.w == 800.0f && q.h == 600.0f)
                    kFull.push_back(q);
            return kFull;
        };
        EXPECT_TRUE(Overlays(0.01f).empty());
        const std::vector<clienttest::SQuad> kHalf = Overlays(1.0f);
        ASSERT_EQ(kHalf.size(), 1u);
        EXPECT_NEAR(static_cast<double>(kHalf[0].dwColor >> 24), 127.5, 1.0);
        lpSR->Clear();

        k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
        ASSERT_TRUE(WaitForMaterials(k));
        k.g->fBloodOverlayTime = 0.0f;
        Frames(k, 1);
        const DWORD dwClear = frame_test::ReadBackBufferPixel(*k.lpSystem, 50, 450);
        k.g->fBloodOverlayTime = 2.0f;
        Frames(k, 1);
        const DWORD dwRed = frame_test::ReadBackBufferPixel(*k.lpSystem, 50, 450);
        EXPECT_GT(Channel(dwRed, 16), 0x80) << std::hex << dwRed;
        EXPECT_LT(Channel(dwRed, 8), 0x30);
        k.g->fBloodOverlayTime = 0.5f;
        Frames(k, 1);
        const DWORD dwFading = frame_test::ReadBackBufferPixel(*k.lpSystem, 50, 450);
        EXPECT_LT(Channel(dwFading, 16), Channel(dwRed, 16));
        EXPECT_GT(Channel(dwFading, 16), Channel(dwClear, 16));
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}

// The debug display: the position block right-aligned at V - 10 and drawn
// twice (black one pixel lower right first), the player block, the
// left-aligned lines drawn black one pixel upper left first.
TEST(InGameRender, TheDebugDisplayPlacesItsLines)
{
    RunInGame([](CInGame& k) {
        k.c->SetShowHelpers(1);
        k.c->GetControlledEntityVS().kPosition = CMath_Vector3(-0.5f, 3.0f, 47.9f);
        k.World()->SetCurrentHour(13.75f);
        std::vector<Text> t = RecordPass2(k);
        struct SLine
        {
            const wchar_t* lpText;
            float y;
        };
        for (const SLine& l : {SLine{L"Pos: -1 47", 600 - 120.0f}, SLine{L"Sector: -1 0", 600 - 100.0f},
                               SLine{L"Time: 13:45", 600 - 80.0f}})
        {
            const Text* lpYellow = Find(t, l.lpText);
            const Text* lpBlack = Find(t, l.lpText, 0xFF000000);
            ASSERT_TRUE(lpYellow && lpBlack) << l.lpText;
            EXPECT_EQ(lpYellow->x, 790.0f);
            EXPECT_EQ(lpYellow->y, l.y);
            EXPECT_EQ(lpYellow->dwFlags, static_cast<unsigned long>(FDF_Right));
            EXPECT_EQ(lpBlack->x, 791.0f);
            EXPECT_EQ(lpBlack->y, l.y + 1.0f);
            EXPECT_LT(lpBlack - &t[0], lpYellow - &t[0]) << "black first";
        }
        ASSERT_TRUE(FindPrefix(t, L"Last Hit Height: "));
        EXPECT_EQ(FindPrefix(t, L"Last Hit Height: ")->y, 500.0f);
        EXPECT_EQ(FindPrefix(t, L"Move Time: ")->y, 520.0f);
        ASSERT_TRUE(FindPrefix(t, L"Health: "));
        EXPECT_EQ(FindPrefix(t, L"Mana: ")->y, 520.0f + 11 * 20.0f);
        const Text* lpModels = FindPrefix(t, L"Models: ");
        ASSERT_TRUE(lpModels);
        EXPECT_EQ(lpModels->x, 10.0f);
        EXPECT_EQ(lpModels->dwFlags, static_cast<unsigned long>(FDF_Left));
        const Text* lpShadow = Find(t, lpModels->kText, 0xFF000000);
        ASSERT_TRUE(lpShadow);
        EXPECT_EQ(lpShadow->x, 9.0f);
        EXPECT_EQ(lpShadow->y, 600 - 51.0f);
        EXPECT_TRUE(FindPrefix(t, L"Windows: KF["));
        EXPECT_EQ(FindPrefix(t, L"preprocessing: "), nullptr) << "statistics only with the switch";
        for (const wchar_t* lpLabel : {L"Instant:", L"Very High:", L"High:", L"Normal:", L"Low:", L"Idle:"})
            EXPECT_TRUE(Find(t, lpLabel)) << "outside cutscenes";
        k.World()->SetInCutscene(1);
        t = RecordPass2(k);
        EXPECT_FALSE(Find(t, L"Instant:"));
        k.World()->SetInCutscene(0);

        // The statistics block: 40 lines at x 660 from y 100; "ai tick time"
        // resets its statistic.
        k.g->bStatistics = 1;
        k.World()->SetfStats_AISystemUpdate(0.25f);
        t = RecordPass2(k);
        ASSERT_TRUE(FindPrefix(t, L"preprocessing: "));
        EXPECT_EQ(FindPrefix(t, L"preprocessing: ")->x, 660.0f);
        EXPECT_EQ(FindPrefix(t, L"preprocessing: ")->y, 100.0f);
        EXPECT_TRUE(Find(t, L"ai tick time: 0.250000"));
        EXPECT_EQ(FindPrefix(t, L"ai tick time: ")->y, 100.0f + 9 * 20.0f);
        EXPECT_EQ(FindPrefix(t, L"virtualpos: ")->y, 100.0f + 39 * 20.0f);
        EXPECT_EQ(k.World()->GetfStats_AISystemUpdate(), 0.0f);
        k.g->bStatistics = 0;

        // Without the player's entity: the move-time line at 500, no health
        // or mana.
        const unsigned long long qwPlayer = k.c->GetControlledEntityID();
        k.c->SetControlledEntityID(0xFFFFFFFFull);
        t = RecordPass2(k);
        EXPECT_EQ(FindPrefix(t, L"Last Hit Height: "), nullptr);
        ASSERT_TRUE(FindPrefix(t, L"Move Time: "));
        EXPECT_EQ(FindPrefix(t, L"Move Time: ")->y, 500.0f);
        EXPECT_EQ(FindPrefix(t, L"Health: "), nullptr);
        EXPECT_EQ(FindPrefix(t, L"Mana: "), nullptr);
        k.c->SetControlledEntityID(qwPlayer);
        k.c->SetShowHelpers(0);
        EXPECT_TRUE(RecordPass2(k).empty()) << "no debug display without the helpers";
    });
}

// The console lines: 60 from (100, H - 200) upwards, 12 apart, line 0 the
// newest and lowest.
TEST(InGameRender, TheConsoleLinesStackUpwards)
{
    RunInGame(
        [](CInGame& k) {
            CSys_Console* lpConsole = k.g->CEngine_Scene::GetConsole();
            ASSERT_NE(lpConsole, nullptr);
            for (int i = 0; i < 70; ++i)
                lpConsole->Write(0xFF20C040, L"line %d", i);
            std::vector<Text> t;
            k.g->lpTextRecord = &t;
            EXPECT_EQ(k.g->_RenderConsoleLines(), Res_Ok);
            k.g->lpTextRecord = nullptr;
            ASSERT_EQ(t.size(), 60u);
            EXPECT_EQ(t[0].kText, L"line 69");
            EXPECT_EQ(t[0].x, 100.0f);
            EXPECT_EQ(t[0].y, 400.0f);
            EXPECT_EQ(t[0].dwColour, lpConsole->GetLineColor(0));
            EXPECT_EQ(t[59].kText, L"line 10");
            EXPECT_EQ(t[59].y, 400.0f - 12 * 59.0f);
        },
        0);
}

// The tip box: a text laid out under 48 pixels high gets a box 88 high,
// 460 pixels from the right edge and 110 above the bottom; the icon only for
// a window without custom flags; the layout is kept for the same window.
TEST(InGameRender, TheTipBoxSitsAboveTheBottomRightHud)
{
    RunInGame(
        [](CInGame& k) {
            CGraphics_SpriteRenderer* lpSR = k.lpSystem->GetGraphics()->GetSpriteRenderer();
            CG_Window kWindow, kFlagged;
            kWindow.SetToolTipText(L"A short tip");
            kFlagged.SetToolTipText(L"A short tip");
            kFlagged.SetCustomFlags(4);
            auto Box = [&](CG_Window& w) {
                lpSR->Clear();
                EXPECT_EQ(k.g->RenderTooltip(&w, 1.0f), Res_Ok);
                return clienttest::Quads(*lpSR);
            };
            auto Icons = [](const std::vector<clienttest::SQuad>& q) {
                return std::count_if(q.begin(), q.end(),
                                     [](const clienttest::SQuad& s) { return s.w == 48.0f && s.h == 48.0f; });
            };
            const std::vector<clienttest::SQuad> q = Box(kWindow);
            ASSERT_FALSE(q.empty());
            const TRectangle<float> R = k.g->kFormattedText.GetRect();
            ASSERT_GT(R.height, 0.0f);
            ASSERT_LT(R.height, 48.0f);
            float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
            for (const clienttest::SQuad& s : q)
            {
                x0 = std::min(x0, s.x), y0 = std::min(y0, s.y);
                x1 = std::max(x1, s.x + s.w), y1 = std::max(y1, s.y + s.h);
            }
            EXPECT_NEAR(x0, R.x + 800 - 460.0f, 0.01f);
            EXPECT_NEAR(y0, R.y + 600 - 110 - 48 - 40.0f, 0.01f);
            EXPECT_NEAR(y1 - y0, 88.0f, 0.01f);
            EXPECT_NEAR(x1 - x0, R.width + 40.0f, 0.01f);
            EXPECT_EQ(Icons(q), 1);
            EXPECT_EQ(k.g->lpTooltipWindow, &kWindow);
            EXPECT_EQ(Icons(Box(kFlagged)), 0) << "custom flags: no icon";
            // A window without a text keeps the last layout.
            CG_Window kSilent;
            Box(kSilent);
            EXPECT_EQ(k.g->kFormattedText.GetRect().width, R.width);
            lpSR->Clear();
        },
        0);
}

// Pass 2 draws the player's effect icons from the portrait bar's lower left
// corner + 80 on, 35 apart: two effects show in the first two places and
// nothing in the third, and they go with the effects.
TEST(InGameRender, TheEffectIconsFollowThePortraitBar)
{
    RunInGame([](CInGame& k) {
        k.lpSystem->ActivateScene(CSystem::Scene_Game, 1, nullptr);
        ASSERT_TRUE(WaitForMaterials(k));
        k.lpSystem->GetGui()->SetMousePos(-50.0f, -50.0f);
        k.lpSystem->GetMouse()->SetMousePos(-50.0f, -50.0f);
        auto ClearEffects = [&] {
            for (int i = 0; i < 200; ++i)
                k.Level()->RemoveDynamicEntityEffectData(k.lpPlayer);
        };
        ClearEffects();
        Frames(k, 3);
        CG_Window* W = k.g->GetPortraitBar()->GetWindow();
        ASSERT_NE(W, nullptr);
        ASSERT_TRUE(W->IsVisible());
        const int x0 = static_cast<int>(W->GetScreenX()) + 80, y0 = static_cast<int>(W->GetScreenY() + W->GetHeight());
        IDirect3DDevice9* d = k.lpSystem->GetGraphics()->GetDevice();
        int w = 0, h = 0;
        const std::vector<unsigned long> kBefore = graphics_test::ReadBackBuffer(d, &w, &h);
        ASSERT_GE(w, x0 + 3 * 35);
        ASSERT_GE(h, y0 + 32);
        // The pixels of place i (32 x 32) that differ clearly from before.
        auto Changed = [&](const std::vector<unsigned long>& px, int i) {
            int n = 0;
            for (int y = y0; y < y0 + 32; ++y)
                for (int x = x0 + 35 * i; x < x0 + 35 * i + 32; ++x)
                {
                    const DWORD a = px[static_cast<size_t>(y) * w + x], b = kBefore[static_cast<size_t>(y) * w + x];
                    int iMost = 0;
                    for (int c = 0; c < 24; c += 8)
                        iMost = std::max(iMost, std::abs(Channel(a, c) - Channel(b, c)));
                    n += iMost > 20;
                }
            return n;
        };
        for (int iIcon : {455, 366})
        {
            CKyr_DynamicEntity::EffectNode* n = k.Level()->CreateDynamicEntityEffectData(k.lpPlayer);
            ASSERT_NE(n, nullptr);
            n->kEffect.Destroy();
            n->kEffect.iIcon = iIcon;
            n->kEffect.fTime = 1000.0f;
            n->kEffect.fFullTime = -1.0f; // unlimited: the tick keeps it, no timeout overlay
        }
        // The icons' atlas may still be loading: frames until both places
        // show something (at most 200 frames).
        std::vector<unsigned long> kAfter;
        for (int i = 0; i < 200; ++i)
        {
            Frames(k, 1);
            kAfter = graphics_test::ReadBackBuffer(d, &w, &h);
            if (Changed(kAfter, 0) > 150 && Changed(kAfter, 1) > 150)
                break;
            Sleep(20);
        }
        EXPECT_GT(Changed(kAfter, 0), 150);
        EXPECT_GT(Changed(kAfter, 1), 150);
        EXPECT_LT(Changed(kAfter, 2), 40) << "a third place stays as it was";
        ClearEffects();
        Frames(k, 2);
        kAfter = graphics_test::ReadBackBuffer(d, &w, &h);
        EXPECT_LT(Changed(kAfter, 0), 40) << "the icons go with the effects";
        k.lpSystem->ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    });
}

// The parameter display: 20 n + 50 high, gauges green, yellow and red (red
// blinking with the milliseconds mod 500), a full red bar over the maximum,
// no bar for 0 of 0; two displays stack. On the screen the bars show their
// colours, the red one in one grab and not in the grab 250 ms later.
TEST(InGameRender, TheParameterDisplayDrawsItsGauges)
{
    RunInGame(
        [](CInGame& k) {
            CGraphics_System* g = k.lpSystem->GetGraphics();
            CGraphics_SpriteRenderer* lpSR = g->GetSpriteRenderer();
            CGraphics_ParamDisplay kEmpty;
            kEmpty.SetGraphicsSystem(g);
            float y = 0.0f;
            lpSR->Clear();
            kEmpty.Render(0.0f, y);
            EXPECT_EQ(y, 50.0f);
            EXPECT_EQ(k.g->GetMemoryDisplay().GetHeight(), 250.0f);

            CGraphics_ParamDisplay d;
            d.SetGraphicsSystem(g);
            d.hWhiteTexture = k.g->hWhiteTexture;
            d.hFont = k.g->hConsoleFont;
            d.SetTitle(L"Test");
            const int kValues[5][2] = {{100, 20}, {100, 60}, {100, 250}, {0, 0}, {100, -5}};
            for (const int* v : kValues)
            {
                d.AddRow(L"row", L"mb", v[0]);
                d.GetRow(d.GetNumRows() - 1)->iValue = v[1];
            }
            CGraphics_ParamDisplay::SData kNan = *d.GetRow(3);
            kNan.dType = CGraphics_ParamDisplay::Row_Float;
            EXPECT_EQ(CGraphics_ParamDisplay::GetFraction(kNan), 0.0f);
            EXPECT_EQ(CGraphics_ParamDisplay::GetFraction(*d.GetRow(2)), 1.0f);
            auto Bars = [&](unsigned long dwMs) {
                frame_test::CFakeClocks::dwMilliseconds() = dwMs;
                lpSR->Clear();
                float fY = 10.0f;
                d.Render(20.0f, fY);
                EXPECT_EQ(fY, 10.0f + 150.0f);
                std::vector<clienttest::SQuad> k;
                for (const clienttest::SQuad& q : clienttest::Quads(*lpSR))
                    if (q.x == 320.0f && q.h == 10.0f && q.w < 290.0f + 0.5f && (q.dwColor >> 24) > 0x80)
                        k.push_back(q);
                return k;
            };
            const unsigned long dwBase = (k.lpClocks->dwMilliseconds() / 500 + 1) * 500;
            std::vector<clienttest::SQuad> kOn = Bars(dwBase + 100);
            ASSERT_EQ(kOn.size(), 3u) << "green, yellow, red; none for 0 of 0 or below 0";
            EXPECT_EQ(kOn[0].w, 58.0f);
            EXPECT_TRUE(Near(kOn[0].dwColor, 0x40FF40, 1)) << std::hex << kOn[0].dwColor;
            EXPECT_EQ(kOn[1].w, 174.0f);
            EXPECT_TRUE(Near(kOn[1].dwColor, 0xFFFF40, 1)) << std::hex << kOn[1].dwColor;
            EXPECT_EQ(kOn[2].w, 290.0f);
            EXPECT_TRUE(Near(kOn[2].dwColor, 0xFF0000, 1)) << std::hex << kOn[2].dwColor;
            EXPECT_EQ(kOn[2].y, 10.0f + 35 + 40.0f);
            EXPECT_EQ(Bars(dwBase + 350).size(), 2u) << "the red bar blinks";

            // On the screen, two displays stacked from one position.
            auto Grab = [&](unsigned long dwMs, int iX, int iY) {
                frame_test::CFakeClocks::dwMilliseconds() = dwMs;
                g->Clear(0xFF000000);
                EXPECT_EQ(g->BeginScene(), Res_Ok);
                lpSR->Clear();
                float fY = 10.0f;
                d.Render(20.0f, fY);
                d.Render(20.0f, fY);
                lpSR->Render();
                g->EndScene();
                return frame_test::ReadBackBufferPixel(*k.lpSystem, iX, iY);
            };
            const int iBar = 10 + 35 + 5;
            for (int iStack : {0, 150})
            {
                const DWORD dwGreen = Grab(dwBase + 100, 340, iStack + iBar);
                EXPECT_GT(Channel(dwGreen, 8), 0xB0) << std::hex << dwGreen;
                EXPECT_LT(Channel(dwGreen, 16), 0x70);
                const DWORD dwYellow = Grab(dwBase + 100, 340, iStack + iBar + 20);
                EXPECT_GT(Channel(dwYellow, 16), 0xB0) << std::hex << dwYellow;
                EXPECT_GT(Channel(dwYellow, 8), 0xB0);
                const DWORD dwRed = Grab(dwBase + 100, 560, iStack + iBar + 40);
                EXPECT_GT(Channel(dwRed, 16), 0xB0) << std::hex << dwRed;
                EXPECT_LT(Channel(dwRed, 8), 0x60);
                const DWORD dwOff = Grab(dwBase + 350, 560, iStack + iBar + 40);
                EXPECT_LT(Channel(dwOff, 16), 0x80) << std::hex << dwOff;
            }
        },
        0);
}

// The statistics switch draws the two displays at (760, 100), the memory
// one below the resources one; a failing memory counter leaves it out.
TEST(InGameRender, TheStatisticsDisplaysStackAndTheMemoryOneNeedsItsCounters)
{
    RunInGame([](CInGame& k) {
        k.c->SetShowHelpers(1);
        k.g->bStatistics = 1;
        CGraphics_SpriteRenderer* lpSR = k.lpSystem->GetGraphics()->GetSpriteRenderer();
        auto Panels = [&] {
            RecordPass2(k);
            std::vector<float> kY;
            for (const clienttest::SQuad& q : clienttest::Quads(*lpSR))
                if (q.x == 760.0f && q.w == 600.0f)
                    kY.push_back(q.y);
            return kY;
        };
        EXPECT_EQ(Panels(), (std::vector<float>{100.0f, 100.0f + 130 + 10}));
        EXPECT_GT(k.g->dwActiveTextures, 0u);
        EXPECT_GT(k.g->GetMemoryDisplay().GetRow(2)->iValue, 0) << "the working set in MB";
        CScene_Game::SetMemoryCountersFailForTests(1);
        EXPECT_EQ(Panels(), (std::vector<float>{100.0f}));
        CScene_Game::SetMemoryCountersFailForTests(0);
        k.g->bStatistics = 0;
        k.c->SetShowHelpers(0);
        lpSR->Clear();
    });
}
