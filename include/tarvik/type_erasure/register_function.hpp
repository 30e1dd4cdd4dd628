// tarvik/type_erasure/register_function.hpp
//
// The process-wide function registry: a map from a signature, the sequence
// of run-time type identities of a call's arguments, to a function.
// Programs that dispatch on the dynamic types of their arguments register an
// implementation per combination of types once and look it up per call:
//
//   using namespace tarvik::type_erasure;
//   void add_ints(int*, int*);
//   register_function(&add_ints);                     // key: (int*, int*)
//   ...
//   auto f = lookup_function<void(int*, int*)>({&typeid(*a), &typeid(*b)});
//   f(pa, pb);
//
// Keys compare by the addresses of their `std::type_info` records, position
// by position; a prefix orders before a longer key. Two records describing
// the same type (one per shared library, say) are different key elements.
//
// The untyped entry points of `detail` (`register_function_impl`,
// `lookup_function_impl`) are the same registry; the typed ones convert the
// function pointer for the caller.
#ifndef TARVIK_TYPE_ERASURE_REGISTER_FUNCTION_HPP
#define TARVIK_TYPE_ERASURE_REGISTER_FUNCTION_HPP

#include <type_traits>
#include <typeinfo>
#include <vector>

#include <tarvik/type_erasure/config.hpp>

namespace tarvik {
namespace type_erasure {

namespace detail {

using key_type = std::vector<const std::type_info*>;
// A registered function, stored untyped; callers convert it back to its type.
using function_ptr = void (*)();

}  // namespace detail

// A signature: the type identities of a call's arguments, in order.
using key_type = detail::key_type;

// Thrown (directly, not through the throw wrapper) by a lookup that finds no
// function. what() names the key and, for a typed lookup, the function type
// asked for:
//
//   bad cast: no function registered for the key (int, double)
//   bad cast: no function of type int (*)(int, double) registered for the key (int, double)
//
// Copies share the text; copying never throws.
class TARVIK_TYPE_ERASURE_DECL bad_any_cast : public std::bad_cast {
public:
    // what() is "bad cast". Never throws.
    bad_any_cast() noexcept;
    // what() names `key` and, when not null, `requested` (the type of the
    // function pointer asked for), with demangled type names. Should the text
    // not be built (memory exhausted), what() is "bad cast". Never throws.
    explicit bad_any_cast(const key_type& key, const std::type_info* requested = nullptr) noexcept;

    // Copies share the text. Never throw.
    bad_any_cast(const bad_any_cast& other) noexcept;
    bad_any_cast& operator=(const bad_any_cast& other) noexcept;
    ~bad_any_cast() override;

    const char* what() const noexcept override;

private:
    struct shared_text;  // the composed text with its count of owners
    shared_text* text_ = nullptr;
};

namespace detail {
// register_function_impl(key, fn)
//
// Registers `fn` for `key` unless a function is already registered for an
// equal key: the first registration stays, later ones are ignored silently.
// Throws std::bad_alloc, or lock_error/thread_resource_error from the lock;
// the registry is unchanged then. Thread-safe: registrations are exclusive.
TARVIK_TYPE_ERASURE_DECL void register_function_impl(const key_type& key, function_ptr fn);

// lookup_function_impl(key)
//
// Returns the function registered for `key`; throws `bad_any_cast` (naming
// the key) when there is none, and lock_error/thread_resource_error from the lock. The result is
// valid while the library is loaded. Thread-safe: lookups run in parallel.
TARVIK_TYPE_ERASURE_DECL function_ptr lookup_function_impl(const key_type& key);

}  // namespace detail

// key_of<Args...>()
//
// The key of a signature: the type identities of `Args`, in order (as
// `typeid` sees them: references and top-level const dropped). Never throws
// but std::bad_alloc.
template <class... Args>
detail::key_type key_of() {
    return detail::key_type{&typeid(Args)...};
}

namespace detail {

// The key of a function type's parameters.
template <class F>
struct parameters_key;
template <class R, class... Args>
struct parameters_key<R(Args...)> {
    static key_type get() { return key_of<Args...>(); }
};
template <class R, class... Args>
struct parameters_key<R(Args...) noexcept> {
    static key_type get() { return key_of<Args...>(); }
};

}  // namespace detail

// register_function(key, fn) / register_function(fn)
//
// Registers the function `fn` for `key`, or for the key of its own parameter
// types (`key_of<Args...>()`); as `register_function_impl`: the first
// registration for a key stays, later ones are ignored. Throws
// std::bad_alloc, or lock_error/thread_resource_error from the lock; the
// registry is unchanged then. Thread-safe.
template <class F>
void register_function(const key_type& key, F* fn) {
    static_assert(std::is_function_v<F>, "register_function takes a pointer to a function");
    detail::register_function_impl(key, reinterpret_cast<detail::function_ptr>(fn));
}
template <class F>
void register_function(F* fn) {
    static_assert(std::is_function_v<F>, "register_function takes a pointer to a function");
    register_function(detail::parameters_key<F>::get(), fn);
}

// lookup_function<F>(key) / lookup_function<F>()
//
// The function registered for `key`, or for the key of F's parameter types,
// as a pointer to the function type F (say `int(int, double)`). F must be
// the type the function was registered with: the key holds the argument
// types only. Throws `bad_any_cast` naming the key and F when none is
// registered, and lock_error/thread_resource_error from the lock.
// Thread-safe: lookups run in parallel.
template <class F>
F* lookup_function(const key_type& key) {
    static_assert(std::is_function_v<F>, "lookup_function<F> takes a function type, such as int(int)");
    detail::function_ptr fn;
    try {
        fn = detail::lookup_function_impl(key);
    } catch (const bad_any_cast&) {
        throw bad_any_cast(key, &typeid(F*));
    }
    return reinterpret_cast<F*>(fn);
}
template <class F>
F* lookup_function() {
    static_assert(std::is_function_v<F>, "lookup_function<F> takes a function type, such as int(int)");
    return lookup_function<F>(detail::parameters_key<F>::get());
}

}  // namespace type_erasure
}  // namespace tarvik

#endif  // TARVIK_TYPE_ERASURE_REGISTER_FUNCTION_HPP
