// The random sources of this platform as the device's tests expect them
// (defined in posix/ and win32/).
#ifndef TARVIK_LIBS_RANDOM_TEST_PLATFORM_SOURCES_HPP
#define TARVIK_LIBS_RANDOM_TEST_PLATFORM_SOURCES_HPP

#include <string>
#include <vector>

namespace platform_sources {

// Every token that opens a source.
extern const std::vector<std::string> installed;

// The error of a token that names no source.
extern const int unknown_name_error;

// Tokens that name no source: near misses of the real names, and paths.
extern const std::vector<std::string> not_installed;

// Errors the failure seam makes each operation report.
extern const int acquire_error;
extern const int read_error;
extern const int release_error;

}  // namespace platform_sources

#endif  // TARVIK_LIBS_RANDOM_TEST_PLATFORM_SOURCES_HPP
