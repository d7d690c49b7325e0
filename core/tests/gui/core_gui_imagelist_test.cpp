// The image list over folders this test writes: layout and types, thumbnails
// streamed on the streamer's thread and read back from the painted window,
// the polling timer, sounds played on a click and found in the capture file
// of the null sound device, and lists destroyed while their thumbnails are
// being streamed.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "core_gui.h"
#include "core_system_streamer.h"
#include "core_test_gui.h"
#include "core_test_sounds.h"

using namespace guitest;

static_assert(!std::is_copy_constructible<CGui_ImageList>::value && !std::is_copy_assignable<CGui_ImageList>::value,
              "image lists own their entries and thumbnails");
static_assert(!std::is_copy_constructible<CGui_StreamableBitmap>::value &&
                  !std::is_copy_assignable<CGui_StreamableBitmap>::value,
              "a streamable bitmap owns its bitmap");

namespace
{
void WriteBytes(const std::wstring& kPath, const std::string& kBytes)
{
    // Binary mode keeps line-feed bytes as they are, and writing by size lets zero bytes through.
    std::ofstream kFile(kPath.c_str(), std::ios::binary);
    kFile.write(kBytes.data(), static_cast<std::streamsize>(kBytes.size()));
}

void WriteSolidTga(const std::wstring& kPath, unsigned long dwSize, unsigned long dwRgb)
{
    // The alpha byte is set to 0xFF here, so callers pass the colour alone.
    std::vector<unsigned long> kPixels(dwSize * dwSize, 0xFF000000u | dwRgb);
    SaveTgaImage(kPath.c_str(), dwSize, dwSize, kPixels.data());
}

// Neighbouring indexes get clearly different colours, so a thumbnail shown at the wrong entry is
// noticed. Index 6 gives (74, 158, 222). Red and green are not masked and stay within a byte up to
// index 26; only blue wraps.
unsigned long ColorOf(int i) { return Rgb(20 + i * 9, 200 - i * 7, (i * 37) & 0xFF); }

// The capture file of the sound device, from an offset on.
std::string ReadCapture(unsigned long long qwFrom)
{
    std::string kBytes;
    const char* lpCapture = std::getenv("KYR_AUDIO_CAPTURE");
    if (!lpCapture)
        return kBytes;
    std::wstring kPath(lpCapture, lpCapture + std::strlen(lpCapture));
    // The sound device may have the file open for writing or replace it meanwhile. Opening
    // succeeds only if the sharing flags allow what others already do with it.
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return kBytes;
    LARGE_INTEGER kSize = {}, kAt = {};
    GetFileSizeEx(h, &kSize);
    // A file no longer than the offset gives an empty string; without this test the size below
    // could become negative.
    if (static_cast<unsigned long long>(kSize.QuadPart) > qwFrom)
    {
        kAt.QuadPart = static_cast<LONGLONG>(qwFrom);
        SetFilePointerEx(h, kAt, nullptr, FILE_BEGIN);
        kBytes.resize(static_cast<size_t>(kSize.QuadPart - static_cast<LONGLONG>(qwFrom)));
        DWORD dwRead = 0;
        ReadFile(h, &kBytes[0], static_cast<DWORD>(kBytes.size()), &dwRead, nullptr);
        // Cuts the buffer to the bytes really read. dwRead starts at 0, so a failed read gives an
        // empty string and not a run of zeros.
        kBytes.resize(dwRead);
    }
    CloseHandle(h);
    return kBytes;
}

// One byte other than zero is enough. An empty string has none, so a missing file or an unset
// variable counts as silence.
bool HasSound(const std::string& kBytes) { return kBytes.find_first_not_of('\0') != std::string::npos; }

// The device's file holds the last sound played (it is written anew for
// every sound): a new sound shows as other content with samples in it.
bool NewSoundSince(const std::string& kBefore)
{
    std::string kNow = ReadCapture(0);
    // A difference alone is not enough: a file that was just emptied for a new sound differs too,
    // but holds no samples yet.
    return kNow != kBefore && HasSound(kNow);
}

// Sees every request the streamer starts and loads, and counts those whose
// receiver is not the live image list's manager.
class CRequestWatch : public CSys_NodeObject
{
public:
    // Requests are reported while the test thread reads the counters and changes lpLive, so the
    // three members are atomic. Both message types are checked for their receiver, but only a
    // start raises iStarted.
    Result HandleMessage(CSys_NodeObject*, unsigned long dwType, unsigned long, void* lpData) override
    {
        if ((dwType == CSys_Streamer::Msg_StartLoading || dwType == CSys_Streamer::Msg_Loaded) && lpData)
        {
            void* lpReceiver = static_cast<CSys_StreamerBuffer*>(lpData)->lpUserData;
            // While lpLive is null, a request with any receiver counts as a stray. Tests that do
            // not set it therefore raise the count too, and a check has to compare with an earlier
            // value.
            if (lpReceiver != lpLive.load())
                ++iStrays;
            if (dwType == CSys_Streamer::Msg_StartLoading)
                ++iStarted;
        }
        return Res_Ok;
    }
    std::atomic<void*> lpLive{nullptr};
    std::atomic<int> iStrays{0};
    std::atomic<int> iStarted{0};
};

// Host, streamer and watch are shared by the suite, while each test makes its own list with
// MakeList and removes it from the window at its end.
class GuiImageList : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        slpHost = new CHost(40, 40, 440, 420);
        slpStreamer = new CSys_Streamer;
        // The watch becomes the parent before Create, so it is in place before the first request.
        slpStreamer->SetParent(&skWatch);
        slpStreamer->Create(nullptr, nullptr);
        // The outer folder comes first because CreateDirectoryW makes only the last part of a
        // path. A folder left from an earlier run makes the call fail, which does no harm.
        for (const wchar_t* lpFolder : {L"imagelist_test", L"imagelist_test\\three", L"imagelist_test\\stream",
                                        L"imagelist_test\\sounds", L"imagelist_test\\many"})
            CreateDirectoryW(lpFolder, nullptr);
        WriteSolidTga(L"imagelist_test\\fallback.tga", 32, 0x808080);
        WriteSolidTga(L"imagelist_test\\texture.tga", 32, 0x4060A0);
    }
    static void TearDownTestSuite()
    {
        // The streamer is shut down before it is deleted, and both steps come before the host
        // goes. The watch is a static object, so it is still there for messages sent during the
        // shutdown.
        slpStreamer->Destroy();
        delete slpStreamer;
        delete slpHost;
        slpStreamer = nullptr;
        slpHost = nullptr;
    }

    // A list at the host's top-left with the four file types.
    static CGui_ImageList* MakeList(int iWidth, int iHeight)
    {
        CGui_ImageList* lpList = slpHost->lpWindow->AddImageList(5, GRF_BackColor, 0);
        // The streamer is set before a test creates entries, since those ask for their thumbnails
        // from it.
        lpList->SetStreamer(slpStreamer);
        lpList->SetPosition(0, 0, iWidth, iHeight);
        // The order of these calls sets the type index: 0 for files that match no other type, 1
        // for .tga, 2 for .wav and 3 for .ogg. The tests compare dwType with these numbers.
        lpList->RegisterFileType(L"", L"Unknown", L"imagelist_test\\fallback.tga", 0);
        lpList->RegisterFileType(L".tga", L"Texture", L"imagelist_test\\texture.tga", 1);
        lpList->RegisterFileType(L".wav", L"Sound", L"", 0);
        lpList->RegisterFileType(L".ogg", L"Music", L"", 0);
        return lpList;
    }
    // Compares the whole path including case and gives 0xFFFFFFFF if there is no such entry. Tests
    // look entries up this way because the order in which a folder lists its files is not theirs
    // to choose.
    static unsigned long FindEntry(CGui_ImageList* lpList, const wchar_t* lpName)
    {
        for (unsigned long i = 0; i < lpList->GetNumEntries(); ++i)
            if (wcscmp(lpList->GetEntry(i)->kName.Get(), lpName) == 0)
                return i;
        return 0xFFFFFFFF;
    }
    // Scrolls the entry to the top and gives its square.
    static RECT Reveal(CGui_ImageList* lpList, unsigned long dwIndex)
    {
        RECT k{};
        lpList->GetEntryRect(dwIndex, k);
        // The rectangle is relative to the visible part, so adding the scroll position gives the
        // place in the whole list. 40 pixels are left free above: scrolled to 100 with the top at
        // 500, the target is 560. For an entry near the start the sum can be negative, as 0 + 20 -
        // 40, hence the signed type and the stop at 0.
        long long qwTarget = static_cast<long long>(lpList->GetScrollbarPosition()) + k.top - 40;
        lpList->SetScrollbarPosition(qwTarget > 0 ? static_cast<unsigned long>(qwTarget) : 0);
        // Scrolling has moved the entry, and the scroll bar may have stopped short of the target,
        // so the rectangle is asked for again.
        lpList->GetEntryRect(dwIndex, k);
        lpList->ForceRedraw();
        return k;
    }

    static CHost* slpHost;
    static CSys_Streamer* slpStreamer;
    static CRequestWatch skWatch;
};
CHost* GuiImageList::slpHost = nullptr;
CSys_Streamer* GuiImageList::slpStreamer = nullptr;
CRequestWatch GuiImageList::skWatch;
} // namespace

TEST_F(GuiImageList, LayoutTypesAndTheFallbackPicture)
{
    WriteSolidTga(L"imagelist_test\\three\\a.TGA", 16, 0xFF0000);
    WriteBytes(L"imagelist_test\\three\\b.xyz", "not a picture");
    WriteBytes(L"imagelist_test\\three\\c.wav", MakeWav(Wav_Plain, 100));
    WriteBytes(L"imagelist_test\\three\\noextension", "skipped");
    CGui_ImageList* lpList = MakeList(200, 300); // two columns of 64 + 19
    ASSERT_EQ(lpList->CreateEntriesFromFolder(L"imagelist_test\\three", 0), Res_Ok);
    // Four files were written, but the one without an extension makes no entry.
    ASSERT_EQ(lpList->GetNumEntries(), 3u);
    // A cell is 64 + 19 = 83 wide, so 200 pixels hold two columns and three entries need two rows.
    // Each row is 64 + 49 = 113 high, which makes 20 + 226 = 246 in all.
    EXPECT_EQ(lpList->GetScrollbar(0)->GetNumItems(), 20u + 2u * (64u + 49u));
    EXPECT_EQ(lpList->GetScrollbar(0)->GetPageSize(), 300u);

    unsigned long a = FindEntry(lpList, L"imagelist_test\\three\\a.TGA");
    unsigned long b = FindEntry(lpList, L"imagelist_test\\three\\b.xyz");
    unsigned long c = FindEntry(lpList, L"imagelist_test\\three\\c.wav");
    ASSERT_NE(a, 0xFFFFFFFFu);
    ASSERT_NE(b, 0xFFFFFFFFu);
    ASSERT_NE(c, 0xFFFFFFFFu);
    EXPECT_EQ(lpList->GetEntry(a)->dwType, 0u); // ".TGA" is not ".tga"
    EXPECT_EQ(lpList->GetEntry(a)->kThumbnail.GetHandle(), nullptr);
    EXPECT_EQ(lpList->GetEntry(b)->dwType, 0u);
    EXPECT_EQ(lpList->GetEntry(c)->dwType, 2u);
    // This text does not come from the registered type: type 0 was registered as "Unknown".
    EXPECT_STREQ(lpList->GetEntry(a)->kTypeText.Get(), L"2D Texture");
    // Polling has to end by itself even if entries have no thumbnail to wait for.
    EXPECT_TRUE(PumpUntil([&]() { return !lpList->IsPolling(); }, 3000));

    // Entry 0 sits at (m + 10, 20) with m = (200 mod 83) / 2.
    RECT k{};
    // 200 mod 83 is 34, half of it 17, so the first square starts at x = 27.
    ASSERT_TRUE(lpList->GetEntryRect(0, k));
    EXPECT_EQ(k.left, 17 + 10);
    EXPECT_EQ(k.top, 20);
    // With two columns, entry 2 is the first of the second row and sits one row height lower.
    ASSERT_TRUE(lpList->GetEntryRect(2, k));
    EXPECT_EQ(k.top, 20 + 113);
    EXPECT_EQ(lpList->EntryAt(k.left + 3, k.top + 3), 2u);
    // Three pixels left of the square is the gap between entries, which belongs to none.
    EXPECT_EQ(lpList->EntryAt(k.left - 3, k.top + 3), 0xFFFFFFFFu);

    lpList->GetEntryRect(a, k);
    lpList->ForceRedraw();
    PumpIdle(30);
    HDC hDC = GetDC(lpList->GetHwnd());
    // The sample is taken at the upper right of the centre, away from the icon in the lower left
    // corner, so it shows the fallback picture itself.
    EXPECT_EQ(PixelOf(hDC, k.left + 40, k.top + 8), Rgb(0x80, 0x80, 0x80));
    SFoundIcon kIcon = FindIcon(hDC, k.left, k.top, 64, 64);
    ReleaseDC(lpList->GetHwnd(), hDC);
    EXPECT_EQ(kIcon.iIndex, 61);
    EXPECT_EQ(kIcon.x, k.left + 5);
    EXPECT_EQ(kIcon.y, k.top + 64 - 22);
    slpHost->lpWindow->RemoveControlByAddress(lpList);
}

TEST_F(GuiImageList, ThumbnailsStreamInWhileTheWindowKeepsPainting)
{
    const int iFiles = 24;
    for (int i = 0; i < iFiles; ++i)
        WriteSolidTga(L"imagelist_test\\stream\\pic" + std::to_wstring(i) + L".tga", 256, ColorOf(i));
    // The length 4 is given because the text holds zero bytes and would otherwise end at the first
    // one.
    WriteBytes(L"imagelist_test\\stream\\garbled.tga", std::string("\x00\x00\x02\x00", 4) + std::string(40, '\xEE'));
    std::string kCut;
    {
        std::ifstream kFile(L"imagelist_test\\stream\\pic0.tga", std::ios::binary);
        kCut.assign(std::istreambuf_iterator<char>(kFile), std::istreambuf_iterator<char>());
    }
    // The first third of a good picture keeps its valid start, so the failure comes from the
    // missing pixel data and not from the header as in the garbled file.
    WriteBytes(L"imagelist_test\\stream\\truncated.tga", kCut.substr(0, kCut.size() / 3));
    // Opened before the list exists, so that no error line of the loading is missed.
    CLogCapture kLog(L"imagelist_test_log.html");

    CGui_ImageList* lpList = MakeList(420, 400);
    ASSERT_EQ(lpList->CreateEntriesFromFolder(L"imagelist_test\\stream", 0), Res_Ok);
    ASSERT_EQ(lpList->GetNumEntries(), static_cast<unsigned long>(iFiles + 2));
    EXPECT_TRUE(lpList->IsPolling());
    // The window thread goes on painting while the streamer decodes.
    DWORD dwLongestGap = 0, dwLastPaint = GetTickCount();
    unsigned long dwPaints = lpList->GetNumPaints();
    bool bStopped = PumpUntil(
        [&]() {
            // The condition runs again and again while messages are pumped. A changed paint
            // counter marks a new paint, and the time since the one before it is the gap.
            if (lpList->GetNumPaints() != dwPaints)
            {
                dwPaints = lpList->GetNumPaints();
                dwLongestGap = std::max<DWORD>(dwLongestGap, GetTickCount() - dwLastPaint);
                dwLastPaint = GetTickCount();
            }
            return !lpList->IsPolling();
        },
        30000);
    ASSERT_TRUE(bStopped);
    // Polling may stop only when the streamer has nothing left to do; an earlier stop would leave
    // finished thumbnails unpainted.
    EXPECT_EQ(slpStreamer->IsBusy(), 0);
    // The bound leaves room for a machine loaded by test programs running
    // side by side (a second was passed once at a load of 120 on 15
    // cores); a window thread held by the decoding stops for good.
    EXPECT_LT(dwLongestGap, 3000u);
    unsigned long dwPaintsAtStop = lpList->GetNumPaints();
    PumpIdle(100);
    // One more paint is allowed for a redraw that was already pending when polling ended.
    EXPECT_LE(lpList->GetNumPaints(), dwPaintsAtStop + 1); // the timer is gone

    for (int i = 0; i < iFiles; ++i)
    {
        unsigned long e = FindEntry(lpList, (L"imagelist_test\\stream\\pic" + std::to_wstring(i) + L".tga").c_str());
        ASSERT_NE(e, 0xFFFFFFFFu);
        // Stops the test here, since the next line uses the pointer.
        ASSERT_NE(lpList->GetThumbnail(e), nullptr) << i;
        EXPECT_EQ(lpList->GetThumbnail(e)->GetWidth(), 256u);
        // All thumbnails are checked for their size, but only pictures 0, 6, 12 and 18 are
        // scrolled into view and compared on screen.
        if (i % 6 != 0)
            continue;
        RECT k = Reveal(lpList, e);
        // The file has one colour throughout, so shrinking it from 256 to 64 pixels leaves the
        // centre unchanged.
        EXPECT_EQ(WindowPixel(lpList->GetHwnd(), k.left + 32, k.top + 32), ColorOf(i)) << i;
        HDC hDC = GetDC(lpList->GetHwnd());
        EXPECT_EQ(FindIcon(hDC, k.left, k.top, 64, 64).iIndex, -1) << i; // no fallback icon once loaded
        ReleaseDC(lpList->GetHwnd(), hDC);
    }
    for (const wchar_t* lpBad : {L"garbled.tga", L"truncated.tga"})
    {
        std::wstring kName = std::wstring(L"imagelist_test\\stream\\") + lpBad;
        unsigned long e = FindEntry(lpList, kName.c_str());
        ASSERT_NE(e, 0xFFFFFFFFu);
        // Polling ended although these two never got a thumbnail, so a failed load counts as
        // finished. The entry goes on showing the picture of its type, texture.tga, together with
        // the icon.
        EXPECT_EQ(lpList->GetThumbnail(e), nullptr);
        RECT k = Reveal(lpList, e);
        EXPECT_EQ(WindowPixel(lpList->GetHwnd(), k.left + 40, k.top + 8), Rgb(0x40, 0x60, 0xA0)) << lpBad;
        HDC hDC = GetDC(lpList->GetHwnd());
        EXPECT_EQ(FindIcon(hDC, k.left, k.top, 64, 64).iIndex, 61) << lpBad;
        ReleaseDC(lpList->GetHwnd(), hDC);
        // One error line for each file that cannot be read.
        std::wstring kText = kLog.Text(), kLine = L"failed to create bitmap " + kName;
        size_t n = 0;
        for (size_t at = kText.find(kLine); at != std::wstring::npos; at = kText.find(kLine, at + 1))
            ++n;
        // More than one line would mean that the list tries the broken file again on a later poll
        // or paint.
        EXPECT_EQ(n, 1u) << lpBad;
    }
    slpHost->lpWindow->RemoveControlByAddress(lpList);
}

TEST_F(GuiImageList, ClickingSoundEntriesPlaysThemAndOtherEntriesDoNothing)
{
    // Without the capture file ReadCapture gives an empty string, and the checks for silence below
    // would pass without proving anything.
    ASSERT_NE(std::getenv("KYR_AUDIO_CAPTURE"), nullptr);
    WriteBytes(L"imagelist_test\\sounds\\tone.wav", MakeWav(Wav_Plain, 44100));
    WriteBytes(L"imagelist_test\\sounds\\tone.ogg", MakeOgg(22050));
    WriteBytes(L"imagelist_test\\sounds\\fake.ogg", "OggS but not really a Vorbis stream");
    WriteSolidTga(L"imagelist_test\\sounds\\picture.tga", 32, 0x00FF00);
    CLogCapture kLog(L"imagelist_test_sound_log.html");
    CGui_ImageList* lpList = MakeList(420, 400);
    lpList->CreateEntriesFromFolder(L"imagelist_test\\sounds", 0);
    // Added by hand, since reading the folder cannot yield a file that does not exist. With it the
    // four files make five entries.
    lpList->AddEntry(L"Sound", L"imagelist_test\\sounds\\missing.wav", L"", L"imagelist_test\\sounds\\missing.wav");
    ASSERT_EQ(lpList->GetNumEntries(), 5u);
    PumpUntil([&]() { return !lpList->IsPolling(); }, 10000);
    // 420 pixels hold five columns of 83, so the five entries share the first row and can be
    // clicked without scrolling.
    auto ClickEntry = [&](const wchar_t* lpName) {
        unsigned long e = FindEntry(lpList, (std::wstring(L"imagelist_test\\sounds\\") + lpName).c_str());
        RECT k{};
        EXPECT_TRUE(lpList->GetEntryRect(e, k)) << lpName;
        Click(CHost::At(lpList, k.left + 20, k.top + 20));
        PumpIdle(50);
    };

    std::string kBefore = ReadCapture(0);
    ClickEntry(L"picture.tga");
    ClickEntry(L"missing.wav");
    ClickEntry(L"fake.ogg");
    // The wait gives a sound started by mistake the time to reach the capture file before the
    // check for silence.
    PumpIdle(800, 1500);
    EXPECT_FALSE(NewSoundSince(kBefore));
    EXPECT_TRUE(kLog.Contains(L"Core::CGui_ImageList: cannot play imagelist_test\\sounds\\missing.wav"));
    EXPECT_TRUE(kLog.Contains(L"Core::CGui_ImageList: cannot play imagelist_test\\sounds\\fake.ogg"));
    // A click on an entry that is no sound does not even try to play it, so there is no error line
    // either.
    EXPECT_FALSE(kLog.Contains(L"cannot play imagelist_test\\sounds\\picture.tga"));

    kBefore = ReadCapture(0);
    ClickEntry(L"tone.wav");
    EXPECT_TRUE(PumpUntil([&]() { return NewSoundSince(kBefore); }, 10000)) << "the WAV file";
    PumpIdle(1500, 3000); // the second of the WAV file is over
    // The content is taken anew once the WAV file has ended. Samples of it still arriving would
    // otherwise pass for the Ogg file.
    kBefore = ReadCapture(0);
    ClickEntry(L"tone.ogg");
    EXPECT_TRUE(PumpUntil([&]() { return NewSoundSince(kBefore); }, 10000)) << "the Ogg Vorbis file";
    slpHost->lpWindow->RemoveControlByAddress(lpList);
    PumpIdle(30);
}

// Twenty lists destroyed while 500 thumbnails are queued and one is being
// read or decoded: the queue is empty afterwards and no request of a list
// starts or finishes after the list is gone.
TEST_F(GuiImageList, DestroyedWhileStreamingLeavesNoRequestBehind)
{
    // Twenty colours written, the rest copies of them: the saver replaces
    // each file safely (a temporary file flushed to disk), which took most
    // of the case for 500 files.
    auto Many = [](int i) { return L"imagelist_test\\many\\m" + std::to_wstring(i) + L".tga"; };
    // File 47, for example, is a copy of file 7. FALSE lets the copy replace a file left from an
    // earlier run.
    for (int i = 0; i < 500; ++i)
        if (i < 20)
            WriteSolidTga(Many(i), 96, ColorOf(i));
        else
            ASSERT_TRUE(CopyFileW(Many(i % 20).c_str(), Many(i).c_str(), FALSE)) << i;
    // The tests before this one ran with lpLive unset and may have raised the count, so only its
    // growth matters.
    int iStraysBefore = skWatch.iStrays;
    for (int iRound = 0; iRound < 20; ++iRound)
    {
        CGui_ImageList* lpList = MakeList(300, 200);
        // The cast matters because pointers are compared as void*: the address of this base class
        // inside the manager may differ from that of the whole object. It is set before the
        // entries are made, so that their requests are recognised.
        skWatch.lpLive = static_cast<TResourceManager<CGui_StreamableBitmap>*>(&lpList->GetManager());
        int iStarted = skWatch.iStarted;
        lpList->CreateEntriesFromFolder(L"imagelist_test\\many", 0);
        // Not 500, because the streamer is already taking requests from the queue while the
        // entries are being made.
        ASSERT_GE(slpStreamer->GetNumBuffersInStreamedList(), 400u);
        // Waits for one, two or three started requests in turn (round 4 waits for two), so the
        // lists are destroyed at different points of the streaming.
        ASSERT_TRUE(WaitUntil([&]() { return skWatch.iStarted > iStarted + iRound % 3; }, 5000));
        slpHost->lpWindow->RemoveControlByAddress(lpList);
        // Cleared only after the removal has returned. A request that ends while the list is being
        // destroyed still counts as its own, while one that shows up later is a stray.
        skWatch.lpLive = nullptr;
        EXPECT_EQ(slpStreamer->GetNumBuffersInStreamedList(), 0u) << iRound;
    }
    // A request that outlived its list gets time to start or finish, and so to be counted, before
    // the check.
    Sleep(200);
    EXPECT_EQ(skWatch.iStrays, iStraysBefore);
    EXPECT_EQ(slpStreamer->IsBusy(), 0);
}
