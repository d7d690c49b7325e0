// CScene_MiniMap: the round map of the HUD (tree "minimap_toolbar.guiscript",
// top-left, never moved): the compass ring and camera arrow, dots for the
// creatures near the player, a day dial, the date and time, the place's
// name, two zoom buttons and eleven buttons that open the game's panels
// (reported to the parent as types 1 ... 11, param 0, no data; the in-game
// scene turns them into key actions). Its callback always answers
// Unprocessed, so the buttons keep their own handling.
//
// Positions are fixed screen pixels: the tree sits at the view's top-left.
// Dots are scaled by the GUI atlas width / (W/2 x zoom factor) pixels per
// world unit, W the map's width; a map of width 0 draws no dots.
//
// Main thread only.
#pragma once

#include "game_scene_gamewindow.h"

#include "core_ggui_renderer_layout.h"
#include "core_templates_resourcemanager.h"

#include <string>

class CGraphics_SpriteRenderer;
class CGraphics_Texture;
class CKyr_DynamicEntity;
class CMath_Vector3;

class CScene_MiniMap : public CScene_GameWindow
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    enum EButton
    {
        Button_Character,
        Button_Inventory,
        Button_Journal,
        Button_Reputation,
        Button_Spellbook,
        Button_Map,
        Button_Options,
        Button_Legendary,
        Button_Questlog,
        Button_Bestiary,
        Button_Skill,
        NumButtons
    };
    enum EDot
    {
        Dot_None,
        Dot_Creature,
        Dot_NonCombatant,
    };
    enum
    {
        DotRadiusSquared = 3025, // 55 pixels
    };
    static const wchar_t* GetButtonName(unsigned long dwButton);

    CScene_MiniMap();

    // The GUI atlas, the mask, the glow and the white placeholder. 1.
    Result Create() override;
    // UpdateCaptions every tick, shown or not. 1.
    Result MoveTime(float fStep, DWORD dwTick) override;
    // Show; with a client the last player x becomes 1. 1.
    Result Activate(DWORD dwParam, void* lpData) override;
    // The seventeen controls (inspect copies to the window), then Hide. 1.
    Result InitGui(CG_Window* lpNewWindow) override;
    // Panel buttons report, zoom buttons zoom, the compass and watchback
    // copies before their children draw the map and the dial, the window's
    // own post-child render the glows. Always Unprocessed.
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // "time" = "h:m d.m.y" (no leading zeros); "location" = the world's title
    // while its title type is 0. Res_Error (nothing written) without client.
    Result UpdateCaptions();
    // Marks the map picture for reloading and releases it. Res_Ok.
    Result ResetMapTexture();
    // The ring, the arrow, the dots and the player's dot. Res_Error without
    // client, sprite renderer or player.
    Result RenderMap();
    // Picks the map picture for the player's x on a map W wide: the west
    // page (sector x 0) after crossing into the west half, the east page
    // (sector x 32) after crossing into the east half (x = W/2 is east), the
    // first fitting page while a reload is pending; only pages of priority 0
    // and 32 x 32 sectors. The first picture that loads clears the reload; a
    // picture that does not load is logged. The player's x is kept.
    void ChooseMapPicture(float x, float fMapWidth);
    // The dial into the watchback control. Res_Error without either.
    Result RenderDayDial();
    // The pulsing glows beside unspent ability and skill points.
    Result RenderLevelUpGlows();

    // 1.5, 1.0 or 0.66 for the zoom levels 0, 1, 2.
    static float GetZoomFactor(unsigned long dwZoom);
    // Pixels per world unit; 0 for a map width or factor that gives none.
    static float GetDotScale(float fAtlasWidth, float fMapWidth, float fZoomFactor);
    // The dot of an entity dx, dz pixels from the player: none outside the
    // radius; the non-combatant dot for AI group 0 (the player too); the
    // creature dot for another visible creature of a family up to 7 whose
    // level the player's lore for that family + 3 reaches.
    static EDot ClassifyDot(float dx, float dz, int bIsPlayer, int iAIGroup, int bHidden, int iFamily, int iLore,
                            int iLevel);
    // 1 when the entity's creature template is flagged not_visible_on_minimap.
    static int IsHiddenOnMiniMap(CKyr_DynamicEntity& e);
    // The dial's turn in thousandths for an hour: ((h / 24 + 0.25) x 1000) mod 1000.
    static unsigned long GetDialStep(float fHour);
    // The glows' alpha and turn for a clock in milliseconds.
    static float GetGlowAlpha(unsigned long dwMilliseconds);
    static unsigned long GetGlowStep(unsigned long dwMilliseconds);

    unsigned long GetZoomLevel() const { return dwZoomLevel; }
    int IsReloadPending() const { return bReloadMap; }
    float GetLastPlayerX() const { return fLastPlayerX; }
    CG_Window* GetButton(unsigned long dwButton) const { return dwButton < NumButtons ? lpButtons[dwButton] : nullptr; }
    // Dots drawn by the last RenderMap, by kind.
    unsigned long GetNumDots(EDot eKind) const { return eKind <= Dot_NonCombatant ? dwDots[eKind] : 0; }

    TextureRef hGuiTexture;
    TextureRef hMaskTexture;
    TextureRef hMapTexture;
    CG_Window* lpButtons[NumButtons];
    CG_Window* lpLocation;
    CG_Window* lpTime;
    CG_Window* lpZoomIn;
    CG_Window* lpZoomOut;
    CG_Window* lpWatchback;
    CG_Window* lpCompass;
    unsigned long dwZoomLevel;
    float fLastPlayerX;
    TextureRef hGlowTexture;
    int bReloadMap;
    CG_RendererLayoutHandle hButtonLayout;
    CG_RendererLayoutHandle hBoxLayout;

    // The entity under the mouse at the last RenderMap (a later dot wins;
    // the player's dot last), or null; the name its tooltip showed.
    CKyr_DynamicEntity* GetHoveredEntity() const { return lpHovered; }
    const std::wstring& GetTooltipText() const { return kTooltipText; }

    // The stage-0 u offset and width of the last map quad (0 before one).
    float GetMapU() const { return fLastMapU; }
    float GetMapDU() const { return fLastMapDU; }

private:
    void RenderDots(CGraphics_SpriteRenderer& kSR, CKyr_DynamicEntity& kPlayer, float s);
    void RenderNameTooltip();
    void RenderMapPicture(CGraphics_SpriteRenderer& kSR, const CMath_Vector3& v, float W, float H, float c);

    unsigned long dwDots[3];
    CKyr_DynamicEntity* lpHovered = nullptr;
    std::wstring kTooltipText;
    float fLastMapU = 0.0f;
    float fLastMapDU = 0.0f;
};
