// tarvik/random/config.hpp: the export macro of libtarvik_random, and the
// platform's default source.
#ifndef TARVIK_RANDOM_CONFIG_HPP
#define TARVIK_RANDOM_CONFIG_HPP

#include <tarvik/config/export.hpp>

#if defined(TARVIK_RANDOM_SOURCE)
#  define TARVIK_RANDOM_DECL TARVIK_SYMBOL_EXPORT
#else
#  define TARVIK_RANDOM_DECL TARVIK_SYMBOL_IMPORT
#endif

#if defined(_WIN32)
#  include <tarvik/random/detail/win32/default_source.hpp>
#else
#  include <tarvik/random/detail/posix/default_source.hpp>
#endif

#endif  // TARVIK_RANDOM_CONFIG_HPP
