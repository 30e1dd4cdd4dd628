// The semaphore pair on Windows: two system semaphores, the wake semaphore
// first, so that one wait-for-all on the array takes a unit of each.
#ifndef TARVIK_LIBS_TYPE_ERASURE_SRC_WIN32_SEMAPHORE_PAIR_HPP
#define TARVIK_LIBS_TYPE_ERASURE_SRC_WIN32_SEMAPHORE_PAIR_HPP

#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#  define NOMINMAX
#endif
#include <windows.h>

#include "../platform.hpp"

namespace tarvik::type_erasure::detail::platform {

struct semaphore_pair {
    HANDLE handles[2] = {nullptr, nullptr};  // indexed by `semaphore`: wake, writer
};

}  // namespace tarvik::type_erasure::detail::platform

#endif
