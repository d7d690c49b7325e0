// CScene_PortraitBar: the player's name, level, health and faith bars at the
// top-right corner of the view (tree "portrait_bar.guiscript"), refreshed
// every tick from the player's modified record (equipment and effects
// applied), and, drawn when the in-game scene asks in its pass 2, one icon
// per cursed item the player wears with a tooltip naming the item and the
// curse (the "unknown" text while the curse is not identified).
//
// Curse icons go in rows of four 51 pixels apart; an icon of the last
// equipment slot ends its row too. A dead player (health 0) gets none.
// Reports nothing. Main thread only.
#pragma once

#include "game_scene_gamewindow.h"

#include "core_templates_resourcemanager.h"

class CDataBase_ItemInstance;
class CGraphics_Font;
class CGraphics_FormattedText;
class CGraphics_Texture;

class CScene_PortraitBar : public CScene_GameWindow
{
public:
    typedef TResourceManager<CGraphics_Font>::THandleR FontRef;
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    enum
    {
        IconStep = 51,
        IconsPerRow = 4,
        IconSize = 48,
        TooltipSpace = 430,
        TooltipShift = 414,
    };

    CScene_PortraitBar();
    ~CScene_PortraitBar() override;

    // The textures and fonts. 1.
    Result Create() override;
    // RefreshPortrait every tick, shown or not. 1.
    Result MoveTime(float fStep, DWORD dwTick) override;
    // RefreshPortrait, then Show. 1.
    Result Activate(DWORD dwParam, void* lpData) override;
    // Hides first, then finds "name", "level", "health" and "mana". 1.
    Result InitGui(CG_Window* lpNewWindow) override;
    // Clicks stop here.
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // Fills the four controls from a fresh modified record. Res_Ok, or
    // Res_Error (controls unchanged) without player.
    Result RefreshPortrait();
    // Draws the curse icons of the entity's equipment from (x, y) and gives
    // where the next icon would go (x, y when nothing is drawn). Res_Error
    // without client, living entity or window.
    Result RenderCurses(unsigned long long qwEntityID, float x, float y, float* lpNextX, float* lpNextY);
    // One icon at (x, y) and, while the mouse is strictly inside it, its
    // tooltip below it (shifted left near the view's right edge).
    Result RenderCurseIcon(CDataBase_ItemInstance& kItem, float x, float y);
    Result RenderCurseTooltip(float x, float y, CDataBase_ItemInstance& kItem);

    // The language key of the description of a curse on that item.
    static const wchar_t* GetCurseTextKey(const CDataBase_ItemInstance& kItem);
    // Where the tooltip of the last RenderCurses was drawn, or -1, -1.
    float GetLastTooltipX() const { return fLastTooltipX; }
    float GetLastTooltipY() const { return fLastTooltipY; }
    CGraphics_FormattedText& GetCurseDescription() { return *lpCurseDescription; }

    CG_Window* lpName;
    CG_Progress* lpHealth;
    CG_Progress* lpMana;
    CG_Window* lpLevel;
    TextureRef hGuiTexture;
    TextureRef hItemsTexture;
    FontRef hNameFont;
    FontRef hTextFont;

private:
    int IsCursedItem(CDataBase_ItemInstance& kItem, unsigned long* lpIcon) const;

    CGraphics_FormattedText* lpCurseName;        // owned
    CGraphics_FormattedText* lpCurseDescription; // owned
    float fLastTooltipX;
    float fLastTooltipY;
};
