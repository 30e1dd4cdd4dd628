// tarvik/timer/config.hpp: the export macro of libtarvik_timer.
#ifndef TARVIK_TIMER_CONFIG_HPP
#define TARVIK_TIMER_CONFIG_HPP

#include <tarvik/config/export.hpp>

#if defined(TARVIK_TIMER_SOURCE)
#  define TARVIK_TIMER_DECL TARVIK_SYMBOL_EXPORT
#else
#  define TARVIK_TIMER_DECL TARVIK_SYMBOL_IMPORT
#endif

#endif  // TARVIK_TIMER_CONFIG_HPP
