// The synchronized pool's lock on Windows: a critical section placed in the
// lock's storage.
#include <tarvik/container/pmr/detail/pool_lock.hpp>

#include <windows.h>

#include <new>

namespace tarvik::container::pmr::detail {

namespace {
CRITICAL_SECTION* section_in(unsigned char* storage) noexcept {
    return std::launder(reinterpret_cast<CRITICAL_SECTION*>(storage));
}
}  // namespace

pool_lock::pool_lock() noexcept {
    static_assert(sizeof(CRITICAL_SECTION) <= storage_size && alignof(CRITICAL_SECTION) <= alignof(void*),
                  "a critical section fits the pool lock's storage");
    // Cannot fail on any Windows this library runs on.
    ::InitializeCriticalSection(::new (static_cast<void*>(m_storage)) CRITICAL_SECTION);
}

pool_lock::~pool_lock() { ::DeleteCriticalSection(section_in(m_storage)); }

void pool_lock::lock() noexcept { ::EnterCriticalSection(section_in(m_storage)); }

void pool_lock::unlock() noexcept { ::LeaveCriticalSection(section_in(m_storage)); }

}  // namespace tarvik::container::pmr::detail
