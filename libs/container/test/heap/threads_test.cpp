// Many threads allocating and freeing at once through the one state lock.
#include <random>
#include <thread>
#include <vector>

#include "heap_test_support.hpp"

namespace {

using namespace heap_test;

TEST(HeapThreads, ConcurrentAllocationKeepsBlocksAndHeapIntact) {
    const std::size_t counter = tc::heap_in_use_memory();
    constexpr int threads = 4;
    std::vector<std::thread> pool;
    std::vector<int> failures(threads, 0);
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([t, &failures] {
            std::mt19937 rng(static_cast<unsigned>(t) + 1);
            struct live {
                void* p;
                std::size_t n;
                std::uint32_t seed;
            };
            std::vector<live> mine;
            for (int i = 0; i < 20000; ++i) {
                if (mine.empty() || rng() % 2 == 0) {
                    const std::size_t n = (std::size_t{1} << (rng() % 13)) + rng() % 64;
                    void* p = (rng() % 8 == 0) ? tc::heap_memalign(n, 64) : tc::heap_malloc(n);
                    const auto seed = static_cast<std::uint32_t>(rng());
                    fill_pattern(p, n, seed);
                    mine.push_back({p, n, seed});
                } else {
                    const std::size_t k = rng() % mine.size();
                    if (!check_pattern(mine[k].p, mine[k].n, mine[k].seed)) ++failures[static_cast<std::size_t>(t)];
                    tc::heap_free(mine[k].p);
                    mine[k] = mine.back();
                    mine.pop_back();
                }
                if (i % 4096 == 0) (void)tc::heap_in_use_memory();  // lock-free read during changes
            }
            for (const live& l : mine) tc::heap_free(l.p);
        });
    }
    // Statistics walks interleave with the workers.
    for (int i = 0; i < 20; ++i) {
        const tc::malloc_stats s = tc::heap_malloc_stats();
        EXPECT_GE(s.system_bytes, s.in_use_bytes);
    }
    for (auto& th : pool) th.join();
    for (int f : failures) EXPECT_EQ(f, 0);
    EXPECT_EQ(tc::heap_in_use_memory(), counter);
    EXPECT_TRUE(heap_is_valid());
}

}  // namespace
