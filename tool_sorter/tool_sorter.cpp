// tool_sorter: packs a numbered series of images (folder\0000.tga, ...) into
// one sheet, or cuts a sheet into a numbered series of equal tiles.
//   tool_sorter inputfolder -width n -height n -in s -out s [-split] ...
// Exit code 0 on success, 1 on a wrong argument, a missing series or sheet,
// or an image that could not be saved.

#include "core_graphics_framebuffer.h"
#include "core_system_init.h"
#include "core_system_string.h"
#include "core_system_text.h"
#include "core_templates.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace
{

const wchar_t* const Rule = L"====================================================================\n";

enum : unsigned long
{
    MaxSide = 40960,
    NameSize = 260,
    // Marks -end as not given. Typing 4294967295 as the end has the same effect.
    NoEnd = 0xFFFFFFFFul,
};

// ReadFlags fills this and Sort or Split reads it. Width and height are the size of the whole
// sheet for Sort, but of one tile for Split.
struct SOptions
{
    unsigned long dwWidth = 0; // 0: not given
    unsigned long dwHeight = 0;
    wchar_t szIn[NameSize] = {};
    // A file name without extension for Sort, a folder for Split; szIn is the other way round.
    wchar_t szOut[NameSize] = {};
    int bSplit = 0;
    // The first number of the series, read by Sort and written by Split. Not used with -allfiles.
    unsigned long dwOffset = 0;
    // The first number no longer read. Only the numbered series in Sort uses it.
    unsigned long dwEnd = NoEnd;
    int bAllFiles = 0;
};

void PrintUsage()
{
    system("cls");
    wprintf(L"%ls\n executing sort\n\n%ls\n", Rule, Rule);
    wprintf(L"usage:\n");
    wprintf(L"  tool_sorter inputfolder [flags]\n\n");
    wprintf(L"    inputfolder - folder with source images\n\n");
    wprintf(L"    flags [optional]\n\n");
    wprintf(L"      -width n  - output image width\n");
    wprintf(L"      -height n - output image height\n");
    wprintf(L"      -in s     - input image filename/folder (without extension)\n");
    wprintf(L"      -out s    - input image filename/folder (without extension)\n");
    wprintf(L"      -split    - forces source to be split instead of sort\n\n");
    wprintf(L"      -offset n - starts with offset index instead of zero\n\n");
    wprintf(L"      -end n    - traverses files until given index\n\n");
    wprintf(L"      -allfiles - loads all files from folder and subfolders, not used for splitting\n\n");
    wprintf(L"%ls\n", Rule);
    wprintf(L"sort example:\n\n");
    wprintf(L"tool_sorter -width 256 -height 256 -in _sort -out output\n");
    wprintf(L"\n");
    wprintf(L"this sorts images _sort\\_sort_000.tga to image output.tga\n");
    wprintf(L"%ls\n", Rule);
    wprintf(L"split example:\n\n");
    wprintf(L"tool_sorter -width 64 -height 64 -in particles -out p -split\n");
    wprintf(L"\n");
    wprintf(L"this splits particles.tga image into multiple p\\p_000.tga images\n");
    wprintf(L"%ls", Rule);
    wprintf(L"\n");
}

// Text that does not start with a number gives 0. Anything after the digits is ignored, so "12abc"
// gives 12.
unsigned long ReadNumber(const wchar_t* lpText)
{
    unsigned int dwValue = 0;
    if (swscanf(lpText, L"%u", &dwValue) != 1)
        return 0;
    return dwValue;
}

// Raises 0 to 1 and lowers 50000 to 40960. As a given size is never 0 after this, Run can take 0
// to mean that the flag is absent.
unsigned long ClampSide(unsigned long dwValue)
{
    return dwValue == 0 ? 1 : (dwValue > MaxSide ? MaxSide : dwValue);
}

// Accepts at most 254 characters and leaves the target as it was when the name is longer. The full
// paths are later built in buffers of twice NameSize.
int CopyName(wchar_t* lpTarget, const wchar_t* lpValue, const wchar_t* lpFlag)
{
    if (wcslen(lpValue) >= NameSize - 5) // room for ".tga" or "\0000.tga"
    {
        wprintf(L">>> %ls: name too long: '%ls'\n", lpFlag, lpValue);
        return 0;
    }
    wcscpy(lpTarget, lpValue);
    return 1;
}

// Reads the flags; every argument from the first on is examined, also the
// values of other flags. 0 on an unknown flag or a value that cannot be used.
int ReadFlags(int argc, wchar_t** argv, SOptions& kOptions)
{
    // An error only clears this and the loop goes on, so one run reports every bad argument.
    int bOk = 1;
    // Keeps a value with a leading dash from being reported as an unknown flag. It does not stop
    // such a value from acting as a known flag: "-in -split" sets the input name to "-split" and
    // also turns splitting on.
    int dwValueOf = 0; // index of the last argument taken as a value
    for (int i = 1; i < argc; ++i)
    {
        const wchar_t* lpArgument = argv[i];
        if (lpArgument[0] != L'-')
            continue;
        // Null when the flag is the last argument. The option then keeps its present value, and
        // that alone is no error here.
        const wchar_t* lpValue = i + 1 < argc ? argv[i + 1] : nullptr;
        int bValue = 0;
        if (RecognizeWord(L"-width", lpArgument))
        {
            if (lpValue)
                kOptions.dwWidth = ClampSide(ReadNumber(lpValue)), bValue = 1;
            wprintf(L"...flag: output width %lu\n", kOptions.dwWidth);
        }
        else if (RecognizeWord(L"-height", lpArgument))
        {
            if (lpValue)
                kOptions.dwHeight = ClampSide(ReadNumber(lpValue)), bValue = 1;
            wprintf(L"...flag: output height %lu\n", kOptions.dwHeight);
        }
        else if (RecognizeWord(L"-in", lpArgument))
        {
            // The &= keeps an earlier failure. A refused name still counts as a value, so it is
            // not reported a second time as an unknown flag.
            if (lpValue)
                bOk &= CopyName(kOptions.szIn, lpValue, lpArgument), bValue = 1;
            wprintf(L"...flag: input '%ls'\n", kOptions.szIn);
        }
        else if (RecognizeWord(L"-out", lpArgument))
        {
            if (lpValue)
                bOk &= CopyName(kOptions.szOut, lpValue, lpArgument), bValue = 1;
            wprintf(L"...flag: output '%ls'\n", kOptions.szOut);
        }
        else if (RecognizeWord(L"-split", lpArgument))
        {
            kOptions.bSplit = 1;
            wprintf(L"...flag: split\n");
        }
        else if (RecognizeWord(L"-offset", lpArgument))
        {
            if (lpValue)
                kOptions.dwOffset = ReadNumber(lpValue), bValue = 1;
            wprintf(L"...flag: offset %lu\n", kOptions.dwOffset);
        }
        else if (RecognizeWord(L"-end", lpArgument))
        {
            if (lpValue)
                kOptions.dwEnd = ReadNumber(lpValue), bValue = 1;
            wprintf(L"...flag: end %lu\n", kOptions.dwEnd);
        }
        else if (RecognizeWord(L"-allfiles", lpArgument))
        {
            kOptions.bAllFiles = 1;
            wprintf(L"...flag: allfiles\n");
        }
        else if (dwValueOf != i)
        {
            wprintf(L">>> unknown flag: '%ls'\n", lpArgument);
            bOk = 0;
        }
        // Set only after the comparison above, which needs the mark left by an earlier flag.
        if (bValue)
            dwValueOf = i + 1;
    }
    return bOk;
}

// Places one image in cell k of the sheet: columns = sheet width div the
// image's width. 0 when the image is wider than the sheet.
int PlaceInCell(CGraphics_FrameBuffer& kSheet, CGraphics_FrameBuffer& kImage, unsigned long k)
{
    // The grid comes from the size of this image, so cells line up only when all images of a
    // series are equally large. On a sheet 16 wide, an 8x4 image with k = 3 goes to column 1, row
    // 1, at pixel (8, 4).
    unsigned long w = kImage.GetWidth(), h = kImage.GetHeight();
    // An image of width 0 gets no columns, which avoids a division by zero and makes the call
    // fail.
    unsigned long dwColumns = w ? kSheet.GetWidth() / w : 0;
    if (!dwColumns)
        return 0;
    kSheet.Copy(kImage, 0, 0, w, h, w * (k % dwColumns), h * (k / dwColumns));
    return 1;
}

// Returns 1 only when at least one image was placed and the sheet was saved.
int Sort(const SOptions& kOptions)
{
    CGraphics_FrameBuffer kSheet;
    if (kSheet.Create(kOptions.dwWidth, kOptions.dwHeight) != Res_Ok)
    {
        wprintf(L">>> cannot create a sheet of %lu x %lu\n", kOptions.dwWidth, kOptions.dwHeight);
        return 0;
    }
    // Cells that receive no image keep this cleared content.
    kSheet.Clear(1 | 2 | 4, 0, 1.0f, 0);
    wprintf(L"sorting started\n");

    CGraphics_FrameBuffer kImage;
    wchar_t szName[2 * NameSize];
    unsigned long dwPlaced = 0;
    if (kOptions.bAllFiles)
    {
        TPArray<CSys_String, 128> kFiles;
        GetFileList(kOptions.szIn, &kFiles);
        for (unsigned long k = 0; k < kFiles.GetNumItems(); ++k)
        {
            // The cell is the position in the list, so a file that does not load leaves its cell
            // empty. The numbered series below closes such gaps instead.
            if (kImage.LoadFile(kFiles[k]->Get(), 0) != Res_Ok)
                continue;
            if (PlaceInCell(kSheet, kImage, k))
                ++dwPlaced;
            else
                wprintf(L"...image wider than the sheet, skipped: %ls\n", kFiles[k]->Get());
        }
        // The array holds pointers to the names, which are released here once the loop no longer
        // needs them.
        kFiles.DeleteAll();
    }
    else
    {
        // dwIndex names the file and k counts the cells. With -offset 10, -end 13 and 0011
        // missing, 0010 goes to cell 0 and 0012 to cell 1.
        unsigned long dwIndex = kOptions.dwOffset, k = 0;
        _snwprintf(szName, 2 * NameSize, L"%s\\%04lu.tga", kOptions.szIn, dwIndex);
        int bLoaded = kImage.LoadFile(szName, 0) == Res_Ok;
        for (;;)
        {
            // Without -end the first image that does not load ends the series. With it, only the
            // number decides and missing images are skipped: -end 4 reads 0000 to 0003.
            if (kOptions.dwEnd == NoEnd ? !bLoaded : dwIndex >= kOptions.dwEnd)
                break;
            if (bLoaded)
            {
                if (PlaceInCell(kSheet, kImage, k))
                    ++dwPlaced;
                else
                    wprintf(L"...image wider than the sheet, skipped: %ls\n", szName);
                // An image that loaded but was too wide still uses up its cell.
                ++k;
            }
            ++dwIndex;
            // The next image is loaded before the loop test, because without -end that test
            // depends on whether it could be loaded.
            _snwprintf(szName, 2 * NameSize, L"%s\\%04lu.tga", kOptions.szIn, dwIndex);
            bLoaded = kImage.LoadFile(szName, 0) == Res_Ok;
        }
    }
    // Leaving here means that an existing output file is not replaced by an empty sheet.
    if (!dwPlaced)
    {
        wprintf(L">>> no image of the series could be placed: %ls\n", kOptions.szIn);
        return 0;
    }

    _snwprintf(szName, 2 * NameSize, L"%s.tga", kOptions.szOut);
    wprintf(L"\nsaving to file: %ls\n", szName);
    if (kSheet.SaveToFile(szName, 0) != Res_Ok)
    {
        wprintf(L">>> failed to save: %ls\n", szName);
        return 0;
    }
    return 1;
}

// Cuts row by row from the top left and returns 0 at the first tile that cannot be saved. Tiles
// saved before it stay on disk.
int Split(const SOptions& kOptions)
{
    wchar_t szName[2 * NameSize];
    _snwprintf(szName, 2 * NameSize, L"%s.tga", kOptions.szIn);
    CGraphics_FrameBuffer kSheet;
    if (kSheet.LoadFile(szName, 0) != Res_Ok)
    {
        wprintf(L">>> failed to load image: %ls\n", szName);
        return 0;
    }
    // Run has made sure that neither divisor is 0. Only whole tiles count: a sheet 20 wide with
    // tiles 8 wide gives 2 columns, and the last 4 pixels of each row are left out. A sheet
    // smaller than one tile gives no files and still succeeds.
    unsigned long dwColumns = kSheet.GetWidth() / kOptions.dwWidth;
    unsigned long dwRows = kSheet.GetHeight() / kOptions.dwHeight;
    CGraphics_FrameBuffer kTile;
    if (kTile.Create(kOptions.dwWidth, kOptions.dwHeight) != Res_Ok)
    {
        wprintf(L">>> cannot create a tile of %lu x %lu\n", kOptions.dwWidth, kOptions.dwHeight);
        return 0;
    }
    // Runs on across rows. With offset 10 and 2 columns, the first tile of the second row is
    // number 12.
    unsigned long dwIndex = kOptions.dwOffset;
    for (unsigned long r = 0; r < dwRows; ++r)
        for (unsigned long c = 0; c < dwColumns; ++c, ++dwIndex)
        {
            _snwprintf(szName, 2 * NameSize, L"%s\\%04lu.tga", kOptions.szOut, dwIndex);
            // The carriage returns put the cursor back at the start of the line, so each name
            // overwrites the one before. The error message below therefore starts with a line
            // break.
            wprintf(L"saving to file: %ls\r\r\r\r", szName);
            // The copy fills the whole tile, so the one buffer serves every tile without being
            // cleared.
            kTile.Copy(kSheet, kOptions.dwWidth * c, kOptions.dwHeight * r, kOptions.dwWidth, kOptions.dwHeight, 0,
                       0);
            if (kTile.SaveToFile(szName, 0) != Res_Ok)
            {
                wprintf(L"\n>>> failed to save: %ls\n", szName);
                return 0;
            }
        }
    wprintf(L"\n");
    return 1;
}

int Run(int argc, wchar_t** argv)
{
    PrintUsage();
    // Without arguments the usage text is the whole result, and the exit code is 0.
    if (argc < 2)
        return 0;
    SOptions kOptions;
    int bOk = ReadFlags(argc, argv, kOptions);
    wprintf(L"\n%ls\n", Rule);
    if (!bOk)
        return 1;
    // Must come before Split, which divides by both sizes.
    if (!kOptions.dwWidth || !kOptions.dwHeight)
    {
        wprintf(L">>> -width and -height must be given\n");
        return 1;
    }
    // Sort and Split return 1 for success, so the result is turned round into an exit code.
    return (kOptions.bSplit ? Split(kOptions) : Sort(kOptions)) ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t** argv) { return RunConsoleProgram(Run, argc, argv); }
