// What the stack-trace tests take from the platform (posix/ and win32/
// define it): the loader's view of code addresses, how the symboliser names
// functions, and the export table of a shared library.
#ifndef TARVIK_LIBS_STACKTRACE_TEST_PLATFORM_SUPPORT_HPP
#define TARVIK_LIBS_STACKTRACE_TEST_PLATFORM_SUPPORT_HPP

#include <set>
#include <string>

// Whether `pc` lies inside this_thread_frames::collect.
bool lies_in_collect(const void* pc);

// A function's name as the symboliser shows it, given its qualified name and
// its parameter list (on Linux demangled from the symbol table, with the
// parameters; on Windows the qualified name from the debug information).
std::string shown_function_name(const std::string& qualified, const std::string& parameters);

// The names a shared library exports (on Linux with their versions).
std::set<std::string> exported_symbols(const char* library);

// Whether the symbol table of a library without debug information still
// names its local functions.
extern const bool symbol_table_names_local_functions;

#endif
