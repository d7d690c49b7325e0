// The image library over stb_image: files read whole, decoded in memory,
// TGA written by our own writer.
#include "devil_images.h"
#include "devil_images_test.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <map>
#include <memory>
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
// The read buffer is kept for the next load up to this size: fresh pages for
// every file cost more under the emulated system than reading the file.
const size_t KeptReadBytes = 64u << 20;

// Pixel blocks come from malloc (stb's and ours alike) and are kept as
// decoded, without a copy.
struct SFree
{
    void operator()(unsigned char* p) const { free(p); }
};
typedef std::unique_ptr<unsigned char, SFree> CPixels;

struct SImage
{
    unsigned int w = 0, h = 0;
    CPixels kPixels; // RGBA, top row first; null when empty
    size_t Bytes() const { return static_cast<size_t>(w) * h * 4; }
};

// The whole file, in the state's read buffer (valid until the next read).
struct SFile
{
    const unsigned char* lpBytes = nullptr;
    size_t dwSize = 0;
};

// Bytes of the last file read, not zero-filled first; grown as needed.
struct SReadBuffer
{
    std::unique_ptr<unsigned char[]> kBytes;
    size_t dwCapacity = 0;

    unsigned char* Reserve(size_t n)
    {
        if (n > dwCapacity)
        {
            kBytes.reset();
            dwCapacity = 0;
            kBytes.reset(new (std::nothrow) unsigned char[n]);
            dwCapacity = kBytes ? n : 0;
        }
        return kBytes.get();
    }
    // A very large file's buffer is not held after its load.
    void Trim()
    {
        if (dwCapacity > KeptReadBytes)
        {
            kBytes.reset();
            dwCapacity = 0;
        }
    }
};

struct SState
{
    std::map<unsigned int, SImage> kImages;
    unsigned int uNextName = 1;
    unsigned int uBound = 0;
    bool bFailNextSave = false;
    SReadBuffer kRead;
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

bool ReadWholeFile(const wchar_t* lpPath, SReadBuffer& kBuffer, SFile* lpFile)
{
    FILE* f = _wfopen(lpPath, L"rb");
    if (!f)
        return false;
    bool bOk = _fseeki64(f, 0, SEEK_END) == 0;
    const long long llSize = bOk ? _ftelli64(f) : -1;
    bOk = bOk && llSize > 0 && llSize <= MaxFileBytes && _fseeki64(f, 0, SEEK_SET) == 0;
    if (bOk)
    {
        const size_t dwSize = static_cast<size_t>(llSize);
        unsigned char* lpBytes = kBuffer.Reserve(dwSize);
        bOk = lpBytes && fread(lpBytes, 1, dwSize, f) == dwSize;
        lpFile->lpBytes = bOk ? lpBytes : nullptr;
        lpFile->dwSize = bOk ? dwSize : 0;
    }
    fclose(f);
    return bOk;
}

bool SizeAllowed(unsigned long long w, unsigned long long h)
{
    return w && h && w <= MaxSide && h <= MaxSide && w * h * 4 <= MaxPixelBytes;
}

// stb's decode into 8-bit RGBA after a header check of the size.
bool DecodeWithStb(const SFile& kFile, SImage* lpOut)
{
    if (kFile.dwSize > 0x7FFFFFFF)
        return false;
    const int iLength = static_cast<int>(kFile.dwSize);
    int w = 0, h = 0, n = 0;
    if (!stbi_info_from_memory(kFile.lpBytes, iLength, &w, &h, &n) || !SizeAllowed(w, h))
        return false;
    CPixels kPixels(stbi_load_from_memory(kFile.lpBytes, iLength, &w, &h, &n, 4));
    if (!kPixels || !SizeAllowed(w, h))
        return false;
    lpOut->w = static_cast<unsigned int>(w);
    lpOut->h = static_cast<unsigned int>(h);
    lpOut->kPixels = std::move(kPixels);
    return true;
}

bool DecodeOwnPsd(const SFile& kFile, SImage* lpOut)
{
    std::vector<unsigned char> kPixels;
    unsigned int w = 0, h = 0;
    if (!PsdDecode(kFile.lpBytes, kFile.dwSize, MaxSide, MaxPixelBytes, &w, &h, &kPixels))
        return false;
    CPixels kBlock(static_cast<unsigned char*>(malloc(kPixels.size())));
    if (!kBlock)
        return false;
    memcpy(kBlock.get(), kPixels.data(), kPixels.size());
    lpOut->w = w;
    lpOut->h = h;
    lpOut->kPixels = std::move(kBlock);
    return true;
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
// The 18-byte header and the pixels as BGRA, written in blocks so that no
// second copy of a large image is made; false when a write fails.
bool WriteTga(HANDLE h, const SImage& kImage)
{
    unsigned char kHeader[18] = {0, 0, 2};
    kHeader[12] = static_cast<unsigned char>(kImage.w & 0xFF);
    kHeader[13] = static_cast<unsigned char>(kImage.w >> 8);
    kHeader[14] = static_cast<unsigned char>(kImage.h & 0xFF);
    kHeader[15] = static_cast<unsigned char>(kImage.h >> 8);
    kHeader[16] = 32;
    kHeader[17] = 0x28;
    DWORD dwWritten = 0;
    if (!WriteFile(h, kHeader, sizeof(kHeader), &dwWritten, nullptr) || dwWritten != sizeof(kHeader))
        return false;
    const unsigned char* p = kImage.kPixels.get();
    const size_t dwBytes = kImage.Bytes();
    const size_t dwBlock = 1 << 20;
    std::vector<unsigned char> k(std::min(dwBlock, dwBytes));
    for (size_t dwDone = 0; dwDone < dwBytes; dwDone += k.size())
    {
        const size_t n = std::min(k.size(), dwBytes - dwDone);
        const unsigned char* q = p + dwDone;
        for (size_t i = 0; i < n; i += 4)
        {
            k[i] = q[i + 2];
            k[i + 1] = q[i + 1];
            k[i + 2] = q[i];
            k[i + 3] = q[i + 3];
        }
        if (!WriteFile(h, k.data(), static_cast<DWORD>(n), &dwWritten, nullptr) || dwWritten != n)
            return false;
    }
    return true;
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

namespace
{
// The file's pixels into kNew; false when it cannot be read or decoded.
bool LoadFile(const wchar_t* lpPath, SReadBuffer& kBuffer, SImage* lpNew)
{
    SFile kFile;
    if (!ReadWholeFile(lpPath, kBuffer, &kFile))
        return false;
    // stb would fill the missing end of a PSD with black and succeed.
    if (PsdIsCutShort(kFile.lpBytes, kFile.dwSize))
        return false;
    // stb reads RGB PSDs except 16-bit RLE ones; grey and 16-bit RLE files
    // go through our own reader of the composited image.
    return PsdNeedsOwnDecoder(kFile.lpBytes, kFile.dwSize) ? DecodeOwnPsd(kFile, lpNew) : DecodeWithStb(kFile, lpNew);
}
} // namespace

bool ilLoadImage(const wchar_t* lpPath)
{
    SImage* lpImage = Bound();
    if (!lpImage || !lpPath)
        return false;
    SImage kNew;
    SReadBuffer& kBuffer = State().kRead;
    const bool bOk = LoadFile(lpPath, kBuffer, &kNew);
    kBuffer.Trim();
    if (!bOk)
        return false;
    *lpImage = std::move(kNew);
    return true;
}

bool ilSaveImage(const wchar_t* lpPath)
{
    const SImage* lpImage = Bound();
    if (!lpImage || !lpPath || !lpImage->kPixels || !HasTgaExtension(lpPath) || lpImage->w > 0xFFFF ||
        lpImage->h > 0xFFFF)
        return false;
    HANDLE h = CreateFileW(lpPath, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool bOk = WriteTga(h, *lpImage);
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
    const bool bAny = lpImage && lpImage->kPixels;
    if (lpWidth)
        *lpWidth = bAny ? lpImage->w : 0;
    if (lpHeight)
        *lpHeight = bAny ? lpImage->h : 0;
    return bAny ? lpImage->kPixels.get() : nullptr;
}

void DevilTestFailNextSave() { State().bFailNextSave = true; }
