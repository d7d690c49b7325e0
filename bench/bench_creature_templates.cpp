// Creature templates: 200 loads of the sample .creature files through a
// fresh creature-template manager each round (an animation system and a
// file manager shared, as the world holds them), beside the bare parser
// reading each file and loading its four graphs. Then a design tree of 100
// and of 200 "Creature Attack" nodes read from memory: the load time must
// grow at most 2.2 times. The loads alternate with the bare reads after a
// warm-up round, best of five; the same loads are then timed in their parts
// (read, graphs, the three trees) to show where the difference lies; the two
// design trees are read in turns, seven times each, best kept.
#include "bench_clock.h"

#include "ulmex_kyr_test_creatures.h"

#include "core_file_parser.h"
#include "core_system_text.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
const wchar_t* const kSamples[] = {
    L"spiders\\black_widow\\young_a.creature",
    L"zombie\\fire_zombie.creature",
    L"zombie\\crumbling_zombie.creature",
    L"kolpia\\kolpia.creature",
    L"forest_wolf\\male_a.creature",
    L"bear\\brown\\male_a.creature",
    L"fire_elemental\\fire_elemental_a.creature",
    L"varr\\varr\\male_a.creature",
};
const int kLoads = 200;

std::wstring Path(int i) { return std::wstring(L"gamedata\\kyr\\creatures\\level_a\\monsters\\") + kSamples[i % 8]; }

double LoadThroughManager(CEngine_Animation_System& kAnimations, unsigned long& dwSink)
{
    const double t0 = Now();
    CDataBase_CreatureManager kManager;
    kManager.SetAnimationSystem(&kAnimations);
    std::vector<TResourceManager<CDataBase_Creature>::THandleR> kHandles(kLoads);
    for (int i = 0; i < kLoads; ++i)
    {
        // Eight keys: a path asked again is read again into its template.
        std::wstring kPath = Path(i);
        kPath.insert(0, L">");
        kManager.CreateResource(kHandles[i], kPath.c_str(), TResourceManager<CDataBase_Creature>::Flag_Reinitialize, 3);
        if (kHandles[i].IsValid())
            dwSink += kHandles[i]->GetNumAnimations();
    }
    return Now() - t0;
}

// The file's four graphs (design, logic, animations, destruction) loaded
// from their blocks.
void LoadGraphs(CFile_Parser& kParser, CDataBase_Creature::Graph (&kGraphs)[4])
{
    int iGraph = 0;
    wchar_t szLine[Parser_LineSize];
    while (kParser.GetBlockLine(szLine) == Res_Ok)
    {
        if (szLine[0] != L'a' || iGraph >= 4)
            continue;
        while (kParser.GetBlockLine(szLine) == Res_Ok)
            if (RecognizeWord(L"addgraph:", szLine))
                kGraphs[iGraph].Load(&kParser, nullptr);
        ++iGraph;
    }
}

// The bare work: the file read, and its four graphs loaded from their blocks.
double LoadBare(unsigned long& dwSink)
{
    const double t0 = Now();
    for (int i = 0; i < kLoads; ++i)
    {
        CFile_Parser kParser;
        if (kParser.Load(Path(i).c_str(), 1) != Res_Ok)
            continue;
        CDataBase_Creature::Graph kGraphs[4];
        LoadGraphs(kParser, kGraphs);
        for (CDataBase_Creature::Graph& g : kGraphs)
            dwSink += g.GetNumItems();
    }
    return Now() - t0;
}

// The parts of the same loads, each timed alone and summed over the loads:
// the file read, its four graphs, the template made (or emptied, when its
// path was read before), the design, animation and destruction trees, and
// the eight templates deleted.
struct SParts
{
    enum
    {
        Read,
        Graphs,
        New,
        Design,
        Animations,
        Destruction,
        Delete,
        Count
    };
    double d[Count] = {};
};

// The templates are kept by path, as the manager keeps them: a path asked
// again is read again into its template.
SParts LoadParts(CEngine_Animation_System& kAnimations, unsigned long& dwSink)
{
    SParts k;
    std::unique_ptr<CDataBase_Creature> kTemplates[8];
    for (int i = 0; i < kLoads; ++i)
    {
        double t = Now();
        auto Lap = [&](int iPart) {
            const double tNow = Now();
            k.d[iPart] += tNow - t;
            t = tNow;
        };
        CFile_Parser kParser;
        if (kParser.Load(Path(i).c_str(), 1) != Res_Ok)
            continue;
        Lap(SParts::Read);
        CDataBase_Creature::Graph kGraphs[4]; // design, logic, animations, destruction
        LoadGraphs(kParser, kGraphs);
        Lap(SParts::Graphs);
        std::unique_ptr<CDataBase_Creature>& lpCreature = kTemplates[i % 8];
        if (!lpCreature)
            lpCreature.reset(new CDataBase_Creature);
        lpCreature->SetAnimationSystem(&kAnimations);
        lpCreature->Destroy();
        Lap(SParts::New);
        lpCreature->CreateDesignTree(kGraphs[0]);
        Lap(SParts::Design);
        lpCreature->CreateAnimationTree(&kGraphs[2]);
        Lap(SParts::Animations);
        lpCreature->CreateDestructionTree(kGraphs[3]);
        Lap(SParts::Destruction);
        dwSink += lpCreature->GetNumAnimations();
    }
    double t = Now();
    for (std::unique_ptr<CDataBase_Creature>& lpCreature : kTemplates)
        lpCreature.reset();
    k.d[SParts::Delete] = Now() - t;
    return k;
}

// A design tree with n attacks, each with a special attack and visuals.
std::wstring Attacks(int n)
{
    kyrtest::CCreatureFile k;
    k.NamedCreature(L"x");
    kyrtest::CCreatureGraph& g = k.kDesign;
    for (int i = 0; i < n; ++i)
    {
        unsigned long a = g.Node(L"Creature Attack"), s = g.Node(L"Special Attack"), v = g.Node(L"Attack Visuals");
        g.Int(a, L"min_damage", i)
            .Int(a, L"max_damage", i + 4)
            .Float(a, L"radius_max", 6)
            .Int(a, L"cooldown", 1 + i % 10);
        g.Int(s, L"chance", 40).Text(v, L"hands", L"entities\\gem.entity");
        unsigned long x = g.Node(L"Explosion"), w = g.Node(L"Shockwave");
        g.Int(x, L"type", 2).Float(x, L"life_max", 1).Int(w, L"num_waves_max", 3);
        g.Link(a, 0, s).Link(s, 5, v).Link(v, 2, x).Link(v, 3, w);
    }
    return k.Text();
}

// One read into a fresh template, as the manager makes them.
double LoadDesign(CFile_Parser& kParser, unsigned long& dwSink)
{
    std::unique_ptr<CDataBase_Creature> lpCreature(new CDataBase_Creature);
    kParser.SetOffset(0);
    const double t0 = Now();
    lpCreature->CreateFromParser(&kParser, 0, nullptr);
    const double t = Now() - t0;
    dwSink += lpCreature->GetNumAttacks();
    return t;
}
} // namespace

int main()
{
    kyrtest::CScopedFileManager kFiles;
    CEngine_Animation_System kAnimations;
    unsigned long dwSink = 0;
    double dOurs = 1e9, dBare = 1e9;
    // The animation sets stay loaded, as the templates of a world keep them:
    // what is measured is the templates' own work.
    CEngine_AnimationSetRef hSample, hProp;
    kAnimations.CreateResource(hSample, L"animations\\sample.animation", 0, 3);
    kAnimations.CreateResource(hProp, L"animations\\prop.animation", 0, 3);
    LoadThroughManager(kAnimations, dwSink); // the entities cached first
    for (int r = 0; r < 5; ++r)
    {
        dOurs = std::min(dOurs, LoadThroughManager(kAnimations, dwSink));
        dBare = std::min(dBare, LoadBare(dwSink));
    }
    std::printf("%d template loads through a fresh manager: %.1f ms, bare parser and four graphs %.1f ms: "
                "bare / ours = %.2f (target >= 0.6)\n",
                kLoads, dOurs * 1000.0, dBare * 1000.0, dBare / dOurs);
    // Where a load's time goes: each part's best of five rounds.
    SParts kParts;
    for (double& d : kParts.d)
        d = 1e9;
    for (int r = 0; r < 5; ++r)
    {
        const SParts k = LoadParts(kAnimations, dwSink);
        for (int p = 0; p < SParts::Count; ++p)
            kParts.d[p] = std::min(kParts.d[p], k.d[p]);
    }
    std::printf("the same loads in parts: read %.1f ms, four graphs %.1f ms, template made or emptied %.1f ms, design tree "
                "%.1f ms, animation tree %.1f ms, destruction tree %.1f ms, templates deleted %.1f ms\n",
                kParts.d[SParts::Read] * 1000.0, kParts.d[SParts::Graphs] * 1000.0, kParts.d[SParts::New] * 1000.0,
                kParts.d[SParts::Design] * 1000.0, kParts.d[SParts::Animations] * 1000.0,
                kParts.d[SParts::Destruction] * 1000.0, kParts.d[SParts::Delete] * 1000.0);
    // The two sizes in turns, so that a busy spell of the machine does not
    // fall on one of them; the best of seven reads each.
    CFile_Parser k100, k200;
    kyrtest::CCreatureFile::FillParser(k100, Attacks(100));
    kyrtest::CCreatureFile::FillParser(k200, Attacks(200));
    double d100 = 1e9, d200 = 1e9;
    for (int r = 0; r < 7; ++r)
    {
        d100 = std::min(d100, LoadDesign(k100, dwSink));
        d200 = std::min(d200, LoadDesign(k200, dwSink));
    }
    std::printf("design tree of 100 attacks %.2f ms, of 200 attacks %.2f ms: 200 / 100 = %.2f (target <= 2.2)\n",
                d100 * 1000.0, d200 * 1000.0, d200 / d100);
    std::printf("(checksum %lu)\n", dwSink);
    return 0;
}
