// TMatrix: a heap-allocated two-dimensional array, row after row.
// TRectangle: an axis-aligned rectangle by corner and size.
#pragma once

#include "core_api.h"
// Up to the system layer: containers count their allocations.
#include "core_system_memory.h"

#include <cstddef>

#include <new>
#include <type_traits>

// Included from core_templates.h, which defines the tracking macros.

template <class T> class TMatrix
{
public:
    TMatrix() : lpData(nullptr), dwWidth(0), dwHeight(0) {}
    ~TMatrix() { Destroy(); }
    TMatrix(const TMatrix&) = delete;
    TMatrix& operator=(const TMatrix&) = delete;

    // Elements are not cleared. Res_Error and an empty matrix when the
    // block cannot be allocated.
    Result Create(unsigned long dwNewWidth, unsigned long dwNewHeight)
    {
        Destroy();
        unsigned long long qwCount = static_cast<unsigned long long>(dwNewWidth) * dwNewHeight;
        if (qwCount > 0xFFFFFFFFull / sizeof(T))
            return Res_Error;
        if (qwCount)
        {
            if constexpr (std::is_trivially_default_constructible<T>::value)
                lpData = static_cast<T*>(::operator new(sizeof(T) * static_cast<size_t>(qwCount), std::nothrow));
            else
                lpData = new (std::nothrow) T[static_cast<size_t>(qwCount)];
            if (!lpData)
                return Res_Error;
            CORE_TEMPLATES_TRACK(lpData, sizeof(T) * qwCount);
        }
        dwWidth = dwNewWidth;
        dwHeight = dwNewHeight;
        return Res_Ok;
    }

    Result Destroy()
    {
        if (lpData)
        {
            CORE_TEMPLATES_UNTRACK(lpData);
            if constexpr (std::is_trivially_default_constructible<T>::value)
                ::operator delete(lpData);
            else
                delete[] lpData;
        }
        lpData = nullptr;
        dwWidth = dwHeight = 0;
        return Res_Ok;
    }

    T* GetData(unsigned long x, unsigned long y)
    {
        return x < dwWidth && y < dwHeight ? &lpData[x + static_cast<size_t>(y) * dwWidth] : nullptr;
    }
    const T* GetData(unsigned long x, unsigned long y) const
    {
        return x < dwWidth && y < dwHeight ? &lpData[x + static_cast<size_t>(y) * dwWidth] : nullptr;
    }
    unsigned long GetWidth() const { return dwWidth; }
    unsigned long GetHeight() const { return dwHeight; }

    // Copies a block of the source to (dwTargetX, dwTargetY); target cells
    // outside this matrix (also left of or above it, the arithmetic being
    // unsigned) are skipped, and so are source cells outside the source.
    Result Copy(const TMatrix& kSource, unsigned long dwSourceX, unsigned long dwSourceY, unsigned long dwBlockWidth,
                unsigned long dwBlockHeight, unsigned long dwTargetX, unsigned long dwTargetY)
    {
        for (unsigned long r = 0; r < dwBlockHeight; ++r)
        {
            unsigned long dwRow = dwTargetY + r;
            if (dwRow >= dwHeight)
                continue;
            for (unsigned long c = 0; c < dwBlockWidth; ++c)
            {
                unsigned long dwColumn = dwTargetX + c;
                if (dwColumn >= dwWidth)
                    continue;
                const T* lpFrom = kSource.GetData(dwSourceX + c, dwSourceY + r);
                if (lpFrom)
                    lpData[dwColumn + static_cast<size_t>(dwRow) * dwWidth] = *lpFrom;
            }
        }
        return Res_Ok;
    }

private:
    T* lpData;
    unsigned long dwWidth;
    unsigned long dwHeight;
};

// Covers the closed area [x, x + width] x [y, y + height]; a negative size
// covers nothing.
template <class T> class TRectangle
{
public:
    TRectangle() {}
    TRectangle(T kX, T kY, T kWidth, T kHeight) : x(kX), y(kY), width(kWidth), height(kHeight) {}

    int IsPointInside(T kPointX, T kPointY) const
    {
        return x <= kPointX && kPointX <= x + width && y <= kPointY && kPointY <= y + height ? 1 : 0;
    }

    // Becomes the intersection with the other; sizes may turn negative.
    int ClipTo(const TRectangle& kOther)
    {
        T kLeft = kOther.x > x ? kOther.x : x;
        T kTop = kOther.y > y ? kOther.y : y;
        T kRight = kOther.x + kOther.width < x + width ? kOther.x + kOther.width : x + width;
        T kBottom = kOther.y + kOther.height < y + height ? kOther.y + kOther.height : y + height;
        x = kLeft;
        y = kTop;
        width = kRight - kLeft;
        height = kBottom - kTop;
        return 1;
    }

    T GetHeight() const { return height; }

    T x;
    T y;
    T width;
    T height;
};
