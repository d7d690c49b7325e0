// The composited image of a PSD file: header, three skipped sections, then
// one plane per channel, raw or PackBits per row.
#include "devil_psd.h"

#include <cstring>

namespace
{
// Answers questions about a PSD held in memory and decodes its merged image to 8-bit RGBA. A
// bounds-checked cursor walks the big-endian bytes; once a read runs past the end its failure flag
// stays set, so a caller can read several fields and test the flag once. Each public function
// starts its own cursor at byte 0, parses the header and, where it needs the image data, skips
// three length-prefixed sections to reach the compression word. The decoder then fills one plane
// per channel and interleaves the planes.
class CReader
{
public:
    CReader(const unsigned char* p, size_t n) : lpBytes(p), dwSize(n) {}
    // The position is subtracted from the size, not added to n, so a huge length from the file
    // cannot wrap round: with 100 bytes and the position at 90, n may be at most 10.
    bool Has(size_t n) const { return dwPos <= dwSize && n <= dwSize - dwPos; }
    unsigned int U16()
    {
        if (!Has(2))
            return bFailed = true, 0;
        const unsigned int v = (lpBytes[dwPos] << 8) | lpBytes[dwPos + 1];
        dwPos += 2;
        return v;
    }
    unsigned int U32()
    {
        // The high half is read in its own statement because C++ does not fix the order in which
        // the two sides of | are evaluated.
        const unsigned int hi = U16();
        return (hi << 16) | U16();
    }
    void Skip(size_t n)
    {
        if (!Has(n))
            bFailed = true, dwPos = dwSize;
        else
            dwPos += n;
    }
    const unsigned char* Here() const { return lpBytes + dwPos; }
    size_t Left() const { return dwPos <= dwSize ? dwSize - dwPos : 0; }
    bool bFailed = false;

private:
    const unsigned char* lpBytes;
    size_t dwSize;
    size_t dwPos = 0;
};

struct SHeader
{
    unsigned int uChannels = 0, uHeight = 0, uWidth = 0, uDepth = 0, uMode = 0;
};

bool ReadHeader(CReader& r, SHeader* h)
{
    if (!r.Has(4) || memcmp(r.Here(), "8BPS", 4) != 0)
        return false;
    r.Skip(4);
    if (r.U16() != 1)
        return false;
    r.Skip(6);
    h->uChannels = r.U16();
    h->uHeight = r.U32();
    h->uWidth = r.U32();
    h->uDepth = r.U16();
    h->uMode = r.U16();
    return !r.bFailed;
}

// One row of PackBits into exactly dwCount bytes; false when the data ends
// early or runs past the row.
bool UnpackRow(const unsigned char* lpIn, size_t dwIn, unsigned char* lpOut, size_t dwCount)
{
    size_t i = 0, o = 0;
    while (o < dwCount)
    {
        if (i >= dwIn)
            return false;
        const int n = static_cast<signed char>(lpIn[i++]);
        if (n >= 0)
        {
            const size_t k = static_cast<size_t>(n) + 1;
            if (k > dwIn - i || k > dwCount - o)
                return false;
            memcpy(lpOut + o, lpIn + i, k);
            i += k, o += k;
        }
        else if (n != -128)
        {
            // A negative control byte repeats the next byte 1 - n times: 0xFE is -2 and gives 3
            // copies. The value -128 is skipped without output.
            const size_t k = static_cast<size_t>(1 - n);
            if (i >= dwIn || k > dwCount - o)
                return false;
            memset(lpOut + o, lpIn[i++], k);
            o += k;
        }
    }
    return true;
}

// The planes of the channels used (at most 4), each dwPlane bytes.
bool ReadPlanes(CReader& r, const SHeader& h, unsigned int uUsed, size_t dwRowBytes,
                std::vector<std::vector<unsigned char>>* lpPlanes)
{
    const unsigned int uCompression = r.U16();
    if (r.bFailed || uCompression > 1)
        return false;
    const size_t dwPlane = dwRowBytes * h.uHeight;
    lpPlanes->assign(uUsed, std::vector<unsigned char>());
    if (uCompression == 0)
    {
        if (!r.Has(dwPlane * uUsed))
            return false;
        for (unsigned int c = 0; c < uUsed; ++c, r.Skip(dwPlane))
            (*lpPlanes)[c].assign(r.Here(), r.Here() + dwPlane);
        return true;
    }
    // The row counts cover all channels in the file, also those not used, and must be read past
    // before the first packed row: 5 channels of 8 rows take 40 counts, 80 bytes.
    const size_t dwRows = static_cast<size_t>(h.uChannels) * h.uHeight;
    if (!r.Has(dwRows * 2))
        return false;
    std::vector<unsigned int> kCounts(dwRows);
    for (unsigned int& u : kCounts)
        u = r.U16();
    for (unsigned int c = 0; c < uUsed; ++c)
    {
        (*lpPlanes)[c].resize(dwPlane);
        for (unsigned int y = 0; y < h.uHeight; ++y)
        {
            const unsigned int uBytes = kCounts[static_cast<size_t>(c) * h.uHeight + y];
            if (!r.Has(uBytes) || !UnpackRow(r.Here(), uBytes, (*lpPlanes)[c].data() + y * dwRowBytes, dwRowBytes))
                return false;
            // Moves by the stored count, not by what UnpackRow consumed, so spare bytes at a row's
            // end do not shift the next row.
            r.Skip(uBytes);
        }
    }
    return true;
}
} // namespace

bool PsdNeedsOwnDecoder(const unsigned char* lpBytes, size_t dwSize)
{
    CReader r(lpBytes, dwSize);
    SHeader h;
    if (!ReadHeader(r, &h))
        return false;
    if (h.uMode == 1)
        return true;
    if (h.uMode != 3 || h.uDepth != 16)
        return false;
    for (int i = 0; i < 3; ++i)
        r.Skip(r.U32());
    return !r.bFailed && r.U16() == 1;
}

bool PsdIsCutShort(const unsigned char* lpBytes, size_t dwSize)
{
    CReader r(lpBytes, dwSize);
    SHeader h;
    if (!ReadHeader(r, &h))
        return false;
    for (int i = 0; i < 3; ++i)
        r.Skip(r.U32());
    const unsigned int uCompression = r.U16();
    if (r.bFailed)
        return true;
    const unsigned long long qwRows = static_cast<unsigned long long>(h.uChannels) * h.uHeight;
    if (!qwRows)
        return false;
    if (uCompression == 0)
    {
        const unsigned long long qwRowBytes = (static_cast<unsigned long long>(h.uWidth) * h.uDepth + 7) / 8;
        // Dividing avoids a product that could overflow. With 24 rows of 16 bytes, 383 bytes left
        // give 15 and the file is short; 384 give 16 and it is whole.
        return qwRowBytes > r.Left() / qwRows;
    }
    if (uCompression != 1)
        return false;
    // The count table takes 2 bytes a row; this check also bounds the loop below by the file's
    // size.
    if (qwRows > r.Left() / 2)
        return true;
    unsigned long long qwPacked = 0;
    for (unsigned long long i = 0; i < qwRows; ++i)
        qwPacked += r.U16();
    return qwPacked > r.Left();
}

bool PsdDecode(const unsigned char* lpBytes, size_t dwSize, unsigned int uMaxSide, unsigned long long uMaxBytes,
               unsigned int* lpWidth, unsigned int* lpHeight, std::vector<unsigned char>* lpPixels)
{
    CReader r(lpBytes, dwSize);
    SHeader h;
    if (!ReadHeader(r, &h) || (h.uMode != 1 && h.uMode != 3) || (h.uDepth != 8 && h.uDepth != 16))
        return false;
    const unsigned int uColour = h.uMode == 1 ? 1 : 3;
    if (h.uChannels < uColour || h.uChannels > 56 || !h.uWidth || !h.uHeight || h.uWidth > uMaxSide ||
        h.uHeight > uMaxSide || 4ull * h.uWidth * h.uHeight > uMaxBytes)
        return false;
    for (int i = 0; i < 3; ++i)
        r.Skip(r.U32());
    if (r.bFailed)
        return false;
    // The first channel after the colours is alpha and later ones are ignored: RGB with 5 channels
    // uses 4, grey with 2 uses both.
    const unsigned int uUsed = h.uChannels > uColour ? uColour + 1 : uColour;
    const unsigned int uSample = h.uDepth / 8;
    // Decoding goes into local planes first, so each false answer comes before an output has been
    // written.
    std::vector<std::vector<unsigned char>> kPlanes;
    if (!ReadPlanes(r, h, uUsed, static_cast<size_t>(h.uWidth) * uSample, &kPlanes))
        return false;
    const size_t dwPixels = static_cast<size_t>(h.uWidth) * h.uHeight;
    lpPixels->assign(dwPixels * 4, 255);
    for (size_t i = 0; i < dwPixels; ++i)
    {
        unsigned char* p = lpPixels->data() + i * 4;
        // 16-bit samples are big-endian: the high byte comes first.
        for (unsigned int c = 0; c < 3; ++c)
            p[c] = kPlanes[uColour == 1 ? 0 : c][i * uSample];
        if (uUsed > uColour)
            p[3] = kPlanes[uColour][i * uSample];
    }
    *lpWidth = h.uWidth;
    *lpHeight = h.uHeight;
    return true;
}
