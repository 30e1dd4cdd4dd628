// tarvik/atomic/config.hpp: the export macro of libtarvik_atomic.
#ifndef TARVIK_ATOMIC_CONFIG_HPP
#define TARVIK_ATOMIC_CONFIG_HPP

#include <tarvik/config/export.hpp>

#if defined(TARVIK_ATOMIC_SOURCE)
#  define TARVIK_ATOMIC_DECL TARVIK_SYMBOL_EXPORT
#else
#  define TARVIK_ATOMIC_DECL TARVIK_SYMBOL_IMPORT
#endif

#endif  // TARVIK_ATOMIC_CONFIG_HPP
