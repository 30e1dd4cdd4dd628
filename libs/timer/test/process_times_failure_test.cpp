// A failing process-times query, through a substitute of the platform layer:
// this test program compiles the timer's logic with the function below in
// place of the operating system's.
#include <tarvik/timer.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>

#include "../src/platform.hpp"
#include "../src/timer_detail.hpp"

namespace {
int failure = 0;  // the errno value the next queries fail with; 0: succeed
std::int64_t kernel_now = 0, user_now = 0;
}  // namespace

int tarvik::timer::detail::platform::process_times(std::int64_t* kernel_100ns,
                                                   std::int64_t* user_100ns) noexcept {
    if (failure != 0) return failure;
    *kernel_100ns = kernel_now;
    *user_100ns = user_now;
    return 0;
}

namespace {

using tarvik::timer::cpu_timer;
using tarvik::timer::cpu_times;

class ProcessTimesFailure : public ::testing::Test {
protected:
    void TearDown() override { failure = 0; }
};

TEST_F(ProcessTimesFailure, SampleHoldsMinusOneAndKeepsTheWallTime) {
    failure = EPERM;
    cpu_times t;
    tarvik::timer::detail::sample_cpu_times(t);
    EXPECT_EQ(t.user, -1);
    EXPECT_EQ(t.system, -1);
    EXPECT_GT(t.wall, 0);
}

TEST_F(ProcessTimesFailure, TimerRecordsTheDifferencesSilently) {
    kernel_now = 30;  // 3000 ns
    user_now = 70;    // 7000 ns
    cpu_timer t;      // good start sample
    failure = EPERM;
    t.stop();  // failed stop sample: -1 minus the start
    EXPECT_EQ(t.elapsed().user, -1 - 7000);
    EXPECT_EQ(t.elapsed().system, -1 - 3000);
    EXPECT_GE(t.elapsed().wall, 0);
}

TEST_F(ProcessTimesFailure, SuccessfulSamplesScale100nsUnits) {
    kernel_now = 5;
    user_now = 2;
    cpu_times t;
    tarvik::timer::detail::sample_cpu_times(t);
    EXPECT_EQ(t.system, 500);
    EXPECT_EQ(t.user, 200);
}

}  // namespace
