/*
 * Checks a matrix template and a rectangle template at their borders. The matrix hands out
 * pointers to cells and gives null for coordinates outside its size; its block copy skips such
 * cells and still succeeds. The rectangle counts its far edges as inside, and clipping it against
 * an area it does not touch leaves a negative size that contains no point.
 */
#include "core_templates.h"

#include <gtest/gtest.h>

TEST(TMatrixTest, CreateAndAddress)
{
    TMatrix<unsigned long> kMatrix;
    EXPECT_EQ(kMatrix.GetData(0, 0), nullptr);
    ASSERT_EQ(kMatrix.Create(4, 3), Res_Ok);
    EXPECT_NE(kMatrix.GetData(3, 2), nullptr);
    EXPECT_EQ(kMatrix.GetData(4, 0), nullptr);
    EXPECT_EQ(kMatrix.GetData(0, 3), nullptr);
    // Cells lie row after row: x 1, y 2 at width 4 is cell 1 + 2 * 4 = 9.
    EXPECT_EQ(kMatrix.GetData(1, 2), kMatrix.GetData(0, 0) + 9);
    // A zero side is accepted and gives an empty matrix; the earlier cells are gone.
    EXPECT_EQ(kMatrix.Create(0, 5), Res_Ok);
    EXPECT_EQ(kMatrix.GetData(0, 0), nullptr);
    // In 32 bits this product wraps to 0, which would look like an empty matrix, so the size has
    // to be checked before multiplying.
    EXPECT_EQ(kMatrix.Create(0x10000, 0x10000), Res_Error); // more than the address range allows
    EXPECT_EQ(kMatrix.GetWidth(), 0u);

    int iBefore = gdNumMemoryAllocations;
    {
        TMatrix<float> kCounted;
        kCounted.Create(2, 2);
        // All cells share one allocation.
        EXPECT_EQ(gdNumMemoryAllocations, iBefore + 1);
    }
    EXPECT_EQ(gdNumMemoryAllocations, iBefore);
}

TEST(TMatrixTest, CopySkipsCellsOutsideTheTarget)
{
    TMatrix<unsigned long> kSource, kTarget;
    kSource.Create(2, 2);
    *kSource.GetData(0, 0) = 1;
    *kSource.GetData(1, 0) = 2;
    *kSource.GetData(0, 1) = 3;
    *kSource.GetData(1, 1) = 4;
    // At target x 3 only the left source column (1, 3) fits. 4294967295 acts as -1: the left
    // column falls outside and the right one (2, 4) wraps round to x 0. At 1 the whole block fits.
    struct
    {
        unsigned long dwTargetX;
        // Indexed by row first, as [y][x], the reverse of GetData(x, y).
        unsigned long kExpected[4][4];
    } kCases[] = {
        {3, {{0, 0, 0, 1}, {0, 0, 0, 3}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
        {4294967295ul, {{2, 0, 0, 0}, {4, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
        {1, {{0, 1, 2, 0}, {0, 3, 4, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
    };
    for (const auto& kCase : kCases)
    {
        kTarget.Create(4, 4);
        for (unsigned long y = 0; y < 4; ++y)
            for (unsigned long x = 0; x < 4; ++x)
                *kTarget.GetData(x, y) = 0;
        EXPECT_EQ(kTarget.Copy(kSource, 0, 0, 2, 2, kCase.dwTargetX, 0), Res_Ok);
        for (unsigned long y = 0; y < 4; ++y)
            for (unsigned long x = 0; x < 4; ++x)
                EXPECT_EQ(*kTarget.GetData(x, y), kCase.kExpected[y][x]) << kCase.dwTargetX << " " << x << "," << y;
    }
    // A source block reaching out of the source reads nothing beyond it.
    EXPECT_EQ(kTarget.Copy(kSource, 1, 1, 5, 5, 0, 0), Res_Ok);
    // Of the 5 x 5 block starting at (1, 1) only that one cell exists, and it holds 4.
    EXPECT_EQ(*kTarget.GetData(0, 0), 4u);
}

TEST(TRectangleTest, ClosedAreaAndClipping)
{
    TRectangle<int> kRect(10, 10, 5, 5);
    struct
    {
        int x, y, bInside;
    } kPoints[] = {{10, 10, 1}, {15, 15, 1}, {15, 10, 1}, {16, 10, 0}, {9, 12, 0}};
    for (const auto& kPoint : kPoints)
        EXPECT_EQ(kRect.IsPointInside(kPoint.x, kPoint.y), kPoint.bInside) << kPoint.x << "," << kPoint.y;
    // With width 0 the left and right edges coincide at x 3, and a point on them is still inside.
    EXPECT_EQ(TRectangle<int>(3, 0, 0, 4).IsPointInside(3, 2), 1);

    TRectangle<int> kClip(0, 0, 10, 10);
    // The spans 0 to 10 and 5 to 15 share 5 to 10, hence position 5 and size 5.
    EXPECT_EQ(kClip.ClipTo(TRectangle<int>(5, 5, 10, 10)), 1);
    EXPECT_EQ(kClip.x, 5);
    EXPECT_EQ(kClip.y, 5);
    EXPECT_EQ(kClip.width, 5);
    EXPECT_EQ(kClip.GetHeight(), 5);

    TRectangle<float> kApart(0.0f, 0.0f, 10.0f, 10.0f);
    kApart.ClipTo(TRectangle<float>(20.0f, 0.0f, 5.0f, 5.0f));
    EXPECT_EQ(kApart.x, 20.0f);
    // The left edge becomes 20 and the right edge stays at 10, so the width is 10 - 20 = -10.
    EXPECT_EQ(kApart.width, -10.0f);
    EXPECT_EQ(kApart.IsPointInside(20.0f, 0.0f), 0);
}
