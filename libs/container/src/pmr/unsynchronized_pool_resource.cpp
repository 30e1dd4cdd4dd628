#include <tarvik/container/pmr/unsynchronized_pool_resource.hpp>

namespace tarvik::container::pmr {

unsynchronized_pool_resource::unsynchronized_pool_resource() noexcept
    : unsynchronized_pool_resource(pool_options{}, get_default_resource()) {}

unsynchronized_pool_resource::unsynchronized_pool_resource(memory_resource* upstream) noexcept
    : unsynchronized_pool_resource(pool_options{}, upstream) {}

unsynchronized_pool_resource::unsynchronized_pool_resource(const pool_options& options) noexcept
    : unsynchronized_pool_resource(options, get_default_resource()) {}

unsynchronized_pool_resource::unsynchronized_pool_resource(const pool_options& options,
                                                           memory_resource* upstream) noexcept
    : m_engine(options, upstream) {}

unsynchronized_pool_resource::~unsynchronized_pool_resource() = default;

void unsynchronized_pool_resource::release() noexcept { m_engine.release(); }

memory_resource* unsynchronized_pool_resource::upstream_resource() const noexcept {
    return m_engine.upstream_resource();
}
pool_options unsynchronized_pool_resource::options() const noexcept { return m_engine.options(); }
std::size_t unsynchronized_pool_resource::pool_count() const noexcept { return m_engine.pool_count(); }
std::size_t unsynchronized_pool_resource::pool_index(std::size_t bytes) const noexcept {
    return m_engine.pool_index(bytes);
}
std::size_t unsynchronized_pool_resource::pool_next_blocks_per_chunk(std::size_t pool) const noexcept {
    return m_engine.pool_next_blocks_per_chunk(pool);
}
std::size_t unsynchronized_pool_resource::pool_cached_blocks(std::size_t pool) const noexcept {
    return m_engine.pool_cached_blocks(pool);
}
std::size_t unsynchronized_pool_resource::pool_block(std::size_t pool) noexcept {
    return detail::pool_resource::pool_block(pool);
}

void* unsynchronized_pool_resource::do_allocate(std::size_t bytes, std::size_t alignment) {
    return m_engine.do_allocate(bytes, alignment);
}

void unsynchronized_pool_resource::do_deallocate(void* p, std::size_t bytes, std::size_t alignment) {
    m_engine.do_deallocate(p, bytes, alignment);
}

bool unsynchronized_pool_resource::do_is_equal(const memory_resource& other) const noexcept {
    return this == &other;
}

}  // namespace tarvik::container::pmr
