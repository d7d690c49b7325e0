// The "Terrain Editing" tab: its window with two tab controls, the left
// pages "Modify" (history, rendering, brush, brush types), "Layers" (layer
// optimisation and order) and "Camera" (field of view and position), the
// right page "Layers", and the terrain actions that buttons and keys share.
//
// Sections: tables; the tab window; the Modify page; the actions; the left
// Layers page; the Camera page. The right page is in
// plugin_world_terrain_layerpage.cpp.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cwchar>

#include "core_graphics_camera.h"
#include "core_gui_button.h"
#include "core_gui_edit.h"
#include "core_gui_popupmenu.h"
#include "core_gui_scrollbar.h"
#include "core_gui_tab.h"
#include "core_gui_window.h"
#include "plugin_world.h" // the pages are members of the shell's system object
#include "kyr_editor_plugin_pages.h"
#include "plugin_world_terraineditor.h"
#include "ulmex_gui.h"

namespace
{
typedef CPluginSystem P;
const unsigned long PageBack = 0xBEBEBE;
const unsigned long NoIcon = 0xFFFFFFFF;
const float Pi = 3.14159265358979f;

// ---------------------------------------------------------------------------
// Tables

enum Kind
{
    Title,
    Button,
    Static,
    Check,
    Slider,
};

// One control of a page table. dwID is both the page's name for the control and the value that
// comes back in wParam, so a number changed here must also change in the row tables, the ID
// constants and the message loops below.
struct SControl
{
    unsigned long dwID;
    Kind eKind;
    const wchar_t* lpCaption;
    unsigned long dwIcon;
    int iMin, iMax, iValue; // sliders; check boxes: iValue is the state
};

// Slider numbers are hundredths: OnModifySlider multiplies by 0.01, so -1500 to 4000 means -15 to
// 40, the same range the editor clamps heights to, and 100 to 1000 means a radius of 1 to 10. The
// start values match the defaults in the editor's constructor (radius 5, height 1, sharpness 0,
// opacity 1, water 0), so change both together or the page shows settings the brush does not have.
const SControl kModifyControls[] = {
    {0, Title, L"History", NoIcon, 0, 0, 0},
    {1, Button, L"Undo", 60, 0, 0, 0},
    {2, Button, L"Redo", 59, 0, 0, 0},
    {3, Title, L"Rendering", NoIcon, 0, 0, 0},
    {4, Button, L"Wired", 196, 0, 0, 0},
    {5, Button, L"Full", 27, 0, 0, 0},
    {6, Button, L"Low Resolution Terrain", 180, 0, 0, 0},
    {7, Button, L"High Resolution Terrain", 196, 0, 0, 0},
    {8, Static, L"Render Single Sector", 248, 0, 0, 0},
    {9, Check, L"", NoIcon, 0, 0, 0},
    {10, Static, L"Render Water Plane", 269, 0, 0, 0},
    {11, Check, L"", NoIcon, 0, 0, 1},
    {12, Static, L"Water Height", 235, 0, 0, 0},
    {13, Slider, nullptr, NoIcon, -1500, 4000, 0},
    {14, Title, L"Terrain Brush", NoIcon, 0, 0, 0},
    {15, Static, L"Brush Shape", 271, 0, 0, 0},
    {16, Button, L"-", NoIcon, 0, 0, 0},
    {17, Static, L"Brush Radius", 273, 0, 0, 0},
    {18, Slider, nullptr, NoIcon, 100, 1000, 500},
    {19, Static, L"Brush Height", 239, 0, 0, 0},
    {20, Slider, nullptr, NoIcon, -1500, 4000, 100},
    {21, Static, L"Brush Sharpness", 272, 0, 0, 0},
    {22, Slider, nullptr, NoIcon, 0, 100, 0},
    {23, Static, L"Brush Opacity", 272, 0, 0, 0},
    {24, Slider, nullptr, NoIcon, 0, 100, 100},
    {25, Static, L"Brush Drag", 58, 0, 0, 0},
    {26, Check, L"", NoIcon, 0, 0, 0},
    {27, Title, L"Terrain Editing", NoIcon, 0, 0, 0},
    {28, Button, L"Raise Terrain", 239, 0, 0, 0},
    {29, Button, L"Lower Terrain", 236, 0, 0, 0},
    {30, Button, L"Set Height To Absolute", 235, 0, 0, 0},
    {31, Button, L"Smooth Terrain", 234, 0, 0, 0},
    {32, Button, L"Add Noise", 316, 0, 0, 0},
    {33, Button, L"Pick Height", 314, 0, 0, 0},
    {34, Title, L"Layer Painting", NoIcon, 0, 0, 0},
    {35, Button, L"Paint", 315, 0, 0, 0},
    {36, Button, L"Erase", 319, 0, 0, 0},
    {37, Button, L"Fill Layer", 318, 0, 0, 0},
    {38, Button, L"Erase Layer", 317, 0, 0, 0},
    {39, Button, L"Erase All Layers", 437, 0, 0, 0},
    {40, Button, L"Paint And Erase Above", 314, 0, 0, 0},
};

const SControl kLayersControls[] = {
    {0, Title, L"Optimization", NoIcon, 0, 0, 0},
    {1, Button, L"Optimize Layers", 367, 0, 0, 0},
    {2, Button, L"Optimize Layer Content", 368, 0, 0, 0},
    {3, Title, L"Layer Manipulation", NoIcon, 0, 0, 0},
    {4, Button, L"Move Layer Up", 239, 0, 0, 0},
    {5, Button, L"Move Layer Down", 236, 0, 0, 0},
};

// IDs 7, 9 and 11 are left free here on purpose: they belong to the three edit fields, which
// InitWindow_Terrain_Modify_Camera adds itself because AddControls has no kind for them.
const SControl kCameraControls[] = {
    {0, Title, L"Camera Settings", NoIcon, 0, 0, 0},
    {1, Button, L"Camera FOV", 270, 0, 0, 0},
    {2, Slider, nullptr, NoIcon, 0, 100, 0},
    {3, Check, L"Lock To Terrain", NoIcon, 0, 0, 0},
    {4, Button, L"Refresh Terrain Physics", NoIcon, 0, 0, 0},
    {5, Title, L"Camera Position", NoIcon, 0, 0, 0},
    {6, Button, L"X", 270, 0, 0, 0},
    {8, Button, L"Y", 270, 0, 0, 0},
    {10, Button, L"Z", 270, 0, 0, 0},
};

// A layout row: y, the left id, the right id (-1: a title across the page).
struct SRow
{
    int y;
    long iLeft, iRight;
};

// The Modify page's rows, one every 26 pixels.
const long kModifyRows[][2] = {{0, -1},  {1, 2},   {3, -1},  {4, 5},   {6, 7},   {8, 9},   {10, 11},
                               {12, 13}, {14, -1}, {15, 16}, {17, 18}, {19, 20}, {21, 22}, {23, 24},
                               {25, 26}, {27, -1}, {28, 29}, {30, 31}, {32, 33}, {34, -1}, {35, 36},
                               {37, 38}, {39, 40}};
const SRow kLayersRows[] = {{2, 0, -1}, {28, 1, 2}, {54, 3, -1}, {80, 4, 5}};
const SRow kCameraRows[] = {{2, 0, -1},  {31, 1, 2},   {57, 3, 4},  {86, 5, -1},
                            {115, 6, 7}, {141, 8, 9}, {167, 10, 11}};

// The index is the shape number: the popup menu uses it as item ID and passes it to
// SetTerrainBrushShape. The height brush works only with shape 0, so a new name here also needs
// support in _Edit_Modify.
const wchar_t* const kShapeNames[] = {L"Circle"};
const wchar_t* const kCameraHints[] = {L"Camera X", L"Camera Y", L"Camera Z"};

// The two messages the pages react to, with the control ID in wParam, followed by the IDs that the
// code addresses by name. The ID values repeat those in the control tables and must stay equal to
// them.
enum : unsigned long
{
    GuiClick = WM_USER + 100,
    GuiChange = WM_USER + 106,
    Modify_SingleSector = 9,
    Modify_WaterPlane = 11,
    Modify_Shape = 16,
    Modify_BrushDrag = 26,
    Camera_Fov = 2,
    Camera_Lock = 3,
    Camera_Physics = 4,
    // The edits take every second ID from here, each beside its button: 7 + 2 * i gives 7, 9 and
    // 11, and (ID - 7) / 2 leads back to the coordinate, so 9 is 1, the y value.
    Camera_FirstEdit = 7,
};

// Creates the controls in table order. Only sliders use the range, only sliders and check boxes
// use iValue, and a slider's caption and icon are never passed on, which is why its caption can be
// null.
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
            case Check: CEngine_Gui::AddCheckBox(lpPage, c.dwID, c.lpCaption, c.dwIcon, c.iValue, 2); break;
            case Slider: CEngine_Gui::AddSlider(lpPage, c.dwID, c.iMin, c.iMax, c.iValue, 2); break;
        }
    }
}

// Positions one control by ID. A negative ID or a control that does not exist is skipped, so a
// page whose control could not be created still lays out the rest.
void Place(CGui_Window* lpPage, long iID, int x, int y, int w, int h)
{
    if (iID < 0)
        return;
    if (CGui_Window* lpControl = lpPage->GetControl(static_cast<unsigned long>(iID)))
        lpControl->SetPosition(x, y, w, h);
}

// A title across the page, or a pair at 2 and half + 4, 24 high.
void PlaceRow(CGui_Window* lpPage, const SRow& r)
{
    // The 6 pixels are the left margin, the gap and the right margin, 2 each. At width 364 a half
    // is 179: the left control covers 2 to 181, the right one 183 to 362, and a title also ends at
    // 362.
    const int w = lpPage->GetWidth(), iHalf = (w - 6) / 2;
    if (r.iRight < 0)
        Place(lpPage, r.iLeft, 2, r.y, w - 4, 24);
    else
    {
        Place(lpPage, r.iLeft, 2, r.y, iHalf, 24);
        Place(lpPage, r.iRight, iHalf + 4, r.y, iHalf, 24);
    }
}

// The row count comes from the array type, so a table can grow without a second number to
// maintain. The page is redrawn once, after every row has its place. The Modify page does not use
// this, because it computes its y values from the row index.
template <size_t N> Result LayOut(CGui_Window* lpPage, const SRow (&kRows)[N])
{
    for (const SRow& r : kRows)
        PlaceRow(lpPage, r);
    lpPage->Redraw();
    return Res_Ok;
}

// The slider's current position, or 0 when the control is missing or is not a slider; the
// dynamic_cast gives null in both cases.
int SliderValue(CGui_Window* lpPage, unsigned long dwID)
{
    CGui_Slider* lpSlider = dynamic_cast<CGui_Slider*>(lpPage->GetControl(dwID));
    return lpSlider ? lpSlider->GetDataUpper() : 0;
}

// The page adapters: nothing without a plug-in object.
#define TERRAIN_ADAPTER(Name, Member)                                                                                  \
    Result Name(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)            \
    {                                                                                                                  \
        return lpData ? static_cast<P*>(lpData)->Member(hWnd, uMessage, wParam, lParam) : Res_Error;                  \
    }
// Each adapter is a plain function that the window can store, and it leads back to the member
// through lpData. The cast from void* is valid only because SetMessageFunction is given this from
// a CPluginSystem member; a pointer to another type must not be registered with these functions.
TERRAIN_ADAPTER(TerrainMessages, MessageLoop_Terrain)
TERRAIN_ADAPTER(ModifyMessages, MessageLoop_Terrain_Modify)
TERRAIN_ADAPTER(LayersMessages, MessageLoop_Terrain_Modify_Layers)
TERRAIN_ADAPTER(CameraMessages, MessageLoop_Terrain_Modify_Camera)
#undef TERRAIN_ADAPTER

// "%f" of the text into v; 0 for no number, a number that is not finite,
// or one that overflows a float.
bool ReadCoordinate(const wchar_t* lpText, float& v)
{
    // Parsing goes into a local, so v keeps its old value on every failure. Empty text does not
    // give the one conversion asked for and fails. Text after a number is ignored: "12abc" reads
    // as 12. The words "inf" and "nan" do convert, and isfinite turns them away.
    float f = 0.0f;
    if (!lpText || swscanf(lpText, L"%f", &f) != 1 || !std::isfinite(f))
        return false;
    v = f;
    return true;
}

float Clamp(float v, float a, float b) { return v < a ? a : (v > b ? b : v); }
} // namespace

// ---------------------------------------------------------------------------
// The tab window

Result CPluginSystem::InitWindow_Terrain(CGui_Window* lpWindow)
{
    // The message function is set before any tab is added, so that messages arriving during set-up
    // already reach MessageLoop_Terrain. Each tab control or page that cannot be created is
    // skipped and the others are still built.
    lpWindow->SetMessageFunction(TerrainMessages, this);
    lpWindow->SetBackColor(CMath_Color(PageBack));
    if (CGui_Tab* lpLeft = AddPageTab(lpWindow, 0))
    {
        if (CGui_Window* p = lpLeft->AddTab(L"Modify", 21, 1))
            InitWindow_Terrain_Modify(p);
        if (CGui_Window* p = lpLeft->AddTab(L"Layers", 21, 1))
            InitWindow_Terrain_Modify_Layers(p);
        if (CGui_Window* p = lpLeft->AddTab(L"Camera", 21, 1))
            InitWindow_Terrain_Modify_Camera(p);
        lpLeft->ActivateTab(0);
    }
    if (CGui_Tab* lpRight = AddPageTab(lpWindow, 1))
    {
        if (CGui_Window* p = lpRight->AddTab(L"Layers", 21, 1))
            InitWindow_Terrain_Layers(p);
        lpRight->ActivateTab(0);
    }
    RefreshControls(lpWindow);
    lpWindow->Resize();
    return Res_Ok;
}

// Answers WM_SIZE only, by dividing the window between the two tab controls; the pages inside have
// message loops of their own.
Result CPluginSystem::MessageLoop_Terrain(HWND hWnd, unsigned int uMessage, unsigned long long, long long)
{
    CGui_Window* lpWindow = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpWindow || uMessage != WM_SIZE)
        return Res_Error;
    return LayOutTwoPanes(lpWindow, 364, 2);
}

// ---------------------------------------------------------------------------
// The Modify page

Result CPluginSystem::InitWindow_Terrain_Modify(CGui_Window* lpPage)
{
    lpPage->SetBackColor(CMath_Color(PageBack));
    lpPage->SetMessageFunction(ModifyMessages, this);
    // Kept because ExecuteAction_Terrain is also run from the key table, where no page is at hand,
    // and still has to move the highlight on the brush buttons.
    lpTerrainModifyPage = lpPage;
    AddControls(lpPage, kModifyControls, sizeof(kModifyControls) / sizeof(kModifyControls[0]));
    // The buttons can be looked up only after AddControls has made them. The pointers outlive this
    // call: action 4 reads lpSingleSector, and the mouse handling of the 3D view reads lpBrushDrag
    // at each move. Both check for null first.
    lpSingleSector = lpPage->GetButton(Modify_SingleSector);
    lpRenderWaterPlane = lpPage->GetButton(Modify_WaterPlane);
    lpBrushDrag = lpPage->GetButton(Modify_BrushDrag);
    RefreshControls(lpPage);
    lpPage->Resize();
    return Res_Ok;
}

// Brings the shape name and the brush highlight in line with the editor's state. It knows the
// Modify page by its button 16; for null, or a window without that button, it does nothing and
// returns Res_Ok, so callers may pass whichever page they have.
Result CPluginSystem::RefreshControls(CGui_Window* lpPage)
{
    CGui_Button* lpShape = lpPage ? lpPage->GetButton(Modify_Shape) : nullptr;
    if (!lpShape)
        return Res_Ok;
    CKyr_TerrainEditor* e = GetWorld().GetTerrainEditor();
    const unsigned long dwShape = e->GetTerrainBrushShape();
    // A shape number beyond the name table shows as "-" instead of reading past its end.
    lpShape->SetText(dwShape < sizeof(kShapeNames) / sizeof(kShapeNames[0]) ? kShapeNames[dwShape] : L"-");
    const unsigned long dwType = e->GetTerrainBrushType();
    // The twelve brush types map to two blocks of buttons, split by the title with ID 34. Types 0
    // to 5 are buttons 28 to 33, and from type 6 on the offset grows by one: type 5 is 33 (Pick
    // Height), type 6 is 35 (Paint). Exactly the button of the current type is lit, and the others
    // are reset.
    for (unsigned long t = 0; t < 12; ++t)
        CEngine_Gui::SetBackground(lpPage, t < 6 ? 28 + t : 29 + t, t == dwType ? 1 : 0, 2);
    return Res_Ok;
}

Result CPluginSystem::ChooseBrushShape(CGui_Window* lpPage)
{
    CGui_Window* lpButton = lpPage->GetControl(Modify_Shape);
    CGui_PopupMenu kMenu;
    // The button is tested first, so without it no menu is created and nothing needs to be
    // destroyed.
    if (!lpButton || kMenu.Create(lpPage, L"BRUSH SHAPES") != Res_Ok)
        return Res_Error;
    for (unsigned long i = 0; i < sizeof(kShapeNames) / sizeof(kShapeNames[0]); ++i)
        kMenu.AddItem(kShapeNames[i], nullptr, i, NoIcon, 0);
    // GetWindowRect gives screen coordinates, and the menu opens at the button's lower left
    // corner.
    RECT k;
    GetWindowRect(lpButton->GetHwnd(), &k);
    const unsigned long dwChoice = kMenu.Open(k.left, k.bottom, 2);
    // Destroyed before the choice is examined, so that a dismissed menu is released as well.
    kMenu.Destroy();
    if (dwChoice == CGui_PopupMenu::Dismissed)
        return Res_Error;
    GetWorld().GetTerrainEditor()->SetTerrainBrushShape(dwChoice);
    return RefreshControls(lpPage);
}

// Passes a slider's new position to the editor. The IDs are those of the sliders in
// kModifyControls; a change from another control falls through to the default and has no effect.
Result CPluginSystem::OnModifySlider(CGui_Window* lpPage, unsigned long dwID)
{
    CKyr_TerrainEditor* e = GetWorld().GetTerrainEditor();
    // From hundredths to units: position 350 becomes 3.5.
    const float v = static_cast<float>(SliderValue(lpPage, dwID)) * 0.01f;
    switch (dwID)
    {
        case 13: e->SetTerrainWaterHeight(v); break;
        case 18:
            e->SetTerrainBrushSize(v);
            // The mouse range follows the brush radius: a radius of 5 gives (1, 5, 4). The
            // slider's minimum of 100 keeps the last value from falling below 0.
            e->SetMouseRange(CMath_Vector3(1.0f, v, v - 1.0f));
            break;
        case 20: e->SetTerrainBrushHeight(v); break;
        case 22: e->SetTerrainBrushSharpness(v); break;
        case 24: e->SetTerrainBrushOpacity(v); break;
        default: break;
    }
    return Res_Ok;
}

Result CPluginSystem::MessageLoop_Terrain_Modify(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                                 long long)
{
    CGui_Window* lpPage = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpPage)
        return Res_Error;
    const unsigned long dwID = static_cast<unsigned long>(wParam);
    if (uMessage == WM_SIZE)
    {
        // Row n starts at 2 + 26 * n, so the 23rd and last row is at 574. The controls are 24
        // high, which leaves 2 pixels between rows.
        for (size_t n = 0; n < sizeof(kModifyRows) / sizeof(kModifyRows[0]); ++n)
            PlaceRow(lpPage, {2 + 26 * static_cast<int>(n), kModifyRows[n][0], kModifyRows[n][1]});
        lpPage->Redraw();
        return Res_Ok;
    }
    // There is no return here: a slider change is applied and then leaves through the check below,
    // with Res_Error.
    if (uMessage == GuiChange)
        OnModifySlider(lpPage, dwID);
    if (uMessage != GuiClick)
        return Res_Error;
    // Indexed by control ID, giving the action number or -1 for none: 1 and 2 are undo and redo, 4
    // and 5 the rendering modes, 9 the single sector box. The size test must come before the
    // lookup. Brush buttons are shifted instead, past the title at 34: 28 to 33 less 22 gives
    // actions 6 to 11, and 35 to 40 less 23 gives 12 to 17.
    static const long kActions[] = {-1, 0, 1, -1, 2, 3, -1, -1, -1, 4};
    if (dwID < sizeof(kActions) / sizeof(kActions[0]) && kActions[dwID] >= 0)
        ExecuteAction_Terrain(static_cast<unsigned long>(kActions[dwID]));
    else if (dwID == 6 || dwID == 7)
        GetWorld().GetTerrainEditor()->SetHiresTerrain(dwID == 7 ? 1 : 0);
    else if (dwID == Modify_Shape)
        ChooseBrushShape(lpPage);
    else if (dwID >= 28 && dwID <= 33)
        ExecuteAction_Terrain(dwID - 22);
    else if (dwID >= 35 && dwID <= 40)
        ExecuteAction_Terrain(dwID - 23);
    // A click that ran an action also ends here, so this result does not tell whether the action
    // succeeded.
    return Res_Error;
}

// ---------------------------------------------------------------------------
// The actions

Result CPluginSystem::ExecuteAction_Terrain(unsigned long dwAction)
{
    // The number may come from the key table, so it is checked here. Anything above 17 would
    // otherwise reach the default case and set a brush type beyond 11, the last one.
    if (dwAction > 17)
        return Res_Error;
    CKyr_TerrainEditor* e = GetWorld().GetTerrainEditor();
    switch (dwAction)
    {
        case 0: e->Undo_Restore(); break;
        case 1: e->Undo_Redo(); break;
        case 2: bFullRendering = 0; break;
        case 3: bFullRendering = 1; break;
        // Applies the state the check box has now and does not flip it; without the check box the
        // mode is switched off.
        case 4: e->SetSingleSectorRendering(lpSingleSector && lpSingleSector->GetPressed() ? 1 : 0); break;
        case 5: break; // the water plane follows its check box alone
        default:
            // Actions 6 to 17 are brush types 0 to 11: action 12, the Paint button, selects type
            // 6. This only selects the brush; the terrain changes when Edit_Modify is called from
            // the 3D view.
            e->SetTerrainBrushType(dwAction - 6);
            RefreshControls(lpTerrainModifyPage);
            break;
    }
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// The left Layers page

Result CPluginSystem::InitWindow_Terrain_Modify_Layers(CGui_Window* lpPage)
{
    lpPage->SetBackColor(CMath_Color(PageBack));
    lpPage->SetMessageFunction(LayersMessages, this);
    AddControls(lpPage, kLayersControls, sizeof(kLayersControls) / sizeof(kLayersControls[0]));
    lpPage->Resize();
    return Res_Ok;
}

// The workspace holds the current graph: it is stored before the move and
// shown again from the new current graph after it, so that the next layer
// switch does not copy the moved graph over its neighbour.
Result CPluginSystem::MoveTerrainLayer(int bUp)
{
    CKyr_TerrainEditor* e = GetWorld().GetTerrainEditor();
    if (lpTerrainWorkspace)
        e->CreateGraphFromNodeWorkspace(e->GetMaterial(), lpTerrainWorkspace);
    // The result is held back so that the workspace is rebuilt even when the move fails.
    // GetMaterial is called again afterwards rather than remembered, because the move may have
    // changed which material is current.
    const Result r = bUp ? e->Edit_MoveMaterialUp() : e->Edit_MoveMaterialDown();
    if (lpTerrainWorkspace)
        e->CreateNodeWorkspaceFromGraph(e->GetMaterial(), lpTerrainWorkspace);
    return r;
}

Result CPluginSystem::MessageLoop_Terrain_Modify_Layers(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                                        long long)
{
    CGui_Window* lpPage = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpPage)
        return Res_Error;
    if (uMessage == WM_SIZE)
        return LayOut(lpPage, kLayersRows);
    if (uMessage != GuiClick)
        return Res_Error;
    CKyr_TerrainEditor* e = GetWorld().GetTerrainEditor();
    switch (wParam)
    {
        case 1:
            // Only cells equal to 1 count as selected. With no selected sector, or an empty
            // matrix, nothing is optimised.
            for (unsigned long z = 0; z < SectorSelection.GetHeight(); ++z)
                for (unsigned long x = 0; x < SectorSelection.GetWidth(); ++x)
                    if (*SectorSelection.GetData(x, z) == 1)
                        e->Edit_Optimize_LayersInSector(static_cast<int>(x), static_cast<int>(z), 1);
            break;
        case 2: e->Edit_Optimize_LayerContent(GetWorld().GetCamera()->GetPosition()); break;
        case 4:
        case 5:
            MoveTerrainLayer(wParam == 4 ? 1 : 0);
            RefreshControls(lpPage);
            break;
        default: break;
    }
    return Res_Error;
}

// ---------------------------------------------------------------------------
// The Camera page

Result CPluginSystem::InitWindow_Terrain_Modify_Camera(CGui_Window* lpPage)
{
    lpPage->SetBackColor(CMath_Color(PageBack));
    lpPage->SetMessageFunction(CameraMessages, this);
    AddControls(lpPage, kCameraControls, sizeof(kCameraControls) / sizeof(kCameraControls[0]));
    lpLockToTerrain = lpPage->GetButton(Camera_Lock);
    for (unsigned long i = 0; i < 3; ++i)
    {
        CGui_Edit* lpEdit = lpPage->AddEdit(Camera_FirstEdit + 2 * i, 0x100F801, 0);
        // Stored before the null test, so the slot holds null rather than an old pointer when the
        // edit could not be made.
        lpCameraEdits[i] = lpEdit;
        if (!lpEdit)
            continue;
        lpEdit->SetMaxStringLength(30);
        lpEdit->SetTextColor(CMath_Color(0xFF000000));
        lpEdit->SetBackColor(CMath_Color(0xFFFFFF));
        // The hint is passed as an argument to "%s", so its text is never taken as a format.
        lpEdit->GetEmptyString().Write(L"%s", kCameraHints[i]);
        lpEdit->SetEmptyColor(CMath_Color(0xBCBCBC));
    }
    RefreshControls(lpPage);
    // Comes after the edits are added, since the layout skips IDs 7, 9 and 11 as long as they do
    // not exist.
    lpPage->Resize();
    return Res_Ok;
}

// Coordinate i (0 x, 1 y, 2 z) from the edit's text, clamped to the map and
// [0, 80] in height; the camera keeps its forward direction.
Result CPluginSystem::SetCameraCoordinate(unsigned long i, const wchar_t* lpText)
{
    CGraphics_Camera* c = GetWorld().GetCamera();
    // A copy: the camera itself stays untouched until LookAt, so text that cannot be read changes
    // nothing.
    CMath_Vector3 p = c->GetPosition();
    float* v[] = {&p.x, &p.y, &p.z};
    // The index test must stand first, because v has three entries and v[i] is evaluated in the
    // second operand.
    if (i > 2 || !ReadCoordinate(lpText, *v[i]))
        return Res_Error;
    CKyr_WorldInitData* m = GetWorld().GetWorldInitData();
    const float sq = m->GetSquareSize();
    // All three coordinates are clamped, not just the typed one. With the camera at height 95,
    // entering a new x also brings it down to 80. The map limits are the number of squares times
    // the square size.
    p.x = Clamp(p.x, 0.0f, static_cast<float>(m->GetMapWidth()) * sq);
    p.y = Clamp(p.y, 0.0f, 80.0f);
    p.z = Clamp(p.z, 0.0f, static_cast<float>(m->GetMapHeight()) * sq);
    // Read before LookAt changes the camera; aiming at p + f then moves the position while the
    // view direction stays the same.
    const CMath_Vector3 f = c->GetFront();
    return c->LookAt(p, p + f);
}

Result CPluginSystem::MessageLoop_Terrain_Modify_Camera(HWND hWnd, unsigned int uMessage, unsigned long long wParam,
                                                        long long)
{
    CGui_Window* lpPage = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpPage)
        return Res_Error;
    if (uMessage == WM_SIZE)
        return LayOut(lpPage, kCameraRows);
    const unsigned long dwID = static_cast<unsigned long>(wParam);
    // Handled before the filter below, which lets only change messages through.
    if (uMessage == GuiClick && dwID == Camera_Physics)
        GetWorld().CreateTerrainPhysics();
    if (uMessage != GuiChange)
        return Res_Error;
    // The slider's 0 to 100 spans one third to two thirds of Pi, in radians: 0 gives 60 degrees,
    // 50 gives 90 and 100 gives 120.
    if (dwID == Camera_Fov)
        GetWorld().GetCamera()->SetFOV(Pi / 3.0f +
                                       static_cast<float>(SliderValue(lpPage, dwID)) * 0.01f * Pi / 3.0f);
    else if (dwID == 7 || dwID == 9 || dwID == 11)
    {
        // A missing edit passes null on, which ReadCoordinate rejects, so the camera stays where
        // it is. The same holds while the field is empty.
        CGui_Edit* lpEdit = dynamic_cast<CGui_Edit*>(lpPage->GetControl(dwID));
        SetCameraCoordinate((dwID - Camera_FirstEdit) / 2, lpEdit ? lpEdit->GetText() : nullptr);
    }
    return Res_Error;
}
