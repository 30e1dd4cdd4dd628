// tarvik/execution_monitor/config.hpp: the export macro of libtarvik_prg_exec_monitor.
#ifndef TARVIK_EXECUTION_MONITOR_CONFIG_HPP
#define TARVIK_EXECUTION_MONITOR_CONFIG_HPP

#include <tarvik/config/export.hpp>

#if defined(TARVIK_PRG_EXEC_MONITOR_SOURCE)
// Only while the library itself is built, with TARVIK_PRG_EXEC_MONITOR_SOURCE defined, are its
// declarations marked for export.
#  define TARVIK_PRG_EXEC_MONITOR_DECL TARVIK_SYMBOL_EXPORT
#else
// Every other translation unit sees the same declarations marked as imported from the library.
#  define TARVIK_PRG_EXEC_MONITOR_DECL TARVIK_SYMBOL_IMPORT
#endif

#endif  // TARVIK_EXECUTION_MONITOR_CONFIG_HPP
