// The "Materials" page: its layout with "Show Config" on and off (by real
// clicks), the toggles and the shader compile flags, "Trace", and the
// tree's titles and keys for the crate sample against a golden dump.
#include "plugin_material_tree_fixture.h"

#include <algorithm>
#include <cstdio>

#include "core_graphics_material.h"
#include "core_gui_button.h"
#include "core_gui_progress.h"
#include "core_test_log.h"

namespace
{
using namespace pagestest;
// The initializer runs before main, so the environment is registered by the time the tests start.
// gtest takes ownership of the object, so it must not be deleted here.
const ::testing::Environment* const gpEnvironment = ::testing::AddGlobalTestEnvironment(new materialtest::CEnvironment);

// A missing control gives an empty vector, which never equals a four-number expectation, so the
// comparison fails instead of reading through null.
std::vector<int> Rect(CGui_Window* c)
{
    return c ? std::vector<int>{c->GetX(), c->GetY(), c->GetWidth(), c->GetHeight()} : std::vector<int>{};
}

// Layout's rectangles carry width and height in `right` and `bottom`: the test below expects r[2]
// to have left 181 and right 179. The fields are therefore listed without subtracting.
std::vector<int> Rect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// IsWindowVisible is also false when a parent window is hidden, so a true result needs the page
// itself to be showing.
bool Visible(CGui_Window* c) { return c && IsWindowVisible(c->GetHwnd()); }

// The cast gives null both for an id without a control and for a control of another kind.
CGui_Button* Button(CGui_Window* lpPage, unsigned long dwID)
{
    return dynamic_cast<CGui_Button*>(lpPage->GetControl(dwID));
}

TEST(MaterialPanelLayout, RectanglesWithShowConfigOnAndOff)
{
    // Here h = (360 - 2) / 2 = 179, two columns with a gap of 2, and y = 620 - 332 = 288 is the
    // top of the area that toggles and meters share.
    const int W = 360, H = 620, h = 179, y = H - 332;
    RECT r[43];
    for (int bConfig = 0; bConfig < 2; ++bConfig)
    {
        CDialog_MaterialTree::Layout(W, H, bConfig, r);
        EXPECT_EQ(Rect(r[3]), (std::vector<int>{0, 2, W, 24}));
        EXPECT_EQ(Rect(r[0]), (std::vector<int>{0, 28, W, H - 386})) << "the tree is the same in both";
        EXPECT_EQ(Rect(r[1]), (std::vector<int>{0, H - 356, h, 22}));
        EXPECT_EQ(Rect(r[2]), (std::vector<int>{h + 2, H - 356, h, 22}));
        EXPECT_EQ(Rect(r[42]), (std::vector<int>{0, 0, 0, 0})) << "the progress bar is never placed";
    }
    CDialog_MaterialTree::Layout(W, H, 1, r);
    // Toggles fill rows from left to right, two to a row and 22 apart. Number 16 starts row 0, 24
    // stands alone in row 4 and 25 starts row 5. So 40 is in the right column of row 12, at x =
    // 181 and y = 288 + 264 = 552.
    const struct
    {
        unsigned long dwID;
        int x, iRow;
    } kToggles[] = {{16, 0, 0}, {17, h + 2, 0}, {23, h + 2, 3}, {24, 0, 4}, {25, 0, 5},
                    {26, h + 2, 5}, {39, 0, 12}, {40, h + 2, 12}, {41, 0, 13}};
    for (const auto& c : kToggles)
        EXPECT_EQ(Rect(r[c.dwID]), (std::vector<int>{c.x, y + 22 * c.iRow, h, 20})) << c.dwID;
    // The same array held the meters' places after the first pass of the loop above, so zeros here
    // mean that Layout clears the entries it does not place.
    EXPECT_EQ(Rect(r[8]), (std::vector<int>{0, 0, 0, 0})) << "meters have no place then";
    CDialog_MaterialTree::Layout(W, H, 0, r);
    // The half-width meters come in pairs, and the last four take the full width at steps of 41.
    // The lowest, 7, ends at 288 + 291 + 40 = 619, just inside the height of 620.
    const struct
    {
        unsigned long dwID;
        int x, dy, w;
    } kMeters[] = {{8, 0, 0, h},   {12, h + 2, 0, h}, {9, 0, 42, h},  {13, h + 2, 42, h}, {11, 0, 126, h},
                   {15, h + 2, 126, h}, {4, 0, 168, W}, {5, 0, 209, W}, {6, 0, 250, W},      {7, 0, 291, W}};
    for (const auto& c : kMeters)
        EXPECT_EQ(Rect(r[c.dwID]), (std::vector<int>{c.x, y + c.dy, c.w, 40})) << c.dwID;
    EXPECT_EQ(Rect(r[16]), (std::vector<int>{0, 0, 0, 0}));
}

// "Show Config" clicked by the mouse shows the toggles at their rows and
// hides the meters; clicked again, the reverse.
TEST_F(MaterialPanel, ShowConfigSwitchesTogglesAndMetersByRealClicks)
{
    CGui_Window* p = Page();
    const int W = p->GetWidth(), H = p->GetHeight(), h = (W - 2) / 2;
    // The tree gets what the fixed rows leave over, H - 386, so a page that is too low would give
    // it a useless or negative height and make the checks below meaningless.
    ASSERT_GT(H - 386, 50) << "the page is large enough for the layout";
    EXPECT_EQ(Rect(p->GetControl(0)), (std::vector<int>{0, 28, W, H - 386}));
    EXPECT_TRUE(Visible(p->GetControl(8)));
    EXPECT_FALSE(Visible(p->GetControl(30)));
    ClickControl(2);
    EXPECT_EQ(1, Button(p, 2)->GetPressed());
    EXPECT_TRUE(Visible(p->GetControl(30)));
    // Toggle 30 is the sixth counted from 25, which puts it in the right column of row 5 + 2 = 7.
    EXPECT_EQ(Rect(p->GetControl(30)), (std::vector<int>{h + 2, H - 332 + 22 * 7, h, 20}));
    for (unsigned long id = 4; id <= 15; ++id)
        EXPECT_FALSE(Visible(p->GetControl(id))) << id;
    EXPECT_EQ(Rect(p->GetControl(0)), (std::vector<int>{0, 28, W, H - 386}));
    ClickControl(2);
    EXPECT_TRUE(Visible(p->GetControl(4)));
    EXPECT_EQ(Rect(p->GetControl(7)), (std::vector<int>{0, H - 332 + 291, W, 40}));
    for (unsigned long id = 16; id <= 41; ++id)
        EXPECT_FALSE(Visible(p->GetControl(id))) << id;
    CGui_Progress* lpProgress = Panel().lpProgress;
    ASSERT_TRUE(lpProgress);
    EXPECT_STREQ(L"Loading model...", lpProgress->GetText());
    EXPECT_EQ(0.0f, lpProgress->GetPercentage());
}

TEST_F(MaterialPanel, CompileFlagsAndTogglesMapBothWays)
{
    CGui_Window* p = Page();
    // The flags are a static member and outlive this test, so the old value is kept and written
    // back on the last line.
    const unsigned long dwSaved = CGraphics_Material::dwShaderCompileFlags;
    // Flags to toggles: on when they share a bit.
    const struct
    {
        unsigned long dwFlags;
        std::vector<unsigned long> kOn; // among 25..41
    } kToControls[] = {
        {0, {}},
        {0x8000, {35, 36}},          // Lvl2 (0xC000) shows with Lvl3
        {0x4000, {33, 35}},          // and with Lvl0
        {0x10 | 0x1, {25, 28}},
        {0x10000 | 0x2, {40, 41}},
    };
    for (const auto& c : kToControls)
    {
        CGraphics_Material::dwShaderCompileFlags = c.dwFlags;
        ASSERT_EQ(Res_Ok, Panel()._SetControlsFromShaderCompilerFlags(p));
        // All toggles from 25 to 41 are compared, not just the expected ones, so a toggle that is
        // wrongly left on fails too.
        for (unsigned long id = 25; id <= 41; ++id)
        {
            const bool bOn = std::find(c.kOn.begin(), c.kOn.end(), id) != c.kOn.end();
            EXPECT_EQ(bOn ? 1 : 0, Button(p, id)->GetPressed()) << std::hex << c.dwFlags << std::dec << " toggle " << id;
        }
    }
    // Toggles to flags: the OR of the bits of those on.
    const struct
    {
        std::vector<unsigned long> kOn;
        unsigned long dwFlags;
    } kToFlags[] = {
        {{34}, 0},                  // "Optimization Lvl1" has no bit
        {{36}, 0x8000},
        {{35}, 0xC000},
        {{26, 31, 39}, 0x8 | 0x2000 | 0x4},
        {{16, 17, 24}, 0},          // the material toggles carry no bits
    };
    for (const auto& c : kToFlags)
    {
        // Each toggle is set or cleared, because one left on by the case before would add its bits
        // to the result.
        for (unsigned long id = 16; id <= 41; ++id)
            Button(p, id)->SetPressed(std::find(c.kOn.begin(), c.kOn.end(), id) != c.kOn.end());
        ASSERT_EQ(Res_Ok, Panel()._GetShaderCompilerFlagsFromControls(p));
        // The first toggle labels a failure, so a case needs at least one entry in kOn.
        EXPECT_EQ(c.dwFlags, CGraphics_Material::dwShaderCompileFlags) << c.kOn[0];
    }
    EXPECT_EQ(Res_Error, Panel()._GetShaderCompilerFlagsFromControls(nullptr));
    EXPECT_EQ(Res_Error, Panel()._SetControlsFromShaderCompilerFlags(nullptr));
    CGraphics_Material::dwShaderCompileFlags = dwSaved;
}

// One click on "Optimization Lvl3": one rebuild of the current material,
// one console line; the material toggles (16..24) rebuild nothing.
TEST_F(MaterialPanel, OneFlagToggleClickRebuildsOnce)
{
    const unsigned long dwSaved = CGraphics_Material::dwShaderCompileFlags;
    // The toggles are hidden until "Show Config" is on, and the real click on 36 below needs it
    // visible.
    ClickControl(2);
    // The counter may already have moved, so only its difference is tested.
    const unsigned long dwBefore = Panel().dwFlagRebuilds;
    lpHost->kConsole.Clear();
    const int bWasOn = Button(Page(), 36)->GetPressed();
    ClickControl(36);
    EXPECT_EQ(dwBefore + 1, Panel().dwFlagRebuilds);
    // A null line becomes an empty string, so the search fails the test instead of building a
    // string from null.
    const std::wstring kLine = lpHost->kConsole.GetLine(0) ? lpHost->kConsole.GetLine(0) : L"";
    EXPECT_EQ(0u, kLine.find(L"...material recompiled in ")) << std::string(kLine.begin(), kLine.end());
    EXPECT_TRUE(lpHost->kConsole.GetLine(1) == nullptr || lpHost->kConsole.GetLine(1)[0] == 0) << "one line";
    EXPECT_NE(bWasOn, Button(Page(), 36)->GetPressed()) << "the click turned the toggle over";
    // The expected flags are put together from the toggles as they stand now, so the check holds
    // whether 36 was on or off before the click.
    unsigned long dwWant = 0;
    for (unsigned long id = 25; id <= 41; ++id)
        dwWant |= Button(Page(), id)->GetPressed() ? CDialog_MaterialTree::ToggleFlagBits(id) : 0;
    EXPECT_EQ(dwWant, CGraphics_Material::dwShaderCompileFlags) << "the flags follow the toggles";
    ClickControl(20);
    EXPECT_EQ(dwBefore + 1, Panel().dwFlagRebuilds);
    CGraphics_Material::dwShaderCompileFlags = dwSaved;
}

// "Trace" greys everything but the root, the model, the first set and its
// first material, whatever the current address is.
TEST_F(MaterialPanel, TraceLeavesExactlyTheFirstPathBlack)
{
    // The current address is set away from the first path, so that the black entries after "Trace"
    // cannot come from the current material by coincidence.
    Doc().dwCurrentMaterialSet = 1;
    Doc().dwCurrentMaterial = 2;
    ASSERT_EQ(Res_Ok, Panel().UpdateTree(0));
    // Each path lists child indexes down from the root, and {} is the root itself. {0, 1, 2} is
    // the model, its second set and that set's third material, matching the 1 and 2 set above.
    EXPECT_EQ(Black(), (std::vector<std::vector<unsigned long>>{
                           {}, {0}, {0, 1}, {0, 1, 2}, {0, 1, 2, 0}, {0, 2}, {0, 2, 0}, {0, 2, 1}}))
        << "the update: the current path, its texture and the model information";
    ClickControl(3);
    EXPECT_EQ(Black(), (std::vector<std::vector<unsigned long>>{{}, {0}, {0, 0}, {0, 0, 0}}));
    // The paths above cover folders only, so the grey state of a key is read from bit 0x80 of its
    // own flags.
    SGui_TreeData* lpKey = Root()->kSubFolders[0]->kSubFolders[2]->kKeys[0];
    EXPECT_TRUE(lpKey->dwFlags & 0x80) << "keys are grey too";
}

std::vector<std::wstring> Golden()
{
    std::vector<std::wstring> k;
    // Binary mode passes carriage returns through, and the loop strips one from the end of each
    // line. A file that does not open gives an empty list, which the caller's size check turns
    // into a failure.
    FILE* f = _wfopen(KYR_TREE_GOLDEN, L"rb");
    if (!f)
        return k;
    std::string kLine;
    for (int c = fgetc(f);; c = fgetc(f))
    {
        if (c == EOF || c == '\n')
        {
            if (!kLine.empty() && kLine.back() == '\r')
                kLine.pop_back();
            // The end of the file closes a line only if it holds text: "a\nb" and "a\nb\n" both
            // give two lines. An empty line inside the file is kept, so the line numbers stay
            // right.
            if (c != EOF || !kLine.empty())
                k.push_back(std::wstring(kLine.begin(), kLine.end()));
            kLine.clear();
            if (c == EOF)
                break;
        }
        else
            kLine += static_cast<char>(c);
    }
    fclose(f);
    return k;
}

TEST_F(MaterialPanel, TreeOfTheCrateMatchesTheGoldenDump)
{
    const std::vector<std::wstring> kWant = Golden();
    ASSERT_GT(kWant.size(), 200u) << "the golden file was read";
    const std::vector<std::wstring> kHave = Dump();
    // The sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(kWant.size(), kHave.size());
    for (size_t i = 0; i < kWant.size(); ++i)
        EXPECT_EQ(kWant[i], kHave[i]) << "line " << i + 1;
    // A rebuild from an empty tree gives the same.
    ASSERT_EQ(Res_Ok, Panel().UpdateTree(1));
    EXPECT_EQ(kHave, Dump());
}
} // namespace
