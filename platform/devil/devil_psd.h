// Our reader of a PSD file's composited image, for the files stb_image does
// not read: grey images and 16-bit RLE ones.
#pragma once

#include <cstddef>
#include <vector>

// True for a PSD file in grey mode, or in RGB mode with 16 bits and RLE.
bool PsdNeedsOwnDecoder(const unsigned char* lpBytes, size_t dwSize);
// True for a PSD file whose image data (all channels, raw or by the
// PackBits row counts) is shorter than its header and row counts say; false
// for a whole one and for anything that is not a PSD.
bool PsdIsCutShort(const unsigned char* lpBytes, size_t dwSize);
// The composited image as 8-bit RGBA (grey copied into red, green and
// blue; a second grey channel or a fourth RGB channel is alpha, else 255).
// False for a damaged file or a size above the caps, checked before any
// pixel memory is taken.
bool PsdDecode(const unsigned char* lpBytes, size_t dwSize, unsigned int uMaxSide, unsigned long long uMaxBytes,
               unsigned int* lpWidth, unsigned int* lpHeight, std::vector<unsigned char>* lpPixels);
