// System memory: segments, directly mapped chunks, trimming, release of
// wholly free segments, and system failures through the platform layer's
// seam. Where the system places regions is tested per platform, beside this
// file (placement_test.cpp).
#include <cerrno>
#include <vector>

#include "../../src/platform.hpp"
#include "address_space.hpp"
#include "big_regions.hpp"
#include "heap_test_support.hpp"

namespace {

using namespace heap_test;
namespace platform = tarvik::container::platform;

constexpr std::size_t round_to_granularity(std::size_t n) {
    return (n + granularity - 1) & ~(granularity - 1);
}
constexpr std::size_t direct_pad = is_i386 ? 31 : 63;
constexpr std::size_t direct_foot = 4 * word;

TEST(SystemMemory, FirstRequestIsASegmentEvenWhenLarge) {
    HEAP_TEST_IN_FRESH_HEAP({
        const std::size_t n = 3u << 20;
        void* p = tc::heap_malloc(n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(tc::heap_size(p), tc::heap_chunksize(p) - overhead);  // not directly mapped
        EXPECT_EQ(tc::heap_footprint(), round_to_granularity(chunk_for(n) + region_headroom));
        EXPECT_TRUE(heap_is_valid());
        tc::heap_free(p);
        EXPECT_TRUE(heap_is_valid());
    });
}

TEST(SystemMemory, LargeRequestsGetTheirOwnRegionOnceAHeapExists) {
    HEAP_TEST_IN_FRESH_HEAP({
        void* small = tc::heap_malloc(16);
        const std::size_t before = tc::heap_footprint();
        const std::size_t n = 300 * 1024;
        void* p = tc::heap_malloc(n);
        ASSERT_NE(p, nullptr);
        const std::size_t region = round_to_granularity(chunk_for(n) + direct_pad);
        EXPECT_EQ(tc::heap_chunksize(p), region - direct_foot);
        EXPECT_EQ(tc::heap_size(p), tc::heap_chunksize(p) - direct_overhead);
        EXPECT_EQ(tc::heap_footprint(), before + region);
        fill_pattern(p, n, 9);
        EXPECT_TRUE(heap_is_valid());
        tc::heap_free(p);
        EXPECT_EQ(tc::heap_footprint(), before);
        tc::heap_free(small);
        EXPECT_TRUE(heap_is_valid());
    });
}

// With the rising threshold on, a freed mapped block raises the threshold
// to its size: the next block of that size comes from the heap, a larger
// one is still mapped.
TEST(SystemMemory, RisingDirectThresholdFollowsFreedMappedBlocks) {
    HEAP_TEST_IN_FRESH_HEAP({
        ASSERT_EQ(tc::heap_mallopt(tc::option_rising_direct_threshold, 1), 1);
        void* small = tc::heap_malloc(16);
        const std::size_t n = 300 * 1024;
        void* p = tc::heap_malloc(n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(tc::heap_size(p), tc::heap_chunksize(p) - direct_overhead);  // mapped
        tc::heap_free(p);
        void* q = tc::heap_malloc(n);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(tc::heap_chunksize(q), chunk_for(n));  // from the heap
        EXPECT_EQ(tc::heap_size(q), chunk_for(n) - overhead);
        void* r = tc::heap_malloc(2 * n);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(tc::heap_size(r), tc::heap_chunksize(r) - direct_overhead);  // mapped again
        EXPECT_TRUE(heap_is_valid());
        tc::heap_free(r);
        tc::heap_free(q);
        tc::heap_free(small);
        // An explicit threshold turns the rising one off.
        ASSERT_EQ(tc::heap_mallopt(tc::option_direct_threshold, 0x40000), 1);
        p = tc::heap_malloc(3 * n);
        tc::heap_free(p);
        q = tc::heap_malloc(3 * n);
        EXPECT_EQ(tc::heap_size(q), tc::heap_chunksize(q) - direct_overhead);
        tc::heap_free(q);
        EXPECT_TRUE(heap_is_valid());
    });
}

TEST(SystemMemory, ParametersSteerRegionSizesAndDirectMapping) {
    HEAP_TEST_IN_FRESH_HEAP({
        ASSERT_EQ(tc::heap_mallopt(tc::option_granularity, 0x20000), 1);
        ASSERT_EQ(tc::heap_mallopt(tc::option_direct_threshold, -1), 1);
        void* first = tc::heap_malloc(16);
        EXPECT_EQ(tc::heap_footprint(), 0x20000u);
        void* big = tc::heap_malloc(300 * 1024);  // never directly mapped now
        EXPECT_EQ(tc::heap_size(big), tc::heap_chunksize(big) - overhead);
        EXPECT_EQ(tc::heap_footprint() % 0x20000, 0u);
        EXPECT_TRUE(heap_is_valid());
        tc::heap_free(big);
        tc::heap_free(first);
    });
}

// A segment the heap cannot extend (a foreign mapping sits below it) gets a
// record chunk and fenceposts; once wholly free it goes back at the next trim.
TEST(SystemMemory, WhollyFreeOlderSegmentIsReleasedByTrim) {
    HEAP_TEST_IN_FRESH_HEAP({
        use_big_regions();
        void* first = tc::heap_malloc(16);
        const region_fence fence(region_of_first_block(first), big_unit);
        void* second = tc::heap_malloc(request_for_units(2));  // too big for the first region's top
        ASSERT_NE(second, nullptr);
        auto report = tarvik::container::detail::walk_heap();
        ASSERT_TRUE(report.ok()) << report.problem;
        if (report.segments != 2) GTEST_SKIP() << "the system joined the regions";
        const std::size_t before = tc::heap_footprint();
        tc::heap_free(first);
        EXPECT_TRUE(heap_is_valid());
        EXPECT_EQ(tc::heap_trim(0), 1);
        EXPECT_EQ(tc::heap_footprint(), before - big_unit);
        report = tarvik::container::detail::walk_heap();
        EXPECT_TRUE(report.ok()) << report.problem;
        EXPECT_EQ(report.segments, 1u);
        tc::heap_free(second);
    });
}

// Without any trim, a wholly free segment goes back once enough large
// chunks have been freed into the tree bins.
TEST(SystemMemory, WhollyFreeSegmentIsReleasedAfterManyLargeFrees) {
    HEAP_TEST_IN_FRESH_HEAP({
        use_big_regions();
        // Fill the first region up to a minimum chunk of top, so the region's
        // record goes right behind the top chunk.
        void* first = tc::heap_malloc(1);
        const std::size_t top = big_unit - top_reserve - min_chunk;
        void* filler = tc::heap_malloc(top - min_chunk - overhead);
        const region_fence fence(region_of_first_block(first), big_unit);
        // Pairs of a large block and a guard, all in later regions.
        constexpr int pairs = 4200;
        std::vector<void*> large(pairs);
        std::vector<void*> guards(pairs);
        for (int i = 0; i < pairs; ++i) {
            large[static_cast<std::size_t>(i)] = tc::heap_malloc(300);
            guards[static_cast<std::size_t>(i)] = tc::heap_malloc(100);
        }
        if (tarvik::container::detail::walk_heap().segments < 2)
            GTEST_SKIP() << "the system joined the regions";
        tc::heap_free(first);
        tc::heap_free(filler);  // the first segment is now one free chunk
        const std::size_t before = tc::heap_footprint();
        int frees = 0;
        for (void* p : large) {
            if (tc::heap_footprint() != before) break;
            tc::heap_free(p);  // between guards: into a tree bin
            ++frees;
        }
        EXPECT_EQ(tc::heap_footprint(), before - big_unit);
        // The countdown of 4095 large frees, give or take the frees above.
        EXPECT_GE(frees, 4000);
        EXPECT_LE(frees, 4100);
        EXPECT_TRUE(heap_is_valid());
        for (int i = frees; i < pairs; ++i) tc::heap_free(large[static_cast<std::size_t>(i)]);
        for (void* g : guards) tc::heap_free(g);
        EXPECT_TRUE(heap_is_valid());
    });
}

TEST(SystemMemory, TrimCannotCutTheTailOfASingleRegion) {
    HEAP_TEST_IN_FRESH_HEAP({
        void* p = tc::heap_malloc(3u << 20);
        const std::size_t footprint = tc::heap_footprint();
        tc::heap_free(p);  // the top now exceeds the trim threshold
        EXPECT_EQ(tc::heap_trim(0), 0);
        EXPECT_EQ(tc::heap_footprint(), footprint);
        EXPECT_EQ(tc::heap_trim(max_request), 0);
        EXPECT_TRUE(heap_is_valid());
    });
}

TEST(SystemMemory, FailedMappingFailsTheRequestAndChangesNothing) {
    HEAP_TEST_IN_FRESH_HEAP({
        platform::fail_next_memory_calls(platform::memory_call::map, ENOMEM, 2);
        EXPECT_EQ(tc::heap_malloc(16), nullptr);  // both tries fail
        EXPECT_EQ(tc::heap_footprint(), 0u);
        void* first = tc::heap_malloc(16);
        ASSERT_NE(first, nullptr);
        const std::size_t footprint = tc::heap_footprint();
        // heap_malloc tries twice, each time a direct region and then a segment.
        platform::fail_next_memory_calls(platform::memory_call::map, ENOMEM, 4);
        EXPECT_EQ(tc::heap_malloc(1u << 20), nullptr);
        EXPECT_EQ(tc::heap_footprint(), footprint);
        EXPECT_TRUE(heap_is_valid());
        platform::fail_next_memory_calls(platform::memory_call::map, ENOMEM, 1);
        void* fallback = tc::heap_malloc(1u << 20);  // the direct region fails, a segment serves
        ASSERT_NE(fallback, nullptr);
        EXPECT_EQ(tc::heap_size(fallback), tc::heap_chunksize(fallback) - overhead);
        EXPECT_TRUE(heap_is_valid());
        tc::heap_free(fallback);
        tc::heap_free(first);
    });
}

TEST(SystemMemory, FailedReleaseKeepsTheMemoryAccounted) {
    HEAP_TEST_IN_FRESH_HEAP({
        void* first = tc::heap_malloc(16);
        void* big = tc::heap_malloc(1u << 20);
        const std::size_t footprint = tc::heap_footprint();
        platform::fail_next_memory_calls(platform::memory_call::query, EINVAL, 1);
        tc::heap_free(big);  // the region stays with the process
        EXPECT_EQ(tc::heap_footprint(), footprint);
        EXPECT_TRUE(heap_is_valid());

        const region_fence fence(region_of_first_block(first), granularity);
        void* second = tc::heap_malloc(request_for_units(2));
        if (tarvik::container::detail::walk_heap().segments == 2) {
            tc::heap_free(first);
            const std::size_t before = tc::heap_footprint();
            platform::fail_next_memory_calls(platform::memory_call::unmap, EINVAL, 1);
            EXPECT_EQ(tc::heap_trim(0), 0);  // the free segment goes back into its bin
            EXPECT_EQ(tc::heap_footprint(), before);
            EXPECT_TRUE(heap_is_valid());
            EXPECT_EQ(tc::heap_trim(0), 1);
            EXPECT_TRUE(heap_is_valid());
        } else {
            tc::heap_free(first);
        }
        tc::heap_free(second);
    });
}

TEST(RegionLayer, ReleasesOnlyWholeRegions) {
    void* a = nullptr;
    ASSERT_EQ(platform::map_region(2 * granularity, false, &a), 0);
    platform::region_info info{};
    ASSERT_EQ(platform::query_region(a, &info), 0);
    EXPECT_EQ(info.base, a);
    EXPECT_EQ(info.size, 2 * granularity);
    EXPECT_TRUE(info.committed);
    char* inside = static_cast<char*>(a) + granularity;
    EXPECT_EQ(platform::query_region(inside, &info), ENOENT);
    EXPECT_EQ(platform::unmap_region(inside), EINVAL);
    EXPECT_EQ(platform::unmap_region(a), 0);
    EXPECT_EQ(platform::query_region(a, &info), ENOENT);
}

}  // namespace
