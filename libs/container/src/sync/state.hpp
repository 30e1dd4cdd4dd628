// The block allocator's state record: one per process. The parameter
// initialisation sets its flags and lock word; the allocator keeps its bins,
// top chunk and segments here as well.
#ifndef TARVIK_CONTAINER_SRC_SYNC_STATE_HPP
#define TARVIK_CONTAINER_SRC_SYNC_STATE_HPP

#include <cstddef>

#include "spin_lock.hpp"

namespace tarvik::container::detail {

// Flag bit of `malloc_state::flags`: take the state lock for every operation.
inline constexpr std::size_t state_flag_use_lock = 2;

struct malloc_state {
    std::size_t flags;  // default_state_flags once initialised
    spin_word lock;     // held for each whole allocator operation
};

extern malloc_state g_state;

}  // namespace tarvik::container::detail

#endif
