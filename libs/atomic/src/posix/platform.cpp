// The lock pool's platform layer on POSIX: pthread mutexes and condition
// variables, sched_yield, and the futex for address waiting.
#include "../platform.hpp"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>

namespace tarvik::atomics::detail::platform {
namespace {

// The time-out value that means "no time limit" in the address-waiting
// contract.
constexpr unsigned long infinite_wait_ms = 0xFFFFFFFFul;
// The kernel waits on 4-byte words only.
constexpr unsigned long futex_word_size = 4;

long futex(void* address, int op, int value, const timespec* timeout) noexcept {
    return syscall(SYS_futex, address, op | FUTEX_PRIVATE_FLAG, value, timeout, nullptr, 0);
}

int futex_wait_on_address(volatile void* address, void* compare_address, unsigned long size,
                          unsigned long milliseconds) {
    if (size != futex_word_size || reinterpret_cast<std::uintptr_t>(address) % futex_word_size != 0 ||
        compare_address == nullptr) {
        errno = EINVAL;
        return 0;
    }
    int expected = *static_cast<const int*>(compare_address);
    timespec limit{};
    const timespec* timeout = nullptr;
    if (milliseconds != infinite_wait_ms) {
        limit.tv_sec = static_cast<time_t>(milliseconds / 1000);
        limit.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
        timeout = &limit;
    }
    // The kernel compares the word with `expected` atomically with going to
    // sleep, so a change made before the sleep is never missed.
    if (futex(const_cast<void*>(address), FUTEX_WAIT, expected, timeout) == 0) return 1;
    if (errno == ETIMEDOUT) return 0;
    return 1;  // EAGAIN (value differs) and EINTR count as a return to re-check
}

void futex_wake_single(void* address) { futex(address, FUTEX_WAKE, 1, nullptr); }
void futex_wake_all(void* address) { futex(address, FUTEX_WAKE, INT_MAX, nullptr); }

}  // namespace

void lock(pool_lock& l) noexcept { pthread_mutex_lock(&l.mutex); }
void unlock(pool_lock& l) noexcept { pthread_mutex_unlock(&l.mutex); }

void init(condition& c) noexcept { pthread_cond_init(&c.cond, nullptr); }
void destroy(condition& c) noexcept { pthread_cond_destroy(&c.cond); }
void sleep(condition& c, pool_lock& l) noexcept { pthread_cond_wait(&c.cond, &l.mutex); }
void wake_one(condition& c) noexcept { pthread_cond_signal(&c.cond); }
void wake_all(condition& c) noexcept { pthread_cond_broadcast(&c.cond); }

void yield() noexcept { sched_yield(); }

bool find_address_wait_functions(wait_on_address_t* wait, wake_by_address_t* wake_single,
                                 wake_by_address_t* wake_all) noexcept {
    if (address_wait_functions_hidden()) return false;
    *wait = &futex_wait_on_address;
    *wake_single = &futex_wake_single;
    *wake_all = &futex_wake_all;
    return true;
}

bool is_locked(pool_lock& l) noexcept {
    if (pthread_mutex_trylock(&l.mutex) != 0) return true;
    pthread_mutex_unlock(&l.mutex);
    return false;
}

}  // namespace tarvik::atomics::detail::platform
