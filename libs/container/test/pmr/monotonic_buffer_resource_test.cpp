/*
 * Tests monotonic_buffer_resource against a recording_resource upstream, whose log of allocate and
 * deallocate calls shows the size and alignment of every block asked for and in what order blocks
 * are given back. Each test constructs a resource, drives allocate, deallocate and release, and
 * compares next_buffer_size, current_buffer and remaining_storage with figures traced by hand.
 * Expected upstream sizes are the payload plus header, so the same cases hold on 32- and 64-bit
 * builds. Failure tests use fail_next to make the following upstream allocation throw, then check
 * that the resource can still be used.
 */
#include <tarvik/container/pmr/monotonic_buffer_resource.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <vector>

#include "recording_resource.hpp"

namespace {

using namespace pmr_test;
using pmr::monotonic_buffer_resource;

// The header every upstream block carries: previous block, total size.
constexpr std::size_t header = 2 * word;  // 8 on i386, 16 on x86-64
// All bits set, the largest size_t, so sizes near it show whether adding a header or rounding up
// would wrap.
constexpr std::size_t size_max = ~std::size_t{0};
// Ties header to the pointer width, so expected sizes such as 128 + header stay correct on both
// i386 and x86-64.
static_assert(header == (sizeof(void*) == 4 ? 8 : 16));

TEST(MonotonicBuffer, ConstructorsSetTheNextBufferSize) {
    recording_resource upstream;
    struct sized_case {
        std::size_t initial_size;
        std::size_t expected;
    };
    // Without a caller buffer the initial size is rounded up to a power of two, at least 8: 9
    // gives 16, 100 gives 128, 5000 gives 8192. The power of two above size_max / 2 + 2 would be
    // 2^64 on x86-64, which does not fit, so that size is kept as given.
    for (const sized_case& c : {sized_case{0, 8},
                                {1, 8},
                                {8, 8},
                                {9, 16},
                                {100, 128},
                                {128, 128},
                                {5000, 8192},
                                {size_max / 2 + 2, size_max / 2 + 2}}) {
        monotonic_buffer_resource r(c.initial_size, &upstream);
        EXPECT_EQ(r.next_buffer_size(), c.expected) << c.initial_size;
        EXPECT_EQ(r.current_buffer(), nullptr);
    }
    static unsigned char buffer[2048];
    // With a caller buffer the next size is the power of two strictly above the buffer's size, at
    // least 256: 255 and 0 give 256, while 256 gives 512 and 1024 gives 2048.
    for (const sized_case& c : {sized_case{0, 256}, {255, 256}, {256, 512}, {1000, 1024}, {1024, 2048}}) {
        monotonic_buffer_resource r(buffer, c.initial_size, &upstream);
        EXPECT_EQ(r.next_buffer_size(), c.expected) << c.initial_size;
        EXPECT_EQ(r.current_buffer(), buffer);
    }
    // With only an upstream given, the first block will be 128 bytes.
    monotonic_buffer_resource plain(&upstream);
    EXPECT_EQ(plain.next_buffer_size(), 128u);
    EXPECT_EQ(plain.upstream_resource(), &upstream);
    EXPECT_TRUE(upstream.calls().empty()) << "construction obtains nothing";
}

// Switching the default after construction must not change the upstream, and an explicit nullptr
// counts as no upstream at all.
TEST(MonotonicBuffer, NoUpstreamMeansTheDefaultReadAtConstruction) {
    recording_resource first;
    recording_resource second;
    pmr::memory_resource* saved = pmr::set_default_resource(&first);
    monotonic_buffer_resource r;
    monotonic_buffer_resource explicit_null(nullptr);
    pmr::set_default_resource(&second);
    EXPECT_EQ(r.upstream_resource(), &first);
    EXPECT_EQ(explicit_null.upstream_resource(), &first);
    // Restores the process-wide default so later tests are not left pointing at a recording
    // resource that no longer exists.
    pmr::set_default_resource(saved);
}

TEST(MonotonicBuffer, BuffersGrowGeometricallyAndLargeRequestsRoundUp) {
    recording_resource upstream;
    {
        monotonic_buffer_resource r(&upstream);
        // Trace: 100 fills most of a 128 block; the next 100 needs a 256 block, which also holds
        // the third; the fourth needs a 512 block, which holds the fourth, fifth and sixth.
        for (int i = 0; i < 6; ++i) r.allocate(100, 8);  // 128 | 256 | 512 (three fit)
        EXPECT_EQ(r.next_buffer_size(), 1024u);
        // Because the request is larger than the planned 1024, the block is sized from the
        // request, 8192, and the next size doubles from there.
        r.allocate(5000, 8);  // above 1024: rounded up to 8192, then doubled
        EXPECT_EQ(r.next_buffer_size(), 16384u);
        r.allocate(16, 8);  // fits in what the 8192 block has left
        const std::vector<std::size_t> expected{128 + header, 256 + header, 512 + header, 8192 + header};
        EXPECT_EQ(sizes_of(upstream.allocations()), expected);
        for (const call& c : upstream.allocations()) EXPECT_EQ(c.alignment, max_align);
    }
    // Leaving the scope destroys the resource, which must return each block with the size and
    // alignment it was obtained with.
    EXPECT_EQ(upstream.live_blocks(), 0u);
    EXPECT_EQ(upstream.mismatches(), 0u);
}

TEST(MonotonicBuffer, CallerBufferFirstThenAnUpstreamBlockPastItsHeader) {
    recording_resource upstream;
    alignas(16) unsigned char buffer[64];
    monotonic_buffer_resource r(buffer, sizeof buffer, &upstream);
    EXPECT_EQ(r.allocate(1, 1), buffer);
    // Offset 1 is padded up to 8, so the 8 bytes occupy 8 to 16 and the 48 bytes that follow end
    // exactly at 64.
    EXPECT_EQ(r.allocate(8, 8), buffer + 8) << "padded to the alignment";
    EXPECT_EQ(r.allocate(48, 8), buffer + 16);
    EXPECT_TRUE(upstream.calls().empty());
    EXPECT_EQ(r.remaining_storage(1), 0u);

    void* p = r.allocate(4, 4);
    ASSERT_EQ(upstream.allocations().size(), 1u);
    const call block = upstream.allocations()[0];
    // The 64-byte caller buffer makes the first upstream block 256, the power of two above 64
    // raised to the minimum of 256, and the next one 512.
    EXPECT_EQ(block.bytes, 256 + header);
    EXPECT_EQ(p, static_cast<char*>(block.pointer) + header);
    EXPECT_EQ(r.next_buffer_size(), 512u);
    EXPECT_EQ(r.remaining_storage(1), 256u - 4);
}

TEST(MonotonicBuffer, NewBlockIgnoresThePaddingTheOldBufferNeeded) {
    recording_resource upstream;
    alignas(16) unsigned char buffer[16];
    // buffer + 1 sits 1 past a 16-byte boundary, so reaching 8-byte alignment costs 7 bytes and 7
    // + 8 = 15 exceeds the 9 available.
    monotonic_buffer_resource r(buffer + 1, 9, &upstream);  // misaligned, 9 bytes
    void* p = r.allocate(8, 8);                             // needs 7 bytes padding + 8: does not fit
    ASSERT_EQ(upstream.allocations().size(), 1u);
    EXPECT_EQ(p, static_cast<char*>(upstream.allocations()[0].pointer) + header);
    // Payloads start one header past a max_align-aligned upstream pointer, and the header is a
    // multiple of max_align on both builds.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % max_align, 0u);
}

TEST(MonotonicBuffer, RemainingStorageReportsThePadding) {
    alignas(8) unsigned char buffer[16];
    // buffer + 4 lies 4 past an 8-byte boundary. The null upstream is never asked, because
    // remaining_storage only queries.
    monotonic_buffer_resource r(buffer + 4, 3, pmr::null_memory_resource());  // address ends in 100
    // The sentinel 99 shows that wasted is overwritten on every call, including when the answer is
    // 0.
    std::size_t wasted = 99;
    EXPECT_EQ(r.remaining_storage(8, wasted), 0u);
    EXPECT_EQ(wasted, 4u);
    EXPECT_EQ(r.remaining_storage(4, wasted), 3u);
    EXPECT_EQ(wasted, 0u);
    EXPECT_EQ(r.remaining_storage(1), 3u);
}

TEST(MonotonicBuffer, ReleaseReturnsBlocksNewestFirstAndRestarts) {
    recording_resource upstream;
    alignas(16) unsigned char buffer[32];
    monotonic_buffer_resource r(buffer, sizeof buffer, &upstream);
    // 200 never fits in 32 bytes, so the buffer goes unused and every block comes from upstream.
    // Twenty requests need at least three blocks.
    for (int i = 0; i < 20; ++i) r.allocate(200, 8);
    const std::vector<call> obtained = upstream.allocations();
    ASSERT_GE(obtained.size(), 3u);

    r.release();
    const std::vector<call> returned = upstream.deallocations();
    ASSERT_EQ(returned.size(), obtained.size());
    for (std::size_t i = 0; i < returned.size(); ++i) {
        // Blocks must come back newest first, so returned[i] pairs with the i-th allocation
        // counted from the end.
        const call& expected = obtained[obtained.size() - 1 - i];
        EXPECT_EQ(returned[i].pointer, expected.pointer) << i;
        EXPECT_EQ(returned[i].bytes, expected.bytes) << i;
        EXPECT_EQ(returned[i].alignment, max_align) << i;
    }
    EXPECT_EQ(upstream.live_blocks(), 0u);
    EXPECT_EQ(upstream.mismatches(), 0u);
    // After release the next size is 128, not the 256 the constructor derived from the 32-byte
    // buffer.
    EXPECT_EQ(r.next_buffer_size(), 128u);
    EXPECT_EQ(r.current_buffer(), buffer);
    EXPECT_EQ(r.remaining_storage(1), sizeof buffer);
    EXPECT_EQ(r.allocate(8, 8), buffer) << "the caller's buffer is handed out again";

    // The caller's buffer is never returned upstream, so a release with no new blocks adds no
    // deallocations.
    r.release();  // nothing new from upstream: nothing more returned
    EXPECT_EQ(upstream.deallocations().size(), obtained.size());
}

TEST(MonotonicBuffer, ZeroBytesWithoutABufferIsNullAndFree) {
    recording_resource upstream;
    monotonic_buffer_resource r(&upstream);
    EXPECT_EQ(r.allocate(0, 8), nullptr);
    EXPECT_TRUE(upstream.calls().empty());
}

TEST(MonotonicBuffer, ZeroBytesNeverStepPastTheBufferEnd) {
    // The padding alone does not fit: the request is served from a new
    // block instead of stepping over the end and wrapping the size.
    recording_resource upstream;
    alignas(8) unsigned char buffer[16];
    monotonic_buffer_resource r(buffer + 4, 3, &upstream);
    void* p = r.allocate(0, 8);
    ASSERT_EQ(upstream.allocations().size(), 1u);
    EXPECT_EQ(p, static_cast<char*>(upstream.allocations()[0].pointer) + header);
    // Zero bytes are taken from the new 256 block, which is the first block after a 3-byte caller
    // buffer, so all 256 bytes remain.
    EXPECT_EQ(r.remaining_storage(1), 256u);

    // Padding that exactly fills the rest is fine and stays in the buffer.
    monotonic_buffer_resource s(buffer + 4, 4, &upstream);
    // Offset 4 padded to 8 uses exactly the 4 bytes that remain, so the result is buffer + 8 and
    // no upstream call is made.
    EXPECT_EQ(s.allocate(0, 8), buffer + 8);
    EXPECT_EQ(s.remaining_storage(1), 0u);
    EXPECT_EQ(upstream.allocations().size(), 1u);
}

TEST(MonotonicBuffer, DeallocateGivesNothingBack) {
    recording_resource upstream;
    monotonic_buffer_resource r(&upstream);
    void* p = r.allocate(16, 8);
    r.deallocate(p, 16, 8);
    // The bump position never moves back, so the freed 16 bytes are not handed out again.
    EXPECT_NE(r.allocate(16, 8), p);
    EXPECT_TRUE(upstream.deallocations().empty());
}

TEST(MonotonicBuffer, FailuresLeaveTheResourceUsable) {
    recording_resource upstream;
    monotonic_buffer_resource r(&upstream);
    // 3 * max_align is not a power of two and is refused before the buffer size is touched.
    EXPECT_THROW(r.allocate(8, 3 * max_align), std::bad_alloc);  // not a power of two
    EXPECT_EQ(r.next_buffer_size(), 128u);

    // The header would overflow the size: refused before upstream is asked.
    EXPECT_THROW(r.allocate(size_max - header + 1, 8), std::bad_alloc);
    EXPECT_TRUE(upstream.calls().empty());

    // An upstream failure propagates and leaves the resource as it was.
    monotonic_buffer_resource s(&upstream);
    upstream.fail_next();
    EXPECT_THROW(s.allocate(300, 8), std::bad_alloc);
    EXPECT_EQ(s.next_buffer_size(), 128u);
    EXPECT_EQ(s.current_buffer(), nullptr);
    // The retry succeeds with the same request, which shows that the failed attempt left no
    // partial block behind.
    void* p = s.allocate(300, 8);
    EXPECT_NE(p, nullptr);
    s.release();
    EXPECT_EQ(upstream.live_blocks(), 0u);
    EXPECT_EQ(upstream.mismatches(), 0u);
}

TEST(MonotonicBuffer, FailedHugeRequestDoesNotSpoilLaterGrowth) {
    // A request no upstream can meet must not leave the next buffer at its
    // size: the next ordinary request still gets an ordinary block.
    recording_resource upstream;
    monotonic_buffer_resource r(&upstream);
    upstream.fail_next();
    EXPECT_THROW(r.allocate(size_max / 4, 8), std::bad_alloc);
    EXPECT_EQ(r.next_buffer_size(), 128u);
    EXPECT_NE(r.allocate(100, 8), nullptr);
    const auto blocks = upstream.allocations();
    // The recording resource logs the failed attempt as an allocation, so the small block that
    // follows is the second entry.
    ASSERT_EQ(blocks.size(), 2u);  // the failed request was seen, then one small block
    EXPECT_EQ(blocks[1].bytes, 128u + header);
    EXPECT_EQ(r.next_buffer_size(), 256u);
}

TEST(MonotonicBuffer, NullBufferWithASizeHasNoRoom) {
    // A null buffer is no buffer, whatever size comes with it: nothing is
    // handed out from address 0, and the resource grows as from an empty one.
    recording_resource upstream;
    // 4096 bytes at address 0 count as no buffer; the next size is 256, as the buffer constructor
    // gives for 0 bytes.
    monotonic_buffer_resource r(nullptr, 4096, &upstream);
    EXPECT_EQ(r.current_buffer(), nullptr);
    EXPECT_EQ(r.remaining_storage(1), 0u);
    EXPECT_EQ(r.next_buffer_size(), 256u);  // as for a buffer of 0 bytes
    void* p = r.allocate(16, 8);
    ASSERT_EQ(upstream.allocations().size(), 1u);
    EXPECT_EQ(p, static_cast<char*>(upstream.allocations()[0].pointer) + header);
    r.release();
    EXPECT_EQ(r.current_buffer(), nullptr);
    EXPECT_EQ(r.remaining_storage(1), 0u);
}

// Resources compare equal only by identity, even when they share an upstream.
TEST(MonotonicBuffer, EqualOnlyToItself) {
    monotonic_buffer_resource a(pmr::null_memory_resource());
    monotonic_buffer_resource b(pmr::null_memory_resource());
    EXPECT_TRUE(a.is_equal(a));
    EXPECT_FALSE(a.is_equal(b));
    EXPECT_FALSE(a.is_equal(*pmr::null_memory_resource()));
}

}  // namespace
