// tarvik/math/config.hpp: the export macro of the three C99 math libraries
// (libtarvik_math_c99f, libtarvik_math_c99, libtarvik_math_c99l). They share
// one header, so the macro exports while any of the three is being built.
#ifndef TARVIK_MATH_CONFIG_HPP
#define TARVIK_MATH_CONFIG_HPP

#include <tarvik/config/export.hpp>

#if defined(TARVIK_MATH_C99F_SOURCE) || defined(TARVIK_MATH_C99_SOURCE) || defined(TARVIK_MATH_C99L_SOURCE)
#  define TARVIK_MATH_DECL TARVIK_SYMBOL_EXPORT
#else
#  define TARVIK_MATH_DECL TARVIK_SYMBOL_IMPORT
#endif

#endif  // TARVIK_MATH_CONFIG_HPP
