// The river editor's aids over the 3D view: the add-mode marker, the centre
// lines, the cross-section grids near the camera (one line-renderer draw in
// orange) and the node squares. Reads the model, never changes it.
//
// Where two samples coincide the side vector cannot be normalised: the far
// end takes the near end's vector, and a step whose two ends coincide gets
// no grid, so every segment handed on is finite.
#include "plugin_world_rivers_editor.h"

#include "core_graphics_camera.h"
#include "core_graphics_primitiverenderer.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"

#include <cmath>

namespace
{
typedef CGraphics_PrimitiveRenderer PR;
typedef CKyr_RiverSystemEditor::Key Key;
typedef CKyr_RiverSystemEditor::Geometry Geometry;

const float GridRange = 10000.0f; // squared: 100
const CMath_Vector3 Lift(0.0f, 0.2f, 0.0f);
const CMath_Vector3 Up(0.0f, 1.0f, 0.0f);
const CMath_Color LineColour(1.0f, 0.5f, 0.0f, 1.0f);
const CMath_Color Green(0.0f, 1.0f, 0.0f, 1.0f);
const CMath_Color Yellow(1.0f, 1.0f, 0.0f, 1.0f);
const CMath_Color LightBlue(0.5f, 0.5f, 1.0f, 1.0f);
const CMath_Color White(1.0f, 1.0f, 1.0f, 1.0f);

IDirect3DTexture9* DeviceTexture(CGraphics_Texture* t) { return t ? t->GetTexture() : nullptr; }

// The height held over the interval that holds t.
float HeldHeight(TArray<Key>& k, float t)
{
    const unsigned long n = k.GetNumItems();
    if (n == 0)
        return 0.0f;
    if (n == 1 || t <= k[0]->fTime)
        return k[0]->fValue[Geometry::Key_Y];
    if (t >= k[n - 1]->fTime)
        return k[n - 1]->fValue[Geometry::Key_Y];
    for (unsigned long i = 0; i + 1 < n; ++i)
        if (k[i]->fTime <= t && t <= k[i + 1]->fTime)
            return k[i]->fValue[Geometry::Key_Y];
    return 0.0f;
}

// The horizontal normal of a -> b; the fallback where it has no length.
CMath_Vector3 Side(const CMath_Vector3& a, const CMath_Vector3& b, const CMath_Vector3& kFallback, bool* lpMade)
{
    const CMath_Vector3 d = b - a;
    const float fLength = Magnitude(d);
    const CMath_Vector3 s = fLength > 0.0f ? CrossProduct(Up, d * (1.0f / fLength)) : CMath_Vector3(0.0f, 0.0f, 0.0f);
    const float fSide = Magnitude(s);
    const bool bMade = fSide > 0.0f && std::isfinite(fSide);
    if (lpMade)
        *lpMade = bMade;
    return bMade ? s * (1.0f / fSide) : kFallback;
}

bool Finite(const CMath_Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The sample from no cached interval. On a course found sorted (bSorted) the
// interval that search would find is found by halving and handed in as the
// cursor, and the look-up leaves the cursor on the key whose height holds:
// the same values without the linear searches.
CMath_Vector3 CourseSample(Geometry& g, float t, float* lpWidth, int bSorted)
{
    Geometry::Course* c = g.GetCourse();
    TArray<Key>& a = *c->GetData();
    Key k = Key();
    unsigned long dwCursor = Channel_NoCursor;
    if (bSorted && t > a[0]->fTime && t < a[a.GetNumItems() - 1]->fTime)
        dwCursor = g.FindCourseInterval(t);
    if (c->GetTCBInterpolationAll(t, k, dwCursor) != Res_Ok)
        k = Key();
    if (lpWidth)
        *lpWidth = k.fValue[Geometry::Key_Width];
    const float y = bSorted ? a[dwCursor]->fValue[Geometry::Key_Y] : HeldHeight(a, t);
    return CMath_Vector3(k.fValue[Geometry::Key_X], y, k.fValue[Geometry::Key_Z]);
}
} // namespace

CMath_Vector3 CKyr_RiverSystemEditor::Sample(Geometry& g, float t, float* lpWidth)
{
    return CourseSample(g, t, lpWidth, 0);
}

void CKyr_RiverSystemEditor::AddSegment(const CMath_Vector3& a, const CMath_Vector3& b)
{
    if (!Finite(a) || !Finite(b))
        return;
    if (kLineRenderer.AddLine(a, b) == Res_Ok && lpSegmentLog)
        lpSegmentLog->push_back({a, b});
}

Result CKyr_RiverSystemEditor::Render(SceneData& kView, CSys_MouseTracker& kMouse)
{
    CGraphics_Camera* c = kView.lpCamera;
    CGraphics_System* gs = GetGraphicsSystem();
    if (!lpRiverSystem || !c)
        return Res_Ok;
    if (bRenderLines == 1 && gs)
    {
        PR* pr = gs->GetPrimitiveRenderer();
        if (!pr || pr->Begin() != Res_Ok)
            return Res_Error;
        if (IDirect3DTexture9* t = DeviceTexture(kWhiteTexture))
            pr->SetTexture(t);
        else
            pr->SetDefaultTexture();
        if (dwEditMode == Mode_AddNode)
        {
            const CMath_Matrix4x4 T = MatrixTranslate(vLastMouseOver + CMath_Vector3(0.0f, 0.25f, 0.0f));
            const CMath_Matrix4x4& m = c->GetCameraMatrix();
            pr->Render(PR::Primitive_LineBox,
                       MatrixTranslate(-0.5f, -0.5f, -0.5f) * MatrixScale(2.0f) * MatrixScale(0.25f) * T * m,
                       CMath_Color(1.0f, 1.0f, 0.0f, 1.0f));
            pr->Render(PR::Primitive_Box, MatrixScale(0.25f) * T * m, CMath_Color(1.0f, 1.0f, 0.0f, 0.5f));
        }
        pr->End();
        for (unsigned long i = 0; i < lpRiverSystem->GetNumGeometries(); ++i)
            RenderRiver(*lpRiverSystem->GetGeometry(i), c->GetPosition());
        kLineRenderer.Render(c->GetCameraMatrix(), LineColour);
    }
    return Render2D(kView, kMouse);
}

void CKyr_RiverSystemEditor::RenderRiver(Geometry& g, const CMath_Vector3& kEye)
{
    TArray<Key>& k = *g.GetCourse()->GetData();
    if (k.GetNumItems() < 2)
        return;
    const float S = static_cast<float>(g.dwSegmentsPerWidth);
    // The passes t = 0, 1, ... while t < last time + 0.1 (bounded for
    // damaged files); none past the line renderer's cap would add anything.
    const unsigned long dwPasses = g.GetNumStretches();
    // Pass t uses the samples at t, t + 1 and t + 2: each is taken once and
    // moved down a place per pass.
    const int bSorted = g.HasSortedCourse();
    float w0 = 0.0f, w1 = 0.0f, w2 = 0.0f;
    CMath_Vector3 P0, P1 = CourseSample(g, 0.0f, &w1, bSorted), P2 = CourseSample(g, 1.0f, &w2, bSorted);
    for (unsigned long dwPass = 0;
         dwPass < dwPasses && kLineRenderer.GetNumQueuedVertices() < CGraphics_LineRenderer::RefuseAt; ++dwPass)
    {
        const float t = static_cast<float>(dwPass);
        P0 = P1, w0 = w1;
        P1 = P2, w1 = w2;
        P2 = CourseSample(g, t + 2.0f, &w2, bSorted);
        AddSegment(P0 + Lift, P1 + Lift);
        bool bStep = false;
        const CMath_Vector3 s0 = Side(P0, P1, CMath_Vector3(0.0f, 0.0f, 0.0f), &bStep);
        const CMath_Vector3 s1 = Side(P1, P2, s0, nullptr);
        if (!bStep || !(SquareMagnitude(kEye - (P0 - s0 * (S * w0) + Lift)) < GridRange))
            continue;
        for (float q = -S; q < S + 0.01f; q += 1.0f)
        {
            const CMath_Vector3 A = P0 + s0 * (q * w0) + Lift, B = P0 + s0 * ((q + 1.0f) * w0) + Lift;
            const CMath_Vector3 C = P1 + s1 * ((q + 1.0f) * w1) + Lift, D = P1 + s1 * (q * w1) + Lift;
            AddSegment(A, B);
            AddSegment(B, C);
            AddSegment(C, D);
            AddSegment(D, A);
        }
    }
}

Result CKyr_RiverSystemEditor::Render2D(SceneData& kView, CSys_MouseTracker&)
{
    CGraphics_Camera* c = kView.lpCamera;
    CGraphics_System* gs = GetGraphicsSystem();
    CGraphics_SpriteRenderer* sr = gs ? gs->GetSpriteRenderer() : nullptr;
    if (!lpRiverSystem || !c || bRenderLines != 1 || !sr)
        return Res_Ok;
    sr->SetTexture(DeviceTexture(kWhiteTexture), 0);
    const CMath_Matrix4x4& m = c->GetCameraMatrix();
    for (unsigned long g = 0; g < lpRiverSystem->GetNumGeometries(); ++g)
    {
        TArray<Key>& k = *lpRiverSystem->GetGeometry(g)->GetCourse()->GetData();
        for (unsigned long n = 0; n < k.GetNumItems(); ++n)
        {
            CMath_Color kOuter = Green, kInner = Green;
            if (n == dwSelectedNode)
                kOuter = kInner = Yellow;
            if (g != dwCurrentGeometry)
                kOuter = LightBlue, kInner = White;
            const CMath_Vector3 p(k[n]->fValue[Geometry::Key_X], k[n]->fValue[Geometry::Key_Y],
                                  k[n]->fValue[Geometry::Key_Z]);
            const CMath_Vector3 h = PushInMatrix(p, m);
            D3DXVECTOR3 s;
            gs->HomoToScreen(s, h.x, h.y, h.z);
            if (!std::isfinite(s.x) || !std::isfinite(s.y))
                continue;
            sr->AddTexturedAlphaQuad(s.x - 10.0f, s.y - 10.0f, 20.0f, 20.0f, 0.0f, 0.0f, 0.125f, 1.0f, 0.3f, kOuter);
            sr->AddTexturedAlphaQuad(s.x - 9.0f, s.y - 9.0f, 18.0f, 18.0f, 0.0f, 0.0f, 0.125f, 1.0f, 0.3f, kInner);
        }
    }
    return Res_Ok;
}
