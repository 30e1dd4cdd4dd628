// The queries both pool resources share; each reads the engine.
#include <tarvik/container/pmr/detail/pool_resource_base.hpp>

namespace tarvik::container::pmr::detail {

// A null upstream is replaced by the default resource read once here, so the engine always holds a
// non-null upstream and a later set_default_resource does not change it.
pool_resource_base::pool_resource_base(const pool_options& options, memory_resource* upstream) noexcept
    : m_engine(options, upstream != nullptr ? upstream : get_default_resource()) {}

pool_resource_base::~pool_resource_base() = default;

memory_resource* pool_resource_base::upstream_resource() const noexcept {
    return m_engine.upstream_resource();
}
pool_options pool_resource_base::options() const noexcept { return m_engine.options(); }
// Before the first allocation the count is worked out from the normalised largest block size, and
// after it the stored count is returned; the two agree.
std::size_t pool_resource_base::pool_count() const noexcept { return m_engine.pool_count(); }
std::size_t pool_resource_base::pool_index(std::size_t bytes) const noexcept {
    return m_engine.pool_index(bytes);
}
std::size_t pool_resource_base::pool_next_blocks_per_chunk(std::size_t pool) const noexcept {
    return m_engine.pool_next_blocks_per_chunk(pool);
}
std::size_t pool_resource_base::pool_cached_blocks(std::size_t pool) const noexcept {
    return m_engine.pool_cached_blocks(pool);
}
// This is static, so it needs no engine, and it returns 0 for indices at or beyond the word width.
std::size_t pool_resource_base::pool_block(std::size_t pool) noexcept {
    return pool_resource::pool_block(pool);
}

// Resources compare equal only when they are the same object, so memory is never freed through a
// different pool resource.
bool pool_resource_base::do_is_equal(const memory_resource& other) const noexcept { return this == &other; }

}  // namespace tarvik::container::pmr::detail
