// tarvik/atomic/config.hpp: the export macro of libtarvik_atomic, and the
// calling convention and size type of the system's address-waiting functions.
#ifndef TARVIK_ATOMIC_CONFIG_HPP
#define TARVIK_ATOMIC_CONFIG_HPP

#include <tarvik/config/export.hpp>

#if defined(TARVIK_ATOMIC_SOURCE)
#  define TARVIK_ATOMIC_DECL TARVIK_SYMBOL_EXPORT
#else
#  define TARVIK_ATOMIC_DECL TARVIK_SYMBOL_IMPORT
#endif

// The published pointers hold the system's own functions, so they carry the
// system's calling convention (the callee pops its arguments on 32-bit
// Windows) and its size argument is as wide as the system's (a pointer-sized
// count on Windows; on 64-bit Windows `unsigned long` is only 32 bits).
#if defined(_WIN32)
#  if defined(__GNUC__)
#    define TARVIK_ATOMIC_SYSTEM_CALL __attribute__((__stdcall__))
#  else
#    define TARVIK_ATOMIC_SYSTEM_CALL __stdcall
#  endif
#  if defined(_WIN64)
#    define TARVIK_ATOMIC_WAIT_SIZE_TYPE unsigned long long
#  else
#    define TARVIK_ATOMIC_WAIT_SIZE_TYPE unsigned long
#  endif
#else
#  define TARVIK_ATOMIC_SYSTEM_CALL
#  define TARVIK_ATOMIC_WAIT_SIZE_TYPE unsigned long
#endif

#endif  // TARVIK_ATOMIC_CONFIG_HPP
