// The main menu on an engine for the menu tests: the menu as scene 1 with
// the system data, activated, its preview level and client let go after the
// body.
#pragma once

#include "ulmex_frame_test_system.h"

#include "game_preview_level.h"
#include "game_scene_mainmenu.h"
#include "game_systemdata_client.h"

#include "core_ggui_renderer.h"

#include <functional>

namespace gametest
{
struct SMenuRun
{
    frame_test::CFrameSystem* lpSystem;
    CScene_MainMenu* lpMenu;
    CSystemData* lpData;
};

// An engine with the menu as scene 1, given the system data and activated.
inline void RunMenu(unsigned long w, unsigned long h, const std::function<void(SMenuRun&)>& kBody)
{
    frame_test::RunEngine(w, h, [&](frame_test::CFrameSystem& s, frame_test::CRecordingScene&) {
        CSystemData* lpData = new CSystemData;
        lpData->lpSystem = &s;
        if (s.GetGuiRenderer())
            s.GetGuiRenderer()->SetLanguage(&lpData->kLanguage);
        s.SetGraphicsRenderingPass(3); // as the game: the overlay is pass 2
        CScene_MainMenu* lpMenu = new CScene_MainMenu;
        s.AddScene(lpMenu);
        s.SendMessageToScene(1, 0, 0, lpData);
        s.ActivateScene(1, 0, nullptr);
        SMenuRun r{&s, lpMenu, lpData};
        kBody(r);
        lpMenu->ReleaseBackgroundLevel();
        lpData->DeleteClient();
        if (s.GetGuiRenderer())
            s.GetGuiRenderer()->SetLanguage(nullptr);
        delete lpData;
    });
}

} // namespace gametest
