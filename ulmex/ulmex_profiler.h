// Timing helpers: a bar graph of the last 100 values of one measured
// quantity, and the count, total and average of repeated timings.
//
// Graph geometry, in screen pixels, for Render(x, y, w, h): a grey panel
// (0.25, alpha 0.45) over the rectangle, a second one over the graph area
// x + 10, y + 30, (w - 20) x (h - 40); bar i of 100 (oldest value left) has
// its left edge at floor(i (w - 20) 0.01) + x + 10, the width
// floor((w - 20) 0.01) and the height floor((h - 40) v / scale), standing on
// y + h - 10, in colour (0.25, 0.5, 0.25); the title at x + 10, y + 10 in
// white, left-aligned. Floors round towards minus infinity. Render only
// queues the quads in the sprite renderer; its owner draws the batch.
#pragma once

#include "ulmex_api.h"

#include "core_graphics_font.h"
#include "core_graphics_system_object.h"
#include "core_graphics_texture.h"
#include "core_system_string.h"
#include "core_templates_resourcemanager.h"

class ULMEX_API CEngine_ProfilerData : public CGraphics_System_Object
{
public:
    enum
    {
        NumSamples = 100,
    };

    // Samples 0, scale 100, no values, empty handles and title.
    CEngine_ProfilerData();
    // Releases both handles.
    ~CEngine_ProfilerData() override;
    CEngine_ProfilerData(const CEngine_ProfilerData&) = delete;
    CEngine_ProfilerData& operator=(const CEngine_ProfilerData&) = delete;

    // Takes the system and loads ">fonts\minion_13.txt" and
    // ">textures\white.tga" through its managers. Res_Ok; a resource that
    // cannot be had is logged and Render goes on without it. Res_Error and a
    // log line for a null system.
    Result Create(CGraphics_System* lpSystem);
    // Nothing to do; Res_Ok.
    Result Destroy() { return Res_Ok; }
    Result Invalidate() { return Res_Ok; }
    Result Restore() { return Res_Ok; }

    // Stores the value clamped to 0..100 (NaN as 0) at sample
    // count mod 100, then counts it; Res_Ok.
    Result AddData(float fValue);
    // All samples 0, count 0, scale 100; Res_Ok.
    Result ClearData();
    CSys_String& GetTitle() { return strTitle; }

    // The value that fills the graph's height (100 by default). A value
    // that is not above 0 or not finite is refused (Res_Error).
    float GetScale() const { return fScale; }
    Result SetScale(float fValue);
    // Values added since construction or ClearData.
    unsigned long GetNumData() const { return dwCount; }
    // Sample n (0..99) of the ring, unordered; 0 for n past the ring.
    float GetSample(unsigned long n) const { return n < NumSamples ? afSamples[n] : 0.0f; }

    // Queues the panel, graph area, bars and title (see the top of the
    // file). Res_Error without a system or sprite renderer, else Res_Ok.
    Result Render(float x, float y, float w, float h);

private:
    float afSamples[NumSamples];
    float fScale;
    TResourceManager<CGraphics_Texture>::THandleR hWhite;
    TResourceManager<CGraphics_Font>::THandleR hFont;
    unsigned long dwCount;
    CSys_String strTitle;
};

// The times of repeated runs of one task.
struct ULMEX_API SNodeStatistics
{
    SNodeStatistics() : fTotalTime(0.0f), dwNumItems(0) {}

    // Adds the time to the total and one to the count; Res_Ok.
    Result AddData(float fTime)
    {
        fTotalTime += fTime;
        ++dwNumItems;
        return Res_Ok;
    }
    unsigned long GetNumItems() const { return dwNumItems; }
    float GetTotalTime() const { return fTotalTime; }
    // Total / count; 0 with no items.
    float GetAverageTime() const { return dwNumItems ? fTotalTime / static_cast<float>(dwNumItems) : 0.0f; }
    Result Clear()
    {
        fTotalTime = 0.0f;
        dwNumItems = 0;
        return Res_Ok;
    }

    float fTotalTime;
    unsigned long dwNumItems;
};
