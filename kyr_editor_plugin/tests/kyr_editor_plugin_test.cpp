// The plug-in base: the console refresh, the default DeInitialize, the
// exported setters, and the overdraw passes on a real device (pixels read
// back after a quad was drawn k times).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "kyr_editor_plugin_interface.h"
#include "kyr_test_pluginhost.h"

#include "core_graphics_system.h"
#include "core_system_init.h"
#include "core_test_graphics.h"
#include "core_test_log.h"

namespace
{
// Brings the core up before the first test and down after the last, so the tests can create hosts
// and graphics without doing it themselves.
class CCoreEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { InitializeCore(GetModuleHandleW(nullptr)); }
    void TearDown() override { DeInitializeCore(GetModuleHandleW(nullptr)); }
};
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// object, so nothing here deletes it.
const ::testing::Environment* const gpCore = ::testing::AddGlobalTestEnvironment(new CCoreEnvironment);

// A plug-in without DeInitialize of its own; the protected services public.
class CPlain : public CTestIdlePlugin
{
public:
    using CPluginSystemInterface::BeginOverdraw;
    using CPluginSystemInterface::EndOverdraw;
    using CPluginSystemInterface::RefreshConsole;
    using CPluginSystemInterface::RenderOverdraw;
    using CPluginSystemInterface::RenderSingleOverdraw;
};

// A missing paragraph and one without text both read as empty, which lets the expected tables use
// L"" for either.
std::wstring Paragraph(CGui_Static* lpStatic, unsigned long k)
{
    CGui_Static::SParagraph* p = lpStatic->GetParagraph(k);
    return p && p->kText.Get() ? p->kText.Get() : L"";
}

// Compares the three colour bytes and ignores the top one, allowing a difference of 3 in each:
// 0x33CC00 and 0x32CE00 are near, 0x33CC00 and 0x33D000 are not.
int Near(unsigned long a, unsigned long b)
{
    for (int s = 0; s < 24; s += 8)
    {
        int d = static_cast<int>((a >> s) & 0xFF) - static_cast<int>((b >> s) & 0xFF);
        if (d < -3 || d > 3)
            return 0;
    }
    return 1;
}

unsigned long Level(float r, float g)
{
    // Truncates instead of rounding; the tolerance in Near absorbs the difference. Level(0.2, 0.8)
    // gives 51 and 204, that is 0x33CC00.
    auto c = [](float f) { return static_cast<unsigned long>(f * 255.0f) & 0xFF; };
    return c(r) << 16 | c(g) << 8;
}
} // namespace

TEST(PluginBase, ConstructionAndDefaultDeInitialize)
{
    CPlain o;
    EXPECT_EQ(o.lpGS, nullptr);
    EXPECT_EQ(o.lpMainWindow, nullptr);
    EXPECT_EQ(o.GetMoveTime(), 1);
    EXPECT_FALSE(o.OverdrawTexture.IsValid());
    EXPECT_EQ(o.DeInitialize(), Res_Ok);
    CPluginSystemInterface* lpBase = &o;
    EXPECT_EQ(lpBase->DeInitialize(), Res_Ok);

    EXPECT_EQ(o.SetMoveTime(0), Res_Ok);
    EXPECT_EQ(o.GetMoveTime(), 0);
    EXPECT_EQ(o.SetStats_Render(0.25f), Res_Ok);
    EXPECT_FLOAT_EQ(o.GetStats_Render(), 0.25f);
    CApplication kApplication;
    EXPECT_EQ(o.SetApplication(&kApplication), Res_Ok);
    EXPECT_EQ(o.GetApplication(), &kApplication);
}

TEST(PluginBase, RefreshConsoleShowsTheFiveNewestLinesNewestAtTheBottom)
{
    // No lines, fewer than the five paragraphs, and more than five, where the oldest two must drop
    // out.
    struct SCase
    {
        int dLines;
        const wchar_t* lpExpected[5];
    } kCases[] = {
        {0, {L"", L"", L"", L"", L""}},
        {3, {L"", L"", L"line 1", L"line 2", L"line 3"}},
        {7, {L"line 3", L"line 4", L"line 5", L"line 6", L"line 7"}},
    };
    CTestPluginHost kHost;
    ASSERT_NE(kHost.lpConsoleStatic, nullptr);
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.dLines);
        CPlain o;
        kHost.Lend(&o);
        // One host and its console serve all the cases, so lines from the case before have to go
        // first.
        kHost.kConsole.Clear();
        for (int i = 1; i <= c.dLines; ++i)
            kHost.kConsole.Write(0xFFFFFFFF, L"line %d", i);
        EXPECT_EQ(o.RefreshConsole(), Res_Ok);
        for (unsigned long k = 0; k < 5; ++k)
            EXPECT_EQ(Paragraph(kHost.lpConsoleStatic, k), c.lpExpected[k]) << k;
    }

    CPlain kNoStatic;
    kHost.Lend(&kNoStatic);
    // Cleared after Lend, so that the static is the one thing missing and the error can be put
    // down to it.
    kNoStatic.lpConsoleStatic = nullptr;
    EXPECT_EQ(kNoStatic.RefreshConsole(), Res_Error);
    CPlain kNoConsole;
    kHost.Lend(&kNoConsole);
    kNoConsole.lpConsole = nullptr;
    EXPECT_EQ(kNoConsole.RefreshConsole(), Res_Error);
}

class PluginOverdraw : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lpHost = new CTestPluginHost(160, 120);
        d = lpHost->kGraphics.GetDevice();
        // A fatal failure in SetUp keeps the test body from running, so the tests use d without
        // checking it again.
        ASSERT_NE(d, nullptr);
        lpHost->Lend(&o);
    }
    void TearDown() override
    {
        // The fixture's plug-in outlives this function, so its texture handle must be emptied
        // while the host's graphics system still exists.
        o.OverdrawTexture.Destroy();
        delete lpHost;
    }
    // The scene in blue, a quad drawn k times between the overdraw calls,
    // then one of the two passes; the pixel inside the quad and one outside.
    void Draw(int k, int bSingle, unsigned long& dwInside, unsigned long& dwOutside)
    {
        // Each call needs counts that start from zero; those left by the previous k would show too
        // high a level. A failed assertion here leaves only Draw, not the calling test.
        ASSERT_EQ(lpHost->kGraphics.Clear(0xFF0000FF), Res_Ok);
        ASSERT_EQ(lpHost->kGraphics.BeginScene(), Res_Ok);
        // The k quads share one depth, and only fragments that pass are counted; with the depth
        // test off none of them can be rejected.
        d->SetRenderState(D3DRS_ZENABLE, FALSE);
        o.BeginOverdraw();
        for (int i = 0; i < k; ++i)
            graphics_test::DrawQuad(d, 10, 10, 60, 60, 0.5f, 0xFF808080);
        o.EndOverdraw();
        EXPECT_EQ(bSingle ? o.RenderSingleOverdraw() : o.RenderOverdraw(), Res_Ok);
        lpHost->kGraphics.EndScene();
        // The mask drops the alpha byte, so results compare directly with plain RGB values.
        dwInside = graphics_test::ReadBackBufferPixel(d, 30, 30) & 0xFFFFFF;
        dwOutside = graphics_test::ReadBackBufferPixel(d, 100, 90) & 0xFFFFFF;
    }

    CTestPluginHost* lpHost = nullptr;
    IDirect3DDevice9* d = nullptr;
    CPlain o;
};

TEST_F(PluginOverdraw, EachCountShowsItsLevelAndSixOrMoreShowRed)
{
    ASSERT_NE(lpHost->kGraphics.GetTextureManager(), nullptr);
    lpHost->kGraphics.GetTextureManager()->CreateResource(o.OverdrawTexture, L">textures\\white.tga", 0, 3);
    ASSERT_TRUE(o.OverdrawTexture.IsValid());
    // Runs past 6 to show that higher counts stay at the last level.
    for (int k = 0; k <= 8; ++k)
    {
        SCOPED_TRACE(k);
        unsigned long dwInside = 0, dwOutside = 0;
        Draw(k, 0, dwInside, dwOutside);
        EXPECT_EQ(dwOutside, 0x0000FFul);
        if (k == 0)
        {
            EXPECT_EQ(dwInside, 0x0000FFul);
            continue;
        }
        // The count k shows level k - 1: 3 gives i = 2 and (0.4, 0.6, 0), while 6, 7 and 8 all
        // give i = 5 and red.
        const int i = (k < 6 ? k : 6) - 1;
        EXPECT_TRUE(Near(dwInside, Level(0.2f * i, 1.0f - 0.2f * i))) << std::hex << dwInside;
    }
    // One and four draws must look the same here, since the single pass paints level 0 alone.
    for (int k : {1, 4})
    {
        unsigned long dwInside = 0, dwOutside = 0;
        Draw(k, 1, dwInside, dwOutside);
        EXPECT_TRUE(Near(dwInside, 0x00FF00)) << k << " " << std::hex << dwInside;
        EXPECT_EQ(dwOutside, 0x0000FFul);
    }
}

TEST_F(PluginOverdraw, WithoutATextureNothingIsDrawnAndOneWarningIsLogged)
{
    logtest::CScratchLog kLog(L"kyr_editor_plugin_overdraw_log.txt");
    // Both passes share one report flag, so two draws must leave one line. A test that drew
    // without a texture earlier in the same process would use the flag up, and the warning would
    // be absent from this log.
    for (int bSingle : {0, 1})
    {
        unsigned long dwInside = 0, dwOutside = 0;
        Draw(2, bSingle, dwInside, dwOutside);
        // The grey of the test quads themselves: the pass left the scene as it was.
        EXPECT_EQ(dwInside, 0x808080ul);
    }
    const std::wstring kText = kLog.Text();
    const std::wstring kLine = L"overdraw view without a texture";
    const size_t dwFirst = kText.find(kLine);
    EXPECT_NE(dwFirst, std::wstring::npos);
    // Searches on from just after the first match, so a second warning would be found.
    EXPECT_EQ(kText.find(kLine, dwFirst + 1), std::wstring::npos);
}
