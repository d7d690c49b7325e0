// Vectors and matrices.
//
// Conventions for every matrix of the system: row vectors (a point p is
// transformed as p x M), row-major storage (element (r, c) of an n x n matrix
// is float n*r + c), the images of the x, y and z axes in rows 0 to 2 and the
// translation in row 3, left-handed coordinates, angles in radians, projected
// depth from 0 at the near plane to 1 at the far plane.
//
// All types are plain values: no base class, no virtual operations, no heap
// memory. Default construction leaves the components uninitialised. Compound
// assignments return the int 1; comparisons return 1 or 0.
#pragma once

#include "core_api.h"

#include <cmath>

// ---------------------------------------------------------------------------
// Shared element-wise helpers
// ---------------------------------------------------------------------------
namespace MathDetail
{
// 1 when every element differs by less than 0.001 (vectors and colours).
inline int NearlyEqualStrict(const float* a, const float* b, int n)
{
    // The negated comparison makes a NaN difference count as unequal. The tolerance is absolute
    // and equality is not transitive: 0 equals 0.0006 and 0.0006 equals 0.0012, but 0 does not
    // equal 0.0012.
    for (int i = 0; i < n; ++i)
        if (!(std::fabs(a[i] - b[i]) < 0.001f))
            return 0;
    return 1;
}
// 1 when every element differs by at most 0.001 (matrices).
inline int NearlyEqualLoose(const float* a, const float* b, int n)
{
    // A difference is rejected only when it is greater than the limit, so a NaN difference does
    // not end the loop here, unlike in NearlyEqualStrict.
    for (int i = 0; i < n; ++i)
        if (std::fabs(a[i] - b[i]) > 0.001f)
            return 0;
    return 1;
}
inline void Add(float* r, const float* a, const float* b, int n)
{
    // Each element is read before the same index is written, so r may be a or b. The compound
    // assignments rely on this when they pass their own array as both target and source.
    for (int i = 0; i < n; ++i)
        r[i] = a[i] + b[i];
}
inline void Sub(float* r, const float* a, const float* b, int n)
{
    // Safe to run in place like Add, which operator-= needs; the order of a and b matters here.
    for (int i = 0; i < n; ++i)
        r[i] = a[i] - b[i];
}
inline void Scale(float* r, const float* a, float s, int n)
{
    // Division comes through here too, with 1/s as the factor, so it costs one division for the
    // whole array.
    for (int i = 0; i < n; ++i)
        r[i] = a[i] * s;
}
inline void Negate(float* r, const float* a, int n)
{
    for (int i = 0; i < n; ++i)
        r[i] = -a[i];
}
// r = a x b for n x n row-major matrices; r must not alias a or b.
inline void Product(float* r, const float* a, const float* b, int n)
{
    for (int row = 0; row < n; ++row)
        for (int col = 0; col < n; ++col)
        {
            // Sums row `row` of a against column `col` of b. For n = 4, row 1 and column 2 this is
            // a[4]*b[2] + a[5]*b[6] + a[6]*b[10] + a[7]*b[14].
            float s = 0.0f;
            for (int k = 0; k < n; ++k)
                s += a[row * n + k] * b[k * n + col];
            r[row * n + col] = s;
        }
}
} // namespace MathDetail

// The operators every vector, matrix and colour type shares, written once
// over the type's float array `f` of N elements. Type must expose `f`.
#define CORE_MATH_ELEMENTWISE_OPERATORS(Type, N, EQUAL)                                       \
    Type operator+() const { return *this; }                                                   \
    Type operator-() const                                                                     \
    {                                                                                          \
        Type r;                                                                                \
        MathDetail::Negate(r.f, f, N);                                                         \
        return r;                                                                              \
    }                                                                                          \
    Type operator+(const Type& o) const                                                        \
    {                                                                                          \
        Type r;                                                                                \
        MathDetail::Add(r.f, f, o.f, N);                                                       \
        return r;                                                                              \
    }                                                                                          \
    Type operator-(const Type& o) const                                                        \
    {                                                                                          \
        Type r;                                                                                \
        MathDetail::Sub(r.f, f, o.f, N);                                                       \
        return r;                                                                              \
    }                                                                                          \
    Type operator*(float s) const                                                              \
    {                                                                                          \
        Type r;                                                                                \
        MathDetail::Scale(r.f, f, s, N);                                                       \
        return r;                                                                              \
    }                                                                                          \
    Type operator/(float s) const                                                              \
    {                                                                                          \
        Type r;                                                                                \
        MathDetail::Scale(r.f, f, 1.0f / s, N);                                                \
        return r;                                                                              \
    }                                                                                          \
    int operator+=(const Type& o)                                                              \
    {                                                                                          \
        MathDetail::Add(f, f, o.f, N);                                                         \
        return 1;                                                                              \
    }                                                                                          \
    int operator-=(const Type& o)                                                              \
    {                                                                                          \
        MathDetail::Sub(f, f, o.f, N);                                                         \
        return 1;                                                                              \
    }                                                                                          \
    int operator==(const Type& o) const { return MathDetail::EQUAL(f, o.f, N); }               \
    int operator!=(const Type& o) const { return !MathDetail::EQUAL(f, o.f, N); }

// Kept apart from the element-wise macro so that CMath_Vector3, which writes the other operators
// by hand, can still use it. N must match the length of f. A zero divisor gives infinite or NaN
// elements, as the reciprocal is not checked.
#define CORE_MATH_SCALAR_ASSIGN(N)                                                              \
    int operator*=(float s)                                                                    \
    {                                                                                          \
        MathDetail::Scale(f, f, s, N);                                                         \
        return 1;                                                                              \
    }                                                                                          \
    int operator/=(float s)                                                                    \
    {                                                                                          \
        MathDetail::Scale(f, f, 1.0f / s, N);                                                  \
        return 1;                                                                              \
    }

// ---------------------------------------------------------------------------
// Vectors
// ---------------------------------------------------------------------------
class CMath_Vector2
{
public:
    CMath_Vector2() {}
    CMath_Vector2(float fX, float fY) : x(fX), y(fY) {}
    // Reads two consecutive floats. It is explicit so that a float pointer does not silently turn
    // into a vector in a call or a comparison.
    explicit CMath_Vector2(const float* lpValues) : x(lpValues[0]), y(lpValues[1]) {}

    // The macro uses f before its declaration below, which works because member function bodies
    // are compiled with the whole class in view.
    CORE_MATH_ELEMENTWISE_OPERATORS(CMath_Vector2, 2, NearlyEqualStrict)
    CORE_MATH_SCALAR_ASSIGN(2)

    union
    {
        // The named components share storage with f, so x is f[0] and y is f[1]. The element-wise
        // helpers see only f, so the order of the names must follow the array. Unnamed structs are
        // a compiler extension, not standard C++.
        struct
        {
            float x, y;
        };
        float f[2];
    };
};

class CMath_Vector3
{
public:
    CMath_Vector3() {}
    CMath_Vector3(float fX, float fY, float fZ) : x(fX), y(fY), z(fZ) {}
    // Reads three consecutive floats. CMath_VectorSpace uses this to take axes straight out of
    // matrix rows, passing m.f + 4 for row 1.
    explicit CMath_Vector3(const float* lpValues) : x(lpValues[0]), y(lpValues[1]), z(lpValues[2]) {}

    // Written out: these sit in every inner loop of the renderers.
    CMath_Vector3 operator+() const { return *this; }
    CMath_Vector3 operator-() const { return CMath_Vector3(-x, -y, -z); }
    CMath_Vector3 operator+(const CMath_Vector3& o) const { return CMath_Vector3(x + o.x, y + o.y, z + o.z); }
    CMath_Vector3 operator-(const CMath_Vector3& o) const { return CMath_Vector3(x - o.x, y - o.y, z - o.z); }
    CMath_Vector3 operator*(float s) const { return CMath_Vector3(x * s, y * s, z * s); }
    CMath_Vector3 operator/(float s) const
    {
        // One division and three multiplications. The result can differ in the last bit from
        // dividing each component, and s = 0 gives infinities or NaN.
        float r = 1.0f / s;
        return CMath_Vector3(x * r, y * r, z * r);
    }
    int operator+=(const CMath_Vector3& o)
    {
        // Each component depends only on its own counterpart, so v += v doubles v correctly.
        x += o.x, y += o.y, z += o.z;
        return 1;
    }
    int operator-=(const CMath_Vector3& o)
    {
        x -= o.x, y -= o.y, z -= o.z;
        return 1;
    }
    // Equality within a tolerance: (1, 2, 3) equals (1.0005, 2, 3) but not (1.002, 2, 3). Because
    // of this, it does not suit exact lookups or hashing.
    int operator==(const CMath_Vector3& o) const { return MathDetail::NearlyEqualStrict(f, o.f, 3); }
    // The exact opposite of operator==, so a vector with a NaN component is unequal even to
    // itself.
    int operator!=(const CMath_Vector3& o) const { return !MathDetail::NearlyEqualStrict(f, o.f, 3); }
    // Adds only *= and /= by a scalar; the other operators are the handwritten ones above.
    CORE_MATH_SCALAR_ASSIGN(3)

    union
    {
        struct
        {
            float x, y, z;
        };
        // Gives access by index, which CMath_VectorSpace::Load uses to copy components in a loop.
        float f[3];
    };
};

class CMath_Vector4
{
public:
    CMath_Vector4() {}
    // Leaving out w gives 1, which makes the value a point: under the row-vector convention, row 3
    // of a matrix is then added once. A w of 0, through the next constructor, would leave the
    // translation out.
    CMath_Vector4(float fX, float fY, float fZ) : x(fX), y(fY), z(fZ), w(1.0f) {}
    CMath_Vector4(float fX, float fY, float fZ, float fW) : x(fX), y(fY), z(fZ), w(fW) {}
    explicit CMath_Vector4(const float* lpValues) : x(lpValues[0]), y(lpValues[1]), z(lpValues[2]), w(lpValues[3]) {}
    // Widens a point, with w = 1 as in the three-float constructor. It is explicit so that a
    // CMath_Vector3 does not become four-dimensional unnoticed.
    explicit CMath_Vector4(const CMath_Vector3& v) : x(v.x), y(v.y), z(v.z), w(1.0f) {}

    CORE_MATH_ELEMENTWISE_OPERATORS(CMath_Vector4, 4, NearlyEqualStrict)
    CORE_MATH_SCALAR_ASSIGN(4)

    union
    {
        // The names follow the order of f, so w is f[3] and takes part in sums, scaling and
        // comparison like the rest.
        struct
        {
            float x, y, z, w;
        };
        float f[4];
    };
};

class CMath_Vector5
{
public:
    CMath_Vector5() {}
    // The components have no names of their own and are reached through f only, in argument order.
    CMath_Vector5(float a, float b, float c, float d, float e) : f{a, b, c, d, e} {}
    explicit CMath_Vector5(const float* lpValues) : f{lpValues[0], lpValues[1], lpValues[2], lpValues[3], lpValues[4]} {}

    CORE_MATH_ELEMENTWISE_OPERATORS(CMath_Vector5, 5, NearlyEqualStrict)
    CORE_MATH_SCALAR_ASSIGN(5)

    float f[5];
};

// ---------------------------------------------------------------------------
// Matrices
// ---------------------------------------------------------------------------
class CMath_Matrix3x3
{
public:
    CMath_Matrix3x3() {}
    // Values come row by row: m0 to m2 are row 0 and m3 starts row 1.
    CMath_Matrix3x3(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8)
        : f{m0, m1, m2, m3, m4, m5, m6, m7, m8}
    {
    }
    // The upper-left 3 x 3 block of a row-major 5 x 5 array.
    explicit CMath_Matrix3x3(const float* p) : f{p[0], p[1], p[2], p[5], p[6], p[7], p[10], p[11], p[12]} {}

    // Supplies scaling by a float; the matrix product below is a further overload of operator*.
    // Comparison uses the loose test, which accepts a difference equal to the limit.
    CORE_MATH_ELEMENTWISE_OPERATORS(CMath_Matrix3x3, 9, NearlyEqualLoose)
    CORE_MATH_SCALAR_ASSIGN(9)

    // B x this (the kernel convention of the 3 x 3 and 5 x 5 matrices).
    CMath_Matrix3x3 operator*(const CMath_Matrix3x3& b) const
    {
        CMath_Matrix3x3 r;
        // The operands are passed in reverse, so a * b holds the mathematical product b x a. With
        // row vectors, the result applies b first and then a, the opposite of CMath_Matrix4x4.
        MathDetail::Product(r.f, b.f, f, 3);
        return r;
    }
    int operator*=(const CMath_Matrix3x3& b)
    {
        *this = *this * b;
        // The product was completed in a temporary before the assignment, so m *= m is valid.
        return 1;
    }

    float f[9];
};

class CMath_Matrix4x4
{
public:
    CMath_Matrix4x4() {}
    // Values come row by row, so m12, m13 and m14 are the translation and m15 is normally 1.
    CMath_Matrix4x4(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8, float m9,
                    float m10, float m11, float m12, float m13, float m14, float m15)
        : f{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15}
    {
    }
    // Copies sixteen floats in storage order without transposing, so the source must be row-major
    // with the translation in its last row.
    explicit CMath_Matrix4x4(const float* p)
        : f{p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]}
    {
    }

    // The element-wise + and - also act on element 15: the sum of two affine matrices has 2 there,
    // and PushInMatrix then halves the result.
    CORE_MATH_ELEMENTWISE_OPERATORS(CMath_Matrix4x4, 16, NearlyEqualLoose)
    CORE_MATH_SCALAR_ASSIGN(16)

    // this x B: transforming by the product is transforming by this, then B.
    CMath_Matrix4x4 operator*(const CMath_Matrix4x4& b) const
    {
        CMath_Matrix4x4 r;
        // Order matters: MatrixTranslate(1, 0, 0) * MatrixScale(2) sends the origin to (2, 0, 0),
        // as the move comes first. The reverse product sends it to (1, 0, 0).
        MathDetail::Product(r.f, f, b.f, 4);
        return r;
    }
    // Stores this x B, the convention of operator*.
    int operator*=(const CMath_Matrix4x4& b)
    {
        *this = *this * b;
        return 1;
    }

    // Element (r, c) is f[4 * r + c]. The builders and PushInMatrix use these indices directly, so
    // a change of layout would have to reach all of them.
    float f[16];
};

class CMath_Matrix5x5
{
public:
    CMath_Matrix5x5() {}
    // Values come row by row, five to a row: m5 starts row 1 and m24 is the last diagonal element.
    CMath_Matrix5x5(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7, float m8, float m9,
                    float m10, float m11, float m12, float m13, float m14, float m15, float m16, float m17, float m18,
                    float m19, float m20, float m21, float m22, float m23, float m24)
        : f{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20, m21, m22, m23, m24}
    {
    }
    explicit CMath_Matrix5x5(const float* p)
    {
        // Needs 25 readable floats in row-major order.
        for (int i = 0; i < 25; ++i)
            f[i] = p[i];
    }

    CORE_MATH_ELEMENTWISE_OPERATORS(CMath_Matrix5x5, 25, NearlyEqualLoose)
    CORE_MATH_SCALAR_ASSIGN(25)

    // B x this, as for the 3 x 3 matrix.
    CMath_Matrix5x5 operator*(const CMath_Matrix5x5& b) const
    {
        CMath_Matrix5x5 r;
        // Operands are reversed as in CMath_Matrix3x3, so chains written for 4 x 4 matrices cannot
        // be carried over without swapping their order.
        MathDetail::Product(r.f, b.f, f, 5);
        return r;
    }
    int operator*=(const CMath_Matrix5x5& b)
    {
        *this = *this * b;
        return 1;
    }

    // Element (r, c) is f[5 * r + c]. The CMath_Matrix3x3 pointer constructor expects this layout:
    // it takes elements 0-2, 5-7 and 10-12.
    float f[25];
};

// s x value and value x (1/s) with the scalar first, for every type above.
#define CORE_MATH_SCALAR_FIRST(Type)                                                            \
    inline Type operator*(float s, const Type& v) { return v * s; }
// Each type needs its own line here before an expression such as 2.0f * v compiles; the result is
// the same as v * 2.0f.
CORE_MATH_SCALAR_FIRST(CMath_Vector2)
CORE_MATH_SCALAR_FIRST(CMath_Vector3)
CORE_MATH_SCALAR_FIRST(CMath_Vector4)
CORE_MATH_SCALAR_FIRST(CMath_Vector5)
CORE_MATH_SCALAR_FIRST(CMath_Matrix3x3)
CORE_MATH_SCALAR_FIRST(CMath_Matrix4x4)
CORE_MATH_SCALAR_FIRST(CMath_Matrix5x5)
#undef CORE_MATH_SCALAR_FIRST

// Not s divided by each component: the same value as v / s.
inline CMath_Vector2 operator/(float s, const CMath_Vector2& v) { return v / s; }
// Example: 2.0f / (4, 6, 8) gives (2, 3, 4), not (0.5, 0.33, 0.25).
inline CMath_Vector3 operator/(float s, const CMath_Vector3& v) { return v / s; }
inline CMath_Vector4 operator/(float s, const CMath_Vector4& v) { return v / s; }
inline CMath_Vector5 operator/(float s, const CMath_Vector5& v) { return v / s; }

// ---------------------------------------------------------------------------
// Vector functions
// ---------------------------------------------------------------------------
inline float DotProduct(const CMath_Vector3& a, const CMath_Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline CMath_Vector3 CrossProduct(const CMath_Vector3& a, const CMath_Vector3& b)
{
    // Order sets the sign: x cross y gives +z, and y cross x gives -z. MatrixLookAt relies on this
    // when it takes up cross front as the right axis.
    return CMath_Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
// Avoids the square root, so for comparing distances it is cheaper to test against a squared
// radius: (3, 4, 0) gives 25 where Magnitude gives 5.
inline float SquareMagnitude(const CMath_Vector3& v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
inline float Magnitude(const CMath_Vector3& v) { return std::sqrt(SquareMagnitude(v)); }
// No guard: a zero vector gives non-finite components.
inline CMath_Vector3 Normalize(const CMath_Vector3& v) { return v * (1.0f / Magnitude(v)); }
inline CMath_Vector3 NormalizedCrossProduct(const CMath_Vector3& a, const CMath_Vector3& b)
{
    // Parallel or zero inputs have a zero cross product, and Normalize then yields non-finite
    // components.
    return Normalize(CrossProduct(a, b));
}
inline float Root(float x) { return std::sqrt(x); }
inline float Square(float x) { return x * x; }
// Determinant of the 3 x 3 matrix with rows a, b, c.
inline float MatrixDeterminant(const CMath_Vector3& a, const CMath_Vector3& b, const CMath_Vector3& c)
{
    // The scalar triple product. The unit axes in order give 1, swapping two rows gives -1, and
    // rows lying in one plane give 0.
    return DotProduct(a, CrossProduct(b, c));
}

// (x, y, z, 1) x M with the perspective division.
inline CMath_Vector3 PushInMatrix(const CMath_Vector3& p, const CMath_Matrix4x4& kM)
{
    const float* m = kM.f;
    // Column 3 gives w. For rotations, scales and translations it is (0, 0, 0, 1), so w is 1 and
    // the division changes nothing. For MatrixProjection w is the point's z, so z must not be 0.
    float fInvW = 1.0f / (p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15]);
    // The input counts as a point, so row 3 is added; a direction passed in picks up the
    // translation too.
    return CMath_Vector3((p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12]) * fInvW,
                         (p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13]) * fInvW,
                         (p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]) * fInvW);
}
// Evaluates from left to right: p * A * B applies A and then B, which matches p * (A * B) apart
// from rounding.
inline CMath_Vector3 operator*(const CMath_Vector3& p, const CMath_Matrix4x4& kM) { return PushInMatrix(p, kM); }

// ---------------------------------------------------------------------------
// Matrix builders
// ---------------------------------------------------------------------------
CORE_API CMath_Matrix4x4 MatrixZero();
CORE_API CMath_Matrix4x4 MatrixIdentity();
// For a pure rotation the transpose is also the inverse.
CORE_API CMath_Matrix4x4 MatrixTranspose(const CMath_Matrix4x4& kM);
// The sum includes element 15, so a rotation by an angle has the trace 2 + 2 * cos(angle): 4 with
// no turn, 2 for a quarter turn.
CORE_API float MatrixTrace(const CMath_Matrix4x4& kM);
CORE_API CMath_Matrix4x4 MatrixScale(const CMath_Vector3& v);
CORE_API CMath_Matrix4x4 MatrixScale(float fX, float fY, float fZ);
CORE_API CMath_Matrix4x4 MatrixScale(float fScale);
// To turn an object about its own origin and then place it, multiply rotation * translation; the
// other order swings the offset around as well.
CORE_API CMath_Matrix4x4 MatrixTranslate(const CMath_Vector3& v);
CORE_API CMath_Matrix4x4 MatrixTranslate(float fX, float fY, float fZ);
// A positive quarter turn takes the y axis to z.
CORE_API CMath_Matrix4x4 MatrixRotateX(float fAngle);
CORE_API CMath_Matrix4x4 MatrixRotateY(float fAngle);
// A positive quarter turn takes the x axis to y.
CORE_API CMath_Matrix4x4 MatrixRotateZ(float fAngle);
// The axis must have unit length.
CORE_API CMath_Matrix4x4 MatrixAxisRotate(const CMath_Vector3& n, float fAngle);
// Left-handed view matrix: the eye maps to the origin, the view direction to +z.
CORE_API CMath_Matrix4x4 MatrixLookAt(CMath_Vector3 kEye, CMath_Vector3 kTarget, CMath_Vector3 kUp);
// Left-handed perspective projection from the vertical field of view.
CORE_API CMath_Matrix4x4 MatrixProjection(float fFov, float fAspect, float fNear, float fFar);
// Width and height are full extents centred on the view axis: x = fWidth / 2 maps to 1. All three
// spans, including fFar - fNear, must be non-zero.
CORE_API CMath_Matrix4x4 MatrixOrtho(float fWidth, float fHeight, float fNear, float fFar);
