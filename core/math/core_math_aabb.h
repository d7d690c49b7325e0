// Axis-aligned bounding boxes and the vector pair of model axis markers.
#pragma once

#include "core_math_vector.h"

// A box has no empty state: start it at the first point (or with the
// two-vector constructor), then include the rest.
class CMath_AABB
{
public:
    CMath_AABB() {}
    CMath_AABB(const CMath_Vector3& kMin, const CMath_Vector3& kMax) : kMinimum(kMin), kMaximum(kMax) {}

    Result IncludeVector(const CMath_Vector3& p)
    {
        for (int i = 0; i < 3; ++i)
        {
            if (p.f[i] < kMinimum.f[i])
                kMinimum.f[i] = p.f[i];
            if (p.f[i] > kMaximum.f[i])
                kMaximum.f[i] = p.f[i];
        }
        return Res_Ok;
    }
    Result IncludeAABB(const CMath_AABB& kBox)
    {
        IncludeVector(kBox.kMinimum);
        return IncludeVector(kBox.kMaximum);
    }
    // Includes the eight corners of a box given in the frame (position, x, y, z).
    Result IncludeOOBB(const CMath_AABB& kBox, const CMath_Vector3& kPosition, const CMath_Vector3& kX,
                       const CMath_Vector3& kY, const CMath_Vector3& kZ)
    {
        for (unsigned long i = 0; i < 8; ++i)
        {
            CMath_Vector3 c = kBox.GetVertex(i);
            IncludeVector(kPosition + kX * c.x + kY * c.y + kZ * c.z);
        }
        return Res_Ok;
    }

    // Corners 0-3 run around the bottom face (min y), 4-7 around the top in
    // the same order; any other index gives (0, 0, 0).
    CMath_Vector3 GetVertex(unsigned long dwIndex) const
    {
        if (dwIndex > 7)
            return CMath_Vector3(0.0f, 0.0f, 0.0f);
        // (x, z) around a face: (min, min), (max, min), (max, max), (min, max).
        static const unsigned char kX[4] = {0, 1, 1, 0}, kZ[4] = {0, 0, 1, 1};
        unsigned long i = dwIndex & 3;
        return CMath_Vector3(kX[i] ? kMaximum.x : kMinimum.x, dwIndex & 4 ? kMaximum.y : kMinimum.y,
                             kZ[i] ? kMaximum.z : kMinimum.z);
    }

    CMath_Vector3 kMinimum;
    CMath_Vector3 kMaximum;
};

class CMath_Axis
{
public:
    CMath_Axis() {}
    CMath_Axis(const CMath_Vector3& a, const CMath_Vector3& b) : kFirst(a), kSecond(b) {}
    ~CMath_Axis() {}

    CMath_Vector3 kFirst;
    CMath_Vector3 kSecond;
};
