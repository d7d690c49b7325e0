// The engine's panel-building helpers on the real toolkit: every adder's
// control is read back (render word, window flags, colours, text, icon,
// slider and edit fields), SetBackground restyles buttons, the dialog adders
// work inside a real modal dialog, and what the styled buttons paint is read
// back from the back buffer they draw into.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "ulmex_gui.h"

#include "core_gui.h"
#include "core_test_gui.h"

using namespace guitest;

namespace
{
const unsigned long Black = 0xFF000000; // 0, 0, 0 with alpha 1
// The icon number that stands for no icon: titles must report it, and the paint test passes it to
// keep an icon off the pixel it reads.
const unsigned long NoIcon = 0xFFFFFFFF;

// A colour as 0xAARRGGBB, each component rounded to the nearest step.
unsigned long Argb(const CMath_Color& c)
{
    // Rounding matters because a byte divided by 255 and multiplied back can land just below the
    // whole number, and truncation would then lose a step. The mask keeps a component above 1 from
    // spilling into its neighbour: 1.5 gives 383, cut to 127.
    auto kByte = [](float x) { return static_cast<unsigned long>(std::lround(x * 255.0f)) & 0xFF; };
    return (kByte(c.a) << 24) | (kByte(c.r) << 16) | (kByte(c.g) << 8) | kByte(c.b);
}

// Copies the text into a std::wstring so that EXPECT_EQ compares characters and not pointers. The
// button must not be null.
std::wstring TextOf(CGui_Button* lpButton) { return lpButton->GetText().Get(); }
} // namespace

TEST(EngineGui, PlainAddersGiveTheirRenderFlagsAndColours)
{
    CHost kHost;
    CGui_Window* lpParent = kHost.lpWindow;
    struct SCase
    {
        const char* lpName;
        // Wraps the adders' differing parameter lists in one call that takes the id, so the loop
        // can number the controls itself.
        std::function<CGui_Window*(unsigned long)> kAdd;
        unsigned long dwRender, dwFlags;
    } kCases[] = {
        {"AddWindow", [&](unsigned long id) { return CEngine_Gui::AddWindow(lpParent, id); }, 0x1007B04, GWF_Child},
        {"AddEdit", [&](unsigned long id) { return CEngine_Gui::AddEdit(lpParent, id); }, 0x1007B04, GWF_Child},
        {"AddImageHolder", [&](unsigned long id) { return CEngine_Gui::AddImageHolder(lpParent, id); }, 0xFB04, 0},
        {"AddColorButton", [&](unsigned long id) { return CEngine_Gui::AddColorButton(lpParent, id, L"Tint", 12); },
         0x1007B04, 0},
        {"AddFlaggedButton",
         [&](unsigned long id) { return CEngine_Gui::AddFlaggedButton(lpParent, id, L"Flag", 13, 0x200A01); },
         0x200A01, 0},
        {"AddRenderButton",
         [&](unsigned long id) { return CEngine_Gui::AddRenderButton(lpParent, id, L"Flag", 13, 0x200A01); },
         0x200A01, 0},
    };
    // The id is raised before use, so the rows get 11 to 16 in table order. The lookups of 14, 15
    // and 16 after the loop rest on that; a row put in before them shifts the numbers.
    unsigned long dwID = 10;
    for (const SCase& c : kCases)
    {
        CGui_Window* lpControl = c.kAdd(++dwID);
        ASSERT_NE(lpControl, nullptr) << c.lpName;
        EXPECT_EQ(lpParent->GetControl(dwID), lpControl) << c.lpName;
        EXPECT_TRUE(IsWindow(lpControl->GetHwnd())) << c.lpName;
        // The control's window must be a direct child of the parent's window, besides being found
        // in the parent's own list by id.
        EXPECT_EQ(GetParent(lpControl->GetHwnd()), lpParent->GetHwnd()) << c.lpName;
        EXPECT_EQ(lpControl->GetTheme(), kHost.lpTheme) << c.lpName;
        EXPECT_EQ(lpControl->GetRender(), c.dwRender) << c.lpName;
        EXPECT_EQ(lpControl->GetFlags(), c.dwFlags) << c.lpName;
        EXPECT_EQ(Argb(lpControl->GetTextColor()), Black) << c.lpName;
        // Alpha is 0 here but 1 in the text colour, so the whole word is compared and not just its
        // lower 24 bits.
        EXPECT_EQ(Argb(lpControl->GetBackColor()), 0x00A5B0B5u) << c.lpName;
    }
    // 14 is the fourth row, the colour button. It is looked up by its own type, which checks that
    // the parent knows it as a colour button and not just as a window.
    CGui_ColorButton* lpTint = lpParent->GetColorButton(14);
    ASSERT_NE(lpTint, nullptr);
    EXPECT_EQ(TextOf(lpTint), L"Tint");
    EXPECT_EQ(lpTint->GetIcon(), 12u);

    // The two flagged adders make the same button.
    CGui_Button* lpFlagged = lpParent->GetButton(15);
    CGui_Button* lpRendered = lpParent->GetButton(16);
    ASSERT_TRUE(lpFlagged && lpRendered);
    EXPECT_EQ(TextOf(lpFlagged), L"Flag");
    EXPECT_EQ(TextOf(lpRendered), TextOf(lpFlagged));
    EXPECT_EQ(lpRendered->GetIcon(), 13u);
    // The two buttons are compared with each other, not with fixed values, so the check holds
    // whatever state the toolkit gives a new button.
    EXPECT_EQ(lpRendered->GetCheckBoxActive(), lpFlagged->GetCheckBoxActive());
    EXPECT_EQ(lpRendered->GetPressed(), lpFlagged->GetPressed());

    // A tab's back colour goes to its tab line; the text colour to the tab.
    CGui_Tab* lpTab = CEngine_Gui::AddTab(lpParent, 30);
    ASSERT_NE(lpTab, nullptr);
    // The tab line is dereferenced for its back colour below, so a missing one has to stop the
    // test here.
    ASSERT_NE(lpTab->GetTabLine(), nullptr);
    EXPECT_EQ(lpParent->GetTab(30), lpTab);
    EXPECT_EQ(lpTab->GetRender(), 0x1007B04u);
    EXPECT_EQ(lpTab->GetFlags(), 0u);
    EXPECT_EQ(Argb(lpTab->GetTextColor()), Black);
    EXPECT_EQ(Argb(lpTab->GetTabLine()->GetBackColor()), 0x00A5B0B5u);
    // A default-constructed window supplies the expected colour, so the check follows the
    // toolkit's default. It shows that the adder left the tab's own back colour alone.
    EXPECT_EQ(Argb(lpTab->GetBackColor()), Argb(CGui_Window().GetBackColor())); // the toolkit's
    EXPECT_NE(lpTab->AddTab(L"Page", 3), nullptr);

    // Without a parent nothing is made.
    EXPECT_EQ(CEngine_Gui::AddWindow(nullptr, 1), nullptr);
    EXPECT_EQ(CEngine_Gui::AddEdit(nullptr, 1), nullptr);
    EXPECT_EQ(CEngine_Gui::AddImageHolder(nullptr, 1), nullptr);
    EXPECT_EQ(CEngine_Gui::AddTab(nullptr, 1), nullptr);
    EXPECT_EQ(CEngine_Gui::AddColorButton(nullptr, 1, L"x", 0), nullptr);
    EXPECT_EQ(CEngine_Gui::AddFlaggedButton(nullptr, 1, L"x", 0, 0), nullptr);
    EXPECT_EQ(CEngine_Gui::AddButton(nullptr, 1, L"x", 0, 0), nullptr);
    EXPECT_EQ(CEngine_Gui::AddCheckBox(nullptr, 1, L"x", 0, 1, 0), nullptr);
    EXPECT_EQ(CEngine_Gui::AddSlider(nullptr, 1, 0, 10, 5, 0), nullptr);
    EXPECT_EQ(CEngine_Gui::AddStatic(nullptr, 1, L"x", 0, 0), nullptr);
    EXPECT_EQ(CEngine_Gui::AddTitle(nullptr, 1, L"x", 0, 0), nullptr);
}

TEST(EngineGui, StyledAddersFollowTheirStyleTables)
{
    CHost kHost;
    CGui_Window* lpParent = kHost.lpWindow;
    // The toolkit's own colours, which a style outside 0-2 keeps.
    CGui_Button* lpPlainButton = lpParent->AddButton(900, 0, 0);
    CGui_Slider* lpPlainSlider = lpParent->AddSlider(901, 0, 0);
    // These are taken from controls made directly through the toolkit, before any styled adder
    // runs, and serve as the expected colours for styles 3 and 0xFFFFFFFF.
    const unsigned long dwButtonText = Argb(lpPlainButton->GetTextColor());
    const unsigned long dwButtonBack = Argb(lpPlainButton->GetBackColor());
    const unsigned long dwSliderText = Argb(lpPlainSlider->GetTextColor());
    const unsigned long dwSliderBack = Argb(lpPlainSlider->GetBackColor());
    // If the toolkit's default were already the back colour of style 0, the test could not tell a
    // style that sets nothing from one that falls back to style 0.
    ASSERT_NE(dwButtonBack & 0xFFFFFF, 0xA5B0B5u);

    enum EKind
    {
        Button,
        CheckBox,
        Slider,
        Static,
        Title,
    };
    // Render word and back colour per style 0, 1, 2; other styles take the
    // render word of column 3 and no colours.
    struct SRow
    {
        EKind eKind;
        // Indexed by style, with the last column for styles of 3 and up. dwBack has no such
        // column, as those styles are compared with the toolkit's colours instead.
        unsigned long dwRender[4];
        unsigned long dwBack[3];
    } kRows[] = {
        {Button, {0x1007B04, 0x100F801, 0x100F801, 0x1007B04}, {0xA5B0B5, 0xDEDBB4, 0xE1E1E1}},
        {CheckBox, {0x1007B04, 0x100F801, 0x100F801, 0x1007B04}, {0xA5B0B5, 0xDEDBB4, 0xE1E1E1}},
        {Slider, {0x1007B04, 0x100F801, 0x100F801, 0x1007B04}, {0xA5B0B5, 0xDEDBB4, 0xE1E1E1}},
        {Static, {0xFB01, 0x100F801, 0x2200101, 0xFB01}, {0x848484, 0xC9C385, 0xBEBEBE}},
        {Title, {0xFB01, 0x100F801, 0x1B01, 0xFB01}, {0x848484, 0xC9C385, 0xBEBEBE}},
    };
    // 3 is the first value past the table. 0xFFFFFFFF would read as -1 in a signed comparison and
    // be taken for a style below 3.
    const unsigned long kStyles[] = {0, 1, 2, 3, 0xFFFFFFFF};
    // Five kinds by five styles use ids 1 to 25, well clear of the plain controls at 900 and 901.
    unsigned long dwID = 0;
    for (const SRow& r : kRows)
        for (unsigned long dwStyle : kStyles)
        {
            ++dwID;
            // Odd ids ask for a ticked box. The check boxes have ids 6 to 10, so styles 1 and 3
            // are ticked and the others are not. Id 7, for example, is style 1: ticked, render
            // word 0x100F801, back colour 0xDEDBB4.
            const int bChecked = static_cast<int>(dwID & 1);
            CGui_Window* lpControl = nullptr;
            switch (r.eKind)
            {
            case Button: lpControl = CEngine_Gui::AddButton(lpParent, dwID, L"Go", 7, dwStyle); break;
            case CheckBox: lpControl = CEngine_Gui::AddCheckBox(lpParent, dwID, L"Tick", 8, bChecked, dwStyle); break;
            // The value 250 differs from both ends of the range, so arguments passed in the wrong
            // order show up in the checks of minimum, maximum and value below.
            case Slider: lpControl = CEngine_Gui::AddSlider(lpParent, dwID, -20, 300, 250, dwStyle); break;
            case Static: lpControl = CEngine_Gui::AddStatic(lpParent, dwID, L"Label", 9, dwStyle); break;
            case Title: lpControl = CEngine_Gui::AddTitle(lpParent, dwID, L"Heading", 10, dwStyle); break;
            }
            // The kind is printed as its enum number, from 0 for Button to 4 for Title.
            const std::string kWhere = "kind " + std::to_string(r.eKind) + " style " + std::to_string(dwStyle);
            ASSERT_NE(lpControl, nullptr) << kWhere;
            EXPECT_EQ(lpParent->GetControl(dwID), lpControl) << kWhere;
            EXPECT_TRUE(IsWindow(lpControl->GetHwnd())) << kWhere;
            EXPECT_EQ(lpControl->GetFlags(), 0u) << kWhere;
            EXPECT_EQ(lpControl->GetRender(), r.dwRender[dwStyle < 3 ? dwStyle : 3]) << kWhere;
            bool bSlider = r.eKind == Slider;
            if (dwStyle < 3)
            {
                EXPECT_EQ(Argb(lpControl->GetTextColor()), Black) << kWhere;
                EXPECT_EQ(Argb(lpControl->GetBackColor()), r.dwBack[dwStyle]) << kWhere; // alpha 0
            }
            else
            {
                // The defaults are kept apart for sliders and buttons; check boxes, statics and
                // titles are compared with the plain button's.
                EXPECT_EQ(Argb(lpControl->GetTextColor()), bSlider ? dwSliderText : dwButtonText) << kWhere;
                EXPECT_EQ(Argb(lpControl->GetBackColor()), bSlider ? dwSliderBack : dwButtonBack) << kWhere;
            }
            if (bSlider)
            {
                CGui_Slider* lpSlider = lpParent->GetSlider(dwID);
                ASSERT_EQ(lpSlider, lpControl);
                EXPECT_EQ(lpSlider->GetMin(), -20) << kWhere;
                EXPECT_EQ(lpSlider->GetMax(), 300) << kWhere;
                EXPECT_EQ(lpSlider->GetDataUpper(), 250) << kWhere;
                // A slider has no text, icon or tick state to compare and is not looked up as a
                // button, so the rest of the body is left out for it.
                continue;
            }
            // Check boxes, statics and titles are buttons to the toolkit as well, so one lookup
            // serves the four remaining kinds.
            CGui_Button* lpButton = lpParent->GetButton(dwID);
            ASSERT_EQ(lpButton, lpControl) << kWhere;
            switch (r.eKind)
            {
            case Button:
                EXPECT_EQ(TextOf(lpButton), L"Go");
                EXPECT_EQ(lpButton->GetIcon(), 7u);
                // A plain button must not have its check box switched on; that is what sets it
                // apart from a check box of the same style.
                EXPECT_EQ(lpButton->GetCheckBoxActive(), 0);
                break;
            case CheckBox:
                EXPECT_EQ(TextOf(lpButton), L"Tick");
                EXPECT_EQ(lpButton->GetIcon(), 8u);
                EXPECT_EQ(lpButton->GetCheckBoxActive(), 1) << kWhere;
                EXPECT_EQ(lpButton->GetPressed(), bChecked) << kWhere;
                break;
            case Static:
                EXPECT_EQ(TextOf(lpButton), L"Label");
                EXPECT_EQ(lpButton->GetIcon(), 9u);
                break;
            default: // a title never has an icon, whatever it was given
                EXPECT_EQ(TextOf(lpButton), L"Heading");
                EXPECT_EQ(lpButton->GetIcon(), NoIcon) << kWhere;
                break;
            }
        }
}

TEST(EngineGui, SetBackgroundRestylesTheFirstButtonOfTheId)
{
    CHost kHost;
    CGui_Window* lpParent = kHost.lpWindow;
    // No style in the table writes either of these values, so a button that still has them was not
    // touched.
    const unsigned long dwStart = 0x00123456, dwStartRender = 0x7A01;
    struct SCase
    {
        unsigned long dwStyle;
        // Selection is the exact value 1, not any nonzero number: the rows with 2, -1 and 5 expect
        // the same result as 0.
        int bSelected;
        // Style 0 changes the render word alone, and style 1 gives one render word but two back
        // colours. Style 2 changes both with the selection, and styles from 3 up change neither.
        unsigned long dwRender, dwBack;
    } kCases[] = {
        {0, 0, 0x1007B04, dwStart},     {0, 1, 0x100F805, dwStart},     {0, 2, 0x1007B04, dwStart},
        {1, 0, 0x100F801, 0xDEDBB4},    {1, 1, 0x100F801, 0xC9C385},    {1, -1, 0x100F801, 0xDEDBB4},
        {2, 0, 0x1000001, 0xBEBEBE},    {2, 1, 0x1007901, 0xD7D7D7},    {2, 5, 0x1000001, 0xBEBEBE},
        {3, 1, dwStartRender, dwStart}, {3, 0, dwStartRender, dwStart}, {0xFFFFFFFF, 1, dwStartRender, dwStart},
    };
    for (const SCase& c : kCases)
    {
        CGui_Button* lpFirst = lpParent->AddButton(5, dwStartRender, 0);
        // A second button with the same id shows that the search stops at the first match; its
        // render word and colour must stay as they started.
        CGui_Button* lpSecond = lpParent->AddButton(5, dwStartRender, 0);
        lpFirst->SetBackColor(CMath_Color(dwStart));
        lpSecond->SetBackColor(CMath_Color(dwStart));
        EXPECT_EQ(CEngine_Gui::SetBackground(lpParent, 5, c.bSelected, c.dwStyle), Res_Ok);
        const std::string kWhere = "style " + std::to_string(c.dwStyle) + " selected " + std::to_string(c.bSelected);
        EXPECT_EQ(lpFirst->GetRender(), c.dwRender) << kWhere;
        EXPECT_EQ(Argb(lpFirst->GetBackColor()), c.dwBack) << kWhere;
        EXPECT_EQ(lpSecond->GetRender(), dwStartRender) << kWhere;
        EXPECT_EQ(Argb(lpSecond->GetBackColor()), dwStart) << kWhere;
        // The parent is emptied so that the next case's lpFirst is again the first button with id
        // 5. Otherwise the search would find the button of an earlier case.
        lpParent->RemoveAllControls();
    }
    // A control of the id that is no button is passed over for the button
    // after it; an id of no button gives only the redraw.
    CGui_Window* lpPanel = lpParent->AddWindow(6, 0x7A01, GWF_Child);
    CGui_Slider* lpSlider = lpParent->AddSlider(7, 0x7A01, 0);
    // Shares id 6 with the panel made before it, so the search has to go past the panel. It also
    // shows that a colour button counts as a button here.
    CGui_ColorButton* lpTint = lpParent->AddColorButton(6, 0x7A01, 0);
    lpPanel->SetBackColor(CMath_Color(dwStart));
    lpSlider->SetBackColor(CMath_Color(dwStart));
    EXPECT_EQ(CEngine_Gui::SetBackground(lpParent, 6, 1, 1), Res_Ok);
    // Id 7 belongs to a slider alone and 77 to nothing. Both calls still return Res_Ok, so a
    // caller cannot learn from the result whether a button was restyled.
    EXPECT_EQ(CEngine_Gui::SetBackground(lpParent, 7, 1, 1), Res_Ok);
    EXPECT_EQ(CEngine_Gui::SetBackground(lpParent, 77, 1, 1), Res_Ok);
    EXPECT_EQ(lpPanel->GetRender(), 0x7A01u);
    EXPECT_EQ(Argb(lpPanel->GetBackColor()), dwStart);
    EXPECT_EQ(lpSlider->GetRender(), 0x7A01u);
    EXPECT_EQ(Argb(lpSlider->GetBackColor()), dwStart);
    EXPECT_EQ(lpTint->GetRender(), 0x100F801u);
    EXPECT_EQ(Argb(lpTint->GetBackColor()), 0xC9C385u);
    // A null parent is accepted too and gives the same result, unlike the adders, which answer it
    // with null.
    EXPECT_EQ(CEngine_Gui::SetBackground(nullptr, 6, 1, 1), Res_Ok);
}

// What the styled buttons paint: their back colour fills the inside of the
// button in the back buffer, and SetBackground's colours replace it.
TEST(EngineGui, StyledButtonsPaintTheirBackColour)
{
    CHost kHost;
    CGui_Window* lpParent = kHost.lpWindow;
    HDC hBack = kHost.lpTheme->GetBackDC();
    ASSERT_NE(hBack, nullptr);
    auto kInside = [&](CGui_Button* lpButton) {
        RECT kClear{0, 0, 200, 100};
        // White is none of the expected colours, so a button that paints nothing fails and cannot
        // pass on what the previous draw left behind.
        FillRect(hBack, &kClear, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        lpButton->ForceRedraw();
        // The point is the middle of a 120 by 30 button counted from the button's own corner. The
        // static placed at y 50 is read at the same point, so the position in the parent plays no
        // part.
        return PixelOf(hBack, 60, 15);
    };
    CGui_Button* lpButton = CEngine_Gui::AddButton(lpParent, 3, L"", NoIcon, 1);
    ASSERT_NE(lpButton, nullptr);
    // The size has to be set before the first read, because the adder is given none and the pixel
    // read lies 60 across and 15 down.
    lpButton->SetPosition(10, 10, 120, 30);
    EXPECT_EQ(kInside(lpButton), 0xDEDBB4u);
    CEngine_Gui::SetBackground(lpParent, 3, 1, 1);
    EXPECT_EQ(kInside(lpButton), 0xC9C385u);
    // The same button goes from style 1 to style 2 and then from selected to unselected, so each
    // read also proves that the former colour was replaced.
    CEngine_Gui::SetBackground(lpParent, 3, 1, 2);
    EXPECT_EQ(kInside(lpButton), 0xD7D7D7u);
    CEngine_Gui::SetBackground(lpParent, 3, 0, 2);
    EXPECT_EQ(kInside(lpButton), 0xBEBEBEu);

    CGui_Button* lpStatic = CEngine_Gui::AddStatic(lpParent, 4, L"", NoIcon, 0);
    ASSERT_NE(lpStatic, nullptr);
    lpStatic->SetPosition(10, 50, 120, 30);
    EXPECT_EQ(kInside(lpStatic), 0x848484u);
}

namespace
{
// What the dialog procedure built and saw while the dialog was open.
struct SDialogRun
{
    CGui_Progress* lpProgress = nullptr;
    CGui_Edit* lpEdit = nullptr;
    CGui_Button* lpDefault = nullptr;
    CGui_Button* lpPlain = nullptr;
    CGui_Button* lpOverload = nullptr;
    HWND hDialog = nullptr;
    // In the order the controls are built: progress, edit, default, plain, overload. An entry
    // stays null if the control or its window is missing.
    HWND hParents[5] = {};
    LONG lStyles[3] = {};
    // Taken while the dialog is still open, so that the test can compare it with the count before
    // the dialog and the count after Destroy.
    int iAllocationsBuilt = 0;
};
// The procedure's lParam already carries the dialog object, so the results go out through this
// pointer. It must be set before Create, which runs the procedure.
SDialogRun* gpRun = nullptr;

// Does all its work in WM_INITDIALOG: it ties the dialog object to its window, adds the five
// controls, notes what can be seen only while the dialog is open, and closes the dialog again.
// Nobody has to press anything, so the modal loop cannot hold up the test.
INT_PTR CALLBACK BuildDialog(HWND hWnd, UINT uMessage, WPARAM, LPARAM lParam)
{
    if (uMessage != WM_INITDIALOG)
        return FALSE;
    CGui_Dialog* lpDialog = reinterpret_cast<CGui_Dialog*>(lParam);
    // This comes before the adders because they create their controls as children of the window
    // set here.
    lpDialog->SetWindow(hWnd);
    SDialogRun& r = *gpRun;
    r.hDialog = hWnd;
    r.lpProgress = CEngine_Gui::AddDialogProgress(lpDialog, 1, 0x7901, 99);
    r.lpEdit = CEngine_Gui::AddDialogEdit(lpDialog, 2, 0x7902, 99, L"Your name");
    r.lpDefault = CEngine_Gui::AddDialogButton(lpDialog, 3, 0x7A01, 99, L"Ok", 4, 1);
    r.lpPlain = CEngine_Gui::AddDialogButton(lpDialog, 4, 0x7A02, 99, L"Cancel", 5, 2);
    r.lpOverload = CEngine_Gui::AddDialogButton(lpDialog, 5, 0x7A03, 99, L"Help", 6);
    CGui_Window* lpAll[5] = {r.lpProgress, r.lpEdit, r.lpDefault, r.lpPlain, r.lpOverload};
    // The null checks let a failed adder reach the test's own ASSERT_TRUE as a null pointer, where
    // using it here would crash inside the dialog procedure.
    for (int i = 0; i < 5; ++i)
        r.hParents[i] = lpAll[i] && lpAll[i]->GetHwnd() ? GetParent(lpAll[i]->GetHwnd()) : nullptr;
    CGui_Button* lpButtons[3] = {r.lpDefault, r.lpPlain, r.lpOverload};
    for (int i = 0; i < 3; ++i)
        r.lStyles[i] = lpButtons[i] && lpButtons[i]->GetHwnd() ? GetWindowLongW(lpButtons[i]->GetHwnd(), GWL_STYLE) : 0;
    r.iAllocationsBuilt = gdNumMemoryAllocations;
    // Ends the modal loop; the 7 becomes the result of Create, which the test checks to know that
    // the procedure ran this far.
    lpDialog->Exit(7);
    return TRUE;
}
} // namespace

TEST(EngineGui, DialogAddersBuildInsideTheDialog)
{
    CHost kHost;
    SDialogRun kRun;
    gpRun = &kRun;
    // Read before the dialog and its controls exist, so that the count after Destroy can be
    // compared with it for leaks.
    int iStart = gdNumMemoryAllocations;
    CGui_Dialog kDialog;
    // Does not return until the procedure has called Exit, so kRun is filled in from here on. The
    // control objects outlive the closed window and can still be read until Destroy.
    ASSERT_EQ(kDialog.Create(kHost.Hwnd(), BuildDialog), 7);
    ASSERT_TRUE(kRun.lpProgress && kRun.lpEdit && kRun.lpDefault && kRun.lpPlain && kRun.lpOverload);
    // At least one allocation for each of the five controls; a lower bound, because a control may
    // allocate more, for instance for its text.
    EXPECT_GE(kRun.iAllocationsBuilt, iStart + 5);
    for (HWND hParent : kRun.hParents)
        EXPECT_EQ(hParent, kRun.hDialog);

    // In the dialog's list, in order, with theme 0 and window flags 0.
    TArray<CGui_Window*>& kControls = kDialog.GetChildList();
    ASSERT_EQ(kControls.GetNumItems(), 5u);
    CGui_Window* lpAll[5] = {kRun.lpProgress, kRun.lpEdit, kRun.lpDefault, kRun.lpPlain, kRun.lpOverload};
    const unsigned long kRenders[5] = {0x7901, 0x7902, 0x7A01, 0x7A02, 0x7A03};
    const unsigned long kBacks[5] = {0xFFFFFF, 0xFFFFFF, 0xD7D7D7, 0xD7D7D7, 0xD7D7D7};
    for (unsigned long i = 0; i < 5; ++i)
    {
        // The list's index operator gives a pointer to the element, hence the dereference before
        // comparing.
        EXPECT_EQ(*kControls[i], lpAll[i]) << i;
        EXPECT_EQ(lpAll[i]->GetID(), i + 1) << i;
        EXPECT_EQ(lpAll[i]->GetTheme(), kHost.lpTheme) << i;
        EXPECT_EQ(lpAll[i]->GetRender(), kRenders[i]) << i;
        // The 99 that BuildDialog passes to the adders must not turn up in the window flags.
        EXPECT_EQ(lpAll[i]->GetFlags(), 0u) << i;
        EXPECT_EQ(Argb(lpAll[i]->GetTextColor()), 0u) << i; // all four components 0
        EXPECT_EQ(Argb(lpAll[i]->GetBackColor()), kBacks[i]) << i;
    }
    EXPECT_EQ(kRun.lpEdit->GetMaxStringLength(), 32u);
    EXPECT_EQ(std::wstring(kRun.lpEdit->GetEmptyString().Get()), L"Your name");
    EXPECT_EQ(Argb(kRun.lpEdit->GetEmptyColor()), 0x00BCBCBCu);

    EXPECT_EQ(TextOf(kRun.lpDefault), L"Ok");
    EXPECT_EQ(kRun.lpDefault->GetIcon(), 4u);
    EXPECT_EQ(TextOf(kRun.lpOverload), L"Help");
    EXPECT_EQ(kRun.lpOverload->GetIcon(), 6u);
    // Only default 1 sets the default-push-button bit.
    EXPECT_EQ(kRun.lStyles[0] & BS_DEFPUSHBUTTON, BS_DEFPUSHBUTTON);
    // This button was given 2 as its default argument, so a nonzero value other than 1 must not
    // set the bit. The next one used the overload that has no such argument.
    EXPECT_EQ(kRun.lStyles[1] & BS_DEFPUSHBUTTON, 0);
    EXPECT_EQ(kRun.lStyles[2] & BS_DEFPUSHBUTTON, 0);
    EXPECT_EQ(kRun.lStyles[0] & ~BS_DEFPUSHBUTTON, kRun.lStyles[1]); // nothing else changed

    // Destroy frees the controls, so the checks that read them through kRun have to stay above
    // this line.
    EXPECT_EQ(kDialog.Destroy(), Res_Ok);
    EXPECT_EQ(gdNumMemoryAllocations, iStart);

    // Without a dialog nothing is made.
    EXPECT_EQ(CEngine_Gui::AddDialogProgress(nullptr, 1, 0, 0), nullptr);
    EXPECT_EQ(CEngine_Gui::AddDialogEdit(nullptr, 1, 0, 0, L"x"), nullptr);
    EXPECT_EQ(CEngine_Gui::AddDialogButton(nullptr, 1, 0, 0, L"x", 0, 1), nullptr);
    // The refused calls must not leave an allocation behind either.
    EXPECT_EQ(gdNumMemoryAllocations, iStart);
}

// The empty-field text may be left out.
TEST(EngineGui, DialogEditWithoutEmptyText)
{
    CHost kHost;
    CGui_Dialog kDialog;
    // An ordinary popup window stands in for the dialog's window, so the adder can be tried
    // without a modal loop or a dialog procedure.
    HWND hPlain = CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hPlain, nullptr);
    kDialog.SetWindow(hPlain);
    CGui_Edit* lpEdit = CEngine_Gui::AddDialogEdit(&kDialog, 1, 0x7901, 0, nullptr);
    ASSERT_NE(lpEdit, nullptr);
    // Null must read back as an empty text; the adder may not pass it on as a string to be copied.
    EXPECT_EQ(std::wstring(lpEdit->GetEmptyString().Get()), L"");
    EXPECT_EQ(GetParent(lpEdit->GetHwnd()), hPlain);
    // The dialog gives up its edit control before the window that holds it goes, since destroying
    // a parent window also destroys its child windows.
    kDialog.Destroy();
    DestroyWindow(hPlain);
}
