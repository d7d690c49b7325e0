// The three node looks of the node workspace: sizes, hit codes and drawing
// of one node, in logical units, into the workspace theme's back buffer.
#include <cwchar>

#include "core_gui_internal.h"
#include "core_gui_nodeworkspace.h"

// Computes the size, hit codes and GDI drawing of workspace nodes in three looks: normal, note and
// spherical. GetSizeAndPosition fills width, height, argument count and, for the normal and
// spherical looks, the extruded flag in the node's cache entry; hit testing and drawing then read
// those fields, so it has to run first and again after a change to the node's data. The normal and
// spherical looks share the base class's row arithmetic of a 20-unit title, 20-unit pin rows,
// optional 20-unit argument rows and a 10-unit foot. The note look sizes itself from its text
// instead. Drawing goes to the theme's back buffer and does nothing while there is none.
typedef CGui_NodeWorkspace::CNodeRenderCache Cache;
typedef CGui_Workspace2::SSkinData Skin;

namespace
{
// Stands for "none" wherever an index or id is optional here: an unlinked input, no selected
// argument row, no enum list, no argument icon. Zero can't serve, since it is a valid index.
const unsigned long Blank = 0xFFFFFFFF;

// Tests the first six characters, case included. Matching arguments, such as panel_extruded, hold
// data about the node itself, so they are left out of rows, counts and note text.
bool IsPanel(const wchar_t* lpName) { return std::wcsncmp(lpName, L"panel_", 6) == 0; }

// GDI's Rectangle leaves out the right and bottom edge, so boxes that share a coordinate meet
// without overlapping. The previous pen and brush go back into the DC because the ones passed in
// belong to the skin or theme and must not stay selected.
void FillBox(HDC hDC, CGui_Brush* lpBrush, HPEN hPen, int x0, int y0, int x1, int y1)
{
    HGDIOBJ hOldPen = SelectObject(hDC, hPen);
    HGDIOBJ hOldBrush = SelectObject(hDC, lpBrush->GetBrush());
    Rectangle(hDC, x0, y0, x1, y1);
    SelectObject(hDC, hOldBrush);
    SelectObject(hDC, hOldPen);
}

// The null pen suppresses the outline, leaving a plain filled shape for shadows and selection
// halos. r is the full width and height of the corner ellipse, so a value of 8 gives a corner
// radius of 4.
void FillRound(HDC hDC, CGui_Brush* lpBrush, int x0, int y0, int x1, int y1, int r)
{
    HGDIOBJ hOldPen = SelectObject(hDC, GetStockObject(NULL_PEN));
    HGDIOBJ hOldBrush = SelectObject(hDC, lpBrush->GetBrush());
    RoundRect(hDC, x0, y0, x1, y1, r, r);
    SelectObject(hDC, hOldBrush);
    SelectObject(hDC, hOldPen);
}

void Line(HDC hDC, HPEN hPen, int x0, int y0, int x1, int y1)
{
    HGDIOBJ hOld = SelectObject(hDC, hPen);
    MoveToEx(hDC, x0, y0, nullptr);
    LineTo(hDC, x1, y1);
    SelectObject(hDC, hOld);
}

// Falls back to the stock black pen when the theme, its pen entry or the GDI handle is absent, so
// callers can select the result without a check. The handle stays owned by the theme or the system
// and must not be deleted.
HPEN ThemePen(CGui_Theme* lpTheme, unsigned long dwIndex)
{
    CGui_Pen* lpPen = lpTheme ? lpTheme->GetPen(dwIndex) : nullptr;
    return lpPen && lpPen->GetPen() ? lpPen->GetPen() : static_cast<HPEN>(GetStockObject(BLACK_PEN));
}

// GradientFill expects 16-bit colour channels with the intensity in the high byte, hence the
// factor 256: a channel value of 128 becomes 0x8000.
TRIVERTEX Vertex(int x, int y, const CMath_Color& c)
{
    TRIVERTEX v;
    v.x = x;
    v.y = y;
    v.Red = static_cast<COLOR16>(GuiChannel(c.r) * 256);
    v.Green = static_cast<COLOR16>(GuiChannel(c.g) * 256);
    v.Blue = static_cast<COLOR16>(GuiChannel(c.b) * 256);
    v.Alpha = 0;
    return v;
}
} // namespace

// ---------------------------------------------------------------------------
// Common base
// ---------------------------------------------------------------------------
Result CGui_NodeWorkspace::CNodeTypeTemplate::RenderPolyGradient(HDC hDC, const CMath_Color& kFirst,
                                                                 const CMath_Color& kSecond, int x, int y, int w, int h)
{
    // The top right corner is pulled in by h, which gives the right side a 45 degree slant. With w
    // = 174 and h = 20 the top edge ends at x + 154 and the bottom edge at x + 174. Both top
    // corners carry kFirst and both bottom corners kSecond, so the colour runs downwards.
    TRIVERTEX v[4] = {Vertex(x, y, kFirst), Vertex(x, y + h, kSecond), Vertex(x + w, y + h, kSecond),
                      Vertex(x + w - h, y, kFirst)};
    GRADIENT_TRIANGLE t[2] = {{0, 1, 2}, {0, 2, 3}};
    GradientFill(hDC, v, 4, t, 2, GRADIENT_FILL_TRIANGLE);
    // The first point is repeated to close the outline. Polyline uses whatever pen the DC holds,
    // so the caller selects one before the call and restores it afterwards.
    POINT p[5] = {{x, y}, {x, y + h}, {x + w, y + h}, {x + w - h, y}, {x, y}};
    Polyline(hDC, p, 5);
    return Res_Ok;
}

// Same slanted shape as RenderPolyGradient with a rectangle of height h2 joined below it. Vertices
// 1 and 2 are shared by both parts, and the lower four all carry kSecond, so the rectangle is one
// flat colour and no seam shows.
Result CGui_NodeWorkspace::CNodeTypeTemplate::RenderPolyGradientEx(HDC hDC, const CMath_Color& kFirst,
                                                                   const CMath_Color& kSecond, int x, int y, int w,
                                                                   int h, int h2)
{
    TRIVERTEX v[6] = {Vertex(x, y, kFirst),          Vertex(x, y + h, kSecond),      Vertex(x + w, y + h, kSecond),
                      Vertex(x + w - h, y, kFirst),  Vertex(x, y + h + h2, kSecond), Vertex(x + w, y + h + h2, kSecond)};
    GRADIENT_TRIANGLE t[4] = {{0, 1, 2}, {0, 2, 3}, {1, 4, 5}, {1, 5, 2}};
    GradientFill(hDC, v, 6, t, 4, GRADIENT_FILL_TRIANGLE);
    POINT p[5] = {{x, y}, {x, y + h}, {x + w, y + h}, {x + w - h, y}, {x, y}};
    Polyline(hDC, p, 5);
    // Left open at the top, because the first outline has already drawn the edge between the two
    // parts.
    POINT q[4] = {{x, y + h}, {x, y + h + h2}, {x + w, y + h + h2}, {x + w, y + h}};
    Polyline(hDC, q, 4);
    return Res_Ok;
}

// Strict comparisons on both axes: a node that merely touches the edge of the visible rectangle
// counts as outside.
int CGui_NodeWorkspace::CNodeTypeTemplate::Visible(const Cache* c, const TRectangle<int>& v)
{
    return v.x < c->x + c->iWidth && c->x < v.x + v.width && v.y < c->y + c->iHeight && c->y < v.y + v.height;
}

// Gives the number of argument rows, which sets the extruded height. It must skip the same entries
// as GetArgument, or row numbers and row count would drift apart. A null node counts as zero.
unsigned long CGui_NodeWorkspace::CNodeTypeTemplate::CountArguments(CSys_DataNode* lpNode)
{
    unsigned long n = 0;
    for (unsigned long i = 0; lpNode && i < lpNode->GetNumData(); ++i)
        n += IsPanel(lpNode->GetDataByIndex(i)->GetName()) ? 0 : 1;
    return n;
}

// dwIndex is a row number, not a position in the node's data. With the data width, panel_extruded,
// height, row 1 yields height: width takes the counter from 1 to 0, the panel entry leaves it
// alone, and height then matches. Returns null when the row is past the end.
CSys_Argument* CGui_NodeWorkspace::CNodeTypeTemplate::GetArgument(CSys_DataNode* lpNode, unsigned long dwIndex)
{
    for (unsigned long i = 0; lpNode && i < lpNode->GetNumData(); ++i)
    {
        CSys_Argument* a = lpNode->GetDataByIndex(i);
        if (IsPanel(a->GetName()))
            continue;
        if (dwIndex-- == 0)
            return a;
    }
    return nullptr;
}

Skin* CGui_NodeWorkspace::CNodeTypeTemplate::SkinOf(const Cache* lpCache)
{
    return lpWorkspace->GetSkins().Get(lpCache->dwSkin);
}

HDC CGui_NodeWorkspace::CNodeTypeTemplate::BackDC()
{
    CGui_Theme* lpTheme = lpWorkspace->GetTheme();
    return lpTheme ? lpTheme->GetBackDC() : nullptr;
}

// Gives the link anchor relative to the node's origin. The y value is the middle of the pin row:
// 20 for the title, 20 per earlier pin and half a row, so pin 2 sits at 70. Outputs anchor at the
// left edge, inputs at the right edge.
POINT CGui_NodeWorkspace::CNodeTypeTemplate::GetNodeSublinkPosition(unsigned long dwTemplate, unsigned long dwPin,
                                                                    int bInput)
{
    POINT k{0, 20 * static_cast<int>(dwPin) + 30};
    CFragmentItem* lpTemplate = lpWorkspace->GetFragmentList().Get(dwTemplate);
    // The skin count is tested before the modulo below, which would otherwise divide by zero when
    // no skins are loaded. The modulo keeps a subtype beyond the last skin inside the list.
    unsigned long dwSkins = lpWorkspace->GetNumSkins();
    if (bInput && lpTemplate && dwSkins)
        k.x = lpWorkspace->GetSkins()[lpTemplate->dwSubType % dwSkins]->iWidth;
    return k;
}

// Reads dwNumRows, lpTemplate and dwSkin from the cache without setting them, so they have to be
// filled in beforehand. Without a skin the width falls back to 200.
void CGui_NodeWorkspace::CNodeTypeTemplate::NormalSize(Cache* c)
{
    Skin* lpSkin = SkinOf(c);
    c->iWidth = lpSkin ? lpSkin->iWidth : 200;
    c->dwNumArgs = CountArguments(c->lpNode);
    // A node that has no such argument keeps the cache's current bExtruded value, while one whose
    // argument is not a bool is treated as collapsed.
    if (CSys_Argument* a = c->lpNode ? c->lpNode->GetDataByName(L"panel_extruded", 0) : nullptr)
        c->bExtruded = a->GetType() == CSys_ArgumentData::Type_Bool ? a->GetBool() : 0;
    int iExtra = c->lpTemplate ? c->lpTemplate->iAdditionalHeight : 0;
    // The 30 is the title of 20 plus the foot of 10. Three pin rows, no additional height and two
    // arguments give 60 + 30 = 90 collapsed and 130 extruded.
    c->iHeight = 20 * static_cast<int>(c->dwNumRows) + iExtra + 30 + (c->bExtruded ? 20 * static_cast<int>(c->dwNumArgs) : 0);
}

// Translates a point relative to the node's origin into a hit code and a row number, using the
// sizes left by NormalSize. Either output pointer may be null. The row number is zero for codes
// that have no row.
void CGui_NodeWorkspace::CNodeTypeTemplate::NormalPointData(Cache* c, int px, int py, unsigned long* lpCode,
                                                            unsigned long* lpSub, int bActionColumn)
{
    int w = c->iWidth, h = c->iHeight, iRows = static_cast<int>(c->dwNumRows);
    unsigned long dwCode = Hit_None, dwSub = 0;
    if (px < 0 || py < 0 || px >= w || py >= h || !c->lpTemplate)
        dwCode = Hit_None;
    else if (py >= h - 10)
        dwCode = px < w - 25 ? Hit_Extrude : Hit_SizeCorner;
    else if (py < 20)
        dwCode = Hit_Title;
    else if (py < 20 * iRows + 20)
    {
        // Rows start below the 20-unit title, so py = 45 gives row 1. Outputs fill the left half
        // and inputs the right; a row without a pin on that side is reported as title, with the
        // row number reset to zero.
        unsigned long r = static_cast<unsigned long>((py - 20) / 20);
        Skin* lpSkin = SkinOf(c);
        int iHalf = (lpSkin ? lpSkin->iWidth : w) / 2;
        if (px < iHalf)
            dwCode = r < c->lpTemplate->kOutputs.GetNumItems() ? Hit_Output : Hit_Title;
        else
            dwCode = r < c->lpTemplate->kInputs.GetNumItems() ? Hit_Input : Hit_Title;
        dwSub = dwCode == Hit_Title ? 0 : r;
    }
    else
    {
        // Argument rows follow the last pin row. With three pin rows, py = 105 gives (105 - 60 -
        // 20) / 20 = 1, the second argument. This numbering agrees with GetArgument and with the
        // row offsets used when drawing.
        dwSub = static_cast<unsigned long>((py - 20 * iRows - 20) / 20);
        dwCode = bActionColumn && px >= w - 30 ? Hit_ArgumentAction : Hit_Argument;
    }
    if (lpCode)
        *lpCode = dwCode;
    if (lpSub)
        *lpSub = dwSub;
}

Result CGui_NodeWorkspace::CNodeTypeTemplate::Render_Background_Extended(Cache* c, Skin* s, const TRectangle<int>&)
{
    HDC hDC = BackDC();
    if (!hDC || !s || !c->bExtruded)
        return Res_Ok;
    int x = c->x, w = c->iWidth, iArgs = static_cast<int>(c->dwNumArgs);
    // Same origin as the argument rows in NormalPointData and RenderArgumentRows; the three must
    // change together, or clicks would land on a different row than the one drawn.
    int iTop = c->y + 20 * static_cast<int>(c->dwNumRows) + 20;
    FillBox(hDC, &s->kBrushD, s->kPenE.GetPen(), x + 2, iTop, x + w - 2, iTop + 20 * iArgs - 2);
    HGDIOBJ hOld = SelectObject(hDC, s->kPenA.GetPen());
    MoveToEx(hDC, x + w - 2, iTop, nullptr);
    LineTo(hDC, x + 2, iTop);
    LineTo(hDC, x + 2, iTop + 20 * iArgs);
    SelectObject(hDC, hOld);
    unsigned long dwArg = lpWorkspace->GetSelectedSubNode();
    // The selected row is painted after the panel's fill, which would otherwise cover it.
    // RenderArgumentRows later writes the text on top.
    if (c->dwNodeIndex == lpWorkspace->GetSelectedNode() && dwArg != Blank)
    {
        int iRow = iTop + 20 * static_cast<int>(dwArg);
        FillBox(hDC, &s->kBrushE, s->kPenE.GetPen(), x + 3, iRow, x + w - 2, iRow + 20);
    }
    return Res_Ok;
}

// Draws icons, labels and separators for both pin columns. Colours are packed with red in bits 16
// to 23, green in 8 to 15 and blue in the low byte, so 0x800000 is a dark red.
void CGui_NodeWorkspace::CNodeTypeTemplate::RenderPins(Cache* c, unsigned long dwUnlinkedColor,
                                                       unsigned long dwOutputColor)
{
    HDC hDC = BackDC();
    CGui_Theme* lpTheme = lpWorkspace->GetTheme();
    if (!hDC || !c->lpTemplate)
        return;
    const SMouseOver& kOver = lpWorkspace->GetMouseOver();
    bool bHovered = kOver.dwNode == c->dwNodeIndex;
    // a is the label width of one column. For w = 200 it is 70: output labels span 30 to 100 and
    // input labels 105 to 175, which leaves both outer edges free for the icons.
    int x = c->x, w = c->iWidth, a = (w - 60) / 2;
    CFragmentItem* t = c->lpTemplate;
    CGui_Font *F1 = lpWorkspace->GetNodeFont(0), *F2 = lpWorkspace->GetNodeFont(1), *F3 = lpWorkspace->GetNodeFont(2);
    for (unsigned long i = 0; i < t->kInputs.GetNumItems(); ++i)
    {
        int iRow = c->y + 20 + 20 * static_cast<int>(i);
        // Preset to Blank so that an entry without a data node shows its inputs as unlinked.
        unsigned long dwTarget = Blank;
        if (c->lpNode)
            c->lpNode->GetLink(i, &dwTarget, nullptr);
        bool bLinked = dwTarget != Blank;
        // Hovering takes precedence over the linked state when choosing the font. The font objects
        // are shared by the nodes of the workspace, so the colour is set again before each label.
        CGui_Font* f = bHovered && kOver.dwCode == Hit_Input && kOver.dwSub == i ? F3 : (bLinked ? F2 : F1);
        unsigned long dwColor = bLinked ? 0 : dwUnlinkedColor;
        f->SetColor((dwColor >> 16) & 255, (dwColor >> 8) & 255, dwColor & 255);
        f->Write(hDC, t->kInputs[i]->kText.Get(), GRF_AlignRight, x + w - a - 25, iRow, a, 20);
        unsigned long dwIcon = t->kInputs[i]->dwIcon;
        // A linked input shows its own icon; an unlinked one takes its icon from the range 560 to
        // 599, with the remainder of dwIcon by 40 choosing which.
        if (lpTheme)
            lpTheme->RenderIcon(hDC, bLinked ? dwIcon : 560 + dwIcon % 40, x + w - 25, iRow);
    }
    for (unsigned long i = 0; i < t->kOutputs.GetNumItems(); ++i)
    {
        int iRow = c->y + 20 + 20 * static_cast<int>(i);
        if (lpTheme)
            lpTheme->RenderIcon(hDC, t->kOutputs[i]->dwIcon, x + 5, iRow);
        CGui_Font* f = bHovered && kOver.dwCode == Hit_Output && kOver.dwSub == i ? F3 : F1;
        f->SetColor((dwOutputColor >> 16) & 255, (dwOutputColor >> 8) & 255, dwOutputColor & 255);
        f->Write(hDC, t->kOutputs[i]->kText.Get(), GRF_AlignLeft, x + 30, iRow, a, 20);
    }
    if (!c->dwNumRows)
        return;
    HPEN hDotted = ThemePen(lpTheme, 9);
    Line(hDC, hDotted, x + w / 2, c->y + 25, x + w / 2, c->y + 20 * static_cast<int>(c->dwNumRows) + 15);
    // A separator goes on the top edge of a pin whose group differs from the one before it.
    // Counting starts at 1 because each pin is compared with its predecessor, and i - 1 would wrap
    // around for an unsigned zero.
    for (unsigned long i = 1; i < t->kInputs.GetNumItems(); ++i)
        if (t->kInputs[i]->dwGroup != t->kInputs[i - 1]->dwGroup)
            Line(hDC, hDotted, x + w / 2, c->y + 20 + 20 * static_cast<int>(i), x + w, c->y + 20 + 20 * static_cast<int>(i));
    for (unsigned long i = 1; i < t->kOutputs.GetNumItems(); ++i)
        if (t->kOutputs[i]->dwGroup != t->kOutputs[i - 1]->dwGroup)
            Line(hDC, hDotted, x, c->y + 20 + 20 * static_cast<int>(i), x + w / 2, c->y + 20 + 20 * static_cast<int>(i));
}

Result CGui_NodeWorkspace::CNodeTypeTemplate::Render_InputsOutputs(Cache* c, const TRectangle<int>&)
{
    RenderPins(c, 0, 0);
    return Res_Ok;
}

// Writes name and value for each argument of an extruded node. The loop index k is the same row
// number that hit testing reports and that the workspace holds as selected sub-node.
void CGui_NodeWorkspace::CNodeTypeTemplate::RenderArgumentRows(Cache* c)
{
    HDC hDC = BackDC();
    CGui_Theme* lpTheme = lpWorkspace->GetTheme();
    if (!hDC)
        return;
    int x = c->x, w = c->iWidth, iRow = c->y + 20 * static_cast<int>(c->dwNumRows) + 20;
    CGui_Font* F1 = lpWorkspace->GetNodeFont(0);
    F1->SetColor(0, 0, 64);
    bool bNodeSelected = c->dwNodeIndex == lpWorkspace->GetSelectedNode();
    for (unsigned long k = 0; k < c->dwNumArgs; ++k, iRow += 20)
    {
        CSys_Argument* a = GetArgument(c->lpNode, k);
        if (!a)
            break;
        F1->Write(hDC, a->GetName(), GRF_AlignLeft, x + 10, iRow, (w - 10) / 2, 20);
        wchar_t szValue[2048] = L"";
        // The row being edited shows the workspace's edit line instead of the stored value, and
        // the trailing bar acts as a caret only while the workspace window has keyboard focus.
        bool bEdited = bNodeSelected && lpWorkspace->GetSelectedSubNode() == k;
        if (bEdited)
            _snwprintf(szValue, 2047, L"%s%s", lpWorkspace->GetArgumentEditLine()->Get(),
                       GetFocus() == lpWorkspace->GetHwnd() ? L"|" : L"");
        else if (a->GetType() == CSys_ArgumentData::Type_Float)
            _snwprintf(szValue, 2047, L"%f", a->GetFloat());
        else if (a->GetType() == CSys_ArgumentData::Type_Int)
            _snwprintf(szValue, 2047, L"%d", a->GetInt());
        else if (a->GetType() == CSys_ArgumentData::Type_String && a->GetString())
            _snwprintf(szValue, 2047, L"%s", a->GetString());
        // _snwprintf writes no terminator when the text fills the limit, so the last element is
        // set by hand. The enum text written below is limited to 2047 characters too and cannot
        // overwrite it.
        szValue[2047] = 0;
        bool bIcon61 = false;
        // An integer whose user data names an enum list shows the entry's text in place of the
        // number. A value outside the list keeps the text formatted above, and the icon is drawn
        // either way.
        if (a->GetType() == CSys_ArgumentData::Type_Int && a->GetUserData() != Blank)
            if (SEnumData* lpList = lpWorkspace->GetEnumLists().Get(a->GetUserData()))
            {
                int v = a->GetInt();
                if (v >= 0 && static_cast<unsigned long>(v) < lpList->kEntries.GetNumItems())
                    _snwprintf(szValue, 2047, L"%s", lpList->kEntries[v]->Get());
                if (lpTheme)
                    lpTheme->RenderIcon(hDC, 61, x + w - 25, iRow);
                bIcon61 = true;
            }
        if (a->GetType() == CSys_ArgumentData::Type_Bool && lpTheme)
            lpTheme->RenderIcon(hDC, a->GetBool() ? 118 : 117, x + w - 28, iRow);
        if (a->GetUserParam() != Blank && lpTheme)
            lpTheme->RenderIcon(hDC, a->GetUserParam(), x + w - 28, iRow);
        // Reserves 20 units for an icon at the right edge. With w = 200 the value then ends at 170
        // instead of 190, short of the icon at 172 or 175. Bools are shown by icon alone.
        int r = a->GetUserParam() != Blank || bIcon61 ? 20 : 0;
        if (a->GetType() != CSys_ArgumentData::Type_Bool)
            F1->Write(hDC, szValue, GRF_AlignRight | GRF_Ellipsis, x + w / 2, iRow, w / 2 - r - 10, 20);
    }
}

// ---------------------------------------------------------------------------
// Normal look
// ---------------------------------------------------------------------------
Result CGui_NodeWorkspace::CNodeTypeNormal::GetSizeAndPosition(Cache* c)
{
    NormalSize(c);
    return Res_Ok;
}

// Passes 1 for the action column, so the last 30 units of an argument row report
// Hit_ArgumentAction; this is where RenderArgumentRows draws the row's icons.
Result CGui_NodeWorkspace::CNodeTypeNormal::GetPointData(Cache* c, int px, int py, unsigned long* lpCode,
                                                         unsigned long* lpSub)
{
    NormalPointData(c, px, py, lpCode, lpSub, 1);
    return Res_Ok;
}

// Both shapes also fill the area of the node itself, so this has to be painted before Render.
// Selection is a halo of 5 units on every side; the shadow is shifted 5 units right and down.
Result CGui_NodeWorkspace::CNodeTypeNormal::RenderShadowSelection(Cache* c, int bSelected, CGui_Brush* lpShadow,
                                                                  CGui_Brush* lpSelection, const TRectangle<int>&)
{
    HDC hDC = BackDC();
    if (!hDC)
        return Res_Ok;
    int x = c->x, y = c->y;
    if (bSelected)
        FillRound(hDC, lpSelection, x - 5, y - 5, x + c->iWidth + 5, y + c->iHeight + 5, 8);
    else
        FillRound(hDC, lpShadow, x + 5, y + 5, x + c->iWidth + 5, y + c->iHeight + 5, 8);
    return Res_Ok;
}

Result CGui_NodeWorkspace::CNodeTypeNormal::Render_Background(Cache* c, Skin* s, const TRectangle<int>&)
{
    HDC hDC = BackDC();
    if (!hDC || !s)
        return Res_Ok;
    HPEN hBlack = ThemePen(lpWorkspace->GetTheme(), 3);
    int x = c->x, y = c->y, w = c->iWidth, h = c->iHeight;
    // The body goes first, then title bar, gradient and foot, since each later piece covers part
    // of what is below it. The foot's 10 units match the strip that NormalPointData tests.
    FillBox(hDC, &s->kBrushC, hBlack, x, y + 20, x + w, y + h);
    FillBox(hDC, &s->kBrushB, hBlack, x, y + 2, x + w, y + 20);
    // RenderPolyGradient outlines with the DC's current pen, so the black pen is selected around
    // the call. Its width stops 26 short of the right edge, clear of the icon that Render puts at
    // w - 25.
    HGDIOBJ hOld = SelectObject(hDC, hBlack);
    RenderPolyGradient(hDC, s->kColorA, s->kColorB, x, y, w - 26, 20);
    SelectObject(hDC, hOld);
    FillBox(hDC, &s->kBrushA, hBlack, x, y + h - 10, x + w, y + h);
    return Res_Ok;
}

Result CGui_NodeWorkspace::CNodeTypeNormal::Render(Cache* c, const TRectangle<int>& kVisible)
{
    HDC hDC = BackDC();
    CGui_Theme* lpTheme = lpWorkspace->GetTheme();
    if (!hDC || !Visible(c, kVisible) || !c->lpTemplate)
        return Res_Ok;
    Skin* s = SkinOf(c);
    // Backgrounds have to precede icons, title, pins and argument text, because their filled boxes
    // would paint over them.
    Render_Background(c, s, kVisible);
    Render_Background_Extended(c, s, kVisible);
    int x = c->x, y = c->y, w = c->iWidth, h = c->iHeight;
    if (lpTheme)
    {
        lpTheme->RenderIcon(hDC, 24, x + w - 25, y + 2);
        lpTheme->RenderIcon(hDC, 763, x + w - 11, y + h - 9);
        lpTheme->RenderIcon(hDC, 762, x + w / 2 - 10, y + h - 10);
    }
    bool bSmall = (lpWorkspace->GetFlags() & 0x40) != 0;
    CGui_Font* lpTitle = lpWorkspace->GetNodeFont(bSmall ? 0 : 3);
    lpTitle->SetColor(0, 0, 0);
    lpTitle->Write(hDC, c->lpTemplate->kTitle.Get(), GRF_AlignLeft, x + 10, y, bSmall ? w : w - 68, 20);
    if (c->kInstanceName.StrLen())
    {
        wchar_t szName[300];
        // The limit of 299 and the explicit zero keep a long instance name terminated inside the
        // 300 characters; the excess is cut off.
        _snwprintf(szName, 299, L"(%s)", c->kInstanceName.Get());
        szName[299] = 0;
        CGui_Font* F2 = lpWorkspace->GetNodeFont(1);
        F2->SetColor(0, 0, 60);
        F2->Write(hDC, szName, GRF_AlignRight, x, y, w - 45, 20);
    }
    Render_InputsOutputs(c, kVisible);
    if (c->bExtruded)
        RenderArgumentRows(c);
    return Res_Ok;
}

// Shows the full label of the hovered pin beside the cursor. Nothing is drawn unless the
// mouse-over record names this node and an existing input or output pin.
Result CGui_NodeWorkspace::CNodeTypeNormal::RenderTooltip(Cache* c, const TRectangle<int>& kVisible)
{
    HDC hDC = BackDC();
    const SMouseOver& kOver = lpWorkspace->GetMouseOver();
    if (!hDC || !Visible(c, kVisible) || !c->lpTemplate || kOver.dwNode != c->dwNodeIndex)
        return Res_Ok;
    TPArray<CFragmentItemData, 128>* lpPins = nullptr;
    if (kOver.dwCode == Hit_Output)
        lpPins = &c->lpTemplate->kOutputs;
    else if (kOver.dwCode == Hit_Input)
        lpPins = &c->lpTemplate->kInputs;
    if (!lpPins || kOver.dwSub >= lpPins->GetNumItems())
        return Res_Ok;
    const wchar_t* lpText = (*lpPins)[kOver.dwSub]->kText.Get();
    CGui_Font* F1 = lpWorkspace->GetNodeFont(0);
    TRectangle<int> kBox(0, 0, 0, 0);
    // This pass fetches the text's extent into kBox, which sizes the tooltip. For a label 80 wide
    // the box runs from 20 to 120 right of the cursor, with the text starting at 30.
    F1->Write(hDC, lpText, 0, 0, 0, 2000, 2000, &kBox);
    POINT k{0, 0};
    GetCursorPos(&k);
    ScreenToClient(lpWorkspace->GetHwnd(), &k);
    Skin* s = SkinOf(c);
    if (!s)
        return Res_Ok;
    HPEN hBlack = ThemePen(lpWorkspace->GetTheme(), 3);
    FillBox(hDC, &s->kBrushC, hBlack, k.x + 20, k.y, k.x + 40 + kBox.width, k.y + 20);
    FillBox(hDC, &s->kBrushB, hBlack, k.x + 20, k.y, k.x + 26, k.y + 20);
    F1->SetColor(0, 0, 0);
    F1->Write(hDC, lpText, GRF_AlignLeft | GRF_AlignTop, k.x + 30, k.y + 2, kBox.width + 10, 20);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Note look
// ---------------------------------------------------------------------------
CGui_NodeWorkspace::CNodeTypeStatic::CNodeTypeStatic(CGui_NodeWorkspace* lpOwner) : CNodeTypeTemplate(lpOwner)
{
    kEditLine.SetMaxStringLength(1600);
}

// Returns the extent of a text wrapped at 640 units, or an empty box for null or empty text. Sizes
// can be requested before a back buffer exists, so the screen DC stands in then and is released
// again; the back buffer's DC belongs to the theme and is not.
TRectangle<int> CGui_NodeWorkspace::CNodeTypeStatic::Measure(const wchar_t* lpText)
{
    TRectangle<int> kBox(0, 0, 0, 0);
    if (!lpText || !*lpText)
        return kBox;
    HDC hDC = BackDC();
    HDC hScreen = hDC ? nullptr : GetDC(nullptr);
    lpWorkspace->GetNodeFont(3)->Write(hDC ? hDC : hScreen, lpText, GRF_WordWrap | GRF_AlignLeft | GRF_AlignTop, 0,
                                       0, 640, 4000, &kBox);
    if (hScreen)
        ReleaseDC(nullptr, hScreen);
    return kBox;
}

// Adds the text extent to a base of 70 by 20 and keeps the height at 34 or more. A text of 100 by
// 16 gives 170 by 36, and one of 100 by 12 gives 170 by 34. ProcessKeyboardInput repeats these
// margins and must stay in step.
Result CGui_NodeWorkspace::CNodeTypeStatic::GetSizeAndPosition(Cache* c)
{
    c->dwNumArgs = 0;
    c->iWidth = 70;
    c->iHeight = 20;
    for (unsigned long i = 0; c->lpNode && i < c->lpNode->GetNumData(); ++i)
    {
        CSys_Argument* a = c->lpNode->GetDataByIndex(i);
        if (IsPanel(a->GetName()) || a->GetType() != CSys_ArgumentData::Type_String)
            continue;
        ++c->dwNumArgs;
        TRectangle<int> kBox = Measure(a->GetString());
        c->iWidth += kBox.width;
        c->iHeight += kBox.height;
    }
    if (c->iHeight < 35)
        c->iHeight = 34;
    return Res_Ok;
}

Result CGui_NodeWorkspace::CNodeTypeStatic::GetPointData(Cache* c, int px, int py, unsigned long* lpCode,
                                                         unsigned long* lpSub)
{
    // The whole note acts as title, so it offers no pins, arguments or resize corner to the mouse.
    if (lpCode)
        *lpCode = px >= 0 && py >= 0 && px < c->iWidth && py < c->iHeight ? Hit_Title : Hit_None;
    if (lpSub)
        *lpSub = 0;
    return Res_Ok;
}

Result CGui_NodeWorkspace::CNodeTypeStatic::RenderShadowSelection(Cache* c, int bSelected, CGui_Brush* lpShadow,
                                                                  CGui_Brush* lpSelection, const TRectangle<int>&)
{
    HDC hDC = BackDC();
    if (!hDC)
        return Res_Ok;
    int x = c->x, y = c->y, w = c->iWidth, h = c->iHeight;
    if (bSelected)
        FillRound(hDC, lpSelection, x - 5, y - 5, x + w + 5, y + h + 5, 8);
    else
        FillRound(hDC, lpShadow, x + 2, y + 2, x + w + 2, y + h + 2, 4);
    return Res_Ok;
}

Result CGui_NodeWorkspace::CNodeTypeStatic::Render_Background(Cache* c, Skin* s, const TRectangle<int>&)
{
    HDC hDC = BackDC();
    if (!hDC || !s)
        return Res_Ok;
    HPEN hBlack = ThemePen(lpWorkspace->GetTheme(), 3);
    int x = c->x, y = c->y, w = c->iWidth, h = c->iHeight;
    FillBox(hDC, &s->kBrushB, hBlack, x, y + 2, x + w, y + h);
    FillBox(hDC, &s->kBrushA, hBlack, x + 30, y + 2, x + w, y + h);
    if (CGui_Theme* lpTheme = lpWorkspace->GetTheme())
        lpTheme->RenderIcon(hDC, 29, x + 5, y + 8);
    return Res_Ok;
}

Result CGui_NodeWorkspace::CNodeTypeStatic::Render(Cache* c, const TRectangle<int>& kVisible)
{
    HDC hDC = BackDC();
    if (!hDC || !Visible(c, kVisible))
        return Res_Ok;
    Render_Background(c, SkinOf(c), kVisible);
    bool bSelected = c->dwNodeIndex == lpWorkspace->GetSelectedNode();
    CGui_Font* F4 = lpWorkspace->GetNodeFont(3);
    F4->SetColor(0, 0, 0);
    for (unsigned long i = 0; c->lpNode && i < c->lpNode->GetNumData(); ++i)
    {
        CSys_Argument* a = c->lpNode->GetDataByIndex(i);
        if (IsPanel(a->GetName()) || a->GetType() != CSys_ArgumentData::Type_String)
            continue;
        CSys_String kText(a->GetString() ? a->GetString() : L"");
        // The bar serves as caret and goes on a local copy, so it never reaches the stored
        // argument.
        if (bSelected)
            kText += L"|";
        TRectangle<int> kBox(0, 0, 0, 0);
        // Measures first, then draws with the resulting box. The wrap width of iWidth - 50 is 20
        // more than the measured text, since the node is 70 wider than it; that leaves room for
        // the caret.
        F4->Write(hDC, kText.Get(), GRF_WordWrap | GRF_AlignLeft | GRF_AlignTop, 0, 0, c->iWidth - 50, 40, &kBox);
        F4->Write(hDC, kText.Get(), GRF_WordWrap | GRF_AlignLeft | GRF_AlignTop, c->x + 40, c->y + 10,
                  kBox.width + 1, kBox.height + 1);
    }
    return Res_Ok;
}

// Loads the note's text into the edit line. It has to happen before typing starts, because
// ProcessKeyboardInput writes the edit line back over the stored text.
Result CGui_NodeWorkspace::CNodeTypeStatic::ActivateTitle(Cache* c)
{
    for (unsigned long i = 0; c->lpNode && i < c->lpNode->GetNumData(); ++i)
    {
        CSys_Argument* a = c->lpNode->GetDataByIndex(i);
        if (!IsPanel(a->GetName()) && a->GetType() == CSys_ArgumentData::Type_String)
            kEditLine.Write(1, L"%s", a->GetString() ? a->GetString() : L"");
    }
    return Res_Ok;
}

// Only key presses are handled; a release returns Res_Error and changes nothing. Each press goes
// through the edit line, is stored in the node at once, and resizes the cache entry so that the
// note grows with its text.
Result CGui_NodeWorkspace::CNodeTypeStatic::ProcessKeyboardInput(Cache* c, unsigned long, unsigned long dwKey, int bDown)
{
    if (!bDown)
        return Res_Error;
    kEditLine.ProcessKeyInput(nullptr, dwKey, 1, 1);
    for (unsigned long i = 0; c->lpNode && i < c->lpNode->GetNumData(); ++i)
    {
        CSys_Argument* a = c->lpNode->GetDataByIndex(i);
        if (!IsPanel(a->GetName()) && a->GetType() == CSys_ArgumentData::Type_String)
            a->SetString(kEditLine.Get());
    }
    TRectangle<int> kBox = Measure(kEditLine.Get());
    c->iWidth = kBox.width + 70;
    c->iHeight = kBox.height + 20 > 34 ? kBox.height + 20 : 34;
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Spherical look
// ---------------------------------------------------------------------------
Result CGui_NodeWorkspace::CNodeTypeSpherical::GetSizeAndPosition(Cache* c)
{
    NormalSize(c);
    return Res_Ok;
}

// Passes 0 for the action column, so a click anywhere along an argument row reports Hit_Argument.
Result CGui_NodeWorkspace::CNodeTypeSpherical::GetPointData(Cache* c, int px, int py, unsigned long* lpCode,
                                                            unsigned long* lpSub)
{
    NormalPointData(c, px, py, lpCode, lpSub, 0);
    return Res_Ok;
}

Result CGui_NodeWorkspace::CNodeTypeSpherical::RenderShadowSelection(Cache* c, int bSelected, CGui_Brush* lpShadow,
                                                                     CGui_Brush* lpSelection, const TRectangle<int>&)
{
    HDC hDC = BackDC();
    if (!hDC)
        return Res_Ok;
    CGui_Brush* b = bSelected ? lpSelection : lpShadow;
    int x = c->x, y = c->y, w = c->iWidth;
    // The silhouette has three parts at fixed offsets, independent of iHeight: a cap, an ellipse
    // and a foot. Neighbours overlap by 5 units, 20 to 25 and 115 to 120, so the shape stays
    // connected.
    FillRound(hDC, b, x - 5, y - 5, x + w + 5, y + 25, 8);
    HGDIOBJ hOldPen = SelectObject(hDC, GetStockObject(NULL_PEN));
    HGDIOBJ hOldBrush = SelectObject(hDC, b->GetBrush());
    Ellipse(hDC, x, y + 20, x + w, y + 120);
    SelectObject(hDC, hOldBrush);
    SelectObject(hDC, hOldPen);
    FillRound(hDC, b, x - 5, y + 115, x + w + 5, y + 145, 8);
    return Res_Ok;
}

Result CGui_NodeWorkspace::CNodeTypeSpherical::Render_Background(Cache* c, Skin* s, const TRectangle<int>&)
{
    HDC hDC = BackDC();
    if (!hDC || !s)
        return Res_Ok;
    HPEN hBlack = ThemePen(lpWorkspace->GetTheme(), 3);
    int x = c->x, y = c->y, w = c->iWidth;
    // Three stacked bands of 20 units at fixed heights, the middle one inset by 20 on both sides.
    // Only the width follows the cache entry.
    FillBox(hDC, &s->kBrushB, hBlack, x, y, x + w, y + 20);
    FillBox(hDC, &s->kBrushC, hBlack, x + 20, y + 20, x + w - 20, y + 40);
    FillBox(hDC, &s->kBrushA, hBlack, x, y + 40, x + w, y + 60);
    return Res_Ok;
}

Result CGui_NodeWorkspace::CNodeTypeSpherical::Render_InputsOutputs(Cache* c, const TRectangle<int>&)
{
    // Unlinked inputs are written in mid grey and outputs in dark red; linked inputs stay black,
    // as RenderPins fixes that colour itself.
    RenderPins(c, 0x777777, 0x800000);
    return Res_Ok;
}

Result CGui_NodeWorkspace::CNodeTypeSpherical::Render(Cache* c, const TRectangle<int>& kVisible)
{
    HDC hDC = BackDC();
    if (!hDC || !Visible(c, kVisible) || !c->lpTemplate)
        return Res_Ok;
    Skin* s = SkinOf(c);
    Render_Background(c, s, kVisible);
    Render_Background_Extended(c, s, kVisible);
    CGui_Font* F4 = lpWorkspace->GetNodeFont(3);
    F4->SetColor(0, 0, 0);
    F4->Write(hDC, c->lpTemplate->kTitle.Get(), 0, c->x, c->y, c->iWidth, 20);
    return Res_Ok;
}
