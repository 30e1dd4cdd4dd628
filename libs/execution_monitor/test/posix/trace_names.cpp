// Linux: the debug information's demangled names, with their parameter
// lists, and the paths as compiled.
#include "../trace_names.hpp"

namespace trace_names {

std::string function(std::string const& function) { return function; }
std::string file(std::string const& path) { return path; }

}  // namespace trace_names
