// How the symbolizer of the platform's stack-trace library writes a
// function and a source file in a trace line.
#ifndef TARVIK_EXECUTION_MONITOR_TEST_TRACE_NAMES_HPP
#define TARVIK_EXECUTION_MONITOR_TEST_TRACE_NAMES_HPP

#include <string>

namespace trace_names {

// `function` as written in the source, with its parameter list: "ns::f()".
std::string function(std::string const& function);
// `path`: the absolute path of the source file as the compiler saw it.
std::string file(std::string const& path);

}  // namespace trace_names

#endif
