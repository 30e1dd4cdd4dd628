// Capture through the unwinder: what index 0 is, how skip and capacity cut
// the walk, and the dump forms that write nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <tarvik/stacktrace.hpp>

#include "platform_support.hpp"

namespace {

using tarvik::stacktrace::detail::this_thread_frames;

constexpr std::size_t buffer_size = 64;
const void* const sentinel = reinterpret_cast<const void*>(0x5a5a);

struct capture_result {
    const void* frames[buffer_size];
    std::size_t count;
    const void* return_address;  // where capture_from_here returns to
};

__attribute__((noinline)) capture_result capture_from_here(std::size_t capacity, std::size_t skip) {
    capture_result r;
    for (auto& f : r.frames) f = sentinel;
    r.count = this_thread_frames::collect(r.frames, capacity, skip);
    r.return_address = __builtin_extract_return_addr(__builtin_return_address(0));
    asm volatile("" ::: "memory");
    return r;
}

TEST(StacktraceCapture, IndexZeroLiesInsideCollect) {
    const capture_result r = capture_from_here(buffer_size, 0);
    ASSERT_GE(r.count, 3u);
    EXPECT_TRUE(lies_in_collect(r.frames[0])) << r.frames[0];
    // Frame 2 is the return into this test from capture_from_here.
    EXPECT_EQ(r.frames[2], r.return_address);
}

TEST(StacktraceCapture, SkipLeavesOutInnermostFrames) {
    // Two walks from the same test body differ only in frame 2, the return
    // address into the body (each call site has its own).
    const capture_result all = capture_from_here(buffer_size, 0);
    ASSERT_GE(all.count, 4u);
    ASSERT_LT(all.count, buffer_size) << "the whole stack must fit for this test";
    for (std::size_t skip : {1u, 2u, 3u}) {
        const capture_result r = capture_from_here(buffer_size, skip);
        ASSERT_EQ(r.count, all.count - skip) << "skip " << skip;
        for (std::size_t j = 0; j < r.count; ++j) {
            if (j + skip != 2) {
                EXPECT_EQ(r.frames[j], all.frames[j + skip]) << "skip " << skip;
            }
        }
        if (skip == 2) {
            EXPECT_EQ(r.frames[0], r.return_address);
        }
    }
}

TEST(StacktraceCapture, CapacityBoundsTheCountAndLeavesTheRestUntouched) {
    struct row {
        std::size_t capacity;
        std::size_t skip;
    };
    for (const row c : {row{0, 0}, row{1, 0}, row{3, 1}, row{5, 2}}) {
        const capture_result r = capture_from_here(c.capacity, c.skip);
        EXPECT_EQ(r.count, c.capacity) << "capacity " << c.capacity;
        for (std::size_t i = r.count; i < buffer_size; ++i) EXPECT_EQ(r.frames[i], sentinel);
    }
}

TEST(StacktraceCapture, SkipDeeperThanTheStackCapturesNothing) {
    // The largest skips too: the walk's own frame must not wrap them to 0.
    for (std::size_t skip : {std::size_t{100000}, SIZE_MAX - 1, SIZE_MAX}) {
        const capture_result r = capture_from_here(buffer_size, skip);
        EXPECT_EQ(r.count, 0u) << "skip " << skip;
        EXPECT_EQ(r.frames[0], sentinel) << "skip " << skip;
    }
}

TEST(StacktraceCapture, DumpWritesNothing) {
    const capture_result r = capture_from_here(buffer_size, 0);
    const auto path = std::filesystem::temp_directory_path() / "tarvik_stacktrace_dump_test.bin";
    std::filesystem::remove(path);
    EXPECT_EQ(tarvik::stacktrace::detail::dump(path.string().c_str(), r.frames, r.count), 0u);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(tarvik::stacktrace::detail::dump(static_cast<void*>(stdout), r.frames, r.count), 0u);
    EXPECT_EQ(tarvik::stacktrace::detail::dump(static_cast<void*>(nullptr), nullptr, 0), 0u);
}

}  // namespace
