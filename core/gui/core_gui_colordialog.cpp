/*
 * Runs a modal colour picker and returns the chosen colour. GetColorDialog opens the window,
 * renders the palette bitmaps, builds the controls and pumps messages until Ok, Cancel or the loss
 * of the window. One CMath_Color on its stack is the shared state: the picker's user data and the
 * field's message data both point to it. Clicks, slider moves and typed numbers write into that
 * colour, and UpdateColorDialogControls then copies it back to the controls. The user data must be
 * set before the controls are created, and the picker must be removed before the colour and the
 * bitmaps go.
 */
#include "core_gui_colordialog.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "core_gui.h"
#include "core_gui_internal.h"

namespace
{
const float kPi = 3.14159265358979f;
// Tops of the RGB rows, then of the HSV rows: 21 pixels apart within a group and 26 between the
// groups (337 to 363).
const int kRowY[6] = {295, 316, 337, 363, 384, 405};
const wchar_t* const kLabels[10] = {L"Red",  L"Green", L"Blue",    L"Hue",    L"Saturation",
                                    L"Lightness", L"Cyan", L"Magenta", L"Yellow", L"Black"};
const unsigned long kLabelIcons[10] = {120, 134, 126, 433, 434, 435, 129, 122, 136, 432};

float FromBits(unsigned long dwBits)
{
    // Copies the bit pattern; a cast would convert the number instead. Both types take 4 bytes on
    // Windows.
    float f;
    memcpy(&f, &dwBits, sizeof(f));
    return f;
}

// The picker's text and back colours (back: 203, 205, 210 of 255, alpha 0).
CMath_Color PickerText() { return CMath_Color(0.0f, 0.0f, 0.0f, 1.0f); }
CMath_Color PickerBack() { return CMath_Color(FromBits(0x3F4BCBCD), FromBits(0x3F4DCDCF), FromBits(0x3F52D2D4), 0.0f); }

// 0 ... 1; NaN gives 0.
float Clamp01(float v) { return !(v > 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v); }

// x 255 truncated, kept within a byte.
unsigned long ByteOf(float c) { return static_cast<unsigned long>(Clamp01(c) * 255.0f); }

// Gives 0x00RRGGBB, the layout CreateFromPixels takes, and drops alpha. (1, 0.5, 0) becomes
// 0xFF7F00, since 127.5 is cut to 127.
unsigned long Pack(const CMath_Color& c) { return (ByteOf(c.r) << 16) | (ByteOf(c.g) << 8) | ByteOf(c.b); }

CMath_Color Rgb(unsigned long r, unsigned long g, unsigned long b)
{
    return CMath_Color(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
                       1.0f);
}

CMath_Color FromHsv(float h, float s, float v)
{
    CMath_Color kOut(0.0f, 0.0f, 0.0f, 1.0f);
    HSVToRGB(h, s, v, kOut);
    return kOut;
}

// One fixed hue for the saturation and lightness gradients, so those bitmaps do not depend on the
// edited colour and can be made once.
float ReferenceHue()
{
    CMath_Color kHsv;
    RGBToHSV(Rgb(152, 54, 148), kHsv);
    return kHsv.r;
}

// CMYK back to RGB; alpha kept.
void FromCmyk(CMath_Color& kColor, float c, float m, float y, float k)
{
    // Equal to (1 - c) * (1 - k): c 0.5 and k 0.2 give 1 - (0.8 * 0.5 + 0.2) = 0.4.
    kColor.r = 1.0f - ((1.0f - k) * c + k);
    kColor.g = 1.0f - ((1.0f - k) * m + k);
    kColor.b = 1.0f - ((1.0f - k) * y + k);
}

// The number in an edit as "%f" reads it, 0 when it does not parse.
float EditNumber(CGui_Edit* lpEdit)
{
    float f = 0.0f;
    // Scanning stops at the first character that does not fit, so "50%" reads as 50 and an empty
    // edit as 0.
    if (!lpEdit || swscanf(lpEdit->GetText(), L"%f", &f) != 1)
        return 0.0f;
    return f;
}

float SliderValue(CGui_Window* lpPicker, unsigned long dwID)
{
    CGui_Slider* lpSlider = lpPicker->GetSlider(dwID);
    return lpSlider ? Clamp01(static_cast<float>(lpSlider->GetDataUpper()) / 255.0f) : 0.0f;
}

// The client point of the message being handled, in a control's coordinates.
bool MessagePoint(CGui_Window* lpControl, POINT& kPoint)
{
    if (!lpControl || !lpControl->GetHwnd())
        return false;
    DWORD dwPos = GetMessagePos();
    // The cast to short keeps the sign: a screen left of or above the primary one has negative
    // coordinates, and 0xFFF6 must become -10, not 65526.
    kPoint.x = static_cast<short>(LOWORD(dwPos));
    kPoint.y = static_cast<short>(HIWORD(dwPos));
    return ScreenToClient(lpControl->GetHwnd(), &kPoint) != 0;
}

// A reference DC compatible with theme 0's back buffer, or null.
HDC CreateReferenceDC()
{
    CGui_Theme* lpTheme = Gui ? Gui->GetTheme(0) : nullptr;
    HDC hBack = lpTheme ? lpTheme->GetBackDC() : nullptr;
    // The caller owns this DC and must release it with DeleteDC.
    return hBack ? CreateCompatibleDC(hBack) : nullptr;
}

// Makes the bitmap from the pixels, or blank without a theme.
Result MakeBitmap(CGui_Bitmap* lpBitmap, unsigned long dwWidth, unsigned long dwHeight,
                  std::vector<unsigned long>& kPixels, bool bBorders)
{
    if (!lpBitmap)
        return Res_Error;
    HDC hDC = CreateReferenceDC();
    if (!hDC)
        std::fill(kPixels.begin(), kPixels.end(), 0ul);
    Result r = lpBitmap->CreateFromPixels(hDC, dwWidth, dwHeight, kPixels.data());
    if (r == Res_Ok && hDC && bBorders)
    {
        // Needs no null test, because CreateReferenceDC returns a DC only when Gui and theme 0
        // exist.
        CGui_Theme* lpTheme = Gui->GetTheme(0);
        HBITMAP hOld = lpBitmap->Activate(hDC);
        for (int y = 0; y < static_cast<int>(dwHeight); y += 16)
            for (int x = 0; x < static_cast<int>(dwWidth); x += 16)
                lpTheme->RenderBorder(hDC, 0x7A00, x, y, 16, 16);
        lpBitmap->Deactivate(hDC, hOld);
    }
    if (hDC)
        DeleteDC(hDC);
    return r == Res_Ok ? Res_Ok : Res_Error;
}
} // namespace

// Maps a field pixel to a colour of full saturation. The angle, clockwise from the top, is the
// hue, and the distance from the centre is the value. Pixel (255, 0) gives x = y = 1 and an angle
// of pi / 4, so hue 0.125; its radius of 1.41 is clamped to value 1. The corners, and points
// beyond the field, therefore take the colour of the rim.
CMath_Color ColorFieldColor(int px, int py)
{
    float x = static_cast<float>(px) * 2.0f / 255.0f - 1.0f;
    float y = -(static_cast<float>(py) * 2.0f / 255.0f - 1.0f);
    float r = sqrtf(x * x + y * y);
    float fAngle = 0.0f;
    if (r > 0.0f)
    {
        float nx = x / r, ny = y / r;
        // Rounding can push the quotient just past 1, where asinf and acosf return NaN.
        nx = nx < -1.0f ? -1.0f : (nx > 1.0f ? 1.0f : nx);
        // Each quadrant adds its own start angle: 0, pi / 2, pi or 3 pi / 2. The strict
        // comparisons leave no gap for whole pixels, because 2 * px - 255 is odd and so x and y
        // are never 0.
        if (nx > 0.0f && ny > 0.0f)
            fAngle = asinf(nx);
        else if (nx > 0.0f && ny < 0.0f)
            fAngle = acosf(nx) + kPi / 2.0f;
        else if (nx < 0.0f && ny < 0.0f)
            fAngle = asinf(-nx) + kPi;
        else if (nx < 0.0f && ny > 0.0f)
            fAngle = acosf(-nx) + 3.0f * kPi / 2.0f;
    }
    if (fAngle < 0.0f)
        fAngle += 2.0f * kPi;
    return FromHsv(fAngle / (2.0f * kPi), 1.0f, Clamp01(r));
}

// Columns step the hue by 1/32. Rows 0 to 7 raise the value from 0 to 7/8 at full saturation, so
// row 0 is black throughout. Rows 8 to 15 keep value 1 and lower the saturation from 1 to 1/8; row
// 12 has 0.5.
CMath_Color ColorSwatchColor(int iColumn, int iRow)
{
    float h = Clamp01(static_cast<float>(iColumn) / 32.0f);
    if (iRow < 8)
        return FromHsv(h, 1.0f, Clamp01(static_cast<float>(iRow) / 8.0f));
    return FromHsv(h, Clamp01(1.0f - (static_cast<float>(iRow) / 8.0f - 1.0f)), 1.0f);
}

// Colour at position i of a channel's gradient, with channels numbered as in kLabels. For cyan,
// magenta and yellow the opposite primary falls as i rises: channel 6 at i = 64 gives 0xBFFFFF.
// Positions wrap at 256.
unsigned long ColorChannelPixel(int iChannel, int i)
{
    unsigned long u = static_cast<unsigned long>(i) & 0xFF;
    float t = static_cast<float>(u) / 255.0f;
    switch (iChannel)
    {
    case 0: return u << 16;
    case 1: return u << 8;
    case 2: return u;
    case 3: return Pack(FromHsv(t, 1.0f, 1.0f));
    case 4: return Pack(FromHsv(ReferenceHue(), t, 1.0f));
    case 5: return Pack(FromHsv(ReferenceHue(), 1.0f, t));
    case 6: return ((255 - u) << 16) | 0xFFFF;
    case 7: return 0xFF00FF | ((255 - u) << 8);
    case 8: return 0xFFFF00 | (255 - u);
    default: return (u << 16) | (u << 8) | u;
    }
}

Result CreateChannelGradientBitmap(CGui_Bitmap* lpBitmap, int iChannel)
{
    std::vector<unsigned long> kPixels(256 * 24);
    for (int i = 0; i < 256; ++i)
    {
        unsigned long dwPixel = ColorChannelPixel(iChannel, i);
        for (int y = 0; y < 24; ++y)
            kPixels[static_cast<size_t>(y) * 256 + i] = dwPixel;
    }
    return MakeBitmap(lpBitmap, 256, 24, kPixels, false);
}

// Filled by the same function that PickFromField uses, so a click yields the colour drawn under
// it. The 256 x 256 size must match the field's size in PlaceControls.
Result CreateColorFieldBitmap(CGui_Bitmap* lpBitmap)
{
    std::vector<unsigned long> kPixels(256 * 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            kPixels[static_cast<size_t>(y) * 256 + x] = Pack(ColorFieldColor(x, y));
    return MakeBitmap(lpBitmap, 256, 256, kPixels, false);
}

Result CreateColorSwatchBitmap(CGui_Bitmap* lpBitmap)
{
    std::vector<unsigned long> kPixels(512 * 256);
    for (int w = 0; w < 16; ++w)
        for (int c = 0; c < 32; ++c)
        {
            unsigned long dwPixel = Pack(ColorSwatchColor(c, w));
            // Fills one 16 x 16 cell; row 1, column 2 starts at index 16 * 512 + 32 = 8224.
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    kPixels[static_cast<size_t>(w * 16 + y) * 512 + c * 16 + x] = dwPixel;
        }
    return MakeBitmap(lpBitmap, 512, 256, kPixels, true);
}

// The array must reach GCP_FieldBitmap and GCP_SwatchBitmap; entries 0 to 9 are the channel
// gradients. A failure does not stop the loop, so the remaining bitmaps are still attempted and
// the error is reported at the end.
Result CreateColorDialogBitmaps(CGui_Bitmap* lpBitmaps)
{
    if (!lpBitmaps)
        return Res_Error;
    Result r = Res_Ok;
    for (int i = 0; i < 10; ++i)
        if (CreateChannelGradientBitmap(&lpBitmaps[i], i) != Res_Ok)
            r = Res_Error;
    if (CreateColorFieldBitmap(&lpBitmaps[GCP_FieldBitmap]) != Res_Ok)
        r = Res_Error;
    if (CreateColorSwatchBitmap(&lpBitmaps[GCP_SwatchBitmap]) != Res_Ok)
        r = Res_Error;
    return r;
}

// ---------------------------------------------------------------------------
// Controls
// ---------------------------------------------------------------------------
namespace
{
void Colorize(CGui_Window* lpControl)
{
    if (!lpControl)
        return;
    lpControl->SetTextColor(PickerText());
    lpControl->SetBackColor(PickerBack());
}

// Every lookup is tested because the window gets its size in GetColorDialog before its controls
// exist. Ok and Cancel follow the bottom edge: a height of 500 puts them at y 465.
void PlaceControls(CGui_Window* lpPicker)
{
    int h = lpPicker->GetHeight();
    if (CGui_Window* lpOk = lpPicker->GetControl(GCP_Ok))
        lpOk->SetPosition(10, h - 35, 130, 30);
    if (CGui_Window* lpCancel = lpPicker->GetControl(GCP_Cancel))
        lpCancel->SetPosition(150, h - 35, 130, 30);
    // Positions the RGB and HSV rows only; the four CMYK rows are not moved here.
    for (unsigned long n = 0; n < 6; ++n)
    {
        if (CGui_Window* lpLabel = lpPicker->GetControl(GCP_FirstLabel + n))
            lpLabel->SetPosition(372, kRowY[n], 130, 20);
        if (CGui_Window* lpSlider = lpPicker->GetControl(GCP_FirstSlider + n))
            lpSlider->SetPosition(10, kRowY[n], 258, 20);
        if (CGui_Window* lpEdit = lpPicker->GetControl(GCP_FirstEdit + n))
            lpEdit->SetPosition(270, kRowY[n], 100, 20);
    }
    if (CGui_Window* lpPreview = lpPicker->GetControl(GCP_Preview))
        lpPreview->SetPosition(10, 2, 256, 30);
    if (CGui_Window* lpField = lpPicker->GetControl(GCP_Field))
        lpField->SetPosition(10, 34, 256, 256);
    if (CGui_Window* lpSwatches = lpPicker->GetControl(GCP_Swatches))
        lpSwatches->SetPosition(268, 34, 512, 256);
}

void AddPushButton(CGui_Window* lpPicker, unsigned long dwID, const wchar_t* lpText)
{
    CGui_Button* lpButton = lpPicker->AddButton(dwID, 0x7A04, 0);
    if (!lpButton)
        return;
    Colorize(lpButton);
    lpButton->SetText(lpText);
}

void AddChannelRow(CGui_Window* lpPicker, unsigned long n, CGui_Bitmap* lpBitmaps)
{
    if (CGui_Button* lpLabel = lpPicker->AddButton(GCP_FirstLabel + n, 0x1000001, 0))
    {
        Colorize(lpLabel);
        lpLabel->SetText(kLabels[n]);
        lpLabel->SetIcon(kLabelIcons[n]);
    }
    if (CGui_Slider* lpSlider = lpPicker->AddSlider(GCP_FirstSlider + n, 0x7901, 12))
    {
        Colorize(lpSlider);
        lpSlider->SetMin(0);
        lpSlider->SetMax(255);
        lpSlider->SetBackground(lpBitmaps ? &lpBitmaps[n] : nullptr);
    }
    if (CGui_Edit* lpEdit = lpPicker->AddEdit(GCP_FirstEdit + n, 0x7901, 0))
    {
        Colorize(lpEdit);
        lpEdit->SetText(L"160");
    }
}
} // namespace

// Takes the edited colour from the picker's user data, which must therefore be set first. Without
// it the controls keep their starting values. A null bitmap array is accepted and leaves the
// sliders and images without pictures.
Result CreateColorDialogControls(CGui_Window* lpPicker, CGui_Bitmap* lpBitmaps)
{
    if (!lpPicker)
        return Res_Ok;
    CMath_Color* lpEdited = static_cast<CMath_Color*>(lpPicker->GetUserData());
    AddPushButton(lpPicker, GCP_Ok, L"Ok");
    AddPushButton(lpPicker, GCP_Cancel, L"Cancel");
    for (unsigned long n = 0; n < 10; ++n)
        AddChannelRow(lpPicker, n, lpBitmaps);
    if (CGui_ColorButton* lpPreview = lpPicker->AddColorButton(GCP_Preview, 0x1, 0))
    {
        Colorize(lpPreview);
        lpPreview->SetText(L"Edited color:");
        lpPreview->SetIcon(10);
        lpPreview->SetColor(CMath_Color(0.8f, 0.6f, 0.4f, 1.0f));
    }
    if (CGui_ImageHolder* lpField = lpPicker->AddImageHolder(GCP_Field, 0x7901, 0))
    {
        Colorize(lpField);
        lpField->SetImage(lpBitmaps ? &lpBitmaps[GCP_FieldBitmap] : nullptr);
        lpField->SetMessageFunction(ColorFieldMessageFunction, lpEdited);
        lpField->SetUserData(lpEdited);
    }
    if (CGui_ImageHolder* lpSwatches = lpPicker->AddImageHolder(GCP_Swatches, 0x7901, 0))
    {
        Colorize(lpSwatches);
        lpSwatches->SetImage(lpBitmaps ? &lpBitmaps[GCP_SwatchBitmap] : nullptr);
    }
    lpPicker->RefreshSize();
    lpPicker->Resize();
    if (lpEdited)
        UpdateColorDialogControls(lpPicker, lpEdited);
    return Res_Ok;
}

Result UpdateColorDialogControls(CGui_Window* lpPicker, CMath_Color* lpColor)
{
    if (!lpPicker || !lpColor)
        return Res_Error;
    // The lookups below are dereferenced untested and rely on this check of the whole id range
    // from the first slider to the preview.
    for (unsigned long dwID = GCP_FirstSlider; dwID <= GCP_Preview; ++dwID)
        if (!lpPicker->GetControl(dwID))
            return Res_Error;
    // One copy feeds all the controls, so they agree even if *lpColor changes while they are being
    // set.
    const CMath_Color kColor = *lpColor;
    lpPicker->GetColorButton(GCP_Preview)->SetColor(kColor);
    CMath_Color kHsv, kCmy;
    float fBlack = 0.0f;
    RGBToHSV(kColor, kHsv);
    RGBToCMYK(kColor, kCmy, fBlack);
    const float fSliders[10] = {kColor.r, kColor.g, kColor.b, kHsv.r, kHsv.g, kHsv.b, kCmy.r, kCmy.g, kCmy.b, fBlack};
    for (unsigned long n = 0; n < 10; ++n)
        lpPicker->GetSlider(GCP_FirstSlider + n)->SetDataUpper(static_cast<int>(fSliders[n] * 255.0f));
    wchar_t szText[32];
    for (unsigned long n = 0; n < 3; ++n)
    {
        // RGB edits show 0 to 255 and HSV edits show percent: 0.5 appears as 127 in a red edit and
        // as 50 in a saturation edit.
        _snwprintf(szText, 32, L"%u", static_cast<unsigned int>(static_cast<int>(fSliders[n] * 255.0f)));
        // _snwprintf writes no terminator when the text fills the buffer.
        szText[31] = 0;
        lpPicker->GetEdit(GCP_FirstEdit + n)->SetText(szText);
        int iPercent = static_cast<int>(fSliders[3 + n] * 100.0f);
        _snwprintf(szText, 32, L"%d", iPercent < 0 ? 0 : (iPercent > 100 ? 100 : iPercent));
        szText[31] = 0;
        lpPicker->GetEdit(GCP_FirstEdit + 3 + n)->SetText(szText);
    }
    for (unsigned long dwID = GCP_FirstSlider; dwID <= GCP_Preview; ++dwID)
        lpPicker->GetControl(dwID)->ForceRedraw();
    if (CGui_Window* lpField = lpPicker->GetControl(GCP_Field))
        lpField->ForceRedraw();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------
namespace
{
// Needs no range test, because ColorFieldColor clamps points outside the circle to its rim.
void PickFromField(CGui_Window* lpPicker, CMath_Color* lpEdited)
{
    POINT kPoint;
    if (!MessagePoint(lpPicker->GetControl(GCP_Field), kPoint))
        return;
    *lpEdited = ColorFieldColor(kPoint.x, kPoint.y);
    UpdateColorDialogControls(lpPicker, lpEdited);
}

void PickFromSwatches(CGui_Window* lpPicker, CMath_Color* lpEdited)
{
    POINT kPoint;
    if (!MessagePoint(lpPicker->GetControl(GCP_Swatches), kPoint))
        return;
    // Tested before the division, which would round -5 / 16 to cell 0. A click at (100, 200) is
    // column 6, row 12: hue 0.1875 at saturation 0.5.
    if (kPoint.x < 0 || kPoint.y < 0 || kPoint.x >= 32 * 16 || kPoint.y >= 16 * 16)
        return;
    *lpEdited = ColorSwatchColor(kPoint.x / 16, kPoint.y / 16);
    UpdateColorDialogControls(lpPicker, lpEdited);
}

void OnPickerClick(CGui_Window* lpPicker, unsigned long dwSender)
{
    CMath_Color* lpEdited = static_cast<CMath_Color*>(lpPicker->GetUserData());
    // Posted, not sent: RunPickerLoop looks for this message in the queue, and a sent one would go
    // straight to the window procedure. wParam 1 means Ok.
    if (dwSender == GCP_Ok || dwSender == GCP_Cancel)
        PostMessageW(lpPicker->GetHwnd(), GWM_ColorPickerClosed, dwSender == GCP_Ok ? 1 : 0, 0);
    else if (dwSender == GCP_Field && lpEdited)
        PickFromField(lpPicker, lpEdited);
    else if (dwSender == GCP_Swatches && lpEdited)
        PickFromSwatches(lpPicker, lpEdited);
}

// An edit's number replaces one of the HSV (bCmyk false) or CMYK components.
void ReplaceComponent(CGui_Window* lpPicker, CMath_Color& kColor, unsigned long dwIndex, bool bCmyk)
{
    // HSV edits start 3 after the first edit and CMYK edits 6 after it. Both hold percent, so 50
    // becomes 0.5.
    float f = Clamp01(EditNumber(lpPicker->GetEdit(GCP_FirstEdit + (bCmyk ? 6 : 3) + dwIndex)) / 100.0f);
    if (!bCmyk)
    {
        CMath_Color kHsv;
        RGBToHSV(kColor, kHsv);
        kHsv.f[dwIndex] = f;
        HSVToRGB(kHsv.r, kHsv.g, kHsv.b, kColor);
        return;
    }
    CMath_Color kCmy;
    float k = 0.0f;
    RGBToCMYK(kColor, kCmy, k);
    float fParts[4] = {kCmy.r, kCmy.g, kCmy.b, k};
    fParts[dwIndex] = f;
    FromCmyk(kColor, fParts[0], fParts[1], fParts[2], fParts[3]);
}

void OnPickerChange(CGui_Window* lpPicker, unsigned long dwSender)
{
    CMath_Color* lpEdited = static_cast<CMath_Color*>(lpPicker->GetUserData());
    // The preview is created after the channel rows, so this test drops change notices that arrive
    // while the rows are still being built.
    if (!lpEdited || !lpPicker->GetControl(GCP_Preview))
        return;
    for (unsigned long dwID = GCP_FirstSlider; dwID < GCP_FirstEdit; ++dwID)
        if (!lpPicker->GetControl(dwID))
            return;
    CMath_Color& c = *lpEdited;
    // Sliders are ids 12 to 21 and edits 22 to 31; these literals must match GCP_FirstSlider and
    // GCP_FirstEdit. A slider reloads its whole group, while an edit replaces a single component.
    if (dwSender >= 12 && dwSender <= 14)
    {
        c.r = SliderValue(lpPicker, 12);
        c.g = SliderValue(lpPicker, 13);
        c.b = SliderValue(lpPicker, 14);
    }
    else if (dwSender >= 15 && dwSender <= 17)
        HSVToRGB(SliderValue(lpPicker, 15), SliderValue(lpPicker, 16), SliderValue(lpPicker, 17), c);
    else if (dwSender >= 18 && dwSender <= 21)
        FromCmyk(c, SliderValue(lpPicker, 18), SliderValue(lpPicker, 19), SliderValue(lpPicker, 20),
                 SliderValue(lpPicker, 21));
    else if (dwSender >= 22 && dwSender <= 24)
        c.f[dwSender - 22] = Clamp01(EditNumber(lpPicker->GetEdit(dwSender)) / 255.0f);
    else if (dwSender >= 25 && dwSender <= 27)
        ReplaceComponent(lpPicker, c, dwSender - 25, false);
    else if (dwSender >= 28 && dwSender <= 31)
        ReplaceComponent(lpPicker, c, dwSender - 28, true);
    else
        return;
    // Also rewrites the control that was used: 300 typed for red is clamped to 1 and comes back as
    // 255.
    UpdateColorDialogControls(lpPicker, lpEdited);
}
} // namespace

Result ColorDialogMessageFunction(HWND hWnd, unsigned int uMessage, unsigned long long qwParam, long long, void*)
{
    CGui_Window* lpPicker = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpPicker)
        return 0;
    switch (uMessage)
    {
    case WM_SIZE:
        PlaceControls(lpPicker);
        lpPicker->Redraw();
        return 1;
    case GWM_Click: OnPickerClick(lpPicker, static_cast<unsigned long>(qwParam)); return 0;
    case GWM_Changed: OnPickerChange(lpPicker, static_cast<unsigned long>(qwParam)); return 0;
    default: return 0;
    }
}

namespace
{
// Draws the field and, given a colour, a marker at its hue and value. Saturation has no place in
// the field and is ignored.
void PaintField(CGui_Window* lpField, const CMath_Color* lpColor)
{
    CGui_Theme* lpTheme = lpField->GetTheme();
    HWND hWnd = lpField->GetHwnd();
    HDC hWindowDC = nullptr;
    if (!lpTheme || lpTheme->BeginScene(hWnd, &hWindowDC) != Res_Ok)
        return;
    lpField->RefreshSize();
    int w = lpField->GetWidth(), h = lpField->GetHeight();
    CMath_Color kBack = lpField->GetBackColor();
    lpTheme->RenderBackground(nullptr, lpField->GetRender(), 0, 0, w, h, &kBack);
    // The cast requires an image holder, so ColorFieldMessageFunction must be installed on no
    // other kind of control.
    lpTheme->RenderBackgroundImage(nullptr, static_cast<CGui_ImageHolder*>(lpField)->GetImage(), 0x5, w, h, 0);
    if (lpColor)
    {
        CMath_Color kHsv;
        RGBToHSV(*lpColor, kHsv);
        float a = kHsv.r * 2.0f * kPi;
        // Reverses ColorFieldColor around the centre (128, 128). Hue 0.25 at value 0.5 gives dx 64
        // and dy 0, so the outer square spans 189 to 195 across and 125 to 131 down.
        int dx = static_cast<int>(sinf(a) * kHsv.b * 128.0f), dy = static_cast<int>(cosf(a) * kHsv.b * 128.0f);
        HDC hBack = lpTheme->GetBackDC();
        int iSaved = SaveDC(hBack);
        SelectObject(hBack, GetStockObject(NULL_BRUSH));
        if (CGui_Pen* lpPen = lpTheme->GetPen(3))
            SelectObject(hBack, lpPen->GetPen());
        Rectangle(hBack, dx + 125, 128 - dy - 3, dx + 131, 128 - dy + 3);
        if (CGui_Pen* lpPen = lpTheme->GetPen(11))
            SelectObject(hBack, lpPen->GetPen());
        Rectangle(hBack, dx + 126, 128 - dy - 2, dx + 130, 128 - dy + 2);
        RestoreDC(hBack, iSaved);
    }
    lpTheme->RenderBorder(nullptr, lpField->GetRender(), 0, 0, w, h);
    lpTheme->Present(hWnd, hWindowDC, w, h);
}

// Reports a press or drag as an ordinary click on the field. SendMessageW waits for the picker, so
// the colour is already updated when the caller redraws the marker.
void NotifyPicker(CGui_Window* lpField)
{
    if (CGui_Window* lpPicker = lpField->GetParent())
        if (lpPicker->GetHwnd())
            SendMessageW(lpPicker->GetHwnd(), GWM_Click, GCP_Field, 0);
}
} // namespace

Result ColorFieldMessageFunction(HWND hWnd, unsigned int uMessage, unsigned long long, long long, void* lpData)
{
    CGui_Window* lpField = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpField)
        return 0;
    switch (uMessage)
    {
    case WM_PAINT: PaintField(lpField, static_cast<const CMath_Color*>(lpData)); return 1;
    case WM_LBUTTONDOWN:
        SetCapture(hWnd);
        if (lpField->IsMouseOver())
            NotifyPicker(lpField);
        lpField->Redraw();
        return 1;
    case WM_MOUSEMOVE:
        // The capture marks a drag that began in the field; while the pointer is outside, the
        // colour stays as last picked.
        if (GetCapture() == hWnd && lpField->IsMouseOver())
            NotifyPicker(lpField);
        return 1;
    case WM_LBUTTONUP: ReleaseCapture(); return 1;
    default: return 0;
    }
}

// ---------------------------------------------------------------------------
// The modal call
// ---------------------------------------------------------------------------
namespace
{
// Runs the picker's messages until it is closed; 1 for Ok. A picker window
// that is gone, or WM_QUIT (posted again for the caller), counts as Cancel.
int RunPickerLoop(CGui_Window* lpPicker)
{
    for (;;)
    {
        // Read again on each pass, since a dispatched message may have destroyed the window.
        HWND hPicker = lpPicker->GetHwnd();
        if (!hPicker || !IsWindow(hPicker))
            return 0;
        MSG kMessage;
        // No window filter, so the thread's other windows keep getting their messages while the
        // picker is open.
        if (!PeekMessageW(&kMessage, nullptr, 0, 0, PM_REMOVE))
        {
            // Sleeps until input arrives, but at most 100 ms, so a vanished window is noticed even
            // without messages.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
            continue;
        }
        if (kMessage.message == WM_QUIT)
        {
            PostQuitMessage(static_cast<int>(kMessage.wParam));
            return 0;
        }
        if (kMessage.message == GWM_ColorPickerClosed)
            return kMessage.wParam != 0 ? 1 : 0;
        TranslateMessage(&kMessage);
        DispatchMessageW(&kMessage);
    }
}
} // namespace

// Returns the edited colour after Ok and kInitial after Cancel. Without a parent or a picker
// window the result is opaque black, not kInitial.
CMath_Color GetColorDialog(CGui_Window* lpParent, CMath_Color kInitial, unsigned long)
{
    const CMath_Color kBlack(0.0f, 0.0f, 0.0f, 1.0f);
    if (!lpParent)
        return kBlack;
    CGui_Window* lpPicker = lpParent->AddWindow(GCP_WindowID, 0x7801, GWF_ToolCaption);
    if (!lpPicker)
        return kBlack;
    if (!lpPicker->GetHwnd())
    {
        lpParent->RemoveControlByAddress(lpPicker);
        return kBlack;
    }
    lpPicker->SetMessageFunction(ColorDialogMessageFunction, nullptr);
    lpPicker->SetTitle(L"Color Picker Dialog Window");
    Colorize(lpPicker);
    POINT kOrigin{0, 0};
    ClientToScreen(lpPicker->GetHwnd(), &kOrigin);
    lpPicker->SetPosition(kOrigin.x, kOrigin.y, 790, 500);
    lpPicker->Show();

    CGui_Bitmap kBitmaps[GCP_NumBitmaps];
    CreateColorDialogBitmaps(kBitmaps);
    CMath_Color kEdited = kInitial;
    const CMath_Color kSaved = kInitial;
    // Hands out the address of a local, through which the message functions write. It must stay
    // alive until the picker is removed below.
    lpPicker->SetUserData(&kEdited);
    CreateColorDialogControls(lpPicker, kBitmaps);

    HWND hParent = lpParent->GetHwnd();
    if (hParent)
        EnableWindow(hParent, FALSE);
    // Edits reach kEdited as they happen, so Cancel has to put the initial colour back.
    if (!RunPickerLoop(lpPicker))
        kEdited = kSaved;
    // Comes before the bitmaps are destroyed, because the sliders and image holders were given
    // pointers to them.
    lpParent->RemoveControlByAddress(lpPicker);
    if (hParent)
        EnableWindow(hParent, TRUE);
    for (CGui_Bitmap& kBitmap : kBitmaps)
        kBitmap.Destroy();
    return kEdited;
}
