// Every parameter of heap_mallopt, at every value it accepts, leaves the
// allocator consistent while the per-thread caches (small and medium) are
// engaged: blocks keep their contents, the heap walk finds every invariant
// intact, and the statistics agree with what the program holds.
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "heap_test_support.hpp"

namespace {

using namespace heap_test;

struct held_block {
    void* p;
    std::size_t n;
    std::uint32_t seed;
};

// Random allocations and frees, each block filled with a pattern that is
// checked before it is freed: half the requests up to 1 KiB, half between
// `low` and `high`. Returns the number of blocks whose contents changed or
// that came back misaligned; a failed allocation is counted in `*failed`.
std::size_t churn(std::uint32_t seed, std::size_t rounds, std::size_t low, std::size_t high,
                  std::size_t* failed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::size_t> small(1, 1024);
    std::uniform_int_distribution<std::size_t> around(low, high);
    std::vector<held_block> held;
    std::size_t bad = 0;
    const auto release = [&](std::size_t i) {
        const held_block& b = held[i];
        if (!check_pattern(b.p, b.n, b.seed)) ++bad;
        tc::heap_free(b.p);
        held[i] = held.back();
        held.pop_back();
    };
    for (std::size_t i = 0; i < rounds; ++i) {
        if (!held.empty() && (held.size() > 400 || rng() % 3 == 0)) {
            release(rng() % held.size());
            continue;
        }
        const std::size_t n = rng() % 2 == 0 ? small(rng) : around(rng);
        void* p = tc::heap_malloc(n);
        if (p == nullptr) {
            ++*failed;
            continue;
        }
        if (!is_aligned_to(p, alignment) || tc::heap_size(p) < n) ++bad;
        const auto s = static_cast<std::uint32_t>(rng());
        fill_pattern(p, n, s);
        held.push_back({p, n, s});
    }
    while (!held.empty()) release(held.size() - 1);
    return bad;
}

// Runs churn on `threads` threads at once; returns the bad blocks of all.
std::size_t churn_on(unsigned threads, std::size_t rounds, std::size_t low, std::size_t high,
                     std::size_t* failed) {
    std::vector<std::size_t> bad(threads, 0);
    std::vector<std::size_t> fails(threads, 0);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] { bad[t] = churn(1000u + t, rounds, low, high, &fails[t]); });
    }
    std::size_t sum = 0;
    for (unsigned t = 0; t < threads; ++t) {
        pool[t].join();
        sum += bad[t];
        *failed += fails[t];
    }
    return sum;
}

// The walk of every chunk agrees with the allocated-bytes counter, and
// nothing the program held is left over (the threads' caches are given back
// when they end; this thread's by the statistics calls).
void expect_consistent(std::size_t held_before) {
    EXPECT_TRUE(heap_is_valid());
    const tc::malloc_stats s = tc::heap_malloc_stats();
    EXPECT_EQ(s.in_use_bytes, tc::heap_in_use_memory());
    EXPECT_EQ(s.in_use_bytes, held_before);
    EXPECT_EQ(s.system_bytes, tc::heap_footprint());
    EXPECT_GE(s.max_system_bytes, s.system_bytes);
}

// A lowered direct-mapping threshold with both caches engaged: the small
// cache fills its lists from runs of several KiB, and the medium cache rounds
// requests up to its classes; neither may turn into a mapping of its own.
struct lowered_threshold {
    int threshold;
    unsigned threads;
};

void PrintTo(const lowered_threshold& r, std::ostream* os) {
    *os << "threshold " << r.threshold << " on " << r.threads << " threads";
}

class LoweredDirectThreshold : public ::testing::TestWithParam<lowered_threshold> {};

TEST_P(LoweredDirectThreshold, ChurnKeepsContentsAndHeapIntact) {
    const lowered_threshold r = GetParam();
    HEAP_TEST_IN_FRESH_HEAP({
        engage_front_end();
        ASSERT_EQ(tc::heap_mallopt(tc::option_direct_threshold, r.threshold), 1);
        ASSERT_EQ(tc::heap_mallopt(tc::option_medium_cache_bytes, 1 << 20), 1);
        const std::size_t held = tc::heap_in_use_memory();
        const auto t = static_cast<std::size_t>(r.threshold);
        std::size_t failed = 0;
        EXPECT_EQ(churn_on(r.threads, 8000 / r.threads, t / 2, 2 * t, &failed), 0u);
        EXPECT_EQ(failed, 0u);
        expect_consistent(held);
    });
}

INSTANTIATE_TEST_SUITE_P(HeapOptions, LoweredDirectThreshold,
                         ::testing::Values(lowered_threshold{4096, 1}, lowered_threshold{4096, 4},
                                           lowered_threshold{8192, 1}, lowered_threshold{8192, 4},
                                           lowered_threshold{16384, 4}),
                         [](const ::testing::TestParamInfo<lowered_threshold>& info) {
                             return std::to_string(info.param.threshold) + "BytesOn" +
                                    std::to_string(info.param.threads) + "Threads";
                         });

// The medium cache rounds a request up to its class; where the class
// reaches the direct-mapping threshold in force but the request does not,
// the block must still come from the heap proper, however often the top
// chunk runs out.
TEST(HeapOptions, MediumClassesStayBelowALoweredDirectThreshold) {
    for (int threshold : {4096, 8192, 65536}) {
        SCOPED_TRACE(::testing::Message() << "threshold " << threshold);
        HEAP_TEST_IN_FRESH_HEAP({
            engage_front_end();
            ASSERT_EQ(tc::heap_mallopt(tc::option_direct_threshold, threshold), 1);
            ASSERT_EQ(tc::heap_mallopt(tc::option_medium_cache_bytes, 1 << 20), 1);
            // A chunk just below the threshold, whose class is the threshold.
            const std::size_t request = static_cast<std::size_t>(threshold) - 200;
            std::vector<void*> held;
            for (int i = 0; i < 64; ++i) {
                void* p = tc::heap_malloc(request);
                ASSERT_NE(p, nullptr);
                // A block of the heap proper has one word of overhead.
                EXPECT_EQ(tc::heap_size(p), tc::heap_chunksize(p) - overhead) << "block " << i;
                held.push_back(p);
            }
            for (void* p : held) tc::heap_free(p);
            EXPECT_TRUE(heap_is_valid());
        });
    }
}

// Each option over what it accepts (its minimum, small values, the values in
// between that change behaviour, its maximum), one setting at a time on top
// of the caches, then churn on one thread and on four.
struct option_setting {
    const char* name;  // for the test's name
    int parameter;
    int value;
};

std::vector<option_setting> accepted_settings() {
    struct row {
        const char* name;
        int parameter;
        std::vector<int> values;
    };
    constexpr int all_ones = -1;
    constexpr int page = 4096;
    // The granularity's largest value: 2^31, the one power of two above
    // INT_MAX, passed as the int of that bit pattern.
    constexpr int largest_granularity = std::numeric_limits<int>::min();
    const std::vector<row> rows = {
        {"DirectThreshold",
         tc::option_direct_threshold,
         {0, 1, 16, 256, 4096, 8192, 65536, 0x40000, all_ones}},
        {"TrimThreshold", tc::option_trim_threshold, {0, 1, 4096, 0x10000, 0x200000, all_ones}},
        {"Granularity",
         tc::option_granularity,
         {page, 2 * page, 0x10000, 0x100000, 0x1000000, largest_granularity}},
        {"RisingDirectThreshold", tc::option_rising_direct_threshold, {0, 1}},
        {"MediumCacheBytes", tc::option_medium_cache_bytes, {0, 1, 2048, 0x10000, 1 << 20, all_ones}},
        {"ThreadCaches", tc::option_thread_caches, {1, 0}},
    };
    std::vector<option_setting> settings;
    for (const row& r : rows) {
        for (int v : r.values) settings.push_back({r.name, r.parameter, v});
    }
    return settings;
}

void PrintTo(const option_setting& s, std::ostream* os) { *os << s.name << " = " << s.value; }

class EveryAcceptedValue : public ::testing::TestWithParam<option_setting> {};

TEST_P(EveryAcceptedValue, LeavesTheHeapConsistent) {
    const option_setting setting = GetParam();
    HEAP_TEST_IN_FRESH_HEAP({
        engage_front_end();
        ASSERT_EQ(tc::heap_mallopt(tc::option_medium_cache_bytes, 1 << 20), 1);
        ASSERT_EQ(tc::heap_mallopt(setting.parameter, setting.value), 1);
        const std::size_t held = tc::heap_in_use_memory();
        std::size_t failed = 0;
        EXPECT_EQ(churn_on(1, 1500, 2048, 20000, &failed), 0u);
        EXPECT_EQ(churn_on(4, 500, 2048, 20000, &failed), 0u);
        // A granularity of 2 GiB may be more than the address space can give
        // at once (i386): the requests then fail, and the heap stays sound.
        const bool may_run_out = setting.parameter == tc::option_granularity && setting.value < 0;
        if (!may_run_out) EXPECT_EQ(failed, 0u);
        // A large block next to the small ones, and a trim, at this setting.
        if (void* big = tc::heap_malloc(300 * 1024)) {
            fill_pattern(big, 300 * 1024, 7);
            EXPECT_TRUE(check_pattern(big, 300 * 1024, 7));
            tc::heap_free(big);
        } else {
            EXPECT_TRUE(may_run_out);
        }
        tc::heap_trim(0);
        expect_consistent(held);
    });
}

INSTANTIATE_TEST_SUITE_P(HeapOptions, EveryAcceptedValue, ::testing::ValuesIn(accepted_settings()),
                         [](const ::testing::TestParamInfo<option_setting>& info) {
                             const int v = info.param.value;
                             return std::string(info.param.name) + (v < 0 ? "Minus" : "") +
                                    std::to_string(v < 0 ? -static_cast<long long>(v) : v);
                         });

}  // namespace
