// Particle ticks: layer 0 filled to the particle cap by 50 effects, timed as
// Move_Particles alone and as the whole Move_Time tick with spawning, beside
// a plain structure-of-arrays loop over as many entries doing the same
// arithmetic (life countdown with removal, gravity, damping, rotation wrap,
// position += velocity, bounce); then all again with turbulence, the plain
// loop calling the same noise field.
#include "bench_clock.h"
#include "core_effects_noise.h"
#include "core_effects_system.h"
#include "core_math_tables.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
// Times the engine's particle update against a hand-written loop and gives nanoseconds per
// particle-tick. Measure builds an SScene, whose constructor ticks the system until it is full,
// then times Move_Particles and Move_Time on that same system, and last fills an SPlain with as
// many entries and times its Tick. The scene is not reset in between, so Move_Time goes on from
// the state Move_Particles left. Report turns the three figures into ratios, once without and once
// with turbulence.
const int NumEffects = 50;
const int NumTicks = 400;
const float Step = 0.016f;

// The plain loop's particles, one array per field.
struct SPlain
{
    std::vector<float> life, px, py, pz, vx, vy, vz, gx, gy, gz, damp, rot, rotSpeed, turbulence, sx, sy, sz;
    size_t n = 0;

    void Fill(size_t dwCount, bool bTurbulence)
    {
        n = dwCount;
        for (std::vector<float>* v : {&life, &px, &py, &pz, &vx, &vy, &vz, &gx, &gy, &gz, &damp, &rot, &rotSpeed,
                                      &turbulence, &sx, &sy, &sz})
            v->assign(n, 0.0f);
        for (size_t i = 0; i < n; ++i)
        {
            life[i] = 1e6f;
            py[i] = 1.0f + Math_GetRand();
            vx[i] = Math_GetNegRand() * 0.05f;
            vz[i] = Math_GetNegRand() * 0.05f;
            gy[i] = -0.001f;
            damp[i] = 0.01f * Math_GetRand();
            rotSpeed[i] = 3.0f;
            turbulence[i] = bTurbulence ? 0.5f : 0.0f;
            sx[i] = sy[i] = sz[i] = 0.3f;
        }
    }

    // Fills the hole with the last live entry, so the order is not kept. Only n shrinks; the
    // vectors keep their size. Needs n above zero.
    void Remove(size_t i)
    {
        --n;
        for (std::vector<float>* v : {&life, &px, &py, &pz, &vx, &vy, &vz, &gx, &gy, &gz, &damp, &rot, &rotSpeed,
                                      &turbulence, &sx, &sy, &sz})
            (*v)[i] = (*v)[n];
    }

    void Tick(float fScale, bool bTurbulence)
    {
        for (size_t i = 0; i < n;)
        {
            if (life[i] <= Step)
            {
                // i stays put because the entry moved into this slot has not been ticked yet.
                // Fill's lives of 1e6 outlast 400 ticks of 0.016 (6.4 in all), so here the test is
                // paid for but n does not change.
                Remove(i);
                continue;
            }
            life[i] -= Step;
            vx[i] += gx[i] * fScale;
            vy[i] += gy[i] * fScale;
            vz[i] += gz[i] * fScale;
            if (bTurbulence)
            {
                CMath_Vector3 t = Effects_Turbulence(CMath_Vector3(px[i] * sx[i], py[i] * sy[i], pz[i] * sz[i]), Step);
                float k = Step * turbulence[i] * fScale;
                px[i] += t.x * k;
                py[i] += t.y * k;
                pz[i] += t.z * k;
            }
            float d = 1.0f - damp[i];
            vx[i] *= d;
            vy[i] *= d;
            vz[i] *= d;
            float a = rot[i] + rotSpeed[i];
            // Wraps by a single 999, enough while one tick turns by less than that: 998 + 3 gives
            // 1001, stored as 2.
            rot[i] = a > 999.0f ? a - 999.0f : (a < 0.0f ? a + 999.0f : a);
            px[i] += vx[i];
            py[i] += vy[i];
            pz[i] += vz[i];
            if (py[i] < 0.0f)
            {
                py[i] = 0.0f;
                // Only a falling entry is reflected: vy of -0.04 comes back as 0.03, while one
                // already rising keeps its speed.
                if (vy[i] < 0.0f)
                {
                    vx[i] *= 0.75f;
                    vz[i] *= 0.75f;
                    vy[i] = -0.75f * vy[i];
                }
            }
            ++i;
        }
    }
};

struct SScene
{
    CEffects_System kSystem;
    CEffects_System::CEffects_LibraryEffect kEffect;
    CMath_Vector3 kFrames[NumEffects][4];

    explicit SScene(bool bTurbulence)
    {
        kEffect.AddEmitter();
        CEffects_System::CEffects_LibraryEmitter* e = kEffect.GetEmitter(0);
        e->fLife = 1e6f;
        e->dwPhysicsFlags = EPF_Gravity | EPF_Bounce | (bTurbulence ? static_cast<unsigned long>(EPF_Turbulence) : 0ul);
        e->dwRenderFlags = ERF_Rotateable;
        e->fRotation = 3.0f;
        e->fParticleWeight = 0.01f;
        e->kGravity = CMath_Vector3(0.0f, -0.001f, 0.0f);
        e->fTurbulenceStrength = 0.5f;
        e->kTurbulenceScale = CMath_Vector3(0.3f, 0.3f, 0.3f);
        e->dParticleMotion[0] = 1; // shower
        e->fParticleMotionRadius[0] = 0.05f;
        e->dEmitterMotion[0] = 13; // squarexz
        e->fEmitterMotionRadius[0] = 5.0f;
        e->dwDensity = 2;
        for (int i = 0; i < NumEffects; ++i)
        {
            CEffects_System::GameEffectNode* lpNode = nullptr;
            kSystem.Effect_Game_Add(&lpNode, &kEffect, kSystem.GetLayer(0), 0);
            // Spreads the effects over a grid of ten by five: i = 37 lands at x = 2, z = 0.5.
            kFrames[i][0] = CMath_Vector3(static_cast<float>(i % 10) - 5.0f, 1.0f, static_cast<float>(i / 10) - 2.5f);
            kFrames[i][1] = CMath_Vector3(1, 0, 0);
            kFrames[i][2] = CMath_Vector3(0, 1, 0);
            kFrames[i][3] = CMath_Vector3(0, 0, 1);
            lpNode->SetPosition(&kFrames[i][0], &kFrames[i][1], &kFrames[i][2], &kFrames[i][3]);
        }
        // Ends only once the count has passed MaxActiveParticles, so the timings start with a full
        // layer and not during the build-up.
        while (kSystem.GetNumActiveParticles() <= CEffects_System::MaxActiveParticles)
            kSystem.Move_Time(Step);
    }
};

struct SFigures
{
    double fOurs, fWhole, fPlain;
};

SFigures Measure(bool bTurbulence)
{
    SScene kScene(bTurbulence);
    CEffects_System::CEffects_Layer* lpLayer = kScene.kSystem.GetLayer(0);
    // The count is read once, ahead of the timings. fCount stands for NumTicks ticks; a turbulence
    // run makes a quarter of them, 100, and the divisions below scale by dTicks / NumTicks to
    // match.
    const double fCount = static_cast<double>(lpLayer->GetNumParticles()) * NumTicks;
    const int dTicks = bTurbulence ? NumTicks / 4 : NumTicks;
    double t0 = Now();
    for (int i = 0; i < dTicks; ++i)
        kScene.kSystem.Move_Particles(Step, lpLayer);
    double fOurs = (Now() - t0) / (fCount * dTicks / NumTicks) * 1e9;
    t0 = Now();
    for (int i = 0; i < dTicks; ++i)
        kScene.kSystem.Move_Time(Step);
    double fWhole = (Now() - t0) / (fCount * dTicks / NumTicks) * 1e9;
    SPlain kPlain;
    kPlain.Fill(lpLayer->GetNumParticles(), bTurbulence);
    t0 = Now();
    for (int i = 0; i < dTicks; ++i)
        kPlain.Tick(1.0f, bTurbulence);
    double fPlain = (Now() - t0) / (fCount * dTicks / NumTicks) * 1e9;
    // Printing py[0] uses the plain loop's result, so the optimizer cannot drop that loop as dead
    // work.
    std::printf("  (check: %lu particles, plain %.3f)\n", lpLayer->GetNumParticles(), kPlain.py[0]);
    return {fOurs, fWhole, fPlain};
}

void Report(const char* lpWhat, const SFigures& f, double fTarget)
{
    std::printf("%s\n", lpWhat);
    std::printf("  plain structure-of-arrays loop   %8.2f ns per particle-tick\n", f.fPlain);
    std::printf("  (a) Move_Particles               %8.2f ns per particle-tick   speed %.2fx the plain loop (target >= %.2fx)\n",
                f.fOurs, f.fPlain / f.fOurs, fTarget);
    std::printf("  (b) Move_Time with spawning      %8.2f ns per particle-tick   %.2fx the time of (a) (target <= 2x)\n",
                f.fWhole, f.fWhole / f.fOurs);
}
} // namespace

int main()
{
    Math_InitLookupTables();
    srand(1);
    // Measure runs before Report is entered, so its check line prints above the heading it belongs
    // to.
    Report("Without turbulence", Measure(false), 0.33);
    Report("With turbulence", Measure(true), 0.8);
    return 0;
}
