// The client's SaveGame and LoadGame on the play-size level
// (maps\kyr\level_a, map index 0, so loading does not reload the map) with
// 200 and with 400 dynamic entities, each beside a plain loop of the
// level's own SaveDynamicEntityToSaver or LoadDynamicEntityFromParser per
// entity through the bare scrambled writer and reader. Best of five rounds
// each, alternating which goes first. Targets: each <= 1.15 x its loop; 400
// entities <= 2.2 x 200.
#include "bench_clock.h"
#include "bench_engine_boot.h"
#include "bench_save_entities.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_physics_system.h"
#include "ulmex_system.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_init.h"
#include "core_system_streamer.h"

#include "bench_idle_scene.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

namespace
{
// Loading this level with index 0 here and setting the index to 0 again before every timed
// LoadGame keeps a reload of the map out of the load figures.
const wchar_t* const kLevel = L"maps\\kyr\\level_a";
// The save rounds write this file and the next one and the load rounds read them back, so Round
// has to save before it loads. OnCreate deletes both at the end.
const wchar_t* const kOurs = L"save\\kyr\\bench_client_save.savegame";
const wchar_t* const kPlain = L"save\\kyr\\bench_client_save.entities";
const int kRounds = 5;

struct SFigures
{
    // Lowest times so far, in seconds. They start at 1e9 so that the first real timing replaces
    // them through std::min.
    double dSave = 1e9, dSaveLoop = 1e9, dLoad = 1e9, dLoadLoop = 1e9;
};

class CBenchEngine : public CEngine_System
{
public:
    // The client is handed a pointer to this, so OnCreate destroys the client before it calls
    // kPhysics.Destroy.
    CPhysics_System kPhysics;

    Result OnCreate() override
    {
        AddScene(new CBenchIdleScene);
        if (!GetGraphics() || kPhysics.Create(CMath_Vector3(0.0f, -9.81f, 0.0f)) != Res_Ok)
        {
            std::printf("no device or physics: client saves not measured\n");
            PostQuitMessage(0);
            return Res_Ok;
        }
        // CreateDirectoryW makes one level at a time, so the parent comes first. The call fails
        // when the folder exists already, and that result is ignored on purpose.
        CreateDirectoryW(L"save", nullptr);
        CreateDirectoryW(L"save\\kyr", nullptr);
        std::unique_ptr<CKyrClient_Client> c(new CKyrClient_Client);
        c->SetPhysicsSystem(&kPhysics);
        c->SetParent(this);
        InitalizeScene(c.get(), 1);
        if (c->LoadMap(kLevel, 0) == Res_Ok)
            Measure(*c);
        else
            std::printf("the play-size level did not load: client saves not measured\n");
        DeleteFileW(kOurs);
        DeleteFileW(kPlain);
        c.reset();
        kPhysics.Destroy();
        // The whole benchmark runs inside OnCreate. The quit message ends the message loop as soon
        // as the loop gets to it.
        PostQuitMessage(0);
        return Res_Ok;
    }
    Result OnDestroy() override { return Res_Ok; }
    Result OnCustom(unsigned long, unsigned long, void*) override { return Res_Ok; }

    static double SaveLoop(CKyrClient_Client& c)
    {
        CKyr_Level* lpLevel = c.GetWorld()->GetLevel();
        // The clock starts before the saver exists and stops after Close, so opening and finishing
        // the file count toward the loop.
        const double t = Now();
        CFile_Saver kSaver;
        kSaver.Save(kPlain, 1);
        for (unsigned long i = 0; i < lpLevel->GetNumDynamicEntities(); ++i)
        {
            // This word marks the start of each entity; LoadLoop searches for it to know when to
            // call the entity loader.
            kSaver.Write(0, L"adddynamicentity:");
            lpLevel->SaveDynamicEntityToSaver(&kSaver, lpLevel->GetDynamicEntityByIndex(i));
        }
        kSaver.Close();
        return Now() - t;
    }
    static double LoadLoop(CKyrClient_Client& c)
    {
        CKyr_Level* lpLevel = c.GetWorld()->GetLevel();
        const double t = Now();
        // Emptying the level is part of the timed work. It deletes index 0 until the count is
        // zero, so the entities of the previous load do not pile up.
        while (lpLevel->GetNumDynamicEntities())
            lpLevel->DeleteDynamicEntity(0);
        CFile_Parser p;
        p.Load(kPlain, 1);
        p.Scramble();
        wchar_t sz[Parser_LineSize];
        // The prefix is 17 characters long, colon included. Lines that start otherwise are
        // skipped, and the entity loader goes on reading from the same parser.
        while (p.GetLine(sz, Parser_LineSize) == Res_Ok)
            if (std::wcsncmp(sz, L"adddynamicentity:", 17) == 0)
                lpLevel->LoadDynamicEntityFromParser(&p, nullptr, nullptr);
        return Now() - t;
    }
    static double Timed(const std::function<void()>& f)
    {
        const double t = Now();
        f();
        return Now() - t;
    }
    static SFigures Round(CKyrClient_Client& c, unsigned long n)
    {
        SFigures k;
        FillWithMarauders(c, n);
        // This call and the next are not timed. They leave both files in place before the first
        // measured round.
        c.SaveGame(kOurs); // warm-up
        SaveLoop(c);
        for (int r = 0; r < kRounds; ++r)
        {
            // Odd rounds run the loop first and even rounds run SaveGame first. With five rounds,
            // SaveGame leads in rounds 0, 2 and 4.
            if (r % 2)
                k.dSaveLoop = std::min(k.dSaveLoop, SaveLoop(c));
            k.dSave = std::min(k.dSave, Timed([&] { c.SaveGame(kOurs); }));
            if (r % 2 == 0)
                k.dSaveLoop = std::min(k.dSaveLoop, SaveLoop(c));
        }
        for (int r = 0; r < kRounds; ++r)
        {
            if (r % 2)
                k.dLoadLoop = std::min(k.dLoadLoop, LoadLoop(c));
            // Set outside the timed call, so only LoadGame itself is measured.
            c.SetMapIndex(0);
            k.dLoad = std::min(k.dLoad, Timed([&] { c.LoadGame(kOurs); }));
            c.GetWorld()->SetBlockUntilStreamerIsFinished(0);
            if (r % 2 == 0)
                k.dLoadLoop = std::min(k.dLoadLoop, LoadLoop(c));
        }
        std::printf("%lu entities: SaveGame %.2f ms, loop %.2f ms; LoadGame %.2f ms, loop %.2f ms\n", n,
                    k.dSave * 1000.0, k.dSaveLoop * 1000.0, k.dLoad * 1000.0, k.dLoadLoop * 1000.0);
        return k;
    }
    void Measure(CKyrClient_Client& c)
    {
        // The two are initialised from left to right, so 200 runs before 400. Time that grows in
        // step with the count gives a ratio of 2 in the last two lines, and the target of 2.2
        // leaves a tenth for noise.
        const SFigures a = Round(c, 200), b = Round(c, 400);
        std::printf("save 200: SaveGame / loop                %8.2f  (target <= 1.15)\n", a.dSave / a.dSaveLoop);
        std::printf("save 400: SaveGame / loop                %8.2f  (target <= 1.15)\n", b.dSave / b.dSaveLoop);
        std::printf("load 200: LoadGame / loop                %8.2f  (target <= 1.15)\n", a.dLoad / a.dLoadLoop);
        std::printf("load 400: LoadGame / loop                %8.2f  (target <= 1.15)\n", b.dLoad / b.dLoadLoop);
        std::printf("save, 400 beside 200:                    %8.2f  (target <= 2.2)\n", b.dSave / a.dSave);
        std::printf("load, 400 beside 200:                    %8.2f  (target <= 2.2)\n", b.dLoad / a.dLoad);
    }
};
} // namespace

int main()
{
    return BenchRunEngine<CBenchEngine>(L"bench_client_save", 800, 600, "client saves");
}
