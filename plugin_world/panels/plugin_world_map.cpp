// The "Map Display" tab: a top-down picture of a window of 32 x 32 sectors
// (one of nine layers drawn by the editing models) with the sector locks and
// the camera over it, the grid and the sector selection laid on top; the
// selection, the scrolling, the per-sector ambient, region and zone lists
// and the camera jump of the right button.
#include <cmath>

#include "core_graphics_camera.h"
#include "core_gui_button.h"
#include "core_gui_iconworkspace.h"
#include "core_gui_popupmenu.h"
#include "core_gui_system.h"
#include "core_gui_theme.h"
#include "core_gui_window.h"
#include "plugin_world.h"
#include "plugin_world_mapcells.h"
#include "ulmex_gui.h"
#include "ulmex_kyr_environment_region.h"
#include "ulmex_kyr_terrain_worldinitdata.h"

namespace
{
// Three bitmaps make up the picture: MapImage holds the current layer with locks and camera marker
// painted in, MapGrid and MapSelection are black-keyed sheets blended over it at paint time.
// Button clicks reach OnMapClick through the page, which changes the selection, scroll offset,
// layer or environment data and then has the affected bitmaps redrawn. Mouse presses go through
// the holder to MapImagePress, which edits SectorSelection directly. Selection and scroll offset
// are shared by all of these paths, so a change to either must be followed by RenderSelection
// before the holder is redrawn.
enum : unsigned long
{
    // The image holder is not a row of kControls, so it is created, placed and dispatched
    // separately and FindControl finds nothing for it.
    Control_Holder = 0,
    Control_ListAmbients = 7,
    Control_ListRegions = 9,
    Control_ListZones = 11,
    // OnMapClick tests Clear to Inverse and Up to Right as ranges, so each group must stay
    // consecutive with no unrelated id inside it.
    Control_Clear = 15,
    Control_SelectAll = 16,
    Control_Inverse = 17,
    Control_Up = 19,
    Control_Down = 20,
    Control_Left = 21,
    Control_Right = 22,
    // Carries the id of the clicked control in wParam; the holder sends it to its parent itself
    // for a right click.
    GuiClick = WM_USER + 100,
    Image = mapcells::ImageSize,
    Cell = mapcells::CellSize,
    Window = mapcells::WindowSectors,
    ScrollStep = 8,
    NumZones = 50,
    ListIcon = 84,
};

// One row drives a control throughout: iKind picks AddButton or AddTitle, the rectangle is applied
// on WM_SIZE, and iLayer tells OnMapClick what to show.
struct SControl
{
    unsigned long dwID;
    int iKind; // 0 button, 1 title
    const wchar_t* lpCaption;
    // Read for buttons only; titles carry 0.
    unsigned long dwIcon;
    int x, y, w, h;
    long iLayer; // the layer a layer button shows, else -1
};
// In creation order.
const SControl kControls[] = {
    {2, 0, L"Height Map", 347, 519, 28, 200, 24, 0},
    {3, 0, L"Color Map", 351, 519, 54, 200, 24, 1},
    {4, 0, L"Object Map", 352, 519, 80, 200, 24, 2},
    {5, 0, L"Material Count Map", 27, 519, 106, 200, 24, 3},
    {6, 0, L"Ambient Map", 436, 519, 132, 200, 24, 4},
    {7, 0, L"List Ambients", 436, 721, 132, 170, 24, -1},
    {8, 0, L"Region Map", 436, 519, 158, 200, 24, 5},
    {9, 0, L"List Regions", 436, 721, 158, 170, 24, -1},
    {10, 0, L"Zone Map", 436, 519, 184, 200, 24, 6},
    {11, 0, L"List Zones", 436, 721, 184, 170, 24, -1},
    {12, 0, L"AI Nodes Map", 436, 519, 210, 200, 24, 7},
    {13, 0, L"Creature Emitter Map", 436, 519, 236, 200, 24, 8},
    {1, 1, L"Layers", 0, 519, 2, 200, 24, -1},
    {14, 1, L"", 0, 721, 2, 202, 24, -1},
    {18, 1, L"Miscellaneous", 0, 893, 2, 200, 24, -1},
    {15, 0, L"Clear Selection", 60, 893, 80, 200, 24, -1},
    {16, 0, L"Select All", 59, 893, 54, 200, 24, -1},
    {17, 0, L"Inverse Selection", 58, 893, 106, 200, 24, -1},
    {19, 0, L"Scroll Map Up", 3, 1095, 28, 200, 24, -1},
    {20, 0, L"Scroll Map Down", 2, 1095, 80, 200, 24, -1},
    {21, 0, L"Scroll Map Left", 35, 1095, 54, 100, 24, -1},
    {22, 0, L"Scroll Map Right", 34, 1195, 54, 100, 24, -1},
};

// Linear search by id; nullptr for ids without a row, the holder's 0 among them, so callers must
// test the result.
const SControl* FindControl(unsigned long dwID)
{
    for (const SControl& c : kControls)
        if (c.dwID == dwID)
            return &c;
    return nullptr;
}

// The cast holds because InitWindow_Map registers both message functions with the CPluginSystem
// itself as data.
CPluginSystem* SystemOf(void* lpData) { return static_cast<CPluginSystem*>(lpData); }

Result PageMessages(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    return lpData ? SystemOf(lpData)->MessageLoop_Map(hWnd, uMessage, wParam, lParam) : Res_Error;
}

Result HolderMessages(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam, void* lpData)
{
    return lpData ? SystemOf(lpData)->MessageLoop_MapImage(hWnd, uMessage, wParam, lParam) : Res_Error;
}

// Can be nullptr, so the drawing and paint code tests it before use.
CGui_Theme* Theme0() { return Gui ? Gui->GetTheme(0) : nullptr; }

// Fills the whole bitmap black with pen 3 and brush 2 of theme 0 selected
// into the context; false without the theme or its pens and brushes.
bool ClearBlack(HDC hDC, CGui_Theme* lpTheme)
{
    // The theme is tested first so that the pen and brush lookups never run on a null pointer;
    // callers rely on true to mean the theme is usable.
    if (!lpTheme || !lpTheme->GetPen(3) || !lpTheme->GetBrush(2))
        return false;
    SelectObject(hDC, lpTheme->GetPen(3)->GetPen());
    SelectObject(hDC, lpTheme->GetBrush(2)->GetBrush());
    // GDI leaves out the right and bottom edge of a rectangle, so the extra 1 carries the fill to
    // the last pixel column and row.
    Rectangle(hDC, 0, 0, Image + 1, Image + 1);
    return true;
}

// The cursor in the window's client coordinates.
POINT CursorIn(HWND hWnd)
{
    POINT p = {0, 0};
    GetCursorPos(&p);
    ScreenToClient(hWnd, &p);
    return p;
}

// Expects DC_BRUSH to be selected already, since SetDCBrushColor has no effect on another brush;
// the outline comes from the current pen.
void OutlinedRectangle(HDC hDC, int x0, int y0, int x1, int y1, COLORREF kColour)
{
    SetDCBrushColor(hDC, kColour);
    Rectangle(hDC, x0, y0, x1, y1);
}
} // namespace

// Creates bitmaps and controls but sets no positions: those come from the WM_SIZE branch of
// MessageLoop_Map. MapImage gets no layer here; RefreshMap draws that.
Result CPluginSystem::InitWindow_Map(CGui_Window* lpPage)
{
    lpPage->SetMessageFunction(PageMessages, this);
    lpMapPage = lpPage;
    MapImage.Create(Image, Image, 32);
    MapGrid.Create(Image, Image, 32);
    MapSelection.Create(Image, Image, 32);
    // The grid depends on neither scroll nor selection, so scrolling and selecting leave it alone,
    // while MapSelection is rendered again each time.
    RenderGrid(&MapGrid);
    RenderSelection(&MapSelection);
    lpMapHolder = lpPage->AddImageHolder(Control_Holder, 0x10FB04, 0);
    if (lpMapHolder)
    {
        lpMapHolder->SetBackColor(CMath_Color(0xFF000000));
        lpMapHolder->SetTextColor(CMath_Color(0xFFA5B0B5));
        lpMapHolder->SetImage(&MapImage);
        lpMapHolder->SetMessageFunction(HolderMessages, this);
    }
    for (const SControl& c : kControls)
        if (c.iKind == 0)
            CEngine_Gui::AddButton(lpPage, c.dwID, c.lpCaption, c.dwIcon, 2);
        else
            CEngine_Gui::AddTitle(lpPage, c.dwID, c.lpCaption, 0xFFFFFFFF, 2);
    lpPage->Resize();
    return Res_Ok;
}

// Res_Ok is returned for WM_SIZE alone; a click is carried out and still ends in Res_Error, like a
// message the page does not know.
Result CPluginSystem::MessageLoop_Map(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long)
{
    CGui_Window* lpPage = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpPage)
        return Res_Error;
    if (uMessage == WM_SIZE)
    {
        if (CGui_Window* lpHolder = lpPage->GetControl(Control_Holder))
            lpHolder->SetPosition(5, 2, Image, Image);
        for (const SControl& c : kControls)
            if (CGui_Window* lpControl = lpPage->GetControl(c.dwID))
                lpControl->SetPosition(c.x, c.y, c.w, c.h);
        lpPage->Redraw();
        return Res_Ok;
    }
    if (uMessage == GuiClick)
        OnMapClick(static_cast<unsigned long>(wParam));
    return Res_Error;
}

// Dispatches by id: the holder first, then rows with a layer, the list buttons and the two id
// ranges. Titles and unknown ids fall through without effect.
Result CPluginSystem::OnMapClick(unsigned long dwID)
{
    CKyr_WorldInitData* lpMap = GetWorld().GetWorldInitData();
    const SControl* lpControl = FindControl(dwID);
    if (dwID == Control_Holder && lpMapHolder)
    {
        const POINT p = CursorIn(lpMapHolder->GetHwnd());
        CGraphics_Camera* lpCamera = GetWorld().GetCamera();
        CMath_Vector3 v = lpCamera->GetPosition();
        // One pixel stands for one terrain square, and the scroll offset is added in whole
        // sectors. The camera's height is kept, since only x and z are replaced.
        v.x = float(p.x) * lpMap->GetSquareSize() + float(dwMapScrollX) * lpMap->GetSectorFloatWidth();
        // Bitmap y runs down while world z runs up, hence the flip. A click 100 pixels down lands
        // Image - 100 squares above the lower edge, and DrawMapOverlays turns that back into 100.
        v.z = float(Image - p.y) * lpMap->GetSquareSize() + float(dwMapScrollY) * lpMap->GetSectorFloatHeight();
        lpCamera->SetPosition(v);
        GetWorld().ForceRefresh();
    }
    else if (lpControl && lpControl->iLayer >= 0)
        RefreshMap(lpMapPage, lpControl->iLayer);
    else if (dwID == Control_ListAmbients || dwID == Control_ListRegions || dwID == Control_ListZones)
        ApplyListChoice(dwID);
    else if (dwID >= Control_Clear && dwID <= Control_Inverse)
    {
        // Visits the whole selection, not just the visible window. Clear and Inverse therefore
        // change hidden sectors too, and Select All drops whatever was selected outside the
        // window.
        for (unsigned long y = 0; y < SectorSelection.GetHeight(); ++y)
            for (unsigned long x = 0; x < SectorSelection.GetWidth(); ++x)
            {
                int& v = *SectorSelection.GetData(x, y);
                const bool bShown =
                    x >= dwMapScrollX && x < dwMapScrollX + Window && y >= dwMapScrollY && y < dwMapScrollY + Window;
                v = dwID == Control_Clear ? 0 : dwID == Control_SelectAll ? (bShown ? 1 : 0) : (v == 0 ? 1 : 0);
            }
        if (lpMapHolder)
        {
            RenderSelection(&MapSelection);
            lpMapHolder->ForceRedraw();
        }
    }
    else if (dwID >= Control_Up && dwID <= Control_Right)
    {
        // The 40 is the 32-sector window plus one step of 8, so the window never passes the map's
        // end. With 64 sectors, an offset of 24 passes (24 + 40 = 64) and becomes 32; there 72 >
        // 64 stops it. Up raises the offset because rows count upwards.
        if (dwID == Control_Up && dwMapScrollY + 40 <= lpMap->GetNumSectorsPerMapHeight())
            dwMapScrollY += ScrollStep;
        else if (dwID == Control_Down && dwMapScrollY >= ScrollStep)
            dwMapScrollY -= ScrollStep;
        else if (dwID == Control_Left && dwMapScrollX >= ScrollStep)
            dwMapScrollX -= ScrollStep;
        else if (dwID == Control_Right && dwMapScrollX + 40 <= lpMap->GetNumSectorsPerMapWidth())
            dwMapScrollX += ScrollStep;
        // Must follow the offset change, as it reads the new offsets; the -1 below keeps the
        // current layer.
        RenderSelection(&MapSelection);
        RefreshMap(lpMapPage, -1);
    }
    return Res_Ok;
}

// The list buttons: a menu of the ambients, the regions that exist or the
// 50 zones; the choice goes to every selected sector.
Result CPluginSystem::ApplyListChoice(unsigned long dwButton)
{
    CKyr_EnvironmentEditor* lpEnvironment = GetWorld().GetEnvironmentEditor();
    CGui_Window* lpButton = lpMapPage ? lpMapPage->GetControl(dwButton) : nullptr;
    CGui_PopupMenu kMenu;
    const wchar_t* lpTitle = dwButton == Control_ListAmbients  ? L"AMBIENTS"
                             : dwButton == Control_ListRegions ? L"REGIONS"
                                                               : L"ZONES";
    // A null page gives a null button, so past this test both pointers can be used.
    if (!lpButton || kMenu.Create(lpMapPage, lpTitle) != Res_Ok)
        return Res_Error;
    wchar_t sz[2048];
    const unsigned long n = dwButton == Control_ListAmbients  ? lpEnvironment->GetNumAmbients()
                            : dwButton == Control_ListRegions ? lpEnvironment->GetNumRegions()
                                                              : NumZones;
    for (unsigned long i = 0; i < n; ++i)
    {
        // Skipped regions leave gaps in the list, but each item carries its own index i: with
        // regions 0 and 2 present, picking the second entry yields 2.
        if (dwButton == Control_ListRegions && !lpEnvironment->GetRegion(i))
            continue;
        if (dwButton == Control_ListRegions)
            _snwprintf(sz, 2048, L"Region %u - %s", unsigned(i), lpEnvironment->GetRegion(i)->GetName());
        else
            _snwprintf(sz, 2048, dwButton == Control_ListAmbients ? L"Ambient %u" : L"Zone %u", unsigned(i));
        // _snwprintf writes no terminator when the text fills the buffer, which a long region name
        // could cause.
        sz[2047] = 0;
        kMenu.AddItem(sz, nullptr, i, ListIcon, 0);
    }
    RECT k;
    // Screen coordinates, so the menu opens at the button's lower left corner.
    GetWindowRect(lpButton->GetHwnd(), &k);
    const unsigned long dwChoice = kMenu.Open(k.left, k.bottom, 2);
    // Destroyed before the choice is tested, so a dismissed menu is cleaned up as well.
    kMenu.Destroy();
    if (dwChoice == CGui_PopupMenu::Dismissed)
        return Res_Ok;
    // Bounded by both the selection's size and the map's sector count. Selected sectors scrolled
    // out of view receive the choice too.
    for (unsigned long y = 0; y < SectorSelection.GetHeight() && y < dwNumSectorsY; ++y)
        for (unsigned long x = 0; x < SectorSelection.GetWidth() && x < dwNumSectorsX; ++x)
            if (*SectorSelection.GetData(x, y) == 1)
            {
                if (dwButton == Control_ListAmbients)
                    lpEnvironment->SetSectorAmbient(x, y, dwChoice);
                else if (dwButton == Control_ListRegions)
                    lpEnvironment->SetSectorRegion(x, y, dwChoice);
                else
                    lpEnvironment->SetSectorZone(x, y, dwChoice);
            }
    // Switches the view to the layer just edited, whatever was shown before, so the change is
    // visible at once.
    RefreshMap(lpMapPage, dwButton == Control_ListAmbients ? 4 : dwButton == Control_ListRegions ? 5 : 6);
    _snwprintf(sz, 2048,
               dwButton == Control_ListAmbients  ? L"Ambient %u"
               : dwButton == Control_ListRegions ? L"Region %u"
                                                 : L"Zone %u",
               unsigned(dwChoice));
    // The button's caption becomes the last choice, such as "Zone 7", in place of its list title.
    if (CGui_Button* lpCaption = lpMapPage->GetButton(dwButton))
        lpCaption->SetText(sz);
    lpButton->ForceRedraw();
    return Res_Ok;
}

// Redraws MapImage for the current scroll offset. A layer of -1 keeps dwMapLayer; any other value
// is stored and stays current for later calls.
Result CPluginSystem::RefreshMap(CGui_Window* lpPage, long iLayer)
{
    if (iLayer != -1)
        dwMapLayer = static_cast<unsigned long>(iLayer);
    CWorldData& kWorld = GetWorld();
    const unsigned long x0 = dwMapScrollX, y0 = dwMapScrollY;
    // The editors number their pictures on their own: layer 3 is picture 2 of the terrain editor,
    // and layers 4 to 6 become 0 to 2 of the environment editor.
    switch (dwMapLayer)
    {
        case 0:
        case 1: kWorld.GetTerrainEditor()->Terrain_CreateHeightsBitmap(&MapImage, dwMapLayer, x0, y0); break;
        case 2: kWorld.GetLevelEditor()->Level_CreateObjectMap(&MapImage, 0, x0, y0); break;
        case 3: kWorld.GetTerrainEditor()->Terrain_CreateHeightsBitmap(&MapImage, 2, x0, y0); break;
        case 4:
        case 5:
        case 6: kWorld.GetEnvironmentEditor()->Environment_CreateBitmap(&MapImage, dwMapLayer - 4, x0, y0); break;
        case 7: kWorld.GetAISystemEditor()->AINodes_CreateBitmap(&MapImage, 0, x0, y0); break;
        case 8: kWorld.GetAISystemEditor()->CreatureEmitters_CreateBitmap(&MapImage, 0, x0, y0); break;
        default: break;
    }
    // The overlays are painted into MapImage itself, so they have to come after the layer, which
    // would otherwise be drawn over them.
    DrawMapOverlays();
    if (CGui_Window* lpHolder = lpPage ? lpPage->GetControl(Control_Holder) : nullptr)
        lpHolder->ForceRedraw();
    return Res_Ok;
}

// The sector locks of the map's sectors (locked wins over marked) and the
// camera marker.
Result CPluginSystem::DrawMapOverlays()
{
    mapcells::CBitmapDC kDC(&MapImage);
    if (!kDC.Ok())
        return Res_Error;
    HDC hDC = kDC.Get();
    // The stock DC brush and pen must be selected for the colours set below to take effect.
    SelectObject(hDC, GetStockObject(DC_BRUSH));
    SelectObject(hDC, GetStockObject(DC_PEN));
    SetDCPenColor(hDC, RGB(0, 0, 0));
    for (unsigned long r = 0; r < Window; ++r)
        for (unsigned long c = 0; c < Window; ++c)
        {
            const unsigned long x = dwMapScrollX + c, y = dwMapScrollY + r;
            if (x >= dwNumSectorsX || y >= dwNumSectorsY)
                continue; // the locks count sectors off the map as locked
            const int bMarked = WorldEditInfo.IsSectorMarkedForLocking(x, y),
                      bLocked = WorldEditInfo.IsSectorLocked(x, y);
            if (!bMarked && !bLocked)
                continue;
            const COLORREF k = bLocked ? RGB(255, 63, 63) : RGB(255, 191, 191);
            // Row 0 lies at the bottom. Each box is 17 pixels wide, one more than a 16-pixel cell,
            // so neighbours share a single black outline. The literal 495 fits a 512-pixel image
            // and must change along with the mapcells constants.
            OutlinedRectangle(hDC, int(Cell * c), int(495 - Cell * r), int(Cell * c + 17), int(Image - Cell * r), k);
        }
    CKyr_WorldInitData* lpMap = GetWorld().GetWorldInitData();
    const CMath_Vector3 v = GetWorld().GetCamera()->GetPosition();
    const float fSquare = lpMap->GetSquareSize();
    // Guards the divisions below; without a positive square size no marker is drawn.
    if (fSquare > 0.0f)
    {
        // floor, unlike a plain cast, also rounds down left of the window: -0.5 becomes -1 instead
        // of 0.
        const int px = int(std::floor((v.x - float(dwMapScrollX) * lpMap->GetSectorFloatWidth()) / fSquare));
        const int py =
            int(std::floor(float(Image) - (v.z - float(dwMapScrollY) * lpMap->GetSectorFloatHeight()) / fSquare));
        // Covers 11 x 11 pixels centred on the camera, as the right and bottom edges are left out;
        // GDI clips what falls off the bitmap.
        OutlinedRectangle(hDC, px - 5, py - 5, px + 6, py + 6, RGB(128, 128, 255));
    }
    return Res_Ok;
}

// Reports Res_Ok even when the context, theme or pen is missing and nothing could be drawn. Black
// areas matter: they are what the paint code treats as transparent.
Result CPluginSystem::RenderGrid(CGui_Bitmap* lpBitmap)
{
    mapcells::CBitmapDC kDC(lpBitmap);
    CGui_Theme* lpTheme = Theme0();
    if (!kDC.Ok() || !ClearBlack(kDC.Get(), lpTheme) || !lpTheme->GetPen(10))
        return Res_Ok;
    HDC hDC = kDC.Get();
    SelectObject(hDC, lpTheme->GetPen(10)->GetPen());
    // Lines are 32 pixels apart, so a grid square spans several sectors; parts beyond the bitmap
    // are clipped.
    for (int x = 0; x < 1024; x += 32)
    {
        MoveToEx(hDC, x, 0, nullptr);
        LineTo(hDC, x, Image);
    }
    for (int y = 0; y <= 480; y += 32)
    {
        MoveToEx(hDC, 0, y, nullptr);
        LineTo(hDC, 1024, y);
    }
    return Res_Ok;
}

Result CPluginSystem::RenderSelection(CGui_Bitmap* lpBitmap)
{
    mapcells::CBitmapDC kDC(lpBitmap);
    CGui_Theme* lpTheme = Theme0();
    if (!kDC.Ok() || !ClearBlack(kDC.Get(), lpTheme) || !lpTheme->GetPen(10) || !lpTheme->GetBrush(4))
        return Res_Ok;
    HDC hDC = kDC.Get();
    SelectObject(hDC, lpTheme->GetPen(10)->GetPen());
    SelectObject(hDC, lpTheme->GetBrush(4)->GetBrush());
    for (unsigned long r = 0; r < dwNumSectorsY && r < Window; ++r)
        for (unsigned long c = 0; c < dwNumSectorsX && c < Window; ++c)
        {
            // The cell is looked up at window position plus scroll offset, and a null result, as
            // for a sector outside the selection, is skipped.
            const int* p = SectorSelection.GetData(dwMapScrollX + c, dwMapScrollY + r);
            if (p && *p == 1)
                Rectangle(hDC, int(1 + Cell * c), int(497 - Cell * r), int(15 + Cell * c), int(511 - Cell * r));
        }
    return Res_Ok;
}

Result CPluginSystem::MessageLoop_MapImage(HWND hWnd, unsigned int uMessage, unsigned long long, long long)
{
    CGui_Window* lpHolder = CGui_Window::GetWindowFromHwnd(hWnd);
    if (!lpHolder)
        return Res_Error;
    switch (uMessage)
    {
        case WM_PAINT: {
            CGui_Theme* lpTheme = Theme0();
            HDC hWindowDC = nullptr;
            // On success the frame is composed in the theme's back context and shown by Present in
            // one go.
            if (!lpTheme || lpTheme->BeginScene(hWnd, &hWindowDC) != Res_Ok)
                return Res_Ok;
            HDC hBack = lpTheme->GetBackDC();
            HDC hSource = CreateCompatibleDC(hBack);
            HBITMAP hOld = MapImage.Activate(hSource);
            // Scales from MapImage's own size, so the layer bitmap need not measure exactly Image
            // on each side.
            StretchBlt(hBack, 0, 0, Image, Image, hSource, 0, 0, int(MapImage.GetWidth()), int(MapImage.GetHeight()),
                       SRCCOPY);
            // Puts the old bitmap back before the context takes the next one; the same is done for
            // each sheet, so none is still selected when DeleteDC runs.
            MapImage.Deactivate(hSource, hOld);
            // The order sets the stacking: selection over grid over map. Black pixels of both
            // sheets are left out of the copy.
            for (CGui_Bitmap* lpLayer : {&MapGrid, &MapSelection})
            {
                hOld = lpLayer->Activate(hSource);
                TransparentBlt(hBack, 0, 0, Image, Image, hSource, 0, 0, Image, Image, RGB(0, 0, 0));
                lpLayer->Deactivate(hSource, hOld);
            }
            DeleteDC(hSource);
            lpTheme->Present(hWnd, hWindowDC, lpHolder->GetWidth(), lpHolder->GetHeight());
            return Res_Ok;
        }
        case WM_LBUTTONDOWN:
        case WM_MOUSEMOVE: return MapImagePress(uMessage);
        // Ends a drag, because MapImagePress ignores moves once the holder has lost the capture.
        case WM_LBUTTONUP: ReleaseCapture(); return Res_Ok;
        case WM_RBUTTONDOWN:
            // Passed to the page as a click on the holder, which OnMapClick answers by moving the
            // camera.
            if (lpHolder->IsMouseOver() && lpHolder->GetParent())
                ::SendMessageW(lpHolder->GetParent()->GetHwnd(), GuiClick, lpHolder->GetID(), 0);
            return Res_Ok;
        default: return Res_Error;
    }
}

// A left press toggles the sector under the cursor and fixes the value a
// drag then writes into every sector it passes.
Result CPluginSystem::MapImagePress(unsigned int uMessage)
{
    HWND hWnd = lpMapHolder ? lpMapHolder->GetHwnd() : nullptr;
    if (!hWnd)
        return Res_Ok;
    // With the capture held, moves and the button release still arrive when the cursor leaves the
    // holder; positions outside the image are dropped below.
    if (uMessage == WM_LBUTTONDOWN)
        SetCapture(hWnd);
    const POINT p = CursorIn(hWnd);
    if (p.x < 0 || p.x >= LONG(Image) || p.y < 0 || p.y >= LONG(Image) ||
        (uMessage == WM_MOUSEMOVE && GetCapture() != hWnd))
        return Res_Ok;
    // Counts rows from the bottom. With a 512-pixel image, 16-pixel cells and a scroll of (8, 0),
    // the point (40, 500) gives column 40 / 16 + 8 = 10 and row 11 / 16 = 0.
    int* lpCell =
        SectorSelection.GetData(unsigned(p.x) / Cell + dwMapScrollX, unsigned(Image - 1 - p.y) / Cell + dwMapScrollY);
    if (!lpCell)
        return Res_Ok;
    if (uMessage == WM_LBUTTONDOWN)
    {
        *lpCell = *lpCell == 0 ? 1 : 0;
        // Kept for the moves that follow: starting on an unselected sector stores 1 and the drag
        // selects, starting on a selected one stores 0 and the drag clears.
        dwSelectionPaintValue = static_cast<unsigned long>(*lpCell);
    }
    else
        *lpCell = static_cast<int>(dwSelectionPaintValue);
    RenderSelection(&MapSelection);
    lpMapHolder->ForceRedraw();
    return Res_Ok;
}
