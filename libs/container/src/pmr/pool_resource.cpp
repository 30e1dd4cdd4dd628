// The pool engine behind both pool resources.
#include <tarvik/container/pmr/detail/pool_resource.hpp>

#include <bit>
#include <cstdint>
#include <limits>

#include <tarvik/config/assert.hpp>

#include "bad_alloc.hpp"
#include "size_math.hpp"

namespace tarvik::container::pmr::detail {

namespace {

// Option limits and defaults; 0 in an option field asks for the default.
constexpr std::size_t default_max_blocks_per_chunk = 32;           // also the cap
constexpr std::size_t default_largest_required_pool_block = 4096;  // also the cap

// The smallest pool block is the guaranteed alignment, so that blocks laid
// back to back after a max_align-sized chunk header all keep that alignment:
// 8 on i386 (pools of 8 .. 4096, ten of them), 16 on x86-64 (16 .. 4096, nine).
constexpr std::size_t smallest_pool_block = max_align;
constexpr unsigned smallest_pool_shift = log2_exact(smallest_pool_block);

// A free block's first word links to the next free block of its pool.
struct free_block {
    free_block* next;  // null at the end of the list
};

// Every chunk starts with this header; its blocks follow back to back.
//
//   [ previous chunk | total size (blocks x block size + header) | blocks ... ]
//     one word         one word
struct chunk_header {
    chunk_header* previous;  // the chunk this pool obtained before, or null
    std::size_t total_size;  // what upstream was asked for, header included
};
constexpr std::size_t chunk_header_size = 2 * header_word;  // 8 on i386, 16 on x86-64
static_assert(sizeof(chunk_header) == chunk_header_size);
static_assert(chunk_header_size % max_align == 0, "blocks after the header stay aligned");

// An oversized block: a request too large for any pool (or aligned beyond
// max_align) gets an upstream block of its own, headed by
//
//   [ next | previous | total size | offset | caller's memory ... ]
//     one word each
//
// `offset` is the distance from the start of the upstream block to the
// header: 0, except for over-aligned requests, where the header sits just
// below the first suitably aligned address.
struct oversized_header {
    pool_resource::oversized_link links;  // neighbours on the oversized list
    std::size_t total_size;               // what upstream was asked for
    std::size_t offset;                   // upstream block start = header - offset
};
constexpr std::size_t oversized_header_size = 4 * header_word;  // 16 on i386, 32 on x86-64
static_assert(sizeof(oversized_header) == oversized_header_size);
static_assert(oversized_header_size % max_align == 0, "the caller's memory stays aligned");

std::size_t normalise_max_blocks(std::size_t requested) noexcept {
    if (requested == 0 || requested > default_max_blocks_per_chunk) return default_max_blocks_per_chunk;
    return requested;
}

std::size_t normalise_largest_block(std::size_t requested) noexcept {
    if (requested == 0 || requested > default_largest_required_pool_block) {
        return default_largest_required_pool_block;
    }
    if (requested < smallest_pool_block) return smallest_pool_block;
    return std::bit_ceil(requested);
}

oversized_header* header_of(pool_resource::oversized_link* link) noexcept {
    return reinterpret_cast<oversized_header*>(link);
}

}  // namespace

// One per pool. Invariant: every block of every chunk on `chunks` is either on
// `free` or held by a caller.
struct pool_resource::pool_record {
    chunk_header* chunks;               // newest chunk first, or null
    free_block* free;                   // next block to hand out, or null
    std::size_t next_blocks_per_chunk;  // 1, 2, 4, ... up to max_blocks_per_chunk
};
static_assert(sizeof(pool_resource::pool_record) == 3 * header_word);

pool_resource::pool_resource(const pool_options& options, memory_resource* upstream) noexcept
    : m_options{normalise_max_blocks(options.max_blocks_per_chunk),
                normalise_largest_block(options.largest_required_pool_block)},
      m_upstream(upstream) {}

pool_resource::~pool_resource() {
    release();
    if (m_pools != nullptr) {
        m_upstream->deallocate(m_pools, m_pool_count * sizeof(pool_record), max_align);
    }
}

std::size_t pool_resource::pool_count() const noexcept {
    if (m_pools != nullptr) return m_pool_count;
    return log2_exact(m_options.largest_required_pool_block) - smallest_pool_shift + 1;
}

std::size_t pool_resource::pool_index(std::size_t bytes) const noexcept {
    if (bytes > m_options.largest_required_pool_block) return pool_count();
    if (bytes <= smallest_pool_block) return 0;
    // ceil(log2(bytes)) with one bit scan.
    return static_cast<std::size_t>(std::bit_width(bytes - 1)) - smallest_pool_shift;
}

std::size_t pool_resource::pool_next_blocks_per_chunk(std::size_t pool) const noexcept {
    if (m_pools == nullptr || pool >= m_pool_count) return 1;
    return m_pools[pool].next_blocks_per_chunk;
}

std::size_t pool_resource::pool_cached_blocks(std::size_t pool) const noexcept {
    if (m_pools == nullptr || pool >= m_pool_count) return 0;
    std::size_t count = 0;
    for (free_block* block = m_pools[pool].free; block != nullptr; block = block->next) ++count;
    return count;
}

std::size_t pool_resource::pool_block(std::size_t pool) noexcept {
    // Any index is accepted: once the shift has pushed every bit out the
    // size is 0, as it already is for the last few indices below the word
    // width. A shift by the width or more would be undefined, not 0.
    if (pool >= std::numeric_limits<std::size_t>::digits) return 0;
    return smallest_pool_block << pool;
}

void pool_resource::create_pools() {
    const std::size_t count = pool_count();
    auto* const pools =
        static_cast<pool_record*>(m_upstream->allocate(count * sizeof(pool_record), max_align));
    for (std::size_t i = 0; i < count; ++i) pools[i] = pool_record{nullptr, nullptr, 1};
    m_pools = pools;
    m_pool_count = count;
}

void pool_resource::replenish(pool_record& pool, std::size_t block_size) {
    const std::size_t limit = m_options.max_blocks_per_chunk;
    std::size_t blocks = limit < pool.next_blocks_per_chunk ? limit : pool.next_blocks_per_chunk;
    if (blocks > size_max / block_size) blocks = size_max / block_size;
    const std::size_t storage = blocks * block_size;
    if (storage > size_max - chunk_header_size) throw_bad_alloc();

    const std::size_t total_size = storage + chunk_header_size;
    auto* const chunk = static_cast<chunk_header*>(m_upstream->allocate(total_size, max_align));
    chunk->previous = pool.chunks;
    chunk->total_size = total_size;
    pool.chunks = chunk;

    // Pushed in address order, so the highest block ends up first and is
    // handed out first.
    char* const first = reinterpret_cast<char*>(chunk) + chunk_header_size;
    free_block* head = pool.free;
    for (std::size_t i = 0; i < blocks; ++i) {
        auto* const block = reinterpret_cast<free_block*>(first + i * block_size);
        block->next = head;
        head = block;
    }
    pool.free = head;
    pool.next_blocks_per_chunk = limit / 2 < blocks ? limit : 2 * blocks;
}

void* pool_resource::allocate_oversized(std::size_t bytes, std::size_t alignment) {
    // Upstream blocks are max_align-aligned; reaching a larger alignment
    // costs at most the difference.
    const std::size_t slack = alignment > max_align ? alignment - max_align : 0;
    if (bytes > size_max - oversized_header_size - slack) throw_bad_alloc();
    const std::size_t total_size = bytes + oversized_header_size + slack;
    char* const block = static_cast<char*>(m_upstream->allocate(total_size, max_align));

    char* const memory =
        align_up(block + oversized_header_size, alignment > max_align ? alignment : max_align);
    auto* const header = reinterpret_cast<oversized_header*>(memory - oversized_header_size);
    header->total_size = total_size;
    header->offset = static_cast<std::size_t>(reinterpret_cast<char*>(header) - block);
    header->links.next = m_oversized.next;
    header->links.previous = &m_oversized;
    m_oversized.next->previous = &header->links;
    m_oversized.next = &header->links;
    return memory;
}

void pool_resource::deallocate_oversized(void* p) noexcept {
    oversized_header* const header =
        reinterpret_cast<oversized_header*>(static_cast<char*>(p) - oversized_header_size);
    header->links.previous->next = header->links.next;
    header->links.next->previous = header->links.previous;
    m_upstream->deallocate(reinterpret_cast<char*>(header) - header->offset, header->total_size, max_align);
}

void* pool_resource::do_allocate(std::size_t bytes, std::size_t alignment) {
    if (m_pools == nullptr) create_pools();
    if (bytes > m_options.largest_required_pool_block || alignment > max_align) {
        return allocate_oversized(bytes, alignment);
    }
    const std::size_t index = pool_index(bytes);
    pool_record& pool = m_pools[index];
    if (pool.free == nullptr) replenish(pool, pool_block(index));
    free_block* const block = pool.free;
    if (block != nullptr) pool.free = block->next;
    return block;
}

namespace {
// Debug builds only: whether `p` is a block of the pool whose chunks start at
// `chunks`. A deallocation that names the wrong size would otherwise put the
// block on another pool's free list, to be handed out later as a block of
// that pool's size: silent corruption far from its cause.
[[maybe_unused]] bool is_block_of(const chunk_header* chunks, std::size_t block_size,
                                  const void* p) noexcept {
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    for (const chunk_header* chunk = chunks; chunk != nullptr; chunk = chunk->previous) {
        const auto first = reinterpret_cast<std::uintptr_t>(chunk) + chunk_header_size;
        const auto end = reinterpret_cast<std::uintptr_t>(chunk) + chunk->total_size;
        if (address >= first && address < end) return (address - first) % block_size == 0;
    }
    return false;
}

// Debug builds only: whether `p` is on a pool's free list already. A second
// deallocation would otherwise put it there twice, and two later
// allocations would hand out the same block.
[[maybe_unused]] bool is_free_already(const free_block* list, const void* p) noexcept {
    for (const free_block* block = list; block != nullptr; block = block->next) {
        if (block == p) return true;
    }
    return false;
}

// Debug builds only: whether `p` is the memory of a block on the oversized list.
[[maybe_unused]] bool is_oversized_block(const pool_resource::oversized_link* list, const void* p) noexcept {
    for (const pool_resource::oversized_link* link = list->next; link != list; link = link->next) {
        if (reinterpret_cast<const char*>(link) + oversized_header_size == p) return true;
    }
    return false;
}

#if defined(TARVIK_DEBUG_BUILD)
// Debug builds only: whether `p` is a block of any pool of `pools`.
bool is_pooled_block(const pool_resource::pool_record* pools, std::size_t count, const void* p) noexcept {
    for (std::size_t i = 0; i < count; ++i) {
        if (is_block_of(pools[i].chunks, pool_resource::pool_block(i), p)) return true;
    }
    return false;
}
#endif

[[maybe_unused]] constexpr const char wrong_size_text[] =
    "pool resource: deallocate with a size or alignment other than the allocation's";
[[maybe_unused]] constexpr const char not_allocated_text[] =
    "pool resource: deallocate of a block that is not allocated (freed twice, or not from this resource)";
}  // namespace

void pool_resource::do_deallocate(void* p, std::size_t bytes, std::size_t alignment) noexcept {
    if (bytes > m_options.largest_required_pool_block || alignment > max_align) {
#if defined(TARVIK_DEBUG_BUILD)
        if (!is_oversized_block(&m_oversized, p)) {
            // A pool's block named with an oversized size, or no block at all.
            const bool pooled = m_pools != nullptr && is_pooled_block(m_pools, m_pool_count, p);
            TARVIK_ASSERT_MSG(!pooled, wrong_size_text);
            TARVIK_ASSERT_MSG(false, not_allocated_text);
        }
#endif
        deallocate_oversized(p);
        return;
    }
    TARVIK_ASSERT_MSG(m_pools != nullptr &&
                          is_block_of(m_pools[pool_index(bytes)].chunks, pool_block(pool_index(bytes)), p),
                      wrong_size_text);
    pool_record& pool = m_pools[pool_index(bytes)];
    TARVIK_ASSERT_MSG(!is_free_already(pool.free, p), not_allocated_text);
    auto* const block = static_cast<free_block*>(p);
    block->next = pool.free;
    pool.free = block;
}

void pool_resource::release() noexcept {
    for (oversized_link* link = m_oversized.next; link != &m_oversized;) {
        oversized_header* const header = header_of(link);
        link = link->next;  // read before the block goes away
        m_upstream->deallocate(reinterpret_cast<char*>(header) - header->offset, header->total_size,
                               max_align);
    }
    m_oversized = oversized_link{&m_oversized, &m_oversized};

    for (std::size_t i = 0; i < m_pool_count; ++i) {
        pool_record& pool = m_pools[i];
        pool.free = nullptr;
        for (chunk_header* chunk = pool.chunks; chunk != nullptr;) {
            chunk_header* const previous = chunk->previous;
            m_upstream->deallocate(chunk, chunk->total_size, max_align);
            chunk = previous;
        }
        pool.chunks = nullptr;
        pool.next_blocks_per_chunk = 1;
    }
}

}  // namespace tarvik::container::pmr::detail
