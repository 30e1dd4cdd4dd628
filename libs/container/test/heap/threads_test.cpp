// Many threads allocating and freeing at once: the per-thread caches in
// front of the one state, blocks freed by other threads than their
// allocators, and the figures a quiescent program reads.
#include <atomic>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "heap_test_support.hpp"

namespace {

using namespace heap_test;

struct live_block {
    void* p;
    std::size_t n;
    std::uint32_t seed;
};

TEST(HeapThreads, ConcurrentAllocationKeepsBlocksAndHeapIntact) {
    const std::size_t counter = tc::heap_in_use_memory();
    constexpr int threads = 4;
    std::vector<std::thread> pool;
    std::vector<int> failures(threads, 0);
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([t, &failures] {
            std::mt19937 rng(static_cast<unsigned>(t) + 1);
            std::vector<live_block> mine;
            for (int i = 0; i < 20000; ++i) {
                if (mine.empty() || rng() % 2 == 0) {
                    const std::size_t n = (std::size_t{1} << (rng() % 13)) + rng() % 64;
                    void* p = (rng() % 8 == 0) ? tc::heap_memalign(n, 64) : tc::heap_malloc(n);
                    const auto seed = static_cast<std::uint32_t>(rng());
                    fill_pattern(p, n, seed);
                    mine.push_back({p, n, seed});
                } else {
                    const std::size_t k = rng() % mine.size();
                    if (!check_pattern(mine[k].p, mine[k].n, mine[k].seed))
                        ++failures[static_cast<std::size_t>(t)];
                    tc::heap_free(mine[k].p);
                    mine[k] = mine.back();
                    mine.pop_back();
                }
            }
            for (const live_block& l : mine) tc::heap_free(l.p);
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

// Rounds of threads that allocate patterned blocks of every kind, free some
// of their own, hand others to the next thread to check and free, and leave
// some alive for later rounds. Between rounds (every thread ended, so every
// cache went back) the heap walk holds and the counter equals the blocks
// still alive to the byte.
void run_rounds_with_cross_thread_frees() {
    constexpr int threads = 6;
    constexpr int rounds = 6;
    const std::size_t base = tc::heap_in_use_memory();
    std::vector<live_block> survivors;  // alive across rounds, owned by this thread between them
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::vector<live_block>> mailbox(threads);
        std::vector<std::mutex> mailbox_lock(threads);
        std::vector<std::vector<live_block>> kept(threads);
        std::atomic<int> bad{0};
        std::atomic<int> started{0};
        std::vector<std::thread> pool;
        // Half of the survivors are freed by the round's threads.
        std::vector<live_block> inherited(
            survivors.begin(), survivors.begin() + static_cast<std::ptrdiff_t>(survivors.size() / 2));
        survivors.erase(survivors.begin(),
                        survivors.begin() + static_cast<std::ptrdiff_t>(survivors.size() / 2));
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back([&, t] {
                std::mt19937 rng(static_cast<unsigned>(round * 100 + t));
                const auto me = static_cast<std::size_t>(t);
                const auto next = static_cast<std::size_t>((t + 1) % threads);
                started.fetch_add(1);
                while (started.load() < threads) std::this_thread::yield();
                std::vector<live_block> mine;
                for (int i = 0; i < 6000; ++i) {
                    const unsigned op = rng() % 10;
                    if (op < 5 || mine.empty()) {
                        // Mostly cached sizes, some larger, a few directly mapped.
                        const unsigned kind = rng() % 64;
                        const std::size_t n = kind == 0  ? 300 * 1024 + rng() % 4096
                                              : kind < 8 ? 1024 + rng() % 8192
                                                         : rng() % 600;
                        void* p = (rng() % 16 == 0) ? tc::heap_memalign(n, 128) : tc::heap_malloc(n);
                        if (p == nullptr) {
                            bad.fetch_add(1);
                            continue;
                        }
                        const auto seed = static_cast<std::uint32_t>(rng());
                        fill_pattern(p, n, seed);
                        mine.push_back({p, n, seed});
                    } else {
                        const std::size_t k = rng() % mine.size();
                        const live_block b = mine[k];
                        mine[k] = mine.back();
                        mine.pop_back();
                        if (op < 8) {
                            if (!check_pattern(b.p, b.n, b.seed)) bad.fetch_add(1);
                            tc::heap_free(b.p);
                        } else {
                            std::lock_guard<std::mutex> hold(mailbox_lock[next]);
                            mailbox[next].push_back(b);
                        }
                    }
                    if (i % 64 == 0) {
                        std::vector<live_block> received;
                        {
                            std::lock_guard<std::mutex> hold(mailbox_lock[me]);
                            received.swap(mailbox[me]);
                        }
                        for (const live_block& b : received) {
                            if (!check_pattern(b.p, b.n, b.seed)) bad.fetch_add(1);
                            tc::heap_free(b.p);
                        }
                    }
                }
                for (std::size_t i = me; i < inherited.size(); i += threads) {
                    if (!check_pattern(inherited[i].p, inherited[i].n, inherited[i].seed)) bad.fetch_add(1);
                    tc::heap_free(inherited[i].p);
                }
                // A tenth of the blocks outlive the round; the rest go.
                for (std::size_t i = 0; i < mine.size(); ++i) {
                    if (i % 10 == 0) {
                        kept[me].push_back(mine[i]);
                    } else {
                        tc::heap_free(mine[i].p);
                    }
                }
            });
        }
        for (auto& th : pool) th.join();
        EXPECT_EQ(bad.load(), 0) << "round " << round;
        // What is left in the mailboxes was never collected: checked and
        // freed here, by yet another thread.
        for (auto& box : mailbox) {
            for (const live_block& b : box) {
                EXPECT_TRUE(check_pattern(b.p, b.n, b.seed)) << "round " << round;
                tc::heap_free(b.p);
            }
        }
        for (auto& k : kept) survivors.insert(survivors.end(), k.begin(), k.end());
        std::size_t live_bytes = 0;
        for (const live_block& b : survivors) {
            EXPECT_TRUE(check_pattern(b.p, b.n, b.seed)) << "round " << round;
            live_bytes += tc::heap_chunksize(b.p);
        }
        ASSERT_TRUE(heap_is_valid()) << "round " << round;
        EXPECT_EQ(tc::heap_in_use_memory(), base + live_bytes) << "round " << round;
    }
    for (const live_block& b : survivors) tc::heap_free(b.p);
    EXPECT_EQ(tc::heap_in_use_memory(), base);
    EXPECT_TRUE(heap_is_valid());
}

TEST(HeapThreads, RoundsWithCrossThreadFreesLeaveAnExactHeap) { run_rounds_with_cross_thread_frees(); }

// The same with medium blocks cached too, under a budget small enough that
// the threads often find it full.
TEST(HeapThreads, RoundsWithMediumBlocksCachedLeaveAnExactHeap) {
    ASSERT_EQ(tc::heap_mallopt(tc::option_medium_cache_bytes, 64 * 1024), 1);
    run_rounds_with_cross_thread_frees();
    tc::heap_mallopt(tc::option_medium_cache_bytes, 0);
}

// With the front end engaged, a block freed by this thread waits in its
// cache; the statistics and trimming give the cache back first, so a
// quiescent program reads exact figures.
TEST(HeapThreads, StatisticsAndTrimGiveTheCallingThreadsCacheBack) {
    engage_front_end();
    tc::heap_free(tc::heap_malloc(8));  // this thread's cache is set up from here on
    const std::size_t base = tc::heap_in_use_memory();
    const std::size_t base_walk = tarvik::container::detail::walk_heap().in_use_bytes;
    void* p = tc::heap_malloc(100);
    EXPECT_EQ(tc::heap_chunksize(p), chunk_for(100));
    tc::heap_free(p);
    EXPECT_EQ(tc::heap_in_use_memory(), base);
    EXPECT_EQ(tc::heap_all_deallocated(), base == 0 ? 1 : 0);

    p = tc::heap_malloc(200);
    tc::heap_free(p);
    tc::heap_trim(0);
    EXPECT_EQ(tarvik::container::detail::walk_heap().in_use_bytes, base_walk);

    p = tc::heap_malloc(24);
    tc::heap_free(p);
    const tc::malloc_stats before = tc::heap_malloc_stats();
    EXPECT_EQ(tarvik::container::detail::walk_heap().in_use_bytes, base_walk);
    EXPECT_EQ(tc::heap_malloc_stats().in_use_bytes, before.in_use_bytes);
    EXPECT_TRUE(heap_is_valid());
}

// A thread's cache goes back to the core when the thread ends: the blocks
// it freed (its own and one from another thread) are all free again
// afterwards, to the byte.
TEST(HeapThreads, ThreadEndGivesItsCacheBack) {
    engage_front_end();  // the front end is on from here
    const std::size_t base = tc::heap_in_use_memory();
    const std::size_t base_walk = tarvik::container::detail::walk_heap().in_use_bytes;
    void* from_here = tc::heap_malloc(48);
    std::thread([from_here] {
        std::vector<void*> mine;
        for (std::size_t i = 0; i < 200; ++i) mine.push_back(tc::heap_malloc(8 + i % 400));
        for (void* p : mine) tc::heap_free(p);
        tc::heap_free(from_here);
    }).join();
    EXPECT_EQ(tc::heap_in_use_memory(), base);
    EXPECT_EQ(tarvik::container::detail::walk_heap().in_use_bytes, base_walk);
    EXPECT_TRUE(heap_is_valid());
}

}  // namespace

namespace {

// With the front end off, a second thread changes nothing: blocks follow
// each other as in a single-threaded program, and only what the program
// holds is in use. With it on, the first block of this thread carves a run
// for its cache, and the second block comes from the far end of that run.
TEST(HeapThreads, FrontEndOffKeepsTheSingleThreadedPlacement) {
    for (bool off : {true, false}) {
        SCOPED_TRACE(off ? "front end off" : "front end on");
        HEAP_TEST_IN_FRESH_HEAP({
            if (off) {
                ASSERT_EQ(tc::heap_mallopt(tc::option_thread_caches, 0), 1);
            }
            engage_front_end();
            auto* a = static_cast<char*>(tc::heap_malloc(100));
            auto* b = static_cast<char*>(tc::heap_malloc(100));
            const std::size_t walked = tarvik::container::detail::walk_heap().in_use_bytes;
            if (off) {
                EXPECT_EQ(b - a, static_cast<std::ptrdiff_t>(chunk_for(100)));
                EXPECT_EQ(walked, 2 * chunk_for(100));
            } else {
                EXPECT_GT(b - a, static_cast<std::ptrdiff_t>(chunk_for(100)));
                EXPECT_GT(walked, 2 * chunk_for(100));
            }
            tc::heap_free(a);
            tc::heap_free(b);
            EXPECT_EQ(tc::heap_in_use_memory(), 0u);
            EXPECT_TRUE(heap_is_valid());
        });
    }
}

}  // namespace

namespace {

// The blocks another thread freed into its cache are the allocator's, not
// the program's: the program's figures read 0 once it freed everything, and
// the cached bytes, reported apart, go to 0 when that thread ends.
TEST(HeapThreads, CachedBlocksAreReportedApartFromWhatTheProgramHolds) {
    HEAP_TEST_IN_FRESH_HEAP({
        engage_front_end();
        EXPECT_EQ(tc::heap_cached_memory(), 0u) << "the engaging thread has ended";
        std::atomic<int> stage{0};
        std::thread keeper([&] {
            std::vector<void*> blocks;
            for (int i = 0; i < 50; ++i) blocks.push_back(tc::heap_malloc(100));
            for (void* p : blocks) tc::heap_free(p);
            stage.store(1);
            while (stage.load() != 2) std::this_thread::yield();
        });
        while (stage.load() != 1) std::this_thread::yield();
        tc::heap_free(tc::heap_malloc(24));  // into this thread's cache
        const std::size_t cached = tc::heap_cached_memory();
        EXPECT_GE(cached, 50 * chunk_for(100)) << "the 50 blocks wait in the other thread's cache";
        EXPECT_EQ(tc::heap_in_use_memory(), 0u);
        EXPECT_EQ(tc::heap_all_deallocated(), 1);
        EXPECT_EQ(tc::heap_malloc_stats().in_use_bytes, 0u);
        EXPECT_EQ(tc::heap_allocated_memory(), 0u);
        // To the heap itself the cached blocks are in use.
        EXPECT_EQ(tarvik::container::detail::walk_heap().in_use_bytes, cached);
        stage.store(2);
        keeper.join();
        EXPECT_EQ(tc::heap_cached_memory(), 0u);
        EXPECT_EQ(tarvik::container::detail::walk_heap().in_use_bytes, 0u);
        EXPECT_TRUE(heap_is_valid());
    });
}

}  // namespace
