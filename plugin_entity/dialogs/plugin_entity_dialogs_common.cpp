// The panels' shared base, the workspace panel, and the body-part table.
#include "plugin_entity_dialogs_common.h"

#include "core_gui_window.h"
#include "kyr_editor_plugin_pages.h"

#include <cstdio>

namespace
{
// Callers address parts by position, so the order is fixed, including the legs, where left and
// right alternate: 8 is leg_r_up, 9 is leg_l_down. The first fourteen names stand in the same
// order as kCommonParts. The last field is 1 for the two eyes only.
const SEntityBodyPart kBodyParts[NumEntityBodyParts] = {
    {L"pelvis", L"pelvis.entity", 0},         {L"torso", L"torso.entity", 0},
    {L"arm_r_up", L"arm_r_up.entity", 0},     {L"arm_r_down", L"arm_r_down.entity", 0},
    {L"arm_r_hand", L"arm_r_hand.entity", 0}, {L"arm_l_up", L"arm_l_up.entity", 0},
    {L"arm_l_down", L"arm_l_down.entity", 0}, {L"arm_l_hand", L"arm_l_hand.entity", 0},
    {L"leg_r_up", L"leg_r_up.entity", 0},     {L"leg_l_down", L"leg_l_down.entity", 0},
    {L"leg_r_foot", L"leg_r_foot.entity", 0}, {L"leg_l_up", L"leg_l_up.entity", 0},
    {L"leg_r_down", L"leg_r_down.entity", 0}, {L"leg_l_foot", L"leg_l_foot.entity", 0},
    {L"eye_l", L"eye_l.entity", 1},           {L"eye_r", L"eye_r.entity", 1},
};
// Presets 0 to 2 are female and 3 to 5 male. Presets 2 and 5 have no folder, so callers must
// expect null even for an index in range. The paths end in a backslash, ready for a file name from
// the part table.
const wchar_t* const kBodyFolders[NumEntityBodyPresets] = {
    L"entities\\kyr\\characters\\human\\female\\body\\normal\\",
    L"entities\\kyr\\characters\\human\\female\\body\\fat\\",
    nullptr,
    L"entities\\kyr\\characters\\human\\male\\body\\normal\\",
    L"entities\\kyr\\characters\\human\\male\\body\\fat\\",
    nullptr,
};
// Four vectors of three components, so an index is vector * 3 + axis: vs_up_z is 2 * 3 + 2 = 8.
const wchar_t* const kSpaceArguments[NumEntitySpaceArguments] = {
    L"vs_position_x", L"vs_position_y", L"vs_position_z", L"vs_right_x", L"vs_right_y", L"vs_right_z",
    L"vs_up_x",       L"vs_up_y",       L"vs_up_z",       L"vs_front_x", L"vs_front_y", L"vs_front_z"};
const wchar_t* const kFemaleHead = L"entities\\kyr\\characters\\human\\female\\head\\";
const wchar_t* const kMaleHead = L"entities\\kyr\\characters\\human\\male\\head\\";

// The common panel's body table.
const wchar_t* const kCommonParts[CDialog_Common::NumBodyParts] = {
    L"pelvis",   L"torso",      L"arm_r_up", L"arm_r_down", L"arm_r_hand", L"arm_l_up",   L"arm_l_down",
    L"arm_l_hand", L"leg_r_up", L"leg_l_down", L"leg_r_foot", L"leg_l_up", L"leg_r_down", L"leg_l_foot"};
const wchar_t* const kCommonSexes[2] = {L"female", L"male"};
const wchar_t* const kCommonBuilds[3] = {L"normal", L"fat", L"slim"};
const wchar_t* const kEyes[2][2] = {{L"eye_l", L"entities\\female_body\\eye_l.entity"},
                                    {L"eye_r", L"entities\\female_body\\eye_r.entity"}};

// Window callbacks carry only a void pointer. InitGui registers the panel as lpData, and the cast
// back must name the same class that was registered there.
Result CommonMessages(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    return lpData ? static_cast<CDialog_Common*>(lpData)->MessageLoop(hWnd, uMessage, wParam, lParam) : Res_Error;
}

const unsigned long WorkspaceRender = 0x100FB01;
const unsigned long WorkspaceBack = 0xCBCDD2;

Result PanelMessages(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    // The pointer was registered as a CDialog_Panel, and MessageLoop is virtual, so one callback
    // serves all derived panels.
    return lpData ? static_cast<CDialog_Panel*>(lpData)->MessageLoop(hWnd, uMessage, wParam, lParam) : Res_Error;
}
} // namespace

const wchar_t* GetEntitySpaceArgument(unsigned long dwIndex)
{
    // An index past the end wraps round instead of failing: 12 gives vs_position_x again.
    // GetEntityBodyPart wraps in the same way, while the folder functions below answer null.
    return kSpaceArguments[dwIndex % NumEntitySpaceArguments];
}

const SEntityBodyPart& GetEntityBodyPart(unsigned long dwIndex) { return kBodyParts[dwIndex % NumEntityBodyParts]; }

const wchar_t* GetEntityBodyFolder(unsigned long dwPreset)
{
    return dwPreset < NumEntityBodyPresets ? kBodyFolders[dwPreset] : nullptr;
}

const wchar_t* GetEntityHeadFolder(unsigned long dwPreset)
{
    // A preset without a body folder has no head folder either, which also rules out every index
    // past the table. After this test, 0 and 1 are left for the female head and 3 and 4 for the
    // male.
    if (!GetEntityBodyFolder(dwPreset))
        return nullptr;
    return dwPreset < 3 ? kFemaleHead : kMaleHead;
}

CLevel* CDialog_Panel::GetLevel() const { return lpCommon ? lpCommon->GetPreviewLevel() : nullptr; }

// Keeps the page and routes its messages to this panel. The pointer to this panel stays registered
// with the page, so the panel must outlive it or be unregistered first. A null page is accepted
// and leaves the panel without one.
Result CDialog_Panel::InitGui(CGui_Window* lpNewPage)
{
    lpPage = lpNewPage;
    if (lpPage)
        lpPage->SetMessageFunction(PanelMessages, this);
    return Res_Ok;
}

Result CDialog_Panel::MessageLoop(HWND hWnd, unsigned int uMessage, unsigned long long, long long)
{
    CGui_Window* lpWindow = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpWindow || uMessage != WM_SIZE)
        return Res_Error;
    return FitPageToFirstControl(lpWindow);
}

Result CDialog_WorkspacePanel::InitGui(CGui_Window* lpNewPage)
{
    // The base call comes first because it sets lpPage, which the next line uses. The workspace is
    // added as control 0, the number MessageLoop looks for in wParam.
    CDialog_Panel::InitGui(lpNewPage);
    lpWorkspace = lpPage ? lpPage->AddNodeWorkspace(0, WorkspaceRender, 0) : nullptr;
    if (lpWorkspace)
    {
        lpWorkspace->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
        lpWorkspace->SetBackColor(CMath_Color(WorkspaceBack));
        lpWorkspace->SetLeftIcon(407);
        lpWorkspace->SetRightIcon(408);
        if (lpTemplate)
            lpWorkspace->LoadInitDataFromFile(lpTemplate);
    }
    return Res_Ok;
}

Result CDialog_WorkspacePanel::MessageLoop(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                           long long lParam)
{
    // Only control 0, the workspace, is reported to the parent, as 1 and then 2. Everything else
    // goes to the base, which handles nothing but WM_SIZE.
    if ((uMessage == GWM_NodeActivated || uMessage == GWM_Changed) && wParam == 0)
    {
        SendMessageToParent(1, 0, nullptr);
        SendMessageToParent(2, 0, nullptr);
        return Res_Ok;
    }
    return CDialog_Panel::MessageLoop(hWnd, uMessage, wParam, lParam);
}

// An empty graph reports selection 0 with 0 items, and 0 >= 0 gives 0xFFFFFFFF. Callers must test
// for that value before they use the result as an index.
unsigned long CDialog_WorkspacePanel::GetSelectedNodeIndex() const
{
    // The workspace keeps index 0 even while it shows no node: a selection
    // is an index of a node that exists.
    if (!lpWorkspace || lpWorkspace->GetSelectedNode() >= lpWorkspace->GetGraph()->GetNumItems())
        return 0xFFFFFFFF;
    return lpWorkspace->GetSelectedNode();
}

// ---------------------------------------------------------------------------
// The common panel

Result CDialog_Common::InitGui(CGui_Window* lpWindow)
{
    lpPage = lpWindow;
    if (!lpPage)
        return Res_Ok;
    // The handler is installed before the page is shown and resized, so that a WM_SIZE raised by
    // either call already reaches this panel.
    lpPage->SetMessageFunction(CommonMessages, this);
    lpPage->Show();
    lpPage->Resize();
    return Res_Ok;
}

Result CDialog_Common::MessageLoop(HWND hWnd, unsigned int uMessage, unsigned long long, long long)
{
    if (uMessage != WM_SIZE)
        return Res_Error;
    if (CGui_Window* w = CGui_Window::GetWindowFromHwnd(hWnd))
        w->Redraw();
    return Res_Ok;
}

Result CDialog_Common::Activate()
{
    if (lpPage)
        lpPage->Show();
    return Res_Ok;
}

// Hides the page but keeps it and its message function, so Activate only has to show it again.
Result CDialog_Common::Deactivate()
{
    if (lpPage)
        lpPage->Hide();
    return Res_Ok;
}

// dwKind packs two choices as sex * 3 + build. Kind 4 is 4 / 3 = 1, male, and 4 % 3 = 1, fat, so
// index 8 gives entities\kyr\characters\human\male\body\fat\leg_r_up.entity. The node name handed
// out points into a static table and must not be freed.
bool CDialog_Common::GetBodyAttachment(unsigned long dwKind, unsigned long dwIndex, wchar_t* lpPath,
                                       unsigned long dwSize, const wchar_t** lppNode)
{
    if (dwKind >= NumBodyKinds || dwIndex >= NumBodyAttachments || !lpPath || !dwSize || !lppNode)
        return false;
    if (dwIndex < NumBodyParts)
    {
        *lppNode = kCommonParts[dwIndex];
        _snwprintf(lpPath, dwSize, L"entities\\kyr\\characters\\human\\%s\\body\\%s\\%s.entity",
                   kCommonSexes[dwKind / 3], kCommonBuilds[dwKind % 3], kCommonParts[dwIndex]);
    }
    else
    {
        *lppNode = kEyes[dwIndex - NumBodyParts][0];
        // Indices after the body parts are the eyes, which use the same two files for every sex
        // and build.
        _snwprintf(lpPath, dwSize, L"%s", kEyes[dwIndex - NumBodyParts][1]);
    }
    // _snwprintf writes no terminator when the text fills the buffer, so the last character is
    // forced to zero. A path that is too long is cut and still answered with true. The zero size
    // refused above would make dwSize - 1 wrap.
    lpPath[dwSize - 1] = 0;
    return true;
}

// Adds the body parts and both eyes to the preview level, and removes nothing from it first. For a
// kind out of range GetBodyAttachment refuses each index, so nothing is added and the answer is
// still Res_Ok.
Result CDialog_Common::AddBodyAttachments(unsigned long dwKind)
{
    for (unsigned long i = 0; i < NumBodyAttachments; ++i)
    {
        wchar_t szPath[MAX_PATH];
        const wchar_t* lpNode = nullptr;
        if (GetBodyAttachment(dwKind, i, szPath, MAX_PATH, &lpNode))
            kLevel.AddAttachment(szPath, lpNode);
    }
    return Res_Ok;
}
