// tarvik/system/config.hpp: the export macro of libtarvik_system.
#ifndef TARVIK_SYSTEM_CONFIG_HPP
#define TARVIK_SYSTEM_CONFIG_HPP

#include <tarvik/config/export.hpp>

#if defined(TARVIK_SYSTEM_SOURCE)
#  define TARVIK_SYSTEM_DECL TARVIK_SYMBOL_EXPORT
#else
#  define TARVIK_SYSTEM_DECL TARVIK_SYMBOL_IMPORT
#endif

#endif
