// The client's view of every pass on the engine window: the waiting picture
// before a world exists, the splash picture, the waiting picture during a
// map change, CursorBlocked after pass 0; the world view's 3D pass (the
// teleport rule, the drawn world, the scene targets in the fog colour, the
// streamer gate), the follow camera on the level and the debug overlay's
// lines and path lines.
#include "game_kyr_client_picture.h"
#include "game_kyr_client_render.h"
#include "game_kyr_client_test_level.h"

#include "ulmex_postprocessor.h"

#include "core_graphics_linerenderer.h"
#include "core_graphics_material.h"
#include "core_system_memory.h"
#include "core_system_streamer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace clienttest;
typedef CGraphics_SpriteRenderer SR;

namespace
{
// The quads one RenderGraphics pass adds to an empty batch.
std::vector<SQuad> PassQuads(CHostSystem& s, CKyrClient_Client& c, DWORD dwPass)
{
    s.Sprites()->Clear();
    EXPECT_EQ(c.RenderGraphics(dwPass, 0, nullptr), Res_Ok);
    std::vector<SQuad> k = Quads(*s.Sprites());
    s.Sprites()->Clear();
    return k;
}

// The texts of the overlay lines with their places.
std::vector<std::wstring> Texts(const std::vector<KyrClient_OverlayLine>& k)
{
    std::vector<std::wstring> o;
    for (const KyrClient_OverlayLine& l : k)
        o.push_back(l.kText);
    return o;
}
} // namespace

TEST(ClientView, WaitingPictureBeforeTheWorldExists)
{
    RunClient(1024, 768, [](CHostSystem& s, CHostScene& kHost) {
        CKyrClient_Client* c = kHost.MakeClient();
        // Without a loading picture nothing at all is drawn.
        c->hLoadingSplash.Destroy();
        for (DWORD p = 0; p < 3; ++p)
            EXPECT_TRUE(PassQuads(s, *c, p).empty()) << p;
        s.GetGraphics()->GetTextureManager()->CreateResource(c->hLoadingSplash, L">textures\\white.tga", 0, 3);
        ASSERT_TRUE(c->hLoadingSplash.IsValid());
        EXPECT_TRUE(PassQuads(s, *c, 0).empty());
        EXPECT_TRUE(PassQuads(s, *c, 1).empty());
        const std::vector<SQuad> k = PassQuads(s, *c, 2);
        ASSERT_EQ(k.size(), 1u);
        EXPECT_FLOAT_EQ(k[0].y, 0.0f);
        EXPECT_FLOAT_EQ(k[0].h, 768.0f);
        EXPECT_EQ(k[0].dwColor >> 24, 0xFFu);
        // CursorBlocked is cleared by pass 0 only.
        c->SetCursorBlocked(1);
        c->RenderGraphics(2, 0, nullptr);
        EXPECT_EQ(c->GetCursorBlocked(), 1);
        c->RenderGraphics(0, 0, nullptr);
        EXPECT_EQ(c->GetCursorBlocked(), 0);
        // Read back: the white picture fills the view.
        s.Draw([&](SR&) { c->RenderGraphics(2, 0, nullptr); });
        EXPECT_EQ(s.Pixel(512, 384) & 0xFFFFFF, 0xFFFFFFu);
    });
}

TEST(ClientView, SplashAndMapChangeSelectTheirPictures)
{
    WithLevel([](CClientLevel& k) {
        CHostSystem& s = *k.lpSystem;
        k.World()->ActivateSplashCutscene(0.011f, L">textures\\white.tga");
        std::vector<SQuad> q = PassQuads(s, *k.c, 2);
        ASSERT_EQ(q.size(), 2u) << "the picture, then its tinted copy";
        EXPECT_EQ(q[0].dwColor & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_LE(q[1].dwColor & 0xFF, 3u) << "g = the time left below 1 s";
        EXPECT_TRUE(PassQuads(s, *k.c, 0).empty()) << "no world in pass 0 while the splash shows";

        // 0.5 s left: grey 0.5 over the white picture reads back as mid grey.
        k.World()->ActivateSplashCutscene(0.5f, L">textures\\white.tga");
        q = PassQuads(s, *k.c, 2);
        ASSERT_EQ(q.size(), 2u);
        EXPECT_NEAR(static_cast<int>(q[1].dwColor & 0xFF), 128, 1);
        s.Draw([&](SR&) { k.c->RenderGraphics(2, 0, nullptr); });
        EXPECT_NEAR(R(s.Pixel(400, 300)), 128, 3);

        // Exactly 0.01 s left: the world view (pass 2 draws no picture).
        k.World()->ActivateSplashCutscene(0.01f, L">textures\\white.tga");
        k.World()->SetRenderAIData(0);
        for (const SQuad& r : PassQuads(s, *k.c, 2))
            EXPECT_FALSE(r.w == 800.0f && r.h == 600.0f) << "no full-view picture";
        // A splash of duration 0 is no splash.
        k.World()->ActivateSplashCutscene(0.0f, L">textures\\white.tga");
        EXPECT_EQ(k.c->RenderGraphics(2, 0, nullptr), Res_Ok);

        // A pending map change with a player: the waiting picture.
        s.GetGraphics()->GetTextureManager()->CreateResource(k.c->hLoadingSplash, L">textures\\white.tga", 0, 3);
        k.c->GetLoadGameFile() = L"maps\\kyr\\level_a";
        q = PassQuads(s, *k.c, 2);
        ASSERT_EQ(q.size(), 1u);
        EXPECT_FLOAT_EQ(q[0].w, 800.0f);
        k.c->GetLoadGameFile().Clear();
    });
}

TEST(ClientView, WorldPassTeleportTargetsAndStreamerGate)
{
    WithLevel([](CClientLevel& k) {
        CHostSystem& s = *k.lpSystem;
        k.c->GetControlledEntityVS().kPosition = k.lpPlayer->GetVS()->kPosition;
        // A jump of 50 m or more: the raw position, the history refilled.
        k.World()->SetPlayerInPreviousFrame(k.vHome + CMath_Vector3(60.0f, 0.0f, 0.0f));
        // The engine's frame without its standard post-processing, so the
        // back buffer shows the world as drawn.
        s.SetUsePostProcessing(0);
        s.Frame();
        s.SetUsePostProcessing(1);
        const CMath_Vector3 d = k.Level()->GetSmoothedPlayerPosition() - k.vHome;
        EXPECT_LT(Magnitude(d), 0.001f) << "20 copies of the new position";
        EXPECT_LT(Magnitude(k.World()->GetPlayerInPreviousFrame() - k.vHome), 0.001f);
        // The world was drawn: the screen centre is not the clear colour.
        EXPECT_NE(s.Pixel(400, 300) & 0xFFFFFF, 0u);
        EXPECT_FLOAT_EQ(k.World()->GetCamera()->GetFarDistance(), 500.0f);
        const CMath_Vector4 vLight = k.World()->GetLightPosition();
        EXPECT_NEAR(vLight.y, k.vHome.y + 5.0f, 0.01f);
        EXPECT_FLOAT_EQ(vLight.w, 10.0f);

        // The streamer gate. A queued request counts in its queue and in the
        // streamed list: 50 give 100 outstanding buffers, 51 give 102.
        CSys_Streamer* lpStreamer = k.c->GetStreamer();
        ASSERT_NE(lpStreamer, nullptr);
        lpStreamer->SetPause(1);
        auto Outstanding = [&] {
            unsigned long n = lpStreamer->GetNumBuffersInStreamedList();
            for (unsigned long q = 0; q < CSys_Streamer::NumQueues; ++q)
                n += lpStreamer->GetNumBuffersInPriorityList(q);
            return n;
        };
        // Setting the flag ticks the world once, which may queue requests.
        k.World()->SetBlockUntilStreamerIsFinished(1);
        int iTag = 0;
        for (int i = 0; Outstanding() < 100 && i < 200; ++i)
            lpStreamer->StreamBuffer((L"gate\\missing_" + std::to_wstring(i) + L".dds").c_str(), 0, nullptr, &iTag);
        ASSERT_EQ(Outstanding(), 100u);
        k.c->RenderGraphics(2, 0, nullptr);
        EXPECT_EQ(k.World()->GetBlockUntilStreamerIsFinished(), 0) << "100 outstanding: the flag is cleared";
        k.World()->SetBlockUntilStreamerIsFinished(1);
        lpStreamer->StreamBuffer(L"gate\\missing_last.dds", 0, nullptr, &iTag);
        EXPECT_GT(Outstanding(), 100u);
        s.Sprites()->Clear();
        k.c->RenderGraphics(2, 0, nullptr);
        EXPECT_EQ(k.World()->GetBlockUntilStreamerIsFinished(), 1) << "more than 100: nothing this pass";
        EXPECT_EQ(s.Sprites()->GetVertices().GetNumItems(), 0u);
        lpStreamer->CancelRequests(&iTag);
        lpStreamer->SetPause(0);
        k.World()->SetBlockUntilStreamerIsFinished(0);
    });
}

// With the engine's post-processing on, as the game runs it (three passes,
// the chain after pass 0): the world lands in scene target 0 and the chain's
// result in target 1 holds it. The back buffer shows it only after the final
// pass that the in-game scene draws with the default post-processing
// material; drawn here the same way, it reads the world back.
TEST(ClientView, WithPostProcessingTheWorldReachesTheChainAndTheFinalPass)
{
    WithLevel([](CClientLevel& k) {
        CHostSystem& s = *k.lpSystem;
        CGraphics_System* g = s.GetGraphics();
        CEngine_PostProcessor* lpPost = s.GetPostProcessor();
        ASSERT_NE(lpPost, nullptr);
        ASSERT_GT(lpPost->GetNumRT(), 4u);
        TResourceManager<CGraphics_Material>::THandleR hFinal;
        g->GetMaterialManager()->CreateResource(hFinal, L">materials\\kyr\\postprocessing\\default.material", 0, 3);
        k.c->GetControlledEntityVS().kPosition = k.lpPlayer->GetVS()->kPosition;
        s.SetGraphicsRenderingPass(3);
        s.SetGraphicsRenderingPassFlags(0, 1);
        s.SetUsePostProcessing(1);
        // The material streams in: frames until it has its shaders (at most 10 s).
        for (int i = 0; i < 200 && !(static_cast<CGraphics_Material*>(hFinal) && hFinal->GetPS()); ++i)
        {
            s.Frame();
            Sleep(50);
        }
        CGraphics_Material* lpFinal = hFinal;
        ASSERT_TRUE(lpFinal && lpFinal->GetPS());
        s.Frame();
        IDirect3DDevice9* d = g->GetDevice();
        auto Near = [](DWORD a, DWORD b) {
            for (int i = 0; i < 24; i += 8)
                if (std::abs(static_cast<int>((a >> i) & 0xFF) - static_cast<int>((b >> i) & 0xFF)) > 8)
                    return false;
            return true;
        };
        const DWORD dwWorld = frame_test::ReadSurfacePixel(d, lpPost->GetRT(0)->GetSurface(), 400, 300);
        EXPECT_NE(dwWorld, 0u) << "the world in target 0";
        const DWORD dwChain = frame_test::ReadSurfacePixel(d, lpPost->GetRT(1)->GetSurface(), 400, 300);
        EXPECT_TRUE(Near(dwChain, dwWorld)) << std::hex << dwChain << " " << dwWorld;
        // The final pass: colour 1 black, colour 2 white, the gamma 2.2.
        const CMath_Vector4 kGamma(2.2f, 2.2f, 2.2f, 2.2f);
        g->Clear(0);
        ASSERT_EQ(g->BeginScene(), Res_Ok);
        lpPost->Render(lpFinal, 0.0f, CMath_Color(0.0f, 0.0f, 0.0f), CMath_Color(1.0f, 1.0f, 1.0f), &kGamma, 1);
        g->EndScene();
        g->Present();
        EXPECT_TRUE(Near(s.Pixel(400, 300), dwChain)) << std::hex << s.Pixel(400, 300) << " " << dwChain;
        s.SetGraphicsRenderingPass(1);
    });
}

TEST(ClientView, SceneTargetsTakeTheOpaqueFogColour)
{
    RunClient(320, 240, [](CHostSystem& s, CHostScene&) {
        CEngine_PostProcessor kPost;
        ASSERT_EQ(kPost.Create(s.GetGraphics()), Res_Ok);
        const float kFog[3] = {0.5f, 0.25f, 1.2f};
        EXPECT_EQ(KyrClient_FillSceneTargets(&kPost, s.GetGraphics(), kFog), 0) << "no targets yet";
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(kPost.AddRT(CEngine_PostProcessor::Size_Fixed, 16, 16, 0), Res_Ok);
        ASSERT_EQ(KyrClient_FillSceneTargets(&kPost, s.GetGraphics(), kFog), 1);
        IDirect3DDevice9* d = s.GetGraphics()->GetDevice();
        const DWORD kExpected[5] = {0x8040FF, 0x8040FF, 0x000000, 0x808080, 0x000000};
        for (DWORD i = 0; i < 5; ++i)
            if (i != 2)
                EXPECT_EQ(frame_test::ReadSurfacePixel(d, kPost.GetRT(i)->GetSurface(), 3, 3), kExpected[i]) << i;
        kPost.Destroy();
    });
}

TEST(ClientCameraOnLevel, FollowCameraIgnoresCreaturesAndLooksAhead)
{
    WithLevel([](CClientLevel& k) {
        const CMath_Vector3 P = k.vHome;
        k.c->fCameraDistance = 14.5f;
        k.c->fCurrentCameraDistance = 10.0f;
        k.World()->GetCamera()->LookAt(P + CMath_Vector3(0.0f, 5.0f, -10.0f), P);
        const KyrClient_CameraRig r = KyrClient_FollowRig(k.World()->GetCamera()->GetFront(), 14.5f);
        // A creature on the camera's ray, 4 m behind the head.
        CKyr_DynamicEntity* lpCreature = SpawnCreature(*k.c, kMarauder, P.x, P.z - 3.0f);
        ASSERT_NE(lpCreature, nullptr);
        ASSERT_EQ(k.c->_PlaceCamera(P), Res_Ok);
        EXPECT_NEAR(k.c->fTargetCameraDistance, 11.853f, 0.01f) << "creatures do not pull the camera in";
        CGraphics_Camera* lpCamera = k.World()->GetCamera();
        lpCamera->SetupCamera();
        const CMath_Vector3 vEye = P + CMath_Vector3(0.0f, 1.5f, 0.0f) + r.vDir * 10.0f;
        EXPECT_LT(Magnitude(lpCamera->GetPosition() - vEye), 0.01f) << "the eye uses the current distance";
        // The look point 2 m ahead of the head at the nearest zoom.
        const CMath_Vector3 vAhead = P + CMath_Vector3(0.0f, 1.5f, 2.0f);
        const CMath_Vector3 f = Normalize(vAhead - vEye);
        EXPECT_GT(DotProduct(f, lpCamera->GetFront()), 0.9999f);

        // Neither first person nor locked: only the far distance.
        k.World()->SetCameraLockOnPlayer(0);
        k.c->fTargetCameraDistance = 7.0f;
        lpCamera->SetFarDistance(100.0f);
        k.c->_PlaceCamera(P);
        EXPECT_FLOAT_EQ(k.c->fTargetCameraDistance, 7.0f);
        EXPECT_FLOAT_EQ(lpCamera->GetFarDistance(), 500.0f);
        // First person keeps the target distance too.
        k.World()->SetFirstPersonView(1);
        k.c->_PlaceCamera(P);
        EXPECT_FLOAT_EQ(k.c->fTargetCameraDistance, 7.0f);
        k.World()->SetFirstPersonView(0);
    });
}

TEST(ClientDebugOverlay, LinesInOrderAndTheStopWithoutCreatureData)
{
    WithLevel([](CClientLevel& k) {
        k.c->fAttackCooldown = 0.5f;
        k.c->fDeathTime = 2.0f;
        std::vector<KyrClient_OverlayLine> kLines;
        EXPECT_EQ(k.c->_BuildDebugOverlay(kLines), 1);
        EXPECT_EQ(Texts(kLines),
                  (std::vector<std::wstring>{L"fWeaponCooldown: 0.500000 sec", L"fDeathTime: 2.000000 s"}));
        EXPECT_FLOAT_EQ(kLines[1].x, 240.0f);
        EXPECT_FLOAT_EQ(kLines[1].y, 220.0f);

        // With the helpers and a tracker: five memory lines, then the player.
        k.c->SetShowHelpers(1);
        CDataBase_CreatureData* lpData = k.lpPlayer->GetCreatureData();
        lpData->iHealth = 7;
        lpData->iHealthMax = 9;
        lpData->iMana = 3;
        lpData->iManaMax = 4;
        k.c->kPathPoints.Reset();
        *k.c->kPathPoints.Add() = CMath_Vector3(1.0f, 2.0f, 3.5f);
        CSys_MemoryManager* lpOld = MM;
        CSys_MemoryManager kTracker;
        MM = &kTracker;
        kLines.clear();
        k.c->_BuildDebugOverlay(kLines);
        MM = lpOld;
        ASSERT_EQ(kLines.size(), 12u);
        EXPECT_EQ(kLines[2].kText, L"System: 0 mb");
        EXPECT_FLOAT_EQ(kLines[5].y, 260.0f);
        EXPECT_EQ(kLines[6].kText.rfind(L"Allocated: ", 0), 0u);
        EXPECT_FLOAT_EQ(kLines[6].y, 300.0f);
        EXPECT_EQ(kLines[7].kText, L"Health: 7/9");
        EXPECT_FLOAT_EQ(kLines[7].y, 320.0f);
        EXPECT_EQ(kLines[8].kText, L"Mana: 3/4");
        EXPECT_FLOAT_EQ(kLines[9].y, 380.0f);
        EXPECT_EQ(kLines[9].kText.rfind(L"Position: ", 0), 0u);
        EXPECT_EQ(kLines[10].kText, L"num handles = 0/1, pending = 0");
        EXPECT_FLOAT_EQ(kLines[10].x, 840.0f);
        EXPECT_EQ(kLines[11].kText, L"0: 1.00 2.00 3.50");
        EXPECT_FLOAT_EQ(kLines[11].y, 120.0f);

        // Without a tracker health starts at 200; without creature data the
        // overlay stops after the memory part.
        MM = nullptr;
        kLines.clear();
        k.c->_BuildDebugOverlay(kLines);
        EXPECT_FLOAT_EQ(kLines[2].y, 200.0f);
        EXPECT_EQ(kLines[2].kText, L"Health: 7/9");
        auto* lpNode = k.lpPlayer->lpCreature;
        k.lpPlayer->lpCreature = nullptr;
        kLines.clear();
        EXPECT_EQ(k.c->_BuildDebugOverlay(kLines), 0);
        EXPECT_EQ(kLines.size(), 2u);
        // Drawn in a frame it closes the font: a second draw works the same.
        k.World()->SetRenderAIData(1);
        k.lpSystem->Draw([&](SR&) { k.c->RenderGraphics(2, 0, nullptr); });
        k.lpSystem->Draw([&](SR&) { k.c->RenderGraphics(2, 0, nullptr); });
        k.lpPlayer->lpCreature = lpNode;
        MM = lpOld;
        k.World()->SetRenderAIData(0);
    });
}

TEST(ClientDebugOverlay, PathLinesDropTheReachedNode)
{
    WithLevel([](CClientLevel& k) {
        CKyr_AISystem* lpAI = k.World()->GetAISystem();
        ASSERT_GT(lpAI->GetNumVertices(), 2u);
        k.c->GetControlledEntityVS().kPosition = k.lpPlayer->GetVS()->kPosition;
        k.lpSystem->Frame(); // the scene record gets its camera
        // Node 0 lies where the player stands, so it goes; node 1 stays.
        k.lpPlayer->UpdatePosition(lpAI->GetVertexPosition(0), 1);
        k.c->kPathHandle.Destroy();
        *k.c->kPathHandle.kNodes.Add() = 0;
        *k.c->kPathHandle.kNodes.Add() = 1;
        *k.c->kPathHandle.kNodes.Add() = 0xFFFFFFFF;
        *k.c->kPathHandle.kNodes.Add() = 2;
        k.c->kPathPoints.Reset();
        *k.c->kPathPoints.Add() = k.vHome;
        *k.c->kPathPoints.Add() = k.vHome + CMath_Vector3(3.0f, 0.0f, 0.0f);
        ASSERT_EQ(k.c->_RenderDebugPaths(), Res_Ok);
        ASSERT_EQ(k.c->kPathHandle.GetNumNodes(), 3u);
        EXPECT_EQ(*k.c->kPathHandle.kNodes[0], 1u);
        EXPECT_EQ(k.c->lpLineRenderer->GetNumQueuedVertices(), 0u) << "both colours were drawn";
        // Far from the player the first node stays.
        k.lpPlayer->UpdatePosition(lpAI->GetVertexPosition(1) + CMath_Vector3(0.0f, 0.0f, 5.0f), 1);
        k.c->_RenderDebugPaths();
        EXPECT_EQ(k.c->kPathHandle.GetNumNodes(), 3u);
    });
}
