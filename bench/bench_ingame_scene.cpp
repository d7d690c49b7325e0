// The in-game scene on the play-size level (maps\kyr\level_a, map index 0,
// so a load keeps the map), under the game's own system object:
//  - _SaveGame and _LoadGame with 200 and 400 dynamic entities, beside the
//    bare block writer (SaveReplacing and the same lines taken from the
//    saved file) and the bare reader (Load, Scramble, GetLine over that
//    file); the thumbnail (written after every save) is timed on its own and
//    taken out of the save's figure. Targets: save <= 1.5 x bare, load <= 3
//    x bare, 400 <= 2.2 x 200.
//  - The scene's MoveTime with its windows beside the client's MoveTime
//    alone, 1,000 ticks each after a warm-up, with the share of each zone.
//    Target <= 1.15 (meaningful once the windows are the real ones).
// For the record, the save's item-slot test over every creature record
// alone, and the save ratio without it.
// Best of five rounds, alternating which goes first.
#include "bench_clock.h"
#include "bench_ingame_start.h"
#include "bench_engine_boot.h"
#include "bench_save_entities.h"

#include "game_scene_game.h"
#include "game_system.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"
#include "game_kyr_client_savegame.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_profiler.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
const wchar_t* const kLevel = L"maps\\kyr\\level_a";
const wchar_t* const kOurs = L"save\\kyr\\bench_ingame_scene.savegame";
const wchar_t* const kBare = L"save\\kyr\\bench_ingame_scene.bare";
const int kRounds = 5;
const int kTicks = 1000;

double Timed(const std::function<void()>& f)
{
    const double t = Now();
    f();
    return Now() - t;
}

struct SFigures
{
    double dSave = 1e9, dThumb = 1e9, dBlocks = 1e9, dWriter = 1e9, dLoad = 1e9, dReader = 1e9, dSlots = 1e9;
};

// For the record: what the save's item test costs alone. Every creature
// record holds 1,070 item slots of 336 bytes, each asked whether it is
// empty before anything is written; the bare writer has no records.
unsigned long WalkItemSlots(CKyrClient_Client& c)
{
    unsigned long dwOccupied = 0;
    CKyr_Level* lpLevel = c.GetWorld()->GetLevel();
    for (unsigned long i = 0; i < lpLevel->GetNumDynamicEntities(); ++i)
        if (CKyr_DynamicEntity* e = lpLevel->GetDynamicEntityByIndex(i))
            for (CKyr_DynamicEntity::CreatureNode* n = e->lpCreature; n; n = n->lpNext)
            {
                for (const CDataBase_ItemInstance& k : n->kCreatureData.kItems)
                    dwOccupied += CDataBase_CreatureData::IsOccupied(k) ? 1 : 0;
                for (const CDataBase_ItemInstance& k : n->kCreatureData.kActiveItems)
                    dwOccupied += CDataBase_CreatureData::IsOccupied(k) ? 1 : 0;
            }
    return dwOccupied;
}

class CBenchGame : public CSystem
{
public:
    Result OnCreate() override
    {
        const Result r = CSystem::OnCreate();
        CScene_Game* g = nullptr;
        CKyrClient_Client* lpClient = StartPlayOnLevel(*this, r, kLevel, g);
        CSystemData* d = GetSystemData();
        if (lpClient)
        {
            CKyrClient_Client& c = *lpClient;
            FillWithMarauders(c, 1);
            MeasureFrame(*g, c);
            const SFigures a = Round(*g, c, 200), b = Round(*g, c, 400);
            Report(a, b);
        }
        DeleteFileW(kOurs);
        DeleteFileW(CKyrClient_SaveGameFile::ThumbnailPath(kOurs).c_str());
        DeleteFileW(kBare);
        if (d)
            d->DeleteClient();
        PostQuitMessage(0);
        return Res_Ok;
    }

private:
    // The saved file's plain lines, as the bare writer writes them again.
    static std::vector<std::wstring> Lines(const wchar_t* lpPath)
    {
        std::vector<std::wstring> k;
        CFile_Parser p;
        if (p.Load(lpPath, 1) != Res_Ok)
            return k;
        p.Scramble();
        wchar_t sz[Parser_LineSize];
        while (p.GetLine(sz, Parser_LineSize) == Res_Ok)
            if (sz[0])
                k.push_back(sz);
        return k;
    }
    static void BareWriter(const std::vector<std::wstring>& kLines)
    {
        CFile_Saver s;
        s.SaveReplacing(kBare, 1);
        for (const std::wstring& l : kLines)
            s.Write(0, L"%s", l.c_str());
        s.Close();
    }
    static void BareReader()
    {
        CFile_Parser p;
        p.Load(kOurs, 1);
        p.Scramble();
        wchar_t sz[Parser_LineSize];
        while (p.GetLine(sz, Parser_LineSize) == Res_Ok)
        {
        }
    }
    SFigures Round(CScene_Game& g, CKyrClient_Client& c, unsigned long n)
    {
        SFigures k;
        FillWithMarauders(c, n);
        g._SaveGame(L"bench", kOurs); // warm-up
        const std::vector<std::wstring> kLines = Lines(kOurs);
        for (int r = 0; r < kRounds; ++r)
        {
            if (r % 2)
                k.dWriter = std::min(k.dWriter, Timed([&] { BareWriter(kLines); }));
            k.dSave = std::min(k.dSave, Timed([&] { g._SaveGame(L"bench", kOurs); }));
            k.dThumb = std::min(k.dThumb, Timed([&] {
                CKyrClient_SaveGameFile::WriteThumbnail(GetGraphics(), GetPostProcessor(), kOurs);
            }));
            // The shared file writer alone (blocks, replace), without the
            // scene's log lines and thumbnail.
            k.dBlocks = std::min(k.dBlocks, Timed([&] {
                CKyrClient_SaveGameFile::Write(c, kOurs, CKyrClient_SaveGameFile::OptionsNow(L"bench", 1));
            }));
            if (r % 2 == 0)
                k.dWriter = std::min(k.dWriter, Timed([&] { BareWriter(kLines); }));
            volatile unsigned long dwOccupied = 0;
            k.dSlots = std::min(k.dSlots, Timed([&] { dwOccupied = WalkItemSlots(c); }));
        }
        for (int r = 0; r < kRounds; ++r)
        {
            if (r % 2)
                k.dReader = std::min(k.dReader, Timed(BareReader));
            k.dLoad = std::min(k.dLoad, Timed([&] { g._LoadGame(kOurs); }));
            c.GetWorld()->SetBlockUntilStreamerIsFinished(0);
            if (r % 2 == 0)
                k.dReader = std::min(k.dReader, Timed(BareReader));
        }
        std::printf("%lu entities: _SaveGame %.2f ms (thumbnail %.2f ms, file writer alone %.2f ms), bare writer "
                    "%.2f ms; _LoadGame %.2f ms, bare reader %.2f ms\n",
                    n, k.dSave * 1000.0, k.dThumb * 1000.0, k.dBlocks * 1000.0, k.dWriter * 1000.0, k.dLoad * 1000.0,
                    k.dReader * 1000.0);
        std::printf("%lu entities: the item-slot test alone %.2f ms; (_SaveGame - that) / bare writer %.2f\n", n,
                    k.dSlots * 1000.0, std::max(0.0, SaveOnly(k) - k.dSlots) / k.dWriter);
        return k;
    }
    static double SaveOnly(const SFigures& k) { return std::max(0.0, k.dSave - k.dThumb); }
    static void Report(const SFigures& a, const SFigures& b)
    {
        std::printf("save 200: _SaveGame / bare writer          %8.2f  (target <= 1.5)\n", SaveOnly(a) / a.dWriter);
        std::printf("save 400: _SaveGame / bare writer          %8.2f  (target <= 1.5)\n", SaveOnly(b) / b.dWriter);
        std::printf("load 200: _LoadGame / bare reader          %8.2f  (target <= 3)\n", a.dLoad / a.dReader);
        std::printf("load 400: _LoadGame / bare reader          %8.2f  (target <= 3)\n", b.dLoad / b.dReader);
        std::printf("save, 400 beside 200:                      %8.2f  (target <= 2.2)\n", SaveOnly(b) / SaveOnly(a));
        std::printf("load, 400 beside 200:                      %8.2f  (target <= 2.2)\n", b.dLoad / a.dLoad);
    }
    void MeasureFrame(CScene_Game& g, CKyrClient_Client& c)
    {
        for (int i = 0; i < 100; ++i)
            g.MoveTime(0.016f, 0);
        double dScene = 1e9, dClient = 1e9;
        CSys_ProfilerSystem* p = Sys_GetProfiler();
        for (int r = 0; r < kRounds; ++r)
        {
            const bool bSceneFirst = r % 2 == 0;
            auto Client = [&] { dClient = std::min(dClient, Timed([&] { for (int i = 0; i < kTicks; ++i) c.MoveTime(0.016f, 0); })); };
            if (!bSceneFirst)
                Client();
            p->UpdateZones();
            dScene = std::min(dScene, Timed([&] {
                for (int i = 0; i < kTicks; ++i)
                    g.MoveTime(0.016f, 0);
            }));
            p->UpdateZones();
            if (bSceneFirst)
                Client();
        }
        std::printf("MoveTime, %d ticks: in-game scene %.2f ms, client alone %.2f ms\n", kTicks, dScene * 1000.0,
                    dClient * 1000.0);
        std::printf("in-game MoveTime / client MoveTime          %8.2f  (target <= 1.15; placeholder windows)\n",
                    dScene / dClient);
        double dAll = 0.0;
        const char* const kZones[] = {"GameSteamUpdate", "GameAutosaveUpdate", "GameRemoteLoad", "GameSystemMoveTime",
                                      "GameSystemdataMoveTime", "GamePlayerMove", "GameWindows", "GameSubwindows"};
        CSys_ProfilerSystem::SZoneStatistics s[8] = {};
        for (int i = 0; i < 8; ++i)
        {
            p->GetZoneStatistics(kZones[i], &s[i]);
            dAll += s[i].fTotal;
        }
        for (int i = 0; i < 8; ++i)
            std::printf("  zone %-24s %6.1f %%\n", kZones[i], dAll > 0.0 ? 100.0 * s[i].fTotal / dAll : 0.0);
    }
};
} // namespace

int main() { return BenchRunEngine<CBenchGame>(L"bench_ingame_scene", 800, 600, "the in-game scene"); }
