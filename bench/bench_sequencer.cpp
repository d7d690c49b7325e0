// The sequencer and the gradient editor against their budgets and a plain call:
//  (a) a visible sequencer playing a track set of 500 lines (TCB, Linear and
//      Int, 100 keys each): MoveTime and the redraw it causes, per 16-ms
//      step, against that frame budget (target 4 ms);
//  (b) one gradient editor paint of 1,000 keys, beside one GradientFill call
//      with the same vertices (target 2x).
//
//   bench_sequencer.exe      (run from the run folder)
#include "bench_clock.h"
#include "core_gui.h"
#include "core_gui_gradienteditor.h"
#include "core_gui_sequencer.h"
#include "core_gui_timeline.h"
#include "core_system_init.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace
{
typedef TChannelList<float, 4>::SData Key;

// Appends n evenly spaced keys, starting at time 0 and stopping one step short of fLength: 100
// keys over 5 s lie 0.05 s apart and end at 4.95. With n at 0 the loop adds nothing, so the
// division is never reached.
void AddKeys(TChannelList<float, 4>& c, int n, float fLength)
{
    for (int k = 0; k < n; ++k)
    {
        Key* p = c.Add();
        p->fTime = fLength * static_cast<float>(k) / static_cast<float>(n);
        p->fValue[0] = p->fValue[1] = p->fValue[2] = 0.5f;
        p->fValue[3] = 1.0f;
    }
}

void BenchSequencer(CGui_Window* lpHost)
{
    CGui_Sequencer* s = lpHost->AddSequencer(5, 0xF801, 0);
    s->SetPosition(0, 0, 1600, 700);
    for (int g = 0; g < 50; ++g)
    {
        unsigned long dwGroup = s->CreateGroup(L"Group", L"", 0, 0, 0);
        for (int l = 0; l < 10; ++l)
        {
            // l % 3 cycles the line type through 0, 1 and 2, so each group of ten gets four lines
            // of type 0 and three of each other type.
            unsigned long dwLine = s->CreateLine(dwGroup, L"Line", static_cast<unsigned long>(l % 3), 0);
            TChannelList<float, 4> c;
            AddKeys(c, 100, 5.0f);
            s->SetLineChannel(dwGroup, dwLine, &c);
        }
    }
    s->SetMaxRange(5.0f);
    // Handles messages the setup left queued, so that they are not charged to the first timed
    // step.
    Pump();
    // At 0.016 s a step, one round advances 1.92 s; the three rounds together ask for 5.76 s, more
    // than the 5 s range.
    const int kSteps = 120;
    double dBest = 1e9;
    for (int b = 0; b < 3; ++b)
    {
        double t0 = Now();
        for (int i = 0; i < kSteps; ++i)
        {
            s->MoveTime(0.016f);
            // Both calls paint synchronously, which keeps the redraw inside the timed step.
            // Without RDW_INVALIDATE the second paints only what is already invalid, child windows
            // included.
            UpdateWindow(s->GetHwnd());
            RedrawWindow(s->GetHwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
            Pump();
        }
        double d = (Now() - t0) / kSteps;
        // Keeps the fastest round's average, which damps disturbance from other work on the
        // machine.
        dBest = d < dBest ? d : dBest;
    }
    printf("sequencer playing 500 lines x 100 keys, MoveTime and redraw per step: %.2f ms against the 16-ms frame "
           "(ratio %.2f), target 4 ms\n",
           dBest * 1e3, dBest * 1e3 / 16.0);
    lpHost->RemoveAllControls();
}

void BenchGradient(CGui_Window* lpHost)
{
    CGui_GradientEditor* e = lpHost->AddGradientEditor(13, 0xF801, 0);
    e->SetInsets(200, 21, 20, 0);
    e->SetPosition(0, 0, 1600, 120);
    e->SetMaxRange(1.0f);
    e->SetLower(CMath_Vector2(0, -5));
    e->SetUpper(CMath_Vector2(1, 5));
    TChannelList<float, 4>* g = e->GetGradient();
    // Empties the gradient first so that exactly the 1,000 keys added next are painted.
    g->DeleteAll();
    AddKeys(*g, 1000, 1.0f);
    Pump();
    const int iWork = 1600 - 221;
    std::vector<TRIVERTEX> kVertices;
    std::vector<GRADIENT_RECT> kRects;
    for (int k = 0; k < 1000; ++k)
    {
        TRIVERTEX v{};
        // Integer arithmetic spreads the vertices from x = 200 (k = 0) to 200 + 1379 * 999 / 1000
        // = 1577.
        v.x = 200 + iWork * k / 1000;
        // Neighbours differ by 15 in y; with equal y the rectangles they span would have no
        // height.
        v.y = (k & 1) ? 40 : 25;
        v.Red = v.Green = v.Blue = 0x8000;
        kVertices.push_back(v);
    }
    // Each rectangle joins two neighbouring vertices, giving 999 in all, the last being {998,
    // 999}.
    for (ULONG k = 0; k + 1 < 1000; ++k)
        kRects.push_back(GRADIENT_RECT{k, k + 1});
    HDC hDC = lpHost->GetTheme()->GetBackDC();
    double dOurs = 1e9, dPlain = 1e9;
    for (int b = 0; b < 5; ++b)
    {
        double t0 = Now();
        for (int i = 0; i < 10; ++i)
            e->ForceRedraw();
        double d = (Now() - t0) / 10;
        dOurs = d < dOurs ? d : dOurs;
        // Timed in the same round as the editor, with the same ten repeats, so both minimums come
        // from similar conditions.
        t0 = Now();
        for (int i = 0; i < 10; ++i)
            GradientFill(hDC, kVertices.data(), static_cast<ULONG>(kVertices.size()), kRects.data(),
                         static_cast<ULONG>(kRects.size()), GRADIENT_FILL_RECT_H);
        d = (Now() - t0) / 10;
        dPlain = d < dPlain ? d : dPlain;
    }
    printf("gradient editor paint of 1,000 keys: %.3f ms, one GradientFill of the same vertices %.3f ms, ratio %.2f "
           "(target 2)\n",
           dOurs * 1e3, dPlain * 1e3, dOurs / dPlain);
    lpHost->RemoveAllControls();
}
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    CGui_Theme* lpTheme = Gui->AddTheme();
    FillStandardTheme(lpTheme, 1, L"textures\\icons.tga");
    CGui_Window* lpHost = Gui->AddWindow(1, GWF_Popup);
    // Leaves 20 pixels each way beyond the 1600 x 700 sequencer, the larger of the two controls.
    lpHost->SetPosition(0, 0, 1620, 720);
    BenchSequencer(lpHost);
    BenchGradient(lpHost);
    lpHost->RemoveAllControls();
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
