// Read-only information panel: a 22-pixel title bar with an icon and a
// title over a column of word-wrapped texts and separator lines.
//
// Kinds of entries: 0 a text in theme font 6, 1 a text in the display's own
// bold "Arial" 14, 2 a separator (its text is not shown). Render lays the
// entries out from y = 30 inside a margin of 10: a separator takes 10
// pixels, a text its wrapped height (within width - 20) plus 5; the content
// height is the last y plus 5, so an empty display needs 35. Drawing and
// measuring share that one layout, and GetOptimalHeight is the measured
// height at the current client size.
#pragma once

#include "core_gui_window.h"
#include "core_system_string.h"

class CORE_API CGui_TextDisplay : public CGui_Window
{
public:
    enum : unsigned long
    {
        KindText = 0,
        KindBold = 1,
        KindSeparator = 2
    };

    struct CORE_API SDisplayData
    {
        SDisplayData() : kColor(0.0f, 0.0f, 0.0f, 1.0f), dwKind(KindText) {}
        CMath_Color kColor;
        CSys_String kText;
        unsigned long dwKind;
    };

    CGui_TextDisplay();
    ~CGui_TextDisplay() override;
    // A copy would share the entries and the font.
    CGui_TextDisplay(const CGui_TextDisplay&) = delete;
    CGui_TextDisplay& operator=(const CGui_TextDisplay&) = delete;

    Result Create(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    Result Destroy() { return Res_Ok; }
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;

    // The text is copied verbatim; Res_Error when memory runs out.
    Result AddText(unsigned long dwKind, const wchar_t* lpText, CMath_Color kColor);
    Result AddText(unsigned long dwKind, const wchar_t* lpText);
    // An index that does not exist changes nothing.
    Result RemoveText(unsigned long dwIndex);
    Result Clear() { return kTexts.DeleteAll(); }
    unsigned long GetNumTexts() const { return kTexts.GetNumItems(); }

    // Content height at the current client width; 0 without a theme.
    int GetOptimalHeight();
    // Draws into the theme's back buffer, or with lpMeasured only measures
    // and stores the content height there. Res_Error without a theme.
    Result Render(int iLeft, int iTop, int iRenderWidth, int iRenderHeight, int* lpMeasured);

    unsigned long GetIcon() const { return dwIcon; }
    Result SetIcon(unsigned long dwNewIcon)
    {
        dwIcon = dwNewIcon;
        return Res_Ok;
    }
    CSys_String& GetTitle() { return kTitle; }
    CMath_Color GetTitleBackgroundColor() const { return kTitleBack; }
    Result SetTitleBackgroundColor(CMath_Color kColor)
    {
        kTitleBack = kColor;
        return Res_Ok;
    }
    CMath_Color GetTitleTextColor() const { return kTitleText; }
    Result SetTitleTextColor(CMath_Color kColor)
    {
        kTitleText = kColor;
        return Res_Ok;
    }
    CMath_Color GetBackgroundColor() const { return kBackground; }
    Result SetBackgroundColor(CMath_Color kColor)
    {
        kBackground = kColor;
        return Res_Ok;
    }

private:
    void DrawFrame(HDC hDC, int iLeft, int iTop, int iRenderWidth);
    void Paint();

    CGui_Font kBoldFont;
    unsigned long dwIcon;
    CSys_String kTitle;
    TPArray<SDisplayData, 128> kTexts;
    CMath_Color kTitleBack;
    CMath_Color kTitleText;
    CMath_Color kBackground;
};
