// The image library the editor's plug-ins use to read artists' images and
// write textures: six calls over numbered images, one of them bound.
//
// - ilInit prepares the library; calling it again does no harm.
// - ilGenImages writes iCount fresh, non-zero image names (never reused in
//   the process); each image starts empty.
// - ilBindImage makes an image current; the calls below work on it. A name
//   that was never generated (or was deleted) binds nothing.
// - ilLoadImage reads a PSD (the composited image, 8 or 16 bits per channel,
//   raw or RLE), TGA, PNG, JPG or BMP file into the bound image as 8-bit
//   RGBA. Sizes above 16384 pixels a side or 256 MiB of pixels are refused
//   from the header, before anything is decoded; a PSD whose image data is
//   cut short is refused. A failed load answers false and keeps the image's
//   previous pixels.
// - ilSaveImage writes the bound image by the path's extension; only ".tga"
//   (any letter case): uncompressed, 32 bits with 8 alpha bits, top-left
//   origin. It never replaces a file: an existing file, an empty image,
//   another extension or a failed write answer false.
// - ilDeleteImages frees the named images; a deleted bound image unbinds.
//
// The state is process-wide and not locked: use the library from one
// thread only (the editor's main thread). The buffer a file is read into
// stays for the next load (one file of up to 64 MiB is held that way).
#pragma once

void ilInit();
void ilGenImages(int iCount, unsigned int* lpNames);
void ilBindImage(unsigned int uName);
bool ilLoadImage(const wchar_t* lpPath);
bool ilSaveImage(const wchar_t* lpPath);
void ilDeleteImages(int iCount, const unsigned int* lpNames);
