/*
 * Runs a betting board on which the player marks one cell and rolls a random number, and the roll
 * button's caption shows the multiplier that the marked cell gets. Clicks arrive through
 * GuiMessageCallback, which marks a cell or starts the roll; MoveTime then draws numbers until the
 * countdown ends, and RenderBoard shows the current number and the mark. Hit test, payout and
 * drawing share one cell numbering (0 to 39 the grid, 40 to 44 above it, 45 to 48 left of it, 49
 * to 58 and 59 to 63 below it), so a change to it must be made in all three.
 */
#include "game_scene_puzzle_b.h"

#include "game_gui_controls.h"

#include "core_ggui_window.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_system_keys.h"

#include <cstdlib>
#include <cwchar>

namespace
{
// First icon of each grid row, to which the column is added: row 1, column 2 shows icon 456 + 2 =
// 458.
const unsigned long kRowBases[4] = {525, 456, 466, 485};

// The upper bound is excluded, so a point on the edge shared by two cells belongs to just one of
// them.
int In(float v, float lo, float hi) { return lo <= v && v < hi; }
} // namespace

CScene_Puzzle_B::CScene_Puzzle_B()
    : lpClose(nullptr), lpBoard(nullptr), lpRoll(nullptr), lpLowerBet(nullptr), lpIncreaseBet(nullptr),
      fRollTime(0.0f), bRolling(0), dwRolled(NoNumber), dwPicked(NoNumber)
{
}

Result CScene_Puzzle_B::Create()
{
    // Without graphics the handles stay unset and creation still succeeds; RenderBoard tests the
    // textures it draws.
    auto* t = GetGraphics() ? GetGraphics()->GetTextureManager() : nullptr;
    if (t)
    {
        t->CreateResource(hItemsTexture, L">textures\\kyr\\items.dds", 0, 3);
        t->CreateResource(hPuzzleTexture, L">textures\\kyr\\puzzle_a.tga", 0, 3);
        t->CreateResource(hBackTexture, L">textures\\kyr\\gambling_back.tga", 0, 3);
    }
    return Res_Ok;
}

Result CScene_Puzzle_B::Destroy()
{
    hItemsTexture = TextureRef();
    hPuzzleTexture = TextureRef();
    hBackTexture = TextureRef();
    return CScene_GameWindow::Destroy();
}

Result CScene_Puzzle_B::InitGui(CG_Window* lpNewWindow)
{
    // The base class comes first because it binds the window in which the controls are then looked
    // up. A control may be missing, so later code tests these pointers.
    CScene_GameWindow::InitGui(lpNewWindow);
    lpClose = FindControl<CG_Window>(L"x");
    lpBoard = FindControl<CG_Window>(L"board");
    lpRoll = FindControl<CG_Window>(L"roll");
    lpLowerBet = FindControl<CG_Window>(L"lower_bet");
    lpIncreaseBet = FindControl<CG_Window>(L"increase_bet");
    return Res_Ok;
}

Result CScene_Puzzle_B::Activate(DWORD, void*)
{
    if (GetPlayerData())
    {
        // Rolling overwrites this caption with the multiplier, so it is put back on each
        // activation.
        if (lpRoll)
            GameGui_SetCaption(lpRoll, L"Roll Dices");
        if (lpLowerBet)
            GameGui_SetCaption(lpLowerBet, L"Lower Bet");
        if (lpIncreaseBet)
            GameGui_SetCaption(lpIncreaseBet, L"Increase Bet");
    }
    // Drops a roll still running from an earlier showing, along with its number and the mark.
    fRollTime = 0.0f;
    bRolling = 0;
    dwRolled = NoNumber;
    dwPicked = NoNumber;
    if (lpWindow)
        lpWindow->Show();
    return Res_Ok;
}

Result CScene_Puzzle_B::StartRoll()
{
    // Only arms the countdown, in the units of fStep; the numbers themselves come from MoveTime.
    fRollTime = 3.0f;
    bRolling = 1;
    return Res_Ok;
}

Result CScene_Puzzle_B::MoveTime(float fStep, DWORD)
{
    if (bRolling != 1)
        return Res_Ok;
    fRollTime -= fStep;
    // The step that ends the roll still draws once more below, and that last number is the result.
    if (fRollTime < 0.0f)
        bRolling = 0;
    dwRolled = static_cast<unsigned long>(std::rand()) % NumNumbers;
    return WriteCaption();
}

Result CScene_Puzzle_B::WriteCaption()
{
    if (!lpRoll)
        return Res_Ok;
    wchar_t sz[64];
    _snwprintf(sz, 63, L"Win x%f", GetMultiplier(dwPicked, dwRolled));
    // _snwprintf writes no terminator when the text fills the 63 characters, so the last element
    // is set by hand.
    sz[63] = 0;
    return GameGui_SetCaption(lpRoll, sz);
}

// Multiplier of cell c when n was rolled. For n = 23, cell 23 gives 45, cell 47 (row 23 / 10 = 2)
// gives 4.5 and cell 52 (column 23 % 10 = 3) gives 11.25.
float CScene_Puzzle_B::GetMultiplier(unsigned long c, unsigned long n)
{
    if (n >= 40 || c >= NumCells)
        return 0.0f;
    if (c < 40)
        return n == c ? 45.0f : 0.0f;
    if (c >= 45 && c <= 48)
        return n / 10 == c - 45 ? 4.5f : 0.0f;
    if (c >= 49 && c <= 58)
        return n % 10 == c - 49 ? 11.25f : 0.0f;
    return 0.0f;
}

unsigned long CScene_Puzzle_B::GetCellAt(float x, float y, float mx, float my)
{
    // Origin of the grid columns and of the top row; RenderBoard uses the same offsets, and both
    // must stay equal or clicks miss the drawn cells. With the board at (0, 0), the mouse at (200,
    // 140) falls in column 2, row 1, which is cell 12.
    const float L = x + 68.0f, T = y + 3.0f;
    for (unsigned long r = 0; r < 4; ++r)
        for (unsigned long c = 0; c < 10; ++c)
            if (In(mx, L + 64.0f * c, L + 64.0f * c + 64.0f) && In(my, T + 64.0f + 64.0f * r, T + 128.0f + 64.0f * r))
                return 10 * r + c;
    for (unsigned long i = 0; i < 5; ++i)
    {
        if (In(mx, L + 128.0f * i, L + 128.0f * i + 128.0f) && In(my, T, T + 64.0f))
            return 40 + i;
        if (In(mx, L + 128.0f * i, L + 128.0f * i + 128.0f) && In(my, T + 384.0f, T + 448.0f))
            return 59 + i;
    }
    for (unsigned long i = 0; i < 4; ++i)
        if (In(mx, x + 4.0f, L) && In(my, T + 64.0f + 64.0f * i, T + 128.0f + 64.0f * i))
            return 45 + i;
    for (unsigned long i = 0; i < 10; ++i)
        if (In(mx, L + 64.0f * i, L + 64.0f * i + 64.0f) && In(my, T + 320.0f, T + 384.0f))
            return 49 + i;
    return NoNumber;
}

int CScene_Puzzle_B::PickCell(float x, float y, float mx, float my)
{
    const unsigned long c = GetCellAt(x, y, mx, my);
    // A click outside the cells keeps the previous mark.
    if (c == NoNumber)
        return 0;
    dwPicked = c;
    return 1;
}

GuiResult CScene_Puzzle_B::GuiMessageCallback(CG_Window*, CG_Window* lpControl, unsigned long dwMessage, unsigned long,
                                              void* lpData)
{
    if (dwMessage == Message_Clicked)
    {
        if (lpControl && lpControl == lpClose && lpWindow)
            lpWindow->Hide();
        return Processed;
    }
    if (dwMessage != Message_CopyMessage || !lpData)
        return Unprocessed;
    const SG_CommandNotify& n = *static_cast<SG_CommandNotify*>(lpData);
    // Must precede the comparisons below: a null control would otherwise match a member whose
    // control was not found.
    if (!n.control)
        return Processed;
    // Marking and rolling are both refused during a roll, so the mark cannot change while numbers
    // are being drawn.
    if (n.dwMessage == Message_Clicked)
    {
        if (n.control == lpClose)
            Deactivate(0, nullptr);
        else if (n.control == lpBoard && !bRolling && GetMouse())
            PickCell(lpBoard->GetScreenX(), lpBoard->GetScreenY(), GetMouse()->GetMouseX(), GetMouse()->GetMouseY());
        else if (n.control == lpRoll && !bRolling)
            StartRoll();
    }
    else if (n.dwMessage == Message_Render && n.control == lpBoard && (n.dwParam & GUIState_PostChildRender))
        RenderBoard();
    return Processed;
}

Result CScene_Puzzle_B::RenderBoard()
{
    CGraphics_SpriteRenderer* lpSR = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    if (!lpSR || !lpBoard)
        return Res_Error;
    const float x = lpBoard->GetScreenX(), y = lpBoard->GetScreenY();
    const float L = x + 68.0f, T = y + 3.0f;
    lpSR->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
    CGraphics_Texture* lpBack = hBackTexture;
    if (lpBack && lpBack->GetTexture())
    {
        lpSR->SetTexture(lpBack->GetTexture(), 0);
        lpSR->AddTexturedAlphaQuad(x + 4.0f, y + 3.0f, static_cast<float>(lpBack->GetWidth()),
                                   static_cast<float>(lpBack->GetHeight()), 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    }
    CGraphics_Texture* lpItems = hItemsTexture;
    // Without the icon texture only the background appears, and this does not count as an error.
    if (!lpItems || !lpItems->GetTexture())
        return Res_Ok;
    const float tw = static_cast<float>(lpItems->GetWidth()), th = static_cast<float>(lpItems->GetHeight());
    lpSR->SetTexture(lpItems->GetTexture(), 0);
    const auto Icon = [&](unsigned long dwIcon, float px, float py, float s, float a) {
        SIconCell k;
        if (GetIconCell(dwIcon, tw, th, k))
            lpSR->AddTexturedAlphaQuad(px, py, s, s, k.u0, k.v0, k.u1 - k.u0, k.v1 - k.v0, a);
    };
    // Icons of 62 units leave a margin of 1 in each 64-unit cell; the rolled number is opaque, the
    // others are dimmed to 0.25.
    for (unsigned long r = 0; r < 4; ++r)
        for (unsigned long c = 0; c < 10; ++c)
            Icon(kRowBases[r] + c, L + 64.0f * c + 1.0f, T + 64.0f + 64.0f * r + 1.0f, 62.0f,
                 dwRolled == 10 * r + c ? 1.0f : 0.25f);
    // These cells are 128 wide, so the offset of 33 centres the icon: (128 - 62) / 2.
    for (unsigned long i = 0; i < 5; ++i)
        Icon(525 + i, L + 128.0f * i + 33.0f, T + 1.0f, 62.0f, dwRolled == 40 + i ? 1.0f : 0.25f);
    const unsigned long p = dwPicked;
    float mx = -1.0f, my = -1.0f;
    // Inverse of GetCellAt: turns the cell back into its corner plus 16 units. Cell 12 gives L +
    // 144, T + 144.
    if (p < 40)
        mx = L + 64.0f * (p % 10) + 16.0f, my = T + 64.0f + 64.0f * (p / 10) + 16.0f;
    else if (p < 45)
        mx = L + 128.0f * (p - 40) + 16.0f, my = T + 16.0f;
    else if (p < 49)
        mx = x + 20.0f, my = T + 64.0f + 64.0f * (p - 45) + 16.0f;
    else if (p < 59)
        mx = L + 64.0f * (p - 49) + 16.0f, my = T + 336.0f;
    else if (p < NumCells)
        mx = L + 128.0f * (p - 59) + 16.0f, my = T + 400.0f;
    // Drawn last so that the marker lies over the icons.
    if (p < NumCells)
        Icon(MarkerIcon, mx, my, 42.0f, 1.0f);
    return Res_Ok;
}
