// The material editor's shell, in-process on a stand-in host: exports,
// settings, Initialize, the windows it builds, the frame, the device
// surfaces, thumbnails, panel messages and the fragment templates.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <regex>
#include <string>

#include "kyr_test_pluginhost.h"
#include "plugin_material.h"
#include "plugin_material_test_support.h"

#include "core_graphics_system.h"
#include "core_gui_button.h"
#include "core_gui_nodeworkspace.h"
#include "core_gui_tab.h"
#include "core_gui_treeex.h"
#include "core_test_packages.h"

// The plug-in's entry points, called here directly in the test's own process. The first argument
// of PluginProcess selects the action: 0 creates the one object and hands it out through the third
// argument, 1 deletes it, and 7 shows that an unknown action does nothing.
extern "C" unsigned long PluginGetVersion();
extern "C" Result PluginGetType(wchar_t*);
extern "C" Result PluginGetName(wchar_t*);
extern "C" Result PluginGetDescription(wchar_t*);
extern "C" Result PluginProcess(unsigned long, unsigned long, void*, void*);
extern "C" Result PluginProcessWinMsg(HWND, unsigned long, uintptr_t, intptr_t, int);

namespace
{
using materialtest::ConfigPath;
using materialtest::StoredFolder;
using materialtest::StoredKey;

// Registered while the globals are initialised, so it is in place before the tests run. GoogleTest
// takes ownership of the environment, so it must not be deleted here.
const ::testing::Environment* const gpEnvironment = ::testing::AddGlobalTestEnvironment(new materialtest::CEnvironment);

// The buffer is filled with a visible character first, so an export that wrote nothing or left out
// the terminator would not pass for a correct text. Each export must also accept null and still
// report success.
std::wstring Text(Result (*lpExport)(wchar_t*))
{
    wchar_t szBuffer[2048];
    wmemset(szBuffer, L'#', 2048);
    EXPECT_EQ(Res_Ok, lpExport(szBuffer));
    EXPECT_EQ(Res_Ok, lpExport(nullptr));
    return szBuffer;
}

TEST(MaterialExports, TextsVersionAndTheOneObject)
{
    EXPECT_EQ(1u, PluginGetVersion());
    EXPECT_EQ(L"materials", Text(PluginGetType));
    EXPECT_EQ(L"Materials PlugIn", Text(PluginGetName));
    EXPECT_EQ(L"Materials plugin used to edit material properties and composition.", Text(PluginGetDescription));

    // Without an old file, the value checked at the end can only have been written by the
    // deletion.
    DeleteFileW(ConfigPath().c_str());
    EXPECT_EQ(Res_Ok, PluginProcess(1, 0, nullptr, nullptr)) << "deleting nothing";
    EXPECT_EQ(Res_Ok, PluginProcessWinMsg(nullptr, WM_SIZE, 0, 0, 0)) << "no object";
    CPluginSystemInterface* lpFirst = nullptr;
    EXPECT_EQ(Res_Ok, PluginProcess(0, 0, &lpFirst, nullptr));
    ASSERT_TRUE(lpFirst);
    EXPECT_EQ(static_cast<CPluginSystemInterface*>(glpPluginSystem), lpFirst);
    // A marker that is only compared, never followed. It must survive the second create, which
    // reports success but hands nothing out.
    CPluginSystemInterface* lpSecond = reinterpret_cast<CPluginSystemInterface*>(0x1234);
    EXPECT_EQ(Res_Ok, PluginProcess(0, 0, &lpSecond, nullptr));
    EXPECT_EQ(reinterpret_cast<CPluginSystemInterface*>(0x1234), lpSecond) << "a second create writes nothing";
    EXPECT_EQ(Res_Ok, PluginProcess(7, 0, &lpSecond, nullptr));
    EXPECT_EQ(static_cast<CPluginSystemInterface*>(glpPluginSystem), lpFirst);
    // The messages are sent with the object alive, for both values of the last argument; the
    // earlier call covered the time before it existed.
    EXPECT_EQ(Res_Ok, PluginProcessWinMsg(nullptr, WM_SIZE, 0, 0, 1));
    EXPECT_EQ(Res_Ok, PluginProcessWinMsg(nullptr, WM_SIZE, 0, 0, 0));
    EXPECT_EQ(Res_Ok, PluginProcess(1, 0, nullptr, nullptr));
    EXPECT_FALSE(glpPluginSystem);
    EXPECT_EQ(L"1", StoredKey(ConfigPath(), L"gui\\render_shader_preview")) << "saved at deletion";
}

// ---------------------------------------------------------------------------
// Settings

void WriteSettings(const char* lpCase)
{
    // Starts from no file, which is all that the case "none" wants. The other cases build a small
    // tree and save it; a name not listed below stores 1.
    DeleteFileW(ConfigPath().c_str());
    TTree<CSys_String> kTree;
    const std::string k = lpCase;
    if (k == "none")
        return;
    if (k == "gui, no key")
        kTree.CreateFolder(L"gui", 1);
    else if (k == "no gui")
        *kTree.CreateKey(L"other\\thing", 1, nullptr) = L"kept";
    else
        *kTree.CreateKey(L"gui\\render_shader_preview", 1, nullptr) = k == "zero"    ? L"0"
                                                                      : k == "abc"   ? L"abc"
                                                                      : k == "seven" ? L"7"
                                                                                     : L"1";
    // The cursor returns to the root so that the whole tree is written.
    kTree.GoToRootFolder();
    ASSERT_EQ(Res_Ok, kTree.SaveToFile(ConfigPath().c_str()));
}

TEST(MaterialSettings, ShaderPreviewSwitchIsReadAndWrittenBack)
{
    // bRead is the value after construction and lpWritten the one in the file after destruction.
    // Text that is not a number falls back to 1 rather than 0, and 7 stays 7 instead of being
    // reduced to 1.
    struct SCase
    {
        const char* lpCase;
        int bRead;
        const wchar_t* lpWritten;
    } kCases[] = {{"none", 1, L"1"}, {"gui, no key", 1, L"1"}, {"zero", 0, L"0"},
                  {"abc", 1, L"1"},  {"no gui", 1, L"1"},      {"seven", 7, L"7"}};
    for (const SCase& c : kCases)
    {
        WriteSettings(c.lpCase);
        {
            // The inner block matters: the constructor reads the settings and the destructor
            // writes them, so the file can be checked only after the block ends.
            CPluginSystem k;
            EXPECT_EQ(c.bRead, k.bRenderShaderPreview) << c.lpCase;
            EXPECT_NE(0u, k.dwImage) << c.lpCase;
            EXPECT_TRUE(k.hMemoryDC) << c.lpCase;
            // Slot 7 is the last of the eight, so its bitmap shows that the loop over the slots
            // ran to the end.
            EXPECT_TRUE(k.Thumbnails[7].Bitmap.GetHandle()) << c.lpCase;
            EXPECT_EQ(80u, k.Thumbnails[0].Bitmap.GetWidth());
            const bool bKeyThere = k.PluginConfig.GetNamedKeyFromRoot(L"gui\\render_shader_preview") != nullptr;
            if (std::string(c.lpCase) == "gui, no key")
            {
                EXPECT_TRUE(bKeyThere) << "an existing gui folder gets the empty key";
            }
            if (std::string(c.lpCase) == "no gui")
            {
                EXPECT_FALSE(bKeyThere) << "no folder is created while reading";
            }
        }
        EXPECT_EQ(c.lpWritten, StoredKey(ConfigPath(), L"gui\\render_shader_preview")) << c.lpCase;
        // The folders of the three lists are written even while the lists are empty.
        for (const wchar_t* lpList : {L"recent_models", L"recent_materials", L"recent_textures"})
            EXPECT_TRUE(StoredFolder(ConfigPath(), L"mru", lpList)) << c.lpCase;
        if (std::string(c.lpCase) == "no gui")
        {
            // Keys the editor does not know have to survive its reading and rewriting of the file.
            EXPECT_EQ(L"kept", StoredKey(ConfigPath(), L"other\\thing"));
        }
    }
}

TEST(MaterialSettings, RecentListsSurviveARun)
{
    DeleteFileW(ConfigPath().c_str());
    {
        // This object stores its lists when the block ends, and the second one reads them when it
        // is constructed.
        CPluginSystem k;
        k.DialogCommon.RecentModels.AddToList(L"models\\editor\\box.model");
        k.DialogCommon.RecentTextures.AddToList(L"textures\\noise.tga");
        k.DialogCommon.RecentTextures.AddToList(L"textures\\white.tga");
    }
    CPluginSystem k;
    EXPECT_EQ(1u, k.DialogCommon.RecentModels.GetNumEntries());
    EXPECT_EQ(0u, k.DialogCommon.RecentMaterials.GetNumEntries());
    // Added last, so it must still be the newest after the round trip.
    EXPECT_STREQ(L"textures\\white.tga", k.DialogCommon.RecentTextures.GetEntry(0));
    EXPECT_STREQ(L"textures\\noise.tga", k.DialogCommon.RecentTextures.GetEntry(1));
}

// Seeded cuts and byte changes of a stored settings file: the object
// starts with what it can read and leaves a well-formed file.
TEST(MaterialSettings, DamagedFilesGiveDefaultsAndAWellFormedFile)
{
    WriteSettings("zero");
    {
        // Running the object once over the small file produces a complete settings file, with a
        // list entry in it, as the starting point for the damage.
        CPluginSystem k;
        k.DialogCommon.RecentModels.AddToList(L"models\\a.model");
    }
    FILE* f = _wfopen(ConfigPath().c_str(), L"rb");
    ASSERT_TRUE(f);
    std::vector<unsigned char> kGood(65536);
    // Cut to the number of bytes actually read, so random positions always fall inside the file's
    // content.
    kGood.resize(fread(kGood.data(), 1, kGood.size(), f));
    fclose(f);
    // A fixed seed gives the same sequence on each run, so the round number in a failure message
    // leads back to the same damaged bytes.
    std::mt19937 kRandom(1071);
    for (int iRound = 0; iRound < 150; ++iRound)
    {
        std::vector<unsigned char> k = kGood;
        // One to six bytes are overwritten while the data still has its full length. About a third
        // of the rounds then also cut it, possibly down to nothing.
        for (int e = 1 + kRandom() % 6; e > 0; --e)
            k[kRandom() % k.size()] = static_cast<unsigned char>(kRandom());
        if (kRandom() % 3 == 0)
            k.resize(kRandom() % k.size());
        f = _wfopen(ConfigPath().c_str(), L"wb");
        // A file cut to nothing is still created, as an empty one.
        if (!k.empty())
            fwrite(k.data(), 1, k.size(), f);
        fclose(f);
        int bRead = -1;
        {
            CPluginSystem o;
            // Copied out because the object has to be gone before the file it writes can be read.
            bRead = o.bRenderShaderPreview;
            ASSERT_LE(o.DialogCommon.RecentModels.GetNumEntries(), 10u);
        }
        const std::wstring kWritten = StoredKey(ConfigPath(), L"gui\\render_shader_preview");
        // Damage may turn the switch into another number, so the test asks only that the value in
        // use is the value written back.
        ASSERT_EQ(std::to_wstring(bRead), kWritten) << "round " << iRound;
        ASSERT_TRUE(StoredFolder(ConfigPath(), L"mru", L"recent_textures")) << "round " << iRound;
    }
}

// ---------------------------------------------------------------------------
// On the stand-in host

class MaterialShell : public ::testing::Test
{
protected:
    // The host has to exist before the system that will use its parts. The page gets its size
    // here, ahead of the windows that Boot builds on it.
    void SetUp() override
    {
        DeleteFileW(ConfigPath().c_str());
        lpHost.reset(new CTestPluginHost);
        ASSERT_TRUE(lpHost->lpToolPage);
        lpHost->lpToolPage->SetPosition(0, 0, 900, 500);
        lpSystem.reset(new CPluginSystem);
    }
    void TearDown() override
    {
        // The system is missing if SetUp stopped at its ASSERT. Otherwise it is shut down and
        // deleted while the host is still there, because it holds pointers to the host's graphics,
        // console and windows.
        if (lpSystem)
            lpHost->ShutDown(lpSystem.get());
        lpSystem.reset();
        lpHost.reset();
    }
    std::unique_ptr<CTestPluginHost> lpHost;
    std::unique_ptr<CPluginSystem> lpSystem;
};

TEST_F(MaterialShell, InitializeLoadsTheResourcesAndWiresTheViewports)
{
    // Only the host's parts are handed over, so that Initialize can be called and checked by
    // itself; the tests needing windows use Boot instead.
    lpHost->Lend(lpSystem.get());
    CLogCapture kLog;
    ASSERT_EQ(Res_Ok, lpSystem->Initialize());
    CPluginSystem& s = *lpSystem;
    EXPECT_TRUE(s.LightTexture.IsValid());
    EXPECT_TRUE(s.OverdrawTexture.IsValid());
    EXPECT_TRUE(s.NoiseTexture.IsValid());
    EXPECT_TRUE(s.SkyTexture.IsValid());
    EXPECT_TRUE(s.OverlayFont.IsValid());
    EXPECT_TRUE(s.PostProcessingMaterial.IsValid());
    EXPECT_TRUE(s.SphereModel.IsValid());
    // On failure the first captured error is shown, if there is one, to name the resource.
    EXPECT_EQ(0u, kLog.Count(L"failed to load resource")) << (kLog.kErrors.empty() ? L"" : kLog.kErrors[0]);
    EXPECT_EQ(&s.AnimationSet, s.MaterialAnimation.lpAnimationSet);
    // All viewports share the same renderers, query, animation and material, and the global table
    // points at the system's own viewport objects. A viewport left unwired would show here by its
    // index.
    for (int i = 0; i < MaterialViewports; ++i)
    {
        EXPECT_EQ(&s.Viewports[i], glpViewports[i]);
        EXPECT_EQ(static_cast<unsigned long>(i), s.Viewports[i].dwIndex);
        EXPECT_EQ(&lpHost->kGraphics, s.Viewports[i].lpGraphicsSystem);
        EXPECT_EQ(&s.PolygonRenderer, s.Viewports[i].lpPolygonRenderer);
        EXPECT_EQ(&s.LineRenderer, s.Viewports[i].lpLineRenderer);
        EXPECT_EQ(&s.Query, s.Viewports[i].lpQuery);
        EXPECT_EQ(&s.MaterialAnimation, s.Viewports[i].lpMaterialAnimation);
        EXPECT_EQ(static_cast<CGraphics_Material*>(s.PostProcessingMaterial), s.Viewports[i].lpPPMaterial);
        EXPECT_EQ(&lpHost->kPostProcessor, s.Viewports[i].lpPostProcessor);
        EXPECT_EQ(&lpHost->kFrameTimer, s.Viewports[i].lpFrameTimer);
        EXPECT_EQ(&lpHost->kConsole, s.Viewports[i].lpConsole);
    }
    // Converted to the base class first, so that the comparison is between pointers to the same
    // base object.
    CSys_NodeObject* lpParent = static_cast<CSys_NodeObject*>(&s);
    EXPECT_EQ(lpParent, s.DialogMaterialTree.GetParent());
    EXPECT_EQ(lpParent, s.DialogCommon.GetParent());
    EXPECT_EQ(&s.DialogCommon, s.DialogMaterialTemplates.lpDocument);
    EXPECT_EQ(&s.PluginConfig, s.DialogCommon.lpConfig);
    EXPECT_TRUE(s.ThreadNotify.IsStarted());

    const std::wstring kLine = lpHost->kConsole.GetLine(0);
    // The version is a date and a time. A one-digit day may be padded with a space, as the
    // compiler's __DATE__ does, which is why its first character may be a space or a digit.
    EXPECT_TRUE(std::regex_match(kLine, std::wregex(L"Material Editor initialized \\(version: [A-Z][a-z]{2} [ 0-9]\\d "
                                                    L"\\d{4}, \\d\\d:\\d\\d:\\d\\d\\)")))
        << std::string(kLine.begin(), kLine.end());
    CGui_Static::SParagraph* p = lpHost->lpConsoleStatic->GetParagraph(4);
    ASSERT_TRUE(p);
    EXPECT_EQ(kLine, p->kText.Get()) << "the console was refreshed";
}

TEST_F(MaterialShell, AMissingResourceIsLoggedAndTheRestLoad)
{
    lpHost->Lend(lpSystem.get());
    // Entry 3 is the noise texture's path. It has to be replaced before Initialize, which does the
    // loading.
    lpSystem->lpResourcePaths[3] = L">textures\\no_such_noise.tga";
    CLogCapture kLog;
    lpSystem->Initialize();
    EXPECT_FALSE(lpSystem->NoiseTexture.IsValid());
    // The log gives the path without its leading mark, and exactly once.
    EXPECT_EQ(1u, kLog.Count(L"failed to load resource: textures\\no_such_noise.tga"));
    // The remaining resources must still load, so one failure may not end the loading.
    EXPECT_TRUE(lpSystem->LightTexture.IsValid());
    EXPECT_TRUE(lpSystem->OverlayFont.IsValid());
    EXPECT_TRUE(lpSystem->SphereModel.IsValid());
}

TEST_F(MaterialShell, InitializeWindowsBuildsTheHeaderAndBothTabRows)
{
    lpHost->Boot(lpSystem.get());
    CGui_Window* t = lpHost->lpToolPage;
    EXPECT_EQ(1u, t->GetRender());
    // The ids do not follow the order on screen: Edit has id 4 but stands before Tools, which has
    // id 2. Buttons with an empty text are the separators and the filler.
    struct
    {
        unsigned long dwID;
        const wchar_t* lpText;
        unsigned long dwIcon;
        unsigned long dwRender;
    } kButtons[] = {{0, L"File", 167, 0x1200001},   {1, L"", 217, 0x1000001},      {4, L"Edit", 167, 0x1200001},
                    {5, L"", 217, 0x1000001},       {2, L"Tools", 167, 0x1200001}, {3, L"", 217, 0x1000001},
                    {6, L"", 0xFFFFFFFF, 0x1200001}};
    for (const auto& b : kButtons)
    {
        CGui_Button* lpButton = t->GetButton(b.dwID);
        ASSERT_TRUE(lpButton) << b.dwID;
        // A button without a text may return null here, which is compared as an empty text.
        EXPECT_STREQ(b.lpText, lpButton->GetText().Get() ? lpButton->GetText().Get() : L"") << b.dwID;
        EXPECT_EQ(b.dwIcon, lpButton->GetIcon()) << b.dwID;
        EXPECT_EQ(b.dwRender, lpButton->GetRender()) << b.dwID;
    }
    struct SRow
    {
        unsigned long dwID;
        std::vector<std::pair<std::wstring, unsigned long>> kPages;
    } kRows[] = {{7,
                  {{L"Node Material Editor", 11},
                   {L"Material Animator", 166},
                   {L"Vertex Shader", 71},
                   {L"Pixel Shader", 72},
                   {L"PostProcessing Editor", 16},
                   {L"Vegetation", 16}}},
                 {8, {{L"Materials", 21}, {L"Nodes", 12}, {L"Templates", 11}}}};
    for (const SRow& r : kRows)
    {
        CGui_Tab* lpTab = t->GetTab(r.dwID);
        ASSERT_TRUE(lpTab) << r.dwID;
        EXPECT_EQ(0x1000001u, lpTab->GetRender());
        CGui_TabLine* lpLine = lpTab->GetTabLine();
        ASSERT_TRUE(lpLine);
        ASSERT_EQ(r.kPages.size(), lpLine->GetNumTabs()) << r.dwID;
        for (unsigned long i = 0; i < r.kPages.size(); ++i)
        {
            EXPECT_EQ(r.kPages[i].first, lpLine->GetTabData(i)->kText.Get());
            EXPECT_EQ(r.kPages[i].second, lpLine->GetTabData(i)->dwIcon);
        }
        // Adding further pages must not move the selection away from the first one.
        EXPECT_EQ(0u, lpTab->GetCurrentTab()) << "page 0 shown";
    }
    // The system's own pointer has to name the upper row, control 7, and not the row of panels in
    // control 8.
    EXPECT_EQ(t->GetTab(7), static_cast<CGui_Window*>(lpSystem->lpEditorTabs));
}

TEST_F(MaterialShell, ToolPanelTakesItsNineRectanglesAtEverySize)
{
    lpHost->Boot(lpSystem.get());
    CGui_Window* t = lpHost->lpToolPage;
    // Button widths depend on the text and its font, so they are asked for instead of written as
    // numbers.
    const int w0 = static_cast<int>(t->GetButton(0)->GetOptimalWidth());
    const int w2 = static_cast<int>(t->GetButton(2)->GetOptimalWidth());
    const int w4 = static_cast<int>(t->GetButton(4)->GetOptimalWidth());
    ASSERT_GT(w0, 0);
    ASSERT_GT(w4, 0);
    for (SIZE k : {SIZE{900, 500}, SIZE{640, 380}})
    {
        // The second size is smaller in both directions, so a control that kept its old place or
        // could only grow would fail. The new position is set first, then Resize arranges the
        // controls.
        t->SetPosition(0, 0, k.cx, k.cy);
        t->Resize();
        // Three separators of 5 pixels make up the 15. The rectangles below hold x, y, width and
        // height, not two corners. At 900 x 500 control 8 covers x from 2 to 361, and control 7
        // starts at 363 with a width of 536, ending one pixel before the page does.
        const int W = k.cx, H = k.cy, x6 = w0 + w4 + w2 + 15;
        // Left to right: File, separator, Edit, separator, Tools, separator, filler.
        const RECT kWant[9] = {
            {0, 0, w0, 21},      {w0, 0, 5, 21},          {w0 + w4 + 10, 0, w2, 21}, {w0 + w4 + 10 + w2, 0, 5, 21},
            {w0 + 5, 0, w4, 21}, {w0 + 5 + w4, 0, 5, 21}, {x6, 0, W - x6, 21},       {363, 23, W - 364, H - 25},
            {2, 23, 360, H - 25}};
        // The index in the table is the control's id, not its place from left to right.
        for (unsigned long id = 0; id < 9; ++id)
        {
            CGui_Window* c = t->GetControl(id);
            ASSERT_TRUE(c) << id;
            EXPECT_EQ(kWant[id].left, c->GetX()) << "control " << id << " at " << W << "x" << H;
            EXPECT_EQ(kWant[id].top, c->GetY()) << "control " << id;
            EXPECT_EQ(kWant[id].right, c->GetWidth()) << "control " << id;
            EXPECT_EQ(kWant[id].bottom, c->GetHeight()) << "control " << id;
        }
    }
}

TEST_F(MaterialShell, RenderDrawsThePrimaryViewOnlyWhenItCan)
{
    lpHost->Boot(lpSystem.get());
    CPluginSystem& s = *lpSystem;
    // Adds up all viewports, so a picture presented in a wrong pane is counted as well.
    auto Presented = [&] {
        unsigned long n = 0;
        for (CViewport& v : s.Viewports)
            n += v.GetNumPresented();
        return n;
    };
    // Without the materials tree: nothing.
    CGui_TreeEx* lpPanelTree = s.DialogMaterialTree.lpTree;
    ASSERT_TRUE(lpPanelTree) << "the panel made its tree";
    // The panel's own tree is set aside and put back at the end of the test, so that the shutdown
    // finds the panel as it was.
    s.DialogMaterialTree.lpTree = nullptr;
    EXPECT_EQ(Res_Ok, s.Render());
    EXPECT_EQ(0u, Presented());
    // The start's model load asked every view to redraw; count from a clear flag.
    EXPECT_EQ(1, CViewport::bRefreshAll);
    // The flag is static and shared by all viewports, so it would otherwise hide whether the
    // renders below clear it themselves.
    CViewport::bRefreshAll = 0;

    CGui_TreeEx* lpTree = lpHost->lpMainWindow->AddTreeEx(77, 0x1007B04, 0);
    ASSERT_TRUE(lpTree);
    s.DialogMaterialTree.lpTree = lpTree;
    s.Render();
    EXPECT_EQ(1u, s.Viewports[CGui_Viewport::dwPrimaryView].GetNumPresented());
    // Together with the line above this shows that no other pane was drawn.
    EXPECT_EQ(1u, Presented());
    // Pane 3 is hidden by the full-size state: it keeps its request.
    s.Viewports[3].bRefresh = 1;
    s.Render();
    EXPECT_EQ(0u, s.Viewports[3].GetNumPresented());
    // The request must stay set, or the pane would show an old picture once it becomes visible
    // again.
    EXPECT_EQ(1, s.Viewports[3].bRefresh);
    CViewport::bRefreshAll = 1;
    s.Render();
    EXPECT_EQ(0, CViewport::bRefreshAll);
    // Three renders with a tree in place, each presenting the primary view once. The request for
    // all views is cleared even though the hidden panes were not drawn.
    EXPECT_EQ(3u, Presented());

    // No device; then minimised.
    CGraphics_System* lpGS = s.lpGS;
    // Taken away for a single call; the pointer is back before the next step, which tests the
    // minimised window alone.
    s.lpGS = nullptr;
    s.Render();
    s.lpGS = lpGS;
    ShowWindow(lpHost->lpMainWindow->GetHwnd(), SW_MINIMIZE);
    s.Render();
    // Still 3, so neither the render without a device nor the minimised one presented anything.
    EXPECT_EQ(3u, Presented());
    ShowWindow(lpHost->lpMainWindow->GetHwnd(), SW_RESTORE);
    s.DialogMaterialTree.lpTree = lpPanelTree;
}

TEST_F(MaterialShell, SurfacesExistOnlyBetweenRestoreAndInvalidate)
{
    lpHost->Boot(lpSystem.get());
    CPluginSystem& s = *lpSystem;
    // Starting the editor creates no surfaces; that is left to Restore.
    EXPECT_FALSE(s.lpShaderPreviewSurface);
    EXPECT_FALSE(s.lpThumbnailSurface);
    ASSERT_EQ(Res_Ok, s.Restore());
    ASSERT_TRUE(s.lpShaderPreviewSurface);
    ASSERT_TRUE(s.lpThumbnailSurface);
    D3DSURFACE_DESC d;
    s.lpShaderPreviewSurface->GetDesc(&d);
    EXPECT_EQ(128u, d.Width);
    EXPECT_EQ(128u, d.Height);
    EXPECT_EQ(D3DFMT_X8R8G8B8, d.Format);
    // A surface in system memory can be read by the processor, while the thumbnail surface below
    // lives in the default pool.
    EXPECT_EQ(D3DPOOL_SYSTEMMEM, d.Pool);
    s.lpThumbnailSurface->GetDesc(&d);
    EXPECT_EQ(80u, d.Width);
    EXPECT_EQ(D3DFMT_X8R8G8B8, d.Format);
    EXPECT_EQ(D3DPOOL_DEFAULT, d.Pool);
    // Equal pointers after the second call show that Restore does not create a new surface over an
    // existing one, which would lose the reference to the first.
    IDirect3DSurface9* lpKept = s.lpThumbnailSurface;
    s.Restore();
    EXPECT_EQ(lpKept, s.lpThumbnailSurface) << "a second Restore keeps them";
    // Direct3D 9 cannot reset a device while default pool resources exist, so Invalidate has to
    // let go of them beforehand.
    EXPECT_EQ(Res_Ok, s.Invalidate());
    EXPECT_FALSE(s.lpShaderPreviewSurface);
    EXPECT_FALSE(s.lpThumbnailSurface);
}

// A 512 x 512 texture in four coloured quarters, written as a TGA.
std::wstring WriteQuarters(const wchar_t* lpName)
{
    // The parent must be created before the child. If the folders are already there the calls
    // fail, which does no harm.
    CreateDirectoryW(L"tests", nullptr);
    CreateDirectoryW(L"tests\\material", nullptr);
    const std::wstring kPath = std::wstring(L"tests\\material\\") + lpName;
    // A TGA header takes 18 bytes, followed by four bytes per pixel.
    std::vector<unsigned char> k(18 + 512 * 512 * 4);
    // Uncompressed true colour, with the sizes stored low byte first: 0 + 2 * 256 = 512. The last
    // byte sets eight alpha bits and puts the first row at the top, so the quarters are not upside
    // down.
    k[2] = 2, k[12] = 0, k[13] = 2, k[14] = 0, k[15] = 2, k[16] = 32, k[17] = 0x28;
    const unsigned long kColors[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00}; // TL, TR, BL, BR
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x)
        {
            // Each comparison counts as 0 or 1. At x = 10 and y = 300 the index is 1 * 2 + 0 = 2,
            // the bottom left colour.
            const unsigned long c = kColors[(y >= 256) * 2 + (x >= 256)];
            unsigned char* p = &k[18 + (y * 512 + x) * 4];
            // The file stores blue, green, red and alpha in that order, so the colour is written
            // from its lowest byte up.
            p[0] = c & 0xFF, p[1] = (c >> 8) & 0xFF, p[2] = (c >> 16) & 0xFF, p[3] = 255;
        }
    FILE* f = _wfopen(kPath.c_str(), L"wb");
    fwrite(k.data(), 1, k.size(), f);
    fclose(f);
    return kPath;
}

unsigned long BitmapPixel(CGui_Bitmap& b, int x, int y)
{
    BITMAPINFO kInfo = {};
    kInfo.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    kInfo.bmiHeader.biWidth = 80;
    // A negative height asks for the rows from top to bottom, so that y * 80 + x finds the pixel;
    // a positive one would turn the picture over.
    kInfo.bmiHeader.biHeight = -80;
    kInfo.bmiHeader.biPlanes = 1;
    kInfo.bmiHeader.biBitCount = 32;
    std::vector<unsigned long> k(80 * 80);
    HDC h = GetDC(nullptr);
    GetDIBits(h, b.GetHandle(), 0, 80, k.data(), &kInfo, DIB_RGB_COLORS);
    ReleaseDC(nullptr, h);
    // The top byte of a 32-bit pixel holds no colour and is masked off before comparing.
    return k[y * 80 + x] & 0xFFFFFF;
}

TEST_F(MaterialShell, ThumbnailsShowTheTextureScaledOnce)
{
    lpHost->Boot(lpSystem.get());
    CPluginSystem& s = *lpSystem;
    const std::wstring kPath = WriteQuarters(L"quarters.tga");
    TResourceManager<CGraphics_Texture>::THandleR hTexture;
    ASSERT_EQ(Res_Ok, lpHost->kGraphics.GetTextureManager()->CreateResource(hTexture, (L">" + kPath).c_str(), 0, 3));
    ASSERT_TRUE(hTexture.IsValid());
    // There is no surface to draw into yet. The slot's name has to stay empty after this failure,
    // because a name already set would make the later call skip the copying.
    EXPECT_EQ(Res_Error, s.CreateBitmapFromTexture(hTexture, 2)) << "before the first Restore";
    EXPECT_STREQ(L"", s.Thumbnails[2].Name);
    EXPECT_EQ(Res_Error, s.CreateBitmapFromTexture(nullptr, 2));

    s.Restore();
    ASSERT_EQ(Res_Ok, s.CreateBitmapFromTexture(hTexture, 2));
    // The name is what the slot remembers in order to recognise the same texture next time.
    EXPECT_STREQ(hTexture->GetName(), s.Thumbnails[2].Name);
    struct
    {
        int x, y;
        unsigned long dwColor;
    } kProbes[] = {{20, 20, 0xFF0000}, {60, 20, 0x00FF00}, {20, 60, 0x0000FF}, {60, 60, 0xFFFF00}};
    // The probes are the centres of the quarters, far from the edges where scaling mixes colours.
    // One thumbnail pixel covers 512 / 80 = 6.4 texels, so (20, 20) lies near texel (128, 128).
    for (const auto& p : kProbes)
        EXPECT_EQ(p.dwColor, BitmapPixel(s.Thumbnails[2].Bitmap, p.x, p.y)) << p.x << "," << p.y;

    // The texture changes; the same name in the same slot copies nothing.
    D3DLOCKED_RECT kLocked;
    ASSERT_TRUE(SUCCEEDED(hTexture->GetTexture()->LockRect(0, &kLocked, nullptr, 0)));
    // Filled row by row, since the distance between rows in a locked texture may be larger than
    // 512 * 4 bytes. The texture turns white but keeps its name.
    for (int y = 0; y < 512; ++y)
        memset(static_cast<unsigned char*>(kLocked.pBits) + y * kLocked.Pitch, 0xFF, 512 * 4);
    hTexture->GetTexture()->UnlockRect(0);
    EXPECT_EQ(Res_Ok, s.CreateBitmapFromTexture(hTexture, 2));
    // Still the old red: the slot goes by the name and does not notice changed pixels.
    EXPECT_EQ(0xFF0000u, BitmapPixel(s.Thumbnails[2].Bitmap, 20, 20));
    // Another slot copies the new pixels.
    EXPECT_EQ(Res_Ok, s.CreateBitmapFromTexture(hTexture, 5));
    EXPECT_EQ(0xFFFFFFu, BitmapPixel(s.Thumbnails[5].Bitmap, 20, 20));
    // The slots run from 0 to 7, so 8 is the first index refused.
    EXPECT_EQ(Res_Error, s.CreateBitmapFromTexture(hTexture, 8));
    // The handle is released while the host's graphics system still exists.
    hTexture.Destroy();
    DeleteFileW(kPath.c_str());
}

TEST_F(MaterialShell, PanelMessagesReachTheTreeOnlyFromTheirSenders)
{
    CPluginSystem& s = *lpSystem;
    CSys_NodeObject kStranger;
    // Only type 1 from the common dialog or the nodes panel updates the tree. The other types, the
    // tree panel itself, an unknown sender and no sender at all are accepted but cause no update.
    struct
    {
        CSys_NodeObject* lpSender;
        unsigned long dwType;
        unsigned long dwUpdates;
    } kCases[] = {
        {&s.DialogCommon, 1, 1}, {&s.DialogMaterialNodes, 1, 1}, {&s.DialogCommon, 2, 0},       {&s.DialogCommon, 3, 0},
        {&s.DialogCommon, 4, 0}, {&s.DialogMaterialNodes, 2, 0}, {&s.DialogMaterialTree, 1, 0}, {&kStranger, 1, 0},
        {nullptr, 1, 0}};
    for (const auto& c : kCases)
    {
        // The counter runs on from case to case, so each case looks at the difference.
        const unsigned long dwBefore = s.DialogMaterialTree.dwTreeUpdates;
        EXPECT_EQ(Res_Ok, s.HandleMessage(c.lpSender, c.dwType, 1, nullptr));
        EXPECT_EQ(c.dwUpdates, s.DialogMaterialTree.dwTreeUpdates - dwBefore) << c.dwType;
    }
    EXPECT_EQ(Res_Error, s.ReceiveMessage(nullptr, 0));
    EXPECT_EQ(Res_Ok, s.PrintDocument(nullptr, L"x"));
}

// ---------------------------------------------------------------------------
// Fragments

void WriteFile(const std::wstring& kPath, const std::string& kText)
{
    // Binary mode keeps the line ends just as the text gives them.
    FILE* f = _wfopen(kPath.c_str(), L"wb");
    ASSERT_TRUE(f);
    fwrite(kText.data(), 1, kText.size(), f);
    fclose(f);
}

// Type, description and node type vary, while the name inside is x every time, so the loaded
// fragments can be told apart only by their file names. Each has one input, colour with icon 3,
// and one output, result with icon 4.
std::string Fragment(const char* lpType, const char* lpDesc, int iNodeType)
{
    char sz[1024];
    std::snprintf(
        sz, sizeof sz,
        "{\r\naddfragment:\r\n{\r\ntype: %s\r\nfolder: test\r\nname: x\r\ndesc: %s\r\n}\r\n"
        "addpanel:\r\n{\r\ntitle: x\r\nnodetype: %d\r\naddin:\r\n{\r\nicon: 3\r\ntext: colour\r\n}\r\n"
        "addout:\r\n{\r\nicon: 4\r\ntext: result\r\n}\r\n}\r\n}\r\nvoid f(\r\nout float4 r : #\r\n)\r\n{\r\n}\r\n",
        lpType, lpDesc, iNodeType);
    return sz;
}

TEST_F(MaterialShell, FragmentTemplatesPerTypeWithoutDuplicatesOnReload)
{
    lpHost->Lend(lpSystem.get());
    CPluginSystem& s = *lpSystem;
    const std::wstring kRoot = materialtest::TempFolder() + L"plugin_material_fragments";
    CreateDirectoryW(kRoot.c_str(), nullptr);
    CreateDirectoryW((kRoot + L"\\sub").c_str(), nullptr);
    // Of the six files four must be found: those ending in .fx, whether in the root, in the
    // subfolder, damaged or locked. The extension .fxx begins the same way and must still be
    // passed over, as must .txt.
    WriteFile(kRoot + L"\\a_pixel.fx", Fragment("pshader", "pixel one", 2));
    WriteFile(kRoot + L"\\sub\\b_sampler.fx", Fragment("sampler", "a sampler", 4));
    WriteFile(kRoot + L"\\c.fxx", Fragment("base", "never", 1));
    WriteFile(kRoot + L"\\d.txt", Fragment("base", "never", 1));
    WriteFile(kRoot + L"\\e_damaged.fx", "{\r\naddfragment:\r\n{\r\ntype: vmodifier\r\n\x01\x02{{{");
    WriteFile(kRoot + L"\\f_locked.fx", Fragment("generator", "locked", 3));
    // Held open without sharing: the walk cannot read it.
    HANDLE hLocked =
        CreateFileW((kRoot + L"\\f_locked.fx").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // If the file were not really held open, the locked case below would pass without testing
    // anything.
    ASSERT_NE(INVALID_HANDLE_VALUE, hLocked);

    CGui_NodeWorkspace* lpWorkspace = lpHost->lpMainWindow->AddNodeWorkspace(90, 0x1007B04, 0);
    ASSERT_TRUE(lpWorkspace);
    s.lpNodeWorkspace = lpWorkspace;
    // Only a pointer is given, so kRoot has to stay unchanged through both calls of InitFragments.
    s.lpFragmentFolder = kRoot.c_str();
    // The workspace brings templates of its own. They are counted first so that the checks can
    // start behind them.
    const unsigned long dwOwn = lpWorkspace->GetFragment()->GetNumItems();
    ASSERT_EQ(Res_Ok, s.InitFragments());
    TPArray<CGraphics_FragmentData>* lpList = lpHost->kGraphics.GetFragmentList();
    ASSERT_EQ(4u, lpList->GetNumItems());
    // Looked up by name, so the order in which the folder walk finds the files does not matter.
    std::map<std::wstring, CGraphics_FragmentData*> kByName;
    for (unsigned long i = 0; i < lpList->GetNumItems(); ++i)
        kByName[(*lpList)[i]->kFileName.Get()] = (*lpList)[i];
    for (const wchar_t* lpName : {L"a_pixel.fx", L"b_sampler.fx", L"e_damaged.fx", L"f_locked.fx"})
        EXPECT_TRUE(kByName.count(lpName)) << "an entry for every .fx file, readable or not";

    auto* lpTemplates = lpWorkspace->GetFragment();
    // Checked before the entries from dwOwn on are read; one template is expected for each listed
    // fragment.
    ASSERT_EQ(dwOwn + 4, lpTemplates->GetNumItems());
    std::map<std::wstring, CGui_Workspace2::CFragmentItem*> kTemplates;
    for (unsigned long i = dwOwn; i < lpTemplates->GetNumItems(); ++i)
        kTemplates[(*lpTemplates)[i]->kTitle.Get()] = (*lpTemplates)[i];
    CGui_Workspace2::CFragmentItem* a = kTemplates[L"a_pixel.fx"];
    // Looking up a missing name in the map adds a null entry, so this check has to come before the
    // first use of a.
    ASSERT_TRUE(a);
    EXPECT_STREQ(L"pixel one", a->kDescription.Get());
    EXPECT_EQ(85u, a->dwIcon);
    EXPECT_EQ(0u, a->dwType);
    // The node type written into the file, 2, arrives as the subtype, while the icon follows from
    // the fragment's type: 85 for pshader here and 199 for sampler below.
    EXPECT_EQ(2u, a->dwSubType);
    ASSERT_EQ(1u, a->kInputs.GetNumItems());
    EXPECT_STREQ(L"colour", a->kInputs[0]->kText.Get());
    EXPECT_EQ(3u, a->kInputs[0]->dwIcon);
    ASSERT_EQ(1u, a->kOutputs.GetNumItems());
    EXPECT_STREQ(L"result", a->kOutputs[0]->kText.Get());
    ASSERT_TRUE(kTemplates[L"b_sampler.fx"]);
    EXPECT_EQ(199u, kTemplates[L"b_sampler.fx"]->dwIcon);
    ASSERT_TRUE(kTemplates[L"f_locked.fx"]) << "an unreadable file keeps its template";

    // Unlocked before the reload, which can now read every file, and before the file is deleted at
    // the end.
    CloseHandle(hLocked);
    ASSERT_EQ(Res_Ok, s.InitFragments());
    // The second run must replace its earlier four templates, leaving the workspace's own ones in
    // place.
    EXPECT_EQ(dwOwn + 4, lpTemplates->GetNumItems()) << "a reload adds no duplicates";
    EXPECT_EQ(4u, lpList->GetNumItems());
    // The workspace belongs to the host's window and was set here by hand, so the pointer is taken
    // back before the fixture shuts down.
    s.lpNodeWorkspace = nullptr;
    for (const wchar_t* lpName :
         {L"\\a_pixel.fx", L"\\sub\\b_sampler.fx", L"\\c.fxx", L"\\d.txt", L"\\e_damaged.fx", L"\\f_locked.fx"})
        DeleteFileW((kRoot + lpName).c_str());
    // Windows removes only empty folders, so the files go first, then the subfolder, then the
    // root.
    RemoveDirectoryW((kRoot + L"\\sub").c_str());
    RemoveDirectoryW(kRoot.c_str());
}

TEST_F(MaterialShell, TheSampleFragmentLibraryLoads)
{
    lpHost->Boot(lpSystem.get());
    TPArray<CGraphics_FragmentData>* lpList = lpHost->kGraphics.GetFragmentList();
    ASSERT_TRUE(lpList);
    // A lower bound, so the test still holds when fragments are added to the library.
    EXPECT_GE(lpList->GetNumItems(), 10u);
}
} // namespace
