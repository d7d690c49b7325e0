// The lens-flare editor's round trip as a user makes it, in process:
// "Load..." effects\flares\sample.flare through the real button and file
// dialog, the glow's width tripled in the workspace, "Save..." as
// effects\flares\sample_wide.flare. The game's flare definition
// (CEffects_Flare from the saved file's graph) drawn by CKyr_FlareRenderer
// at the origin covers a wider disc than the original.
#include "plugin_flare_test_support.h"

#include "core_graphics_spriterenderer.h"
#include "core_graphics_texture.h"

using namespace flareeditortest;

namespace
{
// The bright pixels of a flare file drawn by the game at the origin.
int DrawnByTheGame(const std::wstring& kFile)
{
    CGraphics_System& gs = Host()->kGraphics;
    Graph kGraph;
    EXPECT_EQ(kGraph.LoadFromFile(kFile.c_str(), nullptr), Res_Ok);
    CEffects_System::CEffects_Flare kFlare;
    kFlare.SetGraphicsSystem(&gs);
    EXPECT_EQ(kFlare.CreateFromMemory(&kGraph), Res_Ok);
    TResourceManager<CGraphics_Texture>::THandleR kTextures[3];
    const wchar_t* const kNames[3] = {L">textures\\lens_flares\\lens_mansec.tga",
                                      L">textures\\lens_flares\\lens_streaks.tga",
                                      L">textures\\lens_flares\\lens_glows.tga"};
    for (int i = 0; i < 3; ++i)
        gs.GetTextureManager()->CreateResource(kTextures[i], kNames[i], 1024, 3);
    CGraphics_Camera kCamera;
    kCamera.LookAt(CMath_Vector3(0.0f, 10.0f, -10.0f), CMath_Vector3(0.0f, 0.0f, 0.0f));
    kCamera.SetViewport(800.0f, 600.0f);
    kCamera.SetupCamera();
    CKyr_FlareRenderer kRenderer;
    kRenderer.Create(&gs);
    kRenderer.AddFlare(CMath_Vector3(0.0f, 0.0f, 0.0f), &kFlare, 1.0f);
    gs.SetViewport(0, 0, 800, 600);
    gs.Clear(0);
    gs.BeginScene();
    gs.GetSpriteRenderer()->Clear();
    kRenderer.Render(&kCamera, kTextures[0], kTextures[1], kTextures[2]);
    gs.GetSpriteRenderer()->Render();
    gs.EndScene();
    gs.Present(800, 600, Host()->lp3DPage->GetHwnd());
    for (auto& k : kTextures)
        k.Destroy();
    return BrightPixels(200, 100, 600, 500, 60);
}
} // namespace

TEST(FlareRoundTrip, WiderGlowSavedInTheEditorIsWiderInTheGame)
{
    const std::wstring kSaved = L"effects\\flares\\sample_wide.flare";
    DeleteFileW(kSaved.c_str());
    {
        CBooted b;
        AnswerFileDialog(RunFolder() + L"\\effects\\flares\\sample.flare",
                         [&] { b->MessageLoop_Desktop(b.Tool(), GWM_Click, CPluginSystem::Control_Load, 0); });
        Graph* g = b->GetNodeWorkspace()->GetGraph();
        const unsigned long dwGlow = g->GetFirstNamedNode(L"Glow");
        ASSERT_NE(dwGlow, CoreGraph::EmptyLink);
        CSys_Argument* a = g->GetNode(dwGlow)->GetDataByName(L"width", 0);
        ASSERT_NE(a, nullptr);
        a->SetFloat(a->GetFloat() * 3.0f);
        b->MessageLoop_Desktop(b.Tool(), GWM_Changed, CPluginSystem::Control_Workspace, 0);
        EXPECT_FLOAT_EQ(b->GetEditedFlare()->kGlows[0]->fWidth, 0.6f);
        AnswerFileDialog(RunFolder() + L"\\" + kSaved,
                         [&] { b->MessageLoop_Desktop(b.Tool(), GWM_Click, CPluginSystem::Control_Save, 0); });
    }
    ASSERT_NE(GetFileAttributesW(kSaved.c_str()), INVALID_FILE_ATTRIBUTES);
    const int iWide = DrawnByTheGame(kSaved), iOriginal = DrawnByTheGame(L"effects\\flares\\sample.flare");
    EXPECT_GT(iOriginal, 50);
    EXPECT_GT(iWide, iOriginal * 3 / 2);
    DeleteFileW(kSaved.c_str());
}
