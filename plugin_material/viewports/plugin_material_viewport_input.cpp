// CViewport's input: the "Rendering", "Grid" and "Camera" menus of its
// bar, the keys and mouse buttons of its drawing area, and the Select
// tool's box selection of vertices.
#include "plugin_material_viewport.h"

#include "core_graphics_system.h"
#include "core_gui_popupmenu.h"
#include "core_gui_window.h"

namespace
{
// Icon numbers. Checked turns a state into one of them, so a check mark is simply the icon of an
// item.
const unsigned long Check = 1, NoIcon = 0xFFFFFFFF;
// Ids of the submenu headers (they carry no command).
const unsigned long SubMenuIds = 1000;

struct SItem
{
    const wchar_t* lpText; // null: separator
    const wchar_t* lpShortcut;
    // Numbers are unique within one menu, not across them: 1 is the wireframe view, the 0.25 m
    // grid or the orthographic camera. OpenMenu therefore picks the Apply function by menu. They
    // must stay below SubMenuIds, or OpenMenu drops them as headers.
    unsigned long dwCommand;
    unsigned long dwIcon;
};

unsigned long Checked(int b) { return b ? Check : NoIcon; }

// Adds the items to the submenu hSub, or to the menu itself when hSub is null. A null text makes a
// separator and the rest of that entry is ignored.
void AddItems(CGui_PopupMenu* m, const SItem* lpItems, int iCount, HMENU hSub)
{
    for (int i = 0; i < iCount; ++i)
    {
        const SItem& e = lpItems[i];
        // AddItem can write to its last argument, as AddSubMenu relies on. The copy keeps hSub
        // unchanged for the items that follow.
        HMENU h = hSub;
        if (!e.lpText)
            m->AddSeparator(hSub ? hSub : m->GetMenu());
        else
            m->AddItem(e.lpText, e.lpShortcut, e.dwCommand, e.dwIcon, 0, h);
    }
}

// A submenu: its header, then its items.
void AddSubMenu(CGui_PopupMenu* m, unsigned long dwHeader, const wchar_t* lpText, unsigned long dwIcon,
                const SItem* lpItems, int iCount)
{
    // AddItem hands back the new submenu's handle here. If it stays null the header has no
    // submenu, and its items are left out instead of landing in the main menu.
    HMENU hSub = nullptr;
    m->AddItem(lpText, nullptr, SubMenuIds + dwHeader, dwIcon, GPM_SubMenu, hSub);
    if (hSub)
        AddItems(m, lpItems, iCount, hSub);
}
} // namespace

// Fills the menu from the current settings, so it has to run anew at each opening for the check
// marks to be right. Menus 1 and 2 return early; any other number builds the rendering menu. The
// item counts are written by hand and must match the arrays, since too large a count reads past
// the end.
void CViewport::BuildMenu(unsigned long dwMenu, CGui_PopupMenu* m)
{
    if (dwMenu == 1)
    {
        const SItem kGrid[] = {{L"Render Grid", nullptr, 0, 99},      {nullptr, nullptr, 0, 0},
                               {L"Grid Size 0.25 m", nullptr, 1, 59}, {L"Grid Size 0.5 m", nullptr, 2, 59},
                               {L"Grid Size 1.0 m", nullptr, 3, 59},  {L"Grid Size 1.5 m", nullptr, 4, 59},
                               {L"Grid Size 3.0 m", nullptr, 5, 59},  {L"Grid Size 6.0 m", nullptr, 6, 59}};
        AddItems(m, kGrid, 8, nullptr);
        return;
    }
    if (dwMenu == 2)
    {
        // Commands 2 to 7 index the view table in ApplyCameraCommand after subtracting 2, so both
        // must keep the order left, right, top, bottom, front, back.
        const SItem kCamera[] = {{L"Reset Camera Position", L"Escape", 9, 80},
                                 {nullptr, nullptr, 0, 0},
                                 {L"Perspective Camera", nullptr, 0, 81},
                                 {L"Orthographic Camera", nullptr, 1, 82},
                                 {nullptr, nullptr, 0, 0},
                                 {L"Left", nullptr, 2, 238},
                                 {L"Right", nullptr, 3, 237},
                                 {L"Top", nullptr, 4, 236},
                                 {L"Bottom", nullptr, 5, 239},
                                 {L"Front", nullptr, 6, 239},
                                 {L"Back", nullptr, 7, 236},
                                 {nullptr, nullptr, 0, 0},
                                 {L"Rotate Around Origin", nullptr, 8, bRotateAroundOrigin ? 1ul : 0ul}};
        AddItems(m, kCamera, 13, nullptr);
        return;
    }
    // Both items name Return because that key flips between the two views (OnKeyUp).
    const SItem kViews[] = {{L"Render Full View", L"Return", 0, 27},
                            {L"Render Wireframe View", L"Return", 1, 196},
                            {nullptr, nullptr, 0, 0}};
    AddItems(m, kViews, 3, nullptr);
    // The four mode groups with check marks below follow one scheme as well: a command is the
    // group's base plus the mode, here 30 + dwAABBMode. The check therefore sits on the one item
    // whose mode is active.
    const SItem kAABB[] = {{L"Do Not Render AABB", nullptr, 30, Checked(dwAABBMode == 0)},
                           {nullptr, nullptr, 0, 0},
                           {L"Render AABB Edges", nullptr, 31, Checked(dwAABBMode == 1)},
                           {L"Render AABB", nullptr, 32, Checked(dwAABBMode == 2)}};
    AddSubMenu(m, 0, L"Render Model AABB", 267, kAABB, 4);
    const SItem kNormals[] = {{L"Do Not Render Normals", nullptr, 20, Checked(dwNormalsMode == 0)},
                              {nullptr, nullptr, 0, 0},
                              {L"Render Face Normals", nullptr, 21, Checked(dwNormalsMode == 1)},
                              {L"Render Vertex Normals", nullptr, 22, Checked(dwNormalsMode == 2)},
                              {L"Render Vertex Binormals", nullptr, 23, Checked(dwNormalsMode == 3)},
                              {L"Render Vertex Tangents", nullptr, 24, Checked(dwNormalsMode == 4)},
                              {L"Render TNB Spaces", nullptr, 25, Checked(dwNormalsMode == 5)}};
    AddSubMenu(m, 1, L"Render Normals", 116, kNormals, 7);
    const SItem kDimensions[] = {{L"Do Not Render Dimensions", nullptr, 40, Checked(dwDimensionsMode == 0)},
                                 {nullptr, nullptr, 0, 0},
                                 {L"Render AABB Dimensions", nullptr, 41, Checked(dwDimensionsMode == 1)}};
    AddSubMenu(m, 2, L"Render Dimensions", 294, kDimensions, 3);
    const SItem kSpecial[] = {{L"Do Not Render Special Materials", nullptr, 50, Checked(dwSpecialMaterialsMode == 0)},
                              {nullptr, nullptr, 0, 0},
                              {L"Render Materials", nullptr, 51, Checked(dwSpecialMaterialsMode == 1)},
                              {L"Render Flat Faces", nullptr, 52, Checked(dwSpecialMaterialsMode == 2)},
                              {L"Render Mapping Faces", nullptr, 53, Checked(dwSpecialMaterialsMode == 3)}};
    AddSubMenu(m, 3, L"Render Special Materials", 293, kSpecial, 5);
    const SItem kVegetation[] = {{L"Do Not Render Vegetation", nullptr, 60, Checked(dwVegetationMode == 0)},
                                 {nullptr, nullptr, 0, 0},
                                 {L"Render Vegetation Primitives", nullptr, 61, Checked(dwVegetationMode == 1)}};
    AddSubMenu(m, 4, L"Render Vegetation", 293, kVegetation, 3);
    // These are independent switches, not a choice of one. Each command flips its setting in
    // ApplyRenderingCommand, and the icon shows the state before the click.
    const SItem kRest[] = {{nullptr, nullptr, 0, 0},
                           {L"Render Pixel Overdraw", nullptr, 2, Checked(bPixelOverdraw)},
                           {nullptr, nullptr, 0, 0},
                           {L"Render With White Light", nullptr, 14, Checked(bWhiteLight)},
                           {nullptr, nullptr, 0, 0},
                           {L"Render Statistics", nullptr, 6, Checked(bStatistics)},
                           {nullptr, nullptr, 0, 0},
                           {L"Use Postprocessing", nullptr, 5, bUsePostprocessing ? 1ul : 60ul},
                           {L"Render Postprocessing Layers", nullptr, 10, bRenderPostprocessingLayers ? 1ul : 60ul},
                           {nullptr, nullptr, 0, 0},
                           {L"Rotate Model", nullptr, 8, Checked(bRotateModel)}};
    AddItems(m, kRest, 11, nullptr);
}

// Command ranges set a mode by subtracting the base: 25 gives normals mode 5, 53 gives special
// materials mode 3. Single numbers flip a switch. An unknown command returns before the redraw
// request at the end.
void CViewport::ApplyRenderingCommand(unsigned long c)
{
    if (c >= 30 && c <= 32)
        dwAABBMode = c == 30 ? 0 : c - 30;
    else if (c >= 20 && c <= 25)
        dwNormalsMode = c - 20;
    else if (c == 40 || c == 41)
        dwDimensionsMode = c - 40;
    else if (c >= 50 && c <= 53)
        dwSpecialMaterialsMode = c - 50;
    else if (c == 60 || c == 61)
        dwVegetationMode = c - 60;
    else if (c == 0 || c == 1)
        bWireframe = static_cast<int>(c);
    else if (c == 2)
        bPixelOverdraw = !bPixelOverdraw;
    else if (c == 14)
        bWhiteLight = !bWhiteLight;
    else if (c == 6)
        bStatistics = !bStatistics;
    else if (c == 5)
        bUsePostprocessing = !bUsePostprocessing;
    else if (c == 10)
        bRenderPostprocessingLayers = !bRenderPostprocessingLayers;
    else if (c == 8)
        bRotateModel = !bRotateModel;
    else
        return;
    bRefresh = 1;
}

// Command 0 flips the grid and keeps its size. Commands 1 to 6 pick a size, for example 3 takes
// kSizes[2] = 1.0, and also switch the grid on so that the choice is visible.
void CViewport::ApplyGridCommand(unsigned long c)
{
    const float kSizes[6] = {0.25f, 0.5f, 1.0f, 1.5f, 3.0f, 6.0f};
    if (c == 0)
        bRenderGrid = !bRenderGrid;
    else if (c >= 1 && c <= 6)
    {
        fGridSize = kSizes[c - 1];
        bRenderGrid = 1;
    }
    else
        return;
    bRefresh = 1;
}

// Resetting the model as well makes a preset view show it unturned; otherwise "Left" would show
// whatever side an earlier drag had brought there. No redraw is requested here, so callers set
// bRefresh.
void CViewport::LookAt(const CMath_Vector3& kEye, const CMath_Vector3& kTarget, int bResetModel)
{
    CameraNavigator.GetCamera()->LookAt(kEye, kTarget);
    if (bResetModel)
        ModelNavigator.Reset();
}

void CViewport::ToggleProjection()
{
    CGraphics_Camera* c = CameraNavigator.GetCamera();
    if (c->Get3D() == 1)
    {
        c->Set3D(0);
        // Entering the orthographic view starts from a fixed zoom, the same as camera command 1.
        // Going back to perspective leaves the zoom as it is.
        c->SetZoom(0.01f);
    }
    else
        c->Set3D(1);
}

void CViewport::ApplyCameraCommand(unsigned long c)
{
    struct
    {
        // Eye and target for commands 2 to 7. Command 4 takes entry 2: eye (0, 5, 0), target (0,
        // 2, 0.01). The 0.01 in the two vertical views keeps the line of sight from being exactly
        // vertical, where a look-at with a vertical up axis has no defined side direction.
        CMath_Vector3 kEye, kTarget;
    } kViews[6] = {{{-5, 2, 0}, {0, 2, 0}},     {{5, 2, 0}, {0, 2, 0}},  {{0, 5, 0}, {0, 2, 0.01f}},
                   {{0, -5, 0}, {0, 2, 0.01f}}, {{0, 2, -5}, {0, 2, 0}}, {{0, 2, 5}, {0, 2, 0}}};
    CGraphics_Camera* lpCamera = CameraNavigator.GetCamera();
    if (c == 9)
        LookAt(CMath_Vector3(6, 6, -6), CMath_Vector3(0, 0.5f, 0), 1);
    else if (c == 0)
        lpCamera->Set3D(1);
    else if (c == 1)
    {
        lpCamera->Set3D(0);
        lpCamera->SetZoom(0.01f);
    }
    else if (c >= 2 && c <= 7)
        LookAt(kViews[c - 2].kEye, kViews[c - 2].kTarget, 1);
    else if (c == 8)
    {
        // Decides what a left drag turns from now on, the model or the camera (OnButtonDown), and
        // whether DrawHeadUp shows the centre mark. The reset drops any turn the model already
        // had.
        bRotateAroundOrigin = !bRotateAroundOrigin;
        ModelNavigator.Reset();
        return;
    }
    else
        return;
    bRefresh = 1;
}

// Shows one menu under its button and carries out the choice. dwMenu indexes kTitles and selects
// the button, so it must be 0 to 2; MessageLoop_Window checks that before calling.
void CViewport::OpenMenu(unsigned long dwMenu)
{
    const wchar_t* const kTitles[3] = {L"RENDERING MENU", L"GRID MENU", L"CAMERA MENU"};
    CGui_Window* lpButton = lpWindow->GetControl(dwMenu);
    // Stays zero when the button or its window is missing; the menu then opens at the corner of
    // the screen.
    RECT r = {0, 0, 0, 0};
    if (lpButton && lpButton->GetHwnd())
        GetWindowRect(lpButton->GetHwnd(), &r);
    CGui_PopupMenu kMenu;
    if (!kMenu.Create(lpWindow, kTitles[dwMenu]))
        return;
    BuildMenu(dwMenu, &kMenu);
    const unsigned long c = kMenu.Open(static_cast<unsigned long>(r.left), static_cast<unsigned long>(r.bottom), 2);
    kMenu.Destroy();
    // Nothing was chosen, or the number belongs to a submenu header, which has no command of its
    // own.
    if (c == CGui_PopupMenuItem::NoCommand || c >= SubMenuIds)
        return;
    if (dwMenu == 0)
        ApplyRenderingCommand(c);
    else if (dwMenu == 1)
        ApplyGridCommand(c);
    else
        ApplyCameraCommand(c);
}

Result CViewport::MessageLoop_Window(HWND hWnd, unsigned int uMessage, WPARAM wParam, LPARAM lParam)
{
    if (!CGui_Window::GetWindowFromHwnd(hWnd))
        return 0;
    // WM_USER + 100 asks for a menu, with its number in wParam. The range check guards the title
    // table in OpenMenu. The message still goes on to the base class afterwards.
    if (uMessage == WM_USER + 100 && wParam <= 2 && lpWindow)
        OpenMenu(static_cast<unsigned long>(wParam));
    return CGui_Viewport::MessageLoop_Window(hWnd, uMessage, wParam, lParam);
}

// Commands act on release, so holding a key down, which repeats WM_KEYDOWN, does not flip a
// setting over and over. Cases that break request a redraw of this pane. Control returns without
// one, and Space asks for all panes because the layout changes.
void CViewport::OnKeyUp(WPARAM wKey)
{
    switch (wKey)
    {
        case VK_BACK: ToggleProjection(); break;
        case VK_RETURN: bWireframe = !bWireframe; break;
        case VK_CONTROL: bControl = 0; return;
        case VK_ESCAPE: LookAt(CMath_Vector3(6, 6, -6), CMath_Vector3(0, 0.5f, 0), 1); break;
        case VK_SPACE:
            ToggleFullViewportSize();
            bRefreshAll = 1;
            return;
        case 'P': bUsePostprocessing = !bUsePostprocessing; break;
        default: return;
    }
    bRefresh = 1;
}

void CViewport::PassKeyToEditor(HWND hWnd, WPARAM wParam, LPARAM lParam)
{
    const HWND hRoot = GetAncestor(hWnd, GA_ROOT);
    // Sends the key to the top-level window and waits for it to be handled. If hWnd were itself
    // the root, the message would come straight back here and recurse without end, hence the
    // second test.
    if (hRoot && hRoot != hWnd)
        SendMessageW(hRoot, WM_KEYDOWN, wParam, lParam);
}

void CViewport::OnButtonDown(HWND hWnd, unsigned int uMessage)
{
    // Key messages go to the window with the focus, so a click is what makes the shortcuts work in
    // this pane.
    SetFocus(hWnd);
    dwPrimaryView = dwIndex;
    // Read before any StartCapture below. While another drag holds the mouse, pressing a second
    // button starts no new one.
    const int bFree = GetCapture() == nullptr;
    if (uMessage != WM_LBUTTONDOWN)
    {
        if (dwEditMode == 0 && bFree)
            CameraNavigator.StartCapture(hWnd, uMessage == WM_RBUTTONDOWN ? 0 : 2);
        return;
    }
    // One corner of the selection box. _SelectVertices takes the other from the cursor when the
    // button is released.
    SelectionStart = CursorInDrawArea();
    if (dwEditMode == 0 && bFree)
    {
        // Control comes first, so it moves the light even while "Rotate Around Origin" is on.
        // Without either, the left button drives the camera.
        if (bControl == 1)
            LightNavigator.StartCapture(hWnd, 1);
        else if (bRotateAroundOrigin == 1)
            ModelNavigator.StartCapture(hWnd, 1);
        else
            CameraNavigator.StartCapture(hWnd, 1);
    }
    else if (dwEditMode == 1)
    {
        bSelecting = 1;
        // The old selection goes as soon as a new box is begun, not when it is finished.
        Selection.Reset();
    }
}

// Ends what OnButtonDown started, according to the edit mode at the time of release. Mode 1
// finishes the box and selects; mode 2 rebuilds the model and asks for a redraw.
void CViewport::OnButtonUp(unsigned int uMessage)
{
    if (uMessage != WM_LBUTTONUP)
    {
        if (dwEditMode == 0)
            CameraNavigator.EndCapture();
        return;
    }
    if (dwEditMode == 0)
    {
        // Ends all three because the button-down choice can't be worked out again here: Control
        // may have been released during the drag, which clears bControl.
        LightNavigator.EndCapture();
        ModelNavigator.EndCapture();
        CameraNavigator.EndCapture();
    }
    else if (dwEditMode == 1)
    {
        LightNavigator.EndCapture();
        ModelNavigator.EndCapture();
        bSelecting = 0;
        _SelectVertices(lpModel);
    }
    else if (dwEditMode == 2 && lpModel)
    {
        lpModel->ReCreate();
        bRefresh = 1;
    }
}

// Input of the drawing area. Nothing is drawn from here: painting and most commands just set
// bRefresh, and the picture comes with the next Render. Control is remembered locally, while other
// keys are passed to the editor on the way down and handled here on the way up.
int CViewport::MessageLoop_Window_View(HWND hWnd, unsigned int uMessage, WPARAM wParam, LPARAM lParam)
{
    switch (uMessage)
    {
        case WM_PAINT: bRefresh = 1; return 1;
        case WM_KEYDOWN:
            if (wParam == VK_CONTROL)
                bControl = 1;
            else
                PassKeyToEditor(hWnd, wParam, lParam);
            return 0;
        case WM_KEYUP: OnKeyUp(wParam); return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN: OnButtonDown(hWnd, uMessage); return 0;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP: OnButtonUp(uMessage); return 0;
        case WM_MOUSEMOVE:
            // Moves follow the mouse in mode 0 alone, so a box selection in mode 1 does not turn
            // the view under the cursor.
            if (dwEditMode == 0)
            {
                CameraNavigator.Update();
                ModelNavigator.Update();
            }
            return 0;
        default: return 0;
    }
}

// Projects each vertex of the model to the screen and keeps those inside the box between
// SelectionStart and the cursor. The result is Res_Ok even when nothing was selected.
Result CViewport::_SelectVertices(CGraphics_Model* lpDrawn)
{
    if (!lpDrawn || lpDrawn->GetNumMeshes() == 0 || !lpGraphicsSystem)
        return Res_Ok;
    const CMath_Matrix4x4 M = ModelNavigator.GetVectorSpace()->GetModelMatrix();
    CGraphics_Camera* c = CameraNavigator.GetCamera();
    const CMath_Matrix4x4 P = M * c->GetCameraMatrix();
    const POINT p = CursorInDrawArea();
    // Sorting the corners lets the box be dragged in any direction: from (100, 50) to (40, 90)
    // gives x 40 to 100 and y 50 to 90.
    const LONG x0 = p.x < SelectionStart.x ? p.x : SelectionStart.x,
               x1 = p.x > SelectionStart.x ? p.x : SelectionStart.x;
    const LONG y0 = p.y < SelectionStart.y ? p.y : SelectionStart.y,
               y1 = p.y > SelectionStart.y ? p.y : SelectionStart.y;
    Selection.Reset();
    CMath_Vector3 kSum(0, 0, 0);
    for (unsigned long m = 0; m < lpDrawn->GetNumMeshes(); ++m)
    {
        const TArray<CMath_Vector3>& v = *lpDrawn->GetMesh(m)->GetVertexList();
        for (unsigned long i = 0; i < v.GetNumItems(); ++i)
        {
            const CMath_Vector3& q = *v.Get(i);
            // Drops vertices at or behind the camera, tested in world space. Perspective division
            // would mirror them onto the screen, and they could fall inside the box. Written as a
            // negated "greater than", the test also rejects results that are not a number.
            if (!(DotProduct(PushInMatrix(q, M) - c->GetPosition(), c->GetFront()) > 0.0f))
                continue;
            const CMath_Vector3 h = PushInMatrix(q, P);
            D3DXVECTOR3 s;
            lpGraphicsSystem->HomoToScreen(s, h.x, h.y, h.z);
            // The right and bottom edges are excluded, so a click without a drag gives an empty
            // box and selects nothing.
            if (!(s.x >= x0 && s.x < x1 && s.y >= y0 && s.y < y1))
                continue;
            // A vertex joins the sum only if its entry could be added. This keeps the sum in step
            // with the item count that it is divided by.
            if (SSelection* e = Selection.Add())
            {
                *e = SSelection{m, i, CMath_Vector3(0, 0, 0)};
                kSum += q;
            }
        }
    }
    const unsigned long n = Selection.GetNumItems();
    // Guards the division below. With no vertex selected, SelectionCenter keeps its former
    // position.
    if (n == 0)
        return Res_Ok;
    const CMath_Vector3 kCentre = kSum * (1.0f / static_cast<float>(n));
    // The centre is the mean in the model's own space, before the model matrix, since the sum was
    // made from untransformed vertices.
    SelectionCenter.kPosition = kCentre;
    for (unsigned long k = 0; k < n; ++k)
    {
        SSelection* e = Selection.Get(k);
        // Needs a second pass, as the centre is known only after the last vertex. Vertices at x =
        // 1 and x = 3 have their centre at 2 and get offsets -1 and 1.
        e->vOffset = *lpDrawn->GetMesh(e->dwMesh)->GetVertexList()->Get(e->dwVertex) - kCentre;
    }
    return Res_Ok;
}
