/*
 * Draws a grid of check boxes, keeps one choice per row and reports the choices to the name page.
 * A button's Message_DataChanged arrives as a copied record, is matched to its row and column and
 * goes through SelectInRow, which settles the whole row. The check boxes themselves hold the
 * state: GetCustomChoice and the icon drawing both read their pressed flags, so InitGui has to
 * bind them first. The fade and icon helpers at the top serve the name page as well.
 */
#include "game_scene_chargen_diffcustom.h"

#include "game_gui_controls.h"

#include "core_ggui_button.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"

#include <cstdio>

namespace
{
typedef CGraphics_SpriteRenderer SR;
} // namespace

// Opacity that follows the window's transition, so icons drawn by hand fade along with it. At a
// state percentage of 0.25 a showing window gives 0.25 and a hiding one 0.75; any other state, or
// no window, gives 1.
float CharGen_FadeFactor(const CG_Window* lpWindow)
{
    if (!lpWindow)
        return 1.0f;
    if (lpWindow->GetWindowState() == CG_Window::State_Showing)
        return lpWindow->GetCurrentStatePercentage();
    if (lpWindow->GetWindowState() == CG_Window::State_Hiding)
        return 1.0f - lpWindow->GetCurrentStatePercentage();
    return 1.0f;
}

Result CharGen_DrawIcon(SR* lpSR, CGraphics_Texture* lpItems, const CG_Window* lpButton, float fSize, float cx,
                        float cy, float fFade, int bOn)
{
    // A missing renderer, texture or button means there is nothing to draw, which counts as
    // success.
    if (!lpSR || !lpItems || !lpItems->GetTexture() || !lpButton)
        return Res_Ok;
    const float tw = static_cast<float>(lpItems->GetWidth()), th = static_cast<float>(lpItems->GetHeight());
    // The sizes are divisors below, so an empty texture has to stop here.
    if (tw <= 0.0f || th <= 0.0f)
        return Res_Ok;
    lpSR->SetTexture(lpItems->GetTexture(), 0);
    // Blend mode 4 applies to switched-off icons only; mode 1 is set again after the quad so that
    // later sprites don't inherit it.
    if (!bOn)
        lpSR->SetRenderState(SR::RDS_BlendMode, 4);
    const float fTint = bOn ? 1.0f : CharGen_OffIconGrey;
    // Texture coordinates are fractions of the sheet: the cell starts at cx, cy in pixels and is
    // 64 pixels square, whatever fSize is on screen.
    lpSR->AddTexturedAlphaQuad(lpButton->GetScreenX() + 6.0f, lpButton->GetScreenY() + 5.0f, fSize, fSize, cx / tw,
                               cy / th, 64.0f / tw, 64.0f / th, fFade, CMath_Color(fTint, fTint, fTint, 1.0f));
    if (!bOn)
        lpSR->SetRenderState(SR::RDS_BlendMode, 1);
    return Res_Ok;
}

CScene_CharGen_DiffCustom::CScene_CharGen_DiffCustom() : lpButtons{} {}

CScene_CharGen_DiffCustom::~CScene_CharGen_DiffCustom() = default;

Result CScene_CharGen_DiffCustom::Create()
{
    if (GetGraphics() && GetGraphics()->GetTextureManager())
        GetGraphics()->GetTextureManager()->CreateResource(hItems, L">textures\\kyr\\items.dds", 0, 3);
    return Res_Ok;
}

Result CScene_CharGen_DiffCustom::Destroy()
{
    hItems.Destroy();
    return CScene_Window::Destroy();
}

Result CScene_CharGen_DiffCustom::InitGui(CG_Window* lpNewWindow)
{
    CScene_Window::InitGui(lpNewWindow);
    for (unsigned long r = 0; r < NumRows; ++r)
        for (unsigned long c = 0; c < NumColumns; ++c)
        {
            wchar_t szName[8];
            _snwprintf(szName, 7, L"%u%u", static_cast<unsigned>(r + 1), static_cast<unsigned>(c + 1));
            // _snwprintf writes no terminator when the text fills the count, so the last element
            // is set by hand.
            szName[7] = 0;
            lpButtons[r][c] = CharGen_BindCheckBox(lpWindow, szName);
            if (lpButtons[r][c])
                lpButtons[r][c]->SetPressed(0);
        }
    return Res_Ok;
}

Result CScene_CharGen_DiffCustom::Activate(DWORD dwParam, void* lpData)
{
    // Runs on every activation, so choices made on an earlier showing are reset to column 2.
    for (unsigned long r = 1; r <= NumRows; ++r)
        SelectInRow(r, 2);
    return CScene_Window::Activate(dwParam, lpData);
}

CG_CheckBox* CScene_CharGen_DiffCustom::GetButton(unsigned long dwRow, unsigned long dwColumn) const
{
    if (dwRow < 1 || dwRow > NumRows || dwColumn < 1 || dwColumn > NumColumns)
        return nullptr;
    return lpButtons[dwRow - 1][dwColumn - 1];
}

Result CScene_CharGen_DiffCustom::SelectInRow(unsigned long dwRow, unsigned long dwColumn)
{
    if (dwRow < 1 || dwRow > NumRows || dwColumn < 1 || dwColumn > NumColumns)
        return Res_Error;
    // Callers count from 1, the array from 0: row 3, column 4 becomes lpButtons[2] with index 3.
    return CharGen_SelectOne(lpButtons[dwRow - 1], NumColumns, dwColumn - 1);
}

unsigned long CScene_CharGen_DiffCustom::GetCustomChoice(unsigned long dwRow) const
{
    for (unsigned long c = 1; c <= NumColumns; ++c)
    {
        // GetButton gives null for a row outside the grid as well as for an unbound button, so
        // both fall through to the default of 1.
        const CG_CheckBox* lp = GetButton(dwRow, c);
        if (lp && lp->GetPressed())
            return c - 1;
    }
    return 1;
}

Result CScene_CharGen_DiffCustom::DrawChoiceIcons()
{
    SR* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    const float fFade = CharGen_FadeFactor(lpWindow);
    for (unsigned long r = 1; r <= NumRows; ++r)
        for (unsigned long c = 1; c <= NumColumns; ++c)
        {
            const CG_CheckBox* lp = GetButton(r, c);
            if (lp)
                CharGen_DrawIcon(lpSR, hItems, lp, static_cast<float>(IconSize), CharGen_IconCellX(c - 1),
                                 static_cast<float>(CharGen_IconCellY), fFade, lp->GetPressed());
        }
    return Res_Ok;
}

GuiResult CScene_CharGen_DiffCustom::GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl,
                                                        unsigned long dwMessage, unsigned long dwParam, void* lpData)
{
    if (dwMessage == Message_Clicked && lpReceiver == lpWindow)
        return Processed;
    // Drawn on the post-child pass, so the icons land on top of the buttons instead of beneath
    // them.
    if (dwMessage == Message_Render && lpControl == lpWindow && lpWindow && (dwParam & GUIState_PostChildRender))
    {
        DrawChoiceIcons();
        return Processed;
    }
    const SG_CommandNotify* lpRecord = GameGui_CopiedRecord(dwMessage, lpData);
    if (!lpRecord)
        return Unprocessed;
    if (lpRecord->dwMessage != Message_DataChanged || !lpRecord->control)
        return Processed;
    // The control is known to be non-null here, so a button the layout lacks (null) can't match
    // it.
    for (unsigned long r = 1; r <= NumRows; ++r)
        for (unsigned long c = 1; c <= NumColumns; ++c)
            if (GetButton(r, c) == lpRecord->control)
                SelectInRow(r, c);
    return Processed;
}
