// The ASE document as a whole: a complete scene with every object kind and
// keyword, ownership of the lists when they grow and when objects are
// copied, and damaged files.
#include "ulmex_tools_ase_test_util.h"

#include <functional>

using namespace asetest;

namespace
{
// The expected values are the ones written in complete_scene.ase, so that fixture and these checks
// have to change together. A failing ASSERT leaves only this helper; the caller goes on with its
// next group of checks.
void CheckSceneAndMaterials(Ase& d)
{
    EXPECT_EQ(d.Scene.dwLastFrame, 100u);
    EXPECT_EQ(d.Scene.dwFrameSpeed, 30u);
    EXPECT_EQ(d.Scene.dwTicksPerFrame, 160u);
    EXPECT_TRUE(Near(d.Scene.vBackgroundStatic, 0.1f, 0.2f, 0.3f));
    EXPECT_TRUE(Near(d.Scene.vAmbientStatic, 0.04f, 0.05f, 0.06f));
    // The reader keeps the quotes of a quoted text, so the expected string includes them.
    EXPECT_EQ(Text(d.Scene.EnvMap.strName), L"\"Sky\"");
    EXPECT_FLOAT_EQ(d.Scene.EnvMap.fAmount, 0.75f);
    ASSERT_EQ(d.Scene.EnvMap.apGenericMaps.GetNumItems(), 1u);
    EXPECT_EQ(d.Scene.EnvMap.apGenericMaps[0]->dwSubNo, 2u);

    ASSERT_EQ(d.aMaterials.GetNumItems(), 2u);
    Ase::CASEMaterial& m = *d.aMaterials[0];
    EXPECT_EQ(Text(m.strClass), L"\"Standard\"");
    EXPECT_TRUE(NearRGB(m.cAmbient, 0.1f, 0.2f, 0.3f));
    EXPECT_TRUE(NearRGB(m.cDiffuse, 0.4f, 0.5f, 0.6f));
    EXPECT_TRUE(NearRGB(m.cSpecular, 0.7f, 0.8f, 0.9f));
    // The two arrays pair up by position; the index streamed after the check tells which field was
    // wrong.
    const float kFloats[] = {m.fShine, m.fShineStrength, m.fTransparency, m.fWireSize, m.fXPFalloff, m.fSelfIllum};
    const float kExpected[] = {0.25f, 0.05f, 0.125f, 1.5f, 0.375f, 0.625f};
    for (int i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(kFloats[i], kExpected[i]) << i;
    EXPECT_EQ(m.dwXPType, 1u);
    EXPECT_EQ(Text(m.MapDiffuse.strClass), L"\"Bitmap\"");
    EXPECT_EQ(m.MapDiffuse.dwSubNo, 1u);
    // These ten maps are only tested for having received a name. MapDiffuse above and the amount
    // of MapBump below are the ones compared by value.
    const Ase::CASEMaterialMap* kMaps[] = {&m.MapSpecular, &m.MapShine,       &m.MapShineStrength, &m.MapSelfIllum,
                                           &m.MapOpacity,  &m.MapFilterColor, &m.MapBump,          &m.MapReflect,
                                           &m.MapRefract,  &m.MapDisplacement};
    for (const Ase::CASEMaterialMap* lpMap : kMaps)
        EXPECT_FALSE(lpMap->strName.IsClear());
    EXPECT_FLOAT_EQ(m.MapBump.fAmount, 0.3f);
    // Has to be an ASSERT, because the next line dereferences element 1.
    ASSERT_EQ(d.aMaterials[1]->apSubMaterials.GetNumItems(), 2u);
    EXPECT_EQ(Text(d.aMaterials[1]->apSubMaterials[1]->strName), L"\"Multi sand\"");
}

void CheckGeometry(Ase& d)
{
    ASSERT_EQ(d.aGeomObjects.GetNumItems(), 1u);
    Ase::CASEGeomObject& o = *d.aGeomObjects[0];
    EXPECT_TRUE(Near(o.Node.vInheritPos, 0, 0, 1));
    EXPECT_TRUE(Near(o.Node.vInheritRot, 0, 1, 0));
    EXPECT_TRUE(Near(o.Node.vInheritScl, 1, 0, 0));
    // Row 1 at (-1, 0, 0) fits the rotation checked below: 1.5708 is a quarter turn in radians
    // about (0, 0, 1), which takes the y axis to -x.
    EXPECT_TRUE(Row(o.Node.mTransform, 1, -1, 0, 0));
    EXPECT_TRUE(Row(o.Node.mTransform, 3, 10, 20, 30));
    EXPECT_TRUE(Near(o.Node.vRotAxis, 0, 0, 1));
    EXPECT_FLOAT_EQ(o.Node.fRotAngle, 1.5708f);
    EXPECT_TRUE(Near(o.Node.vScale, 1, 1, 2));
    Ase::CASEMesh& kMesh = o.Mesh;
    EXPECT_EQ(kMesh.aVertices.GetNumItems(), 4u);
    ASSERT_EQ(kMesh.aFaces.GetNumItems(), 2u);
    EXPECT_EQ(kMesh.aFaces[1]->dwMaterialId, 1u);
    ASSERT_EQ(kMesh.aTFaces.GetNumItems(), 2u);
    EXPECT_EQ(kMesh.aTFaces[1]->dwB, 3u);
    EXPECT_TRUE(Near(*kMesh.aTVertices[2], 1, 1, 0));
    EXPECT_EQ(kMesh.aCVertices.GetNumItems(), 3u);
    ASSERT_EQ(kMesh.aCFaces.GetNumItems(), 2u);
    EXPECT_EQ(kMesh.aCFaces[1]->dwA, 2u);
    ASSERT_EQ(kMesh.apMappingChannels.GetNumItems(), 1u);
    EXPECT_EQ(kMesh.apMappingChannels[0]->aTFaces.GetNumItems(), 2u);
    ASSERT_EQ(kMesh.aFaceNormals.GetNumItems(), 2u);
    EXPECT_TRUE(Near(kMesh.aFaceNormals[1]->vVertexNormals[2], -0.1f, 0, -0.9f));
    ASSERT_EQ(o.MeshAnimation.apMeshes.GetNumItems(), 2u);
    // 160 is also the scene's dwTicksPerFrame, so the second mesh lies one frame's worth of ticks
    // in.
    EXPECT_EQ(o.MeshAnimation.apMeshes[1]->dwTimeValue, 160u);
    EXPECT_EQ(o.MeshAnimation.apMeshes[1]->aVertices.GetNumItems(), 2u);
    EXPECT_EQ(o.Animation.aPositions.GetNumItems(), 3u);
    EXPECT_EQ(o.Animation.aRotations.GetNumItems(), 3u);
    // A track without keys must leave its list empty beside the two filled ones.
    EXPECT_EQ(o.Animation.aScales.GetNumItems(), 0u);
    EXPECT_TRUE(NearRGB(o.cWireframeColor, 0.2f, 0.4f, 0.6f));
    Ase::CASEIKJoint& j = o.IKJoint;
    // Apart from dwDOF, which is 3, each field is expected to equal its place in this array:
    // dwXActive is 1, dwXEase is 7, dwLimitExact is 10. A value stored in its neighbour therefore
    // shows up. Keep the order when adding a field, and adjust the loop bound of 11.
    const unsigned long kInts[] = {j.dwDOF,      j.dwXActive, j.dwYActive, j.dwZActive, j.dwXLimited,  j.dwYLimited,
                                   j.dwZLimited, j.dwXEase,   j.dwYEase,   j.dwZEase,   j.dwLimitExact};
    for (unsigned long i = 0; i < 11; ++i)
        EXPECT_EQ(kInts[i], i == 0 ? 3 : i) << i;
    EXPECT_TRUE(Near(j.vJointInfo[2], 0.7f, 0.8f, 0.9f));
}

void CheckOtherObjects(Ase& d)
{
    ASSERT_EQ(d.aLights.GetNumItems(), 1u);
    Ase::CASELight& l = *d.aLights[0];
    EXPECT_EQ(l.bShadows, 0);
    EXPECT_EQ(l.dwUseLight, 1u);
    EXPECT_TRUE(Near(l.Node.vPos, 0, 50, 100));
    EXPECT_TRUE(NearRGB(l.Settings.cColor, 1.0f, 0.9f, 0.8f));
    const float kLight[] = {l.Settings.fIntensity, l.Settings.fAspect,  l.Settings.fTDist,  l.Settings.fMapBias,
                            l.Settings.fMapRange,  l.Settings.fMapSize, l.Settings.fRayBias};
    const float kLightExpected[] = {1.25f, -1.0f, 240.0f, 1.0f, 4.0f, 512.0f, 0.05f};
    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ(kLight[i], kLightExpected[i]) << i;
    EXPECT_EQ(l.Animation.aPositions.GetNumItems(), 1u);

    ASSERT_EQ(d.aHelpers.GetNumItems(), 1u);
    EXPECT_EQ(Text(d.aHelpers[0]->strClass), L"\"Point\"");
    EXPECT_TRUE(Row(d.aHelpers[0]->Node.mTransform, 3, 1, 2, 3));
    EXPECT_TRUE(Near(d.aHelpers[0]->vBoundingBoxMin, -1, -2, -3));
    EXPECT_TRUE(Near(d.aHelpers[0]->vBoundingBoxMax, 1, 2, 3));

    ASSERT_EQ(d.aCameras.GetNumItems(), 1u);
    Ase::CASECamera& c = *d.aCameras[0];
    EXPECT_EQ(c.dwType, 1u);
    // One camera object carries two nodes; the second is its target, as the name
    // \"Camera01.Target\" in the copy test shows.
    EXPECT_EQ(c.apNodes.GetNumItems(), 2u);
    ASSERT_EQ(c.apSettings.GetNumItems(), 1u);
    EXPECT_FLOAT_EQ(c.apSettings[0]->fNear, 1.0f);
    EXPECT_FLOAT_EQ(c.apSettings[0]->fFar, 1000.0f);
    EXPECT_FLOAT_EQ(c.apSettings[0]->fTDist, 111.8034f);
    EXPECT_EQ(c.apAnimations.GetNumItems(), 1u);

    ASSERT_EQ(d.aShapeObjects.GetNumItems(), 1u);
    Ase::CASEShapeObject& s = *d.aShapeObjects[0];
    EXPECT_EQ(Text(s.Node.strName), L"\"Line01\"");
    ASSERT_EQ(s.aLines.GetNumItems(), 1u);
    EXPECT_EQ(s.aLines[0]->aVertices.GetNumItems(), 2u);
    EXPECT_EQ(s.Animation.aPositions.GetNumItems(), 1u);
}

// Shared by the load test and the copy test, so a copy is held to exactly the same values as a
// freshly loaded document. It expects one load only: after a second one the object counts would be
// 2.
void CheckCompleteScene(Ase& d)
{
    CheckSceneAndMaterials(d);
    CheckGeometry(d);
    CheckOtherObjects(d);
}
} // namespace

TEST(AseDocument, NeverLoadedDocumentIsEmpty)
{
    Ase d;
    // The counts are unsigned and can't cancel each other out, so one sum of 0 stands for six
    // empty lists.
    EXPECT_EQ(d.aMaterials.GetNumItems() + d.aGeomObjects.GetNumItems() + d.aLights.GetNumItems() +
                  d.aHelpers.GetNumItems() + d.aCameras.GetNumItems() + d.aShapeObjects.GetNumItems(),
              0u);
    EXPECT_EQ(d.Destroy(), Res_Ok);
    // A file that can't be opened must be told apart from an empty scene, hence Res_Error and not
    // an empty success.
    EXPECT_EQ(d.LoadFromFile(Fixture(L"no_such_scene.ase").c_str(), nullptr), Res_Error);
}

TEST(AseDocument, CompleteSceneOfEveryObjectKind)
{
    Ase d;
    ASSERT_TRUE(LoadFixture(d, L"complete_scene.ase"));
    CheckCompleteScene(d);
    // A second load appends the objects; the materials are replaced.
    ASSERT_TRUE(LoadFixture(d, L"complete_scene.ase"));
    // One object per load makes 2 here, while the materials stay at 2 instead of growing to 4.
    EXPECT_EQ(d.aGeomObjects.GetNumItems(), 2u);
    EXPECT_EQ(d.aShapeObjects.GetNumItems(), 2u);
    EXPECT_EQ(d.aMaterials.GetNumItems(), 2u);
    EXPECT_EQ(d.Destroy(), Res_Ok);
    EXPECT_EQ(d.aGeomObjects.GetNumItems() + d.aMaterials.GetNumItems() + d.aCameras.GetNumItems(), 0u);
    EXPECT_EQ(d.Scene.dwTicksPerFrame, 160u); // the scene values stay
}

// Copies own their lists: a copy of the document, and an object copied out
// of it, stay whole after the source is gone; every block comes back.
TEST(AseDocument, CopiesOutliveTheirSource)
{
    // Taken before the inner scope opens and compared after it closes, so the destructors of all
    // copies have run by then. A block still held at that point would raise the counter.
    int iBefore = gdNumMemoryAllocations;
    {
        // On the heap, so that the source can be deleted while the copies are still in scope.
        Ase* lpSource = new Ase;
        ASSERT_TRUE(LoadFixture(*lpSource, L"complete_scene.ase"));
        Ase kCopy(*lpSource);
        Ase::CASEGeomObject kObject(*lpSource->aGeomObjects[0]);
        // Default constructed first, then assigned, so that operator= is exercised as well as the
        // copy constructors used around it.
        Ase::CASECamera kCamera;
        kCamera = *lpSource->aCameras[0];
        Ase::CASEMaterial kMaterial(*lpSource->aMaterials[1]);
        // From here on, a list that a copy merely shared with the source would be a dangling
        // pointer, and the checks below would read it.
        delete lpSource;
        CheckCompleteScene(kCopy);
        EXPECT_EQ(kObject.Mesh.aVertices.GetNumItems(), 4u);
        EXPECT_TRUE(Near(*kObject.Mesh.apMappingChannels[0]->aTVertices[1], 0.75f, 0.5f, 0));
        EXPECT_EQ(kObject.MeshAnimation.apMeshes[1]->aVertices.GetNumItems(), 2u);
        EXPECT_EQ(Text(kCamera.apNodes[1]->strName), L"\"Camera01.Target\"");
        EXPECT_EQ(Text(kMaterial.apSubMaterials[0]->strName), L"\"Multi moss\"");
        // An assignment that frees its own lists before reading the other side would lose
        // everything here.
        kCopy = kCopy; // assigning to itself keeps everything
        CheckCompleteScene(kCopy);
    }
    EXPECT_EQ(gdNumMemoryAllocations, iBefore);
}

// 300 geometry objects and a shape with 300 lines: the lists grow twice and
// every element keeps its own lists.
TEST(AseDocument, GrowingListsKeepTheirElementsLists)
{
    int iBefore = gdNumMemoryAllocations;
    {
        std::string kText;
        for (int i = 0; i < 300; ++i)
        {
            kText +=
                "*GEOMOBJECT {\n\t*NODE_NAME \"Box" + std::to_string(i) + "\"\n\t*MESH {\n\t\t*MESH_VERTEX_LIST {\n";
            // Box i gets i % 5 + 1 vertices, each with x = i. Box 7, for example, gets vertices 0
            // to 2 with x = 7, so a list that ended up with the wrong element differs in length or
            // in value.
            for (int k = 0; k <= i % 5; ++k)
                kText += "\t\t\t*MESH_VERTEX " + std::to_string(k) + " " + std::to_string(i) + " 0 0\n";
            kText += "\t\t}\n\t\t*MESH_MAPPINGCHANNEL 2 {\n\t\t}\n\t}\n}\n";
        }
        kText += "*SHAPEOBJECT {\n";
        // The first knot of line i has x = i, which ties each line to its own vertex list after
        // the growth.
        for (int i = 0; i < 300; ++i)
            kText += "\t*SHAPE_LINE " + std::to_string(i) + " {\n\t\t*SHAPE_VERTEX_KNOT 0 " + std::to_string(i) +
                     " 0 0\n\t\t*SHAPE_VERTEX_KNOT 1 1 1 1\n\t}\n";
        kText += "}\n";
        Ase d;
        LoadText(d, kText);
        ASSERT_EQ(d.aGeomObjects.GetNumItems(), 300u);
        for (unsigned long i = 0; i < 300; ++i)
        {
            Ase::CASEMesh& m = d.aGeomObjects[i]->Mesh;
            ASSERT_EQ(m.aVertices.GetNumItems(), i % 5 + 1) << i;
            // Compared exactly, without a tolerance: whole numbers below 300 have exact float
            // values.
            EXPECT_EQ(m.aVertices[i % 5]->x, static_cast<float>(i));
            EXPECT_EQ(m.apMappingChannels.GetNumItems(), 1u);
            EXPECT_EQ(Text(d.aGeomObjects[i]->strName), L"\"Box" + std::to_wstring(i) + L"\"");
        }
        ASSERT_EQ(d.aShapeObjects.GetNumItems(), 1u);
        TArray<Ase::CASEShapeLine>& kLines = d.aShapeObjects[0]->aLines;
        ASSERT_EQ(kLines.GetNumItems(), 300u);
        for (unsigned long i = 0; i < 300; ++i)
        {
            ASSERT_EQ(kLines[i]->aVertices.GetNumItems(), 2u) << i;
            EXPECT_EQ(kLines[i]->aVertices[0]->x, static_cast<float>(i));
        }
    }
    EXPECT_EQ(gdNumMemoryAllocations, iBefore);
}

// Truncated files, missing braces, garbled numbers and binary bytes are read
// to the end; what can be read is kept.
TEST(AseDocument, DamagedFileKeepsWhatCanBeRead)
{
    Ase d;
    // The load itself must succeed. Damage is not visible in its result, so the checks below look
    // at what was kept.
    ASSERT_TRUE(LoadFixture(d, L"bad_damaged.ase"));
    EXPECT_EQ(d.Scene.dwFirstFrame, 12u);
    ASSERT_EQ(d.aMaterials.GetNumItems(), 1u);
    Ase::CASEMaterial& m = *d.aMaterials[0];
    EXPECT_EQ(Text(m.strName), L"\"Damaged\"");
    EXPECT_FLOAT_EQ(m.fShine, 0.0f); // "#0.5", and a line cut by a zero byte
    EXPECT_FLOAT_EQ(m.fWireSize, 2.5f);
    EXPECT_FLOAT_EQ(m.fShineStrength, 0.0f);
    ASSERT_EQ(d.aGeomObjects.GetNumItems(), 1u);
    Ase::CASEMesh& kMesh = d.aGeomObjects[0]->Mesh;
    ASSERT_EQ(kMesh.aVertices.GetNumItems(), 2u);
    EXPECT_TRUE(Near(*kMesh.aVertices[0], 1, 2, 3));
    EXPECT_TRUE(Near(*kMesh.aVertices[1], 4, 5, 0));
}

// Names keep their quotes, so lookups give them with quotes until a name walk
// rewrites them; the walk hands over every name with its kind.
TEST(AseDocument, NameWalkAndLookups)
{
    Ase d;
    ASSERT_TRUE(LoadFixture(d, L"complete_scene.ase"));
    // The second load gives every object name a duplicate, which the first-match lookup and the
    // walk counts below rely on.
    ASSERT_TRUE(LoadFixture(d, L"complete_scene.ase"));
    EXPECT_EQ(d.GetNamedGeomObject(L"Box01"), nullptr);
    EXPECT_EQ(d.GetNamedGeomObject(L"\"Box01\""), d.aGeomObjects[0]); // the first of two
    // 0xFFFFFFFF is the index returned for a name that isn't found; test for it before using the
    // result as an index.
    EXPECT_EQ(d.GetNamedGeomObjectIndex(L"\"Box02\""), 0xFFFFFFFFu);
    EXPECT_EQ(d.ParseNodeNames(nullptr, nullptr), Res_Error);

    struct SWalk
    {
        int iNames = 0, iClasses = 0;
    } kWalk;
    // The lambda captures nothing, so its counters reach it through lpUser.
    auto fnStrip = [](CSys_String& kName, unsigned long dwKind, void* lpReserved, void* lpUser) -> Result {
        // Kind 0 counts as a name, any other kind as a class. The comparison adds 1 only while
        // lpReserved is null, so a call that passes something else there leaves the totals short.
        SWalk& k = *static_cast<SWalk*>(lpUser);
        (dwKind == 0 ? k.iNames : k.iClasses) += lpReserved == nullptr;
        std::wstring kText = Text(kName);
        // The length test comes first because front() and back() need a non-empty text, and a lone
        // quote would match both ends while size() - 2 wrapped around.
        if (kText.size() >= 2 && kText.front() == L'"' && kText.back() == L'"')
            kName = kText.substr(1, kText.size() - 2).c_str();
        return Res_Ok;
    };
    EXPECT_EQ(d.ParseNodeNames(fnStrip, &kWalk), Res_Ok);
    // Per scene: 2 materials (name and class), an object (4 names), a light
    // (3), a helper (2 names, 1 class), a camera (1 + 2 nodes + 1 animation)
    // and a shape (4); the materials were replaced by the second load.
    EXPECT_EQ(kWalk.iClasses, 2 + 2);
    // That makes 2 + 2 * 17 = 36 names. The 4 classes above are 2 from the materials and 1 from
    // each of the two helpers.
    EXPECT_EQ(kWalk.iNames, 2 + 2 * (4 + 3 + 2 + 4 + 4));
    // The walk wrote the stripped names back into the document, so the lookup that failed above
    // now finds the first box.
    EXPECT_EQ(d.GetNamedGeomObjectIndex(L"Box01"), 0u);
    // The second camera's second node shows that the walk also reaches nested names in later
    // objects.
    EXPECT_EQ(Text(d.aCameras[1]->apNodes[1]->strName), L"Camera01.Target");
}

// A box with a textured material and a point helper, with CR LF line ends
// as the exporters write them.
TEST(AseDocument, CrateWithWindowsLineEnds)
{
    Ase d;
    ASSERT_TRUE(LoadFixture(d, L"crlf_crate.ase"));
    ASSERT_EQ(d.aGeomObjects.GetNumItems(), 1u);
    Ase::CASEMesh& m = d.aGeomObjects[0]->Mesh;
    // A box has 8 corners and 6 sides of 2 triangles, hence 12 faces. Face 11, the last one, is
    // checked by value so that a list damaged near its end is noticed.
    EXPECT_EQ(m.aVertices.GetNumItems(), 8u);
    ASSERT_EQ(m.aFaces.GetNumItems(), 12u);
    EXPECT_EQ(m.aTFaces.GetNumItems(), 12u);
    ASSERT_EQ(m.aFaceNormals.GetNumItems(), 12u);
    EXPECT_TRUE(Near(m.aFaceNormals[11]->vVertexNormals[2], -1, 0, 0));
    EXPECT_EQ(m.aFaces[11]->dwC, 2u);
    ASSERT_EQ(d.aMaterials.GetNumItems(), 1u);
    EXPECT_EQ(Text(d.aMaterials[0]->MapDiffuse.strName), L"\"Crate planks\"");
    ASSERT_EQ(d.aHelpers.GetNumItems(), 1u);
    EXPECT_TRUE(Row(d.aHelpers[0]->Node.mTransform, 3, 0, 0, 1.2f));
}

// A list that cannot grow leaves its element out and reading goes on: an
// object that cannot be appended is not read (its lines pass the top level),
// and whichever allocation of a whole scene fails, the load finishes with a
// document that can be walked and copied, and nothing leaks.
TEST(AseDocument, FailedAllocationsLeaveElementsOut)
{
    // Loaded before any failure is armed, so the countdown counts the allocations of the
    // document's Load and not those of the parser.
    CFile_Parser kTracks;
    ASSERT_EQ(kTracks.Load(Fixture(L"geo_tracks.ase").c_str(), 0), Res_Ok);
    {
        Ase d;
        // The very first allocation of the load fails. It is disarmed straight after, so the
        // checks run with working allocations.
        SetAllocationFailureForTests(1);
        EXPECT_EQ(d.Load(&kTracks, nullptr), Res_Ok);
        SetAllocationFailureForTests(0);
        ASSERT_EQ(d.aGeomObjects.GetNumItems(), 2u);
        EXPECT_EQ(Text(d.aGeomObjects[0]->strName), L"\"Read by the object\"");
        EXPECT_EQ(Text(d.aGeomObjects[1]->strName), L"\"Next\"");
    }

    CFile_Parser kScene;
    ASSERT_EQ(kScene.Load(Fixture(L"complete_scene.ase").c_str(), 0), Res_Ok);
    // Taken after kScene is loaded, because the parser's memory stays allocated until the test
    // ends.
    int iBefore = gdNumMemoryAllocations;
    unsigned long dwFailed = 0;
    // Round n makes the n-th allocation fail. The loop normally ends through the break; 10000 only
    // keeps it finite.
    for (unsigned long n = 1; n < 10000; ++n)
    {
        // The previous round read the parser to its end, so it must be rewound or this load would
        // see no text.
        kScene.SetOffset(0);
        Ase d;
        SetAllocationFailureForTests(n);
        ASSERT_EQ(d.Load(&kScene, nullptr), Res_Ok);
        // A countdown at 0 means that the n-th allocation was reached. Read it before the next
        // line disarms the hook with 0.
        bool bFailed = gdAllocationFailureCountdown == 0;
        SetAllocationFailureForTests(0);
        if (!bFailed)
            break; // the load made fewer than n allocations
        ++dwFailed;
        // Copied with the hook disarmed, so a shorter list in the copy can't be blamed on a failed
        // allocation.
        Ase kCopy(d);
        EXPECT_EQ(kCopy.aGeomObjects.GetNumItems(), d.aGeomObjects.GetNumItems());
        EXPECT_LE(d.aMaterials.GetNumItems(), 2u);
    }
    EXPECT_GT(dwFailed, 30u); // every list of the scene once
    EXPECT_EQ(gdNumMemoryAllocations, iBefore);
}
