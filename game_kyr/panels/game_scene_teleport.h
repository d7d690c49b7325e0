// CScene_Teleport: the teleport list (tree "teleport.guiscript"), opened at
// teleport stone n (0 ... 18): it unlocks that stone, lists every other
// unlocked stone by its region's name (each line's dword data is the stone
// number) in stone order, and "teleport" moves the player 2 units above the
// chosen stone's arrival entity ("teleport\...._dest" in the level), with
// the streamer blocking the next world update. The window stays open; the
// in-game scene closes it on the next tick because the player stands far
// from where the list was requested. "x" and "cancel" fade it out; a direct
// click of "x" is reported as (1, 0, null). Main thread only.
#pragma once

#include "game_scene_gamewindow.h"

#include "core_templates_resourcemanager.h"

class CG_List;
class CGraphics_Font;
class CGraphics_Texture;

class CScene_Teleport : public CScene_GameWindow
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;
    typedef TResourceManager<CGraphics_Font>::THandleR FontRef;
    enum : unsigned long
    {
        NumStones = 19,
        LineHeight = 64,
        Report_Closed = 1,
    };

    CScene_Teleport();

    // Fonts, textures and the 19 region names. Res_Ok.
    Result Create() override;
    Result Destroy() override;
    // Binds the tree; the list gets line height 64 and one empty line;
    // hidden. Res_Ok.
    Result InitGui(CG_Window* lpNewWindow) override;
    // Timed show, FillList (dwParam), then Show. Res_Ok.
    Result Activate(DWORD dwParam, void* lpData) override;
    Result Deactivate(DWORD dwParam, void* lpData) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // Unlocks the stone and lists the other unlocked ones. Without the
    // player data the list stays cleared and nothing is unlocked.
    Result FillList(unsigned long dwStone);
    // Moves the player to the selected line's stone. Res_Error (nothing
    // moved) without a selection, a stone below 19, the local player or the
    // stone's arrival entity.
    Result Teleport();
    // Draws the rows and their texts into the list. Res_Error without the
    // sprite renderer or the list.
    Result RenderList(CG_Window* lpControl);

    static const wchar_t* GetRegionKey(unsigned long dwStone);      // null past 18
    static const wchar_t* GetArrivalEntity(unsigned long dwStone);  // null past 18
    const wchar_t* GetRegionName(unsigned long dwStone) const { return dwStone < NumStones ? lpRegions[dwStone] : L""; }

    CG_List* lpList;
    CG_Window* lpClose;
    CG_Window* lpTitle;
    CG_Window* lpTeleport;
    CG_Window* lpCancel;
    FontRef hListFont;
    FontRef hSmallFont;
    TextureRef hGuiTexture;
    TextureRef hWhite;

private:
    const wchar_t* lpRegions[NumStones];
};
