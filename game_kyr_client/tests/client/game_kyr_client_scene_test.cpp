// The client scene: the record's initial values, Create on the engine (its
// requests, kernings, key table) and with nothing to load, teardown order.
#include "game_kyr_client_test_host.h"

#include <gtest/gtest.h>

#include <string>

using namespace clienttest;

TEST(ClientScene, ConstructionGivesTheRecordsInitialValues)
{
    std::unique_ptr<CKyrClient_Client> lpClient(new CKyrClient_Client);
    CKyrClient_Client& c = *lpClient;
    // The client is its own world's parent from the start; the world's messages reach the relay
    // through this link.
    EXPECT_EQ(c.GetWorld()->GetParent(), static_cast<CSys_NodeObject*>(&c));
    EXPECT_FALSE(c.GetWorld()->IsInitialized());
    EXPECT_EQ(c.GetCommonData(), nullptr);
    EXPECT_EQ(c.GetControlledEntityID(), 0u);
    EXPECT_EQ(c.GetInputLocked(), 0);
    EXPECT_EQ(c.GetMouseOverDesktop(), 0);
    EXPECT_EQ(c.GetLockVerticalCamera(), 1);
    EXPECT_EQ(c.GetShowHelpers(), 0);
    EXPECT_EQ(c.GetCursorBlocked(), 0);
    EXPECT_FLOAT_EQ(c.GetCameraRotationSensitivity().x, 0.01f);
    EXPECT_FLOAT_EQ(c.GetCameraRotationSensitivity().y, 0.01f);
    EXPECT_FLOAT_EQ(c.GetCameraKeyRotationSensitivity().x, 40.0f);
    EXPECT_EQ(c.GetTurboSpeed(), 0);
    EXPECT_EQ(c.GetMapIndex(), 0u);
    EXPECT_TRUE(c.GetLoadGameFile().IsClear());
    EXPECT_FLOAT_EQ(c.GetShadowLowOffset(), 0.0f);
    EXPECT_FLOAT_EQ(c.GetShadowDivider(), 0.5f);
    EXPECT_EQ(c.GetWorldLoading(), 0);
    EXPECT_FLOAT_EQ(c.GetUnlockedCameraMovementSpeed(), 0.25f);
    EXPECT_FLOAT_EQ(c.GetUnlockedCameraRotationSpeed(), 1.0f);
    EXPECT_EQ(c.GetRenderPaths(), 0);
    EXPECT_EQ(c.GetUnlockCameraFreeMovement(), 0);
    EXPECT_FLOAT_EQ(c.fCameraDistance, 20.0f);
    EXPECT_FLOAT_EQ(c.fAttackCooldown, 1.0f);
    // The current and the target distance start out equal, while the separate camera distance is
    // 20.
    EXPECT_FLOAT_EQ(c.fCurrentCameraDistance, 15.0f);
    EXPECT_FLOAT_EQ(c.fTargetCameraDistance, 15.0f);
    EXPECT_NE(c.lpLineRenderer, nullptr);
    EXPECT_EQ(c.kPathPoints.GetGrowStep(), 128u);
    // The view starts on the world's axes, right along x and front along z.
    EXPECT_FLOAT_EQ(c.GetControlledEntityVS().kRight.x, 1.0f);
    EXPECT_FLOAT_EQ(c.GetControlledEntityVS().kFront.z, 1.0f);
    // The setters write the fields and answer 1.
    EXPECT_EQ(c.SetControlledEntityID(0xFFFFFFFF), Res_Ok);
    EXPECT_EQ(c.GetControlledEntityID(), 0xFFFFFFFFu);
    EXPECT_EQ(c.SetShadowDivider(2.0f), Res_Ok);
    EXPECT_FLOAT_EQ(c.GetShadowDivider(), 2.0f);
    EXPECT_EQ(c.InitWorld(), Res_Ok);
    // InitWorld answers Res_Ok without loading a map, so time still has nothing to move.
    EXPECT_EQ(c.MoveTime(0.016f, 1), Res_Error) << "no world: nothing happens, and the answer is 0";
}

namespace
{
// A sound that was not created gives "(none)", so the comparison fails with a readable text
// instead of a null access.
std::wstring Name(CAudio_Sound* lpSound) { return lpSound ? lpSound->GetName() : L"(none)"; }
} // namespace

TEST(ClientScene, CreateRequestsItsResourcesAndSetsUpTheKeys)
{
    RunClient(800, 600, [](CHostSystem&, CHostScene& kHost) {
        CKyrClient_Client* c = kHost.MakeClient();
        EXPECT_EQ(c->GetParent(), static_cast<CSys_NodeObject*>(&kHost));
        // Textures: the particle atlas with flags 1024, the cursors with 32.
        EXPECT_TRUE(c->hWhiteTexture.IsValid());
        EXPECT_TRUE(c->hGuiTexture.IsValid());
        EXPECT_TRUE(c->hSkyTexture.IsValid());
        EXPECT_TRUE(c->hAuraTexture.IsValid());
        // The atlas may be absent and is then passed over, while every cursor is required below.
        if (c->hParticleAtlas.GetHandle())
        {
            EXPECT_EQ(c->hParticleAtlas.GetHandle()->GetFlags(), 1024u);
        }
        for (auto& h : c->hCursors)
        {
            ASSERT_NE(h.GetHandle(), nullptr);
            EXPECT_EQ(h.GetHandle()->GetFlags(), 32u);
        }
        // Fonts: one minion_13 for handles 0 and 3, one minion_14 for 1 and 2,
        // whose last kerning (-1) stays.
        ASSERT_TRUE(c->hFonts[0].IsValid() && c->hFonts[1].IsValid());
        // The casts compare the font objects behind the handles. Handles that share an object
        // share its kerning too, so a value set through one is seen through the other, and the
        // last one set counts.
        EXPECT_EQ(static_cast<CGraphics_Font*>(c->hFonts[0]), static_cast<CGraphics_Font*>(c->hFonts[3]));
        EXPECT_EQ(static_cast<CGraphics_Font*>(c->hFonts[1]), static_cast<CGraphics_Font*>(c->hFonts[2]));
        EXPECT_EQ(c->hFonts[1]->GetKerning(), -1);
        EXPECT_EQ(c->hFonts[0]->GetKerning(), -2) << "the loading tip's layout";
        // Sounds in their order, with the gap at "q".
        if (c->GetAudio())
        {
            EXPECT_EQ(Name(c->lpConversationClick), L"sounds\\kyr\\gui\\conversation_click.wav");
            EXPECT_EQ(Name(c->lpDirtSteps[0]), L"sounds\\kyr\\walk\\dirt\\step_dirt_a.wav");
            EXPECT_EQ(Name(c->lpDirtSteps[15]), L"sounds\\kyr\\walk\\dirt\\step_dirt_p.wav");
            EXPECT_EQ(Name(c->lpGrassSteps[15]), L"sounds\\kyr\\walk\\grass\\step_grass_p.wav");
            // The letter normally follows from the index, 0 being a and 15 being p. There is no q,
            // so from 16 on it is one further: 16 gives r, 18 gives t and 20 gives v. A loop that
            // counted straight through the alphabet would ask for the wrong files.
            EXPECT_EQ(Name(c->lpGrassSteps[16]), L"sounds\\kyr\\walk\\grass\\step_grass_r.wav");
            EXPECT_EQ(Name(c->lpGrassSteps[20]), L"sounds\\kyr\\walk\\grass\\step_grass_v.wav");
            EXPECT_EQ(Name(c->lpGravelSteps[18]), L"sounds\\kyr\\walk\\gravel\\step_gravel_t.wav");
            EXPECT_EQ(Name(c->lpStoneSteps[11]), L"sounds\\kyr\\walk\\stone\\step_stone_l.wav");
        }
        // Titles, the callback, the keys.
        ASSERT_NE(c->lpLoadingTitle, nullptr);
        EXPECT_STREQ(c->lpLoadingTitle->Get(), L"Loading the world, please wait...");
        ASSERT_NE(c->lpKeyConfigurationTitle, nullptr);
        // The callback is a plain function pointer, so it carries the client beside it to find its
        // way back to the object.
        EXPECT_EQ(c->GetLoadingCallback()->lpReportFunction, &CKyrClient_Client::ReportLoadingProgress);
        EXPECT_EQ(c->GetLoadingCallback()->lpClient, c);
        EXPECT_EQ(c->kActionNames.GetNumItems(), 51u);
        EXPECT_EQ(c->GetKeyTable()->GetKeyAlias(0, 0, 87), 0u);
        EXPECT_GT(c->GetLoadingTooltip()->GetNumGlyphs(), 0u) << "a tip is laid out";
        EXPECT_EQ(c->GetRenderPaths(), 0);
    });
}

TEST(ClientScene, CreateWithNothingToLoadStillSucceedsAndDraws)
{
    RunClient(800, 600, [](CHostSystem& s, CHostScene& kHost) {
        // Create in an empty working folder: every request fails.
        wchar_t szRun[MAX_PATH], szEmpty[MAX_PATH];
        // The working folder belongs to the whole process, so it is remembered here and put back
        // as soon as the client exists.
        GetCurrentDirectoryW(MAX_PATH, szRun);
        GetTempPathW(MAX_PATH, szEmpty);
        // GetTempPathW ends its result with a backslash, so the name is simply appended. The
        // process identifier keeps two runs at the same time apart.
        const std::wstring kEmpty =
            std::wstring(szEmpty) + L"kyr_client_empty_" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(kEmpty.c_str(), nullptr);
        SetCurrentDirectoryW(kEmpty.c_str());
        CKyrClient_Client* c = kHost.MakeClient();
        // Restored before the removal, because Windows does not remove a folder that is a
        // process's working folder, and before the assertion, so that a failure does not leave the
        // process in it.
        SetCurrentDirectoryW(szRun);
        RemoveDirectoryW(kEmpty.c_str());
        ASSERT_NE(c, nullptr);
        EXPECT_FALSE(c->hGuiTexture.IsValid());
        EXPECT_FALSE(c->hFonts[0].IsValid());
        // The action names and the key table are the same as with all resources present, so
        // neither depends on a file in the working folder.
        EXPECT_EQ(c->kActionNames.GetNumItems(), 51u);
        EXPECT_EQ(c->GetKeyTable()->GetKeyAlias(0, 0, 87), 0u);
        // Drawing what it can: nothing breaks.
        c->GetLoadingCallback()->Begin();
        c->GetLoadingCallback()->Write(L"%s", L"status");
        c->GetLoadingCallback()->iValue2 = 6;
        // The keyboard and the interior are drawn inside a frame that Draw provides; the full
        // loading screen is called outside of it.
        s.Draw([&](CGraphics_SpriteRenderer&) {
            EXPECT_EQ(c->GetKeyboardRenderer()->Render(10.0f, 10.0f), Res_Ok);
            EXPECT_EQ(c->RenderLoadingScreenInterior(c->GetLoadingCallback()), Res_Ok);
        });
        EXPECT_EQ(c->RenderLoadingScreen(c->GetLoadingCallback()), Res_Ok);
        c->GetLoadingCallback()->End();
        // An ordinary frame after End, to see that the client also runs on without its resources.
        s.Frame();
    });
}
