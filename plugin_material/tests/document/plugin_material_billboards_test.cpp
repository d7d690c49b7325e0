// Vegetation billboards appended to a mesh, read back from the mesh's
// arrays: the channel of zero offsets, the link rules, the quads of each
// primitive type over many draws (inside, unit frames, no NaN), the refused
// counts; then the occlusion rays and the vegetation panel by real input.
#include "plugin_material_document_fixture.h"

#include <algorithm>
#include <cmath>

using namespace doctest;

namespace
{
typedef CDialog_Common::DataGraph Graph;
typedef TKNode<CSys_DataNode> Node;

// A node's index is its place in the order of adding, and links name their target by that index.
// So the first node a test adds is target 0, and the order of the Add calls in a test must not
// change without its link numbers.
Node* AddNode(Graph& g, const wchar_t* lpName)
{
    Node* n = g.Add();
    *n->GetName() = lpName;
    return n;
}

// The looked-up entry is used without a null check, so the lookup with flag 1 has to yield an
// entry even on a node that was just added. Setting a name a second time replaces its value, which
// the test of huge counts relies on.
void SetFloat(Node* n, const wchar_t* lpName, float f) { n->GetDataByName(lpName, 1)->SetFloat(f); }
void SetInt(Node* n, const wchar_t* lpName, int i) { n->GetDataByName(lpName, 1)->SetInt(i); }

// The node name chooses the primitive type, for example "Veg_Box". What the position means depends
// on that type: the inside checks below take it as the minimum corner of a box, the centre of a
// sphere and the middle of the base of a cylinder or cone. The radius enters the sphere check
// alone.
Node* AddPrimitive(Graph& g, const wchar_t* lpName, CMath_Vector3 p, CMath_Vector3 s, float fRadius = 1,
                   int iMaterial = 3)
{
    Node* n = AddNode(g, lpName);
    SetInt(n, L"material", iMaterial);
    SetFloat(n, L"position_x", p.x), SetFloat(n, L"position_y", p.y), SetFloat(n, L"position_z", p.z);
    SetFloat(n, L"scale_x", s.x), SetFloat(n, L"scale_y", s.y), SetFloat(n, L"scale_z", s.z);
    SetFloat(n, L"radius", fRadius);
    return n;
}

// Minimum and maximum are set to the same value for size and for rotation, which leaves nothing to
// chance in the offsets and lets the tests compare them with exact numbers. VegetationNone as the
// target leaves the node without a link. The texture rectangle runs from fTexU to fTexU + 0.5 and
// from 0.25 to 1.0.
Node* AddBillboardSet(Graph& g, unsigned long dwTarget, unsigned long dwSubLink, int iCount, float fSize = 1,
                      float fRotation = 0, float fTexU = 0)
{
    Node* n = AddNode(g, L"Billboard");
    if (dwTarget != VegetationNone)
        n->AddLink(dwTarget, dwSubLink, 0);
    SetInt(n, L"num_billboards", iCount);
    SetFloat(n, L"size_min", fSize), SetFloat(n, L"size_max", fSize);
    SetFloat(n, L"rotation_min", fRotation), SetFloat(n, L"rotation_max", fRotation);
    SetFloat(n, L"tex_u", fTexU), SetFloat(n, L"tex_v", 0.25f);
    SetFloat(n, L"tex_width", 0.5f), SetFloat(n, L"tex_height", 0.75f);
    return n;
}

// A mesh of two faces on four vertices.
void TwoFaces(CGraphics_Mesh& m)
{
    // One diffuse coordinate serves both diffuse faces. The sizes made here, 4 vertices, 2 faces
    // and 1 diffuse coordinate, are the starting offsets of the index sums in the tests, so a
    // change here moves all of those.
    FillMesh(m, {CMath_Vector3(0, 0, 0), CMath_Vector3(1, 0, 0), CMath_Vector3(1, 1, 0), CMath_Vector3(0, 1, 0)},
             {{0, 1, 2, 0}, {0, 2, 3, 0}}, {CMath_Vector3(0, 0, 0)}, {{0, 0, 0, 0}, {0, 0, 0, 0}});
}

bool Finite(const CMath_Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// A NaN length makes the comparison false, so a broken vector fails here too.
bool Unit(const CMath_Vector3& v) { return std::fabs(Magnitude(v) - 1.0f) < 1e-3f; }

class Billboards : public ::testing::Test
{
protected:
    CDialog_Common kDocument;
    CGraphics_Mesh kMesh;
    Graph kGraph;
    // Quads added to a mesh that came from TwoFaces: 24 vertices give (24 - 4) / 4 = 5. On a mesh
    // with fewer than 4 vertices the unsigned subtraction wraps, so tests that start from an empty
    // mesh count the vertices directly.
    unsigned long Added() const { return (kMesh.GetVertexList()->GetNumItems() - 4) / 4; }
};
} // namespace

TEST_F(Billboards, NoVegetationNodesGiveOneChannelOfZeroOffsets)
{
    TwoFaces(kMesh);
    // Two channels exist beforehand, so the single channel expected afterwards shows that the old
    // ones are replaced and not added to.
    kMesh.GetMappingChannels()->Add();
    kMesh.GetMappingChannels()->Add();
    AddNode(kGraph, L"Something else");
    // A stale value is planted here; without it the test could not tell a reset index from one
    // that was never written.
    kDocument.dwVegetationPrimitiveIndex = 4;
    ASSERT_EQ(kDocument.AddBillboards(kMesh, &kGraph, 0), Res_Ok);
    EXPECT_EQ(kDocument.GetVegetationPrimitiveIndex(), static_cast<unsigned long>(VegetationNone));
    ASSERT_EQ(kMesh.GetMappingChannels()->GetNumItems(), 1u);
    const CGraphics_Mesh::CMappingChannel& c = *kMesh.GetMappingChannels()->Get(0);
    // The channel holds one entry per face corner, 2 faces x 3 corners = 6, and shares none
    // between faces as the vertex list does. Face 1 therefore uses entries 3, 4 and 5.
    ASSERT_EQ(c.GetVertexList()->GetNumItems(), 6u);
    for (unsigned long i = 0; i < 6; ++i)
        EXPECT_EQ(Magnitude(*c.GetVertexList()->Get(i)), 0.0f);
    ASSERT_EQ(c.GetFaceList()->GetNumItems(), 2u);
    EXPECT_EQ(c.GetFaceList()->Get(1)->a, 3u);
    EXPECT_EQ(c.GetFaceList()->Get(1)->c, 5u);
    EXPECT_EQ(kMesh.GetVertexList()->GetNumItems(), 4u);
    EXPECT_EQ(kDocument.AddBillboards(kMesh, nullptr, 0), Res_Ok) << "no graph at all";
}

TEST_F(Billboards, LinkRulesAndEmptySets)
{
    TwoFaces(kMesh);
    AddPrimitive(kGraph, L"Veg_Box", CMath_Vector3(0, 0, 0), CMath_Vector3(1, 1, 1));
    AddBillboardSet(kGraph, 0, 1, 5);              // sub-link 1
    AddBillboardSet(kGraph, VegetationNone, 0, 5); // no links
    AddBillboardSet(kGraph, 0, 0, 0);              // none to add
    AddBillboardSet(kGraph, 17, 0, 5);             // a missing node
    // The last node has index 4 (the box is 0, the sets are 1 to 4), so this link points back at
    // its own node. Its first link names node 17, which does not exist. Neither link may attach
    // the set.
    kGraph.GetLast()->AddLink(4, 0, 0);            // and a second link to itself
    // 0xFFFFFFFF matches no node of the graph, so no primitive is selected.
    ASSERT_EQ(kDocument.AddBillboards(kMesh, &kGraph, 0xFFFFFFFF), Res_Ok);
    // The count is of primitives, not of billboard sets: one box, whatever became of its four
    // candidate sets.
    EXPECT_EQ(kDocument.GetNumBillboards(), 1u);
    ASSERT_NE(kDocument.GetBillboard(0), nullptr);
    EXPECT_EQ(kDocument.GetBillboard(0)->Billboards.GetNumItems(), 1u) << "only the empty set is attached";
    EXPECT_EQ(kDocument.GetBillboard(1), nullptr);
    EXPECT_EQ(Added(), 0u);
    EXPECT_EQ(kMesh.GetMappingChannels()->Get(0)->GetVertexList()->GetNumItems(), 6u);
}

// Each quad adds 4 vertices, 2 faces, 4 diffuse coordinates, 2 diffuse faces, 2 face spaces and 6
// channel entries. Two sets of 2 and 3 quads give 5 quads in the order of the sets, and their
// different tex_u values show which set a quad came from.
TEST_F(Billboards, QuadsOfTwoSetsInOrder)
{
    TwoFaces(kMesh);
    const CMath_AABB kBefore = kMesh.GetAABB();
    AddPrimitive(kGraph, L"Veg_Box", CMath_Vector3(10, 20, 30), CMath_Vector3(1, 2, 3), 1, 7);
    AddBillboardSet(kGraph, 0, 0, 2, 1, 0, 0.0f);
    AddBillboardSet(kGraph, 0, 0, 3, 1, 0, 0.5f);
    ASSERT_EQ(kDocument.AddBillboards(kMesh, &kGraph, 0xFFFFFFFF), Res_Ok);
    ASSERT_EQ(Added(), 5u);
    EXPECT_EQ(kMesh.GetNumFaces(), 2u + 10u);
    EXPECT_EQ(kMesh.GetNumDiffuseCoordinates(), 1u + 20u);
    EXPECT_EQ(kMesh.GetNumDiffuseFaces(), 2u + 10u);
    EXPECT_EQ(kMesh.GetNumNormals(), 2u + 10u);
    const CGraphics_Mesh::CMappingChannel& c = *kMesh.GetMappingChannels()->Get(0);
    ASSERT_EQ(c.GetVertexList()->GetNumItems(), 6u + 30u);
    ASSERT_EQ(c.GetFaceList()->GetNumItems(), 2u + 10u);
    for (unsigned long q = 0; q < 5; ++q)
    {
        SCOPED_TRACE(q);
        // First vertex, diffuse coordinate and face of quad q, behind those of TwoFaces. Quad 0
        // starts at 4, 1 and 2; quad 4 starts at 20, 17 and 10.
        const unsigned long b = 4 + 4 * q, t = 1 + 4 * q, f = 2 + 2 * q;
        // All four vertices of a quad lie on the same point. The extent of the billboard is held
        // in the mapping channel, as an offset for each face corner, so the vertex list alone
        // describes a quad without area.
        for (int k = 1; k < 4; ++k)
            EXPECT_EQ(Magnitude(*kMesh.GetVertexList()->Get(b + k) - *kMesh.GetVertexList()->Get(b)), 0.0f);
        const SGraphics_Face& f0 = *kMesh.GetFaceList()->Get(f);
        const SGraphics_Face& f1 = *kMesh.GetFaceList()->Get(f + 1);
        EXPECT_TRUE(f0.a == b && f0.b == b + 1 && f0.c == b + 2 && f0.dwMaterial == 7);
        EXPECT_TRUE(f1.a == b && f1.b == b + 2 && f1.c == b + 3 && f1.dwMaterial == 7);
        const SGraphics_Face& u1 = *kMesh.GetDiffuseFaceList()->Get(f + 1);
        EXPECT_TRUE(u1.a == t && u1.b == t + 2 && u1.c == t + 3 && u1.dwMaterial == 7);
        // The set's rectangle: u, v = (0 or 0.5, 0.25), w 0.5, h 0.75.
        const float u = q < 2 ? 0.0f : 0.5f;
        const CMath_Vector3 kUV[4] = {CMath_Vector3(u + 0.5f, 0.25f, 0), CMath_Vector3(u, 0.25f, 0),
                                      CMath_Vector3(u, 1.0f, 0), CMath_Vector3(u + 0.5f, 1.0f, 0)};
        for (int k = 0; k < 4; ++k)
            EXPECT_LT(Magnitude(*kMesh.GetDiffuseList()->Get(t + k) - kUV[k]), 1e-6f) << k;
        // Both face spaces equal: N, T = N x up, B = N x T.
        const CGraphics_FaceSpace& s = *kMesh.GetNormalList()->Get(f);
        // Compared byte for byte, with no tolerance: the two faces of a quad must carry the same
        // frame, not merely a similar one.
        EXPECT_EQ(std::memcmp(&s, kMesh.GetNormalList()->Get(f + 1), sizeof(s)), 0);
        EXPECT_LT(Magnitude(s.kTangent[1] - Normalize(CrossProduct(s.kFaceNormal, CMath_Vector3(0, 1, 0)))), 1e-5f);
        EXPECT_LT(Magnitude(s.kBinormal[2] - Normalize(CrossProduct(s.kFaceNormal, s.kTangent[0]))), 1e-5f);
        // Size 1, rotation 0: the six offsets; channel faces c-6 .. c-1.
        const CMath_Vector3 kOffsets[6] = {CMath_Vector3(-1, -1, 0), CMath_Vector3(1, -1, 0), CMath_Vector3(1, 1, 0),
                                           CMath_Vector3(-1, -1, 0), CMath_Vector3(1, 1, 0),  CMath_Vector3(-1, 1, 0)};
        // The faces use corners 0, 1, 2 and 0, 2, 3, so offsets 0 and 3 are equal, as are 2 and 4.
        // The entries of quad 0 are 6 to 11, after the six zero offsets of the two original faces.
        for (int k = 0; k < 6; ++k)
            EXPECT_LT(Magnitude(*c.GetVertexList()->Get(6 + 6 * q + k) - kOffsets[k]), 1e-6f) << k;
        // One past the last channel entry of this quad. For quad 4 it is 36, so its first face
        // starts at 30 and its second ends at 35.
        const unsigned long e = 6 + 6 * (q + 1);
        EXPECT_EQ(c.GetFaceList()->Get(f)->a, e - 6);
        EXPECT_EQ(c.GetFaceList()->Get(f + 1)->c, e - 1);
    }
    // The original faces reach y = 1, while the box primitive spans y from 20 to 22 and z from 30
    // to 33. A bounding box that was not recomputed would fail both checks.
    EXPECT_GT(kMesh.GetAABB().kMaximum.y, kBefore.kMaximum.y) << "the box grows to the billboards";
    EXPECT_GE(kMesh.GetAABB().kMaximum.z, 30.0f);
}

TEST_F(Billboards, RotationTurnsTheOffsets)
{
    AddPrimitive(kGraph, L"Veg_Sphere", CMath_Vector3(0, 0, 0), CMath_Vector3(1, 1, 1));
    AddBillboardSet(kGraph, 0, 0, 1, 2.0f, 90.0f);
    ASSERT_EQ(kDocument.AddBillboards(kMesh, &kGraph, 0xFFFFFFFF), Res_Ok);
    // The mesh starts empty here, so entry 1 is the second corner of the first quad, which is (2,
    // -2, 0) before the turn.
    const CMath_Vector3& v = *kMesh.GetMappingChannels()->Get(0)->GetVertexList()->Get(1);
    // (2, -2, 0) turned by -90 degrees about z.
    EXPECT_NEAR(Magnitude(v), std::sqrt(8.0f), 1e-4f);
    // A quarter turn gives (-2, -2) or (2, 2) depending on its direction. Absolute values accept
    // both, and the last check rules out an offset that was not turned at all.
    EXPECT_NEAR(std::fabs(v.x), 2.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(v.y), 2.0f, 1e-4f);
    EXPECT_FALSE(v.x == 2.0f && v.y == -2.0f);
}

// The index counts primitives, not graph nodes: node 2 is the second primitive and gives 1. A
// plain node (1) and a missing one (99) give VegetationNone even after a call that had found an
// index, so the old value must not survive.
TEST_F(Billboards, SelectedNodePicksThePrimitive)
{
    AddPrimitive(kGraph, L"Veg_Sphere", CMath_Vector3(0, 0, 0), CMath_Vector3(1, 1, 1)); // 0
    AddNode(kGraph, L"Other");                                                           // 1
    AddPrimitive(kGraph, L"Veg_Box", CMath_Vector3(0, 0, 0), CMath_Vector3(1, 1, 1));    // 2
    AddBillboardSet(kGraph, 0, 0, 1);                                                    // 3, on the sphere
    const struct
    {
        unsigned long dwSelected, dwIndex;
    } kCases[] = {{0, 0}, {2, 1}, {1, VegetationNone}, {3, 1}, {99, VegetationNone}};
    for (const auto& c : kCases)
    {
        // The mesh is new for each case but the document is reused. The count of 2 after every
        // call shows that the primitive list is rebuilt and does not grow.
        CGraphics_Mesh m;
        ASSERT_EQ(kDocument.AddBillboards(m, &kGraph, c.dwSelected), Res_Ok);
        EXPECT_EQ(kDocument.GetVegetationPrimitiveIndex(), c.dwIndex) << c.dwSelected;
        EXPECT_EQ(kDocument.GetNumBillboards(), 2u);
        EXPECT_EQ(kDocument.GetBillboard(0)->dwType, static_cast<unsigned long>(SVegetationNode::Sphere));
        EXPECT_EQ(kDocument.GetBillboard(1)->dwType, static_cast<unsigned long>(SVegetationNode::Box));
    }
}

TEST_F(Billboards, ManyOfEachTypeLieInsideWithUnitFrames)
{
    const CMath_Vector3 p(1, 2, 3), s(2, 3, 4);
    const float fRadius = 1.5f;
    const wchar_t* const kNames[5] = {L"Veg_Sphere", L"Veg_Box", L"Veg_Cylinder", L"Veg_Cone", L"Veg_Torus"};
    for (unsigned long t = 0; t < 5; ++t)
    {
        SCOPED_TRACE(t);
        Graph g;
        AddPrimitive(g, kNames[t], p, s, fRadius);
        AddBillboardSet(g, 0, 0, 10000, 0.5f, 45.0f);
        CGraphics_Mesh m;
        ASSERT_EQ(kDocument.AddBillboards(m, &g, 0xFFFFFFFF), Res_Ok);
        ASSERT_EQ(m.GetVertexList()->GetNumItems(), 40000u);
        // Failures are counted and reported once per type, since a check inside the loop could
        // print up to 10000 messages.
        int iOutside = 0, iBadFrame = 0;
        for (unsigned long q = 0; q < 10000; ++q)
        {
            const CMath_Vector3 P = *m.GetVertexList()->Get(4 * q);
            const CMath_Vector3 d = P - p;
            const float e = 1e-4f;
            // Distance from the vertical axis in units of the scale, so an elliptical section
            // becomes a unit circle. With s.x = 2, a point with d.x = 2 and d.z = 0 gives 1.
            const float fRing = std::sqrt((d.x / s.x) * (d.x / s.x) + (d.z / s.z) * (d.z / s.z));
            const bool bInY = d.y >= -e && d.y <= s.y + e;
            bool bInside = Finite(P);
            switch (t)
            {
                case 0:
                    // Dividing by the scale turns the ellipsoid back into a sphere of radius 1.5;
                    // along x, points may thus lie up to 3 from the centre.
                    bInside = bInside && Magnitude(CMath_Vector3(d.x / s.x, d.y / s.y, d.z / s.z)) <= fRadius + e;
                    break;
                case 1: bInside = bInside && d.x >= -e && d.x <= s.x + e && bInY && d.z >= -e && d.z <= s.z + e; break;
                case 2: bInside = bInside && bInY && fRing <= 1 + e; break;
                // The allowed ring shrinks linearly with height: 1 at the base, 0.5 at d.y = 1.5
                // and 0 at the tip, d.y = 3.
                case 3: bInside = bInside && bInY && fRing <= 1 - d.y / s.y + e; break;
                // The points must lie on the unit ring itself, at any height within the scale; a
                // point nearer the axis counts as outside.
                default: bInside = bInside && bInY && std::fabs(fRing - 1) <= e; break;
            }
            iOutside += bInside ? 0 : 1;
            const CGraphics_FaceSpace& f = *m.GetNormalList()->Get(2 * q);
            iBadFrame += Finite(f.kFaceNormal) && Unit(f.kFaceNormal) && Unit(f.kTangent[0]) && Unit(f.kBinormal[0]) &&
                                 Finite(*m.GetMappingChannels()->Get(0)->GetVertexList()->Get(6 * q))
                             ? 0
                             : 1;
        }
        EXPECT_EQ(iOutside, 0);
        EXPECT_EQ(iBadFrame, 0);
    }
}

TEST_F(Billboards, DegenerateNormalsGetTheFallbackFrame)
{
    // A box of no size: P - centre is zero, so N is (0, 1, 0), parallel to
    // the up axis, and T falls back to (1, 0, 0).
    AddPrimitive(kGraph, L"Veg_Box", CMath_Vector3(5, 5, 5), CMath_Vector3(0, 0, 0));
    AddBillboardSet(kGraph, 0, 0, 3);
    ASSERT_EQ(kDocument.AddBillboards(kMesh, &kGraph, 0xFFFFFFFF), Res_Ok);
    const CGraphics_FaceSpace& f = *kMesh.GetNormalList()->Get(0);
    EXPECT_EQ(Magnitude(f.kFaceNormal - CMath_Vector3(0, 1, 0)), 0.0f);
    EXPECT_EQ(Magnitude(f.kTangent[0] - CMath_Vector3(1, 0, 0)), 0.0f);
    // With N = (0, 1, 0) and T = (1, 0, 0), N x T is (0, 0, -1), so the fallback frame still has a
    // binormal of length 1.
    EXPECT_TRUE(Finite(f.kBinormal[0]) && Unit(f.kBinormal[0]));
    // A sphere of radius 0: every point is the centre.
    Graph g;
    AddPrimitive(g, L"Veg_Sphere", CMath_Vector3(1, 1, 1), CMath_Vector3(1, 1, 1), 0.0f);
    AddBillboardSet(g, 0, 0, 50);
    CGraphics_Mesh m;
    ASSERT_EQ(kDocument.AddBillboards(m, &g, 0xFFFFFFFF), Res_Ok);
    for (unsigned long q = 0; q < 50; ++q)
    {
        EXPECT_TRUE(Finite(*m.GetVertexList()->Get(4 * q)));
        EXPECT_TRUE(Unit(m.GetNormalList()->Get(2 * q)->kTangent[0]));
    }
}

TEST_F(Billboards, HugeCountsAreRefusedBeforeAnything)
{
    TwoFaces(kMesh);
    kMesh.GetMappingChannels()->Add();
    kMesh.GetMappingChannels()->Add();
    AddPrimitive(kGraph, L"Veg_Cone", CMath_Vector3(0, 0, 0), CMath_Vector3(1, 1, 1));
    AddBillboardSet(kGraph, 0, 0, 1000000000);
    logtest::CScratchLog kLog(L"pm_doc_billboards_log.htm");
    EXPECT_EQ(kDocument.AddBillboards(kMesh, &kGraph, 0), Res_Error);
    const std::wstring kText = kLog.Text();
    EXPECT_NE(kText.find(L"1000000000 billboards refused"), std::wstring::npos) << Narrow(kText);
    EXPECT_EQ(kMesh.GetVertexList()->GetNumItems(), 4u);
    // A successful call leaves a single channel, so finding both still there shows that the
    // refusal comes before the channels are rebuilt, not just before vertices are added.
    EXPECT_EQ(kMesh.GetMappingChannels()->GetNumItems(), 2u) << "the mesh is untouched";
    // Two sets just over the limit together; exactly the limit is taken.
    Graph g;
    AddPrimitive(g, L"Veg_Box", CMath_Vector3(0, 0, 0), CMath_Vector3(1, 1, 1));
    AddBillboardSet(g, 0, 0, 600000);
    // 600000 + 400001 = 1000001: the limit applies to the sum over the sets, since neither count
    // exceeds it alone.
    AddBillboardSet(g, 0, 0, 400001);
    EXPECT_EQ(kDocument.AddBillboards(kMesh, &g, 0), Res_Error);
    // As an unsigned 32-bit number -1 is 4294967295. Added to 600000 in 32 bits it would wrap to
    // 599999 and look acceptable, so this case also guards the summing against overflow.
    SetInt(g.GetLast(), L"num_billboards", -1);
    EXPECT_EQ(kDocument.AddBillboards(kMesh, &g, 0), Res_Error) << "a negative count reads as a huge one";
    EXPECT_EQ(kMesh.GetVertexList()->GetNumItems(), 4u);
}

// ---------------------------------------------------------------------------
// Ambient occlusion
// ---------------------------------------------------------------------------
namespace
{
class Occlusion : public CDocumentFixture
{
};

// A closed sphere of radius r about the origin, faces facing out.
void Sphere(CGraphics_Mesh& m, float r)
{
    const int iRings = 12, iSegments = 24;
    std::vector<CMath_Vector3> v;
    for (int i = 0; i <= iRings; ++i)
        for (int j = 0; j < iSegments; ++j)
        {
            // a runs from pole to pole and b once around. The ring stops before the full circle;
            // the modulo in the face loop joins its last column to the first, so there is no seam
            // for a ray to slip through.
            const float a = 3.14159265f * i / iRings, b = 6.2831853f * j / iSegments;
            v.push_back(CMath_Vector3(r * std::sin(a) * std::cos(b), r * std::cos(a), r * std::sin(a) * std::sin(b)));
        }
    std::vector<SGraphics_Face> f;
    for (int i = 0; i < iRings; ++i)
        for (int j = 0; j < iSegments; ++j)
        {
            const unsigned long a = i * iSegments + j, b = i * iSegments + (j + 1) % iSegments;
            // Each cell gives two triangles. In the rows at the poles the points of one ring
            // coincide, so one triangle of each cell there has practically no area.
            f.push_back({a, b, a + iSegments, 0});
            f.push_back({b, b + iSegments, a + iSegments, 0});
        }
    // Corners clockwise seen from outside, the face normal (c - a) x (b - a)
    // outwards, as the ray test expects.
    for (SGraphics_Face& k : f)
    {
        const CMath_Vector3 c = (v[k.a] + v[k.b] + v[k.c]) * (1.0f / 3.0f);
        if (DotProduct(CrossProduct(v[k.c] - v[k.a], v[k.b] - v[k.a]), c) < 0)
            std::swap(k.b, k.c);
    }
    FillMesh(m, v, f, {}, {});
    for (unsigned long i = 0; i < m.GetNumFaces(); ++i)
    {
        const SGraphics_Face& k = *m.GetFaceList()->Get(i);
        const CMath_Vector3 c = (v[k.a] + v[k.b] + v[k.c]) * (1.0f / 3.0f);
        const CMath_Vector3 n = CrossProduct(v[k.c] - v[k.a], v[k.b] - v[k.a]);
        CGraphics_FaceSpace& s = *m.GetNormalList()->Get(i);
        // The pole triangles have no usable cross product, and normalizing it would give no
        // direction. Their centre, seen from the origin, points outwards and takes its place.
        s.kFaceNormal = Normalize(Magnitude(n) > 1e-6f ? n : c);
        for (int e = 0; e < 3; ++e)
            s.kNormal[e] = s.kFaceNormal;
    }
}
} // namespace

TEST_F(Occlusion, LoneCubeAveragesAboutHalf)
{
    EXPECT_EQ(kDocument.CalculateAmbientOcclusion(), Res_Error) << "no model";
    ASSERT_EQ(kDocument.LoadModel(L"models\\crate.model", 1), Res_Ok);
    CGraphics_Mesh& m = *kDocument.GetModel()->GetMesh(0);
    double dSum = 0;
    unsigned long dwSamples = 0;
    // One run gives each vertex just 0 or 1, so the mean needs many runs. With the crate's 8
    // vertices, 150 runs make 1200 samples; if these are independent, the standard error is about
    // 0.014, well inside the tolerance of 0.07.
    for (int iRun = 0; iRun < 150; ++iRun)
    {
        ASSERT_EQ(kDocument.CalculateAmbientOcclusion(), Res_Ok);
        ASSERT_EQ(m.GetOcclusion()->GetNumItems(), m.GetVertexList()->GetNumItems());
        for (unsigned long i = 0; i < m.GetOcclusion()->GetNumItems(); ++i)
        {
            const float f = *m.GetOcclusion()->Get(i);
            ASSERT_TRUE(f == 0.0f || f == 1.0f) << f;
            dSum += f;
            ++dwSamples;
        }
    }
    EXPECT_NEAR(dSum / dwSamples, 0.5, 0.07);
}

TEST_F(Occlusion, CubeInsideAClosedSphereIsDark)
{
    CGraphics_Mesh kCube, kShell;
    ASSERT_EQ(kDocument.LoadModel(L"models\\crate.model", 1), Res_Ok);
    // The crate's mesh is copied out first, so that it can be combined with the shell in the model
    // that UseModel sets up. The results are then read from the document's model, not from kCube.
    kCube = *kDocument.GetModel()->GetMesh(0);
    Sphere(kShell, 50.0f);
    UseModel({&kCube, &kShell});
    for (int iRun = 0; iRun < 20; ++iRun)
    {
        ASSERT_EQ(kDocument.CalculateAmbientOcclusion(), Res_Ok);
        const TArray<float>& k = *kDocument.GetModel()->GetMesh(0)->GetOcclusion();
        ASSERT_EQ(k.GetNumItems(), 8u);
        // Inside a closed shell a ray in any direction hits something, so the result must be
        // exactly 0 in each run and needs no averaging.
        for (unsigned long i = 0; i < 8; ++i)
            ASSERT_EQ(*k.Get(i), 0.0f) << "vertex " << i;
    }
}

// ---------------------------------------------------------------------------
// The vegetation panel
// ---------------------------------------------------------------------------
TEST(VegetationPanel, ButtonPlaceAndTheIgnoredMenu)
{
    guitest::CHost kHost(60, 60, 420, 300);
    CGui_Window* lpPanel = kHost.lpWindow->AddWindow(9, 0, 0);
    ASSERT_NE(lpPanel, nullptr);
    CDialog_Common kDocument;
    CDialog_Vegetation kPanel;
    kPanel.SetCommon(&kDocument);
    EXPECT_EQ(kPanel.GetCommon(), &kDocument);
    ASSERT_EQ(kPanel.InitGui(lpPanel), Res_Ok);
    EXPECT_EQ(kPanel.GetWindow(), lpPanel);
    lpPanel->SetPosition(10, 10, 300, 200);
    // The pending messages are handled first, so that the button is measured after the panel has
    // been laid out at its new size.
    guitest::PumpIdle();
    CGui_Window* lpButton = lpPanel->GetControl(0);
    ASSERT_NE(lpButton, nullptr);
    RECT r;
    GetWindowRect(lpButton->GetHwnd(), &r);
    POINT kTopLeft{r.left, r.top};
    // GetWindowRect answers in screen coordinates, while the expected place, 0 across and 2 down,
    // is relative to the panel's client area.
    ScreenToClient(lpPanel->GetHwnd(), &kTopLeft);
    EXPECT_EQ(kTopLeft.x, 0);
    EXPECT_EQ(kTopLeft.y, 2);
    RECT kClient;
    GetClientRect(lpPanel->GetHwnd(), &kClient);
    EXPECT_EQ(r.right - r.left, kClient.right);
    EXPECT_EQ(r.bottom - r.top, 24);
    wchar_t szText[64] = L"";
    GetWindowTextW(lpButton->GetHwnd(), szText, 64);
    EXPECT_STREQ(szText, L"Generate Vegetation");

    // A real click opens "MODEL OPTIONS"; choosing "Load Model..." does
    // nothing (no dialog, no model).
    bool bMenu = false, bDialog = false;
    // An open popup menu keeps the thread that shows it in its own message loop, so a second
    // thread has to answer it. That thread then watches for half a second for a window of class
    // #32770, the system's dialog class.
    guitest::CDriverThread kDriver([&]() {
        bMenu = guitest::AnswerMenu(1);
        bDialog = guitest::WaitUntil([] { return FindWindowW(L"#32770", nullptr) != nullptr; }, 500);
    });
    guitest::Click(guitest::CHost::At(lpButton, 20, 12));
    guitest::PumpUntil([&] { return bMenu; }, 10000);
    // The join must come before bDialog is read: the driver sets it after bMenu, once its wait for
    // a dialog is over, so the pump above can return too early for it.
    EXPECT_TRUE(kDriver.Join(15000));
    EXPECT_TRUE(bMenu) << "the menu came up";
    EXPECT_FALSE(bDialog);
    EXPECT_EQ(kDocument.GetModel(), nullptr);
    EXPECT_EQ(kPanel.GuiMessageCallback(nullptr, WM_USER + 100, 5, 0), 0) << "another control";
    EXPECT_EQ(kPanel.Deactivate(0, nullptr), Res_Ok);
    EXPECT_FALSE(IsWindowVisible(lpPanel->GetHwnd()));
    EXPECT_EQ(kPanel.Activate(0, nullptr), Res_Ok);
    EXPECT_TRUE(IsWindowVisible(lpPanel->GetHwnd()));
}

TEST(DocumentWindow, InitGuiShowsAndActivationToggles)
{
    guitest::CHost kHost;
    CDialog_Common kDocument;
    EXPECT_EQ(kDocument.Activate(0, nullptr), Res_Ok) << "no window yet";
    CGui_Window* lpWindow = kHost.lpWindow->AddWindow(3, 0, 0);
    // Hidden beforehand, so the visibility check after InitGui proves that InitGui shows the
    // window.
    lpWindow->Hide();
    ASSERT_EQ(kDocument.InitGui(lpWindow), Res_Ok);
    EXPECT_EQ(kDocument.GetWindow(), lpWindow);
    EXPECT_TRUE(IsWindowVisible(lpWindow->GetHwnd()));
    kDocument.Deactivate(0, nullptr);
    EXPECT_FALSE(IsWindowVisible(lpWindow->GetHwnd()));
    kDocument.Activate(0, nullptr);
    EXPECT_TRUE(IsWindowVisible(lpWindow->GetHwnd()));
    lpWindow->SetPosition(0, 0, 120, 80);
    guitest::PumpIdle();
    // The recent lists are copied, not shared.
    CSys_RecentList kList;
    kList.AddToList(L"a.model");
    kList.AddToList(L"b.model");
    kDocument.SetRecentModels(kList);
    // Emptying the source list after the hand-over would also empty the document's list if the two
    // shared their entries. The newest entry comes first, so b.model is entry 0.
    kList.Destroy();
    ASSERT_EQ(kDocument.GetRecentModels().GetNumEntries(), 2u);
    EXPECT_STREQ(kDocument.GetRecentModels().GetEntry(0), L"b.model");
}
