/*
 * Forwards allocation, deallocation and release straight to the shared pool engine with no
 * locking, so one resource must be used by one thread at a time.
 */
#include <tarvik/container/pmr/unsynchronized_pool_resource.hpp>

namespace tarvik::container::pmr {

unsynchronized_pool_resource::unsynchronized_pool_resource() noexcept
    : pool_resource_base(pool_options{}, nullptr) {}
unsynchronized_pool_resource::unsynchronized_pool_resource(memory_resource* upstream) noexcept
    : pool_resource_base(pool_options{}, upstream) {}
unsynchronized_pool_resource::unsynchronized_pool_resource(const pool_options& options) noexcept
    : pool_resource_base(options, nullptr) {}
unsynchronized_pool_resource::unsynchronized_pool_resource(const pool_options& options,
                                                           memory_resource* upstream) noexcept
    : pool_resource_base(options, upstream) {}

unsynchronized_pool_resource::~unsynchronized_pool_resource() = default;

// Chunks and oversized blocks go back upstream, but the pool records stay allocated until
// destruction.
void unsynchronized_pool_resource::release() noexcept { m_engine.release(); }

void* unsynchronized_pool_resource::do_allocate(std::size_t bytes, std::size_t alignment) {
    return m_engine.do_allocate(bytes, alignment);
}

void unsynchronized_pool_resource::do_deallocate(void* p, std::size_t bytes, std::size_t alignment) {
    // The size picks the pool, so it must match the allocation's size; only debug builds assert
    // this.
    m_engine.do_deallocate(p, bytes, alignment);
}

}  // namespace tarvik::container::pmr
