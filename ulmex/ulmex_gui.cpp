// The engine's panel-building helpers over the window toolkit.
#include "ulmex_gui.h"

#include <windows.h>

#include "core_gui.h"

namespace
{
// A render word and a packed 0xRRGGBB back colour.
struct SLook
{
    unsigned long dwRender;
    unsigned long dwBack;
};

// One style table: the looks of styles 0, 1 and 2, and the render word of any
// other style (which sets no colours).
struct SStyleTable
{
    // Indexed by the style number itself with no offset, so a reader has to check dwStyle < 3
    // first, as StyleRender and PaintStyle do.
    SLook kLooks[3];
    unsigned long dwOtherRender;
};

// The same pair as style 0 of kButtonStyles, written out a second time: to keep plain controls and
// style 0 buttons alike, change both.
const unsigned long PlainRender = 0x1007B04;
const unsigned long PlainBack = 0xA5B0B5;

const SStyleTable kButtonStyles = {{{0x1007B04, 0xA5B0B5}, {0x100F801, 0xDEDBB4}, {0x100F801, 0xE1E1E1}}, 0x1007B04};
const SStyleTable kStaticStyles = {{{0xFB01, 0x848484}, {0x100F801, 0xC9C385}, {0x2200101, 0xBEBEBE}}, 0xFB01};
const SStyleTable kTitleStyles = {{{0xFB01, 0x848484}, {0x100F801, 0xC9C385}, {0x1B01, 0xBEBEBE}}, 0xFB01};

// SetBackground's looks per style, not selected and selected; a back colour
// of NoColor leaves the button's colour as it is.
const unsigned long NoColor = 0xFFFFFFFF;
// The first index is the style, the second 1 for selected and 0 for not. In style 1 the unselected
// look equals the one AddButton gives, so deselecting brings that back; in style 2 it differs
// (0x1000001 and 0xBEBEBE against 0x100F801 and 0xE1E1E1).
const SLook kBackgroundLooks[3][2] = {
    {{0x1007B04, NoColor}, {0x100F805, NoColor}},
    {{0x100F801, 0xDEDBB4}, {0x100F801, 0xC9C385}},
    {{0x1000001, 0xBEBEBE}, {0x1007901, 0xD7D7D7}},
};

// Opaque black, unlike the text colour of the dialog controls, whose alpha is 0 as well.
const CMath_Color kBlack(0.0f, 0.0f, 0.0f);

// The style is unsigned, so -1 passed by a caller arrives as a huge number and takes the fallback
// word. Style 7 with kStaticStyles gives 0xFB01.
unsigned long StyleRender(const SStyleTable& kTable, unsigned long dwStyle)
{
    return dwStyle < 3 ? kTable.kLooks[dwStyle].dwRender : kTable.dwOtherRender;
}

// Black text on the packed back colour.
template <class T> T* Paint(T* lpControl, unsigned long dwBack)
{
    // Null passes straight through, which lets the adders wrap the toolkit's add call in Paint
    // without a test of their own. The template keeps the control's own type for the caller.
    if (lpControl)
    {
        lpControl->SetTextColor(kBlack);
        lpControl->SetBackColor(CMath_Color(dwBack));
    }
    return lpControl;
}

// The style's colours; a style outside the table keeps the toolkit's.
template <class T> T* PaintStyle(T* lpControl, const SStyleTable& kTable, unsigned long dwStyle)
{
    // The same bound as in StyleRender, and the two have to move together: style 3 gets the
    // table's fallback render word there and no colours here.
    if (lpControl && dwStyle < 3)
        Paint(lpControl, kTable.kLooks[dwStyle].dwBack);
    return lpControl;
}

// Passes null through like Paint, so the two can be nested around one add call.
CGui_Button* Caption(CGui_Button* lpButton, const wchar_t* lpText, unsigned long dwIcon)
{
    if (lpButton)
    {
        lpButton->SetText(lpText);
        lpButton->SetIcon(dwIcon);
    }
    return lpButton;
}

CGui_Button* StyledButton(CGui_Window* lpParent, unsigned long dwID, const wchar_t* lpText, unsigned long dwIcon,
                          const SStyleTable& kTable, unsigned long dwStyle)
{
    // Tested before the add call because that call is made on lpParent itself; the helpers further
    // in only guard against a null control.
    if (!lpParent)
        return nullptr;
    CGui_Button* lpButton = lpParent->AddButton(dwID, StyleRender(kTable, dwStyle), 0);
    // The inner call runs first: colours, then text and icon. Each step hands on the pointer, so a
    // button the toolkit did not make comes out as null at the end.
    return Caption(PaintStyle(lpButton, kTable, dwStyle), lpText, dwIcon);
}

// The first child of that id that is a button (colour buttons included).
// The toolkit's GetButton casts whatever control has the id first, which
// would restyle a window or slider that shares an id with a button.
CGui_Button* FirstButton(CGui_Window* lpWindow, unsigned long dwID)
{
    const unsigned long dwCount = lpWindow->GetChildList().GetNumItems();
    for (unsigned long i = 0; i < dwCount; ++i)
    {
        // A control that has the id but is no button does not end the search: with a slider and
        // then a button both of id 5, the button is found.
        CGui_Window* lpChild = lpWindow->GetControlFromIndex(i);
        if (lpChild && lpChild->GetID() == dwID)
            if (CGui_Button* lpButton = dynamic_cast<CGui_Button*>(lpChild))
                return lpButton;
    }
    return nullptr;
}

// The dialog controls' common last step: text colour with all four components 0.
template <class T> T* DialogControl(CGui_Dialog* lpDialog, unsigned long dwID, unsigned long dwRender)
{
    // The last argument is the window flags, 0 for each dialog control made here.
    T* lpControl = AddControlToDialog<T>(lpDialog, dwID, dwRender, 0);
    if (lpControl)
        lpControl->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f, 0.0f));
    return lpControl;
}
} // namespace

CGui_Window* CEngine_Gui::AddWindow(CGui_Window* lpParent, unsigned long dwID)
{
    return lpParent ? Paint(lpParent->AddWindow(dwID, PlainRender, GWF_Child), PlainBack) : nullptr;
}

CGui_Edit* CEngine_Gui::AddEdit(CGui_Window* lpParent, unsigned long dwID)
{
    return lpParent ? Paint(lpParent->AddEdit(dwID, PlainRender, GWF_Child), PlainBack) : nullptr;
}

CGui_ImageHolder* CEngine_Gui::AddImageHolder(CGui_Window* lpParent, unsigned long dwID)
{
    return lpParent ? Paint(lpParent->AddImageHolder(dwID, 0xFB04, 0), PlainBack) : nullptr;
}

CGui_Tab* CEngine_Gui::AddTab(CGui_Window* lpParent, unsigned long dwID)
{
    CGui_Tab* lpTab = lpParent ? lpParent->AddTab(dwID, PlainRender, 0) : nullptr;
    if (lpTab)
    {
        // The two calls Paint makes, written out on CGui_Tab itself, so that SetBackColor is the
        // tab's own one.
        lpTab->SetTextColor(kBlack);
        lpTab->SetBackColor(CMath_Color(PlainBack));
    }
    return lpTab;
}

CGui_ColorButton* CEngine_Gui::AddColorButton(CGui_Window* lpParent, unsigned long dwID, const wchar_t* lpText,
                                              unsigned long dwIcon)
{
    if (!lpParent)
        return nullptr;
    CGui_ColorButton* lpButton = Paint(lpParent->AddColorButton(dwID, PlainRender, 0), PlainBack);
    // Caption answers a plain CGui_Button, so its result is dropped and the pointer that still has
    // the colour button's type is returned.
    Caption(lpButton, lpText, dwIcon);
    return lpButton;
}

CGui_Button* CEngine_Gui::AddFlaggedButton(CGui_Window* lpParent, unsigned long dwID, const wchar_t* lpText,
                                           unsigned long dwIcon, unsigned long dwRender)
{
    if (!lpParent)
        return nullptr;
    // The caller's render word goes in unchecked and no style table is read, so the colours are
    // the plain ones whatever the word is.
    return Caption(Paint(lpParent->AddButton(dwID, dwRender, 0), PlainBack), lpText, dwIcon);
}

CGui_Button* CEngine_Gui::AddRenderButton(CGui_Window* lpParent, unsigned long dwID, const wchar_t* lpText,
                                          unsigned long dwIcon, unsigned long dwRender)
{
    return AddFlaggedButton(lpParent, dwID, lpText, dwIcon, dwRender);
}

CGui_Button* CEngine_Gui::AddButton(CGui_Window* lpParent, unsigned long dwID, const wchar_t* lpText,
                                    unsigned long dwIcon, unsigned long dwStyle)
{
    return StyledButton(lpParent, dwID, lpText, dwIcon, kButtonStyles, dwStyle);
}

CGui_Button* CEngine_Gui::AddCheckBox(CGui_Window* lpParent, unsigned long dwID, const wchar_t* lpText,
                                      unsigned long dwIcon, int bChecked, unsigned long dwStyle)
{
    CGui_Button* lpButton = StyledButton(lpParent, dwID, lpText, dwIcon, kButtonStyles, dwStyle);
    if (lpButton)
    {
        lpButton->SetCheckBoxActive(1);
        lpButton->SetPressed(bChecked);
    }
    return lpButton;
}

CGui_Slider* CEngine_Gui::AddSlider(CGui_Window* lpParent, unsigned long dwID, int iMin, int iMax, int iUpper,
                                    unsigned long dwStyle)
{
    if (!lpParent)
        return nullptr;
    // Sliders take their looks from the button table, so a change to kButtonStyles reaches them
    // and the check boxes too.
    CGui_Slider* lpSlider = lpParent->AddSlider(dwID, StyleRender(kButtonStyles, dwStyle), 0);
    // PaintStyle answers the slider also for a style outside the table, so this is only a null
    // test: the three values are set for style 9 just as for style 0.
    if (PaintStyle(lpSlider, kButtonStyles, dwStyle))
    {
        lpSlider->SetMin(iMin);
        lpSlider->SetMax(iMax);
        lpSlider->SetDataUpper(iUpper);
    }
    return lpSlider;
}

CGui_Button* CEngine_Gui::AddStatic(CGui_Window* lpParent, unsigned long dwID, const wchar_t* lpText,
                                    unsigned long dwIcon, unsigned long dwStyle)
{
    return StyledButton(lpParent, dwID, lpText, dwIcon, kStaticStyles, dwStyle);
}

CGui_Button* CEngine_Gui::AddTitle(CGui_Window* lpParent, unsigned long dwID, const wchar_t* lpText,
                                   unsigned long /*dwUnused*/, unsigned long dwStyle)
{
    return StyledButton(lpParent, dwID, lpText, 0xFFFFFFFF, kTitleStyles, dwStyle);
}

Result CEngine_Gui::SetBackground(CGui_Window* lpWindow, unsigned long dwID, int bSelected, unsigned long dwStyle)
{
    if (!lpWindow)
        return Res_Ok;
    CGui_Button* lpButton = FirstButton(lpWindow, dwID);
    // A style of 3 or more would read past kBackgroundLooks; it skips the restyling but not the
    // redraw below.
    if (lpButton && dwStyle < 3)
    {
        // Only exactly 1 counts as selected: 2 or -1 picks the unselected look.
        const SLook& kLook = kBackgroundLooks[dwStyle][bSelected == 1 ? 1 : 0];
        lpButton->SetRender(kLook.dwRender);
        // In style 0 only the render word shows the selection. A button that was given 0xC9C385 in
        // style 1 keeps that colour when it is then set with style 0.
        if (kLook.dwBack != NoColor)
            lpButton->SetBackColor(CMath_Color(kLook.dwBack));
    }
    // The whole window is redrawn, not just the button, and also when nothing was restyled.
    lpWindow->Redraw();
    return Res_Ok;
}

CGui_Progress* CEngine_Gui::AddDialogProgress(CGui_Dialog* lpDialog, unsigned long dwID, unsigned long dwRender,
                                              unsigned long /*dwUnused*/)
{
    CGui_Progress* lpProgress = DialogControl<CGui_Progress>(lpDialog, dwID, dwRender);
    if (lpProgress)
        lpProgress->SetBackColor(CMath_Color(0xFFFFFFul));
    return lpProgress;
}

CGui_Edit* CEngine_Gui::AddDialogEdit(CGui_Dialog* lpDialog, unsigned long dwID, unsigned long dwRender,
                                      unsigned long /*dwUnused*/, const wchar_t* lpEmpty)
{
    CGui_Edit* lpEdit = DialogControl<CGui_Edit>(lpDialog, dwID, dwRender);
    if (lpEdit)
    {
        lpEdit->SetBackColor(CMath_Color(0xFFFFFFul));
        lpEdit->SetMaxStringLength(32);
        // GetEmptyString gives access to the control's own string, which is assigned in place. A
        // null lpEmpty is turned into an empty text first, so the string is not assigned from a
        // null pointer.
        lpEdit->GetEmptyString() = lpEmpty ? lpEmpty : L"";
        lpEdit->SetEmptyColor(CMath_Color(0xBCBCBCul));
    }
    return lpEdit;
}

CGui_Button* CEngine_Gui::AddDialogButton(CGui_Dialog* lpDialog, unsigned long dwID, unsigned long dwRender,
                                          unsigned long /*dwUnused*/, const wchar_t* lpText, unsigned long dwIcon,
                                          int bDefault)
{
    CGui_Button* lpButton = DialogControl<CGui_Button>(lpDialog, dwID, dwRender);
    if (!lpButton)
        return nullptr;
    lpButton->SetBackColor(CMath_Color(0xD7D7D7ul));
    Caption(lpButton, lpText, dwIcon);
    HWND hButton = lpButton->GetHwnd();
    // The current style is read and the bit added to it, since SetWindowLongW replaces the whole
    // word and would otherwise drop the styles the window was created with. Only bDefault == 1
    // does this, not any non-zero value.
    if (bDefault == 1 && hButton)
        SetWindowLongW(hButton, GWL_STYLE, GetWindowLongW(hButton, GWL_STYLE) | BS_DEFPUSHBUTTON);
    return lpButton;
}
