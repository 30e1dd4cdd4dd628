// The allocation command, in-place growth forward and backward, heap_grow
// and heap_shrink.
#include "heap_test_support.hpp"

namespace {

using namespace heap_test;

TEST(AllocationCommand, LimitAbovePreferredFails) {
    std::size_t received = 99;
    const tc::command_ret r = tc::heap_allocation_command(tc::command_new, 1, 200, 100, &received, nullptr);
    EXPECT_EQ(r.block, nullptr);
    EXPECT_EQ(r.expanded, 0);
    EXPECT_EQ(received, 0u);
}

TEST(AllocationCommand, GrowsForwardIntoFollowingFreeSpaceOrAllocatesNew) {
    HEAP_TEST_IN_FRESH_HEAP({
        void* a = tc::heap_malloc(100);
        void* b = tc::heap_malloc(400);
        void* guard = tc::heap_malloc(8);
        tc::heap_free(b);
        const std::size_t before = tc::heap_in_use_memory();

        std::size_t received = 0;
        tc::command_ret r = tc::heap_allocation_command(tc::command_new, 1, 300, 300, &received, a);
        EXPECT_NE(r.block, a);  // only command_new: a new block
        EXPECT_EQ(r.expanded, 0);
        EXPECT_GE(received, 300u);
        tc::heap_free(r.block);

        fill_pattern(a, 100, 5);
        r = tc::heap_allocation_command(tc::command_grow_forward | tc::command_new, 1, 300, 400, &received,
                                        a);
        EXPECT_EQ(r.block, a);
        EXPECT_EQ(r.expanded, 1);
        EXPECT_GE(received, 400u);
        EXPECT_EQ(received, tc::heap_size(a));
        EXPECT_TRUE(check_pattern(a, 100, 5));
        EXPECT_EQ(tc::heap_in_use_memory() - before, tc::heap_chunksize(a) - chunk_for(100));
        EXPECT_TRUE(heap_is_valid());
        tc::heap_free(a);
        tc::heap_free(guard);
        EXPECT_TRUE(heap_is_valid());
    });
}

// Backward growth prepends whole objects and keeps the block aligned: a
// multiple of lcm(object size, alignment) bytes.
TEST(AllocationCommand, GrowsBackwardByWholeObjects) {
    struct row {
        std::size_t object_size;
        std::size_t step;  // lcm(object size, chunk alignment)
    };
    const row rows[] = {{12, is_i386 ? 24u : 48u}, {16, 16},           {1, alignment},
                        {24, is_i386 ? 24u : 48u}, {7, 7 * alignment}, {40, is_i386 ? 40u : 80u}};
    for (const row& r : rows) {
        HEAP_TEST_IN_FRESH_HEAP({
            void* before_block = tc::heap_malloc(2000);
            void* a = tc::heap_malloc(100);
            void* guard = tc::heap_malloc(8);
            tc::heap_free(before_block);
            fill_pattern(a, 100, 6);
            const std::size_t counter = tc::heap_in_use_memory();
            const std::size_t limit = (tc::heap_size(a) / r.object_size + 3) * r.object_size;
            std::size_t received = 0;
            const tc::command_ret got = tc::heap_allocation_command(tc::command_grow_backward, r.object_size,
                                                                    limit, limit, &received, a);
            ASSERT_NE(got.block, nullptr) << "object size " << r.object_size;
            EXPECT_EQ(got.expanded, 1);
            const std::size_t prepended =
                static_cast<std::size_t>(static_cast<char*>(a) - static_cast<char*>(got.block));
            EXPECT_GT(prepended, 0u);
            EXPECT_EQ(prepended % r.step, 0u) << "object size " << r.object_size;
            EXPECT_GE(received, limit);
            EXPECT_EQ(received, tc::heap_size(got.block));
            EXPECT_TRUE(is_aligned_to(got.block, alignment));
            EXPECT_TRUE(check_pattern(a, 100, 6));  // the old bytes stay in place
            EXPECT_EQ(tc::heap_in_use_memory() - counter, prepended);
            EXPECT_TRUE(heap_is_valid());
            tc::heap_free(got.block);
            tc::heap_free(guard);
            EXPECT_TRUE(heap_is_valid());
        });
    }
}

TEST(AllocationCommand, BackwardGrowthTakesAWholeSmallPrecedingChunk) {
    HEAP_TEST_IN_FRESH_HEAP({
        void* small = tc::heap_malloc(1);  // a minimum chunk
        void* a = tc::heap_malloc(64);
        void* guard = tc::heap_malloc(8);
        tc::heap_free(small);
        std::size_t received = 0;
        const std::size_t limit = tc::heap_size(a) + 1;  // one alignment step more
        const tc::command_ret got =
            tc::heap_allocation_command(tc::command_grow_backward, 1, limit, limit, &received, a);
        // Splitting would leave less than a minimum chunk: all of it is taken.
        ASSERT_EQ(got.block, small);
        EXPECT_EQ(got.expanded, 1);
        EXPECT_EQ(tc::heap_chunksize(got.block), min_chunk + chunk_for(64));
        EXPECT_EQ(received, tc::heap_size(got.block));
        EXPECT_TRUE(heap_is_valid());
        tc::heap_free(got.block);
        tc::heap_free(guard);
        EXPECT_TRUE(heap_is_valid());
    });
}

TEST(AllocationCommand, BackwardGrowthSplitsThePrecedingDesignatedVictim) {
    HEAP_TEST_IN_FRESH_HEAP({
        void* victim_source = tc::heap_malloc(200);
        void* a = tc::heap_malloc(100);
        void* guard = tc::heap_malloc(8);
        tc::heap_free(victim_source);      // a small-bin chunk right below a
        void* head = tc::heap_malloc(16);  // splits it: the rest, below a, is the designated victim
        ASSERT_EQ(head, victim_source);
        const std::size_t victim = chunk_for(200) - chunk_for(16);
        const std::size_t limit = tc::heap_size(a) + 4 * alignment;
        std::size_t received = 0;
        const tc::command_ret got =
            tc::heap_allocation_command(tc::command_grow_backward, 1, limit, limit, &received, a);
        ASSERT_EQ(static_cast<char*>(a) - static_cast<char*>(got.block),
                  static_cast<std::ptrdiff_t>(4 * alignment));
        EXPECT_EQ(got.expanded, 1);
        // The shortened victim keeps a head and footer that say its new size,
        // so it still serves a request of exactly that size in place.
        EXPECT_TRUE(heap_is_valid());
        void* rest = tc::heap_malloc(victim - 4 * alignment - overhead);
        EXPECT_EQ(static_cast<char*>(rest), static_cast<char*>(head) + chunk_for(16));
        EXPECT_TRUE(heap_is_valid());
        for (void* p : {head, got.block, guard, rest}) tc::heap_free(p);
        EXPECT_TRUE(heap_is_valid());
    });
}

TEST(HeapShrink, FindsOutOrCommits) {
    void* p = tc::heap_malloc(100);
    const std::size_t counter = tc::heap_in_use_memory();
    std::size_t received = 0;
    EXPECT_EQ(tc::heap_shrink(p, 10, 100, &received, 0), 1);
    EXPECT_EQ(received, min_chunk - overhead);  // 12 on i386
    EXPECT_EQ(tc::heap_chunksize(p), chunk_for(100));
    EXPECT_EQ(tc::heap_shrink(p, 10, 100, &received, 1), 1);
    EXPECT_EQ(tc::heap_chunksize(p), min_chunk);  // 16 on i386
    EXPECT_EQ(counter - tc::heap_in_use_memory(), chunk_for(100) - min_chunk);
    EXPECT_EQ(tc::heap_shrink(p, 10, 100, &received, 1), 0);  // nothing left to cut
    EXPECT_EQ(received, min_chunk - overhead);
    EXPECT_EQ(tc::heap_shrink(p, 50, 10, &received, 1), 0);  // min above max
    EXPECT_EQ(tc::heap_shrink(p, max_request, max_request, &received, 1), 0);
    EXPECT_TRUE(heap_is_valid());
    tc::heap_free(p);
}

// In a fresh heap, so that no top chunk left by earlier tests serves the
// request instead of a region of its own.
TEST(HeapShrink, DirectlyMappedBlockCannotShrink) {
    HEAP_TEST_IN_FRESH_HEAP({
        void* first = tc::heap_malloc(16);
        void* p = tc::heap_malloc(300 * 1024);
        ASSERT_EQ(tc::heap_size(p), tc::heap_chunksize(p) - direct_overhead);
        std::size_t received = 0;
        EXPECT_EQ(tc::heap_shrink(p, 100, 1000, &received, 1), 0);
        EXPECT_EQ(received, tc::heap_chunksize(p) - direct_overhead);
        // The command form: shrink between preferred (minimum) and limit (maximum).
        EXPECT_EQ(tc::heap_allocation_command(tc::command_shrink, 1, 1000, 100, &received, p).block, nullptr);
        tc::heap_free(p);
        tc::heap_free(first);
    });
}

TEST(AllocationCommand, TryShrinkLeavesTheBlockAlone) {
    void* p = tc::heap_malloc(1000);
    std::size_t received = 0;
    const tc::command_ret r = tc::heap_allocation_command(tc::command_try_shrink, 1, 1000, 100, &received, p);
    EXPECT_EQ(r.block, p);
    EXPECT_EQ(r.expanded, 0);
    EXPECT_EQ(received, chunk_for(100) - overhead);
    EXPECT_EQ(tc::heap_chunksize(p), chunk_for(1000));
    const tc::command_ret s = tc::heap_allocation_command(tc::command_shrink, 1, 1000, 100, &received, p);
    EXPECT_EQ(s.block, p);
    EXPECT_EQ(tc::heap_chunksize(p), chunk_for(100));
    tc::heap_free(p);
}

TEST(HeapGrow, SucceedsInPlaceOrCutsBackToTheMaximum) {
    void* p = tc::heap_malloc(1000);
    std::size_t received = 0;
    EXPECT_EQ(tc::heap_grow(p, 10, 2000, &received), 1);  // already large enough
    EXPECT_EQ(tc::heap_chunksize(p), chunk_for(1000));
    EXPECT_EQ(tc::heap_grow(p, 10, 100, &received), 1);  // longer than the maximum: cut back
    EXPECT_EQ(tc::heap_chunksize(p), chunk_for(100));
    EXPECT_EQ(received, chunk_for(100) - overhead);
    EXPECT_TRUE(heap_is_valid());
    tc::heap_free(p);
}

TEST(HeapGrow, GrowsIntoTheTopChunkAndFailsWhenBlocked) {
    HEAP_TEST_IN_FRESH_HEAP({
        void* p = tc::heap_malloc(100);  // followed by the top chunk
        const std::size_t counter = tc::heap_in_use_memory();
        std::size_t received = 0;
        EXPECT_EQ(tc::heap_grow(p, 5000, 6000, &received), 1);
        EXPECT_EQ(received, tc::heap_size(p));
        EXPECT_GE(received, 6000u);
        EXPECT_EQ(tc::heap_in_use_memory() - counter, tc::heap_chunksize(p) - chunk_for(100));
        void* blocker = tc::heap_malloc(8);
        received = 7;
        EXPECT_EQ(tc::heap_grow(p, 20000, 20000, &received), 0);
        EXPECT_EQ(received, 7u);
        EXPECT_TRUE(heap_is_valid());
        tc::heap_free(blocker);
        tc::heap_free(p);
    });
}

TEST(HeapAlloc, FallsBackToTheMinimum) {
    HEAP_TEST_IN_FRESH_HEAP({
        void* first = tc::heap_malloc(16);
        std::size_t received = 0;
        ASSERT_EQ(tc::heap_mallopt(tc::option_direct_threshold, -1), 1);
        // The preferred size cannot be had; the minimum can.
        void* p = tc::heap_alloc(1000, max_request - 1, &received);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(received, chunk_for(1000) - overhead);
        EXPECT_EQ(tc::heap_alloc(2000, 1000, &received), nullptr);
        tc::heap_free(p);
        tc::heap_free(first);
    });
}

}  // namespace

namespace {

using namespace heap_test;

// No size lies between a minimum above the maximum: rejected, as
// heap_shrink rejects it, with nothing changed.
TEST(HeapGrow, MinimumAboveMaximumIsRejected) {
    void* p = tc::heap_malloc(1000);
    const std::size_t size = tc::heap_size(p);
    const std::size_t counter = tc::heap_in_use_memory();
    std::size_t received = 7;
    EXPECT_EQ(tc::heap_grow(p, 200, 100, &received), 0);
    EXPECT_EQ(tc::heap_grow(p, 2000, 1000, &received), 0);
    EXPECT_EQ(received, 7u);
    EXPECT_EQ(tc::heap_size(p), size);
    EXPECT_EQ(tc::heap_in_use_memory(), counter);
    EXPECT_EQ(tc::heap_shrink(p, 200, 100, &received, 1), 0);
    EXPECT_TRUE(heap_is_valid());
    tc::heap_free(p);
}

// A caller that does not want the received size passes null.
TEST(HeapAlloc, AcceptsANullReceivedSize) {
    void* p = tc::heap_alloc(100, 200, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(tc::heap_size(p), 200u);
    EXPECT_EQ(tc::heap_shrink(p, 100, 100, nullptr, 1), 1);
    EXPECT_EQ(tc::heap_chunksize(p), chunk_for(100));
    EXPECT_EQ(tc::heap_grow(p, 50, 64, nullptr), 1);  // already large enough
    void* q = tc::heap_allocation_command(tc::command_new, 1, 16, 24, nullptr, nullptr).block;
    EXPECT_NE(q, nullptr);
    tc::heap_free(q);
    EXPECT_TRUE(heap_is_valid());
    tc::heap_free(p);
}

TEST(AllocationCommand, ShrinkingNothingFails) {
    std::size_t received = 5;
    const tc::command_ret r = tc::heap_allocation_command(tc::command_shrink, 1, 100, 10, &received, nullptr);
    EXPECT_EQ(r.block, nullptr);
    EXPECT_EQ(r.expanded, 0);
}

// A directly mapped block's previous-size word is its offset in its region:
// an aligned one has a large offset, which must not pass for a free chunk.
// In a fresh heap, so that no top chunk left by earlier tests serves the
// request instead of a region of its own.
TEST(AllocationCommand, DirectlyMappedBlockNeverGrowsBackward) {
    HEAP_TEST_IN_FRESH_HEAP({
        void* first = tc::heap_malloc(16);
        void* p = tc::heap_memalign(300 * 1024, 4096);
        ASSERT_EQ(tc::heap_size(p), tc::heap_chunksize(p) - direct_overhead);
        const std::size_t want = tc::heap_size(p) + 1;  // well within the offset
        std::size_t received = 0;
        const tc::command_ret r =
            tc::heap_allocation_command(tc::command_grow_backward, 1, want, want, &received, p);
        EXPECT_EQ(r.block, nullptr);
        EXPECT_TRUE(heap_is_valid());
        tc::heap_free(p);
        tc::heap_free(first);
    });
}

}  // namespace

namespace {

using namespace heap_test;

// A target that is no whole number of objects still prepends whole,
// aligned steps.
TEST(AllocationCommand, BackwardGrowthToAnUnevenTargetStaysAligned) {
    HEAP_TEST_IN_FRESH_HEAP({
        void* before_block = tc::heap_malloc(2000);
        void* a = tc::heap_malloc(100);
        void* guard = tc::heap_malloc(8);
        tc::heap_free(before_block);
        const std::size_t target = tc::heap_size(a) + 13;  // 12-byte objects: not a multiple
        std::size_t received = 0;
        const tc::command_ret r =
            tc::heap_allocation_command(tc::command_grow_backward, 12, target, target, &received, a);
        ASSERT_NE(r.block, nullptr);
        EXPECT_TRUE(is_aligned_to(r.block, alignment));
        const std::size_t prepended =
            static_cast<std::size_t>(static_cast<char*>(a) - static_cast<char*>(r.block));
        EXPECT_EQ(prepended % (is_i386 ? 24u : 48u), 0u);
        EXPECT_GE(received, target);
        EXPECT_TRUE(heap_is_valid());
        tc::heap_free(r.block);
        tc::heap_free(guard);
    });
}

}  // namespace

namespace {

using namespace heap_test;

// Object size 0 prepends nothing: the failure result, the block unchanged.
TEST(AllocationCommand, BackwardGrowthByObjectsOfSizeZeroFails) {
    HEAP_TEST_IN_FRESH_HEAP({
        void* before_block = tc::heap_malloc(2000);
        void* a = tc::heap_malloc(100);
        void* guard = tc::heap_malloc(8);
        tc::heap_free(before_block);
        const std::size_t size = tc::heap_size(a);
        const std::size_t target = size + 64;
        std::size_t received = 0;
        const tc::command_ret r =
            tc::heap_allocation_command(tc::command_grow_backward, 0, target, target, &received, a);
        EXPECT_EQ(r.block, nullptr);
        EXPECT_EQ(r.expanded, 0);
        EXPECT_EQ(tc::heap_size(a), size);
        EXPECT_TRUE(heap_is_valid());
        tc::heap_free(a);
        tc::heap_free(guard);
    });
}

}  // namespace
