// The shell: the library exports, the initialisation line, page switches and
// window links, the progress demonstration on core's timer clock, the mouse
// step, the minimised view and the statistics lines read back from the device.
#include "plugin_gui_test_support.h"

#include "core_ggui_progress.h"
#include "core_system_console.h"
#include "core_system_timer.h"

#include <algorithm>

using namespace guieditortest;

namespace
{
// These signatures must be kept equal to the library's exports by hand: GetProcAddress returns an
// untyped pointer, so neither compiler nor loader notices a wrong parameter list.
typedef unsigned long (*VersionFn)();
typedef Result (*TextFn)(wchar_t*);
typedef Result (*ProcessFn)(unsigned long, unsigned long, void*, void*);
typedef Result (*WinMsgFn)(HWND, unsigned long, uintptr_t, intptr_t, int);

template <class F> F Proc(HMODULE h, const char* lpName)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(h, lpName)));
}

// Milliseconds shown by the tests' clock. A test sets the value, and core's timer reads it through
// TestClock once SetTimerClock has installed that function.
unsigned long gdwClock = 0;
unsigned long TestClock() { return gdwClock; }

std::wstring ButtonAndWindowControls()
{
    CGraphText g;
    const unsigned long d = g.Add(L"Desktop", {});
    g.Add(L"Button", {Int(L"x", 100), Int(L"y", 50), Int(L"width", 120), Int(L"height", 30), Text(L"name", L"ok")}, d);
    g.Add(L"Window", {Int(L"x", 300), Int(L"y", 200), Int(L"width", 80), Int(L"height", 40), Text(L"name", L"-w")}, d);
    return g.SaveAsWorkspace(L"test_scratch\\plugin_gui\\shell_controls.guiscript");
}
} // namespace

// PluginProcess takes 0 to create and 1 to delete, and the library holds one object at a time. The
// order of the calls is the test: a message before there is an object, create, create again,
// messages, delete, delete again.
TEST(GuiEditorShell, ExportsAnswerTheirTextsAndProcessCreatesOneObject)
{
    HMODULE h = LoadLibraryW(L"system\\plugin_gui.dll");
    ASSERT_NE(h, nullptr);
    auto fVersion = Proc<VersionFn>(h, "PluginGetVersion");
    auto fType = Proc<TextFn>(h, "PluginGetType");
    auto fName = Proc<TextFn>(h, "PluginGetName");
    auto fDescription = Proc<TextFn>(h, "PluginGetDescription");
    auto fProcess = Proc<ProcessFn>(h, "PluginProcess");
    auto fWinMsg = Proc<WinMsgFn>(h, "PluginProcessWinMsg");
    ASSERT_TRUE(fVersion && fType && fName && fDescription && fProcess && fWinMsg);
    EXPECT_EQ(fVersion(), 1u);
    // Filled with question marks so that a function which leaves out the terminating zero fails
    // the comparison, where a zeroed buffer would let it pass.
    std::vector<wchar_t> k(2048, L'?');
    const struct
    {
        TextFn f;
        const wchar_t* lpText;
    } kTexts[] = {{fType, L"resources"},
                  {fName, L"Gui Editor PlugIn"},
                  {fDescription, L"Gui editor plugin used to edit gui components for game interface."}};
    for (const auto& t : kTexts)
    {
        EXPECT_EQ(t.f(k.data()), Res_Ok);
        EXPECT_STREQ(k.data(), t.lpText);
        EXPECT_EQ(t.f(nullptr), Res_Ok);
    }
    EXPECT_EQ(fWinMsg(nullptr, WM_KEYDOWN, VK_SHIFT, 0, 0), Res_Ok) << "no object yet";
    CPluginSystemInterface* lpFirst = nullptr;
    CPluginSystemInterface* lpSecond = nullptr;
    EXPECT_EQ(fProcess(0, 0, &lpFirst, nullptr), Res_Ok);
    ASSERT_NE(lpFirst, nullptr);
    EXPECT_EQ(fProcess(0, 0, &lpSecond, nullptr), Res_Ok);
    EXPECT_EQ(lpSecond, nullptr) << "a second create writes nothing";
    EXPECT_EQ(fWinMsg(nullptr, WM_KEYDOWN, VK_SHIFT, 0, 1), Res_Ok);
    EXPECT_EQ(fWinMsg(nullptr, WM_MOUSEMOVE, 0, 0, 0), Res_Ok);
    EXPECT_EQ(lpFirst->Invalidate(), Res_Ok);
    EXPECT_EQ(lpFirst->Deactivate(), Res_Ok);
    EXPECT_EQ(lpFirst->ReceiveMessage(nullptr, 0), Res_Error);
    EXPECT_EQ(fProcess(1, 0, nullptr, nullptr), Res_Ok);
    EXPECT_EQ(fProcess(1, 0, nullptr, nullptr), Res_Ok) << "deleting twice is harmless";
    // Comes last, since the object's code and all six function pointers live in the library.
    FreeLibrary(h);
}

TEST(GuiEditorShell, InitializeWritesItsConsoleLineAndBuildsFourPages)
{
    CBooted s;
    const std::wstring kLine = Host()->kConsole.GetLine(0);
    EXPECT_EQ(kLine.rfind(L"Gui Editor initialized (version: ", 0), 0u) << kLine;
    EXPECT_NE(kLine.find(L", "), std::wstring::npos);
    for (unsigned long k = 0; k < 4; ++k)
        EXPECT_NE(s->GetWorkspace(k), nullptr) << k;
    EXPECT_EQ(s->GetCurrentTab(), 0u);
    EXPECT_EQ(s->GetSequencer(), nullptr) << "the track page is not built by the plug-in's windows";
    EXPECT_TRUE(s->GetRenderer()->GetLanguageFile() && std::wstring(s->GetRenderer()->GetLanguageFile()) ==
                                                           L"languages\\kyr\\english\\language_reference.txt");
}

// Graph nodes hold pointers to preview windows in their user data. A page switch deletes those
// windows, so each link has to be cleared, or the helpers and names drawn in the next frame would
// read freed memory.
TEST(GuiEditorShell, APageSwitchRebuildsThePreviewAndLeavesNoLinkIntoADeletedWindow)
{
    CBooted s;
    s.Load(CPluginSystem::Page_Controls, ButtonAndWindowControls());
    Graph* lpControls = s->GetWorkspace(CPluginSystem::Page_Controls)->GetGraph();
    ASSERT_EQ(lpControls->GetNumItems(), 3u);
    CG_Window* lpDesktop = s->GetPreview()->GetDesktopWindow();
    ASSERT_EQ(lpDesktop->GetNumChildren(), 2u);
    EXPECT_EQ(lpControls->GetNode(1)->GetUserData(), lpDesktop->GetNamedControl(L"ok"));
    s.Page(CPluginSystem::Page_DesktopLayout);
    EXPECT_EQ(lpDesktop->GetNumChildren(), 0u);
    for (unsigned long i = 0; i < lpControls->GetNumItems(); ++i)
        EXPECT_EQ(lpControls->GetNode(i)->GetUserData(), nullptr) << i;
    s->SetToggles(0, 1, 1);
    s.Frame(); // helpers and names of the Controls graph would read the links
    s.Page(CPluginSystem::Page_Controls);
    EXPECT_EQ(lpDesktop->GetNumChildren(), 2u);
}

// The current item is the time in steps of 100 ms, wrapped at 100 items, so one sweep lasts 10
// seconds: 9899 ms gives 98, 9900 gives 99, 10000 starts again at 0, and 29950 is 9950 ms into the
// third sweep, so 99.
TEST(GuiEditorShell, TheProgressDemonstrationSweepsOnTheTimerClock)
{
    CBooted s;
    CGraphText g;
    g.Add(L"Control", {Int(L"type", 2), Int(L"x", 10), Int(L"y", 10), Int(L"width", 200), Int(L"height", 20)});
    s.Load(CPluginSystem::Page_Elements, g.SaveAsWorkspace(L"test_scratch\\plugin_gui\\progress.guielement"));
    s.Page(CPluginSystem::Page_Elements);
    CG_Window* lpBar = s->GetPreview()->GetDesktopWindow()->GetControl(0);
    ASSERT_NE(lpBar, nullptr);
    ASSERT_EQ(lpBar->GetType(), static_cast<unsigned long>(GuiType_Progress));
    EXPECT_EQ(static_cast<CG_Progress*>(lpBar)->GetCurrentItem(), 37u) << "the demonstration content";
    // The assertions that can leave the test stand above this line; below it only EXPECT is used,
    // so the real clock is put back even after a failed check.
    SetTimerClock(TestClock);
    const unsigned long kCases[][2] = {{0, 0}, {9899, 98}, {9900, 99}, {10000, 0}, {29950, 99}};
    for (const auto& c : kCases)
    {
        gdwClock = c[0];
        s->MoveTime();
        EXPECT_EQ(static_cast<CG_Progress*>(lpBar)->GetCurrentItem(), c[1]) << c[0] << " ms";
        EXPECT_EQ(static_cast<CG_Progress*>(lpBar)->GetNumItems(), 100u);
    }
    SetTimerClock(nullptr);
    Host()->Activate(s.Get()); // the game timer starts again from the real clock
}

// From (200, 200) to (220, 190) the pointer moves by (20, -10), and half of that is (10, -5). Two
// frames are run first because the frame that saw the pointer arrive may still carry a step.
TEST(GuiEditorShell, TheMouseStepIsHalfTheMovementAndZeroFromTheSecondQuietFrame)
{
    CBooted s;
    s.MouseAt(200, 200);
    s->MoveTime();
    s->MoveTime();
    EXPECT_FLOAT_EQ(s->GetMouseStep().x, 0.0f);
    EXPECT_FLOAT_EQ(s->GetMouseStep().y, 0.0f);
    const POINT k = guitest::ClientToScreenPoint(Host()->lp3DPage->GetHwnd(), 220, 190);
    guitest::MoveTo(k);
    // The move may reach the view some frames later, and the step fades again in quiet frames, so
    // polling stops at the first frame that shows one.
    guitest::WaitUntil([&]() {
        guitest::PumpOnce();
        s->MoveTime();
        return s->GetMouseStep().x != 0.0f;
    });
    EXPECT_FLOAT_EQ(s->GetMouseStep().x, 10.0f);
    EXPECT_FLOAT_EQ(s->GetMouseStep().y, -5.0f);
}

// The clear colour is the witness: a minimised Render must leave it in the back buffer, and the
// restored one paints over it. The host window is shared with other tests, so it is put back to
// 800 x 600.
TEST(GuiEditorShell, AMinimisedViewIsNeitherDrawnNorPresented)
{
    CBooted s;
    CGraphics_System& gs = Host()->kGraphics;
    HWND hTop = Host()->lpMainWindow->GetHwnd();
    gs.Clear(0xFF20C040);
    ShowWindow(hTop, SW_MINIMIZE);
    EXPECT_EQ(s->Render(), Res_Ok);
    EXPECT_TRUE(Near(Pixel(400, 300), 0x20C040, 2)) << std::hex << Pixel(400, 300);
    ShowWindow(hTop, SW_RESTORE);
    SetWindowPos(hTop, HWND_TOP, 0, 0, 800, 600, SWP_SHOWWINDOW);
    s->Render();
    EXPECT_TRUE(Near(Pixel(400, 300), 0x000000, 2)) << "the back colour once restored";
}

// The statistics: every line first in black, then in white one pixel left;
// the black copy of the first two lines lies one pixel below the white one,
// that of the last two one pixel above. Over a grey back colour a white
// glyph pixel at (x, y) has its black twin at (x + 1, y + dy), which is dark
// unless a white pixel covers it.
TEST(GuiEditorShell, TheStatisticsLinesHaveTheirBlackCopiesAtTheirOffsets)
{
    CBooted s;
    s.Page(CPluginSystem::Page_Elements); // an empty preview
    // Half grey is about 0x80 in each channel, which keeps bare background apart from both the
    // white and the black ink.
    s->SetBackColor(CMath_Color(0.5f, 0.5f, 0.5f, 1.0f));
    s.Frame();
    const CPicture k;
    // A point outside the picture reads 0xDEADBEEF, whose low byte 0xEF is too bright to count as
    // grey. The test for white below has to exclude that value by name, since 0xEF is above 0xC0.
    auto fGrey = [&](int x, int y) {
        const unsigned long c = k.At(x, y) & 0xFF;
        return c > 0x50 && c < 0xB0;
    };
    // White glyph pixels whose twin at (x + 1, y + dy) is bare background:
    // none for the offset of the black copy, some for the other.
    auto fBare = [&](int y0, int y1, int dy) {
        int n = 0, iWhite = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 600; x < 797; ++x)
                if ((k.At(x, y) & 0xFF) > 0xC0 && k.At(x, y) != 0xDEADBEEF)
                {
                    ++iWhite;
                    n += fGrey(x + 1, y + dy) ? 1 : 0;
                }
        // Without any ink both counts would be 0 and the final comparison would pass on 0 <= 0.
        EXPECT_GT(iWhite, 20) << "white ink in rows " << y0 << ".." << y1;
        return n;
    };
    // The first band starts at row 1, so that y - 1 stays inside the picture.
    const int kRows[4][2] = {{1, 22}, {22, 42}, {42, 62}, {62, 84}};
    for (int i = 0; i < 4; ++i)
    {
        const int dy = i < 2 ? 1 : -1;
        const int iRight = fBare(kRows[i][0], kRows[i][1], dy), iWrong = fBare(kRows[i][0], kRows[i][1], -dy);
        // A few bare pixels are tolerated, at most a tenth of those at the opposite offset: 3 here
        // need at least 30 there.
        EXPECT_LE(iRight * 10, iWrong) << "line " << i << ": the black copy lies at dy " << dy;
    }
}
