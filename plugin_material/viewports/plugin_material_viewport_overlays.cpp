// CViewport's overlays: floor grid with the box dimensions, bounding box,
// normals and tangent frames, vegetation primitives and the selection box.
// Everything 3D goes through M x C (the model's placement, then the camera).
#include "plugin_material_viewport.h"

#include <cmath>
#include <cstdio>

#include "core_graphics_font.h"
#include "core_graphics_linerenderer.h"
#include "core_graphics_primitiverenderer.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_system.h"
#include "plugin_material_document.h"

namespace
{
typedef CGraphics_SpriteRenderer SR;
typedef CGraphics_PrimitiveRenderer PR;
const float Pi = 3.14159265f;

// Which corners of a face-space record a normals set reads: 1 normals,
// 2 tangents, 3 binormals (the record holds the face normal, then three of
// each, in that order).
struct SNormalSet
{
    // Matches the dwKind argument of DrawNormalSet, where 0 means the face normal and so does not
    // appear in this table.
    unsigned long dwKind;
    CMath_Color kColor;
};
// The order is normals in red, binormals in green, tangents in blue. _Render_Normals picks rows by
// index, not by dwKind, so index 1 is the binormals (kind 3). Reordering the rows means changing
// kSetOfMode too.
const SNormalSet NormalSets[3] = {
    {1, CMath_Color(1, 0, 0, 1)}, {3, CMath_Color(0, 1, 0, 1)}, {2, CMath_Color(0, 0, 1, 1)}};

// One arrowhead of a dimension line: its place in model space, with the offsets already added in,
// and the single turn that aims it.
struct SCone
{
    float x, y, z; // 0 x0/y0/z0, 1 x1/y1/z1, offset below
    int iAxis;     // 0 x, 1 y, 2 z
    float fAngle;
};

// An axis other than 0 or 1 is taken as z.
CMath_Matrix4x4 Rotation(int iAxis, float fAngle)
{
    return iAxis == 0 ? MatrixRotateX(fAngle) : iAxis == 1 ? MatrixRotateY(fAngle) : MatrixRotateZ(fAngle);
}
} // namespace

// Lines are queued in groups and each Render gives its group one colour, so lines of different
// shades must not be queued together.
Result CViewport::_Render_Grid(CGraphics_Model* lpDrawn)
{
    if (!lpDrawn || !lpLineRenderer)
        return Res_Error;
    const CMath_AABB kBox = lpDrawn->GetAABB();
    const float s = fGridSize;
    // Ten cells a side, centred on the model's origin in x and z: a cell size of 2 spans -10 to
    // 10. The 0.01 drop keeps the grid from coinciding with the flat underside of a model.
    const CMath_Vector3 O(-5.0f * s, kBox.kMinimum.y - 0.01f, -5.0f * s);
    const CMath_Matrix4x4 MC = ModelCamera();
    // Queues a pair: one line along z and one along x, each at distance d from the corner O.
    auto Lines = [&](float d, float fLength) {
        lpLineRenderer->AddLine(O + CMath_Vector3(d, 0, 0), O + CMath_Vector3(d, 0, fLength));
        lpLineRenderer->AddLine(O + CMath_Vector3(0, 0, d), O + CMath_Vector3(fLength, 0, d));
    };
    // i = 0, 5 and 10 give the two borders and the centre line, which runs through the model's
    // origin.
    for (int i = 0; i <= 10; i += 5)
        Lines(i * s, 10 * s);
    lpLineRenderer->Render(MC, CMath_Color(0.9f, 0.9f, 0.9f, 1.0f));
    // The other whole cells, 1 to 4 and 6 to 9. Multiples of 5 are left out because they are
    // already drawn in the brighter shade.
    for (int i = 0; i <= 10; ++i)
        if (i % 5 != 0)
            Lines(i * s, 10 * s);
    lpLineRenderer->Render(MC, CMath_Color(0.8f, 0.8f, 0.8f, 1.0f));
    // Odd i times half a cell gives 0.5, 1.5 up to 9.5 cells. Even values would repeat the lines
    // above.
    for (int i = 1; i < 20; i += 2)
        Lines(i * s * 0.5f, 10 * s);
    lpLineRenderer->Render(MC, CMath_Color(0.7f, 0.7f, 0.7f, 1.0f));
    if (dwDimensionsMode == 1)
        DrawDimensions(kBox);
    return Res_Ok;
}

// Arrowheads, lines and labels each test for their own renderer, so if one is absent the other
// parts still appear.
void CViewport::DrawDimensions(const CMath_AABB& b)
{
    const float x0 = b.kMinimum.x, y0 = b.kMinimum.y, z0 = b.kMinimum.z, x1 = b.kMaximum.x, y1 = b.kMaximum.y,
                z1 = b.kMaximum.z;
    const CMath_Matrix4x4 MC = ModelCamera();
    PR* pr = lpGraphicsSystem->GetPrimitiveRenderer();
    if (pr && pr->Begin() == Res_Ok)
    {
        pr->SetTexture(White());
        // Two cones for each of width, length and height. Each sits 0.4 in from the end of its
        // line, the same 0.4 as its scaled length, and its turn lays the long y axis along that
        // line: Pi flips it downwards at y0, and 0 leaves it upright at y1.
        const SCone kCones[6] = {{x0 + 0.4f, y0, z0 - 1, 2, Pi / 2},  {x1 - 0.4f, y0, z0 - 1, 2, -Pi / 2},
                                 {x1 + 1, y0, z0 + 0.4f, 0, -Pi / 2}, {x1 + 1, y0, z1 - 0.4f, 0, Pi / 2},
                                 {x0 - 1, y0 + 0.4f, z0, 0, Pi},      {x0 - 1, y1 - 0.4f, z0, 1, 0}};
        // Scaling has to come first, while the cone's long axis is still y. After the turn, the
        // same scale would stretch the wrong axis.
        for (const SCone& c : kCones)
            pr->Render(PR::Primitive_Cone,
                       MatrixScale(0.04f, 0.4f, 0.04f) * Rotation(c.iAxis, c.fAngle) * MatrixTranslate(c.x, c.y, c.z) *
                           MC,
                       CMath_Color(0.4f, 0.4f, 0.4f, 1.0f));
        pr->End();
    }
    if (lpLineRenderer)
    {
        // Three rows for each dimension: two extension lines reaching 1 unit out from the box,
        // then the measured line joining their ends.
        const CMath_Vector3 kLines[9][2] = {
            {{x0, y0, z0}, {x0, y0, z0 - 1}}, {{x1, y0, z0}, {x1, y0, z0 - 1}}, {{x0, y0, z0 - 1}, {x1, y0, z0 - 1}},
            {{x1, y0, z0}, {x1 + 1, y0, z0}}, {{x1, y0, z1}, {x1 + 1, y0, z1}}, {{x1 + 1, y0, z1}, {x1 + 1, y0, z0}},
            {{x0, y0, z0}, {x0 - 1, y0, z0}}, {{x0, y1, z0}, {x0 - 1, y1, z0}}, {{x0 - 1, y0, z0}, {x0 - 1, y1, z0}}};
        for (const auto& l : kLines)
            lpLineRenderer->AddLine(l[0], l[1]);
        lpLineRenderer->Render(MC, CMath_Color(0.6f, 0.6f, 0.6f, 1.0f));
    }
    // The labels get the model matrix alone, because they need world positions to tell what lies
    // behind the camera. They add the camera matrix themselves.
    DrawDimensionLabels(b, ModelNavigator.GetVectorSpace()->GetModelMatrix());
}

// The printed sizes are differences of model-space box corners, so a scale in M moves the labels
// but does not change the numbers.
void CViewport::DrawDimensionLabels(const CMath_AABB& b, const CMath_Matrix4x4& M)
{
    CGraphics_Font* lpFont = hFont;
    SR* sr = lpGraphicsSystem->GetSpriteRenderer();
    if (!lpFont || !sr)
        return;
    sr->SetRenderState(SR::RDS_ZWrite, 0);
    sr->SetRenderState(SR::RDS_AlphaBlend, 1);
    sr->SetRenderState(SR::RDS_BlendMode, 1);
    if (lpFont->Begin() != Res_Ok)
        return;
    SFontData kData;
    kData.dwFlags = FDF_CenterX;
    kData.Color = CMath_Color(1, 1, 1, 1);
    CGraphics_Camera* c = CameraNavigator.GetCamera();
    const CMath_Matrix4x4 MC = M * c->GetCameraMatrix();
    const float x0 = b.kMinimum.x, y0 = b.kMinimum.y, z0 = b.kMinimum.z, x1 = b.kMaximum.x, y1 = b.kMaximum.y,
                z1 = b.kMaximum.z;
    // Each label is anchored at the middle of its measured line. With x0 = -1 and x1 = 3 the first
    // reads "width 4.00 meters" and stands at x = 1.
    struct
    {
        const wchar_t* lpFormat;
        float fValue;
        CMath_Vector3 p;
    } kLabels[3] = {{L"width %.2f meters", x1 - x0, {(x0 + x1) / 2, y0, z0 - 1}},
                    {L"length %.2f meters", z1 - z0, {x1 + 1, y0, (z0 + z1) / 2}},
                    {L"height %.2f meters", y1 - y0, {x0 - 1, (y0 + y1) / 2, z0}}};
    for (const auto& l : kLabels)
    {
        // A point behind the camera would still project to some screen position, mirrored, so the
        // label is dropped when its world position is not in front.
        if (DotProduct(PushInMatrix(l.p, M) - c->GetPosition(), c->GetFront()) <= 0.0f)
            continue;
        D3DXVECTOR3 kScreen;
        const CMath_Vector3 h = PushInMatrix(l.p, MC);
        lpGraphicsSystem->HomoToScreen(kScreen, h.x, h.y, h.z);
        wchar_t szText[128];
        // _snwprintf writes no terminator when the text fills the buffer, hence the zero stored in
        // the last element afterwards.
        _snwprintf(szText, 128, l.lpFormat, static_cast<double>(l.fValue));
        szText[127] = 0;
        // Whole pixel positions keep the glyphs from being blurred by filtering.
        lpFont->Render(std::floor(kScreen.x), std::floor(kScreen.y), &kData, szText);
    }
    lpFont->End();
}

// Mode 1 draws brackets at the corners and mode 2 the whole box. Other modes draw nothing and
// still return Res_Ok.
Result CViewport::_Render_AABB(CGraphics_Model* lpDrawn)
{
    if (!lpDrawn)
        return Res_Error;
    const CMath_AABB b = lpDrawn->GetAABB();
    const CMath_Matrix4x4 MC = ModelCamera();
    if (dwAABBMode == 1 && lpLineRenderer)
    {
        // One flag each for x, y and z: 0 takes the box minimum, 1 the maximum.
        const int kCorners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1},
                                    {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};
        for (const auto& k : kCorners)
        {
            const CMath_Vector3 p(k[0] ? b.kMaximum.x : b.kMinimum.x, k[1] ? b.kMaximum.y : b.kMinimum.y,
                                  k[2] ? b.kMaximum.z : b.kMinimum.z);
            // The arms point inwards, so their sign is opposite to the side the corner is on. In a
            // box 1 unit wide the arms on one edge reach 0.6 and 0.4, and overlap.
            const float dx = k[0] ? -0.6f : 0.6f, dy = k[1] ? -0.6f : 0.6f, dz = k[2] ? -0.6f : 0.6f;
            lpLineRenderer->AddLine(p, p + CMath_Vector3(dx, 0, 0));
            lpLineRenderer->AddLine(p, p + CMath_Vector3(0, dy, 0));
            lpLineRenderer->AddLine(p, p + CMath_Vector3(0, 0, dz));
        }
        lpLineRenderer->Render(MC, CMath_Color(0.0f, 0.6f, 0.0f, 1.0f));
    }
    else if (dwAABBMode == 2)
    {
        PR* pr = lpGraphicsSystem->GetPrimitiveRenderer();
        if (pr && pr->Begin() == Res_Ok)
        {
            pr->SetTexture(White());
            const CMath_Vector3 e = b.kMaximum - b.kMinimum;
            // This takes the line box as spanning 0 to 1 on each axis: scaled by e and moved to
            // the minimum corner, its far corner lands on kMaximum.
            pr->Render(PR::Primitive_LineBox, MatrixScale(e) * MatrixTranslate(b.kMinimum) * MC,
                       CMath_Color(0.0f, 0.6f, 0.0f, 1.0f));
            pr->End();
        }
    }
    return Res_Ok;
}

// Only queues lines in model space; the caller must Render them before queueing another colour,
// and must have checked lpLineRenderer. Faces and face spaces are matched by index, and the loop
// stops at the shorter list.
void CViewport::DrawNormalSet(CGraphics_Mesh* m, unsigned long dwKind, float fLength)
{
    const TArray<CMath_Vector3>& p = *m->GetVertexList();
    const TArray<SGraphics_Face>& kFaces = *m->GetFaceList();
    const TArray<CGraphics_FaceSpace>& kSpaces = *m->GetNormalList();
    for (unsigned long f = 0; f < kFaces.GetNumItems() && f < kSpaces.GetNumItems(); ++f)
    {
        const SGraphics_Face& F = *kFaces.Get(f);
        const CGraphics_FaceSpace& S = *kSpaces.Get(f);
        const CMath_Vector3* c[3] = {p.Get(F.a), p.Get(F.b), p.Get(F.c)};
        if (!c[0] || !c[1] || !c[2])
            continue;
        if (dwKind == 0)
        {
            // The face normal starts at the centroid: corners (0,0,0), (3,0,0) and (0,3,0) give
            // (1,1,0).
            const CMath_Vector3 m0 = (*c[0] + *c[1] + *c[2]) * (1.0f / 3.0f);
            lpLineRenderer->AddLine(m0, m0 + S.kFaceNormal * fLength);
            continue;
        }
        // Vectors are stored per face corner, so a vertex shared by several faces gets a line from
        // each of them, which makes hard edges visible.
        const CMath_Vector3* v = dwKind == 1 ? S.kNormal : dwKind == 2 ? S.kTangent : S.kBinormal;
        for (int k = 0; k < 3; ++k)
            lpLineRenderer->AddLine(*c[k], *c[k] + v[k] * fLength);
    }
}

Result CViewport::_Render_Normals(CGraphics_Model* lpDrawn)
{
    if (!lpDrawn)
        return Res_Error;
    // This range check also protects the lookup in kSetOfMode, which is indexed by the mode less
    // 1.
    if (!lpLineRenderer || dwNormalsMode == 0 || dwNormalsMode > 5)
        return Res_Ok;
    const CMath_Matrix4x4 MC = ModelCamera();
    // Modes 2, 3, 4 read the normals, binormals or tangents of the corners.
    const unsigned long kSetOfMode[5] = {0xFFFFFFFF, 0, 1, 2, 0xFFFFFFFF};
    for (unsigned long i = 0; i < lpDrawn->GetNumMeshes(); ++i)
    {
        CGraphics_Mesh* m = lpDrawn->GetMesh(i);
        if (!m || m->GetNumFaces() == 0)
            continue;
        if (dwNormalsMode == 1)
        {
            DrawNormalSet(m, 0, 0.5f);
            lpLineRenderer->Render(MC, CMath_Color(1, 1, 0, 1));
            continue;
        }
        for (unsigned long k = 0; k < 3; ++k)
        {
            // Mode 5 lets all three sets through. Mode 3 reads kSetOfMode[2] = 1, so only row 1 of
            // NormalSets, the green binormals, is drawn.
            if (dwNormalsMode != 5 && kSetOfMode[dwNormalsMode - 1] != k)
                continue;
            DrawNormalSet(m, NormalSets[k].dwKind, 0.2f);
            lpLineRenderer->Render(MC, NormalSets[k].kColor);
        }
    }
    return Res_Ok;
}

Result CViewport::_Render_VegetationNodes(CDialog_Common* lpDocument)
{
    if (!lpDocument)
        return Res_Error;
    PR* pr = lpGraphicsSystem->GetPrimitiveRenderer();
    const CMath_Matrix4x4 MC = ModelCamera();
    for (unsigned long i = 0; i < lpDocument->Billboards.GetNumItems(); ++i)
    {
        const SVegetationNode* n = lpDocument->Billboards.Get(i);
        // Types above 4 have no entry in kShapes.
        if (!n || n->dwType > 4)
            continue;
        const CMath_Color kOutline =
            i == lpDocument->dwVegetationPrimitiveIndex ? CMath_Color(0.25f, 1, 0, 1) : CMath_Color(1, 0.25f, 0, 1);
        const CMath_Vector3& s = n->Scale;
        const unsigned long kShapes[5] = {PR::Primitive_Sphere, PR::Primitive_Box, PR::Primitive_Cylinder,
                                          PR::Primitive_Cone, PR::Primitive_Cylinder};
        // Types 2 to 4 keep this plain scale. Type 0 also multiplies in its radius. Type 1 is
        // first shifted by 1 and halved, which turns a span of -1 to 1 into 0 to 1, so that
        // Position becomes the box's minimum corner instead of its centre.
        CMath_Matrix4x4 kShape = MatrixScale(s);
        if (n->dwType == 0)
            kShape = MatrixScale(n->fRadius * s.x, n->fRadius * s.y, n->fRadius * s.z);
        else if (n->dwType == 1)
            kShape = MatrixTranslate(1, 1, 1) * MatrixScale(0.5f) * MatrixScale(s);
        const CMath_Matrix4x4 kMatrix = kShape * MatrixTranslate(n->Position) * MC;
        if (!pr || pr->Begin() != Res_Ok)
            continue;
        pr->SetTexture(White());
        // The shape is drawn twice with one matrix: first in the opaque colour that marks the
        // selected node, then as a faint tint at alpha 0.1.
        pr->Render(kShapes[n->dwType], kMatrix, kOutline, 1);
        pr->Render(kShapes[n->dwType], kMatrix, CMath_Color(0.25f, 0.25f, 0, 0.1f), 0);
        pr->End();
    }
    return Res_Ok;
}

Result CViewport::_RenderSelectionBox()
{
    SR* sr = lpGraphicsSystem ? lpGraphicsSystem->GetSpriteRenderer() : nullptr;
    if (bSelecting != 1 || !sr)
        return Res_Ok;
    const POINT p = CursorInDrawArea();
    // Taking the smaller and larger coordinates lets the drag go in any direction: a start at
    // (200,150) and a cursor at (120,180) give a quad at (120,150), 80 wide and 30 high.
    const float x0 = static_cast<float>(p.x < SelectionStart.x ? p.x : SelectionStart.x);
    const float y0 = static_cast<float>(p.y < SelectionStart.y ? p.y : SelectionStart.y);
    const float x1 = static_cast<float>(p.x > SelectionStart.x ? p.x : SelectionStart.x);
    const float y1 = static_cast<float>(p.y > SelectionStart.y ? p.y : SelectionStart.y);
    sr->SetRenderState(SR::RDS_AlphaBlend, 1);
    sr->SetRenderState(SR::RDS_BlendMode, 1);
    sr->SetRenderState(SR::RDS_ZWrite, 0);
    sr->SetTexture(White(), 0);
    return sr->AddTexturedAlphaQuad(x0, y0, x1 - x0, y1 - y0, 0, 0, 0, 0, 0.65f, CMath_Color(0.5f, 0.25f, 0, 1));
}
