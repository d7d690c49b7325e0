// Software frame buffer: colour, depth and stencil planes in main memory,
// simple drawing, per-channel filters, and image files (TGA, DDS, the
// Photoshop header, and TGA files too large to hold in memory).
#pragma once

#include "core_api.h"
#include "core_math_vector.h"
#include "core_templates.h"

class CFile_Parser;
class CFile_Saver;

enum
{
    FrameBuffer_FormatTGA = 0,
    FrameBuffer_FormatPSD = 1,
    FrameBuffer_FormatDDS = 2,
    FrameBuffer_ClearColor = 1,
    FrameBuffer_ClearDepth = 2,
    FrameBuffer_ClearStencil = 4,
    FrameBuffer_FilterNone = 25,
    FrameBuffer_FilterIdentity = 0xFFFFFFFF
};

// A 5 x 5 convolution kernel, row by row, with bias and scale.
class CORE_API CGraphics_FilterMatrix
{
public:
    CGraphics_FilterMatrix() { Default(); }

    Result Default();
    // The kernel of a numbered filter (0 to 24, or the all-ones identity);
    // other numbers leave the kernel as it is.
    Result CreateFilter(unsigned long dwFilter);

    float fWeights[25];
    float fBias;
    float fScale;
};

class CORE_API CGraphics_FrameBuffer
{
public:
    CGraphics_FrameBuffer();
    ~CGraphics_FrameBuffer();
    CGraphics_FrameBuffer(const CGraphics_FrameBuffer&) = delete;
    CGraphics_FrameBuffer& operator=(const CGraphics_FrameBuffer&) = delete;

    Result Create(unsigned long dwWidth, unsigned long dwHeight);
    Result Destroy();
    unsigned long GetWidth() const { return kColor.GetWidth(); }
    unsigned long GetHeight() const { return kColor.GetHeight(); }
    void* GetColorAddress() { return kColor.GetData(0, 0); }
    void* GetDepthAddress() { return kDepth.GetData(0, 0); }
    void* GetStencilAddress() { return kStencil.GetData(0, 0); }

    Result SetColor(unsigned long x, unsigned long y, unsigned long dwColor);
    unsigned long GetColor(unsigned long x, unsigned long y) const;
    Result SetZ(unsigned long x, unsigned long y, float fDepth);
    float GetZ(unsigned long x, unsigned long y) const;
    Result SetStencil(unsigned long x, unsigned long y, unsigned long dwValue);
    unsigned long GetStencil(unsigned long x, unsigned long y) const;
    Result Clear(unsigned long dwFlags, unsigned long dwColor, float fDepth, unsigned long dwStencil);

    Result SetClipArea(const TRectangle<int>& kArea);
    Result RemoveClipArea();
    const TRectangle<int>& GetClipArea() const { return kClipArea; }
    Result Copy(const CGraphics_FrameBuffer& kSource, unsigned long dwSourceX, unsigned long dwSourceY,
                unsigned long dwWidth, unsigned long dwHeight, unsigned long dwTargetX, unsigned long dwTargetY);

    Result DrawRectangle(const TRectangle<int>& kRect, unsigned long dwColor);
    Result DrawLine(CMath_Vector3 kStart, CMath_Vector3 kEnd, unsigned long dwColor);
    // Fills with 0x00FF0000, straight into the plane (no clip area); only
    // triangles whose corners run counter-clockwise on screen are filled.
    Result DrawPrimitive(CMath_Vector3 kA, CMath_Vector3 kB, CMath_Vector3 kC);
    Result DrawChartBackground(const TRectangle<int>& kRect, int dwInsetX, int dwInsetY, unsigned long dwColor1,
                               unsigned long dwColor2, unsigned long dwLineColor);
    Result DrawChartData(const TRectangle<int>& kRect, int dwGap, int dwBarWidth, const unsigned long* lpColors,
                         unsigned long dwLineColor, const float* lpValues, unsigned long dwCount);

    Result Filter(unsigned long dwAlpha, unsigned long dwRed, unsigned long dwGreen, unsigned long dwBlue);
    Result Filter(unsigned long dwFilter) { return Filter(dwFilter, dwFilter, dwFilter, dwFilter); }

    Result LoadFile(const wchar_t* lpFileName, unsigned long dwFormat);
    Result LoadFromParser(CFile_Parser& kParser, unsigned long dwFormat);
    // Res_Error for an empty buffer and when the file cannot be written.
    Result SaveToFile(const wchar_t* lpFileName, unsigned long dwFormat);
    // Res_Error when the file cannot be written or its size does not fit a
    // TGA (16-bit sides).
    Result CreateLargeImageFile(const wchar_t* lpFileName, unsigned long dwFormat, unsigned long dwWidth,
                                unsigned long dwHeight);
    // Writes the buffer into such a file at (x, y), in place, clipped at the
    // file's right and bottom edges. Res_Error, with a log line and the file
    // untouched, for a file of another kind (not an uncompressed 32-bit TGA
    // stored from the top, an identification field or colour map, pixels
    // past its end) and for a place outside the image.
    Result CopyToLargeImageFile(const wchar_t* lpFileName, unsigned long dwFormat, unsigned long x, unsigned long y);

    Result WriteInfo(const wchar_t* lpTitle, CFile_Saver* lpSaver, int bTable);

private:
    Result LoadTGA(CFile_Parser& kParser);
    Result LoadPSD(CFile_Parser& kParser);
    Result SaveTGA(const wchar_t* lpFileName);
    Result SaveDDS(const wchar_t* lpFileName);

    TMatrix<unsigned long> kColor;
    TMatrix<float> kDepth;
    TMatrix<unsigned long> kStencil;
    TRectangle<int> kClipArea;
};
