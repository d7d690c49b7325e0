// Scroll bar and value slider.
//
// The scroll bar has three CGui_Button children: 0 the arrow towards the
// start, 1 the thumb (its own drag window), 2 the arrow towards the end, over
// a range of items of which one page is visible. A bar whose page is not
// below its number of items stays at position 0 with a full thumb. With a
// track of no length (the bar no longer than its two arrows) the thumb is
// hidden and drags change nothing. Thumb products are computed in 64 bits.
//
// The slider draws itself: one handle, or in range mode (flag 0x2) a lower
// and an upper handle with the bar between them draggable as a whole; flag
// 0x8 leaves out the fill bar. The drag state is shared by all sliders (one
// drags at a time). A slider with no scale (maximum = minimum, or no room
// between its borders) draws its handles at the left edge and drags set the
// minimum.
#pragma once

#include "core_gui_button.h"
#include "core_gui_window.h"

enum
{
    GSF_Range = 0x2,
    GSF_NoFillBar = 0x8,
};

class CORE_API CGui_Scrollbar : public CGui_Window
{
public:
    enum : unsigned long { ButtonStart = 0, ButtonThumb = 1, ButtonEnd = 2, ButtonRender = 0x1207A01 };

    CGui_Scrollbar();
    ~CGui_Scrollbar() override;
    CGui_Scrollbar(const CGui_Scrollbar&) = delete;
    CGui_Scrollbar& operator=(const CGui_Scrollbar&) = delete;

    Result Create(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    Result Destroy() { return Res_Ok; }
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;

    Result SetNumItems(unsigned long n);
    Result SetPageSize(unsigned long n);
    unsigned long GetNumItems() const { return dwNumItems; }
    unsigned long GetPageSize() const { return dwPageSize; }
    unsigned long GetCurrent() const { return dwCurrent; }
    // Stored, then kept within 0 ... items - page.
    Result SetCurrent(unsigned long dwPosition);
    Result SetStep(unsigned long n)
    {
        dwStep = n;
        return Res_Ok;
    }
    unsigned long GetStep() const { return dwStep; }
    // Move by the step, notify the parent (WM_USER+106) and lay out again.
    Result PageUp();
    Result PageDown();
    // 1 vertical (arrows 3 and 2), 0 horizontal (arrows 35 and 34).
    Result SetVertical(int bVertical);
    int GetVertical() const { return bVertical; }
    Result SetButtonSize(int iSize)
    {
        iButtonSize = iSize;
        return Res_Ok;
    }

    // Track length between the arrows, in pixels; may be 0 or negative.
    int GetTrackLength() const;

private:
    void Layout();
    void OnThumbDragged();
    void Notify();
    unsigned long LastPosition() const { return dwPageSize >= dwNumItems ? 0 : dwNumItems - dwPageSize; }

    unsigned long dwNumItems;
    unsigned long dwPageSize;
    unsigned long dwCurrent;
    unsigned long dwStep;
    int iButtonSize;
    int bVertical;
};

class CORE_API CGui_Slider : public CGui_Window
{
public:
    CGui_Slider();
    ~CGui_Slider() override;
    CGui_Slider(const CGui_Slider&) = delete;
    CGui_Slider& operator=(const CGui_Slider&) = delete;

    Result Create(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    Result Destroy() { return Res_Ok; }
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;

    // Plain stores: no clamping, no redraw.
    Result SetDataLower(int iValue) { iLower = iValue; return Res_Ok; }
    int GetDataLower() const { return iLower; }
    Result SetDataUpper(int iValue) { iUpper = iValue; return Res_Ok; }
    int GetDataUpper() const { return iUpper; }
    Result SetMin(int iValue) { iMin = iValue; return Res_Ok; }
    int GetMin() const { return iMin; }
    Result SetMax(int iValue) { iMax = iValue; return Res_Ok; }
    int GetMax() const { return iMax; }
    Result SetBorder(int iValue) { iBorder = iValue; return Res_Ok; }
    int GetBorder() const { return iBorder; }

    // Left edge of the handle of a value, less one: truncate((value - minimum)
    // x span / (maximum - minimum)), 0 without a scale.
    int HandleOffset(int iValue) const;

private:
    void Paint();
    void DrawHandle(HDC hDC, int x);
    void StartDrag(int x);
    void DragTo(int x);
    void EndDrag();
    bool HasScale() const;

    int iLower, iUpper, iMin, iMax, iBorder, bDragging;

    // Shared drag state of all sliders.
    static int siDragPart; // 0 none, 1 upper handle, 2 lower handle, 3 range
    static int siGrabOffset;
    static int siRangeWidth;
    static int sbDragRunning;
};
