// Sections: binding; the board and its file; drawing.
#include "game_scene_puzzle_a.h"

#include "game_gui_controls.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_ggui_progress.h"
#include "core_ggui_window.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_math_color.h"
#include "core_system_keys.h"

// ---- Binding ---------------------------------------------------------------------------

CScene_Puzzle_A::CScene_Puzzle_A() : lpClose(nullptr), lpArea(nullptr), lpProgress(nullptr) { Clear(); }

Result CScene_Puzzle_A::Create()
{
    if (GetGraphics() && GetGraphics()->GetTextureManager())
        GetGraphics()->GetTextureManager()->CreateResource(hItemsTexture, L">textures\\kyr\\items.dds", 0, 3);
    return Res_Ok;
}

Result CScene_Puzzle_A::Destroy()
{
    hItemsTexture = TextureRef();
    return CScene_GameWindow::Destroy();
}

Result CScene_Puzzle_A::InitGui(CG_Window* lpNewWindow)
{
    CScene_GameWindow::InitGui(lpNewWindow);
    lpClose = FindControl<CG_Window>(L"x");
    lpArea = FindControl<CG_Window>(L"area");
    lpProgress = FindControl<CG_Progress>(L"progress");
    if (lpProgress)
    {
        // The bar starts at its last item and keeps that until Activate or LoadState puts the real
        // tile count in.
        lpProgress->SetNumItems(MaxProgress);
        lpProgress->SetCurrentItem(MaxProgress);
    }
    return Res_Ok;
}

Result CScene_Puzzle_A::Activate(DWORD, void*)
{
    // Counted before the window appears, since SetPlace and Clear change the board without
    // touching the bar.
    UpdateProgress();
    if (lpWindow)
        lpWindow->Show();
    return Res_Ok;
}

Result CScene_Puzzle_A::Deactivate(DWORD, void*)
{
    if (lpWindow)
        lpWindow->Hide();
    return Res_Ok;
}

GuiResult CScene_Puzzle_A::GuiMessageCallback(CG_Window*, CG_Window* lpControl, unsigned long dwMessage, unsigned long,
                                              void* lpData)
{
    // Clicks can arrive directly or wrapped in a copied message; the close button is served on
    // both ways, while the area is served only through the copied record.
    if (dwMessage == Message_Clicked)
    {
        if (lpControl && lpControl == lpClose && lpWindow)
            lpWindow->Hide();
        return Processed;
    }
    if (dwMessage != Message_CopyMessage)
        return Unprocessed;
    const SG_CommandNotify* n = GameGui_CopiedRecord(dwMessage, lpData);
    if (!n || !n->control)
        return Processed;
    if (n->dwMessage == Message_Clicked && n->control == lpClose)
        Deactivate(0, nullptr);
    else if (n->dwMessage == Message_Clicked && n->control == lpArea)
        UpdateProgress();
    else if (n->dwMessage == Message_Render && n->control == lpArea && (n->dwParam & GUIState_PostChildRender))
        RenderBoard();
    return Processed;
}

// ---- The board and its file -----------------------------------------------------------

Result CScene_Puzzle_A::Clear()
{
    // -1 marks an empty place throughout this class, so 0 is a valid tile.
    for (int32_t& v : iBoard)
        v = -1;
    return Res_Ok;
}

int32_t CScene_Puzzle_A::GetPlace(int L, int c, int r) const
{
    // Places are stored layer by layer and, within a layer, column by column, so r + 1 is the next
    // element and c + 1 lies Rows elements on. The state file has the same order. A place outside
    // the board reads as empty.
    return InRange(L, c, r) ? iBoard[L * LayerSize + c * Rows + r] : -1;
}

void CScene_Puzzle_A::SetPlace(int L, int c, int r, int32_t v)
{
    // Writes outside the board are dropped. The progress bar is not updated here.
    if (InRange(L, c, r))
        iBoard[L * LayerSize + c * Rows + r] = v;
}

Result CScene_Puzzle_A::LoadState(const wchar_t* lpPath)
{
    CFile_Parser kParser;
    if (!lpPath || kParser.Load(lpPath, 0) != Res_Ok)
    {
        UpdateProgress();
        return Res_Error;
    }
    const unsigned char* b = kParser.GetData();
    // The size is tested before the first place is written, so a short file leaves the old board
    // whole instead of half replaced. Bytes beyond StateBytes are ignored.
    if (b && kParser.GetSize() >= StateBytes)
        for (unsigned long i = 0; i < NumPlaces; ++i)
        {
            // Assembles the value from its lowest byte up, whatever the machine's byte order: 05
            // 01 00 00 gives 5 + 256 = 261, and four FF bytes give 0xFFFFFFFF, which becomes -1,
            // an empty place. The casts come before the shifts so that the top byte is not shifted
            // into the sign of an int.
            const unsigned long u =
                static_cast<unsigned long>(b[4 * i]) | static_cast<unsigned long>(b[4 * i + 1]) << 8 |
                static_cast<unsigned long>(b[4 * i + 2]) << 16 | static_cast<unsigned long>(b[4 * i + 3]) << 24;
            iBoard[i] = static_cast<int32_t>(static_cast<uint32_t>(u));
        }
    UpdateProgress();
    return Res_Ok;
}

Result CScene_Puzzle_A::SaveState(const wchar_t* lpPath)
{
    // The whole state is encoded before the saver opens, so the file is written in one piece. The
    // byte order mirrors LoadState: 261 becomes 05 01 00 00.
    unsigned char b[StateBytes];
    for (unsigned long i = 0; i < NumPlaces; ++i)
    {
        const uint32_t u = static_cast<uint32_t>(iBoard[i]);
        for (unsigned long k = 0; k < 4; ++k)
            b[4 * i + k] = static_cast<unsigned char>(u >> (8 * k));
    }
    CFile_Saver kSaver;
    if (!lpPath || kSaver.SaveReplacing(lpPath, 0) != Res_Ok)
        return Res_Error;
    const Result r = kSaver.WriteBinary(b, StateBytes);
    // Close stands first in the condition so that it runs even after a failed write; success needs
    // both.
    return kSaver.Close() == Res_Ok && r == Res_Ok ? Res_Ok : Res_Error;
}

unsigned long CScene_Puzzle_A::CountTiles() const
{
    unsigned long n = 0;
    for (int32_t v : iBoard)
        n += v != -1;
    return n;
}

Result CScene_Puzzle_A::UpdateProgress()
{
    if (!lpProgress)
        return Res_Error;
    const unsigned long n = CountTiles();
    lpProgress->SetNumItems(MaxProgress);
    // A board with more than MaxProgress tiles shows as a full bar.
    lpProgress->SetCurrentItem(n < MaxProgress ? n : MaxProgress);
    return Res_Ok;
}

// The layer comes last here but first in GetPlace and SetPlace. The place itself is not tested for
// a tile, so an empty place can also count as free; RenderBoard asks only for places it draws.
int CScene_Puzzle_A::IsTileFree(int c, int r, int L) const
{
    if (!InRange(L, c, r))
        return 0;
    // A tile is free when nothing lies directly on it and at least one of its left and right
    // neighbours is empty. With column 4 filled and column 6 empty, a tile in column 5 passes the
    // side test; with both filled it fails. Layer 3 has nothing above it, and columns 0 and 16 are
    // open at the edge.
    const bool bTop = L == 3 || GetPlace(L + 1, c, r) == -1;
    const bool bSide = c == 0 || GetPlace(L, c - 1, r) == -1 || c == 16 || GetPlace(L, c + 1, r) == -1;
    return bTop && bSide ? 1 : 0;
}

// ---- Drawing -------------------------------------------------------------------------------

unsigned long CScene_Puzzle_A::GetHoveredPlace(float dx, float dy) const
{
    // The scan goes from the lowest layer up and a later hit replaces an earlier one, so where
    // tiles overlap the topmost wins, just as it is drawn last in RenderBoard.
    unsigned long dwHovered = NoTile;
    for (unsigned long L = 0; L < Layers; ++L)
        for (unsigned long r = 0; r < Rows; ++r)
            for (unsigned long c = 0; c < Columns; ++c)
            {
                const unsigned long e = L * LayerSize + c * Rows + r;
                // Each layer is shifted left and up by LayerShift, which makes stacks look raised.
                // RenderBoard uses the same formula; change both together, or the highlight will
                // no longer match the picture.
                const float l = static_cast<float>(TileWidth * c) - static_cast<float>(LayerShift * L);
                const float t = static_cast<float>(TileHeight * r) - static_cast<float>(LayerShift * L);
                // The left and top edges belong to the tile, the right and bottom ones do not, so
                // neighbours in a layer never both claim the same point.
                if (iBoard[e] != -1 && l <= dx && dx < l + TileWidth && t <= dy && dy < t + TileHeight)
                    dwHovered = e;
            }
    return dwHovered;
}

Result CScene_Puzzle_A::RenderBoard()
{
    CGraphics_SpriteRenderer* sr = GetGraphics() ? GetGraphics()->GetSpriteRenderer() : nullptr;
    CGraphics_Texture* t = hItemsTexture;
    if (!lpArea || !sr || !t || !t->GetTexture())
        return Res_Error;
    const float x0 = lpArea->GetScreenX() + 19.0f, y0 = lpArea->GetScreenY() + 14.0f;
    // Without a mouse the pointer is placed far outside the board, so no tile is highlighted.
    const float mx = GetMouse() ? GetMouse()->GetMouseX() : -1e9f, my = GetMouse() ? GetMouse()->GetMouseY() : -1e9f;
    const unsigned long dwHovered = GetHoveredPlace(mx - x0, my - y0);
    const float tw = static_cast<float>(t->GetWidth()), th = static_cast<float>(t->GetHeight());
    sr->SetTexture(t->GetTexture(), 0);
    sr->SetRenderState(CGraphics_SpriteRenderer::RDS_BlendMode, 1);
    for (unsigned long L = 0; L < Layers; ++L)
        for (unsigned long r = 0; r < Rows; ++r)
            for (unsigned long c = 0; c < Columns; ++c)
            {
                const unsigned long e = L * LayerSize + c * Rows + r;
                const int32_t v = iBoard[e];
                SIconCell k;
                // Skips empty places and values that have no icon: the sum with FirstTileIcon must
                // stay within 0xFFFF, and the cell must lie inside the texture. The small excess
                // over 1 allows for rounding at the texture's edge.
                if (v == -1 || v < 0 || static_cast<unsigned long>(v) > 0xFFFFu - FirstTileIcon ||
                    !GetIconCell(static_cast<unsigned long>(v) + FirstTileIcon, tw, th, k) || k.u1 > 1.0001f ||
                    k.v1 > 1.0001f)
                    continue;
                // The hover colour takes precedence over the other two, so a blocked tile under
                // the mouse is yellow as well; otherwise free tiles are white and blocked ones
                // grey.
                const CMath_Color kColour = e == dwHovered ? CMath_Color(1.0f, 1.0f, 0.0f, 1.0f)
                                            : IsTileFree(static_cast<int>(c), static_cast<int>(r), static_cast<int>(L))
                                                ? CMath_Color(1.0f, 1.0f, 1.0f, 1.0f)
                                                : CMath_Color(0.7f, 0.7f, 0.7f, 1.0f);
                sr->AddTexturedAlphaQuad(x0 + static_cast<float>(TileWidth * c) - static_cast<float>(LayerShift * L),
                                         y0 + static_cast<float>(TileHeight * r) - static_cast<float>(LayerShift * L),
                                         TileWidth, TileHeight, k.u0, k.v0, k.u1 - k.u0, k.v1 - k.v0, 1.0f, kColour);
            }
    return Res_Ok;
}
