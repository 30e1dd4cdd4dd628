#include "../../src/sync/handoff_lock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace detail = tarvik::container::detail;

// Waiters that find the lock held for long go to sleep (the word says so),
// and every one of them is woken and gets the lock in turn.
TEST(HandoffLock, SleepingWaitersAreWokenOneByOne) {
    detail::spin_word word{detail::spin_free};
    detail::handoff_acquire(word);
    constexpr int waiters = 4;
    std::atomic<int> inside{0};
    std::atomic<int> done{0};
    std::vector<std::thread> pool;
    for (int i = 0; i < waiters; ++i) {
        pool.emplace_back([&] {
            detail::handoff_acquire(word);
            EXPECT_EQ(inside.fetch_add(1), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            inside.fetch_sub(1);
            done.fetch_add(1);
            detail::handoff_release(word);
        });
    }
    // Long enough for every waiter to pass its spinning and sleep.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (word.load() != detail::handoff_held_with_sleepers && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(word.load(), detail::handoff_held_with_sleepers);
    EXPECT_EQ(done.load(), 0);
    detail::handoff_release(word);
    for (auto& t : pool) t.join();
    EXPECT_EQ(done.load(), waiters);
    EXPECT_EQ(word.load(), detail::spin_free);
}

// Many short critical sections from several threads: no update is lost.
TEST(HandoffLock, ExcludesUnderContention) {
    detail::spin_word word{detail::spin_free};
    long counter = 0;
    constexpr int threads = 6;
    constexpr int rounds = 20000;
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) {
        pool.emplace_back([&] {
            for (int r = 0; r < rounds; ++r) {
                detail::handoff_acquire(word);
                ++counter;
                detail::handoff_release(word);
            }
        });
    }
    for (auto& t : pool) t.join();
    EXPECT_EQ(counter, long{threads} * rounds);
    EXPECT_EQ(word.load(), detail::spin_free);
}
