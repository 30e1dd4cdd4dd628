// Behaviour shared by both pool resources, run against each.
#include <tarvik/container/pmr/synchronized_pool_resource.hpp>
#include <tarvik/container/pmr/unsynchronized_pool_resource.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <set>
#include <vector>

#include "recording_resource.hpp"

namespace {

using namespace pmr_test;

// Layout figures, derived from the word size as the engine derives them.
constexpr std::size_t chunk_header = 2 * word;      // previous chunk, total size
// A 5000-byte oversized request costs 5000 + oversized_header upstream, 5032 on x86-64.
constexpr std::size_t oversized_header = 4 * word;  // next, previous, total size, offset
// The pool array is one such record per pool: 9 × 24 = 216 on x86-64.
constexpr std::size_t pool_record = 3 * word;       // chunks, free list, next blocks per chunk
// Pool i holds blocks of smallest_block << i.
constexpr std::size_t smallest_block = max_align;   // 8 on i386, 16 on x86-64
// Pools reach 4096: 8 << 9 needs indices 0 to 9 on i386, and 16 << 8 needs 0 to 8 on x86-64.
constexpr std::size_t default_pools = sizeof(void*) == 4 ? 10 : 9;  // up to 4096
constexpr std::size_t size_max = ~std::size_t{0};
// The literal 32-bit figures, and what they become with 8-byte words.
static_assert(sizeof(void*) != 4 || (default_pools * pool_record == 120 && oversized_header == 16 &&
                                     chunk_header == 8 && smallest_block == 8));
// These figures hold only on 32- and 64-bit builds; the asserts fail anywhere else.
static_assert(sizeof(void*) != 8 || (default_pools * pool_record == 216 && oversized_header == 32 &&
                                     chunk_header == 16 && smallest_block == 16));

template <class Resource>
class PoolResource : public ::testing::Test {};
using pool_types = ::testing::Types<pmr::unsynchronized_pool_resource, pmr::synchronized_pool_resource>;
// Each TYPED_TEST below runs once for the unsynchronized resource and once for the synchronized
// one.
TYPED_TEST_SUITE(PoolResource, pool_types);

TYPED_TEST(PoolResource, OptionsAreNormalised) {
    struct options_case {
        pmr::pool_options given;
        pmr::pool_options expected;
    };
    // 0 blocks becomes 32 and more than 32 is clamped to 32. Largest 0 gives 4096 and above 4096
    // is clamped to it. A size below smallest_block is raised to it, and other sizes round up to a
    // power of two: 600 becomes 1024, smallest_block + 1 becomes 2 * smallest_block.
    const options_case cases[] = {
        {{0, 0}, {32, 4096}},  {{100, 5000}, {32, 4096}}, {{5, 3}, {5, smallest_block}},
        {{1, 600}, {1, 1024}}, {{32, 4096}, {32, 4096}},  {{7, smallest_block + 1}, {7, 2 * smallest_block}},
    };
    for (const options_case& c : cases) {
        TypeParam r(c.given, pmr::null_memory_resource());
        EXPECT_EQ(r.options().max_blocks_per_chunk, c.expected.max_blocks_per_chunk);
        EXPECT_EQ(r.options().largest_required_pool_block, c.expected.largest_required_pool_block);
    }
    TypeParam plain(pmr::null_memory_resource());
    EXPECT_EQ(plain.options().max_blocks_per_chunk, 32u);
    EXPECT_EQ(plain.upstream_resource(), pmr::null_memory_resource());
}

TYPED_TEST(PoolResource, IndexCountAndBlockSizes) {
    TypeParam r(pmr::null_memory_resource());
    EXPECT_EQ(r.pool_count(), default_pools);
    struct index_case {
        std::size_t bytes;
        std::size_t index;
    };
    // 24 lands in the 32-byte pool: index 2 on i386 (8, 16, 32) and index 1 on x86-64 (16, 32).
    // Sizes above 4096, up to size_max, map to default_pools, meaning the request is oversized.
    const index_case cases[] = {
        {0, 0},
        {smallest_block, 0},
        {smallest_block + 1, 1},
        {2 * smallest_block, 1},
        {24, sizeof(void*) == 4 ? 2u : 1u},
        {2048, default_pools - 2},
        {2049, default_pools - 1},
        {4096, default_pools - 1},
        {4097, default_pools},
        {size_max, default_pools},
    };
    for (const index_case& c : cases) EXPECT_EQ(r.pool_index(c.bytes), c.index) << c.bytes;
    for (std::size_t i = 0; i < default_pools; ++i) {
        EXPECT_EQ(TypeParam::pool_block(i), smallest_block << i);
        // Mapping a pool's own block size back through pool_index must reach a pool whose blocks
        // are at least that large.
        EXPECT_GE(TypeParam::pool_block(r.pool_index(TypeParam::pool_block(i))), TypeParam::pool_block(i));
    }
    // 8 << 10 and 16 << 9 are both 8192, one past the last default pool.
    EXPECT_EQ(TypeParam::pool_block(default_pools), 8192u) << "not range-checked";
    // Far out of range the size has been shifted out entirely.
    constexpr std::size_t width = 8 * sizeof(std::size_t);
    // Shifting smallest_block (8 or 16) left by width - 1 or more leaves no set bit in size_t, so
    // the result is 0.
    for (std::size_t i : {width - 1, width, width + 1, 2 * width, size_max}) {
        EXPECT_EQ(TypeParam::pool_block(i), 0u) << i;
    }
}

TYPED_TEST(PoolResource, FirstAllocationObtainsThePoolArrayThenAOneBlockChunk) {
    recording_resource upstream;
    TypeParam r(&upstream);
    // Before any allocation there are no pools, so the queries return the neutral values 1 and 0.
    EXPECT_EQ(r.pool_next_blocks_per_chunk(0), 1u) << "no pools yet";
    EXPECT_EQ(r.pool_cached_blocks(0), 0u);
    EXPECT_TRUE(upstream.calls().empty()) << "construction obtains nothing";

    void* p = r.allocate(smallest_block, 8);
    const std::vector<call> got = upstream.allocations();
    ASSERT_EQ(got.size(), 2u);
    // The pool array is obtained lazily by the first allocation, then a chunk of one block with
    // its header.
    EXPECT_EQ(got[0].bytes, default_pools * pool_record);  // 120 on i386, 216 on x86-64
    EXPECT_EQ(got[1].bytes, smallest_block + chunk_header);
    EXPECT_EQ(got[0].alignment, max_align);
    EXPECT_EQ(got[1].alignment, max_align);
    EXPECT_EQ(p, static_cast<char*>(got[1].pointer) + chunk_header);
    EXPECT_EQ(r.pool_next_blocks_per_chunk(0), 2u);
    EXPECT_EQ(r.pool_count(), default_pools);
}

TYPED_TEST(PoolResource, ChunksDoubleUpToTheLimit) {
    struct limit_case {
        std::size_t max_blocks;
        std::vector<std::size_t> blocks_per_chunk;
    };
    const limit_case cases[] = {
        {0, {1, 2, 4, 8, 16, 32, 32, 32}},
        {1, {1, 1, 1, 1}},
        {5, {1, 2, 4, 5, 5}},
    };
    const std::size_t block = 4 * smallest_block;
    for (const limit_case& c : cases) {
        recording_resource upstream;
        TypeParam r(pmr::pool_options{c.max_blocks, 0}, &upstream);
        std::size_t total = 0;
        for (std::size_t n : c.blocks_per_chunk) total += n;
        // The number of allocations equals the sum of the list, so each chunk is filled exactly
        // and the next request would need another chunk.
        for (std::size_t i = 0; i < total; ++i) r.allocate(block, 8);
        std::vector<std::size_t> expected{default_pools * pool_record};
        for (std::size_t n : c.blocks_per_chunk) expected.push_back(n * block + chunk_header);
        EXPECT_EQ(sizes_of(upstream.allocations()), expected) << c.max_blocks;
        const std::size_t limit = c.max_blocks == 0 ? 32 : c.max_blocks;
        EXPECT_EQ(r.pool_next_blocks_per_chunk(r.pool_index(block)), limit);
    }
}

TYPED_TEST(PoolResource, FreedBlocksAreCachedAndReusedHighestAddressFirst) {
    recording_resource upstream;
    TypeParam r(&upstream);
    const std::size_t pool = r.pool_index(24);
    void* a = r.allocate(24, 8);  // chunk of 1
    // The second chunk holds two blocks and gives out the higher-addressed one first, so b lies
    // exactly one block above c.
    void* b = r.allocate(24, 8);  // chunk of 2: the higher block first
    void* c = r.allocate(24, 8);
    EXPECT_GT(b, c);
    EXPECT_EQ(static_cast<char*>(b) - static_cast<char*>(c), static_cast<std::ptrdiff_t>(r.pool_block(pool)));
    EXPECT_EQ(r.pool_cached_blocks(pool), 0u);
    r.deallocate(a, 24, 8);
    r.deallocate(b, 24, 8);
    r.deallocate(c, 24, 8);
    EXPECT_EQ(r.pool_cached_blocks(pool), 3u);
    // Two chunks of 1 and 2 have been obtained, so the next chunk would hold 4.
    EXPECT_EQ(r.pool_next_blocks_per_chunk(pool), 4u);
    const std::size_t obtained = upstream.allocations().size();
    EXPECT_EQ(r.allocate(24, 8), c) << "last freed, first reused";
    EXPECT_EQ(upstream.allocations().size(), obtained);
    EXPECT_TRUE(upstream.deallocations().empty()) << "pool blocks never go back one by one";
}

TYPED_TEST(PoolResource, OversizedRequestsGetTheirOwnBlock) {
    recording_resource upstream;
    TypeParam r(&upstream);
    void* p = r.allocate(5000, 8);
    std::vector<call> got = upstream.allocations();
    ASSERT_EQ(got.size(), 2u);  // the pool array, then the block
    // 5000 is above 4096, so it bypasses the pools and gets one upstream block with the oversized
    // header in front.
    EXPECT_EQ(got[1].bytes, 5000 + oversized_header);
    EXPECT_EQ(got[1].alignment, max_align);
    EXPECT_EQ(p, static_cast<char*>(got[1].pointer) + oversized_header);
    r.deallocate(p, 5000, 8);
    ASSERT_EQ(upstream.deallocations().size(), 1u);
    EXPECT_EQ(upstream.deallocations()[0], (call{false, 5000 + oversized_header, max_align, got[1].pointer}));
    EXPECT_EQ(upstream.mismatches(), 0u);

    // Unlinking from the middle of the list keeps the others reachable.
    void* x = r.allocate(6000, 8);
    void* y = r.allocate(7000, 8);
    void* z = r.allocate(8000, 8);
    // y lies between x and z in the list of oversized blocks; release must still reach both of
    // them after y is removed.
    r.deallocate(y, 7000, 8);
    r.release();
    EXPECT_EQ(upstream.live_blocks(), 1u) << "only the pool array remains";
    EXPECT_EQ(upstream.mismatches(), 0u);
    (void)x;
    (void)z;
}

TYPED_TEST(PoolResource, EveryAddressMeetsTheAlignmentAsked) {
    recording_resource upstream;
    TypeParam r(&upstream);
    struct request {
        std::size_t bytes;
        std::size_t alignment;
    };
    // Alignments above max_align (64, 128, 256, 4096) must be met too, including on pooled sizes.
    const request requests[] = {{1, 1},
                                {3, 4},
                                {8, 8},
                                {24, max_align},
                                {100, max_align},
                                {4096, max_align},
                                {5000, max_align},
                                {8, 64},
                                {100, 256},
                                {4096, 4096},
                                {9000, 128}};
    std::vector<std::pair<void*, request>> held;
    for (int round = 0; round < 3; ++round) {
        for (const request& q : requests) {
            void* p = r.allocate(q.bytes, q.alignment);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % q.alignment, 0u) << q.bytes << "/" << q.alignment;
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % max_align, 0u);
            // Writing every requested byte means a block shorter than requested would overwrite
            // memory beyond it.
            std::memset(p, 0x5A, q.bytes);
            held.emplace_back(p, q);
        }
    }
    for (auto& [p, q] : held) r.deallocate(p, q.bytes, q.alignment);
    r.release();
    EXPECT_EQ(upstream.live_blocks(), 1u);
    EXPECT_EQ(upstream.mismatches(), 0u);
}

TYPED_TEST(PoolResource, ReleaseReturnsEverythingAndRestartsThePools) {
    recording_resource upstream;
    {
        TypeParam r(&upstream);
        for (std::size_t bytes : {8, 24, 24, 24, 100, 4000, 4000, 10000}) r.allocate(bytes, 8);
        const std::size_t obtained = upstream.allocations().size();
        r.release();
        // Every upstream block except the pool array is returned, each with max_align.
        EXPECT_EQ(upstream.deallocations().size(), obtained - 1);
        EXPECT_EQ(upstream.live_blocks(), 1u) << "the pool array stays";
        for (std::size_t i = 0; i < r.pool_count(); ++i) {
            EXPECT_EQ(r.pool_next_blocks_per_chunk(i), 1u);
            EXPECT_EQ(r.pool_cached_blocks(i), 0u);
        }
        EXPECT_EQ(r.pool_count(), default_pools);
        for (const call& c : upstream.deallocations()) EXPECT_EQ(c.alignment, max_align);

        r.allocate(24, 8);  // works again, the pool array is reused
        // Only a new chunk is obtained, because the kept pool array is reused.
        EXPECT_EQ(upstream.allocations().size(), obtained + 1);
    }
    // Destruction returns the rest, the pool array last.
    EXPECT_EQ(upstream.live_blocks(), 0u);
    EXPECT_EQ(upstream.mismatches(), 0u);
    // The destructor gives the pool array back after every chunk.
    EXPECT_EQ(upstream.deallocations().back().bytes, default_pools * pool_record);
}

TYPED_TEST(PoolResource, OutOfRangeQueriesGiveNeutralValues) {
    recording_resource upstream;
    TypeParam r(&upstream);
    r.allocate(8, 8);
    // Indexes at or past pool_count, including size_max, give the neutral 0 cached blocks and 1
    // block per chunk.
    EXPECT_EQ(r.pool_cached_blocks(r.pool_count()), 0u);
    EXPECT_EQ(r.pool_next_blocks_per_chunk(r.pool_count()), 1u);
    EXPECT_EQ(r.pool_cached_blocks(size_max), 0u);
    EXPECT_EQ(r.pool_next_blocks_per_chunk(size_max), 1u);
}

TYPED_TEST(PoolResource, FailuresChangeNothing) {
    recording_resource upstream;
    TypeParam r(&upstream);
    // The pool array itself cannot be obtained.
    upstream.fail_next();
    EXPECT_THROW(r.allocate(24, 8), std::bad_alloc);
    // Without the pool array there are still no pools, so the query stays at its neutral 1.
    EXPECT_EQ(r.pool_next_blocks_per_chunk(0), 1u);

    r.allocate(24, 8);
    const std::size_t pool = r.pool_index(24);
    upstream.fail_next();  // the second chunk of the pool
    EXPECT_THROW(r.allocate(24, 8), std::bad_alloc);
    // The failed second chunk leaves the growth at 2 and adds nothing to the free list.
    EXPECT_EQ(r.pool_next_blocks_per_chunk(pool), 2u);
    EXPECT_EQ(r.pool_cached_blocks(pool), 0u);

    // Oversized sizes whose header would overflow are refused up front.
    const std::size_t before = upstream.calls().size();
    // Adding oversized_header would wrap these sizes, so they are refused without any upstream
    // call.
    EXPECT_THROW(r.allocate(size_max - oversized_header + 1, 8), std::bad_alloc);
    EXPECT_THROW(r.allocate(size_max, 8), std::bad_alloc);
    EXPECT_EQ(upstream.calls().size(), before);

    upstream.fail_next();
    EXPECT_THROW(r.allocate(5000, 8), std::bad_alloc);
    // The failed oversized block must not be linked into the list, so release leaves only the pool
    // array.
    r.release();
    EXPECT_EQ(upstream.live_blocks(), 1u);
    EXPECT_EQ(upstream.mismatches(), 0u);
}

TYPED_TEST(PoolResource, DistinctResourcesAreNeverEqual) {
    TypeParam a(pmr::null_memory_resource());
    TypeParam b(pmr::null_memory_resource());
    EXPECT_TRUE(a.is_equal(a));
    EXPECT_FALSE(a.is_equal(b));
    EXPECT_FALSE(a.is_equal(*pmr::null_memory_resource()));
}

// The default is read at construction, so restoring it straight after does not change either
// resource's upstream.
TYPED_TEST(PoolResource, NoUpstreamMeansTheDefaultReadAtConstruction) {
    recording_resource mine;
    pmr::memory_resource* saved = pmr::set_default_resource(&mine);
    TypeParam a;
    // The constructor that takes only options also uses the default upstream and keeps the options
    // it was given.
    TypeParam b(pmr::pool_options{4, 64});
    pmr::set_default_resource(saved);
    EXPECT_EQ(a.upstream_resource(), &mine);
    EXPECT_EQ(b.upstream_resource(), &mine);
    EXPECT_EQ(b.options().max_blocks_per_chunk, 4u);
}

}  // namespace
