// Curve formulas and the TCB key list.
#include "core_math_spline.h"

// Up to the file and system layers: splines load and save their block text form.
#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_math_text.h"
#include "core_system_text.h"

namespace
{
// Evaluates one-dimensional curves and keeps the key list of a tension-continuity-bias spline. The
// free functions build two tangents and blend them with the end values through SHermite, or sum
// Bezier weights directly. The class finds a segment by time in GetValue or by index in
// GetRelativeValue, invents neighbours with Phantom where the list ends, and passes four nodes to
// Segment. Save and Load carry the nodes through text blocks in list order, so the rising times
// that GetValue needs survive a round trip.
struct SHermite
{
    float h1, h2, h3, h4;
    explicit SHermite(float s)
    {
        float s2 = s * s, s3 = s2 * s;
        h1 = 2.0f * s3 - 3.0f * s2 + 1.0f;
        h2 = 3.0f * s2 - 2.0f * s3;
        h3 = s3 - 2.0f * s2 + s;
        h4 = s3 - s2;
    }
    float operator()(float p1, float p2, float m1, float m2) const { return h1 * p1 + h2 * p2 + h3 * m1 + h4 * m2; }
};

// Evaluates the segment from node B to node N with the neighbours P and Q.
float Segment(const CMath_TCBSpline::SNode& P, const CMath_TCBSpline::SNode& B, const CMath_TCBSpline::SNode& N,
              const CMath_TCBSpline::SNode& Q, float s)
{
    // This overload uses B's tension, continuity and bias at both ends of the segment; those of P,
    // N and Q have no effect, so Phantom can leave them zero.
    return TCBSpline(P.fValue, B.fValue, N.fValue, Q.fValue, s, B.fTension, B.fContinuity, B.fBias, B.fTime - P.fTime,
                     N.fTime - B.fTime, Q.fTime - N.fTime);
}

CMath_TCBSpline::SNode Phantom(float fTime, float fValue)
{
    CMath_TCBSpline::SNode k = {fTime, fValue, 0.0f, 0.0f, 0.0f};
    return k;
}
} // namespace

float BezierQuadratic(float p0, float p1, float p2, float s)
{
    float u = 1.0f - s;
    return u * u * p0 + 2.0f * s * u * p1 + s * s * p2;
}

float BezierCubic(float p0, float p1, float p2, float p3, float s)
{
    float u = 1.0f - s;
    return u * u * u * p0 + 3.0f * s * u * u * p1 + 3.0f * s * s * u * p2 + s * s * s * p3;
}

float CatmullRomSpline(float p0, float p1, float p2, float p3, float s, float d0, float d1, float d2)
{
    // Equal intervals make both divisors 1, leaving half the difference of the two neighbours as
    // the tangent.
    float m1 = ((p2 - p0) / 2.0f) / (2.0f * d0 / (d0 + d1));
    float m2 = ((p3 - p1) / 2.0f) / (2.0f * d2 / (d1 + d2));
    return SHermite(s)(p1, p2, m1, m2);
}

float CatmullRomSpline(float p0, float p1, float p2, float p3, float s)
{
    return CatmullRomSpline(p0, p1, p2, p3, s, 1.0f, 1.0f, 1.0f);
}

float Hermite(float p0, float p1, float p2, float p3, float s, float fTension, float fBias)
{
    // Tension 1 flattens both tangents. With tension and bias 0 they equal those of the evenly
    // spaced Catmull-Rom form.
    float k = 1.0f - fTension;
    float m1 = (p1 - p0) * (1.0f + fBias) * k / 2.0f + (p2 - p1) * (1.0f - fBias) * k / 2.0f;
    float m2 = (p2 - p1) * (1.0f + fBias) * k / 2.0f + (p3 - p2) * (1.0f - fBias) * k / 2.0f;
    return SHermite(s)(p1, p2, m1, m2);
}

Result CMath_TCBSpline::GetValue(float t, float& fValue)
{
    fValue = GetValue(t);
    return Res_Ok;
}

float CMath_TCBSpline::GetValue(float t)
{
    unsigned long n = kNodes.GetNumItems();
    if (n == 0)
        return 0.0f;
    const SNode* lpNodes = kNodes.GetData();
    if (n == 1)
        return lpNodes[0].fValue;

    // The half-open test gives a shared time to the later segment and skips nodes of equal time,
    // so the division by the interval below never meets zero.
    for (unsigned long j = 0; j + 1 < n; ++j)
    {
        const SNode& B = lpNodes[j];
        const SNode& N = lpNodes[j + 1];
        if (!(B.fTime <= t && t < N.fTime))
            continue;
        // The missing neighbour mirrors node 1 through node 0; past the end the last value is
        // held. Nodes (0, 1) and (2, 5) with zero shape values get neighbours (-2, -3) and (12,
        // 5), and t = 1 gives about 3.417.
        SNode P = j == 0 ? Phantom(2.0f * lpNodes[0].fTime - lpNodes[1].fTime,
                                   2.0f * lpNodes[0].fValue - lpNodes[1].fValue)
                         : lpNodes[j - 1];
        SNode Q = j + 2 == n ? Phantom(lpNodes[n - 1].fTime + 10.0f, lpNodes[n - 1].fValue) : lpNodes[j + 2];
        return Segment(P, B, N, Q, (t - B.fTime) / (N.fTime - B.fTime));
    }
    return 0.0f;
}

float CMath_TCBSpline::GetRelativeValue(unsigned long i, float s)
{
    unsigned long n = kNodes.GetNumItems();
    const SNode* lpNodes = kNodes.GetData();
    // This must precede the read of lpNodes[n - 1].
    if (n == 0)
        return 0.0f; // nothing to evaluate
    if (i + 2 > n)
        i = n >= 2 ? n - 2 : 0;
    const SNode& kLast = lpNodes[n - 1];
    SNode kAfter = Phantom(kLast.fTime + 10.0f, kLast.fValue);
    // The first value is held from time -10 here, not mirrored as in GetValue, so the two can
    // differ within the first segment.
    SNode P = i == 0 ? Phantom(-10.0f, lpNodes[0].fValue) : lpNodes[i - 1];
    SNode N, Q;
    // Reached with a single node: all four values are equal and the result is that value.
    if (i + 1 == n)
    {
        N = kAfter;
        Q = Phantom(kLast.fTime + 20.0f, kLast.fValue);
    }
    else
    {
        N = lpNodes[i + 1];
        Q = i + 2 == n ? kAfter : lpNodes[i + 2];
    }
    return Segment(P, lpNodes[i], N, Q, s);
}

Result CMath_TCBSpline::Destroy()
{
    kNodes.DeleteAll();
    return Res_Ok;
}

// Nine significant digits give every float back exactly.
Result CMath_TCBSpline::Save(CFile_Saver* lpSaver)
{
    if (!lpSaver)
        return Res_Error;
    lpSaver->StartBlock();
    for (unsigned long i = 0; i < kNodes.GetNumItems(); ++i)
    {
        const SNode& k = *kNodes[i];
        lpSaver->Write(0, L"addnode: %.9g %.9g %.9g %.9g %.9g", k.fTime, k.fValue, k.fTension, k.fContinuity, k.fBias);
    }
    return lpSaver->EndBlock() == Res_Ok ? Res_Ok : Res_Error;
}

Result CMath_TCBSpline::Load(CFile_Parser* lpParser)
{
    // Clearing comes before the null check, so a failed call still drops the old nodes.
    Destroy();
    if (!lpParser)
        return Res_Error;
    wchar_t szLine[Parser_LineSize];
    while (lpParser->GetBlockLine(szLine))
    {
        if (!RecognizeWord(L"addnode:", szLine))
            continue;
        SNode* lpNode = kNodes.Add();
        if (!lpNode)
            return Res_Error;
        float fFields[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        // 8 is the length of "addnode:".
        Math_ScanFloats(Math_SkipKeyword(szLine, 8), fFields, 5);
        *lpNode = {fFields[0], fFields[1], fFields[2], fFields[3], fFields[4]};
    }
    return Res_Ok;
}
