// The account page of the main menu: the player's accounts (the ".netuser"
// files under "save\kyr", subfolders included) newest first, the selected
// account's character on the preview level, play started with the selected
// account in the world chosen on the world-list page, character creation,
// deleting an account after a confirmation, and the account music.
//
// Window "mainmenu_account": "x", "panel_title", "previous", "next",
// "accountlist" (line height 48), "createaccount", "deleteaccount".
// Messages to the menu: 1 back to the main page (0.5 s after "x" or
// "previous"), 3 begin character creation.
//
// An account's creation time comes from its file name: from the ninth
// character on, "DDMMYYYY?hhmmss" (as "profile_DDMMYYYY_hhmmss.netuser"). A
// name that does not fit gets file time 0 (listed last) and a log line; so
// does a time the calendar refuses. A path of 260 characters or more is
// skipped with a log line (it could not be deleted safely).
//
// An account whose file holds no character (damaged or empty) is listed
// under its file name without folder and extension with the normal
// difficulty's icon; it shows no character on the preview, "next" refuses
// it, and it is deleted only after the confirmation like any other.
//
// Main thread only.
#pragma once

#include "game_scene_laterpages.h"
#include "game_scene_menulist.h"

#include "game_kyr_server_user.h"

#include "core_math_vector.h"
#include "core_templates.h"

class CFile_Parser;
class CG_List;
class CScene_ChooseServer;
class CScene_Confirm;

class CScene_ChooseAccount : public CScene_PreviewPage
{
public:
    enum
    {
        Code_Back = 1,
        Code_CreateCharacter = 3,
        MaxPath = 259, // longest account path kept
        NameStart = 8, // the creation time starts at the ninth character
    };

    // A countdown in seconds; it acts when it runs out while armed.
    struct SDelay
    {
        float fSeconds = 5.0f;
        int bArmed = 0;
        // Lowers the countdown; 1 when it ran out armed (then disarmed).
        int Step(float fStep);
    };

    CScene_ChooseAccount();
    ~CScene_ChooseAccount() override;

    // The textures, fonts, the highlight element and the two confirmation
    // texts. Res_Ok.
    Result Create() override;
    Result Destroy() override;
    // The music delay, then the leave delay (see the top). Res_Ok.
    Result MoveTime(float fStep, DWORD dwTick) override;
    // Shows the window, empties the system data's account list, scans and
    // fills; with a preview and an account: line 0 selected and shown.
    Result Activate(DWORD dwParam, void* lpData) override;
    // Binds the window and its controls; the list gets line height 48.
    Result InitGui(CG_Window* lpNewWindow) override;
    GuiResult GuiMessageCallback(CG_Window* lpReceiver, CG_Window* lpControl, unsigned long dwMessage,
                                 unsigned long dwParam, void* lpData) override;

    // Every account deleted, then the folder walked (see the top). Res_Ok.
    Result ScanAccounts();
    // Clear, sort, one line and one system-data entry per account (the
    // line's number is the difficulty 0..4); one account is selected at once.
    Result FillAccountList();
    // Stable, newest first.
    Result SortAccountsByDate();
    // The line selected and its character shown on the preview. 0 without a
    // list or a preview; 1 also for a line past the end (then nothing more).
    Result SelectAccount(unsigned long dwLine);
    Result ReselectAccount();
    // The list's lines and selection, the preview's character display and
    // the system data's account list. Res_Ok.
    Result ClearAccountList();
    Result DrawAccountList(const TRectangle<float>& kRect);
    // Starts play with the selected account in the world folder (see
    // game_scene_startgame.cpp). 1 when the player was placed, 0 when a
    // precondition failed.
    Result StartGameWithAccount(const wchar_t* lpWorldFolder, const CMath_Vector3& vStart);

    // The main menu's links and the music the menu arms on opening.
    Result SetLinks(CScene_Confirm* lpNewConfirm, CScene_ChooseServer* lpNewServers);
    Result StartMusic(float fDelay);
    CScene_Confirm* GetConfirm() const { return lpConfirm; }
    CScene_ChooseServer* GetServerList() const { return lpServers; }
    float GetMusicDelay() const { return kMusicDelay.fSeconds; }
    const SDelay& GetLeaveDelay() const { return kLeaveDelay; }
    unsigned long GetNumClears() const { return dwClears; }

    // The folder scanned, "save\kyr" unless a test changes it.
    Result SetAccountFolder(const wchar_t* lpFolder);
    TPArray<CKyrServer_User, 128>& GetAccounts() { return kAccounts; }
    CG_List* GetAccountList() const { return lpAccountList; }
    // The account of the selected line, or null.
    CKyrServer_User* GetSelectedAccount();

    // The creation time of an account file name (its base name); 0 and
    // nothing in the values when it does not fit. The seven values: day,
    // month, year, hour, minute, second.
    static int ParseCreationTime(const wchar_t* lpFileName, unsigned long long& qwFileTime, int* lpValues);

private:
    static Result FoundAccount(void* lpOwner, const wchar_t* lpFolder, const wchar_t* lpName);
    Result AddAccount(const wchar_t* lpFolder, const wchar_t* lpName);
    void LoadAccountFile(CKyrServer_User& kUser, const wchar_t* lpPath);
    Result DeleteSelectedAccount();
    Result Leave();
    Result Next();
    Result HandleClick(CG_Window* lpControl);
    Result ShowCharacter(CKyrServer_User* lpAccount);
    static const wchar_t* DisplayName(CKyrServer_User& kAccount, wchar_t* lpBuffer, unsigned long dwSize);

    TPArray<CKyrServer_User, 128> kAccounts;
    CScene_Confirm* lpConfirm;      // not owned
    CScene_ChooseServer* lpServers; // not owned
    CG_Window* lpClose;
    CG_Window* lpTitle;
    CG_Window* lpPrevious;
    CG_Window* lpNext;
    CG_List* lpAccountList;
    CG_Window* lpCreate;
    CG_Window* lpDelete;
    SMenuListResources kListResources;
    TResourceManager<CGraphics_Font>::THandleR hSecondFont;
    TResourceManager<CGraphics_Font>::THandleR hLargeFont;
    CSys_String* lpConfirmTop;    // owned by the language; may be null
    CSys_String* lpConfirmBottom; // owned by the language; may be null
    SDelay kMusicDelay;
    SDelay kLeaveDelay;
    CSys_String kFolder;
    unsigned long dwClears;
    // The one parser every file of a scan is read with (its buffer grows to
    // the largest file once, in place of fresh memory for each); null
    // outside ScanAccounts.
    CFile_Parser* lpScanParser;
};
