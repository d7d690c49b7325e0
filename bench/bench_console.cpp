// The developer console's dispatch and its longest nested command:
//  - a line matching the last word ("/change4", without a game, so its
//    handler returns at once) and a line matching nothing, beside a plain
//    loop of the same 170 RecognizeWord calls; a hash lookup of the first
//    word is printed beside them for information. Target <= 1.2.
//  - "/activateall" on the play-size level (maps\kyr\level_a) beside 48
//    direct ActivateNamedEntity calls on the same level. Target <= 1.3.
// Best of five rounds, alternating which goes first.
#include "bench_clock.h"
#include "bench_engine_boot.h"
#include "bench_ingame_start.h"

#include "game_console_commands.h"
#include "game_scene_game.h"
#include "game_system.h"
#include "game_systemdata_client.h"

#include "game_kyr_client_gameclient.h"

#include "ulmex_kyr_level.h"
#include "ulmex_kyr_world.h"

#include "core_system_text.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <unordered_map>

namespace
{
const int kRounds = 5;
const int kLines = 20000;
volatile unsigned long gdwSink = 0;

double Timed(const std::function<void()>& f)
{
    const double t = Now();
    f();
    return Now() - t;
}

// Best times of ours and the peer, alternating which goes first.
void Best(const std::function<void()>& kOurs, const std::function<void()>& kPeer, double& dOurs, double& dPeer)
{
    dOurs = dPeer = 1e9;
    for (int r = 0; r < kRounds; ++r)
    {
        if (r % 2)
            dPeer = std::min(dPeer, Timed(kPeer));
        dOurs = std::min(dOurs, Timed(kOurs));
        if (r % 2 == 0)
            dPeer = std::min(dPeer, Timed(kPeer));
    }
}

void MeasureDispatch()
{
    const SConsoleCommand* t = CGameConsole::GetCommands();
    std::unordered_map<std::wstring, unsigned long> kHash;
    for (unsigned long i = 0; i < CGameConsole::NumCommands; ++i)
        kHash[t[i].lpWord] = i;
    for (const wchar_t* lpLine : {L"/change4", L"/nothing at all"})
    {
        double dOurs, dPlain;
        Best(
            [&] {
                for (int n = 0; n < kLines; ++n)
                    CGameConsole::Execute(nullptr, lpLine);
            },
            [&] {
                for (int n = 0; n < kLines; ++n)
                    for (unsigned long i = 0; i < CGameConsole::NumCommands; ++i)
                        if (RecognizeWord(t[i].lpWord, lpLine))
                        {
                            gdwSink = gdwSink + i;
                            break;
                        }
            },
            dOurs, dPlain);
        const double dHash = Timed([&] {
            for (int n = 0; n < kLines; ++n)
            {
                const wchar_t* p = lpLine;
                while (*p && *p != L' ' && *p != L'\t' && *p != L'\n')
                    ++p;
                auto it = kHash.find(std::wstring(lpLine, p));
                gdwSink = gdwSink + (it == kHash.end() ? 0 : it->second);
            }
        });
        std::printf("%d lines \"%ls\": dispatch %.2f ms, plain word loop %.2f ms, hash of the first word %.2f ms\n",
                    kLines, lpLine, dOurs * 1000.0, dPlain * 1000.0, dHash * 1000.0);
        std::printf("dispatch / plain word loop (%-16ls)   %8.2f  (target <= 1.2)\n", lpLine, dOurs / dPlain);
    }
}

class CBenchGame : public CSystem
{
public:
    Result OnCreate() override
    {
        const Result r = CSystem::OnCreate();
        MeasureDispatch();
        CScene_Game* g = nullptr;
        CKyrClient_Client* c = StartPlayOnLevel(*this, r, L"maps\\kyr\\level_a", g);
        if (c)
            MeasureActivateAll(*g, *c);
        if (GetSystemData())
            GetSystemData()->DeleteClient();
        PostQuitMessage(0);
        return r;
    }

private:
    void MeasureActivateAll(CScene_Game& g, CKyrClient_Client& c)
    {
        CKyr_Level* l = c.GetWorld()->GetLevel();
        const wchar_t* const* lpNames = CGameConsole::GetPlayerHouseNames();
        double dOurs, dDirect;
        Best([&] { g.ExecuteConsoleCommand(L"/activateall"); },
             [&] {
                 for (unsigned long i = 0; i < CGameConsole::NumPlayerHouseNames; ++i)
                     l->ActivateNamedEntity((std::wstring(L"playerhouse\\") + lpNames[i]).c_str(), 1);
             },
             dOurs, dDirect);
        std::printf("/activateall %.3f ms, 48 direct ActivateNamedEntity %.3f ms\n", dOurs * 1000.0, dDirect * 1000.0);
        std::printf("/activateall / direct activations           %8.2f  (target <= 1.3)\n", dOurs / dDirect);
    }
};
} // namespace

int main() { return BenchRunEngine<CBenchGame>(L"bench_console", 800, 600, "the console"); }
