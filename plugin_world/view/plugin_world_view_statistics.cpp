// The statistics overlay: each mode is a list of panels, bars and texts
// built from one record of values, then drawn (the boxes and bars, then the
// texts in the small font); afterwards the world's and the level's summed
// update timings go back to 0.
#include "plugin_world.h"
#include "plugin_world_view.h"

#include "core_animation_system.h"
#include "core_effects_system.h"
#include "core_graphics_font.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_scriptsystem_system.h"
#include "core_system_streamer.h"
#include "ulmex_kyr_scripting_nodes_animation.h"
#include "ulmex_postprocessor.h"
#include "ulmex_shadowrenderer.h"
#include "ulmex_sortrenderer.h"

#include <cmath>
#include <cstdarg>
#include <cwchar>

using namespace worldstats;

namespace
{
typedef CGraphics_SpriteRenderer SR;
// A bar starts 300 into its panel and is at most 290 wide, which leaves 10 before the panel's
// right edge. DrawStatisticsBar and BarWidth use the same maximum, so the track and its filling
// stay the same length.
const float PanelWidth = 600.0f, BarWidthMax = 290.0f, BarHeight = 8.0f;
// The first column's panels run from x = 10 to 610, so the second column at 620 leaves a gap of
// 10.
const float FirstColumn = 10.0f, SecondColumn = 620.0f, Top = 10.0f;
const CMath_Color PanelGrey(0.25f, 0.25f, 0.25f, 0.45f);
const CMath_Color White(1.0f, 1.0f, 1.0f, 1.0f);

float LineY(float y, unsigned long i) { return y + 35.0f + 10.0f * static_cast<float>(i); }

// Text beyond 511 characters is cut. _vsnwprintf writes no terminator when the buffer is full, so
// the last element is set to 0 by hand.
std::wstring Format(const wchar_t* lpFormat, ...)
{
    wchar_t sz[512];
    va_list a;
    va_start(a, lpFormat);
    _vsnwprintf(sz, 512, lpFormat, a);
    va_end(a);
    sz[511] = 0;
    return sz;
}

// Gives every field of an item a neutral value (ratio 0, alpha 1, slot 0, white), so the builders
// set only what differs.
SItem MakeItem(ItemKind e, float x, float y, float w, float h)
{
    SItem k;
    k.eKind = e;
    k.x = x;
    k.y = y;
    k.w = w;
    k.h = h;
    k.fRatio = 0.0f;
    k.fAlpha = 1.0f;
    k.dwSlot = 0;
    k.kColor = White;
    return k;
}

// One column of panels: each panel follows the previous one.
class CColumn
{
public:
    // Holds a reference to the caller's list, so the list must outlive the column. Two columns can
    // append to one list, each keeping its own position.
    CColumn(std::vector<SItem>& kItems, float x) : kList(kItems), fX(x), fY(Top), fPanelY(Top) {}
    // A panel sized for the lines, with its title.
    void Panel(const wchar_t* lpTitle, unsigned long dwLines)
    {
        // fPanelY stays at this panel's top for its lines, while fY moves on to where the next
        // panel will start. Line, Value and Bar therefore always refer to the panel opened last.
        fPanelY = fY;
        // Four lines make a height of 90, so a panel at y = 10 is followed by one at 110. The
        // panel is added before its title and lines, so that its background is drawn first.
        const float h = 10.0f * static_cast<float>(dwLines) + 50.0f;
        SItem p = MakeItem(Item_Panel, fX, fPanelY, PanelWidth, h);
        p.kColor = PanelGrey;
        kList.push_back(p);
        Text(fX + 50.0f, fPanelY + 15.0f, lpTitle);
        fY = fPanelY + h + 10.0f;
    }
    void Line(unsigned long i, const std::wstring& kText) { Text(fX + 10.0f, LineY(fPanelY, i), kText); }
    void Value(unsigned long i, const std::wstring& kText) { Text(fX + 210.0f, LineY(fPanelY, i), kText); }
    // The ratio is stored unclamped; BarWidth limits it when the bar is drawn. The colour is
    // already fixed here from the raw ratio.
    void Bar(unsigned long i, float r)
    {
        SItem b = MakeItem(Item_Bar, fX + 300.0f, LineY(fPanelY, i), BarWidthMax, BarHeight);
        b.fRatio = r;
        b.kColor = BarColor(r);
        kList.push_back(b);
    }
    // The format must hold exactly one %u. The budget is the value that fills the bar: 50 against
    // 200 gives 0.25, a green quarter.
    void Counted(unsigned long i, const wchar_t* lpFormat, unsigned long v, float fBudget)
    {
        Line(i, Format(lpFormat, static_cast<unsigned int>(v)));
        Bar(i, static_cast<float>(v) / fBudget);
    }
    void Text(float x, float y, const std::wstring& kText)
    {
        SItem t = MakeItem(Item_Text, x, y, 0.0f, 0.0f);
        t.kText = kText;
        kList.push_back(t);
    }
    float NextY() const { return fY; }

private:
    std::vector<SItem>& kList;
    float fX, fY, fPanelY;
};

// One table row: a label, the field of SValues it shows, and the value that fills its bar. The
// member pointer lets one loop read different fields. The limit is also written in the label's
// text, so the two have to be changed together.
struct SCounted
{
    const wchar_t* lpFormat;
    unsigned long SValues::*lpValue;
    float fBudget;
};

// Used by both the summary and the rendering mode. Each passes the row count 6 itself and adds
// further lines from index 6 on, so a new row here changes the panel sizes and line numbers in
// both.
const SCounted kModelManagement[6] = {
    {L"Rendered Models: %u/200", &SValues::dwRenderedModels, 200.0f},
    {L"Cached Models: %u/4000", &SValues::dwCachedModels, 4000.0f},
    {L"Processed Entities: %u/500", &SValues::dwProcessedEntities, 500.0f},
    {L"World Entities: %u/250000", &SValues::dwWorldEntities, 250000.0f},
    {L"Temp World Entities: %u/200", &SValues::dwTempEntities, 200.0f},
    {L"Dynamic Entities: %u/250", &SValues::dwDynamicEntities, 250.0f},
};
const SCounted kParticles[4] = {
    {L"Active Particles: %u/3000", &SValues::dwActiveParticles, 3000.0f},
    {L"Used Effects: %u/10000", &SValues::dwUsedEffects, 10000.0f},
    {L"Active Effects: %u/300", &SValues::dwActiveEffects, 300.0f},
    {L"Inactive Effects: %u/10000", &SValues::dwInactiveEffects, 10000.0f},
};
const SCounted kScripts[3] = {
    {L"Active Contexts: %u/200", &SValues::dwActiveContexts, 200.0f},
    {L"Active Objects: %u/5000", &SValues::dwActiveObjects, 5000.0f},
    {L"Executed Script Animations: %u/100", &SValues::dwScriptAnimations, 100.0f},
};

// Applies each row's member pointer to the record and writes the result at line dwFirst + i of the
// column's current panel. The panel has to be opened by the caller with enough lines.
void AddCounted(CColumn& c, const SValues& v, const SCounted* lpRows, unsigned long dwCount, unsigned long dwFirst = 0)
{
    for (unsigned long i = 0; i < dwCount; ++i)
        c.Counted(dwFirst + i, lpRows[i].lpFormat, v.*(lpRows[i].lpValue), lpRows[i].fBudget);
}

// Shared by the summary and the streaming mode.
void AddStreaming(CColumn& c, const SValues& v)
{
    c.Panel(L"STREAMING SYSTEM STATISTICS:", 3);
    c.Counted(0, L"Streaming: %u/100", v.dwStreaming, 100.0f);
    c.Counted(1, L"Streamed: %u/100", v.dwStreamed, 100.0f);
    // The file name is passed as an argument and not as the format, so a percent sign in it is
    // printed as it is.
    c.Line(2, Format(L"%s", v.kStreamedFile.c_str()));
}

// Labels 0 to 8 belong to afWorldUpdates and labels 9 to 21 to afLevelUpdates. GatherTimings fills
// both arrays in this order, so a label and its value have to move together.
const wchar_t* const kUpdateLabels[22] = {
    L"Hour Update: %f",         L"AI System Update: %f",  L"Physics System Update: %f",
    L"Sector Processing: %f",   L"Level Update: %f",      L"Environment Update: %f",
    L"Messages Update: %f",     L"Events Update: %f",     L"AI Update: %f",
    L"Level Sector Update: %f", L"Level DynEntities: %f", L"Level Cached Models: %f",
    L"Animated Entities: %f",   L"Act Check: %f",         L"Move Effects: %f",
    L"Creation Delay: %f",      L"Move AI: %f",           L"Move Speed: %f",
    L"Move Timed: %f",          L"Move Gravity: %f",      L"Move Dynamics: %f",
    L"Set Anims: %f",
};

void AddMoveTimeUpdates(CColumn& c, const SValues& v)
{
    c.Panel(L"MOVETIME UPDATES:", 22);
    for (unsigned long i = 0; i < 22; ++i)
    {
        const float f = i < 9 ? v.afWorldUpdates[i] : v.afLevelUpdates[i - 9];
        const float fShown = i >= 13 ? f / 0.016f : f;
        c.Line(i, Format(kUpdateLabels[i], static_cast<double>(fShown)));
        c.Bar(i, i == 12 ? f / 20.0f : f / 0.016f);
    }
}

// Fills two columns side by side in the same list. The order of the Panel calls sets the order on
// screen, since each panel is placed under the previous one.
void BuildSummary(std::vector<SItem>& k, const SValues& v)
{
    CColumn a(k, FirstColumn);
    a.Panel(L"MEMORY LOAD:", 4);
    a.Line(0, Format(L"Memory Load: %u", static_cast<unsigned int>(v.dwMemoryLoad)));
    a.Bar(0, static_cast<float>(v.dwMemoryLoad) / 100.0f);
    // Pairs of used and total megabytes. The used figure is the consumption worked out by
    // RefreshMemoryStatus, not the whole system's use.
    const unsigned long kUsed[3][2] = {
        {v.dwPhysicalUsed, v.dwPhysicalTotal}, {v.dwPageUsed, v.dwPageTotal}, {v.dwVirtualUsed, v.dwVirtualTotal}};
    const wchar_t* const kLabels[3] = {L"Physical: %u/%u", L"Page File: %u/%u", L"Virtual: %u/%u"};
    for (unsigned long i = 0; i < 3; ++i)
    {
        a.Line(i + 1,
               Format(kLabels[i], static_cast<unsigned int>(kUsed[i][0]), static_cast<unsigned int>(kUsed[i][1])));
        // The bar is measured against 1024 MB and not against the total in the text: 512 MB used
        // gives half a bar, whatever the total is.
        a.Bar(i + 1, static_cast<float>(kUsed[i][0]) / 1024.0f);
    }
    a.Panel(L"VIDEO MEMORY LOAD:", 1);
    a.Line(0, Format(L"Free Video Memory: %u", static_cast<unsigned int>(v.dwFreeVideo)));
    // This bar grows as memory runs out: 64 MB free gives 1 - 0.25 = 0.75, which is red. With more
    // than 256 MB free the ratio is negative and BarWidth draws no filling.
    a.Bar(0, 1.0f - static_cast<float>(v.dwFreeVideo) / 256.0f);
    a.Panel(L"MODEL MANAGEMENT:", 7);
    AddCounted(a, v, kModelManagement, 6);
    a.Counted(6, L"Active Lights: %u/25", v.dwActiveLights, 25.0f);
    a.Panel(L"PARTICLE MANAGEMENT:", 4);
    AddCounted(a, v, kParticles, 4);
    a.Panel(L"SCRIPT MANAGEMENT:", 3);
    AddCounted(a, v, kScripts, 3);
    a.Panel(L"ANIMATION MANAGEMENT:", 1);
    a.Counted(0, L"Active Animations: %u/100", v.dwAnimations, 100.0f);

    CColumn b(k, SecondColumn);
    b.Panel(L"POLYGON STATS:", 1);
    b.Counted(0, L"Tris Count: %u/200000", v.dwTriangles, 200000.0f);
    AddStreaming(b, v);
    b.Panel(L"FRAMERATE STATISTICS:", 1);
    b.Line(0, Format(L"FPS: %u/100", static_cast<unsigned int>(v.dwFrameRate)));
    // Turned round like the video memory bar, so that a low frame rate fills it: 25 gives 0.75 and
    // 100 or more gives an empty bar.
    b.Bar(0, 1.0f - static_cast<float>(v.dwFrameRate) / 100.0f);
    AddMoveTimeUpdates(b, v);
}

// Two labels occur twice. The first Move Time is fMoveTimeDuration and the second fStats_MoveTime;
// the first Sprite Render is the sprite effects step and the second the final flush. Positions
// follow the array in GatherTimings.
const wchar_t* const kRenderLabels[12] = {L"Move Time:",     L"Basic Setup:",    L"Scene Setup:",   L"Scene Render:",
                                          L"Sprite Render:", L"Overlay Render:", L"Popups Render:", L"Sprite Render:",
                                          L"Present Scene:", L"Move Time:",      L"Render:",        L"Render World:"};
// Ties a line of the panel to an index in afSceneTimings, so that the lines can be shown in
// another order than the timings are numbered.
struct SSceneLine
{
    const wchar_t* lpLabel;
    unsigned long dwIndex;
};
const SSceneLine kSceneLines[27] = {
    {L"Clear Dynamic Layer:", 0},
    {L"Preprocess Scene:", 1},
    {L"Render Static Entities:", 2},
    {L"Render Dynamic Entities:", 3},
    {L"Render Shadows:", 4},
    {L"Opaque Models:", 5},
    {L"Transparent Objects:", 7},
    {L"Terrain:", 6},
    {L"Procedurals Fill:", 8},
    {L"Procedurals:", 9},
    {L"Weather Effects:", 10},
    {L"Flares:", 11},
    {L"Springs Update:", 12},
    {L"Animations Update:", 13},
    {L"AADD Precalculate:", 14},
    {L"PrePost Setup:", 15},
    {L"Create PVS:", 16},
    {L"Render Skydome:", 17},
    {L"Render Springs:", 18},
    {L"Auras and Projectors:", 19},
    {L"Post Models:", 20},
    {L"Glow For Entities:", 21},
    {L"Water Rendering:", 22},
    {L"River Rendering:", 23},
    {L"Special Effects:", 24},
    {L"Particle Effects:", 25},
    {L"Lens Flares:", 26},
};
const wchar_t* const kTerrainLabels[6] = {L"Rendered Sectors:", L"Checked Sectors:",       L"Refreshed Textures:",
                                          L"Rendered Layers:",  L"Used Procedural Quads:", L"Textures Cached:"};
// Goes with kTerrainLabels by position: the first four values fill their bar at 100 and the last
// two at 10000.
const float kTerrainBudgets[6] = {100.0f, 100.0f, 100.0f, 100.0f, 10000.0f, 10000.0f};
// The order is that of the counter array in GatherStatistics, and a label inserted here needs its
// counter at the same place there. The 300 in each text is the budget passed in BuildRendering.
const wchar_t* const kCounterLabels[18] = {L"Rendering Callbacks: %u/300",
                                           L"Rendering VB Calls: %u/300",
                                           L"Rendered Materials: %u/300",
                                           L"Vertex Declarations: %u/300",
                                           L"FVF: %u/300",
                                           L"Vertex Shaders: %u/300",
                                           L"Pixel Shaders: %u/300",
                                           L"Stream Sources: %u/300",
                                           L"Matrix Blends: %u/300",
                                           L"Set Textures: %u/300",
                                           L"Set VS Vectors: %u/300",
                                           L"Set VS Matrices: %u/300",
                                           L"Set PS Vector4: %u/300",
                                           L"Set PS Vector3: %u/300",
                                           L"Set PS Matrices: %u/300",
                                           L"Draw Primitives: %u/300",
                                           L"Rendered Triangles: %u/300",
                                           L"Rendered Objects: %u/300"};

// Writes the label, the number in a column of its own and the bar. The budget is the time that
// fills the bar: 0.008 against 0.016 gives 0.5, which is the first yellow value.
void TimedLine(CColumn& c, unsigned long i, const wchar_t* lpLabel, float f, float fBudget)
{
    c.Line(i, lpLabel);
    c.Value(i, Format(L"%f", static_cast<double>(f)));
    c.Bar(i, f / fBudget);
}

void BuildRendering(std::vector<SItem>& k, const SValues& v)
{
    CColumn a(k, FirstColumn);
    a.Panel(L"RENDERING SYSTEM TIMINGS:", 12);
    for (unsigned long i = 0; i < 12; ++i)
        TimedLine(a, i, kRenderLabels[i], v.afRenderTimings[i], 0.016f);
    a.Panel(L"FULL RENDERING TIMINGS:", 1);
    // The whole frame is measured against 0.033333 s, about 30 frames per second, while the single
    // steps use 0.016 s.
    TimedLine(a, 0, L"Rendering:", v.fRendering, 0.033333f);
    a.Panel(L"SCENE RENDERING TIMINGS:", 27);
    // The line number is i, but the value comes through dwIndex; indexing the timings with i would
    // swap the terrain and the transparent objects.
    for (unsigned long i = 0; i < 27; ++i)
        TimedLine(a, i, kSceneLines[i].lpLabel, v.afSceneTimings[kSceneLines[i].dwIndex], 0.016f);
    a.Panel(L"TERRAIN RENDERING TIMINGS:", 5); // sized for five lines, holding six
    for (unsigned long i = 0; i < 6; ++i)
    {
        a.Line(i, kTerrainLabels[i]);
        a.Value(i, Format(L"%d", static_cast<int>(v.adwTerrain[i])));
        a.Bar(i, static_cast<float>(v.adwTerrain[i]) / kTerrainBudgets[i]);
    }
    a.Panel(L"WORLD TREE RENDERING STATS:", 1);
    a.Counted(0, L"Visible Clip Boxes: %u/25", v.dwVisibleClipBoxes, 25.0f);

    CColumn b(k, SecondColumn);
    b.Panel(L"MODEL RENDERING STATS:", 18);
    for (unsigned long i = 0; i < 18; ++i)
        b.Counted(i, kCounterLabels[i], v.adwModelCounters[i], 300.0f);
    // Six shared rows plus the two grass lines written at 6 and 7.
    b.Panel(L"MODEL MANAGEMENT:", 8);
    AddCounted(b, v, kModelManagement, 6);
    b.Counted(6, L"Rendered Grass Sectors: %u/10", v.dwGrassSectors, 10.0f);
    b.Counted(7, L"Grass Procedural Quads: %u/10000", v.dwGrassQuads, 10000.0f);
}

// The streaming panel is 80 high, so NextY gives 10 + 80 + 10 = 100. The graphs follow at 100 and
// 320, each 210 high with a gap of 10.
void BuildStreaming(std::vector<SItem>& k, const SValues& v)
{
    CColumn a(k, FirstColumn);
    AddStreaming(a, v);
    const float y = a.NextY();
    SItem g = MakeItem(Item_Graph, 10.0f, y, 600.0f, 210.0f);
    k.push_back(g);
    // The list holds its own copy of the first graph, so changing g here affects only the second.
    // Slot 0 is the frame rate and slot 1 the terrain's procedural refresh profiler.
    g.y = y + 220.0f;
    g.dwSlot = 1;
    k.push_back(g);
}

// Adds a panel of fixed size, the texture over it and then the caption. The texture may be larger
// than the panel: the shadow map is shown 1024 wide on a panel of 600.
void BuildTexturePanel(std::vector<SItem>& k, float w, float h, float fAlpha, unsigned long dwSlot,
                       const wchar_t* lpCaption)
{
    SItem p = MakeItem(Item_Panel, 10.0f, 10.0f, 600.0f, 310.0f); // 26 lines
    p.kColor = PanelGrey;
    k.push_back(p);
    SItem q = MakeItem(Item_Quad, 20.0f, 45.0f, w, h);
    q.fAlpha = fAlpha;
    // DrawStatisticsItems picks the texture by this slot: 0 is the shadow map, any other value the
    // lightmap.
    q.dwSlot = dwSlot;
    k.push_back(q);
    SItem t = MakeItem(Item_Text, 60.0f, 25.0f, 0.0f, 0.0f);
    t.kText = lpCaption;
    k.push_back(t);
}

// Tiles are 96 wide and placed 97 apart, leaving a gap of 1. The alpha also tells DrawTerrainTile
// which kind it has: it takes anything below 0.6 as the black tile, so 0.5 and 0.7 must stay on
// either side of that.
SItem Tile(float x, float y, unsigned long dwSlot, bool bTexture)
{
    SItem t = MakeItem(Item_Quad, x, y, 96.0f, 96.0f);
    t.dwSlot = dwSlot;
    t.fAlpha = bTexture ? 0.7f : 0.5f;
    t.kColor = bTexture ? White : CMath_Color(0.0f, 0.0f, 0.0f, 1.0f);
    return t;
}
} // namespace

namespace worldstats
{
// Green below 0.5, yellow below 0.75 and red from there on. BarVisible uses the same 0.75, so the
// red bars are the ones that blink. A NaN ratio fails both tests and comes out red.
CMath_Color BarColor(float r)
{
    if (r < 0.5f)
        return CMath_Color(0.25f, 1.0f, 0.25f, 1.0f);
    if (r < 0.75f)
        return CMath_Color(1.0f, 1.0f, 0.25f, 1.0f);
    return CMath_Color(1.0f, 0.0f, 0.0f, 1.0f);
}

// Whole pixels from 0 to 290: 0.5 gives 145 and 1.3 is cut to 290.
float BarWidth(float r)
{
    const float w = std::floor(r * BarWidthMax);
    // Negative ratios come from the turned-round bars, such as more than 100 frames per second.
    // The negated test covers those and NaN as well.
    if (!(w > 0.0f))
        return 0.0f;
    return w > BarWidthMax ? BarWidthMax : w;
}

// Below 0.75 a bar is steady. Above, it shows for the first 250 ms of every 500: at 1300 ms the
// remainder is 300, so it is hidden.
bool BarVisible(float r, unsigned long dwMilliseconds) { return r < 0.75f || dwMilliseconds % 500 < 250; }

// Builds mode 6: on the left 32 tiles for the layers of one sector, on the right a 5 by 5 map of
// the sectors around it. Slots 0 to 31 are layer numbers and slots 100 to 124 encode neighbours,
// which DrawTerrainTile decodes.
std::vector<SItem> BuildTerrainUsage(unsigned long sx, unsigned long sy, unsigned long dwAcross, unsigned long dwDown)
{
    std::vector<SItem> k;
    SItem b = MakeItem(Item_Panel, 10.0f, 10.0f, 1094.0f, 620.0f);
    b.kColor = PanelGrey;
    k.push_back(b);
    float x = 10.0f, y = 40.0f;
    for (unsigned long i = 0; i < 32; ++i)
    {
        // The black tile goes in before the textured one at the same place, so it stays visible
        // when the texture is missing.
        k.push_back(Tile(x, y, i, false));
        k.push_back(Tile(x, y, i, true));
        y += 97.0f;
        // Six tiles make a column. Tile 7 is the second tile of the second column, at x = 107 and
        // y = 137; the 32 tiles fill five columns and put two in a sixth.
        if (i % 6 == 5)
        {
            x += 97.0f;
            y = 40.0f;
        }
    }
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
        {
            const float tx = 610.0f + 97.0f * static_cast<float>(dx + 2);
            // Screen y grows downwards while dy grows upwards here: dy = -2 is the bottom row at
            // 428 and dy = 2 the top row at 40.
            const float ty = 428.0f - 97.0f * static_cast<float>(dy + 2);
            // The centre, dx = dy = 0, gets slot 100 + 10 + 2 = 112. DrawTerrainTile reverses this
            // formula, so the two change together.
            const unsigned long dwSlot =
                100 + 5 * static_cast<unsigned long>(dy + 2) + static_cast<unsigned long>(dx + 2);
            k.push_back(Tile(tx, ty, dwSlot, false));
            // Signed 64-bit sums keep sector 0 with dx = -1 at -1, where unsigned arithmetic would
            // wrap to a huge index. Neighbours off the map, and all of them when the sector is
            // 0xFFFFFFFF, keep only their black tile.
            const long long cx = static_cast<long long>(sx) + dx, cy = static_cast<long long>(sy) + dy;
            if (sx != 0xFFFFFFFF && sy != 0xFFFFFFFF && cx >= 0 && cy >= 0 && cx < dwAcross && cy < dwDown)
                k.push_back(Tile(tx, ty, dwSlot, true));
        }
    SItem t = MakeItem(Item_Text, 60.0f, 25.0f, 0.0f, 0.0f);
    t.kText = L"CURRENT SECTOR USAGE BY MATERIALS:";
    k.push_back(t);
    t.x = 660.0f;
    t.kText = L"NEARBY SECTORS USAGE BY SELECTED MATERIAL:";
    k.push_back(t);
    return k;
}

// Builds the list for a mode without drawing anything. Mode 6 is missing because it needs the
// map's size and is built by BuildTerrainUsage. Modes without a case give an empty list.
std::vector<SItem> BuildMode(int iMode, const SValues& v)
{
    std::vector<SItem> k;
    switch (iMode)
    {
        case 1: BuildSummary(k, v); break;
        case 2: BuildStreaming(k, v); break;
        case 3: BuildRendering(k, v); break;
        case 4: BuildTexturePanel(k, 1024.0f, 512.0f, 0.5f, 0, L"SHADOWMAP:"); break;
        case 5: BuildTexturePanel(k, 512.0f, 512.0f, 1.0f, 1, L"LIGHTMAP:"); break;
        // A marker without a position or size: drawing it calls _RenderPostProcessingLayers, which
        // does the whole mode.
        case 7: k.push_back(MakeItem(Item_Layers, 0.0f, 0.0f, 0.0f, 0.0f)); break;
        default: break;
    }
    return k;
}
} // namespace worldstats

// ---------------------------------------------------------------------------
// Drawing

namespace
{
// Applies the pairs in order, so when a state occurs twice in a table the later value remains.
void SetStates(SR* sr, const unsigned long (*lpStates)[2], unsigned long dwCount)
{
    for (unsigned long i = 0; i < dwCount; ++i)
        sr->SetRenderState(static_cast<SR::RenderDataStates>(lpStates[i][0]), lpStates[i][1]);
}

float DrawStatisticsBox(SR* sr, float x, float y, float w, float h)
{
    sr->AddTexturedAlphaQuad(x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f, PanelGrey.a, PanelGrey);
    return h;
}

// Draws a faint white track at full width, then the filled part over it. When a high bar blinks
// off, the track still shows where it is.
Result DrawStatisticsBar(SR* sr, float x, float y, float r, unsigned long dwNow)
{
    sr->AddTexturedAlphaQuad(x, y, BarWidthMax, BarHeight, 0.0f, 0.0f, 1.0f, 1.0f, 0.15f, White);
    const float w = BarWidth(r);
    if (w > 0.0f && BarVisible(r, dwNow))
        sr->AddTexturedAlphaQuad(x, y, w, BarHeight, 0.0f, 0.0f, 1.0f, 1.0f, 0.75f, BarColor(r));
    return Res_Ok;
}
} // namespace

// Reads the system's memory at most about once a second. Afterwards the three dwAvail fields no
// longer hold what is available but what was consumed since the baseline; the totals and the load
// stay as the system reported them.
Result CPluginSystem::RefreshMemoryStatus()
{
    const unsigned long dwNow = Sys_GetTimerMilliseconds();
    if (!(dwNow > dwMemoryRefreshTime + 1000))
        return Res_Ok;
    dwMemoryRefreshTime = dwNow;
    // Refills the whole record with fresh values first, so the subtraction below never works on
    // amounts that were already converted.
    GlobalMemoryStatus(&kCurrentMemory);
    // Consumed since the plug-in started; memory freed since then counts 0.
    auto Consumed = [](SIZE_T dwBase, SIZE_T dwNowAvail) { return dwBase > dwNowAvail ? dwBase - dwNowAvail : 0; };
    kCurrentMemory.dwAvailPhys = Consumed(kBaselineMemory.dwAvailPhys, kCurrentMemory.dwAvailPhys);
    kCurrentMemory.dwAvailPageFile = Consumed(kBaselineMemory.dwAvailPageFile, kCurrentMemory.dwAvailPageFile);
    kCurrentMemory.dwAvailVirtual = Consumed(kBaselineMemory.dwAvailVirtual, kCurrentMemory.dwAvailVirtual);
    return Res_Ok;
}

namespace
{
// Whole megabytes, rounded down: 1.9 MB shows as 1.
unsigned long MB(SIZE_T n) { return static_cast<unsigned long>(n >> 20); }
} // namespace

// Every value the overlay shows, read once.
Result CPluginSystem::GatherStatistics(SValues& v)
{
    // The effects system, device, animation system, streamer and frame timer may be missing and
    // are tested. The level, its sort renderer, the level editor, the lightmapper and the script
    // system are used without a test and must exist.
    CWorldData& kWorld = GetWorld();
    CKyr_Level* lpLevel = kWorld.GetLevel();
    CEngine_SortRenderer* lpSort = lpLevel->GetSortRenderer();
    CEffects_System* lpEffects = lpGS->GetEffectsSystem();
    IDirect3DDevice9* d = lpGS->GetDevice();
    v.dwMemoryLoad = kCurrentMemory.dwMemoryLoad;
    // RefreshMemoryStatus has put the consumed amount into the dwAvail fields, which is why they
    // feed the used values here.
    v.dwPhysicalUsed = MB(kCurrentMemory.dwAvailPhys);
    v.dwPhysicalTotal = MB(kCurrentMemory.dwTotalPhys);
    v.dwPageUsed = MB(kCurrentMemory.dwAvailPageFile);
    v.dwPageTotal = MB(kCurrentMemory.dwTotalPageFile);
    v.dwVirtualUsed = MB(kCurrentMemory.dwAvailVirtual);
    v.dwVirtualTotal = MB(kCurrentMemory.dwTotalVirtual);
    v.dwFreeVideo = d ? (d->GetAvailableTextureMem() >> 20) : 0;
    v.dwRenderedModels = lpSort->GetNumRenderedModels();
    v.dwCachedModels = lpSort->GetNumCachedEntities();
    v.dwProcessedEntities = lpLevel->GetNumProcessedEntities();
    v.dwWorldEntities = kWorld.GetLevelEditor()->GetNumEntities();
    // The level's own dynamic entities appear as the temporary ones; the count labelled dynamic
    // comes from the level editor.
    v.dwTempEntities = lpLevel->GetNumDynamicEntities();
    v.dwDynamicEntities = kWorld.GetLevelEditor()->GetNumDynamicEntities();
    v.dwActiveLights = kWorld.GetLightmapper()->GetNumLights();
    // Without an effects system these four fields keep whatever the caller's record held. The
    // streamer's fields below behave the same way.
    if (lpEffects)
    {
        v.dwActiveParticles = lpEffects->GetNumActiveParticles();
        v.dwUsedEffects = lpEffects->GetNumUsedEffects();
        v.dwActiveEffects = lpEffects->GetNumActiveEffects();
        v.dwInactiveEffects = lpEffects->GetNumInactiveEffects();
    }
    CEngine_ScriptSystem* lpScripts = DialogScripts.GetScriptSystem();
    v.dwActiveContexts = lpScripts->GetNumExecutableContexts();
    v.dwActiveObjects = lpScripts->GetNumActiveScriptData();
    v.dwScriptAnimations = Scripting_GetAnimationCounter();
    v.dwAnimations = lpAnimationSystem ? lpAnimationSystem->GetNumRegisteredAnimationInstances() : 0;
    const CEngine_ModelRenderer::SGlobalRenderData& g = CEngine_ModelRenderer::GlobalRenderData;
    v.dwTriangles = g.dwNumTriangles;
    // Has to match kCounterLabels entry by entry. The triangle count appears here and also alone
    // in dwTriangles for the summary's polygon panel.
    const DWORD kCounters[18] = {g.dwNumRenderCallbacks,    g.dwNumVertexBuffers, g.dwNumMaterials,
                                 g.dwNumVertexDeclarations, g.dwNumFVFs,          g.dwNumVertexShaders,
                                 g.dwNumPixelShaders,       g.dwNumStreamSources, g.dwNumSharedValues,
                                 g.dwNumTextures,           g.dwNumVSVectors,     g.dwNumVSMatrices,
                                 g.dwNumPSVectors4,         g.dwNumPSVectors3,    g.dwNumPSMatrices,
                                 g.dwNumDrawCalls,          g.dwNumTriangles,     g.dwNumStateBlocks};
    for (int i = 0; i < 18; ++i)
        v.adwModelCounters[i] = kCounters[i];
    if (lpStreamer)
    {
        v.dwStreaming = lpStreamer->GetNumBuffersInStreamedList();
        v.dwStreamed = lpStreamer->GetNumBuffersInLoadedList();
        // A std::wstring cannot be assigned from a null pointer, so no current file becomes an
        // empty text.
        v.kStreamedFile = lpStreamer->GetCurrentFile() ? lpStreamer->GetCurrentFile() : L"";
    }
    v.dwFrameRate = lpFrameTimer ? lpFrameTimer->GetFrameRate() : 0;
    return GatherTimings(v);
}

// The update and render timings the overlay shows.
Result CPluginSystem::GatherTimings(SValues& v)
{
    CWorldData& kWorld = GetWorld();
    CKyr_Level* lpLevel = kWorld.GetLevel();
    CEngine_SortRenderer* lpSort = lpLevel->GetSortRenderer();
    // Same order as the first nine entries of kUpdateLabels; the level's array below follows
    // labels 9 to 21.
    const float kWorldUpdates[9] = {kWorld.GetfStats_HourUpdate(),          kWorld.GetfStats_AISystemUpdate(),
                                    kWorld.GetfStats_PhysicsSystemUpdate(), kWorld.GetfStats_SectorProcessing(),
                                    kWorld.GetfStats_LevelMoveTime(),       kWorld.GetfStats_EnvironmentProcessing(),
                                    kWorld.GetfStats_MessagesProcessing(),  kWorld.GetfStats_EventsProcessing(),
                                    kWorld.GetfStats_MoveTimeAI()};
    const float kLevelUpdates[13] = {lpLevel->GetStats_SectorActivation(),  lpLevel->GetStats_DynamicEntities(),
                                     lpLevel->GetStats_CachedModels(),      lpLevel->GetStats_AnimatedEntities(),
                                     lpLevel->GetStats_ActivationCheck(),   lpLevel->GetStats_MoveEffects(),
                                     lpLevel->GetStats_CreationDelay(),     lpLevel->GetStats_MoveAi(),
                                     lpLevel->GetStats_MoveSpeed(),         lpLevel->GetStats_MoveTimed(),
                                     lpLevel->GetStats_MoveGravityPoints(), lpLevel->GetStats_MoveDynamics(),
                                     lpLevel->GetStats_SetAnimations()};
    for (int i = 0; i < 9; ++i)
        v.afWorldUpdates[i] = kWorldUpdates[i];
    for (int i = 0; i < 13; ++i)
        v.afLevelUpdates[i] = kLevelUpdates[i];
    // The overlay is drawn in the middle of a frame. The basic setup, scene setup, scene render
    // and world times are this frame's; the sprite, overlay, pop-up, flush and present steps are
    // not finished yet and show the previous frame's values.
    const float kRender[12] = {fMoveTimeDuration,
                               afRenderTimings[Timing_BasicSetup],
                               afRenderTimings[Timing_SceneSetup],
                               afRenderTimings[Timing_SceneRender],
                               afRenderTimings[Timing_SpriteEffects],
                               afRenderTimings[Timing_OverlayRender],
                               afRenderTimings[Timing_PopupsRender],
                               afRenderTimings[Timing_SpriteFlush],
                               afRenderTimings[Timing_PresentScene],
                               fStats_MoveTime,
                               fStats_Render,
                               afRenderTimings[Timing_RenderWorld]};
    for (int i = 0; i < 12; ++i)
        v.afRenderTimings[i] = kRender[i];
    // Also the previous frame's, since Render stores it only after Present.
    v.fRendering = afRenderTimings[Timing_Rendering];
    for (unsigned long i = 0; i < 27; ++i)
        v.afSceneTimings[i] = kWorld.GetTiming(i);
    const CKyr_Terrain::STerrainRenderStats* t = kWorld.GetTerrainStats();
    CKyr_Terrain* lpTerrain = kWorld.GetTerrain();
    // Same order as kTerrainLabels and kTerrainBudgets. The procedural quads are read again below
    // for the grass line of the model management panel.
    const unsigned long kTerrain[6] = {t->dwLayersFound,
                                       t->dwLayerPasses,
                                       t->dwSlotTests,
                                       t->dwTexturesUploaded,
                                       lpTerrain->GetUsedProceduralsQuads(),
                                       lpTerrain->GetTotalRefreshedTextures()};
    for (int i = 0; i < 6; ++i)
        v.adwTerrain[i] = kTerrain[i];
    v.dwVisibleClipBoxes = lpSort->GetNumVisibleClipBoxes();
    v.dwGrassSectors = lpTerrain->GetNumRenderedSectors();
    v.dwGrassQuads = lpTerrain->GetUsedProceduralsQuads();
    return Res_Ok;
}

// Refreshes the memory figures, gathers one record, turns it into items, draws boxes and bars,
// then the texts, and clears the sums last. Render2DLayers calls it only when iStatisticsMode is
// not 0.
Result CPluginSystem::_RenderOverlay_Statistics()
{
    RefreshMemoryStatus();
    SR* sr = lpGS ? lpGS->GetSpriteRenderer() : nullptr;
    if (!sr)
        return Res_Ok;
    // State 2 occurs twice, and the final pair leaves it at 1.
    const unsigned long kStates[8][2] = {{10, 10}, {11, 10}, {12, 10}, {8, 0}, {2, 2}, {4, 0}, {3, 1}, {2, 1}};
    SetStates(sr, kStates, 8);
    SValues v;
    GatherStatistics(v);
    CWorldData& kWorld = GetWorld();
    // Boxes and bars are textured quads too, so a texture is set for them before any item is
    // drawn.
    sr->SetTexture(OverdrawTexture.IsValid() ? OverdrawTexture->GetTexture() : nullptr, 0);
    std::vector<SItem> kItems;
    // Only this mode needs the map's size, to leave neighbours beyond the edge black. It takes the
    // sector stored by RefreshTerrainLayerDisplays at the end of an earlier frame.
    if (iStatisticsMode == 6)
    {
        CKyr_WorldInitData* lpMap = kWorld.GetWorldInitData();
        kItems = BuildTerrainUsage(dwLayerSectorX, dwLayerSectorY, lpMap->GetNumSectorsPerMapWidth(),
                                   lpMap->GetNumSectorsPerMapHeight());
    }
    else
        kItems = BuildMode(iStatisticsMode, v);
    DrawStatisticsItems(kItems);
    CGraphics_Font* lpFont = SmallFont;
    if (!lpFont)
        return Res_Ok;
    lpFont->SetKerning(-2);
    if (lpFont->Begin() != Res_Ok)
        return Res_Ok;
    SFontData kData;
    kData.dwFlags = FDF_Left;
    kData.Color = White;
    for (const SItem& k : kItems)
        if (k.eKind == Item_Text)
            lpFont->Render(k.x, k.y, &kData, k.kText.c_str());
    lpFont->End();
    // Comes last because the record was filled from these sums. The returns above skip it, so the
    // sums then run on into the next overlay.
    return ClearAccumulatedTimings();
}

// Draws the items in list order, so builders place backgrounds before what lies on them. The
// sprite renderer is used without a test, so the caller must have checked it. Texts are left to
// the font pass.
Result CPluginSystem::DrawStatisticsItems(const std::vector<worldstats::SItem>& kItems)
{
    SR* sr = lpGS->GetSpriteRenderer();
    IDirect3DTexture9* lpWhite = OverdrawTexture.IsValid() ? OverdrawTexture->GetTexture() : nullptr;
    // Read once, so all blinking bars switch on and off together.
    const unsigned long dwNow = Sys_GetTimerMilliseconds();
    CWorldData& kWorld = GetWorld();
    const unsigned long kTextureStates[4][2] = {{3, 1}, {4, 0}, {2, 1}, {8, 0}};
    const unsigned long kTileStates[3][2] = {{10, 9}, {11, 9}, {12, 9}};
    const unsigned long kTileStatesBack[4][2] = {{10, 10}, {11, 10}, {12, 10}, {3, 1}};
    // The tile states are set at the first terrain tile only and put back once after the loop,
    // instead of around every tile.
    bool bTiles = false;
    for (const SItem& k : kItems)
    {
        switch (k.eKind)
        {
            case Item_Panel: DrawStatisticsBox(sr, k.x, k.y, k.w, k.h); break;
            case Item_Bar: DrawStatisticsBar(sr, k.x, k.y, k.fRatio, dwNow); break;
            case Item_Graph:
                if (k.dwSlot == 0)
                    FrameRateGraph.Render(k.x, k.y, k.w, k.h);
                else
                    kWorld.GetTerrain()->GetProceduralRefreshProfiler()->Render(k.x, k.y, k.w, k.h);
                break;
            case Item_Layers: _RenderPostProcessingLayers(); break;
            case Item_Quad:
                // The mode decides what a quad's slot means: terrain tiles also use slots 0 and 1,
                // which in the other modes stand for the shadow map and the lightmap.
                if (iStatisticsMode == 6)
                {
                    if (!bTiles)
                        SetStates(sr, kTileStates, 3);
                    bTiles = true;
                    DrawTerrainTile(k, lpWhite);
                    break;
                }
                SetStates(sr, kTextureStates, 4);
                // This texture is not switched back. In the lists built above only a text follows
                // such a quad; a panel or bar added after it would need its own texture set first.
                sr->SetTexture(k.dwSlot == 0 ? kWorld.GetShadowRenderer()->GetTexture()
                                             : kWorld.GetLightmapper()->GetTexture(),
                               0);
                sr->AddTexturedAlphaQuad(k.x, k.y, k.w, k.h, 0.0f, 0.0f, 1.0f, 1.0f, k.fAlpha, White);
                break;
            case Item_Text: break;
        }
    }
    if (bTiles)
        SetStates(sr, kTileStatesBack, 4);
    return Res_Ok;
}

// A terrain usage tile: the black one, or the layer texture over it,
// mirrored top to bottom. A missing texture leaves the black tile.
Result CPluginSystem::DrawTerrainTile(const worldstats::SItem& k, IDirect3DTexture9* lpWhite)
{
    SR* sr = lpGS->GetSpriteRenderer();
    // Tile gives black tiles an alpha of 0.5 and textured ones 0.7, and this limit tells them
    // apart.
    if (k.fAlpha < 0.6f)
    {
        sr->SetTexture(lpWhite, 0);
        sr->AddTexturedAlphaQuad(k.x, k.y, k.w, k.h, 0.0f, 0.0f, 1.0f, 1.0f, k.fAlpha, k.kColor);
        return Res_Ok;
    }
    CKyr_TerrainEditor* lpTerrain = GetWorld().GetTerrainEditor();
    IDirect3DTexture9* lpTexture = nullptr;
    // Slots below 32 are layers of the stored sector. The others are neighbours, shown with the
    // layer of the material selected in the terrain editor.
    if (k.dwSlot < 32)
        lpTexture = lpTerrain->GetLayerTexture(dwLayerSectorX, dwLayerSectorY, k.dwSlot);
    else
    {
        // Undoes the slot formula of BuildTerrainUsage: slot 101 gives 1 % 5 - 2 = -1 and 1 / 5 -
        // 2 = -2, so one sector left and two down.
        const long dx = static_cast<long>((k.dwSlot - 100) % 5) - 2, dy = static_cast<long>((k.dwSlot - 100) / 5) - 2;
        // A negative offset added to the unsigned index wraps round to the right value, 5 and -2
        // giving 3. BuildTerrainUsage adds textured tiles only for sectors on the map, so the sum
        // stays in range.
        lpTexture = lpTerrain->GetLayerTexture(dwLayerSectorX + dx, dwLayerSectorY + dy, lpTerrain->GetMaterial());
    }
    if (!lpTexture)
        return Res_Ok;
    sr->SetTexture(lpTexture, 0);
    sr->AddTexturedAlphaQuad(k.x, k.y, k.w, k.h, 0.0f, 1.0f, 1.0f, -1.0f, k.fAlpha, k.kColor);
    return Res_Ok;
}

// Sets the processed entity count and the 22 update sums read by GatherTimings back to 0, so the
// next overlay shows only what was added since this one. A new sum shown there needs its reset
// here. The render timings are not included, because Render overwrites them.
Result CPluginSystem::ClearAccumulatedTimings()
{
    CWorldData& kWorld = GetWorld();
    CKyr_Level* l = kWorld.GetLevel();
    l->SetNumProcessedEntities(0);
    kWorld.SetfStats_HourUpdate(0.0f);
    kWorld.SetfStats_AISystemUpdate(0.0f);
    kWorld.SetfStats_PhysicsSystemUpdate(0.0f);
    kWorld.SetfStats_SectorProcessing(0.0f);
    kWorld.SetfStats_LevelMoveTime(0.0f);
    kWorld.SetfStats_EnvironmentProcessing(0.0f);
    kWorld.SetfStats_MessagesProcessing(0.0f);
    kWorld.SetfStats_EventsProcessing(0.0f);
    kWorld.SetfStats_MoveTimeAI(0.0f);
    l->SetStats_SectorActivation(0.0f);
    l->SetStats_DynamicEntities(0.0f);
    l->SetStats_CachedModels(0.0f);
    l->SetStats_AnimatedEntities(0.0f);
    l->SetStats_ActivationCheck(0.0f);
    l->SetStats_MoveEffects(0.0f);
    l->SetStats_CreationDelay(0.0f);
    l->SetStats_MoveAi(0.0f);
    l->SetStats_MoveSpeed(0.0f);
    l->SetStats_MoveTimed(0.0f);
    l->SetStats_MoveGravityPoints(0.0f);
    l->SetStats_MoveDynamics(0.0f);
    l->SetStats_SetAnimations(0.0f);
    return Res_Ok;
}
