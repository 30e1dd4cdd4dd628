// Alignments on the monotonic buffer resource: the ones up to the
// guaranteed alignment lay blocks out exactly as they always have, and
// every stricter power of two is served with padding inside a buffer.
#include <tarvik/container/pmr.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "recording_resource.hpp"

namespace {

using namespace pmr_test;
using pmr::monotonic_buffer_resource;

constexpr std::size_t header = 2 * word;  // previous block, total size
constexpr std::size_t size_max = ~std::size_t{0};

std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// One request and where it must land: in buffer `in` (0 is the caller's
// buffer, k the k-th block obtained from upstream), `offset` bytes into
// that buffer's storage (a block's storage begins after its header).
struct placed {
    std::size_t bytes;
    std::size_t alignment;
    std::size_t in;
    std::size_t offset;
};

// Runs `requests` in order and checks each address, then the blocks
// upstream was asked for and the next buffer size left.
void check_layout(monotonic_buffer_resource& r, recording_resource& upstream, unsigned char* buffer,
                  const std::vector<placed>& requests, const std::vector<std::size_t>& usable_sizes,
                  std::size_t next_buffer_size) {
    std::vector<void*> results;
    for (const placed& p : requests) results.push_back(r.allocate(p.bytes, p.alignment));
    const std::vector<call> blocks = upstream.allocations();
    ASSERT_EQ(blocks.size(), usable_sizes.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].bytes, usable_sizes[i] + header) << "block " << i + 1;
        EXPECT_EQ(blocks[i].alignment, max_align) << "block " << i + 1;
    }
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const placed& p = requests[i];
        const unsigned char* storage =
            p.in == 0 ? buffer : static_cast<unsigned char*>(blocks[p.in - 1].pointer) + header;
        EXPECT_EQ(results[i], storage + p.offset)
            << "request " << i + 1 << ": " << p.bytes << " bytes aligned to " << p.alignment;
    }
    EXPECT_EQ(r.next_buffer_size(), next_buffer_size);
}

// The layout every program got before stricter alignments were served,
// written out request by request: padding up to each alignment, a request
// that does not fit abandons the rest of its buffer and starts a block of
// the next size (or of the request rounded up to a power of two, when
// larger) at its first byte.
TEST(MonotonicAlignment, UpToTheGuaranteedAlignmentTheLayoutIsUnchanged) {
    recording_resource upstream;
    alignas(64) unsigned char buffer[40];
    monotonic_buffer_resource r(buffer, sizeof buffer, &upstream);  // next buffer: 256
    const std::vector<placed> requests = {
        {1, 1, 0, 0},   {2, 2, 0, 2},   {4, 4, 0, 4},    {1, 8, 0, 8},    {3, 1, 0, 9},
        {8, 8, 0, 16},  {16, 8, 0, 24},                                   // the caller's buffer is full
        {1, 1, 1, 0},   {5, 4, 1, 4},   {2, 8, 1, 16},   {0, 8, 1, 24},   // zero bytes, padded
        {300, 2, 2, 0}, {7, 1, 2, 300}, {1, 8, 2, 312},  {200, 8, 3, 0},  // 199 bytes left: too few
        {1, 2, 3, 200}, {0, 4, 3, 204}, {5000, 4, 4, 0}, {3, 8, 4, 5000}, {1, 4, 4, 5004},
    };
    check_layout(r, upstream, buffer, requests, {256, 512, 1024, 8192}, 16384);
}

TEST(MonotonicAlignment, SixteenOnX86_64KeepsItsLayoutToo) {
    if (max_align < 16) GTEST_SKIP() << "16 exceeds the guaranteed alignment of this target";
    recording_resource upstream;
    monotonic_buffer_resource r(&upstream);
    const std::vector<placed> requests = {
        {1, 1, 1, 0},   {1, 16, 1, 16},  {16, 16, 1, 32},
        {0, 16, 1, 48}, {70, 16, 1, 48}, {8, 16, 2, 0},  // 118 used: the padding to 128 leaves nothing
    };
    check_layout(r, upstream, nullptr, requests, {128, 256}, 512);
}

// Stricter alignments pad inside the buffer in use while it has room, and
// each one lands on its boundary.
TEST(MonotonicAlignment, StricterAlignmentsPadInsideTheCurrentBuffer) {
    recording_resource upstream;
    alignas(256) unsigned char buffer[256];
    monotonic_buffer_resource r(buffer, sizeof buffer, &upstream);
    const std::vector<placed> requests = {
        {1, 1, 0, 0}, {10, 64, 0, 64}, {1, 128, 0, 128}, {0, 64, 0, 192}, {64, 64, 0, 192},
    };
    check_layout(r, upstream, buffer, requests, {}, 512);
    EXPECT_EQ(r.remaining_storage(1), 0u);
}

// A new block holds the request however its storage happens to lie: its
// usable size covers the request and the most padding the alignment can
// need beyond the guaranteed one, rounded up to a power of two when that
// exceeds the next buffer size.
TEST(MonotonicAlignment, NewBlocksAreLargeEnoughForThePadding) {
    struct growth {
        std::size_t bytes;
        std::size_t alignment;
        std::size_t usable;  // of the block obtained on a fresh resource
        std::size_t next;    // next buffer size afterwards
    };
    for (const growth& g : {growth{64, 64, 128, 256},           // 64 + at most 56: the usual first block
                            {128, 64, 256, 512},                // 128 + padding: one size up
                            {100, 4096, 8192, 16384},           // 100 + at most 4088
                            {1, 1 << 16, 1 << 16, 1 << 17}}) {  // 1 + at most 65528
        SCOPED_TRACE(std::to_string(g.bytes) + " bytes aligned to " + std::to_string(g.alignment));
        recording_resource upstream;
        monotonic_buffer_resource r(&upstream);
        auto* p = static_cast<unsigned char*>(r.allocate(g.bytes, g.alignment));
        ASSERT_EQ(upstream.allocations().size(), 1u);
        const call block = upstream.allocations()[0];
        EXPECT_EQ(block.bytes, g.usable + header);
        EXPECT_EQ(block.alignment, max_align);
        EXPECT_EQ(address(p) % g.alignment, 0u);
        auto* storage = static_cast<unsigned char*>(block.pointer) + header;
        EXPECT_GE(p, storage);
        EXPECT_LE(p + g.bytes, storage + g.usable);
        EXPECT_EQ(r.next_buffer_size(), g.next);
        // The rest of the block serves what follows.
        EXPECT_EQ(r.allocate(1, 1), p + g.bytes);
    }
}

TEST(MonotonicAlignment, EveryPowerOfTwoThroughManyBlocks) {
    recording_resource upstream;
    {
        monotonic_buffer_resource r(&upstream);
        std::vector<std::pair<unsigned char*, std::size_t>> held;
        for (int round = 0; round < 4; ++round) {
            for (std::size_t alignment = 1; alignment <= (std::size_t{1} << 16); alignment *= 2) {
                for (std::size_t bytes : {std::size_t{0}, std::size_t{1}, alignment, 3 * alignment + 5}) {
                    auto* p = static_cast<unsigned char*>(r.allocate(bytes, alignment));
                    if (bytes == 0) continue;
                    ASSERT_EQ(address(p) % alignment, 0u) << bytes << " bytes aligned to " << alignment;
                    held.push_back({p, bytes});
                }
            }
        }
        // No two blocks overlap: sorted by address, each ends before the next.
        std::sort(held.begin(), held.end());
        for (std::size_t i = 1; i < held.size(); ++i)
            ASSERT_LE(held[i - 1].first + held[i - 1].second, held[i].first);
        for (const call& c : upstream.allocations()) EXPECT_EQ(c.alignment, max_align);
    }
    EXPECT_EQ(upstream.live_blocks(), 0u);
    EXPECT_EQ(upstream.mismatches(), 0u);
}

TEST(MonotonicAlignment, StandardVectorOfAnOverAlignedTypeThroughTheBridge) {
    struct alignas(64) line {
        unsigned char bytes[64];
    };
    recording_resource upstream;
    {
        monotonic_buffer_resource arena(&upstream);
        pmr::std_facade facade(&arena);
        std::pmr::vector<line> lines(&facade);
        for (int i = 0; i < 300; ++i) {
            lines.push_back({});
            lines.back().bytes[63] = static_cast<unsigned char>(i);
            ASSERT_EQ(address(lines.data()) % 64, 0u) << lines.size();
        }
        for (int i = 0; i < 300; ++i) EXPECT_EQ(lines[static_cast<std::size_t>(i)].bytes[63], i % 256);
    }
    EXPECT_EQ(upstream.live_blocks(), 0u);
}

TEST(MonotonicAlignment, RefusalsAndFailuresLeaveTheResourceAsItWas) {
    recording_resource upstream;
    monotonic_buffer_resource r(&upstream);
    // Not a power of two: refused, as it always was above the guarantee.
    EXPECT_THROW(r.allocate(8, 3 * max_align), std::bad_alloc);
    // The request and its padding cannot be counted: refused before upstream is asked.
    EXPECT_THROW(r.allocate(size_max - 8, 64), std::bad_alloc);
    EXPECT_TRUE(upstream.calls().empty());
    EXPECT_EQ(r.next_buffer_size(), 128u);

    upstream.fail_next();
    EXPECT_THROW(r.allocate(1000, 256), std::bad_alloc);
    EXPECT_EQ(r.next_buffer_size(), 128u);
    EXPECT_EQ(r.current_buffer(), nullptr);
    void* p = r.allocate(100, 64);
    EXPECT_EQ(address(p) % 64, 0u);
    ASSERT_EQ(upstream.allocations().size(), 2u);
    EXPECT_EQ(upstream.allocations()[1].bytes, 256 + header);  // 100 + at most 56 exceeds 128
}

}  // namespace
