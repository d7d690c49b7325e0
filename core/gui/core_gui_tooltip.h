// The tooltip: a layered popup in the shape of a speech bubble (a rounded
// rectangle with 20 x 20 corners and an optional arrow on one side), with a
// dark title bar, text lines in theme fonts and a white footer with an icon.
// A new tooltip is invisible (alpha 0) until it fades in.
//
// Arrow types (the file words in brackets): 0 none, 1-3 on the bottom
// (lowerleft, lowermiddle, lowerright), 4-6 on the top (topleft, topmiddle,
// topright), 7-9 on the left (lefttop, leftmiddle, leftbottom), 10-12 on the
// right (righttop, rightmiddle, rightbottom); "left"/"top" ends sit 30 pixels
// from that corner. The arrow's side gets an offset of its length (bottom,
// top) or half width (left, right); the bubble is placed on the opposite
// side of its target.
//
// Tooltip files are block text read line by line (2,048 characters a line,
// longer lines come in pieces); keywords are case-sensitive prefixes:
//   set_title: / set_title_bold: / set_bottom: / set_bottom_bold:  text
//   set_bottom_icon: %u      set_arrow_type: word (unknown words change nothing)
//   addline: followed by a block of  text: (joined with one blank), font: %u,
//            color: %f %f %f (the numbers that parse replace red, green, blue),
//            inset: %u, newlines: %u, flag: font_multiline | font_path | font_left
//   addnewline:   a blank line one line height high
// Unknown keywords are skipped; a block cut off by the end of the file still
// adds its line.
//
// The content height sums newlines x the measured height of every line in
// 64 bits plus the arrow offsets plus 66, and is limited to the screen's
// height; a line whose font the theme lacks adds no height and draws nothing.
// Fading runs on window timer 1 every 10 ms: up by 10 to the maximum alpha
// (229 by default: 23 ticks from 0), down by 10 to 0.
#pragma once

#include "core_gui_window.h"
#include "core_math_color.h"
#include "core_system_string.h"

struct CORE_API SGui_TooltipFontData
{
    SGui_TooltipFontData() : dwFont(0), dwFlags(0x1000000), kColor(0.0f, 0.0f, 0.0f, 1.0f) {}
    SGui_TooltipFontData(unsigned long dwNewFont, unsigned long dwNewFlags, CMath_Color kNewColor)
        : dwFont(dwNewFont), dwFlags(dwNewFlags), kColor(kNewColor)
    {
    }
    unsigned long dwFont;
    unsigned long dwFlags;
    CMath_Color kColor;
};

class CORE_API CGui_Tooltip : public CGui_Window
{
public:
    enum : unsigned long
    {
        Arrow_None = 0,
        Arrow_LowerLeft,
        Arrow_LowerMiddle,
        Arrow_LowerRight,
        Arrow_TopLeft,
        Arrow_TopMiddle,
        Arrow_TopRight,
        Arrow_LeftTop,
        Arrow_LeftMiddle,
        Arrow_LeftBottom,
        Arrow_RightTop,
        Arrow_RightMiddle,
        Arrow_RightBottom,
        NumArrowTypes,
        TimerID = 1,
        TimerPeriod = 10,
        FadeStep = 10,
        LineSize = 2049,
    };

    struct CORE_API SLine
    {
        SLine() : dwFlags(0), dwNewlines(0), dwInset(0), dwFont(0), kColor(0.0f, 0.0f, 0.0f, 1.0f) {}
        CSys_String kText;
        unsigned long dwFlags;
        unsigned long dwNewlines;
        unsigned long dwInset;
        unsigned long dwFont;
        CMath_Color kColor;
    };

    CGui_Tooltip();
    ~CGui_Tooltip() override;
    // A copy would share the lines and the region and delete them twice.
    CGui_Tooltip(const CGui_Tooltip&) = delete;
    CGui_Tooltip& operator=(const CGui_Tooltip&) = delete;

    // The popup, owned by the parent control's window; Res_Error (logged) when
    // the window cannot be made.
    Result Create(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    // Deletes the kept region.
    Result Destroy();
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;

    // Reads a tooltip file: replaces the lines, changes what the file names,
    // and resizes. Res_Error (logged, lines kept) when it cannot be read.
    Result Load(const wchar_t* lpPath);
    // Appends a line (a verbatim copy of the text); Res_Error when memory runs out.
    Result Create(const wchar_t* lpText, const SGui_TooltipFontData& kFontData, unsigned long dwInset,
                  unsigned long dwNewlines);
    Result Clear();
    // Height to the content, width kept, shape rebuilt.
    Result ResizeOptimal();
    // The optimal height the content asks for (before the screen limit).
    unsigned long long GetContentHeight();
    // Places the bubble next to the target's screen rectangle; Res_Error for
    // null, Res_Ok without moving for a type above 12.
    Result SetOverWindow(CGui_Window* lpTarget);
    Result FadeIn(CGui_Window* lpTarget);
    Result FadeOut();

    CSys_String& GetTitle() { return kTitle; }
    CSys_String& GetTitleBold() { return kTitleBold; }
    CSys_String& GetBottom() { return kBottom; }
    CSys_String& GetBottomBold() { return kBottomBold; }
    unsigned long GetArrowType() const { return dwArrowType; }
    Result SetArrowType(unsigned long dwType) { dwArrowType = dwType; return Res_Ok; }
    int GetArrowWidth() const { return iArrowWidth; }
    Result SetArrowWidth(int iValue) { iArrowWidth = iValue; return Res_Ok; }
    int GetArrowHeight() const { return iArrowHeight; }
    Result SetArrowHeight(int iValue) { iArrowHeight = iValue; return Res_Ok; }
    unsigned long GetIcon() const { return dwIcon; }
    Result SetIcon(unsigned long dwValue) { dwIcon = dwValue; return Res_Ok; }
    unsigned long GetNumLines() const { return kLines.GetNumItems(); }
    SLine* GetLine(unsigned long dwIndex) { return kLines.Get(dwIndex); }
    unsigned long GetAlpha() const { return dwAlpha; }
    unsigned long GetMaxAlpha() const { return dwMaxAlpha; }
    unsigned long GetFadeState() const { return dwFadeState; }
    HRGN GetRegion() const { return hRegion; }

    // The arrow type of a file word; false for a word the table lacks.
    static bool ArrowTypeFromWord(const wchar_t* lpWord, unsigned long& dwType);

private:
    struct SOffsets
    {
        int t, b, l, r;
    };
    SOffsets Offsets() const;
    int MeasureLine(HDC hDC, const SLine& kLine, int iLeft, int iWidth);
    void ApplyAlpha();
    void OnTimer();
    void Paint();
    void PaintFrame(HDC hBack, const SOffsets& o, int W, int H);
    void PaintLines(HDC hBack, const SOffsets& o, int W, int H);
    HRGN BuildShape(int w, int h) const;
    bool ReadFile(const wchar_t* lpPath);

    CSys_String kTitle, kTitleBold, kBottom, kBottomBold;
    TPArray<SLine, 128> kLines;
    HRGN hRegion;
    unsigned long dwArrowType;
    int iArrowWidth, iArrowHeight;
    unsigned long dwIcon;
    unsigned long dwFadeState;
    unsigned long dwAlpha;
    unsigned long dwMaxAlpha;
};
