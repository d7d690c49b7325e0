/*
 * Turns window messages into edits of kLine and repaints the field from that state. A key goes to
 * kLine.ProcessKeyInput and a redraw follows; WM_PAINT leads to Paint, which layers background,
 * selection, text or hint in the theme's back buffer and then presents it. Selection and text take
 * their positions from the same MeasureChar boxes, so the two line up. The caret follows the
 * focus: HandleMessages creates and destroys it, and Paint moves it to where PaintText found the
 * cursor.
 */
#include "core_gui_edit.h"

#include <string>
#include <vector>

#include "core_gui_internal.h"

CGui_Edit::CGui_Edit()
    : kEmptyColor(0.75f, 0.75f, 0.75f, 1.0f), bPassword(0), hGlyphFont(nullptr), dwGlyphFlags(0), iGlyphBoxWidth(0),
      iGlyphBoxHeight(0)
{
}

CGui_Edit::~CGui_Edit() {}

Result CGui_Edit::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    return CreateControlWindow(dwNewID, dwNewRender, dwNewFlags, gszGuiWindowClass,
                               L"Core::CGui_Edit: failed to create window");
}

Result CGui_Edit::SetText(const wchar_t* lpText)
{
    // A null or empty text leaves the line empty. The loop stops at the first character AddChar
    // refuses, yet the result is still Res_Ok, so a shortened text is not reported. Nothing is
    // redrawn here.
    kLine.Clear();
    for (const wchar_t* p = lpText; p && *p; ++p)
        if (kLine.AddChar(*p) != Res_Ok)
            break;
    return Res_Ok;
}

Result CGui_Edit::SetMaxStringLength(unsigned long dwLength)
{
    if (dwLength > 0 && dwLength < 2560)
        kLine.SetMaxStringLength(dwLength);
    return Res_Ok;
}

// The index is not checked; the painters keep it below kLine.StrLen().
wchar_t CGui_Edit::Shown(unsigned long dwIndex) const { return bPassword ? L'*' : GetText()[dwIndex]; }

bool CGui_Edit::IsCopyKey(unsigned long dwKey) const
{
    if (!(GetKeyState(VK_CONTROL) & 0x8000))
        return false;
    // C and X are also read from the key state, so with Ctrl and C held down a further key, such
    // as V, counts as a copy key too.
    return dwKey == 'C' || dwKey == 'X' || dwKey == VK_INSERT || (GetKeyState('C') & 0x8000) ||
           (GetKeyState('X') & 0x8000);
}

int CGui_Edit::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    switch (uMessage)
    {
    case WM_PAINT:
        Paint();
        break;
    case WM_SETFOCUS:
        kLine.SetCursorPos(kLine.StrLen());
        kLine.SetStartPlacement(0);
        // A message queue has one caret shared by its windows, so the field owns it only from
        // gaining to losing the focus. A width of 0 selects the system's border width.
        CreateCaret(hWnd, nullptr, 0, 15);
        ShowCaret(hWnd);
        ForceRedraw();
        break;
    case WM_KILLFOCUS:
        DestroyCaret();
        // Moving the anchor onto the cursor empties the selection, so an unfocused field shows no
        // highlight.
        kLine.SetStartPlacement(kLine.GetCursorPos());
        ForceRedraw();
        break;
    case WM_GETDLGCODE:
        // Without DLGC_WANTARROWS the dialog manager would use the arrow keys to move between
        // controls.
        return DLGC_WANTARROWS | DLGC_DEFPUSHBUTTON;
    case WM_KEYDOWN:
        if (qwParam == VK_RETURN)
        {
            ForceRedraw();
            if (lpParent && lpParent->GetHwnd())
                SendMessageW(lpParent->GetHwnd(), GWM_Changed, dwID, 0);
        }
        else
        {
            // A password never leaves the field through the clipboard.
            if (!(bPassword && IsCopyKey(static_cast<unsigned long>(qwParam))))
                kLine.ProcessKeyInput(hWnd, static_cast<unsigned long>(qwParam), 1, 1);
            ForceRedraw();
        }
        break;
    case WM_LBUTTONDOWN:
        SetFocus(hWnd);
        ForceRedraw();
        break;
    case WM_LBUTTONUP:
        if (GetCapture() == hWnd)
        {
            ReleaseCapture();
            if (hwndPreviousCapture && IsWindow(hwndPreviousCapture))
                SetCapture(hwndPreviousCapture);
        }
        if (IsMouseOver())
            SendMessageToParent(GWM_Click, dwID, 0);
        break;
    default:
        break;
    }
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, static_cast<WPARAM>(qwParam), static_cast<LPARAM>(qlParam)));
}

// Looks up a character's box, measuring it on first use. The reference points into kGlyphs; adding
// further characters does not move it, but a change of font, flags or size clears the map and ends
// it.
const CGui_Edit::SGlyphBox& CGui_Edit::MeasureChar(HDC hDC, CGui_Font* lpFont, wchar_t cChar)
{
    if (hGlyphFont != lpFont->GetFont() || dwGlyphFlags != dwRender || iGlyphBoxWidth != iWidth - 10 ||
        iGlyphBoxHeight != iHeight)
    {
        kGlyphs.clear();
        hGlyphFont = lpFont->GetFont();
        dwGlyphFlags = dwRender;
        iGlyphBoxWidth = iWidth - 10;
        iGlyphBoxHeight = iHeight;
    }
    auto kFound = kGlyphs.find(cChar);
    if (kFound != kGlyphs.end())
        return kFound->second;
    wchar_t szChar[2] = {cChar, 0};
    TRectangle<int> kBox(0, 0, 0, 0);
    lpFont->Write(hDC, szChar, dwRender, 0, 0, iWidth - 10, iHeight, &kBox);
    return kGlyphs[cChar] = SGlyphBox{kBox.x, kBox.y, kBox.width, kBox.height};
}

// Adds up the boxes before dwLow to find the left edge, then those up to dwHigh for the width.
// With widths 8, 10 and 6, zero left offsets and the range 1 to 3, iLeft is 13 and iSelected 16,
// so the rectangle runs from 12 to 30.
void CGui_Edit::PaintSelection(HDC hDC, CGui_Font* lpFont, unsigned long dwLow, unsigned long dwHigh)
{
    int x = 5, iLeft = 5, iSelected = 0;
    for (unsigned long i = 0; i < dwHigh; ++i)
    {
        const SGlyphBox& kBox = MeasureChar(hDC, lpFont, Shown(i));
        if (i == dwLow)
            iLeft = x + kBox.iLeft;
        if (i >= dwLow)
            iSelected += kBox.iWidth;
        x += kBox.iWidth;
    }
    // The whole shown text supplies the rectangle's top and height, so they do not depend on which
    // characters are selected.
    std::wstring kShown = bPassword ? std::wstring(kLine.StrLen(), L'*') : std::wstring(GetText());
    TRectangle<int> kWhole(0, 0, 0, 0);
    lpFont->Write(hDC, kShown.c_str(), 0x1100000, iLeft, 0, iWidth - 10, iHeight, &kWhole);
    int iSaved = SaveDC(hDC);
    SelectObject(hDC, GetStockObject(DC_BRUSH));
    SelectObject(hDC, GetStockObject(DC_PEN));
    SetDCBrushColor(hDC, RGB(169, 200, 234));
    SetDCPenColor(hDC, RGB(51, 153, 255));
    Rectangle(hDC, iLeft - 1, kWhole.y - 1, iLeft + iSelected + 1, kWhole.y + kWhole.height + 1);
    RestoreDC(hDC, iSaved);
}

void CGui_Edit::PaintText(HDC hDC, CGui_Font* lpFont, unsigned long dwLow, unsigned long dwHigh, POINT& kCaret)
{
    // Characters are drawn at their measured places, in runs of one colour.
    unsigned long dwLength = kLine.StrLen();
    unsigned long dwCursor = kLine.GetCursorPos();
    COLORREF kText = RGB(GuiChannel(kTextColor.r), GuiChannel(kTextColor.g), GuiChannel(kTextColor.b));
    std::vector<wchar_t> kRun;
    std::vector<INT> kAdvance;
    int x = 5, iRunX = 0, iRunY = 0, iLastX = 0, iLastTop = 0;
    bool bRunSelected = false;
    HFONT hPrevious = lpFont->Activate(hDC);
    SetBkMode(hDC, TRANSPARENT);
    // Draws the collected run and empties it. It reads bRunSelected, iRunX and iRunY, so it has to
    // run before these are set for the next run.
    auto Flush = [&]() {
        if (kRun.empty())
            return;
        ::SetTextColor(hDC, bRunSelected ? RGB(255, 255, 255) : kText);
        ExtTextOutW(hDC, iRunX, iRunY, 0, nullptr, kRun.data(), static_cast<UINT>(kRun.size()), kAdvance.data());
        kRun.clear();
        kAdvance.clear();
    };
    for (unsigned long i = 0; i < dwLength; ++i)
    {
        const SGlyphBox& kBox = MeasureChar(hDC, lpFont, Shown(i));
        int iLeft = x + kBox.iLeft;
        bool bSelected = i >= dwLow && i < dwHigh;
        // One ExtTextOutW call has one colour and one top, so a change of either ends the run.
        if (!kRun.empty() && (bSelected != bRunSelected || kBox.iTop != iRunY))
            Flush();
        if (kRun.empty())
        {
            iRunX = iLeft;
            iRunY = kBox.iTop;
            bRunSelected = bSelected;
        }
        else
            kAdvance.back() = iLeft - iLastX;
        kRun.push_back(Shown(i));
        // This advance is provisional: if the next character joins the run, it becomes the
        // distance between both left edges. After a box at 5 of width 8, a character with left
        // offset 1 starts at 14 and the advance becomes 9.
        kAdvance.push_back(kBox.iWidth);
        if (i == dwCursor)
            kCaret = POINT{iLeft, kBox.iTop};
        iLastX = iLeft;
        iLastTop = kBox.iTop;
        x += kBox.iWidth;
        // A cursor behind the last character matches no index, so it gets that character's right
        // edge.
        if (i + 1 == dwLength && dwCursor >= dwLength)
            kCaret = POINT{x, iLastTop};
    }
    Flush();
    lpFont->Deactivate(hDC, hPrevious);
}

void CGui_Edit::Paint()
{
    // Drawing over a visible caret would leave remnants of it. Hides accumulate, so the ShowCaret
    // at the end has to balance this one.
    HideCaret(hWnd);
    POINT kCaret{0, 0};
    bool bFocused = GetFocus() == hWnd;
    CGui_Font* lpFont = lpTheme ? lpTheme->GetFont(0) : nullptr;
    HDC hWindowDC = nullptr;
    if (lpTheme && lpTheme->BeginScene(hWnd, &hWindowDC) == Res_Ok)
    {
        RefreshSize();
        HDC hBack = lpTheme->GetBackDC();
        lpTheme->RenderBackground(nullptr, dwRender, 0, 0, iWidth, iHeight, &kBackColor);
        lpTheme->RenderBackgroundImage(nullptr, lpBackground, dwBitmapAlignment, iWidth, iHeight, 0);
        lpTheme->RenderBorder(nullptr, dwRender, 0, 0, iWidth, iHeight);
        // The cursor may lie on either side of the anchor. Capping the upper end at the length
        // keeps Shown within the text: cursor 2 and anchor 5 on four characters give 2 to 4.
        unsigned long dwLow = Min(kLine.GetCursorPos(), kLine.GetStartPlacement());
        unsigned long dwHigh = Min(Max(kLine.GetCursorPos(), kLine.GetStartPlacement()), kLine.StrLen());
        if (lpFont)
        {
            lpFont->SetColor(GuiChannel(kTextColor.r), GuiChannel(kTextColor.g), GuiChannel(kTextColor.b));
            if (dwLow < dwHigh)
                PaintSelection(hBack, lpFont, dwLow, dwHigh);
            PaintText(hBack, lpFont, dwLow, dwHigh, kCaret);
        }
        // PaintText sets no caret position for an empty line. This centres the 15 pixel caret: a
        // height of 22 puts it at 4.
        if (bFocused && kLine.StrLen() == 0)
            kCaret = POINT{7, iHeight / 2 - 7};
        CGui_Font* lpHintFont = lpTheme->GetFont(1);
        if (!bFocused && kLine.StrLen() == 0 && lpHintFont)
        {
            lpHintFont->SetColor(GuiChannel(kEmptyColor.r), GuiChannel(kEmptyColor.g), GuiChannel(kEmptyColor.b));
            lpHintFont->Write(hBack, kEmptyString.Get() ? kEmptyString.Get() : L"", dwRender, 5, 0, iWidth - 10,
                              iHeight);
        }
        lpTheme->Present(hWnd, hWindowDC, iWidth, iHeight);
    }
    if (bFocused)
    {
        SetCaretPos(kCaret.x, kCaret.y);
        ShowCaret(hWnd);
    }
}
