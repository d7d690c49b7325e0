#include "game_scene_laterpages.h"

#include "game_preview_level.h"

Result CScene_ChooseAccount::Activate(DWORD dwParam, void* lpData)
{
    CScene_Window::Activate(dwParam, lpData);
    if (GetLevel())
        GetLevel()->SetCharacterShown(1);
    return Res_Ok;
}
