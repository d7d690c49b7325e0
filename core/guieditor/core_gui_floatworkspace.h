// The time axis shared by the time-based editor widgets: a float coordinate
// system inside a window with fixed pixel insets (CGui_FloatWorkspace), the
// time values those widgets show (CGui_RangeControl), and the range editor
// window that drags them (CGui_RangeEditor).
//
// Conventions: w and h are always the window's client width and height in
// pixels. The work area is the window less the four insets; work-area
// pixels count from its left and bottom edges (y upward), logical lower is
// at the left/bottom edge and upper at the right/top edge. A work area
// narrower or lower than one pixel is empty: conversions give 0, nothing is
// drawn and nothing is hit. The visible span never shrinks below a
// thousandth of the clip range's span, so conversions never divide by 0.
#pragma once

#include <windows.h>

#include "core_api.h"
#include "core_gui_theme.h"
#include "core_gui_window.h"
#include "core_math_color.h"
#include "core_math_vector.h"

class CORE_API CGui_FloatWorkspace
{
public:
    CGui_FloatWorkspace();
    CGui_FloatWorkspace(const CGui_FloatWorkspace&) = delete;
    CGui_FloatWorkspace& operator=(const CGui_FloatWorkspace&) = delete;

    CMath_Vector2 GetLower() const { return kLower; }
    Result SetLower(CMath_Vector2 v)
    {
        kLower = v;
        return Res_Ok;
    }
    CMath_Vector2 GetUpper() const { return kUpper; }
    Result SetUpper(CMath_Vector2 v)
    {
        kUpper = v;
        return Res_Ok;
    }
    CMath_Vector2 GetClipLower() const { return kClipLower; }
    Result SetClipLower(CMath_Vector2 v)
    {
        kClipLower = v;
        return Res_Ok;
    }
    CMath_Vector2 GetClipUpper() const { return kClipUpper; }
    Result SetClipUpper(CMath_Vector2 v)
    {
        kClipUpper = v;
        return Res_Ok;
    }
    CMath_Vector2 GetGridSize() const { return kGridSize; }
    Result SetGridSize(CMath_Vector2 v)
    {
        kGridSize = v;
        return Res_Ok;
    }
    CMath_Vector2 GetLastFrameMovement() const { return kLastMovement; }
    // Left, right, top, bottom in pixels.
    Result SetInsets(int iLeft, int iRight, int iTop, int iBottom);
    int GetLeftInset() const { return iLeftInset; }
    int GetRightInset() const { return iRightInset; }
    int GetTopInset() const { return iTopInset; }
    int GetBottomInset() const { return iBottomInset; }
    Result SetMovement(int bHorizontal, int bVertical);

    // Work-area size; 0 or less means the area is empty.
    int WorkWidth(int w) const { return w - iRightInset - iLeftInset; }
    int WorkHeight(int h) const { return h - iBottomInset - iTopInset; }
    bool HasWorkArea(int w, int h) const { return WorkWidth(w) >= 1 && WorkHeight(h) >= 1; }

    // Logical to work-area pixels (from the left and bottom edges), and back.
    CMath_Vector2 LogicalToPixels(int w, int h, CMath_Vector2 kPoint) const;
    CMath_Vector2 PixelsToLogical(int w, int h, CMath_Vector2 kPixels) const;
    // The cursor, (client x - left, client y - top) converted; y counts down.
    CMath_Vector2 GetMouseLogicalPos(HWND hWnd, int w, int h) const;
    CMath_Vector2 ClipVector(CMath_Vector2 kPoint) const;
    // Clamps lower and upper into the clip range, per axis.
    Result ClipWorkArea();
    // lower := the rectangle's corner, upper := corner + size (work-area
    // pixels, y upward), then clipped; nothing for an empty work area.
    Result ZoomToRegion(int w, int h, float x, float y, float fWidth, float fHeight);

    // Middle-button pan (a step that would leave the clip range is dropped
    // whole) and, with Ctrl, zoom (stopped at the clip range).
    Result ProcessDragStart(HWND hWnd, int iValue);
    Result ProcessDragMove(HWND hWnd, unsigned long dwKeys, long long qlParam, int w, int h);
    Result ProcessDragEnd();
    int GetDragValue() const { return iDragValue; }

    // The grid step for a span covering dwPixels: the first of 0.01 ... 500
    // above the units per 50 pixels, 500 when none is.
    static float GridStep(float fSpan, int iPixels);

    // Drawing into the theme's back buffer.
    Result RenderGridLines(CGui_Theme* lpTheme, int w, int h, CGui_Pen* lpPen, int bHorizontal, int bVertical);
    Result RenderGridTexts(CGui_Theme* lpTheme, int w, int h, CGui_Font* lpFont, int bLeft, int bRight, int bTop,
                           int bBottom);
    Result RenderVerticalLine(CGui_Theme* lpTheme, int w, int h, float fValue, CMath_Color kColor);
    Result RenderVerticalSelectionBlock(CGui_Theme* lpTheme, int w, int h, float fFrom, float fTo, CMath_Color kColor);
    Result RenderVerticalRect(CGui_Theme* lpTheme, int w, int h, float fValue, int iWidth, CMath_Color kColor);

    // Left inset + floor(pixel x of the value): the column a time is drawn in.
    int ColumnOf(int w, int h, float fValue) const;

protected:
    int iLeftInset, iRightInset, iTopInset, iBottomInset;
    CMath_Vector2 kLower, kUpper;
    CMath_Vector2 kClipLower, kClipUpper;
    CMath_Vector2 kGridSize;
    int iLastMouseX, iLastMouseY;
    CMath_Vector2 kLastMovement;
    int iDragValue;
    int bHorizontalMovement;
    int bVerticalMovement;

private:
    void ZoomStep(CMath_Vector2 kMove);
    void PanStep(CMath_Vector2 kMove);
};

class CORE_API CGui_RangeControl
{
public:
    enum : unsigned long
    {
        NumRanges = 5
    };

    CGui_RangeControl();
    CGui_RangeControl(const CGui_RangeControl&) = delete;
    CGui_RangeControl& operator=(const CGui_RangeControl&) = delete;

    float GetMaxRange() const { return fMaxRange; }
    Result SetMaxRange(float f)
    {
        fMaxRange = f;
        return Res_Ok;
    }
    float GetCurrentRange() const { return fCurrentRange; }
    Result SetCurrentRange(float f)
    {
        fCurrentRange = f;
        return Res_Ok;
    }
    // Indexes above 4: the getters give 0, the setters Res_Error.
    float GetRangeMin(unsigned long dwIndex) const { return dwIndex < NumRanges ? fRangeMin[dwIndex] : 0.0f; }
    float GetRangeMax(unsigned long dwIndex) const { return dwIndex < NumRanges ? fRangeMax[dwIndex] : 0.0f; }
    Result SetRangeMin(unsigned long dwIndex, float f);
    Result SetRangeMax(unsigned long dwIndex, float f);

    // A vertical line in the colour, white one pixel right, black one left.
    Result RenderMaxRangeLine(CGui_Theme* lpTheme, int x, int iFromY, int iToY, CMath_Color kColor);

protected:
    float fMaxRange;
    float fCurrentRange;
    float fRangeMin[NumRanges];
    float fRangeMax[NumRanges];
};

class CORE_API CGui_RangeEditor : public CGui_Window, public CGui_RangeControl, public CGui_FloatWorkspace
{
public:
    // What a press on a marker drags.
    enum : unsigned long
    {
        Drag_None = 0,
        Drag_Current = 1,
        Drag_Max = 2,
        Drag_RangeMin = 3,
        Drag_RangeMax = 5
    };

    CGui_RangeEditor();
    ~CGui_RangeEditor() override;

    Result Create(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    Result Destroy() { return Res_Ok; }
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;

    unsigned long GetDragState() const { return dwDragState; }
    unsigned long GetDraggedRange() const { return dwDragRange; }
    // The marker under client x (Drag_None when none); dwRange gets the sub-range.
    unsigned long HitMarker(int x, unsigned long& dwRange);

private:
    void Paint();
    void Notify();
    void OnLeftDown();
    void OnMouseMove(unsigned long long qwParam, long long qlParam);

    unsigned long dwDragState;
    unsigned long dwDragRange;
};

// Shared by the time widgets: a rectangle filled with the
// colour and outlined with the pen (null: outlined in the fill colour).
CORE_API void GuiFillRect(HDC hDC, COLORREF kFill, HPEN hOutline, int x0, int y0, int x1, int y1);
// The theme's pen of that index, or the stock black pen.
CORE_API HPEN GuiThemePen(CGui_Theme* lpTheme, unsigned long dwIndex);
CORE_API COLORREF GuiColorRef(const CMath_Color& kColor);
