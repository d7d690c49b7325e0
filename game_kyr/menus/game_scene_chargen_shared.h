// What the character creation pages share: the four controls every page
// frame has ("x", "panel_title", "previous", "next"), a radio group of
// two-state buttons, and the difficulty icons both difficulty pages draw
// from the items atlas (the cells at 1280 + 64 x choice, 1856; drawn by the
// custom difficulty page's source).
#pragma once

#include "game_gui_controls.h"

#include "core_ggui_button.h"
#include "core_ggui_window.h"

class CGraphics_SpriteRenderer;
class CGraphics_Texture;

struct SCharGenFrame
{
    CG_Window* lpClose = nullptr;
    CG_Window* lpTitle = nullptr;
    CG_Window* lpPrevious = nullptr;
    CG_Window* lpNext = nullptr;

    Result Bind(CG_Window* lpWindow)
    {
        lpClose = GameGui_BindControl(lpWindow, L"x");
        lpTitle = GameGui_BindControl(lpWindow, L"panel_title");
        lpPrevious = GameGui_BindControl(lpWindow, L"previous");
        lpNext = GameGui_BindControl(lpWindow, L"next");
        return Res_Ok;
    }
    // "x" and "previous" go back; "next" forward.
    int IsBack(const CG_Window* lpFrom) const { return lpFrom && (lpFrom == lpClose || lpFrom == lpPrevious); }
    int IsForward(const CG_Window* lpFrom) const { return lpFrom && lpFrom == lpNext; }
};

// The two-state button of that name under the window, bound as a control
// (null when missing or of another kind).
inline CG_CheckBox* CharGen_BindCheckBox(CG_Window* lpWindow, const wchar_t* lpName)
{
    CG_Window* lp = GameGui_BindControl(lpWindow, lpName);
    return lp && lp->GetType() == GuiType_CheckBox ? static_cast<CG_CheckBox*>(lp) : nullptr;
}

// Button dwOn of the group on, the others off (missing buttons skipped).
inline Result CharGen_SelectOne(CG_CheckBox* const* lpButtons, unsigned long dwCount, unsigned long dwOn)
{
    for (unsigned long i = 0; i < dwCount; ++i)
        if (lpButtons[i])
            lpButtons[i]->SetPressed(i == dwOn ? 1 : 0);
    return Res_Ok;
}

// The fade a page's icons take: 1, the window's transition fraction while it
// fades in, one minus it while it fades out (1 without a window).
float CharGen_FadeFactor(const CG_Window* lpWindow);
// One icon of the items texture: a size x size quad at the button's screen
// left + 6, top + 5, cut from the 64 x 64 cell at pixel (cx, cy). A button
// that is off is drawn with blend mode 4 (the icon's shape in its vertex
// colour, here a dim grey), then mode 1 again. Nothing without a renderer, a
// loaded texture or a button.
Result CharGen_DrawIcon(CGraphics_SpriteRenderer* lpSR, CGraphics_Texture* lpItems, const CG_Window* lpButton,
                        float fSize, float cx, float cy, float fFade, int bOn);
// The grey an icon of a button that is off is drawn in.
const float CharGen_OffIconGrey = 0.3f;
// The pixel of the difficulty cell of a choice 0..3 (easy .. legendary).
inline float CharGen_IconCellX(unsigned long dwChoice) { return 1280.0f + 64.0f * static_cast<float>(dwChoice); }
enum
{
    CharGen_IconCellY = 1856
};
