// Image list: a scrolled grid of file thumbnails with captions.
//
// Every entry has a type: the first registered type from index 1 on whose
// extension equals the entry's (with its dot, case-sensitive), else type 0,
// the fallback that the owner registers first. Entries of a streamed type
// whose extension is exactly ".tga" get their thumbnail through the
// streamer (priority 3), decoded on its thread into a 256 x 256 bitmap; until
// it is there the entry shows its type's bitmap and icon 61. Window timer 1
// repaints every 10 ms while the streamer is busy and new thumbnails came in,
// and stops (after a last paint) when the streamer is idle. Every picture is
// halftone-scaled to the item size once and copied from then on.
//
// Layout with item size s: pitch s + 19 across and s + 49 down, as many
// columns as width / (s + 19), a left margin of (width mod (s + 19)) / 2;
// the thumbnail of row r, column c sits at (m + 10 + c (s + 19),
// 20 + r (s + 49) - scroll). The scroll range is 20 + rows x (s + 49).
//
// Clicking a ".wav" or ".ogg" entry plays it asynchronously (Ogg Vorbis is
// decoded to PCM first and played from memory; the buffer lives until the
// next sound or the control's end). A missing or unreadable sound is logged
// and nothing plays.
#pragma once

#include "core_gui_bitmap.h"
#include "core_gui_theme.h"
#include "core_gui_window.h"
#include "core_system_string.h"
#include "core_templates_resourcekinds.h"

class CSys_Streamer;

class CORE_API CGui_ImageList : public CGui_Window
{
public:
    typedef TGraphicsResourceManager<CGui_StreamableBitmap> CManager;

    enum : unsigned long
    {
        TimerID = 1,
        TimerPeriod = 10,
        MaxFolderFiles = 100000,
        StreamPriority = 3,
        FallbackIcon = 61,
    };

    struct CORE_API SType
    {
        SType() : dwStream(0), iScaledSize(0) {}
        CSys_String kName;
        CSys_String kExtension;
        CGui_Bitmap kBitmap;
        unsigned long dwStream;
        // The fallback picture halftone-scaled to the item size, made on first paint.
        CGui_Bitmap kScaled;
        int iScaledSize;
    };

    struct CORE_API SEntry
    {
        SEntry() : dwType(0), iScaledSize(0) {}
        CSys_String kTypeText;
        CSys_String kName;
        CSys_String kDescription;
        CManager::THandleR kThumbnail;
        unsigned long dwType;
        // The loaded thumbnail halftone-scaled to the item size, made on first paint.
        CGui_Bitmap kScaled;
        int iScaledSize;
    };

    CGui_ImageList();
    ~CGui_ImageList() override;
    // A copy would share the entries, the brush and the manager's contents.
    CGui_ImageList(const CGui_ImageList&) = delete;
    CGui_ImageList& operator=(const CGui_ImageList&) = delete;

    Result Create(unsigned long dwID, unsigned long dwRender, unsigned long dwFlags);
    // Deletes every loaded thumbnail (entries and their handles stay).
    Result Destroy();
    int HandleMessages(unsigned int uMessage, unsigned long long qwParam, long long qlParam) override;

    // Before entries of a streamed type are added; null streams nothing.
    Result SetStreamer(CSys_Streamer* lpStreamer);
    CSys_Streamer* GetStreamer() const { return kManager.GetStreamer(); }
    // Res_Ok also when memory runs out or the bitmap file cannot be read.
    Result RegisterFileType(const wchar_t* lpExtension, const wchar_t* lpName, const wchar_t* lpBitmapFile,
                            unsigned long dwStream);
    Result AddEntry(const wchar_t* lpTypeText, const wchar_t* lpName, const wchar_t* lpDescription,
                    const wchar_t* lpPath);
    // Files with an extension (at most MaxFolderFiles), paths relative to
    // the working folder when they lie inside it.
    Result AddEntriesFromFolder(const wchar_t* lpFolder, int bRecursive);
    Result CreateEntriesFromFolder(const wchar_t* lpFolder, int bRecursive);
    Result DeleteAllEntries();
    Result CreateBackgroundPattern(const wchar_t* lpFile);

    int GetItemSize() const { return iItemSize; }
    Result SetItemSize(int iSize) { iItemSize = iSize; return Res_Ok; }
    Result SetScrollbarPosition(unsigned long dwPosition);
    unsigned long GetScrollbarPosition();

    unsigned long GetNumTypes() const { return kTypes.GetNumItems(); }
    SType* GetType(unsigned long dwIndex) { return kTypes.Get(dwIndex); }
    unsigned long GetNumEntries() const { return kEntries.GetNumItems(); }
    SEntry* GetEntry(unsigned long dwIndex) { return kEntries.Get(dwIndex); }
    // The entry's loaded thumbnail, or null (read under the manager's lock).
    CGui_Bitmap* GetThumbnail(unsigned long dwIndex);
    CManager& GetManager() { return kManager; }
    // 1 while timer 1 runs.
    int IsPolling() const { return bPolling; }
    // The index of the entry whose square holds the client point, or 0xFFFFFFFF.
    unsigned long EntryAt(int x, int y);
    // The square of an entry in client coordinates; false past the entries
    // or when no column fits.
    bool GetEntryRect(unsigned long dwIndex, RECT& kRect);
    // Counts the paints (for measuring the time between them).
    unsigned long GetNumPaints() const { return dwNumPaints; }

private:
    void AppendEntry(const wchar_t* lpTypeText, const wchar_t* lpName, const wchar_t* lpDescription,
                     const wchar_t* lpPath);
    void StartPolling();
    int Columns() const;
    int ScrollOffset();
    void UpdateScrollRange(bool bKeepPosition);
    void Paint();
    void PaintEntry(HDC hBack, SEntry& kEntry, int x, int y, const POINT& kCursor);
    // The picture scaled to the item size once (halftone), then copied.
    void DrawScaled(HDC hBack, CGui_Bitmap& kSource, CGui_Bitmap& kScaled, int& iScaledSize, int x, int y);
    void OnTimer();
    void OnLeftDown(int x, int y);
    void PlayEntrySound(const wchar_t* lpPath);
    void StopSound();

    CManager kManager;
    TPArray<SType, 128> kTypes;
    TPArray<SEntry, 128> kEntries;
    CGui_Brush kBackgroundBrush;
    int iItemSize;
    int bPolling;
    unsigned long dwNumPaints;
    // Thumbnails loaded when the timer last painted (a tick without new
    // thumbnails has nothing new to show).
    unsigned long dwPaintedLoads;
    // The decoded sound being played from memory (delete[]), or null.
    unsigned char* lpSoundBuffer;
};
