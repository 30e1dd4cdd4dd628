// tarvik/container/pmr/detail/pool_resource_base.hpp
//
// What the two pool resources share: the engine they hold and the queries
// that read it. Users name the derived classes, never this one.
#ifndef TARVIK_CONTAINER_PMR_DETAIL_POOL_RESOURCE_BASE_HPP
#define TARVIK_CONTAINER_PMR_DETAIL_POOL_RESOURCE_BASE_HPP

#include <tarvik/container/config.hpp>
#include <tarvik/container/pmr/detail/pool_resource.hpp>
#include <tarvik/container/pmr/memory_resource.hpp>
#include <tarvik/container/pmr/pool_options.hpp>

#include <cstddef>

namespace tarvik::container::pmr::detail {

// The queries below never throw and take no lock: on a resource shared
// between threads, call them while no other thread is using it.
class TARVIK_CONTAINER_DECL pool_resource_base : public memory_resource {
public:
    pool_resource_base(const pool_resource_base&) = delete;
    pool_resource_base& operator=(const pool_resource_base&) = delete;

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
    // The block size of pool `pool` (`max_align << pool`, in size_t
    // arithmetic: 0 once every bit is shifted out); not checked against the
    // pool count.
    static std::size_t pool_block(std::size_t pool) noexcept;

protected:
    // A null `upstream` means `get_default_resource()`, read now. Obtains no
    // memory. Never throws.
    pool_resource_base(const pool_options& options, memory_resource* upstream) noexcept;
    // Returns every chunk, oversized block and the pool array to upstream.
    ~pool_resource_base() override;

    // True only for this very object.
    bool do_is_equal(const memory_resource& other) const noexcept override;

    pool_resource m_engine;
};

}  // namespace tarvik::container::pmr::detail

#endif
