// The debug library checks the pool's preconditions and aborts with the
// expression's text.
#include <gtest/gtest.h>

#include <tarvik/atomic/lock_pool.hpp>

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
