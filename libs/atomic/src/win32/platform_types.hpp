// Windows types behind the lock pool's platform contract.
#ifndef TARVIK_LIBS_ATOMIC_SRC_WIN32_PLATFORM_TYPES_HPP
#define TARVIK_LIBS_ATOMIC_SRC_WIN32_PLATFORM_TYPES_HPP

#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#  define NOMINMAX
#endif
#include <windows.h>

namespace tarvik::atomics::detail::platform {

// A slim reader/writer lock is unlocked when zeroed (SRWLOCK_INIT): the pool
// needs no constructor. The pool takes it exclusively only.
struct pool_lock {
    SRWLOCK srw = SRWLOCK_INIT;
};

struct condition {
    CONDITION_VARIABLE cv;
};

}  // namespace tarvik::atomics::detail::platform

#endif
