// Image list and colour picker, each beside plain work done in the same run:
//  (a) an image list over 2,000 generated 256 x 256 TGA files, from
//      CreateEntriesFromFolder until every thumbnail is loaded on the
//      streamer's thread while the window paints, beside decoding the same
//      files in a plain loop on one thread with CGui_Bitmap::CreateFromParser;
//      prints both rates and the longest gap between two paints (targets: at
//      least the plain rate, no gap over 50 ms);
//  (b) the colour picker's twelve bitmaps, beside filling the same pixels
//      (own colour maths, the cell edges drawn with plain GDI lines) into DIB
//      sections (target <= 2x), and the time from GetColorDialog to the first
//      painted picker (target < 150 ms).
//
//   bench_gui_imagelist.exe      (run from the run folder: it writes bench_imagelist\ there)
#include "bench_clock.h"
#include "core_file_parser.h"
#include "core_gui.h"
#include "core_system_streamer.h"

#include <windows.h>

#include <math.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
const int kFiles = 2000;

// A 24-bit run-length coded TGA of bands (small on the disk, a full decode).
void WriteBandTga(const std::wstring& kPath, int iSeed)
{
    std::vector<unsigned char> k(18, 0);
    k[2] = 10;
    k[12] = 0, k[13] = 1, k[14] = 0, k[15] = 1; // 256 x 256
    k[16] = 24;
    k[17] = 0x20; // top-down
    for (int y = 0; y < 256; ++y)
        for (int b = 0; b < 8; ++b)
        {
            k.push_back(0x80 | 31); // a run of 32 pixels
            k.push_back(static_cast<unsigned char>(iSeed * 13 + b * 30));
            k.push_back(static_cast<unsigned char>(y));
            k.push_back(static_cast<unsigned char>(iSeed * 7 + b * 17));
        }
    HANDLE h = CreateFileW(kPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD dwDone = 0;
    WriteFile(h, k.data(), static_cast<DWORD>(k.size()), &dwDone, nullptr);
    CloseHandle(h);
}

std::wstring FilePath(int i) { return L"bench_imagelist\\t" + std::to_wstring(i) + L".tga"; }

// Files per second decoded in a plain loop on this thread.
double PlainRate()
{
    double dStart = Now();
    for (int i = 0; i < kFiles; ++i)
    {
        CFile_Parser kParser;
        kParser.Load(FilePath(i).c_str(), 1);
        CGui_Bitmap kBitmap;
        kBitmap.CreateFromParser(kParser, 256, 256);
    }
    return kFiles / (Now() - dStart);
}

// Files per second through the image list; the longest gap between paints.
double ListRate(CGui_Window* lpHost, CSys_Streamer* lpStreamer, double& dLongestGap, double& dCreateEntries)
{
    CGui_ImageList* lpList = lpHost->AddImageList(3, 1, 0);
    lpList->SetStreamer(lpStreamer);
    lpList->SetPosition(0, 0, 680, 680);
    lpList->RegisterFileType(L"", L"Unknown", L"", 0);
    lpList->RegisterFileType(L".tga", L"Texture", L"", 1);
    Pump();
    double dStart = Now(), dLastPaint = dStart;
    dLongestGap = 0.0;
    lpList->CreateEntriesFromFolder(L"bench_imagelist", 0);
    dCreateEntries = Now() - dStart;
    dLastPaint = Now(); // gaps are counted while streaming, after the entries are made
    unsigned long dwPaints = lpList->GetNumPaints();
    unsigned long dwLoaded = 0;
    while (Now() - dStart < 600.0)
    {
        // One message at a time, so that every paint is seen as it happens.
        MSG kMessage;
        bool bMessage = PeekMessageW(&kMessage, nullptr, 0, 0, PM_REMOVE) != 0;
        if (bMessage)
        {
            TranslateMessage(&kMessage);
            DispatchMessageW(&kMessage);
        }
        if (lpList->GetNumPaints() != dwPaints)
        {
            double dNow = Now();
            dLongestGap = std::max(dLongestGap, dNow - dLastPaint);
            dLastPaint = dNow;
            dwPaints = lpList->GetNumPaints();
        }
        if (!lpList->IsPolling())
        {
            dwLoaded = 0;
            for (unsigned long i = 0; i < lpList->GetNumEntries(); ++i)
                dwLoaded += lpList->GetThumbnail(i) ? 1 : 0;
            if (dwLoaded >= lpList->GetNumEntries())
                break;
        }
        if (!bMessage)
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    double dTime = Now() - dStart;
    if (dwLoaded < static_cast<unsigned long>(kFiles))
        printf("  (only %lu of %d thumbnails loaded)\n", dwLoaded, kFiles);
    lpHost->RemoveControlByAddress(lpList);
    return kFiles / dTime;
}

// The picker's pixels computed with the benchmark's own maths.
unsigned long Hsv(float h, float s, float v)
{
    float r = v, g = v, b = v;
    if (s > 0.0f)
    {
        float hc = std::min(std::max(h, 0.0f), 1.0f);
        int i = static_cast<int>(floorf(6.0f * hc));
        float f = 6.0f * h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
        switch (i)
        {
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        case 5: r = v, g = p, b = q; break;
        default: r = v, g = t, b = p; break;
        }
    }
    auto B = [](float c) { return static_cast<unsigned long>(std::min(std::max(c, 0.0f), 1.0f) * 255.0f); };
    return (B(r) << 16) | (B(g) << 8) | B(b);
}

unsigned long FieldPixel(int px, int py)
{
    float x = px * 2.0f / 255.0f - 1.0f, y = -(py * 2.0f / 255.0f - 1.0f), r = sqrtf(x * x + y * y);
    float a = r > 0.0f ? atan2f(x, y) : 0.0f;
    if (a < 0.0f)
        a += 6.2831853f;
    return Hsv(a / 6.2831853f, 1.0f, std::min(r, 1.0f));
}

HBITMAP Section(HDC hDC, int w, int h, unsigned long** lpBits)
{
    BITMAPINFO kInfo{};
    kInfo.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    kInfo.bmiHeader.biWidth = w;
    kInfo.bmiHeader.biHeight = -h;
    kInfo.bmiHeader.biPlanes = 1;
    kInfo.bmiHeader.biBitCount = 32;
    void* lpData = nullptr;
    HBITMAP hBitmap = CreateDIBSection(hDC, &kInfo, DIB_RGB_COLORS, &lpData, nullptr, 0);
    *lpBits = static_cast<unsigned long*>(lpData);
    return hBitmap;
}

// Milliseconds for the twelve pictures made by hand.
double PlainBitmaps(HDC hBack, int iRepeats)
{
    double dStart = Now();
    for (int n = 0; n < iRepeats; ++n)
    {
        HBITMAP hBitmaps[12];
        unsigned long* p = nullptr;
        for (int c = 0; c < 10; ++c)
        {
            hBitmaps[c] = Section(hBack, 256, 24, &p);
            for (int y = 0; y < 24; ++y)
                for (int i = 0; i < 256; ++i)
                    p[y * 256 + i] = c < 3 ? static_cast<unsigned long>(i) << (16 - 8 * c) : Hsv(i / 255.0f, 1, 1);
        }
        hBitmaps[10] = Section(hBack, 256, 256, &p);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                p[y * 256 + x] = FieldPixel(x, y);
        hBitmaps[11] = Section(hBack, 512, 256, &p);
        for (int w = 0; w < 16; ++w)
            for (int c = 0; c < 32; ++c)
            {
                unsigned long dwPixel = w < 8 ? Hsv(c / 32.0f, 1, w / 8.0f) : Hsv(c / 32.0f, 1 - (w / 8.0f - 1), 1);
                for (int y = 0; y < 16; ++y)
                    std::fill(p + (w * 16 + y) * 512 + c * 16, p + (w * 16 + y) * 512 + c * 16 + 16, dwPixel);
            }
        HDC hDC = CreateCompatibleDC(hBack);
        HGDIOBJ hOld = SelectObject(hDC, hBitmaps[11]);
        SelectObject(hDC, GetStockObject(DC_PEN));
        for (int y = 0; y < 256; y += 16)
            for (int x = 0; x < 512; x += 16)
            {
                SetDCPenColor(hDC, RGB(255, 255, 255));
                MoveToEx(hDC, x, y + 15, nullptr);
                LineTo(hDC, x, y);
                LineTo(hDC, x + 15, y);
                SetDCPenColor(hDC, RGB(64, 64, 64));
                LineTo(hDC, x + 15, y + 15);
                LineTo(hDC, x, y + 15);
            }
        SelectObject(hDC, hOld);
        DeleteDC(hDC);
        for (HBITMAP h : hBitmaps)
            DeleteObject(h);
    }
    return (Now() - dStart) * 1e3 / iRepeats;
}

double OurBitmaps(int iRepeats)
{
    double dStart = Now();
    for (int n = 0; n < iRepeats; ++n)
    {
        CGui_Bitmap kBitmaps[GCP_NumBitmaps];
        CreateColorDialogBitmaps(kBitmaps);
    }
    return (Now() - dStart) * 1e3 / iRepeats;
}

// Milliseconds from GetColorDialog until the picker's field shows its picture.
struct SFirstPaint
{
    double dStart = 0.0, dPainted = -1.0;
    static DWORD WINAPI Watch(void* lpSelf)
    {
        SFirstPaint* s = static_cast<SFirstPaint*>(lpSelf);
        HWND hPicker = nullptr;
        CMath_Color e = ColorFieldColor(128, 8);
        COLORREF kExpected = RGB(static_cast<int>(e.r * 255.0f), static_cast<int>(e.g * 255.0f),
                                 static_cast<int>(e.b * 255.0f));
        while (Now() - s->dStart < 10.0)
        {
            hPicker = FindWindowW(gszGuiWindowClass, L"Color Picker Dialog Window");
            HWND hField = hPicker ? GetDlgItem(hPicker, GCP_Field) : nullptr;
            if (hField && IsWindowVisible(hField))
            {
                HDC hDC = GetDC(hField);
                COLORREF c = GetPixel(hDC, 128, 8);
                ReleaseDC(hField, hDC);
                if (c == kExpected)
                {
                    s->dPainted = Now();
                    break;
                }
            }
            Sleep(1);
        }
        if (hPicker)
            PostMessageW(hPicker, GWM_ColorPickerClosed, 0, 0);
        return 0;
    }
};

double FirstPaint(CGui_Window* lpHost)
{
    SFirstPaint kWatch;
    kWatch.dStart = Now();
    HANDLE hThread = CreateThread(nullptr, 0, SFirstPaint::Watch, &kWatch, 0, nullptr);
    GetColorDialog(lpHost, CMath_Color(0.5f, 0.5f, 0.5f, 1.0f), 0);
    WaitForSingleObject(hThread, 15000);
    CloseHandle(hThread);
    return kWatch.dPainted < 0.0 ? -1.0 : (kWatch.dPainted - kWatch.dStart) * 1e3;
}
} // namespace

int main()
{
    RegisterGuiWindowClasses(GetModuleHandleW(nullptr));
    CGui_System* lpSystem = new CGui_System;
    Gui = lpSystem;
    CGui_Theme* lpTheme = lpSystem->AddTheme();
    FillStandardTheme(lpTheme, 1, L"textures\\icons.tga");
    CGui_Window* lpHost = lpSystem->AddWindow(1, GWF_Popup);
    lpHost->SetPosition(0, 0, 700, 700);
    Pump();

    CreateDirectoryW(L"bench_imagelist", nullptr);
    for (int i = 0; i < kFiles; ++i)
        WriteBandTga(FilePath(i), i);
    CSys_Streamer kStreamer;
    kStreamer.Create(nullptr, nullptr);

    PlainRate();
    double dPlain = PlainRate(), dGap = 0.0, dEntries = 0.0;
    double dList = ListRate(lpHost, &kStreamer, dGap, dEntries);
    printf("image list, %d thumbnails of 256 x 256: streamed %.0f files/s, plain loop %.0f files/s, ratio %.2f "
           "(target >= 1); longest gap between paints %.1f ms (target <= 50)\n",
           kFiles, dList, dPlain, dList / dPlain, dGap * 1e3);
    printf("  CreateEntriesFromFolder itself (2000 entries and requests, before the first gap): %.1f ms\n",
           dEntries * 1e3);

    HDC hBack = lpTheme->GetBackDC();
    OurBitmaps(2);
    PlainBitmaps(hBack, 2);
    double dOurs = OurBitmaps(20), dPlainBitmaps = PlainBitmaps(hBack, 20);
    printf("colour picker, twelve bitmaps: ours %.2f ms, plain DIB sections %.2f ms, ratio %.2f (target <= 2)\n", dOurs,
           dPlainBitmaps, dOurs / dPlainBitmaps);
    FirstPaint(lpHost);
    double dFirst = FirstPaint(lpHost);
    printf("colour picker, GetColorDialog to the first painted field: %.1f ms (target < 150)\n", dFirst);

    kStreamer.Destroy();
    for (int i = 0; i < kFiles; ++i)
        DeleteFileW(FilePath(i).c_str());
    RemoveDirectoryW(L"bench_imagelist");
    delete lpSystem;
    Gui = nullptr;
    return 0;
}
