// tarvik/container/pmr/unsynchronized_pool_resource.hpp
//
// `unsynchronized_pool_resource`: serves requests of many sizes from
// per-size pools of fixed-size blocks carved from upstream chunks. Freed
// blocks go back to their pool and are reused; chunks return to upstream only
// on `release()` or destruction. Requests above the largest pool block go to
// upstream one by one. One thread at a time; see
// `synchronized_pool_resource` for a shared one.
//
//   tarvik::container::pmr::unsynchronized_pool_resource pools;
//   void* p = pools.allocate(24);       // from the 32-byte pool
//   pools.deallocate(p, 24);            // back onto that pool's free list
#ifndef TARVIK_CONTAINER_PMR_UNSYNCHRONIZED_POOL_RESOURCE_HPP
#define TARVIK_CONTAINER_PMR_UNSYNCHRONIZED_POOL_RESOURCE_HPP

#include <tarvik/container/config.hpp>
#include <tarvik/container/pmr/detail/pool_resource.hpp>
#include <tarvik/container/pmr/memory_resource.hpp>
#include <tarvik/container/pmr/pool_options.hpp>

#include <cstddef>

namespace tarvik::container::pmr {

class TARVIK_CONTAINER_DECL unsynchronized_pool_resource : public memory_resource {
public:
    // Constructors: options default to {0, 0} before normalisation (see
    // pool_options); without an upstream, `get_default_resource()` is read
    // now and kept. A passed upstream must not be null. Obtain no memory;
    // never throw.
    unsynchronized_pool_resource() noexcept;
    explicit unsynchronized_pool_resource(memory_resource* upstream) noexcept;
    explicit unsynchronized_pool_resource(const pool_options& options) noexcept;
    unsynchronized_pool_resource(const pool_options& options, memory_resource* upstream) noexcept;

    unsynchronized_pool_resource(const unsynchronized_pool_resource&) = delete;
    unsynchronized_pool_resource& operator=(const unsynchronized_pool_resource&) = delete;

    // Returns every chunk, oversized block and the pool array to upstream.
    ~unsynchronized_pool_resource() override;

    // release()
    //
    // Returns every chunk and oversized block to upstream, each with the size
    // and alignment it was obtained with; every pool starts again with
    // one-block chunks. The pool array stays. Never throws.
    void release() noexcept;

    // The upstream resource.
    memory_resource* upstream_resource() const noexcept;
    // The normalised options.
    pool_options options() const noexcept;
    // The number of pools (also before the first allocation creates them).
    std::size_t pool_count() const noexcept;
    // The pool that serves `bytes`: ceil(log2(max(bytes, smallest block)))
    // less log2(smallest block); `pool_count()` when no pool does.
    std::size_t pool_index(std::size_t bytes) const noexcept;
    // Blocks the next chunk of pool `pool` will hold; 1 when the pools do not
    // exist yet or `pool` is out of range.
    std::size_t pool_next_blocks_per_chunk(std::size_t pool) const noexcept;
    // Blocks waiting on pool `pool`'s free list; 0 when the pools do not
    // exist yet or `pool` is out of range.
    std::size_t pool_cached_blocks(std::size_t pool) const noexcept;
    // The block size of pool `pool` (`max_align << pool`); not range-checked.
    static std::size_t pool_block(std::size_t pool) noexcept;

protected:
    // Throws `std::bad_alloc` when the size computation of a chunk or an
    // oversized block would overflow; rethrows what upstream throws (the pool
    // or list being extended is then unchanged). Alignments up to `max_align`
    // are met by every block; larger ones are served as oversized blocks.
    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    // `bytes` and `alignment` must be those of the allocation. Never throws.
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override;
    // True only for this very object.
    bool do_is_equal(const memory_resource& other) const noexcept override;

private:
    detail::pool_resource m_engine;
};

}  // namespace tarvik::container::pmr

#endif
