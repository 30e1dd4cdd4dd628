// The operating-system services of the registry's lock and of the handle
// owner, and nothing else. The logic includes only this header. Functions
// never throw; those that can fail return 0 or the system's error value
// (errno on POSIX, GetLastError on Windows).
#ifndef TARVIK_LIBS_TYPE_ERASURE_SRC_PLATFORM_HPP
#define TARVIK_LIBS_TYPE_ERASURE_SRC_PLATFORM_HPP

#include <cstdint>

#include <tarvik/type_erasure/handle_manager.hpp>

namespace tarvik::type_erasure::detail::platform {
namespace win32 = ::tarvik::detail::win32;

// Two counting semaphores, each starting at 0 and counting up to
// `semaphore_max`, on which a thread can wait alone or together: a wait for
// both takes one unit of each at once, and only when both have one.
struct semaphore_pair;

enum class semaphore : int { wake = 0, writer = 1 };

constexpr std::uint32_t semaphore_max = 0x7FFFFFFF;

// Creates a pair in `*out`; 0 or an error value.
int create_semaphores(semaphore_pair** out) noexcept;
void close_semaphores(semaphore_pair* pair) noexcept;

// Adds `count` units to one semaphore and wakes its sleepers; a release past
// `semaphore_max` fails and changes nothing (EOVERFLOW on POSIX,
// ERROR_TOO_MANY_POSTS on Windows).
int release_semaphore(semaphore_pair* pair, semaphore which, std::uint32_t count) noexcept;
// Sleeps until the semaphore has a unit, and takes it.
void wait_semaphore(semaphore_pair* pair, semaphore which) noexcept;
// Sleeps until both semaphores have a unit, and takes one of each.
void wait_both_semaphores(semaphore_pair* pair) noexcept;

// Handles (file descriptors on POSIX, system handles on Windows): a
// duplicate with the same access that child processes do not inherit and
// that is never the null handle; and closing. 0 or an error value.
int duplicate_handle(win32::handle h, win32::handle* out) noexcept;
int close_handle(win32::handle h) noexcept;

// Test seams. Only tests call these.
//
// Every semaphore release and handle close is reported to the observer
// (null: none), from the releasing thread.
enum class event { release_wake, release_writer, close_handle };
using observer = void (*)(event what, std::intptr_t value);
void set_observer(observer o) noexcept;
// The next semaphore creation or handle duplication fails with `error`.
void fail_next_creation(int error) noexcept;

}  // namespace tarvik::type_erasure::detail::platform

#endif  // TARVIK_LIBS_TYPE_ERASURE_SRC_PLATFORM_HPP
