// The world editor's map display and bug list on the small sample level:
// - RefreshMap on the object layer with a 32 x 32-sector window and 20,000
//   entities beside a plain GDI loop filling the same 1,024 rectangles and
//   setting the same 20,000 pixels (a speed ratio, plain time over ours);
// - RefreshBugList over 1,000 and 2,000 reports beside a bare walk of the
//   same folder reading each file with CFile_Parser (a speed ratio), and
//   the time per report of 2,000 over that of 1,000 (linear: 1).
// Best of three rounds. The machine is shared: figures are noisy.
#include "bench_clock.h"

#include "kyr_test_pluginhost.h"
#include "plugin_world.h"

#include "core_file_parser.h"
#include "core_file_virtualmemory.h"
#include "core_system_init.h"
#include "ulmex_kyr_level.h"

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// With Wine's usual mapping of Z: to the root this is the Linux shared memory file system, so the
// reports are held in RAM and disk speed stays out of the figures.
const wchar_t* const Reports = L"Z:\\dev\\shm\\kyr_bench_map_viewer";
const unsigned long Entities = 20000;

// Creating the bitmap is left out of the time, while the device context and its brush and pen are
// set up again in each round.
double PlainFill(const std::vector<CMath_Vector3>& kPoints)
{
    CGui_Bitmap kImage;
    kImage.Create(512, 512, 32);
    return BestTime(3, [&]() {
        HDC hDC = CreateCompatibleDC(nullptr);
        HBITMAP hOld = kImage.Activate(hDC);
        SelectObject(hDC, GetStockObject(DC_BRUSH));
        SelectObject(hDC, GetStockObject(DC_PEN));
        for (int r = 0; r < 32; ++r)
            for (int c = 0; c < 32; ++c)
            {
                SetDCBrushColor(hDC, RGB(0, 127, 0));
                // Rectangle leaves out its right and bottom edge, so the extra pixel makes
                // neighbours share a border line. Row 0 is at the bottom: r = 0 covers y 495 to
                // 511, r = 31 covers -1 to 15 and is clipped at the top.
                Rectangle(hDC, 16 * c, 495 - 16 * r, 16 * c + 17, 512 - 16 * r);
            }
        for (const CMath_Vector3& p : kPoints)
            SetPixelV(hDC, int(p.x / 3.0f), int(511 - p.z / 3.0f), RGB(255, 255, 0));
        kImage.Deactivate(hDC, hOld);
        DeleteDC(hDC);
    });
}

void ObjectMapBeside(CPluginSystem& kSystem)
{
    CKyr_Level* lpLevel = kSystem.GetWorld().GetLevel();
    CKyr_Level::CKyrLevel_Sector* lpSector = lpLevel->GetSector(0, 0);
    if (!lpSector)
        return;
    // Sized once and never grown, because the nodes link to each other by address.
    std::vector<CKyr_Level::EntityNode> kNodes(Entities);
    std::vector<CMath_Vector3> kPoints;
    for (unsigned long i = 0; i < Entities; ++i)
    {
        // Positions lie on a 3-unit grid that PlainFill divides back to pixels: i = 100 gives x =
        // 300 and z = 188 * 3 = 564, so pixel (100, 323). They repeat after 512 entities, so later
        // ones draw over the same pixels.
        const CMath_Vector3 p(float(i % 512) * 3.0f, 0.0f, float((i * 7) % 512) * 3.0f);
        kNodes[i].GetGlobalVectorSpace()->kPosition = p;
        kNodes[i].lpNext = i + 1 < Entities ? &kNodes[i + 1] : nullptr;
        kPoints.push_back(p);
    }
    // The sector's own list must be back in place before kNodes goes out of scope, or the level
    // would be left pointing at freed nodes.
    CKyr_Level::EntityNode* lpKept = lpSector->lpEntities;
    lpSector->lpEntities = &kNodes[0];
    const double dOurs = BestTime(3, [&]() { kSystem.RefreshMap(kSystem.GetMapPage(), 2); });
    lpSector->lpEntities = lpKept;
    const double dPlain = PlainFill(kPoints);
    std::printf("RefreshMap (object layer, %lu entities) %.2f ms, plain GDI loop %.2f ms\n", Entities, dOurs * 1e3,
                dPlain * 1e3);
    std::printf("RefreshMap beside the plain loop: %.3f (target >= 0.5)\n", dPlain / dOurs);
}

// Files are named by index and overwritten, so a call with 2,000 after one with 1,000 leaves
// exactly 2,000 reports, not 3,000.
void WriteReports(unsigned long n)
{
    // This creates the last folder of the path only; its parent has to exist.
    CreateDirectoryW(Reports, nullptr);
    for (unsigned long i = 0; i < n; ++i)
    {
        const std::wstring kPath = std::wstring(Reports) + L"\\r" + std::to_wstring(i) + L".bug";
        FILE* f = _wfopen(kPath.c_str(), L"wb");
        if (!f)
            continue;
        std::fprintf(f,
                     "addbug:\r\n{\r\n\tposition: %lu 1 2\r\n\taddtext: report %lu\r\n\tdate: 1.2.2026\r\n"
                     "\ttime: 3:4:5\r\n}\r\n",
                     i, i);
        std::fclose(f);
    }
}

class CBareWalk : public CFile_TreeParser
{
public:
    Result OnFile(const wchar_t* lpFolder, const wchar_t* lpName, const wchar_t*, void*) override
    {
        CFile_Parser kParser;
        if (kParser.Load((std::wstring(lpFolder) + L"\\" + lpName).c_str(), 1) != Res_Ok)
            return Res_Ok;
        wchar_t sz[Parser_LineSize];
        while (kParser.GetLine(sz, Parser_LineSize) == Res_Ok)
            ++dwLines;
        return Res_Ok;
    }
    unsigned long dwLines = 0;
};

double BugListPerReport(CPluginSystem& kSystem, unsigned long n)
{
    WriteReports(n);
    // The world's folder is swapped for the timing only, so that the code after it sees the
    // level's own folder again.
    CSys_String kKept = kSystem.GetWorld().GetFolder();
    kSystem.GetWorld().GetFolder() = Reports;
    const double dOurs = BestTime(3, [&]() { kSystem.RefreshBugList(); });
    kSystem.GetWorld().GetFolder() = kKept;
    CBareWalk kWalk;
    unsigned long dwCount = 0;
    const double dBare =
        BestTime(3, [&]() { kWalk.StartParsing(Reports, CFile_TreeParser::Flag_Files, &dwCount, nullptr); });
    std::printf("RefreshBugList %lu reports %.1f ms, bare walk and parse %.1f ms\n", n, dOurs * 1e3, dBare * 1e3);
    std::printf("RefreshBugList beside the bare walk (%lu): %.3f (target >= 0.5)\n", n, dBare / dOurs);
    return dOurs / n;
}

// The folder is removed last because RemoveDirectoryW only takes an empty one.
void RemoveReports()
{
    WIN32_FIND_DATAW k;
    HANDLE h = FindFirstFileW((std::wstring(Reports) + L"\\*.bug").c_str(), &k);
    if (h != INVALID_HANDLE_VALUE)
    {
        // FindFirstFileW has already filled in the first match, so it is deleted before the next
        // is asked for.
        do
            DeleteFileW((std::wstring(Reports) + L"\\" + k.cFileName).c_str());
        while (FindNextFileW(h, &k));
        FindClose(h);
    }
    RemoveDirectoryW(Reports);
}
} // namespace

int main()
{
    InitializeCore(GetModuleHandleW(nullptr));
    {
        CTestPluginHost kHost(800, 600);
        CPluginSystem* lpSystem = new CPluginSystem;
        lpSystem->GetMapFolder() = L"maps\\kyr\\level_small";
        kHost.Boot(lpSystem);
        ObjectMapBeside(*lpSystem);
        // Reports left by a run that was cut short would otherwise be counted among the first
        // 1,000.
        RemoveReports();
        // The smaller count has to come first, as nothing is deleted between the two calls.
        const double d1 = BugListPerReport(*lpSystem, 1000);
        const double d2 = BugListPerReport(*lpSystem, 2000);
        // For example, 200 ms for 1,000 and 500 ms for 2,000 are 0.20 and 0.25 ms per report,
        // which prints 1.25.
        std::printf("RefreshBugList per report, 2000 over 1000: %.2f (target <= 1.3)\n", d2 / d1);
        RemoveReports();
        // The inner block makes the host go out of scope before the core is shut down.
        kHost.ShutDown(lpSystem);
        delete lpSystem;
    }
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
