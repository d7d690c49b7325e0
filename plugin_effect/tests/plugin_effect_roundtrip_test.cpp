// The effects editor's round trip as a user makes it, in process: "Load
// Effect..." effects\fire.effect through the real menu and file dialog,
// every patch of the emitter set to cell 31 (red) in the workspace, "Save
// Effect As..." effects\fire_blue.effect through the real menu and dialog.
// Then the game's own reader builds a library effect from the saved file
// (the graph reader and CEffects_System::CreateFromMemory, as the effect
// manager does), runs it for one second and draws it: the particles show
// the new colour where the original drew the blue of cell 0.
#include "plugin_effect_test_support.h"

#include "core_graphics_spriterenderer.h"
#include "core_graphics_texture.h"

using namespace effecteditortest;

namespace
{
// One command of the File menu through the real menu and file dialog.
void MenuCommand(CBooted& b, int iDowns, const std::wstring& kPath)
{
    SDialog kDialog;
    kDialog.kName = kPath;
    bool bMenu = false;
    guitest::CDriverThread kDriver([&]() {
        bMenu = guitest::AnswerMenu(iDowns);
        if (bMenu)
            SDialog::Run(&kDialog);
    });
    b->MessageLoop_Desktop(b.Tool(), GWM_Click, CPluginSystem::Control_Menu, 0);
    InterlockedExchange(&kDialog.bDone, 1);
    EXPECT_TRUE(kDriver.Join(30000));
    EXPECT_TRUE(bMenu);
}

// The game's reader on a file; then one second of the effect drawn with the
// particle atlas. The number of reddish and of bluish pixels.
void DrawWithTheGame(const std::wstring& kFile, int* lpRed, int* lpBlue)
{
    CGraphics_System& gs = Host()->kGraphics;
    CEffects_System* fx = gs.GetEffectsSystem();
    Graph kGraph;
    ASSERT_EQ(kGraph.LoadFromFile(kFile.c_str(), nullptr), Res_Ok);
    CEffects_System::CEffects_LibraryEffect kEffect;
    fx->CreateFromMemory(&kGraph, &kEffect);
    ASSERT_GT(kEffect.GetNumEmitters(), 0u);
    CEffects_System::GameEffectNode* lpNode = nullptr;
    ASSERT_EQ(fx->Effect_Game_Add(&lpNode, &kEffect, fx->GetLayer(0), 0), Res_Ok);
    fx->Effect_Game_SetFree(lpNode);
    for (int i = 0; i < 62; ++i)
        fx->Move_Time(0.016f);
    TResourceManager<CGraphics_Texture>::THandleR kAtlas;
    gs.GetTextureManager()->CreateResource(kAtlas, L">materials\\kyr\\sfx\\particles_64x64.dds", 1024, 3);
    CGraphics_Camera kCamera;
    kCamera.LookAt(CMath_Vector3(0.0f, 2.0f, -6.0f), CMath_Vector3(0.0f, 1.5f, 0.0f));
    kCamera.SetViewport(800.0f, 600.0f);
    kCamera.SetupCamera();
    gs.SetViewport(0, 0, 800, 600);
    gs.Clear(0);
    gs.BeginScene();
    CGraphics_SpriteRenderer* sr = gs.GetSpriteRenderer();
    sr->Clear();
    sr->SetTexture(kAtlas ? static_cast<CGraphics_Texture*>(kAtlas)->GetTexture() : nullptr, 0);
    fx->Render(&kCamera, fx->GetLayer(0));
    sr->Render();
    gs.EndScene();
    gs.Present(800, 600, Host()->lp3DPage->GetHwnd());
    CPicture k;
    *lpRed = k.Count(0, 0, 800, 600, [](unsigned long c) { return ((c >> 16) & 0xFF) > (c & 0xFF) + 20; });
    *lpBlue = k.Count(0, 0, 800, 600, [](unsigned long c) { return (c & 0xFF) > ((c >> 16) & 0xFF) + 20; });
    lpNode->bAlive = 0;
    fx->Move_Time(0.016f);
    fx->Remove_Particles(fx->GetLayer(0));
    kAtlas.Destroy();
}
} // namespace

TEST(EffectRoundTrip, PatchColourChangedInTheWorkspaceReachesTheGame)
{
    const std::wstring kSaved = L"effects\\fire_blue.effect";
    DeleteFileW(kSaved.c_str());
    {
        CBooted b;
        MenuCommand(b, 2, RunFolder() + L"\\effects\\fire.effect"); // "Load Effect..."
        CGui_NodeWorkspace* w = b->GetDesigner()->GetNodeWorkspace();
        Graph* g = w->GetGraph();
        ASSERT_GT(g->GetNumItems(), 0u);
        int iPatches = 0;
        for (unsigned long i = 0; i < g->GetNumItems(); ++i)
            if (CSys_Argument* a = std::wcscmp(g->GetNode(i)->GetName()->Get(), L"Patch") == 0
                                       ? g->GetNode(i)->GetDataByName(L"patch", 0)
                                       : nullptr)
            {
                a->SetInt(31);
                ++iPatches;
            }
        ASSERT_GT(iPatches, 0);
        // The workspace tells its page that the graph changed.
        b->GetDesigner()->GuiMessageCallback(b->GetDesigner()->GetWindow()->GetHwnd(), GWM_Changed, 0, 0);
        ASSERT_NE(b->LivePreview(), nullptr);
        MenuCommand(b, 3, RunFolder() + L"\\" + kSaved); // "Save Effect As..."
    }
    ASSERT_TRUE(FileExists(kSaved));
    int iRed = 0, iBlue = 0, iOriginalRed = 0, iOriginalBlue = 0;
    DrawWithTheGame(kSaved, &iRed, &iBlue);
    DrawWithTheGame(L"effects\\fire.effect", &iOriginalRed, &iOriginalBlue);
    EXPECT_GT(iRed, 50);
    EXPECT_GT(iRed, 4 * iBlue);
    EXPECT_GT(iOriginalBlue, 4 * iOriginalRed);
    DeleteFileW(kSaved.c_str());
}
