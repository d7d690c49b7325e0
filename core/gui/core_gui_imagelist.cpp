// Threads: thumbnails are read and decoded on the streamer's thread; the
// manager's lock (kManager's synchronizer) guards its tree and every
// handle's object pointer, which the streamer thread sets when a thumbnail
// is ready. Entries, types, the brush, the sound buffer and all drawing stay
// on the window thread, which takes the lock only to read a handle's object.
#include "core_gui_imagelist.h"

#include <mmsystem.h>

#include <string>
#include <vector>

#include "core_audio_sound.h"
#include "core_file_parser.h"
#include "core_file_system.h"
#include "core_file_virtualmemory.h"
#include "core_gui.h"
#include "core_gui_internal.h"
#include "core_system_scoped.h"
#include "core_system_streamer.h"

namespace
{
// Ogg Vorbis files decode to at most this much PCM for a click.
const unsigned long kMaxDecodedSound = 64ul * 1024 * 1024;

// Collects the files of a folder walk, up to a limit.
class CFolderFiles : public CFile_TreeParser
{
public:
    // The walk object carries its results: after StartParsing, kPaths holds the accepted files in
    // the order they were reported.
    explicit CFolderFiles(unsigned long dwLimit) : dwMax(dwLimit), bTruncated(false) {}
    Result OnFile(const wchar_t* lpFolder, const wchar_t* lpName, const wchar_t* lpExtension, void*) override
    {
        // Files without an extension are skipped, since entries get their type by extension; they
        // do not count towards the limit either.
        if (!lpExtension || !*lpExtension)
            return Res_Ok;
        // The flag is set by the first accepted file past the limit, so a folder with exactly
        // dwMax such files is not reported as cut short.
        if (kPaths.size() >= dwMax)
        {
            bTruncated = true;
            return Res_Ok;
        }
        std::wstring kPath(lpFolder);
        // Joins with a single backslash whether or not the folder ends in one; an empty folder
        // leaves the bare name.
        if (!kPath.empty() && kPath.back() != L'\\')
            kPath += L'\\';
        kPath += lpName;
        kPaths.push_back(kPath);
        return Res_Ok;
    }
    std::vector<std::wstring> kPaths;
    unsigned long dwMax;
    bool bTruncated;
};

// The path relative to the working folder when it lies inside it.
std::wstring RelativeToWorkingFolder(const std::wstring& kPath)
{
    wchar_t szFolder[2048];
    DWORD n = GetCurrentDirectoryW(2048, szFolder);
    // 0 means failure, and a value of 2048 or more is the size needed, with the buffer not filled;
    // in both cases the full path is kept.
    if (n == 0 || n >= 2048)
        return kPath;
    std::wstring kFolder(szFolder);
    // The closing backslash makes the prefix end at a folder boundary: without it C:\data would
    // also match C:\database\a.tga.
    if (!kFolder.empty() && kFolder.back() != L'\\')
        kFolder += L'\\';
    if (kPath.size() > kFolder.size() && _wcsnicmp(kPath.c_str(), kFolder.c_str(), kFolder.size()) == 0)
        return kPath.substr(kFolder.size());
    return kPath;
}

// lpOut must hold CFile_System::BufferSize characters, as the callers provide. A null path or a
// failed split gives an empty string, so the result can be compared without a check.
void Extension(const wchar_t* lpPath, wchar_t* lpOut)
{
    lpOut[0] = 0;
    if (lpPath && CFile_System::PathFromString(CFile_System::Path_Extension, lpPath, lpOut) != Res_Ok)
        lpOut[0] = 0;
}

// lpFormat must contain exactly one %s, which receives the escaped path. A null path is logged as
// empty text.
void LogPath(const wchar_t* lpFormat, const wchar_t* lpPath)
{
    wchar_t szName[280];
    EscapeHtml(lpPath ? lpPath : L"", szName, 280);
    GuiLog(Log_Error, lpFormat, szName);
}
} // namespace

// The impossible load count 0xFFFFFFFF makes the first timer tick differ from dwPaintedLoads and
// so repaint, even while the streamer is still busy.
CGui_ImageList::CGui_ImageList()
    : iItemSize(64), bPolling(0), dwNumPaints(0), dwPaintedLoads(0xFFFFFFFF), lpSoundBuffer(nullptr)
{
}

// The order matters: timer and sound stop first, then the streamer lets go of the manager, then
// the window goes, and the thumbnails are removed before the entries that refer to them.
CGui_ImageList::~CGui_ImageList()
{
    if (hWnd)
        KillTimer(hWnd, TimerID);
    StopSound();
    // No streamer callback may reach the manager once it is gone: drop its
    // queued requests and wait for the one in work.
    if (CSys_Streamer* lpStreamer = kManager.GetStreamer())
        lpStreamer->CancelRequests(static_cast<TResourceManager<CGui_StreamableBitmap>*>(&kManager));
    kManager.SetStreamer(nullptr);
    CGui_Window::Destroy();
    Destroy();
    kBackgroundBrush.Destroy();
    kEntries.DeleteAll();
    kTypes.DeleteAll();
}

Result CGui_ImageList::Create(unsigned long dwNewID, unsigned long dwNewRender, unsigned long dwNewFlags)
{
    // Clears thumbnails and scaled copies left from an earlier use; entries and registered types
    // stay, so they may be added before the window exists.
    Destroy();
    if (CreateControlWindow(dwNewID, dwNewRender, dwNewFlags, gszGuiWindowClass,
                            L"Core::CGui_ImageList: failed to create window") != Res_Ok)
        return Res_Error;
    if (CGui_Scrollbar* lpBar = AddScrollbar(0, 0x7901, 0))
    {
        // The bar counts in pixels, because ScrollOffset is subtracted directly from the y
        // positions; the step is therefore 40 pixels.
        lpBar->SetStep(40);
        lpBar->SetTextColor(CMath_Color(1.0f, 1.0f, 1.0f, 1.0f));
        lpBar->SetBackColor(CMath_Color(190.0f / 255.0f, 190.0f / 255.0f, 190.0f / 255.0f, 0.0f));
        for (unsigned long i = CGui_Scrollbar::ButtonStart; i <= CGui_Scrollbar::ButtonEnd; ++i)
            if (CGui_Window* lpButton = lpBar->GetControl(i))
                lpButton->SetBackColor(CMath_Color(215.0f / 255.0f, 215.0f / 255.0f, 215.0f / 255.0f, 0.0f));
    }
    RefreshSize();
    return Res_Ok;
}

// Empties the manager and frees the scaled copies but keeps the entries with their texts.
// iScaledSize may stay as it was, because DrawScaled also checks the handle and rebuilds a missing
// copy.
Result CGui_ImageList::Destroy()
{
    kManager.RemoveAllObjects();
    for (unsigned long i = 0; i < kEntries.GetNumItems(); ++i)
        kEntries.Get(i)->kScaled.Destroy();
    return Res_Ok;
}

// Set the streamer before adding entries: AppendEntry requests a thumbnail at the moment of adding
// and does not come back to entries added without a streamer.
Result CGui_ImageList::SetStreamer(CSys_Streamer* lpStreamer)
{
    kManager.SetStreamer(lpStreamer);
    kManager.SetGraphicsSystem(nullptr);
    return Res_Ok;
}

// The order of calls has meaning. The first type registered has index 0, which AppendEntry does
// not match by extension and PaintEntry uses for an index out of range. Among later types with the
// same extension the earliest wins. The extension includes its dot, as in ".tga".
Result CGui_ImageList::RegisterFileType(const wchar_t* lpExtension, const wchar_t* lpName, const wchar_t* lpBitmapFile,
                                        unsigned long dwStream)
{
    SType* lpType = kTypes.Add();
    if (!lpType)
        return Res_Ok;
    lpType->kExtension = lpExtension ? lpExtension : L"";
    lpType->kName = lpName ? lpName : L"";
    lpType->dwStream = dwStream;
    if (lpBitmapFile && *lpBitmapFile)
        lpType->kBitmap.CreateFromFile(lpBitmapFile, 0xFFFFFFFF, 0xFFFFFFFF);
    return Res_Ok;
}

// Does not recompute the scroll range; AddEntriesFromFolder does that through GWM_Changed.
Result CGui_ImageList::AddEntry(const wchar_t* lpTypeText, const wchar_t* lpName, const wchar_t* lpDescription,
                                const wchar_t* lpPath)
{
    AppendEntry(lpTypeText, lpName, lpDescription, lpPath);
    StartPolling();
    return Res_Ok;
}

void CGui_ImageList::StartPolling()
{
    if (!hWnd)
        return;
    // Setting a timer with the same window and id replaces the running one, so repeated calls
    // restart the period and do not pile up timers.
    SetTimer(hWnd, TimerID, TimerPeriod, nullptr);
    bPolling = 1;
}

void CGui_ImageList::AppendEntry(const wchar_t* lpTypeText, const wchar_t* lpName, const wchar_t* lpDescription,
                                 const wchar_t* lpPath)
{
    SEntry* lpEntry = kEntries.Add();
    if (!lpEntry)
        return;
    wchar_t szExtension[CFile_System::BufferSize];
    Extension(lpPath, szExtension);
    // Starts at 1 because type 0 is the fallback; an entry with no match keeps the dwType it was
    // created with.
    for (unsigned long i = 1; i < kTypes.GetNumItems(); ++i)
    {
        SType* lpType = kTypes.Get(i);
        if (wcscmp(lpType->kExtension.Get() ? lpType->kExtension.Get() : L"", szExtension) != 0)
            continue;
        lpEntry->dwType = i;
        // A thumbnail is requested when the type asks for streaming, the file is a .tga and a
        // streamer is set. Other entries go on showing their type's bitmap.
        if (lpType->dwStream == 1 && wcscmp(szExtension, L".tga") == 0 && kManager.GetStreamer())
            kManager.CreateResource(lpEntry->kThumbnail, lpPath, CManager::Flag_Stream, StreamPriority);
        break;
    }
    lpEntry->kTypeText = lpTypeText ? lpTypeText : L"";
    lpEntry->kName = lpName ? lpName : L"";
    lpEntry->kDescription = lpDescription ? lpDescription : L"";
}

Result CGui_ImageList::AddEntriesFromFolder(const wchar_t* lpFolder, int bRecursive)
{
    CFolderFiles kWalk(MaxFolderFiles);
    unsigned long dwCount = 0;
    unsigned long dwWalk = CFile_TreeParser::Flag_Files;
    if (!bRecursive)
        dwWalk |= CFile_TreeParser::Flag_NoRecursion;
    // The walk finishes before any entry is added, so the list grows in one go and a truncated
    // walk is logged once.
    kWalk.StartParsing(lpFolder, dwWalk, &dwCount, nullptr);
    if (kWalk.bTruncated)
        LogPath(L"Core::CGui_ImageList: more than 100000 files in %s, the rest are left out", lpFolder);
    for (const std::wstring& kFull : kWalk.kPaths)
    {
        std::wstring kPath = RelativeToWorkingFolder(kFull);
        // The path also serves as the entry's name, which OnLeftDown later opens to play a sound,
        // so a relative one needs the working folder to stay the same. The type text and
        // description are fixed strings, not read from the file.
        AppendEntry(L"2D Texture", kPath.c_str(), L"512x512 + alpha", kPath.c_str());
    }
    // As AddEntry for each file: the timer restarts once after the last.
    if (!kWalk.kPaths.empty())
        StartPolling();
    // SendMessageW returns after UpdateScrollRange has run, so the range already fits the new
    // entries when the caller goes on.
    if (hWnd)
        SendMessageW(hWnd, GWM_Changed, 0, 0);
    return Res_Ok;
}

Result CGui_ImageList::CreateEntriesFromFolder(const wchar_t* lpFolder, int bRecursive)
{
    DeleteAllEntries();
    return AddEntriesFromFolder(lpFolder, bRecursive);
}

// Leaves scroll range and screen as they are; CreateEntriesFromFolder gets both updated by the
// GWM_Changed that follows.
Result CGui_ImageList::DeleteAllEntries()
{
    kEntries.DeleteAll();
    return Res_Ok;
}

Result CGui_ImageList::CreateBackgroundPattern(const wchar_t* lpFile)
{
    CGui_Bitmap kPattern;
    kPattern.CreateFromFile(lpFile, 0xFFFFFFFF, 0xFFFFFFFF);
    // The old brush goes even if the new file could not be loaded; Paint then finds no brush and
    // shows the plain background.
    kBackgroundBrush.Destroy();
    if (kPattern.GetHandle())
        kBackgroundBrush.CreatePattern(kPattern.GetHandle());
    return Res_Ok;
}

Result CGui_ImageList::SetScrollbarPosition(unsigned long dwPosition)
{
    CGui_Scrollbar* lpBar = GetScrollbar(0);
    if (!lpBar)
        return Res_Ok;
    lpBar->SetCurrent(dwPosition);
    ForceRedraw();
    return Res_Ok;
}

unsigned long CGui_ImageList::GetScrollbarPosition()
{
    CGui_Scrollbar* lpBar = GetScrollbar(0);
    return lpBar ? lpBar->GetCurrent() : 0;
}

// Gives null for a bad index, for an entry without a thumbnail and for one whose bitmap has no
// handle yet, so callers can poll it while loading goes on.
CGui_Bitmap* CGui_ImageList::GetThumbnail(unsigned long dwIndex)
{
    SEntry* lpEntry = kEntries.Get(dwIndex);
    if (!lpEntry)
        return nullptr;
    // The streamer thread sets the handle's object pointer, so it is read under the lock. The lock
    // ends with this method, and the caller uses the bitmap without it.
    CSys_ScopedLock kHold(kManager.GetSynchronizer());
    CGui_StreamableBitmap* lpThumbnail = lpEntry->kThumbnail;
    CGui_Bitmap* lpBitmap = lpThumbnail ? lpThumbnail->GetBitmap() : nullptr;
    return lpBitmap && lpBitmap->GetHandle() ? lpBitmap : nullptr;
}

// ---------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------
int CGui_ImageList::Columns() const
{
    // A column takes the picture plus 19 pixels: at size 64 the pitch is 83, and a width of 500
    // gives 6 columns. 0 means nothing fits, which callers must test before dividing by it.
    int iPitch = iItemSize + 19;
    return iPitch > 0 && iWidth > 0 ? iWidth / iPitch : 0;
}

int CGui_ImageList::ScrollOffset()
{
    CGui_Scrollbar* lpBar = GetScrollbar(0);
    return lpBar ? static_cast<int>(lpBar->GetCurrent()) : 0;
}

// Gives the picture's square in client coordinates, without its labels; it may lie outside the
// window when scrolled. Size 64, width 500 and scroll 0 put index 8 in row 1, column 2, with left
// 1 + 10 + 2 x 83 = 177 and top 20 + 113 = 133.
bool CGui_ImageList::GetEntryRect(unsigned long dwIndex, RECT& kRect)
{
    int iColumns = Columns();
    if (iColumns <= 0 || dwIndex >= kEntries.GetNumItems())
        return false;
    // The width left over by the columns is split in two to centre them: 500 % 83 is 2, so the
    // margin is 1. EntryAt and Paint repeat this formula and must change with it.
    int s = iItemSize, m = (iWidth % (s + 19)) / 2;
    long long r = dwIndex / static_cast<unsigned long>(iColumns), c = dwIndex % static_cast<unsigned long>(iColumns);
    kRect.left = static_cast<LONG>(m + 10 + c * (s + 19));
    kRect.top = static_cast<LONG>(20 + r * (s + 49) - ScrollOffset());
    kRect.right = kRect.left + s;
    kRect.bottom = kRect.top + s;
    return true;
}

// The inverse of GetEntryRect. With size 64, width 500 and scroll 0, the point (180, 140) gives xx
// 169 and yy 120, so column 2, row 1 and index 1 x 6 + 2 = 8.
unsigned long CGui_ImageList::EntryAt(int x, int y)
{
    int iColumns = Columns();
    if (iColumns <= 0)
        return 0xFFFFFFFF;
    int s = iItemSize, m = (iWidth % (s + 19)) / 2;
    long long yy = static_cast<long long>(y) + ScrollOffset() - 20;
    long long xx = static_cast<long long>(x) - m - 10;
    // Negative offsets must go before the division, which rounds towards zero and would put a
    // point in the margin into column or row 0.
    if (xx < 0 || yy < 0)
        return 0xFFFFFFFF;
    long long c = xx / (s + 19), r = yy / (s + 49);
    // The remainder within the cell must be under the picture size, so the gaps and the labels
    // between pictures do not count as hits.
    if (c >= iColumns || xx - c * (s + 19) >= s || yy - r * (s + 49) >= s)
        return 0xFFFFFFFF;
    unsigned long long qwIndex = static_cast<unsigned long long>(r) * static_cast<unsigned long long>(iColumns) + c;
    return qwIndex < kEntries.GetNumItems() ? static_cast<unsigned long>(qwIndex) : 0xFFFFFFFF;
}

// Runs after a resize, which keeps the position, and after GWM_Changed, which does not write it
// back.
void CGui_ImageList::UpdateScrollRange(bool bKeepPosition)
{
    RefreshSize();
    CGui_Scrollbar* lpBar = GetScrollbar(0);
    if (!lpBar)
        return;
    int iColumns = Columns();
    unsigned long dwRange = 20;
    if (iColumns > 0 && kEntries.GetNumItems() > 0)
    {
        // Rounds up so that a partly filled last row counts: 20 entries in 6 columns give 25 / 6 =
        // 4 rows, and at size 64 a range of 20 + 4 x 113 = 472 pixels.
        unsigned long dwRows = (kEntries.GetNumItems() + iColumns - 1) / static_cast<unsigned long>(iColumns);
        dwRange = 20 + dwRows * static_cast<unsigned long>(iItemSize + 49);
    }
    lpBar->SetNumItems(dwRange);
    lpBar->SetPageSize(static_cast<unsigned long>(iHeight > 0 ? iHeight : 0));
    // The position is written back once the new range and page size are in place, so that the bar
    // takes it against the new values.
    if (bKeepPosition)
        lpBar->SetCurrent(lpBar->GetCurrent());
    lpBar->SetPosition(iWidth - 18, 2, 17, iHeight - 4);
    lpBar->ForceRedraw();
    ForceRedraw();
}

// ---------------------------------------------------------------------------
// Painting
// ---------------------------------------------------------------------------
void CGui_ImageList::DrawScaled(HDC hBack, CGui_Bitmap& kSource, CGui_Bitmap& kScaled, int& iScaledSize, int x, int y)
{
    int s = iItemSize;
    HDC hSource = CreateCompatibleDC(hBack);
    if (!hSource)
        return;
    // The scaled copy is made once and reused until the item size changes. A change of kSource is
    // not noticed, so each cache must belong to one source picture.
    if (!kScaled.GetHandle() || iScaledSize != s)
    {
        // Made from hBack because a new memory DC holds a monochrome bitmap, and a bitmap
        // compatible with that would lose its colours.
        kScaled.CreateCompatibleBitmap(hBack, static_cast<unsigned long>(s), static_cast<unsigned long>(s));
        iScaledSize = s;
        HDC hTarget = CreateCompatibleDC(hBack);
        HBITMAP hOldSource = kSource.Activate(hSource);
        HBITMAP hOldTarget = kScaled.Activate(hTarget);
        SetStretchBltMode(hTarget, HALFTONE);
        // Windows asks for the brush origin to be set again after switching to HALFTONE, or the
        // brush may be misaligned.
        SetBrushOrgEx(hTarget, 0, 0, nullptr);
        StretchBlt(hTarget, 0, 0, s, s, hSource, 0, 0, static_cast<int>(kSource.GetWidth()),
                   static_cast<int>(kSource.GetHeight()), SRCCOPY);
        // A bitmap can be selected into one DC at a time, so kScaled must leave hTarget before it
        // is selected into hSource below.
        kScaled.Deactivate(hTarget, hOldTarget);
        kSource.Deactivate(hSource, hOldSource);
        DeleteDC(hTarget);
    }
    HBITMAP hOld = kScaled.Activate(hSource);
    BitBlt(hBack, x, y, s, s, hSource, 0, 0, SRCCOPY);
    kScaled.Deactivate(hSource, hOld);
    DeleteDC(hSource);
}

void CGui_ImageList::PaintEntry(HDC hBack, SEntry& kEntry, int x, int y, const POINT& kCursor)
{
    int s = iItemSize;
    CGui_Bitmap* lpPicture = nullptr;
    {
        // The lock covers just the fetching of the pointer; scaling and drawing run without it, so
        // a slow paint does not hold up the streamer thread.
        CSys_ScopedLock kHold(kManager.GetSynchronizer());
        CGui_StreamableBitmap* lpThumbnail = kEntry.kThumbnail;
        if (lpThumbnail && lpThumbnail->GetBitmap()->GetHandle())
            lpPicture = lpThumbnail->GetBitmap();
    }
    bool bLoaded = lpPicture != nullptr;
    // An index past the types falls back to type 0; with no types registered lpType can be null,
    // hence the checks below.
    SType* lpType = kTypes.Get(kEntry.dwType < kTypes.GetNumItems() ? kEntry.dwType : 0);
    if (!lpPicture && lpType && lpType->kBitmap.GetHandle())
        lpPicture = &lpType->kBitmap;
    // A loaded thumbnail is cached in the entry and a type's bitmap in the type. Keeping them
    // apart stops a placeholder from staying in the entry's cache once the thumbnail arrives, and
    // lets entries of a type share one scaled copy.
    if (bLoaded)
        DrawScaled(hBack, *lpPicture, kEntry.kScaled, kEntry.iScaledSize, x, y);
    else if (lpPicture)
        DrawScaled(hBack, *lpPicture, lpType->kScaled, lpType->iScaledSize, x, y);
    // The small icon marks entries drawn without a thumbnail, whether it is still loading or was
    // not requested.
    if (!bLoaded)
        lpTheme->RenderIcon(hBack, FallbackIcon, x + 5, y + s - 22);
    // The same half-open square that EntryAt accepts, so the highlight shows where a click would
    // hit.
    bool bOver = kCursor.x >= x && kCursor.x < x + s && kCursor.y >= y && kCursor.y < y + s;
    unsigned long r1 = 0, g1 = 0, b1 = 0, r2 = 50, g2 = 50, b2 = 50;
    if (bOver)
        r1 = r2 = 160, g1 = g2 = 80, b1 = b2 = 0;
    // The labels lie outside the square: the type name starts 24 pixels above it, the name 4 and
    // the description 17 below. The row pitch of s + 49 has to leave room for them.
    if (CGui_Font* lpFont = lpTheme->GetFont(7))
    {
        lpFont->SetColor(r1, g1, b1);
        if (lpType)
            lpFont->Write(hBack, lpType->kName.Get(), GRF_AlignBottom, x, y - 24, s, 20);
        lpFont->SetColor(r2, g2, b2);
        lpFont->Write(hBack, kEntry.kDescription.Get(), GRF_AlignTop, x, y + s + 17, s, 60);
    }
    if (CGui_Font* lpFont = lpTheme->GetFont(8))
    {
        lpFont->SetColor(r1, g1, b1);
        lpFont->Write(hBack, kEntry.kName.Get(), GRF_AlignTop | GRF_Ellipsis, x, y + s + 4, s, 20);
    }
}

void CGui_ImageList::Paint()
{
    HDC hWindowDC = nullptr;
    // Without a theme or a scene nothing is drawn, and dwNumPaints does not count the attempt.
    if (!lpTheme || lpTheme->BeginScene(hWnd, &hWindowDC) != Res_Ok)
        return;
    RefreshSize();
    HDC hBack = lpTheme->GetBackDC();
    lpTheme->RenderBackground(nullptr, dwRender, 0, 0, iWidth, iHeight, &kBackColor);
    lpTheme->RenderBackgroundImage(nullptr, lpBackground, dwBitmapAlignment, iWidth, iHeight, 0);
    if (kBackgroundBrush.GetBrush())
    {
        RECT kClient{0, 0, iWidth, iHeight};
        // Anchors the pattern at the client corner so that it does not shift between paints.
        SetBrushOrgEx(hBack, 0, 0, nullptr);
        FillRect(hBack, &kClient, kBackgroundBrush.GetBrush());
    }
    int iColumns = Columns(), s = iItemSize;
    if (iColumns > 0)
    {
        POINT kCursor{-100000, -100000};
        DWORD dwPos = GetMessagePos();
        // The message position is in screen coordinates, which can be negative on a monitor left
        // of or above the main one; the casts to short keep the sign.
        kCursor = POINT{static_cast<short>(LOWORD(dwPos)), static_cast<short>(HIWORD(dwPos))};
        ScreenToClient(hWnd, &kCursor);
        int m = (iWidth % (s + 19)) / 2, iScroll = ScrollOffset();
        unsigned long n = kEntries.GetNumItems();
        unsigned long dwRows = (n + iColumns - 1) / static_cast<unsigned long>(iColumns);
        // Begins one row ahead of the one at the top edge. At size 64 and scroll 500, 480 / 113 is
        // 4, so row 3 comes first; its y is -141, the check below drops it, and row 4 at -28 is
        // drawn. The condition ensures a quotient of at least 1, so the unsigned value cannot
        // wrap.
        unsigned long dwFirst = iScroll > 20 + s + 49 ? static_cast<unsigned long>((iScroll - 20) / (s + 49)) - 1 : 0;
        for (unsigned long r = dwFirst; r < dwRows; ++r)
        {
            long long y = 20 + static_cast<long long>(r) * (s + 49) - iScroll;
            // Rows go downwards, so once one starts below the window the rest do too. With this
            // stop a paint costs the visible rows, not the whole list.
            if (y >= iHeight)
                break;
            if (y + s + 49 <= 0)
                continue;
            // The second condition ends the last row at the final entry, which also keeps the Get
            // below within range.
            for (int c = 0; c < iColumns && r * iColumns + c < n; ++c)
            {
                int x = m + 10 + c * (s + 19);
                if (x - 10 > iWidth || x + s + 10 < 0 || y - 18 > iHeight || y + s + 32 < 0)
                    continue;
                PaintEntry(hBack, *kEntries.Get(r * iColumns + c), x, static_cast<int>(y), kCursor);
            }
        }
    }
    // Drawn after the entries so that pictures and labels cut by the window's edge do not cover
    // the border.
    lpTheme->RenderBorder(nullptr, dwRender, 0, 0, iWidth, iHeight);
    lpTheme->Present(hWnd, hWindowDC, iWidth, iHeight);
    ++dwNumPaints;
}

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------
void CGui_ImageList::OnTimer()
{
    // Idleness is read before the paint, so the last paint shows every
    // thumbnail that was ready when the timer stops.
    CSys_Streamer* lpStreamer = kManager.GetStreamer();
    // No streamer counts as idle, so the first tick then paints once and stops the timer; adding
    // entries starts it again.
    bool bIdle = !lpStreamer || !lpStreamer->IsBusy();
    unsigned long dwLoads = kManager.GetNumInitializedObjects();
    // While loading goes on, a repaint happens when the number of loaded objects has changed, not
    // at every tick.
    if (bIdle || dwLoads != dwPaintedLoads)
    {
        dwPaintedLoads = dwLoads;
        ForceRedraw();
    }
    if (bIdle)
    {
        KillTimer(hWnd, TimerID);
        bPolling = 0;
    }
}

void CGui_ImageList::StopSound()
{
    if (!lpSoundBuffer)
        return;
    // An asynchronous sound reads from the buffer while it plays, so playback must stop before the
    // buffer is deleted. A .wav played from its file has no buffer and returns above; the next
    // sound replaces it.
    PlaySoundW(nullptr, nullptr, 0);
    delete[] lpSoundBuffer;
    lpSoundBuffer = nullptr;
}

void CGui_ImageList::PlayEntrySound(const wchar_t* lpPath)
{
    StopSound();
    wchar_t szExtension[CFile_System::BufferSize];
    Extension(lpPath, szExtension);
    if (wcscmp(szExtension, L".wav") == 0)
    {
        DWORD dwAttributes = GetFileAttributesW(lpPath);
        // The file is checked first because the sound starts asynchronously; a missing file or a
        // folder is thus logged whatever PlaySoundW reports.
        if (dwAttributes == INVALID_FILE_ATTRIBUTES || (dwAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            !PlaySoundW(lpPath, nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT))
            LogPath(L"Core::CGui_ImageList: cannot play %s", lpPath);
        return;
    }
    // Whatever is not a .wav is decoded as Ogg Vorbis; OnLeftDown lets just .wav and .ogg through.
    CFile_Parser kParser;
    unsigned char* lpWave = nullptr;
    unsigned long dwWaveSize = 0;
    if (kParser.Load(lpPath, 1) != Res_Ok ||
        DecodeOggVorbisToWave(kParser.GetData(), kParser.GetSize(), &lpWave, &dwWaveSize, kMaxDecodedSound) != Res_Ok)
    {
        LogPath(L"Core::CGui_ImageList: cannot play %s (no Ogg Vorbis sound)", lpPath);
        return;
    }
    // The list takes over the decoded buffer and keeps it until StopSound, since SND_ASYNC returns
    // while the sound is still playing.
    lpSoundBuffer = lpWave;
    // With SND_MEMORY the first argument points to a WAVE image in memory, not to a name, hence
    // the cast.
    if (!PlaySoundW(reinterpret_cast<const wchar_t*>(lpSoundBuffer), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT))
    {
        LogPath(L"Core::CGui_ImageList: cannot play %s", lpPath);
        delete[] lpSoundBuffer;
        lpSoundBuffer = nullptr;
    }
}

void CGui_ImageList::OnLeftDown(int x, int y)
{
    // Off the pictures EntryAt gives 0xFFFFFFFF, and this relies on Get returning null for such an
    // index.
    SEntry* lpEntry = kEntries.Get(EntryAt(x, y));
    if (!lpEntry)
        return;
    wchar_t szExtension[CFile_System::BufferSize];
    // The name is used as the path, because the entry keeps no separate path text. An entry from
    // AddEntry plays if its name is the path of a sound file.
    Extension(lpEntry->kName.Get(), szExtension);
    if (wcscmp(szExtension, L".wav") == 0 || wcscmp(szExtension, L".ogg") == 0)
        PlayEntrySound(lpEntry->kName.Get());
}

int CGui_ImageList::HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam)
{
    switch (uMessage)
    {
    case WM_SIZE:
    case GWM_Changed: UpdateScrollRange(uMessage == WM_SIZE); return 1;
    case WM_PAINT:
        // In this mode the list draws nothing itself and asks the parent to, passing its own id so
        // that the parent knows which child to paint.
        if (dwRender & GRF_ParentPaints)
        {
            if (lpParent && lpParent->GetHwnd())
                SendMessageW(lpParent->GetHwnd(), GWM_PaintRequest, dwID, 0);
        }
        else
            Paint();
        // Goes on to DefWindowProcW, which validates the update region; otherwise Windows would
        // keep sending WM_PAINT in the parent-painted case.
        break;
    case WM_TIMER:
        if (qwParam == TimerID)
            OnTimer();
        break;
    case WM_LBUTTONDOWN:
        OnLeftDown(static_cast<short>(LOWORD(qlParam)), static_cast<short>(HIWORD(qlParam)));
        break;
    case WM_MOUSEWHEEL:
        if (CGui_Scrollbar* lpBar = GetScrollbar(0))
        {
            // A negative delta means the wheel turned towards the user. Each message moves one
            // page, however large the delta is.
            if (GET_WHEEL_DELTA_WPARAM(qwParam) < 0)
                lpBar->PageDown();
            else if (GET_WHEEL_DELTA_WPARAM(qwParam) > 0)
                lpBar->PageUp();
        }
        break;
    default: break;
    }
    return static_cast<int>(DefWindowProcW(hWnd, uMessage, static_cast<WPARAM>(qwParam), static_cast<LPARAM>(qlParam)));
}
