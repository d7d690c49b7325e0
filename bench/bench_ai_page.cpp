// The world editor's "AI System" page on the play-size sample level
// (maps\kyr\level_a):
// - "Add Nodes To Current Sectors" in eight sectors (each from empty AI data)
//   beside the same 288 terrain queries, rays and AddNode calls made
//   directly (direct over ours);
// - RefreshGrid_AI over 500 creature files of a scratch working folder
//   beside loading the same files through the creature manager and writing
//   the same cells through the bare spreadsheet layer (bare over ours);
// - 1,000,000 zone picks beside a plain weighted choice over a prebuilt
//   table of whole paths (plain over ours).
// Best of three rounds (the creature table: of five rounds taking turns with
// the bare side). The machine is shared: figures are noisy.
#include "bench_clock.h"

#include "kyr_test_pluginhost.h"
#include "plugin_world.h"

#include "core_graphics_camera.h"
#include "core_system_init.h"
#include "spreadsheet_workbook.h"
#include "ulmex_kyr_aisystem.h"
#include "ulmex_kyr_database_creaturemanager.h"
#include "ulmex_kyr_terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace
{
// Five rounds of each side taking turns, alternating which goes first; each
// keeps its best, so that a busy spell of the machine slows both alike.
template <class A, class B> void BestOfTurns(A kOurs, B kPeer, double& dOurs, double& dPeer)
{
    // Even rounds run ours first and odd rounds the peer first, so the order is O P, P O, O P, P
    // O, O P. Each result is only ever lowered, so the caller must pass both in holding a large
    // number (Table uses 1e9).
    for (int r = 0; r < 5; ++r)
    {
        if (r % 2)
            dPeer = std::min(dPeer, BestTime(1, kPeer));
        dOurs = std::min(dOurs, BestTime(1, kOurs));
        if (r % 2 == 0)
            dPeer = std::min(dPeer, BestTime(1, kPeer));
    }
}

// The two lists run in parallel: list i holds the links of node i. They must be emptied together,
// or old links would be read as those of the new nodes.
void ClearNodes(CWorldData& w)
{
    w.GetAISystem()->GetNodes().DeleteAll();
    w.GetAISystem()->GetNeighbourLists().DeleteAll();
}

// Both sides clear the nodes once per sector inside the timed part, so that cost weighs on them
// alike and AddNode only meets nodes of the sector being filled.
void Placement(CPluginSystem& s)
{
    CWorldData& w = s.GetWorld();
    CKyr_WorldInitData* d = w.GetWorldInitData();
    CKyr_AISystemEditor* e = w.GetAISystemEditor();
    // Eight sectors along the map's middle row, each from empty AI data.
    const int r = static_cast<int>(d->GetNumSectorsPerMapHeight() / 2);
    // A map narrower than eight sectors is measured over its full width; the direct side uses the
    // same n, so the ratio still holds.
    const int n =
        static_cast<int>(d->GetNumSectorsPerMapWidth()) < 8 ? static_cast<int>(d->GetNumSectorsPerMapWidth()) : 8;
    const float sx = d->GetSectorFloatWidth(), sz = d->GetSectorFloatHeight();
    unsigned long dwOurs = 0;
    const double dOurs = BestTime(5, [&]() {
        // Reset in each round, so the printed total is that of one round and not of all five.
        dwOurs = 0;
        for (int c = 0; c < n; ++c)
        {
            ClearNodes(w);
            // The page works on the sectors at the camera, so the camera is moved 20 m in from the
            // corner of sector c in row r before the call.
            w.GetCamera()->SetPosition(CMath_Vector3(c * sx + 20.0f, 60.0f, r * sz + 20.0f));
            s.AddNodesToCurrentSectors();
            // Counted before the next sector's ClearNodes wipes the nodes.
            dwOurs += w.GetAISystem()->GetNumVertices();
        }
    });
    const double dDirect = BestTime(5, [&]() {
        for (int c = 0; c < n; ++c)
        {
            ClearNodes(w);
            const float x0 = c * sx, z0 = r * sz;
            // Two grids of 12 x 12 points, 4 m apart, make the 288. The second is shifted by 2 m
            // both ways, into the middle of the first one's squares: after (0, 0) and (4, 4) comes
            // (2, 2).
            for (int k = 0; k < 2; ++k)
                for (int i = 0; i <= 44; i += 4)
                    for (int j = 0; j <= 44; j += 4)
                    {
                        const CMath_Vector3 p(x0 + i + 2 * k, 80.0f, z0 + j + 2 * k);
                        CKyr_TerrainHeights::SRaycastInfo g;
                        // The terrain's own height is asked for apart from the ray, which can also
                        // meet what stands on the ground; the two heights are compared below.
                        w.GetTerrain()->GetHeightAtPosition(p, &g);
                        CKyr_World::SRaycastInfo h;
                        w.Raycast(p, CMath_Vector3(0.0f, -1.0f, 0.0f), h, CKyr_World::Raycast_NoDynamic);
                        // A point is kept only where the ray lands on bare, fairly level ground.
                        // The top of a crate 1 m high differs from the terrain by 1.0, over the
                        // 0.03 allowed, and is refused. A normal with y of 0.8 is a slope of about
                        // 37 degrees, the steepest taken, and ground lower than -0.3 is left out.
                        if (h.fDistance > 0.0f && std::fabs(h.vPoint.y - g.kPosition.y) < 0.03f &&
                            h.vNormal.y >= 0.8f && h.vPoint.y >= -0.3f)
                            e->AddNode(g.kPosition + CMath_Vector3(0.0f, 0.05f, 0.0f));
                    }
        }
    });
    std::printf("%d sectors of row %d: %lu nodes placed\n", n, r, dwOurs);
    std::printf("Add Nodes To Current Sectors: %.2f ms, direct %.2f ms; direct / ours: %.2f (target >= 0.9)\n",
                dOurs * 1e3, dDirect * 1e3, dDirect / dOurs);
}

std::wstring Cwd()
{
    wchar_t sz[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, sz);
    return sz;
}

// A file that does not open gives an empty vector, the same as an empty file.
std::vector<unsigned char> ReadAll(const std::wstring& kPath)
{
    std::vector<unsigned char> k;
    if (FILE* f = _wfopen(kPath.c_str(), L"rb"))
    {
        unsigned char b[65536];
        size_t n;
        while ((n = fread(b, 1, sizeof(b), f)) > 0)
            k.insert(k.end(), b, b + n);
        fclose(f);
    }
    return k;
}

void WriteAll(const std::wstring& kPath, const std::vector<unsigned char>& k)
{
    if (FILE* f = _wfopen(kPath.c_str(), L"wb"))
    {
        fwrite(k.data(), 1, k.size(), f);
        fclose(f);
    }
}

// Builds a scratch working folder, measures in it and removes it again. The process's current
// folder changes on the way, so the order of the steps matters.
void Table(CPluginSystem& s)
{
    const std::wstring kRoot = Cwd(), kFolder = kRoot + L"\\tests\\bench_ai_page";
    // The sample creature is read while the current folder is still the starting one, as its path
    // is relative to that.
    const std::vector<unsigned char> kCreature = ReadAll(L"gamedata\\kyr\\creatures\\moesmin_a.creature");
    CreateDirectoryW((kRoot + L"\\tests").c_str(), nullptr);
    // CreateDirectoryW makes one level at a time, so parents come before children; a folder that
    // is already there does no harm.
    for (const wchar_t* lpSub : {L"", L"\\gamedata", L"\\gamedata\\c"})
        CreateDirectoryW((kFolder + lpSub).c_str(), nullptr);
    std::vector<std::wstring> kPaths;
    for (int i = 0; i < 500; ++i)
    {
        // The path is kept relative for use after the change of folder, while the write just below
        // puts the absolute folder in front of it.
        kPaths.push_back(L"gamedata\\c\\c" + std::to_wstring(i) + L".creature");
        WriteAll(kFolder + L"\\" + kPaths.back(), kCreature);
    }
    // From here until the change back, relative paths mean the scratch folder, both for loading
    // the creatures and for the workbooks written.
    SetCurrentDirectoryW(kFolder.c_str());
    CDataBase_CreatureManager* m = s.GetWorld().GetCreatureManager();
    // Row 0 takes the titles and creature k goes to row k + 1: its path in column 0 and ten
    // numbers in columns 1 to 10, eleven columns in all.
    const auto kBare = [&]() {
        CSpreadsheet_Workbook kBook;
        kBook.New(1);
        CSpreadsheet_Sheet* lpSheet = kBook.GetSheet(0);
        for (unsigned long c = 0; c < 11; ++c)
            lpSheet->SetText(0, c, L"title", 0);
        for (size_t k = 0; k < kPaths.size(); ++k)
        {
            lpSheet->SetText(static_cast<unsigned long>(k + 1), 0, kPaths[k].c_str(), 0);
            CDataBase_CreatureHandle h;
            // A creature that fails to load keeps its row with the path alone, so the rows after
            // it do not shift.
            if (m->CreateResource(h, kPaths[k].c_str(), 0, 3) != Res_Ok || !h.IsValid())
                continue;
            const CDataBase_CreatureData& d = h->GetCreatureData();
            // The order here is the order of the columns: v[0], the level, lands in column 1 and
            // v[9], the AI type, in column 10.
            const int v[10] = {d.iLevel,     d.iFamily,   d.GetHealth(),   d.iMana,     d.iStrength,
                               d.iDexterity, d.iVitality, d.iIntelligence, d.iCharisma, h->GetAIType()};
            for (unsigned long i = 0; i < 10; ++i)
            {
                wchar_t sz[32];
                // An int needs at most 11 characters, so 32 leave room for the end mark.
                _snwprintf(sz, 32, L"%d", v[i]);
                lpSheet->SetText(static_cast<unsigned long>(k + 1), i + 1, sz, 0);
            }
            h.Destroy();
        }
        // Saving is part of the timed work. The name differs from creatures.xls, so neither side's
        // file replaces the other's.
        kBook.SaveAs(L"creatures_bare.xls");
    };
    double dOurs = 1e9, dBare = 1e9;
    BestOfTurns([&]() { s.RefreshGrid_AI(); }, kBare, dOurs, dBare);
    std::printf("%zu creatures listed\n", s.GetCreatureList().size());
    std::printf("RefreshGrid_AI over 500 creature files: %.2f ms, bare loads and cells %.2f ms; bare / ours: %.2f "
                "(target >= 0.8)\n",
                dOurs * 1e3, dBare * 1e3, dBare / dOurs);
    // The paths are relative, so the files must go before the current folder is changed back.
    for (const std::wstring& k : kPaths)
        DeleteFileW(k.c_str());
    DeleteFileW(L"creatures.xls");
    DeleteFileW(L"creatures_bare.xls");
    // Windows does not remove a folder that is a process's current one, so the process steps out
    // first. RemoveDirectoryW also wants an empty folder, hence the deepest goes first.
    SetCurrentDirectoryW(kRoot.c_str());
    for (const wchar_t* lpSub : {L"\\gamedata\\c", L"\\gamedata", L""})
        RemoveDirectoryW((kFolder + lpSub).c_str());
}

void Zones(CPluginSystem& s)
{
    const int Picks = 1000000;
    wchar_t sz[2048];
    unsigned long dwSum = 0;
    // Both sides draw from the C library's rand, so the cost of the generator is the same in each.
    s.fRandom = ::rand;
    const double dOurs = BestTime(3, [&]() {
        // The picks go round zones 20 to 43, and the plain side's i % 24 visits its pools in the
        // same order.
        for (int i = 0; i < Picks; ++i)
            if (s.GetZoneCreatureFile(20 + static_cast<unsigned long>(i % 24), sz) == Res_Ok)
                dwSum += sz[40];
    });
    // The plain table: every zone's pool of whole paths, prebuilt.
    std::vector<std::vector<std::wstring>> kPools(24);
    // Pool z belongs to zone 20 + z. An entry that stands in a pool twice is drawn twice as often,
    // so a uniform index gives the weighted choice.
    for (unsigned long z = 0; z < 24; ++z)
        for (unsigned long i = 0; i < CPluginSystem::GetZonePoolSize(20 + z); ++i)
            kPools[z].push_back(std::wstring(L"gamedata\\kyr\\creatures\\level_a\\monsters\\") +
                                CPluginSystem::GetZonePoolEntry(20 + z, i) + L".creature");
    const double dPlain = BestTime(3, [&]() {
        for (int i = 0; i < Picks; ++i)
        {
            const std::vector<std::wstring>& p = kPools[static_cast<size_t>(i % 24)];
            // The pool's size is the divisor, so each of the 24 zones must have at least one
            // entry.
            const std::wstring& k = p[static_cast<size_t>(std::rand()) % p.size()];
            // The extra character is the terminating null.
            wmemcpy(sz, k.c_str(), k.size() + 1);
            // The folder part is 40 characters long, so index 40 is the first letter of the
            // creature's name.
            dwSum += sz[40];
        }
    });
    // The odd last argument makes the output depend on dwSum, so the compiler cannot drop the
    // picks as unused work.
    std::printf("1,000,000 zone picks: %.2f ms, plain weighted choice %.2f ms; plain / ours: %.2f (target >= 0.5)%s\n",
                dOurs * 1e3, dPlain * 1e3, dPlain / dOurs, dwSum == 1 ? " " : "");
}
} // namespace

int main()
{
    // The inner block ends the host's life before DeInitializeCore runs.
    InitializeCore(GetModuleHandleW(nullptr));
    {
        CTestPluginHost kHost(800, 600);
        CPluginSystem* lpSystem = new CPluginSystem;
        // Boot loads the level, so the map folder has to be set before it.
        lpSystem->GetMapFolder() = L"maps\\kyr\\level_a";
        kHost.Boot(lpSystem);
        if (!lpSystem->GetWorld().IsInitialized())
            std::printf("the sample level did not load\n");
        else
        {
            Placement(*lpSystem);
            Table(*lpSystem);
            Zones(*lpSystem);
        }
        // The plugin is shut down through the host while both still exist, and only then deleted.
        kHost.ShutDown(lpSystem);
        delete lpSystem;
    }
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
