// CScene_ItemTooltip: the rich tooltip of one item, a service of the in-game
// scene with no window tree (lpWindow stays null; no InitGui, no callback,
// no report). LayoutTooltip measures the box for an item and, in pass 1,
// draws it: the store-box frame, the item's large icon with its glow, a
// vertical divider, the title (the item's full name) and the body composed
// by ItemTooltip::ComposeTooltipBody, then what the body's marks ask for in
// four passes of one texture each: bullets and small icons (gui.dds),
// separators (separator_horizontal.tga), component, rune, made-item and
// skill icons (items.dds), and the charge and spell-level bars (the
// progress layout on a private CG_Progress).
//
// Geometry for a box at (x, y) of width w: height H = max(T + 21 + B, 90)
// with T and B the title's and body's heights + 12 laid out w - 80 wide;
// icon 64 x 64 at (x + 9, y + 12); divider at (x + 78, y + 17), H - 30
// long; title from (X + 20, Y0 + 3), body from (X + 10, Y + 4) with X = x +
// 75, Y0 = y + 7, Y = Y0 + T + 2. The fonts' kerning is -2 while a text is
// laid out and restored after it (the fonts are shared).
//
// Create loads the resources and looks every text up once (the language
// owns them). Main thread only.
#pragma once

#include "game_itemtooltip_markup.h"
#include "game_scene_gamewindow.h"

#include "core_ggui_renderer_layout.h"
#include "core_templates_matrix.h"
#include "core_templates_resourcemanager.h"

class CDataBase_CreatureData;
class CDataBase_Effect;
class CDataBase_ItemInstance;
class CDataBase_Rules;
class CGraphics_Font;
class CGraphics_FormattedText;
class CGraphics_Texture;
class CKyr_World;

class CScene_ItemTooltip : public CScene_GameWindow
{
public:
    typedef TResourceManager<CGraphics_Font>::THandleR FontRef;
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    enum
    {
        MinHeight = 90,
        SeparatorLength = 280,
        BarWidth = 280,
        BarHeight = 19,
        RecipeScrollIcon = 751,
    };

    CScene_ItemTooltip();
    ~CScene_ItemTooltip() override;

    // Layouts, fonts, textures and the text table. 1.
    Result Create() override;

    // Pass 0 measures, pass 1 measures and draws. The rectangle's x, y and
    // width are read and its height written (both passes). 0, the rectangle
    // untouched, when the item does not resolve into a category and a
    // variation (or item, world or player is missing); else 1.
    Result LayoutTooltip(TRectangle<float>& kRect, CDataBase_ItemInstance* lpItem, CKyr_World* lpWorld, int iMode,
                         CDataBase_CreatureData* lpPlayer);

    // Mode 1 lays the title out and sets the height (text height + 12);
    // another mode draws it at (x + 20, y + 3). 1.
    Result _ComposeTitle(TRectangle<float>& kRect, CDataBase_ItemInstance* lpItem, int iMode, CKyr_World* lpWorld);
    // The body likewise, drawn at (x + 10, y + 4). 1.
    Result _ComposeBody(TRectangle<float>& kRect, CDataBase_ItemInstance* lpItem,
                        CDataBase_ItemCategory::CItem* lpVariation, CDataBase_ItemTemplate_RacialMaterial* lpRacial,
                        CDataBase_ItemTemplate_Special* lpSpecial, CDataBase_ItemTemplate_Set* lpSet,
                        CKyr_World* lpWorld, int iMode, CDataBase_CreatureData* lpPlayer);
    static int _ShowsItemLevel(const CDataBase_ItemInstance* lpItem) { return ItemTooltip::ShowsItemLevel(lpItem); }

    // The composition's input for an item as the tooltip would show it now.
    ItemTooltip::STooltipInput MakeInput(CDataBase_ItemInstance* lpItem, CDataBase_ItemCategory::CItem* lpVariation,
                                         CDataBase_ItemTemplate_RacialMaterial* lpRacial,
                                         CDataBase_ItemTemplate_Special* lpSpecial, CDataBase_ItemTemplate_Set* lpSet,
                                         CKyr_World* lpWorld, CDataBase_CreatureData* lpPlayer) const;
    ItemTooltip::STooltipTexts GetTexts() const { return {lpSlotTexts, lpTexts}; }
    const CSys_String& GetBodyMarkup() const { return kBodyMarkup; }
    CGraphics_FormattedText* GetTitleText() const { return lpTitleText; }
    CGraphics_FormattedText* GetBodyText() const { return lpBodyText; }

private:
    void DrawFrameIconAndDivider(const TRectangle<float>& kBox, CDataBase_ItemInstance* lpItem, CKyr_World* lpWorld);
    void DrawIcon(CDataBase_Rules* lpRules, const CDataBase_ItemInstance& kItem, int iRecipeIcon, float x, float y,
                  float fSize);
    void DrawMarks(float X, float Y, CDataBase_ItemInstance* lpItem, CDataBase_ItemCategory::CItem* lpVariation,
                   CKyr_World* lpWorld);
    void DrawBulletsAndSeparators(float X, float Y);
    void DrawMarkIcons(float X, float Y, CDataBase_ItemInstance* lpItem, CDataBase_ItemCategory::CItem* lpVariation,
                       CDataBase_Rules* lpRules);
    void DrawBars(float X, float Y, CDataBase_ItemInstance* lpItem);
    // How the title and the body are laid out and where they are drawn.
    struct STextLook
    {
        unsigned long dwFlags;
        float fLineSpacing;
        float fInset; // the layout width is the rectangle's width less this
        float dx, dy; // drawn at the rectangle's corner plus these
    };
    // Lays the markup out with the font at kerning -2 (restored after);
    // mode 1 sets the height to the text's + 12, another mode draws.
    Result Place(const STextLook& kLook, CGraphics_Font* lpFont, CGraphics_FormattedText* lpText,
                 TRectangle<float>& kRect, const wchar_t* lpMarkup, int iMode);

    CG_RendererLayoutHandle hFrameLayout;
    FontRef hTitleFont;
    FontRef hBodyFont;
    TextureRef hItemsTexture;
    CGraphics_FormattedText* lpTitleText; // owned
    CSys_String kBodyMarkup;
    CGraphics_FormattedText* lpBodyText; // owned
    TextureRef hSeparatorVertical;
    TextureRef hSeparatorHorizontal;
    TextureRef hGuiTexture;
    const CSys_String* lpSlotTexts[ItemTooltip::NumSlotTexts]; // the language's
    CG_RendererLayoutHandle hProgressLayout;
    const CSys_String* lpTexts[ItemTooltip::NumTexts - ItemTooltip::NumSlotTexts]; // the language's
};
