// tarvik/container/pmr/unsynchronized_pool_resource.hpp
//
// `unsynchronized_pool_resource`: serves requests of many sizes from
// per-size pools of fixed-size blocks carved from upstream chunks. Freed
// blocks go back to their pool and are reused; chunks return to upstream only
// on `release()` or destruction. Requests above the largest pool block go to
// upstream one by one. One thread at a time; see
// `synchronized_pool_resource` for a shared one.
//
// The queries (`upstream_resource()`, `options()`, `pool_count()`,
// `pool_index()`, `pool_next_blocks_per_chunk()`, `pool_cached_blocks()`,
// `pool_block()`) are documented in detail/pool_resource_base.hpp.
//
//   tarvik::container::pmr::unsynchronized_pool_resource pools;
//   void* p = pools.allocate(24);       // from the 32-byte pool
//   pools.deallocate(p, 24);            // back onto that pool's free list
#ifndef TARVIK_CONTAINER_PMR_UNSYNCHRONIZED_POOL_RESOURCE_HPP
#define TARVIK_CONTAINER_PMR_UNSYNCHRONIZED_POOL_RESOURCE_HPP

#include <tarvik/container/config.hpp>
#include <tarvik/container/pmr/detail/pool_resource_base.hpp>
#include <tarvik/container/pmr/memory_resource.hpp>
#include <tarvik/container/pmr/pool_options.hpp>

#include <cstddef>

namespace tarvik::container::pmr {

class TARVIK_CONTAINER_DECL unsynchronized_pool_resource : public detail::pool_resource_base {
public:
    // Constructors: options default to {0, 0} before normalisation (see
    // pool_options); without an upstream, `get_default_resource()` is read
    // now and kept (a null upstream means the same). Obtain no memory;
    // never throw.
    unsynchronized_pool_resource() noexcept;
    explicit unsynchronized_pool_resource(memory_resource* upstream) noexcept;
    explicit unsynchronized_pool_resource(const pool_options& options) noexcept;
    unsynchronized_pool_resource(const pool_options& options, memory_resource* upstream) noexcept;

    // Returns every chunk, oversized block and the pool array to upstream.
    ~unsynchronized_pool_resource() override;

    // release()
    //
    // Returns every chunk and oversized block to upstream, each with the size
    // and alignment it was obtained with; every pool starts again with
    // one-block chunks. The pool array stays. Never throws.
    void release() noexcept;

protected:
    // Throws `std::bad_alloc` when the size computation of a chunk or an
    // oversized block would overflow; rethrows what upstream throws (the pool
    // or list being extended is then unchanged). Alignments up to `max_align`
    // are met by every block; larger ones are served as oversized blocks.
    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    // `p` must be allocated from this resource and not deallocated since;
    // `bytes` and `alignment` must be those of the allocation. Never throws.
    // The -gd library checks all of this and ends the process with an
    // assertion report when it does not hold (a second deallocation of a
    // block included); the release library does not check.
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override;
};

}  // namespace tarvik::container::pmr

#endif
