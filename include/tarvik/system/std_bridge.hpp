// tarvik/system/std_bridge.hpp
//
// Error codes and conditions of the collection in programs that speak the
// standard library's <system_error>:
//
//   std::error_code e = tarvik::system::to_std_error_code(ec);
//   e.value() == ec.value(), e.message() == ec.message(),
//   e.category().name() is ec.category().name(), and
//   e == std::errc::no_such_file_or_directory exactly when ec stands for ENOENT.
//
// Each category of the collection is represented by one std::error_category
// adaptor for the whole process (it lives in libtarvik_system): categories
// that are equal by the collection's rule (the same identifier, whichever
// shared library holds the copy) share one adaptor, so converted codes
// compare equal exactly when the originals do. The adaptor passes name,
// message, portable condition and equivalence on to the category; a
// condition in the generic category becomes one in std::generic_category(),
// whose values are the same errno values.
#ifndef TARVIK_SYSTEM_STD_BRIDGE_HPP
#define TARVIK_SYSTEM_STD_BRIDGE_HPP

#include <system_error>

#include <tarvik/system/config.hpp>
#include <tarvik/system/error_code.hpp>

namespace tarvik::system {

// std_category(category)
//
// The std::error_category that stands for `category`: created on first use,
// never destroyed, the same object for every category equal to this one (a
// category without identifier has one of its own). The category must live as
// long as the program uses the adaptor (the built-in ones always do).
// Throws std::bad_alloc when a first use finds no memory. Thread-safe.
TARVIK_SYSTEM_DECL std::error_category const& std_category(error_category const& category);

// to_std_error_code(code)
//
// The same value in the category's adaptor. Throws std::bad_alloc as
// `std_category`. Thread-safe.
inline std::error_code to_std_error_code(error_code const& code) {
    return std::error_code(code.value(), std_category(code.category()));
}

// to_std_error_condition(condition)
//
// A generic condition in std::generic_category(); any other in its
// category's adaptor. Throws std::bad_alloc as `std_category`. Thread-safe.
inline std::error_condition to_std_error_condition(error_condition const& condition) {
    if (condition.category() == generic_category())
        return std::error_condition(condition.value(), std::generic_category());
    return std::error_condition(condition.value(), std_category(condition.category()));
}

}  // namespace tarvik::system

#endif  // TARVIK_SYSTEM_STD_BRIDGE_HPP
