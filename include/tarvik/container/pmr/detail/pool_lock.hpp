// tarvik/container/pmr/detail/pool_lock.hpp
//
// The lock inside each synchronized_pool_resource: the system's own lock for
// the threads of one process (a critical section on Windows, a mutex
// elsewhere). It is kept in storage of a fixed size so that the resource's
// layout needs no system header; only the library constructs, takes and
// destroys it. Users never name this class.
#ifndef TARVIK_CONTAINER_PMR_DETAIL_POOL_LOCK_HPP
#define TARVIK_CONTAINER_PMR_DETAIL_POOL_LOCK_HPP

#include <cstddef>

namespace tarvik::container::pmr::detail {

class pool_lock {
public:
    // Makes a free lock; never fails, never throws.
    pool_lock() noexcept;
    // Destroys the lock, which no thread may hold.
    ~pool_lock();
    pool_lock(const pool_lock&) = delete;
    pool_lock& operator=(const pool_lock&) = delete;

    // Waits until the calling thread holds the lock. Not recursive.
    void lock() noexcept;
    // Releases the lock, which the calling thread holds.
    void unlock() noexcept;

private:
    // The largest system lock object of the supported platforms: 24 bytes
    // with 4-byte words, 40 with 8-byte words.
    static constexpr std::size_t storage_size = sizeof(void*) == 4 ? 24 : 40;

    alignas(void*) unsigned char m_storage[storage_size];
};

}  // namespace tarvik::container::pmr::detail

#endif
