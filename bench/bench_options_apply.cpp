// The options screen's costs, in one run of the game's own system (run from
// build/run, where the screen's layouts are):
// - flipping shadows_on through ApplyVideoSettings with 200 loaded
//   materials, beside SetMaterialCreationData called directly on the same
//   materials (target <= 1.1);
// - opening the screen (Activate: the key file loaded, the pages refreshed,
//   the key file saved), beside the key table's bare LoadFromFile and
//   SaveToFile (target <= 2).
// The loops take turns in rounds and each keeps its best round. The run
// folder's key file and the settings are put back afterwards.
// The engine headers take the containers' tracking from here.
#include "core_templates.h"

#include "bench_clock.h"
#include "bench_game_main.h"

#include "game_scene_mainmenu.h"
#include "game_scene_options.h"
#include "game_startup.h"
#include "game_system.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_database_config.h"

#include "core_graphics_material.h"
#include "core_graphics_system.h"
#include "core_system_keys.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const int kMaterials = 200;
const int kFlips = 12;
const int kOpens = 60;
const int kRounds = 3;
const wchar_t kFolder[] = L"bench_options_materials";

// Takes both times in seconds and prints them in milliseconds, then prints ours divided by the
// peer's, so a lower ratio is better and the peer's time must not be zero. For example, 0.012 s
// beside 0.010 s prints 12.000, 10.000 and 1.20. The target is only printed next to the ratio;
// nothing here compares the two.
void Report(const char* lpWhat, const char* lpPeer, const char* lpRatio, double dOurs, double dPeer, double dTarget)
{
    std::printf("%-46s %8.3f ms\n", lpWhat, dOurs * 1000.0);
    std::printf("%-46s %8.3f ms\n", lpPeer, dPeer * 1000.0);
    std::printf("%-46s %8.2f  (target <= %.1f)\n", lpRatio, dOurs / dPeer, dTarget);
}

// A path that cannot be opened gives an empty string, the same as an empty file; OnCreate tests
// for that before it writes the keys back. Binary mode keeps line ends as they are, so a file that
// is read and written again comes out byte for byte the same.
std::string ReadFile(const wchar_t* lpPath)
{
    std::ifstream f(lpPath, std::ios::binary);
    std::stringstream k;
    k << f.rdbuf();
    return k.str();
}

void WriteFile(const wchar_t* lpPath, const std::string& kBytes)
{
    std::ofstream f(lpPath, std::ios::binary);
    f.write(kBytes.data(), static_cast<std::streamsize>(kBytes.size()));
}

class CBenchGame : public CSystem
{
public:
    // The whole benchmark runs inside the system's creation, after the base class has built the
    // graphics and the scenes. Both ways out post the quit message and return Res_Ok, so a missing
    // device ends the run with a line of text and not with an error.
    Result OnCreate() override
    {
        CSystem::OnCreate();
        CScene_MainMenu* lpMenu = dynamic_cast<CScene_MainMenu*>(GetScene(1));
        CSystemData* lpData = lpMenu ? lpMenu->kOptions.GetSystemData() : nullptr;
        // The order of the tests matters: CreateClient runs only once the device and the menu's
        // system data are known to exist, and lpClient is read further down only after it returned
        // Res_Ok.
        if (!GetGraphics() || !GetGraphics()->GetDevice() || !lpData || lpData->CreateClient() != Res_Ok)
        {
            std::printf("no device, menu or client: nothing measured\n");
            PostQuitMessage(0);
            return Res_Ok;
        }
        // Taken by value before any measurement, because MeasureShadowFlip writes bShadowsOn
        // straight into GlobalConfig.
        const SDataBase_ConfigValues kSaved = *GlobalConfig;
        const std::string kKeys = ReadFile(CScene_Options::GetKeyFilePath());
        MeasureShadowFlip(lpMenu->kOptions);
        MeasureOpening(lpMenu->kOptions, lpData->lpClient);
        if (!kKeys.empty())
            WriteFile(CScene_Options::GetKeyFilePath(), kKeys);
        // The cast limits the assignment to the SDataBase_ConfigValues part of the object, the
        // same part that was copied into kSaved.
        static_cast<SDataBase_ConfigValues&>(*GlobalConfig) = kSaved;
        PostQuitMessage(0);
        return Res_Ok;
    }

private:
    // 200 materials of their own names, loaded through the manager.
    void LoadMaterials(std::vector<TResourceManager<CGraphics_Material>::THandleR>& kHandles)
    {
        const std::string kText = ReadFile(L"materials\\editor\\white.material");
        CreateDirectoryW(kFolder, nullptr);
        // Sized once before the loop, since CreateResource fills kHandles[i] in place and the
        // elements must already exist.
        kHandles.resize(kMaterials);
        for (int i = 0; i < kMaterials; ++i)
        {
            wchar_t szPath[MAX_PATH];
            // Gives m000.material to m199.material. RemoveMaterials builds the same names from the
            // same pattern and count, so change both together or files will be left behind.
            _snwprintf(szPath, MAX_PATH, L"%s\\m%03d.material", kFolder, i);
            WriteFile(szPath, kText);
            GetGraphics()->GetMaterialManager()->CreateResource(kHandles[i], szPath, 0, 3);
        }
    }

    void RemoveMaterials()
    {
        for (int i = 0; i < kMaterials; ++i)
        {
            wchar_t szPath[MAX_PATH];
            _snwprintf(szPath, MAX_PATH, L"%s\\m%03d.material", kFolder, i);
            DeleteFileW(szPath);
        }
        // Comes after the files are gone, because RemoveDirectoryW refuses a folder that still has
        // something in it.
        RemoveDirectoryW(kFolder);
    }

    void MeasureShadowFlip(CScene_Options& kOptions)
    {
        std::vector<TResourceManager<CGraphics_Material>::THandleR> kHandles;
        LoadMaterials(kHandles);
        int iLoaded = 0;
        // Counts the handles that lead to a material. The number is printed with the result, so a
        // run where fewer than 200 loaded can be told from a full one.
        for (auto& h : kHandles)
            iLoaded += static_cast<CGraphics_Material*>(h) != nullptr;
        CGraphics_System* s = GetGraphics();
        // Starting values far above a real time in seconds, so the first round always replaces
        // them.
        double dApply = 1e9, dDirect = 1e9;
        for (int r = 0; r < kRounds; ++r)
        {
            double t0 = Now();
            for (int i = 0; i < kFlips; ++i)
            {
                // Each pass changes the value, so ApplyVideoSettings never meets the setting it
                // was given the time before. With 12 flips, an even number, a round that starts
                // with shadows on also ends with them on.
                GlobalConfig->bShadowsOn = GlobalConfig->bShadowsOn ? 0 : 1;
                kOptions.ApplyVideoSettings();
            }
            const double dA = (Now() - t0) / kFlips;
            t0 = Now();
            for (int i = 0; i < kFlips; ++i)
            {
                // Starts from the system's current data and changes only the shadow type, 0 to 1
                // and any other value to 0. The remaining fields stay as ApplyVideoSettings left
                // them.
                SMaterialCreationData k = s->GetMaterialCreationData();
                k.dShadowType = k.dShadowType ? 0 : 1;
                s->SetMaterialCreationData(k, 1);
            }
            const double dD = (Now() - t0) / kFlips;
            dApply = dA < dApply ? dA : dApply;
            dDirect = dD < dDirect ? dD : dDirect;
        }
        std::printf("%d of %d materials loaded; best of %d rounds of %d flips\n", iLoaded, kMaterials, kRounds, kFlips);
        Report("shadows_on flipped through ApplyVideoSettings", "SetMaterialCreationData on the same materials",
               "ratio apply / direct:", dApply, dDirect, 1.1);
        // The handles are let go before the files behind them are deleted.
        kHandles.clear();
        RemoveMaterials();
    }

    void MeasureOpening(CScene_Options& kOptions, CKyrClient_Client* lpClient)
    {
        CSys_KeyAliasTable* lpKeys = lpClient->GetKeyTable();
        // Writes the table out first, so that both loops have a key file to load even when the run
        // folder had none.
        lpKeys->SaveToFile(CScene_Options::GetKeyFilePath());
        double dOpen = 1e9, dBare = 1e9;
        for (int r = 0; r < kRounds; ++r)
        {
            double t0 = Now();
            for (int i = 0; i < kOpens; ++i)
                kOptions.Activate(0, nullptr);
            const double dA = (Now() - t0) / kOpens;
            t0 = Now();
            for (int i = 0; i < kOpens; ++i)
            {
                lpKeys->LoadFromFile(CScene_Options::GetKeyFilePath(), nullptr);
                lpKeys->SaveToFile(CScene_Options::GetKeyFilePath());
            }
            const double dB = (Now() - t0) / kOpens;
            dOpen = dA < dOpen ? dA : dOpen;
            dBare = dB < dBare ? dB : dBare;
        }
        // One closing call for all the openings, placed after the last round so that its cost is
        // in neither time.
        kOptions.Deactivate(0, nullptr);
        std::printf("best of %d rounds of %d openings\n", kRounds, kOpens);
        Report("opening the options (Activate)", "key table LoadFromFile + SaveToFile", "ratio open / bare:", dOpen,
               dBare, 2.0);
    }
};

// Handed to RunBenchGame as a function, so no system exists until RunBenchGame calls it.
CSystem* MakeBenchSystem() { return new CBenchGame; }
} // namespace

int wmain() { return RunBenchGame(MakeBenchSystem); }
