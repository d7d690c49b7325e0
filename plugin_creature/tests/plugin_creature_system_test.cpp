// The plug-in as the editor drives it: the exports, the tool window's pages
// and buttons, the camera, the scene record and the frame read back.
#include "plugin_creature_test_support.h"

#include "core_gui_tab.h"
#include "core_gui_window.h"
#include "ulmex_kyr_environment.h"
#include "ulmex_scenedata.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

using namespace creaturetest;

namespace
{
// GetProcAddress returns an untyped pointer, so the compiler cannot check these signatures against
// the DLL; they have to be kept in step with the exports by hand.
typedef unsigned long (*VersionFunction)();
typedef Result (*TextFunction)(wchar_t*);
typedef Result (*ProcessFunction)(unsigned long, unsigned long, void*, void*);
typedef Result (*WinMsgFunction)(HWND, unsigned long, uintptr_t, intptr_t, int);

unsigned long FixedClock() { return 123456; }

// Compares each component by itself with a tolerance of 1e-4. A NaN fails, because every
// comparison with it is false.
bool Near(const CMath_Vector3& a, const CMath_Vector3& b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
}
bool Near4(const CMath_Vector4& a, float x, float y, float z, float w)
{
    return std::fabs(a.x - x) < 1e-5f && std::fabs(a.y - y) < 1e-5f && std::fabs(a.z - z) < 1e-5f &&
           std::fabs(a.w - w) < 1e-5f;
}

// The window point of a world point through the preview camera and the
// frame's world matrix.
POINT Project(CPluginSystem* s, const CMath_Vector3& p)
{
    CGraphics_Camera* c = s->GetCamera();
    // The model matrix stands on the left, so a point goes through the navigator's space first and
    // through the camera second.
    const CMath_Matrix4x4 m = s->GetModelNavigator()->GetVectorSpace()->GetModelMatrix() * c->GetCameraMatrix();
    const CMath_Vector3 q = PushInMatrix(p, m);
    POINT k;
    // Maps -1..1 to the 800 x 600 view, with y turned over because window rows count downwards. An
    // x of 0 gives 400 and a y of 0.5 gives (0.5 - 0.25) * 600 = 150. The numbers hold only while
    // the view has that size.
    k.x = static_cast<LONG>((q.x * 0.5f + 0.5f) * 800.0f);
    k.y = static_cast<LONG>((0.5f - q.y * 0.5f) * 600.0f);
    return k;
}
} // namespace

TEST(CreatureSystem, ExportsAndLife)
{
    // The path is relative, so the test depends on the current directory being the run folder.
    HMODULE h = LoadLibraryW(L"system\\plugin_creature.dll");
    ASSERT_NE(h, nullptr);
    auto fVersion = reinterpret_cast<VersionFunction>(GetProcAddress(h, "PluginGetVersion"));
    ASSERT_NE(fVersion, nullptr);
    EXPECT_EQ(fVersion(), 1u);
    const struct
    {
        const char* lpExport;
        const wchar_t* lpBegins;
    } kTexts[] = {{"PluginGetType", L"resources"},
                  {"PluginGetName", L"Creature Designer PlugIn"},
                  {"PluginGetDescription", L"Creature Designer plugin used to create/edit creatures."}};
    for (const auto& t : kTexts)
    {
        auto f = reinterpret_cast<TextFunction>(GetProcAddress(h, t.lpExport));
        ASSERT_NE(f, nullptr) << t.lpExport;
        EXPECT_EQ(f(nullptr), Res_Ok) << t.lpExport << ": a null buffer is ignored";
        // The buffer is filled with 'x' so that a matching beginning has to come from the export
        // and not from the buffer's own contents.
        std::vector<wchar_t> kBuffer(2048, L'x');
        EXPECT_EQ(f(kBuffer.data()), Res_Ok);
        const std::wstring kText(kBuffer.data());
        EXPECT_EQ(kText.compare(0, std::wcslen(t.lpBegins), t.lpBegins), 0) << t.lpExport;
        EXPECT_LT(kText.size(), 2048u);
    }
    auto fProcess = reinterpret_cast<ProcessFunction>(GetProcAddress(h, "PluginProcess"));
    auto fWinMsg = reinterpret_cast<WinMsgFunction>(GetProcAddress(h, "PluginProcessWinMsg"));
    ASSERT_NE(fProcess, nullptr);
    ASSERT_NE(fWinMsg, nullptr);
    // The order of the calls matters from here on. Messages and a delete come first, while no
    // object exists; then operation 0 creates one, and operation 1 at the end removes it.
    EXPECT_EQ(fWinMsg(nullptr, WM_MOUSEMOVE, 0, 0, 0), Res_Ok) << "no object yet";
    EXPECT_EQ(fProcess(1, 0, nullptr, nullptr), Res_Ok) << "delete without object";
    // 0x1234 is only a marker and is never dereferenced. It shows that a create call with an
    // object already present succeeds without writing to its out pointer.
    CPluginSystemInterface *lpFirst = nullptr, *lpSecond = reinterpret_cast<CPluginSystemInterface*>(0x1234);
    EXPECT_EQ(fProcess(0, 0, &lpFirst, nullptr), Res_Ok);
    EXPECT_NE(lpFirst, nullptr);
    EXPECT_EQ(fProcess(0, 0, &lpSecond, nullptr), Res_Ok);
    EXPECT_EQ(lpSecond, reinterpret_cast<CPluginSystemInterface*>(0x1234)) << "the second call leaves *out alone";
    EXPECT_EQ(fWinMsg(nullptr, WM_MOUSEMOVE, 0, 0, 1), Res_Ok) << "skip 1";
    EXPECT_EQ(fWinMsg(nullptr, WM_MOUSEMOVE, 0, 0, 0), Res_Ok);
    EXPECT_EQ(fProcess(7, 0, nullptr, nullptr), Res_Ok) << "an unknown operation";
    EXPECT_EQ(fProcess(1, 0, nullptr, nullptr), Res_Ok);
}

TEST(CreatureSystem, PagesButtonsAndLayout)
{
    CBooted s;
    CGui_Tab* lpTab = s->GetTab();
    ASSERT_NE(lpTab, nullptr);
    for (unsigned long p = 0; p < CPluginSystem::NumGraphPages; ++p)
        EXPECT_NE(s->GetWorkspace(p), nullptr) << "page " << p;
    EXPECT_EQ(s->GetCurrentTab(), 0u);
    CGui_Window* lpTool = Host()->lpToolPage;
    // Page 3 is the one case that shows the bones button. Page 1 comes after it, so the test also
    // sees the button being hidden again and not just starting hidden.
    const struct
    {
        unsigned long dwPage;
        int bBones;
    } kCases[] = {{0, 0}, {3, 1}, {1, 0}};
    for (const auto& c : kCases)
    {
        lpTab->ActivateTab(c.dwPage);
        lpTool->Resize();
        EXPECT_EQ(s->GetCurrentTab(), c.dwPage);
        CGui_Window* lpBones = lpTool->GetControl(CPluginSystem::Control_GenerateBones);
        ASSERT_NE(lpBones, nullptr);
        // IsWindowVisible also asks the parent windows, so the page 3 case needs the tool window
        // itself to be on screen.
        EXPECT_EQ(IsWindowVisible(lpBones->GetHwnd()) != 0, c.bBones != 0) << "page " << c.dwPage;
        CGui_Window* lpLoad = lpTool->GetControl(CPluginSystem::Control_Load);
        ASSERT_NE(lpLoad, nullptr);
        EXPECT_EQ(lpLoad->GetWidth(), 130);
        EXPECT_EQ(lpLoad->GetHeight(), 24);
        CGui_Window* lpLocalize = lpTool->GetControl(CPluginSystem::Control_Localize);
        RECT r0, r6;
        GetWindowRect(lpLoad->GetHwnd(), &r0);
        GetWindowRect(lpLocalize->GetHwnd(), &r6);
        // The difference of two screen positions cancels out where the tool window stands. With
        // button 6 at y 139, a distance of 137 puts the load button at y 2.
        EXPECT_EQ(r6.top - r0.top, 137) << "button 6 at y 139";
    }
    // The logic page's reference rows.
    CGui_Window* lpLogic = lpTab->GetControl(CPluginSystem::Page_Logic);
    ASSERT_NE(lpLogic, nullptr);
    // The cast is unchecked, so the control with this id has to be a grid.
    CGui_Grid* lpGrid = static_cast<CGui_Grid*>(lpLogic->GetControl(CPluginSystem::Control_Grid));
    ASSERT_NE(lpGrid, nullptr);
    EXPECT_EQ(lpGrid->GetNumColumns(), 3u);
    EXPECT_STREQ(lpGrid->GetColumnTitle(1), L"condition");
    // GetCell takes the column first and the row second: (2, 9) is the third column of the tenth
    // row.
    EXPECT_STREQ(lpGrid->GetCell(0, 0), L"Idle");
    EXPECT_STREQ(lpGrid->GetCell(1, 1), L"Should Advance Toward Target");
    EXPECT_STREQ(lpGrid->GetCell(2, 9), L"Set State: Idle");
    EXPECT_STREQ(lpGrid->GetCell(0, 7), L"Dying");
}

TEST(CreatureSystem, EscapeRestoresTheCamera)
{
    CBooted s;
    CGraphics_Camera* c = s->GetCamera();
    // Moves the camera away from its start position, otherwise the restore below could not be told
    // from doing nothing.
    c->LookAt(CMath_Vector3(5.0f, 9.0f, -4.0f), CMath_Vector3(0.0f, 0.0f, 0.0f));
    s->MessageLoop_Plugin(s.View(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(Near(c->GetPosition(), CMath_Vector3(5.0f, 9.0f, -4.0f))) << "acts on key up";
    s->MessageLoop_Plugin(s.View(), WM_KEYUP, VK_ESCAPE, 0);
    EXPECT_TRUE(Near(c->GetPosition(), CMath_Vector3(0.0f, 2.0f, 3.0f)));
    // From the position (0, 2, 3) the direction (0, -0.8, -3) leads to (0, 1.2, 0), so the
    // restored camera looks at a point 1.2 above the origin.
    const CMath_Vector3 f = c->GetFront(), e = Normalize(CMath_Vector3(0.0f, -0.8f, -3.0f));
    EXPECT_TRUE(Near(f, e));
}

TEST(CreatureSystem, SceneRecordWithAFixedClock)
{
    CBooted s;
    CPluginSystem::SetClock(&FixedClock);
    s.Frame();
    // The clock is static and shared by all systems, so it is put back right after the frame and
    // before any check.
    CPluginSystem::SetClock(nullptr);
    const SSceneRenderData& d = s->GetLastScene();
    // The clock's 123456 keeps its last four digits: 123456 mod 10000 is 3456, and divided by
    // 10000 that is 0.3456.
    EXPECT_FLOAT_EQ(d.fTime, 0.3456f);
    EXPECT_EQ(d.lpCamera, s->GetCamera());
    EXPECT_EQ(d.lpShadowCamera, s->GetCamera());
    EXPECT_EQ(d.dwWireframe, 0u);
    EXPECT_FLOAT_EQ(d.fFogStart, 1000.0f);
    EXPECT_FLOAT_EQ(d.fFogEnd, 1100.0f);
    EXPECT_TRUE(Near4(d.kFogVerticalData, 0.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(Near(d.kDiffuseDirection, Normalize(CMath_Vector3(0.0f, -0.1f, -1.0f))));
    EXPECT_TRUE(Near(d.kDiffuseColor[0], CMath_Vector3(1.0f, 1.0f, 1.0f)));
    EXPECT_TRUE(Near4(d.kAmbientColor, 0.3f, 0.3f, 0.3f, 1.0f));
    EXPECT_TRUE(Near4(d.kSpecularColor, 1.0f, 1.0f, 1.0f, 2.0f));
    // The point lights are all present but black, and they stand far from the origin, so they add
    // no light to the preview.
    for (unsigned long i = 0; i < CEngine_ModelRenderer::NumPointLights; ++i)
    {
        EXPECT_TRUE(Near4(d.kPointLightPosition[i], 1000.0f, 1000.0f, 1000.0f, 1.0f)) << i;
        EXPECT_TRUE(Near4(d.kPointLightColor[i], 0.0f, 0.0f, 0.0f, 0.0f)) << i;
        EXPECT_TRUE(Near4(d.kPointLightAttenuation[i], 1.0f, 1.0f, 1.0f, 1.0f)) << i;
    }
    EXPECT_EQ(d.dwUseLightArray, 1u);
    EXPECT_EQ(d.lpReserved0, nullptr);
    EXPECT_EQ(SceneSortsMeshes(&d), 1);
}

TEST(CreatureSystem, FrameDrawsBackgroundGridCreatureAndTexts)
{
    CBooted s;
    ASSERT_EQ(s->LoadCreatureFile(SampleCreature, 0), Res_Ok);
    // The name drawn at the top is the language's text of the creature's key.
    CSys_String* lpName = s->GetLanguage()->GetText(
        static_cast<const CDataBase_Creature*>(s->GetCreature())->GetCreatureData().szName);
    ASSERT_NE(lpName, nullptr);
    EXPECT_STREQ(lpName->Get(), L"Sample creature");
    CLevel::EntityNode* e = s->GetLevel()->GetEntity();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->IsActive(), 1);
    for (int i = 0; i < 4; ++i)
        s.Frame();
    // Above the horizon only the background.
    EXPECT_EQ(BackPixel(400, 120) , 0xBBBBBBu) << "above the horizon";
    // A grid line: the projected line x = 0 crosses the screen below the creature.
    const POINT a = Project(s.Get(), CMath_Vector3(0.0f, 0.01f, 12.0f));
    const POINT b = Project(s.Get(), CMath_Vector3(6.0f, 0.01f, 6.0f));
    // Counts pixels whose red, green and blue are equal but which are not the background's
    // 0xBBBBBB. Two pixels to either side of each point are tried as well, because Project cuts
    // off fractions and a line is thin. Of the ten pixels read, two have to be grid.
    int iGrey = 0;
    for (const POINT& p : {a, b})
        for (int dx = -2; dx <= 2; ++dx)
        {
            const unsigned long c = BackPixel(p.x + dx, p.y);
            iGrey += c != 0xBBBBBBu && ((c >> 16) & 0xFF) == ((c >> 8) & 0xFF) && (c & 0xFF) == ((c >> 8) & 0xFF);
        }
    EXPECT_GE(iGrey, 2) << "grey grid pixels at the projected lines";
    // Texts: the viewport line at the top right, shadowed ink.
    const int iBox = 175 * 18;
    EXPECT_GT(iBox - PixelsNot(620, 4, 795, 22, 0x000000, 40), 5) << "no black shadow of the texts";
    EXPECT_GT(iBox - PixelsNot(620, 4, 795, 22, 0xFFFFFF, 40), 5) << "no white ink of the texts";
}

TEST(CreatureSystem, MinimisedDrawsNothingAndAResetDeviceDrawsAgain)
{
    CBooted s;
    s.Frame();
    HWND hRoot = GetAncestor(s.View(), GA_ROOT);
    // Paint the back buffer and see that a minimised frame leaves it.
    Host()->kGraphics.Clear(0x102030);
    ShowWindow(hRoot, SW_MINIMIZE);
    EXPECT_EQ(s->Render(), Res_Ok);
    ShowWindow(hRoot, SW_RESTORE);
    // Sets the size explicitly after the restore, because the pixel positions in these tests
    // assume 800 x 600.
    SetWindowPos(hRoot, HWND_TOP, 0, 0, 800, 600, SWP_SHOWWINDOW);
    EXPECT_EQ(BackPixel(400, 120), 0x102030u) << "a minimised view presents nothing";
    // Invalidate has to come before the device update and Restore after it; only then is a frame
    // drawn and the background expected again.
    s->Invalidate();
    Host()->kGraphics.UpdateDevice();
    s->Restore();
    s.Frame();
    EXPECT_EQ(BackPixel(400, 120), 0xBBBBBBu);
}

// maps\environment_editor_neutral.txt: one ambient, its day the neutral
// light (ambient power 0.3 all day).
TEST(CreatureSystem, TheNeutralEnvironmentIsRead)
{
    CBooted s;
    CKyr_Environment* e = s->GetEnvironment();
    ASSERT_EQ(e->GetNumAmbients(), 1u);
    CKyr_Environment::CDay* d = e->GetDay(0, 0);
    ASSERT_NE(d, nullptr);
    int iFound = 0;
    // Looks the channel up by its title, so the test does not depend on the order of channels. A
    // channel may have no title, which is why the pointer is tested first. The value is read at
    // 12.0 and adds one only if it is 0.3.
    for (unsigned long i = 0; i < CKyr_Environment::CDay::NumChannels; ++i)
    {
        const wchar_t* lpTitle = CKyr_Environment::CDay::GetChannelTitle(i);
        float f = -1.0f;
        if (lpTitle && std::wcscmp(lpTitle, L"Ambient power") == 0 && d->ReadFloat(i, f, 12.0f) == Res_Ok)
            iFound += std::fabs(f - 0.3f) < 1e-4f;
    }
    EXPECT_EQ(iFound, 1) << "the day's ambient power";
}

TEST(CreatureSystem, WithoutRulesEnvironmentOrLanguageItStillStartsAndDraws)
{
    wchar_t szTemp[MAX_PATH] = L"";
    GetTempPathW(MAX_PATH, szTemp);
    const std::wstring kEmpty = std::wstring(szTemp) + L"kyr_creature_empty";
    // The result is not checked, since the folder may be left from an earlier run. A real failure
    // shows when the directory is changed below.
    CreateDirectoryW(kEmpty.c_str(), nullptr);
    const std::wstring kRun = RunFolder();
    ASSERT_TRUE(SetCurrentDirectoryW(kEmpty.c_str()));
    {
        // The inner block ends the system's life while the empty folder is still current, so
        // starting, drawing and closing all happen without the data files.
        CBooted s;
        EXPECT_EQ(s->GetRules()->GetBasicItemTemplate().GetNumItems(), 0u);
        EXPECT_EQ(s->LoadCreatureFile(L"none.creature", 0), Res_Error);
        s.Frame();
        EXPECT_EQ(BackPixel(400, 120), 0xBBBBBBu);
        EXPECT_EQ(s->CommandReloadRules(), Res_Ok);
    }
    // The current directory belongs to the whole process; without this, later tests would not find
    // files by their relative paths.
    SetCurrentDirectoryW(kRun.c_str());
}

namespace
{
typedef CEngine_EntityManager EM;

// The meshes of a tree: how many, how many with their model loaded, and the
// first loaded one of an entity at the origin (the creature's body).
struct SMeshes
{
    int iAll = 0, iLoaded = 0;
    EM::CEM_Entity_Mesh* lpBody = nullptr;
};

Result CountMesh(DWORD dwCode, EM::CEM_EntityNode* n, void* lpUser)
{
    // The code is tested before the cast, because the walk also delivers nodes that are not
    // meshes. Those are answered with Res_Ok and left uncounted.
    if (dwCode != EM::Code_Mesh)
        return Res_Ok;
    SMeshes& k = *static_cast<SMeshes*>(lpUser);
    EM::CEM_Entity_Mesh* m = static_cast<EM::CEM_Entity_Mesh*>(n);
    ++k.iAll;
    k.iLoaded += m->IsModelLoaded();
    // Only x and z have to be exactly 0, so a body raised above the ground still counts. The first
    // match is kept and later ones do not replace it.
    if (!k.lpBody && m->IsModelLoaded() && m->vsGlobal.kPosition.x == 0.0f && m->vsGlobal.kPosition.z == 0.0f)
        k.lpBody = m;
    return Res_Ok;
}

// A snapshot of the moment. lpBody points into the level and is not owned here, so it should be
// fetched again after the creature has been rebuilt.
SMeshes Meshes(CPluginSystem* s)
{
    SMeshes k;
    for (CLevel::EntityNode* e = s->GetLevel()->GetEntity(); e; e = e->lpNext)
        e->Parse(&CountMesh, &k, EM::Kind_Entity | EM::Kind_Mesh);
    return k;
}

// Frames until the condition holds, for at most 60 s (streaming and the
// models' one-second fade-in).
template <class F> bool FramesUntil(CBooted& s, F fCondition)
{
    // The unsigned difference stays right even when the tick count wraps to 0 during the wait.
    for (const DWORD dwStart = GetTickCount(); GetTickCount() - dwStart < 60000;)
    {
        // The frame comes before the test, so a condition that reads pixels sees the picture just
        // drawn.
        s.Frame();
        if (fCondition())
            return true;
        Sleep(15);
    }
    return false;
}

// Colours are laid out as 0xRRGGBB: shift 16 gives red, 8 green and 0 blue.
int Channel(unsigned long c, int iShift) { return static_cast<int>((c >> iShift) & 0xFF); }
} // namespace

// The models stream in through the host's streamer, as in the editor; the
// body then covers the middle of its front face in the skin's colour, and
// a new skin colour reaches the preview through the rebuild.
TEST(CreatureSystem, TheCreatureShowsInItsSkinColourOnceItsModelsStreamIn)
{
    CBooted s;
    ASSERT_EQ(s->LoadCreatureFile(SampleCreature, 0), Res_Ok);
    ASSERT_TRUE(FramesUntil(s, [&] {
        const SMeshes k = Meshes(s.Get());
        // Without the first half, an empty level would pass at once with 0 == 0.
        return k.iAll > 0 && k.iLoaded == k.iAll;
    })) << "the creature's models never loaded";
    const SMeshes k = Meshes(s.Get());
    ASSERT_NE(k.lpBody, nullptr);
    const CMath_AABB b = k.lpBody->hModel->GetAABB();
    // A point of the front face above the ground and off the grid's lines
    // (the grid is drawn over the scene).
    const POINT p = Project(s.Get(), CMath_Vector3(b.kMinimum.x * 0.3f + b.kMaximum.x * 0.7f,
                                                   b.kMinimum.y * 0.25f + b.kMaximum.y * 0.75f, b.kMaximum.z));
    ASSERT_TRUE(p.x > 0 && p.x < 800 && p.y > 0 && p.y < 600) << p.x << ", " << p.y;
    // Skin 120 100 80, lit: red over green over blue (the background and the
    // grid are grey).
    unsigned long c = 0;
    // The colour is awaited and not read once, because a loaded model still fades in. The skin's
    // channels lie 20 apart and a gap of more than 10 is asked for. c lives outside the lambda so
    // that a failure prints the last pixel read.
    EXPECT_TRUE(FramesUntil(s, [&] {
        c = BackPixel(p.x, p.y);
        return Channel(c, 16) > Channel(c, 8) + 10 && Channel(c, 8) > Channel(c, 0) + 10;
    })) << std::hex << c;
    Graph* g = s->GetWorkspace(CPluginSystem::Page_Design)->GetGraph();
    CPluginSystem::GraphNode* lpSkin = g->GetNode(g->GetFirstNamedNode(L"Render Skin"));
    lpSkin->GetDataByName(L"r", 0)->SetInt(0);
    lpSkin->GetDataByName(L"g", 0)->SetInt(200);
    lpSkin->GetDataByName(L"b", 0)->SetInt(0);
    // The edit reaches the screen in two steps: the rebuild takes the graph's values into the
    // creature, and the update then renews the preview from it. Both are called directly here,
    // without a page message.
    ASSERT_EQ(s->RebuildTree(CPluginSystem::Page_Design), Res_Ok);
    ASSERT_EQ(s->UpdateCreature(), Res_Ok);
    EXPECT_TRUE(FramesUntil(s, [&] {
        c = BackPixel(p.x, p.y);
        // The old skin has more red than green, so a pixel that still shows it cannot meet this
        // condition.
        return Channel(c, 8) > Channel(c, 16) + 40 && Channel(c, 8) > Channel(c, 0) + 40;
    })) << std::hex << c;
}
