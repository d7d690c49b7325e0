// The gradient editor: keys, files, drawing, the mouse and the menu.
#include "core_gui_gradienteditor.h"
#include "core_gui_editorshared.h"

#include <cmath>
#include <cwchar>

#include "core_file_system.h"
#include "core_gui.h"
#include "core_gui_colordialog.h"
#include "core_gui_internal.h"
#include "core_gui_popupmenu.h"

namespace
{
using guieditor::Clamp;
using guieditor::SLogName;

// Keeps a time-sorted list of colour keys and lets the user change it with the mouse, the Delete
// key and a right-click menu. HandleMessages passes window messages to the handlers. A drag or an
// insertion turns client x into a time with LogicalX, changes kGradient and sorts it again through
// _SortData, so dwSelected still names the same key; ColorAt depends on that order. Once the list
// is consistent, the parent is told through Notify. Loading fills a separate channel and replaces
// the gradient after the read has succeeded.
typedef CGui_GradientEditor::Key Key;

CMath_Color ColorOf(const Key& k) { return CMath_Color(k.fValue[0], k.fValue[1], k.fValue[2], k.fValue[3]); }

// Keys read from a file: no finite time dropped, colour values that are not
// finite set to 0. Gives the dropped and the mended counts.
void TidyKeys(TChannelList<float, 4>& kChannel, unsigned long& dwDropped, unsigned long& dwMended)
{
    TArray<Key>* lpKeys = kChannel.GetData();
    dwDropped = dwMended = 0;
    // Runs from the last key to the first, so deleting key k does not disturb the indices still to
    // visit. The test comes before the decrement: 3 keys give k = 2, 1, 0, and an empty list gives
    // no pass.
    for (unsigned long k = lpKeys->GetNumItems(); k-- > 0;)
    {
        Key* lpKey = (*lpKeys)[k];
        if (!std::isfinite(lpKey->fTime))
        {
            kChannel.Delete(k);
            ++dwDropped;
            continue;
        }
        for (int i = 0; i < 4; ++i)
            if (!std::isfinite(lpKey->fValue[i]))
            {
                lpKey->fValue[i] = 0.0f;
                ++dwMended;
            }
    }
    // No index is handed over because the channel being read has no selection yet; LoadGradient
    // selects key 0 afterwards.
    kChannel.SortData(nullptr);
}

// The chosen file, relative to the working folder when it lies inside it.
bool AskForGradientFile(HWND hOwner, bool bSave, wchar_t* lpOut)
{
    return CFile_System::GetWorkingFolderName(bSave, L"Gradient File", L"gradient", L"gamedata", hOwner, lpOut,
                                              nullptr) == Res_Ok;
}
} // namespace

// [model] -------------------------------------------------------------------
CGui_GradientEditor::CGui_GradientEditor() : dwSelected(0), bGreyscale(0), hPreviousCapture(nullptr)
{
    fMaxRange = 0.0f;
    fCurrentRange = 0.0f;
    fRangeMin[0] = 0.2f;
    fRangeMax[0] = 0.8f;
    kGradient.GetData()->SetGrowStep(64);
    NewGradient();
}

CGui_GradientEditor::~CGui_GradientEditor()
{
    kGradient.DeleteAll();
    kGridPen.Destroy();
    // The base class is named because this class has its own Destroy, which just returns Res_Ok
    // and would leave the window standing.
    CGui_Window::Destroy();
}

Result CGui_GradientEditor::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    if (CreateControlWindow(dwNewID, dwNewRender, dwNewFlags, gszGuiWindowClass,
                            L"Core::CGui_GradientEditor: failed to create window") != Res_Ok)
        return Res_Error;
    // Drops the pen of an earlier Create before a new one is made.
    kGridPen.Destroy();
    kGridPen.Create(2, 0, 150, 150, 150);
    RefreshSize();
    return Res_Ok;
}

CGui_GradientEditor* CGui_Window::AddGradientEditor(unsigned long dwNewID, unsigned long dwNewRender,
                                                    unsigned long dwNewFlags)
{
    return AddControlToWindow<CGui_GradientEditor>(this, dwNewID, dwNewRender, dwNewFlags);
}

CGui_GradientEditor* CGui_Window::GetGradientEditor(unsigned long dwSearchID)
{
    // The cast gives null for a control of another type as well as for an id that finds none.
    return dynamic_cast<CGui_GradientEditor*>(GetControl(dwSearchID));
}

Result CGui_GradientEditor::NewGradient()
{
    kGradient.DeleteAll();
    for (int i = 0; i < 2; ++i)
        if (Key* lpKey = kGradient.Add())
        {
            lpKey->fTime = static_cast<float>(i);
            lpKey->fValue[0] = lpKey->fValue[1] = lpKey->fValue[2] = lpKey->fValue[3] = 0.0f;
        }
    dwSelected = 0;
    // The constructor comes through here before Create has made a window, so there may be nothing
    // to redraw.
    if (hWnd)
        Redraw();
    return Res_Ok;
}

Result CGui_GradientEditor::ClearSelection()
{
    dwSelected = 0;
    if (hWnd)
        Redraw();
    return Res_Ok;
}

Key* CGui_GradientEditor::GetSelectedKey() { return kGradient.GetData()->Get(dwSelected); }

// SortData gets the address of dwSelected and rewrites it to the key's new place. If key 1 is
// dragged past key 2, dwSelected ends as 2.
Result CGui_GradientEditor::_SortData(unsigned long dwSelectedIndex)
{
    dwSelected = dwSelectedIndex;
    return kGradient.SortData(&dwSelected);
}

CMath_Color CGui_GradientEditor::ColorAt(float t)
{
    TArray<Key>* lpKeys = kGradient.GetData();
    const unsigned long n = lpKeys->GetNumItems();
    if (!n)
        return CMath_Color(0, 0, 0, 0);
    if (t <= (*lpKeys)[0]->fTime)
        return ColorOf(*(*lpKeys)[0]);
    // Finds the first key at or after t. As the keys are sorted and t is past key 0, t then lies
    // between keys k - 1 and k. With red 0 at time 0 and red 0.8 at time 1, t = 0.25 gives u =
    // 0.25 and red 0.2.
    for (unsigned long k = 1; k < n; ++k)
    {
        const Key& a = *(*lpKeys)[k - 1];
        const Key& b = *(*lpKeys)[k];
        if (t > b.fTime)
            continue;
        // Keys of one time: the earlier key's colour, nothing divides by 0.
        float fSpan = b.fTime - a.fTime;
        if (!(fSpan > 0.0f))
            return ColorOf(a);
        float u = (t - a.fTime) / fSpan;
        CMath_Color c;
        c.r = a.fValue[0] + u * (b.fValue[0] - a.fValue[0]);
        c.g = a.fValue[1] + u * (b.fValue[1] - a.fValue[1]);
        c.b = a.fValue[2] + u * (b.fValue[2] - a.fValue[2]);
        c.a = a.fValue[3] + u * (b.fValue[3] - a.fValue[3]);
        return c;
    }
    // Reached when t is past the last key; with a single key the loop makes no pass and that key's
    // colour is returned.
    return ColorOf(*(*lpKeys)[n - 1]);
}

Result CGui_GradientEditor::_InsertData(int x)
{
    float t = Clamp(LogicalX(x), kClipLower.x, kClipUpper.x);
    // The colour must be sampled before Add: the new key is appended unsorted and would upset the
    // order ColorAt walks.
    CMath_Color c = ColorAt(t);
    Key* lpKey = kGradient.Add();
    if (!lpKey)
        return Res_Error;
    lpKey->fTime = t;
    lpKey->fValue[0] = c.r;
    lpKey->fValue[1] = c.g;
    lpKey->fValue[2] = c.b;
    lpKey->fValue[3] = c.a;
    // The new key is last until the sort, so its index is the count less one. As the fourth key it
    // starts as 3, and becomes 1 if its time falls between the first two.
    return _SortData(kGradient.GetData()->GetNumItems() - 1);
}

TRectangle<int> CGui_GradientEditor::_GetGradientRect()
{
    return TRectangle<int>(iLeftInset, iTopInset, WorkWidth(iWidth), WorkHeight(iHeight));
}

// Spreads 0 ... fMaxRange over the rectangle and, unlike Px, does not go through the workspace's
// own mapping. With fMaxRange 2 and a width of 400, t = 0.5 lands 100 pixels right of r.x.
int CGui_GradientEditor::_KeyToPixel(float t)
{
    TRectangle<int> r = _GetGradientRect();
    if (!(fMaxRange > 0.0f) || r.width <= 0 || !std::isfinite(t))
        return r.x;
    // The bound is applied while the value is still a float, since converting a float beyond the
    // int range is undefined.
    float p = Clamp(std::floor(t / fMaxRange * static_cast<float>(r.width)), -100000.0f, 100000.0f);
    return r.x + static_cast<int>(p);
}

float CGui_GradientEditor::_PixelToKey(int x)
{
    TRectangle<int> r = _GetGradientRect();
    if (!(fMaxRange > 0.0f) || r.width <= 0)
        return 0.0f;
    // The inverse of _KeyToPixel: 100 pixels in, with range 2 and width 400, gives 0.5. Points
    // beside the rectangle give 0 or fMaxRange.
    return Clamp(static_cast<float>(x - r.x) * fMaxRange / static_cast<float>(r.width), 0.0f, fMaxRange);
}

int CGui_GradientEditor::Px(float t) const
{
    if (!HasWorkArea(iWidth, iHeight) || !std::isfinite(t))
        return iLeftInset;
    float p = std::floor(LogicalToPixels(iWidth, iHeight, CMath_Vector2(t, 0.0f)).x);
    // A finite t can still map to a result that is not finite, so p is tested again before it is
    // bounded and converted.
    return iLeftInset + static_cast<int>(Clamp(std::isfinite(p) ? p : 0.0f, -100000.0f, 100000.0f));
}

// The result is not bounded; _InsertData and OnMouseMove clamp it to the clip range before they
// store it in a key.
float CGui_GradientEditor::LogicalX(int x) const
{
    return PixelsToLogical(iWidth, iHeight, CMath_Vector2(static_cast<float>(x - iLeftInset), 0.0f)).x;
}

void CGui_GradientEditor::Notify(long long qlParam)
{
    if (lpParent && lpParent->GetHwnd())
        SendMessageW(lpParent->GetHwnd(), GWM_Changed, dwID, static_cast<LPARAM>(qlParam));
}

// [files] -------------------------------------------------------------------
Result CGui_GradientEditor::LoadGradient(const wchar_t* lpPath)
{
    if (!lpPath)
        return Res_Error;
    TChannelList<float, 4> kRead;
    if (kRead.LoadFromFile(lpPath, nullptr) != Res_Ok)
    {
        GuiLog(Log_Warning, L"Core::CGui_GradientEditor: cannot read the gradient \"%s\"", SLogName(lpPath).szText);
        return Res_Error;
    }
    unsigned long dwDropped = 0, dwMended = 0;
    TidyKeys(kRead, dwDropped, dwMended);
    if (dwDropped || dwMended)
        GuiLog(Log_Warning, L"Core::CGui_GradientEditor: %u keys without a finite time dropped, %u colour values set "
                            L"to 0 in \"%s\"",
               dwDropped, dwMended, SLogName(lpPath).szText);
    // Neither redraws nor notifies; OpenMenu does both after the call.
    kGradient = kRead;
    dwSelected = 0;
    return Res_Ok;
}

Result CGui_GradientEditor::SaveGradient(const wchar_t* lpPath)
{
    if (!lpPath || kGradient.SaveToFile(lpPath) != Res_Ok)
    {
        GuiLog(Log_Warning, L"Core::CGui_GradientEditor: cannot write the gradient \"%s\"", SLogName(lpPath).szText);
        return Res_Error;
    }
    return Res_Ok;
}

// [input] -------------------------------------------------------------------
void CGui_GradientEditor::OnLeftDown()
{
    SetFocus(hWnd);
    POINT k{0, 0};
    GetCursorPos(&k);
    ScreenToClient(hWnd, &k);
    const int L = iLeftInset, T = iTopInset;
    // The area of the swatch that PaintSwatch draws. A press here returns before the capture is
    // taken, so it does not begin a key drag.
    if (k.x >= 10 && k.x <= L - 2 && k.y >= T && k.y <= T + 50)
    {
        Key* lpKey = GetSelectedKey();
        if (!lpKey)
            return;
        CMath_Color c = GetColorDialog(this, ColorOf(*lpKey), 0);
        if (bGreyscale)
        {
            // The weights add up to 1, so white stays white; pure red becomes 0.299 in all three
            // channels. The alpha chosen in the dialog is replaced by 1.
            float g = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
            c = CMath_Color(g, g, g, 1.0f);
        }
        // The picker ran its own loop: the key may be gone meanwhile.
        if ((lpKey = GetSelectedKey()) == nullptr)
            return;
        lpKey->fValue[0] = c.r;
        lpKey->fValue[1] = c.g;
        lpKey->fValue[2] = c.b;
        lpKey->fValue[3] = c.a;
        Notify(0);
        Redraw();
        return;
    }
    hPreviousCapture = GetCapture();
    SetCapture(hWnd);
    unsigned long dwPrevious = dwSelected;
    // None doubles as "nothing found yet" and ends the search at the first hit, so the lowest
    // index wins where markers overlap. A key at pixel 200 is taken for x from 190 to 210,
    // whatever the y.
    dwSelected = None;
    TArray<Key>* lpKeys = kGradient.GetData();
    for (unsigned long i = 0; i < lpKeys->GetNumItems() && dwSelected == None; ++i)
        if (std::abs(Px((*lpKeys)[i]->fTime) - k.x) <= 10)
            dwSelected = i;
    if (dwSelected == None && k.x >= L && k.x <= L + (iWidth - iRightInset))
    {
        _InsertData(k.x);
        Notify(0);
    }
    // Nothing was hit or inserted, so the earlier selection comes back.
    if (dwSelected == None)
        dwSelected = dwPrevious;
    Redraw();
}

void CGui_GradientEditor::OnLeftUp()
{
    if (GetCapture() == hWnd)
        ReleaseCapture();
    // The window that held the capture before the press may have been destroyed since.
    if (hPreviousCapture && IsWindow(hPreviousCapture))
        SetCapture(hPreviousCapture);
    hPreviousCapture = nullptr;
    if (IsMouseOver())
        SendMessageToParent(GWM_Click, dwID, 0);
}

void CGui_GradientEditor::OnMouseMove(unsigned long long qwParam, long long qlParam)
{
    ProcessDragMove(hWnd, static_cast<unsigned long>(qwParam), qlParam, iWidth, iHeight);
    if (qwParam & MK_MBUTTON)
        Notify(1);
    // Only a left-button drag moves the key: the middle button pans.
    Key* lpKey = GetSelectedKey();
    if (GetCapture() == hWnd && lpKey && (qwParam & MK_LBUTTON) && !(qwParam & MK_MBUTTON))
    {
        POINT k{0, 0};
        GetCursorPos(&k);
        ScreenToClient(hWnd, &k);
        lpKey->fTime = Clamp(LogicalX(k.x), kClipLower.x, kClipUpper.x);
        // Sorting on each move keeps dwSelected on the dragged key when it passes a neighbour, so
        // the next move message still shifts the same key.
        _SortData(dwSelected);
        Notify(0);
    }
    // Needed without a drag too, because _RenderNodes highlights the marker under the mouse.
    Redraw();
}

void CGui_GradientEditor::OnDelete()
{
    if (!GetSelectedKey())
        return;
    kGradient.Delete(dwSelected);
    _SortData(0);
    // After the last key is deleted, index 0 names no key and GetSelectedKey gives null.
    dwSelected = 0;
    Redraw();
    Notify(0);
}

void CGui_GradientEditor::OpenMenu()
{
    CGui_PopupMenu kMenu;
    kMenu.Create(this, L"GRADIENT");
    kMenu.AddItem(L"New Gradient", nullptr, 0, 6, 0);
    kMenu.AddSeparator();
    kMenu.AddItem(L"Load Gradient...", nullptr, 1, 7, 0);
    kMenu.AddItem(L"Save Gradient...", nullptr, 2, 8, 0);
    POINT s{0, 0};
    GetCursorPos(&s);
    // The result is compared with the ids given as the third argument of AddItem: 0, 1 and 2. Keep
    // the two in step.
    unsigned long dwChoice = kMenu.Open(static_cast<unsigned long>(s.x), static_cast<unsigned long>(s.y), 2);
    wchar_t szPath[CFile_System::BufferSize];
    if (dwChoice == 0)
    {
        NewGradient();
        Notify(0);
    }
    else if (dwChoice == 1 && AskForGradientFile(hWnd, false, szPath))
    {
        LoadGradient(szPath);
        Notify(0);
        Redraw();
    }
    else if (dwChoice == 2 && AskForGradientFile(hWnd, true, szPath))
    {
        SaveGradient(szPath);
        Redraw();
    }
}

void CGui_GradientEditor::OnSize()
{
    RefreshSize();
    // With a height of 300 and a top inset of 20 this gives 230, so the work area runs from y = 20
    // to 70. The two branches meet: a height of 90 gives 20 and 91 gives 21.
    iBottomInset = iHeight > iTopInset + 70 ? iHeight - iTopInset - 50 : 20;
}

int CGui_GradientEditor::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    switch (uMessage)
    {
        case WM_PAINT: Paint(); break;
        case WM_SIZE: OnSize(); break;
        case WM_LBUTTONDOWN: OnLeftDown(); break;
        case WM_LBUTTONUP: OnLeftUp(); break;
        case WM_MOUSEMOVE: OnMouseMove(qwParam, qlParam); break;
        case WM_MBUTTONDOWN:
            SetFocus(hWnd);
            ProcessDragStart(hWnd, 0);
            break;
        case WM_MBUTTONUP:
            ProcessDragEnd();
            if (GetCapture() == hWnd)
                ReleaseCapture();
            break;
        case WM_KEYDOWN:
            if (qwParam == VK_DELETE)
                OnDelete();
            break;
        case WM_RBUTTONUP: OpenMenu(); break;
        case WM_SETFOCUS:
        case WM_KILLFOCUS: Redraw(); break;
        default: break;
    }
    // Handled messages reach the default procedure as well, since the cases break rather than
    // return.
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, static_cast<WPARAM>(qwParam), static_cast<LPARAM>(qlParam)));
}
