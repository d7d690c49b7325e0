// Spring step: all 15 cloth meshes, 1,000 ticks of 0.016 s through the
// spring system under a fixed clock, then the same step over flat arrays
// (positions, velocities, spring index pairs) written here. Both must end in
// the same state.
#include "bench_clock.h"
#include "core_system_timer.h"
#include "ulmex_physics_springsystem.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
// At 0.016 s a tick the run covers 16 s of cloth time, the same for both sides.
const int Ticks = 1000;
const float Step = 0.016f;

// A constant clock keeps the force the same on each tick, which Flatten relies on because it reads
// the force once.
unsigned long FixedClock() { return 2500; }

struct SFlatMesh
{
    std::vector<float> kPosition, kVelocity; // 3 floats per node
    std::vector<int> kPinned;
    // Holds one entry more than there are nodes. With 2 springs on node 0 and 3 on node 1 it
    // starts 0, 2, 5, so node 1 owns entries 2 to 4.
    std::vector<unsigned> kFirst; // node i's springs: kFirst[i] .. kFirst[i + 1]
    std::vector<unsigned> kOther;
    std::vector<float> kRest;
    float fStiffness;
    float kForce[3];
};

SFlatMesh Flatten(CPhysics_SpringSystem_Mesh* m, const CMath_Vector3& f)
{
    SFlatMesh k;
    unsigned long n = m->GetNodeCount();
    k.fStiffness = m->fStiffness;
    for (int c = 0; c < 3; ++c)
        k.kForce[c] = f.f[c] * m->vForceScale.f[c];
    for (unsigned long i = 0; i < n; ++i)
    {
        const CSpringNode* lpNode = m->GetNode(i);
        for (int c = 0; c < 3; ++c)
        {
            k.kPosition.push_back(lpNode->lpPosition->f[c]);
            k.kVelocity.push_back(0.0f);
        }
        k.kPinned.push_back(lpNode->bPinned);
        k.kFirst.push_back(static_cast<unsigned>(k.kOther.size()));
        for (unsigned long s = 0; s < lpNode->aSprings.GetNumItems(); ++s)
        {
            // The pointer difference is the neighbour's index, which needs the mesh's nodes to lie
            // in one contiguous array.
            k.kOther.push_back(static_cast<unsigned>(lpNode->aSprings[s]->lpNode - m->GetNode(0)));
            k.kRest.push_back(lpNode->aSprings[s]->fRestLength);
        }
    }
    // The closing entry gives the last node an end for its range.
    k.kFirst.push_back(static_cast<unsigned>(k.kOther.size()));
    return k;
}

// Velocities are all computed from the old positions before any node moves. Merging the two loops
// would let later nodes see neighbours that had already moved, and the end state would differ.
void StepFlat(SFlatMesh& k, float h)
{
    size_t n = k.kPinned.size();
    // Damping halves a velocity per second whatever the step: 0.016 s leaves about 0.989 of it.
    float fDamping = std::pow(0.5f, h), fScale = h * k.fStiffness;
    float* p = k.kPosition.data();
    float* v = k.kVelocity.data();
    for (size_t i = 0; i < n; ++i)
    {
        // A pinned node never moves but still pulls on its neighbours through its position.
        if (k.kPinned[i])
            continue;
        float vx = v[3 * i] * fDamping, vy = v[3 * i + 1] * fDamping, vz = v[3 * i + 2] * fDamping;
        for (unsigned s = k.kFirst[i]; s < k.kFirst[i + 1]; ++s)
        {
            unsigned q = k.kOther[s];
            float dx = p[3 * q] - p[3 * i], dy = p[3 * q + 1] - p[3 * i + 1], dz = p[3 * q + 2] - p[3 * i + 2];
            float L = std::sqrt(dx * dx + dy * dy + dz * dz);
            // Coinciding nodes give no direction and would divide by zero; the negated test also
            // skips a NaN length.
            if (!(L > 0.0f))
                continue;
            // Dividing by L makes the offset a unit direction. For L = 2 and rest length 1 the
            // factor is 0.475, which times the offset of 2 gives 0.95 of the stretch. A compressed
            // spring gives a negative factor and pushes apart.
            float a = 0.95f * (L - k.kRest[s]) / L * fScale;
            vx += dx * a, vy += dy * a, vz += dz * a;
        }
        v[3 * i] = vx + k.kForce[0] * h;
        v[3 * i + 1] = vy + k.kForce[1] * h;
        v[3 * i + 2] = vz + k.kForce[2] * h;
    }
    for (size_t i = 0; i < n; ++i)
        if (!k.kPinned[i])
            for (int c = 0; c < 3; ++c)
                p[3 * i + c] += v[3 * i + c] * h;
}
} // namespace

int main()
{
    SetTimerClock(FixedClock);
    CPhysics_SpringSystem kSystem;
    kSystem.Create(nullptr);
    kSystem.MoveTime(0.0f); // sets the clock's force without moving
    std::vector<SFlatMesh> kFlat;
    unsigned long dwNodes = 0, dwSprings = 0;
    for (unsigned long k = 0; k < kSystem.GetNumMeshes(); ++k)
    {
        // Pushed in mesh order, so kFlat[k] pairs with mesh k in the comparison below.
        kFlat.push_back(Flatten(kSystem.GetPhysicsMesh(k), kSystem.GetForce()));
        dwNodes += static_cast<unsigned long>(kFlat.back().kPinned.size());
        dwSprings += static_cast<unsigned long>(kFlat.back().kOther.size());
    }

    double t0 = Now();
    for (int t = 0; t < Ticks; ++t)
        kSystem.MoveTime(Step);
    double dOurs = Now() - t0;
    t0 = Now();
    for (int t = 0; t < Ticks; ++t)
        for (SFlatMesh& m : kFlat)
            StepFlat(m, Step);
    double dPlain = Now() - t0;

    double dWorst = 0.0;
    for (unsigned long k = 0; k < kSystem.GetNumMeshes(); ++k)
    {
        CPhysics_SpringSystem_Mesh* m = kSystem.GetPhysicsMesh(k);
        for (unsigned long i = 0; i < m->GetNodeCount(); ++i)
            for (int c = 0; c < 3; ++c)
                dWorst = std::fmax(dWorst, std::fabs(m->GetNode(i)->lpPosition->f[c] - kFlat[k].kPosition[3 * i + c]));
    }
    SetTimerClock(nullptr);
    std::printf("springs: 15 meshes, %lu nodes, %lu springs, %d ticks\n", dwNodes, dwSprings, Ticks);
    std::printf("spring system: %.2f us per tick\n", dOurs * 1e6 / Ticks);
    std::printf("flat arrays:   %.2f us per tick\n", dPlain * 1e6 / Ticks);
    std::printf("ratio plain / ours: %.2f (target >= 0.5)\n", dPlain / dOurs);
    std::printf("largest difference of the end positions: %g\n", dWorst);
    // Only the positions decide the exit code; the time ratio is just printed.
    return dWorst < 1e-4 ? 0 : 1;
}
