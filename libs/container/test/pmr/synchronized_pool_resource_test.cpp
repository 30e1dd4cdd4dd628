// The synchronized pool shared by several threads at once.
#include <tarvik/container/pmr/synchronized_pool_resource.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "recording_resource.hpp"

namespace {

using namespace pmr_test;

// Four threads allocate and free random sizes through one pool, each filling its blocks with its
// own mark byte, then the test checks that no mark was overwritten and that the pool's cache is
// served without new upstream requests.
TEST(SynchronizedPool, ThreadsNeverShareABlockAndEverythingIsReturned) {
    constexpr int threads = 4;
    constexpr int rounds = 3000;
    constexpr std::size_t live_per_thread = 64;
    recording_resource upstream;
    {
        pmr::synchronized_pool_resource shared(pmr::pool_options{8, 1024}, &upstream);
        std::vector<std::thread> workers;
        // One counter per thread, so the workers never write the same element.
        std::vector<int> corrupted(threads, 0);
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                struct held {
                    unsigned char* p;
                    std::size_t bytes;
                };
                // A fixed seed per thread makes each run repeat the same size sequence, and the
                // sequence differs between threads.
                std::mt19937 random(static_cast<unsigned>(t + 1));
                std::uniform_int_distribution<std::size_t> size(1, 1500);  // pools and oversized
                std::vector<held> live;
                // Marks run from 1 to 4 for threads 0 to 3, so each thread's mark differs from
                // every other's.
                const auto mark = static_cast<unsigned char>(t + 1);
                auto check_and_free = [&](const held& h) {
                    // A block handed to two threads at once would carry the
                    // other thread's mark.
                    for (std::size_t i = 0; i < h.bytes; ++i) {
                        if (h.p[i] != mark) {
                            ++corrupted[t];
                            break;
                        }
                    }
                    shared.deallocate(h.p, h.bytes, 8);
                };
                for (int i = 0; i < rounds; ++i) {
                    // Once 64 blocks are held, one at random is checked and freed before the next
                    // allocation, so a thread never holds more than 64.
                    if (live.size() == live_per_thread) {
                        const std::size_t k = random() % live.size();
                        check_and_free(live[k]);
                        // Swap-and-pop removal: the order of held blocks does not matter.
                        live[k] = live.back();
                        live.pop_back();
                    }
                    const std::size_t bytes = size(random);
                    auto* p = static_cast<unsigned char*>(shared.allocate(bytes, 8));
                    std::memset(p, mark, bytes);
                    live.push_back({p, bytes});
                }
                for (const held& h : live) check_and_free(h);
            });
        }
        for (auto& w : workers) w.join();
        for (int t = 0; t < threads; ++t) EXPECT_EQ(corrupted[t], 0) << t;

        // Every block is back on a free list: the whole cache can be reused
        // without asking upstream again.
        const std::size_t obtained = upstream.allocations().size();
        std::size_t cached = 0;
        for (std::size_t i = 0; i < shared.pool_count(); ++i) cached += shared.pool_cached_blocks(i);
        EXPECT_GT(cached, 0u);
        for (std::size_t i = 0; i < shared.pool_count(); ++i) {
            for (std::size_t n = shared.pool_cached_blocks(i); n > 0; --n) {
                // These blocks are never freed here; destroying the pool at the end of the scope
                // returns their memory to upstream.
                shared.allocate(shared.pool_block(i), 8);
            }
        }
        EXPECT_EQ(upstream.allocations().size(), obtained);
    }
    EXPECT_EQ(upstream.live_blocks(), 0u);
    EXPECT_EQ(upstream.mismatches(), 0u);
}

}  // namespace
