// The map panel; it gets the edit-line confirmation box.
// Until the window is built it answers "nothing done": every operation below
// returns its neutral value and changes nothing.
#pragma once

#include "game_scene_window.h"

class CScene_ConfirmEx;

class CScene_Map : public CScene_Window
{
public:
    // Keeps the scroll offsets inside the zoomed map picture. Res_Ok.
    Result ClampScroll() { return Res_Ok; }
    float GetZoom() const { return fZoom; }
    void SetConfirmEx(CScene_ConfirmEx* lpBox) { lpConfirmEx = lpBox; }
    CScene_ConfirmEx* GetConfirmEx() const { return lpConfirmEx; }

private:
    float fZoom = 1.0f;
    CScene_ConfirmEx* lpConfirmEx = nullptr; // not owned
};
