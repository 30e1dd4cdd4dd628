// POSIX types behind the lock pool's platform contract.
#ifndef TARVIK_LIBS_ATOMIC_SRC_POSIX_PLATFORM_TYPES_HPP
#define TARVIK_LIBS_ATOMIC_SRC_POSIX_PLATFORM_TYPES_HPP

#include <pthread.h>

namespace tarvik::atomics::detail::platform {

// PTHREAD_MUTEX_INITIALIZER is a constant: the pool needs no constructor.
struct pool_lock {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
};

struct condition {
    pthread_cond_t cond;
};

}  // namespace tarvik::atomics::detail::platform

#endif
