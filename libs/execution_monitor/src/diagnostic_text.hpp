// The report text of an exception thrown through the throw wrapper.
#ifndef TARVIK_EXECUTION_MONITOR_SRC_DIAGNOSTIC_TEXT_HPP
#define TARVIK_EXECUTION_MONITOR_SRC_DIAGNOSTIC_TEXT_HPP

#include <string>

#include <tarvik/exception.hpp>

namespace tarvik::detail {

// The throw site ("file(line): Throw in function f", or "Throw location
// unknown (consider using TARVIK_THROW_EXCEPTION)"), the dynamic type, the
// what() text when `x` is a std::exception, then the attached values. May
// attach an empty value container to `x`. Throws std::bad_alloc.
std::string diagnostic_text(tarvik::exception const& x);

}  // namespace tarvik::detail

#endif
