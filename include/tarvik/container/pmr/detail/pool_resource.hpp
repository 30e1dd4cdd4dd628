// tarvik/container/pmr/detail/pool_resource.hpp
//
// The engine behind both pool resources. Users never name it; it is declared
// here only because the pool resources hold one by value.
#ifndef TARVIK_CONTAINER_PMR_DETAIL_POOL_RESOURCE_HPP
#define TARVIK_CONTAINER_PMR_DETAIL_POOL_RESOURCE_HPP

#include <tarvik/container/pmr/memory_resource.hpp>
#include <tarvik/container/pmr/pool_options.hpp>

#include <cstddef>

namespace tarvik::container::pmr::detail {

// Pool `i` serves blocks of `smallest_pool_block << i` bytes, carved from
// chunks obtained from upstream; chunks of a pool hold 1, 2, 4, ... blocks up
// to `max_blocks_per_chunk`. Requests above the largest pool block (or with
// an alignment above `max_align`) get their own upstream block, kept on a
// circular list so that `release()` can return it.
//
// Invariant: a pool block is on its pool's free list or in the caller's
//            hands, never both; the free list links through each block's
//            first word.
// Invariant: m_pools is null exactly while m_pool_count is 0.
class pool_resource {
public:
    // Links of the oversized list; the list header is one of these too.
    struct oversized_link {
        oversized_link* next;
        oversized_link* previous;
    };
    struct pool_record;

    pool_resource(const pool_options& options, memory_resource* upstream) noexcept;
    pool_resource(const pool_resource&) = delete;
    pool_resource& operator=(const pool_resource&) = delete;
    ~pool_resource();

    void* do_allocate(std::size_t bytes, std::size_t alignment);
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) noexcept;
    void release() noexcept;

    memory_resource* upstream_resource() const noexcept { return m_upstream; }
    pool_options options() const noexcept { return m_options; }
    std::size_t pool_count() const noexcept;
    std::size_t pool_index(std::size_t bytes) const noexcept;
    std::size_t pool_next_blocks_per_chunk(std::size_t pool) const noexcept;
    std::size_t pool_cached_blocks(std::size_t pool) const noexcept;
    static std::size_t pool_block(std::size_t pool) noexcept;

private:
    void create_pools();
    void replenish(pool_record& pool, std::size_t block_size);
    void* allocate_oversized(std::size_t bytes, std::size_t alignment);
    void deallocate_oversized(void* p) noexcept;

    pool_options m_options;                                  // normalised
    memory_resource* m_upstream;                             // never null
    oversized_link m_oversized{&m_oversized, &m_oversized};  // empty: both point here
    pool_record* m_pools = nullptr;                          // null until the first allocation
    std::size_t m_pool_count = 0;                            // 0 until the first allocation
};

}  // namespace tarvik::container::pmr::detail

#endif
