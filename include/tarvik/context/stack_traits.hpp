// tarvik/context/stack_traits.hpp
//
// `stack_traits` reports the sizes that stack allocators work with. All
// functions are static, never throw and are thread-safe.
#ifndef TARVIK_CONTEXT_STACK_TRAITS_HPP
#define TARVIK_CONTEXT_STACK_TRAITS_HPP

#include <cstddef>

#include <tarvik/context/config.hpp>

namespace tarvik::context {

struct TARVIK_CONTEXT_DECL stack_traits {
    // True: the platform sets no upper limit on the size of a stack that the
    // caller supplies. Test it before calling `maximum_size()`.
    static bool is_unbounded() noexcept;

    // The system page size, queried once per process (the first call may come
    // from several threads at once). Should the system not answer, the value is
    // `minimum_size()`.
    static std::size_t page_size() noexcept;

    // 131072 (128 KiB): a stack size that suits most context functions.
    static std::size_t default_size() noexcept;

    // 4096: the smallest stack size worth allocating.
    static std::size_t minimum_size() noexcept;

    // Precondition: `is_unbounded()` is false, which never holds here. The
    // debug build (-gd) reports the violated precondition "! is_unbounded()"
    // and aborts; the release build returns 1073741824 (1 GiB).
    static std::size_t maximum_size() noexcept;

    stack_traits() noexcept = default;
    stack_traits(const stack_traits&) noexcept = default;
    // Does nothing: the traits have no state.
    stack_traits& operator=(const stack_traits&) noexcept;
};

}  // namespace tarvik::context

#endif  // TARVIK_CONTEXT_STACK_TRAITS_HPP
