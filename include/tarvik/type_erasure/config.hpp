// tarvik/type_erasure/config.hpp: the export macro of libtarvik_type_erasure.
#ifndef TARVIK_TYPE_ERASURE_CONFIG_HPP
#define TARVIK_TYPE_ERASURE_CONFIG_HPP

#include <tarvik/config/export.hpp>

#if defined(TARVIK_TYPE_ERASURE_SOURCE)
// Defined while building the library itself (TARVIK_TYPE_ERASURE_SOURCE set), so its declarations
// are exported.
#  define TARVIK_TYPE_ERASURE_DECL TARVIK_SYMBOL_EXPORT
#else
// Every other includer sees the same declarations as imports.
#  define TARVIK_TYPE_ERASURE_DECL TARVIK_SYMBOL_IMPORT
#endif

#endif  // TARVIK_TYPE_ERASURE_CONFIG_HPP
