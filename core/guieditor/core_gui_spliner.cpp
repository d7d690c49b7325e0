// The spline editor's model and input: splines, selection, files, the mouse
// in its five modes, the value boxes, the menus.
#include "core_gui_spliner.h"
#include "core_gui_editorshared.h"

#include <cmath>
#include <cwchar>

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_file_system.h"
#include "core_gui.h"
#include "core_gui_internal.h"

namespace
{
using guieditor::Clamp;
using guieditor::SLogName;

typedef CGui_Spliner::Key Key;

// The high bit of GetKeyState is the down state as of the message being handled; the low bit, the
// toggle state, is masked out.
bool Held(int iKey) { return (GetKeyState(iKey) & 0x8000) != 0; }

// Keys read from a file: those of no finite time are dropped, the rest
// sorted. Gives the number dropped.
unsigned long TidyKeys(TChannelList<float, 4>& kChannel)
{
    TArray<Key>* lpKeys = kChannel.GetData();
    unsigned long dwDropped = 0;
    // Runs from the end so that a deletion can only move keys already examined. A forward loop
    // would step over the key that takes the deleted one's place.
    for (unsigned long k = lpKeys->GetNumItems(); k-- > 0;)
        if (!std::isfinite((*lpKeys)[k]->fTime))
        {
            kChannel.Delete(k);
            ++dwDropped;
        }
    // Sorting comes after the deletions because a NaN time has no place in an order and would make
    // the comparisons inconsistent.
    kChannel.SortData(nullptr);
    return dwDropped;
}

// Does more than log: it also cleans and sorts the loaded keys through TidyKeys, so each load has
// to pass its channel through here. A file whose keys are all dropped gives both warnings.
void ReportKeys(const wchar_t* lpPath, TChannelList<float, 4>& kChannel)
{
    unsigned long dwDropped = TidyKeys(kChannel);
    if (dwDropped)
        GuiLog(Log_Warning, L"Core::CGui_Spliner: %u keys without a finite time dropped from \"%s\"", dwDropped,
               SLogName(lpPath).szText);
    if (!kChannel.GetData()->GetNumItems())
        GuiLog(Log_Warning, L"Core::CGui_Spliner: no keys in \"%s\"", SLogName(lpPath).szText);
}

// The chosen file relative to the working folder (as chosen when outside it).
bool AskForFile(HWND hOwner, bool bSave, const wchar_t* lpDescription, const wchar_t* lpExtension, wchar_t* lpOut)
{
    return CFile_System::GetWorkingFolderName(bSave, lpDescription, lpExtension, L"gamedata", hOwner, lpOut,
                                              nullptr) == Res_Ok;
}
} // namespace

// ---------------------------------------------------------------------------
// Creation and splines
// ---------------------------------------------------------------------------
CGui_Spliner::CGui_Spliner()
    : dwCurrentSpline(None), bRenderAll(1), dwEditMode(Mode_Move), dwDragKind(Drag_Keys), iRectX(-100), iRectY(-100),
      iRectWidth(0), iRectHeight(0), iLastX(0), iLastY(0), fTension(0.0f), fContinuity(0.0f), fBias(0.0f),
      fMaxKeyProximity(0.000001f)
{
    kSelection.SetGrowStep(128);
}

CGui_Spliner::~CGui_Spliner()
{
    kSelection.DeleteAll();
    kSplines.DeleteAll();
    kFont.Destroy();
    kBlackPen.Destroy();
    kGridPen.Destroy();
    CGui_Window::Destroy();
}

Result CGui_Spliner::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    if (CreateControlWindow(dwNewID, dwNewRender, dwNewFlags, gszGuiWindowClass,
                            L"Core::CGui_Spliner: failed to create window") != Res_Ok)
        return Res_Error;
    // Font and pens are destroyed before they are made, so a second Create doesn't leak the
    // earlier GDI objects. When the window fails, the method has returned before touching them.
    kFont.Destroy();
    kFont.Create(L"Tahoma", 12, 0);
    kBlackPen.Destroy();
    kBlackPen.Create(0, 0, 0, 0, 0);
    kGridPen.Destroy();
    kGridPen.Create(0, 0, 210, 210, 210);
    RefreshSize();
    return Res_Ok;
}

CGui_Spliner* CGui_Window::AddSpliner(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    return AddControlToWindow<CGui_Spliner>(this, dwNewID, dwNewRender, dwNewFlags);
}

// Gives null when the id belongs to a control of another type, not only when it is unknown.
CGui_Spliner* CGui_Window::GetSpliner(unsigned long dwSearchID)
{
    return dynamic_cast<CGui_Spliner*>(GetControl(dwSearchID));
}

// A new spline starts with one key at time 0. The first three values are tension, continuity and
// bias, and the fourth is the value drawn on the vertical axis. The first spline becomes the
// current one; later ones leave the choice alone.
Result CGui_Spliner::CreateSpline(CMath_Color kColor, const wchar_t* lpName, float fValue)
{
    SSplineData* lpSpline = kSplines.Add();
    if (!lpSpline)
        return Res_Error;
    lpSpline->kName = lpName ? lpName : L"";
    lpSpline->kColor = kColor;
    if (Key* lpKey = lpSpline->kChannel.Add())
    {
        lpKey->fTime = 0.0f;
        lpKey->fValue[0] = lpKey->fValue[1] = lpKey->fValue[2] = 0.0f;
        lpKey->fValue[3] = fValue;
    }
    if (kSplines.GetNumItems() == 1)
        dwCurrentSpline = 0;
    return Res_Ok;
}

Result CGui_Spliner::DeleteAll()
{
    // Selection and current index both refer to entries of kSplines, so they are reset along with
    // it. The next CreateSpline then finds itself the only one and becomes current.
    kSelection.DeleteAll();
    dwCurrentSpline = None;
    return kSplines.DeleteAll();
}

// Null for an index without a spline, which includes None, so callers can pass dwCurrentSpline as
// it is and test the result. The pointer leads into the spline's own entry and must not be kept
// across DeleteAll.
TChannelList<float, 4>* CGui_Spliner::GetSplineData(unsigned long dwIndex)
{
    SSplineData* lpSpline = kSplines.Get(dwIndex);
    return lpSpline ? &lpSpline->kChannel : nullptr;
}

Result CGui_Spliner::DeselectAll() { return kSelection.DeleteAll(); }

int CGui_Spliner::IsSelected(unsigned long dwSpline, unsigned long dwKey) const
{
    for (unsigned long i = 0; i < kSelection.GetNumItems(); ++i)
        if (kSelection[i]->dwSpline == dwSpline && kSelection[i]->dwKey == dwKey)
            return 1;
    return 0;
}

// Keeps the selection free of duplicates. MoveSelectedKeys adds the offset once per entry, so a
// key entered twice would move twice as far. The indices are not checked here; users of the
// selection look the key up and skip a null.
Result CGui_Spliner::Select(unsigned long dwSpline, unsigned long dwKey)
{
    if (IsSelected(dwSpline, dwKey))
        return Res_Ok;
    SSelection* lpEntry = kSelection.Add();
    if (!lpEntry)
        return Res_Error;
    lpEntry->dwSpline = dwSpline;
    lpEntry->dwKey = dwKey;
    return Res_Ok;
}

// lParam 0 says that keys may have changed, 1 that the visible window moved. SendMessageW returns
// only after the parent has handled it, so the parent has read the splines before editing goes on.
void CGui_Spliner::Notify(long long qlParam)
{
    if (lpParent && lpParent->GetHwnd())
        SendMessageW(lpParent->GetHwnd(), GWM_Changed, dwID, static_cast<LPARAM>(qlParam));
}

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------
Result CGui_Spliner::LoadSpline(const wchar_t* lpPath)
{
    TChannelList<float, 4>* lpChannel = GetSplineData(dwCurrentSpline);
    if (!lpChannel || !lpPath)
        return Res_Error;
    CFile_Parser kParser;
    // An unreadable file leaves the keys and the selection as they were, since the channel is
    // touched only after the parser has loaded.
    if (kParser.Load(lpPath, 1) != Res_Ok)
    {
        GuiLog(Log_Warning, L"Core::CGui_Spliner: cannot read the spline \"%s\"", SLogName(lpPath).szText);
        return Res_Error;
    }
    lpChannel->Load(&kParser, nullptr);
    ReportKeys(lpPath, *lpChannel);
    // The selected indices belonged to the old keys. A readable file without keys also arrives
    // here and still gives Res_Ok, with only the warning from ReportKeys.
    kSelection.DeleteAll();
    return Res_Ok;
}

Result CGui_Spliner::SaveSpline(const wchar_t* lpPath)
{
    TChannelList<float, 4>* lpChannel = GetSplineData(dwCurrentSpline);
    if (!lpChannel || !lpPath)
        return Res_Error;
    if (lpChannel->SaveToFile(lpPath) != Res_Ok)
    {
        GuiLog(Log_Error, L"Core::CGui_Spliner: cannot write the spline \"%s\"", SLogName(lpPath).szText);
        return Res_Error;
    }
    return Res_Ok;
}

// Blocks are matched to the existing splines by order alone: the first "addspline:" fills spline
// 0, the second spline 1. Surplus blocks are skipped and splines without a block keep their keys,
// so the host must create its splines before loading and in the order used for saving.
Result CGui_Spliner::LoadSplineList(const wchar_t* lpPath)
{
    CFile_Parser kParser;
    if (!lpPath || kParser.Load(lpPath, 1) != Res_Ok)
    {
        GuiLog(Log_Warning, L"Core::CGui_Spliner: cannot read the spline list \"%s\"", SLogName(lpPath).szText);
        return Res_Error;
    }
    wchar_t szLine[Parser_LineSize];
    unsigned long dwNext = 0;
    for (;;)
    {
        unsigned long dwBefore = kParser.GetOffset();
        // Also stops when the offset has not advanced. A GetLine that succeeds without consuming
        // input would otherwise keep this loop running forever.
        if (kParser.GetLine(szLine, Parser_LineSize) != Res_Ok || kParser.GetOffset() <= dwBefore)
            break;
        // Compares just the ten characters of the keyword, so further text on the line is allowed,
        // but the keyword must stand at the very start.
        if (std::wcsncmp(szLine, L"addspline:", 10) != 0 || dwNext >= kSplines.GetNumItems())
            continue;
        TChannelList<float, 4>& kChannel = kSplines[dwNext++]->kChannel;
        // The channel reads on from the parser's position, directly behind the keyword line.
        // SaveSplineList writes the keyword and the channel in this same sequence.
        kChannel.Load(&kParser, nullptr);
        ReportKeys(lpPath, kChannel);
    }
    kSelection.DeleteAll();
    return Res_Ok;
}

Result CGui_Spliner::SaveSplineList(const wchar_t* lpPath)
{
    CFile_Saver kSaver;
    if (!lpPath || kSaver.SaveReplacing(lpPath, 0) != Res_Ok)
    {
        GuiLog(Log_Error, L"Core::CGui_Spliner: cannot write the spline list \"%s\"", SLogName(lpPath).szText);
        return Res_Error;
    }
    for (unsigned long i = 0; i < kSplines.GetNumItems(); ++i)
    {
        kSaver.Write(0, L"addspline:");
        kSplines[i]->kChannel.Save(&kSaver);
    }
    // The outcome of closing the file is the result of the save.
    return kSaver.Close();
}

// ---------------------------------------------------------------------------
// Coordinates
// ---------------------------------------------------------------------------
POINT CGui_Spliner::KeyPixel(const Key& kKey) const
{
    // Logical y grows upwards from the bottom inset while client y grows downwards, hence the
    // subtraction. With iHeight 300 and an inset of 60, p.y = 100.4 gives 300 - 60 - 100 = 140.
    // Floor rounds the same way on both sides of zero, whereas a plain cast would pull -0.5 to 0.
    CMath_Vector2 p = LogicalToPixels(iWidth, iHeight, CMath_Vector2(kKey.fTime, kKey.fValue[3]));
    return POINT{iLeftInset + static_cast<int>(std::floor(p.x)),
                 iHeight - iBottomInset - static_cast<int>(std::floor(p.y))};
}

// The inverse of KeyPixel up to pixel rounding: it removes the insets and flips y before
// converting, so a key added at the cursor appears under it.
CMath_Vector2 CGui_Spliner::CursorLogical(int x, int y) const
{
    return PixelsToLogical(
        iWidth, iHeight,
        CMath_Vector2(static_cast<float>(x - iLeftInset), static_cast<float>(iHeight - iBottomInset - y)));
}

unsigned long CGui_Spliner::KeyUnderCursor(int x, int y)
{
    TChannelList<float, 4>* lpChannel = GetSplineData(dwCurrentSpline);
    if (!lpChannel || !HasWorkArea(iWidth, iHeight))
        return None;
    TArray<Key>* lpKeys = lpChannel->GetData();
    for (unsigned long k = 0; k < lpKeys->GetNumItems(); ++k)
    {
        POINT p = KeyPixel(*(*lpKeys)[k]);
        // The bounds are strict, so a key at pixel 100 is hit from 96 to 104. Where keys overlap,
        // the one with the lowest index wins.
        if (p.x - 5 < x && x < p.x + 5 && p.y - 5 < y && y < p.y + 5)
            return k;
    }
    return None;
}

// ---------------------------------------------------------------------------
// Mouse
// ---------------------------------------------------------------------------
bool CGui_Spliner::OnToolbarOrBox(int x, int y)
{
    // Seven buttons of 21 pixels stand side by side: the first covers iLeftInset + 1 to + 21, the
    // next begins at + 22. The index of the first five is stored directly as the edit mode, so the
    // mode enum must follow the button order.
    for (int i = 0; i < 7; ++i)
        if (iLeftInset + 1 + 21 * i <= x && x < iLeftInset + 22 + 21 * i && iHeight - 25 <= y && y < iHeight - 5)
        {
            if (i < 5)
                dwEditMode = static_cast<unsigned long>(i);
            else if (i == 5)
                OpenOptionsMenu();
            else
                OpenChannelsMenu();
            return true;
        }
    // The value boxes react only while something is selected. They are 140 pixels wide with a gap
    // of 2, and the fourth needs exactly one selected key.
    unsigned long n = kSelection.GetNumItems();
    if (!n || y < iHeight - 52 || y > iHeight - 30)
        return false;
    for (int i = 0; i < 5; ++i)
        if (iLeftInset + 142 * i < x && x <= iLeftInset + 142 * i + 140 && (i != 3 || n == 1))
        {
            // The drag kinds from Drag_Tension on must follow the box order, because SetBoxValue
            // turns the kind back into an index.
            dwDragKind = Drag_Tension + static_cast<unsigned long>(i);
            iLastX = x;
            iLastY = y;
            SetCapture(hWnd);
            return true;
        }
    return false;
}

void CGui_Spliner::OnLeftDown()
{
    SetFocus(hWnd);
    POINT k{0, 0};
    GetCursorPos(&k);
    ScreenToClient(hWnd, &k);
    // The toolbar and the boxes come first, so a press on them never selects or adds a key lying
    // underneath.
    if (OnToolbarOrBox(k.x, k.y))
        return;
    unsigned long dwKey = KeyUnderCursor(k.x, k.y);
    CMath_Vector2 m = CursorLogical(k.x, k.y);
    TChannelList<float, 4>* lpChannel = GetSplineData(dwCurrentSpline);
    if (dwEditMode == Mode_Move)
    {
        // A press on a key replaces the selection unless Shift is held. A press on empty ground
        // keeps it, so a drag begun there moves the keys selected so far.
        if (dwKey != None && !Held(VK_SHIFT))
            kSelection.DeleteAll();
        if (dwKey != None)
            Select(dwCurrentSpline, dwKey);
        dwDragKind = Drag_Keys;
    }
    else if (dwEditMode == Mode_Add && lpChannel)
    {
        // In add mode a click creates a key at the cursor, while Ctrl and a click delete the key
        // under it.
        if (Held(VK_CONTROL))
        {
            if (dwKey != None)
                lpChannel->Delete(dwKey);
        }
        else if (Key* lpKey = lpChannel->Add())
        {
            lpKey->fTime = m.x;
            lpKey->fValue[0] = lpKey->fValue[1] = lpKey->fValue[2] = 0.0f;
            lpKey->fValue[3] = m.y;
        }
        // A new key is appended at the end, so the list is sorted by time again. Adding, deleting
        // and sorting all shift indices, which is why the selection is cleared before the parent
        // is told.
        lpChannel->SortData(nullptr);
        kSelection.DeleteAll();
        Notify(0);
    }
    else if (dwEditMode == Mode_ZoomBox)
    {
        iRectX = k.x;
        iRectY = k.y;
        iRectWidth = iRectHeight = 0;
        dwDragKind = Drag_Rect;
    }
    iLastX = k.x;
    iLastY = k.y;
    // With the capture the drag goes on outside the window. OnMouseMove also takes the capture as
    // the sign that a drag is running.
    SetCapture(hWnd);
}

void CGui_Spliner::ResetRect()
{
    // Puts the empty rectangle at negative client coordinates, outside the visible area.
    iRectX = iRectY = -100;
    iRectWidth = iRectHeight = 0;
}

void CGui_Spliner::OnLeftUp()
{
    // A toolbar click sets no capture, so releasing the button that chose this mode doesn't zoom.
    // The last test excludes the drag of a value box, which does hold the capture; it needs
    // Drag_Rect to lie below Drag_Tension in the enum.
    if (dwEditMode == Mode_ZoomBox && GetCapture() == hWnd && dwDragKind < Drag_Tension)
    {
        int w = std::abs(iRectWidth), h = std::abs(iRectHeight);
        // A plain click or a one-pixel slip leaves a rectangle too small to zoom into, and it is
        // ignored.
        if (w > 1 && h > 1)
        {
            // Width and height are signed, depending on the drag direction. From x = 200 with
            // width -50 the left edge is 150; from y = 120 with height -30 the bottom edge is 120.
            // ZoomToRegion receives the lower left corner measured from the work area's origin,
            // with y upwards.
            int x0 = (iRectWidth < 0 ? iRectX + iRectWidth : iRectX) - iLeftInset;
            int yBottom = iRectHeight < 0 ? iRectY : iRectY + iRectHeight;
            ZoomToRegion(iWidth, iHeight, static_cast<float>(x0), static_cast<float>(iHeight - iBottomInset - yBottom),
                         static_cast<float>(w), static_cast<float>(h));
        }
        ResetRect();
    }
    dwDragKind = Drag_Keys;
    ReleaseCapture();
}

void CGui_Spliner::OnRightDown()
{
    SetFocus(hWnd);
    POINT k{0, 0};
    GetCursorPos(&k);
    ScreenToClient(hWnd, &k);
    // In these modes a right drag draws the rectangle that OnRightUp uses for selecting. In the
    // others only the start point and the capture are set.
    if (dwEditMode == Mode_Move || dwEditMode == Mode_Add || dwEditMode == Mode_ZoomBox)
    {
        iRectX = k.x;
        iRectY = k.y;
        iRectWidth = iRectHeight = 0;
        dwDragKind = Drag_Rect;
    }
    iLastX = k.x;
    iLastY = k.y;
    SetCapture(hWnd);
}

// Applies the selection rectangle to the current spline: plain replaces the selection, Shift adds
// to it and Ctrl removes from it. A right click without a real drag leaves the selection
// unchanged.
void CGui_Spliner::OnRightUp()
{
    dwDragKind = Drag_Keys;
    TChannelList<float, 4>* lpChannel = GetSplineData(dwCurrentSpline);
    if (GetCapture() == hWnd && std::abs(iRectWidth) > 1 && std::abs(iRectHeight) > 1 && lpChannel)
    {
        // Brings a rectangle drawn in any direction to x0 < x1 and y0 < y1, as the strict inside
        // test below needs.
        int x0 = iRectWidth < 0 ? iRectX + iRectWidth : iRectX, x1 = x0 + std::abs(iRectWidth);
        int y0 = iRectHeight < 0 ? iRectY + iRectHeight : iRectY, y1 = y0 + std::abs(iRectHeight);
        bool bDeselect = Held(VK_CONTROL);
        if (!bDeselect && !Held(VK_SHIFT))
            kSelection.DeleteAll();
        TArray<Key>* lpKeys = lpChannel->GetData();
        for (unsigned long k = 0; k < lpKeys->GetNumItems(); ++k)
        {
            POINT p = KeyPixel(*(*lpKeys)[k]);
            if (!(x0 < p.x && p.x < x1 && y0 < p.y && p.y < y1))
                continue;
            if (!bDeselect)
                Select(dwCurrentSpline, k);
            else
                for (unsigned long i = kSelection.GetNumItems(); i-- > 0;)
                    if (kSelection[i]->dwSpline == dwCurrentSpline && kSelection[i]->dwKey == k)
                        kSelection.DeleteOrdered(i);
        }
    }
    ResetRect();
    ReleaseCapture();
}

void CGui_Spliner::SetBoxValue(int iDelta)
{
    // One pixel is worth 0.002, and moving up raises the value: 0.30 dragged up by 50 pixels
    // becomes 0.40, and the result stays within -1 to 1. The caller must make sure that the drag
    // kind is tension, continuity or bias.
    float* lpValue = dwDragKind == Drag_Tension ? &fTension : (dwDragKind == Drag_Continuity ? &fContinuity : &fBias);
    *lpValue = Clamp(*lpValue + static_cast<float>(iDelta) * 0.002f, -1.0f, 1.0f);
    // Gives 0, 1 or 2, the place of the parameter in fValue. Each selected key receives the same
    // absolute value, not an offset to its own, even when the keys belong to several splines.
    unsigned long c = dwDragKind - Drag_Tension;
    for (unsigned long i = 0; i < kSelection.GetNumItems(); ++i)
    {
        TChannelList<float, 4>* lpChannel = GetSplineData(kSelection[i]->dwSpline);
        Key* lpKey = lpChannel ? lpChannel->GetData()->Get(kSelection[i]->dwKey) : nullptr;
        if (lpKey)
            lpKey->fValue[c] = *lpValue;
    }
}

// A key moved in time never reaches its neighbours: it stays the maximum key
// proximity away from them.
void CGui_Spliner::MoveSelectedKeys(CMath_Vector2 d, bool bCtrl)
{
    // Keys move along one axis at a time: Ctrl changes the time, without it the value. Entries
    // whose key no longer exists are skipped.
    for (unsigned long i = 0; i < kSelection.GetNumItems(); ++i)
    {
        TChannelList<float, 4>* lpChannel = GetSplineData(kSelection[i]->dwSpline);
        TArray<Key>* lpKeys = lpChannel ? lpChannel->GetData() : nullptr;
        unsigned long k = kSelection[i]->dwKey;
        Key* lpKey = lpKeys ? lpKeys->Get(k) : nullptr;
        if (!lpKey)
            continue;
        if (!bCtrl && !(dwFlags & Flag_NoValue))
            lpKey->fValue[3] += d.y;
        if (bCtrl && !(dwFlags & Flag_NoTime))
        {
            // With neighbours at 1.0 and 3.0, a key at 2.0 moved by -1.5 would land on 0.5 and is
            // set to 1.0 plus the proximity. The negated comparison also catches a NaN. Holding a
            // key between its neighbours lets the indices in kSelection be used on without
            // sorting.
            float t = lpKey->fTime + d.x;
            if (k > 0 && !(t > (*lpKeys)[k - 1]->fTime))
                t = (*lpKeys)[k - 1]->fTime + fMaxKeyProximity;
            if (k + 1 < lpKeys->GetNumItems() && !(t < (*lpKeys)[k + 1]->fTime))
                t = (*lpKeys)[k + 1]->fTime - fMaxKeyProximity;
            lpKey->fTime = t;
        }
        // Both coordinates are brought into the clip area, whichever axis was moved.
        lpKey->fTime = Clamp(lpKey->fTime, kClipLower.x, kClipUpper.x);
        lpKey->fValue[3] = Clamp(lpKey->fValue[3], kClipLower.y, kClipUpper.y);
    }
}

void CGui_Spliner::OnMouseMove(unsigned long long qwParam, long long qlParam)
{
    // The view's own drag is handled first. While the middle button is down the parent is told
    // with 1, so that it can bring its other views to the same window.
    ProcessDragMove(hWnd, static_cast<unsigned long>(qwParam), qlParam, iWidth, iHeight);
    if (qwParam & MK_MBUTTON)
        Notify(1);
    if (GetCapture() == hWnd)
    {
        POINT k{0, 0};
        GetCursorPos(&k);
        ScreenToClient(hWnd, &k);
        // A window smaller than its insets has no work area; the 1 avoids a division by zero.
        float fW = static_cast<float>(WorkWidth(iWidth) > 0 ? WorkWidth(iWidth) : 1);
        float fH = static_cast<float>(WorkHeight(iHeight) > 0 ? WorkHeight(iHeight) : 1);
        // Converts the cursor's step since the last move into logical units. A span of 10 over 500
        // pixels turns 25 pixels into 0.5. The y difference is reversed because client y grows
        // downwards.
        CMath_Vector2 d((kUpper.x - kLower.x) / fW * static_cast<float>(k.x - iLastX),
                        (kUpper.y - kLower.y) / fH * static_cast<float>(iLastY - k.y));
        bool bMiddle = (qwParam & MK_MBUTTON) != 0;
        if (dwDragKind == Drag_Rect)
        {
            bool bRight = (qwParam & MK_RBUTTON) != 0;
            // The rectangle must follow the button that began it: the right one when moving or
            // adding, anything but the middle one for the zoom box.
            if (((dwEditMode == Mode_Move || dwEditMode == Mode_Add) && bRight) ||
                (dwEditMode == Mode_ZoomBox && !bMiddle))
            {
                iRectWidth = k.x - iRectX;
                iRectHeight = k.y - iRectY;
            }
        }
        else if (dwDragKind >= Drag_Tension && dwDragKind <= Drag_Bias)
            SetBoxValue(iLastY - k.y);
        else if (dwDragKind == Drag_Keys && kSelection.GetNumItems() && !bMiddle && !(dwFlags & Flag_NoDrag))
            MoveSelectedKeys(d, (qwParam & MK_CONTROL) != 0);
        // The step is measured from move to move, so the last point has to advance even when
        // nothing was dragged; otherwise the next step would count the same distance twice.
        iLastX = k.x;
        iLastY = k.y;
        ClipWorkArea();
        // Sent on each move during a drag, so the parent's copy of the keys follows it live and
        // not only on release.
        Notify(0);
    }
    ForceRedraw();
}

// ---------------------------------------------------------------------------
// Menus
// ---------------------------------------------------------------------------
void CGui_Spliner::OpenOptionsMenu()
{
    CGui_PopupMenu kMenu;
    kMenu.Create(this, L"OPTIONS");
    kMenu.AddItem(L"Load Spline...", nullptr, 1, 7, 0);
    kMenu.AddItem(L"Save Spline...", nullptr, 2, 8, 0);
    kMenu.AddSeparator();
    kMenu.AddItem(L"Load All Splines...", nullptr, 3, 7, 0);
    kMenu.AddItem(L"Save All Splines...", nullptr, 4, 8, 0);
    kMenu.AddSeparator();
    // The icon argument marks the active one of the two render choices, and 0xFFFFFFFF leaves the
    // other unmarked.
    kMenu.AddItem(L"Render All Splines", nullptr, 5, bRenderAll ? 1 : 0xFFFFFFFF, 0);
    kMenu.AddItem(L"Only Render Current Spline", nullptr, 6, bRenderAll ? 0xFFFFFFFF : 1, 0);
    POINT s{0, 0};
    GetCursorPos(&s);
    unsigned long dwChoice = kMenu.Open(static_cast<unsigned long>(s.x), static_cast<unsigned long>(s.y), 2);
    wchar_t szPath[CFile_System::BufferSize];
    bool bCurrent = GetSplineData(dwCurrentSpline) != nullptr;
    // Items 1 and 2 work on the current spline, so without one the method ends before a file
    // dialog opens.
    if ((dwChoice == 1 || dwChoice == 2) && !bCurrent)
        return;
    if (dwChoice == 1 && AskForFile(hWnd, false, L"Spline File", L"spline", szPath))
    {
        LoadSpline(szPath);
        Notify(0);
    }
    else if (dwChoice == 2 && AskForFile(hWnd, true, L"Spline File", L"spline", szPath))
        SaveSpline(szPath);
    else if (dwChoice == 3 && AskForFile(hWnd, false, L"Spline List File", L"splinelist", szPath))
    {
        LoadSplineList(szPath);
        Notify(0);
    }
    else if (dwChoice == 4 && AskForFile(hWnd, true, L"Spline List File", L"splinelist", szPath))
        SaveSplineList(szPath);
    else if (dwChoice == 5 || dwChoice == 6)
        bRenderAll = dwChoice == 5 ? 1 : 0;
}

void CGui_Spliner::OpenChannelsMenu()
{
    CGui_PopupMenu kMenu;
    kMenu.Create(this, L"CHANNELS");
    for (unsigned long i = 0; i < kSplines.GetNumItems(); ++i)
        kMenu.AddItem(kSplines[i]->kName.Get() ? kSplines[i]->kName.Get() : L"", nullptr, i,
                      i == dwCurrentSpline ? 1 : 0xFFFFFFFF, 0);
    POINT s{0, 0};
    GetCursorPos(&s);
    unsigned long dwChoice = kMenu.Open(static_cast<unsigned long>(s.x), static_cast<unsigned long>(s.y), 2);
    // Item ids are spline indices, so a result at or beyond the count chooses nothing. A switch
    // clears the selection, because dragging would otherwise go on moving keys of the spline left
    // behind.
    if (dwChoice < kSplines.GetNumItems())
    {
        dwCurrentSpline = dwChoice;
        kSelection.DeleteAll();
    }
}

int CGui_Spliner::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    switch (uMessage)
    {
        // Goes on to DefWindowProcW after painting, while the mouse and key cases return 0 and end
        // here.
        case WM_PAINT: Paint(); break;
        case WM_LBUTTONDOWN:
            OnLeftDown();
            ForceRedraw();
            return 0;
        case WM_LBUTTONUP:
            OnLeftUp();
            ForceRedraw();
            return 0;
        case WM_RBUTTONDOWN: OnRightDown(); return 0;
        case WM_RBUTTONUP:
            OnRightUp();
            ForceRedraw();
            return 0;
        case WM_MBUTTONDOWN:
            SetFocus(hWnd);
            ProcessDragStart(hWnd, 0);
            return 0;
        case WM_MBUTTONUP:
            ReleaseCapture();
            // Ends any drag begun with another button too, since the shared capture has just been
            // released.
            dwDragKind = Drag_Keys;
            return 0;
        case WM_MOUSEMOVE: OnMouseMove(qwParam, qlParam); return 0;
        case WM_KEYDOWN:
            if (qwParam == VK_SPACE)
            {
                TChannelList<float, 4>* lpChannel = GetSplineData(dwCurrentSpline);
                // Space works as a toggle: with a selection it clears it, without one it selects
                // each key of the current spline. Backspace only clears. The key messages arrive
                // because a press in the window takes the focus.
                if (kSelection.GetNumItems())
                    kSelection.DeleteAll();
                else if (lpChannel)
                    for (unsigned long k = 0; k < lpChannel->GetData()->GetNumItems(); ++k)
                        Select(dwCurrentSpline, k);
            }
            else if (qwParam == VK_BACK)
                kSelection.DeleteAll();
            ForceRedraw();
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS: ForceRedraw(); break;
        default: break;
    }
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, static_cast<WPARAM>(qwParam), static_cast<LPARAM>(qlParam)));
}
