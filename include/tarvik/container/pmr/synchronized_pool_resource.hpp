// tarvik/container/pmr/synchronized_pool_resource.hpp
//
// `synchronized_pool_resource`: the pool resource of
// unsynchronized_pool_resource.hpp, for sharing between threads. Each object
// has its own lock, held for the whole of every `allocate`, `deallocate`
// and `release()` (upstream calls included), so its upstream is only ever
// called by one thread at a time. The queries (documented in
// detail/pool_resource_base.hpp) take no lock: call them when no other
// thread is using the resource.
//
//   tarvik::container::pmr::synchronized_pool_resource shared;
//   // any thread:
//   void* p = shared.allocate(24);
//   shared.deallocate(p, 24);
#ifndef TARVIK_CONTAINER_PMR_SYNCHRONIZED_POOL_RESOURCE_HPP
#define TARVIK_CONTAINER_PMR_SYNCHRONIZED_POOL_RESOURCE_HPP

#include <tarvik/container/config.hpp>
#include <tarvik/container/pmr/detail/pool_lock.hpp>
#include <tarvik/container/pmr/detail/pool_resource_base.hpp>
#include <tarvik/container/pmr/memory_resource.hpp>
#include <tarvik/container/pmr/pool_options.hpp>

#include <cstddef>

namespace tarvik::container::pmr {

class TARVIK_CONTAINER_DECL synchronized_pool_resource : public detail::pool_resource_base {
public:
    // Constructors: as unsynchronized_pool_resource's; options default to
    // {0, 0} before normalisation, a missing upstream means
    // `get_default_resource()` read now. Obtain no memory; never throw.
    synchronized_pool_resource() noexcept;
    explicit synchronized_pool_resource(memory_resource* upstream) noexcept;
    explicit synchronized_pool_resource(const pool_options& options) noexcept;
    synchronized_pool_resource(const pool_options& options, memory_resource* upstream) noexcept;

    // Returns every chunk, oversized block and the pool array to upstream.
    // Takes no lock: no other thread may be using the resource.
    ~synchronized_pool_resource() override;

    // release()
    //
    // As unsynchronized_pool_resource::release(), under the lock. Never
    // throws.
    void release() noexcept;

protected:
    // As unsynchronized_pool_resource's, under the lock; the lock is
    // released when an exception leaves.
    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override;

private:
    detail::pool_lock m_lock;  // held for each allocate, deallocate and release
};

}  // namespace tarvik::container::pmr

#endif
