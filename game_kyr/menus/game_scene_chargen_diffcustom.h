// The custom difficulty page, shown beside the name page while its "custom"
// difficulty is chosen: eight rows of four two-state buttons "11" ... "84"
// (row 1..8, column 1..4), one of them on per row. Column 1..4 is the
// choice 0..3 (easy, normal, hard, legendary). Rows 1..7 are what the name
// page stores in the new character's player data (total monster health,
// total monster faith, creature respawn rate, maximum player level,
// experience for a level-up, health and faith regeneration speed, item cost
// when buying); row 8 is offered and read by nothing. The page sends no
// codes: the menu shows and hides it on the name page's codes 3 and 4.
//
// The icon drawing both difficulty pages share (game_scene_chargen_shared.h)
// is defined here.
#pragma once

#include "game_scene_chargen_shared.h"
#include "game_scene_window.h"

#include "core_ggui_window.h"
#include "core_graphics_texture.h"
#include "core_templates.h"
#include "core_templates_resourcemanager.h"

class CScene_CharGen_DiffCustom : public CScene_Window
{
public:
    enum
    {
        NumRows = 8,
        NumColumns = 4,
        // The rows the name page reads.
        NumStoredRows = 7,
        IconSize = 24,
    };

    CScene_CharGen_DiffCustom();
    ~CScene_CharGen_DiffCustom() override;

    // Holds ">textures\kyr\items.dds".
    Result Create() override;
    // Binds the window, looks up the 32 buttons row by row and switches them
    // all off; raisable, hidden.
    Result InitGui(CG_Window* lpNewWindow) override;
    // Column 2 (normal) on in every row, the others off; shows the window.
    Result Activate(DWORD dwParam, void* lpData) override;
    Result Destroy() override;
    // Row 1..8, column 1..4: that button on, the row's other three off.
    // Res_Error (no change) outside the grid.
    Result SelectInRow(unsigned long dwRow, unsigned long dwColumn);
    // The choice 0..3 of a row 1..8: the column of its first button that is
    // on, minus 1; 1 (normal) when none is on or the row is outside.
    unsigned long GetCustomChoice(unsigned long dwRow) const;
    // Every button's icon: its column's difficulty cell, 24 x 24.
    Result DrawChoiceIcons();
    // Message_Clicked to the window Processed; the window's own post-child
    // Message_Render draws the icons (Processed); Message_CopyMessage:
    // a button's Message_DataChanged selects it in its row; every copied
    // message Processed. Others Unprocessed.
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;
    CG_CheckBox* GetButton(unsigned long dwRow, unsigned long dwColumn) const;

private:
    CG_CheckBox* lpButtons[NumRows][NumColumns]; // not owned; null where the layout lacks one
    TResourceManager<CGraphics_Texture>::THandleR hItems;
};
