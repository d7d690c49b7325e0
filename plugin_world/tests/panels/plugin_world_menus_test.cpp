// The tool window's menus: their rows and marks for a state, a real menu
// chosen under its button, the questions and file dialogs of the Edit
// commands with their effects, the layer images, the switches read back
// from their owners, "Save", and the tool window's layout and notices.
#include "plugin_world_panels_support.h"

#include <cstring>

#include "core_audio_system.h"
#include "core_graphics_system.h"
#include "core_system_init.h"
#include "core_system_timer.h"
#include "kyr_test_pluginfiles.h"
#include "ulmex_kyr_terrain.h"
#include "ulmex_kyr_terrain_heights.h"
#include "ulmex_shadowrenderer.h"
#include "ulmex_sortrenderer.h"

using namespace panelstest;

// Every case of the panels' program boots on a copy of the sample level:
// the program keeps the shared resources loaded between the boots.
const bool gbPanelsKeepResources = (KeepSharedResources() = true);

namespace
{
typedef CPluginSystem P;

const P::SMenuItem* FindItem(const std::vector<P::SMenuItem>& k, unsigned long dwID)
{
    for (const P::SMenuItem& i : k)
        if (i.dwID == dwID)
            return &i;
    return nullptr;
}

int IconOf(CPluginSystem* s, unsigned long dwMenu, unsigned long dwID)
{
    const std::vector<P::SMenuItem> k = s->BuildMenu(dwMenu);
    const P::SMenuItem* i = FindItem(k, dwID);
    return i ? i->iIcon : -100;
}

float HeightAt(CPanelsWorld& w, unsigned long x, unsigned long z)
{
    return *w.World().GetTerrainHeights()->GetHeight().GetData(x, z);
}
} // namespace

TEST(WorldMenus, TheRowsFollowTheTablesWithTheMarksOfTheMoment)
{
    CPanelsWorld kWorld(L"menus_rows");
    const std::vector<P::SMenuItem> kFile = kWorld->BuildMenu(P::Menu_File);
    ASSERT_EQ(kFile.size(), 3u);
    EXPECT_EQ(kFile[0].dwID, 3u);
    EXPECT_STREQ(kFile[0].lpCaption, L"Save");
    EXPECT_EQ(kFile[1].dwID, P::MenuSeparator);
    EXPECT_STREQ(kFile[2].lpShortcut, L"F9");
    std::vector<unsigned long> kEdit;
    for (const P::SMenuItem& i : kWorld->BuildMenu(P::Menu_Edit))
        if (i.dwID != P::MenuSeparator)
            kEdit.push_back(i.dwID);
    EXPECT_EQ(kEdit, (std::vector<unsigned long>{0,  1,  2,  3,  26, 27, 4,  25, 5,  6,  7,  8,  9,  10,
                                                 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}));
    EXPECT_EQ(IconOf(kWorld.Get(), P::Menu_Edit, 2), 119);
    EXPECT_EQ(IconOf(kWorld.Get(), P::Menu_Edit, 27), 88);
    EXPECT_EQ(IconOf(kWorld.Get(), P::Menu_Edit, 25), 90);
    EXPECT_EQ(IconOf(kWorld.Get(), P::Menu_Edit, 24), 15);
    EXPECT_TRUE(kWorld->BuildMenu(3).empty());

    // Soft particles always shows an icon; the render distance marks only
    // its current value.
    CWorldData& w = kWorld.World();
    w.SetUseSRForParticles(0);
    EXPECT_EQ(IconOf(kWorld.Get(), P::Menu_View, 33), 1);
    kWorld->ExecuteMenuCommand(P::Menu_View, 33);
    EXPECT_EQ(w.GetUseSRForParticles(), 1);
    EXPECT_EQ(IconOf(kWorld.Get(), P::Menu_View, 33), 0);
    const int iKept = sc_dRenderingDistance;
    sc_dRenderingDistance = 2;
    for (unsigned long id = 38; id <= 42; ++id)
        EXPECT_EQ(IconOf(kWorld.Get(), P::Menu_View, id), -1) << id;
    kWorld->ExecuteMenuCommand(P::Menu_View, 41);
    EXPECT_EQ(sc_dRenderingDistance, 7);
    EXPECT_EQ(IconOf(kWorld.Get(), P::Menu_View, 41), 1);
    EXPECT_EQ(IconOf(kWorld.Get(), P::Menu_View, 38), -1);
    sc_dRenderingDistance = iKept;
    // One clip-box level marked.
    kWorld->ExecuteMenuCommand(P::Menu_Statistics, 17);
    EXPECT_EQ(IconOf(kWorld.Get(), P::Menu_Statistics, 16), -1);
    EXPECT_EQ(IconOf(kWorld.Get(), P::Menu_Statistics, 17), 1);
    EXPECT_EQ(IconOf(kWorld.Get(), P::Menu_Statistics, 18), -1);
    // A toggle shows at the next opening.
    const int iTerrain = w.GetRenderTerrain();
    EXPECT_EQ(IconOf(kWorld.Get(), P::Menu_View, 6), iTerrain ? 1 : -1);
    kWorld->ExecuteMenuCommand(P::Menu_View, 6);
    EXPECT_EQ(w.GetRenderTerrain(), iTerrain ? 0 : 1);
    EXPECT_EQ(IconOf(kWorld.Get(), P::Menu_View, 6), iTerrain ? -1 : 1);
}

TEST(WorldMenus, ARealMenuOpensUnderItsButtonAndRunsTheChoice)
{
    CPanelsWorld kWorld(L"menus_real");
    const int iOverdraw = kWorld->bPixelOverdraw;
    HWND hTool = Host()->lpToolPage->GetHwnd();
    Result r = Res_Ok;
    WithAnswer([] { guitest::AnswerMenu(1, VK_RETURN, AnswerWait); },
               [&] { r = kWorld->MessageLoop_Desktop(hTool, WM_USER + 100, P::Menu_View, 0); });
    EXPECT_EQ(r, Res_Error);
    EXPECT_EQ(kWorld->bPixelOverdraw, iOverdraw ? 0 : 1);
    // Statistics: the second row is "Display Summary".
    WithAnswer([] { guitest::AnswerMenu(2, VK_RETURN, AnswerWait); },
               [&] { SendMessageW(hTool, WM_USER + 100, P::Menu_Statistics, 0); });
    EXPECT_EQ(kWorld->iStatisticsMode, 1);
    // Dismissed: nothing changes.
    WithAnswer([] { guitest::AnswerMenu(0, VK_ESCAPE, AnswerWait); },
               [&] { SendMessageW(hTool, WM_USER + 100, P::Menu_Statistics, 0); });
    EXPECT_EQ(kWorld->iStatisticsMode, 1);
}

TEST(WorldMenus, TheQuestionsActOnlyOnYes)
{
    CPanelsWorld kWorld(L"menus_questions");
    TMatrix<int>* s = kWorld->GetSectorSelection();
    *s->GetData(1, 0) = 1;
    *s->GetData(2, 1) = 1;
    kWorld.World().GetTerrainEditor()->Edit_SetHeightsTo(3.0f);
    for (int iButton : {IDNO, IDCANCEL})
    {
        AnswerWarning(iButton, [&] { kWorld->ExecuteMenuCommand(P::Menu_Edit, 26); });
        EXPECT_EQ(HeightAt(kWorld, 20, 5), 3.0f) << iButton;
    }
    const std::wstring kText = AnswerWarning(IDYES, [&] { kWorld->ExecuteMenuCommand(P::Menu_Edit, 26); });
    EXPECT_EQ(kText,
              L"This will irreversibly reset heights in the selected sectors. Are you sure you wish to proceed?");
    EXPECT_EQ(HeightAt(kWorld, 20, 5), 0.0f);
    EXPECT_EQ(HeightAt(kWorld, 40, 20), 0.0f);
    EXPECT_EQ(HeightAt(kWorld, 40, 5), 3.0f);
    AnswerWarning(IDYES, [&] { kWorld->ExecuteMenuCommand(P::Menu_Edit, 27); });
    EXPECT_EQ(HeightAt(kWorld, 40, 5), -1.0f);
    const std::wstring kErase = AnswerWarning(IDNO, [&] { kWorld->ExecuteMenuCommand(P::Menu_Edit, 2); });
    EXPECT_EQ(kErase, L"This will irreversibly erase materials on the entire map. Are you sure you wish to proceed?");
}

TEST(WorldMenus, TheExchangeCommandsResetTheTimerAlsoWhenCancelled)
{
    CPanelsWorld kWorld(L"menus_timer");
    CSys_GameTimer kTimer, *lpKept = kWorld->lpGameTimer;
    kWorld->lpGameTimer = &kTimer;
    for (unsigned long id : {5ul, 11ul, 22ul})
    {
        // A delta of the timer's own, other than the reset's 16 ms (which a
        // loaded machine may just take between two counts).
        for (int i = 0; i < 100 && (i < 2 || kTimer.GetDeltaFrame() == 16u); ++i)
            kTimer.CountFrames();
        ASSERT_NE(kTimer.GetDeltaFrame(), 16u);
        plugintest::SFileDialog kCancel; // an empty name cancels
        kCancel.Answer([&] { kWorld->ExecuteMenuCommand(P::Menu_Edit, id); });
        EXPECT_EQ(kTimer.GetDeltaFrame() == 16u, id != 5) << id;
    }
    kWorld->lpGameTimer = lpKept;
}

TEST(WorldMenus, HeightsGoOutToAFileAndComeBackIntoTheSelection)
{
    CPanelsWorld kWorld(L"menus_heights");
    TMatrix<int>* s = kWorld->GetSectorSelection();
    *s->GetData(0, 0) = 1;
    kWorld.World().GetTerrainEditor()->Edit_SetHeightsToInSelectedSectors(7.5f, s);
    wchar_t szFull[MAX_PATH];
    GetFullPathNameW((kWorld.Level().Folder() + L"\\heights.txt").c_str(), MAX_PATH, szFull, nullptr);
    plugintest::SFileDialog kSave;
    kSave.kName = szFull;
    kSave.Answer([&] { kWorld->ExecuteMenuCommand(P::Menu_Edit, 14); });
    ASSERT_TRUE(FileExists(szFull));
    *s->GetData(0, 0) = 0;
    *s->GetData(2, 1) = 1;
    plugintest::SFileDialog kLoad;
    kLoad.kName = szFull;
    kLoad.Answer([&] { kWorld->ExecuteMenuCommand(P::Menu_Edit, 12); });
    EXPECT_EQ(HeightAt(kWorld, 40, 20), 7.5f);
    EXPECT_EQ(HeightAt(kWorld, 47, 31), 7.5f); // the setting left the sector's last column and row
}

TEST(WorldMenus, TheDiffuseLayerFilesAreBlankAndSizedBySectors)
{
    CPanelsWorld kWorld(L"menus_layers");
    const std::wstring kFolder = kWorld.Level().Folder() + L"\\map_layers";
    EXPECT_EQ(kWorld->ExecuteMenuCommand(P::Menu_Edit, 24), Res_Error); // the folder is not made
    EXPECT_FALSE(FileExists(kFolder + L"\\terrain_shade.tga"));
    CreateDirectoryW(kFolder.c_str(), nullptr);
    ResizeMap(kWorld.Get(), 8, 6);
    kWorld->ExecuteMenuCommand(P::Menu_Edit, 24);
    for (const wchar_t* n : {L"\\terrain_shade.tga", L"\\terrain_shade_underground.tga"})
    {
        const STga t = ReadTga(kFolder + n);
        EXPECT_EQ(t.w, 2048u) << n;
        EXPECT_EQ(t.h, 1536u) << n;
        EXPECT_TRUE(std::all_of(t.kPixels.begin(), t.kPixels.end(), [](unsigned long p) { return p == 0; })) << n;
    }
    // Too large for a TGA side: refused, the old files stay.
    ResizeMap(kWorld.Get(), 256, 2);
    const std::vector<unsigned char> kKept = ReadBytes(kFolder + L"\\terrain_shade.tga");
    EXPECT_EQ(kWorld->ExecuteMenuCommand(P::Menu_Edit, 24), Res_Error);
    EXPECT_EQ(ReadBytes(kFolder + L"\\terrain_shade.tga"), kKept);
}

TEST(WorldMenus, TheSwitchesLandInTheirOwners)
{
    CPanelsWorld kWorld(L"menus_switches");
    CWorldData& w = kWorld.World();
    const struct
    {
        unsigned long dwID;
        unsigned long dwWidth, dwHeight;
    } kSizes[] = {{8, 1024, 512}, {9, 2048, 1024}, {10, 4096, 2048}, {11, 8192, 4096}};
    for (const auto& k : kSizes)
    {
        kWorld->ExecuteMenuCommand(P::Menu_Shadows, k.dwID);
        EXPECT_EQ(w.GetShadowRenderer()->GetWidth(), k.dwWidth) << k.dwID;
        EXPECT_EQ(w.GetShadowRenderer()->GetHeight(), k.dwHeight) << k.dwID;
    }
    kWorld->ExecuteMenuCommand(P::Menu_Shadows, 2);
    EXPECT_EQ(w.GetShadowType(), 1u);
    EXPECT_EQ(w.GetForceShadowRender(), 1);
    const int iShadows = w.GetRenderShadows();
    kWorld->ExecuteMenuCommand(P::Menu_Shadows, 0);
    EXPECT_EQ(w.GetRenderShadows(), iShadows ? 0 : 1);
    EXPECT_EQ(kWorld->lpGS->GetMaterialCreationData().dShadowType, iShadows ? 0 : 1);
    const int iNormals = kWorld->lpGS->GetMaterialCreationData().dUseNormalMaps;
    kWorld->ExecuteMenuCommand(P::Menu_View, 20);
    EXPECT_EQ(kWorld->lpGS->GetMaterialCreationData().dUseNormalMaps, iNormals ? 0 : 1);
    for (const auto& k : std::vector<std::pair<unsigned long, int>>{{0, 0}, {5, 4}, {14, 6}, {21, 7}})
    {
        kWorld->ExecuteMenuCommand(P::Menu_Statistics, k.first);
        EXPECT_EQ(kWorld->iStatisticsMode, k.second) << k.first;
    }
    const int iFlush = kWorld->lpGS->GetDriverFlushStatus();
    kWorld->ExecuteMenuCommand(P::Menu_Statistics, 4);
    EXPECT_EQ(kWorld->lpGS->GetDriverFlushStatus(), iFlush == 1 ? 0 : 1);
    const int iOverlay = kWorld->bOverlay;
    kWorld->ExecuteMenuCommand(P::Menu_View, 2);
    EXPECT_EQ(kWorld->bOverlay, iOverlay ? 0 : 1);
}

TEST(WorldMenus, SaveWritesTheLevelAndTheLocksAndExitQuits)
{
    CPanelsWorld kWorld(L"menus_save");
    const std::wstring kInfo = kWorld.Level().Path(L"editinfo.txt");
    const std::vector<unsigned char> kBefore = ReadBytes(kInfo);
    DeleteFileW(kInfo.c_str());
    DeleteFileW(kWorld.Level().Path(L"level.terrain_height").c_str());
    EXPECT_EQ(kWorld->SaveMap(nullptr), Res_Ok);
    EXPECT_EQ(ReadBytes(kInfo), kBefore);
    EXPECT_TRUE(FileExists(kWorld.Level().Path(L"level.terrain_height")));
    // "Exit" posts the quit message.
    kWorld->ExecuteMenuCommand(P::Menu_File, 5);
    MSG m;
    EXPECT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// The folder commands no menu offers, answered in the folder browser. Save
// As (4): a folder of the working folder gets the level and becomes the map
// folder; one outside it is refused with the message box; a cancelled
// browser changes nothing. Open (1), after "No" to its question, loads such
// a folder the same way. New (2) leaves no level, and a save is refused.
TEST(WorldMenus, TheFolderCommandsTakeOnlyFoldersOfTheWorkingFolder)
{
    CPanelsWorld kWorld(L"menus_folders");
    wchar_t szBase[MAX_PATH] = L"", szTemp[MAX_PATH] = L"";
    GetCurrentDirectoryW(MAX_PATH, szBase);
    GetTempPathW(MAX_PATH, szTemp);
    std::wstring kOutside = szTemp;
    while (!kOutside.empty() && kOutside.back() == L'\\')
        kOutside.pop_back();
    const std::wstring kTarget = kWorld.Level().Folder() + L"_saved", kBase = szBase;
    const std::wstring kOriginal = kWorld->GetMapFolder().Get();
    RemoveTree(kTarget);
    ASSERT_TRUE(CreateDirectoryW(kTarget.c_str(), nullptr));
    const std::wstring kWrong =
        L"You cannot save maps in folder other than maps folder in your main engine directory.";
    const std::wstring kQuestion = L"Do you wish to save existing entity before proceeding?";
    struct
    {
        unsigned long dwID;
        std::wstring kChoice;
        std::wstring kMapFolder;
        std::vector<std::wstring> kMessages;
    } kCases[] = {
        {4, L"", kOriginal, {}},
        {4, kOutside, kOriginal, {kWrong}},
        {4, kBase + L"\\" + kTarget, kTarget, {}},
        {1, L"", kTarget, {kQuestion}},
        {1, kOutside, kTarget, {kQuestion, kWrong}},
        {1, kBase + L"\\" + kOriginal, kOriginal, {kQuestion}},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.dwID << " " << std::string(c.kChoice.begin(), c.kChoice.end()));
        // A browser that never shows the choice (its tree may have listed
        // the folders while other programs made and removed theirs beside
        // them; one that takes the choice shows it within a second or two,
        // one that has not after ten seconds was seen still without it after
        // thirty) is cancelled, which changes nothing, and the command is run
        // again with a new browser.
        guitest::SFolderBrowserAnswerer kAnswer;
        for (int iTry = 0; iTry < 5; ++iTry)
        {
            kAnswer = guitest::SFolderBrowserAnswerer();
            kAnswer.lpPrompt = c.dwID == 4 ? L"Choose folder that will contain map files."
                                           : L"Choose folder that contains map files to load.";
            kAnswer.kChoice = c.kChoice;
            kAnswer.lpBoxTitle = L"WARNING!!!";
            kAnswer.iBoxButton = IDNO;
            kAnswer.dwSelectWait = 10000;
            kAnswer.bCancelUnshown = true;
            guitest::AnswerFolderBrowser(kAnswer, [&] { return kWorld->ExecuteMenuCommand(P::Menu_File, c.dwID); });
            if (c.kChoice.empty() || kAnswer.bSelectionShown)
                break;
        }
        EXPECT_TRUE(kAnswer.bAnswered);
        EXPECT_TRUE(c.kChoice.empty() || kAnswer.bSelectionShown)
            << "the browser's title never named the choice: "
            << std::string(kAnswer.kLastTitle.begin(), kAnswer.kLastTitle.end());
        EXPECT_EQ(kAnswer.kMessages, c.kMessages);
        EXPECT_STREQ(kWorld->GetMapFolder().Get(), c.kMapFolder.c_str());
        EXPECT_TRUE(kWorld.World().IsInitialized());
        wchar_t szNow[MAX_PATH] = L"";
        GetCurrentDirectoryW(MAX_PATH, szNow);
        EXPECT_EQ(std::wstring(szNow), kBase);
    }
    // Save As wrote the level and its locks; Open read them back.
    for (const wchar_t* lpFile : {L"\\level.level_data", L"\\level.terrain_height", L"\\editinfo.txt"})
        EXPECT_TRUE(FileExists(kTarget + lpFile)) << std::wstring(lpFile).c_str();
    EXPECT_EQ(ReadBytes(kTarget + L"\\editinfo.txt"), ReadBytes(kWorld.Level().Path(L"editinfo.txt")));

    const std::vector<unsigned char> kHeights = ReadBytes(kWorld.Level().Path(L"level.terrain_height"));
    EXPECT_EQ(kWorld->ExecuteMenuCommand(P::Menu_File, 2), Res_Ok);
    EXPECT_STREQ(kWorld->GetMapFolder().Get(), L"");
    EXPECT_FALSE(kWorld.World().IsInitialized());
    EXPECT_EQ(kWorld->ExecuteMenuCommand(P::Menu_File, 3), Res_Error);
    EXPECT_EQ(ReadBytes(kWorld.Level().Path(L"level.terrain_height")), kHeights);
    RemoveTree(kTarget);
}

// View id 3, which no menu offers, captures the 30 turning frames before it
// returns and leaves no capture running.
TEST(WorldMenus, TheHiddenCaptureIdWritesThirtyFramesAtOnce)
{
    const int iKeptEditor = gbEditor;
    gbEditor = 1;
    CPanelsWorld kWorld(L"menus_hidden");
    CreateDirectoryW(L"screenshots", nullptr);
    CreateDirectoryW(L"screenshots\\movie", nullptr);
    const auto Frame = [](int i) {
        wchar_t sz[64];
        _snwprintf(sz, 64, L"screenshots\\movie\\animation_%05d.tga", i);
        return std::wstring(sz);
    };
    for (int i = 0; i <= 30; ++i)
        DeleteFileW(Frame(i).c_str());
    EXPECT_EQ(kWorld->ExecuteMenuCommand(P::Menu_View, 3), Res_Ok);
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(FileExists(Frame(i))) << i;
    EXPECT_FALSE(FileExists(Frame(30)));
    EXPECT_EQ(kWorld->iAnimationFrame, -1);
    EXPECT_EQ(kWorld->iScreenshotRequest, 0);
    EXPECT_EQ(kWorld.World().GetLevel()->GetSortRenderer()->GetClipping(), 1);
    for (int i = 0; i < 30; ++i)
        DeleteFileW(Frame(i).c_str());
    gbEditor = iKeptEditor;
}

TEST(WorldMenus, HeightsZeroedInTheSelectionAreSavedAndNothingElseChanges)
{
    CPanelsWorld kWorld(L"menus_roundtrip");
    const std::wstring kHeights = kWorld.Level().Path(L"level.terrain_height");
    const std::vector<unsigned char> kBefore = ReadBytes(kHeights);
    const std::vector<unsigned char> kInfo = ReadBytes(kWorld.Level().Path(L"editinfo.txt"));
    TMatrix<int>* s = kWorld->GetSectorSelection();
    *s->GetData(0, 0) = 1;
    *s->GetData(1, 1) = 1;
    AnswerWarning(IDYES, [&] { kWorld->ExecuteMenuCommand(P::Menu_Edit, 26); });
    EXPECT_EQ(kWorld->ExecuteMenuCommand(P::Menu_File, 3), Res_Ok);
    const std::vector<unsigned char> kAfter = ReadBytes(kHeights);
    ASSERT_EQ(kAfter.size(), kBefore.size());
    ASSERT_EQ(kAfter.size(), 49u * 33u * 4u);
    // Grid point (x, z) at 4 (49 z + x): the points of sectors (0, 0) and
    // (1, 1) but their last column and row are 0, every other keeps its
    // bytes.
    for (unsigned long z = 0; z < 33; ++z)
        for (unsigned long x = 0; x < 49; ++x)
        {
            const size_t i = 4 * (49 * z + x);
            const bool bZero = (x < 16 && z < 16) || (x >= 16 && x < 32 && z >= 16 && z < 32);
            float f = 0.0f;
            std::memcpy(&f, &kAfter[i], 4);
            if (bZero)
                EXPECT_EQ(f, 0.0f) << x << " " << z;
            else
                EXPECT_TRUE(std::equal(&kAfter[i], &kAfter[i] + 4, &kBefore[i])) << x << " " << z;
        }
    EXPECT_EQ(ReadBytes(kWorld.Level().Path(L"editinfo.txt")), kInfo);
}

TEST(WorldMenus, TheToolWindowLaysOutItsRowAndAnswersItsNotices)
{
    CPanelsWorld kWorld(L"menus_layout");
    CGui_Window* lpTool = Host()->lpToolPage;
    EXPECT_EQ(kWorld->MessageLoop_Desktop(lpTool->GetHwnd(), WM_SIZE, 0, 0), Res_Ok);
    EXPECT_EQ(lpTool->GetControl(0)->GetX(), 2);
    EXPECT_EQ(lpTool->GetControl(0)->GetY(), 2);
    EXPECT_EQ(lpTool->GetControl(0)->GetHeight(), 21);
    EXPECT_EQ(lpTool->GetControl(1)->GetX(), 2 + lpTool->GetControl(0)->GetWidth());
    EXPECT_EQ(lpTool->GetControl(1)->GetWidth(), 5);
    EXPECT_EQ(lpTool->GetControl(10)->GetX() + lpTool->GetControl(10)->GetWidth(), lpTool->GetWidth() - 2);
    EXPECT_EQ(lpTool->GetControl(11)->GetY(), 24);
    EXPECT_EQ(lpTool->GetControl(11)->GetHeight(), lpTool->GetHeight() - 26);
    // A change from another control: 1, nothing refreshed; a separator's
    // click opens nothing.
    EXPECT_EQ(kWorld->MessageLoop_Desktop(lpTool->GetHwnd(), WM_USER + 106, 3, 0), Res_Ok);
    EXPECT_EQ(kWorld->MessageLoop_Desktop(lpTool->GetHwnd(), WM_USER + 100, 1, 0), Res_Error);
    EXPECT_EQ(kWorld->MessageLoop_Desktop(nullptr, WM_SIZE, 0, 0), Res_Error);
}
