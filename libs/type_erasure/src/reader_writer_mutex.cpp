#include "reader_writer_mutex.hpp"

#include <tarvik/exception/throw_exception.hpp>
#include <tarvik/type_erasure/thread_errors.hpp>

namespace tarvik::type_erasure::detail {
namespace {

using s = rw_state;

constexpr std::uint32_t one_reader = 1u << s::reader_count_shift;
constexpr std::uint32_t one_waiting_reader = 1u << s::readers_waiting_shift;
constexpr std::uint32_t one_waiting_writer = 1u << s::writers_waiting_shift;

// The state after the lock is released by its last holder: the next writer
// in line is woken (and counted out), queued readers are all woken.
constexpr std::uint32_t hand_over(std::uint32_t state) {
    if (s::writers_waiting(state) != 0) state = (state - one_waiting_writer) & ~s::writer_pending_bit;
    return state & ~s::readers_waiting_mask;
}

}  // namespace

reader_writer_mutex::reader_writer_mutex() {
    if (platform::create_semaphores(&semaphores_) != 0) throw_exception(thread_resource_error());
}

reader_writer_mutex::~reader_writer_mutex() { platform::close_semaphores(semaphores_); }

void reader_writer_mutex::lock() {
    for (;;) {
        std::uint32_t old_state = state_.load(std::memory_order_relaxed);
        std::uint32_t new_state;
        do {
            new_state = old_state;
            if (s::reader_count(old_state) != 0 || s::writer_active(old_state)) {
                if (s::writers_waiting(old_state) == s::max_writers_waiting) throw_exception(lock_error());
                new_state += one_waiting_writer;
                new_state |= s::writer_pending_bit;
            } else {
                new_state |= s::writer_active_bit;
            }
        } while (!state_.compare_exchange_weak(old_state, new_state, std::memory_order_acquire,
                                               std::memory_order_relaxed));
        if (!s::writer_active(old_state) && s::reader_count(old_state) == 0) return;
        // A release meant for a writer pays one unit of each semaphore.
        platform::wait_both_semaphores(semaphores_);
    }
}

void reader_writer_mutex::lock_shared() {
    // The first exchange guesses a free lock instead of reading the word
    // first: under contention a read followed by an exchange moves the cache
    // line twice, a failed exchange once, and it returns the current value.
    std::uint32_t old_state = 0;
    for (;;) {
        std::uint32_t new_state;
        do {
            new_state = old_state;
            if (s::writer_active(old_state) || s::writer_pending(old_state)) {
                if (s::readers_waiting(old_state) == s::max_readers) throw_exception(lock_error());
                new_state += one_waiting_reader;
            } else {
                if (s::reader_count(old_state) == s::max_readers) throw_exception(lock_error());
                new_state += one_reader;
            }
        } while (!state_.compare_exchange_weak(old_state, new_state, std::memory_order_acquire,
                                               std::memory_order_relaxed));
        if (!s::writer_active(old_state) && !s::writer_pending(old_state)) return;
        platform::wait_semaphore(semaphores_, platform::semaphore::wake);
        old_state = state_.load(std::memory_order_relaxed);
    }
}

void reader_writer_mutex::unlock() noexcept {
    std::uint32_t old_state = state_.load(std::memory_order_relaxed);
    while (!state_.compare_exchange_weak(old_state, hand_over(old_state & ~s::writer_active_bit),
                                         std::memory_order_release, std::memory_order_relaxed)) {
    }
    wake_waiters(old_state);
}

void reader_writer_mutex::unlock_shared() noexcept {
    std::uint32_t old_state = one_reader;  // guess: the only reader, nobody waiting
    std::uint32_t new_state;
    do {
        new_state = old_state - one_reader;
        if (s::reader_count(new_state) == 0) new_state = hand_over(new_state);
    } while (!state_.compare_exchange_weak(old_state, new_state, std::memory_order_release,
                                           std::memory_order_relaxed));
    if (s::reader_count(old_state) == 1) wake_waiters(old_state);
}

void reader_writer_mutex::wake_waiters(std::uint32_t old_state) noexcept {
    std::uint32_t writers = s::writers_waiting(old_state);
    std::uint32_t readers = s::readers_waiting(old_state);
    if (writers != 0) platform::release_semaphore(semaphores_, platform::semaphore::writer, 1);
    if (readers != 0 || writers != 0) {
        platform::release_semaphore(semaphores_, platform::semaphore::wake, readers + (writers != 0 ? 1 : 0));
    }
}

}  // namespace tarvik::type_erasure::detail
