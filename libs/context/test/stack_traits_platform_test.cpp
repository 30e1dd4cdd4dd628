// The stack traits over a scripted platform layer: the page size is asked
// for once per process even when the first calls race, and a system that
// cannot tell gives the smallest page. Built from the sources with
// fake_platform.cpp instead of the library; each case runs in its own
// process (CTest runs one case per process), so the one-time query is fresh.
#include <tarvik/context/stack_traits.hpp>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fake_platform.hpp"

namespace {

using tarvik::context::stack_traits;

TEST(StackTraitsPlatform, PageSizeIsQueriedOnceAcrossRacingThreads) {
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
    for (std::size_t answer : answers) EXPECT_EQ(answer, 16384u);
    EXPECT_EQ(fake_platform::page_size_queries.load(), 1);
}

TEST(StackTraitsPlatform, FailedQueryGivesTheMinimumSize) {
    fake_platform::page_size_error = EINVAL;
    EXPECT_EQ(stack_traits::page_size(), stack_traits::minimum_size());
    EXPECT_EQ(stack_traits::page_size(), stack_traits::minimum_size());
    EXPECT_EQ(fake_platform::page_size_queries.load(), 1);
}

}  // namespace
