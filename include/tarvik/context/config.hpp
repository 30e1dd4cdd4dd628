// tarvik/context/config.hpp: the export macro of libtarvik_context.
#ifndef TARVIK_CONTEXT_CONFIG_HPP
#define TARVIK_CONTEXT_CONFIG_HPP

#include <tarvik/config/export.hpp>

#if defined(TARVIK_CONTEXT_SOURCE)
#  define TARVIK_CONTEXT_DECL TARVIK_SYMBOL_EXPORT
#else
#  define TARVIK_CONTEXT_DECL TARVIK_SYMBOL_IMPORT
#endif

#endif  // TARVIK_CONTEXT_CONFIG_HPP
