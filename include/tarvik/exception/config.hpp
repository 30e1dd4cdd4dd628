// tarvik/exception/config.hpp
//
// The throw wrapper is header code compiled into every library that throws.
// Exception types must keep one identity across shared libraries so that a
// `catch` in a program matches what a library threw; TARVIK_EXCEPTION_VISIBLE
// gives a class default visibility (its type information and virtual table)
// even when the including library hides everything else.
#ifndef TARVIK_EXCEPTION_CONFIG_HPP
#define TARVIK_EXCEPTION_CONFIG_HPP

#if defined(__GNUC__) || defined(__clang__)
#  define TARVIK_EXCEPTION_VISIBLE __attribute__((visibility("default")))
#else
#  define TARVIK_EXCEPTION_VISIBLE
#endif

#endif  // TARVIK_EXCEPTION_CONFIG_HPP
