// tarvik/random/config.hpp: the export macro of libtarvik_random.
#ifndef TARVIK_RANDOM_CONFIG_HPP
#define TARVIK_RANDOM_CONFIG_HPP

#include <tarvik/config/export.hpp>

#if defined(TARVIK_RANDOM_SOURCE)
#  define TARVIK_RANDOM_DECL TARVIK_SYMBOL_EXPORT
#else
#  define TARVIK_RANDOM_DECL TARVIK_SYMBOL_IMPORT
#endif

#endif  // TARVIK_RANDOM_CONFIG_HPP
