/*
 * Tests the global memory resources and the shared default resource. The new/delete and null
 * resources are compared by address and must equal only themselves. The null one throws bad_alloc
 * for any size and ignores every deallocation, while new/delete meets each alignment up to a page.
 * The default is process-wide state: the swap tests expect new/delete on entry and put it back
 * through a null swap before they end.
 */
#include <tarvik/container/pmr/memory_resource.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "recording_resource.hpp"

namespace {

using namespace pmr_test;

TEST(MemoryResource, MaxAlignFollowsTheWordSize) {
    // On 32-bit targets the expected value is 8, not alignof(std::max_align_t), whatever the
    // compiler reports for that type.
    EXPECT_EQ(pmr::memory_resource::max_align, sizeof(void*) == 4 ? 8u : alignof(std::max_align_t));
}

TEST(GlobalResources, AddressesAreStableAndEqualOnlyToThemselves) {
    pmr::memory_resource* nd = pmr::new_delete_resource();
    pmr::memory_resource* null = pmr::null_memory_resource();
    EXPECT_EQ(nd, pmr::new_delete_resource());
    EXPECT_EQ(null, pmr::null_memory_resource());
    EXPECT_TRUE(nd->is_equal(*nd));
    EXPECT_TRUE(null->is_equal(*null));
    EXPECT_FALSE(nd->is_equal(*null));
    EXPECT_FALSE(null->is_equal(*nd));
}

TEST(GlobalResources, NullResourceAlwaysThrowsAndIgnoresDeallocation) {
    pmr::memory_resource* null = pmr::null_memory_resource();
    // Zero bytes is included: even an empty request must throw.
    for (std::size_t bytes : {std::size_t{0}, std::size_t{1}, std::size_t{4096}}) {
        try {
            null->allocate(bytes, 8);
            ADD_FAILURE() << "no exception for " << bytes;
        } catch (const std::bad_alloc& e) {
            EXPECT_STREQ(e.what(), "bad allocation");
        }
    }
    std::vector<char> storage(64, 'x');
    // The size and alignment match nothing that was allocated; the call must leave the storage
    // untouched.
    null->deallocate(storage.data(), 12345, 64);  // no effect, no crash
    EXPECT_EQ(storage[0], 'x');
    null->deallocate(nullptr, 0, 1);
}

TEST(GlobalResources, NewDeleteMeetsEveryRequestedAlignment) {
    pmr::memory_resource* nd = pmr::new_delete_resource();
    for (std::size_t alignment : {1, 2, 4, 8, 16, 32, 64, 256, 4096}) {
        void* p = nd->allocate(100, alignment);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignment, 0u) << alignment;
        std::memset(p, 0xA5, 100);
        nd->deallocate(p, 100, alignment);
    }
}

TEST(DefaultResource, StartsAsNewDeleteAndSwapsReturningThePrevious) {
    // Holds only if no earlier test in the process left another default installed.
    EXPECT_EQ(pmr::get_default_resource(), pmr::new_delete_resource());
    recording_resource mine;
    EXPECT_EQ(pmr::set_default_resource(&mine), pmr::new_delete_resource());
    EXPECT_EQ(pmr::get_default_resource(), &mine);
    EXPECT_EQ(pmr::set_default_resource(&mine), &mine);  // the second call returns r
    // Null restores the new/delete resource.
    EXPECT_EQ(pmr::set_default_resource(nullptr), &mine);
    EXPECT_EQ(pmr::get_default_resource(), pmr::new_delete_resource());
}

TEST(DefaultResource, ConcurrentSwapsNeverLoseOrInventAValue) {
    // Each thread swaps in its own resource and must get back one that some
    // thread installed; with the lock, every installed value is handed back
    // exactly once, by a later swap or by the final read.
    constexpr int threads = 4;
    constexpr int rounds = 2000;
    recording_resource resources[threads];
    std::vector<std::thread> pool;
    std::atomic<int> returned[threads + 1] = {};
    // Maps a resource to its counter: 0 to threads-1 for the threads' own resources, threads for
    // new/delete, and -1 for any other pointer, which marks an invented value.
    auto slot = [&](pmr::memory_resource* r) {
        for (int t = 0; t < threads; ++t) {
            if (r == &resources[t]) return t;
        }
        return r == pmr::new_delete_resource() ? threads : -1;
    };
    std::atomic<bool> unknown{false};
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                const int s = slot(pmr::set_default_resource(&resources[t]));
                if (s < 0)
                    unknown = true;
                else
                    ++returned[s];
                if (slot(pmr::get_default_resource()) < 0) unknown = true;
            }
        });
    }
    for (auto& th : pool) th.join();
    // The final null swap returns the last value installed and counts as that value's one return.
    // With 4 threads of 2000 rounds there are 8000 installs plus the initial default, and 8001
    // returns, so each thread's resource must come back exactly 2000 times.
    const int last = slot(pmr::set_default_resource(nullptr));
    ASSERT_GE(last, 0);
    ++returned[last];
    EXPECT_FALSE(unknown.load());
    EXPECT_EQ(returned[threads].load(), 1);  // the initial default came back once
    for (int t = 0; t < threads; ++t) EXPECT_EQ(returned[t].load(), rounds) << t;
}

}  // namespace
