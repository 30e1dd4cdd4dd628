// tarvik/chrono/config.hpp: the export macro of libtarvik_chrono.
#ifndef TARVIK_CHRONO_CONFIG_HPP
#define TARVIK_CHRONO_CONFIG_HPP

#include <tarvik/config/export.hpp>

#if defined(TARVIK_CHRONO_SOURCE)
#  define TARVIK_CHRONO_DECL TARVIK_SYMBOL_EXPORT
#else
#  define TARVIK_CHRONO_DECL TARVIK_SYMBOL_IMPORT
#endif

#endif  // TARVIK_CHRONO_CONFIG_HPP
