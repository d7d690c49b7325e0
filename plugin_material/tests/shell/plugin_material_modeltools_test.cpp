// The Tools menu's geometry commands on models built here: the scale
// factor's text, scaling, quarter turns, blend weights and the trim.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core_graphics_mesh.h"
#include "core_graphics_model.h"
#include "plugin_material_modeltools.h"

namespace
{
using namespace MaterialModelTools;

// One triangle per entry, its corners in order; the face spaces carry
// distinct vectors so that turns of them show.
std::unique_ptr<CGraphics_Model> MakeModel(const std::vector<std::vector<CMath_Vector3>>& kTriangles)
{
    // Every triangle gets three vertices of its own, even where corners coincide, so a face's
    // first index tells which triangle it came from: 0 for the first, 3 for the second, 9 for the
    // fourth. The trim test identifies the surviving faces this way.
    CGraphics_Mesh kMesh;
    for (const std::vector<CMath_Vector3>& t : kTriangles)
    {
        // Taken before the corners are added, so it is the index of this triangle's first vertex.
        const unsigned long b = kMesh.GetVertexList()->GetNumItems();
        for (const CMath_Vector3& p : t)
            *kMesh.GetVertexList()->Add() = p;
        // Also read before the add, so it is the face's own index. The diffuse face repeats it in
        // all three corners (0, 0, 0 then 1, 1, 1), which shows later which diffuse faces were
        // kept.
        const unsigned long dwFace = kMesh.GetFaceList()->GetNumItems();
        *kMesh.GetFaceList()->Add() = SGraphics_Face{b, b + 1, b + 2, 0};
        *kMesh.GetDiffuseFaceList()->Add() = SGraphics_Face{dwFace, dwFace, dwFace, 0};
        // One face space per face keeps this list parallel to the face list; entry i belongs to
        // face i.
        CGraphics_FaceSpace* s = kMesh.GetNormalList()->Add();
        s->kFaceNormal = CMath_Vector3(0, 1, 0);
        for (int k = 0; k < 3; ++k)
        {
            // For corner 2 the three vectors are (0.2, 1, 0), (1, 0.4, 0) and (0, 0.6, 1). Corner
            // 0 has pure axis vectors, which a turn about their own axis would leave unchanged.
            s->kNormal[k] = CMath_Vector3(0.1f * k, 1, 0);
            s->kTangent[k] = CMath_Vector3(1, 0.2f * k, 0);
            s->kBinormal[k] = CMath_Vector3(0, 0.3f * k, 1);
        }
    }
    // The box has to be computed after the last vertex, as the tests compare it before and after a
    // command moves the vertices.
    kMesh.CalculateAABB();
    std::unique_ptr<CGraphics_Model> m(new CGraphics_Model);
    m->AddMesh(&kMesh);
    return m;
}

// Needs a model with at least one mesh; the last one is the mesh that MakeModel added.
CGraphics_Mesh& Mesh(CGraphics_Model& m) { return *m.GetMesh(m.GetNumMeshes() - 1); }

// Compares each axis by itself and strictly, so a NaN in any component makes the result false.
bool Near(const CMath_Vector3& a, const CMath_Vector3& b, float e = 1e-5f)
{
    return std::fabs(a.x - b.x) < e && std::fabs(a.y - b.y) < e && std::fabs(a.z - b.z) < e;
}

TEST(ModelTools, ScaleFactorText)
{
    // The text is a percentage, so 50 gives 0.5. Results under 0.01 are raised to it, negative
    // ones too, while text that is not wholly a number, or is out of range, gives 0, which
    // ScaleModel refuses.
    struct
    {
        const wchar_t* lpText;
        float fFactor;
    } kCases[] = {
        {L"50", 0.5f},     {L"200", 2.0f},   {L" 25 ", 0.25f},
        {L"0.001", 0.01f}, {L"-40", 0.01f},  {L"Scale Factor...", 0.0f},
        {L"", 0.0f},       {L"12abc", 0.0f}, {L"1e400", 0.0f},
        {nullptr, 0.0f},
    };
    for (const auto& c : kCases)
    {
        EXPECT_FLOAT_EQ(c.fFactor, ScaleFactorFromText(c.lpText)) << (c.lpText ? c.lpText : L"(null)");
    }
}

TEST(ModelTools, ScalingMovesEveryVertexAndTheBox)
{
    // The box of these corners runs from (-2, 0, -4) to (2, 8, 6), so half of it is (-1, 0, -2) to
    // (1, 4, 3).
    std::unique_ptr<CGraphics_Model> m = MakeModel({{{2, 4, 6}, {-2, 0, 0}, {0, 8, -4}}});
    ASSERT_EQ(Res_Ok, ScaleModel(m.get(), ScaleFactorFromText(L"50")));
    EXPECT_TRUE(Near(CMath_Vector3(1, 2, 3), *Mesh(*m).GetVertexList()->Get(0)));
    EXPECT_TRUE(Near(CMath_Vector3(0, 4, -2), *Mesh(*m).GetVertexList()->Get(2)));
    EXPECT_TRUE(Near(CMath_Vector3(1, 4, 3), Mesh(*m).GetAABB().kMaximum));
    EXPECT_TRUE(Near(CMath_Vector3(-1, 0, -2), Mesh(*m).GetAABB().kMinimum));
    // The dialog's default text and a refused factor change nothing.
    EXPECT_EQ(Res_Error, ScaleModel(m.get(), ScaleFactorFromText(L"Scale Factor...")));
    // A factor of 0 that got through would have moved this vertex to the origin.
    EXPECT_TRUE(Near(CMath_Vector3(1, 2, 3), *Mesh(*m).GetVertexList()->Get(0)));
}

TEST(ModelTools, FourQuarterTurnsGiveTheStartAgain)
{
    for (int iAxis = 0; iAxis < 3; ++iAxis)
    {
        std::unique_ptr<CGraphics_Model> m = MakeModel({{{1, 2, 3}, {-4, 5, 0.5f}, {0, -1, 2}}});
        // A copy, because the turns below write into the same list entry.
        const CGraphics_FaceSpace kStart = *Mesh(*m).GetNormalList()->Get(0);
        ASSERT_EQ(Res_Ok, RotateModel(m.get(), iAxis));
        const CMath_Vector3 p = *Mesh(*m).GetVertexList()->Get(0);
        // The components 1, 2 and 3 differ and none is zero, so a quarter turn about any axis must
        // move the point. Its length, the root of 1 + 4 + 9, must stay.
        EXPECT_FALSE(Near(CMath_Vector3(1, 2, 3), p)) << "axis " << iAxis;
        EXPECT_NEAR(std::sqrt(14.0f), std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 1e-5f);
        // Corner 2's tangent has both x and y parts, so it changes whichever axis is used.
        EXPECT_FALSE(Near(kStart.kTangent[2], Mesh(*m).GetNormalList()->Get(0)->kTangent[2])) << "axis " << iAxis;
        // Three more turns complete the circle begun above.
        for (int k = 1; k < 4; ++k)
            RotateModel(m.get(), iAxis);
        EXPECT_TRUE(Near(CMath_Vector3(1, 2, 3), *Mesh(*m).GetVertexList()->Get(0))) << "axis " << iAxis;
        const CGraphics_FaceSpace& s = *Mesh(*m).GetNormalList()->Get(0);
        EXPECT_TRUE(Near(kStart.kFaceNormal, s.kFaceNormal));
        for (int k = 0; k < 3; ++k)
        {
            EXPECT_TRUE(Near(kStart.kNormal[k], s.kNormal[k]));
            EXPECT_TRUE(Near(kStart.kTangent[k], s.kTangent[k]));
            EXPECT_TRUE(Near(kStart.kBinormal[k], s.kBinormal[k]));
        }
    }
    // A quarter turn about y keeps y and moves the box with the vertices.
    std::unique_ptr<CGraphics_Model> m = MakeModel({{{2, 1, 0}, {0, 1, 0}, {0, 3, 0}}});
    // The vertex at x = 2 goes to z = 2 or -2, either direction being accepted. The largest x
    // drops from 2 to 0, which a box left as it was would not show.
    RotateModel(m.get(), 1);
    EXPECT_NEAR(0.0f, Mesh(*m).GetAABB().kMaximum.x, 1e-5f);
    EXPECT_NEAR(2.0f, std::fabs(Mesh(*m).GetVertexList()->Get(0)->z), 1e-5f);
    EXPECT_EQ(Res_Error, RotateModel(m.get(), 3));
}

TEST(ModelTools, BlendWeights)
{
    std::unique_ptr<CGraphics_Model> m = MakeModel({{{3, 7, 4}, {30, 0, 0}, {0, 9, 0}}});
    // The reference is kept across all the calls below, so every check reads the mesh's own array.
    TArray<CMath_Vector4>& w = *Mesh(*m).GetBlendWeights();
    // Inverting without weights changes nothing.
    ASSERT_EQ(Res_Ok, ApplyBlendWeights(m.get(), BlendInvert));
    EXPECT_EQ(0u, w.GetNumItems());
    ASSERT_EQ(Res_Ok, ApplyBlendWeights(m.get(), BlendRadial));
    ASSERT_EQ(3u, w.GetNumItems());
    // The values fit x * x + z * z, at most 100: 9 + 16 = 25 for (3, 7, 4), 900 cut to 100 for
    // (30, 0, 0), and 0 for (0, 9, 0), since height does not count.
    const float kRadial[3] = {25.0f, 100.0f, 0.0f};
    for (unsigned long i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(kRadial[i], w.Get(i)->x) << i;
        EXPECT_EQ(0.0f, w.Get(i)->y + w.Get(i)->z + w.Get(i)->w);
    }
    ApplyBlendWeights(m.get(), BlendInvert);
    // Inverting takes each component from 1 without clamping: 1 - 25 = -24 and 1 - 0 = 1. That is
    // why a second inversion restores 25 and 0 exactly.
    EXPECT_FLOAT_EQ(-24.0f, w.Get(0)->x);
    EXPECT_FLOAT_EQ(1.0f, w.Get(0)->w);
    ApplyBlendWeights(m.get(), BlendInvert);
    EXPECT_FLOAT_EQ(25.0f, w.Get(0)->x);
    EXPECT_FLOAT_EQ(0.0f, w.Get(0)->w);
    ApplyBlendWeights(m.get(), BlendCreate);
    // Creating over existing weights resets them to zero and keeps one per vertex, not six.
    ASSERT_EQ(3u, w.GetNumItems());
    EXPECT_EQ(0.0f, w.Get(0)->x);
    ApplyBlendWeights(m.get(), BlendDelete);
    EXPECT_EQ(0u, w.GetNumItems());
    EXPECT_EQ(Res_Error, ApplyBlendWeights(m.get(), 804));
}

TEST(ModelTools, TrimRemovesFacesWhollyAbove)
{
    std::unique_ptr<CGraphics_Model> m = MakeModel({
        {{0, 2, 0}, {1, 2, 0}, {0, 2, 1}},    // above: removed
        {{0, 1.5f, 0}, {1, 2, 0}, {0, 3, 1}}, // one corner at exactly 1.5: kept
        {{0, 2, 0}, {1, 5, 0}, {0, 1.6f, 1}}, // above: removed, right after the first
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}},    // below: kept
    });
    ASSERT_EQ(Res_Ok, TrimModel(m.get()));
    CGraphics_Mesh& k = Mesh(*m);
    // All three lists must lose the same entries, or a kept face would be paired with another
    // face's normals.
    ASSERT_EQ(2u, k.GetFaceList()->GetNumItems());
    ASSERT_EQ(2u, k.GetDiffuseFaceList()->GetNumItems());
    ASSERT_EQ(2u, k.GetNormalList()->GetNumItems());
    // Faces 1 and 3 remain and still name vertices 3 and 9, so trimming does not renumber the
    // vertices.
    EXPECT_EQ(3u, k.GetFaceList()->Get(0)->a) << "order kept";
    EXPECT_EQ(9u, k.GetFaceList()->Get(1)->a);
    EXPECT_EQ(1u, k.GetDiffuseFaceList()->Get(0)->a);
    EXPECT_EQ(3u, k.GetDiffuseFaceList()->Get(1)->a);
}

TEST(ModelTools, NoModelChangesNothing)
{
    // The other arguments are valid ones, so the error can come from the missing model alone.
    EXPECT_EQ(Res_Error, ScaleModel(nullptr, 0.5f));
    EXPECT_EQ(Res_Error, RotateModel(nullptr, 0));
    EXPECT_EQ(Res_Error, CalculateNormals(nullptr));
    EXPECT_EQ(Res_Error, ApplyBlendWeights(nullptr, BlendCreate));
    EXPECT_EQ(Res_Error, TrimModel(nullptr));
}

// A face naming vertices that do not exist is never trimmed and never read.
TEST(ModelTools, TrimSkipsFacesWithBadIndices)
{
    std::unique_ptr<CGraphics_Model> m = MakeModel({{{0, 2, 0}, {1, 2, 0}, {0, 2, 1}}});
    // The mesh has three vertices, and the face's other two corners lie above the limit, so the
    // bad index alone keeps the face.
    Mesh(*m).GetFaceList()->Get(0)->c = 1000;
    ASSERT_EQ(Res_Ok, TrimModel(m.get()));
    EXPECT_EQ(1u, Mesh(*m).GetFaceList()->GetNumItems());
}
} // namespace
