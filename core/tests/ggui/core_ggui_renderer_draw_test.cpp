// What the renderer hands the sprite renderer: quads placed by alignment,
// offsets, borders and stretch, the list each look and window kind draws,
// the progress bar's stream-1 width, the edit caret on the clock, and the
// sounds layouts play.
#include "core_ggui_renderer.h"

#include "core_audio_sound.h"
#include "core_audio_system.h"
#include "core_ggui_edit.h"
#include "core_ggui_progress.h"
#include "core_ggui_scrollbar.h"
#include "core_ggui_system.h"
#include "core_graphics_spriterenderer.h"
#include "core_test_gizmos.h"
#include "core_test_graphics.h"
#include "core_test_sounddevice.h"

#include <gtest/gtest.h>

#include <vector>

using namespace graphics_test;

namespace
{
// A quad read back from the sprite renderer in view pixels: top left corner, size, and the diffuse
// colour of its first vertex.
struct SQuad
{
    float x, y, w, h;
    DWORD dwColor;
};

// SetClock takes a plain function, which can carry no state, so the time it reports lives in this
// global. A test writes the global before it draws.
unsigned long gdwFixedClock = 0;
unsigned long FixedClock() { return gdwFixedClock; }

class GuiRendererDraw : public CGraphicsFixture
{
protected:
    // The base fixture has to run first because it provides lpSystem, which owns the sprite
    // renderer used here. The renderer is created without an audio system, so a test that needs
    // sounds calls Create again.
    void SetUp() override
    {
        CGraphicsFixture::SetUp();
        sr = lpSystem->GetSpriteRenderer();
        ASSERT_NE(sr, nullptr);
        sr->Clear();
        kGui.GetDesktopWindow()->SetPosition(0, 0, 800, 600);
        kRenderer.Create(lpSystem, nullptr, &kGui);
    }
    // The renderer is destroyed while the windows of kGui still exist. The clock is static, so
    // without the reset a later test would still read the fixed time.
    void TearDown() override
    {
        kRenderer.Destroy();
        CG_Renderer::SetClock(nullptr);
        sr->Clear();
    }
    // Turns the vertex list back into rectangles. Each quad is six vertices (two triangles), of
    // which number 0 is the top left corner and number 2 the bottom right. Clip coordinates run
    // from -1 to 1 with y upwards, so y is flipped, and the added 0.5 undoes a half pixel shift: a
    // corner stored at pixel 9.5 reads as 10.
    std::vector<SQuad> Quads() const
    {
        std::vector<SQuad> k;
        const TArray<SpriteVertex>& v = sr->GetVertices();
        const float w = lpSystem->GetViewWidth(), h = lpSystem->GetViewHeight();
        // Written as i + 5 < count rather than i < count - 5, which would wrap around on an empty
        // list because the type is unsigned.
        for (unsigned long i = 0; i + 5 < v.GetNumItems(); i += 6)
        {
            const SpriteVertex& a = *v[i];
            const SpriteVertex& c = *v[i + 2];
            const float x0 = (a.x + 1.0f) * 0.5f * w + 0.5f, y0 = (1.0f - a.y) * 0.5f * h + 0.5f;
            const float x1 = (c.x + 1.0f) * 0.5f * w + 0.5f, y1 = (1.0f - c.y) * 0.5f * h + 0.5f;
            k.push_back(SQuad{x0, y0, x1 - x0, y1 - y0, a.dwDiffuse});
        }
        return k;
    }
    // A layout of one stream per entry; each look's list is one icon of
    // 32 x 32 texels coloured (look + 1) x 50 in red, stretched when asked.
    void Build(unsigned long dwStreams, int bStretch, int dAlignX, int dAlignY, int dBorder)
    {
        // The link index carries the meaning: Control link s is stream s, State link j is look j,
        // and an icon has its Alignment at link 1 and its Rendering at link 2. Nodes are added to
        // whatever g already holds, so a test that builds twice must destroy the graph in between.
        const unsigned long c = g.Add(L"Control");
        for (unsigned long s = 0; s < dwStreams; ++s)
        {
            const unsigned long st = g.Add(L"State");
            g.Link(c, s, st);
            for (unsigned long j = 0; j < 4; ++j)
            {
                const unsigned long n = g.Add(L"Bitmap: Icon");
                // A bitmap is inactive unless the graph says otherwise, so the flag is set
                // explicitly.
                g.Int(n, L"texture_width", 32).Int(n, L"texture_height", 32).Bool(n, L"active", 1);
                g.Bool(n, L"stretch", bStretch);
                const unsigned long al = g.Add(L"Alignment"), re = g.Add(L"Rendering");
                g.Int(al, L"align_x", dAlignX).Int(al, L"align_y", dAlignY);
                for (const wchar_t* lpSide : {L"border_left", L"border_top", L"border_right", L"border_bottom"})
                    g.Int(al, lpSide, dBorder);
                // Red tells the looks apart and green the streams: look 2 of stream 1 is red 150,
                // green 100. Look() reads the red value back.
                g.Int(re, L"r", int(j + 1) * 50).Int(re, L"g", int(s) * 100).Float(re, L"alpha", 1.0f);
                g.Link(st, j, n).Link(n, 1, al).Link(n, 2, re);
            }
        }
        // The reset deletes the layout of an earlier Build, which is why the handle is pointed at
        // the new one each time.
        kLayout.reset(new CG_ControlLayout);
        kLayout->CreateFromGraph(&g.kGraph);
        kHandle.Set(kLayout.get());
    }
    // Inverse of the red value given by Build: red 150 gives 150 / 50 - 1 = 2. Red below 50 wraps
    // to a huge unsigned number that matches no look.
    static unsigned long Look(DWORD dwColor) { return ((dwColor >> 16) & 0xFF) / 50 - 1; }

    // Borrowed from lpSystem, not owned by the test.
    CGraphics_SpriteRenderer* sr = nullptr;
    CG_System kGui;
    CG_Renderer kRenderer;
    CTestGizmoGraph g;
    // Owns the layout. The handle is declared after it and is therefore destroyed before it.
    std::unique_ptr<CG_ControlLayout> kLayout;
    CG_RendererLayoutHandle kHandle;
};
} // namespace

TEST_F(GuiRendererDraw, IconsArePlacedByAlignmentOnTheTextureSize)
{
    // The rectangle is 100 x 50 at (10, 20). Centred without stretch, x is 10 + (100 - 32) / 2 =
    // 44; right aligned it is 10 + 100 - 32 = 78. Stretch with border 2 gives the size 96 x 46.
    // The third case shows that position still comes from the 32 texel texture and not from the
    // stretched width: 44 plus the border of 2 is 46.
    const struct
    {
        int bStretch, dAlign, dBorder;
        float x, y, w, h;
    } kCases[] = {{0, 1, 0, 44, 29, 32, 32}, {1, 0, 2, 12, 22, 96, 46}, {1, 1, 2, 46, 31, 96, 46},
                  {0, 2, 0, 78, 38, 32, 32}};
    for (const auto& k : kCases)
    {
        // Drops the nodes of the previous case, since Build would otherwise leave two Control
        // nodes in one graph.
        g.kGraph.Destroy();
        Build(1, k.bStretch, k.dAlign, k.dAlign, k.dBorder);
        sr->Clear();
        TRectangle<float> kRect(10, 20, 100, 50);
        ASSERT_EQ(kRenderer.RenderLayout(kHandle, kRect, 1.0f, 0, nullptr), Res_Ok);
        std::vector<SQuad> q = Quads();
        ASSERT_EQ(q.size(), 1u);
        EXPECT_NEAR(q[0].x, k.x, 0.01) << k.bStretch << k.dAlign << k.dBorder;
        EXPECT_NEAR(q[0].y, k.y, 0.01);
        EXPECT_NEAR(q[0].w, k.w, 0.01);
        EXPECT_NEAR(q[0].h, k.h, 0.01);
    }
    // A handle without a layout is reported as an error instead of being drawn.
    CG_RendererLayoutHandle kEmpty;
    TRectangle<float> kRect(0, 0, 1, 1);
    EXPECT_EQ(kRenderer.RenderLayout(kEmpty, kRect, 1.0f, 0, nullptr), Res_Error);
}

TEST_F(GuiRendererDraw, LooksFollowTheFlagsAndCheckBoxesTheirTick)
{
    Build(1, 0, 0, 0, 0);
    // Look 0 is normal, 1 pressed, 2 mouse over and 3 disabled. The combined flags fix the
    // priority: disabled wins over pressed, and pressed wins over mouse over. The right button
    // alone keeps the normal look.
    const struct
    {
        unsigned long dwFlags, dwLook;
    } kCases[] = {{0, 0}, {GUIState_MouseOver, 2}, {GUIState_LButtonDown | GUIState_MouseOver, 1},
                  {GUIState_Disabled | GUIState_LButtonDown, 3}, {GUIState_RButtonDown, 0}};
    for (const auto& k : kCases)
    {
        sr->Clear();
        TRectangle<float> kRect(0, 0, 40, 40);
        kRenderer.RenderLayout(kHandle, kRect, 1.0f, k.dwFlags, nullptr);
        ASSERT_EQ(Quads().size(), 1u);
        EXPECT_EQ(Look(Quads()[0].dwColor), k.dwLook) << k.dwFlags;
    }
    // For a check box the tick picks the look, 1 when ticked and 2 when not, and the three flag
    // values tried below make no difference.
    CG_CheckBox* lpBox = kGui.GetDesktopWindow()->AddCheckBox(0);
    kRenderer.SetLayoutFromHandle(lpBox, kHandle);
    for (int bTicked = 0; bTicked < 2; ++bTicked)
        for (unsigned long dwFlags : {0ul, 0x10ul, 0x3ul})
        {
            lpBox->SetPressed(bTicked);
            sr->Clear();
            kRenderer.RenderControl(lpBox, dwFlags, 0, nullptr);
            ASSERT_EQ(Quads().size(), 1u);
            EXPECT_EQ(Look(Quads()[0].dwColor), bTicked ? 1u : 2u) << dwFlags;
        }
}

TEST_F(GuiRendererDraw, ProgressStreamOneTakesTheCurrentShare)
{
    // Stretch is needed here, because an unstretched icon would keep its 32 texel width whatever
    // the share is.
    Build(2, 1, 0, 0, 0);
    CG_Progress* lpBar = kGui.GetDesktopWindow()->AddProgress(0);
    kRenderer.SetLayoutFromHandle(lpBar, kHandle);
    // Stream 1 is width * current / items, so 200 * 30 / 100 = 60. The result is held between 1
    // and 100000: 100 * 5 / 1000 = 0.5 becomes 1, zero items also give 1 instead of a division by
    // zero, and 300000 * 100 / 1 is cut to 100000.
    const struct
    {
        unsigned long dwCurrent, dwItems;
        float fWidth, fStreamOne;
    } kCases[] = {{30, 100, 200, 60}, {0, 100, 200, 1}, {5, 1000, 100, 1}, {7, 0, 100, 1}, {100, 1, 300000, 100000}};
    for (const auto& k : kCases)
    {
        lpBar->SetNumItems(k.dwItems);
        lpBar->SetCurrentItem(k.dwCurrent);
        lpBar->SetSize(k.fWidth, 10);
        sr->Clear();
        kRenderer.RenderControl(lpBar, 0, 0, nullptr);
        std::vector<SQuad> q = Quads();
        ASSERT_EQ(q.size(), 2u);
        EXPECT_NEAR(q[0].w, k.fWidth, 0.1);
        EXPECT_NEAR(q[1].w, k.fStreamOne, 0.1) << k.dwCurrent << "/" << k.dwItems;
    }
    lpBar->SetNumItems(100);
    lpBar->SetCurrentItem(30);

    // Drawn as an element: the caller's width comes back unchanged.
    TRectangle<float> kRect(0, 0, 200, 10);
    sr->Clear();
    // The bar itself is still 300000 wide from the last case, so a result of 60 shows that the
    // share is taken from the caller's 200. The passed text "x" gives way to the bar's own
    // "30/100".
    kRenderer.RenderLayout(kHandle, kRect, 1.0f, 0, L"x", lpBar);
    EXPECT_NEAR(Quads()[1].w, 60.0f, 0.1);
    EXPECT_EQ(kRect.width, 200.0f);
    EXPECT_EQ(std::wstring(kRenderer.GetTextBuffer()->Get()), L"30/100") << "the text of its font nodes";

    // A scroll bar overwrites the caller's rectangle with its own.
    CG_Scrollbar* lpScroll = kGui.GetDesktopWindow()->AddScrollbar(1);
    lpScroll->SetPosition(0, 0, 20, 90);
    kGui.MoveTime(0.016f);
    kRenderer.RenderLayout(kHandle, kRect, 1.0f, 0, nullptr, lpScroll);
    EXPECT_EQ(kRect.width, 20.0f);
    EXPECT_EQ(kRect.height, 90.0f);
}

TEST_F(GuiRendererDraw, FadeComesFromTheInheritedWindow)
{
    Build(1, 0, 0, 0, 0);
    CG_Window* lpPanel = kGui.GetDesktopWindow()->AddWindow(0);
    CG_Window* lpChild = lpPanel->AddWindow(0);
    kRenderer.SetLayoutFromHandle(lpChild, kHandle);
    // A quarter of a second into a one second activation leaves the panel part way through its
    // fade, so a renderer that ignored the fade would not pass by drawing fully opaque.
    lpPanel->SetActivationTime(1.0f);
    lpPanel->SetWindowState(CG_Window::State_Showing);
    kGui.MoveTime(0.25f);
    ASSERT_EQ(lpChild->GetInherited(), lpPanel);
    const float fShown = lpPanel->GetCurrentStatePercentage();
    sr->Clear();
    kRenderer.RenderControl(lpChild, 0, 0, nullptr);
    ASSERT_EQ(Quads().size(), 1u);
    // The fade arrives in the top byte of the colour. The tolerance covers the rounding to 1/255.
    EXPECT_NEAR((Quads()[0].dwColor >> 24) / 255.0f, fShown, 0.01f);
    sr->Clear();
    // With 1 as third argument the gizmos are drawn in place of the layout, and this window has
    // none.
    kRenderer.RenderControl(lpChild, 0, 1, nullptr);
    EXPECT_EQ(Quads().size(), 0u) << "no gizmos";
}

TEST_F(GuiRendererDraw, EditCaretBlinksOnTheClock)
{
    const unsigned long c = g.Add(L"Control"), st = g.Add(L"State"), f = g.Add(L"Font");
    g.Text(f, L"fontfile", L"fonts\\tahoma_8.txt").Link(c, 0, st).Link(st, 0, f);
    kLayout.reset(new CG_ControlLayout);
    // Must come before CreateFromGraph, because the build creates the fonts and needs the device
    // for that.
    kLayout->SetGraphicsSystem(lpSystem);
    kLayout->CreateFromGraph(&g.kGraph);
    CG_RendererFont* lpNode = static_cast<CG_RendererFont*>(kLayout->GetStream(0)->lpLists[0]);
    ASSERT_TRUE(lpNode->kFont.IsValid()) << "the named fonts are made by the build";
    kHandle.Set(kLayout.get());
    CG_Edit* lpEdit = kGui.GetDesktopWindow()->AddEdit(0);
    lpEdit->SetPosition(0, 0, 120, 20);
    kRenderer.SetLayoutFromHandle(lpEdit, kHandle);
    lpEdit->GetEmptyString().Write(L"name");
    CG_Renderer::SetClock(FixedClock);
    // Draws the edit at a given clock value and counts the quads: one for each character and one
    // for the caret when it is visible.
    auto Count = [&](unsigned long dwClock) {
        gdwFixedClock = dwClock;
        sr->Clear();
        kRenderer.RenderControl(lpEdit, 0, 0, nullptr);
        return Quads().size();
    };
    EXPECT_EQ(Count(0), 4u) << "the empty-line text without the focus, no caret";
    lpEdit->SetFocusKeyWindow();
    // Of the clock values used with the focus, 100 and 1100 fall where the caret shows, 300 and
    // 1400 where it is hidden. With "ab" in the line that makes 3 quads at 1100 and 2 at 1400.
    EXPECT_EQ(Count(100), 1u) << "an empty line with the focus: only the caret";
    EXPECT_EQ(Count(300), 0u);
    lpEdit->GetInputLine()->Write(1, L"ab");
    EXPECT_EQ(Count(1100), 3u);
    // Copied before the next Count, which clears the sprite renderer. Index 2 is the caret, drawn
    // after the two characters.
    const std::vector<SQuad> q = Quads();
    EXPECT_GE(q[2].x, q[1].x + q[1].w - 1.0f) << "the caret follows the last character";
    EXPECT_EQ(Count(1400), 2u);
    lpEdit->RemoveFocusKeyWindow();
}

TEST_F(GuiRendererDraw, LayoutSoundsPlayBelowMessage76)
{
    CTestAudioSystem kAudio;
    ASSERT_EQ(kAudio.Create(CreateTestWindow(32, 32)), Res_Ok) << "DirectSound needs the ALSA null device";
    // Replaces the fixture's setup without audio. It has to happen before the layout is loaded,
    // since sounds are created while the layout is built and stay null without an audio system.
    kRenderer.Create(lpSystem, &kAudio, &kGui);
    CG_RendererLayoutHandle kButton;
    ASSERT_EQ(kRenderer.CreateResource(kButton, L">gamedata\\kyr\\guielements\\button\\static_button.guielement", 0),
              Res_Ok);
    ASSERT_EQ(kButton->GetNumSoundEntries(), 2u);
    CAudio_Sound* lpClick = kButton->GetSoundEntry(0)->lpSound;
    ASSERT_NE(lpClick, nullptr);
    EXPECT_EQ(kButton->GetSoundEntry(0)->dwMessage, unsigned(Message_LButtonUp));
    EXPECT_EQ(kButton->GetSoundEntry(1)->dwMessage, unsigned(Message_MouseEnter));
    CG_Window* lpWindow = kGui.GetDesktopWindow()->AddButton(0);
    kRenderer.SetLayoutFromHandle(lpWindow, kButton);
    // Half volume is set beforehand so that the later check for 1.0 proves that playing a layout
    // sound sets the volume itself.
    lpClick->SetVolume(0.5f);
    kRenderer.InspectMessageOnControl(lpWindow, 76, 0, nullptr);
    EXPECT_EQ(lpClick->IsPlaying(), 0);
    kRenderer.InspectMessageOnControl(lpWindow, Message_LButtonUp, 0, nullptr);
    EXPECT_EQ(lpClick->IsPlaying(), 1);
    EXPECT_NEAR(lpClick->GetVolume(), 1.0f, 0.01f);
    // The sound is stopped and the renderer destroyed before the audio system goes, because the
    // layout's sounds belong to that system. TearDown then calls Destroy a second time, so Destroy
    // has to accept being repeated.
    lpClick->Stop(1);
    kRenderer.Destroy();
    kAudio.Destroy();
}

TEST_F(GuiRendererDraw, RenderTypesChooseTheBlendState)
{
    const unsigned long c = g.Add(L"Control"), st = g.Add(L"State");
    g.Link(c, 0, st);
    // The first icon hangs on the State at link 0, the normal look. Each later one hangs on the
    // icon before it, where link 0 means the next node of the chain.
    unsigned long dwPrevious = st;
    for (int iType : {0, 1, 2, 7})
    {
        const unsigned long n = g.Add(L"Bitmap: Icon"), re = g.Add(L"Rendering");
        g.Bool(n, L"active", 1).Int(re, L"rendertype", iType).Float(re, L"alpha", 1.0f).Link(n, 2, re);
        g.Link(dwPrevious, 0, n);
        dwPrevious = n;
    }
    kLayout.reset(new CG_ControlLayout);
    kLayout->CreateFromGraph(&g.kGraph);
    kHandle.Set(kLayout.get());
    TRectangle<float> kRect(0, 0, 10, 10);
    sr->Clear();
    kRenderer.RenderLayout(kHandle, kRect, 1.0f, 0, nullptr);
    std::vector<DWORD> kModes;
    // Other commands may sit in the same list, so only the blend changes are collected. The
    // recorded value is the render type plus one: types 2, 1 and 0 give 3, 2 and 1.
    for (unsigned long i = 0; i < sr->GetCommands().GetNumItems(); ++i)
        if (sr->GetCommands()[i]->dwKind == CGraphics_SpriteRenderer::RDS_BlendMode)
            kModes.push_back(sr->GetCommands()[i]->dwValue);
    // The chain is drawn from its last node: type 7 leaves the state alone.
    EXPECT_EQ(kModes, (std::vector<DWORD>{3, 2, 1}));
}
