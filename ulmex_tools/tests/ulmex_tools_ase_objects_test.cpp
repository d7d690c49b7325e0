// The ASE readers of geometry objects, meshes, key tracks, lights, cameras,
// helpers, shapes and IK joints, each read from a scene text of tests/data.
#include "ulmex_tools_ase_test_util.h"

using namespace asetest;

TEST(AseGeometry, ElementsInFileOrderAndFaceLines)
{
    Ase d;
    ASSERT_TRUE(LoadFixture(d, L"geo_lists.ase"));
    ASSERT_EQ(d.aGeomObjects.GetNumItems(), 1u);
    Ase::CASEGeomObject& o = *d.aGeomObjects[0];
    // Vertex lines numbered 5, 3, 4 become elements 0, 1, 2.
    ASSERT_EQ(o.Mesh.aVertices.GetNumItems(), 3u);
    EXPECT_TRUE(Near(*o.Mesh.aVertices[0], 5, 0, 0));
    EXPECT_TRUE(Near(*o.Mesh.aVertices[1], 3, 0, 0));
    EXPECT_TRUE(Near(*o.Mesh.aVertices[2], 4, 0, 0));

    struct
    {
        unsigned long dwA, dwB, dwC, dwMaterialId;
    } kFaces[] = {
        {5, 3, 4, 7},  // corners, edge flags, smoothing groups and the material id
        {1, 2, 9, 0},  // ends right after "C:" and its number: no material id
        {6, 0, 8, 99}, // labels in any order
        {0, 0, 0, 0},  // face number only
        {0, 1, 0, 0},  // "A:2" is not the label "A:"
    };
    ASSERT_EQ(o.Mesh.aFaces.GetNumItems(), 5u);
    for (unsigned long i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        Ase::CASEFace& f = *o.Mesh.aFaces[i];
        EXPECT_EQ(f.dwA, kFaces[i].dwA);
        EXPECT_EQ(f.dwB, kFaces[i].dwB);
        EXPECT_EQ(f.dwC, kFaces[i].dwC);
        EXPECT_EQ(f.dwMaterialId, kFaces[i].dwMaterialId);
    }

    // The second node block restarts the matrix from the identity; other
    // members keep what the first gave.
    EXPECT_TRUE(Row(o.Node.mTransform, 0, 1, 0, 0));
    EXPECT_TRUE(Row(o.Node.mTransform, 1, 0, 3, 0));
    EXPECT_TRUE(Row(o.Node.mTransform, 2, 0, 0, 1));
    EXPECT_TRUE(Row(o.Node.mTransform, 3, 0, 0, 0));
    EXPECT_TRUE(Near(o.Node.vPos, 1, 2, 3));
    // One wire-frame number read one by one; alpha becomes 1.
    EXPECT_TRUE(NearRGB(o.cWireframeColor, 0.25f, 0.25f, 0.25f));
    EXPECT_FLOAT_EQ(o.cWireframeColor.a, 1.0f);
}

TEST(AseGeometry, VertexNormalSlotsRunOverTheFaceNormals)
{
    Ase d;
    ASSERT_TRUE(LoadFixture(d, L"geo_normals.ase"));
    ASSERT_EQ(d.aGeomObjects.GetNumItems(), 2u);
    // 2 face normals, 7 vertex normals: the seventh overwrites slot 0 of the second.
    TArray<Ase::CASEMesh::SFaceNormals>& kSeven = d.aGeomObjects[0]->Mesh.aFaceNormals;
    ASSERT_EQ(kSeven.GetNumItems(), 2u);
    EXPECT_TRUE(Near(kSeven[0]->vNormal, 0, 0, 1));
    EXPECT_TRUE(Near(kSeven[1]->vNormal, 0, 0, -1));
    const float kExpected[2][3] = {{1, 2, 3}, {7, 5, 6}};
    for (int f = 0; f < 2; ++f)
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(Near(kSeven[f]->vVertexNormals[k], kExpected[f][k], 0, 0)) << f << " " << k;
    // A leading stray vertex normal is ignored and does not advance the
    // slot; a further normal block does not reset it.
    TArray<Ase::CASEMesh::SFaceNormals>& kStray = d.aGeomObjects[1]->Mesh.aFaceNormals;
    ASSERT_EQ(kStray.GetNumItems(), 1u);
    EXPECT_TRUE(Near(kStray[0]->vVertexNormals[0], 1, 0, 0));
    EXPECT_TRUE(Near(kStray[0]->vVertexNormals[1], 2, 0, 0));
    EXPECT_TRUE(Near(kStray[0]->vVertexNormals[2], 0, 0, 0));
}

TEST(AseGeometry, SecondMeshReplacesAllButTheColourLists)
{
    Ase d;
    ASSERT_TRUE(LoadFixture(d, L"geo_second_mesh.ase"));
    ASSERT_EQ(d.aGeomObjects.GetNumItems(), 1u);
    Ase::CASEMesh& m = d.aGeomObjects[0]->Mesh;
    EXPECT_EQ(m.dwTimeValue, 160u);
    ASSERT_EQ(m.aVertices.GetNumItems(), 1u);
    EXPECT_TRUE(Near(*m.aVertices[0], 7, 7, 7));
    EXPECT_EQ(m.aFaces.GetNumItems(), 0u);
    EXPECT_EQ(m.aTVertices.GetNumItems(), 0u);
    EXPECT_EQ(m.aTFaces.GetNumItems(), 0u);
    EXPECT_EQ(m.aFaceNormals.GetNumItems(), 0u);
    EXPECT_EQ(m.apMappingChannels.GetNumItems(), 0u);
    ASSERT_EQ(m.aCVertices.GetNumItems(), 2u);
    EXPECT_TRUE(Near(*m.aCVertices[0], 1, 0, 0));
    EXPECT_TRUE(Near(*m.aCVertices[1], 0, 1, 0));
    ASSERT_EQ(m.aCFaces.GetNumItems(), 2u);
    EXPECT_EQ(m.aCFaces[1]->dwA, 1u);
    EXPECT_EQ(m.aCFaces[1]->dwC, 1u);
}

TEST(AseGeometry, MappingChannelsInFileOrderWhateverTheirNumber)
{
    Ase d;
    ASSERT_TRUE(LoadFixture(d, L"geo_channels.ase"));
    ASSERT_EQ(d.aGeomObjects.GetNumItems(), 1u);
    TPArray<Ase::CASEMappingChannel, 128>& kChannels = d.aGeomObjects[0]->Mesh.apMappingChannels;
    ASSERT_EQ(kChannels.GetNumItems(), 2u);
    ASSERT_EQ(kChannels[0]->aTVertices.GetNumItems(), 2u);
    EXPECT_TRUE(Near(*kChannels[0]->aTVertices[1], 0.75f, 0.5f, 0));
    ASSERT_EQ(kChannels[0]->aTFaces.GetNumItems(), 1u);
    EXPECT_EQ(kChannels[0]->aTFaces[0]->dwA, 1u);
    EXPECT_EQ(kChannels[0]->aTFaces[0]->dwB, 0u);
    EXPECT_EQ(kChannels[0]->aTFaces[0]->dwC, 1u);
    ASSERT_EQ(kChannels[1]->aTVertices.GetNumItems(), 1u);
    EXPECT_TRUE(Near(*kChannels[1]->aTVertices[0], 1, 1, 0));
}

TEST(AseGeometry, KeyTracks)
{
    Ase d;
    ASSERT_TRUE(LoadFixture(d, L"geo_tracks.ase"));
    ASSERT_EQ(d.aGeomObjects.GetNumItems(), 3u);
    // TCB keys and samples in one list, in file order; a second block appends.
    Ase::CASEAnimation& a = d.aGeomObjects[0]->Animation;
    EXPECT_EQ(Text(a.strName), L"\"Animated track\"");
    ASSERT_EQ(a.aPositions.GetNumItems(), 3u);
    const unsigned long kTimes[] = {0, 320, 160};
    for (unsigned long i = 0; i < 3; ++i)
    {
        EXPECT_EQ(a.aPositions[i]->dwTime, kTimes[i]);
        float v = static_cast<float>(kTimes[i] / 160 + 1);
        EXPECT_TRUE(Near(a.aPositions[i]->vValue, v, v, v)) << i;
    }
    EXPECT_EQ(a.aScales.GetNumItems(), 0u);
    ASSERT_EQ(a.aRotations.GetNumItems(), 2u);
    EXPECT_TRUE(Near(a.aRotations[0]->vAxis, 0, 0, 1));
    EXPECT_FLOAT_EQ(a.aRotations[0]->fAngle, 0.5f);
    EXPECT_EQ(a.aRotations[1]->dwTime, 160u);
    EXPECT_TRUE(Near(a.aRotations[1]->vAxis, 1, 0, 0));
    EXPECT_FLOAT_EQ(a.aRotations[1]->fAngle, 0.25f);

    // An unknown track ends the animation at its brace; the animation's
    // later lines belong to the object, and its brace ends the object.
    Ase::CASEGeomObject& u = *d.aGeomObjects[1];
    EXPECT_EQ(Text(u.strName), L"\"Read by the object\"");
    EXPECT_TRUE(u.Animation.strName.IsClear());
    EXPECT_TRUE(u.strParent.IsClear());
    EXPECT_EQ(Text(d.aGeomObjects[2]->strName), L"\"Next\"");
}

TEST(AseObjects, LightsCamerasAndJoints)
{
    {
        SCOPED_TRACE("lights");
        Ase d;
        ASSERT_TRUE(LoadFixture(d, L"obj_lights.ase"));
        ASSERT_EQ(d.aLights.GetNumItems(), 5u);
        Ase::CASELight& l = *d.aLights[0];
        EXPECT_EQ(Text(l.Node.strName), L"\"Second node\"");
        EXPECT_TRUE(Row(l.Node.mTransform, 0, 1, 0, 0));
        EXPECT_TRUE(Row(l.Node.mTransform, 3, 5, 6, 7));
        EXPECT_TRUE(Near(l.Node.vPos, 1, 1, 1));
        // "Off" alone clears the flag: any other word, none, a longer word or
        // another case sets it.
        const int kShadows[] = {1, 0, 1, 1, 1};
        for (unsigned long i = 0; i < 5; ++i)
            EXPECT_EQ(d.aLights[i]->bShadows, kShadows[i]) << i;
    }
    {
        SCOPED_TRACE("cameras");
        Ase d;
        ASSERT_TRUE(LoadFixture(d, L"obj_cameras.ase"));
        ASSERT_EQ(d.aCameras.GetNumItems(), 4u);
        Ase::CASECamera& c = *d.aCameras[0];
        EXPECT_EQ(c.dwType, 2u);
        ASSERT_EQ(c.apNodes.GetNumItems(), 2u);
        EXPECT_EQ(Text(c.apNodes[1]->strName), L"\"Cam.Target\"");
        ASSERT_EQ(c.apAnimations.GetNumItems(), 2u);
        EXPECT_EQ(Text(c.apAnimations[0]->strName), L"\"Cam keys\"");
        EXPECT_EQ(c.apAnimations[0]->aPositions.GetNumItems(), 1u);
        EXPECT_EQ(Text(c.apAnimations[1]->strName), L"\"Target keys\"");
        ASSERT_EQ(c.apSettings.GetNumItems(), 1u);
        EXPECT_FLOAT_EQ(c.apSettings[0]->fFOV, 0.5f);
        // The type is the whole argument: a trailing blank or a second word keeps 0.
        EXPECT_EQ(d.aCameras[1]->dwType, 0u);
        EXPECT_EQ(d.aCameras[2]->dwType, 1u);
        EXPECT_EQ(d.aCameras[3]->dwType, 0u);
    }
    {
        SCOPED_TRACE("IK joint");
        Ase d;
        ASSERT_TRUE(LoadFixture(d, L"obj_ik.ase"));
        ASSERT_EQ(d.aGeomObjects.GetNumItems(), 1u);
        Ase::CASEIKJoint& j = d.aGeomObjects[0]->IKJoint;
        EXPECT_TRUE(Near(j.vJointInfo[0], 4, 5, 6)); // unreadable index counts as 0
        EXPECT_TRUE(Near(j.vJointInfo[1], 0.1f, 0.2f, 0.3f));
        EXPECT_TRUE(Near(j.vJointInfo[2], 0, 0, 0)); // indices 3 and -1 change nothing
    }
}

TEST(AseObjects, HelpersAndShapes)
{
    {
        SCOPED_TRACE("a helper reads its key track's lines itself");
        Ase d;
        ASSERT_TRUE(LoadFixture(d, L"obj_helper.ase"));
        ASSERT_EQ(d.aHelpers.GetNumItems(), 2u);
        Ase::CASEHelper& h = *d.aHelpers[0];
        EXPECT_EQ(Text(h.strName), L"\"Name from the track\"");
        EXPECT_EQ(Text(h.strClass), L"\"Dummy\"");
        EXPECT_TRUE(Near(h.vBoundingBoxMin, 0, 0, 0));
        EXPECT_TRUE(Near(h.vBoundingBoxMax, 0, 0, 0));
        EXPECT_EQ(Text(d.aHelpers[1]->strName), L"\"Second\"");
    }
    {
        SCOPED_TRACE("shape lines keep their knots only");
        Ase d;
        ASSERT_TRUE(LoadFixture(d, L"obj_shape.ase"));
        ASSERT_EQ(d.aShapeObjects.GetNumItems(), 1u);
        Ase::CASEShapeObject& s = *d.aShapeObjects[0];
        EXPECT_EQ(Text(s.strParent), L"\"Box01\"");
        ASSERT_EQ(s.aLines.GetNumItems(), 2u);
        ASSERT_EQ(s.aLines[0]->aVertices.GetNumItems(), 3u);
        for (unsigned long i = 0; i < 3; ++i)
            EXPECT_TRUE(Near(*s.aLines[0]->aVertices[i], static_cast<float>(i), 0, 0)) << i;
        ASSERT_EQ(s.aLines[1]->aVertices.GetNumItems(), 1u);
        EXPECT_TRUE(Near(*s.aLines[1]->aVertices[0], 5, 5, 5));
    }
}
