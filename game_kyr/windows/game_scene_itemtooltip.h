// The item tooltip; it has no layout, so its window is null.
// Until the window is built it answers "nothing done": every operation below
// returns its neutral value and changes nothing.
#pragma once

#include "game_scene_window.h"
#include "core_templates_matrix.h"

class CDataBase_CreatureData;
class CDataBase_ItemInstance;
class CKyr_World;

class CScene_ItemTooltip : public CScene_Window
{
public:
    // Pass 0 measures the rectangle's height, pass 1 draws. Res_Ok (nothing
    // measured or drawn).
    Result LayoutTooltip(TRectangle<float>&, CDataBase_ItemInstance*, CKyr_World*, int, CDataBase_CreatureData*)
    {
        return Res_Ok;
    }
};
