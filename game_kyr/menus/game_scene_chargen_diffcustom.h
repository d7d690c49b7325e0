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
// Also here: what both difficulty pages draw their icons with (the items
// atlas's difficulty cells at 1280 + 64 x choice, 1856).
#pragma once

#include "game_scene_window.h"

#include "core_ggui_window.h"
#include "core_graphics_texture.h"
#include "core_templates.h"
#include "core_templates_resourcemanager.h"

class CG_CheckBox;
class CGraphics_SpriteRenderer;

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
