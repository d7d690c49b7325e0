// The sequencer: views and buttons, the forwarded group and line API, time
// and playing, the track-set files and the two menus.
#include "core_gui_sequencer.h"
#include "core_gui_editorshared.h"

#include <cmath>
#include <cwchar>

#include "core_file_system.h"
#include "core_gui.h"
#include "core_gui_button.h"
#include "core_gui_floatworkspace.h"
#include "core_gui_gradienteditor.h"
#include "core_gui_internal.h"
#include "core_gui_spliner.h"

namespace
{
using guieditor::SLogName;

// The views paint themselves inside the sequencer: 0x100F801 without the
// ask-the-parent bit, which the sequencer would not answer.
const unsigned long kViewRender = 0x000F801;

// One row of the button table; the row's position doubles as the control id in CreateButtons.
struct SButton
{
    const wchar_t* lpCaption;
    unsigned long dwIcon;
};
// Reordering rows changes which id a caption belongs to, so code that handles a button by its id
// has to change with it.
const SButton kButtons[11] = {{L"Menu", 89},   {L"Track Menu", 89}, {L"Options", 242}, {L"Start", 778},
                              {L"Play", 774},  {L"Pause", 775},     {L"Stop", 776},    {L"End", 777},
                              {L"Normal", 779}, {L"Mirror", 780},   {L"Backward", 781}};

// Maps 0 to 255 onto 0 to 1 for the three channels, with full alpha: 215 gives about 0.843. Values
// outside that span are not clamped.
CMath_Color Grey(int v) { return CMath_Color(v / 255.0f, v / 255.0f, v / 255.0f, 1.0f); }

// Every view's float workspace and range control, by the view.
CGui_FloatWorkspace* Workspace(CGui_Window* w)
{
    return dynamic_cast<CGui_FloatWorkspace*>(w);
}
// Reaches the range side of the same view object. SetMaxRange and SetCurrentRange use the result
// without a test, so whatever is put in their view lists has to be a CGui_RangeControl.
CGui_RangeControl* Ranges(CGui_Window* w) { return dynamic_cast<CGui_RangeControl*>(w); }
} // namespace

// [creation] ----------------------------------------------------------------
CGui_Sequencer::CGui_Sequencer()
    : lpSpliner(nullptr), lpTimeline(nullptr), lpGradient(nullptr), lpRange(nullptr), dwLayout(Layout_Half),
      dwPlayState(Play_Playing), fSpeed(1.0f), fDirection(1.0f), dwPlayMode(Mode_Normal)
{
}

// The views go with the window's children; messages they send while they
// are destroyed find no view pointers.
CGui_Sequencer::~CGui_Sequencer()
{
    lpSpliner = nullptr;
    lpTimeline = nullptr;
    lpGradient = nullptr;
    lpRange = nullptr;
    // The base version is named because this class's own Destroy only forgets the current file and
    // leaves the window alone.
    CGui_Window::Destroy();
}

CGui_Sequencer* CGui_Window::AddSequencer(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    return AddControlToWindow<CGui_Sequencer>(this, dwNewID, dwNewRender, dwNewFlags);
}

CGui_Sequencer* CGui_Window::GetSequencer(unsigned long dwSearchID)
{
    return dynamic_cast<CGui_Sequencer*>(GetControl(dwSearchID));
}

Result CGui_Sequencer::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    if (CreateControlWindow(dwNewID, dwNewRender, dwNewFlags, gszGuiWindowClass,
                            L"Core::CGui_Sequencer: failed to create window") != Res_Ok)
        return Res_Error;
    RefreshSize();
    // The views have to exist before SetMaxRange and Layout, since a range set earlier would reach
    // no view.
    CreateViews();
    CreateButtons();
    // Defaults for the file dialog; the three SetSave methods replace them, and calling those
    // before Create would have no lasting effect.
    kFileTitle = L"Animation Track Set File";
    kFolder = L"animations";
    kExtension = L"animation";
    SetMaxRange(5.0f);
    Layout();
    return Res_Ok;
}

void CGui_Sequencer::CreateViews()
{
    lpSpliner = AddSpliner(Spliner_ID, kViewRender, 0);
    lpGradient = AddGradientEditor(Gradient_ID, kViewRender, 0);
    lpTimeline = AddTimeline(Timeline_ID, kViewRender, 0);
    lpRange = AddRangeEditor(RangeEditor_ID, kViewRender, 0);
    CGui_Window* lpViews[4] = {lpSpliner, lpGradient, lpTimeline, lpRange};
    for (CGui_Window* v : lpViews)
    {
        // A view that could not be made is skipped, and the sequencer carries on with the others.
        if (!v)
            continue;
        v->SetTextColor(CMath_Color(0, 0, 0, 1));
        v->SetBackColor(Grey(215));
        CGui_FloatWorkspace* w = Workspace(v);
        // Every view gets the same starting window, 0 to 5 across and -5 to 5 up, within clip
        // limits of 0 to 600 and -1000 to 1000. Horizontal positions are times, so a view with
        // different bounds would show the same moment in another place.
        w->SetLower(CMath_Vector2(0, -5));
        w->SetUpper(CMath_Vector2(5, 5));
        w->SetClipLower(CMath_Vector2(0, -1000));
        w->SetClipUpper(CMath_Vector2(600, 1000));
        w->SetGridSize(CMath_Vector2(0.25f, 1.0f));
    }
    if (lpSpliner)
    {
        // The first two insets, 200 and 21, are equal in all four views. The gradient and the
        // timeline read back their own bottom inset so that this call leaves it unchanged.
        lpSpliner->SetInsets(200, 21, 0, 80);
        lpSpliner->CreateSpline(CMath_Color(0, 0, 0, 1), L"", 0.0f);
    }
    if (lpGradient)
    {
        lpGradient->SetInsets(200, 21, 20, lpGradient->GetBottomInset());
        lpGradient->SetMaxRange(5.0f);
    }
    if (lpTimeline)
    {
        // Replaces the grey of 215 that the loop gave to all views.
        lpTimeline->SetBackColor(Grey(225));
        lpTimeline->SetInsets(200, 21, 0, lpTimeline->GetBottomInset());
    }
    if (lpRange)
        lpRange->SetInsets(200, 21, 20, 0);
}

void CGui_Sequencer::CreateButtons()
{
    // The limit has to equal the number of rows in kButtons, and the index serves as both row and
    // control id.
    for (unsigned long i = 0; i < 11; ++i)
        if (CGui_Button* b = AddButton(i, kViewRender, 0))
        {
            b->SetTextColor(CMath_Color(0, 0, 0, 1));
            b->SetBackColor(Grey(225));
            b->SetText(kButtons[i].lpCaption);
            b->SetIcon(kButtons[i].dwIcon);
        }
}

Result CGui_Sequencer::Destroy()
{
    // Without a current file, the next ExportTrack asks for a name.
    kCurrentFile = L"";
    return Res_Ok;
}

Result CGui_Sequencer::Clear()
{
    // The file is forgotten even when there is no timeline and the call fails. After a clear,
    // ExportTrack therefore cannot overwrite the old file without asking.
    kCurrentFile = L"";
    if (!lpTimeline)
        return Res_Error;
    lpTimeline->GetSetData()->GetGroups()->DeleteAll();
    // The selection refers to content that has just been deleted, so it has to go as well.
    lpTimeline->RemoveSelection();
    // Sent to the sequencer's own window under the timeline's id, so that its handler treats the
    // clearing like a change made in the timeline.
    SendMessageW(hWnd, GWM_Changed, Timeline_ID, 0);
    lpTimeline->SyncScrollbar();
    return Res_Ok;
}

// Title, folder and extension are handed to the dialog in AskForTrackFile. Null is stored as an
// empty text.
Result CGui_Sequencer::SetSaveFileTitle(const wchar_t* lpText)
{
    kFileTitle = lpText ? lpText : L"";
    return Res_Ok;
}

Result CGui_Sequencer::SetSaveFolder(const wchar_t* lpText)
{
    kFolder = lpText ? lpText : L"";
    return Res_Ok;
}

Result CGui_Sequencer::SetSaveExtension(const wchar_t* lpText)
{
    kExtension = lpText ? lpText : L"";
    return Res_Ok;
}

// [forwarded] ---------------------------------------------------------------
Result CGui_Sequencer::SetTitle(const wchar_t* lpText) { return lpTimeline ? lpTimeline->SetTitle(lpText) : Res_Error; }

// Like the other forwarders, this reports Res_Error while there is no timeline, so it has to be
// called after Create.
Result CGui_Sequencer::LoadTimelineInitData(const wchar_t* lpPath)
{
    return lpTimeline ? lpTimeline->LoadInitDataFromFile(lpPath) : Res_Error;
}

Result CGui_Sequencer::SetTimelineFlags(unsigned long dwNewFlags)
{
    return lpTimeline ? lpTimeline->SetFlags(dwNewFlags) : Res_Error;
}

Result CGui_Sequencer::SetRenderCallback(CGui_Timeline::NodeRenderFunction lpFunction, void* lpData)
{
    return lpTimeline ? lpTimeline->SetRenderCallback(lpFunction, lpData) : Res_Error;
}

Result CGui_Sequencer::SyncScrollbar() { return lpTimeline ? lpTimeline->SyncScrollbar() : Res_Error; }

// The groups and lines live in the timeline; the sequencer keeps no copy. Null means that there is
// no timeline, and the methods below test for it.
CSys_ChannelSetData* CGui_Sequencer::GetSetData() { return lpTimeline ? lpTimeline->GetSetData() : nullptr; }

unsigned long CGui_Sequencer::CreateGroup(const wchar_t* lpTitle, const wchar_t* lpDescription, unsigned long dwIcon,
                                          unsigned long dwSkin, unsigned long dwType)
{
    CSys_ChannelSetData* s = GetSetData();
    CSys_ChannelSetData::CGroup* g = s ? s->GetGroups()->Add() : nullptr;
    // Covers both a missing timeline and a list that could not grow; nothing has been changed at
    // this point.
    if (!g)
        return None;
    g->kTitle = lpTitle ? lpTitle : L"";
    g->kDescription = lpDescription ? lpDescription : L"";
    g->dwIcon = dwIcon;
    g->dwSkin = dwSkin;
    g->dwType = dwType;
    // A new group changes the height of the content, so the scrollbar is brought up to date.
    lpTimeline->SyncScrollbar();
    // New groups are appended, so the last index is the new one: with two groups present, the call
    // returns 2.
    return s->GetNumGroups() - 1;
}

unsigned long CGui_Sequencer::CreateLine(unsigned long dwGroup, const wchar_t* lpTitle, unsigned long dwControllerType,
                                         unsigned long dwSkin)
{
    CSys_ChannelSetData* s = GetSetData();
    // Each step passes null on to the next, so a missing set, an unknown group and a failed add
    // all end in None.
    CSys_ChannelSetData::CGroup* g = s ? s->GetGroup(dwGroup) : nullptr;
    CSys_ChannelSetData::CLine* l = g ? g->kLines.Add() : nullptr;
    if (!l)
        return None;
    l->kTitle = lpTitle ? lpTitle : L"";
    l->dwControllerType = dwControllerType;
    l->dwSkin = dwSkin;
    lpTimeline->SyncScrollbar();
    // The index counts within this group only, so a line is addressed by the pair of group and
    // line.
    return g->kLines.GetNumItems() - 1;
}

// None instead of zero tells a missing timeline from an empty set; a loop over the count has to
// rule it out first.
unsigned long CGui_Sequencer::GetNumGroups() { return GetSetData() ? GetSetData()->GetNumGroups() : None; }

const wchar_t* CGui_Sequencer::GetGroupName(unsigned long g)
{
    // The group is looked up before its name is asked for, so an index out of range gives null.
    // The getters below guard their group or line in the same way.
    return GetSetData() && GetSetData()->GetGroup(g) ? GetSetData()->GetGroupName(g) : nullptr;
}

unsigned long CGui_Sequencer::GetGroupType(unsigned long g)
{
    return GetSetData() && GetSetData()->GetGroup(g) ? GetSetData()->GetGroupType(g) : None;
}

unsigned long CGui_Sequencer::GetNumLines(unsigned long g)
{
    return GetSetData() && GetSetData()->GetGroup(g) ? GetSetData()->GetNumLines(g) : None;
}

const wchar_t* CGui_Sequencer::GetLineName(unsigned long g, unsigned long l)
{
    return GetSetData() && GetSetData()->GetLine(g, l) ? GetSetData()->GetLineName(g, l) : nullptr;
}

unsigned long CGui_Sequencer::GetNumLineChannelNodes(unsigned long g, unsigned long l)
{
    return GetSetData() && GetSetData()->GetLine(g, l) ? GetSetData()->GetNumLineChannelNodes(g, l) : None;
}

Result CGui_Sequencer::SetLineChannel(unsigned long g, unsigned long l, const TChannelList<float, 4>* lpChannel)
{
    // A null channel and an unknown line are both refused before any data is written.
    if (!lpChannel || !GetSetData() || !GetSetData()->GetLine(g, l))
        return Res_Error;
    return GetSetData()->SetLineChannel(g, l, lpChannel);
}

Result CGui_Sequencer::GetLineChannel(unsigned long g, unsigned long l, TChannelList<float, 4>* lpChannel)
{
    if (!lpChannel || !GetSetData() || !GetSetData()->GetLine(g, l))
        return Res_Error;
    return GetSetData()->GetLineChannel(g, l, lpChannel);
}

// [time] --------------------------------------------------------------------
float CGui_Sequencer::GetMaxRange() { return lpTimeline ? lpTimeline->GetMaxRange() : 0.0f; }
// The timeline's time stands for all the views; zero is returned without one.
float CGui_Sequencer::GetCurrentRange() { return lpTimeline ? lpTimeline->GetCurrentRange() : 0.0f; }

Result CGui_Sequencer::SetMaxRange(float t)
{
    // Each view holds its own range, so they are set together to keep the time scales equal.
    // Missing views are skipped and the result is still Res_Ok.
    CGui_Window* lpViews[4] = {lpSpliner, lpGradient, lpTimeline, lpRange};
    for (CGui_Window* v : lpViews)
        if (v)
            Ranges(v)->SetMaxRange(t);
    return Res_Ok;
}

Result CGui_Sequencer::SetCurrentRange(float t)
{
    // Setting a single view would leave its position line at a different time from the others.
    CGui_Window* lpViews[4] = {lpSpliner, lpGradient, lpTimeline, lpRange};
    for (CGui_Window* v : lpViews)
        if (v)
            Ranges(v)->SetCurrentRange(t);
    return Res_Ok;
}

void CGui_Sequencer::InvalidatePosition(float fFrom, float fTo)
{
    CGui_Window* lpViews[4] = {lpSpliner, lpGradient, lpTimeline, lpRange};
    for (CGui_Window* v : lpViews)
    {
        // A cast of a null view gives null too, so missing views are dropped by the same test.
        // Hidden views have no column on screen to repaint.
        CGui_FloatWorkspace* lpSpace = dynamic_cast<CGui_FloatWorkspace*>(v);
        if (!lpSpace || !v->GetHwnd() || !IsWindowVisible(v->GetHwnd()))
            continue;
        RECT r;
        GetClientRect(v->GetHwnd(), &r);
        // The line (two columns) or the range editor's 5-pixel marker around each column.
        for (float t : {fFrom, fTo})
        {
            int x = lpSpace->ColumnOf(r.right, r.bottom, t);
            // The right edge of a rectangle is exclusive, so this covers seven columns: for x =
            // 100 they are 97 to 103, one more on either side than the marker needs.
            RECT kColumn{x - 3, 0, x + 4, r.bottom};
            // FALSE leaves the background unerased before the repaint.
            InvalidateRect(v->GetHwnd(), &kColumn, FALSE);
        }
    }
}

Result CGui_Sequencer::MoveTime(float dt)
{
    // A negative or not-a-number length counts as 0, which holds the time at zero at the end of
    // the method.
    const float fMax = GetMaxRange() > 0.0f ? GetMaxRange() : 0.0f;
    float t = GetCurrentRange();
    // A single infinite or not-a-number step would otherwise spread into the stored time and stay
    // there for later steps.
    if (!std::isfinite(dt))
        dt = 0.0f;
    if (!std::isfinite(t))
        t = 0.0f;
    if (dwPlayState == Play_Playing)
    {
        if (dwPlayMode == Mode_Normal)
        {
            t += dt * fSpeed;
            // The overshoot is dropped, not carried over: with a length of 5, a step of 0.2 from
            // 4.9 gives 5.1 and restarts at 0. Landing exactly on the end stays there until the
            // next step.
            if (t > fMax)
                t = 0.0f;
        }
        else if (dwPlayMode == Mode_Mirror)
        {
            // The direction is a member because it has to last between calls. With a length of 5,
            // a step of 0.2 from 4.9 stops at 5 and turns round, and the next such step gives 4.8.
            t += dt * fDirection * fSpeed;
            if (t > fMax)
            {
                t = fMax;
                fDirection = -1.0f;
            }
            else if (t < 0.0f)
            {
                t = 0.0f;
                fDirection = 1.0f;
            }
        }
        else
        {
            // The reverse of Normal: a step of 0.2 from 0.1 falls below zero and continues at the
            // end.
            t -= dt * fSpeed;
            if (t < 0.0f)
                t = fMax;
        }
    }
    else if (dwPlayState == Play_Stopped)
        t = 0.0f;
    // A backward step in Normal play or a forward one in Backward play would
    // leave the set: held at its ends.
    t = t < 0.0f ? 0.0f : (t > fMax ? fMax : t);
    // Read again rather than taken from t, which was already cleaned: a stored time that is not
    // finite has no column and needs the full redraw below.
    const float fOld = GetCurrentRange();
    SetCurrentRange(t);
    // Only the position line moves: its old and new columns are repainted.
    if (IsVisible() && !std::isfinite(fOld))
        Redraw();
    else if (IsVisible() && t != fOld)
        InvalidatePosition(fOld, t);
    return Res_Ok;
}

// [files] -------------------------------------------------------------------
Result CGui_Sequencer::Save(CFile_Saver* lpSaver) { return lpTimeline ? lpTimeline->Save(lpSaver) : Res_Error; }

Result CGui_Sequencer::Load(CFile_Parser* lpParser, CFile_IOCallback* lpCallback)
{
    if (!lpTimeline)
        return Res_Error;
    Result r = lpTimeline->Load(lpParser, lpCallback);
    // Also done after a failed load, so the views' range fits the data that the timeline now
    // holds.
    SetMaxRange(lpTimeline->GetSetData()->GetLength());
    return r;
}

// Called with a buffer of CFile_System::BufferSize characters. True means that it holds a path
// inside the working folder; a cancelled dialog gives false without a log line.
bool CGui_Sequencer::AskForTrackFile(bool bSave, wchar_t* lpOut)
{
    int bInside = 0;
    if (CFile_System::GetWorkingFolderName(bSave, kFileTitle.Get(), kExtension.Get(), kFolder.Get(), hWnd, lpOut,
                                           &bInside) != Res_Ok)
        return false;
    if (!bInside)
    {
        GuiLog(Log_Warning, L"Core::CGui_Sequencer: \"%s\" lies outside the working folder; not used",
               SLogName(lpOut).szText);
        // Emptied so that the refused path cannot be used by a caller that ignores the result.
        lpOut[0] = 0;
        return false;
    }
    return true;
}

Result CGui_Sequencer::ImportTrackFrom(const wchar_t* lpPath)
{
    if (!lpPath || !lpTimeline)
        return Res_Error;
    Result r = LoadFromFile(lpPath, nullptr);
    // Run before the result is tested: selection, scrollbar and parent then match what the load
    // left behind, even if it failed.
    lpTimeline->RemoveSelection();
    lpTimeline->SyncScrollbar();
    NotifyParent(0);
    if (r != Res_Ok)
    {
        GuiLog(Log_Warning, L"Core::CGui_Sequencer: cannot read the track set \"%s\"", SLogName(lpPath).szText);
        return Res_Error;
    }
    // Set only after success, so a failed import does not redirect the next ExportTrack to the
    // unreadable file.
    kCurrentFile = lpPath;
    Redraw();
    return Res_Ok;
}

Result CGui_Sequencer::ExportTrackTo(const wchar_t* lpPath)
{
    if (!lpPath || SaveToFile(lpPath) != Res_Ok)
    {
        GuiLog(Log_Warning, L"Core::CGui_Sequencer: cannot write the track set \"%s\"", SLogName(lpPath).szText);
        return Res_Error;
    }
    // Remembered only once the file was written; a failed export keeps the former target.
    kCurrentFile = lpPath;
    return Res_Ok;
}

Result CGui_Sequencer::ImportTrack()
{
    wchar_t szPath[CFile_System::BufferSize];
    return AskForTrackFile(false, szPath) ? ImportTrackFrom(szPath) : Res_Error;
}

Result CGui_Sequencer::ExportTrack()
{
    if (kCurrentFile.Get() && kCurrentFile.Get()[0])
    {
        // ExportTrackTo assigns its argument to kCurrentFile. Passing that string's own buffer
        // would make it copy from itself, so a separate copy is handed over.
        CSys_String kPath;
        kPath = kCurrentFile.Get();
        return ExportTrackTo(kPath.Get());
    }
    return ExportTrackAs();
}

Result CGui_Sequencer::ExportTrackAs()
{
    wchar_t szPath[CFile_System::BufferSize];
    return AskForTrackFile(true, szPath) ? ExportTrackTo(szPath) : Res_Error;
}

Result CGui_Sequencer::MoveAllKeysToStart()
{
    if (!lpTimeline)
        return Res_Error;
    int iAnswer = MessageBoxW(hWnd,
                              L"This will irreversibly change data in the animation.\n"
                              L"Animation keys will be moved to the left, so that first\n"
                              L"key of the animation starts at time zero.\n"
                              L"\n"
                              L"Do you really wish to proceed?",
                              L"WARNING!!!", MB_YESNOCANCEL | MB_ICONQUESTION);
    // "No" and Cancel, as well as a box that could not be shown, give Res_Error with the keys
    // untouched.
    if (iAnswer != IDYES)
        return Res_Error;
    lpTimeline->GetSetData()->Keys_MoveToStart();
    // Shifting the keys changes where the last one ends, so the length is read after the move and
    // passed to all views.
    SetMaxRange(lpTimeline->GetSetData()->GetLength());
    NotifyParent(0);
    Redraw();
    return Res_Ok;
}
