// Painting of the node workspace (shadows, links, nodes, tooltips, argument
// panel, toolbar).
#include <cmath>
#include <cwchar>

#include "core_gui_internal.h"
#include "core_gui_nodeworkspace.h"

namespace
{
// Falls back to the stock black pen when there is no theme, no pen at that index or no handle in
// it, so a caller can select the result without a test. The caller does not own the handle and
// must not delete it.
HPEN PenOf(CGui_Theme* lpTheme, unsigned long dwIndex)
{
    CGui_Pen* lpPen = lpTheme ? lpTheme->GetPen(dwIndex) : nullptr;
    return lpPen && lpPen->GetPen() ? lpPen->GetPen() : static_cast<HPEN>(GetStockObject(BLACK_PEN));
}

void FillOutlined(HDC hDC, HPEN hPen, COLORREF kColor, int x0, int y0, int x1, int y1)
{
    HBRUSH hBrush = CreateSolidBrush(kColor);
    HGDIOBJ hOldBrush = SelectObject(hDC, hBrush);
    HGDIOBJ hOldPen = SelectObject(hDC, hPen);
    // Rectangle leaves out the right and bottom coordinates, so the outline is drawn at x1 - 1 and
    // y1 - 1.
    Rectangle(hDC, x0, y0, x1, y1);
    // The old objects go back before DeleteObject, because GDI does not delete a brush that is
    // still selected into a device context.
    SelectObject(hDC, hOldPen);
    SelectObject(hDC, hOldBrush);
    DeleteObject(hBrush);
}

// The dots come from the pen passed in; with a solid pen this draws a solid line.
void DottedLine(HDC hDC, HPEN hPen, int x0, int y0, int x1, int y1)
{
    HGDIOBJ hOld = SelectObject(hDC, hPen);
    MoveToEx(hDC, x0, y0, nullptr);
    LineTo(hDC, x1, y1);
    SelectObject(hDC, hOld);
}
} // namespace

TRectangle<int> CGui_NodeWorkspace::VisibleRect()
{
    CMath_Vector2 a = WindowToLogical(0.0f, 0.0f, static_cast<float>(iHeight));
    CMath_Vector2 b = WindowToLogical(static_cast<float>(iWidth), static_cast<float>(iHeight), static_cast<float>(iHeight));
    // Rounds outward, floor for the near corner and ceil for the far one, so a partly visible unit
    // still counts. With a.x = -3.4 and b.x = 96.2, x0 is -4 and the width is 97 + 4 = 101.
    int x0 = static_cast<int>(std::floor(a.x)), y0 = static_cast<int>(std::floor(a.y));
    return TRectangle<int>(x0, y0, static_cast<int>(std::ceil(b.x)) - x0, static_cast<int>(std::ceil(b.y)) - y0);
}

void CGui_NodeWorkspace::RecomputeMouseOver()
{
    kMouseOver.dwNode = kMouseOver.dwCode = kMouseOver.dwSub = None;
    if (!hWnd)
        return;
    CMath_Vector2 m = GetMouseLogicalPos(hWnd, static_cast<float>(iWidth), static_cast<float>(iHeight));
    int mx = static_cast<int>(std::floor(m.x)), my = static_cast<int>(std::floor(m.y));
    // The loop does not stop at the first hit. Nodes are painted in the same order, so where two
    // overlap the later one lies on top and is also the one reported.
    for (unsigned long i = 0; i < kCaches.GetNumItems(); ++i)
    {
        CNodeRenderCache* c = kCaches[i];
        CNodeTypeTemplate* lpLook = GetLook(c);
        // The cheap box test comes before the look is asked for details. Both edges count as
        // inside, and a node without a template cannot be hit.
        if (!lpLook || mx < c->x || my < c->y || mx > c->x + c->iWidth || my > c->y + c->iHeight)
            continue;
        unsigned long dwCode = Hit_None, dwSub = 0;
        lpLook->GetPointData(c, mx - c->x, my - c->y, &dwCode, &dwSub);
        kMouseOver.dwNode = i;
        kMouseOver.dwCode = dwCode;
        kMouseOver.dwSub = dwSub;
    }
}

// Whether a link from s to e, with its icons and curve, can reach the visible rectangle.
static bool LinkVisible(POINT s, POINT e, const TRectangle<int>& kVisible)
{
    // The 50 units match the control points RenderLinks puts at s.x + 50 and e.x - 50. A Bezier
    // curve stays within the hull of its four points, so this box holds it. The 10 units match the
    // upward offset of the icons. For s = (100, 40) and e = (300, 90) the box runs from 50 to 350
    // and from 30 to 100.
    int x0 = (s.x < e.x ? s.x : e.x) - 50, x1 = (s.x > e.x ? s.x : e.x) + 50;
    int y0 = (s.y < e.y ? s.y : e.y) - 10, y1 = (s.y > e.y ? s.y : e.y) + 10;
    return x1 >= kVisible.x && x0 <= kVisible.x + kVisible.width && y1 >= kVisible.y &&
           y0 <= kVisible.y + kVisible.height;
}

void CGui_NodeWorkspace::RenderLinks(HDC hDC, const TRectangle<int>& kVisible)
{
    for (unsigned long i = 0; i < kGraph.GetNumItems(); ++i)
    {
        Node* lpNode = kGraph.GetNode(i);
        CNodeRenderCache* c = kCaches.Get(i);
        if (!GetLook(c))
            continue;
        // A link is stored at the receiving node: slot j is its input pin j and names the feeding
        // node t and output pin p. Slots beyond the template's inputs have no pin to start from
        // and are not drawn.
        for (unsigned long j = 0; j < lpNode->GetNumItems() && j < c->lpTemplate->kInputs.GetNumItems(); ++j)
        {
            unsigned long t, p;
            lpNode->GetLink(j, &t, &p);
            CNodeRenderCache* d = t == None ? nullptr : kCaches.Get(t);
            // GetLook has to come first, since it also rules out a null cache or template before
            // the output count is read through d.
            if (!GetLook(d) || p >= d->lpTemplate->kOutputs.GetNumItems())
                continue;
            POINT s = GetPinPoint(i, j, 1), e = GetPinPoint(t, p, 0);
            if (!LinkVisible(s, e, kVisible))
                continue;
            bool bPicked = i == dwPickedNode && j == dwPickedSlot;
            // A pen of width 0 stays one pixel wide under any transform, so links do not thicken
            // with the zoom.
            HPEN hPen = CreatePen(PS_SOLID, 0, bPicked ? RGB(255, 255, 0) : RGB(0, 0, 0));
            HGDIOBJ hOld = SelectObject(hDC, hPen);
            if (dwLinkStyle == 1)
            {
                POINT b[4] = {s, {s.x + 50, s.y}, {e.x - 50, e.y}, e};
                PolyBezier(hDC, b, 4);
            }
            else
            {
                POINT l[4] = {s, {s.x + 20, s.y}, {e.x - 20, e.y}, e};
                Polyline(hDC, l, 4);
            }
            SelectObject(hDC, hOld);
            DeleteObject(hPen);
            if (lpTheme)
            {
                // Drawn after the line, so that the icons cover its two ends.
                lpTheme->RenderIcon(hDC, dwLeftIcon, s.x, s.y - 10);
                lpTheme->RenderIcon(hDC, dwRightIcon, e.x - 20, e.y - 10);
            }
        }
    }
    // What follows draws the link being dragged, from its fixed pin to the mouse. GetPinPoint
    // takes an input flag, hence the inversion of bPendingOutput.
    if (dwPendingNode == None || !GetLook(kCaches.Get(dwPendingNode)))
        return;
    POINT s = GetPinPoint(dwPendingNode, dwPendingPin, bPendingOutput ? 0 : 1);
    CMath_Vector2 m = GetMouseLogicalPos(hWnd, static_cast<float>(iWidth), static_cast<float>(iHeight));
    HGDIOBJ hOld = SelectObject(hDC, PenOf(lpTheme, 8));
    MoveToEx(hDC, s.x, s.y, nullptr);
    LineTo(hDC, static_cast<int>(std::floor(m.x)), static_cast<int>(std::floor(m.y)));
    SelectObject(hDC, hOld);
}

void CGui_NodeWorkspace::RenderArgumentData(HDC hDC)
{
    CSys_Argument* a = nullptr;
    Node* lpNode = kGraph.GetNode(dwSelectedNode);
    for (unsigned long i = 0, k = 0; lpNode && dwSelectedArgument != None && i < lpNode->GetNumData(); ++i)
    {
        CSys_Argument* b = lpNode->GetDataByIndex(i);
        // dwSelectedArgument counts only the arguments without the panel_ prefix. The name test
        // stands before k++ so that a skipped one does not advance k: with panel_posx, speed,
        // panel_posy, size, the selection 1 finds size.
        if (std::wcsncmp(b->GetName(), L"panel_", 6) != 0 && k++ == dwSelectedArgument)
            a = b;
    }
    if (!a)
        return;
    int w = iWidth, h = iHeight;
    HPEN hBlack = PenOf(lpTheme, 3), hDotted = PenOf(lpTheme, 9);
    // These are window pixels, since Paint has dropped the workspace transform by now. The bar's
    // bottom border and the top border of the box below both fall on row h - 81, so they share one
    // line.
    FillOutlined(hDC, hBlack, RGB(192, 192, 192), 1, h - 100, w - 1, h - 80);
    FillOutlined(hDC, hBlack, RGB(225, 225, 225), 1, h - 81, w - 1, h - 1);
    DottedLine(hDC, hDotted, 200, h - 75, 200, h - 5);
    DottedLine(hDC, hDotted, w - 25, h - 75, w - 25, h - 5);
    for (int y : {h - 60, h - 40, h - 20})
        DottedLine(hDC, hDotted, 5, y, w - 5, y);
    kFonts[4].SetColor(0, 0, 0);
    kFonts[4].Write(hDC, L"Argument", GRF_AlignLeft, 5, h - 100, 200, 20);
    kFonts[4].Write(hDC, L"Name", GRF_AlignLeft, 205, h - 100, w - 200, 20);
    kFonts[0].SetColor(0, 0, 0);
    kFonts[0].Write(hDC, L"Name:", GRF_AlignLeft, 5, h - 80, 200, 20);
    kFonts[0].Write(hDC, L"Type:", GRF_AlignLeft, 5, h - 60, 200, 20);
    kFonts[0].Write(hDC, L"Value:", GRF_AlignLeft, 5, h - 40, 200, 20);
    static const wchar_t* const kKinds[] = {L"", L"Float", L"Int", L"Bool", L"Char"};
    // An unknown type becomes 0, the blank caption, which keeps the index into kKinds in range.
    unsigned long dwType = a->GetType() <= 4 ? a->GetType() : 0;
    wchar_t szValue[64] = L"";
    if (dwType == CSys_ArgumentData::Type_Float)
        _snwprintf(szValue, 63, L"%f", a->GetFloat());
    else if (dwType == CSys_ArgumentData::Type_Int)
        _snwprintf(szValue, 63, L"%d", a->GetInt());
    else if (dwType == CSys_ArgumentData::Type_Bool)
        _snwprintf(szValue, 63, L"%s", a->GetBool() ? L"true" : L"false");
    // _snwprintf writes no terminator when the text fills the 63 characters.
    szValue[63] = 0;
    // A string is shown from its own storage, so the size of szValue does not cut it.
    const wchar_t* lpValue = dwType == CSys_ArgumentData::Type_String && a->GetString() ? a->GetString() : szValue;
    CGui_Font& F6 = kFonts[5];
    F6.SetColor(0, 0, 0);
    F6.Write(hDC, a->GetName(), GRF_AlignLeft | GRF_Ellipsis, 205, h - 80, 200, 20);
    F6.Write(hDC, kKinds[dwType], GRF_AlignLeft | GRF_Ellipsis, 205, h - 60, 200, 20);
    F6.Write(hDC, lpValue, GRF_AlignLeft | GRF_Ellipsis, 205, h - 40, w - 210, 20);
    if ((dwType == CSys_ArgumentData::Type_Int || dwType == CSys_ArgumentData::Type_String) && lpTheme)
        lpTheme->RenderIcon(hDC, 61, w - 20, h - 40);
    // The user data is an index, into kEnumLists for an integer and into kFileLists for a string.
    // None leaves the fourth row blank.
    if (a->GetUserData() == None)
        return;
    kFonts[0].Write(hDC, L"Additional Data:", GRF_AlignLeft, 5, h - 20, 200, 20);
    CSys_String kData;
    if (dwType == CSys_ArgumentData::Type_Int)
    {
        if (SEnumData* lpList = kEnumLists.Get(a->GetUserData()))
            for (unsigned long i = 0; i < lpList->kEntries.GetNumItems(); ++i)
                if (kData.StrLen() + lpList->kEntries[i]->StrLen() + 2 < 2048)
                    kData.Append(L"%s, ", lpList->kEntries[i]->Get());
    }
    else if (dwType == CSys_ArgumentData::Type_String)
    {
        if (SFileData* f = kFileLists.Get(a->GetUserData()))
            kData.Write(L"Title: %s, Extension: *.%s, Folder: %s", f->kTitle.Get(), f->kExtension.Get(), f->kFolder.Get());
    }
    F6.Write(hDC, kData.Get(), GRF_AlignLeft | GRF_Ellipsis, 205, h - 20, w - 210, 20);
}

void CGui_NodeWorkspace::RenderToolbar(HDC hDC)
{
    static const unsigned long kIcons[4] = {0, 7, 8, 12};
    static const wchar_t* const kCaptions[4] = {L"New Workspace", L"Load Workspace", L"Save Workspace", L"Tools"};
    POINT k{0, 0};
    GetCursorPos(&k);
    ScreenToClient(hWnd, &k);
    kFonts[0].SetColor(0, 0, 64);
    for (int i = 0; i < 4; ++i)
    {
        int y = 10 + 30 * i;
        if (lpTheme)
            lpTheme->RenderIcon(hDC, kIcons[i], iWidth - 25, y + 5);
        // Each button owns a band 30 pixels high starting at 10. A mouse at y = 75 falls in the
        // band from 70 to 99, which is i = 2, "Save Workspace".
        if (k.x > iWidth - 30 && k.x < iWidth && k.y >= y && k.y < y + 30)
            kFonts[0].Write(hDC, kCaptions[i], GRF_AlignRight, iWidth - 235, y, 200, 20);
    }
    kFonts[0].Write(hDC, kFilename.Get(), GRF_AlignRight, 20, iHeight - 20, iWidth - 40, 20);
}

Result CGui_NodeWorkspace::Paint()
{
    // The parent does the drawing here; this window merely asks for it and leaves its own device
    // context alone.
    if (dwRender & GRF_ParentPaints)
    {
        if (lpParent && lpParent->GetHwnd())
            SendMessageW(lpParent->GetHwnd(), GWM_PaintRequest, dwID, 0);
        return Res_Ok;
    }
    HDC hWindowDC = nullptr;
    if (!lpTheme || lpTheme->BeginScene(hWnd, &hWindowDC) != Res_Ok)
        return Res_Error;
    // The size must be current before the mouse, clipping and visible area are worked out from it.
    RefreshSize();
    HDC hDC = lpTheme->GetBackDC();
    RecomputeMouseOver();
    int iSaved = SaveDC(hDC);
    IntersectClipRect(hDC, 0, 0, iWidth, iHeight);
    RenderWorkspaceBackground(hDC, iWidth, iHeight);
    lpTheme->RenderBackgroundImage(hDC, lpBackground, dwBitmapAlignment, iWidth, iHeight, 0);
    TRectangle<int> kVisible = VisibleRect();
    // Shadows reach past a node: 5 units around it, the spherical one 145 below its top.
    TRectangle<int> kShadowView(kVisible.x - 6, kVisible.y - 150, kVisible.width + 12, kVisible.height + 156);
    int iPlane = SaveDC(hDC);
    SetGraphicsTransform(hDC, iWidth, iHeight, 1.0f);
    // All shadows are painted before any link or node, so none falls on a neighbour. The test area
    // is widened mostly upward, because a node above the view can still cast its shadow down into
    // it.
    for (unsigned long i = 0; i < kCaches.GetNumItems(); ++i)
        if (CNodeTypeTemplate* lpLook = GetLook(kCaches[i]))
            if (CNodeTypeTemplate::Visible(kCaches[i], kShadowView))
                lpLook->RenderShadowSelection(kCaches[i], i == dwSelectedNode, &kShadowBrush, &kSelectionBrush,
                                              kVisible);
    // Links lie between the shadows and the nodes, so a node covers the links that pass behind it.
    RenderLinks(hDC, kVisible);
    for (unsigned long i = 0; i < kCaches.GetNumItems(); ++i)
        if (CNodeTypeTemplate* lpLook = GetLook(kCaches[i]))
            lpLook->Render(kCaches[i], kVisible);
    // Ends the workspace transform; the callback, tooltips, panel and toolbar are drawn without
    // it.
    RestoreDC(hDC, iPlane);
    RenderCallback(lpTheme, 0, 0, iWidth, iHeight);
    // A pass of its own, so that no node painted later covers a tooltip.
    for (unsigned long i = 0; i < kCaches.GetNumItems(); ++i)
        if (CNodeTypeTemplate* lpLook = GetLook(kCaches[i]))
            lpLook->RenderTooltip(kCaches[i], kVisible);
    RenderArgumentData(hDC);
    RenderToolbar(hDC);
    // Also lifts the clip rectangle before the border is drawn.
    RestoreDC(hDC, iSaved);
    lpTheme->RenderBorder(hDC, dwRender, 0, 0, iWidth, iHeight);
    lpTheme->Present(hWnd, hWindowDC, iWidth, iHeight);
    return Res_Ok;
}
