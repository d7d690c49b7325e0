/*
 * Checks the game, frame rate and stopwatch timers on a clock that moves only when a test moves
 * it. The fixture installs a fake millisecond clock and a fake counter before a timer is built,
 * since timers take their start time from them, and puts the system ones back afterwards. One test
 * uses the real clock to see that time advances.
 */
#include "core_system_timer.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace
{
unsigned long gdwFakeNow = 0;
unsigned long FakeClock() { return gdwFakeNow; }
long long gqwFakeCounter = 0;
// One million counts per second, so one count is a microsecond.
int FakeFrequency(long long* lp)
{
    *lp = 1000000;
    return 1;
}
int NoFrequency(long long*) { return 0; }
int FakeCounter(long long* lp)
{
    *lp = gqwFakeCounter;
    return 1;
}

// Every test here runs on the fake clock and restores the system one.
class TimerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gdwFakeNow = 1000;
        gqwFakeCounter = 0;
        SetTimerClock(FakeClock);
        SetTimerCounter(FakeFrequency, FakeCounter);
    }
    void TearDown() override
    {
        SetTimerClock(nullptr);
        SetTimerCounter(nullptr, nullptr);
    }
};

// The limit ends the loop even if Tick never returns 0.
int CountTicks(CSys_GameTimer& kTimer)
{
    int iTicks = 0;
    while (kTimer.Tick() && iTicks < 100000)
        ++iTicks;
    return iTicks;
}
} // namespace

TEST_F(TimerTest, GameTimerTicksAreStrictlyBeforeFrameTime)
{
    // A tick is a 16 ms step and is given only while its end lies before the frame time. At 32 ms
    // the second step would end exactly on it, so there is one tick; at 10000 ms, 624 * 16 = 9984
    // still fits and 625 * 16 = 10000 does not.
    struct
    {
        unsigned long dwAhead;
        int iTicks;
    } kCases[] = {{0, 0}, {15, 0}, {16, 0}, {17, 1}, {32, 1}, {33, 2}, {10000, 624}};
    for (auto& kCase : kCases)
    {
        gdwFakeNow = 1000;
        CSys_GameTimer kTimer;
        gdwFakeNow += kCase.dwAhead;
        kTimer.CountFrames();
        EXPECT_EQ(CountTicks(kTimer), kCase.iTicks) << kCase.dwAhead << " ms ahead";
    }
}

TEST_F(TimerTest, GameTimerTicksAcrossClockWrap)
{
    gdwFakeNow = 0xFFFFFFF0u;
    CSys_GameTimer kTimer;
    // 16 ms up to the wrap plus 48 after it; unsigned subtraction gives the right difference.
    gdwFakeNow = 0x30; // 64 ms later, past the wrap
    kTimer.CountFrames();
    EXPECT_EQ(kTimer.GetDeltaFrame(), 64u);
    EXPECT_EQ(CountTicks(kTimer), 3); // as for any frame 64 ms ahead
}

TEST_F(TimerTest, GameTimerDeltaResetAndCurrent)
{
    CSys_GameTimer kTimer;
    gdwFakeNow += 40;
    kTimer.CountFrames();
    EXPECT_EQ(kTimer.GetDeltaFrame(), 40u);
    EXPECT_EQ(kTimer.GetTime(), 1040u);

    gdwFakeNow += 500;
    EXPECT_EQ(kTimer.ResetTime(), 1); // backlog dropped
    EXPECT_EQ(kTimer.Tick(), 0);
    gdwFakeNow += 17;
    kTimer.CountFrames();
    EXPECT_EQ(CountTicks(kTimer), 1);

    gdwFakeNow += 1234;
    EXPECT_EQ(kTimer.SetToCurrent(), 0);
    // The delta is set to one 16 ms step, not to the 1234 ms that passed.
    EXPECT_EQ(kTimer.GetDeltaFrame(), 16u);
    EXPECT_EQ(kTimer.ResetZeroTimer(), 1);
}

TEST_F(TimerTest, FrameRateAfterEachFullSecond)
{
    gdwFakeNow = 5000;
    CSys_FrameTimer kTimer;
    EXPECT_EQ(kTimer.GetFrameRate(), 0u);
    kTimer.CountFrames(); // more than 1000 ms since time 0: restarts the interval, 1 frame in 5 s
    EXPECT_EQ(kTimer.GetFrameRate(), 0u);
    for (int i = 1; i <= 60; ++i)
    {
        gdwFakeNow += 20;
        kTimer.CountFrames();
        if (i == 50)
        {
            EXPECT_EQ(kTimer.GetFrameRate(), 0u) << "exactly 1000 ms is not yet an update";
        }
    }
    // The 51st frame is the first past 1000 ms, at 1020: 51 * 1000 / 1020 = 50. The nine frames
    // after it cover only 180 ms and leave the rate alone.
    EXPECT_EQ(kTimer.GetFrameRate(), 51u * 1000 / 1020);
}

TEST_F(TimerTest, TimerReadsCounterOrMilliseconds)
{
    CSys_Timer kTimer;
    EXPECT_EQ(kTimer.IsNormalTimer(), 0);
    gqwFakeCounter = 250000; // 0.25 s at 1 MHz
    gdwFakeNow += 700;
    EXPECT_FLOAT_EQ(kTimer.GetTime(), 0.25f);
    EXPECT_EQ(kTimer.GetRawTime(), 250000);
    EXPECT_FLOAT_EQ(kTimer.FloatFromRaw(500000), 0.5f);

    EXPECT_EQ(kTimer.SetNormalTimer(), 1);
    EXPECT_EQ(kTimer.IsNormalTimer(), 1);
    EXPECT_FLOAT_EQ(kTimer.GetTime(), 0.7f);
    // Raw counts exist only with the counter; on milliseconds the raw time is 0.
    EXPECT_EQ(kTimer.GetRawTime(), 0);
    EXPECT_FLOAT_EQ(kTimer.GetAndReset(), 0.7f);
    EXPECT_FLOAT_EQ(kTimer.GetTime(), 0.0f);
    EXPECT_EQ(kTimer.SetHighFreqTimer(), 1);
    gqwFakeCounter += 1000;
    EXPECT_EQ(kTimer.GetRawAndReset(), 1000);
    EXPECT_EQ(kTimer.GetRawTime(), 0);
}

TEST_F(TimerTest, TimerWithoutCounterStaysOnMilliseconds)
{
    // Must be installed before the timer is built, which looks for a counter then.
    SetTimerCounter(NoFrequency, FakeCounter);
    CSys_Timer kTimer;
    EXPECT_EQ(kTimer.IsNormalTimer(), 1);
    EXPECT_EQ(kTimer.SetHighFreqTimer(), 0);
    EXPECT_EQ(kTimer.IsNormalTimer(), 1);
    gdwFakeNow += 125;
    EXPECT_FLOAT_EQ(kTimer.GetTime(), 0.125f);
}

TEST(SysTimer, SystemClockAdvances)
{
    CSys_Timer kTimer;
    CSys_GameTimer kGame;
    float fStart = kTimer.GetTime();
    EXPECT_GE(fStart, 0.0f);
    Sleep(20);
    EXPECT_GT(kTimer.GetTime(), fStart);
    kGame.CountFrames();
    // Half of the sleep time, to leave room for a system clock that moves in coarse steps.
    EXPECT_GE(kGame.GetDeltaFrame(), 10u);
}

TEST_F(TimerTest, ClockReaderFollowsTheInstalledClock)
{
    gdwFakeNow = 2500;
    EXPECT_EQ(Sys_GetTimerMilliseconds(), 2500u);
    SetTimerClock(nullptr);
    // Read first: were it the later value, the unsigned difference could wrap to a huge number.
    unsigned long dwSystem = Sys_GetSystemMilliseconds();
    EXPECT_LE(Sys_GetTimerMilliseconds() - dwSystem, 1000u);
}
