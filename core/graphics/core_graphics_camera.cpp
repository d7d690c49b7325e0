// Camera and view frustum.
#include "core_graphics_camera.h"

// ---------------------------------------------------------------------------
// CGraphics_Frustum
// ---------------------------------------------------------------------------
int CGraphics_Frustum::CreateFromMatrix(const CMath_Matrix4x4* lpMatrix, const CMath_Vector3* lpEyePosition)
{
    kEyePosition = *lpEyePosition;
    // A point is a row vector here, so its clip coordinates x, y, z and w are its dot products
    // with columns 0 to 3. Each plane is therefore a sum or difference of columns, and its space
    // is the one the matrix transforms from.
    const float* m = lpMatrix->f;
    // Column c of the matrix, read downwards, as (a, b, c, d).
    auto Column = [m](int c, float* p) {
        for (int r = 0; r < 4; ++r)
            p[r] = m[r * 4 + c];
    };
    float c1[4], c2[4], c3[4], c4[4];
    Column(0, c1);
    Column(1, c2);
    Column(2, c3);
    Column(3, c4);
    float kPlanes[NumPlanes][4];
    for (int k = 0; k < 4; ++k)
    {
        // A point is inside when -w <= x <= w, so the left plane is x + w >= 0 and the right one w
        // - x >= 0; bottom and top do the same with y.
        kPlanes[Left][k] = c1[k] + c4[k];
        kPlanes[Right][k] = c4[k] - c1[k];
        kPlanes[Bottom][k] = c2[k] + c4[k];
        kPlanes[Top][k] = c4[k] - c2[k];
        // Clip depth runs from 0 to w, not from -w, so the third column alone is the near plane.
        kPlanes[Near][k] = c3[k];
        kPlanes[Far][k] = c4[k] - c3[k];
    }
    for (int i = 0; i < NumPlanes; ++i)
    {
        const float* p = kPlanes[i];
        // All four coefficients are scaled by the normal's length, which makes SignedDistance a
        // true distance that can be compared with a sphere radius.
        float fInv = 1.0f / std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        kNormals[i] = CMath_Vector3(p[0] * fInv, p[1] * fInv, p[2] * fInv);
        fDistances[i] = p[3] * fInv;
    }
    return 1;
}

// A point exactly on a plane counts as visible, unlike in the box and point-set tests, which need
// a distance above 0.
int CGraphics_Frustum::IsVertexVisible(const CMath_Vector3& p) const
{
    for (unsigned long i = 0; i < NumPlanes; ++i)
        if (SignedDistance(i, p) < 0.0f)
            return 0;
    return 1;
}

// With radius 2, a centre 1.5 outside a plane still passes and one 2.5 outside fails. A sphere
// near a frustum corner can pass every plane without touching the volume.
int CGraphics_Frustum::IsSphereVisible(const CMath_Vector3& kCentre, float fRadius) const
{
    for (unsigned long i = 0; i < NumPlanes; ++i)
        if (SignedDistance(i, kCentre) < -fRadius)
            return 0;
    return 1;
}

// T is the box origin and X, Y, Z its axes, whose lengths scale it. The box is rejected only when
// all eight corners fail the same plane, so a large box lying across a frustum corner may be kept.
int CGraphics_Frustum::IsOOBBVisible(const CMath_AABB& kBox, const CMath_Vector3& T, const CMath_Vector3& X,
                                     const CMath_Vector3& Y, const CMath_Vector3& Z) const
{
    CMath_Vector3 kCorners[8];
    unsigned int dwDone = 0;
    for (unsigned long i = 0; i < NumPlanes; ++i)
    {
        bool bPassed = false;
        for (unsigned long c = 0; c < 8 && !bPassed; ++c)
        {
            // Corners are transformed on first use and kept for later planes, with one bit of
            // dwDone each. If corner 0 passes all six planes, the other seven are never computed.
            if (!(dwDone & (1u << c)))
            {
                CMath_Vector3 v = kBox.GetVertex(c);
                kCorners[c] = T + X * v.x + Y * v.y + Z * v.z;
                dwDone |= 1u << c;
            }
            bPassed = SignedDistance(i, kCorners[c]) > 0.0f;
        }
        if (!bPassed)
            return 0;
    }
    return 1;
}

// Rows 0 to 2 of the matrix hold the axes and row 3 the translation; the fourth column is ignored.
int CGraphics_Frustum::IsOOBBVisible(const CMath_AABB& kBox, const CMath_Matrix4x4& m) const
{
    return IsOOBBVisible(kBox, CMath_Vector3(m.f + 12), CMath_Vector3(m.f + 0), CMath_Vector3(m.f + 4),
                         CMath_Vector3(m.f + 8));
}

int CGraphics_Frustum::IsOOBBVisible(const CMath_AABB& kBox, const CMath_Vector3* lpPosition,
                                     const CMath_Vector3* lpRight, const CMath_Vector3* lpUp,
                                     const CMath_Vector3* lpFront) const
{
    return IsOOBBVisible(kBox, *lpPosition, *lpRight, *lpUp, *lpFront);
}

int CGraphics_Frustum::AreVerticesVisible(const CMath_Vector3* lpPoints, unsigned long dwCount) const
{
    if (dwCount == 0)
        return 0;
    for (unsigned long i = 0; i < NumPlanes; ++i)
    {
        bool bAny = false;
        for (unsigned long k = 0; k < dwCount && !bAny; ++k)
            bAny = SignedDistance(i, lpPoints[k]) > 0.0f;
        if (!bAny)
            return 0;
    }
    return 1;
}

// Each point is judged alone, and lpResults must have room for dwCount entries.
int CGraphics_Frustum::ClassifyVertices(const CMath_Vector3* lpPoints, unsigned long dwCount, int* lpResults) const
{
    for (unsigned long k = 0; k < dwCount; ++k)
        lpResults[k] = IsVertexVisible(lpPoints[k]);
    return 1;
}

// ---------------------------------------------------------------------------
// CGraphics_Camera
// ---------------------------------------------------------------------------
CGraphics_Camera::CGraphics_Camera()
    : kWorld(MatrixIdentity()), kPosition(0.0f, 0.0f, -3.0f), kRight(1.0f, 0.0f, 0.0f), kUp(0.0f, 1.0f, 0.0f),
      kFront(0.0f, 0.0f, 1.0f), b3D(1), fNear(0.1f), fFar(1000.0f), fFOV(1.5707964f), fZoom(1.0f),
      fViewportWidth(1.0f), fViewportHeight(1.0f), fAspect(0.0f)
{
}

Result CGraphics_Camera::SetupCamera()
{
    float fAspectNow = fViewportWidth / fViewportHeight;
    float fVerticalFOV = fFOV;
    // fFOV spans the longer side of the viewport. At 90 degrees and 1600 x 800, the vertical angle
    // becomes 2 * atan(1 * 0.5), about 53 degrees.
    if (fViewportWidth > fViewportHeight)
        fVerticalFOV = 2.0f * std::atan(std::tan(fFOV * 0.5f) * fViewportHeight / fViewportWidth);
    kView = MatrixLookAt(kPosition, kPosition + kFront, kUp);
    // Any b3D value other than 1 selects the orthographic projection.
    if (b3D == 1)
        kProjection = MatrixProjection(fVerticalFOV, fAspectNow, fNear, fFar);
    else
        kProjection = MatrixOrtho(fZoom * fViewportWidth, fZoom * fViewportHeight, fNear, fFar);
    // The view comes first because points are row vectors; the frustum built from this product has
    // its planes in world space.
    kCamera = kView * kProjection;
    kFrustum.CreateFromMatrix(&kCamera, &kPosition);
    return Res_Ok;
}

Result CGraphics_Camera::LookAt(const CMath_Vector3& kEye, const CMath_Vector3& kTarget)
{
    const CMath_Vector3 kWorldUp(0.0f, 1.0f, 0.0f);
    kPosition = kEye;
    kFront = Normalize(kTarget - kEye);
    // This order of the cross products matters: a front of +Z gives right +X and up +Y, while
    // swapping the operands would mirror the axes.
    kRight = Normalize(CrossProduct(kWorldUp, kFront));
    kUp = Normalize(CrossProduct(kFront, kRight));
    CMath_Matrix4x4 kLook = MatrixLookAt(kEye, kTarget, kWorldUp);
    kFrustum.CreateFromMatrix(&kLook, &kPosition);
    return Res_Ok;
}

Result CGraphics_Camera::SetViewport(float fWidth, float fHeight)
{
    // The lower limit of 1 keeps the divisions by width and height here, in SetupCamera and in
    // GetRaycastDirection away from zero.
    fViewportWidth = fWidth >= 1.0f ? fWidth : 1.0f;
    fViewportHeight = fHeight >= 1.0f ? fHeight : 1.0f;
    fAspect = fViewportWidth / fViewportHeight;
    return Res_Ok;
}

CMath_Vector3 CGraphics_Camera::GetRaycastDirection(float x, float y, int bNormalised) const
{
    if (bNormalised == 0)
    {
        // On an 800 pixel wide viewport x = 0, 400 and 800 become -1, 0 and 1. y is flipped
        // because pixel rows count downwards.
        x = x / (fViewportWidth * 0.5f) - 1.0f;
        y = 1.0f - y / (fViewportHeight * 0.5f);
    }
    float t = std::tan(fFOV * 0.5f);
    float a = fViewportWidth / fViewportHeight;
    // The longer side takes the full tangent and the shorter one is reduced by the aspect,
    // matching the angle choice in SetupCamera; both must change together or picking drifts from
    // the picture.
    CMath_Vector3 kDirection = fViewportWidth > fViewportHeight ? kRight * x * t + kUp * y * t / a + kFront
                                                                : kRight * x * t * a + kUp * y * t + kFront;
    return Normalize(kDirection);
}
