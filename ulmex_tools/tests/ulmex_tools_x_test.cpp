// DirectX text meshes: the "Mesh" word rule, the vertex and polygon line
// forms, normals and texture coordinates, several meshes, bad counts and
// indices, and the engine text form.
#include "ulmex_tools_ase_test_util.h"

#include "ulmex_tools_x.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_test_log.h"

#include <string>

using namespace asetest;

namespace
{
// Feeds short mesh texts to CFileFormat_X and checks the lists it fills, the log lines it writes
// and the text it saves. Each test passes its text through LoadX, whose parser lives only for that
// call, so the meshes are inspected after the parser is gone. Tests that check messages load
// inside a scratch log's scope and copy its lines out before the scope ends. List sizes are
// asserted before elements are dereferenced, so a failed load stops the test there.
void LoadX(CFileFormat_X& kMeshes, const std::string& kText)
{
    CFile_Parser kParser;
    kParser.AddMemory(kText.data(), static_cast<unsigned long>(kText.size()));
    kMeshes.Load(&kParser, nullptr);
}

// The template block also contains the word "Mesh", yet it must not count as a mesh: the test
// expects one. The last vertex is moved off the cube to (1, -2.5, 0) so that reading it wrongly
// shows. Polygon lines deliberately mix the endings ";,", ";;," and ";;", and the fourth has three
// corners instead of four.
const char* const kCube =
    "xof 0303txt 0032\ntemplate Mesh {\n <3D82AB44-62DA-11cf-AB39-0020AF71E433>\n}\n"
    "Frame Box {\n  Mesh Cube {\n  8;\n  -1.0;-1.0;-1.0;,\n  1.0;-1.0;-1.0;,\n  -1.0;1.0;-1.0;,\n  1.0;1.0;-1.0;,\n"
    "  -1.0;-1.0;1.0;,\n  1.0;-1.0;1.0;,\n  -1.0;1.0;1.0;,\n  1.000000;-2.500000;0.000000;;\n  6;\n"
    "  4;0,2,3,1;,\n  4;4,5,7,6;,\n  4;0,1,5,4;,\n  3;0,1,2;,\n  4;3,2,1,0;;,\n  4;2,0,4,6;;\n"
    "  MeshNormals {\n   2;\n   0.0;0.0;-1.0;,\n   0.0;1.0;0.0;;\n   1;\n   4;0,0,0,0;;\n  }\n"
    "  MeshTextureCoords {\n   2;\n   0.25;0.75;,\n   1.0;0.5;;\n  }\n }\n}\n";
} // namespace

TEST(XMesh, CubeWithItsPolygonsNormalsAndCoordinates)
{
    CFileFormat_X kMeshes;
    std::vector<std::wstring> kLines;
    {
        logtest::CScratchLog kLog(L"ulmex_x_cube_log.htm");
        LoadX(kMeshes, kCube);
        kLines = kLog.Lines();
    }
    ASSERT_EQ(1u, kMeshes.aMeshes.GetNumItems());
    CFileFormat_X::CXMesh& m = *kMeshes.aMeshes[0];
    ASSERT_EQ(8u, m.aVertices.GetNumItems());
    EXPECT_TRUE(Near(*m.aVertices[0], -1, -1, -1));
    EXPECT_TRUE(Near(*m.aVertices[7], 1, -2.5f, 0));
    ASSERT_EQ(6u, m.aFaces.GetNumItems());
    const std::vector<unsigned long> kThird = {0, 1, 2}, kFourth = {3, 2, 1, 0};
    std::vector<unsigned long> kRead3, kRead4;
    for (unsigned long i = 0; i < m.aFaces[3]->aIndices.GetNumItems(); ++i)
        kRead3.push_back(*m.aFaces[3]->aIndices[i]);
    for (unsigned long i = 0; i < m.aFaces[4]->aIndices.GetNumItems(); ++i)
        kRead4.push_back(*m.aFaces[4]->aIndices[i]);
    EXPECT_EQ(kThird, kRead3);
    EXPECT_EQ(kFourth, kRead4);
    ASSERT_EQ(2u, m.aNormals.GetNumItems());
    EXPECT_TRUE(Near(*m.aNormals[1], 0, 1, 0));
    ASSERT_EQ(2u, m.aTexCoords.GetNumItems());
    EXPECT_TRUE(Near(*m.aTexCoords[0], 0.25f, 0.75f, 0));
    // Each line is tried against the numbers 0 to 5, and a hit needs "<" right after the number or
    // the end of the line. Without that, "addpoly: 1" would also match a line for polygon 10. The
    // sum is over all lines, so a polygon logged twice would give 7 and fail.
    int iPolys = 0;
    for (const std::wstring& k : kLines)
        for (int i = 0; i < 6; ++i)
            iPolys += k.find(L"addpoly: " + std::to_wstring(i) + L"<") != std::wstring::npos ||
                      k == L"addpoly: " + std::to_wstring(i);
    EXPECT_EQ(6, iPolys);
}

TEST(XMesh, EveryMeshKeepsItsOwnBlocks)
{
    CFileFormat_X kMeshes;
    // The second mesh has no name, starts at x = 5 and lists its corners in reverse, so the two
    // cannot be confused. Only it has normals and texture coordinates; finding any in the first
    // mesh would mean blocks were stored in the wrong one.
    LoadX(kMeshes, "Mesh First {\n 3;\n 0;0;0;,\n 1;0;0;,\n 0;1;0;;\n 1;\n 3;0,1,2;;\n}\n"
                   "Mesh {\n 3;\n 5;0;0;,\n 6;0;0;,\n 5;1;0;;\n 1;\n 3;2,1,0;;\n MeshNormals {\n  1;\n  0;0;1;;\n }\n"
                   " MeshTextureCoords {\n  3;\n  0;0;,\n  1;0;,\n  0;1;;\n }\n}\n");
    ASSERT_EQ(2u, kMeshes.aMeshes.GetNumItems());
    EXPECT_EQ(0u, kMeshes.aMeshes[0]->aNormals.GetNumItems());
    EXPECT_EQ(0u, kMeshes.aMeshes[0]->aTexCoords.GetNumItems());
    EXPECT_TRUE(Near(*kMeshes.aMeshes[1]->aVertices[0], 5, 0, 0));
    EXPECT_EQ(1u, kMeshes.aMeshes[1]->aNormals.GetNumItems());
    EXPECT_EQ(3u, kMeshes.aMeshes[1]->aTexCoords.GetNumItems());
}

TEST(XMesh, BadCountsAndIndicesAreBounded)
{
    CFileFormat_X kMeshes;
    std::vector<std::wstring> kLines;
    {
        logtest::CScratchLog kLog(L"ulmex_x_bad_log.htm");
        // With three vertices the valid corners are 0 to 2, so 7 is out of range. Of three
        // polygons two must remain, which means the one claiming 2000000000 corners is kept and
        // only its count is bounded. The normal count 4000000000 fits 32 unsigned bits but not a
        // signed integer.
        LoadX(kMeshes, "Mesh {\n 3;\n 0;0;0;,\n 1;0;0;,\n 0;1;0;;\n 3;\n 3;0,1,2;,\n 3;0,1,7;,\n 2000000000;0;;\n"
                       " MeshNormals {\n  4000000000;\n  0;0;1;;\n }\n}\n");
        kLines = kLog.Lines();
    }
    ASSERT_EQ(1u, kMeshes.aMeshes.GetNumItems());
    CFileFormat_X::CXMesh& m = *kMeshes.aMeshes[0];
    ASSERT_EQ(2u, m.aFaces.GetNumItems());    // the polygon with corner 7 is dropped
    EXPECT_LT(m.aNormals.GetNumItems(), 16u); // cut to the lines left
    bool bCut = false, bDropped = false;
    for (const std::wstring& k : kLines)
    {
        bCut = bCut || k.find(L"count 4000000000 exceeds") != std::wstring::npos;
        bDropped = bDropped || k.find(L"1 of 3 polygons dropped") != std::wstring::npos;
    }
    EXPECT_TRUE(bCut);
    EXPECT_TRUE(bDropped);
}

TEST(XMesh, SaveWritesTheMeshBlocksWithoutPolygons)
{
    CFileFormat_X kMeshes;
    LoadX(kMeshes, "Mesh {\n 1;\n 1;2;3;;\n 1;\n 3;0,0,0;;\n MeshNormals {\n  1;\n  0;0;1;;\n }\n"
                   " MeshTextureCoords {\n  1;\n  0.5;0.25;;\n }\n}\n");
    CFile_Parser kData;
    CFile_Saver kSaver;
    // The saver needs its memory target before Save writes anything, and it is closed before the
    // bytes are read back.
    ASSERT_EQ(Res_Ok, kSaver.SaveToMemory(&kData, 0));
    EXPECT_EQ(Res_Ok, kMeshes.Save(&kSaver));
    kSaver.Close();
    std::wstring kText;
    const unsigned char* p = kData.GetData();
    // Starts at 2 to pass over the two bytes of the UTF-16 byte order mark, then joins byte pairs
    // low byte first: 0x7B, 0x00 gives "{". The test on i + 1 keeps the second byte of a pair
    // inside the data.
    for (unsigned long i = 2; i + 1 < kData.GetSize(); i += 2)
        if (p[i] != '\r')
            kText += static_cast<wchar_t>(p[i] | (p[i + 1] << 8));
    // The polygon in the input has no counterpart here, and the two-value texture coordinate gains
    // a third value of zero.
    EXPECT_EQ(std::wstring(L"\t{\n\taddmesh:\n\t\t{\n\t\taddvertex: 1.000000 2.000000 3.000000\n"
                           L"\t\taddvertexnormal: 0.000000 0.000000 1.000000\n\t\tadduv: 0.500000 0.250000 0.000000\n"
                           L"\t\t}\n\t}\n"),
              kText);
}
