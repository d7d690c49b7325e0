/*
 * Runs the bug-report window by comparing child positions instead of control pointers. InitGui
 * looks the four controls up by name and stores their positions in one array used by all
 * instances, and GuiMessageCallback turns the source of a click into a position and compares it
 * with that array. Only the edit box is kept as a pointer, because its text limit and its clearing
 * need the object itself.
 */
#include "game_scene_bugreport.h"

#include "game_gui_controls.h"

#include "core_ggui_edit.h"

namespace
{
// The order must match the Pos_ values below, which index this table and the array of
// ControlPositions alike.
const wchar_t* const kNames[CScene_BugReport::NumControls] = {L"sendreport", L"back", L"x", L"bug_report"};
enum
{
    Pos_Send,
    Pos_Back,
    Pos_X,
    Pos_Edit
};

// The child position of the control, or 0xFFFFFFFF.
unsigned long PositionOf(CG_Window* lpWindow, CG_Window* lpControl)
{
    if (!lpWindow || !lpControl)
        return 0xFFFFFFFF;
    for (unsigned long i = 0; i < lpWindow->GetNumChildren(); ++i)
        if (lpWindow->GetControlFromIndex(i) == lpControl)
            return i;
    return 0xFFFFFFFF;
}
} // namespace

unsigned long* CScene_BugReport::ControlPositions()
{
    // Binding another window overwrites these values, so windows in use together need the same
    // child order.
    static unsigned long dwPositions[NumControls] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    return dwPositions;
}

Result CScene_BugReport::InitGui(CG_Window* lpNewWindow)
{
    CScene_Window::InitGui(lpNewWindow);
    for (unsigned long i = 0; i < NumControls; ++i)
        ControlPositions()[i] = PositionOf(lpWindow, GameGui_BindControl(lpWindow, kNames[i]));
    CG_Window* lp = GameGui_BindControl(lpWindow, kNames[Pos_Edit]);
    // A "bug_report" control of another type counts as missing, since the cast is only valid for
    // an edit control.
    lpEdit = lp && lp->GetType() == GuiType_Edit ? static_cast<CG_Edit*>(lp) : nullptr;
    if (lpEdit)
        lpEdit->GetInputLine()->SetMaxStringLength(MaxText);
    return Res_Ok;
}

GuiResult CScene_BugReport::GuiMessageCallback(CG_Window*, CG_Window* lpControl, unsigned long dwMessage,
                                               unsigned long, void* lpData)
{
    const SG_CommandNotify* lpRecord = GameGui_CopiedRecord(dwMessage, lpData);
    const unsigned long dwInner = lpRecord ? lpRecord->dwMessage : dwMessage;
    CG_Window* lpFrom = lpRecord ? lpRecord->control : lpControl;
    if (dwInner == Message_Render)
        return Processed;
    if (dwInner != Message_Clicked)
        return Unprocessed;
    // A missing button is stored as 0xFFFFFFFF, and a sender that is not a direct child gives the
    // same value here; without the tests below such a click would match the missing button.
    const unsigned long n = PositionOf(lpWindow, lpFrom);
    if (n != 0xFFFFFFFF && (n == ControlPositions()[Pos_Back] || n == ControlPositions()[Pos_X]))
        Deactivate(0, nullptr);
    else if (n != 0xFFFFFFFF && n == ControlPositions()[Pos_Send])
    {
        if (lpEdit)
            lpEdit->GetInputLine()->Clear();
        Deactivate(0, nullptr);
    }
    return Processed;
}
