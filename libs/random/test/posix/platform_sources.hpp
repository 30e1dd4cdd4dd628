// The random sources a Linux system offers, as the device's tests expect
// them.
#ifndef TARVIK_LIBS_RANDOM_TEST_PLATFORM_SOURCES_HPP
#define TARVIK_LIBS_RANDOM_TEST_PLATFORM_SOURCES_HPP

#include <cerrno>
#include <string>

namespace platform_sources {

// Every token that opens a source.
inline const std::string installed[] = {"getrandom", "/dev/urandom"};

// The error of a token that names no source.
inline constexpr int unknown_name_error = ENODEV;

// Tokens that name no source: near misses of the real names, and paths.
inline const std::string not_installed[] = {"nope",
                                            "",
                                            "GetRandom",
                                            "GETRANDOM",
                                            "/DEV/URANDOM",
                                            "getrandom ",
                                            std::string("getrandom\0x", 11),
                                            "/dev/random",
                                            "/dev/zero",
                                            "/etc/passwd",
                                            "Microsoft Base Cryptographic Provider v1.0"};

// Errors the failure seam makes each operation report.
inline constexpr int acquire_error = EACCES;
inline constexpr int read_error = EIO;
inline constexpr int release_error = EBADF;

}  // namespace platform_sources

#endif  // TARVIK_LIBS_RANDOM_TEST_PLATFORM_SOURCES_HPP
