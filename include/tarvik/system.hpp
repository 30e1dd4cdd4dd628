// tarvik/system.hpp: the error-reporting foundation of the collection.
//
// error_code, error_condition, error_category    error values and their families
// generic_category(), system_category()          the two built-in categories
// system_error                                   the exception carrying an error_code
// throw_marker(), report_or_throw()              how error_code& overloads report
// to_std_error_code(), std_category()            the way into <system_error>
//
// Header code, but for the std bridge: libtarvik_system exports std_category()
// and dummy_exported_function().
#ifndef TARVIK_SYSTEM_HPP
#define TARVIK_SYSTEM_HPP

#include <tarvik/system/config.hpp>
#include <tarvik/system/error_code.hpp>
#include <tarvik/system/generic_category.hpp>
#include <tarvik/system/std_bridge.hpp>
#include <tarvik/system/system_category.hpp>
#include <tarvik/system/system_error.hpp>
#include <tarvik/system/throw_marker.hpp>

namespace tarvik::system {

// Does nothing. Exported so that programs that link libtarvik_system by name
// link. Never throws; thread-safe.
TARVIK_SYSTEM_DECL void dummy_exported_function();

}  // namespace tarvik::system

#endif  // TARVIK_SYSTEM_HPP
