// The creature AI pass: MoveTime_AI over n = 500 and 2n creatures fighting
// around three players, spread at the same density (the scene of 2n covers
// twice the ground), beside a plain loop over flat arrays doing the same
// maths for the same creatures: the think timers, the walk of the 14 rows
// of the built-in table, the nearest target within the awareness and the
// separation among neighbours of the own group (through a bucket grid of
// its own). Figures: the time of 2n over the time of n (linear: about 2),
// and plain / ours.
//
// Every timed pass is one pass alone, and every creature thinks in it (the
// think timers are set to run out before each pass, outside the timing;
// the creatures cannot die). The figure of a size is the best of its
// passes, the two sizes taking turns. Timing many passes in one go let the
// long runs of 2n be interrupted by the other processes of a loaded machine
// far more often than the short runs of n, which made both sides look
// several times worse than linear. The machine is shared, so the figures
// are still noisy.
#include "bench_clock.h"

#include "core_math_tables.h"
#include "ulmex_kyr_test_worldai.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace
{
const int Rounds = 60;              // timed passes of each size and side
const float Density = 1.0f / 40.0f; // creatures per square metre around a player

struct SScene
{
    std::unique_ptr<kyrtest::CAIWorld> lpWorld;
    std::vector<CKyr_DynamicEntity*> kCreatures;
};

// Three players 150 m apart on a 96 x 96-square map of 3 m; each has a disc
// of n / 3 creatures of groups 1 and 2 around it.
SScene MakeScene(int n, const std::wstring& kFile)
{
    SScene k;
    k.lpWorld.reset(new kyrtest::CAIWorld);
    terraintest::MakeMap(*k.lpWorld->lpWorld->GetWorldInitData(), 192, 192, 3.0f, 16);
    k.lpWorld->Level()->Create(nullptr, nullptr, nullptr, nullptr, nullptr, &k.lpWorld->kAnimations, nullptr,
                               k.lpWorld->lpWorld->GetWorldInitData(), k.lpWorld->lpWorld->GetCreatureManager());
    k.lpWorld->Level()->SetWorld(k.lpWorld->lpWorld.get());
    int bChanged = 0;
    for (float x = 24.0f; x < 576.0f; x += 48.0f)
        for (float z = 24.0f; z < 576.0f; z += 48.0f)
            k.lpWorld->lpWorld->_ProcessSectors(CMath_Vector3(x, 0.0f, z), 0.016f, bChanged);
    std::mt19937 kRandom(500);
    const float fRadius = std::sqrt(n / 3.0f / Density / 3.14159265f);
    const CMath_Vector3 kCentres[3] = {{150, 0, 150}, {300, 0, 300}, {450, 0, 150}};
    for (const CMath_Vector3& c : kCentres)
        k.lpWorld->Player(kFile, c.x, c.z);
    for (int i = 0; i < n; ++i)
    {
        const CMath_Vector3& c = kCentres[i % 3];
        const float a = std::uniform_real_distribution<float>(0.0f, 6.2831853f)(kRandom);
        const float r = fRadius * std::sqrt(std::uniform_real_distribution<float>(0.0f, 1.0f)(kRandom));
        CKyr_DynamicEntity* e = k.lpWorld->Spawn(kFile, c.x + r * std::cos(a), c.z + r * std::sin(a));
        e->GetAI()->iGroup = 1 + i % 2;
        e->GetAI()->dwState = 2;
        e->GetCreatureData()->iHealth = e->GetCreatureData()->iHealthMax = 1000000000;
        k.kCreatures.push_back(e);
    }
    return k;
}

// --- the plain side ------------------------------------------------------------------------
struct SFlat
{
    std::vector<float> x, z, fThink, fAttack, fAwareness, fSpeed;
    std::vector<int> iGroup, iHealth, iTarget;
    std::vector<unsigned long> dwState;
    std::vector<float> vx, vz;
    int iNumPlayers;
};

struct SRow
{
    unsigned long dwState, dwKind;
};
const SRow kTable[14] = {{1, 5}, {0, 5}, {0, 3}, {0, 7}, {0, 6}, {3, 5}, {3, 3},
                         {0, 7}, {3, 6}, {2, 5}, {2, 3}, {2, 4}, {4, 8}, {5, 9}};

SFlat Flatten(SScene& s)
{
    SFlat f;
    CKyr_Level& kLevel = *s.lpWorld->Level();
    for (unsigned long i = 0; i < kLevel.GetNumDynamicEntities(); ++i)
    {
        CKyr_DynamicEntity* e = kLevel.GetDynamicEntityByIndex(i);
        f.x.push_back(e->GetVS()->kPosition.x);
        f.z.push_back(e->GetVS()->kPosition.z);
        f.fThink.push_back(0.0f);
        f.fAttack.push_back(0.0f);
        f.fAwareness.push_back(10.0f);
        f.fSpeed.push_back(2.0f);
        f.iGroup.push_back(e->GetAI() ? e->GetAI()->iGroup : 0);
        f.iHealth.push_back(50);
        f.iTarget.push_back(-1);
        f.dwState.push_back(e->GetAI() ? 2 : 0xFFFFFFFF);
        f.vx.push_back(0.0f);
        f.vz.push_back(0.0f);
    }
    return f;
}

class CBuckets
{
public:
    void Build(const SFlat& f)
    {
        kCells.assign(Across * Across, {});
        for (size_t i = 0; i < f.x.size(); ++i)
            kCells[Cell(f.x[i]) + Cell(f.z[i]) * Across].push_back(static_cast<int>(i));
    }
    template <class F> void Near(float x, float z, float r, F kVisit) const
    {
        const int c0 = Cell(x - r), c1 = Cell(x + r), r0 = Cell(z - r), r1 = Cell(z + r);
        for (int row = r0; row <= r1; ++row)
            for (int c = c0; c <= c1; ++c)
                for (int i : kCells[c + row * Across])
                    kVisit(i);
    }

private:
    static const int Across = 80;
    static int Cell(float v) { return std::max(0, std::min(Across - 1, static_cast<int>(v / 8.0f))); }
    std::vector<std::vector<int>> kCells;
};

void PlainPass(SFlat& f, CBuckets& kGrid, float fStep)
{
    kGrid.Build(f);
    for (size_t i = 0; i < f.x.size(); ++i)
    {
        if (f.dwState[i] == 0xFFFFFFFF)
            continue;
        f.fThink[i] -= fStep;
        f.fAttack[i] = std::min(10000.0f, std::max(0.0f, f.fAttack[i] - fStep));
        if (f.fThink[i] >= 0.0f)
            continue;
        f.fThink[i] = 0.0f;
        // The rows of the state: combat chases toward the target with the push.
        for (const SRow& kRow : kTable)
            if (kRow.dwState == f.dwState[i] && kRow.dwKind == 4 && f.iTarget[i] >= 0)
            {
                const int t = f.iTarget[i];
                float dx = f.x[t] - f.x[i], dz = f.z[t] - f.z[i];
                kGrid.Near(f.x[i], f.z[i], 3.873f, [&](int j) {
                    if (j == static_cast<int>(i) || f.iGroup[j] != f.iGroup[i] || f.iHealth[j] < 1)
                        return;
                    const float ex = f.x[i] - f.x[j], ez = f.z[i] - f.z[j], d2 = ex * ex + ez * ez;
                    if (d2 > 0.0f)
                    {
                        const float w = std::min(1.0f, std::max(0.0f, 1.0f - d2 / 15.0f)) * 3.0f / std::sqrt(d2);
                        dx += ex * w;
                        dz += ez * w;
                    }
                });
                const float l = std::sqrt(dx * dx + dz * dz);
                f.vx[i] = l > 0.0f ? dx * f.fSpeed[i] / l : 0.0f;
                f.vz[i] = l > 0.0f ? dz * f.fSpeed[i] / l : 0.0f;
            }
        const float r = f.fAwareness[i];
        int iBest = -1;
        float fBest = 0.0f;
        kGrid.Near(f.x[i], f.z[i], r, [&](int j) {
            if (j == static_cast<int>(i) || f.iHealth[j] < 1 || f.iGroup[j] == f.iGroup[i])
                return;
            const float ex = f.x[j] - f.x[i], ez = f.z[j] - f.z[i], d2 = ex * ex + ez * ez;
            if (d2 <= r * r && (iBest < 0 || d2 < fBest || (d2 == fBest && j < iBest)))
                iBest = j, fBest = d2;
        });
        f.iTarget[i] = iBest;
    }
}

// Every creature thinks in the next pass.
void ThinkNow(SScene& s)
{
    for (CKyr_DynamicEntity* e : s.kCreatures)
        if (e->GetAI())
        {
            e->GetAI()->dwThinkNow = 1;
            e->GetAI()->dwState = 2;
        }
}

double TimeOurPass(SScene& s)
{
    ThinkNow(s);
    const double d0 = Now();
    s.lpWorld->Pass(1);
    return Now() - d0;
}

double TimePlainPass(SFlat& f, CBuckets& kGrid)
{
    const double d0 = Now();
    PlainPass(f, kGrid, 0.016f);
    return Now() - d0;
}

struct SBest
{
    double dSmall = 1e9, dLarge = 1e9;
};

// The passes of both sizes taking turns; the best of each.
template <class F> SBest Alternate(F kPass)
{
    SBest k;
    for (int r = 0; r < Rounds; ++r)
    {
        k.dSmall = std::min(k.dSmall, kPass(0));
        k.dLarge = std::min(k.dLarge, kPass(1));
    }
    return k;
}
} // namespace

int main()
{
    Math_InitLookupTables();
    kyrtest::CScopedFileManager kFiles;
    kyrtest::CAIWorld kFolder;
    kyrtest::SCreatureSpec kSpec;
    kSpec.fAwareness = 10.0f;
    const std::wstring kFile = kFolder.CreatureFile(kSpec, L"bench.creature");
    SScene kSmall = MakeScene(500, kFile);
    SScene kLarge = MakeScene(1000, kFile);
    // A few passes first: paths asked for, grids and lists at their size.
    for (int i = 0; i < 5; ++i)
    {
        TimeOurPass(kSmall);
        TimeOurPass(kLarge);
    }
    const SBest kOurs = Alternate([&](int bLarge) { return TimeOurPass(bLarge ? kLarge : kSmall); });
    SFlat fSmall = Flatten(kSmall), fLarge = Flatten(kLarge);
    CBuckets kGridSmall, kGridLarge;
    const SBest kPlain = Alternate(
        [&](int bLarge) { return bLarge ? TimePlainPass(fLarge, kGridLarge) : TimePlainPass(fSmall, kGridSmall); });
    std::printf("MoveTime_AI, best pass of %d: n = 500 %.3f ms, 2n = 1000 %.3f ms\n", Rounds, kOurs.dSmall * 1e3,
                kOurs.dLarge * 1e3);
    std::printf("plain loop, best pass of %d: n = 500 %.3f ms, 2n = 1000 %.3f ms\n", Rounds, kPlain.dSmall * 1e3,
                kPlain.dLarge * 1e3);
    std::printf("plain loop, 2n over n: %.2f\n", kPlain.dLarge / kPlain.dSmall);
    std::printf("AI pass, time of 2n over n: %.2f (target <= 2.2)\n", kOurs.dLarge / kOurs.dSmall);
    std::printf("AI pass, plain / ours at 2n: %.2f (target >= 0.25)\n", kPlain.dLarge / kOurs.dLarge);
    return 0;
}
