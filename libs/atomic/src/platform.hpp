// The operating-system services the lock pool relies on, and nothing else.
//
// The pool logic (lock_pool.cpp, wait_functions.cpp) includes only this
// header. Every lock here needs no constructor: the pool is a static array
// that is usable before any constructor of the process has run. Functions
// never throw; those that can fail return 0 or the system's error value.
#ifndef TARVIK_LIBS_ATOMIC_SRC_PLATFORM_HPP
#define TARVIK_LIBS_ATOMIC_SRC_PLATFORM_HPP

#include <cstddef>

#include <tarvik/atomic/lock_pool.hpp>

#if defined(__unix__)
#  include "posix/platform_types.hpp"
#elif defined(_WIN32)
#  include "win32/platform_types.hpp"
#else
#  error "no platform layer for this system"
#endif

namespace tarvik::atomics::detail::platform {

// An exclusive lock; a value-initialised `pool_lock` (constinit) is unlocked.
void lock(pool_lock& l) noexcept;
void unlock(pool_lock& l) noexcept;

// A condition that sleeps with a `pool_lock` released. `init` must run before
// first use, `destroy` after last.
void init(condition& c) noexcept;
void destroy(condition& c) noexcept;
// Sleeps until woken or spuriously; holds `l` again on return. The result of
// the sleep is not reported: callers re-check their predicate.
void sleep(condition& c, pool_lock& l) noexcept;
void wake_one(condition& c) noexcept;
void wake_all(condition& c) noexcept;

// Gives the rest of the time slice to another ready thread.
void yield() noexcept;

// Heap blocks for the wait-state lists; null on exhaustion.
void* allocate(std::size_t bytes) noexcept;
void release(void* block) noexcept;

// Runs `routine` at process exit (the C runtime's registration); 0 or an
// error value.
int at_exit(void (*routine)()) noexcept;

// The system's address-waiting functions; every pointer stays null when the
// system has none. Returns true when all three were found.
bool find_address_wait_functions(wait_on_address_t* wait, wake_by_address_t* wake_single,
                                 wake_by_address_t* wake_all) noexcept;

// Test seams: the next `count` allocations (heap blocks and wait states)
// fail; and the lookup of the address-waiting functions finds nothing while
// `hidden` is true (the layers ask `address_wait_functions_hidden`). Only
// tests set these.
void fail_next_allocations(int count) noexcept;
bool allocation_should_fail() noexcept;
void hide_address_wait_functions(bool hidden) noexcept;
bool address_wait_functions_hidden() noexcept;
// True when `l` is held (by any thread, the caller included); leaves it as
// it was. Only tests call it.
bool is_locked(pool_lock& l) noexcept;

}  // namespace tarvik::atomics::detail::platform

#endif  // TARVIK_LIBS_ATOMIC_SRC_PLATFORM_HPP
