// CGui_Spliner: the curve editor. It edits float curves (TChannelList<float, 4>
// keys of time, tension, continuity, bias and value, read by TCB
// interpolation) over the float workspace's grid: x is time, y the value.
//
// Keys are drawn at (left inset + floor(pixel x), h - bottom inset -
// floor(pixel y)). Five edit modes come from the toolbar at the bottom
// (0 Move, 1 Add, 2 Stretch, 3 Roll, 4 Zoom Box); five value boxes above it
// set tension, continuity and bias of the selected keys (-1 ... 1).
// Selection entries (spline, key) are never held twice.
//
// Notifications: WM_USER+106 with the editor's id, lParam 1 while the view is
// panned or zoomed, 0 after any change of keys.
#pragma once

#include <windows.h>

#include "core_api.h"
#include "core_gui_floatworkspace.h"
#include "core_gui_theme.h"
#include "core_gui_window.h"
#include "core_math_color.h"
#include "core_system_string.h"
#include "core_templates.h"
#include "core_templates_channel.h"

class CORE_API CGui_Spliner : public CGui_Window, public CGui_RangeControl, public CGui_FloatWorkspace
{
public:
    enum : unsigned long
    {
        None = 0xFFFFFFFF
    };
    enum : unsigned long
    {
        Mode_Move,
        Mode_Add,
        Mode_Stretch,
        Mode_Roll,
        Mode_ZoomBox
    };
    enum : unsigned long
    {
        Drag_Keys,
        Drag_Rect,
        Drag_Tension,
        Drag_Continuity,
        Drag_Bias,
        Drag_Key,
        Drag_Data
    };
    // Flags of Create.
    enum : unsigned long
    {
        Flag_NoDrag = 1,
        Flag_NoTime = 2,
        Flag_NoValue = 4
    };

    struct SSplineData
    {
        CSys_String kName;
        CMath_Color kColor;
        TChannelList<float, 4> kChannel;
    };
    struct SSelection
    {
        unsigned long dwSpline;
        unsigned long dwKey;
    };
    typedef TChannelList<float, 4>::SData Key;

    CGui_Spliner();
    ~CGui_Spliner() override;

    // The window, the font and the two pens; Res_Error when the window
    // cannot be made (logged).
    Result Create(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    Result Destroy() { return Res_Ok; }
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;

    // One key at time 0 with the value; the first spline becomes current.
    Result CreateSpline(CMath_Color kColor, const wchar_t* lpName, float fValue);
    Result DeleteAll();
    TChannelList<float, 4>* GetSplineData(unsigned long dwIndex);
    unsigned long GetNumSplines() const { return kSplines.GetNumItems(); }
    unsigned long GetCurrentSpline() const { return dwCurrentSpline; }
    Result SetCurrentSpline(unsigned long dwIndex)
    {
        dwCurrentSpline = dwIndex;
        return Res_Ok;
    }
    int GetRenderAllSplines() const { return bRenderAll; }
    Result SetRenderAllSplines(int bFlag)
    {
        bRenderAll = bFlag;
        return Res_Ok;
    }
    float GetMaxKeyProximity() const { return fMaxKeyProximity; }
    Result SetMaxKeyProximity(float f)
    {
        fMaxKeyProximity = f;
        return Res_Ok;
    }
    unsigned long GetEditMode() const { return dwEditMode; }
    Result SetEditMode(unsigned long dwMode)
    {
        dwEditMode = dwMode < 5 ? dwMode : dwEditMode;
        return Res_Ok;
    }
    float GetCurrentTension() const { return fTension; }
    float GetCurrentContinuity() const { return fContinuity; }
    float GetCurrentBias() const { return fBias; }

    Result DeselectAll();
    // Adds the entry unless it is held already.
    Result Select(unsigned long dwSpline, unsigned long dwKey);
    unsigned long GetNumSelected() const { return kSelection.GetNumItems(); }
    int IsSelected(unsigned long dwSpline, unsigned long dwKey) const;

    // Spline files: the current spline's channel block. Res_Error without a
    // current spline or when the file cannot be read or written (logged);
    // keys are sorted after reading, keys of no finite time dropped.
    Result LoadSpline(const wchar_t* lpPath);
    Result SaveSpline(const wchar_t* lpPath);
    // Spline list files: "addspline:" and a channel block per spline; entries
    // beyond the existing splines are skipped (no spline is created).
    Result LoadSplineList(const wchar_t* lpPath);
    Result SaveSplineList(const wchar_t* lpPath);

    // Client pixel of a key, and the tangent handle ends of a key
    // (out: the end of the line to the right and to the left).
    POINT KeyPixel(const Key& kKey) const;
    // The client pixels of a curve sampled every iStep pixels from the work
    // area's left edge to its right edge (values clipped to the clip range),
    // left to right with the channel's cursor; gives the number written, at
    // most dwMax (0 for a missing spline or an empty work area).
    unsigned long SampleCurve(unsigned long dwSpline, int iStep, POINT* lpOut, unsigned long dwMax);
    Result GetTangentEnds(unsigned long dwSpline, unsigned long dwKey, POINT& kRight, POINT& kLeft);

private:
    void Notify(long long qlParam);
    unsigned long KeyUnderCursor(int x, int y);
    CMath_Vector2 CursorLogical(int x, int y) const;
    bool OnToolbarOrBox(int x, int y);
    void OnLeftDown();
    void OnLeftUp();
    void OnRightDown();
    void OnRightUp();
    void OnMouseMove(unsigned long long qwParam, long long qlParam);
    void MoveSelectedKeys(CMath_Vector2 kDelta, bool bCtrl);
    void SetBoxValue(int iDelta);
    void ResetRect();
    void OpenOptionsMenu();
    void OpenChannelsMenu();
    void Paint();
    void PaintCurves(HDC hDC);
    void PaintCurve(HDC hDC, unsigned long dwSpline, int iStep);
    void PaintTangents(HDC hDC);
    void PaintKeysAndNames(HDC hDC);
    void PaintToolbar(HDC hDC);
    void PaintBoxes(HDC hDC);

    TPArray<SSplineData, 128> kSplines;
    unsigned long dwCurrentSpline;
    int bRenderAll;
    TArray<SSelection> kSelection;
    unsigned long dwEditMode;
    unsigned long dwDragKind;
    int iRectX, iRectY, iRectWidth, iRectHeight;
    int iLastX, iLastY;
    float fTension, fContinuity, fBias;
    float fMaxKeyProximity;
    CGui_Font kFont;
    CGui_Pen kBlackPen;
    CGui_Pen kGridPen;
};
