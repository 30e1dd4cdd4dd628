// Every power-of-two alignment up to a page, on every resource a program
// may pick without writing its own: the global ones and both pools. The
// plain operator new of 32-bit Windows aligns to 8 only, so an alignment
// of 16 is where a resource that trusts it goes wrong first.
#include <tarvik/container/pmr.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <string>
#include <vector>

#include "recording_resource.hpp"

namespace {

using namespace pmr_test;

constexpr std::size_t alignments[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096};
// Below, at and above a pool's block for the alignment, and sizes beyond
// the largest pool block (5000, 9000).
constexpr std::size_t sizes[] = {1, 7, 24, 100, 1000, 4096, 5000, 9000};
constexpr int copies = 3;  // of each request, held at once

struct held {
    unsigned char* p;
    std::size_t bytes;
    std::size_t alignment;
    unsigned char mark;
};

// Allocates `copies` blocks of every size with `alignment`, checks their
// alignment and that no two overlap (each keeps its own mark while all are
// held), and deallocates them with the same size and alignment.
void allocate_and_give_back(pmr::memory_resource& r, std::size_t alignment) {
    std::vector<held> live;
    unsigned char mark = 1;
    for (int c = 0; c < copies; ++c) {
        for (std::size_t bytes : sizes) {
            auto* p = static_cast<unsigned char*>(r.allocate(bytes, alignment));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignment, 0u)
                << bytes << " bytes aligned to " << alignment << " at " << static_cast<void*>(p);
            std::fill(p, p + bytes, mark);
            live.push_back({p, bytes, alignment, mark});
            mark = static_cast<unsigned char>(mark % 250 + 1);
        }
    }
    for (const held& h : live) {
        for (std::size_t i = 0; i < h.bytes; ++i) {
            if (h.p[i] != h.mark) {
                ADD_FAILURE() << "block of " << h.bytes << " aligned to " << h.alignment << " overwritten at "
                              << i;
                break;
            }
        }
    }
    for (const held& h : live) r.deallocate(h.p, h.bytes, h.alignment);
}

TEST(Alignment, GlobalResourcesHonourEveryAlignmentUpToAPage) {
    struct named {
        const char* name;
        pmr::memory_resource* resource;
    };
    const named resources[] = {{"new_delete", pmr::new_delete_resource()},
                               {"default", pmr::get_default_resource()}};
    for (const named& n : resources) {
        for (std::size_t alignment : alignments) {
            SCOPED_TRACE(std::string(n.name) + " alignment " + std::to_string(alignment));
            // Many rounds: a block given back through the wrong operator form
            // corrupts the run-time's heap, which the later rounds run into.
            for (int round = 0; round < 8; ++round) allocate_and_give_back(*n.resource, alignment);
        }
    }
}

template <class Pool>
class PoolAlignment : public ::testing::Test {};
using pool_types = ::testing::Types<pmr::unsynchronized_pool_resource, pmr::synchronized_pool_resource>;
TYPED_TEST_SUITE(PoolAlignment, pool_types);

// On the default upstream (the new/delete resource).
TYPED_TEST(PoolAlignment, EveryAlignmentUpToAPageOnTheDefaultUpstream) {
    TypeParam r;
    for (std::size_t alignment : alignments) {
        SCOPED_TRACE("alignment " + std::to_string(alignment));
        for (int round = 0; round < 3; ++round) allocate_and_give_back(r, alignment);
    }
}

// What a deallocation gives back is used again: a second identical round
// ends holding exactly what the first one held (the pools' chunks and
// array), and every upstream block went back with its own size and
// alignment.
TYPED_TEST(PoolAlignment, DeallocationGivesEveryBlockBack) {
    for (std::size_t alignment : alignments) {
        SCOPED_TRACE("alignment " + std::to_string(alignment));
        recording_resource upstream;
        TypeParam r(&upstream);
        allocate_and_give_back(r, alignment);
        const std::size_t after_first = upstream.live_blocks();
        allocate_and_give_back(r, alignment);
        EXPECT_EQ(upstream.live_blocks(), after_first);
        EXPECT_EQ(upstream.mismatches(), 0u);
        for (const call& c : upstream.calls()) EXPECT_EQ(c.alignment, max_align);
        r.release();
        EXPECT_EQ(upstream.live_blocks(), 1u) << "only the pool array remains";
    }
}

// Up to 8, the alignment changes nothing: the same requests reach upstream
// whatever alignment the caller names, and a block freed with any of them
// serves the next request of its size.
TYPED_TEST(PoolAlignment, SmallAlignmentsAreServedByThePoolsAlike) {
    std::vector<std::vector<std::size_t>> requests;
    for (std::size_t alignment : {1, 2, 4, 8}) {
        recording_resource upstream;
        TypeParam r(&upstream);
        for (std::size_t bytes : {8, 24, 24, 24, 100, 4096}) (void)r.allocate(bytes, alignment);
        void* p = r.allocate(40, alignment);
        r.deallocate(p, 40, alignment);
        const std::size_t other = 8 / alignment;  // another of 1, 2, 4, 8
        EXPECT_EQ(r.allocate(40, other), p) << alignment;
        requests.push_back(sizes_of(upstream.allocations()));
    }
    for (const auto& r : requests) EXPECT_EQ(r, requests.front());
    // The pool array (ten or nine records), then one chunk per request that
    // found its pool empty, none of them oversized.
    const std::vector<std::size_t> expected =
        sizeof(void*) == 4
            ? std::vector<std::size_t>{120, 8 + 8, 32 + 8, 2 * 32 + 8, 128 + 8, 4096 + 8, 64 + 8}
            : std::vector<std::size_t>{216, 16 + 16, 32 + 16, 2 * 32 + 16, 128 + 16, 4096 + 16, 64 + 16};
    EXPECT_EQ(requests.front(), expected);
}

// A standard container of an over-aligned type, through the bridge, on
// each resource: the case that broke on one platform and not another.
TEST(Alignment, StandardContainerOfAnOverAlignedTypeThroughTheBridge) {
    struct alignas(64) line {
        unsigned char bytes[64];
    };
    pmr::unsynchronized_pool_resource unsynchronized;
    pmr::synchronized_pool_resource synchronized;
    for (pmr::memory_resource* target :
         {pmr::new_delete_resource(), static_cast<pmr::memory_resource*>(&unsynchronized),
          static_cast<pmr::memory_resource*>(&synchronized)}) {
        pmr::std_facade facade(target);
        std::pmr::vector<line> lines(&facade);
        for (int i = 0; i < 300; ++i) {
            lines.push_back({});
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(lines.data()) % 64, 0u) << lines.size();
        }
    }
}

}  // namespace
