// tarvik/atomic/lock_pool.hpp
//
// The run-time half of atomic objects that the processor cannot update
// lock-free, and of waiting for an atomic value to change.
//
// The library keeps a static pool of 256 locks, one cache line each. A caller
// hashes the address of its atomic object and takes the lock of entry
// `hash & 0xFF`; the opaque "lock state" it gets back is passed to every other
// pool operation. Each entry also keeps a small list of wait states, one per
// address that has waiting threads, so waiting and notification work on any
// address, whatever its size.
//
// Programs use the typed names of `tarvik::atomics::lock_pool` (at the end
// of this header); the untyped ones of `detail::lock_pool` are the same
// entry points for the atomic headers. Waiting while the value at `a`
// equals `v`:
//
//   namespace lp = tarvik::atomics::lock_pool;
//   lp::entry* e = lp::lock(hash(a));
//   lp::wait_state* ws = lp::allocate_wait_state(e, a);
//   while (load(a) == v) lp::wait(e, ws);
//   lp::free_wait_state(e, ws);
//   lp::unlock(e);
//
// Notifying (after storing the new value):
//
//   lp::entry* e = lp::lock(hash(a));
//   lp::notify_all(e, a);   // or notify_one
//   lp::unlock(e);
//
// Nothing here throws or reports an error. When no wait state can be
// allocated, `allocate_wait_state` returns null and `wait` degrades to
// yielding the processor once (the caller's loop then polls).
//
// Debug builds (libtarvik_atomic-gd) check the preconditions below and abort
// with "Assertion failed: <expression>" when one is violated: a null lock
// state, a wait state of another entry, and an entry released (by `unlock`
// or `wait`) by a thread that does not hold it ("lock_state is locked" for a
// second unlock, "lock_state is locked by the calling thread" for an unlock
// from another thread). Release builds do not check these.
#ifndef TARVIK_ATOMIC_LOCK_POOL_HPP
#define TARVIK_ATOMIC_LOCK_POOL_HPP

#include <cstddef>

#include <tarvik/atomic/config.hpp>

namespace tarvik {
namespace atomics {
namespace detail {
namespace lock_pool {

// short_lock(hash)
//
// Locks pool entry `hash & 0xFF` exclusively and returns its address, the
// lock state for the other operations. Blocks while another thread holds the
// entry. Never allocates. Thread-safe.
TARVIK_ATOMIC_DECL void* short_lock(std::size_t hash) noexcept;

// long_lock(hash)
//
// Identical to `short_lock`: same entry, same lock state.
TARVIK_ATOMIC_DECL void* long_lock(std::size_t hash) noexcept;

// unlock(lock_state)
//
// Releases the entry locked by `short_lock`/`long_lock`, letting a thread
// blocked on it proceed. Must be called by the thread that locked it, once
// (the debug build aborts otherwise). Never throws.
TARVIK_ATOMIC_DECL void unlock(void* lock_state) noexcept;

// allocate_wait_state(lock_state, address)
//
// With the entry locked: finds or creates the wait state of `address` and
// adds one reference to it. Returns null when memory is exhausted (nothing is
// recorded then). Allocates only when a new address finds the entry's list
// full (the list doubles, starting at 4 slots); released wait states are kept
// for reuse.
TARVIK_ATOMIC_DECL void* allocate_wait_state(void* lock_state, const volatile void* address) noexcept;

// free_wait_state(lock_state, wait_state)
//
// With the entry locked: drops one reference; the last one removes the
// address from the entry's list. A null `wait_state` does nothing.
TARVIK_ATOMIC_DECL void free_wait_state(void* lock_state, void* wait_state) noexcept;

// wait(lock_state, wait_state)
//
// With the entry locked: sleeps until notified (or woken spuriously), with the
// entry unlocked while asleep; returns with it locked again. With a null
// `wait_state` it unlocks, yields the processor once and locks again.
TARVIK_ATOMIC_DECL void wait(void* lock_state, void* wait_state) noexcept;

// notify_one(lock_state, address) / notify_all(lock_state, address)
//
// With the entry locked: wakes one / all threads waiting on `address`. Other
// addresses that share the entry are not disturbed. An address without
// waiters is not an error.
TARVIK_ATOMIC_DECL void notify_one(void* lock_state, const volatile void* address) noexcept;
TARVIK_ATOMIC_DECL void notify_all(void* lock_state, const volatile void* address) noexcept;

// thread_fence(): a full sequentially consistent memory fence.
TARVIK_ATOMIC_DECL void thread_fence() noexcept;

// signal_fence(): orders memory accesses with respect to a signal handler on
// the same thread only; emits no instruction.
TARVIK_ATOMIC_DECL void signal_fence() noexcept;

}  // namespace lock_pool

// The system's address-waiting functions, published so that callers can wait
// on an address without the pool.
//
// On Windows they are the system's own `WaitOnAddress`, `WakeByAddressSingle`
// and `WakeByAddressAll`, found in the already loaded module
// "api-ms-win-core-synch-l1-2-0.dll" (the library never loads a module
// itself). They wait on values of 1, 2, 4 or 8 bytes; a time-out returns 0
// with the last error ERROR_TIMEOUT (1460).
//
// On Linux they are bound to the kernel's futex for 4-byte values:
//
//   wait_on_address(address, compare_address, size, milliseconds)
//     If the 4 bytes at `address` equal the 4 bytes at `compare_address`,
//     sleeps until woken by a wake function on `address`, spuriously, or until
//     `milliseconds` have passed (0xFFFFFFFF: no time limit). Returns nonzero
//     when it returns for any reason but the time limit; returns 0 with errno
//     ETIMEDOUT on time-out, and 0 with errno EINVAL when `size` is not 4 or
//     `address` is not 4-byte aligned (wait through the pool for such
//     objects). Callers re-check the value in a loop.
//   wake_by_address_single(address)  wakes one waiter on `address`.
//   wake_by_address_all(address)     wakes all waiters on `address`.
//
// On both, waits and wakes are private to the process.
using wait_on_address_t = int(TARVIK_ATOMIC_SYSTEM_CALL*)(volatile void* address, void* compare_address,
                                                          TARVIK_ATOMIC_WAIT_SIZE_TYPE size,
                                                          unsigned long milliseconds);
using wake_by_address_t = void(TARVIK_ATOMIC_SYSTEM_CALL*)(void* address);

// The one-time initialisation flag: 2 = not yet initialised, 1 = in progress,
// 0 = done (the three pointers are final).
struct once_flag {
    unsigned char m_flag;
};

extern TARVIK_ATOMIC_DECL once_flag wait_functions_once_flag;
// Null until `initialize_wait_functions` has found the system functions; a
// null `wait_on_address` after initialisation means: use the pool.
extern TARVIK_ATOMIC_DECL wait_on_address_t wait_on_address;
extern TARVIK_ATOMIC_DECL wake_by_address_t wake_by_address_single;
extern TARVIK_ATOMIC_DECL wake_by_address_t wake_by_address_all;

// initialize_wait_functions()
//
// Looks the system's address-waiting functions up, once per process, and
// publishes them in the three pointers before the flag becomes 0. Any number
// of threads may call it at once: one performs the lookup, the others yield
// until it is done. Returns with the flag at 0. Never throws.
TARVIK_ATOMIC_DECL void initialize_wait_functions() noexcept;

// wait_functions_ready()
//
// True when the flag reads 0 (acquire): the three pointers may then be read.
inline bool wait_functions_ready() noexcept {
    return __atomic_load_n(&wait_functions_once_flag.m_flag, __ATOMIC_ACQUIRE) == 0;
}

}  // namespace detail

// The lock pool under typed names, for programs: the same entry points as
// `detail::lock_pool`, each with the same contract, failure results and
// thread-safety as its untyped twin above.
namespace lock_pool {

// One of the pool's 256 locks, with its wait-state list. Opaque: only
// pointers to it exist, obtained from `lock`.
struct entry;
// The wait state of one address in an entry's list. Opaque: only pointers to
// it exist, obtained from `allocate_wait_state`.
struct wait_state;

// Locks the entry of `hash` (entry `hash & 0xFF`) and returns it; blocks
// while another thread holds it. Never fails.
inline entry* lock(std::size_t hash) noexcept {
    return static_cast<entry*>(detail::lock_pool::long_lock(hash));
}

// Releases `e`; called by the thread that locked it, once.
inline void unlock(entry* e) noexcept { detail::lock_pool::unlock(e); }

// With `e` locked: the wait state of `address`, one reference added; null
// when memory is exhausted (then `wait` polls).
inline wait_state* allocate_wait_state(entry* e, const volatile void* address) noexcept {
    return static_cast<wait_state*>(detail::lock_pool::allocate_wait_state(e, address));
}

// With `e` locked: drops one reference of `w`; null does nothing.
inline void free_wait_state(entry* e, wait_state* w) noexcept { detail::lock_pool::free_wait_state(e, w); }

// With `e` locked: sleeps until notified or woken spuriously, `e` unlocked
// meanwhile and locked again on return; with a null `w`, yields once.
inline void wait(entry* e, wait_state* w) noexcept { detail::lock_pool::wait(e, w); }

// With `e` locked: wakes one / all threads waiting on `address`.
inline void notify_one(entry* e, const volatile void* address) noexcept {
    detail::lock_pool::notify_one(e, address);
}
inline void notify_all(entry* e, const volatile void* address) noexcept {
    detail::lock_pool::notify_all(e, address);
}

// A full sequentially consistent fence; a signal fence (no instruction).
inline void thread_fence() noexcept { detail::lock_pool::thread_fence(); }
inline void signal_fence() noexcept { detail::lock_pool::signal_fence(); }

}  // namespace lock_pool

using detail::wait_on_address_t;
using detail::wake_by_address_t;

// The system's address-waiting functions (see `detail::wait_on_address`),
// each null when the system has none: then wait through the lock pool.
struct address_wait_functions {
    wait_on_address_t wait_on_address;
    wake_by_address_t wake_by_address_single;
    wake_by_address_t wake_by_address_all;
};

// system_wait_functions()
//
// Looks the functions up on first use in the process (any number of threads
// may call it at once) and returns them. Never throws; thread-safe.
inline address_wait_functions system_wait_functions() noexcept {
    if (!detail::wait_functions_ready()) detail::initialize_wait_functions();
    return {detail::wait_on_address, detail::wake_by_address_single, detail::wake_by_address_all};
}

}  // namespace atomics
}  // namespace tarvik

#endif  // TARVIK_ATOMIC_LOCK_POOL_HPP
