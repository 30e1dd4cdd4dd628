// Allocation, freeing, alignment and block sizes.
#include "heap_test_support.hpp"

namespace {

using namespace heap_test;

// Each row gives a request and its expected chunk size on each target; the usable size is the
// chunk less the overhead. On x86_64, a request of 100 plus 8 bytes of overhead is 108, rounded up
// to 112, and requests up to 24 get the 32-byte minimum chunk. On i386, 100 plus 4 is 104.
TEST(HeapMalloc, ChunkAndUsableSizesFollowTheRequest) {
    struct row {
        std::size_t request;
        std::size_t chunk_i386;
        std::size_t chunk_x86_64;
    };
    const row rows[] = {{0, 16, 32},     {1, 16, 32},     {11, 16, 32},       {12, 16, 32},
                        {13, 24, 32},    {20, 24, 32},    {21, 32, 32},       {100, 104, 112},
                        {244, 248, 256}, {245, 256, 256}, {1000, 1008, 1008}, {100000, 100008, 100016}};
    for (const row& r : rows) {
        void* p = tc::heap_malloc(r.request);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(is_aligned_to(p, alignment));
        const std::size_t chunk = is_i386 ? r.chunk_i386 : r.chunk_x86_64;
        EXPECT_EQ(tc::heap_chunksize(p), chunk) << "request " << r.request;
        EXPECT_EQ(tc::heap_size(p), chunk - overhead) << "request " << r.request;
        EXPECT_GE(tc::heap_size(p), r.request);
        // Every requested byte is written before the free, so the closing heap check runs over
        // blocks filled to their requested size.
        fill_pattern(p, r.request, 1);
        tc::heap_free(p);
    }
    EXPECT_TRUE(heap_is_valid());
}

TEST(HeapMalloc, ZeroGivesAMinimumBlock) {
    void* p = tc::heap_malloc(0);
    ASSERT_NE(p, nullptr);
    // The minimum chunk less the overhead: 16 - 4 on i386, 32 - 8 on x86_64.
    EXPECT_EQ(tc::heap_size(p), is_i386 ? 12u : 24u);
    tc::heap_free(p);
}

// All three requests must return null and leave the in-use counter where it was, including the
// all-ones size, where adding the overhead would go past the word's range.
TEST(HeapMalloc, RequestsAtTheLargestSizeFail) {
    const std::size_t before = tc::heap_in_use_memory();
    EXPECT_EQ(tc::heap_malloc(max_request), nullptr);
    EXPECT_EQ(tc::heap_malloc(max_request - 1), nullptr);  // no system grants this much
    EXPECT_EQ(tc::heap_malloc(~std::size_t{0}), nullptr);
    EXPECT_EQ(tc::heap_in_use_memory(), before);
    EXPECT_TRUE(heap_is_valid());
}

// The counter rises by the chunk size, not the request: 112 for 100 bytes on x86_64. Freeing null
// leaves it alone.
TEST(HeapMalloc, CounterFollowsChunkSizes) {
    const std::size_t before = tc::heap_in_use_memory();
    void* p = tc::heap_malloc(100);
    EXPECT_EQ(tc::heap_in_use_memory() - before, is_i386 ? 104u : 112u);
    tc::heap_free(nullptr);
    EXPECT_EQ(tc::heap_in_use_memory() - before, is_i386 ? 104u : 112u);
    tc::heap_free(p);
    EXPECT_EQ(tc::heap_in_use_memory(), before);
}

TEST(HeapFree, BothFreeNeighboursMergeIntoOneChunk) {
    // a and c are freed first, then b, so freeing b finds a free chunk on both sides and joins all
    // three. guard keeps c from bordering the top chunk. One request of the merged size less the
    // overhead then lands at a, and the unchanged footprint shows that no new system region served
    // it.
    HEAP_TEST_IN_FRESH_HEAP({
        void* a = tc::heap_malloc(300);
        void* b = tc::heap_malloc(40);
        void* c = tc::heap_malloc(500);
        void* guard = tc::heap_malloc(8);  // keeps c away from the top chunk
        const std::size_t merged = tc::heap_chunksize(a) + tc::heap_chunksize(b) + tc::heap_chunksize(c);
        tc::heap_free(a);
        tc::heap_free(c);
        tc::heap_free(b);
        EXPECT_TRUE(heap_is_valid());
        const std::size_t footprint = tc::heap_footprint();
        void* whole = tc::heap_malloc(merged - overhead);
        EXPECT_EQ(whole, a);
        EXPECT_EQ(tc::heap_chunksize(whole), merged);
        EXPECT_EQ(tc::heap_footprint(), footprint);
        tc::heap_free(whole);
        tc::heap_free(guard);
        EXPECT_TRUE(heap_is_valid());
    });
}

TEST(HeapMalloc, SplitRemainderBecomesTheDesignatedVictim) {
    // On x86_64 the 64-byte chunk splits into a 32-byte minimum chunk and a 32-byte remainder; on
    // i386 it splits into 16 and 48. The second request is expected right after the first, carved
    // from that remainder.
    HEAP_TEST_IN_FRESH_HEAP({
        // One free 64-byte chunk in its small bin and no designated victim.
        void* x = tc::heap_malloc(64 - overhead);
        void* guard = tc::heap_malloc(8);
        ASSERT_EQ(tc::heap_chunksize(x), 64u);
        tc::heap_free(x);
        void* first = tc::heap_malloc(10);
        EXPECT_EQ(first, x);
        EXPECT_EQ(tc::heap_chunksize(first), min_chunk);
        // The remainder serves the next small request no exact bin serves.
        void* second = tc::heap_malloc(10);
        EXPECT_EQ(static_cast<char*>(second), static_cast<char*>(x) + min_chunk);
        EXPECT_TRUE(heap_is_valid());
        tc::heap_free(first);
        tc::heap_free(second);
        tc::heap_free(guard);
        EXPECT_TRUE(heap_is_valid());
    });
}

// guard sits between a and the top chunk, so the freed chunk does not merge into top, and the same
// request gets it back.
TEST(HeapMalloc, FreedChunkIsReusedByTheSameSize) {
    void* a = tc::heap_malloc(200);
    void* guard = tc::heap_malloc(8);
    tc::heap_free(a);
    void* b = tc::heap_malloc(200);
    EXPECT_EQ(a, b);
    tc::heap_free(b);
    tc::heap_free(guard);
}

// Alignments that are not powers of two round up: 48 becomes 64 and 17 becomes 32. A request of
// zero bytes still gets an aligned block.
TEST(HeapMemalign, AlignsToTheNextPowerOfTwo) {
    struct row {
        std::size_t bytes, alignment, expected;
    };
    const row rows[] = {{100, 64, 64}, {100, 48, 64}, {1, 4096, 4096},       {5000, 256, 256},
                        {0, 32, 32},   {100, 17, 32}, {300000, 65536, 65536}};
    for (const row& r : rows) {
        void* p = tc::heap_memalign(r.bytes, r.alignment);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(is_aligned_to(p, r.expected)) << r.bytes << " aligned to " << r.alignment;
        EXPECT_GE(tc::heap_size(p), r.bytes);
        fill_pattern(p, r.bytes, 3);
        EXPECT_TRUE(heap_is_valid());
        tc::heap_free(p);
    }
    EXPECT_TRUE(heap_is_valid());
}

// An alignment of 4 asks for nothing beyond the allocator's own alignment, so the chunk equals
// chunk_for(100).
TEST(HeapMemalign, SmallAlignmentIsAnOrdinaryAllocation) {
    void* p = tc::heap_memalign(100, 4);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(tc::heap_chunksize(p), chunk_for(100));
    tc::heap_free(p);
}

// The counter grows by exactly the returned chunk's size, and the failing calls below must leave
// it unchanged.
TEST(HeapMemalign, CountsTheResultAndRejectsImpossibleSizes) {
    const std::size_t before = tc::heap_in_use_memory();
    void* p = tc::heap_memalign(100, 128);
    EXPECT_EQ(tc::heap_in_use_memory() - before, tc::heap_chunksize(p));
    tc::heap_free(p);
    EXPECT_EQ(tc::heap_in_use_memory(), before);
    // Close to the largest request, the extra room needed for alignment cannot fit, so null is
    // expected.
    EXPECT_EQ(tc::heap_memalign(max_request - 64, 64), nullptr);
    // No power of two lies above half the address space.
    EXPECT_EQ(tc::heap_memalign(16, (~std::size_t{0} >> 1) + 2), nullptr);
    EXPECT_EQ(tc::heap_in_use_memory(), before);
}

}  // namespace
