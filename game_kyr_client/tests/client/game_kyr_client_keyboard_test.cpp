// The on-screen keyboard: the layout and its maps, hit tests against the
// last drawing (the double caps included), the key names, and the cap
// colours read back from the screen (plain, bound, hovered, Shift-only
// binding, pressed).
#include "game_kyr_client_test_host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>

using namespace clienttest;

namespace
{
const unsigned long NoKey = CKeyboardRenderer::NoKey;

// A keyboard on the host's graphics with its own tracker and key table.
struct SKeyboard
{
    // The tracker and the key table come before the renderer, which is given their addresses;
    // members are destroyed in reverse order, so both outlive it.
    CSys_MouseTracker kMouse;
    CSys_KeyAliasTable kKeys;
    CKeyboardRenderer kRenderer;
    explicit SKeyboard(CGraphics_System* g)
    {
        // Keeps the mouse off the picture, so no cap is drawn as hovered until a test moves it.
        kMouse.SetMousePos(-100.0f, -100.0f);
        kRenderer.Create(g, &kMouse, &kKeys);
    }
};

// The centre of a key's stored rectangle.
void Centre(const CKeyboardRenderer& k, unsigned long dwKey, float& x, float& y)
{
    const CKeyboardRenderer::SKey& r = k.GetKey(dwKey);
    x = r.x + r.width * 0.5f;
    y = r.y + r.height * 0.5f;
}
} // namespace

TEST(ClientKeyboard, TheMapsFollowTheLayout)
{
    CKeyboardRenderer k;
    // Two keys carry the same Shift code, and likewise Ctrl, but the map from code to key can name
    // only one of them.
    EXPECT_EQ(k.GetKeyForVirtualKey(0x10), 66u) << "the right Shift wins";
    EXPECT_EQ(k.GetKeyForVirtualKey(0x11), 74u) << "the right Ctrl wins";
    for (unsigned long dwKey : {69ul, 71ul, 102ul})
        EXPECT_EQ(k.GetVirtualKeyForKey(dwKey), NoKey) << dwKey;
    // The other direction loses nothing: the left Shift and left Ctrl still answer with the shared
    // codes.
    EXPECT_EQ(k.GetVirtualKeyForKey(54), 0x10u);
    EXPECT_EQ(k.GetVirtualKeyForKey(67), 0x11u);
    EXPECT_EQ(k.GetKeyForVirtualKey(0x41), 42u);
    EXPECT_EQ(k.GetKeyForVirtualKey(0x0C), NoKey);
    EXPECT_EQ(k.GetVirtualKeyForKey(105), NoKey);
    EXPECT_NEAR(CKeyboardRenderer::GetGroupGap(), 18.667f, 0.001f);
    EXPECT_NEAR(CKeyboardRenderer::GetEscapeGap(), 18.667f, 0.001f);
    // Hit tests read the rectangles stored by Render, so a keyboard that was never drawn has
    // nothing to hit.
    EXPECT_EQ(k.GetVirtualKeyForPosition(0.0f, 0.0f), NoKey) << "nothing before the first drawing";
    EXPECT_EQ(k.GetVirtualKeyForPosition(13.0f, 13.0f), NoKey);
}

TEST(ClientKeyboard, KeyNames)
{
    CKeyboardRenderer k;
    struct SCase
    {
        unsigned long vk;
        const wchar_t* lpName; // null: no name
    };
    const SCase kCases[] = {
        {0x41, L"A"},    {0x5A, L"Z"},      {0x30, L"0"},           {0x60, L"Numpad 0"},    {0x69, L"Numpad 9"},
        {0x70, L"F1"},   {0x7B, L"F12"},    {0xC0, L"`"},           {0x13, L"Pause/Break"}, {0x5C, L"Right Win Key"},
        {0xE2, L"\\"},   {0xDE, L"'"},      {0x2B, L"Execute Key"}, {0x0C, nullptr},        {0x7C, nullptr},
        {0xFF, nullptr}, {0x1000, nullptr},
    };
    for (const SCase& c : kCases)
    {
        wchar_t sz[2048];
        // A known text in the buffer shows that a failing call leaves it alone, not merely that it
        // returns an error.
        wcscpy(sz, L"untouched");
        const Result r = k.GetVirtualKeyDescription(c.vk, sz, 2048);
        EXPECT_EQ(r, c.lpName ? Res_Ok : Res_Error) << c.vk;
        EXPECT_STREQ(sz, c.lpName ? c.lpName : L"untouched") << c.vk;
    }
    wchar_t sz[16];
    wcscpy(sz, L"xyz");
    // A size of zero and a null buffer are both refused, and the refusal writes nothing.
    EXPECT_EQ(k.GetVirtualKeyDescription(0x41, sz, 0), Res_Error);
    EXPECT_EQ(k.GetVirtualKeyDescription(0x41, nullptr, 16), Res_Error);
    EXPECT_STREQ(sz, L"xyz");
    // The size counts the terminating zero, so two characters are just enough for "A".
    EXPECT_EQ(k.GetVirtualKeyDescription(0x41, sz, 2), Res_Ok);
    EXPECT_STREQ(sz, L"A");
    wcscpy(sz, L"xyz");
    EXPECT_EQ(k.GetVirtualKeyDescription(0x09, sz, 3), Res_Error) << "\"Tab\" needs 4";
    EXPECT_STREQ(sz, L"xyz");
    // Thirteen characters and the terminator make 14, so this is the tightest size that still fits
    // "Right Win Key".
    EXPECT_EQ(k.GetVirtualKeyDescription(0x5C, sz, 14), Res_Ok) << "the longest name has 13 characters";
}

TEST(ClientKeyboard, HitTestsFollowTheLastDrawing)
{
    RunClient(800, 600, [](CHostSystem& s, CHostScene&) {
        SKeyboard k(s.GetGraphics());
        s.Draw([&](CGraphics_SpriteRenderer&) { EXPECT_EQ(k.kRenderer.Render(100.0f, 100.0f), Res_Ok); });
        const CKeyboardRenderer& r = k.kRenderer;
        struct SCase
        {
            float x, y;
            unsigned long vk;
        };
        // The left edge of the number pad for a drawing at x = 100, the same 588 that key 88 is
        // checked against below.
        const float xP = 100.0f + 488.0f;
        // The pairs straddle the edges: 502.9 still hits F12 while 503 does not, so a right edge
        // is outside its cap. Both Shifts and both Ctrls answer with their shared code, and a cap
        // without a code answers NoKey although it was drawn.
        const SCase kCases[] = {
            {100, 100, 0x1B},
            {126, 100, NoKey},
            {100, 129, 0xC0},
            {100 + 54 + 13, 254, NoKey}, // left Alt
            {110, 226, 0x10},
            {100 + 390, 226, 0x10},
            {110, 254, 0x11},
            {100 + 390, 254, 0x11},
            {100 + 402.9f, 100, 0x7B},
            {100 + 403, 100, NoKey},
            {xP + 81 + 13, 157 + 40, 0x6B},  // the lower half of "+"
            {xP + 81 + 13, 213 + 40, NoKey}, // the lower half of "Ent"
            {xP + 40, 254, 0x60},            // the right half of "0"
            {100 + 405 + 40, 100 + 141 + 13, 0x28},
            {99, 100, NoKey},
            {100 + 595, 100, NoKey},
        };
        for (const SCase& c : kCases)
            EXPECT_EQ(r.GetVirtualKeyForPosition(c.x, c.y), c.vk) << c.x << ", " << c.y;
        // Every key's centre finds that key's code.
        for (unsigned long i = 0; i < CKeyboardRenderer::NumKeys; ++i)
        {
            float x, y;
            Centre(r, i, x, y);
            EXPECT_EQ(r.GetKey(i).bPlaced, 1u);
            // For keys without a code both sides are NoKey, so the loop can cover the whole layout
            // without exceptions.
            EXPECT_EQ(r.GetVirtualKeyForPosition(x, y), r.GetVirtualKeyForKey(i)) << i;
        }
        // The main rows end at x + 403; the picture covers 595 x 167.
        for (unsigned long i : {12ul, 26ul, 40ul, 53ul, 66ul, 74ul})
            EXPECT_NEAR(r.GetKey(i).x + r.GetKey(i).width, 503.0f, 0.001f) << i;
        // The main rows end at 503, so the next block starts after a gap of 2.
        EXPECT_FLOAT_EQ(r.GetKey(75).x, 505.0f);
        EXPECT_FLOAT_EQ(r.GetKey(88).x, 588.0f);
        EXPECT_FLOAT_EQ(r.GetKey(91).x + r.GetKey(91).width, 695.0f);
        EXPECT_FLOAT_EQ(r.GetKey(103).y + r.GetKey(103).height, 267.0f);
        // A double cap spans the step to its neighbour plus one plain cap: 28 + 26 = 54 in height,
        // and 27 + 26 = 53 in width for the next check.
        EXPECT_FLOAT_EQ(r.GetKey(95).height, 54.0f);
        EXPECT_FLOAT_EQ(r.GetKey(103).width, 53.0f);
        // Drawn elsewhere, the hits move with it.
        s.Draw([&](CGraphics_SpriteRenderer&) { k.kRenderer.Render(10.0f, 20.0f); });
        EXPECT_EQ(r.GetVirtualKeyForPosition(10.0f, 20.0f), 0x1Bu);
        // The point is now 90 right of and 80 below the origin; W starts at 40 + 27 = 67 and is 26
        // wide, so 90 falls inside it. The same point was Escape in the first drawing.
        EXPECT_EQ(r.GetVirtualKeyForPosition(100.0f, 100.0f), 0x57u) << "now W lies there";
        EXPECT_EQ(r.GetVirtualKeyForPosition(300.0f, 300.0f), NoKey);
    });
}

TEST(ClientKeyboard, CapColoursShowBindingsHoverAndPress)
{
    RunClient(800, 600, [](CHostSystem& s, CHostScene&) {
        SKeyboard k(s.GetGraphics());
        // The first argument of BindKey is the Shift state and the third the virtual key; the last
        // is the action.
        k.kKeys.BindKey(0, 0, 0x57, 0); // W in the plain table
        k.kKeys.BindKey(1, 0, 0x45, 1); // E with Shift only
        const CKeyboardRenderer& r = k.kRenderer;
        // Drawn before any pixel is read, because CapPixel takes its position from the rectangles
        // this call stores.
        s.Draw([&](CGraphics_SpriteRenderer&) { k.kRenderer.Render(100.0f, 100.0f); });
        // A point of the cap away from its title and its shadow.
        auto CapPixel = [&](unsigned long dwKey, float dx = 4.0f, float dy = 4.0f) {
            return s.Pixel(static_cast<UINT>(r.GetKey(dwKey).x + dx), static_cast<UINT>(r.GetKey(dwKey).y + dy));
        };
        // Three neighbouring caps from one frame: unbound, bound, and bound with Shift only. They
        // are compared with each other, so the limits can stay loose.
        const DWORD dwPlain = CapPixel(28), dwBound = CapPixel(29), dwShiftOnly = CapPixel(30);
        EXPECT_GT(G(dwPlain), 150) << std::hex << dwPlain;
        // Red and blue close together mean a grey cap; the bound cap is told apart by its blue
        // being well above its red.
        EXPECT_NEAR(R(dwPlain), B(dwPlain), 8);
        EXPECT_LT(R(dwBound) + 25, B(dwBound)) << std::hex << dwBound;
        EXPECT_NEAR(R(dwShiftOnly), R(dwPlain), 8) << "a Shift binding keeps the base tint";
        EXPECT_NEAR(B(dwShiftOnly), B(dwPlain), 8);

        // The mouse over the bound key: the hover colour wins.
        k.kMouse.SetMousePos(r.GetKey(29).x + 13.0f, r.GetKey(29).y + 13.0f);
        // The hover colour is picked while drawing, so moving the mouse shows only after another
        // Render.
        s.Draw([&](CGraphics_SpriteRenderer&) { k.kRenderer.Render(100.0f, 100.0f); });
        const DWORD dwHover = CapPixel(29);
        EXPECT_GT(R(dwHover), G(dwHover) + 60) << std::hex << dwHover;
        EXPECT_GT(R(dwHover), B(dwHover) + 60);

        // Pressed: cap and shadow 1 px right and down, the rectangle stays.
        const DWORD dwLeftEdge = CapPixel(29, 0.0f, 12.0f);
        // The mouse still lies over key 29, so the button press applies to that cap.
        k.kMouse.PressLMB();
        s.Draw([&](CGraphics_SpriteRenderer&) { k.kRenderer.Render(100.0f, 100.0f); });
        // The stored rectangle must not follow the 1 px shift, or the hit area would move while
        // the button is held.
        EXPECT_FLOAT_EQ(r.GetKey(29).x, 100.0f + 40.0f + 27.0f);
        // The leftmost column is uncovered once the cap has moved, so it turns dark, while the
        // column beside it still shows the cap.
        const DWORD dwPressedEdge = CapPixel(29, 0.0f, 12.0f);
        EXPECT_GT(R(dwLeftEdge), 100) << std::hex << dwLeftEdge;
        EXPECT_LT(R(dwPressedEdge), R(dwLeftEdge) - 60) << std::hex << dwPressedEdge;
        EXPECT_GT(R(CapPixel(29, 1.0f, 12.0f)), 100);
    });
}

TEST(ClientKeyboard, CapsThenTitlesWithKerningMinusOne)
{
    RunClient(800, 600, [](CHostSystem& s, CHostScene&) {
        SKeyboard k(s.GetGraphics());
        TResourceManager<CGraphics_Font>::THandleR hFont;
        s.GetGraphics()->GetFontManager()->CreateResource(hFont, L">fonts\\minion_12.txt", 0, 3);
        ASSERT_TRUE(hFont.IsValid());
        // Any value other than -1 will do: it makes sure that the -1 found at the end was set by
        // Render.
        hFont->SetKerning(4);
        size_t nQuads = 0;
        s.Draw([&](CGraphics_SpriteRenderer& sr) {
            k.kRenderer.Render(100.0f, 100.0f);
            nQuads = Quads(sr).size();
        });
        // A shadow and a cap of up to nine quads per key, then the glyphs.
        EXPECT_GT(nQuads, CKeyboardRenderer::NumKeys * 18u);
        EXPECT_EQ(hFont->GetKerning(), -1) << "left so";
    });
}

TEST(ClientKeyboard, WithoutSpriteRendererOrResourcesNothingBreaks)
{
    // Create is never called on this one, so Render must answer with an error instead of using a
    // graphics system it does not have.
    CKeyboardRenderer kBare;
    EXPECT_EQ(kBare.Render(0.0f, 0.0f), Res_Error) << "no graphics system";
    EXPECT_EQ(kBare.GetVirtualKeyForPosition(5.0f, 5.0f), NoKey);
}
