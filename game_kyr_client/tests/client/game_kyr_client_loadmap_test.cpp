// Map loading on the small sample level: the answer, the world, camera,
// window and music it leaves, the log's checkpoints in order, the released
// splash; a second load; no physics system; missing and damaged folders; a
// paused streamer under a shortened limit; the loading tip's random rule.
#include "game_kyr_client_test_host.h"

#include "ulmex_kyr_test_sampleworld.h"

#include "core_audio_system.h"
#include "core_graphics_camera.h"
#include "core_system_streamer.h"
#include "core_test_sounds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace clienttest;

namespace
{
// The loading music, written once into the run folder when it is missing.
void WriteLoadingMusic()
{
    // One call makes one level, so the parent comes first. The answers are ignored because the
    // folders may exist from an earlier run.
    CreateDirectoryW(L"music", nullptr);
    CreateDirectoryW(L"music\\kyr", nullptr);
    // An existing file is left as it is, whatever its content.
    if (GetFileAttributesW(L"music\\kyr\\elf_funerals_fin.ogg") != INVALID_FILE_ATTRIBUTES)
        return;
    std::ofstream f("music\\kyr\\elf_funerals_fin.ogg", std::ios::binary);
    const std::string kBytes = MakeOgg(4410);
    f.write(kBytes.data(), static_cast<std::streamsize>(kBytes.size()));
}

// The position of the first line from iFrom on that holds the text; -1.
size_t Find(const std::wstring& kLog, const wchar_t* lpText, size_t iFrom) { return kLog.find(lpText, iFrom); }
} // namespace

TEST(ClientLoadMap, TheSmallLevelLoadsWithItsCheckpointsInOrder)
{
    // Has to run before the load, which starts this song.
    WriteLoadingMusic();
    RunClient(1024, 768, [](CHostSystem& s, CHostScene& kHost) {
        CKyrClient_Client* c = kHost.MakeClient();
        // Hidden on purpose: the desktop being visible afterwards then shows that LoadMap turned
        // it on.
        c->GetDesktop()->Hide();
        ASSERT_EQ(c->LoadMap(SmallLevel(), 0), Res_Ok);
        EXPECT_TRUE(c->GetWorld()->IsInitialized());
        EXPECT_FLOAT_EQ(c->GetWorld()->GetCamera()->GetPosition().y, 600.0f);
        EXPECT_TRUE(c->GetDesktop()->IsVisible());
        // The handle is a member of the client, so it has to be released explicitly and would
        // otherwise keep the picture loaded during play.
        EXPECT_FALSE(c->hLoadingSplash.IsValid()) << "the splash is held only while loading";
        EXPECT_EQ(c->GetLoadingCallback()->iValue2, 6);
        EXPECT_GT(c->GetLoadingCallback()->iValue1, 0) << "the world advanced the steps";
        EXPECT_FLOAT_EQ(c->GetWorld()->GetNoControllerMoveTime(), 1.0f);
        EXPECT_EQ(c->GetWorld()->GetStreamer(), s.GetStreamer());
        EXPECT_EQ(c->GetWorld()->GetPhysicsSystem(), &kHost.kPhysics);
        EXPECT_EQ(s.GetScriptSystem()->GetUserData(), static_cast<void*>(&c->kScriptInitData));
        EXPECT_EQ(c->kScriptInitData.lpWorld, c->GetWorld());
        EXPECT_EQ(c->kScriptInitData.lpEnvironment, c->GetWorld()->GetEnvironment());
        EXPECT_EQ(c->kScriptInitData.lpHostData, nullptr);
        // A machine without a sound device may have no audio system, and the load has to succeed
        // there as well.
        if (CAudio_System* lpAudio = s.GetAudio())
        {
            // An ASSERT, because with no songs the index below would wrap round to a huge number.
            ASSERT_GT(lpAudio->GetNumSongs(), 0u);
            wchar_t sz[512] = {};
            lpAudio->GetSongFile(lpAudio->GetNumSongs() - 1, sz, 512);
            EXPECT_NE(std::wstring(sz).find(L"elf_funerals_fin.ogg"), std::wstring::npos);
        }
        const std::wstring kLog = s.LogText();
        const wchar_t* const kOrder[] = {
            L"Client -> Physics Created",
            L"Client -> Loading Screen Loaded",
            L"Client -> World Prepared",
            L"Loading World",
            L"Client -> World Preprocessed",
            L"World -> Loading Items",
            L"Client -> World Created",
            L"World Loaded",
            L"Client -> World Scripts Initialized",
            L"Client -> Audio Started",
            L"map loaded in ",
            L"Streamer Status: ",
            L"Client -> Loading Finished",
        };
        // The position in the log from which the next line is searched. Each search starts at the
        // previous hit, so the lines must come in this order while others may stand between them.
        size_t i = 0;
        for (const wchar_t* lpLine : kOrder)
        {
            const size_t iAt = Find(kLog, lpLine, i);
            // The text is narrowed character by character for the message, which is enough for
            // plain ASCII lines.
            ASSERT_NE(iAt, std::wstring::npos) << std::string(lpLine, lpLine + wcslen(lpLine));
            i = iAt;
        }
        // A second load keeps the physics scene that exists.
        void* lpScene = kHost.kPhysics.GetScene();
        // Loads over a running world without any shutdown in between, as a change of map does.
        ASSERT_EQ(c->LoadMap(SmallLevel(), 1), Res_Ok);
        EXPECT_EQ(static_cast<void*>(kHost.kPhysics.GetScene()), lpScene);
        EXPECT_TRUE(c->GetWorld()->IsInitialized());
        // The host's helpers: the player and creatures around it.
        CKyr_DynamicEntity* lpPlayer = PlacePlayer(*c, 40.0f, 40.0f);
        // The checks that follow use the pointer, so the test must stop here if there is no
        // player.
        ASSERT_NE(lpPlayer, nullptr);
        EXPECT_EQ(c->GetWorld()->GetLevel()->GetDynamicEntityForLocalPlayer(), lpPlayer);
        EXPECT_EQ(c->GetControlledEntityID(), lpPlayer->GetID());
        const std::vector<CKyr_DynamicEntity*> kAround =
            SpawnAround(*c, *lpPlayer, {5.0f, 20.0f},
                        L"gamedata\\kyr\\creatures\\level_a\\monsters\\spiders\\black_widow\\young_a.creature");
        ASSERT_EQ(kAround.size(), 2u);
        ASSERT_TRUE(kAround[0] && kAround[1]);
        // The distances given to SpawnAround are laid out along x: the second creature stands 20
        // from the player.
        EXPECT_NEAR(kAround[1]->GetVS()->kPosition.x - lpPlayer->GetVS()->kPosition.x, 20.0f, 0.01f);
        s.Frame();
    });
}

TEST(ClientLoadMap, WithoutAPhysicsSystemItLogsAndAnswersZero)
{
    RunClient(640, 480, [](CHostSystem& s, CHostScene& kHost) {
        CKyrClient_Client* c = kHost.MakeClient(0);
        EXPECT_EQ(c->LoadMap(SmallLevel(), 0), Res_Error);
        EXPECT_FALSE(c->GetWorld()->IsInitialized());
        EXPECT_NE(s.LogText().find(L"...CKyrClient_Client::failed to initialize physics system"), std::wstring::npos);
        // The load has to give up before it reaches the world, so the first world line must be
        // absent from the log.
        EXPECT_EQ(s.LogText().find(L"Loading World"), std::wstring::npos) << "nothing else ran";
    });
}

TEST(ClientLoadMap, AMissingEmptyOrDamagedFolderAnswersZero)
{
    // Both copies are made before the client runs and live until the end of the test, so the
    // folders exist for all the loads.
    kyrtest::CSampleFolderCopy kDamaged(L"client_damaged", L"level.terrain_height");
    kyrtest::CSampleFolderCopy kNoInfo(L"client_noinfo", L"mapinfo.txt");
    CreateDirectoryW(L"maps\\kyr\\client_empty", nullptr);
    RunClient(640, 480, [&](CHostSystem& s, CHostScene& kHost) {
        CKyrClient_Client* c = kHost.MakeClient();
        // One client tries all four folders in turn, so a failed load also has to leave it fit for
        // the next attempt.
        for (const std::wstring& k : {std::wstring(L"maps\\kyr\\no_such_level"),
                                      std::wstring(L"maps\\kyr\\client_empty"), kDamaged.Folder(), kNoInfo.Folder()})
        {
            EXPECT_EQ(c->LoadMap(k.c_str(), 0), Res_Error) << std::string(k.begin(), k.end());
            EXPECT_FALSE(c->GetWorld()->IsInitialized());
            // The splash is already up when these loads fail, so the failing paths have to let go
            // of it too.
            EXPECT_FALSE(c->hLoadingSplash.IsValid());
        }
        // No world: the tick does nothing and answers 0; the frame still runs.
        EXPECT_EQ(c->MoveTime(0.016f, 1), Res_Error);
        s.Frame();
    });
    // This removes a folder only while it is empty, which it still is because nothing was written
    // there.
    RemoveDirectoryW(L"maps\\kyr\\client_empty");
}

TEST(ClientLoadMap, APausedStreamerIsLeftBehindAfterTheLimit)
{
    // The limit is reached through a reference and shared by all clients in the process, so the
    // old value is kept and put back for the tests that follow.
    const unsigned long dwLimit = CKyrClient_Client::GetStreamerWaitLimit();
    CKyrClient_Client::GetStreamerWaitLimit() = 1000;
    RunClient(640, 480, [](CHostSystem& s, CHostScene& kHost) {
        CKyrClient_Client* c = kHost.MakeClient();
        s.GetStreamer()->SetPause(1);
        // Queued while the streamer is paused, so there is work that cannot finish and the wait
        // has to run into the limit.
        s.GetStreamer()->StreamBuffer(L"textures\\white.tga", 3);
        const unsigned long dwStart = Sys_GetSystemMilliseconds();
        // Running out of time is logged but does not fail the load.
        EXPECT_EQ(c->LoadMap(SmallLevel(), 0), Res_Ok);
        const unsigned long dwTaken = Sys_GetSystemMilliseconds() - dwStart;
        EXPECT_NE(s.LogText().find(L"streamer did not finish in time: "), std::wstring::npos);
        // A wide bound: the limit is 1000, and the rest leaves room for the loading itself on a
        // slow machine.
        EXPECT_LT(dwTaken, 60000u);
        // Resumed before the host is taken down, so the queued work is not left waiting.
        s.GetStreamer()->SetPause(0);
    });
    CKyrClient_Client::GetStreamerWaitLimit() = dwLimit;
}

namespace
{
// The tip the loading tooltip shows: the one whose text has its glyphs.
int ShownTip(CKyrClient_Client& c, CSys_Language& kLanguage)
{
    std::wstring kShown;
    const CGraphics_FormattedText* t = c.GetLoadingTooltip();
    // The tooltip does not tell which tip it holds, so the text is rebuilt from its glyphs and
    // compared with each tip in the language table.
    for (unsigned long i = 0; i < t->GetNumGlyphs(); ++i)
        kShown += static_cast<wchar_t>(t->GetGlyphs()[i].dwCodePoint);
    int iFound = -1;
    for (int i = 0; i < 26; ++i)
    {
        wchar_t szKey[64];
        _snwprintf(szKey, 64, L"game\\game_ex\\loading_tooltip\\%d", i);
        CSys_String* lpText = kLanguage.GetText(szKey);
        // Numbers without a text are skipped, so gaps in the table do no harm.
        if (!lpText)
            continue;
        std::wstring kText;
        // Spaces are dropped on both sides, so it makes no difference which of them the layout
        // turned into glyphs.
        for (const wchar_t* p = lpText->Get(); *p; ++p)
            if (*p != L' ')
                kText += *p;
        std::wstring kGlyphs;
        for (wchar_t ch : kShown)
            if (ch != L' ')
                kGlyphs += ch;
        if (kText == kGlyphs)
            iFound = i;
    }
    // Stays -1 if no tip matches, which callers must rule out before using it as an index.
    return iFound;
}
} // namespace

TEST(ClientLoadMap, TheLoadingTipIsNeverTipFifteen)
{
    RunClient(640, 480, [](CHostSystem&, CHostScene& kHost) {
        CKyrClient_Client* c = kHost.MakeClient();
        for (unsigned s : {1u, 7u, 81u, 1234u})
        {
            // Seeding before each call makes the draw repeatable; four seeds give four different
            // starts.
            srand(s);
            EXPECT_EQ(c->_LoadTooltip(15), Res_Error) << "the answer is always 0";
            const int iTip = ShownTip(*c, kHost.kLanguage);
            // Asked for 15, the client draws another tip from 0 ... 19 instead, so both ends of
            // that range are checked as well as 15 itself.
            EXPECT_GE(iTip, 0);
            EXPECT_LT(iTip, 20);
            EXPECT_NE(iTip, 15);
        }
        srand(5);
        c->_LoadTooltip(3);
        // A number other than 15 is shown as asked, whatever the seed.
        EXPECT_EQ(ShownTip(*c, kHost.kLanguage), 3);
        srand(81);
        int kSeen[26] = {};
        for (int i = 0; i < 1000; ++i)
        {
            // Set before each call so that the 0 checked after it can only come from _LoadTooltip.
            c->SetRenderPaths(1);
            // This value asks for a random tip. Here tip 25 has to turn up, so the draw reaches
            // beyond the 0 ... 19 used in place of 15.
            c->_LoadTooltip(0xFFFFFFFF);
            EXPECT_EQ(c->GetRenderPaths(), 0);
            const int iTip = ShownTip(*c, kHost.kLanguage);
            // An ASSERT, since -1 would make the next line write in front of the array.
            ASSERT_GE(iTip, 0);
            ++kSeen[iTip];
        }
        EXPECT_EQ(kSeen[15], 0);
        EXPECT_GT(kSeen[25], 0);
        EXPECT_EQ(c->kLoadingTooltipData.dwFlags, 2u);
        EXPECT_FLOAT_EQ(c->kLoadingTooltipData.fIndent, 68.0f);
        EXPECT_EQ(c->kLoadingTooltipData.dwIndentLines, 4u);
        EXPECT_FLOAT_EQ(c->GetLoadingTooltip()->GetRect().width, 400.0f);
    });
}
