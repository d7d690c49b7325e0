// Geometric queries and shape formulas.
#include "core_math_system.h"

namespace
{
// Answers ray and proximity queries and computes areas, volumes, masses and inertia terms from
// closed formulas. The box and triangle queries both get their ray parameter from DistanceToPlane
// and then check that the hit point lies within the shape. The triangle check tests the three
// edges first and falls back on the closest point of the outline, which in turn comes from
// Line_ClosestPoint. The functions are static and keep no state, so they can be called in any
// order.
const float kPi = 3.1415927f;
}

float CMath_System::DistanceToPlane(const CMath_Vector3& O, const CMath_Vector3& D, const CMath_Vector3& P,
                                    const CMath_Vector3& N)
{
    // N need not have unit length, because it scales numerator and divisor alike. With O at the
    // origin, D = (0, 0, 2), P = (0, 0, 6) and N = (0, 0, 1), t is 6 / 2 = 3.
    float q = DotProduct(N, D);
    if (static_cast<double>(q) == 0.0)
        return -1.0f;
    double fNum = static_cast<double>(DotProduct(N, P)) - static_cast<double>(DotProduct(N, O));
    return static_cast<float>(fNum / static_cast<double>(q));
}

float CMath_System::DistanceToAABB(const CMath_Vector3& O, const CMath_Vector3& D, const CMath_AABB& kBox,
                                   CMath_Vector3* lpNormal)
{
    const CMath_Vector3& kMin = kBox.kMinimum;
    const CMath_Vector3& kMax = kBox.kMaximum;
    struct SFace
    {
        bool bCandidate;
        const CMath_Vector3* lpPoint;
        CMath_Vector3 kNormal;
    };
    // A face counts only if the origin is strictly outside it and the ray heads towards it. That
    // leaves at most one face per axis, and none for an origin inside the box, which returns -1.
    // Each of the two corners lies on three faces, so it can serve as the plane point for all of
    // them.
    const SFace kFaces[6] = {
        {O.z > kMax.z && D.z < 0.0f, &kMax, CMath_Vector3(0.0f, 0.0f, 1.0f)},
        {O.x > kMax.x && D.x < 0.0f, &kMax, CMath_Vector3(1.0f, 0.0f, 0.0f)},
        {O.z < kMin.z && D.z > 0.0f, &kMin, CMath_Vector3(0.0f, 0.0f, -1.0f)},
        {O.x < kMin.x && D.x > 0.0f, &kMin, CMath_Vector3(-1.0f, 0.0f, 0.0f)},
        {O.y > kMax.y && D.y < 0.0f, &kMax, CMath_Vector3(0.0f, 1.0f, 0.0f)},
        {O.y < kMin.y && D.y > 0.0f, &kMin, CMath_Vector3(0.0f, -1.0f, 0.0f)},
    };
    float fBest = -1.0f;
    for (const SFace& kFace : kFaces)
    {
        if (!kFace.bCandidate)
            continue;
        float t = DistanceToPlane(O, D, *kFace.lpPoint, kFace.kNormal);
        // The ray is inside the box only after crossing every candidate plane, so the largest t is
        // the entry. For a box from 0 to 1, O = (3, 2, 0.5) and D = (-1, -0.75, 0), x gives 2 and
        // y about 1.33; the hit is (1, 0.5, 0.5).
        if (t > 0.0f && t > fBest)
        {
            fBest = t;
            // Written before the bounds check below, so the normal has meaning only when the
            // function returns a hit.
            if (lpNormal)
                *lpNormal = kFace.kNormal;
        }
    }
    if (fBest < 0.0f)
        return -1.0f;
    CMath_Vector3 kHit = O + D * fBest;
    // The slack of 0.01 absorbs rounding on the face; it is an absolute length and does not scale
    // with the box.
    for (int i = 0; i < 3; ++i)
        if (!(kHit.f[i] >= kMin.f[i] - 0.01f && kHit.f[i] <= kMax.f[i] + 0.01f))
            return -1.0f;
    return fBest;
}

float CMath_System::DistanceToTriangle(const CMath_Vector3& O, const CMath_Vector3& D, const CMath_Vector3& A,
                                       const CMath_Vector3& B, const CMath_Vector3& C)
{
    CMath_Vector3 kCross = CrossProduct(A - B, C - B);
    if (SquareMagnitude(kCross) == 0.0f)
        return -1.0f; // a triangle without area has no plane
    // Unit length matters here: Triangle_IsVectorIn compares its edge products with a fixed
    // distance.
    CMath_Vector3 n = Normalize(kCross);
    // Rejects an origin behind the plane and a ray leading away from it.
    if (!(DotProduct(n, O - A) >= 0.0f && DotProduct(n, D) <= 0.0f))
        return -1.0f;
    float t = DistanceToPlane(O, D, A, n);
    if (Triangle_IsVectorIn(A, B, C, O + D * t, n, 0.001f))
        return t;
    return -1.0f;
}

float CMath_System::DistanceToSphere(const CMath_Vector3& O, const CMath_Vector3& D, const CMath_Vector3& C, float r)
{
    // a is the distance along the ray to the point nearest the centre, and x the squared half
    // chord. For O at the origin, D = (0, 0, 1), C = (3, 0, 10) and r = 5, a is 10, x is 25 - 9 =
    // 16 and the result is 6. A sphere wholly behind the origin also gives a negative value, not
    // always -1.
    CMath_Vector3 v = C - O;
    float a = DotProduct(v, D);
    float x = r * r - (SquareMagnitude(v) - a * a);
    return x >= 0.0f ? a - std::sqrt(x) : -1.0f;
}

int CMath_System::Triangle_IsVectorIn(const CMath_Vector3& A, const CMath_Vector3& B, const CMath_Vector3& C,
                                      CMath_Vector3 P, const CMath_Vector3& N, float fTolerance)
{
    // This edge order matches the normal (A - B) x (C - B), so N x edge points into the triangle.
    // An opposite N would turn all three outward.
    const CMath_Vector3* kEdges[3][2] = {{&A, &C}, {&C, &B}, {&B, &A}};
    bool bInside = true;
    for (auto& kEdge : kEdges)
    {
        CMath_Vector3 kInward = CrossProduct(N, Normalize(*kEdge[1] - *kEdge[0]));
        // The small negative limit accepts points on an edge despite rounding. Height above the
        // plane does not enter this test, so P should already lie on it.
        if (!(DotProduct(kInward, P - *kEdge[0]) > -0.001f))
        {
            bInside = false;
            break;
        }
    }
    if (bInside)
        return 1;
    return SquareMagnitude(P - Triangle_ClosestPoint(A, B, C, P)) < fTolerance * fTolerance ? 1 : 0;
}

CMath_Vector3 CMath_System::Triangle_ClosestPoint(const CMath_Vector3& A, const CMath_Vector3& B,
                                                  const CMath_Vector3& C, CMath_Vector3 P)
{
    // Only the outline is searched: a point inside the triangle is moved to an edge. On a tie the
    // earlier edge wins, starting with AB.
    CMath_Vector3 kBest = Line_ClosestPoint(A, B, P);
    float fBest = SquareMagnitude(P - kBest);
    const CMath_Vector3 kOthers[2] = {Line_ClosestPoint(B, C, P), Line_ClosestPoint(C, A, P)};
    for (const CMath_Vector3& k : kOthers)
    {
        float d = SquareMagnitude(P - k);
        if (d < fBest)
        {
            fBest = d;
            kBest = k;
        }
    }
    return kBest;
}

CMath_Vector3 CMath_System::Line_ClosestPoint(const CMath_Vector3& A, const CMath_Vector3& B, CMath_Vector3 P)
{
    CMath_Vector3 kAB = B - A;
    float L = Magnitude(kAB);
    CMath_Vector3 u = kAB / L;
    float p = DotProduct(P - A, u);
    // u has unit length, so p is a distance comparable with L. The negated test also sends NaN to
    // A.
    if (!(p >= 0.0f))
        return A;
    if (p > L)
        return B;
    return A + u * p;
}

CMath_Vector3 CMath_System::Line_IntersectRays(const CMath_Vector3& O1, const CMath_Vector3& D1,
                                               const CMath_Vector3& O2, const CMath_Vector3& D2)
{
    CMath_Vector3 c = CrossProduct(D1, D2);
    float fLength2 = SquareMagnitude(c);
    if (fLength2 == 0.0f)
        return O1; // parallel lines have no single nearest point
    // Solves for the parameter on the first line only; it may be negative, since both lines extend
    // both ways. O1 at the origin, D1 = (1, 0, 0), O2 = (3, -2, 5) and D2 = (0, 1, 0) give t = 3.
    float t = DotProduct(O2 - O1, CrossProduct(D2, c)) / fLength2;
    return O1 + D1 * t;
}

float CMath_System::SolveQuadricEquation(float a, float b, float c)
{
    // This is the larger root for positive a and the smaller one for negative a: 1, -3, 2 gives 2.
    // It needs a nonzero a and a discriminant of at least 0.
    return (-b + std::sqrt(b * b - 4.0f * a * c)) / (2.0f * a);
}

float CMath_System::Circle_Area(float r) { return kPi * r * r; }
float CMath_System::Circle_Perimeter(float r) { return 2.0f * kPi * r; }
float CMath_System::HalfCircle_Area(float r) { return kPi * r * r / 2.0f; }
// The curved arc alone, without the diameter.
float CMath_System::HalfCircle_Perimeter(float r) { return kPi * r; }
float CMath_System::HalfCircle_PolarMomentOfInertia(float r) { return kPi * r * r * r * r / 4.0f; }
float CMath_System::HalfCircle_GyrationAboutZAxis(float r) { return 0.70710677f * r; }
float CMath_System::HalfCircle_PolarMomentOfInertiaAboutZcAxis(float r) { return 0.50245607f * r * r * r * r; }
float CMath_System::HalfCircle_RadiusOfGyrationAboutZcAxis(float r) { return 0.5655736f * r; }
// Angles are in radians; 2 pi gives the full circle's area.
float CMath_System::CircularSection_Area(float r, float fAngle) { return r * r * fAngle / 2.0f; }
float CMath_System::CircularSection_Perimeter(float r, float fAngle) { return (fAngle + 2.0f) * r; }
float CMath_System::CircularSection_Arc(float r, float fAngle) { return r * fAngle; }
float CMath_System::Sphere_SurfaceArea(float r) { return 12.566371f * r * r; }
float CMath_System::Sphere_Volume(float r) { return 4.1887903f * r * r * r; }
float CMath_System::Sphere_Mass(float r, float fDensity) { return Sphere_Volume(r) * fDensity; }
float CMath_System::Cylinder_SurfaceArea(float r, float h) { return 2.0f * kPi * r * (r + h); }
float CMath_System::Cylinder_Volume(float r, float h) { return kPi * r * r * h; }
float CMath_System::Cylinder_Mass(float r, float h, float fDensity) { return Cylinder_Volume(r, h) * fDensity; }
float CMath_System::Block_SurfaceArea(float a, float b, float c) { return 2.0f * ((b + c) * a + b * c); }
float CMath_System::Block_Volume(float a, float b, float c) { return a * b * c; }
float CMath_System::Block_Mass(float a, float b, float c, float fDensity) { return a * b * c * fDensity; }
// The root is the slant height and the added r accounts for the base: r = 3 and h = 4 give 24 pi.
float CMath_System::Cone_SurfaceArea(float r, float h) { return kPi * r * (std::sqrt(r * r + h * h) + r); }
float CMath_System::Cone_Volume(float r, float h) { return kPi * r * r * h * 0.33333334f; }
float CMath_System::Cone_Mass(float r, float h, float fDensity) { return Cone_Volume(r, h) * fDensity; }
float CMath_System::EllipticalCylinder_SurfaceArea(float a, float b, float h)
{
    // The side uses an approximate ellipse perimeter, exact when a equals b; the last term is the
    // two end faces.
    return std::sqrt((a * a + b * b) * 0.5f) * (2.0f * kPi * h) + 2.0f * kPi * a * b;
}
float CMath_System::EllipticalCylinder_Volume(float a, float b, float h) { return kPi * a * b * h; }
float CMath_System::EllipticalCylinder_Mass(float a, float b, float h, float fDensity)
{
    return EllipticalCylinder_Volume(a, b, h) * fDensity;
}
