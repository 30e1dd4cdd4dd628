// tarvik/system/throw_marker.hpp
//
// How operations with an `error_code&` overload report failures.
//
// An operation that can fail in the operating system comes in two forms: one
// without an error_code and one taking `error_code& ec`. Passing
// `throw_marker()` as `ec` asks the operation to throw `system_error` instead
// of reporting into `ec`:
//
//   error_code ec;
//   auto t = steady_clock::now(ec);           // failure reported in ec
//   auto u = steady_clock::now(throw_marker()); // failure thrown
//
// The marker refers to no object. It is the fixed address 8, the same in every
// shared library and every program, and is never read or written: only its
// address is compared.
#ifndef TARVIK_SYSTEM_THROW_MARKER_HPP
#define TARVIK_SYSTEM_THROW_MARKER_HPP

#include <cstdint>

#include <tarvik/exception/throw_exception.hpp>
#include <tarvik/system/error_code.hpp>
#include <tarvik/system/system_error.hpp>

namespace tarvik::system {

namespace detail {
// A fixed address rather than an object: a hidden object would have one
// address per shared library. 8 is suitably aligned for error_code and can
// never hold one.
constexpr std::uintptr_t throw_marker_address = 8;
}  // namespace detail

// throw_marker()
//
// The error_code& that asks an operation to throw. Never dereference it.
inline error_code& throw_marker() noexcept {
    return *reinterpret_cast<error_code*>(detail::throw_marker_address);
}

// Whether `ec` is the throw marker.
inline bool is_throw_marker(error_code const& ec) noexcept {
    return reinterpret_cast<std::uintptr_t>(&ec) == detail::throw_marker_address;
}

// report_or_throw(ec, value, category, context)
//
// Reports a failure: when `ec` is the throw marker, throws
// system_error(value, category, context) through the throw wrapper; otherwise
// assigns (value, category) to `ec` and returns, and the caller returns its
// neutral result. Touches nothing but `ec`; may allocate only on the throwing
// path.
inline void report_or_throw(error_code& ec, int value, error_category const& category, char const* context) {
    if (is_throw_marker(ec)) throw_exception(system_error(value, category, context));
    ec.assign(value, category);
}

// report_success(ec)
//
// Reports success: clears `ec` unless it is the throw marker. Never throws.
inline void report_success(error_code& ec) noexcept {
    if (!is_throw_marker(ec)) ec.clear();
}

}  // namespace tarvik::system

#endif  // TARVIK_SYSTEM_THROW_MARKER_HPP
