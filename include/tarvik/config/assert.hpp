// tarvik/config/assert.hpp
//
// Assertions of the debug builds (the libraries whose file names carry
// "-gd"). A failed assertion prints its text with the source file and line to
// standard error and aborts the process. Release builds compile the check
// away and behave the same otherwise.
//
// TARVIK_ASSERT_MSG(condition, "text")  checks `condition` in debug builds.
// TARVIK_DEBUG_BUILD                    is defined by the build of "-gd" libraries.
#ifndef TARVIK_CONFIG_ASSERT_HPP
#define TARVIK_CONFIG_ASSERT_HPP

#include <cstdio>
#include <cstdlib>

namespace tarvik::detail {

// Reports a failed assertion and ends the process. Async-signal-unsafe (stdio).
[[noreturn]] inline void assertion_failed(const char* text, const char* file, int line) noexcept {
    std::fprintf(stderr, "%s(%d): Assertion failed: %s\n", file, line, text);
    std::fflush(stderr);
    std::abort();
}

}  // namespace tarvik::detail

#if defined(TARVIK_DEBUG_BUILD)
#  define TARVIK_ASSERT_MSG(condition, text) \
    ((condition) ? static_cast<void>(0) : ::tarvik::detail::assertion_failed((text), __FILE__, __LINE__))
#else
#  define TARVIK_ASSERT_MSG(condition, text) static_cast<void>(0)
#endif

#endif  // TARVIK_CONFIG_ASSERT_HPP
