// Live statistics chart: named data blocks sampled on window timer 1 every
// 500 ms from the value their owner keeps current (AddData), drawn as
// polylines over a grid that steps by half a cell on each tick, with one
// legend line per block giving minimum, maximum and average.
//
// A block keeps at most 500 samples, oldest first. The newest sample is
// drawn at the right edge and each older one 5 pixels further left; a
// sample maps to height x (v - minimum) / (maximum - minimum), so the
// minimum lies on the top edge, and a block whose range is empty draws along
// the top edge. Values that are not finite are sampled as 0, and the mapping
// and the legend's whole numbers are computed so that huge values stay
// defined (the legend clamps to the range of a 32-bit integer).
#pragma once

#include "core_gui_window.h"
#include "core_system_string.h"

class CORE_API CGui_StatsGraph : public CGui_Window
{
public:
    enum : unsigned long
    {
        TimerID = 1,
        TimerPeriod = 500,
        MaxSamples = 500
    };

    struct CORE_API SDataBlock
    {
        SDataBlock() : fMinimum(0.0f), fMaximum(0.0f), fAverage(0.0f), fCurrent(0.0f) {}
        CSys_String kName;
        TArray<float> kSamples; // oldest first
        CMath_Color kColor;
        CSys_String kUnit;
        float fMinimum, fMaximum, fAverage;
        float fCurrent; // appended by the next tick
    };

    CGui_StatsGraph();
    ~CGui_StatsGraph() override;
    // A copy would share the blocks and delete them twice.
    CGui_StatsGraph(const CGui_StatsGraph&) = delete;
    CGui_StatsGraph& operator=(const CGui_StatsGraph&) = delete;

    Result Create(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    Result Destroy() { return Res_Ok; }
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;

    // Res_Ok also when memory runs out (nothing is added then).
    Result AddDataBlock(const wchar_t* lpName, const wchar_t* lpUnit, CMath_Color kColor);
    // Sets the value the next tick samples; Res_Error for an index past the blocks.
    Result AddData(unsigned long dwIndex, float fValue);
    unsigned long GetNumDataBlocks() const { return kBlocks.GetNumItems(); }
    SDataBlock* GetDataBlock(unsigned long dwIndex) { return kBlocks.Get(dwIndex); }
    int GetGridPhase() const { return iPhase; }

    // One timer tick without the timer: flips the grid phase and samples
    // every block (the window is not redrawn).
    Result Tick();
    // The legend line of a block, as it is drawn.
    Result FormatLegend(unsigned long dwIndex, wchar_t* lpText, unsigned long dwSize);

private:
    static void UpdateBlock(SDataBlock& kBlock);
    // Into hWindowDC, or a DC of the window's own when it is null.
    void Paint(HDC hWindowDC);
    void DrawGrid(HDC hDC);
    // The ground and grid of this phase copied from the cache (drawn into
    // it first when it has none); false when this ground is not cached.
    bool BlitGround(HDC hBack);
    void DrawBlock(HDC hDC, const SDataBlock& kBlock);
    void DrawLegend(HDC hDC, CGui_Font& kFont);

    struct SGround;
    TPArray<SDataBlock, 128> kBlocks;
    int iPhase;
    SGround* lpGround = nullptr;
};
