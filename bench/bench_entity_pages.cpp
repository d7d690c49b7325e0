// The world editor's "Entity Management" tab on the play-size sample level
// (maps\kyr\level_a):
// - UpdateGrid_Entity over an entity tree of 20,000 keys beside a plain
//   wcsstr loop over the same paths (a speed ratio, bare over ours);
// - UpdateTree_Models over folders of 10,000 and of 20,000 entity files (a
//   time ratio, the larger over the smaller: about 2 when the walk grows
//   with the files);
// - 1,000 placement clicks (press and release) through the 3D view's
//   MessageLoop_Plugin beside 1,000 direct _GetMouseOverPoint and
//   AddCompositeEntity calls (a speed ratio, bare over ours).
// Best of 15 rounds for the search, of three for the walks, one round of
// clicks; the machine is
// shared: figures are noisy.
#include "bench_clock.h"

#include "kyr_test_pluginhost.h"
#include "plugin_world.h"
#include "plugin_world_leveleditor.h"

#include "core_graphics_camera.h"
#include "core_gui_tab.h"
#include "core_gui_treeex.h"
#include "core_system_init.h"
#include "ulmex_kyr_level.h"

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace
{
// Keys is both the size of the searched tree and the file count of the larger folder; the smaller
// folder has Keys / 2, so changing it moves both measurements.
const int Keys = 20000, Clicks = 1000;

// 200 folders of 100 keys under "entities".
std::vector<std::wstring> FillTree(CGui_TreeEx* lpTree)
{
    std::vector<std::wstring> kPaths;
    TTree<SGui_TreeData>* t = lpTree->GetTree();
    // Whatever the tree held is dropped first, so that the grid search and the plain loop go over
    // the same 20,000 paths.
    t->DeleteAll();
    for (int i = 0; i < Keys; ++i)
    {
        const std::wstring k = L"entities\\set_" + std::to_wstring(i / 100) + L"\\piece_" + std::to_wstring(i) +
                               L".entity";
        // The tree's key carries a leading ">" that the path kept for the plain loop lacks.
        if (SGui_TreeData* d = t->CreateKey((L">" + k).c_str(), 1, nullptr))
            d->iIcon = 414;
        kPaths.push_back(k);
    }
    return kPaths;
}

void Search(CPluginSystem& s)
{
    CGui_TreeEx* lpTree = dynamic_cast<CGui_TreeEx*>(s.GetModelTree());
    const std::vector<std::wstring> kPaths = FillTree(lpTree);
    // The match is by substring: piece_1234 itself and piece_12340 to piece_12349.
    const wchar_t* lpText = L"piece_1234"; // 11 keys
    const double dOurs = BestTime(15, [&]() { s.UpdateGrid_Entity(s.GetModelsSearchPage(), lpText); });
    size_t nFound = 0;
    const double dBare = BestTime(15, [&]() {
        // Reset in each round, so the printed count is that of one pass (11) and not the sum over
        // 15 rounds (165). It is the plain loop's count; nothing is read back from the grid.
        nFound = 0;
        for (const std::wstring& k : kPaths)
            nFound += wcsstr(k.c_str(), lpText) ? 1 : 0;
    });
    std::printf("UpdateGrid_Entity over %d keys (%u found): %.2f ms, plain wcsstr loop %.2f ms\n", Keys,
                static_cast<unsigned>(nFound), dOurs * 1e3, dBare * 1e3);
    std::printf("UpdateGrid_Entity beside the plain loop: %.2f (target >= 0.5)\n", dBare / dOurs);
    // With the tree emptied, the same call costs only what does not depend on the keys. That share
    // is also inside dOurs, so it helps to explain a low ratio.
    lpTree->GetTree()->DeleteAll();
    const double dFixed = BestTime(15, [&]() { s.UpdateGrid_Entity(s.GetModelsSearchPage(), lpText); });
    std::printf("(its fixed part, the grid's refresh over an empty tree: %.2f ms)\n", dFixed * 1e3);
}

// A folder of n empty entity files in folders of 100 under entities\.
std::wstring MakeFiles(const std::wstring& kRoot, int n)
{
    // CreateDirectoryW makes one level at a time, hence the root, then entities, then each set
    // folder. The parent of kRoot must exist already. A folder left by an earlier run only makes
    // the call fail, which does no harm here.
    CreateDirectoryW(kRoot.c_str(), nullptr);
    CreateDirectoryW((kRoot + L"\\entities").c_str(), nullptr);
    for (int i = 0; i < n; ++i)
    {
        const std::wstring kFolder = kRoot + L"\\entities\\set_" + std::to_wstring(i / 100);
        // The first file of each hundred makes the folder: i = 0 makes set_0, i = 100 makes set_1.
        if (i % 100 == 0)
            CreateDirectoryW(kFolder.c_str(), nullptr);
        // CREATE_ALWAYS also accepts a file left by an interrupted run.
        HANDLE h = CreateFileW((kFolder + L"\\piece_" + std::to_wstring(i) + L".entity").c_str(), GENERIC_WRITE, 0,
                               nullptr, CREATE_ALWAYS, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    return kRoot;
}

// Undoes MakeFiles and must get the same n. RemoveDirectoryW takes only empty folders, so the
// order is files, set folder, entities, root.
void RemoveFiles(const std::wstring& kRoot, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const std::wstring kFolder = kRoot + L"\\entities\\set_" + std::to_wstring(i / 100);
        DeleteFileW((kFolder + L"\\piece_" + std::to_wstring(i) + L".entity").c_str());
        // A set folder goes after its last file, for example set_0 after i = 99; the second test
        // covers a last folder with fewer than 100 files.
        if (i % 100 == 99 || i == n - 1)
            RemoveDirectoryW(kFolder.c_str());
    }
    RemoveDirectoryW((kRoot + L"\\entities").c_str());
    RemoveDirectoryW(kRoot.c_str());
}

// UpdateTree_Models gets no folder, so the one to walk is chosen through the current directory.
// That setting belongs to the whole process and is put back before returning, because the callers
// go on using relative paths.
double WalkTime(CPluginSystem& s, const std::wstring& kRoot)
{
    wchar_t szBack[2048];
    GetCurrentDirectoryW(2048, szBack);
    SetCurrentDirectoryW(kRoot.c_str());
    const double t = BestTime(3, [&]() { s.UpdateTree_Models(s.GetModelTree()); });
    SetCurrentDirectoryW(szBack);
    return t;
}

void Walks(CPluginSystem& s)
{
    const std::wstring a = MakeFiles(L"tests\\bench_entity_pages_a", Keys / 2);
    const std::wstring b = MakeFiles(L"tests\\bench_entity_pages_b", Keys);
    wchar_t szFull[2048];
    GetFullPathNameW(a.c_str(), 2048, szFull, nullptr);
    const double t1 = WalkTime(s, szFull);
    // Resolved only now that WalkTime has restored the current directory; a relative path is
    // completed against the directory of the moment.
    GetFullPathNameW(b.c_str(), 2048, szFull, nullptr);
    const double t2 = WalkTime(s, szFull);
    RemoveFiles(a, Keys / 2);
    RemoveFiles(b, Keys);
    std::printf("UpdateTree_Models over %d files: %.1f ms, over %d files: %.1f ms\n", Keys / 2, t1 * 1e3, Keys,
                t2 * 1e3);
    std::printf("UpdateTree_Models time, twice the files: %.2f (target 1.8 ... 2.2)\n", t2 / t1);
}

// Packs a point as a mouse message's LPARAM, x in the low word and y in the high word: At(300,
// 250) is 250 * 65536 + 300 = 16384300. The mask keeps the sign bits of a negative x out of y.
long long At(int x, int y) { return static_cast<long long>((y << 16) | (x & 0xFFFF)); }

void Placements(CPluginSystem& s, HWND hView)
{
    CKyr_LevelEditor* e = s.GetWorld().GetLevelEditor();
    CKyr_Level* lpLevel = e->GetLevel();
    CGraphics_Camera* c = s.GetWorld().GetCamera();
    // The camera looks down from a height of 60; the half unit in z keeps the view direction from
    // being exactly vertical.
    c->LookAt(CMath_Vector3(576.0f, 60.0f, 192.0f), CMath_Vector3(576.0f, 0.0f, 192.5f));
    c->SetViewport(800.0f, 600.0f);
    c->SetupCamera();
    e->LoadCompositeEntity(L"entities\\prop.entity");
    e->SetCurrentEditMode(0);
    const unsigned long n0 = lpLevel->GetNumEntities();
    double t0 = Now();
    for (int i = 0; i < Clicks; ++i)
    {
        // The points run from (300, 250) to (499, 349) and repeat after 200 clicks, so each is
        // used five times. The direct loop below must use the same formula to cast the same rays.
        const long long p = At(300 + i % 200, 250 + i % 100);
        s.MessageLoop_Plugin(hView, WM_LBUTTONDOWN, MK_LBUTTON, p);
        s.MessageLoop_Plugin(hView, WM_LBUTTONUP, 0, p);
    }
    const double dOurs = Now() - t0;
    // Read between the two loops, so that each loop's placements are counted apart. The direct
    // calls then run on a level that already holds what the clicks placed.
    const unsigned long n1 = lpLevel->GetNumEntities();
    t0 = Now();
    for (int i = 0; i < Clicks; ++i)
    {
        const CMath_Vector3 d = Normalize(c->GetRaycastDirection(static_cast<float>(300 + i % 200),
                                                                 static_cast<float>(250 + i % 100), 0));
        // Zero stands for no hit: if the call leaves t untouched, the test below places nothing.
        float t = 0.0f;
        CMath_Vector3 kPoint(0.0f, 0.0f, 0.0f);
        s._GetMouseOverPoint(c->GetPosition(), d, 0, 0, 0, &t, &kPoint);
        if (t > 0.0f)
        {
            // Only the position is replaced; the axes stay those of the editor's current
            // placement.
            CMath_VectorSpace vs = s.GetCompositePlacement();
            vs.kPosition = kPoint + e->GetVerticalTerrainOffset();
            e->AddCompositeEntity(vs, 0);
        }
    }
    const double dBare = Now() - t0;
    std::printf("%d placement clicks through the view: %.1f ms (%lu placed), direct calls %.1f ms (%lu placed)\n",
                Clicks, dOurs * 1e3, n1 - n0, dBare * 1e3, lpLevel->GetNumEntities() - n1);
    std::printf("placement clicks beside the direct calls: %.2f (target >= 0.8)\n", dBare / dOurs);
}
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    {
        CTestPluginHost kHost(800, 600);
        CreateStandardPostprocessorRenderTargets(&kHost.kPostProcessor, 800, 600);
        CPluginSystem* lpSystem = new CPluginSystem;
        // Set before Boot, after which the level is expected to be loaded.
        lpSystem->GetMapFolder() = L"maps\\kyr\\level_a";
        kHost.Boot(lpSystem);
        // The functions below use the tree and the search page without testing them, so a missing
        // one ends the run here.
        if (!lpSystem->GetWorld().IsInitialized() || !lpSystem->GetModelTree() || !lpSystem->GetModelsSearchPage())
            std::printf("the play-size level did not load\n");
        else
        {
            SetWindowPos(kHost.lpToolPage->GetHwnd(), HWND_TOP, 0, 0, 1400, 580, SWP_SHOWWINDOW);
            kHost.lpToolPage->RefreshSize();
            kHost.lpToolPage->Resize();
            lpSystem->GetTabControl()->ActivateTab(CPluginSystem::Tab_Models);
            Search(*lpSystem);
            Walks(*lpSystem);
            Placements(*lpSystem, kHost.lp3DPage->GetHwnd());
        }
        // The plug-in is shut down before it is deleted, and the inner block destroys the host
        // before the core is stopped.
        kHost.ShutDown(lpSystem);
        delete lpSystem;
    }
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
