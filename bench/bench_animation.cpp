// Channel evaluation: 100,000 handles read per frame at rising times, TCB and
// linear channels of 10 and of 10,000 keys, beside a plain loop doing the
// same linear interpolation on a bare key array with its own cursor.
#include "bench_clock.h"
#include "core_animation_set.h"

#include <windows.h>

#include <cstdio>
#include <vector>

namespace
{
const int kHandles = 100000;
const int kFrames = 100;
const float kFrameStep = 0.05f;

// One key of the bare array that the plain loop reads; RunSet copies the same keys into its
// channel, so both sides work on equal data.
struct SKey
{
    float t, v[4];
};

// Keys one second apart; the frames run through the last ten intervals, so
// a search from the first key would cost the whole list.
void MakeKeys(std::vector<SKey>& kKeys, int n)
{
    kKeys.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        // Key i stands at second i with whole values from 0 to 10: key 2, component 1 is (14 + 3)
        // % 11 = 6.
        kKeys[i].t = static_cast<float>(i);
        for (int c = 0; c < 4; ++c)
            kKeys[i].v[c] = static_cast<float>((i * 7 + c * 3) % 11);
    }
}

// 10 keys start at 0 and 10,000 keys at 9990. The 100 frames of 0.05 s cover just under five
// seconds, so the times stay short of the last key.
float StartTime(int n) { return static_cast<float>(n - 10 > 0 ? n - 10 : 0); }
// Spreads the handles over 100 slightly different times, at most 0.0099 s apart. Near 9990 a float
// moves in steps of about 0.001, so there several neighbouring handles share one time.
float HandleTime(float fFrame, int h) { return fFrame + static_cast<float>(h % 100) * 0.0001f; }

// bLinear picks the channel's kind and also which read is timed: GetVector for linear, GetFloat
// for TCB. fCheck returns the sum of the values read, which also keeps the reads from being
// optimised away.
double RunSet(const std::vector<SKey>& kKeys, int bLinear, double& fCheck)
{
    CEngine_AnimationSet kSet;
    CEngine_AnimationSet::CGroup* g = kSet.GetGroups()->Add();
    g->kName = L"bench";
    CEngine_AnimationSet::CChannel* c = g->kChannels.Add();
    c->kName = L"value";
    c->dwControllerType = bLinear ? CEngine_AnimationSet::Controller_FloatLinear4 : CEngine_AnimationSet::Controller_FloatTCB;
    for (const SKey& k : kKeys)
    {
        TChannelList<float, 4>::SData* d = c->kKeys.Add();
        d->fTime = k.t;
        // A linear key takes all four components. A TCB key carries its value in the fourth float
        // alone and leaves the other three at 0.
        for (int i = 0; i < 4; ++i)
            d->fValue[i] = bLinear || i == 3 ? k.v[i] : 0.0f;
    }
    // Declared after kSet, so the handles are destroyed before the set they are bound to. They are
    // bound once all keys are in.
    std::vector<CEngine_AnimationSet::CAnimation_Handle> kBound(kHandles);
    for (auto& h : kBound)
        kSet.GetHandle(L"bench", L"value", h);
    float fStart = StartTime(static_cast<int>(kKeys.size()));
    // The first read of each handle finds its interval (untimed, as for the
    // plain loop's cursors).
    for (int h = 0; h < kHandles; ++h)
    {
        float v = 0;
        CMath_Vector4 kV;
        kBound[h].GetFloat(v, HandleTime(fStart, h));
        kBound[h].GetVector(kV, HandleTime(fStart, h));
    }
    double fSum = 0;
    double t0 = Now();
    for (int f = 0; f < kFrames; ++f)
    {
        float fFrame = fStart + static_cast<float>(f) * kFrameStep;
        for (int h = 0; h < kHandles; ++h)
        {
            if (bLinear)
            {
                CMath_Vector4 v;
                kBound[h].GetVector(v, HandleTime(fFrame, h));
                // The same two components as the plain loop adds up, so the linear and plain check
                // figures should agree closely; the TCB figure sums a single float on another
                // curve and is not comparable.
                fSum += v.x + v.w;
            }
            else
            {
                float v = 0;
                kBound[h].GetFloat(v, HandleTime(fFrame, h));
                fSum += v;
            }
        }
    }
    double fSeconds = Now() - t0;
    fCheck = fSum;
    return fSeconds;
}

// The plain loop: a cursor per handle walked forward, then the lerp.
double RunPlain(const std::vector<SKey>& kKeys, double& fCheck)
{
    std::vector<unsigned> kCursor(kHandles, 0);
    const SKey* k = kKeys.data();
    const unsigned n = static_cast<unsigned>(kKeys.size());
    float fStart = StartTime(static_cast<int>(n));
    // Leaves each cursor on the last key before its start time, or on key 0. Without this the
    // first timed frame would walk nearly 10,000 keys per handle.
    for (int h = 0; h < kHandles; ++h)
        while (kCursor[h] + 1 < n && k[kCursor[h] + 1].t < HandleTime(fStart, h))
            ++kCursor[h];
    double fSum = 0;
    double t0 = Now();
    for (int f = 0; f < kFrames; ++f)
    {
        float fFrame = fStart + static_cast<float>(f) * kFrameStep;
        for (int h = 0; h < kHandles; ++h)
        {
            float t = HandleTime(fFrame, h);
            float v[4];
            // Times at or outside the ends take the end key's values. This also guards the
            // division below: t is then less than the last key's time, so the walk stops by key n
            // - 2 and key a + 1 exists.
            if (t <= k[0].t)
                for (int c = 0; c < 4; ++c)
                    v[c] = k[0].v[c];
            else if (t >= k[n - 1].t)
                for (int c = 0; c < 4; ++c)
                    v[c] = k[n - 1].v[c];
            else
            {
                unsigned& a = kCursor[h];
                // The cursor only moves forward, which is enough because a handle's times never
                // fall from frame to frame. At 20 frames to a key interval it seldom moves at all.
                while (a + 1 < n && k[a + 1].t < t)
                    ++a;
                // For t = 2.25 the cursor is on key 2 and s is 0.25; component 0 goes from 3 to 10
                // there, which gives 3 + 0.25 * 7 = 4.75.
                float s = (t - k[a].t) / (k[a + 1].t - k[a].t);
                for (int c = 0; c < 4; ++c)
                    v[c] = k[a].v[c] + s * (k[a + 1].v[c] - k[a].v[c]);
            }
            fSum += v[0] + v[3];
        }
    }
    double fSeconds = Now() - t0;
    fCheck = fSum;
    return fSeconds;
}

// Keeps the fastest of three runs, as other load on the machine can only add time. The runs repeat
// the same reads, so the check left by the last one stands for all.
double Best(double (*fn)(const std::vector<SKey>&, int, double&), const std::vector<SKey>& k, int b, double& fCheck)
{
    double fBest = 1e30;
    for (int r = 0; r < 3; ++r)
    {
        double s = fn(k, b, fCheck);
        fBest = s < fBest ? s : fBest;
    }
    return fBest;
}

// The same for RunPlain, which has no bLinear and so does not fit Best's function pointer.
double PlainBest(const std::vector<SKey>& k, double& fCheck)
{
    double fBest = 1e30;
    for (int r = 0; r < 3; ++r)
    {
        double s = RunPlain(k, fCheck);
        fBest = s < fBest ? s : fBest;
    }
    return fBest;
}
} // namespace

int main()
{
    // 100,000 handles by 100 frames are 10 million reads per run; a run of 0.1 s would print as
    // 100 M eval/s.
    const double fEvaluations = static_cast<double>(kHandles) * kFrames;
    // First index: 10 or 10,000 keys; second index: 0 for TCB, 1 for linear.
    double fRate[2][2] = {};
    const int kSizes[2] = {10, 10000};
    std::printf("%d handles x %d frames per case, best of 3\n", kHandles, kFrames);
    for (int s = 0; s < 2; ++s)
    {
        std::vector<SKey> kKeys;
        MakeKeys(kKeys, kSizes[s]);
        double fTcbCheck, fLinCheck, fPlainCheck;
        double fTcb = Best(RunSet, kKeys, 0, fTcbCheck);
        double fLin = Best(RunSet, kKeys, 1, fLinCheck);
        double fPlain = PlainBest(kKeys, fPlainCheck);
        fRate[s][0] = fEvaluations / fTcb;
        fRate[s][1] = fEvaluations / fLin;
        double fPlainRate = fEvaluations / fPlain;
        std::printf("%5d keys  TCB handle     %8.1f M eval/s  (check %.6g)\n", kSizes[s], fRate[s][0] * 1e-6, fTcbCheck);
        std::printf("%5d keys  linear handle  %8.1f M eval/s  (check %.6g)\n", kSizes[s], fRate[s][1] * 1e-6, fLinCheck);
        std::printf("%5d keys  plain loop     %8.1f M eval/s  (check %.6g)\n", kSizes[s], fPlainRate * 1e-6, fPlainCheck);
        // A ratio of rates, so above 1 the handle is faster than the plain loop.
        std::printf("%5d keys  linear handle / plain loop: %.2fx\n", kSizes[s], fRate[s][1] / fPlainRate);
    }
    // Near 1.00 means that a read costs the same however long the channel is; a search from the
    // first key would push it far below.
    std::printf("10,000 keys / 10 keys: TCB %.2fx, linear %.2fx\n", fRate[1][0] / fRate[0][0], fRate[1][1] / fRate[0][1]);
    return 0;
}
