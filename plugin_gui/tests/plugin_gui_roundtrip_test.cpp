// Round trips as a user makes them, in process: "Load..." a control tree
// through the real file dialog, select the button's node, drag the button 40
// pixels right with the real pointer, "Save..." as moved.guiscript; then the
// game's own reader (CG_Renderer::CreateControlTreeFromFile on a fresh
// CG_System) builds and draws the saved file: the button's pixels lie 40
// pixels right of the original's. The sample desktop layout saved again is
// placed by CreateDesktopLayout as before.
#include "plugin_gui_drawn_tree.h"
#include "plugin_gui_test_support.h"

#include "core_graphics_spriterenderer.h"
#include "core_graphics_texture.h"
#include "core_system_text.h"

using namespace guieditortest;

namespace
{
const wchar_t* const Original = L"gamedata\\kyr\\guiscripts\\test\\test_dialog.guiscript";
const std::wstring Moved = L"test_scratch\\plugin_gui\\moved.guiscript";

// The scratch folder the saves go to (the dialog saves into a folder that
// exists only).
void MakeScratchFolder()
{
    CreateDirectoryW(L"test_scratch", nullptr);
    CreateDirectoryW(L"test_scratch\\plugin_gui", nullptr);
}

int ButtonLeftEdge(const wchar_t* lpFile) { return DrawnButtonLeftEdge(Host()->kGraphics, lpFile); }
} // namespace

TEST(GuiEditorRoundTrip, AButtonDraggedFortyPixelsRightIsDrawnThereByTheGamesReader)
{
    CBooted s;
    MakeScratchFolder();
    plugintest::AnswerFileDialog(RunFolder() + L"\\" + Original, [&]() {
        s->MessageLoop_Desktop(Host()->lpToolPage->GetHwnd(), GWM_Click, CPluginSystem::Control_Load, 0);
    });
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
    s.ViewMessage(WM_LBUTTONDOWN, MK_LBUTTON);
    for (int x = 90; x <= 120; x += 10)
    {
        s.MouseAt(x, 55);
        s.ViewMessage(WM_MOUSEMOVE, MK_LBUTTON);
    }
    s.ViewMessage(WM_LBUTTONUP);
    EXPECT_EQ(ScanNodeArgument_Int(g->GetNode(dwButton), L"x", 0), 60);
    DeleteFileW(Moved.c_str());
    plugintest::AnswerFileDialog(RunFolder() + L"\\" + Moved, [&]() {
        s->MessageLoop_Desktop(Host()->lpToolPage->GetHwnd(), GWM_Click, CPluginSystem::Control_Save, 0);
    });
    const int iBefore = ButtonLeftEdge(Original);
    const int iAfter = ButtonLeftEdge(Moved.c_str());
    ASSERT_GE(iBefore, 0) << "the original button is drawn";
    EXPECT_EQ(iAfter, iBefore + 40);
}

TEST(GuiEditorRoundTrip, TheSampleDesktopLayoutSavedAgainIsPlacedAsBefore)
{
    CBooted s;
    MakeScratchFolder();
    s.Page(CPluginSystem::Page_DesktopLayout);
    plugintest::AnswerFileDialog(RunFolder() + L"\\gamedata\\kyr\\guilayouts\\test.guilayout", [&]() {
        s->MessageLoop_Desktop(Host()->lpToolPage->GetHwnd(), GWM_Click, CPluginSystem::Control_Load, 0);
    });
    const std::wstring kSaved = L"test_scratch\\plugin_gui\\saved.guilayout";
    DeleteFileW(kSaved.c_str());
    plugintest::AnswerFileDialog(RunFolder() + L"\\" + kSaved, [&]() {
        s->MessageLoop_Desktop(Host()->lpToolPage->GetHwnd(), GWM_Click, CPluginSystem::Control_Save, 0);
    });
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
