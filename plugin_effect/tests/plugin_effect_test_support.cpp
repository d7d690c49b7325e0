/*
 * Runs the plug-in's tests against one shared host: Host() gives every caller the same object, and
 * a CBooted boots and activates a fresh plug-in object on it. Ticks moves the plug-in and then the
 * effects system, Frame adds a draw, and CPicture copies the back buffer for the colour tests.
 * Since the host outlives each test, the CBooted destructor has to take everything off it again.
 */
#include "plugin_effect_test_support.h"

#include "core_effects_system.h"
#include "core_gui_window.h"
#include "ulmex_postprocessor.h"

namespace effecteditortest
{
namespace
{
// Initialising this constant registers the environment before main runs, and GoogleTest owns and
// deletes the object.
const ::testing::Environment* const gpEnvironment =
    ::testing::AddGlobalTestEnvironment(new plugintest::CHostEnvironment);

// As the editor's boot: the standard targets at the view's size.
void AddPostprocessorTargets(CTestPluginHost& h)
{
    CreateStandardPostprocessorRenderTargets(&h.kPostProcessor, 800, 600);
}
} // namespace

CTestPluginHost* Host() { return plugintest::SharedHost(AddPostprocessorTargets); }

CPicture::CPicture() { kPixels = graphics_test::ReadBackBuffer(Host()->kGraphics.GetDevice(), &iWidth, &iHeight); }

unsigned long CPicture::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= iWidth || y >= iHeight)
        return 0xDEADBEEF;
    // Rows lie one after another: in an 800 pixel wide picture, (10, 2) is element 2 * 800 + 10 =
    // 1610.
    return kPixels[static_cast<size_t>(y) * iWidth + x];
}

// The right and bottom edges are exclusive, so 0, 0, 800, 600 covers a whole 800 x 600 picture.
// Parts of the rectangle outside the picture are skipped.
int CPicture::Count(int x0, int y0, int x1, int y1, const std::function<bool(unsigned long)>& fTest) const
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (At(x, y) != 0xDEADBEEF && fTest(At(x, y)))
                ++n;
    return n;
}

bool Near(unsigned long a, unsigned long b, int iSlack)
{
    // Compares the three low bytes one by one and ignores the top byte. With a slack of 24, a
    // difference of 24 still passes and 25 fails.
    for (int s = 0; s < 24; s += 8)
    {
        const int d = static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF);
        if (d < -iSlack || d > iSlack)
            return false;
    }
    return true;
}

bool Coloured(unsigned long c, int iSlack)
{
    const int r = static_cast<int>((c >> 16) & 0xFF), g = static_cast<int>((c >> 8) & 0xFF),
              b = static_cast<int>(c & 0xFF);
    return std::abs(r - g) > iSlack || std::abs(g - b) > iSlack || std::abs(r - b) > iSlack;
}

CBooted::CBooted() : lpSystem(new CPluginSystem)
{
    CTestPluginHost* h = Host();
    h->Boot(lpSystem);
    h->Activate(lpSystem);
}

CBooted::~CBooted()
{
    // The host's pages live on, so their message functions are cleared before the object is
    // deleted; a later window message would otherwise reach freed memory. Emptying the tool page
    // and every layer lets the next test start without leftovers.
    CTestPluginHost* h = Host();
    lpSystem->Deactivate();
    h->ShutDown(lpSystem);
    h->lp3DPage->SetMessageFunction(nullptr, nullptr);
    h->lpToolPage->RemoveAllControls();
    h->lpToolPage->SetMessageFunction(nullptr, nullptr);
    delete lpSystem;
    if (CEffects_System* fx = h->kGraphics.GetEffectsSystem())
        for (unsigned long i = 0; i < fx->GetNumLayers(); ++i)
            fx->Remove_Particles(fx->GetLayer(i));
}

void CBooted::Ticks(int iCount)
{
    CEffects_System* fx = Host()->kGraphics.GetEffectsSystem();
    for (int i = 0; i < iCount; ++i)
    {
        lpSystem->MoveTime();
        if (fx)
            fx->Move_Time(CPluginSystem::TimeStep);
    }
}

void CBooted::Frame()
{
    Ticks(1);
    lpSystem->Render();
}

unsigned long CBooted::Particles()
{
    CEffects_System* fx = Host()->kGraphics.GetEffectsSystem();
    return fx ? fx->GetNumActiveParticles() : 0;
}

void CBooted::Load(const std::wstring& kPath)
{
    // A failed ASSERT leaves only this function, not the calling test, so callers check the loaded
    // graph or preview themselves.
    ASSERT_EQ(lpSystem->GetDesigner()->LoadFromFile(kPath.c_str()), Res_Ok);
}

HWND CBooted::Tool() const { return Host()->lpToolPage->GetHwnd(); }
HWND CBooted::View() const { return Host()->lp3DPage->GetHwnd(); }
} // namespace effecteditortest
