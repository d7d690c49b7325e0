// The main menu's pages that are filled elsewhere: for now bare window scenes
// that show and hide their window, with the links and calls the menu's page
// graph uses. Each moves to a file of its own when it is filled.
#pragma once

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

class CScene_LoadGame : public CScene_Window
{
};

class CScene_CharGen_DiffCustom : public CScene_Window
{
};

class CScene_CharGen_RaceGender : public CScene_PreviewPage
{
};

class CScene_CharGen_AbilityScores : public CScene_PreviewPage
{
};

class CScene_CharGen_Appearance : public CScene_PreviewPage
{
};

class CScene_CharGen_Name : public CScene_PreviewPage
{
public:
    Result SetCustomDifficulty(CScene_CharGen_DiffCustom* lpPage)
    {
        lpCustom = lpPage;
        return Res_Ok;
    }
    CScene_CharGen_DiffCustom* GetCustomDifficulty() const { return lpCustom; }

private:
    CScene_CharGen_DiffCustom* lpCustom = nullptr; // not owned
};

class CScene_Options : public CScene_Window
{
public:
    // The page prepares itself to be opened from the main menu.
    Result PrepareForMainMenu() { return Res_Ok; }
    Result SetConfirm(CScene_Confirm* lpNewConfirm)
    {
        lpConfirm = lpNewConfirm;
        return Res_Ok;
    }
    CScene_Confirm* GetConfirm() const { return lpConfirm; }

private:
    CScene_Confirm* lpConfirm = nullptr; // not owned
};
