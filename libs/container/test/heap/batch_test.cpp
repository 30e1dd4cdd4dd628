// Batch allocation into chains and batch freeing.
#include <cerrno>
#include <vector>

#include "../../src/platform.hpp"
#include "heap_test_support.hpp"

namespace {

using namespace heap_test;

// Walks the chain as the allocator links it: each node's first word holds the next node, and the
// last node's holds null.
std::vector<char*> nodes_of(const tc::memchain& chain) {
    std::vector<char*> nodes;
    for (void* n = chain.first_node; n != nullptr; n = *static_cast<void**>(n))
        nodes.push_back(static_cast<char*>(n));
    return nodes;
}

// Default contiguity lays the ten nodes out back to back, each chunk_for(24) bytes after the one
// before. The batch free brings the in-use counter back to its starting value.
TEST(MultiallocNodes, DefaultContiguityLinksNodesInAddressOrder) {
    const std::size_t counter = tc::heap_in_use_memory();
    tc::memchain chain;
    tc::heap_make_chain(chain);
    ASSERT_EQ(tc::heap_multialloc_nodes(10, 24, tc::multialloc_default_contiguous, &chain), 1);
    EXPECT_EQ(chain.node_count, 10u);
    const auto nodes = nodes_of(chain);
    ASSERT_EQ(nodes.size(), 10u);
    EXPECT_EQ(chain.last_node, nodes.back());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_GE(tc::heap_size(nodes[i]), 24u);
        if (i > 0) {
            EXPECT_EQ(nodes[i] - nodes[i - 1], static_cast<std::ptrdiff_t>(chunk_for(24)));
        }
    }
    EXPECT_TRUE(heap_is_valid());
    tc::heap_multidealloc(&chain);
    EXPECT_EQ(tc::heap_in_use_memory(), counter);
    EXPECT_TRUE(heap_is_valid());
}

// Each rejected call must leave the chain as heap_make_chain left it, with no nodes and no first
// node.
TEST(MultiallocNodes, RejectsBadArguments) {
    tc::memchain chain;
    tc::heap_make_chain(chain);
    EXPECT_EQ(tc::heap_multialloc_nodes(3, 24, 8, &chain), 0);  // fewer than one group
    EXPECT_EQ(tc::heap_multialloc_nodes(3, 0, 0, &chain), 0);   // no element size
    // ~0 / 8 elements of 24 bytes each overflow the total size even when all of them go into one
    // chunk.
    EXPECT_EQ(tc::heap_multialloc_nodes(~std::size_t{0} / 8, 24, tc::multialloc_all_contiguous, &chain), 0);
    // A group of contiguity x element bytes that overflows.
    EXPECT_EQ(tc::heap_multialloc_nodes(0x20000, ~std::size_t{0} / 0x8000, 0x10000, &chain), 0);
    EXPECT_EQ(chain.node_count, 0u);
    EXPECT_EQ(chain.first_node, nullptr);
}

// The five nodes come from one chunk, yet they are spaced as separate chunks of chunk_for(24)
// bytes each.
TEST(MultiallocNodes, AllContiguousPlacesEveryNodeInOneChunk) {
    tc::memchain chain;
    tc::heap_make_chain(chain);
    ASSERT_EQ(tc::heap_multialloc_nodes(5, 24, tc::multialloc_all_contiguous, &chain), 1);
    const auto nodes = nodes_of(chain);
    ASSERT_EQ(nodes.size(), 5u);
    for (std::size_t i = 1; i < 5; ++i)
        EXPECT_EQ(nodes[i] - nodes[i - 1], static_cast<std::ptrdiff_t>(chunk_for(24)));
    tc::heap_multidealloc(&chain);
    EXPECT_TRUE(heap_is_valid());
}

// The second call appends to the two nodes of the first. The count, the walk and last_node must
// all cover all five.
TEST(MultiallocNodes, AppendsToAChainThatHoldsNodes) {
    tc::memchain chain;
    tc::heap_make_chain(chain);
    ASSERT_EQ(tc::heap_multialloc_nodes(2, 40, 1, &chain), 1);  // one node per chunk
    ASSERT_EQ(tc::heap_multialloc_nodes(3, 16, 0, &chain), 1);
    EXPECT_EQ(chain.node_count, 5u);
    const auto nodes = nodes_of(chain);
    ASSERT_EQ(nodes.size(), 5u);
    EXPECT_EQ(chain.last_node, nodes.back());
    tc::heap_multidealloc(&chain);
    EXPECT_TRUE(heap_is_valid());
}

// Arrays of 8, 800 and 8 bytes form one group: the nodes follow each other in argument order, each
// one chunk's size after the previous.
TEST(MultiallocArrays, GroupsArraysThatFitTheBudget) {
    tc::memchain chain;
    tc::heap_make_chain(chain);
    const std::size_t counts[] = {1, 100, 1};
    ASSERT_EQ(tc::heap_multialloc_arrays(3, counts, 8, tc::multialloc_default_contiguous, &chain), 1);
    EXPECT_EQ(chain.node_count, 3u);
    const auto nodes = nodes_of(chain);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_GE(tc::heap_size(nodes[0]), 8u);
    EXPECT_GE(tc::heap_size(nodes[1]), 800u);
    EXPECT_GE(tc::heap_size(nodes[2]), 8u);
    // One allocation, carved in argument order.
    EXPECT_EQ(nodes[1] - nodes[0], static_cast<std::ptrdiff_t>(tc::heap_chunksize(nodes[0])));
    EXPECT_EQ(nodes[2] - nodes[1], static_cast<std::ptrdiff_t>(tc::heap_chunksize(nodes[1])));
    EXPECT_TRUE(heap_is_valid());
    tc::heap_multidealloc(&chain);
    EXPECT_TRUE(heap_is_valid());
}

TEST(MultiallocArrays, SplitsGroupsAtTheBudgetAndRejectsHugeCounts) {
    tc::memchain chain;
    tc::heap_make_chain(chain);
    const std::size_t counts[] = {5000, 10, 10};  // the first alone exceeds 4096 bytes
    // The oversized first array is grouped apart from the two small ones, and all three still come
    // back as nodes.
    ASSERT_EQ(tc::heap_multialloc_arrays(3, counts, 1, 0, &chain), 1);
    const auto nodes = nodes_of(chain);
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_GE(tc::heap_size(nodes[0]), 5000u);
    tc::heap_multidealloc(&chain);

    tc::heap_make_chain(chain);
    // ~0 / 2 elements of 4 bytes overflow the array's byte size, so the call must fail.
    const std::size_t huge[] = {1, ~std::size_t{0} / 2};
    EXPECT_EQ(tc::heap_multialloc_arrays(2, huge, 4, 0, &chain), 0);
    // An element size of 0 is rejected here too.
    EXPECT_EQ(tc::heap_multialloc_arrays(2, counts, 0, 0, &chain), 0);
    EXPECT_TRUE(heap_is_valid());
}

TEST(MultiallocArrays, ArraysBeyondTheBudgetNeverShareAChunk) {
    // Failure with the counter unchanged shows that each array was sized on its own and that
    // neither could be had.
    HEAP_TEST_IN_FRESH_HEAP({
        // Two arrays of half the address space each: their chunk sizes add
        // up past the word's range, to a few bytes. Grouped together they
        // would be carved from a tiny chunk; apart, neither can be had.
        const std::size_t half = ~std::size_t{0} / 2 + 1;
        const std::size_t counts[] = {half, half};
        tc::memchain chain;
        tc::heap_make_chain(chain);
        const std::size_t counter = tc::heap_in_use_memory();
        EXPECT_EQ(tc::heap_multialloc_arrays(2, counts, 1, tc::multialloc_default_contiguous, &chain), 0);
        EXPECT_EQ(tc::heap_in_use_memory(), counter);
        EXPECT_TRUE(heap_is_valid());
    });
}

TEST(MultiallocArrays, FailureKeepsWhatFollowedTheChainsLastNode) {
    // The chain is built by hand: one node, last, whose link word points to owned. Map calls then
    // fail with ENOMEM, so the call cannot get all four arrays. The counter must return to its
    // value with last and owned still in use, and both are freed normally once the failures are
    // disarmed.
    HEAP_TEST_IN_FRESH_HEAP({
        // The chain's last node links on to a block the caller still owns:
        // a failed call frees only the arrays it appended.
        void* last = tc::heap_malloc(16);
        void* owned = tc::heap_malloc(32);
        *static_cast<void**>(last) = owned;
        tc::memchain chain{1, last, last};
        const std::size_t counter = tc::heap_in_use_memory();
        tarvik::container::platform::fail_next_memory_calls(tarvik::container::platform::memory_call::map,
                                                            ENOMEM, 1000);
        const std::size_t counts[] = {4000, 4000, 40000, 40000};
        EXPECT_EQ(tc::heap_multialloc_arrays(4, counts, 1, 0, &chain), 0);
        tarvik::container::platform::fail_next_memory_calls(tarvik::container::platform::memory_call::map, 0,
                                                            0);
        EXPECT_EQ(tc::heap_in_use_memory(), counter);
        EXPECT_TRUE(heap_is_valid());
        tc::heap_free(owned);  // still a block in use: no double free
        tc::heap_free(last);
        EXPECT_TRUE(heap_is_valid());
    });
}

TEST(Multialloc, FailureMidwayLeavesNothingAllocated) {
    // With map calls failing, both batch calls must fail and bring the counter back to its value
    // with first allocated, whatever groups they carved before the failure. A count of 0 disarms
    // the failures before first is freed.
    HEAP_TEST_IN_FRESH_HEAP({
        void* first = tc::heap_malloc(16);
        const std::size_t counter = tc::heap_in_use_memory();
        tc::memchain chain;
        tc::heap_make_chain(chain);
        // The first region serves the first groups; every further one fails.
        tarvik::container::platform::fail_next_memory_calls(tarvik::container::platform::memory_call::map,
                                                            ENOMEM, 1000);
        EXPECT_EQ(tc::heap_multialloc_nodes(2000, 100, 0, &chain), 0);
        EXPECT_EQ(tc::heap_in_use_memory(), counter);
        EXPECT_TRUE(heap_is_valid());
        tc::memchain arrays;
        tc::heap_make_chain(arrays);
        const std::size_t counts[] = {4000, 4000, 40000, 40000};
        EXPECT_EQ(tc::heap_multialloc_arrays(4, counts, 1, 0, &arrays), 0);
        EXPECT_EQ(tc::heap_in_use_memory(), counter);
        EXPECT_TRUE(heap_is_valid());
        tarvik::container::platform::fail_next_memory_calls(tarvik::container::platform::memory_call::map, 0,
                                                            0);
        tc::heap_free(first);
    });
}

}  // namespace

namespace {

using namespace heap_test;

// Batches whose elements together exceed the address space fail at once,
// whatever the contiguity, with nothing allocated (they used to carve and
// write elements until the system refused).
TEST(Multialloc, BatchesBeyondTheAddressSpaceFailAtOnce) {
    // huge * 24 alone comes close to max_request, and each chunk_for(24) is larger than 24 bytes,
    // so no batch of that many elements fits.
    const std::size_t counter = tc::heap_in_use_memory();
    const std::size_t footprint = tc::heap_footprint();
    const std::size_t huge = max_request / 24;  // 24-byte elements: far more than fits
    // The batch must be rejected under default contiguity, under all-contiguous, and with 64
    // elements per group.
    const std::size_t contiguities[] = {tc::multialloc_default_contiguous, tc::multialloc_all_contiguous, 64};
    for (std::size_t contiguity : contiguities) {
        tc::memchain chain;
        tc::heap_make_chain(chain);
        EXPECT_EQ(tc::heap_multialloc_nodes(huge, 24, contiguity, &chain), 0) << "contiguity " << contiguity;
        EXPECT_EQ(chain.node_count, 0u);
        // One small array is followed by two huge ones; the first alone would fit, but together
        // they pass the address space.
        const std::size_t counts[] = {8, huge, huge};
        tc::heap_make_chain(chain);
        EXPECT_EQ(tc::heap_multialloc_arrays(3, counts, 24, contiguity, &chain), 0)
            << "contiguity " << contiguity;
        EXPECT_EQ(chain.node_count, 0u);
    }
    // The unchanged footprint shows that no system region was requested on the way to failing.
    EXPECT_EQ(tc::heap_in_use_memory(), counter);
    EXPECT_EQ(tc::heap_footprint(), footprint);
    EXPECT_TRUE(heap_is_valid());
}

}  // namespace
