// The per-thread caches on Windows, where a thread's end is announced by the
// system's thread-exit notifications: a thread's cache goes back however the
// thread was started, code that runs at a thread's end may still free
// blocks, and the allocator leaves the thread's last-error value alone.
#include <windows.h>

#include <thread>
#include <vector>

#include "../heap_test_support.hpp"

namespace {

using namespace heap_test;

template <typename F>
DWORD WINAPI run_body(LPVOID body) {
    (*static_cast<F*>(body))();
    return 0;
}

// Runs `body` on a thread of the system's own (no threads library around
// it) and waits for the thread's end.
template <typename F>
void run_on_system_thread(F body) {
    HANDLE thread = ::CreateThread(nullptr, 0, &run_body<F>, &body, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(::WaitForSingleObject(thread, 30000), WAIT_OBJECT_0);
    ::CloseHandle(thread);
}

TEST(HeapThreadExit, SystemThreadGivesItsCacheBack) {
    engage_front_end();
    const std::size_t base = tc::heap_in_use_memory();
    const std::size_t base_walk = tarvik::container::detail::walk_heap().in_use_bytes;
    run_on_system_thread([] {
        std::vector<void*> mine;
        for (std::size_t i = 0; i < 300; ++i) mine.push_back(tc::heap_malloc(16 + i % 500));
        for (void* p : mine) tc::heap_free(p);
    });
    EXPECT_EQ(tc::heap_in_use_memory(), base);
    EXPECT_EQ(tarvik::container::detail::walk_heap().in_use_bytes, base_walk);
    EXPECT_TRUE(heap_is_valid());
}

// A fiber-local value's callback runs at the thread's end, before or after
// the allocator's own notification depending on the system: the block it
// frees is given back either way.
void WINAPI free_fiber_value(void* block) { tc::heap_free(block); }

TEST(HeapThreadExit, BlocksFreedByOtherThreadEndCodeAreGivenBack) {
    engage_front_end();
    const DWORD fls = ::FlsAlloc(&free_fiber_value);
    ASSERT_NE(fls, FLS_OUT_OF_INDEXES);
    const std::size_t base = tc::heap_in_use_memory();
    for (bool used_before : {false, true}) {
        run_on_system_thread([&] {
            if (used_before) tc::heap_free(tc::heap_malloc(40));  // the cache exists before the end
            ::FlsSetValue(fls, tc::heap_malloc(64));
        });
        EXPECT_EQ(tc::heap_in_use_memory(), base) << "cache used before: " << used_before;
    }
    ::FlsFree(fls);
    EXPECT_TRUE(heap_is_valid());
}

TEST(HeapThreadExit, LastErrorValueIsLeftAlone) {
    engage_front_end();
    run_on_system_thread([] {
        // The first call of a thread sets its cache up.
        ::SetLastError(1234);
        void* p = tc::heap_malloc(100);
        EXPECT_EQ(::GetLastError(), 1234u);
        ::SetLastError(4321);
        tc::heap_free(p);
        EXPECT_EQ(::GetLastError(), 4321u);
        ::SetLastError(5678);
        tc::heap_free(tc::heap_malloc(100));
        EXPECT_EQ(::GetLastError(), 5678u);
    });
}

}  // namespace
