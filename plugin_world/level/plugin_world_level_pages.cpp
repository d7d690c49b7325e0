// The "Entity Management" tab: its window with two tab controls, the left
// pages "Manipulation" (edit modes, placement grid, snapping, resets,
// rotations, vertical offset and the model preview) and "Flags" (the name
// and flag bits of the one selected entity), and the tab's key actions. The
// right pages are in plugin_world_level_browse.cpp, the 3D-view tool in
// plugin_world_level_tool.cpp.
//
// Sections: tables; the tab window; the Manipulation page; the preview; the
// Flags page; the actions.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cwchar>

#include "core_graphics_camera.h"
#include "core_graphics_font.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_gui_button.h"
#include "core_gui_edit.h"
#include "core_gui_grid.h"
#include "core_gui_iconworkspace.h"
#include "core_gui_popupmenu.h"
#include "core_gui_tab.h"
#include "core_gui_window.h"
#include "plugin_world.h" // the pages are members of the shell's system object
#include "plugin_world_level_pages.h"
#include "kyr_editor_plugin_pages.h"
#include "plugin_world_vscontroller.h" // the view's gizmo, which the modes set and drag
#include "plugin_world_leveleditor.h"
#include "ulmex_gui.h"

namespace
{
typedef CPluginSystem P;
const unsigned long PageBack = 0xBEBEBE;
// Has no alpha byte; the preview's clear adds it.
const unsigned long PreviewBack = 0xA5B0B5;
const unsigned long NoIcon = 0xFFFFFFFF;
const float Pi = 3.14159265358979f;

// ---------------------------------------------------------------------------
// Tables

enum Kind
{
    // Selects which control AddControls creates for a table entry.
    Title,
    Button,
    Static,
    Check,
    Edit,
};

// One control of a page. The id is unique within its page and links the tables, the layout and the
// click handling; NoIcon stands for no picture.
struct SControl
{
    unsigned long dwID;
    Kind eKind;
    const wchar_t* lpCaption;
    unsigned long dwIcon;
};

// The ids are repeated in kManipulationRows, kModeButtons, the Edit_ constants, modelspages::Menu
// and OnModelsClick, so renumbering a control means changing those too. Id 0 is left to the
// preview.
const SControl kManipulationControls[] = {
    {1, Title, L"Mode", NoIcon},
    {2, Button, L"Add", 193},
    {3, Button, L"Move", 311},
    {4, Button, L"Rotate", 312},
    {5, Button, L"Select", 58},
    {6, Title, L"Grid", NoIcon},
    {7, Button, L"Set Grid In Model Origin", 314},
    {8, Button, L"Orientate Grid To Model", 312},
    {9, Button, L"Set Grid Height On Model", 314},
    {10, Button, L"Get Entity Orientation", 312},
    {11, Button, L"Set Grid To Entity", 267},
    {12, Button, L"Lower Grid", 2},
    {13, Button, L"Raise Grid", 3},
    {14, Title, L"Grid Size", NoIcon},
    {15, Static, L"Grid Size", 267},
    {16, Edit, L"6.00 meters", NoIcon},
    {17, Static, L"", 2},
    {18, Title, L"Snaping", NoIcon},
    {19, Check, L"Snap To Grid", NoIcon},
    {20, Check, L"Snap To Model", NoIcon},
    {21, Check, L"Snap To Terrain", NoIcon},
    {22, Title, L"Resets", NoIcon},
    {23, Button, L"Reset Scale", 313},
    {24, Button, L"Reset Orientation", 312},
    {25, Title, L"Rotations", NoIcon},
    {26, Static, L"Rotate", 163},
    {27, Static, L"", 35},
    {28, Edit, L"90.00 degrees", NoIcon},
    {29, Static, L"", 34},
    {30, Static, L"", 2},
    {31, Button, L"Rotate West", 35},
    {32, Button, L"Rotate East", 34},
    {33, Button, L"Rotate South", 2},
    {34, Button, L"Rotate North", 3},
    {35, Button, L"Rotate Vertical", 312},
    {36, Title, L"Vertical Offset", NoIcon},
    {37, Static, L"Vertical Offset", 176},
    {38, Edit, L"0.00 meters", NoIcon},
    {39, Static, L"", 2},
};

// A layout row: its form, height and ids (-1 ends the list).
enum Form
{
    // PlaceRow turns a form into positions. The number of ids a row must supply follows from its
    // form: 1, 2, 4, 3 and 5 in this order.
    Across,   // one control across the page
    Halves,   // two controls, left and right half
    Quarters, // four controls
    Field,    // static (half), edit, opener (20)
    Turn,     // static (quarter), arrow (20), edit, arrow (20), opener (20)
};

struct SRow
{
    Form eForm;
    int iHeight;
    long iIDs[5];
};

// Top to bottom order of the page. A control that is in the control table but not here would be
// created and get no position.
const SRow kManipulationRows[] = {
    {Across, 20, {1, -1}},           {Quarters, 24, {2, 3, 4, 5}},  {Across, 20, {6, -1}},
    {Halves, 24, {7, 8}},            {Halves, 24, {9, 10}},         {Across, 24, {11, -1}},
    {Halves, 24, {12, 13}},          {Across, 20, {14, -1}},        {Field, 24, {15, 16, 17}},
    {Across, 20, {18, -1}},          {Halves, 24, {19, 20}},        {Across, 24, {21, -1}},
    {Across, 20, {22, -1}},          {Halves, 24, {23, 24}},        {Across, 20, {25, -1}},
    {Turn, 24, {26, 27, 28, 29, 30}}, {Halves, 24, {31, 32}},       {Halves, 24, {33, 34}},
    {Across, 24, {35, -1}},          {Across, 20, {36, -1}},        {Field, 24, {37, 38, 39}},
};

// Id 1 is skipped because the name edit is created separately, with its own length limit and empty
// text.
const SControl kFlagControls[] = {
    {0, Title, L"Entity Name", NoIcon},
    {2, Title, L"Entity Flags", NoIcon},
};

// Ties a check box to the entity flag bit it shows and sets.
struct SFlag
{
    unsigned long dwID;
    const wchar_t* lpCaption;
    unsigned long dwBit;
};
const SFlag kFlags[] = {
    {3, L"Dynamic", 0x1},
    {4, L"Editor Helper", 0x4000},
    {5, L"No Raycast", 0x40},
    {6, L"Does Not Cast Shadows", 0x80},
    {7, L"Does Not Receive Shadows", 0x100},
    {8, L"Does Not Glow", 0x200},
    {9, L"Camera Collider", 0x400},
    {10, L"Alpha Blended", 0x800},
    {11, L"Manual Activation", 0x2000},
    {12, L"No Raycast Unless Scripted", 0x4000},
};

// The buttons of the edit modes 0 ... 8.
const unsigned long kModeButtons[] = {2, 3, 4, 5, 7, 8, 9, 10, 11};

enum : unsigned long
{
    // Both messages carry the control's id in wParam. The ids further down belong to two pages, so
    // Flags_Name and the title with id 1 on the other page do not clash.
    GuiClick = WM_USER + 100,
    GuiChange = WM_USER + 106,
    Manipulation_Preview = 0,
    Edit_GridSize = 16,
    Edit_Angle = 28,
    Edit_Offset = 38,
    Flags_Name = 1,
};

// Creates the controls without positions; the WM_SIZE handling of the page places them.
void AddControls(CGui_Window* lpPage, const SControl* lpControls, size_t n)
{
    for (size_t i = 0; i < n; ++i)
    {
        const SControl& c = lpControls[i];
        switch (c.eKind)
        {
            case Title: CEngine_Gui::AddTitle(lpPage, c.dwID, c.lpCaption, c.dwIcon, 2); break;
            case Button: CEngine_Gui::AddButton(lpPage, c.dwID, c.lpCaption, c.dwIcon, 2); break;
            case Static: CEngine_Gui::AddStatic(lpPage, c.dwID, c.lpCaption, c.dwIcon, 2); break;
            case Check: CEngine_Gui::AddCheckBox(lpPage, c.dwID, c.lpCaption, c.dwIcon, 0, 2); break;
            case Edit:
                // The caption serves as the first text of the edit. On the Manipulation page
                // RefreshModelControls soon replaces it with the current value.
                if (CGui_Edit* lpEdit = lpPage->AddEdit(c.dwID, 0x100F801, 0))
                {
                    lpEdit->SetMaxStringLength(30);
                    lpEdit->SetTextColor(CMath_Color(0xFF000000));
                    lpEdit->SetBackColor(CMath_Color(0xFFFFFF));
                    lpEdit->SetText(c.lpCaption);
                }
                break;
        }
    }
}

void Place(CGui_Window* lpPage, long iID, int x, int y, int w, int h)
{
    // Negative ids are the fillers of a layout row. They are tested before the cast, which would
    // turn -1 into a huge id.
    if (iID < 0)
        return;
    // A control that was not created is skipped, and the rest of the page keeps its layout.
    if (CGui_Window* lpControl = lpPage->GetControl(static_cast<unsigned long>(iID)))
        lpControl->SetPosition(x, y, w, h);
}

void PlaceRow(CGui_Window* lpPage, const SRow& r, int y)
{
    // A margin of 2 pixels on both sides; neighbouring controls are 2 pixels apart unless noted.
    const int w = lpPage->GetWidth() - 4, h = r.iHeight, x = 2;
    switch (r.eForm)
    {
        case Across: Place(lpPage, r.iIDs[0], x, y, w, h); break;
        case Halves: {
            const int iHalf = (w - 2) / 2;
            Place(lpPage, r.iIDs[0], x, y, iHalf, h);
            // The right half takes what the division leaves: w = 367 gives 182 and 183, with a gap
            // of 2.
            Place(lpPage, r.iIDs[1], x + iHalf + 2, y, w - iHalf - 2, h);
            break;
        }
        case Quarters: {
            // Three gaps of 2 make the 6. The last button absorbs the remainder: w = 367 gives
            // three times 90 and then 91, so the row ends flush with the others.
            const int q = (w - 6) / 4;
            for (int i = 0; i < 4; ++i)
                Place(lpPage, r.iIDs[i], x + i * (q + 2), y, i == 3 ? w - 3 * (q + 2) : q, h);
            break;
        }
        case Field: {
            // The 24 is the opener's 20 plus two gaps. At w = 366 the static takes 182 and the
            // edit 160, ending 2 pixels before the opener.
            const int iHalf = (w - 2) / 2, iEdit = w - iHalf - 24;
            Place(lpPage, r.iIDs[0], x, y, iHalf, h);
            Place(lpPage, r.iIDs[1], x + iHalf + 2, y, iEdit, h);
            Place(lpPage, r.iIDs[2], x + w - 20, y, 20, h);
            break;
        }
        case Turn: {
            // The 70 covers three controls of 20 and the gaps. At w = 366 the quarter is 90 and
            // the edit 206; the second arrow ends at 342 and the opener starts at 346, so the last
            // gap is 4.
            const int q = (w - 6) / 4, iEdit = w - q - 70;
            Place(lpPage, r.iIDs[0], x, y, q, h);
            Place(lpPage, r.iIDs[1], x + q + 2, y, 20, h);
            Place(lpPage, r.iIDs[2], x + q + 24, y, iEdit, h);
            Place(lpPage, r.iIDs[3], x + q + 26 + iEdit, y, 20, h);
            Place(lpPage, r.iIDs[4], x + w - 20, y, 20, h);
            break;
        }
    }
}

// Makes a plain function that forwards a window message to a member. SetMessageFunction is given
// the system object along with it, and that pointer comes back as lpData; a null one is answered
// with Res_Error.
#define MODELS_ADAPTER(Name, Member)                                                                                   \
    Result Name(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)            \
    {                                                                                                                  \
        return lpData ? static_cast<P*>(lpData)->Member(hWnd, uMessage, wParam, lParam) : Res_Error;                  \
    }
MODELS_ADAPTER(ModelsMessages, MessageLoop_Models)
MODELS_ADAPTER(ManipulationMessages, MessageLoop_Models_Manipulation)
MODELS_ADAPTER(PreviewMessages, MessageLoop_Models_Preview)
MODELS_ADAPTER(PropertiesMessages, MessageLoop_Models_Properties)
#undef MODELS_ADAPTER

float Clamp(float v, float a, float b) { return v < a ? a : (v > b ? b : v); }

void SetEditText(CGui_Window* lpPage, unsigned long dwID, const wchar_t* lpFormat, float v)
{
    // The cast also yields null for a missing control or one that is not an edit, and the call
    // then does nothing.
    CGui_Edit* lpEdit = lpPage ? dynamic_cast<CGui_Edit*>(lpPage->GetControl(dwID)) : nullptr;
    if (!lpEdit)
        return;
    wchar_t sz[64];
    _snwprintf(sz, 64, lpFormat, static_cast<double>(v));
    // _snwprintf writes no terminator when the text fills the buffer, so the last character is set
    // by hand.
    sz[63] = 0;
    lpEdit->SetText(sz);
    lpEdit->Redraw();
}

// Rotates the three axes by the same matrix, which keeps their angles to each other, and leaves
// the position alone.
void TurnAxes(CMath_VectorSpace& vs, const CMath_Matrix4x4& m)
{
    vs.kRight = PushInMatrix(vs.kRight, m);
    vs.kUp = PushInMatrix(vs.kUp, m);
    vs.kFront = PushInMatrix(vs.kFront, m);
}

// Sets an upright orientation. The caller must pass horizontal r and f at right angles, with r
// being the cross product of up and f; the four compass buttons follow this.
void SetAxes(CMath_VectorSpace& vs, const CMath_Vector3& r, const CMath_Vector3& f)
{
    vs.kRight = r;
    vs.kUp = CMath_Vector3(0.0f, 1.0f, 0.0f);
    vs.kFront = f;
}
} // namespace

// ---------------------------------------------------------------------------
// The popup menus (shared with the tests through plugin_world_level_pages.h)

namespace modelspages
{
// A null caption is a separator and its value is not used. Separators count as rows, so a row's
// index can serve as its menu id.
const SMenuRow kGridRows[] = {{L"10.00 meters", 10.0f}, {nullptr, 0.0f},       {L"6.00 meters", 6.0f},
                              {nullptr, 0.0f},          {L"5.00 meters", 5.0f}, {L"2.50 meters", 2.5f},
                              {L"2.00 meters", 2.0f},   {L"1.50 meters", 1.5f}, {L"1.00 meters", 1.0f},
                              {nullptr, 0.0f},          {L"0.75 meters", 0.75f}, {L"0.50 meters", 0.5f},
                              {L"0.25 meters", 0.25f},  {L"0.20 meters", 0.2f}, {L"0.10 meters", 0.1f},
                              {L"0.05 meters", 0.05f},  {nullptr, 0.0f},       {L"0.01 meters", 0.01f}};
// Values are in degrees; OpenModelsMenu converts them to radians.
const SMenuRow kAngleRows[] = {{L"10.0 degrees", 10.0f},  {L"20.0 degrees", 20.0f},  {L"30.0 degrees", 30.0f},
                               {nullptr, 0.0f},           {L"45.0 degrees", 45.0f},  {nullptr, 0.0f},
                               {L"60.0 degrees", 60.0f},  {L"90.0 degrees", 90.0f},  {nullptr, 0.0f},
                               {L"120.0 degrees", 120.0f}, {L"150.0 degrees", 150.0f}, {L"180.0 degrees", 180.0f}};
const SMenuRow kOffsetRows[] = {{L"+1.50 meters", 1.5f},   {L"+1.00 meters", 1.0f},   {L"+0.75 meters", 0.75f},
                                {L"+0.50 meters", 0.5f},   {L"+0.20 meters", 0.2f},   {L"+0.10 meters", 0.1f},
                                {L"+0.05 meters", 0.05f},  {nullptr, 0.0f},           {L"0.00 meters", 0.0f},
                                {nullptr, 0.0f},           {L"-0.05 meters", -0.05f}, {L"-0.10 meters", -0.1f},
                                {L"-0.20 meters", -0.2f},  {L"-0.50 meters", -0.5f},  {L"-0.75 meters", -0.75f},
                                {L"-1.00 meters", -1.0f},  {L"-1.50 meters", -1.5f}};

// Finds the rows by the id of the control that opens the menu. The result points into the static
// tables above, so it stays valid after the local kMenus is gone; an unknown id gives null and
// leaves both outputs untouched.
const SMenuRow* Menu(unsigned long dwOpener, size_t* lpCount, const wchar_t** lpTitle)
{
    struct
    {
        unsigned long dwID;
        const wchar_t* lpTitle;
        const SMenuRow* lpRows;
        size_t n;
    } const kMenus[] = {{17, L"GRID SIZE", kGridRows, sizeof(kGridRows) / sizeof(kGridRows[0])},
                        {30, L"ROTATION ANGLE", kAngleRows, sizeof(kAngleRows) / sizeof(kAngleRows[0])},
                        {39, L"VERTICAL OFFSET", kOffsetRows, sizeof(kOffsetRows) / sizeof(kOffsetRows[0])}};
    for (const auto& m : kMenus)
        if (m.dwID == dwOpener)
        {
            if (lpCount)
                *lpCount = m.n;
            if (lpTitle)
                *lpTitle = m.lpTitle;
            return m.lpRows;
        }
    return nullptr;
}

bool ReadNumber(const wchar_t* lpText, float& v)
{
    // Reads the leading number and ignores what follows, so "6.00 meters" gives 6. The target is
    // assigned after the checks, which leaves v unchanged on null, on text without a number and on
    // infinity or NaN.
    float f = 0.0f;
    if (!lpText || swscanf(lpText, L"%f", &f) != 1 || !std::isfinite(f))
        return false;
    v = f;
    return true;
}
} // namespace modelspages

// ---------------------------------------------------------------------------
// The tab window

Result CPluginSystem::InitWindow_Models(CGui_Window* lpWindow)
{
    // The pages are added after the message function is set, and Resize comes last, when there is
    // something to lay out.
    lpWindow->SetMessageFunction(ModelsMessages, this);
    lpWindow->SetBackColor(CMath_Color(PageBack));
    // A tab control or page that could not be made is passed over; the rest of the window is still
    // built.
    if (CGui_Tab* lpLeft = AddPageTab(lpWindow, 0))
    {
        if (CGui_Window* p = lpLeft->AddTab(L"Manipulation", 21, 1))
            InitWindow_Models_Manipulation(p);
        if (CGui_Window* p = lpLeft->AddTab(L"Flags", 12, 1))
            InitWindow_Models_Properties(p);
        lpLeft->ActivateTab(0);
    }
    if (CGui_Tab* lpRight = AddPageTab(lpWindow, 1))
    {
        if (CGui_Window* p = lpRight->AddTab(L"Entity Tree", 414, 1))
            InitWindow_Models_EntityTree(p);
        if (CGui_Window* p = lpRight->AddTab(L"Search Entities", 414, 1))
            InitWindow_Models_SearchEntities(p);
        if (CGui_Window* p = lpRight->AddTab(L"Entity Statistics", 414, 1))
            InitWindow_Models_EntityStatistics(p);
        lpRight->ActivateTab(0);
    }
    lpWindow->Resize();
    return Res_Ok;
}

Result CPluginSystem::MessageLoop_Models(HWND hWnd, unsigned int uMessage, unsigned long long, long long)
{
    CGui_Window* lpWindow = CGui_Window::GetWindowFromHwnd(hWnd);
    // Laying out the two panes is the one task of this window; other messages are answered with
    // Res_Error.
    if (!lpWindow || uMessage != WM_SIZE)
        return Res_Error;
    return LayOutTwoPanes(lpWindow, 370, 4);
}

// ---------------------------------------------------------------------------
// The Manipulation page

Result CPluginSystem::InitWindow_Models_Manipulation(CGui_Window* lpPage)
{
    lpPage->SetBackColor(CMath_Color(PageBack));
    lpPage->SetMessageFunction(ManipulationMessages, this);
    // Kept for later use outside this call, as is lpModelPreview below, which RenderModelPreview
    // tests before it draws.
    lpModelsManipulation = lpPage;
    AddControls(lpPage, kManipulationControls, sizeof(kManipulationControls) / sizeof(kManipulationControls[0]));
    if (CGui_ImageHolder* lpPreview = CEngine_Gui::AddImageHolder(lpPage, Manipulation_Preview))
    {
        lpPreview->SetBackColor(CMath_Color(PreviewBack));
        lpPreview->SetMessageFunction(PreviewMessages, this);
        lpModelPreview = lpPreview;
    }
    // Needs the controls to exist: it replaces the table's sample texts with the current values
    // and marks the active mode.
    RefreshModelControls(lpPage);
    lpPage->Resize();
    return Res_Ok;
}

Result CPluginSystem::RefreshModelControls(CGui_Window* lpPage)
{
    if (!lpPage)
        return Res_Error;
    CKyr_LevelEditor* e = GetWorld().GetLevelEditor();
    const unsigned long dwMode = e->GetCurrentEditMode();
    // Goes through the mode buttons and not just the new one, so the previous mode loses its mark.
    // A mode above 8 would leave them unmarked.
    for (unsigned long m = 0; m < sizeof(kModeButtons) / sizeof(kModeButtons[0]); ++m)
        CEngine_Gui::SetBackground(lpPage, kModeButtons[m], m == dwMode ? 1 : 0, 2);
    SetEditText(lpPage, Edit_GridSize, L"%.2f meters", fGridSize);
    SetEditText(lpPage, Edit_Offset, L"%.2f meters", e->GetVerticalTerrainOffset().y);
    // The step is held in radians and shown in degrees: 1.5708 appears as 90.00 deg.
    SetEditText(lpPage, Edit_Angle, L"%.2f deg", fRotationStep * 180.0f / Pi);
    return Res_Ok;
}

Result CPluginSystem::OpenModelsMenu(CGui_Window* lpPage, unsigned long dwID)
{
    size_t n = 0;
    const wchar_t* lpTitle = nullptr;
    const modelspages::SMenuRow* lpRows = modelspages::Menu(dwID, &n, &lpTitle);
    CGui_Window* lpOpener = lpPage->GetControl(dwID);
    CGui_PopupMenu kMenu;
    // Create is tried last, so an unknown opener id returns before a menu has been made.
    if (!lpRows || !lpOpener || kMenu.Create(lpPage, lpTitle) != Res_Ok)
        return Res_Error;
    for (size_t i = 0; i < n; ++i)
        if (lpRows[i].lpCaption)
            kMenu.AddItem(lpRows[i].lpCaption, nullptr, static_cast<unsigned long>(i), NoIcon, 0);
        else
            kMenu.AddSeparator();
    RECT k;
    GetWindowRect(lpOpener->GetHwnd(), &k);
    // Opens at the lower left corner of the opener, in screen coordinates as GetWindowRect gives
    // them.
    const unsigned long dwChoice = kMenu.Open(k.left, k.bottom, 2);
    kMenu.Destroy();
    // A result outside the table or on a separator changes no value. The menu is already destroyed
    // by then, so this way out leaves nothing open.
    if (dwChoice >= n || !lpRows[dwChoice].lpCaption)
        return Res_Error;
    const float v = lpRows[dwChoice].fValue;
    CKyr_LevelEditor* e = GetWorld().GetLevelEditor();
    if (dwID == 17)
        fGridSize = v;
    else if (dwID == 30)
        fRotationStep = v * Pi / 180.0f;
    else
        e->SetVerticalTerrainOffset(CMath_Vector3(0.0f, v, 0.0f));
    return RefreshModelControls(lpPage);
}

// A text that does not parse (or is not a finite number) keeps the value.
Result CPluginSystem::ReadModelsEdit(CGui_Window* lpPage, unsigned long dwID)
{
    CGui_Edit* lpEdit = dynamic_cast<CGui_Edit*>(lpPage->GetControl(dwID));
    float v = 0.0f;
    // ReadNumber must succeed before a value is changed. The refresh at the end runs either way
    // and rewrites the edit, so "abc" is replaced by the old value.
    if (lpEdit && modelspages::ReadNumber(lpEdit->GetText(), v))
    {
        CKyr_LevelEditor* e = GetWorld().GetLevelEditor();
        // The lower limit keeps the grid size above zero. Typing 50 stores 40, and the refresh
        // shows 40.00 meters.
        if (dwID == Edit_GridSize)
            fGridSize = Clamp(v, 0.01f, 40.0f);
        else if (dwID == Edit_Angle)
            fRotationStep = Clamp(v * Pi / 180.0f, 0.017453294f, 6.2831855f);
        else
        {
            // The offset is read first so that x and z survive; the edit covers the height alone.
            CMath_Vector3 o = e->GetVerticalTerrainOffset();
            o.y = Clamp(v, -40.0f, 40.0f);
            e->SetVerticalTerrainOffset(o);
        }
    }
    return RefreshModelControls(lpPage);
}

Result CPluginSystem::OnModelsClick(CGui_Window* lpPage, unsigned long dwID)
{
    CKyr_LevelEditor* e = GetWorld().GetLevelEditor();
    CGui_Button* lpButton = lpPage->GetButton(dwID);
    // The state after the click, which the check boxes store below; 0 if the control is not a
    // button.
    const int bPressed = lpButton && lpButton->GetPressed() ? 1 : 0;
    // Indexed by the button id. Move gives 0, Rotate 1 and Select -1, while Add leaves the gizmo
    // unchanged.
    static const long kGizmo[] = {-2, -2, -2, 0, 1, -1}; // buttons 3, 4, 5; -2 keeps the gizmo
    switch (dwID)
    {
        case 2:
        case 3:
        case 4:
        case 5:
            e->SetCurrentEditMode(dwID - 2);
            if (kGizmo[dwID] != -2)
            {
                // Stored even when there is no controller yet; an existing one is switched at
                // once. The -1 of Select becomes 0xFFFFFFFF here.
                dwGizmoType = static_cast<unsigned long>(kGizmo[dwID]);
                if (lpController)
                    lpController->SetType(dwGizmoType);
            }
            return RefreshModelControls(lpPage);
        case 7:
        case 8:
        case 9:
        case 10:
        // Ids 7 to 11 map to modes 4 to 8, one less than a plain shift from the first group
        // because the title with id 6 lies between them.
        case 11: e->SetCurrentEditMode(dwID - 3); return RefreshModelControls(lpPage);
        // The grid plane moves by one grid size, so a size of 6 takes a plane at height 12 to 6.
        // Changing the size later does not move the plane.
        case 12: GridPlane.kPosition.y -= fGridSize; return RefreshModelControls(lpPage);
        case 13: GridPlane.kPosition.y += fGridSize; return RefreshModelControls(lpPage);
        case 17:
        case 30:
        case 39: return OpenModelsMenu(lpPage, dwID);
        case 19: bGridPlacement = bPressed; break;
        case 20: bEntityPlacement = bPressed; break;
        case 21: bThirdPlacement = bPressed; break;
        case 23: CompositePlacement.Normalize(); break;
        case 24: CompositePlacement.ResetOrientation(); break;
        // The arrows share the code of the key actions, so a click and a key turn by the same
        // step.
        case 27: ExecuteAction_Models(19); break;
        case 29: ExecuteAction_Models(20); break;
        // These four replace the orientation outright, whatever it was, and differ from the
        // arrows, which turn the current one. West faces -x, East +x, South -z and North +z.
        case 31: SetAxes(CompositePlacement, CMath_Vector3(0.0f, 0.0f, 1.0f), CMath_Vector3(-1.0f, 0.0f, 0.0f)); break;
        case 32: SetAxes(CompositePlacement, CMath_Vector3(0.0f, 0.0f, -1.0f), CMath_Vector3(1.0f, 0.0f, 0.0f)); break;
        case 33: SetAxes(CompositePlacement, CMath_Vector3(-1.0f, 0.0f, 0.0f), CMath_Vector3(0.0f, 0.0f, -1.0f)); break;
        case 34: SetAxes(CompositePlacement, CMath_Vector3(1.0f, 0.0f, 0.0f), CMath_Vector3(0.0f, 0.0f, 1.0f)); break;
        // Half a turn about the placement's own right axis: right stays, up and front are
        // reversed. A second click brings the old orientation back, apart from rounding.
        case 35: TurnAxes(CompositePlacement, MatrixAxisRotate(CompositePlacement.kRight, -Pi)); break;
        default: break;
    }
    return Res_Ok;
}

Result CPluginSystem::MessageLoop_Models_Manipulation(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                                      long long)
{
    CGui_Window* lpPage = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpPage)
        return Res_Error;
    const unsigned long dwID = static_cast<unsigned long>(wParam);
    if (uMessage == WM_SIZE)
    {
        // The rows are stacked with gaps of 2. Seven titles of 20 and fourteen rows of 24 add up
        // to 518, so the preview starts at y = 520.
        int y = 2;
        for (const SRow& r : kManipulationRows)
        {
            PlaceRow(lpPage, r, y);
            y += r.iHeight + 2;
        }
        // The preview takes the height that is left. On a page shorter than 522 this is negative;
        // DrawModelPreview returns early when the window has no area.
        Place(lpPage, Manipulation_Preview, 2, y, lpPage->GetWidth() - 4, lpPage->GetHeight() - y - 2);
        lpPage->Redraw();
        return Res_Ok;
    }
    // The id is compared with the three edits first, because ReadModelsEdit treats an id it does
    // not know as the vertical offset.
    if (uMessage == GuiChange && (dwID == Edit_GridSize || dwID == Edit_Angle || dwID == Edit_Offset))
        ReadModelsEdit(lpPage, dwID);
    else if (uMessage == GuiClick)
        OnModelsClick(lpPage, dwID);
    // Returned for handled clicks and changes too; WM_SIZE is the one message answered with
    // Res_Ok.
    return Res_Error;
}

// ---------------------------------------------------------------------------
// The preview

Result CPluginSystem::MessageLoop_Models_Preview(HWND hWnd, unsigned int uMessage, unsigned long long, long long)
{
    switch (uMessage)
    {
        case WM_LBUTTONDOWN:
            // The left button drives the model, the right and middle ones the camera. A drag
            // starts only if neither navigator is capturing, so one mouse movement cannot turn
            // both.
            if (!ModelNavigator.IsCapturing() && !CameraNavigator.IsCapturing())
                ModelNavigator.StartCapture(hWnd, 1);
            return Res_Error;
        case WM_LBUTTONUP: ModelNavigator.EndCapture(); return Res_Error;
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            if (!ModelNavigator.IsCapturing() && !CameraNavigator.IsCapturing())
                CameraNavigator.StartCapture(hWnd, uMessage == WM_RBUTTONDOWN ? 0 : 2);
            return Res_Error;
        case WM_RBUTTONUP:
        case WM_MBUTTONUP: CameraNavigator.EndCapture(); return Res_Error;
        case WM_MOUSEMOVE:
            // Both navigators are updated before the picture is drawn, so it shows the state at
            // this mouse position. The preview is drawn on each move, with or without a drag.
            CameraNavigator.Update();
            ModelNavigator.Update();
            RenderModelPreview();
            return Res_Error;
        case WM_PAINT: {
            // The paint is taken here: the holder's own painting would
            // cover the picture.
            PAINTSTRUCT ps;
            // The pair marks the window as painted. Without it Windows would keep sending
            // WM_PAINT. It comes before the drawing, which presents straight to the window and
            // does not use this device context.
            BeginPaint(hWnd, &ps);
            EndPaint(hWnd, &ps);
            RenderModelPreview();
            return Res_Ok;
        }
        default: return Res_Error;
    }
}

Result CPluginSystem::RenderModelPreview()
{
    // Access to the device is requested last, so the earlier tests can return without a release.
    // If it is refused, this picture is skipped and a later mouse move or paint draws it.
    if (!lpModelPreview || !lpGS || !lpGS->GetDevice() || !lpGS->TryExclusiveDeviceAccess())
        return Res_Error;
    // The preview changes states on the device it shares with the 3D view, so Begin and End
    // enclose the drawing. From here on each way out must release the device access.
    if (StateBlock.Begin() != Res_Ok)
    {
        lpGS->ReleaseExclusiveDeviceAccess();
        return Res_Error;
    }
    // The result is kept so that the state block is ended and the access released whether the
    // drawing succeeded or not, in the reverse order of taking them.
    const Result r = DrawModelPreview(lpModelPreview);
    StateBlock.End();
    lpGS->ReleaseExclusiveDeviceAccess();
    return r;
}

// Draws and presents one picture. The caller must hold exclusive device access and have begun the
// state block, as RenderModelPreview does.
Result CPluginSystem::DrawModelPreview(CGui_Window* lpPreview)
{
    const int w = lpPreview->GetWidth(), h = lpPreview->GetHeight();
    // Tested before the viewport is touched, so this return has nothing to restore.
    if (w <= 0 || h <= 0)
        return Res_Error;
    // Saved for the restore at the end: the viewport belongs to the shared device and is set to
    // the preview's size meanwhile.
    const D3DVIEWPORT9 kOld = lpGS->GetViewport();
    lpGS->SetViewport(static_cast<DWORD>(w), static_cast<DWORD>(h));
    CameraNavigator.Update();
    CGraphics_Camera* lpCamera = CameraNavigator.GetCamera();
    // The camera needs the preview's size before SetupCamera, or the picture would be set up for
    // another window's proportions.
    lpCamera->SetViewport(static_cast<float>(w), static_cast<float>(h));
    lpCamera->SetupCamera();
    ModelNavigator.Update();
    // The background colour has no alpha byte, so an opaque one is added.
    lpGS->Clear(0xFF000000 | PreviewBack);
    CKyr_LevelEditor* e = GetWorld().GetLevelEditor();
    // If the scene cannot begin, the cleared background is still presented and the viewport
    // restored.
    if (lpGS->BeginScene() == Res_Ok)
    {
        CGraphics_Texture* lpBlack = BlackTexture;
        // Drawn at the origin with the orientation of CompositePlacement, so the turn and reset
        // buttons of the page show here.
        e->RenderOffsetCompositeAtPosition(lpCamera, AmbientCubeMap, GetWorld().GetShadowRenderer(),
                                           lpBlack ? lpBlack->GetTexture() : nullptr, CompositePlacement,
                                           CMath_Vector3(0.0f, 0.0f, 0.0f), CMath_Color(0.6f, 0.6f, 0.6f, 1.0f));
        CGraphics_Font* lpFont = OverlayFont;
        CGraphics_SpriteRenderer* sr = lpGS->GetSpriteRenderer();
        // A missing font or sprite renderer costs the file name line alone; the model is already
        // drawn.
        if (sr && lpFont && lpFont->Begin() == Res_Ok)
        {
            // The text goes through the sprite renderer, emptied first and
            // flushed here (the 3D view fills and flushes it per frame).
            sr->Clear();
            // The 3D view's states for its texts: linear filters, no depth
            // writes, blended.
            const unsigned long kStates[][2] = {{10, 10}, {11, 10}, {12, 10}, {8, 0}, {7, 0},
                                                {5, 0},   {4, 0},   {3, 1},   {2, 1}};
            for (const unsigned long* k : kStates)
                sr->SetRenderState(static_cast<CGraphics_SpriteRenderer::RenderDataStates>(k[0]), k[1]);
            SFontData kData;
            kData.dwFlags = FDF_Left;
            kData.Color = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
            wchar_t sz[600];
            // Without a loaded composite the name is an empty text, since a null must not reach
            // the %s.
            _snwprintf(sz, 600, L"File: %s", e->GetCompositeFile() ? e->GetCompositeFile() : L"");
            sz[599] = 0;
            lpFont->Render(10.0f, 5.0f, &kData, sz);
            lpFont->End();
            // Flushed after the font has ended and before EndScene, because the sprites are drawn
            // within the scene.
            sr->Render();
        }
        lpGS->EndScene();
    }
    // Straight through the swap chain: the system's Present would also
    // write a screenshot the 3D view has asked for from this picture.
    RECT kRect = {0, 0, w, h};
    IDirect3DDevice9* d = lpGS->GetDevice();
    // The picture goes to the preview's own window, not to the one the device was made for. The
    // source rectangle is limited to the w by h area drawn above.
    if (IDirect3DSwapChain9* lpChain = lpGS->GetSwapChain())
        lpChain->Present(&kRect, &kRect, lpPreview->GetHwnd(), nullptr, 0);
    else
        d->Present(&kRect, &kRect, lpPreview->GetHwnd(), nullptr);
    lpGS->SetViewport(kOld.X, kOld.Y, kOld.Width, kOld.Height);
    // Counts finished pictures; the early return for an empty window does not reach it.
    ++dwModelPreviewPaints;
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// The Flags page

Result CPluginSystem::InitWindow_Models_Properties(CGui_Window* lpPage)
{
    lpPage->SetBackColor(CMath_Color(PageBack));
    lpPage->SetMessageFunction(PropertiesMessages, this);
    lpModelsProperties = lpPage;
    AddControls(lpPage, kFlagControls, sizeof(kFlagControls) / sizeof(kFlagControls[0]));
    if (CGui_Edit* lpEdit = lpPage->AddEdit(Flags_Name, 0x100F801, 0))
    {
        lpEdit->SetMaxStringLength(60);
        lpEdit->SetTextColor(CMath_Color(0xFF000000));
        lpEdit->SetBackColor(CMath_Color(0xFFFFFF));
        // Written through a "%s" format so that the text itself is not read as a format.
        lpEdit->GetEmptyString().Write(L"%s", L"Enter Entity Name...");
        lpEdit->SetEmptyColor(CMath_Color(0xBCBCBC));
    }
    for (const SFlag& f : kFlags)
        CEngine_Gui::AddCheckBox(lpPage, f.dwID, f.lpCaption, NoIcon, 0, 2);
    // Both updates need lpModelsProperties, set above, and the controls just added; they bring the
    // page in line with the selection as it is now.
    UpdateEntityNameEdit();
    UpdateEntityParameters();
    lpPage->Resize();
    return Res_Ok;
}

Result CPluginSystem::MessageLoop_Models_Properties(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                                    long long)
{
    CGui_Window* lpPage = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpPage)
        return Res_Error;
    if (uMessage == WM_SIZE)
    {
        const int w = lpPage->GetWidth() - 4, iHalf = (w - 2) / 2;
        Place(lpPage, 0, 2, 2, w, 24);
        Place(lpPage, Flags_Name, 2, 28, w, 24);
        Place(lpPage, 2, 2, 54, w, 24);
        // Two columns, filled left to right, with 22 pixels from row to row. Entry 3 goes to the
        // right column at y = 102; the last of the ten rows of boxes starts at 80 + 4 * 22 = 168.
        for (unsigned long i = 0; i < sizeof(kFlags) / sizeof(kFlags[0]); ++i)
            Place(lpPage, kFlags[i].dwID, 2 + (i % 2) * (iHalf + 2), 80 + static_cast<int>(i / 2) * 22,
                  i % 2 ? w - iHalf - 2 : iHalf, 20);
        lpPage->Redraw();
        return Res_Ok;
    }
    CKyr_LevelEditor* e = GetWorld().GetLevelEditor();
    const unsigned long dwID = static_cast<unsigned long>(wParam);
    // With no entity or several selected a typed name is ignored, as the page names a single
    // entity.
    if (uMessage == GuiChange && dwID == Flags_Name && e->GetNumSelectedEntities() == 1)
    {
        CGui_Edit* lpEdit = dynamic_cast<CGui_Edit*>(lpPage->GetControl(Flags_Name));
        e->SetSelectedEntityName(0, lpEdit ? lpEdit->GetText() : L"");
        // Reads the name back from the editor, so the edit shows what was really stored.
        UpdateEntityNameEdit();
    }
    else if (uMessage == GuiClick)
        for (const SFlag& f : kFlags)
            if (f.dwID == dwID)
            {
                CGui_Button* lpButton = lpPage->GetButton(dwID);
                // The button's state after the click is the wanted state of the bit.
                e->SetSelectedEntityFlag(lpButton && lpButton->GetPressed() ? 1 : 0, f.dwBit);
                GetWorld().ForceRefresh();
                // The boxes are set again from the entity's flags. Unless exactly one entity is
                // selected the flags read as 0, and the box just clicked goes back to unchecked.
                UpdateEntityParameters();
            }
    return Res_Error;
}

Result CPluginSystem::UpdateEntityNameEdit()
{
    // May be called before the page exists; it then returns Res_Error and changes nothing.
    CGui_Edit* lpEdit =
        lpModelsProperties ? dynamic_cast<CGui_Edit*>(lpModelsProperties->GetControl(Flags_Name)) : nullptr;
    if (!lpEdit)
        return Res_Error;
    CKyr_LevelEditor* e = GetWorld().GetLevelEditor();
    // An empty text stands for no single selection, and a null name is treated the same way below,
    // since wcscmp must not get a null.
    const wchar_t* lpName = e->GetNumSelectedEntities() == 1 ? e->GetSelectedEntityName(0) : L"";
    if (wcscmp(lpEdit->GetText(), lpName ? lpName : L"") == 0)
        return Res_Ok; // unchanged: no redraw
    lpEdit->SetText(lpName ? lpName : L"");
    lpEdit->Redraw();
    return Res_Ok;
}

Result CPluginSystem::UpdateEntityParameters()
{
    if (!lpModelsProperties)
        return Res_Error;
    CKyr_LevelEditor* e = GetWorld().GetLevelEditor();
    // Flags are shown for a single selected entity; otherwise 0 clears the boxes.
    const unsigned long dwFlags = e->GetNumSelectedEntities() == 1 ? e->GetSelectedEntityFlags() : 0;
    for (const SFlag& f : kFlags)
        if (CGui_Button* lpButton = lpModelsProperties->GetButton(f.dwID))
        {
            // Reduced to 0 or 1 so that it can be compared with GetPressed: a set bit such as
            // 0x800 would not equal 1.
            const int bPressed = (dwFlags & f.dwBit) ? 1 : 0;
            if (lpButton->GetPressed() == bPressed)
                continue; // unchanged: no redraw
            lpButton->SetPressed(bPressed);
            lpButton->Redraw();
        }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// The actions

Result CPluginSystem::ExecuteAction_Models(unsigned long dwAction)
{
    // Handles actions 0 to 22. Res_Error means that this tab does nothing with the action, which
    // holds for 6 to 17 and for numbers above 22.
    if (dwAction > 22)
        return Res_Error;
    if (dwAction <= 5)
        return Res_Ok; // consumed on this tab
    if (dwAction <= 17)
        return Res_Error;
    CKyr_LevelEditor* e = GetWorld().GetLevelEditor();
    switch (dwAction)
    {
        case 18:
            // The entities may change here, the selected one included, so the view and both parts
            // of the Flags page are refreshed afterwards.
            e->EvictInactiveEntities();
            GetWorld().ForceRefresh();
            UpdateEntityNameEdit();
            UpdateEntityParameters();
            break;
        // Turns the placement used for new entities and for the preview, not an entity that is
        // already in the level.
        case 19: TurnAxes(CompositePlacement, MatrixRotateY(fRotationStep)); break;
        case 20: TurnAxes(CompositePlacement, MatrixRotateY(-fRotationStep)); break;
        // Reached by 21 and 22 alone, given the tests above. They go to the previous or next
        // entity of the file named in the grid's current row.
        default: {
            const unsigned long dwRow = GetEntityGridRow();
            // Without a row there is no file to look for. The action still counts as handled and
            // returns Res_Ok.
            if (dwRow == 0xFFFFFFFF)
                break;
            const wchar_t* lpFile = lpEntityGrid->GetCell(1, dwRow);
            if (dwAction == 21)
                e->MoveCameraToPreviousEntity(GetWorld().GetCamera(), lpFile);
            else
                e->MoveCameraToNextEntity(GetWorld().GetCamera(), lpFile);
            break;
        }
    }
    return Res_Ok;
}
