// The in-game diagnostics (see the header).
#include "game_diagnostics.h"

#include "game_log.h"

#include "core_animation_set.h"
#include "core_effects_system.h"
#include "core_file_saver.h"
#include "core_math_tables.h"

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace
{
struct SGroup
{
    const wchar_t* lpName;
    long long iCount;
    long long iBytes;
    long long iOverhead;
};

// The result indexes kGroups in LogHeapStatistics, so the order of the returns and of that table
// must agree. The flags are tested in turn and the first match wins; an entry with none of the
// three goes to group 3.
unsigned GroupOf(const PROCESS_HEAP_ENTRY& e)
{
    if (e.wFlags & PROCESS_HEAP_ENTRY_BUSY)
        return 0;
    if (e.wFlags & PROCESS_HEAP_REGION)
        return 1;
    if (e.wFlags & PROCESS_HEAP_UNCOMMITTED_RANGE)
        return 2;
    return 3;
}
} // namespace

int LogHeapStatistics() { return LogHeapStatistics(GameLog()); }

int LogHeapStatistics(CFile_Saver* lpLog)
{
    HANDLE hHeap = GetProcessHeap();
    // The lock keeps other threads from changing the heap between two HeapWalk calls.
    if (!hHeap || !HeapLock(hHeap))
        return 0;
    SGroup kGroups[4] = {{L"Used", 0, 0, 0}, {L"Region", 0, 0, 0}, {L"Uncommited", 0, 0, 0}, {L"Commited", 0, 0, 0}};
    // The zeroed entry matters: a null lpData tells HeapWalk to start at the heap's first entry.
    PROCESS_HEAP_ENTRY e = {};
    while (HeapWalk(hHeap, &e))
    {
        SGroup& g = kGroups[GroupOf(e)];
        ++g.iCount;
        g.iBytes += static_cast<long long>(e.cbData);
        g.iOverhead += e.cbOverhead;
    }
    // HeapWalk returns false both at the end and on failure, and only the last error tells them
    // apart. It has to be read before HeapUnlock, which may replace it.
    const int bEnded = GetLastError() == ERROR_NO_MORE_ITEMS;
    const int bUnlocked = HeapUnlock(hHeap) != 0;
    // Writing waits until after the unlock, so memory the log allocates cannot alter the heap
    // during the walk.
    for (const SGroup& g : kGroups)
        lpLog->Write(1, L"%s: Total Allocations: %d using %d bytes with %d bytes of overhead", g.lpName,
                     static_cast<int>(g.iCount), static_cast<int>(g.iBytes), static_cast<int>(g.iOverhead));
    return bEnded && bUnlocked;
}

Result LogAnimationTree(CFile_Saver* lpSaver, TNode<CEngine_EntityManager::CEM_Entity>* lpNode,
                        const wchar_t* lpPrefix)
{
    if (!lpSaver || !lpNode)
        return Res_Ok;
    const wchar_t* p = lpPrefix ? lpPrefix : L"";
    const std::wstring kChild = std::wstring(p) + L"...";
    for (TNode<CEngine_EntityManager::CEM_Entity>* c = lpNode->lpEntities; c; c = c->lpNext)
    {
        CEngine_AnimationSet* a = c->hAnimationSet;
        lpSaver->Write(0, L"%sAnimation valid: %d (%x)", p, a ? 1 : 0,
                       static_cast<unsigned>(reinterpret_cast<uintptr_t>(a) & 0xFFFFFFFFu));
        if (a)
            lpSaver->Write(0, L"%sanimation length: %f", p, static_cast<double>(a->GetLength()));
        // Passing the child as the node prints its children, not itself again. The prefix grows by
        // three dots a level: "", "...", "......".
        LogAnimationTree(lpSaver, c, kChild.c_str());
    }
    return Res_Ok;
}

int AddHitParticle(CEffects_System* lpEffects, const CMath_Vector3& vPosition)
{
    CEffects_System::CEffects_Layer* lpLayer = lpEffects ? lpEffects->GetLayer(0) : nullptr;
    CEffects_System::ParticleNode* q = lpLayer ? lpEffects->Add_Particle(lpLayer) : nullptr;
    if (!q)
        return 0;
    q->Reset();
    const float a = Math_GetRand() * 6.2831855f;
    q->kPosition = vPosition + Math_GetRandVector() * 0.25f;
    // Sine and cosine of one angle keep the sideways speed at 0.02 in whatever direction; a = 0
    // gives (0, 0.02, 0.02).
    q->kVelocity = CMath_Vector3(std::sin(a) * 0.02f, 0.02f, std::cos(a) * 0.02f);
    q->kGravity = CMath_Vector3(0.0f, -0.001f, 0.0f);
    // Picks one of the cells 217, 218 and 219.
    q->dwAtlasCell = 217 + static_cast<unsigned long>(rand() % 3);
    q->fRemainingLife = 0.5f;
    // Must stay the reciprocal of fRemainingLife: 1 / 0.5 = 2.
    q->fInverseLife = 1.0f / 0.5f;
    q->fSize = 0.25f;
    q->fWidthFactor = 1.0f;
    q->fHeightFactor = 1.0f;
    q->fOpacity = 1.0f;
    q->fDamping = 1.0f;
    q->kColor = CMath_Color(1.0f, 1.0f, 1.0f, 1.0f);
    q->dwPhysicsFlags = 1;
    return 1;
}
