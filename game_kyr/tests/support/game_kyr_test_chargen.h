// What the character creation tests share: a page on its layout with the
// preview level (no engine), the C runtime's rand() recomputed, the palette
// formula of the content generator, and the GUI input a two-state button
// and a palette area take.
#pragma once

#include "game_kyr_test_gui.h"

#include "game_preview_level.h"

#include <cmath>
#include <string>

namespace chargen_test
{
// The sequence of the C runtime's rand() after srand (seed).
class CRand
{
public:
    explicit CRand(unsigned long dwSeed) : dwState(dwSeed) {}
    unsigned long Next()
    {
        dwState = dwState * 214013u + 2531011u;
        return (dwState >> 16) & 0x7FFF;
    }

private:
    unsigned long dwState;
};

// The generator's palette pixel: hue across, brightness down, half of it the
// palette's base colour (0x00RRGGBB).
inline unsigned long PalettePixel(const int (&kBase)[3], int x, int y)
{
    unsigned long dw = 0;
    for (int k = 0; k < 3; ++k)
    {
        const double t = std::fmod(x / 256.0 + k / 3.0, 1.0);
        double hue = std::fabs(t * 6.0 - 3.0) - 1.0;
        hue = hue < 0.0 ? 0.0 : (hue > 1.0 ? 1.0 : hue);
        const double v = 1.0 - y / 320.0;
        dw = dw << 8 | static_cast<unsigned long>(255.0 * v * (0.5 * hue + 0.5 * kBase[k] / 255.0) + 0.5);
    }
    return dw;
}
const int kHumanBase[3] = {224, 176, 144};
const int kDanianBase[3] = {144, 160, 192};
const int kElvenBase[3] = {208, 224, 176};
const int kHairBase[3] = {128, 96, 64};

inline unsigned long Packed(const CMath_Color& c)
{
    auto B = [](float f) { return static_cast<unsigned long>(std::floor(f * 255.0f + 0.5f)); };
    return B(c.r) << 16 | B(c.g) << 8 | B(c.b);
}

// A left press on a window as the input system delivers it (a two-state
// button toggles and reports; a button takes the mouse focus).
inline void MouseTo(CG_Window* lpFrom, CG_Window* lpTarget, unsigned long dwMessage, float x, float y)
{
    SMouseInput k{x, y, dwMessage == Message_LButtonDown || dwMessage == Message_MouseMove ? 1 : 0, 0, 0};
    lpFrom->SendMessage(lpTarget, dwMessage, 0, &k);
}
inline void Toggle(CG_Window* lpFrom, CG_Window* lpButton)
{
    ASSERT_NE(lpButton, nullptr);
    MouseTo(lpFrom, lpButton, Message_LButtonDown, lpButton->GetScreenX() + 1, lpButton->GetScreenY() + 1);
    MouseTo(lpFrom, lpButton, Message_LButtonUp, lpButton->GetScreenX() + 1, lpButton->GetScreenY() + 1);
}

inline std::wstring Path(const wchar_t* lpName)
{
    return std::wstring(L"gamedata\\kyr\\guiscripts\\mainmenu\\") + lpName;
}

// A page bound to its layout under a GUI host, reporting to a recorder, with
// a preview level that was never created (no character entity).
template <class TPage> class CPageFixture
{
public:
    explicit CPageFixture(const wchar_t* lpGuiscript)
    {
        lpWindow = h.Load(Path(lpGuiscript).c_str());
        kPage.SetParent(&kParent);
        kPage.InitGui(lpWindow);
    }
    CG_Window* Named(const wchar_t* lpName) { return gui_test::Named(lpWindow, lpName); }
    CDataBase_CreatureData& Creature() { return *kLevel.GetCreatureData(); }

    gui_test::CGuiHost h;
    gui_test::CCodes kParent;
    CLevel kLevel;
    TPage kPage;
    CG_Window* lpWindow = nullptr;
};
} // namespace chargen_test
