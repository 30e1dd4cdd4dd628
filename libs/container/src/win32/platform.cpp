// Windows implementation of the container library's platform contract
// (the memory part is in memory.cpp).
#include "../platform.hpp"

#include <windows.h>

namespace tarvik::container::platform {

system_info query_system_info() noexcept {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    return {info.dwPageSize, info.dwAllocationGranularity};
}

std::uint32_t tick_count_ms() noexcept { return ::GetTickCount(); }

void sleep_ms(unsigned milliseconds) noexcept { ::SleepEx(milliseconds, FALSE); }

// Windows tells no one in the creating thread that a thread is about to
// start: a thread-attach notification runs in the new thread, after its
// creator may already have entered an operation without the lock. Nor does
// a process start with one thread for sure (the loader and the system may
// add their own). So the answer is always the safe one.
bool process_is_single_threaded() noexcept { return false; }

}  // namespace tarvik::container::platform

namespace tarvik::container::platform {

// Off: mingw-w64 emulates thread_local storage, and the emulation frees a
// thread's copy when its threads-library keys are destroyed, before the
// system's thread-exit callbacks run; the exit callback would then give back
// a cache that no longer exists. Every operation takes the lock instead.
bool use_thread_caches() noexcept { return false; }

void cpu_relax() noexcept { YieldProcessor(); }

// The system's address wait: the waiter sleeps until a wake on the word (or
// returns at once when the word no longer holds `expected`); the contract
// allows a spurious return, so a failed wait simply returns.
void wait_while_equal(std::atomic<std::uint32_t>& word, std::uint32_t expected) noexcept {
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
    ::WaitOnAddress(reinterpret_cast<volatile VOID*>(&word), &expected, sizeof expected, INFINITE);
}

void wake_one(std::atomic<std::uint32_t>& word) noexcept { ::WakeByAddressSingle(&word); }

namespace {
std::atomic<thread_exit_callback> g_exit_callback{nullptr};
std::atomic<DWORD> g_exit_slot{FLS_OUT_OF_INDEXES};

void WINAPI run_exit_callback(void* value) {
    if (value == nullptr) return;
    if (thread_exit_callback callback = g_exit_callback.load(std::memory_order_acquire)) callback(value);
}
}  // namespace

bool call_at_thread_exit(thread_exit_callback callback, void* value) noexcept {
    g_exit_callback.store(callback, std::memory_order_release);
    DWORD slot = g_exit_slot.load(std::memory_order_acquire);
    if (slot == FLS_OUT_OF_INDEXES) {
        const DWORD made = ::FlsAlloc(&run_exit_callback);
        if (made == FLS_OUT_OF_INDEXES) return false;
        DWORD expected = FLS_OUT_OF_INDEXES;
        if (g_exit_slot.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
            slot = made;
        } else {
            ::FlsFree(made);
            slot = expected;
        }
    }
    return ::FlsSetValue(slot, value) != FALSE;
}

// Large pages need a privilege that programs rarely hold; the hint is dropped.
void advise_filled_in_order(void*, std::size_t) noexcept {}

void write_to_standard_error(const char* text, std::size_t size) noexcept {
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    while (size != 0 && error != nullptr && error != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        if (!::WriteFile(error, text, static_cast<DWORD>(size), &written, nullptr) || written == 0) return;
        text += written;
        size -= written;
    }
}

}  // namespace tarvik::container::platform
