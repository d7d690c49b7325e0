// The sequencer's window: layout, keeping the views on one time window,
// buttons, the animation and layout menus, painting.
#include <cmath>

#include "core_gui.h"
#include "core_gui_button.h"
#include "core_gui_floatworkspace.h"
#include "core_gui_gradienteditor.h"
#include "core_gui_internal.h"
#include "core_gui_popupmenu.h"
#include "core_gui_sequencer.h"
#include "core_gui_spliner.h"

namespace
{
// The cast goes sideways from the window base to the workspace base, and Ranges below does the
// same for the range base. Either gives null for a window without that base, and the copy helpers
// use the result unchecked, so each view handed to them must derive from both.
CGui_FloatWorkspace* Workspace(CGui_Window* w) { return dynamic_cast<CGui_FloatWorkspace*>(w); }
CGui_RangeControl* Ranges(CGui_Window* w) { return dynamic_cast<CGui_RangeControl*>(w); }

// Copies the visible window on both axes but neither the length nor the play position. A missing
// view makes the call do nothing, so callers can pass view pointers unchecked.
void CopyView(CGui_Window* lpFrom, CGui_Window* lpTo)
{
    if (!lpFrom || !lpTo)
        return;
    Workspace(lpTo)->SetLower(Workspace(lpFrom)->GetLower());
    Workspace(lpTo)->SetUpper(Workspace(lpFrom)->GetUpper());
    lpTo->Redraw();
}

// The source's horizontal span (the target keeps its vertical one), its
// marked span, length and position.
void CopyTimeWindow(CGui_Window* lpFrom, CGui_Window* lpTo)
{
    if (!lpFrom || !lpTo)
        return;
    CGui_FloatWorkspace* f = Workspace(lpFrom);
    CGui_FloatWorkspace* t = Workspace(lpTo);
    // Only x comes from the source. Each corner is rebuilt with the target's own y, so a zoom in
    // the ruler leaves the vertical scale of the spline view alone.
    t->SetLower(CMath_Vector2(f->GetLower().x, t->GetLower().y));
    t->SetUpper(CMath_Vector2(f->GetUpper().x, t->GetUpper().y));
    CGui_RangeControl* a = Ranges(lpFrom);
    CGui_RangeControl* b = Ranges(lpTo);
    b->SetRangeMin(0, a->GetRangeMin(0));
    b->SetRangeMax(0, a->GetRangeMax(0));
    b->SetMaxRange(a->GetMaxRange());
    b->SetCurrentRange(a->GetCurrentRange());
    lpTo->Redraw();
}

// Runs parallel to kSpeedNames in OpenLayoutMenu, so both tables must keep the same order and
// length: entry 4 is 1.0 and belongs to "Speed 100%".
const float kSpeeds[14] = {10.0f, 5.0f, 2.0f, 1.5f, 1.0f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f};
} // namespace

// The message carries the sequencer's own id, so the parent sees one control and never learns
// which inner view caused the change.
void CGui_Sequencer::NotifyParent(long long qlParam) { SendMessageToParent(GWM_Changed, dwID, qlParam); }

// Places the children from the client size and the selected line's controller type. It runs on
// each WM_SIZE and copes with missing buttons and views, so it may be called before they exist.
void CGui_Sequencer::Layout()
{
    RefreshSize();
    const int W = iWidth, H = iHeight;
    for (unsigned long i = 0; i < 3; ++i)
        if (CGui_Window* b = GetButton(i))
            b->SetPosition(2 + 112 * static_cast<int>(i), 2, 110, 20);
    // The transport buttons continue the row of three wide ones: 2 + 3 * 112 = 338, then one every
    // 82 pixels, so button 10 starts at 338 + 7 * 82 = 912.
    for (unsigned long i = 3; i < 11; ++i)
        if (CGui_Window* b = GetButton(i))
            b->SetPosition(338 + 82 * static_cast<int>(i - 3), 2, 80, 20);
    if (lpRange)
        lpRange->SetPosition(2, 24, W - 4, 48);
    // The timeline's height for each layout value, in enum order. With H = 624 these are 300, 200,
    // 400, 150 and 450, so "Bottom Third" leaves the lower third to the spline editor. A layout
    // value out of range falls back to half.
    const int kSplit[5] = {(H - 24) / 2, (H - 24) / 3, (2 * H - 48) / 3, (H - 24) / 4, (3 * H - 72) / 4};
    const int a = kSplit[dwLayout < 5 ? dwLayout : 0];
    // Both editors are hidden before the line is examined, so at most one of them ends up below
    // the timeline, and none when no line is selected.
    if (lpSpliner)
        lpSpliner->Hide();
    if (lpGradient)
        lpGradient->Hide();
    if (!lpTimeline)
        return;
    const unsigned long g = lpTimeline->GetSelectedGroup(), l = lpTimeline->GetSelectedLine();
    if (l == None)
    {
        lpTimeline->SetPosition(2, 71, W - 4, H - 73);
        Redraw();
        return;
    }
    CSys_ChannelSetData::CLine* lpLine = lpTimeline->GetSetData()->GetLine(g, l);
    if (!lpLine)
        return;
    if (lpLine->dwControllerType == CSys_ChannelSetData::Controller_FloatTCB && lpSpliner)
    {
        // The timeline starts at 71, one pixel above the ruler's lower edge (24 + 48 = 72), and
        // the editor overlaps it by a pixel in the same way. With H = 624 and a = 300 the timeline
        // covers 71 to 371 and the spline editor 370 to 621.
        lpTimeline->SetPosition(2, 71, W - 4, a);
        lpSpliner->SetPosition(2, a + 70, W - 4, H - a - 73);
    }
    else if (lpLine->dwControllerType == CSys_ChannelSetData::Controller_FloatLinear4 && lpGradient)
    {
        // The gradient editor has a fixed height of 100, so dwLayout has no effect for colour
        // lines.
        lpTimeline->SetPosition(2, 71, W - 4, H - 174);
        lpGradient->SetPosition(2, H - 104, W - 4, 100);
    }
    else
        lpTimeline->SetPosition(2, 71, W - 4, H - 73);
    Redraw();
}

Result CGui_Sequencer::SetLayout(unsigned long dwNewLayout)
{
    if (dwNewLayout > Layout_BottomQuarter)
        return Res_Error;
    dwLayout = dwNewLayout;
    Layout();
    return Res_Ok;
}

// With qlParam 1 the timeline's window is passed on to the other views and the layout is redone.
// With any other value the selected line's keys are loaded into the editors. The editors hold
// channel objects of their own, and edits come back through OnSplinerChanged and
// OnRangeSourceChanged.
void CGui_Sequencer::OnTimelineChanged(long long qlParam)
{
    if (qlParam == 1)
    {
        CopyView(lpTimeline, lpSpliner);
        CopyView(lpTimeline, lpRange);
        CopyView(lpTimeline, lpGradient);
        Layout();
        return;
    }
    CSys_ChannelSetData::CLine* lpLine =
        lpTimeline->GetSetData()->GetLine(lpTimeline->GetSelectedGroup(), lpTimeline->GetSelectedLine());
    TChannelList<float, 4>* lpSpline = lpSpliner ? lpSpliner->GetSplineData(0) : nullptr;
    // The spline editor's selection stores key indices. It has to go before the keys are
    // exchanged, or an index would point at a different key of the new line.
    if (lpSpliner)
        lpSpliner->DeselectAll();
    // Without a selected line both editors are emptied, so they don't go on showing the keys of
    // the line selected before.
    if (!lpLine || lpTimeline->GetSelectedLine() == None)
    {
        if (lpSpline)
            lpSpline->DeleteAll();
        if (lpGradient)
            lpGradient->GetGradient()->DeleteAll();
    }
    else
    {
        if (lpSpline)
            *lpSpline = lpLine->kChannel;
        if (lpGradient)
        {
            lpGradient->ClearSelection();
            *lpGradient->GetGradient() = lpLine->kChannel;
            lpGradient->SetMaxRange(lpTimeline->GetMaxRange());
        }
        if (lpSpliner)
            lpSpliner->SetMaxRange(lpTimeline->GetMaxRange());
    }
    if (lpSpliner)
        lpSpliner->Redraw();
    if (lpGradient)
        lpGradient->Redraw();
    NotifyParent(0);
}

// The way back from the spline editor: a moved window is copied to the other views, while changed
// keys replace the whole channel of the selected line.
void CGui_Sequencer::OnSplinerChanged(long long qlParam)
{
    if (qlParam == 1)
    {
        CopyView(lpSpliner, lpTimeline);
        CopyView(lpSpliner, lpRange);
        CopyView(lpSpliner, lpGradient);
        return;
    }
    CSys_ChannelSetData::CLine* lpLine =
        lpTimeline->GetSetData()->GetLine(lpTimeline->GetSelectedGroup(), lpTimeline->GetSelectedLine());
    TChannelList<float, 4>* lpSpline = lpSpliner->GetSplineData(0);
    if (lpLine && lpSpline)
    {
        // The channel is replaced as a whole and may now have more or fewer keys, so the
        // timeline's selection is dropped before the assignment.
        lpTimeline->RemoveSelection();
        lpLine->kChannel = *lpSpline;
        lpTimeline->Redraw();
    }
    NotifyParent(0);
}

// The gradient editor (lParam 0 or 1) and the range editor (lParam 1).
void CGui_Sequencer::OnRangeSourceChanged(CGui_Window* lpSource, long long qlParam)
{
    if (qlParam == 1)
    {
        // All four views are listed and the source is skipped. CopyTimeWindow ignores null
        // entries, so a missing view needs no check here.
        CGui_Window* lpTargets[4] = {lpSpliner, lpTimeline, lpRange, lpGradient};
        for (CGui_Window* t : lpTargets)
            if (t != lpSource)
                CopyTimeWindow(lpSource, t);
        // The set keeps its own length beside the views' maximum range. It is updated here so that
        // both stay equal after the range was dragged.
        lpTimeline->GetSetData()->SetLength(Ranges(lpSource)->GetMaxRange());
        // Only the ruler reports a range change to the parent. The same change made in the
        // gradient editor updates the views silently.
        if (lpSource == lpRange)
            NotifyParent(1);
        return;
    }
    if (lpSource != lpGradient)
        return;
    CSys_ChannelSetData::CLine* lpLine =
        lpTimeline->GetSetData()->GetLine(lpTimeline->GetSelectedGroup(), lpTimeline->GetSelectedLine());
    if (lpLine)
    {
        lpTimeline->RemoveSelection();
        lpLine->kChannel = *lpGradient->GetGradient();
        lpTimeline->Redraw();
    }
    NotifyParent(0);
}

// Buttons 4 to 6 only store the play state and leave the position where it is; 3 and 7 move the
// position to the start or the end and leave the state.
void CGui_Sequencer::OnButton(unsigned long dwButton)
{
    switch (dwButton)
    {
        case 0: OpenAnimationMenu(); break;
        case 1:
        {
            RECT r{0, 0, 0, 0};
            if (CGui_Window* b = GetButton(1))
                GetWindowRect(b->GetHwnd(), &r);
            // The rectangle lives on this stack frame, so the parent must read it while it handles
            // the message and must not keep the address.
            SendMessageToParent(GWM_Click, dwID, reinterpret_cast<long long>(&r));
            break;
        }
        case 2: OpenLayoutMenu(); break;
        case 3: SetCurrentRange(0.0f); break;
        case 4: dwPlayState = Play_Playing; break;
        case 5: dwPlayState = Play_Paused; break;
        case 6: dwPlayState = Play_Stopped; break;
        case 7: SetCurrentRange(GetMaxRange()); break;
        case 8: dwPlayMode = Mode_Normal; break;
        case 9:
            dwPlayMode = Mode_Mirror;
            // Mirror mode begins with the direction at 1, whatever an earlier run left in
            // fDirection.
            fDirection = 1.0f;
            break;
        case 10: dwPlayMode = Mode_Backward; break;
        default: break;
    }
    Redraw();
}

void CGui_Sequencer::OpenAnimationMenu()
{
    CGui_PopupMenu kMenu;
    kMenu.Create(this, L"ANIMATION MENU");
    // The fourth argument of AddItem's five is not the command: the third, a number from 0 to 4,
    // is what the switch below tests. These ids don't follow the display order, as "Export Track
    // As..." is 4 and the item after it 3.
    kMenu.AddItem(L"Create New Tracks", L"Creates new animation", 0, 119, 0);
    kMenu.AddSeparator();
    kMenu.AddItem(L"Import Track...", L"Imports entire track from file", 1, 192, 0);
    kMenu.AddItem(L"Export Track...", L"Exports entire track to file", 2, 191, 0);
    kMenu.AddItem(L"Export Track As...", L"Exports entire track to file", 4, 191, 0);
    kMenu.AddSeparator();
    kMenu.AddItem(L"Move All Keys To Start...", L"Moves all keys so that first key starts at zero", 3, 192, 0);
    RECT r{0, 0, 0, 0};
    if (CGui_Window* b = GetButton(0))
        GetWindowRect(b->GetHwnd(), &r);
    switch (kMenu.Open(static_cast<unsigned long>(r.left), static_cast<unsigned long>(r.bottom), 2))
    {
        case 0: Clear(); break;
        case 1: ImportTrack(); break;
        case 2: ExportTrack(); break;
        case 4: ExportTrackAs(); break;
        case 3: MoveAllKeysToStart(); break;
        default: break;
    }
}

// One id space serves three groups: 0 to 4 are layouts, 5 to 18 speeds and 19 to 23 line heights.
// The tests after Open depend on these bounds, so adding an item to one group shifts the groups
// behind it.
void CGui_Sequencer::OpenLayoutMenu()
{
    static const wchar_t* const kLayouts[5] = {L"Half", L"Top Third", L"Bottom Third", L"Top Quarter",
                                               L"Bottom Quarter"};
    static const wchar_t* const kSpeedNames[14] = {
        L"Speed 1000%", L"Speed 500%", L"Speed 200%", L"Speed 150%", L"Speed 100%", L"Speed 90%", L"Speed 80%",
        L"Speed 70%",   L"Speed 60%",  L"Speed 50%",  L"Speed 40%",  L"Speed 30%",  L"Speed 20%", L"Speed 10%"};
    CGui_PopupMenu kMenu;
    kMenu.Create(this, L"LAYOUT MENU");
    for (unsigned long i = 0; i < 5; ++i)
        kMenu.AddItem(kLayouts[i], nullptr, i, 242 + i, 0);
    kMenu.AddSeparator();
    for (unsigned long i = 0; i < 14; ++i)
    {
        // Separators before items 4 and 5 set the normal speed of 100% apart from the faster and
        // slower ones.
        if (i == 4 || i == 5)
            kMenu.AddSeparator();
        kMenu.AddItem(kSpeedNames[i], nullptr, 5 + i, 0xFFFFFFFF, 0);
    }
    kMenu.AddSeparator();
    wchar_t szText[64];
    for (unsigned long i = 0; i < 5; ++i)
    {
        _snwprintf(szText, 63, L"Set Line Height - x%u", i + 1);
        // _snwprintf writes no terminator when the text fills the given count, so the last element
        // is set by hand.
        szText[63] = 0;
        kMenu.AddItem(szText, nullptr, 19 + i, 0xFFFFFFFF, 0);
    }
    RECT r{0, 0, 0, 0};
    if (CGui_Window* b = GetButton(2))
        GetWindowRect(b->GetHwnd(), &r);
    unsigned long c = kMenu.Open(static_cast<unsigned long>(r.left), static_cast<unsigned long>(r.bottom), 2);
    if (c < 5)
    {
        dwLayout = c;
        Layout();
    }
    else if (c >= 5 && c < 19)
        fSpeed = kSpeeds[c - 5];
    else if (c >= 19 && c < 24 && lpTimeline)
    {
        // Id 19 gives 20 * 1 = 20 pixels and id 23 gives 20 * 5 = 100. The scroll bar is brought
        // in line before the redraw because the height of the content has changed.
        lpTimeline->SetLineHeight(20 * static_cast<int>(c - 18));
        lpTimeline->SyncScrollbar();
        lpTimeline->Redraw();
    }
}

void CGui_Sequencer::Paint()
{
    // With this flag the parent draws the area, so the method must return before a scene is begun.
    if (dwRender & GRF_ParentPaints)
    {
        SendMessageToParent(GWM_PaintRequest, dwID, 0);
        return;
    }
    HDC hWindowDC = nullptr;
    if (!lpTheme || lpTheme->BeginScene(hWnd, &hWindowDC) != Res_Ok)
        return;
    RefreshSize();
    HDC hDC = lpTheme->GetBackDC();
    lpTheme->RenderBackground(hDC, dwRender, 0, 0, iWidth, iHeight, &kBackColor);
    if (lpBackground)
        lpTheme->RenderBackgroundImage(hDC, lpBackground, dwBitmapAlignment, iWidth, iHeight, 0);
    lpTheme->RenderBorder(hDC, dwRender, 0, 0, iWidth, iHeight);
    lpTheme->Present(hWnd, hWindowDC, iWidth, iHeight);
}

int CGui_Sequencer::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    switch (uMessage)
    {
        // The break leads to DefWindowProcW, which validates the window. Without that, WM_PAINT
        // would keep coming when Paint returns early.
        case WM_PAINT: Paint(); break;
        case WM_SIZE: Layout(); return 0;
        case GWM_Click:
            // Ids up to 10 are the buttons; the views start at 11.
            if (qwParam <= 10)
                OnButton(static_cast<unsigned long>(qwParam));
            return 0;
        case GWM_Changed:
            // The handlers below use lpTimeline without a check, so changes are dropped here while
            // it is missing.
            if (!lpTimeline)
                return 0;
            if (qwParam == Timeline_ID)
                OnTimelineChanged(qlParam);
            else if (qwParam == Spliner_ID && lpSpliner)
                OnSplinerChanged(qlParam);
            else if (qwParam == Gradient_ID && lpGradient)
                OnRangeSourceChanged(lpGradient, qlParam);
            else if (qwParam == RangeEditor_ID && lpRange)
                OnRangeSourceChanged(lpRange, qlParam);
            return 0;
        default: break;
    }
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, static_cast<WPARAM>(qwParam), static_cast<LPARAM>(qlParam)));
}
