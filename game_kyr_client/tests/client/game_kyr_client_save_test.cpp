// Client saves on the small sample level: the generated name, the
// scrambled bytes and the blocks in order, the thumbnail, the name line of a
// given path; the round trip; the map index rule; refused files leave the
// world alone; a failed write keeps the old file; the map change (same map,
// another map, a failed save); the accepted map folders; and a seeded fuzz
// of the reader.
#include "game_kyr_client_savegame.h"
#include "game_kyr_client_test_files.h"
#include "game_kyr_client_test_level.h"

#include "ulmex_postprocessor.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_test_fuzz.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <vector>

using namespace clienttest;

namespace
{
// Gives the name, without its folder, of the matching file written last, or an empty string when
// nothing matches. The time starts at zero, so the first file found is taken, and of two files
// with equal times the one listed later wins.
std::wstring Newest(const wchar_t* lpPattern)
{
    WIN32_FIND_DATAW k;
    HANDLE h = FindFirstFileW(lpPattern, &k);
    std::wstring kName;
    FILETIME t = {};
    if (h == INVALID_HANDLE_VALUE)
        return kName;
    do
        if (CompareFileTime(&k.ftLastWriteTime, &t) >= 0)
        {
            t = k.ftLastWriteTime;
            kName = k.cFileName;
        }
    while (FindNextFileW(h, &k));
    FindClose(h);
    return kName;
}
// Shared by the tests below, each of which writes it before loading it.
const wchar_t* const kSave = L"save\\kyr\\client_test.savegame";
} // namespace

TEST(ClientSave, AGeneratedNameWritesTheBlocksInOrderAndAThumbnail)
{
    WithLevel([&](CClientLevel& k) {
        // A last frame of one colour in the post-processor's target 1.
        CEngine_PostProcessor kPost;
        kPost.Create(k.c->GetGraphics());
        CreateStandardPostprocessorRenderTargets(&kPost, 800, 600);
        // The order matters: the frame is drawn first, then copied from the back buffer into
        // target 1, and only then does the world get the post-processor that SaveGame takes the
        // picture from.
        k.lpSystem->Draw([](CGraphics_SpriteRenderer&) {}, 0xFF3060C0);
        kPost.LoadBackBufferInRenderTarget(1);
        k.World()->SetPostProcessor(&kPost);
        ASSERT_EQ(k.c->SaveGame(nullptr), Res_Ok);
        // The post-processor is local to this lambda, so the world must let go of it before the
        // lambda ends.
        k.World()->SetPostProcessor(nullptr);
        const std::wstring kName = Newest(L"save\\kyr\\savegame_*.savegame");
        // Only the length is compared: 9 characters of prefix, 8 for the date, an underscore, 6
        // for the time and 9 for the extension, 33 in all.
        ASSERT_EQ(kName.size(), std::wstring(L"savegame_ddmmyyyy_hhmmss.savegame").size()) << kName.c_str();
        const std::wstring kPath = L"save\\kyr\\" + kName;
        const std::string kBytes = ReadBytes(kPath);
        ASSERT_GE(kBytes.size(), 2u);
        // A plain UTF-16 text would begin with its byte order mark FF FE; the scrambled file must
        // not.
        EXPECT_EQ(kBytes[0], '\x00');
        EXPECT_EQ(kBytes[1], '\x01');
        const std::wstring t = PlainText(kBytes);
        size_t i = 0;
        for (const wchar_t* lpKey : {L"info:", L"date: ", L"time: ", L"name: ", L"mapfolder: maps\\kyr\\level_small",
                                     L"difficulty: ", L"playerdata:", L"creatures:", L"adddynamicentity:", L"scripts:",
                                     L"world:", L"daytime: ", L"playerposition: ", L"respawn: "})
        {
            // Each search starts at the previous hit, which is what proves the order; a plain
            // search from the start would also accept swapped blocks. After a miss the position
            // stays, so one absent key does not fail the keys behind it.
            const size_t j = t.find(lpKey, i);
            EXPECT_NE(j, std::wstring::npos) << lpKey;
            i = j == std::wstring::npos ? i : j;
        }
        EXPECT_EQ(t.find(L"emitters:"), std::wstring::npos);
        // The thumbnail: 320 x 200, near the frame's colour.
        const std::wstring kJpg = CKyrClient_SaveGameFile::ThumbnailPath(kPath.c_str());
        D3DXIMAGE_INFO kInfo = {};
        ASSERT_TRUE(SUCCEEDED(D3DXGetImageInfoFromFileW(kJpg.c_str(), &kInfo))) << kJpg.c_str();
        EXPECT_EQ(kInfo.ImageFileFormat, D3DXIFF_JPG);
        EXPECT_EQ(kInfo.Width, 320u);
        EXPECT_EQ(kInfo.Height, 200u);
        IDirect3DSurface9* lpSurface = nullptr;
        ASSERT_TRUE(SUCCEEDED(k.c->GetGraphics()->GetDevice()->CreateOffscreenPlainSurface(
            320, 200, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &lpSurface, nullptr)));
        // The surface has the size of the picture and no filter is used, so the pixel read below
        // is the decoded one and not a scaled mix.
        ASSERT_TRUE(SUCCEEDED(D3DXLoadSurfaceFromFileW(lpSurface, nullptr, nullptr, kJpg.c_str(), nullptr,
                                                       D3DX_FILTER_NONE, 0, nullptr)));
        D3DLOCKED_RECT r;
        ASSERT_TRUE(SUCCEEDED(lpSurface->LockRect(&r, nullptr, D3DLOCK_READONLY)));
        // Pitch counts bytes and may exceed 320 * 4, so it is divided by 4 to step in pixels. Row
        // 100, column 160 is the middle of the picture.
        const DWORD c = static_cast<const DWORD*>(r.pBits)[100 * (r.Pitch / 4) + 160];
        lpSurface->UnlockRect();
        lpSurface->Release();
        // JPEG is lossy, so each channel may be off by 12: red 48 may read as 36 to 60.
        EXPECT_NEAR(R(c), 0x30, 12);
        EXPECT_NEAR(G(c), 0x60, 12);
        EXPECT_NEAR(B(c), 0xC0, 12);
        // The generated name changes with the clock, so these files would pile up in the save
        // folder with every run.
        DeleteFileW(kPath.c_str());
        DeleteFileW(kJpg.c_str());
        // A given path: no thumbnail, the path as the name line.
        ASSERT_EQ(k.c->SaveGame(kSave), Res_Ok);
        EXPECT_FALSE(Exists(CKyrClient_SaveGameFile::ThumbnailPath(kSave)));
        EXPECT_NE(PlainText(ReadBytes(kSave)).find(std::wstring(L"name: ") + kSave), std::wstring::npos);
    });
}

TEST(ClientSave, TheRoundTripKeepsTheWorldAndNamesThePlayerByItsFlag)
{
    WithLevel([&](CClientLevel& k) {
        CKyr_DynamicEntity* m = SpawnCreature(*k.c, kMarauder, k.vHome.x + 6.0f, k.vHome.z);
        ASSERT_NE(m, nullptr);
        // A copy, because the load below replaces the entity it is read from.
        const CMath_Vector3 p = k.lpPlayer->GetVS()->kPosition;
        k.lpPlayer->GetCreatureData()->iGold = 4321;
        k.World()->SetCurrentHour(13.5f);
        k.World()->SetCurrentDay(3);
        k.World()->SetCurrentMonth(4);
        k.World()->SetCurrentYear(1580);
        k.World()->SetRespawnPoint(CMath_Vector3(11.0f, 2.0f, 13.0f));
        // Identifiers survive a save and a load while entity pointers do not, so the entities are
        // remembered by identifier.
        std::vector<unsigned long long> kIDs;
        for (unsigned long i = 0; i < k.Level()->GetNumDynamicEntities(); ++i)
            kIDs.push_back(k.Level()->GetDynamicEntityByIndex(i)->GetID());
        ASSERT_EQ(k.c->SaveGame(kSave), Res_Ok);
        // A wrong identifier on purpose: if the load did not set it from the flagged entity, 12345
        // would still be there afterwards.
        k.c->SetControlledEntityID(12345);
        // Emptied so that the count of message 23 below covers this load alone.
        k.lpHost->kMessages.clear();
        ASSERT_EQ(k.c->LoadGame(kSave), Res_Ok);
        // The small level always reloads (its folder is not "level_<letter>"),
        // and its emitters spawn again; the saved entities are all back.
        for (unsigned long long id : kIDs)
            EXPECT_NE(k.Level()->GetDynamicEntityByID(id), nullptr) << id;
        // Looked up again, since the reload has replaced the entity that k.lpPlayer pointed to.
        CKyr_DynamicEntity* q = k.Level()->GetDynamicEntityForLocalPlayer();
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(k.c->GetControlledEntityID(), q->GetID()) << "from the 0x20 flag";
        EXPECT_EQ(q->GetCreatureData()->iGold, 4321);
        EXPECT_FLOAT_EQ(q->GetCreatureData()->fManaUpdateTime, 5.0f);
        // The load puts the player 0.1 above the saved height and leaves x alone.
        EXPECT_NEAR(q->GetVS()->kPosition.y, p.y + 0.1f, 1e-3f);
        EXPECT_NEAR(q->GetVS()->kPosition.x, p.x, 1e-3f);
        EXPECT_NEAR(k.World()->GetCurrentHour(), 13.5f, 1e-3f) << "one tick after the streamer block";
        EXPECT_EQ(k.World()->GetCurrentDay(), 3u);
        EXPECT_EQ(k.World()->GetCurrentYear(), 1580u);
        EXPECT_NEAR(k.World()->GetRespawnPoint().z, 13.0f, 1e-4f);
        // The relay never turns a world message into 23, so this one is the client's own report of
        // a finished load, sent once per load.
        EXPECT_EQ(k.Count(23), 1u);
        EXPECT_EQ(k.World()->GetBlockUntilStreamerIsFinished(), 1);
        EXPECT_FALSE(k.c->hLoadingSplash.IsValid());
        // Without the flag ControlledEntityID stays.
        q->SetFlags(q->GetFlags() & ~static_cast<unsigned long>(CKyr_Entity::Flag_LocalPlayer));
        ASSERT_EQ(k.c->SaveGame(kSave), Res_Ok);
        k.c->SetControlledEntityID(777);
        ASSERT_EQ(k.c->LoadGame(kSave), Res_Ok);
        EXPECT_EQ(k.c->GetControlledEntityID(), 777u);
        // A file without a date in its world block loads with 17 7 1574.
        std::wstring t = PlainText(ReadBytes(kSave));
        // The info block has a date line of its own further up. Searching from "world:" on finds
        // the world's date and leaves the other intact.
        const size_t iDate = t.find(L"date: ", t.find(L"world:"));
        // Four letters replace four, so "date: " becomes the unknown key "xxxx: " and the rest of
        // the text keeps its place.
        t.replace(iDate, 4, L"xxxx");
        WriteBytes(kSave, Scrambled(t));
        ASSERT_EQ(k.c->LoadGame(kSave), Res_Ok);
        // The saved date was day 3, month 4, year 1580, so none of these three values can come
        // from the file or from the world before the load.
        EXPECT_EQ(k.World()->GetCurrentDay(), 17u);
        EXPECT_EQ(k.World()->GetCurrentMonth(), 7u);
        EXPECT_EQ(k.World()->GetCurrentYear(), 1574u);
    });
}

// The file, written through the replacing saver over several output blocks,
// holds exactly the bytes its blocks give in memory; SaveGame's own file
// differs from them only before its name line (the date and time of now);
// and it loads again with every entity.
TEST(ClientSave, TheFileHoldsTheBytesOfItsBlocksAndLoadsAgain)
{
    WithLevel([&](CClientLevel& k) {
        // A grid of 10 by 10 with 2 units between neighbours: number 37 stands at x + 18, z + 6.
        // The crowd is there to make the save large enough for the size check below.
        for (int i = 0; i < 100; ++i)
            ASSERT_NE(SpawnCreature(*k.c, kMarauder, k.vHome.x + 4.0f + (i % 10) * 2.0f, k.vHome.z + (i / 10) * 2.0f),
                      nullptr)
                << i;
        std::vector<unsigned long long> kIDs;
        for (unsigned long i = 0; i < k.Level()->GetNumDynamicEntities(); ++i)
            kIDs.push_back(k.Level()->GetDynamicEntityByIndex(i)->GetID());
        // With a fixed date and time two writes of the same world give the same bytes. The name
        // and the emitter switch match what SaveGame does for this path, which the comparison with
        // its own file relies on.
        SKyrSaveWriteOptions o;
        o.lpName = kSave;
        o.bEmitters = 0;
        o.dwDay = 9;
        o.dwMonth = 10;
        o.dwYear = 2031;
        o.dwHour = 11;
        o.dwMinute = 12;
        o.dwSecond = 13;
        CFile_Parser kMemory;
        CFile_Saver kSaver;
        ASSERT_EQ(kSaver.SaveToMemory(&kMemory, 1), Res_Ok);
        ASSERT_EQ(CKyrClient_SaveGameFile::WriteBlocks(*k.c, kSaver, o), Res_Ok);
        // The memory is read only after the saver has been closed.
        kSaver.Close();
        const std::string kBlocks(reinterpret_cast<const char*>(kMemory.GetData()), kMemory.GetSize());
        // 524288 bytes. A smaller save would never cross from one output block into the next
        // twice, and the comparison would prove little.
        ASSERT_GT(kBlocks.size(), 2u * 256u * 1024u) << "more than two output blocks";

        ASSERT_EQ(CKyrClient_SaveGameFile::Write(*k.c, kSave, o), Res_Ok);
        const std::string kFile = ReadBytes(kSave);
        EXPECT_EQ(kFile.size(), kBlocks.size());
        // Compared inside EXPECT_TRUE so that a difference does not print both files, each over
        // half a megabyte.
        EXPECT_TRUE(kFile == kBlocks) << "the file's bytes differ from the blocks'";

        ASSERT_EQ(k.c->SaveGame(kSave), Res_Ok);
        const std::wstring t = PlainText(ReadBytes(kSave)), e = PlainText(kBlocks);
        // Needed before the next line, since substr throws when find gives npos.
        ASSERT_NE(t.find(L"name: "), std::wstring::npos);
        EXPECT_TRUE(t.substr(t.find(L"name: ")) == e.substr(e.find(L"name: ")));

        ASSERT_EQ(k.c->LoadGame(kSave), Res_Ok);
        for (unsigned long long id : kIDs)
            EXPECT_NE(k.Level()->GetDynamicEntityByID(id), nullptr) << id;
    });
}

TEST(ClientSave, AFolderOfTheLetterPatternSetsTheMapIndex)
{
    // maps\kyr\level_b: a copy of the small level.
    const std::wstring kB = L"maps\\kyr\\level_b";
    // Made before the level starts and kept until after it has ended, so the folder is there for
    // every load in between.
    CLevelCopy kCopy(kB);
    WithLevel([&](CClientLevel& k) {
        ASSERT_EQ(k.c->LoadMap(kB.c_str(), 0), Res_Ok);
        k.World()->SetBlockUntilStreamerIsFinished(0);
        // LoadMap has replaced the level, so a new player is placed and the old pointer
        // overwritten.
        k.lpPlayer = PlacePlayer(*k.c, k.vHome.x, k.vHome.z);
        ASSERT_NE(k.lpPlayer, nullptr);
        ASSERT_EQ(k.c->SaveGame(kSave), Res_Ok);
        // The letter gives the index, a being 0 and b being 1. Setting 0 makes it disagree with
        // level_b, which forces the load to read the map again.
        k.c->SetMapIndex(0);
        ASSERT_EQ(k.c->LoadGame(kSave), Res_Ok);
        EXPECT_EQ(k.c->GetMapIndex(), 1u) << "reloaded and set";
        EXPECT_TRUE(k.World()->IsInitialized());
        EXPECT_NE(k.Level()->GetDynamicEntityForLocalPlayer(), nullptr);
        // Index 1 now matches: no reload (the loading log line does not repeat).
        const size_t nLoads = [&] {
            const std::wstring l = k.lpSystem->LogText();
            size_t c = 0;
            for (size_t i = l.find(L"Loading World"); i != std::wstring::npos; i = l.find(L"Loading World", i + 1))
                ++c;
            return c;
        }();
        ASSERT_EQ(k.c->LoadGame(kSave), Res_Ok);
        const std::wstring l = k.lpSystem->LogText();
        size_t c = 0;
        for (size_t i = l.find(L"Loading World"); i != std::wstring::npos; i = l.find(L"Loading World", i + 1))
            ++c;
        EXPECT_EQ(c, nLoads);
    });
}

TEST(ClientSave, RefusedFilesLeaveTheWorldAsItWas)
{
    WithLevel([&](CClientLevel& k) {
        ASSERT_EQ(k.c->SaveGame(kSave), Res_Ok);
        const std::wstring kGood = PlainText(ReadBytes(kSave));
        // Gives a copy of the good text with the first occurrence replaced. If the text is not
        // found the copy stays good, loads, and fails its case below, so a renamed key in the
        // format does not go unnoticed.
        auto Replace = [&](const wchar_t* a, const wchar_t* b) {
            std::wstring t = kGood;
            const size_t i = t.find(a);
            return i == std::wstring::npos ? t : t.replace(i, std::wcslen(a), b);
        };
        struct SCase
        {
            const char* lpName;
            std::string kBytes;
        };
        std::wstring kPlain = kGood;
        // The same text unscrambled: the byte order mark, then each character with its low byte
        // first, so that 'i' becomes 69 00.
        std::string kPlainBytes("\xFF\xFE", 2);
        for (wchar_t ch : kPlain)
        {
            kPlainBytes += static_cast<char>(ch & 0xFF);
            kPlainBytes += static_cast<char>(ch >> 8);
        }
        // Each text case spoils one thing in a save that would otherwise load, so the refusal can
        // be traced to it. The open block is cut before "scripts:" and ends in a brace that is
        // never closed; "mapfolders:" is an unknown key, so the folder counts as absent.
        const SCase kCases[] = {
            {"plain text", kPlainBytes},
            {"empty", ""},
            {"no creatures block", Scrambled(Replace(L"creatures:", L"monsters:"))},
            {"no info block", Scrambled(Replace(L"info:", L"about:"))},
            {"an open block", Scrambled(kGood.substr(0, kGood.find(L"scripts:")) + L"creatures:\r\n{\r\n")},
            {"absolute folder", Scrambled(Replace(L"mapfolder: maps\\", L"mapfolder: C:\\maps\\"))},
            {"climbing folder", Scrambled(Replace(L"mapfolder: maps\\kyr", L"mapfolder: maps\\..\\..\\kyr"))},
            {"leading separator", Scrambled(Replace(L"mapfolder: maps\\", L"mapfolder: \\maps\\"))},
            {"no folder", Scrambled(Replace(L"mapfolder:", L"mapfolders:"))},
        };
        // Taken before the first attempt; every refusal must leave the same number of entities.
        const unsigned long n = k.Level()->GetNumDynamicEntities();
        EXPECT_EQ(k.c->LoadGame(L"save\\kyr\\no_such_file.savegame"), Res_Error);
        for (const SCase& t : kCases)
        {
            SCOPED_TRACE(t.lpName);
            WriteBytes(kSave, t.kBytes);
            // Emptied for each case, so that a message 23 is blamed on the case that caused it.
            k.lpHost->kMessages.clear();
            EXPECT_EQ(k.c->LoadGame(kSave), Res_Error);
            EXPECT_EQ(k.Level()->GetNumDynamicEntities(), n);
            EXPECT_EQ(k.Count(23), 0u);
        }
        EXPECT_NE(k.lpSystem->LogText().find(L"save not loaded"), std::wstring::npos);
        // The log text is compared to the letter, number included, so a change to that message in
        // LoadGame has to be made here too.
        EXPECT_NE(k.lpSystem->LogText().find(L"CKyrClient_Client::LoadGame 241"), std::wstring::npos);
    });
}

TEST(ClientSave, AFailedWriteKeepsTheOldFileAndStopsTheMapChange)
{
    WithLevel([&](CClientLevel& k) {
        ASSERT_EQ(k.c->SaveGame(kSave), Res_Ok);
        const std::string kOld = ReadBytes(kSave);
        // Makes the world differ from the saved file, so a write that went through would change
        // the bytes compared below.
        k.lpPlayer->GetCreatureData()->iGold = 999;
        // The switch is static and thus not tied to one saver. It is turned off right after the
        // call so that the later saves can succeed.
        CFile_Saver::SetWriteFailureForTests(1);
        EXPECT_EQ(k.c->SaveGame(kSave), Res_Error);
        CFile_Saver::SetWriteFailureForTests(0);
        EXPECT_EQ(ReadBytes(kSave), kOld);
        // The map change: a failed temporary save loads nothing.
        ASSERT_EQ(k.c->SaveGame(CKyrClient_Client::GetTemporarySavePath()), Res_Ok);
        k.lpHost->kMessages.clear();
        k.c->GetLoadGameFile() = SmallLevel();
        CFile_Saver::SetWriteFailureForTests(1);
        k.Tick();
        CFile_Saver::SetWriteFailureForTests(0);
        // The request is cleared on failure as well, so the next tick does not try again.
        EXPECT_TRUE(k.c->GetLoadGameFile().IsClear());
        EXPECT_EQ(k.Count(23), 0u) << "nothing loaded";
        EXPECT_EQ(k.lpPlayer->GetCreatureData()->iGold, 999) << "no rollback";
        EXPECT_NE(k.lpSystem->LogText().find(L"map failed to load"), std::wstring::npos);
    });
}

TEST(ClientSave, AMapChangeOnTheSameMapKeepsTheStateAndAnotherMapTakesOnlyThePlayer)
{
    WithLevel([&](CClientLevel& k) {
        CKyr_DynamicEntity* m = SpawnCreature(*k.c, kMarauder, k.vHome.x + 6.0f, k.vHome.z);
        ASSERT_NE(m, nullptr);
        k.lpPlayer->GetCreatureData()->iGold = 55;
        // The identifier is kept because the pointer is of no use once the tick below has reloaded
        // the level.
        const unsigned long long qwMarauder = m->GetID();
        const unsigned long n = k.Level()->GetNumDynamicEntities();
        // World_LoadMap's message reaches the host as 22, which sets the
        // request; the next tick saves and loads.
        k.World()->SendMessageToParent(21, 0, const_cast<wchar_t*>(SmallLevel()));
        EXPECT_STREQ(k.c->GetLoadGameFile().Get(), SmallLevel());
        k.Tick();
        EXPECT_TRUE(k.c->GetLoadGameFile().IsClear());
        // At least as many, not exactly: the emitters of the reloaded level spawn again on top of
        // the saved entities.
        EXPECT_GE(k.Level()->GetNumDynamicEntities(), n);
        EXPECT_NE(k.Level()->GetDynamicEntityByID(qwMarauder), nullptr);
        // Asked from the client, because k.lpPlayer still points to the player from before the
        // reload.
        ASSERT_NE(k.c->GetPlayer(), nullptr);
        EXPECT_EQ(k.c->GetPlayer()->GetCreatureData()->iGold, 55);
        EXPECT_TRUE(Exists(CKyrClient_Client::GetTemporarySavePath()));

        // Another map (a copy of the small level): only the player comes.
        const std::wstring kOther = L"maps\\kyr\\level_small_copy";
        CLevelCopy kCopy(kOther);
        k.World()->SetRespawnPoint(CMath_Vector3(0, 0, 0));
        k.c->GetLoadGameFile() = kOther.c_str();
        k.Tick();
        EXPECT_STREQ(k.World()->GetFolder().Get(), kOther.c_str());
        ASSERT_NE(k.c->GetPlayer(), nullptr);
        EXPECT_EQ(k.c->GetPlayer()->GetCreatureData()->iGold, 55);
        // An identifier from the old map must not turn up here: the copy has the same layout, so
        // only the identifier tells the creatures apart.
        EXPECT_EQ(k.Level()->GetDynamicEntityByID(qwMarauder), nullptr) << "the old map's creature stays behind";
    });
}

TEST(ClientSave, TheGamesOwnFoldersAreAcceptedAndOthersRefused)
{
    struct SCase
    {
        const wchar_t* lpFolder;
        int bAccepted;
    };
    // The first part must be "maps" in either case, with something behind it; slashes of both
    // kinds and one at the end are fine. A "..", a drive letter or a leading separator is refused
    // wherever the path would lead. "maps" and "maps\" name no level folder and fail too.
    const SCase kCases[] = {
        {L"maps\\kyr\\level_a", 1},
        {L"MAPS\\Kyr\\Level_A", 1},
        {L"maps\\mymod", 1},
        {L"maps/mymod/", 1},
        {L"maps\\_temp\\level_c", 1},
        {L"maps\\kyr2\\level_a", 1},
        {L"maps\\..\\secret", 0},
        {L"maps\\kyr\\..", 0},
        {L"C:\\maps\\kyr", 0},
        {L"\\maps\\kyr", 0},
        {L"levels\\kyr", 0},
        {L"maps", 0},
        {L"", 0},
        {L"maps\\", 0},
    };
    for (const SCase& t : kCases)
        EXPECT_EQ(CKyrClient_SaveGameFile::IsAcceptedMapFolder(t.lpFolder), t.bAccepted) << t.lpFolder;
    EXPECT_EQ(CKyrClient_SaveGameFile::IsAcceptedMapFolder(nullptr), 0);
    // Day, month, hour, minute and second are padded to two digits, so 5, 6, 2026 gives 05062026.
    // The letter follows "savegame" directly, in the place where SaveGame's generated name has its
    // underscore.
    EXPECT_EQ(CKyrClient_SaveGameFile::MakeFileName(L'q', 5, 6, 2026, 7, 8, 9),
              L"save\\kyr\\savegameq05062026_070809.savegame");
    // Only the last extension is replaced; the dot inside the name stays.
    EXPECT_EQ(CKyrClient_SaveGameFile::ThumbnailPath(L"save\\kyr\\a.b.savegame"), L"save\\kyr\\a.b.jpg");
}

// Property: every input, scrambled or plain, cut or mutated, gives 1 with a
// consistent world (the player's identifier names an entity or is left) or
// 0 with a log line; never a crash.
TEST(ClientSave, FuzzedSavesLoadOrAreRefused)
{
    WithLevel([&](CClientLevel& k) {
        SpawnCreature(*k.c, kMarauder, k.vHome.x + 6.0f, k.vHome.z);
        ASSERT_EQ(k.c->SaveGame(kSave), Res_Ok);
        const std::wstring kGood = PlainText(ReadBytes(kSave));
        std::vector<std::wstring> kSeeds = {kGood};
        // Cut at every block's start.
        for (const wchar_t* lpKey : {L"playerdata:", L"creatures:", L"scripts:", L"world:", L"respawn:"})
            kSeeds.push_back(kGood.substr(0, kGood.find(lpKey)));
        // Pieces that are well formed but out of place, next to values the reader has to cope
        // with: an unknown emitter, too few numbers, a bad guid, nan, negative dates and one very
        // long word.
        const std::vector<std::wstring> kFragments = {L"info:",
                                                      L"creatures:",
                                                      L"adddynamicentity:",
                                                      L"{",
                                                      L"}",
                                                      L"emitter: 99999999 1.0",
                                                      L"playerposition: 1 2",
                                                      L"mapfolder: maps\\kyr\\level_small",
                                                      L"addentity: {zz-not-a-guid}",
                                                      L"daytime: nan",
                                                      L"date: -1 -1 -1",
                                                      std::wstring(2048, L'x')};
        // A fixed seed gives the same draws on every run, so a round reported by its number can be
        // repeated.
        std::mt19937 kRandom(8301);
        int nLoaded = 0, nRefused = 0;
        for (int i = 0; i < 60; ++i)
        {
            std::wstring t = kSeeds[kRandom() % kSeeds.size()];
            const int nEdits = 1 + static_cast<int>(kRandom() % 4);
            // One to four edits. The loop ends early when an erase has emptied the text, because
            // the remainder by t.size() below would divide by zero.
            for (int e = 0; e < nEdits && !t.empty(); ++e)
            {
                const size_t at = kRandom() % t.size();
                switch (kRandom() % 3)
                {
                    case 0: t.insert(at, L"\r\n" + kFragments[kRandom() % kFragments.size()] + L"\r\n"); break;
                    // Removes 0 to 63 characters; erase stops at the end of the text by itself.
                    case 1: t.erase(at, kRandom() % 64); break;
                    // Characters 32 to 121, from the space to 'y'. Braces lie above that range, so
                    // new ones come only from the fragments.
                    default: t[at] = static_cast<wchar_t>(L' ' + kRandom() % 90); break;
                }
            }
            // About one round in eight writes three unscrambled bytes instead: a byte order mark
            // and half a character.
            WriteBytes(kSave, (kRandom() % 8) ? Scrambled(t) : std::string("\xFF\xFE") + "x");
            const Result r = k.c->LoadGame(kSave);
            (r == Res_Ok ? nLoaded : nRefused)++;
            const unsigned long long id = k.c->GetControlledEntityID();
            // Without a flagged player the load leaves the identifier as it was, and it may then
            // name nobody, so only this case is checked.
            if (r == Res_Ok && k.Level()->GetDynamicEntityForLocalPlayer())
            {
                EXPECT_NE(k.Level()->GetDynamicEntityByID(id), nullptr) << i;
            }
            // A round can end without a world. The level is loaded again so that the next round
            // starts from one.
            if (!k.World()->IsInitialized())
            {
                ASSERT_EQ(k.c->LoadMap(SmallLevel(), 0), Res_Ok);
            }
        }
        // If all rounds went the same way, the property would have been tried on one side only.
        EXPECT_GT(nLoaded, 0);
        EXPECT_GT(nRefused, 0);
    });
}
