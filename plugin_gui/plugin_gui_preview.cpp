// The 3D view: mouse and keys to the preview's GUI system, dragging controls
// of the "Controls" page, and the aids drawn over the preview (dimension
// lines, the desktop-layout highlight, control names, the tooltip frame and
// the gizmo page's mouse marker).
#include "plugin_gui_system.h"

#include "core_graphics_font.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "core_graphics_texture.h"
#include "core_system_text.h"

#include <cmath>
#include <cwchar>

namespace
{
typedef CGraphics_SpriteRenderer SR;

const wchar_t* const kDraggable[] = {L"Button", L"Edit", L"Progress", L"Scrollbar", L"CheckBox", L"List", L"Window"};

// Casting a float outside the int range is undefined, so the value is clamped first. The negated
// comparison is also true for NaN, which therefore gives INT_MIN. Flooring sends -2.5 to -3, where
// a plain cast would give -2.
int FloorInt(float f)
{
    const double d = std::floor(static_cast<double>(f));
    return !(d > -2147483648.0) ? INT_MIN : d > 2147483647.0 ? INT_MAX : static_cast<int>(d);
}

// A press in the view gives the keyboard to the editor's main window, not to
// the plug-in's page: the editor passes every key of its main window on to
// the plug-in, and its own keys (F9 closes it) keep working.
void FocusEditorWindow(HWND hWnd) { SetFocus(GetAncestor(hWnd, GA_ROOT)); }

// Saturates at the ends of the int range and does not wrap around: 2147483650 becomes 2147483647.
int Wrap(long long v) { return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : static_cast<int>(v); }

struct SLine
{
    float x0, y0, x1, y1;
};
} // namespace

// The node's name must match an entry of kDraggable exactly, case included. A null node answers 0,
// so DragStart can pass on a failed lookup unchecked.
int CPluginSystem::IsDraggable(GraphNode* lpNode)
{
    if (!lpNode)
        return 0;
    for (const wchar_t* lpName : kDraggable)
        if (std::wcscmp(lpNode->GetName()->Get(), lpName) == 0)
            return 1;
    return 0;
}

// Button changes go to both the preview's GUI system and kMouse, the pointer that dragging and the
// gizmo marker read. Only the two key messages answer Res_Ok; the mouse messages answer Res_Error
// even though they are handled here.
Result CPluginSystem::MessageLoop_Plugin(HWND hWnd, unsigned int uMessage, unsigned long long wParam, long long lParam)
{
    switch (uMessage)
    {
        case WM_KEYDOWN:
        case WM_KEYUP: {
            const int bDown = uMessage == WM_KEYDOWN ? 1 : 0;
            // DragStep reads this flag to hold one axis, so both the press and the release of
            // Shift have to pass through here.
            if (wParam == VK_SHIFT)
                bShiftDown = bDown;
            kPreview.ProcessKeyboardInput(hWnd, static_cast<unsigned long>(wParam), bDown);
            return Res_Ok;
        }
        case WM_LBUTTONDOWN:
            FocusEditorWindow(hWnd);
            kPreview.PressLMB();
            kMouse.PressLMB();
            // The pointer must be updated before DragStart, which takes its reference point from
            // kMouse. With an older position there, the first move would make the control jump.
            PointerFromMessage(hWnd, lParam);
            DragStart();
            return Res_Error;
        case WM_LBUTTONUP:
            kPreview.ReleaseLMB();
            kMouse.ReleaseLMB();
            // Later moves leave the control alone, because DragStep works only in state 1 and
            // DragStart sets that again.
            dDragState = 0;
            return Res_Error;
        case WM_RBUTTONDOWN:
            FocusEditorWindow(hWnd);
            kPreview.PressRMB();
            kMouse.PressRMB();
            return Res_Error;
        case WM_MBUTTONDOWN:
            FocusEditorWindow(hWnd);
            kPreview.PressMMB();
            kMouse.PressMMB();
            return Res_Error;
        case WM_RBUTTONUP:
            kPreview.ReleaseRMB();
            kMouse.ReleaseRMB();
            return Res_Error;
        case WM_MBUTTONUP:
            kPreview.ReleaseMMB();
            kMouse.ReleaseMMB();
            return Res_Error;
        case WM_MOUSEMOVE:
            PointerFromMessage(hWnd, lParam);
            DragStep();
            return Res_Error;
        default: return Res_Error;
    }
}

// The pointer where the message says it was, in the 3D page's coordinates:
// the messages of a quick drag may all be handled before the next frame reads
// the pointer, and the place of the release is where the control belongs.
Result CPluginSystem::PointerFromMessage(HWND hWnd, long long lParam)
{
    // The casts to short keep the sign: a pointer one pixel left of the window arrives as 0xFFFF
    // and must become -1, not 65535.
    POINT kPoint{static_cast<short>(LOWORD(static_cast<DWORD>(lParam))),
                 static_cast<short>(HIWORD(static_cast<DWORD>(lParam)))};
    HWND hView = lpMainWindow ? lpMainWindow->GetHwnd() : nullptr;
    // The message's coordinates belong to the window that received it. They are converted only
    // when that is a different window from the main view and both handles exist.
    if (hView && hWnd && hWnd != hView)
        MapWindowPoints(hWnd, hView, &kPoint, 1);
    return kMouse.SetMousePos(static_cast<float>(kPoint.x), static_cast<float>(kPoint.y));
}

// Drags the node selected in the workspace, whatever lies under the pointer. It records the node's
// coordinates and the floored mouse position, and DragStep measures each move from these.
Result CPluginSystem::DragStart()
{
    if (GetCurrentTab() != Page_Controls || !lpControlsWorkspace)
        return Res_Ok;
    dwDragNode = lpControlsWorkspace->GetSelectedNode();
    Graph* lpGraph = lpControlsWorkspace->GetGraph();
    // The index is checked against the graph here and again on each step, since it is kept between
    // messages while the graph may shrink.
    GraphNode* lpNode = dwDragNode < lpGraph->GetNumItems() ? lpGraph->GetNode(dwDragNode) : nullptr;
    if (!IsDraggable(lpNode))
        return Res_Ok;
    dDragState = 1;
    iDragStartX = ScanNodeArgument_Int(lpNode, L"x", 0);
    iDragStartY = ScanNodeArgument_Int(lpNode, L"y", 0);
    iDragStartMouseX = FloorInt(kMouse.GetMouseX());
    iDragStartMouseY = FloorInt(kMouse.GetMouseY());
    return Res_Ok;
}

// Each step works from the recorded start and not from the previous step, so no rounding adds up
// and missed moves do no harm. A node starting at x 100, with the mouse going from 300 to 312,
// lands at 112.
Result CPluginSystem::DragStep()
{
    if (GetCurrentTab() != Page_Controls || dDragState != 1 || !lpControlsWorkspace)
        return Res_Ok;
    Graph* lpGraph = lpControlsWorkspace->GetGraph();
    GraphNode* lpNode = dwDragNode < lpGraph->GetNumItems() ? lpGraph->GetNode(dwDragNode) : nullptr;
    CG_Window* lpWindow = lpNode ? static_cast<CG_Window*>(lpNode->GetUserData()) : nullptr;
    if (!lpWindow)
        return Res_Ok;
    // Widening to 64 bits before subtracting keeps the difference of two extreme int values from
    // overflowing; Wrap then brings the sum back into range.
    const long long dx = static_cast<long long>(FloorInt(kMouse.GetMouseX())) - iDragStartMouseX;
    const long long dy = static_cast<long long>(FloorInt(kMouse.GetMouseY())) - iDragStartMouseY;
    const int x = Wrap(iDragStartX + dx), y = Wrap(iDragStartY + dy);
    // The graph's own arguments are updated along with the live window. A node lacking one of them
    // is not given it.
    if (CSys_Argument* lpX = lpNode->GetDataByName(L"x", 0))
        lpX->SetInt(x);
    if (CSys_Argument* lpY = lpNode->GetDataByName(L"y", 0))
        lpY->SetInt(y);
    float fX = static_cast<float>(x), fY = static_cast<float>(y);
    if (bShiftDown)
    {
        // One axis only, chosen by the new coordinates themselves.
        if (std::llabs(x) < std::llabs(y))
            fX = static_cast<float>(iDragStartX);
        else
            fY = static_cast<float>(iDragStartY);
    }
    return lpWindow->SetPosition(fX, fY);
}

// Folds three cases into one null result: no workspace, an index outside the graph and a node
// without a window. The cast relies on the user data being a CG_Window, as the renderer's
// PlaceEntry stores it.
CG_Window* CPluginSystem::LinkedWindow(CGui_NodeWorkspace* lpWorkspace, unsigned long dwNode) const
{
    if (!lpWorkspace)
        return nullptr;
    Graph* lpGraph = lpWorkspace->GetGraph();
    GraphNode* lpNode = dwNode < lpGraph->GetNumItems() ? lpGraph->GetNode(dwNode) : nullptr;
    return lpNode ? static_cast<CG_Window*>(lpNode->GetUserData()) : nullptr;
}

// Stretches the whole overdraw texture over the box and tints it with the colour. Without the
// texture or the sprite renderer nothing is drawn and the answer is Res_Error.
Result CPluginSystem::RenderSolidQuad(float x, float y, float w, float h, const CMath_Color& kColor, float fAlpha)
{
    CGraphics_Texture* lpWhite = OverdrawTexture;
    SR* sr = lpGS ? lpGS->GetSpriteRenderer() : nullptr;
    if (!lpWhite || !sr)
        return Res_Error;
    sr->SetTexture(lpWhite->GetTexture(), 0);
    return sr->AddTexturedAlphaQuad(x, y, w, h, 0.0f, 0.0f, 1.0f, 1.0f, fAlpha, kColor);
}

// The gizmo page is drawn whether or not helpers are switched on; the flag governs only the
// control and desktop-layout aids.
Result CPluginSystem::RenderPageExtras()
{
    const unsigned long dwPage = GetCurrentTab();
    if (dwPage == Page_Gizmo)
        RenderGizmos();
    if (!bShowHelpers)
        return Res_Ok;
    if (dwPage == Page_Controls && lpControlsWorkspace)
        return _RenderHelpers(LinkedWindow(lpControlsWorkspace, lpControlsWorkspace->GetSelectedNode()));
    if (dwPage == Page_DesktopLayout)
        return RenderHighlight();
    return Res_Ok;
}

// Draws the measurements of one window: orange for its outer box, red for its client area, with
// half-bright lines for the dimensions. The outer width and height stand above and to the right,
// the client ones below and to the left, so the two sets do not overlap.
Result CPluginSystem::_RenderHelpers(CG_Window* lpWindow)
{
    SR* sr = lpGS ? lpGS->GetSpriteRenderer() : nullptr;
    CGraphics_Texture* lpWhite = OverdrawTexture;
    if (!lpWindow || !sr || !lpWhite)
        return Res_Ok;
    const float L = lpWindow->GetScreenX(), T = lpWindow->GetScreenY();
    const float R = L + lpWindow->GetWidth(), B = T + lpWindow->GetHeight();
    // The client box is the outer box less its borders. With L 100, a width of 200 and side
    // borders of 8, R is 300, CL is 108 and CR is 292.
    const float CL = L + lpWindow->GetClientLeftBorder(), CT = T + lpWindow->GetClientTopBorder();
    const float CR = R - lpWindow->GetClientRightBorder(), CB = B - lpWindow->GetClientBottomBorder();
    RenderSolidQuad(L, T, lpWindow->GetWidth(), lpWindow->GetHeight(), CMath_Color(1.0f, 0.0f, 1.0f), 0.25f);
    // This primitive type is for the lines only, so the filled quad is added before it is set.
    sr->SetRenderState(SR::RDS_PrimitiveType, 11);
    const CMath_Color kOrange(1.0f, 0.2f, 0.0f), kRed(1.0f, 0.0f, 0.0f);
    const CMath_Color kHalfOrange = kOrange * 0.5f, kHalfRed = kRed * 0.5f;
    auto fLines = [sr](const CMath_Color& kColor, std::initializer_list<SLine> kLines) {
        for (const SLine& l : kLines)
            sr->AddLine(l.x0, l.y0, l.x1, l.y1, 1.0f, kColor);
    };
    // A short diagonal stroke marking where a dimension line ends, from four pixels up and left of
    // the point to three pixels down and right.
    auto fTick = [](float x, float y) { return SLine{x - 4, y - 4, x + 3, y + 3}; };
    fLines(kOrange, {{L, T, R, T}, {R, T, R, B}, {R, B, L, B}, {L, B, L, T}});
    // Two extension lines rise 30 pixels from the top corners, a third line joins them, and a tick
    // marks each end. The three groups below repeat the pattern on the other sides.
    fLines(kHalfOrange,
           {{L, T, L, T - 30}, {R, T, R, T - 30}, {L, T - 30, R, T - 30}, fTick(L, T - 30), fTick(R, T - 30)});
    fLines(kHalfOrange,
           {{R, T, R + 30, T}, {R, B, R + 30, B}, {R + 30, T, R + 30, B}, fTick(R + 30, T), fTick(R + 30, B)});
    fLines(kRed, {{CL, CT, CR, CT}, {CR, CT, CR, CB}, {CR, CB, CL, CB}, {CL, CB, CL, CT}});
    fLines(kHalfRed, {{CL, CB, CL, CB + 30},
                      {CR, CB, CR, CB + 30},
                      {CL, CB + 30, CR, CB + 30},
                      fTick(CL, CB + 30),
                      fTick(CR, CB + 30)});
    fLines(kHalfRed, {{CL, CT, CL - 30, CT},
                      {CL, CB, CL - 30, CB},
                      {CL - 30, CT, CL - 30, CB},
                      fTick(CL - 30, CT),
                      fTick(CL - 30, CB)});
    // Set back before the font is tested, so that leaving early without labels does not leave the
    // line type in force.
    sr->SetRenderState(SR::RDS_PrimitiveType, 12);
    CGraphics_Font* lpFont = kLabelFont;
    if (!lpFont || lpFont->Begin() != Res_Ok)
        return Res_Ok;
    lpFont->SetKerning(-2);
    SFontData kData;
    kData.Color = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
    wchar_t szLabel[64];
    auto fLabel = [&](float fValue, float x, float y, unsigned long dwFlags) {
        kData.dwFlags = dwFlags;
        // The longest text, "-2147483648 px", has 14 characters, so the buffer always has room for
        // the terminator.
        _snwprintf(szLabel, 64, L"%d px", FloorInt(fValue));
        // Flooring puts the text on whole pixels even when a centre such as (L + R) / 2 falls on a
        // half.
        lpFont->Render(static_cast<float>(FloorInt(x)), static_cast<float>(FloorInt(y)), &kData, szLabel);
    };
    const float W = lpWindow->GetWidth(), H = lpWindow->GetHeight();
    // Labels sit three pixels off their dimension line: T - 33 against the line at T - 30, and CB
    // + 27 against the one at CB + 30.
    fLabel(W, (L + R) / 2, T - 33, 24);
    fLabel(H, R + 33, T + H / 2, 34);
    fLabel(W - lpWindow->GetClientLeftBorder() - lpWindow->GetClientRightBorder(), (CL + CR) / 2, CB + 27, 24);
    fLabel(H - lpWindow->GetClientTopBorder() - lpWindow->GetClientBottomBorder(), CL - 33, (CT + CB) / 2, 36);
    return lpFont->End();
}

// A selected entry whose window was not built has no linked window; that is not an error and
// simply draws nothing.
Result CPluginSystem::RenderHighlight()
{
    if (!lpDesktopLayoutWorkspace)
        return Res_Ok;
    CG_Window* lpWindow = LinkedWindow(lpDesktopLayoutWorkspace, lpDesktopLayoutWorkspace->GetSelectedNode());
    if (lpWindow)
        RenderSolidQuad(lpWindow->GetScreenX(), lpWindow->GetScreenY(), lpWindow->GetWidth(), lpWindow->GetHeight(),
                        CMath_Color(1.0f, 0.0f, 1.0f), 0.25f);
    return Res_Ok;
}

// Writes each control's name just inside its upper left corner. Both workspaces must exist,
// although only the one of the current page supplies the graph.
Result CPluginSystem::_RenderControlNames()
{
    const unsigned long dwPage = GetCurrentTab();
    if (!bShowNames || (dwPage != Page_Controls && dwPage != Page_DesktopLayout) || !lpControlsWorkspace ||
        !lpDesktopLayoutWorkspace)
        return Res_Ok;
    Graph* lpGraph = (dwPage == Page_Controls ? lpControlsWorkspace : lpDesktopLayoutWorkspace)->GetGraph();
    CGraphics_Font* lpFont = kNamesFont;
    if (!lpFont || lpFont->Begin() != Res_Ok)
        return Res_Ok;
    SFontData kData;
    kData.dwFlags = FDF_Left;
    kData.Color = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
    for (unsigned long i = 0; i < lpGraph->GetNumItems(); ++i)
    {
        GraphNode* lpNode = lpGraph->GetNode(i);
        CG_Window* lpWindow = lpNode ? static_cast<CG_Window*>(lpNode->GetUserData()) : nullptr;
        const wchar_t* lpName = lpWindow ? lpWindow->GetControlName()->Get() : nullptr;
        // Nodes without a window end up here too, through the null name. A leading '-' keeps a
        // control's name off the view.
        if (!lpName || !*lpName || *lpName == L'-')
            continue;
        lpFont->Render(lpWindow->GetScreenX() + 5, lpWindow->GetScreenY() + 5, &kData, lpName);
    }
    // Reached even when no name was drawn, so a successful Begin is matched by an End.
    return lpFont->End();
}

// The window argument is ignored: the frame hangs on the lower right corner of the view. In a view
// of 1280 by 720 it starts at 880, 420 and, being 380 by 280, leaves a margin of 20 pixels.
Result CPluginSystem::RenderTooltip(CG_Window*, float fTime)
{
    CGraphics_Texture* lpTexture = kGuiTexture;
    SR* sr = lpGS ? lpGS->GetSpriteRenderer() : nullptr;
    if (!lpTexture || !sr)
        return Res_Ok;
    sr->SetTexture(lpTexture->GetTexture(), 0);
    return sr->RenderBitmap2x2(lpTexture, ViewWidth() - 400, ViewHeight() - 300, 380, 280, 0, 0, fTime, 32, 32, 16, 16);
}

Result CPluginSystem::RenderGizmos()
{
    SR* sr = lpGS ? lpGS->GetSpriteRenderer() : nullptr;
    if (!sr)
        return Res_Ok;
    sr->SetRenderState(SR::RDS_MagFilter, 10);
    sr->SetRenderState(SR::RDS_MinFilter, 10);
    sr->SetRenderState(SR::RDS_MipFilter, 10);
    const float x = kMouse.GetMouseX(), y = kMouse.GetMouseY();
    // The black square of 15 goes first and the yellow one of 13 over it, leaving a one-pixel dark
    // rim around the mouse position. The gizmo is rendered last, on top of the marker.
    RenderSolidQuad(x - 7, y - 7, 15, 15, CMath_Color(0.0f, 0.0f, 0.0f), 0.75f);
    RenderSolidQuad(x - 6, y - 6, 13, 13, CMath_Color(1.0f, 1.0f, 0.0f), 0.75f);
    return kEditedGizmo.Render(lpGS, kGuiTexture, 1.0f);
}
