// Round trips as a user makes them, in process: "Load..." a control tree
// through the real file dialog, select the button's node, drag the button 40
// pixels right with the real pointer, "Save..." as moved.guiscript; then the
// game's own reader (CG_Renderer::CreateControlTreeFromFile on a fresh
// CG_System) builds and draws the saved file: the button's pixels lie 40
// pixels right of the original's. The sample desktop layout saved again is
// placed by CreateDesktopLayout as before.
#include "plugin_gui_test_support.h"

#include "core_graphics_spriterenderer.h"
#include "core_graphics_texture.h"
#include "core_system_text.h"

using namespace guieditortest;

namespace
{
const wchar_t* const Original = L"gamedata\\kyr\\guiscripts\\test\\test_dialog.guiscript";
const std::wstring Moved = L"test_scratch\\plugin_gui\\moved.guiscript";

// Answers one file dialog with a full path (bounded).
void Answer(const std::wstring& kPath, const std::function<void()>& fCall)
{
    SDialog d;
    d.kName = kPath;
    d.Answer(fCall);
}

Result Draw(CG_Window* w, unsigned long f, unsigned long p, void* n, void* lpData)
{
    return static_cast<CG_Renderer*>(lpData)->RenderControl(w, f, p, n);
}

// Left edge of the button look's colour (the atlas's "normal" blue) drawn by
// the game's reader from a control-tree file; -1 when none is drawn.
int ButtonLeftEdge(const wchar_t* lpFile)
{
    CGraphics_System& gs = Host()->kGraphics;
    CG_System kGui;
    CG_Renderer kRenderer;
    kGui.GetDesktopWindow()->SetPosition(0, 0, 800, 600);
    kGui.GetDesktopWindow()->SetRenderCallback(Draw, &kRenderer);
    kRenderer.Create(&gs, nullptr, &kGui);
    CGraphics_Texture kAtlas;
    gs.CreateTexture(&kAtlas, L"textures\\kyr\\gui.tga", 0);
    kRenderer.SetDefaultTexture(&kAtlas);
    kRenderer.CreateControlTreeFromFile(kGui.GetDesktopWindow(), lpFile);
    kGui.MoveTime(0.016f);
    gs.SetViewport(0, 0, 800, 600);
    if (gs.Clear(0xFF000000) == Res_Ok && gs.BeginScene() == Res_Ok)
    {
        gs.GetSpriteRenderer()->Clear();
        kGui.Render();
        gs.GetSpriteRenderer()->Render();
        gs.EndScene();
    }
    const CPicture k;
    int iLeft = -1;
    for (int x = 0; x < 800 && iLeft < 0; ++x)
        for (int y = 0; y < 600; ++y)
            if (Near(k.At(x, y), 0x3060C0, 24))
            {
                iLeft = x;
                break;
            }
    kGui.GetDesktopWindow()->RemoveAllControls();
    kRenderer.Destroy();
    return iLeft;
}
} // namespace

TEST(GuiEditorRoundTrip, AButtonDraggedFortyPixelsRightIsDrawnThereByTheGamesReader)
{
    CBooted s;
    Answer(RunFolder() + L"\\" + Original,
           [&]() { s->MessageLoop_Desktop(Host()->lpToolPage->GetHwnd(), GWM_Click, CPluginSystem::Control_Load, 0); });
    CGui_NodeWorkspace* w = s->GetWorkspace(CPluginSystem::Page_Controls);
    Graph* g = w->GetGraph();
    unsigned long dwButton = 0xFFFFFFFF;
    for (unsigned long i = 0; i < g->GetNumItems(); ++i)
        if (IsNodeOfType(g->GetNode(i), L"Button"))
            dwButton = i;
    ASSERT_NE(dwButton, 0xFFFFFFFFul) << "the tree was loaded";
    w->ActivateNode(dwButton);
    ASSERT_NE(g->GetNode(dwButton)->GetUserData(), nullptr) << "the preview was built";
    s.MouseAt(80, 55);
    s->MessageLoop_Plugin(Host()->lp3DPage->GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, 0);
    for (int x = 90; x <= 120; x += 10)
    {
        s.MouseAt(x, 55);
        s->MessageLoop_Plugin(Host()->lp3DPage->GetHwnd(), WM_MOUSEMOVE, MK_LBUTTON, 0);
    }
    s->MessageLoop_Plugin(Host()->lp3DPage->GetHwnd(), WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(ScanNodeArgument_Int(g->GetNode(dwButton), L"x", 0), 60);
    DeleteFileW(Moved.c_str());
    Answer(RunFolder() + L"\\" + Moved,
           [&]() { s->MessageLoop_Desktop(Host()->lpToolPage->GetHwnd(), GWM_Click, CPluginSystem::Control_Save, 0); });
    const int iBefore = ButtonLeftEdge(Original);
    const int iAfter = ButtonLeftEdge(Moved.c_str());
    ASSERT_GE(iBefore, 0) << "the original button is drawn";
    EXPECT_EQ(iAfter, iBefore + 40);
}

TEST(GuiEditorRoundTrip, TheSampleDesktopLayoutSavedAgainIsPlacedAsBefore)
{
    CBooted s;
    s.Page(CPluginSystem::Page_DesktopLayout);
    Answer(RunFolder() + L"\\gamedata\\kyr\\guilayouts\\test.guilayout",
           [&]() { s->MessageLoop_Desktop(Host()->lpToolPage->GetHwnd(), GWM_Click, CPluginSystem::Control_Load, 0); });
    const std::wstring kSaved = L"test_scratch\\plugin_gui\\saved.guilayout";
    DeleteFileW(kSaved.c_str());
    Answer(RunFolder() + L"\\" + kSaved,
           [&]() { s->MessageLoop_Desktop(Host()->lpToolPage->GetHwnd(), GWM_Click, CPluginSystem::Control_Save, 0); });
    auto fPlace = [](const wchar_t* lpFile, std::vector<float>* lpOut) {
        TGraph<CSys_DataNode> kGraph;
        ASSERT_EQ(kGraph.LoadFromFile(lpFile, nullptr), Res_Ok);
        CG_System kGui;
        kGui.GetDesktopWindow()->SetPosition(0, 0, 1280, 1024);
        CEngine_GuiRenderer r;
        r.Create(nullptr, nullptr, &kGui, nullptr);
        ASSERT_EQ(r.CreateDesktopLayout(kGui.GetDesktopWindow(), &kGraph), Res_Ok);
        for (unsigned long i = 0; i < kGui.GetDesktopWindow()->GetNumChildren(); ++i)
        {
            CG_Window* w = kGui.GetDesktopWindow()->GetControl(i);
            lpOut->insert(lpOut->end(), {w->GetX(), w->GetY(), static_cast<float>(w->IsVisible())});
        }
        kGui.GetDesktopWindow()->RemoveAllControls();
    };
    std::vector<float> kBefore, kAfter;
    fPlace(L"gamedata\\kyr\\guilayouts\\test.guilayout", &kBefore);
    fPlace(kSaved.c_str(), &kAfter);
    ASSERT_EQ(kBefore.size(), 9u) << "three entries";
    EXPECT_EQ(kAfter, kBefore);
    EXPECT_EQ(kBefore[0], 512.0f - 150.0f) << "the centred 301-pixel dialog";
    EXPECT_EQ(kBefore[3], 1024.0f - 301.0f) << "the right-bottom entry";
    EXPECT_EQ(kBefore[8], 0.0f) << "the hidden entry";
}
