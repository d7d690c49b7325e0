// Tree views: CGui_Tree and CGui_TreeEx with 10,000 keys in 100 folders
// against the system's tree view (SysTreeView32) with the same items, in the
// same run: fill and first paint, one repaint scrolled to the middle, 100
// page-downs each with a repaint, and 1,000 clicks (hit test, notification,
// layout and repaint; a hit test and a repaint for the system's tree).
//
//   bench_gui_tree.exe        (run from build/run, where textures/ lies)
#include <windows.h>

#include <commctrl.h>

#include <cstdio>

#include "core_gui.h"
#include "core_test_gui.h"

namespace
{
// Both kinds of tree get the same counts and the same window size, so their times can be divided
// by each other. 100 folders of 100 keys make 10,100 rows.
const int kFolders = 100, kKeys = 100, kWidth = 400, kHeight = 600;

// Turns counter ticks into milliseconds. At 10,000,000 ticks a second, 25,000 ticks give 2.5. A
// single value means nothing by itself; callers subtract two of them.
double Now()
{
    // The frequency is fixed while the system runs, so the first call reads it and later calls
    // reuse it.
    static LARGE_INTEGER kFrequency = [] {
        LARGE_INTEGER k;
        QueryPerformanceFrequency(&k);
        return k;
    }();
    LARGE_INTEGER k;
    QueryPerformanceCounter(&k);
    return static_cast<double>(k.QuadPart) * 1000.0 / static_cast<double>(kFrequency.QuadPart);
}

struct STimes
{
    // Milliseconds. dPaging and dClicks are totals over 100 pages and 1,000 clicks, not the time
    // of one.
    double dFill, dRepaint, dPaging, dClicks;
};

// Key names repeat from folder to folder, so a key is told apart by its folder. A folder that
// comes back null gets no keys, and a null key is passed over.
void Fill(TTree<SGui_TreeData>* lpTree)
{
    wchar_t szName[32];
    for (int f = 0; f < kFolders; ++f)
    {
        _snwprintf(szName, 32, L"folder %d", f);
        TTree<SGui_TreeData>::CTreeFolder* lpFolder = lpTree->GetRootFolder()->AppendFolder(szName);
        for (int k = 0; k < kKeys && lpFolder; ++k)
        {
            _snwprintf(szName, 32, L"key %d", k);
            if (SGui_TreeData* lpKey = lpFolder->AppendKey(szName))
            {
                lpKey->iIcon = 5;
                lpKey->dwFlags = GTF_Notifies;
            }
        }
    }
}

// The member pointer picks the method that adds the control, so one body measures both classes.
// The steps build on each other: scrolling, paging and clicking all use the tree filled first.
template <class T> STimes RunOurs(guitest::CHost& kHost, T* (CGui_Window::*lpAdd)(unsigned long, unsigned long, unsigned long))
{
    STimes kTimes{};
    double t = Now();
    T* lpTree = (kHost.lpWindow->*lpAdd)(1, GRF_AlignLeft | GRF_BackColor, 0);
    Fill(lpTree->GetTree());
    lpTree->SetPosition(0, 0, kWidth, kHeight);
    lpTree->Resize();
    kTimes.dFill = Now() - t;

    // The scroll to the middle happens before the clock starts, so dRepaint holds ForceRedraw
    // alone.
    unsigned long dwMiddle = lpTree->GetScrollbar(0)->GetNumItems() / 2;
    lpTree->SetScrollbarPosition(dwMiddle);
    t = Now();
    lpTree->ForceRedraw();
    kTimes.dRepaint = Now() - t;

    CGui_Scrollbar* lpBar = lpTree->GetScrollbar(0);
    lpBar->SetStep(static_cast<unsigned long>(kHeight));
    t = Now();
    for (int i = 0; i < 100; ++i)
        lpBar->PageDown(); // the tree lays out and repaints on the bar's notification
    kTimes.dPaging = Now() - t;

    // SetCursorPos needs screen coordinates. Converting once, ahead of the clock, keeps this out
    // of the click time.
    POINT kPoint = guitest::ClientToScreenPoint(lpTree->GetHwnd(), 200, 0);
    t = Now();
    for (int i = 0; i < 1000; ++i)
    {
        // The button messages below carry 0 as their position, so the cursor alone says where the
        // click lands. The offset runs from 30 to 510 in steps of 20 and starts again at i = 25,
        // which gives 25 spots clicked 40 times each.
        SetCursorPos(kPoint.x, kPoint.y + 30 + (i * 20) % 500);
        SendMessageW(lpTree->GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessageW(lpTree->GetHwnd(), WM_LBUTTONUP, 0, 0);
    }
    kTimes.dClicks = Now() - t;
    // Empties the host window for the next run; lpTree must not be used after this.
    kHost.lpWindow->RemoveAllControls();
    return kTimes;
}

// Takes the same steps as RunOurs and also starts its clock before the control is created, so that
// the two dFill values cover like work.
STimes RunNative(HWND hParent)
{
    STimes kTimes{};
    double t = Now();
    HWND hTree = CreateWindowExW(0, WC_TREEVIEWW, L"", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES, 0, 0,
                                 kWidth, kHeight, hParent, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(hTree, WM_SETREDRAW, FALSE, 0); // the inserts do not repaint one by one
    wchar_t szName[32];
    for (int f = 0; f < kFolders; ++f)
    {
        // The keys reuse this structure: mask and state stay as set here, and only the parent and
        // the text change.
        TVINSERTSTRUCTW kInsert{};
        kInsert.hParent = TVI_ROOT;
        kInsert.hInsertAfter = TVI_LAST;
        kInsert.item.mask = TVIF_TEXT | TVIF_STATE;
        kInsert.item.state = kInsert.item.stateMask = TVIS_EXPANDED;
        _snwprintf(szName, 32, L"folder %d", f);
        // One buffer serves every item because the tree view copies the text during the insert.
        kInsert.item.pszText = szName;
        HTREEITEM hFolder = reinterpret_cast<HTREEITEM>(SendMessageW(hTree, TVM_INSERTITEMW, 0,
                                                                     reinterpret_cast<LPARAM>(&kInsert)));
        for (int k = 0; k < kKeys; ++k)
        {
            kInsert.hParent = hFolder;
            _snwprintf(szName, 32, L"key %d", k);
            SendMessageW(hTree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&kInsert));
        }
    }
    SendMessageW(hTree, WM_SETREDRAW, TRUE, 0);
    UpdateWindow(hTree);
    kTimes.dFill = Now() - t;

    SCROLLINFO kInfo{};
    kInfo.cbSize = sizeof(kInfo);
    kInfo.fMask = SIF_RANGE;
    GetScrollInfo(hTree, SB_VERT, &kInfo);
    // The position travels in the high 16 bits of wParam, so the midpoint has to stay below
    // 65,536.
    SendMessageW(hTree, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, (kInfo.nMax + kInfo.nMin) / 2), 0);
    // UpdateWindow paints only when something is invalid. Without this call the timed repaint
    // could be empty.
    InvalidateRect(hTree, nullptr, TRUE);
    t = Now();
    UpdateWindow(hTree);
    kTimes.dRepaint = Now() - t;

    t = Now();
    for (int i = 0; i < 100; ++i)
    {
        SendMessageW(hTree, WM_VSCROLL, SB_PAGEDOWN, 0);
        InvalidateRect(hTree, nullptr, TRUE);
        UpdateWindow(hTree);
    }
    kTimes.dPaging = Now() - t;

    t = Now();
    for (int i = 0; i < 1000; ++i)
    {
        TVHITTESTINFO kHit{};
        kHit.pt.x = 60;
        // The same 25 heights as in RunOurs, but in client coordinates, which TVM_HITTEST expects.
        kHit.pt.y = 30 + (i * 20) % 500;
        SendMessageW(hTree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&kHit));
        InvalidateRect(hTree, nullptr, TRUE);
        UpdateWindow(hTree);
    }
    kTimes.dClicks = Now() - t;
    DestroyWindow(hTree);
    return kTimes;
}

// Each ratio is our time over the system's: 50 ms against 100 ms prints 0.50x.
void Print(const wchar_t* lpName, const STimes& kOurs, const STimes& kNative)
{
    wprintf(L"%-12ls fill+paint %8.1f ms (%5.2fx)  repaint %6.2f ms (%5.2fx)  100 pages %8.1f ms (%5.2fx)  "
            L"1000 clicks %8.1f ms (%5.2fx)\n",
            lpName, kOurs.dFill, kOurs.dFill / kNative.dFill, kOurs.dRepaint, kOurs.dRepaint / kNative.dRepaint,
            kOurs.dPaging, kOurs.dPaging / kNative.dPaging, kOurs.dClicks, kOurs.dClicks / kNative.dClicks);
}
} // namespace

int main()
{
    INITCOMMONCONTROLSEX kControls{sizeof(kControls), ICC_TREEVIEW_CLASSES};
    HMODULE hCommon = LoadLibraryW(L"comctl32.dll");
    typedef BOOL(WINAPI * PFN_Init)(const INITCOMMONCONTROLSEX*);
    // Stays null if either the library or the function is not found, and the test below then ends
    // the program with 1. The call registers the tree view's class, so it has to come before
    // RunNative.
    PFN_Init lpInit = hCommon ? reinterpret_cast<PFN_Init>(reinterpret_cast<void*>(GetProcAddress(hCommon, "InitCommonControlsEx"))) : nullptr;
    if (!lpInit || !lpInit(&kControls))
    {
        wprintf(L"the system's tree view is not available\n");
        return 1;
    }
    guitest::CHost kHost(0, 0, kWidth, kHeight);
    // Runs first because both Print calls divide by its times.
    STimes kNative = RunNative(kHost.Hwnd());
    STimes kTree = RunOurs<CGui_Tree>(kHost, &CGui_Window::AddTree);
    STimes kTreeEx = RunOurs<CGui_TreeEx>(kHost, &CGui_Window::AddTreeEx);
    wprintf(L"SysTreeView32 fill+paint %8.1f ms  repaint %6.2f ms  100 pages %8.1f ms  1000 clicks %8.1f ms\n",
            kNative.dFill, kNative.dRepaint, kNative.dPaging, kNative.dClicks);
    Print(L"CGui_Tree", kTree, kNative);
    Print(L"CGui_TreeEx", kTreeEx, kNative);
    wprintf(L"(ratios: ours / system's; below 1 is faster)\n");
    return 0;
}
