// Ray and proximity queries and closed-form measures of solids and figures.
//
// Rays are an origin O and a direction D; distance queries return the ray
// parameter t of the hit O + D x t (a distance for a unit D), or -1 for none.
#pragma once

#include "core_math_aabb.h"

class CORE_API CMath_System
{
public:
    CMath_System() {}
    ~CMath_System() {}

    // t may be negative (plane behind the origin); -1 for a parallel ray.
    static float DistanceToPlane(const CMath_Vector3& O, const CMath_Vector3& D, const CMath_Vector3& P,
                                 const CMath_Vector3& N);
    // Entry through a face that faces the ray; writes that face's normal.
    static float DistanceToAABB(const CMath_Vector3& O, const CMath_Vector3& D, const CMath_AABB& kBox,
                                CMath_Vector3* lpNormal);
    // One-sided: only hits on the side the normal (A - B) x (C - B) points to.
    static float DistanceToTriangle(const CMath_Vector3& O, const CMath_Vector3& D, const CMath_Vector3& A,
                                    const CMath_Vector3& B, const CMath_Vector3& C);
    // D must have unit length; an origin inside gives a negative result.
    static float DistanceToSphere(const CMath_Vector3& O, const CMath_Vector3& D, const CMath_Vector3& C, float r);
    static int Triangle_IsVectorIn(const CMath_Vector3& A, const CMath_Vector3& B, const CMath_Vector3& C,
                                   CMath_Vector3 P, const CMath_Vector3& N, float fTolerance);
    // The nearest point on the triangle's edges.
    static CMath_Vector3 Triangle_ClosestPoint(const CMath_Vector3& A, const CMath_Vector3& B, const CMath_Vector3& C,
                                               CMath_Vector3 P);
    static CMath_Vector3 Line_ClosestPoint(const CMath_Vector3& A, const CMath_Vector3& B, CMath_Vector3 P);
    // The point of the first line nearest to the second; O1 for parallel lines.
    static CMath_Vector3 Line_IntersectRays(const CMath_Vector3& O1, const CMath_Vector3& D1, const CMath_Vector3& O2,
                                            const CMath_Vector3& D2);
    // The root (-b + sqrt(b^2 - 4ac)) / 2a.
    static float SolveQuadricEquation(float a, float b, float c);

    static float Circle_Area(float r);
    static float Circle_Perimeter(float r);
    static float HalfCircle_Area(float r);
    static float HalfCircle_Perimeter(float r);
    static float HalfCircle_PolarMomentOfInertia(float r);
    static float HalfCircle_GyrationAboutZAxis(float r);
    static float HalfCircle_PolarMomentOfInertiaAboutZcAxis(float r);
    static float HalfCircle_RadiusOfGyrationAboutZcAxis(float r);
    static float CircularSection_Area(float r, float fAngle);
    static float CircularSection_Perimeter(float r, float fAngle);
    static float CircularSection_Arc(float r, float fAngle);
    static float Sphere_SurfaceArea(float r);
    static float Sphere_Volume(float r);
    static float Sphere_Mass(float r, float fDensity);
    static float Cylinder_SurfaceArea(float r, float h);
    static float Cylinder_Volume(float r, float h);
    static float Cylinder_Mass(float r, float h, float fDensity);
    static float Block_SurfaceArea(float a, float b, float c);
    static float Block_Volume(float a, float b, float c);
    static float Block_Mass(float a, float b, float c, float fDensity);
    static float Cone_SurfaceArea(float r, float h);
    static float Cone_Volume(float r, float h);
    static float Cone_Mass(float r, float h, float fDensity);
    static float EllipticalCylinder_SurfaceArea(float a, float b, float h);
    static float EllipticalCylinder_Volume(float a, float b, float h);
    static float EllipticalCylinder_Mass(float a, float b, float h, float fDensity);
};
