// The in-game scene's message handling and quick-save scan on the play-size
// level (maps\kyr\level_a), under the game's own system object:
//  - 1,000 combat-log messages (client message 20, the player hitting a
//    creature) through HandleMessage, beside the same finished lines written
//    straight to the console and the log. Target <= 1.3.
//  - The quick load's scan and sort with 200 and 400 quick saves in
//    "save\kyr", beside a plain FindFirstFileW walk that opens each file for
//    its GetFileTime. Target <= 1.5, and 400 <= 2.2 x 200; the bubble
//    sort's comparisons are printed.
// Best of five rounds, alternating which goes first.
#include "bench_clock.h"
#include "bench_ingame_start.h"
#include "bench_engine_boot.h"

#include "game_scene_console.h"
#include "game_scene_game.h"
#include "game_system.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"
#include "game_kyr_client_savegame.h"

#include "ulmex_kyr_level_entity_dynamic.h"
#include "ulmex_kyr_rules.h"

#include "core_system_loglevels.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace
{
const wchar_t* const kLevel = L"maps\\kyr\\level_a";
const wchar_t* const kZombie = L"gamedata\\kyr\\creatures\\level_a\\monsters\\zombie\\crumbling_zombie.creature";
const int kRounds = 5;
const int kMessages = 1000;

double Timed(const std::function<void()>& f)
{
    const double t = Now();
    f();
    return Now() - t;
}

// n quick saves with last-write times in a shuffled order.
std::vector<std::wstring> PlantQuickSaves(unsigned long n)
{
    std::vector<std::wstring> kPaths;
    for (unsigned long i = 0; i < n; ++i)
    {
        const unsigned long j = (i * 7919u) % n;
        const std::wstring p = CKyrClient_SaveGameFile::MakeFileName(L'q', 1 + j % 28, 1 + j / 28 % 12,
                                                                     2000 + j / 336, j % 24, j % 60, i % 60);
        HANDLE h = CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            continue;
        SYSTEMTIME t = {};
        t.wYear = static_cast<WORD>(2001 + j / 300);
        t.wMonth = static_cast<WORD>(1 + j % 12);
        t.wDay = static_cast<WORD>(1 + j % 28);
        t.wMinute = static_cast<WORD>(j % 60);
        FILETIME f;
        SystemTimeToFileTime(&t, &f);
        SetFileTime(h, nullptr, nullptr, &f);
        CloseHandle(h);
        kPaths.push_back(p);
    }
    return kPaths;
}

// The plain walk: every ".savegame" of the folder opened for its time.
unsigned long PlainWalk()
{
    WIN32_FIND_DATAW k;
    HANDLE hFind = FindFirstFileW(L"save\\kyr\\*.savegame", &k);
    unsigned long n = 0;
    if (hFind == INVALID_HANDLE_VALUE)
        return 0;
    do
    {
        const std::wstring p = std::wstring(L"save\\kyr\\") + k.cFileName;
        HANDLE h = CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE)
        {
            FILETIME f;
            n += GetFileTime(h, nullptr, nullptr, &f) ? 1 : 0;
            CloseHandle(h);
        }
    } while (FindNextFileW(hFind, &k));
    FindClose(hFind);
    return n;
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
            MeasureMessages(*g, c);
            const double a = MeasureScan(200), b = MeasureScan(400);
            if (a > 0.0)
                std::printf("quick-save scan 400 / 200                  %8.2f  (target <= 2.2)\n", b / a);
        }
        if (d)
            d->DeleteClient();
        PostQuitMessage(0);
        return r;
    }

private:
    void MeasureMessages(CScene_Game& g, CKyrClient_Client& c)
    {
        // Two creatures of the level: the one hits the other.
        CKyr_Level* l = c.GetWorld()->GetLevel();
        CMath_VectorSpace vs;
        vs.kPosition = c.GetWorld()->GetRespawnPoint();
        const unsigned long long qwA = l->GetUniqueDynamicEntityID();
        const Result rA = l->AddDynamicEntityFromDataBase(kZombie, qwA, vs);
        const unsigned long long qwB = l->GetUniqueDynamicEntityID();
        const Result rB = l->AddDynamicEntityFromDataBase(kZombie, qwB, vs);
        if (!g.GetConsole() || rA != Res_Ok || rB != Res_Ok)
        {
            std::printf("no creatures: the combat log not measured\n");
            return;
        }
        SKyr_AttackResult kHit = {};
        kHit.lpAttacker = l->GetDynamicEntityByID(qwA);
        kHit.lpDefender = l->GetDynamicEntityByID(qwB);
        kHit.iDamage = 12;
        kHit.iAttack = 30;
        kHit.iDefense = 20;
        kHit.iChance = 55;
        g.HandleMessage(&c, 20, 0, &kHit);
        const auto& kLines = g.GetConsole()->GetLines();
        const std::wstring kFirst = kLines.size() >= 2 ? kLines[kLines.size() - 2] : L"";
        const std::wstring kSecond = kLines.empty() ? L"" : kLines.back();
        const std::wstring kLog = L"[" + g.CreatureName(kHit.lpAttacker) + L"] attacks [" +
                                  g.CreatureName(kHit.lpDefender) +
                                  L"] and causes 12 damage [attack 30, defense 20, chance to hit 55]";
        double dOurs = 1e9, dStraight = 1e9;
        for (int r = 0; r < kRounds; ++r)
        {
            auto Straight = [&] {
                dStraight = std::min(dStraight, Timed([&] {
                                         for (int i = 0; i < kMessages; ++i)
                                         {
                                             g.GetConsole()->Write(L"%s", kFirst.c_str());
                                             if (Log)
                                                 Log->Write(Log_Normal, L"%s", kLog.c_str());
                                             g.GetConsole()->Write(L"%s", kSecond.c_str());
                                         }
                                     }));
            };
            if (r % 2)
                Straight();
            dOurs = std::min(dOurs, Timed([&] {
                                 for (int i = 0; i < kMessages; ++i)
                                     g.HandleMessage(&c, 20, 0, &kHit);
                             }));
            if (r % 2 == 0)
                Straight();
        }
        const double dNames = Timed([&] {
            for (int i = 0; i < kMessages; ++i)
            {
                g.CreatureName(kHit.lpAttacker);
                g.CreatureName(kHit.lpDefender);
            }
        });
        std::printf("of which the two names' language look-ups %.2f ms\n", dNames * 1000.0);
        std::printf("%d combat-log messages: HandleMessage %.2f ms, finished lines straight %.2f ms\n", kMessages,
                    dOurs * 1000.0, dStraight * 1000.0);
        std::printf("combat log / straight lines                 %8.2f  (target <= 1.3)\n", dOurs / dStraight);
    }

    // The scan's best time for n quick saves (0 when none could be made).
    double MeasureScan(unsigned long n)
    {
        const std::vector<std::wstring> kPaths = PlantQuickSaves(n);
        double dOurs = 1e9, dPlain = 1e9;
        unsigned long dwComparisons = 0, dwFound = 0;
        for (int r = 0; r < kRounds; ++r)
        {
            auto Plain = [&] { dPlain = std::min(dPlain, Timed([&] { dwFound = PlainWalk(); })); };
            if (r % 2)
                Plain();
            dOurs = std::min(dOurs, Timed([&] { CScene_Game::ListQuickSaves(&dwComparisons); }));
            if (r % 2 == 0)
                Plain();
        }
        for (const std::wstring& p : kPaths)
            DeleteFileW(p.c_str());
        std::printf("%lu quick saves (%lu walked): scan and sort %.2f ms (%lu comparisons), plain walk %.2f ms\n",
                    static_cast<unsigned long>(kPaths.size()), dwFound, dOurs * 1000.0, dwComparisons,
                    dPlain * 1000.0);
        std::printf("quick-save scan / plain walk (%3lu)         %8.2f  (target <= 1.5)\n", n, dOurs / dPlain);
        return kPaths.empty() ? 0.0 : dOurs;
    }
};
} // namespace

int main() { return BenchRunEngine<CBenchGame>(L"bench_ingame_messages", 800, 600, "the in-game messages"); }
