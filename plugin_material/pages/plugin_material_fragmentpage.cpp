// The "Fragment Data" page (the header form of a shader fragment) and the
// fragment editor panel's window. The plug-in carries both complete, but no
// window of it builds the page and nothing calls the panel's InitGui.
#include "plugin_material.h"

#include "core_gui.h"
#include "core_gui_button.h"
#include "core_gui_popupmenu.h"
#include "core_gui_richedit.h"
#include "core_gui_window.h"
#include "ulmex_gui.h"

namespace
{
// Builds a form for a shader fragment's type, name, description, title and code, and lets a popup
// menu choose the type. InitWindow_FragmentEditor creates the controls under ids 0 to 9, and the
// message loop places the same ids on WM_SIZE, so both must agree on them. The chosen type is kept
// in dwFragmentType, an index into FragmentTypes, and UpdateEditFragmentControls shows its title
// on the button. The separate CDialog_FragmentEditor window only redraws when its size changes.
const unsigned long FormStyle = 0x100F801;
const unsigned long LabelBack = 0xDEDBB4;
const unsigned long ChooserBack = 0xEAE5AE;
const unsigned long TypeButton = 5;
const unsigned long TypeIcon = 81;
const unsigned long NoIcon = 0xFFFFFFFF;
// Equal to the height given to the type button, so the menu opens at its lower edge.
const int MenuDrop = 24;
const wchar_t* const AsmStyles = L"plugins\\plugin_material\\asm_styling.txt";

// The title serves as both menu text and button text; the description appears only in the menu.
struct SFragmentType
{
    const wchar_t* lpTitle;
    const wchar_t* lpDescription;
};
// The position in this table is the menu command and the value stored in dwFragmentType.
// Reordering the rows changes what a stored number means, and the separators and the bounds of 7
// depend on the order and the count.
const SFragmentType FragmentTypes[7] = {
    {L"Pixel Shader", L"Pixel shaders"},
    {L"Vertex Shader", L"Vertex shaders"},
    {L"Pixel Shader Sampler", L"Pixel shader samplers (textures)"},
    {L"Pixel Shader Modifier", L"Pixel shader modifiers (functions)"},
    {L"Pixel Shader Generator", L"Pixel shader generated constants"},
    {L"Pixel Shader Base", L"Base pixel shader variables"},
    {L"Vertex Shader Modifier", L"Vertex shader modifiers (functions)"},
};

// Takes 0xRRGGBB and gives an opaque colour: 0xDEDBB4 becomes 222/255, 219/255 and 180/255.
CMath_Color Rgb(unsigned long dwColor)
{
    return CMath_Color(((dwColor >> 16) & 0xFF) / 255.0f, ((dwColor >> 8) & 0xFF) / 255.0f, (dwColor & 0xFF) / 255.0f,
                       1.0f);
}

Result FragmentPageMessages(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    return lpData ? static_cast<CPluginSystem*>(lpData)->MessageLoop_FragmentEditor(hWnd, uMessage, wParam, lParam)
                  : Res_Error;
}

Result FragmentEditorMessages(HWND hWnd, unsigned int uMessage, unsigned long long, long long, void*)
{
    // The window is looked up only for WM_SIZE; any other message leaves it null and returns
    // Res_Error.
    CGui_Window* lpWindow = uMessage == WM_SIZE ? CGui_Window::GetWindowFromHwnd(hWnd) : nullptr;
    if (!lpWindow)
        return Res_Error;
    lpWindow->Redraw();
    return Res_Ok;
}

// Returns null when the control cannot be created. Without a style file the edit only gets its
// colours.
CGui_RichEdit* AddFormEdit(CGui_Window* lpPage, unsigned long dwID, const wchar_t* lpStyles)
{
    CGui_RichEdit* e = AddControlToWindow<CGui_RichEdit>(lpPage, dwID, FormStyle, GRE_PlainView);
    if (!e)
        return nullptr;
    e->SetTextColor(Rgb(0x000000));
    e->SetBackColor(Rgb(LabelBack));
    if (lpStyles)
        e->LoadStylesFromFile(lpStyles);
    return e;
}

void Place(CGui_Window* lpPage, unsigned long dwID, int x, int y, int w, int h)
{
    // A control that could not be created is skipped, so the rest of the form is still laid out.
    if (CGui_Window* c = lpPage->GetControl(dwID))
        c->SetPosition(x, y, w, h);
}
} // namespace

Result CPluginSystem::InitWindow_FragmentEditor(CGui_Window* lpPage)
{
    if (!lpPage)
        return Res_Error;
    lpPage->SetMessageFunction(FragmentPageMessages, this);
    // Must be set before UpdateEditFragmentControls, which finds the type button through it.
    lpFragmentDataPage = lpPage;
    CEngine_Gui::AddTitle(lpPage, 0, L"Fragment Data", 0, 1);
    const struct
    {
        unsigned long dwID;
        const wchar_t* lpText;
        unsigned long dwIcon;
    } kLabels[4] = {{1, L"Type", 89}, {2, L"Name", 88}, {3, L"Description", 87}, {4, L"Title", 86}};
    for (const auto& l : kLabels)
        if (CGui_Button* b = CEngine_Gui::AddRenderButton(lpPage, l.dwID, l.lpText, l.dwIcon, FormStyle))
            b->SetBackColor(Rgb(LabelBack));
    if (CGui_Button* b = CEngine_Gui::AddRenderButton(lpPage, TypeButton, L"", NoIcon, FormStyle))
        b->SetBackColor(Rgb(ChooserBack));
    // Edits 6, 7 and 8 stand beside the labels Name, Description and Title. Edit 9 has no label
    // and takes the code.
    AddFormEdit(lpPage, 6, AsmStyles);
    AddFormEdit(lpPage, 7, AsmStyles);
    AddFormEdit(lpPage, 8, nullptr);
    lpFragmentCodeEdit = AddFormEdit(lpPage, 9, AsmStyles);
    // Puts the current type's title on the button, which was created with an empty text.
    UpdateEditFragmentControls();
    lpPage->Resize();
    return Res_Ok;
}

Result CPluginSystem::MessageLoop_FragmentEditor(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                                 long long)
{
    CGui_Window* lpPage = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpPage)
        return Res_Error;
    if (uMessage == WM_SIZE)
    {
        // The right column starts at 204 and leaves a margin of 2: with W = 606 it is 400 wide and
        // ends at 604.
        const int W = lpPage->GetWidth(), H = lpPage->GetHeight(), w = W - 206;
        Place(lpPage, 0, 2, 5, W - 2, 24);
        // The rows are 24 high and 26 apart, which leaves a gap of 2 between them.
        Place(lpPage, 1, 2, 34, 200, 24);
        Place(lpPage, 5, 204, 34, w, 24);
        Place(lpPage, 2, 2, 60, 200, 24);
        Place(lpPage, 6, 204, 60, w, 24);
        Place(lpPage, 3, 2, 86, 200, 24);
        Place(lpPage, 7, 204, 86, w, 24);
        Place(lpPage, 4, 2, 112, 200, 24);
        // The title edit is taller and ends at 112 + 124 = 236; the code edit follows at 238 and
        // ends 2 above the bottom of the page.
        Place(lpPage, 8, 204, 112, w, 124);
        Place(lpPage, 9, 2, 238, W - 4, H - 240);
        lpPage->Redraw();
        return Res_Ok;
    }
    if (uMessage != GWM_Click)
        return Res_Error;
    // A click on any other control leaves this null, so no menu opens and the click still returns
    // Res_Ok.
    CGui_Window* lpButton = wParam == TypeButton ? lpPage->GetControl(TypeButton) : nullptr;
    CGui_PopupMenu kMenu;
    if (lpButton && kMenu.Create(lpPage, L"MODIFIER TYPES") == Res_Ok)
    {
        for (unsigned long t = 0; t < 7; ++t)
        {
            kMenu.AddItem(FragmentTypes[t].lpTitle, FragmentTypes[t].lpDescription, t, TypeIcon, 0);
            // Separators after 1, 3 and 5 split the types into three pairs and a last one alone.
            if (t == 1 || t == 3 || t == 5)
                kMenu.AddSeparator();
        }
        RECT r = {0, 0, 0, 0};
        GetWindowRect(lpButton->GetHwnd(), &r);
        const unsigned long dwChosen =
            kMenu.Open(static_cast<unsigned long>(r.left), static_cast<unsigned long>(r.top + MenuDrop), 2);
        // A result outside the table is no choice, so the type stays as it was.
        if (dwChosen < 7)
        {
            dwFragmentType = dwChosen;
            UpdateEditFragmentControls();
        }
    }
    return Res_Ok;
}

Result CPluginSystem::UpdateEditFragmentControls()
{
    CGui_Button* lpButton = lpFragmentDataPage ? lpFragmentDataPage->GetButton(TypeButton) : nullptr;
    // The range test protects the table lookup; with a type outside it the button keeps its text.
    if (lpButton && dwFragmentType < 7)
    {
        lpButton->SetText(FragmentTypes[dwFragmentType].lpTitle);
        lpButton->Redraw();
    }
    return Res_Ok;
}

Result CDialog_FragmentEditor::InitGui(CGui_Window* lpNewWindow)
{
    if (!lpNewWindow)
        return Res_Error;
    lpWindow = lpNewWindow;
    // Registered before Show and Resize, so that size messages they cause already reach the
    // handler.
    lpWindow->SetMessageFunction(FragmentEditorMessages, this);
    lpWindow->Show();
    lpWindow->Resize();
    return Res_Ok;
}
