// tarvik/container/config.hpp: the export macro of libtarvik_container.
#ifndef TARVIK_CONTAINER_CONFIG_HPP
#define TARVIK_CONTAINER_CONFIG_HPP

#include <tarvik/config/export.hpp>

#if defined(TARVIK_CONTAINER_SOURCE)
// Defined only by the library's own build, so its declarations are exported from the shared
// library.
#  define TARVIK_CONTAINER_DECL TARVIK_SYMBOL_EXPORT
#else
// Other code imports the same declarations; on non-Windows builds both macros give default
// visibility.
#  define TARVIK_CONTAINER_DECL TARVIK_SYMBOL_IMPORT
#endif

#endif
