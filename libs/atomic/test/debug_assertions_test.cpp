// The debug library checks the pool's preconditions and aborts with the
// expression's text.
#include <gtest/gtest.h>

#include <tarvik/atomic/lock_pool.hpp>

#include <atomic>
#include <thread>

namespace lp = tarvik::atomics::detail::lock_pool;

TEST(AtomicDebugAssertions, ANullLockStateIsReported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    int a = 0;
    const char* text = "lock_pool.cpp\\([0-9]+\\): Assertion failed: vls != 0";
    EXPECT_DEATH(lp::allocate_wait_state(nullptr, &a), text);
    EXPECT_DEATH(lp::free_wait_state(nullptr, &a), text);
    EXPECT_DEATH(lp::wait(nullptr, nullptr), text);
    EXPECT_DEATH(lp::notify_one(nullptr, &a), text);
    EXPECT_DEATH(lp::notify_all(nullptr, &a), text);
}

TEST(AtomicDebugAssertions, AForeignWaitStateIsReported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    int a = 0, b = 0;
    void* ls = lp::short_lock(7);
    void* w = lp::allocate_wait_state(ls, &a);
    lp::unlock(ls);
    // A second reference to a state of another entry: its index is beyond
    // this entry's list.
    EXPECT_DEATH(
        {
            void* other = lp::short_lock(8);
            lp::allocate_wait_state(other, &b);
            lp::free_wait_state(other, w);
        },
        "Assertion failed: (index < m_header->size|pw\\[index\\] == w)");
    ls = lp::short_lock(7);
    lp::free_wait_state(ls, w);
    lp::unlock(ls);
}

// Releasing an entry that the calling thread does not hold: a second unlock,
// and an unlock from a thread other than the one that locked it.
TEST(AtomicDebugAssertions, AnUnlockByAThreadThatDoesNotHoldTheEntryIsReported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            void* ls = lp::short_lock(11);
            lp::unlock(ls);
            lp::unlock(ls);
        },
        "lock_pool.cpp\\([0-9]+\\): Assertion failed: lock_state is locked\n");
    EXPECT_DEATH(
        {
            void* ls = lp::long_lock(12);
            std::thread([ls] { lp::unlock(ls); }).join();
        },
        "lock_pool.cpp\\([0-9]+\\): Assertion failed: lock_state is locked by the calling thread");
    // A wait also gives the lock up: it must be held.
    EXPECT_DEATH(
        {
            void* ls = lp::short_lock(13);
            lp::unlock(ls);
            lp::wait(ls, nullptr);
        },
        "lock_pool.cpp\\([0-9]+\\): Assertion failed: lock_state is locked\n");
}

// The checks follow the lock through waits: a waiter that sleeps and wakes,
// and the threads that lock the entry meanwhile, all pass them.
TEST(AtomicDebugAssertions, WaitingAndNotifyingThreadsPassTheChecks) {
    std::atomic<int> value{0};
    const std::size_t hash = 14;
    std::thread waiter([&] {
        void* ls = lp::long_lock(hash);
        void* ws = lp::allocate_wait_state(ls, &value);
        while (value.load() < 100) lp::wait(ls, ws);
        lp::free_wait_state(ls, ws);
        lp::unlock(ls);
    });
    for (int i = 0; i < 100; ++i) {
        void* ls = lp::short_lock(hash);
        value.fetch_add(1);
        lp::notify_one(ls, &value);
        lp::unlock(ls);
    }
    waiter.join();
    // The null wait state's poll gives the lock up and takes it back too.
    void* ls = lp::short_lock(hash);
    lp::wait(ls, nullptr);
    lp::unlock(ls);
    EXPECT_EQ(value.load(), 100);
}
