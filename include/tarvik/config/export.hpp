// tarvik/config/export.hpp
//
// Symbol visibility for the shared libraries of the collection. Every library
// is compiled with hidden visibility; its one export macro marks what it
// offers. Each library defines its macro from these two, keyed to the
// definition TARVIK_<LIBRARY>_SOURCE that its own build sets:
//
//   #if defined(TARVIK_CHRONO_SOURCE)
//   #  define TARVIK_CHRONO_DECL TARVIK_SYMBOL_EXPORT
//   #else
//   #  define TARVIK_CHRONO_DECL TARVIK_SYMBOL_IMPORT
//   #endif
#ifndef TARVIK_CONFIG_EXPORT_HPP
#define TARVIK_CONFIG_EXPORT_HPP

#if defined(_WIN32)
#  define TARVIK_SYMBOL_EXPORT __declspec(dllexport)
#  define TARVIK_SYMBOL_IMPORT __declspec(dllimport)
#else
// ELF makes no difference between defining and using a visible symbol.
#  define TARVIK_SYMBOL_EXPORT __attribute__((visibility("default")))
#  define TARVIK_SYMBOL_IMPORT __attribute__((visibility("default")))
#endif

#endif  // TARVIK_CONFIG_EXPORT_HPP
