// Shared helpers of the block allocator tests: the word-size dependent
// figures, the heap walk as an assertion, and written patterns that catch
// blocks overlapping or losing their contents.
#ifndef TARVIK_CONTAINER_TEST_HEAP_HEAP_TEST_SUPPORT_HPP
#define TARVIK_CONTAINER_TEST_HEAP_HEAP_TEST_SUPPORT_HPP

#include <tarvik/container/heap.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "../../src/heap/heap_walk.hpp"

namespace heap_test {

namespace tc = tarvik::container;

inline constexpr bool is_i386 = sizeof(void*) == 4;
// Figures of the chunk model, literally for both word sizes.
inline constexpr std::size_t word = sizeof(void*);
inline constexpr std::size_t alignment = is_i386 ? 8 : 16;
inline constexpr std::size_t min_chunk = is_i386 ? 16 : 32;
inline constexpr std::size_t overhead = is_i386 ? 4 : 8;
inline constexpr std::size_t direct_overhead = is_i386 ? 8 : 16;
inline constexpr std::size_t top_reserve = is_i386 ? 40 : 80;
inline constexpr std::size_t region_headroom = is_i386 ? 48 : 96;
inline constexpr std::size_t max_request = is_i386 ? 0xFFFFFFC0u : static_cast<std::size_t>(-128);
inline constexpr std::size_t granularity = 0x10000;

// The chunk size a request of n bytes gets, for the requests the tests
// make; 0 (which no chunk size equals) for any other request.
constexpr std::size_t chunk_for(std::size_t n) {
    struct row {
        std::size_t request;
        std::size_t i386;
        std::size_t x86_64;
    };
    constexpr row rows[] = {
        {0, 16, 32},
        {1, 16, 32},
        {11, 16, 32},
        {12, 16, 32},
        {13, 24, 32},
        {16, 24, 32},
        {20, 24, 32},
        {21, 32, 32},
        {24, 32, 32},
        {64, 72, 80},
        {100, 104, 112},
        {200, 208, 208},
        {244, 248, 256},
        {245, 256, 256},
        {1000, 1008, 1008},
        {100000, 100008, 100016},
        {300 * 1024, 307208, 307216},
        {3u << 20, 3145736, 3145744},
    };
    for (const row& r : rows) {
        if (r.request == n) return is_i386 ? r.i386 : r.x86_64;
    }
    return 0;
}

// Turns the per-thread front end on for the rest of the process: a second
// thread uses the allocator (on Linux a thread merely existing is enough,
// on Windows it has to allocate).
inline void engage_front_end() {
    std::thread([] { tc::heap_free(tc::heap_malloc(1)); }).join();
}

inline ::testing::AssertionResult heap_is_valid() {
    const auto report = tarvik::container::detail::walk_heap();
    if (report.ok()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "heap walk: " << report.problem;
}

// Fills a block with bytes derived from `seed`; check_pattern verifies them.
inline void fill_pattern(void* block, std::size_t n, std::uint32_t seed) {
    auto* b = static_cast<unsigned char*>(block);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>((seed * 131u + i * 7u) >> 1);
}
inline bool check_pattern(const void* block, std::size_t n, std::uint32_t seed) {
    const auto* b = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < n; ++i) {
        if (b[i] != static_cast<unsigned char>((seed * 131u + i * 7u) >> 1)) return false;
    }
    return true;
}

inline bool is_aligned_to(const void* p, std::size_t a) {
    return reinterpret_cast<std::uintptr_t>(p) % a == 0;
}

// Runs `body` in a child process that starts with an empty heap (the
// threadsafe death-test style re-executes this program up to the statement),
// for checks that depend on the heap's exact layout. The child's failures
// go to its standard error, which the parent shows when the child fails; a
// skip in the child comes back as its own exit code, which the parent turns
// back into a skip.
inline constexpr int child_skipped_exit_code = 77;

template <typename Body>
[[noreturn]] void run_and_exit(Body&& body) {
    body();
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (int i = 0; i < result->total_part_count(); ++i) {
        const ::testing::TestPartResult& part = result->GetTestPartResult(i);
        if (part.failed() || part.skipped()) {
            std::fprintf(stderr, "%s:%d: %s\n", part.file_name(), part.line_number(), part.message());
        }
    }
    std::fflush(stderr);
    if (::testing::Test::HasFailure()) std::_Exit(1);
    std::_Exit(::testing::Test::IsSkipped() ? child_skipped_exit_code : 0);
}

// The exit code of the last child run by HEAP_TEST_IN_FRESH_HEAP, read by
// the parent after the child ended.
inline int& fresh_heap_child_code() {
    static int code = -1;
    return code;
}
inline bool child_passed_or_skipped(int status) {
    fresh_heap_child_code() = ::testing::ExitedWithCode(0)(status) ? 0
                              : ::testing::ExitedWithCode(child_skipped_exit_code)(status)
                                  ? child_skipped_exit_code
                                  : -1;
    return fresh_heap_child_code() != -1;
}

// How the process ends after a failed consistency check: abort(), which
// raises SIGABRT on POSIX systems and exits with code 3 on Windows.
bool ended_by_abort(int status);

#define HEAP_TEST_IN_FRESH_HEAP(...)                                                                  \
  do {                                                                                                \
    auto heap_test_body = [&]() __VA_ARGS__;                                                          \
    GTEST_FLAG_SET(death_test_style, "threadsafe");                                                   \
    ::heap_test::fresh_heap_child_code() = -1;                                                        \
    EXPECT_EXIT(::heap_test::run_and_exit(heap_test_body), ::heap_test::child_passed_or_skipped, ""); \
    if (::heap_test::fresh_heap_child_code() == ::heap_test::child_skipped_exit_code) {               \
      GTEST_SKIP() << "skipped in the child process";                                                 \
    }                                                                                                 \
  } while (0)

}  // namespace heap_test

#endif
