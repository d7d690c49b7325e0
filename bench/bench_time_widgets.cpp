// The time-axis widgets against plain loops doing the same drawing:
//  (a) one timeline paint of 50 groups x 10 lines x 200 keys (the view shows
//      a fifth of the time and the rows that fit), beside a plain loop that
//      fills the same visible rows and draws the same key icons from the
//      atlas into the back buffer and presents it;
//  (b) one spline editor paint of 8 splines x 1,000 keys over a 1,600-pixel
//      work area, beside a plain loop that fills the work area and draws
//      Polyline of the same samples, computed beforehand.
//
//   bench_time_widgets.exe      (run from the run folder)
#include "bench_clock.h"
#include "core_gui.h"
#include "core_gui_spliner.h"
#include "core_gui_timeline.h"
#include "core_system_init.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
const int kPaints = 10;

// The shortest mean time of five batches of kPaints calls (the machine is shared).
template <class F> double Best(F fn)
{
    double dBest = 1e9;
    for (int b = 0; b < 5; ++b)
    {
        Pump();
        double t0 = Now();
        for (int i = 0; i < kPaints; ++i)
            fn();
        double d = (Now() - t0) / kPaints;
        dBest = d < dBest ? d : dBest;
    }
    return dBest;
}
typedef TChannelList<float, 4>::SData Key;

void FillTimeline(CGui_Timeline* t)
{
    CSys_ChannelSetData* s = t->GetSetData();
    for (int g = 0; g < 50; ++g)
    {
        CSys_ChannelSetData::CGroup* lpGroup = s->GetGroups()->Add();
        lpGroup->kTitle = L"Group";
        for (int l = 0; l < 10; ++l)
        {
            CSys_ChannelSetData::CLine* lpLine = lpGroup->kLines.Add();
            lpLine->kTitle = L"Line";
            for (int k = 0; k < 200; ++k)
            {
                Key* p = lpLine->kChannel.Add();
                p->fTime = 5.0f * static_cast<float>(k) / 200.0f;
                p->fValue[0] = p->fValue[1] = p->fValue[2] = p->fValue[3] = 0.0f;
            }
        }
    }
}

// The same visible rows and key icons as the timeline draws, in plain calls.
void PlainTimelinePaint(CGui_Theme* lpTheme, HWND hWnd, int w, int h, CGui_Timeline* t)
{
    HDC hWindowDC = GetDC(hWnd);
    HDC hDC = lpTheme->GetBackDC();
    HBRUSH hWhite = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    HBRUSH hGrey = CreateSolidBrush(RGB(200, 200, 200));
    RECT kAll{0, 0, w, h};
    FillRect(hDC, &kAll, hGrey);
    const float fLower = t->GetLower().x, fUpper = t->GetUpper().x;
    const float fScale = static_cast<float>(w - 220) / (fUpper - fLower);
    int y = 50;
    CSys_ChannelSetData* s = t->GetSetData();
    for (unsigned long g = 0; g < s->GetNumGroups() && y < h; ++g)
    {
        RECT kHeader{0, y, w, y + 20};
        FillRect(hDC, &kHeader, hWhite);
        y += 20;
        for (unsigned long l = 0; l < s->GetNumLines(g) && y < h; ++l, y += 20)
        {
            RECT kName{0, y, 201, y + 20}, kStrip{196, y, 201, y + 20};
            FillRect(hDC, &kName, hWhite);
            FillRect(hDC, &kStrip, hGrey);
            TArray<Key>* k = s->GetLine(g, l)->kChannel.GetData();
            for (unsigned long i = 0; i < k->GetNumItems(); ++i)
            {
                float fTime = (*k)[i]->fTime;
                if (fTime < fLower || fTime > fUpper)
                    continue;
                int x = 200 + static_cast<int>(std::floor((fTime - fLower) * fScale));
                lpTheme->RenderIcon(hDC, 414, x - 10, y + 1);
            }
        }
    }
    DeleteObject(hGrey);
    BitBlt(hWindowDC, 0, 0, w, h, hDC, 0, 0, SRCCOPY);
    ReleaseDC(hWnd, hWindowDC);
}

void BenchTimeline(CGui_Window* lpHost)
{
    CGui_Timeline* t = lpHost->AddTimeline(11, 0x7901, 3);
    t->SetPosition(0, 0, 1000, 700);
    FillTimeline(t);
    t->SetLower(CMath_Vector2(0.0f, 0.0f));
    t->SetUpper(CMath_Vector2(1.0f, 1.0f));
    t->SyncScrollbar();
    double tOurs = Best([&] { t->ForceRedraw(); });
    double tPlain = Best([&] { PlainTimelinePaint(t->GetTheme(), t->GetHwnd(), 1000, 700, t); });
    printf("timeline paint, 50 x 10 lines x 200 keys: timeline %.2f ms, plain loop %.2f ms, ratio %.2f (target 1.5)\n",
           tOurs * 1e3, tPlain * 1e3, tOurs / tPlain);
    lpHost->RemoveAllControls();
}

void BenchSpliner(CGui_Window* lpHost)
{
    const int w = 1800, h = 600;
    CGui_Spliner* s = lpHost->AddSpliner(12, 0x7901, 0);
    s->SetPosition(0, 0, w, h);
    srand(5);
    for (int n = 0; n < 8; ++n)
    {
        s->CreateSpline(CMath_Color(1, 0, 0, 1), L"curve", 0.5f);
        TChannelList<float, 4>* c = s->GetSplineData(static_cast<unsigned long>(n));
        for (int k = 1; k < 1000; ++k)
        {
            Key* p = c->Add();
            p->fTime = 50.0f * static_cast<float>(k) / 1000.0f;
            p->fValue[0] = p->fValue[1] = p->fValue[2] = 0.0f;
            p->fValue[3] = static_cast<float>(rand() % 1000) / 1000.0f;
        }
    }
    // The samples the editor draws: every 10 pixels for the current spline, 30 for the others.
    std::vector<std::vector<POINT>> kSamples(8);
    const int iWork = w - 200;
    Pump();
    s->RefreshSize();
    for (unsigned long n = 0; n < 8; ++n)
    {
        kSamples[n].resize(static_cast<size_t>(iWork / 10 + 2));
        kSamples[n].resize(
            s->SampleCurve(n, n == 0 ? 10 : 30, kSamples[n].data(), static_cast<unsigned long>(kSamples[n].size())));
    }
    double tOurs = Best([&] { s->ForceRedraw(); });
    CGui_Theme* lpTheme = s->GetTheme();
    HBRUSH hArea = CreateSolidBrush(RGB(225, 225, 225));
    HPEN hPen = CreatePen(PS_SOLID, 0, RGB(255, 0, 0));
    double tPlain = Best([&] {
        HDC hWindowDC = GetDC(s->GetHwnd());
        HDC hDC = lpTheme->GetBackDC();
        RECT kArea{100, 40, w - 100, h - 60};
        FillRect(hDC, &kArea, hArea);
        HGDIOBJ hOld = SelectObject(hDC, hPen);
        for (const std::vector<POINT>& k : kSamples)
            Polyline(hDC, k.data(), static_cast<int>(k.size()));
        SelectObject(hDC, hOld);
        BitBlt(hWindowDC, 0, 0, w, h, hDC, 0, 0, SRCCOPY);
        ReleaseDC(s->GetHwnd(), hWindowDC);
    });
    // The curves alone: the paint with the splines less the same paint without
    // them, beside Polyline of the samples alone.
    HDC hBack = lpTheme->GetBackDC();
    double tPolyline = Best([&] {
        HGDIOBJ hOld = SelectObject(hBack, hPen);
        for (const std::vector<POINT>& k : kSamples)
            Polyline(hBack, k.data(), static_cast<int>(k.size()));
        SelectObject(hBack, hOld);
    });
    // Sampling as the editor does, every paint, beside the samples computed beforehand.
    std::vector<POINT> kScratch(static_cast<size_t>(iWork / 10 + 2));
    double tSampled = Best([&] {
        HGDIOBJ hOld = SelectObject(hBack, hPen);
        for (unsigned long n = 0; n < 8; ++n)
        {
            unsigned long c =
                s->SampleCurve(n, n == 0 ? 10 : 30, kScratch.data(), static_cast<unsigned long>(kScratch.size()));
            Polyline(hBack, kScratch.data(), static_cast<int>(c));
        }
        SelectObject(hBack, hOld);
    });
    s->DeleteAll();
    double tEmpty = Best([&] { s->ForceRedraw(); });
    DeleteObject(hPen);
    DeleteObject(hArea);
    printf("spline editor paint, 8 splines x 1,000 keys over 1,600 pixels: editor %.2f ms, fill and Polyline of the "
           "samples %.2f ms, ratio %.2f (target 2)\n",
           tOurs * 1e3, tPlain * 1e3, tOurs / tPlain);
    printf("  of which the curves, keys and names: %.2f ms (paint without splines %.2f ms), Polyline alone %.2f ms, "
           "ratio %.2f\n",
           (tOurs - tEmpty) * 1e3, tEmpty * 1e3, tPolyline * 1e3, (tOurs - tEmpty) / tPolyline);
    printf(
        "  the curves sampled with the channel's cursor and drawn: %.3f ms, Polyline of precomputed samples %.3f ms, "
        "ratio %.2f\n",
        tSampled * 1e3, tPolyline * 1e3, tSampled / tPolyline);
    lpHost->RemoveAllControls();
}
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    CGui_Theme* lpTheme = Gui->AddTheme();
    FillStandardTheme(lpTheme, 1, L"textures\\icons.tga");
    CGui_Window* lpHost = Gui->AddWindow(1, GWF_Popup);
    lpHost->SetPosition(0, 0, 1820, 720);
    BenchTimeline(lpHost);
    BenchSpliner(lpHost);
    lpHost->RemoveAllControls();
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
