#include "game_scene_savegame.h"

#include "game_gui_controls.h"
#include "game_log.h"
#include "game_scene_confirm.h"

#include "ulmex_postprocessor.h"

#include "core_ggui_edit.h"

#include <cstdio>
#include <cwchar>

namespace
{
const wchar_t* const kNewSaveText = L"game\\game_ex\\savegamepanel_newsavegame";
CScene_SaveGame::PFN_LocalTime gfnClock = nullptr;

void Now(SYSTEMTIME* lpTime)
{
    if (gfnClock)
        gfnClock(lpTime);
    else
        GetLocalTime(lpTime);
}

// FILETIME counts units of 100 ns, so 10000000 of them make one second, and the round trip carries
// into minutes, days and years: 31.12. 23:59:59 becomes 01.01. 00:00:00. A time that cannot be
// converted stays unchanged.
void NextSecond(SYSTEMTIME& t)
{
    FILETIME f;
    if (!SystemTimeToFileTime(&t, &f))
        return;
    ULARGE_INTEGER u;
    u.LowPart = f.dwLowDateTime;
    u.HighPart = f.dwHighDateTime;
    u.QuadPart += 10000000ull;
    f.dwLowDateTime = u.LowPart;
    f.dwHighDateTime = u.HighPart;
    FileTimeToSystemTime(&f, &t);
}

void ShowControl(CG_Window* lp, int bShow)
{
    if (lp)
        bShow ? lp->Show() : lp->Hide();
}
} // namespace

CScene_SaveGame::CScene_SaveGame()
    : lpConfirm(nullptr), lpSave(nullptr), lpDelete(nullptr), lpDeleteStatic(nullptr), lpSaveStatic(nullptr),
      lpEdit(nullptr), kRequest{}
{
    // These are members of the base, which this constructor's initialiser list cannot name, so
    // they are assigned here.
    fHoverTint[0] = 0.3f, fHoverTint[1] = 0.3f, fHoverTint[2] = 1.0f;
    fDetailsCut = 90.0f;
    bSkipNewSaveDetails = 1;
}

// One value shared by all instances. It is assigned through the reference before the box opens,
// and OnAnswer reads it to tell which question was answered.
unsigned long& CScene_SaveGame::ConfirmMode()
{
    static unsigned long dwMode = Mode_Delete;
    return dwMode;
}

void CScene_SaveGame::SetClock(PFN_LocalTime lpClock) { gfnClock = lpClock; }

Result CScene_SaveGame::InitGui(CG_Window* lpNewWindow)
{
    CScene_SaveListWindow::InitGui(lpNewWindow);
    lpSave = GameGui_BindControl(lpWindow, L"save");
    lpDelete = GameGui_BindControl(lpWindow, L"delete");
    lpDeleteStatic = GameGui_BindControl(lpWindow, L"delete_static");
    lpSaveStatic = GameGui_BindControl(lpWindow, L"save_static");
    CG_Window* lp = GameGui_BindControl(lpWindow, L"edit");
    // The cast is valid only for an edit control, so a control of another type with this name
    // counts as absent.
    lpEdit = lp && lp->GetType() == GuiType_Edit ? static_cast<CG_Edit*>(lp) : nullptr;
    ShowControl(lpDelete, 0);
    ShowControl(lpDeleteStatic, 0);
    if (lpEdit)
    {
        lpEdit->GetEmptyString().Write(L"%s", Text(kNewSaveText));
        lpEdit->GetInputLine()->SetMaxStringLength(MaxName);
    }
    return Res_Ok;
}

Result CScene_SaveGame::Activate(DWORD dwParam, void* lpData)
{
    if (lpList)
        lpList->SetSelectedLine(0);
    // The selection has to be set before this call, which fits the controls to the selected line.
    RefreshList();
    return CScene_Window::Activate(dwParam, lpData);
}

Result CScene_SaveGame::RefreshList()
{
    BuildSaveGameList(&kList, GetStreamer(), GetGraphics());
    if (SSaveGame* e = kList.Add())
    {
        e->kName.Write(L"%s", Text(kNewSaveText));
        for (unsigned long i = 0; i < 3; ++i)
            e->dwDate[i] = e->dwTime[i] = 0xFFFFFFFF;
        // Level -1 marks an entry without a file; OnAnswer tests it before deleting.
        e->iLevel = -1;
        e->iDifficulty = 1;
        // The entry has to be in front before FillLines, since the handlers use the line number as
        // the index into kList.
        kList.SendToStart(kList.GetNumItems() - 1);
    }
    FillLines();
    if (lpList && lpList->GetSelectedLine() < lpList->GetNumLines())
        OnSelection();
    return Res_Ok;
}

void CScene_SaveGame::OnSelection()
{
    if (!lpEdit || !lpList)
        return;
    const unsigned long n = lpList->GetSelectedLine();
    if (n >= lpList->GetNumLines())
        return;
    if (n < kList.GetNumItems())
        lpEdit->GetInputLine()->Write(1, L"%s", kList[n]->kName.Get());
    lpEdit->RemoveFocusKeyWindow();
    lpEdit->RemoveFocusMouseWindow();
    ShowControl(lpSaveStatic, n == 0);
    ShowControl(lpEdit, n == 0);
    ShowControl(lpDelete, n != 0);
    ShowControl(lpDeleteStatic, n != 0);
}

// Writes up to 2048 characters into each of lpPath and lpName. 5 March 2024, 14:07:09 gives
// "savegame_05032024_140709.savegame", or "..._140710.savegame" if the first exists. The name is
// built after the search, so a name made from the time shows the same second as the path. The time
// is passed by value, so the caller's copy does not move.
Result CScene_SaveGame::MakeSaveFileName(SYSTEMTIME t, wchar_t* lpPath, wchar_t* lpName, const wchar_t* lpTyped)
{
    // Two saves within one second would share a name: the time moves on to
    // the next free one.
    for (int i = 0; i < 86400; ++i)
    {
        std::swprintf(lpPath, 2048, L"save\\kyr\\savegame_%02u%02u%02u_%02u%02u%02u%ls", unsigned(t.wDay),
                      unsigned(t.wMonth), unsigned(t.wYear), unsigned(t.wHour), unsigned(t.wMinute),
                      unsigned(t.wSecond), L".savegame");
        if (GetFileAttributesW(lpPath) == INVALID_FILE_ATTRIBUTES)
            break;
        NextSecond(t);
    }
    if (lpTyped && lpTyped[0])
        std::swprintf(lpName, 2048, L"%ls", lpTyped);
    else
        std::swprintf(lpName, 2048, L"%02u.%02u.%02u %02u:%02u:%02u", unsigned(t.wDay), unsigned(t.wMonth),
                      unsigned(t.wYear), unsigned(t.wHour), unsigned(t.wMinute), unsigned(t.wSecond));
    return Res_Ok;
}

// The request is a member, so the pointer the owner receives stays valid after the call, until the
// next Send overwrites the texts.
void CScene_SaveGame::Send(const wchar_t* lpPath, const wchar_t* lpName)
{
    std::swprintf(kRequest.szPath, 2048, L"%ls", lpPath);
    std::swprintf(kRequest.szName, 2048, L"%ls", lpName);
    SendMessageToParent(Code_Save, 0, &kRequest);
}

void CScene_SaveGame::OnSave()
{
    SYSTEMTIME t;
    Now(&t);
    wchar_t szPath[2048], szName[2048];
    MakeSaveFileName(t, szPath, szName, lpEdit ? lpEdit->GetInputLine()->Get() : L"");
    const unsigned long n = lpList ? lpList->GetSelectedLine() : 0xFFFFFFFF;
    if (lpList && n >= 1 && n < lpList->GetNumLines() && lpConfirm)
    {
        ConfirmMode() = Mode_Overwrite;
        lpConfirm->Activate(0, lpWindow);
        lpConfirm->SetTexts(Text(L"game\\savegame_ex\\confirm_overwrite_top_line"),
                            Text(L"game\\savegame_ex\\confirm_overwrite_bottom_line"));
        return;
    }
    Send(szPath, szName);
}

void CScene_SaveGame::OnDelete()
{
    ConfirmMode() = Mode_Delete;
    if (!lpConfirm)
        return;
    lpConfirm->Activate(0, lpWindow);
    lpConfirm->SetTexts(Text(L"game\\savegame_ex\\confirm_top_line"), Text(L"game\\savegame_ex\\confirm_bottom_line"));
}

void CScene_SaveGame::OnAnswer(unsigned long dwAnswer)
{
    if (dwAnswer != CScene_Confirm::Answer_Yes || !lpList || !lpEdit)
        return;
    // Only the mode was stored when the box opened, so the entry is the one selected at the time
    // of the answer.
    const unsigned long n = lpList->GetSelectedLine();
    if (n >= lpList->GetNumLines())
        return;
    if (ConfirmMode() == Mode_Delete)
    {
        if (n < kList.GetNumItems() && kList[n]->iLevel != -1)
        {
            if (!DeleteFileW(kList[n]->kPath.Get()))
                GameLog()->Write(Log_Warning, L"Game::CScene_SaveGame: cannot delete %s", kList[n]->kPath.Get());
            DeleteFileW(kList[n]->kThumbnail.Get());
        }
        lpList->ClearSelection();
        lpEdit->RemoveFocusKeyWindow();
        lpEdit->RemoveFocusMouseWindow();
        RefreshList();
    }
    else if (n < kList.GetNumItems())
        Send(kList[n]->kPath.Get(), kList[n]->kName.Get());
}

// Draws the post-processor's render target 1, not the thumbnail of the selected save.
void CScene_SaveGame::RenderScreenshot()
{
    CEngine_PostProcessor* lpPost = GetPostProcessor();
    CEngine_PostProcessor::CGraphics_RenderTargetEx* lpTarget = lpPost ? lpPost->GetRT(1) : nullptr;
    if (!lpScreenshot || !lpTarget)
        return;
    RenderFramed(lpTarget->GetTexture(), lpScreenshot->GetScreenX(), lpScreenshot->GetScreenY(), lpScreenshot->GetWidth(),
                 lpScreenshot->GetHeight());
}

GuiResult CScene_SaveGame::GuiMessageCallback(CG_Window*, CG_Window* lpControl, unsigned long dwMessage,
                                              unsigned long dwParam, void* lpData)
{
    // The confirm box answers its owner directly; the controls' own
    // messages are taken from their copies.
    if (dwMessage == Message_Clicked)
    {
        // For the confirm box the parameter carries the answer. Other direct clicks are swallowed
        // here, because the buttons are handled below from the copied record.
        if (lpConfirm && lpControl && lpControl == lpConfirm->GetWindow())
            OnAnswer(dwParam);
        return Processed;
    }
    const SG_CommandNotify* lpRecord = GameGui_CopiedRecord(dwMessage, lpData);
    if (!lpRecord)
        return Unprocessed;
    if (HandleRender(lpRecord))
        return Processed;
    CG_Window* lpFrom = lpRecord->control;
    if (lpRecord->dwMessage == Message_Clicked && lpFrom)
    {
        if (lpFrom == lpX || lpFrom == lpCancel)
            SendMessageToParent(Code_Close, 0, nullptr);
        else if (lpFrom == lpSave)
            OnSave();
        else if (lpFrom == lpDelete)
            OnDelete();
    }
    else if (lpRecord->dwMessage == Message_DataChanged && lpList && lpFrom == lpList)
        OnSelection();
    return Processed;
}
