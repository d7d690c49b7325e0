// A frame: a position and three axes, placing entities in their parent space.
#pragma once

#include "core_math_vector.h"

class CFile_Parser;
class CFile_Saver;

// Twelve floats: position, right, up, front. The axes are not kept normalised
// or orthogonal; only Normalize and the resets touch them on their own.
class CORE_API CMath_VectorSpace
{
public:
    CMath_VectorSpace() {}
    CMath_VectorSpace(const CMath_Vector3& kR, const CMath_Vector3& kU, const CMath_Vector3& kF, const CMath_Vector3& kP)
        : kPosition(kP), kRight(kR), kUp(kU), kFront(kF)
    {
    }
    CMath_VectorSpace(const CMath_Matrix4x4& m, const CMath_Vector3& kP)
        : kPosition(kP), kRight(m.f + 0), kUp(m.f + 4), kFront(m.f + 8)
    {
    }

    Result Reset()
    {
        ResetPosition();
        return ResetOrientation();
    }
    Result ResetPosition()
    {
        kPosition = CMath_Vector3(0.0f, 0.0f, 0.0f);
        return Res_Ok;
    }
    Result ResetOrientation()
    {
        kRight = CMath_Vector3(1.0f, 0.0f, 0.0f);
        kUp = CMath_Vector3(0.0f, 1.0f, 0.0f);
        kFront = CMath_Vector3(0.0f, 0.0f, 1.0f);
        return Res_Ok;
    }
    Result Normalize()
    {
        kRight = ::Normalize(kRight);
        kUp = ::Normalize(kUp);
        kFront = ::Normalize(kFront);
        return Res_Ok;
    }

    CMath_Vector3 GetLocalPosition(const CMath_Vector3& p) const
    {
        CMath_Vector3 d = p - kPosition;
        return CMath_Vector3(DotProduct(d, kRight), DotProduct(d, kUp), DotProduct(d, kFront));
    }
    CMath_Vector3 GetOffsetPosition(const CMath_Vector3& v) const { return kRight * v.x + kUp * v.y + kFront * v.z; }
    CMath_Vector3 GetGlobalPosition(const CMath_Vector3& v) const { return kPosition + GetOffsetPosition(v); }
    // The orientation alone, without the position.
    CMath_Matrix4x4 GetModelMatrix() const
    {
        return CMath_Matrix4x4(kRight.x, kRight.y, kRight.z, 0.0f, kUp.x, kUp.y, kUp.z, 0.0f, kFront.x, kFront.y,
                               kFront.z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    }

    // Transforms the position and the three axes as points.
    CMath_VectorSpace operator*(const CMath_Matrix4x4& m) const
    {
        return CMath_VectorSpace(PushInMatrix(kRight, m), PushInMatrix(kUp, m), PushInMatrix(kFront, m),
                                 PushInMatrix(kPosition, m));
    }
    int operator*=(const CMath_Matrix4x4& m)
    {
        *this = *this * m;
        return 1;
    }

    // One block with a "data:" line of the twelve floats in storage order.
    Result Save(CFile_Saver* lpSaver);
    // Reads "position:", "right:", "up:", "front:" and "data:" lines of the
    // current block; vectors no line names keep their values.
    Result Load(CFile_Parser* lpParser);

    CMath_Vector3 kPosition;
    CMath_Vector3 kRight;
    CMath_Vector3 kUp;
    CMath_Vector3 kFront;
};
