// tarvik/type_erasure/register_function.hpp
//
// The process-wide function registry: a map from a signature, the sequence
// of run-time type identities of a call's arguments, to a function.
// Programs that dispatch on the dynamic types of their arguments register an
// implementation per combination of types once and look it up per call:
//
//   using namespace tarvik::type_erasure;
//   void add_ints(int*, int*);
//   detail::register_function_impl(key_of<int, int>(),
//                                  reinterpret_cast<detail::function_ptr>(&add_ints));
//   ...
//   auto f = detail::lookup_function_impl({&typeid(*a), &typeid(*b)});
//   reinterpret_cast<void (*)(int*, int*)>(f)(pa, pb);
//
// Keys compare by the addresses of their `std::type_info` records, position
// by position; a prefix orders before a longer key. Two records describing
// the same type (one per shared library, say) are different key elements.
#ifndef TARVIK_TYPE_ERASURE_REGISTER_FUNCTION_HPP
#define TARVIK_TYPE_ERASURE_REGISTER_FUNCTION_HPP

#include <typeinfo>
#include <vector>

#include <tarvik/type_erasure/config.hpp>

namespace tarvik {
namespace type_erasure {

// Thrown (directly, not through the throw wrapper) by a lookup that finds no
// function. what() is "bad cast".
class TARVIK_TYPE_ERASURE_DECL bad_any_cast : public std::bad_cast {
public:
    const char* what() const noexcept override;
};

namespace detail {

using key_type = std::vector<const std::type_info*>;
// A registered function, stored untyped; callers convert it back to its type.
using function_ptr = void (*)();

// register_function_impl(key, fn)
//
// Registers `fn` for `key` unless a function is already registered for an
// equal key: the first registration stays, later ones are ignored silently.
// Throws std::bad_alloc, or lock_error/thread_resource_error from the lock;
// the registry is unchanged then. Thread-safe: registrations are exclusive.
TARVIK_TYPE_ERASURE_DECL void register_function_impl(const key_type& key, function_ptr fn);

// lookup_function_impl(key)
//
// Returns the function registered for `key`; throws `bad_any_cast` when there
// is none, and lock_error/thread_resource_error from the lock. The result is
// valid while the library is loaded. Thread-safe: lookups run in parallel.
TARVIK_TYPE_ERASURE_DECL function_ptr lookup_function_impl(const key_type& key);

}  // namespace detail

// key_of<Args...>()
//
// The key of a signature: the type identities of `Args`, in order. Never
// throws but std::bad_alloc.
template <class... Args>
detail::key_type key_of() {
    return detail::key_type{&typeid(Args)...};
}

}  // namespace type_erasure
}  // namespace tarvik

#endif  // TARVIK_TYPE_ERASURE_REGISTER_FUNCTION_HPP
