// Progress bar and meter, two passive display controls.
//
// The progress bar shows a fraction in [0, 1] (anything else is clamped, a
// value that is not a number becomes 0) as a bar from (1, 1) to
// floor((width - 2) x fraction) with the caption and the percentage written
// over it in theme font 0; bit 31 of the window flags leaves the text out.
//
// The meter shows an integer between a minimum and a maximum as a titled
// gauge with "current/maximum" in theme font 7. Its window timer 1 repaints
// it every 250 ms, so a value set from elsewhere shows without a redraw
// call. The fraction is computed in floats and clamped; a meter whose range
// is empty draws an empty bar (a full one when the value lies above it).
#pragma once

#include "core_gui_window.h"
#include "core_system_string.h"

enum
{
    GPF_NoText = 0x80000000,
};

class CORE_API CGui_Progress : public CGui_Window
{
public:
    CGui_Progress();
    ~CGui_Progress() override;
    // A copy would share the window.
    CGui_Progress(const CGui_Progress&) = delete;
    CGui_Progress& operator=(const CGui_Progress&) = delete;

    Result Create(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    Result Destroy() { return Res_Ok; }
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;

    // Clamped as above, then redrawn at once.
    Result SetPercentage(float fValue);
    float GetPercentage() const { return fPercentage; }
    Result SetText(const wchar_t* lpText);
    const wchar_t* GetText() const { return kText.Get(); }
    Result SetBarColor(CMath_Color kColor)
    {
        kBarColor = kColor;
        return Res_Ok;
    }
    CMath_Color GetBarColor() const { return kBarColor; }

    // Filled width of the bar for the current size: floor((width - 2) x fraction).
    int GetBarWidth() const;

private:
    void Paint();

    float fPercentage;
    CSys_String kText;
    CMath_Color kBarColor;
};

class CORE_API CGui_Meter : public CGui_Window
{
public:
    enum : unsigned long
    {
        TimerID = 1,
        TimerPeriod = 250
    };

    CGui_Meter();
    ~CGui_Meter() override;
    // A copy would share the fonts and brushes and delete them twice.
    CGui_Meter(const CGui_Meter&) = delete;
    CGui_Meter& operator=(const CGui_Meter&) = delete;

    Result Create(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    Result Destroy() { return Res_Ok; }
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;

    // Plain stores: no clamping, no redraw.
    Result SetMinRange(int iValue)
    {
        iMin = iValue;
        return Res_Ok;
    }
    int GetMinRange() const { return iMin; }
    Result SetMaxRange(int iValue)
    {
        iMax = iValue;
        return Res_Ok;
    }
    int GetMaxRange() const { return iMax; }
    Result SetCurrent(int iValue)
    {
        iCurrent = iValue;
        return Res_Ok;
    }
    int GetCurrent() const { return iCurrent; }
    Result SetTitle(const wchar_t* lpTitle);

    // The drawn fraction: (current - minimum) / (maximum - minimum) in
    // floats, clamped to [0, 1], 0 when it is not a number.
    float GetFraction() const;

private:
    void Paint();

    int iMin, iMax, iCurrent;
    CGui_Font kFonts[5];
    CGui_Brush kBrushes[3];
    CSys_String kTitle;
};
