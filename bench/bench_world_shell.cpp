// The world editor's shell on the play-size sample level (maps\kyr\level_a):
// - SaveToFolder into Z:\dev\shm beside the bare block writer writing the
//   same lines of the seven block files plus one raw write of the heights
//   (a speed ratio, bare time over ours);
// - editinfo.txt saved and loaded for 64 x 64 and 128 x 128 sectors: the
//   time per sector of the larger grid over that of the smaller (linear: 1);
// - the plug-in's _MoveTime beside CKyr_World::MoveTime alone with the same
//   step on the same world (a time ratio; the overhead is what passes 1).
// Best of three rounds. The machine is shared: figures are noisy.
#include "bench_clock.h"

#include "kyr_test_pluginhost.h"
#include "plugin_world.h"

#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_init.h"
#include "ulmex_kyr_terrain_worldinitdata.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// CreateDirectoryW makes only the last folder of a path, so the parent of this one must exist
// before the bench runs.
const wchar_t* const Target = L"Z:\\dev\\shm\\kyr_bench_world_shell";
// The order matters: SaveBeside pairs these names by index with its table of owners, so a name
// added or moved here needs the same change there.
const wchar_t* const BlockFiles[] = {L"mapinfo.txt", L"environment.txt", L"level.terrain_data", L"level.terrain_chunks",
                                     L"level.ai",    L"level.rivers",    L"level.level_data"};

// Reads until GetLine returns anything but Res_Ok. A file that fails to load gives an empty
// vector, which the caller can't tell from an empty file.
std::vector<std::wstring> Lines(const std::wstring& kPath)
{
    std::vector<std::wstring> k;
    CFile_Parser kParser;
    if (kParser.Load(kPath.c_str(), 0) != Res_Ok)
        return k;
    wchar_t sz[Parser_LineSize];
    while (kParser.GetLine(sz, Parser_LineSize) == Res_Ok)
        k.push_back(sz);
    return k;
}

// Returns the best time in seconds. The bare_ prefix keeps these files apart from the ones
// SaveToFolder wrote in the same folder.
double BareSave(const std::vector<std::vector<std::wstring>>& kFiles, const TMatrix<float>& kHeights)
{
    return BestTime(3, [&]() {
        for (size_t f = 0; f < kFiles.size(); ++f)
        {
            CFile_Saver kSaver;
            kSaver.Save((std::wstring(Target) + L"\\bare_" + BlockFiles[f]).c_str(), 0);
            // The line goes in as an argument to %s and not as the format itself, so a percent
            // sign in the level's text is written as it stands.
            for (const std::wstring& kLine : kFiles[f])
                kSaver.Write(0, L"%s", kLine.c_str());
            kSaver.Close();
        }
        HANDLE h = CreateFileW((std::wstring(Target) + L"\\bare.terrain_height").c_str(), GENERIC_WRITE, 0, nullptr,
                               CREATE_ALWAYS, 0, nullptr);
        DWORD dw = 0;
        // The write takes the whole matrix from its first element as one contiguous run of 4-byte
        // floats: 512 x 512 heights would be 1,048,576 bytes.
        const float* p = kHeights.GetData(0, 0);
        WriteFile(h, p, static_cast<DWORD>(4 * kHeights.GetWidth() * kHeights.GetHeight()), &dw, nullptr);
        CloseHandle(h);
    });
}

// SaveToFolder has to run first: the bare writer's input is read back from the files it leaves, so
// both sides write the same lines.
void SaveBeside(CPluginSystem& kSystem)
{
    CWorldData& w = kSystem.GetWorld();
    CreateDirectoryW(Target, nullptr);
    const double dOurs = BestTime(3, [&]() { w.SaveToFolder(Target); });
    std::vector<std::vector<std::wstring>> kFiles;
    for (const wchar_t* lpName : BlockFiles)
        kFiles.push_back(Lines(std::wstring(Target) + L"\\" + lpName));
    const double dBare = BareSave(kFiles, w.GetTerrainHeights()->GetHeight());
    std::printf("SaveToFolder %.1f ms, bare writer %.1f ms\n", dOurs * 1e3, dBare * 1e3);
    // Where the time goes: each block file by its owner's writer beside the
    // bare writer on its lines.
    CFile_IOObject* kOwners[] = {w.GetWorldInitData(), w.GetEnvironment(), nullptr,     w.GetTerrain(),
                                 w.GetAISystem(),      w.GetRiverSystem(), w.GetLevel()};
    // A null owner marks level.terrain_data, which the terrain editor writes through its own call.
    // Each owner overwrites its file in place, which is harmless to the comparison because the
    // lines are already in memory.
    for (size_t f = 0; f < kFiles.size(); ++f)
    {
        const std::wstring kPath = std::wstring(Target) + L"\\" + BlockFiles[f];
        const double dOwner = BestTime(3, [&]() {
            if (kOwners[f])
                kOwners[f]->SaveToFile(kPath.c_str());
            else
                w.GetTerrainEditor()->SaveLayerGraphsToFile(kPath.c_str());
        });
        const std::vector<std::vector<std::wstring>> kOne = {kFiles[f]};
        const double dLines = BestTime(3, [&]() {
            CFile_Saver kSaver;
            kSaver.Save((std::wstring(Target) + L"\\bare_one.txt").c_str(), 0);
            for (const std::wstring& kLine : kOne[0])
                kSaver.Write(0, L"%s", kLine.c_str());
            kSaver.Close();
        });
        std::printf("  %-22ls %7.2f ms, bare %7.2f ms\n", BlockFiles[f], dOwner * 1e3, dLines * 1e3);
    }
    // Bare time over ours, so higher is better: 70 ms bare against 100 ms ours prints 0.70.
    std::printf("SaveToFolder beside the bare writer: %.2f (target >= 0.7)\n", dBare / dOurs);
}

// Returns save plus load time in seconds, divided by the n * n sectors, so that grids of different
// sizes can be compared.
double EditInfoPerSector(int n)
{
    const std::wstring kFolder = std::wstring(Target) + L"\\locks_" + std::to_wstring(n);
    CreateDirectoryW(kFolder.c_str(), nullptr);
    const std::wstring kMapInfo = kFolder + L"\\mapinfo.txt";
    {
        // The inner scope ends the saver's life before LoadFromFile opens the same file.
        CFile_Saver k;
        k.Save(kMapInfo.c_str(), 0);
        k.StartBlock();
        k.Write(0, L"addlookuptexelspersquare: 4");
        // With sectors 16 squares wide, a map of 16 * n squares has n sectors a side: n = 64 gives
        // 1,024 squares.
        k.Write(0, L"addmapwidth: %d", 16 * n);
        k.Write(0, L"addmapheight: %d", 16 * n);
        k.Write(0, L"addsectorwidth: 16");
        k.Write(0, L"addsectorheight: 16");
        k.Write(0, L"addsquaresize: 3.0");
        k.EndBlock();
    }
    CKyr_WorldInitData kMap;
    kMap.LoadFromFile(kMapInfo.c_str(), nullptr);
    CKyr_WorldEditInfo kInfo;
    kInfo.Create(&kMap, kFolder.c_str());
    // Marks every third sector, counted row by row: for n = 64, i = 66 is column 2, row 1, and
    // 1,366 of the 4,096 sectors are marked.
    for (int i = 0; i < n * n; i += 3)
        kInfo.MarkForLocking(i % n, i / n);
    const std::wstring kPath = kFolder + L"\\editinfo.txt";
    const double dSave = BestTime(3, [&]() { kInfo.SaveToFile(kPath.c_str()); });
    // A separate object does the loading, from the folder the timed save has just written to, so
    // this must stay after the save.
    CKyr_WorldEditInfo kRead;
    const double dLoad = BestTime(3, [&]() { kRead.Create(&kMap, kFolder.c_str()); });
    long long qwSink = 0;
    const double dBare = BestTime(3, [&]() {
        CFile_Parser kParser;
        kParser.Load(kPath.c_str(), 1);
        wchar_t sz[Parser_LineSize];
        // Tries six block lines per sector, 24,576 for n = 64. A failed read adds nothing to the
        // sum but does not end the loop.
        for (unsigned long i = 0; i < 6ul * n * n; ++i)
            if (kParser.GetBlockLine(sz) == Res_Ok)
                qwSink += sz[0];
    });
    // Printing something that depends on qwSink keeps the parser loop's result in use, so the
    // optimizer can't discard it.
    std::printf("editinfo %d x %d: save %.2f ms, load %.2f ms, bare parser over the file %.2f ms%s\n", n, n,
                dSave * 1e3, dLoad * 1e3, dBare * 1e3, qwSink == 42 ? " " : "");
    return (dSave + dLoad) / (n * n);
}

// Both loops advance the same world in turn, so each round starts from the state the previous one
// left. The smallest time of each side is kept, whichever round it came from.
void MoveTimeBeside(CPluginSystem& kSystem)
{
    CWorldData& w = kSystem.GetWorld();
    const int iTicks = 200;
    double dOurs = 1e9, dWorld = 1e9;
    for (int r = 0; r < 3; ++r)
    {
        double t0 = Now();
        for (int i = 0; i < iTicks; ++i)
            kSystem._MoveTime(0);
        dOurs = std::min(dOurs, Now() - t0);
        t0 = Now();
        // The qualified name calls the base class's MoveTime directly, bypassing virtual dispatch
        // to an override in CWorldData.
        for (int i = 0; i < iTicks; ++i)
            w.CKyr_World::MoveTime(w.GetCamera()->GetPosition(), CPluginSystem::TimeStep, 1);
        dWorld = std::min(dWorld, Now() - t0);
    }
    std::printf("%d ticks: _MoveTime %.2f ms, CKyr_World::MoveTime %.2f ms\n", iTicks, dOurs * 1e3, dWorld * 1e3);
    std::printf("_MoveTime over the world's MoveTime: %.3f (target <= 1.1)\n", dOurs / dWorld);
}
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    {
        CTestPluginHost kHost(800, 600);
        CPluginSystem* lpSystem = new CPluginSystem;
        lpSystem->GetMapFolder() = L"maps\\kyr\\level_a";
        kHost.Boot(lpSystem);
        if (!lpSystem->GetWorld().IsInitialized())
            std::printf("the play-size level did not load\n");
        else
        {
            // Must come before the EditInfoPerSector calls, since it creates the folder in which
            // they make their own subfolders.
            SaveBeside(*lpSystem);
            EditInfoPerSector(32);
            const double d64 = EditInfoPerSector(64), d128 = EditInfoPerSector(128);
            // The larger grid has four times the sectors, so linear cost gives about 1, while cost
            // growing with the square of the sector count would give about 4.
            std::printf("editinfo per sector, 128 x 128 over 64 x 64: %.2f (target <= 1.3)\n", d128 / d64);
            lpSystem->GetWorld().GetCamera()->SetPosition(CMath_Vector3(576.0f, 40.0f, 192.0f));
            MoveTimeBeside(*lpSystem);
        }
        // Reached whether or not the level loaded. The plug-in is shut down through the host
        // before it is deleted, and the enclosing scope destroys the host before DeInitializeCore
        // runs.
        kHost.ShutDown(lpSystem);
        delete lpSystem;
    }
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
