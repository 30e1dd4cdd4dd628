// Linux implementation of the container library's platform contract.
#include "../platform.hpp"
#include "thread_slot.hpp"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/single_threaded.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace tarvik::container::platform {

namespace {
// Regions are reserved in 64 KiB units, as on the platform the allocator was
// first tuned for: it keeps segments few and large, and mmap accepts any
// multiple of the page size.
constexpr std::size_t region_granularity = 64 * 1024;
// The size of a transparent huge page on x86 (a page-middle-directory entry).
constexpr std::uintptr_t huge_page_size = std::uintptr_t{2} * 1024 * 1024;
}  // namespace

system_info query_system_info() noexcept {
    long page = ::sysconf(_SC_PAGESIZE);
    std::size_t page_size = page > 0 ? static_cast<std::size_t>(page) : 4096;
    std::size_t granularity = region_granularity < page_size ? page_size : region_granularity;
    return {page_size, granularity};
}

std::uint32_t tick_count_ms() noexcept {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
}

bool process_is_single_threaded() noexcept { return __libc_single_threaded != 0; }

void sleep_ms(unsigned milliseconds) noexcept {
    timespec left{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

bool use_thread_caches() noexcept { return __libc_single_threaded == 0; }

void cpu_relax() noexcept { __builtin_ia32_pause(); }

void wait_while_equal(std::atomic<std::uint32_t>& word, std::uint32_t expected) noexcept {
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
    // Process-private: the word never lives in shared memory.
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr,
              nullptr, 0);
}

void wake_one(std::atomic<std::uint32_t>& word) noexcept {
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

constinit thread_local void* t_thread_slot [[gnu::tls_model("initial-exec")]] = nullptr;

namespace {
// One key serves every thread: it holds the same value as the thread's slot,
// and its destructor is the exit callback. Creating a key and setting a
// value below the first 32 keys allocate nothing.
pthread_key_t g_exit_key;
pthread_once_t g_exit_key_once = PTHREAD_ONCE_INIT;
bool g_exit_key_made = false;
std::atomic<thread_exit_callback> g_exit_callback{nullptr};

void make_exit_key() noexcept {
    g_exit_key_made = ::pthread_key_create(&g_exit_key, [](void* value) {
                          if (thread_exit_callback callback = g_exit_callback.load(std::memory_order_acquire))
                              callback(value);
                      }) == 0;
}

// The thread's cache lives in its static thread storage, which outlasts the
// key destructors: a dynamic block would have to come from some allocator,
// and under the preloaded shim that allocator is this one.
struct alignas(std::max_align_t) thread_storage {
    unsigned char bytes[max_thread_storage];
};
constinit thread_local thread_storage t_thread_storage{};
}  // namespace

bool set_thread_slot(void* value, thread_exit_callback on_exit) noexcept {
    g_exit_callback.store(on_exit, std::memory_order_release);
    ::pthread_once(&g_exit_key_once, make_exit_key);
    if (!g_exit_key_made) return false;
    // The slot first: an allocation made while the key is set (past the
    // first keys, the threads library allocates) already sees the new value.
    void* const before = t_thread_slot;
    t_thread_slot = value;
    if (::pthread_setspecific(g_exit_key, value) != 0) {
        t_thread_slot = before;
        return false;
    }
    return true;
}

void* acquire_thread_storage(std::size_t size) noexcept {
    return size <= sizeof t_thread_storage.bytes ? t_thread_storage.bytes : nullptr;
}

void release_thread_storage(void*) noexcept {}

void advise_filled_in_order(void* address, std::size_t size) noexcept {
    // Only whole huge pages inside the range: the advice belongs to the
    // range's pages, and the bytes around it may be someone else's.
    const auto begin = reinterpret_cast<std::uintptr_t>(address);
    const std::uintptr_t first = (begin + huge_page_size - 1) & ~(huge_page_size - 1);
    const std::uintptr_t end = (begin + size) & ~(huge_page_size - 1);
    if (first < begin || end <= first) return;  // none (or the sum wrapped)
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

void write_to_standard_error(const char* text, std::size_t size) noexcept {
    while (size != 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text += written;
        size -= static_cast<std::size_t>(written);
    }
}

}  // namespace tarvik::container::platform
