// The in-game benchmarks' entry into play: from the game system's OnCreate,
// the client made and the play-size level loaded into it, parented to the
// in-game scene, with the streamer not waited for.
#pragma once

#include "game_kyr_client_gameclient.h"
#include "game_scene_game.h"
#include "game_system.h"
#include "game_systemdata_client.h"

#include <windows.h>

#include <cstdio>

// The client in play, or null (with a line) when the game or the level did
// not start; kCreated is what CSystem::OnCreate answered.
inline CKyrClient_Client* StartPlayOnLevel(CSystem& kSystem, Result kCreated, const wchar_t* lpLevel,
                                           CScene_Game*& lpGame)
{
    lpGame = static_cast<CScene_Game*>(kSystem.GetScene(CSystem::Scene_Game));
    CSystemData* d = kSystem.GetSystemData();
    CreateDirectoryW(L"save", nullptr);
    CreateDirectoryW(L"save\\kyr", nullptr);
    if (kCreated != Res_Ok || !lpGame || !d || d->CreateClient() != Res_Ok || d->lpClient->LoadMap(lpLevel, 0) != Res_Ok)
    {
        std::printf("the game or the play-size level did not start: the in-game scene not measured\n");
        return nullptr;
    }
    CKyrClient_Client& c = *d->lpClient;
    c.SetMapIndex(0);
    c.SetParent(lpGame);
    c.GetWorld()->SetBlockUntilStreamerIsFinished(0);
    return &c;
}

// The whole of an in-game benchmark's OnCreate: play started on the level
// (StartPlayOnLevel), kBefore(client) run, the in-game scene activated,
// kMeasure(scene, client) run; then back to the main menu, the client
// deleted and the program told to quit. Answers Res_Ok.
template <class FBefore, class FMeasure>
Result MeasureInPlay(CSystem& kSystem, Result kCreated, const wchar_t* lpLevel, FBefore&& kBefore,
                     FMeasure&& kMeasure)
{
    CScene_Game* lpGame = nullptr;
    if (CKyrClient_Client* c = StartPlayOnLevel(kSystem, kCreated, lpLevel, lpGame))
    {
        kBefore(*c);
        kSystem.ActivateScene(CSystem::Scene_Game, 1, nullptr);
        kMeasure(*lpGame, *c);
    }
    kSystem.ActivateScene(CSystem::Scene_MainMenu, 0, nullptr);
    if (CSystemData* d = kSystem.GetSystemData())
        d->DeleteClient();
    PostQuitMessage(0);
    return Res_Ok;
}
