// The image library over stb_image: files read whole, decoded in memory,
// TGA written by our own writer.
#include "devil_images.h"
#include "devil_images_test.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwctype>
#include <map>
#include <new>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PSD
#define STBI_ONLY_TGA
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_MAX_DIMENSIONS 16384
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "devil_psd.h"

namespace
{
const unsigned long long MaxPixelBytes = 256ull << 20;
const unsigned int MaxSide = 16384;
// A file larger than any image the caps admit is not read at all.
const long long MaxFileBytes = 1ll << 30;

struct SImage
{
    unsigned int w = 0, h = 0;
    std::vector<unsigned char> kPixels; // RGBA, top row first
};

struct SState
{
    std::map<unsigned int, SImage> kImages;
    unsigned int uNextName = 1;
    unsigned int uBound = 0;
    bool bFailNextSave = false;
};

SState& State()
{
    static SState kState;
    return kState;
}

SImage* Bound()
{
    SState& s = State();
    auto it = s.kImages.find(s.uBound);
    return it == s.kImages.end() ? nullptr : &it->second;
}

bool ReadWholeFile(const wchar_t* lpPath, std::vector<unsigned char>* lpBytes)
{
    FILE* f = _wfopen(lpPath, L"rb");
    if (!f)
        return false;
    bool bOk = _fseeki64(f, 0, SEEK_END) == 0;
    const long long llSize = bOk ? _ftelli64(f) : -1;
    bOk = bOk && llSize > 0 && llSize <= MaxFileBytes && _fseeki64(f, 0, SEEK_SET) == 0;
    if (bOk)
    {
        try
        {
            lpBytes->resize(static_cast<size_t>(llSize));
        }
        catch (const std::bad_alloc&)
        {
            bOk = false;
        }
    }
    bOk = bOk && fread(lpBytes->data(), 1, lpBytes->size(), f) == lpBytes->size();
    fclose(f);
    return bOk;
}

bool SizeAllowed(unsigned long long w, unsigned long long h)
{
    return w && h && w <= MaxSide && h <= MaxSide && w * h * 4 <= MaxPixelBytes;
}

// stb's decode into 8-bit RGBA after a header check of the size.
bool DecodeWithStb(const std::vector<unsigned char>& kBytes, SImage* lpOut)
{
    if (kBytes.size() > 0x7FFFFFFF)
        return false;
    const int iLength = static_cast<int>(kBytes.size());
    int w = 0, h = 0, n = 0;
    if (!stbi_info_from_memory(kBytes.data(), iLength, &w, &h, &n) || !SizeAllowed(w, h))
        return false;
    unsigned char* lpPixels = stbi_load_from_memory(kBytes.data(), iLength, &w, &h, &n, 4);
    if (!lpPixels)
        return false;
    bool bOk = SizeAllowed(w, h);
    if (bOk)
    {
        lpOut->w = static_cast<unsigned int>(w);
        lpOut->h = static_cast<unsigned int>(h);
        lpOut->kPixels.assign(lpPixels, lpPixels + static_cast<size_t>(w) * h * 4);
    }
    stbi_image_free(lpPixels);
    return bOk;
}

bool HasTgaExtension(const wchar_t* lpPath)
{
    const size_t n = wcslen(lpPath);
    if (n < 4)
        return false;
    const wchar_t* e = lpPath + n - 4;
    return e[0] == L'.' && towlower(e[1]) == L't' && towlower(e[2]) == L'g' && towlower(e[3]) == L'a';
}

// Uncompressed 32-bit TGA, 8 alpha bits, rows from the top.
std::vector<unsigned char> EncodeTga(const SImage& kImage)
{
    std::vector<unsigned char> k(18 + kImage.kPixels.size());
    k[2] = 2;
    k[12] = static_cast<unsigned char>(kImage.w & 0xFF);
    k[13] = static_cast<unsigned char>(kImage.w >> 8);
    k[14] = static_cast<unsigned char>(kImage.h & 0xFF);
    k[15] = static_cast<unsigned char>(kImage.h >> 8);
    k[16] = 32;
    k[17] = 0x28;
    for (size_t i = 0; i < kImage.kPixels.size(); i += 4)
    {
        k[18 + i] = kImage.kPixels[i + 2];
        k[18 + i + 1] = kImage.kPixels[i + 1];
        k[18 + i + 2] = kImage.kPixels[i];
        k[18 + i + 3] = kImage.kPixels[i + 3];
    }
    return k;
}
} // namespace

void ilInit() { State(); }

void ilGenImages(int iCount, unsigned int* lpNames)
{
    if (!lpNames)
        return;
    SState& s = State();
    for (int i = 0; i < iCount; ++i)
    {
        lpNames[i] = s.uNextName++;
        s.kImages[lpNames[i]];
    }
}

void ilBindImage(unsigned int uName) { State().uBound = State().kImages.count(uName) ? uName : 0; }

bool ilLoadImage(const wchar_t* lpPath)
{
    SImage* lpImage = Bound();
    std::vector<unsigned char> kBytes;
    if (!lpImage || !lpPath || !ReadWholeFile(lpPath, &kBytes))
        return false;
    SImage kNew;
    // stb reads RGB PSDs except 16-bit RLE ones; grey and 16-bit RLE files
    // go through our own reader of the composited image.
    const bool bOwnPsd = PsdNeedsOwnDecoder(kBytes.data(), kBytes.size());
    const bool bOk =
        bOwnPsd ? PsdDecode(kBytes.data(), kBytes.size(), MaxSide, MaxPixelBytes, &kNew.w, &kNew.h, &kNew.kPixels)
                : DecodeWithStb(kBytes, &kNew);
    if (!bOk)
        return false;
    *lpImage = std::move(kNew);
    return true;
}

bool ilSaveImage(const wchar_t* lpPath)
{
    const SImage* lpImage = Bound();
    if (!lpImage || !lpPath || lpImage->kPixels.empty() || !HasTgaExtension(lpPath) || lpImage->w > 0xFFFF ||
        lpImage->h > 0xFFFF)
        return false;
    const std::vector<unsigned char> kFile = EncodeTga(*lpImage);
    HANDLE h = CreateFileW(lpPath, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD dwWritten = 0;
    bool bOk =
        WriteFile(h, kFile.data(), static_cast<DWORD>(kFile.size()), &dwWritten, nullptr) && dwWritten == kFile.size();
    if (State().bFailNextSave)
    {
        State().bFailNextSave = false;
        bOk = false;
    }
    CloseHandle(h);
    if (!bOk)
        DeleteFileW(lpPath);
    return bOk;
}

void ilDeleteImages(int iCount, const unsigned int* lpNames)
{
    if (!lpNames)
        return;
    SState& s = State();
    for (int i = 0; i < iCount; ++i)
    {
        s.kImages.erase(lpNames[i]);
        if (s.uBound == lpNames[i])
            s.uBound = 0;
    }
}

unsigned int DevilTestLiveImages() { return static_cast<unsigned int>(State().kImages.size()); }

const unsigned char* DevilTestPixels(unsigned int* lpWidth, unsigned int* lpHeight)
{
    const SImage* lpImage = Bound();
    const bool bAny = lpImage && !lpImage->kPixels.empty();
    if (lpWidth)
        *lpWidth = bAny ? lpImage->w : 0;
    if (lpHeight)
        *lpHeight = bAny ? lpImage->h : 0;
    return bAny ? lpImage->kPixels.data() : nullptr;
}

void DevilTestFailNextSave() { State().bFailNextSave = true; }
