// The GUI editor's preview beside the in-game GUI alone: the plug-in's
// MoveTime and Render on the "Controls" page with 200 buttons (aids off, then
// names and helpers on) beside CG_System::MoveTime, Render and the sprite
// flush of the same 200 windows in the same run; CreateDesktopLayout with
// 50 entries beside 50 bare CreateControlTreeFromFile calls; and the dialog
// source generator on 1,000 and 2,000 named nodes (linear: the time ratio
// should be near 2). Prints the ratios.
#include "bench_clock.h"
#include "kyr_test_pluginhost.h"
#include "plugin_gui_system.h"

#include "core_ggui_renderer.h"
#include "core_ggui_system.h"
#include "core_graphics_spriterenderer.h"
#include "core_system_init.h"

#include <cstdio>
#include <string>

namespace
{
// Runs three benchmarks in turn from main, each pairing a measured step with a peer or a second
// input size in the same process. The script inputs are built as text, saved by Write under
// test_scratch and loaded from there. Seconds times a lambda, and its results are scaled by 1e3 to
// print milliseconds. Speed ratios divide the peer's time by the measured time, so higher is
// better; the generator's ratio is a growth factor, so lower is better.
const int kFrames = 200;

// Builds a Desktop node and then iCount nodes of type lpEntry, whatever the 200 in the name says.
// Ten nodes fill a row: node 199 gets x = 9 * 80 = 720 and y = 19 * 30 = 570, so at 76 x 26 it
// ends at 796, 596, and 200 nodes just fit an 800 x 600 view.
std::wstring Graph200(int iCount, const wchar_t* lpEntry)
{
    // Two braces, the outer one and addgraph's, stay open here; the return closes them.
    std::wstring k =
        L"{\r\naddgraph:\r\n{\r\naddnode:\r\n{\r\naddnodedata:\r\n{\r\nname: Desktop\r\narguments: 0\r\n}\r\n}\r\n";
    for (int i = 0; i < iCount; ++i)
    {
        auto fArg = [](const wchar_t* n, const wchar_t* t, const std::wstring& v) {
            return L"addarg:\r\n{\r\nsetname: " + std::wstring(n) + L"\r\nsettype: " + t + L"\r\nsetdata: " + v +
                   L"\r\nadduserdata: 0\r\nadduserparam: 0\r\n}\r\n";
        };
        // The number after "arguments:" has to match the six fArg blocks that follow.
        k += L"addnode:\r\n{\r\naddlink: 0 0\r\naddnodedata:\r\n{\r\nname: " + std::wstring(lpEntry) +
             L"\r\narguments: 6\r\n" + fArg(L"x", L"int", std::to_wstring((i % 10) * 80)) +
             fArg(L"y", L"int", std::to_wstring((i / 10) * 30)) + fArg(L"width", L"int", L"76") +
             fArg(L"height", L"int", L"26") + fArg(L"name", L"char", L"button_" + std::to_wstring(i)) +
             fArg(L"state", L"char", L"gamedata\\kyr\\guielements\\button\\static_button.guielement") + L"}\r\n}\r\n";
    }
    return k + L"}\r\n}\r\n";
}

// Writes UTF-16 text behind a byte-order mark. The mode is binary because the text already holds
// carriage returns, and text mode would add more. A failed open returns silently, so the load that
// follows meets a missing or older file.
void Write(const wchar_t* lpPath, const std::wstring& kText)
{
    FILE* f = _wfopen(lpPath, L"wb");
    if (!f)
        return;
    const wchar_t kMark = 0xFEFF;
    fwrite(&kMark, 2, 1, f);
    fwrite(kText.data(), 2, kText.size(), f);
    fclose(f);
}

template <class F> double Seconds(int n, F&& fStep) { return SecondsPerStep(n, fStep, 5, 1); }

// lpData is the pointer given to SetRenderCallback, so that pointer must be a CG_Renderer that
// stays alive as long as the window renders.
Result PeerCallback(CG_Window* w, unsigned long f, unsigned long p, void* lpNull, void* lpData)
{
    return static_cast<CG_Renderer*>(lpData)->RenderControl(w, f, p, lpNull);
}
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    CreateDirectoryW(L"test_scratch", nullptr);
    Write(L"test_scratch\\bench_gui_editor.guiscript", Graph200(200, L"Button"));
    {
        // Declared first in this block, so the peer's GUI, renderer and atlas are destroyed before
        // the host whose device they use, and all of them before DeInitializeCore.
        CTestPluginHost kHost(800, 600);
        CGraphics_System& gs = kHost.kGraphics;
        CPluginSystem* lpSystem = new CPluginSystem;
        kHost.Boot(lpSystem);
        lpSystem->GetWorkspace(0)->LoadFromFile(L"test_scratch\\bench_gui_editor.guiscript", nullptr);
        lpSystem->_GenerateGui();
        std::printf("preview windows: %lu\n", lpSystem->GetPreview()->GetDesktopWindow()->GetNumChildren());
        // Timed before SetToggles, because the toggles are not switched back afterwards.
        const double fPlugin = Seconds(kFrames, [&] {
            lpSystem->MoveTime();
            lpSystem->Render();
        });
        lpSystem->SetToggles(0, 1, 1);
        lpSystem->GetWorkspace(0)->ActivateNode(5);
        const double fAids = Seconds(kFrames, [&] {
            lpSystem->MoveTime();
            lpSystem->Render();
        });
        kHost.ShutDown(lpSystem);
        delete lpSystem;

        // The in-game GUI alone on the same device and the same 200 windows.
        CG_System kGui;
        CG_Renderer kRenderer;
        kGui.GetDesktopWindow()->SetPosition(0, 0, 800, 600);
        kGui.GetDesktopWindow()->SetRenderCallback(PeerCallback, &kRenderer);
        kRenderer.Create(&gs, nullptr, &kGui);
        CGraphics_Texture kAtlas;
        gs.CreateTexture(&kAtlas, L"textures\\kyr\\gui.tga", 0);
        kRenderer.SetDefaultTexture(&kAtlas);
        kRenderer.CreateControlTreeFromFile(kGui.GetDesktopWindow(), L"test_scratch\\bench_gui_editor.guiscript");
        CGraphics_SpriteRenderer* sr = gs.GetSpriteRenderer();
        HWND hView = kHost.lp3DPage->GetHwnd();
        const double fPeer = Seconds(kFrames, [&] {
            kGui.MoveTime(0.016f);
            kRenderer.MoveTime(0.016f);
            gs.SetViewport(0, 0, 800, 600);
            // The && lets EndScene run only after a BeginScene that succeeded; Present runs either
            // way. Within the scene the sprite renderer is cleared first, then the windows are
            // drawn through PeerCallback, then the sprites are flushed.
            if (gs.Clear(0xFF000000) == Res_Ok && gs.BeginScene() == Res_Ok)
            {
                sr->Clear();
                kGui.Render();
                sr->Render();
                gs.EndScene();
            }
            gs.Present(800, 600, hView);
        });
        kGui.GetDesktopWindow()->RemoveAllControls();
        std::printf("preview frame, 200 controls: plug-in %.3f ms, in-game GUI %.3f ms\n", fPlugin * 1e3, fPeer * 1e3);
        // Peer time over plug-in time: 0.85 ms beside 1.00 ms prints 0.85, just on the target.
        std::printf("preview frame speed beside the in-game GUI alone: %.2f (target >= 0.85)\n", fPeer / fPlugin);
        std::printf("with names and helpers on: %.3f ms, speed %.2f\n", fAids * 1e3, fPeer / fAids);
    }

    // Desktop layouts: 50 entries beside 50 bare tree builds.
    {
        // Unlike Graph200's text this has no addgraph wrapper, so a single brace stays open until
        // the Write call below appends its partner.
        std::wstring kLayout =
            L"{\r\naddnode:\r\n{\r\naddnodedata:\r\n{\r\nname: Desktop\r\narguments: 0\r\n}\r\n}\r\n";
        for (int i = 0; i < 50; ++i)
            kLayout +=
                L"addnode:\r\n{\r\naddlink: 0 0\r\naddnodedata:\r\n{\r\nname: Layout Entry\r\narguments: 3\r\n"
                L"addarg:\r\n{\r\nsetname: guiscript\r\nsettype: char\r\nsetdata: "
                L"gamedata\\kyr\\guiscripts\\test\\test_dialog.guiscript\r\nadduserdata: 0\r\nadduserparam: 0\r\n}\r\n"
                L"addarg:\r\n{\r\nsetname: align_horizontal\r\nsettype: int\r\nsetdata: 1\r\nadduserdata: 0\r\n"
                L"adduserparam: 0\r\n}\r\naddarg:\r\n{\r\nsetname: visible\r\nsettype: bool\r\nsetdata: 1\r\n"
                L"adduserdata: 0\r\nadduserparam: 0\r\n}\r\n}\r\n}\r\n";
        Write(L"test_scratch\\bench_gui_editor.guilayout", kLayout + L"}\r\n");
        // Parsed once, outside the timing, so the layout figure leaves out the reading of the
        // .guilayout file.
        TGraph<CSys_DataNode> kGraph;
        kGraph.LoadFromFile(L"test_scratch\\bench_gui_editor.guilayout", nullptr);
        CG_System kGui;
        kGui.GetDesktopWindow()->SetPosition(0, 0, 1280, 1024);
        CEngine_GuiRenderer kOurs;
        kOurs.Create(nullptr, nullptr, &kGui, nullptr);
        // Both timed steps empty the desktop first, so each pass builds the same windows instead
        // of adding to the last pass's, and both pay for the removal.
        const double fLayout = Seconds(20, [&] {
            kGui.GetDesktopWindow()->RemoveAllControls();
            kOurs.CreateDesktopLayout(kGui.GetDesktopWindow(), &kGraph);
        });
        const double fBare = Seconds(20, [&] {
            kGui.GetDesktopWindow()->RemoveAllControls();
            for (int i = 0; i < 50; ++i)
                kOurs.CreateControlTreeFromFile(kGui.GetDesktopWindow(),
                                                L"gamedata\\kyr\\guiscripts\\test\\test_dialog.guiscript");
        });
        kGui.GetDesktopWindow()->RemoveAllControls();
        std::printf("desktop layout, 50 entries: %.3f ms, bare trees %.3f ms\n", fLayout * 1e3, fBare * 1e3);
        std::printf("desktop layout speed beside the bare trees: %.2f (target >= 0.9)\n", fBare / fLayout);
    }

    // The generator: linear in the named nodes.
    {
        CPluginSystem kSystem;
        double kTimes[2];
        for (int k = 0; k < 2; ++k)
        {
            const int n = 1000 * (k + 1);
            Write(L"test_scratch\\bench_gui_editor_gen.guiscript", Graph200(n, L"List"));
            // A new graph for each size keeps the first pass's nodes out of the second. The text
            // also holds the Desktop node, which has no name argument, so it has n + 1 nodes.
            TGraph<CSys_DataNode> kGraph;
            kGraph.LoadFromFile(L"test_scratch\\bench_gui_editor_gen.guiscript", nullptr);
            // The file holds the workspace wrapper; the graph reader finds its nodes inside.
            kTimes[k] = Seconds(
                5, [&] { kSystem._SaveCodeForGuiScriptGraph(L"test_scratch\\bench_gui_editor_gen.cpp", &kGraph); });
            std::printf("generator, %d named nodes (%lu in the graph): %.3f ms\n", n, kGraph.GetNumItems(),
                        kTimes[k] * 1e3);
        }
        // Twice the nodes should take about twice the time; quadratic work would show about 4.
        std::printf("generator time 2,000 / 1,000 nodes: %.2f (linear: about 2; target <= 2.6)\n",
                    kTimes[1] / kTimes[0]);
    }
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
