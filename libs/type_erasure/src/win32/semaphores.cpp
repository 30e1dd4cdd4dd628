// The semaphore pair on Windows: unnamed semaphores counting from 0 up to
// `semaphore_max`; a writer waits for both with one wait-for-all, which takes
// neither unit until both are there.
#include <new>

#include "../seams.hpp"
#include "semaphore_pair.hpp"

namespace tarvik::type_erasure::detail::platform {
namespace {

// Maps a `semaphore` value to its slot, so `wake` and `writer` must convert to 0 and 1, the order
// that `wait_both_semaphores` passes to the system.
HANDLE& handle_of(semaphore_pair* pair, semaphore which) noexcept {
    return pair->handles[static_cast<int>(which)];
}

}  // namespace

// A planted failure is returned before anything is allocated. Each semaphore starts at 0 and has
// no name. If the second cannot be created, the first is closed through `close_semaphores`, whose
// null check skips the slot never filled, and `*out` is left untouched.
int create_semaphores(semaphore_pair** out) noexcept {
    if (int error = take_creation_failure()) return error;
    auto* pair = new (std::nothrow) semaphore_pair;
    if (pair == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
    for (HANDLE& h : pair->handles) {
        h = CreateSemaphoreA(nullptr, 0, static_cast<LONG>(semaphore_max), nullptr);
        if (h == nullptr) {
            int error = static_cast<int>(GetLastError());
            close_semaphores(pair);
            return error;
        }
    }
    *out = pair;
    return 0;
}

// Accepts null and a half-filled pair alike.
void close_semaphores(semaphore_pair* pair) noexcept {
    if (pair == nullptr) return;
    for (HANDLE h : pair->handles) {
        if (h != nullptr) CloseHandle(h);
    }
    delete pair;
}

// The observer hears of the release before it is attempted, so a release that fails is reported
// too.
int release_semaphore(semaphore_pair* pair, semaphore which, std::uint32_t count) noexcept {
    report(which == semaphore::wake ? event::release_wake : event::release_writer, count);
    if (ReleaseSemaphore(handle_of(pair, which), static_cast<LONG>(count), nullptr)) return 0;
    return static_cast<int>(GetLastError());
}

void wait_semaphore(semaphore_pair* pair, semaphore which) noexcept {
    WaitForSingleObjectEx(handle_of(pair, which), INFINITE, FALSE);
}

// TRUE asks for all handles: the wait returns only when both semaphores have a unit, and then
// takes one unit of each.
void wait_both_semaphores(semaphore_pair* pair) noexcept {
    WaitForMultipleObjectsEx(2, pair->handles, TRUE, INFINITE, FALSE);
}

}  // namespace tarvik::type_erasure::detail::platform
