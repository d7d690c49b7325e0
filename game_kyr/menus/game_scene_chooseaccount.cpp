// The account page: scanning, the list, the buttons and the delays. Starting
// play is in game_scene_startgame.cpp.
#include "game_scene_chooseaccount.h"

#include "game_gui_controls.h"
#include "game_log.h"
#include "game_preview_level.h"
#include "game_scene_chooseserver.h"
#include "game_scene_confirm.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "core_audio_system.h"
#include "core_file_parser.h"
#include "core_file_virtualmemory.h"
#include "core_ggui_list.h"
#include "core_ggui_renderer.h"
#include "core_graphics_system.h"
#include "core_system_keys.h"

#include <windows.h>

#include <cwchar>

namespace
{
const wchar_t kMusic[] = L"music\\kyr\\credits\\tide_of_ember.ogg";
const wchar_t kConfirmTop[] = L"game\\game_ex\\mainmenu_chargen_chooseaccount_confirm_topline";
const wchar_t kConfirmBottom[] = L"game\\game_ex\\mainmenu_chargen_chooseaccount_confirm_bottomline";
const float kLineHeight = 48.0f;
const float kLeaveSeconds = 0.5f;
const float kMusicVolume = 0.2f;
const SMenuListStyle kAccountStyle = {1, 0.0f, 0.0f, 50.0f, 60.0f};

// Reads exactly n digits and gives 0 at the first other character. The terminator is such a
// character, so a short string ends the loop too. dValue is complete only when 1 is returned.
int Digits(const wchar_t* p, int n, int& dValue)
{
    dValue = 0;
    for (int i = 0; i < n; ++i)
    {
        if (p[i] < L'0' || p[i] > L'9')
            return 0;
        dValue = dValue * 10 + (p[i] - L'0');
    }
    return 1;
}

FILETIME ToFileTime(unsigned long long q)
{
    FILETIME k;
    k.dwLowDateTime = static_cast<DWORD>(q & 0xFFFFFFFFull);
    k.dwHighDateTime = static_cast<DWORD>(q >> 32);
    return k;
}

} // namespace

// Gives 1 once for each arming, on the step that takes the time below zero. Reaching exactly zero
// is not enough: 0.5 with steps of 0.25 goes 0.25, 0, then runs out on the third step.
int CScene_ChooseAccount::SDelay::Step(float fStep)
{
    fSeconds -= fStep;
    if (!(fSeconds < 0.0f))
        return 0;
    fSeconds = 0.0f;
    // The flag is read before it is cleared; a delay that was never armed also gets here and gives
    // 0.
    const int bRanOut = bArmed;
    bArmed = 0;
    return bRanOut;
}

CScene_ChooseAccount::CScene_ChooseAccount()
    : lpConfirm(nullptr), lpServers(nullptr), lpClose(nullptr), lpTitle(nullptr), lpPrevious(nullptr), lpNext(nullptr),
      lpAccountList(nullptr), lpCreate(nullptr), lpDelete(nullptr), lpConfirmTop(nullptr), lpConfirmBottom(nullptr),
      dwClears(0), lpScanParser(nullptr)
{
    kFolder.Write(L"%s", L"save\\kyr");
}

CScene_ChooseAccount::~CScene_ChooseAccount() { kAccounts.DeleteAll(); }

// [SECTION] Slots

Result CScene_ChooseAccount::Create()
{
    kListResources.Create(GetGraphics(), GetGuiRenderer());
    if (CGraphics_System* lpGraphics = GetGraphics())
        if (lpGraphics->GetFontManager())
        {
            lpGraphics->GetFontManager()->CreateResource(hSecondFont, L">fonts\\minion_13.txt", 0, 3);
            lpGraphics->GetFontManager()->CreateResource(hLargeFont, L">fonts\\minion_14.txt", 0, 3);
        }
    CSys_Language* lpLanguage = GetGuiRenderer() ? GetGuiRenderer()->GetLanguage() : nullptr;
    lpConfirmTop = lpLanguage ? lpLanguage->GetText(kConfirmTop) : nullptr;
    lpConfirmBottom = lpLanguage ? lpLanguage->GetText(kConfirmBottom) : nullptr;
    return Res_Ok;
}

Result CScene_ChooseAccount::Destroy()
{
    kAccounts.DeleteAll();
    lpAccountList = nullptr;
    return CScene_Window::Destroy();
}

Result CScene_ChooseAccount::MoveTime(float fStep, DWORD)
{
    CAudio_System* lpAudio = GetAudio();
    // Step stands on the left so that the delay counts down even without an audio system.
    if (kMusicDelay.Step(fStep) && lpAudio)
    {
        lpAudio->SetMusicVolume(kMusicVolume);
        // The old songs go first, so the track loaded next is song 0, the one set to loop below.
        lpAudio->RemoveAllSongs();
        lpAudio->LoadMusic(kMusic);
        lpAudio->PlayMusic();
        lpAudio->SetSongLoopable(0, 1);
    }
    // Leave only arms this delay; the code that takes the menu back is sent from here, so the page
    // must keep getting its time steps after the click.
    if (kLeaveDelay.Step(fStep))
        SendMessageToParent(Code_Back, 0, nullptr);
    return Res_Ok;
}

Result CScene_ChooseAccount::Activate(DWORD dwParam, void* lpData)
{
    CScene_Window::Activate(dwParam, lpData);
    if (lpSystemData)
        lpSystemData->kAccounts.DeleteAll();
    // The scan fills kAccounts and the list is built from it, so the order matters.
    // FillAccountList selects a line only when there is exactly one, hence the selection below for
    // longer lists.
    ScanAccounts();
    FillAccountList();
    if (GetLevel() && kAccounts.GetNumItems() > 0)
        SelectAccount(0);
    return Res_Ok;
}

Result CScene_ChooseAccount::InitGui(CG_Window* lpNewWindow)
{
    CScene_Window::InitGui(lpNewWindow);
    lpClose = GameGui_BindControl(lpWindow, L"x");
    lpTitle = FindControl(L"panel_title");
    lpPrevious = GameGui_BindControl(lpWindow, L"previous");
    lpNext = GameGui_BindControl(lpWindow, L"next");
    // The list reports its selection and its drawing to its parent, the
    // page's window, which receives them directly.
    lpAccountList = FindTypedControl<CG_List>(L"accountlist");
    lpCreate = GameGui_BindControl(lpWindow, L"createaccount");
    lpDelete = GameGui_BindControl(lpWindow, L"deleteaccount");
    if (lpAccountList)
        lpAccountList->SetLineHeight(kLineHeight);
    return Res_Ok;
}

Result CScene_ChooseAccount::SetLinks(CScene_Confirm* lpNewConfirm, CScene_ChooseServer* lpNewServers)
{
    // Both pages are only pointed to and may be null: without the first a click on delete does
    // nothing, without the second Next finds no world and does not start.
    lpConfirm = lpNewConfirm;
    lpServers = lpNewServers;
    return Res_Ok;
}

Result CScene_ChooseAccount::StartMusic(float fDelay)
{
    // Only arms the delay; MoveTime starts the track. A second call before that starts the
    // countdown anew.
    kMusicDelay.fSeconds = fDelay;
    kMusicDelay.bArmed = 1;
    return Res_Ok;
}

Result CScene_ChooseAccount::SetAccountFolder(const wchar_t* lpFolder)
{
    // Takes effect with the next ScanAccounts; accounts already read stay as they are.
    kFolder.Write(L"%s", lpFolder ? lpFolder : L"save\\kyr");
    return Res_Ok;
}

// [SECTION] Scanning and the list

int CScene_ChooseAccount::ParseCreationTime(const wchar_t* lpFileName, unsigned long long& qwFileTime, int* lpValues)
{
    // Reads day, month, four-digit year, one character of any kind, then hour, minute and second,
    // starting at NameStart. There, "25122023_143005" gives 25 December 2023, 14:30:05. On failure
    // the time is 0 and lpValues is untouched.
    qwFileTime = 0;
    if (!lpFileName || wcslen(lpFileName) < NameStart + 15)
        return 0;
    const wchar_t* p = lpFileName + NameStart;
    int v[6] = {};
    if (!Digits(p, 2, v[0]) || !Digits(p + 2, 2, v[1]) || !Digits(p + 4, 4, v[2]) || !Digits(p + 9, 2, v[3]) ||
        !Digits(p + 11, 2, v[4]) || !Digits(p + 13, 2, v[5]))
        return 0;
    SYSTEMTIME kTime = {};
    kTime.wDay = static_cast<WORD>(v[0]);
    kTime.wMonth = static_cast<WORD>(v[1]);
    kTime.wYear = static_cast<WORD>(v[2]);
    kTime.wHour = static_cast<WORD>(v[3]);
    kTime.wMinute = static_cast<WORD>(v[4]);
    kTime.wSecond = static_cast<WORD>(v[5]);
    FILETIME kFile = {};
    // The digits alone do not make a date: this call refuses a month 13 or a 31 February, and the
    // name then counts as having no time.
    if (!SystemTimeToFileTime(&kTime, &kFile))
        return 0;
    qwFileTime = (static_cast<unsigned long long>(kFile.dwHighDateTime) << 32) | kFile.dwLowDateTime;
    if (lpValues)
        for (int i = 0; i < 6; ++i)
            lpValues[i] = v[i];
    return 1;
}

Result CScene_ChooseAccount::FoundAccount(void* lpOwner, const wchar_t* lpFolder, const wchar_t* lpName)
{
    return static_cast<CScene_ChooseAccount*>(lpOwner)->AddAccount(lpFolder, lpName);
}

Result CScene_ChooseAccount::AddAccount(const wchar_t* lpFolder, const wchar_t* lpName)
{
    wchar_t szPath[CFile_TreeParser::MaxPath];
    // The result is negative when the path does not fit. Such a file is logged and passed over
    // with Res_Ok, so it does not count as a failure of the scan.
    const int n = _snwprintf(szPath, CFile_TreeParser::MaxPath, L"%s\\%s", lpFolder, lpName);
    if (n < 0 || n > MaxPath)
    {
        GameLog()->Write(Log_Warning, L"Game::CScene_ChooseAccount: account path too long, skipped: %s", lpName);
        return Res_Ok;
    }
    CKyrServer_User* lpUser = kAccounts.Add();
    if (!lpUser)
        return Res_Error;
    // The path is stored before loading because deleting the account and naming one without a
    // character both need it, even when the file cannot be read.
    lpUser->SetFileName(szPath);
    LoadAccountFile(*lpUser, szPath);
    GameLog()->Write(Log_Normal, L"found user: %s", szPath);
    unsigned long long qwTime = 0;
    int v[6] = {};
    // A name without a time leaves qwTime at 0, the earliest possible, so the account sorts to the
    // end of the list; the log line below then shows zeros.
    if (!ParseCreationTime(lpName, qwTime, v))
        GameLog()->Write(Log_Warning, L"Game::CScene_ChooseAccount: no creation time in the name %s", lpName);
    lpUser->SetFileTime(ToFileTime(qwTime));
    GameLog()->Write(Log_Normal, L"%d.%d.%d %d:%d:%d", v[0], v[1], v[2], v[3], v[4], v[5]);
    return Res_Ok;
}

// As LoadFromFile does it (a file that cannot be read leaves the record as
// it is), through the scan's parser when there is one.
void CScene_ChooseAccount::LoadAccountFile(CKyrServer_User& kUser, const wchar_t* lpPath)
{
    if (!lpScanParser)
    {
        kUser.LoadFromFile(lpPath, nullptr);
        return;
    }
    if (lpScanParser->Load(lpPath, 1))
        kUser.Load(lpScanParser, nullptr);
    // Closed after a failed load as well, since the same parser takes the next file.
    lpScanParser->Close();
}

Result CScene_ChooseAccount::ScanAccounts()
{
    // Frees the records of the last scan, so pointers from GetSelectedAccount must not be kept
    // across this call.
    kAccounts.DeleteAll();
    CFile_Parser kParser;
    // The parser lives on this stack frame and is shared by all files of one walk. The pointer has
    // to be cleared before returning, or a later LoadAccountFile would use a dead object.
    lpScanParser = &kParser;
    // An extension that begins with ".netuser" counts (".netuserx" too).
    const Result r = MenuList_WalkFiles(kFolder.Get(), L".netuser", &CScene_ChooseAccount::FoundAccount, this);
    lpScanParser = nullptr;
    return r;
}

// Bubble sort, newest first: times 1, 3, 2 become 3, 2, 1 in the first pass, and a second pass
// without a swap ends it. The strict comparison leaves equal times alone; swapping those would
// never end.
Result CScene_ChooseAccount::SortAccountsByDate()
{
    for (int bSwapped = 1; bSwapped;)
    {
        bSwapped = 0;
        // Written as i + 1 < count because count - 1 would wrap around for an empty, unsigned
        // count.
        for (unsigned long i = 0; i + 1 < kAccounts.GetNumItems(); ++i)
        {
            const FILETIME a = kAccounts.Get(i)->GetFileTime(), b = kAccounts.Get(i + 1)->GetFileTime();
            if (CompareFileTime(&a, &b) < 0)
            {
                kAccounts.Switch(i, i + 1);
                bSwapped = 1;
            }
        }
    }
    return Res_Ok;
}

// The result points either into the character's data or into lpBuffer, so it lasts no longer than
// those. dwSize must be at least 1.
const wchar_t* CScene_ChooseAccount::DisplayName(CKyrServer_User& kAccount, wchar_t* lpBuffer, unsigned long dwSize)
{
    if (CKyrCommon_Character* lpCharacter = kAccount.GetCurrentCharacter())
        return lpCharacter->GetData().szName;
    // No character: the file name without folder and extension.
    const wchar_t* lpPath = kAccount.GetFileName();
    const wchar_t* lpBase = wcsrchr(lpPath, L'\\');
    const wchar_t* lpSlash = wcsrchr(lpPath, L'/');
    // The separator further right wins, so paths that mix both kinds work. "save\kyr\abc.netuser"
    // gives "abc", and "a.b.netuser" gives "a.b", since only the last dot is cut.
    lpBase = lpSlash && (!lpBase || lpSlash > lpBase) ? lpSlash : lpBase;
    lpBase = lpBase ? lpBase + 1 : lpPath;
    _snwprintf(lpBuffer, dwSize - 1, L"%s", lpBase);
    // _snwprintf writes no terminator when it cuts the text, so the last place is set by hand.
    lpBuffer[dwSize - 1] = 0;
    if (wchar_t* lpDot = wcsrchr(lpBuffer, L'.'))
        *lpDot = 0;
    return lpBuffer;
}

Result CScene_ChooseAccount::FillAccountList()
{
    ClearAccountList();
    // Sorting must come before the lines are added: selecting, deleting and starting all use the
    // line number as an index into kAccounts.
    SortAccountsByDate();
    for (unsigned long i = 0; i < kAccounts.GetNumItems(); ++i)
    {
        CKyrServer_User& kAccount = *kAccounts.Get(i);
        wchar_t szBuffer[CKyrServer_User::FileNameLength];
        const wchar_t* lpName = DisplayName(kAccount, szBuffer, CKyrServer_User::FileNameLength);
        GameLog()->Write(Log_Normal, L"adding user: %s", lpName);
        // This copy is filled even when the page has no list control; dIndex is the account's
        // place after sorting.
        if (lpSystemData)
            if (CSystemData::CAccountInfo* lpInfo = lpSystemData->kAccounts.Add())
            {
                // wcsncpy leaves a name of 63 or more characters without a terminator, hence the
                // explicit zero.
                wcsncpy(lpInfo->szName, lpName, 63);
                lpInfo->szName[63] = 0;
                lpInfo->dIndex = static_cast<int>(i);
            }
        if (!lpAccountList || !lpAccountList->AddLine())
            continue;
        const unsigned long dwLine = lpAccountList->GetNumLines() - 1;
        lpAccountList->WriteToLine(dwLine, lpName);
        CKyrCommon_Character* lpCharacter = kAccount.GetCurrentCharacter();
        // An account without a character is listed too, with the normal difficulty.
        unsigned long dwDifficulty = lpCharacter ? lpCharacter->GetPlayerData().GetDifficulty()
                                                 : static_cast<unsigned long>(CDataBase_PlayerData::DifficultyNormal);
        // A value outside the five icons shows the normal one.
        if (dwDifficulty > CDataBase_PlayerData::DifficultyCustom)
            dwDifficulty = CDataBase_PlayerData::DifficultyNormal;
        lpAccountList->SetLineDwordData(dwLine, dwDifficulty);
    }
    if (lpAccountList && lpAccountList->GetNumLines() == 1)
        SelectAccount(0);
    return Res_Ok;
}

Result CScene_ChooseAccount::ShowCharacter(CKyrServer_User* lpAccount)
{
    // The caller must have checked that there is a preview level, as SelectAccount does; it is
    // used here without a test.
    CLevel* lpPreview = GetLevel();
    CKyrCommon_Character* lpCharacter = lpAccount ? lpAccount->GetCurrentCharacter() : nullptr;
    if (!lpCharacter)
        return lpPreview->SetCharacterShown(0);
    *lpPreview->GetCreatureData() = lpCharacter->GetData();
    // The creature data is replaced as a whole first; the rebuild then works from the new data
    // before the character is shown.
    lpPreview->RebuildCharacter();
    return lpPreview->SetCharacterShown(1);
}

Result CScene_ChooseAccount::SelectAccount(unsigned long dwLine)
{
    if (!lpAccountList || !GetLevel())
        return static_cast<Result>(0);
    // The list's change message leads back into this method, so the selection is set only when it
    // differs; otherwise the two could keep calling each other.
    if (lpAccountList->GetSelectedLine() != dwLine)
        lpAccountList->SetSelectedLine(dwLine);
    if (dwLine >= lpAccountList->GetNumLines())
        return Res_Ok;
    GetLevel()->GetCaption().Write(L"%s", lpAccountList->GetLine(dwLine));
    ShowCharacter(kAccounts.Get(dwLine));
    return Res_Ok;
}

Result CScene_ChooseAccount::ReselectAccount()
{
    // A selected line at or past the number of lines means that nothing is selected; the same test
    // guards the other users of the selection.
    if (lpAccountList && lpAccountList->GetSelectedLine() < lpAccountList->GetNumLines())
        return SelectAccount(lpAccountList->GetSelectedLine());
    return Res_Ok;
}

Result CScene_ChooseAccount::ClearAccountList()
{
    ++dwClears;
    if (lpAccountList)
    {
        lpAccountList->ClearSelection();
        lpAccountList->ClearList(1);
    }
    if (GetLevel())
        GetLevel()->SetCharacterShown(0);
    if (lpSystemData)
        lpSystemData->kAccounts.DeleteAll();
    return Res_Ok;
}

// The pointer is good only until kAccounts is next scanned, sorted or deleted from.
CKyrServer_User* CScene_ChooseAccount::GetSelectedAccount()
{
    if (!lpAccountList || lpAccountList->GetSelectedLine() >= lpAccountList->GetNumLines())
        return nullptr;
    return kAccounts.Get(lpAccountList->GetSelectedLine());
}

Result CScene_ChooseAccount::DrawAccountList(const TRectangle<float>& kRect)
{
    // Without a mouse the position is -1, -1, outside any rectangle that starts at 0 or later.
    const float fMouseX = GetMouse() ? GetMouse()->GetMouseX() : -1.0f;
    const float fMouseY = GetMouse() ? GetMouse()->GetMouseY() : -1.0f;
    return MenuList_Draw(lpAccountList, kRect, kAccountStyle, kListResources, GetGraphics(), GetGuiRenderer(), fMouseX,
                         fMouseY);
}

// [SECTION] Buttons and messages

Result CScene_ChooseAccount::DeleteSelectedAccount()
{
    CKyrServer_User* lpAccount = GetSelectedAccount();
    if (!lpAccount)
        return Res_Ok;
    // A file that cannot be deleted is only logged. Its record still leaves the list, but the next
    // scan finds the file again.
    if (!DeleteFileW(lpAccount->GetFileName()))
        GameLog()->Write(Log_Warning, L"Game::CScene_ChooseAccount: could not delete %s (%u)", lpAccount->GetFileName(),
                         static_cast<unsigned>(GetLastError()));
    // The selected line has to be read before FillAccountList clears the selection, and lpAccount
    // is dead after this call.
    kAccounts.Delete(lpAccountList->GetSelectedLine());
    FillAccountList();
    if (kAccounts.GetNumItems() > 0)
        SelectAccount(0);
    return Res_Ok;
}

Result CScene_ChooseAccount::Leave()
{
    // A second click while the delay runs is ignored, so it does not restart the half second.
    if (kLeaveDelay.bArmed)
        return Res_Ok;
    kLeaveDelay.fSeconds = kLeaveSeconds;
    kLeaveDelay.bArmed = 1;
    if (CAudio_System* lpAudio = GetAudio())
    {
        lpAudio->SetMusicVolume(0.0f);
        lpAudio->StopMusic();
        lpAudio->RemoveAllSongs();
    }
    // Empties the list and hides the preview's character at once; the records in kAccounts stay
    // until the next scan or Destroy.
    ClearAccountList();
    if (lpSystemData)
        lpSystemData->kAccounts.DeleteAll();
    return Res_Ok;
}

Result CScene_ChooseAccount::Next()
{
    CKyrClient_Client* lpClient = lpSystemData ? lpSystemData->lpClient : nullptr;
    if (!lpClient)
        return Res_Ok;
    // Set first, so that each early return below leaves the index at 0.
    lpClient->SetMapIndex(0);
    CKyrServer_User* lpAccount = GetSelectedAccount();
    const CScene_ChooseServer::CWorldItem* lpWorld = lpServers ? lpServers->GetSelectedWorld() : nullptr;
    if (!lpAccount || !lpWorld)
        return Res_Ok;
    if (!lpAccount->GetCurrentCharacter())
    {
        GameLog()->Write(Log_Warning, L"Game::CScene_ChooseAccount: the account %s holds no character",
                         lpAccount->GetFileName());
        return Res_Ok;
    }
    // Only the first line of the server page keeps 0. The others get 0xFFFFFFFF, which the log
    // line below prints as -1.
    lpClient->SetMapIndex(lpServers->GetSelectedLine() == 0 ? 0 : 0xFFFFFFFFul);
    GameLog()->Write(Log_Normal, L"map index = %d", static_cast<int>(lpClient->GetMapIndex()));
    GameLog()->Write(Log_Normal, L"lpAccountList->GetSelectedLine() = %d",
                     static_cast<int>(lpAccountList->GetSelectedLine()));
    // The respawn point and the map index are both in place before the game is started with the
    // account.
    lpClient->GetWorld()->SetRespawnPoint(lpWorld->vStart);
    StartGameWithAccount(lpWorld->szFolder, lpWorld->vStart);
    return ActivateScene(2, 1, nullptr);
}

Result CScene_ChooseAccount::HandleClick(CG_Window* lpControl)
{
    if (lpControl == lpClose || lpControl == lpPrevious)
        return Leave();
    if (lpControl == lpNext)
        return Next();
    if (lpControl == lpCreate)
    {
        SendMessageToParent(Code_CreateCharacter, 0, nullptr);
        if (GetLevel())
        {
            GetLevel()->SetCharacterShown(1);
            GetLevel()->GetCaption().Write(L"%s", L"");
        }
        return Res_Ok;
    }
    // Nothing is deleted here: the confirm page is opened with this window, and its answer arrives
    // later in GuiMessageCallback as a click from the confirm page's window.
    if (lpControl == lpDelete && lpConfirm)
    {
        lpConfirm->Activate(0, lpWindow);
        return lpConfirm->SetTexts(lpConfirmTop ? lpConfirmTop->Get() : L"",
                                   lpConfirmBottom ? lpConfirmBottom->Get() : L"");
    }
    return Res_Ok;
}

GuiResult CScene_ChooseAccount::GuiMessageCallback(CG_Window*, CG_Window* lpControl, unsigned long dwMessage,
                                                   unsigned long dwParam, void* lpData)
{
    // dwParam carries the answer. Anything but yes is taken and dropped, so the account stays.
    if (dwMessage == Message_Clicked && lpConfirm && lpControl && lpControl == lpConfirm->GetWindow())
    {
        if (dwParam == CScene_Confirm::Answer_Yes)
            DeleteSelectedAccount();
        return Processed;
    }
    if (lpControl && lpControl == lpAccountList)
    {
        if (dwMessage == Message_DataChanged)
        {
            // A change can also mean that the selection was cleared; the test against the line
            // count keeps that from reaching SelectAccount.
            if (GetLevel() && lpAccountList->GetSelectedLine() < lpAccountList->GetNumLines())
                SelectAccount(lpAccountList->GetSelectedLine());
            return Processed;
        }
        if (dwMessage == Message_Render)
        {
            // Drawn in the pass before the children, where lpData is the list's rectangle. The
            // pass after them is taken without drawing, so the list is not painted twice.
            if (!(dwParam & GUIState_PostChildRender) && lpData)
                DrawAccountList(*static_cast<const TRectangle<float>*>(lpData));
            return Processed;
        }
    }
    if (dwMessage != Message_CopyMessage)
        return Unprocessed;
    // A copied message that is not a click on a control still counts as Processed.
    if (CG_Window* lpClicked = GameGui_ClickedControl(dwMessage, lpData))
        HandleClick(lpClicked);
    return Processed;
}
