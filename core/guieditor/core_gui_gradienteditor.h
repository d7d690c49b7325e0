// CGui_GradientEditor: a colour gradient over time. Keys (time, red, green,
// blue, alpha; colours 0 ... 1) are kept sorted by time and drawn as a
// horizontal strip in the work area with a 10 x 20 marker per key below it;
// on the left a swatch shows the selected key's colour and its byte values.
//
// Geometry, with L, R, T, B the insets and w, h the window size: px(t) =
// L + floor(pixel x of t); the strip is (L, T + 5) and 15 high, markers sit at
// (px(t) - 5, T + 28), the swatch at (10, T), L - 12 wide and 50 high. A
// resize sets B so that the work area is 50 pixels high (B = 20 when the
// window is no higher than T + 70).
//
// The selected index may name no key (the gradient was emptied): every use
// checks it, so the swatch then shows black and "none", and a swatch click
// or a drag does nothing.
//
// Notifications (wParam = the editor's id): WM_USER+106 with lParam 0 when
// keys changed, 1 while the view is panned or zoomed with the middle button;
// WM_USER+100 when the left button is released over the editor; WM_USER+107
// instead of painting when render flag 0x100000 is set.
#pragma once

#include <windows.h>

#include "core_api.h"
#include "core_gui_floatworkspace.h"
#include "core_gui_theme.h"
#include "core_gui_window.h"
#include "core_math_color.h"
#include "core_templates.h"
#include "core_templates_channel.h"

class CORE_API CGui_GradientEditor : public CGui_Window, public CGui_RangeControl, public CGui_FloatWorkspace
{
public:
    enum : unsigned long
    {
        None = 0xFFFFFFFF
    };
    typedef TChannelList<float, 4>::SData Key;

    CGui_GradientEditor();
    ~CGui_GradientEditor() override;

    // Res_Error when the window cannot be made (logged).
    Result Create(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    Result Destroy() { return Res_Ok; }
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;

    // Two keys at 0 and 1 in (0, 0, 0, 0), key 0 selected.
    Result NewGradient();
    // Selects key 0 (also when there is none).
    Result ClearSelection();
    TChannelList<float, 4>* GetGradient() { return &kGradient; }
    unsigned long GetSelectedNode() const { return dwSelected; }
    // Null when the selected index names no key.
    Key* GetSelectedKey();
    int GetGreyscale() const { return bGreyscale; }
    Result SetGreyscale(int bFlag)
    {
        bGreyscale = bFlag;
        return Res_Ok;
    }

    // Gradient files: the channel block. A file that cannot be read leaves
    // the gradient as it was and gives Res_Error (logged). After reading,
    // keys without a finite time are dropped, colour values that are not
    // finite become 0 (both logged) and the keys are sorted; key 0 is selected.
    Result LoadGradient(const wchar_t* lpPath);
    Result SaveGradient(const wchar_t* lpPath);

    // The screen colour of the strip at time t (the colour a key inserted
    // there would get): the neighbours' colours interpolated, the first or
    // last key's colour outside them, zero colour without keys.
    CMath_Color ColorAt(float t);

protected:
    // Inserts a key at client x (time clamped to the clip range), selects it.
    Result _InsertData(int x);
    // The work area as (x, y, width, height) and the maximum range mapped
    // across it; with a zero width or maximum range the rectangle's x / 0.
    int _KeyToPixel(float t);
    float _PixelToKey(int x);
    TRectangle<int> _GetGradientRect();
    // Sorts the keys; the selection follows the key at dwSelected.
    Result _SortData(unsigned long dwSelectedIndex);
    Result _RenderGradientBlock(HDC hDC, int x0, int x1, const Key& kFirst, const Key& kSecond);
    Result _RenderGradientBlock(HDC hDC, int x0, int x1, unsigned long dwFirst, unsigned long dwSecond);
    Result _RenderGrid(HDC hDC);
    Result _RenderNodes(HDC hDC);
    Result _RenderGradient(HDC hDC);

private:
    // Client x of a time: L + floor(pixel x), bounded so huge times stay drawable.
    int Px(float t) const;
    float LogicalX(int x) const;
    void Notify(long long qlParam);
    void Paint();
    void PaintSwatch(HDC hDC);
    void OnLeftDown();
    void OnLeftUp();
    void OnMouseMove(unsigned long long qwParam, long long qlParam);
    void OnDelete();
    void OpenMenu();
    void OnSize();

    TChannelList<float, 4> kGradient;
    unsigned long dwSelected;
    int bGreyscale;
    HWND hPreviousCapture;
    CGui_Pen kGridPen;
};
