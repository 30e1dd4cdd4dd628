// The semaphore pair on POSIX: two counts under one mutex, one condition
// variable for all sleepers. A release wakes every sleeper, since a writer
// waiting for both and the readers waiting for one may all be able to go.
#include <pthread.h>

#include <cerrno>
#include <new>

#include "../platform.hpp"
#include "../seams.hpp"

namespace tarvik::type_erasure::detail::platform {

struct semaphore_pair {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t changed;
    std::uint32_t count[2] = {0, 0};  // indexed by `semaphore`
};

int create_semaphores(semaphore_pair** out) noexcept {
    if (int error = take_creation_failure()) return error;
    auto* pair = new (std::nothrow) semaphore_pair;
    if (pair == nullptr) return ENOMEM;
    if (int error = pthread_cond_init(&pair->changed, nullptr)) {
        delete pair;
        return error;
    }
    *out = pair;
    return 0;
}

void close_semaphores(semaphore_pair* pair) noexcept {
    if (pair == nullptr) return;
    pthread_cond_destroy(&pair->changed);
    pthread_mutex_destroy(&pair->mutex);
    delete pair;
}

int release_semaphore(semaphore_pair* pair, semaphore which, std::uint32_t count) noexcept {
    report(which == semaphore::wake ? event::release_wake : event::release_writer, count);
    std::uint32_t& c = pair->count[static_cast<int>(which)];
    pthread_mutex_lock(&pair->mutex);
    int result = 0;
    if (count > semaphore_max - c) {
        result = EOVERFLOW;
    } else {
        c += count;
        pthread_cond_broadcast(&pair->changed);
    }
    pthread_mutex_unlock(&pair->mutex);
    return result;
}

void wait_semaphore(semaphore_pair* pair, semaphore which) noexcept {
    std::uint32_t& c = pair->count[static_cast<int>(which)];
    pthread_mutex_lock(&pair->mutex);
    while (c == 0) pthread_cond_wait(&pair->changed, &pair->mutex);
    --c;
    pthread_mutex_unlock(&pair->mutex);
}

void wait_both_semaphores(semaphore_pair* pair) noexcept {
    std::uint32_t* c = pair->count;
    pthread_mutex_lock(&pair->mutex);
    while (c[0] == 0 || c[1] == 0) pthread_cond_wait(&pair->changed, &pair->mutex);
    --c[0];
    --c[1];
    pthread_mutex_unlock(&pair->mutex);
}

}  // namespace tarvik::type_erasure::detail::platform
