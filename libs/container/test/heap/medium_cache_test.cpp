// Medium blocks in the per-thread caches (option_medium_cache_bytes): the
// size classes requests are rounded to, a freed block serving the next
// request of its class while the core still counts it in use, the bounds of
// what a thread keeps, and the ways the blocks go back to the core.
#include <thread>
#include <vector>

#include "../../src/platform.hpp"
#include "heap_test_support.hpp"

namespace {

using namespace heap_test;

std::size_t walked_in_use() { return tarvik::container::detail::walk_heap().in_use_bytes; }

// Engages the caches (a second thread has used the allocator) and turns the medium
// cache on with `budget` bytes for the test's length. Afterwards the option
// is off again and the calling thread's cache is given back.
class MediumCache : public ::testing::Test {
protected:
    void SetUp() override {
        engage_front_end();
        base_ = tc::heap_in_use_memory();  // gives this thread's cache back
        base_walk_ = walked_in_use();
        if (!tarvik::container::platform::use_thread_caches()) {
            GTEST_SKIP() << "this platform does not keep per-thread caches yet";
        }
        ASSERT_EQ(tc::heap_mallopt(tc::option_medium_cache_bytes, 1 << 20), 1);
    }
    void TearDown() override {
        tc::heap_mallopt(tc::option_medium_cache_bytes, 0);
        EXPECT_EQ(tc::heap_in_use_memory(), base_);
        EXPECT_EQ(walked_in_use(), base_walk_);
        EXPECT_TRUE(heap_is_valid());
    }
    std::size_t base_ = 0;
    std::size_t base_walk_ = 0;
};

TEST_F(MediumCache, RoundsRequestsToFourSizesPerPowerOfTwo) {
    struct row {
        std::size_t request;
        std::size_t chunk;
    };
    // The same on both word sizes: above the small blocks the classes are
    // (640, 768, 896, 1024 on i386,) 1280, 1536, 1792, 2048, 2560, 3072,
    // 3584, 4096, ... 196608, 229376 bytes of chunk.
    const row rows[] = {
        {1100, 1280},      // chunk 1104 / 1120
        {2000, 2048},      // 2008 / 2016: up to the next power of two
        {3000, 3072},      // 3008 / 3008
        {100000, 114688},  // 100008 / 100016: 7/8 of 128 KiB
        {229000, 229376},  // the last class, 224 KiB
        {229376, is_i386 ? std::size_t{229384} : std::size_t{229392}},  // beyond it: not rounded
    };
    for (const row& r : rows) {
        void* p = tc::heap_malloc(r.request);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(tc::heap_chunksize(p), r.chunk) << r.request;
        EXPECT_EQ(tc::heap_size(p), r.chunk - overhead) << r.request;
        tc::heap_free(p);
    }
}

TEST_F(MediumCache, FreedBlockServesTheNextRequestOfItsClass) {
    void* p = tc::heap_malloc(3000);
    tc::heap_free(p);
    // Still in use as far as the core is concerned: it waits in the cache.
    EXPECT_EQ(walked_in_use(), base_walk_ + 3072);
    void* q = tc::heap_malloc(2800);  // chunk 2808 / 2816: the same class
    EXPECT_EQ(q, p);
    EXPECT_EQ(tc::heap_chunksize(q), 3072u);
    tc::heap_free(q);
}

TEST_F(MediumCache, AThreadKeepsAtMostItsBudgetAndEightBlocksOfAClass) {
    struct row {
        int budget;
        int blocks;  // of 3000 bytes (chunk 3072), freed one after another
        std::size_t kept;
    };
    const row rows[] = {
        {4 * 3072, 5, 4},  // the fifth would exceed the budget
        {1 << 20, 10, 8},  // eight of a class at most
        {3071, 2, 0},      // not even one fits
    };
    for (const row& r : rows) {
        ASSERT_EQ(tc::heap_mallopt(tc::option_medium_cache_bytes, r.budget), 1);
        std::vector<void*> blocks;
        for (int i = 0; i < r.blocks; ++i) blocks.push_back(tc::heap_malloc(3000));
        for (void* p : blocks) tc::heap_free(p);
        EXPECT_EQ(walked_in_use(), base_walk_ + r.kept * 3072) << "budget " << r.budget;
        EXPECT_EQ(tc::heap_in_use_memory(), base_);  // gives the cache back
        EXPECT_EQ(walked_in_use(), base_walk_);
    }
}

TEST_F(MediumCache, BlocksGoBackWhenTheirThreadEnds) {
    std::vector<void*> from_main;
    for (int i = 0; i < 3; ++i) from_main.push_back(tc::heap_malloc(5000 + i * 1000));
    std::thread([&from_main] {
        // Its own blocks, and blocks of another thread, into its cache.
        for (int i = 0; i < 4; ++i) tc::heap_free(tc::heap_malloc(20000));
        for (void* p : from_main) tc::heap_free(p);
    }).join();
    EXPECT_EQ(walked_in_use(), base_walk_);
    EXPECT_TRUE(heap_is_valid());
}

TEST_F(MediumCache, TrimGivesTheCallingThreadsBlocksBack) {
    tc::heap_free(tc::heap_malloc(70000));
    EXPECT_EQ(walked_in_use(), base_walk_ + 81920);  // the class of 5/4 of 64 KiB
    tc::heap_trim(0);
    EXPECT_EQ(walked_in_use(), base_walk_);
}

TEST(MediumCacheOff, MediumRequestsKeepTheirExactChunk) {
    engage_front_end();
    ASSERT_EQ(tc::heap_mallopt(tc::option_medium_cache_bytes, 0), 1);
    void* p = tc::heap_malloc(100000);
    EXPECT_EQ(tc::heap_chunksize(p), chunk_for(100000));
    tc::heap_free(p);
}

}  // namespace
