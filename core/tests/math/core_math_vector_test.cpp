/*
 * Checks vectors and matrices: operators, products, and the builders for movement, rotation, views
 * and projections. Points are row vectors, so in a 4x4 product the left matrix acts first, while
 * the 3x3 and 5x5 products combine in the opposite order. Builders are tested by sending known
 * points through them and by multiplying with an inverse computed separately here. Several checks
 * pin conventions that are easy to misread, such as division with the scalar first, and the
 * differing equality limits.
 */
#include "core_math_vector.h"

#include "core_math_testlib.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const float kPi = 3.14159265f;

using mathtest::ExpectVec;

// Names the element that differs, so a failure shows its row and column: element 7 is row 1,
// column 3.
void ExpectMatrixNear(const CMath_Matrix4x4& a, const CMath_Matrix4x4& b, float tol = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.f[i], b.f[i], tol) << "element " << i;
}

// An independent general 4 x 4 inverse (cofactors in double).
CMath_Matrix4x4 Inverse(const CMath_Matrix4x4& m)
{
    // The left half holds the matrix and the right half the identity. Row operations that turn the
    // left half into the identity leave the inverse on the right.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c)
            a[r][c] = c < 4 ? m.f[r * 4 + c] : (c - 4 == r ? 1.0 : 0.0);
    for (int c = 0; c < 4; ++c)
    {
        // Takes the row with the largest entry in this column, which avoids dividing by a zero on
        // the diagonal. A singular matrix has no usable pivot, so the input must be invertible.
        int p = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c]))
                p = r;
        for (int k = 0; k < 8; ++k)
            std::swap(a[c][k], a[p][k]);
        // Copied first because the loop overwrites a[c][c] itself; the factor f below is held for
        // the same reason.
        double d = a[c][c];
        for (int k = 0; k < 8; ++k)
            a[c][k] /= d;
        for (int r = 0; r < 4; ++r)
            if (r != c)
            {
                double f = a[r][c];
                for (int k = 0; k < 8; ++k)
                    a[r][k] -= f * a[c][k];
            }
    }
    CMath_Matrix4x4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.f[r * 4 + c] = static_cast<float>(a[r][c + 4]);
    return out;
}
} // namespace

TEST(MathVectorTest, CompoundOperatorsReturnOneAndWorkInPlace)
{
    CMath_Vector3 v(1, 2, 3);
    // The vector runs through (2, 3, 4), (4, 6, 8) and (4, 4, 4) to (1, 1, 1). The operators
    // return the number 1 and no reference, so they cannot be chained.
    EXPECT_EQ(v += CMath_Vector3(1, 1, 1), 1);
    EXPECT_EQ(v *= 2.0f, 1);
    EXPECT_EQ(v -= CMath_Vector3(0, 2, 4), 1);
    EXPECT_EQ(v /= 4.0f, 1);
    ExpectVec(v, 1.0f, 1.0f, 1.0f);

    CMath_Vector2 v2(4, 8);
    EXPECT_EQ(v2 /= 4.0f, 1);
    EXPECT_EQ(v2.x, 1.0f);
    EXPECT_EQ(v2.y, 2.0f);
}

TEST(MathVectorTest, EqualityThresholdDiffersBetweenVectorsAndMatrices)
{
    // Both values are exact in float, so the difference is precisely 2^-10.
    const float a = 1.0f, b = a + 0.0009765625f; // 2^-10, just below 0.001
    EXPECT_EQ(CMath_Vector3(a, 0, 0) == CMath_Vector3(b, 0, 0), 1);
    EXPECT_EQ(CMath_Vector3(0, 0, 0) == CMath_Vector3(0, 0, 0.002f), 0);
    EXPECT_EQ(CMath_Vector3(0, 0, 0) != CMath_Vector3(0, 0, 0.002f), 1);

    // Exactly 0.001 apart (as float): unequal as vectors, equal as matrices.
    const float x = 0.0f, y = 0.001f;
    EXPECT_EQ(CMath_Vector4(x, 0, 0, 0) == CMath_Vector4(y, 0, 0, 0), 0);
    CMath_Matrix4x4 m = MatrixZero(), n = MatrixZero();
    // One differing element out of sixteen is enough to decide the result.
    n.f[7] = y;
    EXPECT_EQ(m == n, 1);
    EXPECT_EQ(m != n, 0);
    n.f[7] = 0.002f;
    EXPECT_EQ(m == n, 0);
    EXPECT_EQ(m != n, 1);
}

TEST(MathVectorTest, ScalarFirstOperators)
{
    CMath_Vector3 v(4, 6, 8);
    // With the scalar first, division still divides the vector: (4, 6, 8) / 2, not 2 / 4 and so
    // on. The check on r below shows the same, 5 / 10 = 0.5.
    ExpectVec(2.0f / v, 2, 3, 4);
    ExpectVec(2.0f * v, 8, 12, 16);
    ExpectVec(-v, -4, -6, -8);
    CMath_Vector4 w(CMath_Vector3(1, 2, 3));
    // A fourth component that is not given becomes 1, as for a point.
    EXPECT_EQ(w.w, 1.0f);
    EXPECT_EQ(CMath_Vector4(1, 2, 3).w, 1.0f);
    CMath_Vector5 q(1, 2, 3, 4, 5);
    CMath_Vector5 r = 10.0f / q;
    EXPECT_FLOAT_EQ(r.f[4], 0.5f);
}

TEST(MathVectorTest, VectorFunctions)
{
    CMath_Vector3 a(1, 2, 3), b(4, 5, 6);
    EXPECT_FLOAT_EQ(DotProduct(a, b), 32.0f);
    ExpectVec(CrossProduct(a, b), -3, 6, -3);
    ExpectVec(CrossProduct(CMath_Vector3(1, 0, 0), CMath_Vector3(0, 1, 0)), 0, 0, 1);
    ExpectVec(NormalizedCrossProduct(CMath_Vector3(2, 0, 0), CMath_Vector3(0, 3, 0)), 0, 0, 1);
    EXPECT_FLOAT_EQ(Magnitude(CMath_Vector3(3, 4, 12)), 13.0f);
    EXPECT_FLOAT_EQ(SquareMagnitude(CMath_Vector3(3, 4, 12)), 169.0f);
    EXPECT_FLOAT_EQ(MatrixDeterminant(CMath_Vector3(2, 0, 0), CMath_Vector3(0, 3, 0), CMath_Vector3(1, 1, 4)), 24.0f);
    CMath_Vector3 z = Normalize(CMath_Vector3(0, 0, 0));
    // Normalize does not guard against zero length, so callers must rule it out.
    EXPECT_FALSE(std::isfinite(z.x));
}

TEST(MathMatrixTest, ProductConventions)
{
    // Through T * R the point goes to (11, 0, 0) and then turns to (0, 11, 0). Through R * T it
    // turns to (0, 1, 0) first and then moves to (10, 1, 0).
    CMath_Matrix4x4 T = MatrixTranslate(10, 0, 0), R = MatrixRotateZ(kPi / 2);
    // 4x4: A * B is A x B, so (p x T) x R: translate first, then rotate.
    ExpectVec(PushInMatrix(CMath_Vector3(1, 0, 0), T * R), 0, 11, 0, 1e-4f);
    ExpectVec(CMath_Vector3(1, 0, 0) * (R * T), 10, 1, 0, 1e-4f);

    // 3x3 and 5x5: A * B is B x A.
    CMath_Matrix3x3 A(1, 2, 0, 0, 1, 0, 0, 0, 1), B(1, 0, 0, 3, 1, 0, 0, 0, 1);
    CMath_Matrix3x3 AB = A * B;
    float expect[9];
    // Works out B x A from the definition, row by column, because that is what A * B has to
    // return.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            expect[r * 3 + c] = 0;
            for (int k = 0; k < 3; ++k)
                expect[r * 3 + c] += B.f[r * 3 + k] * A.f[k * 3 + c];
        }
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(AB.f[i], expect[i]);
    EXPECT_EQ(A *= B, 1);
    EXPECT_EQ(A == AB, 1);

    float f25[25];
    for (int i = 0; i < 25; ++i)
        f25[i] = static_cast<float>(i % 7);
    CMath_Matrix5x5 P(f25), I5;
    // Multiples of 6 are the diagonal of a 5x5 matrix stored by rows.
    for (int i = 0; i < 25; ++i)
        I5.f[i] = i % 6 == 0 ? 1.0f : 0.0f;
    CMath_Matrix5x5 S = I5 * 2.0f;
    // A scaled identity commutes with everything, so this check holds for either product order.
    EXPECT_EQ(P * S == P * 2.0f, 1);
}

TEST(MathMatrixTest, CompoundMultiplyStoresProduct)
{
    CMath_Matrix4x4 M = MatrixTranslate(1, 2, 3), R = MatrixRotateY(0.7f);
    // Taken before M changes, as the compound form overwrites its left operand.
    CMath_Matrix4x4 expect = M * R;
    EXPECT_EQ(M *= R, 1);
    ExpectMatrixNear(M, expect, 0.0f);
    EXPECT_EQ(M == MatrixTranslate(1, 2, 3), 0);

    CMath_Matrix4x4 S = MatrixScale(2.0f);
    EXPECT_EQ(S *= 0.5f, 1);
    EXPECT_EQ(S.f[0], 1.0f);
    // The scalar reaches all sixteen elements, so the last one drops from 1 to 0.5 and the matrix
    // no longer keeps w at 1.
    EXPECT_EQ(S.f[15], 0.5f);
}

TEST(MathMatrixTest, ProductWithInverseIsIdentity)
{
    const CMath_Matrix4x4 cases[] = {
        MatrixTranslate(3, -2, 7) * MatrixRotateX(0.3f),
        MatrixRotateY(1.1f) * MatrixScale(2, 3, 0.5f) * MatrixTranslate(CMath_Vector3(-1, 4, 2)),
        MatrixAxisRotate(Normalize(CMath_Vector3(1, 2, 3)), 2.0f) * MatrixRotateZ(-0.4f),
        MatrixLookAt(CMath_Vector3(5, 3, -2), CMath_Vector3(0, 1, 4), CMath_Vector3(0, 1, 0)),
        MatrixProjection(1.2f, 1.5f, 0.5f, 200.0f),
        MatrixOrtho(640, 480, 1, 100),
    };
    for (const CMath_Matrix4x4& m : cases)
    {
        // Checks both orders, so a product that mixes up its operands on one side shows. The cases
        // include uneven scaling and a projection, where a transpose would not serve as the
        // inverse.
        ExpectMatrixNear(m * Inverse(m), MatrixIdentity(), 1e-4f);
        ExpectMatrixNear(Inverse(m) * m, MatrixIdentity(), 1e-4f);
    }
}

TEST(MathMatrixTest, BuildersTransformPoints)
{
    struct Case { const char* name; CMath_Matrix4x4 m; CMath_Vector3 in, out; };
    // PushInMatrix divides by w. In the far case x = 100 is halved by the aspect of 2 and then
    // divided by z = 100, giving 0.5. In the orthographic case depth is (6 - 1) / (11 - 1) = 0.5.
    const Case cases[] = {
        {"translate", MatrixTranslate(10, 0, 0), {1, 2, 3}, {11, 2, 3}},
        {"rotate z", MatrixRotateZ(kPi / 2), {1, 0, 0}, {0, 1, 0}},
        {"rotate x", MatrixRotateX(kPi / 2), {0, 1, 0}, {0, 0, 1}},
        {"rotate y", MatrixRotateY(kPi / 2), {0, 0, 1}, {1, 0, 0}},
        {"axis rotate = rotate y", MatrixAxisRotate(CMath_Vector3(0, 1, 0), kPi / 2), {0, 0, 1}, {1, 0, 0}},
        {"axis rotate about (1,1,1)", MatrixAxisRotate(Normalize(CMath_Vector3(1, 1, 1)), 2 * kPi / 3), {1, 0, 0}, {0, 1, 0}},
        {"scale", MatrixScale(CMath_Vector3(2, 3, 4)), {1, 1, 1}, {2, 3, 4}},
        {"look at maps eye to origin", MatrixLookAt({1, 2, 3}, {1, 2, 10}, {0, 1, 0}), {1, 2, 3}, {0, 0, 0}},
        {"look at maps front to +z", MatrixLookAt({0, 0, 0}, {5, 0, 0}, {0, 1, 0}), {2, 0, 0}, {0, 0, 2}},
        // near plane at depth 0, far plane at depth 1, divided by z
        {"projection near", MatrixProjection(kPi / 2, 1, 1, 100), {1, 1, 1}, {1, 1, 0}},
        {"projection far", MatrixProjection(kPi / 2, 2, 1, 100), {100, 0, 100}, {0.5f, 0, 1}},
        {"ortho", MatrixOrtho(4, 2, 1, 11), {2, -1, 6}, {1, -1, 0.5f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectVec(PushInMatrix(c.in, c.m), c.out.x, c.out.y, c.out.z, 1e-5f);
    }
}

TEST(MathMatrixTest, BuilderElementsAndConstructors)
{
    ExpectMatrixNear(MatrixLookAt({0, 0, 0}, {0, 0, 1}, {0, 1, 0}), MatrixIdentity(), 0.0f);
    // Only the perpendicular part of the up vector counts.
    ExpectMatrixNear(MatrixLookAt({1, 2, 3}, {4, 2, 7}, {0.6f, 1, 0.8f}), MatrixLookAt({1, 2, 3}, {4, 2, 7}, {0, 1, 0}),
                     1e-6f);

    // A right angle gives scale 1 in y and 1 / 2 in x. Depth uses 101 / (101 - 1) = 1.01 and its
    // negative times the near distance. The 1 in element 11 copies z into w for the later
    // division.
    CMath_Matrix4x4 P = MatrixProjection(kPi / 2, 2, 1, 101);
    EXPECT_FLOAT_EQ(P.f[0], 0.5f);
    EXPECT_FLOAT_EQ(P.f[5], 1.0f);
    EXPECT_FLOAT_EQ(P.f[10], 1.01f);
    EXPECT_EQ(P.f[11], 1.0f);
    EXPECT_FLOAT_EQ(P.f[14], -1.01f);
    EXPECT_EQ(P.f[15], 0.0f);

    CMath_Matrix4x4 m(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    CMath_Matrix4x4 t = MatrixTranspose(m);
    EXPECT_EQ(t.f[1], 4.0f);
    // Element 14 is row 3, column 2, and so takes row 2, column 3 of the source.
    EXPECT_EQ(t.f[14], 11.0f);
    EXPECT_EQ(MatrixTrace(m), 30.0f);

    float f[25];
    for (int i = 0; i < 25; ++i)
        f[i] = static_cast<float>(i);
    // Built from an array, the 3x3 matrix takes the upper left corner of a 5x5 one, stepping 5
    // floats per row, so nine floats are not enough as a source. The 4x4 constructor below reads
    // sixteen in sequence.
    CMath_Matrix3x3 m3(f);
    const float expect[9] = {0, 1, 2, 5, 6, 7, 10, 11, 12};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m3.f[i], expect[i]);
    CMath_Matrix4x4 m4(f);
    EXPECT_EQ(m4.f[15], 15.0f);
}
