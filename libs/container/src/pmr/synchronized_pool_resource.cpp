/*
 * Puts one lock around each call into the shared pool engine so that threads can share one
 * resource. Allocation, deallocation and release each hold the lock for the whole engine call.
 * Constructors without an upstream pass null, which the base replaces with the default resource.
 * The base's queries read the engine without taking this lock.
 */
#include <tarvik/container/pmr/synchronized_pool_resource.hpp>

#include <mutex>

namespace tarvik::container::pmr {

synchronized_pool_resource::synchronized_pool_resource() noexcept
    : pool_resource_base(pool_options{}, nullptr) {}
synchronized_pool_resource::synchronized_pool_resource(memory_resource* upstream) noexcept
    : pool_resource_base(pool_options{}, upstream) {}
synchronized_pool_resource::synchronized_pool_resource(const pool_options& options) noexcept
    : pool_resource_base(options, nullptr) {}
synchronized_pool_resource::synchronized_pool_resource(const pool_options& options,
                                                       memory_resource* upstream) noexcept
    : pool_resource_base(options, upstream) {}

// The base gives everything back; no thread may hold the lock by now.
synchronized_pool_resource::~synchronized_pool_resource() = default;

void synchronized_pool_resource::release() noexcept {
    // Every chunk and oversized block goes back upstream while the lock is held, so no concurrent
    // allocation walks a list that is being freed.
    const std::lock_guard<detail::pool_lock> hold(m_lock);
    m_engine.release();
}

void* synchronized_pool_resource::do_allocate(std::size_t bytes, std::size_t alignment) {
    // The lock also covers the first creation of the pool records and each replenishment, so
    // upstream is called with the lock held.
    const std::lock_guard<detail::pool_lock> hold(m_lock);  // released when upstream throws
    return m_engine.do_allocate(bytes, alignment);
}

void synchronized_pool_resource::do_deallocate(void* p, std::size_t bytes, std::size_t alignment) {
    const std::lock_guard<detail::pool_lock> hold(m_lock);
    // This is the same lock, so pushing a block onto a free list cannot interleave with another
    // thread popping it.
    m_engine.do_deallocate(p, bytes, alignment);
}

}  // namespace tarvik::container::pmr
