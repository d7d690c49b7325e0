// Model building from ASE scenes and DirectX meshes: the conversions, the
// material renumbering, the gizmos, the UV check's log lines and the index
// checks, on documents built in memory.
#include "ulmex_tools_ase_test_util.h"

#include "ulmex_tools_model.h"
#include "ulmex_tools_x.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_graphics_model.h"
#include "core_test_log.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

using namespace asetest;

namespace
{
// One face for AddObject: three indices into the vertex list and the material id as the scene
// stores it. Ids may have gaps, since renumbering them is part of what is tested, and indices may
// lie outside the list to provoke the index checks.
struct SCorner
{
    unsigned long a, b, c, id;
};

// A geometry object with the given vertices, faces and (when given) UVs and
// texture faces on the same corners.
Ase::CASEGeomObject& AddObject(Ase& kScene, const std::vector<CMath_Vector3>& kVertices,
                               const std::vector<SCorner>& kFaces, const std::vector<CMath_Vector3>& kUVs = {})
{
    // The reference points into the scene's own array, so callers go on editing the object through
    // it after AddObject returns.
    Ase::CASEGeomObject& kObject = *kScene.aGeomObjects.Add();
    // Assigning a freshly constructed object gives the fields that are not filled below their
    // constructor values.
    kObject = Ase::CASEGeomObject();
    for (const CMath_Vector3& v : kVertices)
        *kObject.Mesh.aVertices.Add() = v;
    for (const SCorner& f : kFaces)
    {
        Ase::CASEFace& kFace = *kObject.Mesh.aFaces.Add();
        kFace.dwA = f.a, kFace.dwB = f.b, kFace.dwC = f.c, kFace.dwMaterialId = f.id;
        // Without UVs the object gets no texture faces at all, which is how a test switches the UV
        // check off.
        if (kUVs.empty())
            continue;
        // The texture face reuses the vertex corners, so kUVs has to line up index for index with
        // kVertices. Tests that need other UV corners overwrite them afterwards.
        Ase::CASETFace& kTFace = *kObject.Mesh.aTFaces.Add();
        kTFace.dwA = f.a, kTFace.dwB = f.b, kTFace.dwC = f.c;
    }
    for (const CMath_Vector3& v : kUVs)
        *kObject.Mesh.aTVertices.Add() = v;
    return kObject;
}

// Adds one normal record per face already present, so it must run after the faces are in. The face
// normal (0, 0, 1) and the corner normals (0, 1, 0) differ and trade places under the axis swap,
// so a missing swap or a mix-up of the two shows in the results.
void AddNormals(Ase::CASEGeomObject& kObject)
{
    for (unsigned long i = 0; i < kObject.Mesh.aFaces.GetNumItems(); ++i)
    {
        Ase::CASEMesh::SFaceNormals& k = *kObject.Mesh.aFaceNormals.Add();
        k.vNormal = CMath_Vector3(0, 0, 1);
        for (CMath_Vector3& n : k.vVertexNormals)
            n = CMath_Vector3(0, 1, 0);
    }
}

// Lies in the z = 0 plane; after the swap of y and z its third corner (0, 1, 0) becomes (0, 0, 1).
const std::vector<CMath_Vector3> kTriangle = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
const std::vector<CMath_Vector3> kTriangleUVs = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

// The class text is stored exactly as passed. Quotes are part of it, so a caller who wants a
// quoted class has to write them into the literal.
void AddHelper(Ase& kScene, const wchar_t* lpClass, const CMath_Vector3& vPos)
{
    Ase::CASEHelper& kHelper = *kScene.aHelpers.Add();
    kHelper = Ase::CASEHelper();
    kHelper.strClass = lpClass;
    kHelper.Node.vPos = vPos;
}

// Material numbers of a built mesh in face order, for comparison with a plain vector. The mesh
// index must exist, as it is not checked here.
std::vector<unsigned long> Ids(CGraphics_Model& kModel, unsigned long dwMesh)
{
    std::vector<unsigned long> k;
    const TArray<SGraphics_Face>& kFaces = *kModel.GetMesh(dwMesh)->GetFaceList();
    for (unsigned long i = 0; i < kFaces.GetNumItems(); ++i)
        k.push_back(kFaces[i]->dwMaterial);
    return k;
}

// The log messages written while the function ran, each as its level's
// class name, "|" and the text ("font_warning|Normal Warning: face 1").
template <class F> std::vector<std::wstring> LoggedLines(const wchar_t* lpName, F fnRun)
{
    std::vector<std::wstring> kLines;
    // Declared outside the block because the regex iterator below still walks this string after
    // the scratch log has been destroyed.
    std::wstring kText;
    {
        logtest::CScratchLog kLog(lpName);
        fnRun();
        // The text has to be fetched while the scratch log is alive, hence inside the block.
        kText = kLog.Text();
    }
    // Group 1 is the class name, with or without quotes in the markup, and group 2 the text up to
    // the closing tag. A span that holds further tags does not match, because the text may not
    // contain "<".
    const std::wregex kMessage(L"class=\"?(font_[a-z0-9]+)\"?>([^<]*)</span>");
    for (std::wsregex_iterator i(kText.begin(), kText.end(), kMessage), kEnd; i != kEnd; ++i)
    {
        std::wstring kBody = (*i)[2].str();
        // Trims the text at both ends. For blank text both searches return npos, and substr would
        // throw on that start, so such a message is recorded as its class and "|" with nothing
        // after it.
        size_t a = kBody.find_first_not_of(L" \t\r\n"), b = kBody.find_last_not_of(L" \t\r\n");
        kLines.push_back((*i)[1].str() + L"|" + (a == std::wstring::npos ? L"" : kBody.substr(a, b - a + 1)));
    }
    return kLines;
}
} // namespace

// Ids are collected over all meshes, and each is replaced by its rank in ascending order: 3, 3 and
// 7, 9 become 0, 0 and 1, 2 with three slots. The order is by value, not by first use, as 5, 2
// giving 1, 0 shows. A scene without geometry still gets one slot.
TEST(AseModel, MaterialIdsBecomeRanksWithOneSlotEach)
{
    struct SCase
    {
        const char* lpName;
        std::vector<std::vector<unsigned long>> kIds; // per object
        // Indexed by mesh, so it needs as many entries as kIds, including an empty one for an
        // object without faces.
        std::vector<std::vector<unsigned long>> kExpected;
        unsigned long dwSlots;
    };
    const SCase kCases[] = {
        {"no geometry", {}, {}, 1},
        {"gaps over two meshes", {{3, 3}, {7, 9}}, {{0, 0}, {1, 2}}, 3},
        {"already gap-free", {{0, 1, 2}}, {{0, 1, 2}}, 3},
        {"one high id", {{41}}, {{0}}, 1},
        {"object without faces", {{}, {5, 2}}, {{}, {1, 0}}, 2},
    };
    for (const SCase& c : kCases)
    {
        Ase kScene;
        for (const std::vector<unsigned long>& kObjectIds : c.kIds)
        {
            std::vector<SCorner> kFaces;
            for (unsigned long dwId : kObjectIds)
                kFaces.push_back({0, 1, 2, dwId});
            AddObject(kScene, kTriangle, kFaces);
        }
        CGraphics_Model kModel;
        ASSERT_EQ(Res_Ok, CreateModelFromASE(kModel, kScene, 1.0f));
        // Fatal on purpose: the loop below uses the mesh number as an index into kExpected.
        ASSERT_EQ(c.kIds.size(), kModel.GetNumMeshes()) << c.lpName;
        for (unsigned long m = 0; m < kModel.GetNumMeshes(); ++m)
            EXPECT_EQ(c.kExpected[m], Ids(kModel, m)) << c.lpName;
        ASSERT_EQ(1u, kModel.GetNumMaterialSets()) << c.lpName;
        CGraphics_Model::CMaterialList* lpSet = kModel.GetMaterialSet(0);
        ASSERT_EQ(c.dwSlots, lpSet->kMaterials.GetNumItems()) << c.lpName;
        for (unsigned long i = 0; i < c.dwSlots; ++i)
        {
            // Slots are placeholders: the path reads "unknown" and no material is attached.
            EXPECT_EQ(std::wstring(L"unknown"), Text(lpSet->kMaterials[i]->kPath)) << c.lpName;
            EXPECT_FALSE(lpSet->kMaterials[i]->kMaterial.IsValid()) << c.lpName;
        }
    }
}

// Conversion turns (x, y, z) into (x, z, y) times the scale, so (1, 2, 3) at 0.5 becomes (0.5,
// 1.5, 1). An object with animation keys first has its node's placement removed; one without keys
// keeps its vertices as they are.
TEST(AseModel, AxesAreSwappedAndScaledAndKeysSelectTheObjectsOwnSpace)
{
    Ase kScene;
    Ase::CASEGeomObject& kStill = AddObject(kScene, {{1, 2, 3}}, {});
    // The position is set but there are no keys, so it must not be subtracted; if it were, x would
    // come out as -4.5.
    kStill.Node.vPos = CMath_Vector3(10, 0, 0);
    Ase::CASEGeomObject& kKeyed = AddObject(kScene, {{11, 2, 3}}, {});
    kKeyed.Node.vPos = CMath_Vector3(10, 0, 0);
    kKeyed.Node.vRotAxis = CMath_Vector3(0, 0, 1);
    kKeyed.Node.fRotAngle = 0.0f;
    kKeyed.Animation.aPositions.Add()->vValue = CMath_Vector3(10, 0, 0);
    Ase::CASEGeomObject& kScaleKey = AddObject(kScene, {{11, 2, 3}}, {});
    kScaleKey.Node.vPos = CMath_Vector3(10, 0, 0);
    kScaleKey.Node.vRotAxis = CMath_Vector3(0, 0, 1);
    // A single scale key, with no position key, is enough to select the object's own space.
    kScaleKey.Animation.aScales.Add();

    CGraphics_Model kModel;
    CreateModelFromASE(kModel, kScene, 0.5f);
    ASSERT_EQ(3u, kModel.GetNumMeshes());
    EXPECT_TRUE(Near(*(*kModel.GetMesh(0)->GetVertexList())[0], 0.5f, 1.5f, 1.0f)); // scene space kept
    EXPECT_TRUE(Near(*(*kModel.GetMesh(1)->GetVertexList())[0], 0.5f, 1.5f, 1.0f)); // (11,2,3) - (10,0,0)
    EXPECT_TRUE(Near(*(*kModel.GetMesh(2)->GetVertexList())[0], 0.5f, 1.5f, 1.0f));
}

TEST(AseModel, TextureCoordinatesFlipAndColoursDoNot)
{
    Ase kScene;
    Ase::CASEGeomObject& kObject =
        AddObject(kScene, kTriangle, {{0, 1, 2, 0}}, {{0.25f, 0.75f, 0}, {1, 0, 0}, {0, 1, 0}});
    Ase::CASEMappingChannel& kChannel = *kObject.Mesh.apMappingChannels.Add();
    *kChannel.aTVertices.Add() = CMath_Vector3(0.5f, 0.125f, 0.0f);
    kChannel.aTFaces.Add()->dwA = 0;
    kObject.Mesh.apMappingChannels.Add(); // an empty channel still gives a channel
    *kObject.Mesh.aCVertices.Add() = CMath_Vector3(0.25f, 0.75f, 0.5f);
    Ase::CASEFace& kColourFace = *kObject.Mesh.aCFaces.Add();
    kColourFace = Ase::CASEFace();
    // Colour vertices without colour faces; the model is expected to make no colour channel from
    // them.
    Ase::CASEGeomObject& kNoColourFaces = AddObject(kScene, kTriangle, {{0, 1, 2, 0}});
    *kNoColourFaces.Mesh.aCVertices.Add() = CMath_Vector3(1, 1, 1);

    CGraphics_Model kModel;
    CreateModelFromASE(kModel, kScene, 1.0f);
    CGraphics_Mesh& kMesh = *kModel.GetMesh(0);
    ASSERT_EQ(3u, kMesh.GetNumDiffuseCoordinates());
    EXPECT_TRUE(Near(*(*kMesh.GetDiffuseList())[0], 0.25f, 0.25f, 0.0f));
    ASSERT_EQ(1u, kMesh.GetNumDiffuseFaces());
    const SGraphics_Face& kUVFace = *(*kMesh.GetDiffuseFaceList())[0];
    EXPECT_EQ(0u, kUVFace.a);
    EXPECT_EQ(2u, kUVFace.c);
    EXPECT_EQ(0u, kUVFace.dwMaterial);
    ASSERT_EQ(2u, kMesh.GetMappingChannels()->GetNumItems());
    EXPECT_TRUE(Near(*(*(*kMesh.GetMappingChannels())[0]->GetVertexList())[0], 0.5f, 0.875f, 0.0f));
    EXPECT_EQ(0u, (*kMesh.GetMappingChannels())[1]->GetVertexList()->GetNumItems());
    ASSERT_EQ(1u, kMesh.GetVertexColorChannels()->GetNumItems());
    EXPECT_TRUE(Near(*(*(*kMesh.GetVertexColorChannels())[0]->GetVertexList())[0], 0.25f, 0.75f, 0.5f));
    EXPECT_EQ(0u, kModel.GetMesh(1)->GetVertexColorChannels()->GetNumItems());
}

// The scale of 3 would turn the face normal into (0, 3, 0) if it were applied to normals; only the
// axes may change.
TEST(AseModel, NormalsAreConvertedNotScaledAndGetTangents)
{
    Ase kScene;
    Ase::CASEGeomObject& kObject = AddObject(kScene, kTriangle, {{0, 1, 2, 0}}, kTriangleUVs);
    AddNormals(kObject);
    AddObject(kScene, kTriangle, {{0, 1, 2, 0}}, kTriangleUVs); // no normal records
    CGraphics_Model kModel;
    CreateModelFromASE(kModel, kScene, 3.0f);
    ASSERT_EQ(1u, kModel.GetMesh(0)->GetNumNormals());
    const CGraphics_FaceSpace& kSpace = *(*kModel.GetMesh(0)->GetNormalList())[0];
    EXPECT_TRUE(Near(kSpace.kFaceNormal, 0, 1, 0));
    EXPECT_TRUE(Near(kSpace.kNormal[2], 0, 0, 1));
    EXPECT_GT(Magnitude(kSpace.kTangent[0]), 0.5f);
    EXPECT_EQ(0u, kModel.GetMesh(1)->GetNumNormals());

    // The converter's variant computes the missing records.
    CGraphics_Model kTool;
    SAseModelOptions kOptions = {0.01f, 1, 0, nullptr};
    // Same scene, but built through the options overload. The second object, left without normals
    // by the plain scale overload above, now has to receive one record for its face.
    CreateModelFromASE(kTool, kScene, kOptions);
    ASSERT_EQ(1u, kTool.GetMesh(1)->GetNumNormals());
    EXPECT_EQ(Res_Ok, kTool.GetMesh(1)->Validate(L"test", 1));
    // Only the length is tested: a computed normal must not be zero, whatever its direction.
    EXPECT_GT(Magnitude((*kTool.GetMesh(1)->GetNormalList())[0]->kNormal[0]), 0.5f);
}

// The class must match with its quotes and exact case, so of the six helpers one becomes a
// position gizmo and one an axis gizmo. Positions are swapped and scaled: (2, 4, 6) at 0.5 gives
// (1, 3, 2).
TEST(AseModel, PointAndTapeHelpersBecomeGizmosByTheirQuotedClass)
{
    Ase kScene;
    AddHelper(kScene, L"\"PointHelper\"", CMath_Vector3(2, 4, 6));
    AddHelper(kScene, L"\"pointhelper\"", CMath_Vector3(1, 1, 1));
    AddHelper(kScene, L"PointHelper", CMath_Vector3(1, 1, 1));
    AddHelper(kScene, L"\"Tape\"", CMath_Vector3(2, 4, 6));
    // Elements 8 to 10 of the tape's transform supply the axis direction. It is swapped and
    // negated: (0, 2, 5) becomes (0, -5, -2).
    float* lpRow = kScene.aHelpers[3]->Node.mTransform.f + 8;
    lpRow[0] = 0.0f, lpRow[1] = 2.0f, lpRow[2] = 5.0f;
    AddHelper(kScene, L"Tape", CMath_Vector3(1, 1, 1));
    AddHelper(kScene, L"\"Dummy\"", CMath_Vector3(1, 1, 1));

    CGraphics_Model kModel;
    CreateModelFromASE(kModel, kScene, 0.5f);
    EXPECT_EQ(0u, kModel.GetNumMeshes());
    ASSERT_EQ(1u, kModel.GetPosGizmos()->GetNumItems());
    EXPECT_TRUE(Near(*(*kModel.GetPosGizmos())[0], 1, 3, 2));
    ASSERT_EQ(1u, kModel.GetAxisGizmos()->GetNumItems());
    EXPECT_TRUE(Near((*kModel.GetAxisGizmos())[0]->kFirst, 1, 3, 2));
    EXPECT_TRUE(Near((*kModel.GetAxisGizmos())[0]->kSecond, 0, -5, -2)); // not scaled
    EXPECT_EQ(1u, kModel.GetMaterialSet(0)->kMaterials.GetNumItems());
}

TEST(AseModel, FacesWithCoincidingUVsAreReportedInTheLog)
{
    struct SCase
    {
        const char* lpName;
        float fSecondU;
        bool bWarned;
    };
    const SCase kCases[] = {{"0.0005 apart", 0.5005f, true}, {"0.002 apart", 0.502f, false}};
    for (const SCase& c : kCases)
    {
        Ase kScene;
        Ase::CASEGeomObject& kObject = AddObject(kScene, kTriangle, {{0, 1, 2, 0}, {0, 1, 2, 0}},
                                                 {{0.5f, 0.5f, 0}, {c.fSecondU, 0.5f, 0}, {0.5f, 0.5f, 0}});
        AddNormals(kObject);
        kObject.Mesh.aTFaces[0]->dwA = 1; // face 0 uses (1, 1, 2): the fuzzy pair only
        kObject.Mesh.aTFaces[0]->dwB = 1;
        kObject.Mesh.aTFaces[1]->dwA = 0; // face 1: (0, 1, 2)
        CGraphics_Model kModel;
        std::vector<std::wstring> kLines =
            LoggedLines(L"ulmex_model_uv_log.htm", [&] { CreateModelFromASE(kModel, kScene, 1.0f); });
        bool bWarned = false;
        for (const std::wstring& k : kLines)
            bWarned = bWarned || k.find(L"Normal Warning") != std::wstring::npos;
        EXPECT_EQ(c.bWarned, bWarned) << c.lpName;
    }
}

TEST(AseModel, UVWarningLinesMatchTheGoldenExcerpt)
{
    Ase kScene;
    Ase::CASEGeomObject& kObject =
        AddObject(kScene, kTriangle, {{0, 1, 2, 0}, {0, 1, 2, 0}}, {{0.25f, 0.75f, 0}, {0.25f, 0.75f, 0}, {0, 0, 0}});
    AddNormals(kObject);
    // Face 0 keeps two equal UVs and a distant third, so the count stays at one and the warning
    // names face 1, counted from zero.
    kObject.Mesh.aTFaces[1]->dwC = 1;             // face 1: (0, 1, 1), all at (0.25, 0.25)
    AddObject(kScene, kTriangle, {{0, 1, 2, 0}}); // no texture faces: no check
    CGraphics_Model kModel;
    std::vector<std::wstring> kLines =
        LoggedLines(L"ulmex_model_golden_log.htm", [&] { CreateModelFromASE(kModel, kScene, 2.0f); });
    // The values are those after conversion: v is flipped from 0.75 to 0.25, and the positions are
    // swapped and scaled by 2, so the third corner prints as (0, 0, 2).
    const std::vector<std::wstring> kGolden = {
        L"font_warning|Normal Warning: face 1",
        L"font_normal|...a_uv = 0.250000 0.250000 0.000000",
        L"font_normal|...b_uv = 0.250000 0.250000 0.000000",
        L"font_normal|...c_uv = 0.250000 0.250000 0.000000",
        L"font_normal|...a_v = 0.000000 0.000000 0.000000",
        L"font_normal|...b_v = 2.000000 0.000000 0.000000",
        L"font_normal|...c_v = 0.000000 0.000000 2.000000",
        L"font_error|Warnings: 1",
        L"font_normal|",
        L"font_normal|",
    };
    std::vector<std::wstring> kExcerpt;
    // Collection starts at the first warning and then keeps each later line, so messages logged
    // before it do not matter.
    for (const std::wstring& k : kLines)
        if (!kExcerpt.empty() || k.find(L"Normal Warning") != std::wstring::npos)
            kExcerpt.push_back(k);
    // Cuts off what follows the golden lines. Taking the minimum keeps resize from padding a short
    // excerpt with empty strings.
    kExcerpt.resize(std::min(kExcerpt.size(), kGolden.size()));
    EXPECT_EQ(kGolden, kExcerpt);
}

// Of four faces, face 1 has a vertex corner outside its list and face 2 a UV corner, so faces 0
// and 3 remain. Their texture faces, normals and material ids must stay paired with them after the
// gaps close.
TEST(AseModel, CornersOutsideTheirListsAreDroppedWithTheirRecords)
{
    Ase kScene;
    Ase::CASEGeomObject& kObject =
        AddObject(kScene, kTriangle, {{0, 1, 2, 4}, {0, 1, 99, 5}, {2, 1, 0, 6}, {1, 2, 0, 7}}, kTriangleUVs);
    AddNormals(kObject);
    // Marks the record of a dropped face, so that a normal list shifted against the faces is
    // noticed.
    kObject.Mesh.aFaceNormals[2]->vNormal = CMath_Vector3(1, 0, 0);
    kObject.Mesh.aTFaces[2]->dwB = 50; // UV corner outside: dropped as well
    kObject.Mesh.aTFaces.DeleteLast(); // face 3 has no texture face: padded with UV 0
    CGraphics_Model kModel;
    std::vector<std::wstring> kLines =
        LoggedLines(L"ulmex_model_index_log.htm", [&] { CreateModelFromASE(kModel, kScene, 1.0f); });
    CGraphics_Mesh& kMesh = *kModel.GetMesh(0);
    ASSERT_EQ(2u, kMesh.GetNumFaces());
    // Ranks are taken from the surviving faces; had the dropped ids 5 and 6 counted, id 7 would
    // have become 3.
    EXPECT_EQ(std::vector<unsigned long>({0, 1}), Ids(kModel, 0)); // ids 4 and 7
    ASSERT_EQ(2u, kMesh.GetNumDiffuseFaces());
    // The vertex corner here is 1, so a 0 shows that the texture face was padded and not copied
    // from the face.
    EXPECT_EQ(0u, (*kMesh.GetDiffuseFaceList())[1]->a);
    EXPECT_EQ(0u, (*kMesh.GetDiffuseFaceList())[1]->c);
    ASSERT_EQ(2u, kMesh.GetNumNormals());
    EXPECT_TRUE(Near((*kMesh.GetNormalList())[1]->kFaceNormal, 0, 1, 0)); // record 3, not record 2
    EXPECT_EQ(Res_Ok, kMesh.Validate(L"test", 0));
    bool bReported = false;
    for (const std::wstring& k : kLines)
        bReported = bReported || k.find(L"2 of 4 faces dropped") != std::wstring::npos;
    EXPECT_TRUE(bReported);
}

TEST(AseModel, SavedModelsReadBackWithTheirCounts)
{
    Ase kScene;
    ASSERT_TRUE(LoadFixture(kScene, L"complete_scene.ase"));
    CGraphics_Model kModel;
    CreateModelFromASE(kModel, kScene, 1.0f);
    // Without a mesh the comparison loop below would pass without checking anything.
    ASSERT_GT(kModel.GetNumMeshes(), 0u);
    CFile_Parser kData;
    CFile_Saver kSaver;
    ASSERT_EQ(Res_Ok, kSaver.SaveToMemory(&kData, 0));
    kModel.Save(&kSaver);
    // The saver is closed before the buffer is read, and the parser is then set back to the start
    // for loading.
    kSaver.Close();
    kData.SetOffset(0);
    CGraphics_Model kBack;
    ASSERT_EQ(Res_Ok, kBack.Load(&kData, nullptr));
    ASSERT_EQ(kModel.GetNumMeshes(), kBack.GetNumMeshes());
    for (unsigned long m = 0; m < kModel.GetNumMeshes(); ++m)
    {
        CGraphics_Mesh &a = *kModel.GetMesh(m), &b = *kBack.GetMesh(m);
        EXPECT_EQ(a.GetVertexList()->GetNumItems(), b.GetVertexList()->GetNumItems());
        EXPECT_EQ(a.GetNumFaces(), b.GetNumFaces());
        EXPECT_EQ(a.GetNumDiffuseCoordinates(), b.GetNumDiffuseCoordinates());
        EXPECT_EQ(a.GetNumDiffuseFaces(), b.GetNumDiffuseFaces());
        EXPECT_EQ(a.GetNumNormals(), b.GetNumNormals());
        EXPECT_EQ(a.GetMappingChannels()->GetNumItems(), b.GetMappingChannels()->GetNumItems());
    }
    EXPECT_EQ(kModel.GetNumMaterials(), kBack.GetNumMaterials());
    EXPECT_EQ(kModel.GetPosGizmos()->GetNumItems(), kBack.GetPosGizmos()->GetNumItems());
}

// A polygon of n corners becomes n - 2 triangles that share its first corner: four corners give 2,
// two give none and five give 3, hence 5 faces. Unlike the ASE path, axes and v stay as they are.
TEST(XModel, PolygonsAreFannedWithoutConversion)
{
    CFileFormat_X kMeshes;
    CFileFormat_X::CXMesh& kMesh = *kMeshes.aMeshes.Add();
    for (const CMath_Vector3& v : std::vector<CMath_Vector3>{{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 1, 3}, {5, 5, 5}})
        *kMesh.aVertices.Add() = v;
    *kMesh.aTexCoords.Add() = CMath_Vector3(0.25f, 0.75f, 0.0f);
    for (const std::vector<unsigned long>& kCorners :
         std::vector<std::vector<unsigned long>>{{0, 1, 2, 3}, {0, 1}, {4, 3, 2, 1, 0}})
    {
        CFileFormat_X::CXMesh::SXFace& kFace = *kMesh.aFaces.Add();
        kFace = CFileFormat_X::CXMesh::SXFace();
        for (unsigned long i : kCorners)
            *kFace.aIndices.Add() = i;
    }
    CGraphics_Model kModel;
    ASSERT_EQ(Res_Ok, CreateModelFromX(kModel, kMeshes, 0));
    ASSERT_EQ(1u, kModel.GetNumMeshes());
    CGraphics_Mesh& kOut = *kModel.GetMesh(0);
    const unsigned long kExpected[][3] = {{0, 1, 2}, {0, 2, 3}, {4, 3, 2}, {4, 2, 1}, {4, 1, 0}};
    ASSERT_EQ(5u, kOut.GetNumFaces());
    for (unsigned long i = 0; i < 5; ++i)
    {
        const SGraphics_Face& f = *(*kOut.GetFaceList())[i];
        EXPECT_EQ(kExpected[i][0], f.a);
        EXPECT_EQ(kExpected[i][1], f.b);
        EXPECT_EQ(kExpected[i][2], f.c);
        EXPECT_EQ(0u, f.dwMaterial);
        // Texture faces use the vertex indices, which is why the single UV given has to be padded
        // to five: corner 4 would otherwise point past the list.
        EXPECT_EQ(f.b, (*kOut.GetDiffuseFaceList())[i]->b);
    }
    // Y and z differ in this vertex, so a swap would show.
    EXPECT_TRUE(Near(*(*kOut.GetVertexList())[3], 0, 1, 3));
    ASSERT_EQ(5u, kOut.GetNumDiffuseCoordinates()); // padded to one per vertex
    EXPECT_TRUE(Near(*(*kOut.GetDiffuseList())[0], 0.25f, 0.75f, 0));
    EXPECT_EQ(0u, kOut.GetNumNormals());
    // No material set is made here, whereas an ASE scene gets one even without geometry.
    EXPECT_EQ(0u, kModel.GetNumMaterialSets());
}
