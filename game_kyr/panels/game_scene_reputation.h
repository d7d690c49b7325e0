// CScene_Reputation: the standings with the trading factions 0, 1 and 2
// (tree "reputation.guiscript"), drawn into the list "list" (three lines of
// 138 pixels, the factions' names): per row a background, the faction's
// 403 x 81 picture (not faded), a bar of the reputation out of 1000 in the
// look of its band, the name and the band's text. Bands: below 200 hostile,
// below 400 hated, below 600 neutral, below 800 friendly, else honored.
// Factions 3 to 5 have no row. Nothing is cached: every frame reads the
// player data. "x" fades the window out. Main thread only.
#pragma once

#include "game_scene_gamewindow.h"

#include "core_ggui_button.h"
#include "core_ggui_progress.h"
#include "core_ggui_renderer_layout.h"
#include "core_templates_resourcemanager.h"

class CGraphics_Texture;

class CScene_Reputation : public CScene_GameWindow
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    enum : unsigned long
    {
        NumRows = 3,
        NumBands = 5,
        LineHeight = 138,
        MaxReputation = 1000,
    };

    CScene_Reputation();

    // Textures, layouts and texts. Res_Ok.
    Result Create() override;
    Result Destroy() override;
    // Binds the tree; the list gets its line height and the three names. Res_Ok.
    Result InitGui(CG_Window* lpNewWindow) override;
    Result Activate(DWORD dwParam, void* lpData) override;
    Result Deactivate(DWORD dwParam, void* lpData) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // Draws the visible rows into the list. Res_Error without the sprite
    // renderer, the list, the player data or a control.
    Result RenderRows(CG_Window* lpControl);

    // The band of a reputation (values below 0 are band 0).
    static unsigned long GetBand(int iReputation);
    // The band's bar layout and text key.
    static const wchar_t* GetBandLayout(unsigned long dwBand);
    static const wchar_t* GetBandKey(unsigned long dwBand);
    static const wchar_t* GetFactionKey(unsigned long dwFaction); // 0 ... 5, else null
    const wchar_t* GetBandText(unsigned long dwBand) const { return dwBand < NumBands ? lpBandTexts[dwBand] : L""; }

    CG_Window* lpClose;
    CG_List* lpList;
    TextureRef hWhite;
    TextureRef hGuiTexture;
    TextureRef hPictures[NumRows];
    CG_RendererLayoutHandle hBars[NumBands];
    CG_RendererLayoutHandle hNameLayout;
    CG_RendererLayoutHandle hStandingLayout;
    CG_RendererLayoutHandle hBackLayout;
    const wchar_t* lpBandTexts[NumBands];
    const wchar_t* lpFactionNames[NumRows];
    CG_Progress oBar;
    CG_Button oLabel;
};
