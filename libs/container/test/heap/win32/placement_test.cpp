// Where Windows places the allocator's regions, and what the allocator makes
// of it: a new region goes into the lowest free space that takes it, so a
// growing heap usually extends its segment upward; downward growth is
// arranged by keeping the space below the first region reserved until the
// heap needs more.
#include "../address_space.hpp"
#include "../big_regions.hpp"
#include "../heap_test_support.hpp"

namespace {

using namespace heap_test;

// Makes the lowest free space that takes a region of `unit` bytes the start
// of a free range of `total` bytes, and returns that start (null when the
// system has no such range). A scratch reservation of `total` bytes finds
// the range; every lower hole that could take `unit` bytes is filled with
// reservations that stay for the rest of the process (each test runs in a
// process of its own).
char* clear_the_way(std::size_t total, std::size_t unit) {
    char* room = static_cast<char*>(reserve_anywhere(total));
    if (room == nullptr) return nullptr;
    for (;;) {
        void* filler = reserve_anywhere(unit);
        if (filler == nullptr) break;
        if (filler > room) {
            release_reservation(filler, unit);
            break;
        }
    }
    release_reservation(room, total);
    return room;
}

TEST(SystemMemory, RegionBelowASegmentIsPrepended) {
    for (bool heap_emptied : {false, true}) {
        HEAP_TEST_IN_FRESH_HEAP({
            use_big_regions();
            char* room = clear_the_way(4 * big_unit, big_unit);
            ASSERT_NE(room, nullptr);
            // Three units stay reserved while the first region takes the fourth.
            void* below = reserve_at(room, 3 * big_unit);
            ASSERT_NE(below, nullptr);
            void* first = tc::heap_malloc(16);
            const char* old_base = region_of_first_block(first);
            release_reservation(below, 3 * big_unit);
            ASSERT_EQ(old_base, room + 3 * big_unit) << "the first region goes into the lowest free space";
            if (heap_emptied) tc::heap_free(first);  // the old first chunk is then the top chunk
            const std::size_t before = tc::heap_footprint();
            const std::size_t n = request_for_units(3);
            void* p = tc::heap_malloc(n);
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(tc::heap_footprint() - before, 3 * big_unit);
            ASSERT_EQ(region_of_first_block(p), room) << "the new region goes into the space below";
            const auto report = tarvik::container::detail::walk_heap();
            EXPECT_TRUE(report.ok()) << report.problem;
            EXPECT_EQ(report.segments, 1u);
            fill_pattern(p, n, 4);
            // The rest of the new region joined the old first chunk and is usable.
            void* q = tc::heap_malloc(big_unit / 8);
            ASSERT_NE(q, nullptr);
            EXPECT_GT(static_cast<char*>(q), static_cast<char*>(p));
            EXPECT_EQ(tc::heap_footprint() - before, 3 * big_unit);
            EXPECT_TRUE(heap_is_valid());
            tc::heap_free(p);
            tc::heap_free(q);
            if (!heap_emptied) tc::heap_free(first);
            EXPECT_TRUE(heap_is_valid());
        });
    }
}

TEST(SystemMemory, RegionAboveTheTopSegmentIsAppended) {
    HEAP_TEST_IN_FRESH_HEAP({
        use_big_regions();
        // Three units of top would pass the trim threshold when freed; the
        // trim below is to be the explicit one.
        ASSERT_EQ(tc::heap_mallopt(tc::option_trim_threshold, -1), 1);
        char* room = clear_the_way(3 * big_unit, big_unit);
        ASSERT_NE(room, nullptr);
        void* first = tc::heap_malloc(16);
        char* first_base = region_of_first_block(first);
        ASSERT_EQ(first_base, room) << "the first region goes into the lowest free space";
        const std::size_t before = tc::heap_footprint();
        void* p = tc::heap_malloc(request_for_units(2));  // does not fit the top
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(tc::heap_footprint() - before, 2 * big_unit);
        const auto report = tarvik::container::detail::walk_heap();
        ASSERT_TRUE(report.ok()) << report.problem;
        ASSERT_EQ(report.segments, 1u) << "the second region goes right above the first";
        // Appended: the block starts in the old top, inside the first region.
        EXPECT_LT(static_cast<char*>(p), first_base + big_unit);
        fill_pattern(p, tc::heap_size(p), 8);
        tc::heap_free(p);
        tc::heap_free(first);
        EXPECT_TRUE(heap_is_valid());
        // The appended region is a whole region at the top segment's end:
        // trimming gives it back and the top chunk ends where it did before.
        EXPECT_EQ(tc::heap_trim(0), 1);
        EXPECT_EQ(tc::heap_footprint(), before);
        EXPECT_TRUE(heap_is_valid());
        void* again = tc::heap_malloc(big_unit / 2);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(tc::heap_footprint(), before);
        tc::heap_free(again);
        EXPECT_TRUE(heap_is_valid());
    });
}

}  // namespace
