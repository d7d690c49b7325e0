/*
 * Runs a layered popup that shows lines of text between a title bar and a bottom bar, cut to a
 * rounded shape with an optional arrow. Lines come from a file or are added one at a time;
 * ResizeOptimal then measures them, sets the height and cuts the shape, and SetOverWindow puts the
 * arrow tip on the target. Create the window before sizing it, and size it before FadeIn, which
 * places it using its current size. The arrow type ties sizing, shape, placement and painting
 * together, so its numbering must mean the same in each. A timer moves the opacity step by step.
 */
#include "core_gui_tooltip.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include "core_file_parser.h"
#include "core_gui_internal.h"

namespace
{
// The position in this table is the arrow type, so the order is fixed. After 0 for no arrow come
// groups of three by window edge: 1 to 3 bottom, 4 to 6 top, 7 to 9 left, 10 to 12 right. Within a
// group the tip sits near the start, in the middle or near the end of that edge.
const wchar_t* const kArrowWords[CGui_Tooltip::NumArrowTypes] = {
    L"none",     L"lowerleft",  L"lowermiddle", L"lowerright", L"topleft",    L"topmiddle",  L"topright",
    L"lefttop",  L"leftmiddle", L"leftbottom",  L"righttop",   L"rightmiddle", L"rightbottom"};

const wchar_t* SkipBlanks(const wchar_t* p)
{
    while (*p == L' ' || *p == L'\t')
        ++p;
    return p;
}

// What follows the first blank or tab (further blanks skipped); the whole
// line when it has none.
const wchar_t* ValueOf(const wchar_t* lpLine)
{
    // "font: 7" gives "7". Without a blank, "font:7" comes back whole, the number scan then fails
    // on the letter f, and the setting keeps its old value.
    for (const wchar_t* p = lpLine; *p; ++p)
        if (*p == L' ' || *p == L'\t')
            return SkipBlanks(p);
    return lpLine;
}

// The keys include their colon, so "set_title:" does not match a "set_title_bold:" line and the
// order of the tests does not matter.
bool StartsWith(const wchar_t* lpLine, const wchar_t* lpKey) { return wcsncmp(lpLine, lpKey, wcslen(lpKey)) == 0; }

// The first word of a value (up to a blank, a tab or the end).
void FirstWord(const wchar_t* lpValue, wchar_t* lpWord, size_t dwSize)
{
    size_t n = 0;
    // Stopping at n + 1 leaves room for the terminator: a 64-character buffer takes at most 63
    // characters, and longer words are cut. dwSize must be at least 1.
    while (lpValue[n] && lpValue[n] != L' ' && lpValue[n] != L'\t' && n + 1 < dwSize)
    {
        lpWord[n] = lpValue[n];
        ++n;
    }
    lpWord[n] = 0;
}

// Leaves dwOut alone when no number can be read, so a malformed line keeps the default or earlier
// value.
void ReadUnsigned(const wchar_t* lpValue, unsigned long& dwOut)
{
    unsigned int u = 0;
    if (swscanf(lpValue, L"%u", &u) == 1)
        dwOut = u;
}
} // namespace

// Opacity starts at 0, so a new tooltip stays invisible until FadeIn raises it to the limit of 229
// out of 255, about 90 percent.
CGui_Tooltip::CGui_Tooltip()
    : hRegion(nullptr), dwArrowType(0), iArrowWidth(10), iArrowHeight(10), dwIcon(207), dwFadeState(0), dwAlpha(0),
      dwMaxAlpha(229)
{
}

CGui_Tooltip::~CGui_Tooltip()
{
    // The timer has to go while the window handle is still at hand, before the base class
    // destructor runs.
    if (hWnd)
        KillTimer(hWnd, TimerID);
    Destroy();
    kLines.DeleteAll();
}

bool CGui_Tooltip::ArrowTypeFromWord(const wchar_t* lpWord, unsigned long& dwType)
{
    // A null word ends the loop before the first comparison. On failure dwType is not written, so
    // an unknown word in a file leaves the current arrow in place.
    for (unsigned long i = 0; lpWord && i < NumArrowTypes; ++i)
        if (wcscmp(lpWord, kArrowWords[i]) == 0)
        {
            dwType = i;
            return true;
        }
    return false;
}

Result CGui_Tooltip::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    Destroy();
    // This class's Destroy frees only the region, so the base version has to be called by name to
    // clear the rest before a new window is made.
    CGui_Window::Destroy();
    dwID = dwNewID;
    dwRender = dwNewRender;
    dwFlags = dwNewFlags;
    // For a popup this is the owner, not a parent: the tooltip stays above it and is positioned in
    // screen coordinates.
    HWND hOwner = lpParent ? lpParent->GetHwnd() : nullptr;
    hWnd = CreateWindowExW(0, gszGuiWindowClass, L"", WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hOwner, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
    if (!hWnd)
    {
        GuiLog(Log_Error, L"Core::CGui_Tooltip: failed to create window (error %d, menu %d)",
               static_cast<int>(GetLastError()), static_cast<int>(dwID));
        return Res_Error;
    }
    ShowWindow(hWnd, SW_SHOW);
    SetWindowLongPtrW(hWnd, GWLP_ID, static_cast<LONG_PTR>(dwID));
    // The window holds a raw pointer to this object, so the object must not move or go away while
    // the window exists.
    SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The layered style has to be set before ApplyAlpha, because SetLayeredWindowAttributes fails
    // on a window without it.
    SetWindowLongPtrW(hWnd, GWL_EXSTYLE, GetWindowLongPtrW(hWnd, GWL_EXSTYLE) | WS_EX_LAYERED);
    ApplyAlpha();
    RefreshSize();
    return Res_Ok;
}

// Frees only the region kept for drawing the outline. The window's own shape is a separate copy
// and is not affected.
Result CGui_Tooltip::Destroy()
{
    if (hRegion)
        DeleteObject(hRegion);
    hRegion = nullptr;
    return Res_Ok;
}

Result CGui_Tooltip::Create(const wchar_t* lpText, const SGui_TooltipFontData& kFontData, unsigned long dwInset,
                            unsigned long dwNewlines)
{
    // This overload adds a line of text, not a window. The height does not follow until
    // ResizeOptimal runs.
    SLine* lpLine = kLines.Add();
    if (!lpLine)
        return Res_Error;
    lpLine->kText = lpText ? lpText : L"";
    lpLine->dwFont = kFontData.dwFont;
    lpLine->dwFlags = kFontData.dwFlags;
    lpLine->kColor = kFontData.kColor;
    lpLine->dwInset = dwInset;
    // Multiplies the line's measured height to give the step to the next line. With 0 the next
    // line starts at the same height, so two texts can share a row; 2 leaves an empty row between
    // them.
    lpLine->dwNewlines = dwNewlines;
    return Res_Ok;
}

Result CGui_Tooltip::Clear()
{
    kLines.DeleteAll();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------
namespace
{
// One line of an "addline:" block.
void ReadBlockLine(const wchar_t* lpLine, CGui_Tooltip::SLine& kLine)
{
    const wchar_t* lpValue = ValueOf(lpLine);
    if (StartsWith(lpLine, L"text:"))
    {
        // Repeated "text:" entries build up one string: "text: a" followed by "text: b" gives "a
        // b".
        if (kLine.kText.StrLen() > 0)
            kLine.kText += L" ";
        kLine.kText += lpValue;
    }
    else if (StartsWith(lpLine, L"font:"))
        ReadUnsigned(lpValue, kLine.dwFont);
    else if (StartsWith(lpLine, L"color:"))
        swscanf(lpValue, L"%f %f %f", &kLine.kColor.r, &kLine.kColor.g, &kLine.kColor.b);
    else if (StartsWith(lpLine, L"inset:"))
        ReadUnsigned(lpValue, kLine.dwInset);
    else if (StartsWith(lpLine, L"newlines:"))
        ReadUnsigned(lpValue, kLine.dwNewlines);
    else if (StartsWith(lpLine, L"flag:"))
    {
        // Each "flag:" entry adds one bit to those already set, so several flags need several
        // entries; unknown words are ignored.
        wchar_t szWord[64];
        FirstWord(lpValue, szWord, 64);
        if (wcscmp(szWord, L"font_multiline") == 0)
            kLine.dwFlags |= 0x400000;
        else if (wcscmp(szWord, L"font_path") == 0)
            kLine.dwFlags |= 0x800000;
        else if (wcscmp(szWord, L"font_left") == 0)
            kLine.dwFlags |= 0x1000000;
    }
}
} // namespace

bool CGui_Tooltip::ReadFile(const wchar_t* lpPath)
{
    CFile_Parser kParser;
    if (!lpPath || kParser.Load(lpPath, 1) != Res_Ok)
        return false;
    // Old lines are dropped only once the new file has loaded, so a failed load keeps them.
    // Titles, icon and arrow are not reset and keep their values unless the file sets them.
    kLines.DeleteAll();
    wchar_t szRaw[LineSize];
    while (kParser.GetLine(szRaw, LineSize) == Res_Ok)
    {
        // Ends the string even if the line filled the whole buffer.
        szRaw[LineSize - 1] = 0;
        const wchar_t* lpLine = SkipBlanks(szRaw);
        const wchar_t* lpValue = ValueOf(lpLine);
        if (StartsWith(lpLine, L"set_title:"))
            kTitle = lpValue;
        else if (StartsWith(lpLine, L"set_title_bold:"))
            kTitleBold = lpValue;
        else if (StartsWith(lpLine, L"set_bottom:"))
            kBottom = lpValue;
        else if (StartsWith(lpLine, L"set_bottom_bold:"))
            kBottomBold = lpValue;
        else if (StartsWith(lpLine, L"set_bottom_icon:"))
            ReadUnsigned(lpValue, dwIcon);
        else if (StartsWith(lpLine, L"set_arrow_type:"))
        {
            wchar_t szWord[64];
            FirstWord(lpValue, szWord, 64);
            ArrowTypeFromWord(szWord, dwArrowType);
        }
        else if (StartsWith(lpLine, L"addnewline:"))
            Create(L" ", SGui_TooltipFontData(0, 0, CMath_Color(0.0f, 0.0f, 0.0f, 1.0f)), 0, 1);
        else if (StartsWith(lpLine, L"addline:"))
        {
            // The inner loop reuses szRaw, so lpLine and lpValue no longer point at the "addline:"
            // text once it has run.
            SLine kRead;
            while (kParser.GetLine(szRaw, LineSize) == Res_Ok)
            {
                szRaw[LineSize - 1] = 0;
                const wchar_t* lpInner = SkipBlanks(szRaw);
                // A closing brace or the end of the file ends the block, and the line is added in
                // both cases. An opening brace on its own line matches no key and is passed over.
                if (*lpInner == L'}')
                    break;
                ReadBlockLine(lpInner, kRead);
            }
            if (SLine* lpLine = kLines.Add())
            {
                lpLine->kText = kRead.kText;
                lpLine->dwFlags = kRead.dwFlags;
                lpLine->dwNewlines = kRead.dwNewlines;
                lpLine->dwInset = kRead.dwInset;
                lpLine->dwFont = kRead.dwFont;
                lpLine->kColor = kRead.kColor;
            }
        }
    }
    return true;
}

Result CGui_Tooltip::Load(const wchar_t* lpPath)
{
    // ReadFile also turns down a null path, which is why the log text below substitutes an empty
    // name.
    if (!ReadFile(lpPath))
    {
        wchar_t szName[280];
        EscapeHtml(lpPath ? lpPath : L"", szName, 280);
        GuiLog(Log_Error, L"Core::CGui_Tooltip: failed to load tooltip file %s", szName);
        return Res_Error;
    }
    ResizeOptimal();
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Size, shape and place
// ---------------------------------------------------------------------------
CGui_Tooltip::SOffsets CGui_Tooltip::Offsets() const
{
    // The strip the arrow takes from the window, at most one side at a time. With the default 10
    // by 10 arrow, type 5 gives a top offset of 10 and moves the content down by that much.
    SOffsets o{0, 0, 0, 0};
    if (dwArrowType >= 1 && dwArrowType <= 3)
        o.b = iArrowHeight;
    else if (dwArrowType >= 4 && dwArrowType <= 6)
        o.t = iArrowHeight;
    else if (dwArrowType >= 7 && dwArrowType <= 9)
        o.l = iArrowWidth;
    else if (dwArrowType >= 10 && dwArrowType <= 12)
        o.r = iArrowWidth;
    return o;
}

// The measured height of a line in its font (0 without the font).
int CGui_Tooltip::MeasureLine(HDC hDC, const SLine& kLine, int iLeft, int iBoxWidth)
{
    // A missing theme, font or device context counts as height 0, so the line adds nothing to the
    // total.
    CGui_Font* lpFont = lpTheme ? lpTheme->GetFont(kLine.dwFont) : nullptr;
    if (!lpFont || !hDC)
        return 0;
    TRectangle<int> kBox(0, 0, 0, 0);
    lpFont->Write(hDC, kLine.kText.Get() ? kLine.kText.Get() : L"", kLine.dwFlags | GRF_AlignTop, iLeft, 0, iBoxWidth,
                  4096, &kBox);
    return kBox.height > 0 ? kBox.height : 0;
}

unsigned long long CGui_Tooltip::GetContentHeight()
{
    // The text boxes depend on the window width, so it must be current before anything is
    // measured.
    RefreshSize();
    SOffsets o = Offsets();
    HDC hDC = lpTheme ? lpTheme->GetBackDC() : nullptr;
    // The 66 covers the 30 pixel title bar, the 26 pixel bottom bar and 10 pixels of spacing. With
    // a 10 pixel top arrow and two lines of height 15 that each advance once, the result is 66 +
    // 10 + 30 = 106.
    unsigned long long qwHeight = 66ull + static_cast<unsigned long long>(o.t + o.b);
    for (unsigned long i = 0; i < kLines.GetNumItems(); ++i)
    {
        const SLine& kLine = *kLines.Get(i);
        int iLeft = static_cast<int>(kLine.dwInset) + 10;
        int h = MeasureLine(hDC, kLine, iLeft, iWidth - static_cast<int>(kLine.dwInset) - 20);
        // Both factors are widened first, so a huge newline count from a file cannot wrap the
        // product.
        qwHeight += static_cast<unsigned long long>(kLine.dwNewlines) * static_cast<unsigned long long>(h);
    }
    return qwHeight;
}

HRGN CGui_Tooltip::BuildShape(int w, int h) const
{
    // The result is in window coordinates and belongs to the caller, who has to delete it.
    int aw = iArrowWidth, ah = iArrowHeight, t = static_cast<int>(dwArrowType);
    if (t == 0)
        return CreateRoundRectRgn(1, 1, w, h, 20, 20);
    POINT p[3];
    HRGN hBody;
    if (t <= 6)
    {
        // Picks the tip's place along the edge: in a window 200 wide, f is 30, 100 or 170.
        // SetOverWindow uses the same 30 pixel inset, so change both together.
        int k = (t - 1) % 3;
        int f = k == 0 ? 30 : (k == 1 ? w / 2 : w - 30);
        if (t <= 3)
        {
            // For a 200 by 100 window and type 1, the points are (20, 89), (30, 99) and (40, 89).
            // The body's lower edge is 90 and exclusive, so the triangle's base overlaps it and no
            // gap shows.
            p[0] = {f - aw, h - ah - 1}, p[1] = {f, h - 1}, p[2] = {f + aw, h - ah - 1};
            hBody = CreateRoundRectRgn(1, 1, w, h - ah, 20, 20);
        }
        else
        {
            p[0] = {f + aw, ah}, p[1] = {f, 0}, p[2] = {f - aw, ah};
            hBody = CreateRoundRectRgn(1, ah, w, h, 20, 20);
        }
    }
    else
    {
        int k = (t - 7) % 3;
        // The same choice for side arrows, measured down the height instead of across the width.
        int f = k == 0 ? 30 : (k == 1 ? h / 2 : h - 30);
        if (t <= 9)
        {
            p[0] = {aw, f - ah}, p[1] = {0, f}, p[2] = {aw, f + ah};
            hBody = CreateRoundRectRgn(aw, 1, w, h, 20, 20);
        }
        else
        {
            int g = w - aw - 1;
            p[0] = {g, f + ah}, p[1] = {g + aw, f}, p[2] = {g, f - ah};
            hBody = CreateRoundRectRgn(1, 1, w - aw, h, 20, 20);
        }
    }
    HRGN hTriangle = CreatePolygonRgn(p, 3, WINDING);
    // CombineRgn writes into an existing region, so an empty one is made to receive the union.
    HRGN hUnion = CreateRectRgn(0, 0, 0, 0);
    if (hUnion && hBody && hTriangle)
        CombineRgn(hUnion, hBody, hTriangle, RGN_OR);
    if (hBody)
        DeleteObject(hBody);
    if (hTriangle)
        DeleteObject(hTriangle);
    return hUnion;
}

Result CGui_Tooltip::ResizeOptimal()
{
    unsigned long long qwHeight = GetContentHeight();
    // Limiting the height to the screen also keeps the later cast to int in range.
    unsigned long long qwScreen = static_cast<unsigned long long>(GetSystemMetrics(SM_CYSCREEN));
    if (qwScreen > 0 && qwHeight > qwScreen)
        qwHeight = qwScreen;
    if (hWnd)
        SetWindowPos(hWnd, nullptr, 0, 0, iWidth, static_cast<int>(qwHeight),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Reads back the size the window really got, so the shape fits it rather than the size asked
    // for.
    RefreshSize();
    Destroy();
    if (dwArrowType >= NumArrowTypes)
        return Res_Ok;
    hRegion = BuildShape(iWidth, iHeight);
    if (hRegion && hWnd)
    {
        // SetWindowRgn takes over the region it is given, so the window gets a copy and hRegion
        // stays ours for drawing the outline. If copying fails, the copy is still ours to delete.
        HRGN hCopy = CreateRectRgn(0, 0, 0, 0);
        if (hCopy && CombineRgn(hCopy, hRegion, nullptr, RGN_COPY) != ERROR)
            SetWindowRgn(hWnd, hCopy, TRUE);
        else if (hCopy)
            DeleteObject(hCopy);
    }
    return Res_Ok;
}

Result CGui_Tooltip::SetOverWindow(CGui_Window* lpTarget)
{
    if (!lpTarget)
        return Res_Error;
    if (dwArrowType >= NumArrowTypes)
        return Res_Ok;
    lpTarget->RefreshSize();
    RefreshSize();
    int tw = lpTarget->GetWidth(), th = lpTarget->GetHeight(), w = iWidth, h = iHeight;
    unsigned long t = dwArrowType;
    // The point on the target that the tip touches, opposite the arrow's edge: an arrow on the
    // tooltip's bottom points at the target's top middle. Without an arrow, the tooltip's top left
    // corner goes there.
    POINT a{tw / 2, 0};
    if (t >= 4 && t <= 6)
        a = POINT{tw / 2, th};
    else if (t >= 7 && t <= 9)
        a = POINT{tw, th / 2};
    else if (t >= 10)
        a = POINT{0, th / 2};
    if (lpTarget->GetHwnd())
        ClientToScreen(lpTarget->GetHwnd(), &a);
    int x = a.x, y = a.y;
    int k = t == 0 ? 0 : static_cast<int>((t - 1) % 3);
    if (t >= 1 && t <= 6)
    {
        // Shifts the window so that its tip lands on the anchor. With the anchor at (500, 300) and
        // a 200 by 100 tooltip, types 1, 2 and 3 place it at (470, 200), (400, 200) and (330,
        // 200).
        y = t <= 3 ? a.y - h : a.y;
        x = k == 0 ? a.x - 30 : (k == 1 ? a.x - w / 2 : a.x + 30 - w);
    }
    else if (t >= 7)
    {
        x = t <= 9 ? a.x : a.x - w;
        y = k == 0 ? a.y - 30 : (k == 1 ? a.y - h / 2 : a.y + 30 - h);
    }
    if (hWnd)
        SetWindowPos(hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return Res_Ok;
}

// ---------------------------------------------------------------------------
// Fading
// ---------------------------------------------------------------------------
void CGui_Tooltip::ApplyAlpha()
{
    // Clamped before the cast, as a BYTE would turn 256 into 0 and hide the window.
    if (hWnd)
        SetLayeredWindowAttributes(hWnd, 0, static_cast<BYTE>(dwAlpha > 255 ? 255 : dwAlpha), LWA_ALPHA);
}

Result CGui_Tooltip::FadeIn(CGui_Window* lpTarget)
{
    // The opacity is not reset, so a fade-in that interrupts a fade-out goes on from the current
    // level.
    dwFadeState = 1;
    ApplyAlpha();
    SetOverWindow(lpTarget);
    // Setting a timer with the same window and ID replaces the running one, so repeated calls do
    // not add timers.
    if (hWnd)
        SetTimer(hWnd, TimerID, TimerPeriod, nullptr);
    return Res_Ok;
}

Result CGui_Tooltip::FadeOut()
{
    dwFadeState = 2;
    ApplyAlpha();
    if (hWnd)
        SetTimer(hWnd, TimerID, TimerPeriod, nullptr);
    return Res_Ok;
}

void CGui_Tooltip::OnTimer()
{
    // A tick that arrives with no fade in progress just stops the timer.
    bool bStop = dwFadeState == 0;
    if (dwFadeState == 1)
    {
        dwAlpha = dwAlpha + FadeStep < dwMaxAlpha ? dwAlpha + FadeStep : dwMaxAlpha;
        bStop = dwAlpha >= dwMaxAlpha;
    }
    else if (dwFadeState == 2)
    {
        // The comparison comes first because the value is unsigned and would wrap below zero.
        dwAlpha = dwAlpha > FadeStep ? dwAlpha - FadeStep : 0;
        if (dwAlpha < 11)
            dwAlpha = 0;
        bStop = dwAlpha == 0;
    }
    if (bStop && hWnd)
        KillTimer(hWnd, TimerID);
    if (bStop)
        dwFadeState = 0;
    ApplyAlpha();
    Redraw();
}

// ---------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------
void CGui_Tooltip::PaintFrame(HDC hBack, const SOffsets& o, int W, int H)
{
    CMath_Color kBar(73.0f / 255.0f, 3.0f / 255.0f, 4.0f / 255.0f, 1.0f);
    // The bar starts at 0 and not at o.t, so it also colours the strip of a top arrow, while the
    // title text starts below that strip.
    lpTheme->RenderBackground(hBack, dwRender | GRF_BackColor, 0, 0, W, o.t + 30, &kBar);
    lpTheme->RenderBorder(hBack, dwRender, 0, 0, W, o.t + 30);
    if (CGui_Font* lpFont = lpTheme->GetFont(7))
    {
        // The font is shared through the theme, so its colour may be left over from other text.
        lpFont->SetColor(255, 255, 255);
        lpFont->Write(hBack, kTitle.Get() ? kTitle.Get() : L"", GRF_AlignRight, o.l + 10, o.t, W - o.r - o.l - 20, 30);
    }
    if (CGui_Font* lpFont = lpTheme->GetFont(8))
    {
        lpFont->SetColor(255, 255, 255);
        lpFont->Write(hBack, kTitleBold.Get() ? kTitleBold.Get() : L"", GRF_AlignLeft, o.l + 10, o.t,
                      W - o.r - o.l - 20, 30);
    }
    CMath_Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);
    // Reaches through the strip of a bottom arrow: with H at 200 and an offset of 10, it starts at
    // 164 and is 36 high.
    lpTheme->RenderBackground(hBack, dwRender | GRF_BackColor, o.l, H - o.b - 26, W - o.r - o.l, o.b + 26, &kWhite);
    lpTheme->RenderBorder(hBack, dwRender, o.l, H - o.b - 26, W - o.r - o.l, o.b + 26);
    unsigned long r = GuiChannel(kTextColor.r), g = GuiChannel(kTextColor.g), b = GuiChannel(kTextColor.b);
    if (CGui_Font* lpFont = lpTheme->GetFont(7))
    {
        lpFont->SetColor(r, g, b);
        // The text box starts at 30 to leave room for the icon drawn at 5.
        lpFont->Write(hBack, kBottom.Get() ? kBottom.Get() : L"", GRF_AlignRight, o.l + 30, H - o.b - 26,
                      W - o.r - o.l - 40, 26);
    }
    if (CGui_Font* lpFont = lpTheme->GetFont(8))
    {
        lpFont->SetColor(r, g, b);
        lpFont->Write(hBack, kBottomBold.Get() ? kBottomBold.Get() : L"", GRF_AlignLeft, o.l + 30, H - o.b - 26,
                      W - o.r - o.l - 40, 26);
    }
    lpTheme->RenderIcon(hBack, dwIcon, o.l + 5, H - o.b - 23);
}

void CGui_Tooltip::PaintLines(HDC hBack, const SOffsets& o, int W, int H)
{
    long long y = o.t + 35;
    // Stopping once y reaches H skips lines below the window and keeps the cast of y to int in
    // range.
    for (unsigned long i = 0; i < kLines.GetNumItems() && y < H; ++i)
    {
        const SLine& kLine = *kLines.Get(i);
        CGui_Font* lpFont = lpTheme->GetFont(kLine.dwFont);
        if (!lpFont)
            continue;
        int iLeft = static_cast<int>(kLine.dwInset) + o.l + 10;
        int iBoxWidth = W - static_cast<int>(kLine.dwInset) - o.r - o.l - 20;
        int h = MeasureLine(hBack, kLine, iLeft, iBoxWidth);
        lpFont->SetColor(GuiChannel(kLine.kColor.r), GuiChannel(kLine.kColor.g), GuiChannel(kLine.kColor.b));
        lpFont->Write(hBack, kLine.kText.Get() ? kLine.kText.Get() : L"", kLine.dwFlags | GRF_AlignTop, iLeft,
                      static_cast<int>(y), iBoxWidth, H - 66);
        y += static_cast<long long>(kLine.dwNewlines) * h;
    }
}

void CGui_Tooltip::Paint()
{
    HDC hWindowDC = nullptr;
    if (!lpTheme || lpTheme->BeginScene(hWnd, &hWindowDC) != Res_Ok)
        return;
    RefreshSize();
    HDC hBack = lpTheme->GetBackDC();
    SOffsets o = Offsets();
    // Later steps paint over earlier ones: background, image, bars, text and then the borders.
    // Nothing reaches the window until Present.
    lpTheme->RenderBackground(nullptr, dwRender, 0, 0, iWidth, iHeight, &kBackColor);
    lpTheme->RenderBackgroundImage(nullptr, lpBackground, dwBitmapAlignment, iWidth, iHeight, 0);
    PaintFrame(hBack, o, iWidth, iHeight);
    PaintLines(hBack, o, iWidth, iHeight);
    lpTheme->RenderBorder(nullptr, dwRender, 0, 0, iWidth, iHeight);
    // Traces the cut shape, arrow included, one pixel wide. The brush is a stock object and need
    // not be deleted.
    if (hRegion)
        FrameRgn(hBack, hRegion, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 1, 1);
    lpTheme->Present(hWnd, hWindowDC, iWidth, iHeight);
}

int CGui_Tooltip::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    switch (uMessage)
    {
    case WM_PAINT:
        if (dwRender & GRF_ParentPaints)
        {
            if (lpParent && lpParent->GetHwnd())
                SendMessageW(lpParent->GetHwnd(), GWM_PaintRequest, dwID, 0);
        }
        else
            Paint();
        break;
    case WM_TIMER:
        // Ticks of other timers on this window are not taken for fade steps.
        if (qwParam == TimerID)
            OnTimer();
        break;
    default: break;
    }
    // Handled messages come through here too. For WM_PAINT the default procedure validates the
    // window, without which Windows would keep sending the message when the parent does the
    // painting.
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, static_cast<WPARAM>(qwParam), static_cast<LPARAM>(qlParam)));
}
