// The stack traits over a scripted platform layer: the page size is asked
// for once per process even when the first calls race, and a system that
// cannot tell gives the smallest page. Built from the sources with
// fake_platform.cpp instead of the library. Each case runs in a child process
// of its own, where the one-time query has not happened yet.
#include <tarvik/context/stack_traits.hpp>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fake_platform.hpp"

namespace {

using tarvik::context::stack_traits;

// Runs `check` in a fresh process; the case passes if it returns true.
template <class Check>
void in_fresh_process(Check check) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(check() ? 0 : 1), testing::ExitedWithCode(0), "");
}

bool racing_first_calls_query_once() {
    fake_platform::page_size_answer = 16384;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    std::vector<std::size_t> answers(8);
    for (std::size_t i = 0; i < answers.size(); ++i)
        threads.emplace_back([&, i] {
            while (!go.load()) std::this_thread::yield();
            answers[i] = stack_traits::page_size();
        });
    go = true;
    for (auto& t : threads) t.join();
    for (std::size_t answer : answers)
        if (answer != 16384u) return false;
    return fake_platform::page_size_queries.load() == 1;
}

bool unanswered_query_gives_minimum_size() {
    fake_platform::page_size_error = EINVAL;
    return stack_traits::page_size() == stack_traits::minimum_size() &&
           stack_traits::page_size() == stack_traits::minimum_size() &&
           fake_platform::page_size_queries.load() == 1;
}

TEST(StackTraitsPlatformDeathTest, PageSizeIsQueriedOnceAcrossRacingThreads) {
    in_fresh_process(&racing_first_calls_query_once);
}

TEST(StackTraitsPlatformDeathTest, UnansweredQueryGivesTheMinimumSize) {
    in_fresh_process(&unanswered_query_gives_minimum_size);
}

}  // namespace
