// The grid and the rich-text control against plain and native peers:
//  (a) SortByColumn of 10,000 rows x 4 columns of random natural-order keys,
//      beside std::stable_sort of the same key strings with strnatcasecmp;
//  (b) one grid repaint of those rows, beside a native report-mode list view
//      holding the same rows (filled with redraw off), and the list view's
//      own LVM_SORTITEMSEX with a callback that reads the item texts;
//  (c) LoadFromFile of a 2 MB text and GetText of its lines, beside
//      SCI_GETTEXT of the same document in one call.
//
//   bench_gui_grid.exe      (run from the run folder, in editor mode: it loads SciLexer.dll)
#include "bench_clock.h"
#include "core_gui.h"
#include "core_system_init.h"
#include "core_system_text.h"

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Times a grid and a rich-text control against peers that are given the same data. main creates
// one popup host window and passes it to BenchGrid and then BenchRichEdit, which add their control
// to it, time it with Now and print milliseconds with a ratio of control time to peer time, so
// lower is better. Fixed random seeds keep the input the same from run to run.
const int kRows = 10000, kColumns = 4;

// Makes keys such as "node123_45". Stems that differ only in case compare equal without case, so
// ties can occur. _snwprintf adds no terminator when it fills its limit, hence the explicit zero;
// the longest key here is 11 characters.
std::wstring Key()
{
    static const wchar_t* kStems[] = {L"item", L"Item", L"node", L"Node", L"a", L"B"};
    wchar_t szKey[64];
    _snwprintf(szKey, 63, L"%s%d_%d", kStems[rand() % 6], rand() % 5000, rand() % 100);
    szKey[63] = 0;
    return szKey;
}

HWND ghList = nullptr;
// LVM_SORTITEMSEX passes the current item indexes, not item data, so the texts are read back
// through ghList, which must be set before the sort.
int CALLBACK CompareItems(LPARAM a, LPARAM b, LPARAM)
{
    wchar_t szA[64], szB[64];
    ListView_GetItemText(ghList, static_cast<int>(a), 0, szA, 64);
    ListView_GetItemText(ghList, static_cast<int>(b), 0, szB, 64);
    return strnatcasecmp(szA, szB);
}

void BenchGrid(CGui_Window* lpHost, HWND hHost)
{
    srand(7);
    // The one source for the grid, the plain sort and the list view. It is never reordered, so
    // each sort starts from the same order.
    std::vector<std::vector<std::wstring>> kKeys(kRows, std::vector<std::wstring>(kColumns));
    for (auto& r : kKeys)
        for (auto& k : r)
            k = Key();
    CGui_Grid* g = lpHost->AddGrid(1, 1, 0);
    g->SetPosition(0, 0, 800, 600);
    for (int c = 0; c < kColumns; ++c)
        g->AddColumn(0xFFFFFFFF, L"Column", 180);
    for (auto& r : kKeys)
    {
        CGui_Grid::SRow* lpRow = g->AddRow();
        for (auto& k : r)
            lpRow->kCells.Add()->kText = k.c_str();
    }
    // Only column 0 is copied, the column the grid sorts by, and the copying stays outside the
    // timing.
    std::vector<std::wstring> kPlain;
    for (auto& r : kKeys)
        kPlain.push_back(r[0]);
    double t0 = Now();
    // Comparing with < 0 gives false for equal keys, as a strict ordering must. Natural order puts
    // "item9_0" before "Item10_0".
    std::stable_sort(kPlain.begin(), kPlain.end(),
                     [](const std::wstring& a, const std::wstring& b) { return strnatcasecmp(a.c_str(), b.c_str()) < 0; });
    double tPlain = Now() - t0;
    t0 = Now();
    g->SortByColumn(0);
    double tGrid = Now() - t0;
    printf("sort 10,000 rows: grid %.2f ms, std::stable_sort %.2f ms, ratio %.2f\n", tGrid * 1e3, tPlain * 1e3,
           tGrid / tPlain);

    const int kPaints = 20;
    Pump();
    t0 = Now();
    for (int i = 0; i < kPaints; ++i)
        g->ForceRedraw();
    double tPaint = (Now() - t0) / kPaints;
    lpHost->RemoveAllControls();

    // Same size and column widths as the grid; four columns of 180 take 720 of the 800 pixels.
    ghList = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 800, 600, hHost, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    for (int c = 0; c < kColumns; ++c)
    {
        LVCOLUMNW kColumn{};
        kColumn.mask = LVCF_TEXT | LVCF_WIDTH;
        kColumn.cx = 180;
        kColumn.pszText = const_cast<wchar_t*>(L"Column");
        ListView_InsertColumn(ghList, c, &kColumn);
    }
    SendMessageW(ghList, WM_SETREDRAW, FALSE, 0);
    for (int i = 0; i < kRows; ++i)
    {
        LVITEMW kItem{};
        kItem.mask = LVIF_TEXT;
        kItem.iItem = i;
        kItem.pszText = const_cast<wchar_t*>(kKeys[i][0].c_str());
        // Inserting an item sets the text of column 0 only; the other columns are filled by the
        // loop below.
        ListView_InsertItem(ghList, &kItem);
        for (int c = 1; c < kColumns; ++c)
            ListView_SetItemText(ghList, i, c, const_cast<wchar_t*>(kKeys[i][c].c_str()));
    }
    SendMessageW(ghList, WM_SETREDRAW, TRUE, 0);
    Pump();
    t0 = Now();
    for (int i = 0; i < kPaints; ++i)
    {
        // InvalidateRect only marks the area. UpdateWindow sends WM_PAINT at once, so the painting
        // falls inside the timed loop.
        InvalidateRect(ghList, nullptr, TRUE);
        UpdateWindow(ghList);
    }
    double tNative = (Now() - t0) / kPaints;
    printf("repaint of 10,000 rows: grid %.2f ms, native list view %.2f ms, ratio %.2f\n", tPaint * 1e3,
           tNative * 1e3, tPaint / tNative);
    t0 = Now();
    SendMessageW(ghList, LVM_SORTITEMSEX, 0, reinterpret_cast<LPARAM>(CompareItems));
    printf("native LVM_SORTITEMSEX of 10,000 rows: %.2f ms\n", (Now() - t0) * 1e3);
    DestroyWindow(ghList);
}

void BenchRichEdit(CGui_Window* lpHost)
{
    std::string kText;
    srand(11);
    // Lines have 10 to 79 letters plus a line end, so the text passes 2,097,152 bytes by at most
    // 80.
    while (kText.size() < 2 * 1024 * 1024)
    {
        int n = 10 + rand() % 70;
        for (int i = 0; i < n; ++i)
            kText.push_back(static_cast<char>('a' + rand() % 26));
        kText += "\r\n";
    }
    HANDLE h = CreateFileW(L"bench_richedit.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD dwDone = 0;
    WriteFile(h, kText.data(), static_cast<DWORD>(kText.size()), &dwDone, nullptr);
    // The file was opened without sharing, so it must be closed before LoadFromFile can open it.
    CloseHandle(h);
    CGui_RichEdit* e = lpHost->AddRichEdit(2, 1, 0);
    if (!e || !e->GetEditorHwnd())
    {
        printf("rich edit: the component is not available\n");
        return;
    }
    double t0 = Now();
    e->LoadFromFile(L"bench_richedit.txt");
    double tLoad = Now() - t0;
    TPArray<CSys_String, 128> kLines;
    t0 = Now();
    e->GetText(1, &kLines);
    double tOurs = Now() - t0;
    // One byte more than the text, for the terminating zero. The buffer is allocated before the
    // clock starts, while GetText fills an empty array within its own time.
    std::vector<char> kBuffer(kText.size() + 1);
    t0 = Now();
    // 2182 is SCI_GETTEXT, sent straight to the editor window.
    SendMessageW(e->GetEditorHwnd(), 2182, kBuffer.size(), reinterpret_cast<LPARAM>(kBuffer.data()));
    double tPeer = Now() - t0;
    printf("rich edit 2 MB (%lu lines): LoadFromFile %.2f ms; GetText %.2f ms, SCI_GETTEXT %.2f ms, ratio %.2f\n",
           kLines.GetNumItems(), tLoad * 1e3, tOurs * 1e3, tPeer * 1e3, tOurs / tPeer);
    // The array holds pointers to the lines, so they are deleted here, after the count has been
    // printed.
    kLines.DeleteAll();
    DeleteFileW(L"bench_richedit.txt");
}
} // namespace

int main()
{
    // Set before InitializeCore, since the rich edit needs editor mode; without its component
    // BenchRichEdit prints a notice and returns.
    gbEditor = 1;
    InitializeCore(GetModuleHandleW(nullptr));
    CGui_Theme* lpTheme = Gui->AddTheme();
    FillStandardTheme(lpTheme, 1, L"textures\\icons.tga");
    CGui_Window* lpHost = Gui->AddWindow(1, GWF_Popup);
    lpHost->SetPosition(0, 0, 820, 620);
    BenchGrid(lpHost, lpHost->GetHwnd());
    BenchRichEdit(lpHost);
    lpHost->RemoveAllControls();
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
