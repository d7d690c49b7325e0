// Math throughput: points transformed by a matrix and boxes culled against a
// frustum, each beside a plain scalar loop doing the same work.
#include "bench_clock.h"
#include "core_graphics_camera.h"
#include "core_math_tables.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{
void Report(const char* lpWhat, double fSeconds, double fCount, double fCheck)
{
    std::printf("%-34s %8.1f M/s  (%.3f s, check %.6g)\n", lpWhat, fCount / fSeconds * 1e-6, fSeconds, fCheck);
}

// Samples one vector in 1000, so ten million points cost 10,000 additions. Reading the output also
// gives the timed writes a visible use.
double Checksum(const std::vector<CMath_Vector3>& v)
{
    double f = 0;
    for (size_t i = 0; i < v.size(); i += 1000)
        f += v[i].x + v[i].y + v[i].z;
    return f;
}

// The plain loop: p = (x, y, z, 1) x m with the perspective division.
void PlainTransform(const float* lpIn, float* lpOut, size_t n, const float* m)
{
    // Both arrays are packed triples, so CMath_Vector3 must be exactly three floats without
    // padding. A point is read whole before its result is written, which lets lpIn and lpOut be
    // the same array.
    for (size_t i = 0; i < n; ++i)
    {
        const float x = lpIn[3 * i], y = lpIn[3 * i + 1], z = lpIn[3 * i + 2];
        float w = 1.0f / (x * m[3] + y * m[7] + z * m[11] + m[15]);
        lpOut[3 * i] = (x * m[0] + y * m[4] + z * m[8] + m[12]) * w;
        lpOut[3 * i + 1] = (x * m[1] + y * m[5] + z * m[9] + m[13]) * w;
        lpOut[3 * i + 2] = (x * m[2] + y * m[6] + z * m[10] + m[14]) * w;
    }
}

// The plain cull: every corner against every plane.
int PlainCull(const float (*lpPlanes)[4], const float* lpMin, const float* lpMax)
{
    // One plane with no corner in front of it is enough to reject the box. A box outside the
    // frustum that no single plane rejects still counts as visible.
    for (int i = 0; i < 6; ++i)
    {
        const float* p = lpPlanes[i];
        bool bAny = false;
        for (int c = 0; c < 8 && !bAny; ++c)
        {
            // The bits of c pick the corner: c = 5 (binary 101) takes the maximum x, the minimum y
            // and the maximum z.
            float x = c & 1 ? lpMax[0] : lpMin[0], y = c & 2 ? lpMax[1] : lpMin[1], z = c & 4 ? lpMax[2] : lpMin[2];
            bAny = p[0] * x + p[1] * y + p[2] * z + p[3] > 0.0f;
        }
        if (!bAny)
            return 0;
    }
    return 1;
}
} // namespace

int main()
{
    const size_t kPoints = 10000000, kBoxes = 1000000;

    std::vector<CMath_Vector3> kIn(kPoints), kOut(kPoints);
    // A coordinate has a seed of its own: point 2 uses 6, 7 and 8. The largest seed, 29,999,999,
    // fits a 32-bit unsigned long.
    for (size_t i = 0; i < kPoints; ++i)
        kIn[i] = CMath_Vector3(Math_GetNegSeedRand(static_cast<unsigned long>(3 * i)) * 100.0f,
                               Math_GetNegSeedRand(static_cast<unsigned long>(3 * i + 1)) * 100.0f,
                               Math_GetNegSeedRand(static_cast<unsigned long>(3 * i + 2)) * 100.0f + 200.0f);
    // Points are row vectors here, so the product applies from left to right: rotation,
    // translation, projection.
    CMath_Matrix4x4 M = MatrixRotateY(0.3f) * MatrixTranslate(1, 2, 3) * MatrixProjection(1.2f, 1.33f, 0.1f, 1000.0f);

    // Best of five runs each, alternating, on memory touched beforehand.
    for (CMath_Vector3& v : kOut)
        v = CMath_Vector3(0, 0, 0);
    double fPlainT = 1e30, fLibT = 1e30, fCheckPlain = 0, fCheckLib = 0;
    for (int kRun = 0; kRun < 5; ++kRun)
    {
        double t0 = Now();
        PlainTransform(&kIn[0].x, &kOut[0].x, kPoints, M.f);
        fPlainT = std::min(fPlainT, Now() - t0);
        // Taken after the clock is read, and before the library loop overwrites the same kOut.
        fCheckPlain = Checksum(kOut);

        t0 = Now();
        for (size_t i = 0; i < kPoints; ++i)
            kOut[i] = PushInMatrix(kIn[i], M);
        fLibT = std::min(fLibT, Now() - t0);
        fCheckLib = Checksum(kOut);
    }
    Report("transform, plain loop", fPlainT, kPoints, fCheckPlain);
    Report("transform, PushInMatrix", fLibT, kPoints, fCheckLib);

    CGraphics_Camera kCamera;
    kCamera.SetViewport(1280, 720);
    kCamera.SetFarDistance(500.0f);
    kCamera.LookAt(CMath_Vector3(0, 10, -50), CMath_Vector3(0, 0, 100));
    kCamera.SetupCamera();
    const CGraphics_Frustum& kFrustum = *kCamera.GetFrustum();
    float kPlanes[6][4];
    // Copies the planes once the camera is set up, so that PlainCull tests the same six planes as
    // kFrustum.
    for (unsigned long i = 0; i < 6; ++i)
    {
        const CMath_Vector3& n = kFrustum.GetPlaneNormal(i);
        kPlanes[i][0] = n.x, kPlanes[i][1] = n.y, kPlanes[i][2] = n.z;
        kPlanes[i][3] = kFrustum.GetPlaneDistance(i);
    }
    std::vector<CMath_AABB> kBoxList(kBoxes);
    for (size_t i = 0; i < kBoxes; ++i)
    {
        unsigned long s = static_cast<unsigned long>(6 * i);
        // Centre c and half size h use six seeds per box: box 2 takes 12 to 17.
        CMath_Vector3 c(Math_GetNegSeedRand(s) * 600, Math_GetNegSeedRand(s + 1) * 100, Math_GetNegSeedRand(s + 2) * 600),
            h(Math_GetSeedRand(s + 3) * 5, Math_GetSeedRand(s + 4) * 5, Math_GetSeedRand(s + 5) * 5);
        kBoxList[i] = CMath_AABB(c - h, c + h);
    }

    double fPlainC = 1e30, fLibC = 1e30;
    long nPlain = 0, nLib = 0;
    for (int kRun = 0; kRun < 5; ++kRun)
    {
        double t0 = Now();
        // Cleared in each run, so the printed check is the visible count of one pass and not the
        // sum of five.
        nPlain = 0;
        for (size_t i = 0; i < kBoxes; ++i)
            nPlain += PlainCull(kPlanes, kBoxList[i].kMinimum.f, kBoxList[i].kMaximum.f);
        fPlainC = std::min(fPlainC, Now() - t0);

        t0 = Now();
        nLib = 0;
        for (size_t i = 0; i < kBoxes; ++i)
            nLib += kFrustum.IsAABBVisible(kBoxList[i]);
        fLibC = std::min(fLibC, Now() - t0);
    }
    Report("cull boxes, plain loop", fPlainC, kBoxes, nPlain);
    Report("cull boxes, IsAABBVisible", fLibC, kBoxes, nLib);

    // Below 1 the library is the faster one.
    std::printf("library / plain time: transform %.2f, cull %.2f\n", fLibT / fPlainT, fLibC / fPlainC);
    return 0;
}
