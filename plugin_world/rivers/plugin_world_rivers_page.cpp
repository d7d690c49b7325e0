// The "Rivers" tab's page: the geometry buttons, the current geometry's
// settings (each an edit with a menu button), the node modes, the selected
// node's position and width, "Load..." (rivers.txt of the working folder),
// "Save...", "Render Lines", "Move Time", "Load Material" and the grid of
// geometries. Everything goes to the world data's river editor; the page
// keeps no river state and is rewritten on every refresh.
//
// Sections: tables; building and layout; messages; clicks and menus;
// changes; refreshes.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cwchar>

#include "core_file_saver.h"
#include "core_file_system.h"
#include "core_gui_button.h"
#include "core_gui_edit.h"
#include "core_gui_grid.h"
#include "core_gui_popupmenu.h"
#include "core_gui_scrollbar.h"
#include "core_gui_window.h"
#include "core_system_loglevels.h"
#include "plugin_world.h" // the page is a member of the shell's system object
#include "plugin_world_rivers_editor.h"
#include "ulmex_gui.h"

namespace
{
typedef CPluginSystem P;
typedef CKyr_RiverSystemEditor E;
const unsigned long NoIcon = 0xFFFFFFFF;
const unsigned long CaptionIcon = 267;
const unsigned long MenuIcon = 2;
const unsigned long CellIcon = 560;
const unsigned long EditLength = 30;

// ---------------------------------------------------------------------------
// Tables

enum : unsigned long
{
    // Both messages carry the control's id in wParam; MessageLoop_Rivers passes clicks to
    // OnRiversClick and changes to OnRiversChange.
    GuiClick = WM_USER + 100,
    GuiChange = WM_USER + 106,
    Id_AddGeometry = 1,
    Id_DeleteGeometry = 2,
    Id_RefreshGeometry = 3,
    Id_SegmentsMenu = 7,
    Id_AmplitudeMenu = 10,
    Id_FrequencyMenu = 13,
    // The three node buttons must keep consecutive ids in the order of the editor's Mode_ values,
    // because the mode is computed as id - Id_AddNode. Select Node, for example, gives 17 - 15 =
    // 2, which is Mode_SelectNode.
    Id_AddNode = 15,
    Id_MoveNode = 16,
    Id_SelectNode = 17,
    // The position edits follow the row scheme of AddRow: the X row starts at caption 18, so its
    // edit is 19 and its menu button 20. Y and Z follow three ids further on each time.
    Id_X = 19,
    Id_Y = 22,
    Id_Z = 25,
    Id_WidthCaption = 36,
    Id_Width = 37,
    Id_Load = 38,
    Id_Save = 39,
    Id_RenderLines = 40,
    Id_MoveTime = 41,
    Id_LoadMaterial = 69,
    Id_Grid = 70,
};

enum Format
{
    Format_Unsigned,  // "%u"
    Format_Metres,    // "%.2f m"
    Format_Hertz,     // "%d Hz" of the value rounded down
    Format_Three,     // "%.3f"
    Format_One,       // "%.1f"
};

// Pointers to the editor's per-geometry accessors. They let one loop or one handler serve all the
// float parameters, with the geometry index as the first argument.
typedef Result (E::*FloatSetter)(unsigned long, float);
typedef float (E::*FloatGetter)(unsigned long);

// One parameter row: caption button id (edit + 1, menu button + 2).
struct SParameter
{
    // A row takes three consecutive ids, so a new row needs a free run of three that meets neither
    // another row nor the Id_ values above.
    unsigned long dwID;
    const wchar_t* lpCaption;
    // Shown only while the page is being built: InitWindow_Rivers ends with RefreshRiversControls,
    // which overwrites it with the editor's value.
    const wchar_t* lpInitial;
    // Inclusive bounds for typed values. Menu choices are not clamped, and the pair in the
    // segments row is not read, since OnRiversChange limits the segments to 1 to 10 itself.
    float fMin, fMax;
    Format eFormat;
    FloatSetter fnSet; // null: the segments (unsigned)
    FloatGetter fnGet;
};

// The table drives creation, layout, refresh and parsing of the rows. Its order is the order from
// top to bottom on the page, while the ids decide which row an edit's change belongs to.
const SParameter kParameters[] = {
    {5, L"Segments per Width", L"5", 1.0f, 10.0f, Format_Unsigned, nullptr, nullptr},
    {8, L"Wave Amplitude", L"0.05 m", 0.01f, 0.3f, Format_Metres, &E::SetGeometryWaveAmplitude,
     &E::GetGeometryWaveAmplitude},
    {11, L"Wave Frequency", L"6.0 Hz", 0.01f, 50.0f, Format_Hertz, &E::SetGeometryWaveFrequency,
     &E::GetGeometryWaveFrequency},
    {42, L"Reflection Noise 1", L"0.1 Hz", 0.01f, 20.0f, Format_Three, &E::SetGeometryWaveReflectionMultiplier1,
     &E::GetGeometryWaveReflectionMultiplier1},
    {45, L"Reflection Noise 2", L"1.0", 0.01f, 20.0f, Format_Three, &E::SetGeometryWaveReflectionMultiplier2,
     &E::GetGeometryWaveReflectionMultiplier2},
    {48, L"Reflection Brightness", L"2.0", 1.0f, 10.0f, Format_One, &E::SetGeometryWaveReflectionBrightness,
     &E::GetGeometryWaveReflectionBrightness},
    {51, L"Specular Brightness", L"2.0", 1.0f, 10.0f, Format_One, &E::SetGeometryWaveSpecularBrightness,
     &E::GetGeometryWaveSpecularBrightness},
    {54, L"Specular Power", L"100", 0.1f, 1000.0f, Format_Three, &E::SetGeometryWaveSpecularPower,
     &E::GetGeometryWaveSpecularPower},
    {57, L"Water Color Red", L"0.17", 0.0f, 1.0f, Format_Three, &E::SetGeometryWaveColorR, &E::GetGeometryWaveColorR},
    {60, L"Water Color Green", L"0.28", 0.0f, 1.0f, Format_Three, &E::SetGeometryWaveColorG,
     &E::GetGeometryWaveColorG},
    {63, L"Water Color Blue", L"0.27", 0.0f, 1.0f, Format_Three, &E::SetGeometryWaveColorB, &E::GetGeometryWaveColorB},
    {66, L"Distortion", L"0.02", 0.01f, 1.0f, Format_Three, &E::SetGeometryWaveDistortion,
     &E::GetGeometryWaveDistortion},
};

// The menus: title, items (null: a separator), the value of each item.
struct SMenu
{
    unsigned long dwButton;
    const wchar_t* lpTitle;
    // The two arrays run in parallel and dwCount covers both. A separator takes a slot in each,
    // with an unused 0 as its value, so that the index of a chosen item finds its value directly.
    const wchar_t* const* lpItems;
    const float* lpValues;
    unsigned long dwCount;
};
const wchar_t* const kSegmentItems[] = {L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"10"};
const float kSegmentValues[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const wchar_t* const kAmplitudeItems[] = {L"0.30 m", L"0.25 m", L"0.20 m", L"0.15 m", L"0.10 m", nullptr,
                                          L"0.05 m", L"0.04 m", L"0.03 m", L"0.02 m", L"0.01 m"};
const float kAmplitudeValues[] = {0.30f, 0.25f, 0.20f, 0.15f, 0.10f, 0.0f, 0.05f, 0.04f, 0.03f, 0.02f, 0.01f};
const wchar_t* const kFrequencyItems[] = {
    L"50 Hz", L"45 Hz", L"40 Hz",  L"35 Hz",  L"30 Hz",  L"25 Hz",  L"20 Hz",  L"15 Hz",  nullptr, L"10 Hz",
    L"9 Hz",  L"8 Hz",  L"7 Hz",   L"6 Hz",   L"5 Hz",   L"4 Hz",   L"3 Hz",   L"2 Hz",   L"1 Hz",  nullptr,
    L"0.9 Hz", L"0.8 Hz", L"0.7 Hz", L"0.6 Hz", L"0.5 Hz", L"0.4 Hz", L"0.3 Hz", L"0.2 Hz", L"0.1 Hz"};
const float kFrequencyValues[] = {50, 45, 40, 35, 30, 25, 20, 15, 0, 10,  9,   8,   7,   6,  5,
                                  4,  3,  2,  1,  0,  0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f};
// The counts are written by hand and include the separators: the amplitude menu has 10 choices and
// 1 separator, hence 11, and the frequency menu 27 choices and 2 separators, hence 29. Change them
// together with the arrays.
const SMenu kMenus[] = {
    {Id_SegmentsMenu, L"WIDTH SEGMENTS", kSegmentItems, kSegmentValues, 10},
    {Id_AmplitudeMenu, L"WAVE AMPLITUDE", kAmplitudeItems, kAmplitudeValues, 11},
    {Id_FrequencyMenu, L"WAVE FREQUENCY", kFrequencyItems, kFrequencyValues, 29},
};

// The grid's columns: icon, title, width.
struct SColumn
{
    unsigned long dwIcon;
    const wchar_t* lpTitle;
    unsigned long dwWidth;
};
const SColumn kColumns[] = {{131, L"id", 60},
                            {132, L"number of nodes", 140},
                            {133, L"width", 140},
                            {133, L"amplitude", 140},
                            {133, L"frequency", 140}};

// ---------------------------------------------------------------------------
// Helpers

Result RiversMessages(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    // A plain function has no object of its own, so the system object comes in through lpData, the
    // pointer InitWindow_Rivers registers with SetMessageFunction.
    return lpData ? static_cast<P*>(lpData)->MessageLoop_Rivers(hWnd, uMessage, wParam, lParam) : Res_Error;
}

CGui_Edit* Edit(CGui_Window* lpPage, unsigned long dwID)
{
    // The cast turns an id that belongs to another kind of control into null, so callers have one
    // test for both a missing control and a wrong one.
    return lpPage ? dynamic_cast<CGui_Edit*>(lpPage->GetControl(dwID)) : nullptr;
}

// One edit of the page: black on 0xE1E1E1, at most 30 characters.
CGui_Edit* AddRiverParameterEdit(CGui_Window* lpPage, unsigned long dwID, const wchar_t* lpText)
{
    CGui_Edit* lpEdit = CEngine_Gui::AddEdit(lpPage, dwID);
    if (!lpEdit)
        return nullptr;
    lpEdit->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
    lpEdit->SetBackColor(CMath_Color(0xE1E1E1));
    lpEdit->SetMaxStringLength(EditLength);
    lpEdit->SetText(lpText);
    return lpEdit;
}

void AddRow(CGui_Window* lpPage, unsigned long dwID, const wchar_t* lpCaption, const wchar_t* lpText)
{
    // Uses dwID for the caption, dwID + 1 for the edit and dwID + 2 for the menu button.
    // LayoutRiversPage and ParameterOfEdit depend on the same offsets.
    CEngine_Gui::AddButton(lpPage, dwID, lpCaption, CaptionIcon, 2);
    AddRiverParameterEdit(lpPage, dwID + 1, lpText);
    CEngine_Gui::AddButton(lpPage, dwID + 2, L"", MenuIcon, 2);
}

void SetEditText(CGui_Window* lpPage, unsigned long dwID, const wchar_t* lpText)
{
    if (CGui_Edit* lpEdit = Edit(lpPage, dwID))
    {
        lpEdit->SetText(lpText);
        lpEdit->Redraw();
    }
}

// The value in the page's format.
void FormatValue(wchar_t* sz, size_t n, Format eFormat, float v, unsigned long dwSegments)
{
    // Only Format_Unsigned uses dwSegments and only the other formats use v, so callers pass 0 for
    // the one that does not apply. Hertz are rounded down: 12.7 is written as "12 Hz".
    switch (eFormat)
    {
        case Format_Unsigned: _snwprintf(sz, n, L"%u", static_cast<unsigned int>(dwSegments)); break;
        case Format_Metres: _snwprintf(sz, n, L"%.2f m", static_cast<double>(v)); break;
        case Format_Hertz: _snwprintf(sz, n, L"%d Hz", static_cast<int>(std::floor(v))); break;
        case Format_Three: _snwprintf(sz, n, L"%.3f", static_cast<double>(v)); break;
        case Format_One: _snwprintf(sz, n, L"%.1f", static_cast<double>(v)); break;
    }
    // _snwprintf writes no terminator when the text fills the buffer, so the last character is set
    // to zero here. n must be at least 1.
    sz[n - 1] = 0;
}

// "%f" of the text; false for a text that is not a finite number.
bool ReadFloat(const wchar_t* lpText, float& v)
{
    // Parsing stops at the first character that does not fit a number, so a text with its unit
    // reads back: "0.05 m" gives 0.05. On failure v is left as it was, and callers rely on that to
    // keep the old value.
    float f = 0.0f;
    // NaN has to be refused here because it would pass through Clamp, where both comparisons are
    // false for it. An infinity is let through: the parameter path clamps it to a bound, and the
    // position path tests isfinite itself.
    if (!lpText || swscanf(lpText, L"%f", &f) != 1 || std::isnan(f))
        return false;
    v = f;
    return true;
}

float Clamp(float v, float a, float b) { return v < a ? a : (v > b ? b : v); }

void Place(CGui_Window* lpPage, unsigned long dwID, int x, int y, int w, int h)
{
    // A missing control is skipped, but the caller's y still advances, so the rows below keep
    // their places.
    if (CGui_Window* lpControl = lpPage->GetControl(dwID))
        lpControl->SetPosition(x, y, w, h);
}

// Maps an edit's id back to its row: 9 finds the row with caption id 8, the wave amplitude.
// Caption ids, menu button ids and the position edits find no row and give null.
const SParameter* ParameterOfEdit(unsigned long dwID)
{
    for (const SParameter& p : kParameters)
        if (p.dwID + 1 == dwID)
            return &p;
    return nullptr;
}
} // namespace

// ---------------------------------------------------------------------------
// Building and layout

Result CPluginSystem::InitWindow_Rivers(CGui_Window* lpPage)
{
    if (!lpPage)
        return Res_Error;
    // Registers this object as the lpData that RiversMessages casts back, so the object has to
    // outlive the page's messages.
    lpPage->SetMessageFunction(RiversMessages, this);
    lpRiversPage = lpPage;
    CEngine_Gui::AddTitle(lpPage, 0, L"Geometry Mode", NoIcon, 2);
    CEngine_Gui::AddButton(lpPage, Id_AddGeometry, L"Add Geometry", NoIcon, 2);
    CEngine_Gui::AddButton(lpPage, Id_DeleteGeometry, L"Delete Geometry", NoIcon, 2);
    CEngine_Gui::AddButton(lpPage, Id_RefreshGeometry, L"Refresh Geometry", NoIcon, 2);
    CEngine_Gui::AddTitle(lpPage, 4, L"Geometry Parameters", NoIcon, 2);
    for (const SParameter& p : kParameters)
        AddRow(lpPage, p.dwID, p.lpCaption, p.lpInitial);
    CEngine_Gui::AddTitle(lpPage, 14, L"Node Mode", NoIcon, 2);
    CEngine_Gui::AddButton(lpPage, Id_AddNode, L"Add Node", 193, 2);
    CEngine_Gui::AddButton(lpPage, Id_MoveNode, L"Move Node", 311, 2);
    CEngine_Gui::AddButton(lpPage, Id_SelectNode, L"Select Node", 58, 2);
    CEngine_Gui::AddButton(lpPage, Id_WidthCaption, L"Width At Node", 235, 2);
    // The slider counts hundredths of the width: 100 stands for 1.00, the width AddNode gives a
    // new node, and the range 10 to 1000 for 0.1 to 10.
    if (CGui_Slider* lpSlider = CEngine_Gui::AddSlider(lpPage, Id_Width, 10, 1000, 100, 2))
        lpSlider->SetDataUpper(100);
    const wchar_t* const kAxes[] = {L"X", L"Y", L"Z"};
    // Builds six rows with the caption ids 18, 21, 24 and 27, 30, 33. The last one is 18 + 1 * 9 +
    // 2 * 3 = 33, whose menu button 35 ends just below Id_WidthCaption.
    for (unsigned long dwBlock = 0; dwBlock < 2; ++dwBlock)
        for (unsigned long a = 0; a < 3; ++a)
            AddRow(lpPage, 18 + dwBlock * 9 + a * 3, kAxes[a], L"");
    CEngine_Gui::AddButton(lpPage, Id_Load, L"Load...", 8, 2);
    CEngine_Gui::AddButton(lpPage, Id_Save, L"Save...", 9, 2);
    CEngine_Gui::AddCheckBox(lpPage, Id_RenderLines, L"Render Lines", NoIcon, 0, 2);
    CEngine_Gui::AddCheckBox(lpPage, Id_MoveTime, L"Move Time", NoIcon, 1, 2);
    lpRiversGrid = lpPage->AddGrid(Id_Grid, 0x1007901, 0);
    if (lpRiversGrid)
    {
        lpRiversGrid->SetTextColor(CMath_Color(0.0f, 0.0f, 0.0f, 1.0f));
        lpRiversGrid->SetBackColor(CMath_Color(0xFFFFFF));
        lpRiversGrid->SetRowRenderCallback(StandardGridRowRenderCallback, this);
        lpRiversGrid->SetLeftOffset(32);
        // The columns must be in the order in which RefreshGrid_Rivers fills the cells, since
        // cells are matched to columns by position alone.
        for (const SColumn& c : kColumns)
            lpRiversGrid->AddColumn(c.dwIcon, c.lpTitle, c.lpTitle, c.dwWidth);
        RefreshGrid_Rivers();
    }
    CEngine_Gui::AddButton(lpPage, Id_LoadMaterial, L"Load Material", 8, 2);
    // Replaces the initial texts with the editor's state. While there is no current geometry the
    // getters answer 0, so the rows then show zeros.
    RefreshRiversControls(lpPage);
    lpPage->Resize();
    return Res_Ok;
}

// Places the controls from top to bottom with a running y, which the three lambdas share by
// reference and advance. The order of the calls therefore is the order on the page. It runs on
// each WM_SIZE and sets absolute positions, so repeating it is harmless.
Result CPluginSystem::LayoutRiversPage(CGui_Window* lpPage)
{
    // The left column spans x 5 to 361. Three thirds of 116 with gaps of 2 start at 5, 123 and 241
    // and end at 357.
    const int Full = 356, Third = 116;
    int y = 2;
    auto Title = [&](unsigned long dwID) {
        Place(lpPage, dwID, 5, y, Full, 20);
        y += 22;
    };
    auto Three = [&](unsigned long a, unsigned long b, unsigned long c) {
        Place(lpPage, a, 5, y, Third, 24);
        Place(lpPage, b, 123, y, Third, 24);
        Place(lpPage, c, 241, y, Third, 24);
        y += 26;
    };
    // The parts of a row meet the column's right edge: 5 + 177 = 182, 184 + 145 = 329 and 331 + 30
    // = 361. A height of 20 and a gap of 2 give the step of 22.
    auto Row = [&](unsigned long dwID) {
        Place(lpPage, dwID, 5, y, 177, 20);
        Place(lpPage, dwID + 1, 184, y, 145, 20);
        Place(lpPage, dwID + 2, 331, y, 30, 20);
        y += 22;
    };
    Title(0);
    Three(Id_AddGeometry, Id_DeleteGeometry, Id_RefreshGeometry);
    Title(4);
    for (const SParameter& p : kParameters)
        Row(p.dwID);
    Title(14);
    Three(Id_AddNode, Id_MoveNode, Id_SelectNode);
    Place(lpPage, Id_WidthCaption, 5, y, Third, 20);
    Place(lpPage, Id_Width, 123, y, 238, 20);
    y += 22;
    for (unsigned long dwID = 18; dwID <= 33; dwID += 3)
        Row(dwID);
    Place(lpPage, Id_RenderLines, 5, y, Full, 20);
    y += 22;
    Place(lpPage, Id_LoadMaterial, 5, y, Full, 20);
    // The grid takes the space to the right of the column. Starting at 365 with the width less 367
    // leaves a margin of 2 on the right, and the height less 4 leaves 2 above and below.
    Place(lpPage, Id_Grid, 365, 2, lpPage->GetWidth() - 367, lpPage->GetHeight() - 4);
    lpPage->Redraw();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Messages

Result CPluginSystem::MessageLoop_Rivers(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long)
{
    CGui_Window* lpPage = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpPage)
        return Res_Error;
    if (uMessage == WM_SIZE)
        return LayoutRiversPage(lpPage);
    // A plain cast would cut a 64-bit wParam down to its low half, so that 0x100000001 would count
    // as id 1 and add a geometry. Such values become 0xFFFFFFFF instead, which matches no control
    // here.
    const unsigned long dwID = wParam > 0xFFFFFFFFull ? 0xFFFFFFFF : static_cast<unsigned long>(wParam);
    if (uMessage == GuiClick)
        OnRiversClick(dwID);
    else if (uMessage == GuiChange)
        OnRiversChange(dwID);
    else
        return Res_Error;
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Clicks and menus

Result CPluginSystem::OnRiversClick(unsigned long dwID)
{
    // Cases that break share the refresh of grid and controls at the end; the others return on
    // their own because they need less, or have already refreshed.
    CWorldData& w = GetWorld();
    CKyr_RiverSystemEditor* e = w.GetRiverSystemEditor();
    CGui_Window* lpPage = lpRiversPage;
    // Needed for the check boxes only. It is null for an id that is not a button, and the check
    // box cases then count as not pressed.
    CGui_Button* lpButton = lpPage ? dynamic_cast<CGui_Button*>(lpPage->GetControl(dwID)) : nullptr;
    switch (dwID)
    {
        case Id_AddGeometry: e->AddGeometry(); break;
        // Without a current geometry the index is not below the count, so the editor refuses the
        // deletion and the refresh below shows an unchanged list.
        case Id_DeleteGeometry: e->DeleteGeometry(e->GetCurrentGeometry()); break;
        case Id_RefreshGeometry: break;
        case Id_SegmentsMenu:
        case Id_AmplitudeMenu:
        case Id_FrequencyMenu: return RiversMenu(dwID);
        case Id_AddNode:
        case Id_MoveNode:
        case Id_SelectNode:
            // Setting the mode also deselects the node, even when the mode stays the same, so the
            // controls are rewritten to clear the position edits as well as to move the highlight.
            // The grid shows neither and is left alone.
            e->SetEditMode(dwID - Id_AddNode);
            return RefreshRiversControls(lpPage);
        case Id_Load:
            // The name is relative, so it is looked up in the process's current directory. The
            // load replaces the geometries without telling the editor, whose indices stay as they
            // were and are checked against the new counts when used.
            w.GetRiverSystem()->LoadFromFile(L"rivers.txt", nullptr);
            RefreshRiversControls(lpPage);
            return RefreshGrid_Rivers();
        case Id_Save:
            // The rivers reach the disk with the level (level.rivers).
            w.SetRenderGlowOfScriptedEntities(1);
            return RefreshRiversControls(lpPage);
        case Id_RenderLines: {
            const int bOn = lpButton && lpButton->GetPressed() ? 1 : 0;
            e->SetRenderLines(bOn);
            // The helper lines and the river system's own rendering alternate: switching the lines
            // on switches the rivers off, and the other way round.
            w.SetRenderRiverSystem(bOn ? 0 : 1);
            return Res_Ok;
        }
        case Id_MoveTime: bMoveTime = lpButton && lpButton->GetPressed() ? 1 : 0; return Res_Ok;
        case Id_LoadMaterial: {
            // Only files below the working folder: the path kept is the
            // part inside it.
            wchar_t szPath[CFile_System::BufferSize] = L"";
            wchar_t szFolder[MAX_PATH] = L"";
            // Read before the dialog opens, because a Windows file dialog can change the current
            // directory while the user browses.
            GetCurrentDirectoryW(MAX_PATH, szFolder);
            HWND hOwner = lpPage ? lpPage->GetHwnd() : nullptr;
            // A dialog that yields no name is an ordinary outcome, not an error: the geometry
            // keeps its material and the click still answers Res_Ok.
            if (CFile_System::GetLoadName(L"Open Material", L"material", L"materials", hOwner, szPath, 1) != Res_Ok)
                return Res_Ok;
            if (const wchar_t* lpInside = CFile_System::GetPathInFolder(szPath, szFolder))
                e->LoadGeometryMaterial(e->GetCurrentGeometry(), lpInside);
            return Res_Ok;
        }
        default: return Res_Ok;
    }
    RefreshGrid_Rivers();
    return RefreshRiversControls(lpPage);
}

// Opens the menu that belongs to the button and blocks until it closes, then writes the chosen
// value into the current geometry and refreshes the page. A dismissed menu changes nothing and
// answers Res_Ok.
Result CPluginSystem::RiversMenu(unsigned long dwID)
{
    const SMenu* m = nullptr;
    for (const SMenu& k : kMenus)
        if (k.dwButton == dwID)
            m = &k;
    CGui_Window* lpButton = lpRiversPage ? lpRiversPage->GetControl(dwID) : nullptr;
    CGui_PopupMenu kMenu;
    if (!m || !lpButton || kMenu.Create(lpRiversPage, m->lpTitle) != Res_Ok)
        return Res_Error;
    // The item's id is its index in the arrays, with separators counted. In the amplitude menu
    // "0.05 m" follows the separator at 5, so it has id 6, and lpValues[6] is 0.05.
    for (unsigned long i = 0; i < m->dwCount; ++i)
        if (m->lpItems[i])
            kMenu.AddItem(m->lpItems[i], nullptr, i, NoIcon, 0);
        else
            kMenu.AddSeparator();
    RECT k;
    // The screen rectangle of the button makes the menu drop down from its lower left corner.
    GetWindowRect(lpButton->GetHwnd(), &k);
    const unsigned long dwChoice = kMenu.Open(k.left, k.bottom, 2);
    kMenu.Destroy();
    // Checked before the choice is used as an index: a dismissed menu, a number past the arrays
    // and a separator's slot all end here.
    if (dwChoice == CGui_PopupMenu::Dismissed || dwChoice >= m->dwCount || !m->lpItems[dwChoice])
        return Res_Ok;
    CKyr_RiverSystemEditor* e = GetWorld().GetRiverSystemEditor();
    const unsigned long g = e->GetCurrentGeometry();
    const float v = m->lpValues[dwChoice];
    // No clamping is needed, as the menu values lie within the ranges in kParameters. The segment
    // values are small whole numbers, so the cast to unsigned is exact.
    if (dwID == Id_SegmentsMenu)
        e->SetGeometryNumberOfSegments(g, static_cast<unsigned long>(v));
    else if (dwID == Id_AmplitudeMenu)
        e->SetGeometryWaveAmplitude(g, v);
    else
        e->SetGeometryWaveFrequency(g, v);
    RefreshRiversControls(lpRiversPage);
    return RefreshGrid_Rivers();
}

// ---------------------------------------------------------------------------
// Changes

Result CPluginSystem::OnRiversChange(unsigned long dwID)
{
    CKyr_RiverSystemEditor* e = GetWorld().GetRiverSystemEditor();
    CGui_Window* lpPage = lpRiversPage;
    const unsigned long g = e->GetCurrentGeometry();
    // A row number is a geometry index, because RefreshGrid_Rivers adds the rows in index order.
    // ActivateGeometry checks the range and deselects the node, so the position edits are
    // rewritten along with the parameters.
    if (dwID == Id_Grid)
    {
        if (lpRiversGrid)
            e->ActivateGeometry(lpRiversGrid->GetSelectedRow());
        return RefreshRiversControls(lpPage);
    }
    if (dwID == Id_Width)
    {
        CGui_Slider* lpSlider = lpPage ? dynamic_cast<CGui_Slider*>(lpPage->GetControl(dwID)) : nullptr;
        // The reverse of the slider's scale: position 250 sets width 2.5. The grid shows no node
        // widths, so nothing is refreshed.
        if (lpSlider)
            e->SetSelectedNodeWidth(static_cast<float>(lpSlider->GetDataUpper()) * 0.01f);
        return Res_Ok;
    }
    CGui_Edit* lpEdit = Edit(lpPage, dwID);
    // The empty text stands in for a missing edit; it holds no number, so the parsing below fails
    // and leaves the values unchanged.
    const wchar_t* lpText = lpEdit ? lpEdit->GetText() : L"";
    wchar_t sz[64];
    if (dwID == Id_X || dwID == Id_Y || dwID == Id_Z)
    {
        // The editor takes a whole position, so the current one is read first and one component
        // replaced. Typing 5 for Y at (1, 2, 3) writes (1, 5, 3).
        CMath_Vector3 p = e->GetSelectedNodePosition();
        float* lpComponent = dwID == Id_X ? &p.x : (dwID == Id_Y ? &p.y : &p.z);
        float v = *lpComponent;
        // ReadFloat lets an infinity pass and no Clamp follows on this path, so isfinite has to
        // keep it out of the node's position.
        if (ReadFloat(lpText, v) && std::isfinite(v))
            *lpComponent = v;
        e->SetSelectedNodePosition(p);
        if (Log)
            Log->Write(Log_Normal, L"set vertex to: %f %f %f", static_cast<double>(p.x), static_cast<double>(p.y),
                       static_cast<double>(p.z));
        FormatValue(sz, 64, Format_Three, *lpComponent, 0);
        SetEditText(lpPage, dwID, sz);
        return RefreshGrid_Rivers();
    }
    const SParameter* lpParameter = ParameterOfEdit(dwID);
    if (!lpParameter)
        return Res_Ok;
    // A null setter marks the segments row, which holds an unsigned count and cannot use the float
    // accessors.
    if (!lpParameter->fnSet)
    {
        unsigned int n = 0;
        // Typing 0 stores 1 and typing 25 stores 10. A negative number wraps to a huge unsigned
        // value under "%u" and so ends at 10 too. Text that does not start with a number changes
        // nothing.
        if (swscanf(lpText, L"%u", &n) == 1)
            e->SetGeometryNumberOfSegments(g, n == 0 ? 1 : (n > 10 ? 10 : n));
        FormatValue(sz, 64, Format_Unsigned, 0.0f, e->GetGeometryNumberOfSegments(g));
    }
    else
    {
        // A text that is not a number keeps the value it had.
        float v = (e->*lpParameter->fnGet)(g);
        // Typing "0.5" as the amplitude is clamped to 0.3, and the edit then shows "0.30 m".
        if (ReadFloat(lpText, v))
            (e->*lpParameter->fnSet)(g, Clamp(v, lpParameter->fMin, lpParameter->fMax));
        // The value is read back from the editor rather than taken from the text, so the edit
        // shows what is stored, also after a refused or clamped entry.
        FormatValue(sz, 64, lpParameter->eFormat, (e->*lpParameter->fnGet)(g), 0);
    }
    SetEditText(lpPage, dwID, sz);
    return RefreshGrid_Rivers();
}

// ---------------------------------------------------------------------------
// Refreshes

Result CPluginSystem::RefreshGrid_Rivers()
{
    // Calls before the grid exists, or after its creation failed, do nothing and still count as
    // success.
    if (!lpRiversGrid)
        return Res_Ok;
    CKyr_RiverSystemEditor* e = GetWorld().GetRiverSystemEditor();
    lpRiversGrid->Clear();
    const unsigned long n = e->GetNumGeometry();
    for (unsigned long i = 0; i < n; ++i)
    {
        CGui_Grid::SRow* lpRow = lpRiversGrid->AddRow();
        if (!lpRow)
            break;
        // One buffer per entry of kColumns, in the same order; a new column needs a change in both
        // places. The column titled "width" shows the segments per width, not a node's width.
        wchar_t sz[5][64];
        _snwprintf(sz[0], 64, L"%d", static_cast<int>(i));
        _snwprintf(sz[1], 64, L"%d", static_cast<int>(e->GetNumNodes(i)));
        _snwprintf(sz[2], 64, L"%d", static_cast<int>(e->GetGeometryNumberOfSegments(i)));
        _snwprintf(sz[3], 64, L"%f m", static_cast<double>(e->GetGeometryWaveAmplitude(i)));
        _snwprintf(sz[4], 64, L"%d Hz", static_cast<int>(std::floor(e->GetGeometryWaveFrequency(i))));
        // The cells are appended in buffer order, which puts each text under its column. The
        // terminator is set first because _snwprintf leaves it out when a text fills the buffer.
        for (auto& s : sz)
        {
            s[63] = 0;
            if (CGui_Grid::SCell* lpCell = lpRow->kCells.Add())
            {
                lpCell->kText.Write(L"%s", s);
                lpCell->dwIcon = CellIcon;
            }
        }
    }
    // With no current geometry the index is 0xFFFFFFFF, and after a load it may lie past a shorter
    // list. In both cases no row is selected.
    if (e->GetCurrentGeometry() < n)
        lpRiversGrid->SetSelectedRow(e->GetCurrentGeometry());
    lpRiversGrid->Resize();
    lpRiversGrid->ForceRedraw();
    return Res_Ok;
}

// Copies the editor's mode, parameters and selected position into the controls. It only reads from
// the editor, so it may be called after any operation, including one that was refused.
Result CPluginSystem::RefreshRiversControls(CGui_Window* lpPage)
{
    if (!lpPage)
        return Res_Ok;
    CKyr_RiverSystemEditor* e = GetWorld().GetRiverSystemEditor();
    // Relies on the button ids and the modes running in the same order, so that button Id_AddNode
    // + m stands for mode m and just the active one is highlighted.
    for (unsigned long m = 0; m < 3; ++m)
        CEngine_Gui::SetBackground(lpPage, Id_AddNode + m, e->GetEditMode() == m ? 1 : 0, 2);
    const unsigned long g = e->GetCurrentGeometry();
    wchar_t sz[64];
    for (const SParameter& p : kParameters)
    {
        // The getters answer 0 without a valid geometry.
        FormatValue(sz, 64, p.eFormat, p.fnGet ? (e->*p.fnGet)(g) : 0.0f, e->GetGeometryNumberOfSegments(g));
        SetEditText(lpPage, p.dwID + 1, sz);
    }
    // The position is zero when no node is selected, so the three edits then read "0.000".
    const CMath_Vector3 v = e->GetSelectedNodePosition();
    const float c[3] = {v.x, v.y, v.z};
    const unsigned long kEdits[3] = {Id_X, Id_Y, Id_Z};
    for (int i = 0; i < 3; ++i)
    {
        FormatValue(sz, 64, Format_Three, c[i], 0);
        SetEditText(lpPage, kEdits[i], sz);
    }
    return Res_Ok;
}
