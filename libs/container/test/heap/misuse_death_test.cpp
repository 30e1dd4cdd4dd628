// Misuse that the allocator's consistency checks catch ends the process with
// abort(), after one line on standard error that names the check and the
// address.
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "heap_test_support.hpp"

namespace {

using namespace heap_test;

class HeapMisuseDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

const auto aborted = ended_by_abort;

TEST_F(HeapMisuseDeathTest, DoubleFreeAborts) {
    EXPECT_EXIT(
        {
            void* a = tc::heap_malloc(100);
            void* b = tc::heap_malloc(100);
            void* c = tc::heap_malloc(100);
            tc::heap_free(b);  // both neighbours in use: b stays a free chunk of its own
            tc::heap_free(b);
            tc::heap_free(a);
            tc::heap_free(c);
        },
        aborted, "tarvik heap: double free or corruption \\(address 0x\\w+\\)");
}

// Once a second thread has used the allocator, a freed small block waits in the
// thread's cache; freeing it again is caught there.
TEST_F(HeapMisuseDeathTest, DoubleFreeIntoTheThreadCacheAborts) {
    EXPECT_EXIT(
        {
            engage_front_end();
            void* a = tc::heap_malloc(100);
            tc::heap_free(a);
            tc::heap_free(a);
        },
        aborted, "tarvik heap: double free or corruption \\(address 0x\\w+\\)");
}

// With the medium cache on, a freed medium block waits in the thread's
// cache too; freeing it again is caught there.
TEST_F(HeapMisuseDeathTest, DoubleFreeIntoTheMediumCacheAborts) {
    EXPECT_EXIT(
        {
            engage_front_end();
            tc::heap_mallopt(tc::option_medium_cache_bytes, 1 << 20);
            void* a = tc::heap_malloc(3000);
            tc::heap_free(a);
            tc::heap_free(a);
        },
        aborted, "tarvik heap: double free or corruption \\(address 0x\\w+\\)");
}

// A block-shaped record outside the heap, below every region the allocator
// obtained (program data lies below the mappings).
alignas(16) std::size_t g_foreign[8] = {0, 64 | 3, 0, 0, 0, 0, 0, 0};

TEST_F(HeapMisuseDeathTest, PointerBelowTheHeapAborts) {
    void* anchor = tc::heap_malloc(16);  // the heap exists
    const bool below = static_cast<void*>(&g_foreign[2]) < anchor;
    tc::heap_free(anchor);
    if (!below) GTEST_SKIP() << "program data does not lie below the heap here";
    EXPECT_EXIT(
        {
            tc::heap_malloc(16);
            tc::heap_free(&g_foreign[2]);
        },
        aborted, "tarvik heap: invalid pointer \\(address 0x\\w+\\)");
}

// Block-shaped records that no allocator handed out: a chunk in use whose
// neighbour reads as nothing, and one whose neighbour reads as a chunk in
// use too, so that no neighbour check can object to freeing it.
constexpr std::size_t in_use_and_prev = 3;
alignas(16) std::size_t g_plausible[16] = {0, 8 * sizeof(std::size_t) | in_use_and_prev, 0, 0, 0, 0, 0, 0,
                                           0, 4 * sizeof(std::size_t) | in_use_and_prev, 0, 0, 0, 0, 0, 0};

// Before the first allocation the heap holds no block at all: freeing any
// pointer ends the process as a foreign pointer does, whatever lies around
// it, and also on the path a thread with its own cache would take.
TEST_F(HeapMisuseDeathTest, ForeignPointerBeforeTheFirstAllocationAborts) {
    struct record {
        const char* name;
        std::size_t* words;
    };
    for (const record& r : {record{"lone", g_foreign}, record{"plausible neighbour", g_plausible}}) {
        for (bool other_thread_first : {false, true}) {
            SCOPED_TRACE(std::string(r.name) + (other_thread_first ? ", after another thread ran" : ""));
            EXPECT_EXIT(
                {
                    if (other_thread_first) std::thread([] {}).join();
                    tc::heap_free(&r.words[2]);
                    std::_Exit(0);
                },
                aborted, "tarvik heap: invalid pointer \\(address 0x\\w+\\)");
        }
    }
}

// Addresses that were never a block of the allocator, though a free may
// read a block's header in front of them: a buffer on the stack (zeroed, or
// holding the headers of two small blocks in use), and an address 16 bytes
// into a live block whose contents are zero, for a small, a medium and a
// directly mapped block. Each ends the process as a foreign pointer, with or
// without the per-thread caches.
TEST_F(HeapMisuseDeathTest, StackAndInteriorPointersAbort) {
    struct row {
        const char* name;
        std::function<void()> free_it;
    };
    const row rows[] = {
        {"zeroed stack buffer",
         [] {
             alignas(16) std::size_t words[16] = {};
             tc::heap_free(&words[2]);
             tc::heap_free(words);  // keeps the buffer alive up to the free
         }},
        {"stack buffer shaped as blocks in use",
         [] {
             alignas(16) std::size_t words[16];
             std::memcpy(words, g_plausible, sizeof words);
             tc::heap_free(&words[2]);
             tc::heap_free(words);
         }},
        {"interior of a zeroed small block",
         [] {
             auto* p = static_cast<char*>(tc::heap_malloc(64));
             std::memset(p, 0, 64);
             tc::heap_free(p + 16);
         }},
        {"interior of a zeroed medium block",
         [] {
             auto* p = static_cast<char*>(tc::heap_malloc(3000));
             std::memset(p, 0, 3000);
             tc::heap_free(p + 16);
         }},
        {"interior of a zeroed mapped block",
         [] {
             tc::heap_free(tc::heap_malloc(16));  // the heap exists: the next block is mapped
             auto* p = static_cast<char*>(tc::heap_malloc(1 << 20));
             std::memset(p, 0, 1 << 20);
             tc::heap_free(p + 16);
         }},
    };
    for (const row& r : rows) {
        for (bool caches : {false, true}) {
            SCOPED_TRACE(std::string(r.name) + (caches ? ", thread caches engaged" : ""));
            EXPECT_EXIT(
                {
                    if (caches) {
                        engage_front_end();
                        tc::heap_mallopt(tc::option_medium_cache_bytes, 1 << 20);
                    }
                    r.free_it();
                    std::_Exit(0);
                },
                aborted, "tarvik heap: invalid pointer \\(address 0x\\w+\\)");
        }
    }
}

TEST_F(HeapMisuseDeathTest, CorruptedNeighbourHeaderAborts) {
    EXPECT_EXIT(
        {
            void* a = tc::heap_malloc(100);
            void* b = tc::heap_malloc(100);
            // An overrun of `a` clears the bit that says `a` is in use.
            static_cast<std::size_t*>(b)[-1] &= ~std::size_t{1};
            tc::heap_free(a);
        },
        aborted, "tarvik heap: double free or corruption \\(address 0x\\w+\\)");
}

TEST_F(HeapMisuseDeathTest, ResizingAFreedBlockAborts) {
    EXPECT_EXIT(
        {
            void* a = tc::heap_malloc(100);
            void* guard = tc::heap_malloc(100);
            void* keep = tc::heap_malloc(100);
            tc::heap_free(guard);
            std::size_t received = 0;
            tc::heap_grow(guard, 200, 200, &received);
            tc::heap_free(a);
            tc::heap_free(keep);
        },
        aborted, "tarvik heap: double free or corruption \\(address 0x\\w+\\)");
}

TEST_F(HeapMisuseDeathTest, BackwardTargetOffAPowerOfTwoObjectSizeAborts) {
    EXPECT_EXIT(
        {
            void* before = tc::heap_malloc(500);
            void* a = tc::heap_malloc(100);
            void* guard = tc::heap_malloc(8);
            tc::heap_free(before);
            std::size_t received = 0;
            // 1001 is no whole number of 8-byte objects.
            tc::heap_allocation_command(tc::command_grow_backward, 8, 1001, 1001, &received, a);
            tc::heap_free(guard);
        },
        aborted, "tarvik heap: backward growth target not a whole number of objects \\(address 0x\\w+\\)");
}

// A null block, chain or count array is a bad argument like any other: the
// failure result, received sizes untouched and nothing freed. The process
// goes on normally.
TEST(HeapNullArguments, GiveTheFailureResult) {
    constexpr std::size_t untouched = 12345;
    struct row {
        const char* name;
        std::function<bool()> call;  // true when the result is the failure result
    };
    const row rows[] = {
        {"heap_grow",
         [] {
             std::size_t received = untouched;
             return tc::heap_grow(nullptr, 16, 32, &received) == 0 && received == untouched;
         }},
        {"heap_shrink",
         [] {
             std::size_t received = untouched;
             return tc::heap_shrink(nullptr, 16, 32, &received, 1) == 0 && received == untouched &&
                    tc::heap_shrink(nullptr, 0, 0, &received, 0) == 0 && received == untouched;
         }},
        {"heap_multidealloc",
         [] {
             tc::heap_multidealloc(nullptr);
             return true;
         }},
        {"heap_multialloc_nodes", [] { return tc::heap_multialloc_nodes(10, 16, 0, nullptr) == 0; }},
        {"heap_multialloc_arrays",
         [] {
             tc::memchain chain;
             tc::heap_make_chain(chain);
             return tc::heap_multialloc_arrays(3, nullptr, 16, 0, &chain) == 0 && chain.node_count == 0 &&
                    chain.first_node == nullptr && chain.last_node == &chain.first_node;
         }},
        {"heap_sync_lock and heap_sync_unlock",
         [] {
             const bool locked = tc::heap_sync_lock(nullptr);
             tc::heap_sync_unlock(nullptr);
             return !locked;
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        HEAP_TEST_IN_FRESH_HEAP({
            void* held = tc::heap_malloc(100);
            ASSERT_NE(held, nullptr);
            fill_pattern(held, 100, 5);
            const std::size_t in_use = tc::heap_in_use_memory();
            EXPECT_TRUE(r.call());
            EXPECT_EQ(tc::heap_in_use_memory(), in_use);
            EXPECT_TRUE(check_pattern(held, 100, 5));
            EXPECT_TRUE(heap_is_valid());
            tc::heap_free(held);
        });
    }
}

TEST_F(HeapMisuseDeathTest, CorrectUseDoesNotAbort) {
    EXPECT_EXIT(
        {
            void* a = tc::heap_malloc(100);
            tc::heap_free(a);
            tc::heap_free(nullptr);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
