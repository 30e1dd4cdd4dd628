// The exported interface of libtarvik_atomic, used as a program would.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include <tarvik/atomic/lock_pool.hpp>

namespace lp = tarvik::atomics::detail::lock_pool;
namespace ad = tarvik::atomics::detail;

TEST(AtomicLibrary, WaitAndNotifyThroughThePoolHandOverValues) {
    std::atomic<int> value{0};
    const std::size_t hash = std::hash<const void*>{}(&value);
    constexpr int rounds = 200;
    // Two threads take turns: each waits for the other's value, then bumps it.
    auto player = [&](int parity) {
        for (int i = parity; i < rounds; i += 2) {
            void* ls = lp::long_lock(hash);
            void* ws = lp::allocate_wait_state(ls, &value);
            while (value.load() != i) lp::wait(ls, ws);
            lp::free_wait_state(ls, ws);
            value.store(i + 1);
            lp::notify_all(ls, &value);
            lp::unlock(ls);
        }
    };
    std::thread other(player, 1);
    player(0);
    other.join();
    EXPECT_EQ(value.load(), rounds);
}

TEST(AtomicLibrary, WaitFunctionsArePublishedOnce) {
    ad::initialize_wait_functions();
    EXPECT_TRUE(ad::wait_functions_ready());
    ASSERT_NE(ad::wait_on_address, nullptr);
    std::int32_t word = 1, other = 2;
    EXPECT_NE(ad::wait_on_address(&word, &other, sizeof word, 0xFFFFFFFF), 0);
}
