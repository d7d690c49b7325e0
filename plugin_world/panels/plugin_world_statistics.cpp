// The statistics panel: its controls, their layout, and the lines computed
// from the world, the tools and the sector locks.
#include "plugin_world_statistics.h"

#include <cmath>
#include <cstdio>

#include "core_gui_button.h"
#include "core_gui_progress.h"
#include "core_gui_window.h"
#include "plugin_world.h"
#include "plugin_world_environmenteditor.h"
#include "plugin_world_leveleditor.h"
#include "ulmex_gui.h"
#include "ulmex_kyr_aisystem.h"
#include "ulmex_kyr_database_creature.h"
#include "ulmex_kyr_database_itemtemplate.h"
#include "ulmex_kyr_rules.h"
#include "ulmex_kyr_terrain_worldinitdata.h"

namespace worldstatistics
{
namespace
{
// The test is written as "not above 0" so that a NaN also ends at 0: each comparison with a NaN is
// false. -0.5 gives 0, 0.3 stays and 1.5 gives 1.
float Clamp(float f) { return !(f > 0.0f) ? 0.0f : f > 1.0f ? 1.0f : f; }

// Both values are handed over as int because the formats read them with %d. A format with one
// placeholder leaves the second value unread, which is why the NPC and item rows can pass a plain
// 0.
std::wstring Format(const wchar_t* lpFormat, unsigned long a, unsigned long b)
{
    wchar_t sz[128];
    _snwprintf(sz, 128, lpFormat, static_cast<int>(a), static_cast<int>(b));
    // _snwprintf writes no terminator when the text fills the buffer, so the last element is set
    // by hand; a longer text is cut to 127 characters.
    sz[127] = 0;
    return sz;
}
} // namespace

// Clamps for itself, so ComputeLines can pass the raw quotient. The limits belong to the upper
// band: 0.25 is already middle and 0.5 already high. The inverse scheme swaps the two ends and
// keeps the middle, for rows where a small share is the good result: 0.1 gives ColorHigh there and
// ColorLow otherwise.
unsigned long BarColor(float f, bool bInverse)
{
    f = Clamp(f);
    if (f < 0.25f)
        return bInverse ? ColorHigh : ColorLow;
    if (f < 0.5f)
        return ColorMiddle;
    return bInverse ? ColorLow : ColorHigh;
}

// Works on the gathered counts alone and touches no control, so it needs no window. The dwID of a
// line is the id of its progress bar, and the ids left out (7, 14, 18) are titles. A new row
// therefore needs a matching control in InitWindow_Statistics and a place in PlaceOf.
std::vector<SLine> ComputeLines(const SSources& s)
{
    const unsigned long dwSectors = s.W * s.H;
    const float S = static_cast<float>(dwSectors);
    auto OfSectors = [&](unsigned long n) { return dwSectors ? static_cast<float>(n) / S : 0.0f; };
    // Slot 0 is overloaded, 1 heavy and 2 optimized, for entities (e) and materials (m) alike; the
    // rows 15-17 and 19-21 read the slots in this order.
    unsigned long e[3] = {}, m[3] = {};
    for (unsigned long i = 0; i < dwSectors; ++i)
    {
        const unsigned long n = i < s.kEntityCounts.size() ? s.kEntityCounts[i] : 0;
        // 200 entities go to slot 0, 199 to slot 1 and 99 to slot 2. A sector beyond the end of
        // the vector counts as 0 and so lands in slot 2.
        ++e[n >= 200 ? 0 : n >= 100 ? 1 : 2];
        const unsigned long k = i < s.kMaterialCounts.size() ? s.kMaterialCounts[i] : 0;
        ++m[k >= 5 ? 0 : k == 4 ? 1 : 2];
    }
    struct SRow
    {
        unsigned long dwID;
        std::wstring kText;
        float f;
        bool bInverse;
    };
    // The targets stand both in the text and in the divisor, so a change has to be made in both.
    // Rows 3, 4, 9, 10 and 13 use fixed numbers instead of counts, with the quotient written out:
    // 39 of 90 is 0.43333334. Traced for row 2: 30 NPCs give 30 / 150 = 0.2, below 0.25, hence
    // ColorLow.
    const SRow kRows[] = {
        {1, Format(L"Sectors Finished [%d/%d]", s.dwFinishedSectors, dwSectors), OfSectors(s.dwFinishedSectors), false},
        {2, Format(L"NPCs Placed [%d/150]", s.dwNPCs, 0), static_cast<float>(s.dwNPCs) / NPCTarget, false},
        {3, Format(L"Creatures Set [%d/%d]", 0, 75), 0.0f, false},
        {4, Format(L"Quests Implemented [%d/%d]", 2, 120), 0.016666668f, false},
        {5, Format(L"Ambients Implemented [%d/%d]", s.dwAmbients, 35), s.dwAmbients / 35.0f, false},
        {6, Format(L"Regions Implemented [%d/%d]", s.dwRegions, 50), s.dwRegions / 50.0f, false},
        {8, Format(L"Items Implemented [%d/1000]", s.dwItems, 0), s.dwItems / 1000.0f, false},
        {9, Format(L"Spells Implemented [%d/%d]", 39, 90), 0.43333334f, false},
        {10, Format(L"Spells Graphics Implemented [%d/%d]", 0, 90), 0.0f, false},
        {11, Format(L"Plants Implemented [%d/%d]", s.dwPlants, 20), s.dwPlants / 20.0f, false},
        {12, Format(L"Ores Implemented [%d/%d]", s.dwOres, 20), s.dwOres / 20.0f, false},
        {13, Format(L"Maps Graphics Implemented [%d/%d]", 1, 20), 0.05f, false},
        {15, Format(L"Overloaded Sectors [%d/%d]", e[0], dwSectors), OfSectors(e[0]), true},
        {16, Format(L"Heavility Loaded Sectors [%d/%d]", e[1], dwSectors), OfSectors(e[1]), true},
        {17, Format(L"Optimized Sectors [%d/%d]", e[2], dwSectors), OfSectors(e[2]), false},
        {19, Format(L"Overloaded Sectors [%d/%d]", m[0], dwSectors), OfSectors(m[0]), false},
        {20, Format(L"Heavility Loaded Sectors [%d/%d]", m[1], dwSectors), OfSectors(m[1]), false},
        {21, Format(L"Optimized Sectors [%d/%d]", m[2], dwSectors), OfSectors(m[2]), false},
    };
    std::vector<SLine> kLines;
    // The clamp applies to the bar and not to the text: 45 ores read "[45/20]" beside a full bar.
    for (const SRow& r : kRows)
        kLines.push_back(SLine{r.dwID, r.kText, Clamp(r.f), BarColor(r.f, r.bInverse)});
    return kLines;
}

const wchar_t* EstimateText(unsigned long dwID)
{
    if (dwID == 23 || dwID == 25 || dwID == 31)
        return L"never";
    if (dwID == 30)
        return L"16.2 days";
    return L"not enough data";
}
} // namespace worldstatistics

namespace
{
using namespace worldstatistics;

enum : unsigned long
{
    // Ids run from 0 to 34 without gaps: 5 titles, 12 buttons from 23 on, and 18 bars, one for
    // each line of ComputeLines.
    NumControls = 35,
};

// Free function that leads back to the object: lpData is cast unchecked, so it must be the
// CPluginSystem given to SetMessageFunction in InitWindow_Statistics.
Result StatisticsMessages(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    return lpData ? static_cast<CPluginSystem*>(lpData)->MessageLoop_Statistics(hWnd, uMessage, wParam, lParam)
                  : Res_Error;
}

bool IsTitle(unsigned long i) { return i == 0 || i == 7 || i == 14 || i == 18 || i == 22; }
bool IsButton(unsigned long i) { return i >= 23; }

const wchar_t* TitleText(unsigned long i)
{
    switch (i)
    {
        case 0: return L"World Completion";
        case 7: return L"Rules Completion";
        case 14: return L"Sector Entity Optimizations";
        case 18: return L"Sector Materials Optimizations";
        default: return L"Estimated Time To Finish";
    }
}

// x, y, w, h of a control by id.
RECT PlaceOf(unsigned long i)
{
    if (i == 22)
        return RECT{492, 5, 200, 24};
    // Steps of 21 put these buttons level with the bars 1-6: id 25 is at 31 + 42 = 73, the height
    // of bar 3.
    if (i >= 23 && i <= 28)
        return RECT{492, static_cast<LONG>(31 + 21 * (i - 23)), 200, 20};
    // The second block is level with the bars 8-13; id 34 is at 188 + 105 = 293, like bar 13.
    if (i >= 29)
        return RECT{492, static_cast<LONG>(188 + 21 * (i - 29)), 200, 20};
    // The table ends at id 21, so the larger ids must have returned above. Rows are 21 apart, and
    // 26 around a title.
    static const int kY[22] = {5,   31,  52,  73,  94,  115, 136, 162, 188, 209, 230,
                               251, 272, 293, 319, 345, 366, 387, 413, 439, 460, 481};
    return RECT{5, kY[i], 480, IsTitle(i) ? 24 : 20};
}
} // namespace

// The controls are created without coordinates; MessageLoop_Statistics places them on WM_SIZE. The
// stored window pointer is the one RefreshStatistics fills later.
Result CPluginSystem::InitWindow_Statistics(CGui_Window* lpWindow)
{
    if (!lpWindow)
        return Res_Ok;
    lpWindow->SetMessageFunction(StatisticsMessages, this);
    lpStatisticsWindow = lpWindow;
    for (unsigned long i = 0; i < NumControls; ++i)
    {
        if (IsTitle(i))
            CEngine_Gui::AddTitle(lpWindow, i, TitleText(i), 0, 1);
        else if (IsButton(i))
            CEngine_Gui::AddButton(lpWindow, i, L"", 0xFFFFFFFF, 1);
        else if (CGui_Progress* p = lpWindow->AddProgress(i, 0xF801, 0))
        {
            // Placeholder look until the first refresh. RefreshStatistics replaces the text, bar
            // colour and fraction, but leaves the text and back colours as set here.
            p->SetText(L"");
            p->SetTextColor(CMath_Color(0xFF000000ul));
            p->SetBackColor(CMath_Color(0xDEDBB4ul));
            p->SetBarColor(CMath_Color(0xDEBFB4ul));
            p->SetPercentage(0.25f);
        }
    }
    lpWindow->Resize();
    return Res_Ok;
}

Result CPluginSystem::MessageLoop_Statistics(HWND hWnd, unsigned int uMessage, unsigned long long, long long)
{
    CGui_Window* lpWindow = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpWindow || uMessage != WM_SIZE)
        return Res_Error;
    for (unsigned long i = 0; i < NumControls; ++i)
        if (CGui_Window* c = lpWindow->GetControl(i))
        {
            const RECT r = PlaceOf(i);
            c->SetPosition(r.left, r.top, r.right, r.bottom);
        }
    lpWindow->Redraw();
    return Res_Ok;
}

Result CPluginSystem::MessageLoop_Statistics_Plugin(HWND hWnd, unsigned int uMessage, unsigned long long, long long)
{
    if (uMessage == WM_MOUSEMOVE)
        MouseTracker.UpdateFromHwnd(hWnd);
    else if (uMessage == WM_LBUTTONDOWN)
    {
        // Windows does not move the keyboard focus on a click by itself, so the window takes it
        // here.
        SetFocus(hWnd);
        MouseTracker.PressLMB();
    }
    else if (uMessage == WM_LBUTTONUP)
    {
        MouseTracker.ReleaseLMB();
        MouseTracker.UpdateFromHwnd(hWnd);
    }
    return Res_Error;
}

// Gathers the counts into an SSources, has ComputeLines turn them into lines, then writes these to
// the controls by id. Without a window there is nothing to show, which is no error.
Result CPluginSystem::RefreshStatistics()
{
    if (!lpStatisticsWindow)
        return Res_Ok;
    CWorldData& w = GetWorld();
    SSources s;
    s.W = w.GetWorldInitData()->GetNumSectorsPerMapWidth();
    s.H = w.GetWorldInitData()->GetNumSectorsPerMapHeight();
    // y has to be the outer loop: ComputeLines expects the sectors row by row, at index y * W + x.
    // With W = 4, sector (1, 2) is entry 9.
    for (unsigned long y = 0; y < s.H; ++y)
        for (unsigned long x = 0; x < s.W; ++x)
        {
            s.dwFinishedSectors += WorldEditInfo.IsSectorMarkedForLocking(x, y) == 1 ? 1 : 0;
            s.kEntityCounts.push_back(w.GetLevelEditor()->GetNumEntitiesInSector(x, y));
            s.kMaterialCounts.push_back(w.GetTerrainEditor()->GetNumMaterialsInSector(x, y));
        }
    TPArray<CKyr_CreatureEmitter>& kEmitters = w.GetAISystem()->GetEmitters();
    for (unsigned long i = 0; i < kEmitters.GetNumItems(); ++i)
    {
        const CDataBase_Creature* lpDefinition = kEmitters[i]->hCreature;
        // An emitter whose creature definition is missing is left out, as is one with another AI
        // type.
        s.dwNPCs += lpDefinition && lpDefinition->GetAIType() == 0 ? 1 : 0;
    }
    // Items: the first 30 groups of the basic item templates; plants group
    // 28, ores group 24.
    TPArray<CDataBase_ItemCategory>& kTemplates = w.GetRules()->GetBasicItemTemplate();
    // A group index past the end counts as 0, so a template list with fewer than 30 groups needs
    // no special case.
    auto Count = [&](unsigned long k) { return k < kTemplates.GetNumItems() ? kTemplates[k]->GetNumVariations() : 0; };
    // Groups 24 and 28 lie within this range, so ores and plants are part of the item total as
    // well as having rows of their own.
    for (unsigned long k = 0; k < 30; ++k)
        s.dwItems += Count(k);
    s.dwPlants = Count(28);
    s.dwOres = Count(24);
    s.dwAmbients = w.GetEnvironmentEditor()->GetNumAmbients();
    s.dwRegions = w.GetEnvironmentEditor()->GetNumRegions();
    // dynamic_cast gives null both for a missing control and for one of another kind, so such a
    // line is skipped.
    for (const SLine& l : ComputeLines(s))
        if (CGui_Progress* p = dynamic_cast<CGui_Progress*>(lpStatisticsWindow->GetControl(l.dwID)))
        {
            p->SetText(l.kText.c_str());
            p->SetBarColor(CMath_Color(l.dwColor));
            p->SetPercentage(l.fFraction);
        }
    for (unsigned long i = 23; i < NumControls; ++i)
        if (CGui_Button* b = dynamic_cast<CGui_Button*>(lpStatisticsWindow->GetControl(i)))
            b->SetText(EstimateText(i));
    lpStatisticsWindow->Resize();
    return Res_Ok;
}
