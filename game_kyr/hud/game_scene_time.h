// CScene_Time: the watch at the view's bottom-right (tree
// "watch.guiscript", identifier 27): "time" ("%d:%d", hour and minute) and
// "date" ("%d.%d.%d", day, month, year) captions written every tick from
// the world's clock, and a dial drawn on the copy of "bottom"'s render
// before its children: the GUI atlas cell (474, 1180, 102 x 102) centred at
// (bottom x + 51, bottom y + 51), half extents half the control, turned by
// (int)(hour x 1000 / 24) clamped to 0 ... 999 thousandths of a turn (step
// 750 at 18:00). The in-game scene never shows it. Main thread only.
#pragma once

#include "game_scene_gamewindow.h"

#include "core_templates_resourcemanager.h"

class CGraphics_Texture;

class CScene_Time : public CScene_GameWindow
{
public:
    typedef TResourceManager<CGraphics_Texture>::THandleR TextureRef;

    CScene_Time();

    // The GUI texture. 1.
    Result Create() override;
    // Binds, finds "top", "bottom", "date", "time", hides. 1.
    Result InitGui(CG_Window* lpNewWindow) override;
    // Show and hide at once. 1.
    Result Activate(DWORD dwParam, void* lpData) override;
    Result Deactivate(DWORD dwParam, void* lpData) override;
    // UpdateTime. 1.
    Result MoveTime(float fStep, DWORD dwFlags) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // The captions; Res_Error without system data or client.
    Result UpdateTime();
    // The dial; Res_Error without client, sprite renderer, "bottom" or texture.
    Result RenderDial();
    // The dial's step for an hour.
    static unsigned long GetDialStep(float fHour);

    CG_Window* lpTop;
    CG_Window* lpBottom;
    CG_Window* lpDate;
    CG_Window* lpTime;
    TextureRef hGuiTexture;
};
