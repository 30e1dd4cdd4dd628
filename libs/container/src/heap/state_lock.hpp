// The scope in which one allocator operation owns the state.
#ifndef TARVIK_CONTAINER_SRC_HEAP_STATE_LOCK_HPP
#define TARVIK_CONTAINER_SRC_HEAP_STATE_LOCK_HPP

#include "../sync/state.hpp"

namespace tarvik::container::detail {

// Holds the state lock for its lifetime when the state's locking flag is set
// (it is from the parameter initialisation on).
class state_lock {
public:
    explicit state_lock(malloc_state& m) noexcept
        : m_(m), locked_((m.flags.load(std::memory_order_relaxed) & state_flag_use_lock) != 0) {
        if (locked_) spin_acquire(m_.lock);
    }
    ~state_lock() {
        if (locked_) spin_release(m_.lock);
    }
    state_lock(const state_lock&) = delete;
    state_lock& operator=(const state_lock&) = delete;

private:
    malloc_state& m_;
    bool locked_;
};

}  // namespace tarvik::container::detail

#endif
