// The scope in which one allocator operation owns the state.
#ifndef TARVIK_CONTAINER_SRC_HEAP_STATE_LOCK_HPP
#define TARVIK_CONTAINER_SRC_HEAP_STATE_LOCK_HPP

#include "../platform.hpp"
#include "../sync/handoff_lock.hpp"
#include "../sync/state.hpp"

namespace tarvik::container::detail {

// Holds the state lock for its lifetime when the state's locking flag is set
// (it is from the parameter initialisation on). The state lock hands over
// quickly (see handoff_acquire): waiting threads sleep until woken. A process that has only
// ever had one thread has no one to exclude: it skips the locked
// instruction, which would otherwise be a good part of a small allocation.
class state_lock {
public:
    explicit state_lock(malloc_state& m) noexcept
        : m_(m),
          locked_((m.flags.load(std::memory_order_relaxed) & state_flag_use_lock) != 0 &&
                  !platform::process_is_single_threaded()) {
        if (locked_) handoff_acquire(m_.lock);
    }
    ~state_lock() {
        if (locked_) handoff_release(m_.lock);
    }
    state_lock(const state_lock&) = delete;
    state_lock& operator=(const state_lock&) = delete;

private:
    malloc_state& m_;
    bool locked_;
};

}  // namespace tarvik::container::detail

#endif
