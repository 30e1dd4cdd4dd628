// tarvik/container/pmr/std_bridge.hpp
//
// Adapters between this library's `memory_resource` and the standard
// `std::pmr::memory_resource`, both ways, so that the standard containers run
// on our resources and our resources can draw from a standard upstream.
//
//   namespace pmr = tarvik::container::pmr;
//   pmr::unsynchronized_pool_resource pool;
//   pmr::std_facade facade(&pool);                 // std face over ours
//   std::pmr::vector<int> v(&facade);              // allocates from `pool`
//
//   pmr::std_upstream up(std::pmr::new_delete_resource());  // ours over std
//   pmr::monotonic_buffer_resource arena(&up);
//
// Both are header-only and hold only a pointer: they never own the resource
// they forward to, which must outlive them (and every allocation made through
// them). Each call is forwarded unchanged, so thread-safety, exceptions and
// alignment limits are those of the target (our resources serve every
// power-of-two alignment).
#ifndef TARVIK_CONTAINER_PMR_STD_BRIDGE_HPP
#define TARVIK_CONTAINER_PMR_STD_BRIDGE_HPP

#include <tarvik/container/pmr/memory_resource.hpp>

#include <cstddef>
#include <memory_resource>

namespace tarvik::container::pmr {

// std_facade
//
// A `std::pmr::memory_resource` that forwards every call to one of our
// resources. Two facades compare equal when their targets do.
class std_facade final : public std::pmr::memory_resource {
public:
    // Forwards to `target`, which must not be null. Never throws.
    explicit std_facade(pmr::memory_resource* target) noexcept : m_target(target) {}

    // The resource this facade forwards to.
    pmr::memory_resource* target() const noexcept { return m_target; }

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        return m_target->allocate(bytes, alignment);
    }
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override {
        m_target->deallocate(p, bytes, alignment);
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        if (this == &other) return true;
        const auto* facade = dynamic_cast<const std_facade*>(&other);
        return facade != nullptr && *m_target == *facade->m_target;
    }

    pmr::memory_resource* m_target;  // never null; not owned
};

// std_upstream
//
// One of our `memory_resource`s that forwards every call to a standard
// resource, for use as the upstream of our resources. Two of them compare
// equal when their targets do.
class std_upstream final : public pmr::memory_resource {
public:
    // Forwards to `target`, which must not be null. Never throws.
    explicit std_upstream(std::pmr::memory_resource* target) noexcept : m_target(target) {}

    // The standard resource this adapter forwards to.
    std::pmr::memory_resource* target() const noexcept { return m_target; }

protected:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        return m_target->allocate(bytes, alignment);
    }
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override {
        m_target->deallocate(p, bytes, alignment);
    }
    bool do_is_equal(const pmr::memory_resource& other) const noexcept override {
        if (this == &other) return true;
        const auto* upstream = dynamic_cast<const std_upstream*>(&other);
        return upstream != nullptr && m_target->is_equal(*upstream->m_target);
    }

private:
    std::pmr::memory_resource* m_target;  // never null; not owned
};

}  // namespace tarvik::container::pmr

#endif  // TARVIK_CONTAINER_PMR_STD_BRIDGE_HPP
