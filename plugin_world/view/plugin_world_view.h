// The world plug-in's 3D view: the shared pieces of the frame, the aids and
// the statistics overlay (all members of CPluginSystem live in the .cpp
// files beside this one).
//
// Seams for tests: the local time that names screenshots, the iconic
// state of the view's window (the folder of the view's resources is the
// shell's: PluginWorld_SetResourceFolder), and the
// statistics overlay's lists, built from one record of values before they
// are drawn. The clocks are core's timer clock (SetTimerClock), which the
// phase, the bar blinking and the memory refresh read.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "core_math_color.h"

// The local time that names a screenshot (GetLocalTime by default; null
// puts the default back).
typedef void (*PluginWorldLocalTime)(SYSTEMTIME* lpTime);
void PluginWorldView_SetLocalTime(PluginWorldLocalTime lpSource);
void PluginWorldView_GetLocalTime(SYSTEMTIME* lpTime);

// Whether the view's window is iconic (IsIconic by default; null puts the
// default back). A minimised child window cannot be restored through X
// under Wine, so tests answer for it.
typedef BOOL (*PluginWorldIsIconic)(HWND hWnd);
void PluginWorldView_SetIconicTest(PluginWorldIsIconic lpTest);

// A float channel as a byte of the post-processor's first target: 255 at 1
// or above, 0 at 0 or below, else the integer part of f x 255 + 0.5.
unsigned long PluginWorldView_ChannelByte(float f);
// The scene colour as opaque ARGB by that rule.
unsigned long PluginWorldView_OpaqueColor(const float* lpRGB);

// Whether the terrain brush has a size. Without one (the terrain model's
// answer while nothing is edited) its sphere puts nothing in the stencil,
// so the sphere and the ring pass are skipped.
class CKyr_TerrainEditor;
int PluginWorldView_BrushHasSize(CKyr_TerrainEditor* lpTerrain);

// The statistics overlay, as lists: every mode is a list of items built
// from one record of values, then drawn in list order.
namespace worldstats
{
enum ItemKind
{
    Item_Panel = 0,  // grey box: x, y, w, h
    Item_Bar = 1,    // a bar of ratio r at x, y (290 x 8)
    Item_Text = 2,   // text at x, y
    Item_Quad = 3,   // a textured quad: x, y, w, h, alpha, texture slot
    Item_Graph = 4,  // a profiler graph: x, y, w, h, graph slot
    Item_Layers = 5, // the post-processing layer view (mode 7)
};

struct SItem
{
    ItemKind eKind;
    float x, y, w, h;
    float fRatio;         // bars
    float fAlpha;         // quads
    unsigned long dwSlot; // quads: the texture; graphs: the graph
    std::wstring kText;   // texts
    CMath_Color kColor;   // bars: the fill colour; quads, panels: the colour
};

// Every value the overlay shows, read once per drawing.
struct SValues
{
    unsigned long dwMemoryLoad = 0;
    unsigned long dwPhysicalUsed = 0, dwPhysicalTotal = 0; // MB
    unsigned long dwPageUsed = 0, dwPageTotal = 0;
    unsigned long dwVirtualUsed = 0, dwVirtualTotal = 0;
    unsigned long dwFreeVideo = 0; // MB
    unsigned long dwRenderedModels = 0, dwCachedModels = 0, dwProcessedEntities = 0, dwWorldEntities = 0;
    unsigned long dwTempEntities = 0, dwDynamicEntities = 0, dwActiveLights = 0;
    unsigned long dwActiveParticles = 0, dwUsedEffects = 0, dwActiveEffects = 0, dwInactiveEffects = 0;
    unsigned long dwActiveContexts = 0, dwActiveObjects = 0, dwScriptAnimations = 0, dwAnimations = 0;
    unsigned long dwTriangles = 0;
    unsigned long dwStreaming = 0, dwStreamed = 0;
    std::wstring kStreamedFile;
    unsigned long dwFrameRate = 0;
    float afWorldUpdates[9] = {};   // hour ... AI
    float afLevelUpdates[13] = {};  // sector activation ... set animations
    float afRenderTimings[12] = {}; // panel "RENDERING SYSTEM TIMINGS:"
    float fRendering = 0.0f;
    float afSceneTimings[27] = {};    // the world's GetTiming 0 to 26
    unsigned long adwTerrain[6] = {}; // rendered, checked, refreshed, layers, quads, cached
    unsigned long dwVisibleClipBoxes = 0;
    unsigned long adwModelCounters[18] = {};
    unsigned long dwGrassSectors = 0, dwGrassQuads = 0;
};

// The fill colour of a ratio: green below 0.5, yellow below 0.75, red.
CMath_Color BarColor(float r);
// The fill width: floor(r x 290) within 0 .. 290.
float BarWidth(float r);
// Whether a bar's fill shows at the clock: always below 0.75, else while
// the clock modulo 500 is below 250.
bool BarVisible(float r, unsigned long dwMilliseconds);

// The items of a mode (1 to 6; 7 gives the one layer-view item; others
// none). Mode 6's tiles come from the sector and the map size; a tile
// whose texture exists is the caller's: BuildMode gives the black tiles and
// marks the texture quads with slot = layer (current sector, 0 to 31) or
// 100 + 5 x (dy + 2) + (dx + 2) (nearby), leaving them out when the sector
// lies outside the map.
std::vector<SItem> BuildMode(int iMode, const SValues& v);
std::vector<SItem> BuildTerrainUsage(unsigned long sx, unsigned long sy, unsigned long dwSectorsAcross,
                                     unsigned long dwSectorsDown);
} // namespace worldstats
