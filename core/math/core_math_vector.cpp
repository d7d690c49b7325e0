// Matrix builders.
#include "core_math_vector.h"

CMath_Matrix4x4 MatrixZero()
{
    CMath_Matrix4x4 m;
    for (float& e : m.f)
        e = 0.0f;
    return m;
}

CMath_Matrix4x4 MatrixIdentity()
{
    CMath_Matrix4x4 m = MatrixZero();
    // Elements 0, 5, 10 and 15 are the diagonal, since element (i, i) lies at 4*i + i.
    m.f[0] = m.f[5] = m.f[10] = m.f[15] = 1.0f;
    return m;
}

CMath_Matrix4x4 MatrixTranspose(const CMath_Matrix4x4& kM)
{
    // The result is a separate matrix because writing into the source would overwrite elements
    // still to be read.
    CMath_Matrix4x4 m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.f[r * 4 + c] = kM.f[c * 4 + r];
    return m;
}

float MatrixTrace(const CMath_Matrix4x4& kM) { return kM.f[0] + kM.f[5] + kM.f[10] + kM.f[15]; }

CMath_Matrix4x4 MatrixScale(float fX, float fY, float fZ)
{
    CMath_Matrix4x4 m = MatrixZero();
    m.f[0] = fX;
    m.f[5] = fY;
    m.f[10] = fZ;
    // Element 15 stays 1 so that w is unchanged; scaling it as well would cancel the scale in the
    // perspective division.
    m.f[15] = 1.0f;
    return m;
}

CMath_Matrix4x4 MatrixScale(const CMath_Vector3& v) { return MatrixScale(v.x, v.y, v.z); }
CMath_Matrix4x4 MatrixScale(float fScale) { return MatrixScale(fScale, fScale, fScale); }

CMath_Matrix4x4 MatrixTranslate(float fX, float fY, float fZ)
{
    CMath_Matrix4x4 m = MatrixIdentity();
    // Row 3 is added once to a point because its implied w is 1, so the offset belongs in elements
    // 12 to 14.
    m.f[12] = fX;
    m.f[13] = fY;
    m.f[14] = fZ;
    return m;
}

CMath_Matrix4x4 MatrixTranslate(const CMath_Vector3& v) { return MatrixTranslate(v.x, v.y, v.z); }

// Rotation in the plane of the axes a and b (element indices of the 2 x 2
// block): cos on the diagonal, +sin at (a, b), -sin at (b, a).
static CMath_Matrix4x4 PlaneRotation(int a, int b, float fAngle)
{
    CMath_Matrix4x4 m = MatrixIdentity();
    float c = std::cos(fAngle), s = std::sin(fAngle);
    m.f[a * 4 + a] = c;
    m.f[a * 4 + b] = s;
    m.f[b * 4 + a] = -s;
    m.f[b * 4 + b] = c;
    return m;
}

CMath_Matrix4x4 MatrixRotateX(float fAngle) { return PlaneRotation(1, 2, fAngle); }
// The pair is (2, 0), not (0, 2): a positive quarter turn takes z to x. Swapping the indices would
// reverse the direction of rotation.
CMath_Matrix4x4 MatrixRotateY(float fAngle) { return PlaneRotation(2, 0, fAngle); }
CMath_Matrix4x4 MatrixRotateZ(float fAngle) { return PlaneRotation(0, 1, fAngle); }

CMath_Matrix4x4 MatrixAxisRotate(const CMath_Vector3& n, float fAngle)
{
    // Rodrigues' rotation formula, with t weighting the part along the axis. For n = (0, 0, 1) it
    // reduces to MatrixRotateZ: elements 0 and 5 are c, 1 is s, 4 is -s, and 10 is t + c = 1.
    float c = std::cos(fAngle), s = std::sin(fAngle), t = 1.0f - c;
    CMath_Matrix4x4 m = MatrixZero();
    m.f[0] = n.x * n.x * t + c;
    m.f[1] = n.x * n.y * t + n.z * s;
    m.f[2] = n.x * n.z * t - n.y * s;
    m.f[4] = n.x * n.y * t - n.z * s;
    m.f[5] = n.y * n.y * t + c;
    m.f[6] = n.y * n.z * t + n.x * s;
    m.f[8] = n.x * n.z * t + n.y * s;
    m.f[9] = n.y * n.z * t - n.x * s;
    m.f[10] = n.z * n.z * t + c;
    m.f[15] = 1.0f;
    return m;
}

CMath_Matrix4x4 MatrixLookAt(CMath_Vector3 kEye, CMath_Vector3 kTarget, CMath_Vector3 kUp)
{
    // The eye and the target must differ, otherwise Normalize divides by zero.
    CMath_Vector3 kFront = Normalize(kTarget - kEye);
    // Removes the part of kUp that lies along the view direction, so kUp need not be perpendicular
    // or of unit length. It must not be parallel to the view direction, which would leave a zero
    // vector.
    CMath_Vector3 kUpOrtho = Normalize(kUp - kFront * DotProduct(kFront, kUp));
    CMath_Vector3 kRight = CrossProduct(kUpOrtho, kFront);
    // The axes go into columns, the transpose of a frame's rows, which inverts the rotation. The
    // last row then moves the eye to the origin.
    return CMath_Matrix4x4(kRight.x, kUpOrtho.x, kFront.x, 0.0f,
                           kRight.y, kUpOrtho.y, kFront.y, 0.0f,
                           kRight.z, kUpOrtho.z, kFront.z, 0.0f,
                           -DotProduct(kEye, kRight), -DotProduct(kEye, kUpOrtho), -DotProduct(kEye, kFront), 1.0f);
}

CMath_Matrix4x4 MatrixProjection(float fFov, float fAspect, float fNear, float fFar)
{
    // Cotangent of half the field of view: a 90 degree angle gives 1, so a point at y = z lands on
    // the edge of the view.
    float y = std::cos(fFov * 0.5f) / std::sin(fFov * 0.5f);
    // Depth after the division is q * (z - fNear) / z, which is 0 at fNear and 1 at fFar. The two
    // distances must differ.
    float q = fFar / (fFar - fNear);
    CMath_Matrix4x4 m = MatrixZero();
    m.f[0] = y / fAspect;
    m.f[5] = y;
    m.f[10] = q;
    // Copies view-space z into w, which makes PushInMatrix divide by the distance.
    m.f[11] = 1.0f;
    m.f[14] = -q * fNear;
    return m;
}

CMath_Matrix4x4 MatrixOrtho(float fWidth, float fHeight, float fNear, float fFar)
{
    CMath_Matrix4x4 m = MatrixIdentity();
    m.f[0] = 2.0f / fWidth;
    m.f[5] = 2.0f / fHeight;
    // Depth is linear here, as w stays 1: with near 1 and far 5, z = 3 gives 3 * 0.25 - 0.25 =
    // 0.5.
    m.f[10] = 1.0f / (fFar - fNear);
    m.f[14] = fNear / (fNear - fFar);
    return m;
}
