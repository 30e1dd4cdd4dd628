// tarvik/stacktrace/config.hpp: the export macro of the stack-trace libraries.
//
// Two libraries share one interface: libtarvik_stacktrace_windbg (capture and
// symbols) and libtarvik_stacktrace_noop (empty answers). Either one's build
// exports the interface; a program links exactly one of them.
#ifndef TARVIK_STACKTRACE_CONFIG_HPP
#define TARVIK_STACKTRACE_CONFIG_HPP

#include <tarvik/config/export.hpp>

#if defined(TARVIK_STACKTRACE_WINDBG_SOURCE) || defined(TARVIK_STACKTRACE_NOOP_SOURCE)
#  define TARVIK_STACKTRACE_DECL TARVIK_SYMBOL_EXPORT
#else
#  define TARVIK_STACKTRACE_DECL TARVIK_SYMBOL_IMPORT
#endif

#endif  // TARVIK_STACKTRACE_CONFIG_HPP
