// tool_fontgen: turns a linear font image (the characters from "!" on drawn
// side by side in one strip, separated by fully transparent columns) into a
// packed glyph texture and the font file that describes it.
//   tool_fontgen input.tga [-r n] [-l] [-e] [-o] [-so] [-f] [-z]
// Writes <image folder>\<name>.txt and <name>_sorted.tga beside the image,
// with -f "font.txt", with -so "font_outline.tga" and with -z
// "<name>_tarsen.txt" in the working folder. Exit code 0 on success, 1 when
// the image cannot be used or an output file cannot be written.

#include "tool_fontgen_glyphs.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_glyph.h"
#include "core_system_init.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

namespace
{

const wchar_t* const Rule = L"====================================================================\n";

enum : unsigned long
{
    MaxNameLength = 1024,
    MaxRadius = 50,
    TgaHeaderSize = 18,
};

void PrintUsage()
{
    system("cls");
    wprintf(L"%ls\n executing fontgen\n\n%ls\n", Rule, Rule);
    wprintf(L"usage:\n");
    wprintf(L"  tool_fontgen input.tga [flags]\n\n");
    wprintf(L"    input.tga - linear font image\n\n");
    wprintf(L"    flags [optional]\n\n");
    wprintf(L"      -r n - glow radius [n between 1 and 50]\n");
    wprintf(L"      -l - linear glow [default]\n");
    wprintf(L"      -e - exponential glow\n");
    wprintf(L"      -o - adds single pixel outline\n");
    wprintf(L"      -so - adds single pixel outline and saves outline to outline.tga file\n");
    wprintf(L"      -f - writes font.txt file containing all characters\n");
    wprintf(L"      -z - outputs simplified format (tarsen's)\n");
    wprintf(L"\n%ls\n", Rule);
}

// "font.txt": the printable characters "!" to "~" as 8-bit text.
int WriteCharacterList()
{
    char szCharacters[0x7F - 0x21];
    for (int c = 0x21; c < 0x7F; ++c)
        szCharacters[c - 0x21] = static_cast<char>(c);
    FILE* lpFile = _wfopen(L"font.txt", L"wb");
    bool bOk = lpFile && fwrite(szCharacters, 1, sizeof(szCharacters), lpFile) == sizeof(szCharacters);
    if (lpFile && fclose(lpFile) != 0)
        bOk = false;
    if (!bOk)
        wprintf(L">>> failed to write font.txt\n");
    return bOk ? 1 : 0;
}

// "-r" takes the next argument as a decimal number: 0 becomes 1, anything
// above 50 (negative numbers too, taken as unsigned) becomes 50.
unsigned long ClampRadius(const wchar_t* lpValue)
{
    unsigned long dwValue = static_cast<unsigned long>(_wtoi(lpValue));
    return dwValue == 0 ? 1 : (dwValue > MaxRadius ? MaxRadius : dwValue);
}

// Reads the switches after the image name. An argument matches a switch
// only when it is exactly the switch; unknown ones are named and ignored.
// 0 when "font.txt" could not be written.
int ReadFlags(int argc, wchar_t** argv, SFontGenOptions& kOptions)
{
    int bOk = 1;
    int dwValueOf = 0; // index of the argument taken as the radius
    for (int i = 2; i < argc; ++i)
    {
        const wchar_t* lpArgument = argv[i];
        if (lpArgument[0] != L'-')
            continue;
        if (!wcscmp(lpArgument, L"-r"))
        {
            if (i + 1 < argc)
            {
                kOptions.dwGlowRadius = ClampRadius(argv[i + 1]);
                dwValueOf = i + 1;
            }
            wprintf(L"...flag: radius %lu\n", kOptions.dwGlowRadius);
        }
        else if (!wcscmp(lpArgument, L"-l"))
        {
        }
        else if (!wcscmp(lpArgument, L"-e"))
        {
            kOptions.dwFlags |= FontGen_ExponentialGlow;
            wprintf(L"...flag: exponential glow\n");
        }
        else if (!wcscmp(lpArgument, L"-f"))
            bOk &= WriteCharacterList();
        else if (!wcscmp(lpArgument, L"-o"))
        {
            kOptions.dwFlags |= FontGen_Outline;
            wprintf(L"...flag: creates outline\n");
        }
        else if (!wcscmp(lpArgument, L"-so"))
        {
            kOptions.dwFlags |= FontGen_Outline | FontGen_SaveOutline;
            wprintf(L"...flag: creates outline\n");
        }
        else if (!wcscmp(lpArgument, L"-z"))
        {
            kOptions.dwFlags |= FontGen_Simplified;
            wprintf(L"...flag: uses Tarsen's format\n");
        }
        else if (i != dwValueOf)
            wprintf(L"...unknown flag ignored: %ls\n", lpArgument);
    }
    return bOk;
}

// Reads the image; 0 with a console line when it is missing, not an
// uncompressed 32-bit TGA or shorter than its header says.
int LoadImage(const wchar_t* lpName, CGraphics_FrameBuffer& kImage)
{
    CFile_Parser kFile;
    if (kFile.Load(lpName, 1) != Res_Ok)
    {
        wprintf(L">>> failed to load filename: %ls\n", lpName);
        return 0;
    }
    const unsigned char* p = kFile.GetData();
    const unsigned long dwSize = kFile.GetSize();
    const wchar_t* lpProblem = nullptr;
    unsigned long long qwNeeded = TgaHeaderSize;
    if (dwSize < TgaHeaderSize)
        lpProblem = L"not a TGA image";
    else if (p[2] != 2 || p[16] != 32)
        lpProblem = L"not an uncompressed 32-bit TGA image (the transparent columns need alpha)";
    else
    {
        const unsigned long dwWidth = p[12] | p[13] << 8, dwHeight = p[14] | p[15] << 8;
        qwNeeded += p[0] + 4ull * dwWidth * dwHeight;
        if (dwSize < qwNeeded)
            lpProblem = L"the file is truncated";
    }
    if (lpProblem)
    {
        wprintf(L">>> failed to load filename: %ls\n", lpName);
        wprintf(L">>> %ls (%lu bytes, %llu needed)\n", lpProblem, dwSize, qwNeeded);
        return 0;
    }
    if (kImage.LoadFromParser(kFile, FrameBuffer_FormatTGA) != Res_Ok)
    {
        wprintf(L">>> failed to load filename: %ls\n", lpName);
        return 0;
    }
    return 1;
}

// The output names: <folder><name>.txt and <folder><name>_sorted.tga beside
// the image, <name>_tarsen.txt in the working folder.
struct SOutputNames
{
    explicit SOutputNames(const std::wstring& kImage)
    {
        size_t dwNameStart = kImage.find_last_of(L"\\/:");
        dwNameStart = dwNameStart == std::wstring::npos ? 0 : dwNameStart + 1;
        std::wstring kName = kImage.substr(dwNameStart);
        size_t dwDot = kName.find_last_of(L'.');
        if (dwDot != std::wstring::npos)
            kName.erase(dwDot);
        const std::wstring kBeside = kImage.substr(0, dwNameStart) + kName;
        kFont = kBeside + L".txt";
        kTexture = kBeside + L"_sorted.tga";
        kSimplified = kName + L"_tarsen.txt";
    }
    std::wstring kFont, kTexture, kSimplified;
};

struct SFont
{
    CGraphics_Glyph kGlyphs[Glyph_TableSize];
    CGraphics_Glyph kGlowGlyphs[Glyph_TableSize];
    float fGlowRadius = 0.0f;
};

// Copies every packed glyph image onto the texture and records its place.
int BuildTexture(RectNode* lpRects, unsigned long dwWidth, unsigned long dwHeight, CGraphics_FrameBuffer& kTexture,
                 SFont& kFont)
{
    if (kTexture.Create(dwWidth, dwHeight) != Res_Ok)
    {
        wprintf(L">>> cannot create the texture of %lu x %lu\n", dwWidth, dwHeight);
        return 0;
    }
    kTexture.Clear(FrameBuffer_ClearColor, 0, 0.0f, 0);
    for (RectNode* lpRect = lpRects; lpRect; lpRect = lpRect->lpNext)
    {
        const CGlyphData& kImage = *lpRect->lpGlyph;
        kTexture.Copy(kImage, kImage.dwLeft, kImage.dwTop, lpRect->dwWidth, lpRect->dwHeight, lpRect->x, lpRect->y);
        CGraphics_Glyph& kGlyph = (kImage.dwGlow ? kFont.kGlowGlyphs : kFont.kGlyphs)[kImage.dwCode];
        kGlyph.x = static_cast<float>(lpRect->x);
        kGlyph.y = static_cast<float>(lpRect->y);
        kGlyph.w = static_cast<float>(lpRect->dwWidth);
        kGlyph.h = static_cast<float>(lpRect->dwHeight);
        kGlyph.MapOnTexture(static_cast<float>(dwWidth), static_cast<float>(dwHeight));
    }

    // Code 0 and the space are never cut from the image: both take the size
    // of "!" (code 0 without width), at the texture's corner, unmapped.
    for (CGraphics_Glyph* lpTable : {kFont.kGlyphs, kFont.kGlowGlyphs})
    {
        const CGraphics_Glyph& kExclamation = kFont.kGlyphs[FontGen_FirstCode];
        lpTable[0].x = lpTable[0].y = 0.0f;
        lpTable[0].w = 0.0f;
        lpTable[0].h = kExclamation.h;
        lpTable[32].x = lpTable[32].y = 0.0f;
        lpTable[32].w = kExclamation.w;
        lpTable[32].h = kExclamation.h;
    }
    return 1;
}

// The font file ("addfont:" and the font's block), then the texture.
int WriteFont(const SOutputNames& kNames, const SFont& kFont, CGraphics_FrameBuffer& kTexture)
{
    wprintf(L"...writing font file: %ls\n", kNames.kFont.c_str());
    CFile_Saver kSaver;
    if (kSaver.SaveReplacing(kNames.kFont.c_str(), 0) != Res_Ok)
    {
        wprintf(L">>> failed to create font data file (%ls)\n", kNames.kFont.c_str());
        return 0;
    }
    kSaver.Write(0, L"addfont:");
    SaveGlyphTable(&kSaver, kFont.kGlyphs, kFont.fGlowRadius, kFont.kGlowGlyphs, 0);
    if (kSaver.Close() != Res_Ok)
    {
        wprintf(L">>> failed to write font data file (%ls)\n", kNames.kFont.c_str());
        return 0;
    }
    if (kTexture.SaveToFile(kNames.kTexture.c_str(), FrameBuffer_FormatTGA) != Res_Ok)
    {
        wprintf(L">>> failed to save texture: %ls\n", kNames.kTexture.c_str());
        return 0;
    }
    return 1;
}

// The simplified table: one line per code with the plain glyph's texture
// coordinates left, top, right, bottom.
int WriteSimplified(const SOutputNames& kNames, const SFont& kFont)
{
    wprintf(L"...saving simplified file: [%ls]\n", kNames.kSimplified.c_str());
    CFile_Saver kSaver;
    if (kSaver.SaveReplacing(kNames.kSimplified.c_str(), 0) == Res_Ok)
    {
        for (int n = 0; n < Glyph_TableSize; ++n)
        {
            const CGraphics_Glyph& kGlyph = kFont.kGlyphs[n];
            kSaver.Write(0, L"%d:\t%.4f\t%.4f\t%.4f\t%.4f", n, kGlyph.fLeftU, kGlyph.fTopV, kGlyph.fRightU,
                         kGlyph.fBottomV);
        }
        if (kSaver.Close() == Res_Ok)
            return 1;
    }
    wprintf(L">>> failed to write simplified file: %ls\n", kNames.kSimplified.c_str());
    return 0;
}

// Everything after the switches; 1 when every file was written.
int Compile(const wchar_t* lpImageName, const SFontGenOptions& kOptions)
{
    CGraphics_FrameBuffer kImage;
    if (!LoadImage(lpImageName, kImage))
        return 0;
    int bOk = ApplyOutline(kImage, kOptions) == Res_Ok;
    wprintf(L"\n...texture dimensions: %lu x %lu\n\n", kImage.GetWidth(), kImage.GetHeight());

    TFactory<CGlyphData> kGlyphPool;
    TFactory<CSort_Rect> kRectPool;
    GlyphNode* lpGlyphs = nullptr;
    GlyphNode* lpTable[FontGen_NumCodes];
    RectNode* lpRects = nullptr;
    unsigned long dwWidth = 0, dwHeight = 0;
    SFont kFont;
    CGraphics_FrameBuffer kTexture;
    int bBuilt = 0;
    if (CutGlyphStrips(kImage, kGlyphPool, lpGlyphs, lpTable) == Res_Ok)
    {
        if (!lpGlyphs)
            wprintf(L">>> no glyph found in the image: %ls has no pixel with alpha above 0\n", lpImageName);
        else if (CreateGlowImages(kGlyphPool, lpGlyphs, kOptions) == Res_Ok)
        {
            lpRects = BuildSortList(lpGlyphs, kRectPool);
            kFont.fGlowRadius = static_cast<float>(kOptions.dwGlowRadius);
            bBuilt = PackIntoTexture(lpRects, dwWidth, dwHeight) == Res_Ok &&
                     BuildTexture(lpRects, dwWidth, dwHeight, kTexture, kFont);
        }
    }
    ReleaseChain(kRectPool, lpRects);
    ReleaseChain(kGlyphPool, lpGlyphs);
    if (!bBuilt)
        return 0;

    const SOutputNames kNames(lpImageName);
    bOk &= WriteFont(kNames, kFont, kTexture);
    if (kOptions.dwFlags & FontGen_Simplified)
        bOk &= WriteSimplified(kNames, kFont);
    return bOk;
}

int Run(int argc, wchar_t** argv)
{
    PrintUsage();
    if (argc < 2)
        return 0;
    const wchar_t* lpImageName = argv[1];
    if (wcslen(lpImageName) > MaxNameLength)
    {
        wprintf(L">>> the image name is longer than %lu characters\n", MaxNameLength);
        return 1;
    }
    wprintf(L"font to compile: %ls\n\n", lpImageName);
    SFontGenOptions kOptions;
    int bOk = ReadFlags(argc, argv, kOptions);
    wprintf(L"\n%ls\n", Rule);
    bOk &= Compile(lpImageName, kOptions);
    return bOk ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t** argv) { return RunConsoleProgram(Run, argc, argv); }
