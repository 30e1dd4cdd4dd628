// Where Linux places the allocator's regions, and what the allocator makes
// of it: mappings go top-down, so a growing heap usually extends its segment
// downward; upward growth is arranged with a scratch mapping.
#include <sys/mman.h>

#include "../big_regions.hpp"
#include "../heap_test_support.hpp"

namespace {

using namespace heap_test;

// Linux places a new mapping right below the previous one, so a heap that
// needs more room usually grows downward: the new region joins the segment
// above it and the request takes the region's start.
TEST(SystemMemory, RegionBelowASegmentIsPrepended) {
    for (bool heap_emptied : {false, true}) {
        HEAP_TEST_IN_FRESH_HEAP({
            use_big_regions();
            void* first = tc::heap_malloc(16);
            const char* old_base = static_cast<char*>(first) - 2 * word;
            if (heap_emptied) tc::heap_free(first);  // the old first chunk is then the top chunk
            const std::size_t before = tc::heap_footprint();
            // Three units: mappings of whole multiples of 2 MiB may be moved to a
            // 2 MiB boundary by the kernel instead of right below the last one.
            const std::size_t n = request_for_units(3);
            void* p = tc::heap_malloc(n);
            ASSERT_NE(p, nullptr);
            const std::size_t region = tc::heap_footprint() - before;
            ASSERT_EQ(region, 3 * big_unit);
            const char* new_base = static_cast<char*>(p) - 2 * word;
            if (new_base + region != old_base) GTEST_SKIP() << "the system placed the region elsewhere";
            const auto report = tarvik::container::detail::walk_heap();
            EXPECT_TRUE(report.ok()) << report.problem;
            EXPECT_EQ(report.segments, 1u);
            fill_pattern(p, n, 4);
            // The rest of the new region is free and usable.
            void* q = tc::heap_malloc(big_unit / 8);
            EXPECT_TRUE(heap_is_valid());
            tc::heap_free(p);
            tc::heap_free(q);
            if (!heap_emptied) tc::heap_free(first);
            EXPECT_TRUE(heap_is_valid());
        });
    }
}

// The system rarely maps upward, so the test leaves a hole of exactly one
// region size right above the heap's first region and lets the next region
// fall into it: the top segment then grows upward.
TEST(SystemMemory, RegionAboveTheTopSegmentIsAppended) {
    HEAP_TEST_IN_FRESH_HEAP({
        // Half units keep every mapping here below 2 MiB, where the kernel
        // places mappings right below each other.
        const std::size_t unit = big_unit / 2;
        ASSERT_EQ(tc::heap_mallopt(tc::option_granularity, static_cast<int>(unit)), 1);
        ASSERT_EQ(tc::heap_mallopt(tc::option_direct_threshold, -1), 1);
        // A scratch mapping of three units: its upper two stay as a blocker
        // while the heap's first region is placed right below them, then
        // leave a hole of exactly one two-unit region above it.
        char* scratch =
            static_cast<char*>(::mmap(nullptr, 3 * unit, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(scratch, MAP_FAILED);
        ::munmap(scratch, unit);
        void* first = tc::heap_malloc(16);
        char* first_base = static_cast<char*>(first) - 2 * word;
        ::munmap(scratch + unit, 2 * unit);
        if (first_base + unit != scratch + unit)
            GTEST_SKIP() << "the system placed the first region elsewhere";
        const std::size_t before = tc::heap_footprint();
        void* p = tc::heap_malloc(2 * unit - region_headroom - 4 * alignment);  // does not fit the top
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(tc::heap_footprint() - before, 2 * unit);
        const auto report = tarvik::container::detail::walk_heap();
        ASSERT_TRUE(report.ok()) << report.problem;
        if (report.segments != 1) GTEST_SKIP() << "the system placed the second region elsewhere";
        // Appended: the block starts in the old top, inside the first region.
        EXPECT_LT(static_cast<char*>(p), first_base + unit);
        fill_pattern(p, tc::heap_size(p), 8);
        tc::heap_free(p);
        tc::heap_free(first);
        EXPECT_TRUE(heap_is_valid());
        // The appended region is a whole region at the top segment's end:
        // trimming gives it back and the top chunk ends where it did before.
        EXPECT_EQ(tc::heap_trim(0), 1);
        EXPECT_EQ(tc::heap_footprint(), before);
        EXPECT_TRUE(heap_is_valid());
        void* again = tc::heap_malloc(unit / 2);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(tc::heap_footprint(), before);
        tc::heap_free(again);
        EXPECT_TRUE(heap_is_valid());
    });
}

}  // namespace
