// The in-game save window: a new-save entry (line 0, level -1) followed by
// the save games of "save\kyr", a name line "edit" (at most 22 characters),
// "save", "delete" and the confirmation box handed over by the owner.
//
// Messages to the owner: 1 "x" or "cancel"; 2 with an SSaveRequest (path
// and name) to write a save. "save" on the new-save entry (or on no line)
// asks at once with a new path "save\kyr\savegame_DDMMYYYY_HHMMSS.savegame"
// from the local time (moved on by a second while a file of that name
// exists) and the typed name, or the time "DD.MM.YYYY HH:MM:SS" when it is
// empty. "save" on an existing save asks the confirm box first (overwrite,
// mode 0); its yes sends the entry's own path and name. "delete" asks the
// box (mode 1); its yes deletes the save and its ".jpg" (nothing for the
// new-save entry) and rebuilds the list. The pending mode is one value for
// the whole program, 1 at start. Without "edit" the box's answers are
// ignored.
//
// Main thread only.
#pragma once

#include "game_scene_loadgame.h"

#include <windows.h>

class CG_Edit;
class CScene_Confirm;

// The record of a save request: path and name, both zero-terminated.
struct SSaveRequest
{
    wchar_t szPath[2048];
    wchar_t szName[2048];
};

class CScene_SaveGame : public CScene_SaveListWindow
{
public:
    enum
    {
        Code_Close = 1,
        Code_Save = 2,
        MaxName = 22,
        Mode_Overwrite = 0,
        Mode_Delete = 1,
    };
    typedef void (*PFN_LocalTime)(SYSTEMTIME* lpTime);

    CScene_SaveGame();
    ~CScene_SaveGame() override = default;

    Result Activate(DWORD dwParam, void* lpData) override;
    Result InitGui(CG_Window* lpNewWindow) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // BuildSaveGameList, the new-save entry at the front, the lines, and
    // the controls of the selected line. Res_Ok.
    Result RefreshList();
    // The path (and, for an empty name, the name) from the local time.
    Result MakeSaveFileName(SYSTEMTIME kTime, wchar_t* lpPath, wchar_t* lpName, const wchar_t* lpTyped);

    void SetConfirm(CScene_Confirm* lpBox) { lpConfirm = lpBox; }
    CScene_Confirm* GetConfirm() const { return lpConfirm; }
    CG_Edit* GetEdit() const { return lpEdit; }
    static unsigned long& ConfirmMode();
    // Where the local time comes from (GetLocalTime unless a test sets
    // another); null restores GetLocalTime.
    static void SetClock(PFN_LocalTime lpClock);

private:
    void OnSelection();
    void OnSave();
    void OnDelete();
    void OnAnswer(unsigned long dwAnswer);
    void Send(const wchar_t* lpPath, const wchar_t* lpName);
    void RenderScreenshot() override;

    CScene_Confirm* lpConfirm; // not owned
    CG_Window* lpSave;
    CG_Window* lpDelete;
    CG_Window* lpDeleteStatic;
    CG_Window* lpSaveStatic;
    CG_Edit* lpEdit;
    SSaveRequest kRequest;
};
