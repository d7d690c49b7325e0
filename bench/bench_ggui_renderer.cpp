// GUI screen drawing: 200 buttons of the two-stream button layout (a
// nine-slice frame and a centred caption) drawn per frame through the
// desktop's render callback and CG_Renderer::RenderControl, then, in the
// same run, the same nine-slices and captions sent straight to the sprite
// renderer and the font. Prints frames per second of both and the ratio.
#include "bench_device.h"
#include "core_ggui_button.h"
#include "core_ggui_renderer.h"
#include "core_ggui_system.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_texture.h"
#include "core_system_init.h"

#include <cstdio>

namespace
{
const int kFrames = 100;
const int kWindows = 200;

// Both paths are timed through here, so they share the frame count and flags. The result is
// seconds per frame, which main inverts to get frames per second.
template <class F> double TimeFrames(CGraphics_System& s, F kFrame)
{
    return TimeDeviceFrames(s, kFrames, 5, BenchFrame_DeviceScene | BenchFrame_Pump | BenchFrame_ColourOnly, kFrame);
}

// lpData must be the CG_Renderer given to SetRenderCallback; it is used unchecked, so no render
// may happen while the callback is registered with a null pointer.
Result RenderCallback(CG_Window* lpWindow, unsigned long dwFlags, unsigned long dwPhase, void* lpNull, void* lpData)
{
    return static_cast<CG_Renderer*>(lpData)->RenderControl(lpWindow, dwFlags, dwPhase, lpNull);
}

// A grid of 10 columns by 20 rows with cells of 80 x 30, which fills the 800 x 600 desktop. Button
// 199 lands at 720, 570, and its size of 76 x 26 leaves a gap of 4.
float X(int i) { return static_cast<float>((i % 10) * 80); }
float Y(int i) { return static_cast<float>((i / 10) * 30); }
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    HWND hWindow = MakeWindow(L"BenchGguiRenderer", 800, 600);
    CBenchSystem s;
    if (s.Create(1, hWindow) != Res_Ok)
    {
        std::printf("no device\n");
        return 1;
    }
    CGraphics_SpriteRenderer* sr = s.GetSpriteRenderer();
    CGraphics_Texture kAtlas;
    s.CreateTexture(&kAtlas, L"textures\\kyr\\gui.dds", 0);
    CG_System kGui;
    CG_Window* lpDesktop = kGui.GetDesktopWindow();
    lpDesktop->SetPosition(0, 0, 800, 600);
    lpDesktop->SetRenderCallback(RenderCallback, nullptr);
    {
        // The renderer lives in an inner scope, so it is destroyed before the GUI system, the
        // atlas and the device it was given.
        CG_Renderer kRenderer;
        lpDesktop->SetRenderCallback(RenderCallback, &kRenderer);
        kRenderer.Create(&s, nullptr, &kGui);
        kRenderer.SetDefaultTexture(&kAtlas);
        CG_RendererLayoutHandle kButton;
        kRenderer.CreateResource(kButton, L">gamedata\\kyr\\guielements\\button\\static_button.guielement", 0);
        // In this layout stream 0 holds the frame and stream 1 the caption; the direct path
        // borrows its font and frame data from them.
        CG_RendererFont* lpCaption = static_cast<CG_RendererFont*>(kButton->GetStream(1)->lpLists[0]);
        CGraphics_Font* lpFont = lpCaption->kFont;
        if (kButton->GetNumStreams() != 2 || !lpFont)
        {
            std::printf("the button layout or its font is missing\n");
            return 1;
        }
        for (int i = 0; i < kWindows; ++i)
        {
            CG_Button* lpButton = lpDesktop->AddButton(static_cast<unsigned long>(i));
            lpButton->SetPosition(X(i), Y(i), 76, 26);
            lpButton->GetName()->Write(L"Button %d", i);
            kRenderer.SetLayoutFromHandle(lpButton, kButton);
        }
        // Time advances once, outside the measurement; neither timed path calls MoveTime, so the
        // figures cover drawing alone.
        kGui.MoveTime(0.016f);

        // The sprite renderer is cleared before and rendered after the drawing in both paths, so
        // that cost counts on both sides.
        const double fOurs = TimeFrames(s, [&] {
            sr->Clear();
            kGui.Render();
            sr->Render();
        });
        const double fDirect = TimeFrames(s, [&] {
            sr->Clear();
            const CG_RendererBitmap2x2* f = static_cast<CG_RendererBitmap2x2*>(kButton->GetStream(0)->lpLists[0]);
            SFontData kData;
            kData.dwFlags = FDF_CenterX | FDF_CenterY;
            wchar_t szCaption[32];
            // The test compares before it decrements, so the body sees 199 first and 0 last.
            for (int i = kWindows; i-- > 0;)
            {
                // Set again for each button because a caption is drawn between two frames; moving
                // it out of the loop would spare the direct path that switching.
                sr->SetTexture(kAtlas.GetTexture(), 0);
                sr->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
                sr->RenderBitmap2x2(&kAtlas, X(i), Y(i), 76, 26, f->fTextureX, f->fTextureY, 1.0f, f->fLeftWidth,
                                    f->fRightWidth, f->fTopHeight, f->fBottomHeight, f->kColor);
                lpFont->Begin();
                // Formatted inside the timed loop, so the direct path pays for building its text.
                // The longest, "Button 199", has 10 characters and fits the buffer with its
                // terminator.
                _snwprintf(szCaption, 32, L"Button %d", i);
                lpFont->RenderAligned(X(i), Y(i), 76, 26, &kData, szCaption);
                lpFont->End();
            }
            sr->Render();
        });
        std::printf("averages of %d frames of %d two-stream windows\n", kFrames, kWindows);
        // The speed is direct time over ours: 4 ms direct against 8 ms through the renderer prints
        // 0.50x.
        std::printf("renderer %8.1f fps  direct %8.1f fps  speed %.2fx the direct path (target >= 0.50x)\n",
                    1.0 / fOurs, 1.0 / fDirect, fDirect / fOurs);
        // The buttons go while the renderer and the layout handle they were given still exist.
        lpDesktop->RemoveAllControls();
    }
    return 0;
}
