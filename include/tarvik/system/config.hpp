// tarvik/system/config.hpp: the export macro of libtarvik_system, and the
// platform part of the system category.
#ifndef TARVIK_SYSTEM_CONFIG_HPP
#define TARVIK_SYSTEM_CONFIG_HPP

#include <tarvik/config/export.hpp>

#if defined(TARVIK_SYSTEM_SOURCE)
#  define TARVIK_SYSTEM_DECL TARVIK_SYMBOL_EXPORT
#else
#  define TARVIK_SYSTEM_DECL TARVIK_SYMBOL_IMPORT
#endif

// Where the system category's texts and portable conditions come from.
#if defined(_WIN32)
#  define TARVIK_SYSTEM_PLATFORM_ERROR_TEXT <tarvik/system/detail/win32/error_text.hpp>
#else
#  define TARVIK_SYSTEM_PLATFORM_ERROR_TEXT <tarvik/system/detail/posix/error_text.hpp>
#endif

#endif
