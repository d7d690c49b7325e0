// Runs a node compiled by CNodeRun::Compile again without compiling it anew:
// the objects keep what earlier runs (or the test) left in them. Used for
// nodes whose effect shows over several runs (counters, guards, draws) and
// for inputs no text can make (a NaN Float).
#pragma once

#include "ulmex_kyr_scripting_test_run.h"

namespace kyrscripttest
{
// Fires "Level Loaded" on the compiled data and moves time in steps of
// fStep until a recorder is reached, no context is left, or fSeconds of
// script time have passed. Gives the output taken or Ended; *lpElapsed
// receives the script time moved.
inline int RunCompiled(CNodeRun& kRun, float fSeconds = 10.0f, float* lpElapsed = nullptr, float fStep = 0.05f)
{
    RecordedOutput() = Ended;
    kRun.kSystem.ExecuteFunction(kRun.Data(), kRun.kSystem.GetRegisteredEventIndex(L"Level Loaded"), 0);
    float t = 0.0f;
    while (t <= fSeconds && RecordedOutput() == Ended && kRun.kSystem.GetNumExecutableContexts())
    {
        kRun.kSystem.MoveTime(fStep);
        t += fStep;
    }
    if (lpElapsed)
        *lpElapsed = t;
    return RecordedOutput();
}
} // namespace kyrscripttest
