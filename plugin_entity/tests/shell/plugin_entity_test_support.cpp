/*
 * Gives the entity editor's tests their shared host, a clock that stands still, graph building,
 * pixel checks and window handling. Host() hands out the one shared host, and the view, window and
 * pixel helpers go through it. A test builds a Graph with AddNode and SetText, then passes it to a
 * workspace with ShowGraph. Time moves only when a test assigns gNow after UseFixedClock. The
 * pixel helpers read the back buffer anew on each call, so they see what was drawn last.
 */
#include "plugin_entity_test_support.h"

#include "core_gui_window.h"
#include "core_system_timer.h"

#include <algorithm>
#include <cstdlib>

namespace entitytest
{
namespace
{
// Registered during static initialisation, before the tests run. GoogleTest owns the environment
// and deletes it, so this pointer must not be used for that.
const ::testing::Environment* const gpEnvironment =
    ::testing::AddGlobalTestEnvironment(new plugintest::CHostEnvironment);

void PrepareHost(CTestPluginHost& h) { h.kGraphics.InitShaderFragments(L"shaders\\fragments"); }

unsigned long FixedClock() { return gNow; }

std::vector<unsigned long> BackBuffer(int& w, int& h)
{
    return graphics_test::ReadBackBuffer(Host()->kGraphics.GetDevice(), &w, &h);
}

// The shifts are 0, 8 and 16, so the top byte is ignored. A difference equal to the tolerance
// still passes: 0x30 against 0x38 gives 0 with tolerance 8 and 1 with tolerance 7.
int Differs(unsigned long p, unsigned long c, int iTolerance)
{
    for (int s = 0; s < 24; s += 8)
        if (std::abs(static_cast<int>((p >> s) & 0xFF) - static_cast<int>((c >> s) & 0xFF)) > iTolerance)
            return 1;
    return 0;
}
} // namespace

unsigned long gNow = 100000;

CTestPluginHost* Host() { return plugintest::SharedHost(&PrepareHost); }

void UseFixedClock() { SetTimerClock(&FixedClock); }

std::wstring Scratch(const wchar_t* lpName)
{
    // CreateDirectoryW makes one level at a time, so the parent comes first. Its failure on an
    // existing folder is ignored.
    CreateDirectoryW(L"tests", nullptr);
    CreateDirectoryW(L"tests\\entity_editor", nullptr);
    return std::wstring(L"tests\\entity_editor\\") + lpName;
}

unsigned long AddNode(Graph& g, const wchar_t* lpName, unsigned long dwParent)
{
    Graph::Node* n = g.Add();
    *n->GetName() = lpName;
    // The link is stored on the child and names its parent by index; 0xFFFFFFFF means no parent.
    if (dwParent != 0xFFFFFFFF)
        n->AddLink(dwParent, 0, 0);
    return g.GetNumItems() - 1;
}

void SetText(Graph& g, unsigned long dwNode, const wchar_t* lpArgument, const wchar_t* lpText)
{
    g.GetNode(dwNode)->GetDataByName(lpArgument, 1)->SetString(lpText);
}

void SetFloat(Graph& g, unsigned long dwNode, const wchar_t* lpArgument, float f)
{
    g.GetNode(dwNode)->GetDataByName(lpArgument, 1)->SetFloat(f);
}

float GetFloat(Graph* g, unsigned long dwNode, const wchar_t* lpArgument)
{
    CSys_Argument* a = g->GetNode(dwNode)->GetDataByName(lpArgument, 0);
    // The odd number marks a missing argument, which a plain 0 would hide.
    return a ? a->GetFloat() : -12345.0f;
}

const wchar_t* GetText(Graph* g, unsigned long dwNode, const wchar_t* lpArgument)
{
    CSys_Argument* a = g->GetNode(dwNode)->GetDataByName(lpArgument, 0);
    return a ? a->GetString() : nullptr;
}

unsigned long CountNodes(Graph* g, const wchar_t* lpName)
{
    unsigned long n = 0;
    for (unsigned long i = 0; g && i < g->GetNumItems(); ++i)
        if (g->GetNode(i) && std::wstring(g->GetNode(i)->GetName()->Get()) == lpName)
            ++n;
    return n;
}

void ShowGraph(CGui_NodeWorkspace* w, Graph& g)
{
    ASSERT_NE(w, nullptr);
    w->CreateFromGraph(&g);
}

void ShowRootOnly(CGui_NodeWorkspace* w)
{
    Graph g;
    AddNode(g, L"Scene Root");
    ShowGraph(w, g);
}

unsigned long BackPixel(int x, int y)
{
    int w = 0, h = 0;
    const std::vector<unsigned long> k = BackBuffer(w, h);
    if (x < 0 || y < 0 || x >= w || y >= h)
        return 0xFFFFFFFF;
    return k[static_cast<size_t>(y) * w + x] & 0xFFFFFF;
}

// x1 and y1 are exclusive and the box is clipped to the buffer, so x from -5 to 10 looks at
// columns 0 to 9.
int PixelsNot(int x0, int y0, int x1, int y1, unsigned long c, int iTolerance)
{
    int w = 0, h = 0, n = 0;
    const std::vector<unsigned long> k = BackBuffer(w, h);
    for (int y = std::max(y0, 0); y < y1 && y < h; ++y)
        for (int x = std::max(x0, 0); x < x1 && x < w; ++x)
            n += Differs(k[static_cast<size_t>(y) * w + x], c, iTolerance);
    return n;
}

int PixelsNear(int x0, int y0, int x1, int y1, unsigned long c, int iTolerance)
{
    int w = 0, h = 0, n = 0;
    const std::vector<unsigned long> k = BackBuffer(w, h);
    for (int y = std::max(y0, 0); y < y1 && y < h; ++y)
        for (int x = std::max(x0, 0); x < x1 && x < w; ++x)
            n += 1 - Differs(k[static_cast<size_t>(y) * w + x], c, iTolerance);
    return n;
}

namespace
{
const wchar_t* const kConfigFiles[2] = {L"config\\plugin_entity.txt", L"config\\plugin_entity_keytable.txt"};
}

SConfigKept::SConfigKept()
{
    for (int i = 0; i < 2; ++i)
        kBytes[i] = plugintest::ReadBytes(kConfigFiles[i]);
}

// Declare this ahead of the booted plug-in: locals go in reverse order, so the plug-in writes its
// files first and the old bytes land on top.
SConfigKept::~SConfigKept()
{
    for (int i = 0; i < 2; ++i)
        if (!kBytes[i].empty())
            plugintest::WriteBytes(kConfigFiles[i], kBytes[i]);
}

POINT ViewPoint(int x, int y) { return guitest::ClientToScreenPoint(Host()->lp3DPage->GetHwnd(), x, y); }

void ShowView()
{
    Host()->lpToolPage->Hide();
    SetForegroundWindow(Host()->lpMainWindow->GetHwnd());
    guitest::PumpIdle();
}

void ShowTool()
{
    Host()->lpToolPage->Show();
    guitest::PumpIdle();
}

SToolWindow::SToolWindow()
{
    SetWindowPos(Host()->lpMainWindow->GetHwnd(), HWND_TOP, 0, 0, 800, 760, SWP_SHOWWINDOW);
    Host()->lpMainWindow->RefreshSize();
    Host()->lpToolPage->SetPosition(0, 0, 700, 740);
    ShowTool();
}

SToolWindow::~SToolWindow()
{
    // Goes back to fixed sizes, not to those found by the constructor.
    SetWindowPos(Host()->lpMainWindow->GetHwnd(), HWND_TOP, 0, 0, 800, 600, SWP_SHOWWINDOW);
    Host()->lpMainWindow->RefreshSize();
    Host()->lpToolPage->SetPosition(0, 0, 700, 600);
    guitest::PumpIdle();
}
} // namespace entitytest
