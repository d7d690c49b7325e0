// The ASE reader's line rules, the scene block and the material list, each
// read from a scene text of tests/data.
#include "ulmex_tools_ase_test_util.h"

#include "core_test_log.h"

#include <cstdlib>
#include <cstring>
#include <functional>

using namespace asetest;

TEST(AseLineRules, FixturesGiveTheirMembers)
{
    struct
    {
        const wchar_t* lpFixture;
        std::function<void(Ase&)> fnCheck;
    } kCases[] = {
        // "*MESH" does not match "*MESH_FACE" (no mesh is read, so the object
        // goes on), "*TM_SCALE" does not match "*TM_SCALEAXIS"; the opening
        // brace on a line of its own is just a line; keywords are case-sensitive.
        {L"rule_keywords.ase",
         [](Ase& d) {
             ASSERT_EQ(d.aGeomObjects.GetNumItems(), 1u);
             Ase::CASEGeomObject& o = *d.aGeomObjects[0];
             EXPECT_EQ(o.Mesh.aFaces.GetNumItems(), 0u);
             EXPECT_EQ(Text(o.strParent), L"\"Root\"");
             EXPECT_TRUE(Near(o.Node.vScaleAxis, 1, 2, 3));
             EXPECT_TRUE(Near(o.Node.vScale, 4, 5, 6));
             EXPECT_FLOAT_EQ(o.Node.fScaleAxisAngle, 0.5f);
         }},
        // Top-level keywords count only at the very start of a line.
        {L"rule_indented.ase",
         [](Ase& d) {
             ASSERT_EQ(d.aGeomObjects.GetNumItems(), 1u);
             EXPECT_EQ(Text(d.aGeomObjects[0]->strName), L"\"Flush\"");
         }},
        // One number read one by one fills r, g and b (the drop leaves a
        // one-word line as it is); no number leaves the colour; an unknown
        // shading word leaves index 0.
        {L"rule_single_number.ase",
         [](Ase& d) {
             ASSERT_EQ(d.aMaterials.GetNumItems(), 1u);
             Ase::CASEMaterial& m = *d.aMaterials[0];
             EXPECT_TRUE(NearRGB(m.cAmbient, 0.5f, 0.5f, 0.5f));
             EXPECT_TRUE(NearRGB(m.cDiffuse, 0.1f, 0.2f, 0.2f));
             EXPECT_TRUE(NearRGB(m.cSpecular, 0, 0, 0));
             EXPECT_EQ(m.dwShading, 0u);
             EXPECT_EQ(m.dwXPType, 1u);
         }},
        // A line of 3000 characters arrives as 2047 characters and the rest,
        // which here begins with a keyword of its own.
        {L"rule_long_line.ase",
         [](Ase& d) {
             ASSERT_EQ(d.aMaterials.GetNumItems(), 1u);
             EXPECT_EQ(Text(d.aMaterials[0]->strName), std::wstring(2032, L'a'));
             EXPECT_EQ(Text(d.aMaterials[0]->strClass), std::wstring(937, L'b'));
         }},
        // Names are literal: quotes and format characters stay.
        {L"rule_literal_name.ase",
         [](Ase& d) {
             ASSERT_EQ(d.aMaterials.GetNumItems(), 1u);
             EXPECT_EQ(Text(d.aMaterials[0]->strName), L"\"Wall 50% \"brick\" %s %d\"");
             EXPECT_EQ(Text(d.aMaterials[0]->strClass), L"Standard");
         }},
        // C number forms; an unreadable number leaves its member, and a
        // three-number scan stops at the first it cannot read.
        {L"rule_numbers.ase",
         [](Ase& d) {
             EXPECT_EQ(d.Scene.dwFirstFrame, static_cast<unsigned long>(-5));
             EXPECT_EQ(d.Scene.dwLastFrame, 0u);
             EXPECT_EQ(d.Scene.dwFrameSpeed, 30u);
             EXPECT_EQ(d.Scene.dwTicksPerFrame, 160u);
             EXPECT_TRUE(Near(d.Scene.vBackgroundStatic, 0.25f, 0, 0));
             EXPECT_TRUE(Near(d.Scene.vAmbientStatic, 0.5f, -12.5f, 7));
         }},
    };
    for (auto& kCase : kCases)
    {
        SCOPED_TRACE(kCase.lpFixture);
        Ase kDocument;
        ASSERT_TRUE(LoadFixture(kDocument, kCase.lpFixture));
        kCase.fnCheck(kDocument);
    }
}

// Every keyword of the table is tested against the line as the earlier
// tests left it: a name that is itself a later keyword starts that block.
TEST(AseLineRules, KeywordsAreTestedInTableOrderOnTheRestOfTheLine)
{
    Ase kDocument;
    LoadText(kDocument, "*GEOMOBJECT {\n\t*NODE_NAME *NODE_TM\n\t\t*TM_ROW3 1 2 3\n\t}\n\t*NODE_PARENT \"p\"\n}\n");
    ASSERT_EQ(kDocument.aGeomObjects.GetNumItems(), 1u);
    Ase::CASEGeomObject& o = *kDocument.aGeomObjects[0];
    EXPECT_EQ(Text(o.strName), L"*NODE_TM");
    EXPECT_TRUE(Row(o.Node.mTransform, 3, 1, 2, 3));
    EXPECT_EQ(Text(o.strParent), L"\"p\"");
}

TEST(AseMaterialList, IndicesCountsAndNesting)
{
    {
        SCOPED_TRACE("blocks 1 then 0 under a count of 2");
        Ase d;
        ASSERT_TRUE(LoadFixture(d, L"mat_order.ase"));
        ASSERT_EQ(d.aMaterials.GetNumItems(), 2u);
        EXPECT_EQ(Text(d.aMaterials[0]->strName), L"\"First\"");
        EXPECT_EQ(Text(d.aMaterials[1]->strName), L"\"Second\"");
    }
    {
        SCOPED_TRACE("index 5 under a count of 2: the map's brace ends the list");
        Ase d;
        ASSERT_TRUE(LoadFixture(d, L"mat_index_outside.ase"));
        ASSERT_EQ(d.aMaterials.GetNumItems(), 2u);
        EXPECT_TRUE(d.aMaterials[0]->strName.IsClear());
        EXPECT_TRUE(d.aMaterials[1]->strName.IsClear());
        ASSERT_EQ(d.aGeomObjects.GetNumItems(), 1u);
        EXPECT_EQ(Text(d.aGeomObjects[0]->strName), L"\"After the list\"");
    }
    {
        SCOPED_TRACE("an unknown nested block ends the material, its brace the list");
        Ase d;
        ASSERT_TRUE(LoadFixture(d, L"mat_unknown_block.ase"));
        ASSERT_EQ(d.aMaterials.GetNumItems(), 2u);
        EXPECT_EQ(Text(d.aMaterials[0]->strName), L"\"Zero\"");
        EXPECT_FLOAT_EQ(d.aMaterials[0]->fShine, 0.0f);
        EXPECT_TRUE(d.aMaterials[1]->strName.IsClear());
    }
    {
        SCOPED_TRACE("a second count replaces; a count of 0 or none changes nothing");
        Ase d;
        ASSERT_TRUE(LoadFixture(d, L"mat_recount.ase"));
        ASSERT_EQ(d.aMaterials.GetNumItems(), 3u);
        EXPECT_TRUE(d.aMaterials[0]->strName.IsClear());
        EXPECT_EQ(Text(d.aMaterials[1]->strName), L"\"Fresh\"");
        EXPECT_TRUE(d.aMaterials[2]->strName.IsClear());
    }
}

TEST(AseMaterialList, SubMaterialsAndGenericMapsNestAtAnyDepth)
{
    Ase d;
    ASSERT_TRUE(LoadFixture(d, L"mat_nested.ase"));
    ASSERT_EQ(d.aMaterials.GetNumItems(), 1u);
    Ase::CASEMaterial& kTop = *d.aMaterials[0];
    EXPECT_EQ(Text(kTop.strClass), L"\"Multi\""); // read after the sub-materials
    ASSERT_EQ(kTop.apSubMaterials.GetNumItems(), 2u);
    EXPECT_EQ(Text(kTop.apSubMaterials[1]->strName), L"\"Level 1b\"");
    Ase::CASEMaterial* lpLevel = kTop.apSubMaterials[0];
    for (const wchar_t* lpName : {L"\"Level 1a\"", L"\"Level 2\"", L"\"Level 3\""})
    {
        ASSERT_NE(lpLevel, nullptr);
        EXPECT_EQ(Text(lpLevel->strName), lpName);
        lpLevel = lpLevel->apSubMaterials.Get(0);
    }
    Ase::CASEMaterialMap& kMap = kTop.apSubMaterials[0]->apSubMaterials[0]->apSubMaterials[0]->MapDiffuse;
    EXPECT_EQ(Text(kMap.strName), L"\"Deep map\"");
    ASSERT_EQ(kMap.apGenericMaps.GetNumItems(), 1u);
    ASSERT_EQ(kMap.apGenericMaps[0]->apGenericMaps.GetNumItems(), 1u);
    EXPECT_EQ(Text(kMap.apGenericMaps[0]->apGenericMaps[0]->strName), L"\"Generic 2\"");
}

// A count from the file drives an allocation: one that the rest of the file
// could not hold is refused with a log line, and the list stays.
TEST(AseMaterialList, CountBeyondTheRestOfTheFileIsRefused)
{
    logtest::CScratchLog kLog(L"ulmex_tools_ase_count_log.txt");
    Ase d;
    ASSERT_TRUE(LoadFixture(d, L"mat_huge_count.ase"));
    ASSERT_EQ(d.aMaterials.GetNumItems(), 1u);
    EXPECT_EQ(Text(d.aMaterials[0]->strName), L"\"Kept\"");
    int iRefused = 0;
    for (const std::wstring& kLine : kLog.Lines())
        iRefused += kLine.find(L"material count") != std::wstring::npos;
    EXPECT_EQ(iRefused, 3);
}

// Sub-materials and generic maps nested past any real file's depth are not
// read as such, so a damaged file cannot exhaust the stack.
TEST(AseMaterialList, DeepNestingEndsWithALogLine)
{
    for (const char* lpNested : {"*SUBMATERIAL 0 {\n", "*MAP_GENERIC {\n"})
    {
        SCOPED_TRACE(lpNested);
        logtest::CScratchLog kLog(L"ulmex_tools_ase_depth_log.txt");
        std::string kText = "*MATERIAL_LIST {\n*MATERIAL_COUNT 1\n*MATERIAL 0 {\n";
        if (lpNested[1] == 'M')
            kText += "*MAP_BUMP {\n";
        for (int i = 0; i < 200; ++i)
            kText += lpNested;
        Ase d;
        LoadText(d, kText);
        ASSERT_EQ(d.aMaterials.GetNumItems(), 1u);
        unsigned long dwMaterials = 0, dwMaps = 0;
        for (Ase::CASEMaterial* p = d.aMaterials[0]; p->apSubMaterials.GetNumItems(); p = p->apSubMaterials[0])
            ++dwMaterials;
        for (Ase::CASEMaterialMap* p = &d.aMaterials[0]->MapBump; p->apGenericMaps.GetNumItems();
             p = p->apGenericMaps[0])
            ++dwMaps;
        EXPECT_GT(dwMaterials + dwMaps, 8u);
        EXPECT_LT(dwMaterials + dwMaps, 100u);
        int iLogged = 0;
        for (const std::wstring& kLine : kLog.Lines())
            iLogged += kLine.find(L"nested deeper") != std::wstring::npos;
        EXPECT_EQ(iLogged, 1); // one line for the block that holds the refused ones
    }
}

// Floats come out bit for bit as the runtime's conversion to double and then
// to float gives them, for the short decimals of the exporters and for the
// long or extreme ones alike.
TEST(AseLineRules, NumbersMatchTheRuntimeConversion)
{
    const char* const kNumbers[] = {"0.1000",
                                    "-0.0001",
                                    "1.2500",
                                    "123456.7890",
                                    "0.333333333333333333333",
                                    "1e-5",
                                    "3.4E38",
                                    "1e39",
                                    "-0",
                                    "12345678901234567890",
                                    "0.00000000000000000000000001",
                                    "7.",
                                    ".5",
                                    "2.5e+2",
                                    "0.8999999761581421"};
    std::string kText = "*GEOMOBJECT {\n*MESH {\n*MESH_VERTEX_LIST {\n";
    for (const char* lpNumber : kNumbers)
        kText += std::string("*MESH_VERTEX 0 ") + lpNumber + " 0 0\n";
    Ase d;
    LoadText(d, kText);
    ASSERT_EQ(d.aGeomObjects.GetNumItems(), 1u);
    TArray<CMath_Vector3>& kVertices = d.aGeomObjects[0]->Mesh.aVertices;
    ASSERT_EQ(kVertices.GetNumItems(), sizeof(kNumbers) / sizeof(kNumbers[0]));
    for (unsigned long i = 0; i < kVertices.GetNumItems(); ++i)
    {
        float fExpected = static_cast<float>(std::strtod(kNumbers[i], nullptr));
        EXPECT_EQ(std::memcmp(&kVertices[i]->x, &fExpected, sizeof(float)), 0)
            << kNumbers[i] << ": " << kVertices[i]->x << " instead of " << fExpected;
    }

    // Integers wrap to 32 bits; a sign alone or a letter is no number.
    Ase s;
    LoadText(s, "*SCENE {\n*SCENE_FIRSTFRAME -2147483648\n*SCENE_LASTFRAME 4294967297\n*SCENE_FRAMESPEED -\n"
                "*SCENE_TICKSPERFRAME 0x10\n}\n");
    EXPECT_EQ(s.Scene.dwFirstFrame, 0x80000000u);
    EXPECT_EQ(s.Scene.dwLastFrame, 1u);
    EXPECT_EQ(s.Scene.dwFrameSpeed, 0u);
    EXPECT_EQ(s.Scene.dwTicksPerFrame, 0u);
}
