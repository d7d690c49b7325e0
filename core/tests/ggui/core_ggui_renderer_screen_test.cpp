// The GUI test screen (gamedata\kyr\guiscripts\test\test_screen.guiscript)
// built from its file, drawn at 800 x 600 into a render target through the
// engine's render callback and read back: each look's colour where the
// windows are, the tick, the progress bar's share and the captions; saved
// as screenshots\ggui_test_screen*.png. Then tried as a user would: clicks,
// a tick, drags, typing with Enter and the wheel, with the screen's messages,
// the looks and the click sound checked.
#include "core_ggui_renderer.h"

#include "core_audio_sound.h"
#include "core_audio_system.h"
#include "core_ggui_button.h"
#include "core_ggui_edit.h"
#include "core_ggui_list.h"
#include "core_ggui_overlapped.h"
#include "core_ggui_progress.h"
#include "core_ggui_scrollbar.h"
#include "core_ggui_slider.h"
#include "core_ggui_system.h"
#include "core_graphics_rendertarget.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_texture.h"
#include "core_test_graphics.h"
#include "core_test_sounddevice.h"

#include <gtest/gtest.h>
#include <d3dx9.h>

#include <cstdlib>
#include <vector>

using namespace graphics_test;

namespace
{
// The look colours of tools/make_gui_content.py.
enum : DWORD
{
    // The values are 0xRRGGBB with the top byte zero. ReadAll masks the pixels it stores to the
    // same form, so a look and a pixel compare directly.
    NormalLook = 0x3060C0,
    Pressed = 0xC03030,
    Over = 0x30C060,
    Disabled = 0x808080,
    Tick = 0xF0E040,
    BarLook = 0x20C0E0,
    ProgressBack = 0x282828,
    Background = 0x000000,
};

// One entry of the log that Record keeps. lpControl is the control the callback was told about,
// not the window whose callback ran, because the desktop and the panel share the same callback.
struct SMessage
{
    CG_Window* lpControl;
    unsigned long dwMessage;
};

bool Near(DWORD a, DWORD b, int dTolerance = 6)
{
    // Each colour channel is compared on its own and the top byte is ignored. With the default
    // tolerance of 6, 0x3066C0 is near 0x3060C0 because green differs by 6, while 0x3067C0 is not.
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > dTolerance)
            return false;
    return true;
}

class GuiScreen : public CGraphicsFixture
{
protected:
    // The base fixture has to run first because the texture, the target and the sprite renderer
    // all come from lpSystem. The desktop is given the same 800 x 600 as the target, so a window's
    // screen position is also its pixel position in the picture read back.
    void SetUp() override
    {
        CGraphicsFixture::SetUp();
        sr = lpSystem->GetSpriteRenderer();
        kAtlas.SetGraphicsSystem(lpSystem);
        kAtlas.SetName(L"textures\\kyr\\gui.dds");
        ASSERT_EQ(kAtlas.Create(0), Res_Ok);
        ASSERT_EQ(kAtlas.GetWidth(), 2048u); // the build's atlas (tools/make_gui_content.py)
        kTarget.SetGraphicsSystem(lpSystem);
        ASSERT_EQ(kTarget.Create(800, 600, 0, D3DFMT_X8R8G8B8), Res_Ok);
        ASSERT_EQ(kLanguage.AppendFromFile(L"languages\\kyr\\english\\gui_test_screen.txt", 0), Res_Ok);
        lpDesktop = kGui.GetDesktopWindow();
        lpDesktop->SetPosition(0, 0, 800, 600);
        lpDesktop->SetRenderCallback(RenderCallback, &kRenderer);
        lpDesktop->SetMessageCallback(Record);
        // Record is a static function that ignores its data pointer, so it finds the running
        // test's log through this static. While the static is null nothing is logged.
        gpMessages = &kMessages;
        kRenderer.SetDefaultTexture(&kAtlas);
        kRenderer.SetLanguage(&kLanguage);
    }
    // The log pointer is cleared here because kMessages is declared after kGui and so is destroyed
    // before it. A message sent while kGui goes away must not be pushed into a vector that no
    // longer exists.
    void TearDown() override
    {
        kRenderer.Destroy();
        gpMessages = nullptr;
        kTarget.Destroy();
        kAtlas.Destroy();
    }
    // Loads the screen under the desktop and finds its panel. The renderer must be created before
    // it can build controls, and lpAudio may be null, as in the drawing test, which needs no
    // sound.
    void Build(CAudio_System* lpAudio)
    {
        kRenderer.Create(lpSystem, lpAudio, &kGui);
        ASSERT_EQ(kRenderer.CreateControlTreeFromFile(lpDesktop, L"gamedata\\kyr\\guiscripts\\test\\test_screen.guiscript"),
                  Res_Ok);
        lpPanel = static_cast<CG_Overlapped*>(lpDesktop->GetNamedControlInHierarchy(L"test_panel"));
        ASSERT_NE(lpPanel, nullptr);
        // Messages of the panel's controls reach the panel. The screen uses
        // the panel's client window as the background of its controls.
        lpPanel->SetMessageCallback(Record);
        // The last argument forces the move whatever the window's style allows. Children are drawn
        // from the highest index down and hit from the lowest up, so at the bottom the client
        // window is painted before the controls and takes the mouse after them.
        lpPanel->SendChildToBottom(lpPanel->GetClientWindow(), 1);
        for (int i = 0; i < 3; ++i)
        {
            kGui.MoveTime(0.016f);
            kRenderer.MoveTime(0.016f);
        }
    }
    // The engine's render callback: the layout of every window, disabled
    // windows with GUIState_Disabled.
    static Result RenderCallback(CG_Window* lpWindow, unsigned long dwFlags, unsigned long dwPhase, void* lpNull,
                                 void* lpData)
    {
        // The system passes GUIState_Disabled only while the pointer is on the window. Without
        // this line the disabled button would lose its grey look as soon as the pointer is
        // elsewhere, as it is when the first picture is taken.
        if (!lpWindow->IsEnabled())
            dwFlags |= GUIState_Disabled;
        return static_cast<CG_Renderer*>(lpData)->RenderControl(lpWindow, dwFlags, dwPhase, lpNull);
    }
    // Keeps the three kinds of message that the tests count and returns Unprocessed for
    // everything, so logging a message does not claim it.
    static GuiResult Record(CG_Window*, CG_Window* lpControl, unsigned long dwMessage, unsigned long, void*)
    {
        if (gpMessages && (dwMessage == Message_Clicked || dwMessage == Message_DataChanged ||
                           dwMessage == Message_Notify))
            gpMessages->push_back(SMessage{lpControl, dwMessage});
        return Unprocessed;
    }
    int Received(CG_Window* lpControl, unsigned long dwMessage) const
    {
        int n = 0;
        for (const SMessage& k : kMessages)
            n += k.lpControl == lpControl && k.dwMessage == dwMessage;
        return n;
    }
    // Draws the screen into the target and reads it back. kGui.Render runs the render callback for
    // the windows, and sr->Render has to follow it while the target is still begun. The lambda's
    // asserts leave only the lambda, so the frame count is checked separately.
    void Draw()
    {
        FrameUntilDrawn(0xFF000000, 2000);
        ASSERT_EQ(Frame(0xFF000000, [&] {
                      ASSERT_EQ(kTarget.Begin(), Res_Ok);
                      lpDevice->Clear(0, nullptr, D3DCLEAR_TARGET, Background, 1.0f, 0);
                      sr->Clear();
                      kGui.Render();
                      sr->Render();
                      kTarget.End();
                  }),
                  1);
        ReadAll();
    }
    // The whole target, read once per drawing.
    void ReadAll()
    {
        // The filler shows up if the read fails. Its channels AD, BE and EF differ from each look
        // colour by more than 24 in at least one channel, so an unread pixel cannot pass as a look
        // even with CountNear's wider tolerance.
        kPixels.assign(800 * 600, 0xDEADBEEF);
        IDirect3DSurface9* lpCopy = nullptr;
        // GetRenderTargetData copies only into a system memory surface of the same size and format
        // as the target, so both repeat the values given to kTarget.Create.
        ASSERT_TRUE(SUCCEEDED(lpDevice->CreateOffscreenPlainSurface(800, 600, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                                    &lpCopy, nullptr)));
        D3DLOCKED_RECT kLocked;
        if (SUCCEEDED(lpDevice->GetRenderTargetData(kTarget.GetSurface(), lpCopy)) &&
            SUCCEEDED(lpCopy->LockRect(&kLocked, nullptr, D3DLOCK_READONLY)))
        {
            // Pitch is the length of a row in bytes and may be more than 800 * 4, so rows are
            // stepped by Pitch / 4 DWORDs. The mask removes the unused X byte, whose content is
            // not defined.
            for (UINT y = 0; y < 600; ++y)
                for (UINT x = 0; x < 800; ++x)
                    kPixels[y * 800 + x] = static_cast<const DWORD*>(kLocked.pBits)[y * (kLocked.Pitch / 4) + x] &
                                           0x00FFFFFF;
            lpCopy->UnlockRect();
        }
        lpCopy->Release();
    }
    // Coordinates are cut down to whole pixels. A point outside the picture gives the same filler
    // as an unread pixel, so a window lying off the screen fails the colour checks instead of
    // reading out of bounds.
    DWORD Pixel(float x, float y)
    {
        return x >= 0 && y >= 0 && x < 800 && y < 600 ? kPixels[UINT(y) * 800 + UINT(x)] : 0xDEADBEEF;
    }
    // Samples 6 pixels in from the top left corner, not the middle. A button's caption sits in the
    // middle, where its ink would hide the colour of the look.
    DWORD Centre(CG_Window* w) { return Pixel(w->GetScreenX() + 6, w->GetScreenY() + 6); }
    CG_Window* Named(const wchar_t* lpName) { return lpDesktop->GetNamedControlInHierarchy(lpName); }
    // The folder is made relative to the working directory. CreateDirectoryW fails when it already
    // exists, which does no harm, so its result is not looked at.
    void Save(const wchar_t* lpName)
    {
        CreateDirectoryW(L"screenshots", nullptr);
        std::wstring kPath = std::wstring(L"screenshots\\") + lpName;
        EXPECT_TRUE(SUCCEEDED(D3DXSaveSurfaceToFileW(kPath.c_str(), D3DXIFF_PNG, kTarget.GetSurface(), nullptr,
                                                     nullptr)));
    }
    // Pixels of the window's rectangle near the colour.
    int CountNear(CG_Window* w, DWORD dwColour)
    {
        // The tolerance of 24, against 6 elsewhere, also counts pixels that are slightly blended
        // with what lies behind them.
        int n = 0;
        for (float y = w->GetScreenY(); y < w->GetScreenY() + w->GetHeight(); ++y)
            for (float x = w->GetScreenX(); x < w->GetScreenX() + w->GetWidth(); ++x)
                n += Near(Pixel(x, y), dwColour, 24);
        return n;
    }
    // dx and dy are shares of the window's size, so the default is its middle. The tick is part of
    // the move, because MoveTime is what finds the window under the new position.
    void MoveTo(CG_Window* w, float dx = 0.5f, float dy = 0.5f)
    {
        kGui.SetMousePos(w->GetScreenX() + w->GetWidth() * dx, w->GetScreenY() + w->GetHeight() * dy);
        kGui.MoveTime(0.016f);
    }
    void Click(CG_Window* w)
    {
        MoveTo(w);
        kGui.PressLMB();
        kGui.MoveTime(0.016f);
        kGui.ReleaseLMB();
        kGui.MoveTime(0.016f);
    }

    static inline std::vector<SMessage>* gpMessages = nullptr;
    CGraphics_SpriteRenderer* sr = nullptr;
    CGraphics_Texture kAtlas;
    CGraphics_RenderTarget kTarget;
    CSys_Language kLanguage;
    CG_System kGui;
    CG_Renderer kRenderer;
    CG_Window* lpDesktop = nullptr;
    CG_Overlapped* lpPanel = nullptr;
    std::vector<SMessage> kMessages;
    std::vector<DWORD> kPixels;
};
} // namespace

// No audio system is passed because only the looks matter here. Two pictures are taken: one with
// Cancel hovered and the box empty, the other with OK held down and the box ticked.
TEST_F(GuiScreen, TestScreenDrawsEachLookWhereItsWindowsAre)
{
    Build(nullptr);
    CG_Window* lpOk = Named(L"button_ok");
    CG_Window* lpCancel = Named(L"button_cancel");
    CG_Window* lpOff = Named(L"button_disabled");
    CG_CheckBox* lpBox = static_cast<CG_CheckBox*>(Named(L"check_sound"));
    CG_Progress* lpProgress = static_cast<CG_Progress*>(Named(L"progress_xp"));
    ASSERT_TRUE(lpOk && lpCancel && lpOff && lpBox && lpProgress && Named(L"button_nested"));
    EXPECT_EQ(std::wstring(static_cast<CG_Button*>(lpOk)->GetName()->Get()), L"OK");
    EXPECT_EQ(std::wstring(static_cast<CG_Button*>(lpOff)->GetName()->Get()), L"?????");
    EXPECT_EQ(std::wstring(lpOk->GetToolTipText()), L"Accept the settings");
    EXPECT_EQ(lpPanel->GetClientLeftBorder(), 4.0f);
    EXPECT_NE(lpPanel->GetRenderData()->kGizmos[0].GetObjectW(), nullptr);
    lpOff->Disable();
    lpProgress->SetNumItems(100);
    lpProgress->SetCurrentItem(25);
    MoveTo(lpCancel);
    Draw();
    Save(L"ggui_test_screen.png");
    EXPECT_TRUE(Near(Centre(lpOk), NormalLook)) << std::hex << Centre(lpOk);
    EXPECT_TRUE(Near(Centre(lpCancel), Over)) << std::hex << Centre(lpCancel);
    EXPECT_TRUE(Near(Centre(lpOff), Disabled)) << std::hex << Centre(lpOff);
    EXPECT_TRUE(Near(Pixel(4, 4), Background)) << "nothing outside the panel";
    EXPECT_EQ(CountNear(lpBox, Tick), 0) << "not ticked";
    // The bar covers a quarter of the progress window.
    const float px = lpProgress->GetScreenX(), py = lpProgress->GetScreenY() + 4;
    // The two samples bracket the end of the bar at 25 of 100. A quarter of the width must fall
    // between 45 and 56 pixels, which holds for a window between 180 and 224 wide.
    EXPECT_TRUE(Near(Pixel(px + 45, py), BarLook)) << std::hex << Pixel(px + 45, py);
    EXPECT_TRUE(Near(Pixel(px + 56, py), ProgressBack)) << std::hex << Pixel(px + 56, py);

    // Captions: ink only in the middle of the button, some of it there.
    const float bx = lpOk->GetScreenX(), by = lpOk->GetScreenY();
    // Any pixel that is not near the normal look counts as caption ink. The outer 4 pixels are
    // left out so the button's edge is not taken for text, and ink outside the middle box is
    // counted as stray.
    int dInk = 0, dStray = 0;
    for (float y = by + 4; y < by + lpOk->GetHeight() - 4; ++y)
        for (float x = bx + 4; x < bx + lpOk->GetWidth() - 4; ++x)
        {
            if (Near(Pixel(x, y), NormalLook, 24))
                continue;
            const bool bMiddle = x > bx + 40 && x < bx + 80 && y > by + 6 && y < by + 24;
            (bMiddle ? dInk : dStray) += 1;
        }
    EXPECT_GT(dInk, 10);
    EXPECT_EQ(dStray, 0);

    // Pressed while the left button is held; the ticked box shows its tick.
    MoveTo(lpOk);
    kGui.PressLMB();
    kGui.MoveTime(0.016f);
    // The state is set directly and not by a click, because OK is holding the mouse at this moment
    // and would receive the button messages.
    lpBox->SetPressed(1);
    Draw();
    Save(L"ggui_test_screen_pressed.png");
    EXPECT_TRUE(Near(Centre(lpOk), Pressed)) << std::hex << Centre(lpOk);
    EXPECT_TRUE(Near(Centre(lpCancel), NormalLook)) << std::hex << Centre(lpCancel);
    EXPECT_GT(CountNear(lpBox, Tick), 5);
    kGui.ReleaseLMB();
}

TEST_F(GuiScreen, TestScreenAnswersAUser)
{
    CTestAudioSystem kAudio;
    ASSERT_EQ(kAudio.Create(CreateTestWindow(32, 32)), Res_Ok) << "DirectSound needs the ALSA null device";
    Build(&kAudio);
    CG_Window* lpOk = Named(L"button_ok");
    CG_Window* lpCancel = Named(L"button_cancel");
    CG_CheckBox* lpBox = static_cast<CG_CheckBox*>(Named(L"check_sound"));
    CG_Slider* lpSlider = static_cast<CG_Slider*>(Named(L"slider_volume"));
    CG_Scrollbar* lpScroll = static_cast<CG_Scrollbar*>(Named(L"scroll_side"));
    CG_Edit* lpEdit = static_cast<CG_Edit*>(Named(L"edit_name"));
    CG_List* lpList = static_cast<CG_List*>(Named(L"list_items"));
    ASSERT_TRUE(lpOk && lpCancel && lpBox && lpSlider && lpScroll && lpEdit && lpList);
    // Taken from the OK button's own layout, so the later check looks at the sound object that the
    // loaded screen uses.
    CAudio_Sound* lpClick = lpOk->GetRenderData()->lpLayout->GetSoundEntry(0)->lpSound;
    ASSERT_NE(lpClick, nullptr);

    Click(lpOk);
    Click(lpCancel);
    EXPECT_EQ(Received(lpOk, Message_Clicked), 1);
    EXPECT_EQ(Received(lpCancel, Message_Clicked), 1);
    EXPECT_EQ(lpClick->IsPlaying(), 1) << "the click sound plays";

    Click(lpBox);
    EXPECT_EQ(lpBox->GetPressed(), 1);
    EXPECT_EQ(Received(lpBox, Message_DataChanged), 1);

    // Drag the slider's thumb to the right and the scroll thumb down.
    const unsigned long dwSlider = lpSlider->GetCurrent(), dwScroll = lpScroll->GetCurrent();
    // The same drag serves both thumbs. The thumb's parent decides the axis: ten steps of 8 move
    // the slider's thumb 80 pixels right, and ten steps of 6 move the scrollbar's thumb 60 pixels
    // down.
    for (CG_Window* lpThumb : {lpSlider->GetControl(0), lpScroll->GetControl(1)})
    {
        ASSERT_NE(lpThumb, nullptr);
        MoveTo(lpThumb);
        kGui.PressLMB();
        kGui.MoveTime(0.016f);
        for (int i = 1; i <= 10; ++i)
        {
            kGui.SetMousePos(kGui.GetMouseX() + (lpThumb->GetParent() == lpSlider ? 8.0f : 0.0f),
                             kGui.GetMouseY() + (lpThumb->GetParent() == lpScroll ? 6.0f : 0.0f));
            kGui.MoveTime(0.016f);
        }
        kGui.ReleaseLMB();
        kGui.MoveTime(0.016f);
    }
    EXPECT_GT(lpSlider->GetCurrent(), dwSlider);
    EXPECT_GT(lpScroll->GetCurrent(), dwScroll);
    EXPECT_GE(Received(lpSlider, Message_DataChanged), 1);
    EXPECT_GE(Received(lpScroll, Message_DataChanged), 1);

    // Type into the edit and press Enter.
    Click(lpEdit);
    ASSERT_EQ(lpEdit->IsFocusKeyWindow(), 1);
    for (wchar_t c : std::wstring(L"Kyr"))
        kGui.ProcessKeyboardCharacter(nullptr, c);
    kGui.ProcessKeyboardInput(nullptr, VK_RETURN, 1);
    EXPECT_EQ(std::wstring(lpEdit->GetInputLine()->Get()), L"Kyr");
    // One message stands for three letters and Enter together, so the edit does not report each
    // character.
    EXPECT_EQ(Received(lpEdit, Message_DataChanged), 1);

    // Scroll the list with the wheel.
    for (int i = 0; i < 40; ++i)
        lpList->AddLine()->Write(L"line %d", i);
    lpList->ValidateScrollbar();
    kGui.MoveTime(0.016f);
    // With no window holding the mouse, the wheel goes to the window under the pointer, so the
    // pointer must be over the list before the wheel turns.
    MoveTo(lpList, 0.3f, 0.5f);
    const unsigned long dwTop = lpList->GetScrollbarControl()->GetCurrent();
    kGui.ScrollMouseDown();
    kGui.MoveTime(0.016f);
    EXPECT_GT(lpList->GetScrollbarControl()->GetCurrent(), dwTop);

    // The looks follow: the ticked box shows its tick, the hovered list is drawn.
    Draw();
    Save(L"ggui_test_screen_used.png");
    EXPECT_GT(CountNear(lpBox, Tick), 5);
    lpClick->Stop(1);
    // The renderer was created with kAudio, so it is destroyed while the audio system still
    // exists. TearDown calls Destroy a second time on the same renderer.
    kRenderer.Destroy();
    kAudio.Destroy();
}
