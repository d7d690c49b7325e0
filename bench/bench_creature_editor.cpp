// The creature designer's rebuild beside the game's own load: one rebuild
// after a change (the three trees from the graphs, then UpdateCreature) of
// the sample creature, beside loading the same file through a fresh creature
// manager plus the game level's UpdateEntity; the design rebuild with 100
// and with 200 "Item" nodes; and the preview level's MoveTime with 500
// waiting sounds (the level without entity) beside a plain loop over their
// delays. Prints the ratios.
#include "bench_clock.h"
#include "kyr_test_pluginhost.h"
#include "plugin_creature_system.h"

#include "ulmex_kyr_database_creaturemanager.h"

#include "core_system_init.h"

#include <cstdio>
#include <vector>

namespace
{
const wchar_t* const kSample = L"gamedata\\kyr\\creatures\\level_a\\tests\\editor_sample.creature";

template <class F> double Seconds(int n, F&& fStep) { return SecondsPerStep(n, fStep, 3, 1); }

// n "Item" nodes chained from the design graph's "Creature" node.
void AddItems(CGui_NodeWorkspace* w, unsigned long n)
{
    CPluginSystem::Graph* g = w->GetGraph();
    const unsigned long c = g->GetFirstNamedNode(L"Creature");
    const unsigned long dwFirst = g->GetNumItems();
    for (unsigned long i = 0; i < n; ++i)
    {
        CPluginSystem::GraphNode* lpNode = g->Add();
        lpNode->GetName()->Write(L"%s", L"Item");
        lpNode->GetDataByName(L"type", 1)->SetInt(static_cast<int>(i % 5));
        lpNode->GetDataByName(L"variation", 1)->SetInt(0);
        lpNode->CreateEmptyLinks(1);
        if (i + 1 < n)
            lpNode->SetLink(0, dwFirst + i + 1, 0);
    }
    if (c != 0xFFFFFFFF)
    {
        CPluginSystem::GraphNode* lpCreature = g->GetNode(c);
        while (lpCreature->GetNumItems() < 7)
            lpCreature->AddLink(0xFFFFFFFF, 0xFFFFFFFF, 0);
        lpCreature->SetLink(6, dwFirst, 0);
    }
}
} // namespace

int main()
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    InitializeCore(GetModuleHandleW(nullptr));
    {
        CTestPluginHost kHost(800, 600);
        CPluginSystem* lpSystem = new CPluginSystem;
        kHost.Boot(lpSystem);
        lpSystem->LoadCreatureFile(kSample, 0);
        const int n = 40;
        const double dRebuild = Seconds(n, [&] {
            lpSystem->RebuildTree(CPluginSystem::Page_Design);
            lpSystem->RebuildTree(CPluginSystem::Page_AnimTree);
            lpSystem->RebuildTree(CPluginSystem::Page_DestructionTree);
            lpSystem->UpdateCreature();
        });
        CLevel* lpLevel = lpSystem->GetLevel();
        const double dLoad = Seconds(n, [&] {
            TDataBaseResourceManager<CDataBase_Creature> kManager;
            kManager.SetRules(lpSystem->GetRules());
            kManager.SetAnimationSystem(&kHost.kAnimation);
            CDataBase_CreatureHandle h;
            kManager.CreateResource(h, kSample, 0, 3);
            if (h.IsValid())
                lpLevel->UpdateEntity(h);
            h.Destroy();
        });
        std::printf("rebuild after a change %.3f ms, game load + UpdateEntity %.3f ms; load / rebuild %.2f "
                    "(target 1.0)\n",
                    dRebuild * 1e3, dLoad * 1e3, dLoad / dRebuild);

        CGui_NodeWorkspace* w = lpSystem->GetWorkspace(CPluginSystem::Page_Design);
        AddItems(w, 100);
        const double d100 = Seconds(n, [&] { lpSystem->RebuildTree(CPluginSystem::Page_Design); });
        lpSystem->LoadCreatureFile(kSample, 0);
        AddItems(w, 200);
        const double d200 = Seconds(n, [&] { lpSystem->RebuildTree(CPluginSystem::Page_Design); });
        std::printf("design rebuild, 100 items %.3f ms, 200 items %.3f ms; 200 beside 100: %.2f (target 2.2)\n",
                    d100 * 1e3, d200 * 1e3, d200 / d100);

        // The sound walk alone: the level without its entity.
        lpLevel->MoveTime(CMath_Vector3(0.0f, 0.0f, 0.0f), 1000.0f);
        lpLevel->Destroy();
        CAudio_Sound kSilent;
        for (int i = 0; i < 500; ++i)
            lpLevel->AddScheduledSound(&kSilent, 1e9f, CMath_Vector3(0.0f, 0.0f, 0.0f));
        const int m = 2000;
        const double dOurs = Seconds(m, [&] { lpLevel->MoveTime(CMath_Vector3(0.0f, 0.0f, 0.0f), 0.016f); });
        std::vector<float> kDelays(500, 1e9f);
        volatile float fSink = 0.0f;
        const double dPlain = Seconds(m, [&] {
            for (float& f : kDelays)
                if (f > 0.016f)
                    f -= 0.016f;
            fSink = kDelays[0];
        });
        std::printf("MoveTime with 500 waiting sounds %.4f ms, plain loop over the delays %.4f ms; plain / ours "
                    "%.2f (target 0.5)\n",
                    dOurs * 1e3, dPlain * 1e3, dPlain / dOurs);
        kHost.ShutDown(lpSystem);
        kHost.lpToolPage->RemoveAllControls();
        delete lpSystem;
    }
    DeInitializeCore(GetModuleHandleW(nullptr));
    return 0;
}
