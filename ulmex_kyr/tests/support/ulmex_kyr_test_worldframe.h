// A world created from the small sample level on the shared test device, for
// the tests of its frame (Render_SetupScene, Render and their passes): the
// world's protected passes and state within reach, a viewer camera, a
// recorder of the profiling events, a console, frames drawn and read back,
// and crates placed as dynamic entities (creatures when given creature data).
#pragma once

#include "ulmex_kyr_render_pipeline.h"
#include "ulmex_kyr_world.h"

#include "ulmex_kyr_test_sampleworld.h"
#include "ulmex_kyr_test_worldscene.h"

#include "core_test_rendermaterials.h"

#include "core_system_console.h"
#include "core_system_init.h"
#include "ulmex_scenedata.h"
#include "ulmex_sortrenderer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace kyrframe
{
// The world with its render passes and state within reach.
class CFrameWorld : public CKyr_World
{
public:
    using CKyr_World::_BeginMaskRendering;
    using CKyr_World::_BeginRenderingWithMask;
    using CKyr_World::_EndMaskRendering;
    using CKyr_World::_EndRenderingWithMask;
    using CKyr_World::_GatherLights;
    using CKyr_World::_Render_Auras;
    using CKyr_World::_Render_Projectors;
    using CKyr_World::_Render_Weather;
    using CKyr_World::_RenderLevelShadows;
    using CKyr_World::_RenderPostDeferredModel;
    using CKyr_World::_RenderRays;
    using CKyr_World::_RenderTrailCasters;
    using CKyr_World::dwFadeMode;
    using CKyr_World::fFadeValue;
    using CKyr_World::kFadeColor;
    using CKyr_World::lpBeamObjects;
};

// Every begin (its name) and end (an empty name) in order.
struct SEventLog
{
    std::vector<std::wstring> kEvents;
    static void Record(const wchar_t* lpName, int bBegin, void* lpUser)
    {
        static_cast<SEventLog*>(lpUser)->kEvents.push_back(bBegin ? std::wstring(lpName) : std::wstring());
    }
    std::vector<std::wstring> Begins() const
    {
        std::vector<std::wstring> k;
        for (const std::wstring& e : kEvents)
            if (!e.empty())
                k.push_back(e);
        return k;
    }
    int Count(const wchar_t* lpName) const
    {
        int n = 0;
        for (const std::wstring& e : kEvents)
            n += e == lpName ? 1 : 0;
        return n;
    }
    // 1 when every end closes an open event and none stays open.
    bool Balanced() const
    {
        int iDepth = 0;
        for (const std::wstring& e : kEvents)
        {
            iDepth += e.empty() ? -1 : 1;
            if (iDepth < 0)
                return false;
        }
        return iDepth == 0;
    }
};

class WorldFrame : public graphics_test::CGraphicsFixture
{
protected:
    static kyrtest::CSampleWorldHost& Host()
    {
        static kyrtest::CSampleWorldHost s_kHost;
        return s_kHost;
    }
    void SetUp() override
    {
        CGraphicsFixture::SetUp();
        if (HasFatalFailure())
            return;
        bHeavy = gbUseHeavyStreaming;
        gbUseHeavyStreaming = 0;
        lpWorld.reset(new CFrameWorld);
        lpWorld->SetParent(&kParent);
        lpWorld->SetPhysicsSystem(Host().GetPhysics());
        ASSERT_EQ(lpWorld->Create(lpSystem, Host().GetAudio(), &Host().kScripts, &Host().kAnimations, nullptr,
                                  kyrtest::SampleFolder(), nullptr),
                  Res_Ok);
        lpWorld->InitializeScriptEvents();
        // No screen fade: the colours stay the environment's.
        lpWorld->dwFadeMode = CKyr_World::Fade_None;
        lpWorld->fFadeValue = 1.0f;
        Look(CMath_Vector3(70.0f, 30.0f, 10.0f), CMath_Vector3(70.0f, 0.0f, 50.0f));
        Kyr_SetRenderEventRecorder(SEventLog::Record, &kEvents);
    }
    void TearDown() override
    {
        Kyr_SetRenderEventRecorder(nullptr, nullptr);
        // A test that stopped early may have left the console with the world.
        if (lpWorld)
            lpWorld->SetConsole(nullptr);
        lpWorld.reset();
        gbUseHeavyStreaming = bHeavy;
        gbEditor = 0;
    }
    CFrameWorld& W() { return *lpWorld; }
    void Look(const CMath_Vector3& kEye, const CMath_Vector3& kTarget)
    {
        kViewer.SetViewport(static_cast<float>(Width), static_cast<float>(Height));
        kViewer.Set3D(1);
        kViewer.SetFOV(1.2f);
        kViewer.SetNearDistance(0.1f);
        kViewer.SetFarDistance(500.0f);
        kViewer.LookAt(kEye, kTarget);
        kViewer.SetupCamera();
    }
    // One frame as the client draws it: set-up, then the passes.
    Result RenderFrame(DWORD dwClear = 0xFF000000)
    {
        Result r = Res_Error;
        EXPECT_EQ(FrameUntilDrawn(dwClear, 2000), 1);
        EXPECT_EQ(Frame(dwClear,
                        [&] {
                            W().Render_SetupScene(kScene, 0.5f, -1.0f, nullptr, &kViewer);
                            r = W().Render(kScene);
                        }),
                  1);
        return r;
    }
    // The frame read back (kyrrender::ReadBack: KYR_DUMP_DEBUG dumps it).
    std::vector<unsigned long> Pixels() { return kyrrender::ReadBack(lpDevice); }
    std::vector<unsigned long> FramePixels(DWORD dwClear = 0xFF000000)
    {
        RenderFrame(dwClear);
        return Pixels();
    }
    unsigned long PixelOf(const std::vector<unsigned long>& k, const CMath_Vector3& p)
    {
        float x = 0.0f, y = 0.0f;
        if (CKyr_World::ProjectToScreen(lpSystem, kViewer.GetCameraMatrix(), p, x, y) != 1)
            return 0xDEADBEEF;
        const int ix = static_cast<int>(x), iy = static_cast<int>(y);
        if (ix < 0 || iy < 0 || ix >= Width || iy >= Height)
            return 0xDEADBEEF;
        return k[static_cast<size_t>(iy) * Width + ix] & 0xFFFFFF;
    }
    float Ground(float x, float z)
    {
        CKyr_TerrainHeights::SRaycastInfo k;
        W().GetTerrainHeights()->GetHeightAtPosition(CMath_Vector3(x, 0.0f, z), &k);
        return k.kPosition.y;
    }
    // A crate as a dynamic entity at p, moved once so its tree is placed;
    // with creature data when bCreature.
    CKyr_DynamicEntity* Crate(const CMath_Vector3& p, bool bCreature = false)
    {
        CMath_VectorSpace vs;
        vs.Reset();
        vs.kPosition = p;
        kyrworld::SCrateGraph* lpGraph = new kyrworld::SCrateGraph;
        kGraphs.emplace_back(lpGraph);
        CKyr_DynamicEntity* e = W().GetLevel()->AddDynamicEntity(lpGraph->g.kGraph, ++qwNextID, vs, 0);
        EXPECT_NE(e, nullptr);
        if (!e)
            return nullptr;
        CMath_VectorSpace vsWorld;
        vsWorld.Reset();
        if (e->GetEntity())
            e->GetEntity()->MoveTime(0.016f, &vsWorld);
        if (bCreature)
            W().GetLevel()->CreateDynamicEntityCreatureData(e->GetID());
        PaintCrate(e->GetEntity());
        return e;
    }
    // The crate model names no material ("unknown", never drawn by the sort
    // renderer): its slots get a flat kCrateColour.
    static constexpr unsigned long kCrateColour = 0xE0A020;
    void PaintCrate(CKyr_Level::EntityNode* lpNode)
    {
        for (; lpNode; lpNode = lpNode->lpNext)
        {
            for (auto* lpMesh = lpNode->lpMeshes; lpMesh; lpMesh = lpMesh->lpNext)
                if (CGraphics_Model* lpModel = lpMesh->hModel)
                    for (unsigned long i = 0;
                         lpModel->GetNumMaterialSets() && i < lpModel->GetMaterialSet(0)->kMaterials.GetNumItems(); ++i)
                    {
                        if (!hCrateMaterial.IsValid())
                            rendermaterials::LoadMaterial(lpSystem, kFiles, hCrateMaterial,
                                                          rendermaterials::FlatText(kCrateColour));
                        lpModel->GetMaterialSet(0)->kMaterials[i]->kMaterial = hCrateMaterial;
                    }
            PaintCrate(lpNode->lpEntities);
        }
    }

    CTestFiles kFiles;
    rendermaterials::MaterialRef hCrateMaterial;
    // The console a test gives the world: it outlives the world.
    CSys_Console kConsole;
    std::unique_ptr<CFrameWorld> lpWorld;
    kyrtest::CRecordingParent kParent;
    CGraphics_Camera kViewer;
    CGraphics_PolygonRenderer::SSceneRenderData kScene;
    SEventLog kEvents;
    std::vector<std::unique_ptr<kyrworld::SCrateGraph>> kGraphs;
    unsigned long long qwNextID = 500;
    int bHeavy = 0;
};
} // namespace kyrframe
