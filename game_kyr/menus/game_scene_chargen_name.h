// The last page of character creation: the name (typed, at most 20
// characters, or generated to fit the race and gender) and the difficulty
// (easy 0, normal 1, hard 2, legendary 3, custom 4: five two-state buttons
// used as one radio group; custom opens the custom difficulty page beside
// this one). "next" with a name has the preview level write the new account
// and returns to the account page. Codes to the menu: 1 back (the
// appearance page), 2 done (the account page), 3 show the custom page,
// 4 hide it.
//
// Generated names draw from the C runtime's rand(), so a seeded srand
// replays them: the surname's number is always drawn first.
#pragma once

#include "game_scene_chargen_shared.h"
#include "game_scene_laterpages.h"

#include "core_graphics_texture.h"
#include "core_templates_resourcemanager.h"

class CG_Edit;
class CScene_CharGen_DiffCustom;

class CScene_CharGen_Name : public CScene_PreviewPage
{
public:
    enum
    {
        Code_Back = 1,
        Code_Done = 2,
        Code_ShowCustom = 3,
        Code_HideCustom = 4,
        NumDifficulties = 5,
        Difficulty_Custom = 4,
        NumCustomValues = 7,
        NameLimit = 20,
        // Characters of the box copied into the creature's name.
        MaxCreatureName = 127,
        NamesPerList = 30,
        IconSize = 23,
    };
    // The name lists in the order of the table in the source.
    enum NameList
    {
        List_HumanMale,
        List_HumanFemale,
        List_HumanSurname,
        List_ElfMale,
        List_ElfFemale,
        List_ElfSurname,
        List_DanianMale,
        List_DanianFemale,
        List_DanianSurname,
        NumNameLists,
    };
    // Entry 0..29 of a list ("" outside).
    static const wchar_t* GetName(unsigned long dwList, unsigned long dwIndex);
    // The first-name list of a race and gender and the surname list of a
    // race; NumNameLists for those without lists.
    static unsigned long GetFirstNameList(unsigned char cRace, unsigned char cGender);
    static unsigned long GetSurnameList(unsigned char cRace);

    CScene_CharGen_Name();
    ~CScene_CharGen_Name() override;

    // Holds ">textures\kyr\items.dds".
    Result Create() override;
    Result Destroy() override;
    // Binds the window and the controls; "name" keeps at most 20
    // characters; "normal" on, the other four off.
    Result InitGui(CG_Window* lpNewWindow) override;
    // Code 3 when "custom" is on; shows the window.
    Result Activate(DWORD dwParam, void* lpData) override;
    // Message_Clicked to the window Processed; every Message_Render
    // Processed (the window's own post-child one draws the icons);
    // Message_CopyMessage (Processed): "x"/"previous" 1; "next" with an
    // account name creates the account, then 2; "name" changed renames the preview;
    // "generatename"; a difficulty button changed selects it (4, or 3 for
    // custom). Others Unprocessed.
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // A human male name into the box (second draw mod 10, first draw mod
    // 10), then with a preview one of its race and gender (mod 30) over it;
    // the box's text becomes the preview's name. Nothing without the box.
    Result GenerateName();
    // The five buttons' icons from the items texture (23 x 23).
    Result DrawDifficultyIcons();
    // The difficulty by the buttons: 0 when "easy" is on and "normal" off,
    // else 1; 2 with "hard", 3 with "legendary", 4 with "custom" (later
    // rules win).
    unsigned long GetDifficulty() const;
    // The seven stored values: rows 1..7 of the custom page for difficulty
    // 4 (normal without the page), else the difficulty seven times.
    Result GetCustomValues(unsigned long dwDifficulty, unsigned long* lpValues) const;
    // The box's text without leading and trailing blanks and tabs: the
    // account file's reader drops them, so the account is stored as it will
    // be read back. A name of blanks only is empty.
    Result GetAccountName(wchar_t* lpBuffer, unsigned long dwSize) const;
    // Writes the account through the preview level (the account name, empty
    // password, difficulty, values). 1 when written, 0 without a name, a
    // preview or when writing failed.
    Result CreateAccount();
    // The button 0..4 on, the others off.
    Result SelectDifficulty(unsigned long dwIndex);
    // Writes the text into the box, keeping what its limit allows.
    Result SetNameText(const wchar_t* lpText);
    const wchar_t* GetNameText() const;

    Result SetCustomDifficulty(CScene_CharGen_DiffCustom* lpPage)
    {
        lpCustom = lpPage;
        return Res_Ok;
    }
    CScene_CharGen_DiffCustom* GetCustomDifficulty() const { return lpCustom; }
    CG_Edit* GetNameBox() const { return lpName; }
    CG_CheckBox* GetDifficultyButton(unsigned long dwIndex) const
    {
        return dwIndex < NumDifficulties ? lpDifficulties[dwIndex] : nullptr;
    }

private:
    Result CopyNameToPreview();
    Result HandleRecord(const SG_CommandNotify& kRecord);

    CScene_CharGen_DiffCustom* lpCustom; // not owned
    CG_Edit* lpName;
    CG_CheckBox* lpDifficulties[NumDifficulties];
    SCharGenFrame kFrame;
    CG_Window* lpNameTitle;
    CG_Window* lpGenerate;
    TResourceManager<CGraphics_Texture>::THandleR hItems;
};
