// How every clock of the library reports: the unit conversions shared by the
// clocks and the one place where a platform error becomes an error_code or a
// thrown system_error.
#ifndef TARVIK_LIBS_CHRONO_SRC_CLOCK_REPORT_HPP
#define TARVIK_LIBS_CHRONO_SRC_CLOCK_REPORT_HPP

#include <cstdint>

#include <tarvik/config/assert.hpp>
#include <tarvik/system/error_code.hpp>
#include <tarvik/system/throw_marker.hpp>

namespace tarvik::chrono::detail {

constexpr std::int64_t nanoseconds_per_100ns = 100;
constexpr std::int64_t nanoseconds_per_millisecond = 1000000;

// The assertion text of every clock failure except the steady clock's.
constexpr char const internal_error_text[] = "Tarvik::Chrono - Internal Error";

// A failed operating-system query of a clock's `now(ec)`: throws
// system_error(error, system category, context) for the throw marker, else
// stores the error in `ec`. The caller then returns the zero reading.
inline void report_failure(system::error_code& ec, int error, char const* context) {
    system::report_or_throw(ec, error, system::system_category(), context);
}

}  // namespace tarvik::chrono::detail

#endif  // TARVIK_LIBS_CHRONO_SRC_CLOCK_REPORT_HPP
