// The process-wide resources: new/delete, null, and the default pointer that
// the global lock guards.
#include <tarvik/container/heap/parameters.hpp>
#include <tarvik/container/pmr/memory_resource.hpp>

#include <new>

#include "bad_alloc.hpp"

namespace tarvik::container::pmr {

memory_resource::~memory_resource() = default;

namespace {

class new_delete_resource_imp final : public memory_resource {
protected:
    // Up to max_align the plain operator serves, as it always has. Beyond
    // that the aligned form is used, even where the compiler's promise
    // (__STDCPP_DEFAULT_NEW_ALIGNMENT__, 16) would suggest the plain one
    // suffices: on 32-bit Windows the plain operator ends in the C run-time's
    // malloc, which aligns to 8 only. The aligned form is the run-time's own
    // aligned allocation there, so no request costs more than it asks for.
    // deallocate must see the same alignment to pick the matching form.
    static bool needs_aligned_form(std::size_t alignment) noexcept { return alignment > max_align; }

    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        if (needs_aligned_form(alignment)) return ::operator new[](bytes, std::align_val_t{alignment});
        return ::operator new[](bytes);
    }
    void do_deallocate(void* p, std::size_t, std::size_t alignment) override {
        if (needs_aligned_form(alignment)) {
            ::operator delete[](p, std::align_val_t{alignment});
        } else {
            ::operator delete[](p);
        }
    }
    bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }
};

struct null_memory_resource_imp final : memory_resource {
protected:
    void* do_allocate(std::size_t, std::size_t) override { detail::throw_bad_alloc(); }
    void do_deallocate(void*, std::size_t, std::size_t) override {}
    bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }
};

// Holds a resource that is built before any code runs (constant
// initialisation, so no call can see it unbuilt) and never destroyed: code in
// other libraries' static destructors may still allocate through it.
template <class Resource>
union immortal {
    Resource value;
    constexpr immortal() : value() {}
    ~immortal() {}
};

constinit immortal<new_delete_resource_imp> g_new_delete;
constinit immortal<null_memory_resource_imp> g_null;

// Guarded by the container library's global lock. Never null.
constinit memory_resource* g_default_resource = &g_new_delete.value;

}  // namespace

memory_resource* new_delete_resource() noexcept { return &g_new_delete.value; }

memory_resource* null_memory_resource() noexcept { return &g_null.value; }

memory_resource* get_default_resource() noexcept {
    if (!heap_global_sync_lock()) return new_delete_resource();
    memory_resource* const current = g_default_resource;
    heap_global_sync_unlock();
    return current;
}

memory_resource* set_default_resource(memory_resource* r) noexcept {
    if (!heap_global_sync_lock()) return new_delete_resource();
    memory_resource* const previous = g_default_resource;
    g_default_resource = r != nullptr ? r : new_delete_resource();
    heap_global_sync_unlock();
    return previous;
}

}  // namespace tarvik::container::pmr
