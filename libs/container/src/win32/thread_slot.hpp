// The Windows layer's thread slot (see thread_slot() in ../platform.hpp): a
// slot of the system's thread-local storage (TlsAlloc). The compiler's own
// thread_local is no use here: mingw-w64 emulates it through the threads
// library, a call per access, and frees a thread's copy before the
// system's thread-exit notifications, while the cache must outlast them.
//
// Read straight from the thread environment block, as TlsGetValue reads it
// but without its call and without clearing the thread's last-error value,
// which a caller of the allocator may be about to read.
#ifndef TARVIK_CONTAINER_SRC_WIN32_THREAD_SLOT_HPP
#define TARVIK_CONTAINER_SRC_WIN32_THREAD_SLOT_HPP

#include <atomic>
#include <cstdint>

namespace tarvik::container::platform {

// The TLS index of the slot; all ones until the first thread sets its slot
// (or when the system had no index to give).
extern std::atomic<std::uint32_t> g_thread_slot_index;

// The first 64 indexes live in an array inside the thread environment block;
// higher ones in a block that the system adds on demand.
inline constexpr std::uint32_t teb_tls_slot_count = 64;
#if defined(__x86_64__)
inline constexpr std::uint32_t teb_tls_slots_offset = 0x1480;
#else
inline constexpr std::uint32_t teb_tls_slots_offset = 0xE10;
#endif

// The slot of a thread whose index is not among the first 64 (or that has
// none yet).
void* thread_slot_beyond_teb(std::uint32_t index) noexcept;

inline void* thread_slot() noexcept {
    const std::uint32_t index = g_thread_slot_index.load(std::memory_order_relaxed);
    if (index >= teb_tls_slot_count) [[unlikely]]
        return thread_slot_beyond_teb(index);
    void* value;
    // Volatile: the value changes when the slot is set, which the compiler
    // cannot see.
#if defined(__x86_64__)
    asm volatile("movq %%gs:%c1(,%2,8), %0"
                 : "=r"(value)
                 : "i"(teb_tls_slots_offset), "r"(static_cast<std::uintptr_t>(index)));
#else
    asm volatile("movl %%fs:%c1(,%2,4), %0"
                 : "=r"(value)
                 : "i"(teb_tls_slots_offset), "r"(static_cast<std::uintptr_t>(index)));
#endif
    return value;
}

}  // namespace tarvik::container::platform

#endif
