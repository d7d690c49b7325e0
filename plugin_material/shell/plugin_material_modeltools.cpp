// The geometry commands of the Tools menu.
#include "plugin_material_modeltools.h"

#include <cmath>
#include <cwchar>

#include "core_graphics_mesh.h"
#include "core_graphics_model.h"
#include "core_math_vector.h"

namespace MaterialModelTools
{
namespace
{
// Changes the geometry of a loaded model in place: scaling, quarter turns, normals, blend weights
// and the removal of high faces. Each command checks its arguments, then runs a small function
// over the meshes through ForEachMesh. Where vertices are moved, the mesh's bounding box is
// calculated again, and all commands but CalculateNormals finish with one ReCreate of the model
// after the last mesh. Nothing is kept between calls.
const float QuarterTurn = 1.5707964f;
const float TrimHeight = 1.5f;

// Skips null meshes, so the callbacks can take a reference. The model itself is not tested;
// callers do that first.
template <class F> void ForEachMesh(CGraphics_Model* lpModel, F&& f)
{
    for (unsigned long m = 0; m < lpModel->GetNumMeshes(); ++m)
        if (CGraphics_Mesh* lpMesh = lpModel->GetMesh(m))
            f(*lpMesh);
}

// Directions can go through the same matrix call as positions only because the matrix is a pure
// rotation; one with a translation would shift them.
void TurnFaceSpace(CGraphics_FaceSpace& s, const CMath_Matrix4x4& r)
{
    s.kFaceNormal = PushInMatrix(s.kFaceNormal, r);
    for (int k = 0; k < 3; ++k)
    {
        s.kNormal[k] = PushInMatrix(s.kNormal[k], r);
        s.kTangent[k] = PushInMatrix(s.kTangent[k], r);
        s.kBinormal[k] = PushInMatrix(s.kBinormal[k], r);
    }
}

// Height is ignored: the weight is 5 times the distance from the Y axis, capped at 100. A point at
// x 3, z 4 gets 25, and the cap is reached at distance 20.
float Radial(const CMath_Vector3& p)
{
    const float w = 5.0f * std::sqrt(p.x * p.x + p.z * p.z);
    return w < 0.0f ? 0.0f : (w > 100.0f ? 100.0f : w);
}

// All three corners must lie strictly above the height, so a face that touches 1.5 stays. A face
// with an index outside the vertex list counts as not above and is kept too.
int AboveTrimHeight(const TArray<CMath_Vector3>& v, const SGraphics_Face& f)
{
    const unsigned long n = v.GetNumItems();
    if (f.a >= n || f.b >= n || f.c >= n)
        return 0;
    return v.Get(f.a)->y > TrimHeight && v.Get(f.b)->y > TrimHeight && v.Get(f.c)->y > TrimHeight;
}

// Removing face k and looking at index k again, with the order kept, is one
// pass that moves every kept face (and its UV face and face space) down.
template <class T> void KeepFirst(TArray<T>& a, unsigned long n)
{
    while (a.GetNumItems() > n)
        a.DeleteLast();
}

// Compacts the three lists in place. The write positions never pass k, so no entry is overwritten
// before it is read. Of 5 faces with 1 and 3 removed, faces 0, 2 and 4 end up at 0, 1 and 2, and
// the last two slots are dropped. The vertices stay, so the face indices remain valid.
void TrimMesh(CGraphics_Mesh& m)
{
    TArray<SGraphics_Face>& f = *m.GetFaceList();
    TArray<SGraphics_Face>& uv = *m.GetDiffuseFaceList();
    TArray<CGraphics_FaceSpace>& s = *m.GetNormalList();
    const TArray<CMath_Vector3>& v = *m.GetVertexList();
    const unsigned long n = f.GetNumItems(), nUV = uv.GetNumItems(), nS = s.GetNumItems();
    unsigned long w = 0, wUV = 0, wS = 0;
    for (unsigned long k = 0; k < n; ++k)
    {
        if (AboveTrimHeight(v, *f.Get(k)))
            continue;
        *f.Get(w++) = *f.Get(k);
        // The UV and face space lists may be shorter than the face list, so each has its own bound
        // and write position.
        if (k < nUV)
            *uv.Get(wUV++) = *uv.Get(k);
        if (k < nS)
            *s.Get(wS++) = *s.Get(k);
    }
    // Entries beyond the faces (UV faces or face spaces without a face) stay.
    for (unsigned long k = n; k < nUV; ++k)
        *uv.Get(wUV++) = *uv.Get(k);
    for (unsigned long k = n; k < nS; ++k)
        *s.Get(wS++) = *s.Get(k);
    KeepFirst(f, w);
    KeepFirst(uv, wUV);
    KeepFirst(s, wS);
}
} // namespace

// Reads a percentage: "150" gives 1.5. Zero means the text was refused, for instance for trailing
// letters, and ScaleModel rejects that value in turn. Small and negative numbers are raised to
// 0.01, so "0.5" gives 0.01 rather than 0.005.
float ScaleFactorFromText(const wchar_t* lpText)
{
    if (!lpText)
        return 0.0f;
    wchar_t* lpEnd = nullptr;
    const double d = std::wcstod(lpText, &lpEnd);
    while (lpEnd && (*lpEnd == L' ' || *lpEnd == L'\t'))
        ++lpEnd;
    if (lpEnd == lpText || (lpEnd && *lpEnd) || !std::isfinite(d))
        return 0.0f;
    const float f = static_cast<float>(d) * 0.01f;
    return f < 0.01f ? 0.01f : f;
}

Result ScaleModel(CGraphics_Model* lpModel, float fFactor)
{
    // Written as a negated comparison so that NaN is refused as well.
    if (!lpModel || !(fFactor > 0.0f) || !std::isfinite(fFactor))
        return Res_Error;
    ForEachMesh(lpModel, [fFactor](CGraphics_Mesh& m) {
        TArray<CMath_Vector3>& v = *m.GetVertexList();
        for (unsigned long i = 0; i < v.GetNumItems(); ++i)
            *v.Get(i) = *v.Get(i) * fFactor;
        m.CalculateAABB();
    });
    lpModel->ReCreate();
    return Res_Ok;
}

// Turns about the model's origin, not the centre of a mesh. The face spaces turn along with the
// vertices, or the lighting would keep the old orientation.
Result RotateModel(CGraphics_Model* lpModel, int iAxis)
{
    if (!lpModel || iAxis < 0 || iAxis > 2)
        return Res_Error;
    const CMath_Matrix4x4 r = iAxis == 0   ? MatrixRotateX(QuarterTurn)
                              : iAxis == 1 ? MatrixRotateY(QuarterTurn)
                                           : MatrixRotateZ(QuarterTurn);
    ForEachMesh(lpModel, [&r](CGraphics_Mesh& m) {
        TArray<CMath_Vector3>& v = *m.GetVertexList();
        for (unsigned long i = 0; i < v.GetNumItems(); ++i)
            *v.Get(i) = PushInMatrix(*v.Get(i), r);
        TArray<CGraphics_FaceSpace>& s = *m.GetNormalList();
        for (unsigned long i = 0; i < s.GetNumItems(); ++i)
            TurnFaceSpace(*s.Get(i), r);
        m.CalculateAABB();
    });
    lpModel->ReCreate();
    return Res_Ok;
}

Result CalculateNormals(CGraphics_Model* lpModel)
{
    if (!lpModel)
        return Res_Error;
    ForEachMesh(lpModel, [](CGraphics_Mesh& m) {
        m.CalculateVertexAndPolyNormals();
        m.CalculateTangentsAndBinormals();
        m.CalculateAABB();
    });
    return Res_Ok;
}

Result ApplyBlendWeights(CGraphics_Model* lpModel, unsigned long dwCommand)
{
    if (!lpModel || dwCommand < BlendCreate || dwCommand > BlendRadial)
        return Res_Error;
    ForEachMesh(lpModel, [dwCommand](CGraphics_Mesh& m) {
        TArray<CMath_Vector4>& w = *m.GetBlendWeights();
        const TArray<CMath_Vector3>& v = *m.GetVertexList();
        // Inverting needs the existing weights, so it has to return before the list is emptied
        // below. A mesh without weights stays without them.
        if (dwCommand == BlendInvert)
        {
            for (unsigned long i = 0; i < w.GetNumItems(); ++i)
            {
                CMath_Vector4& e = *w.Get(i);
                e = CMath_Vector4(1.0f - e.x, 1.0f - e.y, 1.0f - e.z, 1.0f - e.w);
            }
            return;
        }
        // Create and radial start from an empty list too, so repeating them doesn't pile up
        // weights; they add one per vertex, in vertex order.
        w.DeleteAll();
        if (dwCommand == BlendDelete)
            return;
        for (unsigned long i = 0; i < v.GetNumItems(); ++i)
            if (CMath_Vector4* e = w.Add())
                *e = CMath_Vector4(dwCommand == BlendRadial ? Radial(*v.Get(i)) : 0.0f, 0.0f, 0.0f, 0.0f);
    });
    lpModel->ReCreate();
    return Res_Ok;
}

Result TrimModel(CGraphics_Model* lpModel)
{
    if (!lpModel)
        return Res_Error;
    ForEachMesh(lpModel, [](CGraphics_Mesh& m) { TrimMesh(m); });
    lpModel->ReCreate();
    return Res_Ok;
}
} // namespace MaterialModelTools
