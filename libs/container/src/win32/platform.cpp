// Windows implementation of the container library's platform contract
// (the memory part is in memory.cpp).
#include "../platform.hpp"

#include <windows.h>
#include <winternl.h>

#include <cstddef>

#include "thread_slot.hpp"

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

namespace {
// Set once a second thread has used the allocator. Thread-attach
// notifications do not count: the system starts threads of its own in every
// process (the loader's workers, Wine's service threads), which never call
// the allocator, so a program that runs one thread keeps the exact
// placement of a single-threaded heap.
std::atomic<bool> g_second_thread_seen{false};
std::atomic<DWORD> g_first_thread{0};
}  // namespace

bool use_thread_caches() noexcept {
    if (g_second_thread_seen.load(std::memory_order_relaxed)) return true;
    const DWORD me = ::GetCurrentThreadId();
    DWORD first = g_first_thread.load(std::memory_order_relaxed);
    if (first == 0 && g_first_thread.compare_exchange_strong(first, me, std::memory_order_relaxed))
        return false;
    if (first == me) return false;
    g_second_thread_seen.store(true, std::memory_order_relaxed);
    return true;
}

void cpu_relax() noexcept { YieldProcessor(); }

// The system's address wait: the waiter sleeps until a wake on the word (or
// returns at once when the word no longer holds `expected`); the contract
// allows a spurious return, so a failed wait simply returns.
void wait_while_equal(std::atomic<std::uint32_t>& word, std::uint32_t expected) noexcept {
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
    ::WaitOnAddress(reinterpret_cast<volatile VOID*>(&word), &expected, sizeof expected, INFINITE);
}

void wake_one(std::atomic<std::uint32_t>& word) noexcept { ::WakeByAddressSingle(&word); }

std::atomic<std::uint32_t> g_thread_slot_index{TLS_OUT_OF_INDEXES};

static_assert(offsetof(TEB, TlsSlots) == teb_tls_slots_offset, "where the first TLS slots are");
static_assert(teb_tls_slot_count == TLS_MINIMUM_AVAILABLE);

namespace {
std::atomic<thread_exit_callback> g_exit_callback{nullptr};

// The slot's index, made on first use. All ones when the system has none.
std::uint32_t thread_slot_index() noexcept {
    std::uint32_t index = g_thread_slot_index.load(std::memory_order_acquire);
    if (index != TLS_OUT_OF_INDEXES) return index;
    const std::uint32_t made = ::TlsAlloc();
    if (made == TLS_OUT_OF_INDEXES) return made;
    if (g_thread_slot_index.compare_exchange_strong(index, made, std::memory_order_acq_rel)) return made;
    ::TlsFree(made);
    return index;
}

// The thread-detach notification of this module: the system sends it to every
// module as a thread ends, after the threads library has run the thread's
// clean-up (thread_local destructors included), and while its slots are
// still readable.
void NTAPI on_thread_event(PVOID, DWORD reason, PVOID) {
    if (reason == DLL_THREAD_DETACH) {
        void* const value = thread_slot();
        if (value == nullptr) return;
        if (thread_exit_callback callback = g_exit_callback.load(std::memory_order_acquire)) callback(value);
    }
}
}  // namespace

// The system calls every function listed in a module's TLS callback table
// (the .CRT$XL* sections, collected by the C run-time's start-up code) for
// thread attach and detach, in a DLL as in a program.
namespace {
[[gnu::section(".CRT$XLT"), gnu::used]] const PIMAGE_TLS_CALLBACK thread_events_entry = &on_thread_event;
}  // namespace

void* thread_slot_beyond_teb(std::uint32_t index) noexcept {
    if (index == TLS_OUT_OF_INDEXES) return nullptr;
    const DWORD error = ::GetLastError();
    void* const value = ::TlsGetValue(index);
    ::SetLastError(error);
    return value;
}

bool set_thread_slot(void* value, thread_exit_callback on_exit) noexcept {
    g_exit_callback.store(on_exit, std::memory_order_release);
    const DWORD error = ::GetLastError();
    const std::uint32_t index = thread_slot_index();
    const bool set = index != TLS_OUT_OF_INDEXES && ::TlsSetValue(index, value) != FALSE;
    ::SetLastError(error);
    return set;
}

// The process heap: it needs no set-up, and is not the block allocator.
void* acquire_thread_storage(std::size_t size) noexcept {
    if (size > max_thread_storage) return nullptr;
    return ::HeapAlloc(::GetProcessHeap(), HEAP_ZERO_MEMORY, size);
}

void release_thread_storage(void* storage) noexcept {
    if (storage != nullptr) ::HeapFree(::GetProcessHeap(), 0, storage);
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
