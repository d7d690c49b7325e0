// What the sort renderer's two source files share (not exported): the
// matrix product and the state-block lists, done sixteen bytes at a time.
#pragma once

#include "ulmex_sortrenderer.h"

#include <emmintrin.h>

namespace sort_render
{
// a x b with every element summed as CMath_Matrix4x4's own product sums it
// (from a zero, k = 0..3, a rounding after each step), so the same bits: a
// row of the product is b's rows scaled by that row of a, four columns at a
// time.
inline CMath_Matrix4x4 Product(const CMath_Matrix4x4& a, const CMath_Matrix4x4& b)
{
    const __m128 b0 = _mm_loadu_ps(b.f), b1 = _mm_loadu_ps(b.f + 4), b2 = _mm_loadu_ps(b.f + 8),
                 b3 = _mm_loadu_ps(b.f + 12);
    CMath_Matrix4x4 r;
    for (int i = 0; i < 4; ++i)
    {
        const float* lpRow = a.f + i * 4;
        __m128 s = _mm_setzero_ps();
        s = _mm_add_ps(s, _mm_mul_ps(_mm_set1_ps(lpRow[0]), b0));
        s = _mm_add_ps(s, _mm_mul_ps(_mm_set1_ps(lpRow[1]), b1));
        s = _mm_add_ps(s, _mm_mul_ps(_mm_set1_ps(lpRow[2]), b2));
        s = _mm_add_ps(s, _mm_mul_ps(_mm_set1_ps(lpRow[3]), b3));
        _mm_storeu_ps(r.f + i * 4, s);
    }
    return r;
}

// The state block lists of a draw and of the model render record.
typedef IDirect3DStateBlock9* StateBlocks[CEngine_SortRenderer::NumStateBlocks];
static_assert(sizeof(StateBlocks) == sizeof(CEngine_ModelRenderer::SOptimizationData::lpStateBlocks),
              "a draw keeps as many state blocks as the model renderer takes");
static_assert(sizeof(StateBlocks) % sizeof(__m128i) == 0, "the lists are handled in whole 16-byte parts");
const int BlockParts = static_cast<int>(sizeof(StateBlocks) / (sizeof(__m128i)));

inline void CopyBlocks(StateBlocks& kTo, const StateBlocks& kFrom)
{
    const __m128i* lpFrom = reinterpret_cast<const __m128i*>(kFrom);
    __m128i* lpTo = reinterpret_cast<__m128i*>(kTo);
    for (int i = 0; i < BlockParts; ++i)
        _mm_storeu_si128(lpTo + i, _mm_loadu_si128(lpFrom + i));
}

inline int AllZero(__m128i k) { return _mm_movemask_epi8(_mm_cmpeq_epi8(k, _mm_setzero_si128())) == 0xFFFF; }

inline int SameBlocks(const StateBlocks& a, const StateBlocks& b)
{
    const __m128i* lpA = reinterpret_cast<const __m128i*>(a);
    const __m128i* lpB = reinterpret_cast<const __m128i*>(b);
    __m128i kDiff = _mm_setzero_si128();
    for (int i = 0; i < BlockParts; ++i)
        kDiff = _mm_or_si128(kDiff, _mm_xor_si128(_mm_loadu_si128(lpA + i), _mm_loadu_si128(lpB + i)));
    return AllZero(kDiff);
}

inline int NoBlocks(const StateBlocks& a)
{
    const __m128i* lpA = reinterpret_cast<const __m128i*>(a);
    __m128i kAny = _mm_setzero_si128();
    for (int i = 0; i < BlockParts; ++i)
        kAny = _mm_or_si128(kAny, _mm_loadu_si128(lpA + i));
    return AllZero(kAny);
}
} // namespace sort_render
