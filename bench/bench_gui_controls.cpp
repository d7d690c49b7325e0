// Toolkit controls against Wine's native controls, painted for real:
//  (a) an edit holding 2,000 characters: time per repaint after one key
//      stroke, beside a native EDIT with the same text, font and keys;
//  (b) 200 buttons with icons and captions repainted by one ForceRedraw of
//      their parent, beside 200 native BUTTON controls.
//
//   bench_gui_controls.exe      (run from the run folder: it loads textures\icons.tga)
#include "bench_clock.h"
#include "core_gui.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace
{
// Appends whole phrases until the text is long enough, then cuts it: 2,000 characters take 37
// phrases of 55, which is 2,035 before the cut. Both edits get the same text this way.
std::wstring SampleText(size_t dwLength)
{
    const std::wstring kWords = L"the quick brown fox jumps over the lazy dog 0123456789 ";
    std::wstring kText;
    while (kText.size() < dwLength)
        kText += kWords;
    kText.resize(dwLength);
    return kText;
}

const int kStrokes = 200;

// Microseconds per repaint after a key stroke in our edit.
double EditOurs(CGui_Window* lpHost)
{
    CGui_Edit* lpEdit = lpHost->AddEdit(1, 0x7901, 0);
    lpEdit->SetPosition(10, 10, 1200, 26);
    // Leaves room for the strokes: 2,000 characters plus 200 typed make 2,200. At the limit, later
    // strokes would have no text to add and the figure would change.
    lpEdit->SetMaxStringLength(2559);
    lpEdit->SetText(SampleText(2000).c_str());
    SetFocus(lpEdit->GetHwnd());
    // Handles the messages and paints still waiting from creation and focus, so they stay out of
    // the timed loop.
    Pump();
    SendMessageW(lpEdit->GetHwnd(), WM_KEYDOWN, VK_END, 0); // end the selection that focus made
    Pump();
    double dStart = Now();
    for (int i = 0; i < kStrokes; ++i)
        SendMessageW(lpEdit->GetHwnd(), WM_KEYDOWN, 'A', 0); // handled and repainted at once
    double dTime = Now() - dStart;
    // Empties the host after the clock has stopped, so the next run can add its controls afresh
    // under the same numbers.
    lpHost->RemoveAllControls();
    return dTime * 1e6 / kStrokes;
}

// The native side of the edit test, in microseconds per stroke. It uses the same text, place and
// size as EditOurs, and the font the caller passes.
double EditNative(HWND hHost, HFONT hFont)
{
    HWND hEdit = CreateWindowExW(0, L"EDIT", SampleText(2000).c_str(), WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10,
                                 10, 1200, 26, hHost, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(hEdit, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), TRUE);
    SendMessageW(hEdit, EM_SETLIMITTEXT, 4000, 0);
    SetFocus(hEdit);
    // An empty selection at 2,000 puts the caret after the last character, where VK_END puts it in
    // our edit.
    SendMessageW(hEdit, EM_SETSEL, 2000, 2000);
    Pump();
    double dStart = Now();
    for (int i = 0; i < kStrokes; ++i)
    {
        // Messages sent directly skip TranslateMessage, which would make the WM_CHAR from the key
        // press, so both are sent by hand. UpdateWindow then paints what is pending at once,
        // instead of letting strokes merge into one repaint.
        SendMessageW(hEdit, WM_KEYDOWN, 'A', 0);
        SendMessageW(hEdit, WM_CHAR, L'a', 0);
        UpdateWindow(hEdit);
    }
    double dTime = Now() - dStart;
    DestroyWindow(hEdit);
    return dTime * 1e6 / kStrokes;
}

const int kButtons = 200, kRepaints = 20;

// Milliseconds for one repaint of the host with its 200 buttons, averaged over kRepaints.
double ButtonsOurs(CGui_Window* lpHost)
{
    for (int i = 0; i < kButtons; ++i)
    {
        CGui_Button* lpButton = lpHost->AddButton(static_cast<unsigned long>(i), 0x7A01, 0);
        lpButton->SetText(L"Caption");
        lpButton->SetIcon(static_cast<unsigned long>(i % 40));
        lpButton->SetBackColor(CMath_Color(0.8f, 0.8f, 0.8f, 1.0f));
        // 10 columns by 20 rows; the last button ends at 1200, 646, inside the 1300 x 700 host, so
        // none is clipped by its edge. ButtonsNative uses the same grid.
        lpButton->SetPosition(10 + (i % 10) * 120, 50 + (i / 10) * 30, 110, 26);
    }
    Pump();
    double dStart = Now();
    for (int r = 0; r < kRepaints; ++r)
        lpHost->ForceRedraw();
    double dTime = Now() - dStart;
    lpHost->RemoveAllControls();
    return dTime * 1e3 / kRepaints;
}

double ButtonsNative(HWND hHost, HFONT hFont)
{
    HWND hButtons[kButtons];
    for (int i = 0; i < kButtons; ++i)
    {
        hButtons[i] = CreateWindowExW(0, L"BUTTON", L"Caption", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                                      10 + (i % 10) * 120, 50 + (i / 10) * 30, 110, 26, hHost, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
        SendMessageW(hButtons[i], WM_SETFONT, reinterpret_cast<WPARAM>(hFont), FALSE);
    }
    Pump();
    double dStart = Now();
    // RDW_ALLCHILDREN takes in the buttons and RDW_UPDATENOW paints before the call returns, so
    // the clock covers finished repaints and not just requests.
    for (int r = 0; r < kRepaints; ++r)
        RedrawWindow(hHost, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_INTERNALPAINT | RDW_UPDATENOW);
    double dTime = Now() - dStart;
    // The host outlives this function, so the buttons are destroyed here, or they would be
    // repainted in later runs.
    for (HWND hButton : hButtons)
        DestroyWindow(hButton);
    return dTime * 1e3 / kRepaints;
}
} // namespace

int main()
{
    RegisterGuiWindowClasses(GetModuleHandleW(nullptr));
    CGui_System* lpSystem = new CGui_System;
    // Set before the theme and windows are made, and cleared only once the system has been
    // deleted.
    Gui = lpSystem;
    CGui_Theme* lpTheme = lpSystem->AddTheme();
    FillStandardTheme(lpTheme, 1, L"textures\\icons.tga");
    CGui_Window* lpHost = lpSystem->AddWindow(1, GWF_Popup);
    lpHost->SetBackColor(CMath_Color(0.5f, 0.5f, 0.5f, 1.0f));
    lpHost->SetPosition(0, 0, 1300, 700);
    Pump();

    // Warm-up runs, then the measured ones.
    EditOurs(lpHost);
    // The native edit borrows the theme's own font 0, so the two edits draw the same glyphs; the
    // buttons below use font 7 in the same way.
    EditNative(lpHost->GetHwnd(), lpTheme->GetFont(0)->GetFont());
    double dEditOurs = EditOurs(lpHost);
    double dEditNative = EditNative(lpHost->GetHwnd(), lpTheme->GetFont(0)->GetFont());
    printf("edit, 2000 characters, repaint after a key: ours %.1f us, native EDIT %.1f us, ratio %.2f (target <= 3)\n",
           dEditOurs, dEditNative, dEditOurs / dEditNative);

    ButtonsOurs(lpHost);
    // The first pair of button runs is a warm-up too, and its results are dropped.
    ButtonsNative(lpHost->GetHwnd(), lpTheme->GetFont(7)->GetFont());
    double dButtonsOurs = ButtonsOurs(lpHost);
    double dButtonsNative = ButtonsNative(lpHost->GetHwnd(), lpTheme->GetFont(7)->GetFont());
    printf("200 buttons, one ForceRedraw: ours %.2f ms, native BUTTON %.2f ms, ratio %.2f (target <= 2)\n",
           dButtonsOurs, dButtonsNative, dButtonsOurs / dButtonsNative);

    delete lpSystem;
    Gui = nullptr;
    return 0;
}
