// The modal colour picker: a tool window of toolkit controls (colour field,
// swatch grid, channel sliders and edits, a preview, Ok and Cancel) that
// edits one colour and runs its own message loop until it is closed.
//
// Hue, saturation and value run from 0 to 1, hue as a fraction of the full
// circle; the field shows hue around its centre (clockwise from straight up)
// and value growing outward. Slider values are bytes (0 ... 255); the RGB
// edits hold bytes, the HSV edits percentages. A number typed into an edit is
// read with "%f" (0 when it does not parse) and clamped, so "abc", "" and
// "-5" give 0 and "1e40" the maximum. The cyan, magenta, yellow and black
// rows exist and are kept current but are never placed (no size).
#pragma once

#include "core_api.h"
#include "core_gui_bitmap.h"
#include "core_gui_window.h"
#include "core_math_color.h"

// Control ids of the picker window.
enum
{
    GCP_WindowID = 200,
    GCP_Ok = 0,
    GCP_Cancel = 1,
    GCP_FirstLabel = 2,   // 2 ... 11
    GCP_FirstSlider = 12, // 12 ... 21: red, green, blue, hue, saturation, value, cyan, magenta, yellow, black
    GCP_FirstEdit = 22,   // 22 ... 31, in the same order
    GCP_Preview = 32,
    GCP_Field = 33,
    GCP_Swatches = 34,
    GCP_NumBitmaps = 12, // ten channel strips, the field, the swatches
    GCP_FieldBitmap = 10,
    GCP_SwatchBitmap = 11,
};

// Runs the picker over lpParent (disabled meanwhile) and returns the colour
// picked with Ok, or exactly the initial colour (alpha included) on Cancel,
// when the picker window is closed another way (Alt+F4) or when WM_QUIT
// arrives (it is posted again for the caller's loop). Without a parent, or
// when the window cannot be made: (0, 0, 0, 1). The third argument is unused.
CORE_API CMath_Color GetColorDialog(CGui_Window* lpParent, CMath_Color kInitial, unsigned long dwUnused);

// The picker window's message function; lpData is unused (the edited colour
// is the picker's user data). 0 for handles that are no toolkit window.
CORE_API Result ColorDialogMessageFunction(HWND hWnd, unsigned int uMessage, unsigned long long qwParam,
                                           long long qlParam, void* lpData);
// The colour field's message function; lpData is the edited colour.
CORE_API Result ColorFieldMessageFunction(HWND hWnd, unsigned int uMessage, unsigned long long qwParam,
                                          long long qlParam, void* lpData);

// Creates the controls of the picker (lpBitmaps: GCP_NumBitmaps bitmaps in
// the order of GCP_FieldBitmap and GCP_SwatchBitmap, the strips first),
// places them (WM_SIZE) and fills them from the edited colour (the picker's
// user data). Always Res_Ok.
CORE_API Result CreateColorDialogControls(CGui_Window* lpPicker, CGui_Bitmap* lpBitmaps);
// Sets every control from one colour; Res_Error when a control 12 ... 32 is missing.
CORE_API Result UpdateColorDialogControls(CGui_Window* lpPicker, CMath_Color* lpColor);

// The picture bitmaps, made through a memory DC compatible with theme 0's
// back buffer; without a theme they are made blank. Res_Error only when the
// bitmap cannot be created. Channels 0 ... 9 (256 x 24): red, green, blue,
// hue, saturation, value, cyan, magenta, yellow, grey.
CORE_API Result CreateChannelGradientBitmap(CGui_Bitmap* lpBitmap, int iChannel);
CORE_API Result CreateColorFieldBitmap(CGui_Bitmap* lpBitmap);   // 256 x 256
CORE_API Result CreateColorSwatchBitmap(CGui_Bitmap* lpBitmap);  // 512 x 256, 32 x 16 cells of 16 x 16
// The twelve bitmaps of one call (GCP_NumBitmaps, strips first); Res_Error when one failed.
CORE_API Result CreateColorDialogBitmaps(CGui_Bitmap* lpBitmaps);

// The colour a click at pixel (px, py) of the field picks (radius clamped to 1).
CORE_API CMath_Color ColorFieldColor(int px, int py);
// The colour of swatch cell (column 0 ... 31, row 0 ... 15).
CORE_API CMath_Color ColorSwatchColor(int iColumn, int iRow);
// 0x00RRGGBB of column i (0 ... 255) of a channel strip.
CORE_API unsigned long ColorChannelPixel(int iChannel, int i);
