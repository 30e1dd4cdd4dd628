#include "../../src/sync/spin_lock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "../../src/platform.hpp"

namespace detail = tarvik::container::detail;

// Link-time seam: the spin lock's only platform call is the sleep. This one
// records each sleep and frees the lock after the third, so an acquisition
// against a held lock can be followed step by step.
namespace {
detail::spin_word* g_watched = nullptr;
std::atomic<int> g_sleeps{0};
std::atomic<unsigned> g_last_sleep_ms{0};
}  // namespace

namespace tarvik::container::platform {
void sleep_ms(unsigned milliseconds) noexcept {
    ++g_sleeps;
    g_last_sleep_ms = milliseconds;
    if (g_sleeps == 3 && g_watched) detail::spin_release(*g_watched);
}
}  // namespace tarvik::container::platform

TEST(SpinLock, UncontendedAcquireAndRelease) {
    detail::spin_word word{detail::spin_free};
    g_sleeps = 0;
    detail::spin_acquire(word);
    EXPECT_EQ(word.load(), detail::spin_held);
    detail::spin_release(word);
    EXPECT_EQ(word.load(), detail::spin_free);
    EXPECT_EQ(g_sleeps.load(), 0);
}

TEST(SpinLock, HeldLockSleepsFiftyMillisecondsBetweenRoundsUntilFree) {
    detail::spin_word word{detail::spin_held};
    g_watched = &word;
    g_sleeps = 0;
    detail::spin_acquire(word);  // freed by the third sleep
    EXPECT_EQ(g_sleeps.load(), 3);
    EXPECT_EQ(g_last_sleep_ms.load(), 50u);
    EXPECT_EQ(word.load(), detail::spin_held);
    g_watched = nullptr;
}

TEST(SpinLock, ExcludesOtherThreads) {
    detail::spin_word word{detail::spin_free};
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 10000; ++i) {
            detail::spin_acquire(word);
            ++counter;
            detail::spin_release(word);
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 20000);
}
