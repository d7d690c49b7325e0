// The owner-drawn lines of the menu's account and world lists. Both lists
// draw the same way: a drawing rectangle 5 below the list, 30 narrower and
// 12 shorter, margins 6 (left), 30 (right), 7 (top) and 11 (bottom); the
// visible lines from the scroll offset; the highlight element over the
// selected line (strength 0.3) and over the line under the mouse (0.1); a
// square icon of the line height - 12 at 6, 5 in the line's box, cut from the
// items texture; the text in the small font with kerning -1, 16 below the
// box's top, between a left inset and the box's right end minus a right
// inset: orange (1, 0.5, 0) when selected, (1, 0.9, 0.8) under the mouse,
// white otherwise. The style says where the icon comes from and the insets.
#pragma once

#include "core_ggui_renderer.h"
#include "core_graphics_font.h"
#include "core_graphics_texture.h"
#include "core_templates_resourcemanager.h"

class CG_List;
class CGraphics_SpriteRenderer;

struct SMenuListStyle
{
    enum
    {
        IconCellSize = 64,
        IconColumns = 32,
        IconCellBase = 948, // the difficulty icons: the line's number + 948
    };
    int bIconByNumber;    // 1: the cell of the line's number + 948; 0: the fixed cell
    float fIconX, fIconY; // the fixed cell's pixel position
    float fTextLeft;      // text starts this far right of the box's left
    float fTextRight;     // and ends this far left of its right end
};

// The resources a drawn list needs (made in the page's Create).
struct SMenuListResources
{
    TResourceManager<CGraphics_Texture>::THandleR hGui;
    TResourceManager<CGraphics_Texture>::THandleR hItems;
    TResourceManager<CGraphics_Font>::THandleR hFont;
    CG_RendererLayoutHandle hHighlight;

    // The two textures, the small font and the highlight element. Res_Ok.
    Result Create(CGraphics_System* lpGraphics, CG_Renderer* lpGuiRenderer);
};

// Walks the folder (subfolders included, at most 100000 entries) and hands
// every file whose extension begins with lpPrefix (any case) to lpFound with
// the file's absolute folder and its name. Res_Ok.
typedef Result (*MenuList_FileFound)(void* lpOwner, const wchar_t* lpFolder, const wchar_t* lpName);
Result MenuList_WalkFiles(const wchar_t* lpFolder, const wchar_t* lpPrefix, MenuList_FileFound lpFound, void* lpOwner);

// The visible line range [dwFirst, dwEnd) of a list whose visible height is
// fVisible, scrolled by dwOffset pixels, with fLineHeight per line.
void MenuList_VisibleLines(unsigned long dwOffset, float fVisible, float fLineHeight, unsigned long dwLines,
                           unsigned long& dwFirst, unsigned long& dwEnd);
// The cell rectangle (pixels) of an icon index in the items texture.
void MenuList_IconCell(unsigned long dwIndex, float& fX, float& fY);
// Draws the list's lines into the drawing rectangle derived from kRect (the
// list's client rectangle the GUI hands its Message_Render). The mouse
// position (fMouseX, fMouseY; negative: none) picks the line under it.
// Nothing without a list or a sprite renderer. Res_Ok.
Result MenuList_Draw(CG_List* lpList, const TRectangle<float>& kRect, const SMenuListStyle& kStyle,
                     SMenuListResources& kRes, CGraphics_System* lpGraphics, CG_Renderer* lpGuiRenderer, float fMouseX,
                     float fMouseY);
