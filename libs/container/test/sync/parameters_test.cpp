#include <tarvik/container/heap/parameters.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace tc = tarvik::container;

TEST(GlobalLock, FirstCallInitialisesAndHolds) {
    // The very first call into the library: it must initialise and return true.
    EXPECT_TRUE(tc::heap_global_sync_lock());
    tc::heap_global_sync_unlock();
    EXPECT_TRUE(tc::heap_global_sync_lock());
    tc::heap_global_sync_unlock();
}

TEST(GlobalLock, ThreadsNeverHoldItTogether) {
    constexpr int threads = 4;
    constexpr int rounds = 2000;
    std::atomic<int> inside{0};
    std::atomic<bool> overlap{false};
    long counter = 0;  // plain on purpose: the lock must make this race-free
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                ASSERT_TRUE(tc::heap_global_sync_lock());
                if (inside.fetch_add(1) != 0) overlap = true;
                ++counter;
                inside.fetch_sub(1);
                tc::heap_global_sync_unlock();
            }
        });
    }
    for (auto& th : pool) th.join();
    EXPECT_FALSE(overlap.load());
    EXPECT_EQ(counter, long{threads} * rounds);
}

struct mallopt_case {
    int parameter;
    int value;
    int expected;
};

TEST(Mallopt, AcceptsOnlyKnownParametersAndValidGranularities) {
    const mallopt_case cases[] = {
        {tc::option_granularity, 4096 * 3, 0},  // not a power of two
        {tc::option_granularity, 2048, 0},      // below the page size
        {tc::option_granularity, 0x20000, 1},   // 128 KiB
        {tc::option_granularity, 0x10000, 1},   // back to 64 KiB
        {tc::option_trim_threshold, 0x100000, 1},
        {tc::option_trim_threshold, -1, 1},    // all ones: never trim
        {tc::option_direct_threshold, -1, 1},  // all ones: never map directly
        {tc::option_direct_threshold, 0x40000, 1},
        {5, 1, 0},
        {0, 0, 0},
        {tc::option_rising_direct_threshold, 1, 1},
        {tc::option_rising_direct_threshold, 0, 1},
        {tc::option_medium_cache_bytes, 1 << 20, 1},
        {tc::option_medium_cache_bytes, 0, 1},  // off again, as by default
        {tc::option_thread_caches, 0, 1},
        {tc::option_thread_caches, 1, 1},  // on again, as by default
        {-7, 1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tc::heap_mallopt(c.parameter, c.value), c.expected)
            << "parameter " << c.parameter << " value " << c.value;
    }
}
