// tarvik/container/pmr/memory_resource.hpp
//
// `memory_resource`: the polymorphic allocation interface that every memory
// resource of the container library implements, and the process-wide
// resources every other resource falls back on: the new/delete resource, the
// null resource and the replaceable default resource.
//
//   namespace pmr = tarvik::container::pmr;
//   pmr::memory_resource* r = pmr::get_default_resource();
//   void* p = r->allocate(64, pmr::memory_resource::max_align);
//   r->deallocate(p, 64, pmr::memory_resource::max_align);
#ifndef TARVIK_CONTAINER_PMR_MEMORY_RESOURCE_HPP
#define TARVIK_CONTAINER_PMR_MEMORY_RESOURCE_HPP

#include <tarvik/container/config.hpp>
#include <tarvik/container/pmr/detail/layout.hpp>

#include <cstddef>

namespace tarvik::container::pmr {

// memory_resource
//
// Abstract allocator. Derived classes implement the three protected `do_`
// operations; the public operations forward to them unchanged and add no
// checks. Whether one object may be used from several threads at once is up
// to the derived class.
class TARVIK_CONTAINER_DECL memory_resource {
public:
    // The strictest alignment the library's own resources guarantee: 8 on
    // 32-bit targets, `alignof(std::max_align_t)` (16) on x86-64. Every
    // request those resources make of their upstream passes this alignment.
    static constexpr std::size_t max_align = detail::max_align;

    memory_resource() = default;
    memory_resource(const memory_resource&) = default;
    // Copies nothing: a resource's identity is its address.
    memory_resource& operator=(const memory_resource&) noexcept { return *this; }
    virtual ~memory_resource();

    // allocate(bytes, alignment)
    //
    // Returns `do_allocate(bytes, alignment)`. Throws what the resource
    // throws on exhaustion (`std::bad_alloc` for the library's resources).
    void* allocate(std::size_t bytes, std::size_t alignment = max_align) {
        return do_allocate(bytes, alignment);
    }

    // deallocate(p, bytes, alignment)
    //
    // Returns `p` to the resource; `bytes` and `alignment` must be those of
    // the allocation that produced `p` (not checked). Throws only what the
    // resource throws; the library's own resources never do.
    void deallocate(void* p, std::size_t bytes, std::size_t alignment = max_align) {
        do_deallocate(p, bytes, alignment);
    }

    // is_equal(other)
    //
    // True when memory allocated from one resource may be deallocated
    // through the other. Never throws.
    bool is_equal(const memory_resource& other) const noexcept { return do_is_equal(other); }

protected:
    virtual void* do_allocate(std::size_t bytes, std::size_t alignment) = 0;
    virtual void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) = 0;
    virtual bool do_is_equal(const memory_resource& other) const noexcept = 0;
};

inline bool operator==(const memory_resource& a, const memory_resource& b) noexcept {
    return &a == &b || a.is_equal(b);
}
inline bool operator!=(const memory_resource& a, const memory_resource& b) noexcept { return !(a == b); }

// new_delete_resource()
//
// The resource that allocates with the global operator new and frees with
// operator delete. Every power-of-two alignment is honoured: up to
// `max_align` through the plain operators, beyond it through their aligned
// forms (the plain operator's own alignment differs between platforms: 8 on
// 32-bit Windows). `deallocate` must be given the allocation's alignment.
// Exhaustion throws `std::bad_alloc`. Equal only to itself. The same address
// for the whole process; the object may be used from any thread and stays
// usable until the process ends. Never throws.
TARVIK_CONTAINER_DECL memory_resource* new_delete_resource() noexcept;

// null_memory_resource()
//
// A resource whose `allocate` always throws `std::bad_alloc` and whose
// `deallocate` does nothing: the upstream of a chain that must never grow.
// Equal only to itself. Thread-safe. Never throws.
TARVIK_CONTAINER_DECL memory_resource* null_memory_resource() noexcept;

// get_default_resource()
//
// The current default resource: what resources built without an upstream
// use. Initially `new_delete_resource()`. Reads the pointer under the
// container library's global lock; thread-safe. Never throws.
TARVIK_CONTAINER_DECL memory_resource* get_default_resource() noexcept;

// set_default_resource(r)
//
// Installs `r` (or `new_delete_resource()` when `r` is null) as the default
// and returns the previous default. The library never owns `r`: keep it alive
// while it is the default and while resources built on it exist. Resources
// that already exist keep the upstream they read at construction.
// Thread-safe (global lock). Never throws.
TARVIK_CONTAINER_DECL memory_resource* set_default_resource(memory_resource* r) noexcept;

}  // namespace tarvik::container::pmr

#endif
