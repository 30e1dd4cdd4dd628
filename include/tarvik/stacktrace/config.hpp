// tarvik/stacktrace/config.hpp: the export macro of the stack-trace libraries.
//
// Two libraries share one interface: libtarvik_stacktrace_windbg (capture and
// symbols) and libtarvik_stacktrace_noop (empty answers). Either one's build
// exports the interface; a program links exactly one of them. Linking two
// (the two kinds, or a release and a -gd build) is refused: CMake fails to
// generate a target that links two of the tarvik::stacktrace_* targets, and
// on Linux a program linked with two by other means writes one line naming
// both to standard error and exits with status 1 when it loads. (On Windows
// the linker binds every import to the first import library given, so there
// the CMake refusal is the guard.)
#ifndef TARVIK_STACKTRACE_CONFIG_HPP
#define TARVIK_STACKTRACE_CONFIG_HPP

#include <tarvik/config/export.hpp>

#if defined(TARVIK_STACKTRACE_WINDBG_SOURCE) || defined(TARVIK_STACKTRACE_NOOP_SOURCE)
#  define TARVIK_STACKTRACE_DECL TARVIK_SYMBOL_EXPORT
#else
#  define TARVIK_STACKTRACE_DECL TARVIK_SYMBOL_IMPORT
#endif

#endif  // TARVIK_STACKTRACE_CONFIG_HPP
