// CScene_Puzzle_B: the dice game, a betting board of 64 cells. The player
// picks a cell on the board, presses "roll", watches a number 0 ... 44 drawn
// every tick for three seconds and reads the picked cell's win multiplier on
// the roll button ("Win x%f"). It keeps no bet and moves no money.
//
// Cells: 0 ... 39 single numbers (45), 40 ... 44 and 59 ... 63 wide cells
// that never win, 45 ... 48 rows of ten (4.5), 49 ... 58 columns by last
// digit (11.25); a drawn 40 ... 44 wins nowhere.
//
// The game binds no tree to it, so client message 16 and "/puzzle_b" find
// no window and do nothing; InitGui binds a tree with "x", "board", "roll",
// "lower_bet" and "increase_bet" (the tests' "guiscripts\test\puzzle_b").
// Main thread only.
#pragma once

#include "game_scene_gamewindow.h"

#include "core_templates_resourcemanager.h"

class CGraphics_Texture;

class CScene_Puzzle_B : public CScene_GameWindow
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    enum : unsigned long
    {
        NumCells = 64,
        NumNumbers = 45,
        NoNumber = 0xFFFFFFFF,
        MarkerIcon = 908,
    };

    CScene_Puzzle_B();

    CG_Window* lpClose;
    CG_Window* lpBoard;
    CG_Window* lpRoll;
    CG_Window* lpLowerBet;
    CG_Window* lpIncreaseBet;
    TextureRef hItemsTexture;
    TextureRef hPuzzleTexture; // loaded, not drawn
    TextureRef hBackTexture;
    float fRollTime;
    unsigned long bRolling;
    unsigned long dwRolled; // NoNumber before a roll
    unsigned long dwPicked; // NoNumber before a pick

    // The three textures. 1.
    Result Create() override;
    Result Destroy() override;
    // Captions (with a player), then roll, pick and number reset; shows. 1.
    Result Activate(DWORD dwParam, void* lpData) override;
    // The roll. 1.
    Result MoveTime(float fStep, DWORD dwTick) override;
    // Binds and hides, then the five controls. 1.
    Result InitGui(CG_Window* lpNewWindow) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    Result StartRoll();
    // Picks the cell under (mx, my) for a board at (x, y); a miss keeps
    // the pick. 1 when a cell was hit.
    int PickCell(float x, float y, float mx, float my);
    Result RenderBoard();
    // The roll button's caption "Win x%f".
    Result WriteCaption();

    // The multiplier of the cell for the drawn number (0 for none).
    static float GetMultiplier(unsigned long dwCell, unsigned long dwNumber);
    // The cell under the point for a board at (x, y), or NoNumber.
    static unsigned long GetCellAt(float x, float y, float mx, float my);
};
