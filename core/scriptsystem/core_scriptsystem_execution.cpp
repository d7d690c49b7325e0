// The runtime: execution contexts started by events, advanced in slices
// once per tick, sleeping, interrupted and continued.
//
// The context list is only unlinked by _UnlinkFinished, which runs when no
// slice is running (dwBusy 0): a context finished from inside a function
// stays linked, inactive, until the outermost walk is over.
#include "core_scriptsystem_system.h"

#include "core_system_log.h"

#include <atomic>
#include <cwchar>

namespace
{
// The budget a slice must have left to go into the loop of fused blocks.
const unsigned long FusedRunMinimum = 64;

// Pushes the run of push codes at dwPosition (at most dwRoom of them) and
// gives its length.
inline unsigned long PushRun(TArray<unsigned long>& kStack, const CEngine_Script::SCode* lpCode,
                             unsigned long dwPosition, unsigned long dwCount, unsigned long dwRoom)
{
    unsigned long dwRun = 1;
    while (dwRun < dwRoom && dwPosition + dwRun < dwCount && lpCode[dwPosition + dwRun].dwOpCode == EOpCode_PushVar)
        ++dwRun;
    unsigned long dwBase = kStack.GetNumItems();
    if (kStack.AddMultiple(dwRun) == Res_Ok)
    {
        unsigned long* lpStack = kStack.GetData() + dwBase;
        for (unsigned long i = 0; i < dwRun; ++i)
            lpStack[i] = lpCode[dwPosition + i].dwArgument;
    }
    return dwRun;
}

// Copies the arguments of the P codes from lpRun to lpTop when each is a
// push (false, lpTop written in part, when one is not); the usual short runs
// without a loop.
inline __attribute__((always_inline)) bool CopyPushes(unsigned long* lpTop, const CEngine_Script::SCode* lpRun,
                                                      unsigned long P)
{
    auto Push = [&](unsigned long i) { return lpRun[i].dwOpCode == EOpCode_PushVar; };
    switch (P)
    {
    case 3:
        if (!Push(0) || !Push(1) || !Push(2))
            return false;
        lpTop[0] = lpRun[0].dwArgument;
        lpTop[1] = lpRun[1].dwArgument;
        lpTop[2] = lpRun[2].dwArgument;
        return true;
    case 2:
        if (!Push(0) || !Push(1))
            return false;
        lpTop[0] = lpRun[0].dwArgument;
        lpTop[1] = lpRun[1].dwArgument;
        return true;
    case 1:
        if (!Push(0))
            return false;
        lpTop[0] = lpRun[0].dwArgument;
        return true;
    default:
        for (unsigned long i = 0; i < P; ++i)
        {
            if (!Push(i))
                return false;
            lpTop[i] = lpRun[i].dwArgument;
        }
        return true;
    }
}

// The same for a run whose length the decoded step gives (dwHint, at least
// 1): one pass that pushes and checks that each code is still a push.
inline unsigned long PushDecodedRun(TArray<unsigned long>& kStack, const CEngine_Script::SCode* lpCode,
                                    unsigned long dwPosition, unsigned long dwCount, unsigned long dwHint,
                                    unsigned long dwRoom)
{
    unsigned long n = Min(Min(dwHint, dwRoom), dwCount - dwPosition), dwBase = kStack.GetNumItems();
    const CEngine_Script::SCode* lpRun = lpCode + dwPosition;
    if (kStack.AddMultiple(n) != Res_Ok)
    {
        // No room on the stack: the pushes count all the same.
        unsigned long i = 1;
        while (i < n && lpRun[i].dwOpCode == EOpCode_PushVar)
            ++i;
        return i;
    }
    unsigned long* lpStack = kStack.GetData() + dwBase;
    for (unsigned long i = 0; i < n; ++i)
    {
        if (lpRun[i].dwOpCode != EOpCode_PushVar)
        {
            for (unsigned long j = i; j < n; ++j)
                kStack.DeleteLast();
            return i;
        }
        lpStack[i] = lpRun[i].dwArgument;
    }
    return n;
}

__attribute__((noinline)) void EndWithoutParameters(CEngine_ScriptSystem::ContextNode* lpContext,
                                                    CEngine_ScriptSystem::CRegisteredFunction* lpFunction,
                                                    unsigned long dwPosition)
{
    if (Log)
        Log->Write(Log_Error,
                   L"CEngine_ScriptSystem:: function [%s] wants %d parameters, %d on the stack: context ended "
                   L"(script [%s], position %d)",
                   lpFunction->kName.Get(), static_cast<int>(lpFunction->dwNumParams),
                   static_cast<int>(lpContext->kStack.GetNumItems()), lpContext->lpScript->GetName(),
                   static_cast<int>(dwPosition));
    lpContext->bActive = 0;
}
// The call of a fused block through one of a few call sites, each kept for
// one function met in this slice. A loop of blocks calls a few functions
// in turn: from one shared site the processor cannot tell which comes next
// (the branches of the loop between two calls are the same every time),
// from a site of its own each call goes where it went the last time.
struct SCallSites
{
    PFN_ScriptFunction kSeen[4] = {nullptr, nullptr, nullptr, nullptr};
    unsigned long dwReplace = 0;

    int operator()(PFN_ScriptFunction lpFunction, CEngine_ScriptExecutionData& kRecord)
    {
        // The markers keep the compiler from folding the sites into one.
        if (lpFunction == kSeen[0])
        {
            __asm__ volatile("# call site 0");
            return lpFunction(kRecord);
        }
        if (lpFunction == kSeen[1])
        {
            __asm__ volatile("# call site 1");
            return lpFunction(kRecord);
        }
        if (lpFunction == kSeen[2])
        {
            __asm__ volatile("# call site 2");
            return lpFunction(kRecord);
        }
        if (lpFunction == kSeen[3])
        {
            __asm__ volatile("# call site 3");
            return lpFunction(kRecord);
        }
        kSeen[dwReplace++ & 3] = lpFunction;
        return lpFunction(kRecord);
    }
};

// The record a function reads first is written field by field: the
// compiler would pair the data and parameter pointers into one 16-byte
// store, which the function's first two 8-byte reads then wait on longer.
#define SCRIPT_SCALAR_STORES __attribute__((optimize("no-tree-slp-vectorize")))

// The call itself, its P parameters the top of the context's stack (dwStacked
// entries, lpParams the first of the P): the record filled, the function
// called, its parameters popped, the flow output, interruption and sleep it
// asked for. Gives what _CallFunction gives.
template <class TCall>
inline __attribute__((always_inline)) int
CallWithParameters(TCall&& kCall, CEngine_ScriptExecutionData& kRecord, void* lpUserData,
                   CEngine_ScriptSystem::ContextNode* lpContext,
                   PFN_ScriptFunction lpFunction, unsigned long* lpParams, unsigned long dwStacked, unsigned long P,
                   unsigned long F, unsigned long dwPosition, unsigned long& dwNext, bool& bEnding)
{
    kRecord.lpScriptData = lpContext->lpScriptData;
    kRecord.lpParams = lpParams;
    kRecord.dwNumParams = P;
    kRecord.lpUserData = lpUserData;
    kRecord.fSleepTime = 0.0f;
    kRecord.lpContext = static_cast<CEngine_ScriptSystem::CExecutableContext*>(lpContext);
    unsigned long r = static_cast<unsigned long>(kCall(lpFunction, kRecord));
    // Finished during its own call: its data and script may be gone.
    if (!lpContext->bActive)
        return 1;
    if (dwStacked == P)
        lpContext->kStack.Reset();
    else
        for (unsigned long i = 0; i < P; ++i)
            lpContext->kStack.DeleteLast();
    if (r == CEngine_ScriptSystem::None || F == 0)
    {
        bEnding = true;
        return 0;
    }
    if (lpContext->bInterrupted)
    {
        lpContext->dwPosition = dwPosition + 1;
        return 1;
    }
    unsigned long dwOutput = static_cast<int>(r) < 0 ? 0 : (r > F - 1 ? F - 1 : r);
    dwNext = dwPosition + 1 + dwOutput;
    if (kRecord.fSleepTime > 0.0f)
    {
        lpContext->dwPosition = dwNext;
        lpContext->fSleepTime = kRecord.fSleepTime;
        return 1;
    }
    return 0;
}
} // namespace

Result CEngine_ScriptSystem::ExecuteFunction(CEngine_ScriptData& kData, unsigned long dwEvent, unsigned long dwFlags)
{
    CEngine_Script* lpScript = kData.lpScript;
    if (!lpScript || dwEvent == None)
        return Res_Error;
    const CEngine_Script::SEvent* lpEntry = nullptr;
    for (unsigned long i = 0; i < lpScript->kEvents.GetNumItems() && !lpEntry; ++i)
        if (lpScript->kEvents[i]->dwEvent == dwEvent && lpScript->kEvents[i]->dwState == kData.dwCurrentState)
            lpEntry = lpScript->kEvents[i];
    if (!lpEntry || lpEntry->dwPosition == None || lpScript->kCode.GetNumItems() == 0)
        return Res_Ok;
    if ((dwFlags & Flag_RunAtOnce) && dwNestedRuns >= MaxNestedRuns)
    {
        if (Log)
            Log->Write(Log_Error, L"CEngine_ScriptSystem:: more than %d nested run-at-once starts, event %d refused",
                       static_cast<int>(MaxNestedRuns), static_cast<int>(dwEvent));
        return Res_Error;
    }
    ContextNode* lpContext = kContextPool.GetObjectW();
    if (!lpContext)
        return Res_Error;
    lpContext->lpNext = lpActiveContexts;
    lpActiveContexts = lpContext;
    lpContext->fSleepTime = 0.0f;
    lpContext->kStack.Reset();
    lpContext->bInterrupted = 0;
    lpContext->lpScript = lpScript;
    lpContext->lpScriptData = &kData;
    lpContext->bActive = 1;
    lpContext->dwPosition = lpEntry->dwPosition;
    lpContext->qwId = qwNextContextId++;
    lpContext->dwFlags = dwFlags;
    ++dwNumContexts;
    if (dwFlags & Flag_RunAtOnce)
    {
        // The record is shared: the call that started this run gets its
        // own back afterwards.
        CEngine_ScriptExecutionData kOuter = kExecutionData;
        lpContext->dwFlags |= Flag_LongSlice;
        ++dwNestedRuns;
        ++dwBusy;
        _ExecuteContext(lpContext);
        --dwBusy;
        --dwNestedRuns;
        lpContext->bActive = 0;
        kExecutionData = kOuter;
    }
    return Res_Ok;
}

void CEngine_ScriptSystem::_NewDecodeVersion()
{
    static std::atomic<unsigned long long> s_qwLastVersion{0};
    qwDecodeVersion = ++s_qwLastVersion;
}

const CEngine_Script::SStep* CEngine_ScriptSystem::_DecodeScript(CEngine_Script& kScript)
{
    unsigned long dwCount = kScript.kCode.GetNumItems();
    kScript.qwDecodedFor = 0;
    kScript.kSteps.Reset();
    if (dwCount && kScript.kSteps.AddMultiple(dwCount) != Res_Ok)
        return nullptr;
    const CEngine_Script::SCode* lpCode = kScript.kCode.GetData();
    CEngine_Script::SStep* lpSteps = kScript.kSteps.GetData();
    for (unsigned long i = dwCount; i-- > 0;)
    {
        CEngine_Script::SStep& kStep = lpSteps[i];
        kStep = CEngine_Script::SStep{nullptr, lpCode[i].dwArgument, 0, 0};
        if (lpCode[i].dwOpCode == EOpCode_PushVar)
        {
            // The length of the run of pushes from here.
            unsigned long dwRun = i + 1 < dwCount && lpCode[i + 1].dwOpCode == EOpCode_PushVar
                                      ? lpSteps[i + 1].wNumParams + 1UL
                                      : 1UL;
            kStep.wNumParams = static_cast<unsigned short>(Min(dwRun, 0xFFFFUL));
            // A run that is exactly the parameters of the decoded call after
            // it also holds that call: the slice goes from the pushes
            // straight into the call.
            const CEngine_Script::SStep* lpCall = i + dwRun < dwCount ? &lpSteps[i + dwRun] : nullptr;
            if (lpCall && lpCall->lpFunction && lpCall->wNumParams == dwRun)
                kStep = CEngine_Script::SStep{lpCall->lpFunction, lpCall->dwArgument, lpCall->wNumParams,
                                              lpCall->wNumFlowOutputs};
            continue;
        }
        const CRegisteredFunction* lpEntry =
            lpCode[i].dwOpCode == EOpCode_ExecuteFunction ? kFunctions.Get(lpCode[i].dwArgument) : nullptr;
        if (!lpEntry || lpEntry->dwNumParams > 0xFFFF || lpEntry->dwNumFlowOutputs > 0xFFFF)
            continue;
        kStep.lpFunction = lpEntry->lpFunction;
        kStep.wNumParams = static_cast<unsigned short>(lpEntry->dwNumParams);
        kStep.wNumFlowOutputs = static_cast<unsigned short>(lpEntry->dwNumFlowOutputs);
    }
    kScript.qwDecodedFor = qwDecodeVersion;
    return lpSteps;
}

// The function of the call of function dwArgument at dwPosition and its
// counts: from the call's decoded step (the script decoded again when the
// step was made for another code or registry), or from the registry when
// the call has no decoded function. False when dwArgument is no registered
// function.
inline __attribute__((always_inline)) bool
CEngine_ScriptSystem::_FunctionOfCall(CEngine_Script& kScript, const CEngine_Script::SStep*& lpSteps,
                                      unsigned long dwPosition, unsigned long dwArgument,
                                      PFN_ScriptFunction& lpFunction, unsigned long& P, unsigned long& F)
{
    const CEngine_Script::SStep* lpStep = lpSteps ? &lpSteps[dwPosition] : nullptr;
    if (!lpStep || lpStep->dwArgument != dwArgument)
    {
        lpSteps = _DecodeScript(kScript);
        lpStep = lpSteps ? &lpSteps[dwPosition] : nullptr;
    }
    if (lpStep && lpStep->lpFunction)
    {
        lpFunction = lpStep->lpFunction;
        P = lpStep->wNumParams;
        F = lpStep->wNumFlowOutputs;
        return true;
    }
    const CRegisteredFunction* lpEntry = kFunctions.Get(dwArgument);
    if (!lpEntry)
        return false;
    lpFunction = lpEntry->lpFunction;
    P = lpEntry->dwNumParams;
    F = lpEntry->dwNumFlowOutputs;
    return true;
}

// Runs the decoded call at dwPosition. Gives 1 when the slice stops here (the
// context sleeps, waits or was finished), 0 when the call counts; dwNext and
// bEnding say how the slice goes on.
inline __attribute__((always_inline)) int
CEngine_ScriptSystem::_CallFunction(ContextNode* lpContext, PFN_ScriptFunction lpFunction, unsigned long P,
                                        unsigned long F, unsigned long dwPosition, unsigned long& dwNext,
                                        bool& bEnding)
{
    unsigned long dwStacked = lpContext->kStack.GetNumItems();
    if (dwStacked < P || !lpFunction)
    {
        const CEngine_Script::SCode* lpCall = lpContext->lpScript->kCode[dwPosition];
        EndWithoutParameters(lpContext, kFunctions[lpCall->dwArgument], dwPosition);
        return 1;
    }
    unsigned long* lpParams = lpContext->kStack.GetData() ? lpContext->kStack.GetData() + (dwStacked - P) : nullptr;
    auto Call = [](PFN_ScriptFunction lpCalled, CEngine_ScriptExecutionData& kRecord) { return lpCalled(kRecord); };
    return CallWithParameters(Call, kExecutionData, lpUserData, lpContext, lpFunction, lpParams, dwStacked, P, F,
                              dwPosition, dwNext, bEnding);
}

// Runs, from dwPosition, the blocks the decoder fused (a run of pushes that
// is exactly the parameters of the call after it, the call and the free
// jump of its slot) while each fits the slice's budget whole: the counts,
// stops and results of the codes one by one, with fewer checks and no
// second look at each code. Gives 1 when the slice is over, 0 when the
// codes at dwPosition go on one by one.
//
// The stack's size is carried from block to block (only this loop changes
// it between the calls) and the parameters' place handed to the call as it
// was pushed: a function's first reads then wait on no reload of the
// stack's size.
SCRIPT_SCALAR_STORES int CEngine_ScriptSystem::_RunFusedBlocks(ContextNode* lpContext, unsigned long& dwPosition,
                                          unsigned long& dwCounted, unsigned long& dwFreeJumps, unsigned long dwLimit)
{
    CEngine_Script& kScript = *lpContext->lpScript;
    TArray<unsigned long>& kStack = lpContext->kStack;
    const CEngine_Script::SCode* lpCode = kScript.kCode.GetData();
    const CEngine_Script::SStep* lpSteps = _ValidSteps(kScript);
    unsigned long dwCount = kScript.kCode.GetNumItems(), dwAt = dwPosition, dwBase = kStack.GetNumItems();
    // What the budget has left (the caller leaves at least the minimum).
    unsigned long dwLeft = dwLimit - dwCounted;
    SCallSites kSites;
    int iOver = 0;
    while (lpSteps && dwAt < dwCount)
    {
        const CEngine_Script::SStep kStep = lpSteps[dwAt];
        const unsigned long P = kStep.wNumParams, dwCall = dwAt + P;
        if (!kStep.lpFunction || P >= dwLeft || dwCall >= dwCount ||
            lpCode[dwCall].dwOpCode != EOpCode_ExecuteFunction || lpCode[dwCall].dwArgument != kStep.dwArgument ||
            dwBase + P >= kStack.GetCapacity())
            break;
        // The pushes, each still a push, written where the stack grows to.
        unsigned long* lpTop = kStack.GetData() + dwBase;
        if (!CopyPushes(lpTop, lpCode + dwAt, P))
            break;
        kStack.AddMultiple(P);
        dwLeft -= P;
        unsigned long dwNext = dwCall + 1;
        bool bEnding = false;
        if (CallWithParameters(kSites, kExecutionData, lpUserData, lpContext, kStep.lpFunction, lpTop, dwBase + P, P,
                               kStep.wNumFlowOutputs, dwCall, dwNext, bEnding))
            return 1;
        if (bEnding)
        {
            lpContext->bActive = 0;
            return 1;
        }
        dwBase = dwBase == 0 ? 0 : kStack.GetNumItems();
        // A reload from inside the function may have rebuilt the code.
        lpCode = kScript.kCode.GetData();
        dwCount = kScript.kCode.GetNumItems();
        lpSteps = _ValidSteps(kScript);
        --dwLeft;
        if (dwNext < dwCount && lpCode[dwNext].dwOpCode == EOpCode_Jmp && lpCode[dwNext].dwArgument < dwCount)
        {
            dwAt = lpCode[dwNext].dwArgument;
            continue;
        }
        // A counted call without the jump (the budget left room for it).
        dwFreeJumps = 0;
        dwPosition = dwNext;
        dwCounted = dwLimit - dwLeft;
        if (dwNext >= dwCount)
        {
            lpContext->bActive = 0;
            iOver = 1;
        }
        return iOver;
    }
    // Stopped before a block: after one that ended in its jump, or at once.
    if (dwLimit - dwLeft != dwCounted)
        dwFreeJumps = 1;
    dwPosition = dwAt;
    dwCounted = dwLimit - dwLeft;
    return iOver;
}

SCRIPT_SCALAR_STORES void CEngine_ScriptSystem::_ExecuteContext(ContextNode* lpContext)
{
    CEngine_Script* lpScript = lpContext->lpScript;
    unsigned long dwPosition = lpContext->dwPosition;
    if (dwPosition == None)
        return;
    unsigned long dwCount = lpScript->kCode.GetNumItems();
    if (dwPosition >= dwCount)
    {
        lpContext->bActive = 0;
        return;
    }
    unsigned long dwLimit = (lpContext->dwFlags & Flag_LongSlice) ? LongSliceBudget : SliceBudget;
    unsigned long dwCounted = 0, dwFreeJumps = 0;
    const CEngine_Script::SCode* lpCode = lpScript->kCode.GetData();
    const CEngine_Script::SStep* lpSteps = _ValidSteps(*lpScript);
    for (;;)
    {
        unsigned long dwOpCode = lpCode[dwPosition].dwOpCode, dwArgument = lpCode[dwPosition].dwArgument;
        const CEngine_Script::SStep* lpFused = nullptr;
        // The loop of fused blocks pays off only across many of them: short
        // slices take the codes one by one.
        if (dwOpCode == EOpCode_PushVar && lpSteps && lpSteps[dwPosition].lpFunction &&
            dwLimit - dwCounted >= FusedRunMinimum)
        {
            unsigned long dwBefore = dwCounted;
            if (_RunFusedBlocks(lpContext, dwPosition, dwCounted, dwFreeJumps, dwLimit))
                return;
            if (dwCounted != dwBefore)
            {
                lpCode = lpScript->kCode.GetData();
                dwCount = lpScript->kCode.GetNumItems();
                lpSteps = _ValidSteps(*lpScript);
                if (dwPosition >= dwCount)
                {
                    lpContext->bActive = 0;
                    return;
                }
                continue;
            }
        }
        if (dwOpCode == EOpCode_PushVar)
        {
            // A run of pushes in one go, each counted, cut where the budget
            // ends (after a counted code the count is at most the limit).
            const CEngine_Script::SStep* lpStep = lpSteps ? &lpSteps[dwPosition] : nullptr;
            unsigned long dwHint = lpStep ? lpStep->wNumParams : 0, dwRoom = dwLimit + 1 - dwCounted;
            unsigned long dwRun = dwHint ? PushDecodedRun(lpContext->kStack, lpCode, dwPosition, dwCount, dwHint, dwRoom)
                                         : PushRun(lpContext->kStack, lpCode, dwPosition, dwCount, dwRoom);
            dwFreeJumps = 0;
            dwCounted += dwRun;
            dwPosition += dwRun;
            if (dwCounted > dwLimit)
                lpContext->dwPosition = dwPosition;
            else if (dwPosition >= dwCount)
                lpContext->bActive = 0;
            else
            {
                // The whole run pushed and the call after it the one its
                // step was decoded with: that call at once.
                if (!lpStep || !lpStep->lpFunction || dwRun != dwHint ||
                    lpCode[dwPosition].dwOpCode != EOpCode_ExecuteFunction ||
                    lpCode[dwPosition].dwArgument != lpStep->dwArgument)
                    continue;
                lpFused = lpStep;
                dwOpCode = EOpCode_ExecuteFunction;
                dwArgument = lpStep->dwArgument;
            }
            if (!lpFused)
                return;
        }
        unsigned long dwNext = dwPosition + 1;
        bool bEnding = false;
        if (dwOpCode == EOpCode_Jmp)
        {
            // Valid jumps are free; a run of more free jumps than codes can
            // only be a loop of jumps and counts from then on.
            if (dwArgument < dwCount && ++dwFreeJumps <= dwCount)
            {
                dwPosition = dwArgument;
                continue;
            }
        }
        else if (dwOpCode == EOpCode_Exit)
            bEnding = dwArgument < dwCount;
        else if (dwOpCode == EOpCode_ExecuteFunction)
        {
            PFN_ScriptFunction lpFunction = lpFused ? lpFused->lpFunction : nullptr;
            unsigned long P = lpFused ? lpFused->wNumParams : 0, F = lpFused ? lpFused->wNumFlowOutputs : 0;
            if (lpFused || _FunctionOfCall(*lpScript, lpSteps, dwPosition, dwArgument, lpFunction, P, F))
            {
                if (_CallFunction(lpContext, lpFunction, P, F, dwPosition, dwNext, bEnding))
                    return;
                // A reload from inside the function may have rebuilt the code.
                lpCode = lpScript->kCode.GetData();
                dwCount = lpScript->kCode.GetNumItems();
                lpSteps = _ValidSteps(*lpScript);
                // The usual way on: a counted call and the free jump of its slot.
                if (!bEnding && dwCounted < dwLimit && dwNext < dwCount && lpCode[dwNext].dwOpCode == EOpCode_Jmp &&
                    lpCode[dwNext].dwArgument < dwCount)
                {
                    ++dwCounted;
                    dwFreeJumps = 1;
                    dwPosition = lpCode[dwNext].dwArgument;
                    continue;
                }
            }
        }
        dwFreeJumps = 0;
        if (++dwCounted > dwLimit && !bEnding)
        {
            lpContext->dwPosition = dwNext;
            return;
        }
        dwPosition = dwNext;
        if (bEnding || dwPosition >= dwCount)
        {
            lpContext->bActive = 0;
            return;
        }
    }
}

Result CEngine_ScriptSystem::MoveTime(float fStep)
{
    // Called from inside a function: the walk that runs it goes on alone.
    if (dwBusy)
        return Res_Ok;
    ++dwBusy;
    for (ContextNode* lpContext = lpActiveContexts; lpContext; lpContext = lpContext->lpNext)
    {
        if (!lpContext->bActive || lpContext->bInterrupted)
            continue;
        if (lpContext->fSleepTime < fStep)
            _ExecuteContext(lpContext);
        else
            lpContext->fSleepTime -= fStep;
    }
    --dwBusy;
    _UnlinkFinished();
    return Res_Ok;
}

void CEngine_ScriptSystem::_UnlinkFinished()
{
    ContextNode** lpLink = &lpActiveContexts;
    while (ContextNode* lpContext = *lpLink)
    {
        if (lpContext->bActive)
        {
            lpLink = &lpContext->lpNext;
            continue;
        }
        *lpLink = lpContext->lpNext;
        lpContext->lpNext = nullptr;
        kContextPool.AddObject(lpContext);
        --dwNumContexts;
    }
}

void CEngine_ScriptSystem::_FinishContexts(CEngine_ScriptData* lpData)
{
    for (ContextNode* lpContext = lpActiveContexts; lpContext; lpContext = lpContext->lpNext)
        if (!lpData || lpContext->lpScriptData == lpData)
            lpContext->bActive = 0;
}

Result CEngine_ScriptSystem::RemoveAllActiveScripts()
{
    _FinishContexts(nullptr);
    return MoveTime(0.0f);
}

Result CEngine_ScriptSystem::RemoveScriptsForScriptData(CEngine_ScriptData* lpData)
{
    if (!lpData)
        return Res_Error;
    _FinishContexts(lpData);
    return MoveTime(0.0f);
}

Result CEngine_ScriptSystem::InterruptContext(void* lpContext)
{
    if (!lpContext)
        return Res_Error;
    static_cast<CExecutableContext*>(lpContext)->bInterrupted = 1;
    return Res_Ok;
}

Result CEngine_ScriptSystem::ContinueInterruptedContext(unsigned long dwFlowOutput)
{
    for (ContextNode* lpContext = lpActiveContexts; lpContext; lpContext = lpContext->lpNext)
    {
        if (!lpContext->bActive || !lpContext->bInterrupted)
            continue;
        // The call the context waits in is the code before its position.
        unsigned long dwPosition = lpContext->dwPosition, F = 1;
        CEngine_Script* lpScript = lpContext->lpScript;
        if (dwPosition != None && dwPosition >= 1 && dwPosition - 1 < lpScript->kCode.GetNumItems())
        {
            const CEngine_Script::SCode* lpCall = lpScript->kCode[dwPosition - 1];
            if (lpCall->dwOpCode == EOpCode_ExecuteFunction && lpCall->dwArgument < kFunctions.GetNumItems())
                F = Max<unsigned long>(kFunctions[lpCall->dwArgument]->dwNumFlowOutputs, 1);
        }
        unsigned long dwOutput = dwFlowOutput;
        if (dwOutput >= F)
        {
            if (Log)
                Log->Write(Log_Warning,
                           L"CEngine_ScriptSystem:: flow output %d of an interrupted call with %d outputs: "
                           L"continued at output %d (script [%s], position %d)",
                           static_cast<int>(dwFlowOutput), static_cast<int>(F), static_cast<int>(F - 1),
                           lpScript->GetName(), static_cast<int>(dwPosition - 1));
            dwOutput = F - 1;
        }
        if (dwPosition != None)
            lpContext->dwPosition = dwPosition + dwOutput;
        lpContext->bInterrupted = 0;
    }
    return Res_Ok;
}

Result CEngine_ScriptSystem::SetNewExecutionState(CEngine_ScriptExecutionData& kExecution, const wchar_t* lpState)
{
    CEngine_ScriptData* lpData = kExecution.lpScriptData;
    if (!lpData || !lpData->lpScript)
        return Res_Error;
    if (!lpState || !*lpState || std::wcscmp(lpState, L"default") == 0)
    {
        lpData->dwCurrentState = CEngine_Script::DefaultState;
        return Res_Ok;
    }
    CEngine_Script* lpScript = lpData->lpScript;
    for (unsigned long i = 0; i < lpScript->kStates.GetNumItems(); ++i)
        if (lpScript->kStates[i]->Compare(lpState))
        {
            lpData->dwCurrentState = i;
            break;
        }
    return Res_Ok;
}
