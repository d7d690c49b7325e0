// Curve formulas on floats: Bezier, Catmull-Rom, Hermite and the tension-
// continuity-bias (Kochanek-Bartels) spline.
//
// s is the curve parameter from 0 to 1. The Hermite basis used throughout:
// h1 = 2s^3 - 3s^2 + 1, h2 = 3s^2 - 2s^3, h3 = s^3 - 2s^2 + s, h4 = s^3 - s^2.
#pragma once

#include "core_api.h"

CORE_API float BezierQuadratic(float p0, float p1, float p2, float s);
CORE_API float BezierCubic(float p0, float p1, float p2, float p3, float s);
// d0, d1, d2: lengths of the intervals p0-p1, p1-p2, p2-p3.
CORE_API float CatmullRomSpline(float p0, float p1, float p2, float p3, float s, float d0, float d1, float d2);
CORE_API float CatmullRomSpline(float p0, float p1, float p2, float p3, float s);
CORE_API float Hermite(float p0, float p1, float p2, float p3, float s, float fTension, float fBias);

// The segment from p1 to p2, with tension, continuity and bias for its start
// (Ts, Cs, Bs) and its end (Te, Ce, Be) and the interval lengths d0..d2.
inline float TCBSpline(float p0, float p1, float p2, float p3, float s, float Ts, float Cs, float Bs, float Te, float Ce,
                       float Be, float d0, float d1, float d2)
{
    float s2 = s * s, s3 = s2 * s;
    float h1 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    float h2 = 3.0f * s2 - 2.0f * s3;
    float h3 = s3 - 2.0f * s2 + s;
    float h4 = s3 - s2;
    float fOut = 0.5f * ((1.0f - Ts) * (1.0f + Cs) * (1.0f + Bs) * (p1 - p0) +
                         (1.0f - Ts) * (1.0f - Cs) * (1.0f - Bs) * (p2 - p1)) *
                 (2.0f * d1 / (d0 + d1));
    float fIn = 0.5f * ((1.0f - Te) * (1.0f - Ce) * (1.0f + Be) * (p2 - p1) +
                        (1.0f - Te) * (1.0f + Ce) * (1.0f - Be) * (p3 - p2)) *
                (2.0f * d1 / (d1 + d2));
    return h1 * p1 + h2 * p2 + h3 * fOut + h4 * fIn;
}
inline float TCBSpline(float p0, float p1, float p2, float p3, float s, float T, float C, float B, float d0, float d1,
                       float d2)
{
    return TCBSpline(p0, p1, p2, p3, s, T, C, B, T, C, B, d0, d1, d2);
}
inline float TCBSpline(float p0, float p1, float p2, float p3, float s, float T, float C, float B)
{
    return TCBSpline(p0, p1, p2, p3, s, T, C, B, 1.0f, 1.0f, 1.0f);
}
