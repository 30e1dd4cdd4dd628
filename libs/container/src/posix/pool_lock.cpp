// The synchronized pool's lock on Linux: a standard mutex placed in the
// lock's storage.
#include <tarvik/container/pmr/detail/pool_lock.hpp>

#include <mutex>
#include <new>

namespace tarvik::container::pmr::detail {

namespace {
std::mutex& mutex_in(unsigned char* storage) noexcept {
    return *std::launder(reinterpret_cast<std::mutex*>(storage));
}
}  // namespace

pool_lock::pool_lock() noexcept {
    static_assert(sizeof(std::mutex) <= storage_size && alignof(std::mutex) <= alignof(void*),
                  "a mutex fits the pool lock's storage");
    ::new (static_cast<void*>(m_storage)) std::mutex;
}

pool_lock::~pool_lock() { mutex_in(m_storage).~mutex(); }

void pool_lock::lock() noexcept { mutex_in(m_storage).lock(); }

void pool_lock::unlock() noexcept { mutex_in(m_storage).unlock(); }

}  // namespace tarvik::container::pmr::detail
