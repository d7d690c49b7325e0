// One screen mode: width, height, bits per pixel and refresh rate.
#pragma once

#include "core_api.h"

class CFile_Saver;

class CORE_API CGraphics_DisplayMode
{
public:
    unsigned long GetWidth() const { return m_dwWidth; }
    Result SetWidth(unsigned long dwWidth)
    {
        m_dwWidth = dwWidth;
        return Res_Ok;
    }
    unsigned long GetHeight() const { return m_dwHeight; }
    Result SetHeight(unsigned long dwHeight)
    {
        m_dwHeight = dwHeight;
        return Res_Ok;
    }
    unsigned long GetBpp() const { return m_dwBpp; }
    Result SetBpp(unsigned long dwBpp)
    {
        m_dwBpp = dwBpp;
        return Res_Ok;
    }
    unsigned long GetRefreshRate() const { return m_dwRefreshRate; }
    Result SetRefreshRate(unsigned long dwRate)
    {
        m_dwRefreshRate = dwRate;
        return Res_Ok;
    }

    // Writes the mode into an HTML log, in a table of its own when dTable
    // is 1.
    Result WriteInfo(const wchar_t* lpTitle, CFile_Saver* lpSaver, int dTable) const;

    unsigned long m_dwWidth;
    unsigned long m_dwHeight;
    unsigned long m_dwBpp;
    unsigned long m_dwRefreshRate;
};
