// Statistics, usage queries and caller locks.
#include <thread>

#include "address_space.hpp"
#include "big_regions.hpp"
#include "heap_test_support.hpp"

namespace {

using namespace heap_test;

TEST(Statistics, AllZeroBeforeTheFirstAllocation) {
    HEAP_TEST_IN_FRESH_HEAP({
        const tc::malloc_stats s = tc::heap_malloc_stats();
        EXPECT_EQ(s.max_system_bytes, 0u);
        EXPECT_EQ(s.system_bytes, 0u);
        EXPECT_EQ(s.in_use_bytes, 0u);
        EXPECT_EQ(tc::heap_allocated_memory(), 0u);
        EXPECT_EQ(tc::heap_footprint(), 0u);
        EXPECT_EQ(tc::heap_all_deallocated(), 1);
    });
}

TEST(Statistics, CounterAndWalksFollowAllocations) {
    HEAP_TEST_IN_FRESH_HEAP({
        void* first = tc::heap_malloc(1);
        const tc::malloc_stats before = tc::heap_malloc_stats();
        const std::size_t counter = tc::heap_in_use_memory();
        void* p = tc::heap_malloc(100);
        EXPECT_EQ(tc::heap_in_use_memory() - counter, is_i386 ? 104u : 112u);
        EXPECT_EQ(tc::heap_all_deallocated(), 0);
        const tc::malloc_stats during = tc::heap_malloc_stats();
        EXPECT_EQ(during.in_use_bytes - before.in_use_bytes, tc::heap_chunksize(p));
        EXPECT_EQ(during.system_bytes, tc::heap_footprint());
        EXPECT_GE(during.max_system_bytes, during.system_bytes);
        EXPECT_EQ(tc::heap_allocated_memory(), during.in_use_bytes);
        // In use: the two blocks; the top chunk and its reserve are not.
        EXPECT_EQ(during.in_use_bytes, tc::heap_chunksize(first) + tc::heap_chunksize(p));
        tc::heap_free(p);
        EXPECT_EQ(tc::heap_in_use_memory(), counter);
        EXPECT_EQ(tc::heap_malloc_stats().in_use_bytes, before.in_use_bytes);
        tc::heap_free(first);
        EXPECT_EQ(tc::heap_all_deallocated(), 1);
    });
}

TEST(Statistics, FreeChunksAreNotInUse) {
    HEAP_TEST_IN_FRESH_HEAP({
        void* a = tc::heap_malloc(1000);
        void* b = tc::heap_malloc(1000);
        const std::size_t both = tc::heap_allocated_memory();
        tc::heap_free(a);  // a free chunk below b
        EXPECT_EQ(both - tc::heap_allocated_memory(), tc::heap_chunksize(b));
        EXPECT_EQ(tc::heap_malloc_stats().in_use_bytes, tc::heap_allocated_memory());
        tc::heap_free(b);
    });
}

// A heap of two segments (the second one could not join the first): the
// older segment's record, kept at its end, is the heap's own and counts as
// held by no one, so a program that freed everything reads 0 in use.
TEST(Statistics, SegmentRecordsAreNotInUse) {
    HEAP_TEST_IN_FRESH_HEAP({
        use_big_regions();
        ASSERT_EQ(tc::heap_mallopt(tc::option_trim_threshold, -1), 1);  // both segments stay
        void* first = tc::heap_malloc(16);
        const region_fence fence(region_of_first_block(first), big_unit);
        void* second = tc::heap_malloc(request_for_units(2));  // too big for the first region's top
        ASSERT_NE(second, nullptr);
        if (tarvik::container::detail::walk_heap().segments != 2)
            GTEST_SKIP() << "the system joined the regions";
        const tc::malloc_stats held = tc::heap_malloc_stats();
        EXPECT_EQ(held.in_use_bytes, tc::heap_chunksize(first) + tc::heap_chunksize(second));
        EXPECT_EQ(tc::heap_allocated_memory(), held.in_use_bytes);
        tc::heap_free(second);
        tc::heap_free(first);
        const tc::malloc_stats freed = tc::heap_malloc_stats();
        EXPECT_EQ(freed.in_use_bytes, 0u);
        EXPECT_EQ(tc::heap_allocated_memory(), 0u);
        EXPECT_EQ(tc::heap_in_use_memory(), 0u);
        EXPECT_EQ(freed.system_bytes, 3 * big_unit) << "both segments are still there";
        EXPECT_EQ(tarvik::container::detail::walk_heap().segments, 2u);
    });
}

TEST(Statistics, MallocCheckAlwaysSucceeds) { EXPECT_EQ(tc::heap_malloc_check(), 1); }

TEST(CallerLocks, CountAsBlocksUntilDestroyed) {
    const std::size_t counter = tc::heap_in_use_memory();
    void* lock = tc::heap_sync_create();
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(tc::heap_in_use_memory() - counter, min_chunk);  // 16 on i386
    EXPECT_TRUE(tc::heap_sync_lock(lock));
    tc::heap_sync_unlock(lock);
    tc::heap_sync_destroy(lock);
    tc::heap_sync_destroy(nullptr);
    EXPECT_EQ(tc::heap_in_use_memory(), counter);
}

TEST(CallerLocks, ExcludeEachOther) {
    void* lock = tc::heap_sync_create();
    long counter = 0;  // plain: the caller lock must make this race-free
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            tc::heap_sync_lock(lock);
            ++counter;
            tc::heap_sync_unlock(lock);
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);
    tc::heap_sync_destroy(lock);
}

}  // namespace
