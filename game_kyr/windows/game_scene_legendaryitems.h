// CScene_LegendaryItems: the collection of the 101 legendary items (tree
// "legendary_items.guiscript"). The panel "main" shows the icons of items 0
// to 23 (cell 539 + k of the icon sheet in "item_0" ... "item_23"), "list"
// holds the introductory text and "list_r" one of two pages: the table of
// contents of the chosen category or the description page of one found
// item, which ends in a back link to the contents.
//
// Table of contents (BuildContents): names shorter than two characters are
// headings {n, 1} in every category (30 high), the other names item lines
// {n, 0} of their category (r = height of "!" in the small font + 5), found
// or not; after a first sort, one letter heading {-1, 1, "%c"} per run of
// lines with the same first character (characters compare exactly), then
// a second sort (natural order, case-insensitive, bubble sort of
// neighbours). "list_r" gets the line height max (H, 100) + 19.
//
// Categories: 0 all, 1 items 17-23, 2 items 5-16, 3 items 1-4, 4 item 0,
// 5 items 24-100; the category menu (popup 1777) chooses among them.
//
// Found items come from the player data at every drawing; the window changes
// nothing in the game but the mouse cursor and reports nothing. Without the
// system data or the world the contents are not rebuilt, no line opens and
// only the introduction is drawn. Main thread only.
#pragma once

#include "game_scene_gamewindow.h"

#include "core_templates.h"
#include "core_templates_resourcemanager.h"

class CG_List;
class CGraphics_Font;
class CGraphics_FormattedText;
class CGraphics_SpriteRenderer;
class CGraphics_Texture;
struct SFontData;

class CScene_LegendaryItems : public CScene_GameWindow
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    typedef TResourceManager<CGraphics_Font>::THandleR FontRef;
    enum : unsigned long
    {
        NumItems = 101,
        NumIcons = 24,
        NumCategories = 6,
        TextSize = 2048,
        FirstIconCell = 539,
        PopupID = 1777,
        Page_Description = 0,
        Page_Contents = 1,
        Kind_Item = 0,
        Kind_Heading = 1,
        HeadingHeight = 30,
        MinContentsHeight = 100,
        DescriptionHeight = 488,
    };
    // One line of the table of contents; the text is cut at 2047 characters.
    struct STOCEntry
    {
        long iIndex;          // the item, -1 for a letter heading
        unsigned long dwKind; // Kind_Item or Kind_Heading
        wchar_t szText[TextSize];
    };

    CScene_LegendaryItems();
    ~CScene_LegendaryItems() override;

    // ---- Fields (after the frame's) ---------------------------------------------
    TextureRef hWhiteTexture, hGuiTexture, hItemsTexture, hTimeoutTexture;
    CG_Window* lpClose;             // "x"
    CG_Window* lpMain;              // "main"
    CG_List* lpList;                // "list": the introduction
    CG_List* lpListR;               // "list_r": contents or description
    CG_Window* lpIcons[NumIcons];   // "item_0" ... "item_23"
    CG_Window* lpSort;              // "sort": the category caption
    CG_Window* lpSortButton;        // "sort_button": the category menu
    FontRef hSmallFont, hLargeFont; // minion_12, minion_14
    CGraphics_FormattedText* lpIntroduction;
    CGraphics_FormattedText* lpDescription;
    unsigned long dwPage;
    const wchar_t* lpCategoryTexts[NumCategories];
    const wchar_t* lpNames[NumItems];
    TextureRef hCursorMove, hCursorTalk, hCursorAttack, hCursorUse;
    TPArray<STOCEntry> kContents;
    unsigned long dwCategory;

    // ---- Scene slots ------------------------------------------------------------
    Result Create() override;
    Result Destroy() override;
    Result Activate(DWORD dwParam, void* lpData) override;
    Result Deactivate(DWORD dwParam, void* lpData) override;
    Result InitGui(CG_Window* lpNewWindow) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // ---- Pages ------------------------------------------------------------------
    Result BuildContents();
    // Bubble sort by natural order; the number of swaps.
    unsigned long SortContents();
    Result BuildIntroduction();
    Result ShowItemDescription(unsigned long dwItem);
    // The item of the contents line under the mouse, or -1.
    long GetContentsEntryUnderMouse() const;
    // The category menu at the sort button.
    void OpenCategoryMenu();

    // ---- Drawing ----------------------------------------------------------------
    Result RenderContents();
    Result RenderItemDescription();
    Result RenderIntroduction();
    Result RenderItemIcons();
    // "." every 5 pixels from fFrom while below fTo, alignment flags 3.
    static void DrawDottedLine(CGraphics_Font* lpFont, SFontData* lpData, float fFrom, float fTo, float y);

    // ---- Rules ------------------------------------------------------------------
    // 1 when the item is listed in the category (0 ... 5), else 0.
    static int IsInCategory(unsigned long dwCategory, unsigned long dwItem);
    static const wchar_t* GetCategoryKey(unsigned long dwCategory); // null past 5
    // The row height r of an item line.
    float GetRowHeight() const;
    // The fade of the window lpWindow inherits its state from.
    float GetFade() const;
    // 1 when the player data holds the item.
    int IsFound(unsigned long dwItem) const;
    // The origin (x0, y0) of the "list_r" page.
    void GetPageOrigin(float& x0, float& y0) const;
    // Sends "list_r" its re-measure with the copy receiver detached.
    void Remeasure();
    // The back link's index under the mouse, 0xFFFFFFFF for none.
    unsigned long BackLinkUnderMouse() const;

private:
    STOCEntry* AddEntry(long iIndex, unsigned long dwKind, const wchar_t* lpText);
    int BeginList(CGraphics_SpriteRenderer& kSR, CG_List* lpTarget, int bAlphaBlend);
    void SetBorders(CG_List* lpTarget, float l, float r, float t, float b);
    const wchar_t* Text(const wchar_t* lpKey) const;
};
