// The camera (view, projection and combined matrices, picking rays) and its
// view frustum (six planes for point, sphere and box visibility tests).
#pragma once

#include "core_math_aabb.h"

// Planes in the order left, right, bottom, top, near, far, each a unit normal
// pointing into the visible volume and the fourth plane coefficient. A point p
// is on the visible side of plane i when dot(n, p + n x d) >= 0. Valid after
// the first CreateFromMatrix.
class CORE_API CGraphics_Frustum
{
public:
    enum { Left, Right, Bottom, Top, Near, Far, NumPlanes };

    CGraphics_Frustum() {}

    // Builds the planes from a combined (view x projection) matrix; always 1.
    int CreateFromMatrix(const CMath_Matrix4x4* lpMatrix, const CMath_Vector3* lpEyePosition);

    // Tests return 1 when visible, 0 when not.
    int IsVertexVisible(const CMath_Vector3& p) const;
    int IsSphereVisible(const CMath_Vector3& kCentre, float fRadius) const;
    // 1 at once when the eye lies inside the box.
    int IsAABBVisible(CMath_AABB& kBox) const;
    int IsOOBBVisible(const CMath_AABB& kBox, const CMath_Matrix4x4& kTransform) const;
    int IsOOBBVisible(const CMath_AABB& kBox, const CMath_Vector3* lpPosition, const CMath_Vector3* lpRight,
                      const CMath_Vector3* lpUp, const CMath_Vector3* lpFront) const;
    // 0 when all points lie outside one plane (and for no points).
    int AreVerticesVisible(const CMath_Vector3* lpPoints, unsigned long dwCount) const;
    // Writes IsVertexVisible of each point; always 1.
    int ClassifyVertices(const CMath_Vector3* lpPoints, unsigned long dwCount, int* lpResults) const;

    const CMath_Vector3& GetPlaneNormal(unsigned long i) const { return kNormals[i]; }
    float GetPlaneDistance(unsigned long i) const { return fDistances[i]; }
    const CMath_Vector3& GetEyePosition() const { return kEyePosition; }

private:
    float SignedDistance(unsigned long i, const CMath_Vector3& p) const
    {
        const CMath_Vector3& n = kNormals[i];
        float d = fDistances[i];
        return n.x * (p.x + n.x * d) + n.y * (p.y + n.y * d) + n.z * (p.z + n.z * d);
    }
    int IsOOBBVisible(const CMath_AABB& kBox, const CMath_Vector3& T, const CMath_Vector3& X, const CMath_Vector3& Y,
                      const CMath_Vector3& Z) const;

    CMath_Vector3 kNormals[NumPlanes];
    float fDistances[NumPlanes];
    CMath_Vector3 kEyePosition;
};

// Inline: culling loops over many boxes call it.
inline int CGraphics_Frustum::IsAABBVisible(CMath_AABB& kBox) const
{
    const CMath_Vector3& kMin = kBox.kMinimum;
    const CMath_Vector3& kMax = kBox.kMaximum;
    const CMath_Vector3& e = kEyePosition;
    if (kMin.x <= e.x && e.x <= kMax.x && kMin.y <= e.y && e.y <= kMax.y && kMin.z <= e.z && e.z <= kMax.z)
        return 1;
    // The signed distance grows with each coordinate in the direction of the
    // normal's sign, so the corner picked per axis by that sign has the
    // largest distance of the eight: the plane is passed when it lies above 0.
    for (unsigned long i = 0; i < NumPlanes; ++i)
    {
        const CMath_Vector3& n = kNormals[i];
        CMath_Vector3 p(n.x > 0.0f ? kMax.x : kMin.x, n.y > 0.0f ? kMax.y : kMin.y, n.z > 0.0f ? kMax.z : kMin.z);
        if (!(SignedDistance(i, p) > 0.0f))
            return 0;
    }
    return 1;
}

// Setters store without recomputing; SetupCamera brings the matrices and
// the frustum in line with the members.
class CORE_API CGraphics_Camera
{
public:
    CGraphics_Camera();

    Result SetupCamera();
    // Sets position and axes (world up +Y) and builds the frustum from the
    // look-at matrix alone; the stored matrices wait for SetupCamera.
    Result LookAt(const CMath_Vector3& kEye, const CMath_Vector3& kTarget);
    // Values below 1 (or not a number) become 1.
    Result SetViewport(float fWidth, float fHeight);
    // Unit direction from the eye through a screen point, in pixels when
    // bNormalised is 0, else in -1..1.
    CMath_Vector3 GetRaycastDirection(float x, float y, int bNormalised) const;

    const CMath_Vector3& GetPosition() const { return kPosition; }
    const CMath_Vector3& GetRight() const { return kRight; }
    const CMath_Vector3& GetUp() const { return kUp; }
    const CMath_Vector3& GetFront() const { return kFront; }
    Result SetPosition(CMath_Vector3 v) { return Store(kPosition, v); }
    Result SetRight(CMath_Vector3 v) { return Store(kRight, v); }
    Result SetUp(CMath_Vector3 v) { return Store(kUp, v); }
    Result SetFront(CMath_Vector3 v) { return Store(kFront, v); }

    int Get3D() const { return b3D; }
    Result Set3D(int bValue) { return Store(b3D, bValue); }
    float GetNearDistance() const { return fNear; }
    Result SetNearDistance(float f) { return Store(fNear, f); }
    float GetFarDistance() const { return fFar; }
    Result SetFarDistance(float f) { return Store(fFar, f); }
    float GetFOV() const { return fFOV; }
    Result SetFOV(float f) { return Store(fFOV, f); }
    float GetZoom() const { return fZoom; }
    Result SetZoom(float f) { return Store(fZoom, f); }
    float GetAspect() const { return fAspect; }
    float GetViewportWidth() const { return fViewportWidth; }
    float GetViewportHeight() const { return fViewportHeight; }

    CGraphics_Frustum* GetFrustum() { return &kFrustum; }
    CMath_Matrix4x4& GetWorldMatrix() { return kWorld; }
    CMath_Matrix4x4& GetViewMatrix() { return kView; }
    CMath_Matrix4x4& GetProjectionMatrix() { return kProjection; }
    CMath_Matrix4x4& GetCameraMatrix() { return kCamera; }

private:
    template <class T> static Result Store(T& kField, const T& kValue)
    {
        kField = kValue;
        return Res_Ok;
    }

    CMath_Matrix4x4 kWorld;
    CMath_Matrix4x4 kView;
    CMath_Matrix4x4 kProjection;
    CMath_Matrix4x4 kCamera;
    CMath_Vector3 kPosition;
    CMath_Vector3 kRight;
    CMath_Vector3 kUp;
    CMath_Vector3 kFront;
    int b3D;
    CGraphics_Frustum kFrustum;
    float fNear;
    float fFar;
    float fFOV;
    float fZoom;
    float fViewportWidth;
    float fViewportHeight;
    float fAspect;
};
