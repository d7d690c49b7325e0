// CScene_Puzzle_A: a board of stacked tiles (tree "puzzle_a.guiscript"):
// four layers of 17 columns x 8 rows, each place empty (-1) or holding a
// tile value v drawn from item icon v + 798. Place (L, c, r) is element
// L x 136 + c x 8 + r. The window marks free tiles (nothing above and one
// long side open), lights the tile under the mouse, counts the tiles in
// "progress" (at most 148 of 148) and keeps the board in a state file of
// exactly 2176 raw bytes: the 544 values as little-endian int32 in element
// order, no header. It removes and moves nothing.
//
// The developer console drives it ("/puzzle_a", "/puzzle_a_clear",
// "/puzzle_a_save <name>", "/puzzle_a_load <name>"; the console keeps the
// name relative to the working folder). A state file shorter than 2176
// bytes leaves the board; a longer one gives its first 2176 bytes. Saving
// replaces the file only once the new one is complete, so a failed write
// keeps the old state. Tile values whose icon lies outside the atlas draw
// nothing. Main thread only.
#pragma once

#include "game_scene_gamewindow.h"

#include "core_templates_resourcemanager.h"

#include <cstdint>

class CGraphics_Texture;

class CScene_Puzzle_A : public CScene_GameWindow
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    enum : unsigned long
    {
        Layers = 4,
        Columns = 17,
        Rows = 8,
        LayerSize = Columns * Rows,
        NumPlaces = Layers * LayerSize,
        StateBytes = NumPlaces * 4,
        MaxProgress = 148,
        FirstTileIcon = 798,
        TileWidth = 45,
        TileHeight = 53,
        LayerShift = 5,
        NoTile = 0xFFFFFFFF,
    };

    CScene_Puzzle_A();

    // ---- Fields (after the frame's) ----------------------------------------------
    CG_Window* lpClose;
    CG_Window* lpArea;
    CG_Progress* lpProgress;
    TextureRef hItemsTexture;
    int32_t iBoard[NumPlaces];

    // ---- Scene slots ---------------------------------------------------------------
    Result Create() override;
    Result Destroy() override;
    // UpdateProgress, then shown at once.
    Result Activate(DWORD dwParam, void* lpData) override;
    // Hidden at once.
    Result Deactivate(DWORD dwParam, void* lpData) override;
    // Controls; the bar at 148 of 148; hidden.
    Result InitGui(CG_Window* lpNewWindow) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // ---- The board -------------------------------------------------------------------
    // Every place -1 (the bar keeps its value). Res_Ok.
    Result Clear();
    // Res_Ok when the file could be opened (the board changed only when it
    // held at least 2176 bytes), then UpdateProgress.
    Result LoadState(const wchar_t* lpPath);
    // Res_Ok when the 2176 bytes were written and the file replaced.
    Result SaveState(const wchar_t* lpPath);
    Result UpdateProgress();
    unsigned long CountTiles() const;
    // 1 for a free tile place; 0 for any coordinate out of range.
    int IsTileFree(int c, int r, int L) const;
    int32_t GetPlace(int L, int c, int r) const;
    void SetPlace(int L, int c, int r, int32_t v);
    // The element of the last non-empty place under the mouse offset (dx,
    // dy) from the board's origin (area + (19, 14)), in the drawing order
    // layer, row, column; NoTile for none.
    unsigned long GetHoveredPlace(float dx, float dy) const;
    Result RenderBoard();

private:
    static bool InRange(int L, int c, int r) { return L >= 0 && L < 4 && c >= 0 && c < 17 && r >= 0 && r < 8; }
};
