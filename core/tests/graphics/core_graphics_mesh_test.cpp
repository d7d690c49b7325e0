// Meshes: both block forms, bounds, normals, tangents, the ray test, the
// consistency check and binary blocks that do not fit their data.
#include "core_test_blocktext.h"
#include "core_test_fuzz.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_mesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// A textured unit quad in the x-z plane facing up, two material numbers, a
// mapping channel, a colour channel, occlusion and blend weights.
void MakeQuadMesh(CGraphics_Mesh& m)
{
    const CMath_Vector3 p[4] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    // The fourth number is the material, so materials 0 and 1 own one face each. Both faces share
    // vertices 0 and 2, which the vertex normal test uses.
    const SGraphics_Face f[2] = {{0, 1, 2, 0}, {0, 2, 3, 1}};
    // The diffuse coordinates are (x, 1 - z), which gives vertices 0, 1 and 2 the values (0,1),
    // (1,1) and (1,0) that the tangent test works out by hand.
    for (const CMath_Vector3& v : p)
    {
        *m.GetVertexList()->Add() = v;
        *m.GetDiffuseList()->Add() = CMath_Vector3(v.x, 1.0f - v.z, 0.0f);
        *m.GetOcclusion()->Add() = v.x * 0.5f;
        *m.GetBlendWeights()->Add() = CMath_Vector4(v.x, v.z, 0.25f, 1.0f);
    }
    for (const SGraphics_Face& k : f)
    {
        *m.GetFaceList()->Add() = k;
        *m.GetDiffuseFaceList()->Add() = {k.a, k.b, k.c, 0};
        // Adds an empty face space for each face, to be filled by the calculations at the end.
        // Validate refuses a mesh with fewer face spaces than faces.
        m.GetNormalList()->Add();
    }
    // Pass 0 fills a colour channel with the positions as they are, pass 1 a mapping channel with
    // the positions doubled. The different values make a mix-up of the two kinds show in a
    // comparison.
    for (int c = 0; c < 2; ++c)
    {
        CGraphics_Mesh::CMappingChannel* lpChannel = (c ? m.GetMappingChannels() : m.GetVertexColorChannels())->Add();
        for (const CMath_Vector3& v : p)
            *lpChannel->GetVertexList()->Add() = v * (c + 1.0f);
        for (const SGraphics_Face& k : f)
            *lpChannel->GetFaceList()->Add() = {k.a, k.b, k.c};
    }
    // The lists were filled by hand, so the bounds have to be worked out here; Load does that
    // itself. The ray test rejects by this box before it looks at faces.
    m.CalculateAABB();
    m.CalculateVertexAndPolyNormals();
    m.CalculateTangentsAndBinormals();
}

// Gives the binary form, since that is what Save writes. The bytes are copied out only after the
// saver is closed, and before the local parser that holds them goes away.
fuzztest::Bytes Saved(CGraphics_Mesh& m)
{
    CFile_Parser kTarget;
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kTarget, 0);
    m.Save(&kSaver);
    kSaver.Close();
    return fuzztest::Bytes(kTarget.GetData(), kTarget.GetData() + kTarget.GetSize());
}

// The result of Load is not checked, because some tests feed data that must be refused and then
// look at the mesh. Loading into a used mesh replaces its contents, as the repeated loads in
// CountLinesInTheTextForm show.
void LoadBytes(CGraphics_Mesh& m, const fuzztest::Bytes& k)
{
    CFile_Parser kParser;
    kParser.AddMemory(k.data(), static_cast<unsigned long>(k.size()));
    m.Load(&kParser, nullptr);
}

void LoadText(CGraphics_Mesh& m, const std::wstring& kText) { LoadBytes(m, fuzztest::Wide(kText)); }

// Compares bits, not values: 0 and -0 count as different. Empty lists are equal without their data
// pointers being touched.
template <class T> bool SameList(const TArray<T>& a, const TArray<T>& b)
{
    return a.GetNumItems() == b.GetNumItems() &&
           (a.GetNumItems() == 0 || std::memcmp(a.GetData(), b.GetData(), sizeof(T) * a.GetNumItems()) == 0);
}

// Exact equality is intended, even for floats, since both forms should lose nothing. Colour
// channels are compared by number only, mapping channels by content as well.
void ExpectSameMesh(const CGraphics_Mesh& a, const CGraphics_Mesh& b)
{
    EXPECT_TRUE(SameList(*a.GetVertexList(), *b.GetVertexList()));
    EXPECT_TRUE(SameList(*a.GetFaceList(), *b.GetFaceList()));
    EXPECT_TRUE(SameList(*a.GetDiffuseList(), *b.GetDiffuseList()));
    EXPECT_TRUE(SameList(*a.GetDiffuseFaceList(), *b.GetDiffuseFaceList()));
    EXPECT_TRUE(SameList(*a.GetNormalList(), *b.GetNormalList()));
    EXPECT_TRUE(SameList(*a.GetOcclusion(), *b.GetOcclusion()));
    EXPECT_TRUE(SameList(*a.GetBlendWeights(), *b.GetBlendWeights()));
    // These are assertions because the loop below indexes both meshes with one count; a difference
    // has to end the comparison first.
    ASSERT_EQ(a.GetMappingChannels()->GetNumItems(), b.GetMappingChannels()->GetNumItems());
    ASSERT_EQ(a.GetVertexColorChannels()->GetNumItems(), b.GetVertexColorChannels()->GetNumItems());
    for (unsigned long i = 0; i < a.GetMappingChannels()->GetNumItems(); ++i)
    {
        EXPECT_TRUE(SameList(*(*a.GetMappingChannels())[i]->GetVertexList(),
                             *(*b.GetMappingChannels())[i]->GetVertexList()));
        EXPECT_TRUE(SameList(*(*a.GetMappingChannels())[i]->GetFaceList(),
                             *(*b.GetMappingChannels())[i]->GetFaceList()));
    }
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(a.GetAABB().kMinimum.f[i], b.GetAABB().kMinimum.f[i]);
        EXPECT_EQ(a.GetAABB().kMaximum.f[i], b.GetAABB().kMaximum.f[i]);
    }
    for (unsigned long k = 0; k < 3; ++k)
        EXPECT_EQ(a.GetNumFacesWithMaterial(k), b.GetNumFacesWithMaterial(k));
}

// The same mesh in the text form, values printed exactly ("%.9g").
std::wstring TextForm(const CGraphics_Mesh& m)
{
    // Nine significant digits are enough to bring a 32-bit float back unchanged, so the bitwise
    // comparison also holds after a trip through text.
    std::wstring s = L"{\r\n";
    wchar_t sz[2048];
    auto Line = [&](const wchar_t* lpFormat, auto... kArgs) {
        _snwprintf(sz, 2048, lpFormat, kArgs...);
        s += sz;
        s += L"\r\n";
    };
    Line(L"numvertices: %u", m.GetVertexList()->GetNumItems());
    for (unsigned long i = 0; i < m.GetVertexList()->GetNumItems(); ++i)
    {
        const CMath_Vector3& v = *(*m.GetVertexList())[i];
        Line(L"addvertex: %.9g %.9g %.9g", v.x, v.y, v.z);
    }
    // Each face writes its corner, diffuse and face space lines together, so the loader has to
    // append to three lists in turn. The mesh must hold a diffuse face and a face space for each
    // face, as they are indexed without a check.
    for (unsigned long i = 0; i < m.GetNumFaces(); ++i)
    {
        const SGraphics_Face& f = *(*m.GetFaceList())[i];
        const SGraphics_Face& t = *(*m.GetDiffuseFaceList())[i];
        Line(L"addface: %u %u %u %u", f.a, f.b, f.c, f.dwMaterial);
        Line(L"adduvface: %u %u %u", t.a, t.b, t.c);
        // Room for one face space: 3 floats of face normal plus 9 for each of the three corners, 3
        // + 3 * 9 = 30.
        float v[30];
        (*m.GetNormalList())[i]->GetLineOrder(v);
        std::wstring kNormals = L"addnormals:";
        for (float x : v)
            _snwprintf(sz, 64, L" %.9g", x), kNormals += sz;
        s += kNormals + L"\r\n";
    }
    for (unsigned long i = 0; i < m.GetDiffuseList()->GetNumItems(); ++i)
    {
        const CMath_Vector3& v = *(*m.GetDiffuseList())[i];
        Line(L"adduv: %.9g %.9g %.9g", v.x, v.y, v.z);
    }
    // Writes the first channel of each kind, colour for 0 and mapping for 1, so the mesh needs at
    // least one of both.
    for (unsigned long c = 0; c < 2; ++c)
    {
        const CGraphics_Mesh::CMappingChannel* lpChannel =
            (*(c ? m.GetMappingChannels() : m.GetVertexColorChannels()))[0];
        // Inside these braces addvertex and addface belong to the channel, although the mesh uses
        // the same keywords for its own lists.
        s += c ? L"addmappingchannel:\r\n{\r\n" : L"addvertexcolorchannel:\r\n{\r\n";
        for (unsigned long i = 0; i < lpChannel->GetVertexList()->GetNumItems(); ++i)
        {
            const CMath_Vector3& v = *(*lpChannel->GetVertexList())[i];
            Line(L"addvertex: %.9g %.9g %.9g", v.x, v.y, v.z);
        }
        for (unsigned long i = 0; i < lpChannel->GetFaceList()->GetNumItems(); ++i)
        {
            const CGraphics_Mesh::CMappingChannel::SFace& f = *(*lpChannel->GetFaceList())[i];
            Line(L"addface: %u %u %u", f.a, f.b, f.c);
        }
        s += L"}\r\n";
    }
    for (unsigned long i = 0; i < m.GetOcclusion()->GetNumItems(); ++i)
        Line(L"addvertexocclusion: %.9g", *(*m.GetOcclusion())[i]);
    for (unsigned long i = 0; i < m.GetBlendWeights()->GetNumItems(); ++i)
    {
        const CMath_Vector4& w = *(*m.GetBlendWeights())[i];
        Line(L"addblendweight: %.9g %.9g %.9g %.9g", w.x, w.y, w.z, w.w);
    }
    return s + L"}\r\n";
}

void ExpectNear(const CMath_Vector3& a, const CMath_Vector3& b)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a.f[i], b.f[i], 1e-5f) << "component " << i;
}
} // namespace

TEST(GraphicsMesh, BinaryAndTextFormsGiveTheSameLists)
{
    CGraphics_Mesh kSource;
    MakeQuadMesh(kSource);
    const fuzztest::Bytes kBytes = Saved(kSource);
    CGraphics_Mesh kBinary, kText, kCopy;
    LoadBytes(kBinary, kBytes);
    ExpectSameMesh(kSource, kBinary);
    // Saving what was loaded must reproduce the bytes exactly, which also catches a field that is
    // written but not read back.
    EXPECT_EQ(Saved(kBinary), kBytes);
    LoadText(kText, TextForm(kSource));
    ExpectSameMesh(kSource, kText);
    EXPECT_EQ(kCopy = kBinary, Res_Ok);
    // The original is destroyed before the comparison, so a copy that shared its lists would be
    // found out.
    kBinary.Destroy();
    ExpectSameMesh(kSource, kCopy);
    EXPECT_EQ(kSource.GetNumFacesWithMaterial(1), 1u);
    EXPECT_EQ(kSource.Validate(L"test", 0), Res_Ok);
}

TEST(GraphicsMesh, CountLinesInTheTextForm)
{
    // "numbvertices: 0" reads no bytes: the face line right behind the empty
    // line is still read; a text count only reserves.
    CGraphics_Mesh m;
    LoadText(m, L"{\r\n\tnumbvertices: 0\r\n\t\r\n\taddface: 0 1 2 3\r\n}\r\n");
    EXPECT_EQ(m.GetVertexList()->GetNumItems(), 0u);
    ASSERT_EQ(m.GetNumFaces(), 1u);
    // The face is kept although there are no vertices: loading does not check indexes, that is
    // left to Validate.
    EXPECT_EQ((*m.GetFaceList())[0]->dwMaterial, 3u);
    // Announces 100 vertices but brings 3. The bounds must come from those 3, without a call to
    // CalculateAABB.
    LoadText(m, L"{\r\nnumvertices: 100\r\naddvertex: 1 2 3\r\naddvertex: -1 0 0\r\naddvertex: 0 5 0\r\n}\r\n");
    EXPECT_EQ(m.GetVertexList()->GetNumItems(), 3u);
    ExpectNear(m.GetAABB().kMinimum, CMath_Vector3(-1, 0, 0));
    ExpectNear(m.GetAABB().kMaximum, CMath_Vector3(1, 5, 3));
    ExpectNear(m.GetCentre(), CMath_Vector3(0, 2.5f, 1.5f));
    // The radius is half the box diagonal: the sides are 2, 5 and 3, so it is half the root of 38,
    // about 3.08.
    EXPECT_NEAR(m.GetRadius(), 0.5f * std::sqrt(4.0f + 25.0f + 9.0f), 1e-5f);
    // An absurd count reserves no more than the rest of the data could hold.
    LoadText(m, L"{\r\nnumvertices: 4000000000\r\nnumfaces: 4294967295\r\naddvertex: 1 2 3\r\n}\r\n");
    EXPECT_LT(m.GetVertexList()->GetCapacity(), 1000u);
    EXPECT_LT(m.GetFaceList()->GetCapacity(), 1000u);
    EXPECT_EQ(m.GetVertexList()->GetNumItems(), 1u);
}

TEST(GraphicsMesh, FaceSpaceLinesKeepEveryFloatInItsPlace)
{
    CGraphics_Mesh m;
    std::wstring kLine = L"{\r\naddvertex: 0 0 0\r\naddnormals:";
    // The values 1 to 30 are all different, so a float that lands in the wrong place is noticed.
    for (int i = 0; i < 30; ++i)
        kLine += L" " + std::to_wstring(i + 1);
    // The second block names a single vector, and its "b" stands for the second corner, index 1.
    LoadText(m, kLine + L"\r\naddnormal:\r\n{\r\nbtangent: 7 8 9\r\n}\r\n}\r\n");
    ASSERT_EQ(m.GetNumNormals(), 2u);
    const CGraphics_FaceSpace& s = *(*m.GetNormalList())[0];
    ExpectNear(s.kFaceNormal, CMath_Vector3(1, 2, 3));
    for (int k = 0; k < 3; ++k)
    {
        // Corner k starts at 4 + 9k, behind the face normal: at 4, 13 and 22. The last binormal
        // therefore ends at 30.
        float b = 4.0f + 9.0f * k;
        ExpectNear(s.kNormal[k], CMath_Vector3(b, b + 1, b + 2));
        ExpectNear(s.kTangent[k], CMath_Vector3(b + 3, b + 4, b + 5));
        ExpectNear(s.kBinormal[k], CMath_Vector3(b + 6, b + 7, b + 8));
    }
    ExpectNear((*m.GetNormalList())[1]->kTangent[1], CMath_Vector3(7, 8, 9));
    // Written with "normals:" and read back: the same 30 floats.
    CFile_Parser kTarget;
    CFile_Saver kSaver;
    kSaver.SaveToMemory(&kTarget, 0);
    CGraphics_FaceSpace kCopy = s;
    kCopy.Save(&kSaver);
    kSaver.Close();
    // Starts from zeros, which none of the written values is, so a float that is not read back
    // shows up. Reset rewinds the parser to the start of the saved data.
    CGraphics_FaceSpace kRead = {};
    kTarget.Reset();
    kRead.Load(&kTarget, nullptr);
    EXPECT_EQ(std::memcmp(&kRead, &s, sizeof(s)), 0);
}

TEST(GraphicsMesh, FaceAndVertexNormalsFollowTheWinding)
{
    CGraphics_Mesh m;
    // The normal is (P0 - P1) x (P2 - P1), here (0,0,-1) x (1,0,-1) = (0,-1,0). The line of 30
    // zeros provides the face space that the calculation fills.
    LoadText(m, L"{\r\naddvertex: 0 0 0\r\naddvertex: 0 0 1\r\naddvertex: 1 0 0\r\naddface: 0 1 2 0\r\n"
                L"addnormals: 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n}\r\n");
    ASSERT_EQ(m.CalculateVertexAndPolyNormals(), Res_Ok);
    const CGraphics_FaceSpace& s = *(*m.GetNormalList())[0];
    ExpectNear(s.kFaceNormal, CMath_Vector3(0, -1, 0));
    for (int k = 0; k < 3; ++k)
        ExpectNear(s.kNormal[k], CMath_Vector3(0, -1, 0));
    // Shared vertices average the unweighted face normals.
    CGraphics_Mesh kQuad;
    MakeQuadMesh(kQuad);
    // Corner 1 of face 1 is vertex 2, which both faces use. The quad is flat, so the average
    // equals the face normal.
    ExpectNear((*kQuad.GetNormalList())[1]->kNormal[1], CMath_Vector3(0, 1, 0));
}

TEST(GraphicsMesh, TangentsOfATexturedQuadMatchTheHandValues)
{
    // Face 0 = (0,0,0), (1,0,0), (1,0,1) with uv (0,1), (1,1), (1,0):
    // E1 = P0 - P1 = (-1,0,0), E2 = P2 - P1 = (0,0,1); N = E2 x E1 = (0,-1,0).
    // T = (v2 - v1) E1 - (v0 - v1) E2 = -1 (-1,0,0) - 0 = (1,0,0);
    // B = (u2 - u1) E1 - (u0 - u1) E2 = 0 + (0,0,1) = (0,0,1);
    // (T x B) . N = 1, so they stay. Face 1 gives the same frame.
    CGraphics_Mesh m;
    MakeQuadMesh(m);
    for (unsigned long i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k)
        {
            ExpectNear((*m.GetNormalList())[i]->kTangent[k], CMath_Vector3(1, 0, 0));
            ExpectNear((*m.GetNormalList())[i]->kBinormal[k], CMath_Vector3(0, 0, 1));
        }
    // Without one diffuse face per face nothing is computed.
    m.GetDiffuseFaceList()->DeleteLast();
    EXPECT_NE(m.CalculateTangentsAndBinormals(), Res_Ok);
}

TEST(GraphicsMesh, RaycastIsOneSidedAndTestsTheBoxFirst)
{
    CGraphics_Mesh m;
    MakeQuadMesh(m);
    // A result of -1 means no hit; otherwise it is the distance along the direction. The quad lies
    // at y = 0, so its box has no height and must still be hit by the vertical rays.
    struct
    {
        CMath_Vector3 kOrigin, kDirection;
        float fExpected;
    } kCases[] = {
        {{0.25f, 3.0f, 0.5f}, {0, -1, 0}, 3.0f},   // from above: the height
        {{0.25f, -2.0f, 0.5f}, {0, 1, 0}, -1.0f},  // from below: the face points away
        {{5.0f, 3.0f, 5.0f}, {0, -1, 0}, -1.0f},   // misses the box
        {{0.1f, 0.5f, 0.9f}, {0, -1, 0}, 0.5f},    // the second face
    };
    for (const auto& c : kCases)
    {
        // A value no face can have, so a hit that fails to write the normal is noticed. The normal
        // is looked at only when a hit is expected.
        CMath_Vector3 kNormal(9, 9, 9);
        EXPECT_NEAR(m.Raycast(c.kOrigin, c.kDirection, &kNormal), c.fExpected, 1e-4f);
        if (c.fExpected > 0.0f)
            ExpectNear(kNormal, CMath_Vector3(0, 1, 0));
    }
    // A face indexing past the vertices is skipped, not read.
    (*m.GetFaceList())[0]->c = 1000;
    // At x 0.75 and z 0.25 the ray meets face 0, the broken one, and would give 3 if that were
    // intact. It also shows that a null normal pointer is accepted.
    EXPECT_NEAR(m.Raycast(CMath_Vector3(0.75f, 3.0f, 0.25f), CMath_Vector3(0, -1, 0), nullptr), -1.0f, 1e-6f);
}

TEST(GraphicsMesh, ValidateNamesTheOwnerTheMeshAndTheFace)
{
    // Each entry breaks one rule in an otherwise valid mesh. The index 4 is the smallest bad one,
    // as the quad has vertices 0 to 3; the text shows that Validate names the face at fault.
    struct
    {
        void (*fnBreak)(CGraphics_Mesh&);
        const wchar_t* lpText;
    } kCases[] = {
        {[](CGraphics_Mesh& m) { (*m.GetFaceList())[1]->b = 4; }, L"mesh 2, face 1 indexes past the vertex list"},
        {[](CGraphics_Mesh& m) { m.GetNormalList()->DeleteLast(); }, L"mesh 2, face 1 has no face space"},
        {[](CGraphics_Mesh& m) { m.GetDiffuseFaceList()->DeleteLast(); }, L"mesh 2, face 1 has no diffuse face"},
        {[](CGraphics_Mesh& m) { (*m.GetDiffuseFaceList())[0]->a = 9; }, L"face 0 indexes past the diffuse"},
        {[](CGraphics_Mesh& m) { (*(*m.GetMappingChannels())[0]->GetFaceList())[1]->c = 4; },
         L"face 1 indexes past its mapping channel"},
    };
    for (const auto& c : kCases)
    {
        CGraphics_Mesh m;
        MakeQuadMesh(m);
        c.fnBreak(m);
        // Only the bad vertex index is tried on the calculation as well: it must refuse by itself,
        // even when Validate has not been called. Comparing the pointers is enough, since both
        // come from the same table entry.
        if (c.lpText == kCases[0].lpText)
        {
            EXPECT_NE(m.CalculateVertexAndPolyNormals(), Res_Ok);
        }
        // The capture starts after the calculation, so the text searched for must come from
        // Validate.
        blocktext::LogCapture kLog;
        EXPECT_NE(m.Validate(L"box.model", 2), Res_Ok);
        EXPECT_TRUE(kLog.Has(c.lpText)) << std::string(c.lpText, c.lpText + wcslen(c.lpText));
        EXPECT_TRUE(kLog.Has(L"box.model"));
    }
}

TEST(GraphicsMesh, BinaryBlocksThatDoNotFitAreRefused)
{
    // Counts whose bytes run past the data or overflow 32 bits (16-byte faces:
    // 0x10000000 records are exactly 4 GiB): the list stays empty, the log
    // names keyword and count, and the mesh no longer validates.
    struct
    {
        const wchar_t* lpBlock;
        const wchar_t* lpLogged;
    } kCases[] = {
        {L"numbvertices: 3\r\n\r\n", L"\"numbvertices: 3\""},
        {L"numbfaces: 268435456\r\n\r\n", L"\"numbfaces: 268435456\""},
        {L"numbnormals: 4000000000\r\n", L"\"numbnormals: 4000000000\""},
        {L"addmappingchannel:\r\n{\r\nnumbfaces: 2\r\n}\r\n", L"\"numbfaces: 2\""},
    };
    for (const auto& c : kCases)
    {
        blocktext::LogCapture kLog;
        CGraphics_Mesh m;
        LoadText(m, std::wstring(L"{\r\n") + c.lpBlock + L"}\r\n");
        EXPECT_EQ(m.GetVertexList()->GetNumItems() + m.GetNumFaces() + m.GetNumNormals(), 0u);
        EXPECT_TRUE(kLog.Has(c.lpLogged)) << std::string(c.lpLogged, c.lpLogged + wcslen(c.lpLogged));
        // The empty lists hold no bad index that could be reported, so the mesh has to remember
        // the refusal. The last case shows that a failure inside a channel marks the whole mesh.
        EXPECT_TRUE(m.IsBroken());
        EXPECT_NE(m.Validate(L"m", 0), Res_Ok);
    }
}

TEST(GraphicsMesh, WriteInfoLines)
{
    CGraphics_Mesh m;
    MakeQuadMesh(m);
    blocktext::TempFile kFile(L"mesh_info.html");
    CFile_Saver kSaver;
    kSaver.Save(kFile.Path(), 0);
    m.WriteInfo(L"Mesh", &kSaver, 0);
    // Closed before the file is read back, so that the complete text is there.
    kSaver.Close();
    std::wstring kAll;
    for (const std::wstring& kLine : blocktext::ReadLines(kFile))
        kAll += kLine + L"\n";
    // Each text is searched for on its own, so the order of the lines is not checked. The numbers
    // are those of the quad; in the box both y values are 0 because it is flat.
    for (const wchar_t* lpText :
         {L"Sets", L"Number of vertices: <font color=\"#ff6000\"><strong>4</strong></font>",
          L"Number of faces: <font color=\"#ff6000\"><strong>2</strong></font>",
          L"Number of mapping channels: <font color=\"#ff6000\"><strong>1</strong></font>",
          L"Number of normal blocks: <font color=\"#ff6000\"><strong>2</strong></font>",
          L"AABB: <font color=\"#ff6000\"><strong>[0.000000 0.000000 0.000000]-[1.000000 0.000000 1.000000]"})
        EXPECT_NE(kAll.find(lpText), std::wstring::npos) << std::string(lpText, lpText + wcslen(lpText));
}
