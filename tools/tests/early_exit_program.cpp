// A GoogleTest program whose second case ends the whole program with exit
// code 0, as a stray exit inside the code under test would:
// tools/tests/early_exit_test.sh checks that the runner counts such a run as
// failed and names the two cases that never finished.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

TEST(EarlyExit, FinishesFirst)
{
    SUCCEED();
}

TEST(EarlyExit, EndsTheProgram)
{
    std::fflush(stdout);
    std::exit(0);
}

TEST(EarlyExit, NeverRuns)
{
    SUCCEED();
}
