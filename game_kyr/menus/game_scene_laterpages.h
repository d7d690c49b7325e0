// The main menu's pages that are filled elsewhere: for now bare window scenes
// that show and hide their window, with the links and calls the menu's page
// graph uses. Each moves to a file of its own when it is filled.
#pragma once

#include "game_scene_loadgame.h"
#include "game_scene_options.h"
#include "game_scene_window.h"

#include "core_ggui_window.h"
#include "core_templates.h"

class CLevel;
class CScene_Confirm;

// A page that works on the menu's preview level (null until the first new
// game and after a game was loaded).
class CScene_PreviewPage : public CScene_Window
{
public:
    CLevel* GetLevel() const { return lpLevel; }
    Result SetLevel(CLevel* lpNewLevel)
    {
        lpLevel = lpNewLevel;
        return Res_Ok;
    }

protected:
    CLevel* lpLevel = nullptr; // not owned
};

class CScene_ChooseServer : public CScene_Window
{
};

class CScene_News : public CScene_Window
{
};

class CScene_ChooseAccount : public CScene_PreviewPage
{
public:
    // Shows the page and the preview's character in front of the set.
    Result Activate(DWORD dwParam, void* lpData) override;
    // The list of accounts is emptied (the menu asks at every Activate).
    Result ClearAccountList()
    {
        ++dwClears;
        return Res_Ok;
    }
    // The selection is applied again (back from the race page).
    Result ReselectAccount() { return Res_Ok; }
    // The page's music starts after fDelay seconds.
    Result StartMusic(float fDelay)
    {
        fMusicDelay = fDelay;
        return Res_Ok;
    }
    Result SetLinks(CScene_Confirm* lpNewConfirm, CScene_ChooseServer* lpNewServers)
    {
        lpConfirm = lpNewConfirm;
        lpServers = lpNewServers;
        return Res_Ok;
    }
    CScene_Confirm* GetConfirm() const { return lpConfirm; }
    CScene_ChooseServer* GetServerList() const { return lpServers; }
    float GetMusicDelay() const { return fMusicDelay; }
    unsigned long GetNumClears() const { return dwClears; }

private:
    CScene_Confirm* lpConfirm = nullptr;      // not owned
    CScene_ChooseServer* lpServers = nullptr; // not owned
    float fMusicDelay = -1.0f;                // -1 while no music is armed
    unsigned long dwClears = 0;
};

