/*
 * Checks how animation instances move through time, how the system keeps and steps its list of
 * them, and how sets are read, looked up, evaluated and written. Many tests build an SLoaded,
 * which loads the sample file through a system, and bind instances or handles to that set. Time
 * goes from MoveTime into an instance, which reports to the Record callback, and SRecorder keeps
 * the events for comparison. Handles take another path, from group and channel names to keys and a
 * cursor. Instances are declared after their system so that they go first, except where a test is
 * about outliving it.
 */
#include "core_animation_system.h"
#include "core_file_parser.h"
#include "core_file_saver.h"
#include "core_system_channelset.h"
#include "core_test_blocktext.h"
#include "core_test_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
const wchar_t* const kSampleFile = L"animations\\sample.animation";

// Records the events an instance reports; optionally unregisters
// instances from inside the callback.
struct SRecorder
{
    std::vector<unsigned long> kEvents;
    CEngine_Animation_System* lpSystem = nullptr;
    std::vector<CAnimation_Instance*> kToRemove;
    int iSteps = 0;
};

// lpData is the SRecorder given to SetUpdateCallback, so the recorder has to live as long as the
// instance can be stepped. Removals run on the first step event and the list is then cleared, so a
// later pass removes nothing more. They happen while the system's MoveTime is still walking its
// list, which is what the removal test needs.
Result Record(CAnimation_Instance*, void* lpData, unsigned long dwEvent, void* lpReserved)
{
    SRecorder* r = static_cast<SRecorder*>(lpData);
    EXPECT_EQ(lpReserved, nullptr);
    r->kEvents.push_back(dwEvent);
    if (dwEvent == Anim_Step)
    {
        ++r->iSteps;
        for (CAnimation_Instance* lpOther : r->kToRemove)
            r->lpSystem->UnregisterAnimationInstance(lpOther);
        r->kToRemove.clear();
    }
    return Res_Ok;
}

// A set of the given length loaded from the sample file through the system.
struct SLoaded
{
    // Members are destroyed in reverse order, so the reference in kSet is released before the
    // system goes. Swapping the two would let the reference outlive its system.
    CEngine_Animation_System kSystem;
    CEngine_AnimationSetRef kSet;
    // A fatal assertion cannot be used in a constructor, so a failed load just leaves kSet
    // invalid. A test that goes on to dereference kSet should assert IsValid first.
    SLoaded(float fLength = 2.0f)
    {
        kSystem.CreateResource(kSet, kSampleFile, 0, 0);
        if (kSet.IsValid())
            kSet->SetLength(fLength);
    }
};

// Each key is five numbers, the time followed by four values, and a shorter one would be read past
// its end. For example {1, 5, 5, 5, 5} is a key at time 1 holding 5 four times. An empty list
// gives a keyless channel, which the caller can fill through the returned pointer.
CEngine_AnimationSet::CChannel* AddChannel(CEngine_AnimationSet::CGroup* g, const wchar_t* lpName,
                                           unsigned long dwType, std::vector<std::vector<float>> keys)
{
    CEngine_AnimationSet::CChannel* c = g->kChannels.Add();
    c->kName = lpName;
    c->dwControllerType = dwType;
    for (const std::vector<float>& k : keys)
    {
        TChannelList<float, 4>::SData* d = c->kKeys.Add();
        d->fTime = k[0];
        for (int i = 0; i < 4; ++i)
            d->fValue[i] = k[1 + i];
    }
    return c;
}
} // namespace

TEST(AnimationInstanceTest, StepTable)
{
    // One row is a single MoveTime on a set of length 2. The time moves by dt times speed:
    // "inside" goes from 0.5 by 0.25 * 2 to 1.0. "loop wraps" would reach 2.1 and restarts at 0,
    // not at the 0.1 left over. Event 1 appears in the rows that reach the end and event 0 once in
    // each row, paused ones included. The result is 0 only for the row that finishes under
    // Anim_LeaveAtEnd.
    struct SCase
    {
        const char* lpName;
        unsigned long dwFlags;
        float fStart, dt, fSpeed;
        std::vector<unsigned long> kEvents;
        float fTime;
        Result rExpected;
    } kCases[] = {
        {"loop wraps", Anim_Loop, 1.9f, 0.2f, 1.0f, {1, 0}, 0.0f, 1},
        {"leave at end", Anim_LeaveAtEnd, 1.9f, 0.2f, 1.0f, {1, 0, 1}, 2.0f, 0},
        {"stays at end", 0, 2.0f, 0.1f, 1.0f, {1, 0}, 2.0f, 1},
        {"inside", Anim_LeaveAtEnd, 0.5f, 0.25f, 2.0f, {0}, 1.0f, 1},
        {"paused", Anim_Paused | Anim_LeaveAtEnd, 0.5f, 0.25f, 1.0f, {0}, 0.5f, 1},
        {"paused loop", Anim_Paused | Anim_Loop, 1.0f, 5.0f, 1.0f, {0}, 1.0f, 1},
    };
    SLoaded k;
    ASSERT_TRUE(k.kSet.IsValid());
    for (const SCase& c : kCases)
    {
        SCOPED_TRACE(c.lpName);
        // A new instance for each row: its destructor takes it off the system's list, so no row
        // sees the flags, time or events of the one before.
        CAnimation_Instance i;
        SRecorder r;
        i.SetAnimation(k.kSet);
        i.SetUpdateCallback(Record, &r);
        // The flags have to go in here, because registration overwrites whatever the instance held
        // before.
        ASSERT_EQ(k.kSystem.RegisterAnimationInstance(&i, c.dwFlags), Res_Ok);
        i.SetAnimationTime(c.fStart);
        i.SetSpeedMultiplier(c.fSpeed);
        EXPECT_EQ(i.MoveTime(c.dt), c.rExpected);
        EXPECT_EQ(r.kEvents, c.kEvents);
        EXPECT_FLOAT_EQ(i.GetAnimationTime(), c.fTime);
    }

    // Without a loaded set nothing moves and nothing is reported.
    CAnimation_Instance i;
    SRecorder r;
    i.SetUpdateCallback(Record, &r);
    EXPECT_EQ(i.MoveTime(1.0f), Res_Ok);
    EXPECT_TRUE(r.kEvents.empty());
    EXPECT_EQ(i.GetAnimationTime(), 0.0f);
    EXPECT_EQ(i.GetSpeedMultiplier(), 1.0f);
}

// Resume works as a toggle, so two calls in a row cancel out. Stop is called on a running instance
// and leaves it paused at time 0. Rewind is called on one that is already paused, so the check
// shows that it does not start it again. No set is bound, so none of these calls depends on one.
TEST(AnimationInstanceTest, PauseResumeStopRewind)
{
    CAnimation_Instance i;
    EXPECT_EQ(i.IsPaused(), 0);
    i.Resume(); // a running instance pauses
    EXPECT_EQ(i.IsPaused(), 1);
    i.Resume();
    EXPECT_EQ(i.IsPaused(), 0);
    i.SetAnimationTime(1.5f);
    i.Stop();
    EXPECT_EQ(i.IsPaused(), 1);
    EXPECT_EQ(i.GetAnimationTime(), 0.0f);
    i.SetAnimationTime(1.0f);
    i.Rewind();
    EXPECT_EQ(i.IsPaused(), 1);
    EXPECT_EQ(i.GetAnimationTime(), 0.0f);
}

TEST(AnimationSystemTest, RegistrationAndList)
{
    // Declared before the instances, so the system is still alive when their destructors
    // unregister them.
    SLoaded k;
    CEngine_Animation_System& s = k.kSystem;
    EXPECT_EQ(s.GetAnimationManager(), &s);
    EXPECT_EQ(k.kSet->GetAnimationSystem(), &s);
    CAnimation_Instance a, b, c;
    a.Pause();
    EXPECT_EQ(s.RegisterAnimationInstance(nullptr, 0), Res_Error);
    EXPECT_EQ(s.RegisterAnimationInstance(&a, Anim_Loop), Res_Ok);
    EXPECT_EQ(a.IsPaused(), 0); // registration replaces every flag
    EXPECT_EQ(a.GetFlags(), static_cast<unsigned long>(Anim_Loop));
    EXPECT_EQ(s.RegisterAnimationInstance(&a, 0), Res_Error);
    EXPECT_EQ(s.RegisterAnimationInstance(&b, 0), Res_Ok);
    EXPECT_EQ(s.RegisterAnimationInstance(&c, 0), Res_Ok);
    // Serial numbers count successful registrations: a, b and c get 0, 1 and 2 although a null and
    // a repeated call failed before c. They are not reused either, since a gets 3 when it comes
    // back, so a serial number is no index into the list.
    EXPECT_EQ(a.GetSerialNumber(), 0u);
    EXPECT_EQ(c.GetSerialNumber(), 2u);
    EXPECT_EQ(a.GetSystem(), &s);
    EXPECT_EQ(s.GetNumRegisteredAnimationInstances(), 3u);
    EXPECT_EQ(s.GetRegisteredAnimationInstance(3), nullptr);
    EXPECT_EQ(s.GetRegisteredAnimationInstance(0xFFFFFFFFul), nullptr);

    EXPECT_EQ(s.UnregisterAnimationInstance(&a), Res_Ok); // the last entry moves into its place
    EXPECT_EQ(s.GetRegisteredAnimationInstance(0), &c);
    EXPECT_EQ(s.GetRegisteredAnimationInstance(1), &b);
    EXPECT_EQ(a.GetSystem(), nullptr);
    EXPECT_EQ(s.UnregisterAnimationInstance(&a), Res_Error);
    EXPECT_EQ(s.RegisterAnimationInstance(&a, 0), Res_Ok);
    EXPECT_EQ(a.GetSerialNumber(), 3u);
    {
        CAnimation_Instance d;
        s.RegisterAnimationInstance(&d, 0);
        EXPECT_EQ(s.GetNumRegisteredAnimationInstances(), 4u);
    } // a registered instance's destructor unregisters it
    EXPECT_EQ(s.GetNumRegisteredAnimationInstances(), 3u);
    for (unsigned long i = 0; i < 3; ++i)
        EXPECT_NE(s.GetRegisteredAnimationInstance(i), nullptr);
}

// A copy plays the same set with its own reference but is in no list, and
// neither it nor an instance that outlives the system reaches the system
// again (its destructor would unregister from a freed system).
TEST(AnimationSystemTest, CopiesAndSurvivorsHoldNoSystem)
{
    // Declared outside the block so that both outlive the system in it.
    CAnimation_Instance kSurvivor, kSurvivorCopy;
    {
        SLoaded k;
        CAnimation_Instance a;
        ASSERT_EQ(a.SetAnimation(k.kSet), Res_Ok);
        ASSERT_EQ(k.kSystem.RegisterAnimationInstance(&a, Anim_Loop), Res_Ok);
        a.MoveTime(0.5f);
        CAnimation_Instance b(a);
        EXPECT_EQ(b.GetSystem(), nullptr);
        // The conversion is written out so that two plain pointers are compared, which proves that
        // the copy shares the set and did not clone it.
        EXPECT_EQ(b.GetAnimation(), k.kSet.operator CEngine_AnimationSet*());
        EXPECT_FLOAT_EQ(b.GetAnimationTime(), 0.5f);
        EXPECT_EQ(b.GetFlags(), static_cast<unsigned long>(Anim_Loop));
        kSurvivorCopy = a; // assignment keeps the target's own (empty) list place
        EXPECT_EQ(kSurvivorCopy.GetSystem(), nullptr);
        ASSERT_EQ(k.kSystem.RegisterAnimationInstance(&kSurvivor, 0), Res_Ok);
        // Only a and kSurvivor count. The copies b and kSurvivorCopy were made from a registered
        // instance but did not join the list.
        EXPECT_EQ(k.kSystem.GetNumRegisteredAnimationInstances(), 2u);
        // Both give up their set while the system still exists, so what is left to test after the
        // block is the link to the system alone.
        kSurvivor.GetAnimation().Destroy();
        kSurvivorCopy.GetAnimation().Destroy();
    }
    // kSurvivor was still registered when the system was destroyed, so the system itself must have
    // cleared this pointer.
    EXPECT_EQ(kSurvivor.GetSystem(), nullptr);
}

TEST(AnimationSystemTest, FinishedInstanceLeavesAndTheMovedInOneStepsInTheSamePass)
{
    SLoaded k;
    CAnimation_Instance ending, middle, last;
    SRecorder r0, r1, r2;
    CAnimation_Instance* lpAll[] = {&ending, &middle, &last};
    SRecorder* lpRec[] = {&r0, &r1, &r2};
    for (int i = 0; i < 3; ++i)
    {
        lpAll[i]->SetAnimation(k.kSet);
        lpAll[i]->SetUpdateCallback(Record, lpRec[i]);
        // Only the first instance can finish. The other two loop and start at 0, so a step of 0.2
        // keeps them well inside the length of 2.
        k.kSystem.RegisterAnimationInstance(lpAll[i], i == 0 ? Anim_LeaveAtEnd : Anim_Loop);
    }
    ending.SetAnimationTime(1.9f);
    // Moves the first from 1.9 past the end at 2.0, so it leaves the list during the pass. The
    // list goes from ending, middle, last to last, middle. A walk that simply went on to place 1
    // would skip the one that moved in, and one that started over would step middle twice.
    EXPECT_EQ(k.kSystem.MoveTime(0.2f), Res_Ok);
    EXPECT_EQ(r0.kEvents, (std::vector<unsigned long>{1, 0, 1}));
    EXPECT_EQ(r1.iSteps, 1);
    EXPECT_EQ(r2.iSteps, 1); // moved into place 0 and stepped there
    ASSERT_EQ(k.kSystem.GetNumRegisteredAnimationInstances(), 2u);
    EXPECT_EQ(k.kSystem.GetRegisteredAnimationInstance(0), &last);
    EXPECT_EQ(ending.GetSystem(), nullptr);
    EXPECT_FLOAT_EQ(ending.GetAnimationTime(), 2.0f);
}

// Callbacks that unregister instances behind, ahead of and at the place
// being stepped: every remaining instance is stepped exactly once.
TEST(AnimationSystemTest, UnregisterFromInsideACallback)
{
    SLoaded k;
    const int n = 6;
    CAnimation_Instance kInst[n];
    SRecorder kRec[n];
    for (int i = 0; i < n; ++i)
    {
        kRec[i].lpSystem = &k.kSystem;
        kInst[i].SetAnimation(k.kSet);
        kInst[i].SetUpdateCallback(Record, &kRec[i]);
        k.kSystem.RegisterAnimationInstance(&kInst[i], Anim_Loop);
    }
    // When 2 is stepped, 0 has already had its turn and 4 has not. Removing 2 as well empties the
    // very place the walk stands on.
    kRec[2].kToRemove = {&kInst[0], &kInst[4], &kInst[2]}; // behind, ahead, itself
    kRec[3].kToRemove = {&kInst[5]};
    EXPECT_EQ(k.kSystem.MoveTime(0.1f), Res_Ok);
    // 0 and 2 are stepped before they are removed. 4 is taken out by 2 and 5 by 3 before their
    // turn comes, so they stay at 0.
    int iExpected[n] = {1, 1, 1, 1, 0, 0};
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(kRec[i].iSteps, iExpected[i]) << i;
    ASSERT_EQ(k.kSystem.GetNumRegisteredAnimationInstances(), 2u);
    std::vector<CAnimation_Instance*> kLeft = {k.kSystem.GetRegisteredAnimationInstance(0),
                                               k.kSystem.GetRegisteredAnimationInstance(1)};
    // Removal fills a gap with another entry, so the order of the two that remain follows from the
    // moves. Both orders are accepted; what counts is that exactly 1 and 3 are left.
    EXPECT_TRUE((kLeft[0] == &kInst[1] && kLeft[1] == &kInst[3]) || (kLeft[0] == &kInst[3] && kLeft[1] == &kInst[1]));
    // The removal lists are empty by now, so this pass shows that the list still works: both
    // remaining instances go from one step to two.
    k.kSystem.MoveTime(0.1f);
    EXPECT_EQ(kRec[1].iSteps, 2);
    EXPECT_EQ(kRec[3].iSteps, 2);
}

TEST(AnimationSetTest, HandlesFromTheSampleFile)
{
    SLoaded k;
    ASSERT_TRUE(k.kSet.IsValid());
    CEngine_AnimationSet* s = k.kSet;
    EXPECT_FLOAT_EQ(s->GetLength(), 2.0f);
    ASSERT_EQ(s->GetGroups()->GetNumItems(), 2u);
    // Four characters packed with the first in the top byte: 0x4D41544C, or 1296127052 in decimal,
    // the number the block form writes after settype.
    EXPECT_EQ((*s->GetGroups())[0]->dwType, static_cast<unsigned long>('M' << 24 | 'A' << 16 | 'T' << 8 | 'L'));
    // The keyless line is skipped when the set is built.
    EXPECT_EQ((*s->GetGroups())[0]->kChannels.GetNumItems(), 1u);

    // Names must match exactly: a capital P or a trailing space is enough to fail. A channel is
    // looked for in the named group alone, so "color" is found under "node" but not under
    // "params". A type of -1 means the handle is not bound.
    struct SCase
    {
        const wchar_t *lpGroup, *lpChannel;
        Result rExpected;
        int iType;
    } kCases[] = {
        {L"params", L"param_3", 1, 0}, {L"node", L"color", 1, 1},   {L"params", L"color", 0, -1},
        {L"Params", L"param_3", 0, -1}, {L"nothing", L"x", 0, -1}, {L"params", L"param_3 ", 0, -1},
    };
    for (const SCase& c : kCases)
    {
        CEngine_AnimationSet::CAnimation_Handle h;
        EXPECT_EQ(s->GetHandle(c.lpGroup, c.lpChannel, h), c.rExpected) << c.lpChannel;
        EXPECT_EQ(h.GetControlerType(), c.iType) << c.lpChannel;
        EXPECT_EQ(h.IsValid(), c.iType >= 0 ? 1 : 0);
    }

    // Built without a system, so it has no animation system and starts at the default length of 5.
    CEngine_AnimationSet empty;
    CEngine_AnimationSet::CAnimation_Handle h;
    EXPECT_EQ(empty.GetHandle(L"params", L"param_3", h), Res_Error);
    EXPECT_EQ(empty.GetLength(), 5.0f);
    EXPECT_EQ(empty.GetAnimationSystem(), nullptr);

    // A keyless channel is found, but the handle stays unbound; a bound
    // handle is unbound by the next lookup.
    CEngine_AnimationSet::CGroup* g = empty.GetGroups()->Add();
    g->kName = L"g";
    AddChannel(g, L"none", 0, {});
    CEngine_AnimationSet::CGroup* g2 = empty.GetGroups()->Add();
    g2->kName = L"g";
    AddChannel(g2, L"later", 0, {{0, 0, 0, 0, 1}});
    // Binds h to the other set first, so that the next lookup has something to undo.
    EXPECT_EQ(s->GetHandle(L"params", L"param_3", h), Res_Ok);
    // The result is Res_Ok because the channel exists, yet there are no keys to bind to. Callers
    // have to ask IsValid as well as look at the result.
    EXPECT_EQ(empty.GetHandle(L"g", L"none", h), Res_Ok);
    EXPECT_FALSE(h.IsValid());
    EXPECT_EQ(h.GetCachedIndex(), Channel_NoCursor);
    EXPECT_EQ(empty.GetHandle(L"g", L"later", h), Res_Error); // later groups of that name are not searched
}

// Values worked out by hand: TCB with tension, continuity and bias 0 over
// keys (0, 0), (1, 1), (2, 4), the ends continued by phantom keys one second
// out; linear over (1, 0, 0, 1), (0, 1, 0, 1), (0, 0, 1, 0.5).
TEST(AnimationSetTest, EvaluationMatchesHandValues)
{
    SLoaded k;
    CEngine_AnimationSet::CAnimation_Handle f, v;
    ASSERT_EQ(k.kSet->GetHandle(L"params", L"param_3", f), Res_Ok);
    ASSERT_EQ(k.kSet->GetHandle(L"node", L"color", v), Res_Ok);
    // The slope at key 1 is (4 - 0) / 2 = 2. The phantom keys repeat the end values, so the slopes
    // at the ends are (1 - 0) / 2 = 0.5 and (4 - 1) / 2 = 1.5. At 0.5 the Hermite weights give 0.5
    // * 1 + 0.125 * 0.5 - 0.125 * 2 = 0.3125. Times outside the keys give the nearest end value.
    struct
    {
        float t, fValue;
    } kFloats[] = {{-1.0f, 0.0f}, {0.25f, 0.1328125f}, {0.5f, 0.3125f}, {1.0f, 1.0f}, {1.5f, 2.5625f}, {3.0f, 4.0f}};
    for (auto& c : kFloats)
    {
        // Preset to a value that no row expects, so a getter that returned Res_Ok without writing
        // would be caught.
        float fOut = -99;
        EXPECT_EQ(f.GetFloat(fOut, c.t), Res_Ok);
        EXPECT_NEAR(fOut, c.fValue, 1e-5f) << c.t;
    }
    // The cursor is the index of the key that starts the interval: 1.5 lies halfway between keys 1
    // and 2 and leaves it at 1. A time before the first key gives 0, and one past the last gives
    // the last index, 2.
    struct
    {
        float t;
        CMath_Vector4 kValue;
        unsigned long dwCursor;
    } kVectors[] = {
        {-2.0f, CMath_Vector4(1, 0, 0, 1), 0},      {0.25f, CMath_Vector4(0.75f, 0.25f, 0, 1), 0},
        {1.5f, CMath_Vector4(0, 0.5f, 0.5f, 0.75f), 1}, {9.0f, CMath_Vector4(0, 0, 1, 0.5f), 2},
    };
    for (auto& c : kVectors)
    {
        CMath_Vector4 kOut(-9, -9, -9, -9);
        EXPECT_EQ(v.GetVector(kOut, c.t), Res_Ok);
        EXPECT_NEAR(kOut.x, c.kValue.x, 1e-6f);
        EXPECT_NEAR(kOut.y, c.kValue.y, 1e-6f);
        EXPECT_NEAR(kOut.z, c.kValue.z, 1e-6f);
        EXPECT_NEAR(kOut.w, c.kValue.w, 1e-6f);
        EXPECT_EQ(v.GetCachedIndex(), c.dwCursor);
    }
    // The float handle returns the address of the set's own key list, not a copy, so the pointer
    // is good only as long as the channel is. The linear vector channel gives null here.
    EXPECT_EQ(f.GetFloatChannel4(), &k.kSet->GetGroups()->Get(0)->kChannels[0]->kKeys);
    EXPECT_EQ(v.GetFloatChannel4(), nullptr);

    // The wrong controller type, or no channel: 0 and the output unchanged.
    float fOut = 7.0f;
    CMath_Vector4 kOut(1, 2, 3, 4);
    CEngine_AnimationSet::CAnimation_Handle none;
    EXPECT_EQ(v.GetFloat(fOut, 0.5f), Res_Error);
    EXPECT_EQ(f.GetVector(kOut, 0.5f), Res_Error);
    EXPECT_EQ(none.GetFloat(fOut, 0.5f), Res_Error);
    EXPECT_EQ(none.GetVector(kOut, 0.5f), Res_Error);
    EXPECT_EQ(none.GetFloatChannel4(), nullptr);
    EXPECT_EQ(fOut, 7.0f);
    EXPECT_EQ(kOut, CMath_Vector4(1, 2, 3, 4));
}

// Keys of equal time give the later key's values, also when the cursor
// points at the empty interval; a long channel read at rising times keeps
// the cursor on the interval that holds the time.
TEST(AnimationSetTest, EqualKeyTimesAndTheCursorWalk)
{
    CEngine_AnimationSet s;
    CEngine_AnimationSet::CGroup* g = s.GetGroups()->Add();
    g->kName = L"g";
    // Keys 1 and 2 share time 1, so the interval between them has no length, and dividing by it
    // would give NaN.
    AddChannel(g, L"lin", 1, {{0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}, {1, 5, 5, 5, 5}, {2, 6, 6, 6, 6}});
    AddChannel(g, L"tcb", 0, {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 1}, {1, 0, 0, 0, 5}, {2, 0, 0, 0, 6}});
    CEngine_AnimationSet::CAnimation_Handle lin, tcb;
    s.GetHandle(L"g", L"lin", lin);
    s.GetHandle(L"g", L"tcb", tcb);
    CMath_Vector4 kOut;
    float f = 0;
    // Walk to the empty interval [1, 1] through the cursor.
    lin.GetVector(kOut, 1.5f);
    EXPECT_EQ(lin.GetCachedIndex(), 2u);
    // Comes back from 1.5 onto the shared time, goes just below it and returns, so the empty
    // interval is approached from both sides. The two handles keep separate cursors.
    for (float t : {1.0f, 0.999f, 1.0f})
    {
        lin.GetVector(kOut, t);
        EXPECT_FALSE(std::isnan(kOut.x)) << t;
        tcb.GetFloat(f, t);
        EXPECT_FALSE(std::isnan(f)) << t;
    }
    lin.GetVector(kOut, 1.0f);
    // Either value stored at time 1 passes.
    EXPECT_TRUE(kOut.x == 1.0f || kOut.x == 5.0f);

    // Key i sits at time i with the value 2 * i, so the result at time t must be 2 * t and the
    // cursor must be t rounded down. The keys go in before GetHandle, since a lookup on a keyless
    // channel would leave the handle unbound.
    CEngine_AnimationSet::CChannel* lpLong = AddChannel(g, L"long", 1, {});
    for (int i = 0; i < 10000; ++i)
    {
        TChannelList<float, 4>::SData* d = lpLong->kKeys.Add();
        d->fTime = static_cast<float>(i);
        for (float& x : d->fValue)
            x = static_cast<float>(2 * i);
    }
    CEngine_AnimationSet::CAnimation_Handle h;
    s.GetHandle(L"g", L"long", h);
    // Each read jumps three intervals ahead, so the cursor has to move by more than one. The last
    // time is 3 * 3332 + 0.5 = 9996.5, still before the final key at 9999.
    for (int i = 0; i < 3333; ++i)
    {
        float t = static_cast<float>(3 * i) + 0.5f;
        h.GetVector(kOut, t);
        ASSERT_FLOAT_EQ(kOut.x, 2 * t);
        ASSERT_EQ(h.GetCachedIndex(), static_cast<unsigned long>(t));
    }
    h.GetVector(kOut, 10.5f); // backwards: searched again
    EXPECT_FLOAT_EQ(kOut.y, 21.0f);
    EXPECT_EQ(h.GetCachedIndex(), 10u);
}

TEST(AnimationSetTest, BlockFormRoundTrip)
{
    SLoaded k;
    k.kSet->GetGroups()->Get(0)->kName = L"params %s"; // written literally
    blocktext::TempFile kFile(L"set.animation");
    ASSERT_EQ(k.kSet->SaveToFile(kFile.Path()), Res_Ok);
    blocktext::Lines kLines = blocktext::ReadLines(kFile);
    std::wstring kText;
    // Drops the leading tabs and joins the lines with a bar, so the check below covers the order
    // of the lines but not their indentation. A line with nothing but tabs becomes empty.
    for (const std::wstring& l : kLines)
        kText += l.substr(l.find_first_not_of(L'\t') == std::wstring::npos ? l.size() : l.find_first_not_of(L'\t')) +
                 L"|";
    EXPECT_NE(kText.find(L"{|setlength: 2.000000|addgroup:|{|setname: params %s|settype: 1296127052|addchannel:|{|"
                         L"setnodeparam: param_3|addfloatcontroller:|{|addnode: 0.000000 0.000000"),
              std::wstring::npos)
        << kText.substr(0, 300);

    CEngine_AnimationSet back;
    ASSERT_EQ(back.LoadFromFile(kFile.Path(), nullptr), Res_Ok);
    EXPECT_FLOAT_EQ(back.GetLength(), 2.0f);
    ASSERT_EQ(back.GetGroups()->GetNumItems(), 2u);
    for (unsigned long g = 0; g < 2; ++g)
    {
        CEngine_AnimationSet::CGroup* a = k.kSet->GetGroups()->Get(g);
        CEngine_AnimationSet::CGroup* b = back.GetGroups()->Get(g);
        EXPECT_EQ(a->kName == b->kName, true);
        EXPECT_EQ(a->dwType, b->dwType);
        ASSERT_EQ(a->kChannels.GetNumItems(), b->kChannels.GetNumItems());
        for (unsigned long c = 0; c < a->kChannels.GetNumItems(); ++c)
        {
            TArray<TChannelList<float, 4>::SData>* ka = a->kChannels[c]->kKeys.GetData();
            TArray<TChannelList<float, 4>::SData>* kb = b->kChannels[c]->kKeys.GetData();
            ASSERT_EQ(ka->GetNumItems(), kb->GetNumItems());
            // The keys are compared byte for byte, so the sample's times and values have to
            // survive being written as text and read back without any rounding.
            for (unsigned long i = 0; i < ka->GetNumItems(); ++i)
                EXPECT_EQ(0, memcmp(ka->Get(i), kb->Get(i), sizeof(TChannelList<float, 4>::SData)));
            EXPECT_EQ(b->kChannels[c]->dwControllerType, 0u); // the block form keeps no type
        }
    }
    // Destroy puts the set back to its starting state: no groups, and the default length of 5 in
    // place of the 2 that was read.
    EXPECT_EQ(back.Destroy(), Res_Ok);
    EXPECT_EQ(back.GetGroups()->GetNumItems(), 0u);
    EXPECT_EQ(back.GetLength(), 5.0f);
}

TEST(AnimationSetTest, ChannelNodesRoundTrip)
{
    TChannelList<float, 4>::SData k4 = {};
    TChannelList<float, 3>::SData k3 = {};
    EXPECT_EQ(SetVector4ToChannelNode(&k4, CMath_Vector4(1, -2, 3.5f, 4)), Res_Ok);
    EXPECT_EQ(GetVector4FromChannelNode(&k4), CMath_Vector4(1, -2, 3.5f, 4));
    EXPECT_EQ(SetVector3ToChannelNode(&k3, CMath_Vector3(5, 6, 7)), Res_Ok);
    CMath_Vector3 v3 = GetVector3FromChannelNode(&k3);
    // The weights 1, 10 and 100 let one comparison check the order too: 5, 6, 7 gives 765, while
    // swapping x and z would give 567.
    EXPECT_EQ(v3.x + v3.y * 10 + v3.z * 100, 5 + 60 + 700);
    EXPECT_EQ(SetColorToChannelNode(&k4, CMath_Color(0.1f, 0.2f, 0.3f, 0.4f)), Res_Ok);
    CMath_Color c = GetColorFromChannelNode(&k4);
    EXPECT_EQ(c.r, 0.1f);
    EXPECT_EQ(c.a, 0.4f);
    EXPECT_EQ(k4.fTime, 0.0f); // the time is not touched

    // With a null node the setters report an error. The getters have no result code, so they
    // return fixed defaults instead: zeros, with 1 in the fourth component where there is one.
    EXPECT_EQ(SetVector4ToChannelNode(nullptr, CMath_Vector4(1, 1, 1, 1)), Res_Error);
    EXPECT_EQ(SetVector3ToChannelNode(nullptr, CMath_Vector3(1, 1, 1)), Res_Error);
    EXPECT_EQ(SetColorToChannelNode(nullptr, CMath_Color(1, 1, 1, 1)), Res_Error);
    EXPECT_EQ(GetVector4FromChannelNode(nullptr), CMath_Vector4(0, 0, 0, 1));
    CMath_Vector3 z = GetVector3FromChannelNode(nullptr);
    EXPECT_EQ(z.x == 0 && z.y == 0 && z.z == 0, true);
    CMath_Color n = GetColorFromChannelNode(nullptr);
    EXPECT_EQ(n.r == 0 && n.g == 0 && n.b == 0 && n.a == 1, true);
}

TEST(AnimationSystemTest, BadFilesAndTheShutdownReport)
{
    // Opened before the system and read after the inner block, so that the text includes what the
    // system logs while it shuts down.
    logtest::CScratchLog kLog(L"anim_log.htm");
    {
        CEngine_Animation_System s;
        CEngine_AnimationSetRef kMissing, kEmpty, kKept;
        EXPECT_EQ(s.CreateResource(kMissing, L"animations\\no_such.animation", 0, 0), Res_Error);
        EXPECT_FALSE(kMissing.IsValid());
        CAnimation_Instance i;
        // An invalid reference may be set and the instance registered all the same; stepping it
        // then leaves its time at 0.
        i.SetAnimation(kMissing);
        s.RegisterAnimationInstance(&i, 0);
        s.MoveTime(1.0f);
        EXPECT_EQ(i.GetAnimationTime(), 0.0f); // does not advance

        // Unlike the missing file, an empty one loads: the result is Res_Ok and the set is valid,
        // with no groups and the default length.
        EXPECT_EQ(s.CreateResource(kEmpty, L"animations\\empty.animation", 0, 0), Res_Ok);
        ASSERT_TRUE(kEmpty.IsValid());
        EXPECT_EQ(kEmpty->GetGroups()->GetNumItems(), 0u);
        EXPECT_EQ(kEmpty->GetLength(), 5.0f);
        // Still held when Destroy is called, so the report lists it with a count of 1. Destroy
        // then makes the reference invalid and detaches the registered instance.
        s.CreateResource(kKept, kSampleFile, 0, 0);
        EXPECT_EQ(s.Destroy(), Res_Ok);
        EXPECT_EQ(i.GetSystem(), nullptr);
        EXPECT_EQ(s.GetNumRegisteredAnimationInstances(), 0u);
        EXPECT_FALSE(kKept.IsValid());
    }
    std::wstring kText = kLog.Text();
    size_t a = kText.find(L"Unreleased Animation Resources");
    size_t b = kText.find(L"Unreleased Animations:");
    size_t c = kText.find(L"Resource: 'animations\\sample.animation', ref: 1, valid = true");
    EXPECT_NE(a, std::wstring::npos);
    EXPECT_NE(b, std::wstring::npos);
    EXPECT_NE(c, std::wstring::npos);
    // The report has a fixed order: the resources heading, the animations heading, then the entry
    // itself.
    EXPECT_TRUE(a < b && b < c);
    EXPECT_NE(kText.find(L"no_such.animation"), std::wstring::npos);
}

// A file cut short keeps the groups that were read whole or in part.
TEST(AnimationSetTest, TruncatedFileKeepsWhatWasRecognised)
{
    std::vector<unsigned char> kBytes = CTestFiles::Read(kSampleFile);
    ASSERT_FALSE(kBytes.empty());
    std::string kText(kBytes.begin(), kBytes.end());
    size_t dwCut = kText.find("addtitle: node");
    ASSERT_NE(dwCut, std::string::npos);
    CFile_Parser p;
    // Keeps the 8 letters of "addtitle" and cuts off the colon and the name. The second group is
    // therefore begun but never named, and it still counts. kBytes is declared before the parser,
    // so the memory outlives it.
    p.AddMemory(kBytes.data(), static_cast<unsigned long>(dwCut + 8));
    CEngine_AnimationSet s;
    EXPECT_EQ(s.CreateFromParser(&p, 0), Res_Ok);
    ASSERT_EQ(s.GetGroups()->GetNumItems(), 2u);
    CEngine_AnimationSet::CAnimation_Handle h;
    EXPECT_EQ(s.GetHandle(L"params", L"param_3", h), Res_Ok);
    EXPECT_TRUE(h.IsValid());
    // Null input is an error, and after these two calls the groups read before are gone. The
    // handle h was bound to one of them, so it must not be evaluated from here on.
    EXPECT_EQ(s.CreateFromParser(nullptr, 0), Res_Error);
    EXPECT_EQ(s.CreateFromChannelSetData(nullptr), Res_Error);
    EXPECT_EQ(s.GetGroups()->GetNumItems(), 0u);
}
