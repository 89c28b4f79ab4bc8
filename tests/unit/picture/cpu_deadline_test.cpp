/*
 * Checks a CPU-time allowance with a hand-driven clock, where it passes at exactly the allowance,
 * and with the thread's real clock, which stands still while the thread sleeps.
 */
#include "picture/cpu_deadline.h"

#include <gtest/gtest.h>

#include <thread>

namespace lumadesk {
namespace {

using namespace std::chrono_literals;

TEST(CpuDeadline, PassesOnceTheAllowanceIsSpentFromItsStart) {
    std::chrono::nanoseconds now = 5s;
    CpuDeadline deadline(100ms, [&] { return now; });
    EXPECT_FALSE(deadline.passed());
    now += 99ms;
    EXPECT_FALSE(deadline.passed());
    EXPECT_EQ(deadline.spent(), 99ms);
    now += 1ms;
    EXPECT_TRUE(deadline.passed());
}

TEST(CpuDeadline, UnlimitedNeverPasses) {
    EXPECT_FALSE(CpuDeadline::Unlimited().passed());
}

TEST(CpuDeadline, CountsTheThreadsCpuTimeNotTheWallClock) {
    CpuDeadline deadline(20ms);
    std::this_thread::sleep_for(60ms);
    EXPECT_FALSE(deadline.passed()) << "sleeping spends no CPU time";
    // Volatile keeps the compiler from dropping the loop, which has to burn CPU time for the
    // deadline to pass.
    volatile unsigned sink = 0;
    while (!deadline.passed()) {
        for (unsigned i = 0; i < 100000; ++i)
            sink = sink + i;
    }
    EXPECT_GE(deadline.spent(), 20ms);
}

} // namespace
} // namespace lumadesk
