// Readable names of dynamic types, for report texts.
#ifndef TARVIK_EXECUTION_MONITOR_SRC_TYPE_NAME_HPP
#define TARVIK_EXECUTION_MONITOR_SRC_TYPE_NAME_HPP

#include <string>
#include <typeinfo>

namespace tarvik::detail {

// The type's name as the run-time type information gives it, demangled into
// its source form ("std::runtime_error"); the raw name when that fails.
std::string type_name(std::type_info const& type);

}  // namespace tarvik::detail

#endif
