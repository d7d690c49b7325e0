// A world on the small level over the shared test device, for the tests of
// its raycast, debug overlays, messages and titles: the map and heights of
// the run folder's level_small, the level on the device and a physics
// system, crates placed as static entities from entity files the tests
// write, creatures made of the same crate with creature data, and the
// fonts and textures the world's creation loads. Pixels are read back
// through the camera of the render tests.
#pragma once

#include "ulmex_kyr_world.h"

#include "ulmex_kyr_test_creatures.h"
#include "ulmex_kyr_test_filemanager.h"
#include "ulmex_kyr_test_level.h"
#include "ulmex_kyr_test_render.h"
#include "ulmex_kyr_test_terrain.h"

#include "core_ggui_renderer.h"
#include "core_graphics_font.h"
#include "core_graphics_spriterenderer.h"
#include "core_graphics_texture.h"
#include "core_scriptsystem_system.h"
#include "core_system_init.h"
#include "ulmex_physics_system.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace kyrworld
{
typedef CKyr_Level::EntityNode EntityNode;

// The channels of a read-back pixel (0x00RRGGBB).
inline int R(unsigned long c) { return static_cast<int>((c >> 16) & 0xFF); }
inline int G(unsigned long c) { return static_cast<int>((c >> 8) & 0xFF); }
inline int B(unsigned long c) { return static_cast<int>(c & 0xFF); }

// The world with the members its creation sets within reach.
class CTestWorld : public CKyr_World
{
public:
    using CKyr_World::_AgeMessages;
    using CKyr_World::lpGuiRenderer;
};

// An entity graph: a root, one entity "crate" and, when a model is named,
// its mesh; physics shapes are added by the caller.
struct SCrateGraph
{
    kyrtest::CCreatureGraph g;
    unsigned long dwEntity = 0;

    explicit SCrateGraph(const wchar_t* lpModel = L"models\\crate.model")
    {
        const unsigned long dwRoot = g.Node(L"Scene Root");
        g.Text(dwRoot, L"scriptfile", L"");
        dwEntity = g.Node(L"Entity", {{0, dwRoot}});
        g.Text(dwEntity, L"nodename", L"crate");
        const wchar_t* const kAxes[] = {L"vs_right_x", L"vs_up_y", L"vs_front_z"};
        for (const wchar_t* lpAxis : kAxes)
            g.Float(dwEntity, lpAxis, 1.0f);
        if (lpModel)
        {
            const unsigned long dwMesh = g.Node(L"Mesh", {{0, dwEntity}});
            g.Text(dwMesh, L"modelfile", lpModel).Text(dwMesh, L"nodename", L"body");
        }
    }
    // A box shape of the given sizes, its corner at the offset.
    SCrateGraph& Box(float w, float h, float l, const CMath_Vector3& o = CMath_Vector3(0, 0, 0))
    {
        const unsigned long n = g.Node(L"Physics Box", {{0, dwEntity}});
        g.Float(n, L"width", w).Float(n, L"height", h).Float(n, L"length", l);
        return Offset(n, o);
    }
    SCrateGraph& Sphere(float r, const CMath_Vector3& o = CMath_Vector3(0, 0, 0))
    {
        const unsigned long n = g.Node(L"Physics Sphere", {{0, dwEntity}});
        g.Float(n, L"radius", r);
        return Offset(n, o);
    }
    SCrateGraph& Capsule(float r, float h, const CMath_Vector3& o = CMath_Vector3(0, 0, 0))
    {
        const unsigned long n = g.Node(L"Physics Capsule", {{0, dwEntity}});
        g.Float(n, L"radius", r).Float(n, L"height", h);
        return Offset(n, o);
    }
    std::wstring Text() const { return g.Written(L""); }

private:
    SCrateGraph& Offset(unsigned long n, const CMath_Vector3& o)
    {
        g.Float(n, L"offset_x", o.x).Float(n, L"offset_y", o.y).Float(n, L"offset_z", o.z);
        return *this;
    }
};

// One static instance of the level file.
struct SStatic
{
    std::wstring kComposite;
    CMath_Vector3 p;
    std::wstring kScript;
    std::vector<std::wstring> kFlags;
};

class WorldScene : public kyrrender::CWorldDrawFixture
{
protected:
    void SetUp() override
    {
        kyrrender::CWorldDrawFixture::SetUp();
        if (HasFatalFailure())
            return;
        bHeavy = gbUseHeavyStreaming;
        gbUseHeavyStreaming = 0; // models load at once
        Physics_SetApplicationId("");
        ASSERT_EQ(kPhysics.Create(CMath_Vector3(0.0f, -9.81f, 0.0f)), Res_Ok);
        lpWorld.reset(new CTestWorld);
        lpWorld->SetGraphicsSystem(lpSystem);
        lpWorld->SetPhysicsSystem(&kPhysics);
        lpWorld->GetCreatureManager()->SetAnimationSystem(&kAnimations);
        CKyr_WorldInitData* lpInit = lpWorld->GetWorldInitData();
        ASSERT_EQ(
            lpInit->LoadFromFile(terraintest::LevelFile(terraintest::SmallLevel, L"mapinfo.txt").c_str(), nullptr),
            Res_Ok)
            << "run the build (target sample_level)";
        ASSERT_EQ(lpWorld->GetTerrainHeights()->Create(lpInit), Res_Ok);
        ASSERT_EQ(lpWorld->GetTerrainHeights()->LoadFromFile(
                      terraintest::LevelFile(terraintest::SmallLevel, L"level.terrain_height").c_str(), nullptr),
                  Res_Ok);
        ASSERT_EQ(Level()->Create(lpSystem, nullptr, &kPhysics, nullptr, &kScripts, &kAnimations, nullptr, lpInit,
                                  lpWorld->GetCreatureManager()),
                  Res_Ok);
        LoadResources();
    }
    void TearDown() override
    {
        lpWorld.reset();
        kGuiRenderer.Destroy();
        kPhysics.Destroy();
        Physics_SetApplicationId(nullptr);
        gbUseHeavyStreaming = bHeavy;
        kyrrender::CWorldDrawFixture::TearDown();
    }
    // What the world's creation loads for these passes.
    void LoadResources()
    {
        auto* lpFonts = lpSystem->GetFontManager();
        lpFonts->CreateResource(lpWorld->GetDocumentFont(), L">fonts\\minion_13.txt", 0, 3);
        lpFonts->CreateResource(lpWorld->GetMessageFont(), L">fonts\\minion_14.txt", 0, 3);
        lpFonts->CreateResource(lpWorld->GetTitleFont(), L">fonts\\minion_48.txt", 0, 3);
        ASSERT_TRUE(lpWorld->GetDocumentFont().IsValid() && lpWorld->GetMessageFont().IsValid() &&
                    lpWorld->GetTitleFont().IsValid());
        auto* lpTextures = lpSystem->GetTextureManager();
        lpTextures->CreateResource(lpWorld->GetWhiteTexture(), L">textures\\white.tga", 0, 3);
        ASSERT_TRUE(lpWorld->GetWhiteTexture().IsValid());
    }

    CKyr_Level* Level() { return lpWorld->GetLevel(); }
    float Ground(float x, float z)
    {
        CKyr_TerrainHeights::SRaycastInfo k;
        lpWorld->GetTerrainHeights()->GetHeightAtPosition(CMath_Vector3(x, 0.0f, z), &k);
        return k.kPosition.y;
    }
    CMath_Vector3 OnGround(float x, float z) { return CMath_Vector3(x, Ground(x, z), z); }

    // An entity file of the test's own.
    std::wstring EntityFile(const SCrateGraph& kGraph)
    {
        const std::wstring kPath = kFiles.Path(L"crate.entity");
        EXPECT_TRUE(kyrtest::CCreatureFile::SaveText(kPath, kGraph.Text()));
        return kPath;
    }
    // The level file of the statics, loaded; then every sector activated,
    // which builds and places the trees and creates their static actors.
    void PlaceStatics(const std::vector<SStatic>& kStatics)
    {
        std::wstring t = L"\t{\n";
        for (const SStatic& k : kStatics)
        {
            t += L"\taddcompositeinstance:\n\t\t{\n\t\taddvs:\n\t\t\t{\n\t\t\tdata: " + kyrtest::Float(k.p.x) + L" " +
                 kyrtest::Float(k.p.y) + L" " + kyrtest::Float(k.p.z) + L" 1 0 0 0 1 0 0 0 1\n\t\t\t}\n" +
                 L"\t\taddcompositefile: " + k.kComposite + L"\n\t\taddname: \n";
            if (!k.kScript.empty())
                t += L"\t\taddscript: " + k.kScript + L"\n";
            for (const std::wstring& kFlag : k.kFlags)
                t += L"\t\taddflag: " + kFlag + L"\n";
            t += L"\t\t}\n";
        }
        ASSERT_EQ(kyrtest::LoadText(*Level(), t + L"\t}\n"), Res_Ok);
        const CKyr_WorldInitData* lpInit = lpWorld->GetWorldInitData();
        for (unsigned long r = 0; r < lpInit->GetNumSectorsPerMapHeight(); ++r)
            for (unsigned long c = 0; c < lpInit->GetNumSectorsPerMapWidth(); ++c)
                Level()->ActivateSector(c, r);
    }
    // A dynamic entity of the graph at p with creature data of that health
    // (no creature data for a maximum of 0).
    CKyr_DynamicEntity* Creature(const SCrateGraph& kGraph, const CMath_Vector3& p, int iHealth, int iMaximum = 10)
    {
        CMath_VectorSpace vs;
        vs.Reset();
        vs.kPosition = p;
        CKyr_DynamicEntity* e = Level()->AddDynamicEntity(const_cast<SCrateGraph&>(kGraph).g.kGraph, ++qwNextID, vs, 0);
        EXPECT_NE(e, nullptr);
        if (!e)
            return nullptr;
        CMath_VectorSpace vsWorld;
        vsWorld.Reset();
        if (e->GetEntity())
            e->GetEntity()->MoveTime(0.016f, &vsWorld);
        if (iMaximum > 0)
        {
            CKyr_DynamicEntity::CreatureNode* lpNode = Level()->CreateDynamicEntityCreatureData(e->GetID());
            EXPECT_NE(lpNode, nullptr);
            if (lpNode)
            {
                lpNode->kCreatureData.iHealthMax = iMaximum;
                lpNode->kCreatureData.iHealth = iHealth;
            }
        }
        return e;
    }
    // A creature template whose design says "invisible", through the
    // world's manager.
    void MakeInvisible(CKyr_DynamicEntity* e)
    {
        kyrtest::CCreatureFile kFile;
        const unsigned long dwCreature = kFile.NamedCreature(L"ghost");
        const unsigned long dwData = kFile.kDesign.Node(L"Creature Data");
        kFile.kDesign.Bool(dwData, L"invisible", 1).Link(dwCreature, 1, dwData);
        const std::wstring kPath = kFiles.Path(L"ghost.creature");
        ASSERT_TRUE(kFile.Save(kPath));
        lpWorld->GetCreatureManager()->CreateResource(e->hCreature, kPath.c_str(), 0, 3);
        ASSERT_TRUE(e->hCreature.IsValid());
        ASSERT_EQ(e->hCreature->GetSpawnFlags() & CDataBase_Creature::Spawn_Invisible,
                  static_cast<unsigned long>(CDataBase_Creature::Spawn_Invisible));
    }

    // The pixel of a world point through the test camera (the passes' own
    // projection).
    bool Pixel(const CMath_Vector3& p, float& x, float& y)
    {
        return CKyr_World::ProjectToScreen(lpSystem, kCamera.GetCameraMatrix(), p, x, y) == 1;
    }

    kyrtest::CScopedFileManager kFileManager;
    CPhysics_System kPhysics;
    CEngine_Animation_System kAnimations;
    CEngine_ScriptSystem kScripts;
    CG_Renderer kGuiRenderer;
    std::unique_ptr<CTestWorld> lpWorld;
    unsigned long long qwNextID = 100;
    int bHeavy = 0;
};
} // namespace kyrworld
