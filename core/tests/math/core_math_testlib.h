// The math tests' comparison of a vector with its expected parts.
#pragma once

#include "core_math_vector.h"

#include <gtest/gtest.h>

namespace mathtest
{
inline void ExpectVec(const CMath_Vector3& v, float x, float y, float z, float tol = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}
} // namespace mathtest
